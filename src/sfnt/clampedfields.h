// Model values rounded and clamped into the 16-bit fields of sfnt tables.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vf {

inline int16_t ClampedInt16(double aValue) {
  return static_cast<int16_t>(std::clamp(std::lround(aValue), -32768L, 32767L));
}

inline uint16_t ClampedUInt16(double aValue) {
  return static_cast<uint16_t>(std::clamp(std::lround(aValue), 0L, 65535L));
}

}  // namespace vf
