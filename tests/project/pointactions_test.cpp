// The point actions on DejaVu Sans and on small hand-made outlines:
// transforms (exact, inexact and singular matrices), adding points on
// closed quadratic and cubic contours, deleting a whole contour, moving with
// forced rounding, aligning and distributing, and the captions of moving.
// Every undo must give the layer's project form back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "outlineactionsfixture.h"

namespace vf {
namespace {

using namespace vf::test;

class PointActionsTest : public OutlineActionsFixture {};

// Pairs of contour and point index, in the order the selection holds them. That order is not
// sorted, so a test expecting several points sorts first or compares only the number.
std::vector<std::pair<int32_t, int32_t>> SelectedPointsOf(TBaseGlyphLayer& aLayer) {
  std::vector<std::pair<int32_t, int32_t>> r;
  for (const auto& item : aLayer.GetSelection().PointSelection().Items()) r.emplace_back(item.ElementIndex, item.PointIndex);
  return r;
}

TEST_F(PointActionsTest, TransformsUndoExactlyAndASingularMatrixStoresTheOutline) {
  // Matrices are row by row: X' = m0·X + m1·Y + m2 and Y' = m3·X + m4·Y + m5, so "shift" adds 30
  // and -20. A rotation by 0.3 radians rounds, so its inverse would not return the exact bytes.
  // "singular" turns X into 0 for each selected point, and no inverse can recover it.
  struct TTransformCase {
    const char* Name;
    TCM Matrix;
    bool KeepsSelection;  // undone by the inverse matrix; the outline snapshot clears the selection
  } cases[] = {
      {"shift", {1, 0, 30, 0, 1, -20, 0, 0, 1}, true},
      {"double", {2, 0, 0, 0, 2, 0, 0, 0, 1}, true},
      {"rotate", {std::cos(0.3), -std::sin(0.3), 0, std::sin(0.3), std::cos(0.3), 0, 0, 0, 1}, false},
      {"singular", {0, 0, 0, 0, 1, 0, 0, 0, 1}, false},
  };
  const int o = GlyphNamed("o");
  TGlyphLayerMaster& layer = LayerOf(o);
  // The cases share one layer; each one ends undone, so the next starts from the original outline.
  for (const TTransformCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SelectGlyphs({o});
    // Selected again for each case because undoing from a snapshot leaves the selection empty.
    SelectPoints(layer, {{0, 0}, {0, 1}, {1, 3}});
    const std::vector<uint8_t> before = ProjectForm(layer);
    const std::vector<TPt> outer = PointsOf(layer, 0);
    ASSERT_TRUE(RunAction<TActionOutlineTransformPoints>(TActionType::atOutlineTransformPoints,
                                                         [&](TActionOutlineTransformPoints& a) { a.fMatrix = c.Matrix; }));
    const std::vector<TPt> moved = PointsOf(layer, 0);
    // Point 1 is selected and must match the matrix product; the tolerance is there for the
    // rotation's rounding.
    EXPECT_NEAR(moved[1].X, c.Matrix[0] * outer[1].X + c.Matrix[1] * outer[1].Y + c.Matrix[2], 1e-9);
    EXPECT_NEAR(moved[1].Y, c.Matrix[3] * outer[1].X + c.Matrix[4] * outer[1].Y + c.Matrix[5], 1e-9);
    // Point 2 of the same contour is not selected, so it has to keep its value exactly.
    EXPECT_EQ(moved[2].X, outer[2].X);
    fManager->PerformUndo();
    EXPECT_EQ(ProjectForm(layer), before);
    EXPECT_EQ(SelectedPointsOf(layer).size(), c.KeepsSelection ? 3u : 0u);
    fManager->PerformRedo();
    // For the last two cases the undo left nothing selected, so the redo must reach these points
    // without relying on the current selection.
    EXPECT_EQ(PointsText(PointsOf(layer, 0)), PointsText(moved));
    fManager->PerformUndo();
    EXPECT_EQ(ProjectForm(layer), before);
  }
  // No point selected: nothing moves.
  layer.GetSelection().Clear();
  const std::vector<uint8_t> before = ProjectForm(layer);
  ASSERT_TRUE(RunAction<TActionOutlineTransformPoints>(TActionType::atOutlineTransformPoints,
                                                       [](TActionOutlineTransformPoints& a) {
                                                         a.fMatrix = {2, 0, 5, 0, 2, 5, 0, 0, 1};
                                                       }));
  EXPECT_EQ(ProjectForm(layer), before);
}

TEST_F(PointActionsTest, AddingPointsAfterTheLastAndAtACubicControl) {
  // A closed quadratic square: after its last point the new one lies
  // halfway to the first.
  TGlyphLayerMaster& square = Prepare("space", Contours(SquareContour(0, 0, 100)));
  // Point 3 is (100,0) and the contour closes back to (0,0), so the new point belongs at (50,0),
  // appended at index 4.
  SelectPoints(square, {{0, 3}});
  std::vector<uint8_t> before = ProjectForm(square);
  ASSERT_TRUE(RunAction<TActionOutlineAddPointsGeneric>(TActionType::atOutlineAddPoints));
  EXPECT_EQ(PointsText(PointsOf(square, 0)), "0,0 0,100 100,100 100,0 50,0 ");
  // The selection moves from the old point to the new one.
  EXPECT_EQ(SelectedPointsOf(square), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}}));
  ExpectUndoRedo(square, before);
  // ExpectUndoRedo leaves the layer redone, so this checks that redo also brings back the new
  // point's selection.
  EXPECT_EQ(SelectedPointsOf(square), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}}));

  // The first control point of a cubic segment: the new on-curve point lies
  // halfway between the controls, and each control is doubled.
  TGlyphLayerMaster& cubic = Prepare(
      "nonbreakingspace",
      Contours(ContourOf({{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}}, TBezierCurve::bcCubicCFF)));
  // Point 1 is the off-curve (0,100), marked with an "o" in the text below. Its partner is
  // (100,100), hence the new point at (50,100).
  SelectPoints(cubic, {{0, 1}});
  before = ProjectForm(cubic);
  ASSERT_TRUE(RunAction<TActionOutlineAddPointsGeneric>(TActionType::atOutlineAddPoints));
  EXPECT_EQ(PointsText(PointsOf(cubic, 0)), "0,0 0,100o 0,100o 50,100 100,100o 100,100o 100,0 ");
  std::vector<std::pair<int32_t, int32_t>> selected = SelectedPointsOf(cubic);
  // The order in which the action selects points is not part of what is tested.
  std::sort(selected.begin(), selected.end());
  // Index 3 is the new on-curve point; 2 and 5 are the second copies of the two controls.
  EXPECT_EQ(selected, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, 3}, {0, 5}}));
  ExpectUndoRedo(cubic, before);
}

TEST_F(PointActionsTest, DeletingEveryPointOfAContourRemovesItAndUndoPutsItBack) {
  TGlyphLayerMaster& layer = LayerOf("o");
  SelectGlyphs({GlyphNamed("o")});
  const std::vector<uint8_t> before = ProjectForm(layer);
  // Kept because the inner contour moves from index 1 to 0 once the outer one is gone.
  const std::vector<TPt> inner = PointsOf(layer, 1);
  layer.GetSelection().Clear();
  // Selects the whole outer contour, which is what makes the action remove the contour itself and
  // not only its points.
  for (int32_t p = 0; p < static_cast<int32_t>(PointsOf(layer, 0).size()); ++p)
    layer.GetSelection().AddPointSelection(0, p);
  ASSERT_TRUE(RunAction<TActionOutlineDeletePoints>(TActionType::atOutlineDeletePoints));
  // The lines after this read contour 0 as the remaining one, so a wrong count stops the test.
  ASSERT_EQ(layer.Outline().Elements().Count(), 1);
  EXPECT_EQ(PointsText(PointsOf(layer, 0)), PointsText(inner));
  EXPECT_TRUE(SelectedPointsOf(layer).empty());
  ExpectUndoRedo(layer, before);
  // ExpectUndoRedo ended with the contour deleted. This undo returns it, along with the selection
  // of all its points, and makes `before` valid again for the second half.
  fManager->PerformUndo();
  EXPECT_EQ(SelectedPointsOf(layer).size(), PointsOf(layer, 0).size());

  // Some points of the inner contour, smartly: the contour stays and comes back.
  SelectPoints(layer, {{1, 2}, {1, 5}});
  ASSERT_TRUE(RunAction<TActionOutlineDeletePoints>(TActionType::atOutlineDeletePoints,
                                                    [](TActionOutlineDeletePoints& a) { a.fSmart = true; }));
  EXPECT_EQ(layer.Outline().Elements().Count(), 2);
  // Only an upper limit, so the test does not tie the smart deletion to an exact number of
  // remaining points.
  EXPECT_LT(PointsOf(layer, 1).size(), inner.size());
  ExpectUndoRedo(layer, before);
}

TEST_F(PointActionsTest, ForcedRoundingWithNothingSelectedMovesAllPointsByWholeUnits) {
  TGlyphLayerMaster& layer = LayerOf("B");
  SelectGlyphs({GlyphNamed("B")});
  // With nothing selected the move applies to all points of all contours.
  layer.GetSelection().Clear();
  const std::vector<uint8_t> before = ProjectForm(layer);
  // Taken before the move, one list per contour, because the layer is changed in place.
  std::vector<std::vector<TPt>> was;
  for (int32_t e = 0; e < layer.Outline().Elements().Count(); ++e) was.push_back(PointsOf(layer, e));
  ASSERT_TRUE(RunAction<TActionOutlineMovePoints>(TActionType::atOutlineMovePoints, [](TActionOutlineMovePoints& a) {
    a.fActions = {TPointAction::paSetForceRound};
    // 10.4 becomes 10. Cutting off the fraction of -3.5, or rounding it up, would give -3 and fail
    // the check on Y.
    a.fOffset = {10.4, -3.5};  // ties go to even: -4
  }));
  int32_t points = 0;
  for (int32_t e = 0; e < layer.Outline().Elements().Count(); ++e) {
    const std::vector<TPt> now = PointsOf(layer, e);
    // Stops here on a different size, since the loop below uses the same index in both lists.
    ASSERT_EQ(now.size(), was[static_cast<size_t>(e)].size());
    for (size_t p = 0; p < now.size(); ++p) {
      // Compared exactly, as whole-unit offsets leave no room for a tolerance.
      EXPECT_EQ(now[p].X, was[static_cast<size_t>(e)][p].X + 10) << e << ' ' << p;
      EXPECT_EQ(now[p].Y, was[static_cast<size_t>(e)][p].Y - 4) << e << ' ' << p;
      ++points;
    }
  }
  // The move leaves the points it chose by itself selected, so the selection must count as many as
  // were visited.
  EXPECT_EQ(static_cast<int32_t>(SelectedPointsOf(layer).size()), points);
  ExpectUndoRedo(layer, before);
}

TEST_F(PointActionsTest, AligningAndDistributing) {
  // The six points have different X up to index 3, then share X = 100, which gives one contour for
  // both the normal and the degenerate cases.
  TGlyphLayerMaster& layer =
      Prepare("space", Contours(ContourOf({{0, 0}, {10, 50}, {35, 100}, {100, 150}, {100, 60}, {100, 0}})));
  // Distribute picks which action runs; the field of the other one is left at {} and not read.
  // Aligning left moves X 10, 35 and 100 to 10 and keeps Y. Distributing X 0, 10, 35 and 100 keeps
  // the two ends and spaces the rest by 100/3; the points are listed out of order to show that
  // position counts, not selection order. Three points at X = 100 have a spacing of 0.
  struct TArrangeCase {
    const char* Name;
    std::vector<std::pair<int32_t, int32_t>> Points;
    bool Distribute;
    TAlignAction Align;
    TDistributeAction Direction;
    std::string Result;  // empty: unchanged
  } cases[] = {
      {"align left", {{0, 1}, {0, 2}, {0, 3}}, false, TAlignAction::aaAlignLeft, {}, "0,0 10,50 10,100 10,150 100,60 100,0 "},
      {"align top", {{0, 1}, {0, 2}}, false, TAlignAction::aaAlignTop, {}, "0,0 10,100 35,100 100,150 100,60 100,0 "},
      {"distribute across", {{0, 3}, {0, 0}, {0, 2}, {0, 1}}, true, {}, TDistributeAction::daHorizontally,
       "0,0 33.3333,50 66.6667,100 100,150 100,60 100,0 "},
      {"points on one X", {{0, 3}, {0, 5}, {0, 4}}, true, {}, TDistributeAction::daHorizontally, ""},
      // Fewer than two points would divide by n - 1: the layer stays.
      {"one point", {{0, 2}}, true, {}, TDistributeAction::daVertically, ""},
      {"no point", {}, true, {}, TDistributeAction::daVertically, ""},
  };
  for (const TArrangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SelectPoints(layer, c.Points);
    const std::vector<uint8_t> before = ProjectForm(layer);
    // Used when Result is empty, so those cases need not repeat the outline as it stood.
    const std::string was = PointsText(PointsOf(layer, 0));
    if (c.Distribute) {
      ASSERT_TRUE(RunAction<TActionOutlinePointsDistribute>(
          TActionType::atOutlinePointsDistribute,
          [&](TActionOutlinePointsDistribute& a) { a.fDistributeAction = c.Direction; }));
    } else {
      ASSERT_TRUE(RunAction<TActionOutlinePointsAlign>(TActionType::atOutlinePointsAlign,
                                                       [&](TActionOutlinePointsAlign& a) { a.fAlignAction = c.Align; }));
    }
    EXPECT_EQ(PointsText(PointsOf(layer, 0)), c.Result.empty() ? was : c.Result);
    if (c.Result.empty()) {
      // The text rounds coordinates (33.3333), so a small drift could go unseen there; the project
      // form shows it.
      EXPECT_EQ(ProjectForm(layer), before);
    }
    ExpectUndoRedo(layer, before);
    // ExpectUndoRedo leaves the result applied, and the expected texts all start from the
    // untouched contour.
    fManager->PerformUndo();
  }
}

TEST_F(PointActionsTest, CaptionsOfMovingPoints) {
  using A = TPointAction;
  // The rows pin which flags win: paKeepG1 beside paSetForceG1 brings back the plain caption,
  // off-curve beats on-curve when both are set, and a position flag such as paSetPosX next to
  // paSetOnCurve also gives the plain caption.
  struct TCaptionCase {
    TPointActions Actions;
    const char* Caption;
  } cases[] = {
      {{}, "Move Points"},
      {{A::paForceAlign}, "Smooth and Align Curves"},
      {{A::paSetForceG1}, "Smooth Curves"},
      {{A::paSetForceG1, A::paKeepG1}, "Move Points"},
      {{A::paSetOnCurve}, "On-Curve Points"},
      {{A::paSetOffCurve, A::paSetOnCurve}, "Off-Curve Points"},
      {{A::paSetOnCurve, A::paSetPosX}, "Move Points"},
  };
  for (const TCaptionCase& c : cases) {
    // The action is never run: its caption follows from fActions alone, so no outline or selection
    // is prepared.
    TActionOutlineMovePoints action(&FontOf(), TSelectionTarget::stActiveLayer, TActionType::atOutlineMovePoints);
    action.fActions = c.Actions;
    EXPECT_EQ(action.GetName(), c.Caption);
  }
}

}  // namespace
}  // namespace vf
