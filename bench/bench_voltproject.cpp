// Compiling a VOLT project of 20,000 DEF_GLYPH entries with groups (of
// glyphs, of groups and of a glyph range), a substitution lookup of 5,000
// entries and a class kerning lookup, over a font of the same glyphs.
// fontTools.voltLib parsing the same file is timed in the same run
// (bench_voltproject_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "featurecode/voltcompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "benchpeer.h"

namespace {

using namespace vf;

// Generates a VOLT project as text and times two compilers on it, ours in this process and the
// peer in another. The text and the font are built from the same name function and glyph count, so
// each glyph the project names exists in the font at the index its ID gives. The font and text are
// made once before the timed loop, while each iteration gets its own compiler and result.
constexpr int kVoltBenchGlyphs = 20000;

// The buffer holds "g", five digits and the terminator, 7 of its 8 bytes. Zero padding makes name
// order equal index order, so 605 gives g00605.
std::string VoltBenchGlyphName(int aIndex) {
  char name[8];
  std::snprintf(name, sizeof(name), "g%05d", aIndex);
  return name;
}

std::string VoltBenchProject() {
  std::string text;
  // IDs start at 1 because glyph 0 is .notdef. Code points run from U+E000 and leave the Basic
  // Multilingual Plane at i = 8192, which gives U+10000.
  for (int i = 0; i < kVoltBenchGlyphs; ++i)
    text += "DEF_GLYPH \"" + VoltBenchGlyphName(i) + "\" ID " + std::to_string(i + 1) + " UNICODE " +
            std::to_string(0xE000 + i) + " TYPE BASE END_GLYPH\n";
  text += "DEF_SCRIPT NAME \"Latin\" TAG \"latn\"\nDEF_LANGSYS NAME \"Default\" TAG \"dflt\"\n"
          "DEF_FEATURE NAME \"Alternates\" TAG \"calt\"\nLOOKUP \"subst\"\nEND_FEATURE\n"
          "DEF_FEATURE NAME \"Kerning\" TAG \"kern\"\nLOOKUP \"kern\"\nEND_FEATURE\nEND_LANGSYS\nEND_SCRIPT\n";
  // All names G0 to G99 before they are defined, so the text also exercises forward references
  // between groups.
  text += "DEF_GROUP \"All\"\nENUM";
  for (int g = 0; g < 100; ++g) text += " GROUP \"G" + std::to_string(g) + "\"";
  text += " END_ENUM\nEND_GROUP\n";
  for (int g = 0; g < 100; ++g) {
    text += "DEF_GROUP \"G" + std::to_string(g) + "\"\nENUM";
    // 100 groups of 200 put each glyph in exactly one group: g = 3, k = 5 gives index 605.
    for (int k = 0; k < 200; ++k) text += " GLYPH \"" + VoltBenchGlyphName(g * 200 + k) + "\"";
    text += " END_ENUM\nEND_GROUP\n";
  }
  text += "DEF_GROUP \"Range\"\nENUM RANGE \"g00000\" TO \"g09999\" END_ENUM\nEND_GROUP\n";
  text += "DEF_LOOKUP \"subst\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\nIN_CONTEXT\nEND_CONTEXT\nAS_SUBSTITUTION\n";
  // Inputs are g00000 to g04999 and outputs g10000 to g14999, so no output is also an input.
  for (int i = 0; i < 5000; ++i)
    text += "SUB GLYPH \"" + VoltBenchGlyphName(i) + "\"\nWITH GLYPH \"" + VoltBenchGlyphName(i + 10000) + "\"\nEND_SUB\n";
  text += "END_SUBSTITUTION\n";
  text += "DEF_LOOKUP \"kern\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\nIN_CONTEXT\nEND_CONTEXT\nAS_POSITION\n"
          "ADJUST_PAIR\n";
  for (int g = 0; g < 10; ++g) text += " FIRST GROUP \"G" + std::to_string(g) + "\"\n";
  for (int g = 10; g < 20; ++g) text += " SECOND GROUP \"G" + std::to_string(g) + "\"\n";
  // Pair indexes count from 1 in the order of the FIRST and SECOND lines above: 3 4 kerns G2
  // before G13 by -7.
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j)
      text += " " + std::to_string(i) + " " + std::to_string(j) + " BY POS ADV -" + std::to_string(i + j) +
              " END_POS POS END_POS\n";
  text += "END_ADJUST\nEND_POSITION\nGRID_PPEM 20\nEND\n";
  return text;
}

void BM_CompileVOLTProject(benchmark::State& state) {
  TFontContainer font;
  font.BeginUpdate();
  // The loop runs to kVoltBenchGlyphs inclusive, one extra for .notdef, so the name is taken from
  // i - 1 and g00000 lands at index 1, as its ID says.
  for (int i = 0; i <= kVoltBenchGlyphs; ++i) font.AddGlyph()->SetName(i == 0 ? ".notdef" : VoltBenchGlyphName(i - 1));
  font.EndUpdate(false);
  const std::string text = VoltBenchProject();
  for (auto _ : state) {
    TVOLTCompiler compiler(&font.GetFeatureSet());
    compiler.SetBaseOptions(TBaseCompilerOptions());
    std::string error;
    // Keeps the first error only, for the skip message if no feature set comes back.
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aText, int32_t, int32_t) {
      if (aLevel == TCompilerMessageLevel::cmlError && error.empty()) error = aText;
    });
    std::unique_ptr<TOpenTypeFeatureSet> compiled;
    compiler.CompileFeatureSet(text, compiled);
    if (!compiled) {
      state.SkipWithError(("the project did not compile: " + error).c_str());
      return;
    }
    state.PauseTiming();  // freeing the result is not compiling
    compiled.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CompileVOLTProject)->Unit(benchmark::kMillisecond);

void BM_VoltLibProject(benchmark::State& state) {
  char path[] = "/tmp/bench_voltproject_XXXXXX";
  // mkstemp replaces the X's in path with a unique name and creates the file, so the descriptor
  // can be closed and the file reopened by name.
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  close(fd);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the peer reads it.
  std::ofstream(path) << VoltBenchProject();
  bench::TimePeer(state, "bench_voltproject_peer.py", {path}, "voltLib did not run");
  unlink(path);
}
BENCHMARK(BM_VoltLibProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
