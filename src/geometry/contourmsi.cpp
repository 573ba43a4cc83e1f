// Working contours of the boolean operations: shared points with cross links,
// copies, equality, segments, point location, overlap status and turning.
#include "geometry/contourmsi.h"

#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"

namespace vf {

using ST = TSegmentType;

// --- points

bool TTrueTypePointMSI::IsConnectedWithPoint(const TTrueTypePointMSI* aPoint) const {
  // Compares addresses, not coordinates: another point at the same place is not a connection.
  for (const auto& item : CrossContourPointList.TheList)
    if (item.Point == aPoint) return true;
  return false;
}

// Removes all entries for aPoint from this point's list, but not the entry that aPoint may hold
// for this one. Going backwards keeps the indexes still to be visited valid after an erase.
void TTrueTypePointMSI::Unconnect(const TTrueTypePointMSI* aPoint) {
  auto& list = CrossContourPointList.TheList;
  for (int32_t i = static_cast<int32_t>(list.size()) - 1; i >= 0; --i)
    if (list[i].Point == aPoint) list.erase(list.begin() + i);
}

// --- segment record

TCoordinatePoint TContourMSISegment::Point1() const { return SegmentType == ST::stUndefined ? TCoordinatePoint{} : fPoint1; }
TCoordinatePoint TContourMSISegment::Point2() const {
  return SegmentType == ST::stLine || IsCurve() ? fPoint2 : TCoordinatePoint{};
}
TCoordinatePoint TContourMSISegment::Point3() const { return IsCurve() ? fPoint3 : TCoordinatePoint{}; }
TCoordinatePoint TContourMSISegment::Point4() const {
  return SegmentType == ST::stCubic ? fPoint4 : TCoordinatePoint{};
}

TCoordinatePoint TContourMSISegment::LastPoint() const {
  switch (SegmentType) {
    case ST::stPoint: return fPoint1;
    case ST::stLine: return fPoint2;
    case ST::stQuadratic: return fPoint3;
    case ST::stCubic: return fPoint4;
    default: return {};
  }
}

// Gives a point for taking the direction at the start. A line has one direction throughout, so its
// far end serves; a curve needs a point close by, because its chord may point elsewhere.
// PointCloseToEnd mirrors this.
TCoordinatePoint TContourMSISegment::PointCloseToStart() const {
  switch (SegmentType) {
    case ST::stLine: return fPoint2;
    case ST::stQuadratic: return QuadraticPointNearStart(ToBezierRecQuadratic());
    case ST::stCubic: return CubicPointNearStart(ToBezierRecCubic());
    default: return Point1();
  }
}

TCoordinatePoint TContourMSISegment::PointCloseToEnd() const {
  switch (SegmentType) {
    case ST::stLine: return fPoint1;
    case ST::stQuadratic: return QuadraticPointNearEnd(ToBezierRecQuadratic());
    case ST::stCubic: return CubicPointNearEnd(ToBezierRecCubic());
    default: return LastPoint();
  }
}

TContourMSISegment TContourMSISegment::GetNextSegment() const {
  // A quadratic also steps by 1, since its control point may begin the next curve when another
  // off-curve point follows. With on, off, on at 0, 1, 2, index 1 yields no segment and the second
  // read at index 2 finds the next one.
  const int32_t step = SegmentType == ST::stCubic ? 3 : 1;
  TContourMSISegment s = Source->SegmentAt(FirstIndex + step);
  if (s.SegmentType == ST::stUndefined) s = Source->SegmentAt(FirstIndex + step + 1);
  return s;
}

TContourMSISegment TContourMSISegment::GetPrevSegment() const {
  TContourMSISegment s;
  // Tries start indexes backwards until one begins a segment. Three steps are enough, as a cubic
  // starts three points before its end. With on, off, on, the read from the off-curve point is
  // undefined and the one before it gives the quadratic.
  for (int32_t back = 1; back <= 3; ++back) {
    s = Source->SegmentAt(Source->RealIndex(int64_t(FirstIndex) - back));
    if (s.SegmentType != ST::stUndefined) break;
  }
  return s;
}

TBezierQuadratic TContourMSISegment::ToBezierRecQuadratic() const {
  // The conversion is strict: callers must check SegmentType first, since a line or the other kind
  // of curve throws.
  if (SegmentType != ST::stQuadratic) throw Exception("Wrong bezier curver type");
  return {fPoint1, fPoint2, fPoint3};
}

TBezierCubic TContourMSISegment::ToBezierRecCubic() const {
  if (SegmentType != ST::stCubic) throw Exception("Wrong bezier curver type");
  return {fPoint1, fPoint2, fPoint3, fPoint4};
}

// --- contour

TContourMSI::TContourMSI(TBezierCurve aBezierCurve) : TPointObjectList<TTrueTypePointMSI>(aBezierCurve) {}

TContourMSI::~TContourMSI() {
  // The points are let go while the members are still alive; Notify touches fPlain and the stored
  // direction, which are gone once the base class is being destroyed.
  Clear();
  TheProcessedContours.reset();
}

// Points may sit in several contours at once, so they are counted: each list entry holds one
// reference and the last one to go deletes the point. The plain copy and the stored direction are
// dropped on any notification, because both depend on the points.
void TContourMSI::Notify(TTrueTypePointMSI* aItem, TListNotification aAction) {
  fPlain.reset();
  FContourDirection = TContourDirection::cdNotCalculated;
  if (aAction == TListNotification::lnAdded) {
    ++aItem->RefCount;
  } else if (aAction == TListNotification::lnDeleted) {
    if (--aItem->RefCount <= 0) delete aItem;
  }
}

// Creates new points of its own. The curve type must be set before InsertImpliedPoints, which does
// nothing for other types. Afterwards a quadratic contour has on-curve points between its
// off-curve ones, as PointInContour and RelationTo expect.
void TContourMSI::Assign(const TContour& aSource) {
  Clear();
  fBezierCurve = aSource.BezierCurve();
  for (int32_t i = 0; i < aSource.Count(); ++i)
    Add(new TTrueTypePointMSI(aSource[i]->Coordinate, aSource[i]->OnCurve));
  if (fBezierCurve == TBezierCurve::bcQuadraticTTF) {
    InsertImpliedPoints();
    RemoveAdjacentPoints();
  }
  StartAtOnCurvePoint();
}

void TContourMSI::AssignTo(TContour& aContour) const {
  aContour.Clear();
  aContour.SetBezierCurve(fBezierCurve, 0.5);
  // Virtual points are left out: they are the midpoints that InsertImpliedPoints added, and the
  // neighbouring off-curve points still imply them.
  for (const TTrueTypePointMSI* p : fItems)
    if (!p->IsVirtual()) aContour.AddNewPointDouble(p->Coordinate.X, p->Coordinate.Y, p->OnCurve);
}

// Shares the point objects instead of cloning them, so a moved point moves in both contours. The
// curve type is not taken over; ListCopy does that. aSource must be a different contour, since
// Clear() comes first.
void TContourMSI::BasicCopy(const TContourMSI& aSource) {
  Clear();
  for (TTrueTypePointMSI* p : aSource.fItems) Add(p);
}

void TContourMSI::ListCopy(const TContourMSI& aSource) {
  BasicCopy(aSource);
  fBezierCurve = aSource.fBezierCurve;
}

void TContourMSI::InsertImpliedPoints() {
  if (fBezierCurve != TBezierCurve::bcQuadraticTTF || Count() < 2) return;
  // Runs backwards so that an insertion does not shift the pairs still to come. The first round
  // joins the last point with point 0. Four off-curve points in a ring become eight points,
  // alternating off and on.
  for (int32_t a = Count() - 1; a >= 0; --a) {
    const TTrueTypePointMSI* p = fItems[a % Count()];
    const TTrueTypePointMSI* q = fItems[(a + 1) % Count()];
    if (p->OnCurve || q->OnCurve) continue;
    auto* mid = new TTrueTypePointMSI(TIntersecting::PointBetween(p->Coordinate, q->Coordinate), true);
    mid->MarkVirtual();
    Insert(a + 1, mid);
  }
}

void TContourMSI::RemoveAdjacentPoints() {
  if (Count() < 2) return;
  // Of two equal neighbours the earlier is deleted, and the last point is compared with point 0.
  // The count is checked each round because a lone point is its own neighbour and would delete
  // itself.
  for (int32_t i = Count() - 1; i >= 0 && Count() >= 2; --i)
    if (i < Count() && RealPoint(i)->IsEqual(*RealPoint(int64_t(i) + 1))) Delete(i);
}

void TContourMSI::StartAtOnCurvePoint() {
  // One step is enough for a quadratic contour, as implied points already separate its off-curve
  // neighbours. If points 0 and 1 are both off the curve, the order is left alone.
  if (Count() > 1 && !fItems[0]->OnCurve && fItems[1]->OnCurve) SetFirstPoint(1);
}

void TContourMSI::ClearConnections() {
  // Shared points lose their links for the other contours that hold them as well.
  for (TTrueTypePointMSI* p : fItems) p->CrossContourPointList.Clear();
}

namespace {
// Compares point i of aOther with the point i steps from aK in aThis. Both must have the same
// count. Backwards with four points and aK 1, the indexes are 1, 0, 3, 2.
bool MatchesAt(const TContourMSI& aThis, const TContourMSI& aOther, int32_t aK, bool aForward) {
  const int32_t n = aThis.Count();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = aForward ? (aK + i) % n : ((n + aK - i) % n + n) % n;
    if (!aOther[i]->IsEqual(*aThis[j])) return false;
  }
  return true;
}
}  // namespace

// The start point does not matter, as all rotations are tried. An empty contour equals nothing,
// not even another empty one.
bool TContourMSI::IsEqualSameDirection(const TContourMSI& aOther) const {
  if (Count() == 0 || Count() != aOther.Count()) return false;
  for (int32_t k = 0; k < Count(); ++k)
    if (MatchesAt(*this, aOther, k, true)) return true;
  return false;
}

bool TContourMSI::IsEqual(const TContourMSI& aOther) const {
  if (IsEqualSameDirection(aOther)) return true;
  if (Count() == 0 || Count() != aOther.Count()) return false;
  for (int32_t k = 0; k < Count(); ++k)
    if (MatchesAt(*this, aOther, k, false)) return true;
  return false;
}

// Looks for equal points, not for the same object, so aPoint may belong to another contour. The
// lowest index wins.
int32_t TContourMSI::GetIndexOfEqualPointByPoint(const TTrueTypePointMSI* aPoint) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[i]->IsEqual(*aPoint)) return i;
  return -1;
}

// aIndex belongs to aContour and the result to this contour. When both are the same contour the
// point itself is skipped, so a hit means that the contour meets itself there. An invalid index,
// or an off-curve point when on-curve ones are required, gives -1.
int32_t TContourMSI::GetIndexOfEqualPoint(const TContourMSI& aContour, int32_t aIndex, bool aOnlyOncurve) const {
  if (!aContour.ValidIndex(aIndex)) return -1;
  const TTrueTypePointMSI* p = aContour[aIndex];
  if (aOnlyOncurve && !p->OnCurve) return -1;
  const bool self = &aContour == this;
  for (int32_t i = 0; i < Count(); ++i)
    if (!(self && i == aIndex) && fItems[i]->IsEqual(*p)) return i;
  return -1;
}

// Counts links, not points: a point linked twice to aContour adds 2.
int32_t TContourMSI::NumberOfConnectionsWithContour(const TContourMSI* aContour) const {
  int32_t n = 0;
  for (const TTrueTypePointMSI* p : fItems)
    for (const auto& item : p->CrossContourPointList.TheList)
      if (item.Contour == aContour) ++n;
  return n;
}

// Decodes the segment that starts at aIndex and moves aIndex to the next start. The contour must
// not be empty, because indexes are taken modulo the count. In a quadratic contour on, off, off,
// on at 0 to 3, index 0 gives the curve from 0 to the midpoint of 1 and 2 and moves on by 1; index
// 1 gives the curve from that midpoint to 3 and moves on by 2.
TContourMSISegment TContourMSI::ReadSegment(int32_t& aIndex) {
  TContourMSISegment s;
  s.Source = this;
  const int32_t n = Count();
  if (n == 1) {
    s.SegmentType = ST::stPoint;
    s.fPoint1 = fItems[0]->Coordinate;
    s.PointMSIFirst = fItems[0];
    ++aIndex;
    return s;
  }
  const int32_t i = RealIndex(aIndex);
  // Wraps around, so in a contour of fewer than four points some of p0 to p3 are the same point;
  // the cubic case therefore asks for four.
  auto at = [&](int32_t k) { return fItems[(i + k) % n]; };
  TTrueTypePointMSI *p0 = at(0), *p1 = at(1), *p2 = at(2), *p3 = at(3);
  s.FirstIndex = i;
  // Stays null when the segment begins at an implied midpoint, for which no point object exists.
  // PointMSILast is likewise not set for an implied end.
  s.PointMSIFirst = p0->OnCurve ? p0 : nullptr;
  const bool quadratic = fBezierCurve == TBezierCurve::bcQuadraticTTF;
  auto mid = [](const TTrueTypePointMSI* a, const TTrueTypePointMSI* b) {
    return TIntersecting::PointBetween(a->Coordinate, b->Coordinate);
  };
  int32_t advance = 1;
  if (p0->OnCurve && p1->OnCurve) {
    s.SegmentType = ST::stLine;
    s.fPoint1 = p0->Coordinate;
    s.fPoint2 = p1->Coordinate;
    s.LastIndex = (i + 1) % n;
    s.PointMSILast = p1;
  } else if (quadratic && !p1->OnCurve) {
    s.SegmentType = ST::stQuadratic;
    s.fPoint1 = p0->OnCurve ? p0->Coordinate : mid(p0, p1);
    s.fPoint2 = p1->Coordinate;
    if (!p0->OnCurve) s.VirtualPoints.Include(TVirtualPoint::vpFirst);
    if (p2->OnCurve) {
      s.fPoint3 = p2->Coordinate;
      s.LastIndex = (i + 2) % n;
      s.PointMSILast = p2;
      advance = 2;
    } else {
      // The next point is off the curve too, so this curve ends halfway to it and the next one
      // starts at the control point p1. LastIndex therefore names the control point itself.
      s.fPoint3 = mid(p1, p2);
      s.VirtualPoints.Include(TVirtualPoint::vpLast);
      s.LastIndex = (i + 1) % n;
    }
    if (!p0->OnCurve && p2->OnCurve) advance = 2;
  } else if (!quadratic && p0->OnCurve && !p1->OnCurve && !p2->OnCurve && p3->OnCurve && n >= 4) {
    s.SegmentType = ST::stCubic;
    s.fPoint1 = p0->Coordinate;
    s.fPoint2 = p1->Coordinate;
    s.fPoint3 = p2->Coordinate;
    s.fPoint4 = p3->Coordinate;
    s.LastIndex = (i + 3) % n;
    s.PointMSILast = p3;
    advance = 3;
  } else {
    // No segment starts here, for instance at an off-curve point followed by an on-curve one. The
    // half-filled record is reset, but Source and FirstIndex stay so that a neighbour can still be
    // sought, and the index still moves on by 1.
    s = TContourMSISegment{};
    s.Source = this;
    s.FirstIndex = i;
  }
  aIndex += advance;
  return s;
}

// The index is passed by value, so the advance made by ReadSegment is lost on purpose. A negative
// index is raised by one count, so -1 is the last point.
TContourMSISegment TContourMSI::SegmentAt(int32_t aIndex) {
  if (aIndex < 0) aIndex += Count();
  return ReadSegment(aIndex);
}

void TContourMSI::IterateSegmentRange(int32_t aFirst, int32_t aLast, const TContourMSIGetSegmentProc& aCallback) {
  // aLast limits where a segment may start, not where it ends: the closing segment starts at or
  // before the last point and runs on to the first. An empty contour ends here, before ReadSegment
  // could divide by a zero count.
  if (aFirst >= Count() || aLast < aFirst) return;
  bool abort = false;
  // The count is read again after each visit: a callback may insert points.
  for (int32_t idx = aFirst; idx <= aLast && idx < Count() && !abort;) {
    const TContourMSISegment s = ReadSegment(idx);
    if (s.SegmentType != ST::stUndefined) aCallback(s, abort);
  }
}

void TContourMSI::IterateSegments(const TContourMSIGetSegmentProc& aCallback) {
  IterateSegmentRange(0, Count() - 1, aCallback);
}

// --- point location

namespace {

struct TPolyline {
  std::vector<TCoordinatePoint> Points;
  void Add(const TCoordinatePoint& p) {
    auto differs = [&](const TCoordinatePoint& q) {
      return std::fabs(p.X - q.X) >= 0.0001 || std::fabs(p.Y - q.Y) >= 0.0001;
    };
    // Leaves out a point that repeats the last one, which would make an edge without length, or
    // the first one, since the polygon is closed by its reader.
    if (!Points.empty() && (!differs(Points.back()) || !differs(Points.front()))) return;
    Points.push_back(p);
  }
};

// A Bezier curve stays within the hull of its control points. If these are all above or all below
// aY, the curve cannot meet the ray, and its chord gives the same crossing count.
template <class C>
bool AllBelowOrAbove(const C& aPoints, double aY) {
  bool below = true, above = true;
  for (const TCoordinatePoint& p : aPoints) {
    below = below && FuzzyLess(p.Y, aY);
    above = above && FuzzyGreater(p.Y, aY);
  }
  return below || above;
}

// These overloads let AddArc treat quadratic and cubic curves alike.
std::array<TCoordinatePoint, 3> ControlPoints(const TBezierQuadratic& b) { return {b.PointA, b.PointB, b.PointC}; }
std::array<TCoordinatePoint, 4> ControlPoints(const TBezierCubic& b) { return {b.PointA, b.PointB, b.PointC, b.PointD}; }
bool IsFlat(const TBezierQuadratic& b, double aSpan) { return TIntersecting::Flat(b, aSpan); }
bool IsFlat(const TBezierCubic& b, double aSpan) { return TIntersecting::FlatCubic(b, aSpan); }
void Halve(const TBezierQuadratic& b, TBezierQuadratic& l, TBezierQuadratic& r) { TIntersecting::SubDivideBezier(b, l, r); }
void Halve(const TBezierCubic& b, TBezierCubic& l, TBezierCubic& r) { TIntersecting::SubDivideBezierCubic(b, l, r); }

// Adds an arc to the polyline, halving it only where it comes near the ray.
template <class B>
void AddArc(TPolyline& aLine, const B& b, double aY, double t0, double t1, int aDepth) {
  const auto pts = ControlPoints(b);
  aLine.Add(pts.front());
  // Stops when the arc cannot meet the ray, is flat enough or is 30 halvings deep; the last bound
  // ends the recursion whatever the flatness test says. t1 - t0 is the share of the original
  // curve: 1, then 0.5, then 0.25.
  if (aDepth > 30 || AllBelowOrAbove(pts, aY) || IsFlat(b, t1 - t0)) {
    aLine.Add(pts.back());
    return;
  }
  B l, r;
  Halve(b, l, r);
  const double tm = (t0 + t1) / 2;
  AddArc(aLine, l, aY, t0, tm, aDepth + 1);
  AddArc(aLine, r, aY, tm, t1, aDepth + 1);
}

}  // namespace

// Turns the outline into a polygon and counts its crossings with a ray to the right; an odd number
// means inside. Implied points must already be present, because a quadratic is read as three
// stored points in a row.
bool TContourMSI::PointInContour(double aX, double aY) const {
  const int32_t n = Count();
  if (n == 0) return false;
  TPolyline line;
  auto pt = [&](int64_t k) { return RealPoint(k)->Coordinate; };
  const bool quadratic = fBezierCurve == TBezierCurve::bcQuadraticTTF;
  for (int32_t i = 0; i < n;) {
    if (quadratic) {
      if (RealPoint(int64_t(i) + 1)->OnCurve) {
        line.Add(pt(i));
        line.Add(pt(int64_t(i) + 1));
        i += 1;
      } else {
        AddArc(line, TBezierQuadratic{pt(i), pt(int64_t(i) + 1), pt(int64_t(i) + 2)}, aY, 0, 1, 0);
        i += 2;
      }
    } else if (RealPoint(int64_t(i) + 1)->OnCurve || RealPoint(int64_t(i) + 2)->OnCurve) {
      line.Add(pt(i));
      line.Add(pt(int64_t(i) + 1));
      i += 1;
    } else {
      AddArc(line, TBezierCubic{pt(i), pt(int64_t(i) + 1), pt(int64_t(i) + 2), pt(int64_t(i) + 3)}, aY, 0, 1, 0);
      i += 3;
    }
  }
  bool inside = false;
  const auto& p = line.Points;
  for (size_t k = 0; k < p.size(); ++k) {
    const TCoordinatePoint& a = p[k];
    const TCoordinatePoint& b = p[(k + 1) % p.size()];
    // One end is included and the other is not, so a corner on the ray counts for one of two
    // rising edges and not for both. Horizontal edges drop out, which also keeps the divisor below
    // from being zero.
    const bool counts = (FuzzyLessOrEqual(a.Y, aY) && FuzzyLess(aY, b.Y)) ||
                        (FuzzyLessOrEqual(b.Y, aY) && FuzzyLess(aY, a.Y));
    // The crossing must lie to the right of aX. For the point (5,5) in a square from 0 to 10, the
    // edge at x 10 counts and the one at x 0 does not: one crossing, so inside.
    if (counts && FuzzyLess(aX - a.X, (b.X - a.X) * (aY - a.Y) / (b.Y - a.Y))) inside = !inside;
  }
  return inside;
}

// Built on first use and kept until Notify or Reverse drops it, so the reference must not be held
// across a change of the list. Unlike AssignTo, it includes the virtual points.
const TContour& TContourMSI::Plain() const {
  if (!fPlain) {
    fPlain = std::make_unique<TContour>(fBezierCurve);
    for (const TTrueTypePointMSI* p : fItems) fPlain->AddNewPointDouble(p->Coordinate.X, p->Coordinate.Y, p->OnCurve);
  }
  return *fPlain;
}

bool TContourMSI::PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const {
  return Plain().PointOnOutline(aPoint, aMargin);
}

// A point on the outline in the middle of the stretch from point aIndex to
// the next stored point: on the curve itself, so that it lies on the same side
// of another outline as the whole stretch even where the two cross at a
// shallow angle (a point between the stretch's ends would not).
TCoordinatePoint TContourMSI::HalfWayAfterPoint(int32_t aIndex) const {
  auto at = [&](int64_t k) { return RealPoint(k); };
  const int64_t i = aIndex;
  const TTrueTypePointMSI *p = at(i), *q = at(i + 1);
  if (p->OnCurve && q->OnCurve) return TIntersecting::PointBetween(p->Coordinate, q->Coordinate);
  if (fBezierCurve == TBezierCurve::bcQuadraticTTF) {
    // Finds the end of the curve whose control point is k - 1, and endBefore the start of the
    // curve whose control point is k + 1. Either is the stored on-curve point or the implied
    // midpoint.
    auto endAfter = [&](int64_t k) {
      return at(k)->OnCurve ? at(k)->Coordinate : TIntersecting::PointBetween(at(k - 1)->Coordinate, at(k)->Coordinate);
    };
    auto endBefore = [&](int64_t k) {
      return at(k)->OnCurve ? at(k)->Coordinate : TIntersecting::PointBetween(at(k)->Coordinate, at(k + 1)->Coordinate);
    };
    // The control point splits the curve into two stretches, with middles at 0.25 and 0.75. For
    // (0,0), (10,20), (20,0) the first is (5,7.5).
    if (p->OnCurve) return QuadraticPointAt(p->Coordinate, q->Coordinate, endAfter(i + 2), 0.25);
    return QuadraticPointAt(endBefore(i - 1), p->Coordinate, endAfter(i + 1), 0.75);
  }
  // Goes back at most two points to the start of the cubic. k is then 0, 1 or 2, and the three
  // stretches have their middles at 1/6, 1/2 and 5/6.
  int64_t s = i;
  while (s > i - 2 && !at(s)->OnCurve) --s;
  const int64_t k = i - s;
  if (at(s)->OnCurve && !at(s + 1)->OnCurve && !at(s + 2)->OnCurve && at(s + 3)->OnCurve)
    return CubicPointAt(at(s)->Coordinate, at(s + 1)->Coordinate, at(s + 2)->Coordinate, at(s + 3)->Coordinate,
                        (2.0 * double(k) + 1) / 6);
  return TIntersecting::PointBetween(p->Coordinate, q->Coordinate);
}

msi::TPointLocation TContourMSI::PointLocationHalfWayAfterPoint(const TContourMSI& aOtherContour,
                                                                int32_t aPointIndex) const {
  const TCoordinatePoint p = aOtherContour.HalfWayAfterPoint(aPointIndex);
  // The outline is tested first, since the crossing count in PointInContour gives no dependable
  // answer for a point right on an edge. aPointIndex belongs to aOtherContour; the answer is
  // relative to this contour.
  if (PointOnOutline(p, 0.0001)) return msi::TPointLocation::plOnContour;
  return PointInContour(p.X, p.Y) ? msi::TPointLocation::plInside : msi::TPointLocation::plOutside;
}

// Samples the middle of each stretch that aOther does not share. The result is 0 if no sample
// counted, 3 if all were inside, 4 if all were outside and 1 for a mixture. A stretch that crosses
// aOther between its ends is still judged by its middle alone.
int32_t TContourMSI::RelationTo(const TContourMSI& aOther) const {
  const int32_t n = Count(), m = aOther.Count();
  auto sharedEdge = [&](const TTrueTypePointMSI* a, const TTrueTypePointMSI* b) {
    for (int32_t k = 0; k < m; ++k) {
      const TTrueTypePointMSI* x = aOther[k];
      const TTrueTypePointMSI* y = aOther.RealPoint(int64_t(k) + 1);
      // Either order counts, so contours running in opposite directions still share their edges.
      if ((x->IsEqual(*a) && y->IsEqual(*b)) || (x->IsEqual(*b) && y->IsEqual(*a))) return true;
    }
    return false;
  };
  auto sharedArc = [&](const TTrueTypePointMSI* a, const TTrueTypePointMSI* b, const TTrueTypePointMSI* c) {
    for (int32_t k = 0; k < m; ++k) {
      const TTrueTypePointMSI* x = aOther[k];
      const TTrueTypePointMSI* y = aOther.RealPoint(int64_t(k) + 1);
      const TTrueTypePointMSI* z = aOther.RealPoint(int64_t(k) + 2);
      if (!y->IsEqual(*b)) continue;
      if ((x->IsEqual(*a) && z->IsEqual(*c)) || (x->IsEqual(*c) && z->IsEqual(*a))) return true;
    }
    return false;
  };
  int32_t tally = 0;
  for (int32_t i = 0; i < n;) {
    const TTrueTypePointMSI* a = RealPoint(i);
    const TTrueTypePointMSI* b = RealPoint(int64_t(i) + 1);
    TCoordinatePoint test;
    if (b->OnCurve) {
      if (sharedEdge(a, b)) {
        i += 1;
        continue;
      }
      test = TIntersecting::PointBetween(a->Coordinate, b->Coordinate);
      i += 1;
    } else {
      const TTrueTypePointMSI* c = RealPoint(int64_t(i) + 2);
      if (sharedArc(a, b, c)) {
        // Moves only to the control point. The next round finds the pair of control point and end
        // shared as well and steps over it.
        i += 1;
        continue;
      }
      test = QuadraticPointAt(a->Coordinate, b->Coordinate, c->Coordinate, 0.5);
      i += 2;
    }
    // A sample on the other outline is neither inside nor outside and leaves the tally alone.
    if (aOther.PointOnOutline(test, 0.0001)) continue;
    const bool inside = aOther.PointInContour(test.X, test.Y);
    if (inside) {
      if (tally == 0) tally = 3;
      else if (tally == 4) tally = 1;
    } else {
      if (tally == 0) tally = 4;
      else if (tally == 3) tally = 1;
    }
    // Once mixed, the tally cannot change any more.
    if (tally == 1) break;
  }
  return tally;
}

TOverlapStatus TContourMSI::OverlapStatus(const TContourMSI& aOther) const {
  using OS = TOverlapStatus;
  if (Count() == 0 || aOther.Count() == 0) return OS::osNotOverlapping;
  if (IsEqual(aOther)) return OS::osEqual;
  const int32_t r = RelationTo(aOther);
  if (r == 1) return OS::osOverlapping;
  if (r == 3) return OS::osInside;
  // All own stretches are outside or shared here, which fits both a contour around aOther and one
  // apart from it. The view from aOther decides: a large square around a small one has 4 from its
  // own side and 3 from the other, so it is osOutside.
  const int32_t back = aOther.RelationTo(*this);
  if (back == 3) return OS::osOutside;
  if (back == 4) return OS::osNotOverlapping;
  return r == 0 ? OS::osNotOverlapping : OS::osOutside;
}

// True as well if there is no free edge at all, as for an empty contour or one whose edges are all
// shared. The first free edge with its middle not inside ends the search.
bool TContourMSI::FreeEdgesInside(const TContourMSI& aOther) const {
  const int32_t m = aOther.Count();
  for (int32_t i = 0; i < Count(); ++i) {
    const TTrueTypePointMSI* p = RealPoint(i);
    const TTrueTypePointMSI* p2 = RealPoint(int64_t(i) + 1);
    const TTrueTypePointMSI* p3 = RealPoint(int64_t(i) + 2);
    bool shared = false;
    for (int32_t k = 0; k < m && !shared; ++k) {
      const TTrueTypePointMSI* x = aOther[k];
      const TTrueTypePointMSI* y = aOther.RealPoint(int64_t(k) + 1);
      shared = (x->IsEqual(*p) && y->IsEqual(*p2)) || (x->IsEqual(*p2) && y->IsEqual(*p));
    }
    if (shared) continue;
    const TCoordinatePoint t = p2->OnCurve ? TIntersecting::PointBetween(p->Coordinate, p2->Coordinate)
                                           : QuadraticPointAt(p->Coordinate, p2->Coordinate, p3->Coordinate, 0.5);
    if (!aOther.PointInContour(t.X, t.Y)) return false;
  }
  return true;
}

double TContourMSI::TotalTurnAngle() const {
  std::vector<TTrueTypePoint> pts;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    const TTrueTypePointMSI* p = fItems[i];
    const TTrueTypePointMSI* prev = RealPoint(int64_t(i) - 1);
    // Adds the implied midpoint before an off-curve point that follows another, so that each curve
    // below finds its ends in the neighbouring entries.
    if (!p->OnCurve && !prev->OnCurve)
      pts.emplace_back(TIntersecting::PointBetween(prev->Coordinate, p->Coordinate), true);
    pts.emplace_back(p->Coordinate, p->OnCurve);
  }
  std::vector<TCoordinatePoint> poly;
  const size_t m = pts.size();
  for (size_t i = 0; i < m; ++i) {
    if (pts[i].OnCurve) {
      poly.push_back(pts[i].Coordinate);
      continue;
    }
    const TCoordinatePoint& a = pts[(i + m - 1) % m].Coordinate;
    const TCoordinatePoint& c = pts[(i + 1) % m].Coordinate;
    // Gives 39 points from 0.025 to 0.975. The ends of the curve are left out because the on-curve
    // points add themselves.
    for (int k = 1; k < 40; ++k) poly.push_back(QuadraticPointAt(a, pts[i].Coordinate, c, k * 0.025));
  }
  double sum = 0;
  const size_t q = poly.size();
  if (q <= 2) return 0;
  for (size_t i = 0; i < q; ++i) {
    const TCoordinatePoint& p1 = poly[i];
    const TCoordinatePoint& p2 = poly[(i + 1) % q];
    const TCoordinatePoint& p3 = poly[(i + 2) % q];
    // Two equal points give no direction, so no turn can be measured there.
    if (p3.IsEqual(p2)) continue;
    sum += TurnAngleDegrees(p1, p2, p3);
  }
  return sum;
}

// Sums turns over the segments of the plain copy, whereas TotalTurnAngle measures a flattened
// polygon.
double TContourMSI::CalcContourAngle() const { return Plain().CalcContourAngleInternal(); }
double TContourMSI::CalcContourLength() const { return Plain().CalcContourLength(); }

TContourDirection TContourMSI::ContourDirection() const {
  // Calculated on first request and then kept; Notify sets it back to cdNotCalculated when the
  // points change.
  if (FContourDirection == TContourDirection::cdNotCalculated) FContourDirection = Plain().ContourDirection();
  return FContourDirection;
}

void TContourMSI::Reverse() {
  TPointObjectList<TTrueTypePointMSI>::Reverse();
  // The plain copy still has the old order and must go. The direction is merely flipped, which
  // saves a new calculation; one not yet calculated stays so.
  fPlain.reset();
  if (FContourDirection == TContourDirection::cdClockwise) FContourDirection = TContourDirection::cdCounterClockwise;
  else if (FContourDirection == TContourDirection::cdCounterClockwise) FContourDirection = TContourDirection::cdClockwise;
}

// Explicit instantiation: the list's members for this point type are compiled here, including
// those not called above.
template class TPointObjectList<TTrueTypePointMSI>;

}  // namespace vf
