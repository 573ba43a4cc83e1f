/*
 * Owns an outline's contours and answers questions about them: their boxes, whether two outlines
 * match contour by contour, and which contour lies in or crosses which. The list-wide box queries
 * run through templates that take owned or borrowed contours and gather the boxes in a TBoxUnion.
 * For the ordering, ClassifyContourPairs refreshes the cached directions, records the pairs and
 * lets FixCertains settle them; OrderBySVG then works through the pairs from the innermost
 * contours outwards. Pairs hold bare pointers, so they are valid only while their contours live.
 */
#include "geometry/outlinecontours.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"

namespace vf {

namespace {

constexpr double kZeroAngle = 0.0001;  // degrees

// The filled direction depends on the curve kind: clockwise for TrueType quadratics,
// counter-clockwise otherwise. The direction read here is a cached one, so UpdateDirection has to
// have run since the last edit. Anything but the hole direction counts as filled.
bool IsHole(const TContour& c) {
  const TContourDirection d = c.ContourDirectionTmp();
  return c.BezierCurve() == TBezierCurve::bcQuadraticTTF ? d == TContourDirection::cdCounterClockwise
                                                          : d == TContourDirection::cdClockwise;
}

// Union of boxes, the first one taken as it is; (0, 0, 0, 0) when none was added.
struct TBoxUnion {
  TDoubleRect Box;
  bool Any = false;
  void Add(const TDoubleRect& aBox) {
    // Merging the first box with the zero rectangle would pull the origin in: (100, 100)-(200,
    // 200) would grow to (0, 0)-(200, 200).
    Box = Any ? TIntersecting::MergeBoundingBoxes(Box, aBox) : aBox;
    Any = true;
  }
};

}  // namespace

// --- contour pairs

void TContourPairs::AddPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch) {
  fItems.push_back(std::make_unique<TContourPair>(aContour1, aContour2, aContourMatch));
}

// Counts the pairs in which the contour comes first. Only cmThroughMaybe is uncertain, so the
// numbers can shift once FixCertains has run.
TContourPairCount TContourPairs::CountAsContour1(const TContour* aContour) const {
  TContourPairCount count;
  for (const auto& p : fItems)
    if (p->fContour1 == aContour) {
      if (p->fContourMatch == TContourMatch::cmThroughMaybe) ++count.CountMaybe;
      else ++count.CountSure;
    }
  return count;
}

bool TContourPairs::SecondContains(const TContour* aContour) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& p) { return p->fContour2 == aContour; });
}

void TContourPairs::MarkForRemovalFirstContains(const TContour* aContour) {
  for (auto& p : fItems)
    if (p->fContour1 == aContour) p->MarkForRemoval();
}

void TContourPairs::RemoveMarked() {
  std::erase_if(fItems, [](const auto& p) { return p->fMarkedForRemoval; });
}

// Needs the complete list, as it looks for chains of pairs. Without a single cmInside pair,
// cmThroughDir falls back to cmThroughMaybe. Otherwise take a filled A that crosses a hole H, with
// H inside B and A crossing B: (A, H) and (H, B) together turn (A, B) from maybe to fine, while
// (B, A) stays maybe.
void TContourPairs::FixCertains() {
  const bool anyInside =
      std::any_of(fItems.begin(), fItems.end(), [](const auto& p) { return p->fContourMatch == TContourMatch::cmInside; });
  for (auto& p : fItems) {
    if (p->fContourMatch != TContourMatch::cmThroughDir) continue;
    if (!anyInside) p->fContourMatch = TContourMatch::cmThroughMaybe;
    for (const auto& q : fItems) {
      if (q->fContourMatch != TContourMatch::cmInside || q->fContour1 != p->fContour2) continue;
      for (auto& r : fItems)
        if (r->fContourMatch == TContourMatch::cmThroughMaybe && r->fContour1 == p->fContour1 &&
            r->fContour2 == q->fContour2)
          r->fContourMatch = TContourMatch::cmThroughFine;
    }
  }
}

// --- the list

int32_t TOutlineContours::CheckedIndex(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) throw EArgumentOutOfRangeException("Argument out of range");
  return aIndex;
}

// The returned pointer stays good while the list grows or is reordered, since only the owning
// pointers move; it ends with the contour.
TContour* TOutlineContours::Add(std::unique_ptr<TContour> aContour) {
  fItems.push_back(std::move(aContour));
  return fItems.back().get();
}

void TOutlineContours::Delete(int32_t aIndex) { fItems.erase(fItems.begin() + CheckedIndex(aIndex)); }

std::unique_ptr<TContour> TOutlineContours::Extract(int32_t aIndex) {
  std::unique_ptr<TContour> c = std::move(fItems[CheckedIndex(aIndex)]);
  fItems.erase(fItems.begin() + aIndex);
  return c;
}

std::vector<std::unique_ptr<TContour>> TOutlineContours::ExtractFrom(int32_t aFirst) {
  // Count() is a valid start with nothing behind it, which CheckedIndex would reject.
  if (aFirst == Count()) return {};
  const auto first = fItems.begin() + CheckedIndex(aFirst);
  std::vector<std::unique_ptr<TContour>> taken(std::make_move_iterator(first), std::make_move_iterator(fItems.end()));
  fItems.erase(first, fItems.end());
  return taken;
}

// aNewIndex is the place in the finished list: with A, B, C, Move(0, 2) gives B, C, A. Both
// indexes are checked before the contour leaves the list, so a bad one loses nothing.
void TOutlineContours::Move(int32_t aCurIndex, int32_t aNewIndex) {
  CheckedIndex(aNewIndex);
  std::unique_ptr<TContour> c = Extract(aCurIndex);
  fItems.insert(fItems.begin() + aNewIndex, std::move(c));
}

int32_t TOutlineContours::IndexOf(const TContour* aContour) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[i].get() == aContour) return i;
  return -1;
}

// --- copying and conversion

TContour* TOutlineContours::AddDuplicateFrom(const TContour& aSource) {
  auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  c->Assign(aSource);
  return Add(std::move(c));
}

void TOutlineContours::AddContours(const TOutlineContours& aOutlineContours) {
  // Adding grows fItems and would invalidate a range loop over it, so the count is fixed
  // beforehand and the contours are reached by index.
  if (&aOutlineContours == this) {  // a list added to itself: each contour once
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) AddDuplicateFrom(*fItems[i]);
    return;
  }
  for (const auto& c : aOutlineContours.fItems) AddDuplicateFrom(*c);
}

void TOutlineContours::Assign(const TOutlineContours& Source) {
  // Clear would destroy the source if it were this list.
  if (&Source == this) return;
  Clear();
  AddContours(Source);
}

void TOutlineContours::TransMatrix(const TCM& aTransformationMatrix) {
  for (auto& c : fItems) c->TransMatrix(aTransformationMatrix);
}

void TOutlineContours::SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance) {
  for (auto& c : fItems)
    if (c->BezierCurve() != aBezierCurve) c->SetBezierCurve(aBezierCurve, aTolerance);
}

bool TOutlineContours::AllBezierCurves(TBezierCurve aValue) const {
  return std::all_of(fItems.begin(), fItems.end(), [&](const auto& c) { return c->BezierCurve() == aValue; });
}

bool TOutlineContours::RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                                             double TheMaximumRedundantOnCurvePointDistance,
                                             double TheMaximumRedundantOffCurvePointDistance) {
  bool changed = false;
  // The call stands left of the || so that it runs for every contour; with changed first, the rest
  // would be skipped after the first change.
  for (auto& c : fItems)
    changed = c->RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                       TheMaximumRedundantOnCurvePointDistance,
                                       TheMaximumRedundantOffCurvePointDistance) ||
              changed;
  return changed;
}

std::string TOutlineContours::ToPath(bool aSingleLine, const std::string& aFill) const {
  std::string d;
  for (const auto& c : fItems) {
    const std::string path = c->ToPath(aSingleLine);
    // A contour without a path adds no separator either. aFill goes in unaltered, so it must be
    // ready attribute text.
    if (path.empty()) continue;
    if (!d.empty()) d += ' ';
    d += path;
  }
  return "<path d=\"" + d + "\" " + aFill + "/>";
}

// --- compatibility

TInterpolationIssues TOutlineContours::Compatible(const TOutlineContours& aOther) const {
  using I = TLayerCompatibilityIssue;
  if (Count() != aOther.Count()) return {I::lciOutlines};
  auto any = [&](auto aDiffers) {
    for (int32_t i = 0; i < Count(); ++i)
      if (aDiffers(*fItems[i], *aOther.fItems[i])) return true;
    return false;
  };
  // Each test runs over all contours before the next one begins: a differing point count in the
  // last contour is reported rather than a node mismatch in the first.
  if (any([](const TContour& a, const TContour& b) { return a.Count() != b.Count(); }))
    return {I::lciOutlines, I::lciOutlineContourMismatch};
  if (any([](const TContour& a, const TContour& b) { return !a.CompatibleNodes(b); })) return {I::lciOutlineNodeType};
  if (any([](const TContour& a, const TContour& b) { return !a.CompatibleFlavour(b); }))
    return {I::lciOutlines, I::lciOutlineContourFlavour};
  if (any([](const TContour& a, const TContour& b) { return a.Closed() != b.Closed(); })) return {I::lciOutlines};
  return {};
}

// --- boxes

TDoubleRect TOutlineContours::CalculateGlyfBoundingBox(int32_t ContourIndex) const {
  return (*this)[ContourIndex]->CalculateFullBoundingBox();
}

TDoubleRect TOutlineContours::CalculateVisualBoundingBox(int32_t ContourIndex) const {
  return (*this)[ContourIndex]->CalculateVisualBoundingBox();
}

TDoubleRect TOutlineContours::VisualBoundingBoxSkewed(int32_t aIndex, const TSkewRecord& aSkewRecord) const {
  return (*this)[aIndex]->VisualBoundingBoxSkewed(aSkewRecord);
}

namespace {

// The boxes over a list of contours (owned or not), for the list's own
// queries and for outlines that hand their contours over without a copy.
template <class TList>
TDoubleRect GlyfBoundings(const TList& aContours) {
  TBoxUnion u;
  for (const auto& c : aContours)
    if (c->Count() > 0) u.Add(c->CalculateFullBoundingBox());
  return u.Box;
}

template <class TList>
TDoubleRect VisualBoundings(const TList& aContours) {
  // A lone point draws no curve and is left out here, though GlyfBoundings and OnBoundings count
  // it.
  TBoxUnion u;
  for (const auto& c : aContours)
    if (c->Count() >= 2) u.Add(c->CalculateVisualBoundingBox());
  return u.Box;
}

template <class TList>
TDoubleRect OnBoundings(const TList& aContours) {
  TBoxUnion u;
  for (const auto& c : aContours)
    if (c->Count() > 0) u.Add(c->CalculateBoundingBoxOn());
  return u.Box;
}

template <class TList>
TDoubleRect RevSlantedBoundings(const TList& aContours, double aAngle) {
  TSkewRecord skew;
  skew.PerformPoint = {0, 0};
  skew.AngleX = aAngle;
  skew.AngleY = 0;
  TBoxUnion u;
  for (const auto& c : aContours)
    if (c->Count() > 2) u.Add(c->VisualBoundingBoxSkewed(skew));
  return u.Box;
}

template <class TList>
void PointBoundings(const TList& aContours, TBoundingRects& r) {
  r.BoundingBoxPoint = GlyfBoundings(aContours);
  r.BoundingBoxOn = OnBoundings(aContours);
}

template <class TList>
void InkBoundings(const TList& aContours, double aAngle, TBoundingRects& r) {
  r.BoundingBoxInk = VisualBoundings(aContours);
  // The angle comes in degrees, and the skew takes radians: 12 degrees become about 0.209. Below
  // kZeroAngle the second walk over the curves is saved.
  r.BoundingBoxRevSlanted = std::fabs(aAngle) < kZeroAngle
                                ? r.BoundingBoxInk
                                : RevSlantedBoundings(aContours, aAngle * std::numbers::pi / 180);
}

template <class TList>
TBoundingRects AllBoundings(const TList& aContours, double aAngle) {
  TBoundingRects r;
  PointBoundings(aContours, r);
  InkBoundings(aContours, aAngle, r);
  return r;
}

template <class TList>
TBoundingRects HalfBoundings(const TList& aContours, double aAngle, TBoxHalf aHalf) {
  TBoundingRects r;
  if (aHalf == TBoxHalf::bhPoints)
    PointBoundings(aContours, r);
  else
    InkBoundings(aContours, aAngle, r);
  return r;
}

}  // namespace

TDoubleRect TOutlineContours::CalculateContourGlyfBoundings() const { return GlyfBoundings(fItems); }
TDoubleRect TOutlineContours::CalculateContourVisualBoundings() const { return VisualBoundings(fItems); }
TDoubleRect TOutlineContours::CalculateContourOnBoundings() const { return OnBoundings(fItems); }
TDoubleRect TOutlineContours::CalculateContourRevSlantedBoundings(double aAngle) const {
  return RevSlantedBoundings(fItems, aAngle);
}
TBoundingRects TOutlineContours::CalcBoundings(double aAngle) const { return AllBoundings(fItems, aAngle); }
TBoundingRects TOutlineContours::CalcBoundings(const std::vector<TContour*>& aContours, double aAngle) {
  return AllBoundings(aContours, aAngle);
}
TBoundingRects TOutlineContours::CalcBoundings(double aAngle, TBoxHalf aHalf) const {
  return HalfBoundings(fItems, aAngle, aHalf);
}
TBoundingRects TOutlineContours::CalcBoundings(const std::vector<TContour*>& aContours, double aAngle,
                                               TBoxHalf aHalf) {
  return HalfBoundings(aContours, aAngle, aHalf);
}

bool TOutlineContours::VisualBoundingBoxRange(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount) const {
  if (aIndex == 0 && aCount == 0) aCount = Count();
  // The sum is taken in 64 bits, as an index of 1 with the largest 32-bit count would overflow. An
  // empty list ends here too, its count being 0.
  if (aIndex < 0 || aCount <= 0 || int64_t(aIndex) + aCount > Count()) return false;
  TBoxUnion u;
  for (int32_t i = aIndex; i < aIndex + aCount; ++i)
    if (fItems[i]->Count() > 2) u.Add(fItems[i]->CalculateVisualBoundingBox());
  if (!u.Any) return false;
  aBoundingBox = u.Box;
  return true;
}

bool TOutlineContours::VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                                    double aAngleX) const {
  TDoubleRect box;
  if (!VisualBoundingBoxRange(box, aIndex, aCount)) return false;
  if (aAngleX == 0) {
    aBoundingBox = box;
    return true;
  }
  // VisualBoundingBoxRange resolved the 0, 0 shorthand in its own copy of aCount only; without
  // this line the loop below would run over nothing.
  if (aIndex == 0 && aCount == 0) aCount = Count();
  TSkewRecord skew;
  skew.PerformPoint = DoubleRectCenter(box);
  skew.AngleX = aAngleX;
  skew.AngleY = 0;
  // The first call returned true, so a contour of more than 2 points lies in the range and the
  // union cannot stay empty.
  TBoxUnion u;
  for (int32_t i = aIndex; i < aIndex + aCount; ++i)
    if (fItems[i]->Count() > 2) u.Add(fItems[i]->VisualBoundingBoxSkewed(skew));
  aBoundingBox = u.Box;
  return true;
}

// A negative distance is treated as no answer. The result is -1 when no other contour gives one,
// as for the only contour in the list.
double TOutlineContours::CalculateMinDistanceBetweenContours(int32_t aIndex) const {
  const TContour& c = *(*this)[aIndex];
  double best = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i == aIndex) continue;
    const double d = c.DistanceBetweenContours(*fItems[i]);
    if (d >= 0 && (best < 0 || d < best)) best = d;
  }
  return best;
}

// --- containment

void TOutlineContours::ClassifyContourPairs(TContourPairs& aPairs, IContourSelection* aSelection) const {
  // Holes are told by the cached directions, which edits leave stale.
  for (const auto& c : fItems) c->UpdateDirection();
  TCoordinateList scratch;
  for (int32_t i = 0; i < Count(); ++i)
    for (int32_t j = i + 1; j < Count(); ++j) {
      TContour *ci = fItems[i].get(), *cj = fItems[j].get();
      scratch.clear();
      if (ci->OverlapsWithContourInternaly(*cj, false, &scratch, nullptr)) {
        if (aSelection) {
          aSelection->AddSelection(i);
          aSelection->AddSelection(j);
        }
        // A filled contour and a hole give one pair, the filled one first. Two filled contours
        // give a pair each way, as neither is known to lie in the other. Two holes give none,
        // though they are still selected.
        const bool holeI = IsHole(*ci), holeJ = IsHole(*cj);
        if (!holeI && holeJ) {
          aPairs.AddPair(ci, cj, TContourMatch::cmThroughDir);
        } else if (holeI && !holeJ) {
          aPairs.AddPair(cj, ci, TContourMatch::cmThroughDir);
        } else if (!holeI && !holeJ) {
          aPairs.AddPair(cj, ci, TContourMatch::cmThroughMaybe);
          aPairs.AddPair(ci, cj, TContourMatch::cmThroughMaybe);
        }
        continue;
      }
      // The contours do not cross, so one point decides for the whole contour. Points listed in
      // scratch are passed over as test points. cj is tried inside ci first, then the reverse;
      // contours lying apart give no pair.
      TCoordinatePoint test;
      if (cj->GetPointNotInList(scratch, test) && ci->PointInContourInternally(test))
        aPairs.AddPair(cj, ci, TContourMatch::cmInside);
      else if (ci->GetPointNotInList(scratch, test) && cj->PointInContourInternally(test))
        aPairs.AddPair(ci, cj, TContourMatch::cmInside);
    }
  aPairs.FixCertains();
}

// Each round takes the contours that no waiting contour lies in or crosses as the first of a pair,
// and moves them to the front, so a container placed in a later round lands before them. With A
// holding B and C, in the order A, B, C, round one gives C, B, A and round two A, C, B.
void TOutlineContours::OrderBySVG() {
  TContourPairs pairs;
  ClassifyContourPairs(pairs, nullptr);
  std::vector<TContour*> work;
  // Move reshuffles fItems during the rounds, so the waiting contours are kept apart. The contours
  // themselves stay where they are in memory, and the pointers here and in pairs hold.
  for (int32_t i = Count() - 1; i >= 0; --i) work.push_back(fItems[i].get());
  while (!work.empty()) {
    std::vector<TContour*> placed;
    for (auto it = work.rbegin(); it != work.rend(); ++it)
      if (!pairs.SecondContains(*it)) placed.push_back(*it);
    if (placed.empty()) {
      // Every contour left contains another one left (contours that cross
      // each other): they keep their order behind the placed ones.
      for (auto it = work.rbegin(); it != work.rend(); ++it) Move(IndexOf(*it), Count() - 1);
      return;
    }
    for (TContour* c : placed) Move(IndexOf(c), 0);
    // Dropping the pairs of the placed contours is what frees their containers for the next round.
    // placed was gathered in full before, so a whole round is judged by the same pairs.
    for (TContour* c : placed) {
      pairs.MarkForRemovalFirstContains(c);
      work.erase(std::find(work.begin(), work.end(), c));
    }
    pairs.RemoveMarked();
  }
}

}  // namespace vf
