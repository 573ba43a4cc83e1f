// Crossings of lines, curves and circles by recursive subdivision, and the two
// match collections that sort, merge and filter the raw crossings.
//
// A search stops descending when a piece is flat enough to stand for its
// chord. Two things bound it besides: kIntersectingMaxDepth levels, and the
// budget, which counts every piece pair examined (and reads the clock now and
// then) so that near-coincident curves, whose boxes overlap at every level,
// cannot run away. A search without a budget of its caller gets the default
// work allowance.
#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

bool Finite(const TCoordinatePoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }
bool FiniteLine(const TLineDouble& l) { return Finite(l[0]) && Finite(l[1]); }
// A curve whose points all coincide has no direction to search along, and a NaN or infinite
// coordinate would spoil every comparison further down; such input yields no matches.
bool Usable(const TBezierQuadratic& q) {
  return Finite(q.PointA) && Finite(q.PointB) && Finite(q.PointC) &&
         !(q.PointA.IsEqual(q.PointB) && q.PointA.IsEqual(q.PointC));
}
bool Usable(const TBezierCubic& c) {
  return Finite(c.PointA) && Finite(c.PointB) && Finite(c.PointC) && Finite(c.PointD) &&
         !(c.PointA.IsEqual(c.PointB) && c.PointA.IsEqual(c.PointC) && c.PointA.IsEqual(c.PointD));
}

// These overloads give quadratics and cubics the same set of operations, so the search templates
// below are written once for both kinds.
const TCoordinatePoint& StartOf(const TBezierQuadratic& q) { return q.PointA; }
const TCoordinatePoint& StartOf(const TBezierCubic& c) { return c.PointA; }
const TCoordinatePoint& EndOf(const TBezierQuadratic& q) { return q.PointC; }
const TCoordinatePoint& EndOf(const TBezierCubic& c) { return c.PointD; }
TLineDouble ChordOf(const auto& b) { return {StartOf(b), EndOf(b)}; }
bool IsFlatEnough(const TBezierQuadratic& q, double aSpan) { return TIntersecting::Flat(q, aSpan); }
bool IsFlatEnough(const TBezierCubic& c, double aSpan) { return TIntersecting::FlatCubic(c, aSpan); }
void HalveCurve(const TBezierQuadratic& q, TBezierQuadratic& l, TBezierQuadratic& r) { TIntersecting::SubDivideBezier(q, l, r); }
void HalveCurve(const TBezierCubic& c, TBezierCubic& l, TBezierCubic& r) { TIntersecting::SubDivideBezierCubic(c, l, r); }
TDoubleRect ControlBox(const TBezierQuadratic& q) { return TIntersecting::BezierGlyfBoundingBox(q); }
TDoubleRect ControlBox(const TBezierCubic& c) { return TIntersecting::BezierCubicGlyfBoundingBox(c); }
bool BoxMeetsLine(const TBezierQuadratic& q, const TLineDouble& l) {
  return TIntersecting::OverlappingBoundingBoxAndLine(q, l);
}
bool BoxMeetsLine(const TBezierCubic& c, const TLineDouble& l) {
  return TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(c, l);
}
template <class A, class B>
bool BoxesMeet(const A& a, const B& b) {
  // Both boxes are widened by the margin, so curves that just touch, or whose flat boxes have no
  // height, are not lost to rounding.
  return TIntersecting::OverlappingBoundingBoxesReal(TIntersecting::BoundingBoxAddMargin(ControlBox(a), kQuadraticBoxMargin),
                                                     TIntersecting::BoundingBoxAddMargin(ControlBox(b), kQuadraticBoxMargin));
}

bool OnLine(const TCoordinatePoint& p, const TLineDouble& l) {
  return FuzzyLessOrEqual(TIntersecting::DistancePointToLineEx(p, l), kIntersectingFuzz);
}
// Either direction counts: a line from P to Q has the same ends as one from Q to P.
bool SameEnds(const TLineDouble& a, const TLineDouble& b) {
  return (a[0].IsEqual(b[0]) && a[1].IsEqual(b[1])) || (a[0].IsEqual(b[1]) && a[1].IsEqual(b[0]));
}

// One search: the exclusions and the budget shared by every level.
struct TSearch {
  const TCoordinateList& Excludes;
  TIntersectingBudget& Budget;

  // The depth is tested first, so a call that is too deep costs no budget. Each other call costs a
  // step, even if its boxes turn out not to meet.
  bool Enter(int aDepth) { return aDepth <= kIntersectingMaxDepth && Budget.Step(); }

  // ts .. te is the part of the whole curve that p covers. Curve and line are halved together
  // until the curve piece is flat, and the box test drops the pairs that cannot meet. An end match
  // is added here even if it is excluded; the caller's Exclude takes it out afterwards.
  template <class C>
  void CurveLine(const C& p, const TLineDouble& l, double ts, double te, int depth, TIntersectingLineBezier& r) {
    if (!Enter(depth) || !BoxMeetsLine(p, l)) return;
    const double mid = (ts + te) / 2;
    if (IsFlatEnough(p, te - ts)) {
      // Only a piece that begins or ends the whole curve may report 0 or 1, with the curve's own
      // end point in place of a computed crossing.
      if (FuzzyEqual(ts, 0) && OnLine(StartOf(p), l)) r.AddMatch(0, StartOf(p));
      if (FuzzyEqual(te, 1) && OnLine(EndOf(p), l)) r.AddMatch(1, EndOf(p));
      TCoordinatePoint cross;
      // The match gets the middle of the piece's range, not the exact parameter: a crossing in
      // 0.25 .. 0.5 is reported at 0.375.
      if (TIntersecting::IntersectingLines(l, ChordOf(p), Excludes, cross)) r.AddMatch(mid, cross);
      return;
    }
    C left, right;
    HalveCurve(p, left, right);
    // A short line is halved no further; from here on only the curve is, which makes two pairs a
    // level and not four.
    if (TIntersecting::IsShortLine(l)) {
      CurveLine(left, l, ts, mid, depth + 1, r);
      CurveLine(right, l, mid, te, depth + 1, r);
      return;
    }
    TLineDouble l1, l2;
    TIntersecting::SplitLineAtMiddle(l, l1, l2);
    // Matches arrive in the order of these calls, and AddMatch keeps three at most, so another
    // order can leave other matches.
    CurveLine(left, l1, ts, mid, depth + 1, r);
    CurveLine(right, l2, mid, te, depth + 1, r);
    CurveLine(right, l1, mid, te, depth + 1, r);
    CurveLine(left, l2, ts, mid, depth + 1, r);
  }

  // Works like CurveLine with a parameter range for each curve. A flat piece stays whole while the
  // other is halved; when both are flat their chords and ends are compared. The same crossing may
  // be reported by several neighbouring pairs, which Consolidate merges later.
  template <class C1, class C2>
  void CurveCurve(const C1& p1, const C2& p2, double t1s, double t1e, double t2s, double t2e, int depth,
                  TIntersectingBeziers& r) {
    if (!Enter(depth) || !BoxesMeet(p1, p2)) return;
    const double m1 = (t1s + t1e) / 2, m2 = (t2s + t2e) / 2;
    const bool f1 = IsFlatEnough(p1, t1e - t1s), f2 = IsFlatEnough(p2, t2e - t2s);
    if (f1 && f2) {
      // These tell whether a piece touches an end of its whole curve; inner piece borders are no
      // ends and get no end match.
      const bool s1 = FuzzyEqual(t1s, 0), e1 = FuzzyEqual(t1e, 1), s2 = FuzzyEqual(t2s, 0), e2 = FuzzyEqual(t2e, 1);
      const bool a1 = s1 || e1, a2 = s2 || e2;
      const TLineDouble chord1 = ChordOf(p1), chord2 = ChordOf(p2);
      // Tests an end of the first curve against the second piece: against the second curve's own
      // ends if the piece has one, otherwise against its chord, where the middle parameter m2
      // stands in.
      auto ends = [&](const TCoordinatePoint& q, double t) {
        if (s2 && q.IsEqual(StartOf(p2))) r.AddMatch(t, 0, q);
        if (e2 && q.IsEqual(EndOf(p2))) r.AddMatch(t, 1, q);
        if (!a2 && OnLine(q, chord2)) r.AddMatch(t, m2, q);
      };
      if (s1) ends(StartOf(p1), 0);
      if (e1) ends(EndOf(p1), 1);
      // The same test the other way round, for ends of the second curve that fall on an inner
      // piece of the first.
      if (!a1) {
        if (s2 && OnLine(StartOf(p2), chord1)) r.AddMatch(m1, 0, StartOf(p2));
        if (e2 && OnLine(EndOf(p2), chord1)) r.AddMatch(m1, 1, EndOf(p2));
      }
      TCoordinatePoint cross;
      if (TIntersecting::IntersectingLines(chord1, chord2, Excludes, cross)) r.AddMatch(m1, m2, cross);
      return;
    }
    if (f1) {
      C2 l2, r2;
      HalveCurve(p2, l2, r2);
      CurveCurve(p1, l2, t1s, t1e, t2s, m2, depth + 1, r);
      CurveCurve(p1, r2, t1s, t1e, m2, t2e, depth + 1, r);
      return;
    }
    C1 l1, r1;
    HalveCurve(p1, l1, r1);
    if (f2) {
      CurveCurve(l1, p2, t1s, m1, t2s, t2e, depth + 1, r);
      CurveCurve(r1, p2, m1, t1e, t2s, t2e, depth + 1, r);
      return;
    }
    C2 l2, r2;
    HalveCurve(p2, l2, r2);
    CurveCurve(l1, l2, t1s, m1, t2s, m2, depth + 1, r);
    CurveCurve(r1, l2, m1, t1e, t2s, m2, depth + 1, r);
    CurveCurve(l1, r2, t1s, m1, m2, t2e, depth + 1, r);
    CurveCurve(r1, r2, m1, t1e, m2, t2e, depth + 1, r);
  }
};

template <class C>
void CurveWithLine(const C& c, const TLineDouble& l, const TCoordinateList& aExcludes, TIntersectingLineBezier& r,
                   TIntersectingBudget* aBudget, bool aStraight) {
  if (!Usable(c) || !FiniteLine(l)) return;
  bool onlyHeadOrTail = false;
  if (aStraight) {
    // A straight curve is tried by its ends first. Lying over the same ends as the line it has no
    // single crossing, so nothing is reported; if an end match outlives the exclusions, the search
    // is skipped.
    onlyHeadOrTail = true;
    if (SameEnds(ChordOf(c), l)) return;
    if (OnLine(StartOf(c), l)) r.AddMatch(0, StartOf(c));
    if (OnLine(EndOf(c), l)) r.AddMatch(1, EndOf(c));
    r.Exclude(aExcludes);
    if (r.FoundIt()) return;
  }
  TIntersectingBudget local;
  // The search holds a reference to the budget, so a caller's budget is used up across several
  // searches, and the local one must live as long as the search does.
  TSearch search{aExcludes, aBudget ? *aBudget : local};
  search.CurveLine(c, l, 0, 1, 0, r);
  // Merging comes before the exclusion, so an excluded point can first absorb the close matches
  // around it and then take them along.
  r.Consolidate(onlyHeadOrTail);
  r.Exclude(aExcludes);
}

template <class C1, class C2>
void RunCurveCurve(const C1& b1, const C2& b2, const TCoordinateList& aExcludes, TIntersectingBeziers& r,
                   TIntersectingBudget* aBudget) {
  TIntersectingBudget local;
  TSearch search{aExcludes, aBudget ? *aBudget : local};
  search.CurveCurve(b1, b2, 0, 1, 0, 1, 0, r);
}

}  // namespace

// --- line against line

bool TIntersecting::OverlapOfCollinearLines(const TLineDouble& l1, const TLineDouble& l2, TLineDouble& aOverlap) {
  // Positions are compared along one axis: Y for a nearly vertical line, where X would hardly
  // differ, else X. The first line alone decides, as both are taken to lie on the same line.
  const bool vertical = std::fabs(l1[0].X - l1[1].X) < 0.001;
  auto key = [vertical](const TCoordinatePoint& p) { return vertical ? p.Y : p.X; };
  // Lower and upper point of a line along the axis; a tie puts the end first.
  auto order = [&](const TLineDouble& l, TCoordinatePoint& lo, TCoordinatePoint& hi) {
    if (key(l[0]) < key(l[1])) {
      lo = l[0];
      hi = l[1];
    } else {
      lo = l[1];
      hi = l[0];
    }
  };
  TCoordinatePoint lo1, hi1, lo2, hi2;
  order(l1, lo1, hi1);
  order(l2, lo2, hi2);
  // The overlap runs from the greater of the lower points to the lesser of the upper ones: 0 .. 10
  // and 5 .. 20 give 5 .. 10. Lines that only touch, 0 .. 5 and 5 .. 9, give no length and so no
  // overlap.
  aOverlap[0] = key(lo2) > key(lo1) ? lo2 : lo1;
  aOverlap[1] = key(hi2) < key(hi1) ? hi2 : hi1;
  return key(aOverlap[1]) > key(aOverlap[0]);
}

// Goes from the exact and cheap to the costly: a shared end, the boxes, the crossing of the
// endless lines, then the check that it lies on both segments. aCross is written only when the
// answer is true.
bool TIntersecting::IntersectingLines(const TLineDouble& l1, const TLineDouble& l2, const TCoordinateList& aExcludes,
                                      TCoordinatePoint& aCross) {
  auto excluded = [&](const TCoordinatePoint& p) { return aExcludes.HasEqual(p); };
  // An excluded end does not count as shared, but the search goes on, as the lines may still
  // overlap elsewhere.
  auto sharedEnd = [&](const TCoordinatePoint& p) {
    if (excluded(p)) return false;
    return (!excluded(l2[0]) && p.IsEqual(l2[0])) || (!excluded(l2[1]) && p.IsEqual(l2[1]));
  };
  if (sharedEnd(l1[0])) {
    aCross = l1[0];
    return true;
  }
  if (sharedEnd(l1[1])) {
    aCross = l1[1];
    return true;
  }
  const TDoubleRect box1 = MakeBoundingBox(l1[0], l1[1]), box2 = MakeBoundingBox(l2[0], l2[1]);
  if (!DoubleRectsOverlap(box1, box2)) return false;
  TCoordinatePoint cross;
  bool sameLine = false;
  if (!IntersectingFullLines(l1, l2, cross, sameLine)) return false;
  // Collinear lines meet in a whole stretch, and one end of it that is not excluded stands for all
  // of it, the lower end first.
  if (sameLine) {
    TLineDouble overlap;
    if (!OverlapOfCollinearLines(l1, l2, overlap)) return false;
    for (const TCoordinatePoint& p : overlap)
      if (!excluded(p)) {
        aCross = p;
        return true;
      }
    return false;
  }
  // The crossing was worked out for endless lines. A point on a segment's line and inside its box
  // is on the segment, and the margin allows for rounding where a box is thin.
  if (!PointInRectMargin(box1, cross, kLineCrossingBoxMargin) || !PointInRectMargin(box2, cross, kLineCrossingBoxMargin))
    return false;
  if (excluded(cross)) return false;
  aCross = cross;
  return true;
}

// --- curve against line

void TIntersecting::IntersectingBezierWithDoubleLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                                     const TCoordinateList& aExcludes, const TCoordinateList&,
                                                     TIntersectingLineBezier& aResult, TIntersectingBudget* aBudget) {
  CurveWithLine(aBezier, aLine, aExcludes, aResult, aBudget, QuadraticIsStraight(aBezier));
}

void TIntersecting::IntersectingBezierCubicWithDoubleLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                                          const TCoordinateList& aExcludes, const TCoordinateList&,
                                                          TIntersectingLineBezier& aResult,
                                                          TIntersectingBudget* aBudget) {
  CurveWithLine(aBezier, aLine, aExcludes, aResult, aBudget, CubicIsStraight(aBezier));
}

// --- curve against curve

namespace {

// What a pair's special cases decide: run the search, report nothing, or let a single match stand
// for two coinciding curves.
enum class TPairCase { pcSearch, pcNone, pcSameCurve };

bool IsStraight(const TBezierQuadratic& q) { return QuadraticIsStraight(q); }
bool IsStraight(const TBezierCubic& c) { return CubicIsStraight(c); }

// The frame of every curve pair: unusable input, two straight curves over
// the same ends, the pair's own special cases (aCase), the search, and the
// merging and exclusion of its matches.
template <class C1, class C2, class F>
void CurvePair(const C1& b1, const C2& b2, const TCoordinateList& aExcludes, TIntersectingBeziers& r,
               TIntersectingBudget* aBudget, F aCase) {
  if (!Usable(b1) || !Usable(b2)) return;
  bool onlyHeadOrTail = false;
  // Two straight curves act as lines here, so only matches at an end of either are kept later, and
  // lines over the same ends report nothing.
  if (IsStraight(b1) && IsStraight(b2)) {
    onlyHeadOrTail = true;
    if (SameEnds(ChordOf(b1), ChordOf(b2))) return;
  }
  switch (aCase()) {
    case TPairCase::pcNone: return;
    // Coinciding curves meet everywhere and would use up the budget, so their common end is
    // reported with parameter 1 on both.
    case TPairCase::pcSameCurve: r.AddMatch(1, 1, EndOf(b1)); break;
    case TPairCase::pcSearch: RunCurveCurve(b1, b2, aExcludes, r, aBudget); break;
  }
  r.Consolidate(onlyHeadOrTail);
  r.Exclude(aExcludes);
}

}  // namespace

void TIntersecting::IntersectingBeziers(const TBezierQuadratic& b1, const TBezierQuadratic& b2,
                                        const TCoordinateList& aExcludes, const TCoordinateList&,
                                        TIntersectingBeziers& r, TIntersectingBudget* aBudget) {
  CurvePair(b1, b2, aExcludes, r, aBudget, [&] {
    if (SamePointEx(b1.PointC, b2.PointA) && SamePointEx(b1.PointB, b2.PointB) && SamePointEx(b1.PointA, b2.PointC))
      return TPairCase::pcNone;  // one curve run both ways
    // Two curves shorter than 0.1 that end in the same point are treated as one curve, whatever
    // their other points are.
    const bool tiny = SamePointEx(b1.PointC, b2.PointC) && b1.Length() < 0.1 && b2.Length() < 0.1;
    const bool same = SamePointEx(b1.PointA, b2.PointA) && SamePointEx(b1.PointB, b2.PointB) &&
                      SamePointEx(b1.PointC, b2.PointC);
    return tiny || same ? TPairCase::pcSameCurve : TPairCase::pcSearch;
  });
}

void TIntersecting::IntersectingBeziersCubic(const TBezierCubic& b1, const TBezierCubic& b2,
                                             const TCoordinateList& aExcludes, const TCoordinateList&,
                                             TIntersectingBeziers& r, TIntersectingBudget* aBudget) {
  CurvePair(b1, b2, aExcludes, r, aBudget, [&] {
    // The reversed run is tested before the equal one; a cubic that runs back over itself passes
    // both tests and so reports nothing.
    if (SamePointEx(b1.PointD, b2.PointA) && SamePointEx(b1.PointC, b2.PointB) &&
        SamePointEx(b1.PointB, b2.PointC) && SamePointEx(b1.PointA, b2.PointD))
      return TPairCase::pcNone;
    if (SamePointEx(b1.PointA, b2.PointA) && SamePointEx(b1.PointB, b2.PointB) &&
        SamePointEx(b1.PointC, b2.PointC) && SamePointEx(b1.PointD, b2.PointD))
      return TPairCase::pcSameCurve;
    return TPairCase::pcSearch;
  });
}

void TIntersecting::IntersectingBezierQuadraticCubic(const TBezierQuadratic& b1, const TBezierCubic& b2,
                                                     const TCoordinateList& aExcludes, const TCoordinateList&,
                                                     TIntersectingBeziers& r, TIntersectingBudget* aBudget) {
  // Curves of different degree are not compared point by point, so even a cubic that traces the
  // quadratic goes through the search and is held back by the depth and the budget.
  CurvePair(b1, b2, aExcludes, r, aBudget, [] { return TPairCase::pcSearch; });
}

// --- curve against circle

TIntersectingData TIntersecting::AddCircleMatch(const TIntersectingData& aData, const TCoordinatePoint& p, double t,
                                                double aDeviation) {
  // Points less than 5 apart count as one crossing, and the one closer to the circle stays: after
  // a match with deviation 2, a point 3 away with deviation 0.5 takes its place. Four crossings
  // are kept at most, a further one is dropped, and only the first two are put in order of
  // parameter.
  TIntersectingData d = aData;
  bool near = false;
  for (int i = 0; i < d.NumberOfMatches; ++i) {
    if (CoordinateDistance(d.Match[i].CrossPoint, p) >= 5) continue;
    near = true;
    if (aDeviation < d.Match[i].Deviation) d.Match[i] = {t, aDeviation, p};
  }
  if (!near && d.NumberOfMatches < 4) d.Match[d.NumberOfMatches++] = {t, aDeviation, p};
  if (d.NumberOfMatches >= 2 && d.Match[0].CrossT > d.Match[1].CrossT) std::swap(d.Match[0], d.Match[1]);
  return d;
}

namespace {

// Halves the curve and offers piece ends near the circle on the way down, so rough candidates come
// first and AddCircleMatch replaces them by closer ones. No branch is cut off: the descent ends at
// pieces of 1/8192, where half the span first falls below 0.0001, so the work is the same for each
// curve.
template <class C>
void CurveCircle(const C& piece, const TCoordinatePoint& centre, double radius, double ts, double te,
                 TIntersectingData& d) {
  const double e0 = std::fabs(CoordinateDistance(centre, StartOf(piece)) - radius);
  const double e1 = std::fabs(CoordinateDistance(centre, EndOf(piece)) - radius);
  // The nearer end is offered if it is within 3 of the circle. Ends equally far off offer nothing
  // at this level.
  if (e0 < e1 && e0 < 3) d = TIntersecting::AddCircleMatch(d, StartOf(piece), ts, e0);
  if (e1 < e0 && e1 < 3) d = TIntersecting::AddCircleMatch(d, EndOf(piece), te, e1);
  if ((te - ts) / 2 < 0.0001) return;
  C left, right;
  HalveCurve(piece, left, right);
  const double mid = (ts + te) / 2;
  CurveCircle(left, centre, radius, ts, mid, d);
  CurveCircle(right, centre, radius, mid, te, d);
}

template <class C>
TIntersectingData CircleSearch(const C& c, const TCoordinatePoint& centre, double radius) {
  TIntersectingData d;
  if (Usable(c) && Finite(centre) && std::isfinite(radius)) CurveCircle(c, centre, radius, 0, 1, d);
  return d;
}

}  // namespace

TIntersectingData TIntersecting::IntersectingBezierWithCircle(const TBezierQuadratic& b, const TCoordinatePoint& centre,
                                                              double radius) {
  return CircleSearch(b, centre, radius);
}

TIntersectingData TIntersecting::IntersectingBezierCubicWithCircle(const TBezierCubic& b,
                                                                   const TCoordinatePoint& centre, double radius) {
  return CircleSearch(b, centre, radius);
}

// --- the match collections

void TIntersectingLineBezier::AddMatch(double t, const TCoordinatePoint& p) {
  const TIntersectingMatchLineBezier m{p, t};
  switch (Match.size()) {
    case 0: Match.push_back(m); break;
    case 1:
      // Of two doubles near the start the smaller parameter stays, near the end the greater one:
      // 0.004 replaces 0.01, and 0.995 replaces 0.99.
      if (Exists(t, p)) {
        // The one nearer the closer curve end survives.
        if ((t > 0.5) != (Match[0].CrossT > t)) Match[0] = m;
      } else if (Match[0].CrossT > t) Match.insert(Match.begin(), m);
      else Match.push_back(m);
      break;
    case 2:
      if (Match[0].CrossT > t) Match.insert(Match.begin(), m);
      else if (t > Match[1].CrossT) Match.push_back(m);
      else Match.insert(Match.begin() + 1, m);
      break;
    default:
      // A full list only widens: with 0.2, 0.5 and 0.8 held, 0.1 replaces 0.2, 0.9 replaces 0.8,
      // and 0.6 is dropped.
      if (Match[0].CrossT > t) Match[0] = m;
      else if (t > Match[2].CrossT) Match[2] = m;
      break;
  }
}

// The parameters must agree as well as the points, since a curve that loops can pass the same
// point twice.
bool TIntersectingLineBezier::Exists(double t, const TCoordinatePoint& p) const {
  return std::any_of(Match.begin(), Match.end(), [&](const TIntersectingMatchLineBezier& m) {
    return std::fabs(m.CrossT - t) <= 0.01 && TIntersecting::SamePointEx(m.CrossPoint, p);
  });
}

namespace {

template <class M>
void ExcludeMatches(std::vector<M>& aMatch, const TCoordinateList& aExcludes) {
  // Matches are walked from the back, so erasing one does not move those still to be visited.
  for (const TCoordinatePoint& x : aExcludes)
    for (size_t i = aMatch.size(); i-- > 0;)
      if (TIntersecting::SamePointEx(aMatch[i].CrossPoint, x)) aMatch.erase(aMatch.begin() + i);
}

bool AtEnd(double t) { return FuzzyEqual(t, 0) || FuzzyEqual(t, 1); }

// Of two neighbours closer than the merge distance, one goes: i + 1 when
// aKeepFirst(match i), else i. Pairs are walked from the end to the front, so
// match i meets whichever match follows it by then; one pass, linear time
// even for the many matches of overlapping curves.
template <class M, class K>
void MergeNeighbours(std::vector<M>& aMatch, K aKeepFirst) {
  // Needs at least one match, as size() - 1 would wrap round on an empty list; both callers return
  // earlier for one or none.
  std::vector<bool> gone(aMatch.size(), false);
  size_t next = aMatch.size() - 1;
  for (size_t i = aMatch.size() - 1; i-- > 0;) {
    if (CoordinateDistance(aMatch[i].CrossPoint, aMatch[next].CrossPoint) >= kMatchMergeDistance) {
      // The match that stays becomes the one to compare with next, so a chain of close matches at
      // 0.1, 0.12 and 0.14 shrinks to 0.1 alone.
      next = i;
    } else if (aKeepFirst(aMatch[i])) {
      gone[next] = true;
      next = i;
    } else {
      gone[i] = true;
    }
  }
  // Closes the gaps in place; kept never runs ahead of i, so nothing is overwritten before it is
  // read.
  size_t kept = 0;
  for (size_t i = 0; i < aMatch.size(); ++i)
    if (!gone[i]) aMatch[kept++] = aMatch[i];
  aMatch.resize(kept);
}

}  // namespace

void TIntersectingLineBezier::Exclude(const TCoordinateList& aExcludes) { ExcludeMatches(Match, aExcludes); }

void TIntersectingLineBezier::Consolidate(bool aOnlyHeadOrTail) {
  // A single match is left alone even with aOnlyHeadOrTail, so a straight curve crossed once in
  // its middle keeps that crossing.
  if (Match.size() <= 1) return;
  if (aOnlyHeadOrTail)
    std::erase_if(Match, [](const TIntersectingMatchLineBezier& m) { return !AtEnd(m.CrossT); });
  if (Match.size() <= 1) return;
  std::stable_sort(Match.begin(), Match.end(),
                   [](const auto& a, const auto& b) { return a.CrossT < b.CrossT; });
  // The match nearer an end of the curve stays: of 0.1 and 0.12 the first, of 0.88 and 0.9 the
  // second.
  MergeNeighbours(Match, [](const TIntersectingMatchLineBezier& m) { return m.CrossT < 0.5; });
}

void TIntersectingBeziers::AddMatch(double t1, double t2, const TCoordinatePoint& p) {
  // The score is the product of both parameters: near 0 when either curve is at its start, near 1
  // only when both are at their ends. All matches are taken, doubles included.
  Match.push_back({p, t1, t2, t1 * t2});
}

bool TIntersectingBeziers::Exists(double t1, double t2, const TCoordinatePoint& p) const {
  return std::any_of(Match.begin(), Match.end(), [&](const TIntersectingMatchBeziers& m) {
    return std::fabs(m.CrossT1 - t1) <= 0.01 && std::fabs(m.CrossT2 - t2) <= 0.01 &&
           TIntersecting::SamePointEx(m.CrossPoint, p);
  });
}

void TIntersectingBeziers::Exclude(const TCoordinateList& aExcludes) { ExcludeMatches(Match, aExcludes); }

void TIntersectingBeziers::Consolidate(bool aOnlyHeadOrTail) {
  if (aOnlyHeadOrTail)
    std::erase_if(Match, [](const TIntersectingMatchBeziers& m) { return !AtEnd(m.CrossT1) && !AtEnd(m.CrossT2); });
  if (Match.size() <= 1) return;
  // Merging compares neighbours only, so the order by score decides which matches meet. Below
  // 0.25, the score of two middles (0.5 * 0.5), the lower score stays, otherwise the higher.
  std::stable_sort(Match.begin(), Match.end(), [](const auto& a, const auto& b) { return a.Score < b.Score; });
  MergeNeighbours(Match, [](const TIntersectingMatchBeziers& m) { return m.Score < 0.25; });
}

}  // namespace vf
