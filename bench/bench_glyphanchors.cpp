// Finding and forcing the anchors of 20,000 glyphs: every glyph gets a base
// anchor of class "top" and a mark anchor of class "bottom" in the default
// master, then every anchor is looked up again.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../tests/outline/anchortestfont.h"

namespace {

using namespace vf;
using vf::test::TAnchorTestFont;

constexpr int kGlyphs = 20000;

struct TBenchFont : TAnchorTestFont {
  TBenchFont() {
    for (int i = 0; i < kGlyphs; ++i) Add("g" + std::to_string(i));
    fTop = &fClasses.CreateClass("top");
    fBottom = &fClasses.CreateClass("bottom");
  }
  TGlyphAccess* GlyphAt(int32_t aIndex) const { return Glyph(aIndex); }
  TFontMaster* DefaultMaster() { return Default(); }
  TAnchorClass* fTop;
  TAnchorClass* fBottom;
};

void ForceAll(TBenchFont& aFont, TGlyphAnchors& aAnchors) {
  TFontMaster* master = aFont.DefaultMaster();
  for (int i = 0; i < kGlyphs; ++i) {
    TGlyphAccess* g = aFont.GlyphAt(i);
    aAnchors.ForceAnchor(g, aFont.fTop, false, 0, master).fXCoord = static_cast<int16_t>(i);
    aAnchors.ForceAnchor(g, aFont.fBottom, true, 0, master).fYCoord = static_cast<int16_t>(i);
  }
}

void BM_ForceAnchors(benchmark::State& state) {
  TBenchFont font;
  for (auto _ : state) {
    TGlyphAnchors anchors(font);
    ForceAll(font, anchors);
    benchmark::DoNotOptimize(anchors.Count());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 2);
}
BENCHMARK(BM_ForceAnchors)->Unit(benchmark::kMillisecond);

void BM_FindAnchors(benchmark::State& state) {
  TBenchFont font;
  TGlyphAnchors anchors(font);
  ForceAll(font, anchors);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kGlyphs; ++i) {
      const TGlyphAccess* g = font.GlyphAt(i);
      sum += anchors.FindAnchor(g, font.fTop, false, 0)->fXCoord;
      sum += anchors.FindAnchor(g, font.fBottom, true, 0)->fYCoord;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 2);
}
BENCHMARK(BM_FindAnchors)->Unit(benchmark::kMillisecond);

// The same look-ups through the instance handle that the shaper and the
// drawing code use.
void BM_InstanceAnchors(benchmark::State& state) {
  TBenchFont font;
  TGlyphAnchors anchors(font);
  ForceAll(font, anchors);
  const TBaseLayer* layer = font.DefaultMaster();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kGlyphs; ++i)
      sum += anchors.InstanceNeededEx(font.GlyphAt(i), font.fTop, false, layer)->Anchors().FindAnchor(0)->fXCoord;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_InstanceAnchors)->Unit(benchmark::kMillisecond);

}  // namespace
