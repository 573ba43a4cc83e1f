#include "support/glyfdata.h"

#include <map>
#include <stdexcept>
#include <tuple>

#include "support/fixtures.h"

namespace vf::test {

namespace {

uint32_t Be(const std::vector<uint8_t>& b, size_t aPos, int aSize) {
  if (aPos + aSize > b.size()) throw std::runtime_error("font file truncated");
  uint32_t v = 0;
  for (int i = 0; i < aSize; ++i) v = (v << 8) | b[aPos + i];
  return v;
}

}  // namespace

TGlyfData ReadGlyfData(const std::string& aPath) {
  TGlyfData r;
  r.Font = ReadFileBytes(aPath);
  std::map<std::string, std::pair<size_t, size_t>> tables;
  const uint32_t numTables = Be(r.Font, 4, 2);
  for (uint32_t i = 0; i < numTables; ++i) {
    const size_t rec = 12 + 16 * i;
    Be(r.Font, rec, 16);
    tables[std::string(reinterpret_cast<const char*>(&r.Font[rec]), 4)] = {Be(r.Font, rec + 8, 4),
                                                                           Be(r.Font, rec + 12, 4)};
  }
  const size_t head = tables.at("head").first, maxp = tables.at("maxp").first, loca = tables.at("loca").first;
  const bool longOffsets = Be(r.Font, head + 50, 2) != 0;
  const uint32_t numGlyphs = Be(r.Font, maxp + 4, 2);
  for (uint32_t i = 0; i <= numGlyphs; ++i)
    r.Loca.push_back(longOffsets ? Be(r.Font, loca + 4 * i, 4) : 2 * Be(r.Font, loca + 2 * i, 2));
  std::tie(r.GlyfOffset, r.GlyfLength) = tables.at("glyf");
  return r;
}

}  // namespace vf::test
