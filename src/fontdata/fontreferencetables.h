// Constant tables the program consults when it reads, writes and describes
// fonts: the known sfnt tables, variation-axis tags, the code pages of the
// OS/2 code-page bits, language and locale identifiers, the Macintosh standard
// glyph order with Mac OS Roman codes, Adobe StandardEncoding, the default
// character set and the symbol-font code points. All are built in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fontdata/tag.h"

namespace vf {

struct TKnownTableRecord {
  std::string_view Tag;  // the four bytes as in a table directory
  int32_t TableType;
  std::string_view Description;
};

struct TAxisRecord {
  bool Official;
  std::string_view Tag;
  std::string_view Name;
  std::string_view Description;
};

struct TheCodepageRecord {
  int32_t CodePage;
  int32_t Bit;
  std::string_view Description;
};

struct TGlyphsLangRecord {
  int32_t LCID;
  std::string_view ISO639_3;
};

struct TDefaultLangRecord {
  int32_t LCID;
  std::string_view ISO639_1or2;
};

struct TLocaleLanguageRecord {
  int32_t LCID;
  std::string_view ISO639_1or2;
  std::string_view ISO3166;
  std::string_view LCStr;
};

struct TMacStandardGlyphRecord {
  int32_t Unicode;  // -1 when none
  int32_t MacCode;  // -1 outside Mac OS Roman
};

std::span<const TKnownTableRecord> KnownTables();
std::span<const TAxisRecord> AxisRecords();
std::span<const TheCodepageRecord> CodepageRecords();
std::span<const TGlyphsLangRecord> GlyphsLangRecords();
std::span<const TDefaultLangRecord> DefaultLangRecords();
std::span<const TLocaleLanguageRecord> LocaleLanguageRecords();
// The 258 glyphs of the standard Macintosh order of the post table.
std::span<const TMacStandardGlyphRecord> MacStandardGlyphOrder();
// The name of glyph aIndex of that order; empty outside 0 to 257.
std::string_view MacStandardGlyphName(int aIndex);
// The index of a name in that order (case-sensitive), or -1.
int MacStandardGlyphIndex(std::string_view aName);

int32_t TableTagToTableType(const TTag& aTag);
std::string TableTagToDescription(const TTag& aTag);
bool TryGetAxisName(const TTag& aTag, std::string& aName);
int32_t CodePageToCodePageRangeBit(int32_t aCodePage);

int32_t GlyphsLangCodeToLcid(std::string_view aCode);
std::string LcidToGlyphsLangCode(int32_t aLcid);
int32_t DefaultLangCodeToLcid(std::string_view aCode);
std::string LcidToDefaultLangCode(int32_t aLcid);
std::string LcidToLocaleName(int32_t aLcid);
int32_t LocaleNameToLcid(std::string_view aName);
std::string LcidToLanguageName(int32_t aLcid);

int32_t MacRomanCodeToUnicode(int32_t aCode);
int32_t UnicodeToMacRomanCode(int32_t aCodePoint);
// UTF-8 text to Mac OS Roman bytes and back.
std::string UnicodeToMacRomanText(std::string_view aText);
std::string MacRomanTextToUnicode(std::string_view aBytes);
int32_t AdobeStandardEncodingToUnicode(int32_t aCode);

constexpr int DefaultCharSetCount = 245;
int32_t GetDefaultCharSetCodePoint(int aIndex);
int GetDefaultCharSetIndex(int32_t aCodePoint);

int32_t SymbolCodePointToUnicode(int32_t aCode);
int32_t UnicodeToSymbolCodePoint(int32_t aCodePoint);

}  // namespace vf
