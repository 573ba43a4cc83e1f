// Curve conversion and measurement: inflections of cubics, arc lengths, the
// exact quadratic-to-cubic conversion and the approximation of a cubic by
// quadratic pieces within a tolerance.
#pragma once

#include <array>

#include "geometry/bezier.h"
#include "geometry/intersecting.h"

namespace vf {

class TContour;

struct TQuadraticApproximation {
  bool Found = false;
  TCoordinatePoint Control;
  double Error = 0;
};

// The cubic moved and rotated so that it starts at the origin and ends on the X axis.
std::array<TCoordinatePoint, 4> AlignCubic(const TBezierCubic& aCubic);
// Appends the inflection parameters within 0.01 .. 0.99; true when any was found.
bool CubicInflections(const TBezierCubic& aCubic, TExtremes& aExtremes);
// Sum of 1000 chords of the curve given by power-basis coefficients (index = power).
double PolynomialArcLength(const std::array<double, 4>& aX, const std::array<double, 4>& aY);
double QuadraticLength(const TBezierQuadratic& aQuadratic);
double CubicLength(const TBezierCubic& aCubic);
void QuadToCubicBezier(const TCoordinatePoint& aStart, const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd,
                       TBezierCubic& aCubic);
TCoordinatePoint StartTangentControl(const TBezierCubic& aCubic);
TCoordinatePoint EndTangentControl(const TBezierCubic& aCubic);
bool TangentIntersection(const TBezierCubic& aCubic, TCoordinatePoint& aCrossPoint);
double QuadraticApproximationError(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aLimit);
TQuadraticApproximation ApproximateCubicByQuadratic(const TBezierCubic& aCubic, double aTolerance);
// Appends the cubic as quadratic pieces (on-curve start, off-curve control per
// piece), split at inflections; the cubic's end is left to the next segment.
void AddCubicAsQuadratics(TContour& aContour, const TBezierCubic& aCubic, double aTolerance);
// The smallest number of equal-parameter pieces (1..20) that approximates the
// cubic within the tolerance; 21 when none does.
int QuadraticPieceCount(const TBezierCubic& aCubic, double aTolerance);
void AddCubicAsQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, int aPieces, double aTolerance);

}  // namespace vf
