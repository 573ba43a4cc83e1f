#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphsortkeys.h"
#include "font/recommendedorder.h"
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
    if (aSortBy == TGlyphSortBy::gsbRecommended) AssignRecommendedSortNames(*this, References());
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
