// Turning angles, boxes, lengths and directions of contours.
#include <gtest/gtest.h>

#include <sstream>

#include "contourtesthelpers.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using test::Fill;
using test::TPt;

// Goes up the left side first, which is clockwise with y pointing up.
const std::vector<TPt> kClockwiseSquare{{0, 0}, {0, 100}, {100, 100}, {100, 0}};

TEST(Measures, TurningAnglesOfASquare) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, kClockwiseSquare);
  // Four right turns of 90 degrees add up to 360. Clockwise turns count as positive, so the
  // reversed square further down gives -360.
  EXPECT_NEAR(c.CalcContourAngleInternal(), 360, 1e-9);
  EXPECT_NEAR(c.AngleAtIndex(1), 90, 1e-9);
  EXPECT_TRUE(c.AlmostHorizontalOrVerticalAtIndex(1) == false);
  c.InsertNewPointDouble(1, 0, 50, true);  // the middle of the left side
  // AngleAtIndex gives the angle between the two sides that meet at the point, not the turn: a
  // point in the middle of a straight side has 180, where the turn would be 0.
  EXPECT_NEAR(c.AngleAtIndex(1), 180, 1e-9);
  EXPECT_TRUE(c.AlmostHorizontalOrVerticalAtIndex(1));
  EXPECT_EQ(c.TryGetContourDirection(), TContourDirection::cdClockwise);
  c.ChangeDirection();
  EXPECT_NEAR(c.CalcContourAngleInternal(), -360, 1e-9);
  EXPECT_EQ(c.TryGetContourDirection(), TContourDirection::cdCounterClockwise);
}

TEST(Measures, TheThreeBoxes) {
  TContour offs(TBezierCurve::bcQuadraticTTF);
  Fill(offs, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
  // With no on-curve point at all the box is still not empty: the off-curve points, and the
  // implied points midway between them, both reach from 0 to 100.
  const TDoubleRect on = offs.CalculateBoundingBoxOn();
  EXPECT_EQ(on.Left, 0);
  EXPECT_EQ(on.Top, 0);
  EXPECT_EQ(on.Right, 100);
  EXPECT_EQ(on.Bottom, 100);
  // A circle of radius 100 from four quadratic arcs with their controls at the corners.
  TContour circle(TBezierCurve::bcQuadraticTTF);
  Fill(circle, {{0, 100}, {100, 100, false}, {100, 0}, {100, -100, false}, {0, -100}, {-100, -100, false},
                {-100, 0}, {-100, 100, false}});
  const TDoubleRect visual = circle.CalculateVisualBoundingBox(), full = circle.CalculateFullBoundingBox();
  EXPECT_NEAR(visual.Right, 100, 1e-9);
  EXPECT_NEAR(visual.Bottom, 100, 1e-9);
  EXPECT_NEAR(visual.Left, -100, 1e-9);
  EXPECT_EQ(full.Right, 100);
  // A visual box narrower than the control points: an arch.
  TContour arch(TBezierCurve::bcQuadraticTTF);
  Fill(arch, {{0, 0}, {50, 100, false}, {100, 0}});
  // The top of the arch is at t = 0.5, at a height of 0.5 * 100 = 50, while the full box takes in
  // the control point at 100.
  EXPECT_NEAR(arch.CalculateVisualBoundingBox().Bottom, 50, 1e-9);
  EXPECT_EQ(arch.CalculateFullBoundingBox().Bottom, 100);
  // Skewed: the box of the square's mapped corners.
  TContour square(TBezierCurve::bcQuadraticTTF);
  Fill(square, kClockwiseSquare);
  TSkewRecord skew;
  skew.AngleX = 0.5;
  skew.AngleY = 0.2;
  TContour mapped(TBezierCurve::bcQuadraticTTF);
  mapped.Assign(square);
  mapped.TransMatrix(skew.Matrix());
  // The square has on-curve points only, so its full box equals its visual box and can serve as
  // the expected value.
  const TDoubleRect expected = mapped.CalculateFullBoundingBox(), skewed = square.VisualBoundingBoxSkewed(skew);
  EXPECT_NEAR(skewed.Left, expected.Left, 1e-9);
  EXPECT_NEAR(skewed.Right, expected.Right, 1e-9);
  EXPECT_NEAR(skewed.Top, expected.Top, 1e-9);
  EXPECT_NEAR(skewed.Bottom, expected.Bottom, 1e-9);
  // Without this the test would also pass if the skew did nothing, as both boxes would then end at
  // 100.
  EXPECT_NE(skewed.Right, 100);
}

TEST(Measures, Lengths) {
  TContour poly(TBezierCurve::bcQuadraticTTF);
  Fill(poly, {{0, 0}, {3, 4}, {3, 10}});
  // Left closed, the contour would also count the way back from (3, 10) to (0, 0), about 10.44, on
  // top of 5 + 6 = 11.
  poly.SetClosed(false);
  EXPECT_NEAR(poly.CalcContourLength(), 11, 1e-9);
  TContour straight(TBezierCurve::bcQuadraticTTF);
  Fill(straight, {{0, 0}, {50, 0, false}, {100, 0}});
  straight.SetClosed(false);
  EXPECT_NEAR(straight.CalcContourLength(), 100, 1e-9);
  TContour cubicArc(TBezierCurve::bcCubicCFF);  // a quarter circle of radius 100
  Fill(cubicArc, {{0, 100}, {55.228475, 100, false}, {100, 55.228475, false}, {100, 0}});
  cubicArc.SetClosed(false);
  // A quarter of the circumference is 100 * pi / 2 = 157.08; the cubic only approximates the arc,
  // hence the wider tolerance.
  EXPECT_NEAR(cubicArc.CalcContourLength(), 157.08, 0.05);
}

// The direction of every contour of DejaVu Sans against the sign of its area
// by fontTools' AreaPen (negative area = clockwise).
TEST(Measures, DirectionAgreesWithTheAreaOfEveryDejaVuContour) {
  const auto contours = test::DejaVuPeerContours();
  if (contours.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  int checked = 0, wrong = 0;
  for (const auto& c : contours) {
    // A contour without a signed area has no direction to compare.
    if (c.Sign == '0') continue;
    const TContourDirection expected = c.Clockwise() ? TContourDirection::cdClockwise : TContourDirection::cdCounterClockwise;
    // The && raises wrong only on a mismatch, so every mismatch is counted while only the first
    // five are printed.
    if (c.Contour->TryGetContourDirection() != expected && ++wrong <= 5)
      ADD_FAILURE() << "wrong direction: " << c.Contour->ToPath().substr(0, 120);
    ++checked;
  }
  // Fails when only a small part of the contours was loaded, which could otherwise pass unnoticed.
  EXPECT_GT(checked, 7000);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vf
