// One mouse move of the glyph editor's construction tools over a
// 10,000-point layer with every snapping on (guidelines, grid and the
// layer's points): the pen's rubber-band point with the button up, and one
// step of a rectangle drag with the repaint's snapping and shape (aim: under
// 1 ms each). No peer does the same work.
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
#include "outline/outlineelements.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"

namespace vf {
namespace {

// A glyph window over 100 star-shaped contours of 100 points each, snapping
// to guidelines, grid and points.
struct TConstructBenchWindow {
  TTrueTypeFontManager fManager;
  TGlyphSelectionHelper fHelper{fManager};
  test::TFakeGlyphHost fHost;
  std::unique_ptr<TControllerGlyph> fController;

  TConstructBenchWindow() {
    TFontContainer& font = fManager.FontContainer();
    font.Init(false, 8);
    TGlyphContainer* glyph = font.AddGlyph();
    TOutlineElements& elements = glyph->Layers().DefaultMaster()->Outline().Elements();
    for (int star = 0; star < 100; ++star) {
      TOutlinePath* path = elements.AddPath(TBezierCurve::bcQuadraticTTF);
      const double cx = 60 + (star % 10) * 120, cy = 60 + (star / 10) * 120;
      for (int i = 0; i < 100; ++i) {
        const double a = 2 * std::numbers::pi * i / 100, r = i % 2 ? 30 : 55;
        path->Contour().AddNewPointDouble(cx + r * std::cos(a), cy + r * std::sin(a), true);
      }
    }
    BenchSnapEverywhere(fManager.Project(), 61);
    fHost.fZoom = 0.5;
    fHost.fScroll = {-50, -1250};
    fController = std::make_unique<TControllerGlyph>(nullptr, &fHost, &fManager, &fHelper, nullptr);
    fHost.fController = fController.get();
    fController->JumpToGlyph(glyph->GlyphIndex());
  }
};

void BM_PenRubberBandMoveOver10000PointLayer(benchmark::State& aState) {
  TConstructBenchWindow window;
  TControllerGlyph& controller = *window.fController;
  controller.NewUserDefinedContour();
  controller.MouseDown(TGlyphMouseButton::mbLeft, {}, 100, 100);
  controller.MouseUp(TGlyphMouseButton::mbLeft, {}, 100, 100);
  int step = 0;
  for (auto _ : aState) {
    ++step;
    controller.MouseMove({}, 300 + step % 2, 300);
  }
  benchmark::DoNotOptimize(controller.UserDefinedContourPoint());
}
BENCHMARK(BM_PenRubberBandMoveOver10000PointLayer)->Unit(benchmark::kMicrosecond);

void BM_RectangleDragStepOver10000PointLayer(benchmark::State& aState) {
  TConstructBenchWindow window;
  TControllerGlyph& controller = *window.fController;
  controller.StartNewRectangle();
  controller.MouseDown(TGlyphMouseButton::mbLeft, {}, 100, 100);
  const TShiftState held{TShiftStateItem::ssLeft};
  controller.MouseMove(held, 200, 200);
  int step = 0;
  for (auto _ : aState) {
    ++step;
    controller.MouseMove(held, 300 + step % 2, 300);
    controller.PaintTheGlyph();
  }
}
BENCHMARK(BM_RectangleDragStepOver10000PointLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vf
