// Compiling a generated FEA text of about 10 MB (language systems, glyph
// class definitions with ranges, class references and copies, comments)
// into a feature set over a font of 1,200 glyphs: time, and the peak memory
// the compilation adds (VmHWM after minus VmRSS before, the high-water mark
// reset first). feaLib's parser reading the same file with the same glyph
// names is timed in the same run (bench_fea_peer.py, manual time) as the
// peer's figure, its peak memory measured the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "benchpeer.h"
#include "featurecode/fea/feacompiler.h"
#include "featurecode/fea/featokenizer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/opentypefeatureset.h"
#include "support/fixtures.h"

namespace {

using namespace vf;

std::string BenchFEAGlyph(int aIndex) {
  char name[8];
  std::snprintf(name, sizeof(name), "g%03d", aIndex % 1000);
  return name;
}

// The glyph names of the font: .notdef, a to z, A to Z, uni0041 to uni0046,
// g000 to g999 and their .sc forms for a to z.
std::vector<std::string> BenchFEANames() {
  std::vector<std::string> names{".notdef"};
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c));
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string(1, c));
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c) + ".sc");
  for (const char* u : {"uni0041", "uni0042", "uni0043", "uni0044", "uni0045", "uni0046"}) names.push_back(u);
  for (int i = 0; i < 1000; ++i) names.push_back(BenchFEAGlyph(i));
  return names;
}

std::string BenchFEAText(size_t aMegabytes) {
  std::string text = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn TRK;\n"
                     "@base = [a b c];\n";
  text.reserve(aMegabytes * 1000000 + 512);
  for (int n = 0; text.size() < aMegabytes * 1000000; ++n) {
    const std::string i = std::to_string(n);
    const int g = n % 980;  // the ranges run upwards
    text += "# classes " + i + "\n@c" + i + " = [a - f " + BenchFEAGlyph(g) + " - " + BenchFEAGlyph(g + 7) +
            " uni0041 - uni0043 @base];\n@s" + i + " = [a.sc - d.sc A - C " + BenchFEAGlyph(g + 11) + "];\n@d" + i +
            " = @c" + i + ";\n";
  }
  return text;
}

// The peak memory the call adds, in KB.
long BenchFEAKB(const char* aField) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(aField, 0) == 0) return std::stol(line.substr(std::string(aField).size()));
  return 0;
}

void BM_CompileFEA(benchmark::State& state) {
  TFontContainer font;
  font.BeginUpdate();
  for (const std::string& name : BenchFEANames()) font.AddGlyph()->SetName(name);
  font.EndUpdate(false);
  const std::string text = BenchFEAText(10);
  int classes = 0;
  long peakKB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    const long before = BenchFEAKB("VmRSS:");
    state.ResumeTiming();
    TFEACompiler compiler(&font.GetFeatureSet());
    compiler.fFontContainer = &font;
    std::string error;
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aText, int32_t aLine, int32_t) {
      if (aLevel == TCompilerMessageLevel::cmlError && error.empty()) error = std::to_string(aLine) + ": " + aText;
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(text, set);
    state.PauseTiming();
    // The first run's figure: later runs reuse the memory freed before them.
    if (peakKB == 0) peakKB = BenchFEAKB("VmHWM:") - before;
    if (!set) {
      state.SkipWithError(("the text did not compile: " + error).c_str());
      return;
    }
    classes = set->fGlyphClasses.Count();
    set.reset();
    state.ResumeTiming();
  }
  state.counters["classes"] = classes;
  state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024;
  // The token list the parser walks, one object per token, is most of it.
  TTokenList<TFEAToken> tokens;
  TFEATokenizer().Tokenize(text, tokens);
  state.counters["tokens"] = tokens.Count();
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CompileFEA)->Unit(benchmark::kMillisecond)->Iterations(3);

// The oversized inputs the compiler refuses once its budgets are passed:
// 0, a class doubled thirty times (a billion glyphs if expanded); 1, a
// range whose loop spans a billion names; 2, an include file of 100 MB.
// Time to the located error and the peak memory the compilation adds.
void BM_CompileFEAOversized(benchmark::State& state) {
  TFontContainer font;
  font.BeginUpdate();
  for (const std::string& name : BenchFEANames()) font.AddGlyph()->SetName(name);
  font.AddGlyph()->SetName("g000000001");
  font.AddGlyph()->SetName("g999999999");
  font.EndUpdate(false);
  const std::string folder = test::MakeScratchFolder("bench-fea-oversized");
  std::string text;
  switch (state.range(0)) {
    case 0:
      text = "@A0 = [a b];\n";
      for (int i = 1; i <= 30; ++i)
        text += "@A" + std::to_string(i) + " = [@A" + std::to_string(i - 1) + " @A" + std::to_string(i - 1) + "];\n";
      break;
    case 1: text = "@B = [g000000001 - g999999999];\n"; break;
    default: {
      std::ofstream big(folder + "/big.fea", std::ios::binary);
      const std::string line = "@x = [a b c d e f];\n";
      for (size_t written = 0; written < (size_t{100} << 20); written += line.size()) big << line;
      text = "languagesystem DFLT dflt;\ninclude(big.fea);\n";
    }
  }
  long peakKB = 0;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = BenchFEAKB("VmRSS:");
    state.ResumeTiming();
    TFEACompiler compiler(&font.GetFeatureSet());
    compiler.fFontContainer = &font;
    compiler.fFEAPath = folder + "/";
    error.clear();
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aText, int32_t, int32_t) {
      if (aLevel == TCompilerMessageLevel::cmlError && error.empty()) error = aText;
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(text, set);
    state.PauseTiming();
    peakKB = std::max(peakKB, BenchFEAKB("VmHWM:") - before);
    if (set || error.empty()) {
      state.SkipWithError("the oversized text was not refused");
      return;
    }
    state.ResumeTiming();
  }
  state.SetLabel(error.substr(0, 60));
  state.counters["peak_MB"] = static_cast<double>(peakKB) / 1024;
}
BENCHMARK(BM_CompileFEAOversized)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FeaLibParser(benchmark::State& state) {
  const std::string folder = test::MakeScratchFolder("bench-fea");
  std::string names;
  for (const std::string& name : BenchFEANames()) names += name + "\n";
  test::WriteFileText(folder + "/names.txt", names);
  test::WriteFileText(folder + "/bench.fea", BenchFEAText(10));
  const std::vector<double> figures = bench::TimePeer(state, "bench_fea_peer.py",
                                                      {folder + "/names.txt", folder + "/bench.fea"},
                                                      "feaLib's parser did not run");
  if (figures.size() > 2) {
    state.counters["classes"] = figures[1];
    state.counters["peak_MB"] = figures[2] / 1024;
  }
}
BENCHMARK(BM_FeaLibParser)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
