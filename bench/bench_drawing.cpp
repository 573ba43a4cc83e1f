// Drawing a font overview: every glyph of a TrueType font of 65,000 glyphs
// (DejaVu Sans' glyphs repeated, composites included; made once with
// fontTools' FontBuilder by bench_outline_font.py in /tmp) into its own cell
// of 64 x 64 pixels, through a pooled bitmap and the Qt drawing engine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
