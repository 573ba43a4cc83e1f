// Reading the CFF table of Noto Sans CJK (member 0 of the collection) and
// decoding all 65,535 CID glyphs into cubic contours; fontTools reading the
// same table and drawing every glyph into a recording pen is timed in the
// same run (bench_cff_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"
#include "benchpeer.h"

namespace {

using namespace vf;

constexpr const char* kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

uint32_t Be(const std::vector<uint8_t>& b, size_t p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b.at(p + static_cast<size_t>(i));
  return v;
}

// The CFF table of the collection's first member; empty when it is missing.
std::vector<uint8_t> CFFTable() {
  std::ifstream in(kFont, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  if (file.size() < 16) return {};
  const size_t directory = Be(file, 12, 4);
  for (uint32_t i = 0; i < Be(file, directory + 4, 2); ++i) {
    const size_t record = directory + 12 + 16 * i;
    if (Be(file, record, 4) != 0x43464620) continue;
    const size_t offset = Be(file, record + 8, 4), length = Be(file, record + 12, 4);
    return {file.begin() + static_cast<std::ptrdiff_t>(offset),
            file.begin() + static_cast<std::ptrdiff_t>(offset + length)};
  }
  return {};
}

void BM_ReadAndDecodeAllCIDGlyphs(benchmark::State& state) {
  static const std::vector<uint8_t> table = CFFTable();
  if (table.empty()) {
    state.SkipWithError("Noto Sans CJK is not installed");
    return;
  }
  int64_t points = 0;
  for (auto _ : state) {
    TCFFFont font;
    TReadOnlyMemoryStream stream(table.data(), static_cast<int64_t>(table.size()));
    font.LoadFromStream(stream);
    TCFFFontEntry& entry = font.GetItem(0);
    points = 0;
    for (int32_t g = 0; g < entry.GetGlyphCount(); ++g) {
      TOutlineElements outline(nullptr);
      entry.GetGlyphOutline(g, nullptr, outline);
      for (int32_t e = 0; e < outline.Count(); ++e) points += outline.Items(e)->AsPath()->Contour().Count();
    }
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ReadAndDecodeAllCIDGlyphs)->Unit(benchmark::kMillisecond);

void BM_FontToolsReadAndDrawAllCIDGlyphs(benchmark::State& state) {
  bench::TimePeer(state, "bench_cff_peer.py", {kFont, "0"}, "fontTools could not decode the font");
}
BENCHMARK(BM_FontToolsReadAndDrawAllCIDGlyphs)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
