/*
 * Checks the evaluator that turns a metrics formula into a rounded whole number. It parses the
 * text and asks a callback for the value of each name or function, and the resolver below answers
 * from a small table and records what it was asked. A relative formula such as +=10 goes through
 * the same callback, as a call of self. Process reports whether the formula was valid, and the
 * value is read only after it succeeds. One evaluator can be used for several formulas in turn.
 */
#include "outline/metricsexpression.h"

#include <gtest/gtest.h>

#include <map>

namespace vf {
namespace {

// Resolves names against a small table of glyph metrics. "self" gives 100;
// functions take a glyph and an optional master name ("Bold" doubles).
struct TResolver {
  struct TCall {
    TExpressionDestination destination;
    std::string function;
    std::vector<std::string> params;
  };
  std::vector<TCall> calls;
  // The lsb entry is a glyph that shares its name with a function, which shows that the bare word
  // is looked up as a glyph and becomes a function only with parentheses.
  std::map<std::string, double> lsb{{"a", 40}, {"n", 55.5}, {"o", 30}, {"a.sc", 12}, {"ä", 41}, {"lsb", 7}};

  TBasicExpressionCallback Callback() {
    // The callback captures this resolver by pointer, so the resolver has to outlive the evaluator
    // that calls it.
    return [this](TBasicExpression&, TExpressionDestination aDestination, const std::string& aFunction,
                  const std::vector<std::string>& aParams, bool& aValid, double& aValue) {
      calls.push_back({aDestination, aFunction, aParams});
      if (aFunction == "self") {
        aValid = aParams.empty();
        aValue = 100;
        return;
      }
      // Returning early leaves aValid as it came in, so a failed lookup relies on the evaluator
      // passing in false.
      if ((aFunction != "" && aFunction != "lsb") || aParams.empty() || aParams.size() > 2) return;
      const auto it = lsb.find(aParams[0]);
      if (it == lsb.end()) return;
      if (aParams.size() == 2 && aParams[1] != "Bold") return;
      aValid = true;
      aValue = it->second * (aParams.size() == 2 ? 2 : 1);
    };
  }
};

struct TCase {
  const char* formula;
  bool valid;
  int value;
};

TEST(MetricsExpression, FormulasEvaluateToRoundedNumbers) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and the 55.5 of n gives 56. An empty
  // parameter is dropped, so lsb(,o) is looked up as lsb(o). In the longest formula, 40 * 1.2
  // gives 48 and the maximum of 30 and 20 adds 30, which makes 78.
  const TCase cases[] = {
      {"=120", true, 120},
      {"+=10", true, 110},
      {"-=10", true, 90},
      {"5+=10", false, 0},
      {"2.5", true, 2},
      {"round(2.5)", true, 2},
      {"round(3.5)", true, 4},
      {"min(3, 4)", true, 3},
      {"max(3,4)", true, 4},
      {"max(3)", false, 0},
      {"abs(-2.4)", true, 2},
      {"10/0", false, 0},
      {"--5", true, 5},
      {"3*-2", true, -6},
      {"2+3*4-(1+1)", true, 12},
      {"=a", true, 40},
      {"=\"a\"", true, 40},
      {"a.sc+1", true, 13},
      {"=ä", false, 0},  // a bare name begins with an ASCII letter
      {"=\"ä\"", true, 41},
      {"lsb(ä)", true, 41},
      {"lsb", true, 7},  // a bare name is always a glyph name
      {"lsb(n)", true, 56},
      {"lsb(\"o\", Bold)", true, 60},
      {"lsb(o, Light)", false, 0},
      {"lsb(,o)", true, 30},
      {"lsb(1o)", false, 0},
      {"lsb(o", false, 0},
      {"lsb(\"o)", false, 0},
      {"\"a", false, 0},
      {"round(a*1.2)+max(o, 20)", true, 78},
      {"", false, 0},
      {"1 2", false, 0},
      {"(1+2", false, 0},
      {"1+2)", false, 0},
      {"1\t+2", false, 0},
      {"unknown", false, 0},
      {"1e5", false, 0},
  };
  for (const TCase& c : cases) {
    TResolver resolver;
    TBasicExpression e(resolver.Callback(), TExpressionDestination::edLSB);
    EXPECT_EQ(e.Process(c.formula), c.valid) << c.formula;
    // The value is compared for valid formulas alone; the 0 in the other cases is a filler.
    if (c.valid) {
      EXPECT_EQ(e.Value(), c.value) << c.formula;
    }
  }
}

TEST(MetricsExpression, CallbacksReceiveDestinationFunctionAndParametersInOrder) {
  TResolver resolver;
  TBasicExpression e(resolver.Callback(), TExpressionDestination::edRSB);
  EXPECT_TRUE(e.Process("lsb(a, Bold) + \"o\""));
  ASSERT_EQ(resolver.calls.size(), 2u);
  EXPECT_EQ(resolver.calls[0].destination, TExpressionDestination::edRSB);
  EXPECT_EQ(resolver.calls[0].function, "lsb");
  EXPECT_EQ(resolver.calls[0].params, (std::vector<std::string>{"a", "Bold"}));
  // A quoted or bare glyph name arrives with an empty function name and the glyph as its one
  // parameter.
  EXPECT_EQ(resolver.calls[1].function, "");
  EXPECT_EQ(resolver.calls[1].params, (std::vector<std::string>{"o"}));
  EXPECT_TRUE(e.Process("+=5"));
  EXPECT_EQ(resolver.calls.back().function, "self");
  EXPECT_TRUE(resolver.calls.back().params.empty());
  // One evaluator, several formulas: each starts afresh.
  EXPECT_FALSE(e.Process("1/0"));
  EXPECT_TRUE(e.Process("=7"));
  EXPECT_EQ(e.Value(), 7);
}

// A missing callback is allowed: names then fail, while plain numbers still evaluate.
TEST(MetricsExpression, WithoutACallbackEveryNameFails) {
  TBasicExpression e(nullptr, TExpressionDestination::edAW);
  EXPECT_FALSE(e.Process("=a"));
  EXPECT_TRUE(e.Process("=500"));
}

// Nesting is limited, so 10000 parentheses or minus signs make the formula invalid and don't
// exhaust the stack. Half the limit must still work, which keeps the bound from rejecting moderate
// nesting.
TEST(MetricsExpression, DeepNestingFailsCleanly) {
  TBasicExpression e(nullptr, TExpressionDestination::edLSB);
  const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_FALSE(e.Process(deep));
  EXPECT_FALSE(e.Process(std::string(10000, '-') + "1"));
  const int n = TBasicExpression::kMaxDepth / 2;
  EXPECT_TRUE(e.Process(std::string(n, '(') + "1" + std::string(n, ')')));
}

}  // namespace
}  // namespace vf
