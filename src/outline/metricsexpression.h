// Metric formulas: evaluates one formula of a glyph's side bearings or
// advances ("=a", "+=10", "round(lsb(o)*1.2)", "max(bl(\"n\"), 20)") to a whole
// number. Numbers, the four arithmetic operators, parentheses and min, max,
// abs and round are built in; every name (a bare or quoted glyph name, or a
// function call with name parameters) is resolved by the owner's callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

enum class TExpressionTokenType : uint8_t {
  etUnknown, etEOS, etSpace, etComma, etNumber, etCallback, etPlus, etMinus, etMultiply, etDivide,
  etMin, etMax, etAbs, etRound, etLeftParenthesis, etRightParenthesis
};

// The metric whose formula is evaluated.
enum class TExpressionDestination : uint8_t { edLSB, edRSB, edAW, edTSB, edBSB, edAH };

class TBasicExpression;

// Sets aValid, and aValue when it resolved the name; aFunction is empty for a
// bare or quoted name, which is then the only parameter.
using TBasicExpressionCallback =
    std::function<void(TBasicExpression& aSender, TExpressionDestination aDestination, const std::string& aFunction,
                       const std::vector<std::string>& aParams, bool& aValid, double& aValue)>;

class TBasicExpression : public TObjectEx {
public:
  // Nesting beyond this depth fails the formula.
  static constexpr int kMaxDepth = 200;

  TBasicExpression(TBasicExpressionCallback aCallback, TExpressionDestination aDestination);

  // True when the whole formula was valid; the result is then in Value.
  bool Process(const std::string& aInput);
  int32_t Value() const { return fValue; }
  TExpressionDestination Destination() const { return fDestination; }

private:
  void NextToken();
  std::string ReadName();
  bool ReadParameters();
  void Fail() { fFailed = true; }
  bool Expect(TExpressionTokenType aType);
  double Expression();
  double Term();
  double Factor();
  char Peek() const { return fPos < fInput.size() ? fInput[fPos] : '\0'; }
  bool AtEnd() const { return fPos >= fInput.size(); }

  TExpressionDestination fDestination;
  TBasicExpressionCallback fCallback;
  std::string fInput;
  bool fFailed = false;
  int32_t fValue = 0;
  std::string fFunction;
  std::vector<std::string> fCallbackParams;
  TExpressionTokenType fTokenType = TExpressionTokenType::etUnknown;
  double fNumber = 0;
  size_t fPos = 0;
  int fDepth = 0;
};

}  // namespace vf
