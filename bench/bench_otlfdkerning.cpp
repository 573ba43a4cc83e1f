// Compiling OTLFD kerning: 200,000 glyph pairs and 2,000 class pairs over a
// font of 1,000 glyphs, from text to feature set. feaLib building the same
// pairs from feature-file text into the same glyph set is timed in the same
// run (bench_otlfdkerning_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "featurecode/otlfdcompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "benchotlfd.h"
#include "benchpeer.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 1000;

std::string GlyphName(int aIndex) {
  char name[8];
  std::snprintf(name, sizeof(name), "g%04d", aIndex);
  return name;
}

// 200,000 glyph pairs (1,000 first glyphs by 200 second glyphs) and 2,000
// class pairs (50 left classes by 40 right classes of 10 glyphs each).
std::string KerningText() {
  std::string text = "script latn { feature kerning; }\nfeature kerning kern { lookup Glyphs; lookup Classes; }\n";
  auto glyphClass = [&](const std::string& aName, int aFirst) {
    text += "class @" + aName + " [";
    for (int k = 0; k < 10; ++k) text += " " + GlyphName(aFirst + k);
    text += " ];\n";
  };
  for (int c = 0; c < 50; ++c) glyphClass("L" + std::to_string(c), c * 10);
  for (int c = 0; c < 40; ++c) glyphClass("R" + std::to_string(c), 500 + c * 10);
  text += "lookup Glyphs {\n";
  for (int i = 0; i < 200000; ++i)
    text += "  pos " + GlyphName(i / 200) + " " + GlyphName(i % 200) + " <-" + std::to_string(1 + i % 97) + ">;\n";
  text += "}\nlookup Classes {\n";
  for (int i = 0; i < 2000; ++i)
    text += "  pos @L" + std::to_string(i / 40) + " @R" + std::to_string(i % 40) + " <-" + std::to_string(1 + i % 89) +
            ">;\n";
  text += "}\n";
  return text;
}

void BM_CompileOTLFDKerning(benchmark::State& state) {
  TFontContainer font;
  font.BeginUpdate();
  font.AddGlyph()->SetName(".notdef");
  for (int i = 0; i < kGlyphs; ++i) font.AddGlyph()->SetName(GlyphName(i));
  font.EndUpdate(false);
  const std::string text = KerningText();
  int64_t pairs = 0;
  for (auto _ : state) {
    std::unique_ptr<TOpenTypeFeatureSet> compiled = bench::CompileOTLFDOrSkip(state, font, text, "the kerning");
    if (!compiled) return;
    pairs = 0;
    compiled->fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { pairs += aLookup.GetItemCount(); });
    state.PauseTiming();  // freeing the result is not compiling
    compiled.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(pairs);
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CompileOTLFDKerning)->Unit(benchmark::kMillisecond);

void BM_FeaLibKerning(benchmark::State& state) {
  bench::TimePeer(state, "bench_otlfdkerning_peer.py", {}, "feaLib did not run");
}
BENCHMARK(BM_FeaLibKerning)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
