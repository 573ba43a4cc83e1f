// The contour actions on DejaVu Sans and on small hand-made outlines:
// splitting and joining, boolean operations judged by fontTools on the
// exported font, curve conversion, first point, direction, open and closed
// contours, the knife (judged by rasterizing the pieces against the
// original), and a sweep of every contour and point action over an outline
// with empty, one-point and coincident-point contours. Every undo must give
// the layer's project form back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/outlinecontours.h"
#include "geometry/rasteroracle.h"
#include "outlineactionsfixture.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using namespace vf::test;

// Each test puts a hand-made outline into a glyph with Prepare or takes a glyph of the font with
// LayerOf, sets the selection, runs one or more actions and compares the points, the selection and
// the bytes of ProjectForm. The form taken before an action is the reference for the undo, so it
// has to be read before the action runs. ExpectUndoRedo ends with the action in effect again, and
// tests that go on afterwards build on that state. Undo steps pile up in fManager, so they must be
// taken back newest first.
class ContourActionsTest : public OutlineActionsFixture {};


// Corners of a 200 unit square at the even indexes and the middles of its sides at the odd ones.
// All points are on the curve and no two are equal, so a point list shows exactly which indexes it
// came from.
const std::vector<TPt> kOctagon = {{0, 0}, {100, 0}, {200, 0}, {200, 100}, {200, 200}, {100, 200}, {0, 200}, {0, 100}};

// Lets an expected contour be written as indexes into kOctagon. They must lie in 0 to 7, since the
// access is not checked.
std::vector<TPt> OctagonPoints(const std::vector<int>& aIndexes) {
  std::vector<TPt> r;
  for (int i : aIndexes) r.push_back(kOctagon[static_cast<size_t>(i)]);
  return r;
}

// --- split and join

TEST_F(ContourActionsTest, SplittingAnEightPointContourAtTwoAndFive) {
  TGlyphLayerMaster& layer = Prepare("space", Contours(ContourOf(kOctagon)));
  // Point 5 is selected before point 2, and the expected pieces do not depend on that order.
  SelectPoints(layer, {{0, 5}, {0, 2}});
  const std::vector<uint8_t> before = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineGeneric>(TActionType::atOutlineSplitContours));
  ASSERT_EQ(layer.Outline().Elements().Count(), 2);
  // Both cut points end up in both pieces, so 8 points become 6 + 4 = 10. Joining at the same two
  // points shares none: it gives 6 + 2.
  EXPECT_EQ(PointsText(PointsOf(layer, 0)), PointsText(OctagonPoints({0, 1, 2, 5, 6, 7})));
  EXPECT_EQ(PointsText(PointsOf(layer, 1)), PointsText(OctagonPoints({2, 3, 4, 5})));
  EXPECT_EQ(SelectedElementsOf(layer), (std::vector<int32_t>{0, 1}));
  ExpectUndoRedo(layer, before);
}

// A join links the two selected points and also links one neighbour of each. For the two squares,
// 100,100 meets 200,100 and the neighbours 100,0 and 200,0 meet, which gives one contour of 8
// points. If 100,0 is off the curve, the neighbours 0,100 and 300,100 are linked instead. The "o"
// behind a point in the texts marks it as off the curve.
TEST_F(ContourActionsTest, JoiningFollowsTheOnCurveNeighbours) {
  struct TJoinCase {
    const char* Name;
    std::vector<TPt> First, Second;  // Second empty: both points on the first contour
    std::vector<std::pair<int32_t, int32_t>> Points;
    std::vector<std::string> Result;  // the contours after the join; empty: unchanged
  } cases[] = {
      {"one contour gives two", kOctagon, {}, {{0, 2}, {0, 5}},
       {PointsText(OctagonPoints({0, 1, 2, 5, 6, 7})), PointsText(OctagonPoints({3, 4}))}},
      {"two contours give one",
       {{0, 0}, {0, 100}, {100, 100}, {100, 0}},
       {{200, 0}, {200, 100}, {300, 100}, {300, 0}},
       {{0, 2}, {1, 1}},
       {"0,0 0,100 100,100 200,100 300,100 300,0 200,0 100,0 "}},
      // The nearer pair has an off-curve point: the other pair is cut.
      {"an off-curve neighbour uses the other pair",
       {{0, 0}, {0, 100}, {100, 100}, {100, 0, false}},
       {{200, 0}, {200, 100}, {300, 100}, {300, 0}},
       {{0, 2}, {1, 1}},
       {"0,0 0,100 300,100 300,0 200,0 200,100 100,100 100,0o "}},
      {"off-curve neighbours on both sides change nothing",
       {{0, 0}, {0, 100, false}, {100, 100}, {100, 0, false}},
       {{200, 0}, {200, 100}, {300, 100}, {300, 0}},
       {{0, 2}, {1, 1}},
       {}},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty Second is passed on as a null contour, so the first case works on a single contour.
    TGlyphLayerMaster& layer =
        Prepare("space", Contours(ContourOf(c.First), c.Second.empty() ? nullptr : ContourOf(c.Second)));
    SelectPoints(layer, c.Points);
    const std::vector<uint8_t> before = ProjectForm(layer);
    // The action reports success even when no pair of neighbours can be used. Only the unchanged
    // form shows that nothing was joined.
    ASSERT_TRUE(RunAction<TActionOutlineGeneric>(TActionType::atOutlineJoinContours));
    if (c.Result.empty()) {
      EXPECT_EQ(ProjectForm(layer), before);
      // A layer that was left alone also keeps its two selected points.
      EXPECT_EQ(layer.GetSelection().PointSelection().Count(), 2);
    } else {
      std::vector<std::string> got;
      for (int32_t e = 0; e < layer.Outline().Elements().Count(); ++e) got.push_back(PointsText(PointsOf(layer, e)));
      EXPECT_EQ(got, c.Result);
      // The selection is the last element alone. When one contour gives two, that is the piece
      // made of points 3 and 4.
      EXPECT_EQ(SelectedElementsOf(layer), (std::vector<int32_t>{layer.Outline().Elements().Count() - 1}));
    }
    ExpectUndoRedo(layer, before);
  }
}

TEST_F(ContourActionsTest, JoinAndSplitSkipTheLayerUnlessTwoPointsAreSelected) {
  TGlyphLayerMaster& layer = Prepare("space", Contours(ContourOf(kOctagon)));
  // One layer serves all four runs, which works because each of them must leave it as it was.
  for (TActionType type : {TActionType::atOutlineJoinContours, TActionType::atOutlineSplitContours})
    for (const auto& points : {std::vector<std::pair<int32_t, int32_t>>{{0, 1}},
                               std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 3}, {0, 5}}}) {
      SelectPoints(layer, points);
      const std::vector<uint8_t> before = ProjectForm(layer);
      ASSERT_TRUE(RunAction<TActionOutlineGeneric>(type));
      EXPECT_EQ(ProjectForm(layer), before);
      EXPECT_EQ(layer.GetSelection().PointSelection().Count(), static_cast<int32_t>(points.size()));
    }
}

// --- boolean operations

TEST_F(ContourActionsTest, BooleanOperationsOnSquaresAndAComponentGlyphMatchFontTools) {
  // The expected values follow from two squares of 100 x 100 = 10000 that overlap in 50 x 50 =
  // 2500: the union is 20000 - 2500 = 17500, the intersection 2500 and the exclusion 20000 - 2 *
  // 2500 = 15000.
  struct TBooleanCase {
    // Each case has a glyph of its own, so that all results stand side by side in the one exported
    // font.
    const char* Glyph;
    TMSIOperation Operation;
    int32_t Contours;  // -1: not checked
    std::string Peer;  // area and box by fontTools
  } cases[] = {
      {"space", TMSIOperation::opUnion, 1, "17500.0 0 0 150 150"},
      {"nonbreakingspace", TMSIOperation::opIntersection, 1, "2500.0 50 50 100 100"},
      {"uni2002", TMSIOperation::opExclusion, -1, "15000.0 0 0 150 150"},
  };
  // One form per case in the order of the cases, needed when the undo steps are taken back at the
  // end.
  std::vector<std::vector<uint8_t>> before;
  std::vector<std::string> ids;
  for (const TBooleanCase& c : cases) {
    TGlyphLayerMaster& layer = Prepare(c.Glyph, Contours(SquareContour(0, 0, 100), SquareContour(50, 50, 100)));
    before.push_back(ProjectForm(layer));
    ASSERT_TRUE(RunAction<TActionOutlineContoursOperation>(
        TActionType::atOutlineOutlineContoursOperation,
        [&](TActionOutlineContoursOperation& a) { a.fOperation = c.Operation; }));
    if (c.Contours >= 0) {
      EXPECT_EQ(layer.Outline().Elements().Count(), c.Contours) << c.Glyph;
    }
    // The result is the selection.
    EXPECT_EQ(static_cast<int32_t>(SelectedElementsOf(layer).size()), layer.Outline().Elements().Count()) << c.Glyph;
    // The peer script is given glyph indexes and starts each output line with one.
    ids.push_back(std::to_string(GlyphNamed(c.Glyph)));
  }
  // A composite: its components are decomposed first, and A and its acute
  // do not overlap, so the union keeps the filled area and the box.
  const int aacute = GlyphNamed("Aacute");
  TGlyphLayerMaster& composite = LayerOf(aacute);
  const std::vector<uint8_t> compositeBefore = ProjectForm(composite);
  SelectGlyphs({aacute});
  // With an empty selection every element takes part, here both components.
  composite.GetSelection().Clear();
  // No operation is set, so this runs with the action's default, and the comparison below expects
  // that to be a union.
  ASSERT_TRUE(RunAction<TActionOutlineContoursOperation>(TActionType::atOutlineOutlineContoursOperation));
  EXPECT_FALSE(composite.Outline().HasComposites());
  EXPECT_GT(composite.Outline().Elements().Count(), 0);
  // Added after the three cases, so the composite's measurements are the fourth line of the
  // output.
  ids.push_back(std::to_string(aacute));

  const test::TScratch scratch("contouractions_boolean");
  const std::string path = scratch.fPath + "/boolean.ttf";
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(FontOf(), options, nullptr).ExportToFile(path);
  std::vector<std::string> args{path};
  args.insert(args.end(), ids.begin(), ids.end());
  // The loop below pairs output lines with cases by position, so the script has to answer in the
  // order of its arguments.
  const test::TProcessResult peer = test::RunPython(test::FixtureText("glyph_area_bounds.py"), args);
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream lines(peer.Output);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string line;
    std::getline(lines, line);
    // The whole line is compared as text, including the form of the numbers, such as "17500.0".
    EXPECT_EQ(line, ids[i] + " " + cases[i].Peer) << cases[i].Glyph;
  }
  std::string united;
  std::getline(lines, united);
  // The reference is measured in the font file on disk, because the glyph in the loaded font has
  // already been changed. The same glyph index is used for both.
  const test::TProcessResult original =
      test::RunPython(test::FixtureText("glyph_area_bounds.py"), {kOutlineActionsFont, std::to_string(aacute)});
  ASSERT_EQ(original.ExitCode, 0) << original.Errors;
  std::istringstream unitedFields(united), originalFields(original.Output);
  // The fields are the glyph index, the area and the four sides of the box. The area may differ by
  // 0.2 percent, for example 1000 in 500000, and the other fields by 1.
  for (int field = 0; field < 6; ++field) {
    double got = 0, expected = 0;
    ASSERT_TRUE(unitedFields >> got) << united;
    ASSERT_TRUE(originalFields >> expected) << original.Output;
    EXPECT_NEAR(got, expected, field == 1 ? expected * 0.002 : 1) << "field " << field;
  }
  // The composite was changed last, so its step comes off first.
  fManager->PerformUndo();
  EXPECT_EQ(ProjectForm(composite), compositeBefore);
  // Counts down from the last case to the first, against the order in which they ran. The test
  // before the decrement makes the unsigned index end at 0 and not wrap.
  for (size_t i = std::size(cases); i-- > 0;) {
    fManager->PerformUndo();
    EXPECT_EQ(ProjectForm(LayerOf(cases[i].Glyph)), before[i]) << cases[i].Glyph;
  }
}

// "a" with two overlapping squares left alone and two overlapping new
// rectangles (cubic, as the rectangle tool draws them) selected, as
// elements or by their points: only the rectangles are united, every other
// contour keeps its points and the selection is the union alone. With
// nothing selected every element takes part.
TEST_F(ContourActionsTest, OnlyTheSelectedContoursAreCombinedAndTheOthersStayAsTheyWere) {
  // Counted before anything is added. All later indexes start from this number.
  const int32_t own = LayerOf("a").Outline().Elements().Count();
  ASSERT_GT(own, 0);
  // Four corner points, 300 units on each side, in a cubic contour, unlike the quadratic outline
  // of the font around it.
  auto rectangle = [](double aLeft, double aBottom) {
    return ContourOf({{aLeft, aBottom}, {aLeft, aBottom + 300}, {aLeft + 300, aBottom + 300}, {aLeft + 300, aBottom}},
                     TBezierCurve::bcCubicCFF);
  };
  // The order fixes the element indexes: the squares become own and own + 1, the rectangles own +
  // 2 and own + 3.
  std::vector<std::unique_ptr<TContour>> added;
  added.push_back(SquareContour(1500, 0, 200));
  added.push_back(SquareContour(1600, 100, 200));
  added.push_back(rectangle(-700, 500));
  added.push_back(rectangle(-600, 400));
  // With the last argument true the glyph keeps its own contours in front of the added ones.
  TGlyphLayerMaster& layer = Prepare("a", std::move(added), true);
  const int32_t first = own + 2;  // the first rectangle
  std::vector<std::string> kept;
  // The points of every contour that must come through untouched, the squares included.
  for (int32_t e = 0; e < first; ++e) kept.push_back(PointsText(PointsOf(layer, e)));
  const std::vector<uint8_t> before = ProjectForm(layer);

  // The same union is run twice from the same starting outline, once for each way of selecting the
  // rectangles.
  for (const bool byPoints : {false, true}) {
    SCOPED_TRACE(byPoints ? "points selected" : "elements selected");
    TGlyphLayerSelection& selection = layer.GetSelection();
    selection.Clear();
    // The mode has to match the kind of selection that is added below.
    selection.SetSelectionMode(byPoints ? TElementSelectionMode::smPoint : TElementSelectionMode::smElement);
    for (int32_t e = first; e < first + 2; ++e)
      if (byPoints)
        for (int32_t p = 0; p < 4; ++p) selection.AddPointSelection(e, p);
      else
        selection.AddElementSelection(e);
    ASSERT_TRUE(RunAction<TActionOutlineContoursOperation>(TActionType::atOutlineOutlineContoursOperation));
    // The own + 2 contours in front stay and two rectangles become one, so the count drops from
    // own + 4 to own + 3.
    ASSERT_EQ(layer.Outline().Elements().Count(), first + 1);
    for (int32_t e = 0; e < first; ++e) EXPECT_EQ(PointsText(PointsOf(layer, e)), kept[static_cast<size_t>(e)]) << e;
    // Each rectangle has one corner inside the other. Those two go and two crossings come in: 4 +
    // 4 - 2 + 2 = 8.
    EXPECT_EQ(PointsOf(layer, first).size(), 8u);
    EXPECT_EQ(SelectedElementsOf(layer), (std::vector<int32_t>{first}));
    ExpectUndoRedo(layer, before);
    // ExpectUndoRedo has left the union in place, so one more undo is needed before the next
    // round.
    fManager->PerformUndo();
    ASSERT_EQ(ProjectForm(layer), before);
  }

  // Nothing selected: the squares are united too, "a" keeps its contours.
  for (const TElementSelectionMode mode : {TElementSelectionMode::smElement, TElementSelectionMode::smPoint}) {
    layer.GetSelection().Clear();
    layer.GetSelection().SetSelectionMode(mode);
    ASSERT_TRUE(RunAction<TActionOutlineContoursOperation>(TActionType::atOutlineOutlineContoursOperation));
    // The two squares give one contour and the two rectangles another, on top of the glyph's own.
    ASSERT_EQ(layer.Outline().Elements().Count(), own + 2);
    for (int32_t e = 0; e < own; ++e) EXPECT_EQ(PointsText(PointsOf(layer, e)), kept[static_cast<size_t>(e)]) << e;
    EXPECT_EQ(static_cast<int32_t>(SelectedElementsOf(layer).size()), own + 2);
    fManager->PerformUndo();
    ASSERT_EQ(ProjectForm(layer), before);
  }
}

// --- curves, first point, direction, open contours

TEST_F(ContourActionsTest, ConvertingWithNothingSelectedConvertsAllAndKeepsThemSelected) {
  TGlyphLayerMaster& layer = LayerOf("o");
  SelectGlyphs({GlyphNamed("o")});
  layer.GetSelection().Clear();
  const std::vector<uint8_t> before = ProjectForm(layer);
  // Built by hand so that the action is still there to be asked for its name once the target curve
  // is set.
  std::unique_ptr<TActionBase> action =
      fManager->CreateAction(TActionType::atOutlineConvertCurves, TSelectionTarget::stActiveLayer);
  // The cast to a reference throws if the type creates another class, which fails the test at this
  // line.
  auto& convert = dynamic_cast<TActionOutlineConvertCurves&>(*action);
  convert.fConvertTo = TBezierCurve::bcCubicCFF;
  EXPECT_EQ(convert.GetName(), "Curves to Cubic");
  ASSERT_TRUE(fManager->PerformSelectionAction(*action));
  TOutlineElements& elements = layer.Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e)
    EXPECT_EQ(elements[e]->AsPath()->Contour().BezierCurve(), TBezierCurve::bcCubicCFF) << e;
  // Nothing was selected before, yet both contours of "o" are selected afterwards.
  EXPECT_EQ(SelectedElementsOf(layer), (std::vector<int32_t>{0, 1}));
  ExpectUndoRedo(layer, before);
}

TEST_F(ContourActionsTest, FirstPointRotatesAndTheCurrentFirstIsAFullTurn) {
  TGlyphLayerMaster& layer = Prepare("space", Contours(ContourOf(kOctagon), SquareContour(300, 0, 50)));
  // Points 3 of the first contour and 0 (already first) of the second.
  SelectPoints(layer, {{0, 5}, {0, 3}, {1, 0}});
  const std::vector<uint8_t> before = ProjectForm(layer);
  const std::vector<TPt> square = PointsOf(layer, 1);
  ASSERT_TRUE(RunAction<TActionOutlineChangeFirstPoint>(TActionType::atOutlineFirstPoint));
  // Points 5 and 3 of the contour are both selected. The lower index becomes the first point,
  // although 5 was selected first.
  EXPECT_EQ(PointsText(PointsOf(layer, 0)), PointsText(OctagonPoints({3, 4, 5, 6, 7, 0, 1, 2})));
  EXPECT_EQ(PointsText(PointsOf(layer, 1)), PointsText(square));
  const TPointSelection& selection = layer.GetSelection().PointSelection();
  // Three selected points become two, one for each contour, and each sits on the new first point.
  ASSERT_EQ(selection.Count(), 2);
  EXPECT_EQ(selection.PointIndex(0), 0);
  EXPECT_EQ(selection.PointIndex(1), 0);
  ExpectUndoRedo(layer, before);
}

TEST_F(ContourActionsTest, ReversingAndTogglingTwiceRestore) {
  TGlyphLayerMaster& layer = LayerOf("o");
  SelectGlyphs({GlyphNamed("o")});
  const std::vector<uint8_t> before = ProjectForm(layer);
  const std::vector<TPt> outer = PointsOf(layer, 0);
  // In point mode the contours of the selected points toggle: both here.
  SelectPoints(layer, {{0, 1}, {1, 2}});
  // The action reads the selection according to this mode. It is set back to elements below,
  // before a contour is selected as an element.
  layer.SetSelectionMode(TElementSelectionMode::smPoint);
  ASSERT_TRUE(RunAction<TActionOutlineToggleOpenContours>(TActionType::atOutlineToggleOpenContours));
  EXPECT_FALSE(layer.Outline().Elements()[0]->AsPath()->Contour().Closed());
  EXPECT_FALSE(layer.Outline().Elements()[1]->AsPath()->Contour().Closed());
  ASSERT_TRUE(RunAction<TActionOutlineToggleOpenContours>(TActionType::atOutlineToggleOpenContours));
  // The form was taken before any point was selected, so it must not depend on the selection.
  EXPECT_EQ(ProjectForm(layer), before);
  layer.SetSelectionMode(TElementSelectionMode::smElement);

  layer.GetSelection().Clear();
  layer.GetSelection().AddElementSelection(0);
  ASSERT_TRUE(RunAction<TActionOutlineContoursDirection>(TActionType::atOutlineContoursDirection));
  EXPECT_NE(PointsText(PointsOf(layer, 0)), PointsText(outer));
  // Kept because two reversals follow each other: the first undo has to stop at this state and
  // only the second reaches the original.
  const std::vector<uint8_t> reversed = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineContoursDirection>(TActionType::atOutlineContoursDirection));
  EXPECT_EQ(ProjectForm(layer), before);
  fManager->PerformUndo();
  EXPECT_EQ(ProjectForm(layer), reversed);
  fManager->PerformUndo();
  EXPECT_EQ(ProjectForm(layer), before);
}

TEST_F(ContourActionsTest, CorrectingDirectionsWithNothingWrongSelectsNothing) {
  TGlyphLayerMaster& layer = LayerOf("o");
  SelectGlyphs({GlyphNamed("o")});
  const std::vector<uint8_t> before = ProjectForm(layer);
  // Success is reported although the contours of "o" already run the right way and nothing
  // changes.
  ASSERT_TRUE(RunAction<TActionOutlineGeneric>(TActionType::atOutlineValidationCorrectContourDirections));
  EXPECT_EQ(ProjectForm(layer), before);
  EXPECT_TRUE(SelectedElementsOf(layer).empty());
}

TEST_F(ContourActionsTest, DecomposingWithNothingSelectedSelectsTheNewPaths) {
  TGlyphLayerMaster& layer = LayerOf("Aacute");
  SelectGlyphs({GlyphNamed("Aacute")});
  layer.GetSelection().Clear();
  const std::vector<uint8_t> before = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineGeneric>(TActionType::atOutlineDecomposeComponents));
  TOutlineElements& elements = layer.Outline().Elements();
  EXPECT_FALSE(layer.Outline().HasComposites());
  // Each component is replaced by the elements of the glyph it refers to, so the counts of both
  // glyphs add up.
  EXPECT_EQ(elements.Count(), LayerOf("A").Outline().Elements().Count() + LayerOf("acute").Outline().Elements().Count());
  EXPECT_EQ(static_cast<int32_t>(SelectedElementsOf(layer).size()), elements.Count());
  ExpectUndoRedo(layer, before);
}

TEST_F(ContourActionsTest, SplittingAndMovingASegment) {
  TGlyphLayerMaster& layer = Prepare("space", Contours(SquareContour(0, 0, 100)));
  std::vector<uint8_t> before = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineContourSplitSegment>(TActionType::atOutlineContourSplitSegment,
                                                           [](TActionOutlineContourSplitSegment& a) {
                                                             // The point lies on the left side, between 0,0 and
                                                             // 0,100, so the new point is inserted at index 1.
                                                             a.fPos = {0, 40};
                                                             a.fMargin = 3;
                                                           }));
  EXPECT_EQ(PointsText(PointsOf(layer, 0)), "0,0 0,40 0,100 100,100 100,0 ");
  ASSERT_EQ(layer.GetSelection().PointSelection().Count(), 1);
  EXPECT_EQ(layer.GetSelection().PointSelection().PointIndex(0), 1);
  ExpectUndoRedo(layer, before);
  // The selection of the new point has to survive the undo and redo as well.
  EXPECT_EQ(layer.GetSelection().PointSelection().Count(), 1);

  // A new reference: the second action starts from the split contour with its five points, not
  // from the square.
  before = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineContourMoveSegment>(TActionType::atOutlineContourMoveSegment,
                                                          [](TActionOutlineContourMoveSegment& a) {
                                                            // The middle of the top side is dragged up by 30
                                                            // units. Only the fact of a change is checked, not
                                                            // the resulting points.
                                                            a.fPosStart = {50, 100};
                                                            a.fPosEnd = {50, 130};
                                                            a.fMargin = 3;
                                                          }));
  EXPECT_NE(ProjectForm(layer), before);
  ExpectUndoRedo(layer, before);
}

// --- knife

TEST_F(ContourActionsTest, KnifeThroughTheMiddleOfOGivesTwoPartsThatRasterizeAsTheOriginal) {
  TGlyphLayerMaster& layer = LayerOf("O");
  SelectGlyphs({GlyphNamed("O")});
  const std::vector<uint8_t> before = ProjectForm(layer);
  TOutlineContours original;
  // Copied before the cut, since the action replaces the contours in the layer.
  layer.Outline().Elements().CopyPathContours(original);
  const TDoubleRect box = layer.Outline().BoundingBox();
  // Rounded so that the cut runs along a whole unit.
  const double cut = std::round((box.Top + box.Bottom) / 2);
  ASSERT_TRUE(RunAction<TActionOutlineContourKnifeOperation>(
      TActionType::atOutlineContourKnifeOperation, [&](TActionOutlineContourKnifeOperation& a) {
        // The line starts and ends 50 units outside the glyph, so it crosses the outline
        // completely.
        a.fPosStart = {box.Left - 50, cut};
        a.fPosEnd = {box.Right + 50, cut};
      }));
  TOutlineElements& elements = layer.Outline().Elements();
  ASSERT_EQ(elements.Count(), 2);
  int above = 0, below = 0;
  for (int32_t e = 0; e < 2; ++e) {
    const TDoubleRect part = elements[e]->VisualBoundingBox();
    // In these rectangles Top is the smaller y and Bottom the larger one, so a part above the cut
    // has its Top at or over the line.
    above += part.Top >= cut - 1e-6;
    below += part.Bottom <= cut + 1e-6;
  }
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  TOutlineContours pieces;
  elements.CopyPathContours(pieces);
  test::TContourRefs a, b;
  for (int32_t i = 0; i < original.Count(); ++i) a.push_back(original[i]);
  for (int32_t i = 0; i < pieces.Count(); ++i) b.push_back(pieces[i]);
  test::TRaster ra, rb;
  test::RasterizePair(a, b, ra, rb);
  int differences = 0, filled = 0;
  for (int y = 0; y < ra.Height; ++y) {
    // The centre of row y lies at ra.Bottom + y + 0.5. Rows closer than 2 units to the cut are
    // left out: with a cut at 700 these are the four centres from 698.5 to 701.5.
    if (std::fabs(ra.Bottom + y + 0.5 - cut) < 2) continue;
    for (int x = 0; x < ra.Width; ++x) {
      filled += ra.At(x, y);
      differences += ra.At(x, y) != rb.At(x, y);
    }
  }
  // Without this lower limit two empty rasters would pass as equal.
  EXPECT_GT(filled, 100000);
  // Allows on average one differing pixel in every second row, for curves that were divided and
  // rounded.
  EXPECT_LE(differences, ra.Height / 2) << "of " << filled;
  ExpectUndoRedo(layer, before);
}

TEST_F(ContourActionsTest, KnifeRefusesCrossingContoursAndTakesComponentsAlong) {
  // The second square starts inside the first, so their outlines cross.
  TGlyphLayerMaster& crossing = Prepare("space", Contours(SquareContour(0, 0, 100), SquareContour(50, 50, 100)));
  const std::vector<uint8_t> before = ProjectForm(crossing);
  // The refusal does not show in the return value. It shows in the unchanged form and in the one
  // reported message.
  ASSERT_TRUE(RunAction<TActionOutlineContourKnifeOperation>(
      TActionType::atOutlineContourKnifeOperation, [](TActionOutlineContourKnifeOperation& a) {
        a.fPosStart = {-10, 75};
        a.fPosEnd = {200, 75};
      }));
  EXPECT_EQ(ProjectForm(crossing), before);
  EXPECT_EQ(fErrors, std::vector<std::string>{kKnifeIntersectingContoursMessage});
  EXPECT_NE(fErrors[0].find("[Error E8138]"), std::string::npos);

  // A composite glyph with a square of its own: the cut keeps only the pieces.
  TGlyphLayerMaster& hybrid = Prepare("Aacute", Contours(SquareContour(2000, 0, 100)), true);
  ASSERT_TRUE(hybrid.Outline().HasComposites());
  const std::vector<uint8_t> composite = ProjectForm(hybrid);
  ASSERT_TRUE(RunAction<TActionOutlineContourKnifeOperation>(
      TActionType::atOutlineContourKnifeOperation, [](TActionOutlineContourKnifeOperation& a) {
        // A vertical line through the middle of the square, which spans 2000 to 2100, and past it
        // at both ends.
        a.fPosStart = {2050, -50};
        a.fPosEnd = {2050, 150};
      }));
  EXPECT_FALSE(hybrid.Outline().HasComposites());
  // These are the two halves of the square. The line never touches the components, yet they are
  // gone too, so the undo has to bring them back.
  EXPECT_EQ(hybrid.Outline().Elements().Count(), 2);
  ExpectUndoRedo(hybrid, composite);
}

// --- outlines from outside fonts

// Every contour and point action over an outline holding an empty contour,
// a one-point contour and one with coincident points, with every point
// selected: each gives a result or leaves the layer alone, and undo gives
// the outline back.
TEST_F(ContourActionsTest, DegenerateContoursNeverBreakAnAction) {
  // An action that needs values of its own also needs a branch in the loop below. Without one it
  // runs with its defaults.
  const TActionType types[] = {
      TActionType::atOutlineDecomposeComponents, TActionType::atOutlineJoinContours,
      TActionType::atOutlineSplitContours, TActionType::atOutlineSplitSelfIntersectingContours,
      TActionType::atOutlineOptimizeContours, TActionType::atOutlineValidationAddOnCurveExtremes,
      TActionType::atOutlineValidationFixDuplicateKnots, TActionType::atOutlineValidationRemoveRedundantPoints,
      TActionType::atOutlineValidationRemoveDuplicateElements,
      TActionType::atOutlineValidationCorrectContourDirections,
      TActionType::atOutlineValidationRemoveMarginalElements, TActionType::atOutlineAddOverlap,
      TActionType::atOutlineOutlineContoursOperation, TActionType::atOutlineConvertCurves,
      TActionType::atOutlineFirstPoint, TActionType::atOutlineToggleOpenContours,
      TActionType::atOutlineContoursDirection, TActionType::atOutlineContourSplitSegment,
      TActionType::atOutlineContourMoveSegment, TActionType::atOutlineContourKnifeOperation,
      TActionType::atOutlineTransformPoints, TActionType::atOutlineAddPoints, TActionType::atOutlineDeletePoints,
      TActionType::atOutlineMovePoints, TActionType::atOutlineExtendCorner, TActionType::atOutlinePointsAlign,
      TActionType::atOutlinePointsDistribute};
  for (const TActionType type : types) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<std::unique_ptr<TContour>> contours;
    // The degenerate shapes in turn: no points, one point, neighbours in the same place including
    // an on-curve and off-curve pair at 0,100, and a cubic contour whose three points coincide.
    contours.push_back(ContourOf({}));
    contours.push_back(ContourOf({{40, 40}}));
    contours.push_back(ContourOf({{0, 0}, {0, 0}, {0, 100}, {0, 100, false}, {100, 100}, {100, 100}, {100, 0}}));
    contours.push_back(ContourOf({{10, 10}, {10, 10}, {10, 10}}, TBezierCurve::bcCubicCFF));
    TGlyphLayerMaster& layer = Prepare("space", std::move(contours));
    layer.GetSelection().SelectAllPoints();
    const std::vector<uint8_t> before = ProjectForm(layer);
    // The class is known only at run time here, so the action is created by type and the casts
    // below find out which values it takes.
    std::unique_ptr<TActionBase> action = fManager->CreateAction(type, TSelectionTarget::stActiveLayer);
    if (auto* knife = dynamic_cast<TActionOutlineContourKnifeOperation*>(action.get())) {
      knife->fPosStart = {-10, 50};
      knife->fPosEnd = {200, 50};
    } else if (auto* split = dynamic_cast<TActionOutlineContourSplitSegment*>(action.get())) {
      // Lies on the left side of the third contour, so there is a segment within the margin to
      // split.
      split->fPos = {0, 50};
      split->fMargin = 5;
    } else if (auto* move = dynamic_cast<TActionOutlineContourMoveSegment*>(action.get())) {
      move->fPosStart = {0, 50};
      move->fPosEnd = {-20, 50};
      move->fMargin = 5;
    } else if (auto* transform = dynamic_cast<TActionOutlineTransformPoints*>(action.get())) {
      // Only the last entry is not zero, so every point is mapped to 0,0 and the whole outline
      // collapses.
      transform->fMatrix = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    } else if (auto* movePoints = dynamic_cast<TActionOutlineMovePoints*>(action.get())) {
      movePoints->fOffset = {10, 10};
    }
    // The return value is ignored, since an action may also leave the layer alone. What counts is
    // that it does not throw.
    ASSERT_NO_THROW(fManager->PerformSelectionAction(*action));
    // An action that left no undo step has nothing to take back.
    if (fManager->UndoRedoRepeat().CanUndo()) {
      ASSERT_NO_THROW(fManager->PerformUndo());
      EXPECT_EQ(ProjectForm(layer), before);
    }
    // Emptied so that CanUndo answers for the next action alone and no step is undone on an
    // outline that has since been replaced.
    fManager->UndoRedoRepeat().Clear();
  }
}

}  // namespace
}  // namespace vf
