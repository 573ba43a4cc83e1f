/*
 * Feeds records to the Unicode name table and checks what its lookups, searches and predicates
 * return, then how combining marks are put in order. Tests that depend on exact records load a few
 * lines of their own; the others read the one database that test::DatabaseNames loads on first use
 * and hands out as const, so their order does not matter. One test runs a Python script and
 * compares its output field by field with the records. The mark tests wrap code points in TItem,
 * whose Index tells equal values apart.
 */
#include "foundation/unicodedata.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/stream.h"
#include "support/peers.h"
#include "unicodetestdata.h"

namespace vf {
namespace {

TUnicodeNames NamesFromText(const std::string& aText) {
  TUnicodeNames names;
  // The stream is built on aText's own buffer, so aText must outlive the load; a temporary
  // argument does, as it lives until the call returns.
  TReadOnlyMemoryStream s(aText.data(), static_cast<int64_t>(aText.size()));
  names.LoadFromStream(s);
  return names;
}

TEST(UnicodeNames, ParsesRecordLines) {
  const TUnicodeNames names = NamesFromText(
      "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
      "00C0;LATIN CAPITAL LETTER A WITH GRAVE;Lu;0;L;0041 0300;;;;N;LATIN CAPITAL LETTER A GRAVE;;;00E0;\r\n"
      "FB01;LATIN SMALL LIGATURE FI;Ll;0;L;<compat> 0066 0069;;;;N;;;;;\n"
      "00B2;SUPERSCRIPT TWO;No;0;EN;<super> 0032;;2;2;N;SUPERSCRIPT DIGIT TWO;;;;\n"
      "0000;<control>;Cc;0;BN;;;;;N;NULL;;;;\n"
      "2067;RIGHT-TO-LEFT ISOLATE;Cf;0;RLI;;;;;N;;;;;\n"
      "0300;COMBINING GRAVE ACCENT;Mn;x;XYZ;;;;;N;;;;;\n"
      ";NO CODE POINT;Lu;0;L;;;;;N;;;;;\n"
      "# a comment\n"
      "\n"
      "0062;FEW FIELDS;Ll\n"
      "ZZZZ;NOT HEX;Lu;0;L;;;;;N;;;;;\n");
  // Twelve lines give eight records. The line without a code point, the comment, the blank line
  // and the non-hex ZZZZ are dropped; 0300 with two unreadable fields and 0062 with just three
  // fields are kept.
  ASSERT_EQ(names.Count(), 8);

  const TUnicodeMapping* a = names.GetUnicodeCodePointInfo(0x41);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->UnicodeValue, 65);
  EXPECT_EQ(a->GeneralCategory, TGeneralCategory::gcUppercaseLetter);
  EXPECT_EQ(a->CanonicalCombiningClass, 0);
  EXPECT_EQ(a->BidiClass, TBidiClass::bcLeftToRight);
  EXPECT_EQ(a->DecompositionType, TDecompositionType::dtNone);
  // Without a decomposition the first mapping is 0, while an empty case mapping is -1.
  EXPECT_EQ(a->DecompositionMapping1, 0);
  EXPECT_EQ(a->UppercaseMapping, -1);
  EXPECT_EQ(a->LowercaseMapping, 97);

  const TUnicodeMapping* grave = names.GetUnicodeCodePointInfo(0xC0);
  ASSERT_TRUE(grave);
  EXPECT_EQ(grave->DecompositionType, TDecompositionType::dtCanonical);
  // "0041 0300" is read as hex, giving 65 and 768; the slots left over hold -1.
  EXPECT_EQ((std::array{grave->DecompositionMapping1, grave->DecompositionMapping2, grave->DecompositionMapping3,
                        grave->DecompositionMapping4}),
            (std::array{65, 768, -1, -1}));
  // Only 00C0 has an untagged decomposition here, so the <compat> and <super> records must stay
  // out of the canonical pairs.
  ASSERT_EQ(names.Canonicals().Count(), 1);
  EXPECT_EQ(names.Canonicals().Find(65, 768), names.Canonicals().ByCodePoint(0xC0));
  EXPECT_EQ(names.Canonicals().Find(65, 769), nullptr);

  const TUnicodeMapping* fi = names.GetUnicodeCodePointInfo(0xFB01);
  EXPECT_EQ(fi->DecompositionType, TDecompositionType::dtCompatibility);
  EXPECT_EQ((std::array{fi->DecompositionMapping1, fi->DecompositionMapping2, fi->DecompositionMapping3}),
            (std::array{102, 105, -1}));
  const TUnicodeMapping* two = names.GetUnicodeCodePointInfo(0xB2);
  EXPECT_EQ(two->DecompositionType, TDecompositionType::dtSuperscript);
  // For <super> only the type is kept: the field holds 0032, yet the mapping stays 0.
  EXPECT_EQ(two->DecompositionMapping1, 0);

  // The older name in the eleventh field, NULL, is added in brackets after <control>.
  EXPECT_EQ(names.GetUnicode(0), "<control> [NULL]");
  EXPECT_EQ(names.GetUnicodeCodePointInfo(0x2067)->BidiClass, TBidiClass::bcRightToLeftIsolate);
  const TUnicodeMapping* bad = names.GetUnicodeCodePointInfo(0x300);
  // The unreadable class "x" and bidi class "XYZ" become -1 and bcUnknown without costing the
  // record.
  EXPECT_EQ(bad->CanonicalCombiningClass, -1);
  EXPECT_EQ(bad->BidiClass, TBidiClass::bcUnknown);
  const TUnicodeMapping* few = names.GetUnicodeCodePointInfo(0x62);
  ASSERT_TRUE(few);
  EXPECT_EQ(few->GeneralCategory, TGeneralCategory::gcLowercaseLetter);
  // Fields missing at the end of a line read like empty or unreadable ones, as -1.
  EXPECT_EQ(few->CanonicalCombiningClass, -1);
  EXPECT_EQ(few->LowercaseMapping, -1);

  EXPECT_EQ(names.GetUnicodeCodePointInfo(0x42), nullptr);
  EXPECT_EQ(names.GetUnicode(-5), "");
}

// The database lists a large block by its first and last code point only, so an exact lookup finds
// nothing in between.
TEST(UnicodeNames, RangesStayTwoRecords) {
  const TUnicodeNames& names = test::DatabaseNames();
  EXPECT_EQ(names.GetUnicode(0x4E00), "<CJK Ideograph, First>");
  EXPECT_EQ(names.GetUnicodeCodePointInfo(0x4E01), nullptr);
}

// Categories, combining classes, bidirectional classes, names and
// decompositions against Python's unicodedata, for every code point that both
// editions of the database assign and the file lists one by one.
TEST(UnicodeNames, AgreesWithPython) {
  // Prints the database version on the first line, then one line per assigned code point with six
  // fields split by '|'.
  const auto py = test::RunPython(R"(
import unicodedata as u
print(u.unidata_version)
for c in range(0x110000):
    ch = chr(c)
    cat = u.category(ch)
    if cat == 'Cn':
        continue
    print('%X|%s|%d|%s|%s|%s' % (c, cat, u.combining(ch), u.bidirectional(ch), u.name(ch, ''), u.decomposition(ch)))
)");
  ASSERT_EQ(py.ExitCode, 0) << py.Errors;
  const TUnicodeNames& names = test::DatabaseNames();
  ASSERT_GT(names.Count(), 30000);
  std::istringstream in(py.Output);
  std::string line, version;
  // The version line has to be taken off first, or the loop would parse it as a code point.
  std::getline(in, version);
  int compared = 0, mismatches = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fs(line);
    for (std::string part; std::getline(fs, part, '|');) f.push_back(part);
    // std::getline yields no part after a final '|', so an empty decomposition gives five parts;
    // the resize makes f[5] readable.
    f.resize(6);
    const int32_t cp = static_cast<int32_t>(std::stol(f[0], nullptr, 16));
    const TUnicodeMapping* r = names.GetUnicodeCodePointInfo(cp);
    // Skips code points this database lacks and the two ends of each range, whose record names are
    // markers such as "<CJK Ideograph, First>" and not character names.
    if (!r || r->UnicodeName.ends_with("First>") || r->UnicodeName.ends_with("Last>")) continue;
    ++compared;
    std::vector<int32_t> decomposition;
    std::string tag;
    std::istringstream ds(f[5]);
    for (std::string item; ds >> item;) {
      // "<compat> 0066 0069" splits into the tag and the values 102 and 105.
      if (item[0] == '<') tag = item;
      else decomposition.push_back(static_cast<int32_t>(std::stol(item, nullptr, 16)));
    }
    std::string why;
    if (GetGeneralCategoryDescription(GeneralCategoryFromAbbr(f[1])) !=
        GetGeneralCategoryDescription(r->GeneralCategory))
      why += " category";
    if (std::stoi(f[2]) != r->CanonicalCombiningClass) why += " class";
    if (BidiClassFromAbbr(f[3]) != r->BidiClass) why += " bidi";
    // Python has no name for control characters and the script prints an empty field for them, so
    // there is nothing to compare.
    if (!f[4].empty() && f[4] != r->UnicodeName) why += " name";
    if (f[5].empty() != (r->DecompositionType == TDecompositionType::dtNone)) why += " decomposition type";
    if ((tag.empty() && !f[5].empty()) != (r->DecompositionType == TDecompositionType::dtCanonical))
      why += " canonical";
    // Mappings are expected for untagged decompositions and these five tags; with other tags, such
    // as <super>, the first mapping must be 0.
    const bool mapped = tag.empty() || tag == "<compat>" || tag == "<initial>" || tag == "<medial>" ||
                        tag == "<final>" || tag == "<isolated>";
    if (mapped && !decomposition.empty() && decomposition[0] != cp) {
      // Brings the list to the record's four slots: 0041 0300 becomes 65, 768, -1, -1, and a
      // longer decomposition is compared by its first four values.
      decomposition.resize(4, -1);
      if (decomposition != std::vector<int32_t>{r->DecompositionMapping1, r->DecompositionMapping2,
                                                r->DecompositionMapping3, r->DecompositionMapping4})
        why += " mapping";
    } else if (r->DecompositionMapping1 != 0) {
      why += " unexpected mapping";
    }
    // The count rises only when a difference was found, and only the first ten are printed; the
    // total is checked after the loop.
    if (!why.empty() && ++mismatches <= 10) ADD_FAILURE() << line << ":" << why;
  }
  // Guards against a pass in which nearly every line was skipped.
  EXPECT_GT(compared, 30000) << "Python's database " << version;
  EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeNames, CharacterDescriptions) {
  const TUnicodeNames& names = test::DatabaseNames();
  // The upper-case name is turned into sentence case, but the single letter A keeps its capital.
  EXPECT_EQ(names.GetCharacterDescription(0x41, false), "Latin capital letter A");
  EXPECT_EQ(names.GetCharacterDescription(0xC0, false), "Latin capital letter A with grave");
  EXPECT_EQ(names.GetCharacterDescription(0x3B1, false), "Greek small letter alpha");
  EXPECT_EQ(names.GetCharacterDescription(0x0378, false), "");
  EXPECT_EQ(names.GetCharacterDescription(-1, false), "");
  // Symbol fonts: U+F041 is byte 0x41, and 0x80 is the euro sign of the system code page.
  EXPECT_EQ(names.GetCharacterDescription(0xF041, true), "Latin capital letter A");
  EXPECT_EQ(names.GetCharacterDescription(0xF080, true), "Euro sign");
  // With the symbol flag, U+F100 would be 0x100, which no longer fits a byte, so there is no
  // description.
  EXPECT_EQ(names.GetCharacterDescription(0xF100, true), "");
  EXPECT_EQ(names.GetCharacterGeneralCategory(0x41, false), "an uppercase letter");
  EXPECT_EQ(names.GetCharacterGeneralCategory(0x41, true), "");
  EXPECT_EQ(names.GetCharacterGeneralCategory(0x0378, false), "");
  // Abbreviations are case-sensitive: "lu" is not "Lu" and falls back to gcUnassigned.
  EXPECT_EQ(GeneralCategoryFromAbbr("lu"), TGeneralCategory::gcUnassigned);
}

TEST(UnicodeNames, SearchSteps) {
  const TUnicodeNames& names = test::DatabaseNames();
  // A start of -1 searches from the beginning, and the start itself is excluded, so passing the
  // last hit steps to the next one.
  const int32_t first = names.SearchPartOfName("alpha", -1, false, false, false);
  EXPECT_EQ(first, 0x0251);  // LATIN SMALL LETTER ALPHA
  const int32_t second = names.SearchPartOfName("alpha", first, false, false, false);
  EXPECT_EQ(second, 0x0252);
  // The first flag makes case count, and the names are in capitals, so "alpha" is not found.
  EXPECT_EQ(names.SearchPartOfName("alpha", -1, true, false, false), -1);
  // The second flag asks for the whole name, which is why the text one letter shorter fails below.
  EXPECT_EQ(names.SearchPartOfName("GREEK SMALL LETTER ALPHA", -1, false, true, false), 0x03B1);
  EXPECT_EQ(names.SearchPartOfName("GREEK SMALL LETTER ALPH", -1, false, true, false), -1);
  // The last flag searches downwards. From 0x0251 the match itself is excluded and the search does
  // not wrap round; from 0x0252 it finds 0x0251.
  EXPECT_EQ(names.SearchPartOfName("LATIN SMALL LETTER ALPHA", 0x0251, false, true, true), -1);
  EXPECT_EQ(names.SearchPartOfName("LATIN SMALL LETTER ALPHA", 0x0252, false, true, true), 0x0251);
  EXPECT_EQ(TUnicodeNames().SearchPartOfName("A", -1, false, false, false), -1);
}

TEST(UnicodeNames, InvisibleCodePoints) {
  const TUnicodeNames& names = test::DatabaseNames();
  // The category alone does not decide: U+3164 is a letter and U+FFFC a symbol, yet both count as
  // invisible.
  for (int64_t c : {0x09, 0x20, 0xA0, 0x200B, 0xFEFF, 0x2066, 0xE0001, 0x00AD, 0x3164, 0xFFFC})
    EXPECT_TRUE(IsInvisibleCodePoint(c, names)) << std::hex << c;
  for (int64_t c : {0x41, 0x0300, 0x4E00, 0xFFFE})
    EXPECT_FALSE(IsInvisibleCodePoint(c, names)) << std::hex << c;
  EXPECT_TRUE(IsInvisibleCodePoint(0x2066, NamesFromText("2066;LEFT-TO-RIGHT ISOLATE;Cf;0;LRI;;;;;N;;;;;\n")));
  // 0x12066 has the same low 16 bits as 0x2066 and must not be mistaken for it.
  EXPECT_FALSE(IsInvisibleCodePoint(0x2066 + 0x10000, TUnicodeNames()));
}

TEST(UnicodeNames, Predicates) {
  const TUnicodeNames& names = test::DatabaseNames();
  EXPECT_TRUE(names.GetUnicodeCodePointInfo(0x0300)->RequiresZeroAW());
  EXPECT_TRUE(names.GetUnicodeCodePointInfo(0x0041)->RequiresPositiveAW());
  EXPECT_FALSE(names.GetUnicodeCodePointInfo(0x0021)->RequiresPositiveAW());  // Po
  EXPECT_FALSE(names.GetUnicodeCodePointInfo(0x02B0)->RequiresPositiveAW());  // Lm
  EXPECT_TRUE(names.GetUnicodeCodePointInfo(0x0061)->IsLowerCase());
  EXPECT_TRUE(names.GetUnicodeCodePointInfo(0x0007)->IsControl());
}

// Carries the Value and Index members that the reorder functions work on; Index starts as the
// position in the list and settles ties between equal classes.
struct TItem {
  int32_t Value = 0;
  int32_t Index = 0;
};

std::vector<int32_t> Values(const std::vector<TItem>& aList) {
  std::vector<int32_t> v;
  for (const TItem& i : aList) v.push_back(i.Value);
  return v;
}

std::vector<TItem> Items(std::initializer_list<int32_t> aValues) {
  std::vector<TItem> list;
  for (int32_t v : aValues) list.push_back({v, static_cast<int32_t>(list.size())});
  return list;
}

TEST(MarkOrdering, NFCReorderSortsMarksByClass) {
  const TUnicodeNames& names = test::DatabaseNames();
  // a, dot below (220), acute (230), cedilla (202), grave (230)
  auto list = Items({0x61, 0x0301, 0x0323, 0x0327, 0x0300});
  NFCReorder(list, names);
  // Classes 230, 220, 202, 230 become 202, 220, 230, 230. Acute and grave share 230 and stay in
  // Index order, 1 before 4.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0x61, 0x0327, 0x0323, 0x0301, 0x0300}));
}

TEST(MarkOrdering, NFCReorderTreatsMissingRecordsAsStarters) {
  const TUnicodeNames& names = test::DatabaseNames();
  // A starter, an unassigned code point and a mark: the comparison must stay a
  // strict weak order, the unlisted one ranks as a starter in its place.
  auto list = Items({0x0301, 0x0378, 0x41, 0x0316, 0x0378});
  NFCReorder(list, names);
  // The whole list is sorted, not each run after a starter: Index 1, 2 and 4 rank as class 0 and
  // come first, then 0316 (220) and 0301 (230), although 0301 stood at the front.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0x0378, 0x41, 0x0378, 0x0316, 0x0301}));
  for (const TItem& a : list)
    for (const TItem& b : list) {
      // No pair may be less in both directions; pairing an item with itself also checks that
      // nothing is less than itself.
      EXPECT_FALSE(NFCOrderLess(names, a.Value, a.Index, b.Value, b.Index) &&
                   NFCOrderLess(names, b.Value, b.Index, a.Value, a.Index));
    }
}

TEST(MarkOrdering, ArabicMarkReorder) {
  const TUnicodeNames& names = test::DatabaseNames();
  // beh, fatha (30), shadda (33), hamza above (230)
  auto list = Items({0x0628, 0x064E, 0x0651, 0x0654});
  NFCReorder(list, names);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0x0628, 0x064E, 0x0651, 0x0654}));
  ArabicMarkReorder(list, names);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0x0628, 0x0654, 0x0651, 0x064E}));
  // Index cannot be read as the old position afterwards: the base letter went in with 0 and now
  // has -1.
  EXPECT_EQ(list[0].Index, -1);

  // Two shaddas keep their order; a non-modifier 230 mark blocks the modifiers after it.
  auto two = Items({0x0628, 0x064E, 0x0651, 0x0651, 0x0670, 0x0653, 0x0654});
  // Tags the second shadda, so that its place after the first one can be checked although their
  // values are equal.
  two[3].Index = 99;
  ArabicMarkReorder(two, names);
  EXPECT_EQ(Values(two), (std::vector<int32_t>{0x0628, 0x0651, 0x0651, 0x064E, 0x0670, 0x0653, 0x0654}));
  EXPECT_EQ(two[2].Index, 99);

  std::vector<TItem> empty;
  ArabicMarkReorder(empty, names);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(UnicodeNamesRanges, CodePointsInsideARangeShareItsFirstRecord) {
  TUnicodeNames names;
  names.LoadFromLines({"0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;",
                       "4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;",
                       "9FFF;<CJK Ideograph, Last>;Lo;0;L;;;;;N;;;;;",
                       "A000;YI SYLLABLE IT;Lo;0;L;;;;;N;;;;;"});
  ASSERT_NE(names.CodePointOrRangeInfo(0x6C34), nullptr);
  // 0x6C34 lies between 0x4E00 and 0x9FFF and gets the record of the first end, so UnicodeValue is
  // the start of the range and not the code point asked for.
  EXPECT_EQ(names.CodePointOrRangeInfo(0x6C34)->UnicodeValue, 0x4E00);
  EXPECT_EQ(names.CodePointOrRangeInfo(0x6C34)->GeneralCategory, TGeneralCategory::gcOtherLetter);
  EXPECT_EQ(names.UnicodeCodePointInfo(0x6C34), nullptr);
  EXPECT_EQ(names.CodePointOrRangeInfo(0x41)->UnicodeValue, 0x41);
  // Between two plain records, before the first and past the last: none.
  EXPECT_EQ(names.CodePointOrRangeInfo(0x42), nullptr);
  EXPECT_EQ(names.CodePointOrRangeInfo(0x20), nullptr);
  EXPECT_EQ(names.CodePointOrRangeInfo(0xA001), nullptr);
  EXPECT_EQ(names.CodePointOrRangeInfo(-1), nullptr);
}

}  // namespace
}  // namespace vf
