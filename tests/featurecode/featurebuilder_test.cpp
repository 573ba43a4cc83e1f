// The feature builder's core and its substitution generators: a font made by
// fontTools' FontBuilder built through in the designer's order, written as
// FEA, built by feaLib and shaped by HarfBuzz; a second run giving the same
// set; a table of small fonts for the generators' cases; where lookups land
// (languages, DFLT, runs replacing lookups in place, the designer's copy);
// and bad glyph names.
#include <gtest/gtest.h>

#include <functional>

#include "featurebuilderprobe.h"
#include "featurecode/opentypefeaturebuilder.h"
#include "font/stagedlayoutdata.h"
#include "layout/lookups/gsubligaturelookup.h"

namespace vf {
namespace {

using test::FeatureLookups;
using test::LookupLines;
using test::LookupNamed;
using test::LookupNames;
using Lines = std::vector<std::string>;

// Gives the shared fixture a local name, under which the tests are listed, and serves as the base
// of the parameterized cases below.
class FeatureBuilder : public test::TFeatureBuilderSuite {};

// The substitution generators in the designer's order, all ticked.
void RunSubstitutions(TOpenTypeFeatureBuilder& aBuilder) {
  // The order shows in the result, because new lookups are appended to the set as the generators
  // run.
  aBuilder.AddLoclCustom();
  aBuilder.AddLoclCommon();
  aBuilder.AddLigaturesLiga(true);
  // The flag says whether the feature is ticked. With false, the call removes what an earlier run
  // generated instead of building anything.
  aBuilder.AddHist(true);
  aBuilder.AddLigaturesHlig(true);
  aBuilder.AddLigaturesDlig();
  aBuilder.AddOrnaments();
  aBuilder.AddStylisticSets();
  aBuilder.AddSalt();
  aBuilder.AddCharacterVariants();
  aBuilder.AddSwash();
  for (const char* tag : {"sinf", "zero", "nalt", "case", "subs", "sups", "titl", "lnum", "onum", "pnum", "tnum"})
    aBuilder.AddGenericSubst(OTTag(tag));
  for (const char* tag : {"init", "medi", "med2", "fina", "fin2", "fin3", "isol"}) aBuilder.AddIMF(OTTag(tag));
  // Has to come last: it gathers the alternates from the lookups already in the set, so a
  // generator called after it would not be reflected in aalt.
  aBuilder.AddAalt();
}

// The code point is hexadecimal, with "-" for a glyph that has none. Such glyphs, like f_i or
// twoinferior, can be reached only through a substitution, which makes the shaping checks below
// conclusive.
const std::vector<std::string> kNamedGlyphs = {"glyph space 20 250",         "glyph a 61 500 base",
                                               "glyph c 63 500 base",        "glyph f 66 400 base",
                                               "glyph i 69 250 base",        "glyph t 74 350 base",
                                               "glyph two 32 500 base",      "glyph f_i - 600 ligature",
                                               "glyph c_t - 800 ligature",   "glyph c_t.dlig - 800 ligature",
                                               "glyph i.loclTRK - 250 base", "glyph twoinferior - 300 base",
                                               "glyph a.cv01 - 500 base",    "glyph a.cv01.alt - 500 base"};

TEST_F(FeatureBuilder, NamedGlyphsGiveTheirLookupsAndShapeThroughFeaLib) {
  // The scratch folder takes the base font and the font built from it, so it has to outlive the
  // shaping calls at the end.
  test::TScratch scratch("featurebuilder_named");
  TFontContainer font;
  const std::string base = test::MakeBuilderFont(scratch.fPath, kNamedGlyphs, font);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  {
    TOpenTypeFeatureBuilder builder(font);
    RunSubstitutions(builder);
  }
  // The lookups stand in the order the generators ran. Generators that found no fitting glyph,
  // such as those for hist, salt and swsh, leave nothing behind.
  EXPECT_EQ(LookupNames(set), (Lines{"latn_locl_TRK", "latn_liga", "latn_dlig", "latn_cv01", "common_sinf",
                                     "common_subs", "aalt_substitutes", "aalt_alternates"}));
  // The name gives the parts and the suffix gives the feature: f_i is split at the underscore into
  // f and i, and without a suffix it goes to liga. c_t.dlig has the same parts as c_t but goes to
  // dlig.
  EXPECT_EQ(test::LinesOf(set, "latn_liga"), (Lines{"c t -> c_t", "f i -> f_i"}));
  EXPECT_EQ(test::LinesOf(set, "latn_dlig"), (Lines{"c t -> c_t.dlig"}));
  EXPECT_EQ(test::LinesOf(set, "latn_locl_TRK"), (Lines{"i -> i.loclTRK"}));
  EXPECT_EQ(test::LinesOf(set, "latn_cv01"), (Lines{"a -> [a.cv01 a.cv01.alt]"}));
  // A digit belongs to no script, so its lookup is named common instead of latn. The same glyph
  // twoinferior serves sinf here and subs below.
  EXPECT_EQ(test::LinesOf(set, "common_sinf"), (Lines{"two -> twoinferior"}));
  EXPECT_EQ(test::LinesOf(set, "common_subs"), (Lines{"two -> twoinferior"}));
  // Every alternate of "a" reaches aalt, not only the first.
  EXPECT_EQ(test::LinesOf(set, "aalt_alternates"), (Lines{"a -> [a.cv01 a.cv01.alt]"}));
  // Glyphs are divided by their number of alternates: i has one and is listed here, a has two and
  // is listed above. For two, the same form arrives from both sinf and subs but counts once, so it
  // stays a single substitution.
  EXPECT_EQ(test::LinesOf(set, "aalt_substitutes"), (Lines{"i -> i.loclTRK", "two -> twoinferior"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "liga"), (Lines{"latn_liga"}));
  // A language system in a font does not fall back on the features of the default one, so liga has
  // to be registered under TRK too or Turkish text would lose its ligatures.
  EXPECT_EQ(FeatureLookups(set, "latn", "TRK", "liga"), (Lines{"latn_liga"}));
  EXPECT_TRUE((FeatureLookups(set, "latn", "", "locl")).empty());
  // One localized form serves the whole group: the glyph names only TRK, yet the other four
  // languages get the same lookup.
  for (const char* language : {"TRK", "AZE", "CRT", "KAZ", "TAT"})
    EXPECT_EQ(FeatureLookups(set, "latn", language, "locl"), (Lines{"latn_locl_TRK"})) << language;
  EXPECT_EQ(FeatureLookups(set, "latn", "", "sinf"), (Lines{"common_sinf"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "aalt"), (Lines{"aalt_substitutes", "aalt_alternates"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "TRK", "aalt"), (Lines{"aalt_substitutes", "aalt_alternates"}));

  // Writes the set as FEA and compiles it onto the base font, so the checks below test what a
  // shaper really does with the rules.
  const std::string twin = test::BuildWithFeaLib(set, base, scratch.fPath);
  EXPECT_EQ(test::ShapedNames(font, twin, "fi"), (Lines{"f_i"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "ct"), (Lines{"c_t"}));
  // liga is on by default and its lookup comes before that of dlig, so it would turn c and t into
  // c_t first. It has to be off for the discretionary form to appear.
  EXPECT_EQ(test::ShapedNames(font, twin, "ct", {"--features=-liga,dlig"}), (Lines{"c_t.dlig"}));
  // The shaper takes a language code, and tr leads to the language system TRK. The next line shows
  // that without it the i stays as it is.
  EXPECT_EQ(test::ShapedNames(font, twin, "i", {"--language=tr"}), (Lines{"i.loclTRK"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "i"), (Lines{"i"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "2", {"--features=sinf"}), (Lines{"twoinferior"}));
  // The value of a feature picks the alternate, counted from 1, so 2 gives the second glyph of the
  // list.
  EXPECT_EQ(test::ShapedNames(font, twin, "a", {"--features=cv01=2"}), (Lines{"a.cv01.alt"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "a", {"--features=aalt=2"}), (Lines{"a.cv01.alt"}));

  // A second run gives the same feature set.
  std::unique_ptr<TOpenTypeFeatureSet> first = NewStagedFeatureSet(font);
  // A copy is needed because set refers to the font's own feature set, which the second run
  // changes.
  first->AssignVX14(set);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunSubstitutions(builder);
  }
  EXPECT_TRUE(first->EqualContent(set));
}

// --- the generators' cases on fonts of named glyphs

struct TBuilderCase {
  const char* name;
  // The part after the colon is the code point in hexadecimal; a glyph without it is unencoded.
  std::vector<std::string> glyphs;  // "name" or "name:XXXX"
  std::function<void(TOpenTypeFeatureBuilder&)> run;
  // Each listed lookup must exist with exactly these lines. Further lookups are not reported, so a
  // name that must not turn up belongs in absent.
  std::vector<std::pair<std::string, std::vector<std::string>>> lookups;  // name, LookupLines
  std::vector<std::string> absent;
};

class FeatureBuilderCases : public FeatureBuilder, public testing::WithParamInterface<TBuilderCase> {};

TEST_P(FeatureBuilderCases, MakeTheirLookups) {
  const TBuilderCase& c = GetParam();
  TFontContainer font;
  // The glyphs are added in the order of the list, which matters where two of them compete for one
  // rule.
  test::AddNamedGlyphs(font, c.glyphs);
  {
    TOpenTypeFeatureBuilder builder(font);
    c.run(builder);
  }
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  for (const auto& [name, lines] : c.lookups) {
    TAbstractFeatureSetLookup* lookup = LookupNamed(set, name);
    // Ends the case before the null pointer is used below, and prints the names that do exist,
    // since a misnamed lookup is a likely cause.
    ASSERT_NE(lookup, nullptr) << name << " among " << testing::PrintToString(LookupNames(set));
    EXPECT_EQ(LookupLines(*lookup), lines) << name;
  }
  for (const std::string& name : c.absent) EXPECT_EQ(LookupNamed(set, name), nullptr) << name;
}

const auto kLiga = [](TOpenTypeFeatureBuilder& b) { b.AddLigaturesLiga(true); };
const auto kDlig = [](TOpenTypeFeatureBuilder& b) { b.AddLigaturesDlig(); };
const auto kLocl = [](TOpenTypeFeatureBuilder& b) { b.AddLoclCustom(); };
// Keeps the pointer and not a copy of the text, so the tag has to be a string literal or something
// else that outlives the table.
const auto kGeneric = [](const char* aTag) {
  return [aTag](TOpenTypeFeatureBuilder& b) { b.AddGenericSubst(OTTag(aTag)); };
};

// In a ligature's name the feature suffix chooses the lookup and the other suffixes pass on to the
// parts. f_i.sc.dlig therefore needs f.sc and i.sc; if i.sc is absent there is no rule at all, and
// the plain i does not step in. A mark is exempt: f_acutecomb.sc.dlig takes f.sc with the plain
// acutecomb, but a mark can't be the first part. If both f_i and the encoded uniFB01 exist, only
// the encoded one is used.
const TBuilderCase kBuilderCases[] = {
    {"LigatureOfPartsWithoutPrecomposedGlyph", {"f:66", "i:69", "f_i"}, kLiga, {{"latn_liga", {"f i -> f_i"}}}, {}},
    {"PrecomposedLigatureWins",
     {"f:66", "i:69", "f_i", "uniFB01:FB01"},
     kLiga,
     {{"latn_liga", {"f i -> uniFB01"}}},
     {}},
    {"DiscretionaryLigatureFromItsSuffix",
     {"c:63", "t:74", "c_t", "c_t.dlig"},
     [](TOpenTypeFeatureBuilder& b) {
       // Both glyphs have the same parts, c and t. The one without a suffix goes to liga and the
       // other to dlig, so neither displaces the other.
       b.AddLigaturesLiga(true);
       b.AddLigaturesDlig();
     },
     {{"latn_liga", {"c t -> c_t"}}, {"latn_dlig", {"c t -> c_t.dlig"}}},
     {}},
    {"PartsCarryTheLigaturesSuffixes",
     {"f:66", "i:69", "f.sc", "i.sc", "f_i.sc.dlig"},
     kDlig,
     {{"latn_dlig", {"f.sc i.sc -> f_i.sc.dlig"}}},
     {}},
    {"PartWithoutTheSuffixIsNoPart", {"f:66", "i:69", "f.sc", "f_i.sc.dlig"}, kDlig, {}, {"latn_dlig"}},
    {"MarkPartNeedNotCarryTheSuffix",
     {"f:66", "f.sc", "acutecomb:301", "f_acutecomb.sc.dlig"},
     kDlig,
     {{"latn_dlig", {"f.sc acutecomb -> f_acutecomb.sc.dlig"}}},
     {}},
    {"MarkAsFirstPartMakesNoLigature", {"f:66", "acutecomb:301", "acutecomb_f.dlig"}, kDlig, {}, {"latn_dlig"}},
    {"HistoricalLigatures",
     {"longs:17F", "t:74", "longs_t", "a:61", "c:63", "c_t.hlig"},
     [](TOpenTypeFeatureBuilder& b) { b.AddLigaturesHlig(true); },
     {{"latn_hlig", {"longs t -> longs_t", "c t -> c_t.hlig"}}},
     {}},
    {"HistoricalForms",
     {"a:61", "s:73", "longs:17F", "a.hist"},
     [](TOpenTypeFeatureBuilder& b) { b.AddHist(true); },
     {{"latn_hist", {"a -> a.hist", "s -> longs"}}},
     {}},
    {"InferiorsFirstInGlyphOrderWin",
     {"a:61", "two:32", "two.sinf", "twoinferior"},
     [](TOpenTypeFeatureBuilder& b) {
       // Two glyphs fit sinf: two.sinf by its suffix and twoinferior by its name. The first in
       // glyph order is taken. For subs the suffix .sinf does not fit, so twoinferior remains.
       b.AddGenericSubst(OTTag("sinf"));
       b.AddGenericSubst(OTTag("subs"));
     },
     {{"common_sinf", {"two -> two.sinf"}}, {"common_subs", {"two -> twoinferior"}}},
     {"latn_sinf"}},
    {"CaseFormsAndLiningFiguresOfNumbers",
     {"a:61", "A:41", "hyphen:2D", "hyphen.case", "one:31", "one.lf", "A.lf"},
     kGeneric("case"),
     {{"common_case", {"hyphen -> hyphen.case", "one -> one.lf"}}},
     {"latn_case"}},
    {"CircledFormsStandInForAnnotations",
     {"a:61", "A:41", "uni24B6:24B6", "uni24D0:24D0"},
     kGeneric("nalt"),
     {{"latn_nalt", {"a -> uni24D0", "A -> uni24B6"}}},
     {}},
    {"OneAnnotationFormReplacesTheCircled",
     {"a:61", "A:41", "uni24B6:24B6", "uni24D0:24D0", "a.nalt"},
     kGeneric("nalt"),
     {{"latn_nalt", {"a -> a.nalt"}}},
     {}},
    {"GreekSetStaysGreek",
     {"a:61", "alpha:3B1", "alpha.ss03"},
     [](TOpenTypeFeatureBuilder& b) { b.AddStylisticSets(); },
     {{"grek_ss03", {"alpha -> alpha.ss03"}}},
     {"latn_ss03", "common_ss03"}},
    {"StylisticAlternatesTakeTheFirstSet",
     {"a:61", "a.ss01", "b:62", "b.salt"},
     [](TOpenTypeFeatureBuilder& b) {
       // The rule for a.ss01 stays in latn_ss01 and is not repeated in latn_salt, which holds the
       // rule for b alone.
       b.AddStylisticSets();
       b.AddSalt();
     },
     {{"latn_ss01", {"a -> a.ss01"}}, {"latn_salt", {"b -> b.salt"}}},
     {}},
    {"LocalizedSingleForm", {"i:69", "i.loclTRK"}, kLocl, {{"latn_locl_TRK", {"i -> i.loclTRK"}}}, {}},
    {"LocalizedFormTakesItsScriptFromItsGlyphs",
     {"a:61", "a.loclAZE"},
     kLocl,
     {{"latn_locl_AZE", {"a -> a.loclAZE"}}},
     {}},
    {"LocalizedFormTakesTheLanguagesScript", {"b:62", "b.loclSRB"}, kLocl, {{"cyrl_locl_SRB", {"b -> b.loclSRB"}}}, {}},
    {"LocalizedLigature", {"f:66", "i:69", "f_i.loclNLD"}, kLocl, {{"latn_locl_NLD", {"f i -> f_i.loclNLD"}}}, {}},
    {"LocalizedFormsForTwoLanguages",
     {"a:61", "a.loclSRB_MKD"},
     kLocl,
     {{"cyrl_locl_SRB", {"a -> a.loclSRB_MKD"}}, {"latn_locl_MKD", {"a -> a.loclSRB_MKD"}}},
     {}},
    {"CommonLocalizedForms",
     {"I:49", "J:4A", "i:69", "j:6A", "IJ:132", "ij:133", "L:4C", "l:6C", "periodcentered:B7", "Ldot:13F", "ldot:140",
      "Scedilla:15E", "Scommaaccent:218", "i.dotaccent"},
     [](TOpenTypeFeatureBuilder& b) { b.AddLoclCommon(); },
     {{"latn_locl_CAT_cmn_ref", {"L periodcentered -> Ldot", "l periodcentered -> ldot"}},
      {"latn_locl_CAT_cmn",
       {" | L periodcentered | L -> latn_locl_CAT_cmn_ref", " | l periodcentered | l -> latn_locl_CAT_cmn_ref"}},
      {"latn_locl_NLD_cmn", {"I J -> IJ", "i j -> ij"}},
      {"latn_locl_ROM_cmn", {"Scedilla -> Scommaaccent"}},
      {"latn_locl_TRK_cmn", {"i -> i.dotaccent"}}},
     {}},
    {"CharacterVariantsTrimLaterSuffixes",
     {"a:61", "a.cv01.alt", "a.cv01", "b:62", "b.sc", "b.sc.cv02"},
     [](TOpenTypeFeatureBuilder& b) { b.AddCharacterVariants(); },
     {{"latn_cv01", {"a -> [a.cv01 a.cv01.alt]"}}, {"latn_cv02", {"b.sc -> [b.sc.cv02]"}}},
     {"latn_cv00", "latn_cv03"}},
    {"AaltTakesEveryAlternate",
     {"a:61", "a.cv01.alt", "a.cv01", "a.cv01.ss01"},
     [](TOpenTypeFeatureBuilder& b) {
       // The suffix after cv01 does not matter here: all three glyphs are alternates of a. With
       // more than one alternate, a goes to aalt_alternates, and no aalt_substitutes is made.
       b.AddCharacterVariants();
       b.AddAalt();
     },
     {{"aalt_alternates", {"a -> [a.cv01 a.cv01.alt a.cv01.ss01]"}}},
     {"aalt_substitutes"}},
    {"AaltTwiceDoesNotFeedItself",
     {"a:61", "a.salt"},
     [](TOpenTypeFeatureBuilder& b) {
       b.AddSalt();
       b.AddAalt();
       // The set now holds the aalt lookup of the first call. It must not count as a source: a
       // still has the one alternate a.salt, so the rule stays a single substitution.
       b.AddAalt();
     },
     {{"aalt_substitutes", {"a -> a.salt"}}},
     {"aalt_alternates"}},
    {"FinalPresentationForms",
     {"alef:627", "uniFE8E:FE8E", "beh:628", "beh.fina"},
     [](TOpenTypeFeatureBuilder& b) { b.AddIMF(OTTag("fina")); },
     {{"arab_fina", {"alef -> uniFE8E", "beh -> beh.fina"}}},
     {"arab_init"}},
    {"Ornaments",
     {"a:61", "b:62", "bullet:2022", "a.ornm", "b.ornm", "star", "star.ornm"},
     [](TOpenTypeFeatureBuilder& b) { b.AddOrnaments(); },
     {{"latn_ornm_bullet", {"bullet -> [a.ornm b.ornm star.ornm]"}},
      {"latn_ornm_letters", {"a -> a.ornm", "b -> b.ornm"}}},
     {}},
};

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(FeatureBuilder, FeatureBuilderCases, testing::ValuesIn(kBuilderCases),
                         [](const testing::TestParamInfo<TBuilderCase>& aInfo) { return aInfo.param.name; });

// --- where lookups land

TEST_F(FeatureBuilder, NewLanguageStartsWithItsScriptsFeatures) {
  TFontContainer font;
  test::AddNamedGlyphs(font, {"f:66", "i:69", "f_i", "i.loclTRK"});
  {
    TOpenTypeFeatureBuilder builder(font);
    // The order is the point here: liga is registered under Latin before the language TRK exists.
    builder.AddLigaturesLiga(true);
    // Creates TRK for the localized i. The new language has to take over the liga feature already
    // present, while locl stays out of the default language.
    builder.AddLoclCustom();
  }
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  EXPECT_EQ(FeatureLookups(set, "latn", "TRK", "liga"), (Lines{"latn_liga"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "TRK", "locl"), (Lines{"latn_locl_TRK"}));
  EXPECT_TRUE((FeatureLookups(set, "latn", "", "locl")).empty());
}

TEST_F(FeatureBuilder, LatinLookupsJoinAnExistingDefaultScript) {
  // Runs both ways, because the builder joins a default script that exists but does not create
  // one.
  for (bool withDefault : {false, true}) {
    TFontContainer font;
    test::AddNamedGlyphs(font, {"f:66", "i:69", "f_i"});
    TOpenTypeFeatureSet& set = font.GetFeatureSet();
    // The script is given its default language system here, the place where the lookup is expected
    // afterwards.
    if (withDefault) set.AddScript(OTTag("DFLT"))->ForceLanguage(DefaultLanguageSystemTag);
    TOpenTypeFeatureBuilder(font).AddLigaturesLiga(true);
    EXPECT_EQ(FeatureLookups(set, "latn", "", "liga"), (Lines{"latn_liga"}));
    if (withDefault)
      EXPECT_EQ(FeatureLookups(set, "DFLT", "", "liga"), (Lines{"latn_liga"}));
    else
      EXPECT_EQ(set.fScripts.FindByTag(OTTag("DFLT")), nullptr);
  }
}

TEST_F(FeatureBuilder, SecondRunReplacesLookupsInPlace) {
  TFontContainer font;
  test::AddNamedGlyphs(font, {"f:66", "i:69", "f_i", "c:63", "t:74", "c_t.dlig"});
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  TOpenTypeFeatureBuilder builder(font);
  builder.AddLigaturesLiga(true);
  // A lookup of the user's between the generated ones stays where it is.
  set.AddLookup<TGSUBLigatureLookup>()->SetName("mine");
  builder.AddLigaturesDlig();
  // Rebuilding takes the old lookup's place. If it were removed and appended instead, "mine" would
  // move to the front; as lookups are applied in list order, that could change the shaping.
  builder.AddLigaturesLiga(true);
  builder.AddLigaturesDlig();
  EXPECT_EQ(LookupNames(set), (Lines{"latn_liga", "mine", "latn_dlig"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "liga"), (Lines{"latn_liga"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "dlig"), (Lines{"latn_dlig"}));
  // One feature each for liga and dlig: the second run reuses them instead of adding new ones.
  EXPECT_EQ(set.fFeatures.Count(), 2);
}

TEST_F(FeatureBuilder, CreateFirstRemovesAndCreateOnDemandKeepsEarlierLookups) {
  TFontContainer font;
  test::AddNamedGlyphs(font, {"a:61", "f:66", "i:69", "f_i"});
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // Earlier lookups of the generated names, with a rule each.
  for (const char* name : {"latn_dlig", "latn_swsh"}) {
    auto* lookup = set.AddLookup<TGSUBLigatureLookup>();
    lookup->SetName(name);
    // A new subtable is returned as a more general type; the cast holds because a ligature lookup
    // makes subtables of this kind.
    TGSUBSimpleItem* item = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->AddSubTable())->AddItem();
    // Fills in the rule f i -> f_i, so that a lookup which stays is not an empty one.
    item->fInput->Add(set.fGlyphClasses.ForceByGlyph(test::GlyphNamed(font, "f")));
    item->fInput->Add(set.fGlyphClasses.ForceByGlyph(test::GlyphNamed(font, "i")));
    item->fOutput->Add(set.fGlyphClasses.ForceByGlyph(test::GlyphNamed(font, "f_i")));
    // Cuts off the five characters of "latn_", which leaves the feature's tag: "latn_dlig" gives
    // "dlig".
    set.AddLookupToFeature(OTTag("latn"), OTTag(std::string(name).substr(5)), lookup, false);
  }
  // None of the glyphs has a dlig or swsh suffix, and f_i counts for liga alone. Both calls below
  // thus come up empty, and only their treatment of earlier lookups differs.
  TOpenTypeFeatureBuilder builder(font);
  builder.AddLigaturesDlig();  // finds nothing: its earlier lookup goes
  builder.AddSwash();          // finds nothing: its earlier lookup stays
  EXPECT_EQ(LookupNames(set), (Lines{"latn_swsh"}));
  EXPECT_TRUE((FeatureLookups(set, "latn", "", "dlig")).empty());
  EXPECT_EQ(FeatureLookups(set, "latn", "", "swsh"), (Lines{"latn_swsh"}));
  // An unticked feature removes what an earlier run generated for it.
  builder.AddLigaturesLiga(true);
  // Makes sure that there is a lookup to remove, or the check after the next call would prove
  // nothing.
  ASSERT_NE(LookupNamed(set, "latn_liga"), nullptr);
  builder.AddLigaturesLiga(false);
  EXPECT_EQ(LookupNamed(set, "latn_liga"), nullptr);
  EXPECT_TRUE((FeatureLookups(set, "latn", "", "liga")).empty());
}

TEST_F(FeatureBuilder, WorkingCopyLeavesTheFontsSetAlone) {
  TFontContainer font;
  test::AddNamedGlyphs(font, {"f:66", "i:69", "f_i"});
  // Starts as a copy of the font's set, which is still empty, so whatever appears in either set
  // later comes from the builder.
  std::unique_ptr<TOpenTypeFeatureSet> copy = NewStagedFeatureSet(font);
  copy->AssignVX14(font.GetFeatureSet());
  {
    TOpenTypeFeatureBuilder builder(font);
    // Has to come before the generators: from here on the glyphs are still read from the font, but
    // the lookups are written to the copy.
    builder.SetFeatureSet(*copy);
    builder.AddLigaturesLiga(true);
  }
  EXPECT_EQ(LookupNames(*copy), (Lines{"latn_liga"}));
  // The other half of the check: the same call without a working copy would have put latn_liga
  // here.
  EXPECT_TRUE((LookupNames(font.GetFeatureSet())).empty());
}

// --- bad input

TEST_F(FeatureBuilder, OddNamesMakeNoLookups) {
  // Empty suffixes and parts, names starting with "_", ligatures of missing
  // glyphs, language tags that are none, numbers that name no feature.
  TFontContainer font;
  // The plain letters and the digit are real, so a name fails through its own form or a part that
  // is absent, not for want of a base glyph. f__i.liga has an empty middle part, q_z.liga names
  // two glyphs the font lacks, a.cv1 and a.cv100 do not have exactly two digits, and _twoinferior
  // is refused for its first character although two exists.
  test::AddNamedGlyphs(font, {"a:61",
                              "f:66",
                              "i:69",
                              "x:78",
                              "two:32",
                              "a..liga",
                              "a.",
                              ".liga",
                              "f_.liga",
                              "_f_i.liga",
                              "f__i.liga",
                              "_",
                              "__",
                              "_.",
                              "q_z.liga",
                              "f_q.dlig",
                              "x.locl",
                              "x.locl_",
                              "x.loclTOOLONG",
                              "x.locl_ _",
                              "a.cv",
                              "a.cv1",
                              "a.cv100",
                              "a.ss100",
                              ".",
                              "-latn.liga",
                              "-",
                              "inferior",
                              "superior",
                              ".inferior",
                              "a.ornm.",
                              "_twoinferior"});
  {
    TOpenTypeFeatureBuilder builder(font);
    RunSubstitutions(builder);
    // Repeats the localized forms after everything else, when aalt has already run, and must still
    // find nothing.
    builder.AddLoclCustom();
  }
  // An empty list covers aalt as well, which has no alternates to gather if the other generators
  // made none.
  EXPECT_TRUE((LookupNames(font.GetFeatureSet())).empty());
}

TEST_F(FeatureBuilder, FontWithoutLatinGlyphsGetsNoLatinLookups) {
  TFontContainer font;
  // The digit forms would give common lookups in a font with Latin letters, as the cases above
  // show with their added a. Here not even those are made. f_i, a.cv01 and i.loclTRK do not help,
  // because they are unencoded and their base letters are not in the font.
  test::AddNamedGlyphs(font, {"one:31", "two:32", "one.sups", "twoinferior", "f_i", "f_i.liga", "a.cv01", "i.loclTRK"});
  {
    TOpenTypeFeatureBuilder builder(font);
    RunSubstitutions(builder);
  }
  EXPECT_TRUE((LookupNames(font.GetFeatureSet())).empty());
}

}  // namespace
}  // namespace vf
