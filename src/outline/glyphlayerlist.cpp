/*
 * Keeps a glyph's layers as heap objects owned by one list, and finds, creates, interpolates,
 * converts, queries and streams them. Two caches hang off that list: the interpolator, dropped by
 * InvalidateInstance and rebuilt by GetInterpolator, and the compatibility results, marked stale
 * by InvalidateCompatibility and refilled by CalcInterpolationIssues. Changed marks only the
 * second kind stale, so code that alters layers must decide about the interpolator separately.
 * InterpolateLayer fills computed layers, both those that join the list and those that live only
 * inside a TLayerInstance. DefaultMaster picks the reference layer for the compatibility checks
 * and for curve conversion.
 */
#include "outline/glyphlayerlist.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/serialization.h"
#include "geometry/contour.h"
#include "geometry/contoursegment.h"

namespace vf {

TGlyphLayers::TGlyphLayers(TLayerGlyph* aGlyph) : fGlyph(aGlyph) {}

TGlyphLayers::~TGlyphLayers() {
  // The interpolator was made from this list, so it is released while the layers still exist.
  fInterpolator.reset();
  fItems.clear();
}

TGlyphLayerMaster& TGlyphLayers::Items(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return *fItems[aIndex];
}

TFontMaster* TGlyphLayers::MasterByIndex(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= DesignSpace().MasterCount())
    RaiseClassError(Format("Master index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return DesignSpace().MasterAt(aIndex);
}

// --- lookup and creation

TGlyphLayerMaster* TGlyphLayers::FindByMaster(const TFontMaster* aMaster) const {
  for (const auto& l : fItems)
    if (l->Master() == aMaster) return l.get();
  return nullptr;
}

// A location that is a master is matched by master only: if the glyph has no layer for it, the
// result is nullptr and no tuples are compared. Other locations are matched by equal tuple, so
// aLayer need not be the same object as the stored location.
TGlyphLayerMaster* TGlyphLayers::FindByLayer(const TBaseLayer* aLayer) const {
  if (TFontMaster* m = DesignSpace().AsMaster(aLayer)) return FindByMaster(m);
  for (const auto& l : fItems)
    if (DesignSpace().SameTuple(l->GetBaseLayer(), aLayer)) return l.get();
  return nullptr;
}

// Compares location pointers, unlike FindByLayer: an equal tuple held in another object gives -1.
int32_t TGlyphLayers::IndexByLayer(const TBaseLayer* aLayer) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fItems[i]->GetBaseLayer() == aLayer) return i;
  return -1;
}

// Prefers the layer of the font's default master and falls back to the first layer not ignored.
// The result is nullptr when the list is empty or every layer is ignored, so callers must check
// it.
TGlyphLayerMaster* TGlyphLayers::DefaultMaster() const {
  TFontMaster* def = DesignSpace().DefaultMaster();
  TGlyphLayerMaster* first = nullptr;
  for (const auto& l : fItems) {
    if (l->Ignore()) continue;
    if (l->Master() == def) return l.get();
    if (!first) first = l.get();
  }
  return first;
}

TOutlineBase* TGlyphLayers::MainOutline() const {
  TGlyphLayerMaster* l = DefaultMaster();
  return l ? &l->Outline() : nullptr;
}

// The new layer is returned before it joins the list, so it is interpolated from the layers
// already there and never from its own empty outline. With an empty list there is nothing to
// interpolate from and the layer stays as constructed.
std::unique_ptr<TGlyphLayerMaster> TGlyphLayers::NewLayer(TFontMaster* aMaster, bool aInterpolate) {
  auto layer = std::make_unique<TGlyphLayerMaster>(this, aMaster);
  if (aInterpolate && !fItems.empty()) InterpolateLayer(*layer);
  return layer;
}

// Does not look for an existing layer of this master; ForceMaster is the variant that avoids a
// duplicate.
TGlyphLayerMaster& TGlyphLayers::AddMaster(TFontMaster* aFontMaster) {
  fItems.push_back(NewLayer(aFontMaster, false));
  Changed();
  return *fItems.back();
}

// An existing layer is returned untouched, even when aInterpolate is set. The reference stays
// valid when the list grows, because the list holds pointers to the layers; it ends when the layer
// is deleted or the list is replaced by a load.
TGlyphLayerMaster& TGlyphLayers::ForceMaster(TFontMaster* aMaster, bool aInterpolate) {
  if (TGlyphLayerMaster* l = FindByMaster(aMaster)) return *l;
  fItems.push_back(NewLayer(aMaster, aInterpolate));
  Changed();
  return *fItems.back();
}

// Gives the glyph a layer for each master of the font that lacks one. Nothing in the loop drops
// the interpolator, so one made for the first missing master also serves the later ones.
void TGlyphLayers::ForceIntersections() {
  for (int32_t i = 0; i < DesignSpace().MasterCount(); ++i) {
    TFontMaster* m = DesignSpace().MasterAt(i);
    if (!FindByMaster(m)) fItems.push_back(NewLayer(m, true));
  }
  Changed();
}

TGlyphLayerMaster& TGlyphLayers::Reinterpolate(TFontMaster* aMaster) {
  if (TGlyphLayerMaster* l = FindByMaster(aMaster)) {
    // While ignored, the layer cannot be picked by DefaultMaster. The interpolator and the
    // compatibility results are dropped after the flag is set, so that both are rebuilt with the
    // flag in effect.
    l->SetIgnore(true);
    InvalidateInstance();
    InvalidateCompatibility();
    InterpolateLayer(*l);
    // This interpolator was built while the layer was ignored, so it must not survive into normal
    // use.
    InvalidateInstance();
    l->SetIgnore(false);
    return *l;
  }
  fItems.push_back(NewLayer(aMaster, true));
  Changed();
  return *fItems.back();
}

std::unique_ptr<TLayerInstance> TGlyphLayers::InstanceNeededEx(const TBaseLayer* aLayer) {
  return std::make_unique<TLayerInstance>(*this, aLayer);
}

void TGlyphLayers::DeleteMaster(const TFontMaster* aFontMaster) {
  std::erase_if(fItems, [&](const auto& l) { return l->Master() == aFontMaster; });
  InvalidateInstance();
}

// Only the default master's layer survives; a glyph without one ends up with an empty list.
void TGlyphLayers::DeleteVarLayers() {
  TFontMaster* def = DesignSpace().DefaultMaster();
  std::erase_if(fItems, [&](const auto& l) { return l->Master() != def; });
  InvalidateInstance();
  Changed();
}

// --- interpolation and cached results

void TGlyphLayers::InterpolatorNeeded() {
  if (fInterpolator) return;
  // Runs even when the cached results are current, so the design space finds fresh issues when it
  // builds the interpolator. If it returns nullptr, nothing is cached and the next call tries
  // again.
  CalcInterpolationIssues();
  fInterpolator = DesignSpace().CreateInterpolator(*this);
}

TGlyphOutlineInterpolator* TGlyphLayers::GetInterpolator() {
  InterpolatorNeeded();
  return fInterpolator.get();
}

void TGlyphLayers::InterpolateLayer(TGlyphLayerNew& aLayer) {
  TGlyphOutlineInterpolator* interpolator = GetInterpolator();
  if (!interpolator) return;
  // The state marks the layer for the duration of Generate. It is removed on the failure path too,
  // before the exception goes on, so a layer cannot stay marked as interpolating.
  aLayer.DoStateChange({TLayerState::lsInterpolating}, {});
  try {
    interpolator->Generate(aLayer);
  } catch (...) {
    aLayer.DoStateChange({}, {TLayerState::lsInterpolating});
    throw;
  }
  aLayer.DoStateChange({}, {TLayerState::lsInterpolating});
}

// Records the change on the list itself, not on a layer; CalcCombinedStates merges the two. The
// interpolator is left alone, which is why several callers also call InvalidateInstance.
void TGlyphLayers::Changed() {
  fStates.Include(TLayerState::lsOutlineChanged);
  InvalidateCompatibility();
}

// The three flags are raised together because one pass of CalcInterpolationIssues refreshes all
// three results.
void TGlyphLayers::InvalidateCompatibility() {
  fCalcCompatibleLayers = true;
  fCalcInterpolationIssues = true;
  fCalcInterpolationIssuesExtended = true;
}

void TGlyphLayers::InvalidateValidationIssues() {
  for (const auto& l : fItems) l->Issues().Invalidate();
}

// More than a query: an outline change flagged on a single layer reaches the cached compatibility
// results here. ResetStates wipes the same flags, so calling it first would lose that signal.
TLayerStates TGlyphLayers::CalcCombinedStates() {
  TLayerStates r = fStates;
  for (const auto& l : fItems) r |= l->States();
  if (r.Contains(TLayerState::lsOutlineChanged)) InvalidateCompatibility();
  return r;
}

void TGlyphLayers::ResetStates() {
  fStates.Clear();
  for (const auto& l : fItems) l->SetStates({});
}

// Rebuilds the results from scratch, measuring each layer against the default layer, which may be
// nullptr. The issue sets are unions over the layers, so they tell that an issue exists but not
// where.
void TGlyphLayers::CalcInterpolationIssues() {
  fInterpolationIssues.Clear();
  fInterpolationIssuesExtended.Clear();
  TGlyphLayerMaster* main = DefaultMaster();
  for (const auto& l : fItems) fInterpolationIssues |= l->CalcCompatibilityIssues(main);
  for (const auto& l : fItems)
    fInterpolationIssuesExtended |= l->CalcCompatibilityIssuesExtended(main);
  // An empty list counts as compatible, since all_of is true over no elements.
  fCompatibleLayers = std::all_of(fItems.begin(), fItems.end(), [](const auto& l) { return l->CompatibleOutlines(); });
  fCalcInterpolationIssues = fCalcInterpolationIssuesExtended = fCalcCompatibleLayers = false;
}

bool TGlyphLayers::CompatibleLayers() {
  if (fCalcCompatibleLayers) CalcInterpolationIssues();
  return fCompatibleLayers;
}

TInterpolationIssues TGlyphLayers::InterpolationIssues() {
  if (fCalcInterpolationIssues) CalcInterpolationIssues();
  return fInterpolationIssues;
}

TInterpolationIssuesExtended TGlyphLayers::InterpolationIssuesExtended() {
  if (fCalcInterpolationIssuesExtended) CalcInterpolationIssues();
  return fInterpolationIssuesExtended;
}

// Needs at least two layers, a reference layer and some issue to resolve. The cheap tests come
// first, so a glyph with one layer never triggers the issue calculation.
bool TGlyphLayers::AllowMakeCompatible() {
  return Count() > 1 && DefaultMaster() &&
         (!InterpolationIssues().Empty() || !InterpolationIssuesExtended().Empty());
}

// --- whole-glyph operations

void TGlyphLayers::Decompose() {
  for (const auto& l : fItems) l->Decompose();
  InvalidateInstance();
}

void TGlyphLayers::DecomposeHybrids() {
  for (const auto& l : fItems) l->DecomposeHybrids();
  InvalidateInstance();
}

void TGlyphLayers::FlattenComponents() {
  for (const auto& l : fItems) l->FlattenComponents();
  InvalidateInstance();
}

// A failing layer does not stop the others. Messages are appended to whatever aMessage already
// holds, one line per failed layer in the form "name: message".
bool TGlyphLayers::RemoveOverlap(std::string* aMessage) {
  bool ok = true;
  for (const auto& l : fItems) {
    std::string message;
    if (l->RemoveOverlap(&message)) continue;
    ok = false;
    if (aMessage) *aMessage += l->DisplayName() + ": " + message + "\n";
  }
  InvalidateInstance();
  return ok;
}

void TGlyphLayers::ForceSupportedComponents() {
  for (const auto& l : fItems) l->ForceSupportedComponents();
  InvalidateInstance();
}

void TGlyphLayers::DeleteSinglePointContours() {
  for (const auto& l : fItems) l->DeleteSinglePointContours();
  InvalidateInstance();
}

void TGlyphLayers::ProcessElementsOutOfBounds() {
  for (const auto& l : fItems) l->ProcessElementsOutOfBounds();
  InvalidateInstance();
}

void TGlyphLayers::DeleteOpenContours() {
  for (const auto& l : fItems) l->DeleteOpenContours();
}

void TGlyphLayers::ForceFirstOnCurve() {
  for (const auto& l : fItems) l->ForceFirstOnCurve();
}

void TGlyphLayers::ResetComposites() {
  for (const auto& l : fItems) l->ResetComposites();
}

void TGlyphLayers::PreventSelectionOutOfBounds() {
  for (const auto& l : fItems) l->PreventSelectionOutOfBounds();
}

void TGlyphLayers::ClearInvalidExpressions() {
  for (const auto& l : fItems) l->Metrics().ClearInvalidExpressions();
}

void TGlyphLayers::ClearTags() {
  for (const auto& l : fItems) l->TagObject().SetTagType(TTagType::ttNone);
}

void TGlyphLayers::ColorSelectionChanged() {
  for (const auto& l : fItems) l->SelectionChanged();
}

void TGlyphLayers::ResetControlPointContour() {
  for (const auto& l : fItems) l->SelectionBoundingBoxes().ResetControlPointContour();
}

namespace {

// The path at aIndex of every layer, or an empty list when one lacks it.
std::vector<TContour*> PathsAt(const std::vector<TGlyphLayerMaster*>& aLayers, int32_t aIndex) {
  // The pointers refer to contours the layers own, so the list is good only while those elements
  // stay in place.
  std::vector<TContour*> r;
  TOutlinePath* path;
  for (TGlyphLayerMaster* l : aLayers) {
    if (!l->Outline().Elements().ElementAsPath(aIndex, path)) return {};
    r.push_back(&path->Contour());
  }
  return r;
}

}  // namespace

// The default layer's path decides whether there is work: if it already has the wanted kind, or
// the element is not a path there, nothing is converted. All of aLayers must have a path at
// aIndex, otherwise none is touched.
bool TGlyphLayers::ConvertElementCurves(const std::vector<TGlyphLayerMaster*>& aLayers, int32_t aIndex,
                                        double aTolerance, TBezierCurve aBezierCurve) {
  TGlyphLayerMaster* main = DefaultMaster();
  TOutlinePath* mainPath;
  if (!main || !main->Outline().Elements().ElementAsPath(aIndex, mainPath) ||
      mainPath->Contour().BezierCurve() == aBezierCurve)
    return false;
  std::vector<TContour*> paths = PathsAt(aLayers, aIndex);
  if (paths.empty()) return false;
  // The cubic branch uses a fixed 0.5; aTolerance matters only for the quadratic one.
  if (aBezierCurve == TBezierCurve::bcCubicCFF) {
    for (TContour* c : paths) c->SetBezierCurve(aBezierCurve, 0.5);
  } else {
    // Split all layers at the same inflections first, so that every layer
    // gets the same number of quadratic pieces per segment. Each split takes
    // one inflection away; the bound only guards against a contour that
    // keeps reporting one.
    for (int guard = 0; guard < 4096; ++guard) {
      TInflectionItem inflection;
      // The first contour that reports an inflection decides the split, and the same item is then
      // applied to each contour, including those that reported none. The search restarts after
      // every split, and the loop ends once no contour reports one.
      for (TContour* c : paths)
        if ((inflection = c->FindFirstInflection()).Found) break;
      if (!inflection.Found) break;
      for (TContour* c : paths) c->SplitCubicCurve(inflection);
    }
    TIntegerList maxSegments;
    // Two separate passes over one shared list: each contour contributes to maxSegments before any
    // is converted. Merged into one loop, the early contours would be converted against a list the
    // later ones had not yet reached.
    for (TContour* c : paths) c->CompatConvertToQuadraticInit(maxSegments, aTolerance);
    for (TContour* c : paths) c->CompatConvertToQuadraticApply(maxSegments, aTolerance);
  }
  // Both branches change the outlines: say so, which also drops the interpolator.
  for (TGlyphLayerMaster* l : aLayers) l->Outline().Changed();
  InvalidateInstance();
  return true;
}

bool TGlyphLayers::HasCurvesOtherThan(TBezierCurve aBezierCurve) const {
  for (const auto& l : fItems) {
    const TOutlineElements& e = l->Outline().Elements();
    for (int32_t i = 0; i < e.Count(); ++i)
      if (const TOutlinePath* path = e.Items(i)->AsPath(); path && path->Contour().BezierCurve() != aBezierCurve)
        return true;
  }
  return false;
}

void TGlyphLayers::ForceCompatibleCurves(TBezierCurve aBezierCurve, double aTolerance) {
  // Refreshes the per-layer compatibility before CompatibleOutlines is used below to divide the
  // layers.
  CalcInterpolationIssues();
  // Every path already of the flavour: nothing below would change.
  if (!HasCurvesOtherThan(aBezierCurve)) return;
  std::vector<TGlyphLayerMaster*> compatible, others;
  for (const auto& l : fItems) (l->CompatibleOutlines() ? compatible : others).push_back(l.get());
  bool changed = false;
  // Elements are addressed by their index in the default layer, which is why only compatible
  // layers are converted together. The call stands left of the || so that it still runs once
  // changed is true; swapped, only the first successful element would be converted.
  if (TGlyphLayerMaster* main = DefaultMaster(); main && !compatible.empty())
    for (int32_t i = 0; i < main->Outline().Elements().Count(); ++i)
      changed = ConvertElementCurves(compatible, i, aTolerance, aBezierCurve) || changed;
  for (TGlyphLayerMaster* l : others) {
    TOutlineElements& e = l->Outline().Elements();
    bool layerChanged = false;
    TOutlinePath* path;
    for (int32_t i = 0; i < e.Count(); ++i)
      if (e.ElementAsPath(i, path) && path->Contour().BezierCurve() != aBezierCurve) {
        // Layers outside the compatible group have no common structure to preserve, so each path
        // is converted by itself with the caller's tolerance.
        path->SetBezierCurve(aBezierCurve, aTolerance);
        path->Contour().OptimizeContour(0.5, true);
        layerChanged = true;
      }
    if (layerChanged) {
      l->Outline().Changed();
      changed = true;
    }
  }
  // The individually converted layers have not dropped the interpolator yet, so it happens here.
  // The issues are then recomputed at once, because the ones from the start describe the old
  // curves.
  if (changed) {
    InvalidateInstance();
    Changed();
    CalcInterpolationIssues();
  }
}

// Converts across all layers without asking whether they are compatible, with a fixed tolerance of
// 0.5. A selected element that is not a path in every layer is skipped by ConvertElementCurves.
void TGlyphLayers::KeepCompatibleCurves(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve) {
  std::vector<TGlyphLayerMaster*> all;
  for (const auto& l : fItems) all.push_back(l.get());
  bool changed = false;
  for (const auto& item : aElementSelection.Items())
    changed = ConvertElementCurves(all, item.ElementIndex, 0.5, aBezierCurve) || changed;
  if (changed) Changed();
}

// --- queries

void TGlyphLayers::ForceDecomposedInstances(const TFontMasterReferenceList& aMasters) {
  const std::vector<TFontMaster*> masters = DesignSpace().ListedMasters(aMasters);
  // An empty master list leaves the glyph alone entirely: the existing layers are not decomposed
  // either.
  if (masters.empty()) return;
  // The layers are created before Decompose so that it covers the new ones as well.
  for (TFontMaster* m : masters) ForceMaster(m, true);
  Decompose();
}

void TGlyphLayers::DecomposedComponentsMarkedForDeletion() {
  std::shared_ptr<TFontMasterReferenceList> masters = DesignSpace().NewMasterList();
  // Called for what it collects in masters; the result is ignored. Every layer is asked, unlike in
  // TGlyphLayers::NeedsSimplification, which stops at the first true and may leave the list
  // partial.
  for (const auto& l : fItems) l->Outline().NeedsSimplification(*masters, false);
  // Must come before the decomposition: the new layers are interpolated while the components are
  // still in place, and then go through the same step as the rest.
  for (TFontMaster* m : DesignSpace().ListedMasters(*masters)) ForceMaster(m, true);
  for (const auto& l : fItems) l->DecomposeComponentsMarkedForDeletion();
  InvalidateInstance();
}

bool TGlyphLayers::ContainsOverlappingComponents() {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& l) {
    return l->Outline().HasComposites() &&
           (!l->Issues().IntersectingElements().Empty() || !l->Issues().IntersectingComponents().Empty());
  });
}

bool TGlyphLayers::ContainsScaledComponent() {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& l) { return l->Outline().ContainsScaledComponent(); });
}

bool TGlyphLayers::HasChangedDependancy() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& l) { return l->Outline().HasChangedDependancy(); });
}

TGlyphContainerStates TGlyphLayers::HasChangingDependancy() const {
  TGlyphContainerStates r;
  for (const auto& l : fItems) r |= l->Outline().HasChangingDependancy();
  return r;
}

bool TGlyphLayers::NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) {
  // When the answer is true, aMasters holds only what the layers up to the deciding one added, so
  // it is not a complete list.
  DesignSpace().ClearMasterList(aMasters);
  return std::any_of(fItems.begin(), fItems.end(),
                     [&](const auto& l) { return l->Outline().NeedsSimplification(aMasters, aAllMembers); });
}

bool TGlyphLayers::HasComponentsMarkedForDeletion() const {
  // The mask outline is checked too, since it can hold components of its own.
  for (const auto& l : fItems)
    if (l->Outline().HasComponentsMarkedForDeletion() || l->Mask().Outline().HasComponentsMarkedForDeletion())
      return true;
  return false;
}

// Has a side effect: a layer whose members changed gets its outline marked as changed. The loop
// therefore runs to the end instead of returning at the first hit.
bool TGlyphLayers::HasMemberChanges() {
  bool r = false;
  for (const auto& l : fItems) {
    if (l->States().Contains(TLayerState::lsOutlineChanged)) r = true;
    if (l->Outline().HasMemberChanges()) {
      l->Outline().Changed();
      r = true;
    }
  }
  return r;
}

bool TGlyphLayers::HasTags() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const auto& l) { return l->TagObject().GetTagType() != TTagType::ttNone; });
}

// One untagged layer is enough for false. aColor is written only on success, so the caller's value
// survives a false result.
bool TGlyphLayers::SameTagColor(TAlphaColor& aColor) const {
  if (fItems.empty()) return false;
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TTagObject& t = fItems[i]->TagObject();
    if (t.GetTagType() == TTagType::ttNone) return false;
    if (i > 0 && t.GetTagColor() != fItems[0]->TagObject().GetTagColor()) return false;
  }
  aColor = fItems[0]->TagObject().GetTagColor();
  return true;
}

bool TGlyphLayers::UsesGlyph(int32_t aGlyphIndex) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& l) { return l->Outline().UsesGlyph(aGlyphIndex); });
}

// --- streams

void TGlyphLayers::SaveToStreamVX14(TStream& aStream) {
  // Masters are stored as positions in the font's master list, so the reader needs the same master
  // order. A master missing from that list is written as -1, which MasterByIndex rejects on
  // loading.
  WriteInteger(aStream, Count());
  for (const auto& l : fItems) {
    WriteInteger(aStream, DesignSpace().MasterIndex(l->Master()));
    l->SaveToStreamVX14(aStream);
  }
}

void TGlyphLayers::LoadGlyphFromStreamVX14(TStream& aStream, uint32_t aVersion) {
  int32_t n = ReadInteger(aStream);
  // Each layer takes at least 4 bytes for its master index, which bounds a damaged count: with 40
  // bytes left, at most 10 layers are accepted.
  if (n < 0 || n > aStream.Remaining() / 4) RaiseError(Format("Invalid layer count (%d)", {n}));
  // Read into new layers first, so a damaged stream leaves the glyph as it was.
  TItems items;
  for (int32_t i = 0; i < n; ++i) {
    auto layer = std::make_unique<TGlyphLayerMaster>(this, MasterByIndex(ReadInteger(aStream)));
    layer->LoadFromStreamVX14(aStream, aVersion);
    items.push_back(std::move(layer));
  }
  fItems = std::move(items);
  // Loading is not an edit: the caches are dropped directly instead of through Changed, which
  // would flag the outline as changed.
  InvalidateCompatibility();
  InvalidateInstance();
}

void TGlyphLayers::AssignStored(const TGlyphLayers& aSource) {
  if (&aSource == this) return;
  TItems items;
  items.reserve(aSource.fItems.size());
  for (const auto& l : aSource.fItems) {
    // Masters are paired by position: a layer of the source's master 2 becomes a layer of this
    // font's master 2. An index this font lacks raises here, before fItems is replaced.
    auto layer = std::make_unique<TGlyphLayerMaster>(this, MasterByIndex(aSource.DesignSpace().MasterIndex(l->Master())));
    layer->AssignStored(*l);
    items.push_back(std::move(layer));
  }
  fItems = std::move(items);
  InvalidateCompatibility();
  InvalidateInstance();
}

void TGlyphLayers::SaveToUndoStreamMasters(TStream& aStream) {
  // The number of marked layers is not known yet, so a zero holds the place and is overwritten at
  // the end.
  const int64_t countPos = aStream.Position();
  WriteInteger(aStream, 0);
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TGlyphLayerMaster& l = *fItems[i];
    if (!DesignSpace().MarkedForDeletion(l.Master())) continue;
    // The position is the one in the full list, with ascending order across entries. If layers 1
    // and 3 of A B C D are saved and deleted, A C remains; inserting B at 1 gives A B C, then D at
    // 3 restores A B C D. In reverse order D would find no place 3.
    WriteInteger(aStream, i);
    WriteInteger(aStream, DesignSpace().MasterIndex(l.Master()));
    l.SaveToStreamVX14(aStream);
    ++n;
  }
  StreamWriteAt(aStream, &n, 4, countPos);
}

void TGlyphLayers::LoadFromUndoStreamMasters(TStream& aStream) {
  int32_t n = ReadInteger(aStream);
  // Each entry starts with two integers, so at least 8 bytes: 20 remaining bytes allow at most 2
  // layers.
  if (n < 0 || n > aStream.Remaining() / 8) RaiseError(Format("Invalid layer count (%d)", {n}));
  for (int32_t i = 0; i < n; ++i) {
    int32_t position = ReadInteger(aStream);
    auto layer = std::make_unique<TGlyphLayerMaster>(this, MasterByIndex(ReadInteger(aStream)));
    // The undo form stores no version of its own, so a fixed one is passed.
    layer->LoadFromStreamVX14(aStream, 10);
    // The list may be shorter than when the position was saved, and inserting past the end is
    // undefined behaviour.
    position = std::clamp(position, 0, Count());
    fItems.insert(fItems.begin() + position, std::move(layer));
  }
  InvalidateInstance();
  Changed();
}

void TGlyphLayers::SaveToUniversalStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  TIntegerList offsets;
  // Writes the table filled with zeros to reserve its space; the offsets are known only once the
  // layers are written. With two layers the table takes 4 + 2 x 4 = 12 bytes, so the first offset
  // is 12.
  for (int32_t i = 0; i < Count(); ++i) offsets.Add(0);
  offsets.SaveToStream(aStream);
  for (int32_t i = 0; i < Count(); ++i) {
    // Offsets count from the table's start, not the stream's, so the block can stand anywhere in a
    // larger stream.
    offsets.Put(i, static_cast<int32_t>(aStream.Position() - start));
    DesignSpace().SaveLocation(aStream, fItems[i]->GetBaseLayer());
    fItems[i]->SaveToUniversalStream(aStream);
  }
  // The finished table replaces the placeholder in place. That works because the count is
  // unchanged and both have the same length; a table of another size would overwrite layer data or
  // leave a gap.
  TMemoryStream table;
  offsets.SaveToStream(table);
  const std::vector<uint8_t> bytes = table.Bytes();
  StreamWriteAt(aStream, bytes.data(), static_cast<int64_t>(bytes.size()), start);
}

void TGlyphLayers::LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                                           TGlyphPropertyFlags aGlyphPropertyFlags,
                                           TMetricsPropertyFlags aMetricsPropertyFlags) {
  // Start and size are taken before the table is read, so the offsets and their upper bound are
  // measured from the same point.
  const int64_t start = aStream.Position();
  const int64_t size = aStream.Remaining();
  TIntegerList offsets;
  offsets.LoadFromStream(aStream);
  const bool outline = aGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpOutline);
  // lsCustom serves as a temporary mark for layers found in the stream; leftovers are cleared
  // first, or an old mark would save a layer from the removal below.
  for (const auto& l : fItems) l->DoStateChange({}, {TLayerState::lsCustom});
  for (int32_t i = 0; i < offsets.Count(); ++i) {
    if (offsets[i] < 0 || offsets[i] >= size) RaiseError(Format("Invalid layer offset (%d)", {offsets[i]}));
    aStream.SetPosition(start + offsets[i]);
    // Reads the location, which leaves the stream at the layer's data, and may add a master to the
    // font.
    TFontMaster* master = DesignSpace().ForceMasterByLocation(aStream);
    // With outlines wanted, a missing layer is created empty, as its content follows. Without them
    // only existing layers receive data, and the others are passed over; the next offset
    // repositions the stream.
    TGlyphLayerMaster* layer = outline ? &ForceMaster(master, false) : FindByMaster(master);
    if (!layer) continue;
    layer->DoStateChange({TLayerState::lsCustom}, {});
    layer->LoadFromUniversalStream(aStream, aSameFont, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
  }
  // When outlines are loaded, the stream's layers replace the glyph's set: those it did not
  // mention go. Otherwise all layers stay.
  if (outline) std::erase_if(fItems, [](const auto& l) { return !l->States().Contains(TLayerState::lsCustom); });
  for (const auto& l : fItems) l->DoStateChange({}, {TLayerState::lsCustom});
  InvalidateInstance();
  Changed();
}

void TGlyphLayers::OutlinesSaveToStream(TStream& aStream) {
  for (const auto& l : fItems) l->SaveOutlineToStream(aStream);
}

// The data carries neither a count nor master indexes, so the list must hold the same layers in
// the same order as when OutlinesSaveToStream wrote them.
void TGlyphLayers::OutlinesLoadFromStream(TStream& aStream) {
  for (const auto& l : fItems) l->LoadOutlineFromStream(aStream, 10);
}

// --- TLayerInstance and TGlyphLayerList

TLayerInstance::TLayerInstance(TGlyphLayers& aGlyphLayers, const TBaseLayer* aLayer) : fLayer(nullptr) {
  // A stored layer is used only when its location is enabled; otherwise one is interpolated even
  // if the list has a match. A stored layer is referenced, not copied, so edits through Layer()
  // reach the glyph and the instance must not outlive that layer.
  if (aGlyphLayers.DesignSpace().LayerEnabled(aLayer)) fLayer = aGlyphLayers.FindByLayer(aLayer);
  if (!fLayer) {
    fOwned = std::make_unique<TGlyphLayerInterpolated>(&aGlyphLayers, aLayer);
    // A glyph without layers yields the new layer as constructed.
    if (aGlyphLayers.Count() > 0) aGlyphLayers.InterpolateLayer(*fOwned);
    fLayer = fOwned.get();
  }
}

// Stable, so layers whose locations compare equal keep their relative order.
void TGlyphLayerList::SortLogical(const TLayerDesignSpace& aDesignSpace) {
  std::stable_sort(begin(), end(), [&](TBaseGlyphLayer* a, TBaseGlyphLayer* b) {
    return aDesignSpace.CompareLayers(a->GetBaseLayer(), b->GetBaseLayer()) < 0;
  });
}

}  // namespace vf
