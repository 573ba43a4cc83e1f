// The glyph editor's construction tools driven by scripted mouse sequences
// on the headless controller over DejaVu Sans and Noto Sans: the pen, the
// rectangle and ellipse (fontTools judges the exported outlines and their
// areas), freehand drawing (what reaches the tracer), the knife, the measure
// labels and leaving a tool.
#include "ui/glyphedit/controllerglyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opencontours.h"
#include "foundation/appsettings.h"
#include "geometry/contour.h"
#include "geometry/truetypepoint.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphgeometrypeer.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/recordingglyphcommands.h"

namespace vf {
namespace {

using M = TGlyphMode;
using B = TGlyphMouseButton;
// Plays mouse sequences into the glyph controller through fake hosts and checks its mode, cursors,
// undo steps and outlines, partly with fontTools on an exported font. Load imports a font into a
// new manager and must come before Open, which builds the selection helper and controller for one
// glyph. Open can route commands to a recorder, whose calls are then compared as text; otherwise
// they change the font. Opening another glyph keeps earlier edits, while Load starts afresh. Mouse
// positions are given in font units and turned into pixels by Px.
const TShiftState kToolLeftDown{TShiftStateItem::ssLeft};


// fontTools on one glyph.
std::vector<std::string> ToolPeer(const std::string& aFont, const std::string& aGlyph, const std::string& aCommand,
                                  const std::vector<std::string>& aArgs = {}) {
  return test::GlyphGeometryPeer(aFont, aGlyph, aCommand, aArgs);
}

// Skips the first word and reads the number after it, sign included: a line "area -500" gives
// -500. If no number follows, the result is 0.
double ToolNumberAfter(const std::string& aLine) {
  std::istringstream s(aLine);
  std::string word;
  double value = 0;
  s >> word >> value;
  return value;
}

class ConstructionToolsTest : public ::testing::Test {
protected:
  // The outline format and brush width are application-wide settings. They are saved here and put
  // back in TearDown, so a test may change them freely; each test starts with the quadratic
  // format, 0.
  void SetUp() override {
    InstallQtDrawing();
    fSavedFormat = AppSettings().ExchangeOutlineFormat;
    fSavedBrush = AppSettings().FreeDrawBrushWidth;
    AppSettings().ExchangeOutlineFormat = 0;
  }
  void TearDown() override {
    fController.reset();
    AppSettings().ExchangeOutlineFormat = fSavedFormat;
    AppSettings().FreeDrawBrushWidth = fSavedBrush;
  }
  // Controller, helper and recorder were built on the old manager, so they are released before it
  // is replaced. This lets a test call Load repeatedly, once per case in a loop.
  void Load(const std::string& aRelativePath) {
    fController.reset();
    fHelper.reset();
    fRecorder.reset();
    fFont = test::SystemFont(aRelativePath);
    ASSERT_FALSE(fFont.empty()) << aRelativePath << " is needed";
    fManager = std::make_unique<TTrueTypeFontManager>();
    TOpenTypeImporter(fManager->FontContainer()).ImportFromFile(fFont);
    // Snapping to the grid and guidelines stays out of the way unless a
    // test turns it on.
    fManager->Project().Grid().SetSnapToGrid(false);
    fManager->Project().GuideLines().SetSnapGuideLines(false);
    fRecorder = std::make_unique<test::TRecordingGlyphController>(*fManager);
  }
  // The controller holds a plain pointer to the helper, so it is destroyed before the helper is
  // replaced. With aRecord the helper gets the recorder, and commands are noted instead of being
  // left to the manager alone.
  TControllerGlyph& Open(const std::string& aName, bool aRecord = false) {
    fController.reset();
    fHelper = std::make_unique<TGlyphSelectionHelper>(*fManager, aRecord ? fRecorder.get() : nullptr);
    fController = std::make_unique<TControllerGlyph>(&fFontHost, &fHost, fManager.get(), fHelper.get(), &fPainter);
    // The host keeps a pointer to the controller, which must be renewed here because the previous
    // controller is gone.
    fHost.fController = fController.get();
    const int32_t index = fManager->FontContainer().GlyphIndexByName(aName);
    EXPECT_GE(index, 0) << aName;
    EXPECT_TRUE(fController->JumpToGlyph(index));
    return *fController;
  }
  // Asks the host for the pixel that shows a font-unit position, so the tests need not know its
  // zoom or offset.
  TIntPoint Px(double aX, double aY) { return fHost.Pixel({aX, aY}); }
  // The move before the press lets the controller see the pointer arrive, as it would with a real
  // mouse.
  void Click(const TIntPoint& aAt, B aButton = B::mbLeft, TShiftState aShift = {}) {
    fController->MouseMove(aShift, aAt.X, aAt.Y);
    fController->MouseDown(aButton, aShift, aAt.X, aAt.Y);
    fController->MouseUp(aButton, aShift, aAt.X, aAt.Y);
  }
  // Press at aFrom, move in four steps to aTo with the button held, release.
  void Drag(const TIntPoint& aFrom, const TIntPoint& aTo, TShiftState aShift = {}) {
    fController->MouseMove(aShift, aFrom.X, aFrom.Y);
    fController->MouseDown(B::mbLeft, aShift, aFrom.X, aFrom.Y);
    // The moves report the left button as held, but the press and release get aShift unchanged.
    TShiftState held = aShift;
    held.Include(TShiftStateItem::ssLeft);
    // Integer steps that end exactly on the target: from 0 to 10 the X values are 2, 5, 7 and 10.
    for (int i = 1; i <= 4; ++i)
      fController->MouseMove(held, aFrom.X + (aTo.X - aFrom.X) * i / 4, aFrom.Y + (aTo.Y - aFrom.Y) * i / 4);
    fController->MouseUp(B::mbLeft, aShift, aTo.X, aTo.Y);
  }
  int32_t Contours() { return fController->ActiveLayer()->Outline().NumberOfContours(); }
  std::string Export(const std::string& aName) {
    TCustomTTFExportOptions options;
    options.ExistingFiles = TExistingFileAction::efaOverwrite;
    const std::string out = fScratch.fPath + "/" + aName;
    TOpenTypeExporter(fManager->FontContainer(), options, nullptr).ExportToFile(out);
    return out;
  }
  // Returns the full text, arguments included, of the calls that begin with aPrefix, in recorded
  // order. The recorder outlives Open, so calls add up until the next Load.
  std::vector<std::string> Calls(const std::string& aPrefix) {
    std::vector<std::string> found;
    for (const auto& call : fRecorder->fCalls)
      if (call.fText.rfind(aPrefix, 0) == 0) found.push_back(call.fText);
    return found;
  }

  std::string fFont;
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<test::TRecordingGlyphController> fRecorder;
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  test::TFakeGlyphHost fHost;
  test::TFakeFontHost fFontHost;
  TGlyphEditPainterBase fPainter;
  // Declared after the hosts, manager, helper and painter whose pointers it is given, so it is
  // destroyed before them.
  std::unique_ptr<TControllerGlyph> fController;
  test::TScratch fScratch{"constructiontools"};
  int32_t fSavedFormat = 0, fSavedBrush = 64;
};

constexpr const char* kToolDejaVu = "truetype/dejavu/DejaVuSans.ttf";

// --- the pen

TEST_F(ConstructionToolsTest, PenClicksBackNearTheStartCommitOneClosedContourWithoutADuplicatePoint) {
  // Draws a triangle with the pen and closes it by a click near its first point, then checks that
  // the closing click added no fourth point, in the undo list as well as in the exported font.
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("o");
  const int32_t before = Contours();
  c.NewUserDefinedContour();
  EXPECT_EQ(c.GlyphMode(), M::GM_UserDefinedContour);
  EXPECT_EQ(fHost.fCursors.back(), 12);
  Click(Px(100, 100));
  Click(Px(500, 100));
  Click(Px(300, 600));
  EXPECT_EQ(c.NewTrueTypeContour().Count(), 3);
  // Two pixels off the first point: within the drag distance.
  const TIntPoint start = Px(100, 100);
  Click({start.X + 2, start.Y - 1});
  // The click closed the contour, so the pen is left, the pending contour is emptied and the glyph
  // has one contour more.
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_EQ(fHost.fCursors.back(), 0);
  EXPECT_EQ(Contours(), before + 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "New Contour");
  EXPECT_EQ(c.NewTrueTypeContour().Count(), 0);

  // fontTools: the new contour holds exactly the three clicked points.
  const std::string out = Export("pen.ttf");
  // A set is used because the exported contour may start at another point. Since a set would hide
  // a duplicate, the points are counted separately.
  std::set<std::vector<double>> added;
  int count = 0;
  for (const std::string& line : ToolPeer(out, "o", "points")) {
    std::istringstream s(line);
    double contour, index, x, y, on;
    s >> contour >> index >> x >> y >> on;
    // The new contour comes last, so its index equals the old count: with two contours before, it
    // is number 2.
    if (contour != before) continue;
    ++count;
    added.insert({x, y, on});
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(added, (std::set<std::vector<double>>{{100, 100, 1}, {500, 100, 1}, {300, 600, 1}}));
}

TEST_F(ConstructionToolsTest, ApplyDropsClosedContoursOfOneOrTwoPointsButKeepsOpenOnes) {
  struct TDropCase {
    int fPoints;
    int fOpenOption;
    int fAdded;
  };
  // With option 0 the contour is closed, and one or two points add nothing while three add a
  // contour. With option 2 the same two points are kept as an open contour.
  for (const TDropCase& t : {TDropCase{1, 0, 0}, TDropCase{2, 0, 0}, TDropCase{3, 0, 1}, TDropCase{2, 2, 1}}) {
    SCOPED_TRACE(std::to_string(t.fPoints) + " points, option " + std::to_string(t.fOpenOption));
    Load(kToolDejaVu);
    // The setting belongs to the project of the manager that Load has just made, so it has to be
    // written after Load.
    fManager->Project().ExportSettings().WriteInteger("options.ttf", "opencontours", t.fOpenOption);
    TControllerGlyph& c = Open("n");
    const int32_t before = Contours();
    c.NewUserDefinedContour();
    // Zigzag points (100, 100), (300, 400), (500, 100): not on one line, and too far apart for a
    // click to count as closing the contour.
    for (int i = 0; i < t.fPoints; ++i) Click(Px(100 + 200 * i, 100 + 300 * (i % 2)));
    c.ApplyNewUserDefinedContour();
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    EXPECT_EQ(Contours(), before + t.fAdded);
  }
}

TEST_F(ConstructionToolsTest, DraggingAPenPointMakesACurveAndBackspaceTakesTheWholeSegmentBack) {
  struct TBackCase {
    int fFormat;  // 0 quadratic, 1 cubic
    int fPointsAfterDrag;
  };
  // A dragged segment adds one handle and its end point in the quadratic format, 1 + 2 = 3 points,
  // and two handles and the end point in the cubic one, 1 + 3 = 4.
  for (const TBackCase& t : {TBackCase{0, 3}, TBackCase{1, 4}}) {
    SCOPED_TRACE(t.fFormat ? "cubic" : "quadratic");
    Load(kToolDejaVu);
    AppSettings().ExchangeOutlineFormat = t.fFormat;
    TControllerGlyph& c = Open("o");
    c.NewUserDefinedContour();
    Click(Px(100, 100));
    Drag(Px(500, 100), Px(700, 300));
    EXPECT_EQ(c.GlyphMode(), M::GM_UserDefinedContour);
    // A reference to the controller's own contour, so the counts below follow the steps back
    // without fetching it again.
    const TContour& contour = c.NewTrueTypeContour();
    ASSERT_EQ(contour.Count(), t.fPointsAfterDrag);
    EXPECT_EQ(contour.BezierCurve(), t.fFormat ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF);
    // The handle before the end point mirrors the mouse through it.
    const TTrueTypePoint& handle = *contour.Items(contour.Count() - 2);
    EXPECT_FALSE(handle.OnCurve);
    // The end point is (500, 100) and the mouse was released at (700, 300), so the mirrored handle
    // is at 2 * 500 - 700 = 300 and 2 * 100 - 300 = -100.
    EXPECT_EQ(handle.Coordinate.X, 300);
    EXPECT_EQ(handle.Coordinate.Y, -100);
    if (t.fFormat) {
      // The first cubic handle keeps the X of the start point, which was clicked without dragging.
      EXPECT_EQ(contour.Items(1)->Coordinate.X, 100);
    }
    // The first step takes end point and handles together and leaves the start point, the second
    // takes the start point, and a third on the empty contour changes nothing.
    c.ApplyBackNewUserDefinedContour();
    EXPECT_EQ(contour.Count(), 1);
    c.ApplyBackNewUserDefinedContour();
    EXPECT_EQ(contour.Count(), 0);
    c.ApplyBackNewUserDefinedContour();
    EXPECT_EQ(contour.Count(), 0);
  }
}

// --- rectangle and ellipse

TEST_F(ConstructionToolsTest, ShapeDragsLeftwardOrDownwardMirrorOntoThatSideOfTheStart) {
  Load(kToolDejaVu);
  // The glyph has no outline of its own, so the bounding box measured below is that of the drawn
  // shape.
  TControllerGlyph& c = Open("space");
  c.StartNewRectangle();
  struct TMirrorCase {
    double fDX, fDY;
  };
  for (const TMirrorCase& t : {TMirrorCase{400, 200}, TMirrorCase{-400, 200}, TMirrorCase{400, -200},
                               TMirrorCase{-400, -200}}) {
    SCOPED_TRACE(std::to_string(t.fDX) + " " + std::to_string(t.fDY));
    Drag(Px(1000, 300), Px(1000 + t.fDX, 300 + t.fDY));
    // The tool stays ready after a shape, which is why the loop can drag again without starting it
    // anew.
    EXPECT_EQ(c.GlyphMode(), M::GM_NewObjectStart);
    EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "New Rectangle");
    const TDoubleRect box = c.ActiveLayer()->Outline().BoundingBoxInk();
    // For the drag by (-400, -200) from (1000, 300) this expects 600 to 1000 across and 100 to 300
    // up. In this box Top is the smaller Y.
    EXPECT_EQ(box.Left, std::min(1000.0, 1000 + t.fDX));
    EXPECT_EQ(box.Right, std::max(1000.0, 1000 + t.fDX));
    EXPECT_EQ(box.Top, std::min(300.0, 300 + t.fDY));
    EXPECT_EQ(box.Bottom, std::max(300.0, 300 + t.fDY));
    // Removes the shape so that the next case measures its own alone. The undo works on the font,
    // so the controller is then told to update its layer.
    fManager->PerformUndo();
    c.UpdateActiveLayer();
  }
  // A click adds a square of 100 units at the click.
  Click(Px(1000, 300));
  const TDoubleRect box = c.ActiveLayer()->Outline().BoundingBoxInk();
  EXPECT_EQ(std::vector<double>({box.Left, box.Top, box.Right, box.Bottom}),
            std::vector<double>({1000, 300, 1100, 400}));
}

TEST_F(ConstructionToolsTest, ShiftGivesEqualSidesAndCtrlCentresTheShapeOnTheStart) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("space");
  c.StartNewRectangle();
  struct TModifierCase {
    TShiftState fShift;
    std::vector<double> fBox;  // left, bottom, right, top
  };
  // The drag goes 400 right and 200 down from (1000, 300). Shift makes both sides (400 + 200) / 2
  // = 300; Ctrl takes 400 and 200 as half sizes, giving 600 to 1400 and 100 to 500; together they
  // give half sizes of 300.
  const std::vector<TModifierCase> cases = {
      // Sides of the mean magnitude (300), each keeping its direction.
      {{TShiftStateItem::ssShift}, {1000, 0, 1300, 300}},
      // The drag reaches from the centre to the edge.
      {{TShiftStateItem::ssCtrl}, {600, 100, 1400, 500}},
      {{TShiftStateItem::ssShift, TShiftStateItem::ssCtrl}, {700, 0, 1300, 600}}};
  for (const TModifierCase& t : cases) {
    Drag(Px(1000, 300), Px(1400, 100), t.fShift);
    const TDoubleRect box = c.ActiveLayer()->Outline().BoundingBoxInk();
    EXPECT_EQ(std::vector<double>({box.Left, box.Top, box.Right, box.Bottom}), t.fBox);
    fManager->PerformUndo();
    c.UpdateActiveLayer();
  }
}

TEST_F(ConstructionToolsTest, EllipsesHaveTheirPointCountsAndTheAreaOfTheirBoxByFontTools) {
  Load(kToolDejaVu);
  struct TEllipseCase {
    std::string fGlyph;
    int fFormat;
    double fX0, fY0, fX1, fY1;
    int fPoints;
  };
  // DejaVu Sans has 2048 units per em: a box wider than 20.48 times 100
  // units takes the finer quadratic ellipse.
  const std::vector<TEllipseCase> cases = {{"space", 0, 100, 100, 500, 300, 12},
                                           {"uni2002", 0, -200, -500, 2200, 700, 20},
                                           {"uni2003", 1, 900, 500, 100, 100, 12}};
  // The cases draw into different glyphs of one loaded font, so a single export serves all area
  // checks. The first box is 400 units wide and gets 12 points; the second is 2400, above the
  // limit of 2048, and gets 20.
  for (const TEllipseCase& t : cases) {
    SCOPED_TRACE(t.fGlyph);
    AppSettings().ExchangeOutlineFormat = t.fFormat;
    TControllerGlyph& c = Open(t.fGlyph);
    c.StartNewEllipse();
    Drag(Px(t.fX0, t.fY0), Px(t.fX1, t.fY1));
    EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "New Ellipse");
    ASSERT_EQ(Contours(), 1);
    EXPECT_EQ(c.ActiveLayer()->Outline().NumberOfPoints(), t.fPoints);
  }
  const std::string out = Export("ellipses.ttf");
  for (const TEllipseCase& t : cases) {
    SCOPED_TRACE(t.fGlyph);
    const std::vector<std::string> area = ToolPeer(out, t.fGlyph, "area");
    ASSERT_EQ(area.size(), 1u);
    // The area of an ellipse from its half axes: for the 400 by 200 box, pi * 200 * 100, about
    // 62832. Curves only approximate an ellipse, hence the tolerance of half a percent.
    const double expected = std::numbers::pi * std::fabs(t.fX1 - t.fX0) / 2 * std::fabs(t.fY1 - t.fY0) / 2;
    // The sign of the area depends on the contour's direction, which is checked separately below.
    EXPECT_NEAR(std::fabs(ToolNumberAfter(area[0])), expected, expected * 0.005);
    // The cubic case is left out, because TrueType outlines are quadratic and the exported points
    // need not match those drawn.
    if (t.fFormat == 0) {
      const std::vector<std::string> contours = ToolPeer(out, t.fGlyph, "contours");
      ASSERT_EQ(contours.size(), 1u);
      EXPECT_EQ(contours[0], std::to_string(t.fPoints) + " clockwise");
    }
  }
}

TEST_F(ConstructionToolsTest, AShapeReleasedOutsideTheCanvasCommitsNothing) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("space");
  c.StartNewEllipse();
  const int undo = fManager->UndoRedoRepeat().UndoList().Count();
  // The release lies 20 pixels beyond the right edge of the canvas. The shape is dropped, but the
  // tool stays ready for another drag.
  Drag(Px(1000, 300), {fHost.fWidth + 20, 100});
  EXPECT_EQ(c.GlyphMode(), M::GM_NewObjectStart);
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoList().Count(), undo);
  EXPECT_EQ(Contours(), 0);
}

// --- freehand drawing

TEST_F(ConstructionToolsTest, LeavingFreehandHandsTheDrawingToTheTracerSizedByTheEm) {
  struct TFreeCase {
    std::string fFont;
    int32_t fSize;
    std::string fCall;
    double fA, fM;
  };
  // The square is 4a units wide and m units go to a pixel. For DejaVu Sans 4 * 1024 / 4 = 1024
  // pixels; for Noto Sans 4 * 496 / 1.9 = 1044.2, cut to 1044.
  const std::vector<TFreeCase> cases = {
      {"truetype/noto/NotoSans-Regular.ttf", 1044, "ImportFromFreeDraw(bitmap 1044, 1.9, (-496 -496), \"Free Draw\")",
       496, 1.9},
      {kToolDejaVu, 1024, "ImportFromFreeDraw(bitmap 1024, 4, (-1024 -1024), \"Free Draw\")", 1024, 4.0}};
  for (const TFreeCase& t : cases) {
    SCOPED_TRACE(t.fFont);
    Load(t.fFont);
    AppSettings().FreeDrawBrushWidth = 64;
    TControllerGlyph& c = Open("o", true);
    int applied = 0;
    c.OnAppliedUserAction = [&] { ++applied; };
    c.NewFreeDraw();
    EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawStart);
    // Paint along y = 100, then erase across it at x = 250.
    Drag(Px(100, 100), Px(400, 100));
    EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
    const TIntPoint e0 = Px(250, 40), e1 = Px(250, 160);
    // The right button erases. The erasing is kept as a stroke like the painting, so the layer
    // then holds two.
    c.MouseDown(B::mbRight, {}, e0.X, e0.Y);
    c.MouseMove({}, e1.X, e1.Y);
    c.MouseUp(B::mbRight, {}, e1.X, e1.Y);
    EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 2);
    EXPECT_GT(applied, 2);
    // Nothing goes to the tracer while the tool is active; leaving it with CancelTool makes the
    // one call and empties the drawing.
    EXPECT_TRUE(Calls("ImportFromFreeDraw").empty());
    c.CancelTool();
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    ASSERT_EQ(Calls("ImportFromFreeDraw"), std::vector<std::string>{t.fCall});
    EXPECT_TRUE(c.FreeDrawIsEmpty());
    const TBitmap& bitmap = fRecorder->fLastBitmap;
    ASSERT_EQ(bitmap.Width(), t.fSize);
    ASSERT_EQ(bitmap.Height(), t.fSize);
    // Units to bitmap pixels: the square reaches from -a to 3a both ways.
    const auto pixel = [&](double aX, double aY) {
      // Bitmap rows run downward from 3a. With a = 1024 and m = 4, the point (150, 100) lies at
      // column 1174 / 4 = 293 and row 2972 / 4 = 743.
      return bitmap.Pixel(static_cast<int32_t>((aX + t.fA) / t.fM), static_cast<int32_t>((3 * t.fA - aY) / t.fM));
    };
    EXPECT_EQ(pixel(150, 100), 0xFF000000u) << "painted";
    EXPECT_EQ(pixel(380, 110), 0xFF000000u) << "painted";
    // This point lies on both strokes, so the later one, the erasing, must win.
    EXPECT_EQ(pixel(250, 100), 0xFFFFFFFFu) << "erased";
    EXPECT_EQ(pixel(150, 300), 0xFFFFFFFFu) << "untouched";
  }
}

TEST_F(ConstructionToolsTest, CancellingFreehandDiscardsTheDrawingAndUndoTakesStrokesBack) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("o", true);
  c.NewFreeDraw();
  Drag(Px(100, 100), Px(400, 100));
  Drag(Px(100, 300), Px(400, 300));
  // Takes back the newest stroke, so one of the two is left for the cancel to discard.
  c.FreeDrawUndo();
  EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 1);
  // Unlike CancelTool, which hands the strokes to the tracer, this leaves the tool without any
  // import call.
  c.FreeDrawCancelled();
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_TRUE(c.FreeDrawIsEmpty());
  EXPECT_TRUE(Calls("ImportFromFreeDraw").empty());
}

// Tracing can fail (or be unavailable in this build): leaving the tool then
// keeps the drawing, the tool and the glyph, and the reason shows once per
// try; Cancel still discards the drawing and leaves.
TEST_F(ConstructionToolsTest, AFailedTraceKeepsTheDrawingAndTheToolAndShowsTheErrorOnce) {
  Load(kToolDejaVu);
  struct TTraceHookRestore {
    TFontDocumentHooks fSaved = TTrueTypeFontManager::FontDocumentHooks();
    // The hooks are shared by all managers. Restoring them in a destructor also covers an early
    // return from the test, such as the skip below.
    ~TTraceHookRestore() { TTrueTypeFontManager::SetFontDocumentHooks(fSaved); }
  } restoreHooks;
  std::vector<std::string> errors;
  TFontDocumentHooks hooks;
  hooks.fShowError = [&](const std::string& aText) { errors.push_back(aText); };
  TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  struct TTraceFailCase {
    const char* fName;
    bool fRecorded;  // the recorder answers false, else the real tracer
  };
  for (const TTraceFailCase& t : {TTraceFailCase{"recorded failure", true}, TTraceFailCase{"tracer", false}}) {
    SCOPED_TRACE(t.fName);
    errors.clear();
    // This matters to the recorded case only: in the other one Open is given no recorder, and the
    // real tracer answers.
    fRecorder->fTraceSucceeds = false;
    TControllerGlyph& c = Open("o", t.fRecorded);
    const int undo = fManager->UndoRedoRepeat().UndoList().Count();
    const int32_t contours = Contours();
    c.NewFreeDraw();
    Drag(Px(100, 100), Px(400, 100));
    const size_t statuses = fHost.fStatuses.size();
    c.CancelTool();
    // No error and an emptied drawing mean that the real tracer worked, so there is no failure to
    // test in that build.
    if (!t.fRecorded && errors.empty() && c.FreeDrawIsEmpty()) GTEST_SKIP() << "tracing is available";
    EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
    EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 1);
    // The recorder just answers false and shows nothing, whereas the real tracer reports its
    // reason through the hook.
    EXPECT_EQ(errors.size(), t.fRecorded ? 0u : 1u);
    EXPECT_EQ(fHost.fStatuses.size(), statuses) << "shown by the tracer already";
    // Another glyph would take the drawing along: the window stays.
    EXPECT_FALSE(c.JumpToGlyph(fManager->FontContainer().GlyphIndexByName("n")));
    EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), "o");
    EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 1);
    // Trying to change glyph leaves the tool and so traces again, which makes it two errors for
    // two tries.
    EXPECT_EQ(errors.size(), t.fRecorded ? 0u : 2u);
    // Drawing on goes on as before.
    Drag(Px(100, 300), Px(400, 300));
    EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 2);
    c.FreeDrawCancelled();
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    EXPECT_TRUE(c.FreeDrawIsEmpty());
    // Cancelling does not try to trace, so no further error is shown, and neither the undo list
    // nor the outline has changed.
    EXPECT_EQ(errors.size(), t.fRecorded ? 0u : 2u);
    EXPECT_EQ(fManager->UndoRedoRepeat().UndoList().Count(), undo);
    EXPECT_EQ(Contours(), contours);
  }
}

// --- paint bucket

TEST_F(ConstructionToolsTest, ThePaintBucketGivesTheTopmostColourMemberUnderThePressThePaletteEntry) {
  Load(kToolDejaVu);
  TFontContainer& font = fManager->FontContainer();
  TGlyphContainer* glyph = font.Items(font.GlyphIndexByName("O"));
  const std::vector<std::string> members = {"A", "B", "C"};
  // All three members start with palette entry 1, so the entry 0 given by the bucket stands out.
  // They are added in drawing order, the last one on top.
  for (const std::string& member : members) glyph->ColorGlyphs().Add(font.Items(font.GlyphIndexByName(member)), 1);
  TControllerGlyph& c = Open("O");
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smColorCOLR);
  c.SetGlyphMode(M::GM_PaintBucket);
  // fontTools decides which members hold the point; the last one is on top.
  int expected = -1;
  // The loop runs to the end without stopping at a hit, so expected ends up as the highest member
  // that contains (250, 700).
  for (int i = 0; i < static_cast<int>(members.size()); ++i)
    if (ToolPeer(fFont, members[static_cast<size_t>(i)], "inside", {"250", "700"}) ==
        std::vector<std::string>{"inside 1"})
      expected = i;
  ASSERT_GE(expected, 0);
  const TIntPoint outside = Px(2500, 700), on = Px(250, 700);
  // Over empty space the cursor is the default one. The click there must colour nothing, which the
  // check of the three entries after the next move confirms.
  c.MouseMove({}, outside.X, outside.Y);
  EXPECT_EQ(fHost.fCursors.back(), 0);
  Click(outside);
  c.MouseMove({}, on.X, on.Y);
  EXPECT_EQ(fHost.fCursors.back(), 23);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(glyph->ColorGlyphs().Items(i).fPaletteEntryIndex, 1);
  Click(on);
  EXPECT_EQ(c.GlyphMode(), M::GM_PaintBucket);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Set Palette Index");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(glyph->ColorGlyphs().Items(i).fPaletteEntryIndex, i == expected ? 0 : 1) << members[size_t(i)];
}

// --- knife, measure and leaving a tool

TEST_F(ConstructionToolsTest, TheKnifeCutsBetweenTheSnappedEndsAndIgnoresASecondButton) {
  Load(kToolDejaVu);
  // fontTools' first on-curve point of "o": the knife's start snaps to it.
  double px = 0, py = 0;
  // Leaves the loop at the first point marked as on the curve, with px and py still holding its
  // position.
  for (const std::string& line : ToolPeer(fFont, "o", "points")) {
    std::istringstream s(line);
    double contour, index, on;
    s >> contour >> index >> px >> py >> on;
    if (on == 1) break;
  }
  TControllerGlyph& c = Open("o", true);
  c.SetGlyphMode(M::GM_KnifeStart);
  const TIntPoint near = Px(px, py);
  const TIntPoint end = Px(2500, -800);
  // The press is two pixels right and one down of that point, yet the recorded cut must begin
  // exactly on it.
  c.MouseDown(B::mbLeft, {}, near.X + 2, near.Y + 1);
  c.MouseMove(kToolLeftDown, end.X, end.Y);
  // Pressing and releasing the right button during the drag must neither finish nor cancel the
  // cut; the release of the left button ends it.
  c.MouseDown(B::mbRight, kToolLeftDown, end.X, end.Y);
  c.MouseUp(B::mbRight, kToolLeftDown, end.X, end.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_KnifeStarted);
  c.MouseUp(B::mbLeft, {}, end.X, end.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_KnifeStart);
  std::ostringstream expected;
  expected << "KnifeOperation((" << px << " " << py << "), (2500 -800))";
  EXPECT_EQ(Calls("KnifeOperation"), std::vector<std::string>{expected.str()});

  // A knife that raises: back to the start state, the error shown once.
  fRecorder->fRaiseOn = "KnifeOperation";
  // Cleared so that the comparison below sees the message of this failure alone.
  fHost.fStatuses.clear();
  Drag(Px(-300, 560), Px(1500, 560));
  EXPECT_EQ(c.GlyphMode(), M::GM_KnifeStart);
  EXPECT_EQ(fHost.fStatuses, std::vector<std::string>{"KnifeOperation failed"});
  // The failed call counts too: the recorder notes a call before it raises.
  EXPECT_EQ(Calls("KnifeOperation").size(), 2u);
}

TEST_F(ConstructionToolsTest, AKnifeDragAcrossTheGlyphCutsItIntoPiecesOnEitherSideOfTheLine) {
  Load(kToolDejaVu);
  // Opened without the recorder, so the knife really cuts the glyph.
  TControllerGlyph& c = Open("o");
  c.SetGlyphMode(M::GM_KnifeStart);
  Drag(Px(-300, 560), Px(1500, 560));
  EXPECT_EQ(c.GlyphMode(), M::GM_KnifeStart);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Slice Contours");
  // fontTools: every contour of the cut glyph lies wholly above or wholly
  // below the cut, and both sides have one.
  std::map<int, std::pair<double, double>> spans;
  for (const std::string& line : ToolPeer(Export("knife.ttf"), "o", "points")) {
    std::istringstream s(line);
    double contour, index, x, y, on;
    s >> contour >> index >> x >> y >> on;
    // The first point of a contour sets both ends of its span to y, and later points widen it.
    auto [it, fresh] = spans.try_emplace(static_cast<int>(contour), y, y);
    it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
  }
  int above = 0, below = 0;
  for (const auto& [contour, span] : spans) {
    SCOPED_TRACE(contour);
    // The cut is at y = 560. One unit of play on either side allows for cut points rounded to
    // whole units.
    EXPECT_TRUE(span.first >= 559 || span.second <= 561) << span.first << " " << span.second;
    (span.first >= 559 ? above : below) += 1;
  }
  EXPECT_GE(above, 1);
  EXPECT_GE(below, 1);
}

TEST_F(ConstructionToolsTest, MeasureLabelsShowTheDragAndDashesOtherwise) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("o");
  c.SetGlyphMode(M::GM_MeasureStart);
  // The labels are updated by painting, so each state is painted before they are read.
  c.PaintTheGlyph();
  EXPECT_EQ(fHost.fMeasurement, (std::vector<std::string>{"-", "-", "-", "-"}));
  const TIntPoint from = Px(0, 0), to = Px(300, 400);
  c.MouseDown(B::mbLeft, {}, from.X, from.Y);
  c.MouseMove(kToolLeftDown, to.X, to.Y);
  c.PaintTheGlyph();
  // The drag covers 300 across and 400 up: the length is the root of 90000 + 160000, 500, and the
  // angle is atan(400 / 300), 53.13 degrees.
  EXPECT_EQ(fHost.fMeasurement, (std::vector<std::string>{"(0, 0)", "(300, 400)", "500.00", "53.13"}));
  c.MouseUp(B::mbLeft, {}, to.X, to.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_MeasureStart);
  c.PaintTheGlyph();
  EXPECT_EQ(fHost.fMeasurement[0], "-");
}

TEST_F(ConstructionToolsTest, CancelToolReturnsToIdleAndThenClearsTheSelectionOnce) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("o");
  c.NewUserDefinedContour();
  Click(Px(100, 100));
  c.CancelTool();
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_EQ(fHost.fCursors.back(), 0);
  EXPECT_EQ(c.NewTrueTypeContour().Count(), 1) << "the pen contour survives leaving the tool";
  TGlyphLayerSelection& selection = c.ActiveLayer()->Selection();
  selection.SelectAllElements();
  ASSERT_GT(selection.ElementSelection().Count(), 0);
  // The tool was already left above, so this call finds the controller idle and clears the
  // selection instead.
  c.CancelTool();
  EXPECT_EQ(selection.ElementSelection().Count(), 0);
  selection.SelectAllElements();
  // The selection is cleared once: a further cancel leaves the newly selected elements alone.
  c.CancelTool();
  EXPECT_GT(selection.ElementSelection().Count(), 0);
}

TEST_F(ConstructionToolsTest, ThePainterGetsThePenContourTheShapeBeingDraggedAndTheDrawing) {
  Load(kToolDejaVu);
  TControllerGlyph& c = Open("o");
  c.NewUserDefinedContour();
  Click(Px(100, 100));
  // Moving without a button sets the point up to which the painter is to show the unfinished
  // contour.
  c.MouseMove({}, Px(300, 200).X, Px(300, 200).Y);
  c.PaintTheGlyph();
  // Compared by address: the painter gets the controller's own contour, not a copy.
  EXPECT_EQ(fPainter.fUserDefinedContour, &c.NewTrueTypeContour());
  EXPECT_EQ(fPainter.fUserDefinedContourPoint.X, 300);
  EXPECT_EQ(fPainter.fUserDefinedContourPoint.Y, 200);
  EXPECT_TRUE(fPainter.fUserDefinedContourOpen);
  c.CancelTool();
  c.StartNewEllipse();
  const TIntPoint from = Px(100, 100), to = Px(500, 300);
  // The button stays down, because the contour of the new shape is wanted here while it is still
  // being dragged. Drag would release and commit it.
  c.MouseDown(B::mbLeft, {}, from.X, from.Y);
  c.MouseMove(kToolLeftDown, to.X, to.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_NewObjectStarted);
  c.PaintTheGlyph();
  ASSERT_NE(fPainter.fContourNewObject, nullptr);
  // Twelve points, as in the ellipse test, for a quadratic ellipse in a box 400 units wide.
  EXPECT_EQ(fPainter.fContourNewObject->Count(), 12);
  EXPECT_EQ(fPainter.fDragData, &c.DragData());
  EXPECT_EQ(fPainter.fFreeDrawLayer, &c.FreeDrawLayer());
}

}  // namespace
}  // namespace vf
