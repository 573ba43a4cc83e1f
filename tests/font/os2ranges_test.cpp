/*
 * Checks how the OS/2 code page and Unicode range bits are calculated from a font's character map.
 * The first tests build tiny fonts with TMapFont, where it matters which characters are mapped and
 * whether to glyph 0. The later ones replay real character maps: CheckFonts runs a Python peer,
 * feeds its output into a TMapFont and compares the resulting words. Tests on the UnicodeRanges
 * fixture or its aliases use process-wide Unicode data that lives for one suite.
 */
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "font/codepages.h"
#include "font/codepagetables.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/unicodereferencedata.h"
#include "support/fixtures.h"
#include "support/fontfiles.h"
#include "support/peers.h"

namespace vf {
namespace {

// The program's Unicode blocks and character data, which tell the defined
// characters of a range, for the tests of one suite.
class UnicodeRanges : public testing::Test {
protected:
  static void SetUpTestSuite() { LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode"); }
  // The other tests run without the data, as before.
  static void TearDownTestSuite() { LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; }); }
};
using OS2RangeFonts = UnicodeRanges;
using CodePageRanges = UnicodeRanges;

// A font of .notdef and one glyph "g" (index 1), with the given code points
// on glyph 1 and those of aOnNotdef on glyph 0.
struct TMapFont {
  explicit TMapFont(const std::vector<int32_t>& aCodepoints, const std::vector<int32_t>& aOnNotdef = {},
                    bool aSymbol = false) {
    Font.BeginUpdate();
    Font.AddGlyph()->SetName(".notdef");
    Font.AddGlyph()->SetName("g");
    if (aSymbol) Font.SetIsSymbol(true);
    for (int32_t c : aCodepoints) Font.AddCharacter(c, 1);
    for (int32_t c : aOnNotdef) Font.AddCharacter(c, 0);
    Font.EndUpdate(false);
  }
  TFontContainer Font;
};

// The counted characters of a table: those outside code page 1252.
std::vector<int32_t> Counted(const std::string& aTable) {
  TCodePageList list;
  list.LoadFromText(CodePageTableText(aTable));
  std::vector<int32_t> values;
  for (int32_t i = 0; i < list.Count(); ++i) values.push_back(static_cast<int32_t>(list.GetUnicodeValue(i)));
  return values;
}

std::vector<int32_t> Range(int32_t aFirst, int32_t aLast) {
  std::vector<int32_t> r;
  for (int32_t c = aFirst; c <= aLast; ++c) r.push_back(c);
  return r;
}

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CodePages, ListParsingKeepsPrintableCharactersOutsideLatin1) {
  TCodePageList list;
  // Two lines survive: 0x0410, where the third field is ignored, and 0x0412, despite its carriage
  // return. The others fall to the comment sign, a character in code page 1252, an empty or
  // missing field, a value that is not hexadecimal, or the private use character 0xE000.
  list.LoadFromText("# comment;0x0410\n0x41;0x0041\n0x80;0x20AC\n0xC0;0x0410;Acyr\n;0x0411\nbad\n"
                    "0xC1;zz\n0xC2;0xE000\n0xC3;0x0412\r\n");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.HasUnicodeValue(0x0410));
  EXPECT_TRUE(list.HasUnicodeValue(0x0412));
  // Without the filter 0x0041 counts, yet the control character 0x001F still does not. A count of
  // 1 also shows that a load replaces the two earlier entries.
  list.SetIgnoreLatin1(false);
  list.LoadFromText("0x41;0x0041\n0x1F;0x001F\n");
  EXPECT_EQ(list.Count(), 1);
  list.LoadFromFile("/nonexistent/table.dat");
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CodePageRanges, ThresholdOfASmallTableAndTheLatin1OnlyFont) {
  const std::vector<int32_t> turkish = Counted("MSWC1254");
  ASSERT_EQ(turkish.size(), 6u);
  const uint32_t current = (1u << 17) | (1u << 21);
  const std::vector<int32_t> latin = Join(Range(0x20, 0x7E), Range(0xA0, 0xFF));
  // The threshold lies between 4 of 6 characters (67 percent) and 5 of 6 (83 percent); bit 4
  // stands for code page 1254.
  for (const auto& [mapped, passes] : std::vector<std::pair<size_t, bool>>{{5, true}, {4, false}}) {
    TMapFont f(Join(latin, std::vector<int32_t>(turkish.begin(), turkish.begin() + static_cast<long>(mapped))));
    EXPECT_EQ((CodePages().CalculatedCodePageRange1(f.Font, 0) >> 4 & 1) != 0, passes) << mapped;
  }
  // The missing ones on glyph 0 do not count.
  TMapFont onNotdef(Join(latin, {turkish[0], turkish[1], turkish[2], turkish[3]}), {turkish[4], turkish[5]});
  EXPECT_EQ(CodePages().CalculatedCodePageRange1(onNotdef.Font, 0) >> 4 & 1, 0u);
  TMapFont latinOnly(latin);
  // With Latin characters alone, bit 0 is set and the claimed bits 17 and 21 are kept, while the
  // claimed bit 3 is dropped.
  EXPECT_EQ(CodePages().CalculatedCodePageRange1(latinOnly.Font, current | 1u << 3), 1u | current);
  EXPECT_EQ(CodePages().CalculatedCodePageRange2(latinOnly.Font), 0u);
}

TEST(CodePages, JapaneseIsFoundChineseOnlyConfirmed) {
  const std::vector<int32_t> japanese = Counted("MSWC932"), chinese = Counted("MSWC936");
  ASSERT_GE(japanese.size(), 1000u);
  // Slightly more than 14 percent of the Japanese table: 1000 entries would give 140 + 1 = 141.
  // Together with the whole Chinese table this sets bit 17, but bit 18 appears only when the
  // caller passes it in as already claimed.
  std::vector<int32_t> part(japanese.begin(), japanese.begin() + static_cast<long>(japanese.size() * 14 / 100 + 1));
  TMapFont f(Join(part, chinese));
  const uint32_t r = CodePages().CalculatedCodePageRange1(f.Font, 0);
  EXPECT_NE(r & 1u << 17, 0u);
  EXPECT_EQ(r & 1u << 18, 0u);
  EXPECT_NE(CodePages().CalculatedCodePageRange1(f.Font, 1u << 18) & 1u << 18, 0u);
  // A claimed Chinese bit keeps Japanese from being found.
  TMapFont few(part);
  EXPECT_EQ(CodePages().CalculatedCodePageRange1(few.Font, 1u << 18) & (1u << 17 | 1u << 18), 0u);
}

TEST(CodePages, SymbolFont) {
  TMapFont f({0xF020, 0xF041}, {}, true);
  f.Font.GlobalMetrics().fCodePageRange1 = 3;
  EXPECT_EQ(CodePages().CalculatedCodePageRanges(f.Font), (TCodePageRanges{0x80000000u, 0}));
}

TEST_F(UnicodeRanges, OnePercentOfABlock) {
  // The border is one percent: 2 of 128 is 1.56 and 3 of 256 is 1.17, while 1 of 128 and 2 of 256
  // are both 0.78.
  TMapFont f(Join({0x41, 0x42}, {0x0410, 0x0411, 0x0412}));
  EXPECT_TRUE(f.Font.SupportsCharacterRange(0x00, 0x7F));  // 2 of 128
  EXPECT_FALSE(f.Font.SupportsCharacterRange(0x42, 0x42 + 127));  // 1 of 128
  EXPECT_TRUE(f.Font.SupportsCharacterRange(0x0400, 0x04FF));  // 3 of 256
  TMapFont two({0x0410, 0x0411});
  EXPECT_FALSE(two.Font.SupportsCharacterRange(0x0400, 0x04FF));
  EXPECT_EQ(two.Font.CalculatedUnicodeRanges().Range1 & 1u << 9, 0u);
  EXPECT_NE(f.Font.CalculatedUnicodeRanges().Range1 & 1u << 9, 0u);
}

TEST_F(UnicodeRanges, PrivateUseBeyondPlane0AndOperatorsOnlyWithGreek) {
  const std::vector<int32_t> operators = {0x2200, 0x2201, 0x2202};
  // 0xE000 sets bit 60 although it is one of 6400 private use characters, so the one percent rule
  // does not apply there. Bit 57 marks code points above 0xFFFF and bit 90 the private use planes.
  // The three operators leave bit 38 clear until the Greek letters below accompany them.
  TMapFont f(Join({0xE000, 0x10000, 0xF0000}, operators));
  const TUnicodeRanges r = f.Font.CalculatedUnicodeRanges();
  EXPECT_EQ(r, (TUnicodeRanges{0, 1u << (57 - 32) | 1u << (60 - 32), 1u << (90 - 64), 0}));
  TMapFont greek(Join({0x03B1, 0x03B2}, operators));
  EXPECT_EQ(greek.Font.CalculatedUnicodeRanges(), (TUnicodeRanges{1u << 7, 1u << (38 - 32), 0, 0}));
  TMapFont symbol({0xF020, 0xF041}, {}, true);
  EXPECT_EQ(symbol.Font.CalculatedUnicodeRanges(), (TUnicodeRanges{0, 1u << (60 - 32), 0, 0}));
}

// Our ranges of installed fonts, from fontTools' character map, agree with
// the peer's; Python has no code page 708, so that bit is left out.
void CheckFonts(const std::vector<std::string>& aFonts) {
  ASSERT_FALSE(aFonts.empty());
  const test::TProcessResult r = test::RunProcess(
      [&] {
        std::vector<std::string> args{test::DebianPython(), test::FixturePath("os2ranges_peer.py")};
        args.insert(args.end(), aFonts.begin(), aFonts.end());
        return args;
      }());
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream in(r.Output);
  std::string tag, name;
  int checked = 0;
  std::unique_ptr<TMapFont> font;
  uint32_t current = 0;
  // The peer's output is read by tags: F opens a font with its name and claimed code page bits, C
  // adds one character, and another tag brings the four Unicode and two code page words that close
  // the font. Names are read up to white space.
  while (in >> tag) {
    if (tag == "F") {
      in >> name >> current;
      font = std::make_unique<TMapFont>(std::vector<int32_t>{});
      font->Font.BeginUpdate();
    } else if (tag == "C") {
      int32_t c = 0, mapped = 0;
      in >> c >> mapped;
      font->Font.AddCharacter(c, mapped);
    } else {
      uint32_t u[4], cp1 = 0, cp2 = 0;
      in >> u[0] >> u[1] >> u[2] >> u[3] >> cp1 >> cp2;
      font->Font.EndUpdate(false);
      font->Font.GlobalMetrics().fCodePageRange1 = current;
      EXPECT_EQ(font->Font.CalculatedUnicodeRanges(), (TUnicodeRanges{u[0], u[1], u[2], u[3]})) << name;
      const TCodePageRanges ours = CodePages().CalculatedCodePageRanges(font->Font);
      EXPECT_EQ(ours.Range1, cp1) << name;
      // Bit 29 of the second word is bit 32 + 29 = 61 of the pair, code page 708.
      EXPECT_EQ(ours.Range2 & ~(1u << 29), cp2) << name;
      ++checked;
    }
  }
  // Catches a peer that stops early or skips a font, which the loop alone would not notice.
  EXPECT_EQ(checked, static_cast<int>(aFonts.size()));
}

// Takes the first font and every aStep-th after it: 45 fonts with a step of 20 give indexes 0, 20
// and 40. aStep must not be 0, or the loop would never advance. Setting VF_FULL_SWEEP returns the
// full list.
std::vector<std::string> Sample(const std::vector<std::string>& aFonts, size_t aStep) {
  if (std::getenv("VF_FULL_SWEEP")) return aFonts;
  std::vector<std::string> sample;
  for (size_t i = 0; i < aFonts.size(); i += aStep) sample.push_back(aFonts[i]);
  return sample;
}

TEST_F(OS2RangeFonts, DejaVuAgreesWithPeer) { CheckFonts(test::FontFilesIn("/usr/share/fonts/truetype/dejavu")); }

TEST_F(OS2RangeFonts, NotoAgreesWithPeer) {
  CheckFonts(Sample(test::FontFilesIn("/usr/share/fonts/truetype/noto"), 20));
}

TEST_F(OS2RangeFonts, NotoSansCJKAgreesWithPeer) {
  const std::string cjk = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_FALSE(cjk.empty());
  CheckFonts({cjk + "#0"});
}

}  // namespace
}  // namespace vf
