// The installed font families with their styles, read once from the system
// (fontconfig's scalable faces) when the list is made: families sorted
// ignoring case, each family's styles in the order the system gives them,
// one entry per family and style.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vf {

struct TInstalledFontStyle;

class TEnumFont {
public:
  std::string FaceName;  // the family name as the system gives it
  std::string Style;     // the style name, such as "Bold Italic"
};

class TEnumFonts {
public:
  // Lists the installed fonts.
  TEnumFonts();
  // Lists aFaces as the installed fonts are listed (tests).
  explicit TEnumFonts(const std::vector<TInstalledFontStyle>& aFaces);

  void Add(const std::string& aFaceName, const std::string& aStyle);
  void Clear() { fFonts.clear(); }
  // Face names are compared on their first 31 characters, ignoring case, as
  // the system's font names are that long at most; styles whole, ignoring
  // case.
  bool Exists(const std::string& aFaceName) const;
  bool Exists(const std::string& aFaceName, const std::string& aStyle) const;
  const TEnumFont& EnumFont(int aIndex) const { return *fFonts.at(static_cast<size_t>(aIndex)); }
  int FontCount() const { return static_cast<int>(fFonts.size()); }

private:
  void Enumerate(const std::vector<TInstalledFontStyle>& aFaces);
  std::vector<std::unique_ptr<TEnumFont>> fFonts;
};

}  // namespace vf
