/*
 * Links items into a doubly linked list and finds them by index, with a remembered position that
 * makes stepping through neighbouring indexes cheap.
 */
#include "featurecode/linkedlist.h"

namespace vf {

void TLinkedListBase::LinkFirst(TLinkedListItem* aLink) {
  aLink->Unlink();
  aLink->fParent = this;
  aLink->fNext = fFirst;
  if (fFirst) fFirst->fPrev = aLink;
  else fLast = aLink;
  fFirst = aLink;
  ++fCount;
  // Inserting shifts the indexes, so the remembered position is dropped.
  fCurrent = nullptr;
  fIndex = -1;
}

void TLinkedListBase::LinkAfter(TLinkedListItem* aAfterLink, TLinkedListItem* aLink) {
  if (fCount == 0 || !aAfterLink) {
    LinkFirst(aLink);
    return;
  }
  if (aAfterLink->fParent != this) RaiseError("AddAfter: anchor item is not in this list");
  // This must precede Unlink, which would detach the anchor itself.
  if (aLink == aAfterLink) return;
  aLink->Unlink();
  aLink->fParent = this;
  aLink->fPrev = aAfterLink;
  aLink->fNext = aAfterLink->fNext;
  if (aAfterLink->fNext) aAfterLink->fNext->fPrev = aLink;
  else fLast = aLink;
  aAfterLink->fNext = aLink;
  ++fCount;
  fCurrent = nullptr;
  fIndex = -1;
}

TLinkedListItem* TLinkedListBase::ItemAt(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= fCount) RaiseError("GetItem: List index out of bounds \"%d\"", {aIndex});
  if (fIndex < 0 || !fCurrent) {
    fCurrent = fFirst;
    fIndex = 0;
  }
  // The walk starts at the last position: from index 5, asking for 7 takes two steps.
  while (fIndex < aIndex) {
    fCurrent = fCurrent->fNext;
    ++fIndex;
  }
  while (fIndex > aIndex) {
    fCurrent = fCurrent->fPrev;
    --fIndex;
  }
  return fCurrent;
}

}  // namespace vf
