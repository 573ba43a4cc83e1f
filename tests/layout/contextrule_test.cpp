/*
 * Tests context rules from matching and nested lookups to sorting, deletion, project and undo
 * streams and reading from font data. Most tests add lookups to the fixture's feature set, fill
 * rules by glyph name and apply a lookup at one index of a glyph run, then compare the names left
 * in the run. Lookups belong to the set, and the tests keep plain pointers to them. The last tests
 * bring small subtable readers of their own and feed them words written by hand. One test has
 * HarfBuzz shape the same text as an independent judge.
 */
#include "layout/lookups/contextrule.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "testlookup.h"

namespace vf {
namespace {

// Adds the lookup kind, so that the shared context code can be tested without one of the real
// context lookups.
class TTestContextLookup : public TAbstractContextBaseLookup {
public:
  using TAbstractContextBaseLookup::TAbstractContextBaseLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkChainingContext; }
};

using TSingleLookup = test::TTestLookup<TLookupKind::lkSingleSubstitution>;

// A segment that keeps the rule matches of the lookup debugger.
class TRecordingSegment : public TScriptSegment {
public:
  std::vector<std::string> fMatches;
  // Keeps the texts in the order they arrive, so a test can check both how many matches were
  // reported and their wording.
  void StoreRuleMatch(const std::string& aText) override { fMatches.push_back(aText); }
};

struct ContextRuleTest : ::testing::Test {
  // The position in the list is the glyph id, here without a .notdef: a is 0, b 1 and c 2. The
  // hand-written coverage tables below depend on it. It is declared before classes, which refers
  // to it.
  test::TTestFeatureSet fs{{"a", "b", "c", "x", "y", "m", "A", "B", "C"}};
  TGlyphClassList& classes = fs.Set.fGlyphClasses;

  TGlyphClass* G(const std::string& aName) { return classes.ForceByGlyph(fs.Font[aName]); }
  void Fill(TGlyphClassReferenceList& aList, const std::vector<std::string>& aNames) {
    // "*" stands for class 0; other names give the class of that single glyph.
    for (const std::string& n : aNames) aList.Add(n == "*" ? classes.Class0() : G(n));
  }
  TTestContextLookup* AddContextLookup() {
    // The set owns the lookup, so the returned pointer is good as long as the lookup stays in the
    // set. It is also the place a numeric lookup index refers to.
    auto* lookup = static_cast<TTestContextLookup*>(
        fs.Set.fLookups.Add(std::make_unique<TTestContextLookup>(&fs.Set)));
    lookup->AddSubTable();
    return lookup;
  }
  TAbstractContextBaseLookupSub& Sub(TAbstractContextBaseLookup* aLookup, int aIndex = 0) {
    return aLookup->ContextSubTable(aIndex);
  }
  // A single substitution lookup of glyph pairs.
  TSingleLookup* AddSingle(const std::vector<std::pair<std::string, std::string>>& aPairs) {
    auto* lookup = static_cast<TSingleLookup*>(fs.Set.fLookups.Add(std::make_unique<TSingleLookup>(&fs.Set)));
    auto* sub = static_cast<test::TTestLookupSub*>(lookup->AddSubTable());
    for (auto& [from, to] : aPairs) sub->fPairs.emplace_back(fs.Font[from], fs.Font[to]);
    return lookup;
  }
  // Backtrack classes are given nearest first: {"x", "y"} matches a run in which y comes before x.
  TContextRule* AddRule(TAbstractContextBaseLookupSub& aSub, const std::vector<std::string>& aBackTrack,
                        const std::vector<std::string>& aInput, const std::vector<std::string>& aLookAhead) {
    TContextRule* rule = aSub.fRules.Add(std::make_unique<TContextRule>(&fs.Set));
    Fill(rule->fBackTrack, aBackTrack);
    Fill(rule->fInput, aInput);
    Fill(rule->fLookAhead, aLookAhead);
    return rule;
  }
  void Run(TScriptSegment& aSegment, const std::vector<std::string>& aNames) {
    for (const std::string& n : aNames) aSegment.Add(nullptr, fs.Font[n]);
  }
  std::string Text(const TScriptSegment& aSegment) {
    std::string text;
    for (int i = 0; i < aSegment.Count(); ++i) text += fs.Font.GlyphName(aSegment.Items(i)->fGlyph);
    return text;
  }
};

// Every case runs the same rule over a fresh segment, and a case that does not match must leave
// its run as it was.
TEST_F(ContextRuleTest, BacktrackInputLookaheadAndNestedLookupsMatchAcrossSkippedMarks) {
  TSingleLookup* upper = AddSingle({{"b", "B"}, {"a", "A"}});
  TTestContextLookup* context = AddContextLookup();
  context->SetFlags(cLookupFlagIgnoreMarks);
  TContextRule* rule = AddRule(Sub(context), {"x", "y"}, {"a", "b"}, {"c"});
  // Sequence numbers count matched input glyphs, not run positions. In the run y m x a m b m c the
  // input starts at 3, and sequence 1 is the b at position 5 because the mark between is skipped.
  rule->fSubstTables.Add(upper, 1);
  rule->fSubstTables.Add(upper, 0);
  struct Case {
    std::vector<std::string> run;
    int index;
    bool applies;
    std::string result;
  };
  const Case cases[] = {
      {{"y", "x", "a", "b", "c"}, 2, true, "yxABc"},
      {{"y", "m", "x", "a", "m", "b", "m", "c"}, 3, true, "ymxAmBmc"},  // marks skipped
      {{"x", "y", "a", "b", "c"}, 2, false, "xyabc"},                   // backtrack is nearest first
      {{"y", "x", "a", "b", "b"}, 2, false, "yxabb"},                   // lookahead fails
      {{"x", "a", "b", "c"}, 1, false, "xabc"},                         // too little backtrack
      {{"y", "x", "a", "b"}, 2, false, "yxab"},                         // run too short
  };
  for (const Case& c : cases) {
    TRecordingSegment seg;
    // Placeholder
    Run(seg, c.run);
    for (int i = 0; i < seg.Count(); ++i)
      if (fs.Font.GlyphName(seg.Items(i)->fGlyph) == "m") seg.Items(i)->fOTType = TGlyphOpenTypeType::gotMark;
    EXPECT_EQ(context->ApplyToRun1255(seg, c.index, 0), c.applies) << Text(seg);
    EXPECT_EQ(Text(seg), c.result);
    // Depth and range limit have to be back at 0 after a match and after a miss, or the next
    // lookup applied to the segment would start out restricted.
    EXPECT_EQ(seg.fDepth, 0);
    EXPECT_EQ(seg.fOperateRangeLength, 0);
  }
  TRecordingSegment seg;
  Run(seg, {"y", "x", "a", "b", "c"});
  context->ApplyToRun1255(seg, 2, 0);
  ASSERT_EQ(seg.fMatches.size(), 1u);
  // The text lists the backtrack in rule order, nearest first, so the run "y x" shows as "x y".
  EXPECT_EQ(seg.fMatches[0], "Match index 2 : BackTrack: x y Input: a b LookAhead: c");
}

TEST_F(ContextRuleTest, RuleWithoutRecordsOrContextNeverApplies) {
  TSingleLookup* upper = AddSingle({{"a", "A"}});
  TTestContextLookup* context = AddContextLookup();
  // This rule matches the glyph but has no record and no context, so applying it counts as not
  // applied. Once a record is added below, the same rule applies.
  AddRule(Sub(context), {}, {"a"}, {});
  TScriptSegment seg;
  Run(seg, {"a"});
  EXPECT_FALSE(context->ApplyToRun1255(seg, 0, 0));
  Sub(context).fRules[0]->fSubstTables.Add(upper, 0);
  EXPECT_TRUE(context->ApplyToRun1255(seg, 0, 0));
  EXPECT_EQ(Text(seg), "A");
}

TEST_F(ContextRuleTest, SequenceIndexBeyondTheInputStoresAnErrorAndChangesNothing) {
  TSingleLookup* upper = AddSingle({{"a", "A"}, {"b", "B"}});
  upper->fName = "upper";
  TTestContextLookup* context = AddContextLookup();
  // The input has two glyphs, so the valid sequence numbers are 0 and 1. The run does have a glyph
  // at 2, but it lies outside the matched input and must not be touched.
  AddRule(Sub(context), {}, {"a", "b"}, {})->fSubstTables.Add(upper, 2);
  TScriptSegment seg;
  Run(seg, {"a", "b", "c"});
  // The result is still true: the rule matched, and the bad record shows up in the segment's
  // errors instead.
  EXPECT_TRUE(context->ApplyToRun1255(seg, 0, 0));
  EXPECT_EQ(Text(seg), "abc");
  ASSERT_EQ(seg.fErrors.size(), 1u);
  EXPECT_EQ(seg.fErrors[0], "upper - Sequence index out of bounds 2");
}

TEST_F(ContextRuleTest, SelfRecursionStopsAtTheDepthLimitWithAWarning) {
  TTestContextLookup* context = AddContextLookup();
  // The rule calls its own lookup on the same glyph and changes nothing, so each level matches
  // again and just the depth limit ends it. A single warning is expected, not one for each level.
  AddRule(Sub(context), {}, {"a"}, {})->fSubstTables.Add(context, 0);
  TScriptSegment seg;
  Run(seg, {"a"});
  EXPECT_TRUE(context->ApplyToRun1255(seg, 0, 0));
  EXPECT_EQ(seg.fWarnings, std::vector<std::string>{"Context depth overrun. Be aware of infinite recursion."});
  EXPECT_EQ(seg.fDepth, 0);
  // Counting references stops in the cycle too.
  fs.Set.fLookups.ClearReferences();
  // The cleared counters make the result exact: the walk around the cycle ends when the count
  // reaches the limit.
  context->ReferenceLookups(true);
  EXPECT_EQ(context->fRefCount, cContextMaxLookupReferences);
}

TEST_F(ContextRuleTest, NestedContextLookupCannotReachBeyondTheMatchedInput) {
  TSingleLookup* upper = AddSingle({{"b", "B"}, {"c", "C"}});
  TTestContextLookup* inner = AddContextLookup();
  AddRule(Sub(inner), {}, {"b", "c"}, {})->fSubstTables.Add(upper, 1);
  TTestContextLookup* innerShort = AddContextLookup();
  AddRule(Sub(innerShort), {}, {"b"}, {})->fSubstTables.Add(upper, 0);
  TTestContextLookup* outer = AddContextLookup();
  TContextRule* rule = AddRule(Sub(outer), {}, {"a", "b"}, {"c"});
  // The outer rule matches "a b" and calls both inner lookups at b. The first needs "b c", and
  // although c follows in the run it is lookahead, not input, so that rule fails. Had it run, the
  // result would have been "aBC".
  rule->fSubstTables.Add(inner, 1);
  rule->fSubstTables.Add(innerShort, 1);
  TScriptSegment seg;
  Run(seg, {"a", "b", "c"});
  EXPECT_TRUE(outer->ApplyToRun1255(seg, 0, 0));
  // "b c" lies partly outside the matched "a b": only the one-glyph rule ran.
  EXPECT_EQ(Text(seg), "aBc");
}

TEST_F(ContextRuleTest, Class0MatchesGlyphsOutsideTheListAndTheExclusions) {
  TSingleLookup* upper = AddSingle({{"a", "A"}});
  TTestContextLookup* context = AddContextLookup();
  AddRule(Sub(context), {"*"}, {"a"}, {})->fSubstTables.Add(upper, 0);
  // Class 0 is judged for each list by itself. An excluded y does not match it in the backtrack,
  // while a does, even though the input names a: hence "aA" for the run "a a".
  Sub(context).fBackTrackExcl.Add(G("y"));
  for (auto [before, result] : {std::pair{"x", "xA"}, {"y", "ya"}, {"a", "aA"}}) {
    TScriptSegment seg;
    Run(seg, {before, "a"});
    context->ApplyToRun1255(seg, 1, 0);
    EXPECT_EQ(Text(seg), result);
  }
}

TEST_F(ContextRuleTest, RecordListOperations) {
  TSingleLookup* l1 = AddSingle({});
  TSingleLookup* l2 = AddSingle({});
  TContextSubstTableList records(&fs.Set);
  // An empty list answers -1, which is below the first valid sequence number, 0.
  EXPECT_EQ(records.MaxSequence(), -1);
  records.Add(l1, 0);
  records.Add(l2, 3);
  records.Add(l1, 1);
  EXPECT_EQ(records.MaxSequence(), 3);
  // Takes away one record, the later of the two for l1: the one at sequence 1 goes, and the list
  // keeps l1 and then l2.
  records.RemoveByTable(l1);
  ASSERT_EQ(records.Count(), 2);
  EXPECT_EQ(records[0]->fTable, l1);
  EXPECT_EQ(records[1]->fTable, l2);
  records.Add(7u, 0);  // no lookup 7
  // Numbers index the set's lookups, where l1 is 0 and l2 is 1. Resolving turns this record into a
  // pointer to l2 and drops the one for lookup 7, so two records and one new one make three.
  records.Add(1u, 2);
  records.ResolveLookupReferences(nullptr);
  ASSERT_EQ(records.Count(), 3);
  EXPECT_EQ(records[2]->fTable, l2);
}

TEST_F(ContextRuleTest, SortingAndGroupingByFirstInputClass) {
  TTestContextLookup* context = AddContextLookup();
  TContextRuleList& rules = Sub(context).fRules;
  AddRule(Sub(context), {}, {"c"}, {})->fName = "c";
  AddRule(Sub(context), {}, {"a"}, {})->fName = "a";
  AddRule(Sub(context), {}, {"*"}, {})->fName = "class0";
  // A rule with empty input has no first class. It sorts to the front and gets no group in the
  // class tree.
  AddRule(Sub(context), {}, {}, {})->fName = "none";
  AddRule(Sub(context), {}, {"a"}, {"b"})->fName = "a2";
  TClassTree unsorted;
  rules.GetClassTree(unsorted);
  EXPECT_EQ(unsorted.Count(), 4);  // c, a, class0, a: only neighbours group
  // Grouping joins neighbours, so rules have to be sorted first if a class is to have one group.
  // Rules with equal first class keep their order, which is why a stays before a2.
  rules.SortByClass();
  std::string order;
  for (const auto& r : rules.Items()) order += r->fName + " ";
  EXPECT_EQ(order, "none class0 a a2 c ");
  TClassTree tree;
  rules.GetClassTree(tree);
  ASSERT_EQ(tree.Count(), 3);
  // After sorting, the groups are class0, then a with its two rules, then c.
  EXPECT_EQ(tree.fItems[1]->Rules.size(), 2u);
  EXPECT_EQ(tree.GetRuleList(*G("a")), &tree.fItems[1]->Rules);
  // b occurs as lookahead and not as a first input class, so it has no group.
  EXPECT_EQ(tree.GetRuleList(*G("b")), nullptr);
}

TEST_F(ContextRuleTest, DeletionFlagsOfSubtables) {
  TTestContextLookup* context = AddContextLookup();
  TAbstractContextBaseLookupSub& sub = Sub(context);
  // A subtable without rules is due for deletion, but it has not lost anything, so the changed
  // flag stays off.
  sub.CalculateDeletionFlags();
  EXPECT_EQ(sub.fFlags, TContextFlags{TContextFlag::ccfDelete});
  AddRule(sub, {}, {"a"}, {});
  AddRule(sub, {}, {"b"}, {});
  G("a")->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  sub.CalculateDeletionFlags();
  // One of two rules is lost, so the subtable stays and is changed. The delete flag from the first
  // call is gone, which shows that the flags are worked out anew.
  EXPECT_EQ(sub.fFlags, TContextFlags{TContextFlag::ccfChanged});
  G("b")->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  sub.CalculateDeletionFlags();
  // With both rules lost the subtable is marked as changed and as due for deletion.
  EXPECT_EQ(sub.fFlags, (TContextFlags{TContextFlag::ccfDelete, TContextFlag::ccfChanged}));
}

TEST_F(ContextRuleTest, RemoveClassKeepsTheRuleWithOnePositionFewer) {
  TTestContextLookup* context = AddContextLookup();
  AddRule(Sub(context), {}, {"a", "b"}, {});
  Sub(context).fInputExcl.Add(G("b"));
  // The class goes from the rules and from the exclusion lists. The rule itself survives with "a"
  // as its input, so it now matches more than before.
  context->RemoveClass(G("b"));
  ASSERT_EQ(Sub(context).fRules.Count(), 1);
  EXPECT_EQ(Sub(context).fRules[0]->fInput.Count(), 1);
  EXPECT_EQ(Sub(context).fInputExcl.Count(), 0);
}

TEST_F(ContextRuleTest, UsedLookupsFollowTheDepth) {
  TSingleLookup* leaf = AddSingle({});
  TTestContextLookup* middle = AddContextLookup();
  AddRule(Sub(middle), {}, {"a"}, {})->fSubstTables.Add(leaf, 0);
  TTestContextLookup* top = AddContextLookup();
  AddRule(Sub(top), {}, {"a"}, {})->fSubstTables.Add(middle, 0);
  // Depth 1 reaches no lookup, depth 2 reaches middle, and depth 3 reaches leaf through middle.
  // The starting lookup is not counted as used.
  for (auto [depth, count] : {std::pair{1, 0}, {2, 1}, {3, 2}}) {
    TLookupList used;
    top->GetUsedLookups(used, depth);
    EXPECT_EQ(used.Count(), count) << depth;
  }
  TLookupList used;
  top->GetUsedLookups(used, 3);
  EXPECT_EQ(used.fItems[0], leaf);  // most recently reached first
  EXPECT_TRUE(top->IsReferencingTables());
}

TEST_F(ContextRuleTest, SubtablesWithDifferentExclusionsDoNotMatch) {
  TTestContextLookup* context = AddContextLookup();
  context->AddSubTable();
  AddRule(Sub(context, 0), {}, {"a"}, {});
  AddRule(Sub(context, 1), {}, {"a"}, {});
  EXPECT_TRUE(Sub(context, 0).Matches(Sub(context, 1)));
  // A subtable does not match itself, so a search for its duplicate does not return the subtable
  // it started from.
  EXPECT_FALSE(Sub(context, 0).Matches(Sub(context, 0)));
  // The rules are still equal; one extra exclusion is enough, because it changes what class 0
  // matches.
  Sub(context, 1).fInputExcl.Add(G("c"));
  EXPECT_FALSE(Sub(context, 0).Matches(Sub(context, 1)));
}

TEST_F(ContextRuleTest, ProjectFormRoundTripAndTheOldSingleRuleForm) {
  TSingleLookup* upper = AddSingle({{"a", "A"}});
  TTestContextLookup* context = AddContextLookup();
  TContextRule* rule = AddRule(Sub(context), {"x"}, {"a", "*"}, {"c"});
  rule->fName = "first";
  rule->fSubstTables.Add(upper, 1);
  Sub(context).fLookAheadExcl.Add(G("y"));
  // Pointers to lookups cannot go into a stream. Ids are therefore rebuilt before saving, and
  // after loading the references have to be resolved before subtables are compared.
  fs.Set.RebuildIds();
  TMemoryStream stream;
  Sub(context).SaveToProjectStreamVX14(stream);
  stream.SetPosition(0);
  TAbstractContextBaseLookupSub back(&fs.Set, context);
  back.LoadFromProjectStreamVX13(stream, cFeatureSetStreamVersion);
  back.ResolveReferences(nullptr);
  EXPECT_TRUE(back.Matches(Sub(context)));
  // Checked separately because matching ignores rule names: further down, a rule named "Rule 1"
  // matches this one named "first".
  EXPECT_EQ(back.fRules[0]->fName, "first");

  // Version 7: the subtable base, then one rule's lists and records.
  TMemoryStream old;
  WriteUnicodeString(old, "");  // name and comment, nothing more before version 10
  WriteUnicodeString(old, "");
  // The four parts must be written in the order the version 7 reader takes them, since nothing in
  // the stream labels them.
  rule->fBackTrack.SaveToProjectStream(old);
  rule->fInput.SaveToProjectStream(old);
  rule->fLookAhead.SaveToProjectStream(old);
  rule->fSubstTables.SaveToProjectStream(old);
  old.SetPosition(0);
  TAbstractContextBaseLookupSub oldSub(&fs.Set, context);
  oldSub.LoadFromProjectStreamVX13(old, 7);
  oldSub.ResolveReferences(nullptr);
  ASSERT_EQ(oldSub.fRules.Count(), 1);
  // The old form has no rule name, so the reader supplies one.
  EXPECT_EQ(oldSub.fRules[0]->fName, "Rule 1");
  EXPECT_TRUE(oldSub.fRules[0]->Matches(*rule));

  // Cuts off the last 6 bytes, so that the reader runs out of data and has to throw rather than
  // accept part of a subtable.
  stream.SetSize(stream.Size() - 6);
  stream.SetPosition(0);
  EXPECT_THROW(back.LoadFromProjectStreamVX13(stream, cFeatureSetStreamVersion), EReadError);
}

TEST_F(ContextRuleTest, UndoRecordsRestoreDeletedSubtablesAndRefuseBadPositions) {
  TSingleLookup* upper = AddSingle({{"a", "A"}});
  TTestContextLookup* context = AddContextLookup();
  context->AddSubTable();
  AddRule(Sub(context, 0), {}, {"a"}, {})->fSubstTables.Add(upper, 0);
  AddRule(Sub(context, 1), {}, {"b"}, {});
  AddRule(Sub(context, 1), {}, {"c"}, {});
  // Subtable 0 loses its one rule and so goes entirely. Subtable 1 loses the rule for c and keeps
  // the one for b, so undo has to restore a whole subtable and a single changed one.
  G("a")->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  G("c")->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  fs.Set.RebuildIds();
  // The order matters: flags first, then the undo record, then the deletion. Once the marked
  // glyphs are deleted, the rules to be saved are gone.
  context->CalculateDeletionFlags();
  TMemoryStream undo;
  context->SaveToUndoStream(undo);
  context->DeleteMarkedGlyphs();
  ASSERT_EQ(context->SubTables().Count(), 1);
  EXPECT_EQ(Sub(context, 0).fRules.Count(), 1);
  undo.SetPosition(0);
  context->LoadFromUndoStream(undo);
  ASSERT_EQ(context->SubTables().Count(), 2);
  // The restored record points to the same lookup object again, not just to its number.
  EXPECT_EQ(Sub(context, 0).fRules[0]->fSubstTables[0]->fTable, upper);
  EXPECT_EQ(Sub(context, 1).fRules.Count(), 2);

  TMemoryStream bad;
  WriteInteger(bad, -1);
  WriteInteger(bad, -1);
  WriteInteger(bad, 1);
  // This is the position the error message reports; the lookup has two subtables at this point, so
  // 5 is out of bounds.
  WriteInteger(bad, 5);
  WriteBoolean(bad, false);
  bad.SetPosition(0);
  try {
    context->LoadFromUndoStream(bad);
    // Reached if the bad stream was accepted; the test must not pass silently then.
    FAIL();
  } catch (const EFeatureSetException& e) {
    EXPECT_STREQ(e.what(), "Undo/Redo stream error: Chain index out of bounds (5)");
  }
}

// HarfBuzz shapes a font built by fontTools from feature code; the names of
// the shaped glyphs come back as "x B b".
constexpr const char* cShapePeer = R"(
import sys, subprocess
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
path, names, fea, text = sys.argv[1], sys.argv[2].split(','), sys.argv[3], sys.argv[4]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({ord(n): n for n in names if len(n) == 1})
fb.setupGlyf({n: TTGlyphPen(None).glyph() for n in names})
fb.setupHorizontalMetrics({n: (500, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Ctx", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, fea)
fb.save(path)
out = subprocess.run(['hb-shape', '--no-positions', '--no-clusters', path, text], capture_output=True, text=True,
                     check=True).stdout
print(out.strip().strip('[]').replace('|', ' '))
)";

// Nested lookups of the real substitution kinds, judged by HarfBuzz: a
// multiple substitution makes its new glyphs part of the matched input, so
// the next record's sequence index counts them.
TEST_F(ContextRuleTest, NestedSubstitutionsMatchHarfBuzz) {
  auto* multiple = static_cast<TGSUBMultipleLookup*>(
      fs.Set.fLookups.Add(std::make_unique<TGSUBMultipleLookup>(&fs.Set)));
  auto* single = static_cast<TGSUBSingleLookup*>(fs.Set.fLookups.Add(std::make_unique<TGSUBSingleLookup>(&fs.Set)));
  // Adds one substitution to the lookup's first subtable, creating it on first use, so the three
  // items of the single lookup share a subtable.
  auto add = [&](TAbstractFeatureSetLookup* aLookup, const std::string& aIn, const std::vector<std::string>& aOut) {
    auto* sub = aLookup->SubTables().Count() ? aLookup->SubTables()[0] : aLookup->AddSubTable();
    TGSUBSimpleItem* item = static_cast<TAbstractGSUBSimpleLookupSub*>(sub)->AddItem();
    item->fInput->Add(G(aIn));
    for (const std::string& n : aOut) item->fOutput->Add(G(n));
  };
  add(multiple, "a", {"x", "y"});
  add(single, "y", {"B"});
  add(single, "b", {"C"});
  add(single, "a", {"A"});
  TTestContextLookup* context = AddContextLookup();
  // On "a b" the first record turns a into x y, which makes the matched input x y b. Sequence 1 is
  // then y, not b, so the second record gives "x B b". Without counting the new glyph the result
  // would be "x y C".
  TContextRule* expanding = AddRule(Sub(context), {}, {"a", "b"}, {});
  expanding->fSubstTables.Add(multiple, 0);
  expanding->fSubstTables.Add(single, 1);
  // The backtrack is nearest first, so this is the feature rule that reads "y x a' c' b". Both
  // rules share a subtable; the first one fails on this run because c follows a.
  TContextRule* chained = AddRule(Sub(context), {"x", "y"}, {"a", "c"}, {"b"});
  chained->fSubstTables.Add(single, 0);
  struct Case {
    const char* fea;
    std::vector<std::string> run;
    int index;
  };
  const Case cases[] = {
      {"lookup M { sub a by x y; } M; lookup S { sub y by B; sub b by C; } S;"
       "feature liga { sub a' lookup M b' lookup S; } liga;",
       {"a", "b"}, 0},
      {"lookup S { sub a by A; } S; feature liga { sub y x a' lookup S c' b; } liga;", {"y", "x", "a", "c", "b"}, 2},
  };
  const std::string folder = test::MakeScratchFolder("contextrule");
  const std::string names = ".notdef,a,b,c,x,y,m,A,B,C";
  for (const Case& c : cases) {
    std::string text;
    // The names are single letters and the peer maps such letters to the glyphs of that name, so
    // the joined names serve as the text to shape.
    for (const std::string& n : c.run) text += n;
    test::TProcessResult r = test::RunPython(cShapePeer, {folder + "/ctx.ttf", names, c.fea, text});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    while (!r.Output.empty() && (r.Output.back() == '\n' || r.Output.back() == '\r')) r.Output.pop_back();
    TScriptSegment seg;
    Run(seg, c.run);
    // HarfBuzz goes over the whole text, while this applies the lookup at one index, the place
    // where the rule's first input glyph stands.
    EXPECT_TRUE(context->ApplyToRun1255(seg, c.index, 0));
    std::string ours;
    for (int i = 0; i < seg.Count(); ++i) ours += (i ? " " : "") + fs.Font.GlyphName(seg.Items(i)->fGlyph);
    EXPECT_EQ(ours, r.Output) << c.fea;
  }
}

// A class-based rule reader as the kinds write it: backtrack, input after
// the first class, lookahead, then the records.
class TClassRuleSub : public TAbstractContextBaseLookupSub {
public:
  using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;
  // The definitions come in the order backtrack, input, lookahead. The return value says whether
  // all class numbers were in range; the whole rule is read either way.
  bool ReadClassRule(TStream& aStream, const TGlyphClassReferenceList* const aClassDefs[3], TContextRule& aRule,
                     int aClassIndex) override {
    bool valid = ReadClassSequence(aStream, ReadBigEndianWord(aStream), *aClassDefs[0], aRule.fBackTrack);
    // The first input class is not in the rule's data: it is the number of the rule set. The
    // stored count includes it, so one class fewer is read next.
    aRule.fInput.Add((*aClassDefs[1])[aClassIndex]);
    valid = ReadClassSequence(aStream, ReadBigEndianWord(aStream) - 1, *aClassDefs[1], aRule.fInput) && valid;
    // The call stands before "&& valid" on purpose. The other way round, an earlier bad class
    // would skip the read and leave the stream in the wrong place for the records.
    valid = ReadClassSequence(aStream, ReadBigEndianWord(aStream), *aClassDefs[2], aRule.fLookAhead) && valid;
    ReadCountedSubstLookupRecords(aStream, aRule);
    return valid;
  }
};

// No backtrack; input classes 1, 9 (out of range), 2; lookahead 2; two
// records.
constexpr uint16_t cRejectedRule[] = {0, 3, 9, 2, 1, 2, 2, 0, 5, 1, 7};

TEST_F(ContextRuleTest, ClassNumberOutOfRangeRejectsTheRuleAndStillConsumesItsRecords) {
  TTestContextLookup* context = AddContextLookup();
  TClassRuleSub sub(&fs.Set, context);
  TGlyphClassReferenceList defs(&fs.Set);
  Fill(defs, {"*", "a", "b"});
  const TGlyphClassReferenceList* lists[3] = {&defs, &defs, &defs};
  // A class rule set of two rules; the first names class 9 in its input.
  TMemoryStream set;
  // Three words take 6 bytes and the rejected rule's eleven words take 22, so the second rule
  // starts at 28.
  for (uint16_t v : {2, 6, 28}) WriteBigEndianWord(set, v);
  for (uint16_t v : cRejectedRule) WriteBigEndianWord(set, v);                 // at 6
  for (uint16_t v : {1, 2, 2, 1, 0, 1, 0, 3}) WriteBigEndianWord(set, v);  // at 28
  set.SetPosition(0);
  // The set belongs to class 1, so both rules get "a" as their first input class.
  sub.ReadClassRuleSet(set, lists, 1);
  ASSERT_EQ(sub.fRules.Count(), 1);
  const TContextRule& rule = *sub.fRules[0];
  EXPECT_EQ(rule.fBackTrack.Count(), 1);
  // The second rule stores an input count of 2 but one class number: the other class comes from
  // the set.
  EXPECT_EQ(rule.fInput.Count(), 2);
  EXPECT_EQ(rule.fLookAhead.Count(), 0);
  ASSERT_EQ(rule.fSubstTables.Count(), 1);
  EXPECT_EQ(rule.fSubstTables[0]->fIndex, 3u);
  // The second rule takes 16 bytes from 28 to 44, the end of the data.
  EXPECT_EQ(set.Position(), set.Size());

  // The rejected rule's records were read too: the stream stands after them.
  TMemoryStream one;
  for (uint16_t v : cRejectedRule) WriteBigEndianWord(one, v);
  one.SetPosition(0);
  TContextRule probe(&fs.Set);
  // Class 9 does not exist among the three definitions, so the answer is false, yet the lookahead
  // and the two records after it are consumed.
  EXPECT_FALSE(sub.ReadClassRule(one, lists, probe, 1));
  EXPECT_EQ(one.Position(), one.Size());
}

// A glyph rule reader: the input count, then the glyphs after the first.
class TGlyphRuleSub : public TAbstractContextBaseLookupSub {
public:
  using TAbstractContextBaseLookupSub::TAbstractContextBaseLookupSub;
  // The first glyph comes from the coverage table, and the count includes it: a count of 2 reads
  // one more glyph from the stream.
  bool ReadContextRule(TStream& aStream, TContextRule& aRule, int aFirstGlyph) override {
    TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
    aRule.fInput.Add(classes.ForceByGlyphId(aFirstGlyph));
    for (int n = ReadBigEndianWord(aStream) - 1; n > 0; --n)
      aRule.fInput.Add(classes.ForceByGlyphId(ReadBigEndianWord(aStream)));
    return true;
  }
};

TEST_F(ContextRuleTest, Format1ReadsOneRuleSetPerCoverageGlyph) {
  TTestContextLookup* context = AddContextLookup();
  TGlyphRuleSub sub(&fs.Set, context);
  TMemoryStream data;
  // Header with two rule sets (the second absent), a coverage of three
  // glyphs (one more than sets: only a warning), one rule set of one rule.
  for (uint16_t w : {1, 10, 2, 20, 0, /*coverage*/ 1, 3, 0, 1, 2, /*rule set*/ 1, 4, /*rule*/ 2, 2})
    WriteBigEndianWord(data, w);
  data.SetPosition(0);
  // Five header words put the coverage at byte 10 and the rule set at 20. Coverage glyph 0 is a,
  // which takes the first set, and its rule adds glyph 2, which is c. Glyph 1 has set offset 0 and
  // glyph 2 has no set, so neither yields a rule.
  sub.LoadFromFontStream(data);
  ASSERT_EQ(sub.fRules.Count(), 1);
  EXPECT_EQ(sub.fRules[0]->fInput.Description(), G("a")->GetDisplayName() + " " + G("c")->GetDisplayName());
}

TEST_F(ContextRuleTest, TruncatedAndUnknownFontDataRaiseClearErrors) {
  TTestContextLookup* context = AddContextLookup();
  TClassRuleSub sub(&fs.Set, context);
  TGlyphClassReferenceList defs(&fs.Set);
  const TGlyphClassReferenceList* lists[3] = {&defs, &defs, &defs};
  struct Case {
    std::vector<uint16_t> words;
    const char* message;
  };
  // In the second case three of four words have been read, so 2 bytes remain for 3000 offsets. In
  // the third, the coverage offset of 40 lies beyond the 8 bytes present.
  const Case cases[] = {
      {{4}, "Unknown (chaining) context format (4): not supported"},
      {{1, 0, 3000, 8}, "Rule set count 3000 does not fit the 2 bytes that remain"},
      {{1, 40, 1, 8}, "Offset to 40 lies outside the 8 bytes of the table"},
  };
  for (const Case& c : cases) {
    TMemoryStream data;
    for (uint16_t w : c.words) WriteBigEndianWord(data, w);
    data.SetPosition(0);
    try {
      sub.LoadFromFontStream(data);
      ADD_FAILURE() << c.message;
    } catch (const EFeatureSetException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  TMemoryStream set;
  // A count with nothing behind it has to be refused before the offsets are read.
  WriteBigEndianWord(set, 60000);
  set.SetPosition(0);
  EXPECT_THROW(sub.ReadClassRuleSet(set, lists, 0), EFeatureSetException);
  // A rule cut short: nothing of it stays.
  Fill(defs, {"*", "a"});
  TMemoryStream cut;
  // One rule at offset 4 with no backtrack and an input count of 2, after which the data ends, so
  // the second class cannot be read.
  for (uint16_t w : {1, 4, 0, 2}) WriteBigEndianWord(cut, w);
  cut.SetPosition(0);
  EXPECT_THROW(sub.ReadClassRuleSet(cut, lists, 1), EFeatureSetException);
  // The reader must not leave a half-read rule in the list. The subtable is the one used in the
  // failed loads above, so this covers them as well.
  EXPECT_EQ(sub.fRules.Count(), 0);
  TMemoryStream records;
  // Nine records of two words each would need 36 bytes, but 2 follow the count.
  WriteBigEndianWord(records, 9);
  WriteBigEndianWord(records, 0);
  records.SetPosition(0);
  TContextRule rule(&fs.Set);
  EXPECT_THROW(sub.ReadCountedSubstLookupRecords(records, rule), EFeatureSetException);
  EXPECT_EQ(rule.fSubstTables.Count(), 0);
}

}  // namespace
}  // namespace vf
