// Building a generated kerning file of glyph pairs into DejaVu Sans with
// vf-fea build (compile and export, in a child process): the child's CPU
// time and peak memory, for 200,000 pairs over the font's glyphs, 50,000
// pairs in one subtable, and 200,000 pairs in an extension lookup broken
// into subtables of 10,000 (the second argument). feaLib builds the same
// file into the same font in the same run (bench_fearules_peer.py, manual
// time) as the peer's figure with its peak memory, and so does afdko's
// makeotf; makeotf refuses a subtable past 64 KB (the run is marked
// failed), so only the broken file is one it builds.
#include <benchmark/benchmark.h>

#include <string>

#include "benchpeer.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace {

using namespace vf;

const char* const kBenchKernFont = "truetype/dejavu/DejaVuSans.ttf";

// The kerning file of aPairs pairs, with a subtable break every aSplit
// pairs unless 0, written once per benchmark.
std::string BenchKerningFile(int64_t aPairs, int64_t aSplit) {
  const std::string folder =
      test::MakeScratchFolder("bench-fearules-" + std::to_string(aPairs) + "-" + std::to_string(aSplit));
  const std::string fea = folder + "/kern.fea";
  bench::PeerFigures("bench_fearules_peer.py", {"write", test::SystemFont(kBenchKernFont), fea,
                                                std::to_string(aPairs), std::to_string(aSplit)});
  return fea;
}

void BenchKerningSizes(benchmark::internal::Benchmark* aBench) {
  aBench->Args({200000, 0})->Args({50000, 0})->Args({200000, 10000});
}

// vf-fea building the feature file onto the benchmark font: its CPU time
// and peak memory.
void TimeOurBuild(benchmark::State& state, const std::string& fea) {
  const std::string font = test::SystemFont(kBenchKernFont);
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

void BM_FEAKerningBuild(benchmark::State& state) {
  TimeOurBuild(state, BenchKerningFile(state.range(0), state.range(1)));
}
BENCHMARK(BM_FEAKerningBuild)->Apply(BenchKerningSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FeaLibKerningBuild(benchmark::State& state) {
  const std::string fea = BenchKerningFile(state.range(0), state.range(1));
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_fearules_peer.py", {"build", test::SystemFont(kBenchKernFont), fea, fea + ".twin.ttf"},
                      "feaLib did not run");
  if (figures.size() > 1) state.counters["peak_MB"] = figures[1] / 1024;
}
BENCHMARK(BM_FeaLibKerningBuild)->Apply(BenchKerningSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The class kerning file of aClasses by aClasses classes, written once.
std::string BenchClassKerningFile(int64_t aClasses) {
  const std::string folder = test::MakeScratchFolder("bench-fearules-classes-" + std::to_string(aClasses));
  const std::string fea = folder + "/kern.fea";
  bench::PeerFigures("bench_fearules_peer.py",
                     {"write-classes", test::SystemFont(kBenchKernFont), fea, std::to_string(aClasses)});
  return fea;
}

void BM_FEAClassKerningBuild(benchmark::State& state) { TimeOurBuild(state, BenchClassKerningFile(state.range(0))); }
BENCHMARK(BM_FEAClassKerningBuild)->Arg(140)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FeaLibClassKerningBuild(benchmark::State& state) {
  const std::string fea = BenchClassKerningFile(state.range(0));
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_fearules_peer.py", {"build", test::SystemFont(kBenchKernFont), fea, fea + ".twin.ttf"},
                      "feaLib did not run");
  if (figures.size() > 1) state.counters["peak_MB"] = figures[1] / 1024;
}
BENCHMARK(BM_FeaLibClassKerningBuild)->Arg(140)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeotfKerningBuild(benchmark::State& state) {
  const std::string fea = BenchKerningFile(state.range(0), state.range(1));
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_fearules_peer.py",
                      {"makeotf", test::SystemFont(kBenchKernFont), fea, fea + ".makeotf.ttf"},
                      "makeotf did not build the file");
  if (figures.size() > 1) state.counters["peak_MB"] = figures[1] / 1024;
}
BENCHMARK(BM_MakeotfKerningBuild)->Apply(BenchKerningSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
