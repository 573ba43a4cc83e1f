// Thickness changes, extended corners, stroke output and ellipses.
#include <gtest/gtest.h>

#include <cmath>

#include "editingtesthelpers.h"
#include "fontdata/geometryhelpers.h"

namespace vf {
namespace {

using test::ExpectPoints;
using test::Fill;
using test::TPt;
using F = TTrueTypePointFlag;

TEST(Thickness, SquaresGrowAndShrinkAroundTheirCentre) {
  struct Case {
    TBezierCurve Kind;
    int32_t Size;
  };
  for (const Case& t : {Case{TBezierCurve::bcQuadraticTTF, 10}, Case{TBezierCurve::bcQuadraticTTF, -10},
                        Case{TBezierCurve::bcCubicCFF, 10}, Case{TBezierCurve::bcCubicCFF, 5}}) {
    TContour c(t.Kind);
    Fill(c, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});  // clockwise
    if (t.Kind == TBezierCurve::bcCubicCFF) c.ChangeDirection();
    c.ChangeThickness(t.Size, t.Size);
    const TDoubleRect box = c.CalculateFullBoundingBox();
    EXPECT_EQ(c.Count(), 4);
    EXPECT_NEAR(box.Left, -t.Size, 1e-9);
    EXPECT_NEAR(box.Right, 100 + t.Size, 1e-9);
    EXPECT_NEAR(std::fabs(box.Bottom - box.Top), 100 + 2 * t.Size, 1e-9);
    EXPECT_TRUE(c.CalcCenter().IsEqual({50, 50}));
  }
}

TEST(Thickness, SharpSpikeIsBeveledOrRejoined) {
  // A tall thin spike, clockwise: growing it bevels the tip (the offset sides
  // do not cross); thinning it rejoins the bevel at the crossing of the sides.
  TContour grow(TBezierCurve::bcQuadraticTTF);
  Fill(grow, {{0, 0}, {50, 400}, {100, 0}});
  grow.ChangeThickness(10, 10);
  ASSERT_EQ(grow.Count(), 4);
  EXPECT_NEAR(CoordinateDistance(grow[1]->Coordinate, {50, 400}), 10, 1e-9);
  EXPECT_NEAR(CoordinateDistance(grow[2]->Coordinate, {50, 400}), 10, 1e-9);
  EXPECT_LT(grow[1]->Coordinate.X, 50);
  EXPECT_GT(grow[2]->Coordinate.X, 50);

  TContour thin(TBezierCurve::bcQuadraticTTF);
  Fill(thin, {{0, 0}, {50, 400}, {100, 0}});
  thin.ChangeThickness(-3, -3);
  ASSERT_EQ(thin.Count(), 3) << thin.ToPath();
  EXPECT_NEAR(thin[1]->Coordinate.X, 50, 1e-6);
  EXPECT_NEAR(thin[1]->Coordinate.Y, 400 - 3 * std::sqrt(65.0), 1e-6);
  for (int32_t i = 0; i < thin.Count(); ++i) EXPECT_TRUE(thin[i]->Flags.Empty());

  // The same with the tip as the first point: the bevel wraps round the start.
  TContour wrapped(TBezierCurve::bcQuadraticTTF);
  Fill(wrapped, {{50, 400}, {100, 0}, {0, 0}});
  wrapped.ChangeThickness(-3, -3);
  ASSERT_EQ(wrapped.Count(), 3) << wrapped.ToPath();
  EXPECT_TRUE(wrapped.CoordinateExists({50, 400 - 3 * std::sqrt(65.0)}, true)) << wrapped.ToPath();
}

TEST(Thickness, OpenContoursKeepTheirLastPoint) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  c.SetClosed(false);
  c.ChangeThickness(10, 10);
  ASSERT_EQ(c.Count(), 4);
  EXPECT_TRUE(c[1]->Coordinate.IsEqual({-10, 110}));
  EXPECT_TRUE(c[2]->Coordinate.IsEqual({110, 110}));
}

TEST(Thickness, CurvesKeepTheirKindAndImpliedPoints) {
  TContour cubic(TBezierCurve::bcCubicCFF);
  cubic.AsEllipse(50, 50, 50, 50);
  cubic.ChangeDirection();  // counter-clockwise, the usual cubic direction
  cubic.ChangeThickness(10, 10);
  ASSERT_EQ(cubic.Count(), 12);
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(cubic[i]->OnCurve, i % 3 == 0);
    if (i % 3 == 0) {
      EXPECT_NEAR(CoordinateDistance(cubic[i]->Coordinate, {50, 50}), 60, 1e-9);
    }
  }
  // Two control points in a row: the implied point between them stays implied.
  TContour quad(TBezierCurve::bcQuadraticTTF);
  Fill(quad, {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}});
  quad.ChangeThickness(10, 10);
  ExpectPoints(quad, {{-10, -10}, {-10, 110, false}, {110, 110, false}, {110, -10}});
}

TEST(Thickness, DegenerateContoursStayFinite) {
  for (TBezierCurve kind : {TBezierCurve::bcQuadraticTTF, TBezierCurve::bcCubicCFF}) {
    const std::vector<std::vector<TPt>> shapes{
        {{5, 5}},
        {{5, 5}, {5, 5}},
        {{0, 0}, {0, 0}, {0, 100}, {0, 100}, {100, 100}},
        {{0, 0}, {0, 0, false}, {0, 0, false}, {0, 0}},
        {{0, 0}, {100, 0}, {0, 0}, {100, 0}},  // folds back on itself
    };
    for (const auto& shape : shapes) {
      TContour c(kind);
      Fill(c, shape);
      c.ChangeThickness(10, -20);
      EXPECT_TRUE(test::AllFinite(c)) << c.ToPath();
      for (int32_t i = 0; i < c.Count(); ++i) c[i]->Flags.Include(F::ttpfExtendCorners);
      c.ExtendCorners();
      EXPECT_TRUE(test::AllFinite(c)) << c.ToPath();
    }
  }
}

TEST(ExtendCorners, LinesOvershootTheCorner) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  c[1]->Flags.Include(F::ttpfExtendCorners);
  c.ExtendCorners();
  ExpectPoints(c, {{0, 0}, {0, 140}, {-40, 100}, {100, 100}, {100, 0}});
  EXPECT_TRUE(c[1]->Flags.Contains(F::ttpfCornerStart));
  EXPECT_TRUE(c[2]->Flags.Contains(F::ttpfCornerEnd));
  EXPECT_FALSE(c[2]->Flags.Contains(F::ttpfExtendCorners));
}

TEST(ExtendCorners, CurvesContinueAlongTheirPath) {
  // A quarter circle arriving at the corner (100, 0) and a line leaving it.
  TContour c(TBezierCurve::bcCubicCFF);
  c.AsEllipse(0, 0, 100, 100);
  TContour arc(TBezierCurve::bcCubicCFF);
  for (int32_t i = 9; i <= 12; ++i) arc.AddCopy(*c[i % 12]);  // (100, 0) .. (0, -100)
  arc.AddNewPointDouble(0, 100, true);
  arc[3]->Flags.Include(F::ttpfExtendCorners);
  arc.ExtendCorners();
  ASSERT_EQ(arc.Count(), 6);
  // The arriving arc, continued, ends on the circle of radius 50 around the
  // corner and near the circle of radius 100 (the cubic only approximates it).
  EXPECT_NEAR(CoordinateDistance(arc[3]->Coordinate, {0, -100}), 50, 0.5);
  EXPECT_NEAR(CoordinateDistance(arc[3]->Coordinate, {0, 0}), 100, 2);
  EXPECT_LT(arc[3]->Coordinate.X, 0);
  // The leaving line overshoots downwards.
  EXPECT_TRUE(arc[4]->Coordinate.IsEqual({0, -140}));
}

TEST(ExtendCorners, QuadraticCurvesGetAnExplicitStartFirst) {
  // A flat quadratic run arriving at the corner (200, 100), a line leaving it.
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {0, 100, false}, {100, 100, false}, {200, 100}, {200, 0}});
  c[3]->Flags.Include(F::ttpfExtendCorners);
  c.ExtendCorners();
  ASSERT_EQ(c.Count(), 7) << c.ToPath();
  EXPECT_TRUE(c[2]->OnCurve);  // the implied start made explicit
  EXPECT_TRUE(c[2]->Coordinate.IsEqual({50, 100}));
  EXPECT_NEAR(c[3]->Coordinate.Y, 100, 1e-9);
  EXPECT_NEAR(c[4]->Coordinate.X, 250, 0.01);  // continued to the circle of radius 50
  EXPECT_NEAR(c[4]->Coordinate.Y, 100, 1e-9);
  EXPECT_TRUE(c[5]->Coordinate.IsEqual({200, 140}));
}

TEST(Strokes, SingleAndDoubleStrokeAppendTheWayBack) {
  TContour open(TBezierCurve::bcQuadraticTTF);
  Fill(open, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  open.SetClosed(false);
  open.PerformDoubleStroke();
  ExpectPoints(open, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {20, 0}, {10, 0}});

  TContour closed(TBezierCurve::bcCubicCFF);
  Fill(closed, {{0, 0}, {10, 0}, {20, 0}});
  closed.PerformDoubleStroke();
  ExpectPoints(closed, {{0, 0}, {10, 0}, {20, 0}, {0, 0}, {20, 0}, {10, 0}});

  TContour single(TBezierCurve::bcCubicCFF);
  Fill(single, {{0, 0}, {10, 0}, {20, 0}});
  single.PerformSingleStroke();
  ExpectPoints(single, {{0, 0}, {10, 0}, {20, 0}, {0, 0}});
  single.SetClosed(false);
  single.PerformSingleStroke();
  EXPECT_EQ(single.Count(), 4);

  // A cubic open path that starts with a handle is left alone.
  TContour handle(TBezierCurve::bcCubicCFF);
  Fill(handle, {{0, 0, false}, {10, 0}, {20, 0}});
  handle.SetClosed(false);
  handle.PerformDoubleStroke();
  EXPECT_EQ(handle.Count(), 3);
}

TEST(Ellipse, BothCurveKindsDrawTheSameEllipse) {
  TContour cubic(TBezierCurve::bcCubicCFF);
  Fill(cubic, {{1, 2}});
  cubic.AsEllipse(0, 0, 50, 25);
  ASSERT_EQ(cubic.Count(), 12);
  EXPECT_TRUE(cubic[0]->Coordinate.IsEqual({0, -25}));
  const TDoubleRect box = cubic.CalculateVisualBoundingBox();
  EXPECT_NEAR(box.Left, -50, 1e-9);
  EXPECT_NEAR(box.Right, 50, 1e-9);
  EXPECT_NEAR(std::min(box.Top, box.Bottom), -25, 1e-9);
  EXPECT_NEAR(std::max(box.Top, box.Bottom), 25, 1e-9);
  EXPECT_EQ(cubic.TryGetContourDirection(), TContourDirection::cdClockwise);

  TContour quad(TBezierCurve::bcQuadraticTTF);
  quad.AsEllipse(0, 0, 50, 25);
  ASSERT_EQ(quad.Count(), 16);
  EXPECT_TRUE(quad[0]->Coordinate.IsEqual({0, -25}));
  EXPECT_LT(test::ShapeDistance(cubic, quad), 0.2);
}

}  // namespace
}  // namespace vf
