// A full export of member 0 of Noto Sans CJK (65,535 CFF glyphs) through the
// export sequence into a memory stream, as TrueType outlines (the cubic
// outlines made quadratic, every table built, the sfnt container written),
// from a font container opened once, and the member opened and written with
// CFF outlines, as the fontTools peer does. In the same run fontTools opens the
// member, decompiles it and saves it, and FontForge opens it and generates a
// .ttf (bench_exporter_peer.py, manual time), as the peers' figures. The
// WOFF2 of the member is timed the same way: our web export (the export
// sequence, then the WOFF2 writer) beside fontTools' and FontForge's.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;

const char* const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TFontContainer* Source() {
  static std::unique_ptr<TFontContainer> font = [] {
    auto f = std::make_unique<TFontContainer>();
    TOpenTypeImporter(*f).ImportFromFile(kFont, 0);
    return f;
  }();
  return font.get();
}

void BM_ExportFont(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as .ttf");
  if (test::ReadFileBytes(kFont).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  TFontContainer& font = *Source();
  int64_t size = 0;
  for (auto _ : state) {
    TCustomTTFExportOptions options;
    options.IncludeHinting = TTTFEIncludeHinting::tsvDefault;
    TOpenTypeExporter exporter(font, options, nullptr);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    size = stream.Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ExportFont)->Unit(benchmark::kMillisecond)->Iterations(2);

// The whole of what the fontTools peer does: the member opened from the file,
// then written again with CFF outlines.
void BM_OpenExportOtf(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 opened and written as .otf");
  if (test::ReadFileBytes(kFont).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  int64_t size = 0;
  for (auto _ : state) {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(kFont, 0);
    TCustomTTFExportOptions options;
    options.ExportAsCFF = true;
    TOpenTypeExporter exporter(font, options, nullptr);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    size = stream.Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_OpenExportOtf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  if (test::ReadFileBytes(kFont).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  TFontContainer& font = *Source();
  const test::TScratch scratch("bench_exporter_woff2");
  for (auto _ : state) {
    TCustomTTFExportOptions options;
    options.FontDestination = TFontDestination::fdWeb;
    options.WOFFVersions = 2;
    options.ExcludeLegacyFontData = options.ExcludeDSIG = true;
    options.ExistingFiles = TExistingFileAction::efaOverwrite;
    TOpenTypeExporter exporter(font, options, nullptr);
    exporter.ExportToFile(scratch.fPath + "/out.woff2");
  }
  state.counters["bytes"] = static_cast<double>(test::ReadFileBytes(scratch.fPath + "/out.woff2").size());
}
BENCHMARK(BM_ExportWoff2)->Unit(benchmark::kMillisecond)->Iterations(1);

void RunPeer(benchmark::State& state, const std::vector<std::string>& aCommand) {
  bench::TimePeerCommand(state, aCommand);
}

void BM_FontToolsSaveFont(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0, saved as it is (CFF)");
  const test::TScratch scratch("bench_exporter_fonttools");
  RunPeer(state, {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fonttools",
                  kFont, "0", scratch.fPath + "/out.otf"});
}
BENCHMARK(BM_FontToolsSaveFont)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FontForgeGenerateFont(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as .ttf");
  const test::TScratch scratch("bench_exporter_fontforge");
  RunPeer(state, {"/usr/bin/fontforge", "-quiet", "-lang=py", "-script",
                  std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fontforge", kFont, "0",
                  scratch.fPath + "/out.ttf"});
}
BENCHMARK(BM_FontForgeGenerateFont)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FontToolsWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  const test::TScratch scratch("bench_exporter_fonttools_woff2");
  RunPeer(state, {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fonttools",
                  kFont, "0", scratch.fPath + "/out.woff2"});
}
BENCHMARK(BM_FontToolsWoff2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FontForgeWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  const test::TScratch scratch("bench_exporter_fontforge_woff2");
  RunPeer(state, {"/usr/bin/fontforge", "-quiet", "-lang=py", "-script",
                  std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fontforge", kFont, "0",
                  scratch.fPath + "/out.woff2"});
}
BENCHMARK(BM_FontForgeWoff2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
