// A scan of the installed Debian Noto fonts in the open installed-fonts
// dialog, beside fontconfig's own listing of the same fonts (fc-list, with a
// fresh cache so that it reads every file, and with its cache warm). While
// the dialog scans, a 5 ms timer measures how long the dialog's event loop
// is ever kept from answering.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/installedfontsform.h"
#include "foundation/appsettings.h"
#include "foundation/ui/mainthreadpump.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/installedfonts.h"
#include "support/peers.h"

namespace {

namespace fs = std::filesystem;

// A function-local static, so the folder is worked out on first use and stays the same for the
// process. It only names the path; the code that writes below it has to create the folder.
const fs::path& NotoBenchHome() {
  static const fs::path home = fs::temp_directory_path() / "vf-bench-installedfonts";
  return home;
}

// A configuration listing only the Noto folders, caching in aCacheDir.
std::string NotoConfig(const std::string& aCacheDir) {
  // The folder has to exist first, because an ofstream creates no missing folders and would fail
  // here without a word.
  fs::create_directories(NotoBenchHome());
  const std::string config = (NotoBenchHome() / "noto-fonts.conf").string();
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned. Every call overwrites the same file: a configuration holds only until the
  // next call with another cache folder.
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>"
                        << "<dir>/usr/share/fonts/truetype/noto</dir><dir>/usr/share/fonts/opentype/noto</dir>"
                        << "<cachedir>" << aCacheDir << "</cachedir></fontconfig>\n";
  return config;
}

void EnsureNotoBenchApplication() {
  if (QCoreApplication::instance()) return;
  // The last argument 0 keeps a platform the caller has already chosen, while the 1 below replaces
  // the user's own folders. All of it comes before the QApplication, which picks its platform
  // plugin while it is constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string home = NotoBenchHome().string();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  // QApplication keeps references to argc and argv for its whole life, so they must be static. The
  // application itself is never deleted.
  static int argc = 1;
  static char name[] = "bench_installedfontsdialog";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  vf::TMainThreadQueue::SetMainThread();
  vf::InstallMainThreadPump();
}

void BM_InstalledFontsDialogScanNoto(benchmark::State& aState) {
  EnsureNotoBenchApplication();
  vf::AppSettings().InstalledFontsShowPreview = aState.range(0) != 0;
  vf::InstalledFonts().SetConfigFile(NotoConfig((NotoBenchHome() / "cache-unused").string()));
  double longestGapMs = 0;
  int gapsOver50Ms = 0;
  int rows = 0;
  for (auto _ : aState) {
    vf::TInstalledFontsForm form;
    form.show();
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    // A gap includes the timer's own 5 ms period, so an idle event loop reads about 5 rather than
    // 0. The lambda holds references to this iteration's locals; ticker is declared after
    // sinceTick and so is destroyed before it.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const double gap = sinceTick.nsecsElapsed() / 1e6;
      longestGapMs = std::max(longestGapMs, gap);
      if (gap > 50) ++gapsOver50Ms;
      sinceTick.restart();
    });
    const auto start = std::chrono::steady_clock::now();
    form.Initialize();
    // Started after Initialize returns: the time spent inside that call counts in the scan's time
    // but in no gap.
    sinceTick.start();
    ticker.start();
    while (!form.Updated()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ticker.stop();
    aState.SetIterationTime(took.count());
    rows = form.vstFontsPro->topLevelItemCount();
    form.Finalize();
  }
  aState.counters["faces"] = rows;
  aState.counters["files"] = vf::InstalledFonts().NumberOfFilesFound();
  aState.counters["longest_ui_gap_ms"] = longestGapMs;
  aState.counters["gaps_over_50ms"] = gapsOver50Ms;
}
BENCHMARK(BM_InstalledFontsDialogScanNoto)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void RunFcListNoto(benchmark::State& aState, bool aFreshCache) {
  size_t faces = 0;
  int run = 0;
  for (auto _ : aState) {
    // A fresh run gets a folder of its own, fc-cache-0, then fc-cache-1; the warm runs share one
    // that is never removed here.
    const std::string cache = (NotoBenchHome() / (aFreshCache ? "fc-cache-" + std::to_string(run++) : "fc-cache-warm")).string();
    if (aFreshCache) fs::remove_all(cache);
    const std::string config = NotoConfig(cache);
    // The && keeps run from being counted a second time on the fresh path. On the warm path only
    // run 0 makes this extra listing, before the clock starts.
    if (!aFreshCache && run++ == 0) vf::test::FontconfigFaces(config);  // fill the cache once
    const auto start = std::chrono::steady_clock::now();
    faces = vf::test::FontconfigFaces(config).size();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    aState.SetIterationTime(took.count());
    if (aFreshCache) fs::remove_all(cache);
  }
  if (faces == 0) aState.SkipWithError("fc-list listed nothing");
  aState.counters["faces"] = static_cast<double>(faces);
}

void BM_FcListNotoFreshCache(benchmark::State& aState) { RunFcListNoto(aState, true); }
BENCHMARK(BM_FcListNotoFreshCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FcListNotoWarmCache(benchmark::State& aState) { RunFcListNoto(aState, false); }
BENCHMARK(BM_FcListNotoWarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
