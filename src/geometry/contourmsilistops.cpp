// Further operations of the working-contour list: selection and clean-up by
// turning angle, wanted flags and overlap relations, and splitting a contour
// between two of its points.
#include "geometry/contourmsi.h"

namespace vf {

namespace {

using OS = TOverlapStatus;
using CD = TContourDirection;

// By the whole turning: 180..540 degrees clockwise, -540..-180 counter-clockwise.
bool TurnsClockwise(const TContourMSI& aContour) {
  const double a = aContour.TotalTurnAngle();
  return a >= 180 && a <= 540;
}
// The turning tests leave a gap: a contour turning by more than 540 degrees either way, such as
// 720, satisfies none of the three.
bool TurnsCounterClockwise(const TContourMSI& aContour) {
  const double a = aContour.TotalTurnAngle();
  return a >= -540 && a <= -180;
}
bool TurnsUndetermined(const TContourMSI& aContour) {
  const double a = aContour.TotalTurnAngle();
  return a > -180 && a < 180;
}

// Moves contour aIndex of aFrom to the end of aTo.
void MoveContour(TContourMSIList& aFrom, int32_t aIndex, TContourMSIList& aTo) {
  // Later contours of aFrom move down by one, so callers loop from the highest index to the
  // lowest.
  aTo.Add(aFrom[aIndex]);
  aFrom.Delete(aIndex);
}

// When the recursion reaches this depth, the contours still waiting for a deeper level are not
// added to the result.
constexpr int kMaxOperationDepth = 200;

}  // namespace

bool TContourMSIList::Contains(const TTrueTypePointMSI* aValue) const {
  for (const TContourMSI* c : ContourList)
    if (c->IndexOf(aValue) >= 0) return true;
  return false;
}

// One shared connection is not enough to reject a pair; it takes two or more. Both contours are
// only flagged here, and the inner loop ends as soon as contour i is unwanted.
void TContourMSIList::MarkUnwantedContours() {
  for (int32_t i = 0; i < Count(); ++i)
    for (int32_t j = i + 1; j < Count() && ContourList[i]->IsWanted; ++j)
      if (ContourList[i]->NumberOfConnectionsWithContour(ContourList[j]) > 1)
        ContourList[i]->IsWanted = ContourList[j]->IsWanted = false;
}

// Of two equal contours with the same direction the later one stays. Deleting b shifts the contour
// at a down, hence the decrement: with a = 3 and b = 1, a becomes 2 and the scan goes on at b = 0.
void TContourMSIList::RemoveDuplicates() {
  for (int32_t a = Count() - 1; a >= 1; --a)
    for (int32_t b = a - 1; b >= 0; --b)
      if (b < a && ContourList[b]->IsEqualSameDirection(*ContourList[a])) {
        Delete(b);
        --a;
      }
}

// Pairs are flagged first and deleted afterwards, so a contour that overlaps several others can
// rule out all of them. Contours already unwanted on entry go as well, and an unknown direction
// never forms an opposite pair.
void TContourMSIList::RemoveOverlappingContours() {
  if (Count() <= 1) return;
  for (int32_t i = 0; i < Count(); ++i)
    for (int32_t j = i + 1; j < Count(); ++j) {
      TContourMSI *x = ContourList[i], *y = ContourList[j];
      const CD dx = x->ContourDirection(), dy = y->ContourDirection();
      const bool opposite = (dx == CD::cdClockwise && dy == CD::cdCounterClockwise) ||
                            (dx == CD::cdCounterClockwise && dy == CD::cdClockwise);
      if (opposite && x->OverlapStatus(*y) == OS::osOverlapping) x->IsWanted = y->IsWanted = false;
    }
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (!ContourList[i]->IsWanted) Delete(i);
}

void TContourMSIList::RemoveUnwantedOriginals(const TContourMSIList& aInitial) {
  for (const TContourMSI* original : aInitial.ContourList) {
    if (original->IsWanted) continue;
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (ContourList[i]->IsEqual(*original)) Delete(i);
  }
}

// Both chosen points end up in both parts, which closes each part along the split. With 6 points
// and indexes 1 and 4, the first part is 1, 2, 3, 4 and the second 4, 5, 0, 1. Equal indexes give
// two parts of one point each.
void TContourMSIList::Split(int32_t aContourIndex, int32_t aPointIndex1, int32_t aPointIndex2) {
  TContourMSI* c = ContourList.at(aContourIndex);
  const int32_t n = c->Count();
  (void)(*c)[aPointIndex1];  // the list's index errors for bad point indexes
  (void)(*c)[aPointIndex2];
  auto* first = new TContourMSI(c->BezierCurve());
  auto* second = new TContourMSI(c->BezierCurve());
  for (int32_t k = aPointIndex1;; k = (k + 1) % n) {
    first->Add((*c)[k]);
    if (k == aPointIndex2) break;
  }
  for (int32_t k = aPointIndex2;; k = (k + 1) % n) {
    second->Add((*c)[k]);
    if (k == aPointIndex1) break;
  }
  Add(first);
  Add(second);
  // The source contour is deleted last because both loops read its points.
  Delete(aContourIndex);
}

// Repeats passes over the list until one validates nothing new, since one contour may depend on
// another being validated first. Each further pass needs at least one new validation, so the loop
// ends. What was never validated is deleted.
void TContourMSIList::PerformActualOperation(const TContourMSIList& aInitial, TMSIOperation) {
  for (TContourMSI* c : ContourList) c->IsValidElementaryContour = false;
  for (bool validatedAny = true; validatedAny;) {
    validatedAny = false;
    for (TContourMSI* x : ContourList) {
      if (x->IsValidElementaryContour) continue;
      bool valid = x->ContourDirection() != CD::cdUnknown;
      int32_t winding = 0;
      TContourMSI* equal = nullptr;
      for (TContourMSI* y : aInitial.ContourList) {
        const OS s = x->OverlapStatus(*y);
        if (s == OS::osOverlapping) valid = false;
        else if (s == OS::osOutside && !y->IsValidElementaryContour) valid = false;
        else if (s == OS::osEqual || s == OS::osInside) {
          const CD d = y->ContourDirection();
          // Adds up the directions of the initial contours that contain or equal x. Inside two
          // clockwise ones the sum is 2; inside a clockwise and a counter-clockwise one it is 0.
          winding += d == CD::cdClockwise ? 1 : d == CD::cdCounterClockwise ? -1 : 0;
          if (s == OS::osEqual) equal = y;
        }
      }
      if (!valid) continue;
      x->UnitedDirection = winding;
      x->IsValidElementaryContour = true;
      // Releases contours that were held back because they lie outside this initial contour.
      if (equal) equal->IsValidElementaryContour = true;
      validatedAny = true;
    }
  }
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (!ContourList[i]->IsValidElementaryContour) Delete(i);
}

// Splits the list into contours that contain both aA and aB and the rest, then tests each of the
// rest that lies inside a container. Contours outside every container are kept untouched.
void TContourMSIList::RemoveUnwantedContours(const TContourMSI* aA, const TContourMSI* aB, TMSIOperation) {
  const bool same = (aA->TotalTurnAngle() >= 180 && aB->TotalTurnAngle() >= 180) ||
                    (aA->TotalTurnAngle() <= -180 && aB->TotalTurnAngle() <= -180);
  TContourMSIList containers(fTimeout), rest(fTimeout);
  for (TContourMSI* c : ContourList) {
    if (aA->FreeEdgesInside(*c) && aB->FreeEdgesInside(*c)) containers.Add(c);
    else rest.Add(c);
  }
  for (int32_t ki = containers.Count() - 1; ki >= 0; --ki) {
    const TContourMSI* k = containers[ki];
    for (int32_t si = rest.Count() - 1; si >= 0; --si) {
      TContourMSI* s = rest[si];
      if (!s->FreeEdgesInside(*k)) continue;
      const bool a = aA->FreeEdgesInside(*s), b = aB->FreeEdgesInside(*s);
      const bool c = s->FreeEdgesInside(*aA), e = s->FreeEdgesInside(*aB);
      bool remove = false;
      if (a && b) {
        remove = true;
      } else if (a || b) {
        // A contour holding just one of the two survives only if it also lies inside both and the
        // two turn differently.
        remove = !(c && e) || same;
      } else if (c && e) {
        // This contour lies inside both. If they turn the same way it is redundant; otherwise it
        // is reversed when it turns like its container, so that the two end up opposed.
        if (same) remove = true;
        else if ((TurnsClockwise(*k) && TurnsClockwise(*s)) || (TurnsCounterClockwise(*k) && TurnsCounterClockwise(*s)))
          s->Reverse();
      } else {
        remove = c || e;
      }
      if (remove) rest.Delete(si);
    }
  }
  // The containers come first in the result, so the original order is not kept.
  containers.Append(rest);
  ListCopy(containers);
}

void TContourMSIList::PerformOperation(const TContourMSIList& aInitial, TMSIOperation aOperation) {
  PerformOperationAt(aInitial, aOperation, 0);
}

void TContourMSIList::PerformOperationAt(const TContourMSIList& aInitial, TMSIOperation aOperation, int aDepth) {
  TContourMSIList work(fTimeout), rest(fTimeout), top(fTimeout);
  // The contours are copied out before the list is cleared, because the list then collects the
  // result.
  work.ListCopy(*this);
  Clear();
  for (int32_t i = work.Count() - 1; i >= 0; --i) {
    const TContourMSI* x = work[i];
    bool inside = false;
    for (int32_t j = 0; j < work.Count() && !inside; ++j)
      inside = j != i && x->FreeEdgesInside(*work[j]);
    if (!TurnsClockwise(*x) || inside) MoveContour(work, i, rest);
  }
  top.ListCopy(work);
  work.ListCopy(rest);
  rest.Clear();
  for (int32_t i = work.Count() - 1; i >= 0; --i)
    if (TurnsUndetermined(*work[i])) work.Delete(i);
  auto insideAny = [&](const TContourMSI* aX, bool (*aKind)(const TContourMSI&)) {
    for (const TContourMSI* y : work.ContourList)
      if (y != aX && aKind(*y) && aX->FreeEdgesInside(*y)) return true;
    return false;
  };
  for (int32_t i = work.Count() - 1; i >= 0; --i)
    if (TurnsClockwise(*work[i]) && !insideAny(work[i], TurnsCounterClockwise)) work.Delete(i);
  // Must run before the clockwise contours are moved out below, since it looks for them in work.
  for (int32_t i = work.Count() - 1; i >= 0; --i)
    if (TurnsCounterClockwise(*work[i]) && insideAny(work[i], TurnsClockwise)) MoveContour(work, i, rest);
  for (int32_t i = work.Count() - 1; i >= 0; --i)
    if (TurnsClockwise(*work[i])) MoveContour(work, i, rest);
  Append(top);
  Append(work);
  if (rest.Count() > 0 && aDepth < kMaxOperationDepth) {
    TContourMSIList initial(fTimeout);
    initial.ListCopy(aInitial);
    rest.PerformOperationAt(initial, aOperation, aDepth + 1);
    Append(rest);
  }
}

}  // namespace vf
