// The export workers and the steps they add to the exporter: hinting with
// ttfautohint (and a stand-in hinter for failures and abort), web fonts, the
// options a web export forces, the hinting failure text and the progress
// ranges of the other exporters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/inifile.h"
#include "foundation/stream.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/cmaptable.h"
#include "sfnt/exportoptions.h"
#include "sfnt/exportworkers.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Runs font exports on one shared DejaVu Sans and checks the files, streams and states they leave.
// The font is imported on first use and kept until the process ends, so the tests that need it
// read the same container. The worker tests create a thread object, set its options and the
// exporter's hooks, hand it to RunWorker and only then look at its state. The other tests call an
// exporter directly on the test's own thread. Some results are judged by Python with fontTools and
// by ots-sanitize, which must be installed.
TFontContainer& DejaVu() {
  static TFontContainer* font = [] {
    auto* f = new TFontContainer();
    TOpenTypeImporter(*f).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
    return f;
  }();
  return *font;
}

// Names the calling thread as the main one before the worker starts, waits for the worker, then
// handles what is pending for the main thread, so that the caller's checks come last. A time-out
// fails the test, but ASSERT leaves only this function and the caller carries on.
void RunWorker(TAbstractFontExportThread& aWorker) {
  TMainThreadQueue::SetMainThread();
  aWorker.Start();
  ASSERT_TRUE(aWorker.WaitFor(60000));
  TMainThreadQueue::ProcessPending();
}

TEST(BaseExporter, ProgressRanges) {
  TBaseExporter exporter;
  std::vector<std::pair<std::string, int>> reports;
  exporter.OnProgress = [&](const std::string& aActivity, int aProgress) { reports.emplace_back(aActivity, aProgress); };
  exporter.DoProgress("Writing", 3);
  // Step 2 of 4 in the range 10 to 20 gives 10 + 10 * 2 / 4 = 15, reported under the last activity
  // text. The next call has a total of 0 and must report nothing.
  exporter.DoProgressRange(10, 20, 2, 4);
  exporter.DoProgressRange(10, 20, 2, 0);
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, int>>{{"Writing", 3}, {"Writing", 15}}));
}

TEST(FontExportThread, AFailedHintingRunKeepsTheUnhintedFont) {
  const test::TScratch scratch("exportworkers_hintfail");
  // Both codes count as failures and are shown as eight hex digits: 1 is padded to 00000001, and
  // the value with all bits set reads FFFFFFFF, not -1.
  for (uint32_t code : {1u, 0xFFFFFFFFu}) {
    auto worker = TThreadEx::New<TTrueTypeFontExportThread>(DejaVu(), nullptr);
    worker->Options().FileName = scratch.fPath + "/font.ttf";
    // The second round finds the first round's font.ttf in place, so the export must be allowed to
    // replace it.
    worker->Options().ExistingFiles = TExistingFileAction::efaOverwrite;
    worker->Options().IncludeHinting = TTTFEIncludeHinting::tsvAlways;
    // The start value tells a hinter that got empty parameters from one that was never called.
    std::string parameters = "unset";
    worker->Exporter().HintingRun = [&](const std::string&, const std::string&, const std::string& aParameters,
                                        const std::function<bool()>&, const std::function<void(int)>&,
                                        std::string& aMessage) {
      parameters = aParameters;
      aMessage = "no luck";
      return code;
    };
    RunWorker(*worker);
    // A failed hinter does not fail the export: the state is completed, and the failure is read
    // from HinterFailed and HinterFailMsg.
    EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
    EXPECT_TRUE(worker->HinterFailed());
    EXPECT_EQ(worker->HinterFailMsg(), code == 1 ? "(00000001) no luck" : "(FFFFFFFF) no luck");
    // CheckStatus runs twice on the same worker, so asking must not use up the stored failure.
    // Only the answer mbYes may open the address.
    for (TMsgDlgBtn answer : {TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes}) {
      std::string asked, opened;
      worker->CheckStatus(
          [&](const std::string& aQuestion) {
            asked = aQuestion;
            return answer;
          },
          [&](const std::string& aAddress) { opened = aAddress; });
      EXPECT_TRUE(asked.starts_with("The font file has been exported, but hinting could not be added."));
      EXPECT_TRUE(asked.ends_with("\r\n\r\nThe error message was: " + worker->HinterFailMsg()));
      EXPECT_EQ(opened, answer == TMsgDlgBtn::mbYes ? cSupportForumAddress : "");
    }
    EXPECT_EQ(parameters, "");  // DejaVu's o is no symbol
    EXPECT_GT(test::ReadFileBytes(scratch.fPath + "/font.ttf").size(), 100000u);
  }
}

TEST(FontExportThread, AbortWhileHintingLeavesTheTarget) {
  const test::TScratch scratch("exportworkers_hintabort");
  const std::string target = scratch.fPath + "/font.ttf";
  // Known content in the target shows whether an aborted export touched it, even though
  // overwriting is allowed.
  test::WriteFileBytes(target, {'o', 'l', 'd'});
  auto worker = TThreadEx::New<TTrueTypeFontExportThread>(DejaVu(), nullptr);
  worker->Options().FileName = target;
  worker->Options().ExistingFiles = TExistingFileAction::efaOverwrite;
  worker->Options().IncludeHinting = TTTFEIncludeHinting::tsvAlways;
  // The hook is stored inside the worker's own exporter, so a plain pointer back to the worker
  // stays valid whenever the hook is called.
  TAbstractFontExportThread* self = worker.get();
  worker->Exporter().HintingRun = [self](const std::string&, const std::string&, const std::string&,
                                         const std::function<bool()>& aAborted, const std::function<void(int)>&,
                                         std::string&) {
    // Aborts from within the hinting step, then spins until the callback reports it. If the abort
    // never reached the callback, the loop would not end and the wait in RunWorker would run out.
    self->Abort();
    while (!aAborted()) {
    }
    // This code is not zero either, yet after an abort the run must end as aborted by the user,
    // not as completed with a hinting failure.
    return 0xFFFFFFFEu;
  };
  RunWorker(*worker);
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfAbortedByUser);
  EXPECT_TRUE(worker->Aborted());
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The target is the one file expected; a temporary file left beside it would make the count 2.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.fPath)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(OpenTypeExporter, HintsWithTtfautohint) {
  const test::TScratch scratch("exportworkers_hint");
  TCustomTTFExportOptions options;
  options.IncludeHinting = TTTFEIncludeHinting::tsvAlways;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter exporter(DejaVu(), options, nullptr);
  std::vector<int> progress;
  exporter.OnProgress = [&](TObjectEx*, const std::string&, int aPercentage, bool) { progress.push_back(aPercentage); };
  const std::string target = scratch.fPath + "/hinted.ttf";
  exporter.ExportToFile(target);
  EXPECT_FALSE(exporter.DidHintingFail()) << exporter.HintErrorMsg();
  // Equal neighbours pass, but a percentage that falls back fails.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NE(std::find(progress.begin(), progress.end(), 91), progress.end());
  // Without an fpgm table the lookup of its program raises before anything is printed, so the exit
  // code check below stops the test with Python's error text.
  const test::TProcessResult r = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
      "print('fpgm' in f, 'prep' in f, len(f['fpgm'].program.getBytecode()) > 100)\n",
      {target});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "True True True\n");
  EXPECT_EQ(test::RunProcess({"ots-sanitize", target, scratch.fPath + "/clean.bin"}).ExitCode, 0);
}

TEST(WoffExportThread, AWebFontHasNoLegacyDataWhateverTheSettingsSay) {
  TMemIniFile settings;
  settings.LoadFromText("[options.woff]\nversions=0\n");
  auto worker = TThreadEx::New<TWoffExportThread>(DejaVu(), &settings);
  // No file name is set: the result goes to the worker's stream, which is read after the run. The
  // flag has to be set before the worker starts.
  worker->fExportToStream = true;
  RunWorker(*worker);
  ASSERT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
  const std::vector<uint8_t> bytes = worker->Stream().Bytes();
  ASSERT_GT(bytes.size(), 1000u);
  // GSUB must still be there, which shows that DSIG was left out by choice and not because the
  // layout tables are missing too.
  EXPECT_FALSE(worker->Exporter().Table("DSIG"));
  EXPECT_TRUE(worker->Exporter().Table("GSUB"));
  const TTableCmap& cmap = *worker->Exporter().FontTableCmap();
  EXPECT_FALSE(cmap.GetCmapEncodingTableEntryFromPP(1, 0));
  EXPECT_EQ(worker->Options().FontDestination, TFontDestination::fdWeb);
  EXPECT_EQ(worker->Options().ExportOption, TGlyphExportOption::eoWeb);
}

TEST(OpenTypeExporter, WritesWOFFAndWOFF2AndRemovesItsTemporaryFile) {
  const test::TScratch scratch("exportworkers_web");
  // The temporary folder is separate from the output folder, because the check below expects it to
  // be empty while the web fonts remain in the other.
  const test::TScratch temp("exportworkers_webtemp");
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned; afterwards
  // the pointer is only tested for null, to tell an unset variable from an empty one.
  const std::string old = saved ? saved : "";
  setenv("TMPDIR", temp.fPath.c_str(), 1);
  TCustomTTFExportOptions options;
  options.FontDestination = TFontDestination::fdWeb;
  options.ExcludeLegacyFontData = options.ExcludeDSIG = true;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(DejaVu(), options, nullptr).ExportToFile(scratch.fPath + "/web.ttf");
  if (saved)
    setenv("TMPDIR", old.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp.fPath));
  // The extension of the given name is replaced: web.ttf yields web.woff and web.woff2, and no
  // web.ttf may remain.
  for (const char* name : {"/web.woff", "/web.woff2"}) {
    const std::string file = scratch.fPath + name;
    ASSERT_TRUE(FileExists(file)) << name;
    EXPECT_EQ(test::RunProcess({"ots-sanitize", file, scratch.fPath + "/clean.bin"}).ExitCode, 0) << name;
  }
  EXPECT_FALSE(FileExists(scratch.fPath + "/web.ttf"));
}

}  // namespace
}  // namespace vf
