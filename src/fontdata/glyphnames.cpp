/*
 * Parses semicolon-separated name lists and translates between code points and glyph names in both
 * directions. File text passes through ReadFileBytes, DecodeText and ForEachDataLine into the list
 * classes, which keep entries in the order they were added until a sort is requested. TGlyphNames
 * speeds up lookups with two pieces of derived state: a flag that permits binary search by code
 * point, and an index of positions sorted by name. Reordering or editing the entries drops that
 * index, so it has to be built last. The free functions near the end work on the process-wide
 * lists and return a neutral result while a list is not installed.
 */
#include "fontdata/glyphnames.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// Hexadecimal digits only, at most eight of them.
bool TryParseHex(std::string_view aText, int64_t& aValue) {
  // Eight digits reach at most 0xFFFFFFFF, which the 64-bit accumulator holds without overflow.
  // aValue is written only on success, so a failed call leaves the caller's value alone.
  if (aText.empty() || aText.size() > 8) return false;
  int64_t v = 0;
  for (char c : aText) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // For "0041" v runs through 0, 0, 4 and 65.
    v = v * 16 + d;
  }
  aValue = v;
  return true;
}

// The whole file as UTF-8; an unreadable or missing file gives nothing.
bool ReadFileBytes(const std::string& aFileName, std::string& aBytes) {
  std::error_code ec;
  // The error_code overload reports a failure through ec instead of throwing, and a directory is
  // refused here as well.
  if (!std::filesystem::is_regular_file(aFileName, ec)) return false;
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) return false;
  // The bytes are taken exactly as stored; choosing an encoding is left to DecodeText.
  aBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Utf16BytesToUtf8(std::string_view aBytes, bool aBigEndian) {
  // The integer division drops an odd trailing byte, which keeps the index 2 * i + 1 below inside
  // the input.
  std::u16string units(aBytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Going through uint8_t prevents sign extension, which would spoil the combined unit for bytes
    // of 0x80 and above. The bytes 41 00 give 0x0041 in little-endian order.
    const auto b0 = static_cast<uint8_t>(aBytes[2 * i]), b1 = static_cast<uint8_t>(aBytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(aBigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return Utf16ToUtf8(units);
}

// Text in the encoding its byte-order mark names, else the system code page.
std::string DecodeText(std::string_view aBytes, bool aDefaultUtf8) {
  // The mark is cut off because it would otherwise become part of the first field, and a code
  // point there would no longer parse as hex.
  if (aBytes.starts_with("\xEF\xBB\xBF")) return std::string(aBytes.substr(3));
  if (aBytes.starts_with("\xFF\xFE")) return Utf16BytesToUtf8(aBytes.substr(2), false);
  if (aBytes.starts_with("\xFE\xFF")) return Utf16BytesToUtf8(aBytes.substr(2), true);
  return aDefaultUtf8 ? std::string(aBytes) : AnsiToUtf8(aBytes);
}

// Calls aLine with the first two trimmed fields of every data line; comment
// lines (empty first field or one starting with '#') are passed over.
template <class F>
void ForEachDataLine(std::string_view aText, F&& aLine) {
  size_t start = 0;
  while (start < aText.size()) {
    size_t end = aText.find('\n', start);
    if (end == std::string_view::npos) end = aText.size();
    const std::string_view line = aText.substr(start, end - start);
    // After a last line without a newline this passes the end of the text, which stops the loop.
    start = end + 1;
    const size_t semi = line.find(';');
    // Without a semicolon semi is npos, so substr returns the whole line as the first field.
    const std::string first = Trim(line.substr(0, semi));
    if (first.empty() || first[0] == '#') continue;
    if (semi == std::string_view::npos) {
      // The false flag lets the callback tell "0041", which has no second field, from "0041;",
      // whose second field is empty.
      aLine(first, std::string(), false);
      continue;
    }
    const std::string_view rest = line.substr(semi + 1);
    // The second field ends at the next semicolon, so "0041;A;LATIN CAPITAL LETTER A" yields
    // "0041" and "A", and what follows is ignored.
    aLine(first, Trim(rest.substr(0, rest.find(';'))), true);
  }
}

void WriteTextFile(const std::string& aFileName, const std::string& aText) {
  // Binary mode writes the "\n" line ends unchanged on every platform.
  std::ofstream out(aFileName, std::ios::binary | std::ios::trunc);
  out << aText;
}

// The static inside the function is constructed on the first call, so there is no dependence on
// initialization order between source files. It starts as null, and the returned reference lets
// the setter replace it.
std::unique_ptr<TGlyphNames>& StandardList() {
  static std::unique_ptr<TGlyphNames> list;
  return list;
}
std::unique_ptr<TGlyphNames>& SuggestedList() {
  static std::unique_ptr<TGlyphNames> list;
  return list;
}
std::unique_ptr<TLegacyGlyphNameList>& LegacyList() {
  static std::unique_ptr<TLegacyGlyphNameList> list;
  return list;
}

}  // namespace

// --- TGlyphNames

void TGlyphNames::Clear() {
  fGlyphNames.clear();
  // A list refilled after Clear is therefore searched linearly until SortByCodepoint runs.
  fSortedByCodepoint = false;
  Changed();
}

const TGlyphName& TGlyphNames::GetItem(int aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return fGlyphNames[static_cast<size_t>(aIndex)];
}

void TGlyphNames::AddName(int32_t aCodepoint, const std::string& aName, bool aOverride) {
  // The name index must go first: it holds positions sorted by name, and both a rename and an
  // append would make it wrong.
  Changed();
  if (aOverride) {
    int index = 0;
    bool found;
    if (fSortedByCodepoint) {
      found = LowerBound(aCodepoint, index);
    } else {
      const auto it = std::find_if(fGlyphNames.begin(), fGlyphNames.end(),
                                   [&](const TGlyphName& g) { return g.Codepoint == aCodepoint; });
      found = it != fGlyphNames.end();
      // On a miss this is the entry count, which is not used because found is false.
      index = static_cast<int>(it - fGlyphNames.begin());
    }
    if (found) {
      // Only the first entry of the code point is renamed; later duplicates keep their names. The
      // code points do not move, so the sorted flag stays valid.
      fGlyphNames[static_cast<size_t>(index)].GlyphName = aName;
      return;
    }
  }
  // Appending keeps the sorted state only while the order still holds.
  if (fSortedByCodepoint && !fGlyphNames.empty() && fGlyphNames.back().Codepoint > aCodepoint)
    fSortedByCodepoint = false;
  // An equal code point does not break the order: with 0x41 and 0x42 listed in a sorted list,
  // adding another 0x42 keeps the flag, while adding another 0x41 clears it.
  fGlyphNames.push_back({aCodepoint, aName});
}

// Requires the list to be sorted by code point. Among duplicates it finds the first. aIndex is
// also set on a miss and may then equal the count: in a list of 0x41 and 0x43, looking for 0x42
// returns false with index 1.
bool TGlyphNames::LowerBound(int32_t aCodepoint, int& aIndex) const {
  const auto it = std::lower_bound(fGlyphNames.begin(), fGlyphNames.end(), aCodepoint,
                                   [](const TGlyphName& g, int32_t cp) { return g.Codepoint < cp; });
  aIndex = static_cast<int>(it - fGlyphNames.begin());
  return it != fGlyphNames.end() && it->Codepoint == aCodepoint;
}

const TGlyphName* TGlyphNames::GetItemByCodepoint(int32_t aCodepoint) const {
  if (fSortedByCodepoint) {
    int index;
    return LowerBound(aCodepoint, index) ? &fGlyphNames[static_cast<size_t>(index)] : nullptr;
  }
  // Both paths return the same entry for a sorted list, since each stops at the first duplicate.
  for (const auto& g : fGlyphNames)
    if (g.Codepoint == aCodepoint) return &g;
  return nullptr;
}

bool TGlyphNames::FindCodepoint(int32_t aCodepoint, int& aIndex) {
  // This may reorder the entries and drop the name index, so positions obtained before the call
  // can be stale.
  SortByCodepoint();
  return LowerBound(aCodepoint, aIndex);
}

std::string TGlyphNames::GetGlyphName(int32_t aCodepoint) const {
  const TGlyphName* g = GetItemByCodepoint(aCodepoint);
  return g ? g->GlyphName : std::string();
}

std::string TGlyphNames::GetGlyphNameEx(int32_t aCodepoint) const {
  if (const TGlyphName* g = GetItemByCodepoint(aCodepoint)) return g->GlyphName;
  if (!IsValidCodePoint(aCodepoint)) return {};
  // Code point 0x41 becomes "u0041" and 0x1F600 becomes "u1F600".
  return SafeFormat("u%.4X", {aCodepoint});
}

int32_t TGlyphNames::GetUnicodeValueBasic(std::string_view aGlyphName) const {
  // An empty index means it was not built or has been dropped, and the linear scan below takes
  // over. Ties in the index keep list order, so both ways return the first entry of a repeated
  // name.
  if (!fNameIndex.empty()) {
    const auto it = std::lower_bound(fNameIndex.begin(), fNameIndex.end(), aGlyphName, [&](int i, std::string_view n) {
      return fGlyphNames[static_cast<size_t>(i)].GlyphName < n;
    });
    if (it != fNameIndex.end() && fGlyphNames[static_cast<size_t>(*it)].GlyphName == aGlyphName)
      return fGlyphNames[static_cast<size_t>(*it)].Codepoint;
    // The index covers the whole list, so a miss here is final and needs no scan.
    return -1;
  }
  for (const auto& g : fGlyphNames)
    if (g.GlyphName == aGlyphName) return g.Codepoint;
  return -1;
}

int32_t TGlyphNames::GetUnicodeValue(std::string_view aName) const {
  const int32_t cp = GetUnicodeValueBasic(aName);
  // A listed name wins over a numeric reading; text such as "uni0041" is parsed only when no entry
  // has that name.
  return cp != -1 ? cp : ParseCodePoint(aName);
}

void TGlyphNames::AddLines(std::string_view aText, bool aOverride) {
  ForEachDataLine(aText, [&](const std::string& aCode, const std::string& aName, bool aHasName) {
    int64_t cp;
    // Unusable lines are skipped without an error. The upper limit is needed because eight hex
    // digits can exceed int32_t, as "FFFFFFFF" does. Surrogates and values above 0x10FFFF are not
    // filtered here.
    if (!aHasName || aName.empty() || !TryParseHex(aCode, cp) || cp > INT32_MAX) return;
    AddName(static_cast<int32_t>(cp), aName, aOverride);
  });
  // Clearing the flag only after the loop lets overrides of a sorted list use the binary search in
  // AddName for as long as the order holds.
  fSortedByCodepoint = false;
}

void TGlyphNames::LoadFromFile(const std::string& aFileName) {
  // Clearing comes before reading, so a missing or unreadable file leaves an empty list rather
  // than the old one.
  Clear();
  std::string bytes;
  if (ReadFileBytes(aFileName, bytes)) AddLines(DecodeText(bytes, false), false);
}

void TGlyphNames::LoadFromText(std::string_view aText) {
  Clear();
  AddLines(DecodeText(aText, true), false);
}

void TGlyphNames::OverrideFromFile(const std::string& aFileName) {
  std::string bytes;
  // There is no Clear here: entries the file does not mention stay, and code points not yet listed
  // are appended.
  if (ReadFileBytes(aFileName, bytes)) AddLines(DecodeText(bytes, true), true);
}

void TGlyphNames::SaveToFile(const std::string& aFileName) {
  // Saving reorders the list itself, and when a sort is needed it also drops the name index.
  SortByCodepoint();
  // The leading '#' makes ForEachDataLine pass over these lines when the file is loaded again.
  std::string text =
      "# Unicode - Postscript Name mapping\n"
      "# Based on Adobe Glyph List For New Fonts v1.1 located at\n"
      "# https://github.com/adobe-type-tools/agl-aglfn\n";
  for (const auto& g : fGlyphNames) text += SafeFormat("%.4x;%s", {g.Codepoint, g.GlyphName}) + "\n";
  WriteTextFile(aFileName, text);
}

void TGlyphNames::SaveDupesToFile(const std::string& aFileName) {
  // With fewer than two entries there can be no duplicates, and no file is written.
  if (GetCount() < 2) return;
  // Sorting brings equal names next to each other, so comparing neighbours is enough. The list
  // stays in name order afterwards.
  SortByGlyphName();
  std::string text;
  for (size_t i = 1; i < fGlyphNames.size(); ++i) {
    const TGlyphName& a = fGlyphNames[i - 1];
    const TGlyphName& b = fGlyphNames[i];
    if (a.GlyphName != b.GlyphName) continue;
    // A name carried by three entries gives two pairs, so the middle entry is written twice.
    text += SafeFormat("%.4x;%s", {a.Codepoint, a.GlyphName}) + "\n";
    text += SafeFormat("%.4x;%s", {b.Codepoint, b.GlyphName}) + "\n";
  }
  WriteTextFile(aFileName, text.empty() ? std::string("No dupes!\n") : text);
}

void TGlyphNames::SortByCodepoint() {
  if (fSortedByCodepoint) return;
  // The stable sort keeps duplicates of a code point in their previous order, so lookups still
  // return the same first entry.
  std::stable_sort(fGlyphNames.begin(), fGlyphNames.end(),
                   [](const TGlyphName& a, const TGlyphName& b) { return a.Codepoint < b.Codepoint; });
  fSortedByCodepoint = true;
  Changed();
}

void TGlyphNames::SortByGlyphName() {
  std::stable_sort(fGlyphNames.begin(), fGlyphNames.end(),
                   [](const TGlyphName& a, const TGlyphName& b) { return a.GlyphName < b.GlyphName; });
  // Without this, LowerBound would run a binary search on a list that is no longer in code point
  // order.
  fSortedByCodepoint = false;
  Changed();
}

// Sorts positions instead of entries, so the code point order stays usable alongside it. Run it
// after sorting, because a sort that moves entries clears the index.
void TGlyphNames::BuildNameIndex() {
  fNameIndex.resize(fGlyphNames.size());
  for (size_t i = 0; i < fNameIndex.size(); ++i) fNameIndex[i] = static_cast<int>(i);
  std::stable_sort(fNameIndex.begin(), fNameIndex.end(), [&](int a, int b) {
    return fGlyphNames[static_cast<size_t>(a)].GlyphName < fGlyphNames[static_cast<size_t>(b)].GlyphName;
  });
}

// Returns the first match, in walking order, whose code point lies beyond aPreviousUnicodeValue.
// That is the nearest one only if the list is sorted by code point. Passing -1 starts a forward
// search; a backward search starts with a value above the largest code point. The previous hit
// itself is excluded by the strict comparison. An empty search string matches each name unless
// whole words are asked for.
int32_t TGlyphNames::SearchPartOfName(const std::string& aSearchString, bool aMatchCase, bool aSearchBackward,
                                      bool aFindWholeWordsOnly, int64_t aPreviousUnicodeValue) const {
  if (fGlyphNames.empty()) return -1;
  const std::string search = aMatchCase ? aSearchString : UpperCaseAscii(aSearchString);
  const int n = GetCount();
  for (int k = 0; k < n; ++k) {
    const TGlyphName& g = fGlyphNames[static_cast<size_t>(aSearchBackward ? n - 1 - k : k)];
    const std::string name = aMatchCase ? g.GlyphName : UpperCaseAscii(g.GlyphName);
    const bool match = aFindWholeWordsOnly ? name == search : name.find(search) != std::string::npos;
    if (!match) continue;
    if (aSearchBackward ? g.Codepoint < aPreviousUnicodeValue : g.Codepoint > aPreviousUnicodeValue)
      return g.Codepoint;
  }
  return -1;
}

// --- TLegacyGlyphNameList

const TLegacyGlyphName& TLegacyGlyphNameList::Get(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return fItems[static_cast<size_t>(aIndex)];
}

void TLegacyGlyphNameList::LoadFromText(std::string_view aText) {
  Clear();
  ForEachDataLine(DecodeText(aText, true), [&](const std::string& aNew, const std::string& aOld, bool aHasOld) {
    // The current name comes first on a line and the outdated one second.
    if (aHasOld && !aOld.empty()) fItems.push_back({aNew, aOld});
  });
}

void TLegacyGlyphNameList::LoadFromFile(const std::string& aFileName) {
  Clear();
  std::string bytes;
  // The text is UTF-8 without its mark by now, so the second DecodeText inside LoadFromText passes
  // it on unchanged.
  if (ReadFileBytes(aFileName, bytes)) LoadFromText(DecodeText(bytes, false));
}

std::string TLegacyGlyphNameList::GetNewGlyphName(std::string_view aOldGlyphName) const {
  for (const auto& i : fItems)
    if (i.GlyphNameOld == aOldGlyphName) return i.GlyphNameNew;
  return {};
}

// --- the process-wide lists

void SetStandardGlyphNames(std::unique_ptr<TGlyphNames> aList) {
  if (aList) {
    // The order matters: sorting after BuildNameIndex could drop the index again.
    aList->SortByCodepoint();
    aList->BuildNameIndex();
  }
  // The previous list is destroyed here, so pointers obtained earlier from StandardGlyphNames
  // become invalid.
  StandardList() = std::move(aList);
}

void SetSuggestedGlyphNames(std::unique_ptr<TGlyphNames> aList) {
  if (aList) {
    aList->SortByCodepoint();
    aList->BuildNameIndex();
  }
  SuggestedList() = std::move(aList);
}

void SetLegacyGlyphNames(std::unique_ptr<TLegacyGlyphNameList> aList) { LegacyList() = std::move(aList); }

const TGlyphNames* StandardGlyphNames() { return StandardList().get(); }
const TGlyphNames* SuggestedGlyphNames() { return SuggestedList().get(); }
const TLegacyGlyphNameList* LegacyGlyphNames() { return LegacyList().get(); }

std::string GetStandardGlyphName(int32_t aCodepoint) {
  const TGlyphNames* list = StandardGlyphNames();
  return list ? list->GetGlyphName(aCodepoint) : std::string();
}

int32_t GetStandardGlyphNameUnicode(std::string_view aName) {
  const TGlyphNames* list = StandardGlyphNames();
  // A result of -1 covers both an unlisted name and a list that is not installed.
  return list ? list->GetUnicodeValueBasic(aName) : -1;
}

std::string GetNewGlyphNameForLegacy(std::string_view aName) {
  const TLegacyGlyphNameList* list = LegacyGlyphNames();
  return list ? list->GetNewGlyphName(aName) : std::string();
}

namespace {
// The fixed names of the null and the line-ending characters, else empty.
std::string ControlGlyphName(int32_t aCodepoint) {
  if (aCodepoint == 0) return ".null";
  // Three code points share this name, so it cannot be mapped back to a single one.
  if (aCodepoint == 9 || aCodepoint == 10 || aCodepoint == 13) return "nonmarkingreturn";
  return {};
}
}  // namespace

std::string GetListedGlyphName(int32_t aCodepoint) {
  // The fixed names take precedence over the list and are available without it.
  std::string name = ControlGlyphName(aCodepoint);
  if (!name.empty()) return name;
  const TGlyphNames* list = SuggestedGlyphNames();
  return list ? list->GetGlyphName(aCodepoint) : std::string();
}

std::string GetGlyphNameForCodePoint(int32_t aCodepoint, const std::string& aFallback) {
  const TGlyphNames* list = SuggestedGlyphNames();
  // Without a suggested list the fallback is returned even for the control characters, unlike in
  // GetListedGlyphName.
  if (!list) return aFallback;
  std::string name = ControlGlyphName(aCodepoint);
  if (!name.empty()) return name;
  // A generated "u" name appears only when there is no fallback. An unlisted 0x1F600 gives "smile"
  // with the fallback "smile", and "u1F600" with an empty one.
  if (aFallback.empty()) return list->GetGlyphNameEx(aCodepoint);
  name = list->GetGlyphName(aCodepoint);
  return name.empty() ? aFallback : name;
}

bool GlyphNameToCodePoints(std::string_view aName, TIntegerList& aList) {
  aList.Clear();
  const std::string name = Trim(aName);
  // Listed names are tried before the patterns. A listed "union", for instance, would otherwise be
  // taken for "uni" followed by the unusable digits "on".
  int32_t cp = GetStandardGlyphNameUnicode(name);
  if (IsValidCodePoint(cp)) {
    aList.Add(cp);
    return true;
  }
  if (const TGlyphNames* suggested = SuggestedGlyphNames()) {
    cp = suggested->GetUnicodeValueBasic(name);
    if (IsValidCodePoint(cp)) {
      aList.Add(cp);
      return true;
    }
  }
  if (name.starts_with("uni")) {
    const std::string_view rest = std::string_view(name).substr(3);
    if (rest.empty() || rest.size() % 4 != 0) return false;
    for (size_t i = 0; i < rest.size(); i += 4) {
      int64_t v;
      // One bad group rejects the whole name, but groups already added stay in aList:
      // "uni0041D800" returns false with 0x41 in the list. Callers must check the result.
      if (!TryParseHex(rest.substr(i, 4), v) || !IsValidCodePoint(v)) return false;
      aList.Add(static_cast<int32_t>(v));
    }
    return true;
  }
  // Five to seven characters means "u" plus four to six digits. An ordinary word of that length,
  // such as "under", fails in TryParseHex.
  if (name.starts_with("u") && name.size() >= 5 && name.size() <= 7) {
    int64_t v;
    if (TryParseHex(std::string_view(name).substr(1), v) && IsValidCodePoint(v)) {
      aList.Add(static_cast<int32_t>(v));
      return true;
    }
  }
  return false;
}

int32_t GlyphNameToCodePoint(std::string_view aName) {
  TIntegerList list;
  // A name for several code points, such as "uni00410042", gives -1 here.
  return GlyphNameToCodePoints(aName, list) && list.Count() == 1 ? list[0] : -1;
}

int32_t ParseCodePoint(std::string_view aText) {
  int64_t cp = -1;
  int32_t v;
  if (TryStrToInt(aText, v)) {
    cp = v;
  } else {
    const std::string upper = UpperCaseAscii(aText);
    // Upper-casing makes the prefixes case-insensitive. For "uni0041" the first test succeeds; for
    // "u0041" it fails and the second one parses "0041".
    if (!(upper.starts_with("UNI") && TryParseHex(std::string_view(upper).substr(3), cp)) &&
        !(upper.starts_with("U") && TryParseHex(std::string_view(upper).substr(1), cp)))
      cp = -1;
  }
  // This is stricter than IsValidCodePoint: 0xFFFE gives -1 here although that function accepts
  // it.
  return IsNonCharacterOrSurrogate(cp) ? -1 : static_cast<int32_t>(cp);
}

bool IsValidCodePoint(int64_t aCodepoint) {
  return (aCodepoint >= 0 && aCodepoint <= 0xD7FF) || (aCodepoint >= 0xE000 && aCodepoint <= 0x10FFFF);
}

bool IsNonCharacterOrSurrogate(int64_t aCodepoint) {
  if (aCodepoint < 0 || aCodepoint > 0x10FFFF) return true;
  if (aCodepoint >= 0xD800 && aCodepoint <= 0xDFFF) return true;
  if (aCodepoint >= 0xFDD0 && aCodepoint <= 0xFDEF) return true;
  // The mask ignores the lowest bit and the plane number, so it catches the last two code points
  // of each plane: 0xFFFE and 0xFFFF, 0x1FFFE and 0x1FFFF, up to 0x10FFFF.
  return (aCodepoint & 0xFFFE) == 0xFFFE;
}

bool IsExcludedCodePoint(int64_t) { return false; }

}  // namespace vf
