// The shaping driver: which script and language system shape a segment, the
// fixed stages and their order, requested features, feature variations for
// both tables, and what the applied lookups see of the segment.
#include <gtest/gtest.h>

#include "fontdata/opentypetags.h"
#include "layout/opentypefeatureset.h"
#include "layout/shapingdriver.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "testlookup.h"
#include "variation/baselayer.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// A segment that records each applied lookup as "tag:lookup", the feature
// tag its glyphs were processed with, and its preparation.
class TTraceSegment : public TScriptSegment {
public:
  std::vector<std::string> fTrace;
  std::vector<uint32_t> fProcessedTags;
  int fPrepared = 0;
  void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int) override {
    fTrace.push_back(FeatureTagToTrimmedString(GetLastFeatureTag()) + ":" + aLookup.fName);
  }
  bool DoProcess(uint32_t aFeatureTag, int) override {
    fProcessedTags.push_back(aFeatureTag);
    return true;
  }
  void ScriptShapeOpenType() override { ++fPrepared; }
};

using TTrace = std::vector<std::string>;

class ShapingDriver : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::RegisterTestLookups(); }
  ShapingDriver() : fFont({"a", "b", "c", "d"}) {
    fSet.fLayoutFont = &fFont;
    TVariationAxis& axis = fFont.fAxes.AddVariationAxis();
    axis.AxisTag = TTag("wght");
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    fFont.fAxes.RebuildIds();
  }

  // A lookup that turns a into b.
  TAbstractFeatureSetLookup* Lookup(const char* aName, bool aGPOS = false) {
    TAbstractFeatureSetLookup* lookup =
        fSet.AddLookup(aGPOS ? TLookupKind::lkCursiveAttachment : TLookupKind::lkSingleSubstitution);
    lookup->fName = aName;
    static_cast<test::TTestLookupSub&>(*lookup->AddSubTable()).fPairs.emplace_back(fFont["a"], fFont["b"]);
    return lookup;
  }
  TOpenTypeFeature* Feature(const char* aTag, std::initializer_list<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fSet, OTTag(aTag)));
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
  TOpenTypeFeatureLanguage* Language(const char* aScript, std::initializer_list<TOpenTypeFeature*> aFeatures) {
    TOpenTypeFeatureLanguage* lang = fSet.fScripts.ForceByEnum(OTTag(aScript))->ForceLanguage(DefaultLanguageSystemTag);
    for (TOpenTypeFeature* f : aFeatures) lang->fFeatures.Add(f);
    return lang;
  }
  static TOpenTypeFeatureTagRecList Tags(std::initializer_list<uint32_t> aTags) {
    TOpenTypeFeatureTagRecList list;
    for (uint32_t tag : aTags) list.AddFeature(TOpenTypeFeatureTagRec::FromSignature(tag));
    return list;
  }
  TTrace Shape(const char* aScript, bool aLayoutMode, std::initializer_list<uint32_t> aTags = {}, bool aLTR = true,
               const TBaseLayer* aLayer = nullptr) {
    fSegment = std::make_unique<TTraceSegment>();
    fSegment->fScript = OTTag(aScript);
    fSegment->fLTR = aLTR;
    fSegment->fLayerInstance = aLayer;
    fSegment->Add(nullptr, fFont["a"]);
    fSet.ApplyToRun(*fSegment, Tags(aTags), 0, aLayoutMode);
    return fSegment->fTrace;
  }

  test::TAxesFont fFont;
  TOpenTypeFeatureSet fSet;
  std::unique_ptr<TTraceSegment> fSegment;
};

TEST_F(ShapingDriver, ScriptChoiceFallsBackToDFLT) {
  Language("cyrl", {Feature("liga", {Lookup("cyrillic")})});
  fSet.fScripts.ForceByEnum(OTTag("latn"));  // no default language system
  EXPECT_EQ(Shape("latn", true), TTrace{});
  Language("DFLT", {Feature("liga", {Lookup("default")})});
  EXPECT_EQ(Shape("latn", true), (TTrace{"liga:default"}));
  EXPECT_EQ(Shape("cyrl", true), (TTrace{"liga:cyrillic"}));
  EXPECT_EQ(fSegment->Items(0)->fGlyph, fFont["b"]);
}

TEST_F(ShapingDriver, LookupOfTwoFeaturesRunsOnceUnderTheFirstFeature) {
  TAbstractFeatureSetLookup* shared = Lookup("shared");
  Language("latn", {Feature("liga", {shared}), Feature("ccmp", {shared})});
  EXPECT_EQ(Shape("latn", true), (TTrace{"liga:shared"}));
}

TEST_F(ShapingDriver, ArabicStagesRunInFixedOrder) {
  // The lookup list in the opposite order of the stages.
  std::vector<TOpenTypeFeature*> features;
  for (const char* tag : {"rlig", "init", "med2", "medi", "fin2", "fina", "isol", "ccmp", "rvrn", "kern"})
    features.push_back(Feature(tag, {Lookup(tag, std::string(tag) == "kern")}));
  TOpenTypeFeatureLanguage* arab = Language("arab", {});
  for (TOpenTypeFeature* f : features) arab->fFeatures.Add(f);
  EXPECT_EQ(Shape("arab", true, {}, false), (TTrace{"rvrn:rvrn", "ccmp:ccmp", "isol:isol", "fina:fina", "fin2:fin2",
                                                    "medi:medi", "med2:med2", "init:init", "rlig:rlig", "kern:kern"}));
  // The applied lookups saw their own feature's tag; the segment forgets it.
  ASSERT_FALSE(fSegment->fProcessedTags.empty());
  EXPECT_EQ(fSegment->fProcessedTags.front(), OTTag("rvrn"));
  EXPECT_EQ(fSegment->fProcessedTags.back(), OTTag("kern"));
  EXPECT_EQ(fSegment->GetLastFeatureTag(), 0u);
  // A Latin segment has no positional stages: after rvrn one stage runs
  // rlig and ccmp in lookup order, then kern.
  TOpenTypeFeatureLanguage* latn = Language("latn", {});
  for (TOpenTypeFeature* f : features) latn->fFeatures.Add(f);
  EXPECT_EQ(Shape("latn", true), (TTrace{"rvrn:rvrn", "rlig:rlig", "ccmp:ccmp", "kern:kern"}));
}

TEST_F(ShapingDriver, RequestedFeaturesWithoutLayoutMode) {
  TAbstractFeatureSetLookup* kern = Lookup("kern", true);
  TAbstractFeatureSetLookup* liga = Lookup("liga");
  TAbstractFeatureSetLookup* smcp = Lookup("smcp");
  Language("latn", {Feature("kern", {kern}), Feature("liga", {liga}), Feature("smcp", {smcp})});
  EXPECT_EQ(Shape("latn", false, {OTTag("liga")}), (TTrace{"liga:liga"}));
  EXPECT_EQ(fSegment->fPrepared, 0);
  // Substitutions before positionings, whatever the lookup order.
  EXPECT_EQ(Shape("latn", false, {OTTag("kern"), OTTag("liga"), cNormalizeFeatureTag}),
            (TTrace{"liga:liga", "kern:kern"}));
  EXPECT_EQ(fSegment->fPrepared, 1);
  // Layout mode: the fixed stages imply liga and kern; smcp only on request.
  EXPECT_EQ(Shape("latn", true), (TTrace{"liga:liga", "kern:kern"}));
  EXPECT_EQ(fSegment->fPrepared, 1);
  EXPECT_EQ(Shape("latn", true, {OTTag("smcp")}), (TTrace{"liga:liga", "smcp:smcp", "kern:kern"}));
}

TEST_F(ShapingDriver, DirectionPicksTheDirectionalFeatures) {
  Language("latn", {Feature("ltrm", {Lookup("ltrm")}), Feature("rtlm", {Lookup("rtlm")}),
                    Feature("ltra", {Lookup("ltra")}), Feature("rtla", {Lookup("rtla")})});
  EXPECT_EQ(Shape("latn", true, {}, true), (TTrace{"ltrm:ltrm", "ltra:ltra"}));
  EXPECT_EQ(Shape("latn", true, {}, false), (TTrace{"rtlm:rtlm", "rtla:rtla"}));
}

TEST_F(ShapingDriver, ArabicSegmentWithAnotherScriptIsLeftAlone) {
  TOpenTypeFeatureLanguage* latn = Language("latn", {Feature("liga", {Lookup("liga")})});
  TTraceSegment segment;
  segment.fScript = OTTag("arab");
  segment.Add(nullptr, fFont["a"]);
  fSet.ApplyToRunSL(fSet.fScripts[0], latn, segment, Tags({}), 0, true);
  EXPECT_EQ(segment.fTrace, TTrace{});
  EXPECT_EQ(segment.fErrors, (std::vector<std::string>{"Script mismatch; ensure the OpenType features are within the correct script"}));
  EXPECT_EQ(segment.Items(0)->fGlyph, fFont["a"]);
  EXPECT_EQ(segment.fPrepared, 0);
}

// Heavy weights shape liga with the lookups of its substitute; a variation
// of positioning features only redirects kern in the same way.
TEST_F(ShapingDriver, FeatureVariationsRedirectBothTables) {
  TOpenTypeFeature* liga = Feature("liga", {Lookup("liga")});
  TOpenTypeFeature* ligaBold = Feature("liga", {Lookup("ligaBold")});
  TOpenTypeFeature* kern = Feature("kern", {Lookup("kern", true)});
  TOpenTypeFeature* kernBold = Feature("kern", {Lookup("kernBold", true)});
  TOpenTypeFeature* kernBlack = Feature("kern", {Lookup("kernBlack", true)});
  Language("latn", {liga, kern});
  TOpenTypeFeatureVariation* black = fSet.fVariations.AddVariation();
  black->fConditions.AddConditionUser(&fFont.fAxes[0], 850, 900);
  black->fSubstitutions.AddSubstitution(kern, kernBlack);
  TOpenTypeFeatureVariation* bold = fSet.fVariations.AddVariation();
  bold->fConditions.AddConditionUser(&fFont.fAxes[0], 600, 900);
  bold->fSubstitutions.AddSubstitution(liga, ligaBold);
  bold->fSubstitutions.AddSubstitution(kern, kernBold);

  const test::TTupleLayer regular{0.0}, semibold{0.5}, heavy{1.0};
  EXPECT_EQ(Shape("latn", true, {}, true, &regular), (TTrace{"liga:liga", "kern:kern"}));
  EXPECT_EQ(Shape("latn", true, {}, true, &semibold), (TTrace{"liga:ligaBold", "kern:kernBold"}));
  // The first variation that applies for each table: GSUB from the bold
  // one, GPOS from the black one, which has positioning lookups only.
  EXPECT_EQ(Shape("latn", true, {}, true, &heavy), (TTrace{"liga:ligaBold", "kern:kernBlack"}));
  // Without layout mode variations are not consulted.
  EXPECT_EQ(Shape("latn", false, {OTTag("liga"), OTTag("kern")}, true, &heavy), (TTrace{"liga:liga", "kern:kern"}));
}

TEST_F(ShapingDriver, OutOfTimeStopsShapingAndForgetsTheFeature) {
  Language("latn", {Feature("liga", {Lookup("liga")})});
  TTraceSegment segment;
  segment.fScript = OTTag("latn");
  segment.Add(nullptr, fFont["a"]);
  segment.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
  EXPECT_NE(test::ExceptionMessage([&] { fSet.ApplyToRun(segment, Tags({}), 0, true); }).find("out of time"),
            std::string::npos);
  EXPECT_EQ(segment.Items(0)->fGlyph, fFont["a"]);
  EXPECT_EQ(segment.GetLastFeatureTag(), 0u);
}

}  // namespace
}  // namespace vf
