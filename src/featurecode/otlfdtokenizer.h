// The OTLFD tokenizer and token walker: the settings (TAB and space are
// blanks; quote, # ( ) - / ; < > @ [ ] { } start tokens of their own), the
// command-character hooks ("->" is the one operator, "#" and "//" start line
// comments, quoted text doubles a quote to escape it) and the walker's
// expectation operations.
#pragma once

#include <string>

#include "featurecode/otlfdtokens.h"
#include "featurecode/tokenizer.h"
#include "featurecode/tokenwalker.h"

namespace vf {

class TOTLFDTokenizerSettings : public TTokenizerSettings {
public:
  TOTLFDTokenizerSettings();
};

class TOTLFDTokenizer : public TTokenizer<TOTLFDToken> {
public:
  TOTLFDTokenizer() : TTokenizer<TOTLFDToken>(&CreateTokenizerSettings<TOTLFDTokenizerSettings>) {}

protected:
  void TokenizeCommandChar(char16_t aChar, TOTLFDToken& aToken) override;
  void TokenizeWord(const std::string& aWord, TOTLFDToken& aToken) override { aToken.SetValue(aWord); }
  void TokenizeKeyword(int aIndex, const std::string& aWord, TOTLFDToken& aToken) override {
    aToken.SetKeyword(static_cast<TOTLFKeyword>(aIndex), aWord);
  }
  void TokenizeOperator(int aIndex, const std::string&, TOTLFDToken& aToken) override {
    aToken.SetOperand(static_cast<TOTLFOperand>(aIndex));
  }
  void TokenizeEndOfData(TOTLFDToken& aToken) override { aToken.SetValue(std::string(), TOTLFTokenType::ttEndOfData); }

private:
  std::string ReadQuotedText();
};

class TOTLFDTokenWalker : public TTokenWalker<TOTLFDToken> {
public:
  using TTokenWalker<TOTLFDToken>::TTokenWalker;

  // Move onto the next token only when it fits; never raise at the end.
  bool NextIfType(TOTLFTokenType aTokenType);
  bool NextIfNotType(TOTLFTokenType aTokenType);
  bool NextIfKeyword(TOTLFKeyword aKeyword);

  void CheckPivotKeyword() const;
  void CheckPivotKeyword(TOTLFKeyword aKeyword) const;
  void CheckPivotOperand(TOTLFOperand aOperand) const;
  void CheckPivotType(TOTLFTokenType aType) const;
  void CheckPivotType(TOTLFTokenType aType, const std::string& aTypeDesc) const;

  void NextExpectKeyword(TOTLFKeyword aKeyword);
  void NextExpectOperator(TOTLFOperand aOperand);
  void NextExpectType(TOTLFTokenType aTokenType);
  void NextExpectType(TOTLFTokenType aTokenType, const std::string& aTypeDesc);
  // Steps over a required token.
  void SkipNextExpectType(TOTLFTokenType aTokenType);

private:
  template <class Pred>
  bool NextIf(Pred aPred);
};

}  // namespace vf
