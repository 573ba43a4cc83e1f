// A small evaluator of arithmetic expressions for number fields: decimal
// numbers (with a fraction and an exponent), + - * / and % (remainder),
// unary signs, and parentheses, with the usual precedence; blanks anywhere
// between. "100+20" gives 120.
#pragma once

#include <string>
#include <string_view>

namespace vf {

// True with the value in aValue; false with aError saying what is wrong
// (an empty text, a stray character, a missing parenthesis, a division by
// zero, a result that is not finite, an expression nested too deeply or
// longer than 4096 characters).
bool EvaluateArithmetic(std::string_view aText, double& aValue, std::string& aError);

}  // namespace vf
