// The navigation target of proofing and search nodes: the nearest lookup
// counts, a subtable only below it, the highest node for the rest; nodes
// outside any item, and no node, leave the record empty.
#include <gtest/gtest.h>

#include "layout/featuresetexplorer.h"
#include "layout/featuresetlookup.h"
#include "layout/otlfdebug.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/designertarget.h"

namespace vf {
namespace {

class DesignerTarget : public ::testing::Test {
protected:
  test::TSmallFeatureSet s;
  TAbstractFeatureSetLookupSub* Sub(TAbstractFeatureSetLookup* aLookup) { return aLookup->SubTables().First(); }
};

TEST_F(DesignerTarget, DebugNodesNameTheNearestLookupAndASubtableOnlyBelowIt) {
  TOTLFDebugRoot root(nullptr);
  auto* data = root.Add<TOTLFDebugData>();
  data->fScript = s.fLatn;
  data->fLanguage = s.fLatnDefault;
  auto* feature = data->Add<TOTLFDebugFeature>(s.fKern, nullptr);
  auto* lookup = feature->Add<TOTLFDebugLookup>(s.fPair1, 0);
  auto* sub = lookup->Add<TOTLFDebugLookupSub>(Sub(s.fPair1));
  auto* rule = sub->Add<TOTLFDebugContextRule>(nullptr, false);
  auto* nested = rule->Add<TOTLFDebugLookup>(s.fPair2, 1);
  auto* nestedInfo = nested->StoreInformation("nested", TOTLFDebugMessageType::dmtPlain);
  auto* lookupInfo = lookup->StoreInformation("in lookup", TOTLFDebugMessageType::dmtPlain);

  TDesignerTarget t;
  t.FromDebugNode(rule);
  EXPECT_EQ(t.Script, s.fLatn);
  EXPECT_EQ(t.Language, s.fLatnDefault);
  EXPECT_EQ(t.Feature, s.fKern);
  EXPECT_EQ(t.Lookup, s.fPair1);
  EXPECT_EQ(t.LookupSub, Sub(s.fPair1));
  EXPECT_EQ(t.Variation, nullptr);

  // Inside the nested lookup: that lookup, and no subtable (the subtable
  // node lies above it).
  t.FromDebugNode(nestedInfo);
  EXPECT_EQ(t.Lookup, s.fPair2);
  EXPECT_EQ(t.LookupSub, nullptr);
  EXPECT_EQ(t.Feature, s.fKern);

  t.FromDebugNode(lookupInfo);
  EXPECT_EQ(t.Lookup, s.fPair1);
  EXPECT_EQ(t.LookupSub, nullptr);

  // A feature node with a target names the target.
  auto* replaced = data->Add<TOTLFDebugFeature>(s.fKern, s.fLiga);
  t.FromDebugNode(replaced);
  EXPECT_EQ(t.Feature, s.fLiga);
  EXPECT_EQ(t.Lookup, nullptr);
}

TEST_F(DesignerTarget, NodesOutsideAnyItemAndNoNodeLeaveTheRecordEmpty) {
  TOTLFDebugRoot root(nullptr);
  auto* generic = root.Add<TOTLFDebugGeneric>("Normalization");
  auto* info = generic->StoreInformation("x", TOTLFDebugMessageType::dmtPlain);
  TDesignerTarget t;
  t.Lookup = s.fPair1;
  t.FromDebugNode(info);
  EXPECT_EQ(t.Lookup, nullptr);
  EXPECT_EQ(t.Script, nullptr);
  t.Feature = s.fKern;
  t.FromDebugNode(nullptr);
  EXPECT_EQ(t.Feature, nullptr);
  t.Lookup = s.fPair1;
  t.FromExplorerNode(nullptr);
  EXPECT_EQ(t.Lookup, nullptr);
}

TEST_F(DesignerTarget, ExplorerNodesNameTheirLookupAndSubtable) {
  TOTLFExplorerLookup lookup(nullptr, &s.fSet, s.fPair1, nullptr);
  TOTLFExplorerLookupSub sub(nullptr, &s.fSet, Sub(s.fPair1), &lookup);
  TOTLFExplorerInfo info("pair", &sub);
  TDesignerTarget t;
  t.FromExplorerNode(&info);
  EXPECT_EQ(t.Lookup, s.fPair1);
  EXPECT_EQ(t.LookupSub, Sub(s.fPair1));
  t.FromExplorerNode(&lookup);
  EXPECT_EQ(t.Lookup, s.fPair1);
  EXPECT_EQ(t.LookupSub, nullptr);
}

}  // namespace
}  // namespace vf
