// The glyph list over Noto Sans CJK member 0 (65,535 glyphs) at 1920 x 1080:
// the first screenful after the all-glyph result set is handed to the list,
// scrolling by one screen (every frame new cells, with the frames' median
// and 95th percentile), and a repaint of a screen
// already painted, each frame painted into an image as the window would;
// scrolling by one screen over DejaVu Sans too, whose glyph names are often
// longer than a cell is wide.
// The heap counter is what the process holds more after a third pass over
// the same screens than after the second (glibc's statistics): scrolled-past
// cells must leave nothing behind beyond the list's bounded cell images.
// FreeType drawing the same number of glyphs at the cells' size runs beside
// as the peer. main_cpu_ms is the processor time the painting thread itself
// spends a scrolling frame, pool_cpu_ms what the other threads spend.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "platform/drawing.h"
#include "platform/fontfaces.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/glyphlistpainter.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

const char* const kGlyphListCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kGlyphListNamed = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

struct TGlyphListBench {
  std::unique_ptr<TFontContainer> Font;
  std::unique_ptr<TGlyphListView> List;
  QImage Frame{kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied};
};

void GlyphListBenchApplication() {
  static const bool made = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_glyphlistview";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InstallQtDrawing();
    return true;
  }();
  (void)made;
}

TGlyphListBench GlyphListBenchOf(const char* aFile) {
  GlyphListBenchApplication();
  TGlyphListBench b;
  b.Font = std::make_unique<TFontContainer>();
  TOpenTypeImporter(*b.Font).ImportFromFile(aFile, 0);
  b.List = std::make_unique<TGlyphListView>();
  b.List->resize(kScreenWidth, kScreenHeight);
  b.List->AssignFont(b.Font.get());
  return b;
}

TGlyphListBench& GlyphListBench() {
  static TGlyphListBench bench = GlyphListBenchOf(kGlyphListCJK);
  return bench;
}

// DejaVu Sans (6,254 glyphs): glyph names, many longer than a cell is wide.
TGlyphListBench& GlyphListNamedBench() {
  static TGlyphListBench bench = GlyphListBenchOf(kGlyphListNamed);
  return bench;
}

std::unique_ptr<TResultSet> GlyphListBenchRows(TFontContainer& aFont) {
  auto rows = std::make_unique<TResultSet>();
  TAllGlyphCategory category(nullptr, nullptr);
  category.Execute(*rows, aFont);
  return rows;
}

void PaintGlyphListFrame(TGlyphListBench& aBench) {
  aBench.List->viewport()->render(&aBench.Frame);
  benchmark::DoNotOptimize(aBench.Frame.constBits());
}

double CpuMs(clockid_t aClock = CLOCK_THREAD_CPUTIME_ID) {
  timespec t{};
  clock_gettime(aClock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The frames' median and 95th percentile as counters.
void SetFramePercentiles(benchmark::State& aState, std::vector<double>& aFrameMs) {
  std::sort(aFrameMs.begin(), aFrameMs.end());
  const auto percentile = [&](double aShare) {
    return aFrameMs.empty() ? 0.0
                            : aFrameMs[std::min(aFrameMs.size() - 1, static_cast<size_t>(aShare * aFrameMs.size()))];
  };
  aState.counters["p50_ms"] = percentile(0.50);
  aState.counters["p95_ms"] = percentile(0.95);
}

int VisibleCells(const TGlyphListView& aList) {
  const QSize cell = aList.CellSize();
  return aList.ColumnCount() * ((kScreenHeight + cell.height() - 1) / cell.height() + 1);
}

// The result set handed over, grouped and sorted, and its first screen painted.
void BM_GlyphListFirstPaint(benchmark::State& aState) {
  TGlyphListBench& bench = GlyphListBench();
  for (auto _ : aState) {
    bench.List->SetResultSet(GlyphListBenchRows(*bench.Font));
    bench.List->SetVerticalOffset(0);
    PaintGlyphListFrame(bench);
  }
  aState.counters["glyphs"] = bench.List->ItemCount();
  aState.counters["cells"] = VisibleCells(*bench.List);
}
BENCHMARK(BM_GlyphListFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One screen further per frame from the top: every frame shows cells not
// painted before.
// The frames of one screen further each from the top, timed, with their
// percentiles and processor times as counters; answers how many.
int64_t ScrollFramesByOneScreen(benchmark::State& aState, TGlyphListBench& bench) {
  if (bench.List->ItemCount() == 0) bench.List->SetResultSet(GlyphListBenchRows(*bench.Font));
  QScrollBar& bar = *bench.List->verticalScrollBar();
  bar.setValue(0);
  PaintGlyphListFrame(bench);
  int64_t frames = 0;
  std::vector<double> frameMs;
  double cpuMs = 0, processMs = 0;
  for (auto _ : aState) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs(), processStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    bar.setValue(bar.value() >= bar.maximum() ? 0 : bar.value() + bar.pageStep());
    PaintGlyphListFrame(bench);
    cpuMs += CpuMs() - cpuStart;
    processMs += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ++frames;
  }
  aState.counters["main_cpu_ms"] = frames > 0 ? cpuMs / static_cast<double>(frames) : 0.0;
  aState.counters["pool_cpu_ms"] = frames > 0 ? (processMs - cpuMs) / static_cast<double>(frames) : 0.0;
  SetFramePercentiles(aState, frameMs);
  return frames;
}

void BM_GlyphListScrollByOneScreen(benchmark::State& aState) {
  TGlyphListBench& bench = GlyphListBench();
  const int64_t frames = ScrollFramesByOneScreen(aState, bench);
  QScrollBar& bar = *bench.List->verticalScrollBar();
  // Two more passes over the same screens, the list's cell images in the
  // same state at the end of each: what the second adds is what stays behind.
  auto pass = [&] {
    bar.setValue(0);
    PaintGlyphListFrame(bench);
    for (int64_t i = 0; i < frames; ++i) {
      bar.setValue(bar.value() >= bar.maximum() ? 0 : bar.value() + bar.pageStep());
      PaintGlyphListFrame(bench);
    }
    return static_cast<int64_t>(mallinfo2().uordblks);
  };
  const int64_t afterSecond = pass();
  const int64_t growth = pass() - afterSecond;
  aState.counters["heap_growth_per_pass_KB"] = static_cast<double>(growth) / 1024.0;
  aState.counters["screens"] = static_cast<double>(frames);
  aState.counters["screens_in_font"] = static_cast<double>(bar.maximum()) / bar.pageStep() + 1;
}
BENCHMARK(BM_GlyphListScrollByOneScreen)->Unit(benchmark::kMillisecond)->Iterations(100);

// The same over glyph names, many of which are elided in their captions:
// one pass from the top, every frame new cells and new captions.
void BM_GlyphListScrollNamedGlyphsByOneScreen(benchmark::State& aState) {
  ScrollFramesByOneScreen(aState, GlyphListNamedBench());
}
BENCHMARK(BM_GlyphListScrollNamedGlyphsByOneScreen)->Unit(benchmark::kMillisecond)->Iterations(24);

// One screen further per frame with the event loop run and the list left
// idle for 20 ms between frames (a page key held down): the list draws the
// next screen ahead meanwhile, and only the frames themselves are timed.
void BM_GlyphListPageDownWithIdle(benchmark::State& aState) {
  TGlyphListBench& bench = GlyphListBench();
  if (bench.List->ItemCount() == 0) bench.List->SetResultSet(GlyphListBenchRows(*bench.Font));
  QScrollBar& bar = *bench.List->verticalScrollBar();
  bar.setValue(0);
  PaintGlyphListFrame(bench);
  std::vector<double> frameMs;
  double cpuMs = 0;
  for (auto _ : aState) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    bar.setValue(bar.value() >= bar.maximum() ? 0 : bar.value() + bar.pageStep());
    PaintGlyphListFrame(bench);
    cpuMs += CpuMs() - cpuStart;
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    aState.PauseTiming();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    aState.ResumeTiming();
  }
  SetFramePercentiles(aState, frameMs);
  aState.counters["main_cpu_ms"] = frameMs.empty() ? 0.0 : cpuMs / static_cast<double>(frameMs.size());
}
BENCHMARK(BM_GlyphListPageDownWithIdle)->Unit(benchmark::kMillisecond)->Iterations(100);

// A screen painted once more (a selection or focus change repaints it).
void BM_GlyphListRepaintOneScreen(benchmark::State& aState) {
  TGlyphListBench& bench = GlyphListBench();
  if (bench.List->ItemCount() == 0) bench.List->SetResultSet(GlyphListBenchRows(*bench.Font));
  bench.List->verticalScrollBar()->setValue(0);
  PaintGlyphListFrame(bench);
  for (auto _ : aState) PaintGlyphListFrame(bench);
}
BENCHMARK(BM_GlyphListRepaintOneScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: FreeType drawing one screen's number of the font's glyphs at the
// cells' size into a cell bitmap.
void BM_FreeTypeDrawsOneScreenOfGlyphs(benchmark::State& aState) {
  TGlyphListBench& bench = GlyphListBench();
  std::string error;
  std::unique_ptr<TFreeTypeFace> face = TFreeTypeFace::Open(kGlyphListCJK, 0, error);
  if (!face) {
    aState.SkipWithError(error.c_str());
    return;
  }
  const QSize cell = bench.List->CellSize();
  const int cells = VisibleCells(*bench.List);
  const int ppem = static_cast<int>(cell.height() * 0.65);
  TBitmap bitmap(cell.width(), cell.height());
  uint32_t glyph = 1;
  for (auto _ : aState) {
    for (int i = 0; i < cells; ++i) {
      bitmap.Fill(0xFFFFFFFFu);
      face->DrawGlyph(bitmap, glyph, ppem, cell.width() / 2, static_cast<int>(cell.height() * 0.7), 0xFF000000u);
      glyph = glyph + 1 >= static_cast<uint32_t>(face->GlyphCount()) ? 1 : glyph + 1;
    }
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  aState.counters["cells"] = cells;
}
BENCHMARK(BM_FreeTypeDrawsOneScreenOfGlyphs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vf
