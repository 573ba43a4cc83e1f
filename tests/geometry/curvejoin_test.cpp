#include <gtest/gtest.h>

#include "fontdata/geometryhelpers.h"
#include "geometry/curvejoin.h"
#include "geometry/intersecting.h"

namespace vf {
namespace {

TEST(CurveJoin, MergingTheHalvesOfAQuadratic) {
  const TSplitQuadratic s = SplitQuadraticAt({{0, 0}, {50, 100}, {100, 0}}, 0.5);
  const TQuadraticJoin merged = MergeQuadratics(s[0], s[1], s[2], s[3], s[4]);
  ASSERT_TRUE(merged.Found);
  EXPECT_TRUE(merged.Point.IsEqual({50, 100}));
  // The estimate wants the control inside the box of the ends (an arch's is above it).
  EXPECT_FALSE(QuadraticJoinEstimate(s[0], s[1], s[2], s[3], s[4], false).Found);
  const TSplitQuadratic rising = SplitQuadraticAt({{0, 0}, {80, 60}, {100, 100}}, 0.4);
  const TQuadraticJoin estimate = QuadraticJoinEstimate(rising[0], rising[1], rising[2], rising[3], rising[4], false);
  ASSERT_TRUE(estimate.Found);
  EXPECT_TRUE(estimate.Point.IsEqual({80, 60}));
  EXPECT_LT(estimate.Error, 1e-6);
  EXPECT_FALSE(MergeQuadratics(s[0], s[2], s[2], s[3], s[4]).Found);  // a handle without length
}

TEST(CurveJoin, JoiningTheHalvesOfACubic) {
  const TBezierCubic c{{0, 0}, {40, 160}, {220, 180}, {300, 20}};
  const TSplitCubic s = SplitCubicAt(c, 0.3);
  const TCubicJoin joined = JoinBezierCubic(s[0], s[1], s[2], s[3], s[4], s[5], s[6], 2, true);
  ASSERT_TRUE(joined.Found);
  EXPECT_LT(joined.Error, 0.1);
  EXPECT_LT(CoordinateDistance(joined.B, c.PointB), 5);
  EXPECT_LT(CoordinateDistance(joined.C, c.PointC), 5);
}

TEST(CurveJoin, ExtendingToACircleAroundTheEnd) {
  const TBezierQuadratic q = ExtendQuadraticToCircle({0, 0}, {50, 50}, {100, 60});
  EXPECT_NEAR(CoordinateDistance(q.PointC, {100, 60}), 50, 0.1);
  EXPECT_EQ(q.PointA, (TCoordinatePoint{0, 0}));
  const TBezierCubic c = ExtendCubicToCircle({0, 0}, {30, 60}, {70, 60}, {100, 0});
  EXPECT_NEAR(CoordinateDistance(c.PointD, {100, 0}), 50, 0.1);
  // The extension runs on the same curve: its point at the old end's parameter is the old end.
  const TCoordinatePoint onOld = CubicPointAt({{0, 0}, {30, 60}, {70, 60}, {100, 0}}, 0.5);
  bool passes = false;
  for (int i = 0; i <= 1000 && !passes; ++i) passes = CoordinateDistance(CubicPointAt(c, i / 1000.0), onOld) < 0.5;
  EXPECT_TRUE(passes);
}

}  // namespace
}  // namespace vf
