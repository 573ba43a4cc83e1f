/*
 * Pins down the naming helpers with pairs of input and expected output: making names valid for
 * glyphs, files and PostScript, converting between style words and numeric classes, splitting
 * strings, and giving captions for enum values. The helpers are free functions that get their
 * input as arguments, so no test prepares anything for another. Several return results through
 * reference parameters, and the expectations also cover what those hold after a failure.
 */
#include "fontdata/namingrules.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(NamingRules, GlyphNamesAreForcedValid) {
  // A name that starts with a digit, or with a dot outside the special names, gets an underscore
  // in front; blanks become underscores, and other characters that are not allowed vanish. Two
  // umlauts therefore leave nothing at all, and 70 characters are cut to 63.
  const std::pair<std::string, std::string> cases[] = {
      {"3 dots.alt", "_3_dots.alt"}, {".notdef", ".notdef"}, {".null", ".null"},
      {"nonmarkingreturn", "nonmarkingreturn"}, {".hidden", "_.hidden"}, {"\xC3\xA4\xC3\xB6", ""},
      {"a-b+c", "abc"}, {std::string(70, 'x'), std::string(63, 'x')}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ForceValidGlyphName(in), out) << in;
}

TEST(NamingRules, SuffixSplitting) {
  std::string base;
  int n = 0;
  EXPECT_TRUE(TrySplitNumberSuffix("a.001", base, n));
  EXPECT_EQ(base, "a");
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(TrySplitNumberSuffix("a.000", base, n));
  EXPECT_FALSE(TrySplitNumberSuffix("a.1x2", base, n));
  // A failed split clears base, which held "a" after the successful one.
  EXPECT_EQ(base, "");
  EXPECT_TRUE(TryStripCombSuffix("acutecomb", base));
  EXPECT_EQ(base, "acute");
  // The whole name is the suffix here, and stripping it would leave an empty base.
  EXPECT_FALSE(TryStripCombSuffix("comb", base));
}

TEST(NamingRules, GlyphFileNames) {
  // An underscore after each capital keeps names that differ only in case apart on file systems
  // that ignore case. Reserved device names are looked for in the parts between dots, so a.con.alt
  // changes in the middle. Surrounding blanks do not hide such a name, as lpt1 shows.
  const std::pair<std::string, std::string> cases[] = {
      {"A", "A_"},          {"con", "_con"}, {"a.con.alt", "a._con.alt"}, {".notdef", "_notdef"},
      {"a:b", "a_b"},       {"Ab*", "A_b_"}, {"  lpt1  ", "_lpt1"},      {"com0", "com0"},
      {"x\x7Fy|z", "x_y_z"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(GlyphNameToFileName(in), out) << in;
  EXPECT_EQ(GlyphNameToFileName(std::string(300, 'a')).size(), 248u);
  // Cut by characters, never inside one.
  std::string wide;
  for (int i = 0; i < 250; ++i) wide += "\xC3\xA4";
  EXPECT_EQ(GlyphNameToFileName(wide).size(), 248u * 2);
}

TEST(NamingRules, FileKinds) {
  EXPECT_TRUE(IsSupportedFontFile("/fonts/My.UFO/"));
  EXPECT_TRUE(IsSupportedFontFile("a.woff2"));
  EXPECT_FALSE(IsSupportedFontFile("x.otf.bak"));
  EXPECT_FALSE(IsSupportedFontFile("/dir.ttf/noext"));
  EXPECT_EQ(GetOutlineFileType("a/b.GLIF"), 1);
  EXPECT_EQ(GetOutlineFileType("b.ai"), 3);
  EXPECT_EQ(GetOutlineFileType("b.igs"), 5);
  EXPECT_EQ(GetOutlineFileType("b.png"), 0);
}

TEST(NamingRules, PostScriptAndPlainNames) {
  // Hyphens inside family and style are dropped, because the one that remains separates the two
  // parts.
  EXPECT_EQ(MakePostScriptName("My-Font Pro", "Semi-Bold"), "MyFontPro-SemiBold");
  EXPECT_EQ(MakePostScriptName("My-Font Pro", ""), "MyFontPro");
  EXPECT_EQ(ForceValidPostScriptName("A(b)[c]{d}<e>/f%g \xC3\xA4"), "Abcdefg?");
  // The literal is split after \xA4 because c is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  EXPECT_EQ(NormalizePrintableAscii("  a\tb  \xC3\xA4" "c \n"), "a b c");
  EXPECT_EQ(ToTitleCase("small caps in a box"), "Small Caps in a Box");
  EXPECT_EQ(ToTitleCase("one-two.three with and"), "One-Two.Three with And");  // no blank after the last word
  EXPECT_EQ(StripNonLetters("a1-B_c"), "aBc");
}

TEST(NamingRules, StyleWordsAndClasses) {
  EXPECT_EQ(WeightClassToName(400), "Regular");
  EXPECT_EQ(WeightClassToName(950), "ExtraBlack");
  EXPECT_EQ(WeightNameToWeightClass("DemiBold"), 600);
  // Names are matched with their case, so "bold" is unknown and falls back to 400.
  EXPECT_EQ(WeightNameToWeightClass("bold"), 400);
  EXPECT_EQ(WeightClassToPanoseWeight(400), 5);
  EXPECT_EQ(WeightClassToPanoseWeight(950), 11);
  EXPECT_EQ(WeightClassToPanoseWeight(100), 2);
  EXPECT_EQ(WidthNameToWidthPercent("Semi-Condensed"), 87.5);
  EXPECT_EQ(WidthNameToWidthPercent("Ultra Expanded"), 200);
  EXPECT_EQ(WidthClassToWidthPercent(2), 62.5);
  EXPECT_EQ(WidthClassToWidthPercent(5), 100);
  EXPECT_EQ(WidthClassToWidthPercent(10), 100);
  // 93.75 lies midway between 87.5 for class 4 and 100 for class 5. The tie goes to the lower
  // class, and a value just above it to the higher; percentages outside the table end at class 1
  // or 9.
  EXPECT_EQ(WidthPercentToWidthClass(93.75f), 4);
  EXPECT_EQ(WidthPercentToWidthClass(93.76f), 5);
  EXPECT_EQ(WidthPercentToWidthClass(300), 9);
  EXPECT_EQ(WidthPercentToWidthClass(10), 1);
}

TEST(NamingRules, StyleSplitting) {
  struct Case {
    std::string name;
    bool bold;
    std::string prefix, style;
  };
  // The bold flag decides where the word Bold goes: into the style when set, otherwise it stays in
  // the prefix. The prefix keeps its trailing blank, and a name without a style word gets Regular.
  const Case cases[] = {{"Semibold Italic", false, "Semibold ", "Italic"},
                        {"Bold Italic", true, "", "Bold Italic"},
                        {"Bold Italic", false, "Bold ", "Italic"},
                        {"Black", false, "Black", "Regular"},
                        {"Sans Regular", false, "Sans ", "Regular"}};
  for (const auto& c : cases) {
    std::string prefix, style;
    SplitStyleFromFamilyName(c.name, c.bold, prefix, style);
    EXPECT_EQ(prefix, c.prefix) << c.name;
    EXPECT_EQ(style, c.style) << c.name;
  }
  EXPECT_EQ(MakeItalicName(" Bold Italic "), "Bold Italic");
  EXPECT_EQ(MakeItalicName("Bold"), "Bold Italic");
  EXPECT_EQ(MakeItalicName("Regular"), "Italic");
}

TEST(NamingRules, StringHelpers) {
  std::string text = "a;b;c";
  EXPECT_EQ(ExtractToken(text, ";"), "a");
  EXPECT_EQ(text, "b;c");
  text = "abc";
  EXPECT_EQ(ExtractField(text, ";"), "abc");
  // Without a separator the whole text is the field, and nothing remains for a next call.
  EXPECT_EQ(text, "");
  std::string l, r;
  EXPECT_TRUE(SplitAtFirst("k=v=w", "=", l, r));
  EXPECT_EQ(l + "|" + r, "k|v=w");
  EXPECT_FALSE(SplitAtFirst("kv", "=", l, r));
  EXPECT_EQ(l + r, "");
  EXPECT_EQ(CopyBefore("a.b", "."), "a");
  EXPECT_EQ(DequoteString("\"x\"", '"'), "x");
  EXPECT_EQ(DequoteString("\"", '"'), "");
  EXPECT_EQ(DequoteString("\"x", '"'), "\"x");
  EXPECT_EQ(StripPrefixIgnoreCase("UNI0041", "uni"), "0041");
  int32_t v = 0;
  EXPECT_TRUE(TryStrToIntFirstWord("  42 apples", v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(TryStrToIntFirstWord("x 42", v));
  EXPECT_EQ(EscapeAmpersands("A&B"), "A&&B");
  EXPECT_EQ(EscapeXml("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
  std::string s = "NameBold";
  EXPECT_TRUE(TryStripSuffix(s, "Bold"));
  EXPECT_EQ(s, "Name");
}

TEST(NamingRules, Captions) {
  EXPECT_EQ(GetOrderActionName(TOrderAction::oaDown), "Move Down");
  EXPECT_EQ(GetAlignActionName(TAlignAction::aaAlignMiddle), "Align Middle");
  EXPECT_EQ(GetDistributeActionName(TDistributeAction::daVertically), "Distribute Vertically");
  EXPECT_EQ(GlyphTypeToString(TGlyphType::gtHybrid), "Hybrid");
  EXPECT_EQ(GlyphTypeToString(static_cast<TGlyphType>(9)), "Unknown");
  EXPECT_EQ(CalcPropertyCaption(TCalcProperty::cpMetricsCapx), "Cap Height and x-Height");
  using P = TUniversalFontProperty;
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpFontLicenseURL), "Font License Link");
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpMasterxHeight), "Master x-Height");
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpInstancePanoseField), "Instance Panose");
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpAxisValueOlderSiblingFont), "Axis Value Older Sibling");
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpMasterFirst), "Property");
  EXPECT_EQ(UniversalFontPropertyCaption(P::ufpUndefined), "Property");
  // Every member between the group markers has its own caption.
  for (int i = 0; i <= static_cast<int>(P::ufpInstanceLast); ++i) {
    const auto p = static_cast<P>(i);
    const bool marker = p == P::ufpUndefined || p == P::ufpFontFirst || p == P::ufpFontLast ||
                        p == P::ufpAxisFirst || p == P::ufpAxisLast || p == P::ufpAxisValueFirst ||
                        p == P::ufpAxisValueLast || p == P::ufpMasterFirst || p == P::ufpMasterLast ||
                        p == P::ufpInstanceFirst || p == P::ufpInstanceLast;
    // The comparison works both ways: a marker must give the fallback, and a property must not.
    // New group markers have to be added to the list above, or they fail here.
    EXPECT_EQ(UniversalFontPropertyCaption(p) == "Property", marker) << i;
  }
}

}  // namespace
}  // namespace vf
