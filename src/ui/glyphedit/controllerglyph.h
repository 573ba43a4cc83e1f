// The glyph window's controller as the main window reaches it: clipboard and
// delete enabling, selection commands, glyph stepping, zooming, the shape
// tools, the transform panel's operations and the background image. The glyph
// editor implements it; the main window only calls it through the active
// glyph window (TFrameGlyph::Controller).
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"

namespace vf {

enum class TInitialZoomMode : uint8_t;

// What the main window's enabling pass reads of a glyph window's selection:
// the selected and total elements (paths and components) of the active
// layer's outline and the position of the one selected element, the selected
// points and whether they all lie on one contour, and the same for the
// glyph's colour layers in colour edit mode.
struct TGlyphWindowSelection {
  int fElementCount = 0;
  int fSelectedElements = 0;
  int fSelectedElementIndex = -1;  // with exactly one selected element
  int fSelectedPoints = 0;
  bool fPointsOnOneContour = false;
  int fColorLayerCount = 0;
  int fSelectedColorLayers = 0;
  int fSelectedColorLayerIndex = -1;  // with exactly one selected colour layer
};

class TControllerGlyph {
public:
  virtual ~TControllerGlyph() = default;

  // --- enabling
  virtual bool AllowCutToClipboard() const = 0;
  virtual bool AllowCopyToClipboard() const = 0;
  virtual bool AllowPasteOutlineFromClipboard() const = 0;
  virtual bool AllowPasteImageFromClipboard() const = 0;
  virtual bool CanDelete() const = 0;
  // The status-bar text of the window's current state.
  virtual std::string GetStatus() const = 0;

  // --- selection and glyph
  virtual void SelectAll() = 0;
  virtual void DeselectSelection() = 0;
  virtual void DeleteSelection() = 0;
  virtual void GlyphPrevious() = 0;
  virtual void GlyphNext() = 0;

  // --- view and tools
  virtual void CenterAndZoomGlyph() = 0;
  // The selection fills aFraction of the view (the main window passes 0.75).
  virtual void ZoomToSelection(double aFraction) = 0;
  virtual void StartNewRectangle() = 0;
  virtual void StartNewEllipse() = 0;

  // --- the transform panel: measured and applied around aWorkingPoint
  virtual void CalcSelectionMetrics(TWorkingPoint aWorkingPoint, TSelectionMetrics& aMetrics) = 0;
  virtual void ApplyPosition(TWorkingPoint aWorkingPoint, double aX, double aY) = 0;
  virtual void ApplyScale(TWorkingPoint aWorkingPoint, double aScaleX, double aScaleY) = 0;
  virtual void ApplyRotation(TWorkingPoint aWorkingPoint, double aDegrees) = 0;
  virtual void ApplySkew2(TWorkingPoint aWorkingPoint, double aSkewX, double aSkewY) = 0;

  // --- the background image
  virtual void BackgroundFromGlyph() = 0;
  virtual std::string BackgroundFilename() const = 0;
  virtual void SetBackgroundFilename(const std::string& aValue) = 0;
  virtual bool BackgroundVisible() const = 0;
  virtual void SetBackgroundVisible(bool aValue) = 0;
  virtual double BackgroundXPos() const = 0;
  virtual void SetBackgroundXPos(double aValue) = 0;
  virtual double BackgroundYPos() const = 0;
  virtual void SetBackgroundYPos(double aValue) = 0;
  virtual double BackgroundScale() const = 0;
  virtual void SetBackgroundScale(double aValue) = 0;
  virtual bool BackgroundMono() const = 0;
  virtual void SetBackgroundMono(bool aValue) = 0;
  virtual TAlphaColor BackgroundMonoColor() const = 0;
  virtual void SetBackgroundMonoColor(TAlphaColor aValue) = 0;
  // --- the Tools menu on the window's selection: the glyph transformer, the
  // image import and the mask of the active layer (nothing until the editor
  // gives them a body)
  virtual void Transform() {}
  virtual void ImportImage() {}
  virtual void SetAsMask() {}
  virtual void AddToMask() {}
  virtual void ClearMask() {}
  virtual void SwapWithMask() {}

  // --- the window's state and commands as the main window's menus, toolbars
  // and enabling pass reach them. The glyph editor overrides them; the
  // defaults describe a window with nothing to offer and do nothing.
  virtual TGlyphMode GlyphMode() const { return TGlyphMode::GM_None; }
  virtual void SetGlyphMode(TGlyphMode) {}
  virtual TInitialZoomMode InitialZoomMode() const { return TInitialZoomMode{}; }
  virtual void SetInitialZoomMode(TInitialZoomMode) {}
  virtual TElementSelectionMode SelectionMode() const { return TElementSelectionMode::smElement; }
  virtual void SetSelectionMode(TElementSelectionMode) {}
  virtual bool ValidLayer() const { return false; }
  virtual bool ActiveLayerIsMaster() const { return false; }
  virtual TGlyphType ActiveLayerOutlineType() const { return TGlyphType::gtEmpty; }
  virtual bool InColorEditMode() const { return false; }
  virtual TGlyphWindowSelection SelectionState() const { return {}; }
  virtual bool HasSelection() const { return false; }
  // The detail beside GetStatus's hint.
  virtual std::string GetStatusDetail() const { return {}; }
  virtual bool AutoCenterAndZoomGlyph() const { return false; }
  virtual void SetAutoCenterAndZoomGlyph(bool) {}
  virtual double ActualZoomFactor() const { return 1.0; }
  virtual void SetActualZoomFactor(double) {}
  virtual void ZoomByFactor(double) {}
  virtual bool AllowPasteBackgroundFromClipboard() const { return false; }
  virtual bool AllowAddCompositeGlyphMember() const { return false; }

  virtual void CutSelection() {}
  virtual void CopySelection() {}
  virtual void PasteSelection() {}
  virtual void InvertSelection() {}
  virtual void MakeEmpty() {}
  virtual void GlyphsDecompose() {}
  virtual void CustomFormula() {}
  virtual void ConvertGlyphOutlines(TBezierCurve) {}
  virtual void ChangeSelectedContoursDirection() {}
  virtual void OptimizeContours() {}
  virtual void ContoursOperation(TMSIOperation) {}
  // 1 on-curve, 0 off-curve.
  virtual void ChangeSelectedPointsCurveKind(int) {}
  virtual void AddSelectedPoints() {}
  virtual void JoinPoints() {}
  virtual void SplitPoints() {}
  virtual void SelectedPointsForceG1() {}
  virtual void SelectedPointsForceAlign() {}
  virtual void SelectedPointsHarmonize() {}
  virtual void SelectedPointsRound() {}
  virtual void FlipSelection(double, double) {}
  virtual void RotateSelection(double) {}
  virtual void ObjectBringtoFront() {}
  virtual void ObjectSendtoBack() {}
  virtual void ObjectBringForward() {}
  virtual void ObjectSendBackward() {}
  virtual void ActionAlign(TAlignAction) {}
  virtual void ActionDistribute(TDistributeAction) {}
  virtual void NewUserDefinedContour() {}
  virtual void NewFreeDraw() {}
  virtual void AddCompositeGlyphMember() {}
};

}  // namespace vf
