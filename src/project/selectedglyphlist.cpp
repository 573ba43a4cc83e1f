/*
 * Keeps the selected glyph indices in an integer list that is sorted and freed of duplicates only
 * when needed. Assign and LoadFromStream take the values as they come and clear fSorted; the next
 * lookup or edit goes through EnsureSorted. From then on SetSelected keeps the order by inserting
 * and deleting at the position Search finds.
 */
#include "project/selectedglyphlist.h"

#include <algorithm>

#include "foundation/stream.h"

namespace vf {

// Reads the list as it stands, so after Assign or LoadFromStream the order is the source's until a
// sorting call.
int32_t TSelectedGlyphList::GetItems(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("Argument out of range: index " + std::to_string(aIndex));
  return fIntegerList.Get(aIndex);
}

void TSelectedGlyphList::EnsureSorted() {
  if (fSorted) return;
  // Sorting also drops the repetitions an assigned or loaded list may hold.
  std::vector<int32_t> items = fIntegerList.Items();
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  // Turns 7, 3, 7 into 3, 7; a list already in order is not rewritten.
  if (items != fIntegerList.Items()) {
    fIntegerList.Clear();
    fIntegerList.Reserve(static_cast<int>(items.size()));
    for (int32_t v : items) fIntegerList.Add(v);
  }
  fSorted = true;
}

// On a miss aPosition is where the value belongs: in 3, 7, 9, searching 8 gives false and 2, and
// 10 gives false and 3.
bool TSelectedGlyphList::Search(int32_t aGlyphIndex, int& aPosition) {
  EnsureSorted();
  const std::vector<int32_t>& items = fIntegerList.Items();
  const auto it = std::lower_bound(items.begin(), items.end(), aGlyphIndex);
  aPosition = static_cast<int>(it - items.begin());
  return it != items.end() && *it == aGlyphIndex;
}

bool TSelectedGlyphList::GetSelected(int32_t GlyphIndex) {
  int position = 0;
  return Search(GlyphIndex, position);
}

void TSelectedGlyphList::SetSelected(int32_t GlyphIndex, bool Value) {
  int position = 0;
  const bool present = Search(GlyphIndex, position);
  if (!Value && present) fIntegerList.Delete(position);
  if (Value && !present) fIntegerList.Insert(position, GlyphIndex);
  fSorted = true;
}

void TSelectedGlyphList::SelectSingleGlyph(int32_t aGlyphIndex) {
  Clear();
  SetSelected(aGlyphIndex, true);
}

void TSelectedGlyphList::Clear() {
  fIntegerList.Clear();
  fSorted = false;
}

// Removes the highest glyph indices, not the latest selected; asking for 8 of 5 empties the list.
void TSelectedGlyphList::DeleteLast(int aCount) {
  if (aCount <= 0) return;
  EnsureSorted();
  const int keep = std::max(0, Count() - aCount);
  while (Count() > keep) fIntegerList.Delete(Count() - 1);
}

void TSelectedGlyphList::Exclude(TSelectedGlyphList& Source) {
  // Excluding a list from itself would delete from the vector being iterated, so it is handled
  // apart.
  if (&Source == this) {
    Clear();
    return;
  }
  for (int32_t index : Source.Indexes()) SetSelected(index, false);
}

void TSelectedGlyphList::Assign(const TSelectedGlyphList& Source) {
  if (&Source == this) return;
  fIntegerList.Assign(Source.fIntegerList);
  fSorted = false;
}

void TSelectedGlyphList::LoadFromStream(TStream& StreamData) {
  // A stream that does not hold the whole list leaves the selection as it was.
  TIntegerList loaded;
  loaded.LoadFromStream(StreamData);
  fIntegerList.Assign(loaded);
  fSorted = false;
}

void TSelectedGlyphList::SaveToStream(TStream& StreamData) const { fIntegerList.SaveToStream(StreamData); }

// Refers to the list's own storage, so later edits change it or invalidate its iterators.
const std::vector<int32_t>& TSelectedGlyphList::Indexes() {
  EnsureSorted();
  return fIntegerList.Items();
}

}  // namespace vf
