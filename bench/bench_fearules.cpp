// Building a generated kerning file of glyph pairs into DejaVu Sans with
// vf-fea build (compile and export, in a child process): the child's CPU
// time and peak memory, for 200,000 pairs over the font's glyphs and
// 50,000 pairs in one subtable. feaLib builds the same file into the same
// font in the same run (bench_fearules_peer.py, manual time) as the peer's
// figure with its peak memory.
#include <benchmark/benchmark.h>

#include <string>

#include "benchpeer.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace {

using namespace vf;

const char* const kBenchKernFont = "truetype/dejavu/DejaVuSans.ttf";

// The kerning file of aPairs pairs, written once per size.
std::string BenchKerningFile(int64_t aPairs) {
  const std::string folder = test::MakeScratchFolder("bench-fearules-" + std::to_string(aPairs));
  const std::string fea = folder + "/kern.fea";
  bench::PeerFigures("bench_fearules_peer.py",
                     {"write", test::SystemFont(kBenchKernFont), fea, std::to_string(aPairs)});
  return fea;
}

void BM_FEAKerningBuild(benchmark::State& state) {
  const std::string font = test::SystemFont(kBenchKernFont);
  const std::string fea = BenchKerningFile(state.range(0));
  long peakKB = 0;
  for (auto _ : state) {
    const test::TProcessResult run = test::RunProcess(
        {std::string(VF_BINARY_TESTS_DIR) + "/vf-fea", "build", font, fea, fea + ".ttf"});
    if (run.ExitCode != 0) {
      state.SkipWithError("vf-fea build failed");
      return;
    }
    state.SetIterationTime(run.CpuSeconds);
    peakKB = run.PeakResidentKB;
  }
  state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024;
}
BENCHMARK(BM_FEAKerningBuild)->Arg(200000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FeaLibKerningBuild(benchmark::State& state) {
  const std::string fea = BenchKerningFile(state.range(0));
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_fearules_peer.py", {"build", test::SystemFont(kBenchKernFont), fea, fea + ".twin.ttf"},
                      "feaLib did not run");
  if (figures.size() > 1) state.counters["peak_MB"] = figures[1] / 1024;
}
BENCHMARK(BM_FeaLibKerningBuild)->Arg(200000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
