// Union, intersection and exclusion of outlines: the regions that the crossed
// contours cut the plane into are traced, given their winding counts,
// selected by the operation, joined along shared edges and oriented.
#include <algorithm>

#include "geometry/contourmsi.h"

namespace vf {

using PL = msi::TPointLocation;
using OS = TOverlapStatus;
using CD = TContourDirection;

namespace {
constexpr int32_t kMaxTracePoints = 20500;
constexpr int32_t kMaxPending = 400;

int32_t PositiveMod(int64_t a, int64_t n) { return static_cast<int32_t>(((a % n) + n) % n); }
int Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
}  // namespace

// --- equal contours, winding counts and selection

void TContourMSIList::RemoveEqualContours() {
  for (int32_t a = Count() - 1; a >= 1; --a) {
    for (int32_t b = a - 1; b >= 0; --b) {
      if (b < a && ContourList[b]->IsEqual(*ContourList[a])) {
        Delete(b);
        --a;
      }
    }
  }
}

void TContourMSIList::AssignUnitedDirections(const TContourMSIList& aInputs) {
  for (TContourMSI* c : ContourList) c->IsValidElementaryContour = false;
  for (int32_t pass = 1;; ++pass) {
    bool acceptedAny = false;
    for (int32_t xi = Count() - 1; xi >= 0; --xi) {
      TContourMSI* x = ContourList[xi];
      if (x->IsValidElementaryContour) continue;
      int32_t n = 0;
      bool contained = false, related = false;
      TContourMSI* equal = nullptr;
      for (int32_t yi = 0; yi < aInputs.Count(); ++yi) {
        aInputs.CheckTimeout();
        TContourMSI* y = aInputs[yi];
        const OS s = x->OverlapStatus(*y);
        if (s == OS::osEqual || s == OS::osInside) {
          const CD d = y->ContourDirection();
          if (d == CD::cdClockwise) ++n;
          else if (d == CD::cdCounterClockwise) --n;
          contained = true;
          if (s == OS::osEqual) equal = y;
        }
        if (s != OS::osNotOverlapping) related = true;
      }
      const bool accepted = contained || !related;
      if (accepted) {
        x->UnitedDirection = n;
        x->ElementDepth = pass;
        if (equal) {
          equal->IsValidElementaryContour = true;
          equal->ElementDepth = pass;
        }
        acceptedAny = true;
      }
      x->IsValidElementaryContour = accepted;
    }
    if (!acceptedAny) break;
    bool allValid = true;
    for (TContourMSI* c : ContourList) allValid = allValid && c->IsValidElementaryContour;
    if (allValid) break;
  }
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (!ContourList[i]->IsValidElementaryContour) Delete(i);
}

void TContourMSIList::CalculateElementDepth2() {
  for (TContourMSI* x : ContourList) {
    int32_t depth = 0;
    for (TContourMSI* y : ContourList) {
      if (y == x) continue;
      const OS s = x->OverlapStatus(*y);
      if (s == OS::osEqual || s == OS::osInside) ++depth;
    }
    x->ElementDepth2 = depth;
  }
}

TContourMSI* TContourMSIList::GetParentContour(const TContourMSI* aContour) const {
  TContourMSI* candidate = nullptr;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TContourMSI* y = ContourList[i];
    if (y == aContour || aContour->OverlapStatus(*y) != OS::osInside) continue;
    if (!candidate || y->OverlapStatus(*candidate) == OS::osInside) candidate = y;
  }
  return candidate;
}

namespace {
void MakeDirection(TContourMSI* c, CD aWanted) {
  const CD d = c->ContourDirection();
  if ((aWanted == CD::cdClockwise && d == CD::cdCounterClockwise) ||
      (aWanted == CD::cdCounterClockwise && d == CD::cdClockwise))
    c->Reverse();
}
}  // namespace

void TContourMSIList::SelectByOperation(const TContourMSIList&, TMSIOperation aOperation) {
  TContourMSIList s(fTimeout);
  s.Append(*this);
  for (int32_t i = s.Count() - 1; i >= 0; --i) {
    const int32_t u = s[i]->UnitedDirection;
    const bool inRange = u >= -1 && u <= 1;
    if ((aOperation == TMSIOperation::opIntersection && inRange) ||
        (aOperation == TMSIOperation::opExclusion && !inRange))
      s.Delete(i);
  }
  s.CalculateElementDepth2();
  for (int32_t i = 0; i < s.Count(); ++i)
    if (s[i]->ContourDirection() == CD::cdCounterClockwise) s[i]->Reverse();
  int32_t maxDepth = 0;
  for (int32_t i = 0; i < s.Count(); ++i) maxDepth = std::max(maxDepth, s[i]->ElementDepth2);
  for (int32_t d = maxDepth; d >= 0; --d) {
    for (int group = -1; group <= 1; ++group) {
      TContourMSIList taken(fTimeout);
      for (int32_t i = s.Count() - 1; i >= 0; --i)
        if (s[i]->ElementDepth2 == d && Sign(s[i]->UnitedDirection) == group) {
          taken.Add(s[i]);
          s.Delete(i);
        }
      if (taken.Count() == 0) continue;
      taken.JoinContours();
      s.Append(taken);
    }
  }
  for (int32_t i = 0; i < s.Count(); ++i)
    for (int32_t j = i + 1; j < s.Count(); ++j) {
      TContourMSI *a = s[i], *b = s[j];
      if (a->ElementDepth2 < 0 || b->ElementDepth2 < 0 || !a->IsEqual(*b)) continue;
      if (b->ElementDepth2 < a->ElementDepth2) b->ElementDepth2 = -1;
      else a->ElementDepth2 = -1;
    }
  for (int32_t i = s.Count() - 1; i >= 0; --i)
    if (s[i]->ElementDepth2 < 0) s.Delete(i);
  s.CalculateElementDepth2();
  int32_t depthMax = 0;
  for (int32_t i = 0; i < s.Count(); ++i) depthMax = std::max(depthMax, s[i]->ElementDepth2);
  std::vector<TContourMSI*> doomed;
  for (int32_t i = s.Count() - 1; i >= 0; --i) {
    TContourMSI* x = s[i];
    if (x->ElementDepth2 != 0) continue;
    if (x->UnitedDirection == 0) doomed.push_back(x);
    else MakeDirection(x, x->UnitedDirection > 0 ? CD::cdClockwise : CD::cdCounterClockwise);
  }
  auto purge = [&] {
    for (TContourMSI* x : doomed) s.Delete(s.IndexOf(x));
    doomed.clear();
  };
  purge();
  for (int32_t depth = 1; depth <= depthMax; ++depth) {
    for (int32_t i = s.Count() - 1; i >= 0; --i) {
      TContourMSI* x = s[i];
      if (x->ElementDepth2 != depth) continue;
      const TContourMSI* parent = s.GetParentContour(x);
      const int32_t pu = parent ? parent->UnitedDirection : 0;
      const int32_t xu = x->UnitedDirection;
      if (pu == 0) {
        if (xu == 0) doomed.push_back(x);
        else MakeDirection(x, xu > 0 ? CD::cdClockwise : CD::cdCounterClockwise);
      } else if (xu != 0) {
        doomed.push_back(x);
      } else {
        MakeDirection(x, pu > 0 ? CD::cdCounterClockwise : CD::cdClockwise);
      }
    }
    purge();
  }
  ListCopy(s);
}

// --- joining along shared edges

void TContourMSIList::SplitAtTouchingPoints(TContourMSIList& aTarget, TContourMSI* aN, const TContourMSI* aRef) {
  for (int32_t i = 0; i < aN->Count();) {
    const int32_t j = aN->GetIndexOfEqualPoint(*aN, i, true);
    if (j < 0) {
      ++i;
      continue;
    }
    const int32_t lo = std::min(i, j), hi = std::max(i, j);
    auto* m = new TContourMSI(aN->BezierCurve());
    m->UnitedDirection = aN->UnitedDirection;
    m->ElementDepth = aN->ElementDepth;
    m->ElementDepth2 = aN->ElementDepth2;
    std::vector<TTrueTypePointMSI*> keep;
    for (int32_t k = lo; k < hi; ++k) keep.push_back((*aN)[k]);
    const int32_t n = aN->Count();
    for (int32_t k = hi; k != lo; k = (k + 1) % n) m->Add((*aN)[k]);
    for (TTrueTypePointMSI* p : keep) ++p->RefCount;  // held while aN is refilled
    aN->Clear();
    for (TTrueTypePointMSI* p : keep) {
      aN->Add(p);
      --p->RefCount;
    }
    if (m->ContourDirection() != aRef->ContourDirection()) m->UnitedDirection = aRef->UnitedDirection == 0 ? 1 : 0;
    TContourMSIList holder(fTimeout);
    holder.Add(m);
    SplitAtTouchingPoints(aTarget, m, aRef);
    i = 0;
  }
  aTarget.Add(aN);
  const CD rd = aRef->ContourDirection(), nd = aN->ContourDirection();
  if (rd != CD::cdUnknown && nd != CD::cdUnknown && rd != nd) aN->UnitedDirection = aRef->UnitedDirection == 0 ? 1 : 0;
}

namespace {
// Walks W from aI, switching onto Other where Other runs along the walked
// edge the other way; true when the walk switched at least once.
bool WalkJoin(TContourMSI* aW, int32_t aI, bool aJustSwitched, TContourMSI* aN, TContourMSI* aOther) {
  int32_t counter = 0;
  bool switched = false;
  for (;;) {
    ++counter;
    if (counter > aN->Count() + 100) return switched;
    if (counter > kMaxTracePoints) throw Exception(kErrorJoinTooComplex);
    TTrueTypePointMSI* p = (*aW)[aI];
    if (aN->Count() > 1 && (*aN)[0]->IsEqual(*p)) return switched;
    aN->Add(p);
    p->AlreadyWalked = 1;
    const int32_t b = aOther->GetIndexOfEqualPoint(*aW, aI, true);
    const int32_t next = (aI + 1) % aW->Count();
    const int32_t c = aOther->GetIndexOfEqualPoint(*aW, next, false);
    if (b >= 0 && c >= 0 && !aJustSwitched && PositiveMod(b - c, aOther->Count()) == 1) {
      std::swap(aW, aOther);
      aI = b;
      aJustSwitched = switched = true;
    } else {
      aI = next;
      aJustSwitched = false;
    }
  }
}
}  // namespace

bool TContourMSIList::JoinAlongSharedEdges(TContourMSIList& aTarget, TContourMSI* aX, TContourMSI* aY) {
  bool joined = false;
  for (int32_t a = 0; a < aX->Count(); ++a) {
    const int32_t j = aY->GetIndexOfEqualPoint(*aX, a, true);
    if (j < 0) continue;
    const int32_t k = aY->GetIndexOfEqualPoint(*aX, aX->NextIndex(a), false);
    const int32_t m = aY->GetIndexOfEqualPoint(*aX, aX->PreviousIndex(a), false);
    if (k < 0 || PositiveMod(j - k, aY->Count()) != 1 || (*aY)[j]->AlreadyWalked != 0) continue;
    if (m >= 0 && PositiveMod(m - j, aY->Count()) == 1) continue;
    CheckTimeout();
    auto* n = new TContourMSI(aX->BezierCurve());
    n->UnitedDirection = Sign(aX->UnitedDirection);
    n->ElementDepth = aX->ElementDepth;
    n->ElementDepth2 = aX->ElementDepth2;
    TContourMSIList holder(fTimeout);
    holder.Add(n);
    if (WalkJoin(aY, j, true, n, aX)) {
      SplitAtTouchingPoints(aTarget, n, aX);
      joined = true;
    }
  }
  return joined;
}

bool TContourMSIList::JoinPair(TContourMSIList& aTarget, TContourMSI* aX, TContourMSI* aY) {
  for (int32_t i = 0; i < aX->Count(); ++i) (*aX)[i]->AlreadyWalked = 0;
  for (int32_t i = 0; i < aY->Count(); ++i) (*aY)[i]->AlreadyWalked = 0;
  if (aX->Count() < 2 || aY->Count() < 2) return false;
  const bool a = JoinAlongSharedEdges(aTarget, aX, aY);
  const bool b = JoinAlongSharedEdges(aTarget, aY, aX);
  return a || b;
}

void TContourMSIList::JoinContours() {
  for (int32_t c = Count() - 1; c >= 0; --c) {
    if (c >= Count()) continue;
    TContourMSIList t(fTimeout);
    TContourMSI* x = ContourList[c];
    if (JoinPair(t, x, x)) {
      Delete(c);
      Append(t);
    }
  }
  TContourMSIList finished(fTimeout);
  while (Count() > 1) {
    CheckTimeout();
    const int32_t l = Count() - 1;
    TContourMSI* last = ContourList[l];
    bool ended = false;
    TContourMSIList t(fTimeout);
    for (int32_t k = l - 1; k >= 0; --k) {
      TContourMSI* other = ContourList[k];
      if (last->IsEqual(*other) && last->ContourDirection() != other->ContourDirection()) {
        Delete(l);
        ended = true;
        break;
      }
      if (JoinPair(t, last, other)) {
        Delete(l);
        Delete(k);
        ended = true;
        break;
      }
    }
    if (ended) {
      Append(t);
    } else {
      finished.Add(last);
      Delete(l);
    }
  }
  Append(finished);
}

// --- the manager

TContourMSIManager::TContourMSIManager(TBezierCurve aBezierCurve, uint64_t aTimeout)
    : fTimeout(EffectiveBooleanTimeout(aTimeout)), fStart(std::chrono::steady_clock::now()), fBezierCurve(aBezierCurve) {}

TContourMSIManager::~TContourMSIManager() = default;

void TContourMSIManager::CheckTimeout() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart).count();
  if (static_cast<uint64_t>(elapsed) > fTimeout) RaiseBooleanError("E8140");
}

namespace {
bool Processed(const TContourMSI* aA, const TContourMSI* aB) {
  return aA->TheProcessedContours && aA->TheProcessedContours->IndexOf(aB) >= 0;
}

// Appends aPoint to the trace unless it repeats the last point; false when the
// trace turns back on itself.
bool AppendTrace(TContourMSI* aN, TTrueTypePointMSI* aPoint) {
  const int32_t n = aN->Count();
  if (n == 0) {
    aN->Add(aPoint);
    return true;
  }
  if (n > 1 && aPoint->OnCurve && (*aN)[n - 2]->IsEqual(*aPoint)) return false;
  if ((*aN)[n - 1]->IsEqual(*aPoint)) {
    if (!aPoint->OnCurve) aN->Add(aPoint);
    return true;
  }
  aN->Add(aPoint);
  return true;
}

double SquaredDistance(const TCoordinatePoint& a, const TCoordinatePoint& b) {
  return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
}
}  // namespace

bool TContourMSIManager::TraceContour(TContourMSI* aA, TContourMSI* aB, int32_t aStart, TContourMSI* aN,
                                      TContourMSIList& aPending) {
  aN->TheProcessedContours = std::make_unique<TContourMSIList>(fTimeout);
  if (aA->TheProcessedContours) aN->TheProcessedContours->Append(*aA->TheProcessedContours);
  aN->TheProcessedContours->Add(aB);
  int32_t i = aStart;
  bool arriving = true, result = false;
  const int32_t limit = aA->Count() + aB->Count();
  for (;;) {
    CheckTimeout();
    TTrueTypePointMSI* p = (*aA)[i];
    if (!AppendTrace(aN, p)) return false;
    int32_t switchTo = -1;
    bool backward = false;
    if (!arriving) {
      for (const auto& link : p->CrossContourPointList.TheList) {
        if (link.Contour != aB) continue;
        const int32_t j = aB->IndexOf(link.Point);
        if (j < 0) continue;
        const PL before = aA->PointLocationHalfWayAfterPoint(*aB, aB->PreviousIndex(j));
        const PL after = aA->PointLocationHalfWayAfterPoint(*aB, j);
        const bool bi = before == PL::plInside, ai = after == PL::plInside;
        if (bi && ai) {
          if (switchTo >= 0) RaiseBooleanError("E8132");
          switchTo = j;
          const TCoordinatePoint& ref = (*aN)[std::max(0, aN->Count() - 2)]->Coordinate;
          backward = SquaredDistance(ref, aB->RealPoint(int64_t(j) + 1)->Coordinate) >
                     SquaredDistance(ref, aB->RealPoint(int64_t(j) - 1)->Coordinate);
        } else if (bi) {
          if (switchTo < 0) {
            switchTo = j;
            backward = true;
          }
        } else if (ai) {
          if (switchTo < 0) {
            switchTo = j;
            backward = false;
          }
        } else if (switchTo >= 0) {
          RaiseBooleanError("E8132");
        }
      }
    }
    if (switchTo < 0) {
      i = aA->NextIndex(i);
      arriving = false;
    } else {
      result = true;
      int32_t j = switchTo;
      bool onB = true, arrivingB = true;
      while (onB) {
        CheckTimeout();
        TTrueTypePointMSI* q = (*aB)[j];
        int32_t returnTo = -1;
        if (!arrivingB) {
          for (const auto& link : q->CrossContourPointList.TheList) {
            if (!q->OnCurve || aA->GetIndexOfEqualPoint(*aB, j, true) < 0) continue;
            const PL before = link.Contour->PointLocationHalfWayAfterPoint(*aB, aB->PreviousIndex(j));
            const PL after = link.Contour->PointLocationHalfWayAfterPoint(*aB, j);
            if ((before == PL::plInside) != (after == PL::plInside)) {
              returnTo = aA->GetIndexOfEqualPointByPoint(link.Point);
              if (returnTo < 0) {
                aN->Clear();
                return false;
              }
            }
          }
        }
        if (q->IsEqual(*(*aN)[0])) {
          aPending.Add(aN);
          return true;
        }
        if (returnTo >= 0) {
          i = returnTo;
          arriving = true;
          onB = false;
        } else {
          j = backward ? aB->PreviousIndex(j) : aB->NextIndex(j);
          arrivingB = false;
        }
        if (aN->Count() > limit) {
          aN->Clear();
          return false;
        }
        const int32_t n = aN->Count();
        if (n > 1 && (*aN)[n - 2]->IsEqual(*q)) return false;
        if (!(*aN)[n - 1]->IsEqual(*q)) aN->Add(q);
      }
    }
    if (aN->Count() > kMaxTracePoints) {
      aN->Clear();
      return false;
    }
    if ((*aA)[i]->IsEqual(*(*aN)[0])) {
      if (result) aPending.Add(aN);
      return result;
    }
  }
}

void TContourMSIManager::TraceContours(TContourMSIList& aInputs, TContourMSIList& aResult) {
  for (int32_t ai = 0; ai < aInputs.Count(); ++ai) {
    TContourMSI* a = aInputs[ai];
    TContourMSIList pending(fTimeout);
    bool traced = false;
    for (int32_t i = 0; i < a->Count(); ++i) {
      const auto links = (*a)[i]->CrossContourPointList.TheList;
      for (const auto& link : links) {
        TContourMSI* b = link.Contour;
        if (b == a || Processed(a, b)) continue;
        auto* n = new TContourMSI(fBezierCurve);
        TContourMSIList holder(fTimeout);
        holder.Add(n);
        if (TraceContour(a, b, i, n, pending)) traced = true;
      }
    }
    while (pending.Count() > 0) {
      if (pending.Count() > kMaxPending) RaiseBooleanError("E8131");
      TContourMSI* q = pending[0];
      bool any = false;
      for (int32_t i = 0; i < q->Count(); ++i) {
        CheckTimeout();
        const auto& links = (*q)[i]->CrossContourPointList.TheList;
        if (links.empty()) continue;
        TContourMSI* b = links.front().Contour;
        if (b == q || Processed(q, b)) continue;
        auto* n = new TContourMSI(fBezierCurve);
        TContourMSIList holder(fTimeout);
        holder.Add(n);
        if (TraceContour(q, b, i, n, pending)) any = true;
      }
      // A trace that closed through one of its own crossings (a figure
      // eight, no direction) is no elementary region.
      if (!any && q->ContourDirection() != CD::cdUnknown) aResult.Add(q);
      pending.Delete(0);
      pending.RemoveEqualContours();
    }
    if (!traced) {
      auto* copy = new TContourMSI(fBezierCurve);
      copy->ListCopy(*a);
      aResult.Add(copy);
    }
  }
}

bool TContourMSIManager::OverlapAdd(const std::vector<const TContour*>& aSource, TMSIOperation aOperation) {
  if (aSource.empty()) return false;
  TContourMSIList inputs(fTimeout);
  for (const TContour* c : aSource) {
    if (c->Count() == 0) continue;
    TContour cleaned(c->BezierCurve());
    cleaned.Assign(*c);
    cleaned.RemoveRedundantPoints(false, false, 0, 0);
    if (cleaned.Count() == 0) continue;
    inputs.Add(cleaned);
    inputs[inputs.Count() - 1]->InsertImpliedPoints();
  }
  inputs.SplitSelfIntersectingContours();
  for (int32_t i = 0; i < inputs.Count(); ++i)
    for (int32_t j = i + 1; j < inputs.Count(); ++j) {
      const int32_t limit = inputs[i]->Count() + inputs[j]->Count() + 20;
      if (!inputs.PrepairConnectionsBetweenTwoContours(inputs[i], inputs[j], limit, false)) return false;
    }
  TContourMSIList result(fTimeout);
  TraceContours(inputs, result);
  result.RemoveEqualContours();
  result.AssignUnitedDirections(inputs);
  result.SelectByOperation(inputs, aOperation);
  TOutlineContours produced;
  result.AddToContours(produced);
  produced.RemoveRedundantPoints(false, false, 0, 0);
  while (produced.Count() > 0) {
    std::unique_ptr<TContour> c = produced.Extract(0);
    if (c->Count() >= 3) OutlineContours.Add(std::move(c));
  }
  return true;
}

namespace {
std::vector<const TContour*> ContourRefs(const TOutlineContours& aContours) {
  std::vector<const TContour*> refs;
  for (int32_t i = 0; i < aContours.Count(); ++i) refs.push_back(aContours[i]);
  return refs;
}
}  // namespace

bool TContourMSIManager::OverlapAdd(const TOutlineContours& aSource, TMSIOperation aOperation) {
  return OverlapAdd(ContourRefs(aSource), aOperation);
}

void TBooleanResult::MoveTo(TOutlineContours& aTarget) {
  for (auto& c : Contours) aTarget.Add(std::move(c));
  Contours.clear();
}

TBooleanResult RunBooleanOperation(const TOutlineContours& aSource, TMSIOperation aOperation, uint64_t aTimeout,
                                   bool aConvert) {
  return RunBooleanOperation(ContourRefs(aSource), aOperation, aTimeout, aConvert);
}

TBooleanResult RunBooleanOperation(const std::vector<const TContour*>& aSource, TMSIOperation aOperation,
                                   uint64_t aTimeout, bool aConvert) {
  TBooleanResult r;
  bool allCubic = !aSource.empty();
  for (const TContour* c : aSource) allCubic = allCubic && c->BezierCurve() == TBezierCurve::bcCubicCFF;
  const TBezierCurve kind = allCubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF;
  std::vector<std::unique_ptr<TContour>> copies;
  std::vector<const TContour*> source;
  for (const TContour* c : aSource) {
    auto copy = std::make_unique<TContour>(c->BezierCurve());
    copy->Assign(*c);
    if (aConvert && copy->BezierCurve() != kind) copy->SetBezierCurve(kind, 0.5);
    source.push_back(copy.get());
    copies.push_back(std::move(copy));
  }
  try {
    TContourMSIManager manager(kind, aTimeout);
    if (manager.OverlapAdd(source, aOperation)) {
      r.Outcome = TBooleanOutcome::boSucceeded;
      while (manager.OutlineContours.Count() > 0) r.Contours.push_back(manager.OutlineContours.Extract(0));
    } else if (!source.empty()) {
      r.Outcome = TBooleanOutcome::boFailed;
      r.Message = "Operation failed: too many crossings.";
    }
  } catch (const std::exception& e) {
    r.Outcome = TBooleanOutcome::boFailed;
    r.Message = e.what();
    r.Contours.clear();
  }
  return r;
}

}  // namespace vf
