#include "contourtesthelpers.h"

#include <algorithm>

#include "geometry/curveconversion.h"
#include "geometry/intersecting.h"

namespace vf::test {

namespace {

std::vector<TCoordinatePoint> Samples(const TContour& c) {
  std::vector<TCoordinatePoint> points;
  c.IterateSegments([&](const TContourSegment& s, bool&) {
    for (int i = 0; i <= 200; ++i) {
      const double t = i / 200.0;
      switch (s.SegmentType) {
        case TSegmentType::stLine: points.push_back(TIntersecting::PointBetweenEx(s.fPoint1, s.fPoint2, t)); break;
        case TSegmentType::stQuadratic: points.push_back(QuadraticPointAt(s.ToBezierRecQuadratic(), t)); break;
        case TSegmentType::stCubic: points.push_back(CubicPointAt(s.ToBezierRecCubic(), t)); break;
        default: break;
      }
    }
  });
  return points;
}

double Nearest(const TContour& c, const TCoordinatePoint& p) {
  double best = 1e300;
  c.IterateSegments([&](const TContourSegment& s, bool&) {
    switch (s.SegmentType) {
      case TSegmentType::stLine: best = std::min(best, TIntersecting::DistancePointToLineEx(p, s.ToLine())); break;
      case TSegmentType::stQuadratic: {  // as its exact cubic: the sampling search has no shortcuts
        const TBezierQuadratic q = s.ToBezierRecQuadratic();
        TBezierCubic c;
        QuadToCubicBezier(q.PointA, q.PointB, q.PointC, c);
        const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(c, p, 0, 1, -1, {});
        if (r.Found) best = std::min(best, r.Distance);
        break;
      }
      case TSegmentType::stCubic: {
        const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(s.ToBezierRecCubic(), p, 0, 1, -1, {});
        if (r.Found) best = std::min(best, r.Distance);
        break;
      }
      default: break;
    }
  });
  return best;
}

}  // namespace

double ShapeDistance(const TContour& a, const TContour& b) {
  double worst = 0;
  for (const TCoordinatePoint& p : Samples(a)) worst = std::max(worst, Nearest(b, p));
  for (const TCoordinatePoint& p : Samples(b)) worst = std::max(worst, Nearest(a, p));
  return worst;
}

void TTestPointSelection::AddSelection(int32_t aElementIndex, int32_t aPointIndex) {
  const std::pair<int32_t, int32_t> item{aElementIndex, aPointIndex};
  if (std::find(Items.begin(), Items.end(), item) == Items.end()) Items.push_back(item);
}

void TTestPointSelection::SortByIndex() { std::stable_sort(Items.begin(), Items.end()); }

std::vector<int32_t> TTestPointSelection::Points() const {
  std::vector<int32_t> v;
  for (const auto& i : Items) v.push_back(i.second);
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace vf::test
