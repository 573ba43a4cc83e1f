// One refresh pass of the main window (the panels refilled after a glyph
// change) with member 0 of Noto Sans CJK open and all 65,535 glyphs selected,
// and the deferred pass of a glyph-selection change at the next idle pass;
// and the time from the font being read to its first overview screen in the
// window (the font window made and activated, the panels refreshed, the
// glyph list's first screen painted), with the resident memory beside it.
#include <benchmark/benchmark.h>
#include "vfpaths.h"
#include "benchmemory.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTabWidget>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/mainwindow.h"
#include "app/problemreports.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/garbagecollector.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "platform/qt/qtdrawing.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphlistview.h"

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

// An empty main window of its own, at a full-HD size, past its first idle pass.
vf::TMainFormVellumforge& EmptyMainWindow() {
  static std::unique_ptr<vf::TMainFormVellumforge> window = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_mainwindow";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    vf::TMainThreadQueue::SetMainThread();
    // What the start-up and its splash steps install.
    vf::InstallQtDrawing();
    vf::RegisterLayoutServices();
    vf::LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    const std::string home = (std::filesystem::temp_directory_path() / "vf-bench-mainwindow-first").string();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    vf::AppSettings().FactoryDefaults = true;
    // Reports other runs left behind ask nothing here.
    vf::AppSettings().ProblemReportConsent = vf::kProblemReportConsentDeclined;
    auto made = std::make_unique<vf::TMainFormVellumforge>();
    made->resize(1920, 1080);
    made->show();
    QApplication::processEvents();
    made->IdlePass();
    QApplication::processEvents();
    return made;
  }();
  return *window;
}

// From the font read (the controller made, paused) to the overview's first
// screen painted: what the window adds to reading the font.
void BM_FontReadToFirstOverviewScreen(benchmark::State& aState) {
  vf::TMainFormVellumforge& window = EmptyMainWindow();
  QImage frame;
  double modelMB = 0, shownMB = 0;
  for (auto _ : aState) {
    aState.PauseTiming();
    std::vector<std::unique_ptr<vf::TTrueTypeFontManager>> managers;
    bool isProject = false;
    vf::TTrueTypeFontManager::OpenFontDocument(kCjkCollection, 0, managers, isProject);
    if (managers.size() != 1) {
      aState.SkipWithError("Noto Sans CJK member 0 did not open");
      return;
    }
    malloc_trim(0);
    modelMB = vf::ResidentMegabytes();
    aState.ResumeTiming();
    vf::TDockPanelFont* panel = window.CreateFontWindow(std::move(managers.front()), false);
    QApplication::processEvents();
    vf::TGlyphListView& list = panel->FrameFont()->GlyphListView();
    if (frame.size() != list.viewport()->size())
      frame = QImage(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    list.viewport()->render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
    aState.PauseTiming();
    shownMB = vf::ResidentMegabytes();
    aState.counters["glyphs"] = list.ItemCount();
    window.CloseAllFonts(false, true);
    while (vf::TGarbageCollector::Instance().IsBusy()) {
      QApplication::processEvents();
      QThread::msleep(5);
    }
    QApplication::processEvents();
    malloc_trim(0);
    aState.ResumeTiming();
  }
  // The resident size with the font read, and with its overview shown.
  aState.counters["rss_read_MB"] = modelMB;
  aState.counters["rss_shown_MB"] = shownMB;
}
BENCHMARK(BM_FontReadToFirstOverviewScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
