// TGlyphLayers: a glyph's master layers, one per master the glyph is drawn
// in. It finds and creates layers, caches whether the layers interpolate and
// the glyph's outline interpolator, runs whole-glyph operations over all
// layers and writes the layers in the project, undo and universal forms.
// TLayerInstance hands out the layer at any location; TGlyphLayerList is a
// plain list of layers it does not own.
//
// Stream forms (integers 32-bit little-endian):
//   project:   count, count x (master index, layer project form)
//   undo of masters being deleted: count, count x (position, master index, layer)
//   universal: offset table (count, one offset per layer from the table's
//              start), then per layer its location and universal form
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bulkmemory.h"
#include "outline/glyphlayer.h"

namespace vf {

class TLayerInstance;

class TGlyphLayers : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  explicit TGlyphLayers(TLayerGlyph* aGlyph);
  ~TGlyphLayers() override;
  TGlyphLayers(const TGlyphLayers&) = delete;
  TGlyphLayers& operator=(const TGlyphLayers&) = delete;
  std::string ClassName() const override { return "TGlyphLayers"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EGlyphLayerError>(); }

  TLayerGlyph* GlyphObject() const { return fGlyph; }
  TLayerGlyph* GetGlyph() const { return fGlyph; }
  TLayerDesignSpace& DesignSpace() const { return fGlyph->DesignSpace(); }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TGlyphLayerMaster& Items(int32_t aIndex) const;
  TGlyphLayerMaster& operator[](int32_t aIndex) const { return Items(aIndex); }
  TLayerStates States() const { return fStates; }

  TGlyphLayerMaster* FindByMaster(const TFontMaster* aMaster) const;
  TGlyphLayerMaster* FindByLayer(const TBaseLayer* aLayer) const;
  int32_t IndexByLayer(const TBaseLayer* aLayer) const;
  TGlyphLayerMaster* DefaultMaster() const;
  TOutlineBase* MainOutline() const;
  TGlyphLayerMaster& AddMaster(TFontMaster* aFontMaster);
  TGlyphLayerMaster& ForceMaster(TFontMaster* aMaster, bool aInterpolate);
  void ForceIntersections();
  TGlyphLayerMaster& Reinterpolate(TFontMaster* aMaster);
  // The layer at aLayer, stored or interpolated; the caller frees it.
  std::unique_ptr<TLayerInstance> InstanceNeededEx(const TBaseLayer* aLayer);
  void DeleteMaster(const TFontMaster* aFontMaster);
  void DeleteVarLayers();

  // Makes the interpolator unless the list holds one: the interpolation
  // issues are computed first, then the design space makes and prepares it.
  void InterpolatorNeeded();
  // The interpolator, made on first use; nullptr while the design space offers none.
  TGlyphOutlineInterpolator* GetInterpolator();
  // Fills aLayer by interpolation; without an interpolator the layer stays as it is.
  void InterpolateLayer(TGlyphLayerNew& aLayer);

  void Changed();
  void InvalidateCompatibility();
  void InvalidateInstance() { fInterpolator.reset(); }
  void InvalidateValidationIssues();
  TLayerStates CalcCombinedStates();
  void ResetStates();

  bool CompatibleLayers();
  TInterpolationIssues InterpolationIssues();
  TInterpolationIssuesExtended InterpolationIssuesExtended();
  bool AllowMakeCompatible();

  // Whole-glyph operations over every layer.
  void Decompose();
  void DecomposeHybrids();
  void FlattenComponents();
  // Every layer's RemoveOverlap; false when a layer's union failed (the
  // messages of the failed layers, one a line, go to aMessage).
  bool RemoveOverlap(std::string* aMessage = nullptr);
  void ForceSupportedComponents();
  void DeleteSinglePointContours();
  void ProcessElementsOutOfBounds();
  void DeleteOpenContours();
  void ForceFirstOnCurve();
  void ResetComposites();
  void PreventSelectionOutOfBounds();
  void ClearInvalidExpressions();
  void ClearTags();
  void ColorSelectionChanged();
  void ResetControlPointContour();
  // Makes every layer use one curve kind: compatible layers element by
  // element with the same pieces per segment, the others each on its own.
  // Every conversion is signalled (outlines changed, interpolator dropped).
  void ForceCompatibleCurves(TBezierCurve aBezierCurve, double aTolerance);
  // Whether a path of some layer is of another curve kind than aBezierCurve.
  bool HasCurvesOtherThan(TBezierCurve aBezierCurve) const;
  // Converts the selected elements in all layers alike.
  void KeepCompatibleCurves(const TElementSelection& aElementSelection, TBezierCurve aBezierCurve);

  // Layers are given an interpolated layer for every master of aMasters,
  // then all are decomposed.
  void ForceDecomposedInstances(const TFontMasterReferenceList& aMasters);
  // Components of glyphs about to be deleted become paths in every layer,
  // after layers were interpolated for the masters those glyphs have.
  void DecomposedComponentsMarkedForDeletion();

  // A layer with components whose issues list crossing elements or components.
  bool ContainsOverlappingComponents();
  bool ContainsScaledComponent();
  bool HasChangedDependancy() const;
  TGlyphContainerStates HasChangingDependancy() const;
  // aMasters emptied, then the layers asked in order until one answers true.
  bool NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers);

  // Composite positioning (compositepositioning.cpp): the layer list made to
  // match the masters of the parts, and every layer laid out.
  void PrepareAutoAttach();
  void DoPositionGlyphMembers();

  bool HasComponentsMarkedForDeletion() const;
  bool HasMemberChanges();
  bool HasTags() const;
  bool SameTagColor(TAlphaColor& aColor) const;
  bool UsesGlyph(int32_t aGlyphIndex) const;

  void SaveToStreamVX14(TStream& aStream);
  void LoadGlyphFromStreamVX14(TStream& aStream, uint32_t aVersion);
  // The layers of a glyph in another font whose masters and glyphs stand in
  // the same order (TGlyphLayerNew::AssignStored), each for the master of
  // its master's index; a layer of a master the design space does not hold
  // raises, as the read of the stream form does, and leaves the layers as they
  // were. Reads aSource and this glyph's font only.
  void AssignStored(const TGlyphLayers& aSource);
  void SaveToUndoStreamMasters(TStream& aStream);
  void LoadFromUndoStreamMasters(TStream& aStream);
  void SaveToUniversalStream(TStream& aStream);
  void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                               TGlyphPropertyFlags aGlyphPropertyFlags, TMetricsPropertyFlags aMetricsPropertyFlags);
  void OutlinesSaveToStream(TStream& aStream);
  void OutlinesLoadFromStream(TStream& aStream);

private:
  TFontMaster* MasterByIndex(int32_t aIndex) const;
  void CalcInterpolationIssues();
  // True when it converted the paths at aIndex of aLayers.
  bool ConvertElementCurves(const std::vector<TGlyphLayerMaster*>& aLayers, int32_t aIndex, double aTolerance,
                            TBezierCurve aBezierCurve);
  std::unique_ptr<TGlyphLayerMaster> NewLayer(TFontMaster* aMaster, bool aInterpolate);

  // Most glyphs have one layer: the list's storage is in bulk memory like the layers.
  using TItems = std::vector<std::unique_ptr<TGlyphLayerMaster>, TBulkAllocator<std::unique_ptr<TGlyphLayerMaster>>>;
  TItems fItems;
  TLayerStates fStates;
  bool fCalcCompatibleLayers = false;
  bool fCalcInterpolationIssues = false;
  bool fCalcInterpolationIssuesExtended = false;
  bool fCompatibleLayers = false;
  TInterpolationIssues fInterpolationIssues;
  TInterpolationIssuesExtended fInterpolationIssuesExtended;
  TLayerGlyph* fGlyph;
  std::unique_ptr<TGlyphOutlineInterpolator> fInterpolator;
};

// The glyph's layer at a location: the stored master layer, or one
// interpolated for the occasion and freed with the instance.
class TLayerInstance {
public:
  TLayerInstance(TGlyphLayers& aGlyphLayers, const TBaseLayer* aLayer);
  TGlyphLayerNew& Layer() const { return *fLayer; }
  bool OwnsLayer() const { return fOwned != nullptr; }

private:
  std::unique_ptr<TGlyphLayerNew> fOwned;
  TGlyphLayerNew* fLayer;
};

// Layers referred to, not owned.
class TGlyphLayerList : public std::vector<TBaseGlyphLayer*> {
public:
  // By the design space's logical order of the layers' locations.
  void SortLogical(const TLayerDesignSpace& aDesignSpace);
};

}  // namespace vf
