// How open contours are treated when a font is drawn or exported.
#pragma once

#include <cstdint>

namespace vf {

// Closed; left out; or drawn as a single or a double stroke.
enum class TOpenContours : uint8_t { ocClose, ocExclude, ocSingleStroke, ocDoubleStroke };

}  // namespace vf
