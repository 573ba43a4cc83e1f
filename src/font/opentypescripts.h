// TOpenTypeScripts: the scripts a font's glyphs belong to, each with its
// glyph count, for the script category of the overview and the feature
// builder.
#pragma once

#include <cstdint>
#include <vector>

namespace vf {

class TFontContainer;

struct TOpenTypeScript {
  int32_t fGlyphCount = 0;
  // An OpenType script tag, or the pseudo-scripts none, Common, Inherited,
  // known without a tag and mixed.
  uint32_t fScriptTag = 0;
};

class TOpenTypeScripts : public std::vector<TOpenTypeScript> {
public:
  // Every glyph counted under its script (TGlyphContainer::GetScriptEnum),
  // then the scripts sorted by name without regard to letter case.
  explicit TOpenTypeScripts(TFontContainer& aFontContainer);

  int Count() const { return static_cast<int>(size()); }
};

}  // namespace vf
