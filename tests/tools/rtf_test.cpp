// The RTF writer: the document of a text byte for byte, escapes unit by
// unit, a font name that cannot inject control words, and unrtf reading our
// documents back to the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/rtf.h"

namespace vf {
namespace {

TEST(Rtf, TheEuroInArialGivesTheWholeDocument) {
  EXPECT_EQ(TextToRtf("\u20AC", "Arial", {}, 12, false, false),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
            "\\pard\\f0\\fs24 \\u8364\\'3f}");
}

// Units up to U+00FF that need escaping go out as two hex digits, the tab and U+007F included.
// Above that the unit is a signed 16-bit decimal, so U+FFFF becomes -1 and U+D83D becomes 55357 -
// 65536 = -10179.
TEST(Rtf, EachCodeUnitIsEscaped) {
  const struct {
    char16_t Unit;
    const char* Escaped;
  } cases[] = {
      {u'\\', "\\\\"}, {u'{', "\\{"},         {u'}', "\\}"},          {u'\t', "\\'09"},     {u'\x7F', "\\'7f"},
      {u'\xE9', "\\'e9"}, {u'A', "A"},        {u' ', " "},            {u'\x100', "\\u256\\'3f"},
      {u'\xFFFF', "\\u-1\\'3f"}, {u'\xD83D', "\\u-10179\\'3f"}, {u'\x20AC', "\\u8364\\'3f"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfEscapeChar(c.Unit), c.Escaped) << static_cast<int>(c.Unit);
  // A character beyond the BMP is two escapes.
  EXPECT_EQ(RtfEscapeText("\U0001F600"), "\\u-10179\\'3f\\u-8704\\'3f");
}

// Style, font and size codes are repeated for each paragraph that has text, while an empty one
// gives a bare \par. CR LF counts as one break, but two CRs make an empty line between them. An
// empty text needs no font entry unless the symbol charset is asked for. The symbol case holds
// U+F001, written as 61441 - 65536 = -4095.
TEST(Rtf, StylesSizesParagraphsAndCharsets) {
  const struct {
    const char* Name;
    const char* Text;
    TFontStyles Style;
    bool Symbol, ParagraphAfterLast;
    const char* Fonts;
    const char* Body;
  } cases[] = {
      {"bold italic, twice", "a\nb", {TFontStyle::fsBold, TFontStyle::fsItalic}, false, false,
       "{\\f0\\fnil\\fcharset0 F;}", "\\b\\i\\f0\\fs24 a\\par\r\n\\b\\i\\f0\\fs24 b"},
      {"italic only", "a", {TFontStyle::fsItalic}, false, false, "{\\f0\\fnil\\fcharset0 F;}", "\\i\\f0\\fs24 a"},
      {"two lines, a paragraph after the last", "a\r\nb", {}, false, true, "{\\f0\\fnil\\fcharset0 F;}",
       "\\f0\\fs24 a\\par\r\n\\f0\\fs24 b\\par\r\n"},
      {"an empty line keeps its paragraph", "a\r\rb", {}, false, false, "{\\f0\\fnil\\fcharset0 F;}",
       "\\f0\\fs24 a\\par\r\n\\par\r\n\\f0\\fs24 b"},
      {"empty", "", {}, false, false, "", ""},
      {"empty, symbol charset", "", {}, true, false, "{\\f0\\fnil\\fcharset2 F;}", ""},
      {"symbol charset", "\xEF\x80\x81", {}, true, false, "{\\f0\\fnil\\fcharset2 F;}", "\\f0\\fs24 \\u-4095\\'3f"},
  };
  for (const auto& c : cases) {
    const std::string expected = std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl") + c.Fonts + "}\r\n\\pard" +
                                 c.Body + "}";
    EXPECT_EQ(TextToRtf(c.Text, "F", c.Style, 12, c.Symbol, c.ParagraphAfterLast), expected) << c.Name;
  }
  EXPECT_NE(TextToRtf("x", "F", {}, 7, false, false).find("\\fs14 x"), std::string::npos);
}

// Asking again for charset 0 must return entry 0 and not grow the list, because the ids are what
// \f refers to. A fresh block has font id -1, so its code holds \fs20 without any \f.
TEST(Rtf, TheFontListFindsTheLastOfACharsetOrAddsOne) {
  TRtfFontInfoList fonts;
  EXPECT_EQ(fonts.ForceFont(0).fFontInfoId, 0);
  EXPECT_EQ(fonts.ForceFont(2).fFontInfoId, 1);
  EXPECT_EQ(fonts.ForceFont(0).fFontInfoId, 0);
  EXPECT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.ToRtfCode("N"), "{\\f0\\fnil\\fcharset0 N;}{\\f1\\fnil\\fcharset2 N;}");
  EXPECT_EQ(TRtfFontInfoItem().fCharset, 1);
  EXPECT_EQ(TRtfTextBlock().fFontInfoId, -1);
  TRtfTextBlocks blocks;
  blocks.Add().fText = "t";
  EXPECT_EQ(blocks.ToRtfCode({TFontStyle::fsBold}, 10), "\\b\\fs20 t");
}

// A family name with braces and backslashes stays a name: the document is
// ASCII and the font table holds exactly one entry.
TEST(Rtf, AFontNameCannotAddControlWords) {
  const std::string document =
      TextToRtf("x", "Evil}{\\object\\objdata 00}\\par Caf\u00E9 \u4E2D", {}, 12, false, false);
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
  // the comparison.
  EXPECT_TRUE(std::all_of(document.begin(), document.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(document.find("{\\f0\\fnil\\fcharset0 Evil\\}\\{\\\\object\\\\objdata 00\\}\\\\par Caf\\'e9 \\u20013\\'3f;}"),
            std::string::npos)
      << document;
  int depth = 0, deepest = 0;
  for (size_t i = 0; i < document.size(); ++i) {
    // A backslash takes the next character with it, so escaped braces in the name don't count as
    // groups.
    if (document[i] == '\\') {
      ++i;
      continue;
    }
    if (document[i] == '{') deepest = std::max(deepest, ++depth);
    if (document[i] == '}') --depth;
  }
  // Back at zero, so each group opened is also closed.
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(deepest, 3);  // document, font table, one font
}

TEST(Rtf, UnrtfReadsTheTextBack) {
  const std::string folder = test::MakeScratchFolder("rtf-unrtf");
  // The cases cover a character outside Latin-1, braces and backslashes in the text itself, and a
  // font name that would close its group early if left unescaped.
  const struct {
    const char* Text;
    const char* Font;
    const char* Read;
  } cases[] = {
      {"\u20AC", "Arial", "\u20AC"},
      {"caf\u00E9 {x} a\\b", "DejaVu Sans", "caf\u00E9 {x} a\\b"},
      {"two\nlines \u0394", "Some}Font\\", "two\nlines \u0394"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Numbered names keep each case's document in the scratch folder.
    const std::string file = folder + "/" + std::to_string(n++) + ".rtf";
    test::WriteFileText(file, TextToRtf(c.Text, c.Font, {TFontStyle::fsBold}, 12, false, false));
    const test::TProcessResult read = test::UnrtfText(file);
    ASSERT_EQ(read.ExitCode, 0) << read.Errors;
    EXPECT_EQ(read.Output, c.Read) << c.Text;
  }
}

}  // namespace
}  // namespace vf
