// The registry of OpenType script, language-system and feature tags: the
// built-in tables with a display name and an identifier-style name for every
// known tag, lookups in both directions, the script classifications of the
// shaping engine and the feature builder, the mapping from Unicode script
// names to script tags, and an ordered list of feature tags.
//
// Script, language-system and feature tags are 32-bit values holding the four
// ASCII characters in memory order (first character in the lowest byte),
// padded with blanks: TTag::ToMemoryOrder / TTag::FromMemoryOrder convert to
// and from the file order. The default language system is the value 0, shown
// as "DFLT". The tables are built once on first use and are read-only after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/tag.h"

namespace vf {

// The memory-order value of a tag text of up to four characters ("lao").
constexpr uint32_t OTTag(std::string_view aText) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(i < aText.size() ? static_cast<uint8_t>(aText[i]) : ' ') << (8 * i);
  return v;
}
inline uint32_t TagToOTTag(const TTag& aTag) { return aTag.ToMemoryOrder(); }
inline TTag OTTagToTag(uint32_t aTag) { return TTag::FromMemoryOrder(aTag); }

// Pseudo-values in the value space of script tags.
inline constexpr uint32_t cScriptNone = 0;
inline constexpr uint32_t cScriptCommon = 1;
inline constexpr uint32_t cScriptInherited = 2;
inline constexpr uint32_t cScriptKnownWithoutTag = 4;  // a Unicode script the table does not list
inline constexpr uint32_t cScriptMixed = 8;            // several different scripts
inline constexpr uint32_t DefaultLanguageSystemTag = 0;

struct TOpenTypeScriptDesc {
  std::string Description;
  std::string ShortName;
  uint32_t Script = 0;
};

struct TOpenTypeLanguageDesc {
  std::string Description;
  std::string ShortName;
  uint32_t Language = 0;
};

struct TOpenTypeFeatureDesc {
  bool Deprecated = false;
  std::string Description;
  std::string ShortName;
  uint32_t Feature = 0;
};

// The built-in tables, in their order.
const std::vector<TOpenTypeScriptDesc>& OpenTypeScripts();
const std::vector<TOpenTypeLanguageDesc>& OpenTypeLanguages();
const std::vector<TOpenTypeFeatureDesc>& OpenTypeFeatures();

// The identifier-style name of a description: cut into words at every
// character that is neither a letter nor a digit, each word's first letter
// upper-cased, the words joined ("Odia v.2" gives OdiaV2).
std::string DescriptionToShortName(std::string_view aDescription);

// --- scripts

std::string ScriptTagToAnsiString(uint32_t aTag);  // the four bytes
std::string ScriptTagToString(uint32_t aTag);      // the four characters as UTF-8
std::string ScriptTagToTrimmedString(uint32_t aTag);
std::string ScriptTagToName(uint32_t aTag);        // "Unknown" for tags without a row
std::string ScriptTagToIdentifier(uint32_t aTag);  // "Unknown_" + trimmed tag without a row
// The row's short name: the identifier above under the name the layout
// editors use.
inline std::string ScriptTagToShortName(uint32_t aTag) { return ScriptTagToIdentifier(aTag); }
bool IsKnownScriptTag(uint32_t aTag);
inline bool IsValidScriptTag(uint32_t aTag) { return IsKnownScriptTag(aTag); }
inline bool ScriptTagEquals(uint32_t aTag, uint32_t aValue) { return aTag == aValue; }
bool IsCommonScript(uint32_t aValue);  // none, Common or Inherited
bool IsCapitalSpacingScript(uint32_t aValue);
bool IsRightToLeftScript(uint32_t aTag);
bool IsComplexShapingScript(uint32_t aTag);
bool IsJoiningFilterScript(uint32_t aTag);
// aDirection 0: the script runs left to right; 1: right to left; other: any.
bool ScriptFitsDirection(uint32_t aTag, int aDirection);
// A filter of Common or Inherited matches every script; with aLatin a filter
// of Cyrillic or Greek stands for Latin.
bool ScriptMatchesFilter(uint32_t aTag, uint32_t aFilter, bool aLatin);
bool ScriptMatchesComplexFilter(uint32_t aTag, uint32_t aFilter);
bool ScriptMatchesJoiningFilter(uint32_t aTag, uint32_t aFilter);
// The script of a run holding both: none and the shared scripts give way to
// the other; two different scripts give cScriptMixed.
uint32_t MergeScriptTags(uint32_t a, uint32_t b);
// The version-2 tag of an Indic script (deva gives dev2); others unchanged.
uint32_t ToIndicV2ScriptTag(uint32_t aTag);
// The script tag of a Unicode script name as the Scripts file writes it
// (Old_Italic), or one of the pseudo-values.
uint32_t UnicodeScriptNameToTag(std::string_view aName);

// --- language systems

std::string LanguageTagToAnsiString(uint32_t aTag);  // "DFLT" for 0
std::string LanguageTagToString(uint32_t aTag);
std::string LanguageTagToTrimmedString(uint32_t aTag);
std::string LanguageTagToName(uint32_t aTag);  // "Default" for 0, "Unknown" without a row
std::string LanguageTagToIdentifier(uint32_t aTag);
// The row's short name, "Unknown_" and the trimmed tag without a row.
inline std::string LanguageTagToShortName(uint32_t aTag) { return LanguageTagToIdentifier(aTag); }
bool IsKnownLanguageTag(uint32_t aTag);
inline bool LanguageTagEquals(uint32_t aTag, uint32_t aValue) { return aTag == aValue; }
bool StringToLanguageTag(std::string_view aText, uint32_t& aTag);
// The tag with a..z upper-cased; true when that changed it into a known tag.
bool TryUppercaseLanguageTag(uint32_t aTag, uint32_t& aResult);

// --- features

std::string FeatureTagToAnsiString(uint32_t aTag);
std::string FeatureTagToString(uint32_t aTag);
std::string FeatureTagToTrimmedString(uint32_t aTag);
// The description (" (Deprecated)" appended for deprecated rows); for an
// unknown tag "Unknown_" and its characters made printable.
std::string FeatureTagToName(uint32_t aTag);
std::string FeatureTagToIdentifier(uint32_t aTag);
// A tag byte as text: control bytes and 0x7F..0xA0 become "_".
std::string PrintableTagChar(uint8_t aByte);
bool IsKnownFeatureTag(uint32_t aTag);
bool IsDeprecatedFeatureTag(uint32_t aTag);
bool IsDefaultOnFeature(uint32_t aTag);
bool StringToFeatureTag(std::string_view aText, uint32_t& aTag);
// The number of ss01 or cv12; false when the third and fourth characters are
// not a number.
bool TryGetFeatureTagNumber(uint32_t aTag, int& aNumber);

enum class TFeatureParamGroup : uint8_t { fpgUndefined, fpgOpticalSize, fpgStylisticSet, fpgCharacterVariants };

// One feature tag, readable as its characters or as its memory-order value.
struct TOpenTypeFeatureTagRec {
  char Tag[4] = {' ', ' ', ' ', ' '};

  static TOpenTypeFeatureTagRec FromSignature(uint32_t aSignature);
  uint32_t Signature() const;
  uint32_t Feature() const { return Signature(); }
  TFeatureParamGroup GetParamsKind() const;
  // The number written by the third and fourth characters, -1 when none.
  int GetNumber() const;
  bool operator==(const TOpenTypeFeatureTagRec& o) const { return Signature() == o.Signature(); }
};

// An ordered list of feature tags.
class TOpenTypeFeatureTagRecList {
public:
  bool AddFeature(const TOpenTypeFeatureTagRec& aFeatureTag);  // false when present
  bool AddFeature(uint32_t aTag);  // false when present or not a valid tag text
  void AddAllKnownFeatures();
  void AddDefaultFeatures();
  void AddKernFeature();
  bool RemoveFeature(const TOpenTypeFeatureTagRec& aFeatureTag);  // false when absent
  void DoInclude(const TOpenTypeFeatureTagRecList& aSource);
  void DoExclude(const TOpenTypeFeatureTagRecList& aSource);
  void Assign(const TOpenTypeFeatureTagRecList& aSource) { fItems = aSource.fItems; }
  std::string SaveToString() const;
  void LoadFromString(std::string_view aString);
  void SortByTag();

  int Count() const { return static_cast<int>(fItems.size()); }
  const TOpenTypeFeatureTagRec& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  int IndexOf(const TOpenTypeFeatureTagRec& aFeatureTag) const;
  void Clear() { fItems.clear(); }

private:
  std::vector<TOpenTypeFeatureTagRec> fItems;
};

// Comma text: items separated by commas, an item holding a blank, a comma or
// a double quote enclosed in double quotes with inner quotes doubled. When
// splitting, blanks outside quotes separate items too.
std::string ToCommaText(const std::vector<std::string>& aItems);
std::vector<std::string> FromCommaText(std::string_view aText);

}  // namespace vf
