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
  bool LongLoca = false;       // loca stores 32-bit offsets
};

TGlyfData ReadGlyfData(const std::string& aPath);

// One glyph's horizontal metrics from hmtx.
struct THorizontalMetric {
  int32_t AdvanceWidth = 0;
  int16_t LeftSideBearing = 0;
};

// Every glyph's horizontal metrics (the glyph count from maxp).
std::vector<THorizontalMetric> ReadHorizontalMetrics(const std::string& aPath);
// Every glyph's vertical metrics in the same record (advance height, top
// side bearing); empty for a font without vhea.
std::vector<THorizontalMetric> ReadVerticalMetrics(const std::string& aPath);

}  // namespace vf::test
