// A scanline rasterizer for the boolean-operation tests: contours are
// flattened finely and pixel centres (1 unit per pixel) are filled by the
// non-zero rule. Two rasters agree when they differ only at edge pixels.
#pragma once

#include <memory>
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

}  // namespace vf::test
