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

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/woffimport.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "benchpeer.h"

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
    TOpenTypeExporter exporter(font, options, nullptr, TExportSource::esGivenUp);
    TMemoryStream stream;
    exporter.ExportToStream(stream);
    size = stream.Size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_OpenExportOtf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The options of a web export as WOFF2 alone.
TCustomTTFExportOptions WebOptions() {
  TCustomTTFExportOptions options;
  options.FontDestination = TFontDestination::fdWeb;
  options.WOFFVersions = 2;
  options.ExcludeLegacyFontData = options.ExcludeDSIG = true;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  return options;
}

void BM_ExportWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  if (test::ReadFileBytes(kFont).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  TFontContainer& font = *Source();
  const test::TScratch scratch("bench_exporter_woff2");
  for (auto _ : state) {
    TCustomTTFExportOptions options = WebOptions();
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

int SfntGlyphCount(const std::vector<uint8_t>& aFont);

// A peer's WOFF2 of the member counts only when it holds every glyph of the
// member (read back through our WOFF2 reader).
void CountPeerWoff2Glyphs(benchmark::State& state, const std::string& aWoff2) {
  int theirs = -1;
  try {
    TWOFFImporter importer;
    importer.LoadWOFFFromFile(aWoff2);
    TMemoryStream sfnt;
    importer.SaveTTFToStream(sfnt);
    theirs = SfntGlyphCount(sfnt.Bytes());
  } catch (const std::exception&) {
  }
  const int ours = Source()->GlyphCount();
  if (theirs < ours) {
    state.SkipWithError(
        ("the peer cannot do this work: it wrote " + std::to_string(theirs) + " glyphs of " + std::to_string(ours))
            .c_str());
    return;
  }
  state.counters["glyphs"] = theirs;
}

void BM_FontToolsWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  const test::TScratch scratch("bench_exporter_fonttools_woff2");
  RunPeer(state, {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fonttools",
                  kFont, "0", scratch.fPath + "/out.woff2"});
  if (!state.error_occurred()) CountPeerWoff2Glyphs(state, scratch.fPath + "/out.woff2");
}
BENCHMARK(BM_FontToolsWoff2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FontForgeWoff2(benchmark::State& state) {
  state.SetLabel(std::string(kFont) + " member 0 as WOFF2");
  const test::TScratch scratch("bench_exporter_fontforge_woff2");
  RunPeer(state, {"/usr/bin/fontforge", "-quiet", "-lang=py", "-script",
                  std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fontforge", kFont, "0",
                  scratch.fPath + "/out.woff2"});
  if (!state.error_occurred()) CountPeerWoff2Glyphs(state, scratch.fPath + "/out.woff2");
}
BENCHMARK(BM_FontForgeWoff2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The glyph count of an sfnt file (maxp.numGlyphs), or -1.
int SfntGlyphCount(const std::vector<uint8_t>& aFont) {
  const auto at16 = [&](size_t i) { return i + 2 <= aFont.size() ? (aFont[i] << 8) | aFont[i + 1] : -1; };
  const int tables = at16(4);
  for (int t = 0; t < tables; ++t) {
    const size_t record = 12 + 16 * static_cast<size_t>(t);
    if (record + 16 > aFont.size()) return -1;
    if (std::equal(aFont.begin() + static_cast<std::ptrdiff_t>(record),
                   aFont.begin() + static_cast<std::ptrdiff_t>(record) + 4, "maxp"))
      return at16((static_cast<size_t>(at16(record + 8)) << 16 | static_cast<size_t>(at16(record + 10))) + 4);
  }
  return -1;
}

// Noto Sans (3,317 glyphs) and Noto Sans Sign Writing (37,886 glyphs), both
// with TrueType outlines, opened and exported as .ttf, beside FontForge
// opening the same file and generating a .ttf. FontForge's figure counts
// only when its file has every glyph of the source.
const char* const kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char* const kSignWriting = "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf";

std::vector<uint8_t> OpenExportTtf(const char* aPath) {
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(aPath, 0);
  TCustomTTFExportOptions options;
  options.IncludeHinting = TTTFEIncludeHinting::tsvDefault;
  TOpenTypeExporter exporter(font, options, nullptr, TExportSource::esGivenUp);
  TMemoryStream stream;
  exporter.ExportToStream(stream);
  return stream.Bytes();
}

void BM_OpenExportTtf(benchmark::State& state, const char* aPath) {
  state.SetLabel(std::string(aPath) + " opened and written as .ttf");
  if (test::ReadFileBytes(aPath).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  std::vector<uint8_t> bytes;
  for (auto _ : state) bytes = OpenExportTtf(aPath);
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["glyphs"] = SfntGlyphCount(bytes);
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK_CAPTURE(BM_OpenExportTtf, NotoSans, kNotoSans)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenExportTtf, NotoSansSignWriting, kSignWriting)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenExportTtf, NotoSansCJK, kFont)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FontForgeGenerateTtf(benchmark::State& state, const char* aPath) {
  state.SetLabel(std::string(aPath) + " as .ttf");
  const std::vector<uint8_t> source = test::ReadFileBytes(aPath);
  if (source.empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  const test::TScratch scratch("bench_exporter_fontforge_ttf");
  const std::string out = scratch.fPath + "/out.ttf";
  long peak = 0;
  for (auto _ : state) {
    const test::TProcessResult r =
        test::RunProcess({"/usr/bin/fontforge", "-quiet", "-lang=py", "-script",
                          std::string(VF_SOURCE_DIR) + "/bench/bench_exporter_peer.py", "fontforge", aPath, "0", out});
    if (r.ExitCode != 0) {
      state.SkipWithError(("the peer failed: " + r.Errors.substr(0, 200)).c_str());
      return;
    }
    peak = r.PeakResidentKB;
    state.SetIterationTime(std::stod(r.Output.substr(r.Output.find_last_of('\n', r.Output.size() - 2) + 1)));
  }
  // FontForge adds its two standard glyphs (.null and nonmarkingreturn)
  // where the font has none of that name; fewer glyphs than the source's
  // would be a part of the work only.
  const int theirs = SfntGlyphCount(test::ReadFileBytes(out)), source_glyphs = SfntGlyphCount(source);
  if (theirs < source_glyphs) {
    state.SkipWithError(("the peer cannot do this work: it wrote " + std::to_string(theirs) + " glyphs of " +
                         std::to_string(source_glyphs)).c_str());
    return;
  }
  state.counters["glyphs"] = theirs;
  state.counters["source_glyphs"] = source_glyphs;
  state.counters["peak_kb"] = static_cast<double>(peak);
}
BENCHMARK_CAPTURE(BM_FontForgeGenerateTtf, NotoSans, kNotoSans)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_FontForgeGenerateTtf, NotoSansSignWriting, kSignWriting)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The same fonts opened and exported as web fonts (WOFF2), the figure beside
// woff2_compress converting the font file (bench_woff).
void BM_OpenExportWoff2(benchmark::State& state, const char* aPath) {
  state.SetLabel(std::string(aPath) + " opened and written as WOFF2");
  if (test::ReadFileBytes(aPath).empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  const test::TScratch scratch("bench_exporter_open_woff2");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  for (auto _ : state) {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(aPath, 0);
    TCustomTTFExportOptions options = WebOptions();
    TOpenTypeExporter exporter(font, options, nullptr, TExportSource::esGivenUp);
    exporter.ExportToFile(scratch.fPath + "/out.woff2");
  }
  state.counters["bytes"] = static_cast<double>(test::ReadFileBytes(scratch.fPath + "/out.woff2").size());
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK_CAPTURE(BM_OpenExportWoff2, NotoSans, kNotoSans)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenExportWoff2, NotoSansSignWriting, kSignWriting)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
