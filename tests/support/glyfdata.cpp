/*
 * Reads glyph offsets and metrics from a font's big-endian bytes. ReadGlyfData walks the table
 * directory itself and keeps the whole file, so GlyfOffset counts from the file's start, while the
 * metrics readers fetch separate tables through ReadSfntTable. Both decode through Be, which
 * throws when a read would pass the end.
 */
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
    // Called for its bounds check alone: the 16-byte record must fit before its tag is read
    // through a raw pointer.
    Be(r.Font, rec, 16);
    tables[std::string(reinterpret_cast<const char*>(&r.Font[rec]), 4)] = {Be(r.Font, rec + 8, 4),
                                                                           Be(r.Font, rec + 12, 4)};
  }
  // A missing table makes at() throw std::out_of_range.
  const size_t head = tables.at("head").first, maxp = tables.at("maxp").first, loca = tables.at("loca").first;
  r.LongLoca = Be(r.Font, head + 50, 2) != 0;
  const uint32_t numGlyphs = Be(r.Font, maxp + 4, 2);
  // One entry more than there are glyphs, so the last glyph has an end too. Short entries hold
  // half the offset: 50 means 100.
  for (uint32_t i = 0; i <= numGlyphs; ++i)
    r.Loca.push_back(r.LongLoca ? Be(r.Font, loca + 4 * i, 4) : 2 * Be(r.Font, loca + 2 * i, 2));
  std::tie(r.GlyfOffset, r.GlyfLength) = tables.at("glyf");
  return r;
}

namespace {

// The metrics of a header table (hhea or vhea) and its metrics table.
std::vector<THorizontalMetric> ReadMetrics(const std::string& aPath, const char* aHeader, const char* aTable) {
  std::vector<uint8_t> header, metrics, maxp;
  if (!ReadSfntTable(aPath, aHeader, header) || !ReadSfntTable(aPath, aTable, metrics) ||
      !ReadSfntTable(aPath, "maxp", maxp))
    throw std::runtime_error(std::string("no ") + aHeader + ", " + aTable + " or maxp in " + aPath);
  const size_t longMetrics = Be(header, 34, 2), glyphs = Be(maxp, 4, 2);
  if (longMetrics == 0) throw std::runtime_error(std::string("no metrics in ") + aTable + " of " + aPath);
  std::vector<THorizontalMetric> result;
  for (size_t gid = 0; gid < glyphs; ++gid) {
    // Glyphs beyond the long metrics repeat the last advance and have only a bearing. With 3 long
    // metrics, glyph 5 takes its advance at byte 8 and its bearing at 4 * 3 + 2 * 2 = 16.
    const size_t m = std::min(gid, longMetrics - 1);
    const uint32_t bearing =
        gid < longMetrics ? Be(metrics, 4 * gid + 2, 2) : Be(metrics, 4 * longMetrics + 2 * (gid - longMetrics), 2);
    result.push_back({static_cast<int32_t>(Be(metrics, 4 * m, 2)), static_cast<int16_t>(bearing)});
  }
  return result;
}

}  // namespace

std::vector<THorizontalMetric> ReadHorizontalMetrics(const std::string& aPath) {
  return ReadMetrics(aPath, "hhea", "hmtx");
}

std::vector<THorizontalMetric> ReadVerticalMetrics(const std::string& aPath) {
  std::vector<uint8_t> vhea;
  // No vhea gives an empty list, but vhea without vmtx makes ReadMetrics throw.
  if (!ReadSfntTable(aPath, "vhea", vhea)) return {};
  return ReadMetrics(aPath, "vhea", "vmtx");
}

}  // namespace vf::test
