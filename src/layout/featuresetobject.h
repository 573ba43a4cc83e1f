// The base of every editable item of the layout model and the two list kinds
// that hold items.
//
// Items refer to each other by position: before anything stores or compares
// references, the owner renumbers every owning list (RebuildIds), so that an
// item's Id234 equals its position; readers resolve identifiers by position in
// the owning list of the same feature set, which is therefore read first.
// Reference counts are derived data, recounted by walking the holders of
// references; ownership never depends on them. Owning lists hold unique_ptr;
// reference lists hold raw pointers to items owned elsewhere and must not
// outlive them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/enumset.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/objectex.h"
#include "foundation/textconv.h"

namespace vf {

class TStream;
class TOpenTypeFeatureSet;
class TTableOptimizer;
class TAbstractFeatureSetLookup;

// Lookups that take the place of others: old to new.
using TLookupReplacements = std::unordered_map<const TAbstractFeatureSetLookup*, TAbstractFeatureSetLookup*>;

// The exception class of the feature set and its items.
class EFeatureSetException : public Exception {
  using Exception::Exception;
};

enum class TOTFeatureSetState : uint8_t { fssMarkedForDeletion };
using TOTFeatureSetStates = TSet<TOTFeatureSetState>;

// A named object with an optional attached object that it owns.
class TObjectExData : public TObjectEx {
public:
  std::string fName;
  std::unique_ptr<TObjectEx> fUserData;

  const std::string& Name() const { return fName; }
  virtual void SetName(const std::string& aName) { fName = aName; }
  // Replaces the name by its valid PostScript-style form.
  void ForceValidName();
};

class TAbstractFeatureSetObject : public TObjectExData {
public:
  explicit TAbstractFeatureSetObject(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
  TAbstractFeatureSetObject(const TAbstractFeatureSetObject&) = delete;
  TAbstractFeatureSetObject& operator=(const TAbstractFeatureSetObject&) = delete;

  std::string fComment;
  int32_t fId234 = 0;
  TOTFeatureSetStates fState;
  int32_t fRefCount = 0;
  TOpenTypeFeatureSet* fFeatureSet;  // not owned

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }
  uint32_t LogTag() const override;

  std::string DisplayName() const { return GetDisplayName(); }
  std::string DisplayNameEx() const { return GetDisplayNameEx(); }
  bool Empty() const { return GetEmpty(); }

  virtual std::string GetDisplayName() const { return fName; }
  virtual std::string GetDisplayNameEx() const { return GetDisplayName(); }
  virtual bool GetEmpty() const { return false; }
  // Deep copy; the base copies name and comment.
  virtual void DoAssign(const TAbstractFeatureSetObject& aSource);
  // Copy that shares the references to other items; the base copies name and comment.
  virtual void DoAssignByRef(const TAbstractFeatureSetObject& aSource);
  // The common prefix: Clear, then name and comment.
  virtual void LoadFromProjectStreamVX13(TStream& aStream, int aVersion);
  virtual void SaveToProjectStreamVX14(TStream& aStream);
  virtual void SaveToUndoStream(TStream&) {}
  virtual void Clear() {}
  // Clear, then name and comment.
  virtual void AssignVX14(const TAbstractFeatureSetObject& aSource);
  virtual void LoadFromUndoStream(TStream&) {}
  virtual void ClearReferences() { fRefCount = 0; }
  virtual void Reference() { ++fRefCount; }
  // The OpenType table data of subtables; nothing in the base.
  virtual void LoadFromFontStream(TStream&) {}
  virtual void SaveToFontStream(TStream&, TTableOptimizer*) {}

  // Checked copies: nil sources, sources of another class and (by reference)
  // of another feature set are refused.
  void Assign(const TAbstractFeatureSetObject* aObject);
  void AssignByRef(const TAbstractFeatureSetObject* aObject);

protected:
  // True when aSource may be assigned to this object by reference: the same
  // class. Classes whose descendants may be assigned widen this.
  virtual bool AcceptsClassOf(const TAbstractFeatureSetObject& aSource) const;
};

[[noreturn]] void RaiseListIndexError(int aIndex, int aCount);

// An owning list of items of one kind. Each kind of list is instantiated
// once, in the source file of the header that declares it (an extern
// template declaration there), so its users do not compile it again.
template <class T>
class TFeatureSetObjectList {
public:
  explicit TFeatureSetObjectList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
  TFeatureSetObjectList(const TFeatureSetObjectList&) = delete;
  TFeatureSetObjectList& operator=(const TFeatureSetObjectList&) = delete;
  virtual ~TFeatureSetObjectList() {
    if (!fOwnsItems) ReleaseAll();
  }

  TOpenTypeFeatureSet* fFeatureSet;

  // A list that does not own its items holds items of another list: removing
  // them (Delete, Clear, the list's end) never frees them.
  bool OwnsItems() const { return fOwnsItems; }
  void SetOwnsItems(bool aOwnsItems) { fOwnsItems = aOwnsItems; }

  int Count() const { return static_cast<int>(fItems.size()); }
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  T* operator[](int aIndex) const { return fItems[Check(aIndex)].get(); }
  T* Items(int aIndex) const { return (*this)[aIndex]; }
  T* First() const { return (*this)[0]; }
  T* Last() const { return (*this)[Count() - 1]; }
  int IndexOf(const T* aItem) const {
    for (size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i].get() == aItem) return static_cast<int>(i);
    return -1;
  }
  // The first item that satisfies the test; nullptr when none does.
  template <class Pred>
  T* FindFirst(Pred aPred) const {
    for (const auto& item : fItems)
      if (aPred(*item)) return item.get();
    return nullptr;
  }
  // The first item of exactly that name.
  T* FindByName(const std::string& aName) const {
    return FindFirst([&](const T& aItem) { return aItem.fName == aName; });
  }
  // The trimmed name is not empty, and no other item has it, ignoring case.
  bool HasUniqueName(const T& aItem) const {
    const std::string name = Trim(aItem.fName);
    if (name.empty()) return false;
    const std::string upper = UpperCaseText(name);
    return !FindFirst([&](const T& aOther) { return &aOther != &aItem && UpperCaseText(Trim(aOther.fName)) == upper; });
  }
  T* Add(std::unique_ptr<T> aItem) {
    fItems.push_back(std::move(aItem));
    ItemAdded(*fItems.back());
    return fItems.back().get();
  }
  // Appends an item of another list to a list that does not own its items.
  T* AddReference(T* aItem) {
    if (fOwnsItems) throw EFeatureSetException("An owning list cannot take an item of another list");
    return Add(std::unique_ptr<T>(aItem));
  }
  T* Insert(int aIndex, std::unique_ptr<T> aItem) {
    if (aIndex != Count()) Check(aIndex);
    T* item = fItems.insert(fItems.begin() + aIndex, std::move(aItem))->get();
    ItemAdded(*item);
    return item;
  }
  // Frees the item.
  void Delete(int aIndex) {
    const size_t at = Check(aIndex);
    if (!fOwnsItems) (void)fItems[at].release();
    fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(at));
    ItemsRemoved();
  }
  // Takes the item out without freeing it.
  std::unique_ptr<T> Extract(int aIndex) {
    std::unique_ptr<T> item = std::move(fItems[Check(aIndex)]);
    fItems.erase(fItems.begin() + aIndex);
    ItemsRemoved();
    return item;
  }
  bool Remove(const T* aItem) {
    const int i = IndexOf(aItem);
    if (i >= 0) Delete(i);
    return i >= 0;
  }
  // Removes every item aPred answers true for (freeing it when the list
  // owns its items) in one pass; the others keep their order. Answers how
  // many went.
  template <class Pred>
  int DeleteIf(Pred aPred) {
    std::vector<std::unique_ptr<T>> kept;
    kept.reserve(fItems.size());
    int removed = 0;
    for (auto& item : fItems) {
      if (!aPred(*item)) {
        kept.push_back(std::move(item));
        continue;
      }
      if (!fOwnsItems) (void)item.release();
      ++removed;
    }
    fItems = std::move(kept);
    if (removed > 0) ItemsRemoved();
    return removed;
  }
  // Item i becomes the item that was at aFrom[i]; aFrom holds every
  // position once.
  void Permute(const std::vector<int>& aFrom) {
    if (aFrom.size() != fItems.size()) RaiseListIndexError(static_cast<int>(aFrom.size()), Count());
    std::vector<std::unique_ptr<T>> items(fItems.size());
    for (size_t i = 0; i < aFrom.size(); ++i) items[i] = std::move(fItems[Check(aFrom[i])]);
    fItems = std::move(items);
    ItemsReordered();
  }
  void Move(int aFrom, int aTo) {
    std::unique_ptr<T> item = Extract(aFrom);
    Insert(aTo, std::move(item));
  }
  void Clear() {
    if (!fOwnsItems) ReleaseAll();
    fItems.clear();
    ItemsRemoved();
  }
  template <class Less>
  void Sort(Less aLess) {
    std::stable_sort(fItems.begin(), fItems.end(),
                     [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return aLess(a.get(), b.get()); });
    ItemsReordered();
  }
  // A stable sort by aKeyOf (item), a value with operator<, computed once
  // per item.
  template <class KeyOf>
  void SortByKey(KeyOf aKeyOf) {
    using TKey = std::decay_t<decltype(aKeyOf(std::declval<const T&>()))>;
    std::vector<std::pair<TKey, size_t>> keys;
    keys.reserve(fItems.size());
    for (size_t i = 0; i < fItems.size(); ++i) keys.emplace_back(aKeyOf(*fItems[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<T>> sorted;
    sorted.reserve(fItems.size());
    for (const auto& key : keys) sorted.push_back(std::move(fItems[key.second]));
    fItems = std::move(sorted);
    ItemsReordered();
  }
  // Puts the item at aFrom[i] at place i; aFrom is a permutation of the
  // places.
  void Permute(const std::vector<size_t>& aFrom) {
    std::vector<std::unique_ptr<T>> sorted;
    sorted.reserve(fItems.size());
    for (size_t from : aFrom) sorted.push_back(std::move(fItems[from]));
    fItems = std::move(sorted);
    ItemsReordered();
  }
  const std::vector<std::unique_ptr<T>>& Items() const { return fItems; }

  virtual void ClearReferences() {
    for (auto& item : fItems) item->ClearReferences();
  }
  virtual void RebuildIds() {
    for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fId234 = static_cast<int32_t>(i);
  }
  virtual void ReferenceItems() {
    for (auto& item : fItems) item->Reference();
  }
  // Every stored list kind reads its own items.
  virtual void LoadFromProjectStream(TStream&, int) {}
  virtual void LoadFromUndoStream(TStream&) {}
  virtual void SaveToProjectStream(TStream& aStream) {
    WriteInteger(aStream, Count());
    for (auto& item : fItems) item->SaveToProjectStreamVX14(aStream);
  }
  virtual void SaveToUndoStream(TStream&) {}

protected:
  // Hooks for lists that keep an index of their items.
  virtual void ItemAdded(T&) {}
  virtual void ItemsRemoved() {}
  virtual void ItemsReordered() {}
  size_t Check(int aIndex) const {
    if (!ValidIndex(aIndex)) RaiseListIndexError(aIndex, Count());
    return static_cast<size_t>(aIndex);
  }
  std::vector<std::unique_ptr<T>> fItems;

private:
  void ReleaseAll() {
    for (auto& item : fItems) (void)item.release();
  }
  bool fOwnsItems = true;
};

// A list of items owned elsewhere; it never frees them.
template <class T>
class TFeatureSetReferenceList {
public:
  explicit TFeatureSetReferenceList(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}
  virtual ~TFeatureSetReferenceList() = default;

  TOpenTypeFeatureSet* fFeatureSet;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  T* operator[](int aIndex) const { return fItems[Check(aIndex)]; }
  T* Items(int aIndex) const { return (*this)[aIndex]; }
  int IndexOf(const T* aItem) const {
    auto it = std::find(fItems.begin(), fItems.end(), aItem);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
  }
  bool Contains(const T* aItem) const { return IndexOf(aItem) >= 0; }
  template <class Pred>
  T* FindFirst(Pred aPred) const {
    for (T* item : fItems)
      if (aPred(*item)) return item;
    return nullptr;
  }
  T* FindByName(const std::string& aName) const {
    return FindFirst([&](const T& aItem) { return aItem.fName == aName; });
  }
  int Add(T* aItem) {
    fItems.push_back(aItem);
    return Count() - 1;
  }
  void Insert(int aIndex, T* aItem) {
    if (aIndex != Count()) Check(aIndex);
    fItems.insert(fItems.begin() + aIndex, aItem);
  }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(Check(aIndex))); }
  // Removes the first occurrence; its position, -1 when absent.
  int Remove(const T* aItem) {
    const int i = IndexOf(aItem);
    if (i >= 0) Delete(i);
    return i;
  }
  // Removes every occurrence, scanning from the end.
  bool RemoveAll(const T* aValue) {
    bool removed = false;
    for (int i = Count() - 1; i >= 0; --i)
      if (fItems[static_cast<size_t>(i)] == aValue) {
        Delete(i);
        removed = true;
      }
    return removed;
  }
  void AddUnique(T* aValue) {
    if (!Contains(aValue)) Add(aValue);
  }
  void Clear() { fItems.clear(); }
  void Reserve(int aCount) { fItems.reserve(static_cast<size_t>(std::max(aCount, 0))); }
  template <class Less>
  void Sort(Less aLess) {
    std::stable_sort(fItems.begin(), fItems.end(), aLess);
  }
  const std::vector<T*>& Items() const { return fItems; }
  typename std::vector<T*>::const_iterator begin() const { return fItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return fItems.end(); }

  virtual void ClearReferences() {
    for (T* item : fItems) item->ClearReferences();
  }
  // Identifiers belong to the owning list.
  virtual void RebuildIds() {}
  virtual void ReferenceItems() {
    for (T* item : fItems) item->Reference();
  }
  virtual void LoadFromProjectStream(TStream&, int) {}
  virtual void LoadFromUndoStream(TStream&) {}
  // The count, then the identifier of each referenced item.
  virtual void SaveToProjectStream(TStream& aStream) {
    WriteInteger(aStream, Count());
    for (T* item : fItems) WriteInteger(aStream, item->fId234);
  }
  virtual void SaveToUndoStream(TStream&) {}

protected:
  size_t Check(int aIndex) const {
    if (!ValidIndex(aIndex)) RaiseListIndexError(aIndex, Count());
    return static_cast<size_t>(aIndex);
  }
  std::vector<T*> fItems;
};

// Undo records whose count is known only at the end: a placeholder first,
// patched once the records are written.
int64_t WriteCountPlaceholder(TStream& aStream);
void PatchCount(TStream& aStream, int64_t aCountPosition, int32_t aCount);

// A stored count of items, refused when the stream cannot hold that many
// items of at least aMinItemSize bytes (so a damaged count cannot allocate).
int32_t ReadItemCount(TStream& aStream, int aMinItemSize);

}  // namespace vf
