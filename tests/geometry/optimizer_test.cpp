// Polygon sets of flattened contours and the outline optimizer.
#include <gtest/gtest.h>

#include "contourtesthelpers.h"
#include "fontdata/geometryhelpers.h"
#include "geometry/intersecting.h"
#include "geometry/outlineoptimizer.h"
#include "geometry/polypolygon.h"
#include "glyphfixture.h"

namespace vf {
namespace {

using test::Fill;

TEST(PolyPolyGon, SquaresCurvesAndShortContours) {
  TPolyPolyGon p;
  TContour square(TBezierCurve::bcQuadraticTTF), one(TBezierCurve::bcQuadraticTTF),
      onOff(TBezierCurve::bcQuadraticTTF), offStart(TBezierCurve::bcQuadraticTTF);
  Fill(square, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  Fill(one, {{5, 5}});
  Fill(onOff, {{5, 5}, {50, 50, false}});
  // starts with an off-curve point after an on-curve last point: the first curve closes it
  Fill(offStart, {{0, 100, false}, {100, 100}, {100, 0}, {0, 0}});
  p.AddOutlines(square, 1);
  ASSERT_EQ(p.NumberOfPolygons(), 1);
  ASSERT_EQ(p.NumberOfPoints, 4);
  // device y grows downwards
  EXPECT_EQ(p.PolysArray[1], (TIntPoint{0, -100}));
  EXPECT_EQ(p.PolysArray[3], (TIntPoint{100, 0}));
  p.AddOutlines(one, 1);
  p.AddOutlines(onOff, 1);
  EXPECT_EQ(p.NumberOfPolygons(), 1);
  EXPECT_EQ(p.NumberOfPoints, 4);
  p.AddOutlines(offStart, 1);
  ASSERT_EQ(p.NumberOfPolygons(), 2);
  const int32_t curvePoints = p.PolyCountsArray[1];
  EXPECT_GT(curvePoints, 10);
  EXPECT_EQ(p.PolysArray[4], (TIntPoint{0, 0}));  // the pen starts at the last point
  EXPECT_NE(p.PolysArray[p.NumberOfPoints - 1], p.PolysArray[4]);
  p.CloseOutline();
  EXPECT_EQ(p.PolyCountsArray[1], curvePoints + 1);
  EXPECT_EQ(p.PolysArray.back(), p.PolysArray.front());
  p.Clear();
  EXPECT_EQ(p.NumberOfPolygons(), 0);
  EXPECT_EQ(p.FBufferSize, 0);
}

TEST(PolyPolyGon, RoundingTransformAndBounds) {
  TPolyPolyGon p;
  EXPECT_EQ(p.TransformPoint({10.4, 10.6}), (TCoordinatePoint{10, -11}));
  p.Scale = 2;
  p.Origin = {100, 500};
  p.OffsetX = 5;
  p.scale01 = p.scale10 = 1;  // swaps the axes
  EXPECT_EQ(p.TransformPoint({1, 20}), (TCoordinatePoint{100 + 2 * 25, 500 - 2 * 1}));
  // the bounds of a flattened curve agree with the curve's own box
  TContour round(TBezierCurve::bcQuadraticTTF);
  Fill(round, {{0, 0}, {0, 300, false}, {300, 300}, {300, 0, false}});
  round.MovePoints(0.3, 0.3);
  TPolyPolyGon b;
  const TDoubleRect box = b.CalculateBoundingRect(round), ink = round.CalculateVisualBoundingBox();
  EXPECT_TRUE(b.CalculateExactBounding);
  EXPECT_NEAR(box.Left, ink.Left, 0.05);
  EXPECT_NEAR(box.Top, ink.Top, 0.05);
  EXPECT_NEAR(box.Right, ink.Right, 0.05);
  EXPECT_NEAR(box.Bottom, ink.Bottom, 0.05);
  TContour empty(TBezierCurve::bcQuadraticTTF);
  EXPECT_EQ(b.CalculateBoundingRect(empty), (TDoubleRect{}));
}

// Non-finite and huge coordinates end the flattening (no endless subdivision).
TEST(PolyPolyGon, AbsurdCoordinatesEnd) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {1e300, 1e300, false}, {-1e300, 5}, {1.0 / 0.0, 0, false}});
  TPolyPolyGon p;
  p.AddOutlines(c, 1);
  EXPECT_LE(p.NumberOfPolygons(), 1);
  // The box still holds the on-curve points.
  const TDoubleRect box = p.CalculateBoundingRect(c);
  for (const TCoordinatePoint& on : {TCoordinatePoint{0, 0}, TCoordinatePoint{-1e300, 5}}) {
    EXPECT_LE(box.Left, on.X);
    EXPECT_GE(box.Right, on.X);
    EXPECT_LE(box.Top, on.Y);
    EXPECT_GE(box.Bottom, on.Y);
  }
}

// A circle of cubic arcs, each cut into three: the optimizer joins the pieces again.
TEST(OutlineOptimizer, JoinsSplitCubics) {
  constexpr double k = 0.5522847498 * 400;
  const TBezierCubic arcs[4] = {{{0, -400}, {k, -400}, {400, -k}, {400, 0}},
                                {{400, 0}, {400, k}, {k, 400}, {0, 400}},
                                {{0, 400}, {-k, 400}, {-400, k}, {-400, 0}},
                                {{-400, 0}, {-400, -k}, {-k, -400}, {0, -400}}};
  TContour c(TBezierCurve::bcCubicCFF), original(TBezierCurve::bcCubicCFF);
  c.AddNewCoordinatePoint(arcs[0].PointA, true);
  for (const TBezierCubic& arc : arcs) {
    original.AddCubic(arc);
    const TSplitCubic first = SplitCubicAt(arc, 1.0 / 3);
    const TSplitCubic rest = SplitCubicAt(TIntersecting::SplitCubicRightHalf(first), 0.5);
    c.AddCubic(TIntersecting::SplitCubicLeftHalf(first));
    c.AddCubic(TIntersecting::SplitCubicLeftHalf(rest));
    c.AddCubic(TIntersecting::SplitCubicRightHalf(rest));
  }
  c.Delete(c.Count() - 1);  // the last arc ends at the start
  original.SetFirstPoint(original.Count() - 1);
  ASSERT_EQ(c.Count(), 36);
  c.OptimizeContour(1, false);
  EXPECT_EQ(c.Count(), 12);
  EXPECT_LT(test::ShapeDistance(c, original), 1);
  EXPECT_EQ(c.TryGetContourDirection(), original.TryGetContourDirection());
}

// Real glyphs: halves of every quadratic are merged back, and the shape stays.
TEST(OutlineOptimizer, MergesSplitQuadraticsOfRealGlyphs) {
  int before = 0, after = 0;
  for (const auto& g : test::LoadJudgedGlyphs()) {
    const auto& source = g.Contours.front();
    // every quadratic cut in two at its middle
    TContour c(TBezierCurve::bcQuadraticTTF);
    int32_t plain = 0;
    source->IterateSegments([&](const TContourSegment& seg, bool&) {
      ++plain;
      c.AddNewCoordinatePoint(seg.fPoint1, true);
      if (seg.SegmentType != TSegmentType::stQuadratic) return;
      const TBezierQuadratic q = seg.ToBezierRecQuadratic();
      c.AddNewCoordinatePoint(CoordinateMidPoint(q.PointA, q.PointB), false);
      c.AddNewCoordinatePoint(QuadraticPointAt(q, 0.5), true);
      c.AddNewCoordinatePoint(CoordinateMidPoint(q.PointB, q.PointC), false);
    });
    EXPECT_GT(c.Count(), plain) << g.Name;
    before += c.Count();
    c.OptimizeContour(1, false);
    after += c.Count();
    EXPECT_LT(test::ShapeDistance(c, *source), 1.5) << g.Name;
    EXPECT_EQ(c.TryGetContourDirection(), source->TryGetContourDirection()) << g.Name;
  }
  EXPECT_LT(after, before * 2 / 3);
}

TEST(OutlineOptimizer, ShortAndDegenerateContours) {
  TContour one(TBezierCurve::bcQuadraticTTF), flat(TBezierCurve::bcCubicCFF), same(TBezierCurve::bcQuadraticTTF);
  Fill(one, {{3, 4}});
  Fill(flat, {{0, 0}, {50, 0}, {100, 0}});
  Fill(same, {{7, 7}, {7, 7, false}, {7, 7}, {7, 7, false}, {7, 7}, {7, 7, false}});
  one.OptimizeContour(1, false);
  EXPECT_EQ(one.Count(), 1);
  flat.OptimizeContour(1, true);
  same.OptimizeContour(1, false);
  EXPECT_LE(same.Count(), 6);
  TOutlineSegment s(TBezierCurve::bcQuadraticTTF);
  s.OptimizeSegment(1000);  // empty: stays
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
}  // namespace vf
