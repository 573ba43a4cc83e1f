/*
 * Holds an outline as an ordered list of owned elements, where a path has its own contour and a
 * component refers to another glyph through a placement. Edits reach the list's NotifyChanged,
 * which drops the derived contour and component lists and calls the owner's callback; the next
 * request rebuilds them. Decomposition turns components into plain contours, while flattening
 * keeps references to outlines without components. Both run under a budget that can throw, which
 * drawing and hit tests turn into an empty result. Element indexes come from ForceValidIndexes and
 * are not maintained by inserts or deletes.
 */
#include "outline/outlineelements.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "fontdata/geometryhelpers.h"
#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/lazypart.h"
#include "outline/outlinebase.h"

namespace vf {

namespace {

// Handed to each contour load here, because the element streams write a count and type bytes but
// no version of their own.
constexpr uint32_t kElementContourVersion = 10;

}  // namespace

// --- TOutlineElement

void TOutlineElement::MoveElement(double aX, double aY) {
  TCM m;
  SetTranslationCM(m, aX, aY);
  TransMatrix(m);
}

// The element type names the one class of each kind, so a plain cast does:
// these run for every element of every glyph on the font-wide passes.
TOutlinePath* TOutlineElement::AsPath() {
  return ElementType() == TElementType::etPath ? static_cast<TOutlinePath*>(this) : nullptr;
}
TOutlineComponent* TOutlineElement::AsComponent() {
  return ElementType() == TElementType::etComponent ? static_cast<TOutlineComponent*>(this) : nullptr;
}
const TOutlinePath* TOutlineElement::AsPath() const {
  return ElementType() == TElementType::etPath ? static_cast<const TOutlinePath*>(this) : nullptr;
}
const TOutlineComponent* TOutlineElement::AsComponent() const {
  return ElementType() == TElementType::etComponent ? static_cast<const TOutlineComponent*>(this) : nullptr;
}

const TBaseLayer* TOutlineElement::BaseLayer() const { return fParent ? fParent->BaseLayer() : nullptr; }

void TOutlineElement::NotifyChanged() {
  // An element that is not in a list, such as one just extracted, changes silently.
  if (fParent) fParent->NotifyChanged();
}

// --- TOutlinePath

TOutlinePath::TOutlinePath(TOutlineElements* aParent, TBezierCurve aBezierCurve)
    : TOutlineElement(aParent), fInline(aBezierCurve), fContour(&fInline) {}

// Takes over a contour made elsewhere without copying its points. The inline contour is not
// constructed in this case, and fContour differs from its address.
TOutlinePath::TOutlinePath(TOutlineElements* aParent, std::unique_ptr<TContour> aContour)
    : TOutlineElement(aParent), fContour(aContour.release()) {}

TOutlinePath::~TOutlinePath() {
  // The address tells which constructor ran. The inline contour must be destroyed explicitly and
  // must not be passed to delete, while a contour taken over is owned on the heap.
  if (fContour == &fInline)
    fInline.~TContour();
  else
    delete fContour;
}

void TOutlinePath::LoadFromStream(TStream& s) {
  fContour->LoadFromProjectStream(s, kElementContourVersion);
  NotifyChanged();
}

void TOutlinePath::SaveToStream(TStream& s) const { fContour->SaveToProjectStream(s); }

void TOutlinePath::SaveToStreamUniversal(TStream& s) const {
  // The universal form writes its type byte here, whereas in the plain form SaveElementToStream
  // writes it. Calling both would put the byte in twice.
  WriteByte(s, static_cast<uint8_t>(TElementType::etPath));
  fContour->SaveToProjectStream(s);
}

void TOutlinePath::ExportToUFO(std::vector<std::string>& aOutput) const {
  const TContour& c = *fContour;
  aOutput.push_back("    <contour>");
  for (int32_t i = 0; i < c.Count(); ++i) {
    const TTrueTypePoint* p = c[i];
    // Off-curve points are written without a type. An on-curve point takes its type from the point
    // before it: on, on, off, on in a quadratic contour makes the second a line and the fourth a
    // qcurve.
    const char* type = "";
    if (p->OnCurve) {
      // An open contour has no segment leading to its first point, so that point begins with a
      // move. In a closed contour the first point is treated like the others.
      if (i == 0 && !c.Closed())
        type = " type=\"move\"";
      else if (c.PointBefore(i)->OnCurve)
        type = " type=\"line\"";
      else
        type = c.BezierCurve() == TBezierCurve::bcCubicCFF ? " type=\"curve\"" : " type=\"qcurve\"";
    }
    aOutput.push_back(SafeFormat("      <point x=\"%d\" y=\"%d\"%s/>",
                                 {RoundDouble(p->Coordinate.X), RoundDouble(p->Coordinate.Y), type}));
  }
  aOutput.push_back("    </contour>");
}

void TOutlinePath::CopyDecomposed(TOutlineElements& aDest) const {
  aDest.AddPath(TBezierCurve::bcQuadraticTTF)->Contour().Assign(*fContour);
}

void TOutlinePath::CopyDecomposed(TOutlineContours& aDest) const { aDest.AddDuplicateFrom(*fContour); }

void TOutlinePath::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
  TContour& c = aDest.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  // The points are copied before they are transformed, so the source path keeps its coordinates.
  c.Assign(*fContour);
  c.TransMatrixComplete(aMatrix);
}

void TOutlinePath::TransMatrix(const TCM& aMatrix) {
  fContour->TransMatrixComplete(aMatrix);
  NotifyChanged();
}

void TOutlinePath::SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance) {
  fContour->SetBezierCurve(aBezierCurve, aTolerance);
  NotifyChanged();
}

void TOutlinePath::OptimizeContour(double aTolerance) {
  fContour->OptimizeContour(aTolerance, true);
  NotifyChanged();
}

const TContour* TOutlinePath::PointInElement(const TCoordinatePoint& aPoint, double aMargin) const {
  // Returns the path's own contour, which the caller does not own and which lives no longer than
  // this path's hold on it.
  return fContour->PointInContour(aPoint, aMargin) ? fContour : nullptr;
}

bool TOutlinePath::IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const {
  return fContour->OverlapsWithContourInternaly(aContour, true, aIntersectingPoints, nullptr);
}

bool TOutlinePath::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const {
  // Lets the other element do the work with this contour. A path then compares two contours, and a
  // component goes through its decomposed contours, so neither needs to know the other's type.
  return aElement.IntersectsWithContour(*fContour, aPoints);
}

void TOutlinePath::ChangeContourDirection() {
  fContour->ChangeDirection();
  NotifyChanged();
}

void TOutlinePath::RoundCoordinates() {
  fContour->RoundCoordinates();
  NotifyChanged();
}

void TOutlinePath::RoundCoordinatesEx(int32_t aDecimals) {
  fContour->RoundCoordinatesEx(aDecimals);
  NotifyChanged();
}

void TOutlinePath::ToggleOpenContour() {
  fContour->ToggleOpenContour();
  NotifyChanged();
}

bool TOutlinePath::CompatibleBasic(const TOutlineElement& aElement) const {
  // Compatible here means another path with the same number of points; coordinates and curve kind
  // are not compared.
  const TOutlinePath* other = aElement.AsPath();
  return other && other->fContour->Count() == fContour->Count();
}

bool TOutlinePath::IsEqual(const TOutlineElement& aElement) const {
  const TOutlinePath* other = aElement.AsPath();
  return other && fContour->Equals(*other->fContour);
}

// --- TOutlineComponent

TOutlineComponent::TOutlineComponent(TOutlineElements* aParent)
    : TOutlineElement(aParent), fCompositeMember(std::make_unique<TCompositeMember>()) {}

TOutlineComponent::~TOutlineComponent() = default;

std::shared_ptr<TOutlineBase> TOutlineComponent::ReferencedOutline() const {
  // Asks for the outline at the layer this component belongs to. The shared pointer must be held
  // while the outline is read, since the instance may have been made for this request.
  TGlyphAccess* glyph = fCompositeMember->fGlyph;
  return glyph ? glyph->OutlineAtLayer(BaseLayer()) : nullptr;
}

// A component too large to decompose reads as an empty outline here: the
// copies serve drawing and hit tests, which must not fail.
void TOutlineComponent::UpdateDecomposed() {
  // Replaces an earlier copy with a fresh list. It has the same outline as parent, and it stays
  // empty when the component refers to no outline.
  fDecomposed = std::make_unique<TOutlineElements>(fParent ? fParent->fParent : nullptr);
  if (std::shared_ptr<TOutlineBase> outline = ReferencedOutline()) {
    try {
      const TDecompositionBudget budget(outline.get(), true, true);
      outline->Elements().Decompose(*fDecomposed);
    } catch (const EDecompositionTooLarge&) {
      // Decomposition may have added part of the outline before it failed, and a partial shape is
      // not to be shown.
      fDecomposed->Clear();
      return;
    }
    // The referenced outline was decomposed in its own coordinates, so the component's placement
    // is applied afterwards to the finished copy.
    fDecomposed->TransMatrix(fCompositeMember->GetMatrix());
  }
}

void TOutlineComponent::ClearDecomposed() { fDecomposed.reset(); }

void TOutlineComponent::LoadFromStream(TStream& s) {
  fCompositeMember->LoadFromStreamEx(s);
  // The stream holds a glyph index, which becomes a glyph only through the font of the list. The
  // element therefore has to be in its list before it is loaded, as LoadElementFromStream
  // arranges.
  fCompositeMember->ConnectGlyph(fParent ? fParent->GetFontContainer() : nullptr, fCompositeMember->GlyphIndexOrg);
  NotifyChanged();
}

void TOutlineComponent::SaveToStream(TStream& s) const { fCompositeMember->SaveToStreamEx(s); }

void TOutlineComponent::SaveToStreamUniversal(TStream& s) const {
  WriteByte(s, static_cast<uint8_t>(TElementType::etComponent));
  fCompositeMember->SaveToStreamUniversal(s);
}

void TOutlineComponent::ExportToUFO(std::vector<std::string>& aOutput) const {
  const TCompositeMember& m = *fCompositeMember;
  std::string attributes;
  auto add = [&](const char* aName, const std::string& aValue) {
    attributes += SafeFormat(" %s=\"%s\"", {aName, aValue});
  };
  // Values at their default are left out: scale 1, cross terms 0 and offsets that round to 0. An
  // offset of 0.3 is not written, and one of 12.6 is written as 13.
  if (!FuzzyEqual(m.xScale, 1)) add("xScale", FormatFloatDotSep(m.xScale));
  if (!FuzzyEqual(m.scale01, 0)) add("xyScale", FormatFloatDotSep(m.scale01));
  if (!FuzzyEqual(m.scale10, 0)) add("yxScale", FormatFloatDotSep(m.scale10));
  if (!FuzzyEqual(m.yScale, 1)) add("yScale", FormatFloatDotSep(m.yScale));
  if (RoundDouble(m.offsetX) != 0) add("xOffset", std::to_string(RoundDouble(m.offsetX)));
  if (RoundDouble(m.offsetY) != 0) add("yOffset", std::to_string(RoundDouble(m.offsetY)));
  aOutput.push_back(SafeFormat("  <component base=\"%s\"%s/>", {EscapeXml(m.GlyphName()), attributes}));
}

void TOutlineComponent::CopyDecomposed(TOutlineElements& aDest) const {
  // Point matching numbers the points of the paths already in aDest.
  TOutlineContours contours;
  // Seeds the list with the destination's contours when the member is placed by point numbers,
  // since those numbers count from the first contour of the outline. A member placed by offset
  // does not need them.
  if (!fCompositeMember->AreXYValues)
    for (const TContour* c : aDest.OutlineContours()) contours.AddDuplicateFrom(*c);
  const int32_t first = contours.Count();
  CopyDecomposed(contours);
  // Hands over just the contours the component added. With three contours seeded, first is 3 and
  // those from index 3 on move to aDest without another copy, so the seeded ones are not added
  // twice.
  for (std::unique_ptr<TContour>& c : contours.ExtractFrom(first)) aDest.AddPath(std::move(c));
}

void TOutlineComponent::CopyDecomposed(TOutlineContours& aDest) const {
  fCompositeMember->ConvertCompositeIndexToSimpleEx(aDest, BaseLayer());
}

namespace {

// The elements of a list being flattened, placed by Matrix, from Next on.
struct TFlattenFrame {
  // Not owned by the frame. It stays valid through Alive, or through the caller when the frame is
  // for the starting list.
  const TOutlineElements* List;
  std::shared_ptr<TOutlineBase> Alive;  // keeps a layer instance made for the walk
  TCM Matrix;
  // Position of the next element to visit, which lets the walk resume here after a nested frame
  // has been finished.
  int32_t Next = 0;
};

}  // namespace

// The component outlines that hold components are frames of a stack of its
// own, so a deep chain takes no deeper a call stack than a shallow one; the
// elements come out in the order a walk down each component in turn gives.
void TOutlineComponent::Flatten(const TOutlineElements* aList, const TOutlineComponent* aAlone,
                                TOutlineElements& aDest, const TCM& aMatrix) {
  // The last frame is the one being walked. Because a nested outline is finished before its parent
  // continues, elements reach aDest in depth-first order.
  std::vector<TFlattenFrame> frames;
  // A component flattened alone draws from a budget made for its outline
  // when the thread has none, as the walk of a list does.
  std::optional<TDecompositionBudget> budget;
  // Appends aElement placed by aPlacing, or begins the frame of its component outline.
  const auto add = [&](const TOutlineElement& aElement, const TCM& aPlacing) {
    const TOutlineComponent* component = aElement.AsComponent();
    if (!component) {
      // A path goes straight to the destination with the placing accumulated so far.
      aElement.AddFlattened(aDest, aPlacing);
      return;
    }
    // Counted for each component met, before it is looked into, so a widely branching outline uses
    // up the budget even where it holds few paths.
    TDecompositionBudget::TakeComponent();
    TCM p;
    // Combines the component's own matrix with the placing of the list around it, so a nested
    // element needs a single matrix to reach its final place.
    MultiplyCM(aPlacing, component->fCompositeMember->GetMatrix(), p);
    std::shared_ptr<TOutlineBase> outline = component->ReferencedOutline();
    if (outline && outline->HasComposites()) {
      // The stack is empty here only when a lone component is being flattened, because the walk of
      // a list pushes its frame before adding elements. The budget then lasts until the whole walk
      // ends.
      if (frames.empty()) budget.emplace(outline.get());
      // The list is taken before the shared pointer is moved into the frame, after which outline
      // is null.
      const TOutlineElements* list = &outline->Elements();
      frames.push_back({list, std::move(outline), p});
      return;
    }
    // An outline without components is not opened. It stays a reference with the combined matrix,
    // so the result holds paths and components that nest no further.
    TCompositeMember& member = aDest.AddComponent()->Component();
    member.SetGlyph(component->fCompositeMember->fGlyph);
    member.SetMatrix(p);
  };
  if (aList)
    frames.push_back({aList, nullptr, aMatrix});
  else
    add(*aAlone, aMatrix);
  while (!frames.empty()) {
    TFlattenFrame& frame = frames.back();
    if (frame.Next == frame.List->Count()) {
      // Dropping the frame also releases the outline instance it kept alive. The parent frame goes
      // on from its own Next.
      frames.pop_back();
      continue;
    }
    // Next is advanced before the element is added, because add may push a frame and leave the
    // reference to this one dangling.
    const TOutlineElement& element = *frame.List->Items(frame.Next++);
    const TCM placing = frame.Matrix;  // the frame may move when add begins another
    add(element, placing);
  }
}

void TOutlineComponent::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
  Flatten(nullptr, this, aDest, aMatrix);
}

void TOutlineComponent::TransMatrix(const TCM& aMatrix) {
  fCompositeMember->TransMatrix(aMatrix);
  NotifyChanged();
}

void TOutlineComponent::TransMatrixEx(const TCM& aMatrix) {
  fCompositeMember->TransMatrixEx(aMatrix);
  NotifyChanged();
}

const TOutlineElements& TOutlineComponent::DecomposedOrBuild(std::unique_ptr<TOutlineElements>& aScratch) const {
  // A copy prepared by the list is used as it stands. Otherwise one is built into aScratch, so the
  // returned reference is good only as long as the caller keeps that pointer.
  if (fDecomposed) return *fDecomposed;
  aScratch = std::make_unique<TOutlineElements>(fParent ? fParent->fParent : nullptr);
  if (std::shared_ptr<TOutlineBase> outline = ReferencedOutline()) {
    try {
      const TDecompositionBudget budget(outline.get(), false, true);
      outline->Elements().Decompose(*aScratch);
    } catch (const EDecompositionTooLarge&) {
      aScratch->Clear();
      // Returns before the placement is applied, with the partly built copy emptied, so callers
      // see a component without contours.
      return *aScratch;
    }
    aScratch->TransMatrix(fCompositeMember->GetMatrix());
  }
  return *aScratch;
}

bool TOutlineComponent::ElementInContour(const TContour& aContour) const {
  std::unique_ptr<TOutlineElements> scratch;
  const TOutlineElements& decomposed = DecomposedOrBuild(scratch);
  // The component counts as inside when no decomposed part lies outside. One that decomposes to
  // nothing therefore gives true.
  for (int32_t i = 0; i < decomposed.Count(); ++i)
    if (!decomposed[i]->ElementInContour(aContour)) return false;
  return true;
}

const TContour* TOutlineComponent::PointInElement(const TCoordinatePoint& aPoint, double aMargin) const {
  // The answer points into the decomposed copy, so it is kept (until
  // ClearDecomposed) when the list did not prepare it.
  if (!fDecomposed) const_cast<TOutlineComponent*>(this)->UpdateDecomposed();
  const TOutlineElements& decomposed = *fDecomposed;
  // Of the hit contours, the innermost: one that no other hit contour lies in.
  std::vector<const TContour*> hits;
  for (int32_t i = 0; i < decomposed.Count(); ++i)
    if (const TContour* c = decomposed[i]->PointInElement(aPoint, aMargin)) hits.push_back(c);
  for (const TContour* c : hits) {
    bool innermost = true;
    // A contour with another hit contour inside it is passed over. For a position within the inner
    // ring of two nested contours, both are hits and the inner one is returned.
    for (const TContour* other : hits)
      if (other != c && other->InContour(*c)) innermost = false;
    if (innermost) return c;
  }
  return nullptr;
}

bool TOutlineComponent::IntersectsWithContour(const TContour& aContour, TCoordinateList* aIntersectingPoints) const {
  std::unique_ptr<TOutlineElements> scratch;
  const TOutlineElements& decomposed = DecomposedOrBuild(scratch);
  bool result = false;
  // Goes through the remaining parts after a hit, so that the crossings of each are added to
  // aIntersectingPoints.
  for (int32_t i = 0; i < decomposed.Count(); ++i)
    if (decomposed[i]->IntersectsWithContour(aContour, aIntersectingPoints)) result = true;
  return result;
}

bool TOutlineComponent::IntersectsWithElement(const TOutlineElement& aElement, TCoordinateList* aPoints) const {
  std::unique_ptr<TOutlineElements> scratch;
  const TOutlineElements& decomposed = DecomposedOrBuild(scratch);
  bool result = false;
  for (int32_t i = 0; i < decomposed.Count(); ++i)
    if (decomposed[i]->IntersectsWithElement(aElement, aPoints)) result = true;
  return result;
}

void TOutlineComponent::ChangeContourDirection() {
  // The contours belong to the referenced glyph and cannot be reversed here, so the component
  // records the reversal as a flag. Two reversals cancel out.
  fCompositeMember->OppositeDirection = !fCompositeMember->OppositeDirection;
  NotifyChanged();
}

void TOutlineComponent::RoundCoordinates() {
  // Only the component's offset is rounded; the points belong to the referenced glyph and are not
  // touched.
  fCompositeMember->RoundOffset();
  NotifyChanged();
}

void TOutlineComponent::RoundCoordinatesEx(int32_t aDecimals) {
  fCompositeMember->RoundOffsetEx(aDecimals);
  NotifyChanged();
}

bool TOutlineComponent::CompatibleBasic(const TOutlineElement& aElement) const {
  const TOutlineComponent* other = aElement.AsComponent();
  // Two components match when they refer to the same glyph, whatever their placement. Two without
  // a glyph match as well.
  return other && other->fCompositeMember->fGlyph == fCompositeMember->fGlyph;
}

bool TOutlineComponent::IsEmpty() const {
  TGlyphAccess* glyph = fCompositeMember->fGlyph;
  TOutlineBase* outline = glyph ? glyph->MainOutline() : nullptr;
  // A component without a glyph or outline is not reported as empty, so CheckEmptyComposites does
  // not pick it for removal.
  return outline && outline->GlyphType() == TGlyphType::gtEmpty;
}

// A component too large to decompose has the box of an empty outline: the
// box serves drawing and selection, which must not fail.
TDoubleRect TOutlineComponent::VisualBoundingBox() const {
  TOutlineContours contours;
  try {
    // Made without an outline, since the box may be asked of a component that has no list.
    const TDecompositionBudget budget(nullptr, false, true);
    CopyDecomposed(contours);
  } catch (const EDecompositionTooLarge&) {
    return {};
  }
  return contours.CalculateContourVisualBoundings();
}

bool TOutlineComponent::IsEqual(const TOutlineElement& aElement) const {
  const TOutlineComponent* other = aElement.AsComponent();
  return other && fCompositeMember->Equals(*other->fCompositeMember);
}

// --- TOutlineElements

TOutlineElements::TOutlineElements(TOutlineBase* aParent) : fParent(aParent) {}

TOutlineElements::~TOutlineElements() {
  // Detached first, so that nothing happening while the elements are destroyed can call back into
  // an owner that may be going away itself.
  fOnChange = nullptr;
  fItems.clear();
}

TOutlineElement* TOutlineElements::Items(int32_t aIndex) const {
  // Raises an error instead of returning null, so callers use the result without a test. MoveEx
  // relies on this for its range checks.
  if (!ValidIndex(aIndex)) RaiseError("List index out of bounds (%d)", {aIndex});
  return fItems[aIndex].get();
}

void TOutlineElements::Insert(int32_t aIndex, std::unique_ptr<TOutlineElement> aElement) {
  if (aIndex < 0 || aIndex > Count()) RaiseError("List index out of bounds (%d)", {aIndex});
  // The type is read before the move, after which aElement is null. An index equal to Count
  // appends. The element's parent must already be this list, as Insert does not set it.
  const bool component = aElement->ElementType() == TElementType::etComponent;
  fItems.insert(fItems.begin() + aIndex, std::move(aElement));
  if (component) ++fComponentCount;
  NotifyChanged();
}

void TOutlineElements::Delete(int32_t aIndex) {
  // Going through Items checks the index before the count is touched, so a bad index leaves the
  // list unchanged.
  if (Items(aIndex)->ElementType() == TElementType::etComponent) --fComponentCount;
  fItems.erase(fItems.begin() + aIndex);
  NotifyChanged();
}

std::unique_ptr<TOutlineElement> TOutlineElements::Extract(int32_t aIndex) {
  if (Items(aIndex)->ElementType() == TElementType::etComponent) --fComponentCount;
  std::unique_ptr<TOutlineElement> result = std::move(fItems[aIndex]);
  fItems.erase(fItems.begin() + aIndex);
  // Without a parent the element no longer reports its changes to this list, and its owner can
  // place it in another one.
  result->fParent = nullptr;
  NotifyChanged();
  return result;
}

void TOutlineElements::Clear() {
  while (Count() > 0) Delete(Count() - 1);
  // Delete has reset this for a list that had elements; an empty one reaches this line without a
  // notification.
  fListsValid = false;
}

void TOutlineElements::UpdateLists() {
  // The lists hold plain pointers into the elements and own nothing, so they must not be used
  // after an element has been removed.
  fOutlineContours.clear();
  fOutlineComponents.Clear();
  for (const auto& e : fItems) {
    if (TOutlinePath* p = e->AsPath())
      fOutlineContours.push_back(&p->Contour());
    else if (TOutlineComponent* c = e->AsComponent())
      fOutlineComponents.Add(&c->Component());
  }
  // Published last, so that a thread which sees the flag set also sees the finished lists.
  fListsValid.store(true, std::memory_order_release);
}

void TOutlineElements::ListsNeeded() {
  // The usual case takes no lock. Threads that find the flag unset queue on the lock, and the
  // second test lets those arriving later use the lists the first one built instead of clearing
  // them again.
  if (fListsValid.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(FamilyAddressLock<TOutlineElements>(this));
  if (!fListsValid.load(std::memory_order_relaxed)) UpdateLists();
}

const TElementContours& TOutlineElements::OutlineContours() {
  ListsNeeded();
  return fOutlineContours;
}

const TOutlineComponents& TOutlineElements::OutlineComponents() {
  ListsNeeded();
  return fOutlineComponents;
}

TGlyphAccess* TOutlineElements::GetGlyph() const { return fParent ? fParent->GetGlyph() : nullptr; }

TFontAccess* TOutlineElements::GetFontContainer() const {
  TGlyphAccess* glyph = GetGlyph();
  return glyph ? glyph->GetFontAccess() : nullptr;
}

const TBaseLayer* TOutlineElements::BaseLayer() const { return fParent ? fParent->BaseLayer() : nullptr; }

void TOutlineElements::NotifyChanged() {
  // Reset before the callback, so an owner that asks for the contours from within it gets them
  // rebuilt.
  fListsValid = false;
  if (fOnChange) fOnChange(this);
}

TOutlinePath* TOutlineElements::AddPath(TBezierCurve aBezierCurve) { return InsertPath(Count(), aBezierCurve); }

TOutlinePath* TOutlineElements::AddPath(std::unique_ptr<TContour> aContour) {
  auto path = std::make_unique<TOutlinePath>(this, std::move(aContour));
  TOutlinePath* result = path.get();
  // The raw pointer was taken beforehand because ownership passes to the list here.
  Insert(Count(), std::move(path));
  return result;
}

TOutlinePath* TOutlineElements::InsertPath(int32_t aIndex, TBezierCurve aBezierCurve) {
  auto path = std::make_unique<TOutlinePath>(this, aBezierCurve);
  TOutlinePath* result = path.get();
  Insert(aIndex, std::move(path));
  return result;
}

TOutlineComponent* TOutlineElements::AddComponent() { return InsertComponent(Count()); }

TOutlineComponent* TOutlineElements::InsertComponent(int32_t aIndex) {
  auto component = std::make_unique<TOutlineComponent>(this);
  TOutlineComponent* result = component.get();
  Insert(aIndex, std::move(component));
  return result;
}

bool TOutlineElements::WouldMakeCycle(TGlyphAccess* aGlyph) const {
  TGlyphAccess* own = GetGlyph();
  // A list that belongs to no glyph cannot be part of a cycle, so scratch lists accept components
  // freely.
  if (!own || !aGlyph) return false;
  // Rejects the list's own glyph and any glyph that already uses it. If B has a component of A,
  // then adding B to A would make decomposition run in a circle.
  return aGlyph == own || aGlyph->UsesGlyph(own->GetGlyphIndex());
}

TOutlineElement* TOutlineElements::AddElement(const TOutlineElement& aElement) {
  if (const TOutlinePath* path = aElement.AsPath()) {
    TOutlinePath* result = AddPath(TBezierCurve::bcQuadraticTTF);
    result->Contour().Assign(path->Contour());
    result->Flags = aElement.Flags;
    // AddPath has notified already, but the points arrived after that, so the owner is told again.
    NotifyChanged();
    return result;
  }
  const TOutlineComponent* component = aElement.AsComponent();
  TFontAccess* font = GetFontContainer();
  TGlyphAccess* glyph = nullptr;
  // The glyph is found by name in this list's font, which makes copying between fonts possible.
  // Without a font, or without a glyph of that name, the result is null and nothing is added.
  if (!component || !font || !font->GlyphByName(component->Component().GlyphName(), glyph)) return nullptr;
  if (WouldMakeCycle(glyph)) return nullptr;
  TOutlineComponent* result = AddComponent();
  result->Flags = aElement.Flags;
  result->Component().Assign(component->Component());
  // Assigning the member brings the source's glyph along, so the glyph of this font is set
  // afterwards.
  result->Component().SetGlyph(glyph);
  return result;
}

void TOutlineElements::AddElements(const TOutlineElements& aElements) {
  // Adding a list to itself would lengthen it while it is being walked.
  if (&aElements == this) return;
  for (const auto& e : aElements.fItems) AddElement(*e);
}

void TOutlineElements::AddComponents(const TOutlineElements& aSrc) {
  if (&aSrc == this) return;
  for (const auto& e : aSrc.fItems)
    if (e->ElementType() == TElementType::etComponent) AddElement(*e);
}

void TOutlineElements::AddContours(const TOutlineContours& aOutlineContours) {
  for (int32_t i = 0; i < aOutlineContours.Count(); ++i)
    AddPath(TBezierCurve::bcQuadraticTTF)->Contour().Assign(*aOutlineContours[i]);
  // The additions notified while the contours were still empty; this one follows the points.
  NotifyChanged();
}

void TOutlineElements::Assign(const TOutlineElements& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& e : aSource.fItems) {
    if (const TOutlinePath* path = e->AsPath())
      AddPath(TBezierCurve::bcQuadraticTTF)->Contour().Assign(path->Contour());
    else if (const TOutlineComponent* component = e->AsComponent())
      // A component of this list's own glyph, or of a glyph that uses it,
      // would close a cycle: it is left out as AddElement leaves it out.
      if (!WouldMakeCycle(component->Component().fGlyph))
        AddComponent()->Component().AssignEx(component->Component());
  }
  NotifyChanged();
}

void TOutlineElements::AssignStored(const TOutlineElements& aSource) {
  if (&aSource == this) return;
  Clear();
  TFontAccess* font = GetFontContainer();
  // Elements are appended directly and not through Insert, which saves a notification for each.
  // The component count therefore has to be kept by hand below.
  fItems.reserve(aSource.fItems.size());
  for (const auto& e : aSource.fItems) {
    if (const TOutlinePath* path = e->AsPath()) {
      auto copy = std::make_unique<TOutlinePath>(this, path->Contour().BezierCurve());
      copy->Contour().AssignStored(path->Contour());
      fItems.push_back(std::move(copy));
    } else if (const TOutlineComponent* component = e->AsComponent()) {
      const TCompositeMember& source = component->Component();
      auto copy = std::make_unique<TOutlineComponent>(this);
      TCompositeMember& member = copy->Component();
      member = source;
      // A connected glyph gives its present index, and the stored index serves for a member that
      // was never connected.
      const int32_t index = source.fGlyph ? source.fGlyph->GetGlyphIndex() : source.GlyphIndexOrg;
      member.GlyphIndexOrg = static_cast<uint16_t>(index);
      // Connects the copy to the glyph with that index in this list's font, replacing the source's
      // pointer copied just above.
      member.ConnectGlyph(font, index);
      fItems.push_back(std::move(copy));
      ++fComponentCount;
    }
  }
  NotifyChanged();
}

void TOutlineElements::AssignUniversal(const TOutlineElements& aSource) {
  if (&aSource == this) return;
  // Within one font the glyphs can be taken over directly. Between fonts AddElement looks them up
  // by name, and components unknown to this font are left out.
  if (GetFontContainer() == aSource.GetFontContainer()) {
    Assign(aSource);
    return;
  }
  Clear();
  for (const auto& e : aSource.fItems) AddElement(*e);
}

void TOutlineElements::TakeFrom(TOutlineElements& aSource) {
  if (&aSource == this) return;
  while (aSource.Count() > 0) {
    // Taking from the front and adding at the back keeps the order. The elements change owner
    // without being copied, and the source ends up empty.
    std::unique_ptr<TOutlineElement> e = aSource.Extract(0);
    e->fParent = this;
    Insert(Count(), std::move(e));
  }
}

void TOutlineElements::ClearPaths() {
  // Runs backwards because Delete moves the elements after i down by one.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fItems[i]->ElementType() == TElementType::etPath) Delete(i);
}

void TOutlineElements::ClearComponents() {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (fItems[i]->ElementType() == TElementType::etComponent) Delete(i);
}

void TOutlineElements::MoveEx(int32_t aCurIndex, int32_t aNewIndex) {
  // These calls are range checks: both indexes must be valid before the element is moved out, or a
  // null entry would stay in the list.
  Items(aCurIndex);
  Items(aNewIndex);
  std::unique_ptr<TOutlineElement> e = std::move(fItems[aCurIndex]);
  fItems.erase(fItems.begin() + aCurIndex);
  // The new index is the final position, counted after the removal. Moving 0 to 2 in A, B, C, D
  // gives B, C, A, D.
  fItems.insert(fItems.begin() + aNewIndex, std::move(e));
  NotifyChanged();
}

void TOutlineElements::Decompose(TOutlineElements& aDest) const {
  // Spans the whole list, so the cost of its components is counted together. Elements are appended
  // in order, which point-matched components depend on when they number the points already in
  // aDest.
  const TDecompositionBudget budget(fParent);
  for (const auto& e : fItems) e->CopyDecomposed(aDest);
}

void TOutlineElements::AddFlattened(TOutlineElements& aDest, const TCM& aMatrix) const {
  const TDecompositionBudget budget(fParent);
  TOutlineComponent::Flatten(this, nullptr, aDest, aMatrix);
}

void TOutlineElements::TransMatrix(const TCM& aMatrix) {
  // Elements notify the list themselves, so an empty list stays silent without a test.
  for (const auto& e : fItems) e->TransMatrix(aMatrix);
}

void TOutlineElements::BuildDecomposedCaches() {
  const TDecompositionBudget budget(fParent);
  for (const auto& e : fItems) e->UpdateDecomposed();
}

void TOutlineElements::ReleaseDecomposedCaches() {
  for (const auto& e : fItems) e->ClearDecomposed();
}

// --- streams

void TOutlineElements::LoadFromStreamEx(TStream& s) {
  Clear();
  // Clearing an empty list does not call the owner, so the load is announced here in either case.
  NotifyChanged();
  // The count is tested against the bytes left before an element is made: with 50 bytes remaining,
  // 10 is accepted and 11 is refused.
  const int32_t n = ReadInteger(s);
  // Every element takes at least its type byte and four bytes of data.
  if (n < 0 || n > s.Remaining() / 5) RaiseError("Invalid element count %d", {n});
  for (int32_t i = 0; i < n; ++i) LoadElementFromStream(s, i);
}

void TOutlineElements::SaveToStreamEx(TStream& s) const {
  WriteInteger(s, Count());
  for (int32_t i = 0; i < Count(); ++i) SaveElementToStream(s, i);
}

void TOutlineElements::LoadElementFromStream(TStream& s, int32_t aIndex) {
  const uint8_t type = ReadByte(s);
  TOutlineElement* e;
  if (type == static_cast<uint8_t>(TElementType::etPath))
    e = InsertPath(aIndex, TBezierCurve::bcQuadraticTTF);
  else if (type == static_cast<uint8_t>(TElementType::etComponent))
    e = InsertComponent(aIndex);
  else
    RaiseError("Unexpected element type");
  // The element is in the list while it loads, since a component needs the list's font to find its
  // glyph. If loading fails it is taken out again, and the elements loaded before it stay.
  try {
    e->LoadFromStream(s);
  } catch (...) {
    Delete(aIndex);
    throw;
  }
}

void TOutlineElements::SaveElementToStream(TStream& s, int32_t aIndex) const {
  const TOutlineElement* e = Items(aIndex);
  WriteByte(s, static_cast<uint8_t>(e->ElementType()));
  e->SaveToStream(s);
}

void TOutlineElements::LoadFromStreamUniversal(TStream& s) {
  Clear();
  NotifyChanged();
  const int32_t n = ReadInteger(s);
  if (n < 0 || n > s.Remaining() / 5) RaiseError("Invalid element count %d", {n});
  for (int32_t i = 0; i < n; ++i) LoadElementFromStreamUniversal(s);
}

void TOutlineElements::SaveToStreamUniversal(TStream& s) const {
  WriteInteger(s, Count());
  for (int32_t i = 0; i < Count(); ++i) SaveElementToStreamUniversal(s, i);
}

void TOutlineElements::LoadElementFromStreamUniversal(TStream& s) {
  const uint8_t type = ReadByte(s);
  if (type == static_cast<uint8_t>(TElementType::etPath)) {
    // The contour is loaded before it joins the list, so a failed read leaves nothing to take out.
    auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    contour->LoadFromProjectStream(s, kElementContourVersion);
    AddPath(std::move(contour));
    return;
  }
  if (type != static_cast<uint8_t>(TElementType::etComponent)) RaiseError("Unexpected element type");
  // Name, matrix and direction are read before the glyph is looked up. A component that is then
  // left out has still been consumed, and the stream stands at the next element.
  const std::string name = ReadUnicodeString(s);
  const TCM matrix = ReadCM(s);
  const bool opposite = ReadBoolean(s);
  TFontAccess* font = GetFontContainer();
  TGlyphAccess* glyph = nullptr;
  if (!font || !font->GlyphByName(name, glyph) || WouldMakeCycle(glyph)) return;
  TCompositeMember& member = AddComponent()->Component();
  member.SetGlyph(glyph);
  member.SetMatrix(matrix);
  member.OppositeDirection = opposite;
  // The member was filled after AddComponent had notified, so the owner is told once more.
  NotifyChanged();
}

void TOutlineElements::SaveElementToStreamUniversal(TStream& s, int32_t aIndex) const {
  Items(aIndex)->SaveToStreamUniversal(s);
}

void TOutlineElements::SaveIndexesToStream(TStream& s) const {
  // Writes the stored indexes without refreshing them, so they tell where each element stood at
  // the last ForceValidIndexes.
  for (const auto& e : fItems) WriteInteger(s, e->fElementIndex);
}

void TOutlineElements::RestoreIndexesFromStream(TStream& s) {
  ForceValidIndexes();
  // Reads one number per element in the present order, so the list must have as many elements as
  // when the indexes were saved.
  for (const auto& e : fItems) e->fRevertIndex = ReadInteger(s);
  // Puts the elements back by the saved numbers: A, B, C with 2, 0, 1 becomes B, C, A. Elements
  // with equal numbers keep their present order.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->fRevertIndex < b->fRevertIndex; });
  NotifyChanged();
}

std::vector<std::string> TOutlineElements::ExportToUFO() const {
  std::vector<std::string> lines;
  for (const auto& e : fItems) e->ExportToUFO(lines);
  return lines;
}

// --- lookups

void TOutlineElements::ForceValidIndexes() {
  // Inserts, deletes and moves do not update the stored indexes, so a method that hands them out
  // calls this first.
  for (int32_t i = 0; i < Count(); ++i) fItems[i]->fElementIndex = i;
}

bool TOutlineElements::ElementAsPath(int32_t aElementIndex, TOutlinePath*& aElement) const {
  // An index outside the list and an element of the other kind give the same answer, null and
  // false, so callers may pass -1 for no element.
  aElement = ValidIndex(aElementIndex) ? fItems[aElementIndex]->AsPath() : nullptr;
  return aElement != nullptr;
}

bool TOutlineElements::ElementAsComponent(int32_t aElementIndex, TOutlineComponent*& aElement) const {
  aElement = ValidIndex(aElementIndex) ? fItems[aElementIndex]->AsComponent() : nullptr;
  return aElement != nullptr;
}

bool TOutlineElements::FindFirstPath(TOutlinePath*& aElement) {
  ForceValidIndexes();
  for (const auto& e : fItems)
    if ((aElement = e->AsPath())) return true;
  aElement = nullptr;
  return false;
}

bool TOutlineElements::FindFirstComponent(TOutlineComponent*& aElement) {
  ForceValidIndexes();
  for (const auto& e : fItems)
    if ((aElement = e->AsComponent())) return true;
  aElement = nullptr;
  return false;
}

int32_t TOutlineElements::FindFirst(const std::string& aGlyphName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (const TOutlineComponent* c = fItems[i]->AsComponent())
      if (c->Component().fGlyph && c->Component().GlyphName() == aGlyphName) return i;
  return -1;
}

int32_t TOutlineElements::FindLast(const std::string& aGlyphName) const {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (const TOutlineComponent* c = fItems[i]->AsComponent())
      if (c->Component().fGlyph && c->Component().GlyphName() == aGlyphName) return i;
  return -1;
}

bool TOutlineElements::GetNode(int32_t aElementIndex, int32_t aPointIndex, TTrueTypePoint*& aNode) const {
  TOutlinePath* path;
  aNode = nullptr;
  if (!ElementAsPath(aElementIndex, path) || aPointIndex < 0 || aPointIndex >= path->Contour().Count()) return false;
  aNode = path->Contour()[aPointIndex];
  return true;
}

bool TOutlineElements::GetNode(int32_t aPointIndex, TTrueTypePoint*& aNode) const {
  aNode = nullptr;
  if (aPointIndex < 0) return false;
  // Numbers the points through the paths in list order, skipping components. With paths of 4 and 3
  // points, number 5 is point 1 of the second path and 7 is not found.
  for (const auto& e : fItems)
    if (const TOutlinePath* p = e->AsPath()) {
      if (aPointIndex < p->Contour().Count()) {
        aNode = p->Contour()[aPointIndex];
        return true;
      }
      // Takes off the points of the path just passed, which leaves the number relative to the next
      // one.
      aPointIndex -= p->Contour().Count();
    }
  return false;
}

TElementSelectionInfo TOutlineElements::SelectionInfo(const TElementIndexSelection& aSelection) const {
  TElementSelectionInfo info;
  for (int32_t i = 0; i < aSelection.Count(); ++i) {
    const int32_t index = aSelection.ElementIndex(i);
    // Indexes outside the list are not counted, while a repeated index counts each time it occurs.
    if (!ValidIndex(index)) continue;
    if (fItems[index]->ElementType() == TElementType::etPath)
      ++info.SelectedContours;
    else
      ++info.SelectedComponents;
  }
  return info;
}

void TOutlineElements::UpdateSelection(TElementIndexSelection& aSelection) {
  aSelection.Clear();
  // The loop reports the stored indexes, which must agree with the positions first.
  ForceValidIndexes();
  for (const auto& e : fItems)
    if (e->IsSelected()) aSelection.AddSelection(e->fElementIndex);
}

void TOutlineElements::ClearMarks() {
  for (const auto& e : fItems) e->ClearFlags();
}

void TOutlineElements::MarkAllSelected() {
  for (const auto& e : fItems) e->MarkSelected();
}

// --- geometry and dependencies

void TOutlineElements::CopyPathContours(TOutlineContours& aDest) {
  for (const TContour* c : OutlineContours()) aDest.AddDuplicateFrom(*c);
}

TBoundingRects TOutlineElements::CalcBoundings(double aAngle) {
  // Without components the contours are measured in place and nothing is copied. Otherwise the
  // components have to be decomposed into a temporary set first, under a budget.
  if (OutlineComponents().Count() == 0) return TOutlineContours::CalcBoundings(OutlineContours(), aAngle);
  const TDecompositionBudget budget(fParent);
  TOutlineContours contours;
  for (const auto& e : fItems) e->CopyDecomposed(contours);
  return contours.CalcBoundings(aAngle);
}

TBoundingRects TOutlineElements::CalcBoundings(double aAngle, TBoxHalf aHalf) {
  if (OutlineComponents().Count() == 0) return TOutlineContours::CalcBoundings(OutlineContours(), aAngle, aHalf);
  const TDecompositionBudget budget(fParent);
  TOutlineContours contours;
  for (const auto& e : fItems) e->CopyDecomposed(contours);
  return contours.CalcBoundings(aAngle, aHalf);
}

TInterpolationIssues TOutlineElements::Compatible(TOutlineElements& aElements) {
  TOutlineContours own, other;
  CopyPathContours(own);
  aElements.CopyPathContours(other);
  // Paths are compared with paths and components with components, so the way the two kinds are
  // interleaved does not matter. The issues of both comparisons are combined.
  return OutlineComponents().Compatible(aElements.OutlineComponents()) | own.Compatible(other);
}

TInterpolationIssuesExtended TOutlineElements::CompatibleEx(TOutlineElements& aElements) {
  TOutlineContours own, other;
  CopyPathContours(own);
  aElements.CopyPathContours(other);
  return OutlineComponents().CompatibleExtended(aElements.OutlineComponents()) | own.CompatibleExtended(other);
}

bool TOutlineElements::UsesGlyph(int32_t aGlyphIndex) const {
  return TOutlineBase::ListUsesGlyph(*this, aGlyphIndex);
}

bool TOutlineElements::HasChangedDependancy() const {
  // The component count answers for outlines made of paths alone, without a walk through the
  // elements.
  if (!HasComponents()) return false;
  for (const auto& e : fItems)
    if (const TOutlineComponent* c = e->AsComponent())
      if (c->Component().fGlyph && c->Component().fGlyph->HasChangedDependancy()) return true;
  return false;
}

TGlyphContainerStates TOutlineElements::HasChangingDependancy() const {
  TGlyphContainerStates result;
  if (!HasComponents()) return result;
  for (const auto& e : fItems)
    if (const TOutlineComponent* c = e->AsComponent())
      if (c->Component().fGlyph) result |= c->Component().fGlyph->GetStates();
  return result;
}

bool TOutlineElements::HasMemberChanges() {
  if (!HasComponents()) return false;
  bool result = false;
  for (const auto& e : fItems)
    if (const TOutlineComponent* c = e->AsComponent())
      if (c->Component().fGlyph && c->Component().fGlyph->HasMemberChanges()) result = true;
  // A change in a referenced glyph alters this outline's shape although its own elements are the
  // same, so it is announced like an edit.
  if (result) NotifyChanged();
  return result;
}

}  // namespace vf
