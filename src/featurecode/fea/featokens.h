// The lexical vocabulary of FEA, the OpenType feature file language: token
// types with the texts messages show for them, the 44 keywords (recognised
// without regard to letter case, numbered in the order the parser switches
// on), the token class and the name checks that the parser and the FEA
// writer share. Every token knows the source it came from (the text itself
// or an include file), so that messages about included text name the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "featurecode/tokenizer.h"
#include "foundation/enumset.h"

namespace vf {

enum class TFEATokenType : uint8_t {
  ttUnknown,
  ttLineComment,
  ttIfDef,
  ttIfNotDef,
  ttEndIf,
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
  ttDash,         // no blank on either side
  ttDashSALeft,   // a blank before it only
  ttDashSARight,  // a blank after it only
  ttDashSABoth,
  ttEqual,
  ttGreaterThan,
  ttLesserThan,
  ttContextual,  // the mark "'"
  ttOperand,
  ttKeyword,
  ttIdentifier,
  ttQuotedText,
  ttEndOfData
};

enum class TFEAKeyword : uint8_t {
  kwanchor,
  kwanchorDef,
  kwanon,
  kwanonymous,
  kwbase,
  kwby,
  kwconditionset,
  kwcontourpoint,
  kwcursive,
  kwdevice,
  kwenum,
  kwenumerate,
  kwexclude_dflt,
  kwfeature,
  kwfrom,
  kwignore,
  kwinclude,
  kwinclude_dflt,
  kwlanguage,
  kwlanguagesystem,
  kwligature,
  kwlocationDef,
  kwlookup,
  kwlookupflag,
  kwmark,
  kwmarkClass,
  kwnameid,
  kwNULL,
  kwparameters,
  kwpos,
  kwposition,
  kwrequired,
  kwreversesub,
  kwrsub,
  kwscript,
  kwsub,
  kwsubstitute,
  kwsubtable,
  kwtable,
  kwuseExtension,
  kwvalueRecordDef,
  kwvariation,
  kwexcludeDFLT,
  kwincludeDFLT
};
inline constexpr int kFEAKeywordCount = 44;
using TFEAKeywords = TSet<TFEAKeyword>;

enum class TFEAOperand : uint8_t { opNone };

// The type's text in "expected" messages ("<identifier>", ";").
const char* FEATokenTypeText(TFEATokenType aType);
// The type's name in token dumps.
const char* FEATokenTypeDebugName(TFEATokenType aType);
// The keyword as the language spells it ("markClass").
const char* FEAKeywordText(TFEAKeyword aKeyword);

// 1 to 63 characters: an ASCII letter, "." or "_" first, then ASCII letters,
// digits and . _ * + - \ ^ | ~ only.
bool IsValidFEAIdentifier(std::string_view aText);
// One of the 44 keyword texts, in any letter case.
bool IsFEAKeyword(std::string_view aText);

// One copy of aText for the rest of the process, the same for equal texts.
std::string_view InternFEAText(std::string_view aText);

// A token's text as messages quote it: at most 64 characters, a longer
// text cut to its first 61 and "...".
std::string ShortTokenText(std::string_view aText);

// Where a token was written: the text handed to the compiler (no path) or an
// include file, which knows the source that included it.
struct TFEASource {
  std::string fPath;                  // absolute, as opened; empty for the text itself
  std::string fFolder;                // the folder includes of this source are looked for first
  const TFEASource* fParent = nullptr;  // the source that included this one
  int fDepth = 0;                     // 0 for the text itself
};

class TFEAToken : public TAbstractToken {
public:
  using TAbstractToken::TAbstractToken;
  // Texts are views into a token list's store or interned ones.
  static constexpr bool kOwnsNothing = true;

  TFEATokenType TokenType() const { return fTokenType; }
  TFEAKeyword Keyword() const { return static_cast<TFEAKeyword>(fTokenData); }
  bool IsType(TFEATokenType aType) const { return fTokenType == aType; }
  bool IsKeyword(TFEAKeyword aKeyword) const { return fTokenType == TFEATokenType::ttKeyword && Keyword() == aKeyword; }
  // Any of the four dash forms.
  bool IsDash() const {
    return fTokenType >= TFEATokenType::ttDash && fTokenType <= TFEATokenType::ttDashSABoth;
  }
  std::string_view Text() const { return fText; }

  // A text that is not kept elsewhere: it is interned for the process (the
  // tokenizer's texts live in their token list instead).
  void SetValue(const std::string& aValue, TFEATokenType aType) { SetText(InternFEAText(aValue), aType); }
  // aText lives at least as long as the token: static text, or text its
  // token list keeps (TTokenList::KeepText).
  void SetText(std::string_view aText, TFEATokenType aType) {
    fText = aText;
    fTokenType = aType;
  }
  // A plain word: the token becomes an identifier.
  void SetValue(const std::string& aValue) override { SetValue(aValue, TFEATokenType::ttIdentifier); }
  void SetKeyword(TFEAKeyword aKeyword, std::string_view aText) {
    SetText(aText, TFEATokenType::ttKeyword);
    fTokenData = static_cast<uint8_t>(aKeyword);
  }
  void SetOperand(TFEAOperand aOperand) {
    SetText(std::string_view(), TFEATokenType::ttOperand);
    fTokenData = static_cast<uint8_t>(aOperand);
  }

  // Type, keyword or operand, text (aText, a copy of aToken's) and source of
  // aToken: a kept copy of it.
  void CopyFrom(const TFEAToken& aToken, std::string_view aText) {
    fTokenType = aToken.fTokenType;
    fTokenData = aToken.fTokenData;
    fSource = aToken.fSource;
    fText = aText;
  }

  const TFEASource* Source() const { return fSource; }
  void SetSource(const TFEASource* aSource) { fSource = aSource; }
  const std::string& SourceName() const override;

  std::string GetValue() const override { return std::string(fText); }
  // keyword "x" for keywords, else the value in double quotes (cut short).
  std::string GetDescription() const override;
  void DebugDump(std::string& aOut) const override;

private:
  TFEATokenType fTokenType = TFEATokenType::ttUnknown;
  uint8_t fTokenData = 0;  // keyword or operand number
  const TFEASource* fSource = nullptr;  // owned by the parser that spliced the tokens in
  std::string_view fText;
};

}  // namespace vf
