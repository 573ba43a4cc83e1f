// Nearest points within a margin, extremes, tight boxes and roots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "geometry/curveconversion.h"
#include "geometry/intersecting.h"
#include "support/fixtures.h"

namespace vf {
namespace {

using TI = TIntersecting;

TEST(NearestPoint, OnALineWithinTheMarginOfItsBox) {
  const TLineDouble line{TCoordinatePoint{0, 0}, TCoordinatePoint{100, 0}};
  // Beyond the end but within the margin of the box: the foot on the extended line.
  auto r = TI::FindNearestPointOnLine(line, {102, 1}, 3, {});
  ASSERT_TRUE(r.Found);
  EXPECT_TRUE(r.PointOnCurve.IsEqual({102, 0}));
  EXPECT_NEAR(r.Distance, 1, 1e-12);
  EXPECT_FALSE(TI::FindNearestPointOnLine(line, {104, 1}, 3, {}).Found);
  EXPECT_FALSE(TI::FindNearestPointOnLine(line, {50, 3.5}, 3, {}).Found);
  EXPECT_TRUE(TI::FindNearestPointOnLine(line, {500, 300}, -1, {}).Found);  // no margin
  // A segment of zero length has no perpendicular foot.
  EXPECT_FALSE(TI::FindNearestPointOnLine({TCoordinatePoint{5, 5}, TCoordinatePoint{5, 5}}, {5, 6}, 3, {}).Found);
}

// The margin hit tells what the full search finds: nothing within the
// margin, a nearest point inside it, or one exactly at it; over points all
// about curves of each kind, at margins the shortcuts cover and those they
// leave to the search.
TEST(NearestPoint, TheMarginHitTellsWhatTheSearchFinds) {
  const TBezierQuadratic curves[] = {{{0, 0}, {50, 0.4}, {100, 0}},     // nearly straight: the chord stands in
                                     {{0, 0}, {50, 100}, {100, 0}},     // an arch
                                     {{10, 10}, {10, 10}, {10, 10}},    // a point
                                     {{0, 0}, {30, 40}, {60, 80}},      // straight, control on the chord
                                     {{-3, 7}, {120, -45}, {14, 260}}};  // a loop-like bend
  std::vector<TCoordinatePoint> points;
  for (double x = -12; x <= 125; x += 0.73)
    for (double y = -50; y <= 265; y += 1.9) points.push_back({x, y});
  // Exactly at the margin of 0.5 from the chord, and just inside and beyond it.
  for (const double y : {0.5, 0.49999999, 0.50000001, -0.5}) points.push_back({30, y});
  points.push_back({50, 50.5});
  points.push_back({std::nan(""), 1});
  int inside = 0, atMargin = 0, none = 0;
  for (const TBezierQuadratic& q : curves) {
    const bool straight = TI::NearlyStraightQuadratic(q);
    for (const double margin : {0.5, 2.0, 0.0, -1.0, 1e5})
      for (const TCoordinatePoint& p : points) {
        const auto r = TI::FindNearestPointOnBezierMargin(q, straight, p, margin, {});
        const TI::TMarginHit expected = !r.Found ? TI::TMarginHit::mhNone
                                        : r.Distance < margin ? TI::TMarginHit::mhInside
                                                              : TI::TMarginHit::mhAtMargin;
        ASSERT_EQ(TI::NearestPointMarginHit(q, straight, p, margin), expected)
            << p.X << " " << p.Y << " margin " << margin << " curve " << q.PointB.X;
        inside += expected == TI::TMarginHit::mhInside;
        atMargin += expected == TI::TMarginHit::mhAtMargin;
        none += expected == TI::TMarginHit::mhNone;
      }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GE(atMargin, 2);
  EXPECT_GT(none, 100);
}

// A point of the curve found well within the margin answers for the search
// only where the search cannot miss it, wherever it is looked for from:
// over the quadratics the conversion tries for real cubics (halves and
// wholes, at the tangents' crossing and at the mean of the tangent
// controls), at the cubics' sample points and at points set off along the
// quadratic's normal to just within, at and beyond nine tenths of the
// margin and the margin itself; also far out and big (where the solve's
// rounding is left to the search), about a centre of curvature (a double
// root), on a curve too big to solve for, and at NaN.
TEST(NearestPoint, APointFoundNearTheCurveAnswersAsTheSearch) {
  std::vector<TBezierCubic> cubics;
  std::ifstream f(test::FixturePath("geometry_cu2qu.txt"));
  for (std::string line; std::getline(f, line);) {
    std::istringstream w(line);
    TBezierCubic c;
    w >> c.PointA.X >> c.PointA.Y >> c.PointB.X >> c.PointB.Y >> c.PointC.X >> c.PointC.Y >> c.PointD.X >> c.PointD.Y;
    const TSplitCubic s = SplitCubicAt(c, 0.5);
    for (const TBezierCubic& piece : {c, TI::SplitCubicLeftHalf(s), TI::SplitCubicRightHalf(s)}) cubics.push_back(piece);
  }
  ASSERT_EQ(cubics.size(), 900u);
  const auto moved = [](const TBezierCubic& c, double aScale, double aOffset) {
    const auto at = [&](const TCoordinatePoint& p) { return TCoordinatePoint{p.X * aScale + aOffset, p.Y * aScale}; };
    return TBezierCubic{at(c.PointA), at(c.PointB), at(c.PointC), at(c.PointD)};
  };
  int cases = 0, wellInside = 0, inside = 0, none = 0;
  const auto check = [&](const TBezierQuadratic& q, const std::vector<TCoordinatePoint>& aPoints, double aMargin) {
    const bool straight = TI::NearlyStraightQuadratic(q);
    const TQuadraticMarginHits hits(q, straight, aMargin);
    // Looked for from where the last point's was found, as the conversion
    // does, and from the curve's end.
    double near = 0.5;
    for (const TCoordinatePoint& p : aPoints) {
      const auto r = TI::FindNearestPointOnBezierMargin(q, straight, p, aMargin, {});
      const TI::TMarginHit expected = !r.Found                ? TI::TMarginHit::mhNone
                                      : r.Distance < aMargin ? TI::TMarginHit::mhInside
                                                             : TI::TMarginHit::mhAtMargin;
      ASSERT_EQ(hits.Hit(p), expected) << p.X << " " << p.Y << " margin " << aMargin << " curve " << q.PointA.X << " "
                                       << q.PointA.Y << " " << q.PointB.X << " " << q.PointB.Y << " " << q.PointC.X
                                       << " " << q.PointC.Y;
      double end = 1;
      ASSERT_EQ(hits.Hit(p, near), expected) << p.X << " " << p.Y << " margin " << aMargin << " from " << near;
      ASSERT_EQ(hits.Hit(p, end), expected) << p.X << " " << p.Y << " margin " << aMargin << " from the end";
      ++cases;
      wellInside += r.Found && r.Distance < 0.9 * aMargin;
      inside += expected == TI::TMarginHit::mhInside;
      none += expected == TI::TMarginHit::mhNone;
    }
  };
  for (const auto& [scale, offset] : {std::pair{1.0, 0.0}, {40.0, 0.0}, {1.0, 3e6}})
    for (const TBezierCubic& source : cubics) {
      const TBezierCubic c = moved(source, scale, offset);
      std::vector<TCoordinatePoint> controls{CoordinateMidPoint(StartTangentControl(c), EndTangentControl(c))};
      if (TCoordinatePoint x; TangentIntersection(c, x)) controls.push_back(x);
      for (const TCoordinatePoint& control : controls) {
        const TBezierQuadratic q{c.PointA, control, c.PointD};
        for (const double margin : {0.5, 0.05, 3.0}) {
          std::vector<TCoordinatePoint> points;
          for (int k = 0; k <= 50; ++k) {
            const double t = k * 0.02;
            points.push_back(CubicPointAt(c, t));
            const TCoordinatePoint a = QuadraticPointAt(q, t);
            const TCoordinatePoint tangent{2 * (1 - t) * (control.X - q.PointA.X) + 2 * t * (q.PointC.X - control.X),
                                           2 * (1 - t) * (control.Y - q.PointA.Y) + 2 * t * (q.PointC.Y - control.Y)};
            const double length = std::hypot(tangent.X, tangent.Y);
            if (length == 0) continue;
            for (const double share : {0.9 - 1e-12, 0.9, 0.9 + 1e-12, 1 - 1e-12, 1.0, 1 + 1e-12, 1.5})
              for (const double side : {1.0, -1.0}) {
                const double d = side * share * margin / length;
                points.push_back({a.X - tangent.Y * d, a.Y + tangent.X * d});
              }
          }
          points.push_back({std::nan(""), 0});
          points.push_back({0, std::numeric_limits<double>::infinity()});
          check(q, points, margin);
        }
      }
    }
  // About the centre of curvature of the arch's top, 25 below it: the
  // nearest-point cubic has a double root there.
  std::vector<TCoordinatePoint> centre;
  for (double dx = -1e-3; dx <= 1e-3; dx += 1e-4)
    for (double dy = -1e-3; dy <= 1e-3; dy += 1e-4) centre.push_back({50 + dx, 25 + dy});
  for (const double margin : {25.0, 27.0, 30.0, 60.0}) check({{0, 0}, {50, 100}, {100, 0}}, centre, margin);
  // An arch so big that the search's equation overflows and finds nothing,
  // even at its own ends.
  const TBezierQuadratic huge{{0, 0}, {5e156, 1e157}, {1e157, 0}};
  check(huge, {huge.PointA, huge.PointC, QuadraticPointAt(huge, 0.5)}, 0.5);
  EXPECT_GT(cases, 5000000);
  EXPECT_GT(wellInside, cases / 5);
  EXPECT_GT(inside - wellInside, cases / 20);
  EXPECT_GT(none, cases / 10);
}

TEST(NearestPoint, OnAQuadratic) {
  // Control point within 0.5 of the chord: the chord stands in, t = 0.5.
  const TBezierQuadratic nearlyStraight{{0, 0}, {50, 0.4}, {100, 0}};
  auto r = TI::FindNearestPointOnBezier(nearlyStraight, {20, 2}, 0, 1, {});
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.TPossible, 0.5);
  EXPECT_TRUE(r.PointOnCurve.IsEqual({20, 0}));

  const TBezierQuadratic arch{{0, 0}, {50, 100}, {100, 0}};
  r = TI::FindNearestPointOnBezier(arch, {50, 52}, 0, 1, {});
  ASSERT_TRUE(r.Found);
  EXPECT_NEAR(r.TPossible, 0.5, 1e-12);
  EXPECT_NEAR(r.Distance, 2, 1e-12);

  r = TI::FindNearestPointOnBezier(arch, {50, 60}, 0, 1, {});
  EXPECT_FALSE(r.Found);
  EXPECT_EQ(r.Distance, 9999);
}

TEST(NearestPoint, OnACubicMatchesDenseSampling) {
  const TBezierCubic c{{0, 0}, {30, 120}, {90, -60}, {120, 40}};
  for (const TCoordinatePoint p : {TCoordinatePoint{40, 40}, TCoordinatePoint{100, 0}, TCoordinatePoint{-1, 1}}) {
    double best = 1e300, bestT = 0;
    for (int i = 0; i <= 100000; ++i) {
      const double t = i / 100000.0, d = TI::DistanceBetweenPoints(CubicPointAt(c, t), p);
      if (d < best) {
        best = d;
        bestT = t;
      }
    }
    const auto r = TI::FindNearestPointOnBezierCubicMargin(c, p, 0, 1, -1, {});
    ASSERT_TRUE(r.Found);
    EXPECT_NEAR(r.Distance, best, 1e-4);
    EXPECT_NEAR(r.T, bestT, 1e-3);
    EXPECT_EQ(TI::FindNearestPointOnBezierCubic(c, p, 0, 1, {}).Found, best < 3);
  }
  // An empty interval is one sample, not an endless loop.
  EXPECT_TRUE(TI::FindNearestPointOnBezierCubicMargin(c, {0, 1}, 0.5, 0.5, -1, {}).Found);
}

TEST(Extremes, QuadraticsAndTightBoxes) {
  TExtremes e;
  TI::CalcExtremesQuadratic(e, {{0, 0}, {50, 100}, {100, 0}});
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], 0.5);
  e.clear();
  TI::CalcExtremesQuadratic(e, {{0, 0}, {50, 50}, {100, 100}});
  EXPECT_TRUE(e.empty());

  const TDoubleRect box = TI::MakeBoundingBoxFromCubic({0, 0}, {10, 5}, {90, 5}, {100, 10});
  EXPECT_EQ(box.Left, 0);
  EXPECT_EQ(box.Top, 0);
  EXPECT_EQ(box.Right, 100);
  EXPECT_EQ(box.Bottom, 10);
  const TDoubleRect arch = TI::MakeBoundingBoxFromQuadratic({{0, 0}, {50, 100}, {100, 0}});
  EXPECT_EQ(arch.Bottom, 50);
}

TEST(Roots, EdgeCases) {
  TSolutions s;
  const struct { double A3, A2, A1, A0; std::vector<double> Roots; } cubics[] = {
      {1, 0, 0, -1, {1}}, {0, 0, 2, -1, {0.5}}, {0, -1, 0, 1, {1, -1}}, {0, 0, 0, 1, {}}, {1, -3, 3, -1, {1, 1}}};
  for (const auto& c : cubics) {
    EXPECT_EQ(TI::SolveCubic(s, c.A3, c.A2, c.A1, c.A0), !c.Roots.empty());
    ASSERT_EQ(s.size(), c.Roots.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.Roots[i], 1e-9);
  }
  s = {7};
  EXPECT_TRUE(TI::SolveQuadraticEquation(s, 0, 2, -4));
  EXPECT_EQ(s, (TSolutions{7, 2}));  // appended, not cleared
  s.clear();
  EXPECT_FALSE(TI::SolveQuadraticEquation(s, 1, 0, 1));
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// A point on a short curve: its nearest-point cubic has a tiny discriminant
// and one real root; an absolute zero test once made it two wrong roots, and
// a cube root cut to 0 below 1e-7 moved the root off the curve.
TEST(Roots, SmallDiscriminantsKeepTheirRoot) {
  const TBezierQuadratic q{{10, -20}, {300, 470}, {-90, 35}};
  for (double t : {0.42, 0.5, 0.56}) {
    const auto r = TIntersecting::FindNearestPointOnBezierMargin(q, QuadraticPointAt(q, t), 0, 1, 0.01, {});
    ASSERT_TRUE(r.Found) << t;
    EXPECT_NEAR(r.TPossible, t, 1e-9);
    EXPECT_LT(r.Distance, 1e-9);
  }
}

}  // namespace
}  // namespace vf
