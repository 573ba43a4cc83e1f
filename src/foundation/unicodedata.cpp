/*
 * Parses UnicodeData.txt lines into records sorted by code point and answers lookups, name
 * searches and character tests from them. LoadFromLines runs each line through ParseLine, sorts
 * the records, then derives from them a plain array of code points for binary search and the table
 * of canonical decompositions. These three must always be rebuilt together, since a position in
 * the array is also the record's position in the list. Pointers handed out by lookups stay valid
 * only until the next load or Clear. Missing records give nullptr or an empty string, not an
 * exception.
 */
#include "foundation/unicodedata.h"

#include <charconv>

#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "foundation/unicodereferencedata.h"

namespace vf {

// GetGeneralCategoryDescription uses the enum value as an index here, so the order of rows must
// follow the order of TGeneralCategory.
const std::array<TGeneralCategoryRecord, 30> TheGeneralCategoryRecord = {{
    {"Lu", TGeneralCategory::gcUppercaseLetter, "an uppercase letter"},
    {"Ll", TGeneralCategory::gcLowercaseLetter, "a lowercase letter"},
    {"Lt", TGeneralCategory::gcTitlecaseLetter, "a digraphic character, with first part uppercase"},
    {"Lm", TGeneralCategory::gcModifierLetter, "a modifier letter"},
    {"Lo", TGeneralCategory::gcOtherLetter, "other letters, including syllables and ideographs"},
    {"Mn", TGeneralCategory::gcNonspacingMark, "a nonspacing combining mark (zero advance width)"},
    {"Mc", TGeneralCategory::gcSpacingMark, "a spacing combining mark (positive advance width)"},
    {"Me", TGeneralCategory::gcEnclosingMark, "an enclosing combining mark"},
    {"Nd", TGeneralCategory::gcDecimalNumber, "a decimal digit"},
    {"Nl", TGeneralCategory::gcLetterNumber, "a letterlike numeric character"},
    {"No", TGeneralCategory::gcOtherNumber, "a numeric character of other type"},
    {"Pc", TGeneralCategory::gcConnectorPunctuation, "a connecting punctuation mark, like a tie"},
    {"Pd", TGeneralCategory::gcDashPunctuation, "a dash or hyphen punctuation mark"},
    {"Ps", TGeneralCategory::gcOpenPunctuation, "an opening punctuation mark (of a pair)"},
    {"Pe", TGeneralCategory::gcClosePunctuation, "a closing punctuation mark (of a pair)"},
    {"Pi", TGeneralCategory::gcInitialPunctuation, "an initial quotation mark"},
    {"Pf", TGeneralCategory::gcFinalPunctuation, "a final quotation mark"},
    {"Po", TGeneralCategory::gcOtherPunctuation, "a punctuation mark of other type"},
    {"Sm", TGeneralCategory::gcMathSymbol, "a symbol of mathematical use"},
    {"Sc", TGeneralCategory::gcCurrencySymbol, "a currency sign"},
    {"Sk", TGeneralCategory::gcModifierSymbol, "a non-letterlike modifier symbol"},
    {"So", TGeneralCategory::gcOtherSymbol, "a symbol of other type"},
    {"Zs", TGeneralCategory::gcSpaceSeparator, "a space character (of various non-zero widths)"},
    {"Zl", TGeneralCategory::gcLineSeparator, "U+2028 LINE SEPARATOR only"},
    {"Zp", TGeneralCategory::gcParagraphSeparator, "U+2029 PARAGRAPH SEPARATOR only"},
    {"Cc", TGeneralCategory::gcControl, "a C0 or C1 control code"},
    {"Cf", TGeneralCategory::gcFormat, "a format control character"},
    {"Cs", TGeneralCategory::gcSurrogate, "a surrogate code point"},
    {"Co", TGeneralCategory::gcPrivateUse, "a private-use character"},
    {"Cn", TGeneralCategory::gcUnassigned, "a reserved unassigned code point or a noncharacter"},
}};

namespace {

// In the order of TBidiClass from value 1 on: BidiClassFromAbbr returns index + 1, so "L" is 1 and
// "PDI" is 23.
constexpr std::array<const char*, 23> kBidiAbbreviations = {
    "L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S",
    "WS", "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};

// Tags of the decomposition types after dtCanonical, in member order.
constexpr std::array<const char*, 16> kDecompositionTags = {
    "<font>", "<noBreak>", "<initial>", "<medial>", "<final>", "<isolated>", "<circle>", "<super>",
    "<sub>", "<vertical>", "<wide>", "<narrow>", "<small>", "<square>", "<fraction>", "<compat>"};

// Cuts the text before the first ';' off aRest (all of it when there is none).
std::string_view CutField(std::string_view& aRest, char aSeparator = ';') {
  const size_t p = aRest.find(aSeparator);
  std::string_view field = aRest.substr(0, p);
  // Once the text is used up each further call returns an empty field, so a line that ends early
  // reads as having empty last fields.
  aRest = p == std::string_view::npos ? std::string_view() : aRest.substr(p + 1);
  return field;
}

// Strips spaces and control characters. The cast matters where char is signed: bytes from 0x80 up
// would otherwise be negative and be stripped too.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<uint8_t>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

int32_t HexDef(std::string_view s, int32_t aDefault) {
  int32_t v;
  return TryParseHex(s, v) ? v : aDefault;
}

// The whole text must be a number: "230" gives 230, while "23x", "+" and an empty field give the
// default. The plus sign is removed because from_chars does not accept one.
int32_t DecimalDef(std::string_view s, int32_t aDefault) {
  int32_t v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return aDefault;
  return v;
}

// For the other types, such as <super> or <font>, only the type is kept and the mapping is left
// unset.
bool ReadsDecompositionCodePoints(TDecompositionType t) {
  using enum TDecompositionType;
  return t == dtCanonical || t == dtInitial || t == dtMedial || t == dtFinal || t == dtIsolated ||
         t == dtCompatibility;
}

// "0041 030A" has no tag, so it is canonical with the mappings 0x41, 0x30A, -1, -1. "<compat> 0020
// 0308" takes its type from the tag and then reads the two values. "<super> 0032" sets the type
// and stops.
void ParseDecomposition(std::string_view aField, TUnicodeMapping& r) {
  std::string_view rest = TrimView(aField);
  if (rest.empty()) return;  // dtNone, no mapping
  TDecompositionType type = TDecompositionType::dtCanonical;
  if (rest.front() == '<') {
    const std::string_view tag = TrimView(CutField(rest, ' '));
    // An unknown tag leaves the type at dtNone, so its code points are not read.
    type = TDecompositionType::dtNone;
    // The tags follow dtNone and dtCanonical, hence the 2: "<font>" at index 0 becomes 2 and
    // "<compat>" at index 15 becomes 17.
    for (size_t i = 0; i < kDecompositionTags.size(); ++i)
      if (tag == kDecompositionTags[i]) type = static_cast<TDecompositionType>(i + 2);
  }
  r.DecompositionType = type;
  if (!ReadsDecompositionCodePoints(type)) return;
  rest = TrimView(rest);
  if (rest.empty()) return;
  int32_t m[4];
  // Reads at most four code points and ignores the rest; places with no value become -1.
  for (int32_t& v : m) v = HexDef(TrimView(CutField(rest, ' ')), -1);
  // A mapping that does not start with a valid code point, or starts with the character itself, is
  // dropped whole, so a record never holds part of one.
  if (m[0] > 0 && m[0] != r.UnicodeValue) {
    r.DecompositionMapping1 = m[0];
    r.DecompositionMapping2 = m[1];
    r.DecompositionMapping3 = m[2];
    r.DecompositionMapping4 = m[3];
  }
}

// One line of UnicodeData.txt, or nullptr when the line carries no record.
std::unique_ptr<TUnicodeMapping> ParseLine(std::string_view aLine) {
  // Each CutField call consumes one field, so the calls below must stay in the column order of the
  // file, including those whose result is not used.
  std::string_view rest = aLine;
  const std::string_view code = TrimView(CutField(rest));
  if (code.empty() || code.front() == '#') return nullptr;
  auto r = std::make_unique<TUnicodeMapping>();
  // A code that is not hexadecimal becomes -1 and the line is dropped.
  r->UnicodeValue = HexDef(code, -1);
  if (r->UnicodeValue < 0) return nullptr;
  r->UnicodeName = std::string(CutField(rest));
  r->GeneralCategory = GeneralCategoryFromAbbr(CutField(rest));
  r->CanonicalCombiningClass = DecimalDef(CutField(rest), -1);
  r->BidiClass = BidiClassFromAbbr(CutField(rest));
  ParseDecomposition(CutField(rest), *r);
  // Fields 6 to 9 are not kept; they are cut only to reach field 10.
  for (int i = 6; i <= 9; ++i) CutField(rest);
  const std::string_view unicode1Name = CutField(rest);
  // Control characters all share the name "<control>", so the older name is added to tell them
  // apart: U+0000 becomes "<control> [NULL]".
  if (r->UnicodeName == "<control>" && !unicode1Name.empty())
    r->UnicodeName = r->UnicodeName + " [" + std::string(unicode1Name) + "]";
  CutField(rest);  // comment
  // -1 stands for no mapping here, because 0 is itself a code point.
  r->UppercaseMapping = HexDef(CutField(rest), -1);
  r->LowercaseMapping = HexDef(CutField(rest), -1);
  return r;
}

}  // namespace

// Decides by general category alone. Categories not listed, among them nonspacing and enclosing
// marks, control and format characters and unassigned code points, answer false.
bool TUnicodeMapping::RequiresPositiveAW() const {
  using enum TGeneralCategory;
  switch (GeneralCategory) {
    case gcUppercaseLetter: case gcLowercaseLetter: case gcTitlecaseLetter: case gcOtherLetter:
    case gcSpacingMark: case gcDecimalNumber: case gcLetterNumber: case gcOtherNumber:
    case gcConnectorPunctuation: case gcDashPunctuation: case gcOpenPunctuation: case gcClosePunctuation:
    case gcInitialPunctuation: case gcFinalPunctuation: case gcMathSymbol: case gcCurrencySymbol:
    case gcOtherSymbol: case gcSpaceSeparator:
      return true;
    default:
      return false;
  }
}

// The list owns the entries and the two lookup tables point at them; as each entry is allocated
// separately, the pointers survive growth of the vector. try_emplace keeps the entry already
// there, so for a repeated code point or pair the first one added wins.
void TCanonicals::Add(int32_t aUnicodeValue, int32_t aMapping1, int32_t aMapping2) {
  fItems.push_back(std::make_unique<TCanonical>(aUnicodeValue, aMapping1, aMapping2));
  const TCanonical* added = fItems.back().get();
  fByCodePoint.try_emplace(added->fUnicodeValue, added);
  fByPair.try_emplace(PairKey(added->fDecompositionMapping1, added->fDecompositionMapping2), added);
  fFirsts.insert(added->fDecompositionMapping1);
}

const TCanonical* TCanonicals::ByCodePoint(int32_t aCodePoint) const {
  const auto found = fByCodePoint.find(aCodePoint);
  return found == fByCodePoint.end() ? nullptr : found->second;
}

// The order of the two code points matters, as the key is built from the pair as given.
const TCanonical* TCanonicals::Find(int32_t aDecompositionMapping1, int32_t aDecompositionMapping2) const {
  const auto found = fByPair.find(PairKey(aDecompositionMapping1, aDecompositionMapping2));
  return found == fByPair.end() ? nullptr : found->second;
}

void TUnicodeNames::Clear() {
  fItems.clear();
  fCodePoints.clear();
  fCanonicals.Clear();
}

void TUnicodeNames::LoadFromFile(const std::string& aFilename) {
  TFileStream file(aFilename, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TUnicodeNames::LoadFromStream(TStream& fsData) { LoadFromLines(ReadTextLines(fsData)); }

// Replaces everything loaded before. Lines without a record are left out, so Count can be smaller
// than the number of lines.
void TUnicodeNames::LoadFromLines(const std::vector<std::string>& aLines) {
  Clear();
  fItems.reserve(aLines.size());
  for (const std::string& line : aLines) {
    try {
      if (auto r = ParseLine(line)) fItems.push_back(std::move(r));
    } catch (const std::exception&) {
      // a line that does not parse is dropped
    }
  }
  // A stable sort keeps records with equal code points in file order, so lookups return the one
  // that came first in the file.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->UnicodeValue < b->UnicodeValue; });
  // Must come after the sort, as GetUnicodeCodePointInfo turns a position in fCodePoints into an
  // index into fItems.
  fCodePoints.reserve(fItems.size());
  for (const auto& r : fItems) fCodePoints.push_back(r->UnicodeValue);
  // Going through the sorted records means that when two characters share a decomposition, the
  // lower code point is the one Find returns.
  for (const auto& r : fItems)
    if (r->DecompositionType == TDecompositionType::dtCanonical)
      fCanonicals.Add(r->UnicodeValue, r->DecompositionMapping1, r->DecompositionMapping2);
}

const TUnicodeMapping* TUnicodeNames::GetUnicodeCodePointInfo(int32_t aIndex) const {
  // The first of equal records: lower_bound.
  const auto it = std::lower_bound(fCodePoints.begin(), fCodePoints.end(), aIndex);
  return it != fCodePoints.end() && *it == aIndex ? fItems[static_cast<size_t>(it - fCodePoints.begin())].get()
                                                  : nullptr;
}

const TUnicodeMapping* TUnicodeNames::UnicodeCodePointInfo(int64_t aIndex) const {
  // Checked before the cast, which would otherwise wrap a large value onto another character:
  // 0x100000041 would become 0x41.
  if (aIndex < INT32_MIN || aIndex > INT32_MAX) return nullptr;
  return GetUnicodeCodePointInfo(static_cast<int32_t>(aIndex));
}

// Large ranges have records for their two ends only. 0x5000 has none of its own, but its
// neighbours are "<CJK Ideograph, First>" and "<CJK Ideograph, Last>", so the First record is
// returned for it. Its UnicodeValue is then the start of the range, not the value asked for.
const TUnicodeMapping* TUnicodeNames::CodePointOrRangeInfo(int64_t aIndex) const {
  if (const TUnicodeMapping* exact = UnicodeCodePointInfo(aIndex)) return exact;
  if (aIndex < 0 || aIndex > INT32_MAX) return nullptr;
  const int32_t cp = static_cast<int32_t>(aIndex);
  auto next = std::upper_bound(fItems.begin(), fItems.end(), cp,
                               [](int32_t v, const auto& r) { return v < r->UnicodeValue; });
  // A value before the first record or after the last has only one neighbour and cannot lie inside
  // a range.
  if (next == fItems.begin() || next == fItems.end()) return nullptr;
  const TUnicodeMapping* first = std::prev(next)->get();
  const auto endsWith = [](const std::string& aText, std::string_view aEnd) {
    return aText.size() >= aEnd.size() && aText.compare(aText.size() - aEnd.size(), aEnd.size(), aEnd) == 0;
  };
  // Both ends are tested, so a value in a plain gap between two ordinary records gets nullptr.
  return endsWith(first->UnicodeName, ", First>") && endsWith((*next)->UnicodeName, ", Last>") ? first : nullptr;
}

std::string TUnicodeNames::GetUnicode(int64_t aIndex) const {
  if (aIndex < 0) return {};
  const TUnicodeMapping* r = UnicodeCodePointInfo(aIndex);
  return r ? r->UnicodeName : std::string();
}

// Turns the name into sentence case: "LATIN CAPITAL LETTER A" is lowered, then the letter after
// "capital letter " and the first letter are raised, giving "Latin capital letter A".
std::string TUnicodeNames::GetCharacterDescription(int64_t aCharMapping, bool aIsSymbol) const {
  if (aCharMapping < 0) return {};
  // Symbol fonts place their 256 byte codes at 0xF000, so 0xF041 is described as the ANSI
  // character 0x41. Anything above 0xF0FF has no byte and gets an empty text; symbol values below
  // 0xF000 are looked up as they are.
  if (aIsSymbol && aCharMapping >= 0xF000) {
    const int64_t byte = aCharMapping - 0xF000;
    if (byte >= 256) return {};
    aCharMapping = AnsiCharToCodePoint(static_cast<uint8_t>(byte));
  }
  std::string text = GetUnicode(aCharMapping);
  if (text.empty()) return text;
  text = LowerCaseAscii(text);
  constexpr std::string_view kCapital = "capital letter ";
  const size_t p = text.find(kCapital);
  // The size test guards the index below when nothing follows the phrase.
  if (p != std::string::npos && p + kCapital.size() < text.size()) {
    char& c = text[p + kCapital.size()];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string TUnicodeNames::GetCharacterGeneralCategory(int64_t aCharMapping, bool aIsSymbol) const {
  // Codes in a symbol font do not stand for Unicode characters, so no category is given.
  if (aIsSymbol) return {};
  const TUnicodeMapping* r = aCharMapping < 0 ? nullptr : UnicodeCodePointInfo(aCharMapping);
  return r ? GetGeneralCategoryDescription(r->GeneralCategory) : std::string();
}

// Finds the nearest match strictly after aPreviousUnicodeValue, or strictly before it when
// searching backward. Passing the last result continues the search without returning it again; -1
// starts a forward search at the first record. A backward search from the end needs a value above
// the highest code point.
int32_t TUnicodeNames::SearchPartOfName(std::string_view aSearchString, int64_t aPreviousUnicodeValue,
                                        bool aMatchCase, bool aFindWholeWordsOnly, bool aSearchBackward) const {
  if (fItems.empty()) return -1;
  const std::string search = aMatchCase ? std::string(aSearchString) : UpperCaseText(aSearchString);
  auto matches = [&](const TUnicodeMapping& r) {
    const std::string name = aMatchCase ? r.UnicodeName : UpperCaseAscii(r.UnicodeName);  // names are ASCII
    // With aFindWholeWordsOnly the complete name has to equal the search text. Otherwise an empty
    // search text matches every name.
    return aFindWholeWordsOnly ? name == search : name.find(search) != std::string::npos;
  };
  const int n = Count();
  for (int k = 0; k < n; ++k) {
    // The records are sorted, so walking them in the search direction makes the first hit the
    // nearest one.
    const TUnicodeMapping& r = *fItems[static_cast<size_t>(aSearchBackward ? n - 1 - k : k)];
    const bool counts = aSearchBackward ? r.UnicodeValue < aPreviousUnicodeValue : r.UnicodeValue > aPreviousUnicodeValue;
    if (counts && matches(r)) return r.UnicodeValue;
  }
  return -1;
}

// Uses the shared character table; the overload below takes the table as an argument.
bool IsInvisibleCodePoint(int64_t aCodePoint) { return IsInvisibleCodePoint(aCodePoint, UnicodeNames()); }

bool IsInvisibleCodePoint(int64_t c, const TUnicodeNames& aNames) {
  // The fixed code points are tested before the table, so they are recognised even when no
  // character data is loaded.
  if (c == 0x0020 || c == 0x00A0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) || c == 0x2011 ||
      (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2063) || c == 0x3000 || (c >= 0xFE00 && c <= 0xFE0F) ||
      c == 0xFEFF)
    return true;
  // Negative values also end here and count as invisible.
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;
  if (c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x2800 || c == 0x2D7C || c == 0x3164 ||
      c == 0xFFA0)
    return true;
  if (c >= 0xFFF9 && c <= 0xFFFD) return true;
  // Catches the remaining control and format characters, such as U+2066, which no list above
  // names.
  const TUnicodeMapping* r = aNames.UnicodeCodePointInfo(c);
  return r && (r->GeneralCategory == TGeneralCategory::gcControl || r->GeneralCategory == TGeneralCategory::gcFormat);
}

std::string GetGeneralCategoryDescription(TGeneralCategory aCategory) {
  return TheGeneralCategoryRecord[static_cast<size_t>(aCategory)].Descr;
}

// The match is exact, including case and spaces; any other text is treated as unassigned.
TGeneralCategory GeneralCategoryFromAbbr(std::string_view aText) {
  for (const auto& r : TheGeneralCategoryRecord)
    if (aText == r.Abbr) return r.Cat;
  return TGeneralCategory::gcUnassigned;
}

TBidiClass BidiClassFromAbbr(std::string_view aText) {
  for (size_t i = 0; i < kBidiAbbreviations.size(); ++i)
    if (aText == kBidiAbbreviations[i]) return static_cast<TBidiClass>(i + 1);
  return TBidiClass::bcUnknown;
}

int32_t CombiningClassForOrdering(const TUnicodeNames& aNames, int32_t aCodePoint) {
  const TUnicodeMapping* r = aNames.GetUnicodeCodePointInfo(aCodePoint);
  // A character without a record counts as class 0, a starter.
  return r ? r->CanonicalCombiningClass : 0;
}

bool NFCOrderLess(const TUnicodeNames& aNames, int32_t aValue1, int32_t aIndex1, int32_t aValue2, int32_t aIndex2) {
  // A lexicographic key (mark?, class, position): a strict weak order even when
  // records are missing, which count as starters.
  const int32_t c1 = CombiningClassForOrdering(aNames, aValue1), c2 = CombiningClassForOrdering(aNames, aValue2);
  // Starters sort before marks, marks by ascending class, and ties by position. U+0323 (class 220)
  // thus goes before U+0301 (class 230) even when it stood after it, while two marks of class 230
  // keep their order.
  const bool mark1 = c1 != 0, mark2 = c2 != 0;
  if (mark1 != mark2) return !mark1;
  if (mark1 && c1 != c2) return c1 < c2;
  return aIndex1 < aIndex2;
}

// Works from this fixed list alone and needs no character data; a further mark counts only once it
// is added here.
bool IsArabicModifierCombiningMark(int32_t c) {
  return c == 0x0654 || c == 0x0655 || c == 0x0658 || c == 0x06DC || c == 0x06E3 || c == 0x06E7 || c == 0x06E8 ||
         c == 0x08D3 || c == 0x08F3;
}

}  // namespace vf
