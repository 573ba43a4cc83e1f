// The selection helper against a recording controller: every operation first
// makes the controller's selection this window's glyph at its layer, then
// issues the command of the same purpose with the glyph editor's target and
// caption.
#include "ui/glyphedit/glyphselectionhelperbase.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "project/clipboardaccess.h"
#include "support/mapclipboard.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/recordingglyphcommands.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

using test::TRecordingGlyphController;

// Fixture with a manager, a controller that records commands instead of running them, and a helper
// wired to both. The helper holds one window's glyph and layer, while the manager holds the
// selection shared by all windows. The tests check that the helper copies the first into the
// second before a command goes out.
class GlyphSelectionHelperTest : public ::testing::Test {
protected:
  // Members are built in declaration order, so fManager already exists when fController and
  // fHelper receive it.
  GlyphSelectionHelperTest() : fController(fManager), fHelper(fManager, &fController) {
    fManager.FontContainer().Init(false, 8);
    for (int i = 0; i < 4; ++i) {
      TGlyphContainer* glyph = fManager.FontContainer().AddGlyph();
      // The window's glyph is the third of four, so it differs from glyphs 0 and 3, which
      // OtherWindowSelects picks. A command that ran on the leftover selection would therefore
      // show up as the wrong glyph.
      if (i == 2) fGlyph = glyph;
    }
    // The window has a layer instance of its own, apart from the manager's SelectedLayerInstance.
    // Only the helper links the two.
    fWindowLayer.SetLayer(fManager.FontContainer().DefaultMaster());
    fHelper.SetGlyph(fGlyph);
    fHelper.SetBaseLayerInstance(&fWindowLayer);
  }
  // Another window leaves its own selection in the controller.
  void OtherWindowSelects() {
    // Clearing first removes the glyph that an earlier operation left selected. Without that, the
    // right glyph could still be there from the previous case.
    fManager.SelectedGlyphList().Clear();
    fManager.SelectedGlyphList().SetSelected(0, true);
    fManager.SelectedGlyphList().SetSelected(3, true);
    // With the shared layer set to null, a non-null layer in a recorded call must have been put
    // there by the helper.
    fManager.SelectedLayerInstance().SetLayer(nullptr);
  }

  // Keep the manager ahead of the controller and the helper: both are constructed from it, and
  // members are destroyed in reverse order, so it also outlives them.
  TTrueTypeFontManager fManager;
  TRecordingGlyphController fController;
  TGlyphSelectionHelper fHelper;
  TGlyphContainer* fGlyph = nullptr;
  TBaseLayerInstance fWindowLayer;
};

// One row of the table: fRun calls a single helper operation, and fExpected is the complete text
// the recording controller must produce for it. The text doubles as the label in failure messages.
struct THelperOperationCase {
  std::function<void(TGlyphSelectionHelper&)> fRun;
  const char* fExpected;
};

// Runs the whole table against the recorder. Each row must give exactly one call, with the
// expected command and arguments, on the window's glyph alone and on the window's layer.
TEST_F(GlyphSelectionHelperTest, EachOperationReachesTheControllerWithThisWindowsGlyphAndLayer) {
  // An ASSERT rather than an EXPECT, because fGlyph is dereferenced a few lines below.
  ASSERT_NE(fGlyph, nullptr);
  ASSERT_NE(fWindowLayer.Layer(), nullptr);
  TOutlineContours contours;
  // Items(0) is read only once the list is known to hold a layer. The reference is the source for
  // the AddContoursToGlyphEx row.
  ASSERT_GT(fGlyph->Layers().Count(), 0);
  TGlyphLayerNew& sourceLayer = fGlyph->Layers().Items(0);
  // The expected texts show this bitmap as "bitmap 7", its first dimension, and the matrix below
  // as "matrix 2", its first entry.
  TBitmap bitmap(7, 3);
  const TCM matrix{2, 0, 0, 0, 2, 0, 0, 0, 1};
  using H = TGlyphSelectionHelper;
  // Enum arguments appear as #number, and "all layers" or "active layer" is the target the helper
  // adds by itself. Some operations go out under another command name: GlyphCopySelectedElements
  // arrives as GlyphDuplicateSelectedElements. Side-bearings go out as whole numbers in text, with
  // halves going to the even neighbour: 12.5 gives "12", 13.5 gives "14", -7.5 gives "-8", while
  // 40.49 gives "40". Rows that capture by reference need the locals above to live until the loop
  // ends.
  const std::vector<THelperOperationCase> cases = {
      {[](H& h) { h.ActionAutoSideBearings(); }, "ActionOutlineAutoSideBearings()"},
      {[](H& h) { h.ActionConvertCurves(TBezierCurve::bcCubicCFF); }, "ActionConvertCurves(#1, all layers)"},
      {[](H& h) { h.ActionDecomposeComponents(); }, "ActionDecomposeComponents()"},
      {[](H& h) { h.ActionGlyphDecompose(); }, "ActionGlyphDecompose(all layers)"},
      {[](H& h) { h.ActionGlyphMakeEmpty(); }, "ActionGlyphMakeEmpty(all layers)"},
      {[&](H& h) { h.ActionOutlineAddContours("Add Rectangle", contours, true); },
       "ActionOutlineAddContours(\"Add Rectangle\", contours, false, true, all layers)"},
      {[](H& h) { h.ActionOutlineAddToMask(); }, "ActionOutlineAddToMask(active layer)"},
      {[](H& h) { h.ActionOutlineClearMask(); }, "ActionOutlineClearMask(active layer)"},
      {[](H& h) { h.ActionOutlineSetAsMask(); }, "ActionOutlineSetAsMask(active layer)"},
      {[](H& h) { h.ActionOutlineElementsOrder(TOrderAction::oaSendToBack); }, "ActionOutlineElementsOrder(#1)"},
      {[](H& h) { h.ActionOutlineElementsAlign(TAlignAction::aaAlignRight); }, "ActionOutlineElementsAlign(#2)"},
      {[](H& h) { h.ActionOutlineElementsDistribute(TDistributeAction::daVertically); },
       "ActionOutlineElementsDistribute(#1)"},
      {[](H& h) { h.ActionOutlinePointsAlign(TAlignAction::aaAlignTop); }, "ActionOutlinePointsAlign(#3)"},
      {[](H& h) { h.ActionOutlinePointsDistribute(TDistributeAction::daHorizontally); },
       "ActionOutlinePointsDistribute(#0)"},
      {[](H& h) { h.ActionTurnIntoComponent("acute"); }, "ActionTurnIntoComponent(\"acute\")"},
      {[&](H& h) { h.AddContoursToGlyphEx(sourceLayer, "Add Layer"); }, "AddContoursToGlyphEx(layer, \"Add Layer\")"},
      {[](H& h) { h.AddOverlap(); }, "AddOverlap()"},
      {[](H& h) { h.AddSelectedPoints(); }, "AddSelectedPoints()"},
      {[](H& h) { h.ApplyPointPosition(true, false, true, 1.5, -2, false); },
       "ApplyPointPosition(true, false, true, 1.5, -2, false)"},
      {[](H& h) { h.ChangeDirectionSelectedContours(); }, "ActionOutlineContoursDirection()"},
      {[](H& h) { h.Colorize(); }, "ActionGlyphColorize()"},
      {[](H& h) { h.ColrToSvg(); }, "ActionGlyphCOLRtoSVG()"},
      {[](H& h) { h.Decolorize(); }, "ActionGlyphDecolorize()"},
      {[](H& h) { h.CompleteComposites(TCompleteCompositesAction::ccCompositeData); }, "CompleteComposites(#3)"},
      {[](H& h) { h.CompositesAutoAttach(false); }, "CompositesAutoAttach(false)"},
      {[](H& h) { h.ContoursOperation(TMSIOperation::opExclusion); }, "ContoursOperation(#2, all layers, false)"},
      {[](H& h) { h.CopySelectedContours(); }, "CopySelectedContours()"},
      {[](H& h) { h.CutSelectedContours(); }, "CutSelectedContours()"},
      {[](H& h) { h.PasteContours(); }, "PasteSelectedContoursToGlyphLayer(active layer)"},
      {[](H& h) { h.PasteSelectedGlyphsToGlyph(true); }, "PasteSelectedGlyphsToGlyph(true)"},
      {[](H& h) { h.CustomFormula(); }, "CustomFormula()"},
      {[](H& h) { h.DeleteSelectedElements(); }, "DeleteSelectedElements()"},
      {[](H& h) { h.DeleteSelectedPoints(true); }, "DeleteSelectedPoints(true)"},
      {[](H& h) { h.ExtendCorner(); }, "ExtendCorner()"},
      {[](H& h) { h.GlyphCopySelectedElements(10, -20); }, "GlyphDuplicateSelectedElements(10, -20)"},
      {[](H& h) { h.GlyphMoveSelectedElements(3, 4); }, "GlyphMoveSelectedElements(3, 4)"},
      {[](H& h) { h.GlyphMoveSelectedPoints(5, 6, TPointActions{TPointAction::paSetForceRound}); },
       "GlyphMoveSelectedPoints(5, 6, actions 256)"},
      {[](H& h) { h.GlyphSelectedPointsChangeCurveKind(true); }, "GlyphSelectedPointsChangeCurveKind(true)"},
      {[&](H& h) { h.GlyphTransformSelectedElements("Scale", matrix); },
       "GlyphTransformSelectedElements(\"Scale\", matrix 2)"},
      {[&](H& h) { h.GlyphTransformSelectedPoints("Rotate", matrix); },
       "GlyphTransformSelectedPoints(\"Rotate\", matrix 2)"},
      {[&](H& h) {
         // The background import shares the ImportFromFreeDraw command with the next row. Only the
         // caption tells the two apart in the undo list.
         h.ImportFromBackground(bitmap, 2.5, {10, 20});
       },
       "ImportFromFreeDraw(bitmap 7, 2.5, (10 20), \"Background to Contours\")"},
      {[&](H& h) {
         h.ImportFromFreeDraw(bitmap, 0.5, {-3, 4});
       },
       "ImportFromFreeDraw(bitmap 7, 0.5, (-3 4), \"Free Draw\")"},
      {[](H& h) {
         // The result is checked inside the lambda because fRun returns void, so the loop never
         // sees it. The two false arguments in the expected text come from the helper, not from
         // the caller.
         EXPECT_TRUE(h.ImportFromFiles({"a.svg", "b.eps"}));
       },
       "ActionOutlineImportFromFiles([a.svg b.eps], false, false)"},
      {[](H& h) { h.ImportGlyphOutlineFromClipBoard(); }, "ImportGlyphOutlineFromClipBoard()"},
      {[](H& h) { h.ImportImage(); }, "ImportImage()"},
      {[](H& h) { h.JoinContours(); }, "JoinContours()"},
      {[](H& h) {
         // Both end points must arrive unchanged and in this order.
         h.KnifeOperation({1, 2}, {3.5, 4});
       },
       "KnifeOperation((1 2), (3.5 4))"},
      {[](H& h) { h.OptimizeContours(); }, "OptimizeContours()"},
      {[](H& h) { h.OutlineMetricsLSB(12.5); }, "ActionLayerPropertyChange(#5, \"12\")"},
      {[](H& h) { h.OutlineMetricsRSB(13.5); }, "ActionLayerPropertyChange(#6, \"14\")"},
      {[](H& h) { h.OutlineMetricsTSB(-7.5); }, "ActionLayerPropertyChange(#8, \"-8\")"},
      {[](H& h) { h.OutlineMetricsBSB(40.49); }, "ActionLayerPropertyChange(#9, \"40\")"},
      {[](H& h) {
         // 0.25 has an exact float value, so the recorded text has no rounding tail. The same goes
         // for 1.5 in the split row below.
         h.SegmentMove({0, 0}, {5, 5}, 0.25F);
       },
       "SegmentMove((0 0), (5 5), 0.25)"},
      {[](H& h) { h.SetFirstPoint(); }, "SetFirstPoint()"},
      {[](H& h) { h.ShowAddCompositeGlyphMember(); }, "ShowAddCompositeGlyphMember()"},
      {[](H& h) { h.ShowReplaceCompositeGlyphMember(); }, "ShowReplaceCompositeGlyphMember()"},
      {[](H& h) { h.SplitContours(); }, "SplitContours()"},
      {[](H& h) {
         h.SplitContourSegmentAtPos({7, 8}, 1.5F);
       },
       "SplitContourSegmentAtPos((7 8), 1.5)"},
      {[](H& h) { h.SplitSelfIntersectingContours(); }, "SplitSelfIntersectingContours()"},
      {[](H& h) { h.ToggleOpenContours(); }, "ToggleOpenContours()"},
      {[](H& h) { h.Transform(); }, "Transform()"},
  };
  // The foreign selection is set up anew for every row, since the row before has just left the
  // correct one behind.
  for (const THelperOperationCase& c : cases) {
    OtherWindowSelects();
    // Emptying the record makes the size check below count the calls of this row alone.
    fController.fCalls.clear();
    c.fRun(fHelper);
    // This must stop the test on failure, because element 0 is read next.
    ASSERT_EQ(fController.fCalls.size(), 1u) << c.fExpected;
    const auto& call = fController.fCalls[0];
    EXPECT_EQ(call.fText, c.fExpected);
    // The list must equal the one index exactly. Glyphs 0 and 3 have to be replaced, not merely
    // joined by the window's glyph.
    EXPECT_EQ(call.fGlyphs, std::vector<int32_t>{fGlyph->GlyphIndex()}) << c.fExpected;
    // Compares pointers, so it has to be the same layer object, not an equal one.
    EXPECT_EQ(call.fLayer, fWindowLayer.Layer()) << c.fExpected;
  }
}

// With no glyph in the window, the clipboard import issues nothing, while a side-bearing change
// still goes out with an empty glyph list.
TEST_F(GlyphSelectionHelperTest, WithoutAGlyphOnlyTheClipboardImportStaysAway) {
  fHelper.SetGlyph(nullptr);
  OtherWindowSelects();
  fHelper.ImportGlyphOutlineFromClipBoard();
  EXPECT_TRUE(fController.fCalls.empty());
  // The two foreign glyphs are gone although no command was issued, so the helper brings the
  // selection into line before it decides to hold the import back.
  EXPECT_EQ(fManager.SelectedGlyphList().Count(), 0);
  // An empty selection counts as matching a window without a glyph, so nothing is left to
  // synchronise.
  EXPECT_FALSE(fHelper.SyncNeeded());

  // Selects the foreign glyphs again, so that the empty list found below is the work of this
  // operation and not of the import before it.
  OtherWindowSelects();
  fHelper.OutlineMetricsLSB(3);
  ASSERT_EQ(fController.fCalls.size(), 1u);
  EXPECT_EQ(fController.fCalls[0].fText, "ActionLayerPropertyChange(#5, \"3\")");
  EXPECT_TRUE(fController.fCalls[0].fGlyphs.empty());
  // The null comes from OtherWindowSelects. The helper still holds fWindowLayer but does not pass
  // it on while it has no glyph.
  EXPECT_EQ(fController.fCalls[0].fLayer, nullptr);  // the layer instance is left as it was
}

// The helper on the font controller itself, on DejaVu Sans: each operation
// leaves exactly one undo step, of the command the operation stands for,
// with the glyph editor's target and caption.
struct TWiredOperationCase {
  // Names the row in the trace of a failed check.
  const char* fName;
  std::function<void(TGlyphSelectionHelper&)> fRun;
  TActionType fActionType;
  // Used three times: compared with the recorded step, passed to CreateAction to get the default
  // caption, and, when it is stFont, used to skip the selection check.
  TSelectionTarget fTarget;
  // Empty: the action's own caption; ending in a space: followed by it.
  std::string fCaption;
};

// One font is imported once and reused for every row. Each round undoes the previous step, selects
// all of O, leaves a foreign glyph selection in the manager, runs the operation, and compares the
// newest undo step with the row.
TEST(GlyphSelectionHelperOnController, EachWiredOperationRecordsOneStepOfItsCommand) {
  const std::string fontFile = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (fontFile.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The setting is global, so it is fixed here instead of being taken over from whatever ran
  // before.
  AppSettings().EditAcrossLayers = false;
  using H = TGlyphSelectionHelper;
  using A = TActionType;
  using S = TSelectionTarget;
  const TCM scale{2, 0, 0, 0, 2, 0, 0, 0, 1};
  TOutlineContours square;
  {
    // A closed square with sides of 100 units, the contour that the AddContours row adds.
    auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    // Only the first pair names its type; the other braces take theirs from it.
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 100}, {100, 100}, {100, 0}})
      contour->AddNewPointDouble(x, y, true);
    // Four corners are enough: closing joins (100, 0) back to (0, 0) without repeating the first
    // point.
    contour->SetClosed(true);
    // Ownership passes to square here, so contour is null from now on.
    square.Add(std::move(contour));
  }
  // A point on the first curve of the counter of O.
  const TCoordinatePoint onCounter{609.625, 1315};
  // The last column follows the rule at fCaption. For AutoAttach, "Glyph 50 (O) - " ends in a
  // space and gets the action's own name appended, while "Scale" must match as it stands. The rows
  // capture scale, square and onCounter by reference, so these must outlive the loop.
  const std::vector<TWiredOperationCase> cases = {
      {"AutoSideBearings", [](H& h) { h.ActionAutoSideBearings(); }, A::atOutlineAutoMetrics, S::stAllLayers, ""},
      {"ConvertCurves", [](H& h) { h.ActionConvertCurves(TBezierCurve::bcCubicCFF); }, A::atOutlineConvertCurves,
       S::stAllLayers, ""},
      {"DecomposeComponents", [](H& h) { h.ActionDecomposeComponents(); }, A::atOutlineDecomposeComponents,
       S::stAllLayers, ""},
      {"GlyphDecompose", [](H& h) { h.ActionGlyphDecompose(); }, A::atOutlineDecompose, S::stAllLayers, ""},
      {"MakeEmpty", [](H& h) { h.ActionGlyphMakeEmpty(); }, A::atOutlineMakeEmpty, S::stAllLayers, ""},
      {"AddContours", [&](H& h) { h.ActionOutlineAddContours("Add Rectangle", square, true); },
       A::atOutlineAddElements, S::stAllLayers, "Add Rectangle"},
      {"AddToMask", [](H& h) { h.ActionOutlineAddToMask(); }, A::atOutlineAddToMask, S::stActiveLayer, ""},
      {"ClearMask", [](H& h) { h.ActionOutlineClearMask(); }, A::atOutlineClearMask, S::stActiveLayer, ""},
      {"SetAsMask", [](H& h) { h.ActionOutlineSetAsMask(); }, A::atOutlineSetAsMask, S::stActiveLayer, ""},
      {"ElementsOrder", [](H& h) { h.ActionOutlineElementsOrder(TOrderAction::oaSendToBack); },
       A::atOutlineElementsOrder, S::stAllLayers, "Send To Back"},
      {"ElementsAlign", [](H& h) { h.ActionOutlineElementsAlign(TAlignAction::aaAlignRight); },
       A::atOutlineElementsAlign, S::stAllLayers, "Align Right"},
      {"ElementsDistribute", [](H& h) { h.ActionOutlineElementsDistribute(TDistributeAction::daVertically); },
       A::atOutlineElementsDistribute, S::stAllLayers, "Distribute Vertically"},
      {"PointsAlign", [](H& h) { h.ActionOutlinePointsAlign(TAlignAction::aaAlignTop); }, A::atOutlinePointsAlign,
       S::stAllLayers, "Align Top"},
      {"PointsDistribute", [](H& h) { h.ActionOutlinePointsDistribute(TDistributeAction::daHorizontally); },
       A::atOutlinePointsDistribute, S::stAllLayers, "Distribute Horizontally"},
      {"TurnIntoComponent", [](H& h) { h.ActionTurnIntoComponent("O.part"); }, A::atFontTurnElementsIntoComponent,
       S::stFont, ""},
      {"AddContoursToGlyphEx",
       [](H& h) {
         // The font is reached through the helper's glyph because the manager is created only
         // after this table, so there is nothing to capture yet. Q serves as the source and O
         // receives its contours.
         TFontContainer& font = *h.Glyph()->FontContainer();
         h.AddContoursToGlyphEx(*font.Items(font.GlyphIndexByName("Q"))->Layers().DefaultMaster(), "Drag Sample");
       },
       A::atOutlineAddElements, S::stActiveLayer, "Drag Sample"},
      {"AddOverlap", [](H& h) { h.AddOverlap(); }, A::atOutlineAddOverlap, S::stAllLayers, ""},
      {"AddSelectedPoints", [](H& h) { h.AddSelectedPoints(); }, A::atOutlineAddPoints, S::stAllLayers, ""},
      {"ApplyPointPosition", [](H& h) { h.ApplyPointPosition(false, true, false, 0, 500, false); },
       A::atOutlineMovePoints, S::stActiveLayer, ""},
      {"ContoursDirection", [](H& h) { h.ChangeDirectionSelectedContours(); }, A::atOutlineContoursDirection,
       S::stAllLayers, ""},
      {"CompleteComposites", [](H& h) { h.CompleteComposites(TCompleteCompositesAction::ccCompositeData); },
       A::atFontCompleteComposites, S::stFont, "Complete Composites - Composite Data"},
      {"AutoAttach", [](H& h) { h.CompositesAutoAttach(true); }, A::atGlyphAutoAttach, S::stGlyphs,
       "Glyph 50 (O) - "},
      {"ContoursOperation", [](H& h) { h.ContoursOperation(TMSIOperation::opUnion); },
       A::atOutlineOutlineContoursOperation, S::stAllLayers, "Union of Contours"},
      {"DeleteSelectedElements", [](H& h) { h.DeleteSelectedElements(); }, A::atOutlineDeleteElements,
       S::stAllLayers, ""},
      {"DeleteSelectedPoints", [](H& h) { h.DeleteSelectedPoints(true); }, A::atOutlineDeletePoints, S::stAllLayers,
       ""},
      {"ExtendCorner", [](H& h) { h.ExtendCorner(); }, A::atOutlineExtendCorner, S::stAllLayers, ""},
      {"CopySelectedElements", [](H& h) { h.GlyphCopySelectedElements(10, -20); }, A::atOutlineDuplicateElements,
       S::stAllLayers, ""},
      {"MoveSelectedElements", [](H& h) { h.GlyphMoveSelectedElements(3, 4); }, A::atOutlineTransformElements,
       S::stActiveLayer, "Move Selection"},
      {"MoveSelectedPoints", [](H& h) { h.GlyphMoveSelectedPoints(5, 6, TPointActions{}); }, A::atOutlineMovePoints,
       S::stActiveLayer, ""},
      {"CurveKind", [](H& h) { h.GlyphSelectedPointsChangeCurveKind(false); }, A::atOutlineMovePoints,
       S::stAllLayers, "Off-Curve Points"},
      {"TransformElements", [&](H& h) { h.GlyphTransformSelectedElements("Scale", scale); },
       A::atOutlineTransformElements, S::stActiveLayer, "Scale"},
      {"TransformPoints", [&](H& h) { h.GlyphTransformSelectedPoints("Rotate", scale); },
       A::atOutlineTransformPoints, S::stActiveLayer, "Rotate"},
      {"JoinContours", [](H& h) { h.JoinContours(); }, A::atOutlineJoinContours, S::stAllLayers, ""},
      {"Knife", [](H& h) { h.KnifeOperation({0, 745}, {1700, 745}); }, A::atOutlineContourKnifeOperation,
       S::stActiveLayer, ""},
      {"OptimizeContours", [](H& h) { h.OptimizeContours(); }, A::atOutlineOptimizeContours, S::stAllLayers, ""},
      {"LSB", [](H& h) { h.OutlineMetricsLSB(12.5); }, A::atLayerPropertyChange, S::stFontGlyphs,
       "Set Left Side-bearing"},
      {"RSB", [](H& h) { h.OutlineMetricsRSB(13.5); }, A::atLayerPropertyChange, S::stFontGlyphs,
       "Set Right Side-bearing"},
      {"TSB", [](H& h) { h.OutlineMetricsTSB(-7.5); }, A::atLayerPropertyChange, S::stFontGlyphs,
       "Set Top Side-bearing"},
      {"BSB", [](H& h) { h.OutlineMetricsBSB(40.49); }, A::atLayerPropertyChange, S::stFontGlyphs,
       "Set Bottom Side-bearing"},
      {"SegmentMove", [&](H& h) { h.SegmentMove(onCounter, {620, 1330}, 4.0F); }, A::atOutlineContourMoveSegment,
       S::stActiveLayer, ""},
      {"SetFirstPoint", [](H& h) { h.SetFirstPoint(); }, A::atOutlineFirstPoint, S::stActiveLayer, ""},
      {"SplitContours", [](H& h) { h.SplitContours(); }, A::atOutlineSplitContours, S::stAllLayers, ""},
      {"SplitSegment", [&](H& h) { h.SplitContourSegmentAtPos(onCounter, 4.0F); }, A::atOutlineContourSplitSegment,
       S::stActiveLayer, ""},
      {"SplitSelfIntersecting", [](H& h) { h.SplitSelfIntersectingContours(); },
       A::atOutlineSplitSelfIntersectingContours, S::stActiveLayer, ""},
      {"ToggleOpenContours", [](H& h) { h.ToggleOpenContours(); }, A::atOutlineToggleOpenContours, S::stAllLayers,
       ""},
  };
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(fontFile);
  TFontContainer& font = manager.FontContainer();
  const int32_t o = font.GlyphIndexByName("O");
  // The AutoAttach caption spells out index 50. A font with another glyph order stops here with a
  // clear message rather than failing in that one row.
  ASSERT_EQ(o, 50);
  for (const TWiredOperationCase& c : cases) {
    SCOPED_TRACE(c.fName);
    // The font as it was read: every earlier step undone.
    while (manager.UndoRedoRepeat().CanUndo()) manager.PerformUndo();
    // Must come after the undo loop: the recorded steps are the only way back to the font as
    // imported. Clearing then drops what the undone steps left in the history.
    manager.UndoRedoRepeat().Clear();
    // O with both contours and all their points selected.
    TGlyphLayerMaster& layer = *font.Items(o)->Layers().DefaultMaster();
    // The layer object is the same in every round, so selections made for the previous row have to
    // go first.
    layer.GetSelection().Clear();
    TOutlineElements& elements = layer.Outline().Elements();
    for (int32_t e = 0; e < elements.Count(); ++e) {
      // Every element is selected, whether it is a path or not. Points are added only for paths,
      // since ElementAsPath returns false for other elements.
      layer.GetSelection().AddElementSelection(e);
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path)) continue;
      // A point selection is the pair of element and point index, so the count restarts at 0 for
      // each path.
      for (int32_t p = 0; p < path->Contour().Count(); ++p) layer.GetSelection().AddPointSelection(e, p);
    }
    // Declared before the helper, which keeps its address, so it is destroyed after the helper.
    TBaseLayerInstance windowLayer;
    windowLayer.SetLayer(font.DefaultMaster());
    // No controller is passed, unlike in the fixture, so the operations run for real and change
    // the font.
    TGlyphSelectionHelper helper(manager);
    helper.SetGlyph(font.Items(o));
    helper.SetBaseLayerInstance(&windowLayer);
    // Another window left the controller on other glyphs.
    manager.SelectedGlyphList().Clear();
    manager.SelectedGlyphList().SetSelected(0, true);
    manager.SelectedGlyphList().SetSelected(3, true);

    c.fRun(helper);
    // Both zero and two steps are failures. The test stops here because the step is read below.
    ASSERT_EQ(manager.UndoRedoRepeat().UndoCount(), 1);
    // The font commands may leave a selection of their own.
    if (c.fTarget != S::stFont) {
      // Glyphs 0 and 3 must have given way to O alone.
      EXPECT_EQ(manager.SelectedGlyphList().Indexes(), std::vector<int32_t>{o});
    }
    const test::TRecordedStep step = test::NewestUndoStep(manager);
    EXPECT_EQ(step.ActionType, static_cast<int>(c.fActionType));
    EXPECT_EQ(step.Target, static_cast<int>(c.fTarget));
    std::string caption = c.fCaption;
    // The empty test has to come first, because back() on an empty string is undefined.
    if (caption.empty() || caption.back() == ' ')
      caption += manager.CreateAction(c.fActionType, c.fTarget)->GetName();
    EXPECT_EQ(step.Caption, caption);
  }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// The clipboard operations of the helper reach the controller's clipboard
// commands with this window's glyph: cut, paste back, import and formula.
TEST(GlyphSelectionHelperOnController, TheClipboardOperationsReachTheControllersClipboard) {
  // SystemFont gives an empty path when the font is absent; the test is then skipped, not failed.
  const std::string fontFile = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (fontFile.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  AppSettings().EditAcrossLayers = false;
  test::TMapClipboard clipboard;
  // The clipboard is set on the class, not on one manager, and points to a local object. It is
  // declared before the manager so that it outlives it, and the pointer has to be taken back
  // before the test returns.
  TTrueTypeFontManager::SetClipboard(&clipboard);
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(fontFile);
  TFontContainer& font = manager.FontContainer();
  const int32_t o = font.GlyphIndexByName("O");
  TGlyphLayerMaster& layer = *font.Items(o)->Layers().DefaultMaster();
  // Taken before the cut, as the reference for both counts below.
  const int32_t elements = layer.Outline().Elements().Count();
  // Just one element is selected, so the cut must lower the count by exactly one.
  layer.GetSelection().AddElementSelection(0);
  TBaseLayerInstance windowLayer;
  windowLayer.SetLayer(font.DefaultMaster());
  TGlyphSelectionHelper helper(manager);
  helper.SetGlyph(font.Items(o));
  helper.SetBaseLayerInstance(&windowLayer);
  // Had the cut gone to glyph 3, the element count of O would not change and the check below would
  // fail.
  manager.SelectedGlyphList().SetSelected(3, true);  // another window's choice

  helper.CutSelectedContours();
  // Only the end of the caption is compared, which leaves room for a prefix in front of the
  // action's name.
  EXPECT_EQ(test::NewestUndoStep(manager).Caption.ends_with("Cut Contours"), true)
      << test::NewestUndoStep(manager).Caption;
  EXPECT_EQ(layer.Outline().Elements().Count(), elements - 1);
  EXPECT_TRUE(clipboard.HasFormat(kMimeContourData));
  // Depends on the cut above, which filled the clipboard. The pasted contour brings O back to its
  // first count.
  helper.PasteContours();
  EXPECT_EQ(test::NewestUndoStep(manager).Caption.ends_with("Paste Glyph Contours"), true);
  EXPECT_EQ(layer.Outline().Elements().Count(), elements);
  // One step for the cut and one for the paste. The checks below measure against this 2.
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 2);
  helper.CopySelectedContours();
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 2) << "a copy records nothing";
  // Data the controller cannot read is refused without a step.
  clipboard.fData = {{kMimeSVG, ""}};
  // The assignment replaced the whole map, so the contour data from the copy is gone and the
  // import finds only the SVG entry.
  helper.ImportGlyphOutlineFromClipBoard();
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 2);
  // Detaches the local clipboard before it is destroyed. The checks above are all EXPECTs, which
  // do not leave the test early, so a failed one still reaches this line.
  TTrueTypeFontManager::SetClipboard(nullptr);
}

}  // namespace
}  // namespace vf
