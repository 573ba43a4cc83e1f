// The FEA tokenizer and token walker over the generic ones
// (featurecode/tokenizer.h, featurecode/tokenwalker.h). Blanks are tab and
// space; the double quote and # ' ( ) , - : ; < = > @ [ ] { } start tokens of
// their own; every other run of characters is a word: a keyword when it is
// one of the 44 keyword texts in any letter case, else an identifier
// (numbers, glyph names, tags and file names alike).
//
// Quoted text runs to the next double quote (a doubled quote stands for one;
// an unclosed text runs to the end and is closed there); "#" starts a comment
// to the end of the line ("#ifdef", "#ifndef" and "#endif" lines have their
// own types); a dash is typed by the blanks around it, so that the parser
// can tell the range dash "a - c" from the hyphen of "a-c" and the minus of
// "-5". A byte order mark that opens the text is skipped. The tokenizer
// reports nothing but text that is no UTF-8: every other text yields tokens.
#pragma once

#include <string>

#include "featurecode/fea/featokens.h"
#include "featurecode/tokenizer.h"
#include "featurecode/tokenwalker.h"

namespace vf {

class TFEATokenizerSettings : public TTokenizerSettings {
public:
  TFEATokenizerSettings();
};

class TFEATokenizer : public TTokenizer<TFEAToken> {
public:
  // Without aKeepComments, comment lines ("#", not "#ifdef", "#ifndef" or
  // "#endif") are read but make no token: the parser's input.
  explicit TFEATokenizer(bool aKeepComments = true)
      : TTokenizer<TFEAToken>(&CreateTokenizerSettings<TFEATokenizerSettings>), fKeepComments(aKeepComments) {}

protected:
  // A byte order mark at the start of the text is no part of it and takes
  // no column.
  TFEAToken* ReadNextToken() override;
  // One token as the generic reader makes it, read straight off the text:
  // blanks and line breaks skipped, then one command character, or a word
  // whose text goes into the list's store without a detour. Nil when only
  // blanks were left.
  TFEAToken* ReadToken();
  void TokenizeCommandChar(char16_t aChar, TFEAToken& aToken) override;
  void TokenizeWord(const std::string& aWord, TFEAToken& aToken) override {
    aToken.SetText(fTokens->KeepText(aWord), TFEATokenType::ttIdentifier);
  }
  void TokenizeKeyword(int aIndex, const std::string& aWord, TFEAToken& aToken) override {
    aToken.SetKeyword(static_cast<TFEAKeyword>(aIndex), fTokens->KeepText(aWord));
  }
  void TokenizeOperator(int aIndex, const std::string&, TFEAToken& aToken) override {
    aToken.SetOperand(static_cast<TFEAOperand>(aIndex));
  }
  void TokenizeEndOfData(TFEAToken& aToken) override { aToken.SetText(std::string_view(), TFEATokenType::ttEndOfData); }

private:
  std::string ReadQuotedText();

  bool fKeepComments;
};

// The walker's expectations raise through the parser's error handler:
// "Unexpected EOF" (ETokenWalkerEOFException) on the end-of-data token, the
// expect error "\"%s\" expected but %s found" on any other wrong token.
class TFEATokenWalker : public TTokenWalker<TFEAToken> {
public:
  using TTokenWalker<TFEAToken>::TTokenWalker;

  // Move onto the next token only when it fits (never onto the end-of-data
  // token); false and no move otherwise.
  bool NextIfKeyword(TFEAKeyword aKeyword);
  bool NextIfType(TFEATokenType aTokenType);
  bool NextIfNotType(TFEATokenType aTokenType);

  void NextExpectKeyword(TFEAKeyword aKeyword);
  void NextExpectType(TFEATokenType aTokenType);
  void NextExpectType(TFEATokenType aTokenType, const std::string& aTypeDesc);
  // Steps over a required token onto the one after it.
  void SkipNextExpectType(TFEATokenType aTokenType);
  // Onto the next token, of any type, whose value is at most four characters.
  void NextExpectTag(const std::string& aDesc);

  void CheckPivotKeyword(TFEAKeyword aKeyword) const;
  void CheckPivotKeyword() const;
  void CheckPivotType(TFEATokenType aType) const;
  void CheckPivotType(TFEATokenType aType, const std::string& aTypeDesc) const;

  // The token after the pivot; nil at the end.
  TFEAToken* PeekNextToken() const;

private:
  template <class TPred>
  bool NextIf(TPred aPred);
};

}  // namespace vf
