/*
 * Lowers the number of points in a contour by replacing two neighbouring curves with one where the
 * error stays within a tolerance. The contour is first brought into a regular alternation of
 * on-curve and off-curve points, which CutIntoRuns trusts when it steps through it. The runs end
 * wherever a junction has to survive, each is shortened by itself, and the contour is emptied and
 * refilled from them. Neighbouring runs share their end point, and AddToContour relies on that.
 */
#include "geometry/outlineoptimizer.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/bezier.h"
#include "geometry/contour.h"
#include "geometry/curvejoin.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

constexpr double kNearMidpointOffCurve = 0.75;   // CleanUp: off-curve point this close to its chord's middle
constexpr double kCloseToEnd = 0.1;              // cubic runs are cut at a junction this close to an end
constexpr double kSmoothJunction = 10;           // degrees from straight
constexpr double kRedundantDistance = 0.25;

// aMid lies beyond both neighbours in X or in Y.
bool StrictExtreme(const TCoordinatePoint& a, const TCoordinatePoint& aMid, const TCoordinatePoint& b) {
  // Equality does not count: with Y values 0, 100, 0 the middle is an extreme, with 100, 100, 0 it
  // is not. An extreme inside a curve goes unseen unless a point was put there before.
  auto beyond = [](double p, double m, double q) { return (m > p && m > q) || (m < p && m < q); };
  return beyond(a.X, aMid.X, b.X) || beyond(a.Y, aMid.Y, b.Y);
}

bool Pattern(std::initializer_list<const TTrueTypePoint*> aPoints, std::initializer_list<bool> aOnCurve) {
  auto on = aOnCurve.begin();
  for (const TTrueTypePoint* p : aPoints)
    if (p->OnCurve != *on++) return false;
  return true;
}

}  // namespace

// --- outline segment

void TOutlineSegment::AddSegment(const TOutlineSegment& aSegment) {
  Points.insert(Points.end(), aSegment.Points.begin(), aSegment.Points.end());
}

void TOutlineSegment::AddToContour(TContour& aContour) const {
  // Leaves out the last point, because the following run begins with it. A run of one point or
  // none adds nothing.
  for (int32_t i = 0; i + 1 < Count(); ++i) aContour.AddCopy(Points[i]);
}

// Wraps both ways: with 5 points, index 0 and offset -2 give 3. The inner % can be negative, so n
// is added before the second one. The run must not be empty.
TTrueTypePoint& TOutlineSegment::PointAt(int32_t i, int32_t aOffset) {
  const int32_t n = Count();
  return Points[((i + aOffset) % n + n) % n];
}

void TOutlineSegment::Reverse() { std::reverse(Points.begin(), Points.end()); }

// Indexes may lie past the end: with 8 points, 8 and 9 become 0 and 1. Erasing from the highest
// down keeps the lower ones valid, and a position named twice is erased once.
void TOutlineSegment::DeleteAt(std::vector<int32_t> aIndexes) {
  const int32_t n = Count();
  for (int32_t& i : aIndexes) i = ((i % n) + n) % n;
  std::sort(aIndexes.begin(), aIndexes.end(), std::greater<>());
  aIndexes.erase(std::unique(aIndexes.begin(), aIndexes.end()), aIndexes.end());
  for (int32_t i : aIndexes) Points.erase(Points.begin() + i);
}

void TOutlineSegment::CleanUp() {
  if (fBezierCurve != TBezierCurve::bcQuadraticTTF) return;
  // Walking backwards keeps the positions still to be visited valid after an erase; the run's two
  // end points stay. An off-curve point at (50, 0.5) between (0, 0) and (100, 0) is 0.5 from the
  // middle, so the piece becomes straight.
  for (int32_t a = Count() - 2; a >= 1; --a) {
    const TTrueTypePoint &before = Points[a - 1], &p = Points[a], &after = Points[a + 1];
    if (!p.OnCurve && before.OnCurve && after.OnCurve &&
        CoordinateDistance(p.Coordinate, CoordinateMidPoint(before.Coordinate, after.Coordinate)) < kNearMidpointOffCurve)
      Points.erase(Points.begin() + a);
  }
  if (Count() < 3) return;
  for (int32_t b = Count() - 2; b >= 1; --b) {
    if (b >= Count() - 1) continue;
    if (TIntersecting::IsRedundantOnBetweenOffs(PointAt(b, -2), PointAt(b, -1), Points[b], PointAt(b, 1), PointAt(b, 2)))
      Points.erase(Points.begin() + b);
  }
}

// Moves a window of two curves, five points, over the run. A window that wraps past the end meets
// the last and first points side by side; where both are on-curve the pattern fails, so nothing is
// joined across the seam.
bool TOutlineSegment::MergeQuadraticPairs(double aTolerance) {
  if (Count() < 5) return false;
  bool merged = false;
  for (int32_t i = 0; i < Count() && Count() >= 5; ++i) {
    TTrueTypePoint &P0 = PointAt(i, 0), &P1 = PointAt(i, 1), &P2 = PointAt(i, 2), &P3 = PointAt(i, 3),
                   &P4 = PointAt(i, 4);
    if (!Pattern({&P0, &P1, &P2, &P3, &P4}, {true, false, true, false, true})) continue;
    if (StrictExtreme(P0.Coordinate, P2.Coordinate, P4.Coordinate)) continue;
    if (TIntersecting::IsInflection(P0.Coordinate, P1.Coordinate, P2.Coordinate, P3.Coordinate, P4.Coordinate))
      continue;
    const TQuadraticJoin join =
        QuadraticJoinEstimate(P0.Coordinate, P1.Coordinate, P2.Coordinate, P3.Coordinate, P4.Coordinate, true);
    if (!join.Found || join.Error >= aTolerance) continue;
    // P1 is set before DeleteAt, which shifts the points under these references. P0 P1 P2 P3 P4
    // becomes P0 P1 P4.
    P1.Coordinate = join.Point;
    DeleteAt({i + 2, i + 3});
    merged = true;
  }
  return merged;
}

bool TOutlineSegment::MergeCubicPairs(double aTolerance) {
  if (Count() < 7) return false;
  bool merged = false;
  for (int32_t i = 0; i < Count() && Count() >= 7;) {
    TTrueTypePoint &P0 = PointAt(i, 0), &P1 = PointAt(i, 1), &P2 = PointAt(i, 2), &P3 = PointAt(i, 3),
                   &P4 = PointAt(i, 4), &P5 = PointAt(i, 5), &P6 = PointAt(i, 6);
    TCubicJoin join;
    if (Pattern({&P0, &P1, &P2, &P3, &P4, &P5, &P6}, {true, false, false, true, false, false, true}) &&
        !StrictExtreme(P0.Coordinate, P3.Coordinate, P6.Coordinate))
      join = JoinBezierCubic(P0.Coordinate, P1.Coordinate, P2.Coordinate, P3.Coordinate, P4.Coordinate, P5.Coordinate,
                             P6.Coordinate, aTolerance, false);
    // i advances only when nothing was joined. The loop still ends, because each join takes out
    // three points, P3, P4 and P5.
    if (!join.Found || join.Error > aTolerance) {
      ++i;
      continue;
    }
    P1.Coordinate = join.B;
    P2.Coordinate = join.C;
    P1.MarkReal();
    P2.MarkReal();
    DeleteAt({i + 3, i + 4, i + 5});
    merged = true;  // i stays: the new curve may merge again
  }
  return merged;
}

bool TOutlineSegment::MergeCurvePairs(double aTolerance) {
  return fBezierCurve == TBezierCurve::bcQuadraticTTF ? MergeQuadraticPairs(aTolerance) : MergeCubicPairs(aTolerance);
}

void TOutlineSegment::OptimizeSegment(double aTolerance) {
  if (Count() <= 4) return;
  const double tolerance = std::clamp(aTolerance, kMinTolerance, kMaxTolerance);
  // The joining goes over a reversed copy first, then forwards at half the tolerance, since the
  // second pass measures its error against curves that have already changed. A tolerance of 1
  // gives passes of 1 and 0.5, if both lie within the clamp.
  TOutlineSegment copy(fBezierCurve);
  copy.Assign(*this);
  copy.Reverse();
  const bool merged = copy.MergeCurvePairs(tolerance);
  copy.Reverse();
  if (merged) copy.MergeCurvePairs(tolerance / 2);
  copy.CleanUp();
  CleanUp();
  // The joined copy has to beat the cleaned-up original in points; otherwise the run keeps its own
  // curves.
  if (copy.Count() < Count()) Points = std::move(copy.Points);
}

// --- optimizer

void TOutlineOptimizer::OptimizeOutline(TContour& aContour) {
  Segments.clear();
  if (aContour.BezierCurve() == TBezierCurve::bcQuadraticTTF) OptimizeQuadraticContour(aContour);
  else OptimizeCubicContour(aContour);
  Segments.clear();
}

TOutlineSegment& TOutlineOptimizer::StartSegment(TBezierCurve aKind) {
  Segments.push_back(std::make_unique<TOutlineSegment>(aKind));
  return *Segments.back();
}

// Cuts the contour into runs from aStart on: a straight piece is a run of its
// own; a curve of aStep points continues the run unless aCut(index) ends the
// run at the curve's end.
template <class F>
void TOutlineOptimizer::CutIntoRuns(TContour& C, int32_t aStart, int32_t aStep, F aCut) {
  const int32_t n = C.Count();
  TOutlineSegment* current = &StartSegment(C.BezierCurve());
  for (int32_t i = aStart; i < n;) {
    // Both ends go into the current run, so that run should be empty here. The aCut tests see to
    // it by ending a curve's run when the point after its end is on-curve.
    if (C.RealPoint(i + 1)->OnCurve) {
      current->AddPoint(*C.RealPoint(i));
      current->AddPoint(*C.RealPoint(i + 1));
      current = &StartSegment(C.BezierCurve());
      i += 1;
      continue;
    }
    const bool cut = aCut(i);
    for (int32_t k = 0; k < aStep; ++k) current->AddPoint(*C.RealPoint(i + k));
    if (cut) {
      current->AddPoint(*C.RealPoint(i + aStep));
      current = &StartSegment(C.BezierCurve());
    }
    i += aStep;
  }
}

// One run closes on itself; otherwise a closed contour's last run continues
// into the first. Every run is optimised and the contour rebuilt from them.
void TOutlineOptimizer::CloseOptimizeAndRebuild(TContour& C) {
  if (Segments.size() == 1) {
    if (!Segments.front()->IsEmpty()) Segments.front()->AddFirst();
  } else if (!Segments.back()->IsEmpty() && C.Closed()) {
    // The last run stops short of its end point, which is the first run's first, so appending
    // doubles nothing. The rotation then restores the order: R0, R1, R2 become R2+R0, R1, and the
    // contour now starts where R2 did.
    Segments.back()->AddSegment(*Segments.front());
    Segments.erase(Segments.begin());
    std::rotate(Segments.begin(), Segments.end() - 1, Segments.end());
  }
  for (auto& s : Segments) s->OptimizeSegment(Tolerance);
  C.Clear();
  for (auto& s : Segments) s->AddToContour(C);
}

void TOutlineOptimizer::OptimizeQuadraticContour(TContour& C) {
  if (C.Count() < 2) return;
  C.MarkAllOrg();
  C.InsertOnCurveExtremePoints(true, nullptr, true, true, {});
  C.AddOnCurvesBetweenOffCurves();
  // A short straight piece between two quadratics that continues both of them becomes one point.
  if (C.Count() > 4)
    for (int32_t a = 0; a < C.Count() && C.Count() > 4; ++a) {
      const TTrueTypePoint *P0 = C.RealPoint(a), *P1 = C.RealPoint(a + 1), *P2 = C.RealPoint(a + 2),
                           *P3 = C.RealPoint(a + 3), *P4 = C.RealPoint(a + 4), *P5 = C.RealPoint(a + 5);
      if (!Pattern({P0, P1, P2, P3, P4, P5}, {true, false, true, true, false, true})) continue;
      // m1 is halfway along the first curve as if it ended at P3, m2 halfway along the second as
      // if it began at P2. When both tests pass, P2 (100, 100) and P3 (102, 100) become one point
      // at (101, 100).
      const TCoordinatePoint m1 = QuadraticPointAt(P0->Coordinate, P1->Coordinate, P3->Coordinate, 0.5);
      const TCoordinatePoint m2 = QuadraticPointAt(P5->Coordinate, P4->Coordinate, P2->Coordinate, 0.5);
      if (TIntersecting::DistancePointToLine(P2->Coordinate, {{P3->Coordinate, m1}}) < Tolerance &&
          TIntersecting::DistancePointToLine(P3->Coordinate, {{P2->Coordinate, m2}}) < Tolerance) {
        C.RealPoint(a + 2)->Coordinate = CoordinateMidPoint(P2->Coordinate, P3->Coordinate);
        C.Delete(C.RealIndex(a + 3));
      }
    }
  C.InsertOnCurveExtremePoints(true, nullptr, true, true, {});
  C.AddOffCurvesBetweenOnCurves();
  bool startOn = true;
  if (C.Count() >= 5) {
    startOn = C[0]->OnCurve;
    CutIntoRuns(C, startOn ? 0 : 1, 2, [&](int32_t i) {
      return C.RealPoint(i + 3)->OnCurve ||
             StrictExtreme(C.RealPoint(i)->Coordinate, C.RealPoint(i + 2)->Coordinate, C.RealPoint(i + 4)->Coordinate);
    });
    CloseOptimizeAndRebuild(C);
    Segments.clear();
  }
  if (C.Closed() && !startOn && C.Count() > 0) C.SetFirstPoint(C.Count() - 1);
  C.DeleteRedundantPoints(kRedundantDistance, kRedundantDistance);
  C.FixDuplicateKnots();
}

void TOutlineOptimizer::OptimizeCubicContour(TContour& C) {
  if (C.Count() < 2) return;
  // Quadratic contours get their extremes whatever this flag says.
  if (ForceOnCurveExtremePoints) C.InsertOnCurveExtremePoints(true, nullptr, true, true, {});
  C.AddOffCurvesBetweenOnCurves();
  if (C.Count() > 6) {
    // Runs have to begin on-curve, and a cubic has two off-curve points in a row, so the start is
    // sought among the first three.
    const int32_t start = C[0]->OnCurve ? 0 : C[1]->OnCurve ? 1 : 2;
    CutIntoRuns(C, start, 3, [&](int32_t i) {
      const TCoordinatePoint &P0 = C.RealPoint(i)->Coordinate, &P3 = C.RealPoint(i + 3)->Coordinate,
                             &P6 = C.RealPoint(i + 6)->Coordinate;
      // Only smooth junctions stay inside a run: 180 degrees is straight on, 172 may be joined,
      // 165 is cut.
      return C.RealPoint(i + 4)->OnCurve || StrictExtreme(P0, P3, P6) ||
             TIntersecting::SamePoint(P3, P0, kCloseToEnd) || TIntersecting::SamePoint(P3, P6, kCloseToEnd) ||
             std::fabs(C.AngleAtIndex(C.RealIndex(i + 3)) - 180) > kSmoothJunction;
    });
    CloseOptimizeAndRebuild(C);
    Segments.clear();
  }
  C.DeleteRedundantPoints(kRedundantDistance, kRedundantDistance);
}

// Works in place and may move the start point. OptimizeSegment clamps the tolerance for the runs,
// while the test for short straight pieces uses it as given.
void TContour::OptimizeContour(double aTolerance, bool aForceOnCurveExtremePoints) {
  if (Count() < 2) return;
  TOutlineOptimizer optimizer;
  optimizer.Tolerance = aTolerance;
  optimizer.ForceOnCurveExtremePoints = aForceOnCurveExtremePoints;
  optimizer.OptimizeOutline(*this);
}

}  // namespace vf
