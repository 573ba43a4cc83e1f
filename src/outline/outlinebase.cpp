#include "outline/outlinebase.h"

#include <algorithm>
#include <limits>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/lazypart.h"

namespace vf {

namespace {

std::atomic<int32_t> gMaxPoints{1000}, gMaxContours{100}, gMaxMembers{25};
std::atomic<int64_t> gBuiltPending{0};

bool Selected(const TElementIndexSelection& aSelection, int32_t aIndex) {
  for (int32_t i = 0; i < aSelection.Count(); ++i)
    if (aSelection.ElementIndex(i) == aIndex) return true;
  return false;
}

}  // namespace

// --- the walk mark

namespace {

std::atomic<uint32_t> gLastWalker{0};
thread_local uint32_t tWalker = 0;  // this thread's number as a walker, 0 until its first walk
// The outlines this thread walks while another thread holds their marks.
thread_local std::unordered_set<const TWalkMark*> tSharedWalks;

uint32_t Walker() {
  if (!tWalker) tWalker = gLastWalker.fetch_add(1, std::memory_order_relaxed) + 1;
  return tWalker;
}

}  // namespace

bool TWalkMark::Held() const {
  return fWalker.load(std::memory_order_relaxed) == Walker() || (!tSharedWalks.empty() && tSharedWalks.contains(this));
}

void TWalkMark::Enter() {
  uint32_t none = 0;
  if (!fWalker.compare_exchange_strong(none, Walker(), std::memory_order_relaxed)) tSharedWalks.insert(this);
}

void TWalkMark::Leave() {
  if (fWalker.load(std::memory_order_relaxed) == Walker())
    fWalker.store(0, std::memory_order_relaxed);
  else
    tSharedWalks.erase(this);
}

// --- the walk memo

struct TComponentWalkMemo::TState {
  // -1: not known yet.
  struct TFacts {
    int32_t Depth = -1, CompositeContours = -1, CompositePoints = -1, HasOutlines = -1;
    std::unique_ptr<TOutlineContours> Decomposed;
    int64_t DecomposedPoints = 0;  // the points of Decomposed
    std::shared_ptr<TOutlineBase> Alive;  // keeps a layer instance made for the walk, and its address, taken
  };
  std::unordered_map<const TOutlineBase*, TFacts> Facts;
  // The cycles met so far: a walk that met one answered for its place in the
  // cycle, and what it found is not kept.
  int64_t Cycles = 0;
};

namespace {

thread_local TComponentWalkMemo::TState* tWalkMemo = nullptr;

using TWalkFacts = TComponentWalkMemo::TState::TFacts;

}  // namespace

TComponentWalkMemo::TComponentWalkMemo() {
  if (tWalkMemo) return;
  fState = std::make_unique<TState>();
  tWalkMemo = fState.get();
}

TComponentWalkMemo::~TComponentWalkMemo() {
  if (fState) tWalkMemo = nullptr;
}

bool TComponentWalkMemo::Forget(const TOutlineBase* aOutline) {
  return tWalkMemo && tWalkMemo->Facts.erase(aOutline) > 0;
}

// --- the decomposition budget

namespace {

thread_local TDecompositionBudget* tBudget = nullptr;  // the budget drawn from, or none
std::atomic<int64_t> gBudgetsRanOut{0};

}  // namespace

TDecompositionBudget::TDecompositionBudget(const TOutlineBase* aOutline, bool aFresh, bool aReadsEmpty)
    : fOuter(tBudget), fUsed(this), fOutline(aOutline), fReadsEmpty(aReadsEmpty) {
  if (fOuter && !aFresh) {
    fUsed = fOuter;
    return;
  }
  tBudget = this;
}

TDecompositionBudget::~TDecompositionBudget() {
  if (fUsed == this) tBudget = fOuter;
}

void TDecompositionBudget::TakePoints(int64_t aPoints) {
  TDecompositionBudget* budget = tBudget;
  if (!budget) return;
  budget->fPoints += aPoints;
  if (budget->fPoints > kLimit) {
    gBudgetsRanOut.fetch_add(1, std::memory_order_relaxed);
    budget->Exhausted("points");
  }
}

void TDecompositionBudget::TakeComponent() {
  TDecompositionBudget* budget = tBudget;
  if (!budget) return;
  if (++budget->fComponents > kLimit) {
    gBudgetsRanOut.fetch_add(1, std::memory_order_relaxed);
    budget->Exhausted("component placements");
  }
}

int64_t TDecompositionBudget::RanOutCount() { return gBudgetsRanOut.load(std::memory_order_relaxed); }

void TDecompositionBudget::Exhausted(const char* aWhat) {
  fPointsRanOut = aWhat == std::string_view("points");
  TGlyphAccess* glyph = fOutline ? fOutline->GetGlyph() : nullptr;
  const std::string message =
      glyph ? SafeFormat("The glyph \"%s\" decomposes into more than %d %s.", {glyph->GetGlyphName(), kLimit, aWhat})
            : SafeFormat("An outline decomposes into more than %d %s.", {kLimit, aWhat});
  RaiseExceptionOf<EDecompositionTooLarge>(message, std::source_location::current());
}

// --- the box memo

struct TComponentBoxMemo::TState {
  struct TEntry {
    bool Usable = false;        // the boxes are the decomposed outline's
    bool Translatable = false;  // and stay so moved by whole units
    bool Any = false;           // there is a contour with points
    TDoubleRect Point, On;
    std::shared_ptr<TOutlineBase> Alive;  // keeps a layer instance made for the walk, and its address, taken
  };
  std::unordered_map<const TOutlineBase*, TEntry> Entries;
};

namespace {

thread_local TComponentBoxMemo::TState* tBoxMemo = nullptr;

using TBoxEntry = TComponentBoxMemo::TState::TEntry;

// Whole units small enough that sums and halves of sums over any chain of
// members stay exact.
bool WholeUnit(double aValue) { return std::fabs(aValue) <= 1e9 && std::trunc(aValue) == aValue; }

// A contour whose point and on-curve boxes, moved by whole units, are the
// boxes of the moved contour: whole-unit points (so the midpoints of two
// off-curve points move exactly), one of them on the curve (so the on-curve
// box is not the empty box, which does not move).
bool BoxesMoveExactly(const TContour& aContour) {
  bool on = false;
  for (int32_t i = 0; i < aContour.Count(); ++i) {
    const TTrueTypePoint* p = aContour.Items(i);
    if (!WholeUnit(p->Coordinate.X) || !WholeUnit(p->Coordinate.Y)) return false;
    on = on || p->OnCurve;
  }
  return on;
}

// A member's offset by whole units, not a negative zero (a point at zero
// moved by it keeps the sign it has in the decomposed outline).
bool WholeOffset(double aValue) { return WholeUnit(aValue) && !(aValue == 0 && std::signbit(aValue)); }

TDoubleRect Moved(const TDoubleRect& aBox, double aX, double aY) {
  return {aBox.Left + aX, aBox.Top + aY, aBox.Right + aX, aBox.Bottom + aY};
}

}  // namespace

TComponentBoxMemo::TComponentBoxMemo() {
  if (tBoxMemo) return;
  fState = std::make_unique<TState>();
  tBoxMemo = fState.get();
}

TComponentBoxMemo::~TComponentBoxMemo() {
  if (fState) tBoxMemo = nullptr;
}

// The decomposed outline's point and on-curve boxes are unions, in element
// order, over its contours; a member moved by (x, y) alone (1 0 x / 0 1 y,
// points taken as they are) adds its component outline's contours, each
// point p as fl(p + x): with whole units that moves the component's boxes
// exactly, midpoints included. Anything else (scaled, rotated or matched
// members, points between units, a cycle) leaves the boxes to the
// decomposition.
bool TOutlineBase::PointBoxesFromMembers(TBoundingRects& aBoxes) {
  TComponentBoxMemo::TState* memo = tBoxMemo;
  if (!memo || fWalking.Held() || !Built()->HasComponents()) return false;
  struct TWalk {
    TComponentBoxMemo::TState& Memo;
    // The boxes of a list; false when they are left to the decomposition.
    bool ListBoxes(const TOutlineElements& aList, TBoxEntry& aEntry) {
      aEntry.Translatable = true;
      auto add = [&](const TDoubleRect& aPoint, const TDoubleRect& aOn) {
        aEntry.Point = aEntry.Any ? UnionDoubleRect(aEntry.Point, aPoint) : aPoint;
        aEntry.On = aEntry.Any ? UnionDoubleRect(aEntry.On, aOn) : aOn;
        aEntry.Any = true;
      };
      for (int32_t i = 0; i < aList.Count(); ++i) {
        const TOutlineElement* e = aList.Items(i);
        if (const TOutlinePath* path = e->AsPath()) {
          const TContour& c = path->Contour();
          if (c.Count() == 0) continue;
          add(c.CalculateFullBoundingBox(), c.CalculateBoundingBoxOn());
          if (!BoxesMoveExactly(c)) aEntry.Translatable = false;
          continue;
        }
        const TOutlineComponent* component = e->AsComponent();
        if (!component) return false;
        const TCompositeMember& member = component->Component();
        if (!member.fGlyph) continue;
        std::shared_ptr<TOutlineBase> outline = member.fGlyph->OutlineAtLayer(component->BaseLayer());
        if (!outline) continue;
        const TCM m = member.GetMatrix();
        if (!member.AreXYValues || m[0] != 1 || m[1] != 0 || m[3] != 0 || m[4] != 1 || !WholeOffset(m[2]) ||
            !WholeOffset(m[5]))
          return false;
        const TBoxEntry* boxes = OutlineBoxes(outline);
        if (!boxes || !boxes->Translatable) return false;
        if (boxes->Any) add(Moved(boxes->Point, m[2], m[5]), Moved(boxes->On, m[2], m[5]));
      }
      return true;
    }
    // A component outline's boxes, kept; null when left to the decomposition.
    const TBoxEntry* OutlineBoxes(const std::shared_ptr<TOutlineBase>& aOutline) {
      if (const auto it = Memo.Entries.find(aOutline.get()); it != Memo.Entries.end())
        return it->second.Usable ? &it->second : nullptr;
      if (aOutline->fWalking.Held()) return nullptr;
      TBoxEntry entry;
      entry.Alive = aOutline;
      entry.Usable = aOutline->Guarded(false, [&] { return ListBoxes(*aOutline->Built(), entry); });
      const auto [it, added] = Memo.Entries.emplace(aOutline.get(), std::move(entry));
      return it->second.Usable ? &it->second : nullptr;
    }
  } walk{*memo};
  TBoxEntry entry;
  if (!Guarded(false, [&] { return walk.ListBoxes(*Built(), entry); })) return false;
  aBoxes.BoundingBoxPoint = entry.Point;
  aBoxes.BoundingBoxOn = entry.On;
  return true;
}

// The element list is made on first use: an outline nothing asked of yet
// holds none.
TOutlineBase::TOutlineBase(TOutlineOwner* aParent) : fParent(aParent) {}

TOutlineBase::~TOutlineBase() {
  fOnChange = nullptr;
  if (fElements) fElements->fOnChange = nullptr;
}

void TOutlineBase::SetPending(std::shared_ptr<const TOutlineSource> aSource, int32_t aIndex,
                              const TPendingOutlineFacts& aFacts) {
  fElements.reset();
  fSource = std::move(aSource);
  fSourceIndex = aIndex;
  fPendingPoints = aFacts.Points;
  fPendingContours = aFacts.Contours;
  fPendingComponents = aFacts.Components;
  fPendingAngle = aFacts.Angle;
  fFromSource = true;
  fBoxes = aFacts.Boxes;
  fTooLarge.store(0, std::memory_order_relaxed);
  fPending.store(true, std::memory_order_release);
}

void TOutlineBase::BuildPending() const {
  const std::lock_guard<std::mutex> lock(AddressLock(this));
  if (!fPending.load(std::memory_order_relaxed)) return;
  auto* self = const_cast<TOutlineBase*>(this);
  auto elements = std::make_unique<TOutlineElements>(self);
  if (fSource) {
    fSource->BuildOutline(fSourceIndex, *elements);
    gBuiltPending.fetch_add(1, std::memory_order_relaxed);
  }
  // The contour and component lists are made here, under the lock, so that
  // threads reading the new list together only read it.
  elements->NotifyChanged();
  elements->OutlineContours();
  elements->fOnChange = [self](TOutlineElements*) { self->Changed(); };
  fElements = std::move(elements);
  fSource.reset();
  fPending.store(false, std::memory_order_release);
}

int64_t TOutlineBase::BuiltPendingCount() { return gBuiltPending.load(std::memory_order_relaxed); }

// The source is taken under the lock that guards the build, which lets it
// go; the glyphs are looked at after the lock is released, as looking at
// them may take the locks of other outlines.
bool TOutlineBase::PendingComponentGlyphs(TPendingGlyphs& aGlyphs) const {
  if (!IsPending() || fPendingComponents == 0) return false;
  {
    const std::lock_guard<std::mutex> lock(AddressLock(this));
    if (!fPending.load(std::memory_order_relaxed)) return false;
    aGlyphs.Source = fSource;
  }
  aGlyphs.Glyphs = aGlyphs.Source->ComponentGlyphs(fSourceIndex);
  return true;
}

void TOutlineBase::ComponentGlyphs(std::vector<TGlyphAccess*>& aGlyphs) const {
  aGlyphs.clear();
  if (PathsPending()) return;
  if (TPendingGlyphs pending; PendingComponentGlyphs(pending)) {
    aGlyphs.assign(pending.Glyphs.begin(), pending.Glyphs.end());
    return;
  }
  for (int32_t i = 0; i < Built()->Count(); ++i)
    if (const TOutlineComponent* c = Built()->Items(i)->AsComponent()) aGlyphs.push_back(c->Component().fGlyph);
}

bool TOutlineBase::FirstComponent(TCompositeMember& aMember) const {
  if (PathsPending()) return false;
  if (IsPending()) {
    const std::lock_guard<std::mutex> lock(AddressLock(this));
    if (fPending.load(std::memory_order_relaxed)) return fSource->FirstComponent(fSourceIndex, aMember);
  }
  const TOutlineComponents& members = Built()->OutlineComponents();
  if (members.Count() == 0) return false;
  aMember = *members[0];
  return true;
}

template <class F, class R>
R TOutlineBase::Guarded(R aOnCycle, F aWalk) {
  if (fWalking.Held()) {
    if (tWalkMemo) ++tWalkMemo->Cycles;
    return aOnCycle;
  }
  fWalking.Enter();
  try {
    R result = aWalk();
    fWalking.Leave();
    return result;
  } catch (...) {
    fWalking.Leave();
    throw;
  }
}

// --- boxes

// The point and on-curve boxes and the ink and reverse-slanted boxes fall
// outdated together but are worked out apart, each half when first asked:
// most readers want the point box alone, and the ink boxes walk every curve
// segment. A box asked while the glyph loads is the one held.
void TOutlineBase::UpdateBoundingBoxes(TBoxHalf aHalf) {
  const bool outdated = aHalf == TBoxHalf::bhPoints ? fBoundingBoxesOutdated : fInkBoxesOutdated;
  TGlyphAccess* glyph = GetGlyph();
  if (!outdated || (glyph && glyph->GetStates().Contains(TGlyphContainerState::gsLoading))) return;
  RecalcBoxHalf(aHalf);
}

void TOutlineBase::RecalcBoundingBoxes() {
  RecalcBoxHalf(TBoxHalf::bhPoints);
  RecalcBoxHalf(TBoxHalf::bhInk);
}

void TOutlineBase::RecalcBoxHalf(TBoxHalf aHalf) {
  TGlyphAccess* glyph = GetGlyph();
  TFontAccess* font = glyph ? glyph->GetFontAccess() : nullptr;
  const double angle = font ? font->ItalicAngle(BaseLayer()) : 0;
  if (IsPending() && (!fFromSource || angle == fPendingAngle)) {
    // An outline without a list yet is empty; one left pending by a reader
    // keeps the four boxes it was read with while the angle holds.
    if (!fFromSource) fBoxes = TOutlineContours::CalcBoundings(TElementContours{}, angle);
    fBoundingBoxesOutdated = fInkBoxesOutdated = false;
    return;
  }
  if (TBoundingRects boxes; aHalf == TBoxHalf::bhPoints && PointBoxesFromMembers(boxes)) {
    fBoxes.BoundingBoxPoint = boxes.BoundingBoxPoint;
    fBoxes.BoundingBoxOn = boxes.BoundingBoxOn;
    fBoundingBoxesOutdated = false;
    return;
  }
  // A composite too large to decompose has the boxes of an empty outline;
  // the box is worked out with a budget of its own, as it is kept.
  const TBoundingRects half = Guarded(TBoundingRects{}, [&] {
    try {
      const TDecompositionBudget budget(this, true, true);
      return Built()->CalcBoundings(angle, aHalf);
    } catch (const EDecompositionTooLarge&) {
      return TOutlineContours::CalcBoundings(TElementContours{}, angle, aHalf);
    }
  });
  if (aHalf == TBoxHalf::bhPoints) {
    fBoxes.BoundingBoxPoint = half.BoundingBoxPoint;
    fBoxes.BoundingBoxOn = half.BoundingBoxOn;
    fBoundingBoxesOutdated = false;
  } else {
    fBoxes.BoundingBoxInk = half.BoundingBoxInk;
    fBoxes.BoundingBoxRevSlanted = half.BoundingBoxRevSlanted;
    fInkBoxesOutdated = false;
  }
}

const TDoubleRect& TOutlineBase::BoundingBox() {
  UpdateBoundingBoxes(TBoxHalf::bhPoints);
  return fBoxes.BoundingBoxPoint;
}
const TDoubleRect& TOutlineBase::BoundingBoxInk() {
  UpdateBoundingBoxes(TBoxHalf::bhInk);
  return fBoxes.BoundingBoxInk;
}
const TDoubleRect& TOutlineBase::BoundingBoxOn() {
  UpdateBoundingBoxes(TBoxHalf::bhPoints);
  return fBoxes.BoundingBoxOn;
}
const TDoubleRect& TOutlineBase::BoundingBoxRevSlanted() {
  UpdateBoundingBoxes(TBoxHalf::bhInk);
  return fBoxes.BoundingBoxRevSlanted;
}

// --- counts

namespace {

// A count through components that goes deeper than one level keeps what it
// finds for each component outline in a memo of its own when the thread has
// none: composites whose components share components would otherwise be
// walked once for every path to each shared one.
void MemoBelow(TOutlineBase& aMember, std::optional<TComponentWalkMemo>& aMemo) {
  if (!tWalkMemo && aMember.HasComposites()) aMemo.emplace();
}

}  // namespace

int32_t TOutlineBase::GetNumberOfComponentsElements() {
  return IsPending() ? fPendingComponents : Built()->OutlineComponents().Count();
}

namespace {

// The counts of a decomposed outline double with each level of a composite
// of two copies of the one below: past the largest int they stay there.
int32_t SaturatedSum(int64_t aA, int64_t aB) {
  return static_cast<int32_t>(std::min<int64_t>(aA + aB, std::numeric_limits<int32_t>::max()));
}

}  // namespace

template <class Field, class Fact, class Fold>
int32_t TOutlineBase::FoldOverMembers(Field aField, Fact aFact, Fold aFold) {
  if (PathsPending()) return -1;
  if (fWalking.Held()) {
    if (tWalkMemo) ++tWalkMemo->Cycles;
    return -1;
  }
  // Most composites place glyphs without components alone: their counts
  // fold at once.
  {
    const TOutlineComponents& members = Built()->OutlineComponents();
    int32_t folded = 0;
    bool leaves = true;
    for (int32_t i = 0; leaves && i < members.Count(); ++i)
      if (TOutlineBase* used = members[i]->fGlyph ? members[i]->fGlyph->MainOutline() : nullptr) {
        leaves = !used->HasComposites();
        if (leaves) folded = aFold(folded, aFact(*used, 0, 0));
      }
    if (leaves) return folded;
  }
  struct TFrame {
    TOutlineBase* Outline;
    int32_t Next = 0;
    int32_t Folded = 0;  // over the members finished so far
    int64_t Cycles = 0;  // the cycles met before the frame began
  };
  std::optional<TComponentWalkMemo> memo;
  std::vector<TFrame> frames;
  std::unordered_set<const TOutlineBase*> onStack;
  int64_t cycles = 0;
  frames.push_back({this});
  while (true) {
    TFrame& frame = frames.back();
    const TOutlineComponents& members = frame.Outline->Built()->OutlineComponents();
    bool begun = false;
    while (frame.Next < members.Count()) {
      TGlyphAccess* glyph = members[frame.Next++]->fGlyph;
      TOutlineBase* used = glyph ? glyph->MainOutline() : nullptr;
      if (!used) continue;
      MemoBelow(*used, memo);
      if (TComponentWalkMemo::TState* kept = tWalkMemo)
        if (const auto it = kept->Facts.find(used); it != kept->Facts.end() && it->second.*aField >= 0) {
          frame.Folded = aFold(frame.Folded, it->second.*aField);
          continue;
        }
      const bool cycle = !used->PathsPending() && (used == this || onStack.contains(used) || used->fWalking.Held());
      if (cycle) {
        ++cycles;
        if (tWalkMemo) ++tWalkMemo->Cycles;
      }
      if (cycle || used->PathsPending() || used->Built()->OutlineComponents().Count() == 0) {
        frame.Folded = aFold(frame.Folded, aFact(*used, 0, 0));
        continue;
      }
      onStack.insert(used);
      frames.push_back({used, 0, 0, cycles});  // frame is not used past here
      begun = true;
      break;
    }
    if (begun) continue;
    if (frames.size() == 1) return frame.Folded;
    const int32_t fact = aFact(*frame.Outline, members.Count(), frame.Folded);
    if (TComponentWalkMemo::TState* kept = tWalkMemo; kept && cycles == frame.Cycles)
      kept->Facts[frame.Outline].*aField = fact;
    onStack.erase(frame.Outline);
    frames.pop_back();
    frames.back().Folded = aFold(frames.back().Folded, fact);
  }
}

int32_t TOutlineBase::GetNumberOfComponentDepth() {
  const int32_t below = FoldOverMembers(
      &TWalkFacts::Depth,
      [](TOutlineBase&, int32_t aMembers, int32_t aDeepest) { return aMembers == 0 ? 0 : 1 + aDeepest; },
      [](int32_t aDeepest, int32_t aDepth) { return std::max(aDeepest, aDepth); });
  return below >= 0 && Built()->OutlineComponents().Count() > 0 ? 1 + below : 0;
}

int32_t TOutlineBase::GetNumberOfCompositeContours() {
  return std::max(0, FoldOverMembers(&TWalkFacts::CompositeContours,
                                     [](TOutlineBase& aOutline, int32_t, int32_t aBelow) {
                                       return SaturatedSum(aOutline.GetNumberOfContours(), aBelow);
                                     },
                                     SaturatedSum));
}

int32_t TOutlineBase::GetNumberOfCompositePoints() {
  return std::max(0, FoldOverMembers(&TWalkFacts::CompositePoints,
                                     [](TOutlineBase& aOutline, int32_t, int32_t aBelow) {
                                       return SaturatedSum(aOutline.GetNumberOfPoints(), aBelow);
                                     },
                                     SaturatedSum));
}

int32_t TOutlineBase::GetNumberOfContours() {
  if (IsPending()) return fPendingContours;
  return static_cast<int32_t>(Built()->OutlineContours().size());
}

int32_t TOutlineBase::GetNumberOfPoints() {
  if (IsPending()) return fPendingPoints;
  int32_t total = 0;
  for (const TContour* c : Built()->OutlineContours()) total += c->Count();
  return total;
}

// Whether a path is reached through the components, walked on a stack of
// its own (chains may be tens of thousands of links deep), each component
// outline looked through once. Within a TComponentWalkMemo the answers are
// kept for every outline the walk finished, as the counts are: true for the
// outlines on the way down to a path, false for one whose members reach
// none without meeting a cycle.
bool TOutlineBase::GetHasOutlines() {
  if (PathsPending()) return fPendingContours > 0;
  if (fWalking.Held()) {
    if (tWalkMemo) ++tWalkMemo->Cycles;
    return false;
  }
  // An outline's own elements: a path answers at once, no elements at all
  // leave nothing to walk into.
  enum class TOwn { Path, Members, Nothing };
  const auto own = [](TOutlineBase& aOutline) {
    const TOutlineElements& elements = *aOutline.Built();
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (elements.Items(i)->ElementType() == TElementType::etPath) return TOwn::Path;
    return elements.Count() > 0 ? TOwn::Members : TOwn::Nothing;
  };
  // Most outlines answer from their own elements.
  if (const TOwn answer = own(*this); answer != TOwn::Members) return answer == TOwn::Path;
  struct TFrame {
    TOutlineBase* Outline;
    std::shared_ptr<TOutlineBase> Alive;
    int32_t Next = 0;
    int64_t Cycles = 0;
  };
  TComponentWalkMemo::TState* memo = tWalkMemo;
  std::vector<TFrame> frames;
  std::unordered_set<const TOutlineBase*> onStack, finished;
  int64_t cycles = 0;
  frames.push_back({this, nullptr, 0, 0});
  while (!frames.empty()) {
    TFrame& frame = frames.back();
    TOutlineElements& elements = *frame.Outline->Built();
    bool found = false, begun = false;
    while (frame.Next < elements.Count()) {
      const TOutlineElement* e = elements.Items(frame.Next++);
      if (e->ElementType() == TElementType::etPath) {
        found = true;
        break;
      }
      TGlyphAccess* glyph = e->AsComponent()->Component().fGlyph;
      if (!glyph) continue;
      std::shared_ptr<TOutlineBase> outline = glyph->OutlineAtLayer(frame.Outline->BaseLayer());
      TOutlineBase* used = outline ? outline.get() : glyph->MainOutline();
      if (!used || finished.contains(used)) continue;
      if (used->PathsPending()) {
        if (used->fPendingContours > 0) found = true;
        if (found) break;
        continue;
      }
      if (used == this || onStack.contains(used) || used->fWalking.Held()) {
        ++cycles;
        if (memo) ++memo->Cycles;
        continue;
      }
      // A component outline of paths answers at once, an empty one is done;
      // only one of components alone is walked into.
      if (const TOwn answer = own(*used); answer == TOwn::Path) {
        found = true;
        break;
      } else if (answer == TOwn::Nothing) {
        continue;
      }
      if (memo)
        if (const auto it = memo->Facts.find(used); it != memo->Facts.end() && it->second.HasOutlines >= 0) {
          if (it->second.HasOutlines) {
            found = true;
            break;
          }
          continue;
        }
      onStack.insert(used);
      frames.push_back({used, std::move(outline), 0, cycles});  // frame is not used past here
      begun = true;
      break;
    }
    if (found) {
      // Every outline on the way down reaches this path.
      if (memo)
        for (const TFrame& f : frames)
          if (f.Outline != this) {
            TWalkFacts& facts = memo->Facts[f.Outline];
            facts.HasOutlines = 1;
            if (!facts.Alive && f.Alive) facts.Alive = f.Alive;
          }
      return true;
    }
    if (begun) continue;
    if (memo && frame.Outline != this && cycles == frame.Cycles) {
      TWalkFacts& facts = memo->Facts[frame.Outline];
      facts.HasOutlines = 0;
      if (!facts.Alive && frame.Alive) facts.Alive = frame.Alive;
    }
    if (frame.Outline != this) {
      onStack.erase(frame.Outline);
      finished.insert(frame.Outline);
    }
    frames.pop_back();
  }
  return false;
}

// --- changes and hinting

void TOutlineBase::Changed() {
  fBoundingBoxesOutdated = fInkBoxesOutdated = true;
  fTooLarge.store(0, std::memory_order_relaxed);
  if (fOnChange) fOnChange(this);
}

void TOutlineBase::RemoveHintingData() {
  fInstructionStream.Clear();
  Changed();
}

void TOutlineBase::LoadHintingDataFromStream(TStream& s) {
  ReadSizedMemoryStream(s, fInstructionStream);
  Changed();
}

void TOutlineBase::SaveHintingDataToStream(TStream& s) { WriteSizedMemoryStream(s, fInstructionStream); }

void TOutlineBase::HintingDataCopyFrom(TStream& aSource, int64_t aCount) {
  if (aCount == 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(aCount));
  aSource.ReadBuffer(bytes.data(), bytes.size());
  fInstructionStream.WriteBuffer(bytes.data(), bytes.size());
}

void TOutlineBase::CopyInstructionsFrom(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  fInstructionStream.Clear();
  TMemoryStream& source = const_cast<TMemoryStream&>(aSource.fInstructionStream);
  const int64_t n = source.Size();
  if (n > 0) fInstructionStream.WriteBuffer(source.Memory(), static_cast<size_t>(n));
}

// --- content

TGlyphType TOutlineBase::GlyphType() const {
  if (IsPending())
    return fPendingContours > 0     ? TGlyphType::gtSimple
           : fPendingComponents > 0 ? TGlyphType::gtComposite
                                    : TGlyphType::gtEmpty;
  const bool components = Built()->HasComponents();
  const bool contours = Built()->Count() > Built()->ComponentCount();
  if (contours && components) return TGlyphType::gtHybrid;
  if (contours) return TGlyphType::gtSimple;
  return components ? TGlyphType::gtComposite : TGlyphType::gtEmpty;
}

bool TOutlineBase::HasContours() const {
  const TGlyphType t = GlyphType();
  return t == TGlyphType::gtSimple || t == TGlyphType::gtHybrid;
}

bool TOutlineBase::HasComposites() const {
  const TGlyphType t = GlyphType();
  return t == TGlyphType::gtComposite || t == TGlyphType::gtHybrid;
}

void TOutlineBase::Clear() {
  fInstructionStream.Clear();
  Built()->Clear();
  Changed();
}

void TOutlineBase::Assign(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  Built()->AssignUniversal(aSource.Elements());
  CopyInstructionsFrom(aSource);
  Changed();
}

void TOutlineBase::AssignWithConnections(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  Built()->Assign(aSource.Elements());
  CopyInstructionsFrom(aSource);
  Changed();
}

void TOutlineBase::AssignStored(const TOutlineBase& aSource) {
  if (&aSource == this) return;
  Built()->AssignStored(aSource.Elements());
  CopyInstructionsFrom(aSource);
  Changed();
}

void TOutlineBase::InitCompositeConnections() {
  if (!PathsPending()) Built()->InitCompositeConnections();
}

bool TOutlineBase::UsesGlyph(int32_t aGlyphIndex) { return WalkUsesGlyph(this, nullptr, aGlyphIndex, nullptr, false); }

bool TOutlineBase::UsesGlyph(int32_t aGlyphIndex, TCycleFreeOutlines& aCycleFree, bool aOwnMain) {
  return WalkUsesGlyph(this, nullptr, aGlyphIndex, &aCycleFree, aOwnMain);
}

bool TOutlineBase::ListUsesGlyph(const TOutlineElements& aList, int32_t aGlyphIndex) {
  return WalkUsesGlyph(nullptr, &aList, aGlyphIndex, nullptr, false);
}

// A depth-first walk through the components' glyphs' main outlines, with a
// stack of its own in place of recursion (chains may be many thousands of
// links deep). An outline on the current path carries osRecursiveCheck:
// meeting it again is a cycle, and a cycle anywhere below answers true, as
// does a component of the glyph asked for. An outline walked to its end
// without either is not entered again in the same walk: it would answer the
// same, and fonts whose composites share components would otherwise be
// walked once per path, exponentially often. Such an outline also reaches
// no cycle, which aCycleFree keeps for the later walks of a pass.
bool TOutlineBase::WalkUsesGlyph(TOutlineBase* aStart, const TOutlineElements* aList, int32_t aGlyphIndex,
                                 TCycleFreeOutlines* aCycleFree, bool aOwnMain) {
  struct TFrame {
    TOutlineBase* Outline;           // null for the list a walk starts from
    const TOutlineElements* List;    // null while the outline is pending
    TPendingGlyphs Pending;
    size_t Next = 0;
  };
  // A built outline without components has nothing to look through: it is
  // not entered (nor marked finished) at all.
  auto leaf = [](const TOutlineBase* aOutline) { return !aOutline->IsPending() && !aOutline->Built()->HasComponents(); };
  if (aStart) {
    if (aStart->PathsPending()) return false;
    if (aStart->fState.Contains(TOutlineState::osRecursiveCheck)) return true;
    if (leaf(aStart) || (aOwnMain && aCycleFree->Contains(aStart))) return false;
  }
  // The stack and the finished outlines reuse the thread's last buffers (a
  // walk started within a walk finds them taken and makes its own).
  static thread_local std::vector<TFrame> tSpareStack;
  static thread_local std::vector<TOutlineBase*> tSpareFinished;
  std::vector<TFrame> stack;
  std::vector<TOutlineBase*> finished;  // marked osUsesFinished
  stack.swap(tSpareStack);
  finished.swap(tSpareFinished);
  // Enters an outline: a pending one looks through its components' glyphs as
  // its list would.
  auto enter = [&](TOutlineBase* aOutline) {
    aOutline->fState.Include(TOutlineState::osRecursiveCheck);
    stack.push_back(TFrame{aOutline, nullptr, {}, 0});
    TFrame& top = stack.back();
    if (!aOutline->PendingComponentGlyphs(top.Pending)) top.List = aOutline->Built();
  };
  // The next component's glyph of the top frame (null components skipped);
  // false at the end.
  auto next = [](TFrame& aFrame, TGlyphAccess*& aGlyph) {
    if (!aFrame.List) {
      while (aFrame.Next < aFrame.Pending.Glyphs.size())
        if ((aGlyph = aFrame.Pending.Glyphs[aFrame.Next++])) return true;
      return false;
    }
    while (aFrame.Next < static_cast<size_t>(aFrame.List->Count())) {
      const TOutlineComponent* c = aFrame.List->Items(static_cast<int32_t>(aFrame.Next++))->AsComponent();
      if (c && (aGlyph = c->Component().fGlyph)) return true;
    }
    return false;
  };
  auto release = [&] {
    for (const TFrame& frame : stack)
      if (frame.Outline) frame.Outline->fState.Exclude(TOutlineState::osRecursiveCheck);
    for (TOutlineBase* outline : finished) outline->fState.Exclude(TOutlineState::osUsesFinished);
    stack.clear();
    finished.clear();
    stack.swap(tSpareStack);
    finished.swap(tSpareFinished);
  };
  bool result = false;
  try {
    if (aStart)
      enter(aStart);
    else
      stack.push_back(TFrame{nullptr, aList, {}, 0});
    while (!stack.empty()) {
      TGlyphAccess* glyph = nullptr;
      if (!next(stack.back(), glyph)) {
        if (TOutlineBase* done = stack.back().Outline) {
          done->fState.Exclude(TOutlineState::osRecursiveCheck);
          if (stack.size() > 1) {
            done->fState.Include(TOutlineState::osUsesFinished);
            finished.push_back(done);
          }
          if (aCycleFree) aCycleFree->Add(done);
        }
        stack.pop_back();
        continue;
      }
      if (glyph->GetGlyphIndex() == aGlyphIndex) {
        result = true;
        break;
      }
      TOutlineBase* outline = glyph->MainOutline();
      if (!outline || outline->PathsPending()) continue;
      if (outline->fState.Contains(TOutlineState::osRecursiveCheck)) {
        result = true;
        break;
      }
      if (leaf(outline) || outline->fState.Contains(TOutlineState::osUsesFinished) ||
          (aOwnMain && aCycleFree->Contains(outline)))
        continue;
      enter(outline);
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return result;
}

TCycleFreeOutlines::~TCycleFreeOutlines() {
  for (TOutlineBase* outline : fItems) outline->fState.Exclude(TOutlineState::osCycleFree);
}

bool TCycleFreeOutlines::Contains(const TOutlineBase* aOutline) const {
  return aOutline->fState.Contains(TOutlineState::osCycleFree);
}

void TCycleFreeOutlines::Add(TOutlineBase* aOutline) {
  if (aOutline->fState.Contains(TOutlineState::osCycleFree)) return;
  aOutline->fState.Include(TOutlineState::osCycleFree);
  fItems.push_back(aOutline);
}

TInterpolationIssues TOutlineBase::Compatible(TOutlineBase& aOther) {
  return Built()->Compatible(aOther.Elements());
}

TInterpolationIssuesExtended TOutlineBase::CompatibleEx(TOutlineBase& aOther) {
  return Built()->CompatibleEx(aOther.Elements());
}

TGlyphContainerStates TOutlineBase::HasChangingDependancy() const {
  if (PathsPending()) return {};
  TPendingGlyphs pending;
  if (!PendingComponentGlyphs(pending)) return Built()->HasChangingDependancy();
  TGlyphContainerStates result;
  for (TGlyphAccess* glyph : pending.Glyphs)
    if (glyph) result |= glyph->GetStates();
  return result;
}

bool TOutlineBase::HasChangedDependancy() const {
  if (PathsPending()) return false;
  TPendingGlyphs pending;
  if (!PendingComponentGlyphs(pending)) return Built()->HasChangedDependancy();
  return std::any_of(pending.Glyphs.begin(), pending.Glyphs.end(),
                     [](TGlyphAccess* g) { return g && g->HasChangedDependancy(); });
}

// A pending outline asks every component's glyph, as its list would; when
// one has changed, the outline hears it as from its list (which, made
// later, has nothing to forget) and once more as the list's owner.
bool TOutlineBase::HasMemberChanges() {
  if (PathsPending()) return false;
  TPendingGlyphs pending;
  if (PendingComponentGlyphs(pending)) {
    bool changed = false;
    for (TGlyphAccess* glyph : pending.Glyphs)
      if (glyph && glyph->HasMemberChanges()) changed = true;
    if (!changed) return false;
    Changed();
  } else if (!Built()->HasMemberChanges()) {
    return false;
  }
  Changed();
  return true;
}

// --- components

bool TOutlineBase::AddGlyphMember(TGlyphAccess* aGlyph) {
  TGlyphAccess* own = GetGlyph();
  if (!aGlyph || aGlyph == own) return false;
  if (own) {
    std::shared_ptr<TOutlineBase> outline = aGlyph->OutlineAtLayer(BaseLayer());
    if (outline && outline->UsesGlyph(own->GetGlyphIndex())) return false;
  }
  Built()->AddComponent()->Component().SetGlyph(aGlyph);
  Changed();
  return true;
}

bool TOutlineBase::HasComponentsMarkedForDeletion() const {
  for (int32_t i = 0; i < Built()->Count(); ++i)
    if (const TOutlineComponent* c = Built()->Items(i)->AsComponent())
      if (c->Component().fGlyph &&
          c->Component().fGlyph->GetStates().Contains(TGlyphContainerState::gsDeletePending))
        return true;
  return false;
}

void TOutlineBase::MoveGlyph(const TGlyphAccess* aGlyph, double aDiffX, double aDiffY) {
  Built()->MoveGlyph(aGlyph, aDiffX, aDiffY);
}

void TOutlineBase::FlattenComponents() {
  if (GetNumberOfComponentDepth() < 2) return;
  auto flat = std::make_unique<TOutlineElements>(this);
  Built()->AddFlattened(*flat, kIdentityCM);
  Built()->Assign(*flat);
}

void TOutlineBase::ConvertToSimple(TOutlineContours& aOutlineContours) {
  ConvertToSimple(aOutlineContours, kIdentityCM, false);
}

void TOutlineBase::ConvertToSimple(TOutlineContours& aOutlineContours, const TCM& aMatrix, bool aOppositeDirection) {
  WalkDecomposed(*this, nullptr, false, aOutlineContours, aMatrix, aOppositeDirection);
}

void TOutlineBase::ConvertComponentToSimple(const std::shared_ptr<TOutlineBase>& aOutline,
                                            TOutlineContours& aOutlineContours, const TCM& aMatrix,
                                            bool aOppositeDirection) {
  WalkDecomposed(*aOutline, aOutline, true, aOutlineContours, aMatrix, aOppositeDirection);
}

namespace {

// An outline whose decomposed contours are being gathered: they are the
// contours of the walk's list from Start on, untransformed, until its last
// element is in; they are then placed, and are the frame below's.
struct TDecomposeFrame {
  TOutlineBase* Outline;
  std::shared_ptr<TOutlineBase> Alive;
  TCM Matrix;
  bool Opposite;
  bool Keep;       // kept in the memo when the walk met no cycle on the way
  int64_t Cycles;  // the memo's cycles when the frame began
  // The member of the frame below that placed the outline, or none; the
  // contour count when the frame began.
  const TCompositeMember* Member;
  int32_t Start;
  bool Untouched;    // begun on an untouched budget without a memo
  int32_t Next = 0;  // the next element
};

// An outline known to be too large (TOutlineBase::fTooLarge): a walk of its
// decomposition from an untouched budget passed the limit on points or on
// placements when the budget held Points points and Components placements
// (each at most one past the limit).
struct TTooLarge {
  bool ByPoints;
  int64_t Points, Components;
};

constexpr uint64_t kTooLargeKnown = uint64_t{1} << 63, kTooLargeByPoints = uint64_t{1} << 62;
constexpr int kTooLargeShift = 31;

uint64_t PackTooLarge(bool aByPoints, int64_t aPoints, int64_t aComponents) {
  const auto clamp = [](int64_t aCount) {
    return static_cast<uint64_t>(std::min<int64_t>(aCount, TDecompositionBudget::kLimit + 1));
  };
  return kTooLargeKnown | (aByPoints ? kTooLargeByPoints : 0) | clamp(aPoints) << kTooLargeShift |
         clamp(aComponents);
}

TTooLarge UnpackTooLarge(uint64_t aPacked) {
  constexpr uint64_t mask = (uint64_t{1} << kTooLargeShift) - 1;
  return {(aPacked & kTooLargeByPoints) != 0, static_cast<int64_t>(aPacked >> kTooLargeShift & mask),
          static_cast<int64_t>(aPacked & mask)};
}

// Reverses when asked and transforms the contours of aContours from aFirst on.
void PlaceContours(TOutlineContours& aContours, int32_t aFirst, const TCM& aMatrix, bool aOppositeDirection) {
  for (int32_t i = aFirst; i < aContours.Count(); ++i) {
    TContour* c = aContours[i];
    if (aOppositeDirection) c->ChangeDirection();
    c->TransMatrixComplete(aMatrix);
  }
}

}  // namespace

// Every frame's contours are gathered at the end of aDest, where the frame
// below would take them; point matching numbers the points of a frame from
// its start. A component outline the memo keeps is copied from there; one
// being walked further down closes a cycle and decomposes into nothing.
void TOutlineBase::WalkDecomposed(TOutlineBase& aOutline, const std::shared_ptr<TOutlineBase>& aAlive,
                                  bool aAsComponent, TOutlineContours& aDest, const TCM& aMatrix,
                                  bool aOppositeDirection) {
  TComponentWalkMemo::TState* memo = tWalkMemo;
  const TDecompositionBudget budget(&aOutline);
  TDecompositionBudget& used = *budget.fUsed;
  const int32_t destCount = aDest.Count();
  std::vector<TDecomposeFrame> frames;
  bool metCycle = false;  // a walk that met a cycle answered for where it entered it
  // A budget that reads what runs past a limit as empty has its exceptions
  // caught by the reader that made it: what counts is only what is appended.
  // Past the limit on points nothing more can be (every append takes points
  // first), so a walk stops at once. An outline known to be too large stops
  // where walking it would have: from P points and C placements it takes
  // placements one at a time, points as it did from nothing, so one that
  // passed the limit on placements stops, from C = 0 or when it took no
  // points, with its points added and placements one past the limit; one
  // that passed the limit on points passes it from any P, first of the two
  // limits when its placements added to C stay within. A budget in another
  // state walks the outline as before, which keeps what is known of the
  // outlines begun on an untouched budget exact.
  const auto stopKnownTooLarge = [&](const TOutlineBase& aNext) {
    constexpr int64_t limit = TDecompositionBudget::kLimit;
    if (!used.fReadsEmpty) return;
    if (used.fPoints > limit) used.Exhausted("points");
    const uint64_t packed = memo ? 0 : aNext.fTooLarge.load(std::memory_order_acquire);
    if (!packed) return;
    const TTooLarge known = UnpackTooLarge(packed);
    if (known.ByPoints) {
      if (used.fComponents + known.Components > limit) return;
      used.fPoints += known.Points;
      used.fComponents += known.Components;
      used.Exhausted("points");
    }
    if ((used.fComponents != 0 && known.Points != 0) || used.fPoints + known.Points > limit) return;
    used.fPoints += known.Points;
    used.fComponents = limit + 1;
    used.Exhausted("component placements");
  };
  // Begins aOutline's frame; answers false when its contours are in at once.
  const auto begin = [&](TOutlineBase& aNext, const std::shared_ptr<TOutlineBase>& aNextAlive, bool aComponent,
                         const TCM& aPlacing, bool aReversed, const TCompositeMember* aMember) {
    const bool viaMemo = aComponent && memo && aNext.HasComposites();
    if (viaMemo)
      if (const auto it = memo->Facts.find(&aNext); it != memo->Facts.end() && it->second.Decomposed) {
        if (aNext.fWalking.Held()) {
          ++memo->Cycles;
          return false;
        }
        TDecompositionBudget::TakePoints(it->second.DecomposedPoints);
        const int32_t first = aDest.Count();
        aDest.AddContours(*it->second.Decomposed);
        PlaceContours(aDest, first, aPlacing, aReversed);
        return false;
      }
    if (aNext.fWalking.Held()) {
      if (memo) ++memo->Cycles;
      metCycle = true;
      return false;
    }
    stopKnownTooLarge(aNext);
    frames.push_back({&aNext, aNextAlive, aPlacing, aReversed, viaMemo, memo ? memo->Cycles : 0, aMember,
                      aDest.Count(), !memo && used.fPoints == 0 && used.fComponents == 0});
    aNext.fWalking.Enter();
    return true;
  };
  try {
    begin(aOutline, aAlive, aAsComponent, aMatrix, aOppositeDirection, nullptr);
    while (!frames.empty()) {
      TDecomposeFrame& frame = frames.back();
      TOutlineElements& elements = *frame.Outline->Built();
      if (frame.Next < elements.Count()) {
        const TOutlineElement& element = *elements.Items(frame.Next++);
        const TOutlineComponent* component = element.AsComponent();
        if (!component) {
          if (const TOutlinePath* path = element.AsPath()) TDecompositionBudget::TakePoints(path->Contour().Count());
          element.CopyDecomposed(aDest);
          continue;
        }
        TDecompositionBudget::TakeComponent();
        const TCompositeMember& member = component->Component();
        const std::shared_ptr<TOutlineBase> outline =
            member.fGlyph ? member.fGlyph->OutlineAtLayer(component->BaseLayer()) : nullptr;
        if (!outline) continue;
        const int32_t start = frame.Start, first = aDest.Count();
        if (!begin(*outline, outline, true, member.PlacingMatrix(), member.OppositeDirection, &member))
          member.MatchPoints(aDest, start, first);
        continue;
      }
      if (frame.Keep && memo->Cycles == frame.Cycles) {
        TWalkFacts& facts = memo->Facts[frame.Outline];
        facts.Decomposed = std::make_unique<TOutlineContours>();
        facts.DecomposedPoints = 0;
        for (int32_t i = frame.Start; i < aDest.Count(); ++i) {
          facts.Decomposed->AddDuplicateFrom(*aDest[i]);
          facts.DecomposedPoints += aDest[i]->Count();
        }
        if (!facts.Alive) facts.Alive = frame.Alive;
      }
      PlaceContours(aDest, frame.Start, frame.Matrix, frame.Opposite);
      frame.Outline->fWalking.Leave();
      const TCompositeMember* member = frame.Member;
      const int32_t first = frame.Start;
      frames.pop_back();
      if (member) member->MatchPoints(aDest, frames.back().Start, first);
    }
  } catch (...) {
    // A limit passed: every outline begun on the untouched budget is known
    // to be too large, as far as its walk got, unless the walk met a cycle.
    const bool ranOut = !metCycle && (used.fPoints > TDecompositionBudget::kLimit ||
                                      used.fComponents > TDecompositionBudget::kLimit);
    for (const TDecomposeFrame& frame : frames) {
      frame.Outline->fWalking.Leave();
      if (ranOut && frame.Untouched)
        frame.Outline->fTooLarge.store(PackTooLarge(used.fPointsRanOut, used.fPoints, used.fComponents),
                                       std::memory_order_release);
    }
    while (aDest.Count() > destCount) aDest.Delete(aDest.Count() - 1);
    throw;
  }
}

std::string TOutlineBase::ToPath(bool aSingleLine, const std::string& aFill) {
  TOutlineContours contours;
  ConvertToSimple(contours);
  contours.SetAllBezierCurves(TBezierCurve::bcCubicCFF, 1);
  contours.OrderBySVG();
  return contours.ToPath(aSingleLine, aFill);
}

void TOutlineBase::Decompose() {
  // Without components the paths are already what decomposing makes of
  // them: they stay, reset as their copies would start (no flags, no index
  // yet), and the outline loses its instructions as a decomposed one does.
  bool components = false;
  for (int32_t i = 0; i < Built()->Count() && !components; ++i)
    components = Built()->Items(i)->AsComponent() != nullptr;
  if (!components) {
    fInstructionStream.Clear();
    for (int32_t i = 0; i < Built()->Count(); ++i) {
      TOutlineElement& e = *Built()->Items(i);
      e.ClearFlags();
      e.fElementIndex = e.fRevertIndex = 0;
    }
    Built()->NotifyChanged();
    Changed();
    return;
  }
  TOutlineContours contours;
  ConvertToSimple(contours);
  Clear();
  Built()->AddContours(contours);
  Changed();
}

void TOutlineBase::DecomposeHybrids() {
  if (GlyphType() == TGlyphType::gtHybrid) Decompose();
}

// --- geometry

void TOutlineBase::TransMatrix(const TCM& aMatrix) {
  Built()->TransMatrix(aMatrix);
  if (fParent) fParent->OutlineTransformed(aMatrix);
  Changed();
}

void TOutlineBase::MoveOutline(double aDiffX, double aDiffY) {
  TCM m;
  SetTranslationCM(m, aDiffX, aDiffY);
  TransMatrix(m);
}

void TOutlineBase::ScaleOutline(double aScale) {
  TCM m = kIdentityCM;
  ScaleCMUniform(m, aScale);
  for (int32_t i = 0; i < Built()->Count(); ++i) Built()->Items(i)->TransMatrixEx(m);
  Changed();
}

void TOutlineBase::DoTransformScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPoint) {
  TResizeRecord resize;
  resize.ScaleX = aScaleX;
  resize.ScaleY = aScaleY;
  resize.V2PointOrgFrom = aPoint;
  TransMatrix(resize.Matrix());
}

void TOutlineBase::AddMissingGlyphOutlines(double aWidth, double aHeight, double aThickness) {
  Clear();
  TContour& outer = Built()->AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  outer.AddNewPointDouble(256, 0, true);
  outer.AddNewPointDouble(256, aHeight, true);
  outer.AddNewPointDouble(aWidth + 256, aHeight, true);
  outer.AddNewPointDouble(aWidth + 256, 0, true);
  TContour& inner = Built()->AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  inner.AddNewPointDouble(aThickness + 256, aThickness, true);
  inner.AddNewPointDouble(aWidth + 256 - aThickness, aThickness, true);
  inner.AddNewPointDouble(aWidth + 256 - aThickness, aHeight - aThickness, true);
  inner.AddNewPointDouble(aThickness + 256, aHeight - aThickness, true);
  Built()->NotifyChanged();
}

std::string TOutlineBase::GetStatusGlyphInfoBasic() {
  std::string result;
  const int32_t components = GetNumberOfComponentsElements();
  if (components > 0) result = components == 1 ? "1 component" : SafeFormat("%d components", {components});
  const int32_t contours = GetNumberOfContours();
  if (contours > 0) {
    if (!result.empty()) result += ", ";
    result += contours == 1 ? "1 contour" : SafeFormat("%d contours", {contours});
    const int32_t points = GetNumberOfPoints();
    result += ", ";
    result += points == 1 ? "1 node" : SafeFormat("%d nodes", {points});
  }
  return result.empty() ? "Empty" : result;
}

}  // namespace vf

namespace vf {

void TOutlineBase::ConvertToSimple(TOutlineElements& aElements, const TElementIndexSelection& aSelectionIn,
                                   TElementIndexSelection& aSelectionOut) {
  aSelectionOut.Clear();
  const TDecompositionBudget budget(this);
  Built()->ForceValidIndexes();
  for (int32_t i = 0; i < Built()->Count(); ++i) {
    const TOutlineElement& e = *Built()->Items(i);
    if (!Selected(aSelectionIn, i)) {
      // Copied whole: a component keeps its flags and placement.
      if (const TOutlineComponent* c = e.AsComponent()) {
        TOutlineComponent* copy = aElements.AddComponent();
        copy->Component() = c->Component();
        copy->Flags = e.Flags;
      } else {
        aElements.AddElement(e);
      }
      continue;
    }
    const int32_t first = aElements.Count();
    e.CopyDecomposed(aElements);
    for (int32_t n = first; n < aElements.Count(); ++n) aSelectionOut.AddSelection(n);
  }
}

void TOutlineBase::Decompose(const TElementIndexSelection& aSelectionIn, TElementIndexSelection& aSelectionOut) {
  if (aSelectionIn.Count() == 0) return;
  TOutlineElements result(this);
  ConvertToSimple(result, aSelectionIn, aSelectionOut);
  Clear();
  Built()->TakeFrom(result);
  Changed();
}

namespace {

class TIndexList : public TElementIndexSelection {
public:
  void Clear() override { fItems.clear(); }
  void AddSelection(int32_t aIndex) override { fItems.push_back(aIndex); }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  int32_t ElementIndex(int32_t aItem) const override { return fItems[aItem]; }

private:
  std::vector<int32_t> fItems;
};

}  // namespace

void TOutlineBase::DecomposeComponentsMarkedForDeletion() {
  TIndexList marked, decomposed;
  for (int32_t i = 0; i < Built()->Count(); ++i)
    if (const TOutlineComponent* c = Built()->Items(i)->AsComponent())
      if (c->Component().fGlyph &&
          c->Component().fGlyph->GetStates().Contains(TGlyphContainerState::gsDeletePending))
        marked.AddSelection(i);
  Decompose(marked, decomposed);
}

bool TOutlineBase::AddOnCurveExtremes(bool aLocal) {
  return Built()->InsertOnCurveExtremePoints(true, nullptr, aLocal, true, aLocal ? TDoubleRect{} : BoundingBoxOn());
}

bool TOutlineBase::NeedsAddOnCurveExtremes(TCoordinateList& aOffCurveExtremePoints, bool aLocal) {
  return Built()->InsertOnCurveExtremePoints(false, &aOffCurveExtremePoints, aLocal, true,
                                               aLocal ? TDoubleRect{} : BoundingBoxOn());
}

void TOutlineBase::DecomposedContours(TOutlineContours& aContours, int32_t aMemberIndex) {
  const TOutlineComponents& members = Built()->OutlineComponents();
  if (aMemberIndex < 0 || aMemberIndex >= members.Count())
    RaiseError("List index out of bounds (%d)", {aMemberIndex});
  members[aMemberIndex]->ConvertCompositeIndexToSimpleEx(aContours, BaseLayer());
}

TDoubleRect TOutlineBase::GlyphVisualBoundingBox(int32_t aIndex) {
  TOutlineContours contours;
  DecomposedContours(contours, aIndex);
  return contours.CalculateContourVisualBoundings();
}

TDoubleRect TOutlineBase::GetSkewedBoundingBox(int32_t aMemberIndex, double aAngle) {
  TOutlineContours contours;
  DecomposedContours(contours, aMemberIndex);
  return contours.CalculateContourRevSlantedBoundings(aAngle);
}

TDoubleRect TOutlineBase::VisualBoundingBoxSkewed(double aAngleX) {
  TOutlineContours contours;
  ConvertToSimple(contours);
  TDoubleRect box;
  contours.VisualBoundingBoxRangeSkewed(box, 0, 0, aAngleX);
  return box;
}

bool TOutlineBase::IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) {
  return Guarded(false, [&] { return Built()->IntersectsWithContour(aContour, aIntersectingPoints); });
}

TCoordinateList TOutlineBase::ProbeLine(bool aHorizontal, double aPos) {
  constexpr double kFar = 50000;
  TContour probe(TBezierCurve::bcQuadraticTTF);
  const double left = aHorizontal ? -kFar : aPos, bottom = aHorizontal ? aPos : -kFar;
  probe.AddNewPointDouble(left, bottom, true);
  probe.AddNewPointDouble(left, kFar, true);
  probe.AddNewPointDouble(kFar, kFar, true);
  probe.AddNewPointDouble(kFar, bottom, true);
  TCoordinateList points;
  IntersectsWithContour(probe, &points);
  return points;
}

namespace {

bool Answer(TCoordinateList aPoints, TCoordinatePoint (TCoordinateList::*aPick)(), TCoordinatePoint& aPoint) {
  if (aPoints.empty()) return false;
  aPoint = (aPoints.*aPick)();
  return true;
}

}  // namespace

bool TOutlineBase::HasPointOnCenterLeftStem(double aYPos, TCoordinatePoint& aPoint) {
  return Answer(ProbeLine(true, aYPos), &TCoordinateList::PointCenterLeft, aPoint);
}

bool TOutlineBase::HasPointOnOutlineMostLeft(double aYPos, TCoordinatePoint& aPoint) {
  return Answer(ProbeLine(true, aYPos), &TCoordinateList::PointMostLeft, aPoint);
}

bool TOutlineBase::HasPointOnOutlineMostRight(double aYPos, TCoordinatePoint& aPoint) {
  return Answer(ProbeLine(true, aYPos), &TCoordinateList::PointMostRight, aPoint);
}

bool TOutlineBase::HasPointOnOutlineMostTop(double aXPos, TCoordinatePoint& aPoint) {
  return Answer(ProbeLine(false, aXPos), &TCoordinateList::PointMostTop, aPoint);
}

bool TOutlineBase::HasPointOnOutlineVertTopBot(double aXPos, TCoordinatePoint& aPoint) {
  TCoordinateList points = ProbeLine(false, aXPos);
  if (points.empty()) return false;
  points.SortVertical();
  aPoint = points.size() == 1 ? points[0] : points[1];
  return true;
}

bool TOutlineBase::AllowValidation() {
  return std::max(NumberOfPoints(), NumberOfCompositePoints()) <= gMaxPoints &&
         std::max(NumberOfContours(), NumberOfCompositeContours()) <= gMaxContours &&
         NumberOfComponentsElements() <= gMaxMembers;
}

void TOutlineBase::SetValidationLimits(int32_t aMaxPoints, int32_t aMaxContours, int32_t aMaxMembers) {
  gMaxPoints = aMaxPoints;
  gMaxContours = aMaxContours;
  gMaxMembers = aMaxMembers;
}

}  // namespace vf
