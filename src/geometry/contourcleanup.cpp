// Contour clean-up and validation: redundant, suspicious and duplicate
// points, the repairs of curve patterns, and start points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "geometry/intersecting.h"

namespace vf {

using ST = TSegmentType;
using TF = TTrueTypePointFlag;

namespace {

// OnLine accepts a point this close to the line whatever the allow flags and maximum distances
// say, so exact straights are cleaned up even when a caller allows no diagonals.
constexpr double kOnTheLine = 0.01;

// What Measure finds from one on-curve start point: the longest stretch whose points in between
// all lie on the line from start to end. Two neighbouring on-curve points already make a run of
// one step, with nothing between them to drop.
struct TRedundantRun {
  bool Found = false;       // at least one step
  bool EndAtStart = false;  // the end point lies at the start point
  int32_t Steps = 0;        // points from start to end, going forward
  int32_t End = 0;
};

// A plain selection for the repairs that check and delete in one go.
class TLocalPointSelection : public IPointSelection {
public:
  void Clear() override { fItems.clear(); }
  // Refuses a pair it already holds. DeleteSelected deletes by index, so an index stored twice
  // would take a second, unrelated point with it.
  void AddSelection(int32_t aElementIndex, int32_t aPointIndex) override {
    const std::pair<int32_t, int32_t> item{aElementIndex, aPointIndex};
    if (std::find(fItems.begin(), fItems.end(), item) == fItems.end()) fItems.push_back(item);
  }
  void SortByIndex() override { std::stable_sort(fItems.begin(), fItems.end()); }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  int32_t PointIndex(int32_t aItem) const override { return fItems[aItem].second; }

private:
  std::vector<std::pair<int32_t, int32_t>> fItems;
};

// Finds points that can go without bending the outline. Run walks the contour from one on-curve
// point to another; at each, Choose measures the straight run ahead in plain and in rounded
// coordinates and Mark flags the points inside it. Holds then takes back flags that would cost a
// corner. The contour itself is not changed.
class TRedundancyCheck {
public:
  TRedundancyCheck(const TContour& c, bool aAllowOn, bool aAllowOff, double aMaxOn, double aMaxOff)
      : fContour(c), fAllowOn(aAllowOn), fAllowOff(aAllowOff), fMaxOn(aMaxOn), fMaxOff(aMaxOff), fN(c.Count()) {}

  // Every point found redundant, by index (ascending, each once).
  std::vector<int32_t> Run() {
    std::vector<bool> redundant(fN, false);
    int32_t s0 = -1;
    for (int32_t i = 0; i < fN && s0 < 0; ++i)
      if (fContour[i]->OnCurve) s0 = i;
    // Runs start and end at on-curve points, so a contour made of off-curve points alone reports
    // nothing.
    if (s0 < 0) return {};
    // The first on-curve point may sit in the middle of a straight side, so the real walk begins
    // where its run ends. With (50,0), (100,0), (100,100), (0,0) the first run ends at point 1.
    // The walk then goes 1 to 2, 2 to 3 and 3 to 1, and this last run passes over point 0 and
    // marks it, which a walk starting at point 0 would reach only by going past its start.
    const TRedundantRun first = Choose(s0);
    Mark(first, s0, redundant);
    const int32_t e = first.Found ? first.End : s0;
    int32_t cur = e, walked = 0;
    // Each turn adds at least one step, so the loop ends. The last run may reach beyond the
    // starting point, which does no harm because marking twice changes nothing.
    while (walked < fN) {
      const TRedundantRun r = Choose(cur);
      // No run means that the curve leaving this point bends away from its chord; the walk goes on
      // from the on-curve point at the end of that curve.
      if (!r.Found) {
        int32_t k = 0;
        const int32_t next = NextOn(cur, k);
        if (next < 0) break;
        walked += k;
        cur = next;
        continue;
      }
      Mark(r, cur, redundant);
      walked += r.Steps;
      cur = r.End;
    }
    // Two runs can each take one of two points that lie on each other (a
    // doubled corner); without both the corner would go. A point stays only
    // when the points between the kept on-curve points around it lie on the
    // line between those.
    for (int32_t i = 0; i < fN; ++i)
      if (redundant[i] && !Holds(i, redundant)) redundant[i] = false;
    std::vector<int32_t> result;
    for (int32_t i = 0; i < fN; ++i)
      if (redundant[i]) result.push_back(i);
    return result;
  }

private:
  TCoordinatePoint At(int32_t i, bool aRounded) const {
    const TCoordinatePoint& p = fContour.RealPoint(i)->Coordinate;
    return aRounded ? p.Round() : p;
  }
  // The next on-curve point after aFrom (wrapping), aSteps points on; -1 if none.
  int32_t NextOn(int32_t aFrom, int32_t& aSteps) const {
    // Counting up to fN inclusive lets a lone on-curve point find itself, a full round away.
    for (int32_t k = 1; k <= fN; ++k)
      if (fContour.RealPoint(int64_t(aFrom) + k)->OnCurve) {
        aSteps = k;
        return fContour.RealIndex(int64_t(aFrom) + k);
      }
    return -1;
  }
  bool OnLine(const TTrueTypePoint& p, const TCoordinatePoint& q, const TLineDouble& l) const {
    const double d = TIntersecting::DistancePointToLineEx(q, l);
    if (d <= kOnTheLine) return true;
    return p.OnCurve ? fAllowOn && d <= fMaxOn : fAllowOff && d <= fMaxOff;
  }
  // Grows the run one on-curve point at a time and stops at the first end that does not fit. From
  // (0,0) with (50,0), (100,0), (100,100) following, the end moves to (50,0), then to (100,0); for
  // (100,100) the point (50,0) is about 45 off the new line, or more than 35 at least, so the run
  // keeps 2 steps.
  TRedundantRun Measure(int32_t s, bool aRounded) const {
    TRedundantRun r;
    r.End = s;
    for (;;) {
      int32_t k = 0;
      const int32_t next = NextOn(r.End, k);
      if (next < 0 || r.Steps + k > fN) break;
      const int32_t total = r.Steps + k;
      const TLineDouble line{At(s, aRounded), At(next, aRounded)};
      bool straight = true;
      // Tests every point since the start again, because the line turns with each new end. Testing
      // just the newest points would let a slow bend drift away from the line unnoticed.
      for (int32_t j = 1; j < total && straight; ++j)
        straight = OnLine(*fContour.RealPoint(int64_t(s) + j), At(fContour.RealIndex(int64_t(s) + j), aRounded), line);
      if (!straight) break;
      r.End = next;
      r.Steps = total;
      if (total == fN) break;  // once round
    }
    r.Found = r.Steps > 0;
    r.EndAtStart = At(r.End, aRounded).IsEqual(At(s, aRounded));
    return r;
  }
  // Whether aIndex lies on a kept on-curve neighbour, or every point from the
  // kept on-curve point before it to the one after it lies on the line
  // between the two, in plain or rounded coordinates.
  bool Holds(int32_t aIndex, const std::vector<bool>& aRedundant) const {
    // Steps to the nearest kept on-curve point on either side, 0 when there is none. Run clears
    // flags while it goes through the points, so a point restored earlier counts as kept here.
    int32_t back = 0, ahead = 0;
    for (int32_t k = 1; k < fN && !back; ++k)
      if (const int32_t j = fContour.RealIndex(int64_t(aIndex) - k); fContour[j]->OnCurve && !aRedundant[j]) back = k;
    for (int32_t k = 1; k < fN && !ahead; ++k)
      if (const int32_t j = fContour.RealIndex(int64_t(aIndex) + k); fContour[j]->OnCurve && !aRedundant[j]) ahead = k;
    if (!back || !ahead || back + ahead > fN) return true;
    const int32_t from = fContour.RealIndex(int64_t(aIndex) - back), to = fContour.RealIndex(int64_t(aIndex) + ahead);
    // On a kept neighbour, with nothing between: the curve into it ends there.
    for (bool rounded : {false, true})
      if ((back == 1 && At(aIndex, rounded).IsEqual(At(from, rounded))) ||
          (ahead == 1 && At(aIndex, rounded).IsEqual(At(to, rounded))))
        return true;
    for (bool rounded : {false, true}) {
      const TLineDouble line{At(from, rounded), At(to, rounded)};
      bool straight = true;
      for (int32_t k = 1; k < back + ahead && straight; ++k) {
        const int32_t j = fContour.RealIndex(int64_t(from) + k);
        straight = OnLine(*fContour[j], At(j, rounded), line);
      }
      if (straight) return true;
    }
    return false;
  }
  // Rounded coordinates win when the plain ones give no run, and otherwise on an equal or longer
  // run or one that returns to its start. A plain run that returns to its start is preferred to
  // any rounded one.
  TRedundantRun Choose(int32_t s) const {
    const TRedundantRun raw = Measure(s, false), rounded = Measure(s, true);
    const bool useRounded =
        !raw.Found || (rounded.Found && !raw.EndAtStart && (rounded.EndAtStart || rounded.Steps >= raw.Steps));
    return useRounded ? rounded : raw;
  }
  void Mark(const TRedundantRun& r, int32_t s, std::vector<bool>& aRedundant) const {
    // A run without steps has its end at its start, so EndAtStart is true for it as well; without
    // this test Mark would flag a start point that has no run.
    if (!r.Found) return;
    for (int32_t j = 1; j < r.Steps; ++j) aRedundant[fContour.RealIndex(int64_t(s) + j)] = true;
    // Start and end share one place, so the start goes and the end stays to represent both.
    if (r.EndAtStart) aRedundant[s] = true;
  }

  const TContour& fContour;
  bool fAllowOn, fAllowOff;
  double fMaxOn, fMaxOff;
  // Read once in the constructor; the contour must not gain or lose points while the check is in
  // use.
  int32_t fN;
};

// The suspicious-point walk.
struct TContourIterationCheckRedundantPointsCubic {
  int32_t ContourIndex = 0;
  IPointSelection* SuspiciousPoints = nullptr;
  int32_t SuspiciousPointCount = 0;

  void SetSuspiciousPoint(int32_t aIndex) {
    ++SuspiciousPointCount;
    if (SuspiciousPoints) SuspiciousPoints->AddSelection(ContourIndex, aIndex);
  }

  // A control on the line through the ends but beyond one of them.
  static bool Overshoots(const TCoordinatePoint& s, const TCoordinatePoint& c, const TCoordinatePoint& e) {
    // The half units absorb rounding. With ends 100 apart, a control on their line must be more
    // than 100.5 from one of them: 120 counts as an overshoot, 100.4 does not.
    return TIntersecting::DistancePointToLine(c, {s, e}) < 0.5 &&
           CoordinateDistance(s, e) + 0.5 < std::max(CoordinateDistance(s, c), CoordinateDistance(c, e));
  }

  // Does the line's far end double back over the curve near aJoin?
  template <class Nearest>
  static bool DoublesBack(const TCoordinatePoint& aLineEnd, const TLineDouble& aTangent,
                          const TCoordinatePoint& aFrom, Nearest aNearest) {
    // The tests narrow down step by step: the far end must lie near the tangent line, then within
    // the box of the handle, then less than 2 units from the curve. Finally the nearest curve
    // point must be off the tangent and away from aFrom, so that a mere meeting at that point does
    // not count.
    if (TIntersecting::DistancePointToLine(aLineEnd, aTangent) >= 0.2) return false;
    if (!TIntersecting::PointInRectMargin(TIntersecting::MakeBoundingBox(aTangent[0], aTangent[1]), aLineEnd, 0.5))
      return false;
    TCoordinatePoint n;
    double d = 0;
    if (!aNearest(aLineEnd, n, d) || d >= 2) return false;
    return TIntersecting::DistancePointToLine(n, aTangent) > 0.001 && CoordinateDistance(n, aFrom) > 0.001;
  }

  void Visit(const TContourSegment& aSegment) {
    TContourSegment s = aSegment;
    // Works on a rounded copy; the contour keeps its own coordinates. For a quadratic C1 and C2
    // are the same control, which lets the code below serve both kinds.
    s.RoundAll();
    if (s.SegmentType != ST::stQuadratic && s.SegmentType != ST::stCubic) return;
    const bool cubic = s.SegmentType == ST::stCubic;
    const TCoordinatePoint S = s.fPoint1, C1 = s.fPoint2, C2 = cubic ? s.fPoint3 : s.fPoint2,
                           E = cubic ? s.fPoint4 : s.fPoint3;
    auto nearest = [&](const TCoordinatePoint& p, TCoordinatePoint& n, double& d) {
      if (cubic) {
        const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(s.ToBezierRecCubic(), p, 0, 1, 2, {});
        n = r.PointOnCurve;
        d = r.Distance;
        return r.Found;
      }
      const auto r = TIntersecting::FindNearestPointOnBezierMargin(s.ToBezierRecQuadratic(), p, 0, 1, 2, {});
      n = r.PointOnCurve;
      d = r.Distance;
      return r.Found;
    };
    bool flagged = false;
    if (Overshoots(S, C1, E)) {
      SetSuspiciousPoint(s.Source->RealIndex(int64_t(s.FirstIndex) + 1));
      flagged = true;
    }
    // Limited to cubics: a quadratic would have its single control tested twice, and the second
    // index would name its end point.
    if (cubic && Overshoots(S, C2, E)) {
      SetSuspiciousPoint(s.Source->RealIndex(int64_t(s.FirstIndex) + 2));
      flagged = true;
    }
    // An overshooting control is reported on its own; the joins with the neighbouring lines are
    // looked at only for curves without one.
    if (flagged) return;
    // A line into or out of the curve can fold back along the handle at the join. The start join
    // is tried first, and when it is reported the end join is not tested. Lines of no length are
    // passed over since they have no direction.
    TContourSegment prev = s.GetPrevSegment();
    prev.RoundAll();
    if (prev.SegmentType == ST::stLine && !TIntersecting::SamePointEx(prev.fPoint1, prev.fPoint2) &&
        DoublesBack(prev.fPoint1, {S, C1}, S, nearest)) {
      SetSuspiciousPoint(s.FirstIndex);
      return;
    }
    TContourSegment next = s.GetNextSegment();
    next.RoundAll();
    if (next.SegmentType == ST::stLine && !TIntersecting::SamePointEx(next.fPoint1, next.fPoint2) &&
        DoublesBack(next.fPoint2, {C2, E}, cubic ? C2 : E, nearest))
      SetSuspiciousPoint(s.LastIndex);
  }
};

bool SameRounded(const TTrueTypePoint* a, const TTrueTypePoint* b) { return a->Coordinate.Round() == b->Coordinate.Round(); }

}  // namespace

// The result speaks of redundant points alone; suspicious ones reach their list without affecting
// it. Either list may be null. Contours under three points report nothing.
bool TContour::CheckRedundantPoints(int32_t aContourIndex, IPointSelection* aRedundantPoints,
                                    IPointSelection* aSuspiciousPoints, bool aAllowOnCurveDiagonals,
                                    bool aAllowOffCurveDiagonals, double aMaxOn, double aMaxOff) const {
  if (Count() < 3) return false;
  const std::vector<int32_t> redundant =
      TRedundancyCheck(*this, aAllowOnCurveDiagonals, aAllowOffCurveDiagonals, aMaxOn, aMaxOff).Run();
  if (aRedundantPoints)
    for (int32_t i : redundant) aRedundantPoints->AddSelection(aContourIndex, i);
  TContourIterationCheckRedundantPointsCubic visitor;
  visitor.ContourIndex = aContourIndex;
  visitor.SuspiciousPoints = aSuspiciousPoints;
  IterateSegments([&](const TContourSegment& s, bool&) { visitor.Visit(s); });
  return !redundant.empty();
}

void TContour::CheckDuplicateKnots(int32_t aElementIndex, IPointSelection* aDuplicateKnots) const {
  if (BezierCurve() != TBezierCurve::bcQuadraticTTF || Count() <= 2) return;
  // The last point that was not reported, beginning with the one before index 0. It stays put past
  // a reported point, so one of two coinciding handles survives: with on (0,0), off (50,50), off
  // (50,50), on (100,0), only index 1 is reported.
  const TTrueTypePoint* a = fItems.back();
  for (int32_t i = 0; i < Count(); ++i) {
    const TTrueTypePoint* b = fItems[i];
    const TTrueTypePoint* c = RealPoint(int64_t(i) + 1);
    bool duplicate = false;
    if (!b->OnCurve) {
      const bool withNext = SameRounded(b, c) && (!c->OnCurve || !a->OnCurve);
      const bool withPrevious = SameRounded(a, b) && (!a->OnCurve || !c->OnCurve);
      duplicate = withNext || withPrevious;
    }
    if (duplicate) {
      if (aDuplicateKnots) aDuplicateKnots->AddSelection(aElementIndex, i);
    } else {
      a = b;
    }
  }
}

namespace {

bool DeleteSelected(TContour& c, TLocalPointSelection& aSelection) {
  aSelection.SortByIndex();
  // Deletes from the highest index down, so the indices still waiting stay valid; this relies on
  // the sort above. At least one point is left even if all were selected.
  for (int32_t k = aSelection.Count() - 1; k >= 0 && c.Count() > 1; --k) c.Delete(aSelection.PointIndex(k));
  return aSelection.Count() > 0;
}

}  // namespace

bool TContour::DeleteRedundantPoints(double aMaxOn, double aMaxOff) {
  TLocalPointSelection found;
  // The contour index is only a tag here, since DeleteSelected reads nothing but point indices.
  CheckRedundantPoints(-1, &found, nullptr, true, true, aMaxOn, aMaxOff);
  return DeleteSelected(*this, found);
}

bool TContour::RemoveRedundantPoints(bool aAllowOn, bool aAllowOff, double aMaxOn, double aMaxOff) {
  TLocalPointSelection found;
  CheckRedundantPoints(0, &found, nullptr, aAllowOn, aAllowOff, aMaxOn, aMaxOff);
  return DeleteSelected(*this, found);
}

void TContour::DeleteRedundantOnBetweenOffs() {
  if (Count() < 3) return;
  // Going down, a deletion shifts only points already visited. The window of five wraps round, so
  // in a contour of three or four points it meets some of them twice.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count() || Count() < 3) continue;
    if (TIntersecting::IsRedundantOnBetweenOffs(*RealPoint(int64_t(i) - 2), *RealPoint(int64_t(i) - 1), *fItems[i],
                                                *RealPoint(int64_t(i) + 1), *RealPoint(int64_t(i) + 2)))
      Delete(i);
  }
}

void TContour::RemoveCloseOnOffOn() {
  if (Count() < 3) return;
  for (int32_t i = 0; i < Count() && Count() >= 3;) {
    TTrueTypePoint* p = fItems[i];
    const TTrueTypePoint* q = RealPoint(int64_t(i) + 1);
    const TTrueTypePoint* r = RealPoint(int64_t(i) + 2);
    // A tiny, nearly flat curve: both legs under 6 units and the control less than 1 unit off the
    // chord. At least three points are needed so that p, q and r are distinct.
    const bool tiny = p->OnCurve && !q->OnCurve && r->OnCurve && CoordinateDistance(p->Coordinate, q->Coordinate) < 6 &&
                      CoordinateDistance(q->Coordinate, r->Coordinate) < 6 &&
                      TIntersecting::DistancePointToLineEx(q->Coordinate, {p->Coordinate, r->Coordinate}) < 1;
    if (!tiny) {
      ++i;
      continue;
    }
    auto axisNeighbour = [](const TTrueTypePoint* n, const TTrueTypePoint* at) {
      return n->OnCurve && (std::fabs(n->Coordinate.X - at->Coordinate.X) <= 1 ||
                            std::fabs(n->Coordinate.Y - at->Coordinate.Y) <= 1);
    };
    // Keeps the curve if a nearly horizontal or vertical line joins it, because the merge would
    // tilt that line. With a neighbour at (0,50), p at (100,50) and r at (104,54), p would move to
    // (102,52).
    if (axisNeighbour(RealPoint(int64_t(i) - 1), p) || axisNeighbour(RealPoint(int64_t(i) + 3), r)) {
      ++i;
      continue;
    }
    p->Coordinate = CoordinateMidPoint(p->Coordinate, r->Coordinate);
    const TTrueTypePoint* qq = q;
    const TTrueTypePoint* rr = r;
    // Looks both points up by address, since the triple may wrap past the end and the first
    // deletion can shift the other index. The merged point is then tried again from its new index,
    // so a chain of tiny curves can collapse further.
    Delete(IndexOf(qq));
    Delete(IndexOf(rr));
    i = IndexOf(p);
  }
}

bool TContour::FixDuplicateKnots() {
  if (BezierCurve() != TBezierCurve::bcQuadraticTTF || Count() <= 2) return false;
  bool changed = false;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TTrueTypePoint* a = RealPoint(int64_t(i) - 2);
    TTrueTypePoint* b = RealPoint(int64_t(i) - 1);
    TTrueTypePoint* c = fItems[i];
    const TCoordinatePoint at = b->Coordinate;
    // Two off-curve points in one place imply an on-curve point there, and the piece leading to it
    // is straight. If a is on the curve, switching b on says the same. If not, the straight needs
    // its own start: a (0,0), b and c (100,0) become off (0,0), on (50,0), on (100,0), off
    // (100,0).
    if (!b->OnCurve && !c->OnCurve && SameRounded(b, c)) {
      if (!a->OnCurve) {
        InsertNewCoordinatePointBefore(c, at, true);
        b->Coordinate = CoordinateMidPoint(a->Coordinate, c->Coordinate);
      }
      b->OnCurve = true;
      changed = true;
    } else if (!a->OnCurve && !b->OnCurve && SameRounded(a, b)) {
      if (!c->OnCurve) {
        InsertNewCoordinatePointBefore(b, at, true);
        b->Coordinate = CoordinateMidPoint(a->Coordinate, c->Coordinate);
      }
      b->OnCurve = true;
      changed = true;
    } else if ((SameRounded(b, c) && !a->OnCurve && !b->OnCurve && c->OnCurve) ||
               (SameRounded(a, b) && a->OnCurve && !b->OnCurve && !c->OnCurve)) {
      // Here the handle lies on a real on-curve point and its other neighbour is off the curve.
      // The piece is straight, so b becomes its other end, the implied midpoint, and no point is
      // added.
      b->Coordinate = CoordinateMidPoint(a->Coordinate, c->Coordinate);
      b->OnCurve = true;
      changed = true;
    }
  }
  return changed;
}

void TContour::FixOffOff() {
  if (BezierCurve() != TBezierCurve::bcQuadraticTTF || Count() < 2) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TTrueTypePoint* a = fItems[i];
    const TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
    if (a->OnCurve || b->OnCurve) continue;
    // Writes out the implied midpoint, which leaves the outline as it was. Both flags let a later
    // pass tell these helpers from real points and remove them. For the last index the insertion
    // is an append.
    InsertNewCoordinatePoint(i + 1, CoordinateMidPoint(a->Coordinate, b->Coordinate), true)->Flags =
        {TF::ttpfMarkForDeletion, TF::ttpfVirtual};
  }
}

void TContour::ForceValidCurve() {
  if (BezierCurve() != TBezierCurve::bcCubicCFF || Count() < 3) return;
  // The downward order lets one repair feed the next. For on, off, off, off, on the middle handle
  // first gets an on-curve point before it; the first handle now stands alone and is doubled on
  // the next turn, giving on, off, off, on, off, off, on.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TTrueTypePoint* pp = RealPoint(int64_t(i) - 1);
    TTrueTypePoint* pi = fItems[i];
    const TTrueTypePoint* pn = RealPoint(int64_t(i) + 1);
    if (pp->OnCurve && !pi->OnCurve && pn->OnCurve) InsertNewCoordinatePoint(i, pi->Coordinate, false);
    else if (!pp->OnCurve && !pi->OnCurve && !pn->OnCurve) InsertNewCoordinatePoint(i, pi->Coordinate, true);
  }
}

void TContour::DeleteVirtualsEx() {
  if (BezierCurve() != TBezierCurve::bcQuadraticTTF || Count() < 3) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count() || Count() < 3) continue;
    const TTrueTypePoint* a = RealPoint(int64_t(i) - 1);
    const TTrueTypePoint* p = fItems[i];
    const TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
    // Goes by position, not by the virtual flag: an on-curve point at the midpoint of its
    // off-curve neighbours is implied anyway, so any such point is dropped.
    if (p->OnCurve && !a->OnCurve && !b->OnCurve &&
        p->Coordinate.IsEqual(CoordinateMidPoint(a->Coordinate, b->Coordinate)))
      Delete(i);
  }
}

int32_t TContour::StartWithONIndex() const {
  if (Count() <= 1 || fItems[0]->OnCurve) return 0;
  if (fItems[1]->OnCurve) return 1;
  if (Count() > 2 && fItems[2]->OnCurve) return 2;
  return 0;
}

void TContour::StartWithON() {
  // Index 0 stands both for a contour that already starts on the curve and for one with no
  // on-curve point among its first three; neither is rotated.
  if (const int32_t first = StartWithONIndex(); first > 0) SetFirstPoint(first);
}

void TContour::StartWithOnAtBottomLeft() {
  if (Count() < 2) return;
  int32_t candidate = 0;
  for (int32_t i = 1; i < Count(); ++i) {
    const TTrueTypePoint* p = fItems[i];
    const TTrueTypePoint* c = fItems[candidate];
    if (!p->OnCurve) continue;
    const double py = RoundHalfEven(p->Coordinate.Y), cy = RoundHalfEven(c->Coordinate.Y);
    // An off-curve candidate gives way to any on-curve point. Then the lowest rounded Y wins and,
    // at equal Y, the larger X: of (0,0) and (100,0) the second is chosen. Without on-curve points
    // index 0 remains.
    if (!c->OnCurve || py < cy || (py == cy && RoundHalfEven(p->Coordinate.X) > RoundHalfEven(c->Coordinate.X)))
      candidate = i;
  }
  SetFirstPoint(candidate);
}

}  // namespace vf
