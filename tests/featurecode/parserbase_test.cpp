/*
 * Exercises the parser base class without a real language: a lambda stands in for the grammar, and
 * a fixture supplies a small font, its feature set, a tokenized text and a list that collects the
 * compiler messages. The fixture moves the walker to the first token, so messages raised without a
 * token of their own are located there. The tests call the base's helpers directly or, for the end
 * of the text, run a grammar through ParseFeatureSet, then compare exceptions, messages and
 * positions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "featurecode/otlfdtokenizer.h"
#include "featurecode/otlfparserbase.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"

namespace vf {
namespace {

using TOpt = TOTLFCompilerOption;

// A parser whose grammar is a test's lambda; the current token is the
// walker's pivot, as in the language parsers.
class TTestParser : public TAbstractOTLFParser<TOTLFDToken> {
public:
  // The base is constructed before the members, so fErrors already exists when the walker borrows
  // it, and both report through one handler.
  TTestParser(TTokenList<TOTLFDToken>* aTokens, TCompilerOutput<TOTLFDToken>* aOutput)
      : TAbstractOTLFParser(aTokens, aOutput), fWalker(aTokens, fErrors.get()) {}

  std::function<bool(TTestParser&)> fGrammar;
  TOTLFDTokenWalker fWalker;

  using TAbstractOTLFParser::fFeatureSet;
  using TAbstractOTLFParser::FindGlyph;
  TOTLFDToken* Token(int aIndex) { return fTokens->Items(aIndex); }

protected:
  bool DoParseFeatureSet(TTokenList<TOTLFDToken>*, TOpenTypeFeatureSet*) override { return fGrammar(*this); }
  bool DoParseLookup(TTokenList<TOTLFDToken>*, TAbstractFeatureSetLookup*& aLookup) override {
    const bool result = fGrammar(*this);
    aLookup = fLookup;
    return result;
  }
  // ReportNotFound and the Find methods take no token, so the positions the tests expect for them
  // come from this pivot.
  TOTLFDToken* GetCurrentToken() const override { return fWalker.Pivot(); }

public:
  void SetLookup(TAbstractFeatureSetLookup* aLookup) { fLookup = aLookup; }
};

struct TMessage {
  TCompilerMessageLevel level;
  std::string text;
  int32_t line, col;
};

// A font with a few glyphs, its feature set, a token list and a parser.
struct TParserFixture {
  explicit TParserFixture(const std::string& aText, TOTLFCompilerOptions aOptions = kDefaultOTLFCompilerOptions)
      : output(&baseOptions) {
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "f", "i", "fi", "a.sc"}) font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
    TOTLFDTokenizer().Tokenize(aText, tokens);
    // The callback captures this, and set refers to the fixture's own font, so a fixture must stay
    // where it was built: a copy or move would leave both pointing at the old one.
    output.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      messages.push_back({l, m, line, col});
    });
    parser = std::make_unique<TTestParser>(&tokens, &output);
    parser->SetOptions(aOptions);
    parser->fFeatureSet = &set;
    parser->fWalker.Next();
  }
  TGlyphClass* Glyph(const char* aName) {
    TGlyphContainer* glyph = nullptr;
    EXPECT_TRUE(font.GlyphByName(aName, glyph)) << aName;
    return set.fGlyphClasses.ForceByGlyph(glyph);
  }
  std::string Texts() const {
    std::string out;
    for (const TMessage& m : messages) out += FormatCompilerMessage(m.level, m.text, m.line, m.col) + "\n";
    return out;
  }
  // Declaration order matters: output is built with the address of baseOptions, set binds to font,
  // and in the reverse order of destruction the parser goes before the tokens, font and output it
  // uses.
  TBaseCompilerOptions baseOptions = kDefaultBaseCompilerOptions;
  TCompilerOutput<TOTLFDToken> output;
  TFontContainer font;
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  TTokenList<TOTLFDToken> tokens;
  std::unique_ptr<TTestParser> parser;
  std::vector<TMessage> messages;
};

TEST(ParserBase, NotFoundMatrix) {
  struct Case {
    TNotFoundKind kind;
    const char* message;
  } kinds[] = {
      {TNotFoundKind::nfClassName, "\"x\" is not a valid class name"},
      {TNotFoundKind::nfClass, "Class \"x\" not found"},
      {TNotFoundKind::nfGlyph, "Glyph \"x\" not found"},
      {TNotFoundKind::nfCodepoint, "\"x\" is not a valid codepoint"},
      {TNotFoundKind::nfCodepointNotFound, "Codepoint \"x\" not found"},
      {TNotFoundKind::nfGlyphIndex, "Glyph index \"x\" not found"},
  };
  for (const Case& k : kinds)
    for (bool missingIsWarning : {false, true})
      for (bool force : {false, true}) {
        SCOPED_TRACE(k.message + std::string(missingIsWarning ? " warn" : "") + (force ? " force" : ""));
        TOTLFCompilerOptions options;
        if (missingIsWarning) options.Include(TOpt::loMissingGlyphIsWarning);
        TParserFixture f("\n  x", options);
        // Malformed names and codepoints ignore the warning option. A missing glyph obeys it: with
        // the option and no force it gives a warning and returns, with force it is an error again.
        const bool always = k.kind == TNotFoundKind::nfClassName || k.kind == TNotFoundKind::nfCodepoint;
        const bool error = always || force || !missingIsWarning;
        if (error) EXPECT_THROW(f.parser->ReportNotFound("x", k.kind, force), EParserException);
        else f.parser->ReportNotFound("x", k.kind, force);
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0].level, error ? TCompilerMessageLevel::cmlError : TCompilerMessageLevel::cmlWarning);
        EXPECT_EQ(f.messages[0].text, (error ? "Syntax error: " : "") + std::string(k.message));
        EXPECT_EQ(f.messages[0].line, 2);
        EXPECT_EQ(f.messages[0].col, 3);
      }
}

TEST(ParserBase, FindsGlyphsAndClasses) {
  TParserFixture f("x", TOTLFCompilerOptions{TOpt::loMissingGlyphIsWarning});
  EXPECT_NE(f.parser->FindGlyph("a.sc"), nullptr);
  EXPECT_EQ(f.parser->FindGlyph("A.sc"), nullptr);  // names match with case
  TGlyphClass* single = f.parser->FindGlyphClass("b");
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(single->IsSingleClass());
  EXPECT_EQ(f.parser->FindGlyphClass("b"), single);
  EXPECT_EQ(f.parser->FindClassByName("class0", false), f.set.fGlyphClasses.Class0());
  f.set.fGlyphClasses.ForceByName("caps");
  EXPECT_NE(f.parser->FindClassByName("caps", false), nullptr);
  EXPECT_EQ(f.parser->FindClassByName("lower", false), nullptr);
  // The same missing name gives a warning and null when not forced, and an exception when forced,
  // hence the two lines about lower below.
  EXPECT_THROW(f.parser->FindClassByName("lower", true), EParserException);
  EXPECT_EQ(f.Texts(),
            "[Warning] (1: 1): Glyph \"A.sc\" not found\n[Warning] (1: 1): Class \"lower\" not found\n"
            "[Error] (1: 1): Syntax error: Class \"lower\" not found\n");
  // The output keeps the pointer to baseOptions, so this change reaches the parser that already
  // exists.
  f.baseOptions.Include(TBaseCompilerOption::bcoWarningIsError);
  EXPECT_EQ(f.parser->FindGlyph("zz"), nullptr);  // warning refused by the output: dropped, no error
}

TEST(ParserBase, QuotedText) {
  // The result drops the outer quotes and the blanks next to them, keeps inner blanks, and reads a
  // doubled quote as one: four quotes in a row give a single quote character.
  struct Case {
    const char* text;
    const char* result;  // nullptr: a syntax error
    const char* message;
  } cases[] = {
      {"\"  Alt a  \"", "Alt a", nullptr},
      {"\" \t \"", "", "[Warning] (1: 1): Empty string"},
      {"\"\"\"\"", "\"", nullptr},
  };
  for (const Case& c : cases) {
    TParserFixture f(c.text);
    EXPECT_EQ(f.parser->ReadQuotedText(f.parser->Token(0)), c.result) << c.text;
    EXPECT_EQ(f.Texts(), c.message ? std::string(c.message) + "\n" : "") << c.text;
  }
  // Token values the tokenizer never makes, as a language's own rules could.
  TParserFixture f("x");
  TOTLFDToken* token = f.parser->Token(0);
  token->SetValue("\"", TOTLFTokenType::ttQuotedText);
  EXPECT_THROW(f.parser->ReadQuotedText(token), EParserException);
  token->SetValue("\"open", TOTLFTokenType::ttQuotedText);
  EXPECT_THROW(f.parser->ReadQuotedText(token), EParserException);
  EXPECT_EQ(f.Texts(), "[Error] (1: 1): Syntax error: Unexpected \"\"\"\n[Error] (1: 1): Syntax error: Unterminated string\n");
}

TEST(ParserBase, CompilerDataAndNameHelpers) {
  TParserFixture f("a b");
  TGlyphClass* caps = f.set.fGlyphClasses.ForceByName("caps");
  TCompilerData<TOTLFDToken>* data = f.parser->SetDeclaredData(caps, f.parser->Token(1));
  EXPECT_EQ(f.parser->GetCompilerData(caps), data);
  EXPECT_EQ(data->fDeclToken, f.parser->Token(1));
  EXPECT_EQ(data->fRefToken, nullptr);
  // An object takes one data record. caps has its own from the call above, so a second Set call
  // throws instead of replacing it.
  EXPECT_THROW(f.parser->SetReferencedData(caps, f.parser->Token(0)), Exception);
  TGlyphClass* other = f.set.fGlyphClasses.ForceByName("other");
  EXPECT_THROW(f.parser->GetCompilerData(other), EInternalParserError);
  EXPECT_THROW(f.parser->GetCompilerData(nullptr), EInternalParserError);
  EXPECT_EQ(f.messages.back().text.rfind("Internal error: GetCompilerData: Object not assigned!", 0), 0u);

  EXPECT_EQ(DisplayLookupName("___TMP_PRSR_12"), "12");
  EXPECT_EQ(DisplayLookupName("___tmp_prsr_12"), "___tmp_prsr_12");
  int32_t v = -1;
  EXPECT_TRUE(TryParseGlyphId("65535", v));
  EXPECT_EQ(v, 65535);
  // 65536 is one over the 16-bit limit. Six zeros fail too, although their value is not over it,
  // so the digit count matters as well.
  for (const char* bad : {"65536", "", "-1", "1a", "000000"}) EXPECT_FALSE(TryParseGlyphId(bad, v)) << bad;
  EXPECT_TRUE(TryParseUniName("UNI00e9", v));
  EXPECT_EQ(v, 0xE9);
  // The prefix and the hex digits ignore case above; here u alone is not the prefix, and nine hex
  // digits would exceed 32 bits.
  for (const char* bad : {"uni", "uniXYZ", "u0041", "uni123456789"}) EXPECT_FALSE(TryParseUniName(bad, v)) << bad;
}

TEST(ParserBase, RunningOffTheEndIsALocatedError) {
  struct Case {
    const char* text;
    // The end token stands just behind the last character: in the last case b is at column 3, so
    // the end is at 4. A CR LF pair counts as one line break, and lines are still counted after an
    // unclosed quote.
    int32_t line, col;  // of the end-of-data token
  } cases[] = {
      {"", 1, 1},
      {"# only a comment\r\n", 2, 1},
      {"lookup x \"never closed ;\n}", 2, 2},
      {"a ;\n  b", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TParserFixture f(c.text);
    // A grammar that drops comments, as the language parsers do, then
    // takes any token until the text ends.
    f.parser->fGrammar = [](TTestParser& p) {
      for (TOTLFDToken* t = p.Token(0); t;) {
        auto* next = static_cast<TOTLFDToken*>(t->Next());
        if (t->TokenType() == TOTLFTokenType::ttLineComment) delete t;
        t = next;
      }
      // The fixture's pivot may be a comment that was just deleted; clearing it makes the walk
      // start afresh without touching that token.
      p.fWalker.SetPivot(nullptr);
      // The loop has no exit of its own; it ends when NextCheckEOF throws at the end token.
      for (;;) p.fWalker.NextCheckEOF();
      return true;
    };
    EXPECT_THROW(f.parser->ParseFeatureSet(&f.tokens, &f.set), EParserException);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Syntax error: Declaration expected but end of file found");
    EXPECT_EQ(f.messages[0].line, c.line);
    EXPECT_EQ(f.messages[0].col, c.col);
    EXPECT_EQ(f.set.UpdateCount(), 0);  // the update bracket is closed
  }
}

}  // namespace
}  // namespace vf
