// Reading every GLIF file of the DejaVu Sans UFO (about 6,000 glyphs, made
// once by extractor and normalized) into a font: the glyph mapping, the GLIF
// files, the outlines built in dependency order and the anchors. ufoLib2
// loading the same UFO whole (every layer and glyph read, not lazily) is
// timed in the same run (bench_glif_peer.py, manual time) as the peer's
// figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "interchange/ufo/ufoimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace {

using namespace vf;

// The DejaVu Sans UFO, made on first use; empty when the peer failed.
const std::string& DejaVuUFO() {
  static const std::string ufo = [] {
    const std::string path = test::MakeScratchFolder("bench_glif") + "/DejaVuSans.ufo";
    const test::TProcessResult r =
        test::RunProcess({test::DebianPython(), std::string(VF_SOURCE_DIR) + "/tests/fixtures/ufo_peer.py", "make",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path});
    return r.ExitCode == 0 ? path : std::string();
  }();
  return ufo;
}

void BM_ReadGlifDejaVuSans(benchmark::State& state) {
  if (DejaVuUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  int glyphs = 0;
  for (auto _ : state) {
    TFontContainer font;
    TUFOReader reader(font, DejaVuUFO());
    font.BeginUpdate();
    reader.ReadGlyphMapping("glyphs");
    reader.ImportGlyphs();
    reader.ProcessAnchors();
    font.EndUpdate();
    glyphs = font.Count();
  }
  state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_ReadGlifDejaVuSans)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UfoLib2LoadDejaVuSans(benchmark::State& state) {
  if (DejaVuUFO().empty()) {
    state.SkipWithError("the UFO could not be made");
    return;
  }
  const std::vector<double> figures =
      bench::TimePeer(state, "bench_glif_peer.py", {DejaVuUFO()}, "ufoLib2 could not open the UFO");
  if (figures.size() > 1) state.counters["glyphs"] = figures[1];
}
BENCHMARK(BM_UfoLib2LoadDejaVuSans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
