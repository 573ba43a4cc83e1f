// Drawing a font overview: every glyph of a TrueType font of 65,000 glyphs
// (DejaVu Sans' glyphs repeated, composites included; made once with
// fontTools' FontBuilder by bench_outline_font.py in /tmp) into its own cell
// of 64 x 64 pixels, through a pooled bitmap and the Qt drawing engine.
// And a shaped run of 5,000 glyphs drawn as lines of text within the run's
// time budget (the figure "drawn" says how many glyphs made it).
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/outline/testlayers.h"
#include "outline/drawitdirect.h"
#include "platform/qt/qtdrawing.h"
#include "testfont.h"

namespace {

using namespace vf;

constexpr const char* kFont = "/tmp/vf_bench_outline_65k.ttf";
constexpr int kCell = 64;
// The font's ascender and descender (bench_outline_font.py) span the cell.
constexpr double kAscender = 1900, kDescender = -500;

test::TTestFont* Font() {
  static test::TTestFont* font = [] {
    if (!std::filesystem::exists(kFont)) {
      const std::string command =
          std::string("/usr/bin/python3 ") + VF_SOURCE_DIR + "/bench/bench_outline_font.py " + kFont;
      if (std::system(command.c_str()) != 0) return static_cast<test::TTestFont*>(nullptr);
    }
    auto* f = new test::TTestFont();
    test::LoadGlyphs(*f, test::ReadGlyfData(kFont));
    return f;
  }();
  return font;
}

void DrawOverview(benchmark::State& state, bool aDrawLine) {
  test::TTestFont* font = Font();
  if (!font) {
    state.SkipWithError("the benchmark font could not be made");
    return;
  }
  InstallQtDrawing();
  TOutlineDrawOptions options;
  options.FillBackground = true;
  options.BackgroundColor = 0xFFFFFFFF;
  options.FillColor = 0xFF000000;
  options.DrawLine = aDrawLine;
  options.LineColor = 0xFF0000FF;
  TOutlinePositionScaleTransformData transform;
  transform.Scale = kCell / (kAscender - kDescender);
  transform.Origin = {4, static_cast<float>(kAscender * transform.Scale)};
  const int32_t count = font->GlyphCount();
  for (auto _ : state) {
    uint64_t ink = 0;
    for (int32_t i = 0; i < count; ++i) {
      TPooledBitmap cell(kCell, kCell);
      std::unique_ptr<TCanvas> canvas = CreateCanvas(cell.Bitmap());
      font->Glyph(i)->fOutline->DrawOnBitmap(*canvas, options, transform);
      canvas.reset();
      ink += cell.Bitmap().Pixel(kCell / 2, kCell / 2);
    }
    benchmark::DoNotOptimize(ink);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_DrawOverviewCells(benchmark::State& state) { DrawOverview(state, false); }
void BM_DrawOverviewCellsOutlined(benchmark::State& state) { DrawOverview(state, true); }
BENCHMARK(BM_DrawOverviewCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOverviewCellsOutlined)->Unit(benchmark::kMillisecond);

// 5,000 glyphs cycling over the first 300 glyphs of the font, each a glyph
// with a default master layer, set as lines of 24-pixel text.
class TLongRun : public TDrawGlyphRun {
public:
  explicit TLongRun(test::TTestFont& aFont) {
    constexpr int kDistinct = 300, kGlyphs = 5000, kWidth = 1600, kLine = 30;
    fScale = 24.0 / (kAscender - kDescender);
    for (int i = 0; i < kDistinct && i < aFont.GlyphCount(); ++i) {
      test::TLayerTestGlyph* g = fFont.Add("g" + std::to_string(i));
      g->fLayers.AddMaster(fFont.fDesign.DefaultMaster()).Outline().Assign(*aFont.Glyph(i)->fOutline);
      fLayers.push_back(&g->fLayers[0]);
    }
    float x = 0, y = kLine;
    for (int i = 0; i < kGlyphs && !fLayers.empty(); ++i) {
      TDrawRunGlyph glyph;
      glyph.Layer = fLayers[i % fLayers.size()];
      glyph.AdvanceWidth = 1200;
      glyph.DrawPos = {x, y};
      x += static_cast<float>(glyph.AdvanceWidth * fScale);
      if (x > kWidth - 30) x = 0, y += kLine;
      fGlyphs.push_back(glyph);
    }
  }
  bool Underline() const override { return false; }
  bool StrikeThrough() const override { return false; }
  int32_t SegmentCount() const override { return 1; }
  const TBaseLayer* SegmentLayer(int32_t) const override { return nullptr; }
  TDrawRunSegmentMetrics SegmentMetrics(int32_t) const override { return {}; }
  int32_t GlyphCount(int32_t) const override { return static_cast<int32_t>(fGlyphs.size()); }
  TDrawRunGlyph Glyph(int32_t, int32_t aIndex) const override { return fGlyphs[aIndex]; }

  double fScale = 1;

private:
  test::TLayerFont fFont;
  std::vector<TBaseGlyphLayer*> fLayers;
  std::vector<TDrawRunGlyph> fGlyphs;
};

void BM_DrawGlyphRun5000(benchmark::State& state) {
  test::TTestFont* font = Font();
  if (!font) {
    state.SkipWithError("the benchmark font could not be made");
    return;
  }
  InstallQtDrawing();
  TLongRun run(*font);
  TOutlineDrawOptions options;
  options.FillColor = 0xFF000000;
  TBitmap bitmap(1600, 5000 / 60 * 30 + 60);
  int32_t drawn = 0;
  for (auto _ : state) {
    std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
    drawn = RenderGlyphRun(*canvas, run, nullptr, {}, options, run.fScale);
    benchmark::DoNotOptimize(drawn);
  }
  state.counters["drawn"] = drawn;
  state.SetItemsProcessed(state.iterations() * drawn);
}
BENCHMARK(BM_DrawGlyphRun5000)->Unit(benchmark::kMillisecond);

}  // namespace
