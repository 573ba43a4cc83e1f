// Quadratic and cubic Bezier curves along their own polynomial: evaluation,
// splitting, sub-curves, extension, the smoothness of an on-curve point and the
// handle constructions for smooth points. Same point within m means
// |dX| < m and |dY| < m, strictly per axis.
#pragma once

#include <array>

#include "fontdata/fontdatatypes.h"

namespace vf {

struct TBezierQuadratic {
  TCoordinatePoint PointA, PointB, PointC;  // start, control, end
  // Length of the control polygon, not of the arc.
  double Length() const;
  void Swap();
};

struct TBezierCubic {
  TCoordinatePoint PointA, PointB, PointC, PointD;  // start, two controls, end
  void Swap();
};

using TSplitQuadratic = std::array<TCoordinatePoint, 5>;  // halves: [0..2] and [2..4]
using TSplitCubic = std::array<TCoordinatePoint, 7>;      // halves: [0..3] and [3..6]

// --- points and lines
TCoordinatePoint MirrorPointAround(const TCoordinatePoint& aCenter, const TCoordinatePoint& aPoint);
TCoordinatePoint PointBeyond(const TCoordinatePoint& aA, const TCoordinatePoint& aB, double aDistance);
bool PointsCollinear(const TCoordinatePoint& aP1, const TCoordinatePoint& aP2, const TCoordinatePoint& aP3);
bool QuadraticIsStraight(const TBezierQuadratic& aCurve);
bool CubicIsStraight(const TBezierCubic& aCurve);
TCoordinatePoint SmoothHandlePosition(const TCoordinatePoint& aHandle, const TCoordinatePoint& aCenter,
                                      const TCoordinatePoint& aOpposite);
// 0 corner, 1 tangent-continuous (G1), 2 mirrored handles (C1), judged on aP.
int PointSmoothness(const TCoordinatePoint& aP, const TCoordinatePoint& aCenter, const TCoordinatePoint& aQ);

// --- quadratic curves
TCoordinatePoint QuadraticPointAt(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                  const TCoordinatePoint& aP2, double aT);
TCoordinatePoint QuadraticPointAt(const TBezierQuadratic& aCurve, double aT);
TSplitQuadratic SplitQuadraticAt(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                 const TCoordinatePoint& aP2, double aT);
TSplitQuadratic SplitQuadraticAt(const TBezierQuadratic& aCurve, double aT);
TBezierQuadratic QuadraticSubCurve(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                   const TCoordinatePoint& aP2, double aT1, double aT2);
// The same parabola over the parameter range 0..2.
TBezierQuadratic ExtendQuadratic(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                 const TCoordinatePoint& aP2);
TCoordinatePoint QuadraticPointNearStart(const TBezierQuadratic& aCurve);
TCoordinatePoint QuadraticPointNearEnd(const TBezierQuadratic& aCurve);

// --- cubic curves
TCoordinatePoint CubicPointAt(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1, const TCoordinatePoint& aP2,
                              const TCoordinatePoint& aP3, double aT);
TCoordinatePoint CubicPointAt(const TBezierCubic& aCurve, double aT);
TSplitCubic SplitCubicAt(const TBezierCubic& aCurve, double aT);
// The piece between aT1 and aT2 by blossoming; parameters outside 0..1 extrapolate.
TBezierCubic CubicSubCurve(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1, const TCoordinatePoint& aP2,
                           const TCoordinatePoint& aP3, double aT1, double aT2);
TCoordinatePoint CubicPointNearStart(const TBezierCubic& aCurve);
TCoordinatePoint CubicPointNearEnd(const TBezierCubic& aCurve);

// --- angles and the A-B-C construction of dragged quadratics
double AngleDeviation(double aA, double aB);
double QuadraticABCProjection(double aT);
double QuadraticABCRatio(double aT);

}  // namespace vf
