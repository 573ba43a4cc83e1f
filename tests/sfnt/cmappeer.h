// The text form the fontTools cmap peer (fixtures/cmap_peer.py) prints, made
// from our table object, so the two can be compared line by line; and the
// peer run itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfnt/cmaptable.h"

namespace vf::test {

// Per record "platform encoding format", the mappings of each character's
// first mapping other than glyph 0, or the variation sequences, then "end".
std::string DumpCmap(const TTableCmap& aTable);
// Runs the peer's dump over raw tables and returns its text per table.
std::vector<std::string> PeerDumpCmaps(const std::vector<std::vector<uint8_t>>& aTables, const std::string& aScratch);

}  // namespace vf::test
