// The item tree's typed readers and the key errors of a Glyphs source.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "featurecode/compileroutput.h"
#include "interchange/glyphsparser.h"
#include "support/fixtures.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// The root of a parsed text.
class TGlyphsTree {
public:
  // The whole text is split into tokens first and then parsed into a tree, with no font involved,
  // so the tests can question single items.
  explicit TGlyphsTree(const std::string& aText) {
    TGlyphsTokenizer().Tokenize(aText, fTokens);
    fParser = std::make_unique<TGlyphsParser>(&fTokens, &fOutput);
    fParser->ParseTree();
  }
  TGlyphsItem& Root() { return fParser->Root(); }
  // A missing key throws instead of giving an empty item, so a misspelt key in a test cannot pass
  // unnoticed.
  TGlyphsItem& operator[](const std::string& aKey) { return Root().Children().Needed(aKey); }

private:
  // The order of these members matters: the output points to the options, and the parser to the
  // tokens and the output. The parser is declared last and so is destroyed first, while what it
  // points to still exists.
  TBaseCompilerOptions fOptions = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> fOutput{&fOptions};
  TTokenList<TGlyphsToken> fTokens;
  std::unique_ptr<TGlyphsParser> fParser;
};

TEST(GlyphsItems, TheValueReaders) {
  TGlyphsTree t(
      "{i = -12; e = \"\"; h = 0041; f = \" 1.5 \"; b = 1; t = true; tag = wghtx; short = ab; "
      "red = (255, 0, 0, 255); grey = (128, 255); five = (1, 2, 3, 4, 5); "
      "date = \"2019-04-29 13:20:10 +0000\"; curl = \"{1, 2}\"; flat = \"1, 2\"; bits = (0, 3, 31, 40, -1); "
      "panose = (2, 11, 6, 3, 3, 8, 4, 2, 2, 4, 9); few = (1, 2); 12.5 = x;}");
  EXPECT_EQ(t["i"].ValueAsInteger(), -12);
  int32_t n = 0;
  // The Try reader reports text that is no integer by its result, where ValueAsInteger throws.
  EXPECT_FALSE(t["f"].TryValueAsInteger(n));
  EXPECT_EQ(t["e"].ValueAsIntegerDef(), 0);
  // Read as hexadecimal without a prefix: 0041 is 4 * 16 + 1 = 65.
  EXPECT_EQ(t["h"].ValueAsHex(), 65);
  // The blanks around the number are ignored.
  EXPECT_DOUBLE_EQ(t["f"].ValueAsFloat(), 1.5);
  EXPECT_EQ(t["f"].ValueAsRounded(), 2);
  EXPECT_TRUE(t["b"].ValueAsBoolean());
  // Of these two only the 1 counts as true; the word true does not.
  EXPECT_FALSE(t["t"].ValueAsBoolean());
  // Tags have exactly four characters: longer text is cut, and shorter text or keys are filled up
  // with blanks.
  EXPECT_EQ(t["tag"].ValueAsTag(), TTag('w', 'g', 'h', 't'));
  EXPECT_EQ(t["short"].ValueAsTag(), TTag('a', 'b', ' ', ' '));
  EXPECT_EQ(t["tag"].KeyAsTag(), TTag('t', 'a', 'g', ' '));
  EXPECT_EQ(t["red"].ValueAsColor(), 0xFFFF0000u);
  // Two numbers are grey and alpha, so 128 (0x80) is repeated for red, green and blue. A list of
  // five fits no form and gives opaque black.
  EXPECT_EQ(t["grey"].ValueAsColor(), 0xFF808080u);
  EXPECT_EQ(t["five"].ValueAsColor(), 0xFF000000u);
  // Seconds from 1904-01-01 00:00 to 2019-04-29 13:20:10.
  EXPECT_EQ(t["date"].ValueAsDate(), int64_t{3639388810});
  EXPECT_EQ(t["curl"].ValueUncurled(), "1, 2");
  // Text without the curly brackets gives an empty result, not the text itself.
  EXPECT_EQ(t["flat"].ValueUncurled(), "");
  // 40 and -1 lie outside 0 to 31 and are skipped.
  EXPECT_EQ(t["bits"].ValueAsBits(), (1u << 0) | (1u << 3) | (1u << 31));
  const TPanose panose = t["panose"].AsPanose();
  EXPECT_EQ(panose.FamilyType, 2);
  // The tenth number; the eleventh in the source is ignored. A list that is too short, as below,
  // gives the default panose rather than a partly filled one.
  EXPECT_EQ(panose.XHeight, 4);
  EXPECT_EQ(t["few"].AsPanose(), TPanose{});
  EXPECT_DOUBLE_EQ(t["12.5"].KeyAsFloat(), 12.5);
  EXPECT_EQ(t["i"].ValueAsMetric("A", true), "");
}

// Each message quotes the text as written. The big number is too large for 32 bits whether it is
// read as decimal or as hexadecimal, and inf is refused although the C library's own conversion
// accepts it.
TEST(GlyphsItems, ConversionErrorsNameTheValue) {
  TGlyphsTree t("{a = x1; b = 1.5.; c = inf; d = \"2019-13-01\"; e = 0x41; big = 99999999999;}");
  EXPECT_EQ(test::ExceptionMessage([&] { t["a"].ValueAsInteger(); }), "'x1' is not a valid integer value");
  EXPECT_EQ(test::ExceptionMessage([&] { t["big"].ValueAsInteger(); }), "'99999999999' is not a valid integer value");
  EXPECT_EQ(test::ExceptionMessage([&] { t["b"].ValueAsFloat(); }), "'1.5.' is not a valid floating point value");
  EXPECT_EQ(test::ExceptionMessage([&] { t["c"].ValueAsFloat(); }), "'inf' is not a valid floating point value");
  EXPECT_EQ(test::ExceptionMessage([&] { t["d"].ValueAsDate(); }), "'2019-13-01' is not a valid date and time");
  EXPECT_EQ(test::ExceptionMessage([&] { t["e"].ValueAsHex(); }), "'0x41' is not a valid integer value");
  EXPECT_EQ(test::ExceptionMessage([&] { t["big"].ValueAsHex(); }), "'99999999999' is not a valid integer value");
}

TEST(GlyphsItems, CoordinatesByTheUsedAxes) {
  TVariationAxes axes;
  for (int i = 0; i < 3; ++i) axes.AddVariationAxis();
  TGlyphsTree t("{three = (1, 2.5, -3); two = (1, 2); huge = (1, 2, 1e30);}");
  TVarCoordinates c;
  EXPECT_TRUE(t["three"].TryValueAsCoordinates(axes, c));
  EXPECT_EQ(c.Values(), (std::vector<float>{1, 2.5f, -3}));
  // Two values for three axes are not used in part: the result is false and all three coordinates
  // are 0.
  EXPECT_FALSE(t["two"].TryValueAsCoordinates(axes, c));
  EXPECT_EQ(c.Values(), (std::vector<float>{0, 0, 0}));
  // A missing key counts as success and gives the defaults 100, 100, 0, unlike a list of the wrong
  // length.
  EXPECT_TRUE(t.Root().Children().ValueAsCoordinates("missing", axes, c));
  EXPECT_EQ(c.Values(), (std::vector<float>{100, 100, 0}));
  // 1e30 is well formed but too large for a coordinate, and it throws rather than returning false.
  EXPECT_EQ(test::ExceptionMessage([&] { t["huge"].TryValueAsCoordinates(axes, c); }),
            "'1e30' is not a valid floating point value");
}

TEST(GlyphsItems, KeyedReadersFindTheFirstAndNameWhatIsMissing) {
  TGlyphsTree t("{a = 1; a = 2; fontMaster = ({name = x;});}");
  EXPECT_EQ(t.Root().Children().ValueAsInteger("a"), 1);
  EXPECT_EQ(t.Root().Children().ValueAsIntegerDef("b", 7), 7);
  EXPECT_EQ(t.Root().Children().ValueAsTextDef("b", "none"), "none");
  EXPECT_EQ(test::ExceptionMessage([&] { t.Root().Children().Needed("unitsPerEm"); }), "Key unitsPerEm not found.");
  TGlyphsItem& master = t["fontMaster"].Children()[0];
  // An item of a list has no key, so its step in the path is empty and the path ends in an arrow.
  EXPECT_EQ(master.Path(), "fontMaster -> ");
  EXPECT_EQ(test::ExceptionMessage([&] { master.Children().Needed("id"); }),
            "Key id not found in fontMaster -> . ((1, 30)  -> )");
  TGlyphsItem& name = master.Children().Needed("name");
  EXPECT_EQ(name.Path(), "fontMaster ->  -> name");
  // Line and column count from 1: the master's brace is the 30th character of the text and its
  // name key the 31st.
  EXPECT_EQ(name.Info(), "[#] (1, 31)  name-> x");
}

}  // namespace
}  // namespace vf
