// Contours as SVG path data at full precision, for the tests and the
// command-line driver: each point mapped by a matrix first; M, L, C for
// cubic contours, Q for quadratic ones (their implied on-curve points made
// explicit), Z after each contour.
#pragma once

#include <cstdio>
#include <string>

#include "fontdata/geometryhelpers.h"
#include "geometry/outlinecontours.h"

namespace vf::test {

inline std::string SvgPathData(const TOutlineContours& aContours, const TCM& aMatrix) {
  auto at = [&aMatrix](const TCoordinatePoint& aPoint) {
    const TCoordinatePoint p = TransformPointByCM(aMatrix, aPoint);
    char text[80];
    std::snprintf(text, sizeof text, "%.17g %.17g", p.X, p.Y);
    return std::string(text);
  };
  std::string d;
  for (int32_t i = 0; i < aContours.Count(); ++i) {
    bool any = false;
    aContours[i]->IterateSegments([&](const TContourSegment& s, bool&) {
      if (!any) d += "M" + at(s.fPoint1);
      any = true;
      switch (s.SegmentType) {
        case TSegmentType::stLine: d += "L" + at(s.fPoint2); break;
        case TSegmentType::stQuadratic: d += "Q" + at(s.fPoint2) + " " + at(s.fPoint3); break;
        case TSegmentType::stCubic: d += "C" + at(s.fPoint2) + " " + at(s.fPoint3) + " " + at(s.fPoint4); break;
        default: break;
      }
    });
    if (any) d += "Z";
  }
  return d;
}

}  // namespace vf::test
