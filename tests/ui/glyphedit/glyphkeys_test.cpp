// The glyph editor's keys, fed as Qt key codes to a headless controller over
// DejaVu Sans: nudging (the outline's ink box judges the move, the undo list
// the steps), scrolling, the auto-repeat guards, glyph navigation, zoom and
// hide keys, and the two-step entry into the text tool.
#include <gtest/gtest.h>

#include <vector>

#include "font/glyphcontainer.h"
#include "foundation/smarttext.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "project/guidelinesettings.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/glyphkeyharness.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using M = TGlyphMode;
using test::kKeyAlt;
using test::kKeyCtrl;
using test::kKeyShift;

// Runs the real controller through key presses and judges each by what the key code comes back as,
// what the fake hosts and the recorder logged, and what the manager and the layer now hold. A test
// opens a glyph first, since the helpers here reach through fController to its active layer, and
// then sets up a selection. Tests of geometry and undo let commands run on the font, while tests
// of which command a key sends open with the recorder. A returned key code of 0 means the
// controller consumed the key.
class GlyphKeysTest : public test::GlyphKeyHarness {
protected:
  // Points are selected for smPoint, elements for any other mode. The mode is set and the old
  // selection cleared first, so the result does not depend on what an earlier step left selected.
  void SelectAll(TElementSelectionMode aMode) {
    TBaseGlyphLayer& layer = *fController->ActiveLayer();
    layer.SetSelectionMode(aMode);
    layer.Selection().Clear();
    if (aMode == TElementSelectionMode::smPoint)
      layer.Selection().SelectAllPoints();
    else
      layer.Selection().SelectAllElements();
  }
  TDoubleRect Ink() { return fController->ActiveLayer()->Outline().BoundingBoxInk(); }
};

// The keys go down without key ups between them, so this also shows that arrows, unlike the
// single-shot keys, act on each repeated key down.
TEST_F(GlyphKeysTest, ArrowsMoveTheSelectionOneUndoStepEachOrScrollWithout) {
  struct TArrowCase {
    int fKey;
    TShiftState fShift;
    // In font units with Y pointing up, so Up is positive here.
    double fDX, fDY;
  };
  // The plain step is 10, Ctrl makes it 1 and Shift 100. Shift wins when both are held, and Alt
  // leaves Up at the plain 10.
  const TArrowCase cases[] = {
      {Qt::Key_Right, {}, 10, 0},        {Qt::Key_Left, kKeyCtrl, -1, 0},  {Qt::Key_Up, kKeyShift, 0, 100},
      {Qt::Key_Down, {}, 0, -10},        {Qt::Key_Up, kKeyAlt, 0, 10},
      {Qt::Key_Down, TShiftState{TShiftStateItem::ssShift, TShiftStateItem::ssCtrl}, 0, -100},
  };
  for (const TElementSelectionMode mode : {TElementSelectionMode::smElement, TElementSelectionMode::smPoint}) {
    Open("O");
    SelectAll(mode);
    for (const TArrowCase& k : cases) {
      SCOPED_TRACE(k.fKey);
      const TDoubleRect before = Ink();
      // Read anew for each case, because the steps pile up: the first case goes from n to n + 1,
      // the next from n + 1 to n + 2.
      const int undo = fManager.UndoRedoRepeat().UndoCount();
      EXPECT_EQ(Down(k.fKey, k.fShift), 0);
      const TDoubleRect after = Ink();
      EXPECT_DOUBLE_EQ(after.Left - before.Left, k.fDX);
      EXPECT_DOUBLE_EQ(after.Top - before.Top, k.fDY);
      // An unchanged width shows that the outline moved as a whole; moving just some of its points
      // could shift an edge and still pass the checks above.
      EXPECT_DOUBLE_EQ(after.Width(), before.Width());
      EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), undo + 1);
    }
    EXPECT_TRUE(fHost.fScrolls.empty());
    Up(Qt::Key_Down);
  }

  // Without a selection the view scrolls by the step in pixels.
  TControllerGlyph& c = Open("O");
  c.ActiveLayer()->Selection().Clear();
  fHost.fScrolls.clear();
  for (const TArrowCase& k : cases) EXPECT_EQ(Down(k.fKey, k.fShift), 0);
  // Horizontal scrolls keep the sign of the nudge table, vertical ones flip it: Shift+Up is 0, 100
  // as a nudge but 0, -100 as a scroll.
  EXPECT_EQ(fHost.fScrolls, (std::vector<TIntPoint>{{10, 0}, {-1, 0}, {0, -100}, {0, 10}, {0, -10}, {0, 100}}));

  // On a locked master nothing moves and nothing scrolls.
  SelectAll(TElementSelectionMode::smElement);
  // The selection is back in place, so the lock alone keeps Right from nudging by 10.
  Font().DefaultMaster()->SetLocked(true);
  fHost.fScrolls.clear();
  const TDoubleRect before = Ink();
  const int undo = fManager.UndoRedoRepeat().UndoCount();
  // The key still counts as consumed although it changes nothing.
  EXPECT_EQ(Down(Qt::Key_Right), 0);
  EXPECT_DOUBLE_EQ(Ink().Left, before.Left);
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), undo);
  EXPECT_TRUE(fHost.fScrolls.empty());
  Font().DefaultMaster()->SetLocked(false);
}

// The recorder takes the commands, so the number of calls can be counted without the outline
// changing underneath.
TEST_F(GlyphKeysTest, HeldSingleShotKeysActOncePerPress) {
  Open("O", true);
  SelectAll(TElementSelectionMode::smPoint);
  const auto count = [&](const std::string& aCommand) {
    int n = 0;
    // rfind with position 0 can match only at the start of the text, which makes it a prefix test;
    // each match adds 1 to the count.
    for (const auto& call : fRecorder.fCalls) n += call.fText.rfind(aCommand, 0) == 0;
    return n;
  };
  // Auto-repeat sends key downs without key ups.
  for (int i = 0; i < 4; ++i) Down(Qt::Key_A);
  EXPECT_EQ(count("AddSelectedPoints"), 1);
  // The key up re-arms the key: four downs gave one call, and the next down gives the second.
  Up(Qt::Key_A);
  Down(Qt::Key_A);
  EXPECT_EQ(count("AddSelectedPoints"), 2);
  Up(Qt::Key_A);
  for (int i = 0; i < 3; ++i) Down(Qt::Key_N);
  Up(Qt::Key_N);
  EXPECT_EQ(count("GlyphSelectedPointsChangeCurveKind"), 1);
  // Modified, the point keys do nothing.
  Press(Qt::Key_A, kKeyCtrl);
  EXPECT_EQ(count("AddSelectedPoints"), 2);
}

TEST_F(GlyphKeysTest, GlyphStepsAndZoomKeysFollowTheirModifiers) {
  TControllerGlyph& c = Open("B");
  std::vector<std::string> steps;
  // Both callbacks hand back the index they were given, so a step is logged but leads to no other
  // glyph and the cases all start from B.
  c.GetPrevGlyph = [&](int32_t aIndex) {
    steps.push_back("prev");
    return aIndex;
  };
  c.GetNextGlyph = [&](int32_t aIndex) {
    steps.push_back("next");
    return aIndex;
  };
  struct TStepCase {
    int fKey;
    TShiftState fShift;
    const char* fStep;  // nullptr: no glyph step
  };
  // Comma and period step with or without the modifiers listed, and their shifted characters
  // arrive as Less and Greater. The brackets need Ctrl: with Shift or Alt they do nothing. Alt
  // turns Left and Right into glyph steps.
  const TStepCase cases[] = {
      {Qt::Key_Comma, {}, "prev"},          {Qt::Key_Comma, kKeyCtrl, "prev"},
      {Qt::Key_Less, kKeyShift, "prev"},    {Qt::Key_Period, kKeyAlt, "next"},
      {Qt::Key_Greater, kKeyShift, "next"}, {Qt::Key_BracketLeft, kKeyCtrl, "prev"},
      {Qt::Key_BracketRight, kKeyCtrl, "next"}, {Qt::Key_BracketLeft, kKeyShift, nullptr},
      {Qt::Key_BracketRight, kKeyAlt, nullptr}, {Qt::Key_Left, kKeyAlt, "prev"},
      {Qt::Key_Right, kKeyAlt, "next"},
  };
  for (const TStepCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fKey << " " << k.fShift.Bits());
    steps.clear();
    Press(k.fKey, k.fShift);
    // Comparing the whole list also catches a key that steps twice, for instance once on the down
    // and once on the up.
    EXPECT_EQ(steps, k.fStep ? std::vector<std::string>{k.fStep} : std::vector<std::string>{});
  }

  // Zoom steps: Ctrl or nothing, "=" or the keypad's plus; never Shift.
  struct TZoomCase {
    int fKey;
    TShiftState fShift;
    // Qt gives the keypad's plus and minus the same key codes as the main keys, so a separate flag
    // has to tell them apart.
    bool fKeypad;
    double fFactor;  // 0: no zoom
  };
  const TZoomCase zooms[] = {
      {Qt::Key_Equal, kKeyCtrl, false, 1.25}, {Qt::Key_Equal, {}, false, 1.25}, {Qt::Key_Equal, kKeyShift, false, 0},
      {Qt::Key_Plus, kKeyShift, false, 0},    {Qt::Key_Plus, {}, true, 1.25},    {Qt::Key_Minus, kKeyCtrl, false, 0.8},
      {Qt::Key_Minus, {}, true, 0.8},         {Qt::Key_Minus, kKeyAlt, false, 0},
  };
  for (const TZoomCase& z : zooms) {
    SCOPED_TRACE(testing::Message() << z.fKey << " " << z.fShift.Bits());
    // The host is asked for an absolute zoom, not a factor. Starting from 0.5 each time, a step in
    // must ask for 0.625 and a step out for 0.4.
    fHost.fZoom = 0.5;
    fHost.fZooms.clear();
    Press(z.fKey, z.fShift, 0, z.fKeypad);
    if (z.fFactor == 0) {
      EXPECT_TRUE(fHost.fZooms.empty());
    } else {
      ASSERT_EQ(fHost.fZooms.size(), 1u);
      EXPECT_DOUBLE_EQ(fHost.fZooms[0].first, 0.5 * z.fFactor);
      EXPECT_TRUE(fHost.fZooms[0].second);
    }
  }
}

TEST_F(GlyphKeysTest, HHidesAllButTheOutlineWhileHeldShiftHKeepsItHidden) {
  TControllerGlyph& c = Open("B");
  Down(Qt::Key_H);
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmTemporary);
  Down(Qt::Key_H);  // auto-repeat
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmTemporary);
  Up(Qt::Key_H);
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmNone);
  // Press includes the key up, so the permanent mode has to survive the release that ends the
  // temporary one.
  Press(Qt::Key_H, kKeyShift);
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmPermanent);
  // Ctrl+H hides nothing.
  Press(Qt::Key_H, kKeyCtrl);
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmPermanent);
}

TEST_F(GlyphKeysTest, TDownThenUpEntersTheTextToolWhereEveryKeyIsConsumed) {
  TControllerGlyph& c = Open("B");
  // The tool's text is not assumed to be empty, so later checks compare against this copy.
  const std::string text = c.SmartText().Text();
  // The window sends the key's text too: the T is not typed.
  int key = Down(Qt::Key_T);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(c.GlyphMode(), M::GM_TextToolStart);
  // Sent between down and up, in the order a real key press arrives, while the tool is still in
  // its start state.
  c.FormKeyPress(U't');
  EXPECT_EQ(Up(Qt::Key_T), 0);
  EXPECT_EQ(c.GlyphMode(), M::GM_TextToolStarted);
  EXPECT_EQ(c.SmartText().Text(), text);

  // In the tool every key is consumed, T too, and typed text goes in.
  for (const int k : {Qt::Key_T, Qt::Key_Z, Qt::Key_H, Qt::Key_Comma, Qt::Key_BracketRight, Qt::Key_F1, Qt::Key_Space}) {
    // No text is passed with these keys, so they must leave the tool's text as it was.
    const test::GlyphKeyHarness::TKeyOutcome outcome = Press(k);
    EXPECT_EQ(outcome.fDown, 0) << k;
    EXPECT_EQ(outcome.fUp, 0) << k;
  }
  Press(Qt::Key_X, {}, U'x');
  Press(Qt::Key_X, kKeyCtrl, U'x');  // Ctrl types nothing
  EXPECT_EQ(c.GlyphMode(), M::GM_TextToolStarted);
  // The typed character lands in front of the existing text.
  EXPECT_EQ(c.SmartText().Text(), "x" + text);
  // H was among the keys pressed above and must not have hidden anything.
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmNone);

  // Escape leaves it.
  EXPECT_EQ(Press(Qt::Key_Escape).fDown, 0);
  EXPECT_EQ(c.GlyphMode(), M::GM_None);

  // A typed lower-case t outside the tool starts it as well.
  c.FormKeyPress(U't');
  // The text alone is enough here, with no key down before it, and it reaches the same start state
  // as the T key.
  EXPECT_EQ(c.GlyphMode(), M::GM_TextToolStart);
}

TEST_F(GlyphKeysTest, PointKeysSendTheirCommandsOnlyWithTheirModifiersAndSelections) {
  struct TPointKeyCase {
    int fKey;
    TShiftState fShift;
    int fPoints;           // selected points of the first contour
    const char* fCommand;  // the command's name, nullptr: none
  };
  // The pairs show the limits: X needs two points and no Ctrl, and Shift+F takes one point but not
  // two, while plain F changes the curve kind instead.
  const TPointKeyCase cases[] = {
      {Qt::Key_Semicolon, {}, 2, "ActionOutlineAutoSideBearings"},
      {Qt::Key_X, {}, 2, "KnifeOperation"},
      {Qt::Key_X, {}, 1, nullptr},
      {Qt::Key_X, kKeyCtrl, 2, nullptr},
      {Qt::Key_D, {}, 2, "GlyphMoveSelectedPoints"},
      {Qt::Key_Backspace, {}, 2, "DeleteSelectedPoints"},
      {Qt::Key_F, kKeyShift, 1, "SetFirstPoint"},
      {Qt::Key_F, kKeyShift, 2, nullptr},
      {Qt::Key_F, {}, 2, "GlyphSelectedPointsChangeCurveKind"},
  };
  for (const TPointKeyCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fKey << " " << k.fShift.Bits() << " " << k.fPoints);
    TControllerGlyph& c = Open("O", true);
    c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smPoint);
    TGlyphLayerSelection& selection = c.ActiveLayer()->Selection();
    selection.Clear();
    // Selects points 0 to fPoints - 1 of contour 0, so two selected points are neighbours.
    for (int i = 0; i < k.fPoints; ++i) selection.AddPointSelection(0, i);
    // The recorder outlives the controller that Open replaces, so calls from the previous case
    // must be dropped.
    fRecorder.fCalls.clear();
    Press(k.fKey, k.fShift);
    std::vector<std::string> names;
    // A call is recorded as its name followed by arguments in parentheses; cutting at the first
    // parenthesis leaves the name.
    for (const auto& call : fRecorder.fCalls) names.push_back(call.fText.substr(0, call.fText.find('(')));
    EXPECT_EQ(names, k.fCommand ? std::vector<std::string>{k.fCommand} : std::vector<std::string>{});
    // The cut must run from the first selected point to the second, so the arguments are checked
    // as well as the name.
    if (k.fKey == Qt::Key_X && k.fCommand) {
      TTrueTypePoint* a = nullptr;
      TTrueTypePoint* b = nullptr;
      ASSERT_TRUE(c.ActiveLayer()->Outline().Elements().GetNode(0, 0, a));
      ASSERT_TRUE(c.ActiveLayer()->Outline().Elements().GetNode(0, 1, b));
      EXPECT_EQ(fRecorder.fCalls[0].fText,
                "KnifeOperation(" + test::HelperArg(a->Coordinate) + ", " + test::HelperArg(b->Coordinate) + ")");
    }
  }
}

TEST_F(GlyphKeysTest, SelectionAndToolKeysStepThroughElementsPointsModesAndTools) {
  using S = TElementSelectionMode;
  TControllerGlyph& c = Open("B");
  TGlyphLayerSelection& selection = c.ActiveLayer()->Selection();
  // The wrap-around indices below hold only for three elements.
  ASSERT_EQ(c.ActiveLayer()->Outline().Elements().Count(), 3);
  c.ActiveLayer()->SetSelectionMode(S::smElement);
  selection.Clear();
  const auto elements = [&] {
    std::vector<int32_t> list;
    for (int32_t i = 0; i < selection.ElementSelection().Count(); ++i)
      list.push_back(selection.ElementSelection().ElementIndex(i));
    return list;
  };
  Press(Qt::Key_Tab);
  EXPECT_EQ(elements(), std::vector<int32_t>{0});
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  EXPECT_EQ(elements(), std::vector<int32_t>{0});  // wrapped
  // Qt reports Shift+Tab as a key of its own, Backtab. Going back from element 0 wraps to 2.
  Press(Qt::Key_Backtab, kKeyShift);
  EXPECT_EQ(elements(), std::vector<int32_t>{2});
  // Shift extends the selection instead of replacing it: the element after 2 wraps to 0 and joins
  // it. Without Shift, the Q below leaves a single element again.
  Press(Qt::Key_W, kKeyShift);
  EXPECT_EQ(elements(), (std::vector<int32_t>{0, 2}));
  Press(Qt::Key_Q);
  EXPECT_EQ(elements(), std::vector<int32_t>{2});

  // Points step round their own contour.
  Press(Qt::Key_P);
  ASSERT_EQ(c.SelectionMode(), S::smPoint);
  selection.Clear();
  selection.AddPointSelection(1, 0);
  TTrueTypePoint* unused = nullptr;
  // Counts up until GetNode finds no further point, which leaves the index of the contour's last
  // one.
  int32_t last = 0;
  while (c.ActiveLayer()->Outline().Elements().GetNode(1, last + 1, unused)) ++last;
  Press(Qt::Key_Q);
  // Stepping back from point 0 wraps to the last point of contour 1 and does not run over into
  // contour 0. Two steps forward then go through 0 to 1.
  EXPECT_TRUE(selection.PointSelectionExists(1, last));
  EXPECT_EQ(selection.PointSelection().Count(), 1);
  Press(Qt::Key_W);
  Press(Qt::Key_W);
  EXPECT_TRUE(selection.PointSelectionExists(1, 1));

  // P and C switch the selection mode; K and M start their tools.
  Press(Qt::Key_P);
  EXPECT_EQ(c.SelectionMode(), S::smElement);
  Press(Qt::Key_C);
  EXPECT_EQ(c.SelectionMode(), S::smColorCOLR);
  Press(Qt::Key_C);
  EXPECT_EQ(c.SelectionMode(), S::smColorSVG);
  Press(Qt::Key_C);
  EXPECT_EQ(c.SelectionMode(), S::smElement);
  Press(Qt::Key_K);
  EXPECT_EQ(c.GlyphMode(), M::GM_KnifeStart);
  Press(Qt::Key_M);
  EXPECT_EQ(c.GlyphMode(), M::GM_MeasureStart);
}

TEST_F(GlyphKeysTest, BetweenFreehandStrokesEscapeDoesNothingAndEveryKeyIsConsumed) {
  TControllerGlyph& c = Open("O");
  // Puts the controller straight into the state between two strokes, without drawing one.
  c.SetGlyphMode(M::GM_FreeDrawRestart);
  fHost.fZooms.clear();
  for (const int k : {Qt::Key_Escape, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_T, Qt::Key_Equal}) {
    EXPECT_EQ(Press(k).fDown, 0) << k;
    EXPECT_EQ(c.GlyphMode(), M::GM_FreeDrawRestart) << k;
  }
  EXPECT_TRUE(fHost.fZooms.empty());
}

TEST_F(GlyphKeysTest, GuidelinesComeFromTheSelectedPointsOnce) {
  TControllerGlyph& c = Open("O");
  TGuideLineSettings& guides = fManager.Project().GuideLines();
  // The project may already hold guidelines, so the checks are relative to these counts.
  const int32_t horizontal = guides.GuidelinesHorizontal().Count(), vertical = guides.GuidelinesVertical().Count();
  TBaseGlyphLayer& layer = *c.ActiveLayer();
  layer.SetSelectionMode(TElementSelectionMode::smPoint);
  layer.Selection().Clear();
  layer.Selection().AddPointSelection(0, 0);
  TTrueTypePoint* point = nullptr;
  ASSERT_TRUE(layer.Outline().Elements().GetNode(0, 0, point));
  // Each Press ends with a key up, so the second G is a fresh press and not an auto-repeat; what
  // stops it from adding more is that the guidelines already exist.
  for (int i = 0; i < 2; ++i) Press(Qt::Key_G);
  EXPECT_EQ(guides.GuidelinesHorizontal().Count(), horizontal + 1);
  EXPECT_EQ(guides.GuidelinesVertical().Count(), vertical + 1);
  // Guidelines sit at whole units: the horizontal one at the point's rounded Y, the vertical one
  // at its rounded X.
  EXPECT_NE(guides.GuidelinesHorizontal().Find(std::nearbyint(point->Coordinate.Y)), nullptr);
  EXPECT_NE(guides.GuidelinesVertical().Find(std::nearbyint(point->Coordinate.X)), nullptr);
  // The second press found both and repainted nothing.
  EXPECT_EQ(fFontHost.fGlyphFormUpdates, 1);
}

TEST_F(GlyphKeysTest, KeysForADeletedGlyphDoNothing) {
  TControllerGlyph& c = Open("O");
  c.ActiveLayer()->SetSelectionMode(TElementSelectionMode::smElement);
  c.ActiveLayer()->Selection().SelectAllElements();
  Font().BeginUpdate();
  // The glyph is marked while the controller still has it open with its elements selected, so
  // Right would otherwise have something to nudge.
  Font().Items(Font().GlyphIndexByName("O"))->MarkForDeletion();
  Font().EndUpdate();
  ASSERT_FALSE(c.Available());
  fHost.fScrolls.clear();
  fHost.fZooms.clear();
  const int undo = fManager.UndoRedoRepeat().UndoCount();
  for (const int k : {Qt::Key_Right, Qt::Key_T, Qt::Key_BracketRight, Qt::Key_Equal, Qt::Key_H}) {
    // The key code comes back unchanged, meaning not consumed, unlike in the text tool or between
    // strokes, where it becomes 0.
    EXPECT_EQ(Down(k), k);
    EXPECT_EQ(Up(k), k);
  }
  c.FormKeyPress(U't');
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
  EXPECT_EQ(c.HideMode(), TCanvasHideMode::hmNone);
  EXPECT_TRUE(fHost.fScrolls.empty());
  EXPECT_TRUE(fHost.fZooms.empty());
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), undo);
}

}  // namespace
}  // namespace vf
