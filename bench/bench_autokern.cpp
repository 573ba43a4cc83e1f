// The automatic kerning worker's Cancel: the worker runs a new-lookup job on
// its own thread, is told to stop after 200 ms, and the time from Abort to
// the worker's end is measured. Once with a table engine whose every pair
// costs 1 ms (a slow measurement, as a big raster would be), once with the
// real engine over DejaVu Sans and Linux Libertine; the real engine's whole
// run over each font's Latin glyphs beside it, and python3-fontforge's
// autoKern on the same glyphs in the same run (bench_autokern_peer.py; its
// counters are peer_*).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "font/fontcontainer.h"
#include "foundation/unicodereferencedata.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "benchpeer.h"
#include "support/tableopticalmetrics.h"
#include "tools/opticalmetrics.h"
#include "ui/designer/kerning/opticalkerningthread.h"
#include "vfpaths.h"

namespace {

// Every pair of the table takes 1 ms to measure.
class TSlowTableMetrics : public vf::test::TTableOpticalMetrics {
public:
  using TTableOpticalMetrics::TTableOpticalMetrics;
  vf::TKernPair* KernValueOfChars(int32_t aLeft, int32_t aRight) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
    return TTableOpticalMetrics::KernValueOfChars(aLeft, aRight);
  }
};

const char* const cDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const cLibertine = "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf";

// The font, imported once per path.
vf::TFontContainer& Font(const char* aPath) {
  static const bool ready = [] {
    vf::InstallQtDrawing();
    vf::TMainThreadQueue::SetMainThread();
    const std::string data = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    vf::LoadUnicodeReferenceData(data);
    vf::MutableUnicodeScripts().LoadFromFile(data + "/Scripts.txt");
    return true;
  }();
  (void)ready;
  // Kept to the end of the process, as the worker threads' fonts.
  static auto* fonts = new std::map<std::string, std::unique_ptr<vf::TFontContainer>>;
  std::unique_ptr<vf::TFontContainer>& font = (*fonts)[aPath];
  if (!font) {
    font = std::make_unique<vf::TFontContainer>();
    vf::TOpenTypeImporter(*font).ImportFromFile(aPath);
  }
  return *font;
}

vf::TFontContainer& DejaVu() { return Font(cDejaVuSans); }

std::unique_ptr<vf::TGPOSPairLookup> NewLookup(vf::TFontContainer& aFont) {
  auto lookup = std::make_unique<vf::TGPOSPairLookup>(&aFont.GetFeatureSet());
  lookup->fName = "latn_kern";
  lookup->AddSubTable();
  return lookup;
}

// Starts the run, stops it after 200 ms and times Abort to end.
void CancelDelay(benchmark::State& aState, vf::TOpticalMetrics& aEngine) {
  double worst = 0;
  for (auto _ : aState) {
    auto lookup = NewLookup(aEngine.FontContainer());
    auto worker = vf::TThreadEx::New<vf::TOpticalKerningThread>();
    worker->Lookup = lookup.get();
    worker->OpticalMetrics = &aEngine;
    worker->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    worker->Abort();
    worker->WaitFor();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    aState.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    if (worker->FinishedState() != vf::TProgressThreadState::tfAbortedByUser) aState.SkipWithError("not stopped");
  }
  aState.counters["worst_ms"] = worst * 1000;
}

void BM_AutoKernCancelSlowTableEngine(benchmark::State& aState) {
  vf::TFontContainer& font = DejaVu();
  TSlowTableMetrics engine(font, nullptr);
  for (int32_t l = 'A'; l <= 'z'; ++l)
    for (int32_t r = 'A'; r <= 'z'; ++r) engine.Set(l, r, 200 + (l * 7 + r * 3) % 50);
  CancelDelay(aState, engine);
}
BENCHMARK(BM_AutoKernCancelSlowTableEngine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void ConfigureEngine(vf::TOpticalMetrics& aEngine) {
  aEngine.SetUpemPerc(0.25);
  aEngine.SetFaultFactor1(25);
  aEngine.SetTrimValue(5);
}

void BM_AutoKernCancelRealEngine(benchmark::State& aState, const char* aPath) {
  vf::TOpticalMetrics engine(Font(aPath), nullptr);
  ConfigureEngine(engine);
  CancelDelay(aState, engine);
}
BENCHMARK_CAPTURE(BM_AutoKernCancelRealEngine, DejaVuSans, cDejaVuSans)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AutoKernCancelRealEngine, LinuxLibertine, cLibertine)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The real engine's whole new-lookup run over the font's Latin glyphs.
void BM_AutoKernRealEngine(benchmark::State& aState, const char* aPath) {
  vf::TFontContainer& font = Font(aPath);
  int pairs = 0, classes = 0;
  for (auto _ : aState) {
    vf::TOpticalMetrics engine(font, nullptr);
    ConfigureEngine(engine);
    auto lookup = NewLookup(font);
    const int before = font.GetFeatureSet().GlyphClasses().Count();
    auto worker = vf::TThreadEx::New<vf::TOpticalKerningThread>();
    worker->Lookup = lookup.get();
    worker->OpticalMetrics = &engine;
    worker->Run();
    pairs = static_cast<vf::TGPOSPairLookupSub*>(lookup->SubTables()[0])->fItems->Count();
    classes = font.GetFeatureSet().GlyphClasses().Count() - before;
    lookup.reset();
  }
  aState.counters["pairs"] = pairs;
  aState.counters["classes"] = classes;
}
BENCHMARK_CAPTURE(BM_AutoKernRealEngine, DejaVuSans, cDejaVuSans)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_AutoKernRealEngine, LinuxLibertine, cLibertine)->Iterations(1)->Unit(benchmark::kSecond);

// python3-fontforge's autoKern on the same Latin glyphs: its own time.
void BM_AutoKernPeerFontForge(benchmark::State& aState, const char* aPath) {
  const std::vector<double> figures =
      vf::bench::TimePeer(aState, "bench_autokern_peer.py", {aPath}, "python3-fontforge did not run");
  if (figures.size() >= 3) {
    aState.counters["peer_glyphs"] = figures[1];
    aState.counters["peer_pairs"] = figures[2];
  }
}
BENCHMARK_CAPTURE(BM_AutoKernPeerFontForge, DejaVuSans, cDejaVuSans)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_AutoKernPeerFontForge, LinuxLibertine, cLibertine)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
