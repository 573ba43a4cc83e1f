// fontTools and the sanitizer as judges of rewritten sfnt tables: the tables
// are spliced into a copy of the font (fixtures/sfnt_tables_peer.py), and
// fontTools compares its reading of each table in both fonts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vf::test {

using TTableBytesList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;  // tag, bytes

// The peer's report on aFont with aTables replaced; "BAD 0" when fontTools
// reads the same values. With aSanitize the spliced font must also pass
// ots-sanitize.
// Every font of fonts-dejavu-core, fonts-noto-core and fonts-liberation2: the
// full sweep of the table tests.
std::vector<std::string> SweepFonts();

void ExpectTablesAgree(const std::string& aFont, const TTableBytesList& aTables, const std::string& aScratch,
                       bool aSanitize);

}  // namespace vf::test
