// Glyph classes of a font as a layout reader creates them: single classes
// one per glyph index, inside and outside the fast glyph-index bracket, and
// classes of class definitions found by content or added under a generated
// name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/layout/layouttestfont.h"

namespace {

std::vector<std::string> GlyphNames(int aCount) {
  std::vector<std::string> names;
  for (int i = 0; i < aCount; ++i) names.push_back("g" + std::to_string(i));
  return names;
}

void ForceSingles(benchmark::State& aState, bool aBracket) {
  const int count = static_cast<int>(aState.range(0));
  const std::vector<std::string> names = GlyphNames(count);
  for (auto _ : aState) {
    vf::test::TTestFeatureSet fs(names);
    vf::TGlyphClassList& classes = fs.Set.fGlyphClasses;
    if (aBracket) classes.BeginFastGlyphId();
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(classes.ForceByGlyphId(i));
    if (aBracket) classes.EndFastGlyphId();
  }
  aState.SetItemsProcessed(aState.iterations() * count * 2);
}

void BM_ForceByGlyphIdBracket(benchmark::State& aState) { ForceSingles(aState, true); }
void BM_ForceByGlyphIdScan(benchmark::State& aState) { ForceSingles(aState, false); }

// Classes of two glyphs each, every one asked twice: the first time it is
// added and named, the second time it is found.
void BM_ForceByClass(benchmark::State& aState) {
  const int count = static_cast<int>(aState.range(0));
  const std::vector<std::string> names = GlyphNames(count + 1);
  for (auto _ : aState) {
    vf::test::TTestFeatureSet fs(names);
    vf::TGlyphClassList& classes = fs.Set.fGlyphClasses;
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < count; ++i) {
        vf::TGlyphClass* cls = nullptr;
        if (classes.ForceByGlyphIds({static_cast<vf::GlyphID>(i), static_cast<vf::GlyphID>(i + 1)}, cls))
          classes.CreateUniqueAutoClassName(*cls, "KernClass");
      }
  }
  aState.SetItemsProcessed(aState.iterations() * count * 2);
}

BENCHMARK(BM_ForceByGlyphIdBracket)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForceByGlyphIdScan)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForceByClass)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
