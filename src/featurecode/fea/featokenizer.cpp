#include "featurecode/fea/featokenizer.h"

#include <array>

#include "foundation/textconv.h"

namespace vf {

TFEATokenizerSettings::TFEATokenizerSettings() {
  fWhiteSpaceChars = MakeCharSet("\t ");
  fCommandChars = MakeCharSet("\"#'(),-:;<=>@[]{}");
  for (int i = 0; i < kFEAKeywordCount; ++i) fKeywords1.Add(FEAKeywordText(static_cast<TFEAKeyword>(i)));
}

namespace {

// The one-character text of a command character, which every token of it
// shares.
std::string_view CharText(char16_t aChar) {
  static const auto cChars = [] {
    std::array<char, 256> chars{};
    for (size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<char>(i);
    return chars;
  }();
  return {&cChars[aChar & 0xFF], 1};
}

}  // namespace

std::string TFEATokenizer::ReadQuotedText() {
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

void TFEATokenizer::TokenizeCommandChar(char16_t aChar, TFEAToken& aToken) {
  TFEATokenType type = TFEATokenType::ttUnknown;
  switch (aChar) {
    case u'"':
      Advance();
      aToken.SetText(fTokens->KeepText(ReadQuotedText()), TFEATokenType::ttQuotedText);
      return;
    case u'#': {
      const std::string line = ReadLine();
      if (line.starts_with("#ifdef")) type = TFEATokenType::ttIfDef;
      else if (line.starts_with("#ifndef")) type = TFEATokenType::ttIfNotDef;
      else if (line.starts_with("#endif")) type = TFEATokenType::ttEndIf;
      else type = TFEATokenType::ttLineComment;
      aToken.SetText(fTokens->KeepText(line), type);
      return;
    }
    case u'-': {
      const bool before = fPrevIsSA;
      Advance();
      bool after = false;
      if (HasData()) {
        const char16_t next = CurrentChar();
        after = next == u'\t' || next == u'\n' || next == u'\r' || next == u' ';
      }
      type = before ? (after ? TFEATokenType::ttDashSABoth : TFEATokenType::ttDashSALeft)
                    : (after ? TFEATokenType::ttDashSARight : TFEATokenType::ttDash);
      aToken.SetText("-", type);
      return;
    }
    case u'\'': type = TFEATokenType::ttContextual; break;
    case u'(': type = TFEATokenType::ttParenthesisOpen; break;
    case u')': type = TFEATokenType::ttParenthesisClose; break;
    case u'[': type = TFEATokenType::ttBracketOpen; break;
    case u']': type = TFEATokenType::ttBracketClose; break;
    case u'{': type = TFEATokenType::ttCurlyBracketOpen; break;
    case u'}': type = TFEATokenType::ttCurlyBracketClose; break;
    case u'@': type = TFEATokenType::ttAt; break;
    case u':': type = TFEATokenType::ttColon; break;
    case u';': type = TFEATokenType::ttSemicolon; break;
    case u',': type = TFEATokenType::ttComma; break;
    case u'=': type = TFEATokenType::ttEqual; break;
    case u'<': type = TFEATokenType::ttLesserThan; break;
    case u'>': type = TFEATokenType::ttGreaterThan; break;
    default: break;
  }
  Advance();
  aToken.SetText(CharText(aChar), type);
}

template <class TPred>
bool TFEATokenWalker::NextIf(TPred aPred) {
  CheckCancelled();
  TFEAToken* next = PeekNextToken();
  if (!next || !aPred(*next)) return false;
  MoveTo(next);
  return true;
}

TFEAToken* TFEATokenWalker::PeekNextToken() const {
  TFEAToken* next = PeekNext();
  return next && next->TokenType() != TFEATokenType::ttEndOfData ? next : nullptr;
}

bool TFEATokenWalker::NextIfKeyword(TFEAKeyword aKeyword) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.IsKeyword(aKeyword); });
}

bool TFEATokenWalker::NextIfType(TFEATokenType aTokenType) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.TokenType() == aTokenType; });
}

bool TFEATokenWalker::NextIfNotType(TFEATokenType aTokenType) {
  return NextIf([&](const TFEAToken& aToken) { return aToken.TokenType() != aTokenType; });
}

void TFEATokenWalker::NextExpectKeyword(TFEAKeyword aKeyword) {
  NextNotEOF();
  CheckPivotKeyword(aKeyword);
}

void TFEATokenWalker::NextExpectType(TFEATokenType aTokenType) {
  NextNotEOF();
  CheckPivotType(aTokenType);
}

void TFEATokenWalker::NextExpectType(TFEATokenType aTokenType, const std::string& aTypeDesc) {
  NextNotEOF();
  CheckPivotType(aTokenType, aTypeDesc);
}

void TFEATokenWalker::SkipNextExpectType(TFEATokenType aTokenType) {
  NextExpectType(aTokenType);
  Next();
}

void TFEATokenWalker::NextExpectTag(const std::string& aDesc) {
  NextNotEOF();
  if (Utf8Length(fPivot->Text()) > 4)
    fErrors->RaiseExpectError(fPivot, "\"%s\" is not a valid %s tag", {ShortTokenText(fPivot->Text()), aDesc});
}

void TFEATokenWalker::CheckPivotKeyword(TFEAKeyword aKeyword) const {
  if (!fPivot || !fPivot->IsKeyword(aKeyword)) fErrors->RaiseExpectError(fPivot, FEAKeywordText(aKeyword));
}

void TFEATokenWalker::CheckPivotKeyword() const {
  if (!fPivot || fPivot->TokenType() != TFEATokenType::ttKeyword) fErrors->RaiseExpectError(fPivot, "keyword");
}

void TFEATokenWalker::CheckPivotType(TFEATokenType aType) const { CheckPivotType(aType, FEATokenTypeText(aType)); }

void TFEATokenWalker::CheckPivotType(TFEATokenType aType, const std::string& aTypeDesc) const {
  if (!fPivot || fPivot->TokenType() != aType) fErrors->RaiseExpectError(fPivot, aTypeDesc);
}

}  // namespace vf
