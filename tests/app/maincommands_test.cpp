// The main window's enabling pass, status texts, Edit commands with the undo
// list, and View commands: zoom box, zoom tools and fill levels. Glyph
// windows are faked through their controller; fonts are real.
#include "app/maincommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDBusConnection>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "glyphcontrollerfake.h"
#include "overviewselectionfake.h"
#include "platform/mainthreadqueue.h"
#include "project/clipboardaccess.h"
#include "project/gridsettings.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

using TCommandsSelectionFake = test::TOverviewSelectionFake;

// Gives each test a main window on a scratch home directory. OpenWindow comes first, as the other
// helpers use the window and font frame it sets; OpenGlyphWindow adds a glyph window with a fake
// controller. Tests then change fields of the fakes, call Refresh and look at the commands.
class MainCommands : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    TAppSettings& settings = AppSettings();
    settings.Recents().Clear();
    // The settings object is shared by the tests of the process, so the fill values that they
    // change start from known ones here.
    settings.FilledOutline = true;
    settings.GlyphFillAlpha = 26;
    settings.GlyphFillApplyAll = false;
    // The routines are process-wide; the copy lets TearDown put them back.
    fSavedRoutines = MainFormPositionRoutines();
    // With nothing restored and fixed default bounds, the window's geometry does not depend on an
    // earlier run.
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1200, 800); };
    TMainCommands::SetBeep([this] { ++fBeeps; });
    // Closing a modified font answers No to the save question.
    TMainFormHooks hooks;
    hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
    TMainFormVellumforge::SetHooks(hooks);
  }
  void TearDown() override {
    // The active form record is told before the panel is deleted, so that it does not keep a
    // pointer to the frame. This needs the window, so it comes before the reset below.
    if (fGlyphPanel) {
      fWindow->ActiveFormInfo().Closed(&fGlyphPanel->FrameGlyph());
      delete fGlyphPanel;
    }
    // Null when the test was skipped because the font is missing.
    if (fWindow) fWindow->close();
    fWindow.reset();
    MainFormPositionRoutines() = fSavedRoutines;
    // Cleared only after the window is gone, because closing it with a modified font asks the save
    // question that the hook answers.
    TMainFormVellumforge::SetHooks({});
    // The beep callback captures this fixture and must not outlive it.
    TMainCommands::SetBeep({});
  }

  // The window with DejaVu Sans open and its overview active; false when
  // the font is missing.
  bool OpenWindow() {
    const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (sans.empty()) return false;
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    QTest::qWait(20);
    fWindow->OpenFontFile(sans, -1);
    EXPECT_EQ(fWindow->FontPanels().Count(), 1);
    fFrame = fWindow->FontPanels().Items(0)->FrameFont();
    auto selection = std::make_unique<TCommandsSelectionFake>();
    // The pointer is taken before ownership moves to the frame. It stays usable for setting the
    // count and reading the calls as long as the frame keeps the helper.
    fSelection = selection.get();
    fFrame->SetSelectionHelper(std::move(selection));
    fWindow->ActiveFormInfo().Activate(fFrame);
    Refresh();
    return true;
  }
  // A glyph window on glyph 36 with the fake controller, made active.
  test::TGlyphControllerFake& OpenGlyphWindow() {
    // Needs fFrame from OpenWindow. TearDown deletes the panel, so a test opens at most one.
    fGlyphPanel = new TDockPanelGlyph(*fFrame);
    TFrameGlyph& glyphWindow = fGlyphPanel->FrameGlyph();
    glyphWindow.SelectGlyph(36);
    auto controller = std::make_unique<test::TGlyphControllerFake>();
    // Bound before the move below, which leaves the unique pointer empty. The reference is good
    // while the glyph window keeps this controller.
    test::TGlyphControllerFake& fake = *controller;
    glyphWindow.SetController(std::move(controller));
    fWindow->DockAsTabbedDoc(fGlyphPanel, &fFrame->Panel());
    fWindow->ActiveFormInfo().Activate(&glyphWindow);
    Refresh();
    return fake;
  }
  // Writing to a field of a fake notifies nobody, so the pass that renews enabling, check marks
  // and status texts is run by hand.
  void Refresh() { fWindow->UpdateMenuAndToolWindows({TModelChange::mcAny}); }
  QAction* Item(const char* aName) {
    QAction* action = fWindow->Commands().Item(aName);
    EXPECT_NE(action, nullptr) << aName;
    return action;
  }
  // A missing item counts as disabled, but Item has already failed the test by then, so
  // EXPECT_FALSE cannot hide a misspelt name.
  bool Enabled(const char* aName) {
    QAction* action = Item(aName);
    return action && action->isEnabled();
  }
  TTrueTypeFontManager& Manager() { return *fFrame->fFontManager; }

  test::TScratch fHome{"maincommands-home"};
  TMainFormPositionRoutines fSavedRoutines;
  std::unique_ptr<TMainFormVellumforge> fWindow;
  // This frame, the selection fake and the glyph panel are plain pointers. The first two belong to
  // the window and the frame; the panel is deleted in TearDown.
  TFrameFont* fFrame = nullptr;
  TCommandsSelectionFake* fSelection = nullptr;
  TDockPanelGlyph* fGlyphPanel = nullptr;
  int fBeeps = 0;
};

TEST(MainCommandsText, StatusTextsAreCleanedAndZoomTextsFollowTheFactor) {
  // The line break inside the text ends up as a single blank, and blanks at both ends go.
  EXPECT_EQ(CleanStatusText("  Point\r\nat  10, 20 \n"), "Point at 10, 20");
  EXPECT_EQ(CleanStatusText("a   b"), "a  b");  // one pass: three blanks leave two
  EXPECT_EQ(CleanStatusText(" \r\n "), "");
  // Formatting and parsing follow the default locale, so the tables below need one with a decimal
  // point.
  QLocale::setDefault(QLocale::c());
  struct TZoomCase {
    double fFactor;
    bool fEvent;
    const char* fText;
  } zoomCases[] = {{10, false, "1000%"},  {0.125, false, "12.50%"}, {2.5, false, "250.00%"},
                   {9.99, false, "999.00%"}, {9.99, true, "999%"},     {50, true, "5000%"}};
  // From factor 10 on the decimals go: 10 gives 1000%, while 9.99 gives 999.00%. With fEvent set
  // they are dropped below 10 as well, so 9.99 gives 999%.
  for (const TZoomCase& z : zoomCases) EXPECT_EQ(GlyphZoomText(z.fFactor, z.fEvent).toStdString(), z.fText) << z.fFactor;
  struct TParseCase {
    const char* fText;
    bool fOk;
    double fFactor;
  } parseCases[] = {{"250%", true, 2.5},  {" 250 % ", true, 2.5}, {"12.5", true, 0.125}, {"0%", false, 0},
                    {"-10%", false, 0}, {"abc", false, 0},      {"", false, 0},        {"0.5%", true, 0.01},
                    {"100000%", true, 50}, {"nan", false, 0},   {"inf", false, 0}};
  // The percent sign is optional: 12.5 means 0.125. Positive values out of range are clamped: 0.5%
  // would be 0.005 and becomes 0.01, and 100000% would be 1000 and becomes 50. Zero, negative
  // numbers, nan and inf are refused, not clamped.
  for (const TParseCase& p : parseCases) {
    double factor = 0;
    EXPECT_EQ(ParseGlyphZoomText(QString::fromLatin1(p.fText), factor), p.fOk) << p.fText;
    // For a refused text the table's factor is only a filler and is not compared.
    if (p.fOk) {
      EXPECT_DOUBLE_EQ(factor, p.fFactor) << p.fText;
    }
  }
  // German writes a decimal comma, which has to work in both directions.
  QLocale::setDefault(QLocale::German);
  EXPECT_EQ(GlyphZoomText(0.125, false).toStdString(), "12,50%");
  double factor = 0;
  EXPECT_TRUE(ParseGlyphZoomText(QStringLiteral("12,5%"), factor));
  EXPECT_DOUBLE_EQ(factor, 0.125);
  // The default locale is process-wide, so it goes back to C for the tests that follow.
  QLocale::setDefault(QLocale::c());
}

TEST_F(MainCommands, OverviewSelectionEnablesTheOutlineCommandsAndSetsTheStatusTexts) {
  // A machine without the font skips the test; it does not fail it.
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  const char* outlineItems[] = {"miEditMakeEmpty", "miEditMakeSimple", "miEditConvertContours",
                                "miEditOptimizeContours", "miEditMSIContoursMerge", "miEditMSIContoursIntersect",
                                "miEditMSIContoursExclusion", "btnMakeEmpty", "btnMakeSimple", "miEditDelete",
                                "miEditCompositesNew", "btnCompositesNew"};
  // Nothing is selected in the overview yet. The same names are checked again with one glyph
  // selected, so the selection alone makes the difference.
  for (const char* name : outlineItems) EXPECT_FALSE(Enabled(name)) << name;
  EXPECT_TRUE(Enabled("miEditSelectAll"));
  EXPECT_TRUE(Enabled("btnZoomIn"));
  EXPECT_FALSE(Enabled("btnSelection"));  // drawing tools need a glyph window
  EXPECT_FALSE(Enabled("miEditChangeDirection"));
  const int glyphs = Manager().FontContainer().Count();
  EXPECT_EQ(fWindow->Commands().StatusText(3).toStdString(), std::to_string(glyphs) + " glyphs");
  EXPECT_EQ(fWindow->Commands().StatusText(2).toStdString(), "");

  fSelection->fCount = 1;
  Refresh();
  for (const char* name : outlineItems) EXPECT_TRUE(Enabled(name)) << name;
  EXPECT_EQ(fWindow->Commands().StatusText(2).toStdString(), "1 item selected");
  Item("btnMakeEmpty")->trigger();
  // The command reaches the selection helper of the active frame, where the fake records the call.
  EXPECT_EQ(fSelection->fCalls, std::vector<std::string>{"MakeGlyphsEmpty"});

  // The tag items: the font's own tag names where it has them, enabled with a font.
  EXPECT_EQ(Item("miEditSelectTaggedGlyphs5")->text().toStdString(), "Workspace");
  EXPECT_TRUE(Enabled("miEditSelectTaggedGlyphs1"));
  test::GrabForLook(*fWindow, QStringLiteral("maincommands-overview"));
  // Runs only when the variable is set and checks nothing; it just shows the window and the Edit
  // menu in the dark theme.
  if (std::getenv("VF_SHELL_GRAB_DIR")) {
    // The same in the dark theme.
    auto* media = new TdmMedia(QDBusConnection::sessionBus(), QApplication::instance());
    AppSettings().ThemeMode = 2;
    fWindow->ApplyTheme();
    QTest::qWait(20);
    test::GrabForLook(*fWindow, QStringLiteral("maincommands-overview-dark"));
    QMenu* edit = fWindow->menuBar()->findChild<QMenu*>(QStringLiteral("miEdit"));
    edit->popup(fWindow->mapToGlobal(QPoint(40, 40)));
    QTest::qWait(30);
    test::GrabForLook(*edit, QStringLiteral("maincommands-miEdit-dark"));
    edit->close();
    // Put back before going on, since the theme mode sits in the shared settings.
    AppSettings().ThemeMode = 1;
    fWindow->ApplyTheme();
    delete media;
  }

  // Find goes with the last font.
  QDockWidget* find = fWindow->Panel("dpFind");
  find->show();
  Refresh();
  EXPECT_TRUE(find->isVisible());
  fWindow->CloseAllFonts(false, true);
  // The record of the active form is told that the frame is closed, so the next pass works without
  // a font.
  fWindow->ActiveFormInfo().Closed(fFrame);
  Refresh();
  EXPECT_FALSE(find->isVisible());
  EXPECT_FALSE(Enabled("miEditSelectAll"));
  EXPECT_FALSE(Enabled("miEditSelectTaggedGlyphs1"));
  // With no font to ask, the item shows a default tag name and not one from the font.
  EXPECT_EQ(Item("miEditSelectTaggedGlyphs1")->text().toStdString(), "Important");
}

TEST_F(MainCommands, GlyphWindowSelectionDecidesTheContourAndArrangeCommands) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  test::TGlyphControllerFake& glyph = OpenGlyphWindow();
  // Join and Split are hidden items: their conditions are compared.
  struct TCase {
    const char* fName;
    TElementSelectionMode fMode;
    bool fColor;
    TGlyphWindowSelection fSelection;
    std::vector<const char*> fOn, fOff;
    bool fJoin = false, fSplit = false;
  };
  using M = TElementSelectionMode;
  const std::vector<const char*> points = {"miEditCurveOn", "miEditCurveOff", "miInsertPoints", "btnAlignLeft",
                                           "btnAlignBottom"};
  // As the case names show, the selection values are: elements, selected elements, index of a
  // single selected one or -1, selected points, whether they share a contour, and then count,
  // selected and index for colour layers. So {3, 2, -1, ...} is two of three elements. Two
  // selected items are enough to align, while distributing takes three.
  const TCase cases[] = {
      {"two points of one contour", M::smPoint, false, {8, 0, -1, 2, true, 0, 0, -1}, points,
       {"btnDistributeHorizontally", "miEditChangeDirection", "btnBringToFront"}, true, true},
      {"two points of two contours", M::smPoint, false, {8, 0, -1, 2, false, 0, 0, -1},
       {"miEditCurveOn", "btnAlignLeft"}, {"btnDistributeVertically"}, true, false},
      {"three points", M::smPoint, false, {8, 0, -1, 3, true, 0, 0, -1},
       {"btnDistributeHorizontally", "miEditCurveOn"}, {}, false, false},
      {"the first element", M::smElement, false, {3, 1, 0, 0, false, 0, 0, -1},
       {"btnSendToBack", "btnSendBackward", "miEditChangeDirection", "btnChangeDirection"},
       {"btnBringToFront", "btnBringForward", "btnAlignLeft", "miEditCurveOn"}},
      {"the last element", M::smElement, false, {3, 1, 2, 0, false, 0, 0, -1},
       {"btnBringToFront", "btnBringForward"}, {"btnSendToBack", "btnSendBackward"}},
      {"two of three elements", M::smElement, false, {3, 2, -1, 0, false, 0, 0, -1},
       {"btnBringToFront", "btnSendToBack", "btnAlignCenter"}, {"btnDistributeHorizontally"}},
      {"every element", M::smElement, false, {3, 3, -1, 0, false, 0, 0, -1}, {"btnDistributeVertically"},
       {"btnBringToFront", "btnSendToBack"}},
      {"the first colour layer", M::smColorCOLR, true, {0, 0, -1, 0, false, 3, 1, 0},
       {"btnBringToFront", "btnBringForward", "btnPaintBucket"},
       {"btnSendToBack", "btnSendBackward", "btnSnapToGrid", "miEditMakeSimple"}},
  };
  // The two kinds of stacking run in opposite directions. Element 0 can only be sent back, while
  // colour layer 0 can only be brought forward. With every element selected neither is offered, as
  // there is nothing left to pass.
  for (const TCase& c : cases) {
    // All three inputs are overwritten for each case, so no case depends on the one before.
    glyph.fSelectionMode = c.fMode;
    glyph.fColorEdit = c.fColor;
    glyph.fSelection = c.fSelection;
    Refresh();
    for (const char* name : c.fOn) EXPECT_TRUE(Enabled(name)) << c.fName << ": " << name;
    for (const char* name : c.fOff) EXPECT_FALSE(Enabled(name)) << c.fName << ": " << name;
    // Rows that leave out the last two values expect false for both.
    EXPECT_EQ(fWindow->Commands().Conditions().Join, c.fJoin) << c.fName;
    EXPECT_EQ(fWindow->Commands().Conditions().Split, c.fSplit) << c.fName;
  }
  // Still the state of the last case, the colour layer. A row added after it in the table would
  // change what is checked here.
  EXPECT_EQ(fWindow->Commands().StatusText(3).toStdString(), "Color mode COLR");
  EXPECT_TRUE(Item("miViewColorModeCOLR")->isChecked());

  // Contour mode: the controller's status, cleaned.
  glyph.fColorEdit = false;
  glyph.fSelectionMode = M::smElement;
  glyph.fStatus = " Contour  2\r\nselected ";
  glyph.fStatusDetail = "x 10";
  Refresh();
  EXPECT_EQ(fWindow->Commands().StatusText(1).toStdString(), "Contour 2 selected");
  EXPECT_EQ(fWindow->Commands().StatusText(2).toStdString(), "x 10");
  EXPECT_EQ(fWindow->Commands().StatusText(3).toStdString(), "Contour mode");
  EXPECT_TRUE(Item("btnContour")->isChecked());
  EXPECT_FALSE(Item("btnPoint")->isChecked());

  // While points are dragged nothing further changes.
  glyph.fMode = TGlyphMode::GM_MovePointsStarted;
  glyph.fSelectionMode = M::smPoint;
  glyph.fSelection = {8, 0, -1, 2, true, 0, 0, -1};
  glyph.fStatus = "moving";
  Refresh();
  // The pass stops at the drag check: the new status is not taken over, and Curve On stays off
  // although two points of one contour are selected.
  EXPECT_EQ(fWindow->Commands().StatusText(1).toStdString(), "Contour 2 selected");
  EXPECT_FALSE(Enabled("miEditCurveOn"));
  EXPECT_TRUE(Item("btnPoint")->isChecked());  // ahead of the drag check: it follows
  // Nothing but the mode changes here, so the next pass catches up with the status and selection
  // set during the drag.
  glyph.fMode = TGlyphMode::GM_None;
  Refresh();
  EXPECT_EQ(fWindow->Commands().StatusText(1).toStdString(), "moving");
  EXPECT_TRUE(Enabled("miEditCurveOn"));

  // An empty master layer offers drawing but no outline commands.
  glyph.fOutline = TGlyphType::gtEmpty;
  Refresh();
  EXPECT_TRUE(Enabled("btnNewRectangle"));
  EXPECT_TRUE(Enabled("miInsertContour"));
  EXPECT_FALSE(Enabled("btnFlip"));
  EXPECT_FALSE(Enabled("miEditMakeSimple"));
  test::GrabForLook(*fWindow, QStringLiteral("maincommands-glyph"));
}

TEST_F(MainCommands, UndoCaptionsListAndMultiStepUndo) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  EXPECT_FALSE(Enabled("miEditUndo"));
  EXPECT_EQ(Item("miEditUndo")->text().toStdString(), "&Undo");
  TTrueTypeFontManager& manager = Manager();
  // The property change acts on the selected glyphs, so one has to be selected first.
  manager.SelectedGlyphList().SelectSingleGlyph(36);
  // Makes 35 undo steps, more than the 20 that the list shows. Each note differs from the one
  // before, so each is a real change.
  for (int i = 0; i < 35; ++i) manager.ActionGlyphPropertyChange(TGlyphProperty::gpNote, "note " + std::to_string(i));
  TqscUndoRedoRepeatStreamer& streamer = manager.UndoRedoRepeat();
  ASSERT_EQ(streamer.UndoCount(), 35);
  EXPECT_TRUE(fWindow->Commands().AnyProjectModified());
  EXPECT_TRUE(manager.Project().IsDirty());
  // The File items are reached by their names too.
  QAction* saveAll = Item("miFileSaveAll");
  QAction* exportTTF = Item("miFileExportTTF");
  ASSERT_NE(saveAll, nullptr);
  ASSERT_NE(exportTTF, nullptr);
  // Switched off by hand first, so finding them enabled afterwards proves that the pass did it.
  saveAll->setEnabled(false);
  exportTTF->setEnabled(false);
  Refresh();
  EXPECT_TRUE(saveAll->isEnabled());
  EXPECT_TRUE(exportTTF->isEnabled());
  EXPECT_TRUE(Enabled("miEditUndo"));
  // Index 0 is the newest step, the one that the next Undo takes back.
  EXPECT_EQ(Item("miEditUndo")->text().toStdString(), "&Undo " + streamer.GetUndoName(0));
  EXPECT_FALSE(Enabled("miEditRedo"));

  // While a contour is drawn neither is offered.
  test::TGlyphControllerFake& glyph = OpenGlyphWindow();
  EXPECT_TRUE(Enabled("btnUndo"));
  for (TGlyphMode mode : {TGlyphMode::GM_UserDefinedContour, TGlyphMode::GM_UserDefinedContourDragging,
                          TGlyphMode::GM_FreeDrawStart, TGlyphMode::GM_FreeDrawRestart}) {
    glyph.fMode = mode;
    Refresh();
    EXPECT_FALSE(Enabled("miEditUndo")) << int(mode);
    EXPECT_FALSE(Enabled("btnUndo")) << int(mode);
    // The 35 steps are still there, but the caption loses the name of the step along with the
    // enabling.
    EXPECT_EQ(Item("miEditUndo")->text().toStdString(), "&Undo");
  }
  glyph.fMode = TGlyphMode::GM_None;
  // The glyph window stays open; the font becomes the active form again, so the following steps no
  // longer depend on the drawing mode.
  fWindow->ActiveFormInfo().Activate(fFrame);
  Refresh();

  // The list shows the newest 20; the 7th undoes seven steps.
  QMenu* menu = Item("btnUndo")->menu();
  ASSERT_NE(menu, nullptr);
  // The list is filled when its menu is about to show. The menu is not really opened here, so the
  // signal is sent by hand.
  emit menu->aboutToShow();
  TUndoListPopup& list = *fWindow->Commands().UndoList();
  EXPECT_EQ(list.VisibleCount(), 20);
  EXPECT_EQ(list.Entries().front(), streamer.GetUndoName(0));
  EXPECT_EQ(list.Entries().back(), streamer.GetUndoName(19));
  EXPECT_EQ(list.FooterText().toStdString(), "Cancel");
  // Rows count from 1, as the number of steps to undo, while GetUndoName counts from 0. Row 7
  // therefore ends with the step at index 6.
  list.SetHovered(1);
  EXPECT_EQ(list.FooterText().toStdString(), "Undo 1 action");
  list.SetHovered(7);
  EXPECT_EQ(list.FooterText().toStdString(), "Undo 7 actions");
  list.resize(list.sizeHint());
  test::GrabForLook(list, QStringLiteral("maincommands-undolist"));
  list.Click(7);
  // Of 35 steps 7 were undone, which leaves 28 and makes 7 available to redo.
  EXPECT_EQ(streamer.UndoCount(), 28);
  EXPECT_EQ(streamer.RedoCount(), 7);
  Refresh();
  emit Item("btnRedo")->menu()->aboutToShow();
  EXPECT_EQ(fWindow->Commands().RedoList()->VisibleCount(), 7);
  fWindow->Commands().RedoList()->Click(2);
  // Redoing two steps gives 28 + 2 = 30, and the single undo after it 29.
  EXPECT_EQ(streamer.UndoCount(), 30);
  Item("miEditUndo")->trigger();
  EXPECT_EQ(streamer.UndoCount(), 29);
}

TEST_F(MainCommands, CompleteCompositesFromTheMenuOnceAndFromTheToolbarAsTheDefault) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  TCommandsSelectionFake& recorder = *fSelection;
  recorder.fCount = 3;
  // The stored action is one higher than the number the fake records: 1 is recorded as 0, and 3 as
  // 2.
  AppSettings().CompleteCompositesAction = 1;
  Refresh();
  EXPECT_TRUE(Item("btnCompositesNewAuto")->isChecked());
  Item("miEditCompositesNewAnchor")->trigger();  // once, the default stays
  EXPECT_EQ(AppSettings().CompleteCompositesAction, 1);
  Item("btnCompositesNew")->trigger();
  Item("btnCompositesNewAnchorEx")->trigger();  // becomes the default
  EXPECT_EQ(AppSettings().CompleteCompositesAction, 3);
  EXPECT_TRUE(Item("btnCompositesNewAnchorEx")->isChecked());
  EXPECT_FALSE(Item("btnCompositesNewAuto")->isChecked());
  Item("btnCompositesNew")->trigger();
  // In order: the menu's Anchor, run once; the toolbar button with the default still at Auto;
  // AnchorEx, which runs at once as well as becoming the default; and the toolbar button with that
  // new default.
  EXPECT_EQ(recorder.fCalls, (std::vector<std::string>{"CompleteComposites 1", "CompleteComposites 0",
                                                       "CompleteComposites 2", "CompleteComposites 2"}));

  // From a glyph window: that glyph alone, whatever the overview selected.
  TTrueTypeFontManager& manager = Manager();
  // Glyphs 40 and 41 are selected in the overview while the glyph window opens on 36, so the two
  // sources can be told apart.
  manager.SelectedGlyphList().SelectSingleGlyph(40);
  manager.SelectedGlyphList().SetSelected(41, true);
  OpenGlyphWindow();
  Item("miEditCompositesNewAuto")->trigger();
  // The action leaves the glyphs it processed selected: none of the overview's.
  EXPECT_FALSE(manager.SelectedGlyphList().GetSelected(40));
  EXPECT_FALSE(manager.SelectedGlyphList().GetSelected(41));
  // Still four calls: the command from the glyph window did not go through the overview's
  // selection helper.
  EXPECT_EQ(recorder.fCalls.size(), 4u);
  // SetUp does not reset this setting, so the test puts it back itself.
  AppSettings().CompleteCompositesAction = 1;
}

TEST_F(MainCommands, ClipboardCommandsActOnAFocusedTextField) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  fSelection->fCount = 2;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeGlyphData), QByteArray("glyphs"));
  // The clipboard takes ownership of the data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime);
  Refresh();
  // Triggering a disabled action does nothing, so the checks below would mean little if these were
  // off.
  ASSERT_TRUE(Enabled("miEditCut"));
  ASSERT_TRUE(Enabled("acEditCopy"));
  ASSERT_TRUE(Enabled("miEditPaste"));

  // A field of a panel has the focus: the commands go to its text.
  auto* field = new QLineEdit(QStringLiteral("uni0041"), fWindow->statusBar());
  field->show();
  QApplication::setActiveWindow(fWindow.get());
  field->setFocus();
  QTest::qWait(20);
  // The focused widget decides where the commands go; without this the rest would test the
  // overview's path.
  ASSERT_EQ(QApplication::focusWidget(), field);
  // The font stays the active form while the field has the focus, so the focus has to win over it.
  fWindow->ActiveFormInfo().Activate(fFrame);
  field->setSelection(0, 3);
  Item("acEditCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "uni");
  // The second argument is a length: four characters from position 3 are "0041".
  field->setSelection(3, 4);
  Item("miEditCut")->trigger();
  EXPECT_EQ(field->text().toStdString(), "uni");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0041");
  // Paste is offered while the clipboard also holds glyphs.
  auto* both = new QMimeData;
  both->setText(QStringLiteral("0041"));
  both->setData(QString::fromLatin1(kMimeGlyphData), QByteArray("glyphs"));
  QApplication::clipboard()->setMimeData(both);
  EXPECT_TRUE(Enabled("miEditPaste"));
  field->setCursorPosition(0);
  // The clipboard holds both kinds of data, and the focused field gets the text, not the glyphs.
  Item("miEditPaste")->trigger();
  EXPECT_EQ(field->text().toStdString(), "0041uni");
  field->setCursorPosition(0);
  // Called directly, not through the menu item. With no selection and the cursor at 0 it removes
  // the character to the right, so "0041uni" becomes "041uni".
  fWindow->Commands().Delete();
  EXPECT_EQ(field->text().toStdString(), "041uni");
  // None of the four text operations reached the overview, although two glyphs count as selected
  // there.
  EXPECT_TRUE(fSelection->fCalls.empty());

  // Without a focused field they go to the overview's selection.
  field->clearFocus();
  fFrame->GlyphListView().setFocus();
  QApplication::processEvents();
  fWindow->ActiveFormInfo().Activate(fFrame);
  Item("acEditCopy")->trigger();
  Item("miEditDelete")->trigger();
  EXPECT_EQ(fSelection->fCalls, (std::vector<std::string>{"Copy", "Delete"}));
  delete field;
}

TEST_F(MainCommands, OverviewZoomBoxAndZoomCommandsSizeTheCells) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // Both zoom settings are shared with other tests, so they are set and applied to the overview
  // before any size is compared.
  AppSettings().OverviewFontZoom = 48;
  AppSettings().OverviewGridZoom = 1;
  fFrame->UpdateTheOverview();
  Refresh();
  TGlyphListView& list = fFrame->GlyphListView();
  QComboBox& box = *fWindow->Commands().ZoomBox();
  // The cell sizes, all of them in the opened list, the one in use current.
  ASSERT_EQ(box.count(), 13);
  EXPECT_GE(box.maxVisibleItems(), box.count());
  EXPECT_EQ(box.currentText().toStdString(), "48");
  EXPECT_EQ(box.itemText(box.currentIndex()).toStdString(), "48");
  const QSize cell48 = list.CellSize();
  // A size picked from the list.
  box.setCurrentIndex(box.findText(QStringLiteral("24")));
  // Qt sends this signal only when a user picks an entry, not from setCurrentIndex, so the test
  // sends it itself.
  emit box.textActivated(box.currentText());
  EXPECT_EQ(list.FontZoomFactor(), 24);
  EXPECT_LT(list.CellSize().width(), cell48.width());
  // The size is stored in the settings as well as used by the list.
  EXPECT_EQ(AppSettings().OverviewFontZoom, 24);
  Refresh();
  EXPECT_EQ(box.currentText().toStdString(), "24");
  // A size typed with Return, outside the list: no item is current.
  box.lineEdit()->setFocus();
  box.setEditText(QStringLiteral("96"));
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  // 96 is not among the entries but is within the range, so it is used as typed.
  EXPECT_EQ(list.FontZoomFactor(), 96);
  EXPECT_GT(list.CellSize().width(), cell48.width());
  fWindow->setFocus();
  Refresh();
  EXPECT_EQ(box.currentText().toStdString(), "96");
  EXPECT_EQ(box.currentIndex(), -1);
  // Beyond the largest size the box shows the size in use.
  box.setEditText(QStringLiteral("500"));
  // Called directly in place of pressing Return. The 500 is limited to 128, and the box is
  // rewritten to match.
  fWindow->Commands().ZoomFactorSelected();
  EXPECT_EQ(list.FontZoomFactor(), 128);
  EXPECT_EQ(box.currentText().toStdString(), "128");
  // View > Zoom In and Zoom Out step the size, and the box follows.
  Item("miViewFitonScreen")->trigger();
  // Fit returns to 48, the size the test began with, so its cell size can be compared with the one
  // saved then.
  EXPECT_EQ(list.FontZoomFactor(), 48);
  EXPECT_EQ(list.CellSize(), cell48);
  Item("miViewZoomIn")->trigger();
  // One zoom step changes the size by 1, from 48 to 49, and Zoom Out takes it back.
  EXPECT_EQ(list.FontZoomFactor(), 49);
  EXPECT_GT(list.CellSize().width(), cell48.width());
  EXPECT_EQ(box.currentText().toStdString(), "49");
  Item("miViewZoomOut")->trigger();
  EXPECT_EQ(box.currentText().toStdString(), "48");
  EXPECT_EQ(list.CellSize(), cell48);
}

TEST_F(MainCommands, ZoomBoxToolsAndFillLevels) {
  if (!OpenWindow()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // The percentages below are written with a decimal point, so the locale is fixed.
  QLocale::setDefault(QLocale::c());
  test::TGlyphControllerFake& glyph = OpenGlyphWindow();
  QComboBox& box = *fWindow->Commands().ZoomBox();
  EXPECT_TRUE(box.isEnabled());
  EXPECT_EQ(box.currentText().toStdString(), "100.00%");
  // The same box is refilled according to the active form: 14 percentages here, 13 cell sizes in
  // the overview.
  EXPECT_EQ(box.count(), 14);  // the percentages of a glyph window
  box.setEditText(QStringLiteral("250%"));
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
  EXPECT_DOUBLE_EQ(glyph.fZoom, 2.5);
  // Changed behind the box's back, so the text follows only with the next pass.
  glyph.fZoom = 10;
  Refresh();
  EXPECT_EQ(box.currentText().toStdString(), "1000%");
  // Zero, negative and letters are refused with a beep and the text restored.
  for (const char* text : {"0%", "-20", "abc"}) {
    // Counted afresh for each text, so that each must cause exactly one beep.
    const int beeps = fBeeps;
    box.setEditText(QString::fromLatin1(text));
    fWindow->Commands().ZoomFactorSelected();
    EXPECT_EQ(fBeeps, beeps + 1) << text;
    EXPECT_DOUBLE_EQ(glyph.fZoom, 10) << text;
    EXPECT_EQ(box.currentText().toStdString(), "1000%") << text;
  }
  box.setEditText(QStringLiteral("900000%"));
  fWindow->Commands().ZoomFactorSelected();
  // 900000% would be factor 9000. Too large a value is limited without being refused, unlike the
  // texts above.
  EXPECT_DOUBLE_EQ(glyph.fZoom, kMaxGlyphZoomFactor);

  // Zoom In: the button arms the tool, the second click zooms; the menu zooms at once.
  glyph.fLog.clear();
  glyph.fZoom = 1;
  Item("btnZoomIn")->trigger();
  EXPECT_EQ(glyph.fMode, TGlyphMode::GM_ZoomInStart);
  // Arming the tool only sets the mode; no zoom has been asked for yet.
  EXPECT_TRUE(glyph.fLog.empty());
  Item("btnZoomIn")->trigger();
  Item("miViewZoomOut")->trigger();
  // The factors are each other's inverse, 1.25 * 0.8 = 1, so zooming in and then out returns to
  // the same size.
  EXPECT_EQ(glyph.fLog, (std::vector<std::string>{"ZoomByFactor 1.250000", "ZoomByFactor 0.800000"}));

  // Tools: the clicked one alone is checked; New Contour leaves them unchecked.
  Item("btnMeasure")->trigger();
  EXPECT_EQ(glyph.fMode, TGlyphMode::GM_MeasureStart);
  EXPECT_TRUE(Item("btnMeasure")->isChecked());
  EXPECT_FALSE(Item("btnZoomIn")->isChecked());
  // A click on a checkable action would normally uncheck it, but the tool in use has to stay
  // checked.
  Item("btnMeasure")->trigger();  // already on: stays on
  EXPECT_TRUE(Item("btnMeasure")->isChecked());
  Item("btnSelection")->trigger();
  EXPECT_EQ(glyph.fMode, TGlyphMode::GM_None);
  EXPECT_FALSE(Item("btnMeasure")->isChecked());
  glyph.fMode = TGlyphMode::GM_MeasureStart;  // the window moved on by itself
  Item("btnSelection")->trigger();  // already checked: nothing happens
  EXPECT_TRUE(Item("btnSelection")->isChecked());
  EXPECT_EQ(glyph.fMode, TGlyphMode::GM_MeasureStart);
  glyph.fMode = TGlyphMode::GM_None;
  Item("btnNewContour")->trigger();
  EXPECT_EQ(glyph.fLog.back(), "NewUserDefinedContour");
  EXPECT_FALSE(Item("btnSelection")->isChecked());

  // Fill levels.
  TAppSettings& settings = AppSettings();
  Item("miFill40")->trigger();
  EXPECT_TRUE(settings.FilledOutline);
  // 40% of the full alpha of 255 is 102.
  EXPECT_EQ(settings.GlyphFillAlpha, 102);
  // The check marks of the fill menu are renewed when it is about to show, so the signal stands in
  // for opening it.
  emit Item("btnFilledOutline")->menu()->aboutToShow();
  EXPECT_TRUE(Item("miFill40")->isChecked());
  EXPECT_FALSE(Item("miFill10")->isChecked());
  Item("miFillNoFill")->trigger();
  EXPECT_FALSE(settings.FilledOutline);
  // No Fill clears only the flag and keeps the alpha. That is how Fill Outline below can bring
  // back the 40% level.
  EXPECT_EQ(settings.GlyphFillAlpha, 102);
  EXPECT_TRUE(Item("miFillNoFill")->isChecked());
  EXPECT_FALSE(Item("miFill40")->isChecked());
  Item("miViewFillOutline")->trigger();
  EXPECT_TRUE(settings.FilledOutline);
  emit Item("btnFilledOutline")->menu()->aboutToShow();
  EXPECT_TRUE(Item("miFill40")->isChecked());
  // The toolbar button's own mark, unlike those in its menu, is checked after the general pass.
  Refresh();
  EXPECT_TRUE(Item("btnFilledOutline")->isChecked());

  // The grid flags belong to the font's project.
  const bool grid = Manager().Project().Grid().Visible();
  Item("miViewGrid")->trigger();
  // The starting value comes from the project, so only the change is checked, and both items must
  // then agree with the project.
  EXPECT_NE(Manager().Project().Grid().Visible(), grid);
  EXPECT_EQ(Item("btnShowGrid")->isChecked(), !grid);
  EXPECT_EQ(Item("miViewGrid")->isChecked(), !grid);

  // In the overview the box takes cell sizes and only digits.
  fWindow->ActiveFormInfo().Activate(fFrame);
  Refresh();
  EXPECT_EQ(box.count(), 13);
  box.setEditText(QString());
  // Typed key by key, because setting the text from code would bypass the box's input check. The
  // letter is refused, and the 4 and 8 remain.
  QTest::keyClicks(box.lineEdit(), QStringLiteral("4a8"));
  EXPECT_EQ(box.currentText().toStdString(), "48");
  // The View menu is found by its caption and given a name here, so that the lookup by object name
  // below finds it.
  for (QAction* top : fWindow->menuBar()->actions())
    if (top->text() == QStringLiteral("&View")) top->menu()->setObjectName(QStringLiteral("miView"));
  for (const char* menuName : {"miEdit", "miInsert", "miView"}) {
    QMenu* menu = fWindow->menuBar()->findChild<QMenu*>(QString::fromLatin1(menuName));
    ASSERT_NE(menu, nullptr);
    menu->popup(fWindow->mapToGlobal(QPoint(40, 40)));
    QTest::qWait(30);
    // Apart from finding each menu, this loop checks nothing; the wait gives the popup time to be
    // drawn first.
    test::GrabForLook(*menu, QStringLiteral("maincommands-%1").arg(QString::fromLatin1(menuName)));
    menu->close();
  }
}

}  // namespace
}  // namespace vf
