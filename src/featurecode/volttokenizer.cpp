/*
 * Turns VOLT source into tokens and gives the parser a cursor over them. The settings define
 * blanks, the quote and the keyword list; the tokenizer calls back for each quoted text it meets.
 * The walker's conditional moves all go through one helper that changes the pivot only on a match,
 * while its expecting moves advance first and raise an error if the token reached is wrong.
 */
#include "featurecode/volttokenizer.h"

namespace vf {

TVOLTTokenizerSettings::TVOLTTokenizerSettings() {
  fWhiteSpaceChars = MakeCharSet("\t ");
  fCommandChars = MakeCharSet("\"");
  // Added in enum order, because TokenizeKeyword casts the index of a matched word straight back
  // to TVOLTKeyword.
  for (int i = 0; i < kVOLTKeywordCount; ++i) fKeywords1.Add(VOLTKeywordText(static_cast<TVOLTKeyword>(i)));
}

void TVOLTTokenizer::TokenizeCommandChar(char16_t, TVOLTToken& aToken) {
  Advance();  // the opening quote
  const std::string text = ReadUntil(u'"');
  if (HasData()) Advance();  // the closing quote; a quote never closed takes the rest
  aToken.SetValue(text, TVoltTokenType::ttQuotedText);
}

template <class Pred>
bool TVOLTTokenWalker::NextIf(Pred aPred) {
  CheckCancelled();
  TVOLTToken* next = Peek();
  // On a refusal the pivot stays put, so a caller can try one alternative after another.
  if (!next || !aPred(*next)) return false;
  fPivot = next;
  return true;
}

// Hiding the end token as nullptr keeps NextIfNotType from stepping onto it, since its type would
// differ from the one excluded.
TVOLTToken* TVOLTTokenWalker::Peek() const {
  TVOLTToken* next = PeekNext();
  return next && next->TokenType() != TVoltTokenType::ttEndOfData ? next : nullptr;
}

bool TVOLTTokenWalker::NextIfKeyword(TVOLTKeyword aKeyword) {
  return NextIf([&](const TVOLTToken& t) { return t.IsKeyword(aKeyword); });
}

bool TVOLTTokenWalker::NextIfType(TVoltTokenType aTokenType) {
  return NextIf([&](const TVOLTToken& t) { return t.TokenType() == aTokenType; });
}

bool TVOLTTokenWalker::NextIfNotType(TVoltTokenType aTokenType) {
  return NextIf([&](const TVOLTToken& t) { return t.TokenType() != aTokenType; });
}

void TVOLTTokenWalker::CheckPivotKeyword() const {
  if (!fPivot || fPivot->TokenType() != TVoltTokenType::ttKeyword) fErrors->RaiseExpectError(fPivot, "<keyword>");
}

void TVOLTTokenWalker::CheckPivotKeyword(TVOLTKeyword aKeyword) const {
  if (!fPivot || !fPivot->IsKeyword(aKeyword)) fErrors->RaiseExpectError(fPivot, VOLTKeywordText(aKeyword));
}

void TVOLTTokenWalker::CheckPivotType(TVoltTokenType aType) const { CheckPivotType(aType, VOLTTokenTypeName(aType)); }

void TVOLTTokenWalker::CheckPivotType(TVoltTokenType aType, const std::string& aTypeDesc) const {
  if (!fPivot || fPivot->TokenType() != aType) fErrors->RaiseExpectError(fPivot, aTypeDesc);
}

void TVOLTTokenWalker::NextExpectKeyword() {
  NextNotEOF();
  CheckPivotKeyword();
}

void TVOLTTokenWalker::NextExpectKeyword(TVOLTKeyword aKeyword) {
  NextNotEOF();
  CheckPivotKeyword(aKeyword);
}

void TVOLTTokenWalker::NextExpectType(TVoltTokenType aTokenType) {
  NextNotEOF();
  CheckPivotType(aTokenType);
}

// The type check applies to the token after the pivot; the pivot then ends one further on.
void TVOLTTokenWalker::SkipNextExpectType(TVoltTokenType aTokenType) {
  NextExpectType(aTokenType);
  Next();
}

}  // namespace vf
