// Reading and writing every glyph of a TrueType font of 65,000 glyphs from its
// glyf and loca tables. The font is made once with fontTools' FontBuilder
// (bench_outline_font.py) in /tmp.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "outline/outlinebase.h"

namespace {

using namespace vf;

constexpr const char* kFont = "/tmp/vf_bench_outline_65k.ttf";

// The whole font file with the place of its glyf table in it. Loca holds byte offsets relative to
// Glyf, one more than there are glyphs, so that glyph i spans Loca[i] to Loca[i + 1]. An empty
// Loca means that loading failed.
struct TGlyfTables {
  std::vector<uint8_t> Font;
  size_t Glyf = 0, GlyfLength = 0;
  std::vector<uint32_t> Loca;
};

// Reads n bytes, at most 4, as a big-endian number: 01 02 gives 258. Reading past the end throws,
// through at().
uint32_t Be(const std::vector<uint8_t>& b, size_t p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b.at(p + i);
  return v;
}

TGlyfTables Load() {
  if (!std::filesystem::exists(kFont)) {
    const std::string command =
        std::string("/usr/bin/python3 ") + VF_SOURCE_DIR + "/bench/bench_outline_font.py " + kFont;
    if (std::system(command.c_str()) != 0) return {};
  }
  TGlyfTables t;
  std::ifstream in(kFont, std::ios::binary);
  t.Font.assign(std::istreambuf_iterator<char>(in), {});
  std::map<std::string, std::pair<size_t, size_t>> tables;
  // The table count is at byte 4 and the 16-byte directory records start at byte 12, each with its
  // tag first, the offset at +8 and the length at +12.
  for (uint32_t i = 0; i < Be(t.Font, 4, 2); ++i)
    tables[std::string(reinterpret_cast<const char*>(&t.Font[12 + 16 * i]), 4)] = {
        Be(t.Font, 12 + 16 * i + 8, 4), Be(t.Font, 12 + 16 * i + 12, 4)};
  // The loca format in head: nonzero means 32-bit offsets, zero means 16-bit ones stored halved,
  // so a stored 50 stands for byte 100.
  const bool longOffsets = Be(t.Font, tables.at("head").first + 50, 2) != 0;
  const uint32_t glyphs = Be(t.Font, tables.at("maxp").first + 4, 2);
  // Runs to glyphs inclusive, for the closing offset that ends the last glyph.
  for (uint32_t i = 0; i <= glyphs; ++i)
    t.Loca.push_back(longOffsets ? Be(t.Font, tables.at("loca").first + 4 * i, 4)
                                 : 2 * Be(t.Font, tables.at("loca").first + 2 * i, 2));
  std::tie(t.Glyf, t.GlyfLength) = tables.at("glyf");
  return t;
}

void BM_DecodeEncodeAllGlyphs(benchmark::State& state) {
  // Static, so the font is made and parsed once, however often the library calls this function.
  static const TGlyfTables tables = Load();
  if (tables.Loca.empty()) {
    state.SkipWithError("the benchmark font could not be made");
    return;
  }
  const int32_t count = static_cast<int32_t>(tables.Loca.size()) - 1;
  for (auto _ : state) {
    TReadOnlyMemoryStream glyf(tables.Font.data() + tables.Glyf, static_cast<int64_t>(tables.GlyfLength));
    std::vector<std::unique_ptr<TOutlineBase>> outlines;
    outlines.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
      outlines.push_back(std::make_unique<TOutlineBase>(nullptr));
      // Equal neighbouring offsets mark a glyph without outline data. Its object stays as
      // constructed but keeps its place in the list and is written with the others.
      if (tables.Loca[i + 1] > tables.Loca[i])
        outlines.back()->LoadFromGlyfStream(glyf, i, tables.Loca[i], tables.Loca[i + 1]);
    }
    TMemoryStream out;
    for (const auto& o : outlines) {
      o->SaveToStreamTTF(out, false, true, false);
      PadStreamToAlignment(out, 4);
    }
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DecodeEncodeAllGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
