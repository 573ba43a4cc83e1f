// The DejaVu Sans glyphs of geometry_pointinside.txt with fontTools'
// PointInsidePen verdicts on a grid of test points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/contour.h"

namespace vf::test {

struct TJudgedPoint {
  TCoordinatePoint Point;
  bool EvenOdd = false, NonZero = false;
  std::vector<bool> InsideContour;  // each contour alone, even-odd
};

struct TJudgedGlyph {
  std::string Name;
  std::vector<std::unique_ptr<TContour>> Contours;  // quadratic, as in the font
  std::vector<TJudgedPoint> Points;
};

std::vector<TJudgedGlyph> LoadJudgedGlyphs();

}  // namespace vf::test
