// Input that cannot converge: degenerate, non-finite, huge and overlapping
// curves finish with no match or a bounded result.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "geometry/intersecting.h"

namespace vf {
namespace {

using TI = TIntersecting;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// This curve crosses the height 10 three times, and kAcross runs past both of its ends, so no
// crossing is lost at the edge.
const TBezierCubic kWave{{0, 0}, {30, 120}, {90, -60}, {120, 40}};
const TLineDouble kAcross{TCoordinatePoint{-10, 10}, TCoordinatePoint{130, 10}};

size_t CubicLineMatches(const TBezierCubic& c, const TLineDouble& l) {
  TIntersectingLineBezier r;
  TI::IntersectingBezierCubicWithDoubleLine(c, l, {}, {}, r);
  return r.Match.size();
}

// Without aBudget a null pointer is passed on, and the search falls back to the default allowance.
size_t CubicCubicMatches(const TBezierCubic& a, const TBezierCubic& b, TIntersectingBudget* aBudget = nullptr) {
  TIntersectingBeziers r;
  TI::IntersectingBeziersCubic(a, b, {}, {}, r, aBudget);
  return r.Match.size();
}

TEST(BadInput, DegenerateAndNonFiniteCurvesHaveNoCrossings) {
  // Shows that the sound curve does give matches, so the zeros below come from the bad input and
  // not from a helper that finds nothing.
  ASSERT_EQ(CubicLineMatches(kWave, kAcross), 3u);
  const TBezierCubic point{{10, 10}, {10, 10}, {10, 10}, {10, 10}};
  EXPECT_EQ(CubicLineMatches(point, kAcross), 0u);
  EXPECT_EQ(CubicCubicMatches(point, kWave), 0u);
  TIntersectingBeziers q;
  TI::IntersectingBeziers({{5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {5, 10}, {10, 0}}, {}, {}, q);
  EXPECT_FALSE(q.FoundIt());
  for (double bad : {kNaN, kInf, -kInf}) {
    TBezierCubic c = kWave;
    // One spoilt coordinate of an inner control point is enough; the end points stay finite.
    c.PointB.X = bad;
    EXPECT_EQ(CubicLineMatches(c, kAcross), 0u);
    EXPECT_EQ(CubicCubicMatches(c, kWave), 0u);
    EXPECT_EQ(CubicLineMatches(kWave, {TCoordinatePoint{bad, 10}, TCoordinatePoint{130, 10}}), 0u);
    EXPECT_EQ(TI::IntersectingBezierCubicWithCircle(c, {0, 0}, 50).NumberOfMatches, 0);
    EXPECT_FALSE(TI::FindNearestPointOnBezierCubicMargin(c, {0, 0}, 0, 1, -1, {}).Found);
    EXPECT_FALSE(TI::FindNearestPointOnBezierMargin({{0, 0}, {bad, 1}, {2, 0}}, {0, 0}, 0, 1, 5, {}).Found);
    TSolutions s;
    EXPECT_FALSE(TI::SolveCubic(s, 1, bad, 0, 1));
    EXPECT_FALSE(TI::SolveQuadraticEquation(s, 1, 0, bad));
    TExtremes e;
    TI::CalcExtremesCubic(e, c.PointA, c.PointB, c.PointC, c.PointD);
    // The list may be empty, but whatever it holds must lie strictly between 0 and 1; NaN fails
    // both comparisons.
    for (double t : e) EXPECT_TRUE(t > 0 && t < 1);
  }
}

TEST(BadInput, HugeCoordinatesStillCross) {
  // The wave scaled by 1e7 and moved to 1e9: the same three crossings.
  auto big = [](const TCoordinatePoint& p) { return TCoordinatePoint{1e9 + p.X * 1e7, p.Y * 1e7}; };
  const TBezierCubic c{big(kWave.PointA), big(kWave.PointB), big(kWave.PointC), big(kWave.PointD)};
  TIntersectingLineBezier r;
  TI::IntersectingBezierCubicWithDoubleLine(c, {big(kAcross[0]), big(kAcross[1])}, {}, {}, r);
  ASSERT_EQ(r.Match.size(), 3u);
  // Height 10 times 1e7 is 1e8, and the tolerance is relative: 1e-6 of that, or 100 units.
  for (const auto& m : r.Match) EXPECT_NEAR(m.CrossPoint.Y, 1e8, 1e-6 * 1e8);
}

TEST(BadInput, OverlappingCurvesFinishWithinTheDefaultAllowance) {
  // The piece from 0.2 to 0.9 lies on the curve itself, so the common points are endless and the
  // exact number of matches is left open.
  const TBezierCubic part = CubicSubCurve(kWave.PointA, kWave.PointB, kWave.PointC, kWave.PointD, 0.2, 0.9);
  TIntersectingBudget budget;
  EXPECT_GT(CubicCubicMatches(kWave, part, &budget), 0u);
  EXPECT_FALSE(budget.Exceeded());
  TBezierCubic lifted = kWave;
  for (TCoordinatePoint* p : {&lifted.PointA, &lifted.PointB, &lifted.PointC, &lifted.PointD}) p->Y += 0.001;
  TIntersectingBudget nearBudget;
  EXPECT_EQ(CubicCubicMatches(kWave, lifted, &nearBudget), 0u);  // parallel a thousandth apart
  EXPECT_FALSE(nearBudget.Exceeded());
}

TEST(BadInput, RunawaySearchesStopAtTheirBudget) {
  // At 1e300 an added unit is lost: the two curves coincide piece by piece and
  // never become flat. The work allowance and the deadline both stop them.
  const TBezierCubic a{{1e300, 0}, {-1e300, 1e300}, {1e300, -1e300}, {-1e300, 1e300}};
  TBezierCubic b = a;
  // Makes the two curves differ in one coordinate, by an amount that vanishes beside 1e300.
  b.PointA.Y = 1;
  TIntersectingBudget steps;
  CubicCubicMatches(a, b, &steps);
  EXPECT_TRUE(steps.Exceeded());
  // The counter may end one past the allowance, but no further.
  EXPECT_LE(steps.Steps(), TIntersectingBudget::kDefaultMaxSteps + 1);
  CubicCubicMatches(a, b);  // no budget of the caller: the default allowance

  // With the step limit at its maximum, only the one-millisecond deadline can end this search.
  TIntersectingBudget timed(std::chrono::milliseconds(1), std::numeric_limits<uint64_t>::max());
  const auto start = std::chrono::steady_clock::now();
  CubicCubicMatches(a, b, &timed);
  EXPECT_TRUE(timed.Exceeded());
  // Two seconds is 2000 times the deadline, which leaves room for a slow machine but still catches
  // a search that ignores the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace vf
