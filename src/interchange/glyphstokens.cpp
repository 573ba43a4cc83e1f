#include "interchange/glyphstokens.h"

#include <iterator>

#include "featurecode/fea/featokens.h"
#include "foundation/format.h"

namespace vf {

namespace {

constexpr const char* kGlyphsTypeTexts[kGlyphsTokenTypeCount] = {
    "<unknown>", "#",          "{",          "}",           "(",         ")",         "[",
    "]",         "@",          ":",          ";",           ",",         "=",         ">",
    "<",         "<contextual>", "<operator>", "<keyword>", "<identifier>", "<quotedtext>", "<end-of-data>"};
constexpr const char* kGlyphsTypeNames[kGlyphsTokenTypeCount] = {
    "<UNKNOWN>",    "LineComment",  "CurlyBracketOpen", "CurlyBracketClose", "ParenthesisOpen",
    "ParenthesisClose", "BracketOpen", "BracketClose",  "At",                "Colon",
    "Semicolon",    "Comma",        "Equal",            "Greater-Than",      "Lesser-Than",
    "SingleQuote",  "Operator",     "Keyword",          "Identifier",        "QuotedText",
    "<END-OF-DATA>"};
static_assert(std::size(kGlyphsTypeTexts) == kGlyphsTokenTypeCount && std::size(kGlyphsTypeNames) == kGlyphsTokenTypeCount);

}  // namespace

const char* GlyphsTokenTypeText(TGlyphsTokenType aType) {
  const auto i = static_cast<size_t>(aType);
  return i < std::size(kGlyphsTypeTexts) ? kGlyphsTypeTexts[i] : "";
}

const char* GlyphsTokenTypeName(TGlyphsTokenType aType) {
  const auto i = static_cast<size_t>(aType);
  return i < std::size(kGlyphsTypeNames) ? kGlyphsTypeNames[i] : "";
}

void TGlyphsToken::SetValue(std::string_view aValue, TGlyphsTokenType aType) {
  SetText(InternFEAText(aValue), aType);
}

std::string TGlyphsToken::GetDescription() const { return "\"" + ShortTokenText(fText) + "\""; }

void TGlyphsToken::DebugDump(std::string& aOut) const {
  aOut += Format("[%d:%d] [%s] [%s]\r\n", {fLine, fCol, GlyphsTokenTypeName(fTokenType), std::string(fText)});
}

}  // namespace vf
