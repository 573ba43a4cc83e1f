// Bezier routines and the geometry primitives: their tolerances and edges.
#include <gtest/gtest.h>

#include "geometry/intersecting.h"

namespace vf {
namespace {

using TI = TIntersecting;

TEST(BezierRoutines, PointSmoothness) {
  const struct { TCoordinatePoint P, Q; int Expected; } cases[] = {
      {{-100, 0}, {100, 0}, 2},   // straight through, equal handles
      {{-100, 0}, {50, 0}, 1},    // collinear, unequal
      {{-100, 0}, {0, 100}, 0},   // right angle
      {{-0.3, 0.1}, {0, 100}, 1}, // a handle of 0.5 or less counts as smooth
  };
  for (const auto& c : cases) EXPECT_EQ(PointSmoothness(c.P, {0, 0}, c.Q), c.Expected) << c.P.X << " " << c.Q.Y;
}

TEST(BezierRoutines, SubCurvesAndAngles) {
  const TCoordinatePoint a{0, 0}, b{50, 100}, c{100, 0};
  // Both parameters are 1, so the piece shrinks to the end point, and the comparison is exact.
  const TBezierQuadratic end = QuadraticSubCurve(a, b, c, 1, 1);
  EXPECT_EQ(end.PointA, c);
  EXPECT_EQ(end.PointB, c);
  EXPECT_EQ(end.PointC, c);
  // The piece between 0.25 and 0.75 passes through the curve's point at 0.5.
  const TBezierQuadratic mid = QuadraticSubCurve(a, b, c, 0.25, 0.75);
  // Halfway through the piece is 0.25 + 0.5 * 0.5 = 0.5 on the whole curve, the point (50, 50).
  EXPECT_TRUE(QuadraticPointAt(mid, 0.5).IsEqual(QuadraticPointAt(a, b, c, 0.5)));
  // An extended quadratic runs the same parabola to t = 2.
  const TBezierQuadratic ext = ExtendQuadratic(a, b, c);
  // With the range doubled, 0.5 on the extended curve is t = 1 on the old one, its end point.
  EXPECT_TRUE(QuadraticPointAt(ext, 0.5).IsEqual(c));
  // Near-end points stay defined when a control point sits on the end.
  const TBezierCubic collapsed{{0, 0}, {0, 0}, {100, 100}, {100, 0}};
  // The first control point lies on the start and gives no direction there, yet the result must be
  // a distinct point close by.
  const TCoordinatePoint near = CubicPointNearStart(collapsed);
  EXPECT_LT(TI::DistanceBetweenPoints(near, {0, 0}), 0.02);
  EXPECT_FALSE(near.IsEqual({0, 0}));

  EXPECT_EQ(AngleDeviation(90, -90), 0);
  // The deviation is measured from exactly opposite directions: 100 and -90 are 190 apart, 10 more
  // than a straight 180, and equal angles give the full 180.
  EXPECT_EQ(AngleDeviation(100, -90), 10);
  EXPECT_EQ(AngleDeviation(0, 0), 180);
}

TEST(Primitives, ComparisonsAtTheirTolerances) {
  EXPECT_FALSE(TI::SamePoint({0, 0}, {0.5, 0}, 0.5));  // strict
  // The tolerance holds for X and Y separately: these points are about 0.69 apart, yet each axis
  // differs by less than 0.5.
  EXPECT_TRUE(TI::SamePoint({0, 0}, {0.49, 0.49}, 0.5));
  EXPECT_TRUE(TI::SameValueEx(1, 1.001));
  EXPECT_FALSE(TI::SameValueEx(1, 1.0011));
  // The difference is taken across the 180 degree seam, where these two angles are only 0.0006
  // apart.
  EXPECT_TRUE(TI::SameAngle(-179.9995, 179.9999));
  EXPECT_FALSE(TI::SameAngle(-178, 179));
  EXPECT_TRUE(TI::SameRoundedValue(2.5, 2));  // halves to even
  EXPECT_FALSE(TI::SameRoundedValue(3.5, 3));
  // The last argument decides about the ends: with true a value just past an end still counts,
  // with false one just short of it is already out.
  EXPECT_TRUE(TI::ValueBetween(1 + 1e-13, 0, 1, true));
  EXPECT_FALSE(TI::ValueBetween(1 - 1e-13, 0, 1, false));
  EXPECT_TRUE(TI::ValueBetween(0.5, 0, 1, false));
}

TEST(Primitives, DistancesToSegmentsAndLines) {
  double t = -1;
  EXPECT_EQ(TI::DistancePointToSegment({3, 4}, {TCoordinatePoint{0, 0}, TCoordinatePoint{0, 0}}, t), 5);
  EXPECT_EQ(t, 0);
  // The foot of the point lies at t = 1.3, past the end, so the distance is taken to (10, 0) while
  // t stays unclamped.
  EXPECT_EQ(TI::DistancePointToSegment({13, 0}, {TCoordinatePoint{0, 0}, TCoordinatePoint{10, 0}}, t), 3);
  EXPECT_GT(t, 1);
  EXPECT_NEAR(TI::DistancePointToLine({5, 5}, {TCoordinatePoint{0, 0}, TCoordinatePoint{10, 0}}), 5, 1e-12);
  EXPECT_NEAR(TI::DistancePointToLine({5, 5}, {TCoordinatePoint{1, 0}, TCoordinatePoint{1, 10}}), 4, 1e-12);
  // Two equal points give the line no direction, and the query point itself comes back, not the
  // point of the line.
  EXPECT_EQ(TI::ClosestPointOnLine({TCoordinatePoint{2, 2}, TCoordinatePoint{2, 2}}, {7, 9}), (TCoordinatePoint{7, 9}));
  EXPECT_TRUE(TI::ClosestPointOnLine({TCoordinatePoint{0, 0}, TCoordinatePoint{10, 10}}, {10, 0}).IsEqual({5, 5}));
  EXPECT_TRUE(TI::ClosestPointOnLine({0, 0}, 90, {3, 7}).IsEqual({0, 7}));
}

TEST(Primitives, InfiniteLines) {
  TCoordinatePoint p;
  bool same = false;
  const TLineDouble base{TCoordinatePoint{0, 0}, TCoordinatePoint{10, 0}};
  // Coinciding lines count as intersecting: same is set and p still receives a point common to
  // both.
  EXPECT_TRUE(TI::IntersectingFullLines(base, {TCoordinatePoint{5, 0}, TCoordinatePoint{20, 0}}, p, same));
  EXPECT_TRUE(same);
  EXPECT_EQ(p, (TCoordinatePoint{5, 0}));
  EXPECT_FALSE(TI::IntersectingFullLines(base, {TCoordinatePoint{0, 1}, TCoordinatePoint{10, 1}}, p, same));
  EXPECT_TRUE(TI::IntersectingFullLines(base, {TCoordinatePoint{20, 5}, TCoordinatePoint{20, 6}}, p));
  EXPECT_TRUE(p.IsEqual({20, 0}));  // outside both segments
}

TEST(Primitives, Boxes) {
  const TDoubleRect r{0, 0, 10, 10};
  EXPECT_TRUE(TI::PointInRect(r, {10, 0}));
  // With its sides swapped a rectangle contains nothing here, while the margin test below accepts
  // the same swapped rectangle.
  EXPECT_FALSE(TI::PointInRect({10, 10, 0, 0}, {5, 5}));
  EXPECT_TRUE(TI::PointInRectMargin({10, 10, 0, 0}, {10.5, 5}, 1));
  EXPECT_TRUE(TI::OverlappingBoundingBoxesReal(r, {10, 0, 20, 10}));
  EXPECT_FALSE(TI::OverlappingBoundingBoxesReal(r, {10.001, 0, 20, 10}));
  // Only the distance to the line through a side matters: X = 55 is far beyond the box, but Y is
  // within 0.1 of 10.
  EXPECT_TRUE(TI::PointOnBoundingRect(r, {55, 10.05}, 0.1));
  EXPECT_EQ(TI::ForcePointInBoundingBox(r, {-5, 15}), (TCoordinatePoint{0, 10}));
  const TBezierCubic c{{0, 0}, {-5, 20}, {30, 20}, {25, 0}};
  // This box spans the control points too: the curve itself rises only to 0.75 * 20 = 15, yet the
  // box reaches 20.
  const TDoubleRect glyf = TI::BezierCubicGlyfBoundingBox(c);
  EXPECT_EQ(glyf.Left, -5);
  EXPECT_EQ(glyf.Bottom, 20);
  TLineDouble seg;
  // The segment is treated as an endless line: it covers X from 0 to 1, but the result runs across
  // the whole box.
  EXPECT_TRUE(TI::SegmentInRect({TCoordinatePoint{0, 5}, TCoordinatePoint{1, 5}}, r, seg));
  EXPECT_TRUE(seg[0].IsEqual({0, 5}));
  EXPECT_TRUE(seg[1].IsEqual({10, 5}));
}

TEST(Primitives, FlatnessAndCurveTests) {
  const TBezierCubic tiny{{0, 0}, {0.002, 0}, {0.004, 0.001}, {0.006, 0}};
  // A larger second argument is the stricter one, and size counts as well as bend: the straight
  // cubic below, 30 units long, fails at 0.001 where this bent but tiny one passes at 0.01.
  EXPECT_TRUE(TI::FlatCubic(tiny, 0.01));
  EXPECT_FALSE(TI::FlatCubic(tiny, 0.011));
  const TBezierCubic straight{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  EXPECT_FALSE(TI::FlatCubic(straight, 0.001));
  EXPECT_TRUE(TI::FlatCubic(straight, 0.0001));
  EXPECT_TRUE(TI::Flat({{0, 0}, {5, 0.00005}, {10, 0}}, 0.01));
  EXPECT_FALSE(TI::Flat({{0, 0}, {5, 0.001}, {10, 0}}, 0.01));

  EXPECT_TRUE(TI::IsInflection({0, 0}, {10, 10}, {20, 0}, {30, -10}, {40, 0}));
  EXPECT_FALSE(TI::IsInflection({0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}));
  EXPECT_TRUE(TI::IsLocalTopOrBottomLL({TCoordinatePoint{0, 0}, TCoordinatePoint{5, 5}},
                                       {TCoordinatePoint{5, 5}, TCoordinatePoint{10, 0}}, {5, 5}));

  // The top point of five is an extreme and stays, even at the off-curve midpoint.
  auto pt = [](double x, double y, bool on) { return TTrueTypePoint({x, y}, on); };
  EXPECT_FALSE(TI::IsRedundantOnBetweenOffs(pt(0, 0, true), pt(10, 10, false), pt(20, 10, true),
                                            pt(30, 10, false), pt(40, 0, true)));
  // (20, 15) is the midpoint of (10, 10) and (30, 20) and the path keeps rising through it, so the
  // two off-curve points imply it.
  EXPECT_TRUE(TI::IsRedundantOnBetweenOffs(pt(0, 0, true), pt(10, 10, false), pt(20, 15, true),
                                           pt(30, 20, false), pt(40, 40, true)));
}

TEST(Primitives, TouchingCrossAreas) {
  // A path through (0,0) from left to right, and a second one that only
  // touches it from above, or crosses it from above to below.
  const TCrossArea path{{-10, 0}, {0, 0}, {10, 0}};
  EXPECT_TRUE(TI::TouchingCrossAreas(path, {{-5, 10}, {0, 0}, {5, 10}}));
  EXPECT_FALSE(TI::TouchingCrossAreas(path, {{-5, 10}, {0, 0}, {5, -10}}));
  EXPECT_FALSE(TI::TouchingCrossAreas(path, {{-10, 0}, {0, 0}, {5, 10}}));  // a shared direction
}

}  // namespace
}  // namespace vf
