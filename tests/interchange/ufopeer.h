// fontTools' ufoLib as the judge of UFO data (fixtures/ufo_peer.py).
#pragma once

#include <string>
#include <vector>

#include "support/peers.h"

namespace vf::test {

// fixtures/ufo_peer.py with its arguments.
TProcessResult RunUFOPeer(const std::vector<std::string>& aArgs);
// The fontinfo.plist attributes ufoLib knows for UFO 3, sorted.
std::vector<std::string> PeerFontInfoKeys();

}  // namespace vf::test
