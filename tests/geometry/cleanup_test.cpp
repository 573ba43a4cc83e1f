// Contour clean-up: redundant, suspicious and duplicate points, start points.
#include <gtest/gtest.h>

#include <memory>

#include "contourtesthelpers.h"

namespace vf {
namespace {

using test::Fill;
using test::TPt;
using test::TTestPointSelection;

// Builds small contours from literal points, runs one clean-up step on each, and compares the
// reported indexes, point counts, path text or outline distance with worked values. The checking
// calls take a const contour and collect pairs of a caller-chosen contour number and a point index
// in a selection. The repairing calls change the contour in place, so the tests read counts and
// points again afterwards. The returned pointer owns the contour, so a reference taken from it
// must not outlive it.
std::unique_ptr<TContour> Make(TBezierCurve aKind, const std::vector<TPt>& aPoints) {
  auto c = std::make_unique<TContour>(aKind);
  Fill(*c, aPoints);
  return c;
}

// The 7 is an arbitrary contour number that has to come back in each reported item, which shows
// the check passes it through. That expectation is non-fatal, so the indexes are returned even
// when it fails. Suspicious points are not collected, hence the null.
std::vector<int32_t> Redundant(const TContour& c, bool aAllowOn = false, double aMaxOn = 0) {
  TTestPointSelection found;
  c.CheckRedundantPoints(7, &found, nullptr, aAllowOn, false, aMaxOn, 0);
  for (const auto& item : found.Items) EXPECT_EQ(item.first, 7);
  return found.Points();
}

TEST(RedundantPoints, APointOnAStraightSide) {
  EXPECT_EQ(Redundant(*Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {100, 0}})),
            (std::vector<int32_t>{1}));
  // 0.6 off the side (a whole unit once rounded): only with on-curve diagonals allowed that far.
  const auto bentOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0.6, 50}, {0, 100}, {100, 100}, {100, 0}});
  const TContour& bent = *bentOwner;
  // Without the allowance the rounded position decides: 0.6 becomes 1, which is off the side at x
  // = 0.
  EXPECT_TRUE(Redundant(bent).empty());
  EXPECT_TRUE(Redundant(bent, true, 0.5).empty());
  // The limit is inclusive: a distance of 0.6 passes at 0.6 but not at 0.5.
  EXPECT_EQ(Redundant(bent, true, 0.6), (std::vector<int32_t>{1}));
  // 0.3 off is on the side once rounded.
  EXPECT_EQ(Redundant(*Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0.3, 50}, {0, 100}, {100, 100}, {100, 0}})),
            (std::vector<int32_t>{1}));
  // Off-curve points on a straight line between two on-curve points.
  EXPECT_EQ(Redundant(*Make(TBezierCurve::bcCubicCFF,
                           {{0, 0}, {0, 30, false}, {0, 60, false}, {0, 100}, {100, 100}, {100, 0}})),
            (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Redundant(*Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}})).empty());
}

TEST(RedundantPoints, PiledPointsReportTheirStart) {
  // All three indexes are reported, the start included, so a deletion that simply removed the
  // reported points would empty the contour.
  const auto found = Redundant(*Make(TBezierCurve::bcQuadraticTTF, {{5, 5}, {5, 5}, {5, 5}}));
  EXPECT_EQ(found, (std::vector<int32_t>{0, 1, 2}));
}

TEST(RedundantPoints, DeletingKeepsAtLeastOnePoint) {
  const auto twoOwner = Make(TBezierCurve::bcQuadraticTTF, {{5, 5}, {5, 5}});
  TContour& two = *twoOwner;
  two.DeleteRedundantPoints(1, 1);
  EXPECT_EQ(two.Count(), 2);  // fewer than 3 points: none are redundant
  const auto piledOwner = Make(TBezierCurve::bcQuadraticTTF, {{5, 5}, {5, 5}, {5, 5}});
  TContour& piled = *piledOwner;
  EXPECT_TRUE(piled.DeleteRedundantPoints(1, 1));
  EXPECT_EQ(piled.Count(), 1);
  const auto sideOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {100, 0}});
  TContour& side = *sideOwner;
  EXPECT_TRUE(side.RemoveRedundantPoints(false, false, 0, 0));
  // The first step is 0 100 rather than two steps of 0 50, so the point at (0, 50) is gone and the
  // four corners remain.
  EXPECT_EQ(side.ToPath(), "M0 0l0 100 100 0 0-100-100 0 z");
}

TEST(SuspiciousPoints, AControlOvershootingItsEnd) {
  // The control lies on the chord's line but beyond the end point.
  const auto cOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {150, 0.2, false}, {100, 0}, {100, 100}});
  const TContour& c = *cOwner;
  TTestPointSelection suspicious;
  // The control sits at x = 150 on a chord ending at x = 100, and just 0.2 off its line. The later
  // control at (50, 80) projects between its ends and stands well clear of the chord, so it is not
  // reported.
  c.CheckRedundantPoints(0, nullptr, &suspicious, false, false, 0, 0);
  EXPECT_EQ(suspicious.Points(), (std::vector<int32_t>{1}));
  const auto fineOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {50, 80, false}, {100, 0}, {100, -100}});
  const TContour& fine = *fineOwner;
  TTestPointSelection none;
  fine.CheckRedundantPoints(0, nullptr, &none, false, false, 0, 0);
  EXPECT_EQ(none.Count(), 0);
}

TEST(DuplicateKnots, FoundAndFixedWithoutChangingTheShape) {
  const auto cOwner = Make(TBezierCurve::bcQuadraticTTF,
                    {{0, 0}, {0, 100, false}, {100, 100.2, false}, {100, 100, false}, {100, 0}});
  TContour& c = *cOwner;
  TTestPointSelection found;
  c.CheckDuplicateKnots(3, &found);
  ASSERT_EQ(found.Count(), 1);
  // The pair is contour number 3 and point index 2. Points 2 and 3 both round to (100, 100), and
  // the earlier one is reported.
  EXPECT_EQ(found.Items[0], (std::pair<int32_t, int32_t>{3, 2}));
  TContour before(TBezierCurve::bcQuadraticTTF);
  // The copy has to be taken before the fix, which alters c itself and would leave nothing to
  // measure against.
  before.Assign(c);
  EXPECT_TRUE(c.FixDuplicateKnots());
  ASSERT_EQ(c.Count(), 5);
  EXPECT_TRUE(c[3]->OnCurve);  // the twin before an on-curve point: the piece there is straight
  EXPECT_LT(test::ShapeDistance(before, c), 0.2);  // the knot was 0.2 off its twin
  TTestPointSelection again;
  c.CheckDuplicateKnots(3, &again);
  EXPECT_EQ(again.Count(), 0);
}

TEST(Repairs, CurvePatterns) {
  const auto offsOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {10, 10, false}, {20, 10, false}, {30, 0}});
  TContour& offs = *offsOwner;
  // Two neighbouring quadratic controls imply an on-curve point halfway, here ((10 + 20) / 2, 10)
  // = (15, 10). It is inserted at index 2 and marked virtual, which lets DeleteVirtualsEx take it
  // out again.
  offs.FixOffOff();
  ASSERT_EQ(offs.Count(), 5);
  EXPECT_TRUE(offs[2]->IsVirtual());
  EXPECT_EQ(offs[2]->Coordinate, (TCoordinatePoint{15, 10}));
  offs.DeleteVirtualsEx();
  EXPECT_EQ(offs.Count(), 4);

  const auto cubicOwner = Make(TBezierCurve::bcCubicCFF, {{0, 0}, {10, 10, false}, {20, 0}, {30, 0, false}, {40, 0, false}, {50, 0, false}});
  TContour& cubic = *cubicOwner;
  // The input has one lone control and a run of three, while a cubic segment takes exactly two.
  cubic.ForceValidCurve();
  EXPECT_EQ(cubic.ToPath().find('c') != std::string::npos, true);
  int32_t offRun = 0, worst = 0;
  for (int32_t i = 0; i < cubic.Count(); ++i) {
    // The run length resets at each on-curve point: on, off, off, on counts 0, 1, 2, 0.
    offRun = cubic[i]->OnCurve ? 0 : offRun + 1;
    worst = std::max(worst, offRun);
  }
  EXPECT_LE(worst, 2);

  // A tiny curve between two on-curve points collapses, unless an axis-aligned neighbour holds it.
  const auto tinyOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {40, 40}, {42, 42.5, false}, {44, 44}, {100, 0}});
  TContour& tiny = *tinyOwner;
  tiny.RemoveCloseOnOffOn();
  EXPECT_EQ(tiny.Count(), 3);
  // Differs from the previous contour just in its first point: (0, 40) makes the side into (40,
  // 40) horizontal, so all five points stay.
  const auto heldOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 40}, {40, 40}, {42, 42.5, false}, {44, 44}, {100, 0}});
  TContour& held = *heldOwner;
  held.RemoveCloseOnOffOn();
  EXPECT_EQ(held.Count(), 5);
}

TEST(StartPoints, OnCurveAndBottomLeft) {
  const auto squareOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  TContour& square = *squareOwner;
  square.StartWithOnAtBottomLeft();
  EXPECT_EQ(square[0]->Coordinate, (TCoordinatePoint{100, 0}));
  const auto offsOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0, false}, {1, 0, false}, {2, 0}, {3, 0}});
  TContour& offs = *offsOwner;
  // Two controls lead here, and the start moves past them to the on-curve point at x = 2. With
  // three leading controls, as below, the start stays where it was.
  offs.StartWithON();
  EXPECT_EQ(offs[0]->Coordinate.X, 2);
  const auto threeOwner = Make(TBezierCurve::bcQuadraticTTF, {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0}});
  TContour& three = *threeOwner;
  three.StartWithON();
  EXPECT_EQ(three[0]->Coordinate.X, 0);
}

}  // namespace
}  // namespace vf
