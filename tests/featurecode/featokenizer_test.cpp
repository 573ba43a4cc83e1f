/*
 * Checks how feature-language text is cut into tokens and how a walker then moves over them.
 * FEALex copies the linked tokens into plain records, so that expectations can be literal lists of
 * type, text, line and column. A second tokenizer, forced through the generic reader, has to agree
 * with the normal one on a set of awkward texts. The walker tests go through TFEAWalk, which
 * tokenizes a text, sets a walker on the filled list and records the messages sent out when an
 * expectation fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "featurecode/compileroutput.h"
#include "featurecode/fea/featokenizer.h"

namespace vf {
namespace {

using FT = TFEATokenType;

// Owns its text, because the tokens it is copied from are gone once FEALex returns.
struct TFEATok {
  FT type;
  std::string text;
  int line;
  unsigned col;
};

std::vector<TFEATok> FEALex(const std::string& aText, bool aKeepComments = true) {
  TTokenList<TFEAToken> tokens;
  TFEATokenizer(aKeepComments).Tokenize(aText, tokens);
  std::vector<TFEATok> out;
  for (TFEAToken* t = tokens.First(); t; t = static_cast<TFEAToken*>(t->Next()))
    out.push_back({t->TokenType(), std::string(t->Text()), t->Line(), t->Col()});
  return out;
}

std::vector<FT> FEATypes(const std::string& aText) {
  std::vector<FT> out;
  for (const TFEATok& t : FEALex(aText)) out.push_back(t.type);
  return out;
}

// Columns follow the source, not the token's text. In the include case the quoted source takes 13
// characters from column 9, so the next token is at 22, although the token's text has 11 after
// each doubled quote became one. The unclosed quote works the other way: its text gains a closing
// quote the source lacks, and the end of data is at column 11, just behind the ten characters of
// the second line.
TEST(FEATokenizer, TokensTheirTextsAndPositions) {
  struct Case {
    std::string text;
    std::vector<TFEATok> want;
  } cases[] = {
      {"", {{FT::ttEndOfData, "", 1, 1}}},
      {"@L = [a - c];",
       {{FT::ttAt, "@", 1, 1}, {FT::ttIdentifier, "L", 1, 2}, {FT::ttEqual, "=", 1, 4}, {FT::ttBracketOpen, "[", 1, 6},
        {FT::ttIdentifier, "a", 1, 7}, {FT::ttDashSABoth, "-", 1, 9}, {FT::ttIdentifier, "c", 1, 11},
        {FT::ttBracketClose, "]", 1, 12}, {FT::ttSemicolon, ";", 1, 13}, {FT::ttEndOfData, "", 1, 14}}},
      // Keywords in any letter case keep their text.
      {"LanguageSystem DFLT dflt;",
       {{FT::ttKeyword, "LanguageSystem", 1, 1}, {FT::ttIdentifier, "DFLT", 1, 16}, {FT::ttIdentifier, "dflt", 1, 21},
        {FT::ttSemicolon, ";", 1, 25}, {FT::ttEndOfData, "", 1, 26}}},
      // Comments to the end of the line; the conditional lines are typed.
      {"a # x ; y\n#ifdef V\n#ifndef W\n#endif\nb",
       {{FT::ttIdentifier, "a", 1, 1}, {FT::ttLineComment, "# x ; y", 1, 3}, {FT::ttIfDef, "#ifdef V", 2, 1},
        {FT::ttIfNotDef, "#ifndef W", 3, 1}, {FT::ttEndIf, "#endif", 4, 1}, {FT::ttIdentifier, "b", 5, 1},
        {FT::ttEndOfData, "", 5, 2}}},
      // Quoted text: a doubled quote stands for one; an unclosed one runs to the end.
      {"include(\"a \"\"b\"\".fea\");",
       {{FT::ttKeyword, "include", 1, 1}, {FT::ttParenthesisOpen, "(", 1, 8},
        {FT::ttQuotedText, "\"a \"b\".fea\"", 1, 9}, {FT::ttParenthesisClose, ")", 1, 22},
        {FT::ttSemicolon, ";", 1, 23}, {FT::ttEndOfData, "", 1, 24}}},
      // A byte order mark at the start is skipped and takes no column.
      {"\xEF\xBB\xBF@x", {{FT::ttAt, "@", 1, 1}, {FT::ttIdentifier, "x", 1, 2}, {FT::ttEndOfData, "", 1, 3}}},
      {"\"open\nto the end", {{FT::ttQuotedText, "\"open\nto the end\"", 1, 1}, {FT::ttEndOfData, "", 2, 11}}},
      // Mixed line ends count lines alike.
      {"a\rb\nc\r\nd",
       {{FT::ttIdentifier, "a", 1, 1}, {FT::ttIdentifier, "b", 2, 1}, {FT::ttIdentifier, "c", 3, 1},
        {FT::ttIdentifier, "d", 4, 1}, {FT::ttEndOfData, "", 4, 2}}},
      // The mark, the angle brackets, the colon and the comma stand alone.
      {"sub a' b by c<0 0>:,",
       {{FT::ttKeyword, "sub", 1, 1}, {FT::ttIdentifier, "a", 1, 5}, {FT::ttContextual, "'", 1, 6},
        {FT::ttIdentifier, "b", 1, 8}, {FT::ttKeyword, "by", 1, 10}, {FT::ttIdentifier, "c", 1, 13},
        {FT::ttLesserThan, "<", 1, 14}, {FT::ttIdentifier, "0", 1, 15}, {FT::ttIdentifier, "0", 1, 17},
        {FT::ttGreaterThan, ">", 1, 18}, {FT::ttColon, ":", 1, 19}, {FT::ttComma, ",", 1, 20},
        {FT::ttEndOfData, "", 1, 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<TFEATok> got = FEALex(c.text);
    // Stops this test when the counts differ, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.want[i].type) << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << i;
      EXPECT_EQ(got[i].line, c.want[i].line) << i;
      EXPECT_EQ(got[i].col, c.want[i].col) << i;
    }
  }
}

// The tokenizer reads words and command characters straight off the text;
// the generic reader of the shared tokenizer, with the same hooks, makes the
// same tokens of every text.
class TGenericFEATokenizer : public TFEATokenizer {
protected:
  // Calls the template base directly and so bypasses the reader of TFEATokenizer. The byte order
  // mark has to be skipped here for that reason. Positions start at 1, and HasData() comes before
  // CurrentChar() so that an empty text is not read.
  TFEAToken* ReadNextToken() override {
    if (fCurrentPos == 1 && HasData() && CurrentChar() == u'\uFEFF') ++fCurrentPos;
    return TTokenizer<TFEAToken>::ReadNextToken();
  }
};

TEST(FEATokenizer, SameTokensAsTheGenericReader) {
  // Longer than the 63 characters a valid identifier may have; the tokenizer must still deliver
  // such a word whole.
  const std::string long1(70, 'w');
  // Some literals are split after a \x escape because the escape takes in every hex digit that
  // follows: without the split, the b after \xA0 and the f of "feature" after \xBF would become
  // part of the escape.
  for (const std::string& text : std::vector<std::string>{
           "pos a b -5;\npos a.sc b_c <1 2 3 4>;", "a\n-5 b\r-c d\r\n- e \n-f", "\t \r\n\n  x", "x  ",
        "POS Pos pos FEATURE LanguageSystem markclass MarkClass languagesystemx by BY", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9;x\xE2\x80\xA8" "y",
        "a\xC2\xA0" "b", "\xF0\x9F\x98\x80[a]", long1 + " " + long1 + "\n", "@A=[a-b c - d];{}()<>,:'=",
        "sub a' lookup L b;# c\n#ifdef X\n\"q\"\"r\" s", "\xEF\xBB\xBF" "feature", "1 -1 0x10 -0x1 12.5", "\\a \\pos"}) {
    SCOPED_TRACE(text);
    TTokenList<TFEAToken> want, got;
    TGenericFEATokenizer().Tokenize(text, want);
    TFEATokenizer().Tokenize(text, got);
    // The dump shows a difference in readable form but cannot show all of them: it names the four
    // dash kinds alike, so the types are compared again below.
    EXPECT_EQ(got.DumpToString(), want.DumpToString());
    const TFEAToken* w = want.First();
    // Runs on while either list has a token, so a shorter list fails the assertion instead of
    // ending the loop early. The assertion also guards the two Next() calls of the step.
    for (const TFEAToken* g = got.First(); g || w; g = static_cast<const TFEAToken*>(g->Next()),
                          w = static_cast<const TFEAToken*>(w->Next())) {
      ASSERT_TRUE(g && w);
      EXPECT_EQ(g->TokenType(), w->TokenType());
      EXPECT_EQ(g->Text(), w->Text());
      EXPECT_EQ(g->Line(), w->Line());
      EXPECT_EQ(g->Col(), w->Col());
      if (g->IsType(FT::ttKeyword)) { EXPECT_EQ(g->Keyword(), w->Keyword()); }
    }
  }
}

// The dash is typed by the blanks around it.
// The parser's tokenizer leaves comment lines out and nothing else: every
// other token keeps its text and position.
TEST(FEATokenizer, CommentsLeftOutForTheParser) {
  for (const std::string text : {"a # x ; y\n#ifdef V\n# z\n#endif\nb", "# only", "@c1 = [a - c]; # end\r\n-1 #\n"}) {
    SCOPED_TRACE(text);
    std::vector<TFEATok> want;
    for (const TFEATok& t : FEALex(text))
      if (t.type != FT::ttLineComment) want.push_back(t);
    const std::vector<TFEATok> got = FEALex(text, false);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, want[i].type) << i;
      EXPECT_EQ(got[i].text, want[i].text) << i;
      EXPECT_EQ(got[i].line, want[i].line) << i;
      EXPECT_EQ(got[i].col, want[i].col) << i;
    }
  }
}

TEST(FEATokenizer, DashesByTheirBlanks) {
  using V = std::vector<FT>;
  // Left means a blank before the dash, right a blank after it.
  EXPECT_EQ(FEATypes("a-c"), (V{FT::ttIdentifier, FT::ttDash, FT::ttIdentifier, FT::ttEndOfData}));
  EXPECT_EQ(FEATypes("a -c"), (V{FT::ttIdentifier, FT::ttDashSALeft, FT::ttIdentifier, FT::ttEndOfData}));
  EXPECT_EQ(FEATypes("a- c"), (V{FT::ttIdentifier, FT::ttDashSARight, FT::ttIdentifier, FT::ttEndOfData}));
  // A tab and a line end count as blanks too.
  EXPECT_EQ(FEATypes("a\t-\nc"), (V{FT::ttIdentifier, FT::ttDashSABoth, FT::ttIdentifier, FT::ttEndOfData}));
  // The start of the text is no blank, so this dash is plain; in the next case the end of the text
  // is none either, so only the left side counts.
  EXPECT_EQ(FEATypes("-5"), (V{FT::ttDash, FT::ttIdentifier, FT::ttEndOfData}));
  EXPECT_EQ(FEATypes("x -"), (V{FT::ttIdentifier, FT::ttDashSALeft, FT::ttEndOfData}));
  // Token dumps name the four kinds alike.
  EXPECT_STREQ(FEATokenTypeDebugName(FT::ttDashSABoth), FEATokenTypeDebugName(FT::ttDash));
}

TEST(FEATokens, KeywordsIdentifiersAndShortTexts) {
  EXPECT_EQ(kFEAKeywordCount, 44);
  EXPECT_STREQ(FEAKeywordText(TFEAKeyword::kwmarkClass), "markClass");
  EXPECT_STREQ(FEAKeywordText(TFEAKeyword::kwincludeDFLT), "includeDFLT");
  // Relies on the keyword values running from 0 without gaps, as each number is cast to the
  // enumeration.
  for (int i = 0; i < kFEAKeywordCount; ++i) {
    const std::string text = FEAKeywordText(static_cast<TFEAKeyword>(i));
    EXPECT_TRUE(IsFEAKeyword(text)) << text;
    std::string upper = text;
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsFEAKeyword(upper)) << upper;
  }
  // The beginning of "languagesystem" is not enough for a match.
  EXPECT_FALSE(IsFEAKeyword("languages"));

  struct Case {
    std::string text;
    bool valid;
  } names[] = {
      {"a", true},          {"_x", true},       {".notdef", true},  {"a.sc", true},
      {"f_f_i", true},      {"a*+-\\^|~", true}, {"1a", false},      {"", false},
      {"a b", false},       {"a@b", false},     {"caf\xC3\xA9", false}, {std::string(63, 'g'), true},
      {std::string(64, 'g'), false}, {"-a", false},
  };
  // The limits show in pairs: 63 characters pass and 64 do not, and a dash is allowed inside a
  // name but not as its first character.
  for (const Case& c : names) EXPECT_EQ(IsValidFEAIdentifier(c.text), c.valid) << c.text;

  // Up to 64 characters stay as they are. With 65, the first 61 and three dots remain, which makes
  // 64 again.
  EXPECT_EQ(ShortTokenText(std::string(64, 'x')), std::string(64, 'x'));
  EXPECT_EQ(ShortTokenText(std::string(65, 'x')), std::string(61, 'x') + "...");
}

TEST(FEATokens, DescriptionsAndSources) {
  TTokenList<TFEAToken> tokens;
  TFEATokenizer().Tokenize("feature \"" + std::string(80, 'q') + "\" name", tokens);
  TFEAToken* keyword = tokens.First();
  EXPECT_EQ(keyword->GetDescription(), "keyword \"feature\"");
  auto* quoted = static_cast<TFEAToken*>(keyword->Next());
  const std::string description = quoted->GetDescription();
  // Leaves room for 64 characters of shortened text and a pair of quotes; the quoted token itself
  // has 82.
  EXPECT_LE(description.size(), 66u);
  EXPECT_NE(description.find("..."), std::string::npos);
  auto* name = static_cast<TFEAToken*>(quoted->Next());
  EXPECT_EQ(name->GetDescription(), "\"name\"");
  EXPECT_EQ(name->SourceName(), "");
  TFEASource source;
  source.fPath = "/tmp/inc/x.fea";
  name->SetSource(&source);
  EXPECT_EQ(name->SourceName(), "/tmp/inc/x.fea");
  std::string dump;
  name->DebugDump(dump);
  EXPECT_NE(dump.find("[1:"), std::string::npos);
  EXPECT_NE(dump.find("name"), std::string::npos);
}

struct TFEAWalkMessage {
  TCompilerMessageLevel level;
  std::string text;
  int32_t line, col;
};

struct TFEAWalk {
  // The members point at one another, so their declaration order is the order they need: options
  // before output, output before errors, tokens and errors before walker.
  explicit TFEAWalk(const std::string& aText) : output(&options), errors(&output), walker(&tokens, &errors) {
    TFEATokenizer().Tokenize(aText, tokens);
    // The walker of the initializer list was made on an empty list; this one starts from the
    // filled list.
    walker = TFEATokenWalker(&tokens, &errors);
    // The callback captures this, so the object must stay where it was made.
    output.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      messages.push_back({l, m, line, col});
    });
  }
  // The message text of the syntax error aCall raises.
  template <class F>
  std::string Raised(F aCall) {
    // Prefers the last recorded message to the exception's own text, which serves only if nothing
    // was recorded. An empty result means that aCall did not throw.
    try {
      aCall();
    } catch (const std::exception& e) {
      return messages.empty() ? std::string(e.what()) : messages.back().text;
    }
    return "";
  }
  TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TFEAToken> output;
  TParserErrorHandler<TFEAToken> errors;
  TTokenList<TFEAToken> tokens;
  TFEATokenWalker walker;
  std::vector<TFEAWalkMessage> messages;
};

TEST(FEATokenWalker, ConditionalMovesAndExpectations) {
  TFEAWalk w("languagesystem latn TRK ; @");
  // The walker starts ahead of the first token, so Pivot() is usable only after this move.
  ASSERT_TRUE(w.walker.Next());
  EXPECT_TRUE(w.walker.Pivot()->IsKeyword(TFEAKeyword::kwlanguagesystem));
  // A conditional move tests the token after the pivot and stays put on a mismatch; both failed
  // calls leave the pivot on the keyword.
  EXPECT_FALSE(w.walker.NextIfKeyword(TFEAKeyword::kwscript));
  EXPECT_FALSE(w.walker.NextIfType(TFEATokenType::ttSemicolon));
  EXPECT_TRUE(w.walker.NextIfType(TFEATokenType::ttIdentifier));
  EXPECT_EQ(w.walker.Pivot()->Text(), "latn");
  EXPECT_TRUE(w.walker.NextIfNotType(TFEATokenType::ttSemicolon));
  EXPECT_EQ(w.walker.PeekNextToken()->Text(), ";");
  // Steps over the semicolon and lands on the token behind it, the @.
  w.walker.SkipNextExpectType(TFEATokenType::ttSemicolon);
  EXPECT_TRUE(w.walker.Pivot()->IsType(TFEATokenType::ttAt));
  // Never onto the end of the data.
  EXPECT_EQ(w.walker.PeekNextToken(), nullptr);
  EXPECT_FALSE(w.walker.NextIfNotType(TFEATokenType::ttSemicolon));
  const std::string eof = w.Raised([&] { w.walker.NextExpectType(TFEATokenType::ttSemicolon); });
  EXPECT_TRUE(eof.ends_with("Unexpected EOF")) << eof;

  TFEAWalk tags("script latin ;");
  tags.walker.Next();
  // "latin" has five letters, one more than a tag can hold. The message puts quotes around a
  // phrase that has quotes of its own, hence the doubled ones.
  EXPECT_EQ(tags.Raised([&] { tags.walker.NextExpectTag("script"); }),
            "Syntax error: \"\"latin\" is not a valid script tag\" expected but \"latin\" found");
  ASSERT_FALSE(tags.messages.empty());
  EXPECT_EQ(tags.messages.back().line, 1);
  // "script " takes seven columns, so the refused token is at column 8: the position is that of
  // the found token, not of the pivot.
  EXPECT_EQ(tags.messages.back().col, 8);

  TFEAWalk keyword("feature x");
  keyword.walker.Next();
  EXPECT_EQ(keyword.Raised([&] { keyword.walker.NextExpectKeyword(TFEAKeyword::kwlookup); }),
            "Syntax error: \"lookup\" expected but \"x\" found");
}

}  // namespace
}  // namespace vf
