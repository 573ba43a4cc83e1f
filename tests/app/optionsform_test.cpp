// The options dialog under the offscreen platform: the page it opens on, the
// live language switch and its undo, the update interval mapping, the page
// kept on Cancel, the preview-text list, the enable states and the data-file
// copy that never replaces what the user has.
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/optionsform.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/languagemanager.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// The settings and the language manager as the test found them afterwards.
class OptionsForm : public ::testing::Test {
protected:
  // The tests build real widgets, and Qt needs an application object before the first of them.
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
  void SetUp() override {
    // Settings and notation belong to the whole process. The settings are kept as JSON text, so
    // one string brings back whatever keys a test changes.
    fSavedSettings = AppSettings().SaveToJsonText();
    fSavedNotation = CurrentCodePointNotation();
  }
  void TearDown() override {
    AppSettings().LoadFromJsonText(fSavedSettings);
    SetCurrentCodePointNotation(fSavedNotation);
    // Nothing is saved for the language manager: it is reset, so a test that needs a language
    // loads its own files.
    ResetLanguageManagerForTesting();
  }
  std::string fSavedSettings;
  uint8_t fSavedNotation = 0;
};

// 8 is one past the last page and -1 lies before the first; both open page 0 with help context
// 191. 3 is in range and stays, with its own context 357.
TEST_F(OptionsForm, AStoredPageOutsideTheEightOpensGeneral) {
  for (int stored : {8, -1, 3}) {
    AppSettings().OptionsPage = stored;
    TOptionsForm form;
    form.Initialize();
    EXPECT_EQ(form.ActivePage(), stored == 3 ? 3 : 0) << stored;
    EXPECT_EQ(form.ActiveHelpContext(), stored == 3 ? 357 : 191) << stored;
  }
}

TEST_F(OptionsForm, ALanguagePickedSwitchesAtOnceAndCancelSwitchesBack) {
  const test::TScratch scratch("options_lang");
  test::WriteFileText(scratch.fPath + "/lang.en", "_meta.locale = \"en\";\n_meta.language = \"English\";\n");
  test::WriteFileText(scratch.fPath + "/lang.de", "_meta.locale = \"de\";\n_meta.language = \"Deutsch\";\n");
  for (bool confirm : {false, true}) {
    // Each round starts from a reset manager, so the German left by one round cannot make the next
    // one pass.
    ResetLanguageManagerForTesting();
    LanguageManager().Load(scratch.fPath);
    // Manager and settings both start at English, which gives the undo a definite state to return
    // to.
    ASSERT_TRUE(LanguageManager().TrySetLang("en", false));
    AppSettings().Language = "en";
    TOptionsForm form;
    form.Initialize();
    const int german = form.cbLanguage->findText("Deutsch (de)");
    ASSERT_GE(german, 0);
    EXPECT_EQ(form.cbLanguage->currentText(), "English (en)");
    form.cbLanguage->setCurrentIndex(german);
    // setCurrentIndex does not emit activated, the signal Qt keeps for a choice made by the user,
    // so the test emits it itself.
    emit form.cbLanguage->activated(german);
    // German is active here before Finalize or RestoreSettings has run: the pick alone switches.
    // The two branches then decide whether "de" reaches the settings or the manager goes back to
    // "en".
    EXPECT_EQ(LanguageManager().Lang(), "de");
    if (confirm) {
      form.Finalize();
      EXPECT_EQ(AppSettings().Language, "de");
    } else {
      form.RestoreSettings();
      EXPECT_EQ(LanguageManager().Lang(), "en");
      EXPECT_EQ(AppSettings().Language, "en");
    }
  }
}

// An interval the combo box does not offer is not preserved. A stored 14 shows "Never" and comes
// back from Finalize as 0, although nobody touched the control; 182 and 7 are offered and survive
// the round trip unchanged.
TEST_F(OptionsForm, AnUnknownUpdateIntervalShowsNeverAndIsStoredAsNever) {
  const struct {
    int Stored;
    const char* Shown;
    int Written;
  } cases[] = {{14, "Never", 0}, {182, "Twice a year", 182}, {0, "Never", 0}, {7, "Once a week (recommended)", 7}};
  for (const auto& c : cases) {
    AppSettings().UpdateCheckInterval = c.Stored;
    TOptionsForm form;
    form.Initialize();
    EXPECT_EQ(form.cbUpdateCheckInterval->currentText().toStdString(), c.Shown) << c.Stored;
    form.Finalize();
    EXPECT_EQ(AppSettings().UpdateCheckInterval, c.Written) << c.Stored;
  }
}

TEST_F(OptionsForm, CancelStillStoresThePageAndNothingElse) {
  AppSettings().OptionsPage = 0;
  AppSettings().WarnImportSmallImage = true;
  TOptionsForm form;
  form.Initialize();
  // Two changes are made before Cancel, and only the page may get through: 5 is stored, while the
  // unchecked box leaves the setting true.
  form.SetActivePage(5);
  form.cbWarnImportSmallImage->setChecked(false);
  form.btnCancel->click();
  EXPECT_EQ(AppSettings().OptionsPage, 5);
  EXPECT_TRUE(AppSettings().WarnImportSmallImage);
}

TEST_F(OptionsForm, FinalizeWritesTheControlsBackAndTheNotationEverywhere) {
  AppSettings().LocalExtremeCoordinatesDetection = true;
  AppSettings().DefaultNamingCopyrightIncluded = false;
  TOptionsForm form;
  form.Initialize();
  // The position in the radio group is the Boolean: button 1 is true, button 0 is false.
  EXPECT_TRUE(form.rgLocalExtremeCoordinatesDetection[1]->isChecked());
  EXPECT_FALSE(form.edNamingCopyright->isEnabled());
  // click() acts as the user's mouse does: it toggles the box and emits clicked, which setChecked
  // would not. The edit field has to follow at once, before Finalize.
  form.cbNamingCopyright->click();
  EXPECT_TRUE(form.edNamingCopyright->isEnabled());
  form.rgLocalExtremeCoordinatesDetection[0]->setChecked(true);
  form.seDisableValidationMaxNumberOfPoints->setValue(4321);
  form.cbHexPrefix->setCurrentIndex(2);
  form.Finalize();
  EXPECT_TRUE(AppSettings().DefaultNamingCopyrightIncluded);
  EXPECT_FALSE(AppSettings().LocalExtremeCoordinatesDetection);
  EXPECT_EQ(AppSettings().ValidationMaxNumberOfPoints, 4321);
  EXPECT_EQ(AppSettings().CodePointNotation, 2);
  // The notation lives in two places, the stored setting and the current value in the process.
  // Finalize has to write both, or the choice would not count until the settings are applied
  // again.
  EXPECT_EQ(CurrentCodePointNotation(), 2);
}

// The text is typed by the user and ends in a call to the desktop, so the scheme decides. A bare
// "example.org" becomes an http address; a path, a file address, a script and an empty text open
// nothing.
TEST_F(OptionsForm, LinkButtonsOpenOnlyWebAndMailAddresses) {
  const struct {
    const char* Text;
    const char* Opened;
  } cases[] = {{"https://example.org/license", "https://example.org/license"},
               {"example.org", "http://example.org"},
               {"mailto:type@example.org", "mailto:type@example.org"},
               {"/etc/passwd", ""},
               {"file:///etc/passwd", ""},
               {"javascript:alert(1)", ""},
               {"", ""}};
  for (const auto& c : cases) {
    AppSettings().DefaultNamingLicenseAgreementLinkIncluded = true;
    AppSettings().DefaultNamingLicenseAgreementLinkText = c.Text;
    TOptionsForm form;
    std::vector<std::string> opened;
    // The hook takes the place of the desktop, so the test launches nothing and can record each
    // address.
    form.fOpenInShell = [&opened](const QUrl& aUrl) { opened.push_back(aUrl.toString().toStdString()); };
    form.Initialize();
    auto* button = form.findChild<QToolButton*>("edNamingLicenseAgreementLinkButton");
    ASSERT_NE(button, nullptr);
    button->click();
    // An empty Opened expects an empty list: the hook must not be called at all, which is stricter
    // than being called with an empty address.
    EXPECT_EQ(opened, *c.Opened ? std::vector<std::string>{c.Opened} : std::vector<std::string>{}) << c.Text;
  }
}

TEST_F(OptionsForm, DeletingPreviewTextsSelectsTheNextOrLastOrNothing) {
  TOptionsForm form;
  form.Initialize();
  form.SetPreviewTexts({"one", "two", "three"});
  form.lbPreviewText->setCurrentRow(2);
  EXPECT_EQ(form.edPreviewText->text(), "three");
  // With row 2 of three deleted there is no next row, so the selection falls back to the new last
  // row, 1, and the edit field follows it.
  form.btnDeletePreviewText->click();
  EXPECT_EQ(form.lbPreviewText->currentRow(), 1);
  EXPECT_EQ(form.edPreviewText->text(), "two");
  form.edPreviewText->setText("zwei");
  // setText does not emit textEdited, which Qt reserves for typing, so the signal is sent by hand.
  // The list then has to hold "zwei" before the Add button moves the selection to the new entry.
  emit form.edPreviewText->textEdited("zwei");
  form.btnAddPreviewText->click();
  EXPECT_EQ(form.edPreviewText->text(), "New preview text");
  EXPECT_EQ(form.PreviewTexts(), (std::vector<std::string>{"one", "zwei", "New preview text"}));
  form.SetPreviewTexts({"only"});
  form.lbPreviewText->setCurrentRow(0);
  form.btnDeletePreviewText->click();
  // Row -1 is Qt's value for no current row. With no entry left to edit, the field is disabled.
  EXPECT_EQ(form.lbPreviewText->currentRow(), -1);
  EXPECT_FALSE(form.edPreviewText->isEnabled());
}

TEST_F(OptionsForm, CopyingDataFilesTwiceCopiesNothingTheSecondTimeAndKeepsTheUsersEdits) {
  const test::TScratch scratch("options_datafiles");
  const std::string installed = scratch.fPath + "/installed";
  std::filesystem::create_directories(installed + "/Unicode");
  std::filesystem::create_directories(installed + "/Transform");
  test::WriteFileText(installed + "/vendor.dat", "QS  \tQuillstone\n");
  test::WriteFileText(installed + "/preview.txt", "installed\n");
  test::WriteFileText(installed + "/Unicode/Blocks.txt", "0000..007F; Basic Latin\n");
  test::WriteFileText(installed + "/Transform/slant.txt", "slant\n");
  const std::string user = scratch.fPath + "/user";
  // The folder that does not exist is passed over without an error. The four files come from the
  // installed one, two of them in subfolders that have to be created under the user's folder.
  EXPECT_EQ(CopyDataFilesToFolder({scratch.fPath + "/missing", installed}, user), 4);
  EXPECT_EQ(test::ReadFileText(user + "/Unicode/Blocks.txt"), "0000..007F; Basic Latin\n");
  EXPECT_EQ(test::ReadFileText(user + "/Transform/slant.txt"), "slant\n");
  test::WriteFileText(user + "/preview.txt", "mine\n");
  // All four names now exist at the target, so the count is 0, and the edited preview.txt keeps
  // "mine" although the installed text differs.
  EXPECT_EQ(CopyDataFilesToFolder({installed}, user), 0);
  EXPECT_EQ(test::ReadFileText(user + "/preview.txt"), "mine\n");
  EXPECT_FALSE(std::filesystem::exists(user + "/tags.txt"));
}

// Every page, filled, for a look.
TEST_F(OptionsForm, GrabsOfEveryPage) {
  bool skip = false;
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the pages";
  if (look.empty()) return;
  // No bus connection goes by this name, so the object is not connected to the desktop, and the
  // look comes from HandleThemes alone: 2 for dark, 1 otherwise.
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  TOptionsForm form;
  form.Initialize();
  form.SetPreviewTexts({"The quick brown fox jumps over the lazy dog.", "Sphinx of black quartz, judge my vow."});
  form.show();
  for (int page = 0; page < TOptionsForm::kPageCount; ++page) {
    form.SetActivePage(page);
    // qWait runs the event loop, so that the page just chosen is laid out and painted before it is
    // grabbed.
    QTest::qWait(50);
    test::GrabForLook(form, QStringLiteral("options%1-%2").arg(page).arg(QString::fromStdString(look)));
  }
}

}  // namespace
}  // namespace vf
