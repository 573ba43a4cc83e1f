/*
 * Cuts OTLFD text into typed tokens and gives a parser checked steps over the resulting list. The
 * settings name the characters that stand as tokens by themselves and the keyword list; the
 * tokenizer turns such a character, with whatever belongs to it, into one token. The walker keeps
 * one pivot token: the NextIf family tests the following token before moving, while the NextExpect
 * family moves first and then checks, so a failed expectation is reported at the token that broke
 * it.
 */
#include "featurecode/otlfdtokenizer.h"

namespace vf {

TOTLFDTokenizerSettings::TOTLFDTokenizerSettings() {
  fWhiteSpaceChars = MakeCharSet("\t ");
  fCommandChars = MakeCharSet("\"#()-/;<>@[]{}");
  // TokenizeKeyword casts its index straight back to TOTLFKeyword, so keywords must be added in
  // enum order without gaps.
  for (int i = 0; i < kOTLFKeywordCount; ++i) fKeywords1.Add(OTLFKeywordText(static_cast<TOTLFKeyword>(i)));
}

// Starts after the opening quote. For a""b" the first pass reads a, finds a doubled quote and adds
// a single one, and the second reads b and stops. The result regains its outer quotes but keeps
// inner ones undoubled, so unclosed text looks the same as closed text.
std::string TOTLFDTokenizer::ReadQuotedText() {
  std::string text;
  for (;;) {
    text += ReadUntil(u'"');
    if (!HasData()) break;  // never closed: the rest of the text
    Advance();              // the closing quote
    if (!HasData() || CurrentChar() != u'"') break;
    Advance();
    text += '"';
  }
  return "\"" + text + "\"";
}

void TOTLFDTokenizer::TokenizeCommandChar(char16_t aChar, TOTLFDToken& aToken) {
  switch (aChar) {
    case u'"':
      Advance();
      aToken.SetValue(ReadQuotedText(), TOTLFTokenType::ttQuotedText);
      return;
    case u'#':
      aToken.SetValue(ReadLine(), TOTLFTokenType::ttLineComment);
      return;
    case u'-':
      Advance();
      if (HasData() && CurrentChar() == u'>') {
        Advance();
        aToken.SetOperand(TOTLFOperand::opAssign);
      } else {
        aToken.SetValue("-", TOTLFTokenType::ttDash);
      }
      return;
    case u'/':
      Advance();
      // The first slash is already consumed, so it is put back in front: for //x, ReadLine starts
      // at /x.
      if (HasData() && CurrentChar() == u'/') aToken.SetValue("/" + ReadLine(), TOTLFTokenType::ttLineComment);
      else aToken.SetValue("/", TOTLFTokenType::ttSlash);
      return;
    default: break;
  }
  // Stays ttUnknown for a command character that has no case here.
  TOTLFTokenType type = TOTLFTokenType::ttUnknown;
  switch (aChar) {
    case u'(': type = TOTLFTokenType::ttParenthesisOpen; break;
    case u')': type = TOTLFTokenType::ttParenthesisClose; break;
    case u'[': type = TOTLFTokenType::ttBracketOpen; break;
    case u']': type = TOTLFTokenType::ttBracketClose; break;
    case u'{': type = TOTLFTokenType::ttCurlyBracketOpen; break;
    case u'}': type = TOTLFTokenType::ttCurlyBracketClose; break;
    case u';': type = TOTLFTokenType::ttSemicolon; break;
    case u'<': type = TOTLFTokenType::ttLesserThan; break;
    case u'>': type = TOTLFTokenType::ttGreaterThan; break;
    case u'@': type = TOTLFTokenType::ttAt; break;
    default: break;
  }
  Advance();
  aToken.SetValue(std::string(1, static_cast<char>(aChar)), type);
}

template <class Pred>
bool TOTLFDTokenWalker::NextIf(Pred aPred) {
  CheckCancelled();
  if (!fPivot) {
    fPivot = fTokens->First();
    if (!fPivot) return false;
  }
  auto* next = static_cast<TOTLFDToken*>(fPivot->Next());
  // The end token is refused before the predicate runs; otherwise NextIfNotType would accept it.
  // On refusal the pivot stays put.
  if (!next || next->TokenType() == TOTLFTokenType::ttEndOfData || !aPred(*next)) return false;
  fPivot = next;
  return true;
}

bool TOTLFDTokenWalker::NextIfType(TOTLFTokenType aTokenType) {
  return NextIf([&](const TOTLFDToken& t) { return t.TokenType() == aTokenType; });
}

bool TOTLFDTokenWalker::NextIfNotType(TOTLFTokenType aTokenType) {
  return NextIf([&](const TOTLFDToken& t) { return t.TokenType() != aTokenType; });
}

bool TOTLFDTokenWalker::NextIfKeyword(TOTLFKeyword aKeyword) {
  return NextIf([&](const TOTLFDToken& t) { return t.IsKeyword(aKeyword); });
}

void TOTLFDTokenWalker::CheckPivotKeyword() const {
  // A null pivot counts as a failed expectation and is passed on as null.
  if (!fPivot || fPivot->TokenType() != TOTLFTokenType::ttKeyword) fErrors->RaiseExpectError(fPivot, "keyword");
}

void TOTLFDTokenWalker::CheckPivotKeyword(TOTLFKeyword aKeyword) const {
  if (!fPivot || !fPivot->IsKeyword(aKeyword)) fErrors->RaiseExpectError(fPivot, OTLFKeywordText(aKeyword));
}

void TOTLFDTokenWalker::CheckPivotOperand(TOTLFOperand aOperand) const {
  if (!fPivot || fPivot->TokenType() != TOTLFTokenType::ttOperand || fPivot->Operand() != aOperand)
    fErrors->RaiseExpectError(fPivot, OTLFOperandText(aOperand));
}

void TOTLFDTokenWalker::CheckPivotType(TOTLFTokenType aType) const { CheckPivotType(aType, OTLFTokenTypeName(aType)); }

void TOTLFDTokenWalker::CheckPivotType(TOTLFTokenType aType, const std::string& aTypeDesc) const {
  if (!fPivot || fPivot->TokenType() != aType) fErrors->RaiseExpectError(fPivot, aTypeDesc);
}

void TOTLFDTokenWalker::NextExpectKeyword(TOTLFKeyword aKeyword) {
  NextNotEOF();
  CheckPivotKeyword(aKeyword);
}

void TOTLFDTokenWalker::NextExpectOperator(TOTLFOperand aOperand) {
  NextNotEOF();
  CheckPivotOperand(aOperand);
}

void TOTLFDTokenWalker::NextExpectType(TOTLFTokenType aTokenType) {
  NextNotEOF();
  CheckPivotType(aTokenType);
}

void TOTLFDTokenWalker::NextExpectType(TOTLFTokenType aTokenType, const std::string& aTypeDesc) {
  NextNotEOF();
  CheckPivotType(aTokenType, aTypeDesc);
}

// Moves twice: from x in "x ; y" the pivot ends on y.
void TOTLFDTokenWalker::SkipNextExpectType(TOTLFTokenType aTokenType) {
  NextExpectType(aTokenType);
  Next();
}

}  // namespace vf
