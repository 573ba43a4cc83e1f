// The staged font-wide values and masters of a compilation: nothing reaches
// the font before the staged set is applied; then the masters come first, in
// the order asked for, and a later value of one key replaces an earlier one.
#include "font/stagedlayoutdata.h"

#include <gtest/gtest.h>

#include <string>

#include "font/fontcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/lookups/gpospairlookup.h"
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

// Fields whose undo record keeps nothing, for the keys these tests stage.
void RegisterStagedTestFields(std::initializer_list<const char*> aKeys) {
  for (const char* key : aKeys)
    RegisterFontValueField({key, [](TFontContainer&, TStream&) {}, [](TFontContainer&, TStream&) {}});
}

TEST(StagedLayoutData, FontValuesAndMastersWaitForTheApply) {
  RegisterStagedTestFields({"head.FontRevision", "hhea.Ascender"});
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

// A font with a weight axis and its default master, and a staged set over
// it that kerns two classes in the default and a staged bold master.
struct TStagedKerning {
  TFontContainer font;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  TStagedKerning() {
    TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
    axis.InitByTag(TTag("wght"));
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    font.FontMasters().AddDefault();
    set = NewStagedFeatureSet(font);
    TStagedLayoutData& staged = *StagedLayoutDataOf(*set);
    TFontMaster* bold = set->fValueFont->Master(staged.MasterIndexAt(StagedWeight(900, "Bold")));
    TGlyphClass* classes[2];
    for (int i = 0; i < 2; ++i) {
      auto glyphClass = std::make_unique<TGlyphClass>(set.get(), TGlyphClassSource::gcsFont);
      glyphClass->fName = i == 0 ? "LEFT" : "RIGHT";
      classes[i] = set->fGlyphClasses.Add(std::move(glyphClass));
    }
    auto* lookup = set->AddLookup<TGPOSPairLookup>();
    lookup->fName = "kern";
    TGPOSPair* pair = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable()).AddPair(classes[0], classes[1]);
    pair->fComment = "tight";
    pair->fLayersFirst->AddMaster(set->fValueFont->DefaultMaster()).fValue.fXAdvance = -40;
    pair->fLayersFirst->AddMaster(bold).fValue.fXAdvance = -80;
    pair->fLayersSecond->AddMaster(bold).fValue.fXPlacement = 5;
  }
};

// A set that is given up hands its pairs to the font instead of copies: the
// result is the copy's, and every moved pair belongs to the font's set (its
// classes, its value font, no compiler data).
TEST(StagedLayoutData, GivenUpSetMovesItsPairsIntoTheFont) {
  TStagedKerning copied, moved;
  ApplyStagedFeatureSet(copied.font, *copied.set);
  TGPOSPair* staged = static_cast<TGPOSPairLookupSub&>(*moved.set->fLookups[0]->SubTables()[0]).Items()[0];
  staged->fUserData = std::make_unique<TObjectEx>();
  ApplyStagedFeatureSet(moved.font, std::move(moved.set));
  TOpenTypeFeatureSet& own = moved.font.GetFeatureSet();
  EXPECT_TRUE(own.EqualContent(copied.font.GetFeatureSet()));
  ASSERT_EQ(own.fLookups.Count(), 1);
  const TGPOSPairList& pairs = static_cast<TGPOSPairLookupSub&>(*own.fLookups[0]->SubTables()[0]).Items();
  ASSERT_EQ(pairs.Count(), 1);
  const TGPOSPair& pair = *pairs[0];
  EXPECT_EQ(&pair, staged);  // the very record
  EXPECT_EQ(pair.fFeatureSet, &own);
  EXPECT_FALSE(pair.fUserData);
  EXPECT_EQ(pair.fComment, "tight");
  EXPECT_GE(own.fGlyphClasses.IndexOf(pair.fClassFirst), 0);
  EXPECT_GE(own.fGlyphClasses.IndexOf(pair.fClassSecond), 0);
  EXPECT_EQ(pair.fClassSecond->fName, "RIGHT");
  EXPECT_EQ(pair.fLayersFirst->fFeatureSet, own.fValueFont);
  EXPECT_EQ(pair.fLayersSecond->fFeatureSet, own.fValueFont);
  ASSERT_EQ(pair.fLayersFirst->Count(), 2);
  EXPECT_EQ((*pair.fLayersFirst)[1].fMaster, &moved.font.FontMasters()[1]);
  EXPECT_EQ((*pair.fLayersFirst)[1].fValue.fXAdvance, -80);
  EXPECT_EQ(moved.font.FontMasters()[1].GetName(), "Bold");
}

TEST(StagedLayoutData, DiscardedStagingChangesNothing) {
  TFontContainer font;
  TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
  axis.InitByTag(TTag("wght"));
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  font.FontMasters().AddDefault();
  RegisterStagedTestFields({"OS/2.WeightClass"});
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

// A staged value must name a registered field, which keeps the font's
// present value in an undo record; the exchange of a record sets the
// recorded values and writes the present ones, and a damaged record or an
// unknown key raises before anything is set.
TEST(StagedLayoutData, FontValueFieldsKeepTheirValuesInUndoRecords) {
  TFontContainer font;
  font.FontMasters().AddDefault();
  std::unique_ptr<TOpenTypeFeatureSet> set = NewStagedFeatureSet(font);
  EXPECT_THROW(StagedLayoutDataOf(*set)->SetFontValue("no.Such", [](TFontContainer&) {}), Exception);
  static int32_t value = 0;
  RegisterFontValueField({"test.Value", [](TFontContainer&, TStream& aOut) { WriteInteger(aOut, value); },
                          [](TFontContainer&, TStream& aIn) { value = ReadInteger(aIn); }});
  value = 7;
  TMemoryStream record;
  SaveFontValueFields(font, {"test.Value"}, record);
  value = 9;
  record.SetPosition(0);
  TMemoryStream present;
  ExchangeFontValueFields(font, record, present);
  EXPECT_EQ(value, 7);
  present.SetPosition(0);
  TMemoryStream again;
  ExchangeFontValueFields(font, present, again);
  EXPECT_EQ(value, 9);
  // Cut records and unknown keys leave the value alone.
  const std::vector<uint8_t> bytes = record.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream damaged(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    TMemoryStream out;
    EXPECT_ANY_THROW(ExchangeFontValueFields(font, damaged, out)) << cut;
    EXPECT_EQ(value, 9);
  }
  TMemoryStream unknown;
  WriteInteger(unknown, 1);
  WriteUnicodeString(unknown, "no.Such");
  WriteInteger(unknown, 0);
  unknown.SetPosition(0);
  TMemoryStream out;
  EXPECT_ANY_THROW(ExchangeFontValueFields(font, unknown, out));
  EXPECT_EQ(value, 9);
}

}  // namespace
}  // namespace vf
