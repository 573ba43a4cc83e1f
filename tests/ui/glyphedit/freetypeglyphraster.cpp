/*
 * Renders one glyph of a font file with FreeType into a buffer of coverage bytes, and measures how
 * far two such masks agree. The two coverage functions differ in how they look up the glyph, by
 * name or by character, and pass that lookup to one shared renderer. The renderer loads the
 * outline in font units, moves its points to their pixel places, fills it and, if asked, merges a
 * stroke over the fill. FreeType's objects are created and released within each call, so calls
 * share no state.
 */
#include "freetypeglyphraster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <functional>

namespace vf::test {

namespace {

std::vector<uint8_t> FreeTypeRasterOf(const std::string& aFontFile, const std::function<FT_UInt(FT_Face)>& aIndex,
                                      double aScale, double aOriginX, double aOriginY, int aWidth, int aHeight,
                                      bool aOutlined) {
  // Each return hands back this buffer, so callers get the full size even on failure.
  std::vector<uint8_t> coverage(static_cast<size_t>(aWidth) * aHeight, 0);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return coverage;
  FT_Face face = nullptr;
  if (FT_New_Face(library, aFontFile.c_str(), 0, &face) == 0) {
    const FT_UInt index = aIndex(face);
    // Index 0 is the missing glyph, which FreeType's lookups return for an unknown name or
    // character; it leaves the mask empty instead of drawing a box.
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      FT_Outline& outline = face->glyph->outline;
      // FreeType measures y upwards from the bottom row of the bitmap.
      for (int i = 0; i < outline.n_points; ++i) {
        const double x = aOriginX + outline.points[i].x * aScale;
        const double y = aHeight - (aOriginY - outline.points[i].y * aScale);
        // Outline coordinates are 26.6 fixed point, 64 to a pixel. With height 640, origin 425 and
        // scale 0.25, a point at Y 100 lies 400 rows down, 240 up, and is stored as 15360.
        outline.points[i].x = std::lround(x * 64);
        outline.points[i].y = std::lround(y * 64);
      }
      FT_Bitmap bitmap{};
      bitmap.width = static_cast<unsigned>(aWidth);
      bitmap.rows = static_cast<unsigned>(aHeight);
      // A positive pitch puts the top row first in the buffer.
      bitmap.pitch = aWidth;
      bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
      bitmap.num_grays = 256;
      bitmap.buffer = coverage.data();
      FT_Outline_Get_Bitmap(library, &outline, &bitmap);
      FT_Stroker stroker = nullptr;
      if (aOutlined && FT_Stroker_New(library, &stroker) == 0) {
        // The radius of 32 is half a pixel in 26.6 units, which gives a line one pixel wide only
        // because the points are already in pixels.
        FT_Stroker_Set(stroker, 32, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_MITER_FIXED, 4 << 16);
        FT_UInt points = 0, contours = 0;
        FT_Outline stroked{};
        if (FT_Stroker_ParseOutline(stroker, &outline, false) == 0 &&
            FT_Stroker_GetCounts(stroker, &points, &contours) == 0 &&
            FT_Outline_New(library, points, static_cast<FT_Int>(contours), &stroked) == 0) {
          // FT_Outline_New sets the counts to the capacity and the export appends after them, so
          // they must start at zero.
          stroked.n_points = 0;
          stroked.n_contours = 0;
          FT_Stroker_Export(stroker, &stroked);
          std::vector<uint8_t> ring(coverage.size(), 0);
          bitmap.buffer = ring.data();
          FT_Outline_Get_Bitmap(library, &stroked, &bitmap);
          // The maximum keeps the byte in range: 200 and 90 give 200, where a sum would wrap.
          for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = std::max(coverage[i], ring[i]);
          FT_Outline_Done(library, &stroked);
        }
        FT_Stroker_Done(stroker);
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return coverage;
}

}  // namespace

std::vector<uint8_t> FreeTypeGlyphCoverage(const std::string& aFontFile, const std::string& aGlyphName,
                                           double aScale, double aOriginX, double aOriginY, int aWidth, int aHeight) {
  return FreeTypeRasterOf(
      aFontFile, [&](FT_Face aFace) { return FT_Get_Name_Index(aFace, aGlyphName.c_str()); }, aScale, aOriginX,
      aOriginY, aWidth, aHeight, false);
}

std::vector<uint8_t> FreeTypeCharCoverage(const std::string& aFontFile, char32_t aChar, double aScale,
                                          double aOriginX, double aOriginY, int aWidth, int aHeight, bool aOutlined) {
  return FreeTypeRasterOf(
      aFontFile, [&](FT_Face aFace) { return FT_Get_Char_Index(aFace, aChar); }, aScale, aOriginX, aOriginY, aWidth,
      aHeight, aOutlined);
}

double MaskIntersectionOverUnion(const std::vector<uint8_t>& aFirst, const std::vector<uint8_t>& aSecond) {
  size_t both = 0, either = 0;
  // Unequal sizes are compared over the shorter length only.
  for (size_t i = 0; i < std::min(aFirst.size(), aSecond.size()); ++i) {
    both += aFirst[i] && aSecond[i];
    either += aFirst[i] || aSecond[i];
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

}  // namespace vf::test
