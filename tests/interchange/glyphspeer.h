// glyphsLib as the judge of Glyphs sources (fixtures/glyphs_peer.py), and
// what the Glyphs tests share: a source text imported as the worker imports
// it, and the font-wide data of a font in the peer's notation.
#pragma once

#include <string>
#include <vector>

#include "support/peers.h"

namespace vf {

class TFontContainer;

namespace test {

// fixtures/glyphs_peer.py with its arguments.
TProcessResult RunGlyphsPeer(const std::vector<std::string>& aArgs);
// glyphsLib's GSFont of the file in the notation of glyphs_peer.py dump.
std::string PeerGlyphsFontData(const std::string& aPath);

// The text tokenized as a stream and imported into aFont; the compiler's
// messages are added to aMessages.
void ImportGlyphsText(TFontContainer& aFont, const std::string& aText, std::vector<std::string>* aMessages = nullptr);
// The font's font-wide data in the notation of glyphs_peer.py dump.
std::string GlyphsFontData(TFontContainer& aFont);

}  // namespace test
}  // namespace vf
