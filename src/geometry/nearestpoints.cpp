// Halving curves, nearest points within a margin, extremes, tight boxes and
// the real roots of quadratic and cubic equations.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

bool FinitePoint(const TCoordinatePoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Real cube root of a value of either sign. Not rounded to 0 near 0: the
// cube root of 1e-8 is 0.002, far from negligible for a root in 0..1.
double CubeRoot(double v) { return std::cbrt(v); }

void AddQuadraticExtreme(TExtremes& aExtremes, double p0, double p1, double p2) {
  if (FuzzyEqualCoarse(p1, p0) && FuzzyEqualCoarse(p2, p0)) return;
  const double den = p0 - 2 * p1 + p2;
  if (IsZero(den)) return;
  const double t = (p0 - p1) / den;
  if (TIntersecting::ValueBetween(t, 0, 1, false)) aExtremes.push_back(t);
}

void AddCubicExtremes(TExtremes& aExtremes, double p0, double p1, double p2, double p3) {
  auto same = [p0](double p) { return std::fabs(p - p0) <= 0.01; };
  if (same(p1) && same(p2) && same(p3)) return;
  TSolutions roots;
  TIntersecting::SolveQuadraticEquation(roots, 3 * (-p0 + 3 * p1 - 3 * p2 + p3), 6 * (p0 - 2 * p1 + p2), 3 * (p1 - p0));
  for (double t : roots)
    if (TIntersecting::ValueBetween(t, 0, 1, false)) aExtremes.push_back(t);
}

// Whether the two points lie surely farther apart than aLimit (>= 0): the
// squared distance against the squared limit with room for rounding, so
// that the distance itself (a correctly rounded hypot) is only worked out
// for a point that may be within the limit.
bool SurelyFartherThan(const TCoordinatePoint& a, const TCoordinatePoint& b, double aLimit) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double limit = aLimit * (1 + 1e-9) + 1e-300;
  return dx * dx + dy * dy > limit * limit;
}

// Whether the two points lie surely nearer than aLimit (> 0): the squared
// distance against the squared limit with room for rounding, so that the
// distance itself would surely come out below the limit.
bool SurelyNearerThan(const TCoordinatePoint& a, const TCoordinatePoint& b, double aLimit) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double limit = aLimit * (1 - 1e-9);
  return dx * dx + dy * dy < limit * limit;
}

}  // namespace

// The root finders a margin search keeps between its points: of external
// linkage, as the search keeps them in its state.
namespace nearestpoint {

// The real roots of a3 t^3 + a2 t^2 + a1 t + a0 = 0, in the order
// SolveCubic lists them, for many equations that share a3 and a2 (the
// nearest-point equations of many points about one quadratic): what
// depends on a3 and a2 alone is worked out once, the same figures as each
// equation would give itself.
class TCubicRoots {
public:
  TCubicRoots(double a3, double a2) : fA3(a3), fA2(a2) {
    fFinite = std::isfinite(a3) && std::isfinite(a2);
    fCubic = FuzzyGreater(std::fabs(a3), 0.0001);
    if (fCubic) {
      fB = a2 / a3;
      fBB3 = fB * fB / 3;
      fBBB2 = 2 * fB * fB * fB;
      fB9 = 9 * fB;
      fShift = -fB / 3;
    }
  }

  // Whether the roots of the equation are worked out as those of a cubic
  // with no double root: the one real root by Cardano's formula or the
  // three by the trigonometric one, each of them a root of the equation but
  // for rounding.
  bool SimpleCubicRoots(double a1, double a0) const {
    if (!fFinite || !fCubic || !std::isfinite(a1) || !std::isfinite(a0)) return false;
    return !Depressed(a1, a0).DoubleRoot;
  }

  // aVisit(root) for each root in turn, worked out just before it is
  // visited, until aVisit answers true; whether one did.
  template <class F>
  bool Visit(double a1, double a0, F&& aVisit) const {
    if (!fFinite || !std::isfinite(a1) || !std::isfinite(a0)) return false;
    if (fCubic) {
      const TDepressed e = Depressed(a1, a0);
      const double p = e.P, q = e.Q, delta = e.Delta, shift = fShift;
      if (e.DoubleRoot) {
        double s = 0;
        if (FuzzyEqual(q, 0)) s = 0;
        else if (q < 0) s = CubeRoot(-q / 2);
        else s = -CubeRoot(q / 2);
        return aVisit(2 * s + shift) || aVisit(shift - s);
      }
      if (delta > 0) {
        const double root = std::sqrt(delta);
        return aVisit(CubeRoot((root - q) / 2) + CubeRoot((-q - root) / 2) + shift);
      }
      const double s = 2 * std::sqrt(-p / 3);
      // Clamped: rounding may carry the cosine a hair beyond 1.
      const double phi = std::acos(std::clamp(-(q / 2) * std::sqrt(-27 / (p * p * p)), -1.0, 1.0));
      return aVisit(s * std::cos(phi / 3) + shift) || aVisit(s * std::cos(phi / 3 + 2 * std::numbers::pi / 3) + shift) ||
             aVisit(s * std::cos(phi / 3 + 4 * std::numbers::pi / 3) + shift);
    }
    if (FuzzyEqual(fA2, 0)) {
      if (FuzzyEqual(a1, 0)) return false;
      return aVisit(-a0 / a1);
    }
    const double a2 = fA2;
    const double disc = a1 * a1 - 4 * a2 * a0;
    if (FuzzyEqual(disc, 0)) return aVisit(-a1 / (2 * a2));
    if (disc > 0) return aVisit((-a1 - std::sqrt(disc)) / (2 * a2)) || aVisit((-a1 + std::sqrt(disc)) / (2 * a2));
    return false;
  }

  double A3() const { return fA3; }
  double A2() const { return fA2; }

  // The roots in aRoots; their count.
  int Solve(double a1, double a0, double (&aRoots)[3]) const {
    int n = 0;
    Visit(a1, a0, [&](double aRoot) {
      aRoots[n++] = aRoot;
      return false;
    });
    return n;
  }

private:
  // The cubic as y^3 + P y + Q = 0 with t = y + fShift, its discriminant
  // and whether it is taken to have a double root.
  struct TDepressed {
    double P, Q, Delta;
    bool DoubleRoot;
  };
  TDepressed Depressed(double a1, double a0) const {
    const double c = a1 / fA3, d = a0 / fA3;
    const double p = c - fBB3, q = (fBBB2 - fB9 * c) / 27 + d;
    const double delta = 4 * p * p * p / 27 + q * q;
    // A double root only when the discriminant vanishes against the size of
    // its terms: cubics with small p and q (the nearest-point cubics of
    // short curves) have tiny discriminants with well separated roots.
    return {p, q, delta, std::fabs(delta) <= kFuzzyEpsilon * (std::fabs(4 * p * p * p / 27) + q * q)};
  }

  double fA3, fA2;
  bool fFinite = false, fCubic = false;
  double fB = 0, fBB3 = 0, fBBB2 = 0, fB9 = 0, fShift = 0;
};

double Dot(const TCoordinatePoint& a, const TCoordinatePoint& b) { return a.X * b.X + a.Y * b.Y; }

// The parameters where a quadratic comes nearest to a point (or farthest),
// as FindNearestPointOnBezierMargin solves for them: the roots of a cubic
// whose two upper terms belong to the quadratic alone.
class TNearestPointParameters {
public:
  explicit TNearestPointParameters(const TBezierQuadratic& q)
      : fA(q.PointA),
        fE{q.PointB.X - q.PointA.X, q.PointB.Y - q.PointA.Y},
        fG{q.PointA.X - 2 * q.PointB.X + q.PointC.X, q.PointA.Y - 2 * q.PointB.Y + q.PointC.Y},
        fEE2(2 * Dot(fE, fE)),
        fRoots(Dot(fG, fG), 3 * Dot(fE, fG)) {}

  int Solve(const TCoordinatePoint& p, double (&aRoots)[3]) const {
    const TCoordinatePoint d{fA.X - p.X, fA.Y - p.Y};
    return fRoots.Solve(fEE2 + Dot(d, fG), Dot(d, fE), aRoots);
  }
  template <class F>
  bool Visit(const TCoordinatePoint& p, F&& aVisit) const {
    const TCoordinatePoint d{fA.X - p.X, fA.Y - p.Y};
    return fRoots.Visit(fEE2 + Dot(d, fG), Dot(d, fE), aVisit);
  }

  // Whether the point lies nearer than aLimit to a point of the curve found
  // without solving for the nearest one: the point at the parameter aT (if
  // within 0..1, else the foot on the chord), then up to three Newton steps
  // towards a root of the cubic (the derivative of the squared distance over
  // 4), each point tried in turn; aT becomes the parameter of the point found.
  // The squared distances are held against aLimit squared (aLimit > 0).
  bool FindsPointNearerThan(const TCoordinatePoint& p, double aLimit, double& aT) const {
    const double limit2 = aLimit * aLimit;
    const TCoordinatePoint d{fA.X - p.X, fA.Y - p.Y};
    double& t = aT;
    if (!(t >= 0 && t <= 1)) {
      const TCoordinatePoint chord{2 * fE.X + fG.X, 2 * fE.Y + fG.Y};
      const double chord2 = Dot(chord, chord);
      t = chord2 > 0 ? std::clamp(-Dot(d, chord) / chord2, 0.0, 1.0) : 0.5;
    }
    const auto nearer = [&](double u) {
      // A + 2uE + u^2 G - p
      const double x = d.X + u * (2 * fE.X + u * fG.X), y = d.Y + u * (2 * fE.Y + u * fG.Y);
      return x * x + y * y < limit2;
    };
    if (nearer(t)) return true;
    const double a3 = fRoots.A3(), a2 = fRoots.A2(), a1 = fEE2 + Dot(d, fG), a0 = Dot(d, fE);
    for (int step = 0; step < 3; ++step) {
      const double slope = (3 * a3 * t + 2 * a2) * t + a1;
      // Only towards a minimum of the distance.
      if (!(slope > 0)) return false;
      t = std::clamp(t - (((a3 * t + a2) * t + a1) * t + a0) / slope, 0.0, 1.0);
      if (nearer(t)) return true;
    }
    return false;
  }

  bool SimpleCubicRoots(const TCoordinatePoint& p) const {
    const TCoordinatePoint d{fA.X - p.X, fA.Y - p.Y};
    return fRoots.SimpleCubicRoots(fEE2 + Dot(d, fG), Dot(d, fE));
  }

  // |E|^2 + |G|^2 of the curve as A + 2tE + t^2 G: its size squared,
  // against which the rounding of the solve is weighed.
  double SizeSquared() const { return Dot(fE, fE) + Dot(fG, fG); }

private:
  TCoordinatePoint fA, fE, fG;
  double fEE2;
  TCubicRoots fRoots;
};

}  // namespace nearestpoint

using nearestpoint::TCubicRoots;
using nearestpoint::TNearestPointParameters;

// --- subdivision

void TIntersecting::SubDivideBezier(const TBezierQuadratic& b, TBezierQuadratic& aLeft, TBezierQuadratic& aRight) {
  const TSplitQuadratic s = SplitQuadraticAt(b, 0.5);
  aLeft = SplitQuadraticLeftHalf(s);
  aRight = SplitQuadraticRightHalf(s);
}

void TIntersecting::SubDivideBezierCubic(const TBezierCubic& b, TBezierCubic& aLeft, TBezierCubic& aRight) {
  const TSplitCubic s = SplitCubicAt(b, 0.5);
  aLeft = SplitCubicLeftHalf(s);
  aRight = SplitCubicRightHalf(s);
}

TBezierQuadratic TIntersecting::SplitQuadraticLeftHalf(const TSplitQuadratic& s) { return {s[0], s[1], s[2]}; }
TBezierQuadratic TIntersecting::SplitQuadraticRightHalf(const TSplitQuadratic& s) { return {s[2], s[3], s[4]}; }
TBezierCubic TIntersecting::SplitCubicLeftHalf(const TSplitCubic& s) { return {s[0], s[1], s[2], s[3]}; }
TBezierCubic TIntersecting::SplitCubicRightHalf(const TSplitCubic& s) { return {s[3], s[4], s[5], s[6]}; }

bool TIntersecting::QuadraticHandleCollapsed(const TBezierQuadratic& b) {
  return SamePointEx(b.PointB, b.PointA) || SamePointEx(b.PointB, b.PointC);
}
bool TIntersecting::SplitQuadraticRightHandleCollapsed(const TSplitQuadratic& s) {
  return QuadraticHandleCollapsed(SplitQuadraticRightHalf(s));
}
bool TIntersecting::CubicHandlesCollapsed(const TBezierCubic& b) {
  auto collapsed = [&](const TCoordinatePoint& c) { return SamePointEx(c, b.PointA) || SamePointEx(c, b.PointD); };
  return collapsed(b.PointB) && collapsed(b.PointC);
}
bool TIntersecting::SplitCubicRightHandlesCollapsed(const TSplitCubic& s) {
  return CubicHandlesCollapsed(SplitCubicRightHalf(s));
}

// --- nearest points

TNearestPointOnLineResult TIntersecting::FindNearestPointOnLine(const TLineDouble& l, const TCoordinatePoint& p,
                                                                double aMargin,
                                                                const TNearestPointOnLineResult& aResult) {
  const double dx = l[1].X - l[0].X, dy = l[1].Y - l[0].Y;
  // A segment of zero length has no perpendicular: nothing to find on it.
  if (!FinitePoint(p) || !FinitePoint(l[0]) || !FinitePoint(l[1]) || (FuzzyEqual(dx, 0) && FuzzyEqual(dy, 0))) return aResult;
  TCoordinatePoint foot;
  if (!IntersectingFullLines(l, {p, {p.X - dy, p.Y + dx}}, foot)) return aResult;
  if (aMargin >= 0 && !PointInRectMargin(MakeBoundingBox(l[0], l[1]), p, aMargin)) return aResult;
  if (aMargin >= 0 && SurelyFartherThan(p, foot, aMargin)) return aResult;
  const double d = CoordinateDistance(p, foot);
  if (aMargin >= 0 && d > aMargin) return aResult;
  TNearestPointOnLineResult r = aResult;
  r.Found = true;
  r.PointOnCurve = foot;
  r.Distance = d;
  return r;
}

bool TIntersecting::NearlyStraightQuadratic(const TBezierQuadratic& q) {
  return FindNearestPointOnLine({q.PointA, q.PointC}, q.PointB, 0.5, {}).Found;
}

TNearestPointOnBezierQuadraticResult TIntersecting::FindNearestPointOnBezierMargin(
    const TBezierQuadratic& q, const TCoordinatePoint& p, double, double, double aMargin,
    const TNearestPointOnBezierQuadraticResult& aResult) {
  return FindNearestPointOnBezierMargin(q, NearlyStraightQuadratic(q), p, aMargin, aResult);
}

TNearestPointOnBezierQuadraticResult TIntersecting::FindNearestPointOnBezierMargin(
    const TBezierQuadratic& q, bool aNearlyStraight, const TCoordinatePoint& p, double aMargin,
    const TNearestPointOnBezierQuadraticResult& aResult) {
  TNearestPointOnBezierQuadraticResult best = aResult;
  best.Distance = 9999;
  if (!FinitePoint(p) || !FinitePoint(q.PointA) || !FinitePoint(q.PointB) || !FinitePoint(q.PointC)) return best;
  auto offer = [&](const TCoordinatePoint& c, double t, double d) {
    if (d <= aMargin && d < best.Distance) {
      best.Found = true;
      best.PointOnCurve = c;
      best.TPossible = t;
      best.Distance = d;
    }
  };
  const TLineDouble chord{q.PointA, q.PointC};
  if (aNearlyStraight) {
    const TNearestPointOnLineResult onChord = FindNearestPointOnLine(chord, p, aMargin, {});
    if (onChord.Found) {
      offer(onChord.PointOnCurve, 0.5, onChord.Distance);
      return best;
    }
  }
  double roots[3];
  const int count = TNearestPointParameters(q).Solve(p, roots);
  for (int i = 0; i < count; ++i) {
    const double t = std::clamp(roots[i], 0.0, 1.0);
    const TCoordinatePoint c = QuadraticPointAt(q, t);
    if (aMargin >= 0 && SurelyFartherThan(c, p, aMargin)) continue;  // offer would refuse it
    offer(c, t, CoordinateDistance(c, p));
  }
  return best;
}

TIntersecting::TMarginHit TIntersecting::NearestPointMarginHit(const TBezierQuadratic& q, bool aNearlyStraight,
                                                               const TCoordinatePoint& p, double aMargin) {
  return TQuadraticMarginHits(q, aNearlyStraight, aMargin).Hit(p);
}

// --- TQuadraticMarginHits

struct TQuadraticMarginHits::TState {
  TBezierQuadratic Curve;
  bool NearlyStraight = false;
  double Margin = 0;
  // Margins the shortcuts do not cover are left to the full search.
  bool Full = false;
  bool FiniteCurve = false;
  // The chord of a nearly straight quadratic, as FindNearestPointOnLine measures it.
  bool ChordUsable = false;
  double ChordDX = 0, ChordDY = 0;
  TDoubleRect ChordBox{};
  // Whether a point of the curve found near the point may stand for the search (see Hit).
  bool FoundPointTells = false;
  TNearestPointParameters Parameters;

  TState(const TBezierQuadratic& q, bool aNearlyStraight, double aMargin)
      : Curve(q), NearlyStraight(aNearlyStraight), Margin(aMargin), Parameters(q) {}
};

const TQuadraticMarginHits::TState& TQuadraticMarginHits::State() const {
  return *std::launder(reinterpret_cast<const TState*>(fStateRoom));
}

TQuadraticMarginHits::TQuadraticMarginHits(const TBezierQuadratic& q, bool aNearlyStraight, double aMargin) {
  static_assert(sizeof(TState) <= kStateRoom && alignof(TState) <= alignof(double));
  TState& s = *new (fStateRoom) TState(q, aNearlyStraight, aMargin);
  s.Full = !(aMargin > 0 && aMargin < 9999);
  s.FiniteCurve = FinitePoint(q.PointA) && FinitePoint(q.PointB) && FinitePoint(q.PointC);
  if (aNearlyStraight) {
    s.ChordDX = q.PointC.X - q.PointA.X;
    s.ChordDY = q.PointC.Y - q.PointA.Y;
    s.ChordUsable = !(FuzzyEqual(s.ChordDX, 0) && FuzzyEqual(s.ChordDY, 0));
    s.ChordBox = TIntersecting::MakeBoundingBox(q.PointA, q.PointC);
  }
  const auto moderate = [](const TCoordinatePoint& c) { return std::fabs(c.X) <= 1e6 && std::fabs(c.Y) <= 1e6; };
  s.FoundPointTells = !s.Full && s.FiniteCurve && moderate(q.PointA) && moderate(q.PointB) && moderate(q.PointC) &&
                      s.Parameters.SizeSquared() <= 1e7 * aMargin;
}

TQuadraticMarginHits::~TQuadraticMarginHits() { State().~TState(); }

TIntersecting::TMarginHit TQuadraticMarginHits::Hit(const TCoordinatePoint& p) const {
  double near = -1;
  return Hit(p, near);
}

TIntersecting::TMarginHit TQuadraticMarginHits::Hit(const TCoordinatePoint& p, double& aNear) const {
  using TMarginHit = TIntersecting::TMarginHit;
  const TState& s = State();
  const TBezierQuadratic& q = s.Curve;
  const double margin = s.Margin;
  if (s.Full) {
    const TNearestPointOnBezierQuadraticResult r =
        TIntersecting::FindNearestPointOnBezierMargin(q, s.NearlyStraight, p, margin, {});
    if (!r.Found) return TMarginHit::mhNone;
    return r.Distance < margin ? TMarginHit::mhInside : TMarginHit::mhAtMargin;
  }
  if (!FinitePoint(p) || !s.FiniteCurve) return TMarginHit::mhNone;
  if (s.NearlyStraight && s.ChordUsable) {
    // FindNearestPointOnLine on the chord, down to its distance.
    TCoordinatePoint foot;
    if (TIntersecting::IntersectingFullLines({q.PointA, q.PointC}, {p, {p.X - s.ChordDY, p.Y + s.ChordDX}}, foot) &&
        TIntersecting::PointInRectMargin(s.ChordBox, p, margin) && !SurelyFartherThan(p, foot, margin)) {
      if (SurelyNearerThan(p, foot, margin)) return TMarginHit::mhInside;
      if (const double d = CoordinateDistance(p, foot); d <= margin)
        return d < margin ? TMarginHit::mhInside : TMarginHit::mhAtMargin;
    }
    // Not on the chord: the curve is searched as below.
  }
  // A point of the curve well within the margin tells the answer without
  // solving the cubic. Where the search works out simple roots of the cubic,
  // the roots it tries, clamped to 0..1, hold the parameter of the curve's
  // point nearest to p (the squared distance falls before the first root
  // and rises after the last), so it finds a point inside the margin when
  // the curve passes within it, but for the rounding of its solve. That
  // rounding moves the roots by some 1e-13 times the curve's size over its
  // second difference (of 0.01 or more where the cubic is solved as one),
  // and so the points by less than a thousandth of the margin for curves
  // no bigger than FoundPointTells allows: a point within 0.9 of the margin
  // cannot be missed. A double root, where the solve may be off by much
  // more, and an equation solved as a quadratic are left to the search.
  if (s.FoundPointTells) {
    double t = aNear;
    if (s.Parameters.FindsPointNearerThan(p, 0.9 * margin, t) && s.Parameters.SimpleCubicRoots(p)) {
      aNear = t;
      return TMarginHit::mhInside;
    }
  }
  // The nearest of the points found whose distance is worked out decides
  // between inside and at the margin.
  double best = 9999;
  const bool inside = s.Parameters.Visit(p, [&](double aRoot) {
    const TCoordinatePoint c = QuadraticPointAt(q, std::clamp(aRoot, 0.0, 1.0));
    if (SurelyFartherThan(c, p, margin)) return false;
    // One point surely inside makes the nearest inside: the roots after it are not needed.
    if (SurelyNearerThan(c, p, margin)) return true;
    if (const double d = CoordinateDistance(c, p); d <= margin && d < best) best = d;
    return false;
  });
  if (inside) return TMarginHit::mhInside;
  if (best > margin) return TMarginHit::mhNone;
  return best < margin ? TMarginHit::mhInside : TMarginHit::mhAtMargin;
}

TNearestPointOnBezierQuadraticResult TIntersecting::FindNearestPointOnBezier(
    const TBezierQuadratic& q, const TCoordinatePoint& p, double aTStart, double aTEnd,
    const TNearestPointOnBezierQuadraticResult& aResult) {
  return FindNearestPointOnBezierMargin(q, p, aTStart, aTEnd, 3, aResult);
}

TNearestPointOnBezierCubicResult TIntersecting::FindNearestPointOnBezierCubicMargin(
    const TBezierCubic& c, const TCoordinatePoint& p, double aTStart, double aTEnd, double aMargin,
    const TNearestPointOnBezierCubicResult& aResult) {
  if (!FinitePoint(p) || !FinitePoint(c.PointA) || !FinitePoint(c.PointB) || !FinitePoint(c.PointC) || !FinitePoint(c.PointD) ||
      !std::isfinite(aTStart) || !std::isfinite(aTEnd))
    return aResult;
  if (aMargin >= 0 && !PointInRectMargin(BezierCubicGlyfBoundingBox(c), p, aMargin)) return aResult;
  // Sample 41 points, then search the best sample's neighbourhood again, each
  // level a twentieth of the last, down to a step of 0.0001. An empty
  // interval is the single sample at its start.
  TNearestPointOnBezierCubicResult sample;
  double start = aTStart, end = std::max(aTStart, aTEnd);
  for (;;) {
    const double step = (end - start) / 40;
    for (int i = 0; i <= 40; ++i) {
      const double t = i == 40 ? end : start + i * step;
      const TCoordinatePoint q = CubicPointAt(c, t);
      const double d = CoordinateDistance(q, p);
      if (!sample.Found || d < sample.Distance) sample = {true, q, t, d};
      if (step <= 0) break;
    }
    if (step <= 0.0001) break;
    start = std::max(0.0, sample.T - step);
    end = std::min(1.0, sample.T + step);
  }
  if ((sample.Distance < aMargin || aMargin < 0) && (!aResult.Found || sample.Distance < aResult.Distance))
    return sample;
  return aResult;
}

TNearestPointOnBezierCubicResult TIntersecting::FindNearestPointOnBezierCubic(
    const TBezierCubic& c, const TCoordinatePoint& p, double aTStart, double aTEnd,
    const TNearestPointOnBezierCubicResult& aResult) {
  return FindNearestPointOnBezierCubicMargin(c, p, aTStart, aTEnd, 3, aResult);
}

// --- extremes and boxes

void TIntersecting::CalcExtremesQuadratic(TExtremes& aExtremes, const TBezierQuadratic& q) {
  AddQuadraticExtreme(aExtremes, q.PointA.X, q.PointB.X, q.PointC.X);
  AddQuadraticExtreme(aExtremes, q.PointA.Y, q.PointB.Y, q.PointC.Y);
  std::sort(aExtremes.begin(), aExtremes.end());
}

void TIntersecting::CalcExtremesCubic(TExtremes& aExtremes, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                      const TCoordinatePoint& p3, const TCoordinatePoint& p4) {
  AddCubicExtremes(aExtremes, p1.X, p2.X, p3.X, p4.X);
  AddCubicExtremes(aExtremes, p1.Y, p2.Y, p3.Y, p4.Y);
  std::sort(aExtremes.begin(), aExtremes.end());
}

TDoubleRect TIntersecting::MakeBoundingBoxFromQuadratic(const TBezierQuadratic& q) {
  TDoubleRect box = MakeBoundingBox(q.PointA, q.PointC);
  if (PointInRect(box, q.PointB)) return box;
  TExtremes extremes;
  CalcExtremesQuadratic(extremes, q);
  for (double t : extremes) box = MergeBoundingBoxAndPoint(box, QuadraticPointAt(q, t));
  return box;
}

TDoubleRect TIntersecting::MakeBoundingBoxFromCubic(const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                                                    const TCoordinatePoint& p3, const TCoordinatePoint& p4) {
  TDoubleRect box = MakeBoundingBox(p1, p4);
  if (PointInRect(box, p2) && PointInRect(box, p3)) return box;
  TExtremes extremes;
  CalcExtremesCubic(extremes, p1, p2, p3, p4);
  for (double t : extremes) box = MergeBoundingBoxAndPoint(box, CubicPointAt(p1, p2, p3, p4, t));
  return box;
}

// --- roots

bool TIntersecting::SolveQuadraticEquation(TSolutions& aSolutions, double a, double b, double c) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
  if (IsZero(a)) {
    if (IsZero(b)) return false;
    aSolutions.push_back(-c / b);
    return true;
  }
  const double h = b / 2, d = h * h - a * c;
  if (d < 0) return false;
  const double q = h >= 0 ? -(h + std::sqrt(d)) : -(h - std::sqrt(d));
  aSolutions.push_back(q / a);
  if (!IsZero(q)) aSolutions.push_back(c / q);
  return true;
}

bool TIntersecting::SolveCubic(TSolutions& aSolutions, double a3, double a2, double a1, double a0) {
  double roots[3];
  const int count = TCubicRoots(a3, a2).Solve(a1, a0, roots);
  aSolutions.assign(roots, roots + count);
  return count > 0;
}

}  // namespace vf
