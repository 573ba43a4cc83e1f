// Curve conversion: exact elevation, and quadratic piece counts against cu2qu.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "contourtesthelpers.h"
#include "geometry/curveconversion.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// The cubics of the fixture, one a line (the line's other figures left).
std::vector<TBezierCubic> FixtureCubics() {
  std::ifstream f(test::FixturePath("geometry_cu2qu.txt"));
  std::vector<TBezierCubic> cubics;
  for (std::string line; std::getline(f, line);) {
    std::istringstream w(line);
    TBezierCubic c;
    w >> c.PointA.X >> c.PointA.Y >> c.PointB.X >> c.PointB.Y >> c.PointC.X >> c.PointC.Y >> c.PointD.X >> c.PointD.Y;
    cubics.push_back(c);
  }
  return cubics;
}

TEST(CurveConversion, QuadraticToCubicIsExact) {
  TBezierCubic c;
  QuadToCubicBezier({0, 0}, {3, 3}, {6, 0}, c);
  EXPECT_EQ(c.PointB, (TCoordinatePoint{2, 2}));
  EXPECT_EQ(c.PointC, (TCoordinatePoint{4, 2}));
  const TBezierQuadratic q{{10, -20}, {300, 470}, {-90, 35}};
  QuadToCubicBezier(q.PointA, q.PointB, q.PointC, c);
  for (int i = 0; i <= 100; ++i)
    EXPECT_TRUE(CubicPointAt(c, i / 100.0).IsEqual(QuadraticPointAt(q, i / 100.0)));
  // and back: one piece with an error near 0
  const TQuadraticApproximation a = ApproximateCubicByQuadratic(c, 0.01);
  ASSERT_TRUE(a.Found);
  EXPECT_TRUE(a.Control.IsEqual(q.PointB));
  EXPECT_LT(a.Error, 1e-6);
  EXPECT_EQ(QuadraticPieceCount(c, 0.01), 1);
  EXPECT_NEAR(QuadraticLength({{0, 0}, {50, 0}, {100, 0}}), 100, 1e-9);
}

TEST(CurveConversion, SCurvesAreSplitAtTheirInflection) {
  const TBezierCubic arch{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  const TBezierCubic z{{0, 0}, {100, 200}, {0, -200}, {100, 0}};
  TExtremes inflections;
  EXPECT_FALSE(CubicInflections(arch, inflections));
  EXPECT_TRUE(CubicInflections(z, inflections));
  EXPECT_NEAR(inflections.front(), 0.5, 1e-9);
  TContour c(TBezierCurve::bcQuadraticTTF);
  AddCubicAsQuadratics(c, z, 1);
  c.AddNewCoordinatePoint(z.PointD, true);
  c.SetClosed(false);
  // The halves meet at the inflection point, on-curve, and the whole stays within the tolerance.
  bool meets = false;
  for (int32_t i = 0; i < c.Count(); ++i) meets = meets || (c[i]->OnCurve && c[i]->Coordinate.IsEqual({50, 0}));
  EXPECT_TRUE(meets);
  TContour cubic(TBezierCurve::bcCubicCFF);
  cubic.AddNewCoordinatePoint(z.PointA, true);
  cubic.AddCubic(z);
  cubic.SetClosed(false);
  EXPECT_LT(test::ShapeDistance(c, cubic), 1.05);
}

// Piece counts against cu2qu at the same tolerance. The error here is the
// distance between the curves (each cubic sample to the nearest point of the
// quadratic); cu2qu bounds the distance at equal parameters, which is
// stricter, so it needs more pieces. Never fewer than these, and every
// conversion here stays within the tolerance.
TEST(CurveConversion, PieceCountsAgainstCu2qu) {
  std::ifstream f(test::FixturePath("geometry_cu2qu.txt"));
  std::string line;
  int cases = 0, same = 0, moreThanCu2qu = 0;
  double sumOurs = 0, sumTheirs = 0;
  while (std::getline(f, line)) {
    std::istringstream w(line);
    TBezierCubic c;
    double tolerance, theirs;
    w >> c.PointA.X >> c.PointA.Y >> c.PointB.X >> c.PointB.Y >> c.PointC.X >> c.PointC.Y >> c.PointD.X >> c.PointD.Y >>
        tolerance >> theirs;
    const int ours = QuadraticPieceCount(c, tolerance);
    ++cases;
    same += ours == theirs;
    moreThanCu2qu += ours > theirs;
    sumOurs += ours;
    sumTheirs += theirs;
    if (ours <= 20) {
      TContour q(TBezierCurve::bcQuadraticTTF), cubic(TBezierCurve::bcCubicCFF);
      AddCubicAsQuadraticPieces(q, c, ours, tolerance);
      q.AddNewCoordinatePoint(c.PointD, true);
      q.SetClosed(false);
      cubic.AddNewCoordinatePoint(c.PointA, true);
      cubic.AddCubic(c);
      cubic.SetClosed(false);
      EXPECT_LT(test::ShapeDistance(q, cubic), tolerance * 1.05) << line;
    }
  }
  ASSERT_EQ(cases, 300);
  EXPECT_EQ(moreThanCu2qu, 0);
  EXPECT_GT(sumOurs / cases, sumTheirs / cases - 3);  // about 2.5 fewer on average
  std::printf("piece counts: %d of %d equal to cu2qu's, mean %.2f against %.2f\n", same, cases, sumOurs / cases,
              sumTheirs / cases);
}

// The piece search asks only whether each piece is approximated within the
// tolerance; it gives the counts and the controls that the approximations
// with their error figures give, for the fixture's cubics at their own
// tolerances and at finer and coarser ones.
TEST(CurveConversion, TheSearchGivesWhatTheErrorFiguresGive) {
  std::ifstream f(test::FixturePath("geometry_cu2qu.txt"));
  int cases = 0, several = 0;
  for (std::string line; std::getline(f, line);) {
    std::istringstream w(line);
    TBezierCubic c;
    double fixtureTolerance;
    w >> c.PointA.X >> c.PointA.Y >> c.PointB.X >> c.PointB.Y >> c.PointC.X >> c.PointC.Y >> c.PointD.X >> c.PointD.Y >>
        fixtureTolerance;
    for (const double tolerance : {fixtureTolerance, 0.5, 0.05, 3.0}) {
      // The equal-parameter pieces, each approximated with its error figure.
      std::vector<double> expected;
      int n = 1;
      for (; n <= 20; ++n) {
        std::vector<double> points;
        TBezierCubic rest = c;
        bool all = true;
        for (int k = n; k >= 1 && all; --k) {
          TBezierCubic piece = rest;
          if (k > 1) {
            const TSplitCubic s = SplitCubicAt(rest, 1.0 / k);
            piece = TIntersecting::SplitCubicLeftHalf(s);
            rest = TIntersecting::SplitCubicRightHalf(s);
          }
          const TQuadraticApproximation a = ApproximateCubicByQuadratic(piece, tolerance);
          all = a.Found;
          points.insert(points.end(), {piece.PointA.X, piece.PointA.Y, 1, a.Control.X, a.Control.Y, 0});
        }
        if (all) {
          expected = points;
          break;
        }
      }
      if (n > 20) continue;
      ASSERT_EQ(QuadraticPieceCount(c, tolerance), n) << line << " at " << tolerance;
      TContour q(TBezierCurve::bcQuadraticTTF);
      AddCubicAsQuadraticPieces(q, c, n, tolerance);
      std::vector<double> got;
      for (int32_t i = 0; i < q.Count(); ++i)
        got.insert(got.end(), {q[i]->Coordinate.X, q[i]->Coordinate.Y, q[i]->OnCurve ? 1.0 : 0.0});
      EXPECT_EQ(got, expected) << line << " at " << tolerance;
      ++cases;
      several += n > 1;
    }
  }
  EXPECT_GT(cases, 1000);
  EXPECT_GT(several, 300);
}

// A memo that records searches hands the pieces of a segment searched for
// its count to the pieces asked for next, the same as the search gives.
TEST(CurveConversion, ARecordingMemoKeepsWhatItSearched) {
  const TBezierCubic c{{0, 0}, {10, 300}, {290, 310}, {300, 0}};
  const int n = QuadraticPieceCount(c, 0.5);
  TContour expected(TBezierCurve::bcQuadraticTTF);
  AddCubicAsQuadraticPieces(expected, c, n, 0.5);
  TQuadraticPieceMemo memo(true);
  EXPECT_EQ(TQuadraticPieceMemo::Find(c, 0.5), nullptr);
  EXPECT_EQ(QuadraticPieceCount(c, 0.5), n);
  const TQuadraticPieceMemo::TEntry* entry = TQuadraticPieceMemo::Find(c, 0.5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Pieces, n);
  EXPECT_EQ(memo.Count(), 1u);
  TContour got(TBezierCurve::bcQuadraticTTF);
  AddCubicAsQuadraticPieces(got, c, n, 0.5);
  ASSERT_EQ(got.Count(), expected.Count());
  for (int32_t i = 0; i < got.Count(); ++i) {
    EXPECT_EQ(got[i]->Coordinate.X, expected[i]->Coordinate.X) << i;
    EXPECT_EQ(got[i]->Coordinate.Y, expected[i]->Coordinate.Y) << i;
    EXPECT_EQ(got[i]->OnCurve, expected[i]->OnCurve) << i;
  }
}

// The memo a whole-font conversion fills ahead on all cores gives exactly
// what the search gives, for the cubics it holds at its tolerance; any other
// cubic or tolerance is searched as before, and only the thread that holds
// the memo sees it.
TEST(CurveConversion, TheMemoGivesWhatTheSearchGives) {
  const std::vector<TBezierCubic> cubics = FixtureCubics();
  ASSERT_EQ(cubics.size(), 300u);
  const auto pieces = [](const TBezierCubic& c, double aTolerance) {
    const int n = QuadraticPieceCount(c, aTolerance);
    TContour q(TBezierCurve::bcQuadraticTTF);
    AddCubicAsQuadraticPieces(q, c, n, aTolerance);
    std::vector<double> values{static_cast<double>(n)};
    for (int32_t i = 0; i < q.Count(); ++i)
      values.insert(values.end(), {q[i]->Coordinate.X, q[i]->Coordinate.Y, q[i]->OnCurve ? 1.0 : 0.0});
    return values;
  };
  std::vector<std::vector<double>> searched, searchedFiner;
  for (const TBezierCubic& c : cubics) {
    searched.push_back(pieces(c, 0.5));
    searchedFiner.push_back(pieces(c, 0.25));
  }
  // Each cubic closed by a line, as a glyph's contour.
  std::vector<std::unique_ptr<TContour>> contours;
  std::vector<const TContour*> all;
  for (const TBezierCubic& c : cubics) {
    auto contour = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
    contour->AddNewCoordinatePoint(c.PointA, true);
    contour->AddCubic(c);
    contour->SetClosed(true);
    all.push_back(contour.get());
    contours.push_back(std::move(contour));
  }
  TQuadraticPieceMemo memo;
  memo.Precompute(all, 0.5);
  std::unordered_set<TQuadraticPieceMemo::TKey, TQuadraticPieceMemo::TKeyHash> distinct;
  for (const TBezierCubic& c : cubics) distinct.insert(TQuadraticPieceMemo::KeyOf(c, 0.5));
  EXPECT_EQ(memo.Count(), distinct.size());  // the fixture has each cubic at two tolerances
  for (size_t i = 0; i < cubics.size(); ++i) {
    ASSERT_NE(TQuadraticPieceMemo::Find(cubics[i], 0.5), nullptr) << i;
    EXPECT_EQ(pieces(cubics[i], 0.5), searched[i]) << i;
    EXPECT_EQ(TQuadraticPieceMemo::Find(cubics[i], 0.25), nullptr) << i;
    EXPECT_EQ(pieces(cubics[i], 0.25), searchedFiner[i]) << i;
  }
  bool seenElsewhere = true;
  std::thread([&] { seenElsewhere = TQuadraticPieceMemo::Find(cubics[0], 0.5) != nullptr; }).join();
  EXPECT_FALSE(seenElsewhere);
}

// Worked out for the segments split at their inflections, the memo holds
// every segment the conversion of a compatible layer asks for (the contour
// split first), and the converted contour is the one the search gives.
TEST(CurveConversion, TheMemoHoldsTheSegmentsSplitAtInflections) {
  const TBezierCubic s{{0, 0}, {100, 300}, {200, -300}, {300, 0}};
  TContour contour(TBezierCurve::bcCubicCFF);
  contour.AddNewCoordinatePoint(s.PointA, true);
  contour.AddCubic(s);
  contour.AddNewCoordinatePoint({300, -100}, true);
  contour.AddCubic({{300, -100}, {200, -400}, {100, 200}, {0, -100}});
  contour.SetClosed(true);
  const auto convert = [&](const TContour& aSource) {
    TContour c(TBezierCurve::bcCubicCFF);
    c.Assign(aSource);
    for (TInflectionItem i = c.FindFirstInflection(); i.Found; i = c.FindFirstInflection()) c.SplitCubicCurve(i);
    TIntegerList counts;
    c.CompatConvertToQuadraticInit(counts, 0.5);
    c.CompatConvertToQuadraticApply(counts, 0.5);
    std::vector<double> values;
    for (int32_t i = 0; i < c.Count(); ++i)
      values.insert(values.end(), {c[i]->Coordinate.X, c[i]->Coordinate.Y, c[i]->OnCurve ? 1.0 : 0.0});
    return values;
  };
  const std::vector<double> searched = convert(contour);
  TQuadraticPieceMemo memo;
  memo.Add(TQuadraticPieceMemo::Compute({&contour}, 0.5, true));
  EXPECT_EQ(TQuadraticPieceMemo::Find(s, 0.5), nullptr);  // the whole S is no segment of the split contour
  TContour split(TBezierCurve::bcCubicCFF);
  split.Assign(contour);
  for (TInflectionItem i = split.FindFirstInflection(); i.Found; i = split.FindFirstInflection()) split.SplitCubicCurve(i);
  int cubics = 0;
  split.IterateSegments([&](const TContourSegment& aSegment, bool&) {
    if (aSegment.SegmentType != TSegmentType::stCubic) return;
    ++cubics;
    EXPECT_NE(TQuadraticPieceMemo::Find(aSegment.ToBezierRecCubic(), 0.5), nullptr) << cubics;
  });
  EXPECT_GE(cubics, 4);
  EXPECT_EQ(memo.Count(), static_cast<size_t>(cubics));
  EXPECT_EQ(convert(contour), searched);
}

// The memo's table grows past many keys and keeps each entry with its own
// controls; a cubic at several tolerances is as many keys, a key taken twice keeps
// its first entry, and a cleared or moved-from table holds nothing and takes
// entries again.
TEST(CurveConversion, TheMemoTableKeepsEveryKeyApart) {
  const std::vector<TBezierCubic> cubics = FixtureCubics();
  ASSERT_EQ(cubics.size(), 300u);
  // Each cubic's entry: 1 + i % 5 pieces, whose controls tell the cubic and the tolerance apart.
  const double tolerances[] = {0.5, 0.25, 0.125, 1};
  const auto controls = [&](size_t i, int t) {
    std::vector<TCoordinatePoint> list;
    for (size_t k = 0; k <= i % 5; ++k) list.push_back({cubics[i].PointB.X + static_cast<double>(k), tolerances[t]});
    return list;
  };
  TQuadraticPieceMemo::TMap map;
  std::unordered_set<TQuadraticPieceMemo::TKey, TQuadraticPieceMemo::TKeyHash> distinct;
  size_t taken = 0;
  for (int t = 0; t < 4; ++t)
    for (size_t i = 0; i < cubics.size(); ++i) {
      const TQuadraticPieceMemo::TKey key = TQuadraticPieceMemo::KeyOf(cubics[i], tolerances[t]);
      const bool fresh = distinct.insert(key).second;
      EXPECT_EQ(map.Insert(key, static_cast<int>(i % 5) + 1, controls(i, t).data()), fresh) << i;
      taken += fresh;
    }
  ASSERT_EQ(map.size(), taken);
  EXPECT_GE(taken, 600u);
  const auto check = [&](const TQuadraticPieceMemo::TMap& aMap) {
    std::unordered_set<TQuadraticPieceMemo::TKey, TQuadraticPieceMemo::TKeyHash> seen;
    for (int t = 0; t < 4; ++t)
      for (size_t i = 0; i < cubics.size(); ++i) {
        const TQuadraticPieceMemo::TKey key = TQuadraticPieceMemo::KeyOf(cubics[i], tolerances[t]);
        if (!seen.insert(key).second) continue;  // a repeated cubic keeps the entry taken first
        const TQuadraticPieceMemo::TEntry* entry = aMap.Find(key);
        ASSERT_NE(entry, nullptr) << i;
        ASSERT_EQ(entry->Pieces, static_cast<int>(i % 5) + 1) << i;
        const std::vector<TCoordinatePoint> expected = controls(i, t);
        for (size_t k = 0; k < expected.size(); ++k) {
          EXPECT_EQ(aMap.Controls(*entry)[k].X, expected[k].X) << i << " " << k;
          EXPECT_EQ(aMap.Controls(*entry)[k].Y, expected[k].Y) << i << " " << k;
        }
      }
  };
  check(map);
  EXPECT_EQ(map.Find(TQuadraticPieceMemo::KeyOf(cubics[0], 2)), nullptr);
  TBezierCubic negativeZero = cubics[0];
  negativeZero.PointA.X = negativeZero.PointA.X == 0 ? -0.0 : negativeZero.PointA.X + 1;
  EXPECT_EQ(map.Find(TQuadraticPieceMemo::KeyOf(negativeZero, 0.5)), nullptr);

  TQuadraticPieceMemo::TMap moved = std::move(map);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.Find(TQuadraticPieceMemo::KeyOf(cubics[0], 0.5)), nullptr);
  check(moved);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  for (size_t i = 0; i < cubics.size(); ++i)
    EXPECT_EQ(moved.Find(TQuadraticPieceMemo::KeyOf(cubics[i], 0.5)), nullptr) << i;
  const TCoordinatePoint one{7, 8};
  EXPECT_TRUE(moved.Insert(TQuadraticPieceMemo::KeyOf(cubics[1], 0.5), 1, &one));
  ASSERT_NE(moved.Find(TQuadraticPieceMemo::KeyOf(cubics[1], 0.5)), nullptr);
  EXPECT_EQ(moved.Controls(*moved.Find(TQuadraticPieceMemo::KeyOf(cubics[1], 0.5)))[0].X, 7);
  EXPECT_EQ(moved.size(), 1u);
}

}  // namespace
}  // namespace vf
