// Curve-kind conversion of whole contours and the compatibility tests.
#include <gtest/gtest.h>

#include "contourtesthelpers.h"
#include "geometry/curveconversion.h"
#include "glyphfixture.h"

namespace vf {
namespace {

using test::Fill;

constexpr double kKappa = 0.5522847498;

// A counter-clockwise cubic circle starting at its bottom.
void CubicCircle(TContour& c, double r) {
  const double k = kKappa * r;
  c.AddNewPointDouble(0, -r, true);
  c.AddCubic({{0, -r}, {k, -r}, {r, -k}, {r, 0}});
  c.AddCubic({{r, 0}, {r, k}, {k, r}, {0, r}});
  c.AddCubic({{0, r}, {-k, r}, {-r, k}, {-r, 0}});
  c.AddNewPointDouble(-r, -k, false);
  c.AddNewPointDouble(-k, -r, false);
}

TEST(ContourCompatibility, NodesFlavourAndAngles) {
  TContour square(TBezierCurve::bcQuadraticTTF), bigger(TBezierCurve::bcQuadraticTTF),
      turned(TBezierCurve::bcQuadraticTTF), curved(TBezierCurve::bcQuadraticTTF), cubic(TBezierCurve::bcCubicCFF);
  Fill(square, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  Fill(bigger, {{0, 0}, {0, 300}, {300, 300}, {300, 0}});
  // the square turned by 90 degrees about its centre, same start index
  Fill(turned, {{0, 100}, {100, 100}, {100, 0}, {0, 0}});
  Fill(curved, {{0, 0}, {0, 100, false}, {100, 100}, {100, 0}});
  Fill(cubic, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_TRUE(square.CompatibleNodes(bigger));
  EXPECT_FALSE(square.CompatibleNodes(curved));
  EXPECT_TRUE(square.CompatibleFlavour(curved));
  EXPECT_FALSE(square.CompatibleFlavour(cubic));
  EXPECT_TRUE(square.CompatibleAngles(bigger));
  EXPECT_FALSE(square.CompatibleAngles(turned));
  turned.AddNewPointDouble(0, 0, true);
  EXPECT_FALSE(square.CompatibleAngles(turned));  // point counts differ
}

TEST(ContourConversion, RoundTripKeepsDirectionAndStart) {
  TContour c(TBezierCurve::bcCubicCFF), original(TBezierCurve::bcCubicCFF);
  CubicCircle(c, 500);
  original.Assign(c);
  c.SetBezierCurve(TBezierCurve::bcCubicCFF, 1);
  EXPECT_TRUE(c.Equals(original));
  ASSERT_EQ(c.TryGetContourDirection(), TContourDirection::cdCounterClockwise);
  c.SetBezierCurve(TBezierCurve::bcQuadraticTTF, 1);
  EXPECT_EQ(c.BezierCurve(), TBezierCurve::bcQuadraticTTF);
  EXPECT_EQ(c.TryGetContourDirection(), TContourDirection::cdClockwise);
  EXPECT_EQ(c[0]->Coordinate, (TCoordinatePoint{0, -500}));
  EXPECT_TRUE(c[0]->OnCurve);
  EXPECT_LT(test::ShapeDistance(c, original), 1.05);
  c.SetBezierCurve(TBezierCurve::bcCubicCFF, 1);
  EXPECT_EQ(c.TryGetContourDirection(), TContourDirection::cdCounterClockwise);
  EXPECT_EQ(c[0]->Coordinate, (TCoordinatePoint{0, -500}));
  EXPECT_LT(test::ShapeDistance(c, original), 1.05);
}

// Every contour of the fixture glyphs: quadratic to cubic is exact, back to
// quadratic restores the shape, and each step reverses the direction.
TEST(ContourConversion, RealGlyphsRoundTrip) {
  for (const auto& g : test::LoadJudgedGlyphs())
    for (const auto& source : g.Contours) {
      TContour c(TBezierCurve::bcQuadraticTTF);
      c.Assign(*source);
      const TContourDirection d = c.TryGetContourDirection();
      c.SetBezierCurve(TBezierCurve::bcCubicCFF, 0.5);
      EXPECT_NE(c.TryGetContourDirection(), d) << g.Name;
      TContour cubic(TBezierCurve::bcCubicCFF);
      cubic.Assign(c);
      c.SetBezierCurve(TBezierCurve::bcQuadraticTTF, 0.5);
      EXPECT_EQ(c.TryGetContourDirection(), d) << g.Name;
      if (source == g.Contours.front()) {  // the shape measure is slow: one contour per glyph
        EXPECT_LT(test::ShapeDistance(cubic, *source), 1e-6) << g.Name;
        EXPECT_LT(test::ShapeDistance(c, *source), 0.55) << g.Name;
      }
      EXPECT_EQ(c[0]->Coordinate, (*source)[0]->Coordinate) << g.Name;
    }
}

TEST(ContourConversion, OpenContourStaysOpen) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {50, 100, false}, {100, 0}});
  c.SetClosed(false);
  c.SetBezierCurve(TBezierCurve::bcCubicCFF, 1);
  EXPECT_FALSE(c.Closed());
  EXPECT_EQ(c.Count(), 4);
}

// Two masters whose corresponding cubic needs 2 and 3 pieces both get 3.
TEST(ContourConversion, CompatibleAcrossMasters) {
  auto master = [](double r) {
    auto c = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
    const double k = kKappa * r;
    c->AddNewPointDouble(0, 0, true);
    c->AddCubic({{0, 0}, {0, k}, {r - k, r}, {r, r}});
    c->AddNewPointDouble(r, 0, true);
    return c;
  };
  auto small = master(200), large = master(400);
  ASSERT_EQ(QuadraticPieceCount({{0, 0}, {0, kKappa * 200}, {200 - kKappa * 200, 200}, {200, 200}}, 1), 2);
  TIntegerList pieces;
  small->CompatConvertToQuadraticInit(pieces, 1);
  large->CompatConvertToQuadraticInit(pieces, 1);
  EXPECT_EQ(pieces.ToCommaSeparated(), "3,1,1");
  small->CompatConvertToQuadraticApply(pieces, 1);
  large->CompatConvertToQuadraticApply(pieces, 1);
  EXPECT_EQ(small->BezierCurve(), TBezierCurve::bcQuadraticTTF);
  EXPECT_TRUE(small->CompatibleNodes(*large));
  EXPECT_EQ(small->Count(), 3 * 2 + 1 + 1);
  EXPECT_EQ(small->TryGetContourDirection(), TContourDirection::cdCounterClockwise);  // was clockwise
}

// The quadratic points go where the cubic ones lay when they fit, else in a
// new block; either way they are the same points, side by side in order. A
// contour holding a point handed in from outside always takes a new block.
TEST(ContourConversion, TheQuadraticPointsAreTheSameWhereverTheyGo) {
  const auto convert = [](double aRadius, bool aClosed, bool aForeign) {
    TContour c(TBezierCurve::bcCubicCFF);
    const double k = kKappa * aRadius;
    if (aForeign) {
      c.Add(new TTrueTypePoint({0, 0}, true));
    } else {
      c.AddNewPointDouble(0, 0, true);
    }
    c.AddCubic({{0, 0}, {0, k}, {aRadius - k, aRadius}, {aRadius, aRadius}});
    c.AddNewPointDouble(aRadius, 0, true);
    c.SetClosed(aClosed);
    TIntegerList pieces;
    c.CompatConvertToQuadraticInit(pieces, 1);
    c.CompatConvertToQuadraticApply(pieces, 1);
    std::vector<double> values;
    for (int32_t i = 0; i < c.Count(); ++i) {
      if (i > 0) {
        EXPECT_EQ(c[i], c[i - 1] + 1) << i;
      }
      values.insert(values.end(), {c[i]->Coordinate.X, c[i]->Coordinate.Y, c[i]->OnCurve ? 1.0 : 0.0});
    }
    return values;
  };
  // A small arc takes one piece (fewer points than the cubic), a big one several.
  for (const double radius : {20.0, 2000.0})
    for (const bool closed : {true, false}) {
      const std::vector<double> inPlace = convert(radius, closed, false);
      EXPECT_EQ(inPlace, convert(radius, closed, true)) << radius << closed;
      // The small arc takes fewer points than the cubic's four, the big one more.
      EXPECT_EQ(inPlace.size() <= 4 * 3, radius < 100) << radius << closed;
      if (closed) {  // the first point stays first
        EXPECT_EQ(inPlace[0], 0);
        EXPECT_EQ(inPlace[1], 0);
      }
    }
}

}  // namespace
}  // namespace vf
