// Overlap removal: of every glyph of a font as it stands (total time, time
// per glyph, the glyphs that failed and those that ran out of time), and of
// glyphs united with a copy of themselves moved by (37, 23), timed per glyph
// beside python3-fontforge's removeOverlap on the same glyphs in the same run
// (bench_boolean_peer.py; its counters are peer_*).
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/contourmsi.h"
#include "geometryoutlines.h"

namespace {

using vf::bench::Glyph;
using vf::bench::ReadPoints;

// The glyph file is read before the timed loop, so a pass times the unions and the building of
// their pointer lists, but not the parsing.
void RemoveOverlapOfFont(benchmark::State& state, const std::string& aFont) {
  const std::string path = vf::bench::OutlineFile(1000000, "allpoints", aFont);
  if (path.empty()) {
    state.SkipWithError("the outlines could not be read");
    return;
  }
  const std::vector<Glyph> glyphs = ReadPoints(path);
  int failed = 0, timeouts = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counters describe one run over the font and not a sum over the
    // iterations.
    failed = timeouts = 0;
    for (const Glyph& g : glyphs) {
      std::vector<const vf::TContour*> refs;
      for (const auto& c : g) refs.push_back(c.get());
      const vf::TBooleanResult r = vf::RunBooleanOperation(refs, vf::TMSIOperation::opUnion, 0);
      if (!r.Succeeded()) {
        ++failed;
        // A timeout is a failure whose message carries this code, so timeouts is a subset of
        // failed and must not be added to it.
        if (r.Message.find("E8140") != std::string::npos) ++timeouts;
      }
      benchmark::DoNotOptimize(r.Contours.data());
    }
  }
  state.counters["glyphs"] = double(glyphs.size());
  state.counters["failed"] = failed;
  state.counters["timeouts"] = timeouts;
  // The rate is glyphs times iterations over the elapsed time, and kInvert turns it into seconds
  // per glyph: 1,000 glyphs in a 2 s pass give 500 per second, shown as 0.002.
  state.counters["per_glyph"] =
      benchmark::Counter(double(glyphs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same shift goes to the peer as decimal text (std::to_string gives 37.000000), so both sides
// unite the same shapes.
constexpr double kShiftX = 37, kShiftY = 23;

void RemoveOverlapWithShiftedCopy(benchmark::State& state, const std::string& aFont, int aStride, int aMaxGlyphs) {
  const std::string path = vf::bench::GlyphPointsFile(aFont, aStride);
  if (path.empty()) {
    state.SkipWithError("the outlines could not be read");
    return;
  }
  std::vector<Glyph> glyphs = ReadPoints(path);
  if (int(glyphs.size()) > aMaxGlyphs) glyphs.resize(size_t(aMaxGlyphs));
  for (Glyph& g : glyphs) {
    // The count is taken before the copies are appended. With g.size() in the loop condition each
    // new copy would be copied in turn and the loop would not end. A glyph of 3 contours ends with
    // 6, the originals first.
    const size_t n = g.size();
    for (size_t i = 0; i < n; ++i) {
      auto copy = std::make_unique<vf::TContour>(g[i]->BezierCurve());
      copy->Assign(*g[i]);
      copy->MovePoints(kShiftX, kShiftY);
      g.push_back(std::move(copy));
    }
  }
  int failed = 0;
  double total = 0, slowest = 0;
  for (auto _ : state) {
    failed = 0;
    total = slowest = 0;
    for (const Glyph& g : glyphs) {
      std::vector<const vf::TContour*> refs;
      for (const auto& c : g) refs.push_back(c.get());
      // The clock starts after the pointer list is built, so ms_per_glyph and slowest_ms hold the
      // union alone, while the benchmark's own time also includes the list.
      const auto start = std::chrono::steady_clock::now();
      const vf::TBooleanResult r = vf::RunBooleanOperation(refs, vf::TMSIOperation::opUnion, 0);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      total += ms;
      slowest = std::max(slowest, ms);
      if (!r.Succeeded()) ++failed;
      benchmark::DoNotOptimize(r.Contours.data());
    }
  }
  // The peer on the same glyphs, in the same run.
  const std::string script = std::string(VF_SOURCE_DIR) + "/bench/bench_boolean_peer.py";
  const std::string peerOut = path + ".peer";
  // The peer runs after the timed loop, so its time stays out of ours. It gets the file without
  // the shifted copies, along with the shift and the glyph count left after the cap. If it fails,
  // the function returns before any counter is set.
  if (!vf::bench::RunToFile({"/usr/bin/python3", script, path, std::to_string(kShiftX), std::to_string(kShiftY),
                             std::to_string(glyphs.size())},
                            peerOut)) {
    state.SkipWithError("python3-fontforge did not run");
    return;
  }
  std::ifstream peer(peerOut);
  double peerGlyphs = 0, peerSeconds = 0, peerSlowest = 0;
  // The order is fixed: glyph count, total seconds, slowest glyph. The total is converted to
  // milliseconds below, the slowest is shown as read. If nothing can be read the values stay 0,
  // and the check on peerGlyphs avoids a division by zero.
  peer >> peerGlyphs >> peerSeconds >> peerSlowest;
  state.counters["glyphs"] = double(glyphs.size());
  state.counters["failed"] = failed;
  state.counters["ms_per_glyph"] = glyphs.empty() ? 0 : total / double(glyphs.size());
  state.counters["slowest_ms"] = slowest;
  state.counters["peer_glyphs"] = peerGlyphs;
  state.counters["peer_ms_per_glyph"] = peerGlyphs > 0 ? peerSeconds * 1000 / peerGlyphs : 0;
  state.counters["peer_slowest_ms"] = peerSlowest;
}

BENCHMARK_CAPTURE(RemoveOverlapOfFont, Ideographic, std::string(vf::bench::kBenchFont))
    ->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(RemoveOverlapOfFont, NotoSerif, std::string("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"))
    ->Unit(benchmark::kSecond)->Iterations(1);
// Every glyph of Noto Sans; every 21st of Noto Sans CJK JP, the first 3,000 of them.
BENCHMARK_CAPTURE(RemoveOverlapWithShiftedCopy, NotoSans, std::string("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"), 1, 1000000)
    ->Unit(benchmark::kSecond)->Iterations(1);
// A stride of 21 over 65,535 glyphs leaves at most 3,121, so the cap of 3,000 can cut the tail.
BENCHMARK_CAPTURE(RemoveOverlapWithShiftedCopy, NotoSansCJK, std::string("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"), 21, 3000)
    ->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
