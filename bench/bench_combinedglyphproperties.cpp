// The merged glyph properties the property panels show, over every glyph of
// Noto Sans CJK member 0 (65,535 glyphs) selected at once: on the shown
// layer, and with EditAcrossLayers over every layer. The first call after
// loading also computes every outline's bounding boxes, which later calls
// find cached; it is timed on its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "font/fontcontainer.h"
#include "fontdata/combinedproperties.h"
#include "foundation/appsettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

const char* const kCombinedCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::unique_ptr<TTrueTypeFontManager> OpenCJKAllSelected() {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kCombinedCJK, 0);
  TFontContainer& font = manager->FontContainer();
  for (int g = 0; g < font.Count(); ++g) manager->SelectedGlyphList().SetSelected(g, true);
  return manager;
}

void BM_CalcCombinedGlyphPropertiesFirstCall(benchmark::State& state) {
  auto manager = OpenCJKAllSelected();
  for (auto _ : state) {
    TCombinedGlyphProperties combined = manager->CalcCombinedGlyphProperties();
    benchmark::DoNotOptimize(combined);
  }
  state.counters["glyphs"] = manager->SelectedGlyphList().Count();
}
BENCHMARK(BM_CalcCombinedGlyphPropertiesFirstCall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CalcCombinedGlyphProperties(benchmark::State& state) {
  auto manager = OpenCJKAllSelected();
  AppSettings().EditAcrossLayers = state.range(0) != 0;
  manager->CalcCombinedGlyphProperties();
  for (auto _ : state) {
    TCombinedGlyphProperties combined = manager->CalcCombinedGlyphProperties();
    benchmark::DoNotOptimize(combined);
  }
  AppSettings().EditAcrossLayers = false;
  state.counters["glyphs"] = manager->SelectedGlyphList().Count();
}
BENCHMARK(BM_CalcCombinedGlyphProperties)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
