// The preview, transform, background and find panels and the Help and
// Developer Tools menus inside the main window: a click in the preview
// selects the glyph in the active window, the help message without a help
// file, the about box and the welcome dialog at the first idle pass (its
// Close working after a font failed to open at start-up), the Samples
// panel's fallback, and grabs of every panel and dialog for a look.
#include "app/shellpanels.h"

#include <QAction>
#include <QComboBox>
#include <QDBusConnection>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

#include "vfpaths.h"

#include "app/mainwindow.h"
#include "app/previewpanel.h"
#include "app/richtextdialogs.h"
#include "app/startup.h"
#include "app/themes.h"
#include "sfnt/opentypeimporter.h"
#include "app/toolpanelforms.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/ui/progressdialog.h"
#include "foundation/unicodereferencedata.h"
#include "layout/glyphrun.h"
#include "layout/unicodescripts.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "foundation/ui/qscpaintbox.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/formposition.h"
#include "ui/overview/glyphlistview.h"

namespace vf {
namespace {

// Runs the real main window with its panels while everything that would leave the process or wait
// for a user is replaced by hooks that record the call in the fixture's fields. SetUp points the
// home folders at a scratch directory, resets the shared application settings and installs the
// hooks; a test then changes settings if it needs to, and only after that creates its window,
// since start-up acts on them. ShowWindow, OpenAndWait and AnswerFailedOpen run the event loop
// until the window reaches the wanted state. TearDown takes out the hooks, which point into the
// fixture.
class ShellPanels : public ::testing::Test {
protected:
  // The Unicode tables are shared by the whole process, so they are loaded once for the suite and
  // emptied again in TearDownTestSuite.
  static void SetUpTestSuite() {
    InstallQtDrawing();
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    LoadUnicodeReferenceData(folder);
    MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
  }
  static void TearDownTestSuite() {
    // A loader that finds no file stands in for the folder, so that the tables read for this suite
    // do not linger for the next one.
    LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
    MutableUnicodeScripts().Clear();
  }
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    // HOME becomes the scratch folder itself and the others folders below it, such as fHome.fPath
    // + "/config". This keeps the tests from reading or writing the user's own files.
    for (const auto& [name, sub] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/config"},
                                    std::pair{"XDG_DATA_HOME", "/data"}, std::pair{"XDG_STATE_HOME", "/state"}})
      setenv(name, (fHome.fPath + sub).c_str(), 1);
    TAppSettings& settings = AppSettings();
    settings.OnStartupOpenFonts = false;
    // Off by default, or the welcome dialog would turn up in the idle pass of every test. A test
    // that wants it turns it on before creating the window.
    settings.OnStartupShowWelcome = false;
    settings.ProblemReportConsent = 2;
    settings.SampleFileName.clear();
    TMainFormHooks hooks;
    // Answers at once with OK. A real message box would wait for a user and hang the run.
    hooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fMessages.push_back(aMessage);
      return TMsgDlgBtn::mbOK;
    };
    TMainFormVellumforge::SetHooks(hooks);
    TShellPanelHooks panelHooks;
    // Shares fMessages with the main window's hook, so a test sees the messages of both in the
    // order they came.
    panelHooks.fInformation = [this](const std::string& aMessage) { fMessages.push_back(aMessage); };
    panelHooks.fOpenUrl = [this](const std::string& aUrl) {
      fOpened.push_back(aUrl);
      return true;
    };
    panelHooks.fHalt = [this] { ++fHalts; };
    panelHooks.fShowAbout = [this](const std::string& aCredits) { fCredits = aCredits; };
    // Shows the form without a modal loop, so that the test goes on and can close it itself.
    panelHooks.fShowWelcome = [this](TWelcomeForm& aForm) {
      ++fWelcomes;
      aForm.show();
    };
    TShellPanels::SetHooks(panelHooks);
    // Must come before the routines are replaced below, for TearDown puts this copy back.
    fSavedRoutines = MainFormPositionRoutines();
    // No position is read or stored, and the bounds are fixed at 1400 by 900, so the layout does
    // not depend on an earlier run or on the user's desktop.
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().StoreMainFormPosition = [](QWidget&) {};
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1400, 900); };
  }
  // The hooks capture this, and each test has a fixture of its own. Left in place, they would
  // write into a destroyed object when the next window calls them.
  void TearDown() override {
    MainFormPositionRoutines() = fSavedRoutines;
    TMainFormVellumforge::SetHooks({});
    TShellPanels::SetHooks({});
    AppSettings().OnStartupShowWelcome = true;
  }
  std::unique_ptr<TMainFormVellumforge> ShowWindow() {
    auto window = std::make_unique<TMainFormVellumforge>();
    window->show();
    QApplication::setActiveWindow(window.get());
    // An ASSERT would not compile here, since it returns without a value. A window that is not
    // exposed is reported and still handed to the caller.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
    return window;
  }
  static bool OpenAndWait(TMainFormVellumforge& aWindow, const std::string& aFont) {
    aWindow.OpenFontFile(aFont, -1);
    // A tab alone is not enough, as the window may still be busy with the font. Any open tab meets
    // the first condition, so this suits a window that starts without one. Gives false after 60
    // seconds.
    return QTest::qWaitFor([&] { return aWindow.Tabs()->count() > 0 && !aWindow.IsBusy(); }, 60000);
  }
  // Runs aStart, which opens a file that fails, and answers the progress
  // dialog showing the failure by its Close button: the open runs the dialog
  // modally, so a timer does. Gives the dialog's text; the dialog is grabbed
  // as aGrab when that is given and grabs are wanted.
  static std::string AnswerFailedOpen(TMainFormVellumforge& aWindow, const std::function<void()>& aStart,
                                      const std::string& aGrab = {}) {
    std::string shown;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      // The dialog is not handed out by the open, so it is looked for among the top-level windows.
      // It counts as showing the failure once it is visible, has a text and its button is enabled.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<TProgressDialog*>(top))
          if (progress->isVisible() && progress->btnCancel->isEnabled() && !progress->lblAction->text().isEmpty()) {
            // Text and picture are taken before the click, which dismisses the dialog.
            shown = progress->lblAction->text().toStdString();
            if (!aGrab.empty()) test::GrabForLook(*progress, QString::fromStdString(aGrab));
            progress->btnCancel->click();
          }
    });
    answer.start();
    aStart();
    // When aStart blocked in the dialog, the text is already there. When the open only begins
    // after aStart has returned, this wait runs the event loop in which the timer fires. After a
    // timeout the text stays empty, so a caller comparing it fails too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty() && !aWindow.IsBusy(); }, 60000));
    answer.stop();
    QTest::qWait(50);
    return shown;
  }
  // Finds the item by object name whether it is visible or not, which lets the tests reach the
  // hidden developer menu. An unknown name gives null.
  static QAction* Item(QWidget& aWindow, const char* aName) {
    return aWindow.findChild<QAction*>(QString::fromLatin1(aName));
  }

  // Declared first and so destroyed last, after the other fields.
  test::TScratch fHome{"shellpanels-home"};
  std::vector<std::string> fMessages, fOpened;
  std::string fCredits;
  int fHalts = 0, fWelcomes = 0;
  TMainFormPositionRoutines fSavedRoutines;
};

TEST_F(ShellPanels, AClickInThePreviewSelectsTheGlyphInTheActiveWindow) {
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto window = ShowWindow();
  ASSERT_TRUE(OpenAndWait(*window, sans));
  window->Panel("dpPreview")->show();
  TPreviewFrame& preview = *window->ShellPanels()->Preview();
  preview.edPreviewText->setEditText(QStringLiteral("Quill"));
  QTest::qWait(20);
  // Five letters become five glyph names and, below, five records. Record 1 is therefore the "u".
  EXPECT_EQ(preview.edPreviewOutput->text(), "/Q/u/i/l/l");
  const std::vector<TGlyphPositioning*> records = preview.GlyphRun()->Records();
  ASSERT_EQ(records.size(), 5u);
  const TGlyphPositioning& u = *records[1];
  // Aims at the middle of the glyph's width and halfway between its top and the baseline. The
  // record's coordinates serve directly as positions in the paint box.
  QTest::mouseClick(preview.pbPreview, Qt::LeftButton, {},
                    QPoint(static_cast<int>((u.fLeft + u.fRight) / 2), static_cast<int>((u.fTop + u.fBase) / 2)));
  TTrueTypeFontManager* manager = window->ActiveFontManager();
  ASSERT_NE(manager, nullptr);
  TGlyphContainer* selected = manager->SingleSelectedGlyph();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Name(), "u");
  // A font window's preview text replaces or appends.
  window->FontPanels().Items(0)->FrameFont()->OnSetPreviewText(*window->FontPanels().Items(0)->FrameFont(), true, "ty");
  // The argument true asks for appending, so "Quill" and "ty" give "Quillty".
  EXPECT_EQ(preview.edPreviewText->currentText(), "Quillty");
  window->close();
}

TEST_F(ShellPanels, HelpWithoutTheHelpFileNamesItAndTheMenusCallTheirTargets) {
  auto window = ShowWindow();
  TShellPanels& panels = *window->ShellPanels();
  panels.SetHelpFileName(fHome.fPath + "/Vellumforge.chm");
  Item(*window, "miHelpContents")->trigger();
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_EQ(fMessages[0], "Vellumforge could not open the help file " + fHome.fPath + "/Vellumforge.chm.");
  // These four bytes are the signature at the start of a CHM file. Nothing more is needed, since
  // the hook only records the name and no viewer opens.
  test::WriteFileText(fHome.fPath + "/Vellumforge.chm", "ITSF");
  Item(*window, "miHelpContents")->trigger();
  EXPECT_EQ(fOpened, std::vector<std::string>{fHome.fPath + "/Vellumforge.chm"});
  Item(*window, "miHelpAbout")->trigger();
  EXPECT_NE(fCredits.find("Qt"), std::string::npos);
  Item(*window, "miHelpOnlineSupport")->trigger();
  EXPECT_EQ(fOpened.back(), "https://forum.quillstone.example/");
  // The developer menu is hidden; its items work when reached.
  QMenu* developer = panels.DeveloperMenu();
  ASSERT_NE(developer, nullptr);
  EXPECT_FALSE(developer->menuAction()->isVisible());
  Item(*window, "miDevToolsIncreaseFontSize")->trigger();
  // Searching backwards from position 0 can match only there, so this checks that the message
  // begins with "Font ".
  EXPECT_EQ(fMessages.back().rfind("Font ", 0), 0u);
  Item(*window, "miDevToolsBoink")->trigger();
  // The hook counts the halt. The real one would end the test run.
  EXPECT_EQ(fHalts, 1);
  // Enable All Toolbar Icons enables buttons that need an open font; the
  // next refresh disables them again.
  QAction* find = window->findChild<QAction*>(QStringLiteral("acSearchNext"));
  ASSERT_NE(find, nullptr);
  Item(*window, "miDevToolsEnableAllToolbarIcons")->trigger();
  for (QToolBar* toolbar : window->Toolbars())
    for (QAction* action : toolbar->actions())
      if (!action->isSeparator() && action->isVisible()) {  // Qt reports hidden actions disabled
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
      }
  window->close();
}

TEST_F(ShellPanels, TheWelcomeDialogShowsAtTheFirstIdlePassWhenTheSettingSaysSo) {
  AppSettings().OnStartupShowWelcome = true;
  auto window = ShowWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fWelcomes == 1; }, 5000));
  // A QPointer turns null when the dialog is destroyed, which is how the test sees that closing
  // also deletes it. A plain pointer would dangle.
  QPointer<TWelcomeForm> welcome = window->ShellPanels()->WelcomeForm();
  ASSERT_FALSE(welcome.isNull());
  EXPECT_FALSE(welcome->isModal());
  welcome->close();
  // The deletion may come in a later pass of the event loop, so it is waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return welcome.isNull(); }, 2000));
  window->close();
  AppSettings().OnStartupShowWelcome = false;
  auto again = ShowWindow();
  QTest::qWait(50);
  // The count runs over both windows, so it stays at 1 if the second shows no dialog. There is no
  // event to wait for when nothing happens, hence the fixed 50 ms.
  EXPECT_EQ(fWelcomes, 1);
  again->close();
}

// Started with a damaged font: the progress dialog names the file and the
// cause, and once it is closed the welcome dialog's Close button still
// works, for the window's command enabling leaves the dialog's controls alone.
TEST_F(ShellPanels, AfterAFontFailsToOpenAtStartUpTheWelcomeDialogCloses) {
  const std::string noto = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  if (noto.empty()) GTEST_SKIP() << "fonts-noto-core is needed";
  const std::string cut = fHome.fPath + "/NotoSans-cut.ttf";
  std::vector<uint8_t> bytes = test::ReadFileBytes(noto);
  ASSERT_GT(bytes.size(), 3000u);
  // The first 3000 bytes keep the table directory, which still places the glyf table beyond the
  // new end. The size check above makes sure that this shortens the file.
  bytes.resize(3000);
  test::WriteFileBytes(cut, bytes);
  AppSettings().OnStartupShowWelcome = true;
  // ShowWindow is not used here, because it runs the event loop before the answering timer exists.
  // The queued file could then fail in a modal dialog that nobody closes.
  auto window = std::make_unique<TMainFormVellumforge>();
  window->QueueFiles({cut});
  const std::string shown = AnswerFailedOpen(*window, [&] {
    window->show();
    QApplication::setActiveWindow(window.get());
  });
  EXPECT_EQ(shown, "Cannot open file " + cut + ". The font is cut short: its glyf table lies beyond the end of the file.");
  // The text after << is evaluated only on failure, when the list has a front element.
  EXPECT_TRUE(fMessages.empty()) << fMessages.front();
  EXPECT_EQ(window->Tabs()->count(), 0);
  // The welcome dialog must already be up when the failed open has been answered, with no further
  // wait.
  ASSERT_EQ(fWelcomes, 1);
  QPointer<TWelcomeForm> welcome = window->ShellPanels()->WelcomeForm();
  ASSERT_FALSE(welcome.isNull());
  auto* close = welcome->findChild<QPushButton*>(QStringLiteral("btnClose"));
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isEnabled());
  // Goes through the press and release events that a user's click sends, so a button disabled by
  // the window would ignore it.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return welcome.isNull(); }, 2000));
  window->close();
}

TEST_F(ShellPanels, AVanishedSampleFontFallsBackToTheBuiltInOne) {
  const std::string cantarell = test::SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (cantarell.empty() || sans.empty()) GTEST_SKIP() << "fonts-cantarell and fonts-dejavu-core are needed";
  const struct {
    std::string Setting;
    // The first case is the control: an existing file is shown itself. The second names a file
    // that does not exist and must give Cantarell instead.
    std::string Shown;
  } cases[] = {{sans, sans}, {fHome.fPath + "/gone.ttf", cantarell}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    AppSettings().SampleFileName = c.Setting;
    auto window = ShowWindow();
    window->Panel("dpSamples")->show();
    auto* list = qobject_cast<TSampleGlyphListView*>(window->Panel("dpSamples")->widget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 10000));
    // The expected font is imported separately, and the panel is judged by the number of glyphs
    // alone.
    TFontContainer peer;
    TOpenTypeImporter(peer).ImportFromFile(c.Shown);
    EXPECT_EQ(list->ItemCount(), peer.Count());
    window->close();
  }
  AppSettings().SampleFileName.clear();
}

TEST_F(ShellPanels, GrabsOfThePanelsAndDialogs) {
  const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
  if (!test::InChildRun()) {
    if (!dir || !*dir) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the panels";
    // Each look gets a process of its own, as Qt reads QT_SCALE_FACTOR when the application starts
    // and cannot change it later.
    for (const char* look : {"light", "dark", "scale2"}) {
      std::string output;
      QStringList environment{QStringLiteral("VF_GRAB_LOOK=%1").arg(look)};
      if (std::string(look) == "scale2") environment << QStringLiteral("QT_SCALE_FACTOR=2");
      EXPECT_EQ(test::RunTestInChild(environment, output), 0) << output;
    }
    return;
  }
  const std::string look = std::getenv("VF_GRAB_LOOK") ? std::getenv("VF_GRAB_LOOK") : "light";
  TdmMedia media(QDBusConnection::sessionBus());
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto window = ShowWindow();
  const std::string arabic = test::SystemFont("truetype/noto/NotoSansArabic-Regular.ttf");
  // Without the Arabic font the window stays empty, but the panels and dialogs are still grabbed.
  if (!arabic.empty()) {
    ASSERT_TRUE(OpenAndWait(*window, arabic));
  }
  for (const char* name : {"dpPreview", "dpTransform", "dpBackground", "dpFind"}) window->Panel(name)->show();
  // Arabic runs from right to left with joined letters, so the picture also shows how the preview
  // handles shaping and direction.
  window->ShellPanels()->Preview()->edPreviewText->setEditText(
      QString::fromUtf8("\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062D\u0645\u0646"));
  QTest::qWait(100);
  test::GrabForLook(*window, QString::fromStdString("shellpanels-window-" + look));
  for (const char* name : {"dpPreview", "dpTransform", "dpBackground", "dpFind"})
    test::GrabForLook(*window->Panel(name), QString::fromStdString(std::string(name) + "-" + look));
  // A font that fails to open: the progress dialog names the file and why.
  const std::string noto = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  if (!noto.empty()) {
    std::vector<uint8_t> bytes = test::ReadFileBytes(noto);
    bytes.resize(3000);
    test::WriteFileBytes(fHome.fPath + "/NotoSans-cut.ttf", bytes);
    AnswerFailedOpen(*window, [&] { window->OpenFontFile(fHome.fPath + "/NotoSans-cut.ttf", -1); },
                     "progress-failed-open-" + look);
  }
  // Built directly instead of through the menus, because the hooks would only record the about
  // box's credits and never show it. For the same reason the credits are set by hand below.
  TWelcomeForm welcome;
  welcome.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&welcome));
  test::GrabForLook(welcome, QString::fromStdString("welcome-" + look));
  TAboutDialog about;
  about.SetCredits(TAbstractAboutDialog::CreditsText());
  about.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&about));
  test::GrabForLook(about, QString::fromStdString("about-" + look));
  window->close();
}

}  // namespace
}  // namespace vf
