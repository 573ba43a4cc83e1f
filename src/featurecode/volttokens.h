// The lexical vocabulary of VOLT project source: four token types (keyword,
// quoted text, data, end of data), the 86 keywords and the token class.
// Words are separated by blanks, line breaks and quotes only, so a number
// with its sign or a glyph name with dots is one data token.
#pragma once

#include <cstdint>
#include <string>

#include "featurecode/tokenizer.h"

namespace vf {

enum class TVoltTokenType : uint8_t { ttKeyword, ttQuotedText, ttData, ttEndOfData };

enum class TVOLTKeyword : uint8_t {
  kwDefGlyph,
  kwEndGlyph,
  kwDefScript,
  kwEndScript,
  kwDefLangsys,
  kwEndLangsys,
  kwDefLookup,
  kwDefFeature,
  kwEndFeature,
  kwDefGroup,
  kwEndGroup,
  kwDefAnchor,
  kwEndAnchor,
  kwAsSubstitution,
  kwEndSubstitution,
  kwAsPosition,
  kwEndPosition,
  kwSub,
  kwEndSub,
  kwInContext,
  kwExceptContext,
  kwEndContext,
  kwPos,
  kwEndPos,
  kwEnum,
  kwEndEnum,
  kwAdjustSingle,
  kwAdjustPair,
  kwEndAdjust,
  kwAttachCursive,
  kwAttachCaretOn,
  kwEndAttach,
  kwLeft,
  kwRight,
  kwFirst,
  kwSecond,
  kwGroup,
  kwGlyph,
  kwRange,
  kwWith,
  kwID,
  kwUnicode,
  kwUnicodeValues,
  kwType,
  kwBase,
  kwMark,
  kwLigature,
  kwName,
  kwTag,
  kwLookup,
  kwProcessBase,
  kwSkipBase,
  kwProcessMarks,
  kwSkipMarks,
  kwMarkGlyphSet,
  kwAll,
  kwNone,
  kwEnter,
  kwExit,
  kwDirection,
  kwRTL,
  kwLTR,
  kwReversal,
  kwAttach,
  kwAt,
  kwAnchor,
  kwTo,
  kwOn,
  kwEmpty,
  kwComponent,
  kwComponents,
  kwLocked,
  kwBy,
  kwAdv,
  kwDX,
  kwDY,
  kwAdjustBy,
  kwGridPPEM,
  kwPresentationPPWM,
  kwPositioningPPWM,
  kwCMAPFormat,
  kwCompilerUseExtensionLookups,
  kwCompilerUsePairPosFormat2,
  kwDoNotTouchCMAP,
  kwEnd,
  kwComments
};
inline constexpr int kVOLTKeywordCount = 86;

// The type's text in expect messages ("<data>") and in dumps ("Data").
const char* VOLTTokenTypeName(TVoltTokenType aType);
const char* VOLTTokenTypeDebugName(TVoltTokenType aType);
const char* VOLTKeywordText(TVOLTKeyword aKeyword);

class TVOLTToken : public TAbstractToken {
public:
  using TAbstractToken::TAbstractToken;

  TVoltTokenType TokenType() const { return fTokenType; }
  TVOLTKeyword Keyword() const { return fKeyword; }
  bool IsKeyword(TVOLTKeyword aKeyword) const { return fTokenType == TVoltTokenType::ttKeyword && fKeyword == aKeyword; }

  void SetValue(const std::string& aValue) override { SetValue(aValue, TVoltTokenType::ttData); }
  void SetValue(const std::string& aValue, TVoltTokenType aType) {
    fValue = aValue;
    fTokenType = aType;
  }
  void SetKeyword(TVOLTKeyword aKeyword, const std::string& aText) {
    SetValue(aText, TVoltTokenType::ttKeyword);
    fKeyword = aKeyword;
  }

  std::string GetValue() const override { return fValue; }
  std::string GetDescription() const override;
  void DebugDump(std::string& aOut) const override;

private:
  TVoltTokenType fTokenType = TVoltTokenType::ttData;
  TVOLTKeyword fKeyword = TVOLTKeyword::kwDefGlyph;
  std::string fValue;
};

}  // namespace vf
