// Deleting points while keeping the shape.
#include <gtest/gtest.h>

#include <cmath>

#include "editingtesthelpers.h"

namespace vf {
namespace {

using test::ExpectPoints;
using test::Fill;
using test::TPt;
using F = TTrueTypePointFlag;

void Delete(TContour& c, std::initializer_list<int32_t> aMarked, bool aSmart, double aMargin = 2) {
  c.InitFlags();
  for (int32_t i : aMarked) c[i]->MarkForDeletion();
  c.DeleteSelectedPointsPrepare();
  c.DeleteSelectedPointsPerform(aSmart, aMargin);
}

TEST(DeletePoints, OnCurvePointOfACubicCircleIsRefitted) {
  TContour circle(TBezierCurve::bcCubicCFF);
  circle.AsEllipse(0, 0, 100, 100);
  TContour before(TBezierCurve::bcCubicCFF);
  before.Assign(circle);
  const double margin = 10;
  Delete(circle, {3}, true, margin);  // its handles go with it
  ASSERT_EQ(circle.Count(), 9);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(circle[i]->OnCurve, i % 3 == 0);
  for (int32_t i = 0; i < 9; ++i) EXPECT_TRUE(circle[i]->Flags.Empty() || circle[i]->OnCurve);
  EXPECT_LT(test::ShapeDistance(before, circle), 2);  // well within the margin
  // Plain deletion just drops the point and its handles.
  TContour plain(TBezierCurve::bcCubicCFF);
  plain.Assign(before);
  Delete(plain, {3}, false);
  ExpectPoints(plain, {{0, -100},
                       {before[1]->Coordinate.X, before[1]->Coordinate.Y, false},
                       {before[5]->Coordinate.X, before[5]->Coordinate.Y, false},
                       {0, 100},
                       {before[7]->Coordinate.X, before[7]->Coordinate.Y, false},
                       {before[8]->Coordinate.X, before[8]->Coordinate.Y, false},
                       {100, 0},
                       {before[10]->Coordinate.X, before[10]->Coordinate.Y, false},
                       {before[11]->Coordinate.X, before[11]->Coordinate.Y, false}});
}

TEST(DeletePoints, QuadraticCurvesAreMergedOrKeepTheirImpliedPoint) {
  // Two pieces of one parabola, split at t = 0.3: merged back into it.
  TContour parabola(TBezierCurve::bcQuadraticTTF);
  Fill(parabola, {{0, 0}, {15, 30, false}, {30, 42}, {65, 70, false}, {100, 0}});
  Delete(parabola, {2}, true);
  ExpectPoints(parabola, {{0, 0}, {50, 100, false}, {100, 0}});
  // A point halfway between its controls is an implied point made explicit:
  // deleting it leaves the curve as it was.
  TContour implied(TBezierCurve::bcQuadraticTTF);
  Fill(implied, {{0, 0}, {0, 100, false}, {50, 100}, {100, 100, false}, {100, 0}});
  Delete(implied, {2}, true);
  ExpectPoints(implied, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  // Between runs of control points the implied on-curve ends of the merged
  // curve are used, and stay explicit once the merge moved the control between them.
  TContour run(TBezierCurve::bcQuadraticTTF);
  Fill(run, {{0, 0}, {0, 50, false}, {20, 100, false}, {50, 100}, {70, 100, false}, {100, 50, false}, {100, 0}});
  TContour before(TBezierCurve::bcQuadraticTTF);
  before.Assign(run);
  Delete(run, {3}, true);
  ExpectPoints(run, {{0, 0},
                     {0, 50, false},
                     {10, 75},
                     {run[3]->Coordinate.X, run[3]->Coordinate.Y, false},
                     {85, 75},
                     {100, 50, false},
                     {100, 0}});
  EXPECT_LT(test::ShapeDistance(before, run), 4);
  for (int32_t i = 0; i < run.Count(); ++i) EXPECT_FALSE(run[i]->Flags.Contains(F::ttpfMarkForDeletion));
}

TEST(DeletePoints, CornerBetweenLineAndCurveIsJoined) {
  // A line into a curve whose tangent continues it.
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {100, 0}, {150, 0, false}, {200, 50, false}, {200, 100}, {0, 100}});
  TContour before(TBezierCurve::bcCubicCFF);
  before.Assign(c);
  Delete(c, {1}, true, 10);
  ASSERT_EQ(c.Count(), 5) << c.ToPath();
  EXPECT_NEAR(c[1]->Coordinate.Y, 0, 1e-9);  // along the line's direction
  EXPECT_GT(c[1]->Coordinate.X, 0);
  EXPECT_FALSE(c[1]->Coordinate.IsEqual({150, 0}));  // refitted, not just removed
  EXPECT_NEAR(c[2]->Coordinate.X, 200, 1e-9);        // along the old handle
  EXPECT_LT(c[2]->Coordinate.Y, 100);
  EXPECT_LT(test::ShapeDistance(before, c), 10);
  // The curve followed by a line, the other way round.
  TContour d(TBezierCurve::bcCubicCFF);
  Fill(d, {{0, 100}, {200, 100}, {200, 50, false}, {150, 0, false}, {100, 0}, {0, 0}});
  before.Assign(d);
  Delete(d, {4}, true, 10);
  ASSERT_EQ(d.Count(), 5) << d.ToPath();
  EXPECT_NEAR(d[2]->Coordinate.X, 200, 1e-9);
  EXPECT_NEAR(d[3]->Coordinate.Y, 0, 1e-9);
  EXPECT_FALSE(d[3]->Coordinate.IsEqual({150, 0}));
  EXPECT_LT(test::ShapeDistance(before, d), 10);
}

TEST(DeletePoints, CubicCurvesKeepTwoHandles) {
  // Deleting one handle: the missing one comes back retracted into its own
  // on-curve point, the far end of the surviving handle's curve.
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {100, 0}});
  Delete(c, {1}, false);
  ExpectPoints(c, {{0, 0}, {0, 0, false}, {50, 100, false}, {100, 100}, {100, 0}});
  TContour d(TBezierCurve::bcCubicCFF);
  Fill(d, {{0, 0}, {0, 50, false}, {50, 100, false}, {100, 100}, {100, 0}});
  Delete(d, {2}, false);
  ExpectPoints(d, {{0, 0}, {0, 50, false}, {100, 100, false}, {100, 100}, {100, 0}});
}

TEST(DeletePoints, PreparationTakesDanglingHandlesAlong) {
  // The curve after the deleted corner has both handles retracted into its end.
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0, 0}, {100, 0}, {200, 100, false}, {200, 100, false}, {200, 100}, {0, 100}});
  c.InitFlags();
  c[1]->MarkForDeletion();
  c.DeleteSelectedPointsPrepare();
  EXPECT_TRUE(c[2]->Flags.Contains(F::ttpfMarkForDeletion));
  EXPECT_TRUE(c[3]->Flags.Contains(F::ttpfMarkForDeletion));
  EXPECT_FALSE(c[4]->Flags.Contains(F::ttpfMarkForDeletion));
  c.DeleteSelectedPointsPerform(false, 2);
  ExpectPoints(c, {{0, 0}, {200, 100}, {0, 100}});
  // Quadratic contours are left to the removal itself.
  TContour q(TBezierCurve::bcQuadraticTTF);
  Fill(q, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  q.InitFlags();
  q[1]->MarkForDeletion();
  q.DeleteSelectedPointsPrepare();
  EXPECT_FALSE(q[2]->Flags.Contains(F::ttpfMarkForDeletion));
}

TEST(DeletePoints, DegenerateInputStaysFinite) {
  const std::vector<std::vector<TPt>> shapes{
      {{0, 0}, {0, 0, false}, {0, 0, false}, {0, 0}, {0, 0, false}, {0, 0, false}, {0, 0}},
      {{0, 0}, {0, 0}, {0, 0, false}, {10, 0, false}, {10, 0}, {10, 0}},
      {{0, 0}, {0, 0, false}, {10, 10}, {10, 10, false}, {20, 0}},
  };
  for (TBezierCurve kind : {TBezierCurve::bcCubicCFF, TBezierCurve::bcQuadraticTTF})
    for (const auto& shape : shapes)
      for (int32_t marked = 0; marked < static_cast<int32_t>(shape.size()); ++marked) {
        TContour c(kind);
        Fill(c, shape);
        Delete(c, {marked}, true);
        EXPECT_TRUE(test::AllFinite(c)) << c.ToPath();
      }
  TContour all(TBezierCurve::bcCubicCFF);
  all.AsEllipse(0, 0, 10, 10);
  Delete(all, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true);
  EXPECT_EQ(all.Count(), 0);
}

}  // namespace
}  // namespace vf
