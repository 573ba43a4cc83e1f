/*
 * Fixes how code points, numbers, characters and four-letter tags turn into text and back. The
 * notation and the user's decimal separator are shared settings that the conversions read, so
 * tests that change them also put them back. Rejected input is checked along with accepted input,
 * since it shows up in different ways: -1, an empty text, a default, false or an exception.
 */
#include "foundation/codepointnotation.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {
namespace {

// Restores the dollar notation after each test, even a failed one, so that the last notation set
// does not reach later tests.
class Notation : public ::testing::Test {
protected:
  void TearDown() override { SetCurrentCodePointNotation(cpnDollarHex); }
};

TEST_F(Notation, CodePointTextInEveryNotation) {
  // Hex digits are padded to an even count: 65 gives 41 and 0x1F600 gives 01F600. Decimal is not
  // padded.
  struct {
    uint8_t notation;
    int64_t cp;
    const char* text;
  } cases[] = {
      {cpnDollarHex, 65, "$41"},     {cpnDollarHex, 0x20AC, "$20AC"}, {cpnDollarHex, 0x1F600, "$01F600"},
      {cpnZeroXHex, 65, "0x41"},     {cpnBareHex, 65, "41"},          {cpnDecimal, 65, "65"},
      {cpnBareHex, 0x10FFFF, "10FFFF"}, {cpnDecimal, 0x1F600, "128512"},
  };
  for (const auto& c : cases) {
    SetCurrentCodePointNotation(c.notation);
    EXPECT_EQ(CodePointToStr(c.cp), c.text);
    EXPECT_EQ(CodePointFromStr(c.text), c.cp) << c.text;  // reads back in its own notation
  }
  // A range whose ends are equal is written as a single code point.
  SetCurrentCodePointNotation(cpnBareHex);
  EXPECT_EQ(CodePointRangeToStr(65, 90), "41-5A");
  EXPECT_EQ(CodePointRangeToStr(65, 65), "41");
}

TEST_F(Notation, ParsingTypedCodePoints) {
  // A $ or 0x prefix overrides the current notation, so 0x41 is 65 even in decimal; without one,
  // 0041 in decimal is 41 and 20AC fails. Outer spaces are ignored.
  struct {
    uint8_t notation;
    const char* text;
    int32_t cp;
  } cases[] = {
      {cpnBareHex, "20AC", 0x20AC}, {cpnBareHex, "$20AC", 0x20AC}, {cpnDecimal, "20AC", -1},
      {cpnDecimal, "0041", 41},     {cpnDecimal, "0x41", 65},      {cpnDollarHex, "0x41", 65},
      {cpnBareHex, "0x41", 65},     {cpnDecimal, "", -1},          {cpnBareHex, "", -1},
      {cpnDollarHex, " $41 ", 65},  {cpnBareHex, "zz", -1},
  };
  for (const auto& c : cases) {
    SetCurrentCodePointNotation(c.notation);
    EXPECT_EQ(CodePointFromStr(c.text), c.cp) << c.text << " in notation " << int(c.notation);
  }
}

TEST(NumberText, FilesUseADotWhateverTheLocale) {
  // Changes the shared settings until the dot is put back below. The checks in between are
  // EXPECTs, which do not leave the test early, so the reset is still reached when one fails.
  UserFormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(FormatFloatDotSep(1.5), "1.5");
  EXPECT_EQ(FormatFloatDotSep(2), "2");
  // Negative zero loses its sign.
  EXPECT_EQ(FormatFloatDotSep(-0.0), "0");
  // With false the value is rounded to two decimals; with true all its digits stay.
  EXPECT_EQ(FormatFloatUser(false, 1.23456), "1,23");
  EXPECT_EQ(FormatFloatUser(true, 1.23456), "1,23456");
  double v = 0;
  EXPECT_TRUE(TryTextToFloatUser("2,5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(TryTextToFloatUser("2.5", v));
  UserFormatSettings().DecimalSeparator = '.';
  EXPECT_TRUE(TryTextToFloatDotSep(" 0.25 ", v));
  EXPECT_EQ(v, 0.25);
  EXPECT_EQ(TextToFloatDefDotSep("x", 3), 3);
  EXPECT_THROW(TextToFloatDotSep("1,5"), EConvertError);
  EXPECT_EQ(NonNegativeIntToStr(-1), "");
  EXPECT_EQ(NonNegativeIntToStr(12), "12");
}

TEST(TextHelpers, PrintableTextAndCharacters) {
  EXPECT_EQ(CharsToPrintableText(u"A\t\tB\n"), "A B");
  // 0x1F600 - 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(Utf8ToUtf16(CodePointToChar(false, 0x1F600)), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(HighSurrogate(0x1F600), 0xD83D);
  EXPECT_EQ(LowSurrogate(0x1F600), 0xDE00);
  EXPECT_EQ(CodePointToChar(false, -1), " ");
  // With true, 0xF041 comes out as the character 0x41, while 0xF0A9 yields no text.
  EXPECT_EQ(CodePointToChar(true, 0xF041), "A");
  EXPECT_EQ(CodePointToChar(true, 0xF0A9), "");
  EXPECT_TRUE(StrContains("Hello", "ELL", false));
  EXPECT_FALSE(StrContains("Hello", "ELL", true));
  EXPECT_TRUE(StrContains("\xC3\xA9t\xC3\xA9", "\xC3\x89T", false));  // été contains ÉT
}

TEST(TextHelpers, TagText) {
  EXPECT_FALSE(IsValidTagText(""));
  EXPECT_FALSE(IsValidTagText("    "));
  EXPECT_FALSE(IsValidTagText("abcde"));
  EXPECT_FALSE(IsValidTagText("caf\xC3\xA9"));
  uint32_t tag = 0;
  ASSERT_TRUE(TryTagFromText("liga", tag));
  // The first character sits in the lowest byte, and a shorter tag is filled up with spaces.
  EXPECT_EQ(tag, uint32_t('l' | 'i' << 8 | 'g' << 16 | 'a' << 24));
  ASSERT_TRUE(TryTagFromText("ss1", tag));
  EXPECT_EQ(tag, uint32_t('s' | 's' << 8 | '1' << 16 | ' ' << 24));
  // The 5 is a marker: a failed parse must leave the caller's value alone.
  tag = 5;
  EXPECT_FALSE(TryTagFromText("", tag));
  EXPECT_EQ(tag, 5u);
}

}  // namespace
}  // namespace vf
