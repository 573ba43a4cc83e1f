// A real TrueType font's glyphs in a real font container, for the tests that
// judge font-wide calculations against fontTools.
#pragma once

#include <string>

namespace vf {
class TFontContainer;
}

namespace vf::test {

// An empty font container gets a default master with its named instance,
// the font's units per em, and per glyph (in glyph order, named as
// fontTools names them) the glyf record and the hmtx metrics as the
// default master's layer; the characters are fontTools' best cmap. Raises
// std::runtime_error when fontTools cannot read the font.
void LoadTrueTypeGlyphs(TFontContainer& aFont, const std::string& aPath, int aUnitsPerEm);

}  // namespace vf::test
