// The arithmetic of the glyph editor's drags and numeric transforms, apart
// from any window: the 15-degree steps of a Shift rotation, the largest skew,
// the matrix of the transform panel, the grid lines a drag snaps to and the
// scales of a selection-frame resize. Angles are radians unless a name says
// degrees; positions are font units.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

// Skews beyond 80 degrees are clamped to it.
inline constexpr double kMaxSkewAngle = 1.3962634016;
// A selection box thinner than this (units) is not resized in that direction.
inline constexpr double kMinResizeExtent = 0.1;
// A drag of at most this many pixels from the press leaves the scales alone.
inline constexpr double kMinResizeDragPixels = 0.5;

// The angle rounded to whole degrees and then to the nearest multiple of 15
// degrees (halves away from zero, alike for both signs), at single precision.
double SnapRotationTo15Degrees(double aAngle);

// The matrix of the transform panel about aPerformPoint: for taPos the
// translation that moves aPerformPoint to (aPosX, aPosY); otherwise
// translate(P), scale, rotate, skew, translate(-P), in that order.
TCM NumericTransformMatrix(double aPosX, double aPosY, double aScaleX, double aScaleY, double aRotate,
                           double aSkewX, double aSkewY, const TCoordinatePoint& aPerformPoint,
                           TTransformAction aTransformAction);

// The positions of the grid lines of spacing aStep covering [aLow, aHigh]:
// from (q(aLow) - 1) * aStep below (q(aHigh) + 1) * aStep, q(v) being
// round(v) / aStep truncated toward zero; at most aMaxLines of them.
std::vector<double> GridLinePositions(double aLow, double aHigh, double aStep, size_t aMaxLines);

// The edge handles and the corners of a selection frame.
bool IsVerticalEdgeHandle(TWorkingPoint aHandle);    // wpTop, wpBottom
bool IsHorizontalEdgeHandle(TWorkingPoint aHandle);  // wpLeft, wpRight
bool IsCornerHandle(TWorkingPoint aHandle);

// Whether a resize of handle aHandle can change the box: the box extends
// more than kMinResizeExtent units in each direction the handle scales.
bool ResizeUsable(const TResizeRecord& aRecord);
// The scales for the dragged handle at aEndUnits: edge handles scale one
// direction; corners both, and without aFree (Shift or a snap) the larger
// magnitude takes the smaller, each keeping its sign, and the end is moved
// to where that puts the handle. Sets V2PointNewTo.
void ResizeToEnd(TResizeRecord& aRecord, TCoordinatePoint& aEndUnits, bool aFree);
// The point that, with V2PointOrgFrom, spans the line along which a
// proportional corner resize moves the handle towards aEndUnits (its start
// position, or its mirror when the drag lies across the diagonal).
TCoordinatePoint ResizeDirectionPoint(const TResizeRecord& aRecord, const TCoordinatePoint& aEndUnits);

}  // namespace vf
