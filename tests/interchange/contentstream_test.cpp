// The drawing interpreter: path operators under the current matrix, the
// graphics-state stack, clipping paths, text and other operators passed
// over, and the tokenizer's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/stream.h"
#include "interchange/contentstream.h"

namespace vf {
namespace {

// "x y" for on-curve points, "(x y)" for off-curve ones, contours apart by " | ".
std::string DrawingDescribed(const TOutlineContours& aContours, int32_t aFirst = 0) {
  // Contours before aFirst are left out and the separator comes only between described contours,
  // so an empty list, or a start at or past Count(), gives an empty string.
  std::string text;
  char point[64];
  for (int32_t c = aFirst; c < aContours.Count(); ++c) {
    if (c > aFirst) text += " | ";
    for (int32_t i = 0; i < aContours[c]->Count(); ++i) {
      const TTrueTypePoint& p = *(*aContours[c])[i];
      // Rounded to a millionth, so that a rotation's sines read plainly.
      const auto plain = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
      // The + 0.0 in plain turns a rounded -0 into 0. A 90 degree rotation leaves residues near
      // 1e-16 of either sign, and without it %g would print some of them as "-0" and the
      // comparison would fail.
      std::snprintf(point, sizeof point, p.OnCurve ? "%g %g" : "(%g %g)", plain(p.Coordinate.X), plain(p.Coordinate.Y));
      text += (i ? ", " : "") + std::string(point);
    }
  }
  return text;
}

// Interprets aStream into a fresh list, so what one case draws cannot reach the next. aRelative is
// handed on as it is and decides whether C counts its points from the current point.
std::string DrawingInterpreted(const std::string& aStream, bool aRelative = false) {
  TMemoryStream stream(std::vector<uint8_t>(aStream.begin(), aStream.end()));
  TOutlineContours contours;
  ContentStreamToContours(stream, contours, aRelative);
  return DrawingDescribed(contours);
}

std::string DrawingRepeated(const std::string& aText, int aCount) {
  std::string out;
  for (int i = 0; i < aCount; ++i) out += aText;
  return out;
}

// A table of streams with the contours each must give. The expected text shows the points after
// the current matrix was applied, with the closing point left out where it repeats the first.
TEST(ContentStream, OperatorsBuildTheContoursOfTheDrawing) {
  std::string operands;
  // Sixty numbers go past the limit of 48 that the case below names. m still starts at 59 60, so
  // numbers after the limit are taken in and the last two of them are used.
  for (int i = 1; i <= 60; ++i) operands += std::to_string(i) + " ";
  // Some expectations worked out: in "cm after cm" the point 1 0 is first scaled to 2 0 and then
  // moved to 12 0. In "C relative" the control point 10 0 counts from the current point 5 5 and
  // becomes 15 5. After h the current point is the start of the subpath, so a following l opens a
  // second contour at 0 0.
  const struct {
    const char* Name;
    std::string Stream;
    bool Relative;
    const char* Contours;
  } cases[] = {
      {"a closed triangle", "0 0 m 100 0 l 100 100 l h f\n", false, "0 0, 100 0, 100 100"},
      {"the same without the last line break", "0 0 m 100 0 l 100 100 l h f", false, "0 0, 100 0, 100 100"},
      {"a closing point that repeats the first", "0 0 m 10 0 l 10 10 l 0 0 l h f", false, "0 0, 10 0, 10 10"},
      {"re", "10 20 30 40 re f", false, "10 20, 40 20, 40 60, 10 60"},
      {"cm inside q and Q", "q 2 0 0 2 0 0 cm 0 0 m 10 0 l 10 10 l h Q 0 0 m 10 0 l 10 10 l h f", false,
       "0 0, 20 0, 20 20 | 0 0, 10 0, 10 10"},
      {"cm after cm applies first", "1 0 0 1 10 0 cm 2 0 0 2 0 0 cm 0 0 m 1 0 l 1 1 l f", false,
       "10 0, 12 0, 12 2"},
      {"Q with nothing saved", "Q 0 0 m 10 0 l 10 10 l h f", false, "0 0, 10 0, 10 10"},
      {"scale", "2 3 scale 1 1 m 2 1 l 2 2 l f", false, "2 3, 4 3, 4 6"},
      {"rotate", "90 rotate 0 0 m 10 0 l 10 10 l f", false, "0 0, 0 10, -10 10"},
      {"concat of an array", "[1 0 0 1 5 5] concat 0 0 m 1 0 l 1 1 l f", false, "5 5, 6 5, 6 6"},
      {"a clipping rectangle", "0 0 100 100 re W n 0 0 m 10 0 l 10 10 l h f", false, "0 0, 10 0, 10 10"},
      {"a closed clipping path", "0 0 m 100 0 l 100 100 l h W n 0 0 m 10 0 l 10 10 l f", false, "0 0, 10 0, 10 10"},
      {"a clipping path of two rectangles", "0 0 100 100 re 200 0 100 100 re W* n 0 0 m 10 0 l 10 10 l f", false,
       "0 0, 10 0, 10 10"},
      {"a clip after the path was painted", "0 0 100 100 re f clp 0 0 m 10 0 l 10 10 l f", false,
       "0 0, 10 0, 10 10"},
      {"a too short clipping path spares the drawing before it", "0 0 m 10 0 l 10 10 l f 0 0 m 5 5 l h W n", false,
       "0 0, 10 0, 10 10"},
      {"text is passed over", "BT /F1 12 Tf (text) Tj 0 0 m 10 0 l 10 10 l f ET 0 0 m 5 0 l 5 5 l f", false,
       "0 0, 5 0, 5 5"},
      {"two points are no contour", "0 0 m 10 10 l S", false, ""},
      {"a path ended by n", "0 0 m 10 0 l 10 10 l n", false, "0 0, 10 0, 10 10"},
      {"an open path at the end is dropped", "0 0 m 10 0 l 10 10 l", false, ""},
      {"curves", "0 0 m 10 0 20 10 30 10 c 30 0 l h f", false, "0 0, (10 0), (20 10), 30 10, 30 0"},
      {"v and y", "0 0 m 10 10 20 0 v 30 10 40 0 y h f", false, "0 0, (0 0), (10 10), 20 0, (30 10), (40 0), 40 0"},
      {"C absolute", "5 5 m 10 0 20 10 30 10 C 40 0 l h f", false, "5 5, (10 0), (20 10), 30 10, 40 0"},
      {"C relative", "5 5 m 10 0 20 10 30 10 C 40 0 l h f", true, "5 5, (15 5), (25 15), 35 15, 40 0"},
      {"rcurveto under translate", "10 20 translate 0 0 m 10 0 20 10 30 10 rcurveto 40 0 l h f", false,
       "10 20, (20 20), (30 30), 40 30, 50 20"},
      {"a closed subpath's current point is its start", "0 0 m 10 0 l 10 10 l h 20 0 l 20 20 l f", false,
       "0 0, 10 0, 10 10 | 0 0, 20 0, 20 20"},
      {"numbers as the PDF standard writes them", ".5 .5 m 4. 0 l +4 4 l h f", false, "0.5 0.5, 4 0, 4 4"},
      {"a missing operand reads as 0", "5 m 10 0 l 10 10 l f", false, "0 5, 10 0, 10 10"},
      {"more than 48 operands empty the stack", operands + "m 70 0 l 70 70 l h f", false, "59 60, 70 0, 70 70"},
      {"more than 100 nested saves", DrawingRepeated("q 2 0 0 2 0 0 cm ", 120) + DrawingRepeated("Q ", 120) +
                                         "0 0 m 10 0 l 10 10 l f", false, "0 0, 10 0, 10 10"},
      {"strings, names, dictionaries and comments are passed over",
       "/GS1 gs (a (b) c\\) m) Tj <</MCID 0>> BDC <~87cURD]i,\"Ebo80~> % 1 2 m\n[1 2 3] pop 0 0 m 10 0 l 10 10 l f EMC",
       false, "0 0, 10 0, 10 10"},
      {"binary data is skipped", "%%BeginBinary: 5\n1 2 m 3 4 l 5 6 l f\n%%EndBinary\n0 0 m 10 0 l 10 10 l f", false,
       "0 0, 10 0, 10 10"},
      {"unknown operators and words are passed over", "0 0 m foo 10 0 l bar 10 10 l 1.2.3 showpage f", false,
       "0 0, 10 0, 10 10"},
  };
  // Compared as text, since the left side is a std::string; the name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(DrawingInterpreted(c.Stream, c.Relative), c.Contours) << c.Name;
}

// The second stream begins with a clip that has no path of its own. Dropping the clipping path
// must then remove nothing, or the rectangle of the first stream would be lost from the shared
// list.
TEST(ContentStream, ContoursJoinTheResultAndAClipLeavesWhatWasThere) {
  TOutlineContours contours;
  // The bytes spell "0 0 9 9 re f", a square with a side of 9.
  TMemoryStream first(std::vector<uint8_t>{'0', ' ', '0', ' ', '9', ' ', '9', ' ', 'r', 'e', ' ', 'f'});
  ContentStreamToContours(first, contours, false);
  const std::string clip = "h W n 0 0 m 10 0 l 10 10 l f";
  TMemoryStream second(std::vector<uint8_t>(clip.begin(), clip.end()));
  ContentStreamToContours(second, contours, false);
  ASSERT_EQ(contours.Count(), 2);
  EXPECT_EQ(DrawingDescribed(contours), "0 0, 9 0, 9 9, 0 9 | 0 0, 10 0, 10 10");
  // The contour counts as cubic even though a rectangle holds no curve.
  EXPECT_EQ(contours[0]->BezierCurve(), TBezierCurve::bcCubicCFF);
}

// Steps through the operators by hand, without building contours, to see what the stack holds at
// each of them.
TEST(ContentStream, TheTokenizerReadsOperatorsWithTheirOperands) {
  // Three operators: re with three operands, the double quote with two after a comment line, and
  // the apostrophe with none.
  const std::string text = "1 2 3 re\n%c\n  4 5 \"\n'";
  TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
  TContentStack stack;
  stack.SetStream(stream);
  ASSERT_TRUE(stack.GoToNextOperator());
  EXPECT_EQ(stack.TheOperator, "re");
  EXPECT_EQ(stack.TheOperatorType, TOperatorType::otRectangle);
  EXPECT_EQ(stack.NumberOfItems, 3);
  EXPECT_DOUBLE_EQ(stack.Pop(), 3);
  ASSERT_TRUE(stack.GoToNextOperator());
  EXPECT_EQ(stack.TheOperator, "\"");
  EXPECT_EQ(stack.TheOperatorType, TOperatorType::otNotSupported);
  // Pop took the 3 and left 1 and 2 behind, yet the count is 2 and not 4: operands left over from
  // one operator do not reach the next.
  EXPECT_EQ(stack.NumberOfItems, 2);
  ASSERT_TRUE(stack.GoToNextOperator());
  EXPECT_EQ(stack.TheOperator, "'");
  EXPECT_FALSE(stack.GoToNextOperator());
  EXPECT_TRUE(stack.EndOfStream());
  // The apostrophe had no operands, so this pops an empty stack, which gives 0. That is why "5 m"
  // above starts at 0 5: y is popped first and takes the 5, and x finds nothing.
  EXPECT_DOUBLE_EQ(stack.Pop(), 0);
  // The flag turns C from an absolute into a relative curve.
  EXPECT_EQ(OperatorTypeOf("C", true), TOperatorType::otRCurve);
  EXPECT_EQ(OperatorTypeOf("C", false), TOperatorType::otCurve);
  EXPECT_EQ(OperatorTypeOf("W*", false), TOperatorType::otClip);
  EXPECT_EQ(OperatorTypeOf("Sh", false), TOperatorType::otNotSupported);
}

}  // namespace
}  // namespace vf
