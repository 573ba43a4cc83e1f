// Point in contour against fontTools' PointInsidePen, contour in contour,
// crossings and touches, repeated places and distances.
#include <gtest/gtest.h>

#include <cmath>

#include "contourtesthelpers.h"
#include "geometry/polypolygon.h"
#include "glyphfixture.h"

namespace vf {
namespace {

using test::Fill;

std::unique_ptr<TContour> MakeContainedContour(const std::vector<test::TPt>& aPoints,
                               TBezierCurve aKind = TBezierCurve::bcQuadraticTTF) {
  auto c = std::make_unique<TContour>(aKind);
  Fill(*c, aPoints);
  return c;
}

// Per contour (even-odd), and for the glyph by both fill rules from the
// contours' own answers and directions, in quadratic and exact cubic form.
TEST(PointInContour, AgreesWithFontToolsOnDejaVuGlyphs) {
  const auto glyphs = test::LoadJudgedGlyphs();
  ASSERT_GE(glyphs.size(), 8u);
  int points = 0, nonZeroDiffers = 0;
  for (const auto& g : glyphs) {
    for (TBezierCurve kind : {TBezierCurve::bcQuadraticTTF, TBezierCurve::bcCubicCFF}) {
      std::vector<std::unique_ptr<TContour>> contours;
      std::vector<int> winding;
      for (const auto& source : g.Contours) {
        contours.push_back(std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF));
        contours.back()->Assign(*source);
        winding.push_back(source->TryGetContourDirection() == TContourDirection::cdClockwise ? 1 : -1);
        contours.back()->SetBezierCurve(kind, 0.5);
      }
      for (const auto& p : g.Points) {
        bool evenOdd = false;
        int sum = 0;
        for (size_t i = 0; i < contours.size(); ++i) {
          const bool inside = contours[i]->PointInContourInternally(p.Point);
          EXPECT_EQ(inside, p.InsideContour[i])
              << g.Name << " contour " << i << " at " << p.Point.X << " " << p.Point.Y;
          evenOdd = evenOdd != inside;
          sum += inside ? winding[i] : 0;
        }
        EXPECT_EQ(evenOdd, p.EvenOdd) << g.Name << " at " << p.Point.X << " " << p.Point.Y;
        EXPECT_EQ(sum != 0, p.NonZero) << g.Name << " at " << p.Point.X << " " << p.Point.Y;
        ++points;
        nonZeroDiffers += p.EvenOdd != p.NonZero;
      }
    }
  }
  EXPECT_GT(points, 2000);
  EXPECT_GT(nonZeroDiffers, 0);  // the fixture tells the two rules apart
}

TEST(PointInContour, LevelWithEdgesAndVertices) {
  // an L: the step at y = 50 is a horizontal edge level with the test point
  const auto ell = MakeContainedContour({{0, 0}, {0, 50}, {50, 50}, {50, 100}, {100, 100}, {100, 0}});
  EXPECT_TRUE(ell->PointInContourInternally({75, 50}));
  EXPECT_FALSE(ell->PointInContourInternally({25, 75}));
  EXPECT_TRUE(ell->PointInContourInternally({75, 75}));
  const auto diamond = MakeContainedContour({{0, 50}, {50, 100}, {100, 50}, {50, 0}});
  EXPECT_FALSE(diamond->PointInContourInternally({60, 100}));  // out of the box
  EXPECT_TRUE(diamond->PointInContourInternally({50, 50}));
  EXPECT_TRUE(diamond->PointInContourInternally({95, 50}));    // level with the left and right vertices
  EXPECT_FALSE(diamond->PointInContourInternally({2, 99}));
  // on the outline: not strictly inside, but inside with a margin
  const auto square = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_FALSE(square->PointInContourInternally({100, 40}));
  EXPECT_TRUE(square->PointInContour({100, 40}, 1));
  EXPECT_FALSE(square->PointInContour({102, 40}, 1));
}

TEST(ContourContainment, TouchingCrossingAndInside) {
  const auto square = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  // meeting at one corner only
  const auto neighbour = MakeContainedContour({{100, 100}, {100, 200}, {200, 200}, {200, 100}});
  TCoordinateList crossings, touches;
  EXPECT_FALSE(square->OverlapsWithContourInternaly(*neighbour, true, &crossings, &touches));
  EXPECT_TRUE(crossings.empty());
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0], (TCoordinatePoint{100, 100}));
  EXPECT_FALSE(neighbour->InContour(*square));
  const auto crossing = MakeContainedContour({{50, 50}, {50, 150}, {150, 150}, {150, 50}});
  EXPECT_TRUE(square->OverlapsWithContourInternaly(*crossing, true, &crossings, nullptr));
  EXPECT_EQ(crossings.size(), 2u);
  EXPECT_FALSE(crossing->InContour(*square));
  // A shared stretch of outline counts as a crossing: where two paths run
  // along each other, the meeting point cannot tell touching from crossing.
  const auto sharing = MakeContainedContour({{100, 0}, {100, 100}, {200, 100}, {200, 0}});
  EXPECT_TRUE(square->OverlapsWithContourInternaly(*sharing, false, nullptr, nullptr));
  // a diamond whose four corners touch the square: a midpoint is the test point
  const auto diamond = MakeContainedContour({{0, 50}, {50, 100}, {100, 50}, {50, 0}});
  touches.clear();
  EXPECT_FALSE(diamond->OverlapsWithContourInternaly(*square, false, nullptr, &touches));
  EXPECT_EQ(touches.size(), 4u);
  EXPECT_TRUE(diamond->InContour(*square));
  EXPECT_FALSE(square->InContour(*diamond));
  TCoordinatePoint test;
  ASSERT_TRUE(diamond->GetPointNotInList(touches, test));
  EXPECT_EQ(test, (TCoordinatePoint{25, 75}));
  const auto inner = MakeContainedContour({{20, 20}, {20, 40}, {40, 40}, {40, 20}});
  EXPECT_TRUE(inner->InContour(*square));
}

TEST(ContourContainment, SelfIntersection) {
  const auto eight = MakeContainedContour({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
  TCoordinateList crossings;
  EXPECT_TRUE(eight->SelfIntersecting(&crossings));
  ASSERT_EQ(crossings.size(), 1u);
  EXPECT_TRUE(crossings[0].IsEqual({50, 50}));
  const auto square = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_FALSE(square->SelfIntersecting(nullptr));
  const auto o = test::LoadJudgedGlyphs();
  for (const auto& g : o)
    for (const auto& c : g.Contours) EXPECT_FALSE(c->SelfIntersecting(nullptr)) << g.Name;
}

TEST(ContourContainment, EqualCoordinates) {
  // passes twice through (50, 50), rounded
  const auto twice = MakeContainedContour({{0, 0}, {50, 50.2}, {100, 0}, {100, 100}, {49.8, 50}, {0, 100}});
  TCoordinateList places;
  EXPECT_TRUE(twice->EqualCoordinates(&places));
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0], (TCoordinatePoint{50, 50}));
  // neighbours and the first with the last do not count
  EXPECT_FALSE(MakeContainedContour({{0, 0}, {0, 0}, {100, 0}, {100, 100}})->EqualCoordinates(nullptr));
  EXPECT_FALSE(MakeContainedContour({{0, 0}, {100, 0}, {100, 100}, {0, 0.2}})->EqualCoordinates(nullptr));
  // off-curve points do not count
  EXPECT_FALSE(MakeContainedContour({{0, 0}, {50, 50, false}, {100, 0}, {50, 50, false}})->EqualCoordinates(nullptr));
}

TEST(ContourContainment, DistanceBetweenContours) {
  const auto a = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  const auto b = MakeContainedContour({{130, 40}, {130, 100}, {200, 100}, {200, 40}});
  EXPECT_DOUBLE_EQ(a->DistanceBetweenContours(*b), 30);
  const auto c = MakeContainedContour({{130, 140}, {130, 200}, {200, 200}, {200, 140}});
  EXPECT_DOUBLE_EQ(a->DistanceBetweenContours(*c), std::hypot(30, 40));
  const auto single = MakeContainedContour({{500, 500}});
  EXPECT_EQ(a->DistanceBetweenContours(*single), -1);
  // curves are flattened to chords of about ten units
  const auto round = MakeContainedContour({{0, 0}, {0, 100, false}, {100, 100}, {100, 0, false}});
  TPolyPolyGon p;
  p.MinScale = 0.1;
  p.AddOutlines(*round, 0.1);
  EXPECT_EQ(p.NumberOfPolygons(), 1);
  EXPECT_GT(p.NumberOfPoints, 8);
  EXPECT_LT(p.NumberOfPoints, 70);
}

// One- and two-point, zero-area and coincident contours give defined answers.
TEST(ContourContainment, DegenerateInput) {
  const auto one = MakeContainedContour({{10, 10}});
  const auto two = MakeContainedContour({{0, 0}, {100, 100}});
  const auto flat = MakeContainedContour({{0, 0}, {50, 0}, {100, 0}});
  const auto square = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  for (const TContour* c : {one.get(), two.get(), flat.get()}) {
    EXPECT_FALSE(c->PointInContourInternally({10, 10}));
    EXPECT_FALSE(c->PointInContourInternally({50, 0}));
    EXPECT_FALSE(c->SelfIntersecting(nullptr) && c->Count() < 3);
    EXPECT_FALSE(square->InContour(*c));
    c->OverlapsWithContourInternaly(*square, true, nullptr, nullptr);
    c->InContour(*square);
  }
  EXPECT_FALSE(two->InContour(*one));
  // the same square twice: each lies on the other's outline, neither strictly inside
  const auto same = MakeContainedContour({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_FALSE(same->InContour(*square));
  const auto empty = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  EXPECT_FALSE(empty->PointInContourInternally({0, 0}));
  EXPECT_FALSE(empty->OverlapsWithContourInternaly(*square, true, nullptr, nullptr));
  TCoordinatePoint p;
  EXPECT_FALSE(empty->GetPointNotInList({}, p));
  EXPECT_EQ(empty->DistanceBetweenContours(*square), -1);
}

}  // namespace
}  // namespace vf
