// The File commands on a running main window: fonts from the templates, the
// desktop and web exports with their settings dialog, the UFO and
// designspace targets, and names from font data kept to one path component.
#include "app/filecommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/exportsettingsform.h"
#include "app/installedfontsform.h"
#include "app/mainwindow.h"
#include "app/newfontform.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/recentfiles.h"
#include "foundation/ui/mainthreadpump.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/installedfonts.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Looks at the folder's direct entries only and compares the whole extension, dot included, so
// "Sans.woff2" does not count for ".woff".
bool ExportFolderHoldsFontFile(const std::string& aFolder, const std::string& aExtension) {
  std::error_code error;
  // With the error code, a folder that cannot be opened yields an empty range, so the answer is
  // false and no exception ends the test.
  for (const auto& entry : fs::directory_iterator(aFolder, error))
    if (entry.path().extension() == aExtension) return true;
  return false;
}

// Runs a real main window with its dialogs replaced by hooks. The hooks record what was asked and
// answer from the fixture's fields, so a test sets the fields first, triggers the command, then
// compares the records. The hooks hold the fixture's address, which is why TearDown takes them out
// again.
class FileCommands : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    InstallMainThreadPump();
    test::UseScratchShellHome(fHome.fPath);
    // The settings object is shared by the tests in this process, so start-up fonts, remembered
    // folders and recent files are reset here rather than inherited from an earlier test.
    TAppSettings& settings = AppSettings();
    settings.FactoryDefaults = false;
    settings.OnStartupOpenFonts = false;
    settings.FilesFromLastTime2.clear();
    settings.SaveDialogInitialDirNew.clear();
    settings.Recents().Clear();
    TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
    TMainFormHooks mainHooks;
    // The main window's own questions are answered No whatever fAnswer says, but their texts land
    // in the same fMessages list as those of the File commands.
    mainHooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return TMsgDlgBtn::mbNo;
    };
    // Saving a project takes the proposed name inside the scratch home without a dialog; the
    // stored-folder test relies on this to get a project file.
    mainHooks.fSaveProjectName = [this](const std::string&, const std::string& aProposed) {
      return fHome.fPath + "/" + aProposed;
    };
    TMainFormVellumforge::SetHooks(mainHooks);
    TFileCommandHooks hooks;
    // fAnswer is read when the question comes, not when the hook is set, so a test can change it
    // between two commands.
    hooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return fAnswer;
    };
    // The object name is recorded before the dialog is answered. Without an fAnswerDialog the
    // result is Rejected, so setting that field to nullptr plays a user who cancels.
    hooks.fExec = [this](QDialog& aDialog) {
      fDialogs.push_back(aDialog.objectName().toStdString());
      return fAnswerDialog ? fAnswerDialog(aDialog) : int(QDialog::Rejected);
    };
    hooks.fSelectFolder = [this](const std::string&, const std::string&) { return fChosenFolder; };
    // Each save dialog is logged as "folder|name" and takes the next queued answer. Once the queue
    // is empty it returns an empty string, which stands for Cancel and ends a command that keeps
    // asking.
    hooks.fSaveFile = [this](const std::string&, const std::string&, const std::string& aFolder,
                             const std::string& aName) {
      fSaveDialogs.push_back(aFolder + "|" + aName);
      if (fSaveAnswers.empty()) return std::string();
      // Copied before the erase, which would otherwise invalidate the front element.
      const std::string answer = fSaveAnswers.front();
      fSaveAnswers.erase(fSaveAnswers.begin());
      return answer;
    };
    SetFileCommandHooks(hooks);
    // These routines are process-wide, so the originals have to be kept before the next lines
    // replace them; TearDown puts them back.
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1000, 700); };
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    QTest::qWait(20);
  }
  void TearDown() override {
    // Fonts and window go first, while the hooks are still set, so a question raised during
    // closing meets a recorded answer instead of a real dialog. The null check covers a SetUp that
    // ended before the window was made.
    if (fWindow) fWindow->CloseAllFonts(false, true);
    fWindow.reset();
    SetFileCommandHooks({});
    TMainFormVellumforge::SetHooks({});
    MainFormPositionRoutines() = fSavedRoutines;
  }
  // The index must be below the panel count, and the reference lasts only as long as that panel;
  // tests therefore assert the count before calling this or Manager.
  TDockPanelFont& Panel(int aIndex) { return *fWindow->FontPanels().Items(aIndex); }
  TTrueTypeFontManager& Manager(int aIndex) { return *Panel(aIndex).FrameFont()->fFontManager; }

  test::TScratch fHome{"filecommands-home"};
  std::unique_ptr<TMainFormVellumforge> fWindow;
  std::vector<std::string> fMessages;
  // One entry per dialog run, so the size also tells how often the user was asked.
  std::vector<std::string> fDialogs;
  std::vector<std::string> fSaveDialogs;
  std::vector<std::string> fSaveAnswers;
  std::function<int(QDialog&)> fAnswerDialog;
  std::string fChosenFolder;
  TMsgDlgBtn fAnswer = TMsgDlgBtn::mbNo;
  TMainFormPositionRoutines fSavedRoutines;
};

// The number in the name comes from a counter of successful loads, not from open panels: three
// loads give Font1.ttf to Font3.ttf, bad data leaves the count at 3, a confirmed New raises it to
// 4 and a cancelled one keeps it there.
TEST_F(FileCommands, TemplatesCountFromOneAndAFailedLoadLeavesTheCount) {
  TFileCommands& commands = fWindow->FileCommands();
  for (int n = 1; n <= 3; ++n) {
    auto manager = commands.LoadTemplateFont(TemplateFontData(n), true, true);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Filename(), "Font" + std::to_string(n) + ".ttf");
    EXPECT_GT(manager->FontContainer().Count(), 150);
  }
  EXPECT_EQ(commands.LoadTemplateFont(QByteArray("not a font at all"), true, true), nullptr);
  EXPECT_EQ(commands.TemplateCount(), 3);
  EXPECT_EQ(fMessages, std::vector<std::string>{"The specified file cannot be identified as a font file."});
  // Numbers outside the set of templates give empty data rather than an error.
  EXPECT_TRUE(TemplateFontData(0).isEmpty());
  EXPECT_TRUE(TemplateFontData(5).isEmpty());

  // "New": the dialog's name and style reach the new project; without
  // outlines the glyphs are empty.
  fAnswerDialog = [](QDialog& aDialog) {
    // The cast to a reference throws if another dialog comes up, so a wrong dialog fails the test
    // instead of being filled in.
    auto& form = dynamic_cast<TNewTrueTypeFontForm&>(aDialog);
    // The blanks are there to be trimmed: " Quill " with Bold checked has to give the family
    // "Quill" and the file name "Quill Bold.ttf".
    form.edFontFamilyName->setText(" Quill ");
    form.rbBold->setChecked(true);
    form.rbNoOutlines->setChecked(true);
    // Clicking runs the form's own OK handling, and its result is handed back as a real dialog run
    // would do.
    form.btnOK->click();
    return form.result();
  };
  commands.NewFont();
  ASSERT_EQ(fWindow->FontPanels().Count(), 1);
  EXPECT_EQ(commands.TemplateCount(), 4);
  EXPECT_TRUE(Panel(0).FrameFont()->fIsTemplate);
  TTrueTypeFontManager& created = Manager(0);
  EXPECT_EQ(created.Filename(), "Quill Bold.ttf");
  EXPECT_EQ(created.FontContainer().GlobalMetrics().fFontName.GetDefaultName(), "Quill");
  // Counts glyphs with at least one contour in their first layer; a single one would show that the
  // No outlines choice was lost.
  int withOutlines = 0;
  for (int32_t g = 0; g < created.FontContainer().Count(); ++g)
    if (created.FontContainer().Items(g)->Layers().Items(0).Outline().GetNumberOfContours() > 0) ++withOutlines;
  EXPECT_EQ(withOutlines, 0);
  // Cancel creates nothing.
  fAnswerDialog = nullptr;
  commands.NewFont();
  EXPECT_EQ(fWindow->FontPanels().Count(), 1);
  EXPECT_EQ(commands.TemplateCount(), 4);
}

// Two fonts are exported in one go, the first to an existing folder and the second to one that is
// missing. Only the second may bring up the settings dialog, and rejecting it must not hold back
// the first font's file.
TEST_F(FileCommands, AMissingExportFolderAsksFirstAndOnlyForThatFont) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string mono = test::SystemFont("truetype/dejavu/DejaVuSansMono.ttf");
  if (sans.empty() || mono.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  fWindow->OpenFontFile(sans, -1);
  fWindow->OpenFontFile(mono, -1);
  ASSERT_EQ(fWindow->FontPanels().Count(), 2);
  const std::string out = fHome.fPath + "/out";
  fs::create_directories(out);
  Manager(0).Project().ExportSettings().WriteString(kExportSectionDesktop, "path", out);
  Manager(1).Project().ExportSettings().WriteString(kExportSectionDesktop, "path", fHome.fPath + "/gone");
  TTrueTypeFontManager* asked = nullptr;
  fAnswerDialog = [&](QDialog& aDialog) {
    auto& form = dynamic_cast<TExportSettingsForm&>(aDialog);
    EXPECT_EQ(form.Style(), TExportSettingsFormStyle::esfsExportFont);
    asked = &Manager(1);
    return int(QDialog::Rejected);
  };
  fWindow->FileCommands().ExportAllFonts(true, false);
  EXPECT_EQ(fDialogs, std::vector<std::string>{"ExportSettingsForm"});
  EXPECT_EQ(asked, &Manager(1));
  EXPECT_TRUE(ExportFolderHoldsFontFile(out, ".ttf")) << "the font with a folder was exported";
  ASSERT_EQ(Manager(0).LastExportedFiles().size(), 1u);
  EXPECT_EQ(fWindow->statusBar()->currentMessage().toStdString(),
            ExportedFilesText(Manager(0).LastExportedFiles()));
  EXPECT_EQ(fs::path(Manager(0).LastExportedFiles()[0]).parent_path(), fs::path(out));
  // Rejecting the dialog must neither create the missing folder nor leave the window marked busy.
  EXPECT_FALSE(fs::exists(fHome.fPath + "/gone"));
  EXPECT_FALSE(fWindow->IsBusy());
}

// A folder that comes out of a project file is shown for confirmation before anything is written
// to it, even though it exists. The project is therefore saved, closed and opened again, so that
// the path is read from the file and not left over from this session.
TEST_F(FileCommands, AProjectsStoredExportFolderIsConfirmedOnItsFirstExport) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  fWindow->OpenFontFile(sans, -1);
  const std::string out = fHome.fPath + "/web";
  fs::create_directories(out);
  Manager(0).Project().ExportSettings().WriteString(kExportSectionWeb, "path", out);
  Manager(0).Project().ExportSettings().WriteInteger(kExportSectionWeb, "versions", 1);  // WOFF 1 only
  ASSERT_TRUE(fWindow->SaveToProject(*Panel(0).FrameFont(), false));
  // Read before the fonts are closed, because the manager that holds the name goes with its panel.
  const std::string project = Manager(0).Project().FileName();
  fWindow->CloseAllFonts(false, true);
  fWindow->OpenFontFile(project, -1);
  ASSERT_EQ(fWindow->FontPanels().Count(), 1);
  QTest::qWait(10);
  std::string shownFolder;
  fAnswerDialog = [&](QDialog& aDialog) {
    auto& form = dynamic_cast<TExportSettingsForm&>(aDialog);
    // The path is taken from the form before OK is clicked, so it is what the user would have been
    // shown.
    shownFolder = form.fWOFF.edPath->text().toStdString();
    form.btnOK->click();
    return form.result();
  };
  fWindow->FileCommands().ExportActive(false, true, false);
  EXPECT_EQ(fDialogs.size(), 1u);
  EXPECT_EQ(shownFolder, out);
  EXPECT_TRUE(ExportFolderHoldsFontFile(out, ".woff"));
  // The status bar tells which file went where.
  ASSERT_EQ(Manager(0).LastExportedFiles().size(), 1u);
  const fs::path written = Manager(0).LastExportedFiles()[0];
  EXPECT_TRUE(fs::exists(written)) << written;
  EXPECT_EQ(written.extension(), ".woff");
  EXPECT_EQ(fWindow->statusBar()->currentMessage().toStdString(),
            "Exported to " + out + ": " + written.filename().string());
  // Confirmed once, the next export goes straight ahead.
  fWindow->FileCommands().ExportActive(false, true, false);
  EXPECT_EQ(fDialogs.size(), 1u);
  // "Export as..." always asks.
  fAnswerDialog = nullptr;
  fWindow->FileCommands().ExportActive(false, true, true);
  EXPECT_EQ(fDialogs.size(), 2u);
}

// The folder is named once and the files follow by bare name, separated by commas; an empty list
// gives an empty text, not a bare "Exported to".
TEST(FileCommandsText, ExportedFilesAreNamedAfterTheirFolder) {
  EXPECT_EQ(ExportedFilesText({}), "");
  EXPECT_EQ(ExportedFilesText({"/out/web/Sans-Regular.woff", "/out/web/Sans-Regular.woff2"}),
            "Exported to /out/web: Sans-Regular.woff, Sans-Regular.woff2");
}

// Takes each refusal in turn: a chosen folder that does not exist, a UFO folder that is already
// there, and a designspace target inside a fonts folder.
TEST_F(FileCommands, UfoAndDesignspaceTargetsAreCheckedBeforeAnythingIsWritten) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  fWindow->OpenFontFile(sans, -1);
  TTrueTypeFontManager& manager = Manager(0);
  // A family name that tries to climb out of the chosen folder.
  manager.FontContainer().GlobalMetrics().fFontName.SetDefaultName("../../Escape");
  // Built from the font's calculated file name, so the folder made further down is the very one
  // the export will run into.
  const std::string ufoName = SafeFileNameComponent(manager.FontContainer().CalcFileName()) + ".ufo";
  EXPECT_EQ(ufoName.find('/'), std::string::npos);

  fChosenFolder = fHome.fPath + "/nowhere";
  fWindow->FileCommands().ExportUFO();
  EXPECT_EQ(fMessages, std::vector<std::string>{"The selected folder is not valid. Please try again."});
  fMessages.clear();
  fChosenFolder = fHome.fPath + "/ufo";
  // Making the target beforehand forces the question. After No it must still be empty, though the
  // chosen parent folder is remembered all the same.
  fs::create_directories(fChosenFolder + "/" + ufoName);
  fAnswer = TMsgDlgBtn::mbNo;
  fWindow->FileCommands().ExportUFO();
  EXPECT_EQ(fMessages, std::vector<std::string>{"The UFO export folder already exists. Do you want to continue?"});
  EXPECT_EQ(AppSettings().SaveDialogInitialDirNew, fChosenFolder);
  EXPECT_TRUE(fs::is_empty(fChosenFolder + "/" + ufoName));
  fMessages.clear();

  // A fonts folder is refused and the save dialog comes back there.
  const std::string fontsFolder = fHome.fPath + "/data/fonts";
  fs::create_directories(fontsFolder);
  // One answer for two dialogs: the first returns this path and is refused, the second opens in
  // the same folder with the typed name, gets an empty string and so ends the command.
  fSaveAnswers = {fontsFolder + "/Mine.designspace"};
  fWindow->FileCommands().ExportDesignspace();
  ASSERT_EQ(fSaveDialogs.size(), 2u);
  EXPECT_EQ(fSaveDialogs[1], fontsFolder + "|Mine.designspace");
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_NE(fMessages[0].find("Cannot export fonts into a fonts folder"), std::string::npos);
}

TEST_F(FileCommands, NamesFromFontDataBecomeOneSafePathComponent) {
  // Slashes, backslashes, colons and control characters are dropped, while dots and blanks stay:
  // "../../etc/passwd" loses three slashes and becomes "....etcpasswd". An empty name, "." and
  // ".." become "Font", since none of them can name a file. The literal "a\x01" "b\n" is split
  // because the hex escape would otherwise take in the b.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Quill Sans", "Quill Sans"}, {"../../etc/passwd", "....etcpasswd"}, {"..", "Font"}, {".", "Font"},
      {"a\x01" "b\n", "ab"},        {"Bold\\Italic:1", "BoldItalic1"},   {"", "Font"}};
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeFileNameComponent(name), safe) << name;
}

TEST_F(FileCommands, OpenRemembersTheFolderAndQueuesTheChoice) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // This replaces the whole set of hooks, so the fixture's own File command hooks are not in force
  // during this test.
  TFileCommandHooks hooks;
  std::string startedIn = "unset";
  hooks.fOpenFiles = [&](const std::string& aFolder) {
    startedIn = aFolder;
    return std::vector<std::string>{sans};
  };
  SetFileCommandHooks(hooks);
  AppSettings().OpenDialogInitialDir = fHome.fPath;
  fWindow->FileCommands().OpenFiles();
  EXPECT_EQ(startedIn, fHome.fPath);
  EXPECT_EQ(AppSettings().OpenDialogInitialDir, fs::path(sans).parent_path().string());
  // OpenFiles returns before the font is open, so the event loop has to run until the panel
  // appears, for at most 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fWindow->FontPanels().Count() == 1; }, 20000));
  EXPECT_EQ(Manager(0).Filename(), sans);
  // The Reopen menu lists it and clears both lists on request.
  ASSERT_EQ(AppSettings().Recents().Fonts().Count(), 1u);
  QAction* clear = fWindow->ReopenMenu()->findChild<QAction*>("miFileReopenClear");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(fWindow->ReopenMenu()->actions().at(0)->text().startsWith(QString::fromStdString(sans)));
  clear->trigger();
  EXPECT_EQ(AppSettings().Recents().Fonts().Count(), 0u);
  EXPECT_EQ(AppSettings().Recents().Projects().Count(), 0u);
  // The menu is looked at again only after the event loop has run; a single action is then left.
  QTest::qWait(5);
  EXPECT_EQ(fWindow->ReopenMenu()->actions().size(), 1);
}

// A collection of two fonts is the only thing in the configured font folder, so the member index
// alone tells the rows apart. The first run accepts the dialog with nothing selected, the second
// picks member 1.
TEST_F(FileCommands, InstalledFontsOpenByFileAndMemberAndNothingWithoutASelection) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string bold = test::SystemFont("truetype/dejavu/DejaVuSans-Bold.ttf");
  if (sans.empty() || bold.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  test::TScratch fonts("filecommands-installed");
  const test::TProcessResult made = test::MakeFontCollection(fonts.fPath + "/pair.ttc", {sans, bold});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  test::WriteFileText(fHome.fPath + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.fPath +
                                                       "</dir></fontconfig>\n");
  TInstalledFonts& installed = InstalledFonts();
  // The list of installed fonts is shared too, so its configuration file is kept here and put back
  // at the end, with the selection cleared.
  const std::string savedConfig = installed.ConfigFile();
  installed.SetConfigFile(fHome.fPath + "/fonts.conf");
  installed.ClearSelection();
  // At -1 the loop below does not run and no row is selected; a value of 0 or more is the
  // collection index to pick.
  int wanted = -1;
  fAnswerDialog = [&](QDialog& aDialog) {
    auto& form = dynamic_cast<TInstalledFontsForm&>(aDialog);
    // The wait keeps events running while the list is being filled; reading rows earlier could
    // miss the wanted member.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Updated(); }, 60000));
    form.vstFontsPro->clearSelection();
    for (int i = 0; wanted >= 0 && i < form.vstFontsPro->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = form.vstFontsPro->topLevelItem(i);
      // The row carries its position in the installed list as item data, so the lookup does not
      // depend on how the rows are ordered.
      if (installed.Get(row->data(0, Qt::UserRole + 7).toInt()).CollectionIndex == wanted) row->setSelected(true);
    }
    return int(QDialog::Accepted);
  };
  fWindow->FileCommands().OpenInstalledFonts();
  // Gives a wrongly queued opening time to show up before the panels are counted.
  QTest::qWait(50);
  EXPECT_EQ(fWindow->FontPanels().Count(), 0) << "OK with no row selected opens nothing";
  wanted = 1;
  fWindow->FileCommands().OpenInstalledFonts();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fWindow->FontPanels().Count() == 1; }, 30000));
  EXPECT_EQ(Manager(0).Filename(), fonts.fPath + "/pair.ttc");
  // Index 1 is the bold font, the second one given to MakeFontCollection. The file name is the
  // same for both members, so only this shows that the right one was opened.
  EXPECT_EQ(Manager(0).FontIndex(), 1);
  EXPECT_FALSE(installed.Updating()) << "closing the dialog stops the scan";
  installed.ClearSelection();
  installed.SetConfigFile(savedConfig);
}

}  // namespace
}  // namespace vf
