/*
 * Works out points, pieces and handle positions from control points alone and keeps nothing
 * between calls, so functions may be called in any order. The overloads that take a curve unpack
 * it and forward to those that take points. Splitting and cutting rest on Lerp, which also accepts
 * parameters outside 0..1. The searches for a point near the end swap the ends of a copy and reuse
 * the search from the start. PointSmoothness compares a handle with the positions that
 * MirrorPointAround and SmoothHandlePosition would give it.
 */
#include "geometry/bezier.h"

#include <cmath>

#include "fontdata/geometryhelpers.h"

namespace vf {

namespace {

TCoordinatePoint Lerp(const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
  return {(1 - t) * a.X + t * b.X, (1 - t) * a.Y + t * b.Y};
}

bool SameWithin(const TCoordinatePoint& a, const TCoordinatePoint& b, double m) {
  return std::fabs(a.X - b.X) < m && std::fabs(a.Y - b.Y) < m;
}

// Halves t from 0.5 until the point is within 0.02 of aStart or t < 0.0001.
template <class F>
TCoordinatePoint PointNear(const TCoordinatePoint& aStart, F aPointAt) {
  double t = 0.5;
  TCoordinatePoint p = aPointAt(t);
  // Both conditions are needed: a long curve may still be 0.02 away at tiny t, and the floor on t
  // then ends the loop after 13 halvings, at about 0.00006.
  while (t >= 0.0001 && CoordinateDistance(p, aStart) >= 0.02) {
    t /= 2;
    p = aPointAt(t);
  }
  return p;
}

}  // namespace

double TBezierQuadratic::Length() const { return CoordinateDistance(PointA, PointB) + CoordinateDistance(PointB, PointC); }
void TBezierQuadratic::Swap() { std::swap(PointA, PointC); }
void TBezierCubic::Swap() {
  std::swap(PointA, PointD);
  std::swap(PointB, PointC);
}

TCoordinatePoint MirrorPointAround(const TCoordinatePoint& c, const TCoordinatePoint& p) {
  return {c.X - (p.X - c.X), c.Y - (p.Y - c.Y)};
}

TCoordinatePoint PointBeyond(const TCoordinatePoint& a, const TCoordinatePoint& b, double d) {
  // Coincident points give atan2(0, 0), which is 0, so the result then lies d along positive X
  // from b.
  const double angle = std::atan2(b.Y - a.Y, b.X - a.X);
  return {b.X + d * std::cos(angle), b.Y + d * std::sin(angle)};
}

bool PointsCollinear(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3) {
  // The cross product is twice the triangle's area, so the tolerance applies to an area and not to
  // a distance from the line.
  return FuzzyEqual((p2.X - p1.X) * (p3.Y - p1.Y) - (p2.Y - p1.Y) * (p3.X - p1.X), 0);
}
bool QuadraticIsStraight(const TBezierQuadratic& q) { return PointsCollinear(q.PointA, q.PointB, q.PointC); }
bool CubicIsStraight(const TBezierCubic& c) {
  return PointsCollinear(c.PointA, c.PointB, c.PointC) && PointsCollinear(c.PointB, c.PointC, c.PointD);
}

TCoordinatePoint SmoothHandlePosition(const TCoordinatePoint& h, const TCoordinatePoint& c, const TCoordinatePoint& o) {
  const double d1 = CoordinateDistance(h, c), d2 = CoordinateDistance(c, o);
  // Keeps the handle's own length d1 but turns it to face away from o: h (-6, 8), c (0, 0), o (20,
  // 0) give (-10, 0). Handles of 0.5 or less stay put, which also keeps d2 from being zero.
  if (d1 > 0.5 && d2 > 0.5) return {c.X - d1 * (o.X - c.X) / d2, c.Y - d1 * (o.Y - c.Y) / d2};
  return h;
}

int PointSmoothness(const TCoordinatePoint& p, const TCoordinatePoint& c, const TCoordinatePoint& q) {
  // The tolerance grows with the handle: 40 units long allows less than 1 unit per axis. If p lies
  // on c it is 0 and the strict comparison fails, giving 0. Mirrored is tested first because such
  // handles are also in line.
  const double m = CoordinateDistance(p, c) / 40;
  if (SameWithin(MirrorPointAround(c, q), p, m)) return 2;
  if (SameWithin(SmoothHandlePosition(p, c, q), p, m)) return 1;
  return 0;
}

// --- quadratic

TCoordinatePoint QuadraticPointAt(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                  double t) {
  const double u = 1 - t;
  return {u * u * p0.X + 2 * t * u * p1.X + t * t * p2.X, u * u * p0.Y + 2 * t * u * p1.Y + t * t * p2.Y};
}
TCoordinatePoint QuadraticPointAt(const TBezierQuadratic& q, double t) {
  return QuadraticPointAt(q.PointA, q.PointB, q.PointC, t);
}

TSplitQuadratic SplitQuadraticAt(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                 double t) {
  return {p0, Lerp(p0, p1, t), QuadraticPointAt(p0, p1, p2, t), Lerp(p1, p2, t), p2};
}
TSplitQuadratic SplitQuadraticAt(const TBezierQuadratic& q, double t) {
  return SplitQuadraticAt(q.PointA, q.PointB, q.PointC, t);
}

TBezierQuadratic QuadraticSubCurve(const TCoordinatePoint& p0, const TCoordinatePoint& p1,
                                   const TCoordinatePoint& p2, double t1, double t2) {
  const TCoordinatePoint start = QuadraticPointAt(p0, p1, p2, t1);
  // At t1 = 1 the division below would be by zero; that case, a reversed range and a negative t1
  // collapse to one point.
  if (t1 > t2 || t1 < 0 || t1 == 1) return {start, start, start};
  // o is t2 measured within the remainder t1..1, whose control point is c: 0.25 to 0.75 gives 0.5
  // / 0.75 = 2/3. Splitting the remainder at o yields the new control point.
  const double o = (t2 - t1) / (1 - t1);
  const TCoordinatePoint c = Lerp(p1, p2, t1);
  const TCoordinatePoint control{o * c.X + (1 - o) * start.X, o * c.Y + (1 - o) * start.Y};
  return {start, control, QuadraticPointAt(p0, p1, p2, t2)};
}

TBezierQuadratic ExtendQuadratic(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2) {
  // The end point is the quadratic evaluated at t = 2, with weights 1, -4 and 4: (0,0), (1,1),
  // (2,0) become (0,0), (2,2), (4,-4).
  return {p0, {2 * p1.X - p0.X, 2 * p1.Y - p0.Y}, {p0.X - 4 * p1.X + 4 * p2.X, p0.Y - 4 * p1.Y + 4 * p2.Y}};
}

TCoordinatePoint QuadraticPointNearStart(const TBezierQuadratic& q) {
  return PointNear(q.PointA, [&](double t) { return QuadraticPointAt(q, t); });
}
TCoordinatePoint QuadraticPointNearEnd(const TBezierQuadratic& q) {
  TBezierQuadratic r = q;
  r.Swap();
  return QuadraticPointNearStart(r);
}

// --- cubic

TCoordinatePoint CubicPointAt(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                              const TCoordinatePoint& p3, double t) {
  const double u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return {a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y};
}
TCoordinatePoint CubicPointAt(const TBezierCubic& c, double t) {
  return CubicPointAt(c.PointA, c.PointB, c.PointC, c.PointD, t);
}

TSplitCubic SplitCubicAt(const TBezierCubic& c, double t) {
  const TCoordinatePoint q0 = Lerp(c.PointA, c.PointB, t), q1 = Lerp(c.PointB, c.PointC, t),
                         q2 = Lerp(c.PointC, c.PointD, t);
  const TCoordinatePoint r0 = Lerp(q0, q1, t), r1 = Lerp(q1, q2, t);
  return {c.PointA, q0, r0, Lerp(r0, r1, t), r1, q2, c.PointD};
}

TBezierCubic CubicSubCurve(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                           const TCoordinatePoint& p3, double t1, double t2) {
  // The blossom B(u, v, w) by three de Casteljau steps at different parameters.
  auto blossom = [&](double u, double v, double w) {
    const TCoordinatePoint a = Lerp(p0, p1, u), b = Lerp(p1, p2, u), c = Lerp(p2, p3, u);
    const TCoordinatePoint d = Lerp(a, b, v), e = Lerp(b, c, v);
    return Lerp(d, e, w);
  };
  // Equal arguments give points on the curve, mixed ones the control points. The range 0 to 1
  // returns the original four points, and aT1 above aT2 gives the piece running backwards.
  return {blossom(t1, t1, t1), blossom(t1, t1, t2), blossom(t1, t2, t2), blossom(t2, t2, t2)};
}

TCoordinatePoint CubicPointNearStart(const TBezierCubic& c) {
  return PointNear(c.PointA, [&](double t) { return CubicPointAt(c, t); });
}
TCoordinatePoint CubicPointNearEnd(const TBezierCubic& c) {
  TBezierCubic r = c;
  r.Swap();
  return CubicPointNearStart(r);
}

// --- angles

double AngleDeviation(double a, double b) {
  // Measures how far two directions in degrees are from being opposite: 90 and 270 give 0, 350 and
  // 10 give 160. One correction by 360 suffices when both angles come from the same full turn.
  double r = (a - b) + 180;
  if (r <= -180) r += 360;
  else if (r > 180) r -= 360;
  return r;
}

double QuadraticABCProjection(double t) {
  const double u = 1 - t;
  // The start point's share in the point C on the line between the ends: 1 at t = 0, 0.5 in the
  // middle, 0 at t = 1. The divisor never falls below 0.5.
  return u * u / (t * t + u * u);
}

double QuadraticABCRatio(double t) {
  const double u = 1 - t, s = t * t + u * u;
  // The distance from the curve point to C, divided by its distance to the control point: 1 at t =
  // 0.5, 0.6 at t = 0.25, and 0 at both ends.
  return std::fabs((s - 1) / s);
}

}  // namespace vf
