// The main window under the offscreen platform: its default layout and the
// layout's persistence, the queue of files to open, closing fonts, the
// refresh pass and the commits of panel edits, grabbed for a look.
#include "app/mainwindow.h"

#include <QTreeWidget>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/startup.h"
#include "app/taskbar.h"
#include "app/themes.h"
#include "platform/qt/qtdrawing.h"
#include "foundation/applicationprogress.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/recentfiles.h"
#include "foundation/systemutils.h"
#include "platform/mainthreadqueue.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/tag.h"
#include "variation/variationaxes.h"
#include "project/truetypefontmanager.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/toolpanels.h"
#include "platform/keystore.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/formposition.h"
#include "ui/overview/glyphlistview.h"
#include "fontdata/numericlists.h"
#include "fontdata/tagsettings.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

// Names of the panels that are both visible and docked in the design layout. ExpectDesignLayout
// compares them as a set, so their order here does not matter. dpFind is visible too but floats,
// so it is checked on its own.
const char* const kDesignShown[] = {"dpGlyphProperties", "dpTransform", "dpPreview"};

// What the window asked and the position routines it called.
struct TMainWindowWatch {
  // Texts in the order they were asked, errors and save questions alike. Tests check the size as
  // well as the text, so one unexpected message fails them.
  std::vector<std::string> fMessages;
  // Holds "store", "restore" and "default" in call order, so a test can check which routines ran
  // and in what sequence.
  std::vector<std::string> fPositionCalls;
  std::vector<TMsgDlgBtn> fAnswers;  // consumed front first; No when none are left
  int fConfirmations = 0;
  // The reply of the confirmation hook. The default false refuses a large queue, which the test
  // with twelve files relies on.
  bool fConfirm = false;
  // One glyph property change that the recorder caught. The manager pointer is only compared with
  // the managers of open fonts, never owned.
  struct TCommit {
    TTrueTypeFontManager* fManager;
    TGlyphProperty fProperty;
    std::string fText;
  };
  std::vector<TCommit> fCommits;
  // Kept so that a test can switch to the controller's commands for a while and then put the
  // recorder back.
  TPanelCommands fRecorder;  // the recording commands the fixture installs
};

// The hooks, the panel commands and the position routines belong to no single window, so SetUp
// installs them before a window exists. The lambdas capture the fixture, so TearDown has to take
// them out again before the fixture is destroyed.
class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    // The last argument 1 replaces a value that is already set. Without it the home folder of
    // whoever runs the tests would stay in force. The scratch folder belongs to one test, so no
    // saved layout is carried over to the next.
    setenv("HOME", fHome.fPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fHome.fPath + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (fHome.fPath + "/state").c_str(), 1);
    // The settings outlive a single test, so the values the tests depend on are set anew here. A
    // list of fonts left by an earlier close would otherwise be opened again by the next window,
    // since OnStartupOpenFonts is on.
    TAppSettings& settings = AppSettings();
    settings.FactoryDefaults = false;
    settings.OnStartupOpenFonts = true;
    settings.FilesFromLastTime2.clear();
    settings.WarnWhenOpening10OrMoreFonts = true;
    settings.LockToolbars = false;
    settings.ShowToolbarStatus = true;
    settings.Recents().Clear();
    TMainFormHooks hooks;
    // Records the text first, then hands out the next prepared answer. With no answer left it
    // returns No, which lets a modified font close unsaved instead of blocking the test on a
    // dialog.
    hooks.fMessage = [this](const std::string& aMessage, TMsgDlgType, TMsgDlgButtons) {
      fWatch.fMessages.push_back(aMessage);
      if (fWatch.fAnswers.empty()) return TMsgDlgBtn::mbNo;
      const TMsgDlgBtn answer = fWatch.fAnswers.front();
      fWatch.fAnswers.erase(fWatch.fAnswers.begin());
      return answer;
    };
    // Counts the question and leaves the warning switched on, so a later queue in the same test
    // would ask again if it were long enough.
    hooks.fConfirmOpenFonts = [this](int, bool& aDontShowAgain) {
      ++fWatch.fConfirmations;
      aDontShowAgain = false;
      return fWatch.fConfirm;
    };
    TMainFormVellumforge::SetHooks(hooks);
    TPanelCommands commands;
    // Only records the change and does not apply it. A glyph name confirmed while this command is
    // installed therefore stays as it was in the font.
    commands.fGlyphPropertyChange = [this](TTrueTypeFontManager& aManager, TGlyphProperty aProperty,
                                           const std::string& aText) {
      fWatch.fCommits.push_back({&aManager, aProperty, aText});
    };
    fWatch.fRecorder = commands;
    TMainFormVellumforge::SetPanelCommands(commands);
    // The copy must be taken before the reference below is used, because the three assignments
    // change the shared routines in place.
    fSavedRoutines = MainFormPositionRoutines();
    TMainFormPositionRoutines& routines = MainFormPositionRoutines();
    routines.StoreMainFormPosition = [this](QWidget&) { fWatch.fPositionCalls.push_back("store"); };
    // Returning false reports that no stored placement was found, which makes the window go on to
    // the default bounds. That is why "restore" is followed by "default" in the expected calls.
    routines.RestoreMainFormPosition = [this](QWidget&) {
      fWatch.fPositionCalls.push_back("restore");
      return false;
    };
    // A fixed geometry gives the layout tests the same room for panels whatever the screen size.
    routines.SetDefaultMainFormBounds = [this](QWidget& aForm) {
      fWatch.fPositionCalls.push_back("default");
      aForm.setGeometry(40, 40, 1400, 900);
    };
  }
  // Undoes SetUp's global changes. The routines come back from the saved copy, while the hooks and
  // commands are replaced by empty ones.
  void TearDown() override {
    MainFormPositionRoutines() = fSavedRoutines;
    TMainFormVellumforge::SetHooks({});
    TMainFormVellumforge::SetPanelCommands({});
  }

  // A window that has been shown and has run its first idle pass.
  std::unique_ptr<TMainFormVellumforge> ShowWindow(const std::vector<std::string>& aArgs = {}) {
    auto window = std::make_unique<TMainFormVellumforge>();
    // Has to precede show(), since the arguments are taken up at the first idle pass, which the
    // wait below lets run.
    window->SetStartupArguments(aArgs);
    window->show();
    QApplication::setActiveWindow(window.get());
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and cannot be used in
    // a function that returns a pointer. A failure is reported but the window is still handed
    // back.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
    return window;
  }
  // Closes the window as the user does; true when it agreed.
  static bool CloseWindow(TMainFormVellumforge& aWindow) {
    // close() sends the close event at once. A window that ignores it, for instance after Cancel
    // on a save question, stays visible, so visibility tells whether it agreed.
    aWindow.close();
    return !aWindow.isVisible();
  }
  static bool WaitForQueue(TMainFormVellumforge& aWindow) {
    // An empty queue is not enough: the last file may have left it and still be loading. The
    // second wait covers that, and it runs only if the first succeeded. Each wait has its own
    // limit of 60 seconds.
    return QTest::qWaitFor([&] { return aWindow.FilesToBeOpened().empty(); }, 60000) &&
           QTest::qWaitFor([&] { return !aWindow.IsBusy(); }, 60000);
  }
  // Leaves out floating panels, so dpFind and a floated palette do not appear in the result. Tests
  // look at those separately.
  static std::set<std::string> ShownDockedPanels(TMainFormVellumforge& aWindow) {
    std::set<std::string> names;
    for (QDockWidget* panel : aWindow.Panels())
      if (panel->isVisible() && !panel->isFloating()) names.insert(panel->objectName().toStdString());
    return names;
  }
  // Worked out at the time of the call, so it is to be used after SetUp has redirected the
  // environment.
  static std::string LayoutFile() { return TSystemUtils::GetUserDataFolder() + kLayoutFileName; }
  // Gives an empty string when the font is not installed; the callers test for that and skip.
  static std::string DejaVu(const char* aName) { return test::SystemFont(std::string("truetype/dejavu/") + aName); }

  // Constructed with the fixture, so the path is known by the time SetUp puts it into the
  // environment.
  test::TScratch fHome{"mainwindow-home"};
  TMainWindowWatch fWatch;
  TMainFormPositionRoutines fSavedRoutines;
};

// Checks the whole visible arrangement. It uses EXPECT throughout, so one wrong panel does not
// hide the other differences, and the caller carries on after a failure.
void ExpectDesignLayout(TMainFormVellumforge& aWindow) {
  std::set<std::string> docked;
  for (QDockWidget* panel : aWindow.Panels())
    if (panel->isVisible() && !panel->isFloating()) docked.insert(panel->objectName().toStdString());
  EXPECT_EQ(docked, std::set<std::string>(std::begin(kDesignShown), std::end(kDesignShown)));
  QDockWidget* find = aWindow.Panel("dpFind");
  EXPECT_TRUE(find->isFloating());
  EXPECT_TRUE(find->isVisible());
  QDockWidget* properties = aWindow.Panel("dpFontProperties");
  EXPECT_TRUE(properties->isFloating());
  EXPECT_FALSE(properties->isVisible());
  // Together with the checks above this accounts for all panels: 3 docked, 1 floating and 9 hidden
  // make 13. Adding a panel that starts hidden changes this number.
  int hidden = 0;
  for (QDockWidget* panel : aWindow.Panels()) hidden += panel->isVisible() ? 0 : 1;
  EXPECT_EQ(hidden, 9);  // the eight others and Font Properties
}

TEST_F(MainWindow, WithoutALayoutFileOrAfterTheResetItShowsTheDesignLayoutAndFindNeverDocks) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "no layout file");
    fWatch.fPositionCalls.clear();
    // Stays set for both windows of the reset pass. The second one therefore goes straight to the
    // default bounds and ignores the layout the first one saved.
    AppSettings().FactoryDefaults = reset;
    if (reset) {
      // A layout saved before the reset is not used.
      auto window = ShowWindow();
      // Makes the saved layout differ from the design, otherwise the test could not tell whether
      // the file was used.
      window->Panel("dpMasters")->show();
      ASSERT_TRUE(CloseWindow(*window));
      ASSERT_TRUE(std::filesystem::exists(LayoutFile()));
      // Drops the calls of the first window, so the comparison at the end sees those of the second
      // only.
      fWatch.fPositionCalls.clear();
    }
    auto window = ShowWindow();
    ExpectDesignLayout(*window);
    EXPECT_EQ(window->Panel("dpFind")->allowedAreas(), Qt::NoDockWidgetArea);
    // Tries to dock the panel by code, which the empty set of allowed areas does not prevent. The
    // window has to float it again, and it may do so a little later, hence the wait.
    window->Panel("dpFind")->setFloating(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Panel("dpFind")->isFloating(); }, 2000));
    ASSERT_TRUE(CloseWindow(*window));
    // The placement goes through the position routines: the reset asks for
    // the default bounds, else a stored placement is tried first.
    EXPECT_EQ(fWatch.fPositionCalls, reset ? (std::vector<std::string>{"default", "store"})
                                           : (std::vector<std::string>{"restore", "default", "store"}));
  }
}

TEST_F(MainWindow, TheSamplesPanelShowsTheSampleFamilyReadOnlyOnceShown) {
  const std::string cantarell = test::SystemFont("opentype/cantarell/Cantarell-Regular.otf");
  if (cantarell.empty()) GTEST_SKIP() << "fonts-cantarell is not installed";
  auto window = ShowWindow();
  QDockWidget* samples = window->Panel("dpSamples");
  auto* list = qobject_cast<TSampleGlyphListView*>(samples->widget());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ItemCount(), 0) << "read when first shown";
  samples->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 5000));
  // The expected count comes from importing the same file separately, so the test holds for
  // whichever release of the font is installed.
  TFontContainer peer;
  TOpenTypeImporter(peer).ImportFromFile(cantarell);
  EXPECT_EQ(list->ItemCount(), peer.Count());
  EXPECT_FALSE(list->ZoomEnabled());
  EXPECT_EQ(list->SelectedCount(), 1);
  ASSERT_TRUE(CloseWindow(*window));
}

TEST_F(MainWindow, TheDockLayoutAndTheToolbarsSurviveARestartAndABadLayoutFileGivesTheDesignLayout) {
  {
    auto window = ShowWindow();
    // The changes cover the different kinds of state to be saved: a panel shown, one hidden, one
    // floated with its own size, a toolbar hidden and a toolbar moved to another edge.
    window->Panel("dpMasters")->show();
    window->Panel("dpPreview")->hide();
    QDockWidget* palette = window->Panel("dpPalette");
    palette->show();
    palette->setFloating(true);
    palette->setGeometry(300, 300, 260, 180);
    QToolBar* grid = window->findChild<QToolBar*>("tbGrid");
    grid->hide();
    QToolBar* drawing = window->findChild<QToolBar*>("tbDrawing");
    window->addToolBar(Qt::LeftToolBarArea, drawing);
    ASSERT_TRUE(CloseWindow(*window));
  }
  {
    auto window = ShowWindow();
    // dpMasters has joined the design's panels and dpPreview has left them. dpPalette is missing
    // because it floats.
    EXPECT_EQ(ShownDockedPanels(*window), (std::set<std::string>{"dpGlyphProperties", "dpMasters", "dpTransform"}));
    QDockWidget* palette = window->Panel("dpPalette");
    EXPECT_TRUE(palette->isVisible() && palette->isFloating());
    EXPECT_EQ(palette->size(), QSize(260, 180));
    EXPECT_FALSE(window->findChild<QToolBar*>("tbGrid")->isVisibleTo(window.get()));
    EXPECT_EQ(window->toolBarArea(window->findChild<QToolBar*>("tbDrawing")), Qt::LeftToolBarArea);
    // A toolbar that was not touched must stay where it was when another one is restored to the
    // left.
    EXPECT_EQ(window->toolBarArea(window->findChild<QToolBar*>("tbStandard")), Qt::TopToolBarArea);
    ASSERT_TRUE(CloseWindow(*window));
  }
  // The text saved by the second window is the base of the damaged copies below. Each of them is
  // written over the file before its window opens, so no case depends on what the previous one
  // left there.
  std::ifstream in(LayoutFile());
  std::stringstream saved;
  saved << in.rdbuf();
  const std::string layout = saved.str();
  ASSERT_NE(layout.find("name=\"dpPalette\""), std::string::npos);
  {
    // A floating panel 30000 pixels wide comes back 200 by 200.
    std::string wide = layout;
    // Searches onward from the palette's name, so the width found is not that of an element before
    // it.
    const size_t panel = wide.find("name=\"dpPalette\"");
    const size_t width = wide.find("width=\"", panel);
    ASSERT_NE(width, std::string::npos);
    // width=" has 7 characters, so width + 7 is the first digit, and the next quote ends the
    // value. With a saved width of 260 the three digits are replaced by 30000 and the rest of the
    // file stays as it was.
    wide.replace(width + 7, wide.find('"', width + 7) - (width + 7), "30000");
    ASSERT_TRUE(wide != layout) << "no floating palette saved";
    std::ofstream(LayoutFile()) << wide;
    auto window = ShowWindow();
    EXPECT_EQ(window->Panel("dpPalette")->size(), QSize(200, 200));
    window->Panel("dpPalette")->hide();
    window->hide();
  }
  {
    // A floating panel saved on a screen that is gone comes back on one.
    std::string away = layout;
    const size_t x = away.find("x=\"", away.find("name=\"dpPalette\""));
    ASSERT_NE(x, std::string::npos);
    // The same replacement for the position: x=" has 3 characters, so the value starts at x + 3.
    // Only x changes, which leaves the saved size valid.
    away.replace(x + 3, away.find('"', x + 3) - (x + 3), "90000");
    std::ofstream(LayoutFile(), std::ios::trunc) << away;
    auto window = ShowWindow();
    QDockWidget* palette = window->Panel("dpPalette");
    // The size is kept and only the position is corrected, unlike the panel that was too wide
    // above. The centre is tested, so a small overlap with the screen edge would not be enough.
    EXPECT_EQ(palette->size(), QSize(260, 180));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(palette->geometry().center()))
        << palette->geometry().x();
    palette->hide();
    window->hide();
  }
  // Four kinds of damage. Cutting the text in half breaks the XML, the second is no XML at all,
  // and the third stays well formed but carries a state that cannot be applied. The last is a file
  // that exists without content.
  const struct {
    const char* fName;
    std::string fText;
  } bad[] = {{"truncated", layout.substr(0, layout.size() / 2)},
             {"not xml", "\x01\x02 layout"},
             {"bad state", std::regex_replace(layout, std::regex("<state>[^<]*</state>"), "<state>AAAA</state>")},
             {"empty", ""}};
  // A bad file must not leave a half applied layout behind, so the complete design layout is
  // checked for each case.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.fName);
    std::ofstream(LayoutFile(), std::ios::binary | std::ios::trunc) << c.fText;
    auto window = ShowWindow();
    ExpectDesignLayout(*window);
    window->hide();
  }
}

// One shared scenario: the queue from the command line, drops and a second
// instance opens one file at a time; a collection member opens alone, and so
// does its Reopen entry.
TEST_F(MainWindow, QueuedFilesOpenOneAtATimeAndACollectionMemberOpensAlone) {
  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  const std::string sans = DejaVu("DejaVuSans.ttf");
  if (cjk.empty() || sans.empty()) GTEST_SKIP() << "fonts-noto-cjk and fonts-dejavu-core are needed";
  const std::string png = fHome.fPath + "/picture.png";
  // The picture really exists and can be read, so the refusal later on is about its type and not
  // about a missing file.
  QImage(8, 8, QImage::Format_ARGB32).save(QString::fromStdString(png));

  auto window = ShowWindow();
  // The command line's entries; the collection member by "?2".
  TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource::casShell, {cjk + "?2", "/unknownswitch"});
  // While a command holds the busy bracket nothing is opened.
  window->BeginBusy();
  // Gives the queue ample time to start while the bracket is held. Without this wait the tab count
  // would be zero for the wrong reason.
  QTest::qWait(900);
  EXPECT_EQ(window->Tabs()->count(), 0);
  // Needed before WaitForQueue, which also waits for the window to stop being busy.
  window->EndBusy();
  ASSERT_TRUE(WaitForQueue(*window));
  ASSERT_EQ(window->FontPanels().Count(), 1) << ::testing::PrintToString(fWatch.fMessages);
  EXPECT_EQ(window->FontPanels().Items(0)->FontManager()->FontIndex(), 2);
  EXPECT_EQ(window->FontPanels().Items(0)->FontManager()->FontContainer().Count(), 65535);
  EXPECT_TRUE(fWatch.fMessages.empty());

  // A drop of an image and a font: the font opens and one message names the
  // rest of the queue.
  QMimeData data;
  // The picture comes first on purpose: the font behind it opens only if a refused file does not
  // stop the queue.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(png)), QUrl::fromLocalFile(QString::fromStdString(sans))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  ASSERT_TRUE(WaitForQueue(*window));
  EXPECT_EQ(window->FontPanels().Count(), 2);
  // The whole list is compared, so a second message would fail. The wording is the plural one
  // because two files were queued, though only the picture was refused. The single entry sent
  // below gets the singular.
  EXPECT_EQ(fWatch.fMessages,
            (std::vector<std::string>{"Several files could not be identified as a font file. To import an image, drag "
                                      "and drop it onto a cell in the font overview panel or in a glyph panel."}));

  // A second instance's entries queue up the same way.
  TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource::casOtherInstance, {png});
  ASSERT_TRUE(WaitForQueue(*window));
  EXPECT_EQ(fWatch.fMessages.back(),
            "The file could not be identified as a font file. To import an image, drag and drop it onto a cell in the "
            "font overview panel or in a glyph panel.");

  // The member is remembered with its index; its Reopen entry opens it alone.
  TRecentFileList& fonts = AppSettings().Recents().Fonts();
  ASSERT_GE(fonts.Count(), 2u);
  // The most recent font stands first. DejaVu Sans was opened after the collection, so the
  // collection member is at index 1.
  EXPECT_EQ(fonts[1].FileName, cjk);
  EXPECT_EQ(fonts[1].FontIndex, 2);
  QAction* reopen = nullptr;
  for (QAction* action : window->ReopenMenu()->actions())
    if (action->text().startsWith(QString::fromStdString(cjk))) reopen = action;
  ASSERT_NE(reopen, nullptr);
  reopen->trigger();
  // Checked without waiting for the queue, as the entry opens its font before trigger() returns.
  // The count goes from 2 to 3, so the member opens a second time even though it is already open.
  ASSERT_EQ(window->FontPanels().Count(), 3);
  EXPECT_EQ(window->FontPanels().Items(2)->FontManager()->FontIndex(), 2);
  window->hide();
}

TEST_F(MainWindow, TenOrMoreFilesAskFirstAndNoEmptiesTheQueue) {
  auto window = ShowWindow();
  std::vector<std::string> entries;
  // None of the twelve files exists. Had even one been tried, an error message would have been
  // recorded, so the empty list below proves that No dropped the entire queue.
  for (int i = 0; i < 12; ++i) entries.push_back(fHome.fPath + "/font" + std::to_string(i) + ".ttf");
  window->QueueFiles(entries);
  ASSERT_TRUE(WaitForQueue(*window));
  EXPECT_EQ(fWatch.fConfirmations, 1);
  EXPECT_EQ(window->FontPanels().Count(), 0);
  EXPECT_TRUE(fWatch.fMessages.empty());  // none was tried
  // Nine files do not ask; a missing one fails with its error and leaves the
  // recent list.
  AppSettings().Recents().Fonts().Force(entries[0], -1);
  window->QueueFiles({entries[0]});
  ASSERT_TRUE(WaitForQueue(*window));
  // Still 1 from the twelve files: the single entry raised no further question.
  EXPECT_EQ(fWatch.fConfirmations, 1);
  ASSERT_EQ(fWatch.fMessages.size(), 1u);
  EXPECT_NE(fWatch.fMessages[0].find(entries[0]), std::string::npos) << fWatch.fMessages[0];
  EXPECT_EQ(AppSettings().Recents().Fonts().Count(), 0u);
  window->hide();
}

TEST_F(MainWindow, TheProgramsArgumentsOpenAndAVanishedRecentFileGivesAnErrorAndLeavesTheList) {
  const std::string sans = DejaVu("DejaVuSans.ttf");
  if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // A copy in the scratch folder, because the file is deleted later and the installed font must
  // not be touched.
  const std::string copy = fHome.fPath + "/Vanishing.ttf";
  std::filesystem::copy_file(sans, copy);
  // The program's own arguments are handled at the first idle pass.
  auto window = ShowWindow({copy});
  ASSERT_TRUE(WaitForQueue(*window));
  ASSERT_EQ(window->FontPanels().Count(), 1);
  ASSERT_EQ(AppSettings().Recents().Fonts().Count(), 1u);
  std::filesystem::remove(copy);
  // The recent list holds one font, so the first entry of the menu is the deleted file.
  window->ReopenMenu()->actions().at(0)->trigger();
  ASSERT_EQ(fWatch.fMessages.size(), 1u);
  EXPECT_NE(fWatch.fMessages[0].find("Vanishing.ttf"), std::string::npos) << fWatch.fMessages[0];
  EXPECT_EQ(AppSettings().Recents().Fonts().Count(), 0u);
  // The font opened earlier stays open. Neither the lost file nor the failed attempt to reopen it
  // closes its window.
  EXPECT_EQ(window->FontPanels().Count(), 1);
  window->hide();
}

TEST_F(MainWindow, ClosingStopsAtTheFirstFontThatRefusesAndOnlyTheClosedOnesAreListed) {
  const std::string fonts[] = {DejaVu("DejaVuSans.ttf"), DejaVu("DejaVuSerif.ttf"), DejaVu("DejaVuSansMono.ttf")};
  for (const std::string& font : fonts)
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto window = ShowWindow();
  // The index -1 means that no collection member is chosen; it comes back as "?-1" in the list of
  // files for the next start.
  for (const std::string& font : fonts) window->OpenFontFile(font, -1);
  ASSERT_EQ(window->Tabs()->count(), 3);
  // The middle font is a modified project; its question is answered Cancel.
  TTrueTypeFontManager* middle = window->FontPanels().Items(1)->FontManager();
  // Marks the project as modified without a real edit, which is enough to make closing ask.
  middle->Project().FontDirtyChanged(true);
  fWatch.fAnswers = {TMsgDlgBtn::mbCancel};
  EXPECT_FALSE(CloseWindow(*window));
  ASSERT_EQ(fWatch.fMessages.size(), 1u);
  EXPECT_EQ(fWatch.fMessages[0], "Do you want to save changes you made to project \u201cDejaVuSerif\u201d?");
  // Closing runs from the last tab to the first. The third font is unmodified and goes without a
  // question, the second asks and is cancelled, and the first is never reached. That leaves the
  // first two, with the refusing font still at index 1.
  ASSERT_EQ(window->Tabs()->count(), 2);
  EXPECT_EQ(window->FontPanels().Items(1)->FontManager(), middle);
  EXPECT_EQ(AppSettings().FilesFromLastTime2, fonts[2] + "?-1");

  // A font made from a template and never saved is not listed; answering No
  // closes the modified one.
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TActionStatus status;
  manager->LoadFontFromFileEx(fonts[2], status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  // Hands the manager over to the window. The flag true marks the font as one without a file of
  // its own, which keeps it out of the list below even though it was loaded from a real path.
  window->CreateFontWindow(std::move(manager), true);
  fWatch.fAnswers = {TMsgDlgBtn::mbNo};
  EXPECT_TRUE(CloseWindow(*window));
  // The list is built anew by each close, so the entry from the cancelled attempt does not pile
  // up. The entries stand in tab order, although the fonts are closed from the back, and are
  // separated by semicolons.
  EXPECT_EQ(AppSettings().FilesFromLastTime2, fonts[0] + "?-1;" + fonts[1] + "?-1");

  // Next start opens the listed fonts again.
  auto again = ShowWindow();
  ASSERT_TRUE(WaitForQueue(*again));
  EXPECT_EQ(again->Tabs()->count(), 2);
  again->hide();
}

TEST_F(MainWindow, ABurstOfSelectionChangesRefreshesOnceAndPanelEditsCommitOnEnterOnly) {
  const std::string sans = DejaVu("DejaVuSans.ttf");
  const std::string serif = DejaVu("DejaVuSerif.ttf");
  if (sans.empty() || serif.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  auto window = ShowWindow();
  window->OpenFontFile(sans, -1);
  window->OpenFontFile(serif, -1);
  ASSERT_EQ(window->Tabs()->count(), 2);
  // The progress dialogs of the loads took the activation with them.
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TTrueTypeFontManager* first = window->FontPanels().Items(0)->FontManager();
  TTrueTypeFontManager* second = window->FontPanels().Items(1)->FontManager();

  // Next Tab on the last tab goes to the first, Previous Tab back.
  window->Tabs()->setCurrentIndex(1);
  window->TabNext();
  EXPECT_EQ(window->Tabs()->currentIndex(), 0);
  window->TabPrevious();
  EXPECT_EQ(window->Tabs()->currentIndex(), 1);
  window->TabNext();
  // The active font follows at the next idle pass, so the event loop has to run before it is read.
  QTest::qWait(20);
  ASSERT_EQ(window->ActiveFontManager(), first);

  TFrameFont* frame = window->FontPanels().Items(0)->FrameFont();
  const int before = window->PanelRefreshCount();
  // No events are processed inside this loop, so the sixty changes only mark the panels as
  // outdated. The count must be unchanged right after it and rise by exactly one when the wait
  // lets the idle pass run.
  for (int glyph = 1; glyph <= 60; ++glyph) frame->SelectGlyph(glyph);
  EXPECT_EQ(window->PanelRefreshCount(), before);
  QTest::qWait(20);
  EXPECT_EQ(window->PanelRefreshCount(), before + 1);

  QLineEdit* name = window->GlyphPropertiesFrame()->edName;
  // Glyph 60 was the last one selected, so this also shows that the one refresh used the final
  // selection and not an earlier one.
  const QString original = QString::fromStdString(first->FontContainer().Items(60)->Name());
  ASSERT_EQ(name->text(), original);
  name->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), name);
  QTest::keyClicks(name, "x");
  // Escape puts the old text back and commits nothing.
  QTest::keyClick(name, Qt::Key_Escape);
  EXPECT_EQ(name->text(), original);
  EXPECT_TRUE(fWatch.fCommits.empty());
  name->setFocus();
  QTest::keyClicks(name, ".alt");
  // Makes sure that Enter has a change to commit; otherwise the missing commit would be blamed on
  // the wrong step.
  ASSERT_TRUE(name->isModified());
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(fWatch.fCommits.size(), 1u);
  EXPECT_EQ(fWatch.fCommits[0].fManager, first);
  EXPECT_EQ(fWatch.fCommits[0].fProperty, TGlyphProperty::gpName);
  // The commit carries the complete text of the field, not just the part that was typed.
  EXPECT_EQ(fWatch.fCommits[0].fText, original.toStdString() + ".alt");
  // With the controller's own commands the name reaches the font as one undo step.
  TMainFormVellumforge::SetPanelCommands(TPanelCommands::ControllerCommands());
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, original + ".alt2");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(first->FontContainer().Items(60)->Name(), original.toStdString() + ".alt2");
  // One undo must bring back the original name. It was still the font's name before this edit,
  // since the earlier ".alt" went to the recorder only.
  first->PerformUndo();
  EXPECT_EQ(first->FontContainer().Items(60)->Name(), original.toStdString());
  // Lets the refresh show the restored name in the field before more is typed into it.
  QTest::qWait(20);
  TMainFormVellumforge::SetPanelCommands(fWatch.fRecorder);

  // Moving into the other font's window does not commit into that font.
  QTest::keyClicks(name, "2");
  window->FontPanels().Items(1)->FrameFont()->setFocus();
  QTest::qWait(20);
  EXPECT_EQ(window->ActiveFontManager(), second);
  // Whether the pending text goes to the first font or is dropped is left open here. What must not
  // happen is a commit that names the second font.
  for (const auto& commit : fWatch.fCommits) EXPECT_NE(commit.fManager, second);

  // A font name typed into the font properties and confirmed with Enter is
  // one undo step; Enter again without a change adds none.
  QDockWidget* propertiesPanel = window->findChild<QDockWidget*>(QStringLiteral("dpFontProperties"));
  ASSERT_TRUE(propertiesPanel);
  propertiesPanel->show();
  QTest::qWait(20);
  QLineEdit* family = window->FontPropertiesFrame()->edFontPreferredFamily;
  // Reads the count afresh at each call, so the same lambda serves before and after the edits.
  const auto undoSteps = [second] { return second->UndoRedoRepeat().UndoList().Count(); };
  const auto stepsBefore = undoSteps();
  family->setFocus();
  family->selectAll();
  QTest::keyClicks(family, "Vellum Test");
  QTest::keyClick(family, Qt::Key_Return);
  EXPECT_EQ(second->FontContainer().GlobalMetrics().fFontName.GetDefaultName(), "Vellum Test");
  EXPECT_EQ(undoSteps(), stepsBefore + 1);
  // The refresh after the commit has to run first, so that the second Enter meets a field already
  // matching the font.
  QTest::qWait(20);
  QTest::keyClick(family, Qt::Key_Return);
  EXPECT_EQ(undoSteps(), stepsBefore + 1);
  second->PerformUndo();
  QTest::qWait(20);
  window->hide();
}

TEST_F(MainWindow, TheActiveFontShowsAMasterWhereOneSitsAndAnInterpolationElsewhere) {
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  if (inter.empty()) GTEST_SKIP() << "fonts-inter-variable is needed";
  auto window = ShowWindow();
  window->OpenFontFile(inter, -1);
  TTrueTypeFontManager* manager = window->ActiveFontManager();
  ASSERT_NE(manager, nullptr);
  TFontMasters& masters = manager->FontContainer().FontMasters();
  ASSERT_GE(masters.Count(), 2);
  TFontMaster& other = masters[masters.Count() - 1];
  // With the default master on both sides the halfway point would be that master itself, and
  // nothing would be interpolated.
  ASSERT_NE(&other, masters.DefaultMaster());
  window->SetMaster(&other);
  EXPECT_EQ(manager->SelectedLayerInstance().Layer(), &other);
  // Halfway between the default master and the other one: interpolated.
  TVarCoordinates halfway;
  // Works on a copy, so the master's own coordinates stay unchanged while the halfway point is
  // computed.
  halfway.Assign(other.Coordinates());
  const TVarCoordinates& origin = masters.DefaultMaster()->Coordinates();
  // The mean is taken axis by axis. An axis at 400 in the default master and 900 in the other
  // gives 650.
  for (int i = 0; i < halfway.Count(); ++i) halfway[i] = (halfway[i] + origin[i]) / 2;
  window->SetLocation(halfway);
  ASSERT_NE(manager->SelectedLayerInstance().Layer(), nullptr);
  EXPECT_EQ(manager->SelectedLayerInstance().Layer()->GetLayerType(), TLayerType::ltInterpolated);
  // Returning to the exact place of a master must select that master again, not an interpolated
  // layer with the same outlines.
  window->SetLocation(masters.DefaultMaster()->Coordinates());
  EXPECT_EQ(manager->SelectedLayerInstance().Layer(), masters.DefaultMaster());
  window->hide();
}

TEST_F(MainWindow, TheMastersPanelsCellsAloneMakeClosingAskToSave) {
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  if (inter.empty()) GTEST_SKIP() << "fonts-inter-variable is needed";
  auto window = ShowWindow();
  window->OpenFontFile(inter, -1);
  TTrueTypeFontManager* manager = window->ActiveFontManager();
  ASSERT_NE(manager, nullptr);
  auto* panel = window->findChild<TFrameMasters*>();
  ASSERT_NE(panel, nullptr);
  ASSERT_GT(panel->Tree()->topLevelItemCount(), 0);
  // The project has to start unmodified, so that the question at closing can come from the cell
  // press alone.
  ASSERT_FALSE(manager->Project().IsDirty());
  // The lock flag is kept in the project, outside the history.
  const int steps = manager->UndoRedoRepeat().UndoCount();
  ASSERT_TRUE(panel->HandleCellPress(0, TFrameMasters::kColumnLocked));
  // The press adds no undo step, so the need to save cannot be read from the undo history. The
  // project itself has to be marked as modified.
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), steps);
  fWatch.fAnswers = {TMsgDlgBtn::mbNo};
  EXPECT_TRUE(CloseWindow(*window));
  ASSERT_EQ(fWatch.fMessages.size(), 1u);
  EXPECT_NE(fWatch.fMessages[0].find("Do you want to save changes"), std::string::npos) << fWatch.fMessages[0];
}

TEST_F(MainWindow, TheApplicationsProgressShowsOnTheStatusBarAndTheTaskBar) {
  InstallQtDrawing();
  // The module is shared by the whole test process and may exist already, so it is created only
  // when absent.
  if (!TStartupModules::HasGlobalModule()) TStartupModules::CreateGlobalModule();
  TdmGlobal& global = *TStartupModules::GlobalModule();
  auto window = ShowWindow();
  QWidget* bar = window->findChild<QWidget*>("sppnl");
  auto* progress = window->findChild<QProgressBar*>("ProgressBar1");
  ASSERT_TRUE(bar && progress);
  EXPECT_FALSE(bar->isVisible());
  TApplicationProgressManager::BeginProgress();
  TApplicationProgressManager::Instance().SetProgress("Loading", 40);
  // Checked with no event loop in between: the progress has to show at once, as a long load may
  // not return to the loop.
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(progress->value(), 40);
  EXPECT_EQ(global.TaskbarProgress1.State(), TProgressState::pbsNormal);
  EXPECT_EQ(global.TaskbarProgress1.Position(), 40);
  TApplicationProgressManager::EndProgress();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(global.TaskbarProgress1.State(), TProgressState::pbsNoProgress);
  // Once the window is gone neither listens any more.
  window.reset();
  TApplicationProgressManager::BeginProgress();
  EXPECT_EQ(global.TaskbarProgress1.State(), TProgressState::pbsNoProgress);
  TApplicationProgressManager::EndProgress();
}

TEST_F(MainWindow, AStoredPlacementComesBackAndABadOneIsRefused) {
  QWidget form;
  form.setGeometry(120, 90, 640, 480);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  StoreFormPosition(form, kMainWindowPositionKey);
  std::string text;
  ASSERT_TRUE(UserKeyStore().ReadString(kMainWindowPositionKey, "Position", text));
  // The last four numbers are left, top, width and height, as the geometry set above shows.
  EXPECT_EQ(text, "1,0,120,90,640,480");
  QWidget other;
  ASSERT_TRUE(RestoreFormPosition(other, kMainWindowPositionKey));
  EXPECT_EQ(other.geometry(), QRect(120, 90, 640, 480));
  // One field too few, a field that is no number, a place off any screen, a size of zero and no
  // text. The value is written over the same key each time, and each must be refused.
  for (const char* bad : {"1,0,120,90,640", "1,0,x,90,640,480", "1,0,90000,90000,640,480", "1,0,0,0,0,0", ""}) {
    SCOPED_TRACE(bad);
    UserKeyStore().WriteString(kMainWindowPositionKey, "Position", bad);
    EXPECT_FALSE(RestoreFormPosition(other, kMainWindowPositionKey));
  }
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect bounds = DefaultMainFormBounds(form);
  // The default takes 90 percent of the available width and leaves 5 percent on the left, which
  // centres it. A screen 1000 wide gives a window 900 wide starting 50 from the left edge.
  EXPECT_EQ(bounds.width(), qRound(area.width() * 0.9));
  EXPECT_EQ(bounds.left(), area.left() + qRound(area.width() * 0.05));
}

TEST_F(MainWindow, ThePlacementSurvivesARestartAndABadOneGivesTheDefaultBounds) {
  // The routines the window really uses, not the watch.
  MainFormPositionRoutines() = fSavedRoutines;
  const QRect placed(70, 50, 620, 470);
  {
    auto window = ShowWindow();
    window->setGeometry(placed);
    // Lets the new geometry settle before closing stores it.
    QTest::qWait(20);
    ASSERT_TRUE(CloseWindow(*window));
  }
  {
    auto window = ShowWindow();
    EXPECT_EQ(window->geometry(), placed);
    ASSERT_TRUE(CloseWindow(*window));
  }
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Counted from the right edge of the actual screen, so the point lies outside it whatever its
  // size.
  const std::string far = std::to_string(area.right() + 4000);
  for (const std::string& bad : {std::string("1,0,") + far + "," + far + ",620,470", std::string("1,0,70,x")}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(UserKeyStore().WriteString(kMainWindowPositionKey, "Position", bad));
    auto window = std::make_unique<TMainFormVellumforge>();
    // The window is not shown here. The placement is settled in the constructor, so the geometry
    // can be read straight away.
    EXPECT_EQ(window->geometry(), DefaultMainFormBounds(*window));
  }
}

// Runs the real program as a child process, because the test process itself already has a running
// application. It needs none of the fixture's hooks, hence TEST and not TEST_F.
TEST(MainWindowProgram, WithoutADisplayItSaysSoAndEndsBeforeAnyWindow) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Any of these three could lead the program to a usable platform, so all of them are removed
  // from the inherited environment.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
  const test::TScratch home("mainwindow-nodisplay");
  environment.insert("HOME", QString::fromStdString(home.fPath));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.fPath + "/config"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(VF_EDITOR_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 1);
  const std::string error = program.readAllStandardError().toStdString();
  EXPECT_NE(error.find("no display is available"), std::string::npos) << error;
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
  // The program must stop before it creates its configuration folder, so a failed start leaves
  // nothing behind in the home.
  EXPECT_FALSE(std::filesystem::exists(home.fPath + "/config/Quillstone"));
}

// Grabs of the window in its default layout and with two fonts open, in the
// light and the dark theme and at scale 2, each in a fresh process; they are
// written to VF_SHELL_GRAB_DIR when that is set.
TEST_F(MainWindow, GrabsOfTheDefaultLayoutAndTwoOpenFonts) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the window";
  // The parent starts a process for each look and gets an empty string back, so it ends here. Only
  // a child gets the name of its look and goes on to grab.
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  TdmMedia media(QDBusConnection::sessionBus());
  // Set before the window is built, so that it comes up in the theme from the start.
  media.HandleThemes(look == "dark" ? 2 : 1);
  auto window = ShowWindow();
  QTest::qWait(100);
  test::GrabForLook(*window, QString::fromStdString("mainwindow-default-" + look));
  window->OpenFontFile(DejaVu("DejaVuSans.ttf"), -1);
  window->OpenFontFile(DejaVu("DejaVuSerif.ttf"), -1);
  window->FontPanels().Items(1)->FrameFont()->SelectGlyph(36);
  QTest::qWait(100);
  test::GrabForLook(*window, QString::fromStdString("mainwindow-twofonts-" + look));
  if (QWidget* find = window->Panel("dpFind")) test::GrabForLook(*find, QString::fromStdString("find-" + look));
  // A glyph window of the first font whose glyph carries a tag.
  TFrameFont& first = *window->FontPanels().Items(0)->FrameFont();
  // Owned by this test although it gets docked into the window, and deleted by hand at the end.
  auto* glyphPanel = new TDockPanelGlyph(first);
  glyphPanel->FrameGlyph().SelectGlyph(36);
  first.fFontManager->FontContainer().Items(36)->TagObject().SetTagColor(0xFFE03020);
  window->DockAsTabbedDoc(glyphPanel, &first.Panel());
  QTest::qWait(100);
  test::GrabForLook(*window, QString::fromStdString("mainwindow-glyphtab-" + look));
  // The window's record of active forms is told while the frame still exists. Deleting the panel
  // first would pass it a frame that is already destroyed.
  window->ActiveFormInfo().Closed(&glyphPanel->FrameGlyph());
  delete glyphPanel;
  window->hide();
}

TEST_F(MainWindow, AFontPropertiesToolbarActionFirstAppliesThePendingEdit) {
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (inter.empty()) GTEST_SKIP() << "fonts-inter-variable is needed";
  auto window = ShowWindow();
  window->OpenFontFile(inter, -1);
  TTrueTypeFontManager* manager = window->ActiveFontManager();
  ASSERT_NE(manager, nullptr);
  QDockWidget* propertiesPanel = window->findChild<QDockWidget*>(QStringLiteral("dpFontProperties"));
  ASSERT_TRUE(propertiesPanel);
  propertiesPanel->show();
  TFontPropertiesFrame* frame = window->FontPropertiesFrame();
  frame->pcFontProperties->setCurrentIndex(1);
  QTest::qWait(20);
  // Leaves the first axis as the only one selected, so moving down takes it from index 0 to index
  // 1.
  frame->vstAxes->clearSelection();
  frame->vstAxes->topLevelItem(0)->setSelected(true);
  const auto steps = manager->UndoRedoRepeat().UndoList().Count();
  frame->edAxisName->setFocus();
  frame->edAxisName->selectAll();
  // Typed without Enter, so the new name is still only in the field when the action is triggered.
  QTest::keyClicks(frame->edAxisName, "Heft");
  // The move runs with the name still being typed: the name goes first.
  frame->acAxisMoveDown->trigger();
  TVariationAxes& axes = manager->FontContainer().VariationAxes();
  EXPECT_EQ(TagToString(axes[1].AxisTag), "wght");
  // The name has to travel with its axis. If the move ran first, the pending text could end up on
  // the axis that took its place.
  EXPECT_EQ(axes[1].Names.GetDefaultName(), "Heft");
  // Two separate undo steps, one for the name and one for the move.
  EXPECT_EQ(manager->UndoRedoRepeat().UndoList().Count(), steps + 2);
  QTest::qWait(20);
  window->hide();
}

}  // namespace
}  // namespace vf
