// The hostile font files of tests/fixtures/hostile_fonts.py opened through
// the font controller as the editor opens a file (one run each: unbounded,
// some took a minute or ran out of memory), and the character map of one
// glyph with many code points cleared.
#include <benchmark/benchmark.h>

#include <string>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;

const std::string& Folder() {
  static const test::TScratch scratch("benchhostile");  // removed at exit
  static const bool made = [] {
    return test::RunPython(test::FixtureText("hostile_fonts.py"), {scratch.fPath}).ExitCode == 0;
  }();
  static const std::string none;
  return made ? scratch.fPath : none;
}

void BM_OpenHostileFont(benchmark::State& state, const char* aName) {
  if (Folder().empty()) {
    state.SkipWithError("hostile_fonts.py failed");
    return;
  }
  TMainThreadQueue::SetMainThread();
  const std::string path = Folder() + "/" + aName;
  int glyphs = 0;
  for (auto _ : state) {
    TTrueTypeFontManager manager;
    TActionStatus status;
    manager.LoadFontFromFileEx(path, status);
    glyphs = manager.FontContainer().Count();
  }
  state.counters["glyphs"] = glyphs;
}

void RegisterHostileFonts() {
  for (const char* name : {"cff-operations.otf", "cff-points.otf", "cff-empty-glyphs.otf", "cmap-all-code-points.ttf",
                           "loca-one-glyph.ttf", "woff-inflated.woff", "woff2-points.woff2",
                           "woff2-glyph-points.woff2"})
    benchmark::RegisterBenchmark((std::string("BM_OpenHostileFont/") + name).c_str(), BM_OpenHostileFont, name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

const bool kRegistered = (RegisterHostileFonts(), true);

// A font whose glyph 1 has state.range(0) code points, its character map
// cleared (the time counts only the clearing).
void BM_ClearCharactersOfOneGlyph(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TFontContainer font;
    font.AddGlyph();
    font.AddGlyph();
    for (int32_t c = 0; c < state.range(0); ++c) font.Characters().Add(c, 1);
    state.ResumeTiming();
    font.Characters().Clear();
  }
}
BENCHMARK(BM_ClearCharactersOfOneGlyph)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
