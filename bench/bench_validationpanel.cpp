// Real-time validation as the validation panel does it on every SetData: the
// glyph with the most points of Noto Sans CJK (member 0) becomes the
// overview's selection and the panel validates its layer from scratch.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/progressthread.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/problemreport.h"
#include "ui/glyphedit/validationframe.h"
#include "ui/overview/fontpanels.h"

namespace {

using namespace vf;

// Finds the glyph with the most points in a font, makes it the selected glyph of the font manager,
// and times the validation frame taking that glyph's data. Setup runs in order before the loop:
// the application object, the font, the search, the selection, then the form info activated on the
// panel's frame. The loop then reuses one info and one frame, and only the cached state is cleared
// between passes.
constexpr const char* kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void BM_RealTimeValidationOnSetData(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench_validationpanel";
  static char* argv[] = {name, nullptr};
  // Static because the library may call this function more than once and Qt allows one application
  // object; it also keeps referring to argc and argv, so those must live as long.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  TMainThreadQueue::SetMainThread();
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromCollection(kCjkFont, 0, status);
  if (!status.IsSuccessful()) {
    state.SkipWithError(("Noto Sans CJK could not be opened: " + status.fInfo).c_str());
    return;
  }
  TFontContainer& font = manager.FontContainer();
  // Starting at -1 lets a glyph without points win. Ties keep the lower index: counts 0, 12, 12
  // select glyph 1.
  int32_t most = 0, mostPoints = -1;
  for (int32_t g = 0; g < font.Count(); ++g) {
    const int32_t points = font.Items(g)->Layers().DefaultMaster()->Outline().NumberOfPoints();
    if (points > mostPoints) mostPoints = points, most = g;
  }
  AppSettings().EnableGlyphProblemDetection = true;
  TDockPanelFont panel;
  // The panel gets the manager's address; being declared later, it is destroyed first.
  panel.SetFontManager(&manager);
  manager.SelectedGlyphList().SelectSingleGlyph(most);
  TActiveFormInfo info;
  info.Activate(panel.FrameFont());
  TFrameValidation frame(nullptr);
  TGlyphLayerMaster& layer = *font.Items(most)->Layers().DefaultMaster();
  for (auto _ : state) {
    // Without clearing the layer's issues, later iterations could time findings already made.
    layer.Issues().Invalidate();
    info.Invalidate();
    frame.SetData(info);
    benchmark::DoNotOptimize(frame.ProblemReport().Count());
  }
  state.counters["points"] = mostPoints;
  state.counters["glyph"] = most;
}
BENCHMARK(BM_RealTimeValidationOnSetData)->Unit(benchmark::kMillisecond);

}  // namespace
