// The direction queries of a contour, answered by the working contours of
// the boolean operations.
#include <cmath>

#include "geometry/contourmsi.h"

namespace vf {

using CD = TContourDirection;

TContourDirection TContour::ContourDirection() const {
  TContour copy(BezierCurve());
  copy.Assign(*this);
  copy.InsertOnCurveExtremePoints(true, nullptr, true, false, {});
  TContourMSIList list(0);
  list.Add(copy);
  if (list.Count() == 1) {
    const double angle = list[0]->CalcContourAngle();
    if (angle >= 180) return CD::cdClockwise;
    if (angle <= -180) return CD::cdCounterClockwise;
    return CD::cdUnknown;
  }
  // Pieces that turn by 30 degrees or less have no clear direction and get no vote; the others
  // vote with their length. A tie, including the case of no votes, gives clockwise.
  double clockwise = 0, counter = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const double angle = list[i]->CalcContourAngle();
    if (std::fabs(angle) <= 30) continue;
    (angle >= 0 ? clockwise : counter) += list[i]->CalcContourLength();
  }
  return counter > clockwise ? CD::cdCounterClockwise : CD::cdClockwise;
}

// Gives a direction only if, after splitting at self-crossings, exactly one piece turns by more
// than 30 degrees; a failed split, a second such piece or an exception gives cdNotCalculated
// instead of a guess.
TContourDirection TContour::ContourDirectionSure() const {
  try {
    TContourMSIList list(0);
    list.Add(*this);
    if (!list.SplitSelfIntersectingContours()) return CD::cdNotCalculated;
    const TContourMSI* only = nullptr;
    double onlyAngle = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const double angle = list[i]->CalcContourAngle();
      if (std::fabs(angle) <= 30) continue;
      if (only) return CD::cdNotCalculated;
      only = list[i];
      onlyAngle = angle;
    }
    if (!only) return CD::cdNotCalculated;
    return onlyAngle >= 0 ? CD::cdClockwise : CD::cdCounterClockwise;
  } catch (const Exception&) {
    return CD::cdNotCalculated;
  }
}

// Quadratic contours are expected to run clockwise and cubic ones counter-clockwise; cdUnknown
// matches neither, so it yields false.
bool TContour::CommonDirection() const {
  const CD d = ContourDirection();
  return BezierCurve() == TBezierCurve::bcQuadraticTTF ? d == CD::cdClockwise : d == CD::cdCounterClockwise;
}

}  // namespace vf
