// Opening a synthesized UFO of 65,000 glyphs (outlines, advances, code
// points, glyph order, groups and kerning) with the whole import sequence,
// and saving it again with the whole export, beside ufoLib2 opening it with
// every glyph read and saving it (bench_ufoimport_peer.py, manual time, in
// the same run). All report the peak resident size of their process in KB
// ("peak_kb"); ours is read after the benchmark's iterations, before the
// peer runs. Both save into a new folder; ours also over the folder it
// wrote before, whose files already hold what is written and stay.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "interchange/ufo/ufoexporter.h"
#include "interchange/ufo/ufoimporter.h"
#include "variation/fontmasters.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 65000;

const std::string& SyntheticUFO() {
  static const std::string ufo = [] {
    const std::string path = test::MakeScratchFolder("bench_ufoimport") + "/Synthetic.ufo";
    const test::TProcessResult r =
        test::RunProcess({test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_ufoimport_peer.py", "make",
                          path, std::to_string(kGlyphs)});
    return r.ExitCode == 0 ? path : std::string();
  }();
  return ufo;
}

void BM_OpenSyntheticUFO(benchmark::State& state) {
  if (SyntheticUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  int glyphs = 0;
  for (auto _ : state) {
    TFontContainer font;
    TUFOReader(font, SyntheticUFO()).Import(false, false);
    glyphs = font.Count();
  }
  state.counters["glyphs"] = glyphs;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_OpenSyntheticUFO)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UfoLib2OpenSyntheticUFO(benchmark::State& state) {
  if (SyntheticUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_ufoimport_peer.py", {"open", SyntheticUFO()}, "ufoLib2 could not open the UFO");
  if (figures.size() > 2) {
    state.counters["glyphs"] = figures[1];
    state.counters["peak_kb"] = figures[2];
  }
}
BENCHMARK(BM_UfoLib2OpenSyntheticUFO)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

TFontContainer& OpenedFont() {
  static const std::unique_ptr<TFontContainer> font = [] {
    auto opened = std::make_unique<TFontContainer>();
    TUFOReader(*opened, SyntheticUFO()).Import(false, false);
    return opened;
  }();
  return *font;
}

std::string SavedUFO(const char* aName) {
  return test::MakeScratchFolder("bench_ufoexport") + "/" + aName + ".ufo";
}

// aOver: the folder of the previous iteration stays, so every file is replaced.
void SaveSyntheticUFO(benchmark::State& state, bool aOver) {
  if (SyntheticUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  TFontContainer& font = OpenedFont();
  const std::string target = SavedUFO(aOver ? "over" : "new");
  if (aOver) {
    TUFOExporter first;
    first.ExportToFolder(font, font.FontMasters().DefaultMaster(), target);
  }
  for (auto _ : state) {
    if (!aOver) {
      state.PauseTiming();
      std::filesystem::remove_all(target);
      state.ResumeTiming();
    }
    TUFOExporter exporter;
    exporter.ExportToFolder(font, font.FontMasters().DefaultMaster(), target);
  }
  state.counters["glyphs"] = font.Count();
  state.counters["peak_kb"] = bench::PeakKB();
}

void BM_SaveSyntheticUFO(benchmark::State& state) { SaveSyntheticUFO(state, false); }
BENCHMARK(BM_SaveSyntheticUFO)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveSyntheticUFOOverItself(benchmark::State& state) { SaveSyntheticUFO(state, true); }
BENCHMARK(BM_SaveSyntheticUFOOverItself)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UfoLib2SaveSyntheticUFO(benchmark::State& state) {
  if (SyntheticUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  const std::vector<double> figures = bench::TimePeer(state, "bench_ufoimport_peer.py",
                                                      {"save", SyntheticUFO(), SavedUFO("ufolib2")},
                                                      "ufoLib2 could not save the UFO");
  if (figures.size() > 2) {
    state.counters["glyphs"] = figures[1];
    state.counters["peak_kb"] = figures[2];
  }
}
BENCHMARK(BM_UfoLib2SaveSyntheticUFO)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
