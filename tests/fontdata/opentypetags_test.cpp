/*
 * Pins the tables of OpenType script, language and feature tags and the functions that look up
 * names, numbers and classes in them. A tag is a 32-bit value, padded with spaces when shorter
 * than four characters, and a typical case sends one through a lookup and compares the text or
 * flag. The last two tests work on feature lists, which are filled in bulk, combined as sets and
 * passed through comma-separated text. Table sizes are checked exactly, so adding or dropping a
 * row means changing the counts here.
 */
#include "fontdata/opentypetags.h"

#include <gtest/gtest.h>

#include <set>

namespace vf {
namespace {

TEST(OpenTypeTags, MemoryOrderValuesAndTableSizes) {
  // The first letter sits in the lowest byte: 'l' is 0x6C and 'n' is 0x6E.
  EXPECT_EQ(OTTag("latn"), 0x6E74616Cu);
  EXPECT_EQ(OTTag("lao"), OTTag("lao "));
  EXPECT_EQ(TagToOTTag(TTag('k', 'e', 'r', 'n')), OTTag("kern"));
  // TTag keeps the opposite order, with 'k' (0x6B) in the highest byte, so values may cross only
  // through the two conversion functions.
  EXPECT_EQ(OTTagToTag(OTTag("kern")).ToCardinal(), 0x6B65726Eu);
  EXPECT_EQ(OpenTypeScripts().size(), 174u);
  EXPECT_EQ(OpenTypeFeatures().size(), 250u);
  EXPECT_EQ(OpenTypeLanguages().size(), 634u);
  // Identifier names are unique where the tags are (kana and DIV stand twice).
  std::set<std::string> scripts, languages, features;
  for (const auto& d : OpenTypeScripts()) scripts.insert(d.ShortName);
  for (const auto& d : OpenTypeLanguages()) languages.insert(d.ShortName);
  for (const auto& d : OpenTypeFeatures()) features.insert(d.ShortName);
  EXPECT_EQ(scripts.size(), 174u);
  // The two DIV rows share one short name, so 634 rows leave 633 names; the two kana rows have
  // different names and lose none.
  EXPECT_EQ(languages.size(), 633u);
  EXPECT_EQ(features.size(), 250u);
}

TEST(OpenTypeTags, ShortNames) {
  // Spaces and punctuation vanish and the letter after them becomes a capital, so "v.2" ends as
  // "V2".
  EXPECT_EQ(DescriptionToShortName("Odia v.2"), "OdiaV2");
  EXPECT_EQ(DescriptionToShortName("Mandaic, Mandaean"), "MandaicMandaean");
  EXPECT_EQ(DescriptionToShortName("Glyph Composition / Decomposition"), "GlyphCompositionDecomposition");
  EXPECT_EQ(ScriptTagToIdentifier(OTTag("nko")), "NKo");
  EXPECT_EQ(ScriptTagToIdentifier(OTTag("nshu")), "Nushu");
  // An unknown tag still gives a usable identifier that shows the tag itself.
  EXPECT_EQ(ScriptTagToIdentifier(OTTag("zzzz")), "Unknown_zzzz");
  EXPECT_EQ(FeatureTagToIdentifier(OTTag("hojo")), "HojoKanjiForms");
  EXPECT_EQ(FeatureTagToIdentifier(OTTag("fin2")), "TerminalForms2");
  EXPECT_EQ(FeatureTagToIdentifier(OTTag("vrot")), "Vrot_Deprecated");
  // The typographic apostrophe is kept, so an identifier may hold characters outside ASCII.
  EXPECT_EQ(LanguageTagToIdentifier(OTTag("BLK")), "Pa’oKaren");
  EXPECT_EQ(LanguageTagToIdentifier(OTTag("ENG")), "English");
  EXPECT_EQ(LanguageTagToIdentifier(OTTag("APPH")), "PhoneticTranscriptionAmericanistConventions");
}

TEST(OpenTypeTags, ScriptNamesAndClasses) {
  // With two kana rows in the table, the lookup by tag has to settle on one, the Hiragana row.
  EXPECT_EQ(ScriptTagToName(OTTag("kana")), "Hiragana");
  EXPECT_EQ(ScriptTagToName(cScriptCommon), "Unknown");
  EXPECT_EQ(ScriptTagToName(OTTag("DFLT")), "Default");
  // The plain string form keeps the padding to four characters; only the trimmed form drops it.
  EXPECT_EQ(ScriptTagToString(OTTag("yi")), "yi  ");
  EXPECT_EQ(ScriptTagToTrimmedString(OTTag("yi")), "yi");
  EXPECT_TRUE(IsKnownScriptTag(OTTag("lao")));
  // Tags are matched by case, so "Latn" is not "latn".
  EXPECT_FALSE(IsKnownScriptTag(OTTag("Latn")));
  EXPECT_TRUE(IsCommonScript(cScriptInherited));
  EXPECT_FALSE(IsCommonScript(cScriptKnownWithoutTag));
  EXPECT_TRUE(IsCapitalSpacingScript(OTTag("runr")));
  EXPECT_FALSE(IsCapitalSpacingScript(OTTag("arab")));
  EXPECT_TRUE(IsComplexShapingScript(OTTag("tel2")));
  EXPECT_FALSE(IsJoiningFilterScript(OTTag("thaa")));
  // Direction 1 takes the right-to-left arab and refuses latn, 0 refuses arab, and 2 takes arab as
  // well.
  EXPECT_FALSE(ScriptFitsDirection(OTTag("latn"), 1));
  EXPECT_TRUE(ScriptFitsDirection(OTTag("arab"), 1));
  EXPECT_FALSE(ScriptFitsDirection(OTTag("arab"), 0));
  EXPECT_TRUE(ScriptFitsDirection(OTTag("arab"), 2));
  EXPECT_TRUE(ScriptMatchesFilter(OTTag("arab"), cScriptCommon, false));
  // The last argument set to true lets a script through a filter for another one; with false the
  // same pair fails.
  EXPECT_TRUE(ScriptMatchesFilter(OTTag("latn"), OTTag("cyrl"), true));
  EXPECT_FALSE(ScriptMatchesFilter(OTTag("latn"), OTTag("cyrl"), false));
  // As a filter here the inherited tag stands for a class of scripts: deva passes and latn does
  // not.
  EXPECT_TRUE(ScriptMatchesComplexFilter(OTTag("deva"), cScriptInherited));
  EXPECT_FALSE(ScriptMatchesComplexFilter(OTTag("latn"), cScriptInherited));
  EXPECT_TRUE(ScriptMatchesJoiningFilter(OTTag("latn"), OTTag("latn")));
}

TEST(OpenTypeTags, MergeAndIndicTags) {
  const uint32_t latn = OTTag("latn"), cyrl = OTTag("cyrl");
  // Common and inherited give way to a real script, two different real scripts become mixed, and
  // mixed then stays mixed.
  EXPECT_EQ(MergeScriptTags(latn, cScriptCommon), latn);
  EXPECT_EQ(MergeScriptTags(cScriptInherited, latn), latn);
  EXPECT_EQ(MergeScriptTags(latn, cyrl), cScriptMixed);
  EXPECT_EQ(MergeScriptTags(cScriptInherited, cScriptMixed), cScriptMixed);
  EXPECT_EQ(MergeScriptTags(cScriptNone, cScriptNone), cScriptNone);
  EXPECT_EQ(MergeScriptTags(latn, latn), latn);
  EXPECT_EQ(ToIndicV2ScriptTag(OTTag("mymr")), OTTag("mym2"));
  // A script without a second Indic tag comes back unchanged.
  EXPECT_EQ(ToIndicV2ScriptTag(OTTag("latn")), latn);
}

TEST(OpenTypeTags, UnicodeScriptNames) {
  // Devanagari and Tamil map to their newer Indic tags, but Oriya keeps orya. A recognised name
  // without a tag of its own gives cScriptKnownWithoutTag, which differs from the cScriptNone of
  // an unknown name.
  const std::pair<const char*, uint32_t> cases[] = {
      {"Old_Italic", OTTag("ital")}, {"Devanagari", OTTag("dev2")},  {"Oriya", OTTag("orya")},
      {"Canadian_Aboriginal", cScriptKnownWithoutTag}, {"Zzzz", cScriptNone},
      {"Common", cScriptCommon},     {"Inherited", cScriptInherited}, {"Han", OTTag("hani")},
      {"Nko", OTTag("nko")},         {"Phags_Pa", OTTag("phag")},     {"Latin", OTTag("latn")},
      {"Old_Turkic", OTTag("orkh")}, {"Tamil", OTTag("tml2")}};
  for (const auto& [name, tag] : cases) EXPECT_EQ(UnicodeScriptNameToTag(name), tag) << name;
}

TEST(OpenTypeTags, LanguageSystems) {
  EXPECT_EQ(LanguageTagToString(DefaultLanguageSystemTag), "DFLT");
  EXPECT_EQ(LanguageTagToName(DefaultLanguageSystemTag), "Default");
  // The default system has a name but no identifier of its own, so it takes the fallback for
  // unknown tags.
  EXPECT_EQ(LanguageTagToIdentifier(DefaultLanguageSystemTag), "Unknown_DFLT");
  EXPECT_EQ(LanguageTagToName(OTTag("ZUL")), "Zulu");
  EXPECT_EQ(LanguageTagToName(OTTag("DIV")), "Divehi");
  EXPECT_EQ(LanguageTagToName(OTTag("QQQ")), "Unknown");
  EXPECT_EQ(LanguageTagToTrimmedString(OTTag("HO")), "HO");
  uint32_t tag = 0;
  EXPECT_TRUE(StringToLanguageTag("TRK", tag));
  EXPECT_EQ(tag, OTTag("TRK"));
  EXPECT_FALSE(StringToLanguageTag("    ", tag));
  // The result is true only if the capitals form a known tag that differs from the input. The
  // output is written either way: "ENG" is returned as it was and the unknown "xyz" still becomes
  // "XYZ".
  EXPECT_TRUE(TryUppercaseLanguageTag(OTTag("eng"), tag));
  EXPECT_EQ(tag, OTTag("ENG"));
  EXPECT_FALSE(TryUppercaseLanguageTag(OTTag("ENG"), tag));
  EXPECT_EQ(tag, OTTag("ENG"));
  EXPECT_FALSE(TryUppercaseLanguageTag(OTTag("xyz"), tag));
  EXPECT_EQ(tag, OTTag("XYZ"));
}

TEST(OpenTypeTags, Features) {
  EXPECT_EQ(FeatureTagToName(OTTag("zhcn")), "Simplified Chinese Forms (Deprecated)");
  // Character variants keep both digits in their name, while stylistic sets drop the leading zero.
  EXPECT_EQ(FeatureTagToName(OTTag("cv07")), "Character Variants 07");
  EXPECT_EQ(FeatureTagToName(OTTag("ss07")), "Stylistic Set 7");
  // Read from the lowest byte the tag is 0x41, 0x01, 0x41, 0x41, and the control character prints
  // as an underscore.
  EXPECT_EQ(FeatureTagToName(0x41410141u), "Unknown_A_AA");
  EXPECT_EQ(PrintableTagChar(0x7F), "_");
  EXPECT_EQ(PrintableTagChar(0xA0), "_");
  EXPECT_EQ(PrintableTagChar(0xE9), "é");
  EXPECT_TRUE(IsKnownFeatureTag(OTTag("ss20")));
  // Stylistic sets end at ss20, so a matching prefix with two digits is not enough.
  EXPECT_FALSE(IsKnownFeatureTag(OTTag("ss21")));
  EXPECT_TRUE(IsDeprecatedFeatureTag(OTTag("trak")));
  EXPECT_FALSE(IsDeprecatedFeatureTag(OTTag("kern")));
  EXPECT_TRUE(IsDefaultOnFeature(OTTag("rlig")));
  EXPECT_FALSE(IsDefaultOnFeature(OTTag("smcp")));
  int n = 0;
  EXPECT_TRUE(TryGetFeatureTagNumber(OTTag("ss01"), n));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(TryGetFeatureTagNumber(OTTag("liga"), n));
  using G = TFeatureParamGroup;
  // "ss1" is padded to "ss1 ", whose last character is no digit, so it does not count as a
  // stylistic set.
  EXPECT_EQ(TOpenTypeFeatureTagRec::FromSignature(OTTag("ss1")).GetParamsKind(), G::fpgUndefined);
  EXPECT_EQ(TOpenTypeFeatureTagRec::FromSignature(OTTag("cv99")).GetParamsKind(), G::fpgCharacterVariants);
  EXPECT_EQ(TOpenTypeFeatureTagRec::FromSignature(OTTag("ss12")).GetParamsKind(), G::fpgStylisticSet);
  EXPECT_EQ(TOpenTypeFeatureTagRec::FromSignature(OTTag("size")).GetParamsKind(), G::fpgOpticalSize);
  EXPECT_EQ(TOpenTypeFeatureTagRec::FromSignature(OTTag("cv1x")).GetNumber(), -1);
}

TEST(FeatureTagList, AddRemoveAndSetOperations) {
  TOpenTypeFeatureTagRecList all;
  all.AddAllKnownFeatures();
  EXPECT_EQ(all.Count(), 250);
  TOpenTypeFeatureTagRecList defaults;
  defaults.AddDefaultFeatures();
  ASSERT_EQ(defaults.Count(), 32);
  EXPECT_EQ(defaults[0].Signature(), OTTag("abvf"));
  all.DoExclude(defaults);
  // All 32 default features are among the 250 known ones, which leaves 218; including them again
  // restores 250.
  EXPECT_EQ(all.Count(), 218);
  all.DoInclude(defaults);
  EXPECT_EQ(all.Count(), 250);
  // AddFeature returns false for a tag already in the list, for one made of control characters and
  // for one of four spaces.
  EXPECT_FALSE(all.AddFeature(OTTag("kern")));
  EXPECT_FALSE(all.AddFeature(0x01020304u));
  EXPECT_FALSE(all.AddFeature(OTTag("    ")));
  TOpenTypeFeatureTagRecList kern;
  kern.AddKernFeature();
  // The kerning helper adds palt along with kern.
  EXPECT_EQ(kern.SaveToString(), "kern,palt");
  EXPECT_TRUE(kern.RemoveFeature(TOpenTypeFeatureTagRec::FromSignature(OTTag("kern"))));
  EXPECT_FALSE(kern.RemoveFeature(TOpenTypeFeatureTagRec::FromSignature(OTTag("kern"))));
}

TEST(FeatureTagList, CommaText) {
  TOpenTypeFeatureTagRecList list;
  list.LoadFromString("liga, kern, \"ss01\"");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2].Signature(), OTTag("ss01"));
  // A space separates items just as a comma does, and a doubled quote inside quotes stands for one
  // quote character.
  list.LoadFromString("liga liga,,toolong,\"a\"\"b\"");
  EXPECT_EQ(list.Count(), 3);  // duplicates kept, empty and invalid items dropped
  EXPECT_EQ(list[2].Signature(), OTTag("a\"b"));
  list.Clear();
  list.AddFeature(OTTag("yi"));
  list.AddFeature(OTTag("a\"b"));
  // Items with spaces or quotes are written in quotes, otherwise loading would split "yi  " at its
  // padding.
  EXPECT_EQ(list.SaveToString(), "\"yi  \",\"a\"\"b \"");
  TOpenTypeFeatureTagRecList back;
  back.LoadFromString(list.SaveToString());
  EXPECT_EQ(back.SaveToString(), list.SaveToString());
  back.LoadFromString("smcp,Case,aalt");
  back.SortByTag();
  // Sorting ignores case; by byte value "Case" would come before "aalt".
  EXPECT_EQ(back.SaveToString(), "aalt,Case,smcp");
}

}  // namespace
}  // namespace vf
