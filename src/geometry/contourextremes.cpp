// Extreme points, inflections, splitting and segment dragging.
#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "geometry/curveconversion.h"
#include "geometry/intersecting.h"

namespace vf {

using ST = TSegmentType;

namespace {

constexpr double kCoordinateLimitLow = -16384, kCoordinateLimitHigh = 16383;

// Limits each coordinate on its own, so a point far outside is moved to the border of the range
// and not refused. Splitting and dragging pass their new points through here.
TCoordinatePoint Clamped(const TCoordinatePoint& p) {
  return {std::clamp(p.X, kCoordinateLimitLow, kCoordinateLimitHigh), std::clamp(p.Y, kCoordinateLimitLow, kCoordinateLimitHigh)};
}

// Builds the contour with on-curve points at the extremes.
struct TContourIterationExtremes {
  explicit TContourIterationExtremes(TBezierCurve aKind) : Contour(aKind) {}
  // The result grows segment by segment: each one adds its start and controls, and its end
  // normally comes in as the start of the next segment.
  TContour Contour;
  // When false, extremes are only counted and listed, and Contour stays empty.
  bool PerformMethod = false;
  TCoordinateList* ExtremePoints = nullptr;
  bool Local = false, Round = false;
  // Read only when Local is false; then just the extremes outside this box qualify.
  TDoubleRect BoundingBox;
  int32_t ExtremesCount = 0;

  // An inner cut is reported as the end of one piece and again as the start of the next, so
  // ExtremesCount can exceed the number of extremes and is good only for a test against zero. The
  // list stays free of repeats.
  void AddToExtremeList(const TCoordinatePoint& p) {
    ++ExtremesCount;
    if (ExtremePoints) ExtremePoints->AddCoordinateUnique(p);
  }
  void PerformAddToContour(const TCoordinatePoint& p, bool aOnCurve) {
    if (PerformMethod) Contour.AddNewCoordinatePoint(p, aOnCurve);
  }
  bool Qualifies(const TCoordinatePoint& p) const { return Local || !TIntersecting::PointInRect(BoundingBox, p); }
  // On the unit grid an extreme that rounds to its segment's start or end is
  // that point's own: a point added there would fall on it once rounded, and
  // the curve's turn beyond it is less than half a unit.
  bool AtAnEnd(const TCoordinatePoint& p, const TCoordinatePoint& aStart, const TCoordinatePoint& aEnd) const {
    // With a start at (10.3, 0), an extreme at (9.8, 0.4) rounds to (10, 0) just as the start
    // does, and is left out. Without rounding nothing is held back here.
    if (!Round) return false;
    const TCoordinatePoint r = p.Round();
    return r == aStart.Round() || r == aEnd.Round();
  }
  // An implied start is explicit already when the curve before it ended there.
  void AddImpliedStart(const TCoordinatePoint& p) {
    if (Contour.Count() > 0 && Contour[Contour.Count() - 1]->OnCurve &&
        Contour[Contour.Count() - 1]->Coordinate.IsEqual(p))
      return;
    PerformAddToContour(p, true);
  }

  // An implied start that is an extreme of its own: both controls at its
  // rounded X (or Y) with the two curves on the same side.
  bool ImpliedStartIsExtreme(const TContourSegment& s) {
    TContourSegment prev = s.GetPrevSegment();
    if (prev.SegmentType != ST::stQuadratic) return false;
    if (Round) prev.RoundAll();
    const TCoordinatePoint& start = s.fPoint1;
    // The member pointer lets one test serve X and Y. The product is positive when both curves lie
    // on the same side: with the start at X 100, a previous start at 60 and an end at 70 give
    // (-40) * (-30), an extreme, while 60 and 130 give a negative product, so the outline runs
    // through.
    auto axis = [&](double TCoordinatePoint::*c) {
      const double r = RoundHalfEven(start.*c);
      return RoundHalfEven(prev.fPoint2.*c) == r && RoundHalfEven(s.fPoint2.*c) == r &&
             (prev.fPoint1.*c - start.*c) * (s.fPoint3.*c - start.*c) > 0;
    };
    return axis(&TCoordinatePoint::X) || axis(&TCoordinatePoint::Y);
  }

  // Cuts the curve at the extremes that qualify and adds each piece as start and control. Implied
  // starts need extra care: they stay implied while both neighbouring curves are unchanged, and
  // must be written out as soon as a control beside them changes.
  void Quadratic(const TContourSegment& s) {
    const TCoordinatePoint &S = s.fPoint1, &C = s.fPoint2, &E = s.fPoint3;
    bool startExtreme = false;
    if (s.FirstPointVirtual() && Qualifies(S) && ImpliedStartIsExtreme(s)) {
      startExtreme = true;
      AddToExtremeList(S);
    }
    TExtremes extremes;
    TIntersecting::CalcExtremesQuadratic(extremes, s.ToBezierRecQuadratic());
    // Without a cut the control is copied unchanged, so an implied start can be left out again,
    // unless it is an extreme itself and has to become a stored point.
    if (extremes.empty()) {
      if (!s.FirstPointVirtual()) PerformAddToContour(S, true);
      else if (startExtreme) AddImpliedStart(S);
      PerformAddToContour(C, false);
      return;
    }
    // The closing 1 makes the last piece reach the segment's end. The loop relies on ascending
    // parameters, because each piece begins where the last accepted one stopped.
    extremes.push_back(1);
    double t0 = 0;
    bool first = true;
    for (double t : extremes) {
      if (t != 1) {
        const TCoordinatePoint at = QuadraticPointAt(s.ToBezierRecQuadratic(), t);
        // A refused extreme leaves t0 where it is, so the next piece covers the skipped stretch.
        // With 0.3, 0.7 and 1, refusing 0.3 gives the pieces 0 to 0.7 and 0.7 to 1.
        if (!Qualifies(at) || AtAnEnd(at, S, E)) continue;
      }
      const TBezierQuadratic piece = QuadraticSubCurve(S, C, E, t0, t);
      t0 = t;
      const TCoordinatePoint &A = piece.PointA, &B = piece.PointB, &D = piece.PointC;
      const bool ab = A.IsEqual(B), bd = B.IsEqual(D);
      // Only the first piece can begin at an implied start, which the curve before may already
      // have written; later pieces begin at a cut and always add their point.
      auto addA = [&] {
        if (first && s.FirstPointVirtual()) AddImpliedStart(A);
        else PerformAddToContour(A, true);
      };
      // A control lying on one end of its piece bends nothing, so only the start is kept and the
      // piece becomes a line. A piece shrunk to a single place adds nothing.
      if (!ab && bd) addA();
      else if (!ab && !bd && !A.IsEqual(D)) {
        addA();
        PerformAddToContour(B, false);
        // Only the cuts count as extremes; the segment's own start and end are filtered out here.
        if (!A.IsEqual(S)) AddToExtremeList(A);
        if (!D.IsEqual(E)) AddToExtremeList(D);
        // The last piece has a new control, so the middle between it and the next control is no
        // longer the old end. Writing the end out keeps the following curve in shape. Comparing
        // with 1 exactly works because that value was appended as a literal.
        if (t == 1 && s.LastPointVirtual()) PerformAddToContour(D, true);
      } else if (ab && !bd) addA();
      first = false;
    }
  }

  // Follows the same cutting scheme as Quadratic, with the start always added as a stored point,
  // since implied points do not occur in cubic contours.
  void Cubic(const TContourSegment& s) {
    const TBezierCubic c = s.ToBezierRecCubic();
    TExtremes extremes;
    TIntersecting::CalcExtremesCubic(extremes, c.PointA, c.PointB, c.PointC, c.PointD);
    if (extremes.empty()) {
      PerformAddToContour(c.PointA, true);
      PerformAddToContour(c.PointB, false);
      PerformAddToContour(c.PointC, false);
      return;
    }
    extremes.push_back(1);
    double t0 = 0;
    for (double t : extremes) {
      if (t != 1) {
        const TCoordinatePoint at = CubicPointAt(c, t);
        if (!Qualifies(at) || AtAnEnd(at, c.PointA, c.PointD)) continue;
      }
      const TBezierCubic p = CubicSubCurve(c.PointA, c.PointB, c.PointC, c.PointD, t0, t);
      t0 = t;
      // Both controls at the piece's start make it a line, stored by its start alone; if the end
      // is there as well, the piece has no length and is dropped. Both controls at the end
      // likewise leave a line.
      if (p.PointB.IsEqual(p.PointA) && p.PointC.IsEqual(p.PointA)) {
        if (!p.PointD.IsEqual(p.PointA)) PerformAddToContour(p.PointA, true);
      } else if (p.PointB.IsEqual(p.PointD) && p.PointC.IsEqual(p.PointD)) {
        PerformAddToContour(p.PointA, true);
      } else {
        PerformAddToContour(p.PointA, true);
        PerformAddToContour(p.PointB, false);
        PerformAddToContour(p.PointC, false);
        if (!p.PointA.IsEqual(c.PointA)) AddToExtremeList(p.PointA);
        if (!p.PointD.IsEqual(c.PointD)) AddToExtremeList(p.PointD);
      }
    }
  }
};

}  // namespace

// Returns whether an extreme was found, also when aPerformMethod is false and the contour stays as
// it is. The box matters only when aLocal is false.
bool TContour::InsertOnCurveExtremePoints(bool aPerformMethod, TCoordinateList* aIntersectingPoints, bool aLocal,
                                          bool aRound, const TDoubleRect& aVisualGlyphBoundingBox) {
  TContourIterationExtremes v(BezierCurve());
  v.Contour.SetClosed(Closed());
  v.PerformMethod = aPerformMethod;
  v.ExtremePoints = aIntersectingPoints;
  v.Local = aLocal;
  v.Round = aRound;
  v.BoundingBox = aVisualGlyphBoundingBox;
  // Stays -1 when there is no segment at all, in which case no tail is copied.
  int32_t lastIndex = -1;
  IterateSegments([&](const TContourSegment& s, bool&) {
    lastIndex = s.LastIndex;
    switch (s.SegmentType) {
      case ST::stPoint:
      case ST::stLine: v.PerformAddToContour(s.fPoint1, true); break;
      case ST::stQuadratic: v.Quadratic(s); break;
      case ST::stCubic: v.Cubic(s); break;
      default: break;
    }
  });
  // Segments add their start points; an open contour keeps the points after
  // its last segment (its end point) as they are.
  if (!Closed() && lastIndex >= 0)
    for (int32_t i = lastIndex; i < Count(); ++i) v.PerformAddToContour(fItems[i]->Coordinate, fItems[i]->OnCurve);
  // The contour is replaced only if something was found. The rebuilt points were given coordinates
  // and on-curve state alone, so pointers and indices taken earlier should not be used afterwards.
  if (v.ExtremesCount > 0 && aPerformMethod) Assign(v.Contour);
  return v.ExtremesCount > 0;
}

// Stops at the first cubic with an inflection and returns the index of its first point together
// with the curve parameter. Lines and quadratics are skipped, as neither can have an inflection.
// The item fits SplitCubicCurve only while the contour is unchanged.
TInflectionItem TContour::FindFirstInflection() const {
  TInflectionItem item;
  IterateSegments([&](const TContourSegment& s, bool& aAbort) {
    if (s.SegmentType != ST::stCubic) return;
    TExtremes inflections;
    if (!CubicInflections(s.ToBezierRecCubic(), inflections)) return;
    item = {true, s.FirstIndex, inflections.front()};
    aAbort = true;
  });
  return item;
}

void TContour::SplitCubicCurve(const TInflectionItem& aItem) {
  if (!aItem.Found || Count() < 4) return;
  TTrueTypePoint* old[4];
  // The four points are held as pointers because the insertions below shift their indices. The
  // index wraps, so a curve that ends at point 0 works too.
  for (int k = 0; k < 4; ++k) old[k] = RealPoint(int64_t(aItem.Index) + k);
  const TSplitCubic s = SplitCubicAt({old[0]->Coordinate, old[1]->Coordinate, old[2]->Coordinate, old[3]->Coordinate},
                                     aItem.T);
  static constexpr bool kOn[7] = {true, false, false, true, false, false, true};
  // The seven new points go in right behind the old start, and only then are the four old ones
  // deleted, which keeps the order and leaves three points more. If the curve ended at point 0,
  // that point's replacement now sits at the end of the list and index 0 denotes another point.
  int32_t at = IndexOf(old[0]) + 1;
  for (int k = 0; k < 7; ++k) InsertNewCoordinatePoint(at++, Clamped(s[k]), kOn[k]);
  for (TTrueTypePoint* p : old) Delete(IndexOf(p));
}

// Works on points 0 to 2 alone, which must form a quadratic curve with stored ends; otherwise
// nothing happens. The limits on aT keep aT - 0.001 and aT + 0.001 within 0 and 1.
void TContour::AddPoint(double aT) {
  if (Count() < 3 || !fItems[0]->OnCurve || fItems[1]->OnCurve || !fItems[2]->OnCurve) return;
  if (aT < 0.001 || aT > 0.999) return;
  const TCoordinatePoint p0 = fItems[0]->Coordinate, p1 = fItems[1]->Coordinate, p2 = fItems[2]->Coordinate;
  const TCoordinatePoint m = QuadraticPointAt(p0, p1, p2, aT);
  // The tangent at M has the direction of the chord between the points at
  // aT - 0.001 and aT + 0.001 (exactly, for a parabola); it runs through M.
  const TCoordinatePoint a = QuadraticPointAt(p0, p1, p2, aT - 0.001), b = QuadraticPointAt(p0, p1, p2, aT + 0.001);
  const TLineDouble tangent{m, {m.X + b.X - a.X, m.Y + b.Y - a.Y}};
  TCoordinatePoint first, second;
  bool same = false;
  // The controls of the two halves lie where the tangent at the split point meets the arms of the
  // old control. For (0,0), (50,100), (100,0) and aT 0.5 the split point is (50,50), the tangent
  // is level and the controls are (25,50) and (75,50). If an arm coincides with the tangent, that
  // half gets no control.
  const bool hasFirst = TIntersecting::IntersectingFullLines({p0, p1}, tangent, first, same) && !same;
  const bool hasSecond = TIntersecting::IntersectingFullLines(tangent, {p1, p2}, second, same) && !same;
  TTrueTypePoint* control = fItems[1];
  // The old control is reused as the split point, and the new controls are placed on either side
  // of it.
  control->Coordinate = m;
  control->OnCurve = true;
  if (hasSecond) InsertNewCoordinatePoint(IndexOf(control) + 1, second, false);
  if (hasFirst) InsertNewCoordinatePoint(IndexOf(control), first, false);
}

void TContour::AddOffCurvesBetweenOnCurves() {
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  // Going backwards keeps the indices still to be visited valid, since insertions happen behind i.
  for (int32_t i = Count() - 1; i >= 0 && Count() > 1; --i) {
    const TTrueTypePoint* a = fItems[i];
    const TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
    if (!a->OnCurve || !b->OnCurve) continue;
    if (!Closed() && i == Count() - 1) continue;  // an open contour has no closing segment
    const TCoordinatePoint pa = a->Coordinate, pb = b->Coordinate;
    if (cubic) {
      // Both go in at the same index, so the point at two thirds is inserted first and the one at
      // one third then pushes it back into second place.
      InsertNewCoordinatePoint(i + 1, TIntersecting::PointBetweenEx(pa, pb, 2.0 / 3), false)->MarkVirtual();
      InsertNewCoordinatePoint(i + 1, TIntersecting::PointBetweenEx(pa, pb, 1.0 / 3), false)->MarkVirtual();
    } else {
      InsertNewCoordinatePoint(i + 1, CoordinateMidPoint(pa, pb), false);
    }
  }
}

// Writes out the implied points of a quadratic contour. The shape does not change, because the
// middle of two controls is where the curve passes anyway.
void TContour::AddOnCurvesBetweenOffCurves() {
  if (BezierCurve() != TBezierCurve::bcQuadraticTTF) return;
  for (int32_t i = Count() - 1; i >= 0 && Count() > 1; --i) {
    const TTrueTypePoint* a = fItems[i];
    const TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
    if (a->OnCurve || b->OnCurve) continue;
    InsertNewCoordinatePoint(i + 1, CoordinateMidPoint(a->Coordinate, b->Coordinate), true);
  }
}

// --- the point on the outline

namespace {

// Segment holds the state at the time of the search; callers go on reading its coordinates while
// they insert points. T is the place of Point along the segment.
struct TOutlineHit {
  bool Found = false;
  TContourSegment Segment;
  TCoordinatePoint Point;
  double T = 0;
};

// Returns the first segment in contour order that comes within the margin, not the nearest of them
// all. A segment that misses returns without aborting, so the walk goes on.
TOutlineHit FindOutlineHit(const TContour& c, const TCoordinatePoint& p, double aMargin) {
  TOutlineHit hit;
  c.IterateSegments([&](const TContourSegment& s, bool& aAbort) {
    if (s.SameLocation()) return;
    switch (s.SegmentType) {
      case ST::stLine: {
        const auto r = TIntersecting::FindNearestPointOnLine(s.ToLine(), p, aMargin, {});
        if (!r.Found) return;
        double t = 0;
        TIntersecting::DistancePointToSegment(r.PointOnCurve, s.ToLine(), t);
        hit = {true, s, r.PointOnCurve, t};
        break;
      }
      case ST::stQuadratic: {
        const auto r = TIntersecting::FindNearestPointOnBezierMargin(s.ToBezierRecQuadratic(), p, 0, 1, aMargin, {});
        if (!r.Found) return;
        hit = {true, s, r.PointOnCurve, r.TPossible};
        break;
      }
      case ST::stCubic: {
        const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(s.ToBezierRecCubic(), p, 0, 1, aMargin, {});
        if (!r.Found) return;
        hit = {true, s, r.PointOnCurve, r.T};
        break;
      }
      default: return;
    }
    aAbort = true;
  });
  return hit;
}

// Quick rejection before the segment search. With aMarginMatters a negative margin switches the
// rejection off.
bool OutsideBox(const TContour& c, const TCoordinatePoint& p, double aMargin, bool aMarginMatters) {
  if (aMarginMatters && aMargin < 0) return false;
  return !TIntersecting::PointInRectMargin(c.CalculateFullBoundingBox(), p, aMargin);
}

}  // namespace

bool TContour::PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const {
  if (Count() < 2 || OutsideBox(*this, aPoint, aMargin, false)) return false;
  return FindOutlineHit(*this, aPoint, aMargin).Found;
}

// On success aPointIndex is the index of the new on-curve point; on failure neither it nor the
// contour is changed.
bool TContour::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, int32_t& aPointIndex) {
  if (Count() < 2 || OutsideBox(*this, aPos, aMargin, true)) return false;
  const TOutlineHit hit = FindOutlineHit(*this, aPos, aMargin);
  if (!hit.Found) return false;
  const TContourSegment& s = hit.Segment;
  if (s.SegmentType == ST::stLine) {
    aPointIndex = IndexOf(InsertNewCoordinatePoint(s.FirstIndex + 1, Clamped(hit.Point), true));
    return true;
  }
  // The control points give way to the split: the controls of each half
  // (none for a half whose controls lie at its ends), the split point between
  // them, and an implied start or end made explicit. Stored ends stay.
  std::vector<std::pair<TCoordinatePoint, bool>> points;
  std::vector<TTrueTypePoint*> controls;
  if (s.SegmentType == ST::stQuadratic) {
    const TSplitQuadratic q = SplitQuadraticAt(s.ToBezierRecQuadratic(), hit.T);
    if (s.FirstPointVirtual()) points.push_back({q[0], true});
    if (!TIntersecting::QuadraticHandleCollapsed(TIntersecting::SplitQuadraticLeftHalf(q))) points.push_back({q[1], false});
    points.push_back({q[2], true});
    if (!TIntersecting::SplitQuadraticRightHandleCollapsed(q)) points.push_back({q[3], false});
    if (s.LastPointVirtual()) points.push_back({q[4], true});
    controls.push_back(RealPoint(int64_t(s.FirstIndex) + 1));
  } else {
    const TSplitCubic c = SplitCubicAt(s.ToBezierRecCubic(), hit.T);
    if (!TIntersecting::CubicHandlesCollapsed(TIntersecting::SplitCubicLeftHalf(c)))
      points.insert(points.end(), {{c[1], false}, {c[2], false}});
    points.push_back({c[3], true});
    if (!TIntersecting::SplitCubicRightHandlesCollapsed(c)) points.insert(points.end(), {{c[4], false}, {c[5], false}});
    controls.push_back(RealPoint(int64_t(s.FirstIndex) + 1));
    controls.push_back(RealPoint(int64_t(s.FirstIndex) + 2));
  }
  // Insertion starts behind the last old control and the old controls are deleted afterwards, so
  // the new points end up between the segment's ends in the right order.
  int32_t at = IndexOf(controls.back()) + 1;
  TTrueTypePoint* split = nullptr;
  // With an implied start the first entry is itself on-curve and must not be taken for the split
  // point. For start, control, split, control the search begins at entry 1 and finds entry 2.
  const size_t splitAt = s.SegmentType == ST::stQuadratic ? (s.FirstPointVirtual() ? 1 : 0) : 0;
  for (size_t k = 0; k < points.size(); ++k) {
    TTrueTypePoint* p = InsertNewCoordinatePoint(at++, Clamped(points[k].first), points[k].second);
    if (!split && k >= splitAt && points[k].second) split = p;
  }
  for (TTrueTypePoint* p : controls) Delete(IndexOf(p));
  // Looked up after the deletions, because they move the split point forward in the list.
  aPointIndex = IndexOf(split);
  return true;
}

// Bends the segment under aPosStart towards aPosEnd. A line turns into a curve of the contour's
// kind, and a grab that is refused leaves the contour unchanged.
bool TContour::PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin) {
  if (Count() < 2 || OutsideBox(*this, aPosStart, aMargin, true)) return false;
  const TOutlineHit hit = FindOutlineHit(*this, aPosStart, aMargin);
  if (!hit.Found) return false;
  const TContourSegment& s = hit.Segment;
  const TCoordinatePoint v = aPosEnd.Subtract(aPosStart);
  // A grab at (or within a hair of) a segment end has no handle to move: the
  // weights 0.6/t and 0.6/(1 - t) would be infinite there.
  constexpr double kMinGrab = 0.01;
  auto grabOk = [](double t) { return std::isfinite(t) && t >= kMinGrab && t <= 1 - kMinGrab; };
  auto add = [](const TCoordinatePoint& p, const TCoordinatePoint& d, double f) {
    return Clamped({p.X + d.X * f, p.Y + d.Y * f});
  };
  TTrueTypePoint* start = fItems[s.FirstIndex];
  switch (s.SegmentType) {
    case ST::stLine: {
      const double len = CoordinateDistance(s.fPoint1, s.fPoint2);
      // A line of zero length gets 0, which grabOk then refuses.
      const double c = len > 0 ? CoordinateDistance(s.fPoint1, hit.Point) / len : 0;
      if (!grabOk(c)) return false;
      if (BezierCurve() == TBezierCurve::bcCubicCFF) {
        const int32_t at = IndexOf(start) + 1;
        // The second handle is inserted first, and the first handle then takes the same index in
        // front of it. For a line from (0,0) to (100,0) grabbed in the middle and dragged up by
        // 10, both factors are 1.2, giving handles at (25,12) and (75,12) and a curve whose middle
        // lies at height 9.
        InsertNewCoordinatePoint(at, add(CoordinateMidPoint(hit.Point, s.fPoint2), v, 0.6 / (1 - c)), false);
        InsertNewCoordinatePoint(at, add(CoordinateMidPoint(s.fPoint1, hit.Point), v, 0.6 / c), false);
      } else {
        // Solves for the control that makes the curve pass through aPosEnd: starting there, it
        // goes away from C, a point on the chord, by the distance to C divided by r. With C at
        // (50,0), aPosEnd at (50,30) and r = 1 the control is (50,60), and the middle of the curve
        // over (0,0) to (100,0) is at height 30.
        const double u = QuadraticABCProjection(c), r = QuadraticABCRatio(c);
        const TCoordinatePoint C = TIntersecting::PointBetweenEx(s.fPoint2, s.fPoint1, u);
        InsertNewCoordinatePoint(IndexOf(start) + 1,
                                 Clamped({aPosEnd.X - (C.X - aPosEnd.X) / r, aPosEnd.Y - (C.Y - aPosEnd.Y) / r}), false);
      }
      return true;
    }
    case ST::stQuadratic: {
      const double t = hit.T;
      if (!grabOk(t)) return false;
      const double u = QuadraticABCProjection(t), r = QuadraticABCRatio(t);
      const TCoordinatePoint C = TIntersecting::PointBetweenEx(s.fPoint3, s.fPoint1, u);
      TTrueTypePoint* control = RealPoint(s.FirstPointVirtual() ? s.FirstIndex : int64_t(s.FirstIndex) + 1);
      // Implied ends become explicit, so that the neighbouring curves keep their shape.
      if (s.LastPointVirtual()) InsertNewCoordinatePoint(IndexOf(control) + 1, s.fPoint3, true);
      if (s.FirstPointVirtual()) InsertNewCoordinatePoint(IndexOf(control), s.fPoint1, true);
      control->Coordinate = Clamped({aPosEnd.X - (C.X - aPosEnd.X) / r, aPosEnd.Y - (C.Y - aPosEnd.Y) / r});
      return true;
    }
    case ST::stCubic: {
      const double t = hit.T;
      if (!grabOk(t)) return false;
      TTrueTypePoint* c1 = RealPoint(int64_t(s.FirstIndex) + 1);
      TTrueTypePoint* c2 = RealPoint(int64_t(s.FirstIndex) + 2);
      // The handle nearer to the grab moves further: at t = 0.2 the factors are 3 and 0.75. The
      // curve follows the drag only approximately, by 0.9 of it at t = 0.5 and about 1.22 at t =
      // 0.2, while both ends stay in place.
      c1->Coordinate = add(c1->Coordinate, v, 0.6 / t);
      c2->Coordinate = add(c2->Coordinate, v, 0.6 / (1 - t));
      return true;
    }
    default: return false;
  }
}

}  // namespace vf
