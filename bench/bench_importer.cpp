// Opening whole fonts through the importer: member 0 of Noto Sans CJK
// (65,535 CFF glyphs) and unifont.otf (57,088 CFF glyphs), from the file's
// bytes in memory to a filled font container, the container freed again.
// fontTools opening the same font and decompiling every table and
// charstring is timed in the same run (bench_importer_peer.py, manual time)
// as the peer's figure; both report their peak resident size (peak_kb). The
// peer's figure counts only when it read as many glyphs as we did.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <map>
#include <string>
#include <vector>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;

struct TBenchFont {
  const char* Path;
  int Member;
};

// The glyphs our importer read, by font, for the peer's check.
std::map<int64_t, int> gOurGlyphs;

const TBenchFont kFonts[] = {{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
                             {"/usr/share/fonts/opentype/unifont/unifont.otf", 0}};

void BM_ImportFont(benchmark::State& state) {
  const TBenchFont& f = kFonts[state.range(0)];
  state.SetLabel(f.Path);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(f.Path);
  if (bytes.empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  int glyphs = 0;
  for (auto _ : state) {
    TFontContainer font;
    TOpenTypeImporter importer(font);
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    importer.ImportFromStream(stream, TImportContext::Normal, f.Member);
    glyphs = font.Count();
  }
  gOurGlyphs[state.range(0)] = glyphs;
  state.counters["glyphs"] = glyphs;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_ImportFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FontToolsDecompileFont(benchmark::State& state) {
  const TBenchFont& f = kFonts[state.range(0)];
  state.SetLabel(f.Path);
  const std::vector<double> figures = bench::TimePeer(state, "bench_importer_peer.py",
                                                      {f.Path, std::to_string(f.Member)},
                                                      "fontTools could not decompile the font");
  if (figures.size() < 3) return;
  state.counters["peak_kb"] = figures[1];
  state.counters["glyphs"] = figures[2];
  const auto ours = gOurGlyphs.find(state.range(0));
  if (ours != gOurGlyphs.end() && ours->second != static_cast<int>(figures[2]))
    state.SkipWithError("fontTools cannot do this work: it read another number of glyphs");
}
BENCHMARK(BM_FontToolsDecompileFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The TrueType side: Noto Sans (3,317 glyphs), DejaVu Sans (6,253 glyphs)
// and Noto Sans Sign Writing (37,886 glyphs) opened from their files, the
// container freed again, as the open half of bench_exporter's .ttf figures.
void BM_ImportTrueType(benchmark::State& state, const char* aPath) {
  state.SetLabel(aPath);
  if (test::ReadFileBytes(aPath).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  int glyphs = 0;
  for (auto _ : state) {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(aPath, 0);
    glyphs = font.Count();
  }
  state.counters["glyphs"] = glyphs;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK_CAPTURE(BM_ImportTrueType, NotoSans, "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf")
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ImportTrueType, DejaVuSans, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ImportTrueType, NotoSansSignWriting,
                  "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf")
    ->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
