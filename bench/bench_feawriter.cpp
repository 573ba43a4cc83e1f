// The FEA writer on whole fonts: Noto Sans CJK (the collection's first
// member, 65,535 glyphs) and Scheherazade (many mark attachments). The font
// is read once; each iteration writes its whole feature set as FEA text.
// FontForge's feature-file export of the same fonts is timed in the same
// run (bench_feawriter_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"
#include "benchpeer.h"

namespace {

using namespace vf;

const char* const kFonts[] = {"opentype/noto/NotoSansCJK-Regular.ttc",
                              "truetype/scheherazade/Scheherazade-Regular.ttf"};

void BM_FEAWriter(benchmark::State& state) {
  const std::string path = test::SystemFont(kFonts[state.range(0)]);
  if (path.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, font.GetFeatureSet(), "", "");
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(kFonts[state.range(0)]);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["glyphs"] = static_cast<double>(font.GlyphCount());
}
BENCHMARK(BM_FEAWriter)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_FEAWriterFontForge(benchmark::State& state) {
  const std::string path = test::SystemFont(kFonts[state.range(0)]);
  test::TScratch scratch("bench_feawriter");
  const std::vector<double> figures = bench::TimePeer(state, "bench_feawriter_peer.py",
                                                      {path, scratch.fPath + "/peer.fea"}, "FontForge failed");
  state.SetLabel(kFonts[state.range(0)]);
  if (figures.size() > 1) state.counters["bytes"] = figures[1];
}
BENCHMARK(BM_FEAWriterFontForge)->DenseRange(0, 1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
