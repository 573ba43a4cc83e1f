#include "support/glyfdata.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

#include "fontdata/sfnttables.h"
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

std::vector<THorizontalMetric> ReadHorizontalMetrics(const std::string& aPath) {
  std::vector<uint8_t> hhea, hmtx, maxp;
  if (!ReadSfntTable(aPath, "hhea", hhea) || !ReadSfntTable(aPath, "hmtx", hmtx) || !ReadSfntTable(aPath, "maxp", maxp))
    throw std::runtime_error("no hhea, hmtx or maxp in " + aPath);
  const size_t hMetrics = Be(hhea, 34, 2), glyphs = Be(maxp, 4, 2);
  if (hMetrics == 0) throw std::runtime_error("no horizontal metrics in " + aPath);
  std::vector<THorizontalMetric> result;
  for (size_t gid = 0; gid < glyphs; ++gid) {
    const size_t m = std::min(gid, hMetrics - 1);
    const uint32_t lsb = gid < hMetrics ? Be(hmtx, 4 * gid + 2, 2) : Be(hmtx, 4 * hMetrics + 2 * (gid - hMetrics), 2);
    result.push_back({static_cast<int32_t>(Be(hmtx, 4 * m, 2)), static_cast<int16_t>(lsb)});
  }
  return result;
}

}  // namespace vf::test
