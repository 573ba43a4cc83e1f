/*
 * Turns contours, read as quadratic curves, into whole-number device points, and measures a
 * bounding rectangle along the same path. Walk chooses the starting point and passes lines and
 * curves to two callbacks, one pair for drawing and one for bounds, with PreviousPoint as the
 * shared pen. A line or curve puts out its start but not its end, which is left to the piece that
 * follows. PolysArray collects the points of all contours in a row, and PolyCountsArray tells how
 * many belong to each.
 */
#include "geometry/polypolygon.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"

namespace vf {

namespace {

constexpr double kStraightThirds = 0.003;        // radians between the two halves of a part
constexpr double kBoundsMinHalfWidth = 0.0001;   // parameter
// Beyond this depth a part is not split further: only non-finite or absurdly
// large coordinates get there, and they must not exhaust the stack.
constexpr int kMaxFlattenDepth = 40;

}  // namespace

void TPolyPolyGon::SetBufferSize(int32_t n) {
  FBufferSize = n;
  PolysArray.resize(static_cast<size_t>(n));
}

void TPolyPolyGon::Clear() {
  NumberOfPoints = 0;
  NumberOfContours = 0;
  PolysArray.clear();
  PolyCountsArray.clear();
  // FBufferSize must fall to 0 with the array, or AddDevicePoint would write past its end.
  SetBufferSize(0);
}

// The offsets are added before Scale and so are scaled too, and y is turned over because it grows
// downwards on the device. With Origin (100, 200), Scale 0.5, unit xscale and yscale and no
// offsets or exchange of axes, (40, 60) becomes (120, 170).
TCoordinatePoint TPolyPolyGon::TransformPoint(const TCoordinatePoint& p) const {
  double x = p.X, y = p.Y;
  if (!CalculateExactBounding) {
    x = static_cast<double>(RoundDouble(x));
    y = static_cast<double>(RoundDouble(y));
  }
  if (scale01 != 0 && scale10 != 0) {
    const double sx = x;
    x = scale10 * y;
    y = scale01 * sx;
  }
  x = xscale * x + OffsetX;
  y = yscale * y + OffsetY;
  return {Origin.X + Scale * x, Origin.Y - Scale * y};
}

void TPolyPolyGon::AddDevicePoint(double x, double y) {
  ++NumberOfPoints;
  ++tmpNumberOfPoints;
  // The array grows in steps and is usually longer than its contents; NumberOfPoints, not its
  // size, marks the end.
  if (FBufferSize < NumberOfPoints) SetBufferSize(FBufferSize + kBufferGrowth);
  auto clamp = [](double v) {
    // NaN fails both comparisons in std::clamp and would pass through it unchanged. For other
    // values the inner clamp acts before rounding, so that huge ones fit an integer.
    if (!(v == v)) return int32_t(0);  // not a number
    return static_cast<int32_t>(std::clamp<int64_t>(RoundDouble(std::clamp(v, -2147483648.0, 2147483647.0)),
                                                    INT32_MIN, INT32_MAX));
  };
  PolysArray[NumberOfPoints - 1] = {clamp(x), clamp(y)};
}

// Puts out the pen's old position, not p. For on-curve points A, B, C the calls for B, C and the
// closing A put out A, B and C.
void TPolyPolyGon::LineTo(const TCoordinatePoint& p) {
  const TCoordinatePoint d = TransformPoint(PreviousPoint);
  AddDevicePoint(d.X, d.Y);
  PreviousPoint = p;
}

void TPolyPolyGon::QuadraticTo(const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd, double aScale) {
  AddQuadratic(TransformPoint(PreviousPoint), TransformPoint(aControl), TransformPoint(aEnd), aScale);
  PreviousPoint = aEnd;
}

TCoordinatePoint TPolyPolyGon::QuadraticPoint(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                              const TCoordinatePoint& P2, double t) {
  const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
  return {a * P0.X + b * P1.X + c * P2.X, a * P0.Y + b * P1.Y + c * P2.Y};
}

double TPolyPolyGon::DeviceDistance(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return std::hypot(a.X - b.X, a.Y - b.Y);
}

void TPolyPolyGon::AddQuadratic(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2,
                                double s) {
  AddDevicePoint(P0.X, P0.Y);
  s = std::max(s, MinScale);
  if (DeviceDistance(P0, P2) * s > 1) FlattenQuadraticPart({P0, P1, P2}, s, 0.5, 0.25, P0, P2, 0);
}

// Adds the points strictly between L and R in curve order: left half, M, right half. t is the
// parameter of M and h the distance to the middle of either half, so 0.5 and 0.25 lead to 0.25 and
// 0.75 with h 0.125. When the directions R to M and M to L nearly agree, M is left out and neither
// half is examined.
void TPolyPolyGon::FlattenQuadraticPart(const TQuadratic& q, double s, double t, double h, const TCoordinatePoint& L,
                                        const TCoordinatePoint& R, int aDepth) {
  const TCoordinatePoint M = QuadraticPoint(q.P0, q.P1, q.P2, t);
  const double toLeft = std::atan2(L.X - M.X, L.Y - M.Y), fromRight = std::atan2(M.X - R.X, M.Y - R.Y);
  if (std::fabs(toLeft - fromRight) < kStraightThirds) return;
  const bool deeper = aDepth < kMaxFlattenDepth;
  if (deeper && DeviceDistance(L, M) * s > 1) FlattenQuadraticPart(q, s, t - h, h / 2, L, M, aDepth + 1);
  AddDevicePoint(M.X, M.Y);
  if (deeper && s * DeviceDistance(M, R) > 1) FlattenQuadraticPart(q, s, t + h, h / 2, M, R, aDepth + 1);
}

// The walk of a contour read as quadratic: aLineTo(p) and aQuadraticTo(control,
// end) with PreviousPoint as the pen.
template <class TLine, class TQuad>
void TPolyPolyGon::Walk(const TContour& c, TLine aLineTo, TQuad aQuadraticTo) {
  const int32_t n = c.Count();
  const TTrueTypePoint& first = *c[0];
  const TTrueTypePoint& last = *c[n - 1];
  int32_t a = 0;
  // The pen has to start on the curve itself: at the first point, at the last one, or midway
  // between the two when both are off-curve.
  if (first.OnCurve) {
    PreviousPoint = first.Coordinate;
    a = 1;
  } else if (!last.OnCurve) {
    PreviousPoint = CoordinateMidPoint(last.Coordinate, first.Coordinate);
  } else {
    PreviousPoint = last.Coordinate;
  }
  while (a < n) {
    const TTrueTypePoint& p = *c[a];
    if (p.OnCurve) {
      aLineTo(p.Coordinate);
      // The closing line; when the walk started from the last point, the first curve closes it.
      if (a == n - 1 && first.OnCurve) aLineTo(first.Coordinate);
      ++a;
      continue;
    }
    const bool wraps = a == n - 1;
    const TTrueTypePoint& next = wraps ? first : *c[a + 1];
    if (next.OnCurve) {
      aQuadraticTo(p.Coordinate, next.Coordinate);
      a += 2;
      // a equals n only if the curve ended at the last point, and a closing line is still due. A
      // curve that wrapped round to the first point leaves n + 1.
      if (a == n) aLineTo(first.Coordinate);
    } else {
      // Two off-curve points in a row imply an on-curve point midway: (0, 0) and (10, 4) give (5,
      // 2). Only one point is used up, since next is the control of the following curve.
      aQuadraticTo(p.Coordinate, CoordinateMidPoint(p.Coordinate, next.Coordinate));
      ++a;
    }
  }
}

void TPolyPolyGon::AddOutlines(const TContour& TheContour, double aScale) {
  if (TheContour.Count() < 2) return;
  tmpNumberOfPoints = 0;
  Walk(
      TheContour, [&](const TCoordinatePoint& p) { LineTo(p); },
      [&](const TCoordinatePoint& control, const TCoordinatePoint& end) { QuadraticTo(control, end, aScale); });
  // An on-curve point followed by a single off-curve one gives one curve back to its own start,
  // which yields just 1 point. Lowering the count withdraws it; the next contour overwrites its
  // place.
  if (tmpNumberOfPoints < 2) {
    NumberOfPoints -= tmpNumberOfPoints;
  } else {
    ++NumberOfContours;
    PolyCountsArray.push_back(tmpNumberOfPoints);
  }
  tmpNumberOfPoints = 0;
}

void TPolyPolyGon::CloseOutline() {
  if (NumberOfPoints == 0 || PolyCountsArray.empty()) return;
  const TIntPoint firstPoint = PolysArray[0];
  // Cuts off the spare room as well, leaving the array exactly as long as its points.
  SetBufferSize(NumberOfPoints + 1);
  PolysArray[NumberOfPoints] = firstPoint;
  ++NumberOfPoints;
  ++PolyCountsArray.back();
}

void TPolyPolyGon::IncludeInBounds(const TCoordinatePoint& d) {
  // The first point sets all four limits; otherwise the initial zeros would count as a point.
  if (StartCalculateBoundingRect) {
    MinX = MaxX = d.X;
    MinY = MaxY = d.Y;
    StartCalculateBoundingRect = false;
    return;
  }
  MinX = std::min(MinX, d.X);
  MaxX = std::max(MaxX, d.X);
  MinY = std::min(MinY, d.Y);
  MaxY = std::max(MaxY, d.Y);
}

void TPolyPolyGon::BoundsLineTo(const TCoordinatePoint& p) {
  IncludeInBounds(TransformPoint(PreviousPoint));
  PreviousPoint = p;
}

void TPolyPolyGon::BoundsQuadraticTo(const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd) {
  const TQuadratic q{TransformPoint(PreviousPoint), TransformPoint(aControl), TransformPoint(aEnd)};
  IncludeInBounds(q.P0);
  if (DeviceDistance(q.P0, q.P2) > 1) BoundsFlattenQuadraticPart(q, 0.5, 0.25, q.P0, q.P2);
  PreviousPoint = aEnd;
}

// Bounds come from sampled points, so there is no early stop for straight parts. h halves from
// 0.25 down to 0.000061, the first value under the limit, which keeps the recursion to 13 levels.
void TPolyPolyGon::BoundsFlattenQuadraticPart(const TQuadratic& q, double t, double h, const TCoordinatePoint& L,
                                              const TCoordinatePoint& R) {
  const TCoordinatePoint M = QuadraticPoint(q.P0, q.P1, q.P2, t);
  const bool deeper = h > kBoundsMinHalfWidth;
  if (deeper && DeviceDistance(L, M) > 1) BoundsFlattenQuadraticPart(q, t - h, h / 2, L, M);
  IncludeInBounds(M);
  if (deeper && DeviceDistance(M, R) > 1) BoundsFlattenQuadraticPart(q, t + h, h / 2, M, R);
}

TDoubleRect TPolyPolyGon::CalculateBoundingRect(const TContour& TheContour) {
  // Switches off the rounding in TransformPoint, and stays set after the return.
  CalculateExactBounding = true;
  MinX = MinY = MaxX = MaxY = 0;
  if (TheContour.Count() > 0) {
    StartCalculateBoundingRect = true;
    IncludeInBounds(TransformPoint(TheContour[0]->Coordinate));
    if (TheContour.Count() > 1)
      Walk(
          TheContour, [&](const TCoordinatePoint& p) { BoundsLineTo(p); },
          [&](const TCoordinatePoint& control, const TCoordinatePoint& end) { BoundsQuadraticTo(control, end); });
  }
  // Undoes the turned y, which also exchanges the limits: MinY -30 and MaxY -10 become 10 and 30.
  return MakeDoubleRect(MinX, -MaxY, MaxX, -MinY);
}

}  // namespace vf
