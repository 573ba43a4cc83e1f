/*
 * Checks sets of font metrics, by tag and through their project stream form, and how layer and
 * metrics instances choose between referring to a master and holding an object of their own. The
 * first two tests use metric sets alone. The last two build a TFontMasters on a set of axes, then
 * pass in a master and a free-standing interpolated layer and compare what comes back.
 */
#include "variation/variationmetrics.h"

#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

TEST(VariationMetrics, DefaultsClearAndGaspRange) {
  TVariationMetricsInterpolated m(TVarTuple{0.0});
  EXPECT_FALSE(m.fEnabled);
  EXPECT_EQ(m.Value(TTag("hcrs")), 1);
  EXPECT_EQ(m.Value(TTag("vcrs")), 1);
  EXPECT_EQ(m.Value(TTag("hasc")), 0);
  EXPECT_EQ(m.Value(TTag("xyzw")), 0);
  // Size 9 lands in f_gsp9, while 10 is outside the accepted range: it is dropped and reads back
  // as 0.
  m.SetGasp(9, 7);
  m.SetGasp(10, 8);
  EXPECT_EQ(m.f_gsp9, 7);
  EXPECT_EQ(m.GetGasp(9), 7);
  EXPECT_EQ(m.GetGasp(10), 0);
  m.Clear();
  // Clearing is not the same as constructing: hcrs and vcrs start at 1 but are 0 afterwards.
  for (const TTag& tag : TVariationMetrics::Tags()) EXPECT_EQ(m.Value(tag), 0) << TagToString(tag);
}

TEST(VariationMetrics, ReadingSkipsUnknownTagsAndLeavesMissingOnesAtZero) {
  TMemoryStream s;
  WriteInteger(s, 3);
  // The value after the unknown xyzw must still be consumed, or the next tag would be read from
  // the wrong place. The two hasc values add up: 800 + 20 = 820.
  for (auto [tag, value] : {std::pair{"hasc", 800}, {"xyzw", 5}, {"hasc", 20}}) {
    WriteTag(s, TTag(tag));
    WriteInteger(s, value);
  }
  s.SetPosition(0);
  TVariationMetricsInterpolated m(TVarTuple{});
  m.LoadFromProjectStream(s);
  EXPECT_EQ(m.TypoAscender(), 820);  // a repeated tag accumulates
  EXPECT_EQ(m.CaretSlopeRise(), 0);
  TMemoryStream all;
  m.f_xhgt = 500;
  m.SaveToProjectStream(all);
  all.SetPosition(0);
  TVariationMetricsInterpolated copy(TVarTuple{});
  copy.LoadFromProjectStream(all);
  EXPECT_EQ(copy.xHeight(), 500);
  EXPECT_EQ(copy.TypoAscender(), 820);
}

TEST(LayerInstance, OwnsACopyOfAnInterpolatedLayerAndRefersToAMaster) {
  TVariationAxes axes;
  axes.AddVariationAxis().maxValue = 1;
  TFontMasters masters(axes);
  TFontMaster& master = masters.AddDefault();
  TLayerInterpolated at(TVarTuple{0.25});
  TBaseLayerInstance instance;
  instance.SetLayer(&at);
  EXPECT_TRUE(instance.OwnsLayer());
  EXPECT_NE(instance.Layer(), &at);
  // Matching goes by content, since the instance holds a different object from the one passed.
  EXPECT_TRUE(instance.Matches(&at));
  TLayerInterpolated atDefault(TVarTuple{0.0});
  instance.SetLayer(&master);
  EXPECT_FALSE(instance.OwnsLayer());
  EXPECT_EQ(instance.Layer(), &master);
  EXPECT_FALSE(instance.Matches(&atDefault)) << "a master and an interpolated layer differ in kind";
  TBaseLayerInstance copy;
  copy.Assign(instance);
  EXPECT_TRUE(copy.Matches(&master));
}

TEST(MetricsInstance, PrimaryMastersLendTheirOwnSetsOthersGetInterpolatedOnes) {
  TVariationAxes axes;
  TVariationAxis& wght = axes.AddVariationAxis();
  wght.minValue = 100, wght.defaultValue = 400, wght.maxValue = 900;
  TFontMasters masters(axes);
  TFontMaster& regular = masters.AddDefault();
  regular.Metrics().f_xhgt = 500;
  auto own = masters.MetricsNeeded(regular);
  EXPECT_FALSE(own->OwnsLayer());
  EXPECT_EQ(&own->Metrics(), &regular.Metrics());
  TLayerInterpolated between(TVarTuple{0.3});
  auto interpolated = masters.MetricsNeeded(between);
  EXPECT_TRUE(interpolated->OwnsLayer());
  // The default master is the only source, so its 500 carries over unchanged to 0.3.
  EXPECT_EQ(interpolated->Metrics().xHeight(), 500);
  EXPECT_DOUBLE_EQ(interpolated->Metrics().GetTuple()[0], 0.3);
}

}  // namespace
}  // namespace vf
