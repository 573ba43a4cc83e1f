/*
 * Checks the plane geometry helpers: 3x3 matrices, angles, caret slopes and rectangles. Matrices
 * start as the identity and are changed in place by successive calls, so the order of those calls
 * decides the result. Decompositions are checked by their parts or by building the matrix again
 * from them. Angles are in radians or degrees depending on the function, and the tests convert
 * where the two meet.
 */
#include "fontdata/geometryhelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vf {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Matrix, CompositionsApplyInReverseOrderOfTheCalls) {
  // Translate by P, rotate, translate by -P: a rotation about P.
  TCM m = kIdentityCM;
  TranslateCM(m, 10, 0);
  RotateCM(m, kPi / 2);
  TranslateCM(m, -10, 0);
  // The last call acts first: (11, 0) moves to (1, 0), turns to (0, 1) and moves back to (10, 1).
  const TCoordinatePoint p = TransformPointByCM(m, {11, 0});
  EXPECT_NEAR(p.X, 10, 1e-12);
  EXPECT_NEAR(p.Y, 1, 1e-12);

  TCM s = kIdentityCM;
  ScaleCMAboutPoint(s, {100, 100}, 2, 3);
  EXPECT_EQ(TransformPointByCM(s, {100, 100}), (TCoordinatePoint{100, 100}));
  // The offset (1, 1) from the fixed point becomes (2, 3), which gives (102, 103).
  EXPECT_EQ(TransformPointByCM(s, {101, 101}), (TCoordinatePoint{102, 103}));
}

TEST(Matrix, Inversion) {
  TCM tiny{1e-13, 0, 0, 0, 1, 0, 0, 0, 1};
  // A determinant of 1e-13 is treated as singular. The matrix is then set to the identity, so a
  // caller that ignores the result gets no half-inverted values.
  EXPECT_FALSE(InvertCM(tiny));
  EXPECT_TRUE(IsIdentityCM(tiny));
  TCM small{1e-6, 0, 5, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(InvertCM(small));
  // Undoes x * 1e-6 + 5 for x = 3. The tolerance on X is wider because dividing by 1e-6 magnifies
  // rounding errors.
  const TCoordinatePoint p = TransformPointByCM(small, {5 + 1e-6 * 3, 2});
  EXPECT_NEAR(p.X, 3, 1e-6);
  EXPECT_NEAR(p.Y, 2, 1e-12);

  TCM m;
  MakeCM(m, 10, 20, 2, 3, 0.5, 0.25);
  TCM inv = m, product;
  ASSERT_TRUE(InvertCM(inv));
  MultiplyCM(m, inv, product);
  EXPECT_TRUE(SameCM(product, kIdentityCM));
}

TEST(Matrix, DecomposeFoldsMirrorsIntoNegativeScales) {
  double tx, ty, sx, sy, rot, skew;
  DecomposeCM({-1, 0, 0, 0, 1, 0, 0, 0, 1}, tx, ty, sx, sy, rot, skew);
  // A mirror in X could also be read as a half turn with Y flipped; the decomposition must choose
  // no rotation and a negative X scale.
  EXPECT_EQ(rot, 0);
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(sy, 1);
  TCM m = kIdentityCM;
  TranslateCM(m, 5, 6);
  RotateCM(m, 0.3);
  ScaleCM(m, 2, 3);
  DecomposeCM(m, tx, ty, sx, sy, rot, skew);
  EXPECT_NEAR(tx, 5, 1e-12);
  EXPECT_NEAR(ty, 6, 1e-12);
  EXPECT_NEAR(sx, 2, 1e-12);
  EXPECT_NEAR(sy, 3, 1e-12);
  EXPECT_NEAR(rot, 0.3, 1e-12);
  EXPECT_NEAR(skew, 0, 1e-12);
  EXPECT_TRUE(IsMirroredCM({-1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_TRUE(IsDefaultFontMatrixCM({0.001, 0, 0, 0, 0.001, 0, 0, 0, 1}));
}

// The split in the order the Glyphs reader builds a component's matrix: every
// translation, scale and rotation comes back, unevenly scaled and mirrored
// ones included; a skew does not split.
TEST(Matrix, SplitInTheGlyphsReaderOrder) {
  struct TCase {
    double Tx, Ty, Sx, Sy, Degrees;
  };
  const TCase cases[] = {{0, 0, 1, 1, 0},      {5, -6, 2, 0.5, 30},  {100, 20, -1, 1, 0},  {0, 0, 1, -1, 0},
                         {0, 0, -1, -1, 0},    {7, 8, 0.3, 3, -135}, {0, 0, 1, 1, 90},     {1, 2, 2, -0.5, 170},
                         {0, 0, 0, 2, 45}};
  // Only the translation is compared directly. Scale and angle may come back in another form, as
  // scales of -1 and -1 without rotation equal a half turn, so the rebuilt matrix is compared
  // instead.
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Sx << " " << c.Sy << " " << c.Degrees);
    TCM m = kIdentityCM;
    TranslateCM(m, c.Tx, c.Ty);
    RotateCM(m, c.Degrees * std::numbers::pi / 180);
    ScaleCM(m, c.Sx, c.Sy);
    double tx, ty, sx, sy, angle;
    ASSERT_TRUE(SplitCMToPosScaleAngle(m, tx, ty, sx, sy, angle));
    TCM again = kIdentityCM;
    TranslateCM(again, tx, ty);
    // The split returns radians, which RotateCM takes directly; only the table above is in
    // degrees.
    RotateCM(again, angle);
    ScaleCM(again, sx, sy);
    EXPECT_TRUE(SameCM(again, m));
    EXPECT_NEAR(tx, c.Tx, 1e-12);
    EXPECT_NEAR(ty, c.Ty, 1e-12);
  }
  double tx, ty, sx, sy, angle;
  ASSERT_TRUE(SplitCMToPosScaleAngle({-1, 0, 0, 0, 1, 0, 0, 0, 1}, tx, ty, sx, sy, angle));
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(sy, 1);
  EXPECT_FALSE(SplitCMToPosScaleAngle({1, 0.5, 0, 0, 1, 0, 0, 0, 1}, tx, ty, sx, sy, angle));
  // The order matters: scaled after the rotation, no split of this order.
  TCM m = kIdentityCM;
  ScaleCM(m, 2, 0.5);
  RotateCM(m, 0.5);
  EXPECT_FALSE(SplitCMToPosScaleAngle(m, tx, ty, sx, sy, angle));
}

TEST(Matrix, RoundCMKeepsFiveDecimals) {
  TCM m{0.707106781, 1.000004, 0, 0, 1, 0, 0, 0, 1};
  RoundCM(m);
  EXPECT_EQ(m[0], 0.70711);
  EXPECT_EQ(m[1], 1.0);
}

TEST(Angles, DirectionsFromTheVertical) {
  // Angles start at the positive Y axis and grow clockwise, so the positive X direction is a
  // quarter turn. Two equal points give 0.
  EXPECT_DOUBLE_EQ(CoordinateAngle({0, 0}, {1, 0}), kPi / 2);
  EXPECT_DOUBLE_EQ(CoordinateAngle({0, 0}, {0, -1}), kPi);
  EXPECT_DOUBLE_EQ(CoordinateAngle({0, 0}, {-1, 0}), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(CoordinateAngle({0, 0}, {0, 0}), 0);
  // The degree form is signed: the direction that is 270 degrees above comes out as -90.
  EXPECT_DOUBLE_EQ(VectorAngleDegrees({0, 0}, {-1, 0}), -90);
  EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {0, 1}, {1, 1}), 90);  // a right turn is clockwise
  EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {0, 1}, {-1, 1}), -90);
  // The two ends of the range are the same direction, and 180 is the one kept.
  EXPECT_DOUBLE_EQ(NormalizeAngleDegrees(-180), 180);
  double a = 1;
  // A zero after the slash is answered with 90 and not divided by.
  EXPECT_TRUE(TryStrToSlopeAngle("1/0", a));
  EXPECT_EQ(a, 90);
  EXPECT_TRUE(TryStrToSlopeAngle("0/5", a));
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(TryStrToSlopeAngle(" 2 / 1 ", a));
  // The result is minus the arctangent of 2/1, and blanks around the numbers are ignored.
  EXPECT_NEAR(a, -63.435, 1e-3);
  EXPECT_FALSE(TryStrToSlopeAngle("1/2/3", a));
  EXPECT_FALSE(TryStrToSlopeAngle("a/1", a));
  // A refused text leaves 0 in the output, not the earlier -63.435.
  EXPECT_EQ(a, 0);
}

TEST(Angles, ItalicAngleToCaretSlope) {
  int32_t rise, run;
  ItalicAngleToCaretSlope(1000, rise, run, -12);
  EXPECT_GT(run, 0);
  EXPECT_LE(run, 1000);
  EXPECT_LE(rise, 1000);
  const double target = std::tan(12 * kPi / 180);
  const double err = std::fabs(double(run) / rise - target);
  // For each denominator only the numerators just below and above target * d can be closest, so
  // testing those two covers every fraction within the bound. The 1e-15 allows for floating-point
  // rounding.
  for (int d = 1; d <= 1000; ++d)  // no fraction within the bounds is closer
    for (int n = static_cast<int>(std::floor(target * d)); n <= std::ceil(target * d) && n <= 1000; ++n)
      if (n >= 0) {
        EXPECT_GE(std::fabs(double(n) / d - target) + 1e-15, err) << n << "/" << d;
      }
  // An angle too close to upright and one beyond the accepted range both fall back to a vertical
  // caret, rise 1 and run 0.
  for (double angle : {0.00005, 61.0}) {
    ItalicAngleToCaretSlope(1000, rise, run, angle);
    EXPECT_EQ(std::pair(rise, run), std::pair(1, 0));
  }
  ItalicAngleToCaretSlope(1000, rise, run, 60);
  EXPECT_NE(run, 0);
  EXPECT_LT(run, 0);  // a backslanted 60 degrees runs the other way
}

TEST(Rectangles, HandlesAndOverlap) {
  const TDoubleRect r{0, 0, 10, 20};
  EXPECT_EQ(WorkingPointOfDoubleRect(r, TWorkingPoint::wpRight), (TCoordinatePoint{10, 10}));
  EXPECT_EQ(WorkingPointOfDoubleRect(r, TWorkingPoint::wpControlPoint), (TCoordinatePoint{0, 0}));
  EXPECT_EQ(WorkingPointOfRect({0, 0, 11, 21}, TWorkingPoint::wpLeftTop), (TIntPoint{0, 21}));
  // The exact centre is (5.5, 10.5); integer rectangles drop the halves.
  EXPECT_EQ(WorkingPointOfRect({0, 0, 11, 21}, TWorkingPoint::wpCenter), (TIntPoint{5, 10}));
  EXPECT_EQ(CornerOfDoubleRect(r, TCornerKind::ckRightTop), (TCoordinatePoint{10, 20}));
  EXPECT_EQ(OppositeWorkingPoint(TWorkingPoint::wpRightTop), TWorkingPoint::wpLeftBottom);
  // The centre has no opposite handle, so callers must expect wpNone.
  EXPECT_EQ(OppositeWorkingPoint(TWorkingPoint::wpCenter), TWorkingPoint::wpNone);
  EXPECT_TRUE(DoubleRectsOverlap({0, 0, 1, 1}, {1, 0, 2, 1}));  // a shared edge
  EXPECT_FALSE(DoubleRectsOverlap({0, 0, 1, 1}, {1.001, 0, 2, 1}));
  // Each side is rounded outwards: -0.2 goes down to -1 and 1.1 up to 2, so the integer rectangle
  // covers the original.
  EXPECT_EQ(DoubleRectToEnclosingRect({0.2, -0.2, 1.1, 1.9}), (TIntRect{0, -1, 2, 2}));
  EXPECT_TRUE(r.Contains(TCoordinatePoint{10, 20}));
  // With the last argument true, corners given in the wrong order are sorted.
  EXPECT_EQ(TDoubleRect::Create({5, 5}, {0, 0}, true), (TDoubleRect{0, 0, 5, 5}));
}

}  // namespace
}  // namespace vf
