// The validation issues of a glyph layer: computed together on demand,
// dropped by outline changes, the validation parameters reaching the checks,
// and a failing check leaving a result that says it is incomplete.
#include <gtest/gtest.h>

#include "testlayers.h"

namespace vf::test {
namespace {

// Adds one closed contour of on-curve points; the first point is not repeated at the end. It
// writes straight to the element list, so the tests invalidate the issues themselves afterwards.
void AddPolygon(TOutlineBase& aOutline, std::initializer_list<TCoordinatePoint> aPoints) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (const TCoordinatePoint& p : aPoints) c.AddNewPointDouble(p.X, p.Y, true);
}

std::vector<int32_t> Indexes(const TElementSelection& aSelection) {
  std::vector<int32_t> r;
  for (const auto& item : aSelection.Items()) r.push_back(item.ElementIndex);
  return r;
}

// The declaration order matters: the glyph is made from the font and the layer from both, so
// moving a member up would use one that is not yet built.
struct OneGlyph {
  TLayerFont font;
  TLayerTestGlyph* glyph = font.Add("a");
  TGlyphLayerMaster& layer = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster());
};

// Restores the process-wide parameters a test changed.
struct ParametersGuard {
  // The copy is taken on construction and put back by the destructor, so the parameters return
  // even when a failed ASSERT leaves the test early.
  TValidationParameters saved = TOutlineIssues::ValidationParameters();
  ~ParametersGuard() { TOutlineIssues::SetValidationParameters(saved); }
};

TEST(OutlineIssues, AnEmptyOutlineHasNoIssues) {
  OneGlyph g;
  TOutlineIssues& issues = g.layer.Issues();
  EXPECT_FALSE(issues.Calculated());
  // Reading one list runs the checks. The state then says calculated even though nothing was
  // found, which keeps an empty result apart from one that was never computed.
  EXPECT_TRUE(issues.ContoursWrongDirection().Empty());
  EXPECT_TRUE(issues.Calculated());
  EXPECT_FALSE(issues.Incomplete());
  for (const TElementSelection* s :
       {&issues.IntersectingElements(), &issues.IntersectingComponents(), &issues.OneAndTwoPointsContours(),
        &issues.ContoursOverlapping(), &issues.DuplicateGlyphs(), &issues.EmptyComposites(),
        &issues.ScaledComponents(), &issues.DuplicateContours()})
    EXPECT_TRUE(s->Empty());
  for (const TPointSelection* s : {&issues.DuplicateKnots(), &issues.RedundantPoints(), &issues.SuspiciousPoints()})
    EXPECT_TRUE(s->Empty());
  for (const TCoordinateList* s : {&issues.IntersectingContoursPoints(), &issues.IntersectingComponentsPoints(),
                                   &issues.OffCurveExtremePoints()})
    EXPECT_TRUE(s->empty());
}

TEST(OutlineIssues, OneReadComputesEveryListAndAnOutlineChangeDropsThem) {
  OneGlyph g;
  TOutlineBase& o = g.layer.Outline();
  AddPolygon(o, {{0, 0}, {0, 500}, {500, 500}, {500, 0}});          // 0: clockwise, as TrueType wants
  AddPolygon(o, {{600, 0}, {1100, 0}, {1100, 500}, {600, 500}});    // 1: counter-clockwise
  AddPolygon(o, {{1200, 0}, {1300, 0}});                            // 2: two points, no verdict
  AddPolygon(o, {{0, 0}, {0, 500}, {500, 500}, {500, 0}});          // 3: a copy of 0
  AddPolygon(o, {{2000, 0}, {2000, 500}, {2500, 0}, {2500, 500}});  // 4: crosses itself
  g.layer.Issues().Invalidate();

  TOutlineIssues& issues = g.layer.Issues();
  EXPECT_EQ(Indexes(issues.OneAndTwoPointsContours()), std::vector<int32_t>{2});
  EXPECT_TRUE(issues.Calculated());
  EXPECT_TRUE(issues.ContoursWrongDirection().SelectionExists(1));
  EXPECT_FALSE(issues.ContoursWrongDirection().SelectionExists(0));
  EXPECT_FALSE(issues.ContoursWrongDirection().SelectionExists(2));
  EXPECT_FALSE(issues.DuplicateContours().Empty());
  // The edge from (2000, 500) to (2500, 0) crosses the closing edge from (2500, 500) to (2000, 0)
  // at (2250, 250).
  EXPECT_TRUE(issues.IntersectingElements().SelectionExists(4));
  ASSERT_FALSE(issues.IntersectingContoursPoints().empty());
  EXPECT_DOUBLE_EQ(issues.IntersectingContoursPoints()[0].X, 2250);

  // Unlike adding points by hand, moving the outline drops the issues without a call to
  // Invalidate. The next read computes them again and finds the same two-point contour.
  o.MoveOutline(10, 0);
  EXPECT_FALSE(issues.Calculated());
  EXPECT_EQ(Indexes(issues.OneAndTwoPointsContours()), std::vector<int32_t>{2});
}

// The overlap check costs more than the others together: it runs only for a
// reader of its lists.
TEST(OutlineIssues, TheOverlapListsAreComputedOnlyWhenOneOfThemIsRead) {
  OneGlyph g;
  TOutlineBase& o = g.layer.Outline();
  AddPolygon(o, {{0, 0}, {0, 500}, {500, 500}, {500, 0}});
  AddPolygon(o, {{2000, 0}, {2000, 500}, {2500, 0}, {2500, 500}});  // crosses itself
  g.layer.Issues().Invalidate();
  TOutlineIssues& issues = g.layer.Issues();
  EXPECT_TRUE(issues.ContoursWrongDirection().Empty() || !issues.ContoursWrongDirection().SelectionExists(0));
  // Two separate flags are kept, one for the overlap lists and one for the rest, so this read
  // leaves the second unset.
  EXPECT_TRUE(issues.Calculated());
  EXPECT_FALSE(issues.IntersectionsCalculated());
  EXPECT_EQ(Indexes(issues.IntersectingElements()), std::vector<int32_t>{1});
  EXPECT_TRUE(issues.IntersectionsCalculated());
  ASSERT_EQ(issues.IntersectingContoursPoints().size(), 1u);
  EXPECT_DOUBLE_EQ(issues.IntersectingContoursPoints()[0].X, 2250);
  o.MoveOutline(10, 0);
  EXPECT_FALSE(issues.Calculated());
  EXPECT_FALSE(issues.IntersectionsCalculated());
  // The reverse direction: reading an overlap list after the move computes just that group, with
  // the crossing at 2250 + 10 = 2260, and the other lists stay uncalculated.
  ASSERT_EQ(issues.IntersectingContoursPoints().size(), 1u);
  EXPECT_DOUBLE_EQ(issues.IntersectingContoursPoints()[0].X, 2260);
  EXPECT_FALSE(issues.Calculated());
  EXPECT_FALSE(issues.Incomplete());
}

TEST(OutlineIssues, TheRedundancyDistancesReachTheCheckForTheirOwnPointKind) {
  ParametersGuard guard;
  struct Case {
    double maxOn, maxOff;
    bool found;
  };
  // The distance of 0.6 lies between 0.2 and 0.8, so if the on-curve and off-curve limits were
  // mixed up, both expectations would flip.
  for (const Case c : {Case{0.8, 0.2, true}, Case{0.2, 0.8, false}}) {
    OneGlyph g;
    // The on-curve point 1 lies 0.6 units off the edge from 0 to 2.
    AddPolygon(g.layer.Outline(), {{0, 500}, {250, 500.6}, {500, 500}, {500, 0}, {0, 0}});
    TValidationParameters p;
    p.DiagonalRedundantOnCurvePointsDetection = true;
    p.MaximumRedundantOnCurvePointsDistance = c.maxOn;
    p.MaximumRedundantOffCurvePointsDistance = c.maxOff;
    TOutlineIssues::SetValidationParameters(p);
    // The parameters are read when the checks run, so a result from before the change has to be
    // dropped.
    g.layer.Issues().Invalidate();
    EXPECT_EQ(g.layer.Issues().RedundantPoints().PointSelectionExists(0, 1), c.found) << c.maxOn;
  }
}

// A component glyph whose outline cannot be read.
class TDamagedGlyph : public TLayerTestGlyph {
public:
  using TLayerTestGlyph::TLayerTestGlyph;
  // While the flag is set, a check that asks for this glyph's outline fails with an exception. It
  // starts cleared, so the glyph can be filled and added as a component first.
  TOutlineBase* MainOutline() override {
    if (fDamaged) throw EOutlineError("damaged member");
    return TLayerTestGlyph::MainOutline();
  }
  bool fDamaged = false;
};

TEST(OutlineIssues, AFailingCheckLeavesAResultMarkedIncompleteUntilTheNextChange) {
  OneGlyph g;
  // The index 1 is the place the glyph takes behind "a" in the font's list. The raw pointer is
  // kept because ownership moves to the font.
  auto owned = std::make_unique<TDamagedGlyph>(&g.font, 1, "b");
  TDamagedGlyph* member = owned.get();
  g.font.fGlyphs.push_back(std::move(owned));
  member->fLayers.AddMaster(g.font.fDesign.DefaultMaster());
  AddPolygon(member->fLayers[0].Outline(), {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  // The two points give element 0 a known issue, which the test looks for once the checks can
  // finish again.
  AddPolygon(g.layer.Outline(), {{0, 0}, {0, 500}});
  ASSERT_TRUE(g.layer.Outline().AddGlyphMember(member));
  g.layer.Issues().Invalidate();

  member->fDamaged = true;
  TOutlineIssues& issues = g.layer.Issues();
  // The exception reaches the first reader, but the result is still recorded as calculated and
  // incomplete. Later reads return what there is instead of throwing again.
  EXPECT_THROW(issues.DuplicateContours(), EOutlineError);
  EXPECT_TRUE(issues.Calculated());
  EXPECT_TRUE(issues.Incomplete());
  EXPECT_NO_THROW(issues.DuplicateContours());  // not rerun on every read

  member->fDamaged = false;
  // Clearing the damage alone would not bring a new result; the outline change drops the old one
  // together with its incomplete mark, and the next read runs the checks to their end.
  g.layer.Outline().MoveOutline(1, 0);
  EXPECT_FALSE(issues.Incomplete());
  EXPECT_EQ(Indexes(issues.OneAndTwoPointsContours()), std::vector<int32_t>{0});
  EXPECT_FALSE(issues.Incomplete());
}

}  // namespace
}  // namespace vf::test
