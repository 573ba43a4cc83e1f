// The lexical vocabulary of Glyphs sources (.glyphs files and the files of a
// .glyphspackage), which are written in the old-style property-list notation:
// the 21 token types with their texts in expect messages and their names in
// dumps, and the token class. The notation has no keywords and no operators;
// their types exist for the tokenizer framework only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "featurecode/tokenizer.h"

namespace vf {

enum class TGlyphsTokenType : uint8_t {
  ttUnknown,
  ttLineComment,
  ttCurlyBracketOpen,
  ttCurlyBracketClose,
  ttParenthesisOpen,
  ttParenthesisClose,
  ttBracketOpen,
  ttBracketClose,
  ttAt,
  ttColon,
  ttSemicolon,
  ttComma,
  ttEqual,
  ttGreaterThan,
  ttLesserThan,
  ttContextual,
  ttOperand,
  ttKeyword,
  ttIdentifier,
  ttQuotedText,
  ttEndOfData
};
inline constexpr int kGlyphsTokenTypeCount = 21;

enum class TGlyphsKeyword : uint8_t { gkNone };
enum class TGlyphsOperand : uint8_t { opNone };

struct TGlyphsTokenData {
  TGlyphsKeyword Keyword = TGlyphsKeyword::gkNone;
  TGlyphsOperand Operand = TGlyphsOperand::opNone;
};

// The type's text in expect messages ("{", "<quotedtext>") and its name in
// dumps ("CurlyBracketOpen", "QuotedText").
const char* GlyphsTokenTypeText(TGlyphsTokenType aType);
const char* GlyphsTokenTypeName(TGlyphsTokenType aType);

class TGlyphsToken : public TAbstractToken {
public:
  using TAbstractToken::TAbstractToken;

  TGlyphsTokenType TokenType() const { return fTokenType; }
  TGlyphsKeyword Keyword() const { return fTokenData.Keyword; }
  TGlyphsOperand Operand() const { return fTokenData.Operand; }
  void SetKeyword(TGlyphsKeyword aKeyword) { fTokenData.Keyword = aKeyword; }
  void SetOperand(TGlyphsOperand aOperand) { fTokenData.Operand = aOperand; }
  // The value without copying it; a quoted text's value holds its quotes.
  // It lives as long as the token: in its token list's store (see
  // featurecode/tokenizer.h), or static.
  std::string_view Text() const { return fText; }
  // Where a one-character token stands in the tokenizer's text (UTF-16
  // code units from 0); 0 for the others.
  uint32_t Offset() const { return fOffset; }
  void SetOffset(uint32_t aOffset) { fOffset = aOffset; }

  // The value in double quotes (cut short when long).
  std::string GetDescription() const override;
  std::string GetValue() const override { return std::string(fText); }
  // Stores the value and makes the token an identifier.
  void SetValue(const std::string& aValue) override { SetValue(aValue, TGlyphsTokenType::ttIdentifier); }
  // A value kept nowhere else: it is interned for the process.
  void SetValue(std::string_view aValue, TGlyphsTokenType aType);
  // aText lives at least as long as the token: static text, or text its
  // token list keeps (TTokenList::KeepText).
  void SetText(std::string_view aText, TGlyphsTokenType aType) {
    fText = aText;
    fTokenType = aType;
  }
  // "[line:column] [name] [value]" and CR LF.
  void DebugDump(std::string& aOut) const override;

private:
  TGlyphsTokenType fTokenType = TGlyphsTokenType::ttUnknown;
  TGlyphsTokenData fTokenData;
  uint32_t fOffset = 0;
  std::string_view fText;
};

}  // namespace vf
