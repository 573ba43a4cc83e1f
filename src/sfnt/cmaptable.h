// TTableCmap: the cmap table, an ordered list of encoding records (platform,
// encoding) each with its subtable. The records (3,3), (3,4) and (3,5) hold
// Unicode in memory and their code page (936, 950, 949) in the file.
// Byte-identical subtables are written once and shared by offset. A format 4
// subtable whose mappings do not fit in 65,535 bytes keeps what fits; the
// table then also writes a (3,10) format 12 subtable with all of them unless
// it has a (3,10) record already.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fonttable.h"
#include "sfnt/cmapsubtable.h"

namespace vf {

class TCmapEncodingTableEntry : public TObjectEx {
public:
  uint16_t PlatFormID = 0, PlatformSpecificEncodingID = 0;
  TCmapEncodingSubTable CmapEncodingSubTable;
};

class TCmapMappingTable : public TObjectEx {
public:
  // A new record in platform, then encoding order (after equal pairs); a
  // repeated pair outside platform 1 gives a warning and no subtable.
  TCmapEncodingSubTable* Add(uint16_t aPlatformID, uint16_t aEncodingID);
  // With a format, or the pair's default format when aSubTableFormat < 0.
  TCmapEncodingSubTable* AddNewPlatform(uint16_t aPlatformID, uint16_t aEncodingID, int aSubTableFormat = -1);
  // To the last record with the pair; a missing pair gets a format 4 record
  // at the end of the list.
  void AddMapping(uint16_t aPlatformID, uint16_t aEncodingID, uint16_t aGlyphIndex, int32_t aCharacter);
  // The last record with the pair, or none.
  TCmapEncodingTableEntry* Exists(uint16_t aPlatformID, uint16_t aEncodingID) const;
  void Remove(uint16_t aPlatformID, uint16_t aEncodingID);
  void RemoveEmptyEncodingTables();
  TCmapEncodingTableEntry* Get(int aIndex) const { return fEntries.at(static_cast<size_t>(aIndex)).get(); }
  int Count() const { return static_cast<int>(fEntries.size()); }
  // Hands the records to the garbage collector.
  void Clear();

  void DeleteGlyphMappings(int aGlyphIndex);
  void InsertGlyphMappings(int aGlyphIndex);
  void Swap(int aGlyphA, int aGlyphB);
  bool RemoveInvalidMappings(int aMaxGlyphIndex);
  int32_t GetFirstUnicodeCharMappingFromGlyphIndex(int aGlyphIndex) const;
  int32_t GetFirstSymbolCharMappingFromGlyphIndex(int aGlyphIndex) const;
  // True, setting aGlyph, when the record maps aCharacter to a glyph index
  // not below aGlyph.
  bool GetGlyphIndexFromCharMapping(uint16_t aPlatformID, uint16_t aEncodingID, int32_t aCharacter, int& aGlyph) const;
  void GetMinMaxIndexValues(int32_t& aFirst, int32_t& aLast, int32_t& aFirstGlyph, int32_t& aLastGlyph) const;
  // Replaces (pid, srcEid) by (pid, dstEid) filled from the Mac Roman record.
  void ChangePlatform(uint16_t aPlatformID, uint16_t aSourceEncodingID, uint16_t aTargetEncodingID);
  void CopyFromMacintoshRomanToSymbol();
  void SaveGlyphMappingsToStream(TStream& aStream, int aGlyphIndex) const;
  void LoadGlyphMappingsFromStream(TStream& aStream, int aGlyphIndex);
  void SaveToOtherFontGlyphMappingsToStream(TStream& aStream, int aGlyphIndex) const;

private:
  friend class TTableCmap;
  std::vector<std::unique_ptr<TCmapEncodingTableEntry>> fEntries;
};

class TTableCmap : public TFontTable {
public:
  explicit TTableCmap(const TTag& aTableTag = TTag("cmap"));
  // Reads the records; glyph indices are checked against the count set by
  // InitializeNumGlyphs (then reset to 0). Records or subtables outside the
  // table raise FontException; this table then keeps its records. Records
  // that share an offset share one decoding, and all subtables together try
  // at most 65,536 mappings plus 256 per byte of the table and 8 per glyph
  // (65,535 glyphs when the count is not set), and never more than four code
  // spaces: what lies beyond is left out with a warning.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  // Drops the records whose subtables are empty, then answers whether none is left.
  bool IsEmpty() const override;

  void Clear() { fMappingTable.Clear(); }
  void InitializeNumGlyphs(int aValue) { FInitialNumGlyphs = static_cast<uint16_t>(aValue); }
  TCmapMappingTable& CmapMappingTable() { return fMappingTable; }
  const TCmapMappingTable& CmapMappingTable() const { return fMappingTable; }

  int NumberOfEncodingTables() const { return fMappingTable.Count(); }
  TCmapEncodingTableEntry* GetCmapEncodingTableEntry(int aIndex) const { return fMappingTable.Get(aIndex); }
  TEncodingEntryRecord GetEncodingEntry(int aIndex) const;
  TCmapEncodingTableEntry* GetCmapEncodingTableEntryFromPP(uint16_t aPlatformID, uint16_t aEncodingID) const {
    return fMappingTable.Exists(aPlatformID, aEncodingID);
  }
  TCmapEncodingSubTable* GetCmapEncodingSubTable(uint16_t aPlatformID, uint16_t aEncodingID) const;
  TCmapEncodingSubTable* AddNewPlatform(uint16_t aPlatformID, uint16_t aEncodingID) {
    return fMappingTable.AddNewPlatform(aPlatformID, aEncodingID);
  }
  TCmapEncodingSubTable* AddForLastResort() { return fMappingTable.AddNewPlatform(3, 10, 13); }
  void DeletePlatform(uint16_t aPlatformID, uint16_t aEncodingID) { fMappingTable.Remove(aPlatformID, aEncodingID); }
  void Add(uint16_t aPlatformID, uint16_t aEncodingID, uint16_t aGlyphIndex, uint16_t aCharacter) {
    fMappingTable.AddMapping(aPlatformID, aEncodingID, aGlyphIndex, aCharacter);
  }
  // Routes one character to every record (Mac Roman codes to platform 1).
  void AddCharacterEx(uint16_t aGlyphIndex, int32_t aCodepoint, bool aIsUnicodeFont);

  int GetGlyphIndexFromMacCharMapping(int32_t aCode) const;
  int GetGlyphIndexFromUnicodeCharMapping(int32_t aCodePoint) const;
  int GetGlyphIndexFromSymbolCharMapping(int32_t aCode) const;
  int GetGlyphIndexFromAdobeStandardEncodingVector(int32_t aCode) const;

  uint16_t FTableVersionNumber = 0;

private:
  int Lookup(uint16_t aPlatformID, uint16_t aEncodingID, int32_t aCharacter) const;

  mutable TCmapMappingTable fMappingTable;
  uint16_t FInitialNumGlyphs = 0;
};

}  // namespace vf
