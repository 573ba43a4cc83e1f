/*
 * Tests the glyph name lists, from parsing and saving text to the rules that turn names into code
 * points and back. TGlyphNames is first used as a plain object, filled from text, files or
 * AddName. The ProcessLists tests then work on the lists installed for the whole process, which
 * free functions such as GlyphNameToCodePoints consult. Because those lists are shared state, the
 * fixture installs them before a test and removes them after it. The last test compares the
 * results with a fixture file of expected code points.
 */
#include "fontdata/glyphnames.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/integerlist.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// Binary mode keeps line endings as they are, since the callers compare whole files byte for byte.
std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Installs the built-in lists for one test and removes them afterwards.
class ProcessLists : public ::testing::Test {
protected:
  // The setters take ownership through the moved unique_ptr, so a list has to be loaded before it
  // is handed over.
  void SetUp() override {
    auto standard = std::make_unique<TGlyphNames>();
    standard->LoadFromText(BuiltInStandardGlyphList);
    SetStandardGlyphNames(std::move(standard));
    auto legacy = std::make_unique<TLegacyGlyphNameList>();
    legacy->LoadFromText(BuiltInLegacyGlyphList);
    SetLegacyGlyphNames(std::move(legacy));
  }
  // Also clears the suggested list, which SetUp does not install but some tests do. Otherwise it
  // would still answer lookups in the next test.
  void TearDown() override {
    SetStandardGlyphNames(nullptr);
    SetSuggestedGlyphNames(nullptr);
    SetLegacyGlyphNames(nullptr);
  }
};

TEST(GlyphNames, ListFormatAndLookups) {
  TGlyphNames l;
  l.LoadFromText(
      "\xEF\xBB\xBF# comment\n;empty first field\n0042;B;LATIN CAPITAL LETTER B\r\n0041;A\nzz;bad\n0043\n"
      "0041;Aalt\n1F600;grinning\n");
  // Four lines survive: 0042, 0041 twice and 1F600. The byte order mark, the comment, the line
  // with an empty first field, the one whose code is not hexadecimal and the one without a name
  // add nothing.
  ASSERT_EQ(l.GetCount(), 4);
  EXPECT_FALSE(l.SortedByCodepoint());
  EXPECT_EQ(l.GetGlyphName(0x41), "A");  // the first of two entries
  EXPECT_EQ(l.GetUnicodeValueBasic("Aalt"), 0x41);
  EXPECT_EQ(l.GetUnicodeValueBasic("a"), -1);
  // uni0044 is not in the list. GetUnicodeValue also understands the uniXXXX form, whereas the
  // Basic variant is checked here with listed names and an unlisted one.
  EXPECT_EQ(l.GetUnicodeValue("uni0044"), 0x44);
  EXPECT_EQ(l.GetGlyphNameEx(0x1F600), "grinning");
  // GetGlyphNameEx builds a name for an unlisted code point: u plus at least four hexadecimal
  // digits. A surrogate such as 0xD800 gets an empty string instead.
  EXPECT_EQ(l.GetGlyphNameEx(0x1F601), "u1F601");
  EXPECT_EQ(l.GetGlyphNameEx(0x45), "u0045");
  EXPECT_EQ(l.GetGlyphNameEx(0xD800), "");
  int index = -1;
  // The lookup sorts the list by code point as a side effect, so indexes taken before it may no
  // longer fit.
  EXPECT_TRUE(l.FindCodepoint(0x41, index));
  EXPECT_TRUE(l.SortedByCodepoint());
  EXPECT_EQ(index, 0);
  EXPECT_EQ(l.GetItem(index).GlyphName, "A");  // equal code points keep their order
  EXPECT_FALSE(l.FindCodepoint(0x44, index));
  // On a miss the index is the insertion point. The sorted codes are 41, 41, 42, 1F600, so 0x44
  // belongs at 3.
  EXPECT_EQ(index, 3);
  EXPECT_THROW(l.GetItem(4), EListError);

  // Sorting by name gives up the code point order, yet lookups by code point must still find their
  // entries.
  l.SortByGlyphName();
  EXPECT_FALSE(l.SortedByCodepoint());
  for (int32_t cp : {0x41, 0x42, 0x1F600}) EXPECT_NE(l.GetItemByCodepoint(cp), nullptr) << cp;

  // With true the name of the existing entry is replaced; with false another entry is added. That
  // is why the count goes from 4 to 5 and not to 6.
  l.AddName(0x41, "Anew", true);
  EXPECT_EQ(l.GetGlyphName(0x41), "Anew");
  l.AddName(0x41, "Athird", false);
  EXPECT_EQ(l.GetCount(), 5);
}

TEST(GlyphNames, FilesFollowTheirByteOrderMark) {
  const std::string folder = test::MakeScratchFolder("glyphnames");
  const std::string utf16 = folder + "/utf16.dat";
  {
    std::ofstream out(utf16, std::ios::binary);
    const std::u16string text = u"00E4;adieresis\n0041;A\n";
    out << "\xFF\xFE";
    // Low byte first, to match the little-endian mark FF FE written before it.
    for (char16_t c : text) out << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
  }
  TGlyphNames l;
  l.LoadFromFile(utf16);
  EXPECT_EQ(l.GetGlyphName(0xE4), "adieresis");
  // Loading a missing file does not throw; it leaves the list empty, dropping what was loaded
  // before.
  l.LoadFromFile(folder + "/missing.dat");
  EXPECT_EQ(l.GetCount(), 0);

  // Added out of order, to show that the saved file is sorted by code point.
  l.AddName(0x42, "B", false);
  l.AddName(0x41, "A", false);
  l.AddName(0x43, "A", false);
  l.SaveToFile(folder + "/out.dat");
  EXPECT_EQ(ReadText(folder + "/out.dat"),
            "# Unicode - Postscript Name mapping\n# Based on Adobe Glyph List For New Fonts v1.1 located at\n"
            "# https://github.com/adobe-type-tools/agl-aglfn\n0041;A\n0042;B\n0043;A\n");
  // A dupe is a name used by several code points. A stands for 0x41 and 0x43, so both lines are
  // written and B is left out.
  l.SaveDupesToFile(folder + "/dupes.dat");
  EXPECT_EQ(ReadText(folder + "/dupes.dat"), "0041;A\n0043;A\n");
  TGlyphNames unique;
  unique.AddName(0x41, "A", false);
  unique.AddName(0x42, "B", false);
  unique.SaveDupesToFile(folder + "/nodupes.dat");
  EXPECT_EQ(ReadText(folder + "/nodupes.dat"), "No dupes!\n");

  // Overrides replace the name of a listed code point and add the others.
  {
    std::ofstream out(folder + "/override.dat", std::ios::binary);
    out << "0041;A.new\n0044;D\n";
  }
  unique.OverrideFromFile(folder + "/override.dat");
  // 0x41 is renamed in place and 0x44 is added, so two entries become three.
  EXPECT_EQ(unique.GetCount(), 3);
  EXPECT_EQ(unique.GetGlyphName(0x41), "A.new");
}

TEST(GlyphNames, SearchPartOfName) {
  TGlyphNames l;
  l.AddName(0x391, "Alpha", false);
  l.AddName(0x3B1, "alpha", false);
  l.AddName(0x41, "A", false);
  // The last argument is the code point to continue from, with -1 for a fresh search. The starting
  // point itself is not returned again, and the search does not wrap round, as the -1 after 0x3B1
  // shows.
  EXPECT_EQ(l.SearchPartOfName("Alp", true, false, false, -1), 0x391);
  EXPECT_EQ(l.SearchPartOfName("alp", true, false, false, 0x391), 0x3B1);
  EXPECT_EQ(l.SearchPartOfName("alp", true, false, false, 0x3B1), -1);
  EXPECT_EQ(l.SearchPartOfName("ALP", false, false, false, 0x391), 0x3B1);
  // With these flags the search runs down from 0x10000 and wants the whole name: it passes alpha
  // and Alpha, which merely contain the letter, and stops at A.
  EXPECT_EQ(l.SearchPartOfName("a", false, true, true, 0x10000), 0x41);
  EXPECT_EQ(l.SearchPartOfName("a", false, false, true, 0x41), -1);
  EXPECT_EQ(TGlyphNames().SearchPartOfName("a", false, false, false, -1), -1);
}

TEST(GlyphNames, CodePointRules) {
  EXPECT_EQ(ParseCodePoint("uni0041"), 65);
  EXPECT_EQ(ParseCodePoint("0x41"), 65);
  EXPECT_EQ(ParseCodePoint("$41"), 65);
  // Digits without a prefix are read as decimal, so 65 and $41 mean the same code point.
  EXPECT_EQ(ParseCodePoint("65"), 65);
  EXPECT_EQ(ParseCodePoint("u1f600"), 0x1F600);
  EXPECT_EQ(ParseCodePoint("uFFFE"), -1);
  EXPECT_EQ(ParseCodePoint("uniD800"), -1);
  EXPECT_EQ(ParseCodePoint("xyz"), -1);
  EXPECT_TRUE(IsNonCharacterOrSurrogate(0xFDD0));
  EXPECT_TRUE(IsNonCharacterOrSurrogate(0x10FFFF));
  // Values above 0x10FFFF count as non-characters too, so a caller needs no separate range check.
  EXPECT_TRUE(IsNonCharacterOrSurrogate(0x110000));
  EXPECT_FALSE(IsNonCharacterOrSurrogate(0xFFFD));
  // IsValidCodePoint is the looser test: it accepts the non-character 0xFFFF but refuses
  // surrogates.
  EXPECT_TRUE(IsValidCodePoint(0xFFFF));
  EXPECT_FALSE(IsValidCodePoint(0xDFFF));
  EXPECT_FALSE(IsExcludedCodePoint(0x41));
}

TEST_F(ProcessLists, GlyphNameToCodePointsRules) {
  struct Case {
    std::string name;
    bool ok;
    std::string codes;
  };
  // After uni come groups of exactly four digits, so seven or five digits fail; after u at least
  // four are needed, so u12 fails. Spaces around a name are ignored. uni00410xyz fails at its
  // second group, but the 65 of the first group stays in the list, so callers must check the
  // result before they use the codes.
  const Case cases[] = {{"uni00410042", true, "65,66"}, {"uni0041004", false, ""},  {"uniD800", false, ""},
                        {"u1F600", true, "128512"},     {"u12", false, ""},         {"uni1F600", false, ""},
                        {" A ", true, "65"},            {"uni00410xyz", false, "65"}, {"uniq", false, ""},
                        {"u110000", false, ""},         {"nosuchname", false, ""}};
  for (const auto& c : cases) {
    TIntegerList list;
    EXPECT_EQ(GlyphNameToCodePoints(c.name, list), c.ok) << c.name;
    EXPECT_EQ(list.ToCommaSeparated(), c.codes) << c.name;
  }
  // The single-value form refuses a name that stands for two code points instead of returning the
  // first.
  EXPECT_EQ(GlyphNameToCodePoint("uni00410042"), -1);
  EXPECT_EQ(GlyphNameToCodePoint("Aacute"), 0xC1);

  // The program's own list answers names the standard list does not know.
  auto suggested = std::make_unique<TGlyphNames>();
  suggested->AddName(0x0915, "ka-deva", false);
  SetSuggestedGlyphNames(std::move(suggested));
  EXPECT_EQ(GlyphNameToCodePoint("ka-deva"), 0x0915);
}

TEST_F(ProcessLists, InstalledListsAreSortedOnceAtLoad) {
  ASSERT_NE(StandardGlyphNames(), nullptr);
  EXPECT_TRUE(StandardGlyphNames()->SortedByCodepoint());
  // For a code point with several names the name for new fonts comes first.
  EXPECT_EQ(GetStandardGlyphName(0x0110), "Dcroat");
  EXPECT_EQ(GetStandardGlyphName(0x200C), "zerowidthnonjoiner");
  // The older name still leads to its code point, although the reverse lookup answers Dcroat.
  EXPECT_EQ(GetStandardGlyphNameUnicode("Dslash"), 0x0110);
  EXPECT_EQ(GetNewGlyphNameForLegacy("Dslash"), "Dcroat");
  EXPECT_EQ(GetNewGlyphNameForLegacy("A"), "");

  // 0 and 13 have fixed names that need no program list.
  EXPECT_EQ(GetListedGlyphName(0), ".null");
  EXPECT_EQ(GetListedGlyphName(13), "nonmarkingreturn");
  EXPECT_EQ(GetListedGlyphName(0x41), "");  // no program list installed
  EXPECT_EQ(GetGlyphNameForCodePoint(0x41, "fallback"), "fallback");
  auto suggested = std::make_unique<TGlyphNames>();
  // Added in descending order, so that the check below shows that installing the list sorts it.
  suggested->AddName(0x42, "B", false);
  suggested->AddName(0x41, "A", false);
  SetSuggestedGlyphNames(std::move(suggested));
  EXPECT_TRUE(SuggestedGlyphNames()->SortedByCodepoint());
  EXPECT_EQ(GetListedGlyphName(0x41), "A");
  // The fixed names win over the caller's fallback, and 10 shares the name of 13. For other code
  // points the order is the program list, then the fallback, then a name built from the code when
  // the fallback is empty.
  EXPECT_EQ(GetGlyphNameForCodePoint(10, "x"), "nonmarkingreturn");
  EXPECT_EQ(GetGlyphNameForCodePoint(0x41, "x"), "A");
  EXPECT_EQ(GetGlyphNameForCodePoint(0x43, "x"), "x");
  EXPECT_EQ(GetGlyphNameForCodePoint(0x43, ""), "u0043");
}

TEST(GlyphNames, LegacyList) {
  TLegacyGlyphNameList l;
  l.LoadFromText("# c\nnew;old\nlonely\nnewer;old\n");
  // A line holds the new name, then the old one. The line without a semicolon is skipped; a
  // repeated old name is kept, but the first entry answers.
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetNewGlyphName("old"), "new");
  EXPECT_EQ(l.GetNewGlyphName("new"), "");
}

TEST(GlyphNames, ShippedFilesMatchTheBuiltInCopies) {
  EXPECT_EQ(ReadText(std::string(VF_SOURCE_DIR) + "/data/glyphlist.dat"), BuiltInStandardGlyphList);
  EXPECT_EQ(ReadText(std::string(VF_SOURCE_DIR) + "/data/glyphnameslegacy.dat"), BuiltInLegacyGlyphList);
}

// Every name of the Adobe Glyph List and of the list for new fonts, with what
// fontTools' agl.toUnicode makes of it.
TEST_F(ProcessLists, AgreesWithFontToolsOverTheAdobeLists) {
  std::istringstream in(ReadText(test::FixturePath("agl_tounicode.txt")));
  std::string line;
  int single = 0, sequences = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    const std::string name = line.substr(0, semi);
    std::string expected;
    std::istringstream codes(line.substr(semi + 1));
    // The fixture gives hexadecimal codes separated by spaces. They are rewritten as decimals with
    // commas, the form ToCommaSeparated returns, so 0041 0042 becomes 65,66.
    for (std::string hex; codes >> hex;) expected += (expected.empty() ? "" : ",") + std::to_string(std::stoi(hex, nullptr, 16));
    TIntegerList list;
    const bool ok = GlyphNameToCodePoints(name, list);
    if (expected.find(',') == std::string::npos) {
      ++single;
      EXPECT_TRUE(ok) << name;
      EXPECT_EQ(list.ToCommaSeparated(), expected) << name;
    } else {
      // Names of character sequences: the list holds one code point per name,
      // so these are not listed and stand for nothing.
      ++sequences;
      EXPECT_FALSE(ok) << name;
    }
  }
  // The exact counts catch a missing or shortened fixture, with which the loop would check little
  // or nothing and still pass.
  EXPECT_EQ(single, 4200);
  EXPECT_EQ(sequences, 81);
}

}  // namespace
}  // namespace vf
