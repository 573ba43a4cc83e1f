// The raster tracer on a 4000 x 3000 picture (rings, discs, triangles and
// bars, drawn anti-aliased) at the tracing dialog's capped resize factor of
// 2.2, which makes a grid of 8800 x 6600 pixels (about 220 MiB): the whole
// run (scaling, grid, curve fitting, placement) in trace mode with the
// dialog's defaults, with the super smoothing and in pixel mode. The
// counters give the traced size, the contours and points made, and the
// peak resident memory the run added (getrusage; the picture itself, about
// 46 MiB, is already there). No other tracer runs beside it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>

#include "interchange/bitmaptocontours.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

long PeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const vf::TBitmap& Picture() {
  static const vf::TBitmap picture = [] {
    vf::TBitmap b(kWidth, kHeight);
    b.Fill(0xFFFFFFFFu);
    const std::unique_ptr<vf::TCanvas> canvas = vf::CreateCanvas(b);
    const vf::TCanvasScene scene(*canvas);
    for (int row = 0; row < 9; ++row)
      for (int column = 0; column < 12; ++column) {
        const float x = column * 333.0f + 40, y = row * 333.0f + 40, s = 250;
        vf::TPathData path;
        switch ((row + column) % 4) {
          case 0:  // a ring
            path.AddEllipse(x, y, x + s, y + s);
            path.AddEllipse(x + 60, y + 60, x + s - 60, y + s - 60);
            break;
          case 1:  // a disc squeezed by its cell
            path.AddEllipse(x, y + 40, x + s, y + s - 40);
            break;
          case 2:  // a triangle
            path.MoveTo(x, y + s);
            path.LineTo(x + s / 2, y);
            path.LineTo(x + s, y + s);
            path.ClosePath();
            break;
          default:  // a slanted bar
            path.MoveTo(x, y + s);
            path.LineTo(x + 60, y + s);
            path.LineTo(x + s, y);
            path.LineTo(x + s - 60, y);
            path.ClosePath();
            break;
        }
        canvas->FillPath(path, vf::TFillRule::frEvenOdd, 0xFF000000u);
      }
    return b;
  }();
  return picture;
}

void Trace(benchmark::State& state, int32_t aSmoothFilter, bool aPixelTrace) {
  vf::TMainThreadQueue::SetMainThread();
  vf::InstallQtDrawing();
  const vf::TBitmap& picture = Picture();
  // The dialog's cap for the picture's size.
  const double cap = std::nearbyint(10 * std::sqrt(230686720.0 / (4.0 * kWidth * kHeight))) / 10;
  vf::TBitmapTraceOptions options;
  options.fResize = cap;
  options.fThreshold = 192;
  options.fSmoothFilter = aSmoothFilter;
  options.fPixelTrace = aPixelTrace;
  const long before = PeakResidentKB();
  int64_t contours = 0, points = 0, width = 0, height = 0;
  for (auto _ : state) {
    auto tracer = vf::TThreadEx::New<vf::TBitmapTracer>(picture, options);
    tracer->ExecuteWithoutMultiThreadingEx();
    width = tracer->WorkingWidth();
    height = tracer->WorkingHeight();
    contours = tracer->fContours.Count();
    points = 0;
    for (int32_t i = 0; i < tracer->fContours.Count(); ++i) points += tracer->fContours[i]->Count();
  }
  state.counters["resize"] = cap;
  state.counters["grid_MiB"] = static_cast<double>(width * height * 4) / (1 << 20);
  state.counters["contours"] = static_cast<double>(contours);
  state.counters["points"] = static_cast<double>(points);
  state.counters["peak_added_MiB"] = static_cast<double>(PeakResidentKB() - before) / 1024;
}

void TraceDefaults(benchmark::State& state) { Trace(state, 0, false); }
void TraceSuperSmooth(benchmark::State& state) { Trace(state, 2, false); }
void TracePixels(benchmark::State& state) { Trace(state, 0, true); }

BENCHMARK(TraceDefaults)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(TraceSuperSmooth)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(TracePixels)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
