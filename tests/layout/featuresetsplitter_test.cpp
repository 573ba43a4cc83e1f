// The feature-set splitter: a set holding GSUB and GPOS lookups side by side
// distributed into a GSUB set and a GPOS set that refer to the source's
// lookups and classes without owning them.
#include <gtest/gtest.h>

#include "featuresetreader.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetsplitter.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubsinglelookup.h"

namespace vf {
namespace {

using TLines = std::vector<std::string>;

// Builds a source set in which GSUB and GPOS lookups alternate, so each test can add features and
// scripts, split the set and compare the result as text. The helpers that render text look lookups
// up in the source set, even when the features come from a split set. That works because the split
// sets point at the same lookup objects.
class FeatureSetSplitter : public ::testing::Test {
protected:
  FeatureSetSplitter() : fs(8, 1) {
    // The order of these calls fixes the digits in the expected strings: fLiga is 0, fKern is 1
    // and fCalt is 2.
    fLiga = fs.Set.AddLookup<TGSUBSingleLookup>();
    fKern = fs.Set.AddLookup<TGPOSPairLookup>();
    fCalt = fs.Set.AddLookup<TGSUBSingleLookup>();
  }
  // The feature stays outside any language system until the test adds it to one, and the order of
  // aLookups is the order in which LookupsOf prints them.
  TOpenTypeFeature* Feature(const char* aTag, std::vector<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fs.Set.AddFeature(OTTag(aTag), false);
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
  // Repeated calls with one script tag extend the same script: "latn" with the default tag and
  // then with "TRK " gives one script with two language systems.
  TOpenTypeFeatureLanguage* Language(const char* aScript, uint32_t aLanguage) {
    TOpenTypeFeatureScript* s = fs.Set.fScripts.ForceByEnum(OTTag(aScript));
    return s->ForceLanguage(aLanguage);
  }
  std::string LookupsOf(const TOpenTypeFeature& aFeature) const {
    std::string text;
    // Places are joined without a separator, so the text is unambiguous only while the source has
    // at most ten lookups. A feature with {fCalt, fKern} gives "21", and one without lookups gives
    // an empty string.
    for (const TAbstractFeatureSetLookup* l : aFeature.fLookups) text += std::to_string(fs.Set.fLookups.IndexOf(l));
    return text;
  }
  // "script language feature:lookups..." per language system, lookups as
  // their places in the source.
  TLines LanguageSystems(const TOpenTypeFeatureSet& aSet) const {
    TLines out;
    for (const auto& script : aSet.fScripts.Items()) {
      const auto add = [&](const TOpenTypeFeatureLanguage& aLanguage, const std::string& aName) {
        std::string line = ScriptTagToTrimmedString(script->fTag) + " " + aName;
        for (const TOpenTypeFeature* f : aLanguage.fFeatures) line += " " + FeatureTagToString(f->fTag) + ":" + LookupsOf(*f);
        out.push_back(line);
      };
      // The default language is held apart from fLanguages, so it is printed separately and comes
      // first within its script.
      if (script->fDefaultLanguage) add(*script->fDefaultLanguage, "dflt");
      for (const auto& l : script->fLanguages.Items()) add(*l, LanguageTagToTrimmedString(l->fTag));
    }
    return out;
  }
  // Gives one line per substitution, replaced feature first: "calt:2 > calt:0" means that the
  // feature with lookup 2 gives way to the one with lookup 0.
  TLines Substitutions(const TOpenTypeFeatureSet& aSet) const {
    TLines out;
    for (const auto& v : aSet.fVariations.Items())
      for (const auto& s : v->fSubstitutions.Items())
        out.push_back(FeatureTagToString(s->fFeatureFrom->fTag) + ":" + LookupsOf(*s->fFeatureFrom) + " > " +
                      FeatureTagToString(s->fFeatureTo->fTag) + ":" + LookupsOf(*s->fFeatureTo));
    return out;
  }
  // The condition refers to the font's first axis, so the test font needs at least one. The caller
  // adds the substitutions.
  TOpenTypeFeatureVariation* Variation() {
    TOpenTypeFeatureVariation* v = fs.Set.fVariations.AddVariation();
    v->fConditions.AddConditionUser(&fs.Font.fAxes[0], 500, 1000);
    return v;
  }

  test::TReaderTestSet fs;
  TAbstractFeatureSetLookup *fLiga, *fKern, *fCalt;
};

TEST_F(FeatureSetSplitter, EachTableGetsItsFeaturesLookupsAndClasses) {
  TGlyphClass* marks = fs.Set.fGlyphClasses.ForceByName("marks");
  marks->AddGlyphByID(3);
  TGlyphClass* unused = fs.Set.fGlyphClasses.ForceByName("unused");
  unused->AddGlyphByID(4);
  // This reference is what brings "marks" into the GPOS set; no lookup refers to "unused", so
  // neither split set lists it.
  fKern->SetFilterClass(marks);
  TOpenTypeFeatureLanguage* dflt = Language("latn", DefaultLanguageSystemTag);
  dflt->fFeatures.Add(Feature("kern", {fKern}));
  dflt->fFeatures.Add(Feature("liga", {fLiga}));
  // A feature of both tables; a script whose feature has no lookups.
  Language("latn", OTTag("TRK "))->fFeatures.Add(Feature("ccmp", {fCalt, fKern}));
  // With no lookups on either side, "grek" is expected in neither split set.
  Language("grek", DefaultLanguageSystemTag)->fFeatures.Add(Feature("smcp", {}));

  // Held by pointer so that the splitter can be destroyed in mid-test and the source examined
  // afterwards.
  auto splitter = std::make_unique<TOpenTypeFeatureSplitter>(fs.Set);
  splitter->Split();
  EXPECT_EQ(LanguageSystems(*splitter->fGSUBSet), (TLines{"latn dflt liga:0", "latn TRK ccmp:2"}));
  EXPECT_EQ(LanguageSystems(*splitter->fGPOSSet), (TLines{"latn dflt kern:1", "latn TRK ccmp:1"}));
  EXPECT_EQ(splitter->fGSUBSet->fLookups.Count(), 2);
  // Places are renumbered in the split set: fCalt is 2 in the source but 1 here, since fKern is
  // left out.
  EXPECT_EQ(splitter->fGSUBSet->fLookups[1], fCalt);
  ASSERT_EQ(splitter->fGPOSSet->fGlyphClasses.Count(), 1);
  EXPECT_EQ(splitter->fGPOSSet->fGlyphClasses[0], marks);
  EXPECT_EQ(splitter->fGSUBSet->fGlyphClasses.Count(), 0);
  // Freeing the split sets frees nothing of the source.
  splitter.reset();
  EXPECT_EQ(fs.Set.fLookups.Count(), 3);
  EXPECT_EQ(fs.Set.fGlyphClasses.Count(), 2);
  // Reads through the lookup to its class, so both must have survived the splitter.
  EXPECT_EQ(fKern->FilterClass()->fName, "marks");
  // The three are latn default, latn TRK and grek default; the source still has the script that
  // both split sets dropped.
  EXPECT_EQ(LanguageSystems(fs.Set).size(), 3u);
}

TEST_F(FeatureSetSplitter, SizeParametersReachGPOSWithoutLookups) {
  TOpenTypeFeature* size = Feature("size", {});
  const uint8_t params[10] = {0, 100, 0, 0, 0, 0, 0, 0, 0, 0};
  // Apart from its tag, these bytes are all that sets the feature apart from the empty "smcp"
  // above, which is dropped.
  size->fFeatureParams.WriteBuffer(params, sizeof params);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(size);
  TOpenTypeFeatureSplitter splitter(fs.Set);
  splitter.Split();
  // Nothing follows the colon because the feature is kept without lookups.
  EXPECT_EQ(LanguageSystems(*splitter.fGPOSSet), (TLines{"latn dflt size:"}));
  EXPECT_EQ(splitter.fGPOSSet->fFeatures[0]->fFeatureParams.Bytes(), size->fFeatureParams.Bytes());
  EXPECT_TRUE(LanguageSystems(*splitter.fGSUBSet).empty());
}

TEST_F(FeatureSetSplitter, VariationWithGPOSReplacementOfEmptyFeature) {
  // Empty by itself, the feature matters to GPOS only through its replacement, which holds fKern.
  TOpenTypeFeature* from = Feature("rvrn", {});
  TOpenTypeFeature* to = fs.Set.AddVarFeature(OTTag("rvrn"));
  to->fLookups.Add(fKern);
  Variation()->fSubstitutions.AddSubstitution(from, to);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(from);
  // No default language system: the language systems still get the feature.
  Language("cyrl", OTTag("SRB "))->fFeatures.Add(from);
  TOpenTypeFeatureSplitter splitter(fs.Set);
  splitter.Split();
  const TOpenTypeFeatureSet& gpos = *splitter.fGPOSSet;
  // "cyrl" comes first although "latn" was added first, so the expected order is not that of
  // insertion.
  EXPECT_EQ(LanguageSystems(gpos), (TLines{"cyrl SRB rvrn:", "latn dflt rvrn:"}));
  EXPECT_EQ(Substitutions(gpos), (TLines{"rvrn: > rvrn:1"}));
  // The languages hold the copy of the replaced feature, which the
  // variation replaces by the copy of the replacement (a feature that only
  // the variation reaches).
  ASSERT_EQ(gpos.fFeatures.Count(), 1);
  // Compares pointers, not tags: a second copy of "rvrn" would print the same text, yet the
  // variation would then replace a feature that no language uses.
  EXPECT_EQ(gpos.fVariations[0]->fSubstitutions[0]->fFeatureFrom, gpos.fFeatures[0]);
  EXPECT_EQ(gpos.fVariationFeatures.Count(), 1);
  EXPECT_EQ(gpos.fVariations[0]->fConditions.Count(), 1);
  EXPECT_TRUE(Substitutions(*splitter.fGSUBSet).empty());
  EXPECT_TRUE(LanguageSystems(*splitter.fGSUBSet).empty());
}

TEST_F(FeatureSetSplitter, VariationOfMixedFeatureSplitsBySubstitute) {
  // The feature has a lookup for each table but its replacement has only a GSUB one, so the two
  // split sets must treat the variation differently.
  TOpenTypeFeature* from = Feature("calt", {fCalt, fKern});
  TOpenTypeFeature* to = fs.Set.AddVarFeature(OTTag("calt"));
  to->fLookups.Add(fLiga);
  Variation()->fSubstitutions.AddSubstitution(from, to);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(from);
  TOpenTypeFeatureSplitter splitter(fs.Set);
  splitter.Split();
  EXPECT_EQ(Substitutions(*splitter.fGSUBSet), (TLines{"calt:2 > calt:0"}));
  EXPECT_EQ(LanguageSystems(*splitter.fGPOSSet), (TLines{"latn dflt calt:1"}));
  // GPOS keeps its lookup of the feature; the replacement has none there.
  EXPECT_TRUE(Substitutions(*splitter.fGPOSSet).empty());
}

TEST_F(FeatureSetSplitter, VirtualSetsCopyNothing) {
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(Feature("liga", {fLiga}));
  TVirtualOpenTypeFeatureSet set(fs.Set);
  // The source has a script, a feature and lookups at this point, so an empty result shows that
  // the assignment brought none of them over, while the layout font is still shared.
  set.AssignVX14(fs.Set);
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.fLayoutFont, fs.Set.fLayoutFont);
}

}  // namespace
}  // namespace vf
