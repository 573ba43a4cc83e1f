// TLinkedList<T>: an owning, intrusive doubly linked list. An item knows its
// list, so freeing an item detaches it, and the token walker can insert the
// tokens of another list in the middle of a chain at constant cost per token.
// Indexed access walks from a cursor kept at the last indexed item; every
// change of the chain invalidates the cursor, so sequential indexing in either
// direction costs one step per call.
//
// An item may live in storage its list owns (a token list's store, see
// featurecode/tokenizer.h): freeing such an item runs its destructor and
// leaves the memory to the store, so that delete works on every item.
#pragma once

#include <cstdint>
#include <new>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"

namespace vf {

class ELinkedListException : public Exception {
  using Exception::Exception;
};

class TLinkedListBase;
class TTokenStore;

class TLinkedListItem : public TObjectEx {
public:
  TLinkedListItem() = default;
  TLinkedListItem(const TLinkedListItem&) = delete;
  TLinkedListItem& operator=(const TLinkedListItem&) = delete;
  ~TLinkedListItem() override { Unlink(); }

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<ELinkedListException>(); }

  TLinkedListItem* Prev() const { return fPrev; }
  TLinkedListItem* Next() const { return fNext; }
  TLinkedListBase* Parent() const { return fParent; }
  // A store owns the item's memory.
  bool Stored() const { return fStored; }

  // Takes the item out of its list (the list's count, head, tail and cursor
  // follow); without a list it only clears the links.
  void Unlink();

  // Destroys the item; frees its memory unless a store owns it.
  static void operator delete(TLinkedListItem* aItem, std::destroying_delete_t) {
    const bool stored = aItem->fStored;
    aItem->~TLinkedListItem();
    if (!stored) ::operator delete(aItem);
  }

private:
  friend class TLinkedListBase;
  friend class TTokenStore;
  TLinkedListItem* fPrev = nullptr;
  TLinkedListItem* fNext = nullptr;
  TLinkedListBase* fParent = nullptr;
  bool fStored = false;
};

// The untyped part of the list; TLinkedList<T> adds the item type.
class TLinkedListBase : public TObjectEx {
public:
  TLinkedListBase() = default;
  TLinkedListBase(const TLinkedListBase&) = delete;
  TLinkedListBase& operator=(const TLinkedListBase&) = delete;
  ~TLinkedListBase() override { Clear(); }

  int32_t Count() const { return fCount; }

  // Frees every item, head first.
  void Clear() {
    while (fFirst) delete fFirst;
  }

protected:
  friend class TLinkedListItem;

  // Inline: a tokenizer appends every token it makes.
  void LinkLast(TLinkedListItem* aLink) {
    if (aLink->fParent) aLink->Unlink();
    aLink->fParent = this;
    aLink->fPrev = fLast;
    aLink->fNext = nullptr;
    if (fLast) fLast->fNext = aLink;
    else fFirst = aLink;
    fLast = aLink;
    ++fCount;
    fCurrent = nullptr;
    fIndex = -1;
  }
  void LinkFirst(TLinkedListItem* aLink);
  void LinkAfter(TLinkedListItem* aAfterLink, TLinkedListItem* aLink);
  // The items before aUntil (every item when aUntil is not in the list)
  // leave the list together, as their unlinking one by one would leave it,
  // and are not destroyed: the answer is the first of them (nil for none),
  // which still reaches the others through Next; the last has no Next.
  TLinkedListItem* DetachBefore(const TLinkedListItem* aUntil) {
    TLinkedListItem* first = fFirst;
    if (!first || first == aUntil) return nullptr;
    TLinkedListItem* last = first;
    int32_t count = 1;
    last->fParent = nullptr;
    while (last->fNext && last->fNext != aUntil) {
      last = last->fNext;
      last->fParent = nullptr;
      ++count;
    }
    fFirst = last->fNext;
    if (fFirst) fFirst->fPrev = nullptr;
    else fLast = nullptr;
    last->fNext = nullptr;
    fCount -= count;
    fCurrent = nullptr;
    fIndex = -1;
    return first;
  }
  TLinkedListItem* ItemAt(int32_t aIndex);

  int32_t fCount = 0;
  TLinkedListItem* fFirst = nullptr;
  TLinkedListItem* fLast = nullptr;
  TLinkedListItem* fCurrent = nullptr;
  int32_t fIndex = -1;
};

// Inline: every token a parse frees is unlinked.
inline void TLinkedListItem::Unlink() {
  if (fParent) {
    TLinkedListBase& list = *fParent;
    if (fPrev) fPrev->fNext = fNext;
    else list.fFirst = fNext;
    if (fNext) fNext->fPrev = fPrev;
    else list.fLast = fPrev;
    --list.fCount;
    list.fCurrent = nullptr;
    list.fIndex = -1;
  }
  fParent = nullptr;
  fNext = nullptr;
  fPrev = nullptr;
}

template <class T>
class TLinkedList : public TLinkedListBase {
public:
  T* First() const { return static_cast<T*>(fFirst); }
  T* Last() const { return static_cast<T*>(fLast); }
  // The item at a 0-based index; raises outside 0..Count-1.
  T* Items(int32_t aIndex) { return static_cast<T*>(ItemAt(aIndex)); }
  T* GetItem(int32_t aIndex) { return Items(aIndex); }

  // Detaches aLink from any list and appends it; the list owns it from now.
  void Add(T* aLink) { LinkLast(aLink); }
  void Push(T* aLink) { LinkLast(aLink); }
  void Insert(T* aLink) { LinkFirst(aLink); }
  // Behind aAfterLink; at the head when aAfterLink is nil or the list empty.
  void AddAfter(T* aAfterLink, T* aLink) { LinkAfter(aAfterLink, aLink); }

  T* Peek() const { return Last(); }
  // Detach and hand back the tail or the head; nil for an empty list.
  T* Pop() {
    T* item = Last();
    if (item) item->Unlink();
    return item;
  }
  T* Shift() {
    T* item = First();
    if (item) item->Unlink();
    return item;
  }
};

}  // namespace vf
