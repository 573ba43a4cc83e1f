// Curve-kind conversion of contours, also compatible across masters, and the
// simple point-for-point compatibility tests.
#include <algorithm>
#include <climits>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/curveconversion.h"

namespace vf {

using ST = TSegmentType;

namespace {

constexpr double kRotatedStep = 90;
constexpr double kRotatedStepMargin = 15;

// Walks the contour as if it were closed, so the closing segment is converted too.
void WalkClosed(const TContour& aContour, const TContourGetSegmentProc& aCallback) {
  if (aContour.Closed()) return aContour.IterateSegments(aCallback);
  TContour closed(aContour.BezierCurve());
  closed.Assign(aContour);
  closed.SetClosed(true);
  closed.IterateSegments(aCallback);
}

// Start point and the two controls of the exact cubic of a quadratic segment.
void AddElevated(TContour& aTarget, const TContourSegment& s) {
  TBezierCubic c;
  QuadToCubicBezier(s.fPoint1, s.fPoint2, s.fPoint3, c);
  aTarget.AddNewCoordinatePoint(c.PointA, true);
  aTarget.AddNewCoordinatePoint(c.PointB, false);
  aTarget.AddNewCoordinatePoint(c.PointC, false);
}

}  // namespace

bool TContour::CompatibleNodes(const TContour& aContour) const {
  if (Count() != aContour.Count()) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[i]->OnCurve != aContour[i]->OnCurve) return false;
  return true;
}

bool TContour::CompatibleFlavour(const TContour& aContour) const { return BezierCurve() == aContour.BezierCurve(); }

bool TContour::CompatibleAngles(const TContour& aContour) const {
  if (Count() != aContour.Count()) return false;
  int32_t rotated = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TCoordinatePoint &a0 = RealPoint(int64_t(i) - 1)->Coordinate, &a1 = fItems[i]->Coordinate;
    const TCoordinatePoint &b0 = aContour.RealPoint(int64_t(i) - 1)->Coordinate, &b1 = aContour[i]->Coordinate;
    if (a0.IsEqual(a1) || b0.IsEqual(b1)) continue;
    double d = std::fabs(VectorAngleDegrees(a0, a1) - VectorAngleDegrees(b0, b1));
    if (d > 180) d = 360 - d;
    if (std::fabs(d - kRotatedStep) < kRotatedStepMargin) ++rotated;
  }
  return rotated < Count() / 6.0;
}

void TContour::SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) {
  if (aBezierCurve == BezierCurve()) return;
  TContour target(aBezierCurve);
  WalkClosed(*this, [&](const TContourSegment& s, bool&) {
    switch (s.SegmentType) {
      case ST::stPoint:
      case ST::stLine: target.AddNewCoordinatePoint(s.fPoint1, true); break;
      case ST::stQuadratic: AddElevated(target, s); break;
      case ST::stCubic: AddCubicAsQuadratics(target, s.ToBezierRecCubic(), aTolerance); break;
      default: break;
    }
  });
  target.SetClosed(Closed());
  AssignReversed(target);
}

void TContour::CompatConvertToQuadraticInit(TIntegerList& aMaxSegments, double aTolerance) const {
  int j = 0;
  WalkClosed(*this, [&](const TContourSegment& s, bool&) {
    const int n = s.SegmentType == ST::stCubic ? QuadraticPieceCount(s.ToBezierRecCubic(), aTolerance) : 1;
    if (j < aMaxSegments.Count()) {
      if (n > aMaxSegments[j]) aMaxSegments.Put(j, n);
    } else {
      aMaxSegments.Add(n);
    }
    ++j;
  });
}

void TContour::CompatConvertToQuadraticApply(const TIntegerList& aMaxSegments, double aTolerance) {
  // The points are gathered in a contour the thread keeps from one contour
  // to the next (its room with it), then copied into this one.
  thread_local TContour target(TBezierCurve::bcQuadraticTTF);
  target.EmptyKeepingRoom();
  // Room for the points ahead (two a quadratic piece, three an elevated
  // segment), so that the target does not grow in steps.
  size_t room = 0;
  for (int32_t j = 0; j < aMaxSegments.Count(); ++j) room += static_cast<size_t>(std::max(3, 2 * aMaxSegments[j]));
  target.Reserve(static_cast<int32_t>(std::min<size_t>(room, INT32_MAX)));
  int j = 0;
  WalkClosed(*this, [&](const TContourSegment& s, bool&) {
    switch (s.SegmentType) {
      case ST::stPoint:
      case ST::stLine: target.AddNewCoordinatePoint(s.fPoint1, true); break;
      case ST::stQuadratic: AddElevated(target, s); break;
      case ST::stCubic: {
        // A list from another contour may be short: such a segment gets the pieces it needs itself.
        const int n = j < aMaxSegments.Count() ? aMaxSegments[j] : QuadraticPieceCount(s.ToBezierRecCubic(), aTolerance);
        AddCubicAsQuadraticPieces(target, s.ToBezierRecCubic(), n, aTolerance);
        break;
      }
      default: break;
    }
    ++j;
  });
  target.SetClosed(Closed());
  AssignReversed(target);
}

}  // namespace vf
