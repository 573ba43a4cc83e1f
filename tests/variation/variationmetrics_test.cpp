#include "variation/variationmetrics.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(VariationMetrics, DefaultsAndEnabledFlags) {
  const TVariationMetricsInterpolated m(TVarTuple{0.0});
  EXPECT_FALSE(m.fEnabled);
  EXPECT_EQ(m.f_hcrs, 1);
  EXPECT_EQ(m.f_vcrs, 1);
  EXPECT_EQ(m.f_hasc + m.f_hcrn + m.f_gsp9, 0);
  const TVariationMetricsExInterpolated ex(TVarTuple{0.5});
  EXPECT_TRUE(ex.fEnabled);
  EXPECT_EQ(ex.fAscender, 0);
}

TEST(VariationMetrics, LocationsAndKinds) {
  TFontMaster bold(TVarTuple{1.0, 0.0});
  const TVariationMetricsPrimary primary(&bold);
  const TVariationMetricsExPrimary primaryEx(&bold);
  EXPECT_EQ(&primary.GetTuple(), &bold.GetTuple());
  EXPECT_EQ(primary.GetLayerType(), TLayerType::ltPrimaryMaster);
  EXPECT_EQ(primaryEx.GetLayerType(), TLayerType::ltPrimaryMaster);

  TVarTuple where{0.25, 0.75};
  const TVariationMetricsInterpolated at(where);
  where[0] = 0.9;  // the caller's later change does not reach the copy
  EXPECT_DOUBLE_EQ(at.GetTuple()[0], 0.25);
  EXPECT_EQ(at.GetLayerType(), TLayerType::ltInterpolated);
  EXPECT_EQ(TVariationMetricsExInterpolated(where).GetLayerType(), TLayerType::ltInterpolated);
  EXPECT_EQ(TFontMaster(TVarTuple{0.5, 0.5}).GetLayerType(), TLayerType::ltIntermediateMaster);
}

}  // namespace
}  // namespace vf
