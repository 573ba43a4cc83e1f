// Knife cuts across contours: pieces, overlapping contours and degenerate cut lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "contourtesthelpers.h"
#include "geometry/contourmsi.h"
#include "glyphfixture.h"
#include "rasteroracle.h"

namespace vf::test {
namespace {

using R = TCutThroughResult;

// The default order goes from (x, y) up to (x, y + h) first, clockwise with y pointing up. Passing
// false walks the other way round, so that a box inside a default one is a hole under the non-zero
// rule as well as under even-odd.
std::unique_ptr<TContour> Box(double x, double y, double w, double h, bool aClockwise = true) {
  auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  if (aClockwise) Fill(*c, {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
  else Fill(*c, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
  return c;
}

// Lets FilledArea measure a whole outline at once, with inner contours acting as holes; a single
// contour passed alone is measured as if nothing else were there.
TContourRefs RefsOf(const TOutlineContours& aContours) {
  TContourRefs refs;
  for (int32_t i = 0; i < aContours.Count(); ++i) refs.push_back(aContours[i]);
  return refs;
}

// Looks at off-curve points as well as on-curve ones, since a bad control point spoils the curve
// just as much. An outline without contours passes, so tests check the count or the area
// separately.
bool AllFinite(const TOutlineContours& aContours) {
  for (int32_t i = 0; i < aContours.Count(); ++i)
    for (int32_t k = 0; k < aContours[i]->Count(); ++k) {
      const TCoordinatePoint p = (*aContours[i])[k]->Coordinate;
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    }
  return true;
}

TEST(Knife, SquareFromOutsideToOutside) {
  TOutlineContours source;
  source.Add(Box(0, 0, 100, 100));
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  ASSERT_EQ(m.CutThroughContours(source, {TCoordinatePoint{-50, 30}, TCoordinatePoint{150, 30}}), R::ccrCutPerformed);
  ASSERT_EQ(m.OutlineContours.Count(), 2);
  // Each piece is part of the square closed by the cut segment: a 100 x 30 and a 100 x 70 rectangle.
  std::vector<int> areas;
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(m.OutlineContours[i]->Closed());
    // Two corners of the square plus the two crossings with its left and right sides, (0, 30) and
    // (100, 30).
    EXPECT_EQ(m.OutlineContours[i]->Count(), 4);
    areas.push_back(FilledArea({m.OutlineContours[i]}));
  }
  // Which piece comes first is not part of the contract, so the areas are sorted before they are
  // compared.
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 3000, 60);
  EXPECT_NEAR(areas[1], 7000, 60);
  EXPECT_EQ(source[0]->Count(), 4);  // the caller's contour is unchanged
}

TEST(Knife, CurvedContourKeepsItsShape) {
  // A quadratic circle cut off-centre: the two pieces together fill the circle.
  auto circle = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  // The circle has off-curve points only, 45 degrees apart. The implied on-curve points lie midway
  // between neighbours, at k * cos(22.5 degrees) from the centre, so k of about 108.24 puts them
  // at radius 100.
  const double k = 100 / std::cos(M_PI / 8);
  for (int i = 0; i < 8; ++i) {
    // The angle falls from step to step, which makes the circle clockwise like the default box.
    const double a = -M_PI / 8 - i * M_PI / 4;
    circle->AddNewPointDouble(k * std::cos(a), k * std::sin(a), false);
  }
  TOutlineContours source;
  source.Add(std::move(circle));
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  ASSERT_EQ(m.CutThroughContours(source, {TCoordinatePoint{-200, 20}, TCoordinatePoint{200, 45}}), R::ccrCutPerformed);
  ASSERT_EQ(m.OutlineContours.Count(), 2);
  EXPECT_TRUE(AllFinite(m.OutlineContours));
  const int whole = FilledArea(RefsOf(source));
  // The pieces are measured one by one and then added: if they overlapped, the sum would exceed
  // the whole, which a joint measurement could hide.
  EXPECT_NEAR(FilledArea({m.OutlineContours[0]}) + FilledArea({m.OutlineContours[1]}), whole, whole * 0.01);
}

TEST(Knife, MissingLineCopiesEveryContour) {
  TOutlineContours source;
  source.Add(Box(0, 0, 100, 100));
  source.Add(Box(200, 0, 50, 50));
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  // Both boxes end below y = 300, so nothing is crossed. The result list is still filled with
  // copies, and a caller can go on with OutlineContours as after a cut.
  EXPECT_EQ(m.CutThroughContours(source, {TCoordinatePoint{-50, 300}, TCoordinatePoint{400, 300}}),
            R::ccrNoIntersection);
  EXPECT_EQ(m.OutlineContours.Count(), 2);
  EXPECT_EQ(TOutlineContours().Count(), 0);
  TContourMSIManager empty(TBezierCurve::bcQuadraticTTF, 0);
  EXPECT_EQ(empty.CutThroughContours(TOutlineContours(), {TCoordinatePoint{0, 0}, TCoordinatePoint{1, 1}}),
            R::ccrNoIntersection);
}

// The line at y = 75 enters the first box at x = 0 and the second at 50, but leaves the first at
// 100 and the second at 150. With the spans interleaved like this the cut is refused, the result
// list stays empty and the source keeps both contours.
TEST(Knife, OverlappingContoursAreRefused) {
  TOutlineContours source;
  source.Add(Box(0, 0, 100, 100));
  source.Add(Box(50, 50, 100, 100));
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  EXPECT_EQ(m.CutThroughContours(source, {TCoordinatePoint{-50, 75}, TCoordinatePoint{250, 75}}),
            R::ccrOverlappingContours);
  EXPECT_EQ(m.OutlineContours.Count(), 0);
  EXPECT_EQ(source.Count(), 2);
}

// The line crosses the ring at x = 0, 100, 200 and 300. The cut segments 0 to 100 and 200 to 300
// join the outer and the inner contour, so each half is one C-shaped contour and the count is 2.
// The area is 300 * 300 - 100 * 100 = 80000.
TEST(Knife, RingCutAcrossKeepsItsArea) {
  TOutlineContours source;
  source.Add(Box(0, 0, 300, 300));
  source.Add(Box(100, 100, 100, 100, false));
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  ASSERT_EQ(m.CutThroughContours(source, {TCoordinatePoint{-10, 150}, TCoordinatePoint{310, 150}}),
            R::ccrCutPerformed);
  EXPECT_EQ(m.OutlineContours.Count(), 2);
  EXPECT_NEAR(FilledArea(RefsOf(m.OutlineContours)), 80000, 800);
}

TEST(Knife, SingleContourCut) {
  TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
  TContour one(TBezierCurve::bcQuadraticTTF);
  one.AddNewPointDouble(5, 5, true);
  // The only point lies right on the line, yet a contour of one point has no segment to cross.
  EXPECT_FALSE(m.CutThroughContour(one, {TCoordinatePoint{0, 0}, TCoordinatePoint{10, 10}}));
  auto square = Box(0, 0, 100, 100);
  EXPECT_TRUE(m.CutThroughContour(*square, {TCoordinatePoint{50, -10}, TCoordinatePoint{50, 110}}));
  EXPECT_EQ(m.OutlineContours.Count(), 2);
  // A line that misses the square cuts nothing and adds nothing.
  EXPECT_FALSE(m.CutThroughContour(*square, {TCoordinatePoint{150, -10}, TCoordinatePoint{150, 110}}));
  // Still the two pieces of the earlier cut: a failed call leaves the results already collected in
  // the manager alone.
  EXPECT_EQ(m.OutlineContours.Count(), 2);
}

// Real glyphs cut across their middle keep their filled area, or are refused
// as overlapping; every point stays finite.
TEST(Knife, RealGlyphsKeepTheirArea) {
  int cut = 0;
  for (const TJudgedGlyph& g : LoadJudgedGlyphs()) {
    SCOPED_TRACE(g.Name);
    TOutlineContours source;
    for (const auto& c : g.Contours) source.AddDuplicateFrom(*c);
    const TDoubleRect box = source.CalculateContourVisualBoundings();
    for (const double f : {0.37, 0.5, 0.61}) {
      // Top holds the smallest y and Bottom the largest, so f = 0.37 means 37 per cent of the way
      // up from the lowest point.
      const double y = box.Top + f * (box.Bottom - box.Top);
      TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
      // The line starts and ends 50 units outside the box, so no end falls inside the glyph. Its
      // rise of 7 keeps it from running along a horizontal edge.
      const R r = m.CutThroughContours(source, {TCoordinatePoint{box.Left - 50, y}, TCoordinatePoint{box.Right + 50, y + 7}});
      if (r == R::ccrOverlappingContours) continue;
      ASSERT_EQ(r, R::ccrCutPerformed);
      EXPECT_TRUE(AllFinite(m.OutlineContours));
      const int whole = FilledArea(RefsOf(source));
      EXPECT_NEAR(FilledArea(RefsOf(m.OutlineContours)), whole, whole * 0.01) << f;
      // A ring cut across turns two contours into two pieces, so the count may stay the same but
      // must not fall.
      EXPECT_GE(m.OutlineContours.Count(), source.Count());
      // The line runs across the whole glyph: each piece lies on one side of it.
      for (int32_t i = 0; i < m.OutlineContours.Count(); ++i) {
        const TContour& piece = *m.OutlineContours[i];
        bool above = false, below = false;
        for (int32_t k = 0; k < piece.Count(); ++k) {
          // A control point may lie beyond the cut line although its curve stays on one side, so
          // only on-curve points are judged.
          if (!piece[k]->OnCurve) continue;
          const TCoordinatePoint p = piece[k]->Coordinate;
          // The cross product of the line's direction (width + 100, 7) with the vector from its
          // start to p: positive above the line, negative below, 0 on it. With a width of 100, a
          // point at the middle and 3.5 above y gives 3.5 * 200 - 100 * 7 = 0. Cut points within
          // 1e-3 of zero count for neither side.
          const double side = (p.Y - y) * (box.Right - box.Left + 100) - (p.X - box.Left + 50) * 7;
          above = above || side > 1e-3;
          below = below || side < -1e-3;
        }
        EXPECT_FALSE(above && below) << "piece " << i << " at " << f;
      }
      ++cut;
    }
  }
  // Guards against passing with nothing tested, as when the fixture yields no glyphs or nearly
  // every cut is refused.
  EXPECT_GE(cut, 20);
}

// Degenerate cut lines give a defined result, finite points and no lost area.
TEST(Knife, DegenerateCutLines) {
  struct TCase {
    const char* Name;
    TLineDouble Line;
  };
  const TCase cases[] = {
      {"zero length inside", {TCoordinatePoint{50, 50}, TCoordinatePoint{50, 50}}},
      {"zero length on an edge", {TCoordinatePoint{0, 50}, TCoordinatePoint{0, 50}}},
      {"along an edge", {TCoordinatePoint{-20, 0}, TCoordinatePoint{120, 0}}},
      {"through two vertices", {TCoordinatePoint{-20, -20}, TCoordinatePoint{120, 120}}},
      {"through one vertex", {TCoordinatePoint{-20, 120}, TCoordinatePoint{20, 80}}},
      {"ending inside", {TCoordinatePoint{-20, 50}, TCoordinatePoint{50, 50}}},
      {"touching a vertex from outside", {TCoordinatePoint{-20, 120}, TCoordinatePoint{0, 100}}},
      {"through the zero-length segment", {TCoordinatePoint{50, -20}, TCoordinatePoint{50, 120}}},
      {"not a number", {TCoordinatePoint{NAN, 0}, TCoordinatePoint{50, 120}}},
      {"infinite", {TCoordinatePoint{-INFINITY, 50}, TCoordinatePoint{INFINITY, 50}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutlineContours source;
    source.Add(Box(0, 0, 100, 100))->InsertNewPointDouble(2, 50, 100, true);  // a repeated point: zero-length segments
    // Both inserts go to index 2, between the corners (0, 100) and (100, 100), so indexes 2 and 3
    // hold the same place. The case at x = 50 runs straight through it.
    source[0]->InsertNewPointDouble(2, 50, 100, true);
    TContourMSIManager m(TBezierCurve::bcQuadraticTTF, 0);
    const R r = m.CutThroughContours(source, c.Line);
    // A lone square cannot overlap another contour, so a refusal is wrong here. Which of the other
    // two results a line gives is left open.
    EXPECT_TRUE(r == R::ccrNoIntersection || r == R::ccrCutPerformed) << int(r);
    EXPECT_TRUE(AllFinite(m.OutlineContours));
    if (r == R::ccrNoIntersection) {
      EXPECT_EQ(m.OutlineContours.Count(), 1);
    }
    // Holds for both results: the pieces together, or the one uncut copy, must still fill 100 x
    // 100.
    EXPECT_NEAR(FilledArea(RefsOf(m.OutlineContours)), 10000, 200);
  }
}

}  // namespace
}  // namespace vf::test
