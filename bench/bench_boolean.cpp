// Overlap removal of every glyph of a font: total time, time per glyph, the
// glyphs that failed and those that ran out of time (counters).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/contourmsi.h"
#include "geometryoutlines.h"

namespace {

using vf::bench::Glyph;
using vf::bench::ReadPoints;

void RemoveOverlapOfFont(benchmark::State& state, const std::string& aFont) {
  const std::string path = vf::bench::OutlineFile(1000000, "allpoints", aFont);
  if (path.empty()) {
    state.SkipWithError("the outlines could not be read");
    return;
  }
  const std::vector<Glyph> glyphs = ReadPoints(path);
  int failed = 0, timeouts = 0;
  for (auto _ : state) {
    failed = timeouts = 0;
    for (const Glyph& g : glyphs) {
      std::vector<const vf::TContour*> refs;
      for (const auto& c : g) refs.push_back(c.get());
      const vf::TBooleanResult r = vf::RunBooleanOperation(refs, vf::TMSIOperation::opUnion, 0);
      if (!r.Succeeded()) {
        ++failed;
        if (r.Message.find("E8140") != std::string::npos) ++timeouts;
      }
      benchmark::DoNotOptimize(r.Contours.data());
    }
  }
  state.counters["glyphs"] = double(glyphs.size());
  state.counters["failed"] = failed;
  state.counters["timeouts"] = timeouts;
  state.counters["per_glyph"] =
      benchmark::Counter(double(glyphs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(RemoveOverlapOfFont, Ideographic, std::string(vf::bench::kBenchFont))
    ->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(RemoveOverlapOfFont, NotoSerif, std::string("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"))
    ->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
