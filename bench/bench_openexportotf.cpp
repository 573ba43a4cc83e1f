// Member 0 of Noto Sans CJK (65,535 CFF glyphs) opened from the file and
// written as a .otf file with CFF outlines, the container freed again: the
// whole of what a conversion does. In the same run fontTools opens the
// member, decompiles every table and saves it, and FontForge opens it and
// generates a .otf (bench_exporter_peer.py, manual time). A peer's figure
// counts only when its file holds at least the glyphs ours does; otherwise
// the run says that the peer cannot do this work. Every side reports the
// glyphs of the file it wrote, and ours its peak resident size (peak_kb).
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <cstdint>
#include <string>
#include <vector>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;

const char* const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The glyph count of an sfnt file (maxp's numGlyphs); -1 when the file has none.
int SfntGlyphCount(const std::string& aPath) {
  const std::vector<uint8_t> b = test::ReadFileBytes(aPath);
  const auto u16 = [&](size_t at) { return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : -1; };
  const auto u32 = [&](size_t at) {
    return at + 4 <= b.size() ? (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3] : 0u;
  };
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * size_t(i);
    if (entry + 16 <= b.size() && std::string(b.begin() + entry, b.begin() + entry + 4) == "maxp")
      return u16(u32(entry + 8) + 4);
  }
  return -1;
}

// The glyphs of our own file, for the peers' check.
int gOurGlyphs = -1;

void BM_OpenExportOtfFile(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 opened and written as .otf");
  if (test::ReadFileBytes(kFont).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  const test::TScratch scratch("bench_openexportotf_ours");
  const std::string out = scratch.fPath + "/out.otf";
  for (auto _ : state) {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(kFont, 0);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = true;
    options.ExistingFiles = TExistingFileAction::efaOverwrite;
    TOpenTypeExporter(font, options, nullptr, TExportSource::esGivenUp).ExportToFile(out);
  }
  gOurGlyphs = SfntGlyphCount(out);
  state.counters["glyphs"] = gOurGlyphs;
  state.counters["bytes"] = static_cast<double>(test::ReadFileBytes(out).size());
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_OpenExportOtfFile)->Unit(benchmark::kMillisecond)->Iterations(1);

// Times the peer command (its output's last line is its seconds) writing
// aOut, and checks the glyphs of what it wrote against ours.
void TimePeerWriting(benchmark::State& state, const std::vector<std::string>& aCommand, const std::string& aOut) {
  bench::TimePeerCommand(state, aCommand);
  if (state.error_occurred()) return;
  const int glyphs = SfntGlyphCount(aOut);
  state.counters["glyphs"] = glyphs;
  if (gOurGlyphs > 0 && glyphs < gOurGlyphs)
    state.SkipWithError(("the peer cannot do this work: its file holds " + std::to_string(glyphs) +
                         " glyphs, ours " + std::to_string(gOurGlyphs))
                            .c_str());
}

void BM_FontToolsOpenSaveOtf(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0, decompiled and saved (CFF)");
  const test::TScratch scratch("bench_openexportotf_fonttools");
  const std::string out = scratch.fPath + "/out.otf";
  TimePeerWriting(state,
                  {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fonttools",
                   kFont, "0", out},
                  out);
}
BENCHMARK(BM_FontToolsOpenSaveOtf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FontForgeGenerateOtf(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 generated as .otf");
  const test::TScratch scratch("bench_openexportotf_fontforge");
  const std::string out = scratch.fPath + "/out.otf";
  TimePeerWriting(state,
                  {"/usr/bin/fontforge", "-quiet", "-lang=py", "-script",
                   std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fontforge", kFont, "0", out},
                  out);
}
BENCHMARK(BM_FontForgeGenerateOtf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
