// The number fields' arithmetic: precedence, signs, parentheses, and the
// texts it refuses with a message.
#include "foundation/arithmetic.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(Arithmetic, EvaluatesWithPrecedenceSignsAndParentheses) {
  const struct {
    const char* Text;
    double Value;
  } cases[] = {
      {"100+20", 120}, {" 7 ", 7}, {"2+3*4", 14}, {"(2+3)*4", 20}, {"-5+-(-2)", -3}, {"10/4", 2.5},
      {"7%4", 3},      {"1.5e2", 150}, {".5", 0.5}, {"1-2-3", -4}, {"8/2/2", 2}, {"+3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    double value = 0;
    std::string error;
    ASSERT_TRUE(EvaluateArithmetic(c.Text, value, error)) << error;
    EXPECT_DOUBLE_EQ(value, c.Value);
  }
}

TEST(Arithmetic, RefusesMalformedTextsWithAMessage) {
  for (const char* text : {"", "  ", "1+", "(1+2", "1+2)", "abc", "1..2", "4/0", "5%0", "2*/3", "1e400*1e400"}) {
    SCOPED_TRACE(text);
    double value = 42;
    std::string error;
    EXPECT_FALSE(EvaluateArithmetic(text, value, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(value, 42);
  }
  // Oversized and deeply nested input ends with an error, not a crash.
  double value = 0;
  std::string error;
  EXPECT_FALSE(EvaluateArithmetic(std::string(5000, '1'), value, error));
  EXPECT_FALSE(EvaluateArithmetic(std::string(2000, '(') + "1" + std::string(2000, ')'), value, error));
  EXPECT_FALSE(EvaluateArithmetic(std::string(3000, '-') + "1", value, error));
}

}  // namespace
}  // namespace vf
