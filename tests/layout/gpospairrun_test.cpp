// Pair positioning applied to runs: the pair's answer whether any pair moves
// the second glyph is kept between runs and follows changes of the values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gposvaluefont.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpospairlookup.h"

namespace vf {
namespace {

TEST(GPOSPairRun, SecondValuesFollowChangedValues) {
  RegisterGPOSLookups();
  test::TGPOSTestFeatureSet fs({".notdef", "A", "V"}, 1);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  const auto kern = [&](int aFirst, int aSecond, int aValue) {
    TGPOSPair* p = sub.AddPair(classes.ForceByGlyphId(aFirst), classes.ForceByGlyphId(aSecond));
    p->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(aValue);
    p->fLayersSecond->AddMaster(fs.Font.M(0));
    return p;
  };
  TGPOSPair* av = kern(1, 2, -10);
  kern(2, 1, -20);
  // "A V A": V starts the second pair unless the first pair moves it too.
  const auto run = [&] {
    TScriptSegment segment;
    for (int g : {1, 2, 1}) segment.Add(nullptr, fs.Font.Glyph(g));
    lookup->ApplyToRunFull(segment, 0);
    return std::vector<int>{segment.Items(0)->fXAdvance, segment.Items(1)->fXAdvance, segment.Items(2)->fXAdvance};
  };
  EXPECT_EQ(run(), (std::vector<int>{-10, -20, 0}));
  av->fLayersSecond->FindByLayer(fs.Font.M(0))->fValue.fXAdvance = 5;
  sub.Items().Changed();
  EXPECT_EQ(run(), (std::vector<int>{-10, 5, 0}));
}

}  // namespace
}  // namespace vf
