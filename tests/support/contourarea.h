// The exact area a contour encloses, its curves included.
#pragma once

#include <utility>
#include <vector>

#include "geometry/contour.h"

namespace vf::test {

// The exact enclosed area of an outline, clockwise positive (Y up).
inline double SignedArea(const TContour& c) {
  const int n = c.Count();
  if (n < 3) return 0;
  std::vector<std::pair<TCoordinatePoint, bool>> pts;
  const bool quadratic = c.BezierCurve() == TBezierCurve::bcQuadraticTTF;
  for (int i = 0; i < n; ++i) {
    const TTrueTypePoint *p = c[i], *q = c[(i + 1) % n];
    pts.emplace_back(p->Coordinate, p->OnCurve);
    // TrueType leaves out the on-curve point midway between two off-curve neighbours; it is put
    // back here, so (0,0) and (10,4) yield (5,2). The wrapped q covers the closing pair too.
    if (quadratic && !p->OnCurve && !q->OnCurve)
      pts.push_back({{(p->Coordinate.X + q->Coordinate.X) / 2, (p->Coordinate.Y + q->Coordinate.Y) / 2}, true});
  }
  // The walk must begin on the curve, since each step below takes its first point as a segment's
  // start.
  int start = 0;
  while (start < int(pts.size()) && !pts[start].second) ++start;
  const int m = int(pts.size());
  auto cross = [](const TCoordinatePoint& a, const TCoordinatePoint& b) { return a.X * b.Y - a.Y * b.X; };
  double twice = 0;
  for (int k = 0; k < m;) {
    const TCoordinatePoint& a = pts[(start + k) % m].first;
    if (pts[(start + k + 1) % m].second) {
      twice += cross(a, pts[(start + k + 1) % m].first);
      k += 1;
    } else if (quadratic) {
      const TCoordinatePoint &b = pts[(start + k + 1) % m].first, &e = pts[(start + k + 2) % m].first;
      // Twice the area swept from the origin, integrated exactly: (0,0), (1,2), (2,0) add -8/3,
      // which the return turns into 4/3.
      twice += (2 * cross(a, b) + 2 * cross(b, e) + cross(a, e)) / 3;
      k += 2;
    } else {
      const TCoordinatePoint &b = pts[(start + k + 1) % m].first, &d = pts[(start + k + 2) % m].first,
                             &e = pts[(start + k + 3) % m].first;
      // The same integral for a cubic, whose two control points are b and d.
      twice += (6 * cross(a, b) + 3 * cross(a, d) + cross(a, e) + 3 * cross(b, d) + 3 * cross(b, e) +
                6 * cross(d, e)) / 10;
      k += 3;
    }
  }
  // With Y up the cross products sum positive for counterclockwise, hence the negation.
  return -twice / 2;
}

}  // namespace vf::test
