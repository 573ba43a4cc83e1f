// Editing the feature set: lookups by kind, wiring lookups into features,
// deleting and replacing without stale references (the set must still save,
// reload and compare equal), master passes over every value, and the
// splitting of overlapping feature variations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/glyphnamedata.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "testlookup.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using Names = std::vector<std::string>;

// Several suites in this program call this, and one plain test registers the simple GSUB lookups
// again, so repeating a registration has to be harmless. AddLookup by kind depends on it having
// run.
void RegisterAllLookups() {
  RegisterGSUBSimpleLookups();
  RegisterGSUBContextLookups();
  RegisterGPOSLookups();
}

// The tags of the features a language system references, with the feature
// names where they tell features of one tag apart.
std::string FeatureNames(const TOpenTypeFeatureLanguage& aLanguage) {
  // Nothing but fName goes into the text, in list order with single spaces between, so tests that
  // compare it give their features distinct names.
  std::string text;
  for (const TOpenTypeFeature* f : aLanguage.fFeatures) text += (text.empty() ? "" : " ") + f->fName;
  return text;
}

// Keeps the order of the list, so a comparison with the text checks the order and the members at
// once. An empty list gives an empty string.
std::string LookupNames(const TFeatureSetLookupReferenceList& aLookups) {
  std::string text;
  for (const TAbstractFeatureSetLookup* l : aLookups) text += (text.empty() ? "" : " ") + l->fName;
  return text;
}

// Fixture with a small font and a set bound to it. The helpers create objects inside fSet and hand
// back plain pointers: the set owns what they return, and a pointer goes stale once a test deletes
// its object.
class FeatureSetEditing : public ::testing::Test {
protected:
  // Runs once for each suite built on this fixture, the derived ones included, before their first
  // test.
  static void SetUpTestSuite() { RegisterAllLookups(); }

  // The one axis runs from 0 to 1 with its default at 0, so the ranges that tests give to
  // AddConditionUser, such as 0.5 to 1, lie on it directly. The ids are rebuilt after the axis has
  // got its tag and limits.
  FeatureSetEditing() : fFont({".notdef", "a", "b", "c", "f", "i", "fi"}) {
    TVariationAxis& axis = fFont.fAxes.AddVariationAxis();
    axis.AxisTag = TTag("wght");
    axis.minValue = 0, axis.defaultValue = 0, axis.maxValue = 1;
    fFont.fAxes.RebuildIds();
    fSet.fLayoutFont = &fFont;
  }

  TGlyphClass* Class(const Names& aNames) { return test::TestClass(fSet, fFont, aNames); }
  TAbstractFeatureSetLookup* Lookup(TLookupKind aKind, const std::string& aName) {
    TAbstractFeatureSetLookup* lookup = fSet.AddLookup(aKind);
    lookup->fName = aName;
    return lookup;
  }
  // Builds the smallest useful lookup: one subtable with one item that replaces aFrom by aTo. The
  // cast to the single substitution subtable holds because the lookup was made with that kind;
  // changing the kind means changing the cast too.
  TAbstractFeatureSetLookup* SingleSubst(const std::string& aName, const Names& aFrom, const Names& aTo) {
    TAbstractFeatureSetLookup* lookup = Lookup(TLookupKind::lkSingleSubstitution, aName);
    auto& sub = static_cast<TGSUBSingleLookupSub&>(*lookup->AddSubTable());
    TGSUBSimpleItem* item = sub.AddItem();
    item->fInput->Add(Class(aFrom));
    item->fOutput->Add(Class(aTo));
    return lookup;
  }
  // The feature enters the set but no language system. A test that wants it reachable has to add
  // it to the fFeatures of a Language() itself, and some tests rely on it staying unreferenced.
  TOpenTypeFeature* Feature(const char* aTag, const std::string& aName,
                            std::initializer_list<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fSet.AddFeature(OTTag(aTag), false);
    f->fName = aName;
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
  // Finds the language system or makes it, script included; a null aLanguage stands for the
  // default one. Because asking creates, a test that wants to prove something is absent has to
  // look it up in another way, for instance with FindByTag.
  TOpenTypeFeatureLanguage& Language(const char* aScript, const char* aLanguage) {
    TOpenTypeFeatureScript* script = fSet.fScripts.ForceByEnum(OTTag(aScript));
    return *script->ForceLanguage(aLanguage ? OTTag(aLanguage) : DefaultLanguageSystemTag);
  }

  // The set is saved, read into a new set over the same font and saved
  // again: both compare equal and give the same bytes.
  void ExpectRoundTrip() {
    // Writing leaves the stream at its end, hence the step back to 0 before loading. EqualContent
    // compares the objects, and the byte comparison of the two saves also catches a difference in
    // order or in a value that the content comparison might pass over.
    TMemoryStream first;
    fSet.SaveToProjectStreamEx(first);
    TOpenTypeFeatureSet other;
    other.fLayoutFont = &fFont;
    first.SetPosition(0);
    other.LoadFromProjectStreamEx(first);
    EXPECT_TRUE(other.EqualContent(fSet));
    TMemoryStream second;
    other.SaveToProjectStreamEx(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
  }

  // Declared before fSet, so it is destroyed after it: the set holds a pointer to this font in
  // fLayoutFont.
  test::TAxesFont fFont;
  TOpenTypeFeatureSet fSet;
};

TEST_F(FeatureSetEditing, LookupsAreCreatedByKind) {
  // One lookup of each of these nine kinds is added, which is the count checked below and the
  // reason why the reverse lookups later land at indexes 9 and 10.
  for (TLookupKind kind : {TLookupKind::lkSingleAdjustment, TLookupKind::lkPairAdjustment,
                           TLookupKind::lkChainedContextPositioning, TLookupKind::lkSingleSubstitution,
                           TLookupKind::lkMultipleSubstitution, TLookupKind::lkAlternate, TLookupKind::lkLigature,
                           TLookupKind::lkChainingContext, TLookupKind::lkReverseChainingContext}) {
    TAbstractFeatureSetLookup* lookup = fSet.AddLookup(kind);
    EXPECT_EQ(lookup->GetLookupKind(), kind);
    EXPECT_EQ(fSet.fLookups.Last(), lookup);
    // CreateSubTable returns an owning pointer and does not add the subtable to the lookup. The
    // temporary lives until the end of this statement, long enough to read its parent.
    EXPECT_EQ(lookup->CreateSubTable()->fParent, lookup);
  }
  // Numbers without a registered lookup class make AddLookup throw, with the number in the
  // message. The count after the loop shows that the failed calls left nothing behind in the list.
  for (int kind : {0, 9, 16, 255})
    EXPECT_EQ(test::ExceptionMessage([&] { fSet.AddLookup(static_cast<TLookupKind>(kind)); }),
              "Unsupported Lookup type \"" + std::to_string(kind) + "\"");
  EXPECT_EQ(fSet.fLookups.Count(), 9);

  // Temporary reverse lookups wait in a list of their own. MoveRevToActualLookups appends them to
  // the real list in the order they were added and empties the temporary one; the objects
  // themselves move, so pointers to them stay valid.
  auto* rev = fSet.AddTempRevLookup<TGSUBRevChainingContextLookup>();
  auto* rev2 = fSet.AddTempRevLookup<TGSUBRevChainingContextLookup>();
  fSet.MoveRevToActualLookups();
  EXPECT_EQ(fSet.fTempRevLookups.Count(), 0);
  EXPECT_EQ(fSet.fLookups[9], rev);
  EXPECT_EQ(fSet.fLookups[10], rev2);
}

TEST_F(FeatureSetEditing, ANewContextLookupStartsWithOneEmptyRule) {
  TAbstractFeatureSetLookup* context = fSet.AddLookup(TLookupKind::lkChainingContext);
  // InitForFirstUse fills in what a lookup needs before it can be edited: a name made of its kind
  // and a number, a first subtable and, for a context lookup, a first rule in it.
  fSet.fLookups.InitForFirstUse(*context);
  EXPECT_EQ(context->fName, "ChainingContext1");
  ASSERT_EQ(context->SubTables().Count(), 1);
  EXPECT_EQ(context->SubTables()[0]->fName, "Subtable 1");
  // The cast relies on the kind: subtables of a chaining context lookup derive from the context
  // base class that holds fRules.
  auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->SubTables()[0]);
  ASSERT_EQ(sub.fRules.Count(), 1);
  EXPECT_EQ(sub.fRules[0]->fName, "Rule 1");
  EXPECT_TRUE(sub.fRules[0]->IsEmpty());

  // The second lookup in the set still gets the number 1, since numbering goes by the name of the
  // kind and no SingleSubstitution1 exists yet.
  TAbstractFeatureSetLookup* single = fSet.AddLookup(TLookupKind::lkSingleSubstitution);
  fSet.fLookups.InitForFirstUse(*single);
  EXPECT_EQ(single->fName, "SingleSubstitution1");
  EXPECT_EQ(single->SubTables().Count(), 1);
}

TEST_F(FeatureSetEditing, CloneGoesRightAfterItsSourceWithAUniqueName) {
  TAbstractFeatureSetLookup* first = SingleSubst("swap", {"a"}, {"b"});
  TAbstractFeatureSetLookup* last = SingleSubst("other", {"b"}, {"c"});
  // The copy is inserted at index 1, directly behind "swap" at 0, and "other" moves from 1 to 2.
  // Lookups apply in list order, so a copy put at the end could act at a different moment than its
  // source.
  TAbstractFeatureSetLookup* copy = fSet.CloneLookup(*first);
  EXPECT_EQ(fSet.fLookups.IndexOf(copy), 1);
  EXPECT_EQ(fSet.fLookups.IndexOf(last), 2);
  EXPECT_EQ(copy->fName, "swap_1");
  // Matches holds although the names are "swap" and "swap_1", so the name does not take part in
  // it. The next check makes sure the subtable is a copy, as a shared one would pass Matches as
  // well.
  EXPECT_TRUE(copy->Matches(*first));
  EXPECT_NE(copy->SubTables()[0], first->SubTables()[0]);
  ExpectRoundTrip();
}

TEST_F(FeatureSetEditing, AddLookupToFeatureOfAScript) {
  TAbstractFeatureSetLookup* l = SingleSubst("L", {"a"}, {"b"});
  TAbstractFeatureSetLookup* m = SingleSubst("M", {"b"}, {"c"});
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), l, false);
  // Counted before Language() is called, because that helper would make a missing script itself
  // and hide that AddLookupToFeature had not.
  ASSERT_EQ(fSet.fScripts.Count(), 1);
  TOpenTypeFeatureLanguage& latn = Language("latn", nullptr);
  ASSERT_EQ(latn.fFeatures.Count(), 1);
  TOpenTypeFeature* liga = latn.fFeatures[0];
  EXPECT_EQ(liga->fTag, OTTag("liga"));
  EXPECT_FALSE(liga->fName.empty());
  // The language system has a liga already, so M is appended to that feature and the set still
  // holds one feature.
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), m, false);
  EXPECT_EQ(fSet.fFeatures.Count(), 1);
  EXPECT_EQ(LookupNames(liga->fLookups), "L M");
  // With true as the last argument the lookup replaces the contents of the feature instead of
  // joining them: "L M" becomes "L".
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), l, true);
  EXPECT_EQ(LookupNames(liga->fLookups), "L");

  // A language system that lacks the feature gets one of its own when the
  // default language system has it.
  Language("latn", "TRK");
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), m, false);
  TOpenTypeFeature* turkish = Language("latn", "TRK").fFeatures[0];
  EXPECT_NE(turkish, liga);
  // One call changed both language systems. The default one got M appended to its own feature,
  // while the feature made for TRK starts with M alone and does not take over L.
  EXPECT_EQ(LookupNames(liga->fLookups), "L M");
  EXPECT_EQ(LookupNames(turkish->fLookups), "M");
  ExpectRoundTrip();
}

TEST_F(FeatureSetEditing, LatinLookupsReachTheDefaultScript) {
  TAbstractFeatureSetLookup* l = SingleSubst("L", {"a"}, {"b"});
  // Both DFLT language systems exist but have no features, and latn does not exist yet. In this
  // state they take the very feature that latn gets, not a copy, so the set ends up with one
  // feature.
  Language("DFLT", nullptr);
  Language("DFLT", "TRK");
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), l, false);
  TOpenTypeFeature* liga = Language("latn", nullptr).fFeatures[0];
  EXPECT_EQ(fSet.fFeatures.Count(), 1);
  EXPECT_EQ(Language("DFLT", nullptr).fFeatures[0], liga);
  EXPECT_EQ(Language("DFLT", "TRK").fFeatures[0], liga);

  // A DFLT with its own feature keeps it, and its language systems that
  // lack the tag each get a new one.
  TAbstractFeatureSetLookup* m = SingleSubst("M", {"b"}, {"c"});
  // Clear and Add below change the references in the language systems alone. The first liga stays
  // in the set and in latn, which is why it can still collect M.
  TOpenTypeFeature* own = Feature("liga", "own", {});
  Language("DFLT", nullptr).fFeatures.Clear();
  Language("DFLT", nullptr).fFeatures.Add(own);
  Language("DFLT", "TRK").fFeatures.Clear();
  fSet.AddLookupToFeature(OTTag("latn"), OTTag("liga"), m, false);
  EXPECT_EQ(LookupNames(own->fLookups), "M");
  EXPECT_EQ(LookupNames(liga->fLookups), "L M");
  TOpenTypeFeature* trk = Language("DFLT", "TRK").fFeatures[0];
  // Sharing is over once DFLT has a liga of its own: TRK gets a third feature, distinct from the
  // one of latn and from the one of the default language system.
  EXPECT_NE(trk, own);
  EXPECT_NE(trk, liga);
  EXPECT_EQ(LookupNames(trk->fLookups), "M");
  ExpectRoundTrip();
}

TEST_F(FeatureSetEditing, AddLookupToFeatureByDirection) {
  TAbstractFeatureSetLookup* l = SingleSubst("L", {"a"}, {"b"});
  TAbstractFeatureSetLookup* r = SingleSubst("R", {"b"}, {"c"});
  for (const char* tag : {"latn", "cyrl", "arab"}) Language(tag, nullptr);
  Language("cyrl", "SRB");
  // Without a script and a direction the lookup goes to the language systems that exist at the
  // time, and one new feature is shared by the four of them.
  fSet.AddLookupToFeature(OTTag("kern"), l);
  ASSERT_EQ(fSet.fFeatures.Count(), 1);
  TOpenTypeFeature* kern = fSet.fFeatures[0];
  for (auto [script, language] : std::vector<std::pair<const char*, const char*>>{
           {"latn", nullptr}, {"cyrl", nullptr}, {"cyrl", "SRB"}, {"arab", nullptr}})
    EXPECT_EQ(Language(script, language).fFeatures[0], kern) << script;

  // Right to left only: the existing feature of arab gets the lookup.
  fSet.AddLookupToFeature(OTTag("kern"), r, 1);
  // The call named right to left scripts, but arab shares its kern feature with latn and cyrl, so
  // R becomes visible to those as well.
  EXPECT_EQ(LookupNames(kern->fLookups), "L R");
  // No language system has a mark feature, so a new one is made, and for arab alone: latn still
  // lists just kern, while arab now has two features with mark in second place.
  fSet.AddLookupToFeature(OTTag("mark"), r, 1);
  EXPECT_EQ(FeatureNames(Language("latn", nullptr)), kern->fName);
  EXPECT_EQ(Language("arab", nullptr).fFeatures.Count(), 2);
  EXPECT_TRUE(fSet.FeatureInRTL(Language("arab", nullptr).fFeatures[1]));
  // One right to left script is enough: kern is also used by latn and cyrl and still counts. A
  // feature that no language system uses, as in the next line, does not.
  EXPECT_TRUE(fSet.FeatureInRTL(kern));
  EXPECT_FALSE(fSet.FeatureInRTL(Feature("liga", "unused", {})));
  EXPECT_EQ(fSet.FindFeature(OTTag("cyrl"), OTTag("SRB"), OTTag("kern")), kern);
  // An unknown script gives null. Compare the ROM lookup below, where the script exists and the
  // search itself adds the language system although it also returns null.
  EXPECT_EQ(fSet.FindFeature(OTTag("grek"), DefaultLanguageSystemTag, OTTag("kern")), nullptr);
  // The missing language system is made.
  EXPECT_EQ(fSet.FindFeature(OTTag("latn"), OTTag("ROM"), OTTag("kern")), nullptr);
  // Looked up by tag, because Language("latn", "ROM") would create the entry and prove nothing.
  EXPECT_TRUE(Language("latn", nullptr).fParent->FindByTag(OTTag("ROM")));
}

TEST_F(FeatureSetEditing, ReplaceFeatureTakesTheFirstPlaceOnce) {
  TOpenTypeFeature* x = Feature("aalt", "X", {});
  TOpenTypeFeature* a = Feature("liga", "A", {});
  TOpenTypeFeature* y = Feature("smcp", "Y", {});
  TOpenTypeFeature* b = Feature("liga", "B", {});
  // latn lists X A Y and TRK lists B A, which covers both cases of the replacement. In latn B
  // takes the place of A; in TRK B already stands in front, so A just goes and B is not listed
  // twice.
  for (TOpenTypeFeature* f : {x, a, y}) Language("latn", nullptr).fFeatures.Add(f);
  for (TOpenTypeFeature* f : {b, a}) Language("latn", "TRK").fFeatures.Add(f);
  TOpenTypeFeatureVariation* v = fSet.fVariations.AddVariation();
  v->fConditions.AddConditionUser(&fFont.fAxes[0], 0.5, 1);
  v->fSubstitutions.AddSubstitution(a, y);
  fSet.ReplaceFeature(a, b);
  EXPECT_EQ(FeatureNames(Language("latn", nullptr)), "X B Y");
  EXPECT_EQ(FeatureNames(Language("latn", "TRK")), "B");
  // Substitutions of variations refer to features too. If the source stayed A, the variation would
  // replace a feature that no language system uses any more.
  EXPECT_EQ(v->fSubstitutions[0]->fFeatureFrom, b);
  // ReplaceFeature changes references and leaves the old feature in the list, still at index 1
  // behind X. That is why it can be passed to AddFeatureToAll below.
  EXPECT_EQ(fSet.fFeatures.IndexOf(a), 1);

  fSet.AddFeatureToAll(a);
  EXPECT_EQ(FeatureNames(Language("latn", nullptr)), "X B Y");  // liga is there already
  // latn has X already and keeps one entry; TRK has no aalt feature and gets X appended.
  fSet.AddFeatureToAll(x);
  EXPECT_EQ(FeatureNames(Language("latn", "TRK")), "B X");
  fSet.RemoveFeature(x);
  EXPECT_EQ(FeatureNames(Language("latn", nullptr)), "B Y");
  EXPECT_EQ(FeatureNames(Language("latn", "TRK")), "B");
  ExpectRoundTrip();
}

TEST_F(FeatureSetEditing, ReplaceLookupInFeaturesListAndRules) {
  TAbstractFeatureSetLookup* a = SingleSubst("A", {"a"}, {"b"});
  TAbstractFeatureSetLookup* b = SingleSubst("B", {"b"}, {"c"});
  TAbstractFeatureSetLookup* c = SingleSubst("C", {"c"}, {"a"});
  TAbstractFeatureSetLookup* context = Lookup(TLookupKind::lkChainingContext, "ctx");
  auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
  // The rule list takes ownership and returns a plain pointer to the rule, which stays usable as
  // long as the list keeps the rule.
  TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&fSet));
  rule->fInput.Add(Class({"a"}));
  rule->fSubstTables.Add(a, 0);
  TOpenTypeFeature* one = Feature("liga", "one", {a, b});
  TOpenTypeFeature* two = Feature("calt", "two", {a, c});
  // The last argument makes the two lookups trade places in the list, so the order C B A results
  // from A B C. The feature "two" listed A and C: C moves to the place of A and its old entry is
  // dropped, which leaves a single C.
  fSet.ReplaceLookup(a, c, true, true);
  EXPECT_EQ(fSet.fLookups.IndexOf(c), 0);
  EXPECT_EQ(fSet.fLookups.IndexOf(b), 1);
  EXPECT_EQ(fSet.fLookups.IndexOf(a), 2);
  EXPECT_EQ(LookupNames(one->fLookups), "C B");
  EXPECT_EQ(LookupNames(two->fLookups), "C");
  // The rule has to follow as well, or it would go on calling A, which the features have given up.
  EXPECT_EQ(rule->fSubstTables[0]->fTable, c);
  ExpectRoundTrip();
}

// The replacements of several lookups in one walk leave the set that one
// ReplaceLookup and RemoveLookup after the other leave: the first place of
// an old lookup in a feature takes its new one and its other places go, the
// rules call the new ones, and a context subtable without rules goes.
TEST_F(FeatureSetEditing, ReplaceLookupsInOneWalkAsOneAfterTheOther) {
  // The lookups are plain pointers into the set, at fixed indexes: 0 to 2 are A B C, 3 is the
  // context lookup, 4 and 5 are X and Y. The replacement of lookup l is therefore l + 4.
  struct TBuilt {
    TOpenTypeFeatureSet set;
    std::vector<TAbstractFeatureSetLookup*> lookups;  // A B C ctx X Y
  };
  // Fills a set in place, because the rule is given the address of the set and would point to the
  // wrong one if the set were moved afterwards. Calling it twice gives two sets with equal content
  // and separate objects.
  const auto build = [&](TBuilt& aBuilt) {
    TOpenTypeFeatureSet& set = aBuilt.set;
    set.fLayoutFont = &fFont;
    for (const char* name : {"A", "B", "C"}) {
      TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkSingleSubstitution);
      lookup->fName = name;
      TGSUBSimpleItem* item = static_cast<TGSUBSingleLookupSub&>(*lookup->AddSubTable()).AddItem();
      item->fInput->Add(test::TestClass(set, fFont, {"a"}));
      item->fOutput->Add(test::TestClass(set, fFont, {name[0] == 'A' ? "b" : "c"}));
      aBuilt.lookups.push_back(lookup);
    }
    TAbstractFeatureSetLookup* context = set.AddLookup(TLookupKind::lkChainingContext);
    context->fName = "ctx";
    auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
    TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&set));
    rule->fInput.Add(test::TestClass(set, fFont, {"a"}));
    rule->fSubstTables.Add(aBuilt.lookups[0], 0);
    rule->fSubstTables.Add(aBuilt.lookups[1], 0);
    // Gives the context lookup a second subtable without rules. Either way of replacing has to
    // drop it, so the count of subtables goes from 2 to 1.
    static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable()).fRules.Clear();
    aBuilt.lookups.push_back(context);
    // X and Y stay without subtables; being replacements, they count here for their references and
    // not for what they do.
    for (const char* name : {"X", "Y"}) {
      TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkSingleSubstitution);
      lookup->fName = name;
      aBuilt.lookups.push_back(lookup);
    }
    const auto feature = [&](const char* aName, std::initializer_list<int> aLookups) {
      TOpenTypeFeature* f = set.AddFeature(OTTag("liga"), false);
      f->fName = aName;
      for (int l : aLookups) f->fLookups.Add(aBuilt.lookups[static_cast<size_t>(l)]);
    };
    // A occurs twice, so "A B A C" has to become "X Y C": the first A turns into X and the second
    // goes. The next feature has the replaced lookup at the end, and the last one contains C alone
    // and must stay as it is.
    feature("one", {0, 1, 0, 2});
    feature("two", {2, 1});
    feature("three", {2});
  };
  // The two sets hold different objects, so their pointers cannot be compared; the bytes of the
  // saved form can.
  const auto saved = [](TOpenTypeFeatureSet& aSet) {
    TMemoryStream stream;
    aSet.SaveToProjectStreamEx(stream);
    return stream.Bytes();
  };
  TBuilt one, all;
  build(one);
  build(all);
  // A by X and B by Y, each in turn.
  for (int l : {0, 1}) {
    // The replacement has to come before the deletion. DeleteLookup also removes rules that still
    // call the lookup, so in the other order the rule would be lost instead of calling X and Y.
    // False as the last argument keeps X and Y in their places in the list.
    one.set.ReplaceLookup(one.lookups[static_cast<size_t>(l)], one.lookups[static_cast<size_t>(l) + 4], true, false);
    one.set.DeleteLookup(one.lookups[static_cast<size_t>(l)]);
  }
  // The same in one walk, the old lookups taken out of the list first.
  std::vector<std::unique_ptr<TAbstractFeatureSetLookup>> taken;
  // Index 1 goes first, since taking out index 0 would move B down to 0. The vector keeps the two
  // lookups alive while features and rules still point to them; ReplaceLookups needs those
  // pointers to recognise the references.
  taken.push_back(all.set.fLookups.Extract(1));
  taken.push_back(all.set.fLookups.Extract(0));
  all.set.ReplaceLookups({{all.lookups[0], all.lookups[4]}, {all.lookups[1], all.lookups[5]}});
  EXPECT_EQ(LookupNames(all.set.fFeatures[0]->fLookups), "X Y C");
  EXPECT_EQ(LookupNames(all.set.fFeatures[1]->fLookups), "C Y");
  const auto& rules = static_cast<TAbstractContextBaseLookupSub&>(*all.lookups[3]->fSubTables->First()).fRules;
  EXPECT_EQ(rules.First()->fSubstTables[0]->fTable, all.lookups[4]);
  EXPECT_EQ(rules.First()->fSubstTables[1]->fTable, all.lookups[5]);
  EXPECT_EQ(all.lookups[3]->fSubTables->Count(), 1);
  // The strongest check: references, order of the lookups, names and dropped subtables have to
  // agree with the step by step result down to the byte.
  EXPECT_EQ(saved(all.set), saved(one.set));
}

TEST_F(FeatureSetEditing, OrderAndNames) {
  // The empty names here, on the ligature lookup and on the feature are what CreatePrettyNamesEx
  // has to fill in; "keep" shows what happens to a name that was given.
  TAbstractFeatureSetLookup* a = SingleSubst("", {"a"}, {"b"});
  TAbstractFeatureSetLookup* b = SingleSubst("keep", {"b"}, {"c"});
  TAbstractFeatureSetLookup* c = Lookup(TLookupKind::lkLigature, "");
  TOpenTypeFeature* liga = Feature("liga", "", {c, a, b});
  // The feature lists C A B. Sorting by the position in fLookups, where they stand at 2, 0 and 1,
  // gives A B C.
  fSet.ForceFeatureLookupOrder();
  EXPECT_EQ(liga->fLookups[0], a);
  EXPECT_EQ(liga->fLookups[2], c);
  fSet.AddScript(OTTag("latn"));
  fSet.AddScript(OTTag("DFLT"));
  // DFLT was added second and still comes first, so AddScript places scripts by tag and does not
  // just append them.
  EXPECT_EQ(fSet.fScripts[0]->fTag, OTTag("DFLT"));
  // With these arguments a name that is present stays: the two empty ones become
  // SingleSubstitution1 and Ligature1, and "keep" is left alone.
  fSet.CreatePrettyNamesEx(false, true);
  EXPECT_EQ(LookupNames(liga->fLookups), "SingleSubstitution1 keep Ligature1");
  EXPECT_FALSE(liga->fName.empty());
  // Now given names are replaced too. Numbers run separately for each kind, so "keep" becomes
  // SingleSubstitution2 while the ligature lookup has number 1.
  fSet.CreatePrettyNamesEx(true, false);
  EXPECT_EQ(LookupNames(liga->fLookups), "SingleSubstitution1 SingleSubstitution2 Ligature1");
}

// One set with something of everything that points at something else.
class FeatureSetDeletion : public FeatureSetEditing {
protected:
  // Letters is the filter class, a rule input and an attachment class; "single" is called by the
  // rule and used by ss01 and liga_bold; liga is in three language systems and is the source of a
  // substitution. Removing any one of them therefore touches several owners.
  FeatureSetDeletion() {
    fLetters = Class({"a", "b"});
    fLetters->fName = "Letters";
    fSingle = SingleSubst("single", {"a"}, {"b"});
    fLigature = Lookup(TLookupKind::lkLigature, "ligature");
    TGSUBSimpleItem* fi = static_cast<TGSUBLigatureLookupSub&>(*fLigature->AddSubTable()).AddItem();
    for (const char* g : {"f", "i"}) fi->fInput->Add(Class({g}));
    fi->fOutput->Add(Class({"fi"}));
    fContext = Lookup(TLookupKind::lkChainingContext, "context");
    fContext->SetFilterClass(fLetters);
    auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*fContext->AddSubTable());
    fRule = sub.fRules.Add(std::make_unique<TContextRule>(&fSet));
    fRule->fInput.Add(fLetters);
    fRule->fSubstTables.Add(fSingle, 0);
    fLiga = Feature("liga", "liga", {fLigature});
    fCalt = Feature("calt", "calt", {fContext});
    fSs01 = Feature("ss01", "ss01", {fSingle});
    // In no language system: this feature is reached solely through the substitution below, which
    // matters for the reference count of the ligature lookup later on.
    fLigaBold = Feature("liga", "liga_bold", {fSingle, fLigature});
    for (TOpenTypeFeature* f : {fLiga, fCalt}) Language("DFLT", nullptr).fFeatures.Add(f);
    for (TOpenTypeFeature* f : {fLiga, fCalt, fSs01}) Language("latn", nullptr).fFeatures.Add(f);
    Language("latn", "TRK").fFeatures.Add(fLiga);
    fVariation = fSet.fVariations.AddVariation();
    fVariation->fConditions.AddConditionUser(&fFont.fAxes[0], 0.6, 1);
    fVariation->fSubstitutions.AddSubstitution(fLiga, fLigaBold);
    fSet.fAttachClasses.Add(fLetters);
    fSet.fAnchorClasses.CreateClass("top");
    fSet.fAnchorClasses.CreateClass("bottom");
    // Comes last, when the references are in place, since the lists were filled directly and a
    // test reads fRefCount afterwards.
    fSet.Recount();
  }

  TGlyphClass* fLetters;
  TAbstractFeatureSetLookup *fSingle, *fLigature, *fContext;
  TContextRule* fRule;
  TOpenTypeFeature *fLiga, *fCalt, *fSs01, *fLigaBold;
  TOpenTypeFeatureVariation* fVariation;
};

TEST_F(FeatureSetDeletion, EveryEditLeavesASetThatSavesAndReloads) {
  ExpectRoundTrip();

  // The rule that called the lookup goes, and with it its only subtable.
  fSet.DeleteLookup("single");
  // From here on fSingle serves just as a value to search for, and fRule is gone with its
  // subtable; neither may be followed any more.
  EXPECT_EQ(fSet.fLookups.IndexOf(fSingle), -1);
  EXPECT_EQ(fContext->SubTables().Count(), 0);
  EXPECT_EQ(fSs01->fLookups.Count(), 0);
  // The feature loses the deleted lookup and keeps its other one.
  EXPECT_EQ(LookupNames(fLigaBold->fLookups), "ligature");
  ExpectRoundTrip();

  fSet.RemoveClass(fLetters);
  EXPECT_EQ(fSet.fGlyphClasses.GetClassByName("Letters"), nullptr);
  EXPECT_EQ(fContext->FilterClass(), nullptr);
  // The flag has to go together with the class: a lookup that still announced a mark filtering set
  // would refer to a class that does not exist.
  EXPECT_EQ(fContext->Flags() & cLookupFlagUseMarkFilteringSet, 0);
  EXPECT_EQ(fSet.fAttachClasses.Count(), 0);
  ExpectRoundTrip();

  // Guards the check for 0 further down, which would mean nothing if the count had been 0 from the
  // start.
  EXPECT_GT(fLigature->fRefCount, 0);
  fSet.DeleteFeature(fLiga);
  EXPECT_EQ(fSet.fFeatures.IndexOf(fLiga), -1);
  EXPECT_EQ(FeatureNames(Language("latn", nullptr)), "calt ss01");
  EXPECT_EQ(Language("latn", "TRK").fFeatures.Count(), 0);
  // The substitution had liga as its source and goes with it. The variation itself stays, now
  // empty, until it is deleted explicitly below.
  EXPECT_EQ(fVariation->fSubstitutions.Count(), 0);
  // liga_bold had this lookup as well, but was reached through the substitution that has just
  // gone, so it no longer adds to the count.
  EXPECT_EQ(fLigature->fRefCount, 0);
  ExpectRoundTrip();

  fSet.DeleteLanguage(&Language("latn", "TRK"));
  fSet.DeleteLanguage(fSet.fScripts.FindByTag(OTTag("DFLT"))->fDefaultLanguage.get());
  // Read through FindByTag because Language("DFLT", nullptr) would make the default language
  // system again. The script outlives its last language system.
  EXPECT_FALSE(fSet.fScripts.FindByTag(OTTag("DFLT"))->fDefaultLanguage);
  // The default language system is held in fDefaultLanguage and not in this list, so latn still
  // has its features although the count is 0.
  EXPECT_EQ(fSet.fScripts.FindByTag(OTTag("latn"))->fLanguages.Count(), 0);
  ExpectRoundTrip();

  fSet.DeleteScript(fSet.fScripts.FindByTag(OTTag("DFLT")));
  fSet.DeleteVariation(fVariation);
  EXPECT_EQ(fSet.fScripts.Count(), 1);
  EXPECT_EQ(fSet.fVariations.Count(), 0);
  ExpectRoundTrip();

  fSet.DeleteAnchorClass(&fSet.fAnchorClasses[0]);
  ASSERT_EQ(fSet.fAnchorClasses.Count(), 1);
  // "top" was created first and stood at 0; after its deletion "bottom" moves up.
  EXPECT_EQ(fSet.fAnchorClasses[0].fName, "bottom");
  ExpectRoundTrip();

  // The context lookup lost its subtable: it goes, and calt keeps no
  // reference to it.
  fSet.RemoveEmptyLookups();
  // The ligature lookup survives although nothing refers to it: what counts here is having
  // content, not being used.
  EXPECT_EQ(fSet.fLookups.Count(), 1);
  EXPECT_EQ(fSet.fLookups[0], fLigature);
  EXPECT_EQ(fCalt->fLookups.Count(), 0);
  ExpectRoundTrip();
}

TEST_F(FeatureSetDeletion, EmptyLookupsGoWithTheirReferences) {
  // No subtable is added, and that is what makes this lookup empty. Two features refer to it, so
  // both lists have to be cleaned.
  TAbstractFeatureSetLookup* empty = Lookup(TLookupKind::lkSingleSubstitution, "empty");
  fCalt->fLookups.Add(empty);
  fLigaBold->fLookups.Add(empty);
  fSet.fLookups.DeleteEmptyLookups();
  EXPECT_EQ(fSet.fLookups.IndexOf(empty), -1);
  EXPECT_EQ(LookupNames(fCalt->fLookups), "context");
  EXPECT_EQ(LookupNames(fLigaBold->fLookups), "single ligature");
  ExpectRoundTrip();

  // A rule that calls an empty lookup goes with it; its lookup, left
  // without subtables, is deleted in the same walk.
  empty = Lookup(TLookupKind::lkSingleSubstitution, "empty");
  // The rule now calls "single" and the empty lookup. One dead call is enough to drop the whole
  // rule; then the subtable has no rules, the context lookup has no subtables, and calt loses its
  // reference. "single" and "ligature" are the two that remain.
  fRule->fSubstTables.Add(empty, 0);
  fSet.fLookups.DeleteEmptyLookups();
  EXPECT_EQ(fSet.fLookups.Count(), 2);
  EXPECT_EQ(fSet.fLookups.IndexOf(fContext), -1);
  EXPECT_EQ(fCalt->fLookups.Count(), 0);
  ExpectRoundTrip();
}

TEST_F(FeatureSetDeletion, ClassesAreBrokenOrDroppedWhenEmpty) {
  // A single class is never removed or broken.
  TGlyphClass* single = Class({"a"});
  // Returns without effect for a class made of a single glyph, unlike the removal of Letters in
  // the test above.
  fSet.RemoveClass(single);
  EXPECT_GE(fSet.fGlyphClasses.IndexOf(single), 0);

  fSet.BreakReferencedClasses();
  ASSERT_EQ(fRule->fInput.Count(), 1);
  EXPECT_EQ(fRule->fInput[0], fLetters);  // context rules keep their classes

  // A user class without glyphs, entered both in the list of filter classes and as the filter of
  // the context lookup, so that its deletion has to clear both places.
  TGlyphClass* empty = fSet.fGlyphClasses.Add(std::make_unique<TGlyphClass>(&fSet, TGlyphClassSource::gcsUser));
  empty->fName = "Nothing";
  fSet.fFilterClasses.Add(empty);
  fContext->SetFilterClass(empty);
  // Taken after the classes were broken up, so that the difference of one measures the deletion of
  // the empty class and nothing else.
  const int before = fSet.fGlyphClasses.Count();
  fSet.DeleteEmptyGlyphClasses();
  EXPECT_EQ(fSet.fGlyphClasses.Count(), before - 1);
  EXPECT_EQ(fSet.fGlyphClasses.GetClassByName("Nothing"), nullptr);
  EXPECT_EQ(fContext->FilterClass(), nullptr);
  EXPECT_EQ(fSet.fFilterClasses.Count(), 0);
  ExpectRoundTrip();
}

TEST_F(FeatureSetDeletion, DeletedGlyphsLeaveLookupsAndClasses) {
  TAbstractFeatureSetLookup* gone = SingleSubst("gone", {"c"}, {"a"});
  // Loses one of its three glyphs and has to survive with two, in contrast to the class below,
  // which consists of the deleted glyph alone.
  TGlyphClass* abc = Class({"a", "b", "c"});
  TGSUBSimpleItem* item = static_cast<TGSUBSingleLookupSub&>(*fSingle->SubTables()[0]).AddItem();
  item->fInput->Add(abc);
  item->fOutput->Add(Class({"a", "b", "f"}));
  // Holds the glyph twice: deletion has to remove both entries, or the class would not become
  // empty and would stay in the two lists.
  TGlyphClass* cc = Class({"c", "c"});
  fSet.fAttachClasses.Add(cc);
  fSet.fFilterClasses.Add(cc);
  fFont.fDeleting = {fFont["c"]};
  // Has to run before DeleteMarkedGlyphs and while the font still names the glyph in fDeleting.
  fSet.PrepareForGlyphDeletion();
  fSet.DeleteMarkedGlyphs();
  EXPECT_EQ(fSet.fGlyphClasses.IndexOf(cc), -1);
  EXPECT_EQ(fSet.fAttachClasses.Count(), 1);  // Letters stays
  EXPECT_EQ(fSet.fFilterClasses.Count(), 0);
  // The item that replaced c is gone, but the lookup itself stays until RemoveEmptyLookups is
  // called below.
  EXPECT_EQ(gone->GetItemCount(), 0);
  EXPECT_EQ(fSet.fGlyphClasses.FindClassByGlyph(fFont["c"]), nullptr);
  EXPECT_EQ(abc->Count(), 2);
  fFont.fDeleting.clear();
  fSet.RemoveEmptyLookups();
  EXPECT_EQ(fSet.fLookups.IndexOf(gone), -1);
  ExpectRoundTrip();
}

// --- glyph flags and names

// Glyph flags per glyph; a glyph is accessible when it was set so or is
// reached through GSUB.
class TFlagFont : public test::TTestFont {
public:
  using TTestFont::TTestFont;
  // A glyph without an entry has no flags.
  std::map<const TGlyphContainer*, TGlyphContainerFlags> fFlags;
  std::vector<const TGlyphContainer*> fAccessible;
  std::vector<bool> fInitOTTypeCalc;

  bool GlyphHasFlag(const TGlyphContainer* g, TGlyphContainerFlag f) const override {
    const auto it = fFlags.find(g);
    return it != fFlags.end() && it->second.Contains(f);
  }
  void GlyphFlagChange(TGlyphContainer* g, TGlyphContainerFlags aSet, TGlyphContainerFlags aClear) override {
    // Clears first and sets afterwards, so a flag named in both arguments ends up set. A glyph
    // without an entry gets one here.
    fFlags[g] = (fFlags[g] - aClear) | aSet;
  }
  bool GlyphIsAccessible(const TGlyphContainer* g) const override {
    // This ties the passes together: a glyph flagged by one lookup counts as accessible when the
    // next lookup asks, which lets MarkGlyphFlags follow chains of substitutions.
    return GlyphHasFlag(g, TGlyphContainerFlag::gfOTLFGSUB) ||
           std::find(fAccessible.begin(), fAccessible.end(), g) != fAccessible.end();
  }
  void InitOTTypeCalc(bool aRecalc) override { fInitOTTypeCalc.push_back(aRecalc); }
};

TEST(FeatureSetGlyphs, MarkGlyphFlagsRepeatsUntilNothingNewIsReached) {
  // These tests use no fixture, so the registration is done here.
  RegisterGSUBSimpleLookups();
  TFlagFont font({"a", "b", "c", "d", "x", "i"});
  TOpenTypeFeatureSet set;
  set.fLayoutFont = &font;
  const auto single = [&](const char* aFrom, const char* aTo) {
    TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkSingleSubstitution);
    TGSUBSimpleItem* item = static_cast<TGSUBSingleLookupSub&>(*lookup->AddSubTable()).AddItem();
    item->fInput->Add(test::TestClass(set, font, {aFrom}));
    item->fOutput->Add(test::TestClass(set, font, {aTo}));
    return lookup;
  };
  // b only becomes reachable after the second lookup ran once.
  TAbstractFeatureSetLookup* second = single("b", "c");
  TAbstractFeatureSetLookup* first = single("a", "b");
  // d is accessible, but the lookup is in no feature, so x must stay unflagged.
  single("d", "x");  // in no feature
  TOpenTypeFeature* liga = set.AddFeature(OTTag("liga"), false);
  liga->fLookups.Add(second);
  // The lookup from b to c stands before the one from a to b. The first pass can flag b alone, as
  // b was not accessible when its own lookup was looked at; the second pass flags c, and a further
  // one finds nothing new and ends the loop.
  liga->fLookups.Add(first);
  set.fScripts.ForceByEnum(OTTag("latn"))->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(liga);
  font.fAccessible = {font["a"], font["d"]};
  // Flags left from an earlier calculation. Nothing reaches i, so both have to be cleared.
  font.fFlags[font["i"]] = {TGlyphContainerFlag::gfOTLFGSUB, TGlyphContainerFlag::gfOTLFGPOS};
  set.MarkGlyphFlags(true);
  std::string flagged;
  for (const char* g : {"a", "b", "c", "d", "x", "i"})
    if (font.GlyphHasFlag(font[g], TGlyphContainerFlag::gfOTLFGSUB)) flagged += g;
  // a is missing because it is accessible by itself and is no output of a substitution; the flag
  // marks glyphs that are reached through one.
  EXPECT_EQ(flagged, "bc");
  EXPECT_FALSE(font.GlyphHasFlag(font["i"], TGlyphContainerFlag::gfOTLFGPOS));
  EXPECT_EQ(font.fInitOTTypeCalc, std::vector<bool>{true});
}

class TSuggestingSub : public test::TTestLookupSub {
public:
  using TTestLookupSub::TTestLookupSub;
  // Leaves the name data untouched and just reports the switch below, so a test decides per
  // subtable whether there is a suggestion.
  bool GetSuggestedGlyphNameInfo(TGlyphNameData&) const override { return fSuggests; }
  bool fSuggests = false;
};

class TSuggestingLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkSingleSubstitution; }
  // The lookup poses as a single substitution but makes TSuggestingSub subtables, which is what
  // permits the casts to that type in the test.
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TSuggestingSub>(fFeatureSet, this);
  }
};

class TRecordingNameData : public TGlyphNameData {
public:
  // Holds the calls in order, so that a test can check that the suffix is set before sorting.
  std::vector<std::string> fCalls;
  void SetSuffix(const std::string& aSuffix) override { fCalls.push_back("suffix " + aSuffix); }
  void SortByPreferredPrefix() override { fCalls.push_back("sort"); }
  // Both ways of adding return the same dummy entry and are not recorded.
  TGlyphNameSubstitution& AddFromSingle() override { return fEntry; }
  TGlyphNameSubstitution& AddFromLigature() override { return fEntry; }
  TGlyphNameSubstitution fEntry;
};

TEST(FeatureSetGlyphs, GlyphNameSuffixIsThePreferredTagOfTheFeatures) {
  // The pairs show that the winner may be the first or the second argument: cv01 beats cv02 from
  // second place, while ss00 beats ss01 from the first.
  for (auto [a, b, preferred] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"smcp", "liga", "liga"}, {"ss03", "cv01", "ss03"}, {"salt", "frac", "frac"},
           {"cv02", "cv01", "cv01"}, {"ss00", "ss01", "ss00"}, {"abcd", "efgh", "abcd"}})
    EXPECT_EQ(PreferredGlyphNameSuffix(a, b), preferred) << a << " " << b;

  TOpenTypeFeatureSet set;
  const auto lookup = [&](bool aSuggests) {
    auto* l = set.AddLookup<TSuggestingLookup>();
    static_cast<TSuggestingSub&>(*l->AddSubTable()).fSuggests = aSuggests;
    return l;
  };
  TAbstractFeatureSetLookup* silent = lookup(false);
  TAbstractFeatureSetLookup* suggesting = lookup(true);
  // Two features share the suggesting lookup, so the suffix has to be chosen between smcp and
  // liga, and liga wins. ss03 does not enter the choice, because its lookup suggests nothing.
  for (const char* tag : {"smcp", "liga"}) set.AddFeature(OTTag(tag), false)->fLookups.Add(suggesting);
  set.AddFeature(OTTag("ss03"), false)->fLookups.Add(silent);
  TRecordingNameData data;
  EXPECT_TRUE(set.GetSuggestedGlyphNameInfo(data));
  EXPECT_EQ(data.fCalls, (std::vector<std::string>{"suffix liga", "sort"}));

  static_cast<TSuggestingSub&>(*suggesting->SubTables()[0]).fSuggests = false;
  data.fCalls.clear();
  EXPECT_FALSE(set.GetSuggestedGlyphNameInfo(data));
  // Without a suggestion no suffix is set, yet the sorting still takes place.
  EXPECT_EQ(data.fCalls, std::vector<std::string>{"sort"});
}

// --- masters

class FeatureSetMasters : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterAllLookups(); }
  // Two masters: M(0) comes with the font and the second is added at 1.0. The pair value goes from
  // -40 to -80 and the single value from 10 to 30, so a master halfway has easily checked values
  // of -60 and 20.
  FeatureSetMasters() : fs({".notdef", "A", "V"}, 1) {
    fs.Font.AddMaster({1.0});
    fPair = static_cast<TGPOSPairLookup*>(fs.Set.AddLookup(TLookupKind::lkPairAdjustment));
    fPair->fName = "kern";
    auto& pairs = static_cast<TGPOSPairLookupSub&>(*fPair->AddSubTable());
    TGPOSPair* p = pairs.AddPair(Class("A"), Class("V"));
    p->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -40;
    p->fLayersFirst->AddMaster(fs.Font.M(1)).fValue.fXAdvance = -80;
    // The second glyph of the pair has a layer for the default master alone, with no value set.
    p->fLayersSecond->AddMaster(fs.Font.M(0));
    fPairValues = p->fLayersFirst.get();
    fSingle = fs.Set.AddLookup(TLookupKind::lkSingleAdjustment);
    fSingle->fName = "space";
    TGPOSSingle* s = static_cast<TGPOSSingleLookupSub&>(*fSingle->AddSubTable()).AddItem(Class("A"));
    s->fLayers->AddMaster(fs.Font.M(0)).fValue.fXAdvance = 10;
    s->fLayers->AddMaster(fs.Font.M(1)).fValue.fXAdvance = 30;
    fSingleValues = s->fLayers.get();
  }
  TGlyphClass* Class(const std::string& aName) { return test::TestClass(fs.Set, fs.Font, {aName}); }
  // The x advance of the master's layer, "-" without one.
  static std::string At(const TGPOSValueLayers& aLayers, const TFontMaster* aMaster) {
    const TGPOSValueLayerMasterPrimary* l = aLayers.FindByLayer(aMaster);
    return l ? std::to_string(l->fValue.fXAdvance) : "-";
  }
  // Goes by the index of the masters in the font, not by their position on the axis, so a master
  // added at 0.5 is shown third.
  std::string Values(const TGPOSValueLayers& aLayers) {
    std::string text;
    for (int m = 0; m < fs.Font.MasterCount(); ++m) text += (m ? "/" : "") + At(aLayers, fs.Font.M(m));
    return text;
  }

  test::TGPOSTestFeatureSet fs;
  TGPOSPairLookup* fPair;
  TAbstractFeatureSetLookup* fSingle;
  TGPOSValueLayers* fPairValues;
  TGPOSValueLayers* fSingleValues;
};

TEST_F(FeatureSetMasters, MastersAreAddedToAndDeletedFromEveryValue) {
  TFontMaster* middle = fs.Font.AddMaster({0.5});
  fs.Set.ForceIntersections();
  // The new layers are interpolated halfway: (-40 - 80) / 2 = -60 for the pair and (10 + 30) / 2 =
  // 20 for the single adjustment.
  EXPECT_EQ(Values(*fPairValues), "-40/-80/-60");
  EXPECT_EQ(Values(*fSingleValues), "10/30/20");

  // Spoils the value on purpose; Reinterpolate has to bring back 20 from the two neighbouring
  // masters.
  fSingleValues->FindByLayer(middle)->fValue.fXAdvance = 0;
  fs.Set.Reinterpolate(middle);
  EXPECT_EQ(Values(*fSingleValues), "10/30/20");

  // Deletes the layers in the set but not the master in the font, so the text keeps three places
  // and shows "-" in the middle one.
  fs.Set.DeleteMaster(fs.Font.M(1));
  EXPECT_EQ(Values(*fPairValues), "-40/-/-60");
  EXPECT_EQ(Values(*fSingleValues), "10/-/20");

  fs.Set.fVariations.AddVariation();
  fs.Set.DeleteVarLayers();
  // What is left is the layer of the default master. The variation added above goes in the same
  // call.
  EXPECT_EQ(Values(*fPairValues), "-40/-/-");
  EXPECT_EQ(Values(*fSingleValues), "10/-/-");
  EXPECT_EQ(fs.Set.fVariations.Count(), 0);
  fs.Set.ForceDefault(fs.Font.M(2));
  // The layer that was just dropped is made again with the value of the default master, -40, and
  // not with the interpolated -60.
  EXPECT_EQ(Values(*fPairValues), "-40/-/-40");
}

// The anchor passes the feature set forwards, in call order.
class TRecordingAnchors : public IFeatureSetAnchors {
public:
  // Not owned. The recorders of both sets write into the same vector, so calls from either one
  // appear in a single sequence.
  std::vector<std::string>* fCalls;
  explicit TRecordingAnchors(std::vector<std::string>* aCalls) : fCalls(aCalls) {}
  bool IsEmpty() const override { return true; }
  void Clear() override {}
  void ClearReferences() override {}
  void Assign(const IFeatureSetAnchors&) override {}
  void Merge(const IFeatureSetAnchors&) override {}
  // The savers write one integer and the loaders read one, which keeps the stream in step for
  // whatever is stored behind the anchors.
  void SaveToProjectStream(TStream& aStream) const override { WriteInteger(aStream, 0); }
  void LoadFromStreamVX14(TStream& aStream) override { ReadInteger(aStream); }
  void SaveToUndoStream(TStream& aStream) const override { WriteInteger(aStream, 0); }
  void LoadFromUndoStream(TStream& aStream) override { ReadInteger(aStream); }
  void SaveToUndoStreamMasters(TStream& aStream) const override { WriteInteger(aStream, 0); }
  void LoadFromUndoStreamMasters(TStream& aStream) override { ReadInteger(aStream); }
  void DeleteClassReferences(const TAnchorClass* aClass) override { fCalls->push_back("class " + aClass->fName); }
  void DeleteMarkedGlyphs() override { fCalls->push_back("glyphs"); }
  void ForceDefault(TFontMaster* m) override { fCalls->push_back("default " + m->GetName()); }
  void ForceIntersections() override { fCalls->push_back("intersections"); }
  void DeleteVarLayers() override { fCalls->push_back("var layers"); }
  void DeleteMaster(TFontMaster* m) override { fCalls->push_back("delete " + m->GetName()); }
  void Reinterpolate(TFontMaster* m) override { fCalls->push_back("reinterpolate " + m->GetName()); }
  void ImportMaster(TFontMaster* m, const IFeatureSetAnchors& aSource, TBaseLayer*) override {
    // The suffix tells whether the set passed on the anchors of the source set or, by mistake, its
    // own.
    fCalls->push_back("import " + m->GetName() + (&aSource != this ? " from the other set" : ""));
  }
};

TEST_F(FeatureSetMasters, TheGlyphAnchorsFollowEveryPass) {
  std::vector<std::string> calls;
  fs.Set.fAnchors = std::make_unique<TRecordingAnchors>(&calls);
  test::TGPOSTestFeatureSet source({".notdef", "A", "V"});
  source.Set.fAnchors = std::make_unique<TRecordingAnchors>(&calls);
  TFontMaster* bold = fs.Font.M(1);
  fs.Set.ForceDefault(bold);
  fs.Set.ForceIntersections();
  fs.Set.Reinterpolate(bold);
  fs.Set.ImportMaster(bold, source.Set, source.Font.M(0));
  fs.Set.DeleteMaster(bold);
  fs.Set.DeleteVarLayers();
  fs.Set.DeleteMarkedGlyphs();
  fs.Set.fAnchorClasses.CreateClass("top");
  // The recorder reads the name from the class it is given, so references have to be removed while
  // the class still exists; afterwards the class is gone from the list.
  fs.Set.DeleteAnchorClass(&fs.Set.fAnchorClasses[0]);
  EXPECT_EQ(fs.Set.fAnchorClasses.Count(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"default Master 1", "intersections", "reinterpolate Master 1",
                                             "import Master 1 from the other set", "delete Master 1", "var layers",
                                             "glyphs", "class top"}));
}

TEST_F(FeatureSetMasters, ImportMasterMatchesLookupsByNameAndKind) {
  test::TGPOSTestFeatureSet source({".notdef", "A", "V"});
  // Both source lookups are pair adjustments with the same content. "kern" has a partner of the
  // same name and kind in the target, "space" one of the same name but another kind.
  for (const char* name : {"kern", "space"}) {
    auto* from = static_cast<TGPOSPairLookup*>(source.Set.AddLookup(TLookupKind::lkPairAdjustment));
    from->fName = name;
    TGPOSPair* p = static_cast<TGPOSPairLookupSub&>(*from->AddSubTable())
                       .AddPair(test::TestClass(source.Set, source.Font, {"A"}),
                                test::TestClass(source.Set, source.Font, {"V"}));
    p->fLayersFirst->AddMaster(source.Font.M(0)).fValue.fXAdvance = -25;
    p->fLayersSecond->AddMaster(source.Font.M(0));
  }
  // The default master of the source is read into the second master here: -80 becomes -25 and -40
  // stays. The two sets have classes and glyphs of their own, so the pair cannot be matched by
  // pointer.
  fs.Set.ImportMaster(fs.Font.M(1), source.Set, source.Font.M(0));
  EXPECT_EQ(Values(*fPairValues), "-40/-25");
  // "space" is a single adjustment here: it takes nothing from a pair lookup.
  EXPECT_EQ(Values(*fSingleValues), "10/30");
}

// --- overlapping variations

struct TSplitCase {
  // The ranges of the two variations on the single axis, P being added to the set before Q.
  double PMin, PMax, QMin, QMax;
  // Per variation in list order: "min-max:lookups".
  std::vector<std::string> Expected;
};

class FeatureVariationSplit : public FeatureSetEditing, public ::testing::WithParamInterface<TSplitCase> {
protected:
  // Makes a variation with one condition and one substitution, from fLiga to a feature of its own
  // that holds a single lookup named aLookup. fLiga has to be set before the call.
  TOpenTypeFeatureVariation* Variation(double aMin, double aMax, const char* aLookup) {
    TOpenTypeFeatureVariation* v = fSet.fVariations.AddVariation();
    v->fConditions.AddConditionUser(&fFont.fAxes[0], aMin, aMax);
    TOpenTypeFeature* substitute = Feature("liga", std::string("liga_") + aLookup, {SingleSubst(aLookup, {"a"}, {"b"})});
    v->fSubstitutions.AddSubstitution(fLiga, substitute);
    return v;
  }
  // Reads the first condition and the first substitution, which is enough because the variations
  // here are built with one of each. %g writes 1.0 as "1", as the expected texts do.
  std::vector<std::string> Describe() const {
    std::vector<std::string> result;
    for (const auto& v : fSet.fVariations.Items()) {
      const TVarCondition& c = *v->fConditions[0];
      result.push_back(SafeFormat("%g-%g:", {c.fMin, c.fMax}) + LookupNames(v->fSubstitutions[0]->fFeatureTo->fLookups));
    }
    return result;
  }
  // Null until the test body creates the feature that the variations replace.
  TOpenTypeFeature* fLiga = nullptr;
};

TEST_P(FeatureVariationSplit, EveryPartGetsTheLookupsOfTheVariationsOverIt) {
  const TSplitCase& c = GetParam();
  fLiga = Feature("liga", "liga", {});
  Language("latn", nullptr).fFeatures.Add(fLiga);
  Variation(c.PMin, c.PMax, "p");
  Variation(c.QMin, c.QMax, "q");
  fSet.SplitOverlappingVariations();
  // Compares the order of the list as well. It is not sorted by range: with P from 0.2 to 1 and Q
  // from 0.2 to 0.6, the rest of P, 0.6 to 1, comes before the overlap.
  EXPECT_EQ(Describe(), c.Expected);
  // Parts made by the split must still replace the same feature, or the language system would not
  // pick up the substitutes.
  for (const auto& v : fSet.fVariations.Items()) EXPECT_EQ(v->fSubstitutions[0]->fFeatureFrom, fLiga);
  ExpectRoundTrip();
}

// The cases go through the ways in which two ranges can meet. In the first, 0.2 to 0.6 and 0.4 to
// 1 overlap between 0.4 and 0.6, which gives three parts with both lookups in the middle one.
// Equal ranges merge into one variation, and ranges that merely touch at 0.4, as in the last case,
// are left as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureVariationSplit,
    ::testing::Values(
        TSplitCase{0.2, 0.6, 0.4, 1.0, {"0.2-0.4:p", "0.4-0.6:q p", "0.6-1:q"}},
        TSplitCase{0.2, 0.6, 0.2, 0.6, {"0.2-0.6:p q"}},
        TSplitCase{0.2, 0.6, 0.2, 1.0, {"0.2-0.6:p q", "0.6-1:q"}},
        TSplitCase{0.2, 1.0, 0.2, 0.6, {"0.6-1:p", "0.2-0.6:q p"}},
        TSplitCase{0.2, 1.0, 0.6, 1.0, {"0.2-0.6:p", "0.6-1:q p"}},
        TSplitCase{0.2, 1.0, 0.4, 0.6, {"0.2-0.4:p", "0.4-0.6:q p", "0.6-1:p"}},
        TSplitCase{0.6, 1.0, 0.2, 1.0, {"0.6-1:p q", "0.2-0.6:q"}},
        TSplitCase{0.4, 0.6, 0.2, 1.0, {"0.4-0.6:p q", "0.2-0.4:q", "0.6-1:q"}},
        TSplitCase{0.4, 1.0, 0.2, 0.6, {"0.4-0.6:p q", "0.2-0.4:q", "0.6-1:p"}},
        TSplitCase{0.2, 0.4, 0.4, 0.6, {"0.2-0.4:p", "0.4-0.6:q"}}));

}  // namespace
}  // namespace vf
