// The FONT block of a font the size of Noto Sans CJK's first member (65,000
// glyphs): saving it, and loading it into a new font. The glyphs carry
// DejaVu Sans's outlines (decoded from its glyf records, repeated), one
// master, a name and a code point each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace {

using namespace vf;

// Times writing a 65,000-glyph font into a memory stream and reading it back into a new container.
// Both benchmarks share one source font, built on the first call to LargeFont and kept for the
// rest of the run, so building it stays outside the timed loops. When the outline font is not
// found the shared container is returned without glyphs, and its zero Count() makes the benchmarks
// skip.
constexpr int kGlyphs = 65000;

TFontContainer& LargeFont() {
  static std::unique_ptr<TFontContainer> font = [] {
    auto f = std::make_unique<TFontContainer>();
    const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (path.empty()) return f;
    const test::TGlyfData data = test::ReadGlyfData(path);
    const std::vector<test::THorizontalMetric> hmtx = test::ReadHorizontalMetrics(path);
    TReadOnlyMemoryStream glyf(data.Font.data() + data.GlyfOffset, static_cast<int64_t>(data.GlyfLength));
    const int records = static_cast<int>(data.Loca.size()) - 1;
    f->BeginUpdate();
    TFontMaster& master = f->FontMasters().AddDefault();
    f->SetGlyphCount(kGlyphs);
    for (int i = 0; i < kGlyphs; ++i) {
      TGlyphContainer* g = f->Items(i);
      // The number is written in decimal, so glyph 0 is uni65536 and glyph 64999 is uni130535; no
      // two names are equal.
      g->SetName("uni" + std::to_string(0x10000 + i));
      // Records are reused in rotation: with 6,000 of them, glyph 6001 takes record 1. Loca has
      // one entry more than there are records, so r + 1 stays in range.
      const auto r = static_cast<size_t>(i % records);
      TGlyphLayerMaster& layer = g->Layers().ForceMaster(&master, false);
      // Components would point at other glyphs: simple records only.
      if (data.Loca[r + 1] > data.Loca[r] && (data.Font[data.GlyfOffset + data.Loca[r]] & 0x80) == 0)
        layer.Outline().LoadFromGlyfStream(glyf, static_cast<int32_t>(r), data.Loca[r], data.Loca[r + 1]);
      // A glyph whose record is empty or composite has no outline loaded, yet still gets its
      // advance width and code point.
      layer.Metrics().InitAW(hmtx[r].AdvanceWidth);
      f->AddCharacter(0x10000 + i, i);
    }
    f->InitCompositeConnections();
    f->EndUpdate(false);
    return f;
  }();
  return *font;
}

void BM_SaveFontBlock(benchmark::State& state) {
  TFontContainer& font = LargeFont();
  if (font.Count() == 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    // A new stream each round makes its growth part of the measured save.
    TMemoryStream s;
    font.SaveToProjectStreamEx(s);
    bytes = s.Size();
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_SaveFontBlock)->Unit(benchmark::kMillisecond);

void BM_LoadFontBlock(benchmark::State& state) {
  TFontContainer& font = LargeFont();
  if (font.Count() == 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  TMemoryStream block;
  font.SaveToProjectStreamEx(block);
  for (auto _ : state) {
    auto loaded = std::make_unique<TFontContainer>();
    // The save and each load move the position, so every round has to rewind to the start of the
    // block.
    block.SetPosition(0);
    loaded->LoadFromProjectStreamEx(block);
    benchmark::DoNotOptimize(loaded->Count());
    // Freeing 65,000 glyphs is kept out of the load time, which is why the container is reset here
    // and not left to the end of the scope.
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_LoadFontBlock)->Unit(benchmark::kMillisecond);

}  // namespace
