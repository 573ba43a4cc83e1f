/*
 * Compares code page conversion with Python's codecs over the whole 16-bit range, then pins chosen
 * characters and UTF-8 texts. For each code page the script prints one list of 2 * 65536 numbers:
 * the first half holds the character for each code, the second the code for each character. The
 * test reads that list once and walks each half against the matching conversion function. The
 * later tests need no Python and fix the results for bad codes, unknown pages and lone lead bytes.
 */
#include "foundation/codepages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/peers.h"

namespace vf {
namespace {

// Python's codecs carry the Windows tables: for every 1- and 2-byte code the
// decoded character (-1: invalid), then for every BMP character the encoded
// code (-1: not representable).
const char* kPythonTables = R"(
import sys
codec = sys.argv[1]
def code_bytes(c):
    return bytes([c]) if c < 256 else bytes([c >> 8, c & 255])
out = []
for c in range(65536):
    try:
        s = code_bytes(c).decode(codec)
        out.append(ord(s) if len(s) == 1 and ord(s) < 0x10000 else -1)
    except UnicodeDecodeError:
        out.append(-1)
for c in range(65536):
    if 0xD800 <= c < 0xE000:
        out.append(-1)
        continue
    try:
        b = chr(c).encode(codec)
        out.append(b[0] if len(b) == 1 else (b[0] * 256 + b[1] if len(b) == 2 else -1))
    except UnicodeEncodeError:
        out.append(-1)
print(" ".join(map(str, out)))
)";

// Codec goes to Python as the script's argument and also becomes the test's name suffix, so it has
// to be unique and hold only letters, digits and underscores.
struct TCodePageCase {
  int32_t CodePage;
  const char* Codec;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCodePageCase.
void PrintTo(const TCodePageCase& c, std::ostream* os) { *os << c.Codec; }

class CodePageAgainstPython : public ::testing::TestWithParam<TCodePageCase> {};

TEST_P(CodePageAgainstPython, WholeRangeAgrees) {
  const auto [codePage, codec] = GetParam();
  const auto py = test::RunPython(kPythonTables, {codec});
  // A codec name Python does not know raises LookupError, which the script does not catch, so it
  // ends here with Python's error text.
  ASSERT_EQ(py.ExitCode, 0) << py.Errors;
  std::istringstream in(py.Output);
  std::vector<int32_t> expected;
  for (int32_t v; in >> v;) expected.push_back(v);
  // Guards the unchecked indexing below, whose highest index is 65536 + 65535; short output stops
  // the test here.
  ASSERT_EQ(expected.size(), 2u * 65536u);
  int decodeMismatches = 0, encodeMismatches = 0;
  for (int32_t code = 0; code < 65536; ++code) {
    const int32_t got = CodePageCharToUnicode(code, codePage);
    // The count rises on every mismatch, but only the first five are printed, so a wrong table
    // does not flood the log.
    if (got != expected[static_cast<size_t>(code)] && ++decodeMismatches <= 5)
      ADD_FAILURE() << "decode " << std::hex << code << ": " << got << " expected " << expected[static_cast<size_t>(code)];
  }
  for (int32_t c = 0; c < 65536; ++c) {
    // The script writes -1 for surrogates without asking the codec. They are left out because
    // UnicodeToCodePageChar returns -1 for them, not the '?' expected for other characters without
    // a code.
    if (c >= 0xD800 && c < 0xE000) continue;
    const int32_t want = expected[65536u + static_cast<size_t>(c)];
    const int32_t got = UnicodeToCodePageChar(c, codePage);
    // Python's -1 for a character the page lacks corresponds to '?' here, so U+4E00 in 1252 is
    // expected as '?'.
    if (got != (want < 0 ? '?' : want) && ++encodeMismatches <= 5)
      ADD_FAILURE() << "encode U+" << std::hex << c << ": " << got << " expected " << want;
  }
  EXPECT_EQ(decodeMismatches, 0);
  EXPECT_EQ(encodeMismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageAgainstPython,
                         ::testing::Values(TCodePageCase{1252, "cp1252"}, TCodePageCase{932, "cp932"},
                                           TCodePageCase{936, "cp936"}, TCodePageCase{949, "cp949"},
                                           TCodePageCase{950, "cp950"}, TCodePageCase{cpMacintoshRoman, "mac_roman"},
                                           TCodePageCase{1250, "cp1250"}, TCodePageCase{1255, "cp1255"},
                                           TCodePageCase{1258, "cp1258"}, TCodePageCase{874, "cp874"},
                                           TCodePageCase{1361, "johab"}),
                         [](const auto& info) { return std::string(info.param.Codec); });

TEST(CodePages, SingleCharacters) {
  struct TCase {
    int64_t Code;
    int32_t CodePage;
    int32_t Unicode;
  };
  // The -1 rows are a lead byte alone, a negative code, a two-byte code in a single-byte page, an
  // unknown page and a code above 0xFFFF.
  for (const TCase& c : std::vector<TCase>{{0xA4, 1252, 0xA4}, {0x80, 1252, 0x20AC}, {0x8140, 932, 0x3000},
                                            {0x81, 932, -1}, {-1, 1252, -1}, {0x4142, 1252, -1},
                                            {0x41, 99999, -1}, {0x10000, 932, -1}})
    EXPECT_EQ(CodePageCharToUnicode(c.Code, c.CodePage), c.Unicode) << std::hex << c.Code << " in " << std::dec << c.CodePage;
  EXPECT_EQ(UnicodeToCodePageChar(0x20AC, 1252), 0x80);
  EXPECT_EQ(UnicodeToCodePageChar(0x3000, 932), 0x8140);
  // A character missing from a known page gives '?', while an unknown page or a surrogate gives
  // -1.
  EXPECT_EQ(UnicodeToCodePageChar(0x4E00, 1252), '?');
  EXPECT_EQ(UnicodeToCodePageChar(0x41, 99999), -1);
  EXPECT_EQ(UnicodeToCodePageChar(0xD800, 1252), -1);
}

TEST(CodePages, Texts) {
  // The literal is split because A is a hex digit and would otherwise be read as part of the \xAC
  // escape.
  EXPECT_EQ(EncodeToCodePage("\xE2\x82\xAC" "A", 1252), "\xE2\x82\xAC" "A");
  // The Shift-JIS bytes 93 FA of U+65E5, each read back as a Windows-1252 character.
  EXPECT_EQ(EncodeToCodePage("\xE6\x97\xA5", 932), "\xE2\x80\x9C\xC3\xBA");
  EXPECT_EQ(EncodeToCodePage("\xE6\x97\xA5", 99999), "");
  // Decoding takes characters up to U+00FF as bytes ...
  EXPECT_EQ(DecodeFromCodePage("\xC2\x93\xC3\xBA", 932), "\xE6\x97\xA5");
  // U+00AF and V (0x56) act as the bytes AF 56, the code of U+75BA in 936.
  EXPECT_EQ(DecodeFromCodePage("\xC2\xAF" "V", 936), "\xE7\x96\xBA");
  // ... and, when the text starts above U+00FF, those characters as byte pairs.
  EXPECT_EQ(DecodeFromCodePage("\xEA\xBD\x96", 936), "\xE7\x96\xBA");
  EXPECT_EQ(DecodeFromCodePage(EncodeToCodePage("abc", 949), 949), "abc");
  EXPECT_EQ(DecodeFromCodePage("", 932), "");
  EXPECT_EQ(DecodeFromCodePage("\xC2\x81", 932), "");  // a lone lead byte does not decode
}

}  // namespace
}  // namespace vf
