// The outline's edits, checks, repairs and hit tests over its elements, and
// the masters of its component glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "testfont.h"

namespace vf::test {
namespace {

// Builds small outlines in a fresh TTestFont, mostly from squares and component members, runs
// outline operations on them and compares the resulting indexes, boxes and points with literal
// values. Contours and components share one element list in the order they were added, so the
// order of the building calls fixes the expected indexes. Findings come back through TIndexes or
// TPoints, the latter standing in for the caller's point selection. Several tests pair a check
// with its repair and then call again to see false once nothing is left to do.
class TPoints : public IPointSelection {
public:
  void Clear() override { fItems.clear(); }
  void AddSelection(int32_t aElementIndex, int32_t aPointIndex) override {
    const std::pair<int32_t, int32_t> p{aElementIndex, aPointIndex};
    // A pair already present is skipped, so Count gives distinct points even if an operation
    // reports one twice.
    if (std::find(fItems.begin(), fItems.end(), p) == fItems.end()) fItems.push_back(p);
  }
  // Pairs compare by element first, then by point: {0, 3} sorts before {1, 0}.
  void SortByIndex() override { std::sort(fItems.begin(), fItems.end()); }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  // There is no range check; aItem must lie between 0 and Count() - 1.
  int32_t PointIndex(int32_t aItem) const override { return fItems[aItem].second; }
  std::vector<std::pair<int32_t, int32_t>> fItems;
};

TDoubleRect Box(const TOutlineBase& aOutline, int32_t aIndex) { return aOutline.ElementVisualBoundingBox(aIndex); }

TEST(OutlineBase, ScalingPerContourKeepsEachCorner) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  Square(o, 300, 50, 10);
  // Each contour grows from its own corner, not from the outline's: the second one, 10 units wide
  // at 300, ends at 300 + 10 * 2 = 320 and 50 + 10 * 3 = 80.
  o.DoTransformScalePerContour(2, 3, TCornerKind::ckLeftBottom);
  EXPECT_EQ(Box(o, 0), (TDoubleRect{0, 0, 200, 300}));
  EXPECT_EQ(Box(o, 1), (TDoubleRect{300, 50, 320, 80}));
  // The first box is now 200 by 300 with its centre at (100, 150). Halved about that centre it
  // runs from 50 to 150 and from 75 to 225.
  o.DoTransformScalePerContour(0.5, 0.5, TCornerKind::ckMiddle);
  EXPECT_EQ(Box(o, 0), (TDoubleRect{50, 75, 150, 225}));
}

TEST(OutlineBase, RepairsOfDuplicatesSmallContoursAndComponents) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 100);
  TTestGlyph* empty = font.Add("empty");
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  Square(o, 0, 0, 100);
  AddMember(o, a, 10, 0);
  AddMember(o, a, 10, 0);
  TIndexes found;
  EXPECT_TRUE(o.CheckDuplicateContours(found));
  EXPECT_TRUE(o.CheckDuplicateCompositeGlyphs(found));
  // The contours are elements 0 and 1, the components 2 and 3. The later of each pair is reported,
  // and the second check adds to the list the first one filled.
  EXPECT_EQ(found.fItems, (std::vector<int32_t>{1, 3}));
  // Contours first; the duplicate component stays while a contour went.
  EXPECT_TRUE(o.RemoveDuplicateElements());
  EXPECT_EQ(o.NumberOfContours(), 1);
  EXPECT_EQ(o.NumberOfComponentsElements(), 2);
  // With the contours already unique, this call gets as far as the components.
  EXPECT_TRUE(o.RemoveDuplicateElements());
  EXPECT_EQ(o.NumberOfComponentsElements(), 1);
  EXPECT_FALSE(o.RemoveDuplicateElements());

  TContour& small = o.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  small.AddNewPointDouble(0, 0, true);
  small.AddNewPointDouble(5, 5, true);
  AddMember(o, empty);
  // The list still holds 1 and 3 from the duplicate checks.
  found.Clear();
  EXPECT_TRUE(o.NeedsRemoveContoursWithOneAndTwoPoints(found));
  EXPECT_EQ(found.fItems, (std::vector<int32_t>{2}));
  EXPECT_TRUE(o.CheckEmptyComposites(found));
  // There is no Clear before this check, yet the 2 is gone: it starts the list afresh, unlike the
  // check for duplicate components above.
  EXPECT_EQ(found.fItems, (std::vector<int32_t>{3}));
  EXPECT_TRUE(o.RemoveContoursWithOneAndTwoPoints());
  EXPECT_TRUE(o.RemoveEmptyComponents());
  EXPECT_FALSE(o.RemoveEmptyComponents());
  // The first square and one component of "a" remain.
  EXPECT_EQ(o.Elements().Count(), 2);
}

TEST(OutlineBase, UnsupportedComponentsBecomePathsAndPointMatchesOffsets) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 10);
  TOutlineBase& o = *font.Add("o")->fOutline;
  TCompositeMember& scaled = AddMember(o, a, 100, 0);
  // A glyf component stores its scale as a 2.14 fixed-point number, which ends just below 2, so
  // 2.5 cannot be kept in a component.
  scaled.xScale = 2.5;
  AddMember(o, a, 0, 0);
  const uint8_t hint[] = {0xB0, 0x01};
  // Gives the outline instructions, so that the conversion can be seen to drop them.
  o.InstructionStream().WriteBuffer(hint, sizeof hint);
  TIndexes found;
  EXPECT_TRUE(o.CheckScaledComponents(found));
  EXPECT_TRUE(o.ContainsScaledComponent());
  EXPECT_TRUE(o.ForceSupportedComponents());
  // Only the scaled member turned into a path; the plain one stays a component, which makes the
  // outline a mix of both.
  EXPECT_EQ(o.GlyphType(), TGlyphType::gtHybrid);
  EXPECT_EQ(o.Elements()[1]->ElementType(), TElementType::etPath);  // appended at the end
  // The member's offset and scale are worked into the points: x runs from 100 to 100 + 10 * 2.5 =
  // 125.
  EXPECT_EQ(Box(o, 1), (TDoubleRect{100, 0, 125, 10}));
  EXPECT_FALSE(o.HasHintingData());
  EXPECT_FALSE(o.ForceSupportedComponents());

  // Point 2 of the earlier path lies at (100, 0); point 3 of the member at (10, 0).
  TTestGlyph* b = font.Add("b");
  Square(*b->fOutline, 0, 0, 10);
  TOutlineBase& pm = *font.Add("pm")->fOutline;
  Square(pm, 0, -100, 100);
  TCompositeMember& m = AddMember(pm, b, 7, 7);
  // The member is now placed by its matched points, so the offset of 7, 7 must not survive the
  // conversion.
  m.AreXYValues = false;
  m.Match1 = 2;
  m.Match2 = 3;
  pm.FixAllNotAreXYValues();
  EXPECT_TRUE(m.AreXYValues);
  // The offset brings the member's point onto the earlier one: 100 - 10 = 90 across and 0 - 0 = 0
  // up.
  EXPECT_EQ(std::make_pair(m.offsetX, m.offsetY), std::make_pair(90.0, 0.0));
}

TEST(OutlineBase, PointsAndElementsInAreas) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 10);
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  AddMember(o, a, 500, 500);
  TContour area(TBezierCurve::bcQuadraticTTF);
  // A band from y 50 to y 150. It takes in the square's two upper corners, points 1 and 2, and
  // misses the component at 500.
  for (auto [x, y] : {std::pair{-10, 50}, {-10, 150}, {600, 150}, {600, 50}}) area.AddNewPointDouble(x, y, true);

  TPoints points;
  EXPECT_TRUE(o.PointsInContour(area, points));
  EXPECT_EQ(points.fItems, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}}));
  points.fItems.clear();
  // The normalised rectangle has no height, yet points 0 and 3 on y = 0 count as inside, so the
  // edges belong to it.
  EXPECT_TRUE(o.PointsInRectangle({100, 0, -1, 0}, points));  // normalised first
  EXPECT_EQ(points.fItems, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 3}}));
  EXPECT_FALSE(o.PointsInRectangle({20, 20, 30, 30}, points));
  EXPECT_TRUE(o.PointOnOutline({50, 100}, 1));
  // The centre lies 50 units from each side; being inside the shape is not being on its outline.
  EXPECT_FALSE(o.PointOnOutline({50, 50}, 1));

  TContour around(TBezierCurve::bcQuadraticTTF);
  for (auto [x, y] : {std::pair{-10, -10}, {-10, 200}, {200, 200}, {200, -10}}) around.AddNewPointDouble(x, y, true);
  TIndexes inside;
  EXPECT_TRUE(o.ElementsInContour(around, inside));
  EXPECT_EQ(inside.fItems, (std::vector<int32_t>{0}));
  // One element outside is enough for false, here the component at 500; deleting it below turns
  // the answer.
  EXPECT_FALSE(o.GlyphInContour(around));
  o.Elements().Delete(1);
  EXPECT_TRUE(o.GlyphInContour(around));
  // An outline without elements has nothing outside the contour, so it counts as inside.
  EXPECT_TRUE(font.Add("empty")->fOutline->GlyphInContour(around));
}

TEST(OutlineBase, ThicknessRedundantPointsAndDuplicateKnots) {
  TTestFont font;
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  // Each side moves outwards by 10, so 0 to 100 becomes -10 to 110 on both axes.
  o.ChangeThickness(10, 10);
  const TDoubleRect grown = o.BoundingBox();
  for (auto [got, want] : {std::pair{grown.Left, -10.0}, {grown.Top, -10.0}, {grown.Right, 110.0}, {grown.Bottom, 110.0}})
    EXPECT_NEAR(got, want, 1e-9);

  TOutlineBase& r = *font.Add("r")->fOutline;
  TContour& c = Square(r, 0, 0, 100);
  // The new point sits halfway along the straight side from (0, 0) to (0, 100), so dropping it
  // leaves the shape as it was.
  c.Insert(1, new TTrueTypePoint({0, 50}, true));
  // The lists come back holding this run's findings only.
  TPoints redundant, suspicious;
  redundant.AddSelection(5, 5), suspicious.AddSelection(6, 6);
  EXPECT_TRUE(r.CheckRedundantPoints(&redundant, &suspicious, false, false, 1, 1));
  EXPECT_EQ(redundant.fItems, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
  EXPECT_TRUE(suspicious.fItems.empty());
  EXPECT_TRUE(r.RemoveRedundantPoints(false, false, 1, 1));
  EXPECT_EQ(r.NumberOfPoints(), 4);

  TOutlineBase& k = *font.Add("k")->fOutline;
  TContour& q = k.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  // Points 1 and 2 are off-curve points at the same place, the duplicate knot to be found.
  for (auto [x, y, on] : {std::tuple{0, 0, true}, {0, 100, false}, {0, 100, false}, {100, 100, true}, {100, 0, true}})
    q.AddNewPointDouble(x, y, on);
  TPoints knots;
  knots.AddSelection(9, 9);
  EXPECT_TRUE(k.CheckDuplicateKnots(knots));
  // Stops the test here if the list is empty, as the next check reads its first entry.
  ASSERT_FALSE(knots.fItems.empty());
  EXPECT_EQ(knots.fItems[0].first, 0);  // the stale entry went
  EXPECT_TRUE(k.FixDuplicateKnots());
  EXPECT_FALSE(k.FixDuplicateKnots());
  EXPECT_FALSE(k.CheckDuplicateKnots(knots));
  // The list is emptied even when the check finds nothing.
  EXPECT_TRUE(knots.fItems.empty());
}

TEST(OutlineBase, ContourDirectionsByDepth) {
  TTestFont font;
  struct TCase {
    const char* Name;
    // ReverseInner flips the second square, and Overlap makes it cross the first instead of lying
    // within it. Wrong also decides the expected return values: empty means false from both the
    // check and the correction.
    bool Cubic, ReverseInner, Overlap;
    std::vector<int32_t> Wrong, Overlapping;
  } cases[] = {
      {"quadratic with a counter-clockwise hole", false, true, false, {}, {}},
      {"quadratic, hole running the outer way", false, false, false, {1}, {}},
      {"cubic contours run the other way", true, true, false, {0, 1}, {}},
      {"crossing contours get no verdict but are listed", false, false, true, {}, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutlineBase& o = *font.Add(c.Name)->fOutline;
    // Clockwise squares of on-curve points, of either curve kind.
    auto square = [&](double aX, double aY, double aSize) -> TContour& {
      TContour& q = o.Elements().AddPath(c.Cubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF)->Contour();
      for (auto [x, y] : {std::pair{aX, aY}, {aX, aY + aSize}, {aX + aSize, aY + aSize}, {aX + aSize, aY}})
        q.AddNewPointDouble(x, y, true);
      return q;
    };
    square(0, 0, 100);
    // The square at 50 reaches to 150 and crosses the first one; the one at 25 ends at 75 and lies
    // wholly inside it.
    TContour& inner = c.Overlap ? square(50, 50, 100) : square(25, 25, 50);
    if (c.ReverseInner) inner.ChangeDirection();
    // Element 2 is open and runs backwards, and no case lists it: open contours are not judged. It
    // stands at 500 so that it crosses nothing.
    TContour& open = Square(o, 500, 0, 10);
    open.SetClosed(false);
    open.ChangeDirection();
    TIndexes wrong, overlapping;
    // The result tells of wrong directions only; crossing contours alone fill the second list and
    // still give false.
    EXPECT_EQ(o.CheckContourDirection(wrong, &overlapping), !c.Wrong.empty());
    EXPECT_EQ(wrong.fItems, c.Wrong);
    EXPECT_EQ(overlapping.fItems, c.Overlapping);
    EXPECT_EQ(o.CorrectContourDirections(), !c.Wrong.empty());
    wrong.Clear();
    // After the correction no contour is wrong, and the list of overlaps may be left out.
    EXPECT_FALSE(o.CheckContourDirection(wrong, nullptr));
  }
}

TEST(OutlineBase, IntersectingElementsLeaveDuplicatesOut) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 100);
  TOutlineBase& o = *font.Add("o")->fOutline;
  Square(o, 0, 0, 100);
  Square(o, 50, 50, 100);
  Square(o, 50, 50, 100);  // a duplicate takes no part
  AddMember(o, a, 1000, 0);
  AddMember(o, a, 1050, 50);
  TIndexes elements, components;
  TCoordinateList contourPoints, componentPoints;
  EXPECT_TRUE(o.CheckIntersectingElements(elements, components, &contourPoints, &componentPoints));
  EXPECT_EQ(elements.fItems, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(components.fItems, (std::vector<int32_t>{3, 4}));
  // Squares 50 units apart both ways cross twice, here at (50, 100) and (100, 50). Counting the
  // duplicate too would give more points.
  EXPECT_EQ(contourPoints.size(), 2u);
  EXPECT_EQ(componentPoints.size(), 2u);
}

// The skewed boxes lean about the centre of the unskewed one.
TEST(OutlineBase, SkewedRangeBoxes) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  Square(*a->fOutline, 0, 0, 100);
  TOutlineBase& o = *font.Add("o")->fOutline;
  // Added before the contour, so element 0 is the component while contour 0 is the square.
  AddMember(o, a, 200, 0);
  Square(o, 0, 0, 100);
  const TDoubleRect skewed = o.VisualBoundingBoxSkewed(std::atan(0.5));
  // The box is 300 wide and 100 high. A slope of 0.5 adds 100 * 0.5 = 50, and the lean about the
  // centre spreads it evenly, from -25 to 325.
  EXPECT_NEAR(skewed.Right - skewed.Left, 350, 1e-6);
  EXPECT_NEAR((skewed.Left + skewed.Right) / 2, 150, 1e-6);
  EXPECT_NEAR(skewed.Bottom - skewed.Top, 100, 1e-6);
  TDoubleRect own{1, 2, 3, 4};
  EXPECT_TRUE(o.VisualBoundingBoxRangeSkewed(own, 0, 0, 0));  // the own contours only
  EXPECT_EQ(own, (TDoubleRect{0, 0, 100, 100}));
  // There is a single own contour, numbered 0, so the range from 1 to 1 is empty.
  EXPECT_FALSE(o.VisualBoundingBoxRangeSkewed(own, 1, 1, 0));
}

TEST(OutlineBase, MastersOfComponentGlyphs) {
  // Declared before the font, so that they are destroyed after the glyphs that point to them.
  TFontMaster regular(nullptr), bold(nullptr);
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  a->fMasters = {&regular, &bold};
  TTestGlyph* b = font.Add("b");
  b->fMasters = {&bold};
  TOutlineBase& o = *font.Add("o")->fOutline;
  AddMember(o, a);
  AddMember(o, b);
  TFontMasterReferenceList masters;
  o.CollectMasters(masters);
  // Bold belongs to both components but is listed once, after regular, which was met first.
  EXPECT_EQ(masters, (TFontMasterReferenceList{{&regular, &bold}}));

  TFontMasterReferenceList doomed;
  EXPECT_FALSE(o.NeedsSimplification(doomed, false));
  b->fStates.Include(TGlyphContainerState::gsDeletePending);
  EXPECT_TRUE(o.NeedsSimplification(doomed, false));
  // Only "b" is about to be deleted, so only its master is listed.
  EXPECT_EQ(doomed, (TFontMasterReferenceList{{&bold}}));
  EXPECT_TRUE(o.NeedsSimplification(doomed, true));
  // With the second argument true the list ends with two entries, although "a" is not pending
  // deletion. The count is fixed here, not the order.
  EXPECT_EQ(doomed.size(), 2u);
}

}  // namespace
}  // namespace vf::test
