// The contour list of an outline: copies, boxes, SVG path, compatibility,
// containment pairs and the order of containers before contained contours.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "contourtesthelpers.h"
#include "fontdata/geometryhelpers.h"
#include "geometry/outlinecontours.h"
#include "glyphfixture.h"

namespace vf {
namespace {

using I = TLayerCompatibilityIssue;
using test::Fill;

TContour* AddSquare(TOutlineContours& o, double x, double y, double size,
                    TBezierCurve aKind = TBezierCurve::bcQuadraticTTF) {
  auto c = std::make_unique<TContour>(aKind);
  Fill(*c, {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
  return o.Add(std::move(c));
}

class TTestContourSelection : public IContourSelection {
public:
  void AddSelection(int32_t aContourIndex) override { Items.insert(aContourIndex); }
  std::set<int32_t> Items;
};

TEST(OutlineContours, CopiesAndConversion) {
  TOutlineContours o, copy;
  EXPECT_TRUE(o.AllBezierCurves(TBezierCurve::bcCubicCFF));  // empty
  AddSquare(o, 0, 0, 100, TBezierCurve::bcCubicCFF);
  AddSquare(o, 20, 20, 10);
  copy.Assign(o);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_NE(copy[0], o[0]);
  EXPECT_TRUE(copy[0]->Equals(*o[0]));
  EXPECT_EQ(copy[0]->BezierCurve(), TBezierCurve::bcCubicCFF);
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 2);
  copy.AddContours(copy);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_FALSE(o.AllBezierCurves(TBezierCurve::bcQuadraticTTF));
  o.SetAllBezierCurves(TBezierCurve::bcQuadraticTTF, 1);
  EXPECT_TRUE(o.AllBezierCurves(TBezierCurve::bcQuadraticTTF));
  o.TransMatrix({2, 0, 5, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(o.CalculateContourGlyfBoundings(), (TDoubleRect{5, 0, 205, 100}));
  EXPECT_THROW(o.CalculateGlyfBoundingBox(2), EArgumentOutOfRangeException);
  EXPECT_THROW(o.CalculateMinDistanceBetweenContours(-1), EArgumentOutOfRangeException);
}

TEST(OutlineContours, Compatibility) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<test::TPt>> Other;
    TBezierCurve SecondKind;
    bool SecondClosed;
    TInterpolationIssues Expected;
  };
  const std::vector<test::TPt> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const std::vector<test::TPt> curved{{0, 0}, {0, 10, false}, {10, 10}, {10, 0}};
  const std::vector<test::TPt> three{{0, 0}, {0, 10}, {10, 10}};
  const TCase cases[] = {
      {"same", {square, square}, TBezierCurve::bcQuadraticTTF, true, {}},
      {"count", {square}, TBezierCurve::bcQuadraticTTF, true, {I::lciOutlines}},
      // the point-count test over all pairs wins over the later kind test
      {"points", {three, square}, TBezierCurve::bcCubicCFF, true, {I::lciOutlines, I::lciOutlineContourMismatch}},
      {"nodes", {square, curved}, TBezierCurve::bcCubicCFF, true, {I::lciOutlineNodeType}},
      {"kind", {square, square}, TBezierCurve::bcCubicCFF, true, {I::lciOutlines, I::lciOutlineContourFlavour}},
      {"closed", {square, square}, TBezierCurve::bcQuadraticTTF, false, {I::lciOutlines}},
  };
  TOutlineContours mine;
  for (int i = 0; i < 2; ++i) {
    auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    Fill(*c, square);
    mine.Add(std::move(c));
  }
  for (const TCase& t : cases) {
    TOutlineContours other;
    for (size_t i = 0; i < t.Other.size(); ++i) {
      auto c = std::make_unique<TContour>(i == 1 ? t.SecondKind : TBezierCurve::bcQuadraticTTF);
      Fill(*c, t.Other[i]);
      if (i == 1) c->SetClosed(t.SecondClosed);
      other.Add(std::move(c));
    }
    EXPECT_EQ(mine.Compatible(other), t.Expected) << t.Name;
  }
}

TEST(OutlineContours, BoxesAndRanges) {
  TOutlineContours o;
  TDoubleRect box{1, 2, 3, 4};
  EXPECT_FALSE(o.VisualBoundingBoxRange(box, 0, 0));
  // contours of at most two points give no range box
  auto two = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  Fill(*two, {{-50, -50}, {-40, -40}});
  o.Add(std::move(two));
  EXPECT_FALSE(o.VisualBoundingBoxRange(box, 0, 0));
  EXPECT_EQ(box, (TDoubleRect{1, 2, 3, 4}));
  auto round = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  Fill(*round, {{0, 0}, {0, 100, false}, {100, 100}, {100, 0}});
  o.Add(std::move(round));
  EXPECT_TRUE(o.VisualBoundingBoxRange(box, 0, 0));
  EXPECT_EQ(box, (TDoubleRect{0, 0, 100, 100}));
  EXPECT_FALSE(o.VisualBoundingBoxRange(box, 1, 2));
  EXPECT_FALSE(o.VisualBoundingBoxRange(box, -1, 1));
  EXPECT_TRUE(o.VisualBoundingBoxRange(box, 1, 1));
  // the ink box counts the two-point contour, the range boxes do not
  EXPECT_EQ(o.CalculateContourVisualBoundings(), (TDoubleRect{-50, -50, 100, 100}));
  const TBoundingRects flat = o.CalcBoundings(0);
  EXPECT_EQ(flat.BoundingBoxRevSlanted, flat.BoundingBoxInk);
  EXPECT_EQ(flat.BoundingBoxPoint, (TDoubleRect{-50, -50, 100, 100}));
  EXPECT_EQ(flat.BoundingBoxOn, (TDoubleRect{-50, -50, 100, 100}));
  const TBoundingRects slanted = o.CalcBoundings(45);
  EXPECT_NE(slanted.BoundingBoxRevSlanted, slanted.BoundingBoxInk);
  EXPECT_NEAR(slanted.BoundingBoxRevSlanted.Width(), 200, 1e-6);  // the top moves by its height
  TDoubleRect skewed;
  EXPECT_TRUE(o.VisualBoundingBoxRangeSkewed(skewed, 1, 1, 0));
  EXPECT_EQ(skewed, box);
  EXPECT_TRUE(o.VisualBoundingBoxRangeSkewed(skewed, 1, 1, std::atan(1.0)));
  EXPECT_NEAR(DoubleRectCenterX(skewed), 50, 1e-6);  // about the centre of the box
  EXPECT_NEAR(skewed.Width(), 200, 1e-6);
  EXPECT_FALSE(o.VisualBoundingBoxRangeSkewed(skewed, 2, 1, 0.5));
}

TEST(OutlineContours, SvgPath) {
  TOutlineContours o;
  EXPECT_EQ(o.ToPath(true, ""), "<path d=\"\" />");
  AddSquare(o, 0, 0, 10);
  o.Add(std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF));  // empty: left out
  AddSquare(o, 20, 0, 10);
  EXPECT_EQ(o.ToPath(true, "fill=\"black\""),
            "<path d=\"M0 0l0 10 10 0 0-10-10 0 z M20 0l0 10 10 0 0-10-10 0 z\" fill=\"black\"/>");
}

TEST(ContourPairs, CountsMarksAndCertains) {
  TContour a(TBezierCurve::bcQuadraticTTF), b(TBezierCurve::bcQuadraticTTF), c(TBezierCurve::bcQuadraticTTF);
  TContourPairs pairs;
  pairs.AddPair(&a, &b, TContourMatch::cmThroughDir);
  pairs.AddPair(&a, &c, TContourMatch::cmThroughMaybe);
  pairs.FixCertains();  // no containment: the direction is not trusted
  EXPECT_EQ(pairs[0].fContourMatch, TContourMatch::cmThroughMaybe);
  pairs[0].fContourMatch = TContourMatch::cmThroughDir;
  pairs.AddPair(&b, &c, TContourMatch::cmInside);
  pairs.FixCertains();
  EXPECT_EQ(pairs[0].fContourMatch, TContourMatch::cmThroughDir);
  EXPECT_EQ(pairs[1].fContourMatch, TContourMatch::cmThroughFine);
  const TContourPairCount count = pairs.CountAsContour1(&a);
  EXPECT_EQ(count.CountSure, 2);
  EXPECT_EQ(count.CountMaybe, 0);
  EXPECT_TRUE(pairs.SecondContains(&c));
  EXPECT_FALSE(pairs.SecondContains(&a));
  pairs.MarkForRemovalFirstContains(&a);
  pairs.RemoveMarked();
  ASSERT_EQ(pairs.Count(), 1);
  EXPECT_EQ(pairs[0].fContour1, &b);
}

TEST(OutlineContours, ClassifyAndOrder) {
  TOutlineContours o;
  TContour* hole = AddSquare(o, 25, 25, 50);
  TContour* outer = AddSquare(o, 0, 0, 100);
  TContour* apart = AddSquare(o, 300, 0, 100);
  TContour* crossing = AddSquare(o, 350, 50, 100);
  TContourPairs pairs;
  TTestContourSelection selection;
  o.ClassifyContourPairs(pairs, &selection);
  ASSERT_EQ(pairs.Count(), 3);
  EXPECT_EQ(pairs[0].fContour1, hole);
  EXPECT_EQ(pairs[0].fContour2, outer);
  EXPECT_EQ(pairs[0].fContourMatch, TContourMatch::cmInside);
  // both crossing squares run clockwise, so both count as filled
  EXPECT_EQ(pairs[1].fContour1, crossing);
  EXPECT_EQ(pairs[1].fContourMatch, TContourMatch::cmThroughMaybe);
  EXPECT_EQ(pairs[2].fContour1, apart);
  EXPECT_EQ(selection.Items, (std::set<int32_t>{2, 3}));
  // The crossing pair contains each other and can never be placed: it follows the rest.
  o.OrderBySVG();
  ASSERT_EQ(o.Count(), 4);
  EXPECT_EQ(o[0], outer);
  EXPECT_EQ(o[1], hole);
  EXPECT_EQ(o[2], apart);
  EXPECT_EQ(o[3], crossing);
  EXPECT_DOUBLE_EQ(o.CalculateMinDistanceBetweenContours(0), std::hypot(25, 25));  // between vertices
}

struct TClassified {
  std::vector<TContourDirection> Directions;
  std::set<std::tuple<int, int, TContourMatch>> Pairs;  // contour indexes
};

TClassified Classify(const TOutlineContours& o) {
  TContourPairs pairs;
  o.ClassifyContourPairs(pairs, nullptr);
  TClassified r;
  for (int32_t i = 0; i < o.Count(); ++i) r.Directions.push_back(o[i]->ContourDirectionTmp());
  auto index = [&](const TContour* c) {
    for (int32_t i = 0; i < o.Count(); ++i)
      if (o[i] == c) return int(i);
    return -1;
  };
  for (int32_t k = 0; k < pairs.Count(); ++k)
    r.Pairs.insert({index(pairs[k].fContour1), index(pairs[k].fContour2), pairs[k].fContourMatch});
  return r;
}

// Real glyphs: the counters run against the outer contours and are told as
// holes, in quadratic form and converted to cubic (which reverses every
// contour). In "oo" (two overlapping o's: counter 0, outer 1, counter 2,
// outer 3) a filled contour crossing the other o's counter is a sure crossing,
// the two outers cross as filled contours confirmed by the containments, and
// the two crossing counters give no pair.
TEST(OutlineContours, HolesOfRealGlyphs) {
  using M = TContourMatch;
  const auto cw = TContourDirection::cdClockwise, ccw = TContourDirection::cdCounterClockwise;
  const std::map<std::string, TClassified> expected = {
      {"B", {{ccw, ccw, cw}, {{0, 2, M::cmInside}, {1, 2, M::cmInside}}}},
      {"eight", {{ccw, cw, ccw}, {{0, 1, M::cmInside}, {2, 1, M::cmInside}}}},
      {"a", {{ccw, cw}, {{0, 1, M::cmInside}}}},
      {"oo",
       {{ccw, cw, ccw, cw},
        {{0, 1, M::cmInside}, {2, 3, M::cmInside}, {1, 2, M::cmThroughDir}, {3, 0, M::cmThroughDir},
         {1, 3, M::cmThroughFine}, {3, 1, M::cmThroughFine}}}},
  };
  int seen = 0;
  for (const auto& g : test::LoadJudgedGlyphs()) {
    const auto it = expected.find(g.Name);
    if (it == expected.end()) continue;
    ++seen;
    TOutlineContours o;
    for (const auto& c : g.Contours) o.AddDuplicateFrom(*c);
    const TClassified quadratic = Classify(o);
    EXPECT_EQ(quadratic.Directions, it->second.Directions) << g.Name;
    EXPECT_EQ(quadratic.Pairs, it->second.Pairs) << g.Name;
    o.SetAllBezierCurves(TBezierCurve::bcCubicCFF, 0.5);
    const TClassified cubic = Classify(o);
    EXPECT_EQ(cubic.Pairs, it->second.Pairs) << g.Name << " (cubic)";
    for (size_t i = 0; i < cubic.Directions.size(); ++i)
      EXPECT_NE(cubic.Directions[i], quadratic.Directions[i]) << g.Name << " contour " << i;
  }
  EXPECT_EQ(seen, 4);
}

// An edit leaves the cached direction stale; classifying refreshes it.
TEST(OutlineContours, ClassifyingRefreshesDirections) {
  TOutlineContours o;
  AddSquare(o, 0, 0, 100);
  TContour* inner = AddSquare(o, 50, 50, 100);
  TContourPairs pairs;
  o.ClassifyContourPairs(pairs, nullptr);
  EXPECT_EQ(pairs[0].fContourMatch, TContourMatch::cmThroughMaybe);
  inner->ChangeDirection();
  EXPECT_EQ(inner->ContourDirectionTmp(), TContourDirection::cdClockwise);
  TContourPairs again;
  o.ClassifyContourPairs(again, nullptr);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again[0].fContour2, inner);
  EXPECT_EQ(again[0].fContourMatch, TContourMatch::cmThroughMaybe);  // no containment confirms it
}

// Real glyphs in their own and in reversed order: every container ends
// before what it contains. ("oo" is left out: its contours cross each other,
// and crossing contours keep their order behind the placed ones.)
TEST(OutlineContours, OrderBySVGOnRealGlyphs) {
  int containments = 0;
  for (const auto& g : test::LoadJudgedGlyphs())
    for (bool reversed : {false, true}) {
      if (g.Name == "oo") continue;
      TOutlineContours o;
      for (size_t k = 0; k < g.Contours.size(); ++k)
        o.AddDuplicateFrom(*g.Contours[reversed ? g.Contours.size() - 1 - k : k]);
      o.OrderBySVG();
      ASSERT_EQ(o.Count(), static_cast<int32_t>(g.Contours.size()));
      for (int32_t i = 0; i < o.Count(); ++i)
        for (int32_t j = 0; j < o.Count(); ++j)
          if (i != j && o[i]->InContour(*o[j])) {
            ++containments;
            EXPECT_LT(j, i) << g.Name;
          }
    }
  EXPECT_GT(containments, 10);
}

TEST(OutlineContours, DegenerateContoursEnd) {
  TOutlineContours o;
  AddSquare(o, 0, 0, 100);
  AddSquare(o, 0, 0, 100);  // the same square twice
  auto one = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  Fill(*one, {{50, 50}});
  o.Add(std::move(one));
  auto flat = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
  Fill(*flat, {{10, 10}, {20, 20}, {30, 30}});
  o.Add(std::move(flat));
  o.Add(std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF));
  TContourPairs pairs;
  o.ClassifyContourPairs(pairs, nullptr);
  o.OrderBySVG();
  EXPECT_EQ(o.Count(), 5);
  EXPECT_GE(o.CalculateMinDistanceBetweenContours(0), -1);
}

}  // namespace
}  // namespace vf
