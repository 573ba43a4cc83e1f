// The contour model: ownership, point access, bookkeeping and the two streams.
#include "geometry/contour.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "geometry/intersecting.h"

namespace vf {

TContour::TContour(TBezierCurve aBezierCurve) : TPointObjectList(aBezierCurve) {}

// Clear has to run while fStore still exists, because it asks the store which points are foreign.
TContour::~TContour() { Clear(); }

// The list's own Add and Insert bring points from outside; the contour's own
// appends and inserts take their points from the store and bypass them.
void TContour::Notify(TTrueTypePoint* aItem, TListNotification aAction) {
  switch (aAction) {
    case TListNotification::lnAdded:
      if (!fStore.Holds(aItem)) ++fForeignPoints;
      break;
    case TListNotification::lnExtracted:
    case TListNotification::lnDeleted:
      // A point in the store is never deleted singly; its place goes back to the store. Only a
      // foreign point reaches the lines below, where extraction leaves it alive and deletion frees
      // it if the list owns its objects. The zero test spares the lookup in the usual case.
      if (fForeignPoints == 0 || fStore.Holds(aItem)) {
        fStore.Release(aItem);
        break;
      }
      --fForeignPoints;
      if (aAction == TListNotification::lnDeleted && fOwnsObjects) delete aItem;
      break;
  }
}

TTrueTypePoint* TContour::NewPoint(const TTrueTypePoint& aValue) {
  // Room in the list is made before the store hands out a point, so a failed allocation here
  // cannot leave a stored point that the list does not name. Doubling from 16 keeps repeated
  // appends from reallocating each time.
  if (fItems.size() == fItems.capacity()) fItems.reserve(std::max<size_t>(16, fItems.size() * 2));
  return fStore.New(aValue);
}

void TContour::Clear() {
  // Foreign points must go first, while the list still names them and the store can still tell
  // them apart. Without ownership they are left to whoever holds them.
  if (fForeignPoints > 0 && fOwnsObjects)
    for (TTrueTypePoint* p : fItems)
      if (!fStore.Holds(p)) delete p;
  fForeignPoints = 0;
  fItems.clear();
  fStore.Clear();
}

void TContour::EmptyKeepingRoom() {
  if (fForeignPoints > 0) return Clear();
  fItems.clear();
  fStore.Empty();
}

void TContour::Reserve(int32_t aCount) {
  if (aCount <= 0) return;
  // aCount is the number of further points, not the total: with 10 points, Reserve(5) asks for 15
  // list entries and 5 places in the store.
  fItems.reserve(fItems.size() + aCount);
  fStore.Reserve(static_cast<size_t>(aCount));
}

void TContour::PackPoints() {
  // Foreign points lie outside the store's blocks, so a contour holding even one is left as it is.
  if (fForeignPoints > 0 || fItems.IsRun()) return;
  fStore.Pack(fItems.MutableData(), fItems.size());
  fItems.shrink_to_fit();
  HoldAsRun();
}

void TContour::HoldAsRun() {
  const size_t n = fItems.size();
  if (n == 0 || fItems.IsRun()) return;
  TTrueTypePoint* first = fItems[0];
  // The addresses must be consecutive in list order. Points that fill one block but were reversed
  // in the list do not qualify and stay a list of pointers.
  for (size_t i = 1; i < n; ++i)
    if (fItems[i] != first + i) return;
  fItems.AssignRun(first, n);
}

// Replaces the list without releasing what it held, so callers use it only on an empty or just
// cleared contour, and they must fill all aCount points.
TTrueTypePoint* TContour::NewRun(size_t aCount) {
  TTrueTypePoint* first = fStore.NewRun(aCount);
  fItems.AssignRun(first, aCount);
  return first;
}

void TContour::AddPoints(const TTrueTypePoint* aPoints, int32_t aCount) {
  if (aCount <= 0) return;
  if (fItems.empty()) {
    std::copy(aPoints, aPoints + aCount, NewRun(static_cast<size_t>(aCount)));
    return;
  }
  Reserve(aCount);
  for (int32_t i = 0; i < aCount; ++i) fItems.push_back(fStore.New(aPoints[i]));
}

TTrueTypePoint* TContour::Extract(int32_t aIndex) {
  TTrueTypePoint* item = Items(aIndex);
  if (fForeignPoints > 0 && !fStore.Holds(item)) return TPointObjectList::Extract(aIndex);
  // The store keeps the place for the next point; the caller gets a copy.
  auto copy = std::make_unique<TTrueTypePoint>(*item);
  // The copy is taken before this call, because Notify then returns the place to the store. The
  // caller must delete the copy, and its address differs from that of the point in the list.
  TPointObjectList::Extract(aIndex);
  return copy.release();
}

// --- construction and copying

void TContour::Assign(const TContour& aSource) { CopyPoints(aSource, true); }

void TContour::AssignStored(const TContour& aSource) { CopyPoints(aSource, false); }

void TContour::CopyPoints(const TContour& aSource, bool aWithFlags) {
  // Clearing would destroy the source if it were this contour. Kind and closedness are taken over
  // even from an empty source.
  if (&aSource == this) return;
  Clear();
  fBezierCurve = aSource.BezierCurve();
  fClosed = aSource.Closed();
  if (aSource.Count() == 0) return;
  TTrueTypePoint* first = NewRun(static_cast<size_t>(aSource.Count()));
  // Without flags each point is built anew from its coordinate and on-curve state, and all else
  // takes its default.
  for (const TTrueTypePoint* p : aSource.fItems) *first++ = aWithFlags ? *p : TTrueTypePoint(p->Coordinate, p->OnCurve);
}

void TContour::AssignReversed(const TContour& aSource) {
  if (&aSource == this) return ChangeDirection();
  const size_t n = aSource.fItems.size();
  // The points go where the old ones lay when the first block holds them
  // all (a cubic contour made quadratic often has no more points): nothing
  // is allocated, and the contour keeps no more memory than before.
  TTrueTypePoint* first = fForeignPoints == 0 ? fStore.Recycle(n) : nullptr;
  if (first) {
    fItems.AssignRun(first, n);
  } else {
    Clear();
    if (n > 0) first = NewRun(n);
  }
  fBezierCurve = aSource.BezierCurve();
  fClosed = aSource.Closed();
  if (n == 0) return;
  // The order ChangeDirection gives: reversed, and a closed contour keeps
  // its first point first.
  if (n < 2) {
    first[0] = *aSource.fItems[0];
  } else if (fClosed) {
    first[0] = *aSource.fItems[0];
    // Points 0 1 2 3 become 0 3 2 1 when closed, and 3 2 1 0 in the open case below.
    for (size_t k = 1; k < n; ++k) first[k] = *aSource.fItems[n - k];
  } else {
    for (size_t k = 0; k < n; ++k) first[k] = *aSource.fItems[n - 1 - k];
  }
}

bool TContour::Equals(const TContour& aOther) const {
  const int32_t n = Count();
  if (n == 0 || n != aOther.Count() || BezierCurve() != aOther.BezierCurve()) return false;
  auto same = [](const TTrueTypePoint* a, const TTrueTypePoint* b) {
    return a->OnCurve == b->OnCurve && RoundHalfEven(a->Coordinate.X) == RoundHalfEven(b->Coordinate.X) &&
           RoundHalfEven(a->Coordinate.Y) == RoundHalfEven(b->Coordinate.Y);
  };
  // Tries every starting point in both directions, so contours that differ only in where they
  // start or which way they run are equal. With four points and r = 1, forward reads 1 2 3 0 and
  // backward 1 0 3 2. Empty contours are never equal, and closedness is not compared.
  for (int32_t r = 0; r < n; ++r) {
    bool forward = true, backward = true;
    for (int32_t k = 0; k < n && (forward || backward); ++k) {
      forward = forward && same(fItems[(r + k) % n], aOther[k]);
      backward = backward && same(fItems[(n + r - k) % n], aOther[k]);
    }
    if (forward || backward) return true;
  }
  return false;
}

// --- appending and inserting

TTrueTypePoint* TContour::AddNewPoint(int32_t aX, int32_t aY, bool aOnCurve) {
  return AddNewCoordinatePoint({double(aX), double(aY)}, aOnCurve);
}
TTrueTypePoint* TContour::AddNewPointDouble(double aX, double aY, bool aOnCurve) {
  return AddNewCoordinatePoint({aX, aY}, aOnCurve);
}
TTrueTypePoint* TContour::AddNewCoordinatePoint(const TCoordinatePoint& aPoint, bool aOnCurve,
                                                TTrueTypePointFlags aFlags) {
  TTrueTypePoint value(aPoint, aOnCurve);
  value.Flags = aFlags;
  return AddCopy(value);
}
TTrueTypePoint* TContour::AddCopy(const TTrueTypePoint& aValue) {
  TTrueTypePoint* p = NewPoint(aValue);
  fItems.push_back(p);
  return p;
}
void TContour::AddCubic(const TBezierCubic& c) {
  // PointA is left out: it must already be the contour's last point.
  AddNewCoordinatePoint(c.PointB, false);
  AddNewCoordinatePoint(c.PointC, false);
  AddNewCoordinatePoint(c.PointD, true);
}
void TContour::AddCubicABC(const TBezierCubic& c) {
  // PointD is left out, since the next segment's PointA or the contour's first point supplies it;
  // adding it would double the joint.
  AddNewCoordinatePoint(c.PointA, true);
  AddNewCoordinatePoint(c.PointB, false);
  AddNewCoordinatePoint(c.PointC, false);
}

void TContour::AddFromContour(TContour& aContour) {
  if (&aContour == this) return;
  // The points keep their places: the blocks they lie in change hands.
  fItems.insert(fItems.end(), aContour.fItems.begin(), aContour.fItems.end());
  // The points now belong to this contour's store. The source must therefore forget them and its
  // foreign count, or both contours would free the same points.
  fStore.TakeOver(aContour.fStore);
  fForeignPoints += aContour.fForeignPoints;
  aContour.fForeignPoints = 0;
  aContour.fItems.clear();
  aContour.fOwnsObjects = false;
}

void TContour::MoveRangeTo(TContour& aContour, int32_t aStart, int32_t aEnd) {
  if (&aContour == this || aStart < 0 || aStart >= Count()) return;
  aEnd = std::clamp(aEnd, 0, Count());
  // aEnd is exclusive, and an end before the start wraps around: of 6 points, start 4 and end 2
  // move 4, 5, 0, 1. Extraction repeats at one index because the list closes up behind it. Stored
  // points arrive in aContour as foreign copies.
  if (aEnd >= aStart) {
    for (int32_t i = aStart; i < aEnd; ++i) aContour.Add(Extract(aStart));
    return;
  }
  const int32_t tail = Count() - aStart;
  for (int32_t i = 0; i < tail; ++i) aContour.Add(Extract(aStart));
  for (int32_t i = 0; i < aEnd; ++i) aContour.Add(Extract(0));
}

TTrueTypePoint* TContour::InsertNewPointDouble(int32_t aIndex, double aX, double aY, bool aOnCurve) {
  return InsertNewCoordinatePoint(aIndex, {aX, aY}, aOnCurve);
}
TTrueTypePoint* TContour::InsertNewCoordinatePoint(int32_t aIndex, const TCoordinatePoint& aPoint, bool aOnCurve) {
  // An index equal to Count appends. Checking before NewPoint means a refused insert takes nothing
  // from the store. InsertNewCoordinatePointBefore relies on this check for a point that is not in
  // the list.
  if (aIndex < 0 || aIndex > Count()) throw EArgumentOutOfRangeException("Argument out of range");
  TTrueTypePoint* p = NewPoint(TTrueTypePoint(aPoint, aOnCurve));
  fItems.insert(fItems.begin() + aIndex, p);
  return p;
}
TTrueTypePoint* TContour::InsertNewOnCurveCoordinatePoint(int32_t aIndex, const TCoordinatePoint& aPoint) {
  return InsertNewCoordinatePoint(aIndex, aPoint, true);
}
TTrueTypePoint* TContour::InsertNewCoordinatePointBefore(const TTrueTypePoint* aCurrent,
                                                         const TCoordinatePoint& aPoint, bool aOnCurve) {
  return InsertNewCoordinatePoint(IndexOf(aCurrent), aPoint, aOnCurve);
}
TTrueTypePoint* TContour::InsertNewCoordinatePointAfter(const TTrueTypePoint* aCurrent,
                                                        const TCoordinatePoint& aPoint, bool aOnCurve) {
  const int32_t i = IndexOf(aCurrent);
  // Needs its own check: a missing point's index of -1 plus 1 would be 0 and insert at the front
  // unnoticed.
  if (i < 0) throw EArgumentOutOfRangeException("Argument out of range");
  return InsertNewCoordinatePoint(i + 1, aPoint, aOnCurve);
}

// --- point access

TTrueTypePoint* TContour::PointBefore(int32_t aIndex) const { return aIndex - 1 < 0 ? Items(Count() - 1) : Items(aIndex - 1); }
TTrueTypePoint* TContour::PointAfter(int32_t aIndex) const { return aIndex + 1 >= Count() ? Items(0) : Items(aIndex + 1); }

int32_t TContour::NumberOfPointsInRange(int32_t aIndex1, int32_t aIndex2) const {
  const int32_t a = RealIndex(aIndex1), b = RealIndex(aIndex2);
  // Both ends count, and the range may pass the end of the list: with 10 points, 8 to 1 is 10 - 8
  // + 1 + 1 = 4.
  return b >= a ? b - a + 1 : Count() - a + b + 1;
}

bool TContour::NextNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const {
  for (int32_t k = 1; k < Count(); ++k)
    if (!RealPoint(int64_t(aIndexCur) + k)->Flags.Contains(TTrueTypePointFlag::ttpfMarkForDeletion)) {
      // The index is not wrapped: from point 4 of 5, with point 0 marked, the answer is 6, meaning
      // point 1. Callers must map it back into the list. On failure aIndex keeps its old value.
      aIndex = aIndexCur + k;
      return true;
    }
  return false;
}

bool TContour::PreviousNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const {
  for (int32_t k = 1; k < Count(); ++k)
    if (!RealPoint(int64_t(aIndexCur) - k)->Flags.Contains(TTrueTypePointFlag::ttpfMarkForDeletion)) {
      aIndex = aIndexCur - k;
      return true;
    }
  return false;
}

TPointInfo TContour::GetPointInfo(int32_t aIndex) const {
  const TTrueTypePoint* p = RealPoint(aIndex);
  TPointInfo info{p->Coordinate, p->OnCurve, false};
  // With two points both neighbours are the same point, so smoothness is judged only from three
  // up. Neighbours wrap around the ends even in an open contour.
  if (Count() > 2 && p->OnCurve)
    info.IsSmooth = PointSmoothness(RealPoint(int64_t(aIndex) - 1)->Coordinate, p->Coordinate,
                                    RealPoint(int64_t(aIndex) + 1)->Coordinate) > 0;
  return info;
}

bool TContour::CoordinateExists(const TCoordinatePoint& c, bool aOnCurveOnly) const {
  const TCoordinatePoint r = c.Round();
  return std::any_of(fItems.begin(), fItems.end(), [&](const TTrueTypePoint* p) {
    return p->Coordinate.Round() == r && (!aOnCurveOnly || p->OnCurve);
  });
}

bool TContour::EqualFirstLastOn() const {
  return Count() > 1 && fItems.front()->OnCurve && fItems.back()->OnCurve &&
         fItems.front()->Coordinate.IsEqual(fItems.back()->Coordinate);
}

int32_t TContour::DiverseCount() const {
  if (fItems.empty()) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (!fItems[i]->Coordinate.IsEqual(RealPoint(int64_t(i) - 1)->Coordinate)) ++n;
  // Counts points that differ from the one before, wrapping at the start, not distinct places: A A
  // B B gives 2, A B A B gives 4. If all coincide the count is 0 and is raised to 1.
  return std::max(n, 1);
}

TCoordinatePoint TContour::CalcCenter() const {
  if (fItems.empty()) return {};
  TCoordinatePoint sum;
  for (const TTrueTypePoint* p : fItems) sum = sum.Add(p->Coordinate);
  return {sum.X / Count(), sum.Y / Count()};
}

// --- flags in bulk

void TContour::InitFlags() {
  for (int32_t i = 0; i < Count(); ++i) {
    TTrueTypePoint* p = fItems[i];
    // Drops every flag, including original and deletion marks, before the neighbour flags are set;
    // off-curve points end with none.
    p->Flags.Clear();
    if (!p->OnCurve) continue;
    if (!RealPoint(int64_t(i) - 1)->OnCurve) p->Flags.Include(TTrueTypePointFlag::ttpfPrevIsOff);
    if (!RealPoint(int64_t(i) + 1)->OnCurve) p->Flags.Include(TTrueTypePointFlag::ttpfNextIsOff);
  }
}

void TContour::MarkAllOrg() {
  for (TTrueTypePoint* p : fItems) p->Flags = {TTrueTypePointFlag::ttpfOriginal};
}

void TContour::DeleteByFlag(TTrueTypePointFlag aFlag) {
  // Runs backwards so that a deletion does not shift the points still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fItems[i]->Flags.Contains(aFlag)) Delete(i);
}

TContourDeletionState TContour::ContourDeletionState() const {
  const auto marked = std::count_if(fItems.begin(), fItems.end(), [](const TTrueTypePoint* p) {
    return p->Flags.Contains(TTrueTypePointFlag::ttpfMarkForDeletion);
  });
  // An empty contour has 0 marked of 0 points and so reports cdsAll, because this test comes
  // first.
  if (marked == Count()) return TContourDeletionState::cdsAll;
  return marked == 0 ? TContourDeletionState::cdsNone : TContourDeletionState::cdsSome;
}

void TContour::DeleteLastPointIfEqualToFirst() {
  if (EqualFirstLastOn()) Delete(Count() - 1);
}

// --- whole-contour changes

void TContour::ChangeDirection() {
  if (Count() < 2) return;
  Reverse();
  // Reversal puts the start point last; a closed contour gets it back in front: 0 1 2 3, then 3 2
  // 1 0, then 0 3 2 1.
  if (fClosed) Move(Count() - 1, 0);
}

void TContour::MovePoints(double aDiffX, double aDiffY) {
  for (TTrueTypePoint* p : fItems) p->Coordinate = {p->Coordinate.X + aDiffX, p->Coordinate.Y + aDiffY};
}

void TContour::TransMatrix(const TCM& m) {
  for (TTrueTypePoint* p : fItems) p->TransMatrix(m);
}

void TContour::RoundCoordinates() {
  for (TTrueTypePoint* p : fItems) p->Coordinate = p->Coordinate.Round();
}

void TContour::RoundCoordinatesEx(int32_t aDecimals) {
  // Two decimals scale by 100, so 1.236 becomes 124 / 100 = 1.24. Zero or negative decimals round
  // to whole units.
  const double f = aDecimals <= 0 ? 1 : std::pow(10.0, aDecimals);
  for (TTrueTypePoint* p : fItems)
    p->Coordinate = {RoundHalfEven(p->Coordinate.X * f) / f, RoundHalfEven(p->Coordinate.Y * f) / f};
}

bool TContour::OutOfBounds() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const TTrueTypePoint* p) {
    const TCoordinatePoint r = p->Coordinate.Round();
    // Rounding comes first, so 32767.4 still fits. Being phrased as not inside, the test also
    // reports a coordinate that is NaN after rounding, since every comparison with it fails.
    return !(r.X >= -32768 && r.X <= 32767 && r.Y >= -32768 && r.Y <= 32767);
  });
}

bool TContour::IsTiny() const { return CalculateFullBoundingBox().Width() < 0.1 && CalculateFullBoundingBox().Height() < 0.1; }

// --- streams

namespace {

// Bytes per point in the two streams. They must match what the point's own readers consume, or the
// length check would judge counts wrongly.
constexpr int64_t kProjectPointSize = 18;
constexpr int64_t kCompactPointSize = 17;

TBezierCurve ReadCurveKind(TStream& s) {
  const uint16_t kind = ReadBigEndianWord(s);
  if (kind > 1) throw EReadError(SafeFormat("Invalid contour curve kind %d", {int(kind)}));
  return static_cast<TBezierCurve>(kind);
}

void CheckCount(TStream& s, int64_t aCount, int64_t aPointSize) {
  // Called before the points are allocated, so a corrupt count cannot demand huge memory. Dividing
  // avoids the overflow a product could have: 180 bytes left at 18 each allow 10 points.
  if (aCount > s.Remaining() / aPointSize)
    throw EReadError(SafeFormat("Contour of %d points truncated", {aCount}));
}

}  // namespace

void TContour::SaveToProjectStream(TStream& s) const {
  WriteBigEndianWord(s, static_cast<uint16_t>(BezierCurve()));
  WriteByte(s, fClosed ? 1 : 0);
  WriteBigEndianCardinal(s, static_cast<uint32_t>(Count()));
  for (const TTrueTypePoint* p : fItems) p->SaveToProjectStream(s);
}

// Both readers take the whole block before they change the contour, so a
// bad block leaves it as it was.
void TContour::LoadFromProjectStream(TStream& s, uint32_t aVersion) {
  const TBezierCurve kind = ReadCurveKind(s);
  // Streams up to version 2 carry no closed byte, so the contour keeps the state it had before
  // loading. What SaveToProjectStream writes includes the byte and must be read with a version
  // above 2.
  const bool closed = aVersion > 2 ? ReadByte(s) != 0 : fClosed;
  const uint32_t n = ReadBigEndianCardinal(s);
  if (n > static_cast<uint32_t>(INT32_MAX)) throw EReadError(SafeFormat("Invalid contour point count %u", {n}));
  CheckCount(s, n, kProjectPointSize);
  std::vector<TTrueTypePoint> points(n);
  for (TTrueTypePoint& p : points) p.LoadFromProjectStream(s);
  Take(kind, closed, points);
}

void TContour::SaveToStream(TStream& s) const {
  // The count has only 16 bits here. The check precedes the first write, so a refused contour
  // leaves the stream untouched.
  if (static_cast<uint32_t>(Count()) > kCompactContourMaxPoints)
    RaiseError(SafeFormat("A contour of %d points does not fit the compact form (at most 65535)", {Count()}));
  WriteBigEndianWord(s, static_cast<uint16_t>(BezierCurve()));
  WriteByte(s, fClosed ? 1 : 0);
  WriteBigEndianWord(s, static_cast<uint16_t>(Count()));
  for (const TTrueTypePoint* p : fItems) p->SaveToStream(s);
}

void TContour::LoadFromStream(TStream& s) {
  const TBezierCurve kind = ReadCurveKind(s);
  const bool closed = ReadByte(s) != 0;
  const uint16_t n = ReadBigEndianWord(s);
  CheckCount(s, n, kCompactPointSize);
  std::vector<TTrueTypePoint> points(n);
  for (TTrueTypePoint& p : points) p.LoadFromStream(s);
  Take(kind, closed, points);
}

void TContour::Take(TBezierCurve aKind, bool aClosed, const std::vector<TTrueTypePoint>& aPoints) {
  Clear();
  fBezierCurve = aKind;
  fClosed = aClosed;
  // The points are copied into a single run, so a freshly loaded contour already has the layout
  // PackPoints aims for.
  if (!aPoints.empty()) std::copy(aPoints.begin(), aPoints.end(), NewRun(aPoints.size()));
}

template class TPointObjectList<TTrueTypePoint>;

}  // namespace vf
