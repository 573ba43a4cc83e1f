// The sanitizer as the judge of our table writers: a real font made to carry
// the tables we wrote, byte for byte, then handed to ots-sanitize.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/peers.h"

namespace vf::test {

using TTableBytes = std::pair<std::string, std::vector<uint8_t>>;  // tag, bytes

// A copy of aFont carrying aTables (replaced or added) saved in aFolder as
// "sanitized.ttf" by fontTools, then sanitized: the sanitizer's exit code and
// messages, or those of the copying when it failed. aAsCFF makes the copy a
// CFF-flavoured font (no glyf, loca or TrueType hinting tables, maxp 0.5,
// sfnt version OTTO); its "CFF " table comes among aTables.
TProcessResult SanitizeWithTables(const std::string& aFont, const std::vector<TTableBytes>& aTables,
                                  const std::string& aFolder, bool aAsCFF = false);

// A GSUB or GPOS table around written subtables: the default script's default
// language with one feature (aFeature) that lists one lookup per subtable,
// each lookup of the subtable's type (first) holding its bytes (second).
// Copies of the first lookup follow up to aLookupCount lookups, so that the
// lookup indexes of the font the subtables came from (which contextual
// subtables name) stay inside the list.
std::vector<uint8_t> LayoutTableAround(std::vector<std::pair<uint16_t, std::vector<uint8_t>>> aSubtables,
                                       const char* aFeature, size_t aLookupCount = 0);

}  // namespace vf::test
