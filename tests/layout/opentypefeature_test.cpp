/*
 * Checks how features, scripts and language systems refer to each other and to lookups, in memory
 * and in the project stream. The fixture builds small feature sets whose lists own the objects,
 * while features and languages hold plain references to them. Since a stored reference is a
 * position in an owning list, saving starts with a renumbering and loading fills lookups before
 * features and features before scripts. Further tests cover refused indices, older stream forms,
 * naming, reference counts, assignment between sets, and the order of language systems.
 */
#include "layout/opentypefeature.h"

#include <gtest/gtest.h>

#include "fontdata/opentypetags.h"
#include "layouttestfont.h"
#include "testlookup.h"

namespace vf {
namespace {

using test::TTestFeatureSet;

// Shared by the source and target sets, so that both have the same glyphs at the same indices.
const std::vector<std::string> cFeatureGlyphs = {".notdef", "a", "b", "f", "i", "f_i"};

class FeatureTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, so the lookup kinds are registered by the time a
  // test calls AddLookup.
  static void SetUpTestSuite() { test::RegisterTestLookups(); }
  TTestFeatureSet fs{cFeatureGlyphs};
  TAbstractFeatureSetLookup* AddLookup(const std::string& aName) {
    TAbstractFeatureSetLookup* l = fs.Set.AddLookup(TLookupKind::lkSingleSubstitution);
    l->fName = aName;
    return l;
  }
  // The set owns the new feature; the lookups are only referenced, in the order given, and must
  // belong to the same set.
  TOpenTypeFeature* AddFeature(const char* aTag, std::vector<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fs.Set, OTTag(aTag)));
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
};

// Saves the owning lists in the order a reader needs them, and loads them
// into another feature set.
void SaveAndLoad(TOpenTypeFeatureSet& aFrom, TOpenTypeFeatureSet& aTo) {
  // References are written as list positions, so the ids have to follow the current order before
  // anything is saved.
  aFrom.RebuildIds();
  TMemoryStream s;
  aFrom.fGlyphClasses.SaveToProjectStream(s);
  aFrom.fLookups.SaveToProjectStream(s);
  aFrom.fFeatures.SaveToProjectStream(s);
  aFrom.fScripts.SaveToProjectStream(s);
  s.SetPosition(0);
  // Indices are checked against lists already loaded: features need the lookups in place, and the
  // languages inside scripts need the features.
  aTo.fGlyphClasses.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  aTo.fLookups.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  aTo.fFeatures.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  aTo.fScripts.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  // The sections follow one another without a gap, so a loader that consumed too little or too
  // much would leave the position off the end.
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(FeatureTest, ReferencesSurviveReorderingAndTheRoundTrip) {
  TAbstractFeatureSetLookup* first = AddLookup("first");
  TAbstractFeatureSetLookup* second = AddLookup("second");
  TAbstractFeatureSetLookup* third = AddLookup("third");
  TOpenTypeFeature* liga = AddFeature("liga", {third, first});
  TOpenTypeFeature* ccmp = AddFeature("ccmp", {second});
  // The length is passed explicitly because the data starts with a zero byte, which would end a C
  // string at once.
  liga->fFeatureParams.WriteBuffer("\x00\x01\x02", 3);
  TOpenTypeFeatureScript* latn = fs.Set.fScripts.ForceByEnum(OTTag("latn"));
  latn->AddLanguage(DefaultLanguageSystemTag)->fFeatures.Add(ccmp);
  TOpenTypeFeatureLanguage* trk = latn->ForceLanguage(OTTag("TRK "));
  trk->fFeatures.Add(liga);
  trk->fFeatures.Add(ccmp);
  // Reordered after the references were made: the save renumbers first.
  fs.Set.fLookups.Move(2, 0);
  // The lookups now stand as third, first, second and the features as ccmp, liga. The references
  // of liga, made at positions 2 and 0, must therefore be stored as 0 and 1.
  fs.Set.fFeatures.Move(1, 0);

  TTestFeatureSet other(cFeatureGlyphs);
  SaveAndLoad(fs.Set, other.Set);
  const TOpenTypeFeatureSet& back = other.Set;
  ASSERT_EQ(back.fLookups.Count(), 3);
  EXPECT_EQ(back.fLookups[0]->fName, "third");
  const TOpenTypeFeature* backLiga = back.fFeatures.FindByTag(OTTag("liga"));
  ASSERT_TRUE(backLiga);
  EXPECT_EQ(backLiga->fLookups[0]->fName, "third");
  EXPECT_EQ(backLiga->fLookups[1]->fName, "first");
  EXPECT_EQ(const_cast<TMemoryStream&>(backLiga->fFeatureParams).Size(), 3);
  const TOpenTypeFeatureScript* backLatn = back.fScripts.FindByTag(OTTag("latn"));
  ASSERT_TRUE(backLatn && backLatn->fDefaultLanguage);
  EXPECT_EQ(backLatn->fDefaultLanguage->fFeatures[0]->fTag, OTTag("ccmp"));
  const TOpenTypeFeatureLanguage* backTrk = backLatn->fLanguages.FindByTag(OTTag("TRK "));
  ASSERT_TRUE(backTrk);
  // Compares pointers: the loaded reference must lead to the very object in the new set's feature
  // list, not to a copy.
  EXPECT_EQ(backTrk->fFeatures[0], backLiga);
  EXPECT_EQ(backTrk->fParent, &backLatn->fLanguages);
  EXPECT_TRUE(backTrk->ContainsFeature(OTTag("ccmp")));
  // The tag is padded to four characters with a space, which the display name drops.
  EXPECT_EQ(backTrk->GetDisplayName(), LanguageTagToName(OTTag("TRK ")) + " (TRK)");
  EXPECT_EQ(backLatn->fDefaultLanguage->GetDisplayName(), "Default");

  // A second save of the loaded set writes the same bytes.
  TTestFeatureSet third3(cFeatureGlyphs);
  SaveAndLoad(other.Set, third3.Set);
  TMemoryStream a, b;
  other.Set.fFeatures.SaveToProjectStream(a);
  third3.Set.fFeatures.SaveToProjectStream(b);
  EXPECT_EQ(a.Size(), b.Size());
  EXPECT_EQ(memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())), 0);
}

TEST_F(FeatureTest, StoredReferencePastTheListIsRefused) {
  AddLookup("only");
  struct Case {
    int32_t Index;
    bool Lookups;
    std::string Message;
  };
  // The set holds one lookup and no features, so 0 is the only valid lookup index and even 0 is
  // refused for a feature.
  const Case cases[] = {
      {1, true, "Lookup index out of bounds (1)"},  // equal to the count
      {-1, true, "Lookup index out of bounds (-1)"},
      {0, false, "Kerning feature index out of bounds (0)"},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    // The stored form of a reference list: a count, here 1, then one index per entry.
    WriteInteger(s, 1);
    WriteInteger(s, c.Index);
    s.SetPosition(0);
    try {
      if (c.Lookups) {
        TFeatureSetLookupReferenceList list(&fs.Set);
        list.LoadFromProjectStream(s, cFeatureSetStreamVersion);
      } else {
        TOpenTypeFeatureReferenceList list(&fs.Set);
        list.LoadFromProjectStream(s, cFeatureSetStreamVersion);
      }
      ADD_FAILURE() << c.Message;
    } catch (const EFeatureSetException& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
  // A count larger than the stream can hold is refused before allocating.
  TMemoryStream huge;
  // 1 << 30 entries of four bytes would need 4 GiB, yet nothing follows the count in this stream.
  WriteInteger(huge, 1 << 30);
  huge.SetPosition(0);
  TFeatureSetLookupReferenceList list(&fs.Set);
  EXPECT_THROW(list.LoadFromProjectStream(huge, cFeatureSetStreamVersion), EReadError);
}

TEST_F(FeatureTest, ItemsAndTheirForms) {
  // An item without name and comment writes eight bytes of prefix.
  TOpenTypeFeature plain(&fs.Set, OTTag("kern"));
  TMemoryStream prefix;
  // The qualified call bypasses the feature's own writer, so only the part common to all items is
  // written.
  plain.TAbstractFeatureSetObject::SaveToProjectStreamVX14(prefix);
  EXPECT_EQ(prefix.Size(), 8);

  // A script with a default language and two others.
  TOpenTypeFeatureScript script(&fs.Set, OTTag("latn"));
  script.AddLanguage(DefaultLanguageSystemTag);
  script.AddLanguage(OTTag("DEU "));
  script.AddLanguage(OTTag("TRK "));
  TMemoryStream s;
  script.SaveToProjectStreamVX14(s);
  s.SetPosition(0);
  uint32_t tag = 0;
  s.ReadBuffer(&tag, 4);
  EXPECT_EQ(tag, OTTag("latn"));
  // The flag is 1 because the script has a default language, which is stored ahead of the others.
  EXPECT_EQ(ReadInteger(s), 1);
  s.SetPosition(4 + 4 + 8 + 4 + 4);  // tag, flag, default language (prefix, tag, no features)
  // Only DEU and TRK are counted here; the default language is not part of this list.
  EXPECT_EQ(ReadInteger(s), 2);

  // Only the default language system: not empty until its features are gone.
  TOpenTypeFeatureScript onlyDefault(&fs.Set, OTTag("arab"));
  onlyDefault.AddLanguage(DefaultLanguageSystemTag);
  // The language has no features, but its presence alone keeps the script from being empty until
  // DeleteEmptyLanguages removes it.
  EXPECT_FALSE(onlyDefault.GetEmpty());
  onlyDefault.DeleteEmptyLanguages();
  EXPECT_TRUE(onlyDefault.GetEmpty());

  // Features of block version 8 have no parameters.
  TOpenTypeFeature withParams(&fs.Set, OTTag("size"));
  withParams.fFeatureParams.WriteBuffer("\x01\x02", 2);
  TMemoryStream v8;
  // Builds the old form by hand: the common prefix, a tag and a lookup count of 0, with nothing
  // after it for parameters.
  withParams.TAbstractFeatureSetObject::SaveToProjectStreamVX14(v8);
  v8.WriteBuffer(&tag, 4);
  WriteInteger(v8, 0);
  v8.SetPosition(0);
  // Starts with tag 0, so the tag checked below must come from the stream. That is "latn", still
  // held in the variable from the script read above, not "size".
  TOpenTypeFeature read(&fs.Set, 0);
  read.LoadFromProjectStreamVX13(v8, 8);
  EXPECT_EQ(read.fFeatureParams.Size(), 0);
  EXPECT_EQ(read.fTag, OTTag("latn"));
}

TEST_F(FeatureTest, MatchingNamingAndReferenceCounts) {
  TAbstractFeatureSetLookup* l1 = AddLookup("one");
  TAbstractFeatureSetLookup* l2 = AddLookup("two");
  TOpenTypeFeature* a = AddFeature("liga", {l1, l2});
  TOpenTypeFeature* b = AddFeature("liga", {l2, l1});
  TOpenTypeFeature* c = AddFeature("ss01", {l1});
  // The two features list the same lookups in opposite order, so the order does not count for a
  // match.
  EXPECT_TRUE(a->Matches(*b));
  EXPECT_FALSE(a->Matches(*c));

  // With false, only features without a name get one. A number is added where several share an
  // identifier, hence liga1 and liga2 but plain ss01.
  fs.Set.fFeatures.CreatePrettyNames(false);
  const std::string liga = FeatureTagToIdentifier(OTTag("liga")), ss01 = FeatureTagToIdentifier(OTTag("ss01"));
  EXPECT_EQ(a->fName, liga + "1");
  EXPECT_EQ(b->fName, liga + "2");
  EXPECT_EQ(c->fName, ss01);
  c->fName = "Mine";
  fs.Set.fFeatures.CreatePrettyNames(false);
  EXPECT_EQ(c->fName, "Mine");
  // With true, names already given are replaced as well.
  fs.Set.fFeatures.CreatePrettyNames(true);
  EXPECT_EQ(c->fName, ss01);

  // Only the features a language system uses are counted.
  fs.Set.fScripts.ForceByEnum(OTTag("latn"))->AddLanguage(DefaultLanguageSystemTag)->fFeatures.Add(a);
  fs.Set.UpdateReferenceCounters();
  EXPECT_EQ(a->fRefCount, 1);
  EXPECT_EQ(c->GetDisplayNameEx(), ss01 + " (ss01) <- not used!");
  // Both liga features refer to this lookup, but only the first is in a language system, so the
  // count is 1 and not 2.
  EXPECT_EQ(l2->fRefCount, 1);  // only through the feature in use

  // Assigning by reference stays inside one feature set.
  TTestFeatureSet other(cFeatureGlyphs);
  // Belongs to the other set, so sharing the lookups of the first set by reference must be
  // refused.
  TOpenTypeFeature foreign(&other.Set, OTTag("liga"));
  try {
    foreign.AssignByRef(a);
    FAIL();
  } catch (const EFeatureSetException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot assign \"TOpenTypeFeature\" by reference to \"TOpenTypeFeature\" because they are not part of "
              "the same featureset!");
  }
  fs.Set.RebuildIds();
  // Assigning by value finds lookups by position, so the other set needs its own copies at the
  // same positions, and the source ids must be current.
  other.Set.fLookups.Assign(fs.Set.fLookups);
  foreign.Assign(a);  // by value: lookups at the same positions
  // The reference has to point into the feature's own set, not back to the source's lookup.
  EXPECT_EQ(foreign.fLookups[1], other.Set.fLookups[1]);
  EXPECT_THROW(foreign.Assign(nullptr), EFeatureSetException);
}

TEST_F(FeatureTest, AssignmentChecksAndVariationRecords) {
  TOpenTypeFeature* liga = AddFeature("liga", {AddLookup("one")});
  TOpenTypeFeatureLanguage language(&fs.Set, nullptr, OTTag("DEU "));
  struct Case {
    const TAbstractFeatureSetObject* Source;
    std::string Message;
  };
  // Null is reported as "nil". The feature is from the same set, so its refusal rests on the class
  // alone.
  const Case cases[] = {
      {nullptr, "Cannot assign \"nil\" to \"TOpenTypeFeatureLanguage\""},
      {liga, "Cannot assign \"TOpenTypeFeature\" to \"TOpenTypeFeatureLanguage\""},
  };
  for (const Case& c : cases) {
    try {
      language.AssignByRef(c.Source);
      ADD_FAILURE() << c.Message;
    } catch (const EFeatureSetException& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }

  // The shaping driver's records start with each feature's own lookups.
  TOpenTypeFeature* kern = AddFeature("kern", {});
  language.fFeatures.Add(liga);
  language.fFeatures.Add(kern);
  TOpenTypeFeatureExList records(&fs.Set);
  // Makes one record per feature in the language's order, so liga is at 0 and kern at 1.
  records.Build(language.fFeatures);
  ASSERT_EQ(records.FindByFeature(kern), 1);
  // Points the record of kern at the lookups of liga, as a substitution would, so that the reset
  // has something to undo.
  records[1]->TargetFeature = liga;
  records[1]->TargetLookups = &liga->fLookups;
  records.ResetTargetLookups();
  EXPECT_EQ(records[1]->TargetFeature, nullptr);
  EXPECT_EQ(records[1]->TargetLookups, &kern->fLookups);
  EXPECT_EQ(records.FindByFeature(nullptr), -1);
}

TEST(LanguageSystems, FeatureFileOrder) {
  std::vector<std::pair<const char*, const char*>> systems = {
      {"latn", "dflt"}, {"arab", "dflt"}, {"DFLT", "dflt"}, {"cyrl", "SRB "}};
  TLanguageSystems list;
  // Owns the scripts, and through them the languages; the list holds only pointers, so this must
  // live as long as the list is read.
  std::vector<std::unique_ptr<TOpenTypeFeatureScript>> scripts;
  for (auto& [script, language] : systems) {
    scripts.push_back(std::make_unique<TOpenTypeFeatureScript>(nullptr, OTTag(script)));
    list.fItems.push_back(scripts.back()->AddLanguage(OTTag(language)));
  }
  // DFLT moves to the front, while latn stays ahead of arab as given, so the scripts are not put
  // in alphabetical order. The one system with a language other than dflt comes last.
  list.SortByFea();
  std::vector<std::string> order;
  // A language's parent is the list holding it, and that list's parent is the script, hence the
  // two steps up to the script tag.
  for (const TOpenTypeFeatureLanguage* l : list.fItems) order.push_back(ScriptTagToTrimmedString(l->fParent->fParent->fTag));
  EXPECT_EQ(order, (std::vector<std::string>{"DFLT", "latn", "arab", "cyrl"}));
}

}  // namespace
}  // namespace vf
