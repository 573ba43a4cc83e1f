// vf-fea: the FEA compiler driven from the command line, for integration
// tests.
//
//   vf-fea check FONT FILE.fea
//   vf-fea build FONT FILE.fea OUT
//   vf-fea write FONT OUT.fea
//
// Reads FONT through the importer and compiles FILE.fea (UTF-8) as a
// script against it on the compiler thread, run in this thread; include
// files are looked for beside FILE.fea. Prints every message as
// "line:col: level: text" (0:0 for a message without a position) and then
// "status: succeeded", "failed" or "cancelled". build then puts the
// compiled set in place of the font's own and exports the font to OUT
// (TrueType outlines, the glyph names and all glyphs kept). Exits with 0 only when the
// compilation (and the export) succeeded, 1 otherwise and 2 for a wrong
// command line. Its
// last line on standard error is "peak: N KB", the process's own peak
// resident size (VmHWM), which the parent's wait cannot tell apart from its
// own resident size when the child stays smaller.
//
// write reads FONT the same way and writes its feature set as FEA to
// OUT.fea; the writer's warnings go to standard error, one a line, each
// behind "warning: ".
//
// check-otlfd, build-otlfd and write-otlfd do the same in the program's own
// feature language, check-volt, build-volt and write-volt with VOLT
// projects; the text is UTF-8 either way. export reads FONT and exports it
// as build does, with its own feature set, to compare builds against.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "featurecode/opentypecompilerthread.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "foundation/textlines.h"
#include "foundation/threadex.h"
#include "layout/opentypefeatureset.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "variation/fontmasters.h"

namespace {

using namespace vf;

const char* VfFeaLevelName(TCompilerMessageLevel aLevel) {
  switch (aLevel) {
    case TCompilerMessageLevel::cmlInfo: return "info";
    case TCompilerMessageLevel::cmlHint: return "hint";
    case TCompilerMessageLevel::cmlWarning: return "warning";
    case TCompilerMessageLevel::cmlError: return "error";
    case TCompilerMessageLevel::cmlStatus: return "status";
    default: return "custom";
  }
}

const char* VfFeaStatusName(TCompileStatus aStatus) {
  switch (aStatus) {
    case TCompileStatus::csSucceeded: return "succeeded";
    case TCompileStatus::csFailed: return "failed";
    case TCompileStatus::csCancelled: return "cancelled";
    default: return "init";
  }
}

// Exports the font to aOut as build does: TrueType outlines, the glyph
// names and all glyphs kept.
void VfFeaExport(TFontContainer& aFont, const std::string& aOut) {
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;
  options.ExportOption = TGlyphExportOption::eoDesktop;
  // The font keeps all its glyphs, as the compiled tables may name any.
  AppSettings().FontExportExcludeUnusedGlyphs = false;
  // The font is given up: the export prepares its model in it, not in a copy.
  TOpenTypeExporter(aFont, options, aFont.FontMasters().DefaultMaster(), TExportSource::esGivenUp).ExportToFile(aOut);
}

// aOut empty: check only.
int VfFeaCompile(TOpenTypeCompilerType aType, const std::string& aFont, const std::string& aFile,
                 const std::string& aOut) {
  // The font is never freed: the process ends after this, and the system
  // takes its memory back at once, where freeing the model piece by piece
  // would cost a good part of a build's time. It stays reachable from here.
  static TFontContainer* const kept = new TFontContainer;
  TFontContainer& font = *kept;
  TOpenTypeImporter(font).ImportFromFile(aFont, 0);
  std::string text;
  {
    // The text with its lines ended by LF, as the lines of the file joined.
    TMemoryStream file;
    file.LoadFromFile(aFile);
    text = ReadTextWithLineFeeds(file, TTextDefaultEncoding::tdeUtf8);
  }
  std::string folder = std::filesystem::absolute(aFile).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder.push_back('/');

  auto thread = TThreadEx::New<TOpenTypeCompilerThread>(&font.GetFeatureSet(), &font);
  thread->fCompilerAction = TCompilerAction::caCompileScript;
  thread->fCompilerType = aType;
  thread->fScript = std::move(text);
  thread->fFEAPath = folder;
  thread->fOnMessage = [](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
    std::printf("%d:%d: %s: %s\n", aLine, aCol, VfFeaLevelName(aLevel), aMessage.c_str());
  };
  thread->ExecuteDirect();
  const TCompileStatus status = thread->CompilerStatus();
  std::printf("status: %s\n", VfFeaStatusName(status));
  if (status != TCompileStatus::csSucceeded) return 1;
  if (aOut.empty()) return 0;
  std::unique_ptr<TOpenTypeFeatureSet> compiled = thread->TakeFeatureSetOutput();
  thread.reset();  // closes the font's update bracket
  ApplyStagedFeatureSet(font, std::move(compiled));  // the font takes it over
  VfFeaExport(font, aOut);
  std::printf("written: %s\n", aOut.c_str());
  return 0;
}

int VfFeaPlainExport(const std::string& aFont, const std::string& aOut) {
  static TFontContainer* const kept = new TFontContainer;  // never freed, as in VfFeaCompile
  TOpenTypeImporter(*kept).ImportFromFile(aFont, 0);
  VfFeaExport(*kept, aOut);
  std::printf("written: %s\n", aOut.c_str());
  return 0;
}

int VfFeaWrite(TOpenTypeCompilerType aType, const std::string& aFont, const std::string& aOut) {
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(aFont, 0);
  std::string warnings;
  const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(
      aType, font.GetFeatureSet(), std::filesystem::path(aFont).filename().string(), "",
      &warnings);
  std::ofstream out(aOut, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: can not be written\n", aOut.c_str());
    return 1;
  }
  size_t start = 0;
  while (start < warnings.size()) {
    size_t end = warnings.find('\n', start);
    if (end == std::string::npos) end = warnings.size();
    std::fprintf(stderr, "warning: %s\n", warnings.substr(start, end - start).c_str());
    start = end + 1;
  }
  std::printf("written: %s\n", aOut.c_str());
  return 0;
}

void VfFeaReportPeak() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::fprintf(stderr, "peak: %ld KB\n", std::stol(line.substr(6)));
}

}  // namespace

int main(int argc, char** argv) {
  vf::TMainThreadQueue::SetMainThread();
  std::string command = argc > 1 ? argv[1] : "";
  vf::TOpenTypeCompilerType type = vf::TOpenTypeCompilerType::octFEA;
  for (const auto& [suffix, language] : {std::pair{"-otlfd", vf::TOpenTypeCompilerType::octOTLFD},
                                         std::pair{"-volt", vf::TOpenTypeCompilerType::octVOLT}}) {
    const std::string tail = suffix;
    if (command.size() > tail.size() && command.compare(command.size() - tail.size(), tail.size(), tail) == 0) {
      command.resize(command.size() - tail.size());
      type = language;
    }
  }
  if (!((argc == 4 && (command == "check" || command == "write" || command == "export")) ||
        (argc == 5 && command == "build"))) {
    std::fprintf(stderr, "usage: vf-fea check FONT FILE.fea\n       vf-fea build FONT FILE.fea OUT\n"
                         "       vf-fea write FONT OUT.fea\n       vf-fea export FONT OUT\n"
                         "       (check-otlfd, build-otlfd, write-otlfd, check-volt, build-volt, write-volt alike)\n");
    return 2;
  }
  int exitCode = 1;
  try {
    exitCode = command == "write"    ? VfFeaWrite(type, argv[2], argv[3])
               : command == "export" ? VfFeaPlainExport(argv[2], argv[3])
                                     : VfFeaCompile(type, argv[2], argv[3], argc == 5 ? argv[4] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  VfFeaReportPeak();
  return exitCode;
}
