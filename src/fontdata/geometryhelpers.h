// Fuzzy comparison of doubles, the 3x3 matrix TCM, rectangles, handle
// positions, angles between points and the caret slope of an italic angle.
// Matrices apply to column vectors; every composition multiplies the new
// transform on the right (M := M x T), so calls apply to points in reverse.
#pragma once

#include <cstdint>
#include <string_view>

#include "fontdata/fontdatatypes.h"

namespace vf {

constexpr double kFuzzyEpsilon = 1e-7;
constexpr double kFuzzyCoarseEpsilon = 1e-4;
constexpr double kZeroEpsilon = 1e-12;

inline bool FuzzyEqual(double a, double b) { return (a > b ? a - b : b - a) <= kFuzzyEpsilon; }
inline bool FuzzyEqualCoarse(double a, double b) { return (a > b ? a - b : b - a) <= kFuzzyCoarseEpsilon; }
inline bool FuzzyLessOrEqual(double a, double b) { return a < b || FuzzyEqual(a, b); }
inline bool FuzzyGreaterOrEqual(double a, double b) { return a > b || FuzzyEqual(a, b); }
inline bool FuzzyLess(double a, double b) { return a < b && !FuzzyEqual(a, b); }
inline bool FuzzyGreater(double a, double b) { return a > b && !FuzzyEqual(a, b); }
inline bool IsZero(double x) { return (x < 0 ? -x : x) <= kZeroEpsilon; }
int64_t RoundDouble(double x);

// --- matrices
constexpr TCM kIdentityCM = {1, 0, 0, 0, 1, 0, 0, 0, 1};
void SetIdentityCM(TCM& m);
void MakeCM(TCM& m, double aTranslateX, double aTranslateY, double aM0, double aM4, double aM3, double aM1);
void SetTranslationCM(TCM& m, double aDX, double aDY);
void TranslateCM(TCM& m, double aDX, double aDY);
void TranslateCMByCoordinate(TCM& m, const TCoordinatePoint& p);
void TranslateCMByPoint(TCM& m, const TIntPoint& p);
void ScaleCM(TCM& m, double aSX, double aSY);
void ScaleCMUniform(TCM& m, double aS);
void ScaleCMAboutPoint(TCM& m, const TCoordinatePoint& p, double aSX, double aSY);
void RotateCM(TCM& m, double aAngle);
void SkewCM(TCM& m, double aAngleX, double aAngleY);
void MultiplyCM(const TCM& a, const TCM& b, TCM& c);
void ScaleCMValues(TCM& m, double aFactor);
void RoundCM(TCM& m);

TCoordinatePoint TransformPointByCM(const TCM& m, const TCoordinatePoint& p);
TIntPoint TransformIntPointByCM(const TCM& m, const TIntPoint& p);
double Determinant2(double a, double b, double c, double d);
double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i);
double DeterminantCM(const TCM& m);
void AdjugateCM(TCM& m);
bool InvertCM(TCM& m);
bool IsMirroredCM(const TCM& m);
bool IsIdentityCM(const TCM& m);
bool IsDefaultFontMatrixCM(const TCM& m);
bool SameCM(const TCM& a, const TCM& b);
void DecomposeCM(const TCM& m, double& aTranslateX, double& aTranslateY, double& aScaleX, double& aScaleY,
                 double& aRotation, double& aSkew);
// The split in the order the Glyphs reader composes a component's matrix
// from its pos, angle and scale: a point is scaled, then rotated (radians),
// then moved: m = T(tx, ty) x R(angle) x S(sx, sy). A mirror on both axes
// comes as a scale of -1, -1 and no rotation, a horizontal mirror as scale
// -1, 1. False when m holds a skew that order cannot express (its columns
// are not orthogonal); the values are then the nearest such matrix's.
bool SplitCMToPosScaleAngle(const TCM& m, double& aTranslateX, double& aTranslateY, double& aScaleX,
                            double& aScaleY, double& aAngle);

// --- points
inline TCoordinatePoint MakeCoordinatePoint(double x, double y) { return {x, y}; }
inline TCoordinatePoint PointToCoordinatePoint(const TIntPoint& p) { return {double(p.X), double(p.Y)}; }
TCoordinatePoint CoordinateMidPoint(const TCoordinatePoint& a, const TCoordinatePoint& b);
double CoordinateDistance(const TCoordinatePoint& a, const TCoordinatePoint& b);
TCoordinatePoint ScaleCoordinatePoint(const TCoordinatePoint& p, double f);
TCoordinatePoint ClampCoordinatePoint(const TCoordinatePoint& p);

// --- rectangles
inline TDoubleRect MakeDoubleRect(double l, double t, double r, double b) { return {l, t, r, b}; }
inline TDoubleRect DoubleRectFromPoint(const TCoordinatePoint& p) { return {p.X, p.Y, p.X, p.Y}; }
TDoubleRect UnionDoubleRect(const TDoubleRect& a, const TDoubleRect& b);
TDoubleRect ExtendDoubleRect(const TDoubleRect& r, const TCoordinatePoint& p);
void IncludePointInDoubleRect(const TDoubleRect& r, const TCoordinatePoint& p, TDoubleRect& aResult);
void FourPointBounds(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3,
                     const TCoordinatePoint& p4, TDoubleRect& r);
bool DoubleRectsOverlap(const TDoubleRect& a, const TDoubleRect& b);
TCoordinatePoint DoubleRectCenter(const TDoubleRect& r);
double DoubleRectCenterX(const TDoubleRect& r);
double DoubleRectCenterY(const TDoubleRect& r);
TIntRect DoubleRectToRect(const TDoubleRect& r);
TIntRect DoubleRectToEnclosingRect(const TDoubleRect& r);
inline int32_t GetRectWidth(const TIntRect& r) { return r.Right - r.Left; }
inline int32_t GetRectHeight(const TIntRect& r) { return r.Bottom - r.Top; }

// --- handles
TCoordinatePoint WorkingPointOfDoubleRect(const TDoubleRect& r, TWorkingPoint aHandle);
TIntPoint WorkingPointOfRect(const TIntRect& r, TWorkingPoint aHandle);
TCoordinatePoint CornerOfDoubleRect(const TDoubleRect& r, TCornerKind aCorner);
TWorkingPoint OppositeWorkingPoint(TWorkingPoint aHandle);

// --- angles (from the +y axis towards +x)
double CoordinateAngle(const TCoordinatePoint& p1, const TCoordinatePoint& p2);
double AngleOfPoints(const TIntPoint& p1, const TIntPoint& p2);
double VectorAngleDegrees(const TCoordinatePoint& p1, const TCoordinatePoint& p2);
double TurnAngleDegrees(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3);
double NormalizeAngleDegrees(double a);
double RadToDegNormalized(double r);
double SlopeToAngle(double a, double b);
bool TryStrToSlopeAngle(std::string_view aText, double& aAngle);
// The crossing of two lines, each through two points; false for parallel
// lines or a line without direction.
bool CrossingOfLines(const TLineDouble& aLine1, const TLineDouble& aLine2, TCoordinatePoint& aCrossing);
// The point of a line (through two points) nearest to aPoint.
TCoordinatePoint NearestPointOfLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint);
void LineSlopeIntercept(const TLineDouble& aLine, double& aSlope, double& aIntercept, bool& aVertical);
void ItalicAngleToCaretSlope(int aPrecision, int32_t& aRise, int32_t& aRun, double aItalicAngle);

}  // namespace vf
