/*
 * Works on curves near an end or a junction: it lengthens one curve, or replaces two adjoining
 * segments with a single one. Joining starts from the ratio of the two handle lengths at the
 * junction, which gives the control points the single curve would have had if it had been split
 * there. For quadratics that guess is measured once, with a crossing of the end tangents as
 * fallback. For cubics it is the start of a step search that scores candidates and carries the
 * best one along. Results come back by value with a Found flag that must be read before Error or
 * the points.
 */
#include "geometry/curvejoin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

constexpr double kExtensionRadius = 50;

// The parameter of the last crossing with the circle, or 0.75 when none lies beyond the given end (t = 0.5).
double ExtensionCut(const TIntersectingData& aData) {
  // The last match is taken as the farthest crossing. With no match, -1 falls under 0.5 and leads
  // to 0.75, halfway through the added part.
  const double t = aData.NumberOfMatches > 0 ? aData.Match[aData.NumberOfMatches - 1].CrossT : -1;
  return t <= 0.5 ? 0.75 : t;
}

TCoordinatePoint Along(const TCoordinatePoint& p, const TCoordinatePoint& d, double f) {
  return {p.X + d.X * f, p.Y + d.Y * f};
}

// The two control points extrapolated from each segment; false when a handle at P2 has no length.
bool ExtrapolatedControls(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                          const TCoordinatePoint& p3, const TCoordinatePoint& p4, TCoordinatePoint& a,
                          TCoordinatePoint& b) {
  // Splitting a quadratic at t leaves handles at P2 in the ratio t : (1 - t), so r recovers the
  // split. For t = 0.25, r is 3 and a = P0 + 4 * (P1 - P0), the control point before the split. b
  // does the same from the other end, so a and b coincide when both segments come from one curve.
  const double d1 = CoordinateDistance(p1, p2), d2 = CoordinateDistance(p2, p3);
  // Written as a negation so that NaN is rejected too; both lengths are divisors below.
  if (!(d1 > 0) || !(d2 > 0)) return false;
  const double r = d2 / d1;
  a = Along(p1, p1.Subtract(p0), r);
  b = Along(p3, p3.Subtract(p4), 1 / r);
  return true;
}

// The candidate P0-T-P4 measured at its middle against both given segments.
TQuadraticJoin MeasureCandidate(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                const TCoordinatePoint& p3, const TCoordinatePoint& p4, const TCoordinatePoint& t) {
  TQuadraticJoin r;
  // A control point inside the box of the two ends keeps the curve monotonic in X and Y; the 0.1
  // allows for rounding.
  if (!TIntersecting::PointInRectMargin(TIntersecting::MakeBoundingBox(p0, p4), t, 0.1)) return r;
  // The quadratic at t = 0.5 is (P0 + 2T + P4) / 4, which is this midpoint of midpoints.
  const TCoordinatePoint m = CoordinateMidPoint(CoordinateMidPoint(p0, p4), t);
  double error = std::numeric_limits<double>::max();
  for (const TBezierQuadratic& q : {TBezierQuadratic{p0, p1, p2}, TBezierQuadratic{p2, p3, p4}}) {
    const auto n = TIntersecting::FindNearestPointOnBezier(q, m, 0, 1, {});
    if (!n.Found) continue;
    r.Found = true;
    // The middle may lie on either side of the old junction, so the nearer segment counts.
    error = std::min(error, n.Distance);
  }
  if (r.Found) {
    r.Error = error;
    r.Point = t;
  }
  return r;
}

}  // namespace

TBezierQuadratic ExtendQuadraticToCircle(const TCoordinatePoint& p0, const TCoordinatePoint& p1,
                                         const TCoordinatePoint& p2) {
  const TBezierQuadratic extended = ExtendQuadratic(p0, p1, p2);
  const double t = ExtensionCut(TIntersecting::IntersectingBezierWithCircle(extended, p2, kExtensionRadius));
  return TIntersecting::SplitQuadraticLeftHalf(SplitQuadraticAt(extended, t));
}

TBezierCubic ExtendCubicToCircle(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                 const TCoordinatePoint& p3) {
  // Parameter range 0 to 2 doubles the curve, which puts the given end P3 at t = 0.5, as
  // ExtensionCut expects.
  const TBezierCubic extended = CubicSubCurve(p0, p1, p2, p3, 0, 2);
  const double t = ExtensionCut(TIntersecting::IntersectingBezierCubicWithCircle(extended, p3, kExtensionRadius));
  return TIntersecting::SplitCubicLeftHalf(SplitCubicAt(extended, t));
}

TQuadraticJoin MergeQuadratics(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                               const TCoordinatePoint& p3, const TCoordinatePoint& p4) {
  TCoordinatePoint a, b;
  if (!ExtrapolatedControls(p0, p1, p2, p3, p4, a, b)) return {};
  // The error is a fixed 100, not a measurement, and neither the gap between a and b nor the
  // bounding box is checked here.
  return {true, 100, CoordinateMidPoint(a, b)};
}

TQuadraticJoin QuadraticJoinEstimate(const TCoordinatePoint& p0, const TCoordinatePoint& p1,
                                     const TCoordinatePoint& p2, const TCoordinatePoint& p3,
                                     const TCoordinatePoint& p4, bool aTryAngles) {
  TQuadraticJoin r;
  TCoordinatePoint a, b;
  // A gap of 1 or more between the two extrapolations means the segments do not fit one quadratic
  // well enough to average them.
  if (ExtrapolatedControls(p0, p1, p2, p3, p4, a, b) && CoordinateDistance(a, b) < 1)
    r = MeasureCandidate(p0, p1, p2, p3, p4, CoordinateMidPoint(a, b));
  if (!r.Found && aTryAngles) r = QuadraticJoinByAngles(p0, p1, p2, p3, p4);
  return r;
}

TQuadraticJoin QuadraticJoinByAngles(const TCoordinatePoint& p0, const TCoordinatePoint& p1,
                                     const TCoordinatePoint& p2, const TCoordinatePoint& p3,
                                     const TCoordinatePoint& p4) {
  if (std::fabs(AngleDeviation(VectorAngleDegrees(p2, p3), VectorAngleDegrees(p2, p1))) > 20) return {};
  if (TIntersecting::DistancePointToLine(p2, {p1, p3}) >= 2) return {};
  TCoordinatePoint t;
  // A quadratic's control point lies on both end tangents, hence the crossing. Parallel tangents
  // give no join; when they coincide the crossing is P4 itself and the candidate is a straight
  // line.
  if (!TIntersecting::IntersectingFullLines({p0, p1}, {p4, p3}, t)) return {};
  return MeasureCandidate(p0, p1, p2, p3, p4, t);
}

TCubicJoin GetJoinBezierCubicErrorInfo(const TBezierCubic& aCandidate, const TBezierCubic& aFirst,
                                       const TBezierCubic& aSecond, const TCoordinatePoint& aJunction, double aMargin,
                                       bool aAllowExtremes, const TCubicJoin& aBest) {
  if (!aAllowExtremes) {
    TExtremes extremes;
    TIntersecting::CalcExtremesCubic(extremes, aCandidate.PointA, aCandidate.PointB, aCandidate.PointC,
                                     aCandidate.PointD);
    if (!extremes.empty()) return aBest;
  }
  const auto e1 = TIntersecting::FindNearestPointOnBezierCubicMargin(aCandidate, aJunction, 0, 1, aMargin, {});
  // The final error is the largest of three distances, so one that already exceeds the best rules
  // the candidate out before the costlier searches.
  if (!e1.Found || (aBest.Found && e1.Distance > aBest.Error)) return aBest;
  // Distance from the candidate's point at t to the nearer given cubic; false when neither search
  // finds a point.
  auto toGiven = [&](double t, double& aError) {
    const TCoordinatePoint p = CubicPointAt(aCandidate, t);
    bool found = false;
    aError = std::numeric_limits<double>::max();
    for (const TBezierCubic* c : {&aFirst, &aSecond}) {
      const auto r = TIntersecting::FindNearestPointOnBezierCubicMargin(*c, p, 0, 1, aMargin, {});
      if (r.Found && r.Distance < aError) {
        aError = r.Distance;
        found = true;
      }
    }
    return found;
  };
  double e2 = 0, e3 = 0;
  if (!toGiven(0.25, e2) || !toGiven(0.75, e3)) return aBest;
  const double error = std::max({e1.Distance, e2, e3});
  if (aBest.Found && error >= aBest.Error) return aBest;
  return {true, error, aCandidate.PointB, aCandidate.PointC};
}

TCubicJoin JoinBezierCubic(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                           const TCoordinatePoint& p3, const TCoordinatePoint& p4, const TCoordinatePoint& p5,
                           const TCoordinatePoint& p6, double aMargin, bool aAllowExtremes) {
  const double d1 = CoordinateDistance(p2, p3), d2 = CoordinateDistance(p3, p4);
  if (!(d1 > 0) || !(d2 > 0)) return {};
  const double m = d2 / d1;
  // The same split ratio as for quadratics, applied to the outer handles, gives the starting
  // control points.
  TCoordinatePoint b0 = Along(p1, p1.Subtract(p0), m), c0 = Along(p5, p5.Subtract(p6), 1 / m);
  const TCoordinatePoint u = p1.Subtract(p0), v = p5.Subtract(p6);
  const TBezierCubic first{p0, p1, p2, p3}, second{p3, p4, p5, p6};
  TCubicJoin best;
  double s = 0.1;
  for (;;) {
    const double before = best.Found ? best.Error : std::numeric_limits<double>::max();
    // B moves along the first handle and C along the last, so the end tangents keep their lines.
    // Steps are fractions of the handle lengths.
    const struct { double Bu, Cv; } steps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // All eight candidates start from the same b0 and c0, while best carries over from one to the
    // next.
    for (const auto& st : steps)
      best = GetJoinBezierCubicErrorInfo({p0, Along(b0, u, st.Bu * s), Along(c0, v, st.Cv * s), p6}, first, second,
                                         p3, 2 * aMargin, aAllowExtremes, best);
    const double after = best.Found ? best.Error : std::numeric_limits<double>::max();
    // The step is halved unless the pass cut the error by more than 1%. If nothing is ever found,
    // both values stay at the maximum and s drops from 0.1 below 0.001 after seven halvings, which
    // ends the loop.
    if (after > 0.99 * before) s /= 2;
    if (s < 0.001 || (best.Found && best.Error < 0.1)) break;
    if (best.Found) {
      b0 = best.B;
      c0 = best.C;
    }
  }
  // The search accepts distances up to twice the margin so that it can pass through poorer
  // candidates; the real limit is applied here.
  if (!best.Found || best.Error >= aMargin) return {};
  return best;
}

}  // namespace vf
