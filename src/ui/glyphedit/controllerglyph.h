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
};

}  // namespace vf
