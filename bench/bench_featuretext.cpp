// Tokenizing OTLFD text of 2 and 20 MB (lookups of substitutions and kerning
// pairs with comments and quoted names); the complexity fit shows that each
// token step costs constant time. fontTools' feature-file lexer over about
// 20 MB of the same statements in feature-file syntax is timed in the same
// run (bench_featuretext_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "featurecode/otlfdtokenizer.h"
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
BENCHMARK(BM_TokenizeOTLFD)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FeaLibLexer(benchmark::State& state) {
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_featuretext_peer.py", {"20"}, "fontTools' lexer did not run");
  if (figures.size() > 1) state.counters["tokens"] = figures[1];
}
BENCHMARK(BM_FeaLibLexer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
