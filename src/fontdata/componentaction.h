// What export preparation does with the components of the glyphs.
#pragma once

#include <cstdint>

namespace vf {

// Nothing; or decompose the glyphs with overlapping components, with scaled
// ones, with either, or every glyph with components.
enum class TComponentAction : uint8_t {
  comNoChange,
  comDecomposeOverlapping,
  comDecomposeScaled,
  comDecomposeOverScal,
  comDecomposeAll
};

}  // namespace vf
