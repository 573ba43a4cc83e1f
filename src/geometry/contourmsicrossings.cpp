// The list of working contours: sharing, crossing insertion as linked point
// pairs and the splitting of self-intersecting contours.
#include <algorithm>
#include <cmath>

#include "foundation/format.h"
#include "geometry/contourmsi.h"
#include "geometry/intersecting.h"

namespace vf {

using ST = TSegmentType;

uint64_t EffectiveBooleanTimeout(uint64_t aTimeout) {
  return aTimeout == 0 || aTimeout >= kBooleanMaxTimeout ? kBooleanMaxTimeout : aTimeout;
}

void RaiseBooleanError(const char* aCode) { throw Exception(SafeFormat(kErrorTooComplex, {aCode})); }

TContourMSIList::TContourMSIList(uint64_t aTimeout)
    : fTimeout(EffectiveBooleanTimeout(aTimeout)), fStart(std::chrono::steady_clock::now()) {}

TContourMSIList::~TContourMSIList() { Clear(); }

// The list takes a share in the contour. A new contour starts with a count of 0, so adding it here
// makes the list its owner, and the same object may sit in several lists.
void TContourMSIList::Add(TContourMSI* aValue) {
  ++aValue->RefCount;
  ContourList.push_back(aValue);
}

void TContourMSIList::Add(const TContour& aContour) {
  auto* c = new TContourMSI(aContour.BezierCurve());
  c->Assign(aContour);
  Add(c);
}

// Shares the contour objects instead of copying them, so a later change to their points shows in
// both lists.
void TContourMSIList::Append(const TContourMSIList& aSource) {
  for (TContourMSI* c : aSource.ContourList) Add(c);
}

void TContourMSIList::ListCopy(const TContourMSIList& aSource) {
  // Without this test, Clear could free the very contours that Append is about to read.
  if (&aSource == this) return;
  Clear();
  Append(aSource);
}

// Gives up one share and frees the contour with the last one. Indexes above aIndex move down by
// one, so loops that delete run from the end.
void TContourMSIList::Delete(int32_t aIndex) {
  TContourMSI* c = ContourList.at(aIndex);
  ContourList.erase(ContourList.begin() + aIndex);
  if (--c->RefCount <= 0) delete c;
}

void TContourMSIList::Clear() {
  while (!ContourList.empty()) Delete(Count() - 1);
}

int32_t TContourMSIList::IndexOf(const TContourMSI* aContour) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (ContourList[i] == aContour) return i;
  return -1;
}

void TContourMSIList::AddToContours(TOutlineContours& aContours) const {
  for (const TContourMSI* c : ContourList) {
    auto plain = std::make_unique<TContour>(c->BezierCurve());
    for (int32_t i = 0; i < c->Count(); ++i) {
      const TTrueTypePointMSI* p = (*c)[i];
      // Points flagged as virtual are not written to the plain contour, which is why PointAt marks
      // a point real once a crossing depends on it.
      if (!p->IsVirtual()) plain->AddNewPointDouble(p->Coordinate.X, p->Coordinate.Y, p->OnCurve);
    }
    aContours.Add(std::move(plain));
  }
}

void TContourMSIList::CheckTimeout() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart).count();
  // The comparison is strict, so with a budget of 5000 an elapsed time of exactly 5000 ms still
  // passes.
  if (static_cast<uint64_t>(elapsed) > fTimeout) RaiseBooleanError("E8140");
}

// --- crossing insertion

namespace {

// The state of one search for the crossings of one segment of contour A.
class TContourMSIIterationIntersecting {
public:
  TCoordinateList TheIntersectingPoints;
  // Places where the outlines meet without crossing. Their points are linked too, but they do not
  // set Intersecting.
  TCoordinateList TouchingPoints;
  // A snapshot of the segment of contour A. Its coordinates and indexes are out of date once
  // points are inserted into it, hence Changed.
  TContourMSISegment Segment;
  bool Intersecting = false;
  bool SimilarCurve = false;
  bool Changed = false;  // points were inserted into the current segment

  void Init() {
    TheIntersectingPoints.clear();
    TouchingPoints.clear();
    Intersecting = SimilarCurve = Changed = false;
  }

  void ProcessSegmentPair(const TContourMSISegment& S, bool& aAbort);

private:
  void EqualUnconnected(const TContourMSISegment& S);
  TTrueTypePointMSI* PointAt(const TContourMSISegment& aSeg, const TCoordinatePoint& aX, double aT, bool aExactEnd);
  void Link(const TCoordinatePoint& aX, double aT1, double aT2, const TContourMSISegment& aSeg1,
            const TContourMSISegment& aSeg2, bool aExact1, bool aExact2);
  void ProcessMatch(const TCoordinatePoint& aX, const TContourMSISegment& aSeg1, const TContourMSISegment& aSeg2);
};

// The crossing searches report the parameter of a crossing as the middle of
// the flat piece it was found on, which may be a few thousandths away from
// the crossing point itself. Split there, the new control points would not
// fit the crossing point, and near-tangent crossings a few hundredths apart
// would get pieces that bulge across the other outline. The parameter is
// moved to the place on the curve nearest the crossing point.
double ParameterNearest(const TContourMSISegment& aSeg, const TCoordinatePoint& aX, double aT) {
  auto distance = [&](double t) {
    const TCoordinatePoint p = aSeg.SegmentType == ST::stQuadratic ? QuadraticPointAt(aSeg.ToBezierRecQuadratic(), t)
                                                                   : CubicPointAt(aSeg.ToBezierRecCubic(), t);
    return (p.X - aX.X) * (p.X - aX.X) + (p.Y - aX.Y) * (p.Y - aX.Y);
  };
  // The window reaches 0.01 to each side and is cut off at the ends of the curve: for aT = 0.995
  // it runs from 0.985 to 1.
  double lo = std::max(0.0, aT - 0.01), hi = std::min(1.0, aT + 0.01);
  // Each round drops the third of the window next to the farther probe. Shrinking 0.02 to 1e-12
  // takes about 59 rounds, so the limit of 60 is just enough.
  for (int k = 0; k < 60 && hi - lo > 1e-12; ++k) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (distance(a) < distance(b)) hi = b;
    else lo = a;
  }
  const double t = (lo + hi) / 2;
  // The search assumes a single minimum in the window; if it ended farther away than the reported
  // parameter, that parameter is kept.
  return distance(t) <= distance(aT) ? t : aT;
}

// Links are stored on both points, each with the partner's contour, so the connection can be
// followed and tested from either side.
void ConnectPair(TTrueTypePointMSI* a, TContourMSI* ca, TTrueTypePointMSI* b, TContourMSI* cb) {
  a->ConnectToOtherContour(cb, b);
  b->ConnectToOtherContour(ca, a);
}

// Links end points that already coincide, which needs no new points and therefore sets neither
// Intersecting nor Changed. Neighbouring segments of one contour can share a point object, and a
// point must not be linked to itself.
void TContourMSIIterationIntersecting::EqualUnconnected(const TContourMSISegment& S) {
  const TContourMSISegment& T = Segment;
  TTrueTypePointMSI* tp[2] = {T.PointMSIFirst, T.PointMSILast};
  TTrueTypePointMSI* sp[2] = {S.PointMSIFirst, S.PointMSILast};
  for (TTrueTypePointMSI* a : tp)
    for (TTrueTypePointMSI* b : sp)
      if (a && b && a != b && a->IsEqual(*b) && !a->IsConnectedWithPoint(b)) ConnectPair(a, T.Source, b, S.Source);
}

// The point object of aSeg at aX: its end point when aX is there, otherwise
// new points that split the segment at aT.
TTrueTypePointMSI* TContourMSIIterationIntersecting::PointAt(const TContourMSISegment& aSeg, const TCoordinatePoint& aX,
                                                              double aT, bool aExactEnd) {
  // Only the end of the segment is tested. Start points are excluded from the search by
  // ProcessSegmentPair, so a meeting at a corner belongs to the segment that ends there.
  const bool atEnd = aExactEnd ? aX.IsEqual(aSeg.LastPoint()) : TIntersecting::SamePointEx(aX, aSeg.LastPoint());
  if (atEnd && aSeg.PointMSILast) {
    aSeg.PointMSILast->MarkReal();
    return aSeg.PointMSILast;
  }
  TContourMSI* c = aSeg.Source;
  // The position is looked up again instead of using FirstIndex, because the first PointAt call in
  // Link may have inserted points into this same contour.
  const int32_t first = c->IndexOf(aSeg.PointMSIFirst);
  if (first < 0) return nullptr;
  if (aSeg.Source == Segment.Source && aSeg.FirstIndex == Segment.FirstIndex) Changed = true;
  // The new point takes the crossing coordinate itself, not the computed place on the curve, so
  // the linked points of both contours agree exactly.
  auto* x = new TTrueTypePointMSI(aX, true);
  if (aSeg.SegmentType == ST::stLine) {
    c->Insert(first + 1, x);
    return x;
  }
  // An implied end point lies midway between its neighbouring controls. The split moves a control,
  // so the end must become a stored point or it would shift with it.
  aSeg.PointMSIFirst->MarkReal();
  if (aSeg.PointMSILast) aSeg.PointMSILast->MarkReal();
  aT = ParameterNearest(aSeg, aX, aT);
  // The old control becomes the control of the second half and a new one is made for the first.
  // For (0,0), (10,20), (20,0) at 0.5 the new control is (5,10), the old one moves to (15,10) and
  // the crossing is (10,10).
  if (aSeg.SegmentType == ST::stQuadratic) {
    TTrueTypePointMSI* control = c->RealPoint(int64_t(first) + 1);
    const TCoordinatePoint &p0 = aSeg.fPoint1, &cp = aSeg.fPoint2, &p2 = aSeg.fPoint3;
    const TCoordinatePoint l{p0.X + aT * (cp.X - p0.X), p0.Y + aT * (cp.Y - p0.Y)};
    control->Coordinate = {cp.X + aT * (p2.X - cp.X), cp.Y + aT * (p2.Y - cp.Y)};
    c->Insert(first + 1, x);
    // Inserted at the same index as x and after it, so it ends up in front: start, new control,
    // crossing, old control.
    c->Insert(first + 1, new TTrueTypePointMSI(l, false));
    return x;
  }
  const TSplitCubic split = [&] {
    const TBezierCubic b = aSeg.ToBezierRecCubic();
    auto lerp = [](const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
      return TCoordinatePoint{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
    };
    const TCoordinatePoint ab = lerp(b.PointA, b.PointB, aT), bc = lerp(b.PointB, b.PointC, aT),
                           cd = lerp(b.PointC, b.PointD, aT), abc = lerp(ab, bc, aT), bcd = lerp(bc, cd, aT),
                           m = lerp(abc, bcd, aT);
    return TSplitCubic{b.PointA, ab, abc, m, bcd, cd, b.PointD};
  }();
  // The two existing controls are reused for the second half. The three insertions at one index
  // then run backwards, giving start, split[1], split[2], x, split[4], split[5].
  c->RealPoint(int64_t(first) + 1)->Coordinate = split[4];
  c->RealPoint(int64_t(first) + 2)->Coordinate = split[5];
  c->Insert(first + 1, x);
  c->Insert(first + 1, new TTrueTypePointMSI(split[2], false));
  c->Insert(first + 1, new TTrueTypePointMSI(split[1], false));
  return x;
}

void TContourMSIIterationIntersecting::Link(const TCoordinatePoint& aX, double aT1, double aT2,
                                            const TContourMSISegment& aSeg1, const TContourMSISegment& aSeg2,
                                            bool aExact1, bool aExact2) {
  TTrueTypePointMSI* a = PointAt(aSeg1, aX, aT1, aExact1);
  TTrueTypePointMSI* b = PointAt(aSeg2, aX, aT2, aExact2);
  // An existing link means that an earlier pass dealt with this meeting. Returning before
  // ProcessMatch leaves Intersecting unset, which lets the repeated search of a segment come to an
  // end.
  if (!a || !b || a == b || a->IsConnectedWithPoint(b)) return;
  ConnectPair(a, aSeg1.Source, b, aSeg2.Source);
  ProcessMatch(aX, aSeg1, aSeg2);
}

// Builds the corner an outline makes at x from the place before it, x itself and the place after
// it, going to the neighbouring segment when x is an end point. Inside a curve there is no corner
// and the result is false.
bool CornerOf(const TContourMSISegment& s, const TCoordinatePoint& x, TCrossArea& aArea) {
  const bool atStart = x.IsEqual(s.Point1()), atEnd = x.IsEqual(s.LastPoint());
  if (s.SegmentType == ST::stLine) {
    if (atStart) aArea = {s.GetPrevSegment().PointCloseToEnd(), x, s.Point2()};
    else if (atEnd) aArea = {s.PointCloseToEnd(), x, s.GetNextSegment().PointCloseToStart()};
    else aArea = {s.Point1(), x, s.Point2()};
    return true;
  }
  if (atStart) aArea = {s.GetPrevSegment().PointCloseToEnd(), x, s.PointCloseToStart()};
  else if (atEnd) aArea = {s.PointCloseToEnd(), x, s.GetNextSegment().PointCloseToStart()};
  else return false;
  return true;
}

void TContourMSIIterationIntersecting::ProcessMatch(const TCoordinatePoint& aX, const TContourMSISegment& aSeg1,
                                                    const TContourMSISegment& aSeg2) {
  TCrossArea c1, c2;
  // A touch needs a corner on both sides; when either is missing, the meeting counts as a
  // crossing.
  if (CornerOf(aSeg1, aX, c1) && CornerOf(aSeg2, aX, c2) && TIntersecting::TouchingCrossAreas(c1, c2)) {
    TouchingPoints.AddCoordinateUnique(aX);
    return;
  }
  Intersecting = true;
  TheIntersectingPoints.AddCoordinateUnique(aX);
}

void TContourMSIIterationIntersecting::ProcessSegmentPair(const TContourMSISegment& S, bool& aAbort) {
  const TContourMSISegment& T = Segment;
  TCoordinateList excludes;
  if (T.Source == S.Source) {
    // A segment is not compared with itself, and neighbours in the same contour naturally share an
    // end point, which must not be reported as a crossing.
    if (T.FirstIndex == S.FirstIndex) return;
    if (T.FirstIndex == S.LastIndex) excludes.AddCoordinateUnique(T.Point1());
    if (T.LastIndex == S.FirstIndex) excludes.AddCoordinateUnique(T.LastPoint());
  }
  EqualUnconnected(S);
  auto exclude = [&](const TTrueTypePointMSI* p) {
    if (p && !excludes.HasEqual(p->Coordinate)) excludes.push_back(p->Coordinate);
  };
  // Excluding both start points also keeps an inserted crossing from being found again, since it
  // is the start of the piece that follows it.
  exclude(T.PointMSIFirst);
  exclude(S.PointMSIFirst);

  const ST tk = T.SegmentType, sk = S.SegmentType;
  if ((tk == ST::stQuadratic && sk == ST::stCubic) || (tk == ST::stCubic && sk == ST::stQuadratic))
    throw Exception(kErrorMixedCurves);
  if (tk == ST::stLine && sk == ST::stLine) {
    TCoordinatePoint x;
    // The parameters are 0 because PointAt splits a line without using them.
    if (TIntersecting::IntersectingLines(T.ToLine(), S.ToLine(), excludes, x)) Link(x, 0, 0, T, S, false, false);
  } else if (tk == ST::stLine || sk == ST::stLine) {
    const TContourMSISegment& line = tk == ST::stLine ? T : S;
    const TContourMSISegment& curve = tk == ST::stLine ? S : T;
    TIntersectingLineBezier r;
    if (curve.SegmentType == ST::stQuadratic)
      TIntersecting::IntersectingBezierWithDoubleLine(curve.ToBezierRecQuadratic(), line.ToLine(), excludes,
                                                      TheIntersectingPoints, r);
    else if (curve.SegmentType == ST::stCubic)
      TIntersecting::IntersectingBezierCubicWithDoubleLine(curve.ToBezierRecCubic(), line.ToLine(), excludes,
                                                           TheIntersectingPoints, r);
    if (r.FoundIt()) {
      // Only the first match is used, because inserting it changes the curve and makes the other
      // parameters stale. Further crossings are found when the segment is read again.
      const auto& m = r.Match.front();
      const bool exactCurve = curve.SegmentType == ST::stQuadratic;
      // Link expects T before S, so the parameters and the end tests swap places when the curve is
      // T.
      if (&line == &T) Link(m.CrossPoint, 0, m.CrossT, T, S, false, exactCurve);
      else Link(m.CrossPoint, m.CrossT, 0, T, S, exactCurve, false);
    }
  } else if (tk == ST::stQuadratic || tk == ST::stCubic) {
    TIntersectingBeziers r;
    if (tk == ST::stQuadratic)
      TIntersecting::IntersectingBeziers(T.ToBezierRecQuadratic(), S.ToBezierRecQuadratic(), excludes,
                                         TheIntersectingPoints, r);
    else
      TIntersecting::IntersectingBeziersCubic(T.ToBezierRecCubic(), S.ToBezierRecCubic(), excludes,
                                              TheIntersectingPoints, r);
    if (r.FoundIt()) {
      const auto& m = r.Match.front();
      Link(m.CrossPoint, m.CrossT1, m.CrossT2, T, S, false, false);
    }
  }
  // Stops the walk over the other contour, whose points may have moved or whose partner segment T
  // is no longer current.
  aAbort = Intersecting || Changed;
}

}  // namespace

bool TContourMSIList::PrepairConnectionsBetweenTwoContours(TContourMSI* aContourA, TContourMSI* aContourB,
                                                           int32_t aMaxCount, bool aOpen) {
  TContourMSIIterationIntersecting it;
  for (int32_t idx = 0; idx < aContourA->Count();) {
    CheckTimeout();
    const int32_t start = idx;
    const TContourMSISegment seg = aContourA->ReadSegment(idx);
    // For an open contour, the segment whose reading reaches the end of the list is the closing
    // one and is left out.
    if (aOpen && idx >= aContourA->Count()) break;
    if (seg.SegmentType == ST::stLine || seg.IsCurve()) {
      it.Init();
      it.Segment = seg;
      aContourB->IterateSegments([&](const TContourMSISegment& s, bool& abort) { it.ProcessSegmentPair(s, abort); });
      // Reads the same place again, now a shorter segment if it was split, until a pass finds
      // nothing new. The point limit below stops this from growing without end.
      if (it.Intersecting || it.Changed) idx = start;
    }
    if (aContourB->Count() > aMaxCount || aContourA->Count() > aMaxCount) return false;
  }
  return true;
}

// --- splitting self-intersecting contours

bool TContourMSIList::SplitPiece(int32_t aIndex, int aDepth) {
  TContourMSI* c = ContourList.at(aIndex);
  // The contour is compared with itself and may at most double its points: with 10 at the start,
  // more than 20 gives false.
  if (!PrepairConnectionsBetweenTwoContours(c, c, 2 * c->Count(), false)) return false;
  int32_t i = 0, j = -1;
  for (; i < c->Count(); ++i) {
    j = c->GetIndexOfEqualPoint(*c, i, true);
    if (j >= 0) break;
  }
  if (j < 0) return true;
  if (j < i) std::swap(i, j);
  auto* piece1 = new TContourMSI(c->BezierCurve());
  auto* piece2 = new TContourMSI(c->BezierCurve());
  const int32_t n = c->Count();
  // Each piece keeps one of the two coincident points and closes there. With 8 points, i = 2 and j
  // = 5, the first piece gets 2, 3, 4 and the second 5, 6, 7, 0, 1.
  for (int32_t k = i; k < j; ++k) piece1->Add((*c)[k]);
  for (int32_t k = j; k != i; k = (k + 1) % n) piece2->Add((*c)[k]);
  piece1->InsertImpliedPoints();
  piece2->InsertImpliedPoints();
  Add(piece1);
  Add(piece2);
  // The original goes only after both pieces hold their shares in its points; deleted earlier, it
  // could take those points with it.
  Delete(aIndex);
  // Limits the recursion; pieces at this depth stay in the list as they are.
  if (aDepth > 200) return true;
  CheckTimeout();
  SplitPiece(Count() - 1, aDepth + 1);
  // The piece at Count-2 before the first recursion may have moved; find it again.
  const int32_t at = IndexOf(piece1);
  if (at >= 0) SplitPiece(at, aDepth + 1);
  return true;
}

bool TContourMSIList::SplitSelfIntersectingContour(int32_t aIndex) { return SplitPiece(aIndex, 0); }

bool TContourMSIList::SplitSelfIntersectingContours() {
  // Runs downwards because a split appends its pieces and removes the original, which leaves lower
  // indexes untouched. SplitPiece handles the new pieces itself. On false, the contours split so
  // far remain split.
  for (int32_t idx = Count() - 1; idx >= 0; --idx)
    if (!SplitSelfIntersectingContour(idx)) return false;
  for (int32_t idx = Count() - 1; idx >= 0; --idx)
    if (ContourList[idx]->Count() < 3) Delete(idx);
  // The links still name contours that the splitting has deleted, so they must go before the list
  // is used further.
  for (TContourMSI* c : ContourList) c->ClearConnections();
  return true;
}

}  // namespace vf
