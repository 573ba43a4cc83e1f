// Tokenizing OTLFD text of 2 and 20 MB (lookups of substitutions and kerning
// pairs with comments and quoted names); the complexity fit shows that each
// token step costs constant time. Compiling a valid script of 100 KB and
// 1 MB (lookups, features calling them) shows the compiler's cost per byte.
// fontTools' feature-file lexer over about 20 MB of the same statements in feature-file syntax is timed in the same
// run (bench_featuretext_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "featurecode/otlfdcompiler.h"
#include "featurecode/otlfdtokenizer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "benchpeer.h"

namespace {

using namespace vf;

std::string OTLFDText(size_t aMegabytes) {
  std::string text;
  text.reserve(aMegabytes * 1000000 + 512);
  for (int n = 0; text.size() < aMegabytes * 1000000; ++n) {
    const std::string i = std::to_string(n);
    text += "# block " + i + "\r\nlookup liga" + i + " sub {\r\n  lookupflags IgnoreMarks;\r\n  f i -> f_i;\r\n"
            "  [a b c.sc] -> [a.alt b.alt uni0063];\r\n}\r\nlookup kern" + i + " pos {\r\n  T o <-" +
            std::to_string(n % 100) + ">;\r\n  @caps @round <0 0 -" + std::to_string(n % 50) +
            " 0>;\r\n}\r\n// names\r\nfeature ss01 \"Set " + i + "\" { lookup liga" + i + "; }\r\n";
  }
  return text;
}

void BM_TokenizeOTLFD(benchmark::State& state) {
  const std::string text = OTLFDText(static_cast<size_t>(state.range(0)));
  int64_t tokens = 0;
  // One untimed pass first: the timed ones run on memory the process has
  // touched before, at both sizes (the first use of fresh pages is the
  // kernel's work, not the tokenizer's).
  {
    TTokenList<TOTLFDToken> list;
    TOTLFDTokenizer().Tokenize(text, list);
  }
  for (auto _ : state) {
    TTokenList<TOTLFDToken> list;
    TOTLFDTokenizer().Tokenize(text, list);
    tokens = list.Count();
    state.PauseTiming();  // freeing the list is not tokenizing
    list.Clear();
    state.ResumeTiming();
  }
  state.SetComplexityN(tokens);
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_TokenizeOTLFD)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->MinTime(3);

// A valid OTLFD script of about aKilobytes: four classes, then per block a
// ligature lookup, a single substitution of classes, a kerning lookup and a
// feature that calls the three. With aForward the features come first, each
// block's feature before its lookups: every lookup is then declared after a
// reference to it.
std::string OTLFDScript(size_t aKilobytes, bool aForward = false) {
  std::string text = "class @caps [A B C];\nclass @round [o c e];\nclass @low [a b c.sc];\nclass @alt [a.alt b.alt uni0063];\n";
  text.reserve(aKilobytes * 1000 + 512);
  for (int n = 0; text.size() < aKilobytes * 1000; ++n) {
    const std::string i = std::to_string(n);
    const std::string feature =
        "feature f" + i + " ss01 { lookup liga" + i + "; lookup alt" + i + "; lookup kern" + i + "; }\n";
    if (aForward) text += feature;
    text += "# block " + i + "\nlookup liga" + i + " {\n  lookupflags IgnoreMarks;\n  sub f i -> f_i;\n}\nlookup alt" + i +
            " {\n  sub @low -> @alt;\n}\nlookup kern" + i + " {\n  pos T o <-" + std::to_string(n % 100 + 1) +
            ">;\n  pos @caps @round <0 0 -" + std::to_string(n % 50 + 1) + " 0>;\n}\n";
    if (!aForward) text += feature;
  }
  return text;
}

// The whole compilation of that script into a new feature set over a small
// font: tokenizing, parsing (names looked up, duplicates checked) and the
// checks after it. The second argument 0 turns the hints off: the script's
// blocks repeat the same lookups, and each identical lookup is hinted with
// every earlier one of its kind, so with hints the messages alone grow with
// the square of the blocks. A third argument of 1 puts each feature before
// its lookups (forward references, which the lookups' declarations
// resolve).
void BM_CompileOTLFD(benchmark::State& state) {
  const std::string text = OTLFDScript(static_cast<size_t>(state.range(0)), state.range(2) != 0);
  const bool hints = state.range(1) != 0;
  TFontContainer font;
  font.FontMasters().AddDefault();
  font.BeginUpdate();
  for (const char* name : {".notdef", "A", "B", "C", "T", "a", "b", "c", "e", "f", "i", "o", "f_i", "c.sc", "a.alt",
                           "b.alt", "uni0063"})
    font.AddGlyph()->SetName(name);
  font.EndUpdate(false);
  int64_t lookups = 0;
  const auto compile = [&] {
    TOTLFDCompiler compiler(&font.GetFeatureSet());
    if (!hints) compiler.SetBaseOptions(compiler.BaseOptions().Exclude(TBaseCompilerOption::bcoOutputHints));
    std::string messages;
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                       int32_t aCol) {
      if (aLevel == TCompilerMessageLevel::cmlError && messages.size() < 400)
        messages += FormatCompilerMessage(aLevel, aMessage, aLine, aCol) + "\n";
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(text, set);
    if (!set) {
      std::fprintf(stderr, "%s", messages.c_str());
      state.SkipWithError("the script did not compile");
    }
    lookups = set ? set->fLookups.Count() : 0;
    return set;
  };
  compile();  // untimed, as above
  for (auto _ : state) {
    std::unique_ptr<TOpenTypeFeatureSet> set = compile();
    state.PauseTiming();  // freeing the feature set is not compiling
    set.reset();
    state.ResumeTiming();
  }
  state.counters["lookups"] = static_cast<double>(lookups);
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
// At 100 KB, 1 MB and 10 MB, with and without hints (10 MB with hints would send
// about 1.5 billion hints, so it is left out); 1 and 10 MB of forward references.
BENCHMARK(BM_CompileOTLFD)
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_FeaLibLexer(benchmark::State& state) {
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_featuretext_peer.py", {"20"}, "fontTools' lexer did not run");
  if (figures.size() > 1) state.counters["tokens"] = figures[1];
}
BENCHMARK(BM_FeaLibLexer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
