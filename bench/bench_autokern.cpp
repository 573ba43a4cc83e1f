// The automatic kerning worker's Cancel: the worker runs a new-lookup job on
// its own thread, is told to stop after 200 ms, and the time from Abort to
// the worker's end is measured. Once with a table engine whose every pair
// costs 1 ms (a slow measurement, as a big raster would be), once with the
// real engine over DejaVu Sans; the real engine's whole run over DejaVu
// Sans' Latin letters beside it.
#include <benchmark/benchmark.h>

#include <chrono>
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

vf::TFontContainer& DejaVu() {
  static vf::TFontContainer* font = [] {
    vf::InstallQtDrawing();
    vf::TMainThreadQueue::SetMainThread();
    const std::string data = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    vf::LoadUnicodeReferenceData(data);
    vf::MutableUnicodeScripts().LoadFromFile(data + "/Scripts.txt");
    auto* made = new vf::TFontContainer;
    vf::TOpenTypeImporter(*made).ImportFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return made;
  }();
  return *font;
}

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

void BM_AutoKernCancelRealEngine(benchmark::State& aState) {
  vf::TOpticalMetrics engine(DejaVu(), nullptr);
  engine.SetUpemPerc(0.25);
  engine.SetFaultFactor1(25);
  CancelDelay(aState, engine);
}
BENCHMARK(BM_AutoKernCancelRealEngine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The real engine's whole new-lookup run over DejaVu Sans.
void BM_AutoKernRealEngineDejaVuSans(benchmark::State& aState) {
  vf::TFontContainer& font = DejaVu();
  int pairs = 0, classes = 0;
  for (auto _ : aState) {
    vf::TOpticalMetrics engine(font, nullptr);
    engine.SetUpemPerc(0.25);
    engine.SetFaultFactor1(25);
    engine.SetTrimValue(5);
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
BENCHMARK(BM_AutoKernRealEngineDejaVuSans)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
