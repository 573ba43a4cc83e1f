/*
 * Tests Delphi-style format directives: each case formats its arguments and compares the whole
 * text. Arguments that do not fit raise EConvertError from Format, while SafeFormat returns a text
 * describing the error instead.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace vf {
namespace {

struct TFormatCase {
  const char* format;
  TFormatArgs args;
  const char* expected;
};

TEST(Format, Directives) {
  // A number and colon pick an argument by its index from 0, and * takes the width from the
  // arguments, so 4 then 9 gives three spaces and 9.
  const TFormatCase cases[] = {
      {"%d", {42}, "42"},
      {"%.3d", {1}, "001"},
      {"%5d|%-5d|", {-3, 7}, "   -3|7    |"},
      {"%u", {4000000000u}, "4000000000"},
      {"%x", {255}, "FF"},
      {"%.4x", {10}, "000A"},
      {"%s and %s", {"a", std::string("b")}, "a and b"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%1:s %0:s", {"x", "y"}, "y x"},
      {"%*d", {4, 9}, "   9"},
      {"%f", {1.5}, "1.50"},
      {"%4.1f", {12.345}, "12.3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%g", {0.25}, "0.25"},
      {"100%%", {}, "100%"},
      {"Tag=%d:%s", {1000, "Info"}, "Tag=1000:Info"},
  };
  // Fixed settings keep the separators independent of the user's.
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args, DotFormatSettings()), c.expected) << c.format;
}

TEST(Format, MismatchedOrMissingArgumentsRaiseConversionErrors) {
  // Numbers are not converted to fit: %d refuses 1.5 and %f refuses the integer 1.
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {1}), EConvertError);
  EXPECT_THROW(Format("%s", {3}), EConvertError);
  EXPECT_THROW(Format("%d %d", {3}), EConvertError);
  EXPECT_THROW(Format("%q", {3}), EConvertError);
  EXPECT_THROW(Format("abc%", {}), EConvertError);
}

TEST(Format, SafeFormatNeverRaises) {
  EXPECT_EQ(SafeFormat("%d", {5}), "5");
  // Only the start is compared, as the exception's own message follows.
  EXPECT_EQ(SafeFormat("%d", {"x"}).rfind("Format raised an EConvertError exception for %d Message: ", 0), 0u);
}

}  // namespace
}  // namespace vf
