// A scanline rasterizer for the boolean-operation tests: contours are
// flattened finely and pixel centres (1 unit per pixel unless a scale is
// given) are filled by the non-zero rule, or by the winding counts an
// operation selects. Two rasters agree when they differ only at edge pixels.
// Also the glyph outlines of geometry_glyphpoints.py, read with fontTools.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/contour.h"

namespace vf::test {

struct TRaster {
  int Left = 0, Bottom = 0, Width = 0, Height = 0;
  std::vector<unsigned char> Cells;
  bool At(int x, int y) const;  // in the raster's own coordinates; outside is empty
  int Filled() const;
};

using TContourRefs = std::vector<const TContour*>;
TContourRefs Refs(const std::vector<std::unique_ptr<TContour>>& aContours);

// Both rasters over the same box (the union of both outlines' boxes).
void RasterizePair(const TContourRefs& aA, const TContourRefs& aB, TRaster& aRa, TRaster& aRb);
// Pixels that differ although all their neighbours agree with them in each
// raster: a real difference in the filled shape rather than edge noise.
int InteriorDifferences(const TRaster& aA, const TRaster& aB);
// The filled area (non-zero) by the rasterizer, in square units.
int FilledArea(const TContourRefs& aContours);
// aExpected: where the winding count of aOperands is what aOperation keeps
// (any for union, at least two for intersection, exactly one for exclusion;
// either sign); aGot: where aResult is filled. Both over the same box.
void RasterizeOperation(const TContourRefs& aOperands, TMSIOperation aOperation, const TContourRefs& aResult,
                        double aUnitsPerPixel, TRaster& aExpected, TRaster& aGot);
// The interior pixels (aUnitsPerPixel units a side) where the winding count
// of the outlines is positive and where it is negative: a result whose
// contours all run its own way round (holes the other way) has one of them only.
void WindingSigns(const TContourRefs& aContours, double aUnitsPerPixel, int& aPositive, int& aNegative);
// How often two edges of the outlines cross, within one contour or between
// two (edges that only meet at a point do not count, unless aCountTouches).
int CrossingEdges(const TContourRefs& aContours, bool aCountTouches = false);

struct TGlyphOutline {
  std::string Name;
  std::vector<std::unique_ptr<TContour>> Contours;
};
// Glyphs in the text form of geometry_glyphpoints.py; '#' starts a comment line.
std::vector<TGlyphOutline> ParseGlyphs(const std::string& aText);
// Every aStride-th glyph of a font, read by that script.
std::vector<TGlyphOutline> ReadGlyphs(const std::string& aFont, int aStride);

}  // namespace vf::test
