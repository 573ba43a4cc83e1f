// Which legacy code pages a font serves, for the OS/2 ulCodePageRange
// fields: a code page counts as served when the font maps enough of its
// characters outside the code page 1252 repertoire (82 % of a small table,
// 14 % of a table of 1000 characters or more).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TFontContainer;
class TStream;

// The Unicode values of one code-page table that the range test counts.
class TCodePageList {
public:
  TCodePageList() = default;
  bool IgnoreLatin1() const { return fIgnoreLatin1; }
  void SetIgnoreLatin1(bool aValue) { fIgnoreLatin1 = aValue; }
  // Each clears the list first. Lines are "code;unicode[;name]" in
  // hexadecimal, "#" starts a comment; a line that does not parse is skipped.
  void LoadFromText(std::string_view aText);
  // The whole stream from position 0; a read error leaves the list empty.
  void LoadFromStream(TStream& aStream);
  // Nothing is read when the file does not exist.
  void LoadFromFile(const std::string& aFilename);
  int32_t Count() const { return static_cast<int32_t>(fValues.size()); }
  char32_t GetUnicodeValue(int32_t aIndex) const { return fValues.at(static_cast<size_t>(aIndex)); }
  bool HasUnicodeValue(char32_t aValue) const;

private:
  void AddValue(char32_t aValue);
  std::vector<char32_t> fValues;
  bool fIgnoreLatin1 = true;
};

class TCodePages {
public:
  TCodePageRanges CalculatedCodePageRanges(TFontContainer& aFont) const;
  // aCurrentCodePageRange is the font's present ulCodePageRange1: the CJK
  // bits are only confirmed or dropped, never added, except Japanese when no
  // other CJK bit is claimed.
  uint32_t CalculatedCodePageRange1(TFontContainer& aFont, uint32_t aCurrentCodePageRange) const;
  uint32_t CalculatedCodePageRange2(TFontContainer& aFont) const;
  // Whether the font serves the table (a name of CodePageTableNames()).
  bool Supports(TFontContainer& aFont, std::string_view aTableName) const;
};

// The process-wide instance.
const TCodePages& CodePages();

}  // namespace vf
