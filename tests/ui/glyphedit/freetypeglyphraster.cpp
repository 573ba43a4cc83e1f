#include "freetypeglyphraster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace vf::test {

std::vector<uint8_t> FreeTypeGlyphCoverage(const std::string& aFontFile, const std::string& aGlyphName,
                                           double aScale, double aOriginX, double aOriginY, int aWidth, int aHeight) {
  std::vector<uint8_t> coverage(static_cast<size_t>(aWidth) * aHeight, 0);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return coverage;
  FT_Face face = nullptr;
  if (FT_New_Face(library, aFontFile.c_str(), 0, &face) == 0) {
    const FT_UInt index = FT_Get_Name_Index(face, aGlyphName.c_str());
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      FT_Outline& outline = face->glyph->outline;
      // FreeType measures y upwards from the bottom row of the bitmap.
      for (int i = 0; i < outline.n_points; ++i) {
        const double x = aOriginX + outline.points[i].x * aScale;
        const double y = aHeight - (aOriginY - outline.points[i].y * aScale);
        outline.points[i].x = std::lround(x * 64);
        outline.points[i].y = std::lround(y * 64);
      }
      FT_Bitmap bitmap{};
      bitmap.width = static_cast<unsigned>(aWidth);
      bitmap.rows = static_cast<unsigned>(aHeight);
      bitmap.pitch = aWidth;
      bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
      bitmap.num_grays = 256;
      bitmap.buffer = coverage.data();
      FT_Outline_Get_Bitmap(library, &outline, &bitmap);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return coverage;
}

double MaskIntersectionOverUnion(const std::vector<uint8_t>& aFirst, const std::vector<uint8_t>& aSecond) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < std::min(aFirst.size(), aSecond.size()); ++i) {
    both += aFirst[i] && aSecond[i];
    either += aFirst[i] || aSecond[i];
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

}  // namespace vf::test
