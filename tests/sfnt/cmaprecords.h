// The records of a raw cmap table as subtable objects, for the tests: the
// directory walk, writing the records back into a table, and the text form
// the fontTools peer (fixtures/cmap_peer.py) prints, so the two can be
// compared line by line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sfnt/cmapsubtable.h"

namespace vf::test {

struct TCmapRecord {
  uint16_t Platform = 0, Encoding = 0;
  std::unique_ptr<TCmapEncodingSubTable> Subtable;
};

std::vector<TCmapRecord> ReadCmapRecords(const std::vector<uint8_t>& aTable);
std::vector<uint8_t> WriteCmapRecords(std::vector<TCmapRecord>& aRecords);
std::vector<uint8_t> WriteCmapRecord(uint16_t aPlatform, uint16_t aEncoding, TCmapEncodingSubTable& aSubtable);
// The peer's text: per record "platform encoding format", the mappings of
// each character's first mapping other than glyph 0, or the variation
// sequences, then "end".
std::string DumpCmapRecords(const std::vector<TCmapRecord>& aRecords);
// Runs the peer's dump over raw tables and returns its text per table.
std::vector<std::string> PeerDumpCmaps(const std::vector<std::vector<uint8_t>>& aTables, const std::string& aScratch);

}  // namespace vf::test
