// Rounding to the nearest integer with halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4), the rounding used throughout the program.
#pragma once

#include <cmath>
#include <cstdint>

namespace vf {

inline double RoundHalfEven(double x) { return std::nearbyint(x); }  // default rounding mode: to nearest, ties even
inline int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }
inline int32_t Round32(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

}  // namespace vf
