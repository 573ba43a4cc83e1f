// Agreement with fontTools' bezierTools on random curves (fixture made by
// tests/fixtures/geometry_beziertools.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixturerecords.h"
#include "geometry/intersecting.h"

namespace vf {
namespace {

using test::TRecordReader;

// Runs the curve splitting, sub-curve, extremes, bounding box, root and crossing routines on
// recorded curves and compares the outcome with the values stored beside each curve. A test names
// a record kind and hands ForEach a check; the check pulls its input and expected values from one
// reader, so the order of the read calls has to follow the layout of the record. Direct results
// must agree within 1e-9, while crossings pass through ExpectSameCrossings with wider limits.
// ForEach returns how many records it ran, and each test demands a minimum, so a kind absent from
// the fixture fails instead of passing with nothing checked.
constexpr double kExact = 1e-9;

const std::vector<test::TFixtureRecord>& Records() {
  // Initialised on the first call and kept for the life of the process, so the tests share one
  // read of the fixture.
  static const auto records = test::ReadFixtureRecords("geometry_beziertools.txt");
  return records;
}

// Gives every record of the kind a fresh reader and counts it. A fatal ASSERT inside aCheck
// returns from the check alone, so the record still counts and the later ones still run.
template <class F>
int ForEach(const std::string& aKind, F aCheck) {
  int n = 0;
  for (const auto& r : Records())
    if (r.Kind == aKind) {
      SCOPED_TRACE("fixture line " + std::to_string(r.Line));
      TRecordReader reader(r);
      aCheck(reader);
      ++n;
    }
  return n;
}

// Each axis is compared on its own, so the distance between the points may slightly exceed
// aTolerance.
void ExpectPoint(const TCoordinatePoint& aActual, const TCoordinatePoint& aExpected, double aTolerance) {
  EXPECT_NEAR(aActual.X, aExpected.X, aTolerance);
  EXPECT_NEAR(aActual.Y, aExpected.Y, aTolerance);
}

void ExpectCubic(const TBezierCubic& a, const TBezierCubic& e) {
  ExpectPoint(a.PointA, e.PointA, kExact);
  ExpectPoint(a.PointB, e.PointB, kExact);
  ExpectPoint(a.PointC, e.PointC, kExact);
  ExpectPoint(a.PointD, e.PointD, kExact);
}

void ExpectQuadratic(const TBezierQuadratic& a, const TBezierQuadratic& e) {
  ExpectPoint(a.PointA, e.PointA, kExact);
  ExpectPoint(a.PointB, e.PointB, kExact);
  ExpectPoint(a.PointC, e.PointC, kExact);
}

// Both lists hold the same values, in any order, each within aTolerance.
void ExpectSameRoots(std::vector<double> aActual, std::vector<double> aExpected, double aTolerance) {
  // Both steps below need sorted input: unique looks at neighbours only, and the final loop pairs
  // the values by index.
  std::sort(aActual.begin(), aActual.end());
  std::sort(aExpected.begin(), aExpected.end());
  // After sorting, b is never below a, so no absolute value is needed. A double root found as 0.5
  // and 0.5 + 5e-10 collapses to one value at a tolerance of 1e-9.
  aActual.erase(std::unique(aActual.begin(), aActual.end(), [&](double a, double b) { return b - a <= aTolerance; }),
                aActual.end());
  // The expected list is thinned by the same rule, so it does not matter how often either side
  // lists a repeated root.
  aExpected.erase(
      std::unique(aExpected.begin(), aExpected.end(), [&](double a, double b) { return b - a <= aTolerance; }),
      aExpected.end());
  // Fatal, because the loop below indexes both lists with one counter.
  ASSERT_EQ(aActual.size(), aExpected.size());
  for (size_t i = 0; i < aActual.size(); ++i) EXPECT_NEAR(aActual[i], aExpected[i], aTolerance);
}

TEST(BezierTools, SplitsAndSubCurvesAgree) {
  EXPECT_GT(ForEach("splitcubic",
                    [](TRecordReader& r) {
                      const TBezierCubic c = r.Cubic();
                      const double t = r.Next();
                      // Declarators in one statement are evaluated from left to right, so the left
                      // half is read before the right one.
                      const TBezierCubic left = r.Cubic(), right = r.Cubic();
                      const TSplitCubic s = SplitCubicAt(c, t);
                      ExpectCubic(TIntersecting::SplitCubicLeftHalf(s), left);
                      ExpectCubic(TIntersecting::SplitCubicRightHalf(s), right);
                    }),
            50);
  EXPECT_GT(ForEach("subcubic",
                    [](TRecordReader& r) {
                      const TBezierCubic c = r.Cubic();
                      const double t1 = r.Next(), t2 = r.Next();
                      // Both parameters were read in the statement above. The order in which
                      // arguments are evaluated is not fixed, so a second read within this call
                      // could swap values.
                      ExpectCubic(CubicSubCurve(c.PointA, c.PointB, c.PointC, c.PointD, t1, t2), r.Cubic());
                    }),
            50);
  EXPECT_GT(ForEach("splitquad",
                    [](TRecordReader& r) {
                      const TBezierQuadratic q = r.Quadratic();
                      const double t = r.Next();
                      const TBezierQuadratic left = r.Quadratic(), right = r.Quadratic();
                      const TSplitQuadratic s = SplitQuadraticAt(q, t);
                      ExpectQuadratic(TIntersecting::SplitQuadraticLeftHalf(s), left);
                      ExpectQuadratic(TIntersecting::SplitQuadraticRightHalf(s), right);
                    }),
            50);
  EXPECT_GT(ForEach("subquad",
                    [](TRecordReader& r) {
                      const TBezierQuadratic q = r.Quadratic();
                      const double t1 = r.Next(), t2 = r.Next();
                      ExpectQuadratic(QuadraticSubCurve(q.PointA, q.PointB, q.PointC, t1, t2), r.Quadratic());
                    }),
            50);
}

TEST(BezierTools, ExtremesAndTightBoxesAgree) {
  EXPECT_GT(ForEach("extremescubic",
                    [](TRecordReader& r) {
                      const TBezierCubic c = r.Cubic();
                      // The count stands before the values in the record and tells how many to
                      // take.
                      const std::vector<double> expected = r.Values(r.Count());
                      TExtremes extremes;
                      TIntersecting::CalcExtremesCubic(extremes, c.PointA, c.PointB, c.PointC, c.PointD);
                      // Unlike the roots, the extremes are compared index by index, so their order
                      // and any repeats must match too.
                      ASSERT_EQ(extremes.size(), expected.size());
                      for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(extremes[i], expected[i], kExact);
                    }),
            100);
  // Reads the four expected edges as separate statements, which fixes their order as left, top,
  // right, bottom. The curve must have been read from the same reader before.
  auto expectBox = [](const TDoubleRect& aBox, TRecordReader& r) {
    EXPECT_NEAR(aBox.Left, r.Next(), kExact);
    EXPECT_NEAR(aBox.Top, r.Next(), kExact);
    EXPECT_NEAR(aBox.Right, r.Next(), kExact);
    EXPECT_NEAR(aBox.Bottom, r.Next(), kExact);
  };
  EXPECT_GT(ForEach("boundscubic",
                    [&](TRecordReader& r) {
                      const TBezierCubic c = r.Cubic();
                      expectBox(TIntersecting::MakeBoundingBoxFromCubic(c.PointA, c.PointB, c.PointC, c.PointD), r);
                    }),
            100);
  // The curve is read while the argument is evaluated, hence before expectBox starts to read the
  // edges.
  EXPECT_GT(ForEach("boundsquad",
                    [&](TRecordReader& r) { expectBox(TIntersecting::MakeBoundingBoxFromQuadratic(r.Quadratic()), r); }),
            100);
}

TEST(BezierTools, RootsAgree) {
  EXPECT_GT(ForEach("cubicroots",
                    [](TRecordReader& r) {
                      const double a = r.Next(), b = r.Next(), c = r.Next(), d = r.Next();
                      const std::vector<double> expected = r.Values(r.Count());
                      TSolutions roots;
                      TIntersecting::SolveCubic(roots, a, b, c, d);
                      // Solver order and repeated roots are free here, as ExpectSameRoots sorts
                      // and thins both lists.
                      ExpectSameRoots(roots, expected, kExact);
                    }),
            100);
  EXPECT_GT(ForEach("quadroots",
                    [](TRecordReader& r) {
                      const double a = r.Next(), b = r.Next(), c = r.Next();
                      const std::vector<double> expected = r.Values(r.Count());
                      TSolutions roots;
                      TIntersecting::SolveQuadraticEquation(roots, a, b, c);
                      ExpectSameRoots(roots, expected, kExact);
                    }),
            100);
}


// --- crossings

struct TExpectedCrossing {
  TCoordinatePoint Point;
  // Parameters on the first and the second shape; against a line, T2 is the position along the
  // line.
  double T1 = 0, T2 = 0;
  bool Refined = true;  // exact to about 1e-9; fontTools' raw curve crossings are coarse
};

// Common form for line and curve matches, so that one comparison serves both. For line crossings
// T2 is filled with 0 and not checked.
struct TFoundCrossing {
  TCoordinatePoint Point;
  double T1 = 0, T2 = 0;
};

// Crossings closer than the merge distance count once, as Consolidate does.
std::vector<TExpectedCrossing> Clustered(const std::vector<TExpectedCrossing>& aCrossings) {
  std::vector<TExpectedCrossing> result;
  for (const TExpectedCrossing& c : aCrossings)
    if (std::none_of(result.begin(), result.end(), [&](const TExpectedCrossing& r) {
          // Compares with the crossings already kept, not with dropped ones, so the first of a
          // group stands for it. With a merge distance d and points at 0, 0.8d and 1.6d along a
          // line, the second is dropped but the third is kept.
          return TIntersecting::DistanceBetweenPoints(r.Point, c.Point) < kMatchMergeDistance;
        }))
      result.push_back(c);
  return result;
}

struct TCrossingTolerance {
  double Point;  // distance to the exact crossing
  double T;      // half the span of the flat piece that reports it
};

// Every expected crossing is found, with the point and parameters in
// tolerance; every found crossing is expected or is a curve end point on the
// other shape, which fontTools' parameter filters can miss by rounding.
// Returns how many end points were found beyond fontTools.
template <class IsEndPoint>
int ExpectSameCrossings(const std::vector<TFoundCrossing>& aFound, const std::vector<TExpectedCrossing>& aExpected,
                        const TCrossingTolerance& aTolerance, bool aCheckT2, IsEndPoint aIsEndPoint) {
  const std::vector<TExpectedCrossing> expected = Clustered(aExpected);
  for (const TExpectedCrossing& e : expected) {
    // The nearest found crossing is chosen by position alone and its parameters are checked
    // afterwards. One found crossing may serve several expected ones.
    const TFoundCrossing* best = nullptr;
    for (const TFoundCrossing& f : aFound)
      if (!best || TIntersecting::DistanceBetweenPoints(f.Point, e.Point) <
                       TIntersecting::DistanceBetweenPoints(best->Point, e.Point))
        best = &f;
    // Null only when nothing at all was found; otherwise a missed crossing shows up as a distance
    // above the tolerance below.
    if (!best) {
      ADD_FAILURE() << "missed the crossing at " << e.Point.X << " " << e.Point.Y;
      continue;
    }
    const double pointTolerance = e.Refined ? aTolerance.Point : kMatchMergeDistance;
    // For a coarse crossing the parameter limit grows by 0.001, for example from 0.0001 to 0.0011
    // for cubics, and the point may be off by the whole merge distance.
    const double tTolerance = e.Refined ? aTolerance.T : aTolerance.T + 0.001;
    EXPECT_LE(TIntersecting::DistanceBetweenPoints(best->Point, e.Point), pointTolerance);
    EXPECT_NEAR(best->T1, e.T1, tTolerance);
    if (aCheckT2) {
      EXPECT_NEAR(best->T2, e.T2, tTolerance);
    }
  }
  int endPoints = 0;
  for (const TFoundCrossing& f : aFound) {
    // Second pass, from found to expected: several found crossings near one expected point are all
    // accepted, so duplicates are not reported here.
    if (std::any_of(expected.begin(), expected.end(), [&](const TExpectedCrossing& e) {
          return TIntersecting::DistanceBetweenPoints(f.Point, e.Point) < kMatchMergeDistance;
        }))
      continue;
    EXPECT_TRUE(aIsEndPoint(f)) << "unexpected crossing at " << f.Point.X << " " << f.Point.Y;
    ++endPoints;
  }
  return endPoints;
}

// Exact comparison on purpose: a parameter of 1e-12 does not count as a curve end.
bool AtCurveEnd(double aT) { return aT == 0 || aT == 1; }

TEST(BezierTools, CurveLineCrossingsAgree) {
  int endPoints = 0;
  auto check = [&](TRecordReader& r, bool aCubic) {
    TBezierQuadratic q;
    TBezierCubic c;
    if (aCubic) c = r.Cubic();
    else q = r.Quadratic();
    const TLineDouble line = r.Line();
    std::vector<TExpectedCrossing> expected;
    for (size_t i = 0, n = r.Count(); i < n; ++i) {
      const TCoordinatePoint p = r.Point();
      const double t = r.Next(), lineT = r.Next();
      // Point and both parameters are read before this filter, so a dropped entry, say with lineT
      // 1.2, still leaves the reader at the start of the next one.
      if (lineT >= -1e-9 && lineT <= 1 + 1e-9) expected.push_back({p, t, lineT});  // fontTools' line is infinite
    }
    TIntersectingLineBezier result;
    if (aCubic) TIntersecting::IntersectingBezierCubicWithDoubleLine(c, line, {}, {}, result);
    else TIntersecting::IntersectingBezierWithDoubleLine(q, line, {}, {}, result);
    std::vector<TFoundCrossing> found;
    for (const auto& m : result.Match) found.push_back({m.CrossPoint, m.CrossT, 0});
    // Quadratic pieces are flat at a span of 0.01, cubic ones at 0.0001.
    const TCrossingTolerance tolerance = aCubic ? TCrossingTolerance{0.01, 0.0001} : TCrossingTolerance{0.001, 0.005};
    // An extra crossing passes only with a curve parameter of exactly 0 or 1 and a point within
    // 1e-6 of the line.
    endPoints += ExpectSameCrossings(found, expected, tolerance, false, [&](const TFoundCrossing& f) {
      return AtCurveEnd(f.T1) && TIntersecting::DistancePointToLineEx(f.Point, line) <= 1e-6;
    });
  };
  EXPECT_GT(ForEach("linequad", [&](TRecordReader& r) { check(r, false); }), 100);
  EXPECT_GT(ForEach("linecubic", [&](TRecordReader& r) { check(r, true); }), 100);
  // Makes sure the end point rule was really exercised; the count runs over both curve kinds.
  EXPECT_GT(endPoints, 5);
}

TEST(BezierTools, CurveCurveCrossingsAgree) {
  int endPoints = 0;
  auto check = [&](TRecordReader& r, bool aCubic) {
    TBezierQuadratic q1, q2;
    TBezierCubic c1, c2;
    if (aCubic) {
      c1 = r.Cubic();
      c2 = r.Cubic();
    } else {
      q1 = r.Quadratic();
      q2 = r.Quadratic();
    }
    std::vector<TExpectedCrossing> expected;
    // Each entry holds a raw crossing followed by a refined one. Both are read in full whichever
    // is used, which keeps the reader aligned.
    for (size_t i = 0, n = r.Count(); i < n; ++i) {
      TExpectedCrossing raw{r.Point(), 0, 0, false};
      raw.T1 = r.Next();
      raw.T2 = r.Next();
      TExpectedCrossing refined{r.Point(), 0, 0, true};
      refined.T1 = r.Next();
      refined.T2 = r.Next();
      // NaN in the refined T1 marks an entry without a refined crossing; the raw one then goes in
      // with Refined false and gets the wider tolerances.
      expected.push_back(std::isnan(refined.T1) ? raw : refined);
    }
    TIntersectingBeziers result;
    if (aCubic) TIntersecting::IntersectingBeziersCubic(c1, c2, {}, {}, result);
    else TIntersecting::IntersectingBeziers(q1, q2, {}, {}, result);
    std::vector<TFoundCrossing> found;
    for (const auto& m : result.Match) found.push_back({m.CrossPoint, m.CrossT1, m.CrossT2});
    const TCrossingTolerance tolerance = aCubic ? TCrossingTolerance{0.01, 0.0001} : TCrossingTolerance{0.001, 0.005};
    const TCoordinatePoint end1 = aCubic ? c1.PointD : q1.PointC;
    endPoints += ExpectSameCrossings(found, expected, tolerance, true, [&](const TFoundCrossing& f) {
      // Accepts an extra crossing only where an end of the second curve meets the last point of
      // the first; one at a different start point fails.
      return AtCurveEnd(f.T1) && AtCurveEnd(f.T2) && f.Point.IsEqual(end1);
    });
  };
  EXPECT_GT(ForEach("curvesquad", [&](TRecordReader& r) { check(r, false); }), 80);
  EXPECT_GT(ForEach("curvescubic", [&](TRecordReader& r) { check(r, true); }), 80);
  EXPECT_GT(endPoints, 5);
}

// Two arches touching at their tops: fontTools reports nothing (it needs boxes
// that overlap with some area), the subdivision here reports the touch once.
TEST(BezierTools, TouchingCurvesMeetOnce) {
  EXPECT_GT(ForEach("touchcubic",
                    [](TRecordReader& r) {
                      const TBezierCubic up = r.Cubic(), down = r.Cubic();
                      // The stored list of crossings is empty for these records, and its count has
                      // to be read before the touching point that follows.
                      EXPECT_EQ(r.Count(), 0u);
                      const TCoordinatePoint top = r.Point();
                      TIntersectingBeziers result;
                      TIntersecting::IntersectingBeziersCubic(up, down, {}, {}, result);
                      // Fatal, since the checks below use Match[0]; two reports of the same touch
                      // would fail here.
                      ASSERT_EQ(result.Match.size(), 1u);
                      EXPECT_LE(TIntersecting::DistanceBetweenPoints(result.Match[0].CrossPoint, top), 0.01);
                      EXPECT_NEAR(result.Match[0].CrossT1, 0.5, 0.0001);
                      EXPECT_NEAR(result.Match[0].CrossT2, 0.5, 0.0001);
                    }),
            5);
}

}  // namespace
}  // namespace vf
