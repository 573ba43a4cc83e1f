// The keys the glyph orders compare, taken from each glyph before a sort,
// and the sort over them. Kept apart from the glyph classes so that the
// orders can be checked by themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

struct TGlyphSortKey {
  // The glyph's position before the sort, which breaks ties.
  int32_t GlyphIndex = 0;
  int32_t ReorderIndex = -1;
  std::string Name;
  // The lowest code point, -1 for an unmapped glyph.
  int32_t FirstCodePoint = -1;
  TGlyphType GlyphType = TGlyphType::gtEmpty;
  // From SpecialGlyphRank.
  int SpecialRank = -1;
  // The recommended order's key (unique: it ends in the glyph's name and index).
  std::string SortName;
};

// The rank of the glyphs that lead every order but the reorder-index one:
// 0 .notdef, 1 the null glyph, 2 the carriage return, 3 the space (names
// compared without regard to ASCII case); failing the name, 0 for an
// unmapped glyph 0, 1 for a glyph mapped to U+0000, 2 for one mapped to
// U+000D; -1 for any other glyph.
int SpecialGlyphRank(const std::string& aName, int32_t aGlyphIndex, const std::vector<int32_t>& aCodePoints);

// Whether a sorts before b in the order aSortBy.
bool GlyphOrderLess(const TGlyphSortKey& a, const TGlyphSortKey& b, TGlyphSortBy aSortBy);

// The order of aKeys (as positions into it) that aSortBy gives; a stable
// sort.
std::vector<int32_t> SortedGlyphPositions(const std::vector<TGlyphSortKey>& aKeys, TGlyphSortBy aSortBy);

}  // namespace vf
