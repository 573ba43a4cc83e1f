// fontTools' ufoLib, ufoLib2, extractor and ufonormalizer as the judges of
// UFO data (fixtures/ufo_peer.py).
#pragma once

#include <string>
#include <vector>

#include "support/peers.h"

namespace vf::test {

// fixtures/ufo_peer.py with its arguments.
TProcessResult RunUFOPeer(const std::vector<std::string>& aArgs);
// The fontinfo.plist attributes ufoLib knows for UFO 3, sorted.
std::vector<std::string> PeerFontInfoKeys();
// The UFO extractor makes of a font file, normalized; made once (in a folder
// of the temporary directory named after the font and its size) and shared
// by every test. Empty when the peer failed.
std::string PeerUFOFromFont(const std::string& aFontPath);
// glifLib's reading of the UFO's default layer (ufo_peer.py glyphs).
std::string PeerGlyphs(const std::string& aUFO);
// ufoLib2's reading of the UFO's fontinfo.plist as JSON text.
std::string PeerFontInfo(const std::string& aUFO);

// ufoLib2's glyph order, groups and kerning (ufo_peer.py layout).
std::string PeerLayout(const std::string& aUFO);

}  // namespace vf::test
