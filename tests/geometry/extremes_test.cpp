// Extreme points, splitting, dragging and the points added between others.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "contourtesthelpers.h"
#include "geometry/intersecting.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using test::Fill;
using test::TPt;

// At t = 0.5 the control heights 100, -100 and 100 weigh 1/4, 1/2 and 1/4, so the bowl bottoms out
// at 25 - 50 + 25 = 0, far above the control point itself.
TEST(ExtremePoints, AQuadraticBowlGetsItsLowestPoint) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 100}, {50, -100, false}, {100, 100}});
  TContour before(TBezierCurve::bcQuadraticTTF);
  before.Assign(c);
  TCoordinateList found;
  EXPECT_TRUE(c.InsertOnCurveExtremePoints(false, &found, true, false, {}));
  EXPECT_EQ(c.Count(), 3);  // reported, not inserted
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].IsEqual({50, 0}));
  // With Local off, an extreme inside the given box stays out.
  EXPECT_FALSE(c.InsertOnCurveExtremePoints(true, nullptr, false, false, {-10, -10, 110, 110}));
  EXPECT_TRUE(c.InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
  // The split swaps the single control for two with the new on-curve point between them: 3 + 2
  // points, the extreme at index 2.
  ASSERT_EQ(c.Count(), 5);
  EXPECT_TRUE(c[2]->OnCurve);
  EXPECT_TRUE(c[2]->Coordinate.IsEqual({50, 0}));
  EXPECT_LT(test::ShapeDistance(before, c), 0.01);
}

// Being open, the contour has no segment back to its start, so the single cubic is split and its
// end moves from index 3 to 6. The top at t = 0.5 is 3/8 * 100 + 3/8 * 100 = 75. The extremes in x
// fall on the two ends and add no points.
TEST(ExtremePoints, OpenContoursKeepTheirEndPoint) {
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  c.SetClosed(false);
  EXPECT_TRUE(c.InsertOnCurveExtremePoints(true, nullptr, true, false, {}));
  ASSERT_EQ(c.Count(), 7);
  EXPECT_EQ(c[6]->Coordinate, (TCoordinatePoint{100, 0}));
  EXPECT_TRUE(c[3]->Coordinate.IsEqual({50, 75}));
}

// The drawn shape of real glyphs and of random cubic contours does not change.
TEST(ExtremePoints, ShapesStayTheSame) {
  std::vector<std::unique_ptr<TContour>> contours;
  for (auto& peer : test::DejaVuPeerContours()) contours.push_back(std::move(peer.Contour));
  // The fixed seed repeats the same random sequence on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-300, 300);
  for (int n = 0; n < 12; ++n) {
    auto c = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
    for (int k = 0; k < 3; ++k) {
      // One on-curve point and two handles per round; closing the contour makes the third pair of
      // handles lead back to the first point, giving three cubics.
      c->AddNewPointDouble(coordinate(random), coordinate(random), true);
      c->AddNewPointDouble(coordinate(random), coordinate(random), false);
      c->AddNewPointDouble(coordinate(random), coordinate(random), false);
    }
    contours.push_back(std::move(c));
  }
  int changed = 0, compared = 0;
  for (const auto& c : contours) {
    TContour with(c->BezierCurve());
    with.Assign(*c);
    if (!with.InsertOnCurveExtremePoints(true, nullptr, true, false, {})) continue;
    // Every changed glyph contour gets the cheap checks, the first six and the random ones the shape check.
    ++changed;
    const bool random = c->BezierCurve() == TBezierCurve::bcCubicCFF;
    // The counter advances for glyph contours only, because the test for random ones
    // short-circuits before it.
    if (!random && compared++ >= 6) continue;
    EXPECT_GT(with.Count(), c->Count());
    EXPECT_LT(test::ShapeDistance(*c, with), 0.01) << c->ToPath();
    TExtremes left;  // and no curve has an interior extreme any more
    with.IterateSegments([&](const TContourSegment& s, bool&) {
      if (s.SegmentType == TSegmentType::stCubic)
        TIntersecting::CalcExtremesCubic(left, s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4);
      if (s.SegmentType == TSegmentType::stQuadratic) TIntersecting::CalcExtremesQuadratic(left, s.ToBezierRecQuadratic());
    });
    // An inserted extreme is now the end of two curves and may be found again there, so parameters
    // next to 0 and 1 are accepted.
    for (double t : left) EXPECT_TRUE(t < 0.001 || t > 0.999) << t << " in " << with.ToPath();
  }
  // At most twelve of these can be random contours, so at least nine glyph contours must have
  // changed too.
  EXPECT_GT(changed, 20);
}

// Halving at t = 0.5 takes midpoints twice: (25, 50) and (75, 50) from the sides of the control
// polygon, then (50, 50) between those two.
TEST(Splitting, AddPointKeepsTheQuadratic) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {50, 100, false}, {100, 0}});
  c.AddPoint(0.5);
  ASSERT_EQ(c.Count(), 5);
  const TCoordinatePoint expected[] = {{0, 0}, {25, 50}, {50, 50}, {75, 50}, {100, 0}};
  const bool on[] = {true, false, true, false, true};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(c[i]->Coordinate.X, expected[i].X, 1e-6) << i;
    EXPECT_NEAR(c[i]->Coordinate.Y, expected[i].Y, 1e-6) << i;
    EXPECT_EQ(c[i]->OnCurve, on[i]);
  }
}

TEST(Splitting, AtAPositionOnTheOutline) {
  TContour square(TBezierCurve::bcQuadraticTTF);
  Fill(square, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  int32_t index = -1;
  // The left edge is at x = 0, so with a tolerance of 2 a position 3 away misses and one 1 away
  // hits. The new point lands on the edge at (0, 50), not at the position given.
  EXPECT_FALSE(square.SplitContourSegmentAtPos({3, 50}, 2, index));
  EXPECT_TRUE(square.SplitContourSegmentAtPos({1, 50}, 2, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(square[1]->Coordinate, (TCoordinatePoint{0, 50}));

  TContour curve(TBezierCurve::bcCubicCFF);
  Fill(curve, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  TContour before(TBezierCurve::bcCubicCFF);
  before.Assign(curve);
  // The curve peaks at (50, 75), 1 below this position. Splitting a cubic adds one on-curve point
  // and two handles, hence 4 + 3 points.
  ASSERT_TRUE(curve.SplitContourSegmentAtPos({50, 76}, 2, index));
  EXPECT_EQ(curve.Count(), 7);
  EXPECT_TRUE(curve[index]->OnCurve);
  EXPECT_NEAR(curve[index]->Coordinate.Y, 75, 0.01);
  EXPECT_LT(test::ShapeDistance(before, curve), 0.01);

  // An implied on-curve point of a quadratic contour becomes explicit; the shape stays.
  TContour offs(TBezierCurve::bcQuadraticTTF);
  Fill(offs, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
  TContour offsBefore(TBezierCurve::bcQuadraticTTF);
  offsBefore.Assign(offs);
  // The implied points around the control (0, 100) are the midpoints (0, 50) and (50, 100), which
  // bound the quadratic piece used here. Its point at t = 0.3 is (4.5, 75.5), exactly on the
  // outline.
  ASSERT_TRUE(offs.SplitContourSegmentAtPos(QuadraticPointAt({{0, 50}, {0, 100}, {50, 100}}, 0.3), 1, index));
  EXPECT_TRUE(offs[index]->OnCurve);
  EXPECT_LT(test::ShapeDistance(offsBefore, offs), 0.01);
}

TEST(Dragging, ALineBecomesACurveThroughTheTarget) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  ASSERT_TRUE(c.PerformSegmentMove({0, 40}, {-30, 40}, 2));
  // The dragged edge gained one control point. That control is not the target itself: the curve
  // has to pass through (-30, 40), which the nearest-point search below measures.
  ASSERT_EQ(c.Count(), 5);
  const auto near = TIntersecting::FindNearestPointOnBezierMargin(
      {c[0]->Coordinate, c[1]->Coordinate, c[2]->Coordinate}, {-30, 40}, 0, 1, 1, {});
  ASSERT_TRUE(near.Found);
  EXPECT_LT(near.Distance, 0.01);

  TContour cubic(TBezierCurve::bcCubicCFF);
  Fill(cubic, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  ASSERT_TRUE(cubic.PerformSegmentMove({50, 100}, {50, 130}, 2));
  // In a cubic contour the straight edge gains two handles instead of one.
  EXPECT_EQ(cubic.Count(), 6);
}

TEST(Dragging, AGrabAtASegmentEndIsRefused) {
  // The weights 0.6/t and 0.6/(1 - t) are infinite at t = 0 and 1.
  TContour cubic(TBezierCurve::bcCubicCFF);
  Fill(cubic, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  TContour before(TBezierCurve::bcCubicCFF);
  before.Assign(cubic);
  EXPECT_FALSE(cubic.PerformSegmentMove({0, 0}, {20, 20}, 2));
  // This grab lies on the curve just short of its end: 300t(1 - t) = 0.5 gives 1 - t of about
  // 0.0017. Refusal therefore covers a small range next to the ends, not just t = 0 and 1.
  EXPECT_FALSE(cubic.PerformSegmentMove({100, 0.5}, {20, 20}, 2));
  EXPECT_TRUE(cubic.Equals(before));
  for (int32_t i = 0; i < cubic.Count(); ++i) EXPECT_TRUE(std::isfinite(cubic[i]->Coordinate.X));
  // A far drag is clamped to the coordinate range.
  ASSERT_TRUE(cubic.PerformSegmentMove({50, 75}, {50, 1e9}, 2));
  // Without the limit the handle would follow the target towards 1e9.
  EXPECT_EQ(cubic[1]->Coordinate.Y, 16383);
}

TEST(AddedPoints, BetweenOnCurvesAndBetweenOffCurves) {
  TContour cubic(TBezierCurve::bcCubicCFF);
  Fill(cubic, {{0, 0}, {90, 0}});
  cubic.AddOffCurvesBetweenOnCurves();
  // The closed contour has two lines, out and back, and each gets two handles at its thirds: 2 + 4
  // points, the first handle at x = 30.
  ASSERT_EQ(cubic.Count(), 6);
  EXPECT_TRUE(cubic[1]->Coordinate.IsEqual({30, 0}));
  EXPECT_TRUE(cubic[1]->IsVirtual());
  TContour quad(TBezierCurve::bcQuadraticTTF);
  Fill(quad, {{0, 0, false}, {10, 0, false}, {10, 10}});
  quad.AddOnCurvesBetweenOffCurves();
  // Only the first two points are neighbouring controls, so a single midpoint, (5, 0), is added.
  ASSERT_EQ(quad.Count(), 4);
  EXPECT_EQ(quad[1]->Coordinate, (TCoordinatePoint{5, 0}));
}

// The control points are symmetric about (50, 0), so the bend changes direction exactly at t =
// 0.5.
TEST(Inflections, FindAndSplit) {
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {100, 200, false}, {0, -200, false}, {100, 0}});
  const TInflectionItem item = c.FindFirstInflection();
  ASSERT_TRUE(item.Found);
  EXPECT_NEAR(item.T, 0.5, 1e-9);
  TContour before(TBezierCurve::bcCubicCFF);
  before.Assign(c);
  c.SplitCubicCurve(item);
  EXPECT_EQ(c.Count(), 7);
  EXPECT_LT(test::ShapeDistance(before, c), 0.01);
}

}  // namespace
}  // namespace vf
