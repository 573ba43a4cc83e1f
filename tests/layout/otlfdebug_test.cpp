// The shaping debug trace: how the per-segment data node builds its tree of
// features, lookups, subtables, context rules and actions, numbers its nodes
// for the break point, and names them.
#include <gtest/gtest.h>

#include "fontdata/opentypetags.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphrun.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layouttestfont.h"

namespace vf {
namespace {

// Every test starts from a running trace with a liga feature node open and one lookup with one
// subtable at hand, but neither of those stored yet. The members initialise in declaration order,
// which the fixture relies on: registration runs before Fs is built, Run needs Fs.Font, and Lookup
// must exist before Sub can ask it for a subtable.
struct TTraceFixture {
  // Returns a bool only so that the call can serve as a member initialiser and run ahead of the
  // members below it.
  static bool Registered() {
    RegisterGSUBSimpleLookups();
    return true;
  }
  bool fRegistered = Registered();
  test::TTestFeatureSet Fs{{"a", "b"}};
  TGlyphRun Run{&Fs.Font};
  TOTLFDebugData* Data = Run.DebugRoot().Add<TOTLFDebugData>();
  TOpenTypeFeature* Feature = Fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&Fs.Set, OTTag("liga")));
  TAbstractFeatureSetLookup* Lookup = Fs.Set.AddLookup(TLookupKind::lkSingleSubstitution);
  TAbstractFeatureSetLookupSub* Sub = Lookup->SubTables().Add(Lookup->CreateSubTable());
  TTraceFixture() {
    Data->Start();
    Data->StoreFeature(Feature, nullptr);
  }
  // Counts the lookup nodes directly under the current feature. Children of another type give a
  // null cast and are skipped, and lookups nested inside context rules are not reached.
  int LookupNodes() const {
    int n = 0;
    for (int i = 0; i < Data->fLastFeature->Count(); ++i)
      n += dynamic_cast<const TOTLFDebugLookup*>(Data->fLastFeature->Items(i)) != nullptr;
    return n;
  }
};

TEST(OTLFDebug, ALookupRepeatedAtOneSequenceIndexIsOneNode) {
  TTraceFixture t;
  t.Data->StoreLookup(t.Lookup, 0);
  t.Data->StoreLookup(t.Lookup, 0);
  EXPECT_EQ(t.LookupNodes(), 1);
  // The sequence index is part of a node's identity: the same lookup at index 1 gets a second
  // node, and its display name carries the index.
  t.Data->StoreLookup(t.Lookup, 1);
  EXPECT_EQ(t.LookupNodes(), 2);
  EXPECT_NE(t.Data->fLastLookup->DisplayName().find("(SequenceIndex = 1)"), std::string::npos);
  // The same feature again adds no feature node.
  TOTLFDebugFeature* feature = t.Data->fLastFeature;
  t.Data->StoreFeature(t.Feature, nullptr);
  EXPECT_EQ(t.Data->fLastFeature, feature);
}

TEST(OTLFDebug, NestedContextRulesReturnToTheOuterRule) {
  TTraceFixture t;
  TContextRule outer(&t.Fs.Set), inner(&t.Fs.Set);
  t.Data->StoreLookup(t.Lookup, -1);
  t.Data->StoreLookupSub(t.Sub);
  t.Data->StoreBeginContextRule(&outer, false);
  TOTLFDebugContextRule* outerNode = t.Data->fLastContextRule;
  ASSERT_NE(outerNode, nullptr);
  // A lookup inside a rule needs a rule match first.
  t.Data->StoreLookup(t.Lookup, 0);
  EXPECT_EQ(outerNode->fLastLookup, nullptr);
  // The match opens the rule for nested lookups; the same StoreLookup call that was turned away
  // above now sets the rule's own fLastLookup.
  t.Data->StoreRuleMatch("Match index 0");
  t.Data->StoreLookup(t.Lookup, 0);
  t.Data->StoreLookupSub(t.Sub);
  ASSERT_NE(outerNode->fLastLookupSub, nullptr);
  t.Data->StoreBeginContextRule(&inner, false);
  EXPECT_NE(t.Data->fLastContextRule, outerNode);
  // Each end closes the innermost open rule. The first returns to the outer rule, the second
  // leaves none open, and the third, which has no matching begin, must leave the pointer null.
  t.Data->StoreEndContextRule();
  EXPECT_EQ(t.Data->fLastContextRule, outerNode);
  t.Data->StoreEndContextRule();
  EXPECT_EQ(t.Data->fLastContextRule, nullptr);
  t.Data->StoreEndContextRule();
  EXPECT_EQ(t.Data->fLastContextRule, nullptr);
  // Without an open rule a rule match is an error on the current node.
  t.Data->StoreRuleMatch("lost");
  EXPECT_NE(t.Run.DebugRoot().ToText().find("Error: Failed to store substitution"), std::string::npos);
}

TEST(OTLFDebug, ActionsAndMessagesNameThemselves) {
  TTraceFixture t;
  TGlyphContainer* a = t.Fs.Font["a"];
  TGlyphContainer* b = t.Fs.Font["b"];
  // No subtable yet: the actions cannot be stored.
  EXPECT_EQ(t.Data->StoreMark(nullptr, nullptr, a, b, 0, "(1, 2)", 0, 1), nullptr);
  t.Data->StoreLookup(t.Lookup, -1);
  t.Data->StoreLookupSub(t.Sub);
  // The last two arguments become the indices in the name. A ligature component of 0 is left out
  // of it, while the 2 in the next call appears as "(ligComp 2)".
  EXPECT_EQ(t.Data->StoreMark(nullptr, nullptr, a, b, 0, "(1, 2)", 0, 1)->DisplayName(), "Index 0 1 : a b -> (1, 2)");
  EXPECT_EQ(t.Data->StoreMark(nullptr, nullptr, a, b, 2, "(NULL)", 0, 1)->DisplayName(),
            "Index 0 1 : a b (ligComp 2) -> (NULL)");
  EXPECT_EQ(t.Data->StorePair(nullptr, a, b, "kern value (-50)", 3, 4)->DisplayName(),
            "Index 3 4 : a b -> kern value (-50)");
  EXPECT_EQ(t.Data->StoreSingle(nullptr, a, "no change", 5)->DisplayName(), "Index 5 : a -> no change");
  t.Data->StoreWarning("careful");
  t.Data->StoreInformation("look", TOTLFDebugMessageType::dmtHint);
  // The text is taken from the root, so it still holds the error of the first StoreMark, which had
  // no subtable to attach to and returned null.
  const std::string text = t.Run.DebugRoot().ToText();
  EXPECT_NE(text.find("Error: Failed to store mark"), std::string::npos) << text;
  EXPECT_NE(text.find("Warning: careful"), std::string::npos);
  EXPECT_NE(text.find("Hint: look"), std::string::npos);
  // An unknown feature tag warns.
  TOpenTypeFeature* odd = t.Fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&t.Fs.Set, OTTag("zzzz")));
  t.Data->StoreFeature(odd, nullptr);
  EXPECT_NE(t.Run.DebugRoot().ToText().find("Warning: Feature with tag zzzz is unknown"), std::string::npos);
}

TEST(OTLFDebug, NodesAreNumberedForTheBreakPoint) {
  TTraceFixture t;
  const int32_t data = t.Data->fInternalIndex;
  const int32_t feature = t.Data->fLastFeature->fInternalIndex;
  EXPECT_GT(data, 0);
  // The constructor stores the feature straight after adding the data node, so their numbers are
  // consecutive.
  EXPECT_EQ(feature, data + 1);
  // With the break point on the feature's number, the data node one below it counts as processed,
  // the feature is at the break point, and the lookup stored afterwards, with a later number, is
  // ignored.
  t.Run.SetBreakPoint(feature);
  EXPECT_EQ(t.Data->BreakPointState(), TBreakPointState::bpsProcessed);
  EXPECT_EQ(t.Data->fLastFeature->BreakPointState(), TBreakPointState::bpsAtBreakPoint);
  t.Data->StoreLookup(t.Lookup, -1);
  EXPECT_EQ(t.Data->fLastLookup->BreakPointState(), TBreakPointState::bpsIgnored);
  EXPECT_FALSE(t.Run.AtBreakPoint());  // break points are off
  // The number alone does not stop a run. After the restart with break points switched on, break
  // point 0 is reached at once, before the test stores another node.
  t.Run.ClearAndInit(true);
  t.Run.SetBreakPoint(0);
  EXPECT_TRUE(t.Run.AtBreakPoint());
}

TEST(OTLFDebug, UnusedBranchesArePruned) {
  TTraceFixture t;
  t.Data->StoreLookup(t.Lookup, -1);
  t.Data->StoreLookupSub(t.Sub);
  TOpenTypeFeature* other = t.Fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&t.Fs.Set, OTTag("kern")));
  t.Data->StoreFeature(other, nullptr);
  t.Data->StoreLookup(t.Lookup, -1);
  t.Data->StoreLookupSub(t.Sub);
  t.Data->StoreSingle(nullptr, t.Fs.Font["a"], "no change", 0);
  // The liga branch has a lookup and a subtable but no action, so it goes as a whole. The kern
  // branch differs only by its StoreSingle, and the surviving node is the same object that
  // fLastFeature points to.
  t.Run.DebugRoot().RemoveUnused();
  // Only the kern branch, which holds an action, is left.
  ASSERT_EQ(t.Data->Count(), 1);
  EXPECT_EQ(t.Data->Items(0), t.Data->fLastFeature);
}

}  // namespace
}  // namespace vf
