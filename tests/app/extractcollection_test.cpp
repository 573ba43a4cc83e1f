// The collection extraction wizard and its worker under the offscreen
// platform: which sources let the wizard go on, the member list and its file
// names, Finish with no member or a folder that cannot be made, and the
// worker's files judged by fontTools and the sanitizer.
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exportfromttcthread.h"
#include "app/extractcollection.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "sfnt/truetypecollection.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

const char* const kExtractCJKCollection = "opentype/noto/NotoSansCJK-Regular.ttc";

class ExtractCollection : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
  }
};

// A wizard whose messages are collected instead of shown.
struct TExtractWizardUnderTest {
  TExtractFromTTCForm fForm;
  std::vector<std::string> fMessages;
  explicit TExtractWizardUnderTest(const std::string& aSource) {
    fForm.fInformation = [this](const std::string& aMessage) { fMessages.push_back(aMessage); };
    fForm.SetFilename(aSource);
    fForm.Initialize();
  }
};

std::vector<std::string> ExtractedFileNames(const std::string& aFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A collection of two DejaVu fonts made by fontTools.
std::string SmallExtractCollection(const std::string& aFolder) {
  const std::string target = aFolder + "/Pair.ttc";
  const test::TProcessResult made = test::MakeFontCollection(
      target, {test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), test::SystemFont("truetype/dejavu/DejaVuSerif.ttf")});
  EXPECT_EQ(made.ExitCode, 0) << made.Errors;
  return target;
}

// Runs the worker to its end without the progress dialog; with aCancel the
// first progress report cancels it as the dialog's Cancel button does.
TProgressThreadState RunExtractWorker(TTrueTypeCollection& aCollection, const std::string& aPrefix,
                                      const std::string& aFolder, const std::string& aSource, bool aCancel) {
  auto worker = TThreadEx::New<TExportFromTTCThread>(aCollection, aPrefix, aFolder, aSource);
  TExportFromTTCThread* running = worker.get();
  if (aCancel)
    worker->SetOnProgress([running](TProgressThreadEx*, const std::string&, int) {
      running->Abort();
      running->Terminate();
    });
  worker->Start();
  worker->WaitFor();
  return worker->FinishedState();
}

TEST_F(ExtractCollection, SourcesThatAreNoCollectionKeepNextDisabled) {
  const test::TScratch scratch("extract_sources");
  const std::string pair = SmallExtractCollection(scratch.fPath);
  // Member offsets past the end of the file: the header survives, the members do not.
  const std::string cut = scratch.fPath + "/Cut.ttc";
  std::filesystem::copy_file(pair, cut);
  std::filesystem::resize_file(cut, 300);
  const std::string ttf = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  for (const std::string& source : {ttf, cut, scratch.fPath + "/missing.ttc", std::string()}) {
    TExtractWizardUnderTest wizard(source);
    EXPECT_FALSE(wizard.fForm.btnNext->isEnabled()) << source;
  }
  TExtractWizardUnderTest wizard(pair);
  EXPECT_TRUE(wizard.fForm.btnNext->isEnabled());
  EXPECT_FALSE(wizard.fForm.btnBack->isVisibleTo(&wizard.fForm));
  EXPECT_TRUE(wizard.fForm.edSourceFile->isVisibleTo(&wizard.fForm));
  wizard.fForm.edDestinationFolder->clear();
  EXPECT_FALSE(wizard.fForm.btnNext->isEnabled());
}

TEST_F(ExtractCollection, ACollectionInTheFontsFolderProposesTheDocumentsFolder) {
  const test::TScratch scratch("extract_fontsfolder");
  const std::string fonts = scratch.fPath + "/data/fonts";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(SmallExtractCollection(scratch.fPath), fonts + "/Fonts.ttc");
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (scratch.fPath + "/data").c_str(), 1);
  TExtractWizardUnderTest wizard(fonts + "/Fonts.ttc");
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(wizard.fForm.edDestinationFolder->text().toStdString(), DocumentsFolder());
  EXPECT_EQ(wizard.fForm.edDestinationFilePrefix->text(), "Fonts_");
}

TEST_F(ExtractCollection, FinishWantsAMemberAndAFolderItCanMake) {
  const test::TScratch scratch("extract_finish");
  const std::string pair = SmallExtractCollection(scratch.fPath);
  TExtractWizardUnderTest wizard(pair);
  wizard.fForm.btnNext->click();
  ASSERT_EQ(wizard.fForm.ActivePage(), 1);
  ASSERT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItemCount(), 2);
  EXPECT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItem(0)->text(0), "DejaVu Sans");
  EXPECT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItem(1)->text(1), "Pair_1.ttf");
  EXPECT_EQ(wizard.fForm.btnNext->text(), "&Finish");
  for (int i = 0; i < 2; ++i) wizard.fForm.lvTrueTypeFonts->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  wizard.fForm.btnNext->click();
  EXPECT_EQ(wizard.fMessages, std::vector<std::string>{"No fonts selected."});
  EXPECT_EQ(wizard.fForm.ActivePage(), 1);
  EXPECT_EQ(wizard.fForm.result(), 0);

  // Back, a folder below a plain file, Next and Finish again.
  wizard.fForm.btnBack->click();
  EXPECT_EQ(wizard.fForm.ActivePage(), 0);
  wizard.fForm.edDestinationFolder->setText(QString::fromStdString(pair + "/below"));
  wizard.fForm.btnNext->click();
  wizard.fForm.btnNext->click();
  EXPECT_EQ(wizard.fMessages.back(), "The destination folder is invalid.");
  EXPECT_EQ(wizard.fForm.result(), 0);
}

// Cancelled at its first report, the worker stops between members: fewer
// files than members, each one whole.
TEST_F(ExtractCollection, ACancelledWorkerStopsBetweenMembers) {
  const std::string font = test::SystemFont(kExtractCJKCollection);
  if (font.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  const test::TScratch scratch("extract_cancel");
  TTrueTypeCollection collection;
  collection.ExtractFontInfoFromFile(font);
  for (int i = 0; i < collection.TheGeneralFontInfoList.Count(); ++i)
    collection.TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected = true;
  EXPECT_EQ(RunExtractWorker(collection, "P_", scratch.fPath, font, true), TProgressThreadState::tfAbortedByUser);
  const std::vector<std::string> written = ExtractedFileNames(scratch.fPath);
  EXPECT_LT(static_cast<int>(written.size()), collection.TheGeneralFontInfoList.Count());
  std::vector<int> indexes;
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i], "P_" + std::to_string(i) + ".ttf");
    indexes.push_back(static_cast<int>(i));
  }
  if (!indexes.empty()) {
    const test::TProcessResult peer = test::CheckExtractedCollectionMembers(font, scratch.fPath, "P_", indexes);
    EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
  }
}

// The member offsets lie inside the file, but the second member's tables run
// past its end: the first member is written whole, the error (naming the
// collection) ends the worker and no part of the second is left; the
// wizard lists the first member and tells the damage with the file's name.
TEST_F(ExtractCollection, AMemberRunningPastTheFileEndsTheWorkerWithAnError) {
  const test::TScratch scratch("extract_truncated");
  const std::string pair = SmallExtractCollection(scratch.fPath);
  TTrueTypeCollection collection;
  collection.ExtractFontInfoFromFile(pair);
  ASSERT_EQ(collection.TheGeneralFontInfoList.Count(), 2);
  for (int i = 0; i < 2; ++i) collection.TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected = true;
  std::filesystem::resize_file(pair, std::filesystem::file_size(pair) - 4096);
  const std::string damage = "Cannot open file " + pair + ". This is not a valid font file.";
  std::filesystem::create_directories(scratch.fPath + "/out");
  auto worker = TThreadEx::New<TExportFromTTCThread>(collection, "P_", scratch.fPath + "/out", pair);
  worker->Start();
  worker->WaitFor();
  EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfError);
  EXPECT_EQ(worker->FinishedText(), damage);
  for (const std::string& name : ExtractedFileNames(scratch.fPath + "/out"))
    EXPECT_EQ(name, "P_0.ttf") << "a half-written member is left";

  TExtractWizardUnderTest wizard(pair);
  wizard.fForm.btnNext->click();
  ASSERT_EQ(wizard.fForm.ActivePage(), 1);
  EXPECT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItemCount(), 1);
  EXPECT_EQ(wizard.fMessages, std::vector<std::string>{damage});
}

// Every member of the CJK collection, through the wizard into a folder that
// does not exist yet, named by the proposed prefix; fontTools and the
// sanitizer judge the first and the last member (all of them with
// VF_FULL_SWEEP=1).
TEST_F(ExtractCollection, EveryCJKMemberIsWrittenAsASingleFontTheJudgesAccept) {
  const std::string font = test::SystemFont(kExtractCJKCollection);
  if (font.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  const test::TScratch scratch("extract_cjk");
  TExtractWizardUnderTest wizard(font);
  EXPECT_EQ(wizard.fForm.edDestinationFilePrefix->text(), "NotoSansCJK-Regular_");
  const std::string folder = scratch.fPath + "/new/members";
  wizard.fForm.edDestinationFolder->setText(QString::fromStdString(folder));
  wizard.fForm.btnNext->click();
  const int members = wizard.fForm.lvTrueTypeFonts->topLevelItemCount();
  ASSERT_GE(members, 2);
  EXPECT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItem(0)->text(0), "Noto Sans CJK JP");
  wizard.fForm.btnNext->click();
  ASSERT_EQ(wizard.fForm.result(), QDialog::Accepted) << (wizard.fMessages.empty() ? "" : wizard.fMessages[0]);
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(RunExtractWorker(wizard.fForm.TheTrueTypeCollection(), "NotoSansCJK-Regular_", folder, font, false),
            TProgressThreadState::tfCompleted);
  std::vector<std::string> expected;
  std::vector<int> judged;
  for (int i = 0; i < members; ++i) {
    expected.push_back("NotoSansCJK-Regular_" + std::to_string(i) + ".ttf");
    EXPECT_EQ(wizard.fForm.lvTrueTypeFonts->topLevelItem(i)->text(1).toStdString(), expected.back());
    if (i == 0 || i == members - 1 || std::getenv("VF_FULL_SWEEP")) judged.push_back(i);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ExtractedFileNames(folder), expected);
  const test::TProcessResult peer = test::CheckExtractedCollectionMembers(font, folder, "NotoSansCJK-Regular_", judged);
  EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
}

// Both wizard steps, for a look.
TEST_F(ExtractCollection, GrabsOfTheWizardSteps) {
  bool skip = false;
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the wizard";
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  std::string font = test::SystemFont(kExtractCJKCollection);
  const test::TScratch scratch("extract_grab");
  if (font.empty()) font = SmallExtractCollection(scratch.fPath);
  TExtractWizardUnderTest wizard(font);
  wizard.fForm.show();
  QTest::qWait(50);
  test::GrabForLook(wizard.fForm, QString::fromStdString("extractwizard1-" + look));
  wizard.fForm.btnNext->click();
  QTest::qWait(50);
  test::GrabForLook(wizard.fForm, QString::fromStdString("extractwizard2-" + look));
}

}  // namespace
}  // namespace vf
