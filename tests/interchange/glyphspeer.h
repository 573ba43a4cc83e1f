// glyphsLib as the judge of Glyphs sources (fixtures/glyphs_peer.py), and
// what the Glyphs tests share: a source text imported as the worker imports
// it, and the font-wide data of a font in the peer's notation.
#pragma once

#include <functional>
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
// A source and what its import must give.
struct TGlyphsRuleCase {
  const char* fWhat;
  std::string fSource;
  std::function<void(TFontContainer&)> fCheck;
};
// Imports each case's source (ImportGlyphsText) into a new font and runs its
// check; an import that raises fails the case.
void CheckGlyphsRuleCases(const std::vector<TGlyphsRuleCase>& aCases);

// The font's font-wide data in the notation of glyphs_peer.py dump.
std::string GlyphsFontData(TFontContainer& aFont);

// What glyphsLib's glyphs2ufo makes of the file (glyphs_peer.py ufo).
std::string PeerGlyphsGlyphData(const std::string& aPath);
// The font's glyphs, layers, groups, kerning and classes in the notation of
// glyphs_peer.py ufo (the alternate glyphs of colour and bracket layers and
// the masters the source does not name left out), sorted.
std::string GlyphsGlyphData(TFontContainer& aFont);
// The file (or package folder) read by the compiler as the worker reads it.
void ImportGlyphsFile(TFontContainer& aFont, const std::string& aPath, bool aPackage = false,
                      std::vector<std::string>* aMessages = nullptr);

}  // namespace test
}  // namespace vf
