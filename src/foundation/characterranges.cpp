/*
 * Supplies the display names for the Unicode range bits and code page bits of a font's OS/2 table.
 * The version 4 texts are the base: the rows for versions 2 and 3 are derived from them by leaving
 * out bits and replacing texts, while version 1 has a list of its own. The tables are built once
 * during static initialisation and never change afterwards, so the accessors just hand out views
 * of them. Code that runs during another source file's static initialisation must not rely on them
 * being filled yet.
 */
#include "foundation/characterranges.h"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace vf {

namespace {

// The text of bit 57 in version 4. Version 3 inherits it through DerivedRows, while version 2
// replaces it with its surrogates wording.
constexpr const char* kNonPlane0 =
    "Non-Plane 0 - implies that there is at least one codepoint beyond the Basic Multilingual Plane that is "
    "supported by this font.";

// OS/2 version 4 and later: every bit.
const std::array<const char*, 128> kVersion4 = {
    "Basic Latin", "Latin-1 Supplement", "Latin Extended-A", "Latin Extended-B",
    "IPA Extensions, Phonetic Extensions, Phonetic Extensions Supplement",
    "Spacing Modifier Letters, Modifier Tone Letters",
    "Combining Diacritical Marks, Combining Diacritical Marks Supplement", "Greek and Coptic", "Coptic",
    "Cyrillic, Cyrillic Supplement, Cyrillic Extended-A, Cyrillic Extended-B", "Armenian", "Hebrew", "Vai",
    "Arabic, Arabic Supplement", "NKo", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil",
    "Telugu", "Kannada", "Malayalam", "Thai", "Lao", "Georgian, Georgian Supplement", "Balinese",
    "Hangul Jamo", "Latin Extended Additional, Latin Extended-C, Latin Extended-D", "Greek Extended",
    "General Punctuation, Supplemental Punctuation",
    // 32
    "Superscripts And Subscripts", "Currency Symbols", "Combining Diacritical Marks For Symbols",
    "Letterlike Symbols", "Number Forms",
    "Arrows, Supplemental Arrows-A, Supplemental Arrows-B, Miscellaneous Symbols and Arrows",
    "Mathematical Operators, Supplemental Mathematical Operators, Miscellaneous Mathematical Symbols-A, "
    "Miscellaneous Mathematical Symbols-B",
    "Miscellaneous Technical", "Control Pictures", "Optical Character Recognition", "Enclosed Alphanumerics",
    "Box Drawing", "Block Elements", "Geometric Shapes", "Miscellaneous Symbols", "Dingbats",
    "CJK Symbols And Punctuation", "Hiragana", "Katakana, Katakana Phonetic Extensions",
    "Bopomofo, Bopomofo Extended", "Hangul Compatibility Jamo", "Phags-pa", "Enclosed CJK Letters And Months",
    "CJK Compatibility", "Hangul Syllables", kNonPlane0, "Phoenician",
    "CJK Unified Ideographs, CJK Radicals Supplement, Kangxi Radicals, Ideographic Description Characters, "
    "CJK Unified Ideograph Extension A, CJK Unified Ideographs Extension B, Kanbun",
    "Private Use Area (plane 0)",
    "CJK Strokes, CJK Compatibility Ideographs, CJK Compatibility Ideographs Supplement",
    "Alphabetic Presentation Forms", "Arabic Presentation Forms-A",
    // 64
    "Combining Half Marks", "Vertical Forms, CJK Compatibility Forms", "Small Form Variants",
    "Arabic Presentation Forms-B", "Halfwidth And Fullwidth Forms", "Specials", "Tibetan", "Syriac", "Thaana",
    "Sinhala", "Myanmar", "Ethiopic, Ethiopic Supplement,\tEthiopic Extended", "Cherokee",
    "Unified Canadian Aboriginal Syllabics", "Ogham", "Runic", "Khmer, Khmer Symbols", "Mongolian",
    "Braille Patterns", "Yi Syllables, Yi Radicals", "Tagalog, Hanunoo, Buhid, Tagbanwa", "Old Italic",
    "Gothic", "Deseret", "Byzantine Musical Symbols, Musical Symbols, Ancient Greek Musical Notation",
    "Mathematical Alphanumeric Symbols", "Private Use (plane 15), Private Use (plane 16)",
    "Variation Selectors, Variation Selectors Supplement", "Tags", "Limbu", "Tai Le", "New Tai Lue",
    // 96
    "Buginese", "Glagolitic", "Tifinagh", "Yijing Hexagram Symbols", "Syloti Nagri",
    "Linear B Syllabary, Linear B Ideograms, Aegean Numbers", "Ancient Greek Numbers", "Ugaritic",
    "Old Persian", "Shavian", "Osmanya", "Cypriot Syllabary", "Kharoshthi", "Tai Xuan Jing Symbols",
    "Cuneiform, Cuneiform Numbers and Punctuation", "Counting Rod Numerals", "Sundanese", "Lepcha",
    "Ol Chiki", "Saurashtra", "Kayah Li", "Rejang", "Cham", "Ancient Symbols", "Phaistos Disc",
    "Carian, Lycian, Lydian", "Domino Tiles, Mahjong Tiles", "Reserved for process-internal usage",
    "Reserved for process-internal usage", "Reserved for process-internal usage",
    "Reserved for process-internal usage", "Reserved for process-internal usage"};

// OS/2 version 1: bits 0 to 56 and 59 to 69.
const std::vector<TUnicodeRangesEntry> kVersion1Rows = [] {
  // The position in the array is the bit number, so entries must not be inserted or removed
  // without keeping the rest in place. The two nullptr entries hold positions 57 and 58, which
  // have no name in this version; without them "CJK Unified Ideographs" would slip from bit 59 to
  // 57.
  const std::array<const char*, 70> texts = {
      "Basic Latin", "Latin-1 Supplement", "Latin Extended-A", "Latin Extended-B", "IPA Extensions",
      "Spacing Modifier Letters", "Combining Diacritical Marks", "Basic Greek", "Greek Symbols and Coptic",
      "Cyrillic", "Armenian", "Basic Hebrew", "Hebrew Extended (A and B blocks combined)", "Basic Arabic",
      "Arabic Extended", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu",
      "Kannada", "Malayalam", "Thai", "Lao", "Basic Georgian", "Georgian Extended", "Hangul Jamo",
      "Latin Extended Additional", "Greek Extended", "General Punctuation", "Superscripts And Subscripts",
      "Currency Symbols", "Combining Diacritical Marks For Symbols", "Letterlike Symbols", "Number Forms",
      "Arrows", "Mathematical Operators", "Miscellaneous Technical", "Control Pictures",
      "Optical Character Recognition", "Enclosed Alphanumerics", "Box Drawing", "Block Elements",
      "Geometric Shapes", "Miscellaneous Symbols", "Dingbats", "CJK Symbols And Punctuation", "Hiragana",
      "Katakana", "Bopomofo", "Hangul Compatibility Jamo", "CJK Miscellaneous",
      "Enclosed CJK Letters And Months", "CJK Compatibility", "Hangul", nullptr, nullptr,
      "CJK Unified Ideographs", "Private Use Area", "CJK Compatibility Ideographs",
      "Alphabetic Presentation Forms", "Arabic Presentation Forms-A", "Combining Half Marks",
      "CJK Compatibility Forms", "Small Form Variants", "Arabic Presentation Forms-B",
      "Halfwidth And Fullwidth Forms", "Specials"};
  std::vector<TUnicodeRangesEntry> rows;
  // Unnamed bits get no row, so from there on the row index and the bit differ: bit 59 is row 57
  // of 68. Users of the list have to go by the bit number stored in the row.
  for (size_t bit = 0; bit < texts.size(); ++bit)
    if (texts[bit]) rows.push_back({static_cast<uint8_t>(bit), texts[bit]});
  return rows;
}();

// Versions 2 and 3: the version 4 texts of their bits, with their own wording
// where it differed.
std::vector<TUnicodeRangesEntry> DerivedRows(int aLastBit, const std::set<int>& aMissing,
                                             const std::map<int, const char*>& aOwnTexts) {
  // Rows come out in ascending bit order. aLastBit may be at most 127, because the bit indexes
  // kVersion4 directly without a check.
  std::vector<TUnicodeRangesEntry> rows;
  for (int bit = 0; bit <= aLastBit; ++bit) {
    // The missing set is tested first, so a bit listed there gets no row even if it also has a
    // text of its own.
    if (aMissing.count(bit)) continue;
    auto own = aOwnTexts.find(bit);
    // For version 2, bit 9 finds its own text "Cyrillic", while bit 10 has none and takes
    // "Armenian" from version 4. A version 4 text that is edited therefore also changes the older
    // versions that do not override it.
    rows.push_back({static_cast<uint8_t>(bit), own != aOwnTexts.end() ? own->second : kVersion4[static_cast<size_t>(bit)]});
  }
  return rows;
}

// Bits 0 to 83 less five missing ones give 79 rows. The missing bits must be listed because
// version 4 names them: without the set, bit 12 would show as "Vai" and bit 58 as "Phoenician".
// The overrides narrow texts that later came to cover more blocks, such as bit 75, which is plain
// "Ethiopic" here.
const std::vector<TUnicodeRangesEntry> kVersion2Rows = DerivedRows(
    83, {8, 12, 14, 27, 58},
    {{4, "IPA Extensions"}, {5, "Spacing Modifier Letters"}, {6, "Combining Diacritical Marks"}, {7, "Greek"},
     {9, "Cyrillic"}, {13, "Arabic"}, {26, "Georgian"}, {29, "Latin Extended Additional"},
     {31, "General Punctuation"}, {37, "Arrows"}, {38, "Mathematical Operators"}, {50, "Katakana"},
     {51, "Bopomofo and Extended Bopomofo"}, {53, "CJK Miscellaneous"}, {56, "Hangul"},
     {57, "Surrogates - implies that there is at least one codepoint beyond the Basic Multilingual Plane that "
          "is supported by this font."},
     {59, "CJK Unified Ideographs, CJK Radicals Supplement, Kangxi Radicals, Ideographic Description and CJK "
          "Unified Ideograph Extension A"},
     {60, "Private Use Area"}, {61, "CJK Compatibility Ideographs"}, {65, "CJK Compatibility Forms"},
     {75, "Ethiopic"}, {77, "Unified Canadian Syllabics"}, {80, "Khmer"}, {82, "Braille"},
     {83, "Yi and Yi Radicals"}});

// Bits 0 to 92 less six missing ones give 87 rows. Bit 53 is left out here although version 2
// calls it "CJK Miscellaneous"; if it were not in the set, it would take the version 4 text
// "Phags-pa". Bits without an override, such as 7 ("Greek and Coptic") and 92 ("Tags"), use the
// version 4 wording.
const std::vector<TUnicodeRangesEntry> kVersion3Rows = DerivedRows(
    92, {8, 12, 14, 27, 53, 58},
    {{4, "IPA Extensions"}, {5, "Spacing Modifier Letters"}, {6, "Combining Diacritical Marks"},
     {9, "Cyrillic and Cyrillic Supplementary"}, {13, "Arabic"}, {26, "Georgian"},
     {29, "Latin Extended Additional"}, {31, "General Punctuation"},
     {37, "Arrows, Supplemental Arrows-A and Supplemental Arrows-B"},
     {38, "Mathematical Operators, Supplemental Mathematical Operators, Miscellaneous Mathematical Symbols-A "
          "and Miscellaneous Mathematical Symbols-B"},
     {50, "Katakana and Katakana Phonetic Extensions"}, {51, "Bopomofo and Bopomofo Extended"},
     {59, "CJK Unified Ideographs, CJK Radicals Supplement, Kangxi Radicals, Ideographic Description "
          "Characters, CJK Unified Ideograph Extension A, CJK Unified Ideographs Extension B and Kanbun"},
     {60, "Private Use Area"},
     {61, "CJK Compatibility Ideographs and CJK Compatibility Ideographs Supplement"},
     {65, "CJK Compatibility Forms"}, {75, "Ethiopic"}, {80, "Khmer"}, {83, "Yi Syllables and Yi Radicals"},
     {84, "Tagalog, Hanunoo, Buhid and Tagbanwa"}, {88, "Byzantine Musical Symbols and Musical Symbols"},
     {90, "Private Use (plane 15) and Private Use (plane 16)"}, {91, "Variation Selectors"}});

// Nothing is missing or overridden, so there are 128 rows and the row index equals the bit, unlike
// in the older lists.
const std::vector<TUnicodeRangesEntry> kVersion4Rows = DerivedRows(127, {}, {});

// The array index is the bit number, and each of the 64 entries ends up with a text, so users need
// no null check.
const std::array<const char*, 64> kCodePageBits = [] {
  std::array<const char*, 64> t{};
  // The map is needed only while the array is filled. The array keeps pointers to string literals,
  // which outlive the map.
  const std::map<int, const char*> named = {
      {0, "Latin 1 (1252)"}, {1, "Latin 2: Eastern Europe (1250)"}, {2, "Cyrillic (1251)"},
      {3, "Greek (1253)"}, {4, "Turkish (1254)"}, {5, "Hebrew (1255)"}, {6, "Arabic (1256)"},
      {7, "Windows Baltic (1257)"}, {8, "Vietnamese (1258)"}, {16, "Thai (874)"}, {17, "JIS/Japan (932)"},
      {18, "Chinese: Simplified chars--PRC and Singapore (936)"}, {19, "Korean Wansung (949)"},
      {20, "Chinese: Traditional chars--Taiwan and Hong Kong (950)"}, {21, "Korean Johab (1361)"},
      {29, "Macintosh Character Set (US Roman)"}, {30, "OEM Character Set"}, {31, "Symbol Character Set"},
      {48, "IBM Greek (869)"}, {49, "MS-DOS Russian (866)"}, {50, "MS-DOS Nordic (865)"}, {51, "Arabic (864)"},
      {52, "MS-DOS Canadian French (863)"}, {53, "Hebrew (862)"}, {54, "MS-DOS Icelandic (861)"},
      {55, "MS-DOS Portuguese (860)"}, {56, "IBM Turkish (857)"}, {57, "IBM Cyrillic; primarily Russian (855)"},
      {58, "Latin 2 (852)"}, {59, "MS-DOS Baltic (775)"}, {60, "Greek; former 437 G (737)"},
      {61, "Arabic; ASMO 708 (708)"}, {62, "WE/Latin 1 (850)"}, {63, "US (437)"}};
  for (int bit = 0; bit < 64; ++bit) {
    auto it = named.find(bit);
    // A named bit takes its name; the others get a reserved text by position. Bits 9 to 15 fall
    // under "Alternate ANSI" and 22 to 28 under "Alternate ANSI & OEM". Bits 29 to 31 and 48 to 63
    // are all named, so "Reserved for OEM" is left for 32 to 47. The order of the tests matters,
    // as each one relies on the lower bits having been dealt with before it.
    t[static_cast<size_t>(bit)] = it != named.end() ? it->second
                                  : bit <= 15                 ? "Reserved for Alternate ANSI"
                                  : bit <= 28                 ? "Reserved for Alternate ANSI & OEM"
                                                              : "Reserved for OEM";
  }
  return t;
}();

}  // namespace

// The spans point into constant tables with static storage, so callers may keep them but must not
// free anything. Bits a version does not name are absent from its span rather than present with an
// empty text.
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion1() { return kVersion1Rows; }
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion2() { return kVersion2Rows; }
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion3() { return kVersion3Rows; }
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion4() { return kVersion4Rows; }

// Accepts any integer: 0 and negative versions get the version 1 list, and everything above 3 gets
// the version 4 list, so version 5 behaves like 4. A newer version with different names would need
// its own test before the final return.
std::span<const TUnicodeRangesEntry> UnicodeRangesForOS2Version(int aVersion) {
  if (aVersion <= 1) return kVersion1Rows;
  if (aVersion == 2) return kVersion2Rows;
  if (aVersion == 3) return kVersion3Rows;
  return kVersion4Rows;
}

// Unlike the Unicode range rows, these entries carry no bit number. The position is the bit, so
// entry 17 is "JIS/Japan (932)", and a caller that filters or sorts the list has to keep the index
// itself.
std::span<const char* const> CodePageRangeBitNames() { return kCodePageBits; }

}  // namespace vf
