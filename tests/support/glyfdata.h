// The glyf table and the glyph offsets of loca of a TrueType font file, for
// the tests that read real glyph records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vf::test {

// The glyf table, the glyph offsets from loca and the glyph count of a TrueType font.
struct TGlyfData {
  std::vector<uint8_t> Font;
  size_t GlyfOffset = 0;
  size_t GlyfLength = 0;
  std::vector<uint32_t> Loca;  // glyph count + 1 offsets into glyf
};

TGlyfData ReadGlyfData(const std::string& aPath);

}  // namespace vf::test
