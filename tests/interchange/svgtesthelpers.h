// What the SVG and tracing tests share: contours as short text, and pixel
// masks of images (read by Qt) with their overlap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/outlinecontours.h"

namespace vf::test {

// "[x,y ~x,y ...] [...]": each contour's points, off-curve ones after "~",
// coordinates rounded to two decimals.
std::string ContoursText(const TOutlineContours& aContours);

// Pixels marked (1) or not (0), row by row.
struct TMask {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Cells;
  bool At(int aX, int aY) const { return Cells[static_cast<size_t>(aY) * Width + aX] != 0; }
};
// An image file read by Qt: with aAlpha the pixels at least half opaque,
// else the pixels darker than mid grey. An empty mask when it cannot be read.
TMask ReadImageMask(const std::string& aPath, bool aAlpha);
// Intersection over union of the marked pixels of two masks of one size
// within the rectangle (1 when neither marks one).
double MaskIoU(const TMask& aFirst, const TMask& aSecond, int aLeft, int aTop, int aWidth, int aHeight);

}  // namespace vf::test
