// One full-HD frame of the glyph editor's painter on the glyph with the most
// points of Noto Sans CJK (member 0 of the collection), reference lines and
// point markers shown. Counters: the heap allocations of one frame after the
// first, and the bitmaps the pool made during the timed frames.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glypheditservices.h"
#include "variation/fontmasters.h"

namespace {
// Counts the calls of operator new in the whole process since it started, from any thread, hence
// the atomic. A single reading says nothing about a frame; the difference between two readings
// does.
std::atomic<int64_t> gPainterBenchAllocations{0};
}

// Replaces the allocation function of the whole program. The default array form forwards here, so
// arrays are counted too, while direct calls of malloc are not. A request for zero bytes asks
// malloc for one, because malloc(0) may return null and that would be taken for exhausted memory.
void* operator new(std::size_t aSize) {
  gPainterBenchAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(aSize ? aSize : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* aPointer) noexcept { std::free(aPointer); }
void operator delete(void* aPointer, std::size_t) noexcept { std::free(aPointer); }

namespace vf {
namespace {

int32_t PainterBenchPointCount(TBaseGlyphLayer& aLayer) {
  int32_t count = 0;
  TOutlineElements& elements = aLayer.Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    // Elements that are not paths add nothing to the count.
    if (elements.ElementAsPath(e, path)) count += path->Contour().Count();
  }
  return count;
}

void BM_GlyphEditPainterFrame(benchmark::State& aState) {
  // These are static because the benchmark library may call this function several times while it
  // settles the iteration count, and Qt allows one application object, which keeps a reference to
  // argc.
  static int argc = 1;
  static char name[] = "bench_glyphpainter";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  InstallQtDrawing();
  // The indicator images come from the drawing module, as in the program.
  static TDMFMX* module = new TDMFMX(nullptr);
  (void)module;
  const std::string file = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  if (file.empty()) {
    aState.SkipWithError("fonts-noto-cjk is not installed");
    return;
  }
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file, 0);
  TBaseGlyphLayer* busiest = nullptr;
  // Starting below zero lets even a layer without points be chosen. With equal counts the earlier
  // glyph stays.
  int32_t most = -1;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TBaseGlyphLayer* layer = font.Items(g)->Layers().DefaultMaster();
    if (!layer) continue;
    const int32_t points = PainterBenchPointCount(*layer);
    if (points > most) most = points, busiest = layer;
  }
  busiest->SetSelectionMode(TElementSelectionMode::smPoint);
  TVellumforgeProject project(&font);
  TGlyphEditPainterBase painter;
  painter.fFontContainer = &font;
  painter.fVellumforgeProject = &project;
  painter.fLayer = font.DefaultMaster();
  painter.fActiveMetrics = &font.DefaultMaster()->Metrics();
  painter.fActiveLayer = busiest;
  painter.fScaleFactor = 0.9;
  painter.fScrollPos = {-300, -1000};
  auto frame = [&] {
    TPooledBitmap pooled(1920, 1080);
    painter.PaintOnBitmap(pooled.Bitmap());
  };
  // One frame outside the timing takes the first-use allocations and pool bitmaps, so the counters
  // show what later frames still add.
  frame();
  const int32_t pooled = BitmapPool().Count();
  int64_t allocations = 0, frames = 0;
  for (auto _ : aState) {
    const int64_t before = gPainterBenchAllocations.load();
    frame();
    allocations += gPainterBenchAllocations.load() - before;
    ++frames;
  }
  aState.counters["points"] = most;
  aState.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0;
  aState.counters["new_pool_bitmaps"] = BitmapPool().Count() - pooled;
}
BENCHMARK(BM_GlyphEditPainterFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vf
