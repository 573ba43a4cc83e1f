// TGlyphClass: a named glyph class of the feature set. This holds what the
// layout primitives read of it so far: the ordered glyph list.
#pragma once

#include <vector>

namespace vf {

class TGlyphContainer;

class TGlyphClass {
public:
  virtual ~TGlyphClass() = default;

  // The class's glyphs in their order (not owned: the font owns its glyphs).
  std::vector<TGlyphContainer*> fGlyphs;
};

}  // namespace vf
