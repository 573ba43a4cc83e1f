// Parsing and importing a synthesized Glyphs source of some 30 MB (format 3:
// 3,000 glyphs over 5 masters, bench_glyphsimport_peer.py) with the whole
// import sequence (glyphs, layers, outlines, anchors, kerning groups and the
// anchor-based positioning), as the import worker reads the file, beside
// glyphsLib loading it into its GSFont and glyphsLib's glyphs2ufo converting
// it to UFOs (manual time, in the same run). Both report the peak resident size of their process in
// KB ("peak_kb"); ours is read after the first import, before the peer runs. The peer's manual time
// is its wall time; its CPU seconds are the counter "cpu_s", beside our own CPU time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchpeer.h"
#include "featurecode/compileroutput.h"
#include "font/fontcontainer.h"
#include "interchange/glyphscompiler.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "vfpaths.h"

namespace {

using namespace vf;

const std::string& SyntheticSource() {
  static const std::string path = [] {
    const std::string file = test::MakeScratchFolder("bench_glyphsimport") + "/Synthetic.glyphs";
    const test::TProcessResult r = test::RunProcess(
        {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_glyphsimport_peer.py", "make", file});
    return r.ExitCode == 0 ? file : std::string();
  }();
  return path;
}

void BM_ImportSyntheticGlyphsSource(benchmark::State& state) {
  if (SyntheticSource().empty()) {
    state.SkipWithError("the source could not be made");
    return;
  }
  int masters = 0, glyphs = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    TFontContainer font;
    TGlyphsCompiler compiler(font);
    compiler.CompileFont(SyntheticSource());
    if (compiler.CompileStatus() != TCompileStatus::csSucceeded) state.SkipWithError("the import failed");
    bytes = static_cast<size_t>(std::filesystem::file_size(SyntheticSource()));
    masters = font.FontMasters().Count();
    glyphs = font.Count();
  }
  state.counters["masters"] = masters;
  state.counters["glyphs"] = glyphs;
  state.counters["mb"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_ImportSyntheticGlyphsSource)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GlyphsLibLoadSyntheticGlyphsSource(benchmark::State& state) {
  if (SyntheticSource().empty()) {
    state.SkipWithError("the source could not be made");
    return;
  }
  const std::vector<double> figures = bench::TimePeer(state, "bench_glyphsimport_peer.py", {"open", SyntheticSource()},
                                                      "glyphsLib could not load the source");
  if (figures.size() > 3) {
    state.counters["glyphs"] = figures[1];
    state.counters["peak_kb"] = figures[2];
    state.counters["cpu_s"] = figures[3];
  }
}
BENCHMARK(BM_GlyphsLibLoadSyntheticGlyphsSource)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_GlyphsLibGlyphs2ufoSyntheticGlyphsSource(benchmark::State& state) {
  if (SyntheticSource().empty()) {
    state.SkipWithError("the source could not be made");
    return;
  }
  const std::vector<double> figures = bench::TimePeer(state, "bench_glyphsimport_peer.py",
                                                      {"glyphs2ufo", SyntheticSource()},
                                                      "glyphsLib could not convert the source");
  if (figures.size() > 3) {
    state.counters["glyphs"] = figures[1];
    state.counters["peak_kb"] = figures[2];
    state.counters["cpu_s"] = figures[3];
  }
}
BENCHMARK(BM_GlyphsLibGlyphs2ufoSyntheticGlyphsSource)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
