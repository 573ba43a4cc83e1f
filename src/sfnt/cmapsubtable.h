// TCmapEncodingSubTable: one subtable of the cmap table, a uniform list of
// (character, glyph index) mappings plus, for format 14, variation sequences.
// It reads and writes the formats 0, 2, 4, 6, 12, 13 and 14.
//
// Reading trusts nothing: every count, offset and length is checked against
// the bytes that follow the subtable's start; glyph-array positions outside
// them give glyph 0, counts beyond them are cut with a warning, and one
// subtable never yields more than 0x110000 mappings (one per code point).
// Every mapping tried, kept or not, also spends a unit of the caller's
// budget, which the cmap table sizes for all its subtables together, so
// that hostile data costs time and memory in proportion to its size; a glyph
// index out of range is warned about once per subtable, with a count.
// A header that is cut short raises FontException.
//
// Writing sorts the mappings and keeps the first mapping of each character.
// A format 4 subtable holds at most 65,535 bytes: when the mappings do not fit
// it keeps what fits, warns, and Format4Overflows() tells the table to add a
// (3,10) format 12 subtable with all of them. Formats 0 and 6 write the
// characters up to 255, formats 2 and 4 those up to U+FFFF.
#pragma once

#include <cstdint>

#include "foundation/stream.h"
#include "sfnt/glyphindexmappings.h"

namespace vf {

class TCmapEncodingSubTable : public TObjectEx {
public:
  // Reads the subtable whose format Word is at aStream's position. A glyph
  // index not below aInitialNumGlyphs (when that is not 0) is skipped with a
  // warning. An unsupported format leaves an empty format 4 subtable. Data
  // cut short raises FontException and leaves this subtable unchanged.
  void LoadFromStream(TStream& aStream, int aInitialNumGlyphs = 0);
  // The same, spending aMappingBudget: one unit per mapping or variation
  // sequence tried; once it is spent the rest is left out with a warning.
  void LoadFromStream(TStream& aStream, int aInitialNumGlyphs, int64_t& aMappingBudget);
  // Mappings and variation sequences together, as the budget counts them.
  int64_t EntryCount() const { return fMappings.Count() + int64_t{fUnicodeVariationSequences.Count()}; }
  // Keeps the first aCount entries, mappings before variation sequences.
  void Truncate(int64_t aCount);
  // Sorts the mappings, drops repeated characters and writes the subtable.
  void SaveToStream(TStream& aStream);
  // Saves aSource and loads the bytes back without a glyph check.
  void Assign(TCmapEncodingSubTable& aSource);

  void AddCharacterToGlyphIndexMappings(uint16_t aGlyphIndex, int32_t aCharacter) {
    fMappings.Add({aCharacter, aGlyphIndex});
  }
  // The glyph of the first mapping of aCharacter, or -1.
  int GetGlyphIndex(int32_t aCharacter) const;
  bool IsEmpty() const { return fMappings.Count() == 0 && fUnicodeVariationSequences.Count() == 0; }
  bool SupportsSupplementaryPlanes() const { return FSubTableFormat == 12 || FSubTableFormat == 13; }
  // True when format 4 cannot hold every mapping up to U+FFFF in 65,535 bytes.
  bool Format4Overflows();

  uint16_t SubTableFormat() const { return FSubTableFormat; }
  void SetSubTableFormat(uint16_t aFormat) { FSubTableFormat = aFormat; }
  uint32_t SubTableLanguage() const { return FSubTableLanguage; }
  void SetSubTableLanguage(uint32_t aLanguage) { FSubTableLanguage = aLanguage; }
  TCharacterToGlyphIndexMappings& CharacterToGlyphIndexMappings() { return fMappings; }
  const TCharacterToGlyphIndexMappings& CharacterToGlyphIndexMappings() const { return fMappings; }
  TUnicodeVariationSequences& UnicodeVariationSequences() { return fUnicodeVariationSequences; }
  const TUnicodeVariationSequences& UnicodeVariationSequences() const { return fUnicodeVariationSequences; }

  // Maintenance over the mappings.
  void DeleteGlyphMappings(int aGlyphIndex);
  void InsertGlyphMappings(int aGlyphIndex);
  void Swap(int aGlyphA, int aGlyphB);
  bool RemoveInvalidMappings(int aMaxGlyphIndex);
  void GetMinMaxIndexValues(int32_t& aFirst, int32_t& aLast, int32_t& aLastGlyph, int32_t& aFirstGlyph) const;
  void ClearGlyphMappings(int aGlyphIndex);
  void DeleteCharacterValue(int aGlyphIndex, int32_t aCharacter);
  void RemoveAbove64K();
  bool HasCharacterInUnicodeRange(int32_t aLow, int32_t aHigh) const;
  bool GlyphHasMappings(int aGlyphIndex) const;
  int32_t GlyphsFirstMapping(int aGlyphIndex) const;
  void ConvertFromMacToMicrosoftUnicodeBMPOnly();

private:
  void ReadBody(TStream& aStream, int aInitialNumGlyphs, int64_t& aMappingBudget);
  // Sorts by character and keeps the first mapping of each.
  void SortUnique();

  TCharacterToGlyphIndexMappings fMappings;
  TUnicodeVariationSequences fUnicodeVariationSequences;
  uint32_t FSubTableLanguage = 0;
  uint16_t FSubTableFormat = 0;
};

}  // namespace vf
