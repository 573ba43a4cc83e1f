// Opening a synthesized designspace of 10 masters of 3,000 compatible glyphs
// each (outlines, advances, code points, groups and kerning) with the whole
// import sequence into one variable font, beside ufoLib2 reading the
// document and opening every source with every glyph read
// (bench_designspaceimport_peer.py, manual time, in the same run). Both
// report the peak resident size of their process in KB ("peak_kb"); ours is
// read after the benchmark's iterations, before the peer runs.
#include <benchmark/benchmark.h>

#include <string>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "interchange/ufo/designspaceimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "vfpaths.h"

namespace {

using namespace vf;

constexpr int kMasters = 10;
constexpr int kGlyphs = 3000;

const std::string& SyntheticDesignSpace() {
  static const std::string file = [] {
    const std::string folder = test::MakeScratchFolder("bench_designspaceimport");
    const test::TProcessResult r = test::RunProcess(
        {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_designspaceimport_peer.py", "make", folder,
         std::to_string(kMasters), std::to_string(kGlyphs)});
    return r.ExitCode == 0 ? folder + "/Synthetic.designspace" : std::string();
  }();
  return file;
}

void BM_OpenSyntheticDesignSpace(benchmark::State& state) {
  if (SyntheticDesignSpace().empty()) {
    state.SkipWithError("the designspace could not be made");
    return;
  }
  int glyphs = 0, masters = 0;
  for (auto _ : state) {
    TFontContainer font;
    TDesignSpaceImporter(font, SyntheticDesignSpace()).Import();
    glyphs = font.Count();
    masters = font.FontMasters().Count();
  }
  state.counters["glyphs"] = glyphs;
  state.counters["masters"] = masters;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_OpenSyntheticDesignSpace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UfoLib2OpenSyntheticDesignSpace(benchmark::State& state) {
  if (SyntheticDesignSpace().empty()) {
    state.SkipWithError("the designspace could not be made");
    return;
  }
  const std::vector<double> figures = bench::TimePeer(state, "bench_designspaceimport_peer.py",
                                                      {"open", SyntheticDesignSpace()},
                                                      "ufoLib2 could not open the sources");
  if (figures.size() > 2) {
    state.counters["glyphs"] = figures[1];
    state.counters["peak_kb"] = figures[2];
  }
}
BENCHMARK(BM_UfoLib2OpenSyntheticDesignSpace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
