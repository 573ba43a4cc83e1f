// The optical metrics engine: all 26 x 26 lowercase pairs of DejaVu Sans at
// the spacing factor 25, each iteration from a cold cache (a new engine):
// total time, time per pair and per raster; and the automatic metrics'
// whole optical run over Noto Sans.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "foundation/unicodereferencedata.h"
#include "layout/unicodescripts.h"
#include "platform/mainthreadqueue.h"
#include "tools/opticalmetrics.h"
#include "tools/opticalmetricsthread.h"
#include "vfpaths.h"

namespace {

void LowercasePairs(benchmark::State& state) {
  vf::InstallQtDrawing();
  vf::TFontContainer font;
  vf::TOpenTypeImporter(font).ImportFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  int32_t pairs = 0, rasters = 0, found = 0;
  for (auto _ : state) {
    vf::TOpticalMetrics engine(font, nullptr);
    engine.SetFaultFactor1(25);
    found = 0;
    for (char32_t l = 'a'; l <= 'z'; ++l)
      for (char32_t r = 'a'; r <= 'z'; ++r) found += engine.KernValueOfChars(int32_t(l), int32_t(r))->Found;
    pairs = engine.PairCount();
    rasters = engine.RasterCount();
  }
  state.counters["pairs"] = pairs;
  state.counters["found"] = found;
  state.counters["per_pair"] =
      benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["rasters"] = rasters;
}
BENCHMARK(LowercasePairs)->Unit(benchmark::kMillisecond);

// The rasters alone: the 26 lowercase glyphs drawn and profiled.
void LowercaseRasters(benchmark::State& state) {
  vf::InstallQtDrawing();
  vf::TFontContainer font;
  vf::TOpenTypeImporter(font).ImportFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  for (auto _ : state) {
    vf::TOpticalMetrics engine(font, nullptr);
    for (char32_t c = 'a'; c <= 'z'; ++c) engine.BuildChar(font.CharacterByCodepoint(int32_t(c))->Glyph()->GlyphIndex());
  }
  state.counters["per_raster"] =
      benchmark::Counter(26, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LowercaseRasters)->Unit(benchmark::kMillisecond);

}  // namespace

// The automatic metrics' optical run over the Latin letters, digits and
// punctuation of Noto Sans: the worker's whole job on a cold engine, total
// time and pairs measured per second.
namespace {

void AutoMetricsNotoSansLatin(benchmark::State& state) {
  vf::InstallQtDrawing();
  vf::TMainThreadQueue::SetMainThread();
  const std::string data = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
  vf::LoadUnicodeReferenceData(data);
  vf::MutableUnicodeScripts().LoadFromFile(data + "/Scripts.txt");
  vf::TFontContainer font;
  vf::TOpenTypeImporter(font).ImportFromFile("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  int32_t pairs = 0, entries = 0;
  for (auto _ : state) {
    vf::TOpticalMetrics engine(font, nullptr);
    engine.SetUpemPerc(0.25);
    engine.SetFaultFactor1(25);
    vf::TCharMetricsObjectList list;
    auto worker = vf::TThreadEx::New<vf::TOpticalMetricsThread>();
    worker->OpticalMetrics = &engine;
    worker->vCharMetricsList = &list;
    worker->ExecuteByPenmarrow();
    pairs = engine.PairCount();
    entries = list.Count();
  }
  state.counters["pairs"] = pairs;
  state.counters["characters"] = entries;
  state.counters["pairs_per_second"] = benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(AutoMetricsNotoSansLatin)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
