// The font overview window over Noto Sans CJK member 0 (65,535 glyphs) at
// 1920 x 1080: one glyph's outline changed, from the container's dispatch to
// the list showing it (outline categories recalculated, the list rebuilt
// only when the shown category gains or loses the glyph), with and without painting
// the screen after it; the first screen of an overview opened on the font
// already read; and the process's resident memory over 100 cycles of
// opening the font in an overview and closing it (the controller going to
// the garbage collector), measured after the first cycle and after the last,
// with the allocator's bytes in use beside it.
#include <benchmark/benchmark.h>
#include "vfpaths.h"
#include "benchmemory.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphlists.h"
#include "foundation/garbagecollector.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistpainter.h"
#include "ui/overview/glyphlistview.h"

namespace vf {
namespace {

const char* const kDispatchCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int kDispatchScreenWidth = 1920, kDispatchScreenHeight = 1080;

void StartDispatchBenchApplication() {
  static bool started = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_overviewdispatch";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InstallQtDrawing();
    RegisterLayoutServices();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    return true;
  }();
  (void)started;
}

// One open font: its controller and its overview, shown at screen size.
struct TDispatchBenchFont {
  std::unique_ptr<TTrueTypeFontManager> Manager = std::make_unique<TTrueTypeFontManager>();
  std::unique_ptr<TDockPanelFont> Panel = std::make_unique<TDockPanelFont>();
  TDispatchBenchFont() {
    TOpenTypeImporter(Manager->FontContainer()).ImportFromFile(kDispatchCJK, 0);
    Panel->SetFontManager(Manager.get());
    Panel->resize(kDispatchScreenWidth, kDispatchScreenHeight);
    Panel->FrameFont()->Initialize();
    Panel->show();
    QApplication::processEvents();
  }
  // Closes as the main window does: the overview goes, then the controller
  // goes to the collector.
  void Close() {
    Panel->DestroyFrameFont();
    Panel.reset();
    TGarbageCollector::Collect(std::move(Manager));
  }
};

TDispatchBenchFont& DispatchBenchFont() {
  StartDispatchBenchApplication();
  // Kept to the end of the process: a window destroyed by the exit handlers
  // would outlive what Qt tears down before them.
  static TDispatchBenchFont* font = new TDispatchBenchFont;
  return *font;
}

void PaintDispatchFrame(TDispatchBenchFont& aFont, QImage& aFrame) {
  aFont.Panel->FrameFont()->GlyphListView().viewport()->render(&aFrame);
  benchmark::DoNotOptimize(aFrame.constBits());
}

// One glyph's outline changed (glyphs in turn), from the dispatch to the
// overview showing it (its list rebuilt, or only the changed cells redrawn
// when the shown category keeps its rows), with the 95th percentile: not
// painted (0), the whole screen painted after it (1), or the window painting
// what the change asked to be painted again (2).
void BM_OverviewOutlineChangeToRebuiltList(benchmark::State& aState) {
  TDispatchBenchFont& font = DispatchBenchFont();
  TFontContainer& container = font.Manager->FontContainer();
  TFrameFont& frame = *font.Panel->FrameFont();
  frame.SelectGlyph(20000);
  const int paint = static_cast<int>(aState.range(0));
  QApplication::processEvents();
  QImage image(kDispatchScreenWidth, kDispatchScreenHeight, QImage::Format_ARGB32_Premultiplied);
  const int rebuildsBefore = frame.DispatchCounts().fRebuilds;
  const int inPlaceBefore = frame.DispatchCounts().fInPlaceUpdates;
  const uint64_t cellsBefore = frame.GlyphListView().Painter().PaintedCells();
  // The glyphs in turn from the selected one on: the changed cells are in
  // view.
  int32_t index = 20000;
  std::vector<double> changeMs;
  for (auto _ : aState) {
    const auto start = std::chrono::steady_clock::now();
    TGlyphContainerList changed{container[index]};
    index = index + 1 < std::min(container.Count(), 20100) ? index + 1 : 20000;
    container.Events().DispatchGlyphsChanged(changed);
    if (paint == 1) PaintDispatchFrame(font, image);
    if (paint == 2) QApplication::processEvents();
    changeMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(changeMs.begin(), changeMs.end());
  aState.counters["p95_ms"] =
      changeMs.empty() ? 0.0 : changeMs[std::min(changeMs.size() - 1, static_cast<size_t>(0.95 * changeMs.size()))];
  aState.counters["glyphs"] = frame.GlyphListView().ItemCount();
  aState.counters["rebuilds_per_change"] =
      static_cast<double>(frame.DispatchCounts().fRebuilds - rebuildsBefore) / static_cast<double>(aState.iterations());
  aState.counters["cells_painted_per_change"] =
      static_cast<double>(frame.GlyphListView().Painter().PaintedCells() - cellsBefore) /
      static_cast<double>(aState.iterations());
  aState.counters["in_place_per_change"] = static_cast<double>(frame.DispatchCounts().fInPlaceUpdates - inPlaceBefore) /
                                           static_cast<double>(aState.iterations());
}
BENCHMARK(BM_OverviewOutlineChangeToRebuiltList)->ArgName("paint")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Waits until the collector freed what it was given, then gives the
// allocator's free pages back, so that the resident size shows what is held.
void SettleAfterClose() {
  TGarbageCollectorInstance& collector = TGarbageCollector::Instance();
  while (collector.IsBusy()) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
  QApplication::processEvents();
  malloc_trim(0);
}

// The overview opened on a font already read: from handing the controller to
// the window to its first screen painted (the tree built and counted, all
// glyphs listed, sorted and drawn).
void BM_OverviewFirstScreenAfterRead(benchmark::State& aState) {
  StartDispatchBenchApplication();
  QImage image(kDispatchScreenWidth, kDispatchScreenHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : aState) {
    aState.PauseTiming();
    auto manager = std::make_unique<TTrueTypeFontManager>();
    TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kDispatchCJK, 0);
    aState.ResumeTiming();
    auto panel = std::make_unique<TDockPanelFont>();
    panel->SetFontManager(manager.get());
    panel->resize(kDispatchScreenWidth, kDispatchScreenHeight);
    panel->FrameFont()->Initialize();
    panel->show();
    QApplication::processEvents();
    panel->FrameFont()->GlyphListView().viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    aState.PauseTiming();
    panel->DestroyFrameFont();
    panel.reset();
    TGarbageCollector::Collect(std::move(manager));
    SettleAfterClose();
    aState.ResumeTiming();
  }
}
BENCHMARK(BM_OverviewFirstScreenAfterRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening and closing the font 100 times, its first screen painted each time.
void BM_OverviewOpenCloseResidentMemory(benchmark::State& aState) {
  StartDispatchBenchApplication();
  QImage image(kDispatchScreenWidth, kDispatchScreenHeight, QImage::Format_ARGB32_Premultiplied);
  double afterFirst = 0, afterLast = 0, peak = 0, heapFirst = 0, heapLast = 0;
  auto heapMegabytes = [] { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); };
  for (auto _ : aState) {
    for (int cycle = 0; cycle < 100; ++cycle) {
      {
        TDispatchBenchFont font;
        PaintDispatchFrame(font, image);
        peak = std::max(peak, ResidentMegabytes());
        font.Close();
      }
      SettleAfterClose();
      if (cycle == 0) {
        afterFirst = ResidentMegabytes();
        heapFirst = heapMegabytes();
      }
    }
    afterLast = ResidentMegabytes();
    heapLast = heapMegabytes();
  }
  aState.counters["rss_after_first_MB"] = afterFirst;
  aState.counters["rss_after_100_MB"] = afterLast;
  aState.counters["rss_growth_MB"] = afterLast - afterFirst;
  aState.counters["rss_open_peak_MB"] = peak;
  // The allocator's bytes in use: growth here is held memory, growth of the
  // resident size beyond it is fragmentation.
  aState.counters["heap_after_first_MB"] = heapFirst;
  aState.counters["heap_growth_MB"] = heapLast - heapFirst;
}
BENCHMARK(BM_OverviewOpenCloseResidentMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace vf
