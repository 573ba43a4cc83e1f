/*
 * Holds the printable names of VOLT token types and keywords and builds the texts that describe a
 * token in messages and dumps. The lookups index constant tables by enum value, and the token's
 * own methods go through them. The keyword table also feeds the tokenizer, so its spellings decide
 * which words count as keywords.
 */
#include "featurecode/volttokens.h"

#include "foundation/format.h"

namespace vf {

namespace {

// Both type tables follow the order of TVoltTokenType; a new type needs an entry at the same
// position in each.
constexpr const char* kVoltTypeNames[] = {"<keyword>", "<quotedtext>", "<data>", "<end-of-data>"};
constexpr const char* kVoltTypeDebugNames[] = {"Keyword", "QuotedText", "Data", "End-Of-Data"};
// Entry i belongs to enum value i: kwEndGlyph is 1 and finds END_GLYPH. Inserting a keyword means
// changing the enum, this table and kVOLTKeywordCount together, or later keywords take their
// neighbour's text.
constexpr const char* kVoltKeywordTexts[kVOLTKeywordCount] = {
    "DEF_GLYPH",
    "END_GLYPH",
    "DEF_SCRIPT",
    "END_SCRIPT",
    "DEF_LANGSYS",
    "END_LANGSYS",
    "DEF_LOOKUP",
    "DEF_FEATURE",
    "END_FEATURE",
    "DEF_GROUP",
    "END_GROUP",
    "DEF_ANCHOR",
    "END_ANCHOR",
    "AS_SUBSTITUTION",
    "END_SUBSTITUTION",
    "AS_POSITION",
    "END_POSITION",
    "SUB",
    "END_SUB",
    "IN_CONTEXT",
    "EXCEPT_CONTEXT",
    "END_CONTEXT",
    "POS",
    "END_POS",
    "ENUM",
    "END_ENUM",
    "ADJUST_SINGLE",
    "ADJUST_PAIR",
    "END_ADJUST",
    "ATTACH_CURSIVE",
    "ATTACH_CARET_ON",
    "END_ATTACH",
    "LEFT",
    "RIGHT",
    "FIRST",
    "SECOND",
    "GROUP",
    "GLYPH",
    "RANGE",
    "WITH",
    "ID",
    "UNICODE",
    "UNICODEVALUES",
    "TYPE",
    "BASE",
    "MARK",
    "LIGATURE",
    "NAME",
    "TAG",
    "LOOKUP",
    "PROCESS_BASE",
    "SKIP_BASE",
    "PROCESS_MARKS",
    "SKIP_MARKS",
    "MARK_GLYPH_SET",
    "ALL",
    "NONE",
    "ENTER",
    "EXIT",
    "DIRECTION",
    "RTL",
    "LTR",
    "REVERSAL",
    "ATTACH",
    "AT",
    "ANCHOR",
    "TO",
    "ON",
    "EMPTY",
    "COMPONENT",
    "COMPONENTS",
    "LOCKED",
    "BY",
    "ADV",
    "DX",
    "DY",
    "ADJUST_BY",
    "GRID_PPEM",
    "PRESENTATION_PPEM",
    "PPOSITIONING_PPEM",
    "CMAP_FORMAT",
    "COMPILER_USEEXTENSIONLOOKUPS",
    "COMPILER_USEPAIRPOSFORMAT2",
    "DO_NOT_TOUCH_CMAP",
    "END",
    "COMMENTS"};

}  // namespace

const char* VOLTTokenTypeName(TVoltTokenType aType) {
  const auto i = static_cast<size_t>(aType);
  return i < std::size(kVoltTypeNames) ? kVoltTypeNames[i] : "";
}

const char* VOLTTokenTypeDebugName(TVoltTokenType aType) {
  const auto i = static_cast<size_t>(aType);
  return i < std::size(kVoltTypeDebugNames) ? kVoltTypeDebugNames[i] : "";
}

const char* VOLTKeywordText(TVOLTKeyword aKeyword) {
  // A value outside the table yields an empty text rather than a read past its end.
  const auto i = static_cast<size_t>(aKeyword);
  return i < std::size(kVoltKeywordTexts) ? kVoltKeywordTexts[i] : "";
}

// A keyword is shown in its table spelling, not as typed, so def_glyph is reported as keyword
// "DEF_GLYPH".
std::string TVOLTToken::GetDescription() const {
  if (fTokenType == TVoltTokenType::ttKeyword) return Format("keyword \"%s\"", {VOLTKeywordText(fKeyword)});
  return "\"" + fValue + "\"";
}

void TVOLTToken::DebugDump(std::string& aOut) const {
  const std::string text = fTokenType == TVoltTokenType::ttKeyword ? std::string(VOLTKeywordText(fKeyword)) : fValue;
  aOut += Format("[%d:%d] [%s] [%s]\r\n", {fLine, fCol, VOLTTokenTypeDebugName(fTokenType), text});
}

}  // namespace vf
