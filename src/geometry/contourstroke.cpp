// Offsetting a contour (bolder or lighter strokes), extending corners past
// their point, preparing contours for single-line output and drawing ellipses.
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/curvejoin.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

using F = TTrueTypePointFlag;
using ST = TSegmentType;

constexpr double kParallelDegrees = 0.01;  // joins this close to straight are offset without a crossing
constexpr double kStraightPieceMargin = 0.001;
constexpr double kCornerLineOvershoot = 40;  // a corner on a line is extended this far

double Radians(double aDegrees) { return aDegrees * std::numbers::pi / 180; }

// The difference of two directions, 0..180 degrees.
double DirectionDifference(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

bool Near(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return std::fabs(a.X - b.X) < kStraightPieceMargin && std::fabs(a.Y - b.Y) < kStraightPieceMargin;
}

// Where a segment ending at a bevel meets the segment leaving it: the crossing
// and its parameters on both (lines report 0).
struct TBevelCrossing {
  bool Found = false;
  TCoordinatePoint Point;
  double T1 = 0, T2 = 0;
};

TBevelCrossing CrossSegments(const TContourSegment& a, const TContourSegment& b) {
  TBevelCrossing r;
  const bool aLine = a.SegmentType == ST::stLine, bLine = b.SegmentType == ST::stLine;
  if (aLine && bLine) {
    r.Found = TIntersecting::IntersectingLines(a.ToLine(), b.ToLine(), {}, r.Point);
    return r;
  }
  if (aLine || bLine) {
    const TContourSegment& curve = aLine ? b : a;
    const TContourSegment& line = aLine ? a : b;
    TIntersectingLineBezier m;
    if (curve.SegmentType == ST::stQuadratic)
      TIntersecting::IntersectingBezierWithDoubleLine(curve.ToBezierRecQuadratic(), line.ToLine(), {}, {}, m);
    else if (curve.SegmentType == ST::stCubic)
      TIntersecting::IntersectingBezierCubicWithDoubleLine(curve.ToBezierRecCubic(), line.ToLine(), {}, {}, m);
    if (!m.FoundIt()) return r;
    r.Found = true;
    r.Point = m.Match[0].CrossPoint;
    (aLine ? r.T2 : r.T1) = m.Match[0].CrossT;
    return r;
  }
  TIntersectingBeziers m;
  if (a.SegmentType == ST::stQuadratic && b.SegmentType == ST::stQuadratic)
    TIntersecting::IntersectingBeziers(a.ToBezierRecQuadratic(), b.ToBezierRecQuadratic(), {}, {}, m);
  else if (a.SegmentType == ST::stCubic && b.SegmentType == ST::stCubic)
    TIntersecting::IntersectingBeziersCubic(a.ToBezierRecCubic(), b.ToBezierRecCubic(), {}, {}, m);
  if (!m.FoundIt()) return r;
  r.Found = true;
  r.Point = m.Match[0].CrossPoint;
  r.T1 = m.Match[0].CrossT1;
  r.T2 = m.Match[0].CrossT2;
  return r;
}

// The control points of a segment's piece, none when the piece is straight.
std::vector<TCoordinatePoint> PieceControls(const TContourSegment& s, double aT, bool aFirstPart) {
  if (s.SegmentType == ST::stQuadratic) {
    const TSplitQuadratic h = SplitQuadraticAt(s.ToBezierRecQuadratic(), aT);
    const TCoordinatePoint &a = aFirstPart ? h[0] : h[2], &c = aFirstPart ? h[1] : h[3], &e = aFirstPart ? h[2] : h[4];
    if (Near(c, a) || Near(c, e)) return {};
    return {c};
  }
  if (s.SegmentType == ST::stCubic) {
    const TSplitCubic h = SplitCubicAt(s.ToBezierRecCubic(), aT);
    const int o = aFirstPart ? 0 : 3;
    if (Near(h[o + 1], h[o]) && Near(h[o + 2], h[o + 3])) return {};
    return {h[o + 1], h[o + 2]};
  }
  return {};
}

struct TOutPoint {
  TCoordinatePoint Coordinate;
  bool OnCurve;
};

// A segment written back as it stands: its start and its control points.
std::vector<TOutPoint> SegmentPoints(const TContourSegment& s) {
  switch (s.SegmentType) {
    case ST::stPoint:
    case ST::stLine: return {{s.fPoint1, true}};
    case ST::stQuadratic:
      if (s.FirstPointVirtual()) return {{s.fPoint2, false}};
      return {{s.fPoint1, true}, {s.fPoint2, false}};
    case ST::stCubic: return {{s.fPoint1, true}, {s.fPoint2, false}, {s.fPoint3, false}};
    default: return {};
  }
}

}  // namespace

void TContour::ChangeThickness(int32_t aSizeX, int32_t aSizeY) {
  if (Count() == 0) return;
  const bool quadratic = BezierCurve() == TBezierCurve::bcQuadraticTTF;
  const double d = std::sqrt(double(aSizeX) * aSizeX + double(aSizeY) * aSizeY);
  InitFlags();
  if (quadratic)
    for (int32_t i = Count() - 1; i >= 0; --i) {
      const TTrueTypePoint* a = fItems[i];
      const TTrueTypePoint* b = RealPoint(int64_t(i) + 1);
      if (Count() > 1 && !a->OnCurve && !b->OnCurve)
        InsertNewCoordinatePoint(i + 1, CoordinateMidPoint(a->Coordinate, b->Coordinate), true)->MarkVirtual();
    }
  const double hx = quadratic ? -aSizeX : aSizeX, hy = quadratic ? aSizeY : -aSizeY;

  // The offset points; a corner too sharp for a miter becomes a bevel whose
  // two ends are marked (the first also as a corner start, for the repair).
  TContour work(BezierCurve());
  work.SetClosed(Closed());
  // The neighbours that give the directions at a point: the nearest ones at
  // another place, so that a retracted handle or a zero-length line does not
  // turn the offset.
  auto neighbour = [this](int32_t aIndex, int64_t aStep) -> const TTrueTypePoint* {
    const TTrueTypePoint* p = fItems[aIndex];
    for (int64_t k = 1; k < Count(); ++k) {
      const TTrueTypePoint* q = RealPoint(aIndex + k * aStep);
      if (!q->Coordinate.IsEqual(p->Coordinate)) return q;
    }
    return RealPoint(aIndex + aStep);
  };
  for (int32_t i = 0; i < Count(); ++i) {
    const TTrueTypePoint* a = neighbour(i, -1);
    const TTrueTypePoint* p = fItems[i];
    const TTrueTypePoint* b = neighbour(i, +1);
    const double alphaDeg = VectorAngleDegrees(a->Coordinate, p->Coordinate);
    const double betaDeg = VectorAngleDegrees(p->Coordinate, b->Coordinate);
    const double alpha = Radians(alphaDeg), beta = Radians(betaDeg);
    const TCoordinatePoint o1{hx * std::cos(alpha), hy * std::sin(alpha)};
    const TCoordinatePoint o2{hx * std::cos(beta), hy * std::sin(beta)};
    const TLineDouble line1{a->Coordinate.Add(o1), p->Coordinate.Add(o1)};
    const TLineDouble line2{p->Coordinate.Add(o2), b->Coordinate.Add(o2)};
    const double turn = DirectionDifference(alphaDeg, betaDeg);
    TCoordinatePoint q = p->Coordinate.Add(o1);
    bool turnsBack = false;  // a cusp: the offset sides run parallel and never meet
    if (turn > kParallelDegrees) {
      TCoordinatePoint cross;
      if (TIntersecting::IntersectingFullLines(line1, line2, cross))
        q = cross;
      else
        turnsBack = true;
    }
    const double m = CoordinateDistance(p->Coordinate, q);
    const TCoordinatePoint f1 = TIntersecting::ClosestPointOnLine(line1, p->Coordinate);
    const TCoordinatePoint f2 = TIntersecting::ClosestPointOnLine(line2, p->Coordinate);
    const bool tooSharp = turnsBack || (FuzzyGreater(m, 2 * d) &&
                                        FuzzyGreater(m + CoordinateDistance(f1, q) + CoordinateDistance(f2, q), 6 * d));
    if (tooSharp && p->OnCurve) {
      work.AddNewCoordinatePoint(f1, true, {F::ttpfCustom, F::ttpfCornerStart});
      work.AddNewCoordinatePoint(f2, true, {F::ttpfCustom});
    } else if (tooSharp) {
      work.AddNewCoordinatePoint(turn < 90 ? p->Coordinate.Add(o1) : p->Coordinate.Subtract(o1), false, p->Flags);
    } else {
      work.AddNewCoordinatePoint(q, p->OnCurve, p->Flags);
    }
  }
  Clear();

  // Written back segment by segment; a bevel whose sides cross is rejoined at
  // the crossing, the bevel and the leaving side being consumed.
  std::vector<TContourSegment> segments;
  work.IterateSegments([&](const TContourSegment& s, bool&) { segments.push_back(s); });
  const int32_t n = static_cast<int32_t>(segments.size());
  std::vector<std::vector<TOutPoint>> chunks(n);
  std::vector<bool> rebuilt(n, false);
  int32_t skip = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (skip > 0) {
      --skip;
      continue;
    }
    const TContourSegment& s = segments[k];
    chunks[k] = SegmentPoints(s);
    const bool endsAtBevel = s.FlagsLast.Contains(F::ttpfCustom) && s.FlagsLast.Contains(F::ttpfCornerStart);
    if (!endsAtBevel || n < 3 || (!Closed() && k + 2 >= n)) continue;
    const int32_t bevel = (k + 1) % n, leaving = (k + 2) % n;
    // A bevel near the end whose leaving side was the start of the walk and
    // already rejoined another bevel stays.
    if (rebuilt[bevel] || rebuilt[leaving]) continue;
    const TBevelCrossing x = CrossSegments(s, segments[leaving]);
    if (!x.Found) continue;
    std::vector<TOutPoint> points{{s.fPoint1, true}};
    for (const TCoordinatePoint& c : PieceControls(s, x.T1, true)) points.push_back({c, false});
    points.push_back({x.Point, true});
    for (const TCoordinatePoint& c : PieceControls(segments[leaving], x.T2, false)) points.push_back({c, false});
    chunks[k] = std::move(points);
    rebuilt[k] = true;
    chunks[bevel].clear();
    chunks[leaving].clear();
    skip = 2;
  }
  for (const auto& chunk : chunks)
    for (const TOutPoint& p : chunk) AddNewCoordinatePoint(p.Coordinate, p.OnCurve);
  // An open walk ends with the last point, which starts no segment.
  if (!Closed() && work.Count() > 1) {
    const TTrueTypePoint* last = work[work.Count() - 1];
    AddNewCoordinatePoint(last->Coordinate, last->OnCurve);
  }
}

void TContour::ExtendCorners() {
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  std::vector<TTrueTypePoint*> corners;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TTrueTypePoint* p = fItems[i];
    if (!p->Flags.Contains(F::ttpfExtendCorners)) continue;
    p->Flags.Exclude(F::ttpfExtendCorners);
    if (p->OnCurve) corners.push_back(p);
  }
  if (Count() < 2) return;
  for (TTrueTypePoint* c2 : corners) {
    const TCoordinatePoint corner = c2->Coordinate;
    TTrueTypePoint* c1 = InsertNewCoordinatePointBefore(c2, corner, true);
    c1->Flags = {F::ttpfCornerStart};
    c2->Flags.Include(F::ttpfCornerEnd);

    // Each side continues past the corner: a line straight on, a curve along
    // its own path (the leaving curve walked backwards).
    auto extend = [&](TTrueTypePoint* aEnd, int64_t aStep) {
      const int64_t at = IndexOf(aEnd);
      TTrueTypePoint* n1 = RealPoint(at + aStep);
      TTrueTypePoint* n2 = RealPoint(at + 2 * aStep);
      if (n1->OnCurve) {
        aEnd->Coordinate = PointBeyond(n1->Coordinate, corner, kCornerLineOvershoot);
      } else if (cubic) {
        const TTrueTypePoint* n3 = RealPoint(at + 3 * aStep);
        const TBezierCubic e = ExtendCubicToCircle(n3->Coordinate, n2->Coordinate, n1->Coordinate, corner);
        n2->Coordinate = e.PointB;
        n1->Coordinate = e.PointC;
        aEnd->Coordinate = e.PointD;
      } else {
        if (!n2->OnCurve) {
          const TCoordinatePoint start = CoordinateMidPoint(n1->Coordinate, n2->Coordinate);
          n2 = aStep < 0 ? InsertNewCoordinatePointBefore(n1, start, true)
                         : InsertNewCoordinatePointAfter(n1, start, true);
        }
        const TBezierQuadratic e = ExtendQuadraticToCircle(n2->Coordinate, n1->Coordinate, corner);
        n1->Coordinate = e.PointB;
        aEnd->Coordinate = e.PointC;
      }
    };
    extend(c1, -1);
    extend(c2, +1);
  }
}

void TContour::PerformSingleStroke() {
  if (!Closed() || Count() <= 2 || !fItems.front()->OnCurve || !fItems.back()->OnCurve) return;
  AddCopy(*fItems.front());
}

void TContour::PerformDoubleStroke() {
  const int32_t n = Count();
  if (n <= 2) return;
  const bool cubic = BezierCurve() == TBezierCurve::bcCubicCFF;
  if (!Closed()) {
    if (cubic && (!fItems.front()->OnCurve || !fItems.back()->OnCurve)) return;
    for (int32_t i = n - 2; i >= 1; --i) AddCopy(*fItems[i]);
    return;
  }
  if (cubic && !fItems.front()->OnCurve) return;
  AddCopy(*fItems.front());
  for (int32_t i = n - 1; i >= 1; --i) AddCopy(*fItems[i]);
}

void TContour::AsEllipse(double aCX, double aCY, double aRX, double aRY) {
  Clear();
  struct P {
    double X, Y;
    bool On;
  };
  constexpr double k = 22.38576250846033, K = 77.61423749153967;
  constexpr double t = 29.28932188134525, T = 70.71067811865476, c = 14.644660940672624, C = 85.35533905932738;
  // A circle in a 100 x 100 box from the bottom, clockwise; every row one quarter.
  // clang-format off
  static constexpr std::array<P, 12> kCubic{{
      {50, 0, true},   {k, 0, false},   {0, k, false},
      {0, 50, true},   {0, K, false},   {k, 100, false},
      {50, 100, true}, {K, 100, false}, {100, K, false},
      {100, 50, true}, {100, k, false}, {K, 0, false}}};
  static constexpr std::array<P, 16> kQuadratic{{
      {50, 0, true},   {t, 0, false},   {c, c, true},   {0, t, false},
      {0, 50, true},   {0, T, false},   {c, C, true},   {t, 100, false},
      {50, 100, true}, {T, 100, false}, {C, C, true},   {100, T, false},
      {100, 50, true}, {100, t, false}, {C, c, true},   {T, 0, false}}};
  // clang-format on
  const double sx = 2 * aRX / 100, sy = 2 * aRY / 100;
  auto add = [&](const P& p) { AddNewPointDouble(p.X * sx + (aCX - aRX), p.Y * sy + (aCY - aRY), p.On); };
  if (BezierCurve() == TBezierCurve::bcCubicCFF)
    for (const P& p : kCubic) add(p);
  else
    for (const P& p : kQuadratic) add(p);
}

}  // namespace vf
