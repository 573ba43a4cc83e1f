// Building an item variation store from 65,000 queued rows (the advance
// widths of a large font over 5 or 12 regions of three axes): ordering the
// columns, grouping, joining subtables and writing the store. Dense rows have
// a delta in every region; sparse rows vary in a quarter of them.
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/stream.h"
#include "variation/itemvariationbuild.h"
#include "variation/variationaxes.h"

namespace {

constexpr int kRows = 65000;

struct TRows {
  std::vector<std::vector<std::pair<int, int32_t>>> fRows;
};

TRows MakeRows(bool aSparse, int aRegions) {
  std::mt19937 random(11);
  TRows rows;
  for (int i = 0; i < kRows; ++i) {
    auto& row = rows.fRows.emplace_back();
    for (int r = 0; r < aRegions; ++r) {
      if (aSparse && random() % 4 != 0) continue;
      const int pick = static_cast<int>(random() % 20);
      const int magnitude = pick < 14 ? 40 : pick < 19 ? 600 : 5000;
      row.emplace_back(r, static_cast<int32_t>(random() % (2 * magnitude + 1)) - magnitude);
    }
  }
  return rows;
}

void BM_BuildStore(benchmark::State& state) {
  const int regions = static_cast<int>(state.range(1));
  const TRows rows = MakeRows(state.range(0) != 0, regions);
  vf::TVariationAxes axes;
  for (int a = 0; a < 3; ++a) axes.AddVariationAxis();
  int64_t size = 0;
  for (auto _ : state) {
    vf::TItemVariationStore store;
    for (int r = 0; r < regions; ++r) {
      vf::TVarTuple start{0, 0, 0}, peak{0, 0, 0}, end{0, 0, 0};
      peak[r % 3] = r < 6 ? 1.0 / (1 + r / 3) : -1.0 / (1 + (r - 6) / 3);
      (peak[r % 3] > 0 ? end : start)[r % 3] = peak[r % 3] > 0 ? 1 : -1;
      store.ForceRegion(vf::TVariationRegion(start, peak, end));
    }
    for (const auto& row : rows.fRows) {
      auto entry = std::make_unique<vf::TItemVariationOptimizeEntry>();
      for (const auto& [region, delta] : row) entry->AddDelta(region, delta);
      store.CollectVariation(std::move(entry));
    }
    store.ProcessCollectedEntries();
    vf::TMemoryStream out;
    store.SaveToStream(out, axes);
    size = out.Size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["store_bytes"] = static_cast<double>(size);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BuildStore)
    ->ArgNames({"sparse", "regions"})
    ->Args({0, 5})
    ->Args({1, 5})
    ->Args({0, 12})
    ->Args({1, 12})
    ->Unit(benchmark::kMillisecond);

}  // namespace
