// The main window's way to the overview's selection and the glyph window's
// controller, the Ctrl+digit tag items and the tag frames of glyph tabs, the
// theme's tab colours, and saving a font as a project.
#include "app/mainwindow.h"

#include <QAction>
#include <QDBusConnection>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/documenttabs.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/recentfiles.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "glyphcontrollerfake.h"
#include "overviewselectionfake.h"
#include "shelltest.h"
#include "platform/folders.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

// Records what reached it and whether the window was busy then.
struct TRoutingSelectionFake : test::TOverviewSelectionFake {
  // The reference is kept so that the overrides can ask IsBusy() at the very moment they are
  // called. The frame comes to own this object, so the window must still exist whenever a command
  // reaches it.
  explicit TRoutingSelectionFake(TMainFormVellumforge& aWindow) : fWindow(aWindow) { fCount = 2; }
  void Paste() override { fCalls.push_back(fWindow.IsBusy() ? "paste busy" : "paste"); }
  // The call is recorded before the counts are compared, so a refused import leaves an entry too.
  // Indexes {3, 4} with the single name "a.png" record "import busy 2 a.png" and return false. The
  // name list must not be empty, because front() is read without a check.
  bool ImportFromFiles(const std::vector<int32_t>& aGlyphIndexes, const std::vector<std::string>& aFileNames) override {
    fCalls.push_back((fWindow.IsBusy() ? "import busy " : "import ") + std::to_string(aGlyphIndexes.size()) + " " +
                     aFileNames.front());
    return aGlyphIndexes.size() == aFileNames.size();
  }
  TMainFormVellumforge& fWindow;
};

struct TRoutingControllerFake : test::TGlyphControllerFake {
  // The test compares only the address of this controller. The flags and the status text merely
  // give the window something to show when it asks.
  TRoutingControllerFake() {
    fCut = fCopy = fDelete = true;
    fStatus = "fake";
  }
};

class MainWindowRouting : public ::testing::Test {
protected:
  // The settings, the hooks and the position routines are shared by the whole process, so each
  // test starts by putting them into a known state.
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    TAppSettings& settings = AppSettings();
    settings.AlwaysCreateBackupCopy = false;
    settings.SaveDialogInitialDirNew.clear();
    settings.Recents().Clear();
    TMainFormHooks hooks;
    // Every message is kept for the test to inspect and answered with No, so no test hangs on a
    // message box.
    hooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return TMsgDlgBtn::mbNo;
    };
    // Stands in for the save dialog. It logs "folder|proposed name" and answers with fChosenName,
    // where an empty string means the user cancelled.
    hooks.fSaveProjectName = [this](const std::string& aFolder, const std::string& aProposed) {
      fDialogs.push_back(aFolder + "|" + aProposed);
      return fChosenName;
    };
    TMainFormVellumforge::SetHooks(hooks);
    // The copy must be taken before the two assignments below, or TearDown would restore the
    // test's own routines.
    fSavedRoutines = MainFormPositionRoutines();
    // Returning false says that no stored position was restored, so a position left by an earlier
    // run cannot change the window's size here.
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1200, 800); };
  }
  void TearDown() override {
    MainFormPositionRoutines() = fSavedRoutines;
    // The hooks capture this fixture by its pointer, so they have to go before the fixture is
    // destroyed.
    TMainFormVellumforge::SetHooks({});
  }
  // Shows and activates the window before the font is opened, and expects exactly one font panel,
  // which the tests then reach as Items(0). The checks are EXPECT because gtest's ASSERT cannot be
  // used in a function that returns a value.
  std::unique_ptr<TMainFormVellumforge> OpenWindowWith(const std::string& aFont) {
    auto window = std::make_unique<TMainFormVellumforge>();
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
    window->OpenFontFile(aFont, -1);
    EXPECT_EQ(window->FontPanels().Count(), 1);
    return window;
  }

  test::TScratch fHome{"mainwindowrouting-home"};
  std::vector<std::string> fMessages;
  std::vector<std::string> fDialogs;
  std::string fChosenName;
  TMainFormPositionRoutines fSavedRoutines;
};

TEST_F(MainWindowRouting, CommandsReachTheActiveOverviewsSelectionAndGlyphWindowAndTaggedGlyphTabsAreFramed) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto window = OpenWindowWith(sans);
  TFrameFont& frame = *window->FontPanels().Items(0)->FrameFont();
  window->ActiveFormInfo().Activate(&frame);
  // Without a selection helper nothing is imported.
  frame.SetSelectionHelper(nullptr);
  EXPECT_FALSE(window->FrameFontImportFromFiles({3}, {"a.png"}));
  auto selection = std::make_unique<TRoutingSelectionFake>(*window);
  // Ownership moves into the frame on the next line, so the test keeps a plain reference. It holds
  // as long as the frame keeps this helper.
  TRoutingSelectionFake& fake = *selection;
  frame.SetSelectionHelper(std::move(selection));
  EXPECT_TRUE(window->FrameFontImportFromFiles({3, 4}, {"a.png", "b.png"}));
  // Two glyphs but one file: the helper's false has to come back through the window unchanged.
  EXPECT_FALSE(window->FrameFontImportFromFiles({3, 4}, {"a.png"}));
  window->FrameFontPaste();
  // All three calls, the refused import included, arrived while the window was busy.
  EXPECT_EQ(fake.fCalls, (std::vector<std::string>{"import busy 2 a.png", "import busy 2 a.png", "paste busy"}));
  // The busy state has to end after each command, also after the import that returned false.
  EXPECT_FALSE(window->IsBusy());

  // A glyph window: its tab follows the font's, its controller is reached
  // through the record, Ctrl+3 tags its glyph with the third tag.
  auto* glyphPanel = new TDockPanelGlyph(frame);
  TFrameGlyph& glyphWindow = glyphPanel->FrameGlyph();
  // The same index is used below to fetch the glyph from the font container, so the tag colour set
  // there belongs to the glyph this window shows.
  glyphWindow.SelectGlyph(36);
  auto controller = std::make_unique<TRoutingControllerFake>();
  // Kept only to compare identity after the unique_ptr has been moved away.
  TControllerGlyph* fakeController = controller.get();
  glyphWindow.SetController(std::move(controller));
  std::vector<int> tagged;
  // The callback writes to a local of this test. The panel is deleted before the test returns, so
  // the reference does not outlive the vector.
  glyphWindow.fTagGlyph = [&tagged](TFrameGlyph&, int aTag) { tagged.push_back(aTag); };
  window->DockAsTabbedDoc(glyphPanel, &frame.Panel());
  QAction* ctrl3 = window->findChild<QAction*>(QStringLiteral("miHSTag3"));
  ASSERT_NE(ctrl3, nullptr);
  EXPECT_EQ(ctrl3->shortcut(), QKeySequence(QStringLiteral("Ctrl+3")));
  ctrl3->trigger();  // the overview is active: nothing to tag
  EXPECT_EQ(window->ActiveFormInfo().ControllerGlyph(), nullptr);
  window->ActiveFormInfo().Activate(&glyphWindow);
  EXPECT_EQ(window->ActiveFormInfo().ControllerGlyph(), fakeController);
  ctrl3->trigger();
  window->findChild<QAction*>(QStringLiteral("miHSTag1"))->trigger();
  // The items are numbered from one, the tags from zero: miHSTag3 passes 2 and miHSTag1 passes 0.
  // The first trigger added nothing, because the overview was active then.
  EXPECT_EQ(tagged, (std::vector<int>{2, 0}));

  const int glyphTab = window->Tabs()->indexOf(glyphPanel);
  EXPECT_EQ(glyphTab, 1);
  // An invalid colour means the tab gets no frame, as for a glyph that has no tag yet.
  EXPECT_FALSE(window->TabFrameColour(glyphTab).isValid());
  TGlyphContainer* glyph = frame.fFontManager->FontContainer().Items(36);
  // The low three bytes are red, green and blue, so 0xFF20C040 must come back as (0x20, 0xC0,
  // 0x40).
  glyph->TagObject().SetTagColor(0xFF20C040);
  EXPECT_EQ(window->TabFrameColour(glyphTab), QColor(0x20, 0xC0, 0x40));
  EXPECT_FALSE(window->TabFrameColour(0).isValid());
  // Count() is one past the last index. The frame colour must cope with a window whose glyph does
  // not exist.
  glyphWindow.SelectGlyph(frame.fFontManager->FontContainer().Count());  // no glyph there
  EXPECT_FALSE(window->TabFrameColour(glyphTab).isValid());
  glyphWindow.SelectGlyph(36);
  // With the font's tab current, the glyph tab is drawn in the background, and its frame must show
  // there as well. The short wait lets the bar repaint before it is grabbed.
  window->Tabs()->setCurrentIndex(0);
  QTest::qWait(20);
  const QImage tabs = window->DocumentTabBar()->grab().toImage();
  const QRect rect = window->DocumentTabBar()->tabRect(glyphTab);
  // The grabbed image can have more pixels than the widget has units, so both coordinates are
  // scaled. At a device ratio of 2, x = 100 in the bar is pixel 200 in the image. The point lies
  // one unit below the tab's top edge, in the middle.
  const QColor edge = tabs.pixelColor(rect.center().x() * tabs.width() / window->DocumentTabBar()->width(),
                                      (rect.top() + 1) * tabs.height() / window->DocumentTabBar()->height());
  // The tag's green exceeds its red by 160. Asking for just over 40 leaves room for blending with
  // the tab's background.
  EXPECT_GT(edge.green(), edge.red() + 40) << edge.name().toStdString();
  test::GrabForLook(*window, QStringLiteral("mainwindow-glyphtab"));
  glyph->TagObject().SetTagIndex(-1);
  // The record was given a pointer to the glyph window, so it has to drop it before the panel, and
  // the window with it, is deleted.
  window->ActiveFormInfo().Closed(&glyphWindow);
  delete glyphPanel;
  window->close();
}

TEST_F(MainWindowRouting, TabGradientsLeanAwayFromTheirStartAndFollowTheTheme) {
  struct TCase {
    QColor fStart, fStop;
  };
  // All three channels move by 8 in the same direction: 128 goes up to 136, while 129 goes down to
  // 121. The last two rows have unequal channels and show that the differences between them are
  // kept.
  const TCase cases[] = {
      {QColor(0x20, 0x20, 0x20), QColor(0x28, 0x28, 0x28)},  // dark: brighter
      {QColor(128, 128, 128), QColor(136, 136, 136)},        // the boundary counts as dark
      {QColor(129, 129, 129), QColor(121, 121, 121)},        // light: darker
      {QColor(252, 255, 250), QColor(244, 247, 242)},
      {QColor(0, 0, 4), QColor(8, 8, 12)},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DocumentTabGradientStop(c.fStart), c.fStop) << c.fStart.name().toStdString();

  QApplication& app = test::EnsureShellApplication();
  auto* media = new TdmMedia(QDBusConnection::sessionBus(), &app);
  TMainFormVellumforge window;
  QColor lightText;
  // The order matters: the light pass stores its text colour, and the dark pass compares against
  // it.
  for (int mode : {1, 2}) {
    AppSettings().ThemeMode = mode;
    window.ApplyTheme();
    // Read after ApplyTheme(), which changes the application's palette. A copy taken earlier would
    // hold the previous theme's colours.
    const QPalette palette = QApplication::palette();
    const TDocumentTabColours& colours = window.DocumentTabBar()->Colours();
    EXPECT_EQ(colours.fFont, palette.color(QPalette::ButtonText)) << mode;
    EXPECT_EQ(colours.fStart[0], palette.color(QPalette::Mid)) << mode;
    EXPECT_EQ(colours.fStart[1], palette.color(QPalette::Button)) << mode;
    EXPECT_EQ(colours.fStart[2], palette.color(QPalette::Light)) << mode;
    EXPECT_EQ(colours.fStop[1], DocumentTabGradientStop(colours.fStart[1])) << mode;
    if (mode == 1) lightText = colours.fFont;
    else EXPECT_NE(colours.fFont, lightText);  // the dark theme's text differs
  }
  // The mode is a process-wide setting, so the light theme is put back for whatever test runs
  // next.
  AppSettings().ThemeMode = 1;
  window.ApplyTheme();
  delete media;
}

TEST_F(MainWindowRouting, TheStatusBarGivesTheHintAThirdAndKeepsRoomForTheProgressBar) {
  test::EnsureShellApplication();
  TMainFormVellumforge window;
  window.show();
  // Two widths in one window show that the split is worked out again on a resize and not just once
  // at the start.
  for (int width : {900, 1500}) {
    window.resize(width, 700);
    QTest::qWait(20);
    QStatusBar* bar = window.statusBar();
    const auto* hint = bar->findChild<QLabel*>(QStringLiteral("sbp1"));
    const auto* status = bar->findChild<QLabel*>(QStringLiteral("sbp2"));
    const int client = bar->contentsRect().width();
    // The reserve is 151 pixels at 96 dpi and grows with the resolution: at 144 dpi it is 226.5,
    // which lround makes 227.
    const int reserve = static_cast<int>(std::lround(151.0 * window.logicalDpiX() / 96.0));
    EXPECT_EQ(hint->width(), client / 3) << width;
    // The status label takes what is left, including the remainder of the division by three. With
    // a client width of 900 at 96 dpi the hint gets 300, the reserve 151 and the status 449.
    EXPECT_EQ(status->width(), client - client / 3 - reserve) << width;
  }
  window.close();
}

TEST_F(MainWindowRouting, AFontIsSavedAsAProjectFirstAndThenInPlaceWithTheBackupSetting) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto window = OpenWindowWith(sans);
  TFrameFont& frame = *window->FontPanels().Items(0)->FrameFont();
  TVellumforgeProject& project = frame.fFontManager->Project();
  const std::string fontFolder = std::filesystem::path(sans).parent_path().string();

  // Cancel in the dialog saves nothing. The font lies in a folder
  // fontconfig lists, so the dialog proposes the documents folder.
  fChosenName.clear();
  EXPECT_FALSE(window->SaveToProject(frame, false));
  ASSERT_EQ(fDialogs.size(), 1u);
  EXPECT_EQ(fDialogs[0], DocumentsFolder() + "|DejaVuSans.vfp");
  EXPECT_EQ(AppSettings().Recents().Projects().Count(), 0u);

  // A save that fails (no such folder) keeps the font's own file name.
  // The worker runs here, not under the progress dialog that waits for its
  // error to be read.
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  fChosenName = fHome.fPath + "/missing/folder/MySans.vfp";
  const std::string before = project.FileName();
  EXPECT_FALSE(window->SaveToProject(frame, false));
  EXPECT_EQ(project.FileName(), before);
  EXPECT_EQ(AppSettings().Recents().Projects().Count(), 0u);
  // The failed save opened a dialog too. Its entry is removed so that the counts below go on from
  // one, and the messages are cleared so that the final check sees only those of the later steps.
  fDialogs.erase(fDialogs.begin() + 1, fDialogs.end());
  fMessages.clear();

  // A name without extension gets ".vfp"; the dialog's folder is remembered.
  const std::string target = fHome.fPath + "/saved/MySans";
  std::filesystem::create_directories(fHome.fPath + "/saved");
  fChosenName = target;
  // Set by hand to show that a successful save turns a template into an ordinary font.
  frame.fIsTemplate = true;
  EXPECT_TRUE(window->SaveToProject(frame, false));
  EXPECT_TRUE(std::filesystem::exists(target + ".vfp"));
  EXPECT_EQ(project.FileName(), target + ".vfp");
  EXPECT_EQ(AppSettings().SaveDialogInitialDirNew, fHome.fPath + "/saved");
  EXPECT_FALSE(frame.fIsTemplate);
  // An ASSERT, because the next line indexes the list and must not run when it is empty.
  ASSERT_GE(AppSettings().Recents().Projects().Count(), 1u);
  EXPECT_EQ(AppSettings().Recents().Projects()[0].FileName, target + ".vfp");
  EXPECT_FALSE(window->IsBusy());

  // Saved once, it saves in place without asking; the setting keeps a backup.
  AppSettings().AlwaysCreateBackupCopy = true;
  EXPECT_TRUE(window->SaveToProject(frame, false));
  // Still the cancelled dialog and the one for MySans, so the save in place did not ask.
  EXPECT_EQ(fDialogs.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(project.BackupFileName())) << project.BackupFileName();
  // Save As always asks.
  fChosenName.clear();
  // The second argument forces the dialog even though the project already has a file. The proposal
  // now comes from that file's folder and name, no longer from the font.
  EXPECT_FALSE(window->SaveToProject(frame, true));
  EXPECT_EQ(fDialogs.size(), 3u);
  EXPECT_EQ(fDialogs[2], fHome.fPath + "/saved|MySans.vfp");
  // A vanished folder falls back to the folder of the last save dialog.
  EXPECT_EQ(TMainFormVellumforge::SaveFolderOfFont(fHome.fPath + "/gone/x.ttf"), fHome.fPath + "/saved");
  // This folder exists, but it is one of the system's font folders, so the documents folder is
  // chosen instead, as for the first dialog.
  EXPECT_EQ(TMainFormVellumforge::SaveFolderOfFont(fontFolder + "/DejaVuSans.ttf"), DocumentsFolder());
  EXPECT_TRUE(fMessages.empty());
  window->close();
}

}  // namespace
}  // namespace vf
