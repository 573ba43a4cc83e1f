// The record of one installed font as the installed-font scan reports it,
// with its list, and the process-wide collector of the font readers'
// recoverable warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/format.h"
#include "foundation/objectex.h"

namespace vf {

class TGeneralFontInfoItem : public TObjectEx {
public:
  const std::string& FullFontNameKnownByWindows() const { return FFullFontNameKnownByWindows; }
  const std::string& PreferredFontFamilyName() const { return FPreferredFontFamilyName; }
  const std::string& FontNameForRegistry() const { return FFontNameForRegistry; }
  const std::string& FontFamilyName() const { return FFontFamilyName; }
  const std::string& PreferredFontStyle() const { return FPreferredFontStyle; }
  const std::string& FontStyle() const { return FFontStyle; }
  const std::string& FullFontName() const { return FFullFontName; }
  const std::string& Copyright() const { return FCopyright; }

  // These setters store the value trimmed of blanks at both ends.
  void SetFontNameForRegistry(std::string_view aValue) { FFontNameForRegistry = TrimBlanks(aValue); }
  void SetFontStyle(std::string_view aValue) { FFontStyle = TrimBlanks(aValue); }
  void SetFullFontName(std::string_view aValue) { FFullFontName = TrimBlanks(aValue); }
  void SetPreferredFontFamilyName(std::string_view aValue) { FPreferredFontFamilyName = TrimBlanks(aValue); }
  void SetPreferredFontStyle(std::string_view aValue) { FPreferredFontStyle = TrimBlanks(aValue); }
  // These store it unchanged.
  void SetFullFontNameKnownByWindows(std::string_view aValue) { FFullFontNameKnownByWindows = aValue; }
  void SetFontFamilyName(std::string_view aValue) { FFontFamilyName = aValue; }
  void SetCopyright(std::string_view aValue) { FCopyright = aValue; }

  bool Selected = false;
  uint16_t FontSelection = 0;  // the fsSelection bits
  uint16_t Weight = 0;         // the weight class
  uint8_t Italic = 0;          // non-zero for italic
  bool IsRegular = false;
  bool IsSymbol = false;
  TFontDataType FVFontType = TFontDataType::fdtUnknown;

private:
  static std::string TrimBlanks(std::string_view aValue);

  std::string FFullFontNameKnownByWindows, FPreferredFontFamilyName, FFontNameForRegistry, FFontFamilyName,
      FPreferredFontStyle, FFontStyle, FFullFontName, FCopyright;
};

class TGeneralFontInfoList : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TGeneralFontInfoItem& GetGeneralFontInfo(int aIndex) const;
  TGeneralFontInfoItem& Add();
  void Clear() { fItems.clear(); }
  // Keeps the first item of every family name, weight and slope.
  void RemoveFNTDuplicates();

private:
  std::vector<std::unique_ptr<TGeneralFontInfoItem>> fItems;
};

// The sink for recoverable oddities that readers report before going on. It
// keeps no messages, so nothing reaches the user; it is safe from any thread.
class TWarningCollector {
public:
  static void Add(const std::string& aMsg);
  // Formats without ever raising, then hands the text to Add.
  static void AddFmt(std::string_view aMsg, const TFormatArgs& aArgs);
  static void Clear();
  static const std::vector<std::string>& Warnings();
};

}  // namespace vf
