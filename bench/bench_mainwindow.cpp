// One refresh pass of the main window (the panels refilled after a glyph
// change) with member 0 of Noto Sans CJK open and all 65,535 glyphs selected,
// and the deferred pass of a glyph-selection change at the next idle pass.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/mainwindow.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace {

constexpr const char* kCjkCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct TBenchWindow {
  std::unique_ptr<vf::TMainFormVellumforge> fWindow;
  vf::TTrueTypeFontManager* fManager = nullptr;
};

TBenchWindow& MainWindowWithCjk() {
  static TBenchWindow bench = [] {
    TBenchWindow made;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    vf::TMainThreadQueue::SetMainThread();
    // The window's settings and layout stay in a scratch home.
    const std::string home = (std::filesystem::temp_directory_path() / "vf-bench-mainwindow").string();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    vf::AppSettings().FactoryDefaults = true;
    made.fWindow = std::make_unique<vf::TMainFormVellumforge>();
    made.fWindow->show();
    QApplication::processEvents();
    made.fWindow->OpenFontFile(kCjkCollection, 0);
    QApplication::processEvents();
    if (made.fWindow->FontPanels().Count() == 1) {
      made.fManager = made.fWindow->FontPanels().Items(0)->FontManager();
      vf::TSelectedGlyphList& selection = made.fManager->SelectedGlyphList();
      for (int32_t g = 0; g < made.fManager->FontContainer().Count(); ++g) selection.SetSelected(g, true);
    }
    return made;
  }();
  return bench;
}

void BM_RefreshPassAllGlyphsSelected(benchmark::State& aState) {
  TBenchWindow& bench = MainWindowWithCjk();
  if (!bench.fManager) {
    aState.SkipWithError("Noto Sans CJK member 0 did not open");
    return;
  }
  for (auto _ : aState) bench.fWindow->NotifyModelChanges({vf::TModelChange::mcGlyph});
  aState.counters["glyphs selected"] = bench.fManager->SelectedGlyphList().Count();
}
BENCHMARK(BM_RefreshPassAllGlyphsSelected)->Unit(benchmark::kMicrosecond);

void BM_DeferredSelectionPassAllGlyphsSelected(benchmark::State& aState) {
  TBenchWindow& bench = MainWindowWithCjk();
  if (!bench.fManager) {
    aState.SkipWithError("Noto Sans CJK member 0 did not open");
    return;
  }
  for (auto _ : aState) {
    bench.fWindow->NotifyModelChanges({vf::TModelChange::mcGlyphSelection});
    bench.fWindow->IdlePass();
  }
}
BENCHMARK(BM_DeferredSelectionPassAllGlyphsSelected)->Unit(benchmark::kMicrosecond);

}  // namespace
