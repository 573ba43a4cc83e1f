// Start-up parse of the Unicode character database: UnicodeData.txt into the
// character records, Blocks.txt into the blocks with their per-block counts.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <string>

#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"

namespace {

// Loads the two data files from one folder in three timings: the character records alone, the
// blocks over records loaded once beforehand, and both in sequence. Each iteration fills fresh
// objects, so no pass builds on an earlier one's results. CalculateBlockSizes works from the
// loaded names, which is why both block benchmarks load UnicodeData.txt before calling it.
const std::string kFolder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";

void BM_LoadUnicodeData(benchmark::State& state) {
  for (auto _ : state) {
    vf::TUnicodeNames names;
    names.LoadFromFile(kFolder + "/UnicodeData.txt");
    benchmark::DoNotOptimize(names.Count());
  }
}
BENCHMARK(BM_LoadUnicodeData)->Unit(benchmark::kMillisecond);

void BM_LoadBlocks(benchmark::State& state) {
  // Loaded outside the loop, so the figure holds only the parse of Blocks.txt and the counting.
  vf::TUnicodeNames names;
  names.LoadFromFile(kFolder + "/UnicodeData.txt");
  for (auto _ : state) {
    vf::TUnicodeBlocks blocks;
    blocks.LoadFromFile(kFolder + "/Blocks.txt");
    blocks.CalculateBlockSizes(names);
    benchmark::DoNotOptimize(blocks.Count());
  }
}
BENCHMARK(BM_LoadBlocks)->Unit(benchmark::kMillisecond);

void BM_StartUpUnicodeParse(benchmark::State& state) {
  for (auto _ : state) {
    vf::TUnicodeNames names;
    names.LoadFromFile(kFolder + "/UnicodeData.txt");
    vf::TUnicodeBlocks blocks;
    blocks.LoadFromFile(kFolder + "/Blocks.txt");
    blocks.CalculateBlockSizes(names);
    benchmark::DoNotOptimize(blocks.Count());
  }
}
BENCHMARK(BM_StartUpUnicodeParse)->Unit(benchmark::kMillisecond);

}  // namespace
