// The key of the recommended glyph order: script, Unicode category,
// decomposition and numeric value of the glyph's character, or of its
// ligature components' characters for an unmapped glyph.
#pragma once

#include <string>
#include <vector>

namespace vf {

class TFontContainer;
class TGlyphContainer;

std::string RecommendedSortKey(TFontContainer& aFont, TGlyphContainer& aGlyph);
// The glyph name, "-", the decimal glyph index and "_".
std::string NameIndexSortKey(const TGlyphContainer& aGlyph);
// Clears the sort name of every glyph of the font, then gives each of
// aGlyphs its recommended key, "-1-" and its name key.
void AssignRecommendedSortNames(TFontContainer& aFont, const std::vector<TGlyphContainer*>& aGlyphs);
// Pulls colour-layer glyphs behind their colour glyph: each unmapped layer
// glyph of a colour glyph (other than the glyph itself) takes the key of the
// glyph's base (the glyph of its first ligature part without suffixes, when
// that one has colour layers too), "-3-" and its own name key.
void AssignColorLayerSortNames(TFontContainer& aFont);

}  // namespace vf
