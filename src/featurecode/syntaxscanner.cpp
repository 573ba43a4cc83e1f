/*
 * Cuts one line of feature code into coloured tokens, using a keyword table per language.
 * SyntaxLanguage builds the tables on its first call and hands out references, which a
 * TSyntaxScanner keeps. SetLine stores the line in lower case; Next then steps through it, asking
 * the table which characters are symbols, which continue a word and what kind a finished word has.
 * ScanSyntaxLine runs that loop over a whole line; blanks and unrecognised bytes become tokens
 * too, so the tokens follow each other without gaps.
 */
#include "featurecode/syntaxscanner.h"

#include <algorithm>
#include <array>

namespace vf {

namespace {

// Tests plain ASCII ranges, not the locale's rules, so bytes of multi-byte characters pass
// unchanged and the length stays the same.
char LowerAscii(char aChar) { return aChar >= 'A' && aChar <= 'Z' ? char(aChar - 'A' + 'a') : aChar; }

std::string Lower(std::string_view aText) {
  std::string result(aText);
  std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
  return result;
}

bool IsLetter(char aChar) { return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z'); }
bool IsDigit(char aChar) { return aChar >= '0' && aChar <= '9'; }

// A keyword list in the order its language shows it, with the words of the
// section, lookup flag and symbol kinds named apart; every other word is a
// declaration keyword.
std::vector<TSyntaxLanguage::TKeyword> KeywordTable(std::initializer_list<const char*> aOrder,
                                                    std::initializer_list<std::string_view> aSections,
                                                    std::initializer_list<std::string_view> aFlags,
                                                    std::initializer_list<std::string_view> aSymbols = {}) {
  // The match is exact in letter case: a word spelled differently here than in aOrder would
  // silently become a declaration keyword.
  auto in = [](std::initializer_list<std::string_view> aSet, std::string_view aWord) {
    return std::find(aSet.begin(), aSet.end(), aWord) != aSet.end();
  };
  std::vector<TSyntaxLanguage::TKeyword> table;
  for (const char* word : aOrder) {
    TtkTokenKind kind = TtkTokenKind::tkDeclarationKeyword;
    if (in(aSections, word)) kind = TtkTokenKind::tkSection;
    else if (in(aFlags, word)) kind = TtkTokenKind::tkLookupFlags;
    else if (in(aSymbols, word)) kind = TtkTokenKind::tkSymbol;
    // Copies the pointer, not the text, which holds because the callers pass string literals.
    table.push_back({word, kind});
  }
  return table;
}

const std::initializer_list<std::string_view> kLookupFlagWords = {
    "IgnoreBaseGlyphs", "IgnoreLigatures", "IgnoreMarks", "MarkAttachmentType", "RightToLeft", "UseMarkFilteringSet"};

// The closing true lets '-' continue a word although it is also a symbol: a-b is one identifier,
// while in -b the dash comes first and is a symbol of its own.
TSyntaxLanguage MakeFEA() {
  return TSyntaxLanguage(
      KeywordTable({"anchor",       "anchorDef",        "anon",         "anonymous",      "base",
                    "by",           "class",            "conditionset", "contourpoint",   "cursive",
                    "device",       "enum",             "enumerate",    "exclude_dflt",   "excludeDFLT",
                    "feature",      "from",             "ignore",       "IgnoreBaseGlyphs", "IgnoreLigatures",
                    "IgnoreMarks",  "include",          "include_dflt", "includeDFLT",    "language",
                    "languagesystem", "ligature",       "lookup",       "lookupflag",     "mark",
                    "MarkAttachmentType", "markClass",  "nameid",       "NULL",           "parameters",
                    "pos",          "position",         "required",     "reversesub",     "RightToLeft",
                    "rsub",         "script",           "sub",          "substitute",     "subtable",
                    "table",        "useExtension",     "UseMarkFilteringSet", "valueRecordDef", "variation"},
                   {"class", "conditionset", "feature", "language", "languagesystem", "lookup", "script", "variation"},
                   kLookupFlagWords),
      "-;>[]{}", true);
}

// Dots and dashes end a word here, so a.b scans as an identifier, an unknown '.' and another
// identifier.
TSyntaxLanguage MakeOTLFD() {
  return TSyntaxLanguage(
      KeywordTable({"anchor",     "backtrack",   "characters",  "class",       "context",
                    "cursive",    "designsize",  "entry",       "exit",        "feature",
                    "group",      "ignore",      "IgnoreBaseGlyphs", "IgnoreLigatures", "IgnoreMarks",
                    "include",    "index",       "input",       "label",       "language",
                    "lookahead",  "lookup",      "lookupflags", "mark",        "MarkAttachmentType",
                    "name",       "NULL",        "option",      "PairPosFormat1", "params",
                    "pos",        "range",       "reverse",     "RightToLeft", "sampletext",
                    "script",     "sub",         "subfamily",   "subtable",    "tooltip",
                    "UseMarkFilteringSet", "variant"},
                   {"class", "feature", "group", "language", "lookup", "params", "script", "subtable"},
                   kLookupFlagWords),
      "-;>[]{}", false);
}

// The one table with words drawn as symbols, such as TO and BY. Braces are not among its symbol
// characters and scan as unknown.
TSyntaxLanguage MakeVolt() {
  return TSyntaxLanguage(
      KeywordTable(
          {"ADJUST_BY",     "ADJUST_PAIR",   "ADJUST_SINGLE",   "ADV",            "ALL",
           "ANCHOR",        "AS_POSITION",   "AS_SUBSTITUTION", "AT",             "ATTACH",
           "ATTACH_CARET_ON", "ATTACH_CURSIVE", "BASE",         "BY",             "CMAP_FORMAT",
           "COMMENTS",      "COMPILER_USEEXTENSIONLOOKUPS", "COMPILER_USEPAIRPOSFORMAT2", "COMPONENT", "COMPONENTS",
           "DEF_ANCHOR",    "DEF_FEATURE",   "DEF_GLYPH",       "DEF_GROUP",      "DEF_LANGSYS",
           "DEF_LOOKUP",    "DEF_SCRIPT",    "DIRECTION",       "DO_NOT_TOUCH_CMAP", "DX",
           "DY",            "EMPTY",         "END",             "END_ADJUST",     "END_ANCHOR",
           "END_ATTACH",    "END_CONTEXT",   "END_ENUM",        "END_FEATURE",    "END_GLYPH",
           "END_GROUP",     "END_LANGSYS",   "END_POS",         "END_POSITION",   "END_SCRIPT",
           "END_SUB",       "END_SUBSTITUTION", "ENTER",        "ENUM",           "EXCEPT_CONTEXT",
           "EXIT",          "FIRST",         "GLYPH",           "GRID_PPEM",      "GROUP",
           "ID",            "IN_CONTEXT",    "LEFT",            "LIGATURE",       "LOCKED",
           "LOOKUP",        "LTR",           "MARK",            "MARK_GLYPH_SET", "NAME",
           "NONE",          "ON",            "POS",             "PPOSITIONING_PPEM", "PRESENTATION_PPEM",
           "PROCESS_BASE",  "PROCESS_MARKS", "RANGE",           "REVERSAL",       "RIGHT",
           "RTL",           "SECOND",        "SKIP_BASE",       "SKIP_MARKS",     "SUB",
           "TAG",           "TO",            "TYPE",            "UNICODE",        "UNICODEVALUES",
           "WITH"},
          {"DEF_ANCHOR", "DEF_FEATURE", "DEF_GLYPH", "DEF_GROUP", "DEF_LANGSYS", "DEF_LOOKUP", "DEF_SCRIPT",
           "END_ANCHOR", "END_FEATURE", "END_GLYPH", "END_GROUP", "END_LANGSYS", "END_SCRIPT"},
          {"ALL", "DIRECTION", "LTR", "MARK_GLYPH_SET", "NONE", "PROCESS_BASE", "PROCESS_MARKS", "RTL", "SKIP_BASE",
           "SKIP_MARKS"},
          {"ADJUST_BY", "AT", "BY", "ON", "TO"}),
      "-;>[]", false);
}

}  // namespace

TSyntaxLanguage::TSyntaxLanguage(std::vector<TKeyword> aKeywords, std::string_view aSymbols, bool aIdentDashAndDot)
    : fSymbols(aSymbols), fIdentDashAndDot(aIdentDashAndDot) {
  for (const TKeyword& keyword : aKeywords) {
    if (!fKeyWords.empty()) fKeyWords += ',';
    fKeyWords += keyword.Text;
    // Keyed in lower case because the scanner looks up lower-cased words. emplace keeps an earlier
    // entry, so of two keywords differing just in case the first sets the kind.
    fKinds.emplace(Lower(keyword.Text), keyword.Kind);
  }
}

TtkTokenKind TSyntaxLanguage::KindOfWord(std::string_view aLowerWord) const {
  auto found = fKinds.find(std::string(aLowerWord));
  return found == fKinds.end() ? TtkTokenKind::tkIdentifier : found->second;
}

bool TSyntaxLanguage::IsIdentChar(char aChar) const {
  return IsLetter(aChar) || IsDigit(aChar) || aChar == '_' || (fIdentDashAndDot && (aChar == '-' || aChar == '.'));
}

bool TSyntaxLanguage::IsSymbol(char aChar) const { return aChar != '\0' && fSymbols.find(aChar) != std::string::npos; }

const TSyntaxLanguage& SyntaxLanguage(TSyntaxLanguageKind aKind) {
  // The order must follow the values of TSyntaxLanguageKind, which index the array directly and
  // unchecked.
  static const std::array<TSyntaxLanguage, 3> languages = {MakeFEA(), MakeOTLFD(), MakeVolt()};
  return languages[static_cast<size_t>(aKind)];
}

// Leaves the scanner before the first token: Next must run once before kind, position or length
// mean anything. The range is not touched.
void TSyntaxScanner::SetLine(std::string_view aLine) {
  fLine = Lower(aLine);
  fRun = fTokenPos = 0;
  fTokenKind = TtkTokenKind::tkNull;
}

// Reads one token from fRun and leaves fRun just behind it; every branch moves at least one byte,
// so a loop over Next ends. In FEA, "sub a;" gives a declaration keyword (position 0, length 3),
// an unknown blank (3, 1), an identifier (4, 1) and a symbol (5, 1).
void TSyntaxScanner::Next() {
  fTokenPos = fRun;
  const char c = At(fRun);
  if (fRun >= fLine.size() || c == '\0') {
    fTokenKind = TtkTokenKind::tkNull;
    // At the end this moves fRun from the line's size to one past it, which is what GetEol tests.
    // A NUL inside the line also gets tkNull, but scanning goes on after it.
    ++fRun;
  } else if (c == '\n') {
    fTokenKind = TtkTokenKind::tkUnknown;
    ++fRun;
  } else if (c == '\r') {
    fTokenKind = TtkTokenKind::tkUnknown;
    // CR LF makes one token of length 2. At answers NUL past the end, so a CR that ends the line
    // counts 1.
    fRun += At(fRun + 1) == '\n' ? 2 : 1;
  } else if (c == '#') {
    fTokenKind = TtkTokenKind::tkComment;
    while (fRun < fLine.size() && fLine[fRun] != '\n' && fLine[fRun] != '\r' && fLine[fRun] != '\0') ++fRun;
  } else if (fLanguage.IsSymbol(c)) {
    fTokenKind = TtkTokenKind::tkSymbol;
    ++fRun;
  } else if (c == '@') {
    // A lone '@' is still a class reference, and the name after it may begin with a digit.
    fTokenKind = TtkTokenKind::tkClassRef;
    ++fRun;
    while (fLanguage.IsIdentChar(At(fRun))) ++fRun;
  } else if (IsLetter(c) || c == '_') {
    while (fLanguage.IsIdentChar(At(fRun))) ++fRun;
    fTokenKind = fLanguage.KindOfWord(std::string_view(fLine).substr(fTokenPos, fRun - fTokenPos));
  } else {
    // Takes a single byte, such as a blank, a leading digit or part of a multi-byte character: 12
    // gives two unknown tokens.
    fTokenKind = TtkTokenKind::tkUnknown;
    ++fRun;
  }
}

std::vector<TSyntaxToken> ScanSyntaxLine(const TSyntaxLanguage& aLanguage, std::string_view aLine) {
  std::vector<TSyntaxToken> tokens;
  TSyntaxScanner scanner(aLanguage);
  scanner.SetLine(aLine);
  // GetEol is tested after Next and before the push, so a token ending exactly at the line's end
  // is kept and the end token is dropped. An empty line gives an empty list.
  for (scanner.Next(); !scanner.GetEol(); scanner.Next())
    tokens.push_back({scanner.GetTokenPos(), scanner.GetTokenLen(), scanner.GetTokenKind()});
  return tokens;
}

}  // namespace vf
