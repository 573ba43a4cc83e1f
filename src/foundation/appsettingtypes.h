// The enumerations that the application settings store and the font model
// and user interface share.
#pragma once

#include <cstdint>

namespace vf {

enum class TSupportedThemes : uint8_t { fvtDefault, fvtAluminum, fvtDream };
enum class TGlyphCaptionType : uint8_t { gctGlyphName, gctGlyphIndex, gctCodePoint, gctUnicodeName, gctCharacter };

}  // namespace vf
