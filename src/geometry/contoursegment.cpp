/*
 * Describes one stretch of a contour as a point, line, quadratic or cubic, and decides whether two
 * paths that meet at a point cross or only touch. SegmentType settles which of the four stored
 * points count, and the accessors and angle methods branch on it. Neighbouring segments are looked
 * up in Source from FirstIndex, so both must still match the contour when they are asked for. The
 * classifier builds on this: it takes the points next to the meeting point along each path,
 * reaching into the neighbouring segment at a joint, and compares the two areas.
 */
#include "geometry/contoursegment.h"

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/contourvisitors.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {
using ST = TSegmentType;
// Relies on the enum values rising from point to line, quadratic and cubic. The undefined type is
// excluded by name, so its own value does not matter.
bool AtLeast(ST t, ST lo) { return t != ST::stUndefined && static_cast<int>(t) >= static_cast<int>(lo); }
}  // namespace

TCoordinatePoint TContourSegment::GetPoint1() const { return AtLeast(SegmentType, ST::stPoint) ? fPoint1 : TCoordinatePoint{}; }
TCoordinatePoint TContourSegment::GetPoint2() const { return AtLeast(SegmentType, ST::stLine) ? fPoint2 : TCoordinatePoint{}; }
// A point the type does not use reads as a default point, whatever the field holds; code that
// reads fPoint3 directly gets no such guard.
TCoordinatePoint TContourSegment::GetPoint3() const {
  return AtLeast(SegmentType, ST::stQuadratic) ? fPoint3 : TCoordinatePoint{};
}
TCoordinatePoint TContourSegment::GetPoint4() const { return SegmentType == ST::stCubic ? fPoint4 : TCoordinatePoint{}; }

TCoordinatePoint TContourSegment::LastPoint() const {
  switch (SegmentType) {
    case ST::stPoint: return fPoint1;
    case ST::stLine: return fPoint2;
    case ST::stQuadratic: return fPoint3;
    case ST::stCubic: return fPoint4;
    default: return {};
  }
}

// A single point has nothing before it, so it returns itself.
TCoordinatePoint TContourSegment::PointBeforeLast() const {
  switch (SegmentType) {
    case ST::stPoint:
    case ST::stLine: return fPoint1;
    case ST::stQuadratic: return fPoint2;
    case ST::stCubic: return fPoint3;
    default: return {};
  }
}

TCoordinatePoint TContourSegment::PointCloseToStart() const {
  switch (SegmentType) {
    case ST::stLine: return fPoint2;
    case ST::stQuadratic: return QuadraticPointNearStart(ToBezierRecQuadratic());
    case ST::stCubic: return CubicPointNearStart(ToBezierRecCubic());
    default: return {};
  }
}

TCoordinatePoint TContourSegment::PointCloseToEnd() const {
  switch (SegmentType) {
    case ST::stPoint:
    case ST::stLine: return fPoint1;
    case ST::stQuadratic: return QuadraticPointNearEnd(ToBezierRecQuadratic());
    case ST::stCubic: return CubicPointNearEnd(ToBezierRecCubic());
    default: return {};
  }
}

bool TContourSegment::PointIsFirst(const TCoordinatePoint& p) const { return TIntersecting::SamePointEx(p, GetPoint1()); }
bool TContourSegment::PointIsLast(const TCoordinatePoint& p) const { return TIntersecting::SamePointEx(p, LastPoint()); }
bool TContourSegment::PointIsFirstOrLast(const TCoordinatePoint& p) const { return PointIsFirst(p) || PointIsLast(p); }

bool TContourSegment::SameLocation() const {
  switch (SegmentType) {
    case ST::stLine: return fPoint1.IsEqual(fPoint2);
    // Every pair is compared, so the answer holds even if IsEqual allows a tolerance, where two
    // equal neighbours would not prove the outer points equal.
    case ST::stQuadratic: return fPoint1.IsEqual(fPoint2) && fPoint2.IsEqual(fPoint3) && fPoint1.IsEqual(fPoint3);
    case ST::stCubic:
      return fPoint1.IsEqual(fPoint2) && fPoint1.IsEqual(fPoint3) && fPoint1.IsEqual(fPoint4) &&
             fPoint2.IsEqual(fPoint3) && fPoint2.IsEqual(fPoint4) && fPoint3.IsEqual(fPoint4);
    default: return false;
  }
}

int32_t TContourSegment::OffsetFromFirstIndex(int32_t aOffset) const {
  if (!Source || Source->Count() == 0) return 0;
  // Wraps past the end of the contour: first index 5 with offset 2 in 6 points gives 1. The sum
  // must not be negative, as the remainder would then be negative too.
  return (FirstIndex + aOffset) % Source->Count();
}

double TContourSegment::AngleAtStart() const {
  // An undefined segment also gives 0, so callers cannot tell it from a real angle of 0.
  if (SegmentType == ST::stUndefined) return 0;
  return VectorAngleDegrees(PointCloseToStart(), GetPoint1());
}

double TContourSegment::AngleAtEnd() const {
  if (SegmentType == ST::stUndefined) return 0;
  return VectorAngleDegrees(PointCloseToEnd(), LastPoint());
}

TContourSegment TContourSegment::GetNextSegment() const {
  if (!Source || Source->Count() == 0) return {};
  // A cubic's next segment starts three points on, past its two control points. Otherwise the next
  // index is tried, and one further if no segment starts there: a quadratic at 4 tries 5, then 6.
  // The 64-bit sum cannot overflow.
  const int32_t step = SegmentType == ST::stCubic ? 3 : 1;
  TContourSegment s = Source->GetSegmentAt(Source->RealIndex(int64_t(FirstIndex) + step));
  if (s.SegmentType == ST::stUndefined) s = Source->GetSegmentAt(Source->RealIndex(int64_t(FirstIndex) + step + 1));
  return s;
}

TContourSegment TContourSegment::GetPrevSegment() const {
  if (!Source || Source->Count() == 0) return {};
  TContourSegment s;
  // Steps back until a segment is found. Three steps are enough to reach the start of a cubic; if
  // none of them finds one, the result stays undefined.
  for (int32_t back = 1; back <= 3 && s.SegmentType == ST::stUndefined; ++back)
    s = Source->GetSegmentAt(Source->RealIndex(int64_t(FirstIndex) - back));
  return s;
}

TBezierQuadratic TContourSegment::ToBezierRecQuadratic() const {
  if (SegmentType != ST::stQuadratic) throw Exception("Wrong bezier curver type");
  return {fPoint1, fPoint2, fPoint3};
}

TBezierCubic TContourSegment::ToBezierRecCubic() const {
  if (SegmentType != ST::stCubic) throw Exception("Wrong bezier curver type");
  return {fPoint1, fPoint2, fPoint3, fPoint4};
}

void TContourSegment::RoundAll() {
  if (SegmentType == ST::stQuadratic) {
    // Virtual ends of a quadratic keep their fractions, so such an end at 10.5 stays there while
    // the control point is rounded.
    if (!FirstPointVirtual()) fPoint1 = fPoint1.Round();
    fPoint2 = fPoint2.Round();
    if (!LastPointVirtual()) fPoint3 = fPoint3.Round();
    return;
  }
  RoundAllIncludingVirtual();
}

void TContourSegment::RoundAllIncludingVirtual() {
  fPoint1 = fPoint1.Round();
  fPoint2 = fPoint2.Round();
  fPoint3 = fPoint3.Round();
  fPoint4 = fPoint4.Round();
}

// Flattens a curve by moving its control points halfway towards the middle of the chord; the ends
// stay. For (0,0), (50,100), (100,0) the chord's middle is (50,0), so the control point becomes
// (50,50).
void TContourSegment::Pull() {
  auto half = [](const TCoordinatePoint& a, const TCoordinatePoint& b) { return CoordinateMidPoint(a, b); };
  if (SegmentType == ST::stQuadratic) {
    fPoint2 = half(fPoint2, half(fPoint1, fPoint3));
  } else if (SegmentType == ST::stCubic) {
    const TCoordinatePoint m = half(fPoint1, fPoint4);
    fPoint2 = half(fPoint2, m);
    fPoint3 = half(fPoint3, m);
  }
}

}  // namespace vf

// --- the crossing classifier

namespace vf {

namespace {

// The neighbours of the cross point along one path; false inside a curve.
bool CrossAreaOf(const TContourSegment& s, const TCoordinatePoint& p, TCrossArea& aArea) {
  aArea.Point2 = p;
  // The start is tested before the end, so a point matching both counts as the start.
  if (s.PointIsFirst(p)) {
    aArea.Point1 = s.GetPrevSegment().PointCloseToEnd();
    aArea.Point3 = s.PointCloseToStart();
  } else if (s.PointIsLast(p)) {
    aArea.Point1 = s.PointCloseToEnd();
    aArea.Point3 = s.GetNextSegment().PointCloseToStart();
  } else if (s.SegmentType == TSegmentType::stLine) {
    // Inside a line its own ends serve as neighbours, as they already give the direction both
    // ways.
    aArea.Point1 = s.fPoint1;
    aArea.Point3 = s.fPoint2;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void TContourIterationIntersecting::ProcessMatch(const TCoordinatePoint& p, const TContourSegment& s1,
                                                 const TContourSegment& s2) {
  TCrossArea a1, a2;
  // The areas are compared only when both could be built, so a meeting point inside a curve counts
  // as a crossing.
  const bool touching = CrossAreaOf(s1, p, a1) && CrossAreaOf(s2, p, a2) && TIntersecting::TouchingCrossAreas(a1, a2);
  if (touching) {
    // Both lists are optional. Adding uniquely keeps a joint reported by two adjoining segments
    // from being listed twice.
    if (TouchingPoints) TouchingPoints->AddCoordinateUnique(p);
    return;
  }
  // Only ever set here, so one crossing is enough however many touching points follow.
  Intersecting = true;
  if (TheIntersectingPoints) TheIntersectingPoints->AddCoordinateUnique(p);
}

}  // namespace vf
