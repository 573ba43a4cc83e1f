// The VOLT tokenizer and token walker. TAB and space are blanks, the double
// quote is the only command character (a quoted text runs to the next quote,
// line breaks included, with no escape), every other run of characters is a
// word: one of the keywords (any letter case) or data.
#pragma once

#include <string>

#include "featurecode/tokenizer.h"
#include "featurecode/tokenwalker.h"
#include "featurecode/volttokens.h"

namespace vf {

class TVOLTTokenizerSettings : public TTokenizerSettings {
public:
  TVOLTTokenizerSettings();
};

class TVOLTTokenizer : public TTokenizer<TVOLTToken> {
public:
  TVOLTTokenizer() : TTokenizer<TVOLTToken>(&CreateTokenizerSettings<TVOLTTokenizerSettings>) {}

protected:
  void TokenizeCommandChar(char16_t aChar, TVOLTToken& aToken) override;
  void TokenizeWord(const std::string& aWord, TVOLTToken& aToken) override {
    aToken.SetValue(aWord, TVoltTokenType::ttData);
  }
  void TokenizeKeyword(int aIndex, const std::string& aWord, TVOLTToken& aToken) override {
    aToken.SetKeyword(static_cast<TVOLTKeyword>(aIndex), aWord);
  }
  void TokenizeEndOfData(TVOLTToken& aToken) override { aToken.SetValue(std::string(), TVoltTokenType::ttEndOfData); }
};

class TVOLTTokenWalker : public TTokenWalker<TVOLTToken> {
public:
  using TTokenWalker<TVOLTToken>::TTokenWalker;

  // Move onto the next token only when it fits; never raise at the end.
  bool NextIfKeyword(TVOLTKeyword aKeyword);
  bool NextIfType(TVoltTokenType aTokenType);
  bool NextIfNotType(TVoltTokenType aTokenType);

  void CheckPivotKeyword() const;
  void CheckPivotKeyword(TVOLTKeyword aKeyword) const;
  void CheckPivotType(TVoltTokenType aType) const;
  void CheckPivotType(TVoltTokenType aType, const std::string& aTypeDesc) const;

  void NextExpectKeyword();
  void NextExpectKeyword(TVOLTKeyword aKeyword);
  void NextExpectType(TVoltTokenType aTokenType);
  void SkipNextExpectType(TVoltTokenType aTokenType);
  // The token after the pivot; nullptr at the end of data.
  TVOLTToken* Peek() const;

private:
  template <class Pred>
  bool NextIf(Pred aPred);
};

}  // namespace vf
