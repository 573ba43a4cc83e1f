#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "featurecode/otlfdtokenizer.h"

namespace vf {
namespace {

struct TTok {
  TOTLFTokenType type;
  std::string value;
  int line;
  unsigned col;
};

std::vector<TTok> Lex(const std::string& aText) {
  TTokenList<TOTLFDToken> tokens;
  TOTLFDTokenizer tokenizer;
  tokenizer.Tokenize(aText, tokens);
  std::vector<TTok> out;
  for (TOTLFDToken* t = tokens.First(); t; t = static_cast<TOTLFDToken*>(t->Next()))
    out.push_back({t->TokenType(), t->Value(), t->Line(), t->Col()});
  return out;
}

using TT = TOTLFTokenType;

TEST(Tokenizer, PositionsAndLineBreaks) {
  struct Case {
    std::string text;
    std::vector<TTok> want;
  } cases[] = {
      {"", {{TT::ttEndOfData, "", 1, 1}}},
      {" \t\r\n \n", {{TT::ttEndOfData, "", 3, 1}}},
      {"x\r\n  ", {{TT::ttIdentifier, "x", 1, 1}, {TT::ttEndOfData, "", 2, 3}}},
      {"a\rb\nc\r\nd", {{TT::ttIdentifier, "a", 1, 1}, {TT::ttIdentifier, "b", 2, 1},
                        {TT::ttIdentifier, "c", 3, 1}, {TT::ttIdentifier, "d", 4, 1}, {TT::ttEndOfData, "", 4, 2}}},
      {"abc;", {{TT::ttIdentifier, "abc", 1, 1}, {TT::ttSemicolon, ";", 1, 4}, {TT::ttEndOfData, "", 1, 5}}},
      // U+3000 is a blank to Unicode but a word character here; UTF-16 units count columns.
      {"\xC3\xA9\xE3\x80\x80x y", {{TT::ttIdentifier, "\xC3\xA9\xE3\x80\x80x", 1, 1}, {TT::ttIdentifier, "y", 1, 5},
                                   {TT::ttEndOfData, "", 1, 6}}},
      {"\xF0\x9F\x98\x80 z", {{TT::ttIdentifier, "\xF0\x9F\x98\x80", 1, 1}, {TT::ttIdentifier, "z", 1, 4},
                              {TT::ttEndOfData, "", 1, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<TTok> got = Lex(c.text);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.want[i].type) << i;
      EXPECT_EQ(got[i].value, c.want[i].value) << i;
      EXPECT_EQ(got[i].line, c.want[i].line) << i;
      EXPECT_EQ(got[i].col, c.want[i].col) << i;
    }
  }
}

TEST(Tokenizer, OTLFDLexicon) {
  struct Case {
    std::string text;
    std::vector<std::pair<TT, std::string>> want;  // end-of-data left out
  } cases[] = {
      {"a->b", {{TT::ttIdentifier, "a"}, {TT::ttOperand, ""}, {TT::ttIdentifier, "b"}}},
      {"a-b", {{TT::ttIdentifier, "a"}, {TT::ttDash, "-"}, {TT::ttIdentifier, "b"}}},
      {"-12 3", {{TT::ttDash, "-"}, {TT::ttIdentifier, "12"}, {TT::ttIdentifier, "3"}}},
      {"# note ; x\r\ny", {{TT::ttLineComment, "# note ; x"}, {TT::ttIdentifier, "y"}}},
      {"// c\ny", {{TT::ttLineComment, "// c"}, {TT::ttIdentifier, "y"}}},
      {"/a", {{TT::ttSlash, "/"}, {TT::ttIdentifier, "a"}}},
      {"{}()[]<>@;", {{TT::ttCurlyBracketOpen, "{"}, {TT::ttCurlyBracketClose, "}"}, {TT::ttParenthesisOpen, "("},
                      {TT::ttParenthesisClose, ")"}, {TT::ttBracketOpen, "["}, {TT::ttBracketClose, "]"},
                      {TT::ttLesserThan, "<"}, {TT::ttGreaterThan, ">"}, {TT::ttAt, "@"}, {TT::ttSemicolon, ";"}}},
      {"\"a \"\"b\"\"\" x", {{TT::ttQuotedText, "\"a \"b\"\""}, {TT::ttIdentifier, "x"}}},
      {"\"a\r\nb\"", {{TT::ttQuotedText, "\"a\rb\""}}},
      {"\"open", {{TT::ttQuotedText, "\"open\""}}},
      {"\"", {{TT::ttQuotedText, "\"\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TTok> got = Lex(c.text);
    ASSERT_EQ(got.back().type, TT::ttEndOfData);
    got.pop_back();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.want[i].first) << i;
      EXPECT_EQ(got[i].value, c.want[i].second) << i;
    }
  }
}

TEST(Tokenizer, KeywordsIgnoreCaseAndKeepSpelling) {
  TTokenList<TOTLFDToken> tokens;
  TOTLFDTokenizer().Tokenize("lookup LOOKUP Script null lookups", tokens);
  ASSERT_EQ(tokens.Count(), 6);
  const TOTLFKeyword want[] = {TOTLFKeyword::kwLookup, TOTLFKeyword::kwLookup, TOTLFKeyword::kwScript,
                               TOTLFKeyword::kwNULL};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tokens.Items(i)->TokenType(), TT::ttKeyword);
    EXPECT_EQ(tokens.Items(i)->Keyword(), want[i]);
  }
  EXPECT_EQ(tokens.Items(1)->Value(), "LOOKUP");
  EXPECT_EQ(tokens.Items(1)->Description(), "keyword \"lookup\"");
  EXPECT_EQ(tokens.Items(4)->TokenType(), TT::ttIdentifier);
  EXPECT_EQ(tokens.Items(4)->Description(), "\"lookups\"");
  TTokenList<TOTLFDToken> short_;
  TOTLFDTokenizer().Tokenize("Lookup->;", short_);
  EXPECT_EQ(short_.DumpToString(),
            "[1:1] [Keyword] [lookup]\r\n[1:7] [Operator] [->]\r\n[1:9] [Semicolon] [;]\r\n[1:10] [<END-OF-DATA>] []\r\n");
}

TEST(Tokenizer, BadTextIsRefusedWithItsPosition) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {std::string("ab\ncd\0e", 7), "NUL character in text at line 2, column 3"},
      {"x\n\xC3", "Invalid UTF-8 text at line 2, column 1"},
      {"x \xFF", "Invalid UTF-8 text at line 1, column 3"},
      {"\xC0\xAF", "Invalid UTF-8 text at line 1, column 1"},      // overlong
      {"\xED\xA0\x80", "Invalid UTF-8 text at line 1, column 1"},  // surrogate
      // Past runs of plain ASCII, which are read eight bytes at a time.
      {std::string("abcdefgh\nijklmnop\0q", 19), "NUL character in text at line 2, column 9"},
      {std::string("abcdefghijklmno\0", 16), "NUL character in text at line 1, column 16"},
      {"abcdefghijk\xC3\xA9lmnopqrstu\xFF", "Invalid UTF-8 text at line 1, column 23"},
      {"abcdefgh\r\nijklmnopqrstuvwx\xC3", "Invalid UTF-8 text at line 2, column 17"},
  };
  for (const Case& c : cases) {
    TTokenList<TOTLFDToken> tokens;
    try {
      TOTLFDTokenizer().Tokenize(c.text, tokens);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ETokenizerException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(tokens.Count(), 0);
  }
}

TEST(Tokenizer, TokenizeAppendsAndRestarts) {
  TTokenList<TOTLFDToken> tokens;
  TOTLFDTokenizer tokenizer;
  tokenizer.Tokenize("a\nb", tokens);
  tokenizer.Tokenize("c", tokens);
  ASSERT_EQ(tokens.Count(), 5);
  EXPECT_EQ(tokens.Items(3)->Value(), "c");
  EXPECT_EQ(tokens.Items(3)->Line(), 1);
}

TEST(Tokenizer, NameChecks) {
  struct Case {
    const char* text;
    bool blanks;
    bool valid;
  } cases[] = {
      {"", false, false},        {"-a", false, false},  {"a b", false, false}, {"a b", true, true},
      {"a.sc", false, true},     {"uni0041", false, true}, {"_x+y\\z", false, true}, {"9a", false, true},
      {".notdef", false, false}, {"a\xC3\xA9", false, false}, {"a-b", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidOTLFDName(c.text, c.blanks), c.valid) << c.text;
  EXPECT_FALSE(IsValidOTLFDIdentifier("a b"));
  EXPECT_TRUE(IsOTLFDKeyword("Null"));
  EXPECT_TRUE(IsOTLFDKeyword("SCRIPT"));
  EXPECT_FALSE(IsOTLFDKeyword("scripts"));
}

}  // namespace
}  // namespace vf
