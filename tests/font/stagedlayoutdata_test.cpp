// The staged font-wide values and masters of a compilation: nothing reaches
// the font before the staged set is applied; then the masters come first, in
// the order asked for, and a later value of one key replaces an earlier one.
#include "font/stagedlayoutdata.h"

#include <gtest/gtest.h>

#include <string>

#include "font/fontcontainer.h"
#include "layout/opentypefeatureset.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

TDSLocation StagedWeight(double aValue, const std::string& aName = "") {
  TDSLocation location;
  location.SetName(aName);
  location.AddAxisValue(TTag("wght"), aValue, TLocationUnit::luUser, TPositionSpecifier::psNone);
  return location;
}

TEST(StagedLayoutData, FontValuesAndMastersWaitForTheApply) {
  TFontContainer font;
  TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
  axis.InitByTag(TTag("wght"));
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  font.FontMasters().AddDefault();

  std::unique_ptr<TOpenTypeFeatureSet> set = NewStagedFeatureSet(font);
  TStagedLayoutData* staged = StagedLayoutDataOf(*set);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->MasterIndexAt(StagedWeight(400)), 0);  // the font's default master
  EXPECT_EQ(staged->MasterIndexAt(StagedWeight(900, "Bold")), 1);
  EXPECT_EQ(staged->MasterIndexAt(StagedWeight(100, "Light")), 2);
  EXPECT_EQ(staged->MasterIndexAt(StagedWeight(900, "Bold")), 1);
  EXPECT_EQ(staged->StagedMasterCount(), 2);

  std::string log;
  staged->SetFontValue("head.FontRevision", [&](TFontContainer&) { log += "revision 1;"; });
  staged->SetFontValue("hhea.Ascender", [&](TFontContainer& aFont) {
    log += "ascender over " + std::to_string(aFont.FontMasters().Count()) + " masters;";
  });
  staged->SetFontValue("head.FontRevision", [&](TFontContainer&) { log += "revision 2;"; });
  EXPECT_TRUE(staged->HasFontValues());
  EXPECT_EQ(font.FontMasters().Count(), 1);
  EXPECT_EQ(log, "");

  ApplyStagedFeatureSet(font, *set);
  ASSERT_EQ(font.FontMasters().Count(), 3);
  EXPECT_EQ(font.FontMasters()[1].GetName(), "Bold");
  EXPECT_DOUBLE_EQ(font.FontMasters()[1].GetTuple()[0], 1);
  EXPECT_EQ(font.FontMasters()[2].GetName(), "Light");
  EXPECT_DOUBLE_EQ(font.FontMasters()[2].GetTuple()[0], -1);
  // The values in the order their keys came, after the masters.
  EXPECT_EQ(log, "revision 2;ascender over 3 masters;");
}

TEST(StagedLayoutData, DiscardedStagingChangesNothing) {
  TFontContainer font;
  TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
  axis.InitByTag(TTag("wght"));
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  font.FontMasters().AddDefault();
  bool applied = false;
  {
    std::unique_ptr<TOpenTypeFeatureSet> set = NewStagedFeatureSet(font);
    TStagedLayoutData* staged = StagedLayoutDataOf(*set);
    staged->MasterIndexAt(StagedWeight(700));
    staged->SetFontValue("OS/2.WeightClass", [&](TFontContainer&) { applied = true; });
  }
  EXPECT_EQ(font.FontMasters().Count(), 1);
  EXPECT_FALSE(applied);
}

}  // namespace
}  // namespace vf
