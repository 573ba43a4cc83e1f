// A glyph edit window as its controller sees it, for tests and benchmarks
// that drive the controller headless.
#pragma once

#include <algorithm>
#include <cmath>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layout/opentypefeature.h"

#include "font/fontcontainer.h"
#include "project/truetypefontmanager.h"

#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"

namespace vf::test {

// The glyph window as the controller sees it: a 800 by 600 canvas, zoom and
// scroll as the window keeps them, every call counted.
class TFakeGlyphHost final : public IControllerGlyphActions {
public:
  TControllerGlyph* fController = nullptr;
  double fZoom = 0.25;
  TCoordinatePoint fScroll{-400, -1500};
  int32_t fWidth = 800, fHeight = 600;
  int fRefreshes = 0, fCaptions = 0, fInvalidates = 0;
  std::vector<std::pair<double, bool>> fZooms;
  std::vector<TCoordinatePoint> fCentres;
  std::vector<TIntPoint> fScrolls;
  std::vector<std::pair<TPointF, double>> fZoomPoints;
  std::vector<int> fCursors;
  std::vector<std::pair<TGlyphMode, TGlyphMode>> fModes;
  std::vector<const TGuideline*> fEditedGuidelines;

  void RefreshGlyph() override {
    ++fRefreshes;
    if (fController) fController->UpdateActiveLayer();
  }
  void InvalidateCanvas() override { ++fInvalidates; }
  void InvalidateCaret() override {}
  void UpdateStatus() override {}
  // The first texts of every ShowStatus.
  std::vector<std::string> fStatuses;
  void ShowStatus(const std::string& aHint1, const std::string&, const std::string&) override {
    fStatuses.push_back(aHint1);
  }
  void UpdateRulerMarkers(int32_t, int32_t) override {}
  void AutoScroll() override {}
  int32_t GetCanvasWidth() override { return fWidth; }
  int32_t GetCanvasHeight() override { return fHeight; }
  void GlyphModeChanged(TGlyphMode aOld, TGlyphMode aNew) override { fModes.emplace_back(aOld, aNew); }
  // The four measure labels last shown.
  std::vector<std::string> fMeasurement;
  void ShowMeasurement(const std::string& aXY, const std::string& aWH, const std::string& aDistance,
                       const std::string& aAngle) override {
    fMeasurement = {aXY, aWH, aDistance, aAngle};
  }
  void UpdateRulers() override {}
  void UpdateHintingIndicator() override {}
  // The brush steps asked for: "]" up, "[" down.
  int fBrushUps = 0, fBrushDowns = 0;
  void FreeDrawGlobalInc() override { ++fBrushUps; }
  void FreeDrawGlobalDec() override { ++fBrushDowns; }
  void TextToolChanged() override {}
  void NotifyResetToolBar() override {}
  void UpdateCaption() override { ++fCaptions; }
  int32_t ScaleForDPI(int32_t aValue) override { return aValue; }
  void EditGuideline(TGuideLineSettings&, TGuideline& aGuideline) override { fEditedGuidelines.push_back(&aGuideline); }
  TCoordinatePoint CanvasToUnitsPoint(const TPointF& aPoint) override {
    return {CanvasToUnitsX(aPoint.X), CanvasToUnitsY(aPoint.Y)};
  }
  double CanvasToUnitsX(double aX) override { return aX / fZoom + fScroll.X; }
  double CanvasToUnitsY(double aY) override { return -(aY / fZoom) - fScroll.Y; }
  double UnitsToCanvasX(double aX) override { return (aX - fScroll.X) * fZoom; }
  double UnitsToCanvasY(double aY) override { return -(aY + fScroll.Y) * fZoom; }
  // Centres the view on the canvas point, then zooms (recorded).
  void ZoomAtPoint(const TPointF& aPoint, double aZoom) override {
    fZoomPoints.emplace_back(aPoint, aZoom);
    const TCoordinatePoint centre = CanvasToUnitsPoint(aPoint);
    fZoom = std::clamp(aZoom, 0.001, 500.0);
    fScroll = {centre.X - fWidth / (2 * fZoom), -centre.Y - fHeight / (2 * fZoom)};
  }
  void SetActualZoomFactor(double aValue, bool aStop) override {
    fZooms.emplace_back(aValue, aStop);
    fZoom = std::clamp(aValue, 0.001, 500.0);
  }
  void CenterCoordinate(const TCoordinatePoint& aPoint) override {
    fCentres.push_back(aPoint);
    fScroll = {aPoint.X - fWidth / (2 * fZoom), -aPoint.Y - fHeight / (2 * fZoom)};
  }
  double GetActualZoomFactor() override { return fZoom; }
  void ScrollByUnits(double aDX, double aDY) override { fScroll.X += aDX, fScroll.Y += aDY; }
  void ScrollByPixels(int32_t aDX, int32_t aDY) override { fScrolls.push_back({aDX, aDY}); }
  TCoordinatePoint GetScrollPosition() override { return fScroll; }
  void SetCanvasCursor(int aCursor, bool) override { fCursors.push_back(aCursor); }
  void RefreshMousePosition() override {}
  int32_t GetPaletteIndex() override { return 0; }

  int fCaretStarts = 0, fCaretStops = 0;
  void StartCaretTimer() override { ++fCaretStarts; }
  void StopCaretTimer() override { ++fCaretStops; }

  TIntPoint Pixel(const TCoordinatePoint& aUnits) {
    return {static_cast<int32_t>(std::lround(UnitsToCanvasX(aUnits.X))),
            static_cast<int32_t>(std::lround(UnitsToCanvasY(aUnits.Y)))};
  }
};

// The overview window as a glyph window's controller sees it: guideline
// repaints counted, no script, no alternate.
class TFakeFontHost final : public IControllerFontActions {
public:
  void UpdateAllGlyphForms() override { ++fUpdates; }
  TScriptLanguageInfo GetScriptLanguageInfo() override { return {}; }
  int32_t AlternateIndex() override { return 0; }
  void ToggleShowMask() override {}
  int fUpdates = 0;
};

// A controller over aManager's font on glyph aName (JumpToGlyph), with the
// hosts, helper and painter given; aHost learns its controller. An unknown
// name leaves it without a glyph.
inline std::unique_ptr<TControllerGlyph> OpenControllerOnGlyph(TTrueTypeFontManager& aManager,
                                                               IControllerFontActions* aFontHost,
                                                               TFakeGlyphHost& aHost, TGlyphSelectionHelper* aHelper,
                                                               TGlyphEditPainterBase* aPainter,
                                                               const std::string& aName) {
  auto controller = std::make_unique<TControllerGlyph>(aFontHost, &aHost, &aManager, aHelper, aPainter);
  aHost.fController = controller.get();
  controller->JumpToGlyph(aManager.FontContainer().GlyphIndexByName(aName));
  return controller;
}

}  // namespace vf::test
