// Glyph edit windows opened through the main window on DejaVu Sans: from the
// overview's Return key, double click and "&Edit" item, their tabs after the
// font's, at most ten per font, closing one tab, and the overview closing its
// windows; the Glyph Properties panel following the window's glyph; a grab
// of the window in every look.
#include <QLineEdit>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/previewpanel.h"
#include "app/shellpanels.h"
#include "foundation/ui/qscpaintbox.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glyphpropertiesframe.h"
#include "ui/glyphedit/glypheditwindow.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/formposition.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/glyphpopupmenu.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

// Each test starts with a shown main window holding one opened font and works through that font's
// frame, then checks the main window's tab widget. Leaving SetUp early, by a skip or a failed
// assertion, keeps the test body from running, so the bodies can use fFrame without a null check.
class GlyphWindowOpening : public ::testing::Test {
protected:
  void SetUp() override {
    test::UseQuietShellHome(fHome.fPath);
    TAppSettings& settings = AppSettings();
    settings.Recents().Clear();
    // The routines are shared by the whole process, so the current set is kept for TearDown to put
    // back; otherwise later tests would inherit the fixed bounds below.
    fSavedRoutines = MainFormPositionRoutines();
    MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
    MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1200, 800); };
    TMainFormHooks hooks;
    // Answers each message with No at once, so no modal box can wait for a user and hang the run.
    hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
    TMainFormVellumforge::SetHooks(hooks);
    const std::string sans = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    // The skip leaves SetUp before the window exists, yet TearDown still runs; this is why
    // TearDown tests fWindow before closing it.
    if (sans.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    fWindow = std::make_unique<TMainFormVellumforge>();
    fWindow->show();
    QApplication::setActiveWindow(fWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    fWindow->OpenFontFile(sans, -1);
    ASSERT_EQ(fWindow->FontPanels().Count(), 1);
    fFrame = fWindow->FontPanels().Items(0)->FrameFont();
  }
  void TearDown() override {
    if (fWindow) fWindow->close();
    // The window is destroyed while the replaced routines and hooks are still in place; only then
    // are the process-wide ones reset.
    fWindow.reset();
    MainFormPositionRoutines() = fSavedRoutines;
    TMainFormVellumforge::SetHooks({});
  }
  // Looks glyphs up by name, so the tests do not depend on the index numbers of the installed
  // font.
  int32_t Index(const char* aName) { return fFrame->fFontManager->FontContainer().GlyphIndexByName(aName); }
  // The overview's list selects the glyphs.
  void Select(std::initializer_list<const char*> aNames) {
    TSelectedGlyphList& selection = fFrame->fFontManager->SelectedGlyphList();
    // Clearing first makes each call replace the selection instead of adding to it. The names go
    // into the font manager's selection, and the selection helper then carries them over to the
    // list.
    selection.Clear();
    for (const char* name : aNames) selection.SetSelected(Index(name), true);
    fFrame->SelectionHelper()->ReverseSync();
    fFrame->SelectionHelper()->Restore();
  }
  QTabWidget& Tabs() { return *fWindow->Tabs(); }
  // Gives null for a page of another kind, such as the font's own, and for a position out of
  // range, because QTabWidget::widget returns null there and the cast passes it on.
  TFrameGlyph* WindowAt(int aTab) {
    auto* page = qobject_cast<TDockPanelGlyph*>(Tabs().widget(aTab));
    return page ? &page->FrameGlyph() : nullptr;
  }
  // Walks the tabs from left to right, so the result shows tab order and not the order of opening.
  // Pages without a glyph window are left out; "?" stands for a window that has no glyph.
  std::vector<std::string> GlyphTabNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Tabs().count(); ++i)
      if (TFrameGlyph* window = WindowAt(i))
        names.push_back(window->GlyphContainer() ? window->GlyphContainer()->GetGlyphName() : "?");
    return names;
  }

  // Declared first, so it is destroyed after the other members.
  test::TScratch fHome{"glyphwindowopening-home"};
  TMainFormPositionRoutines fSavedRoutines;
  std::unique_ptr<TMainFormVellumforge> fWindow;
  // Borrowed from the main window and never deleted here; not to be used once TearDown has reset
  // fWindow.
  TFrameFont* fFrame = nullptr;
};

// Each opening from the overview puts its tabs directly after the font's tab and pushes earlier
// windows to the right. The expected lists therefore grow at the front: "a", then "b c d a", then
// "e b c d a".
TEST_F(GlyphWindowOpening, ReturnDoubleClickAndEditOpenWindowsAsTabsAfterTheFontsOwn) {
  // Positions are counted from the font's own tab, so the checks hold wherever that tab stands.
  const int fontTab = Tabs().indexOf(&fFrame->Panel());
  // Return on the selected glyph.
  Select({"a"});
  TGlyphListView& list = fFrame->GlyphListView();
  ASSERT_TRUE(list.OnKeyAction(list, Qt::Key_Return, Qt::NoModifier));
  ASSERT_EQ(fFrame->GlyphWindows().size(), 1u);
  TFrameGlyph* a = WindowAt(fontTab + 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, fFrame->GlyphWindows()[0]);
  EXPECT_EQ(a->GlyphIndex(), Index("a"));
  EXPECT_EQ(Tabs().currentIndex(), fontTab + 1);
  const std::string project = fFrame->fFontManager->Project().Name();
  EXPECT_EQ(Tabs().tabText(fontTab + 1).toStdString(), "a - " + project);
  EXPECT_NE(Tabs().tabToolTip(fontTab + 1).toStdString().find("Glyph Index: " + std::to_string(Index("a"))),
            std::string::npos);
  // Pending events are handled before the active window is read.
  QApplication::processEvents();
  EXPECT_EQ(fWindow->ActiveFormInfo().FrameGlyph(), a) << "the new window is the active one";

  // "&Edit" on three glyphs: each one place further after the font's tab.
  Select({"b", "c", "d"});
  QAction* edit = fFrame->GlyphPopup().Item("miGlyphEdit");
  ASSERT_NE(edit, nullptr);
  // The popup is not shown here, so the state of its items is refreshed by hand before it is
  // checked.
  fFrame->GlyphPopup().UpdateItems();
  EXPECT_TRUE(edit->isEnabled());
  edit->trigger();
  EXPECT_EQ(GlyphTabNames(), (std::vector<std::string>{"b", "c", "d", "a"}));

  // A double click opens the clicked glyph.
  int item = -1;
  // Looks for the row that shows "e". A row may have no data or no glyph, so both are tested
  // before the index is read; the loop ends at the first match, and -1 is left when there is none.
  for (int i = 0; i < list.ItemCount() && item < 0; ++i)
    if (TAbstractRowData* data = list.GetRowData(i); data && data->GlyphContainer() &&
                                                     data->GlyphContainer()->fGlyphIndex == Index("e"))
      item = i;
  ASSERT_GE(item, 0);
  list.OnItemDoubleClick(list, item);
  EXPECT_EQ(GlyphTabNames(), (std::vector<std::string>{"e", "b", "c", "d", "a"}));

  // Closing one tab removes exactly that tab.
  const int cTab = fontTab + 3;
  ASSERT_EQ(WindowAt(cTab)->GlyphContainer()->GetGlyphName(), "c");
  emit Tabs().tabCloseRequested(cTab);
  // Objects given to deleteLater live until their deferred delete event is delivered; sending
  // those events now completes the closing before the tabs are counted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(GlyphTabNames(), (std::vector<std::string>{"e", "b", "d", "a"}));
  EXPECT_EQ(fFrame->GlyphWindows().size(), 4u);
  EXPECT_EQ(Tabs().indexOf(&fFrame->Panel()), fontTab);
}

// Three windows are open when twelve more glyphs are asked for, so only 10 - 3 = 7 open, "d" to
// "j", and "k" to "o" are dropped. The return value counts the windows opened, not the glyphs
// selected.
TEST_F(GlyphWindowOpening, AtMostTenWindowsPerFontAndClosingTheOverviewClosesThem) {
  Select({"a", "b", "c"});
  fFrame->OpenSelectedGlyphs();
  Select({"d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"});
  EXPECT_EQ(fFrame->OpenSelectedGlyphs(), 7);
  EXPECT_EQ(fFrame->GlyphWindows().size(), 10u);
  fWindow->OpenGlyphWindow(*fFrame, Index("z"), 0, &fFrame->Panel());
  EXPECT_EQ(fFrame->GlyphWindows().size(), 10u) << "the eleventh is refused";
  // A QPointer turns null when its widget is destroyed, so the pages can be checked after closing
  // without touching freed memory.
  std::vector<QPointer<QWidget>> pages;
  for (TFrameGlyph* window : fFrame->GlyphWindows()) pages.emplace_back(window->parentWidget());
  // The last one opened shows "j"; its next glyph follows the list's order.
  TFrameGlyph* last = fFrame->GlyphWindows().back();
  ASSERT_EQ(last->GlyphIndex(), Index("j"));
  // The window changes its glyph in place: it moves on to "k", which got no window of its own, and
  // back again.
  last->Controller()->GlyphNext();
  EXPECT_EQ(last->GlyphIndex(), Index("k"));
  last->Controller()->GlyphPrevious();
  EXPECT_EQ(last->GlyphIndex(), Index("j"));

  ASSERT_TRUE(fWindow->CloseAllFonts(false, true));
  // The pages must really be gone, not just taken out of the tab widget, so deferred deletes are
  // delivered before the pointers are checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QPointer<QWidget>& page : pages) EXPECT_TRUE(page.isNull());
  EXPECT_EQ(Tabs().count(), 0);
}

TEST_F(GlyphWindowOpening, TheWindowsMenuHostAndPreviewTextReachTheShell) {
  Select({"a"});
  fFrame->OpenSelectedGlyphs();
  ASSERT_EQ(fFrame->GlyphWindows().size(), 1u);
  TFrameGlyph& window = *fFrame->GlyphWindows()[0];
  // "Open in New Window" opens the glyph in a tab after the window's own.
  window.EditGlyph(Index("b"));
  // "b" lands behind "a" because it was opened from the window; opened from the overview it would
  // have come first, next to the font's tab.
  EXPECT_EQ(GlyphTabNames(), (std::vector<std::string>{"a", "b"}));
  // The glyph properties panel's check and toggle.
  auto* panel = fWindow->findChild<QDockWidget*>(QStringLiteral("dpGlyphProperties"));
  ASSERT_NE(panel, nullptr);
  // The panel's starting state is not assumed; the toggle is judged against whatever it was.
  const bool shown = panel->isVisible();
  EXPECT_EQ(window.GlyphPropertiesVisible(), shown);
  window.ToggleGlyphProperties();
  EXPECT_EQ(panel->isVisible(), !shown);
  EXPECT_EQ(window.GlyphPropertiesVisible(), !shown);
  // The text tool's Shift+P text goes to the preview panel.
  TPreviewFrame* preview = fWindow->ShellPanels() ? fWindow->ShellPanels()->Preview() : nullptr;
  ASSERT_NE(preview, nullptr);
  // The callback has to be set before it is called on the next line, hence an assertion that stops
  // the test.
  ASSERT_TRUE(window.Controller()->OnSetPreviewText);
  window.Controller()->OnSetPreviewText("Vellum", false);
  EXPECT_EQ(preview->InputAsText(), "Vellum");
}

TEST_F(GlyphWindowOpening, GlyphPropertiesFollowTheWindowsGlyph) {
  Select({"a"});
  fFrame->OpenSelectedGlyphs();
  ASSERT_EQ(fFrame->GlyphWindows().size(), 1u);
  TFrameGlyph& window = *fFrame->GlyphWindows()[0];
  QApplication::processEvents();
  ASSERT_EQ(fWindow->ActiveFormInfo().FrameGlyph(), &window);
  TGlyphPropertiesFrame& properties = *fWindow->GlyphPropertiesFrame();
  EXPECT_EQ(properties.edName->text().toStdString(), "a");
  // Alt+Right on the canvas: the next glyph, in the window and the panel.
  QWidget& canvas = window.PaintBox();
  canvas.setFocus();
  QTest::keyClick(&canvas, Qt::Key_Right, Qt::AltModifier);
  QApplication::processEvents();
  // The neighbour's name is read from the window, as it depends on the font's glyph order. It must
  // differ from "a", or the panel check would also pass if the key had done nothing.
  const std::string next = window.GlyphContainer()->Name();
  ASSERT_NE(next, "a");
  EXPECT_EQ(properties.edName->text().toStdString(), next);
  QTest::keyClick(&canvas, Qt::Key_Left, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(properties.edName->text().toStdString(), "a");
}

TEST_F(GlyphWindowOpening, GrabsOfAGlyphWindowInEveryLook) {
  // A child run always goes on; a parent run goes on only when grabs are wanted, so an ordinary
  // run starts no extra processes.
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the window";
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  if (look == "dark") {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
  }
  Select({"g"});
  fFrame->OpenSelectedGlyphs();
  // Gives the new window time to be laid out and painted before it is grabbed.
  QTest::qWait(150);
  test::GrabForLook(*fWindow, QString::fromStdString("glyphwindow-g-" + look));
  // The canvas menu, and the text tool with a word typed.
  TFrameGlyph& window = *fFrame->GlyphWindows()[0];
  // Emitting the signal asks for the menu without a real right click. The menu is then found by
  // its object name and hidden again before keys are sent to the canvas.
  emit window.PaintBox().customContextMenuRequested(QPoint(40, 40));
  if (auto* menu = window.findChild<QMenu*>(QStringLiteral("pmGlyph"))) {
    QTest::qWait(50);
    test::GrabForLook(*menu, QString::fromStdString("glyphwindow-menu-" + look));
    menu->hide();
  }
  window.PaintBox().setFocus();
  // The tool key has to come before the letters, which are meant as text for the text tool.
  QTest::keyClick(&window.PaintBox(), Qt::Key_T);
  QTest::keyClicks(&window.PaintBox(), QStringLiteral("ood"));
  QTest::qWait(150);
  test::GrabForLook(*fWindow, QString::fromStdString("glyphwindow-text-" + look));
}

}  // namespace
}  // namespace vf
