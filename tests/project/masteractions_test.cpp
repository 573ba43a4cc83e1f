// The master actions on Inter's variable font and on small fonts built in
// the model: deleting and restoring masters with their layers and feature
// data, importing a master from another font, the default master, and the
// gasp ranges with their per-master limits.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font/gaspranges.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/fontactionrunner.h"
#include "project/masteractions.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TFontActionRunner;

const char* const kInterVariable = "truetype/inter-vf/Inter.var.ttf";

std::vector<uint8_t> WholeFontBlock(TFontContainer& aFont) {
  TMemoryStream s;
  aFont.SaveToProjectStreamEx(s);
  return s.Bytes();
}

std::vector<int> SelectedMasters(TFontContainer& aFont) {
  std::vector<int> r;
  for (int i = 0; i < aFont.FontMasters().Count(); ++i)
    if (aFont.FontMasters()[i].Selected()) r.push_back(i);
  return r;
}

int LayersOfMaster(TFontContainer& aFont, TFontMaster* aMaster) {
  int n = 0;
  for (int g = 0; g < aFont.Count(); ++g) n += aFont.Items(g)->Layers().FindByMaster(aMaster) ? 1 : 0;
  return n;
}

TEST(MasterActions, DeletingTwoMastersAndUndoingRestoresThemWithLayersAndSelection) {
  TFontActionRunner r(kInterVariable);
  TFontContainer& font = r.Font();
  TFontMasters& masters = font.FontMasters();
  ASSERT_GE(masters.Count(), 3);
  std::vector<int> chosen;
  for (int i = 0; i < masters.Count() && chosen.size() < 2; ++i)
    if (!masters[i].IsDefault()) chosen.push_back(i);
  masters.ClearSelection();
  for (int i : chosen) masters[i].SetSelected(true);
  const std::vector<std::string> names{masters[chosen[0]].GetName(), masters[chosen[1]].GetName()};
  const int layers = LayersOfMaster(font, &masters[chosen[0]]);
  ASSERT_GT(layers, 0);
  const int count = masters.Count();
  const std::vector<uint8_t> before = WholeFontBlock(font);

  ASSERT_TRUE(r.Run<TActionFontMastersDelete>(TActionType::atFontMastersDelete));
  EXPECT_EQ(masters.Count(), count - 2);
  EXPECT_TRUE(SelectedMasters(font).empty());
  r.Undo();
  ASSERT_EQ(masters.Count(), count);
  EXPECT_EQ(masters[chosen[0]].GetName(), names[0]);
  EXPECT_EQ(masters[chosen[1]].GetName(), names[1]);
  EXPECT_EQ(LayersOfMaster(font, &masters[chosen[0]]), layers);
  EXPECT_EQ(SelectedMasters(font), chosen);
  EXPECT_EQ(WholeFontBlock(font), before);
  r.Redo();
  EXPECT_EQ(masters.Count(), count - 2);
  r.Undo();
  EXPECT_EQ(WholeFontBlock(font), before);
}

// A master of DejaVu Sans Bold (no axes; its named instance has weight
// class 700) lands on Inter's weight axis at 700 and takes its outlines.
TEST(MasterActions, AMasterFromAnotherFontLandsAtItsInstancesWeightClass) {
  TFontActionRunner r(kInterVariable);
  TFontActionRunner source("truetype/dejavu/DejaVuSans-Bold.ttf");
  TFontContainer& font = r.Font();
  TVariationAxis* wght = nullptr;
  ASSERT_TRUE(font.VariationAxes().FindUsedByTag(StringToTag("wght"), wght));
  ASSERT_EQ(source.Font().VarInstances().Count(), 1);
  source.Font().VarInstances()[0].SetWeightClass(700);
  const int count = font.FontMasters().Count();
  ASSERT_TRUE(r.Run<TActionFontMastersAdd>(TActionType::atFontMastersAdd, [&](TActionFontMastersAdd& a) {
    a.fFontContainerSrc = &source.Font();
    a.fFontMasterSrc = source.Font().DefaultMaster();
  }));
  ASSERT_EQ(font.FontMasters().Count(), count + 1);
  TFontMaster& added = font.FontMasters()[count];
  EXPECT_FLOAT_EQ(added.Coordinates()[wght->LocationIndex()], 700);
  EXPECT_TRUE(added.Selected());
  EXPECT_GT(LayersOfMaster(font, &added), 0);
  r.Undo();
  EXPECT_EQ(font.FontMasters().Count(), count);

  // Without a source font: "New Master", twice.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(r.Run<TActionFontMastersAdd>(TActionType::atFontMastersAdd));
  EXPECT_EQ(font.FontMasters()[count].GetName(), "New Master");
  EXPECT_EQ(font.FontMasters()[count + 1].GetName(), "New Master");
}

// Importing Inter's own default master matches each of its thousands of
// kerning pairs by class names again: no pair is added, and every pair takes
// the kerning of the last pair of its lookup bearing the same names.
TEST(MasterActions, ImportingAFontsOwnMasterFindsEveryPairByItsClassNames) {
  TFontActionRunner r(kInterVariable);
  TFontContainer& font = r.Font();
  TFontMaster* def = font.DefaultMaster();
  ASSERT_NE(def, nullptr);
  using TKern = std::array<int16_t, 8>;
  const auto kernAt = [](const TGPOSPair& aPair, const TBaseLayer* aLayer) {
    const TOTGPOSValue a = TAbstractGPOSLookupSub::ValueAtLayer(*aPair.fLayersFirst, aLayer);
    const TOTGPOSValue b = TAbstractGPOSLookupSub::ValueAtLayer(*aPair.fLayersSecond, aLayer);
    return TKern{a.fXPlacement, a.fYPlacement, a.fXAdvance, a.fYAdvance,
                 b.fXPlacement, b.fYPlacement, b.fXAdvance, b.fYAdvance};
  };
  // Per pair lookup: the first pair of each name pair and the kerning it
  // should take; and the pair count of each subtable.
  std::vector<std::pair<const TGPOSPair*, TKern>> expected;
  std::vector<int> counts;
  std::set<std::string> lookupNames;
  int pairTotal = 0;
  const auto eachPairLookup = [&](const std::function<void(TAbstractFeatureSetLookup&)>& aOp) {
    font.GetFeatureSet().Lookups().ForEach([&](TAbstractFeatureSetLookup& aLookup) {
      if (aLookup.GetLookupKind() == TLookupKind::lkPairAdjustment) aOp(aLookup);
    });
  };
  eachPairLookup([&](TAbstractFeatureSetLookup& aLookup) {
    EXPECT_TRUE(lookupNames.insert(aLookup.fName).second) << aLookup.fName;
    std::map<std::pair<std::string, std::string>, size_t> firstOf;
    for (const auto& sub : aLookup.SubTables().Items()) {
      const auto& items = static_cast<const TGPOSPairLookupSub&>(*sub).Items();
      counts.push_back(items.Count());
      for (const auto& p : items.Items()) {
        if (!p->fClassFirst || !p->fClassSecond) continue;
        ++pairTotal;
        const auto [at, added] =
            firstOf.try_emplace({p->fClassFirst->fName, p->fClassSecond->fName}, expected.size());
        if (added) expected.emplace_back(p.get(), TKern{});
        expected[at->second].second = kernAt(*p, def);
      }
    }
  });
  ASSERT_GT(pairTotal, 1000);

  ASSERT_TRUE(r.Run<TActionFontMastersAdd>(TActionType::atFontMastersAdd, [&](TActionFontMastersAdd& a) {
    a.fFontContainerSrc = &font;
    a.fFontMasterSrc = def;
  }));
  TFontMaster* added = &font.FontMasters()[font.FontMasters().Count() - 1];
  std::vector<int> countsAfter;
  eachPairLookup([&](TAbstractFeatureSetLookup& aLookup) {
    for (const auto& sub : aLookup.SubTables().Items())
      countsAfter.push_back(static_cast<const TGPOSPairLookupSub&>(*sub).Items().Count());
  });
  EXPECT_EQ(countsAfter, counts);
  int wrong = 0;
  for (const auto& [pair, kern] : expected) wrong += kernAt(*pair, added) == kern ? 0 : 1;
  EXPECT_EQ(wrong, 0) << "of " << expected.size() << " name pairs";
}

// Refused requests leave no record: the runner answers true and the
// history does not grow.
TEST(MasterActions, RequestsWithoutASelectionAreRefusedBeforeAnythingIsRecorded) {
  TFontActionRunner r(kInterVariable);
  TFontMasters& masters = r.Font().FontMasters();
  masters.ClearSelection();
  EXPECT_TRUE(r.Run<TActionFontMastersSetAsDefault>(TActionType::atFontMastersSetAsDefault));
  EXPECT_TRUE(r.Run<TActionFontMastersDelete>(TActionType::atFontMastersDelete));
  masters.DefaultMaster()->SetSelected(true);  // the default master is never deleted
  EXPECT_TRUE(r.Run<TActionFontMastersDelete>(TActionType::atFontMastersDelete));
  EXPECT_EQ(r.UndoCount(), 0);

  // A real change records one step; its undo puts the old default back.
  TFontMaster* old = masters.DefaultMaster();
  masters.ClearSelection();
  TFontMaster* other = &masters[masters[0].IsDefault() ? 1 : 0];
  other->SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontMastersSetAsDefault>(TActionType::atFontMastersSetAsDefault));
  EXPECT_EQ(masters.DefaultMaster(), other);
  EXPECT_EQ(r.UndoCount(), 1);
  r.Undo();
  EXPECT_EQ(masters.DefaultMaster(), old);
}

// A new font with two primary masters; the gasp limits of each master
// follow their ranges when the ranges re-sort.
class GaspRangeActionsTest : public ::testing::Test {
protected:
  GaspRangeActionsTest() : fRunner("") {
    TFontContainer& font = fRunner.Font();
    TFontMasters& masters = font.FontMasters();
    TFontMaster& second = masters.AddMaster();
    masters.ForcePrimary(second);
    TGaspRanges& ranges = font.GaspRanges();
    ranges.Clear();
    for (int limit : {8, 16, 65535}) ranges.AddGaspRange(limit, 15);
    for (int i = 0; i < masters.Count(); ++i) {
      TVariationMetrics& m = masters[i].Metrics();
      m.f_gsp0 = 8, m.f_gsp1 = 16, m.f_gsp2 = 65535;
    }
    masters.ClearSelection();
  }
  std::vector<int> Limits() {
    std::vector<int> r;
    TGaspRanges& ranges = fRunner.Font().GaspRanges();
    for (int i = 0; i < ranges.Count(); ++i) r.push_back(ranges[i].RangeMaxPPEM);
    return r;
  }
  std::vector<int> MasterLimits(int aMaster) {
    TVariationMetrics& m = fRunner.Font().FontMasters()[aMaster].Metrics();
    return {m.f_gsp0, m.f_gsp1, m.f_gsp2};
  }
  bool RunGasp(TRangeAction aAction, int aIndex, int aMaxPPEM) {
    return fRunner.Run<TActionFontMastersGaspRange>(TActionType::atFontGaspRange,
                                                    [&](TActionFontMastersGaspRange& a) {
                                                      a.fRangeAction = aAction;
                                                      a.fRangeIndex = aIndex;
                                                      a.fRangeMaxPPEM = aMaxPPEM;
                                                      a.fRangeGaspBehavior = 10;
                                                    });
  }
  TFontActionRunner fRunner;
};

TEST_F(GaspRangeActionsTest, ChangingRangeZeroReSortsRangesAndLimits) {
  TFontMasters& masters = fRunner.Font().FontMasters();
  masters.DefaultMaster()->SetSelected(true);
  const int def = masters.DefaultMaster()->ItemIndex(), other = def == 0 ? 1 : 0;
  ASSERT_TRUE(RunGasp(TRangeAction::raChange, 0, 20));
  EXPECT_EQ(Limits(), (std::vector<int>{16, 20, 65535}));
  EXPECT_EQ(MasterLimits(def), (std::vector<int>{16, 20, 65535}));
  // The unselected master keeps its own limit, moved with its range.
  EXPECT_EQ(MasterLimits(other), (std::vector<int>{16, 8, 65535}));
  fRunner.Undo();
  EXPECT_EQ(Limits(), (std::vector<int>{8, 16, 65535}));
  EXPECT_EQ(MasterLimits(def), (std::vector<int>{8, 16, 65535}));
  EXPECT_EQ(MasterLimits(other), (std::vector<int>{8, 16, 65535}));
}

TEST_F(GaspRangeActionsTest, DeletingTheLastRangeLeavesTheNewLastOpenEnded) {
  TGaspRanges& ranges = fRunner.Font().GaspRanges();
  ranges.ClearSelection();
  ranges[2].Selected = true;
  ASSERT_TRUE(RunGasp(TRangeAction::raDelete, 0, 0));
  EXPECT_EQ(Limits(), (std::vector<int>{8, 65535}));
  for (int m = 0; m < 2; ++m) EXPECT_EQ(MasterLimits(m)[1], 65535) << m;
  fRunner.Undo();
  EXPECT_EQ(Limits(), (std::vector<int>{8, 16, 65535}));
  // A range that is not there to change is refused.
  EXPECT_TRUE(RunGasp(TRangeAction::raChange, 7, 20));
  EXPECT_EQ(fRunner.UndoCount(), 0);
}

}  // namespace
}  // namespace vf
