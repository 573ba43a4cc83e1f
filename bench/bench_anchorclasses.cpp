// Finding and forcing the anchor classes of 20,000 glyphs: three anchors per
// glyph among 48 usual class names, and the worst case of one class per glyph
// (generated names, or a name of its own for every glyph).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "outline/anchorclasses.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 20000;

// 12 base names, each also as the mark's "_" form, a ".1" and a "_stacked" variant.
std::vector<std::string> UsualNames() {
  std::vector<std::string> names;
  for (const std::string base : {"top", "bottom", "center", "ogonek", "cedilla", "horn", "topright", "topleft",
                                 "bottomright", "bottomleft", "caron", "ring"})
    for (const std::string& n : {base, "_" + base, base + ".1", base + "_stacked"}) names.push_back(n);
  return names;
}

void BM_ForceUsualClasses(benchmark::State& state) {
  const std::vector<std::string> names = UsualNames();
  for (auto _ : state) {
    TAnchorClassList list(true);
    for (int g = 0; g < kGlyphs; ++g)
      for (int a = 0; a < 3; ++a) benchmark::DoNotOptimize(&list.ForceClass(names[(g * 7 + a * 13) % names.size()]));
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 3);
}
BENCHMARK(BM_ForceUsualClasses)->Unit(benchmark::kMillisecond);

void BM_FindUsualClasses(benchmark::State& state) {
  const std::vector<std::string> names = UsualNames();
  TAnchorClassList list(true);
  for (const std::string& n : names) list.CreateClass(n);
  const std::vector<std::string> missing{"middle", "_middle", "overlay"};
  for (auto _ : state) {
    for (int g = 0; g < kGlyphs; ++g) {
      benchmark::DoNotOptimize(list.FindClass(names[(g * 11) % names.size()]));
      benchmark::DoNotOptimize(list.FindClass(missing[g % missing.size()]));
    }
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 2);
}
BENCHMARK(BM_FindUsualClasses)->Unit(benchmark::kMillisecond);

void BM_UniqueClassPerGlyph(benchmark::State& state) {
  for (auto _ : state) {
    TAnchorClassList list(true);
    for (int g = 0; g < kGlyphs; ++g) benchmark::DoNotOptimize(&list.CreateUniqueClass());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_UniqueClassPerGlyph)->Unit(benchmark::kMillisecond);

void BM_ForceClassPerGlyph(benchmark::State& state) {
  std::vector<std::string> names;
  for (int g = 0; g < kGlyphs; ++g) names.push_back("top.uni" + std::to_string(0xE000 + g));
  for (auto _ : state) {
    TAnchorClassList list(true);
    for (const std::string& n : names) benchmark::DoNotOptimize(&list.ForceClass(n));
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_ForceClassPerGlyph)->Unit(benchmark::kMillisecond);

}  // namespace
