/*
 * Turns token types and keywords into the texts that messages and dumps show, checks names, and
 * keeps interned copies of token texts. The tables are indexed by enum value, so the enums in the
 * header and the rows here must change together. Message text for a token runs from its type,
 * through the keyword table or the shortened own text, to the quoted description.
 */
#include "featurecode/fea/featokens.h"

#include <mutex>
#include <unordered_set>

#include "foundation/format.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// The four dash types share one text, so an "expected" message does not say which blanks were
// wanted around the dash.
constexpr const char* kFEATypeTexts[] = {
    "<unknown>",    "#",           "#ifdef",    "#ifndef",      "#endif",      "{",         "}",
    "(",            ")",           "[",         "]",            "@",           ":",         ";",
    ",",            "-",           "-",         "-",            "-",           "=",         ">",
    "<",            "<contextual>", "<operator>", "<keyword>",  "<identifier>", "<quotedtext>", "<end-of-data>"};
constexpr const char* kFEATypeDebugNames[] = {
    "<UNKNOWN>",      "LineComment",     "#ifdef",      "#ifndef",   "#endif",          "CurlyBracketOpen",
    "CurlyBracketClose", "ParenthesisOpen", "ParenthesisClose", "BracketOpen", "BracketClose", "At",
    "Colon",          "Semicolon",       "Comma",       "Dash",      "Dash",            "Dash",
    "Dash",           "Equal",           "Greater-Than", "Lesser-Than", "SingleQuote",   "Operator",
    "Keyword",        "Identifier",      "QuotedText",  "<END-OF-DATA>"};
// The tokenizer casts a keyword index straight to TFEAKeyword, so row n must spell enum value n.
// The array size is fixed: a row too many fails to compile, but a row too few leaves a null
// pointer at the end.
constexpr const char* kFEAKeywordTexts[kFEAKeywordCount] = {
    "anchor",      "anchorDef",   "anon",           "anonymous",  "base",         "by",
    "conditionset", "contourpoint", "cursive",      "device",     "enum",         "enumerate",
    "exclude_dflt", "feature",    "from",           "ignore",     "include",      "include_dflt",
    "language",    "languagesystem", "ligature",    "locationDef", "lookup",      "lookupflag",
    "mark",        "markClass",   "nameid",         "NULL",       "parameters",   "pos",
    "position",    "required",    "reversesub",     "rsub",       "script",       "sub",
    "substitute",  "subtable",    "table",          "useExtension", "valueRecordDef", "variation",
    "excludeDFLT", "includeDFLT"};
// These asserts compare counts only; two swapped rows still compile and give wrong texts.
static_assert(sizeof(kFEATypeTexts) / sizeof(kFEATypeTexts[0]) == static_cast<size_t>(TFEATokenType::ttEndOfData) + 1);
static_assert(sizeof(kFEATypeDebugNames) / sizeof(kFEATypeDebugNames[0]) ==
              static_cast<size_t>(TFEATokenType::ttEndOfData) + 1);

template <size_t N>
const char* FEATableEntry(const char* const (&aTable)[N], size_t aIndex) {
  // A value beyond the table, such as one cast from a bad number, gives an empty text instead of a
  // read past the end.
  return aIndex < N ? aTable[aIndex] : "";
}

bool IsFEAIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_'; }

bool IsFEAIdentifierChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '.': case '_': case '*': case '+': case '-': case '\\': case '^': case '|': case '~': return true;
    default: return false;
  }
}

// The transparent hash, with std::equal_to<>, lets the set be searched by a view without building
// a string first.
struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view aText) const { return std::hash<std::string_view>()(aText); }
};

}  // namespace

const char* FEATokenTypeText(TFEATokenType aType) { return FEATableEntry(kFEATypeTexts, static_cast<size_t>(aType)); }
const char* FEATokenTypeDebugName(TFEATokenType aType) {
  return FEATableEntry(kFEATypeDebugNames, static_cast<size_t>(aType));
}
const char* FEAKeywordText(TFEAKeyword aKeyword) {
  return FEATableEntry(kFEAKeywordTexts, static_cast<size_t>(aKeyword));
}

bool IsValidFEAIdentifier(std::string_view aText) {
  // The empty test must come before aText[0]. "a-c" passes, while "-a" and "5a" fail on their
  // first character.
  if (aText.empty() || aText.size() > 63 || !IsFEAIdentifierStart(aText[0])) return false;
  for (char c : aText.substr(1))
    if (!IsFEAIdentifierChar(c)) return false;  // every byte of a non-ASCII character fails here
  return true;
}

bool IsFEAKeyword(std::string_view aText) {
  for (const char* keyword : kFEAKeywordTexts)
    if (SameTextAscii(aText, keyword)) return true;
  return false;
}

std::string_view InternFEAText(std::string_view aText) {
  if (aText.empty()) return {};
  static std::mutex lock;
  // The set keeps its strings in nodes that a rehash does not move, and nothing is erased, so
  // views handed out earlier stay valid as it grows.
  static std::unordered_set<std::string, TTextHash, std::equal_to<>> texts;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = texts.find(aText);
  if (it == texts.end()) it = texts.emplace(aText).first;
  return *it;
}

std::string ShortTokenText(std::string_view aText) {
  constexpr size_t cMax = 64, cKept = 61;
  // A text never has more characters than bytes, so the byte count settles short texts without
  // decoding; 40 two-byte letters take 80 bytes and still pass uncut.
  if (aText.size() <= cMax || Utf8Length(aText) <= cMax) return std::string(aText);
  size_t pos = 0;
  // Decoding moves pos by whole characters, so the cut never splits one. 65 ASCII letters become
  // 61 and three dots, 64 in all.
  for (size_t n = 0; n < cKept && pos < aText.size(); ++n) DecodeUtf8(aText, pos);
  return std::string(aText.substr(0, pos)) + "...";
}

const std::string& TFEAToken::SourceName() const {
  return fSource ? fSource->fPath : TAbstractToken::SourceName();
}

std::string TFEAToken::GetDescription() const {
  // The table's spelling is shown, not the typed one: MARKCLASS is reported as markClass.
  if (fTokenType == TFEATokenType::ttKeyword) return Format("keyword \"%s\"", {FEAKeywordText(Keyword())});
  return "\"" + ShortTokenText(fText) + "\"";
}

void TFEAToken::DebugDump(std::string& aOut) const {
  const std::string text = fTokenType == TFEATokenType::ttKeyword ? std::string(FEAKeywordText(Keyword())) : std::string(fText);
  aOut += Format("[%d:%d] [%s] [%s]\r\n", {fLine, fCol, FEATokenTypeDebugName(fTokenType), text});
}

}  // namespace vf
