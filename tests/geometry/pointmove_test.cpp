// Moving selected points under the smooth, symmetric and alignment constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editingtesthelpers.h"

namespace vf {
namespace {

using test::Fill;
using test::TPt;
using A = TPointAction;
using F = TTrueTypePointFlag;

// A cubic closed contour whose join at index 3 (100, 100) has the handles
// aLeft (index 2) and aRight (index 4).
void FillJoin(TContour& c, TCoordinatePoint aLeft, TCoordinatePoint aRight) {
  Fill(c, {{0, 0},
           {0, 50, false},
           {aLeft.X, aLeft.Y, false},
           {100, 100},
           {aRight.X, aRight.Y, false},
           {200, 50, false},
           {200, 0}});
}

void Move(TContour& c, std::initializer_list<int32_t> aSelected, double dx, double dy, TPointActions aActions) {
  c.InitFlags();
  for (int32_t i : aSelected) c[i]->Flags.Include(F::ttpfSelected);
  c.TransformSelectedPointsPrepare(aActions);
  c.TransformSelectedPointsPerform(dx, dy, aActions);
}

double Cross(TCoordinatePoint a, TCoordinatePoint c, TCoordinatePoint b) {
  return (a.X - c.X) * (b.Y - c.Y) - (a.Y - c.Y) * (b.X - c.X);
}

TEST(PointMove, MovedHandleOfASmoothJoin) {
  struct Case {
    TCoordinatePoint Right;
    TPointActions Actions;
    TCoordinatePoint Expected;  // the other handle after moving the left one to (50, 120)
  };
  const double len = 80, k = len / std::hypot(50, 20);
  const Case cases[] = {
      {{180, 100}, {A::paKeepG1}, {100 + 50 * k, 100 - 20 * k}},  // rotates, keeps its length
      // A symmetric join is smooth as well: it stays collinear.
      {{150, 100}, {A::paKeepG1}, {100 + 50 * 50 / std::hypot(50, 20), 100 - 20 * 50 / std::hypot(50, 20)}},
      {{150, 100}, {A::paKeepC1}, {150, 80}},       // mirrors
      {{180, 100}, {A::paMoveForceC1}, {150, 80}},  // forced symmetric
      {{180, 130}, {A::paKeepG1}, {180, 130}},      // a corner stays a corner
      {{180, 130},
       {A::paMoveForceG1},
       {100 + 50 * std::hypot(80, 30) / std::hypot(50, 20), 100 - 20 * std::hypot(80, 30) / std::hypot(50, 20)}},
  };
  for (const Case& t : cases) {
    TContour c(TBezierCurve::bcCubicCFF);
    FillJoin(c, {50, 100}, t.Right);
    Move(c, {2}, 0, 20, t.Actions);
    EXPECT_TRUE(c[2]->Coordinate.IsEqual({50, 120}));
    EXPECT_NEAR(c[4]->Coordinate.X, t.Expected.X, 1e-9) << t.Right.X << " " << t.Actions.Bits();
    EXPECT_NEAR(c[4]->Coordinate.Y, t.Expected.Y, 1e-9) << t.Right.X << " " << t.Actions.Bits();
  }
}

TEST(PointMove, OnCurvePointTakesItsHandlesAlong) {
  for (TPointActions actions : {TPointActions{A::paKeepG1}, TPointActions{A::paKeepC1}}) {
    TContour c(TBezierCurve::bcCubicCFF);
    FillJoin(c, {50, 100}, {180, 100});
    Move(c, {3}, 7, -5, actions);
    EXPECT_TRUE(c[2]->Coordinate.IsEqual({57, 95}));
    EXPECT_TRUE(c[3]->Coordinate.IsEqual({107, 95}));
    EXPECT_TRUE(c[4]->Coordinate.IsEqual({187, 95}));
    EXPECT_TRUE(c[1]->Coordinate.IsEqual({0, 50}));
  }
  // With paSet the handles stay.
  TContour c(TBezierCurve::bcCubicCFF);
  FillJoin(c, {50, 100}, {180, 100});
  Move(c, {3}, 7, -5, {A::paKeepG1, A::paSet});
  EXPECT_TRUE(c[2]->Coordinate.IsEqual({50, 100}));
  EXPECT_TRUE(c[4]->Coordinate.IsEqual({180, 100}));
}

TEST(PointMove, ForceAlignSnapsOnlyJoinsCloseToAnAxis) {
  auto handle = [](double aDegrees, double aLength) {
    const double r = aDegrees * std::numbers::pi / 180;
    return TCoordinatePoint{100 + aLength * std::cos(r), 100 + aLength * std::sin(r)};
  };
  // 162 degrees with both tangents 9 degrees off the horizontal: snapped.
  TContour c(TBezierCurve::bcCubicCFF);
  FillJoin(c, handle(180 + 9, 50), handle(-9, 60));
  Move(c, {3}, 0, 0, {A::paForceAlign});
  EXPECT_NEAR(c[2]->Coordinate.X, 50, 1e-9);
  EXPECT_NEAR(c[2]->Coordinate.Y, 100, 1e-9);
  EXPECT_NEAR(c[4]->Coordinate.X, 160, 1e-9);
  EXPECT_NEAR(c[4]->Coordinate.Y, 100, 1e-9);
  // 140 degrees: left alone.
  TContour d(TBezierCurve::bcCubicCFF);
  FillJoin(d, handle(180 + 20, 50), handle(-20, 60));
  Move(d, {3}, 0, 0, {A::paForceAlign});
  EXPECT_TRUE(d[2]->Coordinate.IsEqual(handle(180 + 20, 50)));
  EXPECT_TRUE(d[4]->Coordinate.IsEqual(handle(-20, 60)));
  // 160 degrees, but one tangent 20 degrees off the axis: made smoother, not snapped.
  TContour e(TBezierCurve::bcCubicCFF);
  FillJoin(e, handle(180, 50), handle(-20, 60));
  const double before = std::fabs(Cross(e[2]->Coordinate, e[3]->Coordinate, e[4]->Coordinate));
  Move(e, {3}, 0, 0, {A::paForceAlign});
  EXPECT_GT(std::fabs(e[4]->Coordinate.Y - 100), 1);
  EXPECT_LT(std::fabs(Cross(e[2]->Coordinate, e[3]->Coordinate, e[4]->Coordinate)), before / 2);
}

TEST(PointMove, ForceAlignStraightensLinePairsAndQuadraticJoins) {
  // A nearly vertical line into a nearly vertical curve: the line becomes
  // exactly vertical, then the join's three points share the rounded mean X.
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {3, 100}, {4, 150, false}, {100, 200}, {100, 0}});
  Move(c, {1}, 0, 0, {A::paForceAlign});
  const double half = std::hypot(3, 100) / 2;
  for (int32_t i : {0, 1, 2}) EXPECT_DOUBLE_EQ(c[i]->Coordinate.X, 2);
  EXPECT_DOUBLE_EQ(c[0]->Coordinate.Y, 50 - half);
  EXPECT_DOUBLE_EQ(c[1]->Coordinate.Y, 50 + half);
  EXPECT_DOUBLE_EQ(c[2]->Coordinate.Y, 150);
}

TEST(PointMove, PositionsRoundingAndCurveKindChanges) {
  TContour c(TBezierCurve::bcCubicCFF);
  FillJoin(c, {50, 100}, {180, 100});
  Move(c, {0, 3}, 100, 0, {A::paSetPosX});
  EXPECT_TRUE(c[0]->Coordinate.IsEqual({100, 0}));
  EXPECT_TRUE(c[3]->Coordinate.IsEqual({100, 100}));
  Move(c, {0}, 0.4, 0.6, {A::paSetForceRound});
  EXPECT_TRUE(c[0]->Coordinate.IsEqual({100, 1}));
  // A handle between two on-curve points retracts into the next one.
  TContour d(TBezierCurve::bcCubicCFF);
  Fill(d, {{0, 0}, {50, 50, false}, {100, 0}, {50, -50}});
  Move(d, {1}, 0, 0, {A::paSetOnCurve});
  EXPECT_FALSE(d[1]->OnCurve);
  EXPECT_TRUE(d[1]->Coordinate.IsEqual({100, 0}));
  TContour q(TBezierCurve::bcQuadraticTTF);
  Fill(q, {{0, 0}, {50, 50, false}, {100, 0}});
  Move(q, {1}, 0, 0, {A::paSetOnCurve});
  EXPECT_TRUE(q[1]->OnCurve);
  Move(q, {1}, 0, 0, {A::paSetOffCurve});
  EXPECT_FALSE(q[1]->OnCurve);
}

TEST(PointMove, QuadraticSmoothPointMovesOntoItsControlLine) {
  for (double off : {0.3, 3.0}) {
    TContour c(TBezierCurve::bcQuadraticTTF);
    Fill(c, {{0, 0}, {0, 100, false}, {100, 100 + off}, {200, 100, false}, {200, 0}});
    Move(c, {1}, 0, 0, {A::paSetForceG1});
    EXPECT_TRUE(c[2]->Flags.Contains(F::ttpfG1));
    EXPECT_DOUBLE_EQ(c[2]->Coordinate.Y, off < 0.5 ? 100 + off : 100);
  }
}

TEST(PointMove, KeepOnInLineChangesOnlyTheHandleLength) {
  TContour c(TBezierCurve::bcCubicCFF);
  FillJoin(c, {50, 100}, {180, 130});  // a corner
  Move(c, {4}, 10, 20, {A::paKeepOnInLine});
  // The handle stays on its old line through the on-curve point.
  EXPECT_NEAR(Cross({180, 130}, {100, 100}, c[4]->Coordinate), 0, 1e-9);
  EXPECT_TRUE(c[2]->Coordinate.IsEqual({50, 100}));
  TContour s(TBezierCurve::bcCubicCFF);
  FillJoin(s, {50, 100}, {180, 100});  // smooth: onto the line of the other handle
  Move(s, {4}, 10, 20, {A::paKeepOnInLine});
  EXPECT_TRUE(s[4]->Coordinate.IsEqual({190, 100}));
}

TEST(PointMove, ShortContoursGetNoMarksButMove) {
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {10, 0, false}});
  Move(c, {0, 1}, 5, 5, {A::paKeepG1, A::paSetForceG1, A::paForceAlign});
  EXPECT_TRUE(c[0]->Coordinate.IsEqual({5, 5}));
  EXPECT_TRUE(c[1]->Coordinate.IsEqual({15, 5}));
  const TTrueTypePointFlags fromInit{F::ttpfPrevIsOff, F::ttpfNextIsOff};
  for (int32_t i : {0, 1}) EXPECT_TRUE(c[i]->Flags - fromInit == TTrueTypePointFlags{F::ttpfSelected});
}

TEST(PointMove, RetractedHandlesAndZeroLengthSegmentsStayFinite) {
  const TPointActions all[] = {{A::paKeepG1},
                               {A::paKeepC1},
                               {A::paMoveForceG1},
                               {A::paMoveForceC1},
                               {A::paSetForceG1, A::paForceAlign},
                               {A::paKeepOnInLine},
                               {A::paMoveForceG1, A::paSetPosX}};
  for (TBezierCurve kind : {TBezierCurve::bcCubicCFF, TBezierCurve::bcQuadraticTTF})
    for (TPointActions actions : all)
      for (int32_t selected = 0; selected < 7; ++selected) {
        TContour c(kind);
        // Handles retracted into their on-curve points and a zero-length line.
        Fill(c, {{0, 0}, {0, 0, false}, {100, 100, false}, {100, 100}, {100, 100, false}, {100, 100}, {100, 100}});
        Move(c, {selected}, 3, 4, actions);
        EXPECT_TRUE(test::AllFinite(c)) << selected << " " << actions.Bits();
      }
}

}  // namespace
}  // namespace vf
