// The font controller's document operations on member 0 of Noto Sans CJK
// (65,535 CFF glyphs): opening it from the collection file on the font-load
// worker and saving it as a project on the save worker, each timed apart;
// and how long Cancel takes to end a running load (the worker is aborted
// 300 ms after it started). fontTools opening the same member (every table
// and charstring decompiled) and saving it is timed in the same run
// (bench_fontdocuments_peer.py, manual time).
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "font/fontcontainer.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;
using Clock = std::chrono::steady_clock;

const char* const kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

double Seconds(Clock::time_point aFrom) { return std::chrono::duration<double>(Clock::now() - aFrom).count(); }

void BM_ControllerOpenAndSave(benchmark::State& state) {
  TMainThreadQueue::SetMainThread();
  if (!std::filesystem::exists(kCJK)) {
    state.SkipWithError("the font is not installed");
    return;
  }
  const std::string folder = test::MakeScratchFolder("bench_fontdocuments");
  double open = 0, save = 0;
  for (auto _ : state) {
    TTrueTypeFontManager manager;
    TActionStatus status;
    const Clock::time_point start = Clock::now();
    manager.LoadFontFromCollection(kCJK, 0, status);
    open = Seconds(start);
    if (!status.IsSuccessful()) {
      state.SkipWithError(status.fInfo.c_str());
      return;
    }
    manager.Project().SetFileName(folder + "/cjk.vfp");
    const Clock::time_point saving = Clock::now();
    if (!manager.SaveFontToProject(false)) {
      state.SkipWithError("the project was not saved");
      return;
    }
    save = Seconds(saving);
    state.SetIterationTime(open + save);
  }
  state.counters["open_s"] = open;
  state.counters["save_s"] = save;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ControllerOpenAndSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_FontToolsOpenAndSave(benchmark::State& state) {
  const std::string folder = test::MakeScratchFolder("bench_fontdocuments_peer");
  double open = 0, save = 0;
  for (auto _ : state) {
    const test::TProcessResult r =
        test::RunProcess({test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_fontdocuments_peer.py",
                          kCJK, "0", folder + "/cjk.otf"});
    if (r.ExitCode != 0) {
      state.SkipWithError("fontTools could not open and save the font");
      return;
    }
    std::istringstream(r.Output) >> open >> save;
    state.SetIterationTime(open + save);
  }
  state.counters["open_s"] = open;
  state.counters["save_s"] = save;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FontToolsOpenAndSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// From the abort to the worker's end.
void BM_CancelLatency(benchmark::State& state) {
  TMainThreadQueue::SetMainThread();
  if (!std::filesystem::exists(kCJK)) {
    state.SkipWithError("the font is not installed");
    return;
  }
  double latency = 0;
  TTrueTypeFontManager::SetProgressWorkerRunner(
      [&](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
        aWorker.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point abort = Clock::now();
        aWorker.Abort();
        aWorker.WaitFor();
        latency = Seconds(abort);
        if (aWorker.FinishedState() == TProgressThreadState::tfAbortedByUser) aStatus.Abort();
      });
  for (auto _ : state) {
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromCollection(kCJK, 0, status);
    if (status.fResult != TActionResult::arCancelled) {
      state.SkipWithError("the load was not cancelled");
      break;
    }
    state.SetIterationTime(latency);
  }
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
}
BENCHMARK(BM_CancelLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
