#include <algorithm>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphsortkeys.h"
#include "font/recommendedorder.h"
#include "foundation/parallel.h"
#include "layout/featuresetobject.h"
#include "outline/outlinebase.h"

namespace vf {

namespace {

TGlyphSortKey SortKeyOf(TGlyphContainer& aGlyph) {
  TGlyphSortKey key;
  key.GlyphIndex = aGlyph.fGlyphIndex;
  key.ReorderIndex = aGlyph.fGlyphReorderIndex;
  key.Name = aGlyph.fName;
  key.SortName = aGlyph.fSortName;
  key.FirstCodePoint = aGlyph.FirstCodePoint();
  if (TOutlineBase* outline = aGlyph.MainOutline()) key.GlyphType = outline->GlyphType();
  const std::vector<int32_t> codePoints(aGlyph.fCodepoints.begin(), aGlyph.fCodepoints.end());
  key.SpecialRank = SpecialGlyphRank(aGlyph.fName, aGlyph.fGlyphIndex, codePoints);
  return key;
}

}  // namespace

void TFontContainer::SortGlyphs(TGlyphSortBy aSortBy) {
  InUpdate([&] {
    UpdateIndexes();
    // The sort names of the recommended order end in the glyph's name and
    // index, so they are unique: sorting once after both passes orders the
    // glyphs as sorting after each pass would.
    if (aSortBy == TGlyphSortBy::gsbRecommended) {
      AssignRecommendedSortNames(*this, References());
      AssignColorLayerSortNames(*this);
    }
    std::vector<TGlyphSortKey> keys;
    keys.reserve(fItems.size());
    for (const auto& g : fItems) keys.push_back(SortKeyOf(*g));
    const std::vector<int32_t> order = SortedGlyphPositions(keys, aSortBy);
    std::vector<std::unique_ptr<TGlyphContainer>> sorted;
    sorted.reserve(fItems.size());
    for (int32_t position : order) sorted.push_back(std::move(fItems[static_cast<size_t>(position)]));
    fItems = std::move(sorted);
    fSorted = false;
    GlyphIndexesChanged();
  });
}

}  // namespace vf

namespace vf {

void TFontContainer::MoveGlyph(int32_t aCurIndex, int32_t aNewIndex) {
  Items(aCurIndex);
  Items(aNewIndex);
  if (aCurIndex == aNewIndex) return;
  const auto from = fItems.begin() + aCurIndex, to = fItems.begin() + aNewIndex;
  if (aCurIndex < aNewIndex)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
  fSorted = false;
  fDirtyGlyphIndexes = true;
}

void TFontContainer::MoveGlyphsMarkedForDeletion() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->States().Contains(TGlyphContainerState::gsDeletePending))
      MoveGlyph(i, Count() - 1);
}

void TFontContainer::DataForUndoStored() {
  MoveGlyphsMarkedForDeletion();
  for (const auto& g : fItems)
    if (g->States().Contains(TGlyphContainerState::gsStoreDataForUndo))
      g->SetStates({}, {TGlyphContainerState::gsStoreDataForUndo});
  DeleteMarkedGlyphs();
  UpdateIndexes();
}

void TFontContainer::ExtractDeletedGlyphs(TGlyphListEx& aList) {
  bool pending = false;
  for (const auto& g : fItems) pending = pending || g->States().Contains(TGlyphContainerState::gsDeletePending);
  if (!pending) return;
  // One pass: the kept glyphs close up in order, and the pending ones reach
  // aList from the last to the first (taking them out one by one moved the
  // tail each time).
  std::vector<std::unique_ptr<TGlyphContainer>> taken;
  size_t kept = 0;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i]->States().Contains(TGlyphContainerState::gsDeletePending))
      taken.push_back(std::move(fItems[i]));
    else if (kept++ != i)
      fItems[kept - 1] = std::move(fItems[i]);
  }
  fItems.resize(kept);
  fDirtyGlyphIndexes = true;
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) aList.Add(std::move(*it));
}

// Each glyph clears only its own states and its layers' and colour layers':
// on all cores, since every update bracket ends with this walk over the font.
void TFontContainer::ResetGlyphStates() {
  ParallelFor(fItems.size(), [&](size_t i) { fItems[i]->ResetStates(); }, kGlyphsPerThread);
}

// Loaders make the glyphs of an empty font before reading their records;
// the glyphs of a font that has some may be referred to from elsewhere, so
// they are never freed here.
void TFontContainer::SetGlyphCount(int32_t aCount) {
  if (Count() > 0) RaiseError("The glyph count is set only on an empty font");
  if (aCount < 0) RaiseListIndexError(aCount, 0);
  fItems.reserve(static_cast<size_t>(aCount));
  for (int32_t k = 0; k < aCount; ++k) Add(std::make_unique<TGlyphContainer>(this, false))->fGlyphIndex = k;
  fDirtyGlyphIndexes = false;
}

}  // namespace vf
