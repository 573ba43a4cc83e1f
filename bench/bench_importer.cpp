// Opening whole fonts through the importer: member 0 of Noto Sans CJK
// (65,535 CFF glyphs) and unifont.otf (57,088 CFF glyphs), from the file's
// bytes in memory to a filled font container. fontTools opening the same
// font and decompiling every table and charstring is timed in the same run
// (bench_importer_peer.py, manual time) as the peer's figure.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <string>
#include <vector>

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
  state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_ImportFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FontToolsDecompileFont(benchmark::State& state) {
  const TBenchFont& f = kFonts[state.range(0)];
  state.SetLabel(f.Path);
  for (auto _ : state) {
    const test::TProcessResult r = test::RunProcess({test::DebianPython(),
                                                     std::string(VF_SOURCE_DIR) + "/bench/bench_importer_peer.py",
                                                     f.Path, std::to_string(f.Member)});
    if (r.ExitCode != 0) {
      state.SkipWithError("fontTools could not decompile the font");
      return;
    }
    state.SetIterationTime(std::stod(r.Output));
  }
}
BENCHMARK(BM_FontToolsDecompileFont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
