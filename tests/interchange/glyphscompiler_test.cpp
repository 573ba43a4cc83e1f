// The Glyphs import on its worker: files and packages with progress, the
// compiler's messages on the main thread, Cancel; and the font controller's
// reading of Glyphs sources through the test driver, its exports shaped
// beside fontmake's build of the same source.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "font/fontcontainer.h"
#include "glyphspeer.h"
#include "interchange/glyphscompiler.h"
#include "interchange/programinterchangeformats.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

struct TGlyphsRun {
  std::unique_ptr<TGlyphsCompilerThread> Worker;
  std::vector<std::string> Messages;
  std::vector<int> Progress;
  std::vector<std::string> Titles;
  bool OffMainThread = false;
};

// Runs the program's Glyphs worker over the source; aAbortAt: the progress
// at which Cancel is pressed (-1: never).
TGlyphsRun RunGlyphsWorker(TFontContainer& aFont, const std::string& aSource, bool aPackage, int aAbortAt = -1) {
  TGlyphsRun run;
  TProgramInterchangeFormats formats;
  run.Worker = formats.NewGlyphsCompilerThread(aFont);
  run.Worker->fSource = aSource;
  run.Worker->fAsPackage = aPackage;
  const std::thread::id main = std::this_thread::get_id();
  run.Worker->OnMessage = [&run, main](TCompilerMessageKind aKind, const std::string& aText, uint32_t aLine,
                                       uint32_t aColumn) {
    if (std::this_thread::get_id() != main) run.OffMainThread = true;
    run.Messages.push_back(CompilerMessageText(aKind, aText, aLine, aColumn));
  };
  run.Worker->SetOnProgress([&run, aAbortAt](TProgressThreadEx* aSender, const std::string& aTitle, int aPercentage) {
    run.Progress.push_back(aPercentage);
    run.Titles.push_back(aTitle);
    if (aAbortAt >= 0 && aPercentage >= aAbortAt) aSender->Abort();
  });
  run.Worker->Start();
  run.Worker->WaitFor();
  return run;
}

TEST(GlyphsCompiler, FilesAndPackagesOpenOnTheWorker) {
  test::TScratch scratch("glyphs_worker");
  const std::string file = test::FixturePath("glyphs_layout_v3.glyphs");
  const std::string package = scratch.fPath + "/Layout.glyphspackage";
  ASSERT_EQ(test::RunGlyphsPeer({"package", file, package}).ExitCode, 0);
  TFontContainer reference;
  test::ImportGlyphsFile(reference, file);
  for (const auto& [source, asPackage] : {std::pair{file, false}, std::pair{package, true}}) {
    SCOPED_TRACE(source);
    TFontContainer font;
    const TGlyphsRun run = RunGlyphsWorker(font, source, asPackage);
    ASSERT_EQ(run.Worker->FinishedState(), TProgressThreadState::tfCompleted) << run.Worker->FinishedText();
    EXPECT_EQ(test::GlyphsGlyphData(font), test::GlyphsGlyphData(reference));
    ASSERT_FALSE(run.Progress.empty());
    EXPECT_TRUE(std::is_sorted(run.Progress.begin(), run.Progress.end()));
    // Loading, then the import's steps (reports pass on moves of more than
    // 4 points).
    EXPECT_EQ(run.Titles.front(), "Processing font data...");
    EXPECT_EQ(run.Titles.back(), "Parsing");
    EXPECT_GE(run.Progress.back(), 75);
    // Every message on the main thread; the output ends with the time and
    // the outcome.
    EXPECT_FALSE(run.OffMainThread);
    ASSERT_GE(run.Messages.size(), 2u);
    EXPECT_TRUE(std::regex_match(run.Messages[run.Messages.size() - 2],
                                 std::regex(R"(\[Hint\] : Elapsed time: \d\d:\d\d:\d\d\.\d\d\d)")))
        << run.Messages[run.Messages.size() - 2];
    EXPECT_EQ(run.Messages.back(), "[Hint] : Succeeded");
  }
}

TEST(GlyphsCompiler, CancelAndFailuresEndTheWorker) {
  TFontContainer font;
  const TGlyphsRun cancelled = RunGlyphsWorker(font, test::FixturePath("glyphs_inter_v3.glyphs"), false, 20);
  EXPECT_EQ(cancelled.Worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  EXPECT_EQ(static_cast<TGlyphsReaderThread&>(*cancelled.Worker).CompilerStatus(), TCompileStatus::csCancelled);
  ASSERT_FALSE(cancelled.Messages.empty());
  EXPECT_EQ(cancelled.Messages.back(), "[Hint] : Cancelled");
  EXPECT_FALSE(font.IsUpdating());

  // A package without fontinfo.plist, a file cut short: the error state
  // with the message; the syntax error also reached OnMessage.
  test::TScratch scratch("glyphs_worker_fail");
  fs::create_directories(scratch.fPath + "/Empty.glyphspackage");
  TFontContainer empty;
  const TGlyphsRun noInfo = RunGlyphsWorker(empty, scratch.fPath + "/Empty.glyphspackage", true);
  EXPECT_EQ(noInfo.Worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(noInfo.Worker->FinishedText().find("fontinfo.plist"), std::string::npos);
  const std::string cut = scratch.fPath + "/Cut.glyphs";
  test::WriteFileText(cut, "{\nunitsPerEm = 1000;\nfamilyName = x y;\n}");
  TFontContainer bad;
  const TGlyphsRun syntax = RunGlyphsWorker(bad, cut, false);
  EXPECT_EQ(syntax.Worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_NE(syntax.Worker->FinishedText().find("\";\" expected but \"y\" found"), std::string::npos);
  ASSERT_GE(syntax.Messages.size(), 3u);
  EXPECT_EQ(syntax.Messages[0], "[Error] (3: 16): Syntax error: \";\" expected but \"y\" found");
  EXPECT_EQ(syntax.Messages.back(), "[Hint] : Failed");
}

TEST(GlyphsCompiler, FeatureCodeThatDoesNotCompileIsReported) {
  // The import ends well; the feature code's errors reach OnMessage.
  test::TScratch scratch("glyphs_worker_fea");
  std::string source = test::FixtureText("glyphs_layout_v2.glyphs");
  source.replace(source.find("sub f i by f_i;"), 15, "sub f i by ;");
  const std::string file = scratch.fPath + "/Bad.glyphs";
  test::WriteFileText(file, source);
  TFontContainer font;
  const TGlyphsRun run = RunGlyphsWorker(font, file, false);
  ASSERT_EQ(run.Worker->FinishedState(), TProgressThreadState::tfCompleted) << run.Worker->FinishedText();
  size_t errors = 0;
  for (const std::string& m : run.Messages) errors += m.rfind("[Error] : Feature code (", 0) == 0;
  EXPECT_GE(errors, 1u);
  EXPECT_EQ(run.Messages.back(), "[Hint] : Succeeded");
  EXPECT_GT(font.Count(), 0);
}

// --- the font controller through the test driver

const std::string& Driver() {
  static const std::string driver = std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio";
  return driver;
}

TEST(GlyphsCompiler, TheDriverOpensAndConvertsSources) {
  test::TScratch scratch("glyphs_driver");
  const std::string file = test::FixturePath("glyphs_layout_v3.glyphs");
  const std::string package = scratch.fPath + "/Layout.glyphspackage";
  ASSERT_EQ(test::RunGlyphsPeer({"package", file, package}).ExitCode, 0);
  const test::TProcessResult fileInfo = test::RunProcess({Driver(), "info", file});
  ASSERT_EQ(fileInfo.ExitCode, 0) << fileInfo.Errors;
  const test::TProcessResult packageInfo = test::RunProcess({Driver(), "info", package});
  ASSERT_EQ(packageInfo.ExitCode, 0) << packageInfo.Errors;
  // The same summary but for the file's name.
  EXPECT_EQ(fileInfo.Output.substr(fileInfo.Output.find('\n')), packageInfo.Output.substr(packageInfo.Output.find('\n')));
  EXPECT_NE(fileInfo.Output.find("masters: 3"), std::string::npos) << fileInfo.Output;
  EXPECT_NE(fileInfo.Output.find("warnings: 0"), std::string::npos) << fileInfo.Output;
  for (const char* out : {"/Layout.otf", "/Layout.ttf"}) {
    for (const std::string& source : {file, package}) {
      const test::TProcessResult convert = test::RunProcess({Driver(), "convert", source, scratch.fPath + out});
      ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
      EXPECT_EQ(test::RunProcess({"ots-sanitize", scratch.fPath + out}).ExitCode, 0) << out;
    }
  }
  // A source that does not read: non-zero exit and the reason.
  const std::string broken = scratch.fPath + "/Broken.glyphs";
  test::WriteFileText(broken, "{unitsPerEm = 1000;");
  const test::TProcessResult failed = test::RunProcess({Driver(), "convert", broken, scratch.fPath + "/x.ttf"});
  EXPECT_NE(failed.ExitCode, 0);
  EXPECT_NE(failed.Errors.find("Broken.glyphs"), std::string::npos) << failed.Errors;
  // Feature code that does not compile: the font opens, with the errors.
  std::string source = test::FixtureText("glyphs_layout_v2.glyphs");
  source.replace(source.find("sub f i by f_i;"), 15, "sub f i by ;");
  test::WriteFileText(broken, source);
  const test::TProcessResult warned = test::RunProcess({Driver(), "info", broken});
  ASSERT_EQ(warned.ExitCode, 0) << warned.Errors;
  EXPECT_TRUE(std::regex_search(warned.Output, std::regex(R"(warnings: [1-9]\n  \[Error\] : Feature code \()")))
      << warned.Output;
}

// The run of hb-shape without glyph ids: clusters, offsets and advances.
std::string Positions(const test::TProcessResult& aRun) {
  EXPECT_EQ(aRun.ExitCode, 0) << aRun.Errors;
  return std::regex_replace(aRun.Output.substr(0, aRun.Output.find('\n')), std::regex("[0-9]+=([0-9]+)"), "$1");
}

TEST(GlyphsCompiler, AnExportShapesLikeFontmakesBuild) {
  test::TScratch scratch("glyphs_shaping");
  const std::string file = test::FixturePath("glyphs_layout_v3.glyphs");
  const test::TProcessResult built =
      test::RunProcess({"fontmake", "-g", file, "-o", "variable", "--master-dir", scratch.fPath + "/master_ufo", "--output-dir",
                        scratch.fPath + "/fontmake"});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  const std::string peer = scratch.fPath + "/fontmake/LayoutSans-VF.ttf";
  const std::string ours = scratch.fPath + "/ours.ttf";
  const test::TProcessResult convert = test::RunProcess({Driver(), "convert", file, ours});
  ASSERT_EQ(convert.ExitCode, 0) << convert.Errors;
  // Kerning by glyphs and groups, falling back to the groups where a master
  // leaves a pair out; marks on their bases; a bracket layer's alternate.
  for (const char* text : {"AVAV", "VAeAV", "e\u0301e", "aa\u0301", "AaVa"})
    for (const char* weight : {"wght=100", "wght=400", "wght=700"}) {
      SCOPED_TRACE(std::string(text) + " " + weight);
      EXPECT_EQ(Positions(test::HbShape(ours, text, {std::string("--variations=") + weight})),
                Positions(test::HbShape(peer, text, {std::string("--variations=") + weight})));
    }
}

}  // namespace
}  // namespace vf
