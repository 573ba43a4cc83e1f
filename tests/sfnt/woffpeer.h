// The peers as judges of web fonts: fontTools (fixtures/woff_peer.py),
// woff2_compress and woff2_decompress, and our own conversions to and from
// files in a scratch folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/peers.h"

namespace vf::test {

// fixtures/woff_peer.py with its arguments.
TProcessResult RunWoffPeer(const std::vector<std::string>& aArgs);
// fontTools reads every table of aOther (sfnt, WOFF or WOFF2) as those of
// aFont ("BAD 0"); the peer's report otherwise.
void ExpectSameFont(const std::string& aFont, const std::string& aOther);
// fontTools' WOFF2 known-tag table in its order (empty when the peer fails).
std::vector<std::string> PeerWOFF2KnownTags();
// ots-sanitize passes the file (sfnt, WOFF or WOFF2).
void ExpectSanitized(const std::string& aFile);

// aFont converted by TWOFFExporter into aOut (WOFF 1.0 or WOFF2).
void ExportWoff(const std::string& aFont, const std::string& aOut, int aVersion);
// aWebFont converted by TWOFFImporter into the sfnt aOut.
void ImportWoff(const std::string& aWebFont, const std::string& aOut);
// The glyph count our OpenType importer makes of the font file.
int ImportedGlyphCount(const std::string& aFont);

}  // namespace vf::test
