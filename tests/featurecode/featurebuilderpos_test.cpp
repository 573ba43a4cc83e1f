// The feature builder's capitals, fractions, ordinals and positioning: a
// font made by fontTools' FontBuilder, its anchors read from its GPOS table,
// built through, written as FEA, built by feaLib and shaped by HarfBuzz;
// runs repeated; Linux Libertine; and a table of small fonts with anchors
// for the generators' cases and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "featurecode/opentypefeaturebuilder.h"
#include "featurebuilderprobe.h"
#include "font/stagedlayoutdata.h"
#include "layout/lookups/gpossinglelookup.h"

namespace vf {
namespace {

using test::FeatureLookups;
using test::LookupLines;
using test::LookupNamed;
using test::LookupNames;
using Lines = std::vector<std::string>;

class FeatureBuilderPositioning : public test::TFeatureBuilderSuite {};

// The generators of capitals, fractions, ordinals and positioning in the
// designer's order, all ticked.
void RunCapitalsAndPositioning(TOpenTypeFeatureBuilder& aBuilder) {
  aBuilder.AddAnchorBased();
  aBuilder.AddFractions(true);
  aBuilder.AddAltFractions();
  aBuilder.AddCapitalSpacing(0, 0.05);
  aBuilder.AddCapitals(OTTag("c2sc"));
  aBuilder.AddCapitals(OTTag("smcp"));
  aBuilder.AddCapitals(OTTag("c2pc"));
  aBuilder.AddCapitals(OTTag("pcap"));
  aBuilder.AddOrdinals(false);
  aBuilder.AddCursivePositioning();
}

bool IsFractionLookup(const std::string& aName) { return aName.rfind("latn_frac", 0) == 0; }

std::vector<std::string> PositioningFontSpec() {
  std::vector<std::string> spec = {
      "glyph space 20 250",          "glyph H 48 600 base",          "glyph e 65 500 base",
      "glyph i 69 250 base",         "glyph i.sc - 300 base",        "glyph l 6C 90 base",
      "glyph x 78 500 base",         "glyph idotless 131 250 base",  "glyph acutecomb 301 0 mark",
      "glyph gravecomb 300 0 mark",  "glyph acutecomb.narrow - 0 mark", "glyph acutecomb_gravecomb - 0 mark",
      "glyph slash 2F 300 base",     "glyph fraction 2044 300 base",
      "fea markClass acutecomb <anchor 100 450> @top;",
      "fea markClass gravecomb <anchor 120 450> @top;",
      "fea feature mark { pos base [x H i idotless l] <anchor 250 500> mark @top; } mark;",
      "fea feature mkmk { pos mark gravecomb <anchor 120 700> mark @top; } mkmk;",
      "fea feature curs { pos cursive e <anchor 0 200> <anchor 500 200>; } curs;"};
  const char* digits[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  for (int d = 0; d < 10; ++d) {
    spec.push_back("glyph " + std::string(digits[d]) + " " + std::to_string(30 + d) + " 500 base");
    spec.push_back("glyph " + std::string(digits[d]) + ".numr - 300 base");
    spec.push_back("glyph " + std::string(digits[d]) + ".dnom - 300 base");
  }
  return spec;
}

TEST_F(FeatureBuilderPositioning, FontFromFontBuilderShapesThroughFeaLib) {
  test::TScratch scratch("featurebuilder_positioning");
  TFontContainer font;
  const std::string base = test::MakeBuilderFont(scratch.fPath, PositioningFontSpec(), font);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  ASSERT_NE(set.fAnchorClasses.FindClass("top"), nullptr);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
    EXPECT_EQ(builder.NarrowWidth(), 100);
  }
  EXPECT_EQ(test::LinesOf(set, "latn_mark_top"),
            (Lines{"@latn_base_top[H i l x idotless] | @latn_mark_top[acutecomb gravecomb] @top"}));
  EXPECT_EQ(test::LinesOf(set, "latn_mkmk_top"),
            (Lines{"@latn_mkmk_base_top[gravecomb] | @latn_mkmk_mark_top[acutecomb gravecomb] @top"}));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless"),
            (Lines{" | @latn_base_todotless[i] | @latn_mark_top[acutecomb gravecomb] -> latn_ccmp_todotless_ref"}));
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->FilterClass(), set.fGlyphClasses.GetClassByName("latn_mark_top"));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless_ref"), (Lines{"i -> idotless"}));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_tonarrow"),
            (Lines{"@latn_base_narrow[l] | @latn_mark_tonarrow[acutecomb] |  -> latn_ccmp_tonarrow_ref"}));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_mark_stacked"), (Lines{"acutecomb gravecomb -> acutecomb_gravecomb"}));
  EXPECT_EQ(test::LinesOf(set, "latn_curs"), (Lines{"e | e"}));
  EXPECT_EQ(LookupNamed(set, "latn_curs")->Flags(), cLookupFlagIgnoreMarks);
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp"), (Lines{"H 15 30"}));
  EXPECT_EQ(test::LinesOf(set, "latn_smcp"), (Lines{"i -> i.sc", "idotless -> i.sc"}));
  EXPECT_EQ(LookupNamed(set, "latn_c2sc"), nullptr);
  EXPECT_EQ(FeatureLookups(set, "latn", "", "mark"), (Lines{"latn_mark_top"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "ccmp"),
            (Lines{"latn_ccmp_todotless", "latn_ccmp_tonarrow", "latn_ccmp_mark_stacked"}));
  EXPECT_EQ(FeatureLookups(set, "latn", "", "frac"), (Lines{"latn_frac_basic"}));

  const std::string twin = test::BuildWithFeaLib(set, base, scratch.fPath);
  EXPECT_EQ(test::ShapedNames(font, twin, "1/2", {"--features=frac"}), (Lines{"one.numr", "fraction", "two.dnom"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "12/25/2020", {"--features=frac"}),
            (Lines{"one", "two", "slash", "two", "five", "slash", "two", "zero", "two", "zero"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "Hi", {"--features=smcp"}), (Lines{"H", "i.sc"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "i\u0301"), (Lines{"idotless", "acutecomb"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "l\u0301"), (Lines{"l", "acutecomb.narrow"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "\u0301\u0300"), (Lines{"acutecomb_gravecomb"}));
  // The mark sits at the base's anchor: 250 - 100 - 500 to the right of its
  // pen position, 500 - 450 up.
  const std::vector<test::THbGlyph> marked = test::HbShapeGlyphs(twin, "x\u0301");
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[1].XOffset, -350);
  EXPECT_EQ(marked[1].YOffset, 50);
  const test::TProcessResult gpos = test::TtxTableDump(twin, "GPOS");
  ASSERT_EQ(gpos.ExitCode, 0) << gpos.Errors;
  EXPECT_NE(gpos.Output.find("<Value XPlacement=\"15\" XAdvance=\"30\"/>"), std::string::npos) << gpos.Output;

  // A second run keeps every lookup in its place but the fractions, which
  // move to the end; from then on every run gives the same set.
  std::vector<std::string> expected;
  for (const std::string& name : LookupNames(set))
    if (!IsFractionLookup(name)) expected.push_back(name);
  for (const std::string& name : LookupNames(set))
    if (IsFractionLookup(name)) expected.push_back(name);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  EXPECT_EQ(LookupNames(set), expected);
  std::unique_ptr<TOpenTypeFeatureSet> second = NewStagedFeatureSet(font);
  second->AssignVX14(set);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  EXPECT_TRUE(second->EqualContent(set));
  // Spacing by a share of the em gives every capital the same space.
  TOpenTypeFeatureBuilder(font).AddCapitalSpacing(1, 0.05);
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp"), (Lines{"H 25 50"}));
}

bool HasLine(const Lines& aLines, const std::string& aLine) {
  return std::find(aLines.begin(), aLines.end(), aLine) != aLines.end();
}

TEST_F(FeatureBuilderPositioning, LinuxLibertineFromTheAnchorsItsGposGave) {
  // The import makes glyph anchors of the font's mark attachment; the
  // builder makes the attachment again from them, as the importers ask.
  const std::string path = test::SystemFont("opentype/linux-libertine/LinLibertine_R.otf");
  ASSERT_FALSE(path.empty());
  test::TScratch scratch("featurebuilder_libertine");
  TFontContainer font;
  test::ImportKeepingNames(font, path);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  set.Clear(false);
  {
    TOpenTypeFeatureBuilder builder(font);
    RunCapitalsAndPositioning(builder);
  }
  const Lines marks = test::LinesOf(set, "latn_mark_top");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].rfind("@latn_base_top[A B C D", 0), 0u) << marks[0].substr(0, 200);
  EXPECT_NE(marks[0].find("| @latn_mark_top[gravecomb acutecomb circumflexcomb"), std::string::npos);
  EXPECT_EQ(marks[0].substr(marks[0].size() - 5), " @top");
  EXPECT_EQ(LookupNamed(set, "latn_mark_top")->Flags(), 0);
  EXPECT_EQ(LookupNamed(set, "hebr_mark_top")->Flags(), cLookupFlagRightToLeft);
  EXPECT_EQ(test::LinesOf(set, "latn_mklg_top")[0].rfind("@latn_liga_top[f_k longs_h t_z] |", 0), 0u);
  const Lines mark = FeatureLookups(set, "latn", "", "mark");
  EXPECT_TRUE(HasLine(mark, "latn_mark_top") && HasLine(mark, "latn_mklg_top"));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_todotless_ref"), (Lines{"i -> dotlessi", "j -> dotlessj"}));
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->Flags(), cLookupFlagUseMarkFilteringSet);
  EXPECT_EQ(LookupNamed(set, "latn_ccmp_todotless")->FilterClass(), set.fGlyphClasses.GetClassByName("latn_mark_top"));
  EXPECT_EQ(test::LinesOf(set, "latn_ccmp_tocap_ref"), (Lines{"hookabovecomb -> hookabovecomb.cap"}));
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_frac"), "one slash two -> onehalf"));
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_smcp"), "a -> a.sc"));
  EXPECT_TRUE(HasLine(test::LinesOf(set, "latn_c2sc"), "A -> a.sc"));
  EXPECT_EQ(test::LinesOf(set, "latn_ordn_toordn_ref"),
            (Lines{"A -> ordfeminine", "a -> ordfeminine", "O -> ordmasculine", "o -> ordmasculine"}));
  const int width = test::GlyphNamed(font, "A")->DefaultMetrics()->IntValueAW();
  const int space = static_cast<int>(std::nearbyint(0.05 * width * 0.5));
  EXPECT_EQ(test::LinesOf(set, "latn_cpsp")[0],
            "A " + std::to_string(space) + " " + std::to_string(2 * space));

  // Built by feaLib, the marks sit where the font's own tables put them.
  // (Glyphs with mark anchors that are no marks, as rhookturned, stay out
  // of the mark classes: the writer says so.)
  std::string warnings;
  const std::string twin = test::BuildWithFeaLib(set, path, scratch.fPath, &warnings);
  EXPECT_NE(warnings.find("The lookup latn_mark_top attaches only some marks of @top (not rhookturned)"),
            std::string::npos) << warnings;
  EXPECT_EQ(test::ShapedNames(font, twin, "Hi", {"--features=smcp"}), (Lines{"H", "i.sc"}));
  EXPECT_EQ(test::ShapedNames(font, twin, "1/2", {"--features=frac"}), (Lines{"onehalf"}));
  for (const char* text : {"x\u0301", "A\u0308", "g\u0323"}) {
    const std::vector<test::THbGlyph> original = test::HbShapeGlyphs(path, text);
    const std::vector<test::THbGlyph> ours = test::HbShapeGlyphs(twin, text);
    ASSERT_EQ(ours.size(), original.size()) << text;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].Gid, original[i].Gid) << text << " #" << i;
      EXPECT_EQ(ours[i].XOffset, original[i].XOffset) << text << " #" << i;
      EXPECT_EQ(ours[i].YOffset, original[i].YOffset) << text << " #" << i;
    }
  }
}

}  // namespace
}  // namespace vf
