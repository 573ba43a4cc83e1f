// fontTools' designspaceLib (with ufoLib2, extractor and fontmake) as the
// author and judge of designspace files (fixtures/designspace_peer.py).
#pragma once

#include <string>
#include <vector>

#include "support/peers.h"

namespace vf::test {

// fixtures/designspace_peer.py with its arguments.
TProcessResult RunDesignSpacePeer(const std::vector<std::string>& aArgs);
// The folder of the three-master Inter designspace (Inter.designspace and
// its masters); made once per version of the peer script, in the temporary
// directory, and shared by every test. Empty when the peer failed.
std::string PeerInterDesignSpaceFolder();
// designspaceLib's reading of the file (designspace_peer.py dump).
std::string PeerDesignSpaceDump(const std::string& aDesignSpace);
// fontmake's variable font of the Inter designspace (fontmake -m), built
// once beside it. Empty when the build failed.
std::string PeerInterFontmakeBuild();

}  // namespace vf::test
