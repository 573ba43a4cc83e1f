/*
 * Checks lookups over fixed reference data: table tags, axes, code pages, languages, Mac and Adobe
 * encodings, and symbol code points. The functions are called without any setup, and most tests
 * pair known hits with misses. How a miss is reported depends on the function: 0 for a table type,
 * -1 for most numeric codes, and an empty or placeholder text for names.
 */
#include "fontdata/fontreferencetables.h"

#include <gtest/gtest.h>

#include <set>

namespace vf {
namespace {

TEST(FontReferenceTables, KnownTables) {
  EXPECT_EQ(TableTagToTableType(TTag('O', 'S', '/', '2')), 19);
  EXPECT_EQ(TableTagToTableType(TTag('c', 'v', 't', ' ')), 2);
  EXPECT_EQ(TableTagToTableType(TTag('z', 'z', 'z', 'z')), 0);
  // The last character is the byte 0xA9, outside ASCII, so tags have to match on bytes that may be
  // negative as plain char.
  EXPECT_EQ(TableTagToTableType(TTag('T', 'S', 'I', '\xA9')), 87);
  EXPECT_EQ(TableTagToDescription(TTag('c', 'l', 'a', 's')), "Glyph classes");
  EXPECT_EQ(TableTagToDescription(TTag('C', 'F', 'F', '2')), "Compact Font Format 2.0");
  EXPECT_EQ(TableTagToDescription(TTag('x', 'x', 'x', 'x')), "");
  // The three-character text "cvt" is not the tag "cvt ", which needs its blank.
  TTag cvt;
  cvt.c = {'c', 'v', 't', 0};
  EXPECT_EQ(TableTagToTableType(cvt), 0);
  // Type numbers 1 to 101 without 16, each used once.
  std::set<int> types;
  for (const auto& r : KnownTables()) types.insert(r.TableType);
  // With 1 and 101 as the ends and 16 absent, 100 distinct numbers leave no other gap.
  EXPECT_EQ(types.size(), 100u);
  EXPECT_EQ(*types.begin(), 1);
  EXPECT_EQ(*types.rbegin(), 101);
  EXPECT_FALSE(types.contains(16));
}

TEST(FontReferenceTables, AxesAndCodePages) {
  std::string name;
  EXPECT_TRUE(TryGetAxisName(TTag('w', 'g', 'h', 't'), name));
  EXPECT_EQ(name, "Weight");
  EXPECT_TRUE(TryGetAxisName(TTag('X', 'T', 'F', 'I'), name));
  EXPECT_EQ(name, "X transparent figures");
  EXPECT_FALSE(TryGetAxisName(TTag('W', 'G', 'H', 'T'), name));
  // A failed lookup empties the output and does not leave the previous axis name in it. Tags are
  // case-sensitive, so "WGHT" is not "wght".
  EXPECT_EQ(name, "");
  int official = 0;
  for (const auto& r : AxisRecords()) official += r.Official;
  EXPECT_EQ(official, 5);
  EXPECT_EQ(CodePageToCodePageRangeBit(1252), 0);
  EXPECT_EQ(CodePageToCodePageRangeBit(1361), 21);
  EXPECT_EQ(CodePageToCodePageRangeBit(437), 63);
  // 65001 is UTF-8, which has no code page range bit.
  EXPECT_EQ(CodePageToCodePageRangeBit(65001), -1);
}

TEST(FontReferenceTables, LanguagesAndLocales) {
  EXPECT_EQ(LocaleNameToLcid("en-US"), 0x409);
  EXPECT_EQ(LocaleNameToLcid("en"), 0x409);
  // Azerbaijan also has the Cyrillic entry 0x82C, checked below; the bare locale name resolves to
  // 0x42C.
  EXPECT_EQ(LocaleNameToLcid("az-AZ"), 0x42C);
  EXPECT_EQ(LocaleNameToLcid(" pt - PT "), 0x816);
  EXPECT_EQ(LocaleNameToLcid("xx"), -1);
  // A region without a language is refused.
  EXPECT_EQ(LocaleNameToLcid("-US"), -1);
  EXPECT_EQ(LocaleNameToLcid("sv"), 0x41D);  // no default row: the last row of the language
  EXPECT_EQ(LcidToLocaleName(0x809), "en-GB");
  EXPECT_EQ(LcidToLocaleName(0x409), "en");
  // The way back is not exact: 0x2409 gives "en", and "en" gives 0x409.
  EXPECT_EQ(LcidToLocaleName(0x2409), "en");
  EXPECT_EQ(LcidToLocaleName(0x486), "??");
  EXPECT_EQ(LcidToLocaleName(12345), "??");
  EXPECT_EQ(LcidToLanguageName(0x82C), "Azeri (Cyrillic) - Azerbaijan");
  // An unknown id still yields a text, with the number in decimal.
  EXPECT_EQ(LcidToLanguageName(12345), "Unknown [12345]");
  EXPECT_EQ(GlyphsLangCodeToLcid("DEU"), 0x407);
  EXPECT_EQ(GlyphsLangCodeToLcid("xyz"), -1);
  EXPECT_EQ(LcidToGlyphsLangCode(0xC01), "ara");
  EXPECT_EQ(DefaultLangCodeToLcid("el"), 0x408);
  // These language codes are matched with their letter case.
  EXPECT_EQ(DefaultLangCodeToLcid("EL"), -1);
  EXPECT_EQ(LcidToDefaultLangCode(0x40E), "hu");
  EXPECT_EQ(LocaleLanguageRecords().size(), 205u);
}

TEST(FontReferenceTables, MacRoman) {
  EXPECT_EQ(MacStandardGlyphOrder().size(), 258u);
  EXPECT_EQ(UnicodeToMacRomanCode(0x20AC), 219);
  EXPECT_EQ(UnicodeToMacRomanCode(0x2019), 213);
  EXPECT_EQ(UnicodeToMacRomanCode(0x41), 0x41);
  EXPECT_EQ(UnicodeToMacRomanCode(0), 0);
  EXPECT_EQ(UnicodeToMacRomanCode(0x011E), -1);  // Gbreve is in the order, not in Mac OS Roman
  EXPECT_EQ(UnicodeToMacRomanCode(0xD0), -1);    // nor is Eth
  EXPECT_EQ(UnicodeToMacRomanCode(0x4E00), -1);
  EXPECT_EQ(MacRomanCodeToUnicode(0x8A), 0xE4);
  EXPECT_EQ(MacRomanCodeToUnicode(0xCA), 0xA0);
  EXPECT_EQ(MacRomanCodeToUnicode(0x11), -1);
  // The last three bytes are U+4E00, which Mac OS Roman lacks, so it becomes a question mark. The
  // line feed passes through unchanged.
  EXPECT_EQ(UnicodeToMacRomanText("a\xC3\xA4\n\xE2\x82\xAC\xE4\xB8\x80"), "a\x8A\n\xDB?");
  // A carriage return is kept, but the control code 1 turns into a blank.
  EXPECT_EQ(MacRomanTextToUnicode("a\x8A\r\x01"), "a\xC3\xA4\r ");
  // Every Mac OS Roman code in the order comes back as the same code.
  for (const auto& r : MacStandardGlyphOrder())
    if (r.Unicode >= 0 && r.MacCode >= 0) {
      EXPECT_EQ(UnicodeToMacRomanCode(r.Unicode), r.MacCode) << r.Unicode;
    }
}

TEST(FontReferenceTables, StandardEncodingAndDefaultCharSet) {
  // Standard encoding differs from ASCII at the quotes: code 39 is the curly right quote, and the
  // straight apostrophe sits at 169.
  EXPECT_EQ(AdobeStandardEncodingToUnicode(39), 0x2019);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(96), 0x2018);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(169), 0x27);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(180), 0x2219);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(65), 0x41);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(128), -1);
  EXPECT_EQ(AdobeStandardEncodingToUnicode(256), -1);
  EXPECT_EQ(GetDefaultCharSetCodePoint(0), 32);
  // Indexes 0 to 94 cover code points 32 to 126, so index 95 is the first one beyond ASCII.
  EXPECT_EQ(GetDefaultCharSetCodePoint(95), 161);
  EXPECT_EQ(GetDefaultCharSetCodePoint(244), 0xFB02);
  EXPECT_EQ(GetDefaultCharSetCodePoint(245), -1);
  EXPECT_EQ(GetDefaultCharSetIndex(173), -1);  // the soft hyphen is left out
  EXPECT_EQ(GetDefaultCharSetIndex(0x20AC), 225);
}

TEST(FontReferenceTables, SymbolCodePoints) {
  EXPECT_EQ(SymbolCodePointToUnicode(0xF041), 0x41);
  // Dropping the 0xF000 offset leaves 0x80, which is the euro sign in Windows-1252; 0xF041 leaves
  // plain 0x41 in the same way.
  EXPECT_EQ(SymbolCodePointToUnicode(0xF080), 0x20AC);
  EXPECT_EQ(SymbolCodePointToUnicode(0x1F600), -1);
  EXPECT_EQ(UnicodeToSymbolCodePoint(0x20AC), 0xF080);
  EXPECT_EQ(UnicodeToSymbolCodePoint(0x41), 0xF041);
  EXPECT_EQ(UnicodeToSymbolCodePoint(0x4E00), -1);
}

}  // namespace
}  // namespace vf
