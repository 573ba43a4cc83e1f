// Reading the loca offsets and hmtx metrics of a 65,535-glyph font from memory,
// the way the importer walks them.
#include <benchmark/benchmark.h>

#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "foundation/substream.h"

namespace {

constexpr int kGlyphs = 65535;

vf::TMemoryStream& SyntheticTables() {
  static vf::TMemoryStream s;
  if (s.Size() == 0) {
    uint32_t offset = 0;
    for (int i = 0; i <= kGlyphs; ++i) {  // long loca
      vf::WriteBigEndianCardinal(s, offset);
      offset += 40 + (i % 7) * 4;
    }
    for (int i = 0; i < kGlyphs; ++i) {  // hmtx
      vf::WriteBigEndianWord(s, static_cast<uint16_t>(500 + i % 300));
      vf::WriteBigEndianSmallInt(s, static_cast<int16_t>(i % 90 - 45));
    }
  }
  return s;
}

void ReadLocaAndHmtx(benchmark::State& state, vf::TStream& s) {
  for (auto _ : state) {
    s.SetPosition(0);
    uint64_t sum = 0;
    for (int i = 0; i <= kGlyphs; ++i) sum += vf::ReadBigEndianCardinal(s);
    for (int i = 0; i < kGlyphs; ++i) {
      sum += vf::ReadBigEndianWord(s);
      sum += static_cast<uint16_t>(vf::ReadBigEndianSmallInt(s));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * s.Size());
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_ReadLocaAndHmtx(benchmark::State& state) { ReadLocaAndHmtx(state, SyntheticTables()); }
BENCHMARK(BM_ReadLocaAndHmtx);

// The same reads through a window onto the tables, as a reader hands one
// table to its parser: the window keeps the memory stream's inline path.
void BM_ReadLocaAndHmtxThroughSubStream(benchmark::State& state) {
  vf::TSubStream window(SyntheticTables(), 0, SyntheticTables().Size());
  ReadLocaAndHmtx(state, window);
}
BENCHMARK(BM_ReadLocaAndHmtxThroughSubStream);

void BM_LoadLocaOffsets(benchmark::State& state) {
  vf::TMemoryStream& s = SyntheticTables();
  for (auto _ : state) {
    s.SetPosition(0);
    vf::TOffsets o;
    o.LoadFromFontStream(s, kGlyphs, vf::TOffsetFormat::ofuint32);
    benchmark::DoNotOptimize(o.Count());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_LoadLocaOffsets);

void BM_Write255UInt16(benchmark::State& state) {
  vf::TMemoryStream s;
  for (auto _ : state) {
    s.SetPosition(0);
    for (int i = 0; i < 65536; i += 7) vf::Write255UInt16(s, static_cast<uint16_t>(i));
  }
}
BENCHMARK(BM_Write255UInt16);

}  // namespace
