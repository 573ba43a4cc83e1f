// The font properties frame's refresh after a model change (what the shell
// runs on every font-property change) on a large design space: Inter's
// variable font grown to 10 axes, 50 masters and 500 instances, with one
// master and one instance selected. No peer does this work.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "fontdata/tag.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "ui/overview/fontpropertiesframe.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"
#include "fontdata/numericlists.h"

namespace {

using namespace vf;

constexpr const char* kPropertiesBenchFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

void BM_FontPropertiesRefreshLargeDesignSpace(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_fontpropertiesframe";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(kPropertiesBenchFont);
  TFontContainer& font = manager.FontContainer();
  for (const char* tag : {"wdth", "opsz", "ital"}) manager.ActionFontAxesAdd(StringToTag(tag));
  while (font.VariationAxes().Count() < 10) manager.ActionFontAxesAdd(TTag());
  TFontMasters& masters = font.FontMasters();
  for (int i = 0; masters.Count() < 50; ++i) {
    TVarTuple tuple;
    font.VariationAxes().DefaultTuple(tuple);
    if (tuple.Count() > 0) tuple[i % tuple.Count()] = 0.02 * (i % 40 + 1);
    masters.AddMaster(tuple);
  }
  TVarInstances& instances = font.VarInstances();
  while (instances.Count() < 500) {
    TVarInstance& instance = instances.AddInstance();
    font.VariationAxes().DefaultCoordinates(instance.Coordinates());
    instance.StyleName().AddName(1033, "Style " + std::to_string(instances.Count()));
  }
  masters[3].SetSelected(true);
  instances[250].SetSelected(true);
  TFontPropertiesFrame frame(nullptr);
  frame.resize(460, 900);
  frame.Initialize();
  frame.SetFontManager(&manager);
  for (auto _ : state) frame.RefreshAll(2);
  state.counters["axes"] = font.VariationAxes().Count();
  state.counters["masters"] = masters.Count();
  state.counters["instances"] = instances.Count();
}
BENCHMARK(BM_FontPropertiesRefreshLargeDesignSpace)->Unit(benchmark::kMillisecond);

}  // namespace
