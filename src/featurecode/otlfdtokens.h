// The lexical vocabulary of OTLFD, the program's own layout description
// language: token types, keywords, the one operator "->", the token class
// and the name checks the OTLFD writer also uses to decide how to write names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "featurecode/tokenizer.h"

namespace vf {

enum class TOTLFTokenType : uint8_t {
  ttUnknown,
  ttLineComment,
  ttCurlyBracketOpen,
  ttCurlyBracketClose,
  ttParenthesisOpen,
  ttParenthesisClose,
  ttBracketOpen,
  ttBracketClose,
  ttAt,
  ttSemicolon,
  ttDash,
  ttSlash,
  ttGreaterThan,
  ttLesserThan,
  ttOperand,
  ttKeyword,
  ttIdentifier,
  ttQuotedText,
  ttEndOfData
};

enum class TOTLFKeyword : uint8_t {
  kwScript,
  kwFeature,
  kwFParams,
  kwLookup,
  kwClass,
  kwGroup,
  kwContext,
  kwIgnore,
  kwInclude,
  kwReverse,
  kwLookupFlags,
  kwLanguage,
  kwSubTable,
  kwBackTrack,
  kwInput,
  kwLookAhead,
  kwSub,
  kwPos,
  kwMark,
  kwAnchor,
  kwNULL,
  kwCursive,
  kwEntry,
  kwExit,
  kwIndex,
  kwdesignsize,
  kwsubfamily,
  kwrange,
  kwname,
  kwlabel,
  kwtooltip,
  kwsampletext,
  kwvariant,
  kwcharacters,
  kwoption
};
inline constexpr int kOTLFKeywordCount = 35;

enum class TOTLFOperand : uint8_t { opAssign };

// The type's text in expect messages ("<identifier>", ";") and in dumps.
const char* OTLFTokenTypeName(TOTLFTokenType aType);
const char* OTLFTokenTypeDebugName(TOTLFTokenType aType);
const char* OTLFKeywordText(TOTLFKeyword aKeyword);
const char* OTLFOperandText(TOTLFOperand aOperand);

// One of the 35 keyword texts, ignoring letter case.
bool IsOTLFDKeyword(std::string_view aText);
// Not empty; an ASCII letter, digit or "_" first, then ASCII letters, digits,
// "_", ".", "+", the backslash, or blanks when allowed.
bool IsValidOTLFDName(std::string_view aText, bool aAllowBlanks);
bool IsValidOTLFDIdentifier(std::string_view aText);

class TOTLFDToken : public TAbstractToken {
public:
  using TAbstractToken::TAbstractToken;

  TOTLFTokenType TokenType() const { return fTokenType; }
  TOTLFKeyword Keyword() const { return static_cast<TOTLFKeyword>(fTokenData); }
  TOTLFOperand Operand() const { return static_cast<TOTLFOperand>(fTokenData); }
  bool IsKeyword(TOTLFKeyword aKeyword) const {
    return fTokenType == TOTLFTokenType::ttKeyword && Keyword() == aKeyword;
  }

  void SetValue(const std::string& aValue, TOTLFTokenType aType) {
    fValue = aValue;
    fTokenType = aType;
  }
  void SetValue(const std::string& aValue) override { SetValue(aValue, TOTLFTokenType::ttIdentifier); }
  void SetKeyword(TOTLFKeyword aKeyword, const std::string& aText) {
    SetValue(aText, TOTLFTokenType::ttKeyword);
    fTokenData = static_cast<uint8_t>(aKeyword);
  }
  void SetOperand(TOTLFOperand aOperand) {
    SetValue(std::string(), TOTLFTokenType::ttOperand);
    fTokenData = static_cast<uint8_t>(aOperand);
  }

  std::string GetValue() const override { return fValue; }
  std::string GetDescription() const override;
  void DebugDump(std::string& aOut) const override;

private:
  TOTLFTokenType fTokenType = TOTLFTokenType::ttUnknown;
  uint8_t fTokenData = 0;  // keyword or operator number
  std::string fValue;
};

}  // namespace vf
