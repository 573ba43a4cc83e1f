// A font's FONT block as bytes, and a font read back from them.
#pragma once

#include <cstdint>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/stream.h"

namespace vf::test {

// The bytes a font's FONT block is written as.
inline std::vector<uint8_t> FontBlockBytes(TFontContainer& aFont) {
  TMemoryStream s;
  aFont.SaveToProjectStreamEx(s);
  return s.Bytes();
}

inline void LoadFontBlock(TFontContainer& aFont, const std::vector<uint8_t>& aBytes) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aFont.LoadFromProjectStreamEx(s);
}

}  // namespace vf::test
