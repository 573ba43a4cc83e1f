// The mapping between code points and production glyph names. TGlyphNames is
// a list of code point / name pairs read from semicolon-separated text in the
// format of the Adobe Glyph List For New Fonts ("0041;A");
// TLegacyGlyphNameList maps outdated glyph names to current ones.
//
// The process-wide lists (standard, suggested and legacy) are filled and
// sorted once while the program starts, before any worker runs; afterwards
// they are only handed out as const objects, whose lookups never reorder
// anything, so workers read them without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TIntegerList;

struct TGlyphName {
  int32_t Codepoint = 0;
  std::string GlyphName;
};

class TGlyphNames : public TObjectEx {
public:
  void Clear();
  int GetCount() const { return static_cast<int>(fGlyphNames.size()); }
  const TGlyphName& GetItem(int aIndex) const;

  // With aOverride, replaces the name of an entry of that code point;
  // otherwise (or when there is none) appends a new entry.
  void AddName(int32_t aCodepoint, const std::string& aName, bool aOverride);

  // Binary search while sorted by code point, else the first entry in list
  // order; never reorders the list.
  const TGlyphName* GetItemByCodepoint(int32_t aCodepoint) const;
  // Sorts by code point when needed, then finds the first entry of that code
  // point; aIndex is that entry or the insertion position.
  bool FindCodepoint(int32_t aCodepoint, int& aIndex);
  std::string GetGlyphName(int32_t aCodepoint) const;
  // The listed name, else "u" with at least four upper-case hex digits for a
  // valid code point, else empty.
  std::string GetGlyphNameEx(int32_t aCodepoint) const;
  // The code point of the first entry of exactly that name, -1 when none.
  int32_t GetUnicodeValueBasic(std::string_view aGlyphName) const;
  // GetUnicodeValueBasic, then ParseCodePoint.
  int32_t GetUnicodeValue(std::string_view aName) const;

  // Text form: the encoding of a file follows its byte-order mark (else the
  // system code page); streams and override files are UTF-8.
  void LoadFromFile(const std::string& aFileName);
  void LoadFromText(std::string_view aText);
  void OverrideFromFile(const std::string& aFileName);
  void SaveToFile(const std::string& aFileName);
  void SaveDupesToFile(const std::string& aFileName);

  void SortByCodepoint();
  void SortByGlyphName();
  bool SortedByCodepoint() const { return fSortedByCodepoint; }
  // Builds the name index that makes name lookups logarithmic; any change to
  // the list drops it again.
  void BuildNameIndex();

  int32_t SearchPartOfName(const std::string& aSearchString, bool aMatchCase, bool aSearchBackward,
                           bool aFindWholeWordsOnly, int64_t aPreviousUnicodeValue) const;

private:
  void AddLines(std::string_view aText, bool aOverride);
  bool LowerBound(int32_t aCodepoint, int& aIndex) const;
  void Changed() { fNameIndex.clear(); }

  std::vector<TGlyphName> fGlyphNames;
  bool fSortedByCodepoint = false;
  std::vector<int> fNameIndex;  // positions sorted by name, ties in list order
};

struct TLegacyGlyphName {
  std::string GlyphNameNew;
  std::string GlyphNameOld;
};

class TLegacyGlyphNameList : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TLegacyGlyphName& Get(int aIndex) const;
  void Clear() { fItems.clear(); }
  void LoadFromFile(const std::string& aFileName);
  void LoadFromText(std::string_view aText);
  // The current name of the first entry of that outdated name, empty when none.
  std::string GetNewGlyphName(std::string_view aOldGlyphName) const;

private:
  std::vector<TLegacyGlyphName> fItems;
};

// --- the process-wide lists

// The built-in copies of "glyphlist.dat" and "glyphnameslegacy.dat".
extern const std::string_view BuiltInStandardGlyphList;
extern const std::string_view BuiltInLegacyGlyphList;

// Installing a list sorts it by code point and indexes its names; a null list
// removes it. Only start-up and shut-down install lists.
void SetStandardGlyphNames(std::unique_ptr<TGlyphNames> aList);
void SetSuggestedGlyphNames(std::unique_ptr<TGlyphNames> aList);
void SetLegacyGlyphNames(std::unique_ptr<TLegacyGlyphNameList> aList);
const TGlyphNames* StandardGlyphNames();
const TGlyphNames* SuggestedGlyphNames();
const TLegacyGlyphNameList* LegacyGlyphNames();

std::string GetStandardGlyphName(int32_t aCodepoint);
int32_t GetStandardGlyphNameUnicode(std::string_view aName);
std::string GetNewGlyphNameForLegacy(std::string_view aName);
std::string GetListedGlyphName(int32_t aCodepoint);
std::string GetGlyphNameForCodePoint(int32_t aCodepoint, const std::string& aFallback);
// The code points a glyph name stands for: a listed name, "uni" with groups of
// four hex digits, or "u" with four to six.
bool GlyphNameToCodePoints(std::string_view aName, TIntegerList& aList);
// The one code point of GlyphNameToCodePoints, -1 when none or several.
int32_t GlyphNameToCodePoint(std::string_view aName);
// Decimal, "$" or "0x" hex, "uni" or "u" hex; -1 for failures, surrogates and
// non-characters.
int32_t ParseCodePoint(std::string_view aText);
bool IsValidCodePoint(int64_t aCodepoint);
bool IsNonCharacterOrSurrogate(int64_t aCodepoint);
// The hook through which cmap building skips code points; it skips none.
bool IsExcludedCodePoint(int64_t aCodepoint);

}  // namespace vf
