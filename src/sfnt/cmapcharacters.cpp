/*
 * Converts between a cmap table's encoding records and a font's character list, in both
 * directions. On import a collector gathers mappings record by record, and whether it is still
 * empty decides if the next fallback record is consulted; only at the end does its sorted content
 * go into the font. On export the set of records is fixed first from the font's kind and its
 * highest code point, then the characters are routed into them. Variation sequences bypass the
 * collector.
 */
#include "sfnt/cmapcharacters.h"

#include <algorithm>
#include <map>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontreferencetables.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "sfnt/cmaptable.h"

namespace vf {

namespace {

// The code points met so far with their glyphs, the first mapping winning.
class TCharacterCollector {
public:
  TCharacterCollector(const TFontContainer& aFont) : fGlyphCount(aFont.Count()) {
    // The count test comes first because a font without glyphs has no glyph 0 to ask for its name.
    fSkipNotdef = fGlyphCount > 0 && (aFont[0]->Name().empty() || aFont[0]->Name() == ".notdef");
  }
  bool Empty() const { return fFound.empty(); }
  void Add(int32_t aCodepoint, int aGlyphIndex) {
    if (aCodepoint < 0 || aGlyphIndex >= fGlyphCount || (aGlyphIndex == 0 && fSkipNotdef)) return;
    // emplace leaves an existing key alone: after Add(65, 5), a later Add(65, 9) still leaves 65
    // on glyph 5. The order of the calls is therefore the order of priority.
    fFound.emplace(aCodepoint, aGlyphIndex);
  }
  void AddRecord(const TCmapEncodingSubTable& aSubTable) {
    for (const auto& m : aSubTable.CharacterToGlyphIndexMappings().Items()) Add(m.Character, m.GlyphIndex);
  }
  // Ascending code points, so every entry appends.
  void MoveTo(TFontContainer& aFont) const {
    for (const auto& [codepoint, glyph] : fFound) aFont.Characters().Add(codepoint, glyph);
  }

private:
  std::map<int32_t, int> fFound;
  int fGlyphCount;
  bool fSkipNotdef;
};

// Codes the import takes from the (1,0) record unchanged, even when Windows records already
// supplied characters.
bool IsMacControlCode(int32_t aCode) {
  return aCode == 0 || aCode == 8 || aCode == 9 || aCode == 13 || aCode == 29;
}

}  // namespace

bool ImportCharacters(const TTableCmap& aCmap, TFontContainer& aFont) {
  aFont.Characters().Clear();
  TCharacterCollector found(aFont);
  const auto* full = aCmap.GetCmapEncodingSubTable(3, 10);
  if (const auto* bmp = aCmap.GetCmapEncodingSubTable(3, 1)) found.AddRecord(*bmp);
  if (full) found.AddRecord(*full);
  const auto* symbol = aCmap.GetCmapEncodingSubTable(3, 0);
  // Empty() looks at accepted mappings, not at records present, so a (3,1) record that maps only
  // to a skipped glyph 0 still lets (3,0) make this a symbol font.
  const bool isSymbol = found.Empty() && symbol;
  aFont.SetIsSymbol(isSymbol);
  if (isSymbol) {
    found.AddRecord(*symbol);
  } else {
    const int count = aCmap.NumberOfEncodingTables();
    for (int i = 0; i < count && found.Empty(); ++i) {
      const auto& record = *aCmap.GetCmapEncodingTableEntry(i);
      if (record.PlatFormID == 3 && record.PlatformSpecificEncodingID > 1 && record.PlatformSpecificEncodingID != 10)
        found.AddRecord(record.CmapEncodingSubTable);
    }
    if (const auto* mac = aCmap.GetCmapEncodingSubTable(1, 0)) {
      // Taken before the loop, since the first mapping added would make Empty() false and cut off
      // the rest of the Mac codes.
      const bool wasEmpty = found.Empty();
      for (const auto& m : mac->CharacterToGlyphIndexMappings().Items()) {
        if (IsMacControlCode(m.Character))
          found.Add(m.Character, m.GlyphIndex);
        else if (wasEmpty && m.Character >= 0 && m.Character <= 0xFF)
          found.Add(MacRomanCodeToUnicode(m.Character), m.GlyphIndex);
      }
    }
    for (int i = 0; i < count && found.Empty(); ++i) {
      const auto& record = *aCmap.GetCmapEncodingTableEntry(i);
      if (record.PlatFormID == 0) found.AddRecord(record.CmapEncodingSubTable);
    }
  }
  found.MoveTo(aFont);
  return full && full->SubTableFormat() == 13;
}

// Nothing is cleared here: without a (0,5) record the font's sequences stay as they were.
void ImportVariationSequences(const TTableCmap& aCmap, TFontContainer& aFont) {
  const auto* record = aCmap.GetCmapEncodingSubTable(0, 5);
  if (!record) return;
  for (const TVariationSequence& s : record->UnicodeVariationSequences().Items())
    aFont.UniVarSequences().ImportSequence(s.Base, s.Selector, s.GlyphIndex);
}

void BuildCmap(const TFontContainer& aFont, TTableCmap& aCmap, bool aExcludeLegacyFontData) {
  aCmap.Clear();
  const TCharacterList& characters = aFont.Characters();
  if (characters.Count() == 0) return;
  int64_t highest = -1;
  for (int i = 0; i < characters.Count(); ++i) highest = std::max(highest, characters[i]->Codepoint());
  if (aFont.IsSymbol()) {
    if (!aExcludeLegacyFontData) aCmap.AddNewPlatform(1, 0);
    aCmap.AddNewPlatform(3, 0);
  } else if (aFont.GlobalMetrics().LastResort()) {
    aCmap.AddForLastResort();
  } else {
    if (!aExcludeLegacyFontData) aCmap.AddNewPlatform(1, 0);
    aCmap.AddNewPlatform(3, 1);
    aCmap.AddNewPlatform(0, 3);
    // A highest code point of U+FFFF still fits the 16-bit records; U+10000 is the first to need
    // the two full-range ones.
    if (highest > 0xFFFF) {
      aCmap.AddNewPlatform(3, 10);
      aCmap.AddNewPlatform(0, 4);
    }
  }
  for (int i = 0; i < characters.Count(); ++i) {
    const TCharacterContainer& c = *characters[i];
    const int64_t codepoint = c.Codepoint();
    const int32_t glyph = c.Glyph()->GlyphIndex();
    // Checked before the cast below, which would wrap glyph 65536 to 0.
    if (codepoint < 0 || codepoint > 0x10FFFF || glyph < 0 || glyph > 0xFFFF) continue;
    aCmap.AddCharacterEx(static_cast<uint16_t>(glyph), static_cast<int32_t>(codepoint), !aFont.IsSymbol());
  }
}

}  // namespace vf
