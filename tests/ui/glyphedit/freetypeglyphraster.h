// FreeType as the judge of glyph rasters: the anti-aliased coverage of a
// glyph's unhinted outline, in font units, placed with the editor's
// transform (x = aOriginX + X * aScale, y = aOriginY - Y * aScale, pixels
// with y down).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vf::test {

// aWidth * aHeight coverage bytes (0 to 255), row by row; all zero when the
// font or the glyph cannot be loaded. The glyph is named as in the font's
// post table.
std::vector<uint8_t> FreeTypeGlyphCoverage(const std::string& aFontFile, const std::string& aGlyphName,
                                           double aScale, double aOriginX, double aOriginY, int aWidth, int aHeight);
// The glyph of a character; with aOutlined the outline is also stroked one
// pixel wide, as the editor outlines a filled glyph.
std::vector<uint8_t> FreeTypeCharCoverage(const std::string& aFontFile, char32_t aChar, double aScale,
                                          double aOriginX, double aOriginY, int aWidth, int aHeight, bool aOutlined);

// Intersection over union of the pixels two masks mark (non-zero); 1 for
// two empty masks.
double MaskIntersectionOverUnion(const std::vector<uint8_t>& aFirst, const std::vector<uint8_t>& aSecond);

}  // namespace vf::test
