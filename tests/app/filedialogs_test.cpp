// The dialogs of the File commands: new font, export settings, variable-font
// subsets and installed fonts (against fontconfig's own list).
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exportsettingsform.h"
#include "app/filecommands.h"
#include "app/installedfontsform.h"
#include "app/newfontform.h"
#include "app/subsetsform.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/ui/mainthreadpump.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/installedfonts.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "variation/variablefonts.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Grabs in the light and the dark palette for a look.
void GrabDialogForLook(QWidget& aDialog, const QString& aName) {
  // Returning before anything touches the palette keeps an ordinary run free of repaints. Grabs
  // happen only when the variable is set.
  if (!std::getenv("VF_SHELL_GRAB_DIR")) return;
  const QPalette saved = QApplication::palette();
  test::GrabForLook(aDialog, aName);
  // The palette belongs to the whole application, not to aDialog. The event loop has to run once
  // so that the widgets take over the dark colours before the second grab, and the saved palette
  // goes back afterwards so that later tests start from the same look.
  QApplication::setPalette(DarkPalette());
  QApplication::processEvents();
  test::GrabForLook(aDialog, aName + "-dark");
  QApplication::setPalette(saved);
}

// Shared ground for the dialog tests. Each test gets a scratch home folder and hooks that stand in
// for message boxes and the folder picker, so no modal window can stop the run. The settings and
// the hooks are global to the process, which is why they are set anew before each test.
class FileDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    // The application object comes first because no widget can be constructed without one.
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    InstallMainThreadPump();
    test::UseScratchShellHome(fHome.fPath);
    // The folder button writes this setting and the export dialog test checks it, so a value left
    // by an earlier test must not survive.
    AppSettings().SaveDialogInitialDirNew.clear();
    AppSettings().FontEnableOpenContours = false;
    TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
    TFileCommandHooks hooks;
    // Answers every message with OK and records its text, so a test can check both the wording and
    // how many messages appeared.
    hooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return TMsgDlgBtn::mbOK;
    };
    // Reads fChosenFolder at the moment of the call, so a test can change the answer between two
    // presses of the folder button.
    hooks.fSelectFolder = [this](const std::string&, const std::string&) { return fChosenFolder; };
    SetFileCommandHooks(hooks);
  }
  // The hooks hold a pointer to this fixture, and one test installs hooks that refer to its own
  // local variables. They must be dropped before those objects are gone.
  void TearDown() override { SetFileCommandHooks({}); }

  // Returns null when the font is not installed, which callers turn into a skip. A font that is
  // found but fails to load is recorded as a test failure, and the manager is still returned.
  std::unique_ptr<TTrueTypeFontManager> LoadDialogFont(const std::string& aRelative) {
    const std::string path = test::SystemFont(aRelative);
    if (path.empty()) return nullptr;
    auto manager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    manager->LoadFontFromFileEx(path, status);
    EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
    return manager;
  }

  test::TScratch fHome{"filedialogs-home"};
  std::vector<std::string> fMessages;
  std::string fChosenFolder;
};

TEST_F(FileDialogs, NewFontNeedsANameAndKeepsTheOutlinesChoice) {
  AppSettings().NewFontIncludeOutlines = true;
  TNewTrueTypeFontForm form;
  form.Initialize();
  EXPECT_TRUE(form.rbIncludeOutlines->isChecked());
  EXPECT_TRUE(form.rbRegular->isChecked());
  EXPECT_TRUE(form.rbTrueType->isChecked());
  EXPECT_TRUE(form.btnOK->isEnabled());
  // A name made of blanks counts as no name, so OK goes grey again.
  form.edFontFamilyName->setText("   ");
  EXPECT_FALSE(form.btnOK->isEnabled());
  // Surrounding blanks do not block OK. They are trimmed on the click, in the edit field as well
  // as in the generated name.
  form.edFontFamilyName->setText("  Quill Sans ");
  EXPECT_TRUE(form.btnOK->isEnabled());
  form.rbBoldItalic->setChecked(true);
  form.rbNoOutlines->setChecked(true);
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.edFontFamilyName->text(), "Quill Sans");
  EXPECT_EQ(form.Generated_FontFamilyName, "Quill Sans");
  EXPECT_EQ(form.Generated_FontSubfamilyName, "Bold Italic");
  EXPECT_EQ(form.GetFontSubfamily(), 4);
  // Finalize runs after the dialog is accepted, and the outlines choice is looked for in the
  // settings only after it.
  form.Finalize();
  EXPECT_FALSE(AppSettings().NewFontIncludeOutlines);
  // A second form shows what is remembered: the outlines choice comes back as "no outlines", while
  // the style starts at Regular again although Bold Italic was chosen before.
  TNewTrueTypeFontForm next;
  next.Initialize();
  EXPECT_TRUE(next.rbNoOutlines->isChecked());
  EXPECT_TRUE(next.rbRegular->isChecked());
  GrabDialogForLook(next, "newfont");
}

TEST_F(FileDialogs, ExportSettingsMapTheStoredValuesAndFollowTheOutlineFormat) {
  auto manager = LoadDialogFont("truetype/inter-vf/Inter-roman.var.ttf");
  if (!manager) GTEST_SKIP() << "fonts-inter-variable is needed";
  ASSERT_TRUE(manager->FontContainer().IsVariable());
  TMemIniFileEx& ini = manager->Project().ExportSettings();
  // The stored number is a value of its own and not the position in the list. Here 3 must appear
  // as "Current layer", and further down "Statics from Axis Values" is written back as 4.
  ini.WriteInteger(kExportSectionDesktop, "instances", 3);
  // With the keys deleted, the form has to show the defaults: "Decompose scaled (recommended)" for
  // components and "No" for psnames.
  ini.DeleteKey(kExportSectionDesktop, "components");
  ini.DeleteKey(kExportSectionDesktop, "psnames");
  // Values outside a list fall back to the key's default.
  ini.WriteInteger(kExportSectionWeb, "instances", 7);
  ini.WriteInteger(kExportSectionWeb, "components", 99);
  // Text where a number is expected is treated like a number outside the list, so hinting shows
  // "No".
  ini.WriteString(kExportSectionWeb, "hinting", "many");
  TExportSettingsForm form(*manager);
  form.Initialize(TExportSettingsFormStyle::esfsSettings);
  EXPECT_EQ(form.fTTF.cbInstances->currentText(), "Current layer");
  EXPECT_EQ(form.fTTF.cbComponents->currentText(), "Decompose scaled (recommended)");
  EXPECT_EQ(form.fTTF.cbPsNames->currentText(), "No");
  EXPECT_EQ(form.fWOFF.cbInstances->currentText(), "Variable font");
  EXPECT_EQ(form.fWOFF.cbComponents->currentText(), "Decompose scaled (recommended)");
  EXPECT_EQ(form.fWOFF.cbHinting->currentText(), "No");
  EXPECT_FALSE(form.btnSubsets->isHidden());
  // A variable export keeps TrueType outlines and unchanged contours.
  form.fTTF.cbOutlineFmt->setCurrentIndex(1);
  // The outline format was moved to 1 just before, so finding it at 0 afterwards proves that
  // choosing the variable export reset it, not that it had never changed.
  form.fTTF.cbInstances->setCurrentIndex(0);
  EXPECT_FALSE(form.fTTF.cbOutlineFmt->isEnabled());
  EXPECT_EQ(form.fTTF.cbOutlineFmt->currentIndex(), 0);
  // CFF resets the components and leaves hinting only to symbol fonts.
  form.fTTF.cbInstances->setCurrentText("Statics from Axis Values");
  // This works only after a static export is chosen, since the variable export keeps the outline
  // format at 0 and disabled.
  form.fTTF.cbOutlineFmt->setCurrentIndex(1);
  EXPECT_EQ(form.fTTF.cbComponents->currentText(), "No change");
  EXPECT_FALSE(form.fTTF.cbComponents->isEnabled());
  EXPECT_FALSE(form.fTTF.cbPsNames->isEnabled());
  EXPECT_FALSE(form.fTTF.cbHinting->isEnabled());
  // Open contours switched off and closed on both pages: the rows are absent.
  EXPECT_TRUE(form.fTTF.cbOpenContours->isHidden());
  // OK needs an existing output folder, and the scratch home is one.
  form.fTTF.edPath->setText(QString::fromStdString(fHome.fPath));
  form.btnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(ini.ReadInteger(kExportSectionDesktop, "instances", -1), 4);
  EXPECT_EQ(ini.ReadInteger(kExportSectionDesktop, "outlinefmt", -1), 1);
  // A disabled list is saved too: components goes from its default to "No change", stored as 0.
  EXPECT_EQ(ini.ReadInteger(kExportSectionDesktop, "components", -1), 0);
  EXPECT_EQ(ini.ReadString(kExportSectionDesktop, "path", ""), fHome.fPath);
  // The version key sits in the section with the empty name, outside the desktop and web sections.
  EXPECT_EQ(ini.ReadInteger("", "version", 0), 2);
  GrabDialogForLook(form, "exportsettings-variable");
}

TEST_F(FileDialogs, AnExportStyleRefusesAMissingOrFontsFolderButKeepsTheValues) {
  auto manager = LoadDialogFont("truetype/dejavu/DejaVuSans.ttf");
  if (!manager) GTEST_SKIP() << "fonts-dejavu-core is needed";
  TMemIniFileEx& ini = manager->Project().ExportSettings();
  TExportSettingsForm form(*manager);
  form.Initialize(TExportSettingsFormStyle::esfsExportWebfont);
  // Not variable: no "Export" list, "Version" in its place, no subsets.
  EXPECT_TRUE(form.fTTF.cbInstances->isHidden());
  EXPECT_EQ(form.fWOFF.lblExport->text(), "Version");
  EXPECT_TRUE(form.btnSubsets->isHidden());
  EXPECT_EQ(form.windowTitle(), "Export as Web Font (woff/woff2)");
  EXPECT_EQ(form.btnOK->text(), "Export");
  const std::string fontsFolder = fHome.fPath + "/data/fonts";
  fs::create_directories(fontsFolder);
  // Three kinds of refusal with the same message: a folder that does not exist, the fonts folder
  // below the scratch home, which does exist, and a folder of the system's fonts.
  for (const std::string& folder : {fHome.fPath + "/missing", fontsFolder, std::string("/usr/share/fonts/truetype")}) {
    // Cleared in each round so that the comparison below means exactly one message per click.
    fMessages.clear();
    form.fWOFF.cbFiles->setCurrentIndex(1);
    form.fWOFF.edPath->setText(QString::fromStdString(folder));
    form.btnOK->click();
    EXPECT_NE(form.result(), QDialog::Accepted) << folder;
    EXPECT_EQ(fMessages, std::vector<std::string>{"Please provide a valid output folder."}) << folder;
    // The values are written even though the export is refused, so the user's choices are not lost
    // with the bad folder.
    EXPECT_EQ(ini.ReadInteger(kExportSectionWeb, "files", -1), 1);
  }
  // The folder button: a folder that does not exist, then a fonts folder.
  fMessages.clear();
  fChosenFolder = fHome.fPath + "/gone";
  form.SelectOutputFolder(form.fWOFF);
  fChosenFolder = fontsFolder;
  form.SelectOutputFolder(form.fWOFF);
  // An assertion and not an expectation, because the next lines index both messages.
  ASSERT_EQ(fMessages.size(), 2u);
  EXPECT_EQ(fMessages[0], "The selected folder is not valid. Please try again.");
  EXPECT_NE(fMessages[1].find("Cannot export fonts into a fonts folder"), std::string::npos);
  // Only this third choice is valid. It fills the path field and becomes the starting folder for
  // the next time.
  fChosenFolder = fHome.fPath;
  form.SelectOutputFolder(form.fWOFF);
  EXPECT_EQ(form.fWOFF.edPath->text().toStdString(), fHome.fPath);
  EXPECT_EQ(AppSettings().SaveDialogInitialDirNew, fHome.fPath);
  GrabDialogForLook(form, "exportsettings-web");
}

TEST_F(FileDialogs, SubsetsShowTheirValuesAndOKIsOneUndoStep) {
  auto manager = LoadDialogFont("truetype/inter-vf/Inter-roman.var.ttf");
  if (!manager) GTEST_SKIP() << "fonts-inter-variable is needed";
  TFontContainer& font = manager->FontContainer();
  // Starts from an empty list, so that the later counts of 0 and 1 speak only of what the dialog
  // did.
  font.VariableFonts().Clear();
  TSubsetsForm form;
  form.Initialize(font);
  EXPECT_GE(form.cbAxis->count(), 1);
  // A subset belongs to a variable font, so adding one is disabled until a variable font is
  // selected. AddVariableFont selects the entry it creates, and AddSubset does the same.
  EXPECT_FALSE(form.acSubsetAdd->isEnabled());
  form.AddVariableFont();
  ASSERT_NE(form.SelectedVariableFont(), nullptr);
  form.AddSubset();
  ASSERT_NE(form.SelectedSubset(), nullptr);
  // Sends real key presses, because QLineEdit emits textEdited for typing but not for setText. The
  // old text is deleted first, so passing an empty string just clears the field.
  auto type = [](QLineEdit* aEdit, const QString& aText) {
    aEdit->selectAll();
    QTest::keyClick(aEdit, Qt::Key_Delete);
    QTest::keyClicks(aEdit, aText);
  };
  // Reads the row afresh on each call, so every edit is checked as soon as it is typed.
  auto valuesText = [&] { return form.vstSubsets->topLevelItem(0)->text(2).toStdString(); };
  type(form.edAxisValueMin, "100");
  type(form.edAxisValueMax, "700");
  EXPECT_EQ(valuesText(), "min=100 max=700");
  type(form.edAxisValueDefault, "400");
  EXPECT_EQ(valuesText(), "min=100 default=400 max=700");
  // A single value hides the range but keeps it.
  form.cbSingleValue->setChecked(true);
  EXPECT_FALSE(form.edAxisValueMin->isEnabled());
  EXPECT_TRUE(form.edAxisValueMin->text().isEmpty());
  // While the single value is on, the default field supplies it, so the row reads user=350 and not
  // default=350.
  type(form.edAxisValueDefault, "350");
  EXPECT_EQ(valuesText(), "user=350");
  form.cbSingleValue->setChecked(false);
  EXPECT_EQ(form.edAxisValueMin->text(), "100");
  // Clearing the default drops it and the single value.
  type(form.edAxisValueDefault, "");
  EXPECT_EQ(valuesText(), "min=100 max=700");
  // Two variable fonts selected: nothing to edit below.
  form.AddVariableFont();
  form.vstVariableFonts->selectAll();
  // With more than one entry selected there is no single font to edit, so the result is null and
  // the subset list empties.
  EXPECT_EQ(form.SelectedVariableFont(), nullptr);
  EXPECT_FALSE(form.acSubsetAdd->isEnabled());
  EXPECT_EQ(form.vstSubsets->topLevelItemCount(), 0);
  form.vstVariableFonts->clearSelection();
  form.vstVariableFonts->topLevelItem(1)->setSelected(true);
  // Moving the second entry up by one puts the empty font at index 0 and pushes the first font,
  // with its one subset, to index 1.
  form.MoveVariableFont(-1);
  EXPECT_EQ(form.VariableFonts().Get(1).Count(), 1);
  GrabDialogForLook(form, "subsets");
  EXPECT_EQ(font.VariableFonts().Count(), 0) << "nothing reaches the font before OK";

  // The export settings dialog's button: OK replaces the list as one step.
  TExportSettingsForm settings(*manager);
  settings.Initialize(TExportSettingsFormStyle::esfsSettings);
  int runs = 0;
  TFileCommandHooks hooks;
  // Takes the place of running the dialog modally: it edits the form as a user would and returns
  // the result code. The first run answers Cancel and the second OK.
  hooks.fExec = [&](QDialog& aDialog) {
    auto* subsets = dynamic_cast<TSubsetsForm*>(&aDialog);
    EXPECT_NE(subsets, nullptr);
    if (!subsets) return int(QDialog::Rejected);
    subsets->AddVariableFont();
    subsets->edVFName->setText("Narrow");
    QTest::keyClicks(subsets->edVFFileName, "Narrow.ttf");
    return ++runs == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
  };
  SetFileCommandHooks(hooks);
  settings.EditSubsets();
  EXPECT_EQ(font.VariableFonts().Count(), 0) << "Cancel changes nothing";
  settings.EditSubsets();
  // One entry and not two: the font added during the cancelled run has left no trace.
  ASSERT_EQ(font.VariableFonts().Count(), 1);
  EXPECT_EQ(font.VariableFonts().Get(0).FileName(), "Narrow.ttf");
  EXPECT_EQ(test::NewestUndoStep(*manager).Caption, "Variable Font Subsets");
  // A single undo empties the list again, which shows that OK recorded the replacement as one
  // step.
  manager->PerformUndo();
  EXPECT_EQ(font.VariableFonts().Count(), 0);
}

// A font configuration that lists only aFolder.
std::string WriteDialogFontConfig(const std::string& aFolder, const std::string& aTarget) {
  // The cache folder is placed inside the listed folder, so the scan does not write to the user's
  // own font cache.
  test::WriteFileText(aTarget, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + aFolder + "</dir><cachedir>" + aFolder +
                                   "/.cache</cachedir></fontconfig>\n");
  return aTarget;
}

TEST_F(FileDialogs, InstalledFontsMatchFontconfigFilterAndKeepTheSelectionAcrossARescan) {
  const std::vector<std::string> sources = {
      "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf", "truetype/liberation2/LiberationSerif-Italic.ttf",
      "opentype/cantarell/Cantarell-Regular.otf", "opentype/noto/NotoSansCJK-Regular.ttc"};
  test::TScratch fonts("filedialogs-fonts");
  for (const std::string& source : sources) {
    const std::string path = test::SystemFont(source);
    if (path.empty()) GTEST_SKIP() << source << " is not installed";
    fs::copy_file(path, fs::path(fonts.fPath) / fs::path(path).filename());
  }
  const std::string config = WriteDialogFontConfig(fonts.fPath, fHome.fPath + "/fonts.conf");
  TInstalledFonts& installed = InstalledFonts();
  // The list of installed fonts is one shared object, so its configuration is remembered here and
  // put back at the end for the tests that follow.
  const std::string savedConfig = installed.ConfigFile();
  installed.SetConfigFile(config);

  // Faces are compared as family, style, file and index. Sets make the order of the two lists
  // irrelevant. Named instances of variable fonts are left out of the expected set.
  std::set<std::vector<std::string>> expected;
  for (const test::TFontconfigFace& face : test::FontconfigFaces(config))
    if (!face.NamedInstance) expected.insert({face.Family, face.Style, face.File, std::to_string(face.Index)});
  // The four single files give one face each, so reaching 9 takes at least five faces from the
  // collection file. This guards against comparing two nearly empty sets.
  ASSERT_GE(expected.size(), 9u);

  auto form = std::make_unique<TInstalledFontsForm>();
  form->show();
  form->Initialize();
  int seenWhileScanning = 0;
  // The scan finishes only while events are processed, so the wait keeps the event loop running,
  // for up to 60 seconds. All later checks need the finished rows.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (!form->Updated()) seenWhileScanning = std::max(seenWhileScanning, form->vstFontsPro->topLevelItemCount());
    return form->Updated();
  }, 60000));
  std::set<std::vector<std::string>> shown;
  for (int i = 0; i < form->vstFontsPro->topLevelItemCount(); ++i) {
    const auto* row = form->vstFontsPro->topLevelItem(i);
    // The row carries its entry number in the installed list as item data. The row's own position
    // cannot be used for this, since sorting moves rows.
    const TFontItem& item = installed.Get(row->data(0, Qt::UserRole + 7).toInt());
    const std::string file = (fs::path(row->text(ifcolFolder).toStdString()) / row->text(ifcolFileName).toStdString()).string();
    // An index below zero is counted as 0, to match the index fontconfig gives to the only face of
    // a file.
    shown.insert({row->text(ifcolFamily).toStdString(), row->text(ifcolStyle).toStdString(), file,
                  std::to_string(std::max(0, item.CollectionIndex))});
    // Sizes are rounded up to whole KB: 1025 bytes give (1025 + 1023) / 1024 = 2.
    EXPECT_EQ(row->text(ifcolSize).toStdString(), std::to_string((fs::file_size(file) + 1023) / 1024) + " KB");
  }
  EXPECT_EQ(shown, expected);
  // A set hides duplicates, so the count in the label is checked as well. A result of 0 from rfind
  // means that the label starts with this text.
  EXPECT_EQ(form->lblCount->text().toStdString().rfind(std::to_string(expected.size()) + " fonts", 0), 0u);

  // Auto-sizing the family column measures the names in the list's own font,
  // not in the larger fonts of the family previews.
  form->sbShowPreview->setChecked(true);
  form->vstFontsPro->resizeColumnToContents(ifcolFamily);
  const int previewWidth = form->vstFontsPro->columnWidth(ifcolFamily);
  // Emits the signal that a double click on the column divider would send, without having to hit
  // the divider with the mouse. The width measured with previews on was taken just before, for
  // comparison.
  emit form->vstFontsPro->header()->sectionHandleDoubleClicked(ifcolFamily);
  const int familyWidth = form->vstFontsPro->columnWidth(ifcolFamily);
  const QFontMetrics listMetrics(form->vstFontsPro->font());
  for (int i = 0; i < form->vstFontsPro->topLevelItemCount(); ++i)
    EXPECT_GE(familyWidth, listMetrics.horizontalAdvance(form->vstFontsPro->topLevelItem(i)->text(ifcolFamily)));
  EXPECT_LT(familyWidth, previewWidth);

  // "ar" keeps the families with those letters side by side, in any case.
  form->vstFontsPro->selectAll();
  // The blanks around the filter text are ignored. All rows are selected beforehand so that the
  // loop can show that hiding a row also deselects it.
  form->edFilter->setText(" ar ");
  std::set<std::string> families;
  for (int i = 0; i < form->vstFontsPro->topLevelItemCount(); ++i) {
    const auto* row = form->vstFontsPro->topLevelItem(i);
    if (row->isHidden()) {
      EXPECT_FALSE(row->isSelected());
      EXPECT_EQ(row->text(ifcolFamily).toUpper().indexOf("AR"), -1);
    } else {
      families.insert(row->text(ifcolFamily).toStdString());
    }
  }
  EXPECT_EQ(families, (std::set<std::string>{"Cantarell"}));
  // The filter has to go before rows are picked by position, otherwise rows 1 and 3 could be
  // hidden ones.
  form->edFilter->clear();
  form->vstFontsPro->clearSelection();
  form->vstFontsPro->topLevelItem(1)->setSelected(true);
  form->vstFontsPro->topLevelItem(3)->setSelected(true);
  const std::string chosen1 = form->vstFontsPro->topLevelItem(1)->text(ifcolFamily).toStdString();
  form->Finalize();
  ASSERT_EQ(form->FontItems().size(), 2u);
  // The chosen items follow the order of the rows, so the upper of the two comes first.
  EXPECT_EQ(form->FontItems()[0]->FontFamilyName, chosen1);
  GrabDialogForLook(*form, "installedfonts");
  form.reset();

  // Opened again, the last selection shows at once and survives the rescan.
  auto again = std::make_unique<TInstalledFontsForm>();
  again->show();
  again->Initialize();
  auto selectedRows = [&] { return again->vstFontsPro->selectedItems().size(); };
  // Checked without waiting, so these two rows are selected before the new scan has reported back.
  EXPECT_EQ(selectedRows(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return again->Updated(); }, 60000));
  EXPECT_EQ(selectedRows(), 2);
  EXPECT_NE(again->lblCount->text().indexOf("2 selected"), -1);
  again.reset();
  // The selection outlives the form, as the second opening showed, so it is cleared to keep it out
  // of later tests.
  installed.ClearSelection();
  installed.SetConfigFile(savedConfig);
  (void)seenWhileScanning;
}

TEST_F(FileDialogs, InstalledFontsClickedTwiceOnSizeSortLargestFirstAndEqualSizesInReversedEntryOrder) {
  test::TScratch fonts("filedialogs-sizes");
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf"),
                    mono = test::SystemFont("truetype/dejavu/DejaVuSansMono.ttf");
  if (sans.empty() || mono.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // Two copies of one face have equal sizes; the file name then decides the entry order.
  for (const char* name : {"a-sans.ttf", "b-sans.ttf"}) fs::copy_file(sans, fs::path(fonts.fPath) / name);
  fs::copy_file(mono, fs::path(fonts.fPath) / "mono.ttf");
  const std::string config = WriteDialogFontConfig(fonts.fPath, fHome.fPath + "/fonts.conf");
  TInstalledFonts& installed = InstalledFonts();
  const std::string savedConfig = installed.ConfigFile();
  installed.SetConfigFile(config);
  auto form = std::make_unique<TInstalledFontsForm>();
  form->show();
  form->Initialize();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Updated(); }, 60000));
  QHeaderView* header = form->vstFontsPro->header();
  // The middle of the section is clicked because a press near its edge would start resizing the
  // column.
  const QPoint sizeSection(header->sectionViewportPosition(ifcolSize) + header->sectionSize(ifcolSize) / 2,
                           header->height() / 2);
  auto files = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < form->vstFontsPro->topLevelItemCount(); ++i)
      names.push_back(form->vstFontsPro->topLevelItem(i)->text(ifcolFileName).toStdString());
    return names;
  };
  // Which font is larger depends on the installed release, so the expected order is worked out
  // from the real sizes.
  const bool sansLarger = fs::file_size(sans) > fs::file_size(mono);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
  EXPECT_EQ(files(), sansLarger ? (std::vector<std::string>{"mono.ttf", "a-sans.ttf", "b-sans.ttf"})
                                : (std::vector<std::string>{"a-sans.ttf", "b-sans.ttf", "mono.ttf"}));
  // Waits out the double-click time. Otherwise the second press would count as a double click and
  // not as another request to sort.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  // The second click reverses the whole order, ties included: the two equal files now read b-sans,
  // a-sans.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeSection);
  EXPECT_EQ(files(), sansLarger ? (std::vector<std::string>{"b-sans.ttf", "a-sans.ttf", "mono.ttf"})
                                : (std::vector<std::string>{"mono.ttf", "b-sans.ttf", "a-sans.ttf"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  form.reset();
  installed.SetConfigFile(savedConfig);
}

TEST_F(FileDialogs, AMalformedColumnsValueLeavesTheDesignedWidths) {
  // The leading 1 is a marker and not a width, so seven numbers give six widths beginning with 28.
  EXPECT_EQ(ParseInstalledFontsColumns("1,28,200,120,180,70,260"), (std::vector<int>{28, 200, 120, 180, 70, 260}));
  // Each text breaks one rule: nothing at all, another marker, too few widths, a letter, too many
  // widths, a negative width, and a number too large for an int. One bad entry discards the whole
  // value; no part of it is used.
  for (const char* bad : {"", "2,28,200,120,180,70,260", "1,28,200", "1,28,x,120,180,70,260", "1,28,200,120,180,70,260,5",
                          "1,-3,200,120,180,70,260", "1,99999999999,1,1,1,1,1"})
    EXPECT_TRUE(ParseInstalledFontsColumns(bad).empty()) << bad;
  QFont font;
  const QFontMetrics metrics(font);
  const QString path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The allowed width is measured with one dot more than the shortened form uses, so
  // ".../dejavu/DejaVuSans.ttf" fits with a little to spare.
  const QString shortened = ShortenFontPath(path, metrics, metrics.horizontalAdvance("..../dejavu/DejaVuSans.ttf"));
  EXPECT_TRUE(shortened.startsWith(".../")) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith("/DejaVuSans.ttf"));
  // A path that already fits is returned unchanged.
  EXPECT_EQ(ShortenFontPath(path, metrics, 10000), path);
}

TEST_F(FileDialogs, WebLinksCarryTheQueryExceptForMail) {
  const std::string query = BuildWebLinkQuery();
  EXPECT_EQ(query.rfind("plt=other&prod=vx&ver=", 0), 0u) << query;
  // Link 1 is the base address of link 0 with "support" appended, and the flag decides whether the
  // query follows.
  EXPECT_EQ(WebLinkAddress(1, true), WebLinkAddress(0, false) + "support?" + query);
  // A number without a link of its own falls back to the base address.
  EXPECT_EQ(WebLinkAddress(99, false), WebLinkAddress(0, false));
  // The flag is set here too, yet a mail address gets no query.
  EXPECT_EQ(WebLinkAddress(12, true).rfind("mailto:", 0), 0u);
  EXPECT_EQ(WebLinkAddress(12, true).find('?'), std::string::npos);
}

}  // namespace
}  // namespace vf
