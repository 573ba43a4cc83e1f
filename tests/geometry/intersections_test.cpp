// Crossings of lines and curves, and the rules of the match collections.
#include <gtest/gtest.h>

#include "geometry/intersecting.h"

namespace vf {
namespace {

using TI = TIntersecting;

TLineDouble Line(double x1, double y1, double x2, double y2) { return {TCoordinatePoint{x1, y1}, TCoordinatePoint{x2, y2}}; }

TEST(LineCrossings, SharedEndsOverlapsAndExclusions) {
  TCoordinatePoint p;
  const TCoordinateList none;
  // A shared end point wins even when the interiors overlap.
  EXPECT_TRUE(TI::IntersectingLines(Line(0, 0, 10, 0), Line(10, 0, 5, 0), none, p));
  EXPECT_EQ(p, (TCoordinatePoint{10, 0}));
  // Collinear overlap: its start, or its end when the start is excluded.
  EXPECT_TRUE(TI::IntersectingLines(Line(0, 0, 10, 0), Line(5, 0, 20, 0), none, p));
  EXPECT_EQ(p, (TCoordinatePoint{5, 0}));
  TCoordinateList excludes;
  excludes.push_back({5, 0});
  EXPECT_TRUE(TI::IntersectingLines(Line(0, 0, 10, 0), Line(5, 0, 20, 0), excludes, p));
  EXPECT_EQ(p, (TCoordinatePoint{10, 0}));
  // A proper crossing, and one just outside a segment.
  EXPECT_TRUE(TI::IntersectingLines(Line(0, 0, 10, 10), Line(0, 10, 10, 0), none, p));
  EXPECT_TRUE(p.IsEqual({5, 5}));
  EXPECT_FALSE(TI::IntersectingLines(Line(0, 0, 10, 0), Line(11, -1, 11, 1), none, p));
  excludes = {};
  excludes.push_back({5, 5});
  EXPECT_FALSE(TI::IntersectingLines(Line(0, 0, 10, 10), Line(0, 10, 10, 0), excludes, p));
}

TEST(CurveCrossings, StraightCurveOnItsLineReportsItsEnds) {
  TIntersectingLineBezier r;
  TI::IntersectingBezierWithDoubleLine({{10, 0}, {20, 0}, {30, 0}}, Line(0, 0, 100, 0), {}, {}, r);
  ASSERT_EQ(r.Match.size(), 2u);
  EXPECT_EQ(r.Match[0].CrossT, 0);
  EXPECT_EQ(r.Match[1].CrossT, 1);
  TIntersectingLineBezier same;
  TI::IntersectingBezierWithDoubleLine({{0, 0}, {50, 0}, {100, 0}}, Line(100, 0, 0, 0), {}, {}, same);
  EXPECT_FALSE(same.FoundIt());
}

TEST(CurveCrossings, QuadraticAgainstItself) {
  const TBezierQuadratic q{{0, 0}, {50, 100}, {100, 0}};
  TBezierQuadratic reversed = q;
  reversed.Swap();
  TIntersectingBeziers r;
  TI::IntersectingBeziers(q, reversed, {}, {}, r);
  EXPECT_FALSE(r.FoundIt());
  TI::IntersectingBeziers(q, q, {}, {}, r);
  ASSERT_EQ(r.Match.size(), 1u);
  EXPECT_EQ(r.Match[0].CrossT1, 1);
  EXPECT_EQ(r.Match[0].CrossT2, 1);
  EXPECT_EQ(r.Match[0].CrossPoint, q.PointC);
}

TEST(CurveCrossings, ExcludedPointsAreNotReported) {
  const TBezierCubic c{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  TIntersectingLineBezier r;
  TI::IntersectingBezierCubicWithDoubleLine(c, Line(-10, 50, 110, 50), {}, {}, r);
  ASSERT_EQ(r.Match.size(), 2u);
  TCoordinateList excludes;
  excludes.push_back(r.Match[0].CrossPoint);
  TIntersectingLineBezier filtered;
  TI::IntersectingBezierCubicWithDoubleLine(c, Line(-10, 50, 110, 50), excludes, {}, filtered);
  ASSERT_EQ(filtered.Match.size(), 1u);
  EXPECT_TRUE(filtered.Match[0].CrossPoint.IsEqual(r.Match[1].CrossPoint));
}

TEST(MatchCollections, LineMatchesKeepThreeInOrder) {
  TIntersectingLineBezier r;
  for (double t : {0.5, 0.1, 0.9}) r.AddMatch(t, {t * 100, 0});
  r.AddMatch(0.3, {30, 0});  // between the first and the third: dropped
  r.AddMatch(0.05, {5, 0});  // before the first: replaces it
  ASSERT_EQ(r.Match.size(), 3u);
  EXPECT_EQ(r.Match[0].CrossT, 0.05);
  EXPECT_EQ(r.Match[1].CrossT, 0.5);
  EXPECT_EQ(r.Match[2].CrossT, 0.9);

  // A duplicate of the only match: the one nearer the closer end survives.
  TIntersectingLineBezier d;
  d.AddMatch(0.2, {20, 0});
  d.AddMatch(0.205, {20.0001, 0});
  ASSERT_EQ(d.Match.size(), 1u);
  EXPECT_EQ(d.Match[0].CrossT, 0.2);
  d.AddMatch(0.195, {20.0002, 0});
  EXPECT_EQ(d.Match[0].CrossT, 0.195);
}

TEST(MatchCollections, ConsolidateMergesNearNeighbours) {
  TIntersectingLineBezier r;
  r.AddMatch(0.2, {20, 0});
  r.AddMatch(0.25, {20.3, 0});  // closer than 0.5: one goes
  r.AddMatch(0.7, {70, 0});
  r.Consolidate(false);
  ASSERT_EQ(r.Match.size(), 2u);
  EXPECT_EQ(r.Match[0].CrossT, 0.2);
  r.Consolidate(true);  // only the ends would stay
  EXPECT_TRUE(r.Match.empty());

  TIntersectingBeziers b;
  b.AddMatch(0.9, 0.9, {1, 1});
  b.AddMatch(0.8, 0.9, {1.2, 1});
  b.AddMatch(0, 0.5, {50, 50});
  b.Consolidate(false);
  ASSERT_EQ(b.Match.size(), 2u);
  EXPECT_EQ(b.Match[0].Score, 0);
  EXPECT_EQ(b.Match[1].Score, 0.9 * 0.9);  // of two close ones, i goes when its score is 0.25 or more
  b.Consolidate(true);
  ASSERT_EQ(b.Match.size(), 1u);
}

TEST(CircleCrossings, MatchesAndFarCurves) {
  // A flat cubic through a circle of radius 50 about the origin.
  const TBezierCubic c{{-100, 0}, {-30, 0}, {30, 0}, {100, 0}};
  const TIntersectingData d = TI::IntersectingBezierCubicWithCircle(c, {0, 0}, 50);
  ASSERT_EQ(d.NumberOfMatches, 2);
  EXPECT_NEAR(d.Match[0].CrossPoint.X, -50, 0.05);
  EXPECT_NEAR(d.Match[1].CrossPoint.X, 50, 0.05);
  EXPECT_LT(d.Match[0].CrossT, d.Match[1].CrossT);
  const TIntersectingData far = TI::IntersectingBezierWithCircle({{0, 100}, {50, 150}, {100, 100}}, {0, 0}, 50);
  EXPECT_EQ(far.NumberOfMatches, 0);
}

}  // namespace
}  // namespace vf
