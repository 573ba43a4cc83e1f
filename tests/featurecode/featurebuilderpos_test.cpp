// The feature builder's capitals, fractions, ordinals and positioning: a
// font made by fontTools' FontBuilder, its anchors read from its GPOS table,
// built through, written as FEA, built by feaLib and shaped by HarfBuzz;
// runs repeated; Linux Libertine; and a table of small fonts with anchors
// for the generators' cases and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "featurebuilderprobe.h"
#include "featurecode/opentypefeaturebuilder.h"
#include "font/stagedlayoutdata.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsinglelookup.h"

namespace vf {
namespace {

using test::FeatureLookups;
using test::LookupLines;
using test::LookupNamed;
using test::LookupNames;
using Lines = std::vector<std::string>;

// Adds nothing to the suite it derives from. It gives the plain tests their name and is the base
// of the fixture with parameters further down, whose tests run under a name of their own.
class FeatureBuilderPositioning : public test::TFeatureBuilderSuite {};

// The generators of capitals, fractions, ordinals and positioning in the
// designer's order, all ticked.
void RunCapitalsAndPositioning(TOpenTypeFeatureBuilder& aBuilder) {
  // The order of the calls counts: the order of the lookups is compared after a second run, and
  // features that share a glyph apply their lookups in that order.
  aBuilder.AddAnchorBased();
  aBuilder.AddFractions(true);
  aBuilder.AddAltFractions();
  // Mode 0 takes the share from each glyph's own advance width; mode 1, used at the end of the
  // first test, takes it from the em.
  aBuilder.AddCapitalSpacing(0, 0.05);
  aBuilder.AddCapitals(OTTag("c2sc"));
  aBuilder.AddCapitals(OTTag("smcp"));
  aBuilder.AddCapitals(OTTag("c2pc"));
  aBuilder.AddCapitals(OTTag("pcap"));
  // False asks for the basic ordinals (the feminine and masculine signs and the numero); true asks
  // for the extended ones, made from glyphs such as s.ordn.
  aBuilder.AddOrdinals(false);
  aBuilder.AddCursivePositioning();
}

// Tests for a prefix: rfind with position 0 can match only at the start. It holds for latn_frac
// and latn_frac_basic alike, but not for common_numr or common_dnom, which are expected to keep
// their places on a second run.
bool IsFractionLookup(const std::string& aName) { return aName.rfind("latn_frac", 0) == 0; }

// Describes the font line by line: a glyph line has the name, the hexadecimal code point or a dash
// for none, the advance width and, where given, the glyph class; a fea line is passed on as
// feature code. The widths matter: l, at 90, is the only base narrower than 100, and H, at 600,
// gives the capital spacing its numbers. Changing a glyph or an anchor here changes the lookups
// and offsets expected below.
std::vector<std::string> PositioningFontSpec() {
  std::vector<std::string> spec = {"glyph space 20 250",
                                   "glyph H 48 600 base",
                                   "glyph e 65 500 base",
                                   "glyph i 69 250 base",
                                   "glyph i.sc - 300 base",
                                   "glyph l 6C 90 base",
                                   "glyph x 78 500 base",
                                   "glyph idotless 131 250 base",
                                   "glyph acutecomb 301 0 mark",
                                   "glyph gravecomb 300 0 mark",
                                   "glyph acutecomb.narrow - 0 mark",
                                   "glyph acutecomb_gravecomb - 0 mark",
                                   "glyph slash 2F 300 base",
                                   "glyph fraction 2044 300 base",
                                   "fea markClass acutecomb <anchor 100 450> @top;",
                                   "fea markClass gravecomb <anchor 120 450> @top;",
                                   "fea feature mark { pos base [x H i idotless l] <anchor 250 500> mark @top; } mark;",
                                   "fea feature mkmk { pos mark gravecomb <anchor 120 700> mark @top; } mkmk;",
                                   "fea feature curs { pos cursive e <anchor 0 200> <anchor 500 200>; } curs;"};
  const char* digits[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  for (int d = 0; d < 10; ++d) {
    // The sum is written in decimal but read as hexadecimal: digit 7 gives "37", which is U+0037.
    // This works because d never passes 9.
    spec.push_back("glyph " + std::string(digits[d]) + " " + std::to_string(30 + d) + " 500 base");
    // Every digit gets both forms, as one missing numerator would leave the family incomplete and
    // send the builder to precomposed fractions instead of latn_frac_basic.
    spec.push_back("glyph " + std::string(digits[d]) + ".numr - 300 base");
    spec.push_back("glyph " + std::string(digits[d]) + ".dnom - 300 base");
  }
  return spec;
}

TEST_F(FeatureBuilderPositioning, FontFromFontBuilderShapesThroughFeaLib) {
  test::TScratch scratch("featurebuilder_positioning");
  TFontContainer font;
  // The path returned is kept because feaLib later builds the written features on top of this same
  // font file.
  const std::string base = test::MakeBuilderFont(scratch.fPath, PositioningFontSpec(), font);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // The anchor classes must have come in from the font's GPOS table; without the class top the
  // mark lookups below could not be made, so the test stops here.
  ASSERT_NE(set.fAnchorClasses.FindClass("top"), nullptr);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
    // The limit parts l, 90 wide, from the next narrowest base at 250, which is why l alone
    // appears in latn_base_narrow below.
    EXPECT_EQ(builder.NarrowWidth(), 100);
  }
  // Bases stand before the bar and marks after it, followed by the anchor class. The glyphs come
  // in the order of the font, not of the rule in the spec or of the code points: acutecomb,
  // U+0301, precedes gravecomb, U+0300.
  EXPECT_EQ(test::LinesOf(set, "latn_mark_top"),
            (Lines{"@latn_base_top[H i l x idotless] | @latn_mark_top[acutecomb gravecomb] @top"}));
  // gravecomb stands on both sides because it has two anchors of the class: one by which it
  // attaches and one that carries a further mark.
  EXPECT_EQ(test::LinesOf(set, "latn_mkmk_top"),
            (Lines{"@latn_mkmk_base_top[gravecomb] | @latn_mkmk_mark_top[acutecomb gravecomb] @top"}));
  // A contextual line reads backtrack, input, lookahead, then the lookup applied to the input.
  // Here the backtrack is empty, and i changes only when a top mark follows.
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless"),
            (Lines{" | @latn_base_todotless[i] | @latn_mark_top[acutecomb gravecomb] -> latn_ccmp_todotless_ref"}));
  // With the top marks as the filtering set, the lookup passes over other marks, so one standing
  // between the i and its top mark does not stop the match.
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->FilterClass(), set.fGlyphClasses.GetClassByName("latn_mark_top"));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless_ref"), (Lines{"i -> idotless"}));
  // The mark is the input here and the narrow base its backtrack. gravecomb is left out because it
  // has no narrow form to change to.
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_tonarrow"),
            (Lines{"@latn_base_narrow[l] | @latn_mark_tonarrow[acutecomb] |  -> latn_ccmp_tonarrow_ref"}));
  // The components are taken from the ligature's name, split at the underscore.
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_mark_stacked"), (Lines{"acutecomb gravecomb -> acutecomb_gravecomb"}));
  // The glyphs with an exit come first and those with an entry second, as the case
  // CursiveEntriesAndExits shows with different glyphs on each side.
  EXPECT_EQ(test::LinesOf(set, "latn_curs"), (Lines{"e | e"}));
  EXPECT_EQ(LookupNamed(set, "latn_curs")->Flags(), cLookupFlagIgnoreMarks);
  // Of H's width of 600, 0.05 is 30, which is added to the advance; half of it, 15, is the shift
  // that keeps the letter centred in its wider space.
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp"), (Lines{"H 15 30"}));
  // The dotted and the dotless i share one small capital, so text that already has the dotless
  // letter is covered too.
  EXPECT_EQ(test::LinesOf(set, "latn_smcp"), (Lines{"i -> i.sc", "idotless -> i.sc"}));
  // The font's only capital is H, and it has neither an h.sc nor an H.sc, so no lookup is made at
  // all, not even an empty one.
  EXPECT_EQ(LookupNamed(set, "latn_c2sc"), nullptr);
  EXPECT_EQ(FeatureLookups(set, "latn", "", "mark"), (Lines{"latn_mark_top"}));
  // The lookups ending in _ref are missing from the feature on purpose: they run only when a
  // contextual lookup calls them. Listed here, they would change every i, with or without a mark.
  EXPECT_EQ(FeatureLookups(set, "latn", "", "ccmp"),
            (Lines{"latn_ccmp_todotless", "latn_ccmp_tonarrow", "latn_ccmp_mark_stacked"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "frac"), (Lines{"latn_frac_basic"}));

  // From here on the set is tested by its effect: it is written as feature code, built into a copy
  // of the base font and shaped, so an error in the writer shows up as well as one in the builder.
  const std::string twin = test::BuildWithFeaLib(set, base, scratch.fPath);
  EXPECT_EQ(test::ShapedNames(font, twin, "1/2", {"--features=frac"}), (Lines{"one.numr", "fraction", "two.dnom"}));
  // Two slashes in a row of figures mean a date, which the blocking rules leave untouched; compare
  // 1/2 above, which has one slash and is changed.
  EXPECT_EQ(test::ShapedNames(font, twin, "12/25/2020", {"--features=frac"}),
            (Lines{"one", "two", "slash", "two", "five", "slash", "two", "zero", "two", "zero"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "Hi", {"--features=smcp"}), (Lines{"H", "i.sc"}));
  // No features are asked for here or in the next two lines, so the substitutions must come from
  // ccmp, which HarfBuzz applies by default.
  EXPECT_EQ(test::ShapedNames(font, twin, "i\u0301"), (Lines{"idotless", "acutecomb"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "l\u0301"), (Lines{"l", "acutecomb.narrow"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "\u0301\u0300"), (Lines{"acutecomb_gravecomb"}));
  // The mark sits at the base's anchor: 250 - 100 - 500 to the right of its
  // pen position, 500 - 450 up.
  const std::vector<test::THbGlyph> marked = test::HbShapeGlyphs(twin, "x\u0301");
  // The size must be right before the mark at index 1 is read.
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[1].XOffset, -350);
  EXPECT_EQ(marked[1].YOffset, 50);
  // Looks at the compiled table itself, to see that both the shift and the advance of the capital
  // spacing got through the writer and feaLib.
  const test::TProcessResult gpos = test::TtxTableDump(twin, "GPOS");
  ASSERT_EQ(gpos.ExitCode, 0) << gpos.Errors;
  EXPECT_NE(gpos.Output.find("<Value XPlacement=\"15\" XAdvance=\"30\"/>"), std::string::npos) << gpos.Output;

  // A second run keeps every lookup in its place but the fractions, which
  // move to the end; from then on every run gives the same set.
  std::vector<std::string> expected;
  // Two passes over the same names, first without and then with the fractions, so that each group
  // keeps its inner order.
  for (const std::string& name : LookupNames(set))
    if (!IsFractionLookup(name)) expected.push_back(name);
  for (const std::string& name : LookupNames(set))
    if (IsFractionLookup(name)) expected.push_back(name);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  EXPECT_EQ(LookupNames(set), expected);
  // Keeps the content that the second run left, so that it can be compared with what the third run
  // makes of the same font.
  std::unique_ptr<TOpenTypeFeatureSet> second = NewStagedFeatureSet(font);
  second->AssignVX14(set);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  EXPECT_TRUE(second->EqualContent(set));
  // Spacing by a share of the em gives every capital the same space.
  TOpenTypeFeatureBuilder(font).AddCapitalSpacing(1, 0.05);
  // The advance grows by 50, which is 0.05 of an em of 1000 units, and half of that is the shift.
  // H's own width of 600 no longer plays a part, and the values replace the 15 and 30 of the
  // earlier runs.
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp"), (Lines{"H 25 50"}));
}

// Compares whole lines, so a rule that merely contains the text does not count. It is for lookups
// too long to be listed in full.
bool HasLine(const Lines& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

TEST_F(FeatureBuilderPositioning, LinuxLibertineFromTheAnchorsItsGposGave) {
  // The import makes glyph anchors of the font's mark attachment; the
  // builder makes the attachment again from them, as the importers ask.
  const std::string path = test::SystemFont("opentype/linux-libertine/LinLibertine_R.otf");
  // A missing font fails the test rather than skipping it.
  ASSERT_FALSE(path.empty());
  test::TScratch scratch("featurebuilder_libertine");
  TFontContainer font;
  test::ImportKeepingNames(font, path);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // Empties the set of the lookups that the import brought in, so that those tested below can come
  // only from the builder. The anchors on the glyphs have to outlast this, since the builder works
  // from them.
  set.Clear(false);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  // The lookup gives a single line with a great many glyphs, so only its start, the start of its
  // mark class and its end are compared.
  const Lines marks = test::LinesOf(set, "latn_mark_top");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].rfind("@latn_base_top[A B C D", 0), 0u) << marks[0].substr(0, 200);
  EXPECT_NE(marks[0].find("| @latn_mark_top[gravecomb acutecomb circumflexcomb"), std::string::npos);
  // The last five characters are the space, the @ and the three letters of the class name.
  EXPECT_EQ(marks[0].substr(marks[0].size() - 5), " @top");
  EXPECT_EQ(LookupNamed(set, "latn_mark_top")->Flags(), 0);
  EXPECT_EQ(LookupNamed(set, "hebr_mark_top")->Flags(), cLookupFlagRightToLeft);
  EXPECT_EQ(test::LinesOf(set, "latn_mklg_top")[0].rfind("@latn_liga_top[f_k longs_h t_z] |", 0), 0u);
  const Lines mark = FeatureLookups(set, "latn", "", "mark");
  EXPECT_TRUE(HasLine(mark, "latn_mark_top") && HasLine(mark, "latn_mklg_top"));
  // The dotless i is found under either name: this font calls it dotlessi, the small font above
  // idotless.
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless_ref"), (Lines{"i -> dotlessi", "j -> dotlessj"}));
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->Flags(), cLookupFlagUseMarkFilteringSet);
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->FilterClass(), set.fGlyphClasses.GetClassByName("latn_mark_top"));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_tocap_ref"), (Lines{"hookabovecomb -> hookabovecomb.cap"}));
  // The plain name latn_frac belongs to the ligatures of precomposed fractions, as in
  // FractionsFallBackToPrecomposedForms, not to the numerator and denominator rules.
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_frac"), "one slash two -> onehalf"));
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_smcp"), "a -> a.sc"));
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_c2sc"), "A -> a.sc"));
  EXPECT_EQ(test::LinesOf(set, "latn_ordn_toordn_ref"),
            (Lines{"A -> ordfeminine", "a -> ordfeminine", "O -> ordmasculine", "o -> ordmasculine"}));
  const int width = test::GlyphNamed(font, "A")->DefaultMetrics()->IntValueAW();
  // The shift is rounded first and the advance is twice the rounded shift, so the advance is
  // always even. A width of 710 gives 17.75, rounded to 18, and an advance of 36, not 35.5
  // rounded. Rounding the advance on its own would not match the builder.
  const int space = static_cast<int>(std::nearbyint(0.05 * width * 0.5));
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp")[0], "A " + std::to_string(space) + " " + std::to_string(2 * space));

  // Built by feaLib, the marks sit where the font's own tables put them.
  // (Glyphs with mark anchors that are no marks, as rhookturned, stay out
  // of the mark classes: the writer gives the marks the lookup attaches a
  // mark class of their own.)
  std::string warnings;
  const std::string twin = test::BuildWithFeaLib(set, path, scratch.fPath, &warnings);
  EXPECT_EQ(warnings.find("attaches only some marks"), std::string::npos) << warnings;
  {
    // Which the font's own tables attach as a mark.
    const std::vector<test::THbGlyph> ours = test::HbShapeGlyphs(twin, "x\u027B");
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(ours[1].XOffset, 0);
    EXPECT_EQ(ours[1].YOffset, 0);
    // Shows that the same text does move the glyph in the font's own tables; without this check
    // the zeros above could also mean that nothing was ever attached.
    EXPECT_NE(test::HbShapeGlyphs(path, "x\u027B")[1].YOffset, 0);
  }
  EXPECT_EQ(test::ShapedNames(font, twin, "Hi", {"--features=smcp"}), (Lines{"H", "i.sc"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "1/2", {"--features=frac"}), (Lines{"onehalf"}));
  // The texts cover a top mark on a small letter, a top mark on a capital and a mark below.
  for (const char* text : {"x\u0301", "A\u0308", "g\u0323"}) {
    const std::vector<test::THbGlyph> original = test::HbShapeGlyphs(path, text);
    const std::vector<test::THbGlyph> ours = test::HbShapeGlyphs(twin, text);
    ASSERT_EQ(ours.size(), original.size()) << text;
    for (size_t i = 0; i < ours.size(); ++i) {
      // Glyph ids can be compared directly because the twin is built on the same font file.
      EXPECT_EQ(ours[i].Gid, original[i].Gid) << text << " #" << i;
      EXPECT_EQ(ours[i].XOffset, original[i].XOffset) << text << " #" << i;
      EXPECT_EQ(ours[i].YOffset, original[i].YOffset) << text << " #" << i;
    }
  }
}

// --- the generators' cases on fonts of named glyphs with anchors

struct TPositioningCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters and
  // digits only.
  const char* name;
  std::vector<std::string> glyphs;   // "name[:XXXX][=b|=l|=m]"
  std::vector<std::string> anchors;  // "glyph top", "glyph _top", "glyph entry"
  std::function<void(TOpenTypeFeatureBuilder&)> run;
  // Each lookup named here must have exactly these lines, in this order. Further lookups made by
  // the generator do not fail the case; one that must not appear has to be named in the next
  // field.
  std::vector<std::pair<std::string, Lines>> lookups;  // name, LookupLines
  std::vector<std::string> absent;
  // The flags are compared as a whole, so 0 demands that none is set, and combined flags must be
  // given together.
  std::vector<std::pair<std::string, int>> flags;
};

class FeatureBuilderPositioningCases : public FeatureBuilderPositioning,
                                       public testing::WithParamInterface<TPositioningCase> {};

// Runs one row of the table: the glyphs are made first, since the anchors refer to them by name,
// then the generator runs, and then the set is compared.
TEST_P(FeatureBuilderPositioningCases, MakeTheirLookups) {
  const TPositioningCase& c = GetParam();
  TFontContainer font;
  test::AddNamedGlyphs(font, c.glyphs);
  test::AddAnchors(font, c.anchors);
  {
    TOpenTypeFeatureBuilder builder(font);
    c.run(builder);
  }
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // On a mismatch the names of all lookups are printed, which tells a lookup under another name
  // from one with other lines.
  for (const auto& [name, lines] : c.lookups)
    EXPECT_EQ(test::LinesOf(set, name), lines) << testing::PrintToString(LookupNames(set));
  for (const std::string& name : c.absent) EXPECT_EQ(LookupNamed(set, name), nullptr) << name;
  for (const auto& [name, flags] : c.flags) {
    // Stops the case before a missing lookup is dereferenced in the next line.
    ASSERT_NE(LookupNamed(set, name), nullptr) << name;
    EXPECT_EQ(LookupNamed(set, name)->Flags(), flags) << name;
  }
}

const auto kAnchors = [](TOpenTypeFeatureBuilder& b) { b.AddAnchorBased(); };
// Makes a generator that runs two capitals features in the order given. It keeps the bare
// pointers, so the tags must be string literals or otherwise outlive the table.
const auto kCapitals = [](const char* aFirst, const char* aSecond) {
  return [aFirst, aSecond](TOpenTypeFeatureBuilder& b) {
    b.AddCapitals(OTTag(aFirst));
    b.AddCapitals(OTTag(aSecond));
  };
};

// Each row has the fields of TPositioningCase in order; empty braces mean that nothing is checked
// there. Several rows come in pairs that differ in one condition. An anchor on one alone gives no
// Latin lookup, as a figure belongs to no single script, while one on x does.
// CapitalMarksAfterSmallCapitals has no acutecomb.case, so latn_ccmp_tocase falls back on
// acutecomb.cap and also takes a.sc among its bases. In the Arabic stacks both orders of fatha and
// shadda lead to the same ligature, whether its parts are told by its name or by its code point.
const TPositioningCase kPositioningCases[] = {
    {"ClassesStartingWithHashAreSkipped",
     {"a:61=b", "x:78=b", "acutecomb:301=m"},
     {"x #top", "acutecomb _#top"},
     kAnchors,
     {},
     {"latn_mark_#top"},
     {}},
    {"InheritedMarksOnLatinBases",
     {"x:78=b", "acutecomb:301=m"},
     {"x top", "acutecomb _top"},
     kAnchors,
     {{"latn_mark_top", {"@latn_base_top[x] | @latn_mark_top[acutecomb] @top"}}},
     {"latn_mkmk_top", "latn_mklg_top"},
     {{"latn_mark_top", 0}}},
    {"CommonAndInheritedGlyphsAloneGetNone",
     {"a:61=b", "one:31=b", "acutecomb:301=m"},
     {"one top", "acutecomb _top"},
     kAnchors,
     {},
     {"latn_mark_top"},
     {}},
    {"MarksOnMarks",
     {"x:78=b", "acutecomb:301=m", "gravecomb:300=m"},
     {"x top", "acutecomb _top", "gravecomb _top", "gravecomb top"},
     kAnchors,
     {{"latn_mkmk_top", {"@latn_mkmk_base_top[gravecomb] | @latn_mkmk_mark_top[acutecomb gravecomb] @top"}}},
     {},
     {}},
    {"MarksOnLigatures",
     {"f:66=b", "i:69=b", "f_i=l", "acutecomb:301=m"},
     {"f_i top", "acutecomb _top"},
     kAnchors,
     {{"latn_mklg_top", {"@latn_liga_top[f_i] | @latn_mark_top[acutecomb] @top"}}},
     {"latn_mark_top"},
     {{"latn_mklg_top", 0}}},
    {"ArabicRightToLeft",
     {"beh:628=b", "lam:644=b", "alef:627=b", "lam_alef=l", "fatha:64E=m"},
     {"beh top", "lam_alef top", "fatha _top"},
     kAnchors,
     {},
     {},
     {{"arab_mark_top", cLookupFlagRightToLeft}, {"arab_mklg_top", cLookupFlagRightToLeft}}},
    {"HebrewLigaturesLeftToRight",
     {"bet:5D1=b", "bet_bet=l", "hiriq:5B4=m"},
     {"bet top", "bet_bet top", "hiriq _top"},
     kAnchors,
     {},
     {},
     {{"hebr_mark_top", cLookupFlagRightToLeft}, {"hebr_mklg_top", 0}}},
    {"DotlessBeforeTopMarks",
     {"i:69=b", "dotlessi:131=b", "j:6A=b", "acutecomb:301=m"},
     {"i top", "acutecomb _top"},
     kAnchors,
     {{"latn_ccmp_todotless_ref", {"i -> dotlessi"}},
      {"latn_ccmp_todotless", {" | @latn_base_todotless[i] | @latn_mark_top[acutecomb] -> latn_ccmp_todotless_ref"}}},
     {},
     {{"latn_ccmp_todotless", cLookupFlagUseMarkFilteringSet}}},
    {"NoDotlessWithoutTopMarks",
     {"i:69=b", "dotlessi:131=b", "acutecomb:301=m"},
     {"i above", "acutecomb _above"},
     kAnchors,
     {{"latn_mark_above", {"@latn_base_above[i] | @latn_mark_above[acutecomb] @above"}}},
     {"latn_ccmp_todotless", "latn_ccmp_todotless_ref"},
     {}},
    {"StackedMarks",
     {"a:61=b", "acutecomb:301=m", "gravecomb:300=m", "acutecomb_gravecomb=m"},
     {},
     kAnchors,
     {{"latn_ccmp_mark_stacked", {"acutecomb gravecomb -> acutecomb_gravecomb"}}},
     {},
     {}},
    {"ArabicMarksStackInEitherOrder",
     {"beh:628=b", "fatha:64E=m", "shadda:651=m", "dammatan:64C=m", "fatha_shadda=m", "uniFC5E:FC5E=m"},
     {},
     kAnchors,
     {{"arab_ccmp_mark_stacked",
       {"fatha shadda -> fatha_shadda", "shadda fatha -> fatha_shadda", "shadda dammatan -> uniFC5E",
        "dammatan shadda -> uniFC5E"}}},
     {},
     {{"arab_ccmp_mark_stacked", cLookupFlagRightToLeft}}},
    {"CaseMarksAfterCapitals",
     {"a:61=b", "A:41=b", "acutecomb:301=m", "acutecomb.case=m"},
     {},
     kAnchors,
     {{"latn_ccmp_tocase_ref", {"acutecomb -> acutecomb.case"}},
      {"latn_ccmp_tocase", {"@latn_base_case[A] | @latn_mark_tocase[acutecomb] |  -> latn_ccmp_tocase_ref"}}},
     {},
     {{"latn_ccmp_tocase", cLookupFlagUseMarkFilteringSet}}},
    {"CapitalMarksAfterSmallCapitals",
     {"a:61=b", "A:41=b", "a.sc=b", "acutecomb:301=m", "acutecomb.cap=m"},
     {},
     kAnchors,
     {{"latn_ccmp_tocap", {"@latn_base_cap[a.sc] | @latn_mark_tocap[acutecomb] |  -> latn_ccmp_tocap_ref"}},
      {"latn_ccmp_tocase", {"@latn_base_case[A a.sc] | @latn_mark_tocase[acutecomb] |  -> latn_ccmp_tocase_ref"}},
      {"latn_ccmp_tocase_ref", {"acutecomb -> acutecomb.cap"}}},
     {},
     {}},
    {"CursiveEntriesAndExits",
     {"e:65=b", "f:66=b", "acutecomb:301=m"},
     {"e entry", "e exit", "f exit", "acutecomb entry"},
     [](TOpenTypeFeatureBuilder& b) { b.AddCursivePositioning(); },
     {{"latn_curs", {"e f | e"}}},
     {},
     {{"latn_curs", cLookupFlagIgnoreMarks}}},
    {"ArabicCursiveTakesCommonGlyphs",
     {"beh:628=b", "tatweel:640=b"},
     {"beh entry", "beh exit", "tatweel entry", "tatweel exit"},
     [](TOpenTypeFeatureBuilder& b) { b.AddCursivePositioning(); },
     {{"arab_curs", {"beh tatweel | beh tatweel"}}},
     {},
     {{"arab_curs", cLookupFlagIgnoreMarks | cLookupFlagRightToLeft}}},
    {"SmallFormOfTheLowerCaseServesTheCapital",
     {"A:41", "a:61", "a.sc"},
     {},
     kCapitals("c2sc", "smcp"),
     {{"latn_c2sc", {"A -> a.sc"}}, {"latn_smcp", {"a -> a.sc"}}},
     {},
     {}},
    {"ToUpperPassComesFirst",
     {"A:41", "a:61", "a.sc", "A.sc"},
     {},
     kCapitals("c2sc", "smcp"),
     {{"latn_c2sc", {"A -> a.sc"}}, {"latn_smcp", {"a -> a.sc"}}},
     {},
     {}},
    {"DotlessITakesTheSmallI",
     {"i:69", "idotless:131", "i.sc"},
     {},
     kCapitals("c2sc", "smcp"),
     {{"latn_smcp", {"i -> i.sc", "idotless -> i.sc"}}},
     {},
     {}},
    {"PetiteCapitals",
     {"A:41", "a:61", "a.pc"},
     {},
     kCapitals("c2pc", "pcap"),
     {{"latn_c2pc", {"A -> a.pc"}}, {"latn_pcap", {"a -> a.pc"}}},
     {},
     {}},
    {"AlternativeFractionsByTheirNames",
     {"one:31", "two:32", "three:33", "slash:2F", "oneovertwo.afrc", "twentyonethirtyseconds.afrc"},
     {},
     [](TOpenTypeFeatureBuilder& b) { b.AddAltFractions(); },
     {{"latn_afrc", {"one slash two -> oneovertwo.afrc", "two one slash three two -> twentyonethirtyseconds.afrc"}}},
     {},
     {}},
    {"BasicOrdinalsWithoutOrdinalGlyphsGiveOnlyNumero",
     {"N:4E", "o:6F", "period:2E", "numero:2116", "A:41", "a:61", "one:31"},
     {},
     [](TOpenTypeFeatureBuilder& b) { b.AddOrdinals(false); },
     {{"latn_ordn_numero", {"N o period -> numero", "N o -> numero"}}},
     {"latn_ordn_toordn", "latn_ordn_toordn_ref"},
     {}},
    {"ExtendedOrdinals",
     {"one:31", "s:73", "t:74", "s.ordn", "t.ordn"},
     {},
     [](TOpenTypeFeatureBuilder& b) { b.AddOrdinals(true); },
     {{"latn_ordn_toordn_ref", {"s -> s.ordn", "t -> t.ordn"}},
      {"latn_ordn_toordn",
       {"@latn_ordn_figures[one] | @latn_ordn_alpha[s t] |  -> latn_ordn_toordn_ref",
        "@latn_ordn[s.ordn t.ordn] | @latn_ordn_alpha[s t] |  -> latn_ordn_toordn_ref"}}},
     {},
     {}},
};

// Names each test after its row, so that a single case can be picked with a filter, for example
// one ending in /MarksOnMarks.
INSTANTIATE_TEST_SUITE_P(FeatureBuilder, FeatureBuilderPositioningCases, testing::ValuesIn(kPositioningCases),
                         [](const testing::TestParamInfo<TPositioningCase>& aInfo) { return aInfo.param.name; });

// --- fractions

const char* const kDigits[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// The digits, each with the forms of the suffixes (".numr", "superior")
// that are given, the first aMissing digits without the first suffix.
std::vector<std::string> FractionGlyphs(const std::vector<std::string>& aSuffixes, int aMissing = 0) {
  // The letter a makes the font Latin; figures, slash and space are common to all scripts and
  // would give no latn lookups by themselves.
  std::vector<std::string> glyphs = {"a:61", "slash:2F", "space:20"};
  for (int d = 0; d < 10; ++d) {
    glyphs.push_back(std::string(kDigits[d]) + ":" + std::to_string(30 + d));
    // Only the first suffix has gaps. With ".numr" and ".dnom" and one digit missing, zero gets
    // zero.dnom alone, while one to nine get both forms.
    for (size_t s = 0; s < aSuffixes.size(); ++s)
      if (s > 0 || d >= aMissing) glyphs.push_back(kDigits[d] + aSuffixes[s]);
  }
  return glyphs;
}

TEST_F(FeatureBuilderPositioning, FractionsTakeTheFirstCompleteFamily) {
  TFontContainer font;
  // Only zero.numr is missing, but that is enough to rule out the whole .numr family; .sups is the
  // next one that has all ten digits.
  std::vector<std::string> glyphs = FractionGlyphs({".numr", ".sups", ".dnom"}, 1);
  glyphs.push_back("fraction:2044");
  test::AddNamedGlyphs(font, glyphs);
  TOpenTypeFeatureBuilder(font).AddFractions(false);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  const Lines numerators = test::LinesOf(set, "latn_frac_figurestonumr");
  // All ten figures must come from the one family, so that one.numr is not mixed with zero.sups
  // even though it exists.
  ASSERT_EQ(numerators.size(), 10u);
  EXPECT_EQ(numerators[0], "zero -> zero.sups");
  EXPECT_EQ(numerators[1], "one -> one.sups");
  // The order matters, as each lookup works on the glyphs the one before has left: the figures
  // have to be numerators before any of them can be turned into denominators.
  EXPECT_EQ(FeatureLookups(set, "latn", "", "frac"),
            (Lines{"latn_frac_fraction", "latn_frac_figurestonumr", "latn_frac_numrtodnom"}));
  EXPECT_EQ(test::LinesOf(set, "latn_frac_fraction"), (Lines{"slash -> fraction"}));
  EXPECT_EQ(test::LinesOf(set, "latn_frac_numrtodnom").size(), 2u);
  // The numerators and denominators are also offered as features of their own, each with a
  // separate lookup that does not depend on a slash.
  EXPECT_EQ(FeatureLookups(set, "latn", "", "numr"), (Lines{"common_numr"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "dnom"), (Lines{"common_dnom"}));
}

TEST_F(FeatureBuilderPositioning, FractionsFallBackToPrecomposedForms) {
  // Without a complete family of numerators, and without the fraction slash.
  for (bool fractionSlash : {true, false}) {
    TFontContainer font;
    // The first pass has the fraction slash but no zero.numr; the second has every form of every
    // digit but no fraction slash. Either gap alone must lead to the fallback.
    std::vector<std::string> glyphs = FractionGlyphs(
        fractionSlash ? std::vector<std::string>{".numr", ".dnom"} : std::vector<std::string>{".dnom", ".numr"},
        fractionSlash ? 1 : 0);
    for (const char* extra : {"onehalf:BD", "threequarters:BE"}) glyphs.push_back(extra);
    if (fractionSlash) glyphs.push_back("fraction:2044");
    test::AddNamedGlyphs(font, glyphs);
    TOpenTypeFeatureBuilder(font).AddFractions(true);
    TOpenTypeFeatureSet& set = font.GetFeatureSet();
    EXPECT_EQ(test::LinesOf(set, "latn_frac"),
              (Lines{"one slash two -> onehalf", "three slash four -> threequarters"}));
    EXPECT_EQ(FeatureLookups(set, "latn", "", "frac"), (Lines{"latn_frac"}));
    // The fallback replaces the other method entirely; no part of the slash and figure lookups may
    // be left behind.
    EXPECT_EQ(LookupNamed(set, "latn_frac_fraction"), nullptr);
  }
}

TEST_F(FeatureBuilderPositioning, MathFractionsWithParentheses) {
  TFontContainer font;
  std::vector<std::string> glyphs = FractionGlyphs({".numr", ".dnom"});
  // These glyphs account for the lookups beyond latn_frac_basic: the parentheses with both forms
  // give the two paren lookups, and the thin space, U+2009, gives the one for spaces. The first
  // test's font has none of them and gets latn_frac_basic alone.
  for (const char* extra : {"fraction:2044", "parenleft:28", "parenright:29", "parenleft.numr", "parenleft.dnom",
                            "parenright.numr", "parenright.dnom", "uni2009:2009"})
    glyphs.push_back(extra);
  test::AddNamedGlyphs(font, glyphs);
  TOpenTypeFeatureBuilder(font).AddFractions(true);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // The order is that of application: opening numerators in parentheses, the fraction itself, the
  // denominators in parentheses, and the spaces last.
  EXPECT_EQ(FeatureLookups(set, "latn", "", "frac"),
            (Lines{"latn_frac_numrparen", "latn_frac_basic", "latn_frac_dnomparen", "latn_frac_spacetothin"}));
  EXPECT_EQ(test::LinesOf(set, "latn_frac_numrparen").size(), 15u);
  EXPECT_EQ(test::LinesOf(set, "latn_frac_basic").size(), 42u);
  EXPECT_EQ(test::LinesOf(set, "latn_frac_dnomparen").size(), 26u);
  EXPECT_EQ(test::LinesOf(set, "latn_frac_spacetothin_ref"), (Lines{"space -> uni2009"}));
  const Lines basic = test::LinesOf(set, "latn_frac_basic");
  // The blocking rules of dates first; the backtrack nearest the input first.
  EXPECT_EQ(basic[0].substr(0, 40), " | @latn_figures[zero one two three four");
  // The last rule carries a denominator on: in 1/25 the 5 is changed because the 2 before it
  // already is a denominator.
  EXPECT_EQ(basic.back().rfind("@latn_denominators[", 0), 0u);
  EXPECT_NE(basic.back().find("-> latn_frac_figurestodnom"), std::string::npos);
}

// --- earlier lookups and bad input

TEST_F(FeatureBuilderPositioning, NothingFoundLeavesEarlierCapitalsAndSpacing) {
  TFontContainer font;
  test::AddNamedGlyphs(font, {"a:61", "b:62"});
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // Empty lookups under the very names the generators use, so that a generator which cleared the
  // old lookup before looking for glyphs would be caught.
  auto* smcp = set.AddLookup<TGSUBSingleLookup>();
  smcp->SetName("latn_smcp");
  auto* cpsp = set.AddLookup<TGPOSSingleLookup>();
  cpsp->SetName("latn_cpsp");
  TOpenTypeFeatureBuilder builder(font);
  builder.AddCapitals(OTTag("smcp"));
  builder.AddCapitalSpacing(0, 0.05);
  builder.AddCapitalSpacing(1, 0.05);
  // The pointers are compared, not just the names, so a lookup removed and made again would fail
  // too.
  EXPECT_EQ(LookupNamed(set, "latn_smcp"), smcp);
  EXPECT_EQ(LookupNamed(set, "latn_cpsp"), cpsp);
}

TEST_F(FeatureBuilderPositioning, GlyphsWithoutCodePointsMakeOnlyWhatTheirNamesSay) {
  // The names offer material for nearly every generator: small capitals, stacked and case marks,
  // fractions and an ordinal. What is not made is therefore missing for want of code points, not
  // of glyphs.
  std::vector<std::string> glyphs = {
      "a",     "A",        "a.sc",    "i", "i.sc", "acutecomb", "gravecomb", "acutecomb_gravecomb", "acutecomb.case",
      "slash", "fraction", "onehalf", "N", "o",    "s.ordn"};
  for (const std::string& glyph : FractionGlyphs({".numr", ".dnom"}))
    if (glyph != "a:61") glyphs.push_back(glyph.substr(0, glyph.find(':')));
  TFontContainer font;
  test::AddNamedGlyphs(font, glyphs);
  // Enough for a mark lookup and a cursive lookup, if the script of the letters were known.
  test::AddAnchors(font, {"a top", "acutecomb _top", "a entry", "A exit"});
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
    builder.AddOrdinals(true);
  }
  // No script is known: no positioning; the names alone give the small
  // capitals, whose letters the names' code points tell.
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  // The whole list is compared, so any further lookup fails the test.
  EXPECT_EQ(LookupNames(set), (Lines{"latn_c2sc", "latn_smcp"})) << testing::PrintToString(LookupNames(set));
}

}  // namespace
}  // namespace vf
