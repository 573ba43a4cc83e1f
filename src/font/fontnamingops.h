// The results of the font's naming operations (TFontContainer, "naming"):
// the case analysis of a glyph name.
#pragma once

#include <cstdint>
#include <string>

namespace vf {

enum class TGNCase : uint8_t { gncUndefined, gncUpper, gncLower, gncMixed };

// A glyph name's case: its ligature members that name cased letters of the
// font decide the case, and the other-case name swaps each such member for
// the font's glyph of the other case.
struct TGlyphNameExtendedInfo {
  std::string GlyphName;
  TGNCase GNCase = TGNCase::gncUndefined;
  std::string GNOtherCase;
  int32_t Members = 0;
};

}  // namespace vf
