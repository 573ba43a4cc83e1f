// The Font and Tools commands of the main window under the offscreen
// platform: the compatibility toggles, the add-master and add-layer popups,
// Convert to Symbol answered No, the external programs (started detached
// with an argument list, documents through the desktop), the character map
// and the fonts folder, and the custom items.
#include "app/fonttoolscommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/mainwindow.h"
#include "app/shelltest.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "fontdata/streamprimitives.h"
#include "layout/opentypefeatureset.h"
#include "outline/outlineissues.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/formposition.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using TCO = TCompatibilityOption;

// Fixture for tests that drive a real main window while its ways out of the process are replaced.
// Launches, message boxes, program lookup and window placement go through hooks that are static or
// global, so SetUp swaps them and TearDown puts them back. A test sets its answers in the
// fixture's fields, calls OpenWindow, triggers actions through Command and then reads what was
// recorded in fLaunched and fMessages.
class FontToolsCommands : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    // The 1 overwrites values already in the environment. Home, config and data now lie under the
    // scratch folder, and the fonts folder test relies on XDG_DATA_HOME pointing there.
    setenv("HOME", fHome.fPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fHome.fPath + "/data").c_str(), 1);
    // AppSettings is shared by the whole process, so its content is kept as JSON text before the
    // first change below. TearDown loads this text again.
    fSavedSettings = AppSettings().SaveToJsonText();
    // The window must start without fonts of its own, because OpenWindow compares the number of
    // font panels with the number of files it was given.
    AppSettings().OnStartupOpenFonts = false;
    AppSettings().FilesFromLastTime2.clear();
    TExternalLaunchers launchers;
    // The launcher lambdas capture this and write into the fixture's vectors. They must therefore
    // be replaced before the fixture is destroyed, which TearDown does.
    launchers.fStartDetached = [this](const QString& aProgram, const QStringList& aArguments) {
      fLaunched.push_back("start " + aProgram.toStdString() + " [" + aArguments.join(' ').toStdString() + "]");
      return true;
    };
    launchers.fOpenUrl = [this](const QUrl& aUrl) {
      fLaunched.push_back("open " + aUrl.toString().toStdString());
      return true;
    };
    // The lookup sees only the names in fProgramsOnPath, so the result does not depend on what the
    // machine has installed. An empty result stands for a program that was not found.
    launchers.fFindProgram = [this](const std::string& aName) {
      for (const std::string& known : fProgramsOnPath)
        if (known == aName) return "/usr/bin/" + aName;
      return std::string();
    };
    // The answer is read from fAnswer at the time of the call, so a test can change it between two
    // triggers without setting the launchers again.
    launchers.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return fAnswer;
    };
    TFontToolsCommands::SetLaunchers(launchers);
    // Restoring a position reports false and the default bounds are fixed at 1000 by 700, so no
    // remembered geometry decides the window size.
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1000, 700); };
    // A font a test changed is closed without saving.
    TMainFormHooks hooks;
    hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
    TMainFormVellumforge::SetHooks(hooks);
  }
  // The window goes first, while the hook that answers No is still set, so closing a changed font
  // cannot wait for a user. Only then are the hooks, routines, launchers and settings put back.
  void TearDown() override {
    fWindow.reset();
    TMainFormVellumforge::SetHooks({});
    MainFormPositionRoutines() = fSavedRoutines;
    TFontToolsCommands::SetLaunchers(TExternalLaunchers::Desktop());
    AppSettings().LoadFromJsonText(fSavedSettings);
  }
  // Opens the files in order and leaves the first one active, not the last. The returned reference
  // is good until the next OpenWindow or TearDown. When called again, the new window is
  // constructed before the assignment destroys the old one.
  TMainFormVellumforge& OpenWindow(const std::vector<std::string>& aFonts) {
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    for (const std::string& font : aFonts) fWindow->OpenFontFile(font, -1);
    EXPECT_EQ(fWindow->FontPanels().Count(), static_cast<int>(aFonts.size()));
    if (!aFonts.empty()) fWindow->ActiveFormInfo().Activate(fWindow->FontPanels().Items(0)->FrameFont());
    return *fWindow;
  }
  // Needs an open window, as fWindow is null before OpenWindow. The action is looked up in the
  // current window, so fetch it again after opening another.
  QAction* Command(const char* aName) { return fWindow->FontToolsCommands().Action(QString::fromLatin1(aName)); }

  test::TScratch fHome{"fonttoolscommands-home"};
  std::string fSavedSettings;
  TMainFormPositionRoutines fSavedRoutines;
  std::unique_ptr<TMainFormVellumforge> fWindow;
  // One line for each launch, in order: "start" with the program and its arguments joined by
  // spaces in brackets, as in "start /usr/bin/gucharmap []", or "open" with the URL.
  std::vector<std::string> fLaunched;
  std::vector<std::string> fMessages;
  std::vector<std::string> fProgramsOnPath;
  TMsgDlgBtn fAnswer = TMsgDlgBtn::mbNo;
};

TEST(FontToolsCompatibility, TogglesAddVisibleAndKeepAllMastersAndIncompatibleApart) {
  // Switching an option on also adds copVisible, and copAllMasters and copIncompatible push each
  // other out: {copAllMasters} toggled with copIncompatible gives {copIncompatible, copVisible}.
  // Switching an option off removes that option alone, so toggling copIncompatible again leaves
  // {copVisible}. Unrelated options such as copOffset stay.
  const struct {
    TCompatibilityOptions Before;
    TCO Toggled;
    TCompatibilityOptions After;
  } cases[] = {
      {{TCO::copAllMasters}, TCO::copIncompatible, {TCO::copIncompatible, TCO::copVisible}},
      {{TCO::copIncompatible, TCO::copVisible}, TCO::copIncompatible, {TCO::copVisible}},
      {{TCO::copOffset, TCO::copIncompatible}, TCO::copAllMasters, {TCO::copOffset, TCO::copAllMasters, TCO::copVisible}},
      {{TCO::copVisible, TCO::copOffset}, TCO::copVisible, {TCO::copOffset}},
      {{}, TCO::copAllConnections, {TCO::copAllConnections, TCO::copVisible}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToggledCompatibility(c.Before, c.Toggled).Bits(), c.After.Bits()) << static_cast<int>(c.Toggled);
}

TEST_F(FontToolsCommands, TheValidationSettingsReachTheModelsParameters) {
  // The parameters are static in TOutlineIssues and would leak into other tests. They are restored
  // before the first expectation, so a failing check cannot leave them changed.
  const TValidationParameters saved = TOutlineIssues::ValidationParameters();
  AppSettings().LocalExtremeCoordinatesDetection = false;
  AppSettings().DiagonalRedundantOffCurvePointsDetection = true;
  AppSettings().MaximumRedundantOnCurvePointsDistance = 1.5;
  ApplyValidationLimits();
  const TValidationParameters applied = TOutlineIssues::ValidationParameters();
  TOutlineIssues::SetValidationParameters(saved);
  EXPECT_FALSE(applied.LocalExtremeCoordinatesDetection);
  EXPECT_TRUE(applied.DiagonalRedundantOffCurvePointsDetection);
  // The test does not set this one. With its off-curve neighbour true, a false here shows that the
  // two flags are not mixed up.
  EXPECT_FALSE(applied.DiagonalRedundantOnCurvePointsDetection);
  EXPECT_DOUBLE_EQ(applied.MaximumRedundantOnCurvePointsDistance, 1.5);
}

TEST_F(FontToolsCommands, TheAddMasterPopupListsEveryOpenFontAndItsMasters) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const std::string serif = test::SystemFont("truetype/dejavu/DejaVuSerif.ttf");
  if (sans.empty() || serif.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  TMainFormVellumforge& window = OpenWindow({sans, serif});
  TFontContainer& second = window.FontPanels().Items(1)->FontManager()->FontContainer();
  // The spaces around the name are deliberate: both popups must show it as "Bold".
  second.FontMasters().AddMaster().SetName(" Bold ");
  second.FontMasters().AddMaster().SetName("Black");
  ASSERT_EQ(second.FontMasters().Count(), 3);
  QMenu popup;
  window.FontToolsCommands().FillAddMasterPopup(popup);
  const QList<QAction*> entries = popup.actions();
  // Two fixed entries, a separator and one entry for each of the two fonts.
  ASSERT_EQ(entries.size(), 5);
  EXPECT_EQ(entries[0]->text(), "New Empty Master");
  EXPECT_EQ(entries[1]->text(), "Copy from Current Location");
  EXPECT_TRUE(entries[2]->isSeparator());
  const TFontContainer& first = window.FontPanels().Items(0)->FontManager()->FontContainer();
  // A font with a single master gets a plain entry made of the font name and the master name. The
  // second font has three masters and gets a submenu instead.
  EXPECT_EQ(entries[3]->text().toStdString(), "DejaVu Sans " + first.FontMasters().Get(0).GetName());
  QMenu* sub = entries[4]->menu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->title(), "DejaVu Serif");
  const QList<QAction*> subEntries = sub->actions();
  // The entry for the whole font, a separator and three masters. Index 2 is the master the font
  // came with, so the added ones follow at 3 and 4.
  ASSERT_EQ(subEntries.size(), 5);
  EXPECT_EQ(subEntries[0]->text(), "All from DejaVu Serif");
  EXPECT_TRUE(subEntries[1]->isSeparator());
  EXPECT_EQ(subEntries[3]->text(), "Bold");
  EXPECT_EQ(subEntries[4]->text(), "Black");

  // The add-layer popup: the active font's masters.
  QMenu layers;
  // OpenWindow left the first font active. The layer popup follows the active font, so the second
  // must be activated to get its three masters, listed here without a heading or separator.
  window.ActiveFormInfo().Activate(window.FontPanels().Items(1)->FrameFont());
  window.FontToolsCommands().FillAddOutlineLayerPopup(layers);
  ASSERT_EQ(layers.actions().size(), 3);
  EXPECT_EQ(layers.actions()[1]->text(), "Bold");
}

TEST_F(FontToolsCommands, ToggleCompatibilityChangesTheActiveProject) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  TMainFormVellumforge& window = OpenWindow({sans});
  TVellumforgeProject& project = window.ActiveFontManager()->Project();
  // The same start and toggle as the first row of the table test, this time through the window, to
  // show that the result is stored in the active project.
  project.SetShowCompatibility({TCO::copAllMasters});
  window.FontToolsCommands().ToggleCompatibility(TCO::copIncompatible);
  EXPECT_EQ(project.ShowCompatibility().Bits(), (TCompatibilityOptions{TCO::copIncompatible, TCO::copVisible}).Bits());
}

TEST_F(FontToolsCommands, ConvertToSymbolAnsweredNoChangesNothing) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  TMainFormVellumforge& window = OpenWindow({sans});
  TFontContainer& font = window.ActiveFontManager()->FontContainer();
  ASSERT_FALSE(font.IsSymbol());
  fAnswer = TMsgDlgBtn::mbNo;
  Command("miToolsConvertFontToSymbol")->trigger();
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_NE(fMessages[0].find("only the first 224 characters"), std::string::npos);
  EXPECT_FALSE(font.IsSymbol());
  // The same command answered Yes does convert, which proves that the answer, and not a disabled
  // command, kept the font unchanged before.
  fAnswer = TMsgDlgBtn::mbYes;
  Command("miToolsConvertFontToSymbol")->trigger();
  EXPECT_TRUE(font.IsSymbol());
}

// The designer opens on the font (a cancel without edits changes nothing);
// the auto-kern command opens it with its kern wizard (or, where the shell's
// tools are not installed, the word that there is no optical metrics
// engine), which a Cancel leaves without a change; the anchor manager is not in this build and says so; on fonts with GPOS
// kerning and mark anchors.
TEST_F(FontToolsCommands, TheDesignerAndTheAnchorManagerOpenAndCancelledChangeNothing) {
  const TFontDocumentHooks savedHooks = TTrueTypeFontManager::FontDocumentHooks();
  for (const char* file : {"truetype/noto/NotoSans-Regular.ttf", "truetype/dejavu/DejaVuSans.ttf"}) {
    SCOPED_TRACE(file);
    const std::string path = test::SystemFont(file);
    ASSERT_FALSE(path.empty()) << file << " is not installed";
    TMainFormVellumforge& window = OpenWindow({path});
    std::vector<std::string> errors, shown;
    // The hooks are copied and only fShowError is replaced, so the others keep working. This
    // happens after the font is open, so the list holds errors from the commands alone.
    TFontDocumentHooks hooks = TTrueTypeFontManager::FontDocumentHooks();
    hooks.fShowError = [&errors](const std::string& aMessage) { errors.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
    TTrueTypeFontManager& manager = *window.ActiveFontManager();
    TFontContainer& font = manager.FontContainer();
    // Flattens the feature set and the glyph names in glyph order into bytes that can be compared.
    // The length prefixes keep the name boundaries, so "ab", "c" differs from "a", "bc". Outlines
    // are not part of this comparison.
    const auto state = [&font] {
      TMemoryStream s;
      font.GetFeatureSet().SaveToProjectStreamRecent(s);
      for (int32_t g = 0; g < font.Count(); ++g) WriteLengthPrefixedString(s, font.Items(g)->Name());
      return s.Bytes();
    };
    const std::vector<uint8_t> before = state();
    // The designer is closed as soon as it shows (after what it says at once).
    QTimer answerer;
    // A modal dialog keeps trigger() from returning, so the answers have to come from a timer
    // running inside the dialog's own event loop. Every tick looks at the topmost modal widget,
    // notes its text or object name in shown and arranges for it to close.
    QObject::connect(&answerer, &QTimer::timeout, [&shown] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->property("vfAnswered").toBool()) return;
      // The timer fires every 5 ms, long before a dialog has closed. The mark keeps the same
      // dialog from being noted and answered twice.
      modal->setProperty("vfAnswered", true);
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown.push_back(box->text().toStdString());
        QAbstractButton* button = box->buttons().value(0);
        // Queued, so the click runs after this timer callback has returned.
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        shown.push_back("[" + dialog->objectName().toStdString() + "]");
        // The delay gives the designer time to bring up what it shows at once. With the dialog as
        // context, the call is dropped if the dialog is destroyed earlier.
        QTimer::singleShot(50, dialog, [dialog] { dialog->reject(); });
      }
    });
    answerer.start(5);
    // The order fixes the content of shown: the designer, then the designer with the wizard or its
    // message, then the anchor manager, which makes 1 + 2 + 1 = 4 entries.
    for (const char* command : {"miOpenTypeDesigner", "miToolsAutoKern", "miFontAnchorManager"}) {
      // Triggering a disabled action does nothing, so this is checked first to give a clear
      // failure.
      ASSERT_TRUE(Command(command)->isEnabled()) << command;
      Command(command)->trigger();
    }
    answerer.stop();
    const std::string designer = "[OpenTypeDesignerForm]";
    // The kern wizard comes up as the second designer shows.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], designer);
    EXPECT_TRUE(shown[1] == "[AutoKernExForm]" || shown[1] == "The optical metrics engine is not available.")
        << shown[1];
    EXPECT_EQ(shown[2], designer);
    EXPECT_EQ(shown[3], "[AnchorManagerForm]");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(state(), before);
    // Equal bytes are not enough: a cancelled dialog must also leave no undo step and no modified
    // mark.
    EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 0);
    EXPECT_FALSE(manager.UndoRedoRepeat().Modified());
    // The hook refers to the errors vector of this pass, so it must be gone before the vector is.
    TTrueTypeFontManager::SetFontDocumentHooks(savedHooks);
  }
}

TEST_F(FontToolsCommands, ExternalsStartDetachedOrOpenThroughTheDesktopAndHideWhenUnset) {
  const std::string program = fHome.fPath + "/tool.sh";
  test::WriteFileText(program, "#!/bin/sh\n");
  ::chmod(program.c_str(), 0755);
  const std::string document = fHome.fPath + "/notes.txt";
  test::WriteFileText(document, "notes\n");
  // The slots are filled before the window opens, and the titles and visibility of its actions are
  // checked straight after.
  AppSettings().ExternalsLocation1 = program;
  AppSettings().ExternalsTitle1 = "Tool";
  AppSettings().ExternalsLocation2 = "";
  AppSettings().ExternalsTitle2 = "Unset";
  AppSettings().ExternalsLocation3 = document;
  AppSettings().ExternalsTitle3 = "Notes";
  OpenWindow({});
  EXPECT_TRUE(Command("miToolsLaunchCustom1")->isVisible());
  EXPECT_EQ(Command("miToolsLaunchCustom1")->text(), "Tool");
  EXPECT_FALSE(Command("miToolsLaunchCustom2")->isVisible());
  EXPECT_TRUE(Command("miToolsLaunchCustom3")->isVisible());
  Command("miToolsLaunchCustom1")->trigger();
  Command("miToolsLaunchCustom3")->trigger();
  // The executable script is started with an empty argument list, while the plain text file is
  // handed to the desktop as a file URL.
  EXPECT_EQ(fLaunched, (std::vector<std::string>{"start " + program + " []", "open file://" + document}));
  // The window is already open, so this shows that the location is read when the command runs. The
  // missing file gives a message with the title and path, and the count of launches stays at 2.
  AppSettings().ExternalsLocation1 = fHome.fPath + "/gone.sh";
  Command("miToolsLaunchCustom1")->trigger();
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_EQ(fMessages[0], "Can not open Tool. File not found. " + fHome.fPath + "/gone.sh");
  EXPECT_EQ(fLaunched.size(), 2u);
}

TEST_F(FontToolsCommands, TheCharacterMapShowsOnlyWithAProgramAndTheFontsFolderIsTheUsers) {
  for (const std::vector<std::string>& onPath :
       {std::vector<std::string>{}, std::vector<std::string>{"kcharselect"},
        std::vector<std::string>{"kcharselect", "gucharmap"}}) {
    // Set before OpenWindow, because the visibility of the action is checked on the newly opened
    // window.
    fProgramsOnPath = onPath;
    fLaunched.clear();
    OpenWindow({});
    QAction* charMap = Command("miToolsLaunchCharacterMap");
    EXPECT_EQ(charMap->isVisible(), !onPath.empty());
    charMap->trigger();
    // With both programs present gucharmap is expected, although kcharselect comes first in the
    // list, so the preference belongs to the command and not to the order of the lookup list.
    if (onPath.empty()) EXPECT_TRUE(fLaunched.empty());
    else EXPECT_EQ(fLaunched, std::vector<std::string>{"start /usr/bin/" + std::string(onPath.size() == 2 ? "gucharmap" : "kcharselect") + " []"});
  }
  fLaunched.clear();
  Command("miToolsLaunchFontsFolder")->trigger();
  EXPECT_EQ(fLaunched, std::vector<std::string>{"open file://" + fHome.fPath + "/data/fonts"});
  // The test does not make this folder itself, yet it must exist once the command has run.
  EXPECT_TRUE(std::filesystem::is_directory(fHome.fPath + "/data/fonts"));
}

TEST_F(FontToolsCommands, FontCommandsNeedAnActiveFontAndToolsDoNot) {
  OpenWindow({});
  TFontToolsCommands& commands = fWindow->FontToolsCommands();
  for (const char* name : {"miFontProperties", "miToolsGridOptions", "miToolsConvertFontToUnicode", "acMaskSetAsMask",
                           "miFontSortName"})
    EXPECT_FALSE(commands.CommandEnabled(name)) << name;
  for (const char* name : {"miToolsOptions", "miToolsExtractFromTTC", "miToolsCustom", "miToolsLaunchFontsFolder"})
    EXPECT_TRUE(commands.CommandEnabled(name)) << name;
  EXPECT_TRUE(commands.EnableCondition("miToolsOptions")());
  // Carries the enabling conditions over to the actions, whose isEnabled is read next. With no
  // font open, the install item and its toolbar button must both be off.
  commands.ApplyEnabling();
  EXPECT_FALSE(Command("miFontInstall")->isEnabled());
  // The Tools toolbar's buttons follow their menu items.
  EXPECT_FALSE(Command("btnFontInstall")->isEnabled());
  EXPECT_EQ(Command("btnValidate")->text(), "Validate");
  EXPECT_FALSE(Command("btnLaunchFaceyard")->isVisible());
}

}  // namespace
}  // namespace vf
