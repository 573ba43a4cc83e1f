// Operations over the elements of an outline: per-path edits, deletions,
// checks with their repairs, hit tests, component upkeep and the joining of
// contours at marked points.
#include <algorithm>
#include <cmath>
#include <set>

#include "fontdata/geometryhelpers.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

// Element indexes in the order found, each once.
class TFoundIndexList : public TElementIndexSelection {
public:
  void Clear() override { fItems.clear(); }
  void AddSelection(int32_t aElementIndex) override {
    // A repeated index is ignored, so a caller may report the same element from several
    // comparisons and still find it listed once, at its first position.
    if (std::find(fItems.begin(), fItems.end(), aElementIndex) == fItems.end()) fItems.push_back(aElementIndex);
  }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  // The checked access throws std::out_of_range for an item outside the list.
  int32_t ElementIndex(int32_t aItem) const override { return fItems.at(aItem); }

private:
  std::vector<int32_t> fItems;
};

// Builds the decomposed copies of the components for the queries that read
// them and releases them on every way out.
class TDecomposedCaches {
public:
  explicit TDecomposedCaches(TOutlineElements& aElements) : fElements(aElements) { fElements.BuildDecomposedCaches(); }
  ~TDecomposedCaches() { fElements.ReleaseDecomposedCaches(); }
  TDecomposedCaches(const TDecomposedCaches&) = delete;
  TDecomposedCaches& operator=(const TDecomposedCaches&) = delete;

private:
  TOutlineElements& fElements;
};

// Deletes the elements that aTest picks; true when there were any.
bool DeleteWhere(TOutlineElements& aElements, const auto& aTest) {
  // Indexes are gathered first and deleted afterwards, so aTest sees the list unshifted while it
  // is being walked.
  TFoundIndexList found;
  for (int32_t i = 0; i < aElements.Count(); ++i)
    if (aTest(*aElements[i])) found.AddSelection(i);
  // With nothing found this returns without a change notification.
  aElements.DeleteElements(found);
  return found.Count() > 0;
}

}  // namespace

// --- per-element edits

void TOutlineElements::TransMatrixSolo(const TCM& aMatrix, TCornerKind aCornerKind) {
  // The matrix is rebuilt for each element from that element's own box, read before the element is
  // edited. Elements are therefore scaled about their own corners and not about one corner shared
  // by the outline.
  for (int32_t i = 0; i < Count(); ++i) {
    TOutlineElement& e = *Items(i);
    // The corner stays where it is: move it to the origin, transform, move back.
    const TCoordinatePoint corner = CornerOfDoubleRect(e.VisualBoundingBox(), aCornerKind);
    TCM m = kIdentityCM, about;
    TranslateCMByCoordinate(m, corner);
    MultiplyCM(m, aMatrix, about);
    TranslateCM(about, -corner.X, -corner.Y);
    e.TransMatrix(about);
  }
}

void TOutlineElements::SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance) {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SetBezierCurve(aBezierCurve, aTolerance);
}

void TOutlineElements::OptimizeContours(double aTolerance) {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->OptimizeContour(aTolerance);
}

void TOutlineElements::ChangeThickness(int32_t aSizeX, int32_t aSizeY) {
  // Only paths have a contour to thicken, so components are passed over. The contours are edited
  // directly, which does not notify the list, hence the single notification after the loop when
  // there was a path.
  bool any = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (TOutlinePath* p = Items(i)->AsPath()) {
      p->Contour().ChangeThickness(aSizeX, aSizeY);
      any = true;
    }
  if (any) NotifyChanged();
}

bool TOutlineElements::RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                             double TheMaximumRedundantOnCurvePointDistance,
                                             double TheMaximumRedundantOffCurvePointDistance) {
  // A path notifies the list only when its contour reports a removal, so a pass that finds nothing
  // leaves the derived lists valid and the owner uninformed.
  bool changed = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (TOutlinePath* p = Items(i)->AsPath())
      if (p->Contour().RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                             TheMaximumRedundantOnCurvePointDistance,
                                             TheMaximumRedundantOffCurvePointDistance)) {
        changed = true;
        p->NotifyChanged();
      }
  return changed;
}

bool TOutlineElements::FixDuplicateKnots() {
  // Works like RemoveRedundantPoints: the result is true when at least one contour was altered,
  // and unaltered paths send no notification.
  bool changed = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (TOutlinePath* p = Items(i)->AsPath())
      if (p->Contour().FixDuplicateKnots()) {
        changed = true;
        p->NotifyChanged();
      }
  return changed;
}

// --- deletions

void TOutlineElements::DeleteElements(const TElementIndexSelection& aSelection) {
  // The set sorts the indexes and merges repeats, and indexes outside the list are dropped. A
  // selection of 4, 1, 4 becomes 1 and 4.
  std::set<int32_t> doomed;
  for (int32_t i = 0; i < aSelection.Count(); ++i)
    if (ValidIndex(aSelection.ElementIndex(i))) doomed.insert(aSelection.ElementIndex(i));
  if (doomed.empty()) return;
  // Deleting from the highest index down keeps the remaining ones valid. With 1 and 4, erasing 1
  // first would move the element meant by 4 to position 3.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    // The type has to be read before the erase destroys the element, as the component count must
    // stay in step with the list.
    if (fItems[*it]->ElementType() == TElementType::etComponent) --fComponentCount;
    fItems.erase(fItems.begin() + *it);
  }
  NotifyChanged();
}

void TOutlineElements::DeleteMarkedElements() {
  DeleteWhere(*this, [](const TOutlineElement& e) { return e.Flags.Contains(TElementFlag::efMarkedForDeletion); });
}

void TOutlineElements::DecomposeElement(int32_t aIndex) {
  // The element leaves the list before its contours are copied in, and the local pointer keeps it
  // alive for the copy. The copies go to the end and not to the old place: decomposing index 0 of
  // component, path gives the path first and then the component's contours.
  std::unique_ptr<TOutlineElement> element = Extract(aIndex);
  element->CopyDecomposed(*this);
  NotifyChanged();
}

void TOutlineElements::ProcessElementsOutOfBounds() {
  // Elements out of bounds are deleted, not moved back or clipped.
  DeleteWhere(*this, [](const TOutlineElement& e) { return e.OutOfBounds(); });
}

bool TOutlineElements::FindSmallContours(TElementIndexSelection& aSelection, int32_t aPoints) const {
  // The comparison is strict, so aPoints of 3 finds contours of two points, one point or none.
  // Findings are added to aSelection, which is not cleared here.
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath(); p && p->Contour().Count() < aPoints) {
      aSelection.AddSelection(i);
      found = true;
    }
  return found;
}

bool TOutlineElements::RemoveSelected(bool (TOutlineElements::*aCheck)(TElementIndexSelection&)) {
  // Runs one of the checks on a fresh list and deletes what it reports. The check must report the
  // elements to remove and leave out the ones to keep, as the duplicate checks do with the first
  // of equal elements.
  TFoundIndexList found;
  if (!(this->*aCheck)(found)) return false;
  DeleteElements(found);
  return true;
}

bool TOutlineElements::RemoveContoursWithOneAndTwoPoints() { return RemoveSmallContours(3); }
bool TOutlineElements::RemoveDuplicateContours() { return RemoveSelected(&TOutlineElements::CheckDuplicateContours); }
bool TOutlineElements::RemoveDuplicateComponents() {
  return RemoveSelected(&TOutlineElements::CheckDuplicateComponents);
}
bool TOutlineElements::RemoveEmptyComponents() { return RemoveSelected(&TOutlineElements::CheckEmptyComposites); }

bool TOutlineElements::ForceSupportedComponents() {
  // Empty components are removed first, so the loop below does not have to decompose them.
  bool changed = RemoveEmptyComponents();
  // Walking backwards is what makes the decomposition possible in place: DecomposeElement removes
  // index i and appends at the end, which leaves the indexes below i as they were. The appended
  // elements are paths and need no visit.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (const TOutlineComponent* c = Items(i)->AsComponent())
      if (c->Component().ScaleOutOfBounds() || c->Component().OppositeDirection) {
        DecomposeElement(i);
        changed = true;
      }
  return changed;
}

void TOutlineElements::FixAllNotAreXYValues() {
  auto pointMatched = [](const TOutlineElement* e) {
    const TOutlineComponent* c = e->AsComponent();
    return c && !c->Component().AreXYValues;
  };
  // Without a point-matched component there is nothing to convert, and returning here avoids both
  // the decomposition and the notification.
  if (std::none_of(fItems.begin(), fItems.end(), [&](const auto& e) { return pointMatched(e.get()); })) return;
  // Held for the whole conversion, so the decomposition of the list and those of the single
  // members run while this budget exists.
  const TDecompositionBudget budget(fParent);
  TOutlineElements whole(fParent);
  // The decomposed outline is taken once, before a member is altered, so Match1 is looked up for
  // each member against the same point numbering.
  Decompose(whole);
  for (int32_t i = 0; i < Count(); ++i) {
    if (!pointMatched(Items(i))) continue;
    TCompositeMember& m = Items(i)->AsComponent()->Component();
    // The member alone, placed without an offset, gives the point to move.
    TOutlineElements alone(fParent);
    Items(i)->CopyDecomposed(alone);
    // Set only after the copy above, because CopyDecomposed reads this flag to choose how it
    // works. If one of the two point numbers does not exist, the member still becomes
    // offset-placed and keeps the offset it had.
    m.AreXYValues = true;
    TTrueTypePoint *p, *q;
    if (whole.GetNode(m.Match1, p) && alone.GetNode(m.Match2, q)) {
      // The offset carries the member's own point onto the target point. With the target at (100,
      // 50) and the member's point at (30, 20), it becomes (70, 30).
      m.offsetX = p->Coordinate.X - q->Coordinate.X;
      m.offsetY = p->Coordinate.Y - q->Coordinate.Y;
    }
  }
  NotifyChanged();
}

// --- checks

bool TOutlineElements::CheckDuplicateElements(TElementIndexSelection& aSelection, TElementTypes aElementTypes) {
  bool found = false;
  // Compares each element with those before it and reports the later one, so the first of a group
  // of equals is never reported. For A, B, A, A the result is 2 and 3.
  for (int32_t j = 1; j < Count(); ++j) {
    if (!aElementTypes.Contains(Items(j)->ElementType())) continue;
    for (int32_t i = 0; i < j; ++i)
      if (Items(i)->ElementType() == Items(j)->ElementType() && Items(i)->IsEqual(*Items(j))) {
        aSelection.AddSelection(j);
        found = true;
        // One equal predecessor is enough. Going on would report the same j again for a third
        // equal element.
        break;
      }
  }
  return found;
}

bool TOutlineElements::CheckDuplicateContours(TElementIndexSelection& aSelection) {
  return CheckDuplicateElements(aSelection, TElementTypes{TElementType::etPath});
}

bool TOutlineElements::CheckDuplicateComponents(TElementIndexSelection& aSelection) {
  return CheckDuplicateElements(aSelection, TElementTypes{TElementType::etComponent});
}

bool TOutlineElements::CheckEmptyComposites(TElementIndexSelection& aSelection) {
  // Starts from a cleared selection, which is what lets the count at the end serve as the result.
  aSelection.Clear();
  for (int32_t i = 0; i < Count(); ++i)
    if (Items(i)->AsComponent() && Items(i)->IsEmpty()) aSelection.AddSelection(i);
  return aSelection.Count() > 0;
}

bool TOutlineElements::CheckScaledComponents(TElementIndexSelection* aSelection) {
  if (aSelection) aSelection->Clear();
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlineComponent* c = Items(i)->AsComponent(); c && c->Component().IsScaled()) {
      // Without a selection to fill, the first scaled component settles the answer.
      if (!aSelection) return true;
      aSelection->AddSelection(i);
      found = true;
    }
  return found;
}

bool TOutlineElements::NeedsRemoveContoursWithOneAndTwoPoints(TElementIndexSelection& aSelection) {
  aSelection.Clear();
  return FindSmallContours(aSelection, 3);
}

bool TOutlineElements::CheckDuplicateKnots(IPointSelection& aDuplicateKnots) {
  aDuplicateKnots.Clear();
  // The element index is handed to the contour so that the points it reports can be traced back to
  // their path. Components are skipped and do not shift these indexes.
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath()) p->Contour().CheckDuplicateKnots(i, &aDuplicateKnots);
  return aDuplicateKnots.Count() > 0;
}

bool TOutlineElements::CheckRedundantPoints(IPointSelection* aRedundantPoints, IPointSelection* aSuspiciousPoints,
                                            bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                            double TheMaximumRedundantOnCurvePointDistance,
                                            double TheMaximumRedundantOffCurvePointDistance) {
  // Both selections are optional. The result comes from the contours' own return values and not
  // from a count, so it holds when neither selection is given.
  if (aRedundantPoints) aRedundantPoints->Clear();
  if (aSuspiciousPoints) aSuspiciousPoints->Clear();
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath())
      if (p->Contour().CheckRedundantPoints(i, aRedundantPoints, aSuspiciousPoints, AllowOnCurveDiagonals,
                                            AllowOffCurveDiagonals, TheMaximumRedundantOnCurvePointDistance,
                                            TheMaximumRedundantOffCurvePointDistance))
        found = true;
  return found;
}

bool TOutlineElements::CheckContourDirection(TElementIndexSelection& aContoursWrongDirection,
                                             TElementIndexSelection* aContoursOverlapping) {
  // Pairs each contour with its element index, because components are left out and a position in
  // this vector is not an element index.
  std::vector<std::pair<int32_t, TContour*>> paths;
  for (int32_t i = 0; i < Count(); ++i)
    if (TOutlinePath* p = Items(i)->AsPath()) paths.emplace_back(i, &p->Contour());
  // Directions are refreshed for the whole set before the last loop reads ContourDirectionTmp.
  for (const auto& [index, c] : paths) c->UpdateDirection();
  TContourPairs pairs;
  TCoordinateList crossings;
  // Visits each unordered pair once; the branches below record the relation in whichever order
  // applies.
  for (size_t a = 0; a < paths.size(); ++a)
    for (size_t b = a + 1; b < paths.size(); ++b) {
      TContour &ci = *paths[a].second, &cj = *paths[b].second;
      crossings.clear();
      TCoordinatePoint test;
      // Crossing contours have no clear inside and outside, so both orders are entered as a
      // possible match. The crossing points are collected for the tests that follow when this one
      // fails.
      if (ci.OverlapsWithContourInternaly(cj, false, &crossings, nullptr)) {
        if (aContoursOverlapping) {
          aContoursOverlapping->AddSelection(paths[a].first);
          aContoursOverlapping->AddSelection(paths[b].first);
        }
        pairs.AddPair(&ci, &cj, TContourMatch::cmThroughMaybe);
        pairs.AddPair(&cj, &ci, TContourMatch::cmThroughMaybe);
      } else if (cj.GetPointNotInList(crossings, test) && ci.PointInContourInternally(test, 0)) {
        // Without a crossing, one point decides for the whole contour, provided it is not a listed
        // touching point, which would lie on both outlines. The contour named first in the pair is
        // the one lying inside.
        pairs.AddPair(&cj, &ci, TContourMatch::cmInside);
      } else if (ci.GetPointNotInList(crossings, test) && cj.PointInContourInternally(test, 0)) {
        pairs.AddPair(&ci, &cj, TContourMatch::cmInside);
      }
    }
  // The pairs must be complete before they are settled, and settled before the counts below are
  // read.
  pairs.FixCertains();
  const int32_t before = aContoursWrongDirection.Count();
  for (const auto& [index, c] : paths) {
    // Open contours and those of two points or fewer get no direction verdict, though they did
    // take part in the pairing.
    if (!c->Closed() || c->Count() <= 2) continue;
    const TContourPairCount count = pairs.CountAsContour1(c);
    // A mix of sure and possible matches leaves the depth undecided, so the contour is not
    // reported. With possible matches alone CountSure is 0 and the contour is judged as depth 0.
    if (count.CountSure != 0 && count.CountMaybe != 0) continue;
    // Cubic contours use the opposite convention, hence the extra 1. A quadratic contour with
    // CountSure 0 has parity 0 and is wrong when counter-clockwise; a cubic one has parity 1 and
    // is wrong when clockwise.
    const int32_t parity = (count.CountSure + (c->BezierCurve() == TBezierCurve::bcCubicCFF ? 1 : 0)) % 2;
    // Even depth asks for clockwise; unknown directions get no verdict.
    const TContourDirection wrong = parity == 0 ? TContourDirection::cdCounterClockwise : TContourDirection::cdClockwise;
    if (c->ContourDirectionTmp() == wrong) aContoursWrongDirection.AddSelection(index);
  }
  // The selection is not cleared on entry, so the result is measured against the count it started
  // with.
  return aContoursWrongDirection.Count() > before;
}

bool TOutlineElements::CorrectContourDirections(int32_t aStartIndex) {
  TFoundIndexList wrong, overlapping;
  // The whole outline is checked even when the repair starts at aStartIndex, because the direction
  // of a later contour depends on the ones around it. The verdicts are gathered before the first
  // reversal.
  CheckContourDirection(wrong, &overlapping);
  bool changed = false;
  for (int32_t i = 0; i < wrong.Count(); ++i)
    if (wrong.ElementIndex(i) >= aStartIndex) {
      Items(wrong.ElementIndex(i))->ChangeContourDirection();
      changed = true;
    }
  if (changed) NotifyChanged();
  return changed;
}

bool TOutlineElements::CheckIntersectingElements(TElementIndexSelection& aIntersectingElements,
                                                 TElementIndexSelection& aIntersectingComponents,
                                                 TCoordinateList* aContoursPoints,
                                                 TCoordinateList* aComponentsPoints) {
  // Keeps the decomposed copies for the whole pairwise comparison, so a component is not
  // decomposed again for each partner.
  TDecomposedCaches caches(*this);
  TFoundIndexList duplicates;
  CheckDuplicateElements(duplicates, TElementTypes{TElementType::etPath, TElementType::etComponent});
  // Duplicates would intersect their originals everywhere. Skipping the later ones leaves the
  // first of each group to stand for them all.
  std::vector<bool> skip(Count(), false);
  for (int32_t k = 0; k < duplicates.Count(); ++k) skip[duplicates.ElementIndex(k)] = true;
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i) {
    if (skip[i]) continue;
    const TOutlineElement& ei = *Items(i);
    // Only a path is tested against itself; a component is compared with other elements alone.
    if (const TOutlinePath* p = ei.AsPath(); p && p->Contour().SelfIntersecting(aContoursPoints)) {
      aIntersectingElements.AddSelection(i);
      found = true;
    }
    for (int32_t j = i + 1; j < Count(); ++j) {
      if (skip[j]) continue;
      const TOutlineElement& ej = *Items(j);
      // Component pairs go to their own selection and point list. A path crossing a component is
      // filed with the elements, so one component can appear in both selections.
      const bool components = ei.AsComponent() && ej.AsComponent();
      if (!ei.IntersectsWithElement(ej, components ? aComponentsPoints : aContoursPoints)) continue;
      TElementIndexSelection& into = components ? aIntersectingComponents : aIntersectingElements;
      into.AddSelection(i);
      into.AddSelection(j);
      found = true;
    }
  }
  return found;
}

// --- hit tests

bool TOutlineElements::ElementsInContour(const TContour& aContour, TElementIndexSelection* aSelection, bool aAll) {
  TDecomposedCaches caches(*this);
  // Both answers are gathered in one pass because aSelection needs each hit even when aAll is
  // already decided. An empty outline gives true with aAll and false without it.
  bool any = false, all = true;
  for (int32_t i = 0; i < Count(); ++i) {
    if (Items(i)->ElementInContour(aContour)) {
      any = true;
      if (aSelection) aSelection->AddSelection(i);
    } else {
      all = false;
    }
  }
  return aAll ? all : any;
}

bool TOutlineElements::PointsInContour(const TContour& aContour, IPointSelection& aSelection) const {
  // Reports element and point index together. Points inside components are not examined, as they
  // belong to another glyph's outline.
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath())
      for (int32_t k = 0; k < p->Contour().Count(); ++k)
        if (aContour.PointInContour(p->Contour().Items(k)->Coordinate, 0)) {
          aSelection.AddSelection(i, k);
          found = true;
        }
  return found;
}

bool TOutlineElements::PointsInRectangle(TDoubleRect aRect, IPointSelection& aSelection) const {
  // The comparisons below need Left not above Right and Top not above Bottom, so a rectangle given
  // from the opposite corner is put in order first. The parameter is a copy, so the caller's
  // rectangle keeps its form.
  aRect.NormalizeRect();
  bool found = false;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath())
      for (int32_t k = 0; k < p->Contour().Count(); ++k) {
        const TCoordinatePoint& c = p->Contour().Items(k)->Coordinate;
        // Points exactly on an edge count as inside.
        if (c.X >= aRect.Left && c.X <= aRect.Right && c.Y >= aRect.Top && c.Y <= aRect.Bottom) {
          aSelection.AddSelection(i, k);
          found = true;
        }
      }
  return found;
}

bool TOutlineElements::PointOnOutline(const TCoordinatePoint& aPos, double aMargin) const {
  // Returns at the first path that has the position within aMargin of its outline; components are
  // not considered.
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlinePath* p = Items(i)->AsPath())
      if (p->Contour().PointOnOutline(aPos, aMargin)) return true;
  return false;
}

}  // namespace vf

// --- more element edits

namespace vf {

namespace {

// Passes the element index along with the contour. It is the index in the full list, components
// counted, so it can be used with ElementAsPath or Delete.
void ForEachPathOf(TOutlineElements& aElements, const auto& aProc) {
  for (int32_t i = 0; i < aElements.Count(); ++i)
    if (TOutlinePath* p = aElements[i]->AsPath()) aProc(i, p->Contour());
}

}  // namespace

void TOutlineElements::TransMatrixEx(const TCM& aMatrix) {
  for (const auto& e : fItems) e->TransMatrixEx(aMatrix);
  // An empty list was not changed and therefore stays silent.
  if (!fItems.empty()) NotifyChanged();
}

void TOutlineElements::ChangeContourDirections() {
  for (const auto& e : fItems) e->ChangeContourDirection();
  if (!fItems.empty()) NotifyChanged();
}

void TOutlineElements::RoundCoordinates() {
  for (const auto& e : fItems) e->RoundCoordinates();
  if (!fItems.empty()) NotifyChanged();
}

void TOutlineElements::RoundCoordinatesEx(int32_t aDecimals) {
  for (const auto& e : fItems) e->RoundCoordinatesEx(aDecimals);
  if (!fItems.empty()) NotifyChanged();
}

void TOutlineElements::OptimizeSelectedContours(const TElementIndexSelection& aSelection) {
  bool any = false;
  // Indexes outside the list are skipped. A repeated index is optimized again, as the selection is
  // not reduced to distinct entries here.
  for (int32_t k = 0; k < aSelection.Count(); ++k)
    if (ValidIndex(aSelection.ElementIndex(k))) {
      Items(aSelection.ElementIndex(k))->OptimizeContour(2.0);
      any = true;
    }
  if (any) NotifyChanged();
}

void TOutlineElements::MakeHollow(int32_t aSizeX, int32_t aSizeY) {
  // Integer division truncates toward zero, as the sizes are meant.
  const int32_t halfX = aSizeX / 2, halfY = aSizeY / 2;
  bool any = false;
  // The new path goes in at i and pushes its source to i + 1, so going downwards visits neither of
  // them again and leaves the lower indexes unmoved.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TOutlinePath* source = Items(i)->AsPath();
    if (!source) continue;
    TContour& s = source->Contour();
    // Brings the source to the common direction before it is copied, so both contours start the
    // thickness change from the same direction.
    if (!s.CommonDirection()) s.ChangeDirection();
    // The reference to the source contour stays valid across this insertion, because the list
    // holds its elements by pointer and only the pointers move.
    TOutlinePath* outer = InsertPath(i, TBezierCurve::bcQuadraticTTF);
    TContour& copy = outer->Contour();
    copy.Assign(s);
    // The halves go in opposite ways: a size of 25 gives +12 for the copy and -12 for the source,
    // and -25 gives -12 and +12.
    copy.ChangeThickness(halfX, halfY);
    s.ChangeThickness(-halfX, -halfY);
    // Exactly one of the two contours is reversed, so that the pair ends up with opposite
    // directions. The copy's direction after the thickness change decides which one it is.
    if (copy.CommonDirection())
      s.ChangeDirection();
    else
      copy.ChangeDirection();
    any = true;
  }
  if (any) NotifyChanged();
}

namespace {

// One walk over the paths; notifies once when there is a path.
void ContourOperation(TOutlineElements& aElements, void (TContour::*aOperation)()) {
  // The operations act on the contour directly and do not notify the list, so one notification is
  // sent after the walk. It is sent whether or not a contour really changed.
  bool any = false;
  ForEachPathOf(aElements, [&](int32_t, TContour& c) {
    (c.*aOperation)();
    any = true;
  });
  if (any) aElements.NotifyChanged();
}

}  // namespace

void TOutlineElements::ForceFirstOnCurve() { ContourOperation(*this, &TContour::StartWithON); }
void TOutlineElements::ExtendCorners() { ContourOperation(*this, &TContour::ExtendCorners); }
void TOutlineElements::PerformSingleStroke() { ContourOperation(*this, &TContour::PerformSingleStroke); }
void TOutlineElements::PerformDoubleStroke() { ContourOperation(*this, &TContour::PerformDoubleStroke); }
void TOutlineElements::InitContourFlags() { ContourOperation(*this, &TContour::InitFlags); }

bool TOutlineElements::PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd,
                                          double aMargin) {
  // The first path that accepts the move ends the search, so where several contours match the
  // positions, the lowest element index wins.
  for (int32_t i = 0; i < Count(); ++i)
    if (TOutlinePath* p = Items(i)->AsPath(); p && p->Contour().PerformSegmentMove(aPosStart, aPosEnd, aMargin)) {
      NotifyChanged();
      return true;
    }
  return false;
}

bool TOutlineElements::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin,
                                                TPointSelection& aPointSelection) {
  aPointSelection.ClearItems();
  // Refreshes the element indexes before the search, so they agree with the positions at the time
  // a selection is reported.
  ForceValidIndexes();
  for (int32_t i = 0; i < Count(); ++i) {
    // The contour fills this in with the point to select. It is read only after a successful
    // split.
    int32_t point = -1;
    if (TOutlinePath* p = Items(i)->AsPath(); p && p->Contour().SplitContourSegmentAtPos(aPos, aMargin, point)) {
      aPointSelection.AddSelection(i, point);
      NotifyChanged();
      return true;
    }
  }
  return false;
}

void TOutlineElements::DecomposeSelectedComponents(const TElementIndexSelection& aSelection) {
  // Marks left from earlier work must go first: the deletion at the end removes whatever is
  // marked, and an old mark would also make the loop skip a selected component.
  ClearMarks();
  TOutlineElements added(fParent);
  for (int32_t k = 0; k < aSelection.Count(); ++k) {
    TOutlineComponent* c;
    if (!ElementAsComponent(aSelection.ElementIndex(k), c) || c->Flags.Contains(TElementFlag::efMarkedForDeletion))
      continue;
    // Marking serves twice: a repeated index is skipped on its second visit, and the component is
    // deleted at the end. A component without a usable outline is marked as well and leaves
    // without a replacement.
    c->MarkForDeletion();
    const TCompositeMember& m = c->Component();
    std::shared_ptr<TOutlineBase> outline = m.fGlyph ? m.fGlyph->OutlineAtLayer(BaseLayer()) : nullptr;
    if (!outline) continue;
    TOutlineElements copy(fParent);
    // Resolves a single level: components within the referenced outline are copied as components
    // and not turned into contours.
    copy.Assign(outline->Elements());
    copy.TransMatrix(m.GetMatrix());
    if (m.OppositeDirection)
      for (int32_t i = 0; i < copy.Count(); ++i) copy[i]->ChangeContourDirection();
    // AddElement carries flags over, so the selection mark survives both copies and the new
    // elements end up selected in this list.
    copy.MarkAllSelected();
    added.AddElements(copy);
  }
  // Appended only now, so that the selected indexes stay valid above.
  AddElements(added);
  // The new elements carry the selection mark and not the deletion mark, so this takes away just
  // the replaced components.
  DeleteMarkedElements();
}

void TOutlineElements::DeleteInvalidElements() {
  DeleteWhere(*this, [](const TOutlineElement& e) { return e.IsInvalid(); });
}

bool TOutlineElements::DeleteOpenContours() {
  return DeleteWhere(*this, [](const TOutlineElement& e) { return e.AsPath() && !e.AsPath()->Contour().Closed(); });
}

bool TOutlineElements::RemoveSmallContours(int32_t aPoints) {
  TFoundIndexList found;
  if (!FindSmallContours(found, aPoints)) return false;
  DeleteElements(found);
  return true;
}

// A limit of 2 takes contours with one point and those with none.
bool TOutlineElements::DeleteSinglePointContours() { return RemoveSmallContours(2); }

void TOutlineElements::ResetComposites() {
  bool any = false;
  for (const auto& e : fItems)
    if (TOutlineComponent* c = e->AsComponent()) {
      c->Component().Reset();
      any = true;
    }
  if (any) NotifyChanged();
}

void TOutlineElements::MoveGlyph(const TGlyphAccess* aGlyph, double aDiffX, double aDiffY) {
  // Several components may refer to the same glyph, and each one is moved. The comparison is by
  // glyph pointer, not by name.
  for (const auto& e : fItems)
    if (TOutlineComponent* c = e->AsComponent(); c && c->Component().fGlyph == aGlyph) {
      c->Component().Move(aDiffX, aDiffY);
      c->NotifyChanged();
    }
}

void TOutlineElements::InitCompositeConnections() {
  TFontAccess* font = GetFontContainer();
  // Looks up each glyph afresh from the stored index. With no font container the lookup is made
  // with a null font.
  for (const auto& e : fItems)
    if (TOutlineComponent* c = e->AsComponent()) c->Component().ConnectGlyph(font, c->Component().GlyphIndexOrg);
  NotifyChanged();
  // Runs after the lookups, so that validity is judged on the new connections.
  DeleteInvalidElements();
}

void TOutlineElements::ComponentsAutoAttach() {
  for (const auto& e : fItems)
    if (const TOutlineComponent* c = e->AsComponent())
      if (TGlyphAccess* g = c->Component().fGlyph; g && g->AutoAttach()) g->DoPositionGlyphMembers();
}

void TOutlineElements::ProcessMemberHorDiff() {
  bool moved = false;
  for (const auto& e : fItems)
    if (TOutlineComponent* c = e->AsComponent())
      if (TGlyphAccess* g = c->Component().fGlyph) {
        const double d = g->DefaultMasterHorDiff();
        // Differences up to 0.0001 are taken as zero, so rounding noise neither moves a component
        // nor triggers a notification. A difference of 12 moves the component 12 to the left.
        if (std::fabs(d) > 1e-4) {
          c->Component().Move(-d, 0);
          moved = true;
        }
      }
  if (moved) NotifyChanged();
}

bool TOutlineElements::ContainsMarkedComponent() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& e) {
    const TOutlineComponent* c = e->AsComponent();
    return c && c->Component().fGlyph && c->Component().fGlyph->UsedByMarked();
  });
}

// --- hit tests and crossings

bool TOutlineElements::ElementsAtPos(const TCoordinatePoint& aPos, double aMargin, TElementSelection& aSelection,
                                     TElementTypes aElementTypes) {
  aSelection.Clear();
  // A component's hit is a pointer into its decomposed copy. The copies must outlive the loop
  // because front is compared with later hits.
  TDecomposedCaches caches(*this);
  const TContour* front = nullptr;
  TCoordinateList crossings;
  for (int32_t i = 0; i < Count(); ++i) {
    const TOutlineElement& e = *Items(i);
    if (!aElementTypes.Contains(e.ElementType())) continue;
    const TContour* hit = e.PointInElement(aPos, aMargin);
    if (!hit) continue;
    // The first hit becomes the front without a comparison.
    bool inFront = !front;
    if (front) {
      crossings.clear();
      TCoordinatePoint p;
      if (front->OverlapsWithContourInternaly(*hit, false, &crossings, nullptr))
        inFront = hit->CalcContourLength() < front->CalcContourLength();
      else
        inFront = hit->GetPointNotInList(crossings, p) && front->PointInContourInternally(p, aMargin);
    }
    if (inFront) {
      front = hit;
      // The new front goes to the head of the selection and other hits to the end, so the first
      // entry is the element to prefer for this position. Hits behind the front keep their order
      // of discovery.
      aSelection.AddFirstSelection(i);
    } else {
      aSelection.AddSelection(i);
    }
  }
  return !aSelection.Empty();
}

bool TOutlineElements::IntersectsWithContour(const TContour& aContour, TCoordinateList* aPoints) {
  TDecomposedCaches caches(*this);
  // Does not stop at the first crossing, since aPoints is to receive the crossings of the
  // remaining elements too.
  bool any = false;
  for (const auto& e : fItems)
    if (e->IntersectsWithContour(aContour, aPoints)) any = true;
  return any;
}

bool TOutlineElements::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) {
  TDecomposedCaches caches(*this);
  bool any = false;
  for (const auto& e : fItems)
    if (e->IntersectsWithElement(aElement, aPoints)) any = true;
  return any;
}

bool TOutlineElements::InsertOnCurveExtremePoints(bool aPerform, TCoordinateList* aIntersectingPoints, bool aLocal,
                                                  bool aRound, const TDoubleRect& aBoundingBox) {
  // With aPerform false this serves as a query: the result tells whether a contour reported
  // something, and no notification is sent.
  bool found = false;
  ForEachPathOf(*this, [&](int32_t, TContour& c) {
    if (c.InsertOnCurveExtremePoints(aPerform, aIntersectingPoints, aLocal, aRound, aBoundingBox)) found = true;
  });
  if (aPerform && found) NotifyChanged();
  return found;
}

// --- joining contours at marked points

namespace {

// An element index of -1 means no point was found. ElementAsPath rejects that value, which is how
// AddOverlap notices it.
struct TMarkedPoint {
  int32_t Element = -1;
  int32_t Point = -1;
};

bool IsJoinMark(const TTrueTypePoint& p) { return p.Flags.Contains(TTrueTypePointFlag::ttpfCornerStart); }

// The first marked point, and the later marked point nearest to it on a path
// of the same curve kind.
void FindOverlapJoin(TOutlineElements& aElements, TMarkedPoint& aFirst, TMarkedPoint& aNearest) {
  // The first mark fixes the reference point and the curve kind, and each later mark is measured
  // against it. Both results stay at -1 without a mark, and aNearest stays there when no partner
  // exists.
  aFirst = aNearest = {};
  const TTrueTypePoint* first = nullptr;
  TBezierCurve kind{};
  double best = 0;
  ForEachPathOf(aElements, [&](int32_t e, TContour& c) {
    // Contours of another curve kind cannot be joined with the first and are left out, along with
    // their marks.
    if (first && c.BezierCurve() != kind) return;
    for (int32_t p = 0; p < c.Count(); ++p) {
      if (!IsJoinMark(*c[p])) continue;
      if (!first) {
        first = c[p];
        kind = c.BezierCurve();
        aFirst = {e, p};
        continue;
      }
      const double d = CoordinateDistance(first->Coordinate, c[p]->Coordinate);
      // The strict comparison keeps the earlier of two equally distant marks. The partner may lie
      // on the same contour as the first mark.
      if (aNearest.Element < 0 || d < best) {
        best = d;
        aNearest = {e, p};
      }
    }
  });
}

}  // namespace

void TOutlineElements::AddOverlap() {
  bool changed = false;
  // Joins one pair per pass and searches again, since a join changes point numbers and element
  // indexes. Each pass that goes on clears two marks, so the loop ends; a mark without a partner
  // is left as it is.
  for (;;) {
    TMarkedPoint a, b;
    FindOverlapJoin(*this, a, b);
    TOutlinePath *pa, *pb;
    if (!ElementAsPath(a.Element, pa) || !ElementAsPath(b.Element, pb)) break;
    TContour &ca = pa->Contour(), &cb = pb->Contour();
    // The marks are cleared before the points are copied, so that the copies do not bring a mark
    // back into the next search.
    ca[a.Point]->Flags.Clear();
    cb[b.Point]->Flags.Clear();
    changed = true;
    // Two marks on one contour leave nothing to join, and the contour must not be inserted into
    // itself and then deleted. The marks are used up and the search goes on.
    if (a.Element == b.Element) continue;
    // Contour b, from the point after the mark round to the mark itself,
    // goes in after the first mark.
    const int32_t n = cb.Count();
    // With four points and the mark at point 1, k from 0 to 3 asks for 2, 3, 4 and 5, which
    // RealPoint has to bring round to 2, 3, 0 and 1. Inserting at a growing position keeps that
    // order.
    for (int32_t k = 0; k < n; ++k) ca.Insert(a.Point + 1 + k, new TTrueTypePoint(*cb.RealPoint(b.Point + 1 + k)));
    // The points of b were copied, so its element can go. The references to both contours are not
    // used after this.
    Delete(b.Element);
  }
  if (changed) NotifyChanged();
}

}  // namespace vf
