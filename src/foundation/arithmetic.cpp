/*
 * Evaluates an arithmetic text by recursive descent, computing the value while it reads. Sum calls
 * Product, Product calls Unary and Unary calls Primary, which returns to Sum for a parenthesis;
 * this nesting gives the precedence, so 2+3*4 adds 2 and 12. All levels share the read position
 * fPos. An error leaves them as an exception, which EvaluateArithmetic turns into false and a
 * message.
 */
#include "foundation/arithmetic.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace vf {

namespace {

constexpr size_t kLongestArithmeticText = 4096;
constexpr int kDeepestArithmeticNesting = 64;

class TArithmeticParser {
public:
  explicit TArithmeticParser(std::string_view aText) : fText(aText) {}

  double Parse() {
    const double value = Sum();
    SkipBlanks();
    // A complete expression may be followed only by blanks; this catches the second number in "1
    // 2".
    if (fPos < fText.size()) Fail(std::string("Unexpected \"") + fText[fPos] + "\"");
    return value;
  }

private:
  [[noreturn]] void Fail(const std::string& aMessage) const {
    // fPos counts from 0, the message from 1.
    throw std::invalid_argument(aMessage + " at position " + std::to_string(fPos + 1));
  }
  void SkipBlanks() {
    while (fPos < fText.size() && (fText[fPos] == ' ' || fText[fPos] == '\t')) ++fPos;
  }
  bool Take(char aChar) {
    SkipBlanks();
    if (fPos < fText.size() && fText[fPos] == aChar) {
      ++fPos;
      return true;
    }
    return false;
  }
  double Sum() {
    double value = Product();
    for (;;) {
      if (Take('+'))
        value += Product();
      else if (Take('-'))
        value -= Product();
      else
        return value;
    }
  }
  double Product() {
    double value = Unary();
    for (;;) {
      if (Take('*')) {
        value *= Unary();
      } else if (Take('/')) {
        const double divisor = Unary();
        if (divisor == 0) Fail("Division by zero");
        value /= divisor;
      } else if (Take('%')) {
        const double divisor = Unary();
        if (divisor == 0) Fail("Division by zero");
        // The remainder takes the sign of the dividend: -7%3 gives -1.
        value = std::fmod(value, divisor);
      } else {
        return value;
      }
    }
  }
  double Unary() {
    // Parentheses also pass through here, so the limit covers both "((((" and "----" and keeps a
    // long text from exhausting the stack.
    if (++fDepth > kDeepestArithmeticNesting) Fail("Expression nested too deeply");
    double value;
    if (Take('-'))
      value = -Unary();
    else if (Take('+'))
      value = Unary();
    else
      value = Primary();
    --fDepth;
    return value;
  }
  double Primary() {
    SkipBlanks();
    if (Take('(')) {
      const double value = Sum();
      if (!Take(')')) Fail("Missing \")\"");
      return value;
    }
    const size_t start = fPos;
    while (fPos < fText.size() && (std::isdigit(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '.')) ++fPos;
    // The exponent is taken only if a digit follows; in "2e" the number is 2 and the "e" is
    // reported as unexpected.
    if (fPos < fText.size() && (fText[fPos] == 'e' || fText[fPos] == 'E')) {
      size_t p = fPos + 1;
      if (p < fText.size() && (fText[p] == '+' || fText[p] == '-')) ++p;
      if (p < fText.size() && std::isdigit(static_cast<unsigned char>(fText[p]))) {
        fPos = p;
        while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos;
      }
    }
    if (fPos == start) {
      if (fPos >= fText.size()) Fail("Number expected");
      Fail(std::string("Unexpected \"") + fText[fPos] + "\"");
    }
    const std::string number(fText.substr(start, fPos - start));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // The scan accepts any run of digits and points, so "1.2.3" gets this far and is refused
    // because the conversion stops at the second point.
    if (end != number.c_str() + number.size()) {
      fPos = start;
      Fail("Malformed number \"" + number + "\"");
    }
    return value;
  }

  std::string_view fText;
  size_t fPos = 0;
  int fDepth = 0;
};

}  // namespace

bool EvaluateArithmetic(std::string_view aText, double& aValue, std::string& aError) {
  aError.clear();
  if (aText.size() > kLongestArithmeticText) {
    aError = "Expression longer than 4096 characters";
    return false;
  }
  try {
    const double value = TArithmeticParser(aText).Parse();
    // Overflow, as in 1e999, raises nothing and is caught here; aValue is left untouched on every
    // failure.
    if (!std::isfinite(value)) {
      aError = "The result is not a finite number";
      return false;
    }
    aValue = value;
    return true;
  } catch (const std::invalid_argument& e) {
    aError = e.what();
    return false;
  }
}

}  // namespace vf
