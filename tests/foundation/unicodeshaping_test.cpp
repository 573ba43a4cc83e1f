/*
 * Tests the readers for mirrored pairs and Arabic joining types, the process-wide reference
 * tables, and the reader that turns bytes into lines of UTF-8. The parsers get short lists that
 * mix good and bad lines, then real files or a missing one. The reference tables are shared state
 * that each load replaces, so each test that reads them first calls LoadUnicodeReferenceData, and
 * a test added here must do the same.
 */
#include "foundation/unicodeshaping.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "foundation/textlines.h"
#include "foundation/unicodereferencedata.h"
#include "unicodetestdata.h"

namespace vf {
namespace {

TEST(UnicodeOMPL, ParsesMirroringLines) {
  TUnicodeOMPL pairs;
  pairs.LoadFromLines({"# comment", "0029; 0028 # RIGHT PARENTHESIS", "0028; 0029 # LEFT PARENTHESIS", "; 0041",
                       "0041; XYZ", "003C;003E", "nothing"});
  // Seven lines give three pairs. Text after '#' is ignored and the blank after ';' is optional; a
  // line needs two readable code points, so "; 0041", "0041; XYZ" and "nothing" are dropped.
  EXPECT_EQ(pairs.Count(), 3);
  int64_t mirror = 0;
  EXPECT_TRUE(pairs.Exists(0x28, mirror));
  EXPECT_EQ(mirror, 0x29);
  EXPECT_TRUE(pairs.Exists(0x3C, mirror));
  EXPECT_EQ(mirror, 0x3E);
  EXPECT_FALSE(pairs.Exists(0x41, mirror));
  EXPECT_FALSE(TUnicodeOMPL().Exists(0x28, mirror));
}

TEST(UnicodeOMPL, ReadsTheDatabaseMirroringFile) {
  TUnicodeOMPL pairs;
  pairs.LoadFromFile(test::UnicodeDataFolder() + "/BidiMirroring.txt");
  EXPECT_GT(pairs.Count(), 300);
  int64_t mirror = 0;
  EXPECT_TRUE(pairs.Exists(0x226A, mirror));  // MUCH LESS-THAN
  EXPECT_EQ(mirror, 0x226B);
  EXPECT_TRUE(pairs.Exists(0xFF63, mirror));
  EXPECT_EQ(mirror, 0xFF62);
}

TEST(ArabicShaping, ParsesJoiningTypes) {
  using enum TOpenTypeJoiningTypes;
  TUnicodeArabicShapingEntries entries;
  entries.LoadFromLines({"# comment", "0628; BEH; D; BEH", "0627; ALEF; R; ALEF", "200D; ZWJ; C; No_Joining_Group",
                         "0640; TATWEEL; C; No_Joining_Group", "06D5; AE; X; TEH MARBUTA", "ZZZZ; BAD; D; X",
                         " 0629; LEADING BLANK; R; X", "0621; HAMZA; U; No_Joining_Group", "0600; NUMBER SIGN"});
  // Ten lines go in, so besides the comment exactly one is dropped.
  EXPECT_EQ(entries.Count(), 8);  // a line without a joining type counts as undefined
  EXPECT_EQ(entries.GetArabicShapingEntry(0x628), OTJTDualJoining);
  EXPECT_EQ(entries.GetArabicShapingEntry(0x627), OTJTRightJoining);
  EXPECT_EQ(entries.GetArabicShapingEntry(0x640), OTJTJoinCausing);
  EXPECT_EQ(entries.GetArabicShapingEntry(0x621), OTJTNonJoining);
  // The unknown type letter X gives the same answer as a code point that is not listed, so
  // OTJTUndefined does not tell the two apart.
  EXPECT_EQ(entries.GetArabicShapingEntry(0x6D5), OTJTUndefined);
  EXPECT_EQ(entries.GetArabicShapingEntry(0x41), OTJTUndefined);
  // A missing file raises no exception and clears the entries loaded before.
  entries.LoadFromFile("/nonexistent/ArabicShaping.txt");
  EXPECT_EQ(entries.Count(), 0);
}

TEST(ReferenceData, LoadsTheUnicodeFolder) {
  LoadUnicodeReferenceData(test::UnicodeDataFolder());
  EXPECT_EQ(UnicodeNames().GetUnicode(0x41), "LATIN CAPITAL LETTER A");
  EXPECT_EQ(UnicodeBlocks().GetUnicodeBlock(0x3B1)->BlockName, "Greek and Coptic");
  // The block has 128 code points; 95 is what remains without its 33 control characters, that is
  // 0x20 to 0x7E.
  EXPECT_EQ(UnicodeBlocks().GetUnicodeBlock(0x41)->Size, 95);
  EXPECT_TRUE(UnicodePlanes().PlaneExists(0));
  EXPECT_TRUE(UnicodePlanes().PlaneExists(16));
  EXPECT_EQ(ArabicShapingEntries().GetArabicShapingEntry(0x628), TOpenTypeJoiningTypes::OTJTDualJoining);
  // This code point needs more than 16 bits, so a narrowed key would miss it.
  EXPECT_EQ(ArabicShapingEntries().GetArabicShapingEntry(0x1E900), TOpenTypeJoiningTypes::OTJTDualJoining);
  EXPECT_TRUE(IsInvisibleCodePoint(0x2066));
}

TEST(ReferenceData, MissingFilesLeaveTheObjectsEmpty) {
  LoadUnicodeReferenceData("/nonexistent/Unicode");
  EXPECT_EQ(UnicodeNames().Count(), 0);
  EXPECT_EQ(UnicodeBlocks().Count(), 0);
  EXPECT_EQ(UnicodePlanes().Count(), 0);
  EXPECT_EQ(ArabicShapingEntries().Count(), 0);
  EXPECT_EQ(UnicodeNames().GetCharacterDescription(0x41, false), "");
}

TEST(TextLines, EncodingsAndLineBreaks) {
  auto lines = [](const std::string& aBytes, TTextDefaultEncoding aDefault = TTextDefaultEncoding::tdeAnsi) {
    TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    return ReadTextLines(s, aDefault);
  };
  using TLines = std::vector<std::string>;
  EXPECT_EQ(lines("a\nb\r\nc\rd"), (TLines{"a", "b", "c", "d"}));
  // A break at the end closes the last line and does not open an empty one, while two breaks in a
  // row do give an empty line.
  EXPECT_EQ(lines("a\n\nb\n"), (TLines{"a", "", "b"}));
  EXPECT_EQ(lines(""), TLines{});
  EXPECT_EQ(lines("\xEF\xBB\xBF\xC3\xA9\n"), TLines{"\xC3\xA9"});
  // The explicit length keeps the zero bytes, and the literal is split because "\xFEA" would be
  // read as one escape. The mark FF FE selects little-endian UTF-16, and E9 00 comes out as C3 A9.
  EXPECT_EQ(lines(std::string("\xFF\xFE" "A\0\xE9\0", 6)), TLines{"A\xC3\xA9"});
  EXPECT_EQ(lines(std::string("\xFE\xFF\0A\0\xE9", 6)), TLines{"A\xC3\xA9"});
  EXPECT_EQ(lines("\x80\xE9"), TLines{"\xE2\x82\xAC\xC3\xA9"});  // Windows-1252 without a mark
  // The default encoding counts only where no byte order mark is present; read as Windows-1252,
  // these two bytes would become two characters.
  EXPECT_EQ(lines("\xC3\xA9", TTextDefaultEncoding::tdeUtf8), TLines{"\xC3\xA9"});
}

// The one-string form is the lines, each ended by LF.
TEST(TextLines, WithLineFeedsIsTheLinesJoined) {
  // "\r\r\n\r" holds a CR, a CRLF and a CR, so it must give three empty lines and not four.
  for (const std::string& bytes :
       {std::string("a\nb\r\nc\rd"), std::string("a\n\nb\n"), std::string(""), std::string("\n"), std::string("\r\r\n\r"),
        std::string("x\r"), std::string("\xEF\xBB\xBF\xC3\xA9\r\n"), std::string("\xFF\xFE" "A\0\r\0\n\0\xE9\0", 10),
        std::string("\x80\xE9\r")}) {
    for (const TTextDefaultEncoding encoding : {TTextDefaultEncoding::tdeAnsi, TTextDefaultEncoding::tdeUtf8}) {
      TReadOnlyMemoryStream forLines(bytes.data(), static_cast<int64_t>(bytes.size()));
      std::string joined;
      for (const std::string& line : ReadTextLines(forLines, encoding)) joined.append(line).push_back('\n');
      // Reading uses up a stream, so the second form needs one of its own over the same bytes.
      TReadOnlyMemoryStream forText(bytes.data(), static_cast<int64_t>(bytes.size()));
      EXPECT_EQ(ReadTextWithLineFeeds(forText, encoding), joined) << bytes;
    }
  }
}

}  // namespace
}  // namespace vf
