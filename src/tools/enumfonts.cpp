#include "tools/enumfonts.h"

#include <algorithm>
#include <map>
#include <set>

#include "foundation/textconv.h"
#include "platform/fontfaces.h"

namespace vf {

namespace {

constexpr size_t kFaceNameLength = 31;

// Lower case for comparing: ASCII letters folded, the rest as it is.
std::string EnumFontFoldCase(const std::string& aText) {
  std::string folded = aText;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// The first 31 characters of a face name, folded.
std::string EnumFontFaceKey(const std::string& aFaceName) {
  size_t bytes = 0;
  for (size_t characters = 0; bytes < aFaceName.size() && characters < kFaceNameLength; ++characters)
    DecodeUtf8(aFaceName, bytes);
  return EnumFontFoldCase(aFaceName.substr(0, bytes));
}

}  // namespace

TEnumFonts::TEnumFonts() { Enumerate(ListScalableFontStyles()); }

TEnumFonts::TEnumFonts(const std::vector<TInstalledFontStyle>& aFaces) { Enumerate(aFaces); }

void TEnumFonts::Enumerate(const std::vector<TInstalledFontStyle>& aFaces) {
  // The families in sorted order, each with its styles as listed; a family or
  // style that differs from another in case only is the same one.
  std::vector<std::string> families;
  std::map<std::string, std::vector<const TInstalledFontStyle*>> styles;
  for (const TInstalledFontStyle& face : aFaces) {
    auto& list = styles[EnumFontFoldCase(face.Family)];
    if (list.empty()) families.push_back(face.Family);
    list.push_back(&face);
  }
  std::stable_sort(families.begin(), families.end(),
                   [](const std::string& a, const std::string& b) { return EnumFontFoldCase(a) < EnumFontFoldCase(b); });
  for (const std::string& family : families) {
    std::set<std::string> seen;
    for (const TInstalledFontStyle* face : styles[EnumFontFoldCase(family)])
      if (seen.insert(EnumFontFoldCase(face->Style)).second) Add(face->Family, face->Style);
  }
}

void TEnumFonts::Add(const std::string& aFaceName, const std::string& aStyle) {
  auto font = std::make_unique<TEnumFont>();
  font->FaceName = aFaceName;
  font->Style = aStyle;
  fFonts.push_back(std::move(font));
}

bool TEnumFonts::Exists(const std::string& aFaceName) const {
  const std::string key = EnumFontFaceKey(aFaceName);
  return std::any_of(fFonts.begin(), fFonts.end(), [&](const auto& f) { return EnumFontFaceKey(f->FaceName) == key; });
}

bool TEnumFonts::Exists(const std::string& aFaceName, const std::string& aStyle) const {
  const std::string key = EnumFontFaceKey(aFaceName), style = EnumFontFoldCase(aStyle);
  return std::any_of(fFonts.begin(), fFonts.end(),
                     [&](const auto& f) { return EnumFontFaceKey(f->FaceName) == key && EnumFontFoldCase(f->Style) == style; });
}

}  // namespace vf
