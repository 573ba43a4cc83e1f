/*
 * Maps token types, keywords and the operator to their texts, and checks names against the
 * language's character rules. The enum values serve as indexes into constant tables, so a table
 * and its enum must change together and keep the same order. Token descriptions and dumps take
 * keyword and operator text from these lookups, and any other text from the token's stored value.
 */
#include "featurecode/otlfdtokens.h"

#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

constexpr const char* kTypeNames[] = {
    "<unknown>", "#", "{", "}", "(", ")", "[", "]", "@", ";", "-", "/", ">", "<",
    "<operator>", "<keyword>", "<identifier>", "<quotedtext>", "<end-of-data>"};
constexpr const char* kTypeDebugNames[] = {
    "<UNKNOWN>", "LineComment", "CurlyBracketOpen", "CurlyBracketClose", "ParenthesisOpen", "ParenthesisClose",
    "BracketOpen", "BracketClose", "At", "Semicolon", "Dash", "Slash", "Greater-Than", "Lesser-Than",
    "Operator", "Keyword", "Identifier", "QuotedText", "<END-OF-DATA>"};
// The array size is fixed by kOTLFKeywordCount: with one text too few it would still compile and
// leave a null pointer at the end for IsOTLFDKeyword to read.
constexpr const char* kKeywordTexts[kOTLFKeywordCount] = {
    "script", "feature", "params", "lookup", "class", "group", "context", "ignore", "include",
    "reverse", "lookupflags", "language", "subtable", "backtrack", "input", "lookahead", "sub",
    "pos", "mark", "anchor", "NULL", "cursive", "entry", "exit", "index", "designsize",
    "subfamily", "range", "name", "label", "tooltip", "sampletext", "variant", "characters", "option"};

template <size_t N>
const char* Entry(const char* const (&aTable)[N], size_t aIndex) {
  // A number past the end yields an empty text instead of a read outside the table.
  return aIndex < N ? aTable[aIndex] : "";
}

}  // namespace

const char* OTLFTokenTypeName(TOTLFTokenType aType) { return Entry(kTypeNames, static_cast<size_t>(aType)); }
const char* OTLFTokenTypeDebugName(TOTLFTokenType aType) {
  return Entry(kTypeDebugNames, static_cast<size_t>(aType));
}
const char* OTLFKeywordText(TOTLFKeyword aKeyword) { return Entry(kKeywordTexts, static_cast<size_t>(aKeyword)); }
const char* OTLFOperandText(TOTLFOperand aOperand) { return aOperand == TOTLFOperand::opAssign ? "->" : ""; }

bool IsOTLFDKeyword(std::string_view aText) {
  for (const char* keyword : kKeywordTexts)
    if (SameTextAscii(aText, keyword)) return true;
  return false;
}

bool IsValidOTLFDName(std::string_view aText, bool aAllowBlanks) {
  if (aText.empty()) return false;
  auto alnum = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  // The first character is held to a stricter set: "a.b" passes, but ".b" fails, and so does " b"
  // even when blanks are allowed.
  if (!alnum(static_cast<unsigned char>(aText[0]))) return false;
  for (size_t i = 1; i < aText.size(); ++i) {
    const auto c = static_cast<unsigned char>(aText[i]);
    if (alnum(c) || c == '.' || c == '+' || c == '\\' || (aAllowBlanks && c == ' ')) continue;
    return false;  // any byte of a non-ASCII character lands here
  }
  return true;
}

bool IsValidOTLFDIdentifier(std::string_view aText) { return IsValidOTLFDName(aText, false); }

std::string TOTLFDToken::GetDescription() const {
  // Shows the table's spelling; the text given to SetKeyword stays in fValue and is not used here.
  if (fTokenType == TOTLFTokenType::ttKeyword) return Format("keyword \"%s\"", {OTLFKeywordText(Keyword())});
  if (fTokenType == TOTLFTokenType::ttOperand) return Format("operator \"%s\"", {OTLFOperandText(Operand())});
  return "\"" + fValue + "\"";
}

void TOTLFDToken::DebugDump(std::string& aOut) const {
  std::string text = fValue;
  // SetOperand leaves fValue empty, so without this replacement an operator would be dumped with
  // no text.
  if (fTokenType == TOTLFTokenType::ttKeyword) text = OTLFKeywordText(Keyword());
  else if (fTokenType == TOTLFTokenType::ttOperand) text = OTLFOperandText(Operand());
  aOut += Format("[%d:%d] [%s] [%s]\r\n", {fLine, fCol, OTLFTokenTypeDebugName(fTokenType), text});
}

}  // namespace vf
