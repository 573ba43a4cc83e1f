// Extending a curve to a circle around its end, merging two quadratic
// segments into one and joining two cubic segments into one.
#pragma once

#include "geometry/bezier.h"

namespace vf {

struct TQuadraticJoin {
  bool Found = false;
  double Error = 0;
  TCoordinatePoint Point;  // the control point of the joined quadratic
};

struct TCubicJoin {
  bool Found = false;
  double Error = 0;
  TCoordinatePoint B, C;  // the control points of the joined cubic
};

// The curve continued along its own polynomial up to a circle of radius 50 around its end.
TBezierQuadratic ExtendQuadraticToCircle(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                         const TCoordinatePoint& aP2);
TBezierCubic ExtendCubicToCircle(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1, const TCoordinatePoint& aP2,
                                 const TCoordinatePoint& aP3);

// P0-P1-P2 and P2-P3-P4 as one quadratic P0-C-P4.
TQuadraticJoin MergeQuadratics(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1, const TCoordinatePoint& aP2,
                               const TCoordinatePoint& aP3, const TCoordinatePoint& aP4);
TQuadraticJoin QuadraticJoinEstimate(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                     const TCoordinatePoint& aP2, const TCoordinatePoint& aP3,
                                     const TCoordinatePoint& aP4, bool aTryAngles);
TQuadraticJoin QuadraticJoinByAngles(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1,
                                     const TCoordinatePoint& aP2, const TCoordinatePoint& aP3,
                                     const TCoordinatePoint& aP4);

// P0-P1-P2-P3 and P3-P4-P5-P6 as one cubic P0-B-C-P6, searched along the
// given handle directions; found when the error stays below aMargin.
TCubicJoin JoinBezierCubic(const TCoordinatePoint& aP0, const TCoordinatePoint& aP1, const TCoordinatePoint& aP2,
                           const TCoordinatePoint& aP3, const TCoordinatePoint& aP4, const TCoordinatePoint& aP5,
                           const TCoordinatePoint& aP6, double aMargin, bool aAllowExtremes);
// The candidate P0-B-C-P6 measured against the two given cubics; returns it
// when it is better than aBestSoFar, otherwise aBestSoFar.
TCubicJoin GetJoinBezierCubicErrorInfo(const TBezierCubic& aCandidate, const TBezierCubic& aFirst,
                                       const TBezierCubic& aSecond, const TCoordinatePoint& aJunction, double aMargin,
                                       bool aAllowExtremes, const TCubicJoin& aBestSoFar);

}  // namespace vf
