// The record and flag types of the project file container: block tags, block
// flags and the format version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/enumset.h"

namespace vf {

// A block tag: four ASCII characters in one 32-bit value, the first character
// in the low byte, so that the little-endian value shows the characters in
// reading order in the file ("FONT" is 0x46 0x4F 0x4E 0x54).
struct TBlockTagRec {
  uint32_t Tag = 0;

  static constexpr TBlockTagRec FromName(std::string_view aName) {
    uint32_t tag = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint8_t c = i < aName.size() ? static_cast<uint8_t>(aName[i]) : static_cast<uint8_t>(' ');
      tag |= static_cast<uint32_t>(c) << (8 * i);
    }
    return {tag};
  }
  // The same four bytes as characters.
  std::string Name() const {
    std::string name(4, ' ');
    for (size_t i = 0; i < 4; ++i) name[i] = static_cast<char>((Tag >> (8 * i)) & 0xFF);
    return name;
  }
  constexpr bool operator==(const TBlockTagRec&) const = default;
};

enum class TBlockFlag : uint8_t { bfZlibScrambled };
// Stored as one byte, bit 0 = bfZlibScrambled.
using TBlockFlags = TSet<TBlockFlag>;

struct TVFPVersionRec {
  uint16_t VerMajor = 0;
  uint16_t VerMinor = 0;

  // VerMajor in the low half.
  constexpr uint32_t Version() const { return static_cast<uint32_t>(VerMajor) | static_cast<uint32_t>(VerMinor) << 16; }
  constexpr bool operator==(const TVFPVersionRec&) const = default;
};

// The project format of this program, written into every container and the
// yardstick of the newer-version checks.
inline constexpr TVFPVersionRec cProjectFormatVersion{20, 0};

}  // namespace vf
