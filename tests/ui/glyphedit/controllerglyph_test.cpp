// The glyph window's controller, headless over DejaVu Sans with stand-in
// windows: the tool state and the container listener, the paste order and
// the status texts (fontTools judges point counts and directions), the frame
// drags and numeric transforms (fontTools.misc.transform judges the matrices
// and the transformed outlines), zoom fitting (fontTools judges the bounds),
// the hand tool, and the background image (FreeType judges the raster).
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditservices.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "foundation/appsettings.h"
#include "layout/opentypefeature.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/clipboardaccess.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mapclipboard.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/backgroundimage.h"
#include "ui/glyphedit/fakeglyphhost.h"
#include "ui/glyphedit/glyphgeometrypeer.h"
#include "ui/glyphedit/freetypeglyphraster.h"
#include "ui/glyphedit/glyphpeerpoints.h"
#include "ui/glyphedit/glyphdragging.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphgeometrypeer.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/glyphzoom.h"
#include "ui/glyphedit/recordingglyphcommands.h"
#include "vfpaths.h"

namespace vf {
namespace {

using W = TWorkingPoint;
using M = TGlyphMode;
// Radians in one degree: the rotation records and matrices work in radians, so tests multiply by
// this to go in and divide by it to read an angle back in degrees.
constexpr double kCtlDegree = std::numbers::pi / 180;


std::string CtlDejaVu() { return test::SystemFont("truetype/dejavu/DejaVuSans.ttf"); }

// fontTools on one glyph of the font (tests/fixtures/glyph_geometry_peer.py).
std::vector<std::string> CtlPeer(const std::string& aFont, const std::string& aGlyph, const std::string& aCommand,
                                 const std::vector<std::string>& aCases = {}) {
  // The command decides how the answer must be read. "contours" gives one line per contour with
  // the point count, a space and the direction; "metrics" gives three lines (ink bounds, advance,
  // clipping heights); "transform" gives two lines per case, the matrix and then the transformed
  // bounds. Callers assert the line count before they index into it.
  return test::GlyphGeometryPeer(aFont, aGlyph, aCommand, aCases);
}

std::vector<double> CtlNumbers(const std::string& aLine) { return test::GlyphPeerNumbers(aLine); }

// Our matrix in fontTools' order (xx, xy, yx, yy, dx, dy).
std::vector<double> CtlAffine(const TCM& m) { return {m[0], m[3], m[1], m[4], m[2], m[5]}; }

std::string CtlNum(double aValue) { return test::GlyphPeerNumberText(aValue); }

// Shared fixture: one font manager with DejaVu Sans imported, a fake host that records what the
// controller asks of its window, and a clipboard backed by a map. No controller exists until a
// test calls Open, so Selection, SelectAllElements and InkBounds, which go through fController,
// may only be used after that.
class ControllerGlyphTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDrawing();
    fFont = CtlDejaVu();
    // A fatal failure here makes googletest skip the test body, so no test runs on an empty font.
    // TearDown still runs in that case.
    ASSERT_FALSE(fFont.empty()) << "fonts-dejavu-core is needed";
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(fFont);
    // AppSettings outlives the fixture and tests change it, for example SetBackgroundScale writes
    // BackgroundInitScale. Both values are kept here and put back in TearDown, otherwise the
    // result of a test would depend on which ones ran before it.
    fSavedScale = AppSettings().BackgroundInitScale;
    fSavedFilled = AppSettings().FilledOutline;
    AppSettings().FilledOutline = true;
    // The manager class keeps this pointer statically while the clipboard belongs to the fixture,
    // so TearDown has to set it back to null before the fixture is destroyed.
    TTrueTypeFontManager::SetClipboard(&fClipboard);
  }
  void TearDown() override {
    // The controller goes first, while the clipboard, the settings, the manager and the hosts it
    // was built on are all still in place.
    fController.reset();
    TTrueTypeFontManager::SetClipboard(nullptr);
    AppSettings().BackgroundInitScale = fSavedScale;
    AppSettings().FilledOutline = fSavedFilled;
  }
  // The controller on glyph aName, its commands going to the font
  // controller (or to the recorder).
  TControllerGlyph& Open(const std::string& aName, bool aRecord = false) {
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager, aRecord ? &fRecorder : nullptr);
    // Assigning the pointer destroys the controller of an earlier Open, so a reference returned by
    // that call must not be used afterwards. Tests that open a second glyph therefore continue
    // through fController or take the new reference. The host is shared between them and keeps its
    // zoom, scroll and recorded calls.
    fController = test::OpenControllerOnGlyph(fManager, &fFontHost, fHost, fHelper.get(), nullptr, aName);
    EXPECT_NE(fController->GlyphContainer(), nullptr) << aName;
    return *fController;
  }
  TFontContainer& Font() { return fManager.FontContainer(); }
  // Looks the active layer up at each call instead of keeping it, so the result belongs to the
  // current controller even after a second Open.
  TGlyphLayerSelection& Selection() { return fController->ActiveLayer()->Selection(); }
  // Sets the mode before it selects, because the controller reports selected elements only in
  // element mode and selected points only in point mode. Clearing in between removes what an
  // earlier step of the test left selected.
  void SelectAllElements(TElementSelectionMode aMode = TElementSelectionMode::smElement) {
    fController->ActiveLayer()->SetSelectionMode(aMode);
    Selection().Clear();
    Selection().SelectAllElements();
  }
  // Gives the bounds in the order fontTools uses: xMin, yMin, xMax, yMax. Font units grow upwards
  // and Top holds the smaller y here, Bottom the larger one, which is why the four numbers can be
  // compared with the peer's by index without swapping.
  std::vector<double> InkBounds() {
    const TDoubleRect b = fController->ActiveLayer()->Outline().BoundingBoxInk();
    return {b.Left, b.Top, b.Right, b.Bottom};
  }

  std::string fFont;
  TTrueTypeFontManager fManager;
  // Takes the place of the font controller when Open is called with aRecord true. It keeps each
  // command as text together with the glyph indices, so a test can check what would be carried
  // out.
  test::TRecordingGlyphController fRecorder{fManager};
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  test::TFakeGlyphHost fHost;
  test::TFakeFontHost fFontHost;
  test::TMapClipboard fClipboard;
  // Declared after the manager, hosts and helper because members are destroyed in reverse order:
  // the controller then goes before the objects it points to, also where TearDown has not reset
  // it.
  std::unique_ptr<TControllerGlyph> fController;
  // These defaults give TearDown defined values to write when SetUp stops at the font check,
  // before it has read the settings.
  double fSavedScale = 1;
  bool fSavedFilled = true;
};

// --- tool state and listener

TEST_F(ControllerGlyphTest, SecondNoneClearsTheSelectionOnceAndAnyOtherStateResetsTheCount) {
  TControllerGlyph& c = Open("o");
  SelectAllElements();
  // This first None already clears the selection, so a freshly opened controller counts as having
  // one None behind it.
  c.SetGlyphMode(M::GM_None);
  EXPECT_EQ(Selection().ElementSelection().Count(), 0);
  Selection().AddElementSelection(1);
  // The third None in a row leaves the new selection alone: the clearing happens on the second one
  // only, not on each one that follows.
  c.SetGlyphMode(M::GM_None);
  EXPECT_EQ(Selection().ElementSelection().Count(), 1);
  // Any other state starts the count again. The None after it is the first and keeps the
  // selection, and the one after that is the second and clears it.
  c.SetGlyphMode(M::GM_MeasureStart);
  c.SetGlyphMode(M::GM_None);
  EXPECT_EQ(Selection().ElementSelection().Count(), 1);
  c.SetGlyphMode(M::GM_None);
  EXPECT_EQ(Selection().ElementSelection().Count(), 0);
  // The host gets the old and the new state as a pair. The last pair is still the change from
  // MeasureStart although another None followed, so a None on top of a None is not reported to it.
  EXPECT_EQ(fHost.fModes.back(), std::make_pair(M::GM_MeasureStart, M::GM_None));
}

TEST_F(ControllerGlyphTest, AGlyphDeletedElsewhereMakesTheControllerUnavailableWithoutARefresh) {
  TControllerGlyph& c = Open("o");
  ASSERT_TRUE(c.ValidLayer());
  // Another glyph changing refreshes nothing; this one changing refreshes it.
  const int before = fHost.fRefreshes;
  // The deletion is marked inside an update bracket, and the state is checked after EndUpdate,
  // once the container has had the chance to notify its listeners.
  Font().BeginUpdate();
  Font().Items(Font().GlyphIndexByName("o"))->MarkForDeletion();
  Font().EndUpdate();
  EXPECT_FALSE(c.Available());
  EXPECT_FALSE(c.ValidGlyph());
  EXPECT_EQ(fHost.fRefreshes, before);
  EXPECT_TRUE(c.InvalidateEvents().Contains(TGlyphInvalidateEvent::gieGlyphDeleted));
  EXPECT_EQ(c.GlyphIndex(), -1);
  EXPECT_EQ(c.GetStatus(), "");
  // With the glyph gone there is nothing to draw. The call is here to show that painting and the
  // queries around it can still be made on an unavailable controller and give empty answers: index
  // -1, an empty status and no moving layer.
  c.PaintTheGlyph();
  EXPECT_EQ(c.MovingLayer(), nullptr);
}

TEST_F(ControllerGlyphTest, PasteTakesSelectionDataOverContourDataOverFileNamesOverImages) {
  struct TPasteCase {
    std::vector<std::string> fFormats;
    std::string fCall;
  };
  // Each case leaves out the format that won the case before, so the four together prove the whole
  // order and not just the first choice.
  const std::vector<TPasteCase> cases = {
      {{kMimeSelection, kMimeContourData, kMimeUriList, "image/png"}, "PasteSelectedGlyphsToGlyph(false)"},
      {{kMimeContourData, kMimeUriList, "image/png"}, "PasteSelectedContoursToGlyphLayer"},
      {{kMimeUriList, "image/png"}, "ActionOutlineImportFromFiles([/tmp/a b.svg /tmp/c.png], "},
      {{"image/png"}, "ImportGlyphOutlineFromClipBoard()"},
  };
  TControllerGlyph& c = Open("o", true);
  SelectAllElements();
  for (const TPasteCase& p : cases) {
    SCOPED_TRACE(p.fCall);
    fClipboard.fData.clear();
    // The URI list holds a comment line, a web address and two file URLs. Only the file URLs may
    // come through, with %20 decoded to a space, which gives the names /tmp/a b.svg and /tmp/c.png
    // in the expected call. The other formats only need to be present, so their content is a
    // single letter.
    for (const std::string& f : p.fFormats)
      fClipboard.fData[f] = f == kMimeUriList ? "# names\r\nfile:///tmp/a%20b.svg\r\nhttp://x/y.png\r\nfile:///tmp/c.png\r\n" : "x";
    fRecorder.fCalls.clear();
    c.PasteSelection();
    ASSERT_FALSE(fRecorder.fCalls.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the arguments after the expected text may vary, and the full call is printed on
    // failure.
    EXPECT_EQ(fRecorder.fCalls.back().fText.rfind(p.fCall, 0), 0u) << fRecorder.fCalls.back().fText;
    EXPECT_EQ(fRecorder.fCalls.back().fGlyphs, std::vector<int32_t>{c.GlyphIndex()});
  }
  // Not in an editing tool state.
  fRecorder.fCalls.clear();
  // A running point drag blocks pasting. The clipboard still holds an image from the last case, so
  // the empty record comes from the state and not from an empty clipboard.
  c.SetGlyphMode(M::GM_MovePointsStarted);
  c.PasteSelection();
  EXPECT_TRUE(fRecorder.fCalls.empty());
}

TEST_F(ControllerGlyphTest, SelectedPointsCountOnlyInPointModeAndElementsOnlyInElementMode) {
  TControllerGlyph& c = Open("o");
  SelectAllElements();
  // Points and elements are now selected at the same time. The layer keeps both selections side by
  // side, and the counts below depend on the mode: in element mode the points count as zero, in
  // point mode the elements do.
  Selection().SelectAllPoints();
  ASSERT_GT(Selection().PointSelection().Count(), 0);
  EXPECT_EQ(c.NumberOfSelectedPoints(), 0);
  EXPECT_EQ(c.NumberOfSelectedElements(), 2);
  c.SetSelectionMode(TElementSelectionMode::smPoint);
  EXPECT_EQ(c.NumberOfSelectedPoints(), Selection().PointSelection().Count());
  EXPECT_EQ(c.NumberOfSelectedElements(), 0);
}

TEST_F(ControllerGlyphTest, StatusOfOneSelectedContourGivesFontToolsPointCountAndDirection) {
  const std::vector<std::string> peer = CtlPeer(fFont, "o", "contours");
  ASSERT_EQ(peer.size(), 2u);
  TControllerGlyph& c = Open("o");
  for (int32_t e = 0; e < 2; ++e) {
    SCOPED_TRACE(e);
    c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smElement);
    Selection().Clear();
    Selection().AddElementSelection(e);
    // A peer line is split at its first space: the part before it is the point count, the rest the
    // direction word. Both go into the expected status unchanged.
    const std::string count = peer[e].substr(0, peer[e].find(' '));
    const std::string direction = peer[e].substr(peer[e].find(' ') + 1);
    EXPECT_EQ(c.StatusGlyphInfo(), "o -->      Quadratic contour [" + std::to_string(e) + "] with " + count +
                                       " nodes and " + direction + " direction selected");
  }
  // With more than one contour selected the status gives the number of contours in place of the
  // index, the node count and the direction.
  Selection().SelectAllElements();
  EXPECT_EQ(c.StatusGlyphInfo(), "o -->      2 contours selected");
  std::string hint, info;
  EXPECT_TRUE(c.GetStatus(hint, info));
  EXPECT_EQ(info, c.StatusGlyphInfo());
}

// --- drags

TEST_F(ControllerGlyphTest, AltStopsSnappingAndShiftKeepsToTheLinesThroughTheStart) {
  TControllerGlyph& c = Open("o");
  TGuideLineSettings& guides = fManager.Project().GuideLines();
  guides.SetShowGuideLines(true);
  guides.SetSnapGuideLines(true);
  guides.GuidelinesHorizontal().Add(500);
  // At zoom 1 a unit is a pixel, so the integer mouse positions stand for the unit coordinates of
  // the table without rounding.
  fHost.fZoom = 1;
  struct TSnapCase {
    TShiftState fShift;
    TCoordinatePoint fMouse, fEnd;
  };
  const TShiftState alt{TShiftStateItem::ssAlt}, shift{TShiftStateItem::ssShift};
  // Three units from the guideline at zoom 1 is within the six pixels.
  const std::vector<TSnapCase> cases = {{{}, {300, 497}, {300, 500}},
                                        {alt, {300, 497}, {300, 497}},
                                        {shift, {300, 497}, {100, 497}},
                                        {shift, {103, 497}, {100, 500}}};
  // Every case starts at (100, 100). Without Shift the end at y 497 goes to the guideline at 500,
  // and Alt keeps it at 497. With Shift the end at (300, 497) comes to x 100, the vertical through
  // the start, and keeps its y; from (103, 497), three units from that vertical, it takes x 100
  // and the guideline's 500 as well.
  for (const TSnapCase& s : cases) {
    c.SetGlyphMode(M::GM_MeasureStart);
    const TIntPoint a = fHost.Pixel({100, 100}), b = fHost.Pixel(s.fMouse);
    c.MouseDown(TGlyphMouseButton::mbLeft, s.fShift, a.X, a.Y);
    c.MouseMove(s.fShift, b.X, b.Y);
    // The end point is read between PreparePaint and FinishPaint, as in the other snapping tests,
    // so the values checked are the ones a paint would work with. The two calls belong together
    // and each pass closes the pair before the button is released.
    c.PreparePaint();
    EXPECT_NEAR(c.DragData().PointEndUnits().X, s.fEnd.X, 1e-9);
    EXPECT_NEAR(c.DragData().PointEndUnits().Y, s.fEnd.Y, 1e-9);
    c.FinishPaint();
    c.MouseUp(TGlyphMouseButton::mbLeft, s.fShift, b.X, b.Y);
  }
}

TEST_F(ControllerGlyphTest, AGuidelineDraggedNearAnOnCurveRowSnapsToItInWholeUnits) {
  // The top of "o", where fontTools finds it, is an on-curve point.
  const std::vector<std::string> peer = CtlPeer(fFont, "o", "metrics");
  ASSERT_EQ(peer.size(), 3u);
  const double top = CtlNumbers(peer[0])[3];
  TControllerGlyph& c = Open("o");
  // At zoom 4 a quarter unit is one pixel, so the cursor can stand between whole units. The target
  // lies 1.25 units, or five pixels, above the top of the glyph: plain dragging snaps to the top,
  // while Alt only rounds, giving top + 1. In both passes x 500.25 becomes 500.
  fHost.fZoom = 4;
  fHost.fScroll = {400, -1250};
  for (const auto& [shift, expected] : std::vector<std::pair<TShiftState, double>>{
           {TShiftState{}, top}, {TShiftState{TShiftStateItem::ssAlt}, top + 1}}) {
    const TIntPoint a = fHost.Pixel({500, 1000}), b = fHost.Pixel({500.25, top + 1.25});
    c.MouseDown(TGlyphMouseButton::mbLeft, shift, a.X, a.Y);
    // Set after the press because a press in the idle state picks its own tool state. This turns
    // the drag that has just begun into a guideline drag before the first move arrives.
    c.SetGlyphMode(M::GM_MoveGuidelineHorizontalStarted);
    c.MouseMove(shift, b.X, b.Y);
    c.PreparePaint();
    EXPECT_EQ(c.DragData().PointEndUnits().X, 500);
    EXPECT_EQ(c.DragData().PointEndUnits().Y, expected);
    c.FinishPaint();
    // The drag is ended by going back to the idle state and not by a release, so the second pass
    // starts from the same state as the first.
    c.SetGlyphMode(M::GM_None);
  }
}

// A frame drag of handle aHandle by (aDX, aDY) pixels from its position.
void CtlDragHandle(TControllerGlyph& c, test::TFakeGlyphHost& aHost, TWorkingPoint aHandle, const TDoubleRect& aBox,
                   int32_t aDX, int32_t aDY, TShiftState aShift = {}) {
  // The press position is computed from the box and given to StartFrameDrag directly, so hit
  // testing plays no part. The first move covers half the way and the second all of it, which
  // shows that the result follows the total distance and is not added up move by move. Canvas y
  // grows downwards, so a negative aDY moves the handle towards larger font units.
  const TIntPoint p = aHost.Pixel(WorkingPointOfDoubleRect(aBox, aHandle));
  c.StartFrameDrag(aHandle, aShift, p.X, p.Y);
  c.MouseMove(aShift, p.X + aDX / 2, p.Y + aDY / 2);
  c.MouseMove(aShift, p.X + aDX, p.Y + aDY);
  c.MouseUp(TGlyphMouseButton::mbLeft, aShift, p.X + aDX, p.Y + aDY);
}

TEST_F(ControllerGlyphTest, CornerResizeKeepsEqualScaleMagnitudesAndCommitsOnceAsFontToolsTransforms) {
  TControllerGlyph& c = Open("o");
  SelectAllElements();
  const TDoubleRect box = c.SelectionBoundingBoxUnitsElements();
  // Emptied so that the count of 1 below can only come from the drag: the two moves must not leave
  // steps of their own, only the release does.
  fManager.UndoRedoRepeat().Clear();
  CtlDragHandle(c, fHost, W::wpRightBottom, box, 60, -25);
  const TResizeRecord r = c.ResizeRecord();
  // The drag is 60 pixels across and 25 up, so equal magnitudes show that a corner handle ties
  // both axes together even without Shift. The signs are left out because an axis may be mirrored.
  EXPECT_NEAR(std::fabs(r.ScaleX), std::fabs(r.ScaleY), 1e-12);
  EXPECT_NE(r.ScaleX, 1);
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Stretch Elements");
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  // The point that stays in place. The operations sent to fontTools move it back, scale and move
  // it to the origin; fontTools applies the last one written to the points first, so this reads as
  // moving to the origin, scaling and moving back.
  const TCoordinatePoint f = r.V2PointOrgFrom;
  const std::vector<std::string> peer =
      CtlPeer(fFont, "o", "transform",
              {"translate " + CtlNum(f.X) + " " + CtlNum(f.Y) + ";scale " + CtlNum(r.ScaleX) + " " +
               CtlNum(r.ScaleY) + ";translate " + CtlNum(-f.X) + " " + CtlNum(-f.Y)});
  ASSERT_EQ(peer.size(), 2u);
  const std::vector<double> expected = CtlNumbers(peer[0]), mine = CtlAffine(r.Matrix());
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(mine[i], expected[i], 1e-6) << i;
  // The matrix has to agree to a millionth, but the ink bounds of the changed outline get one unit
  // of slack.
  const std::vector<double> bounds = CtlNumbers(peer[1]), ours = InkBounds();
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], bounds[i], 1.0) << i;
}

TEST_F(ControllerGlyphTest, ResizeScalesFollowTheHandleAcrossTheFixedSideAndIgnoreFlatBoxes) {
  TControllerGlyph& c = Open("o", true);
  SelectAllElements();
  const TDoubleRect box = c.SelectionBoundingBoxUnitsElements();
  // The right edge dragged 1.5 widths to the left: across the left edge.
  const int32_t width = static_cast<int32_t>(std::lround((box.Right - box.Left) * fHost.fZoom));
  CtlDragHandle(c, fHost, W::wpRight, box, -width * 3 / 2, 0);
  // The width goes from 1 to 1 - 1.5 = -0.5: the negative sign is the mirroring after the right
  // edge has crossed the fixed left one. The tolerance is two pixels expressed as a share of the
  // box width, since the drag is made in whole pixels.
  EXPECT_NEAR(c.ResizeRecord().ScaleX, -0.5, 2 / (box.Right - box.Left) / fHost.fZoom);
  EXPECT_EQ(c.ResizeRecord().ScaleY, 1);
  // Two points of one vertical stem: no width to scale.
  Open("l", true);
  TOutlineElements& elements = fController->ActiveLayer()->Outline().Elements();
  TOutlinePath* path = nullptr;
  ASSERT_TRUE(elements.ElementAsPath(0, path));
  fController->ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  fController->ActiveLayer()->SetPointSelectionMode(TPointSelectionMode::psmResize);
  const TContour& stem = path->Contour();
  // Collects the points with exactly the x of point 0, which are the two ends of one vertical
  // edge. Their bounding box has height but no width, so a horizontal scale would have to divide
  // by zero.
  for (int32_t i = 0; i < stem.Count(); ++i)
    if (stem.Items(i)->Coordinate.X == stem.Items(0)->Coordinate.X) Selection().AddPointSelection(0, i);
  ASSERT_EQ(Selection().PointSelection().Count(), 2);
  const TDoubleRect flat = fController->PointSelectionBoundingBoxUnits();
  ASSERT_LT(flat.Right - flat.Left, kMinResizeExtent);
  // The drag on "o" above was recorded too, and has to go before the calls of this one are
  // counted.
  fRecorder.fCalls.clear();
  CtlDragHandle(*fController, fHost, W::wpRight, flat, 40, 0);
  EXPECT_EQ(fController->ResizeRecord().ScaleX, 1);
  ASSERT_EQ(fRecorder.fCalls.size(), 1u);
  // The drag of a flat box still sends one command on release, but its scale stays 1, so the
  // points are not stretched.
  EXPECT_EQ(fRecorder.fCalls[0].fText, "GlyphTransformSelectedPoints(\"Stretch Points\", matrix 1)");
}

TEST_F(ControllerGlyphTest, ShiftRotationStepsBy15DegreesAboutTheControlPointAsFontToolsRotates) {
  // Nearest multiples of 15 degrees, alike for both signs.
  for (const auto& [in, out] : std::vector<std::pair<double, double>>{
           {8, 15}, {7, 0}, {-8, -15}, {-23, -30}, {-7, 0}, {22, 15}, {23, 30}, {-180, -180}, {0, 0}})
    EXPECT_NEAR(SnapRotationTo15Degrees(in * kCtlDegree) / kCtlDegree, out, 1e-5) << in;
  TControllerGlyph& c = Open("o");
  SelectAllElements();
  c.ActiveLayer()->SetContourSelectionMode(TContourSelectionMode::csmRotateAndSkew);
  const TDoubleRect box = c.SelectionBoundingBoxUnitsElements();
  fManager.UndoRedoRepeat().Clear();
  CtlDragHandle(c, fHost, W::wpRightTop, box, 0, -70, TShiftState{TShiftStateItem::ssShift});
  const TRotateRecord r = c.RotateRecord();
  const double degrees = r.TheAngle / kCtlDegree;
  EXPECT_NEAR(degrees, std::round(degrees / 15) * 15, 1e-4);
  // Zero is a multiple of 15 as well, so without this check a drag that did not rotate at all
  // would pass the line above.
  EXPECT_NE(std::round(degrees), 0);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Rotate Elements");
  // The centre of the rotation. The angle goes to fontTools unchanged, since its rotate takes
  // radians as the record does.
  const TCoordinatePoint p = r.PerformPoint;
  const std::vector<std::string> peer = CtlPeer(
      fFont, "o", "transform",
      {"translate " + CtlNum(p.X) + " " + CtlNum(p.Y) + ";rotate " + CtlNum(r.TheAngle) + ";translate " +
       CtlNum(-p.X) + " " + CtlNum(-p.Y)});
  ASSERT_EQ(peer.size(), 2u);
  const std::vector<double> expected = CtlNumbers(peer[0]), mine = CtlAffine(r.Matrix());
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(mine[i], expected[i], 1e-6) << i;
  const std::vector<double> bounds = CtlNumbers(peer[1]), ours = InkBounds();
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], bounds[i], 1.0) << i;
}

TEST_F(ControllerGlyphTest, EdgeSkewMovesTheDraggedEdgeAndKeepsTheOppositeOne) {
  TControllerGlyph& c = Open("l");
  SelectAllElements();
  c.ActiveLayer()->SetContourSelectionMode(TContourSelectionMode::csmRotateAndSkew);
  const TDoubleRect box = c.SelectionBoundingBoxUnitsElements();
  CtlDragHandle(c, fHost, W::wpTop, box, 40, 0);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Skew Elements");
  // The drag distance in font units: pixels divided by the zoom. The top edge must shift by this
  // much, and because "l" is a plain upright rectangle its ink becomes wider by the same amount.
  const double dx = 40 / fHost.fZoom;
  const TSkewRecord s = c.SkewRecord();
  // The edge at the handle moved by the drag, the opposite edge stayed.
  EXPECT_NEAR(TransformPointByCM(s.Matrix(), {box.Left, box.Top}).X, box.Left + dx, 1e-6);
  EXPECT_NEAR(TransformPointByCM(s.Matrix(), {box.Left, box.Bottom}).X, box.Left, 1e-6);
  const std::vector<double> ours = InkBounds();
  EXPECT_NEAR(ours[2] - ours[0], box.Right - box.Left + dx, 1.0);
}

TEST_F(ControllerGlyphTest, NumericTransformsMatchFontToolsAndWorkOnTheWholeOutlineWithoutSelection) {
  // The matrix of each panel action about one point.
  const TCoordinatePoint p{120, -40};
  struct TNumericCase {
    TTransformAction fAction;
    double fPosX, fPosY, fScaleX, fScaleY, fRotate, fSkewX, fSkewY;
    std::string fOps;
  };
  // Wraps an operation so that it works about the point (120, -40). Position is the exception and
  // is not wrapped: it moves that point to the target, so the shift is 300 - 120 = 180 and 250 -
  // (-40) = 290.
  const std::string to = "translate 120 -40;", back = ";translate -120 40";
  const std::vector<TNumericCase> cases = {
      {TTransformAction::taPos, 300, 250, 1, 1, 0, 0, 0, "translate 180 290"},
      {TTransformAction::taScale, 0, 0, 1.5, -0.75, 0, 0, 0, to + "scale 1.5 -0.75" + back},
      {TTransformAction::taRotate, 0, 0, 1, 1, 0.6, 0, 0, to + "rotate 0.6" + back},
      {TTransformAction::taSkew, 0, 0, 1, 1, 0, 0.3, -0.2, to + "skew 0.3 -0.2" + back},
      {TTransformAction::taComplete, 0, 0, 2, 3, -0.4, 0.1, 0.25,
       to + "scale 2 3;rotate -0.4;skew 0.1 0.25" + back},
  };
  std::vector<std::string> ops;
  for (const TNumericCase& k : cases) ops.push_back(k.fOps);
  const std::vector<std::string> peer = CtlPeer(fFont, "o", "transform", ops);
  ASSERT_EQ(peer.size(), 2 * cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const TNumericCase& n = cases[k];
    const std::vector<double> mine = CtlAffine(NumericTransformMatrix(
        n.fPosX, n.fPosY, n.fScaleX, n.fScaleY, n.fRotate, n.fSkewX, n.fSkewY, p, n.fAction));
    const std::vector<double> expected = CtlNumbers(peer[2 * k]);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(mine[i], expected[i], 1e-9) << n.fOps << " " << i;
  }

  // A 90-degree skew is applied as 80 degrees, the vertical one negated; with
  // nothing selected the whole outline goes, about the outline's corner.
  TControllerGlyph& c = Open("o");
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smElement);
  Selection().Clear();
  const TDoubleRect box = c.ActiveLayer()->Outline().BoundingBoxInk();
  fManager.UndoRedoRepeat().Clear();
  // 80 degrees is 1.3962634016 radians, the number given to fontTools below, with a minus sign for
  // the vertical direction. At 90 degrees the tangent has no finite value, so the angle has to be
  // limited for the matrix to exist.
  c.ApplySkew2(W::wpLeftTop, 90, 90);
  EXPECT_EQ(test::NewestUndoStep(fManager).Caption, "Transform Elements");
  // The command was started with nothing selected, and leaves both contours of "o" selected.
  EXPECT_EQ(Selection().ElementSelection().Count(), 2);
  const std::string corner = CtlNum(box.Left) + " " + CtlNum(box.Top);
  const std::vector<std::string> skew = CtlPeer(
      fFont, "o", "transform",
      {"translate " + corner + ";skew 1.3962634016 -1.3962634016;translate " + CtlNum(-box.Left) + " " +
       CtlNum(-box.Top)});
  ASSERT_EQ(skew.size(), 2u);
  const std::vector<double> bounds = CtlNumbers(skew[1]), ours = InkBounds();
  // The tangent of 80 degrees is about 5.67, so a small difference in one coordinate comes out
  // several times larger in the other. That is why the slack is wider than for the other
  // transforms.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], bounds[i], 1.5) << i;
}

TEST_F(ControllerGlyphTest, GridSnappingEndsAndSnapsToWholeUnitsWhenTheProjectGridIsBroken) {
  TControllerGlyph& c = Open("o");
  TGridSettings& grid = fManager.Project().Grid();
  grid.SetVisible(true);
  grid.SetSnapToGrid(true);
  fHost.fZoom = 1;
  fHost.fScroll = {-100, -300};
  // A loop that walks the grid by a spacing of zero or less would not get anywhere, so it is part
  // of the test that both passes come to an end at all.
  for (int32_t units : {0, -5}) {
    SCOPED_TRACE(units);
    grid.SetMinGridUnits(units);
    // The spacing the controller should really use. The cursor ends two units off the third
    // vertical and the fifth horizontal line of that grid, so exact multiples of the step can only
    // come from snapping.
    const double step = GlyphGridStep(units, fHost.fZoom, grid.MinGridPixel());
    c.SetGlyphMode(M::GM_KnifeStart);
    const TIntPoint a = fHost.Pixel({101, 101}), b = fHost.Pixel({3 * step + 2, 5 * step - 2});
    c.MouseDown(TGlyphMouseButton::mbLeft, {}, a.X, a.Y);
    // The press is made in the start state, and the running state is then set by hand so that the
    // next move counts as the drag of a knife line.
    c.SetGlyphMode(M::GM_KnifeStarted);
    c.MouseMove({}, b.X, b.Y);
    c.PreparePaint();
    EXPECT_NEAR(c.DragData().PointEndUnits().X, 3 * step, 1e-9);
    EXPECT_NEAR(c.DragData().PointEndUnits().Y, 5 * step, 1e-9);
    c.FinishPaint();
    c.MouseUp(TGlyphMouseButton::mbLeft, {}, b.X, b.Y);
    c.SetGlyphMode(M::GM_None);
    // The resize snapping walks the grid too.
    SelectAllElements();
    CtlDragHandle(c, fHost, W::wpRight, c.SelectionBoundingBoxUnitsElements(), 30, 0);
    EXPECT_NE(c.ResizeRecord().ScaleX, 1);
    // Takes the resize back so that the second spacing is tried on the original outline.
    fManager.PerformUndo();
  }
}

// --- zoom

TEST_F(ControllerGlyphTest, FittingUsesFontToolsBoundsAndTheClippingHeights) {
  for (const std::string glyph : {"o", "space"}) {
    SCOPED_TRACE(glyph);
    const std::vector<std::string> peer = CtlPeer(fFont, glyph, "metrics");
    ASSERT_EQ(peer.size(), 3u);
    const std::vector<double> advance = CtlNumbers(peer[1]), win = CtlNumbers(peer[2]);
    // The fallback for a glyph without ink: it spans from the second to the first number of the
    // advance line, and its width stays 0 so that only the height decides the zoom. Vertically the
    // box starts as the clipping heights, with the lower one negated because it is given as a
    // distance below the baseline.
    double left = advance[1], right = advance[0], width = 0, bottom = -win[1], top = win[0];
    if (peer[0] != "bounds - - - -") {
      const std::vector<double> b = CtlNumbers(peer[0]);
      left = b[0], right = b[2], width = b[2] - b[0];
      // Ink that reaches beyond the clipping heights widens the box, so the fitted view never cuts
      // the glyph off.
      bottom = std::min(bottom, b[1]), top = std::max(top, b[3]);
    }
    TControllerGlyph& c = Open(glyph);
    fHost.fZoom = 0.25;
    fHost.fZooms.clear();
    c.CenterAndZoomGlyph();
    // The view size in font units at the starting zoom: 800 pixels at 0.25 would be 3200 units.
    // The starting zoom cancels out in the expected value, leaving 0.92 times pixels over units
    // for the tighter direction; the missing 8 percent is the margin.
    const double viewW = fHost.fWidth / 0.25, viewH = fHost.fHeight / 0.25;
    const double expected = width > 0 ? 0.25 * 0.92 * std::min(viewH / (top - bottom), viewW / width)
                                       : 0.25 * 0.92 * viewH / (top - bottom);
    ASSERT_EQ(fHost.fZooms.size(), 1u);
    EXPECT_NEAR(fHost.fZooms[0].first, expected, 1e-9);
    EXPECT_FALSE(fHost.fZooms[0].second);
    // Fitting the whole glyph keeps the view following the glyph and passes false with the zoom.
    // Zooming to a selection, at the end of this test, passes true and stops the following.
    EXPECT_TRUE(c.AutoCenterAndZoomGlyph());
    EXPECT_NEAR(fHost.fCentres.back().X, (left + right) / 2, 1e-9);
    EXPECT_NEAR(fHost.fCentres.back().Y, (bottom + top) / 2, 1e-9);
  }
  // With both extents zero there is nothing to divide by, so the given value for empty boxes is
  // returned and the current zoom of 3 has no influence.
  EXPECT_EQ(FitBoxZoom(3, 0, 0, 100, 100, 0.92, kFitEmptyZoom), 0.2);
  // One selected point fills nothing: zoom 5, and the view stops following.
  TControllerGlyph& c = Open("o");
  c.CenterAndZoomGlyph();
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  Selection().AddPointSelection(0, 0);
  c.ZoomToSelection(0.75);
  EXPECT_EQ(fHost.fZooms.back(), std::make_pair(5.0, true));
  EXPECT_FALSE(c.AutoCenterAndZoomGlyph());
}

TEST_F(ControllerGlyphTest, TheMiddleButtonPansFromTheIdleStateOnly) {
  TControllerGlyph& c = Open("o");
  c.MouseDown(TGlyphMouseButton::mbMiddle, {}, 100, 100);
  EXPECT_EQ(c.GlyphMode(), M::GM_HandStarted);
  c.MouseMove({}, 110, 95);
  c.MouseMove({}, 130, 90);
  c.MouseUp(TGlyphMouseButton::mbMiddle, {}, 130, 90);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  // Each scroll is the step since the previous move, turned round so that the drawing follows the
  // hand: from (100, 100) to (110, 95) gives (-10, 5), and on to (130, 90) gives (-20, 5), not the
  // total of -30.
  EXPECT_EQ(fHost.fScrolls, (std::vector<TIntPoint>{{-10, 5}, {-20, 5}}));
  fHost.fScrolls.clear();
  // While another tool is chosen the middle button neither scrolls nor changes the tool state.
  c.SetGlyphMode(M::GM_MeasureStart);
  c.MouseDown(TGlyphMouseButton::mbMiddle, {}, 100, 100);
  c.MouseMove({}, 120, 100);
  c.MouseUp(TGlyphMouseButton::mbMiddle, {}, 120, 100);
  EXPECT_EQ(c.GlyphMode(), M::GM_MeasureStart);
  EXPECT_TRUE(fHost.fScrolls.empty());
}

// --- the background

std::string CtlImageBytes(const QImage& aImage, const char* aFormat) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(aImage.save(&buffer, aFormat)) << aFormat;
  // Built from pointer and length because image data contains zero bytes, and a plain C string
  // would end at the first of them.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Three areas that the background tests sample by position: white at (1, 1), black at (10, 8) and
// light grey at (30, 20). The grey of 200 is a colour in the source but lies on the vanishing side
// of the monochrome limit of 192.
QImage CtlTestImage() {
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(5, 5, 20, 10, Qt::black);
  painter.fillRect(25, 15, 10, 10, QColor(200, 200, 200));
  return image;
}

TEST_F(ControllerGlyphTest, BackgroundImagesLoadThroughQtAndShowMonochromeByLuminance) {
  test::TScratch scratch("controllerglyph-background");
  TControllerGlyph& c = Open("o");
  for (const char* format : {"PNG", "JPG", "BMP"}) {
    SCOPED_TRACE(format);
    const std::string path = scratch.fPath + "/image." + format;
    test::WriteFileText(path, CtlImageBytes(CtlTestImage(), format));
    c.SetBackgroundFilename(path);
    EXPECT_EQ(c.BackgroundFilename(), path);
    ASSERT_EQ(c.BackgroundBitmap().Width(), 40);
    ASSERT_EQ(c.BackgroundBitmap().Height(), 30);
    // The source keeps its colours; the display copy is ink or nothing.
    EXPECT_LT(c.BackgroundBitmap().Pixel(10, 8) & 0xFF, 40u);
    // Wide limits instead of exact colours, because JPG is lossy and may shift the values of 0 and
    // 200 a little.
    EXPECT_GT(c.BackgroundBitmap().Pixel(30, 20) & 0xFF, 150u);
    EXPECT_EQ(c.BackgroundDisplayBitmap().Pixel(10, 8), c.BackgroundMonoColor());
    EXPECT_EQ(c.BackgroundDisplayBitmap().Pixel(30, 20), 0u);
    EXPECT_EQ(c.BackgroundDisplayBitmap().Pixel(1, 1), 0u);
  }
  c.SetBackgroundMonoColor(0xFFFF0000);
  EXPECT_EQ(c.BackgroundDisplayBitmap().Pixel(10, 8), 0xFFFF0000u);
  // Neither this nor the change of colour above loads the file again: the display copy is made
  // anew from the source, which has kept its colours.
  c.SetBackgroundMono(false);
  EXPECT_EQ(c.BackgroundDisplayBitmap().Pixel(1, 1), c.BackgroundBitmap().Pixel(1, 1));

  // Luminance on white: 192 and lighter vanish (premultiplied pixels).
  const std::vector<std::pair<uint32_t, bool>> pixels = {
      {0xFFFFFFFF, false}, {0xFFC0C0C0, false}, {0xFFBEBEBE, true}, {0xFF000000, true},
      {0x00000000, false}, {0x80000000, true},  {0x20000000, false}, {0xFF0000FF, true}};
  // Transparent pixels are judged as if they lay on white. Black at alpha 0x80 leaves 255 - 128 =
  // 127, below 192, and becomes ink; at alpha 0x20 it leaves 255 - 32 = 223 and vanishes. Grey
  // 0xC0 is exactly 192 and vanishes while 0xBE, 190, is ink. Opaque blue counts as dark.
  TBitmap row(static_cast<int32_t>(pixels.size()), 1);
  for (size_t i = 0; i < pixels.size(); ++i) row.ScanLine(0)[i] = pixels[i].first;
  MakeBackgroundMonochrome(row, 0xFF102030);
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(row.Pixel(static_cast<int32_t>(i), 0), pixels[i].second ? 0xFF102030u : 0u) << std::hex
                                                                                            << pixels[i].first;
}

TEST_F(ControllerGlyphTest, BadBackgroundImagesFailClearlyAndKeepThePreviousOne) {
  test::TScratch scratch("controllerglyph-badbackground");
  TControllerGlyph& c = Open("o");
  const std::string good = scratch.fPath + "/good.png";
  test::WriteFileText(good, CtlImageBytes(CtlTestImage(), "PNG"));
  c.SetBackgroundFilename(good);
  const std::string png = CtlImageBytes(CtlTestImage(), "PNG"), jpg = CtlImageBytes(CtlTestImage(), "JPG"),
                    bmp = CtlImageBytes(CtlTestImage(), "BMP");
  // A BMP header that declares 20000 by 20000 pixels, and a real PNG one
  // pixel wider than the cap.
  std::string huge = bmp.substr(0, 54);
  const uint32_t side = 20000;
  for (int i = 0; i < 4; ++i) {
    // BMP stores numbers with the low byte first: the file size at offset 2, the width at 18 and
    // the height at 22. The size is set to 54, the length of the cut file, so that the header
    // agrees with it and the image is refused for its dimensions and not as truncated.
    huge[2 + i] = static_cast<char>((54u >> (8 * i)) & 0xFF);
    huge[18 + i] = huge[22 + i] = static_cast<char>((side >> (8 * i)) & 0xFF);
  }
  // The pixel data of a whole PNG scrambled: its chunks fail their checks.
  std::string corrupt = png;
  // Starts behind the signature (8 bytes), the IHDR chunk (25) and the length and type of the next
  // chunk (8), and leaves the last 20 bytes alone. The file therefore still begins and ends like a
  // whole PNG, and only reading its content can fail.
  for (size_t i = 41; i + 20 < corrupt.size(); ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  // One bit per pixel and a single row keep the file tiny although its width is over the limit.
  // The message in the table gives it as 16385, so the widest accepted side is 16384.
  QImage wide(kMaxBackgroundSide + 1, 1, QImage::Format_Mono);
  wide.fill(0);
  struct TBadCase {
    std::string fName, fBytes, fMessage;
  };
  const std::vector<TBadCase> cases = {
      {"truncated.png", png.substr(0, png.size() / 2), "is truncated"},
      {"truncated.jpg", jpg.substr(0, jpg.size() - 40), "is truncated"},
      {"truncated.bmp", bmp.substr(0, bmp.size() - 100), "is truncated"},
      {"corrupt.png", corrupt, "could not be read"},
      {"noise.png", std::string(300, '\x13'), "is not an image"},
      {"empty.png", "", "is empty"},
      {"huge.bmp", huge, "is too large (20000 x 20000 pixels"},
      {"wide.png", CtlImageBytes(wide, "PNG"), "is too large (16385 x 1 pixels"},
  };
  for (const TBadCase& b : cases) {
    SCOPED_TRACE(b.fName);
    const std::string path = scratch.fPath + "/" + b.fName;
    test::WriteFileText(path, b.fBytes);
    const std::string message = test::ExceptionMessage([&] { c.SetBackgroundFilename(path); });
    EXPECT_NE(message.find("\"" + path + "\" " + b.fMessage), std::string::npos) << message;
    // Checked after each bad file: a failed load must leave both the name and the picture of the
    // last good one, so the new image may only be taken over once it has been read completely.
    EXPECT_EQ(c.BackgroundFilename(), good);
    EXPECT_EQ(c.BackgroundBitmap().Width(), 40);
  }
  EXPECT_NE(test::ExceptionMessage([&] { c.SetBackgroundFilename(scratch.fPath + "/missing.png"); })
                .find("cannot be opened"),
            std::string::npos);

  // The clipboard: nothing, then a broken image, then a good one.
  fClipboard.fData.clear();
  EXPECT_EQ(test::ExceptionMessage([&] { c.BackgroundPaste(); }), "The clipboard holds no image.");
  fClipboard.fData["image/png"] = png.substr(0, png.size() - 30);
  EXPECT_EQ(test::ExceptionMessage([&] { c.BackgroundPaste(); }), "The clipboard image is truncated.");
  EXPECT_EQ(c.BackgroundBitmap().Width(), 40);
  // A different size from the test image, so the width of 12 at the end proves that the paste
  // replaced the picture, where the failed ones before had left it at 40.
  QImage other(12, 7, QImage::Format_ARGB32);
  other.fill(Qt::black);
  fClipboard.fData["image/png"] = CtlImageBytes(other, "PNG");
  c.BackgroundPaste();
  EXPECT_EQ(c.BackgroundBitmap().Width(), 12);
}

TEST_F(ControllerGlyphTest, ALargeGlyphRendersAtHalfResolutionAsFreeTypeDoes) {
  // uni2058 is 1000 units square with its extremes on points: scaled by 4
  // it is exactly 4000 units.
  TControllerGlyph& c = Open("uni2058");
  SelectAllElements();
  const TDoubleRect original = c.ActiveLayer()->Outline().BoundingBoxInk();
  ASSERT_DOUBLE_EQ(original.Right - original.Left, 1000);
  c.ApplyScale(W::wpLeftTop, 4, 4);
  const TDoubleRect box = c.ActiveLayer()->Outline().BoundingBoxInk();
  ASSERT_DOUBLE_EQ(box.Right - box.Left, 4000);
  c.BackgroundFromGlyph();
  // Two font units per pixel: the 4000 units of the scaled glyph fit an image of 2000 pixels. The
  // background sits at the left and lower edge of the ink.
  EXPECT_EQ(c.BackgroundScale(), 2);
  EXPECT_EQ(c.BackgroundXPos(), box.Left);
  EXPECT_EQ(c.BackgroundYPos(), box.Top);
  const TBitmap& image = c.BackgroundBitmap();
  ASSERT_EQ(image.Width(), 2000);
  ASSERT_EQ(image.Height(), 2000);
  // FreeType draws the unscaled glyph at 4 x 0.5, scaled about its corner
  // (left, lower edge) and placed as the background is.
  const double originX = -std::nearbyint(0.5 * box.Left) - 1.5 * original.Left;
  // Scaling by 4 about the corner turns y into 4y - 3 * Top. At half resolution that is 2y - 1.5 *
  // Top, measured downwards from the rounded upper edge, so the baseline falls at the rounded half
  // of Bottom plus 1.5 * Top. The horizontal origin follows in the same way from Left, and the
  // remaining factor of 2 is the scale given to FreeType.
  const double originY = std::nearbyint(0.5 * box.Bottom) + 1.5 * original.Top;
  const std::vector<uint8_t> peer =
      test::FreeTypeGlyphCoverage(fFont, "uni2058", 2.0, originX, originY, image.Width(), image.Height());
  std::vector<uint8_t> ours(peer.size()), theirs(peer.size());
  size_t inked = 0;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      const size_t i = static_cast<size_t>(y) * image.Width() + x;
      // Both images become masks of pixels that are at least half covered: ours by the alpha in
      // the top byte, the peer's by its coverage value. Small differences in how the edges are
      // smoothed then hardly count.
      ours[i] = (image.Pixel(x, y) >> 24) >= 128;
      theirs[i] = peer[i] >= 128;
      inked += theirs[i];
    }
  // Makes sure the peer drew something. The overlap of two nearly empty masks would say nothing
  // about the shape.
  ASSERT_GT(inked, 1000u);
  EXPECT_GE(test::MaskIntersectionOverUnion(ours, theirs), 0.97);
  // An empty glyph leaves an empty background.
  Open("space").BackgroundFromGlyph();
  EXPECT_EQ(fController->BackgroundBitmap().Width(), 0);
  EXPECT_EQ(fController->BackgroundBitmap().Height(), 0);
}

TEST_F(ControllerGlyphTest, ConvertingTracesTheBlackAndTransparentCopyAtThePositionAndScale) {
  test::TScratch scratch("controllerglyph-convert");
  TControllerGlyph& c = Open("o", true);
  const std::string path = scratch.fPath + "/trace.png";
  test::WriteFileText(path, CtlImageBytes(CtlTestImage(), "PNG"));
  c.SetBackgroundFilename(path);
  c.SetBackgroundMonoColor(0xFF00FF00);
  c.SetBackgroundXPos(-120);
  c.SetBackgroundYPos(75);
  c.SetBackgroundScale(2.5);
  // Setting the scale also stores it as the initial scale in the application settings, which the
  // fixture restores after the test.
  EXPECT_EQ(AppSettings().BackgroundInitScale, 2.5);
  fRecorder.fCalls.clear();
  c.ConvertBackgroundImage();
  ASSERT_EQ(fRecorder.fCalls.size(), 1u);
  EXPECT_EQ(fRecorder.fCalls[0].fText.rfind("ImportFromFreeDraw(bitmap 40, 2.5, (-120 75)", 0), 0u)
      << fRecorder.fCalls[0].fText;
  // The display colour was set to green above, yet the bitmap handed over for tracing is black
  // where there is ink and fully transparent elsewhere. Conversion must not depend on the colour
  // the user looks at.
  const TBitmap& traced = fRecorder.fLastBitmap;
  EXPECT_EQ(traced.Pixel(10, 8), 0xFF000000u);
  EXPECT_EQ(traced.Pixel(30, 20), 0u);
  EXPECT_EQ(traced.Pixel(1, 1), 0u);
  // The source stays as loaded.
  EXPECT_EQ(c.BackgroundBitmap().Pixel(1, 1), 0xFFFFFFFFu);
}


// --- the selection tool

using TCtlPeerPoint = test::TGlyphPeerPoint;

std::vector<TCtlPeerPoint> CtlPeerPoints(const std::string& aFont, const std::string& aGlyph) {
  std::vector<TCtlPeerPoint> points = test::GlyphPeerPoints(aFont, aGlyph);
  // An ASSERT cannot stand in a function that returns a value, so an empty result is only reported
  // here, and callers that index into the list should check its size themselves.
  EXPECT_FALSE(points.empty()) << aGlyph;
  return points;
}

bool CtlInsidePolygon(const std::vector<TCoordinatePoint>& aPolygon, double aX, double aY) {
  return test::InsideGlyphPolygon(aPolygon, aX, aY);
}

void CtlClick(TControllerGlyph& c, const TIntPoint& p, TShiftState aShift = {},
              TGlyphMouseButton aButton = TGlyphMouseButton::mbLeft) {
  // The one-pixel move stands for the tremble of a real click. It is too short to begin a drag, so
  // the release has to be handled as a click.
  c.MouseDown(aButton, aShift, p.X, p.Y);
  c.MouseMove(aShift, p.X + 1, p.Y);
  c.MouseUp(aButton, aShift, p.X + 1, p.Y);
}

TEST_F(ControllerGlyphTest, ClicksSelectToggleAndCycleTheFrameModeWithoutMoving) {
  const std::vector<TCtlPeerPoint> points = CtlPeerPoints(fFont, "o");
  ASSERT_GT(points.size(), 3u);
  TControllerGlyph& c = Open("o", true);
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  const TIntPoint p0 = fHost.Pixel({points[0].fX, points[0].fY}), p2 = fHost.Pixel({points[2].fX, points[2].fY});
  CtlClick(c, p0);
  EXPECT_TRUE(Selection().PointSelectionExists(points[0].fContour, points[0].fIndex));
  EXPECT_EQ(Selection().PointSelection().Count(), 1);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  const TShiftState shift{TShiftStateItem::ssShift};
  // Shift adds the point to the selection, and the same click again takes it out, so the count
  // goes 2, 1, 2 over the three clicks.
  CtlClick(c, p2, shift);
  EXPECT_EQ(Selection().PointSelection().Count(), 2);
  CtlClick(c, p2, shift);
  EXPECT_EQ(Selection().PointSelection().Count(), 1);
  EXPECT_FALSE(Selection().PointSelectionExists(points[2].fContour, points[2].fIndex));
  CtlClick(c, p2, shift);
  EXPECT_EQ(Selection().PointSelection().Count(), 2);
  // A click on a selected point of several turns the resize frame on; the
  // two points are now corners of the frame, so the next press takes a handle.
  CtlClick(c, p0);
  EXPECT_EQ(c.PointSelectionMode(), TPointSelectionMode::psmResize);
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, p2.X, p2.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_PointWorkingPointStart);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, p2.X, p2.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  // The right button passes the frame by, selects and starts no drag.
  const TIntPoint p1 = fHost.Pixel({points[1].fX, points[1].fY});
  c.MouseDown(TGlyphMouseButton::mbRight, {}, p1.X, p1.Y);
  c.MouseMove({}, p1.X + 30, p1.Y + 30);
  c.MouseUp(TGlyphMouseButton::mbRight, {}, p1.X + 30, p1.Y + 30);
  EXPECT_EQ(Selection().PointSelection().Count(), 1);
  EXPECT_TRUE(Selection().PointSelectionExists(points[1].fContour, points[1].fIndex));
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  // The clicks must not have sent a move command, neither the trembling ones nor the right button
  // with its 30 pixels of travel.
  for (const auto& call : fRecorder.fCalls) EXPECT_EQ(call.fText.find("Move"), std::string::npos) << call.fText;

  // Element mode: a click on the selected contour toggles its frame mode.
  // The click lands in the ring, halfway between the left ends of the outer
  // and the inner contour, at the height of the middle of the outer one.
  double left[2] = {1e9, 1e9}, bottom[2] = {1e9, 1e9}, top[2] = {-1e9, -1e9};
  for (const TCtlPeerPoint& p : points) {
    // The contour number indexes the arrays of two below, so this has to hold before anything is
    // written to them.
    ASSERT_LT(p.fContour, 2);
    left[p.fContour] = std::min(left[p.fContour], p.fX);
    bottom[p.fContour] = std::min(bottom[p.fContour], p.fY);
    top[p.fContour] = std::max(top[p.fContour], p.fY);
  }
  // The outer contour is the one that reaches further left. It is found from the peer's
  // coordinates, so the test does not rely on the order of the contours in the font.
  const int32_t outer = left[0] < left[1] ? 0 : 1;
  c.SetSelectionMode(TElementSelectionMode::smElement);
  Selection().Clear();
  Selection().AddElementSelection(outer);
  const TContourSelectionMode before = c.ContourSelectionMode();
  const TCoordinatePoint ring{(left[0] + left[1]) / 2, (bottom[outer] + top[outer]) / 2};
  // The first click switches the frame of the selected contour to its other mode and the second
  // one switches it back. The contour stays selected through both.
  CtlClick(c, fHost.Pixel(ring));
  EXPECT_NE(c.ContourSelectionMode(), before);
  CtlClick(c, fHost.Pixel(ring));
  EXPECT_EQ(c.ContourSelectionMode(), before);
  EXPECT_TRUE(Selection().ElementSelectionExists(outer));
  EXPECT_EQ(Selection().ElementSelection().Count(), 1);
}

TEST_F(ControllerGlyphTest, APointDragCommitsOneMoveInWholeUnitsAndAnOutlineClickInsertsAPoint) {
  const std::vector<TCtlPeerPoint> points = CtlPeerPoints(fFont, "o");
  TControllerGlyph& c = Open("o", true);
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  const TIntPoint p = fHost.Pixel({points[0].fX, points[0].fY});
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, p.X, p.Y);
  // One pixel leaves the drag waiting in its start state. By five pixels it is running, and only
  // the release sends a command, so exactly one call is recorded.
  c.MouseMove({}, p.X + 1, p.Y);
  EXPECT_EQ(c.GlyphMode(), M::GM_MovePointsStart);
  c.MouseMove({}, p.X + 5, p.Y - 3);
  EXPECT_EQ(c.GlyphMode(), M::GM_MovePointsStarted);
  c.MouseMove({}, p.X + 10, p.Y - 7);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, p.X + 10, p.Y - 7);
  // The point follows the cursor from its own place, not from the rounded
  // pixel of the press: the move is the release in whole units less the point.
  const TCoordinatePoint end = c.CanvasToUnits(p.X + 10, p.Y - 7);
  const std::string expected = "GlyphMoveSelectedPoints(" + std::to_string(std::lround(end.X - points[0].fX)) + ", " +
                               std::to_string(std::lround(end.Y - points[0].fY)) + ", ";
  ASSERT_EQ(fRecorder.fCalls.size(), 1u);
  EXPECT_EQ(fRecorder.fCalls[0].fText.rfind(expected, 0), 0u) << fRecorder.fCalls[0].fText;
  // A cross-check that does not use the controller's own conversion: at about four units per
  // pixel, 10 pixels are 40 units and 7 pixels upwards are 28. Two units of slack cover the
  // rounding of the press to a whole pixel.
  EXPECT_LE(std::abs(std::lround(end.X - points[0].fX) - 40), 2);
  EXPECT_LE(std::abs(std::lround(end.Y - points[0].fY) - 28), 2);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);

  // The straight left edge of "l" in point mode: a click inserts a point.
  Open("l");
  fController->ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  const std::vector<TCtlPeerPoint> stem = CtlPeerPoints(fFont, "l");
  ASSERT_EQ(stem.size(), 4u);
  const TCtlPeerPoint* a = nullptr;
  const TCtlPeerPoint* b = nullptr;
  // Picks the first pair of points that share an x, with a the lower and b the upper one. The
  // click then lands midway between them, away from both points, so it hits the line and not a
  // point.
  for (const TCtlPeerPoint& s : stem)
    for (const TCtlPeerPoint& t : stem)
      if (&s != &t && s.fX == t.fX && s.fY < t.fY && !a) a = &s, b = &t;
  ASSERT_NE(a, nullptr);
  fManager.UndoRedoRepeat().Clear();
  CtlClick(*fController, fHost.Pixel({a->fX, (a->fY + b->fY) / 2}));
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), 1);
  // The four corners of the stem plus the inserted point. This controller was opened without the
  // recorder, so the command really changed the outline and left one undo step.
  EXPECT_EQ(fController->ActiveLayer()->Outline().NumberOfPoints(), 5);
}

TEST_F(ControllerGlyphTest, ARectangleSelectsExactlyThePointsInsideAsFontToolsPlacesThem) {
  const std::vector<TCtlPeerPoint> points = CtlPeerPoints(fFont, "o");
  TControllerGlyph& c = Open("o");
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  const TIntPoint from = fHost.Pixel({50, 1300}), to = fHost.Pixel({700, 500});
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, from.X, from.Y);
  c.MouseMove({}, (from.X + to.X) / 2, (from.Y + to.Y) / 2);
  EXPECT_EQ(c.GlyphMode(), M::GM_RectangleSelectionStarted);
  c.MouseMove({}, to.X, to.Y);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, to.X, to.Y);
  // The corners are taken from the drag itself and not from the unit values above, because the
  // press and the release were rounded to whole pixels.
  const TCoordinatePoint a = c.DragData().PointStartUnits(), b = c.DragData().PointEndUnits();
  const std::vector<TCoordinatePoint> polygon = {a, {b.X, a.Y}, b, {a.X, b.Y}};
  std::vector<std::pair<int32_t, int32_t>> expected, ours;
  for (const TCtlPeerPoint& p : points)
    if (CtlInsidePolygon(polygon, p.fX, p.fY)) expected.emplace_back(p.fContour, p.fIndex);
  for (const TPointSelectionItem& item : Selection().PointSelection().Items())
    ours.emplace_back(item.ElementIndex, item.PointIndex);
  // The two lists are built in different orders, and only their content matters.
  std::sort(ours.begin(), ours.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());
  // Together with the line before, this makes sure the rectangle holds some of the points but not
  // all, so selecting nothing or everything would fail.
  ASSERT_LT(expected.size(), points.size());
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
}


// --- the zoom tool

TEST_F(ControllerGlyphTest, TheZoomToolZoomsInOnAClickOutAtOnceWithAltAndToADraggedRectangle) {
  TControllerGlyph& c = Open("o");
  c.SetGlyphMode(M::GM_ZoomInStart);
  const TIntPoint centre{fHost.fWidth / 2, fHost.fHeight / 2};
  // Checks that a place in the glyph now lies in the middle of the canvas. One pixel of slack is
  // left for rounding to whole pixels.
  auto expectCentred = [&](const TCoordinatePoint& aUnits) {
    const TIntPoint p = fHost.Pixel(aUnits);
    EXPECT_LE(std::abs(p.X - centre.X), 1) << p.X;
    EXPECT_LE(std::abs(p.Y - centre.Y), 1) << p.Y;
  };
  // A click zooms in by 1.25 on release and centres the clicked place.
  double zoom = fHost.fZoom;
  TCoordinatePoint under = c.CanvasToUnits(120, 90);
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, 120, 90);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, 120, 90);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 1.25);
  expectCentred(under);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStart);

  // Alt zooms out by 0.8 at the press; the release only ends the press.
  zoom = fHost.fZoom;
  under = c.CanvasToUnits(600, 500);
  const TShiftState alt{TShiftStateItem::ssAlt};
  c.MouseDown(TGlyphMouseButton::mbLeft, alt, 600, 500);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 0.8);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomOutStarted);
  expectCentred(under);
  c.MouseUp(TGlyphMouseButton::mbLeft, alt, 600, 500);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 0.8);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStart);

  // Zooming out first: a plain press zooms out, Alt zooms in on release.
  c.SetInitialZoomMode(TInitialZoomMode::IZM_ZoomOut);
  zoom = fHost.fZoom;
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, 400, 300);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, 400, 300);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 0.8);
  zoom = fHost.fZoom;
  c.MouseDown(TGlyphMouseButton::mbLeft, alt, 400, 300);
  c.MouseUp(TGlyphMouseButton::mbLeft, alt, 400, 300);
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 1.25);
  c.SetInitialZoomMode(TInitialZoomMode::IZM_ZoomIn);

  // A drag of 200 by 100 pixels on 800 by 600: the width is the fuller
  // direction, so the rectangle's width fills the canvas.
  zoom = fHost.fZoom;
  const TCoordinatePoint left = c.CanvasToUnits(100, 150), right = c.CanvasToUnits(300, 250);
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, 100, 150);
  c.MouseMove({}, 200, 200);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStarted);
  c.MouseMove({}, 300, 250);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, 300, 250);
  // 800 / 200 is 4 and 600 / 100 is 6. The smaller factor is used so that the whole rectangle
  // stays visible: its sides land on x 0 and 800, and its height does not fill the canvas.
  EXPECT_DOUBLE_EQ(fHost.fZoom, zoom * 4);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStart);
  expectCentred({(left.X + right.X) / 2, (left.Y + right.Y) / 2});
  EXPECT_LE(std::abs(fHost.Pixel(left).X - 0), 1);
  EXPECT_LE(std::abs(fHost.Pixel(right).X - fHost.fWidth), 1);

  // A drag back to the press point has no extent: it counts as a click
  // there (x 1.25), with no division by zero.
  zoom = fHost.fZoom;
  // Remembered so that the release can be shown to make exactly one zoom call, at the press point
  // (100, 100), even though the rectangle had been open in between.
  const size_t calls = fHost.fZoomPoints.size();
  c.MouseDown(TGlyphMouseButton::mbLeft, {}, 100, 100);
  c.MouseMove({}, 150, 150);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStarted);
  c.MouseMove({}, 100, 100);
  c.MouseUp(TGlyphMouseButton::mbLeft, {}, 100, 100);
  EXPECT_NEAR(fHost.fZoom, zoom * 1.25, 1e-9);
  ASSERT_EQ(fHost.fZoomPoints.size(), calls + 1);
  EXPECT_FLOAT_EQ(fHost.fZoomPoints.back().first.X, 100);
  EXPECT_FLOAT_EQ(fHost.fZoomPoints.back().first.Y, 100);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStart);
}


TEST_F(ControllerGlyphTest, ADoubleClickTogglesElementAndPointSelectionOutsideTheToolsThatOwnThePress) {
  TControllerGlyph& c = Open("o");
  c.SetSelectionMode(TElementSelectionMode::smElement);
  const TShiftState twice{TShiftStateItem::ssDouble};
  // The second press stops early: it neither selects nor starts a drag.
  Selection().Clear();
  c.MouseDown(TGlyphMouseButton::mbLeft, twice, 200, 200);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  c.DblClick();
  EXPECT_TRUE(c.CompositeDoubleClick);
  // Its release takes the flag (it opens a double-clicked component).
  c.MouseUp(TGlyphMouseButton::mbLeft, twice, 200, 200);
  EXPECT_FALSE(c.CompositeDoubleClick);
  EXPECT_EQ(c.SelectionMode(), TElementSelectionMode::smPoint);
  c.DblClick();
  EXPECT_EQ(c.SelectionMode(), TElementSelectionMode::smElement);
  // The zoom tool keeps its double click to itself.
  c.CompositeDoubleClick = false;
  c.SetGlyphMode(M::GM_ZoomInStart);
  c.DblClick();
  EXPECT_FALSE(c.CompositeDoubleClick);
  EXPECT_EQ(c.SelectionMode(), TElementSelectionMode::smElement);
  EXPECT_EQ(c.GlyphMode(), M::GM_ZoomInStart);
}


TEST_F(ControllerGlyphTest, TheHoverCursorNamesFrameHandlesPointsElementsAndSegmentsWhereFontToolsPlacesThem) {
  const std::vector<TCtlPeerPoint> points = CtlPeerPoints(fFont, "o");
  TControllerGlyph& c = Open("o");
  // Moves the mouse and returns the cursor the host was given for it. When the controller sets
  // none the result is -1000, which differs from all the cursor numbers expected below.
  auto hover = [&](const TCoordinatePoint& aUnits, TShiftState aShift = {}) {
    const size_t before = fHost.fCursors.size();
    const TIntPoint p = fHost.Pixel(aUnits);
    c.MouseMove(aShift, p.X, p.Y);
    return fHost.fCursors.size() > before ? fHost.fCursors.back() : -1000;
  };
  double left[2] = {1e9, 1e9}, bottom = 1e9, top = -1e9;
  for (const TCtlPeerPoint& p : points) {
    left[p.fContour] = std::min(left[p.fContour], p.fX);
    bottom = std::min(bottom, p.fY);
    top = std::max(top, p.fY);
  }
  const int32_t outer = left[0] < left[1] ? 0 : 1;
  const TCoordinatePoint ring{(left[0] + left[1]) / 2, (bottom + top) / 2};
  const TCtlPeerPoint* onCurve = nullptr;
  for (const TCtlPeerPoint& p : points)
    if (p.fOnCurve && !onCurve) onCurve = &p;
  ASSERT_NE(onCurve, nullptr);

  // Point mode without a selection: points, nothing in the ring, the copy
  // cursor only for elements.
  c.SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  EXPECT_EQ(hover({onCurve->fX, onCurve->fY}), 8);
  EXPECT_EQ(hover(ring), 0);
  // The same position with the same shift state changes nothing.
  EXPECT_EQ(hover(ring), -1000);
  EXPECT_EQ(hover({-2000, -2000}), 0);

  // Element mode: the ring is inside the outer contour.
  c.SetSelectionMode(TElementSelectionMode::smElement);
  Selection().Clear();
  EXPECT_EQ(hover(ring), 7);
  EXPECT_EQ(hover(ring, TShiftState{TShiftStateItem::ssCtrl}), 14);

  // The frame of the selected outer contour: resize, then rotate and skew.
  Selection().AddElementSelection(outer);
  Selection().SetContourSelectionMode(TContourSelectionMode::csmResize);
  // One box serves both frame modes, since switching the mode does not move the contour. Comparing
  // the two groups shows the side handles exchanging their cursors: the top has -7 for resizing
  // and -9 for skewing, the left the other way round.
  const TDoubleRect box = c.SelectionBoundingBoxUnitsElements();
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpLeftTop)), -6);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpRightTop)), -8);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpTop)), -7);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpLeft)), -9);
  Selection().SetContourSelectionMode(TContourSelectionMode::csmRotateAndSkew);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpLeftTop)), 11);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpTop)), -9);
  EXPECT_EQ(hover(WorkingPointOfDoubleRect(box, W::wpLeft)), -7);
  EXPECT_EQ(hover(c.ContourSelectionControlPointUnits()), -22);

  // The straight left edge of "l" in point mode, between its points.
  Open("l");
  fController->SetSelectionMode(TElementSelectionMode::smPoint);
  Selection().Clear();
  const std::vector<TCtlPeerPoint> stem = CtlPeerPoints(fFont, "l");
  double x = 1e9, lo = 1e9, hi = -1e9;
  // The smallest x gives the left edge, and the next loop finds its lower and upper end. Halfway
  // between them the cursor is far from both points, so the answer is the one for the segment.
  for (const TCtlPeerPoint& s : stem) x = std::min(x, s.fX);
  for (const TCtlPeerPoint& s : stem)
    if (s.fX == x) lo = std::min(lo, s.fY), hi = std::max(hi, s.fY);
  const TIntPoint p = fHost.Pixel({x, (lo + hi) / 2});
  fController->MouseMove({}, p.X, p.Y);
  ASSERT_FALSE(fHost.fCursors.empty());
  EXPECT_EQ(fHost.fCursors.back(), 24);
}

}  // namespace
}  // namespace vf
