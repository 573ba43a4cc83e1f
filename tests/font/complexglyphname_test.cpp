/*
 * Checks how glyph names are split into base parts, script and suffixes, and how they are put
 * together again after an edit. Most tests build a name object from a string, change it, and
 * compare the whole name, so a part lost or reordered on the way shows up. The tests on the
 * ComplexGlyphNameData fixture also look characters up in a glyph list. The last test covers the
 * lighter splitters and the language tag mapping.
 */
#include "font/complexglyphname.h"

#include <gtest/gtest.h>

#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "referencedatasuite.h"

namespace vf {
namespace {

using Strings = std::vector<std::string>;

// Underscores separate the ligature parts, the first dot starts the suffixes, and a hyphen counts
// as a script mark only before that dot. A name that starts with an underscore stays in one piece,
// dots included.
TEST(ComplexGlyphName, TakesNamesApartAndPutsThemBack) {
  struct TCase {
    const char* Name;
    Strings Ligatures;
    const char* Script;
    Strings Suffixes;
  } const cases[] = {
      {" a-cy.sc.ss01 ", {"a"}, "cy", {"sc", "ss01"}},
      {"f_f_i.liga", {"f", "f", "i"}, "", {"liga"}},
      {"lam_alef-ar.fina", {"lam", "alef"}, "ar", {"fina"}},
      {"a.sc-cy", {"a"}, "", {"sc-cy"}},  // the script stands before the suffixes
      {"_part.sc-x", {"_part.sc-x"}, "", {}},
      {"A", {"A"}, "", {}},
  };
  for (const TCase& c : cases) {
    const TComplexGlyphName n(c.Name);
    EXPECT_EQ(n.Ligatures(), c.Ligatures) << c.Name;
    EXPECT_EQ(n.Script(), c.Script) << c.Name;
    EXPECT_EQ(n.SuffixList(), c.Suffixes) << c.Name;
    EXPECT_EQ(n.GlyphName(), Trim(c.Name));
  }
  // A single part taken out of the ligature keeps the script of the whole: part 1 is "f-latn",
  // with or without the suffixes.
  TComplexGlyphName n("f_f_i-latn.liga.ss01");
  EXPECT_EQ(n.LigatureWithSuffix(1), "f-latn.liga.ss01");
  EXPECT_EQ(n.LigatureWithoutSuffix(2), "i-latn");
  EXPECT_EQ(n.GlyphNameWithoutSuffix(), "f_f_i-latn");
  EXPECT_EQ(n.GlyphNameWithoutLastSuffix(), "f_f_i-latn.liga");
  EXPECT_EQ(TComplexGlyphName("a.sc").GlyphNameWithoutLastSuffix(), "a");
  EXPECT_FALSE(n.GlyphIsBasicScript());
  n.ReverseLigatures();
  // SetBase replaces just the parts before the script, so "-latn" and both suffixes survive.
  n.SetBase("i_f_f");
  EXPECT_EQ(n.GlyphName(), "i_f_f-latn.liga.ss01");
  EXPECT_EQ(TComplexGlyphName::ToGlyphName("a", "", "sc"), "a.sc");
}

TEST(ComplexGlyphName, SuffixOperationsAreCaseSensitive) {
  // "sc" stands here twice on purpose. RemoveSuffix takes out the first one and leaves
  // "alt.sc.ss01"; TrimSuffixes then cuts from the remaining "sc" to the end, so "ss01" goes with
  // it and "alt" is left.
  TComplexGlyphName n("a.sc.alt.sc.ss01");
  EXPECT_TRUE(n.ContainsSuffix("alt"));
  EXPECT_FALSE(n.ContainsSuffix("ALT"));
  EXPECT_FALSE(n.LastSuffixEquals("sc"));  // its first occurrence is not the last suffix
  EXPECT_TRUE(n.LastSuffixEquals("ss01"));
  EXPECT_EQ(n.LastSuffix(), "ss01");
  EXPECT_TRUE(n.RemoveSuffix("sc"));
  EXPECT_EQ(n.Suffixes(), "alt.sc.ss01");
  EXPECT_TRUE(n.HasCapSuffix());
  EXPECT_TRUE(n.TrimSuffixes("sc"));
  EXPECT_EQ(n.Suffixes(), "alt");
  EXPECT_FALSE(n.TrimSuffixes("sc"));
  EXPECT_FALSE(n.HasCapSuffix());
  EXPECT_FALSE(n.RemoveSuffix("sc"));
  n.RemoveLastSuffix();
  // The first call removed "alt"; this one finds no suffix and must leave the base alone.
  n.RemoveLastSuffix();
  EXPECT_EQ(n.GlyphName(), "a");
  // The two classes differ over case: the complex name does not take "SC" for a small cap suffix,
  // the light split does.
  EXPECT_FALSE(TComplexGlyphName("a.SC").HasCapSuffix());
  EXPECT_TRUE(TGlyphNameBaseSuffix::FromGlyphName("a.SC").HasCapSuffix());
}

TEST(ComplexGlyphName, MergesAndCutsBases) {
  TComplexGlyphName a("a-gr.sc");
  // Two different scripts cannot share one name, so the merge is refused and the target stays as
  // it was.
  EXPECT_FALSE(a.AddGlyph("b-cy"));
  EXPECT_EQ(a.GlyphName(), "a-gr.sc");
  TComplexGlyphName plain("a.sc");
  // The target has no script and takes "cy" from the added glyph. Suffixes are merged without
  // duplicates: "sc" is already there, so only "ss01" is appended.
  EXPECT_TRUE(plain.AddGlyph("b-cy.ss01.sc"));
  EXPECT_EQ(plain.GlyphName(), "a_b-cy.sc.ss01");

  // The tail is cut only if something of the base remains and the base is a single part: "acute"
  // would become empty, and "f_iacute" is a ligature.
  struct TCase {
    const char* Name;
    const char* Tail;
    bool Cut;
    const char* Result;
  } const cases[] = {{"aacute.sc", "acute", true, "a.sc"},
                     {"acute", "acute", false, "acute"},
                     {"f_iacute", "acute", false, "f_iacute"},
                     {"agrave", "acute", false, "agrave"}};
  for (const TCase& c : cases) {
    TComplexGlyphName n(c.Name);
    EXPECT_EQ(n.BaseRemoveTail(c.Tail), c.Cut) << c.Name;
    EXPECT_EQ(n.GlyphName(), c.Result);
  }
}

using ComplexGlyphNameData = test::ReferenceDataSuite;

TEST_F(ComplexGlyphNameData, ExpandsLigaturesAndUpperCases) {
  // "uni00660069" holds two code points, U+0066 and U+0069, and so becomes f and i. One part that
  // cannot be resolved, such as "xyz" or the surrogate D800, leaves the whole name unchanged.
  struct TCase {
    const char* Name;
    bool Expands;
    const char* Result;
  } const cases[] = {
      {"uni00660069.liga", true, "f_i.liga"},
      {"uni0066_i", true, "f_i"},
      {"u1F600_f", true, nullptr},  // whatever the list names the emoji, the f joins it
      {"f_xyz", false, "f_xyz"},
      {"uniD800_f", false, "uniD800_f"},
  };
  for (const TCase& c : cases) {
    TComplexGlyphName n(c.Name);
    EXPECT_EQ(n.ExpandLigatures(), c.Expands) << c.Name;
    if (c.Result) EXPECT_EQ(n.GlyphName(), c.Result);
    else EXPECT_EQ(n.Ligatures().back(), "f");
  }
  // Parts in a script take the list's script and suffix.
  const std::string alef = GetListedGlyphName(0x0627), lam = GetListedGlyphName(0x0644);
  TComplexGlyphName arabic("uni0644_uni0627.fina");
  ASSERT_TRUE(arabic.ExpandLigatures());
  const TComplexGlyphName a(alef), l(lam);
  // Without a script in the listed name the next comparison would say nothing about where the
  // script goes: once, after the joined bases.
  EXPECT_FALSE(l.Script().empty());
  EXPECT_EQ(arabic.GlyphName(), TComplexGlyphName::ToGlyphName(l.Base() + "_" + a.Base(), l.Script(), "fina"));

  // For "i.dotaccent" the suffix is absorbed into the new base, and in a ligature just the first
  // part is raised. A name without an upper case form returns false and stays.
  struct TUpper {
    const char* Name;
    bool Changed;
    const char* Result;
  } const upper[] = {{"i.dotaccent", true, "Idotaccent"},
                     {"a_b.sc", true, "A_b.sc"},
                     {"eacute", true, "Eacute"},
                     {"A", false, "A"},
                     {"one", false, "one"},
                     {"xyz", false, "xyz"}};
  for (const TUpper& c : upper) {
    TComplexGlyphName n(c.Name);
    EXPECT_EQ(n.ToUpperCase(), c.Changed) << c.Name;
    EXPECT_EQ(n.GlyphName(), c.Result);
  }
  TComplexGlyphName cyr(GetListedGlyphName(0x0430));
  ASSERT_TRUE(cyr.ToUpperCase());
  EXPECT_EQ(cyr.GlyphName(), GetListedGlyphName(0x0410));
}

TEST(GlyphNameParts, LightSplitsDefinitionsAndLanguageTags) {
  const TGlyphNameBaseSuffix b = TGlyphNameBaseSuffix::FromGlyphName("a-cy.sc.ss01");
  EXPECT_EQ(b.Base, "a");
  EXPECT_EQ(b.Script, "cy");
  EXPECT_EQ(b.Suffix, "sc.ss01");
  // HasSuffix ignores case but compares whole suffixes, so "ss0" does not match "ss01".
  EXPECT_TRUE(b.HasSuffix("SS01"));
  EXPECT_FALSE(b.HasSuffix("ss0"));
  EXPECT_EQ(b.GlyphNameWithoutSuffix(), "a-cy");
  EXPECT_EQ(b.GlyphNameWithAdditionalSuffix("alt"), "a-cy.sc.ss01.alt");
  EXPECT_EQ(b.ExtendBase("acute"), "aacute-cy.sc.ss01");
  EXPECT_TRUE(TGlyphNameBaseSuffix::FromGlyphName("acutecomb.case").BaseEndsWithComb());
  // "comb" alone does not count; something must stand before it.
  EXPECT_FALSE(TGlyphNameBaseSuffix::FromGlyphName("comb").BaseEndsWithComb());

  const TGlyphNameAndSuffix s = TGlyphNameAndSuffix::FromGlyphName("a.sc.ss01");
  EXPECT_EQ(s.Name, "a");
  // Unlike the split above, this one keeps the leading dot in the suffix, so name and suffix can
  // simply be joined.
  EXPECT_EQ(s.Suffix, ".sc.ss01");
  EXPECT_EQ(TGlyphNameAndSuffix::FromGlyphName("a").Suffix, "");

  const TLigatureDefinition d(" f_f_i = f + f+ i ");
  EXPECT_EQ(d.GlyphName, "f_f_i");
  EXPECT_EQ(d.Components, (Strings{"f", "f", "i"}));
  EXPECT_EQ(TLigatureDefinition(" f_i ").GlyphName, "f_i");
  // Without an equals sign the text is just a glyph name, and no components are derived from its
  // underscores.
  EXPECT_TRUE(TLigatureDefinition("f_i").Components.empty());

  EXPECT_EQ(TLoclSuffix("loclTRK_AZE").Languages, (Strings{"TRK", "AZE"}));
  EXPECT_TRUE(TLoclSuffix("ss01").Languages.empty());

  struct TCase {
    const char* Language;
    uint32_t Script;
  } const cases[] = {{"SRB ", OTTag("cyrl")}, {"BGR ", OTTag("cyrl")}, {"TRK ", OTTag("latn")},
                     {"KON0", OTTag("latn")}, {"ELL ", OTTag("grek")}, {"IWR ", OTTag("hebr")},
                     {"ARA ", OTTag("arab")}, {"JAN ", 4},             {"RUS ", 4}};
  for (const TCase& c : cases) EXPECT_EQ(LanguageTagToScriptTag(OTTag(c.Language)), c.Script) << c.Language;
}

}  // namespace
}  // namespace vf
