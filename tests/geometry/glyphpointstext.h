// The glyph outlines that tests/fixtures/geometry_glyphpoints.py writes:
// 'G name' starts a glyph, then one line per contour of "x y" (on-curve) and
// "x yo" (off-curve) points; contours are quadratic, or cubic after a line
// 'K cubic' (until 'K quadratic'); '#' starts a comment line. Shared by the
// geometry tests and the benchmarks.
#pragma once

#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/contour.h"

namespace vf::test {

using TNamedGlyphPoints = std::pair<std::string, std::vector<std::unique_ptr<TContour>>>;

inline std::vector<TNamedGlyphPoints> ParseGlyphPointsText(std::istream& aIn) {
  std::vector<TNamedGlyphPoints> glyphs;
  std::string line;
  TBezierCurve kind = TBezierCurve::bcQuadraticTTF;
  while (std::getline(aIn, line)) {
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("K ", 0) == 0) {
      kind = line == "K cubic" ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF;
      continue;
    }
    if (line.rfind("G ", 0) == 0) {
      glyphs.emplace_back(line.substr(2), std::vector<std::unique_ptr<TContour>>{});
      continue;
    }
    if (glyphs.empty() || line.empty()) continue;
    auto c = std::make_unique<TContour>(kind);
    std::istringstream pts(line);
    std::string x, y;
    while (pts >> x >> y) {
      const bool off = y.back() == 'o';
      if (off) y.pop_back();
      c->AddNewPointDouble(std::stod(x), std::stod(y), !off);
    }
    glyphs.back().second.push_back(std::move(c));
  }
  return glyphs;
}

}  // namespace vf::test
