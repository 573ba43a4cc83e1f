// The finer compatibility check of two masters, which compares every pair of
// contours point for point: the glyph with the most contours against a
// slightly moved copy of itself (Cuneiform: 73 contours; Tangut: 13).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "geometry/outlinecontours.h"
#include "geometryoutlines.h"

namespace {

void CompatibleExtendedOfLargestGlyph(benchmark::State& state, const std::string& aFont) {
  const std::string path = vf::bench::OutlineFile(1000000, "allpoints", aFont);
  if (path.empty()) {
    state.SkipWithError("the outlines could not be read");
    return;
  }
  const std::vector<vf::bench::Glyph> glyphs = vf::bench::ReadPoints(path);
  const auto largest = std::max_element(glyphs.begin(), glyphs.end(),
                                        [](const auto& a, const auto& b) { return a.size() < b.size(); });
  if (largest == glyphs.end()) {
    state.SkipWithError("no glyphs");
    return;
  }
  vf::TOutlineContours master, moved;
  int points = 0;
  for (const auto& c : *largest) {
    master.AddDuplicateFrom(*c);
    vf::TContour* m = moved.AddDuplicateFrom(*c);
    for (int32_t i = 0; i < m->Count(); ++i) {  // a second master: shifted, each point a little apart
      (*m)[i]->Coordinate.X += 7 + std::sin(i) * 2;
      (*m)[i]->Coordinate.Y += 4 + std::cos(i) * 2;
    }
    points += c->Count();
  }
  vf::TInterpolationIssuesExtended issues;
  for (auto _ : state) {
    issues = master.CompatibleExtended(moved);
    benchmark::DoNotOptimize(issues);
  }
  state.counters["contours"] = double(master.Count());
  state.counters["points"] = points;
  state.counters["issues"] = double(issues.Bits());
}
BENCHMARK_CAPTURE(CompatibleExtendedOfLargestGlyph, Cuneiform,
                  std::string("/usr/share/fonts/truetype/noto/NotoSansCuneiform-Regular.ttf"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompatibleExtendedOfLargestGlyph, Tangut, std::string(vf::bench::kBenchFont))
    ->Unit(benchmark::kMillisecond);

}  // namespace
