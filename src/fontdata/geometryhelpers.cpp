/*
 * Computes plane geometry on doubles: 3x3 matrices, bounding rectangles and their handle points,
 * directions and turns, line crossings, and the integer ratio of a caret slope. The functions keep
 * no state and hand results back by value or through reference parameters. Translation, scaling,
 * rotation and skew go through ComposeRight, so the transform added last acts first on a point.
 * InvertCM joins the determinant, the adjugate and the scaling of values. Matrix angles are
 * radians from +x towards +y, whereas CoordinateAngle and VectorAngleDegrees count from +y towards
 * +x.
 */
#include "fontdata/geometryhelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/integerlist.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"

namespace vf {

int64_t RoundDouble(double x) { return Round(x); }

void SetIdentityCM(TCM& m) { m = kIdentityCM; }

// The scale factors m0 and m4 come before the off-diagonal values, and m3 comes before m1, so the
// arguments are not in matrix order.
void MakeCM(TCM& m, double tx, double ty, double m0, double m4, double m3, double m1) {
  m = {m0, m1, tx, m3, m4, ty, 0, 0, 1};
}

// Row-major product a x b. c is written while a and b are still being read, so it must be a
// different matrix from both.
void MultiplyCM(const TCM& a, const TCM& b, TCM& c) {
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) c[r * 3 + k] = a[r * 3] * b[k] + a[r * 3 + 1] * b[3 + k] + a[r * 3 + 2] * b[6 + k];
}

namespace {
void ComposeRight(TCM& m, const TCM& t) {
  // The product needs its own matrix, because m is an operand of it.
  TCM r;
  MultiplyCM(m, t, r);
  m = r;
}
}  // namespace

void SetTranslationCM(TCM& m, double dx, double dy) {
  SetIdentityCM(m);
  TranslateCM(m, dx, dy);
}
// After ScaleCM(2, 2) on the identity, a translation by (10, 0) takes the point (1, 0) first to 11
// and then to 22.
void TranslateCM(TCM& m, double dx, double dy) { ComposeRight(m, {1, 0, dx, 0, 1, dy, 0, 0, 1}); }
void TranslateCMByCoordinate(TCM& m, const TCoordinatePoint& p) { TranslateCM(m, p.X, p.Y); }
void TranslateCMByPoint(TCM& m, const TIntPoint& p) { TranslateCM(m, p.X, p.Y); }
void ScaleCM(TCM& m, double sx, double sy) { ComposeRight(m, {sx, 0, 0, 0, sy, 0, 0, 0, 1}); }
void ScaleCMUniform(TCM& m, double s) { ScaleCM(m, s, s); }
// Read from the last call up: p moves to the origin, the scaling happens there, and the origin
// moves back to p. This keeps p fixed under the scaling.
void ScaleCMAboutPoint(TCM& m, const TCoordinatePoint& p, double sx, double sy) {
  TranslateCM(m, p.X, p.Y);
  ScaleCM(m, sx, sy);
  TranslateCM(m, -p.X, -p.Y);
}
void RotateCM(TCM& m, double a) {
  const double c = std::cos(a), s = std::sin(a);
  ComposeRight(m, {c, -s, 0, s, c, 0, 0, 0, 1});
}
void SkewCM(TCM& m, double ax, double ay) { ComposeRight(m, {1, std::tan(ax), 0, std::tan(ay), 1, 0, 0, 0, 1}); }
// Multiplies all nine values, the bottom row included, as InvertCM needs for dividing by the
// determinant. It is not a geometric scaling; ScaleCM does that.
void ScaleCMValues(TCM& m, double f) {
  for (auto& v : m) v *= f;
}
// Keeps five decimals: 0.123456 becomes 0.12346, and values below 0.000005 in size vanish.
void RoundCM(TCM& m) {
  for (auto& v : m) v = RoundHalfEven(v * 100000.0) / 100000.0;
}

// Takes the bottom row to be 0, 0, 1: it is not read and there is no division by a third
// coordinate.
TCoordinatePoint TransformPointByCM(const TCM& m, const TCoordinatePoint& p) {
  return {m[0] * p.X + m[1] * p.Y + m[2], m[3] * p.X + m[4] * p.Y + m[5]};
}

TIntPoint TransformIntPointByCM(const TCM& m, const TIntPoint& p) {
  const TCoordinatePoint r = TransformPointByCM(m, PointToCoordinatePoint(p));
  return {Round32(r.X), Round32(r.Y)};
}

double Determinant2(double a, double b, double c, double d) { return a * d - b * c; }
double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * Determinant2(e, f, h, i) - b * Determinant2(d, f, g, i) + c * Determinant2(d, e, g, h);
}
double DeterminantCM(const TCM& m) { return Determinant3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]); }

void AdjugateCM(TCM& m) {
  // Each new value needs several old ones, so the minors are taken from a copy.
  const TCM a = m;
  m = {Determinant2(a[4], a[5], a[7], a[8]),  -Determinant2(a[1], a[2], a[7], a[8]), Determinant2(a[1], a[2], a[4], a[5]),
       -Determinant2(a[3], a[5], a[6], a[8]), Determinant2(a[0], a[2], a[6], a[8]),  -Determinant2(a[0], a[2], a[3], a[5]),
       Determinant2(a[3], a[4], a[6], a[7]),  -Determinant2(a[0], a[1], a[6], a[7]), Determinant2(a[0], a[1], a[3], a[4])};
}

// The inverse is the adjugate divided by the determinant. A determinant within 1e-12 of zero
// counts as singular: m then becomes the identity and the result is false, so the old matrix is
// lost either way.
bool InvertCM(TCM& m) {
  // Must come before AdjugateCM, which overwrites m.
  const double det = DeterminantCM(m);
  if (IsZero(det)) {
    SetIdentityCM(m);
    return false;
  }
  AdjugateCM(m);
  ScaleCMValues(m, 1.0 / det);
  return true;
}

// A negative determinant of the upper left 2x2 part means the orientation flips. Values within
// 1e-7 of zero do not count as negative, so a mirrored matrix with very small scales goes
// unreported.
bool IsMirroredCM(const TCM& m) { return FuzzyLess(m[0] * m[4] - m[1] * m[3], 0); }
bool IsIdentityCM(const TCM& m) { return m == kIdentityCM; }
// Compares exactly, as IsIdentityCM does; SameCM is the one that allows a difference of 1e-7 in
// each value.
bool IsDefaultFontMatrixCM(const TCM& m) { return m == TCM{0.001, 0, 0, 0, 0.001, 0, 0, 0, 1}; }
bool SameCM(const TCM& a, const TCM& b) {
  for (int i = 0; i < 9; ++i)
    if (!FuzzyEqual(a[i], b[i])) return false;
  return true;
}

// Takes rotation and sx from the first column, then sy as the determinant over sx, so a mirror
// shows up as a negative sy. The skew is an angle, from the dot product of the two columns over
// the squared length of the first.
void DecomposeCM(const TCM& m, double& tx, double& ty, double& sx, double& sy, double& rot, double& skew) {
  tx = m[2];
  ty = m[5];
  rot = std::atan2(m[3], m[0]);
  sx = std::sqrt(m[0] * m[0] + m[3] * m[3]);
  // Without a first column there is nothing to divide by, so sy becomes the plain length of the
  // second and no skew is reported.
  if (FuzzyEqual(sx, 0)) {
    sy = std::sqrt(m[1] * m[1] + m[4] * m[4]);
    skew = 0;
  } else {
    sy = (m[0] * m[4] - m[3] * m[1]) / sx;
    skew = std::atan2(m[0] * m[1] + m[3] * m[4], m[0] * m[0] + m[3] * m[3]);
  }
  // Turns a half turn with a mirror into a plain mirror: for m0 = -2, m4 = 3 the steps above give
  // rot = pi, sx = 2, sy = -3, which becomes 0, -2, 3.
  if (FuzzyEqual(rot, std::numbers::pi) && (sx < 0 || sy < 0)) {
    rot = 0;
    sx = -sx;
    sy = -sy;
  }
}

bool SplitCMToPosScaleAngle(const TCM& m, double& tx, double& ty, double& sx, double& sy, double& angle) {
  tx = m[2];
  ty = m[5];
  sx = std::hypot(m[0], m[3]);
  if (FuzzyEqual(sx, 0)) {
    // The first column is empty: the rotation comes from the second.
    sx = 0;
    sy = std::hypot(m[1], m[4]);
    angle = FuzzyEqual(sy, 0) ? 0 : std::atan2(-m[1], m[4]);
    return true;
  }
  // Column 0 is sx (cos, sin), column 1 sy (-sin, cos).
  angle = std::atan2(m[3], m[0]);
  const double c = std::cos(angle), s = std::sin(angle);
  // Projects the second column on the rotated y axis (-sin, cos). What is left over after this
  // projection is the skew that exact measures.
  sy = m[4] * c - m[1] * s;
  const double scale = std::max({1.0, std::fabs(sx), std::fabs(sy)});
  // Matrices read from files carry a few decimals only: a skew below that
  // is none (a hundredth of a unit over a thousand units).
  const bool exact = std::fabs(m[1] + sy * s) + std::fabs(m[4] - sy * c) <= 1e-5 * scale;
  // The half turn is folded only after exact is known, because that test needs sy with the sign
  // that fits c and s. Both signs of pi are caught, as atan2 can return either.
  if (std::fabs(std::fabs(angle) - std::numbers::pi) < 1e-12) {
    angle = 0;
    sx = -sx;
    sy = -sy;
  }
  return exact;
}

// --- points

TCoordinatePoint CoordinateMidPoint(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}
double CoordinateDistance(const TCoordinatePoint& a, const TCoordinatePoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }
TCoordinatePoint ScaleCoordinatePoint(const TCoordinatePoint& p, double f) { return {p.X * f, p.Y * f}; }
TCoordinatePoint ClampCoordinatePoint(const TCoordinatePoint& p) {
  return {std::clamp(p.X, -16384.0, 16383.0), std::clamp(p.Y, -16384.0, 16383.0)};
}

// --- rectangles

TDoubleRect UnionDoubleRect(const TDoubleRect& a, const TDoubleRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
TDoubleRect ExtendDoubleRect(const TDoubleRect& r, const TCoordinatePoint& p) {
  return {std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X), std::max(r.Bottom, p.Y)};
}
// aResult may be r itself, since the new rectangle is complete before it is assigned.
void IncludePointInDoubleRect(const TDoubleRect& r, const TCoordinatePoint& p, TDoubleRect& aResult) {
  aResult = ExtendDoubleRect(r, p);
}
void FourPointBounds(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3,
                     const TCoordinatePoint& p4, TDoubleRect& r) {
  r = DoubleRectFromPoint(p1);
  r = ExtendDoubleRect(ExtendDoubleRect(ExtendDoubleRect(r, p2), p3), p4);
}
// Rectangles that only touch, or lie up to 1e-7 apart, count as overlapping.
bool DoubleRectsOverlap(const TDoubleRect& a, const TDoubleRect& b) {
  return FuzzyLessOrEqual(std::max(a.Left, b.Left), std::min(a.Right, b.Right)) &&
         FuzzyLessOrEqual(std::max(a.Top, b.Top), std::min(a.Bottom, b.Bottom));
}
TCoordinatePoint DoubleRectCenter(const TDoubleRect& r) { return r.CenterPoint(); }
double DoubleRectCenterX(const TDoubleRect& r) { return (r.Left + r.Right) / 2; }
double DoubleRectCenterY(const TDoubleRect& r) { return (r.Top + r.Bottom) / 2; }
// Rounds each edge to the nearest integer, so the result can cut into r: edges 0.4 and 10.4 become
// 0 and 10, where DoubleRectToEnclosingRect gives 0 and 11.
TIntRect DoubleRectToRect(const TDoubleRect& r) { return {Round32(r.Left), Round32(r.Top), Round32(r.Right), Round32(r.Bottom)}; }
TIntRect DoubleRectToEnclosingRect(const TDoubleRect& r) {
  return {static_cast<int32_t>(std::floor(r.Left)), static_cast<int32_t>(std::floor(r.Top)),
          static_cast<int32_t>(std::ceil(r.Right)), static_cast<int32_t>(std::ceil(r.Bottom))};
}

// --- handles

TCoordinatePoint WorkingPointOfDoubleRect(const TDoubleRect& r, TWorkingPoint h) {
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  switch (h) {
    case TWorkingPoint::wpLeftTop: return {r.Left, r.Top};
    case TWorkingPoint::wpTop: return {cx, r.Top};
    case TWorkingPoint::wpRightTop: return {r.Right, r.Top};
    case TWorkingPoint::wpRight: return {r.Right, cy};
    case TWorkingPoint::wpRightBottom: return {r.Right, r.Bottom};
    case TWorkingPoint::wpBottom: return {cx, r.Bottom};
    case TWorkingPoint::wpLeftBottom: return {r.Left, r.Bottom};
    case TWorkingPoint::wpLeft: return {r.Left, cy};
    case TWorkingPoint::wpCenter: return {cx, cy};
    default: return {};
  }
}

// The top handles lie on r.Bottom, as in CornerOfDoubleRect, whereas WorkingPointOfDoubleRect puts
// them on r.Top. The same handle thus means different edges in the two functions.
TIntPoint WorkingPointOfRect(const TIntRect& r, TWorkingPoint h) {
  const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;  // integer halves toward zero
  switch (h) {
    case TWorkingPoint::wpLeftTop: return {r.Left, r.Bottom};
    case TWorkingPoint::wpTop: return {cx, r.Bottom};
    case TWorkingPoint::wpRightTop: return {r.Right, r.Bottom};
    case TWorkingPoint::wpRight: return {r.Right, cy};
    case TWorkingPoint::wpRightBottom: return {r.Right, r.Top};
    case TWorkingPoint::wpBottom: return {cx, r.Top};
    case TWorkingPoint::wpLeftBottom: return {r.Left, r.Top};
    case TWorkingPoint::wpLeft: return {r.Left, cy};
    case TWorkingPoint::wpCenter: return {cx, cy};
    default: return {};
  }
}

TCoordinatePoint CornerOfDoubleRect(const TDoubleRect& r, TCornerKind c) {
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  switch (c) {
    case TCornerKind::ckLeftTop: return {r.Left, r.Bottom};
    case TCornerKind::ckTop: return {cx, r.Bottom};
    case TCornerKind::ckRightTop: return {r.Right, r.Bottom};
    case TCornerKind::ckLeft: return {r.Left, cy};
    case TCornerKind::ckMiddle: return {cx, cy};
    case TCornerKind::ckRight: return {r.Right, cy};
    case TCornerKind::ckLeftBottom: return {r.Left, r.Top};
    case TCornerKind::ckBottom: return {cx, r.Top};
    case TCornerKind::ckRightBottom: return {r.Right, r.Top};
  }
  return {};
}

// The centre has no opposite and yields wpNone, like any other value not listed.
TWorkingPoint OppositeWorkingPoint(TWorkingPoint h) {
  using W = TWorkingPoint;
  switch (h) {
    case W::wpLeftTop: return W::wpRightBottom;
    case W::wpRightBottom: return W::wpLeftTop;
    case W::wpTop: return W::wpBottom;
    case W::wpBottom: return W::wpTop;
    case W::wpRightTop: return W::wpLeftBottom;
    case W::wpLeftBottom: return W::wpRightTop;
    case W::wpRight: return W::wpLeft;
    case W::wpLeft: return W::wpRight;
    default: return W::wpNone;
  }
}

// --- angles

double CoordinateAngle(const TCoordinatePoint& p1, const TCoordinatePoint& p2) {
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  if (dx == 0 && dy == 0) return 0;
  if (dy == 0) return dx > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  double t = std::atan(dx / dy);
  if (dy < 0) t += std::numbers::pi;
  return t;
}

double AngleOfPoints(const TIntPoint& p1, const TIntPoint& p2) {
  return CoordinateAngle(PointToCoordinatePoint(p1), PointToCoordinatePoint(p2));
}

// Degrees, with 0 straight up and 90 to the right. Equal points fall into the flat case and give
// 90, unlike the 0 of CoordinateAngle.
double VectorAngleDegrees(const TCoordinatePoint& p1, const TCoordinatePoint& p2) {
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  if (std::fabs(dy) <= 1e-12) return dx >= 0 ? 90 : -90;
  return std::atan2(dx, dy) * 180 / std::numbers::pi;
}

double TurnAngleDegrees(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3) {
  auto dir = [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    if (std::fabs(dy) < 1e-8) return dx >= 0 ? 90.0 : -90.0;
    return std::atan2(dx, dy) * 180 / std::numbers::pi;
  };
  // Positive for a turn from +y towards +x: (0,0), (0,10), (10,10) goes from 0 to 90 and gives 90.
  // Directions of 170 and -170 differ by -340, which folds to 20.
  double d = dir(p2, p3) - dir(p1, p2);
  if (d <= -180) d += 360;
  else if (d > 180) d -= 360;
  return d;
}

// Adds or takes off one full turn at most, so the result lies above -180 and up to 180 only for
// inputs above -540 and up to 540; 725 gives 365.
double NormalizeAngleDegrees(double a) {
  if (a <= -180) return a + 360;
  if (a > 180) return a - 360;
  return a;
}

double RadToDegNormalized(double r) { return NormalizeAngleDegrees(r * 180 / std::numbers::pi); }

double SlopeToAngle(double a, double b) {
  if (a != 0 && b != 0) return -std::atan(b / a) * 180 / std::numbers::pi;
  if (b != 0) return 90;
  return 0;
}

// Accepts two integers around exactly one slash. "1/4" gives -atan(1/4), about -14.04 degrees,
// "1/0" gives 90, and aAngle is 0 on failure.
bool TryStrToSlopeAngle(std::string_view aText, double& aAngle) {
  aAngle = 0;
  const auto slash = aText.find('/');
  if (slash == std::string_view::npos || aText.find('/', slash + 1) != std::string_view::npos) return false;
  int32_t p, q;
  if (!TryStrToInt(Trim(aText.substr(0, slash)), p) || !TryStrToInt(Trim(aText.substr(slash + 1)), q)) return false;
  aAngle = SlopeToAngle(q, p);
  return true;
}

bool CrossingOfLines(const TLineDouble& aLine1, const TLineDouble& aLine2, TCoordinatePoint& aCrossing) {
  const double d1x = aLine1[1].X - aLine1[0].X, d1y = aLine1[1].Y - aLine1[0].Y;
  const double d2x = aLine2[1].X - aLine2[0].X, d2y = aLine2[1].Y - aLine2[0].Y;
  const double d = d1x * d2y - d1y * d2x;
  // Parallel, the same line, or a line without direction: no crossing.
  if (FuzzyEqual(d, 0)) return false;
  // Position along the first line in units of its length, not limited to 0..1, so the crossing may
  // lie beyond the given points. For (0,0)-(10,0) and (5,-5)-(5,5), d is 100 and t is 0.5, giving
  // (5, 0).
  const double t = ((aLine2[0].X - aLine1[0].X) * d2y - (aLine2[0].Y - aLine1[0].Y) * d2x) / d;
  aCrossing = {aLine1[0].X + t * d1x, aLine1[0].Y + t * d1y};
  return true;
}

TCoordinatePoint NearestPointOfLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint) {
  const double dx = aLine[1].X - aLine[0].X, dy = aLine[1].Y - aLine[0].Y;
  const double length2 = dx * dx + dy * dy;
  if (length2 <= kZeroEpsilon) return aLine[0];
  // Projection onto the direction of the line; t is not limited to 0..1 either.
  const double t = ((aPoint.X - aLine[0].X) * dx + (aPoint.Y - aLine[0].Y) * dy) / length2;
  return {aLine[0].X + t * dx, aLine[0].Y + t * dy};
}

// For a vertical line only aVertical is set, so callers must test it before using the slope or
// intercept.
void LineSlopeIntercept(const TLineDouble& l, double& aSlope, double& aIntercept, bool& aVertical) {
  if (std::fabs(l[1].X - l[0].X) <= 1e-8) {
    aVertical = true;
    return;
  }
  aVertical = false;
  aSlope = (l[1].Y - l[0].Y) / (l[1].X - l[0].X);
  aIntercept = l[0].Y - l[0].X * aSlope;
}

// Finds the fraction aRun / aRise closest to the tangent of the angle by narrowing an interval of
// fractions. The rise stays positive and the run takes the sign opposite to the angle: -45 gives 1
// and 1. Angles near zero or steeper than 60 degrees give an upright caret.
void ItalicAngleToCaretSlope(int aPrecision, int32_t& aRise, int32_t& aRun, double aAngle) {
  if (FuzzyEqualCoarse(aAngle, 0) || std::fabs(aAngle) > 60) {
    aRise = 1;
    aRun = 0;
    return;
  }
  // The upper limit is the largest signed 16-bit value.
  const int64_t precision = std::clamp(aPrecision, 1000, 32767);
  const double t = std::tan(-aAngle * std::numbers::pi / 180);
  const double c = std::fabs(t);
  int64_t bestN = Round(c), bestD = 1;
  double bestErr = std::fabs(c - static_cast<double>(bestN));
  int64_t loN = static_cast<int64_t>(std::trunc(c)), loD = 1, hiN = loN + 1, hiD = 1;
  for (;;) {
    // The mediant lies between both bounds and replaces the one on its side of c. For c = 0.3 the
    // steps are 1/2, 1/3, 1/4, 2/7, 3/10. Its denominator grows every time, so the loop ends.
    const int64_t mN = loN + hiN, mD = loD + hiD;
    if (mD > precision || mN > precision) break;
    const double m = static_cast<double>(mN) / static_cast<double>(mD);
    const double err = std::fabs(c - m);
    // The strict comparison keeps the earlier, smaller fraction when errors tie.
    if (err < bestErr) bestErr = err, bestN = mN, bestD = mD;
    if (c > m) loN = mN, loD = mD;
    else hiN = mN, hiD = mD;
  }
  aRun = static_cast<int32_t>(t < 0 ? -bestN : bestN);
  aRise = static_cast<int32_t>(bestD);
}

}  // namespace vf
