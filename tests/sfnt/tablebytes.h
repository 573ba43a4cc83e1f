// Small helpers of the table tests: a table's written bytes, loading a table
// from bytes or from an installed font, and big-endian values put into or
// read from hand-made data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"
#include "fontdata/sfnttables.h"

namespace vf::test {

using TBytes = std::vector<uint8_t>;

inline TBytes Saved(const TFontTable& aTable) {
  TMemoryStream out;
  aTable.SaveToStream(out);
  return out.Bytes();
}

inline void Load(TFontTable& aTable, const TBytes& aBytes) {
  TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aTable.LoadFromStream(in);
}

// False when the font has no table aTag.
inline bool LoadFrom(const std::string& aFont, const char* aTag, TFontTable& aTable) {
  TBytes bytes;
  if (!ReadSfntTable(aFont, aTag, bytes)) return false;
  Load(aTable, bytes);
  return true;
}

inline void Put16(TBytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Put32(TBytes& b, uint32_t v) {
  Put16(b, static_cast<int>(v >> 16));
  Put16(b, static_cast<int>(v & 0xFFFF));
}
inline int At16(const TBytes& b, size_t o) { return (b[o] << 8) | b[o + 1]; }

}  // namespace vf::test
