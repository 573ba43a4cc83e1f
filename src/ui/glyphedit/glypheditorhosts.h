// What a glyph window's controller needs of the windows around it: the glyph
// edit window (canvas size, zoom and scroll, status bar, rulers, cursors) and
// the font overview window of the same font. The windows implement them; the
// controller holds them, so that it runs without any window at all.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TGuideline;
class TGuideLineSettings;
struct TScriptLanguageInfo;

class IControllerGlyphActions {
public:
  virtual ~IControllerGlyphActions() = default;
  // The glyph changed: rebuild the text run, update the window's controls,
  // call back UpdateActiveLayer, update the caption and repaint.
  virtual void RefreshGlyph() = 0;
  virtual void InvalidateCanvas() = 0;
  virtual void InvalidateCaret() = 0;
  // Fetch GetStatus and show its texts.
  virtual void UpdateStatus() = 0;
  virtual void ShowStatus(const std::string& aHint1, const std::string& aHintGlyphInfo,
                          const std::string& aHint2) = 0;
  virtual void UpdateRulerMarkers(int32_t aX, int32_t aY) = 0;
  virtual void AutoScroll() = 0;
  virtual int32_t GetCanvasWidth() = 0;
  virtual int32_t GetCanvasHeight() = 0;
  virtual void GlyphModeChanged(TGlyphMode aOld, TGlyphMode aNew) = 0;
  virtual void ShowMeasurement(const std::string& aXY, const std::string& aWH, const std::string& aDistance,
                               const std::string& aAngle) = 0;
  virtual void UpdateRulers() = 0;
  virtual void UpdateHintingIndicator() = 0;
  virtual void FreeDrawGlobalInc() = 0;
  virtual void FreeDrawGlobalDec() = 0;
  virtual void TextToolChanged() = 0;
  virtual void NotifyResetToolBar() = 0;
  virtual void UpdateCaption() = 0;
  // A pixel value at 96 dpi scaled to the monitor's.
  virtual int32_t ScaleForDPI(int32_t aValue) = 0;
  virtual void EditGuideline(TGuideLineSettings& aSettings, TGuideline& aGuideline) = 0;
  virtual TCoordinatePoint CanvasToUnitsPoint(const TPointF& aPoint) = 0;
  // x / zoom + scroll X.
  virtual double CanvasToUnitsX(double aX) = 0;
  // -(y / zoom) - scroll Y.
  virtual double CanvasToUnitsY(double aY) = 0;
  // (x - scroll X) * zoom.
  virtual double UnitsToCanvasX(double aX) = 0;
  // -(y + scroll Y) * zoom.
  virtual double UnitsToCanvasY(double aY) = 0;
  // Centres the view on a canvas point and sets the zoom.
  virtual void ZoomAtPoint(const TPointF& aPoint, double aZoom) = 0;
  // The window clamps the zoom to 0.001 ... 500 and keeps the view centre.
  virtual void SetActualZoomFactor(double aValue, bool aStopAutoCenterAndZoomGlyph) = 0;
  virtual void CenterCoordinate(const TCoordinatePoint& aPointUnits) = 0;
  // Pixels per font unit.
  virtual double GetActualZoomFactor() = 0;
  // A zero component is left alone.
  virtual void ScrollByUnits(double aDX, double aDY) = 0;
  virtual void ScrollByPixels(int32_t aDX, int32_t aDY) = 0;
  virtual TCoordinatePoint GetScrollPosition() = 0;
  virtual void SetCanvasCursor(int aCursor, bool aScreenOnly) = 0;
  virtual void RefreshMousePosition() = 0;
  virtual int32_t GetPaletteIndex() = 0;

  // --- the text tool's caret: start (or restart) the caret timer, whose
  // ticks call the controller's BlinkCaret every
  // TControllerGlyph::kCaretBlinkInterval ms, or stop it.
  virtual void StartCaretTimer() {}
  virtual void StopCaretTimer() {}
};

class IControllerFontActions {
public:
  virtual ~IControllerFontActions() = default;
  // The guidelines changed: repaint every glyph window of the font.
  virtual void UpdateAllGlyphForms() = 0;
  // Script and language of the preview run.
  virtual TScriptLanguageInfo GetScriptLanguageInfo() = 0;
  virtual int32_t AlternateIndex() = 0;
  virtual void ToggleShowMask() = 0;
};

}  // namespace vf
