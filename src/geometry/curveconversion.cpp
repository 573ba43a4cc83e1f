/*
 * Measures Bezier curves, finds the inflections of cubics and replaces cubics by runs of
 * quadratics. A cubic is cut into equal-parameter pieces, one more at each try, until a single
 * quadratic fits each piece; AddCubicAsQuadratics cuts at the inflections first, while
 * QuadraticPieceCount and AddCubicAsQuadraticPieces take the cubic as given. A memo active on the
 * thread is asked before a search is made, and Compute works out entries for it in parallel
 * without reading the active one. The scratch lists and the active memo belong to the thread, so
 * conversions on different threads do not meet in them.
 */
#include "geometry/curveconversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fontdata/geometryhelpers.h"
#include "foundation/parallel.h"
#include "geometry/contour.h"

namespace vf {

std::array<TCoordinatePoint, 4> AlignCubic(const TBezierCubic& c) {
  const TCoordinatePoint h{c.PointD.X, c.PointA.Y};
  const double angle = TurnAngleDegrees(h, c.PointA, c.PointD) * 0.017453292519943295;
  TCM m = kIdentityCM;
  RotateCM(m, angle);
  TranslateCM(m, -c.PointA.X, -c.PointA.Y);
  return {TransformPointByCM(m, c.PointA), TransformPointByCM(m, c.PointB), TransformPointByCM(m, c.PointC),
          TransformPointByCM(m, c.PointD)};
}

// An inflection is where the first and second derivatives are parallel. With the start at the
// origin and the end on the X axis their cross product shrinks to a quadratic in t made of four
// products. Aligned points (0, 0), (10, 10), (20, -10), (30, 0) give a = 200, b = 300, c = -100, d
// = -300: the square term vanishes and 600t - 300 = 0 puts the inflection at 0.5.
bool CubicInflections(const TBezierCubic& aCubic, TExtremes& aExtremes) {
  const auto p = AlignCubic(aCubic);
  const double a = p[2].X * p[1].Y, b = p[3].X * p[1].Y, c = p[1].X * p[2].Y, d = p[3].X * p[2].Y;
  TSolutions roots;
  TIntersecting::SolveQuadraticEquation(roots, 18 * (-3 * a + 2 * b + 3 * c - d), 18 * (3 * a - b - 3 * c),
                                        18 * (c - a));
  bool found = false;
  // The margin at both ends matters to AddCubicRange: a piece cut at an inflection has that
  // inflection at its own end, and rounding could otherwise have it found and cut again.
  for (double t : roots)
    if (t >= 0.01 && t <= 0.99) {
      aExtremes.push_back(t);
      found = true;
    }
  return found;
}

// Chords cut corners, so the sum is never longer than the curve apart from rounding.
double PolynomialArcLength(const std::array<double, 4>& x, const std::array<double, 4>& y) {
  auto at = [&](double t) {
    return TCoordinatePoint{((x[3] * t + x[2]) * t + x[1]) * t + x[0], ((y[3] * t + y[2]) * t + y[1]) * t + y[0]};
  };
  double length = 0;
  TCoordinatePoint last = at(0);
  // 1000 chords; the parameter is counted, not summed, so the last one ends at t = 1.
  for (int i = 1; i <= 1000; ++i) {
    const TCoordinatePoint p = at(i / 1000.0);
    length += CoordinateDistance(last, p);
    last = p;
  }
  return length;
}

double QuadraticLength(const TBezierQuadratic& q) {
  // Bernstein to power form, with the cubic term 0: values 0, 10, 20 give {0, 20, 0, 0}, an even
  // run.
  auto coef = [](double p0, double p1, double p2) { return std::array<double, 4>{p0, 2 * p1 - 2 * p0, p0 - 2 * p1 + p2, 0}; };
  return PolynomialArcLength(coef(q.PointA.X, q.PointB.X, q.PointC.X), coef(q.PointA.Y, q.PointB.Y, q.PointC.Y));
}

double CubicLength(const TBezierCubic& c) {
  auto coef = [](double p0, double p1, double p2, double p3) {
    return std::array<double, 4>{p0, 3 * p1 - 3 * p0, 3 * p0 - 6 * p1 + 3 * p2, -p0 + 3 * p1 - 3 * p2 + p3};
  };
  return PolynomialArcLength(coef(c.PointA.X, c.PointB.X, c.PointC.X, c.PointD.X),
                             coef(c.PointA.Y, c.PointB.Y, c.PointC.Y, c.PointD.Y));
}

// Exact raising of the degree: each cubic control lies two thirds of the way from its end to the
// quadratic's control. Values 0, 30, 60 give the controls 20 and 40.
void QuadToCubicBezier(const TCoordinatePoint& p0, const TCoordinatePoint& p1, const TCoordinatePoint& p2,
                       TBezierCubic& c) {
  c = {p0, {(2 * p1.X + p0.X) / 3, (2 * p1.Y + p0.Y) / 3}, {(2 * p1.X + p2.X) / 3, (2 * p1.Y + p2.Y) / 3}, p2};
}

// The reverse of QuadToCubicBezier seen from the start: the control lies one and a half handles
// out, so a start of 0 and a handle end of 20 give 30. For a raised quadratic EndTangentControl
// gives the same point; for other cubics the two differ.
TCoordinatePoint StartTangentControl(const TBezierCubic& c) {
  return {1.5 * c.PointB.X - 0.5 * c.PointA.X, 1.5 * c.PointB.Y - 0.5 * c.PointA.Y};
}
TCoordinatePoint EndTangentControl(const TBezierCubic& c) {
  return {1.5 * c.PointC.X - 0.5 * c.PointD.X, 1.5 * c.PointC.Y - 0.5 * c.PointD.Y};
}

// A handle of no length has no direction, hence the refusal. The lines are taken as endless, so
// the crossing may lie behind a handle; Approximate measures the error before it accepts the
// point.
bool TangentIntersection(const TBezierCubic& c, TCoordinatePoint& aCross) {
  if (TIntersecting::SamePointEx(c.PointA, c.PointB) || TIntersecting::SamePointEx(c.PointD, c.PointC)) return false;
  return TIntersecting::IntersectingFullLines({c.PointA, c.PointB}, {c.PointD, c.PointC}, aCross);
}

namespace {

// The order counts as well as the ranges: measuring stops at the first point that reaches or
// passes the limit, and whether that point is at the limit or beyond it decides the answer.
// TErrorSamples and QuadraticApproximationError therefore walk the same table.
constexpr double kErrorSamples[7][2] = {{0.2, 0.3}, {0.7, 0.8}, {0.45, 0.55}, {0, 0.2}, {0.3, 0.45}, {0.55, 0.7}, {0.8, 1}};

// The parameters of the points QuadraticApproximationError measures, in its
// order, with the cubic's Bernstein weights at each, worked out as
// CubicPointAt works them out: the points come out the same.
struct TErrorSamples {
  struct TSample {
    double T, A, B, C, D;
  };
  // The intervals give 6 + 6 + 6 + 11 + 8 + 8 + 11 = 56 samples at steps of 0.02; a finer step or
  // longer intervals need a larger array.
  TSample Samples[64];
  int Count = 0;
  TErrorSamples() {
    for (const auto& interval : kErrorSamples)
      for (int k = 0;; ++k) {
        const double t = interval[0] + k * 0.02;
        if (t > interval[1] + 1e-12) break;
        const double u = 1 - t;
        Samples[Count++] = {t, u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
      }
  }
};

// Whether QuadraticApproximationError(q, c, aLimit) comes out below 10: the
// same points of the cubic in the same order, each asked only whether the
// quadratic passes within the limit, so that no distance is worked out that
// cannot change the answer.
bool ApproximationWithinLimit(const TBezierQuadratic& q, const TBezierCubic& c, double aLimit) {
  // Limits where the error figure itself decides (none, or one of 10 or more).
  if (!(aLimit > 0 && aLimit < 10)) return QuadraticApproximationError(q, c, aLimit) < 10;
  // Built once, on the first call, and only read afterwards, so the threads of Compute can share
  // it.
  static const TErrorSamples kSamples;
  const TQuadraticMarginHits hits(q, TIntersecting::NearlyStraightQuadratic(q), aLimit);
  // The quadratic's parameter near each point of the cubic is looked for
  // where the last point's was, shifted by the step between the points.
  double shift = 0;
  for (int i = 0; i < kSamples.Count; ++i) {
    const TErrorSamples::TSample& w = kSamples.Samples[i];
    const double t = w.T;
    const TCoordinatePoint p{w.A * c.PointA.X + w.B * c.PointB.X + w.C * c.PointC.X + w.D * c.PointD.X,
                             w.A * c.PointA.Y + w.B * c.PointB.Y + w.C * c.PointC.Y + w.D * c.PointD.Y};
      // The guess is clamped because the shift carried over from the last point can push it past
      // either end of the quadratic.
      double near = std::clamp(t + shift, 0.0, 1.0);
      const TIntersecting::TMarginHit hit = hits.Hit(p, near);
      shift = near - t;
      switch (hit) {
        case TIntersecting::TMarginHit::mhNone: return false;      // the error is 9999
        case TIntersecting::TMarginHit::mhAtMargin: return true;   // the error is the limit: no more points
        case TIntersecting::TMarginHit::mhInside: break;
      }
    }
  return true;
}

// ApproximateCubicByQuadratic; with aErrorFigure false the error is only
// told as 0 (within the tolerance) or 9999, which gives the same control
// and the same answer whether one was found.
TQuadraticApproximation Approximate(const TBezierCubic& c, double aTolerance, bool aErrorFigure) {
  const auto error = [&](const TCoordinatePoint& aControl) {
    const TBezierQuadratic q{c.PointA, aControl, c.PointD};
    if (aErrorFigure) return QuadraticApproximationError(q, c, aTolerance);
    return ApproximationWithinLimit(q, c, aTolerance) ? 0.0 : 9999.0;
  };
  TQuadraticApproximation r;
  // The control polygon is at least as long as the curve, so a sum below 0.1 means a tiny curve,
  // which is accepted further down without measuring.
  const double length = CoordinateDistance(c.PointA, c.PointB) + CoordinateDistance(c.PointB, c.PointC) +
                        CoordinateDistance(c.PointC, c.PointD);
  TCoordinatePoint x;
  // The crossing of the end tangents is tried first because a quadratic with that control keeps
  // the cubic's direction at both ends. If it does not fit, the controls below get their turn.
  if (TangentIntersection(c, x)) {
    const double e = error(x);
    // A point outside the tolerance shows as 9999, so the tolerance itself is enforced inside the
    // error figure; 10 only parts the real distances from that mark, and caps tolerances above it.
    if (e < 10) return {true, x, e};
  }
  r.Control = CoordinateMidPoint(StartTangentControl(c), EndTangentControl(c));
  if (length < 0.1) return {true, r.Control, 0};
  // A start handle along an axis keeps its direction: from (0, 0) with the handle at (0, 20) the
  // control becomes (0, 30), on the same vertical. The end handle is tested after it and wins when
  // both lie along an axis.
  if (TIntersecting::SameValueEx(c.PointB.X, c.PointA.X) || TIntersecting::SameValueEx(c.PointB.Y, c.PointA.Y))
    r.Control = StartTangentControl(c);
  if (TIntersecting::SameValueEx(c.PointD.X, c.PointC.X) || TIntersecting::SameValueEx(c.PointD.Y, c.PointC.Y))
    r.Control = EndTangentControl(c);
  // Control and Error are filled in even when the fit fails, as AddCubicRange and Search use the
  // control of a failed piece at the finest split.
  r.Error = error(r.Control);
  r.Found = r.Error < 10;
  return r;
}

}  // namespace

// The greatest distance from the sampled points of the cubic to the quadratic, or 9999 once a
// point has no place on it within the limit. Sampling ends when the limit is reached, so distances
// of 0.1, 0.3 and 0.2 under a limit of 1 give 0.3, while a limit of 0 measures nothing and gives
// 0.
double QuadraticApproximationError(const TBezierQuadratic& q, const TBezierCubic& c, double aLimit) {
  double error = 0;
  const bool straight = TIntersecting::NearlyStraightQuadratic(q);
  for (const auto& interval : kErrorSamples) {
    if (error >= aLimit) break;
    // Steps of 0.02 counted from the start, with a little slack for rounding.
    for (int k = 0;; ++k) {
      const double t = interval[0] + k * 0.02;
      if (t > interval[1] + 1e-12 || error >= aLimit) break;
      const auto r = TIntersecting::FindNearestPointOnBezierMargin(q, straight, CubicPointAt(c, t), aLimit, {});
      if (!r.Found) error = 9999;
      else if (r.Distance > error) error = r.Distance;
    }
  }
  return error;
}

TQuadraticApproximation ApproximateCubicByQuadratic(const TBezierCubic& c, double aTolerance) {
  return Approximate(c, aTolerance, true);
}

namespace {

constexpr int kMaxPieces = 20;
constexpr int kMaxSplitDepth = 20;

// The n equal-parameter pieces, cut one after the other (1/n of the rest,
// then 1/(n-1), ...), in aPieces (its room kept from one count to the next).
void EqualPieces(const TBezierCubic& c, int n, std::vector<TBezierCubic>& aPieces) {
  aPieces.clear();
  TBezierCubic rest = c;
  for (int k = n; k > 1; --k) {
    // For n = 4 the cuts are at 1/4, 1/3 and 1/2 of what is left, each taking a quarter of the
    // whole. A count of 1 makes no cut and gives the cubic itself.
    const TSplitCubic s = SplitCubicAt(rest, 1.0 / k);
    aPieces.push_back(TIntersecting::SplitCubicLeftHalf(s));
    rest = TIntersecting::SplitCubicRightHalf(s);
  }
  aPieces.push_back(rest);
}

// The pieces' approximations up to the first that is not found (Found and
// Control alone are worked out, as the conversion uses no more).
bool AllApproximated(const std::vector<TBezierCubic>& aPieces, double aTolerance,
                     std::vector<TQuadraticApproximation>& aResults) {
  aResults.clear();
  for (const TBezierCubic& p : aPieces) {
    aResults.push_back(Approximate(p, aTolerance, false));
    // The failed result stays in the list as its last item, so after a failure the list can be
    // shorter than the pieces.
    if (!aResults.back().Found) return false;
  }
  return true;
}

// Needs a result for each piece. The end of the last piece is not added, since the next segment
// starts with it.
void AddPieces(TContour& aContour, const std::vector<TBezierCubic>& aPieces,
               const std::vector<TQuadraticApproximation>& aResults) {
  for (size_t i = 0; i < aPieces.size(); ++i) {
    aContour.AddNewCoordinatePoint(aPieces[i].PointA, true);
    aContour.AddNewCoordinatePoint(aResults[i].Control, false);
  }
}

// aT0 and aT1 tell which part of the first cubic c covers; they serve only to give the flatness
// test its span. Points are appended as the recursion goes, so the left half must be handled
// before the right one.
void AddCubicRange(TContour& aContour, const TBezierCubic& c, double aTolerance, double aT0, double aT1, int aDepth) {
  if (!TIntersecting::FlatCubic(c, aT1 - aT0) && aDepth + 1 <= kMaxSplitDepth) {
    TExtremes inflections;
    if (CubicInflections(c, inflections)) {
      // One inflection is cut at a time; a second one is found again in the half that holds it.
      const double t = inflections.front();
      const TSplitCubic s = SplitCubicAt(c, t);
      // Turns the piece's own parameter into that of the first cubic: t = 0.5 within 0.5 .. 1
      // gives 0.75.
      const double mid = aT0 + (aT1 - aT0) * t;
      AddCubicRange(aContour, TIntersecting::SplitCubicLeftHalf(s), aTolerance, aT0, mid, aDepth + 1);
      AddCubicRange(aContour, TIntersecting::SplitCubicRightHalf(s), aTolerance, mid, aT1, aDepth + 1);
      return;
    }
    // The search is bounded like QuadraticPieceCount; past it the finest split is used.
    std::vector<TQuadraticApproximation> results;
    std::vector<TBezierCubic> pieces;
    for (int n = 1; n <= kMaxPieces; ++n) {
      EqualPieces(c, n, pieces);
      if (AllApproximated(pieces, aTolerance, results) || n == kMaxPieces) {
        // At the last count the search may have stopped at a failed piece, while AddPieces reads
        // one result per piece; the missing ones are worked out here and used whether they fit or
        // not.
        if (results.size() < pieces.size())
          for (size_t i = results.size(); i < pieces.size(); ++i)
            results.push_back(Approximate(pieces[i], aTolerance, false));
        AddPieces(aContour, pieces, results);
        return;
      }
    }
  }
  // A flat piece, or one at the depth limit, becomes a straight run: its start alone is added and
  // the next on-curve point ends it.
  aContour.AddNewCoordinatePoint(c.PointA, true);
}

}  // namespace

void AddCubicAsQuadratics(TContour& aContour, const TBezierCubic& aCubic, double aTolerance) {
  AddCubicRange(aContour, aCubic, aTolerance, 0, 1, 0);
}

namespace {

// The search of QuadraticPieceCount; aResults holds the approximations of
// the pieces of the count it gives.
int SearchPieceCount(const TBezierCubic& aCubic, double aTolerance, std::vector<TQuadraticApproximation>& aResults) {
  // The pieces' list keeps its room on the thread from one search to the next.
  thread_local std::vector<TBezierCubic> pieces;
  pieces.reserve(kMaxPieces);
  aResults.reserve(kMaxPieces);
  for (int n = 1; n <= kMaxPieces; ++n) {
    EqualPieces(aCubic, n, pieces);
    if (AllApproximated(pieces, aTolerance, aResults)) return n;
  }
  // aResults now holds only the last try up to its first failure, which is why Search works out
  // the controls again for this count.
  return kMaxPieces + 1;
}

// Unlike AllApproximated this goes on past a piece that does not fit, so there is one result per
// piece.
void ApproximatePieces(const std::vector<TBezierCubic>& aPieces, double aTolerance,
                       std::vector<TQuadraticApproximation>& aResults) {
  aResults.clear();
  for (const TBezierCubic& p : aPieces) aResults.push_back(Approximate(p, aTolerance, false));
}

// Lists that keep their room on the thread from one segment to the next.
struct TScratch {
  std::vector<TBezierCubic> Pieces;
  std::vector<TQuadraticApproximation> Results;
  std::vector<TCoordinatePoint> Controls;
};
// QuadraticPieceCount, AddCubicAsQuadraticPieces, Search and Compute all borrow these lists, so
// their contents hold only until the next of them runs on the thread.
thread_local TScratch tScratch;

thread_local TQuadraticPieceMemo* tActiveMemo = nullptr;

}  // namespace

int QuadraticPieceCount(const TBezierCubic& aCubic, double aTolerance) {
  if (const TQuadraticPieceMemo::TEntry* known = TQuadraticPieceMemo::Find(aCubic, aTolerance)) return known->Pieces;
  if (tActiveMemo && tActiveMemo->fRecordSearches) {
    std::vector<TCoordinatePoint>& controls = tScratch.Controls;
    const int pieces = TQuadraticPieceMemo::Search(aCubic, aTolerance, controls);
    // Insert copies the controls, so the scratch list is free again at once. A count of 21 is
    // recorded too, which spares repeating a search that found nothing.
    tActiveMemo->fEntries.Insert(TQuadraticPieceMemo::KeyOf(aCubic, aTolerance), pieces, controls.data());
    return pieces;
  }
  return SearchPieceCount(aCubic, aTolerance, tScratch.Results);
}

void AddCubicAsQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, int aPieces, double aTolerance) {
  if (aPieces < 1) return;
  std::vector<TBezierCubic>& pieces = tScratch.Pieces;
  // The pieces are cut in any case, because a memo holds only the controls and not the on-curve
  // starts.
  EqualPieces(aCubic, aPieces, pieces);
  const TQuadraticPieceMemo::TEntry* known = TQuadraticPieceMemo::Find(aCubic, aTolerance);
  // Stored controls belong to one count: with 3 pieces held and 5 asked for, the 5 are worked out
  // anew.
  if (known && known->Pieces == aPieces) {
    const TCoordinatePoint* controls = tActiveMemo->fEntries.Controls(*known);
    for (size_t i = 0; i < pieces.size(); ++i) {
      aContour.AddNewCoordinatePoint(pieces[i].PointA, true);
      aContour.AddNewCoordinatePoint(controls[i], false);
    }
    return;
  }
  ApproximatePieces(pieces, aTolerance, tScratch.Results);
  AddPieces(aContour, pieces, tScratch.Results);
}

// --- TQuadraticPieceMemo

TQuadraticPieceMemo::TQuadraticPieceMemo(bool aRecordSearches)
    : fPrevious(tActiveMemo), fRecordSearches(aRecordSearches) {
  // Memos nest on a thread, each remembering the one before it. They must end in reverse order and
  // on the thread that made them, or the destructor puts back the wrong one.
  tActiveMemo = this;
}

TQuadraticPieceMemo::~TQuadraticPieceMemo() { tActiveMemo = fPrevious; }

// Compares bits, not values, which agrees with the hash over the same bits: 0.0 and -0.0 are
// different keys, and a NaN matches itself.
bool TQuadraticPieceMemo::TKey::operator==(const TKey& aOther) const {
  return std::memcmp(Bits, aOther.Bits, sizeof Bits) == 0;
}

size_t TQuadraticPieceMemo::TKeyHash::operator()(const TKey& aKey) const {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  // The shift folds high bits into the low ones; the table takes its slot from the low bits and
  // its tag from the top 16, so both ends must be well mixed.
  for (const uint64_t b : aKey.Bits) h = (h ^ b) * 0xFF51AFD7ED558CCDull, h ^= h >> 29;
  return static_cast<size_t>(h);
}

TQuadraticPieceMemo::TKey TQuadraticPieceMemo::KeyOf(const TBezierCubic& aCubic, double aTolerance) {
  const double values[9] = {aCubic.PointA.X, aCubic.PointA.Y, aCubic.PointB.X, aCubic.PointB.Y, aCubic.PointC.X,
                            aCubic.PointC.Y, aCubic.PointD.X, aCubic.PointD.Y, aTolerance};
  TKey key;
  std::memcpy(key.Bits, values, sizeof key.Bits);
  return key;
}

const TQuadraticPieceMemo::TEntry* TQuadraticPieceMemo::Find(const TBezierCubic& aCubic, double aTolerance) {
  // With nothing held the key is not even built.
  if (!tActiveMemo || tActiveMemo->fEntries.empty()) return nullptr;
  return tActiveMemo->fEntries.Find(KeyOf(aCubic, aTolerance));
}

// Returns with exactly as many controls as the count says, which Insert and Append rely on when
// they copy that many. For 21, where no count fitted, the controls of 21 equal pieces are worked
// out whether they fit or not.
int TQuadraticPieceMemo::Search(const TBezierCubic& aCubic, double aTolerance,
                                std::vector<TCoordinatePoint>& aControls) {
  std::vector<TQuadraticApproximation>& results = tScratch.Results;
  const int pieces = SearchPieceCount(aCubic, aTolerance, results);
  if (pieces > kMaxPieces) {
    std::vector<TBezierCubic>& equal = tScratch.Pieces;
    EqualPieces(aCubic, pieces, equal);
    ApproximatePieces(equal, aTolerance, results);
  }
  aControls.clear();
  for (const TQuadraticApproximation& r : results) aControls.push_back(r.Control);
  return pieces;
}

void TQuadraticPieceMemo::Precompute(const std::vector<const TContour*>& aContours, double aTolerance) {
  Add(Compute(aContours, aTolerance, false));
}

TQuadraticPieceMemo::TEntries TQuadraticPieceMemo::Compute(const std::vector<const TContour*>& aContours,
                                                           double aTolerance, bool aSplitAtInflections) {
  // One list per contour: each task writes only to its own, so no lock is needed, and joining them
  // in contour order makes the result independent of how the threads ran.
  std::vector<TEntries> found(aContours.size());
  ParallelFor(aContours.size(), [&](size_t i) {
    const TContour& source = *aContours[i];
    if (!source.Closed()) return;
    const TContour* contour = &source;
    TContour split(source.BezierCurve());
    if (aSplitAtInflections) {
      // The splits are made on a copy, as the caller's contours may only be read.
      split.Assign(source);
      // The same splits as the conversion makes, each taking one inflection
      // away, within the same bound.
      for (int guard = 0; guard < 4096; ++guard) {
        const TInflectionItem inflection = split.FindFirstInflection();
        if (!inflection.Found) break;
        split.SplitCubicCurve(inflection);
      }
      contour = &split;
    }
    contour->IterateSegments([&](const TContourSegment& s, bool&) {
      if (s.SegmentType != TSegmentType::stCubic) return;
      const TBezierCubic cubic = s.ToBezierRecCubic();
      std::vector<TCoordinatePoint>& controls = tScratch.Controls;
      const int pieces = Search(cubic, aTolerance, controls);
      // Append copies the controls before the next segment reuses the thread's scratch list.
      found[i].Append(KeyOf(cubic, aTolerance), pieces, controls.data());
    });
  }, 16);
  TEntries all;
  size_t keys = 0, controls = 0;
  for (const TEntries& list : found) keys += list.fKeys.size(), controls += list.fControls.size();
  all.fKeys.reserve(keys);
  all.fPieces.reserve(keys);
  all.fControls.reserve(controls);
  for (TEntries& list : found) all.Append(std::move(list));
  return all;
}

void TQuadraticPieceMemo::Add(TEntries&& aEntries) {
  size_t first = 0;
  for (size_t i = 0; i < aEntries.fKeys.size(); ++i) {
    fEntries.Insert(aEntries.fKeys[i], aEntries.fPieces[i], aEntries.fControls.data() + first);
    // The start of an entry's controls is the sum of the counts before it: counts 3, 2, 4 begin at
    // 0, 3 and 5. It must advance even when Insert refuses a key already held.
    first += static_cast<size_t>(aEntries.fPieces[i]);
  }
  aEntries = TEntries();
}

// --- TQuadraticPieceMemo::TEntries

void TQuadraticPieceMemo::TEntries::Append(const TKey& aKey, int aPieces, const TCoordinatePoint* aControls) {
  fKeys.push_back(aKey);
  fPieces.push_back(aPieces);
  fControls.insert(fControls.end(), aControls, aControls + aPieces);
}

// No offsets are stored, only counts, so joining the three lists end to end keeps them in step.
// The source is left empty.
void TQuadraticPieceMemo::TEntries::Append(TEntries&& aOther) {
  fKeys.insert(fKeys.end(), aOther.fKeys.begin(), aOther.fKeys.end());
  fPieces.insert(fPieces.end(), aOther.fPieces.begin(), aOther.fPieces.end());
  fControls.insert(fControls.end(), aOther.fControls.begin(), aOther.fControls.end());
  aOther = TEntries();
}

// --- TQuadraticPieceMemo::TMap

TQuadraticPieceMemo::TMap::TMap(TMap&& aOther) noexcept
    : fSlots(std::move(aOther.fSlots)),
      fEntries(std::move(aOther.fEntries)),
      fControls(std::move(aOther.fControls)) {
  aOther.fSlots.clear();
  aOther.fEntries.clear();
  aOther.fControls.clear();
}

TQuadraticPieceMemo::TMap& TQuadraticPieceMemo::TMap::operator=(TMap&& aOther) noexcept {
  if (this != &aOther) {
    fSlots = std::move(aOther.fSlots);
    fEntries = std::move(aOther.fEntries);
    fControls = std::move(aOther.fControls);
    // A vector moved from is only promised to be valid, not empty. Clearing all three leaves a
    // source that agrees with itself and can take entries again.
    aOther.fSlots.clear();
    aOther.fEntries.clear();
    aOther.fControls.clear();
  }
  return *this;
}

// The slots are freed but keep their number, so the next entries need no regrowth up to the old
// size.
void TQuadraticPieceMemo::TMap::clear() {
  if (fEntries.empty()) return;
  std::fill(fSlots.begin(), fSlots.end(), TSlot{});
  fEntries.clear();
  fControls.clear();
}

const TQuadraticPieceMemo::TEntry* TQuadraticPieceMemo::TMap::Find(const TKey& aKey) const {
  // Also guards the mask: a table that never took an entry has no slots to look at.
  if (fEntries.empty()) return nullptr;
  const size_t hash = TKeyHash()(aKey), mask = fSlots.size() - 1;
  const uint16_t tag = TagOf(hash);
  // Steps on from the hash's own slot until a free one. At least half of the slots are free, so
  // the walk ends; keys are compared only where the tags agree.
  for (size_t i = hash & mask; fSlots[i].Tag != 0; i = (i + 1) & mask)
    if (fSlots[i].Tag == tag && fEntries[fSlots[i].Index].Key == aKey) return &fEntries[fSlots[i].Index].Entry;
  return nullptr;
}

bool TQuadraticPieceMemo::TMap::Insert(const TKey& aKey, int aPieces, const TCoordinatePoint* aControls) {
  // Keeps the table at most half full: 64 slots take 32 entries, and the 33rd (66 > 64) doubles
  // them. The first entry makes the first 64.
  if (2 * (fEntries.size() + 1) > fSlots.size()) Grow();
  const size_t hash = TKeyHash()(aKey), mask = fSlots.size() - 1;
  const uint16_t tag = TagOf(hash);
  size_t i = hash & mask;
  for (; fSlots[i].Tag != 0; i = (i + 1) & mask)
    if (fSlots[i].Tag == tag && fEntries[fSlots[i].Index].Key == aKey) return false;
  fSlots[i] = {static_cast<uint32_t>(fEntries.size()), tag};
  // Index and First are the list sizes before this entry is added, so the controls must be
  // appended after this line.
  fEntries.push_back({aKey, {aPieces, static_cast<uint32_t>(fControls.size())}});
  fControls.insert(fControls.end(), aControls, aControls + aPieces);
  return true;
}

// Only the slots are laid out anew; entries and controls keep their places, so stored indexes stay
// right. The size stays a power of two, which the mask needs, and the keys are known to differ, so
// none are compared.
void TQuadraticPieceMemo::TMap::Grow() {
  const size_t size = std::max<size_t>(64, 2 * fSlots.size());
  fSlots.assign(size, TSlot{});
  const size_t mask = size - 1;
  for (size_t k = 0; k < fEntries.size(); ++k) {
    const size_t hash = TKeyHash()(fEntries[k].Key);
    size_t i = hash & mask;
    while (fSlots[i].Tag != 0) i = (i + 1) & mask;
    fSlots[i] = {static_cast<uint32_t>(k), TagOf(hash)};
  }
}

}  // namespace vf
