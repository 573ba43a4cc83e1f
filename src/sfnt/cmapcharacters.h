// Moving characters between the cmap table and the font's character map.
// ImportCharacters fills the character map from the records in the order a
// font reader trusts them: (3,1), (3,10), then (3,0) for a symbol font, the
// other Windows records, Mac Roman and the Unicode platform, each only where
// the earlier ones gave nothing; the first mapping of a code point wins.
// BuildCmap makes the records a saved font carries and routes every
// character to each of them.
// ImportVariationSequences moves the (0,5) record's sequences into the
// font's variation-sequence list.
#pragma once

namespace vf {

class TFontContainer;
class TTableCmap;

// Clears the font's character map and fills it from aCmap; mappings to a
// glyph the font lacks, and to glyph 0 when that is ".notdef" or unnamed,
// are left out. Answers true when the (3,10) record has format 13 (a
// last-resort font).
bool ImportCharacters(const TTableCmap& aCmap, TFontContainer& aFont);
// After ImportCharacters: every sequence of the (0,5) subtable whose glyph
// the font has (a default sequence: the glyph of its base code point) is
// appended to the font's sequences in subtable order.
void ImportVariationSequences(const TTableCmap& aCmap, TFontContainer& aFont);

// Clears aCmap and, when the font has characters, adds its records: a symbol
// font (1,0) and (3,0); a last-resort font (the global metrics' flag) (3,10)
// in format 13 alone; any other (1,0), (3,1), (0,3), and (3,10) with (0,4)
// when a code point lies above U+FFFF. aExcludeLegacyFontData leaves out (1,0).
void BuildCmap(const TFontContainer& aFont, TTableCmap& aCmap, bool aExcludeLegacyFontData);

}  // namespace vf
