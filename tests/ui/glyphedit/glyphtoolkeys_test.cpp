// The construction tools' keys fed as key events: Enter, Backspace and
// Escape in the pen, Escape, Ctrl+Z and the brush keys in freehand drawing,
// and any key leaving the paint bucket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/appsettings.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/vellumforgeproject.h"
#include "support/undostep.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glyphkeyharness.h"

namespace vf::test {
namespace {

using M = TGlyphMode;
using B = TGlyphMouseButton;

// Drives the tools with mouse and key events, giving positions in font units. Snapping is off and
// the outline format starts as quadratic, so clicks and point counts don't depend on the settings
// found at the start.
class GlyphToolKeysTest : public GlyphKeyHarness {
protected:
  void SetUp() override {
    GlyphKeyHarness::SetUp();
    // These settings are reached through a global accessor and would carry over into other tests,
    // so the value is kept here and put back in TearDown, even when a test has changed it again.
    fSavedToolFormat = AppSettings().ExchangeOutlineFormat;
    AppSettings().ExchangeOutlineFormat = 0;
    // Grid or guideline snapping could move a clicked point, and the Backspace test compares a
    // coordinate of 500 exactly.
    fManager.Project().Grid().SetSnapToGrid(false);
    fManager.Project().GuideLines().SetSnapGuideLines(false);
  }
  void TearDown() override {
    AppSettings().ExchangeOutlineFormat = fSavedToolFormat;
    GlyphKeyHarness::TearDown();
  }
  // Moves to the place with no button held before pressing, as a real pointer would, then releases
  // on the same pixel so that the click is not a drag.
  void ToolClick(double aX, double aY) {
    const TIntPoint at = fHost.Pixel({aX, aY});
    fController->MouseMove({}, at.X, at.Y);
    fController->MouseDown(B::mbLeft, {}, at.X, at.Y);
    fController->MouseUp(B::mbLeft, {}, at.X, at.Y);
  }
  // Press at the first point and move to the second with the button held;
  // with aRelease the button goes up there.
  void ToolDrag(double aX0, double aY0, double aX1, double aY1, bool aRelease = true) {
    const TIntPoint from = fHost.Pixel({aX0, aY0}), to = fHost.Pixel({aX1, aY1});
    const TShiftState held{TShiftStateItem::ssLeft};
    fController->MouseMove({}, from.X, from.Y);
    fController->MouseDown(B::mbLeft, {}, from.X, from.Y);
    // Multiplying before dividing makes the fourth step land exactly on the target despite integer
    // division: from 10 to 21 the moves go to 12, 15, 18 and 21.
    for (int i = 1; i <= 4; ++i)
      fController->MouseMove(held, from.X + (to.X - from.X) * i / 4, from.Y + (to.Y - from.Y) * i / 4);
    // Without the release the tool stays in the middle of its stroke, the state the Escape test
    // needs.
    if (aRelease) fController->MouseUp(B::mbLeft, {}, to.X, to.Y);
  }
  int32_t ToolContours() { return fController->ActiveLayer()->Outline().NumberOfContours(); }
  int ToolUndoCount() { return fManager.UndoRedoRepeat().UndoList().Count(); }
  size_t TracerCalls() {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the text, so this counts
    // the calls that begin with the name.
    for (const auto& call : fRecorder.fCalls) n += call.fText.rfind("ImportFromFreeDraw", 0) == 0;
    return n;
  }

  // The pen on "o" with a three-point contour clicked; the contour and
  // undo counts from before.
  TControllerGlyph& PenTriangle(int32_t& aContours, int& aUndo) {
    TControllerGlyph& c = Open("o");
    // Both counts are taken after opening the glyph and before the pen starts, so any later
    // difference comes from the pen.
    aContours = ToolContours();
    aUndo = ToolUndoCount();
    c.NewUserDefinedContour();
    ToolClick(100, 100);
    ToolClick(500, 100);
    ToolClick(300, 600);
    // A fatal assertion would not compile here, because gtest's ASSERT macros need a function that
    // returns void.
    EXPECT_EQ(c.NewTrueTypeContour().Count(), 3);
    return c;
  }

  int32_t fSavedToolFormat = 0;
};

// --- the pen

TEST_F(GlyphToolKeysTest, EscapeLeavesThePenWithoutAddingTheContour) {
  int32_t contours = 0;
  int undo = 0;
  TControllerGlyph& c = PenTriangle(contours, undo);
  EXPECT_EQ(Press(Qt::Key_Escape).fDown, 0);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_EQ(ToolContours(), contours);
  EXPECT_EQ(ToolUndoCount(), undo);
}

TEST_F(GlyphToolKeysTest, EnterCommitsThePenContourAsOneUndoStep) {
  // Return and the keypad's Enter are different Qt keys, so each gets a newly opened glyph and its
  // own triangle.
  for (const bool keypad : {false, true}) {
    SCOPED_TRACE(keypad ? "keypad Enter" : "Return");
    int32_t contours = 0;
    int undo = 0;
    TControllerGlyph& c = PenTriangle(contours, undo);
    EXPECT_EQ(Press(keypad ? Qt::Key_Enter : Qt::Key_Return, {}, 0, keypad).fDown, 0);
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    EXPECT_EQ(ToolContours(), contours + 1);
    EXPECT_EQ(ToolUndoCount(), undo + 1);
    EXPECT_EQ(NewestUndoStep(fManager).Caption, "New Contour");
    // One undo takes the whole contour back.
    fManager.PerformUndo();
    // ToolContours reads through the active layer, so the layer is brought up to date after the
    // undo before counting.
    c.UpdateActiveLayer();
    EXPECT_EQ(ToolContours(), contours);
  }
}

TEST_F(GlyphToolKeysTest, BackspaceTakesBackTheLastPointOrTheWholeLastCurve) {
  struct TBackKeyCase {
    int fFormat;  // 0 quadratic, 1 cubic
    int fPointsAfterCurve;
  };
  // The two clicks give two points. The drag then adds an end point with one control point in
  // quadratic format, making 4, or with two in cubic, making 5.
  for (const TBackKeyCase& t : {TBackKeyCase{0, 4}, TBackKeyCase{1, 5}}) {
    SCOPED_TRACE(t.fFormat ? "cubic" : "quadratic");
    AppSettings().ExchangeOutlineFormat = t.fFormat;
    TControllerGlyph& c = Open("o");
    c.NewUserDefinedContour();
    ToolClick(100, 100);
    ToolClick(100, 500);
    ToolDrag(500, 500, 700, 300);
    // Held by reference, so the counts below follow each Backspace without fetching the contour
    // again.
    const TContour& contour = c.NewTrueTypeContour();
    ASSERT_EQ(contour.Count(), t.fPointsAfterCurve);
    // The curve goes with its control points, then the straight line's end.
    EXPECT_EQ(Press(Qt::Key_Backspace).fDown, 0);
    ASSERT_EQ(contour.Count(), 2);
    // The point left at the end is the second click, (100, 500), so the curve was removed and not
    // the line before it.
    EXPECT_EQ(contour.Items(1)->Coordinate.Y, 500);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(contour.Count(), 1);
    // Taking back points does not leave the pen, even with only the first one remaining.
    EXPECT_EQ(c.GlyphMode(), M::GM_UserDefinedContour);
  }
}

// --- freehand drawing

TEST_F(GlyphToolKeysTest, EscapeConvertsTheDrawingDuringAStrokeAndDoesNothingBetweenStrokes) {
  TControllerGlyph& c = Open("o", true);
  c.NewFreeDraw();
  ToolDrag(100, 100, 400, 100);
  // Releasing the button ends the stroke but not the tool: this mode is the pause between strokes,
  // in which Escape must neither convert nor discard anything.
  ASSERT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
  EXPECT_EQ(Press(Qt::Key_Escape).fDown, 0);
  EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
  EXPECT_EQ(TracerCalls(), 0u);
  EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 1);

  // The button stays down, so this time Escape arrives during the second stroke.
  ToolDrag(100, 300, 400, 300, false);
  ASSERT_EQ(c.GlyphMode(), M::GM_FreeDrawStarted);
  Press(Qt::Key_Escape);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_EQ(TracerCalls(), 1u);
  EXPECT_TRUE(c.FreeDrawIsEmpty());
}

TEST_F(GlyphToolKeysTest, CtrlZBetweenStrokesRemovesTheLastStroke) {
  TControllerGlyph& c = Open("o", true);
  c.NewFreeDraw();
  ToolDrag(100, 100, 400, 100);
  ToolDrag(100, 300, 400, 300);
  ASSERT_EQ(c.FreeDrawLayer().Strokes().Count(), 2);
  // Taken after both strokes. An unchanged count below shows that Ctrl+Z removed a stroke of the
  // drawing and did not touch the project's undo list.
  const int undo = ToolUndoCount();
  EXPECT_EQ(Press(Qt::Key_Z, kKeyCtrl).fDown, 0);
  EXPECT_EQ(c.FreeDrawLayer().Strokes().Count(), 1);
  EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
  EXPECT_EQ(ToolUndoCount(), undo);
  EXPECT_TRUE(fRecorder.fCalls.empty());
}

TEST_F(GlyphToolKeysTest, BracketsBetweenStrokesStepTheBrushThroughTheWindow) {
  TControllerGlyph& c = Open("o", true);
  c.NewFreeDraw();
  ToolDrag(100, 100, 400, 100);
  const std::string glyph = c.GlyphContainer()->GetGlyphName();
  // Two steps up and one down give different counts, so swapped brackets would be noticed.
  Press(Qt::Key_BracketRight, {}, U']');
  Press(Qt::Key_BracketRight, {}, U']');
  Press(Qt::Key_BracketLeft, {}, U'[');
  EXPECT_EQ(fHost.fBrushUps, 2);
  EXPECT_EQ(fHost.fBrushDowns, 1);
  // Not the run's or the font's next glyph.
  EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), glyph);
  EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart);
}

// --- paint bucket

TEST_F(GlyphToolKeysTest, AnyKeyLeavesThePaintBucket) {
  // The keys include ones with work of their own elsewhere in the editor, such as an arrow and
  // Return, to show that leaving the tool uses up the key.
  for (const int key : {int(Qt::Key_A), int(Qt::Key_Escape), int(Qt::Key_Left), int(Qt::Key_Return),
                        int(Qt::Key_Comma), int(Qt::Key_F2)}) {
    SCOPED_TRACE(key);
    TControllerGlyph& c = Open("O", true);
    const std::string glyph = c.GlyphContainer()->GetGlyphName();
    c.SetGlyphMode(M::GM_PaintBucket);
    EXPECT_EQ(Press(key).fDown, 0);
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    // The key only leaves the tool.
    EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), glyph);
    // Neither a glyph command nor a scroll may result from the key, so leaving the tool changes no
    // outline and doesn't move the view.
    EXPECT_TRUE(fRecorder.fCalls.empty());
    EXPECT_TRUE(fHost.fScrolls.empty());
  }
}

}  // namespace
}  // namespace vf::test
