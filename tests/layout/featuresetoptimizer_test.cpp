// The feature-set maintenance passes: what each moment deletes and keeps,
// duplicate features, placeholder tags, the merging and naming of anchor
// classes, and the natural order of names.
#include <gtest/gtest.h>

#include "anchortestfont.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetnaming.h"
#include "layout/featuresetoptimizer.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "testlookup.h"

namespace vf {
namespace {

using TSubstLookup = test::TTestLookup<TLookupKind::lkSingleSubstitution>;

class FeatureSetOptimizer : public ::testing::Test {
protected:
  // Runs for each suite built on this fixture, AnchorMerging included. The optimizer registered
  // before is kept in sPrevious and put back at teardown, so other suites in the program find the
  // registration they had.
  static void SetUpTestSuite() {
    RegisterGPOSLookups();
    sPrevious = RegisterFeatureSetOptimizer(std::make_unique<TOpenTypeFeatureSetOptimizer>());
  }
  static void TearDownTestSuite() { RegisterFeatureSetOptimizer(std::move(sPrevious)); }
  static inline std::unique_ptr<IFeatureSetOptimizer> sPrevious;

  FeatureSetOptimizer()
      : fs({".notdef", "a", "b", "acutecomb", "gravecomb", "dotbelowcomb", "tildecomb", "caroncomb", "m0", "m1", "m2",
            "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"}) {
    // The bases and m0 to m10 get no code point. caroncomb has U+0315, the comma above right, and
    // not the caron U+030C; the naming test expects its class to become caronslovak.
    for (const auto& [name, cp] : std::vector<std::pair<std::string, int32_t>>{
             {"acutecomb", 0x0301}, {"gravecomb", 0x0300}, {"dotbelowcomb", 0x0323}, {"tildecomb", 0x0303},
             {"caroncomb", 0x0315}})
      fs.Font[name]->fCodepoints.Add(cp);
    fLatin = fs.Set.fScripts.ForceByEnum(OTTag("latn"));
    fDefault = fLatin->ForceLanguage(DefaultLanguageSystemTag);
  }

  // A lookup with one substitution, so that it is not empty.
  TAbstractFeatureSetLookup* Lookup() {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TSubstLookup>();
    auto* sub = static_cast<test::TTestLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
    sub->fPairs.emplace_back(fs.Font["a"], fs.Font["b"]);
    return lookup;
  }
  // A null aLookup gives a feature without lookups, a null aLanguage one that no language system
  // holds. The tests build features for a pass to delete in this way.
  TOpenTypeFeature* Feature(const char* aTag, TAbstractFeatureSetLookup* aLookup, TOpenTypeFeatureLanguage* aLanguage) {
    TOpenTypeFeature* feature = fs.Set.AddFeature(OTTag(aTag), false);
    if (aLookup) feature->fLookups.Add(aLookup);
    if (aLanguage) aLanguage->fFeatures.Add(feature);
    return feature;
  }
  std::vector<std::string> FeatureTags() const {
    std::vector<std::string> tags;
    for (const auto& f : fs.Set.fFeatures.Items()) tags.push_back(FeatureTagToTrimmedString(f->fTag));
    return tags;
  }

  // Anchors in the default master.
  TAnchorClass& AnchorClass(const std::string& aName) { return fs.Font.fClasses.CreateClass(aName); }
  void Anchor(const std::string& aGlyph, TAnchorClass& aClass, bool aMark, int16_t aX, int16_t aY) {
    TOTGPOSAnchor& a = fs.Font.fAnchors.ForceAnchor(fs.Font.Access(aGlyph), &aClass, aMark, 0, fs.Font.M(0));
    a.fXCoord = aX, a.fYCoord = aY;
  }
  std::vector<std::string> AnchorClassNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < fs.Font.fClasses.Count(); ++i) names.push_back(fs.Font.fClasses[i].fName);
    return names;
  }

  test::TAnchorTestFeatureSet fs;
  // fLatin and fDefault point into the feature set. After fs.Set.Clear they must be fetched again
  // before use, as the first test does for fDefault.
  TOpenTypeFeatureScript* fLatin;
  TOpenTypeFeatureLanguage* fDefault;
};

TEST_F(FeatureSetOptimizer, EmptySizeFeatureLivesWhileTheOpticalSizeHasData) {
  for (const uint16_t designSize : {uint16_t(0), uint16_t(100)}) {
    SCOPED_TRACE(designSize);
    fs.Set.Clear(true);
    fDefault = fs.Set.fScripts.ForceByEnum(OTTag("latn"))->ForceLanguage(DefaultLanguageSystemTag);
    fs.Set.fFeatureParams.fOTLFFeatureParamOpticalSize.fDesignSize = designSize;
    // size and smcp both have no lookups. smcp is to go in both rounds, size only in the first,
    // where the design size is 0.
    Feature("size", nullptr, fDefault);
    Feature("smcp", nullptr, fDefault);
    Lookup();  // unreferenced: saving keeps it, with its id renumbered
    Feature("liga", Lookup(), fDefault);
    fs.Set.fLookups[0]->fId234 = 7;
    fs.Set.PrepareForSave();
    // size was added before liga but is expected behind it, so the saved features stand in tag
    // order and not in the order of adding.
    EXPECT_EQ(FeatureTags(), designSize ? (std::vector<std::string>{"liga", "size"}) : (std::vector<std::string>{"liga"}));
    ASSERT_EQ(fs.Set.fLookups.Count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(fs.Set.fLookups[i]->fId234, i);
    EXPECT_EQ(fs.Set.UpdateCount(), 0);
  }
}

TEST_F(FeatureSetOptimizer, DuplicateFeatureGivesWayToTheEarlierOne) {
  TOpenTypeFeatureLanguage* turkish = fLatin->AddLanguage(OTTag("TRK "));
  TAbstractFeatureSetLookup* lookup = Lookup();
  TOpenTypeFeature* first = Feature("liga", lookup, fDefault);
  // Same tag and lookup as first, so this feature goes and first takes its place in the Turkish
  // language system.
  Feature("liga", lookup, turkish);
  // Equal lookups but parameters of its own: not a duplicate.
  TOpenTypeFeature* named = Feature("liga", lookup, nullptr);
  // With a language system of its own, named cannot go for being unreferenced; its parameters
  // alone must keep it from giving way to first.
  fLatin->AddLanguage(OTTag("DEU "))->fFeatures.Add(named);
  const uint8_t params[] = {0, 0, 1, 2};
  named->fFeatureParams.Write(params, sizeof params);
  fs.Set.PrepareAfterLoad();
  ASSERT_EQ(fs.Set.fFeatures.Count(), 2);
  EXPECT_EQ(fs.Set.fFeatures[0], first);
  EXPECT_EQ(fs.Set.fFeatures[1], named);
  ASSERT_EQ(turkish->fFeatures.Count(), 1);
  EXPECT_EQ(turkish->fFeatures[0], first);
  EXPECT_EQ(fDefault->fFeatures[0], first);
  EXPECT_EQ(first->fRefCount, 2);
}

TEST_F(FeatureSetOptimizer, PlaceholderTagsGoAfterCompiling) {
  TAbstractFeatureSetLookup* lookup = Lookup();
  Feature("liga", lookup, fDefault);
  // z001 and zz01 are z's followed by digits and go; z1a1 has a letter among its digits and stays.
  // The language tag zz12 below has the placeholder form too, and its liga feature goes with it.
  Feature("z001", lookup, fDefault);
  Feature("zz01", lookup, fDefault);
  Feature("z1a1", lookup, fDefault);  // not a placeholder
  Feature("liga", lookup, fLatin->AddLanguage(OTTag("zz12")));
  fLatin->AddLanguage(OTTag("TRK "))->fFeatures.Add(fs.Set.fFeatures[0]);
  fs.Set.PrepareAfterCompile();
  EXPECT_EQ(FeatureTags(), (std::vector<std::string>{"liga", "z1a1"}));
  ASSERT_EQ(fLatin->fLanguages.Count(), 1);
  EXPECT_EQ(fLatin->fLanguages[0]->fTag, OTTag("TRK "));
  EXPECT_EQ(fDefault->fFeatures.Count(), 2);
}

TEST_F(FeatureSetOptimizer, UnreferencedObjectsGoButGDEFClassesStay) {
  TAbstractFeatureSetLookup* used = Lookup();
  Lookup();  // no feature reaches it
  Feature("liga", used, fDefault);
  // Holding a lookup that is in use does not save smcp. A feature needs a language system that has
  // it, and a lookup needs a feature.
  Feature("smcp", used, nullptr);  // no language system has it
  TGlyphClass* attach = test::TestClass(fs.Set, fs.Font, {"acutecomb", "gravecomb"});
  // Being listed as a mark attachment class is enough to keep attach, though no lookup uses it.
  // The class of m0 and m1 below is in no such list and goes.
  fs.Set.fAttachClasses.Add(attach);
  test::TestClass(fs.Set, fs.Font, {"m0", "m1"});
  fs.Set.CleanUp();
  EXPECT_EQ(fs.Set.fLookups.Count(), 1);
  EXPECT_EQ(fs.Set.fLookups[0], used);
  EXPECT_EQ(FeatureTags(), std::vector<std::string>{"liga"});
  ASSERT_EQ(fs.Set.fGlyphClasses.Count(), 1);
  EXPECT_EQ(fs.Set.fGlyphClasses[0], attach);
}

// Two classes for the same marks, one per base: acutecomb's anchors of both
// are equal, so they merge unless a base holds both at different places.
struct TMergeCase {
  const char* Name;
  bool TopExists;
  int16_t SecondBaseY;  // a's base anchor of the second class; 0 for none
  bool Merged;
  std::vector<std::string> Names;
};

void PrintTo(const TMergeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class AnchorMerging : public FeatureSetOptimizer, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(AnchorMerging, SameMarksMergeAndAreNamed) {
  const TMergeCase& c = GetParam();
  TAnchorClass* top = c.TopExists ? &AnchorClass("top") : nullptr;
  TAnchorClass& first = AnchorClass("Anchor_1");
  TAnchorClass& second = AnchorClass("Anchor_2");
  if (top) {
    Anchor("tildecomb", *top, true, 90, 480);
    Anchor("b", *top, false, 300, 720);
  }
  Anchor("acutecomb", first, true, 100, 500);
  Anchor("acutecomb", second, true, 100, 500);
  Anchor("a", first, false, 250, 600);
  Anchor("b", second, false, 300, 700);
  // With 600, a has equal anchors in both classes and merging loses nothing. With 650 one of two
  // different places would be lost, so the classes stay apart. With 0, a is in the first class
  // alone.
  if (c.SecondBaseY) Anchor("a", second, false, 250, c.SecondBaseY);
  // A mark lookup per class: its pair follows the merge.
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkMarkToBase);
  auto* sub = static_cast<TGPOSMarkToXXXLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
  sub->fBases->Add(test::TestClass(fs.Set, fs.Font, {"a"}));
  TGlyphClass* marks = test::TestClass(fs.Set, fs.Font, {"acutecomb"});
  sub->fMarks->Add(marks);
  // The pair names the first class, the one that disappears in a merge, so the pass has to
  // redirect it to the class that remains.
  sub->fPairs->ForceAnchor(marks, &first);
  Feature("mark", lookup, fDefault);

  fs.Set.PrepareAfterLoad();
  EXPECT_EQ(AnchorClassNames(), c.Names);
  TAnchorClass* pairClass = (*sub->fPairs)[0]->fAnchorClass;
  if (!c.Merged) {
    EXPECT_EQ(pairClass, &first);
  } else {
    EXPECT_EQ(pairClass, &second);  // the later class absorbs the earlier
    // Where SecondBaseY is 0, a had no anchor in the second class before, so finding 250,600 there
    // shows that the merge moved it.
    EXPECT_EQ(test::AnchorText(fs.Font.fAnchors.FindAnchor(fs.Font.Access("a"), &second, false, 0)), "250,600");
  }
}

// In Merged, Anchor_2 absorbs Anchor_1 and is named top after acutecomb. In MergedBesideTop that
// name is in use, so Anchor_2 keeps its own. In SameBaseElsewhere nothing merges: Anchor_1 becomes
// top and Anchor_2 finds the name taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorMerging,
    ::testing::Values(TMergeCase{"Merged", false, 0, true, {"top"}},
                      TMergeCase{"MergedBesideTop", true, 0, true, {"top", "Anchor_2"}},
                      TMergeCase{"SameBaseSamePlace", false, 600, true, {"top"}},
                      TMergeCase{"SameBaseElsewhere", false, 650, false, {"top", "Anchor_2"}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A later class that holds many more marks than the glyphs it shares with an
// earlier one absorbs it only when those are at least a tenth of its marks.
TEST_F(FeatureSetOptimizer, MergingNeedsATenthOfTheGlyphsInCommon) {
  // m0 is the one mark in both classes. Of 10 marks in the second class that is exactly a tenth,
  // and they merge; of 11 it is less, and two classes remain.
  for (const int marks : {10, 11}) {
    SCOPED_TRACE(marks);
    fs.Font.fAnchors.Clear();
    fs.Font.fClasses.Clear();
    TAnchorClass& first = AnchorClass("Anchor_1");
    TAnchorClass& second = AnchorClass("Anchor_2");
    Anchor("m0", first, true, 100, 500);
    Anchor("a", first, false, 250, 600);
    for (int m = 0; m < marks; ++m) Anchor("m" + std::to_string(m), second, true, 100, 500);
    fs.Set.PrepareAfterLoad();
    EXPECT_EQ(fs.Font.fClasses.Count(), marks == 10 ? 1 : 2);
  }
}

TEST_F(FeatureSetOptimizer, AnchorClassesAreNamedByTheirMarks) {
  TAnchorClass& below = AnchorClass("Anchor_1");
  TAnchorClass& both = AnchorClass("Anchor_2");
  TAnchorClass& slovak = AnchorClass("Anchor_3");
  TAnchorClass& taken = AnchorClass("Anchor_4");
  // Marks that occur in two classes have different coordinates there (dotbelowcomb at -50 and -60,
  // acutecomb at 500 and 530). This keeps the classes from merging, so the test sees the naming
  // alone.
  Anchor("dotbelowcomb", below, true, 100, -50);
  Anchor("a", below, false, 250, -10);
  // "bottom" wins over "top" but is taken by then; the list names nothing.
  Anchor("acutecomb", both, true, 100, 500);
  Anchor("dotbelowcomb", both, true, 100, -60);
  Anchor("b", both, false, 300, 650);
  Anchor("caroncomb", slovak, true, 120, 520);
  Anchor("a", slovak, false, 400, 600);
  Anchor("acutecomb", taken, true, 140, 530);
  Anchor("m1", taken, false, 300, 700);
  fs.Set.PrepareAfterLoad();
  // Anchor_1 takes bottom before Anchor_2 can have it. Anchor_2 does not fall back to top, which
  // is therefore still free for Anchor_4.
  EXPECT_EQ(AnchorClassNames(), (std::vector<std::string>{"bottom", "Anchor_2", "caronslovak", "top"}));
}

TEST(NaturalCompareStr, NumbersByValueCaseIgnoredThenOrdinal) {
  // For a2 and a10 the numbers 2 and 10 decide. x01 and x1 have equal values, and A1 and a1 differ
  // only in case, so character codes decide: 0 before 1, A before a. A string that begins another
  // comes first.
  const struct {
    const char* A;
    const char* B;
    int Order;
  } cases[] = {{"a2", "a10", -1}, {"A1", "a1", -1}, {"a1", "A1", 1},  {"b", "A10", 1},
               {"x01", "x1", -1}, {"ABC", "abc", -1}, {"same", "same", 0}, {"a", "a0", -1}};
  for (const auto& c : cases) {
    // The result must be exactly -1, 0 or 1, not just of the right sign, and swapping the
    // arguments must negate it.
    EXPECT_EQ(NaturalCompareStr(c.A, c.B), c.Order) << c.A << " " << c.B;
    EXPECT_EQ(NaturalCompareStr(c.B, c.A), -c.Order) << c.B << " " << c.A;
  }
}

}  // namespace
}  // namespace vf
