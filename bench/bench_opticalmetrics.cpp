// The optical metrics engine: all 26 x 26 lowercase pairs of DejaVu Sans at
// the spacing factor 25, each iteration from a cold cache (a new engine):
// total time, time per pair and per raster.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "tools/opticalmetrics.h"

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
