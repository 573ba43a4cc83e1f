// The layers of a glyph. A master layer (TGlyphLayerMaster) holds the outline
// and metrics of one master, its mask (a background outline), the editing
// selection with its cached boxes, a colour tag and a set of states; layers at
// other locations are temporary: interpolated for a location on demand, or a
// scratch copy made by an editor.
//
// A layer makes its selection, selection boxes, issues, tag and mask when
// they are first asked for: a font of tens of thousands of glyphs opens
// without them, and a part not made yet counts as empty and not calculated.
//
// Change flow: an outline change reaches OutlineChanged, a metrics change
// MarkOutlineChanged, a selection change SelectionChanged. Master layers pass
// outline changes on to their list, which drops its cached results and the
// glyph's interpolator unless the interpolator itself writes the layer.
//
// Stream forms (integers 32-bit little-endian):
//   project:   tag, main outline, mask outline (block versions above 9), metrics
//   universal: five offsets from the start of the header (tag, outline,
//              decomposed outline, mask, metrics), then the parts
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tagsettings.h"
#include "foundation/bulkmemory.h"
#include "foundation/enumset.h"
#include "foundation/lazypart.h"
#include "foundation/objectex.h"
#include "outline/layerdesignspace.h"
#include "outline/layerselection.h"
#include "outline/outlineissues.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "outline/selectionboxes.h"

namespace vf {

class TBaseGlyphLayer;
class TGlyphLayers;
class TBitmap;
class TCanvas;
struct TOutlinePositionScaleTransformData;

enum class TLayerState : uint8_t {
  lsSelectionChanged,
  lsOutlineChanged,
  lsUndoRedo,
  lsCustom,
  lsRemoveHinting,
  lsHasMemberRemoveHinting,
  lsInterpolating
};
using TLayerStates = TSet<TLayerState>;

class EGlyphLayerError : public Exception {
  using Exception::Exception;
};

struct TOutlineSelectionInfo {
  int32_t NumberOfColorGlyphs = 0;
  int32_t NumberOfComponents = 0;
  int32_t NumberOfConctours = 0;
  int32_t NumberOfPoints = 0;
  void Init() { *this = {}; }
};

// An outline and its metrics, owned by a layer; both report to it.
class TOutlineData : public TObjectEx, public TOutlineOwner, public TMetricsLayer {
public:
  VF_BULK_ALLOCATED
  explicit TOutlineData(TBaseGlyphLayer* aOwner);
  ~TOutlineData() override;
  TOutlineData(const TOutlineData&) = delete;
  TOutlineData& operator=(const TOutlineData&) = delete;
  std::string ClassName() const override { return "TOutlineData"; }

  // Valid while the data holds an outline (until FreeOutline).
  TOutlineBase& Outline() const { return *fOutline; }
  bool HasOutline() const { return fOutline != nullptr; }
  TOutlineMetrics& Metrics() const { return *fMetrics; }
  // Unhooks and frees the outline, leaving none.
  void FreeOutline();
  // Exchanges the outlines of two data objects (each keeps its metrics).
  void SwapOutline(TOutlineData& aOther);
  // Scaled; from another font the hinting goes, its instructions being meaningless there.
  void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale);
  void SaveToUniversalStream(TStream& aStream) const { fOutline->SaveToUniversalStream(aStream); }

  // TOutlineOwner
  TGlyphAccess* GetGlyph() const override;
  const TBaseLayer* BaseLayer() const override;
  // The main outline takes the glyph's anchors at its layer along.
  void OutlineTransformed(const TCM& aMatrix) override;
  // TMetricsLayer
  TOutlineBase& LayerOutline() override { return *fOutline; }
  TLinkedMetricsGlyph* LinkedGlyph() const override;
  TLinkedMetricsFont* LinkedFont() const override;
  const TBaseLayer* LayerBase() const override { return BaseLayer(); }

private:
  void Hook();
  TBaseGlyphLayer* fOwner;
  std::unique_ptr<TOutlineBase> fOutline;
  std::unique_ptr<TOutlineMetrics> fMetrics;
};

class TBaseGlyphLayer : public TObjectEx, public TSelectionOwner {
public:
  VF_BULK_ALLOCATED
  explicit TBaseGlyphLayer(TGlyphLayers* aOwner);
  ~TBaseGlyphLayer() override;
  TBaseGlyphLayer(const TBaseGlyphLayer&) = delete;
  TBaseGlyphLayer& operator=(const TBaseGlyphLayer&) = delete;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EGlyphLayerError>(); }

  virtual const TBaseLayer* GetBaseLayer() const = 0;
  virtual void OutlineChanged(const void* aSender) = 0;
  virtual void MarkOutlineChanged() = 0;
  virtual void SelectionChanged() = 0;
  // The layer whose own selection this one shows: itself, or the default
  // master whose selection the glyph's layers share.
  virtual TBaseGlyphLayer& SelectionLayer() = 0;
  TGlyphLayerSelection& GetSelection() { return SelectionLayer().OwnSelection(); }
  // The selection GetSelection answers when it was made, else nullptr (a
  // selection not made yet is empty); makes none.
  TGlyphLayerSelection* SelectionIfMade() { return SelectionLayer().OwnSelectionIfMade(); }
  virtual void SaveToUniversalStream(TStream& aStream);

  TGlyphLayers* Owner() const { return fOwner; }
  TLayerGlyph* GetGlyph() const;
  // The font that owns the glyph, nullptr for a glyph outside a font.
  TFontAccess* GetFontContainer() const;
  TLayerDesignSpace& DesignSpace() const;
  TTagObject& TagObject();
  std::string DisplayName() const;
  TOutlineData& Main() { return *fMain; }
  TOutlineBase& Outline() const { return fMain->Outline(); }
  TOutlineMetrics& Metrics() const { return fMain->Metrics(); }
  TOutlineIssues& Issues();
  TGlyphLayerSelection& Selection() { return GetSelection(); }
  TGlyphLayerSelection& OwnSelection();
  TGlyphLayerSelection* OwnSelectionIfMade() const { return fSelection.Get(); }
  // Clears the selection the layer shows without working out whether the
  // glyph's masters are compatible (their layers then share the default
  // master's selection): a master's layer clears its own and the default
  // master's.
  virtual void ClearShownSelection() { ClearOwnSelection(); }
  void ClearOwnSelection();
  TSelectionBoundingBoxes& SelectionBoundingBoxes();
  TLayerStates States() const { return fStates; }
  void SetStates(TLayerStates aValue) { fStates = aValue; }
  int32_t GlyphIndex() const;
  bool IsMaster() const;
  const TBaseLayer* BaseLayer() const { return GetBaseLayer(); }
  TElementSelectionMode SelectionMode() { return GetSelection().SelectionMode(); }
  void SetSelectionMode(TElementSelectionMode aValue);
  TContourSelectionMode ContourSelectionMode() { return GetSelection().ContourSelectionMode(); }
  void SetContourSelectionMode(TContourSelectionMode aValue);
  TPointSelectionMode PointSelectionMode() { return GetSelection().GetPointSelectionMode(); }
  void SetPointSelectionMode(TPointSelectionMode aValue) { GetSelection().SetPointSelectionMode(aValue); }

  void DoStateChange(TLayerStates aEnter, TLayerStates aLeave) { fStates = (fStates | aEnter) - aLeave; }
  void MarkForUndoRedo() { fStates.Include(TLayerState::lsUndoRedo); }

  // Outline and metrics taken over from aSource; the list's cached results go.
  void CopyFrom(TBaseGlyphLayer& aSource);
  void Duplicate_C222(TBaseGlyphLayer* aSource, bool aDecomposeComposite, bool aIncludeMetrics);
  void DuplicateDefaultOutline_C111();
  void FixCompositeRecursion();
  // The same within a pass over the font that shares aCycleFree.
  void FixCompositeRecursion(TCycleFreeOutlines& aCycleFree);
  void AddMissingGlyphOutlines(double aWidth, double aHeight, double aThickness, int32_t aBearings);

  // The outline operations on the main outline; the decomposing ones clear the element selection.
  bool AddOnCurveExtremes(bool aLocal) { return Outline().AddOnCurveExtremes(aLocal); }
  void FlattenComponents() { Outline().FlattenComponents(); }
  void InitCompositeConnections() { Outline().InitCompositeConnections(); }
  void Decompose(const TElementIndexSelection& aSelectionIn, TElementIndexSelection& aSelectionOut);
  void Decompose();
  void DecomposeHybrids();
  void ProcessHorDiff();

  // Forwarded to the main outline.
  bool CorrectContourDirections() { return Outline().CorrectContourDirections(); }
  bool DeleteOpenContours() { return Outline().DeleteOpenContours(); }
  bool DeleteSinglePointContours() { return Outline().DeleteSinglePointContours(); }
  bool FixDuplicateKnots() { return Outline().FixDuplicateKnots(); }
  void ForceFirstOnCurve() { Outline().ForceFirstOnCurve(); }
  bool ForceSupportedComponents() { return Outline().ForceSupportedComponents(); }
  bool GlyphInContour(const TContour& aContour) { return Outline().GlyphInContour(aContour); }
  bool RemoveContoursWithOneAndTwoPoints() { return Outline().RemoveContoursWithOneAndTwoPoints(); }
  bool RemoveDuplicateComponents() { return Outline().RemoveDuplicateComponents(); }
  bool RemoveDuplicateContours() { return Outline().RemoveDuplicateContours(); }
  bool RemoveDuplicateElements() { return Outline().RemoveDuplicateElements(); }
  bool RemoveEmptyComponents() { return Outline().RemoveEmptyComponents(); }
  bool RemoveRedundantPoints(bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                             double aMaximumRedundantOnCurvePointDistance,
                             double aMaximumRedundantOffCurvePointDistance) {
    return Outline().RemoveRedundantPoints(aAllowOnCurveDiagonals, aAllowOffCurveDiagonals,
                                           aMaximumRedundantOnCurvePointDistance,
                                           aMaximumRedundantOffCurvePointDistance);
  }
  void ResetComposites() { Outline().ResetComposites(); }
  std::string OutlineTypeString() const;
  void ProcessElementsOutOfBounds();

  // Hit tests: a path or component of the outline at aPos; the colour layers
  // (their glyphs at this layer's location) at aPos from the top one down,
  // inside aContour, and with their ink boxes inside aRect. aGlyphs is
  // emptied first; true when any was added.
  bool OutlineAtPos(const TCoordinatePoint& aPos);
  bool ColorGlyphAtPos(const TCoordinatePoint& aPos, TElementIndexSelection& aGlyphs);
  bool ColorGlyphInContour(const TContour& aContour, TElementIndexSelection& aGlyphs);
  bool ColorGlyphInRectangle(TDoubleRect aRect, TElementIndexSelection& aGlyphs);

  // The ink box for a draw mode (normalised by the glyph): of the colour
  // layers in the colour modes, of the outline in the others; without either
  // the advance width across the font's clipping heights.
  TDoubleRect BoundingBoxByMode(TGlyphDrawMode aMode);

  // The outline's glyf record; with aCalcOverlap (the FontExportCalcOverlap
  // setting) the overlap flag marks outlines whose issues list crossing elements.
  void SaveToStreamTTF(TStream& aStreamData, bool aIncludeHinting, bool aCalcOverlap);

  void LoadOutlineFromStream(TStream& aStream, uint32_t aVersion);
  void SaveOutlineToStream(TStream& aStream) { Outline().PreciseSaveToStreamEx(aStream); }

  // Unites the paths when the issues list overlapping ones; the hinting goes
  // only when the outline was replaced. False, with the reason in aMessage, when the
  // union failed (the outline and its hinting are then unchanged); true when
  // it succeeded or there was nothing to unite.
  bool RemoveOverlap(std::string* aMessage = nullptr);
  // Runs the operation on the selected paths (components take no part): on
  // success they are replaced by the result, which becomes the selection. On
  // failure the paths stay and the message says why. The selection is cleared
  // either way.
  bool ContoursOperation(const TElementSelection& aSelection, TMSIOperation aOperation, uint64_t aTimeout,
                         std::string* aMessage = nullptr);

  TOutlineSelectionInfo GetSelectionInfo();
  // In point mode: whether the selected points share rounded x, y and the
  // on-curve flag, the first point's values and the point box.
  void GetSelectedPointInfo(bool& SameX, bool& SameY, bool& SameCurveType, double& XValue, double& YValue,
                            bool& OnCurve, TDoubleRect& aBoundingBox);
  // The status-bar text of the selected points ("" with none).
  std::string GetStatusGlyphInfoPoints();
  // Bring to front, send to back, bring forward, send backward of the one
  // selected colour glyph.
  std::array<bool, 4> GetColorGlyphSelectionActions();
  // Any selected; the one selected is a component; bring to front, send to
  // back, bring forward, send backward; more than one; more than two.
  std::array<bool, 8> GetElementSelectionActions();
  // Any selected; more than one; more than two; join; split; add overlap.
  std::array<bool, 6> GetPointSelectionActions();
  void PreventSelectionOutOfBounds();

  // Points beyond the 16-bit range or far above or below the font's clipping
  // heights, far negative side bearings, an advance width beyond the em plus
  // the width, and advance widths the glyph's characters forbid.
  bool HasOutlineMetricsIssues();
  // A colour layer's glyph at this location has another horizontal offset or
  // integer advance width.
  bool HasColorMetricsIssues();

  // Drawing (drawitdirect.h), by the draw mode the glyph supports of the
  // options' mode: monochrome the outline, colour modes the colour layers.
  void DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                    const TOutlinePositionScaleTransformData& aTransform);
  // Into the bitmap, over its pixels where nothing else fills them.
  void DrawAlpha(TBitmap& aBitmap, const TOutlineDrawOptions& aOutlineDrawOptions,
                 const TOutlinePositionScaleTransformData& aTransform);
  // Into the rectangle of aTarget (pixels; clipped to the bitmap), through a
  // bitmap of the rectangle's size placed so the transform keeps its meaning.
  void DrawCanvas(TBitmap& aTarget, const TIntRect& aDestRect, const TOutlineDrawOptions& aOutlineDrawOptions,
                  const TOutlinePositionScaleTransformData& aTransform);

  // TSelectionOwner
  TOutlineBase& SelectionOutline() override { return Outline(); }
  TElementSelection* GlyphColorGlyphSelection() override;
  TAnchorSelection* GlyphAnchorSelection() override;
  int32_t ColorGlyphCount() override;
  TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) override;
  void ResetControlPointContour() override;
  TGlyphLayerSelection& ActiveSelection() override { return GetSelection(); }
  bool ColorGlyphInkBox(int32_t aIndex, TDoubleRect& aBox) override;

protected:
  void InvalidateSelectionBoxes() {
    if (TSelectionBoundingBoxes* boxes = fSelectionBoundingBoxes.Get()) boxes->Invalidate();
  }
  void InvalidateIssues() {
    if (TOutlineIssues* issues = fIssues.Get()) issues->Invalidate();
  }
  // The tag as saved: the layer's own, or an untouched one while it has none.
  void SaveTagToStream(TStream& aStream);
  void InvalidateAllSelectionBoxes();
  void ClearElementSelectionIfMade();

  TGlyphLayers* fOwner;
  std::unique_ptr<TOutlineData> fMain;
  // Made on first use, also by painting threads (see TLazyPart).
  TLazyPart<TGlyphLayerSelection> fSelection;
  TLazyPart<TSelectionBoundingBoxes> fSelectionBoundingBoxes;
  TLazyPart<TOutlineIssues> fIssues;
  TLayerStates fStates;
  TLazyPart<TTagObject> fTagObject;
};

class TGlyphLayerNew : public TBaseGlyphLayer {
public:
  explicit TGlyphLayerNew(TGlyphLayers* aOwner);
  ~TGlyphLayerNew() override;

  TOutlineData& Mask();
  bool Ignore() const { return fIgnore; }
  void SetIgnore(bool aValue) { fIgnore = aValue; }
  TInterpolationIssues CompatibilityIssues() const { return fCompatibilityIssues; }
  TInterpolationIssuesExtended CompatibilityIssuesExtended() const { return fCompatibilityIssuesExtended; }

  void ClearMask();
  void CopyToMask(bool aAdd);
  void SwapWithMask();
  void LoadMaskFromStream(TStream& aStream) { Mask().Outline().PreciseLoadFromStreamEx(aStream, 20); }
  void SaveMaskToStream(TStream& aStream);
  void DrawMaskOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                        const TOutlinePositionScaleTransformData& aTransform);
  bool CompatibleOutlines() const;
  // Against the default master layer aMain (nullptr when there is none); stored and returned.
  TInterpolationIssues CalcCompatibilityIssues(TGlyphLayerNew* aMain);
  TInterpolationIssuesExtended CalcCompatibilityIssuesExtended(TGlyphLayerNew* aMain);
  void DecomposeComponentsMarkedForDeletion();
  // Rearranges the elements to follow aMain's (the default master layer's
  // when nullptr); nothing for this layer itself or without a main layer.
  void MakeCompatible(TGlyphLayerNew* aMain = nullptr);
  // lsHasMemberRemoveHinting when a component glyph's layer at this location
  // drops its hinting or has such a member; once per pass (marked lsCustom).
  void SetHasMemberRemoveHinting();

  void SaveToStreamVX14(TStream& aStream);
  void LoadFromStreamVX14(TStream& aStream, uint32_t aVersion);
  // The tag, outline, mask and metrics of a layer of a glyph in another font
  // with the same glyph order, copied as they are (TOutlineBase::AssignStored);
  // the working states and the selection start empty, as after a read.
  void AssignStored(const TGlyphLayerNew& aSource);
  void SaveToUniversalStream(TStream& aStream) override;
  void LoadFromUniversalStream(TStream& aStream, bool aSameFont, double aScale,
                               TGlyphPropertyFlags aGlyphPropertyFlags, TMetricsPropertyFlags aMetricsPropertyFlags);

protected:
  std::unique_ptr<TOutlineData> fMask;
  TInterpolationIssues fCompatibilityIssues;
  TInterpolationIssuesExtended fCompatibilityIssuesExtended;
  bool fIgnore = false;
};

// The layer of a master: the only kind a glyph's layer list stores.
class TGlyphLayerMaster : public TGlyphLayerNew {
public:
  TGlyphLayerMaster(TGlyphLayers* aOwner, TFontMaster* aMaster);
  std::string ClassName() const override { return "TGlyphLayerMaster"; }
  TFontMaster* Master() const { return fMaster; }
  const TBaseLayer* GetBaseLayer() const override;
  void OutlineChanged(const void* aSender) override;
  // A metrics change: the interpolator, which holds the masters' metrics, goes too.
  void MarkOutlineChanged() override;
  void SelectionChanged() override;
  TBaseGlyphLayer& SelectionLayer() override;
  void ClearShownSelection() override;

private:
  TFontMaster* fMaster;
};

// A layer at a location of the design space (its own interpolated location).
class TGlyphLayerIntermediate : public TGlyphLayerNew {
public:
  TGlyphLayerIntermediate(TGlyphLayers* aOwner, const TBaseLayer* aLocation);
  std::string ClassName() const override { return "TGlyphLayerIntermediate"; }
  const TBaseLayer* GetBaseLayer() const override { return fLayer.get(); }
  const TBaseLayer* Layer() const { return fLayer.get(); }
  void OutlineChanged(const void*) override {}
  void MarkOutlineChanged() override {}
  void SelectionChanged() override;
  TBaseGlyphLayer& SelectionLayer() override;

private:
  std::shared_ptr<TBaseLayer> fLayer;
};

// Made for a location without a master layer.
class TGlyphLayerInterpolated : public TGlyphLayerIntermediate {
public:
  using TGlyphLayerIntermediate::TGlyphLayerIntermediate;
  std::string ClassName() const override { return "TGlyphLayerInterpolated"; }
};

// A scratch layer its user makes and frees.
class TGlyphLayerTemp : public TGlyphLayerIntermediate {
public:
  using TGlyphLayerIntermediate::TGlyphLayerIntermediate;
  std::string ClassName() const override { return "TGlyphLayerTemp"; }
};

}  // namespace vf
