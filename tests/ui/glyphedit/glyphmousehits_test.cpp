// The selection tool beyond the outline, headless over DejaVu Sans: guideline
// drags (moved, copied with Ctrl, deleted when dropped outside, turned with
// Shift), side-bearing drags judged against fontTools' metrics, anchor drags
// and double clicks, the lasso and the slanted rectangle (fontTools' points
// inside the outline), the hover cursors, and the colour clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <utility>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/anchors.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinemetrics.h"
#include "project/clipboardaccess.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mapclipboard.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphpeerpoints.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using M = TGlyphMode;
using B = TGlyphMouseButton;
const TShiftState kHitsCtrl{TShiftStateItem::ssCtrl};
const TShiftState kHitsShift{TShiftStateItem::ssShift};

// "advance A LSB" of fontTools' metrics line.
std::pair<int, int> HitsPeerAdvance(const std::string& aFont, const std::string& aGlyph) {
  // The script's "metrics" output has several kinds of line. The loop takes the first one that
  // starts with "advance" and carries two integers. A failed run is reported but does not stop the
  // function, which then ends in a second failure and {0, 0}.
  const test::TProcessResult r = test::RunProcess(
      {test::DebianPython(), test::FixturePath("glyph_geometry_peer.py"), aFont, aGlyph, "metrics"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  for (const std::string& line : test::NonEmptyLines(r.Output)) {
    std::istringstream s(line);
    std::string word;
    int advance = 0, lsb = 0;
    // The extraction is tested before the word, so a line that is too short or holds text where a
    // number belongs is passed over rather than read as zeros.
    if (s >> word >> advance >> lsb && word == "advance") return {advance, lsb};
  }
  ADD_FAILURE() << "no advance line";
  return {0, 0};
}

// Tests turn font units into pixels with fHost.Pixel, send those pixels to the controller as mouse
// events, and read the outcome from the project, the font or the calls the fake hosts recorded. In
// the default view one pixel is 4 units and pixel Y grows downwards, so a drag of 10, -5 px means
// 40, 20 units.
class GlyphMouseHitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    fFont = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(fFont.empty()) << "fonts-dejavu-core is needed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(fFont);
    // The clipboard is set for the whole manager class, not for this manager, and it points to a
    // member of the fixture. TearDown has to take it back before that member dies.
    TTrueTypeFontManager::SetClipboard(&fClipboard);
  }
  void TearDown() override {
    // The controller was given raw pointers to the hosts, the manager and the helper, so it is
    // destroyed while they all still exist.
    fController.reset();
    TTrueTypeFontManager::SetClipboard(nullptr);
    // Empty functions replace any dialog callback a test installed. Such a callback may capture
    // the test's locals by reference, and those are gone by now.
    TTrueTypeFontManager::SetAnchorDialogs({}, {});
  }
  // Each call builds a new helper and controller, so a reference from an earlier call dangles
  // afterwards. Tests that open a second glyph go on through fController.
  TControllerGlyph& Open(const std::string& aName) {
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager, nullptr);
    fController = std::make_unique<TControllerGlyph>(&fFontHost, &fHost, &fManager, fHelper.get(), nullptr);
    // The fake host points back to the controller and has to be told about each new one before the
    // jump to the glyph can call into the host.
    fHost.fController = fController.get();
    EXPECT_TRUE(fController->JumpToGlyph(Font().GlyphIndexByName(aName))) << aName;
    return *fController;
  }
  TFontContainer& Font() { return fManager.FontContainer(); }
  // Valid only after Open, since it goes through the current controller.
  TGlyphLayerSelection& Selection() { return fController->ActiveLayer()->Selection(); }
  TGuideLineSettings& Guides() { return fManager.Project().GuideLines(); }
  int UndoSteps() { return fManager.UndoRedoRepeat().UndoList().Count(); }
  // A press, moves through the pixels, a release at the last one.
  void Drag(const TIntPoint& aFrom, const std::vector<TIntPoint>& aPath, TShiftState aShift = {}) {
    fController->MouseDown(B::mbLeft, aShift, aFrom.X, aFrom.Y);
    for (const TIntPoint& p : aPath) fController->MouseMove(aShift, p.X, p.Y);
    fController->MouseUp(B::mbLeft, aShift, aPath.back().X, aPath.back().Y);
  }
  // Moves to the pixel below first, so that the second call is a real change of position even if
  // the mouse was already there. The result is the newest cursor the host recorded, or -1000 if it
  // has recorded none.
  int Hover(const TCoordinatePoint& aUnits, TShiftState aShift = {}) {
    const TIntPoint p = fHost.Pixel(aUnits);
    fController->MouseMove(aShift, p.X, p.Y + 1);
    fController->MouseMove(aShift, p.X, p.Y);
    return fHost.fCursors.empty() ? -1000 : fHost.fCursors.back();
  }
  // The selected points as (contour, index).
  std::set<std::pair<int32_t, int32_t>> SelectedPoints() {
    std::set<std::pair<int32_t, int32_t>> result;
    for (const TPointSelectionItem& item : Selection().PointSelection().Items())
      result.insert({item.ElementIndex, item.PointIndex});
    return result;
  }
  // Works on the glyph "o" only, whichever glyph is open. A failed script run gives an empty set,
  // which is why callers check that the expected set is not empty before they compare.
  std::set<std::pair<int32_t, int32_t>> PeerPointsInside(const std::vector<TCoordinatePoint>& aPolygon) {
    std::set<std::pair<int32_t, int32_t>> result;
    for (const test::TGlyphPeerPoint& p : test::GlyphPeerPoints(fFont, "o"))
      if (test::InsideGlyphPolygon(aPolygon, p.fX, p.fY)) result.insert({p.fContour, p.fIndex});
    return result;
  }

  std::string fFont;
  TTrueTypeFontManager fManager;
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  test::TFakeGlyphHost fHost;
  test::TFakeFontHost fFontHost;
  test::TMapClipboard fClipboard;
  std::unique_ptr<TControllerGlyph> fController;
};

// --- guidelines

TEST_F(GlyphMouseHitsTest, AHorizontalGuidelineMovesCopiesWithCtrlAndIsDeletedWhenDroppedOutside) {
  struct TCase {
    const char* fName;
    TShiftState fShift;
    int fReleaseY;  // pixels; below 0 is outside the canvas
    std::vector<int> fExpected;  // the guidelines' Y afterwards, sorted
  };
  // The guideline at Y 1300 is 50 px from the top; 40 px up is 160 units.
  const std::vector<TCase> cases = {{"moved", {}, 10, {1460}},
                                    {"copied", kHitsCtrl, 10, {1300, 1460}},
                                    {"dropped outside", {}, -20, {}},
                                    {"kept outside with Ctrl", kHitsCtrl, -20, {1300}}};
  TControllerGlyph& c = Open("o");
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.fName);
    // The cases share one controller and one project, so each starts again from a single guideline
    // at 1300.
    Guides().GuidelinesHorizontal().Clear();
    Guides().GuidelinesHorizontal().Add(1300);
    const TIntPoint press = fHost.Pixel({1600, 1300});
    // The release pixels in the table count on this position: from Y 50 to Y 10 is 40 px, which
    // takes 1300 to 1460.
    ASSERT_EQ(press.Y, 50);
    const int updates = fFontHost.fUpdates;
    Drag(press, {{press.X, 30}, {press.X, k.fReleaseY}}, k.fShift);
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    std::vector<int> ys;
    for (int i = 0; i < Guides().GuidelinesHorizontal().Count(); ++i)
      ys.push_back(Guides().GuidelinesHorizontal().Get(i)->YValue());
    // Only the values are compared; whether a copy is stored before or after its source is left
    // open.
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, k.fExpected);
    // One update for the whole drag, not one per move, and also in the last case, where the
    // guideline ends up unchanged.
    EXPECT_EQ(fFontHost.fUpdates, updates + 1);
  }
  // A press that does not travel leaves the guideline alone.
  Guides().GuidelinesHorizontal().Clear();
  Guides().GuidelinesHorizontal().Add(1300);
  const TIntPoint press = fHost.Pixel({1600, 1300});
  // One pixel is still within the distance that counts as a click. Other tests use the same
  // one-pixel path to send a plain click.
  Drag(press, {{press.X + 1, press.Y}});
  ASSERT_EQ(Guides().GuidelinesHorizontal().Count(), 1);
  EXPECT_EQ(Guides().GuidelinesHorizontal().Get(0)->YValue(), 1300);
  // Locked guidelines are not hit: the press starts a rectangle selection.
  Guides().SetLockGuideLines(true);
  Drag(press, {{press.X, 30}, {press.X, 10}});
  EXPECT_EQ(Guides().GuidelinesHorizontal().Get(0)->YValue(), 1300);
  Guides().SetLockGuideLines(false);
}

TEST_F(GlyphMouseHitsTest, ShiftTurnsAGuidelineIntoADiagonalOneAndADiagonalDragMovesItByTheDrag) {
  TControllerGlyph& c = Open("o");
  Guides().GuidelinesHorizontal().Add(1300);
  // Shift: turned about its point nearest the view centre (x 1200).
  const TIntPoint press = fHost.Pixel({1600, 1300});
  // The end is 40 px right of and 20 px above the press, which is 160 and 80 units, so the second
  // point should be (1760, 1380).
  Drag(press, {{press.X + 20, press.Y - 10}, {press.X + 40, press.Y - 20}}, kHitsShift);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  // The guideline changes lists: it leaves the horizontal ones and appears once among the diagonal
  // ones.
  EXPECT_EQ(Guides().GuidelinesHorizontal().Count(), 0);
  ASSERT_EQ(Guides().GuidelinesDiagonal().Count(), 1);
  const TGuidelineDiagonal* turned = Guides().GuidelinesDiagonal().Get(0);
  EXPECT_EQ(turned->GuideType(), TGuideType::gtDiagonalPoints);
  EXPECT_EQ(turned->Point1().X, 1200);
  EXPECT_EQ(turned->Point1().Y, 1300);
  const TCoordinatePoint end = c.CanvasToUnits(press.X + 40, press.Y - 20);
  // The guideline's points are compared as whole units, while the canvas conversion gives doubles,
  // so the expected end is rounded first.
  EXPECT_EQ(turned->Point2().X, std::lround(end.X));
  EXPECT_EQ(turned->Point2().Y, std::lround(end.Y));

  // A diagonal guideline through the pixel (462, 350) = units (1448, 100),
  // dragged 20 px (80 units) to the right: moved by exactly that.
  Guides().GuidelinesDiagonal().Clear();
  // The line rises 200 units over 100, so at Y 100 it is at X 1448, exactly under the press. After
  // the drag 1398 becomes 1478 and 1498 becomes 1578, and Y stays as it was.
  Guides().GuidelinesDiagonal().Add({1398, 0}, {1498, 200}, TGuideType::gtDiagonalPoints, 0);
  Drag({462, 350}, {{470, 350}, {482, 350}});
  ASSERT_EQ(Guides().GuidelinesDiagonal().Count(), 1);
  EXPECT_EQ(Guides().GuidelinesDiagonal().Get(0)->Point1().X, 1478);
  EXPECT_EQ(Guides().GuidelinesDiagonal().Get(0)->Point1().Y, 0);
  EXPECT_EQ(Guides().GuidelinesDiagonal().Get(0)->Point2().X, 1578);
}

TEST_F(GlyphMouseHitsTest, ADoubleClickOnAGuidelineOpensItsDialogOnTheRelease) {
  TControllerGlyph& c = Open("o");
  Guides().GuidelinesVertical().Add(1600);
  const TIntPoint p = fHost.Pixel({1600, 600});
  // A double click arrives as a full single click, then a press with ssDouble, DblClick, and the
  // release. Each step is sent in that order because the controller acts on the last one.
  c.MouseDown(B::mbLeft, {}, p.X, p.Y);
  c.MouseUp(B::mbLeft, {}, p.X, p.Y);
  const TShiftState twice{TShiftStateItem::ssDouble};
  c.MouseDown(B::mbLeft, twice, p.X, p.Y);
  c.DblClick();
  // Nothing is opened while the button is still down.
  EXPECT_TRUE(fHost.fEditedGuidelines.empty());
  c.MouseUp(B::mbLeft, {}, p.X, p.Y);
  ASSERT_EQ(fHost.fEditedGuidelines.size(), 1u);
  // Compares pointers: the host is handed the project's own guideline, not a copy of it.
  EXPECT_EQ(fHost.fEditedGuidelines[0], Guides().GuidelinesVertical().Get(0));
  // The double click did not switch the selection mode.
  EXPECT_EQ(c.SelectionMode(), TElementSelectionMode::smElement);
}

// --- side bearings

TEST_F(GlyphMouseHitsTest, BearingDragsChangeTheSideBearingsFontToolsReportsByTheDrag) {
  const auto [advance, lsb] = HitsPeerAdvance(fFont, "o");
  TControllerGlyph& c = Open("o");
  const TOutlineMetrics& metrics = c.ActiveLayer()->Metrics();
  // The controller's starting metrics have to agree with fontTools, or the differences checked
  // below would start from the wrong base.
  ASSERT_EQ(metrics.IntValueAW(), advance);
  ASSERT_EQ(metrics.IntValueLSB(), lsb);
  // Taken before the drag, since moving the left bearing also moves the view.
  const double scroll = fHost.fScroll.X;
  // The left bearing 10 px (40 units) to the right: the bearing shrinks by
  // 40 and the view follows the outline.
  TIntPoint p = fHost.Pixel({c.MetricsLeft(), 1400});
  Drag(p, {{p.X + 5, p.Y}, {p.X + 10, p.Y}});
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueLSB(), lsb - 40);
  // The advance loses the same 40 units as the left bearing, so the space to the right of the
  // outline is unchanged.
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueAW(), advance - 40);
  EXPECT_DOUBLE_EQ(fHost.fScroll.X, scroll - 40);
  // The right bearing 8 px (32 units) to the left.
  p = fHost.Pixel({c.MetricsRight(), 1400});
  Drag(p, {{p.X - 4, p.Y}, {p.X - 8, p.Y}});
  // 40 units from the first drag and 32 from this one make 72.
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueAW(), advance - 72);
  // A drag back to its press changes nothing and leaves no step.
  const int steps = UndoSteps();
  p = fHost.Pixel({c.MetricsLeft(), 1400});
  // The drag goes 10 px out and comes back, so it does travel; it is the net change of zero that
  // leaves no undo step.
  Drag(p, {{p.X + 10, p.Y}, {p.X, p.Y}});
  EXPECT_EQ(UndoSteps(), steps);
  // A locked master starts no drag.
  Font().DefaultMaster()->SetLocked(true);
  c.MouseDown(B::mbLeft, {}, p.X, p.Y);
  c.MouseMove({}, p.X + 10, p.Y);
  // The press still hits the bearing line, but a move of 10 px, enough for a drag elsewhere in
  // this test, leaves the mode at its start value.
  EXPECT_EQ(c.GlyphMode(), M::GM_MoveBearingLeftStart);
  c.MouseUp(B::mbLeft, {}, p.X + 10, p.Y);
  EXPECT_EQ(UndoSteps(), steps);
  Font().DefaultMaster()->SetLocked(false);
}

TEST_F(GlyphMouseHitsTest, WithVerticalMetricsTheTopAndBottomBearingsAreDraggedToo) {
  // Set before the glyph is opened, so the controller has vertical metrics from the beginning.
  Font().SetIncludesVertical(true);
  TControllerGlyph& c = Open("o");
  const TOutlineMetrics& metrics = c.ActiveLayer()->Metrics();
  const int tsb = metrics.IntValueTSB(), bsb = metrics.IntValueBSB();
  EXPECT_EQ(Hover({1400, static_cast<double>(metrics.PosTSB())}), -15);
  // The top line 10 px (40 units) up, the bottom one 5 px (20 units) down.
  TIntPoint p = fHost.Pixel({1400, static_cast<double>(metrics.PosTSB())});
  Drag(p, {{p.X, p.Y - 5}, {p.X, p.Y - 10}});
  // Moving the top line up or the bottom line down takes it away from the outline, so both
  // bearings grow.
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueTSB(), tsb + 40);
  // Read again from the layer, so that the press uses the bottom line's position after the first
  // drag.
  p = fHost.Pixel({1400, static_cast<double>(c.ActiveLayer()->Metrics().PosBSB())});
  Drag(p, {{p.X, p.Y + 3}, {p.X, p.Y + 5}});
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueBSB(), bsb + 20);
}

TEST_F(GlyphMouseHitsTest, TheLeftBearingOfAZeroWidthGlyphDraggedRightWidensItsRightSide) {
  const auto [advance, lsb] = HitsPeerAdvance(fFont, "acutecomb");
  // With an advance of 0 the left and right bearing lines lie on top of each other, and a press
  // there hits both. The test depends on this.
  ASSERT_EQ(advance, 0);
  TControllerGlyph& c = Open("acutecomb");
  const TIntPoint p = fHost.Pixel({c.MetricsLeft(), 600});
  Drag(p, {{p.X + 5, p.Y}, {p.X + 10, p.Y}});
  // An ordinary left-bearing drag to the right would take 40 from the advance and give -40. Here
  // the advance becomes 40 and the left bearing keeps its value.
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueAW(), 40);
  EXPECT_EQ(c.ActiveLayer()->Metrics().IntValueLSB(), lsb);
}

// --- anchors

TEST_F(GlyphMouseHitsTest, AnAnchorIsDraggedToggledWithShiftAndOpenedByADoubleClick) {
  TControllerGlyph& c = Open("o");
  TGlyphContainer& glyph = *c.GlyphContainer();
  TFontMaster& master = *Font().DefaultMaster();
  TAnchorClass& cls = Font().GetFeatureSet().AnchorClasses().CreateClass("hitstop");
  fManager.AddAnchor(glyph, master, cls, false, 0, 600, 1300);
  // Starts from an empty anchor selection, so the first Shift press below has to select and the
  // second to deselect.
  glyph.GetAnchorSelection().ClearItems();
  // Looks the anchor up afresh on each call instead of keeping a pointer across edits. A missing
  // anchor reads as (-1, -1), which matches none of the expected positions.
  auto anchorAt = [&] {
    const TOTGPOSAnchor* a = Font().GlyphAnchors().FindAnchor(&glyph, &cls, false, 0, &master);
    return a ? TIntPoint{a->fXCoord, a->fYCoord} : TIntPoint{-1, -1};
  };
  EXPECT_EQ(Hover({600, 1300}), 10);
  const TIntPoint p = fHost.Pixel({600, 1300});
  // Shift toggles it and moves nothing.
  Drag(p, {{p.X + 10, p.Y - 5}}, kHitsShift);
  EXPECT_EQ(glyph.GetAnchorSelection().Count(), 1);
  EXPECT_EQ(anchorAt().X, 600);
  Drag(p, {{p.X + 1, p.Y}}, kHitsShift);
  EXPECT_EQ(glyph.GetAnchorSelection().Count(), 0);
  // A drag of 10, -5 px moves it by 40, 20 units in one step.
  const int steps = UndoSteps();
  // Pixel Y grows downwards, so -5 px is 20 units up: (600, 1300) becomes (640, 1320). The two
  // moves together make one undo step.
  Drag(p, {{p.X + 5, p.Y - 2}, {p.X + 10, p.Y - 5}});
  EXPECT_EQ(anchorAt().X, 640);
  EXPECT_EQ(anchorAt().Y, 1320);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The double click hands its position to the anchor dialog.
  TIntPoint edited{-1, -1};
  // The callback receives the coordinates by reference and only notes them. It stays installed for
  // the manager class until TearDown clears it.
  TTrueTypeFontManager::SetAnchorDialogs({}, [&](int32_t& aX, int32_t& aY) {
    edited = {aX, aY};
    return false;
  });
  // The anchor has moved, so the earlier pixel p no longer lies on it.
  const TIntPoint q = fHost.Pixel({640, 1320});
  c.MouseDown(B::mbLeft, {}, q.X, q.Y);
  c.MouseUp(B::mbLeft, {}, q.X, q.Y);
  c.MouseDown(B::mbLeft, TShiftState{TShiftStateItem::ssDouble}, q.X, q.Y);
  c.DblClick();
  c.MouseUp(B::mbLeft, {}, q.X, q.Y);
  EXPECT_EQ(edited.X, 640);
  EXPECT_EQ(edited.Y, 1320);
}

TEST_F(GlyphMouseHitsTest, AnElementDragMovesTheOutlineByTheDragFromWhereFontToolsPlacesIt) {
  // fontTools' bounds of "o".
  const test::TProcessResult r = test::RunProcess(
      {test::DebianPython(), test::FixturePath("glyph_geometry_peer.py"), fFont, "o", "metrics"});
  // Has to stop the test on failure: without output, at(0) on the next line would throw.
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream line(test::NonEmptyLines(r.Output).at(0));
  std::string word;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // The first line of output is a word followed by the four bounds in the order xMin, yMin, xMax,
  // yMax.
  ASSERT_TRUE(line >> word >> xMin >> yMin >> xMax >> yMax);
  TControllerGlyph& c = Open("o");
  Selection().Clear();
  Selection().SelectAllElements();
  // On the right side of the ring, 10 px right and 5 px up: 40 and 20 units.
  const TIntPoint p = fHost.Pixel({xMax - 20, (yMin + yMax) / 2});
  Drag(p, {{p.X + 5, p.Y - 2}, {p.X + 10, p.Y - 5}});
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption.find("Move Selection") != std::string::npos, true);
  const TDoubleRect moved = c.ActiveLayer()->Outline().BoundingBoxInk();
  EXPECT_NEAR(moved.Left, xMin + 40, 1e-6);
  EXPECT_NEAR(moved.Right, xMax + 40, 1e-6);
  // The outline's rectangle keeps the smaller Y in Top, so Top is compared with yMin and Bottom
  // with yMax.
  EXPECT_NEAR(moved.Top, yMin + 20, 1e-6);
  EXPECT_NEAR(moved.Bottom, yMax + 20, 1e-6);
}

// --- lasso and slanted rectangle

TEST_F(GlyphMouseHitsTest, TheLassoAndTheSlantedRectangleSelectExactlyThePointsFontToolsPlacesInside) {
  TControllerGlyph& c = Open("o");
  c.SetSelectionMode(TElementSelectionMode::smPoint);
  // The lasso: a five-sided outline over the upper right of the "o".
  const std::vector<TIntPoint> lasso = {{250, 60}, {420, 70}, {430, 250}, {300, 240}, {260, 160}};
  c.SetGlyphMode(M::GM_FreehandStart);
  std::vector<TCoordinatePoint> polygon;
  // fontTools' points are in font units, so the lasso's pixels are converted before the inside
  // test.
  for (const TIntPoint& p : lasso) polygon.push_back(c.CanvasToUnits(p.X, p.Y));
  const auto lassoInside = PeerPointsInside(polygon);
  EXPECT_FALSE(lassoInside.empty());
  // While dragging, only the preview layer's own copy of the selection
  // changes.
  c.MouseDown(B::mbLeft, {}, lasso[0].X, lasso[0].Y);
  for (size_t i = 1; i < lasso.size(); ++i) c.MouseMove({}, lasso[i].X, lasso[i].Y);
  // The preview layer is read between PreparePaint and FinishPaint, as a paint would use it.
  c.PreparePaint();
  ASSERT_NE(c.MovingLayer(), nullptr);
  std::set<std::pair<int32_t, int32_t>> preview;
  for (const TPointSelectionItem& item : c.MovingLayer()->OwnSelection().PointSelection().Items())
    preview.insert({item.ElementIndex, item.PointIndex});
  c.FinishPaint();
  EXPECT_EQ(preview, lassoInside);
  // The glyph's real selection is still empty at this point; it changes on the release.
  EXPECT_TRUE(SelectedPoints().empty());
  c.MouseUp(B::mbLeft, {}, lasso.back().X, lasso.back().Y);
  // The lasso stays active after a release, so the Shift lasso that follows needs no new mode
  // call.
  EXPECT_EQ(c.GlyphMode(), M::GM_FreehandStart);
  EXPECT_EQ(SelectedPoints(), lassoInside);
  // A Shift lasso toggles.
  Drag(lasso[0], {lasso.begin() + 1, lasso.end()}, kHitsShift);
  EXPECT_TRUE(SelectedPoints().empty());
  c.SetGlyphMode(M::GM_None);

  // Ctrl during a rectangle drag slants it by the width reached then.
  Selection().ClearPointSelection();
  const TIntPoint a{60, 80}, b{200, 200}, end{300, 300};
  c.MouseDown(B::mbLeft, {}, a.X, a.Y);
  // The first move comes without Ctrl, so the rectangle has started before the modifier appears.
  c.MouseMove({}, a.X + 10, a.Y + 10);
  EXPECT_EQ(c.GlyphMode(), M::GM_RectangleSelectionStarted);
  // Ctrl is first seen here, 140 px right of the press, which fixes the slant at 560 units. The
  // next move widens the rectangle to 240 px, or 960 units, without changing the slant.
  c.MouseMove(kHitsCtrl, b.X, b.Y);
  c.MouseMove(kHitsCtrl, end.X, end.Y);
  c.MouseUp(B::mbLeft, kHitsCtrl, end.X, end.Y);
  const TCoordinatePoint ua = c.CanvasToUnits(a.X, a.Y), ub = c.CanvasToUnits(b.X, b.Y),
                         ue = c.CanvasToUnits(end.X, end.Y);
  const double slant = ub.X - ua.X;
  // The expected shape is a parallelogram. Its upper edge runs 560 units to the right from the
  // press, its lower edge 560 units to the left from the release.
  const auto slantedInside =
      PeerPointsInside({ua, {ua.X + slant, ua.Y}, ue, {ue.X - slant, ue.Y}});
  EXPECT_FALSE(slantedInside.empty());
  EXPECT_EQ(SelectedPoints(), slantedInside);
  // The plain rectangle would have taken more.
  EXPECT_LT(slantedInside.size(), PeerPointsInside({ua, {ue.X, ua.Y}, ue, {ua.X, ue.Y}}).size());
}

// --- hover

TEST_F(GlyphMouseHitsTest, TheHoverCursorNamesBearingLinesAndGuidelinesWithTheirModifiers) {
  TControllerGlyph& c = Open("o");
  Guides().GuidelinesHorizontal().Add(1300);
  Guides().GuidelinesVertical().Add(1600);
  // This line passes through (-250, -250), well away from the other two guidelines, so that point
  // can hit nothing else.
  Guides().GuidelinesDiagonal().Add({-300, -300}, {-200, -200}, TGuideType::gtDiagonalPoints, 0);
  struct TCase {
    TCoordinatePoint fAt;
    TShiftState fShift;
    int fCursor;
  };
  // The point (1000, 1300) appears three times, so only the modifier can account for its three
  // cursors. The last case is over none of the lines and gives 0.
  const std::vector<TCase> cases = {
      {{c.MetricsLeft(), 1400}, {}, -14},  {{c.MetricsRight(), 1400}, {}, -14}, {{1000, 1300}, {}, -15},
      {{1000, 1300}, kHitsShift, 13},      {{1000, 1300}, kHitsCtrl, 14},      {{1600, 600}, {}, -14},
      {{-250, -250}, {}, -22},             {{1400, 1000}, {}, 0}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fAt.X << "," << k.fAt.Y);
    EXPECT_EQ(Hover(k.fAt, k.fShift), k.fCursor);
  }
  // Hidden metrics lines are not hit.
  fManager.Project().Metrics().SetVisible(false);
  // The same point gave -14 in the table above while the metrics lines were visible.
  EXPECT_EQ(Hover({c.MetricsLeft(), 1400}), 0);
  fManager.Project().Metrics().SetVisible(true);
}

// --- colour glyphs

TEST_F(GlyphMouseHitsTest, ColourEditModeSelectsTheColourGlyphsUnderThePressAndInsideARectangle) {
  // "A" made of two colour glyphs: "o" and, above it, the stem of "l".
  TFontPalette& palette = Font().Palettes().Add();
  palette.Add(0xFFFF0000);
  palette.Add(0xFF0000FF);
  Font().SetColorPaletteIndex(0);
  const int32_t base = Font().GlyphIndexByName("A");
  TSelectedGlyphList chosen;
  for (const char* name : {"o", "l"}) chosen.SetSelected(Font().GlyphIndexByName(name), true);
  fManager.AddColorMembersToGlyph(base, chosen, "Add Color Glyph Members");
  const TColorGlyphs& members = Font().Items(base)->ColorGlyphs();
  // The two lines below read item 0 and take 1 - ring as the other index, which holds only for
  // exactly two members.
  ASSERT_EQ(members.Count(), 2);
  // The order in which the members were added is not assumed; the ring is found by its glyph's
  // name.
  const int32_t ring = members.Items(0).fGlyph->Name() == "o" ? 0 : 1, stem = 1 - ring;
  TControllerGlyph& c = Open("A");
  // Changes the view, so the pixels below have to be worked out after this line.
  fHost.fScroll = {-400, -1700};
  c.SetSelectionMode(TElementSelectionMode::smColorCOLR);
  TElementSelection& selected = *Selection().ColorGlyphSelection();
  selected.Clear();
  auto selectedIndexes = [&] {
    std::set<int32_t> result;
    for (int32_t i = 0; i < selected.Count(); ++i) result.insert(selected.ElementIndex(i));
    return result;
  };
  // The right side of the ring (fontTools puts the "o" between 113 and
  // 1141), the stem above the ring, and empty space.
  const TIntPoint onRing = fHost.Pixel({1100, 560}), onStem = fHost.Pixel({285, 1400}),
                  empty = fHost.Pixel({1700, -300});
  EXPECT_EQ(Hover({1100, 560}), 7);
  // A one-pixel path acts as a click: it selects the ring alone. With Shift, the clicks on the
  // stem add it and then take it away again.
  Drag(onRing, {{onRing.X + 1, onRing.Y}});
  EXPECT_EQ(selectedIndexes(), (std::set<int32_t>{ring}));
  Drag(onStem, {{onStem.X + 1, onStem.Y}}, kHitsShift);
  EXPECT_EQ(selectedIndexes(), (std::set<int32_t>{ring, stem}));
  Drag(onStem, {{onStem.X + 1, onStem.Y}}, kHitsShift);
  EXPECT_EQ(selectedIndexes(), (std::set<int32_t>{ring}));
  Drag(empty, {{empty.X + 1, empty.Y}});
  EXPECT_TRUE(selectedIndexes().empty());
  // A rectangle around the whole "l" but not the whole "o".
  Drag(fHost.Pixel({150, 1650}), {fHost.Pixel({300, 1400}), fHost.Pixel({420, -50})});
  EXPECT_EQ(selectedIndexes(), (std::set<int32_t>{stem}));
}

// --- the colour clipboard

TEST_F(GlyphMouseHitsTest, ColourEditModeCopiesCutsAndPastesTheSvgDocument) {
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><circle cx=\"50\" cy=\"50\" r=\"40\" "
      "fill=\"#c03\"/></svg>";
  TMemoryStream stream;
  stream.WriteBuffer(svg.data(), svg.size());
  // Writing leaves the position at the end of the data, so the stream is rewound before it is
  // loaded.
  stream.SetPosition(0);
  const int32_t o = Font().GlyphIndexByName("o"), n = Font().GlyphIndexByName("n");
  ASSERT_TRUE(fManager.ColorSVGLoadFromStream(o, stream));
  // Copies the document's bytes into a string, so a result does not change when the document is
  // edited later. An empty document gives an empty string.
  auto documentOf = [&](int32_t aGlyph) {
    TMemoryStream& d = Font().Items(aGlyph)->ColorSVGDocument();
    return std::string(reinterpret_cast<const char*>(d.Memory()), static_cast<size_t>(d.Size()));
  };
  TControllerGlyph& c = Open("o");
  c.SetSelectionMode(TElementSelectionMode::smColorSVG);
  c.CopySelection();
  EXPECT_EQ(fClipboard.Data(kMimeSVG), svg);
  // In this mode the copy carries the document alone; no contour data goes with it.
  EXPECT_FALSE(fClipboard.HasFormat(kMimeContourData));
  EXPECT_EQ(documentOf(o), svg);

  // This replaces the controller behind c, so the rest of the test uses fController. The clipboard
  // belongs to the fixture and keeps its content.
  Open("n").SetSelectionMode(TElementSelectionMode::smColorSVG);
  fController->PasteSelection();
  EXPECT_EQ(documentOf(n), svg);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption.find("Import SVG") != std::string::npos, true);

  // Cut: the document leaves "o" in one step, which undo gives back.
  fClipboard.Clear();
  Open("o").SetSelectionMode(TElementSelectionMode::smColorSVG);
  const int steps = UndoSteps();
  const int32_t contours = fController->NumberOfContours();
  fController->CutSelection();
  EXPECT_EQ(fClipboard.Data(kMimeSVG), svg);
  EXPECT_EQ(documentOf(o), "");
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The cut takes the colour document and leaves the glyph's contours in place.
  EXPECT_EQ(fController->NumberOfContours(), contours);
  fManager.UndoRedoRepeat().PerformUndo();
  EXPECT_EQ(documentOf(o), svg);
}

}  // namespace
}  // namespace vf
