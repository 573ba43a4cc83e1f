// The Glyphs source notation: tokens with their escapes and positions, the
// walker's steps, streaming, and the structure the parser accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "featurecode/compileroutput.h"
#include "featurecode/tokenwalker.h"
#include "interchange/glyphsparser.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// "Name value@line:col" per token, " | " between them.
std::string GlyphsTokenDump(const TTokenList<TGlyphsToken>& aTokens) {
  std::string out;
  for (const TLinkedListItem* item = aTokens.First(); item; item = item->Next()) {
    const auto* t = static_cast<const TGlyphsToken*>(item);
    if (!out.empty()) out += " | ";
    out += std::string(GlyphsTokenTypeName(t->TokenType())) + " " + std::string(t->Text()) + "@" +
           std::to_string(t->Line()) + ":" + std::to_string(t->Col());
  }
  return out;
}

std::string GlyphsTokenize(const std::string& aText) {
  TTokenList<TGlyphsToken> tokens;
  TGlyphsTokenizer().Tokenize(aText, tokens);
  return GlyphsTokenDump(tokens);
}

TEST(GlyphsSyntax, TokensEscapesAndPositions) {
  struct TCase {
    const char* fText;
    const char* fTokens;
  };
  const TCase cases[] = {
      {"key = value;", "Identifier key@1:1 | Equal =@1:5 | Identifier value@1:7 | Semicolon ;@1:12 | <END-OF-DATA> @1:13"},
      {"\"A \\\"B\\\"\"", "QuotedText \"A \"B\"\"@1:1 | <END-OF-DATA> @1:10"},
      {"\"\\012\"", "QuotedText \"\r\n\"@1:1 | <END-OF-DATA> @1:7"},
      {"\"\\015\\012\"", "QuotedText \"\r\n\"@1:1 | <END-OF-DATA> @1:11"},
      {"\"\\U00E9\\U00e9\"", "QuotedText \"\xc3\xa9\xc3\xa9\"@1:1 | <END-OF-DATA> @1:15"},
      {"\"\\UD83D\\UDE00\"", "QuotedText \"\xf0\x9f\x98\x80\"@1:1 | <END-OF-DATA> @1:15"},
      {"\"\\n\\\\\"", "QuotedText \"\\n\\\"@1:1 | <END-OF-DATA> @1:7"},
      {"\"\\0x1\"", "QuotedText \"\\0x1\"@1:1 | <END-OF-DATA> @1:7"},
      {"\"\\UZZZZ!\"", "QuotedText \"!\"@1:1 | <END-OF-DATA> @1:10"},
      {"\"a\r\nb\" c", "QuotedText \"a\rb\"@1:1 | Identifier c@2:4 | <END-OF-DATA> @2:5"},
      {"\"open", "QuotedText \"open\"@1:1 | <END-OF-DATA> @1:6"},
      {"a; # note\nb", "Identifier a@1:1 | Semicolon ;@1:2 | LineComment # note@1:4 | Identifier b@2:1 | "
                       "<END-OF-DATA> @2:2"},
      {"a\r\nb", "Identifier a@1:1 | Identifier b@2:1 | <END-OF-DATA> @2:2"},
      {"a{", "Identifier a@1:1 | CurlyBracketOpen {@1:2 | <END-OF-DATA> @1:3"},
      {"\xc3\xa4\xd1\x84.sc", "Identifier \xc3\xa4\xd1\x84.sc@1:1 | <END-OF-DATA> @1:6"},
      {"", "<END-OF-DATA> @1:1"},
      {"<ab>", "Lesser-Than <@1:1 | Identifier ab@1:2 | Greater-Than >@1:4 | <END-OF-DATA> @1:5"},
      {"-12.5,.formatVersion", "Identifier -12.5@1:1 | Comma ,@1:6 | Identifier .formatVersion@1:7 | "
                               "<END-OF-DATA> @1:21"},
      {"'@[]:", "SingleQuote '@1:1 | At @@1:2 | BracketOpen [@1:3 | BracketClose ]@1:4 | Colon :@1:5 | "
                "<END-OF-DATA> @1:6"},
      {"\t( )\n\n)", "ParenthesisOpen (@1:2 | ParenthesisClose )@1:4 | ParenthesisClose )@3:1 | <END-OF-DATA> @3:2"},
  };
  for (const TCase& c : cases) EXPECT_EQ(GlyphsTokenize(c.fText), c.fTokens) << c.fText;
}

TEST(GlyphsSyntax, EscapesCutOffByTheEndAndBadTextAreRefused) {
  for (const char* text : {"\"\\0", "\"\\01", "\"\\U", "\"\\U12", "\"\\U123"})
    EXPECT_EQ(test::ExceptionMessage([&] { GlyphsTokenize(text); }), "Tokenizer out of data") << text;
  // A backslash as the last character ends the text.
  EXPECT_EQ(GlyphsTokenize("\"a\\"), "QuotedText \"a\"@1:1 | <END-OF-DATA> @1:4");
  // Malformed UTF-8 and NUL are refused with their place by the framework.
  EXPECT_NE(test::ExceptionMessage([] { GlyphsTokenize("a\nb\xff"); }).find("line 2"), std::string::npos);
  EXPECT_NE(test::ExceptionMessage([] { GlyphsTokenize(std::string("a\0b", 3)); }).find("NUL"), std::string::npos);
}

TEST(GlyphsSyntax, TheDebugDumpAndDescriptions) {
  TTokenList<TGlyphsToken> tokens;
  TGlyphsTokenizer().Tokenize("a \"b\"", tokens);
  EXPECT_EQ(tokens.DumpToString(), "[1:1] [Identifier] [a]\r\n[1:3] [QuotedText] [\"b\"]\r\n[1:6] [<END-OF-DATA>] []\r\n");
  EXPECT_EQ(tokens.First()->Description(), "\"a\"");
  EXPECT_EQ(static_cast<TGlyphsToken*>(tokens.First()->Next())->Description(), "\"\"b\"\"");
  TGlyphsToken token(1, 1);
  token.SetValue(std::string("x"));
  EXPECT_EQ(token.TokenType(), TGlyphsTokenType::ttIdentifier);
  EXPECT_STREQ(GlyphsTokenTypeText(TGlyphsTokenType::ttQuotedText), "<quotedtext>");
  EXPECT_STREQ(GlyphsTokenTypeText(TGlyphsTokenType::ttSemicolon), ";");
}

TEST(GlyphsSyntax, TheWalkersStepsAndTests) {
  TTokenList<TGlyphsToken> tokens;
  TGlyphsTokenizer().Tokenize("a = b; longtag", tokens);
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TParserErrorHandler<TGlyphsToken> errors(&output);
  TGlyphsTokenWalker walker(&tokens, &errors);
  // Without a pivot the first token becomes it; the test looks past it.
  EXPECT_TRUE(walker.NextIfType(TGlyphsTokenType::ttEqual));
  EXPECT_FALSE(walker.NextIfType(TGlyphsTokenType::ttSemicolon));
  EXPECT_TRUE(walker.NextIfNotType(TGlyphsTokenType::ttSemicolon));
  EXPECT_EQ(walker.Pivot()->Text(), "b");
  walker.CheckPivotType(TGlyphsTokenType::ttIdentifier);
  EXPECT_EQ(test::ExceptionMessage([&] { walker.CheckPivotType(TGlyphsTokenType::ttSemicolon); }),
            "TParserErrorHandler<TGlyphsToken>.Syntax error line 1 at position 5 \";\" expected but \"b\" found");
  EXPECT_FALSE(walker.NextIfKeyword(TGlyphsKeyword::gkNone));
  walker.SkipNextExpectType(TGlyphsTokenType::ttSemicolon);
  EXPECT_EQ(walker.Pivot()->Text(), "longtag");
  EXPECT_FALSE(walker.NextIfType(TGlyphsTokenType::ttEndOfData));  // never onto the end
  EXPECT_EQ(test::ExceptionMessage([&] { walker.NextExpectType(TGlyphsTokenType::ttIdentifier); }),
            "TGlyphsTokenWalker.Unexpected EOF");
  TGlyphsTokenWalker tags(&tokens, &errors);
  for (int i = 0; i < 4; ++i) tags.Next();
  EXPECT_EQ(test::ExceptionMessage([&] { tags.NextExpectTag("script"); }),
            "TParserErrorHandler<TGlyphsToken>.Syntax error line 1 at position 8 \"\"longtag\" is not a valid "
            "script tag\" expected but \"longtag\" found");
  tags.Cancel();
  EXPECT_EQ(test::ExceptionMessage([&] { tags.Next(); }), "TGlyphsTokenWalker.TokenWalker cancelled");
}

TEST(GlyphsSyntax, StreamedTokensAreTheWholeLists) {
  // The tokens a walker streams in batches of one, two and 4096 are those of
  // the whole text, position for position.
  const std::string text = test::FixtureText("glyphs_cantarell_v3.glyphs");
  TTokenList<TGlyphsToken> whole;
  TGlyphsTokenizer().Tokenize(text, whole);
  const std::string expected = GlyphsTokenDump(whole);
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TParserErrorHandler<TGlyphsToken> errors(&output);
  for (int batch : {1, 2, 4096}) {
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(text);
    TGlyphsTokenWalker walker(tokenizer, &errors, batch);
    std::string streamed;
    bool more = true;
    while (more) {
      more = walker.Next();
      const TGlyphsToken* t = walker.Pivot();
      if (!streamed.empty()) streamed += " | ";
      streamed += std::string(GlyphsTokenTypeName(t->TokenType())) + " " + std::string(t->Text()) + "@" +
                  std::to_string(t->Line()) + ":" + std::to_string(t->Col());
    }
    EXPECT_EQ(streamed, expected) << batch;
    EXPECT_EQ(walker.GetProgress(), 100);
  }
}

// The tree of a text as "key=value" and "key{...}" / "key(...)".
std::string GlyphsTreeDump(const TGlyphsItem& aItem) {
  std::string out;
  for (const auto& child : aItem.Children()) {
    if (!out.empty()) out += " ";
    out += child->Key();
    if (child->ChildCount() > 0)
      out += "{" + GlyphsTreeDump(*child) + "}";
    else
      out += "=" + const_cast<TGlyphsItem&>(*child).Value();
  }
  return out;
}

// Parses the text's tree, on a whole token list and streamed; the tree, or
// the error's message.
std::string GlyphsParseTree(const std::string& aText) {
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  std::string whole, streamed;
  try {
    TTokenList<TGlyphsToken> tokens;
    TGlyphsTokenizer().Tokenize(aText, tokens);
    TGlyphsParser parser(&tokens, &output);
    parser.ParseTree();
    whole = GlyphsTreeDump(parser.Root());
  } catch (const std::exception& e) {
    whole = e.what();
  }
  try {
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(aText);
    TGlyphsParser parser(tokenizer, &output);
    parser.ParseTree();
    streamed = GlyphsTreeDump(parser.Root());
  } catch (const std::exception& e) {
    streamed = e.what();
  }
  EXPECT_EQ(whole, streamed) << aText;
  return whole;
}

TEST(GlyphsSyntax, TheStructureTheParserAccepts) {
  const std::string syntax = "TParserErrorHandler<TGlyphsToken>.Syntax error line 1 at position ";
  struct TCase {
    const char* fText;
    std::string fTree;
  };
  const TCase cases[] = {
      {"{}", ""},
      {"{} anything after", ""},
      {"{a = 1; \"b c\" = \"x y\"; d = {e = f;}; g = <ab>; h = <>; i = ();}", "a=1 b c=x y d{e=f} g= h= i="},
      {"{l = (a b c); m = (a, \"b\",); n = ({x=1;}{x=2;}); o = ((1,2),(3));}",
       "l{=a =b =c} m{=a =b} n{{x=1} {x=2}} o{{=1 =2} {=3}}"},
      {"{a = 1; a = 2;}", "a=1 a=2"},
      {"", "TGlyphsTokenWalker.Unexpected EOF"},
      {"a = 1;", syntax + "1 \"{\" expected but \"a\" found"},
      {"{a = 1}", syntax + "7 \";\" expected but \"}\" found"},
      {"{a = {}b = 1;}", syntax + "8 \";\" expected but \"b\" found"},
      {"{a = 1; # note\n}", syntax + "9 Unexpected \"# note\""},
      {"{a = [1];}", syntax + "6 Unexpected \"[\""},
      {"{a = (x \"y\");}", syntax + "9 Unexpected \"\"y\"\""},
      {"{a = (x, ,);}", syntax + "10 Unexpected \",\""},
      {"{a = <x y>;}", syntax + "9 \">\" expected but \"y\" found"},
      {"{a = <\"x\">;}", syntax + "7 Unexpected \"\"x\"\""},
      {"{a == 1;}", syntax + "5 Unexpected \"=\""},
      {"{(a) = 1;}", syntax + "2 Unexpected \"(\""},
      {"{a = (1, 2", "TGlyphsTokenWalker.Unexpected EOF"},
      {"{a = \"open;}", "TGlyphsTokenWalker.Unexpected EOF"},
  };
  for (const TCase& c : cases) EXPECT_EQ(GlyphsParseTree(c.fText), c.fTree) << c.fText;
}

TEST(GlyphsSyntax, NestingPastTheCapIsALocatedError) {
  std::string deep = "{a = ";
  for (int i = 0; i < 100000; ++i) deep += "(";
  EXPECT_EQ(GlyphsParseTree(deep),
            "TParserErrorHandler<TGlyphsToken>.Syntax error line 1 at position " + std::to_string(5 + kMaxGlyphsNesting) +
                " Nesting deeper than " + std::to_string(kMaxGlyphsNesting) + " levels");
  std::string nested = "{a = ";
  for (int i = 0; i < kMaxGlyphsNesting - 1; ++i) nested += "(";
  nested += "x";
  for (int i = 0; i < kMaxGlyphsNesting - 1; ++i) nested += ")";
  EXPECT_EQ(GlyphsParseTree(nested + ";}").substr(0, 4), "a{{{");
}

TEST(GlyphsSyntax, GlyphDictionariesAreDroppedAndReadAgain) {
  // Streamed, the glyphs' dictionaries are checked, dropped and read again
  // on demand with their positions.
  const std::string text = "{glyphs = (\n{glyphname = A;},\n{glyphname = B; layers = ({width = 5;});}\n);\nx = 1;}";
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TGlyphsTokenizer tokenizer;
  tokenizer.Begin(text);
  TGlyphsParser parser(tokenizer, &output);
  parser.ParseTree();
  TGlyphsItem& glyphs = parser.Root().Children().Needed("glyphs");
  ASSERT_EQ(glyphs.ChildCount(), 2);
  TGlyphsItem& b = glyphs.Children()[1];
  EXPECT_TRUE(parser.IsDeferred(b));
  EXPECT_EQ(b.ChildCount(), 0);
  EXPECT_EQ(b.Line(), 3);
  EXPECT_EQ(GlyphsTreeDump(parser.Expand(b)), "glyphname=B layers{{width=5}}");
  EXPECT_EQ(b.Children().Needed("layers").Line(), 3);
  EXPECT_EQ(b.Children().Needed("layers").Col(), 17);
  parser.Collapse(b);
  EXPECT_EQ(b.ChildCount(), 0);
  EXPECT_EQ(GlyphsTreeDump(parser.Expand(glyphs.Children()[0])), "glyphname=A");
  EXPECT_EQ(parser.Root().Children().ValueAsText("x"), "1");
  // A syntax error in a glyph is found while the tree is read.
  EXPECT_EQ(GlyphsParseTree("{glyphs = ({glyphname = A}); }"),
            "TParserErrorHandler<TGlyphsToken>.Syntax error line 1 at position 26 \";\" expected but \"}\" found");
}

// The tree with every item's position, the glyphs' dictionaries read again,
// once more without their layers when aWithoutLayers.
std::string GlyphsPositionDump(TGlyphsParser& aParser, TGlyphsItem& aItem, bool aWithoutLayers) {
  std::string out;
  for (const auto& child : aItem.Children()) {
    const bool glyph = aParser.IsDeferred(*child);
    out += child->Debug() + child->Key() + "=" + child->Value() + "{";
    out += GlyphsPositionDump(aParser, aParser.Expand(*child), aWithoutLayers) + "}";
    aParser.Collapse(*child);
    if (glyph && aWithoutLayers) {
      out += "-{" + GlyphsPositionDump(aParser, aParser.Expand(*child, true), false) + "}";
      aParser.Collapse(*child);
    }
  }
  return out;
}

// The tree of a source whose glyphs list holds aGlyphs, or the error's
// message: on the whole token list (aBatch 0), or streamed aBatch tokens at
// a time, the glyphs also without their layers when aWithoutLayers.
std::string GlyphsGlyphListDump(const std::string& aGlyphs, int aBatch, bool aWithoutLayers = false) {
  const std::string text = "{a = 1;\r\nglyphs = (" + aGlyphs + "\r\n);\r\nz = \"after\";\r\n}\r\n";
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  try {
    if (aBatch == 0) {
      TTokenList<TGlyphsToken> tokens;
      TGlyphsTokenizer().Tokenize(text, tokens);
      TGlyphsParser parser(&tokens, &output);
      parser.ParseTree();
      return GlyphsPositionDump(parser, parser.Root(), false);
    }
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(text);
    TGlyphsParser parser(tokenizer, &output, aBatch);
    parser.ParseTree();
    return GlyphsPositionDump(parser, parser.Root(), aWithoutLayers);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(GlyphsSyntax, GlyphDictionariesCheckedOnTheTextReadAsTheTokens) {
  // Streamed a few tokens at a time, a glyph's dictionary is checked on the
  // text itself; what that does not read plainly (comments, escapes, faults)
  // the tokens read. Either way the tree, its positions, the layers left out
  // and the errors are those of the whole token list.
  const char* const cases[] = {
      "{glyphname = A; layers = ({width = 5;});}",
      "{glyphname = A;}, {glyphname = B; layers = (\r\n{shapes = ({nodes = (\r\n(1,2,l),\r\n(3,4,o)\r\n);});}\r\n);}",
      "{glyphname = \"é\tx\"; note = \"two\r\nlines\nand\r\rmore\"; unicode = (0041,0042,);\tlayers = ();}",
      "{glyphname = \"𝔄b\"; x = <ab>; y = <>; l = ({a=1;}{b=2;}); m = ((1,2)(3)); n = (\"p\" \"q\"); o = (a b);}",
      "{\"layers\" = (x); layers = (a); layers = (b, c); layers = 1;}\n,\n{glyphname=C;}",
      "{glyphname = \"x\\\"y\"; layers = ({width = 1;});}",
      "{glyphname = A; # a comment\n}",
      "{glyphname = A}",
      "{glyphname = A; layers = ([1]);}",
      "{glyphname = A; layers = (x, ,);}",
      "{glyphname = A; layers = (x \"y\");}",
      "{glyphname = <x y>;}",
      "{glyphname == A;}",
      "{(a) = 1;}",
      "{glyphname = \"open;}",
      "{glyphname = A; layers = (",
  };
  for (const char* c : cases) {
    const std::string whole = GlyphsGlyphListDump(c, 0);
    EXPECT_EQ(GlyphsGlyphListDump(c, 1), whole) << c;
    EXPECT_EQ(GlyphsGlyphListDump(c, 4096), whole) << c;
    const std::string withoutLayers = GlyphsGlyphListDump(c, 4096, true);
    EXPECT_EQ(GlyphsGlyphListDump(c, 1, true), withoutLayers) << c;
    EXPECT_EQ(GlyphsGlyphListDump(c, 2, true), withoutLayers) << c;
  }
  // Nesting past the cap inside a glyph.
  std::string deep = "{a = ";
  for (int i = 0; i < kMaxGlyphsNesting; ++i) deep += "(";
  EXPECT_EQ(GlyphsGlyphListDump(deep, 1), GlyphsGlyphListDump(deep, 0));
  EXPECT_NE(GlyphsGlyphListDump(deep, 1).find("Nesting deeper than"), std::string::npos);
}

}  // namespace
}  // namespace vf
