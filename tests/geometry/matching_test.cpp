// Matching contours across masters: start points, directions and swapped contours.
#include <gtest/gtest.h>

#include <cmath>

#include "contourtesthelpers.h"
#include "geometry/outlinecontours.h"
#include "glyphfixture.h"

namespace vf::test {
namespace {

using I = TLayerCompatibilityIssueExtended;

std::unique_ptr<TContour> MakeMatchContour(const std::vector<TPt>& aPoints) {
  auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  Fill(*c, aPoints);
  return c;
}

// The corner order fixes the indexes the tests expect: 0 is (x, y), 1 is (x, y + h), 2 the
// opposite corner and 3 is (x + w, y).
std::unique_ptr<TContour> Rect(double x, double y, double w, double h) {
  return MakeMatchContour({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
}

std::unique_ptr<TContour> Copy(const TContour& aSource) {
  auto c = std::make_unique<TContour>(aSource.BezierCurve());
  c->Assign(aSource);
  return c;
}

TEST(Matching, SelfRotatedAndReversed) {
  const auto square = Rect(0, 0, 100, 100);
  const TComparedContours self = square->CompareEx(*square);
  EXPECT_TRUE(self.Valid);
  EXPECT_TRUE(self.SameDirection);
  EXPECT_EQ(self.StartIndex, 0);
  EXPECT_EQ(self.Score, 0);

  auto rotated = Copy(*square);
  rotated->SetFirstPoint(2);
  const TComparedContours r = square->CompareEx(*rotated);
  EXPECT_TRUE(r.Valid && r.SameDirection);
  // StartIndex counts in the contour passed in: rotated runs through the old corners 2, 3, 0, 1,
  // so the square's first corner sits at its index 2.
  EXPECT_EQ(r.StartIndex, 2);

  auto reversed = Copy(*square);
  reversed->ChangeDirection();
  const TComparedContours b = square->CompareEx(*reversed);
  EXPECT_TRUE(b.Valid);
  EXPECT_FALSE(b.SameDirection);
  EXPECT_NEAR(b.Score, 0, 1e-9);
  // Compares places instead of a fixed index, so the test does not depend on where ChangeDirection
  // leaves the first point.
  EXPECT_EQ((*reversed)[b.StartIndex]->Coordinate, (*square)[0]->Coordinate);
}

TEST(Matching, InvalidMappings) {
  const auto square = Rect(0, 0, 100, 100);
  EXPECT_FALSE(square->CompareEx(*Rect(0, 0, 100, 1.2)).Valid);  // narrower than 1.5 units
  // Three points against four here, then four points with other on-curve flags: neither can be
  // paired point by point, so the result is marked invalid instead of being scored.
  EXPECT_FALSE(square->CompareEx(*MakeMatchContour({{0, 0}, {0, 100}, {100, 100}})).Valid);
  EXPECT_FALSE(square->CompareEx(*MakeMatchContour({{0, 0}, {0, 100, false}, {100, 100}, {100, 0, false}})).Valid);
  EXPECT_FALSE(TContour(TBezierCurve::bcQuadraticTTF).CompareEx(*square).Valid);
  auto moved = Copy(*square);
  moved->MovePoints(10, 0);
  // Each of the four corners is 10 away from its partner, and the distances are summed to 40.
  // Contours with different point counts give -1, which no sum of distances can be.
  EXPECT_NEAR(TContour::MeasureContourDistance({}, *square, *moved, {}, {}), 40, 1e-9);
  EXPECT_EQ(TContour::MeasureContourDistance({}, *square, *MakeMatchContour({{0, 0}, {1, 1}}), {}, {}), -1);
}

TEST(Matching, RepeatedPointsGiveFiniteScores) {
  // The repeated points make segments of zero length, which have no direction; dividing by such a
  // length would turn the score into NaN.
  const auto a = MakeMatchContour({{0, 0}, {0, 100}, {0, 100}, {50, 100, false}, {100, 100}, {100, 100}, {100, 0}});
  auto b = Copy(*a);
  b->SetFirstPoint(2);
  b->MovePoints(5, -3);
  const TComparedContours c = a->CompareEx(*b);
  ASSERT_TRUE(c.Valid);
  EXPECT_TRUE(std::isfinite(c.Score));
  // After SetFirstPoint(2) the first point of a, (0, 0), stands at index 5 of b, and the move
  // takes it to (5, -3).
  EXPECT_EQ((*b)[c.StartIndex]->Coordinate.X, 5);
  TOutlineContours la, lb;
  la.AddDuplicateFrom(*a);
  lb.AddDuplicateFrom(*b);
  // The sets must be equal, so the shifted start is the only issue allowed, with no direction or
  // swap reported beside it.
  EXPECT_EQ(la.CompatibleExtended(lb), TInterpolationIssuesExtended{I::lciOutlineContourStart});
}

// A contour too small to compare (a dot under 1.5 units) says nothing about
// the order of the others, wherever it moved, while the others are still
// compared: two shapes exchanged around it are a swap.
TEST(Matching, TinyContourIsNoSwap) {
  auto outline = [](double aDotX, bool aExchange) {
    auto a = Rect(0, 0, 100, 100), b = Rect(300, 0, 200, 50);
    if (aExchange) std::swap(a, b);
    auto list = std::make_unique<TOutlineContours>();
    list->Add(std::move(a));
    // The dot keeps index 1 in both lists and only its place changes, from x = 150 between the
    // shapes to -400, left of both.
    list->Add(Rect(aDotX, 0, 1, 1));
    list->Add(std::move(b));
    return list;
  };
  EXPECT_TRUE(outline(150, false)->CompatibleExtended(*outline(-400, false)).Empty());
  EXPECT_EQ(outline(150, false)->CompatibleExtended(*outline(-400, true)),
            TInterpolationIssuesExtended{I::lciOutlineContourSwapped});
}

// Every contour of real glyphs, started elsewhere or reversed, is found again.
TEST(Matching, RealContoursRotatedAndReversed) {
  int checked = 0;
  for (const TJudgedGlyph& g : LoadJudgedGlyphs())
    for (const auto& c : g.Contours) {
      SCOPED_TRACE(g.Name);
      // Gives a start other than 0 that is still a valid index for any contour of two or more
      // points: 2 for 4 points, 5 for 12.
      const int32_t k = c->Count() / 3 + 1;
      auto rotated = Copy(*c);
      rotated->SetFirstPoint(k);
      const TComparedContours r = c->CompareEx(*rotated);
      EXPECT_TRUE(r.Valid && r.SameDirection);
      EXPECT_EQ((*rotated)[r.StartIndex]->Coordinate, (*c)[0]->Coordinate);
      EXPECT_NEAR(r.Score, 0, 1e-6);
      // Built from the rotated copy, so the match has to undo a new start and a new direction
      // together.
      auto reversed = Copy(*rotated);
      reversed->ChangeDirection();
      const TComparedContours b = c->CompareEx(*reversed);
      EXPECT_TRUE(b.Valid);
      EXPECT_FALSE(b.SameDirection);
      EXPECT_EQ((*reversed)[b.StartIndex]->Coordinate, (*c)[0]->Coordinate);
      ++checked;
    }
  EXPECT_GT(checked, 10);
}

TEST(Matching, OutlinesReportStartDirectionAndOrder) {
  auto master = [](bool aRotate, bool aReverse, bool aSwap) {
    auto list = std::make_unique<TOutlineContours>();
    auto a = Rect(0, 0, 100, 100), b = Rect(300, 0, 200, 50);
    // The rotation applies to the wide box and the reversal to the square before the swap, so each
    // flag changes the same shape wherever it ends up in the list.
    if (aRotate) b->SetFirstPoint(1);
    if (aReverse) a->ChangeDirection();
    if (aSwap) std::swap(a, b);
    list->Add(std::move(a));
    list->Add(std::move(b));
    list->TransMatrix({1, 0, 3, 0, 1, -2, 0, 0, 1});  // a slightly moved master
    return list;
  };
  auto base = master(false, false, false);
  (*base)[0]->RecommendedSwap = (*base)[1]->RecommendedChangeDirection = true;
  (*base)[1]->RecommendedStartPoint = 3;
  EXPECT_TRUE(base->CompatibleExtended(*master(false, false, false)).Empty());
  // The advice set by hand above must be gone: a comparison first resets what an earlier one
  // recommended.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_FALSE((*base)[i]->RecommendedSwap || (*base)[i]->RecommendedChangeDirection);
    EXPECT_EQ((*base)[i]->RecommendedStartPoint, 0);
  }
  EXPECT_EQ(base->CompatibleExtended(*master(true, false, false)), TInterpolationIssuesExtended{I::lciOutlineContourStart});
  // The other wide box runs through the corners 1, 2, 3, 0, so it holds the first corner of base
  // at its index 3. The recommended start counts in the other contour; counted in base it would be
  // 1.
  EXPECT_EQ((*base)[1]->RecommendedStartPoint, 3);
  // The second contour still starts elsewhere, but only the direction is reported. In the same way
  // a swap, tested next, hides both the direction and the start.
  EXPECT_EQ(base->CompatibleExtended(*master(true, true, false)),
            TInterpolationIssuesExtended{I::lciOutlineContourDirection});
  EXPECT_TRUE((*base)[0]->RecommendedChangeDirection);
  EXPECT_EQ(base->CompatibleExtended(*master(true, true, true)), TInterpolationIssuesExtended{I::lciOutlineContourSwapped});
  EXPECT_TRUE((*base)[0]->RecommendedSwap && (*base)[1]->RecommendedSwap);
}

}  // namespace
}  // namespace vf::test
