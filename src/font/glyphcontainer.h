// TGlyphContainer: one glyph of the font with its name and code points. This
// holds what the runtime and the layout primitives read of a glyph so far.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/characterselection.h"
#include "foundation/objectex.h"
#include "foundation/smarttext.h"

namespace vf {

class TGlyphContainer : public TObjectEx, public ISmartTextGlyph {
public:
  // The glyph's name.
  std::string fName;
  // The glyph's code points.
  TCharacterSelection fCodepoints;
  // The glyph's position in the font's glyph list; the font container keeps it
  // current as glyphs are inserted and deleted.
  int32_t fGlyphIndex = -1;

  int32_t GetGlyphIndex() const { return fGlyphIndex; }

  // The code point that best stands for the glyph: the first (lowest) one at
  // U+0020 or above outside the private-use area U+E000..U+F8FF; failing that
  // the last private-use code point, or a control code point; -1 without code
  // points. Sorts fCodepoints ascending.
  int32_t GetPreferredCodePoint() override;
  int32_t PreferredCodePoint() { return GetPreferredCodePoint(); }
  std::string GetGlyphName() const override { return fName; }
};

}  // namespace vf
