// One mouse move of a glyph-editor drag that moves every point of a
// 5,000-point layer: the move, the snapping to guidelines, grid and points,
// and the preview layer with the points moved, as the window's repaint runs
// them (aim: under 5 ms). And the hit test of one press of the selection
// tool, and the hover cursor of one move with the button up, over a
// 10,000-point layer (aim: under 1 ms each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "benchglyphsnapping.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"

namespace vf {
namespace {

// closed quadratic rings of 100 points each, ten to a row.
void DragBenchGlyph(TGlyphContainer& aGlyph, int aRings = 50) {
  TOutlineElements& elements = aGlyph.Layers().DefaultMaster()->Outline().Elements();
  for (int ring = 0; ring < aRings; ++ring) {
    TOutlinePath* path = elements.AddPath(TBezierCurve::bcQuadraticTTF);
    const double cx = 100 + (ring % 10) * 180, cy = 100 + (ring / 10) * 180, r = 80;
    for (int i = 0; i < 100; ++i) {
      const double a = 2 * std::numbers::pi * i / 100;
      path->Contour().AddNewPointDouble(cx + r * std::cos(a), cy + r * std::sin(a), i % 2 == 0);
    }
  }
}

// A glyph window over one glyph of rings, with or without every snapping on.
struct TBenchGlyphWindow {
  TTrueTypeFontManager fManager;
  TGlyphSelectionHelper fHelper{fManager};
  test::TFakeGlyphHost fHost;
  std::unique_ptr<TControllerGlyph> fController;

  TBenchGlyphWindow(int aRings, const TCoordinatePoint& aScroll, bool aSnapping) {
    TFontContainer& font = fManager.FontContainer();
    font.Init(false, 8);
    TGlyphContainer* glyph = font.AddGlyph();
    DragBenchGlyph(*glyph, aRings);
    if (aSnapping) BenchSnapEverywhere(fManager.Project(), 97);
    fHost.fZoom = 0.4;
    fHost.fScroll = aScroll;
    fController = std::make_unique<TControllerGlyph>(nullptr, &fHost, &fManager, &fHelper, nullptr);
    fHost.fController = fController.get();
    fController->JumpToGlyph(glyph->GlyphIndex());
    fController->ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  }
};

void BM_DragAllPointsOf5000PointLayer(benchmark::State& aState) {
  TBenchGlyphWindow window(50, {-50, -1000}, true);
  TControllerGlyph& controller = *window.fController;
  TBaseGlyphLayer& layer = *controller.ActiveLayer();
  layer.Selection().SelectAllPoints();
  controller.SetGlyphMode(TGlyphMode::GM_MovePointsStart);
  controller.MouseDown(TGlyphMouseButton::mbLeft, {}, 200, 200);
  controller.SetGlyphMode(TGlyphMode::GM_MovePointsStarted);
  int step = 0;
  for (auto _ : aState) {
    ++step;
    controller.MouseMove({}, 200 + step % 97, 200 + (step * 7) % 89);
    controller.PreparePaint();
    benchmark::DoNotOptimize(controller.MovingLayer());
    controller.FinishPaint();
  }
  aState.counters["points"] = layer.Outline().NumberOfPoints();
}
BENCHMARK(BM_DragAllPointsOf5000PointLayer)->Unit(benchmark::kMillisecond);

// Presses spread over the glyph: on points, on the outline between them,
// inside rings and on empty canvas, with a selection frame to test first.
void BM_PressHitTestOn10000PointLayer(benchmark::State& aState) {
  TBenchGlyphWindow window(100, {-50, -2000}, false);
  TControllerGlyph& controller = *window.fController;
  TBaseGlyphLayer& layer = *controller.ActiveLayer();
  int step = 0, pointHits = 0, outlineHits = 0, frameHits = 0;
  for (auto _ : aState) {
    ++step;
    // Keep two points selected in a resize frame, as the press sees them;
    // the right button's release ends the last press without acting.
    aState.PauseTiming();
    controller.MouseUp(TGlyphMouseButton::mbRight, {}, 0, 0);
    controller.SetGlyphMode(TGlyphMode::GM_None);
    layer.Selection().Clear();
    layer.Selection().AddPointSelection(0, 0);
    layer.Selection().AddPointSelection(99, 50);
    layer.Selection().SetPointSelectionMode(TPointSelectionMode::psmResize);
    aState.ResumeTiming();
    controller.MouseDown(TGlyphMouseButton::mbLeft, {}, (step * 37) % 760, (step * 53) % 800);
    const TGlyphMode mode = controller.GlyphMode();
    benchmark::DoNotOptimize(mode);
    if (mode == TGlyphMode::GM_MovePointsStart || mode == TGlyphMode::GM_MovePointsAlreadySelectedStart) ++pointHits;
    if (mode == TGlyphMode::GM_OutlineSelectedStart) ++outlineHits;
    if (mode == TGlyphMode::GM_PointWorkingPointStart || mode == TGlyphMode::GM_PointWorkingControlPointStart)
      ++frameHits;
  }
  controller.SetGlyphMode(TGlyphMode::GM_None);
  aState.counters["point%"] = 100.0 * pointHits / step;
  aState.counters["outline%"] = 100.0 * outlineHits / step;
  aState.counters["frame%"] = 100.0 * frameHits / step;
  aState.counters["points"] = layer.Outline().NumberOfPoints();
}
BENCHMARK(BM_PressHitTestOn10000PointLayer)->Unit(benchmark::kMicrosecond);

// Moves with the button up spread over the glyph, a resize frame shown.
void BM_HoverCursorOn10000PointLayer(benchmark::State& aState) {
  TBenchGlyphWindow window(100, {-50, -2000}, false);
  TControllerGlyph& controller = *window.fController;
  TBaseGlyphLayer& layer = *controller.ActiveLayer();
  layer.Selection().AddPointSelection(0, 0);
  layer.Selection().AddPointSelection(99, 50);
  layer.Selection().SetPointSelectionMode(TPointSelectionMode::psmResize);
  int step = 0, shown = 0;
  for (auto _ : aState) {
    ++step;
    controller.MouseMove({}, (step * 37) % 760, (step * 53) % 800);
    if (window.fHost.fCursors.back() != 0) ++shown;
  }
  aState.counters["not-default%"] = 100.0 * shown / step;
  aState.counters["points"] = layer.Outline().NumberOfPoints();
}
BENCHMARK(BM_HoverCursorOn10000PointLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vf
