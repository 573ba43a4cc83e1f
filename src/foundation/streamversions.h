// The versions of the project file's blocks and of the stream forms the
// model objects write into them. A writer always writes the version named
// here; a reader takes this version and the older ones it knows, and refuses
// anything newer.
#pragma once

#include <cstdint>

namespace vf {

// The FONT block of the project file: its header and section layout.
// Versions 19 and later carry the variable-font subsets offset.
inline constexpr int32_t cFontBlockVersion = 20;
inline constexpr int32_t cFontBlockSubsetsVersion = 19;
// The glyph records of the FONT block's glyph-outline section.
inline constexpr int32_t cGlyphRecordVersion = 10;
// The project blocks of the model objects.
inline constexpr int32_t cVariationAxesProjectVersion = 3;
inline constexpr int32_t cFontMastersProjectVersion = 5;
inline constexpr int32_t cVarInstancesProjectVersion = 4;
inline constexpr int32_t cStyleAttributesProjectVersion = 2;
inline constexpr int32_t cVariableFontsVersion = 1;
inline constexpr int32_t cTagSettingsStreamVersion = 1;
inline constexpr int32_t cFeatureSetStreamVersion = 12;

}  // namespace vf
