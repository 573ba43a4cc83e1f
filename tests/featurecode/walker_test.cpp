#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "featurecode/compileroutput.h"
#include "featurecode/otlfdtokenizer.h"

namespace vf {
namespace {

using TT = TOTLFTokenType;

struct TWalkerMessage {
  TCompilerMessageLevel level;
  std::string text;
  int32_t line, col;
};

// A token list walked with an error handler over an output whose messages
// are collected.
struct TWalkFixture {
  explicit TWalkFixture(const std::string& aText, TBaseCompilerOptions aOptions = kDefaultBaseCompilerOptions)
      : options(aOptions), output(&options), errors(&output), walker(&tokens, &errors) {
    TOTLFDTokenizer().Tokenize(aText, tokens);
    walker = TOTLFDTokenWalker(&tokens, &errors);
    output.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      messages.push_back({l, m, line, col});
    });
  }
  std::string Values() const {
    std::string out;
    for (TOTLFDToken* t = tokens.First(); t; t = static_cast<TOTLFDToken*>(t->Next())) out += t->Value();
    return out;
  }
  TBaseCompilerOptions options;
  TCompilerOutput<TOTLFDToken> output;
  TParserErrorHandler<TOTLFDToken> errors;
  TTokenList<TOTLFDToken> tokens;
  TOTLFDTokenWalker walker;
  std::vector<TWalkerMessage> messages;
};

template <class E, class F>
std::string RaisedText(F aCall) {
  try {
    aCall();
  } catch (const E& e) {
    return e.what();
  }
  return "<nothing raised>";
}

TEST(TokenWalker, MovesAndStaysOnEndOfData) {
  TWalkFixture empty("");
  EXPECT_FALSE(empty.walker.Next());
  EXPECT_EQ(empty.walker.Pivot()->TokenType(), TT::ttEndOfData);
  EXPECT_FALSE(empty.walker.Next());
  EXPECT_EQ(empty.walker.Pivot(), empty.tokens.Last());
  EXPECT_EQ(RaisedText<ETokenWalkerEOFException>([&] { empty.walker.NextCheckEOF(); }),
            "TTokenWalker<TOTLFDToken>.Unexpected EOF");
  EXPECT_EQ(empty.walker.GetProgress(), 0);

  TWalkFixture f("a\nb\nc\nd");
  EXPECT_FALSE(f.walker.Prev());  // no pivot yet
  EXPECT_TRUE(f.walker.Next());
  EXPECT_FALSE(f.walker.Prev());  // first token
  EXPECT_EQ(f.walker.Pivot()->Value(), "a");
  EXPECT_EQ(f.walker.GetProgress(), 25);
  f.walker.Next();
  f.walker.Next();
  EXPECT_EQ(f.walker.GetProgress(), 75);
  EXPECT_TRUE(f.walker.Prev());
  EXPECT_EQ(f.walker.Pivot()->Value(), "b");
}

TEST(TokenWalker, InsertTokensBehindThePivot) {
  for (bool withPivot : {true, false}) {
    TWalkFixture f("x y");
    if (withPivot) f.walker.Next();
    TTokenList<TOTLFDToken> include;
    TOTLFDTokenizer().Tokenize("a b\n\n\nc", include);
    delete include.Last();  // its end-of-data token
    f.walker.InsertTokens(include);
    EXPECT_EQ(include.Count(), 0);
    EXPECT_EQ(f.Values(), withPivot ? "xabcy" : "abcxy");
    EXPECT_EQ(f.walker.LastLine(), 1);  // y still stands before the end
  }
  TWalkFixture single("x");
  single.walker.Next();
  TTokenList<TOTLFDToken> include;
  TOTLFDTokenizer().Tokenize("a\n\nc", include);
  delete include.Last();
  single.walker.InsertTokens(include);
  EXPECT_EQ(single.walker.LastLine(), 3);  // c now ends the text
}

// A list filled while it is walked, in batches of every size: the walker
// meets the tokens Tokenize makes, in order and with their positions; what
// it looks ahead at is read on demand; tokens behind it go with their
// batches' stores, inserted ones too, and kept copies stay.
TEST(TokenWalker, StreamedListsReadAsTheyAreWalkedAndFreeWhatIsBehind) {
  const std::string text = "lookup a -> b;\nscript latn\n  x y z\n\nfeature 12 \"q r\" ;";
  TTokenList<TOTLFDToken> whole;
  TOTLFDTokenizer().Tokenize(text, whole);
  std::string expected;
  for (TOTLFDToken* t = whole.First(); t; t = static_cast<TOTLFDToken*>(t->Next()))
    expected += t->Value() + "@" + std::to_string(t->Line()) + ":" + std::to_string(t->Col()) + " ";
  for (size_t batch : {1, 2, 3, 7, 100}) {
    SCOPED_TRACE(batch);
    TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
    TCompilerOutput<TOTLFDToken> output(&options);
    TParserErrorHandler<TOTLFDToken> errors(&output);
    TTokenList<TOTLFDToken> tokens;
    TOTLFDTokenizer tokenizer;
    tokenizer.Stream(text, tokens, batch);
    EXPECT_TRUE(tokens.Streaming());
    EXPECT_EQ(tokens.Count(), 0);  // nothing read before the walk
    TOTLFDTokenWalker walker(&tokens, &errors);
    EXPECT_EQ(walker.LastLine(), 5);
    std::string walked;
    TOTLFDToken* kept = nullptr;
    int inserted = 0;
    for (bool more = walker.Next();; more = walker.Next()) {
      TOTLFDToken* t = walker.Pivot();
      walked += t->Value() + "@" + std::to_string(t->Line()) + ":" + std::to_string(t->Col()) + " ";
      if (!more) break;
      if (t->Value() == "script") {
        kept = tokens.NewKeptToken(t->Line(), t->Col());
        TOTLFDToken* after = walker.TokenAfter(t);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->Value(), "latn");
      }
      if (t->Value() == "y" && !inserted++) {
        TTokenList<TOTLFDToken> include;
        TOTLFDTokenizer().Tokenize("i j", include);
        delete include.Last();
        walker.InsertTokens(include);
        walker.Next();
        walker.Next();
        walked += "(i j) ";
      }
      walker.ReleaseBehind();
      EXPECT_EQ(tokens.First(), walker.Pivot());
    }
    std::string withInclude = expected;
    withInclude.replace(withInclude.find("z@"), 0, "(i j) ");
    EXPECT_EQ(walked, withInclude);
    EXPECT_TRUE(tokens.Complete());
    EXPECT_EQ(tokens.Count(), 2);  // the last token and the end-of-data token
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Line(), 2);
    EXPECT_TRUE(kept->HasMark(TAbstractToken::kKeptMark));
  }
}

TEST(TokenWalker, CancelledWalkerRaisesOnEveryMove) {
  TWalkFixture f("a b");
  f.walker.Next();
  f.walker.Cancel();
  EXPECT_EQ(RaisedText<ETokenWalkerCancelled>([&] { f.walker.Next(); }), "TTokenWalker<TOTLFDToken>.TokenWalker cancelled");
  EXPECT_THROW(f.walker.Prev(), ETokenWalkerCancelled);
  EXPECT_THROW(f.walker.NextIfType(TT::ttIdentifier), ETokenWalkerCancelled);
  EXPECT_THROW(f.walker.SetPivot(nullptr), ETokenWalkerCancelled);
}

TEST(TokenWalker, ConditionalMovesNeverPassTheEnd) {
  TWalkFixture f("a ; lookup");
  f.walker.Next();
  EXPECT_FALSE(f.walker.NextIfType(TT::ttIdentifier));
  EXPECT_TRUE(f.walker.NextIfNotType(TT::ttIdentifier));
  EXPECT_FALSE(f.walker.NextIfKeyword(TOTLFKeyword::kwScript));
  EXPECT_TRUE(f.walker.NextIfKeyword(TOTLFKeyword::kwLookup));
  EXPECT_FALSE(f.walker.NextIfNotType(TT::ttIdentifier));  // only end-of-data follows
  EXPECT_FALSE(f.walker.NextIfType(TT::ttEndOfData));
  EXPECT_TRUE(f.walker.Pivot()->IsKeyword(TOTLFKeyword::kwLookup));
  EXPECT_TRUE(f.messages.empty());
}

TEST(TokenWalker, ExpectationsReportLocatedSyntaxErrors) {
  struct Case {
    const char* text;
    std::function<void(TOTLFDTokenWalker&)> call;
    std::string message;  // as the output shows it
    int32_t line, col;
  } cases[] = {
      {"a\n lookup", [](auto& w) { w.Next(); w.NextExpectType(TT::ttSemicolon); },
       "Syntax error: \";\" expected but keyword \"lookup\" found", 2, 2},
      {"a b", [](auto& w) { w.NextExpectKeyword(TOTLFKeyword::kwFeature); },
       "Syntax error: \"feature\" expected but \"a\" found", 1, 1},
      {"a b", [](auto& w) { w.Next(); w.NextExpectOperator(TOTLFOperand::opAssign); },
       "Syntax error: \"->\" expected but \"b\" found", 1, 3},
      {"12", [](auto& w) { w.Next(); w.CheckPivotKeyword(); }, "Syntax error: \"keyword\" expected but \"12\" found", 1, 1},
      {"x", [](auto& w) { w.NextExpectType(TT::ttIdentifier, "glyph name"); w.Prev(); w.CheckPivotType(TT::ttAt, "class"); },
       "Syntax error: \"class\" expected but \"x\" found", 1, 1},
      {"; a", [](auto& w) { w.SkipNextExpectType(TT::ttSemicolon); w.CheckPivotType(TT::ttQuotedText); },
       "Syntax error: \"<quotedtext>\" expected but \"a\" found", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TWalkFixture f(c.text);
    const std::string raised = RaisedText<EParserException>([&] { c.call(f.walker); });
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].level, TCompilerMessageLevel::cmlError);
    EXPECT_EQ(f.messages[0].text, c.message);
    EXPECT_EQ(f.messages[0].line, c.line);
    EXPECT_EQ(f.messages[0].col, c.col);
    EXPECT_EQ(raised, "TParserErrorHandler<TOTLFDToken>.Syntax error line " + std::to_string(c.line) + " at position " +
                          std::to_string(c.col) + " " + c.message.substr(14));
  }
  TWalkFixture eof("a");
  eof.walker.Next();
  EXPECT_THROW(eof.walker.NextExpectType(TT::ttSemicolon), ETokenWalkerEOFException);
  EXPECT_TRUE(eof.messages.empty());
}

TEST(ParserErrorHandler, WarningsHintsAndPositionlessErrors) {
  TWalkFixture f("a");
  f.walker.Next();
  f.errors.RaiseWarning(f.walker.Pivot(), "w%d", {1});
  f.errors.RaiseHint(f.walker.Pivot(), "h");
  f.options.Exclude(TBaseCompilerOption::bcoOutputHints);
  f.errors.RaiseHint(f.walker.Pivot(), "dropped");
  ASSERT_EQ(f.messages.size(), 2u);
  EXPECT_EQ(f.messages[0].level, TCompilerMessageLevel::cmlWarning);
  EXPECT_EQ(f.messages[0].text, "w1");
  EXPECT_EQ(f.messages[1].level, TCompilerMessageLevel::cmlHint);

  f.options.Include(TBaseCompilerOption::bcoWarningIsError);
  EXPECT_EQ(RaisedText<EParserException>([&] { f.errors.RaiseWarning(f.walker.Pivot(), "w2"); }),
            "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 w2");
  EXPECT_EQ(f.messages.back().text, "Syntax error: w2");
  EXPECT_EQ(f.messages.back().level, TCompilerMessageLevel::cmlError);

  EXPECT_EQ(RaisedText<EParserException>([&] { f.errors.RaiseSyntaxError(nullptr, "bad"); }),
            "TParserErrorHandler<TOTLFDToken>.Syntax error bad");
  EXPECT_EQ(f.messages.back().line, 0);
  EXPECT_EQ(f.messages.back().col, 0);
  EXPECT_EQ(RaisedText<EParserException>([&] { f.errors.RaiseEOFError(f.walker.Pivot()); }),
            "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 Declaration expected but end of file found");
  EXPECT_EQ(RaisedText<EParserException>([&] { f.errors.RaiseUnExpectError(f.walker.Pivot()); }),
            "TParserErrorHandler<TOTLFDToken>.Syntax error line 1 at position 1 Unexpected \"a\"");
  EXPECT_EQ(RaisedText<EInternalParserError>([&] { f.errors.RaiseInternalError("x %s", {"y"}); }), "Internal error: x y");
  EXPECT_EQ(f.messages.back().text, "Internal error: x y");
}

TEST(CompilerOutput, FiltersByBaseOptions) {
  TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  EXPECT_EQ(options.Bits(), 7u);
  TCompilerOutput<TOTLFDToken> output(&options);
  EXPECT_TRUE(output.AddWarning(nullptr, "no handler yet"));  // dropped silently
  std::vector<std::pair<TCompilerMessageLevel, std::string>> got;
  output.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t, int32_t) { got.push_back({l, m}); });
  EXPECT_TRUE(output.AddWarning(nullptr, "w"));
  output.AddInfo("i%d", {1});
  output.AddStatus("s");
  options = TBaseCompilerOptions{TBaseCompilerOption::bcoWarningIsError};
  EXPECT_FALSE(output.AddWarning(nullptr, "refused"));
  output.AddHint(nullptr, "h");
  output.AddInfo("i");
  output.AddStatus("s");
  output.AddError(nullptr, "e");
  using L = TCompilerMessageLevel;
  const std::vector<std::pair<L, std::string>> want = {
      {L::cmlWarning, "w"}, {L::cmlInfo, "i1"}, {L::cmlStatus, "s"}, {L::cmlError, "e"}};
  EXPECT_EQ(got, want);
}

TEST(CompilerOutput, FormatsMessagesAndElapsedTime) {
  using L = TCompilerMessageLevel;
  EXPECT_EQ(FormatCompilerMessage(L::cmlError, "x", 12, 5), "[Error] (12: 5): x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlError, "x", 0, 5), "[Error] : x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlWarning, "x", 3, 0), "[Warning] : x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlHint, "x", 1, 1), "[Hint] (1: 1): x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlStatus, "x", 1, 1), "x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlInfo, "x", 0, 0), "x");
  EXPECT_EQ(FormatCompilerMessage(L::cmlCustom1, "x", 0, 0), " : x");
  struct Case {
    const char* format;
    int64_t ms;
    const char* want;
  } cases[] = {
      {"%hh:%mm:%ss.%ms", 3600000, "01:00:00.000"},
      {"%hh:%mm:%ss.%ms", 61005, "00:01:01.005"},
      {"%hh:%mm:%ss.%ms", 1234, "00:00:01.234"},
      {"%MS|%SS|%S|%M|%H", 7384005, "7384005|7384|7384|123|2"},
      {"%s %m %h %dd", 90061001, "1 1 1 01"},
      {"%D %d %Y %yy", 366LL * 86400000, "366 1 1 01"},
      {"%ss%ss", 5000, "0505"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElapsedTime(c.format, c.ms), c.want) << c.format;
}

}  // namespace
}  // namespace vf
