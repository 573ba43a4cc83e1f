/*
 * Checks the conversion between lists of glyph names and a compact text in which a run such as a,
 * b, c is written a-c. The lowest step splits the two end names of a range into a fixed prefix, a
 * counted middle and a fixed suffix, from which the names between can be generated. Expansion and
 * run finding are tested next, then the writing of text, whose results are expanded again and must
 * give the list they came from. The last test does the same round trip with glyph orders read from
 * installed fonts.
 */
#include "font/glyphnameranges.h"

#include <gtest/gtest.h>

#include <sstream>

#include "font/glyphcontainer.h"
#include "referencedatasuite.h"
#include "support/peers.h"

namespace vf {
namespace {

using Strings = std::vector<std::string>;

TEST(GlyphNameRanges, RangeAnalysis) {
  struct TCase {
    const char* First;
    const char* Last;
    // ltNone marks a pair that must be refused; such rows leave the remaining fields at their
    // defaults.
    TLoopType Type;
    // Length is the width of the counted middle, so 08 to 11 has 2 and keeps its leading zero.
    // Spelled digits have no fixed width and give 0. For ltChar, From and To are character codes.
    int Length = 0, From = 0, To = 0;
    const char* Before = "";
    const char* After = "";
  } const cases[] = {
      {"uni0041.sc", "uni0043.sc", TLoopType::ltHex, 4, 0x41, 0x43, "uni", ".sc"},
      {"u0041", "u0043", TLoopType::ltHex, 4, 0x41, 0x43, "u", ""},
      {"u1F600", "u1F64F", TLoopType::ltHex, 5, 0x1F600, 0x1F64F, "u", ""},
      {"$0041", "$005A", TLoopType::ltHex, 4, 0x41, 0x5A, "$", ""},
      {"0xE000", "0xE0FF", TLoopType::ltHex, 4, 0xE000, 0xE0FF, "0x", ""},
      {"a.sc", "c.sc", TLoopType::ltChar, 1, 'a', 'c', "", ".sc"},
      {"08", "11", TLoopType::ltNumber, 2, 8, 11, "", ""},
      {"one", "three", TLoopType::ltDigit, 0, 1, 3, "", ""},
      {"uniD7FF", "uniE000", TLoopType::ltNone},   // spans the surrogates
      {"uniD800", "uniD8FF", TLoopType::ltNone},   // inside them
      {"uni10000", "uni10002", TLoopType::ltNone},  // past U+FFFF
      {"u110000", "u110001", TLoopType::ltNone},
      {"u0000", "u10FFFF", TLoopType::ltNone},
      {"uni0043", "uni0041", TLoopType::ltNone},
      {"a.sc", "c.ss01", TLoopType::ltNone},
      {"f001", "f003", TLoopType::ltNone},
      {"8", "11", TLoopType::ltNone},  // numbers of one width only
      {"x", "1", TLoopType::ltNone},
      {"three", "one", TLoopType::ltNone},
  };
  for (const TCase& c : cases) {
    TLoopInfo info;
    EXPECT_EQ(GlyphRangeToLoopInfo(c.First, c.Last, info), c.Type != TLoopType::ltNone) << c.First;
    EXPECT_EQ(info.vLoopType, c.Type) << c.First;
    // A refused pair has to leave vFirst at -1. The remaining checks are skipped because there are
    // no end names to generate.
    if (c.Type == TLoopType::ltNone) {
      EXPECT_EQ(info.vFirst, -1);
      continue;
    }
    EXPECT_EQ(info.vLength, c.Length) << c.First;
    EXPECT_EQ(info.vFirst, c.From) << c.First;
    EXPECT_EQ(info.vLast, c.To) << c.First;
    EXPECT_EQ(info.vBefore, c.Before) << c.First;
    EXPECT_EQ(info.vAfter, c.After) << c.First;
    // The split must be reversible: index 0 gives the first name and Count() - 1 the last. For 08
    // to 11, Count() is 4, so NameAt(3) has to be "11".
    EXPECT_EQ(info.NameAt(0), c.First);
    EXPECT_EQ(info.NameAt(info.Count() - 1), c.Last);
  }
  // The two directions are not symmetric: one takes a digit character, the other returns a number.
  // Failure is an empty string in the first and -1 in the second.
  EXPECT_EQ(DigitToGlyphName('7'), "seven");
  EXPECT_EQ(DigitToGlyphName('x'), "");
  EXPECT_EQ(GlyphNameToDigit("nine"), 9);
  EXPECT_EQ(GlyphNameToDigit("ten"), -1);
}

// Feature code's ranges: a short decimal or one-letter middle between a
// common prefix and suffix first, then the ranges above, then longer
// decimal middles.
TEST(GlyphNameRanges, AffixedRangeAnalysis) {
  // Stripping what both names share decides the type. uni0041 to uni0043 leaves 1 and 3, a decimal
  // range, while uni0041 to uni004F leaves 1 and F and falls through to hexadecimal. In a1000 to
  // a2000 the shared 000 becomes the suffix, so the range holds just two names.
  struct TCase {
    const char* First;
    const char* Last;
    TLoopType Type;
    int Length = 0, From = 0, To = 0;
    const char* Before = "";
    const char* After = "";
  } const cases[] = {
      {"f001", "f003", TLoopType::ltNumber, 1, 1, 3, "f00", ""},
      {"a.01", "a.03", TLoopType::ltNumber, 1, 1, 3, "a.0", ""},
      {"g08", "g11", TLoopType::ltNumber, 2, 8, 11, "g", ""},
      {"uni0409", "uni0411", TLoopType::ltNumber, 2, 9, 11, "uni04", ""},  // decimal, not hexadecimal
      {"uni0041", "uni0043", TLoopType::ltNumber, 1, 1, 3, "uni004", ""},
      {"uni0041", "uni004F", TLoopType::ltHex, 4, 0x41, 0x4F, "uni", ""},
      {"Xa", "Xd", TLoopType::ltChar, 1, 'a', 'd', "X", ""},
      {"a.sc", "c.sc", TLoopType::ltChar, 1, 'a', 'c', "", ".sc"},
      {"A.alt", "C.alt", TLoopType::ltChar, 1, 'A', 'C', "", ".alt"},
      {"one", "three", TLoopType::ltDigit, 0, 1, 3, "", ""},
      {"a1000", "a2000", TLoopType::ltNumber, 1, 1, 2, "a", "000"},
      {"a1234", "a5678", TLoopType::ltNumber, 4, 1234, 5678, "a", ""},  // longer than three digits
      {"g000000001", "g999999999", TLoopType::ltNumber, 9, 1, 999999999, "g", ""},
      {"a.sc", "c.ss01", TLoopType::ltNone},
      {"c", "a", TLoopType::ltNone},
      {"Ab", "Ba", TLoopType::ltNone},
      {"aA", "aZ1", TLoopType::ltNone},
      {"xa", "xZ", TLoopType::ltNone},
  };
  for (const TCase& c : cases) {
    TLoopInfo info;
    // The final true selects the affixed analysis; without it f001 to f003 is refused, as the test
    // above expects.
    EXPECT_EQ(GlyphRangeToLoopInfo(c.First, c.Last, info, true), c.Type != TLoopType::ltNone) << c.First;
    EXPECT_EQ(info.vLoopType, c.Type) << c.First;
    if (c.Type == TLoopType::ltNone) continue;
    EXPECT_EQ(info.vLength, c.Length) << c.First;
    EXPECT_EQ(info.vFirst, c.From) << c.First;
    EXPECT_EQ(info.vLast, c.To) << c.First;
    EXPECT_EQ(info.vBefore, c.Before) << c.First;
    EXPECT_EQ(info.vAfter, c.After) << c.First;
    EXPECT_EQ(info.NameAt(0), c.First);
    EXPECT_EQ(info.NameAt(info.Count() - 1), c.Last);
  }
  TLoopInfo info;
  // Shows that the reading changes the size of the range: 9 to 11 in decimal is three names,
  // whereas 0x0409 to 0x0411 would be nine.
  ASSERT_TRUE(GlyphRangeToLoopInfo("uni0409", "uni0411", info, true));
  EXPECT_EQ(info.Count(), 3);
  EXPECT_EQ(info.NameAt(1), "uni0410");
}

using GlyphNameRangeData = test::ReferenceDataSuite;

TEST_F(GlyphNameRangeData, ExpandsNamesAndRanges) {
  struct TCase {
    // Several strings stand for the lines of one input, so a range may begin on one line and end
    // on the next.
    Strings Text;
    Strings Names;
  } const cases[] = {
      {{"uni0041 - uni0043"}, {"uni0041", "uni0042", "uni0043"}},
      {{"a.sc-c.sc"}, {"a.sc", "b.sc", "c.sc"}},
      {{"one - three"}, {"one", "two", "three"}},
      {{"08 - 11"}, {"08", "09", "10", "11"}},
      {{"f001-f003"}, {"f001-f003"}},
      {{"x - 1"}, {"x-1"}},
      {{"uniD7FF - uniE000"}, {"uniD7FF-uniE000"}},
      {{"uni0041 A"}, {"uni0041"}},             // A stands for the same character
      {{"A.sc uni0041.sc A.ss01"}, {"A.sc", "A.ss01"}},
      {{"A - C a - c"}, {"A", "B", "C", "a", "b", "c"}},
      {{"\"a-cy\" b|cy,c\td"}, {"a-cy", "b-cy", "c", "d"}},
      {{"a -", "c", "e"}, {"a", "b", "c", "e"}},  // lines are joined
      {{"f_i=f+i f_i g"}, {"f_i=f+i", "g"}},
      {{"\"say\"\"hi\" \"-\" \"open end"}, {"say\"hi", "-", "open end"}},
      {{"a -"}, {"a"}},
      {{"- b"}, {"-b"}},
      {{"", " ,, "}, {}},
  };
  for (const TCase& c : cases) {
    // Starts with an entry so that a result appended to the old content, instead of replacing it,
    // fails.
    Strings names{"left over"};
    // A range that can't be resolved still returns true: f001-f003 is kept as one name.
    EXPECT_TRUE(ExpandGlyphNameList(c.Text, names)) << c.Text[0];
    EXPECT_EQ(names, c.Names) << c.Text[0];
  }
  Strings names;
  // With false as the last argument ranges stay unexpanded, but the spaces around the hyphen are
  // still removed.
  EXPECT_TRUE(ExpandGlyphNameList({"a - c"}, names, false));
  EXPECT_EQ(names, Strings{"a-c"});
}

TEST_F(GlyphNameRangeData, ExpansionStopsAtTheLimit) {
  struct TCase {
    const char* Text;
    // False only when a new name finds no room. uni4E00 to uni750F is 0x2710, or 10000 names;
    // u4E00 after it adds nothing and still counts as complete, but x.sc does not fit.
    bool Complete;
  } const cases[] = {
      {"u0000 - uD7FF", false},
      {"uni4E00 - uni750F", true},  // exactly the limit
      {"uni4E00 - uni750F u4E00", true},  // there already
      {"uni4E00 - uni750F x.sc", false},
  };
  for (const TCase& c : cases) {
    Strings names;
    EXPECT_EQ(ExpandGlyphNameList({c.Text}, names), c.Complete) << c.Text;
    // An incomplete expansion keeps the names that did fit, filling the list exactly to the limit.
    ASSERT_EQ(names.size(), static_cast<size_t>(cMaxExpandedGlyphNames)) << c.Text;
  }
}

TEST(GlyphNameRanges, FindsRunsAndWritesText) {
  struct TCase {
    // Three names in sequence make a range, two are written singly. Names containing a hyphen are
    // quoted so that they aren't read back as ranges, and a quote inside a name is doubled.
    Strings Names;
    const char* Text;
  } const cases[] = {
      {{"a", "b", "c", "x"}, "a-c x"},
      {{"a-cy"}, "\"a-cy\""},
      {{"a", "b"}, "a b"},
      {{"uni0041", "uni0042", "uni0043", "uni0045", "zero", "one", "two", "08", "09", "10"},
       "uni0041-uni0043 uni0045 zero-two 08-10"},
      {{"a.sc", "b.sc", "c.sc", "d.ss01"}, "a.sc-c.sc d.ss01"},
      {{"!", "\"", "#"}, "\"!\"-\"#\""},
      {{"say\"hi", "f_i=f+i"}, "\"say\"\"hi\" f_i=f+i"},
      {{}, ""},
  };
  for (const TCase& c : cases) {
    std::string text = "old";
    GlyphNamesToRangeText(c.Names, text);
    EXPECT_EQ(text, c.Text);
    // Reading the text back must restore the same names in the same order.
    Strings back;
    EXPECT_TRUE(ExpandGlyphNameList({text}, back));
    EXPECT_EQ(back, c.Names) << text;
  }

  TGlyphNameRun run;
  // The search starts at index 1, and vLast is an inclusive list index, not a code point: uni0044
  // sits at 4, and the gap before uni0046 ends the run.
  FindGlyphNameRun({"x", "uni0041", "uni0042", "uni0043", "uni0044", "uni0046"}, 1, run);
  EXPECT_EQ(run.vLoopType, TLoopType::ltHex);
  EXPECT_EQ(run.vLast, 4);
  // Sized once, before the pointers are taken; growing the vector later would leave those in list
  // dangling.
  std::vector<TGlyphContainer> glyphs(4);
  std::vector<TGlyphContainer*> list;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i].fName = "uni004" + std::to_string(i);
    list.push_back(&glyphs[i]);
  }
  FindGlyphRangeRun(list, 0, run);  // hexadecimal runs are not formed over glyphs
  EXPECT_EQ(run.vLoopType, TLoopType::ltNone);
  // Renames the glyphs p, q, r and s, so a search from index 1 covers q to s and ends at 3.
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i].fName = std::string(1, static_cast<char>('p' + i));
  FindGlyphRangeRun(list, 1, run);
  EXPECT_EQ(run.vLoopType, TLoopType::ltChar);
  EXPECT_EQ(run.vLast, 3);
}

// The glyph order of real fonts, as fontTools reads it, survives writing as
// ranges and expanding again.
TEST_F(GlyphNameRangeData, RealGlyphOrdersRoundTrip) {
  const char* const cFonts[] = {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"};
  for (const char* font : cFonts) {
    const std::string path = test::SystemFont(font);
    ASSERT_FALSE(path.empty()) << font;
    const test::TProcessResult r = test::RunPython(
        "import sys\nfrom fontTools.ttLib import TTFont\nprint('\\n'.join(TTFont(sys.argv[1]).getGlyphOrder()))",
        {path});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    Strings order;
    std::istringstream lines(r.Output);
    for (std::string line; std::getline(lines, line);) order.push_back(line);
    ASSERT_GT(order.size(), 2000u);
    // Expansion stops at this limit and would return false for a longer order, so the excess is
    // cut off first.
    order.resize(std::min<size_t>(order.size(), cMaxExpandedGlyphNames));
    std::string text;
    GlyphNamesToRangeText(order, text);
    EXPECT_NE(text.find("-"), std::string::npos);
    Strings back;
    EXPECT_TRUE(ExpandGlyphNameList({text}, back));
    // Expansion drops repeated names, so equality also relies on the font's glyph names being
    // distinct.
    EXPECT_EQ(back, order) << font;
  }
}

}  // namespace
}  // namespace vf
