/*
 * Evaluates a formula by recursive descent, one token ahead. Process rewrites the prefix and reads
 * the first token; Expression, Term and Factor then call one another, each finding its first token
 * already read and leaving the one after its part. NextToken puts the token's kind in fTokenType
 * and its content in fNumber, fFunction or fCallbackParams, which the next call may overwrite.
 * Once set, fFailed holds until the next Process, so the parser unwinds on placeholder values and
 * the formula is refused.
 */
#include "outline/metricsexpression.h"

#include <clocale>
#include <cwctype>

#include "foundation/codepointnotation.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

using enum TExpressionTokenType;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Letters of any script, by the C library's UTF-8 character classes.
bool IsUnicodeLetter(char32_t aCodePoint) {
  // Made once and kept from then on. If it can't be made, only ASCII letters count as letters.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (aCodePoint < 0x80) return IsAsciiLetter(static_cast<char>(aCodePoint));
  return utf8 && iswalpha_l(static_cast<wint_t>(aCodePoint), utf8);
}

}  // namespace

TBasicExpression::TBasicExpression(TBasicExpressionCallback aCallback, TExpressionDestination aDestination)
    : fDestination(aDestination), fCallback(std::move(aCallback)) {}

bool TBasicExpression::Process(const std::string& aInput) {
  fInput = aInput;
  // "-=5+3" becomes "self()-5+3", which is self() less 2. The prefix counts only at the very
  // start: after a space, "=" is an unknown token and the formula fails.
  if (fInput.starts_with("+="))
    fInput.replace(0, 2, "self()+");
  else if (fInput.starts_with("-="))
    fInput.replace(0, 2, "self()-");
  else if (fInput.starts_with("="))
    fInput.erase(0, 1);
  fFailed = false;
  fPos = 0;
  fDepth = 0;
  double result = 0;
  try {
    NextToken();
    result = Expression();
  } catch (const std::exception&) {
    fFailed = true;
  }
  fValue = static_cast<int32_t>(RoundHalfEven(result));
  // Expression stops at the first token it can't use, so "2 3" ends with a number still waiting
  // and is refused.
  return !fFailed && fTokenType == etEOS;
}

// A name: letters, "-", "." and "_", digits after the first character; an
// opening double quote needs its closing one at once.
std::string TBasicExpression::ReadName() {
  while (Peek() == ' ') ++fPos;
  const bool quoted = Peek() == '"';
  if (quoted) ++fPos;
  const size_t start = fPos;
  while (!AtEnd()) {
    const char c = Peek();
    // "-" belongs to the name, so "a-10" is one name; in "a - 10" the space ends the name and the
    // minus is an operator.
    if (c == '-' || c == '.' || c == '_' || (IsDigit(c) && fPos > start)) {
      ++fPos;
      continue;
    }
    size_t next = fPos;
    const char32_t cp = DecodeUtf8(fInput, next);
    if (!IsUnicodeLetter(cp)) break;
    fPos = next;
  }
  std::string name = fInput.substr(start, fPos - start);
  if (quoted) {
    if (Peek() != '"')
      Fail();
    else
      ++fPos;
  }
  while (Peek() == ' ') ++fPos;
  return name;
}

// Parameters of a function call up to and including the closing parenthesis.
bool TBasicExpression::ReadParameters() {
  for (;;) {
    std::string name = ReadName();
    if (fFailed) return false;
    // Empty names are dropped: "f()" has no parameters, "f(a,,b)" has two. "f(2)" fails, as a name
    // can't begin with a digit and "2" then ends the list.
    if (!name.empty()) fCallbackParams.push_back(std::move(name));
    const char c = Peek();
    ++fPos;
    if (c == ',') continue;
    if (c == ')') return true;
    return false;  // the end of the input or any other character
  }
}

void TBasicExpression::NextToken() {
  while (Peek() == ' ') ++fPos;
  fFunction.clear();
  fCallbackParams.clear();
  if (AtEnd()) {
    fTokenType = etEOS;
    return;
  }
  const char c = Peek();
  if (IsDigit(c)) {
    const size_t start = fPos;
    while (IsDigit(Peek())) ++fPos;
    if (Peek() == '.') {
      ++fPos;
      while (IsDigit(Peek())) ++fPos;
    }
    fNumber = TextToFloatDotSep(std::string_view(fInput).substr(start, fPos - start));
    fTokenType = etNumber;
    return;
  }
  if (c == '"') {
    // Everything up to the next quote is the name, spaces and operators included, while ReadName
    // holds a quoted parameter to name characters.
    const size_t close = fInput.find('"', fPos + 1);
    if (close == std::string::npos) {
      Fail();
      fTokenType = etUnknown;
      fPos = fInput.size();
      return;
    }
    fCallbackParams.push_back(fInput.substr(fPos + 1, close - fPos - 1));
    fPos = close + 1;
    fTokenType = etCallback;
    return;
  }
  if (IsAsciiLetter(c)) {
    const size_t start = fPos;
    while (IsAsciiLetter(Peek())) ++fPos;
    if (Peek() == '(') {
      const std::string name = fInput.substr(start, fPos - start);
      ++fPos;
      while (Peek() == ' ') ++fPos;
      // The built-ins leave their arguments to Factor as full expressions; any other function has
      // its list of names read here.
      if (name == "min") fTokenType = etMin;
      else if (name == "max") fTokenType = etMax;
      else if (name == "abs") fTokenType = etAbs;
      else if (name == "round") fTokenType = etRound;
      else {
        fFunction = name;
        fTokenType = etCallback;
        if (!ReadParameters()) {
          Fail();
          fTokenType = etUnknown;
        }
      }
      return;
    }
    // Not a call: the scan goes back, since ReadName also takes characters the letter loop stopped
    // at, as in "a.alt".
    fPos = start;
    std::string name = ReadName();
    fCallbackParams.push_back(std::move(name));
    fTokenType = fFailed ? etUnknown : etCallback;
    return;
  }
  ++fPos;
  switch (c) {
    case '(': fTokenType = etLeftParenthesis; break;
    case ')': fTokenType = etRightParenthesis; break;
    case '*': fTokenType = etMultiply; break;
    case '+': fTokenType = etPlus; break;
    case ',': fTokenType = etComma; break;
    case '-': fTokenType = etMinus; break;
    case '/': fTokenType = etDivide; break;
    default: fTokenType = etUnknown; break;
  }
}

bool TBasicExpression::Expect(TExpressionTokenType aType) {
  if (fTokenType != aType) {
    Fail();
    return false;
  }
  NextToken();
  return true;
}

double TBasicExpression::Expression() {
  double value = Term();
  // Folds from the left: "10-4-3" is 3.
  while (!fFailed && (fTokenType == etPlus || fTokenType == etMinus)) {
    const bool plus = fTokenType == etPlus;
    NextToken();
    const double t = Term();
    value = plus ? value + t : value - t;
  }
  return value;
}

double TBasicExpression::Term() {
  double value = Factor();
  while (!fFailed && (fTokenType == etMultiply || fTokenType == etDivide)) {
    const bool multiply = fTokenType == etMultiply;
    NextToken();
    const double f = Factor();
    if (multiply)
      value *= f;
    else if (f == 0)
      Fail();
    else
      value /= f;
  }
  return value;
}

double TBasicExpression::Factor() {
  if (fFailed) return 0;
  // Each sign, parenthesis and built-in call nests one Factor deeper, so the limit bounds the
  // recursion on the stack; long sums stay flat.
  if (++fDepth > kMaxDepth) {
    Fail();
    return 0;
  }
  struct TDepthGuard {
    int& depth;
    ~TDepthGuard() { --depth; }
  } guard{fDepth};
  switch (fTokenType) {
    case etNumber: {
      const double v = fNumber;
      NextToken();
      return v;
    }
    case etCallback: {
      bool valid = false;
      double value = 0;
      const std::string function = fFunction;
      const std::vector<std::string> params = fCallbackParams;
      // Runs before the rest is scanned, so a formula that fails later, such as "a+)", has already
      // called it for "a".
      if (fCallback) fCallback(*this, fDestination, function, params, valid, value);
      NextToken();
      if (fCallback && valid) return value;
      Fail();
      return 0;
    }
    case etPlus: NextToken(); return Factor();
    // A sign binds tighter than "*" and may follow an operator: "2*-3" is -6.
    case etMinus: NextToken(); return -Factor();
    case etMin:
    case etMax: {
      const bool isMin = fTokenType == etMin;
      NextToken();
      const double a = Expression();
      Expect(etComma);
      const double b = Expression();
      Expect(etRightParenthesis);
      if (isMin) return b < a ? b : a;
      return b > a ? b : a;
    }
    case etAbs:
    case etRound:
    case etLeftParenthesis: {
      // Kept here because NextToken overwrites fTokenType.
      const TExpressionTokenType kind = fTokenType;
      NextToken();
      const double a = Expression();
      Expect(etRightParenthesis);
      if (kind == etAbs) return a < 0 ? -a : a;
      // Rounds in mid-formula: "round(1.4)*2" is 2, while "1.4*2" is 2.8 and ends as 3.
      if (kind == etRound) return RoundHalfEven(a);
      return a;
    }
    default: Fail(); return 0;
  }
}

}  // namespace vf
