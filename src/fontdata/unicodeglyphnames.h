// The glyph names the program proposes for Unicode characters: a few fixed
// names, the standard glyph-name list for Latin-1 and general punctuation,
// and otherwise a name derived from the character's Unicode name by word
// rules (LATIN CAPITAL LETTER A WITH MACRON gives Amacron, CYRILLIC SMALL
// LETTER A gives a-cyrl, COMBINING ACUTE ACCENT gives acutecomb).
#pragma once

#include <string>

namespace vf {

class TGlyphNames;
class TUnicodeMapping;
class TUnicodeNames;
class IUnicodeScripts;

// Where the derivation looks things up. Absent sources count as empty.
struct TGlyphNameSources {
  const TUnicodeNames* Names = nullptr;
  const TGlyphNames* StandardNames = nullptr;
  const IUnicodeScripts* Scripts = nullptr;
};
// The process-wide character data, standard glyph names and script list.
TGlyphNameSources ProcessGlyphNameSources();

// The proposed name of the character, empty when none can be formed. A
// derived name that the standard list gives to another character is replaced
// by the character's own listed name, or by none.
std::string SuggestedGlyphName(const TUnicodeMapping& aMapping,
                               const TGlyphNameSources& aSources = ProcessGlyphNameSources());
// The name derived from the character's Unicode name.
std::string GlyphNameFromUnicodeName(const TUnicodeMapping& aMapping,
                                     const TGlyphNameSources& aSources = ProcessGlyphNameSources());

}  // namespace vf
