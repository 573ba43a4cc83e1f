// (A hidden entry reads as disabled too.)
// The glyph window's canvas menus over DejaVu Sans: which menu opens in
// which tool state, the entries each selection shows and enables, the tag
// submenu's captions and checks, entries that run their command; and the
// drawn cursors' sizes and hot spots at pixel ratios 1 and 2. With
// VF_GRAB_DIR set, the element menu and the cursor table are saved to PNG
// (light, dark, and ratio 2) for looking at.
#include "ui/glyphedit/glyphwindowmenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>
#include <map>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "layout/opentypefeature.h"
#include "fontdata/tagsettings.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "platform/qt/qtdrawing.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphgeometrypeer.h"
#include "ui/glyphedit/glyphcursors.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/panelgrab.h"

namespace vf {
namespace {

using TWmMode = TElementSelectionMode;

// Stands in for the window that owns the menus. It answers from plain fields and counts or records
// each call, so a test can see which host service a menu entry reached without any dialog opening.
class TWinMenuHost final : public IGlyphWindowMenuHost {
public:
  bool GlyphPropertiesVisible() override { return fProperties; }
  void RefreshWindow() override { ++fRefreshes; }
  // Acts as a user who cancels: it returns false and leaves aValue alone. The caption, prompt and
  // preset value are joined with "|", so one string comparison covers all three.
  bool AskText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override {
    fAsked = aCaption + "|" + aPrompt + "|" + aValue;
    return false;
  }
  bool fProperties = true;
  int fRefreshes = 0;
  std::string fAsked;
};

// Loads the font afresh for each test. The controller exists only after Open, so Layer,
// SelectElements and SelectPoints, which go through fController, must come after it.
class GlyphWindowMenusTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::PanelTestApp();
    InstallQtDrawing();
    const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is needed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(font);
  }
  // The helper is made first because the controller is given its raw pointer, and the fake host is
  // pointed at the controller before the jump to the glyph. The check is an EXPECT because gtest's
  // ASSERT macros work only in functions returning void.
  TControllerGlyph& Open(const std::string& aName) {
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager);
    fController = std::make_unique<TControllerGlyph>(&fFontHost, &fHost, &fManager, fHelper.get(), nullptr);
    fHost.fController = fController.get();
    EXPECT_TRUE(fController->JumpToGlyph(fManager.FontContainer().GlyphIndexByName(aName)));
    return *fController;
  }
  TBaseGlyphLayer& Layer() { return *fController->ActiveLayer(); }
  // The mode is set before the selection is touched, and the old selection is cleared so cases
  // don't add up. An empty list therefore means element mode with nothing selected.
  void SelectElements(std::initializer_list<int32_t> aElements) {
    Layer().SetSelectionMode(TWmMode::smElement);
    Layer().Selection().Clear();
    for (int32_t e : aElements) Layer().Selection().AddElementSelection(e);
  }
  // Each pair is an element index followed by a point index within that element, so {1, 0} is the
  // first point of the second contour.
  void SelectPoints(std::initializer_list<std::pair<int32_t, int32_t>> aPoints) {
    Layer().SetSelectionMode(TWmMode::smPoint);
    Layer().Selection().Clear();
    for (const auto& [e, p] : aPoints) Layer().Selection().AddPointSelection(e, p);
  }
  // findChild searches by object name and goes down through nested children, so entries in
  // submenus can be found from the top menu. A missing entry records a failure and returns null,
  // which callers have to allow for.
  QAction* Entry(QMenu& aMenu, const char* aName) {
    QAction* action = aMenu.findChild<QAction*>(QString::fromLatin1(aName));
    EXPECT_NE(action, nullptr) << aName;
    return action;
  }
  // "v" visible, "e" enabled, "c" checked, in that order, "-" for false.
  std::string State(QMenu& aMenu, const char* aName) {
    QAction* a = Entry(aMenu, aName);
    // "?" matches no expected state, so a missing entry fails the comparison instead of crashing
    // the test.
    if (!a) return "?";
    // A visible, enabled, unchecked entry reads "ve-", and a visible but greyed one reads "v--".
    return std::string(a->isVisible() ? "v" : "-") + (a->isEnabled() ? "e" : "-") + (a->isChecked() ? "c" : "-");
  }

  TTrueTypeFontManager fManager;
  test::TFakeFontHost fFontHost;
  test::TFakeGlyphHost fHost;
  TWinMenuHost fMenuHost;
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  // Declared last so that it is destroyed first, while the helper, hosts and manager it holds
  // pointers to are still alive.
  std::unique_ptr<TControllerGlyph> fController;
};

TEST_F(GlyphWindowMenusTest, TheMenuFollowsTheToolStateTheButtonAndColourEditing) {
  using G = TGlyphMode;
  using K = TGlyphContextMenu;
  TControllerGlyph& g = Open("o");
  struct TCase {
    G fMode;
    TWmMode fSelection;
    K fMenu;
  };
  // Selection mode decides between the element and colour menus when no tool is active. The
  // contour and free draw states open nothing, while the text tool has its own menu and the
  // knife's start state keeps the element menu.
  const TCase cases[] = {
      {G::GM_None, TWmMode::smElement, K::gcmElements},          {G::GM_None, TWmMode::smPoint, K::gcmElements},
      {G::GM_None, TWmMode::smColorCOLR, K::gcmColor},           {G::GM_None, TWmMode::smColorSVG, K::gcmColor},
      {G::GM_UserDefinedContour, TWmMode::smElement, K::gcmNone}, {G::GM_FreeDrawStart, TWmMode::smElement, K::gcmNone},
      {G::GM_FreeDrawStarted, TWmMode::smElement, K::gcmNone},   {G::GM_FreeDrawRestart, TWmMode::smPoint, K::gcmNone},
      {G::GM_TextToolStarted, TWmMode::smElement, K::gcmTextTool}, {G::GM_KnifeStart, TWmMode::smElement, K::gcmElements},
  };
  QMenu menu;
  for (const TCase& c : cases) {
    // Going back to no tool first gives each row the same starting point, so the selection mode is
    // never changed under the previous row's tool.
    g.SetGlyphMode(G::GM_None);
    Layer().SetSelectionMode(c.fSelection);
    g.SetGlyphMode(c.fMode);
    EXPECT_EQ(GlyphContextMenuKind(g), c.fMenu) << static_cast<int>(c.fMode) << "/" << static_cast<int>(c.fSelection);
    // The return value tells the caller whether there is a menu to open.
    EXPECT_EQ(FillGlyphContextMenu(menu, g, fMenuHost, {10, 20}), c.fMenu != K::gcmNone);
    // The same QMenu is used for all rows, so this also checks that old entries are removed: the
    // first gcmNone row comes right after a row that filled the colour menu.
    EXPECT_EQ(menu.actions().isEmpty(), c.fMenu == K::gcmNone);
  }
  // The text tool's menu.
  g.SetGlyphMode(G::GM_TextToolStarted);
  ASSERT_TRUE(FillGlyphContextMenu(menu, g, fMenuHost, {0, 0}));
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Add &Placeholder"));
  EXPECT_EQ(menu.actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
  EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Add &Glyphs"));
  // A construction tool outside its normal state is left for the menu.
  g.SetGlyphMode(G::GM_None);
  Layer().SetSelectionMode(TWmMode::smElement);
  g.SetGlyphMode(G::GM_MoveElementsStarted);
  EXPECT_TRUE(FillGlyphContextMenu(menu, g, fMenuHost, {10, 20}));
  EXPECT_EQ(g.GlyphMode(), G::GM_None);
  // The fill just before this tool state was given {0, 0}, so the 10 can only come from the
  // position passed in this last call.
  EXPECT_EQ(g.PopupPositionInUnits().X, 10);
  // While the left button is down no menu opens.
  const TIntPoint far = fHost.Pixel({-3000, -3000});
  g.MouseDown(TGlyphMouseButton::mbLeft, TShiftState{TShiftStateItem::ssLeft}, far.X, far.Y);
  EXPECT_EQ(GlyphContextMenuKind(g), K::gcmNone);
  g.MouseUp(TGlyphMouseButton::mbLeft, TShiftState{}, far.X, far.Y);
  EXPECT_EQ(GlyphContextMenuKind(g), K::gcmElements);
}

TEST_F(GlyphWindowMenusTest, EntriesShowAndEnableByModeAndSelection) {
  Open("o");  // two contours
  QMenu menu;
  // fSelect runs just before the menu is filled. fStates names only the entries that matter for
  // that selection; the others go unchecked.
  struct TCase {
    const char* fName;
    std::function<void()> fSelect;
    std::map<std::string, std::string> fStates;
  };
  // Element 0 is the front one: alone, it can be sent back but not brought to front, and element 1
  // is the reverse. Aligning needs two items and distributing needs three, so two elements give
  // "ve-" and "v--" there. Joining takes exactly two points, on the same contour or on different
  // ones, while splitting needs both on one contour.
  const std::vector<TCase> cases = {
      {"first of two elements", [&] { SelectElements({0}); },
       {{"miChangeDirection", "ve-"}, {"miOrder", "ve-"}, {"miOrderBringToFront", "v--"},
        {"miOrderSendToBack", "ve-"}, {"miAlignLeft", "v--"}, {"miAddPoints", "---"},
        {"miJoinContoursElements", "ve-"}, {"acTurnIntoComponent", "ve-"}, {"miReplaceComponent", "v--"},
        {"miJumpToComponent", "ve-"}, {"miOptimize", "---"}, {"miUndo", "---"}, {"acAddAnchor", "ve-"},
        {"miNewContour", "ve-"}, {"miConvertCubic", "ve-"}, {"miColorizeGlyph", "ve-"}}},
      {"second of two elements", [&] { SelectElements({1}); },
       {{"miOrderBringToFront", "ve-"}, {"miOrderBringForward", "ve-"}, {"miOrderSendBackward", "v--"}}},
      {"both elements", [&] { SelectElements({0, 1}); },
       {{"miOrderBringToFront", "v--"}, {"miOrderSendToBack", "v--"}, {"miAlignLeft", "ve-"},
        {"miDistributeHorizontally", "v--"}, {"miJumpToComponent", "v--"}}},
      {"no element", [&] { SelectElements({}); },
       {{"miChangeDirection", "v--"}, {"acTurnIntoComponent", "v--"}, {"miAddBoundingGuidelines", "v--"}}},
      {"two points on one contour", [&] { SelectPoints({{0, 0}, {0, 3}}); },
       {{"miChangeDirection", "---"}, {"miOrder", "---"}, {"miJoinContoursElements", "---"},
        {"miSplitSelfIntersecting", "---"}, {"miJoinContoursPoints", "ve-"}, {"miSplitContour", "ve-"},
        {"miAddOverlap", "ve-"}, {"miAlignTop", "ve-"}, {"miDistributeVertically", "v--"},
        {"miAddBoundingGuidelines", "ve-"}}},
      {"two points on two contours", [&] { SelectPoints({{0, 0}, {1, 0}}); },
       {{"miJoinContoursPoints", "ve-"}, {"miSplitContour", "v--"}}},
      {"three points", [&] { SelectPoints({{0, 0}, {0, 1}, {1, 0}}); },
       {{"miJoinContoursPoints", "v--"}, {"miDistributeVertically", "ve-"}}},
      {"no point", [&] { SelectPoints({}); },
       {{"miAddPoints", "v--"}, {"miOnCurve", "v--"}, {"miSmoothCurves", "ve-"}, {"miFirstPoint", "v--"},
        {"miAlignLeft", "v--"}}},
  };
  for (const TCase& c : cases) {
    c.fSelect();
    // An ASSERT, since the state checks below mean nothing if the menu was not filled.
    ASSERT_TRUE(FillGlyphContextMenu(menu, *fController, fMenuHost, {0, 0}));
    for (const auto& [name, state] : c.fStates) EXPECT_EQ(State(menu, name.c_str()), state) << c.fName << ": " << name;
  }
  // The menu still holds the last case's fill. The check mark agrees with the host, whose
  // fProperties is true throughout.
  EXPECT_EQ(State(menu, "miGlyphProperties"), "vec");
  EXPECT_EQ(State(menu, "miAutoAttachDisable"), "vec");
}

// Nothing is selected or coloured here, so the order entries are shown but greyed, and only
// colorizing is on offer.
TEST_F(GlyphWindowMenusTest, ColourMenuOrdersByTheColourLayersFrontAtTheEnd) {
  TControllerGlyph& g = Open("o");
  Layer().SetSelectionMode(TWmMode::smColorCOLR);
  QMenu menu;
  ASSERT_TRUE(FillGlyphContextMenu(menu, g, fMenuHost, {0, 0}));
  EXPECT_EQ(State(menu, "miColorize"), "ve-");
  EXPECT_EQ(State(menu, "miDecolorize"), "v--");
  EXPECT_EQ(State(menu, "miColrToSvg"), "v--");
  for (const char* name : {"miOrderBringToFront", "miOrderSendToBack", "miOrderBringForward", "miOrderSendBackward"})
    EXPECT_EQ(State(menu, name), "v--") << name;
  // Searches directly instead of through Entry, which would report a failure for the null that is
  // expected here.
  EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("miChangeDirection")), nullptr);
}

TEST_F(GlyphWindowMenusTest, TagEntriesShowTheFontsTagNamesWithTheirAmpersandAndCheckTheLayersTag) {
  TControllerGlyph& g = Open("o");
  TTagSettings& tags = fManager.FontContainer().Tags();
  // Tag indexes 0 and 1 are both used below, so the font settings must hold at least two tags.
  ASSERT_GE(tags.Count(), 2);
  // Qt takes a single "&" in an action's text as the mark for its access key. The caption must
  // therefore carry "a&&b" for the user to read "a&b".
  tags.Items(0).SetTagDescription("a&b");
  Layer().TagObject().SetTagIndex(1);
  QMenu menu;
  FillGlyphTagMenu(menu, g, fMenuHost);
  QAction* first = Entry(menu, "miTag0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("a&&b"));
  // Shortcuts count from one while tag indexes count from zero, so tag 0 gets Ctrl+1.
  EXPECT_EQ(first->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
  EXPECT_EQ(State(menu, "miTag0"), "ve-");
  EXPECT_EQ(State(menu, "miTag1"), "vec");
  EXPECT_EQ(State(menu, "miTagNone"), "ve-");
  EXPECT_EQ(State(menu, "miTagCustom"), "ve-");
  // The tag command is one step on every layer of the window's glyph.
  fManager.UndoRedoRepeat().Clear();
  Entry(menu, "miTag0")->trigger();
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), 1);
  // The layer was set to tag 1 above, so reading 0 shows that the command changed it.
  EXPECT_EQ(Layer().TagObject().GetTagIndex(), 0);
}

TEST_F(GlyphWindowMenusTest, EntriesRunTheirCommandsOnTheWindowsGlyph) {
  TControllerGlyph& g = Open("o");
  SelectElements({0});
  QMenu menu;
  ASSERT_TRUE(FillGlyphContextMenu(menu, g, fMenuHost, {0, 0}));
  // From here each undo step counted comes from an entry triggered below.
  fManager.UndoRedoRepeat().Clear();
  Entry(menu, "miChangeDirection")->trigger();
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), 1);
  Entry(menu, "acTurnIntoComponent")->trigger();
  // The third part, "Component", is the name preset in the box when the entry asks for one.
  EXPECT_EQ(fMenuHost.fAsked, "Enter new glyph name|Glyph name|Component");
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), 1);  // the box was cancelled
  Entry(menu, "miAddBoundingGuidelines")->trigger();
  // The counter starts at zero and is never reset, so 1 also shows that the two earlier entries
  // asked for no refresh.
  EXPECT_EQ(fMenuHost.fRefreshes, 1);
  Entry(menu, "miNewContour")->trigger();
  EXPECT_EQ(g.GlyphMode(), TGlyphMode::GM_UserDefinedContour);
  // The host keeps the cursors it was given in order, so the last one is what the new tool state
  // left showing.
  EXPECT_EQ(fHost.fCursors.back(), crQsAddContour);
}

// Writes the menu, or the cursor sheet, as PNGs under VF_GRAB_DIR.
void WinMenuGrab(const std::string& aName, const std::function<QPixmap()>& aGrab) {
  const char* folder = test::PanelGrabFolder();
  if (!folder) return;
  for (bool dark : {false, true}) {
    test::ApplyPanelGrabPalette(dark);
    aGrab().save(QString::fromStdString(std::string(folder) + "/" + aName + (dark ? "-dark" : "-light") +
                                        (qApp->devicePixelRatio() > 1 ? "-x2" : "") + ".png"));
  }
  // Puts the light palette back, as the application object outlives this call and later grabs or
  // tests would otherwise start dark.
  test::ApplyPanelGrabPalette(false);
}

TEST_F(GlyphWindowMenusTest, GrabTheElementMenuAndTheCursorSheet) {
  if (!test::PanelGrabFolder()) GTEST_SKIP() << "VF_GRAB_DIR is not set";
  TControllerGlyph& g = Open("o");
  // Two points on one contour enable joining, splitting, adding an overlap and aligning, so the
  // picture shows a good mix of live and greyed entries.
  SelectPoints({{0, 0}, {0, 3}});
  WinMenuGrab("glyph-elements-menu", [&] {
    QMenu menu;
    FillGlyphContextMenu(menu, g, fMenuHost, {0, 0});
    // The menu is never shown, so it is sized by hand to fit its entries before being grabbed.
    menu.adjustSize();
    return menu.grab();
  });
  WinMenuGrab("glyph-cursors", [] {
    const qreal ratio = qApp->devicePixelRatio();
    // Ten columns by two rows of 40 pixel cells, 400 by 80 logical pixels. At ratio 2 the pixmap
    // holds 800 by 160 device pixels, and setting its ratio lets the painter go on using logical
    // coordinates.
    QPixmap sheet(QSize(10 * 40, 2 * 40) * ratio);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QApplication::palette().color(QPalette::Base));
    QPainter p(&sheet);
    int slot = 0;
    // Twenty cursors, which fill the 10 by 2 sheet exactly; a longer list would need another row.
    for (int cursor : {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, crGlyph}) {
      // The offset of 4 centres a 32 pixel cursor in its 40 pixel cell. Slot 13, for example,
      // falls in column 3 of row 1 and is drawn at (124, 44).
      const QPoint at(slot % 10 * 40 + 4, slot / 10 * 40 + 4);
      p.drawPixmap(at, GlyphCursorPixmap(cursor, ratio));
      p.setPen(Qt::red);
      // Drawn after the pixmap so that the red dot marking the hot spot stays on top.
      p.drawPoint(at + GlyphCursorHotSpot(cursor));
      ++slot;
    }
    return sheet;
  });
}

}  // namespace

// The drawn cursors are 32 logical pixels square at every ratio, hold their
// ink at the hot spot, and the table gives the standard shapes and the
// arrow for the rest.
TEST(GlyphCursors, DrawnCursorsKeepTheirSizeAndHotSpotAtRatiosOneAndTwo) {
  // This test has no fixture, and Qt needs an application object before any pixmap can be made.
  test::PanelTestApp();
  for (qreal ratio : {1.0, 2.0}) {
    for (int cursor = 5; cursor <= 24; ++cursor) {
      // Number 6 is a gap in the drawn range; further down it is expected to give the plain arrow.
      if (cursor == 6) {
        EXPECT_FALSE(IsDrawnGlyphCursor(cursor));
        continue;
      }
      ASSERT_TRUE(IsDrawnGlyphCursor(cursor)) << cursor;
      const QPixmap pixmap = GlyphCursorPixmap(cursor, ratio);
      // pixmap.size() is in device pixels, so 32 logical pixels become 64 at ratio 2.
      EXPECT_EQ(pixmap.size(), QSize(32, 32) * ratio) << cursor;
      EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
      const QPoint hot = GlyphCursorHotSpot(cursor);
      const QCursor made = GlyphCursor(cursor, ratio);
      EXPECT_EQ(made.hotSpot(), hot) << cursor;
      EXPECT_EQ(made.shape(), Qt::BitmapCursor);
      // Some ink within a logical pixel of the hot spot.
      const QImage image = pixmap.toImage();
      int alpha = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // The offset is added in logical pixels and then scaled. At ratio 2 a hot spot
          // coordinate of 4 is sampled at 6, 8 and 10.
          const QPoint at = (QPointF(hot + QPoint(dx, dy)) * ratio).toPoint();
          // A hot spot on the border has neighbours outside the image, which must not be read. The
          // strongest alpha of the nine samples is kept.
          if (image.rect().contains(at)) alpha = std::max(alpha, qAlpha(image.pixel(at)));
        }
      // Alpha runs to 255, so a barely visible antialiased edge is not enough to pass.
      EXPECT_GT(alpha, 100) << cursor << " at ratio " << ratio;
    }
  }
  // Negative numbers select standard Qt shapes, whereas 0 and the undrawn 6 fall back to the
  // arrow.
  EXPECT_EQ(GlyphCursor(-9).shape(), Qt::SizeHorCursor);
  EXPECT_EQ(GlyphCursor(-14).shape(), Qt::SplitHCursor);
  EXPECT_EQ(GlyphCursor(-21).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(GlyphCursor(-22).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(GlyphCursor(0).shape(), Qt::ArrowCursor);
  EXPECT_EQ(GlyphCursor(6).shape(), Qt::ArrowCursor);
  EXPECT_EQ(ProgramCursor(crQsKnife).hotSpot(), GlyphCursorHotSpot(crQsKnife));
  // Without a ratio the application's is taken.
  EXPECT_EQ(GlyphCursor(crQsKnife).pixmap().devicePixelRatio(), qApp->devicePixelRatio());
  // Two different cursors do not share a picture.
  EXPECT_NE(GlyphCursorPixmap(crQsZoomIn, 1).toImage(), GlyphCursorPixmap(crQsZoomOut, 1).toImage());
  // Compared as images so that the pixels themselves decide, not the identity of the pixmaps.
  EXPECT_NE(GlyphCursorPixmap(crQsFreeDraw, 1).toImage(), GlyphCursorPixmap(crQsFreeDrawBusy, 1).toImage());
}

}  // namespace vf
