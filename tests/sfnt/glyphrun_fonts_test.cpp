// The glyph run on Debian's fonts, judged by HarfBuzz: "vf-fontio shape"
// opens the font through the importer, shapes the text through the glyph run
// with the default features and prints the run as hb-shape does; HarfBuzz's
// OpenType shaper must print the same glyphs, clusters, mark offsets and
// advances (ligatures, kerning, Arabic joining forms and mark attachment).
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <string>
#include <vector>

#include "support/peers.h"

namespace vf {
namespace {

std::string Driver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio"; }

std::string FirstLine(const std::string& aText) { return aText.substr(0, aText.find('\n')); }

struct TCase {
  const char* Name;
  const char* Font;
  std::vector<std::string> Texts;
};

void PrintTo(const TCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class GlyphRunFonts : public ::testing::TestWithParam<TCase> {};

TEST_P(GlyphRunFonts, ShapeDriverAgreesWithHarfBuzz) {
  const TCase& c = GetParam();
  const std::string path = test::SystemFont(c.Font);
  ASSERT_FALSE(path.empty()) << c.Font << " is not installed";
  for (const std::string& text : c.Texts) {
    SCOPED_TRACE(text);
    const test::TProcessResult ours = test::RunProcess({Driver(), "shape", path, text});
    ASSERT_EQ(ours.ExitCode, 0) << ours.Errors;
    const test::TProcessResult theirs = test::HbShape(path, text);
    ASSERT_EQ(theirs.ExitCode, 0) << theirs.Errors;
    EXPECT_EQ(FirstLine(ours.Output), FirstLine(theirs.Output));
  }
}

const std::vector<std::string> kArabicWords = {
    "\u0628\u064a\u062a",                                      // بيت: initial, medial, final
    "\u0633\u0644\u0627\u0645",                                // سلام: lam-alef forms
    "\u0645\u064f\u062d\u064e\u0645\u0651\u064e\u062f",        // مُحَمَّد: vowels and shadda
    "\u0628\u0650\u0633\u0652\u0645\u0650",                    // بِسْمِ: marks below and above
    "\u0627\u0644\u0644\u0651\u0670\u0647",                    // اللّٰه
    "\u0643\u062a\u0627\u0628 \u0639\u0631\u0628\u064a",       // two words
    "\u0644\u0627",                                            // لا
};

// A sentence repeated to a paragraph of about aLength code points: enough
// records for many of the record store's blocks, in one segment.
std::string Paragraph(const std::string& aSentence, size_t aSentenceCodePoints, size_t aLength) {
  std::string text;
  for (size_t n = 0; n < aLength; n += aSentenceCodePoints) text += aSentence;
  return text;
}

const std::string kLatinSentence =
    "The office staff shuffled fluffy waffles; AVATAR Tokyo, e\u0301te\u0301 na\u00efve ca\u0301fe\u0301. ";
const std::string kArabicSentence =
    "\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u0670\u0647\u0650 "
    "\u0645\u064f\u062d\u064e\u0645\u0651\u064e\u062f \u0643\u062a\u0627\u0628 \u0639\u0631\u0628\u064a "
    "\u0633\u0644\u0627\u0645 ";

INSTANTIATE_TEST_SUITE_P(
    Debian, GlyphRunFonts,
    ::testing::Values(
        TCase{"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf",
              {"office", "office fluffy", "fjord ffl", "AVAT Tokyo", "e\u0301 \u00c4 \u01d6", "x\u0328\u0301"}},
        TCase{"NotoSans", "truetype/noto/NotoSans-Regular.ttf", {"office", "AVAT Tokyo effi", "Wo\u0308rter"}},
        TCase{"DejaVuArabic", "truetype/dejavu/DejaVuSans.ttf", {"\u0628\u064a\u062a", "\u0644\u0627"}},
        TCase{"NotoNaskhArabic", "truetype/noto/NotoNaskhArabic-Regular.ttf", kArabicWords},
        TCase{"Scheherazade", "truetype/scheherazade/Scheherazade-Regular.ttf", kArabicWords},
        TCase{"DejaVuSansParagraph", "truetype/dejavu/DejaVuSans.ttf", {Paragraph(kLatinSentence, 76, 4000)}},
        TCase{"NotoNaskhArabicParagraph", "truetype/noto/NotoNaskhArabic-Regular.ttf",
              {Paragraph(kArabicSentence, 39, 4000)}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(GlyphRunDriver, FailsWithTheErrorText) {
  const test::TProcessResult missing = test::RunProcess({Driver(), "shape", "/nonexistent/font.ttf", "abc"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_FALSE(missing.Errors.empty());
  EXPECT_TRUE(missing.Output.empty());
  const test::TProcessResult usage = test::RunProcess({Driver(), "shape", "font.ttf"});
  EXPECT_EQ(usage.ExitCode, 2);
}

TEST(GlyphRunDriver, MalformedTextShapesAsReplacementCharacters) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty());
  // A lone surrogate written as UTF-8 is three bad bytes: three U+FFFD.
  const test::TProcessResult r = test::RunProcess({Driver(), "shape", path, "\xED\xA0\x80"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const test::TProcessResult fffd = test::HbShape(path, "\uFFFD\uFFFD\uFFFD");
  ASSERT_EQ(fffd.ExitCode, 0) << fffd.Errors;
  EXPECT_EQ(FirstLine(r.Output), FirstLine(fffd.Output));
}

}  // namespace
}  // namespace vf
