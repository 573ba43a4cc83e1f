// Comparisons, distances, lines, boxes and the small line and curve tests.
#include "geometry/intersecting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"

namespace vf {

// --- budget

TIntersectingBudget::TIntersectingBudget(std::chrono::milliseconds aTimeout, uint64_t aMaxSteps)
    : fHasDeadline(true), fMaxSteps(aMaxSteps), fDeadline(std::chrono::steady_clock::now() + aTimeout) {}

// Counts one unit of work and tells the caller whether to go on. With a limit of 1000, the 1000th
// call still returns true and the 1001st false. Once exceeded, the state stays that way.
bool TIntersectingBudget::Step() {
  if (fExceeded) return false;
  ++fSteps;
  // The clock is read every 256 steps: cheap, and a step is microseconds at most.
  if (fSteps > fMaxSteps || (fHasDeadline && (fSteps & 255) == 0 && std::chrono::steady_clock::now() > fDeadline))
    fExceeded = true;
  return !fExceeded;
}

// --- comparisons

bool TIntersecting::SameValueEx(double a, double b) { return std::fabs(a - b) <= kSameValueTolerance; }
// Compares after rounding, not by distance: 1.6 and 2.4 are the same, 2.4 and 2.6 are not.
bool TIntersecting::SameRoundedValue(double a, double b) { return RoundHalfEven(a) == RoundHalfEven(b); }
// Each axis is tested on its own, so the tolerance is a square, not a circle. The comparison is
// strict: with m = 0 even identical points differ.
bool TIntersecting::SamePoint(const TCoordinatePoint& a, const TCoordinatePoint& b, double m) {
  return std::fabs(a.X - b.X) < m && std::fabs(a.Y - b.Y) < m;
}
bool TIntersecting::SamePointEx(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return SamePoint(a, b, kSameValueTolerance);
}
bool TIntersecting::SamePointIntersecting(const TCoordinatePoint& a, const TCoordinatePoint& b) { return a.IsEqual(b); }
bool TIntersecting::SameRoundedPoint(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return SameRoundedValue(a.X, b.X) && SameRoundedValue(a.Y, b.Y);
}

// Expects degrees from -180 to 180. Near the seam one angle is shifted by a full turn, so -180 and
// 180 compare as equal.
bool TIntersecting::SameAngle(double a, double b) {
  if (a < -179 && b > 179) a += 360;
  if (b < -179 && a > 179) b += 360;
  return std::fabs(a - b) <= kSameValueTolerance;
}

// The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12. It widens the range when
// the bounds are included and narrows it when they are not: with aMin = 0, a value of 1e-13 passes
// in the first case and fails in the second.
bool TIntersecting::ValueBetween(double v, double aMin, double aMax, bool aInclude) {
  auto same = [](double a, double b) {
    const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tol;
  };
  if (aInclude) return (v >= aMin || same(v, aMin)) && (v <= aMax || same(v, aMax));
  return v > aMin && !same(v, aMin) && v < aMax && !same(v, aMax);
}

// --- distances

double TIntersecting::DistanceBetweenPoints(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return CoordinateDistance(a, b);
}
double TIntersecting::DistanceBetweenPoints(const TIntPoint& a, const TIntPoint& b) {
  // Differences of up to 32767 on both axes fit, since 2 * 32767 * 32767 is just below the signed
  // limit.
  const int32_t dx = b.X - a.X, dy = b.Y - a.Y;  // callers keep the square within 32 bits
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}
double TIntersecting::MaxHorVerDistanceBetweenPoints(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return std::max(std::fabs(a.X - b.X), std::fabs(a.Y - b.Y));
}
double TIntersecting::LineLength(const TLineDouble& l) { return CoordinateDistance(l[0], l[1]); }

// Projects p onto the line and measures to the nearest point of the segment. aT is returned
// unclamped: for (0,0)-(10,0) and p = (15,0) it is 1.5 while the distance is 5, measured to the
// end. Callers can thus tell whether p lies beside the segment or past an end.
double TIntersecting::DistancePointToSegment(const TCoordinatePoint& p, const TLineDouble& l, double& aT) {
  const TCoordinatePoint& a = l[0];
  const TCoordinatePoint& b = l[1];
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  // A segment without length would divide by zero below, so it is treated as its first point.
  if (FuzzyEqual(dx, 0) && FuzzyEqual(dy, 0)) {
    aT = 0;
    return CoordinateDistance(p, a);
  }
  const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy);
  aT = t;
  if (t <= 0) return CoordinateDistance(p, a);
  if (t >= 1) return CoordinateDistance(p, b);
  return CoordinateDistance(p, {a.X + t * dx, a.Y + t * dy});
}

// Measures to the segment with its ends, whereas DistancePointToLine takes the line as infinite.
double TIntersecting::DistancePointToLineEx(const TCoordinatePoint& p, const TLineDouble& l) {
  double t;
  return DistancePointToSegment(p, l, t);
}

double TIntersecting::DistancePointToLine(const TCoordinatePoint& p, const TLineDouble& l) {
  double m = 0, b = 0;
  bool vertical = false;
  LineSlopeIntercept(l, m, b, vertical);
  if (vertical) return std::fabs(p.X - l[0].X);
  // Distance to m * x - y + b = 0, divided by the length of its normal. For y = x and the point
  // (2,0) this is 2 / sqrt(2), about 1.41. A vertical line has no such form and is handled above.
  return std::fabs(m * p.X - p.Y + b) / std::sqrt(m * m + 1);
}

double TIntersecting::DistancePointToLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                          const TCoordinatePoint& p) {
  return CoordinateDistance(p, ClosestPointOnLine(aLinePoint, aLineAngle, p));
}

TCoordinatePoint TIntersecting::ClosestPointOnLine(const TLineDouble& l, const TCoordinatePoint& p) {
  const double dx = l[1].X - l[0].X, dy = l[1].Y - l[0].Y;
  TCoordinatePoint cross;
  // The second line runs through p at a right angle to l, so the crossing is the foot of the
  // perpendicular. When l has no length, p itself comes back, and a distance derived from it is 0.
  if (IntersectingFullLines(l, {p, {p.X + dy, p.Y - dx}}, cross)) return cross;
  return p;
}

TCoordinatePoint TIntersecting::ClosestPointOnLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                                   const TCoordinatePoint& p) {
  const double a = aLineAngle * std::numbers::pi / 180;
  // The second point is one unit along the angle; its distance does not matter because the line is
  // infinite.
  return ClosestPointOnLine({aLinePoint, {aLinePoint.X + std::cos(a), aLinePoint.Y + std::sin(a)}}, p);
}

// --- infinite lines

bool TIntersecting::IntersectingFullLines(const TLineDouble& l1, const TLineDouble& l2, TCoordinatePoint& aCross,
                                          bool& aSameLine) {
  const TCoordinatePoint &s1 = l1[0], &e1 = l1[1], &s2 = l2[0], &e2 = l2[1];
  const double d1x = e1.X - s1.X, d1y = e1.Y - s1.Y, d2x = e2.X - s2.X, d2y = e2.Y - s2.Y;
  // Cross product of the two directions, zero when they are parallel or when one line has no
  // length.
  const double d = d1x * d2y - d1y * d2x;
  auto onLine1 = [&](const TCoordinatePoint& p) { return FuzzyEqual(d1x * (p.Y - s1.Y) - d1y * (p.X - s1.X), 0); };
  // Set before the crossing is sought, so aSameLine is valid whatever the method returns.
  aSameLine = onLine1(s2) && onLine1(e2);
  if (!FuzzyEqual(d, 0)) {
    const double t = (d2x * (s1.Y - s2.Y) - (s1.X - s2.X) * d2y) / d;
    aCross = {s1.X + t * d1x, s1.Y + t * d1y};
    return true;
  }
  if (aSameLine) {
    // Coinciding lines have no single crossing, so the second line's first point stands in for it.
    // For parallel lines apart from each other, aCross is left untouched, which
    // GetDiagonalGuidelineSegment relies on.
    aCross = s2;
    return true;
  }
  return false;
}

bool TIntersecting::IntersectingFullLines(const TLineDouble& l1, const TLineDouble& l2, TCoordinatePoint& aCross) {
  bool same;
  return IntersectingFullLines(l1, l2, aCross, same);
}

// --- points

TCoordinatePoint TIntersecting::PointBetween(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return CoordinateMidPoint(a, b);
}
// A t outside 0 to 1 is not clamped and continues the line beyond a or b.
TCoordinatePoint TIntersecting::PointBetweenEx(const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
  return {(1 - t) * a.X + t * b.X, (1 - t) * a.Y + t * b.Y};
}
// Mirrors a through b: (1,1) and (3,2) give (5,3).
TCoordinatePoint TIntersecting::PointExtended(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return {2 * b.X - a.X, 2 * b.Y - a.Y};
}
TCoordinatePoint TIntersecting::RoundPoint(const TCoordinatePoint& p) { return p.Round(); }
// Needs an ordered box, with Left <= Right and Top <= Bottom. Top is the smaller Y throughout
// these box methods.
TCoordinatePoint TIntersecting::ForcePointInBoundingBox(const TDoubleRect& r, const TCoordinatePoint& p) {
  TCoordinatePoint q = p;
  if (q.X < r.Left) q.X = r.Left;
  else if (q.X > r.Right) q.X = r.Right;
  if (q.Y < r.Top) q.Y = r.Top;
  else if (q.Y > r.Bottom) q.Y = r.Bottom;
  return q;
}

// --- boxes

TDoubleRect TIntersecting::MakeBoundingBox(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
TDoubleRect TIntersecting::MakeBoundingBoxFromSinglePoint(const TCoordinatePoint& p) { return {p.X, p.Y, p.X, p.Y}; }
TDoubleRect TIntersecting::MergeBoundingBoxes(const TDoubleRect& a, const TDoubleRect& b) {
  return UnionDoubleRect(a, b);
}
TDoubleRect TIntersecting::MergeBoundingBoxAndPoint(const TDoubleRect& r, const TCoordinatePoint& p) {
  return ExtendDoubleRect(r, p);
}
TDoubleRect TIntersecting::BoundingBoxAddMargin(const TDoubleRect& r, double m) {
  return {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
}
// Uses the control point, not the curve's real extremes. The curve lies within the box but may not
// fill it: (0,0), (5,10), (10,0) gives a height of 10 while the curve reaches 5. That is enough
// for quick rejection.
TDoubleRect TIntersecting::BezierGlyfBoundingBox(const TBezierQuadratic& q) {
  return MergeBoundingBoxAndPoint(MakeBoundingBox(q.PointA, q.PointC), q.PointB);
}
TDoubleRect TIntersecting::BezierCubicGlyfBoundingBox(const TBezierCubic& c) {
  return MergeBoundingBoxAndPoint(MergeBoundingBoxAndPoint(MakeBoundingBox(c.PointA, c.PointD), c.PointB), c.PointC);
}

bool TIntersecting::PointInRect(const TDoubleRect& r, const TCoordinatePoint& p) {
  return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}
bool TIntersecting::PointInRectMargin(const TDoubleRect& r, const TCoordinatePoint& p, double m) {
  // The edges are put in order first, since PointInRect accepts nothing when Left exceeds Right.
  const TDoubleRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                      std::max(r.Top, r.Bottom)};
  return PointInRect(BoundingBoxAddMargin(n, m), p);
}
// The edges count as endless lines: for a box from 0 to 10, the point (0,500) passes through its X
// alone.
bool TIntersecting::PointOnBoundingRect(const TDoubleRect& r, const TCoordinatePoint& p, double m) {
  return std::fabs(p.X - r.Left) <= m || std::fabs(p.X - r.Right) <= m || std::fabs(p.Y - r.Top) <= m ||
         std::fabs(p.Y - r.Bottom) <= m;
}

// Strict comparisons make boxes that merely touch overlap. Testing both edges of a lets it have
// swapped edges; b must be ordered.
bool TIntersecting::OverlappingBoundingBoxesReal(const TDoubleRect& a, const TDoubleRect& b) {
  if (a.Left < b.Left && a.Right < b.Left) return false;
  if (a.Left > b.Right && a.Right > b.Right) return false;
  if (a.Top < b.Top && a.Bottom < b.Top) return false;
  if (a.Top > b.Bottom && a.Bottom > b.Bottom) return false;
  return true;
}
bool TIntersecting::OverlappingBoundingBoxes(const TBezierQuadratic& a, const TBezierQuadratic& b) {
  // Both boxes grow, so curves up to twice the margin apart still count as overlapping.
  return OverlappingBoundingBoxesReal(BoundingBoxAddMargin(BezierGlyfBoundingBox(a), kQuadraticBoxMargin),
                                      BoundingBoxAddMargin(BezierGlyfBoundingBox(b), kQuadraticBoxMargin));
}
bool TIntersecting::OverlappingBoundingBoxesCubic(const TBezierCubic& a, const TBezierCubic& b) {
  return OverlappingBoundingBoxesReal(BoundingBoxAddMargin(BezierCubicGlyfBoundingBox(a), kQuadraticBoxMargin),
                                      BoundingBoxAddMargin(BezierCubicGlyfBoundingBox(b), kQuadraticBoxMargin));
}
bool TIntersecting::OverlappingBoundingBoxesQuadraticCubic(const TBezierQuadratic& a, const TBezierCubic& b) {
  return OverlappingBoundingBoxesReal(BoundingBoxAddMargin(BezierGlyfBoundingBox(a), kQuadraticBoxMargin),
                                      BoundingBoxAddMargin(BezierCubicGlyfBoundingBox(b), kQuadraticBoxMargin));
}

namespace {
// Both line ends strictly beyond the same side of the box.
bool BoxAndLineOverlap(const TDoubleRect& b, const TLineDouble& l) {
  const TCoordinatePoint &s = l[0], &e = l[1];
  // Both line ends are compared with both edges, so the order of lo and hi does not matter.
  auto beyond = [](double p, double q, double lo, double hi, bool greater) {
    return greater ? (p > lo && p > hi && q > lo && q > hi) : (p < lo && p < hi && q < lo && q < hi);
  };
  if (beyond(s.X, e.X, b.Left, b.Right, true) || beyond(s.X, e.X, b.Left, b.Right, false)) return false;
  if (beyond(s.Y, e.Y, b.Top, b.Bottom, true) || beyond(s.Y, e.Y, b.Top, b.Bottom, false)) return false;
  // True means the line may meet the box, not that it does. With a box from 0 to 10, the line
  // (-2,9)-(2,13) passes outside the corner, yet its ends are not both beyond one side.
  return true;
}
}  // namespace

bool TIntersecting::OverlappingBoundingBoxAndLine(const TBezierQuadratic& q, const TLineDouble& l) {
  return BoxAndLineOverlap(BoundingBoxAddMargin(BezierGlyfBoundingBox(q), kQuadraticBoxMargin), l);
}
bool TIntersecting::OverlappingBoundingBoxBezierCubicAndLine(const TBezierCubic& c, const TLineDouble& l) {
  return BoxAndLineOverlap(BoundingBoxAddMargin(BezierCubicGlyfBoundingBox(c), kCubicLineBoxMargin), l);
}

// Both the line and the edges are treated as infinite. A slanted line is finished after the left
// and right edges, so its points span the width but may lie above or below the box. A vertical
// line skips those two and is cut by top and bottom. On false, aSegment may already hold one
// point.
bool TIntersecting::SegmentInRect(const TLineDouble& l, const TDoubleRect& r, TLineDouble& aSegment) {
  const TLineDouble edges[4] = {{TCoordinatePoint{r.Left, r.Top}, TCoordinatePoint{r.Left, r.Bottom}},
                                {TCoordinatePoint{r.Right, r.Top}, TCoordinatePoint{r.Right, r.Bottom}},
                                {TCoordinatePoint{r.Left, r.Top}, TCoordinatePoint{r.Right, r.Top}},
                                {TCoordinatePoint{r.Left, r.Bottom}, TCoordinatePoint{r.Right, r.Bottom}}};
  int found = 0;
  for (const TLineDouble& edge : edges) {
    TCoordinatePoint cross;
    if (!IntersectingFullLines(l, edge, cross)) continue;
    aSegment[found++] = cross;
    if (found == 2) return true;
  }
  return false;
}

TLineDouble TIntersecting::GetDiagonalGuidelineSegment(const TDoubleRect& r, const TLineDouble& l) {
  double slope = 0, intercept = 0;
  bool vertical = false;
  LineSlopeIntercept(l, slope, intercept, vertical);
  if (vertical) return {TCoordinatePoint{l[0].X, r.Bottom}, TCoordinatePoint{l[0].X, r.Top}};
  TLineDouble result = l;  // an edge that the line never crosses keeps the line's own point
  // Steep lines are cut by bottom and top, shallow ones by left and right, which keeps the
  // crossings from running far away. In a box from 0 to 100, y = 2x gives (50,100) and (0,0).
  if (std::fabs(slope) > 1) {
    IntersectingFullLines(l, {TCoordinatePoint{r.Left, r.Bottom}, TCoordinatePoint{r.Right, r.Bottom}}, result[0]);
    IntersectingFullLines(l, {TCoordinatePoint{r.Left, r.Top}, TCoordinatePoint{r.Right, r.Top}}, result[1]);
  } else {
    IntersectingFullLines(l, {TCoordinatePoint{r.Left, r.Bottom}, TCoordinatePoint{r.Left, r.Top}}, result[0]);
    IntersectingFullLines(l, {TCoordinatePoint{r.Right, r.Bottom}, TCoordinatePoint{r.Right, r.Top}}, result[1]);
  }
  return result;
}

// --- line and curve tests

bool TIntersecting::IsShortLine(const TLineDouble& l) {
  const double dx = l[1].X - l[0].X, dy = l[1].Y - l[0].Y;
  // The threshold is a squared length, which saves the square root.
  return dx * dx + dy * dy < kShortLineSquared;
}

void TIntersecting::SplitLineAtMiddle(const TLineDouble& l, TLineDouble& aFirst, TLineDouble& aSecond) {
  const TCoordinatePoint m = CoordinateMidPoint(l[0], l[1]);
  // Both halves share this exact point, so no gap opens between them. aFirst must not be the same
  // object as l, because l[1] is read again after aFirst is written.
  aFirst = {l[0], m};
  aSecond = {m, l[1]};
}

// A piece that still spans too much of the parameter range is never flat, which forces some
// subdivision first. The curve strays from its chord by at most half the control point's distance.
// As that distance is taken to the segment, a control point past a chord end also counts as off.
bool TIntersecting::Flat(const TBezierQuadratic& q, double aTDiff) {
  if (aTDiff > kFlatMaxSpan) return false;
  return DistancePointToLineEx(q.PointB, {q.PointA, q.PointC}) < kFlatControlOffChord;
}

bool TIntersecting::FlatCubic(const TBezierCubic& c, double aTDiff) {
  if (aTDiff > kFlatMaxSpan) return false;
  // The control polygon is at least as long as the curve, so a tiny polygon needs no further test.
  if (CoordinateDistance(c.PointA, c.PointB) + CoordinateDistance(c.PointB, c.PointC) +
          CoordinateDistance(c.PointC, c.PointD) <
      kFlatTinyCubicLength)
    return true;
  if (aTDiff > kFlatCubicSecondSpan) return false;
  // These sums are zero when the four points are evenly spaced on a straight line, and grow with
  // bending or uneven spacing. For (0,0), (1,1), (2,0), (3,0) the total is 3.
  return std::fabs(c.PointA.X + c.PointC.X - 2 * c.PointB.X) + std::fabs(c.PointB.X + c.PointD.X - 2 * c.PointC.X) +
             std::fabs(c.PointA.Y + c.PointC.Y - 2 * c.PointB.Y) + std::fabs(c.PointB.Y + c.PointD.Y - 2 * c.PointC.Y) <
         kFlatCubicSecondDifferences;
}

bool TIntersecting::IsInflection(const TCoordinatePoint& p1, const TCoordinatePoint& p2, const TCoordinatePoint& p3,
                                 const TCoordinatePoint& p4, const TCoordinatePoint& p5) {
  // Each quadratic's turn is taken at its middle. Opposite signs mean the bend changes side at p3,
  // and the threshold keeps nearly straight pieces from counting.
  const double a = TurnAngleDegrees(p1, QuadraticPointAt(p1, p2, p3, 0.5), p3);
  const double b = TurnAngleDegrees(p3, QuadraticPointAt(p3, p4, p5, 0.5), p5);
  return std::fabs(a) > kInflectionTurn && std::fabs(b) > kInflectionTurn && a * b < 0;
}

bool TIntersecting::IsLocalTopOrBottomLL(const TLineDouble& l1, const TLineDouble& l2, const TCoordinatePoint& p) {
  // The Y direction must reverse at p: (0,0)-(5,10) followed by (5,10)-(10,0) gives -10 * 10,
  // below zero. A horizontal line gives zero and is no top or bottom here. Only l1's end is
  // compared with p.
  return p.IsEqual(l1[1]) && (l1[0].Y - l1[1].Y) * (l2[0].Y - l2[1].Y) < 0;
}

bool TIntersecting::IsRedundantOnBetweenOffs(const TTrueTypePoint& p1, const TTrueTypePoint& p2,
                                             const TTrueTypePoint& p3, const TTrueTypePoint& p4,
                                             const TTrueTypePoint& p5) {
  // TrueType implies an on-curve point midway between two off-curve points, so p3 can be dropped
  // only between two such neighbours.
  if (p2.OnCurve || !p3.OnCurve || p4.OnCurve) return false;
  // The box is built without p3. If p3 lies on one of its edges it may mark an extreme and is
  // kept.
  TDoubleRect box = MakeBoundingBox(p1.Coordinate, p2.Coordinate);
  box = MergeBoundingBoxAndPoint(MergeBoundingBoxAndPoint(box, p4.Coordinate), p5.Coordinate);
  if (PointOnBoundingRect(box, p3.Coordinate, kRedundantOnBoxMargin)) return false;
  if (DistancePointToLine(p3.Coordinate, {p2.Coordinate, p4.Coordinate}) >= kRedundantOnLineDistance) return false;
  const TCoordinatePoint m = CoordinateMidPoint(p2.Coordinate, p4.Coordinate);
  // An off-curve neighbour means the curve really starts at the implied midpoint, so that point is
  // used.
  const TCoordinatePoint a = p1.OnCurve ? p1.Coordinate : CoordinateMidPoint(p1.Coordinate, p2.Coordinate);
  // Compares the curve's middle with p3 as its end and with the implied point m instead. An end
  // has a weight of 1/4 at t = 0.5, so a p3 lying 4 units from m shifts the middle by 1.
  const double d1 = CoordinateDistance(QuadraticPointAt(a, p2.Coordinate, p3.Coordinate, 0.5),
                                       QuadraticPointAt(a, p2.Coordinate, m, 0.5));
  const TCoordinatePoint b = p5.OnCurve ? p5.Coordinate : CoordinateMidPoint(p4.Coordinate, p5.Coordinate);
  const double d2 = CoordinateDistance(QuadraticPointAt(b, p4.Coordinate, p3.Coordinate, 0.5),
                                       QuadraticPointAt(b, p4.Coordinate, m, 0.5));
  return d1 < kRedundantOnMidShift && d2 < kRedundantOnMidShift;
}

bool TIntersecting::TouchingCrossAreas(const TCrossArea& a1, const TCrossArea& a2) {
  const double a = VectorAngleDegrees(a1.Point2, a1.Point1), b = VectorAngleDegrees(a1.Point2, a1.Point3);
  const double c = VectorAngleDegrees(a2.Point2, a2.Point1), e = VectorAngleDegrees(a2.Point2, a2.Point3);
  // If two arms leave in the same direction, the sides cannot be told apart, so this does not
  // count as touching.
  if (SameAngle(c, a) || SameAngle(c, b) || SameAngle(e, a) || SameAngle(e, b)) return false;
  // The arms a and b divide the full turn into two sectors, lo to hi and the rest, so no seam
  // handling is needed. The areas touch when both other arms fall in one sector and cross when
  // they do not. With arms at 0 and 180, arms at 45 and 135 touch, while 45 and -45 cross. Only
  // directions are compared, so both Point2 are taken to coincide.
  const double lo = std::min(a, b), hi = std::max(a, b);
  const bool cIn = lo <= c && c <= hi, eIn = lo <= e && e <= hi;
  return cIn == eIn;
}

}  // namespace vf
