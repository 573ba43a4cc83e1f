#include "geometry/outlinearrangement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <unordered_map>

#include "foundation/exceptions.h"
#include "geometry/contour.h"
#include "geometry/contourmsi.h"

namespace vf {

namespace {

// A piece of a curve this close to its chord run at constant speed is taken
// as that chord when crossings are sought.
constexpr double kFlatness = 1e-3;
// Points closer than this are one vertex; a segment end this close to another
// segment splits it there (shared and touching stretches).
constexpr double kSnap = 1e-3;
// Pieces whose chords' ends all lie this close to the other chord's line are
// one shared stretch even where the chords cross.
constexpr double kSameLine = 1e-6;
// A crossing whose two curve points stay further apart than this after
// refinement is no crossing.
constexpr double kCrossingMiss = 1e-2;
// Two edges between the same vertices that nowhere part by more than this
// are one edge (coincident stretches of two contours).
constexpr double kCoincident = 2e-2;
// Deepest subdivision of a curve pair.
constexpr int kMaxDepth = 52;

struct V {
  double x = 0, y = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, double s) { return {a.x * s, a.y * s}; }
double Cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double Dist2(V a, V b) { return Dot(a - b, a - b); }
V LerpPoint(V a, V b, double t) { return a + (b - a) * t; }

// A cubic in Bernstein form; lines and quadratics are raised exactly.
struct TCubic {
  V C[4];
  V At(double t) const {
    if (t <= 0) return C[0];
    if (t >= 1) return C[3];
    const V a = LerpPoint(C[0], C[1], t), b = LerpPoint(C[1], C[2], t), c = LerpPoint(C[2], C[3], t);
    return LerpPoint(LerpPoint(a, b, t), LerpPoint(b, c, t), t);
  }
  V Derivative(double t) const {
    const V a = (C[1] - C[0]) * 3, b = (C[2] - C[1]) * 3, c = (C[3] - C[2]) * 3;
    return LerpPoint(LerpPoint(a, b, t), LerpPoint(b, c, t), t);
  }
  V SecondDerivative(double t) const {
    const V a = C[2] - C[1] * 2 + C[0], b = C[3] - C[2] * 2 + C[1];
    return LerpPoint(a, b, t) * 6;
  }
  void Split(TCubic& aLeft, TCubic& aRight, double t = 0.5) const {
    const V a = LerpPoint(C[0], C[1], t), b = LerpPoint(C[1], C[2], t), c = LerpPoint(C[2], C[3], t);
    const V ab = LerpPoint(a, b, t), bc = LerpPoint(b, c, t), m = LerpPoint(ab, bc, t);
    aLeft = {{C[0], a, ab, m}};
    aRight = {{m, bc, c, C[3]}};
  }
  // The piece between t0 and t1, its ends exactly the curve's where t is 0 or 1.
  TCubic Sub(double t0, double t1) const {
    if (t0 <= 0 && t1 >= 1) return *this;
    TCubic l, r, result = *this;
    if (t1 < 1) {
      Split(l, r, t1);
      result = l;
    }
    if (t0 > 0) {
      result.Split(l, r, t0 / t1);
      result = r;
    }
    return result;
  }
  // How far the curve strays from its chord run at constant speed: the
  // larger distance of the inner control points from the chord's thirds,
  // which bounds the distance between the curve and the chord at every t.
  // Unlike the distance from the chord's line this is also large for a piece
  // that lies on its chord but runs unevenly or folds back along it, whose
  // chord would place a crossing at the wrong parameter or miss it.
  double Straying() const {
    return std::sqrt(std::max(Dist2(C[1], LerpPoint(C[0], C[3], 1.0 / 3)), Dist2(C[2], LerpPoint(C[0], C[3], 2.0 / 3))));
  }
};

struct TBox {
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
  void Add(V p) {
    MinX = std::min(MinX, p.x);
    MaxX = std::max(MaxX, p.x);
    MinY = std::min(MinY, p.y);
    MaxY = std::max(MaxY, p.y);
  }
  bool Meets(const TBox& b, double aMargin) const {
    return MinX <= b.MaxX + aMargin && b.MinX <= MaxX + aMargin && MinY <= b.MaxY + aMargin && b.MinY <= MaxY + aMargin;
  }
};
TBox HullBox(const TCubic& c) {
  TBox b;
  for (const V& p : c.C) b.Add(p);
  return b;
}

// A segment of an input contour in its own degree (1 line, 2 quadratic, 3 cubic).
struct TSegment {
  int Degree = 1;
  V P[4];
  TCubic Cubic;
  TBox Box;
  int32_t Contour = 0;
  int32_t StartVertex = 0, EndVertex = 0;
  std::vector<std::pair<double, int32_t>> Splits;  // parameter, point record
};

TCubic Raise(int aDegree, const V* p) {
  if (aDegree == 3) return {{p[0], p[1], p[2], p[3]}};
  if (aDegree == 2) return {{p[0], p[0] + (p[1] - p[0]) * (2.0 / 3), p[2] + (p[1] - p[2]) * (2.0 / 3), p[2]}};
  return {{p[0], LerpPoint(p[0], p[1], 1.0 / 3), LerpPoint(p[0], p[1], 2.0 / 3), p[1]}};
}

// A curve that lies on the line through its ends (within kSnap) but does not
// run steadily along it: it turns back over itself and on again. Its stretches
// would lie on one another, and no side of it is inside; it fills what the
// straight line between its ends fills.
bool FoldsBack(int aDegree, const V* p) {
  if (aDegree == 1) return false;
  const V chord = p[aDegree] - p[0];
  const double length = std::sqrt(Dot(chord, chord));
  if (length < kSnap) return false;
  for (int i = 1; i < aDegree; ++i)
    if (std::fabs(Cross(chord, p[i] - p[0])) > kSnap * length) return false;
  // How far along the chord the points lie, and whether the curve's advance
  // along it (a Bernstein polynomial of degree aDegree - 1) goes below zero.
  double along[4];
  for (int i = 0; i <= aDegree; ++i) along[i] = Dot(chord, p[i] - p[0]) / length;
  if (aDegree == 2) return along[1] < 0 || along[1] > along[2];
  const double a = along[1] - along[0], b = along[2] - along[1], c = along[3] - along[2];
  return a < 0 || c < 0 || (b < 0 && b * b > a * c);
}

// The control points of the piece t0..t1 of a segment in its own degree.
void SubSegment(const TSegment& s, double t0, double t1, V* aOut) {
  if (s.Degree == 3) {
    const TCubic c = s.Cubic.Sub(t0, t1);
    std::copy(c.C, c.C + 4, aOut);
  } else if (s.Degree == 2) {
    // The quadratic piece: its ends on the curve, its control point where the
    // end tangents meet (the blossom of the two parameters).
    auto at = [&](double a, double b) {
      return s.P[0] * ((1 - a) * (1 - b)) + s.P[1] * (a * (1 - b) + b * (1 - a)) + s.P[2] * (a * b);
    };
    aOut[0] = t0 <= 0 ? s.P[0] : at(t0, t0);
    aOut[1] = (t0 <= 0 && t1 >= 1) ? s.P[1] : at(t0, t1);
    aOut[2] = t1 >= 1 ? s.P[2] : at(t1, t1);
  } else {
    aOut[0] = t0 <= 0 ? s.P[0] : LerpPoint(s.P[0], s.P[1], t0);
    aOut[1] = t1 >= 1 ? s.P[1] : LerpPoint(s.P[0], s.P[1], t1);
  }
}

// A point where contours meet: a segment end or a crossing.
struct TPointRecord {
  V P;
  bool Original = false;  // a stored or implied point of an input contour
  bool Implied = false;   // the implied on-curve point between two off-curve points
};

// A crossing of two flat pieces: the parameters on both curves and the
// pieces' parameter spans, which bound its refinement.
struct THit {
  double T, U, SpanT, SpanU;
  bool operator<(const THit& o) const { return T < o.T || (T == o.T && U < o.U); }
};

struct TEdge {
  int32_t V0 = 0, V1 = 0;
  int32_t Segment = 0;
  double T0 = 0, T1 = 1;
  int Degree = 1;
  V P[4];
  TCubic Cubic;
  TBox Box;
  int32_t Weight = 1;  // winding change across the edge: right side minus left side
  bool Alive = true;
};

class TArrangement {
public:
  TArrangement(TMSIOperation aOperation, const std::function<void()>& aCheck) : fOperation(aOperation), fCheck(aCheck) {}
  TArrangementResult Run(const std::vector<const TContour*>& aSource);

private:
  void ReadContour(const TContour& c, int32_t aIndex);
  int32_t AddRecord(V p, bool aOriginal, bool aImplied);
  void FindCrossings(TArrangementResult& aResult);
  void CrossPair(TSegment& a, TSegment& b);
  void SubdivideCross(const TCubic& a, double a0, double a1, const TCubic& b, double b0, double b1, int aDepth,
                      std::vector<THit>& aHits);
  void ProjectEnd(TSegment& aOn, V p, int32_t aRecord);
  void BuildVertices();
  void BuildEdges();
  void MergeCoincidentEdges();
  void Classify();
  int32_t WindingBeside(const TEdge& e, double t, bool aAlongX, int32_t aEdgeIndex) const;
  int32_t RayWinding(V aPoint, bool aAlongX, int32_t aEdgeIndex, double aT, const std::vector<int8_t>* aDirections) const;
  bool Selected(int32_t w) const;
  void KeepWholeContours(TArrangementResult& aResult);
  void Link(TArrangementResult& aResult);
  void Emit(const std::vector<std::pair<int32_t, bool>>& aLoop, TArrangementResult& aResult);
  void SortBySource(TArrangementResult& aResult);

  TMSIOperation fOperation;
  const std::function<void()>& fCheck;
  TBezierCurve fKind = TBezierCurve::bcQuadraticTTF;
  std::vector<TSegment> fSegments;
  std::vector<int32_t> fContourPoints;  // stored point count per contour
  // Per contour: the input it was read from, that input's position in the
  // source, and its segments (first, end).
  std::vector<const TContour*> fInputs;
  std::vector<int32_t> fSourceIndex;
  std::vector<std::pair<size_t, size_t>> fContourSegments;
  // Per result contour: the first contour it comes from.
  std::vector<int32_t> fResultContour;
  std::vector<TPointRecord> fRecords;
  std::vector<int32_t> fVertexOf;  // record -> vertex
  std::vector<V> fVertices;
  std::vector<bool> fVertexImplied;
  std::vector<TEdge> fEdges;
  std::vector<std::vector<int32_t>> fRows;  // edges by row of the edge index
  double fRowBottom = 0, fRowHeight = 1;
  std::vector<std::vector<int32_t>> fColumns;
  double fColumnLeft = 0, fColumnWidth = 1;
  std::vector<int8_t> fKeep;  // per edge: 0 dropped, 1 forward, -1 reversed
  std::vector<int32_t> fKeptAt;  // per vertex: kept edges that end there
  bool fClockwise = true;
  int64_t fPairCrossings = 0;
};

int32_t TArrangement::AddRecord(V p, bool aOriginal, bool aImplied) {
  fRecords.push_back({p, aOriginal, aImplied});
  return int32_t(fRecords.size()) - 1;
}

void TArrangement::ReadContour(const TContour& c, int32_t aIndex) {
  const int n = c.Count();
  struct TP {
    V P;
    bool On, Implied;
  };
  std::vector<TP> pts;
  pts.reserve(size_t(n) * 2);
  const bool quadratic = c.BezierCurve() == TBezierCurve::bcQuadraticTTF;
  for (int i = 0; i < n; ++i) {
    const TTrueTypePoint* p = c[i];
    const TTrueTypePoint* q = c[(i + 1) % n];
    pts.push_back({{p->Coordinate.X, p->Coordinate.Y}, p->OnCurve, false});
    if (quadratic && !p->OnCurve && !q->OnCurve)
      pts.push_back({LerpPoint({p->Coordinate.X, p->Coordinate.Y}, {q->Coordinate.X, q->Coordinate.Y}, 0.5), true, true});
  }
  const int m = int(pts.size());
  int start = 0;
  while (start < m && !pts[start].On) ++start;
  if (start == m) {  // a cubic contour without on-curve points: taken as its polygon
    for (TP& p : pts) p.On = true;
    start = 0;
  }
  fContourPoints.push_back(n);
  const size_t first = fSegments.size();
  int32_t firstRecord = AddRecord(pts[start].P, true, pts[start].Implied);
  int32_t current = firstRecord;
  for (int k = 0; k < m;) {
    int offs = 0;
    while (offs < m - k - 1 && !pts[(start + k + 1 + offs) % m].On) ++offs;
    if (!quadratic && offs > 2) offs = 0;  // no valid cubic: straight on to the next point
    TSegment s;
    s.Contour = aIndex;
    s.P[0] = pts[(start + k) % m].P;
    const TP& end = pts[(start + k + offs + 1) % m];
    if (offs == 0) {
      s.Degree = 1;
      s.P[1] = pts[(start + k + 1) % m].P;
    } else if (offs == 1 && quadratic) {
      s.Degree = 2;
      s.P[1] = pts[(start + k + 1) % m].P;
      s.P[2] = end.P;
    } else {
      s.Degree = 3;
      if (offs == 1) {  // one control point in a cubic contour: its exact cubic
        const V c1 = pts[(start + k + 1) % m].P;
        s.P[1] = s.P[0] + (c1 - s.P[0]) * (2.0 / 3);
        s.P[2] = end.P + (c1 - end.P) * (2.0 / 3);
      } else {
        s.P[1] = pts[(start + k + 1) % m].P;
        s.P[2] = pts[(start + k + 2) % m].P;
      }
      s.P[3] = end.P;
    }
    const int advance = (offs == 0) ? 1 : offs + 1;
    const bool closing = k + advance >= m;
    s.StartVertex = current;
    s.EndVertex = closing ? firstRecord : AddRecord(s.P[s.Degree], true, end.Implied);
    if (closing) s.P[s.Degree] = pts[start].P;
    if (FoldsBack(s.Degree, s.P)) {
      s.P[1] = s.P[s.Degree];
      s.Degree = 1;
    }
    current = s.EndVertex;
    s.Cubic = Raise(s.Degree, s.P);
    s.Box = HullBox(s.Cubic);
    fSegments.push_back(s);
    k += advance;
  }
  // A contour that is a single point or a line there and back adds nothing.
  if (fSegments.size() - first < 2) fSegments.resize(first);
  fContourSegments.emplace_back(first, fSegments.size());
}

// The crossings of two curve pieces by subdivision: pieces too far apart
// are dropped, flat pieces are crossed as their chords.
void TArrangement::SubdivideCross(const TCubic& a, double a0, double a1, const TCubic& b, double b0, double b1,
                                  int aDepth, std::vector<THit>& aHits) {
  if (!HullBox(a).Meets(HullBox(b), 1e-9)) return;
  const double fa = a.Straying(), fb = b.Straying();
  if ((fa <= kFlatness && fb <= kFlatness) || aDepth >= kMaxDepth) {
    const V da = a.C[3] - a.C[0], db = b.C[3] - b.C[0];
    const double denom = Cross(da, db);
    const double la = std::sqrt(Dot(da, da)), lb = std::sqrt(Dot(db, db));
    if (la == 0 || lb == 0 || std::fabs(denom) <= 1e-10 * la * lb) return;  // parallel
    // Chords on one line: a shared stretch, which the segment ends split, or
    // a shallow crossing, where each chord's ends lie on both sides of the
    // other chord.
    const double sb0 = Cross(da, b.C[0] - a.C[0]) / la, sb3 = Cross(da, b.C[3] - a.C[0]) / la;
    const double sa0 = Cross(db, a.C[0] - b.C[0]) / lb, sa3 = Cross(db, a.C[3] - b.C[0]) / lb;
    const double apart = std::max({std::fabs(sb0), std::fabs(sb3), std::fabs(sa0), std::fabs(sa3)});
    if (apart <= kSnap && (apart <= kSameLine || sb0 * sb3 >= 0 || sa0 * sa3 >= 0)) return;
    const V w = b.C[0] - a.C[0];
    const double s = Cross(w, db) / denom, u = Cross(w, da) / denom;
    constexpr double e = 1e-9;
    if (s < -e || s > 1 + e || u < -e || u > 1 + e) return;
    aHits.push_back({a0 + std::clamp(s, 0.0, 1.0) * (a1 - a0), b0 + std::clamp(u, 0.0, 1.0) * (b1 - b0), a1 - a0, b1 - b0});
    return;
  }
  TCubic l, r;
  if (fa >= fb) {
    a.Split(l, r);
    const double m = (a0 + a1) / 2;
    SubdivideCross(l, a0, m, b, b0, b1, aDepth + 1, aHits);
    SubdivideCross(r, m, a1, b, b0, b1, aDepth + 1, aHits);
  } else {
    b.Split(l, r);
    const double m = (b0 + b1) / 2;
    SubdivideCross(a, a0, a1, l, b0, m, aDepth + 1, aHits);
    SubdivideCross(a, a0, a1, r, m, b1, aDepth + 1, aHits);
  }
}

// Splits aOn where the end point p of another segment lies on it.
void TArrangement::ProjectEnd(TSegment& aOn, V p, int32_t aRecord) {
  const TBox& b = aOn.Box;
  if (p.x < b.MinX - kSnap || p.x > b.MaxX + kSnap || p.y < b.MinY - kSnap || p.y > b.MaxY + kSnap) return;
  const TCubic& c = aOn.Cubic;
  double best = 0, bestD = 1e300;
  constexpr int kSamples = 16;
  for (int i = 0; i <= kSamples; ++i) {
    const double t = double(i) / kSamples;
    const double d = Dist2(c.At(t), p);
    if (d < bestD) {
      bestD = d;
      best = t;
    }
  }
  double t = best;
  for (int it = 0; it < 12; ++it) {  // Newton on the squared distance
    const V q = c.At(t) - p, d1 = c.Derivative(t), d2 = c.SecondDerivative(t);
    const double g = Dot(q, d1), gg = Dot(d1, d1) + Dot(q, d2);
    if (gg <= 0) break;
    const double nt = std::clamp(t - g / gg, 0.0, 1.0);
    if (std::fabs(nt - t) < 1e-13) break;
    t = nt;
  }
  if (t <= 0 || t >= 1 || Dist2(c.At(t), p) > kSnap * kSnap) return;
  aOn.Splits.emplace_back(t, aRecord);
}

// The same curve in both segments (either way round): only their ends meet.
bool SameCurve(const TSegment& a, const TSegment& b) {
  if (a.Degree != b.Degree) return false;
  bool forward = true, backward = true;
  for (int i = 0; i <= a.Degree; ++i) {
    forward = forward && Dist2(a.P[i], b.P[i]) <= kSnap * kSnap;
    backward = backward && Dist2(a.P[i], b.P[a.Degree - i]) <= kSnap * kSnap;
  }
  return forward || backward;
}

void TArrangement::CrossPair(TSegment& a, TSegment& b) {
  std::vector<THit> hits;
  if (!SameCurve(a, b)) SubdivideCross(a.Cubic, 0, 1, b.Cubic, 0, 1, 0, hits);
  std::sort(hits.begin(), hits.end());
  std::vector<std::pair<double, double>> refined;
  for (const THit& hit : hits) {
    // Newton on A(t) = B(u) from the chord crossing, near the pieces that
    // crossed: at a shallow crossing it may otherwise run to a neighbouring one.
    double t = hit.T, u = hit.U;
    for (int it = 0; it < 8; ++it) {
      const V f = a.Cubic.At(t) - b.Cubic.At(u);
      if (Dot(f, f) < 1e-24) break;
      const V da = a.Cubic.Derivative(t), db = b.Cubic.Derivative(u);
      const double det = Cross(da, db);
      if (std::fabs(det) < 1e-12) break;
      const double nt = t - Cross(f, db) / det;
      const double nu = u + Cross(da, f) / det;
      if (std::fabs(nt - hit.T) > 2 * hit.SpanT + 1e-9 || std::fabs(nu - hit.U) > 2 * hit.SpanU + 1e-9) break;
      if (nt < 0 || nt > 1 || nu < 0 || nu > 1) break;  // the crossing lies beyond an end
      t = nt;
      u = nu;
    }
    const V pa = a.Cubic.At(t), pb = b.Cubic.At(u);
    if (Dist2(pa, pb) > kCrossingMiss * kCrossingMiss) continue;
    bool known = false;
    for (const auto& [rt, ru] : refined)
      if (Dist2(a.Cubic.At(rt), pa) < kSnap * kSnap) known = true;
    if (known) continue;
    refined.emplace_back(t, u);
    const V p = (pa + pb) * 0.5;
    const int32_t rec = AddRecord(p, false, false);
    const bool atEndA = t <= 0 || t >= 1, atEndB = u <= 0 || u >= 1;
    if (!atEndA) a.Splits.emplace_back(t, rec);
    if (!atEndB) b.Splits.emplace_back(u, rec);
    if (a.Contour != b.Contour) ++fPairCrossings;
  }
  // Shared stretches and touches at an end: the ends of one split the other.
  ProjectEnd(a, b.P[0], b.StartVertex);
  ProjectEnd(a, b.P[b.Degree], b.EndVertex);
  ProjectEnd(b, a.P[0], a.StartVertex);
  ProjectEnd(b, a.P[a.Degree], a.EndVertex);
}

void TArrangement::FindCrossings(TArrangementResult& aResult) {
  std::vector<int32_t> order(fSegments.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int32_t x, int32_t y) { return fSegments[x].Box.MinX < fSegments[y].Box.MinX; });
  // Crossings per pair of contours, for the growth limit.
  std::unordered_map<int64_t, int64_t> perPair;
  const int64_t contours = int64_t(fContourPoints.size());
  for (size_t i = 0; i < order.size(); ++i) {
    fCheck();
    TSegment& a = fSegments[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      TSegment& b = fSegments[order[j]];
      if (b.Box.MinX > a.Box.MaxX + kSnap) break;
      if (!a.Box.Meets(b.Box, kSnap)) continue;
      const int64_t before = fPairCrossings;
      CrossPair(a, b);
      if (a.Contour != b.Contour && fPairCrossings > before) {
        const int32_t lo = std::min(a.Contour, b.Contour), hi = std::max(a.Contour, b.Contour);
        int64_t& n = perPair[lo * contours + hi];
        n += fPairCrossings - before;
        if (n > fContourPoints[lo] + fContourPoints[hi] + 20) {
          aResult.TooManyCrossings = true;
          return;
        }
      }
    }
  }
}

// Records closer than kSnap become one vertex, placed at an input point where
// the group holds one.
void TArrangement::BuildVertices() {
  const size_t n = fRecords.size();
  std::vector<int32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::unordered_map<int64_t, std::vector<int32_t>> grid;
  auto key = [](int64_t cx, int64_t cy) { return cx * 73856093LL ^ cy * 19349663LL; };
  for (size_t i = 0; i < n; ++i) {
    const V p = fRecords[i].P;
    const int64_t cx = int64_t(std::floor(p.x / kSnap)), cy = int64_t(std::floor(p.y / kSnap));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = grid.find(key(cx + dx, cy + dy));
        if (it == grid.end()) continue;
        for (int32_t k : it->second)
          if (Dist2(fRecords[k].P, p) <= kSnap * kSnap) {
            const int32_t ra = find(int32_t(i)), rb = find(k);
            if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
          }
      }
    grid[key(cx, cy)].push_back(int32_t(i));
  }
  fVertexOf.assign(n, -1);
  std::vector<int32_t> vertexOfRoot(n, -1);
  std::vector<int32_t> members;
  for (size_t i = 0; i < n; ++i) {
    const int32_t r = find(int32_t(i));
    if (vertexOfRoot[r] < 0) {
      vertexOfRoot[r] = int32_t(fVertices.size());
      fVertices.push_back(fRecords[i].P);
      fVertexImplied.push_back(fRecords[i].Implied);
      members.push_back(0);
    }
    const int32_t v = vertexOfRoot[r];
    fVertexOf[i] = v;
    if (++members[v] > 1) fVertexImplied[v] = false;
  }
  // Prefer a stored input point as the place of a group.
  std::vector<bool> placed(fVertices.size(), false);
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = fVertexOf[i];
    if (placed[v] || !fRecords[i].Original) continue;
    fVertices[v] = fRecords[i].P;
    placed[v] = true;
  }
}

void TArrangement::BuildEdges() {
  for (int32_t si = 0; si < int32_t(fSegments.size()); ++si) {
    TSegment& s = fSegments[si];
    std::vector<std::pair<double, int32_t>> cuts;
    cuts.emplace_back(0.0, fVertexOf[s.StartVertex]);
    for (const auto& [t, rec] : s.Splits) cuts.emplace_back(t, fVertexOf[rec]);
    cuts.emplace_back(1.0, fVertexOf[s.EndVertex]);
    std::sort(cuts.begin() + 1, cuts.end() - 1);
    size_t from = 0;
    for (size_t k = 1; k < cuts.size(); ++k) {
      const bool last = k + 1 == cuts.size();
      if (!last && cuts[k].second == cuts[from].second) continue;  // the same vertex again
      if (cuts[k].second == cuts[from].second) {
        if (!last) continue;
        // Back at the start vertex: only a real loop is an edge.
        const TCubic piece = s.Cubic.Sub(cuts[from].first, 1.0);
        const TBox b = HullBox(piece);
        if (std::max(b.MaxX - b.MinX, b.MaxY - b.MinY) < 10 * kSnap) continue;
      }
      TEdge e;
      e.V0 = cuts[from].second;
      e.V1 = cuts[k].second;
      e.Segment = si;
      e.T0 = cuts[from].first;
      e.T1 = cuts[k].first;
      e.Degree = s.Degree;
      SubSegment(s, e.T0, e.T1, e.P);
      e.P[0] = fVertices[e.V0];
      e.P[e.Degree] = fVertices[e.V1];
      e.Cubic = Raise(e.Degree, e.P);
      e.Box = HullBox(e.Cubic);
      fEdges.push_back(e);
      from = k;
    }
  }
}

void TArrangement::MergeCoincidentEdges() {
  std::unordered_map<int64_t, std::vector<int32_t>> byEnds;
  const int64_t nv = int64_t(fVertices.size());
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    const TEdge& e = fEdges[i];
    byEnds[int64_t(std::min(e.V0, e.V1)) * nv + std::max(e.V0, e.V1)].push_back(i);
  }
  for (auto& [k, list] : byEnds) {
    if (list.size() < 2) continue;
    for (size_t a = 0; a < list.size(); ++a) {
      TEdge& ea = fEdges[list[a]];
      if (!ea.Alive) continue;
      for (size_t b = a + 1; b < list.size(); ++b) {
        TEdge& eb = fEdges[list[b]];
        if (!eb.Alive) continue;
        const bool same = ea.V0 == eb.V0;
        bool close = true;
        for (double t : {0.25, 0.5, 0.75})
          if (Dist2(ea.Cubic.At(t), eb.Cubic.At(same ? t : 1 - t)) > kCoincident * kCoincident) close = false;
        if (!close) continue;
        ea.Weight += same ? eb.Weight : -eb.Weight;
        eb.Alive = false;
      }
    }
  }
}

// Parameters where a cubic's coordinate (0 x, 1 y) turns, in (0, 1), sorted.
void Turns(const TCubic& c, int aAxis, std::vector<double>& aOut) {
  auto co = [&](int i) { return aAxis == 0 ? c.C[i].x : c.C[i].y; };
  const double p0 = co(0), p1 = co(1), p2 = co(2), p3 = co(3);
  // derivative / 3 = a t^2 + b t + c
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), cc = p1 - p0;
  aOut.clear();
  auto add = [&](double t) {
    if (t > 1e-12 && t < 1 - 1e-12) aOut.push_back(t);
  };
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) add(-cc / b);
  } else {
    const double disc = b * b - 4 * a * cc;
    if (disc >= 0) {
      const double sq = std::sqrt(disc);
      const double q = -0.5 * (b + (b < 0 ? -sq : sq));
      add(q / a);
      if (q != 0) add(cc / q);
    }
  }
  std::sort(aOut.begin(), aOut.end());
}

double Coord(V p, int aAxis) { return aAxis == 0 ? p.x : p.y; }

// The parameter in [t0, t1] where the monotone coordinate reaches aValue.
double SolveMonotone(const TCubic& c, int aAxis, double t0, double t1, double aValue) {
  double lo = t0, hi = t1;
  const bool rising = Coord(c.At(t1), aAxis) > Coord(c.At(t0), aAxis);
  for (int it = 0; it < 60 && hi - lo > 1e-15; ++it) {
    const double m = (lo + hi) / 2;
    if ((Coord(c.At(m), aAxis) < aValue) == rising) lo = m;
    else hi = m;
  }
  return (lo + hi) / 2;
}

// The winding count just beside edge e at its point t, on the side the ray
// goes (+X when aAlongX, else +Y), without the crossing of e itself there.
int32_t TArrangement::WindingBeside(const TEdge& e, double t, bool aAlongX, int32_t aEdgeIndex) const {
  return RayWinding(e.Cubic.At(t), aAlongX, aEdgeIndex, t, nullptr);
}

// The crossings of the ray from m (+X when aAlongX, else +Y), each counted
// with its edge's weight, or with the edge's entry of aDirections (0: not
// there, 1 forward, -1 backward) when given; the crossing of edge
// aEdgeIndex at parameter aT is not counted.
int32_t TArrangement::RayWinding(V m, bool aAlongX, int32_t aEdgeIndex, double t,
                                 const std::vector<int8_t>* aDirections) const {
  const int across = aAlongX ? 1 : 0;  // the coordinate the ray keeps
  const int along = aAlongX ? 0 : 1;
  const double level = Coord(m, across), origin = Coord(m, along);
  const auto& buckets = aAlongX ? fRows : fColumns;
  const double base = aAlongX ? fRowBottom : fColumnLeft, size = aAlongX ? fRowHeight : fColumnWidth;
  const int64_t bi = std::clamp<int64_t>(int64_t(std::floor((level - base) / size)), 0, int64_t(buckets.size()) - 1);
  int32_t w = 0;
  std::vector<double> turns;
  for (int32_t ei : buckets[bi]) {
    const TEdge& f = fEdges[ei];
    if (!f.Alive || f.Weight == 0) continue;
    const int32_t weight = aDirections ? (*aDirections)[ei] : f.Weight;
    if (weight == 0) continue;
    const double lo = aAlongX ? f.Box.MinY : f.Box.MinX, hi = aAlongX ? f.Box.MaxY : f.Box.MaxX;
    if (level < lo || level > hi) continue;
    if ((aAlongX ? f.Box.MaxX : f.Box.MaxY) <= origin) continue;
    Turns(f.Cubic, across, turns);
    double p0 = 0;
    for (size_t k = 0; k <= turns.size(); ++k) {
      const double p1 = k < turns.size() ? turns[k] : 1.0;
      const double s0 = Coord(f.Cubic.At(p0), across), s1 = Coord(f.Cubic.At(p1), across);
      if ((s0 <= level) != (s1 <= level) && !(ei == aEdgeIndex && t >= p0 && t <= p1)) {
        const double r = SolveMonotone(f.Cubic, across, p0, p1, level);
        if (Coord(f.Cubic.At(r), along) > origin) {
          // +X ray: a downward crossing counts +1; +Y ray: a rightward one.
          const bool positive = aAlongX ? s1 < s0 : s1 > s0;
          w += positive ? weight : -weight;
        }
      }
      p0 = p1;
    }
  }
  return w;
}

bool TArrangement::Selected(int32_t w) const {
  switch (fOperation) {
    case TMSIOperation::opUnion:
      return w != 0;
    case TMSIOperation::opIntersection:
      return w >= 2 || w <= -2;
    case TMSIOperation::opExclusion:
      return w == 1 || w == -1;
  }
  return false;
}

void TArrangement::Classify() {
  TBox all;
  double area2 = 0;
  for (const TEdge& e : fEdges) {
    if (!e.Alive) continue;
    all.Add({e.Box.MinX, e.Box.MinY});
    all.Add({e.Box.MaxX, e.Box.MaxY});
    const V a = e.Cubic.C[0], b = e.Cubic.C[1], d = e.Cubic.C[2], f = e.Cubic.C[3];
    area2 += double(e.Weight) *
             (6 * Cross(a, b) + 3 * Cross(a, d) + Cross(a, f) + 3 * Cross(b, d) + 3 * Cross(b, f) + 6 * Cross(d, f)) / 10;
  }
  fClockwise = area2 <= 0;  // Y up: a clockwise outline has a negative signed area
  fKeep.assign(fEdges.size(), 0);
  if (all.MinX > all.MaxX) return;
  const size_t buckets = std::clamp<size_t>(size_t(std::sqrt(double(fEdges.size()))) * 2, 1, 512);
  fRowBottom = all.MinY;
  fRowHeight = std::max(1e-9, (all.MaxY - all.MinY) / double(buckets));
  fColumnLeft = all.MinX;
  fColumnWidth = std::max(1e-9, (all.MaxX - all.MinX) / double(buckets));
  fRows.assign(buckets, {});
  fColumns.assign(buckets, {});
  auto range = [&](double lo, double hi, double base, double size, size_t& a, size_t& b) {
    a = size_t(std::clamp<int64_t>(int64_t(std::floor((lo - base) / size)), 0, int64_t(buckets) - 1));
    b = size_t(std::clamp<int64_t>(int64_t(std::floor((hi - base) / size)), 0, int64_t(buckets) - 1));
  };
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    const TEdge& e = fEdges[i];
    if (!e.Alive || e.Weight == 0) continue;
    size_t a, b;
    range(e.Box.MinY, e.Box.MaxY, fRowBottom, fRowHeight, a, b);
    for (size_t k = a; k <= b; ++k) fRows[k].push_back(i);
    range(e.Box.MinX, e.Box.MaxX, fColumnLeft, fColumnWidth, a, b);
    for (size_t k = a; k <= b; ++k) fColumns[k].push_back(i);
  }
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    if ((i & 63) == 0) fCheck();
    const TEdge& e = fEdges[i];
    if (!e.Alive || e.Weight == 0) continue;
    double t = 0.5;
    V d = e.Cubic.Derivative(t);
    if (Dot(d, d) < 1e-18) {
      t = 0.4;
      d = e.Cubic.Derivative(t);
    }
    const bool alongX = std::fabs(d.y) >= std::fabs(d.x);
    const int32_t w = WindingBeside(e, t, alongX, i);
    int32_t left, right;
    if ((alongX && d.y < 0) || (!alongX && d.x > 0)) {
      left = w;
      right = w + e.Weight;
    } else {
      right = w;
      left = w - e.Weight;
    }
    const bool sl = Selected(left), sr = Selected(right);
    if (sl == sr) continue;
    fKeep[i] = (sr == fClockwise) ? 1 : -1;
  }
}

// A contour whose segments nothing split, whose vertices no other contour
// shares and whose edges were merged with none lies wholly inside or outside
// every other region: its edges are kept all alike, and it is given back as
// it came instead of being linked again from its edges. It keeps its own
// direction where that fills what the operation selects: around an island
// any direction fills it, a hole must run against the winding around it
// (the result's contours about it, outer ones decided first). One whose
// role the operation changed runs the result's way.
void TArrangement::KeepWholeContours(TArrangementResult& aResult) {
  const size_t contours = fContourSegments.size();
  std::vector<int32_t> owner(fVertices.size(), -1);  // -2: shared
  std::vector<std::vector<int32_t>> edgesOf(contours);
  std::vector<bool> whole(contours, true);
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    const TEdge& e = fEdges[i];
    const int32_t c = fSegments[e.Segment].Contour;
    edgesOf[c].push_back(i);
    if (!e.Alive || e.Weight != 1) whole[c] = false;
    for (int32_t v : {e.V0, e.V1}) owner[v] = owner[v] == -1 || owner[v] == c ? c : -2;
  }
  struct TWhole {
    size_t Contour;
    double Area2;  // twice the signed area, forward (Y up: negative clockwise)
  };
  std::vector<TWhole> kept;
  for (size_t c = 0; c < contours; ++c) {
    const auto [first, end] = fContourSegments[c];
    if (!whole[c] || first == end || edgesOf[c].size() != end - first) continue;
    bool alone = true;
    for (size_t si = first; si < end && alone; ++si) alone = fSegments[si].Splits.empty();
    for (int32_t i : edgesOf[c])
      alone = alone && owner[fEdges[i].V0] == int32_t(c) && owner[fEdges[i].V1] == int32_t(c) &&
              fKeep[i] == fKeep[edgesOf[c].front()];
    if (!alone) continue;
    if (fKeep[edgesOf[c].front()] == 0) {
      for (int32_t i : edgesOf[c]) fKeep[i] = 0;
      continue;
    }
    double area2 = 0;
    for (int32_t i : edgesOf[c]) {
      const V a = fEdges[i].Cubic.C[0], b = fEdges[i].Cubic.C[1], d = fEdges[i].Cubic.C[2], f = fEdges[i].Cubic.C[3];
      area2 += (6 * Cross(a, b) + 3 * Cross(a, d) + Cross(a, f) + 3 * Cross(b, d) + 3 * Cross(b, f) + 6 * Cross(d, f)) / 10;
    }
    kept.push_back({c, area2});
  }
  if (kept.empty()) return;
  // An enclosing contour is larger than what it encloses.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const TWhole& a, const TWhole& b) { return std::fabs(a.Area2) > std::fabs(b.Area2); });
  // The result so far: the traced edges; each whole contour joins it once
  // its direction is chosen.
  std::vector<int8_t> directions(fKeep.begin(), fKeep.end());
  for (const TWhole& w : kept)
    for (int32_t i : edgesOf[w.Contour]) directions[i] = 0;
  // The operands' own windings, for the role each contour plays among them.
  std::vector<int8_t> operands(fEdges.size(), 0);
  for (size_t i = 0; i < fEdges.size(); ++i)
    if (fEdges[i].Alive) operands[i] = int8_t(std::clamp(fEdges[i].Weight, -127, 127));
  for (const TWhole& w : kept) {
    const std::vector<int32_t>& edges = edgesOf[w.Contour];
    const int8_t wanted = fKeep[edges.front()];
    // The arrangement turns the contour so that it runs the result's way
    // round an island, the other way round a hole.
    const bool clockwiseForward = w.Area2 <= 0;
    const bool island = ((wanted > 0) == clockwiseForward) == fClockwise;
    // The winding of the rest of the result along the contour (nothing
    // else meets it, so it is the same all along), and inside the contour
    // when it runs forward (a +X ray counts a clockwise contour +1).
    const V on = fEdges[edges.front()].Cubic.At(0);
    const int32_t around = RayWinding(on, true, -1, 0, &directions);
    const int32_t forwardInside = around + (clockwiseForward ? 1 : -1);
    const int32_t backwardInside = around - (clockwiseForward ? 1 : -1);
    // An island of the operands stays one in the result (and a hole one),
    // and then keeps its own direction wherever that fills the same. One
    // whose role changed (a hole of one operand inside another, the island
    // of an exclusion) has only the result's direction to go by.
    for (int32_t i : edges) operands[i] = 0;
    const int32_t operandsAround = RayWinding(on, true, -1, 0, &operands);
    for (int32_t i : edges) operands[i] = 1;
    const int32_t operandsInside = operandsAround + (clockwiseForward ? 1 : -1);
    const bool operandIsland = std::abs(operandsInside) > std::abs(operandsAround);
    int8_t direction = wanted;
    if (operandIsland == island) {
      if (island ? forwardInside != 0 : forwardInside == 0)
        direction = 1;
      else if (island ? backwardInside != 0 : backwardInside == 0)
        direction = -1;
    }
    for (int32_t i : edges) {
      directions[i] = direction;
      fKeep[i] = 0;
    }
    auto copy = std::make_unique<TContour>(fInputs[w.Contour]->BezierCurve());
    copy->Assign(*fInputs[w.Contour]);
    if (direction < 0) copy->ChangeDirection();
    aResult.Contours.push_back(std::move(copy));
    aResult.Origins.push_back({fSourceIndex[w.Contour], direction < 0});
    fResultContour.push_back(int32_t(w.Contour));
  }
}

struct THalf {
  int32_t Edge;
  bool Forward;
};

void TArrangement::Link(TArrangementResult& aResult) {
  std::vector<std::vector<THalf>> out(fVertices.size());
  fKeptAt.assign(fVertices.size(), 0);
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    if (fKeep[i] == 0) continue;
    ++fKeptAt[fEdges[i].V0];
    ++fKeptAt[fEdges[i].V1];
    const bool fw = fKeep[i] > 0;
    out[fw ? fEdges[i].V0 : fEdges[i].V1].push_back({i, fw});
  }
  auto startOf = [&](const THalf& h) { return h.Forward ? fEdges[h.Edge].V0 : fEdges[h.Edge].V1; };
  auto endOf = [&](const THalf& h) { return h.Forward ? fEdges[h.Edge].V1 : fEdges[h.Edge].V0; };
  // The direction leaving the start of a half edge, and (for ties) towards a point further on.
  auto leaving = [&](const THalf& h, double aAt) {
    const TCubic& c = fEdges[h.Edge].Cubic;
    const V p0 = h.Forward ? c.C[0] : c.C[3];
    V d = h.Forward ? c.Derivative(aAt) : c.Derivative(1 - aAt) * -1;
    if (aAt > 0 || Dot(d, d) < 1e-18) d = c.At(h.Forward ? std::max(aAt, 0.02) : 1 - std::max(aAt, 0.02)) - p0;
    return d;
  };
  auto arriving = [&](const THalf& h) {
    const TCubic& c = fEdges[h.Edge].Cubic;
    V d = h.Forward ? c.Derivative(1) : c.Derivative(0) * -1;
    if (Dot(d, d) < 1e-18) d = h.Forward ? c.C[3] - c.At(0.98) : c.C[0] - c.At(0.02);
    return d;
  };
  // The angle from back to d towards the selected side (counter-clockwise
  // for clockwise results), in (0, 2 pi]: the first edge met is the one that
  // keeps the selected region on its side.
  auto turn = [&](V back, V d) {
    const double a = std::atan2(fClockwise ? Cross(back, d) : -Cross(back, d), Dot(back, d));
    return a <= 1e-12 ? a + 2 * M_PI : a;
  };
  std::vector<bool> used(fEdges.size(), false);
  for (int32_t i = 0; i < int32_t(fEdges.size()); ++i) {
    if (fKeep[i] == 0 || used[i]) continue;
    fCheck();
    std::vector<std::pair<int32_t, bool>> loop;
    THalf h{i, fKeep[i] > 0};
    const int32_t start = startOf(h);
    for (;;) {
      used[h.Edge] = true;
      loop.emplace_back(h.Edge, h.Forward);
      const int32_t v = endOf(h);
      if (v == start) break;
      const V back = arriving(h) * -1;
      int best = -1;
      double bestTurn = 1e300, bestTie = 1e300;
      for (int k = 0; k < int(out[v].size()); ++k) {
        const THalf& c = out[v][k];
        if (used[c.Edge]) continue;
        const double a = turn(back, leaving(c, 0));
        const double tie = turn(back, leaving(c, 0.05));
        if (a < bestTurn - 1e-9 || (a < bestTurn + 1e-9 && tie < bestTie)) {
          best = k;
          bestTurn = a;
          bestTie = tie;
        }
      }
      if (best < 0) break;  // open: closed straight back to the start below
      h = out[v][best];
    }
    // Split where the loop passes a vertex twice.
    std::vector<std::pair<int32_t, bool>> stack;
    std::vector<int32_t> at;  // vertex at the start of each stacked half edge
    std::unordered_map<int32_t, size_t> seen;
    for (const auto& he : loop) {
      const THalf hh{he.first, he.second};
      const int32_t s = startOf(hh);
      auto it = seen.find(s);
      if (it != seen.end() && it->second < stack.size()) {
        // The erasing below takes it with it.
        const size_t from = it->second;
        std::vector<std::pair<int32_t, bool>> piece(stack.begin() + long(from), stack.end());
        for (size_t k = from; k < at.size(); ++k) seen.erase(at[k]);
        stack.resize(from);
        at.resize(from);
        Emit(piece, aResult);
      }
      seen[s] = stack.size();
      stack.push_back(he);
      at.push_back(s);
    }
    Emit(stack, aResult);
  }
}

void TArrangement::Emit(const std::vector<std::pair<int32_t, bool>>& aLoop, TArrangementResult& aResult) {
  if (aLoop.empty()) return;
  // Neighbouring pieces of one input segment are joined again.
  // Not where other kept edges meet the vertex: contours that touch there
  // keep the point in common.
  auto joins = [&](const std::pair<int32_t, bool>& a, const std::pair<int32_t, bool>& b) {
    const TEdge &ea = fEdges[a.first], &eb = fEdges[b.first];
    if (ea.Segment != eb.Segment || a.second != b.second) return false;
    if (fKeptAt[a.second ? ea.V1 : ea.V0] != 2) return false;
    return a.second ? ea.T1 == eb.T0 : ea.T0 == eb.T1;
  };
  const size_t n = aLoop.size();
  size_t first = 0;
  while (first < n && joins(aLoop[(first + n - 1) % n], aLoop[first])) ++first;
  if (first == n) first = 0;
  auto c = std::make_unique<TContour>(fKind);
  std::vector<std::pair<V, bool>> pts;
  for (size_t k = 0; k < n;) {
    const auto& he = aLoop[(first + k) % n];
    const TEdge& e = fEdges[he.first];
    double t0 = e.T0, t1 = e.T1;
    int32_t v0 = he.second ? e.V0 : e.V1, v1 = he.second ? e.V1 : e.V0;
    size_t used = 1;
    while (k + used < n && joins(aLoop[(first + k + used - 1) % n], aLoop[(first + k + used) % n])) {
      const TEdge& f = fEdges[aLoop[(first + k + used) % n].first];
      if (he.second) {
        t1 = f.T1;
        v1 = f.V1;
      } else {
        t0 = f.T0;
        v1 = f.V0;
      }
      ++used;
    }
    V p[4];
    if (used == 1) std::copy(e.P, e.P + 4, p);
    else {
      SubSegment(fSegments[e.Segment], t0, t1, p);
      p[0] = fVertices[he.second ? v0 : v1];
      p[e.Degree] = fVertices[he.second ? v1 : v0];
    }
    if (!he.second) std::reverse(p, p + e.Degree + 1);
    pts.emplace_back(p[0], true);
    for (int i = 1; i < e.Degree; ++i) pts.emplace_back(p[i], false);
    k += used;
  }
  // The implied on-curve points of quadratic input stay implied.
  std::vector<bool> implied(pts.size(), false);
  {
    size_t idx = 0;
    for (size_t k = 0; k < n;) {
      const auto& he = aLoop[(first + k) % n];
      const TEdge& e = fEdges[he.first];
      size_t used = 1;
      while (k + used < n && joins(aLoop[(first + k + used - 1) % n], aLoop[(first + k + used) % n])) ++used;
      implied[idx] = fVertexImplied[he.second ? e.V0 : e.V1];
      idx += size_t(e.Degree);
      k += used;
    }
  }
  const size_t m = pts.size();
  for (size_t i = 0; i < m; ++i) {
    const auto& [p, on] = pts[i];
    if (on && implied[i] && fKind == TBezierCurve::bcQuadraticTTF) {
      const auto& a = pts[(i + m - 1) % m];
      const auto& b = pts[(i + 1) % m];
      if (!a.second && !b.second && Dist2(LerpPoint(a.first, b.first, 0.5), p) < 1e-18) continue;
    }
    c->AddNewPointDouble(p.x, p.y, on);
  }
  aResult.Contours.push_back(std::move(c));
  aResult.Origins.push_back({});
  int32_t from = fSegments[fEdges[aLoop.front().first].Segment].Contour;
  for (const auto& he : aLoop) from = std::min(from, fSegments[fEdges[he.first].Segment].Contour);
  fResultContour.push_back(from);
}

void TArrangement::SortBySource(TArrangementResult& aResult) {
  std::vector<size_t> order(aResult.Contours.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fResultContour[a] < fResultContour[b]; });
  std::vector<std::unique_ptr<TContour>> contours;
  std::vector<TArrangementResult::TOrigin> origins;
  for (size_t k : order) {
    contours.push_back(std::move(aResult.Contours[k]));
    origins.push_back(aResult.Origins[k]);
  }
  aResult.Contours = std::move(contours);
  aResult.Origins = std::move(origins);
}

TArrangementResult TArrangement::Run(const std::vector<const TContour*>& aSource) {
  TArrangementResult result;
  bool haveKind = false;
  for (const TContour* c : aSource) {
    if (c->Count() == 0) continue;
    if (haveKind && c->BezierCurve() != fKind) throw Exception(kErrorMixedCurves);
    fKind = c->BezierCurve();
    haveKind = true;
  }
  int32_t index = 0;
  for (size_t k = 0; k < aSource.size(); ++k)
    if (aSource[k]->Count() > 0) {
      fInputs.push_back(aSource[k]);
      fSourceIndex.push_back(int32_t(k));
      ReadContour(*aSource[k], index++);
    }
  FindCrossings(result);
  if (result.TooManyCrossings) return result;
  BuildVertices();
  BuildEdges();
  MergeCoincidentEdges();
  Classify();
  KeepWholeContours(result);
  Link(result);
  SortBySource(result);
  return result;
}

}  // namespace

TArrangementResult CombineOutlines(const std::vector<const TContour*>& aSource, TMSIOperation aOperation,
                                   const std::function<void()>& aCheckTimeout) {
  TArrangement a(aOperation, aCheckTimeout);
  return a.Run(aSource);
}

}  // namespace vf
