/*
 * Loads, edits, searches and writes the cmap table's encoding records. Loading decodes into a
 * separate record list, turns code page characters into Unicode and hands the list over once
 * reading has succeeded; saving reverses that conversion on copies, builds the subtables in memory
 * and then lays out their offsets. Edits by glyph index pass through the mapping table to every
 * record, while lookups pick one record by its pair through Exists. All of them therefore work on
 * the in-memory form, in which double-byte Windows records hold Unicode.
 */
#include "sfnt/cmaptable.h"

#include <algorithm>
#include <map>
#include <vector>

#include "fontdata/fontreferencetables.h"
#include "fontdata/glyphnames.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepages.h"
#include "foundation/garbagecollector.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {

// The mappings all subtables of one table may try together. A segment or a
// group maps any number of code points from a few bytes: a last-resort font
// covers the whole code space with a few hundred groups, a font whose glyphs
// follow its code points maps them all with a handful of segments. So a
// byte buys 256 mappings and a glyph 8 (one for each of several records),
// never more than four code spaces together.
constexpr int64_t kMappingAllowance = 0x10000;
constexpr int64_t kMappingsPerByte = 256;
constexpr int64_t kMappingsPerGlyph = 8;
constexpr int64_t kMaxTableMappings = 4 * 0x110000;
// Marks a code that has not been looked up yet. It differs from the -1 that drops a mapping, so a
// code that failed once is not looked up again.
constexpr int32_t kNotConverted = -2;

// The code page of the records that store it in place of Unicode, or 0.
int32_t RecordCodePage(uint16_t aPlatformID, uint16_t aEncodingID) {
  // Encodings without a case, such as (3,2) and (3,6), give 0, and their characters then pass
  // unchanged through both loading and saving.
  if (aPlatformID != 3) return 0;
  switch (aEncodingID) {
    case 3: return 936;
    case 4: return 950;
    case 5: return 949;
    default: return 0;
  }
}

// Pairs for the full Unicode range get format 12, because format 4 ends at U+FFFF, and (0,5) gets
// 14 for variation sequences. Whatever is left outside platforms 0 and 3 gets format 0, which
// writes characters up to 255 only.
int DefaultFormat(uint16_t aPlatformID, uint16_t aEncodingID) {
  if (aPlatformID == 0) return aEncodingID == 4 ? 12 : aEncodingID == 5 ? 14 : 4;
  if (aPlatformID == 3) return aEncodingID == 10 ? 12 : 4;
  return 0;
}

// Replaces every character by aConvert's value; a negative value drops it.
template <class TConvert>
void ConvertCharacters(TCmapEncodingSubTable& aSubtable, TConvert&& aConvert) {
  // Survivors keep their relative order. When two codes convert to the same character, the earlier
  // mapping still comes first, and that is the one lookups and writing choose.
  std::erase_if(aSubtable.CharacterToGlyphIndexMappings().Items(), [&](TCharacterToGlyphIndexMapping& m) {
    const int32_t c = aConvert(m.Character);
    if (c < 0) return true;
    m.Character = c;
    return false;
  });
}

}  // namespace

// --- the records

TCmapEncodingSubTable* TCmapMappingTable::Add(uint16_t aPlatformID, uint16_t aEncodingID) {
  // Platform 1 may repeat a pair, since Macintosh subtables of one encoding can differ in language
  // alone.
  if (aPlatformID != 1 && Exists(aPlatformID, aEncodingID)) {
    ReportFontWarningFmt("CmapEncodingSubTable with PlatFormID %d and PlatformSpecificEncodingID %d already exists",
                         {aPlatformID, aEncodingID});
    return nullptr;
  }
  auto entry = std::make_unique<TCmapEncodingTableEntry>();
  entry->PlatFormID = aPlatformID;
  entry->PlatformSpecificEncodingID = aEncodingID;
  const auto at = std::find_if(fEntries.begin(), fEntries.end(), [&](const auto& e) {
    return e->PlatFormID > aPlatformID || (e->PlatFormID == aPlatformID && e->PlatformSpecificEncodingID > aEncodingID);
  });
  // The returned pointer survives later growth of the vector, since each entry has its own
  // allocation; it is good only as long as its record.
  return &(*fEntries.insert(at, std::move(entry)))->CmapEncodingSubTable;
}

TCmapEncodingSubTable* TCmapMappingTable::AddNewPlatform(uint16_t aPlatformID, uint16_t aEncodingID, int aSubTableFormat) {
  TCmapEncodingSubTable* sub = Add(aPlatformID, aEncodingID);
  // When the pair already exists Add gives null, and the format of the existing record stays as it
  // was.
  if (sub)
    sub->SetSubTableFormat(static_cast<uint16_t>(aSubTableFormat < 0 ? DefaultFormat(aPlatformID, aEncodingID) : aSubTableFormat));
  return sub;
}

void TCmapMappingTable::AddMapping(uint16_t aPlatformID, uint16_t aEncodingID, uint16_t aGlyphIndex, int32_t aCharacter) {
  TCmapEncodingTableEntry* entry = Exists(aPlatformID, aEncodingID);
  if (!entry) {
    fEntries.push_back(std::make_unique<TCmapEncodingTableEntry>());
    entry = fEntries.back().get();
    entry->PlatFormID = aPlatformID;
    entry->PlatformSpecificEncodingID = aEncodingID;
    entry->CmapEncodingSubTable.SetSubTableFormat(4);
  }
  entry->CmapEncodingSubTable.AddCharacterToGlyphIndexMappings(aGlyphIndex, aCharacter);
}

// The const covers the list only: callers get a record they may change, which the const getters of
// TTableCmap rely on.
TCmapEncodingTableEntry* TCmapMappingTable::Exists(uint16_t aPlatformID, uint16_t aEncodingID) const {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
    if ((*it)->PlatFormID == aPlatformID && (*it)->PlatformSpecificEncodingID == aEncodingID) return it->get();
  return nullptr;
}

// Takes out every record of the pair, so all of several equal Macintosh records, where Exists
// finds just the last. A missing pair is no error.
void TCmapMappingTable::Remove(uint16_t aPlatformID, uint16_t aEncodingID) {
  std::erase_if(fEntries, [&](const auto& e) {
    return e->PlatFormID == aPlatformID && e->PlatformSpecificEncodingID == aEncodingID;
  });
}

void TCmapMappingTable::RemoveEmptyEncodingTables() {
  for (;;) {  // the last empty record first, with every record of its pair
    const auto empty = std::find_if(fEntries.rbegin(), fEntries.rend(),
                                    [](const auto& e) { return e->CmapEncodingSubTable.IsEmpty(); });
    if (empty == fEntries.rend()) return;
    // Remove takes the pair by value, so it may destroy the record the values came from. It also
    // invalidates the iterators, which is why each round searches afresh.
    Remove((*empty)->PlatFormID, (*empty)->PlatformSpecificEncodingID);
  }
}

void TCmapMappingTable::Clear() { TGarbageCollector::CollectList(fEntries); }

void TCmapMappingTable::DeleteGlyphMappings(int aGlyphIndex) {
  for (auto& e : fEntries) e->CmapEncodingSubTable.DeleteGlyphMappings(aGlyphIndex);
}

void TCmapMappingTable::InsertGlyphMappings(int aGlyphIndex) {
  for (auto& e : fEntries) e->CmapEncodingSubTable.InsertGlyphMappings(aGlyphIndex);
}

void TCmapMappingTable::Swap(int aGlyphA, int aGlyphB) {
  for (auto& e : fEntries) e->CmapEncodingSubTable.Swap(aGlyphA, aGlyphB);
}

bool TCmapMappingTable::RemoveInvalidMappings(int aMaxGlyphIndex) {
  bool any = false;
  // The |= operator does not short-circuit, so the remaining records are still cleaned after one
  // has reported a change.
  for (auto& e : fEntries) any |= e->CmapEncodingSubTable.RemoveInvalidMappings(aMaxGlyphIndex);
  return any;
}

// Asks the (3,1) record alone; a character held only by (3,10) is not found.
int32_t TCmapMappingTable::GetFirstUnicodeCharMappingFromGlyphIndex(int aGlyphIndex) const {
  const TCmapEncodingTableEntry* e = Exists(3, 1);
  return e ? e->CmapEncodingSubTable.GlyphsFirstMapping(aGlyphIndex) : -1;
}

int32_t TCmapMappingTable::GetFirstSymbolCharMappingFromGlyphIndex(int aGlyphIndex) const {
  const TCmapEncodingTableEntry* e = Exists(3, 0);
  const int32_t c = e ? e->CmapEncodingSubTable.GlyphsFirstMapping(aGlyphIndex) : -1;
  // Symbol characters lose their 0xF000 base: 0xF041 gives 0x41. Lower values, the -1 for a
  // missing record among them, pass unchanged.
  return c >= 0xF000 ? c - 0xF000 : c;
}

bool TCmapMappingTable::GetGlyphIndexFromCharMapping(uint16_t aPlatformID, uint16_t aEncodingID, int32_t aCharacter,
                                                     int& aGlyph) const {
  const TCmapEncodingTableEntry* e = Exists(aPlatformID, aEncodingID);
  const int g = e ? e->CmapEncodingSubTable.GetGlyphIndex(aCharacter) : -1;
  // aGlyph is also an input and must be set beforehand. With aGlyph 10, a mapping to glyph 7 gives
  // false and leaves 10, so calls over several pairs with one variable end with the highest glyph.
  if (g < 0 || g < aGlyph) return false;
  aGlyph = g;
  return true;
}

void TCmapMappingTable::GetMinMaxIndexValues(int32_t& aFirst, int32_t& aLast, int32_t& aFirstGlyph,
                                             int32_t& aLastGlyph) const {
  aFirst = aLast = 0;
  aFirstGlyph = aLastGlyph = -1;
  const TCmapEncodingTableEntry* bmp = Exists(3, 0);
  if (!bmp) bmp = Exists(3, 1);
  // The subtable's method takes the last glyph before the first, the reverse of this method's
  // order. All four are int32_t, so the compiler would not notice a swap.
  if (bmp) bmp->CmapEncodingSubTable.GetMinMaxIndexValues(aFirst, aLast, aLastGlyph, aFirstGlyph);
  if (const TCmapEncodingTableEntry* full = Exists(3, 10))
    full->CmapEncodingSubTable.GetMinMaxIndexValues(aFirst, aLast, aLastGlyph, aFirstGlyph);
}

void TCmapMappingTable::ChangePlatform(uint16_t aPlatformID, uint16_t aSourceEncodingID, uint16_t aTargetEncodingID) {
  // Removal comes first so that source and target may be the same pair; Add would otherwise refuse
  // the repeated one.
  Remove(aPlatformID, aSourceEncodingID);
  TCmapEncodingSubTable* target = AddNewPlatform(aPlatformID, aTargetEncodingID, 4);
  const TCmapEncodingTableEntry* mac = Exists(1, 0);
  // Without a (1,0) record the new subtable stays in the list, empty.
  if (!target || !mac) return;
  for (const auto& m : mac->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Items()) {
    const int32_t u = MacRomanCodeToUnicode(m.Character);
    if (m.GlyphIndex == 0 || u < 0) continue;
    // Encoding 0 stores the Macintosh code itself in the symbol range, so 0x80 becomes 0xF080;
    // other encodings store its Unicode value, here U+00C4.
    target->AddCharacterToGlyphIndexMappings(m.GlyphIndex, aTargetEncodingID == 0 ? m.Character + 0xF000 : u);
  }
}

void TCmapMappingTable::CopyFromMacintoshRomanToSymbol() {
  TCmapEncodingTableEntry* symbol = Exists(3, 0);
  const TCmapEncodingTableEntry* mac = Exists(1, 0);
  // Both records must exist before anything is cleared, or the symbol mappings would be lost with
  // nothing to replace them.
  if (!symbol || !mac) return;
  TCmapEncodingSubTable& target = symbol->CmapEncodingSubTable;
  target.CharacterToGlyphIndexMappings().Clear();
  target.SetSubTableFormat(4);
  for (const auto& m : mac->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Items())
    if (m.GlyphIndex != 0 && MacRomanCodeToUnicode(m.Character) >= 0)
      target.AddCharacterToGlyphIndexMappings(m.GlyphIndex, m.Character + 0xF000);
}

// Writes, for each record from last to first, a Word count and then four bytes per character. No
// pair is stored, so LoadGlyphMappingsFromStream must meet the same records in the same order.
void TCmapMappingTable::SaveGlyphMappingsToStream(TStream& aStream, int aGlyphIndex) const {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    std::vector<int32_t> characters;
    for (const auto& m : (*it)->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Items())
      if (m.GlyphIndex == aGlyphIndex) characters.push_back(m.Character);
    // Count and loop share one limit, so that the reader stays in step: 70,000 characters are
    // written as 65,535.
    WriteBigEndianWord(aStream, static_cast<uint16_t>(std::min<size_t>(characters.size(), 0xFFFF)));
    for (size_t i = 0; i < characters.size() && i < 0xFFFF; ++i) WriteBigEndianInteger(aStream, characters[i]);
  }
}

// Adds to the mappings already there. The glyph index comes from the caller, not the stream, so
// the characters can be given to another glyph than the one saved.
void TCmapMappingTable::LoadGlyphMappingsFromStream(TStream& aStream, int aGlyphIndex) {
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
    const int count = ReadBigEndianWord(aStream);
    for (int i = 0; i < count; ++i)
      (*it)->CmapEncodingSubTable.AddCharacterToGlyphIndexMappings(static_cast<uint16_t>(aGlyphIndex),
                                                                  ReadBigEndianInteger(aStream));
  }
}

// Each character is written with its platform and encoding, eight bytes in all, so the reader need
// not have the same records in the same order.
void TCmapMappingTable::SaveToOtherFontGlyphMappingsToStream(TStream& aStream, int aGlyphIndex) const {
  std::vector<std::pair<const TCmapEncodingTableEntry*, int32_t>> all;
  for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
    for (const auto& m : (*it)->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Items())
      if (m.GlyphIndex == aGlyphIndex) all.emplace_back(it->get(), m.Character);
  if (all.size() > 0xFFFF) all.resize(0xFFFF);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(all.size()));
  for (const auto& [entry, c] : all) {
    WriteBigEndianWord(aStream, entry->PlatFormID);
    WriteBigEndianWord(aStream, entry->PlatformSpecificEncodingID);
    WriteBigEndianInteger(aStream, c);
  }
}

// --- the table

TTableCmap::TTableCmap(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("cmap")); }

void TTableCmap::LoadFromStream(TStream& aStream) {
  TCmapMappingTable records;
  uint16_t version = 0;
  // Offsets in the records count from here, not from the start of the stream, while the end of the
  // stream serves as the end of the table.
  const int64_t start = aStream.Position();
  // An unknown glyph count (0) may be as high as glyph indexes go.
  const int64_t glyphs = FInitialNumGlyphs != 0 ? FInitialNumGlyphs : 0xFFFF;
  // A 1,000-byte table with 500 glyphs gets 65,536 + 4,000 + 256,000 = 325,536 units; the ceiling
  // is 4,456,448.
  int64_t budget = std::min(kMaxTableMappings, kMappingAllowance + kMappingsPerGlyph * glyphs +
                                                 kMappingsPerByte * std::max<int64_t>(aStream.Size() - start, 0));
  // Each offset's subtable as decoded, before any code page conversion:
  // records that share an offset copy it, which spends the budget too.
  std::map<int64_t, TCmapEncodingSubTable> decoded;
  ReadTableData(fTableTag, [&] {
    version = ReadBigEndianWord(aStream);
    const int count = ReadBigEndianWord(aStream);
    if (aStream.Remaining() < 8 * static_cast<int64_t>(count)) TStream::RaiseReadError();
    for (int i = 0; i < count; ++i) {
      // Decoding the previous subtable moved the stream, so each record's position is worked out
      // anew.
      aStream.SetPosition(start + 4 + 8 * static_cast<int64_t>(i));
      const uint16_t platform = ReadBigEndianWord(aStream), encoding = ReadBigEndianWord(aStream);
      const int64_t offset = ReadBigEndianCardinal(aStream);
      // The sum is 64-bit, so a large 32-bit offset cannot wrap around. An offset exactly at the
      // end is refused too, as no byte would follow it.
      if (start + offset >= aStream.Size()) TStream::RaiseReadError();
      TCmapEncodingSubTable* sub = records.Add(platform, encoding);
      // A repeated pair is passed over before its subtable is decoded, so it spends none of the
      // budget.
      if (!sub) continue;
      if (const auto known = decoded.find(offset); known != decoded.end()) {
        *sub = known->second;
        const int64_t entries = sub->EntryCount();
        if (entries > budget) {
          ReportFontWarningFmt("[cmap] the subtable of PID %d PSEID %d is shared beyond the table's size; its rest is ignored.",
                               {platform, encoding});
          sub->Truncate(budget);
        }
        // With 100 units left and 250 entries, the copy was cut to 100 and the budget ends at 0,
        // never below.
        budget -= std::min(entries, budget);
      } else {
        aStream.SetPosition(start + offset);
        sub->LoadFromStream(aStream, FInitialNumGlyphs, budget);
        // Stored before the code page conversion and the language reset below, so each record
        // sharing the offset goes through both according to its own pair.
        decoded.emplace(offset, *sub);
      }
      if (const int32_t codePage = RecordCodePage(platform, encoding)) {
        // Each code once: a subtable may map one code many times.
        std::vector<int32_t> unicode(0x10000, kNotConverted);
        ConvertCharacters(*sub, [&](int32_t c) {
          // Dropping codes outside 16 bits also keeps the index within the 0x10000 elements of the
          // vector.
          if (c < 0 || c > 0xFFFF) return -1;
          int32_t& u = unicode[static_cast<size_t>(c)];
          if (u == kNotConverted) u = CodePageCharToUnicode(c, codePage);
          return u;
        });
      }
      // Only platform 1 uses the language field, and there encoding 0 must have 0 as well. A (1,1)
      // subtable with language 12 keeps it.
      if (sub->SubTableLanguage() != 0 && platform != 1) {
        ReportFontWarningFmt("cmap. A non-mac subtable has a non-zero language value. PID %d PSEID %d LV %d",
                             {platform, encoding, static_cast<int64_t>(sub->SubTableLanguage())});
        sub->SetSubTableLanguage(0);
      } else if (sub->SubTableLanguage() != 0 && encoding == 0) {
        ReportFontWarningFmt("cmap. The Macintosh Roman subtable has a non-zero language value. PID %d PSEID %d LV %d",
                             {platform, encoding, static_cast<int64_t>(sub->SubTableLanguage())});
        sub->SetSubTableLanguage(0);
      }
    }
  });
  // An error raised while reading skips these lines, so the glyph count stays set along with the
  // old records and version.
  FInitialNumGlyphs = 0;
  fMappingTable.Clear();
  fMappingTable.fEntries = std::move(records.fEntries);
  FTableVersionNumber = version;
}

// Offsets precede the subtables in the file but depend on their sizes, so all subtables are first
// written to memory, then placed, and only then copied out after the records.
void TTableCmap::SaveToStream(TStream& aStream) const {
  struct TOut {
    uint16_t Platform, Encoding;
    TMemoryStream Bytes;
    uint32_t Offset = 0;
    bool Kept = true;
  };
  std::vector<std::unique_ptr<TOut>> out;
  const bool hasFull = fMappingTable.Exists(3, 10) != nullptr;
  std::unique_ptr<TCmapEncodingSubTable> full;  // for format 4 mappings that do not fit
  for (const auto& e : fMappingTable.fEntries) {
    const int32_t codePage = RecordCodePage(e->PlatFormID, e->PlatformSpecificEncodingID);
    // The first overflowing subtable becomes the one source of the added record. Macintosh and
    // code page records do not qualify, as the characters they write are not Unicode.
    if (!hasFull && !full && !codePage && e->CmapEncodingSubTable.SubTableFormat() == 4 &&
        (e->PlatFormID == 0 || e->PlatFormID == 3)) {
      // Format4Overflows is not const, so a copy is asked, which can then become the format 12
      // subtable.
      auto all = std::make_unique<TCmapEncodingSubTable>(e->CmapEncodingSubTable);
      if (all->Format4Overflows()) {
        full = std::move(all);
        full->SetSubTableFormat(12);
      }
    }
    TCmapEncodingSubTable copy;
    // The conversion below works on this copy, so the record in memory keeps its Unicode
    // characters.
    copy.Assign(e->CmapEncodingSubTable);
    if (codePage) {
      ConvertCharacters(copy, [&](int32_t c) {
        const int32_t code = UnicodeToCodePageChar(c, codePage);
        // A '?' for any other character is the converter's replacement, meaning that the code page
        // lacks it. Dropping it keeps such characters from all landing on code 63; a real '?'
        // stays.
        return code == '?' && c != '?' ? -1 : code;
      });
    }
    auto record = std::make_unique<TOut>();
    record->Platform = e->PlatFormID;
    record->Encoding = e->PlatformSpecificEncodingID;
    copy.SaveToStream(record->Bytes);
    out.push_back(std::move(record));
  }
  if (full) {
    auto record = std::make_unique<TOut>();
    record->Platform = 3;
    record->Encoding = 10;
    full->SaveToStream(record->Bytes);
    // Records stand in ascending platform and encoding order, so the added one goes before the
    // first higher pair; after (0,3) and (3,1) it comes last.
    const auto at = std::find_if(out.begin(), out.end(), [](const auto& r) {
      return r->Platform > 3 || (r->Platform == 3 && r->Encoding > 10);
    });
    out.insert(at, std::move(record));
  }
  // Computed after the extra record has been inserted, since every record moves the first subtable
  // by eight bytes: three records put it at 28.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    TOut& r = *out[i];
    r.Offset = offset;
    // Looks for an earlier subtable with the same bytes. Three records with 100 bytes, the same
    // 100 bytes and 60 others get the offsets 28, 28 and 128.
    for (size_t j = 0; j < i; ++j) {
      TOut& earlier = *out[j];
      if (earlier.Kept && earlier.Bytes.Size() == r.Bytes.Size() &&
          std::equal(r.Bytes.Memory(), r.Bytes.Memory() + r.Bytes.Size(), earlier.Bytes.Memory())) {
        r.Offset = earlier.Offset;
        r.Kept = false;
        break;
      }
    }
    // Advances for exactly the buffers the last loop writes, in the same order and without
    // padding; the two must change together.
    if (r.Kept) offset += static_cast<uint32_t>(r.Bytes.Size());
  }
  WriteBigEndianWord(aStream, FTableVersionNumber);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(out.size()));
  for (const auto& r : out) {
    WriteBigEndianWord(aStream, r->Platform);
    WriteBigEndianWord(aStream, r->Encoding);
    WriteBigEndianCardinal(aStream, r->Offset);
  }
  for (const auto& r : out)
    if (r->Kept) aStream.WriteBuffer(r->Bytes.Memory(), static_cast<size_t>(r->Bytes.Size()));
}

bool TTableCmap::IsEmpty() const {
  // Although const, this destroys empty records, so a subtable just returned by AddNewPlatform
  // must be filled before this is called, or its pointer dangles.
  fMappingTable.RemoveEmptyEncodingTables();
  return fMappingTable.Count() == 0;
}

TEncodingEntryRecord TTableCmap::GetEncodingEntry(int aIndex) const {
  // An index out of range throws std::out_of_range from the vector's at().
  const TCmapEncodingTableEntry* e = fMappingTable.Get(aIndex);
  return {e->PlatFormID, e->PlatformSpecificEncodingID};
}

// The table keeps ownership of the subtable; removing its record ends the pointer's use.
TCmapEncodingSubTable* TTableCmap::GetCmapEncodingSubTable(uint16_t aPlatformID, uint16_t aEncodingID) const {
  TCmapEncodingTableEntry* e = fMappingTable.Exists(aPlatformID, aEncodingID);
  return e ? &e->CmapEncodingSubTable : nullptr;
}

void TTableCmap::AddCharacterEx(uint16_t aGlyphIndex, int32_t aCodepoint, bool aIsUnicodeFont) {
  int32_t mac;
  if (aIsUnicodeFont) {
    // These control codes keep their own value as the Macintosh code and bypass the converter.
    mac = (aCodepoint == 0 || aCodepoint == 8 || aCodepoint == 9 || aCodepoint == 13 || aCodepoint == 29)
              ? aCodepoint
              : UnicodeToMacRomanCode(aCodepoint);
  } else {
    // A symbol font's 0xF041 becomes code 0x41; characters outside 0xF000 to 0xF0FF give -1 and
    // stay out of the platform 1 records.
    mac = aCodepoint >= 0xF000 && aCodepoint <= 0xF0FF ? aCodepoint - 0xF000 : -1;
  }
  for (const auto& e : fMappingTable.fEntries) {
    TCmapEncodingSubTable& sub = e->CmapEncodingSubTable;
    if (e->PlatFormID == 1) {
      // Code 240 is mapped to glyph 0, whatever glyph was passed in.
      if (mac >= 0) sub.AddCharacterToGlyphIndexMappings(mac == 240 ? 0 : aGlyphIndex, mac);
    } else if (!IsExcludedCodePoint(aCodepoint) && (aCodepoint <= 0xFFFF || sub.SupportsSupplementaryPlanes())) {
      // Above U+FFFF only formats 12 and 13 take the character: U+1F600 enters a format 12 record
      // but not a format 4 one.
      sub.AddCharacterToGlyphIndexMappings(aGlyphIndex, aCodepoint);
    }
  }
}

int TTableCmap::Lookup(uint16_t aPlatformID, uint16_t aEncodingID, int32_t aCharacter) const {
  const TCmapEncodingSubTable* sub = GetCmapEncodingSubTable(aPlatformID, aEncodingID);
  return sub ? sub->GetGlyphIndex(aCharacter) : -1;
}

int TTableCmap::GetGlyphIndexFromMacCharMapping(int32_t aCode) const { return Lookup(1, 0, aCode); }

// There is no fallback between the two records: a character up to U+FFFF gives -1 when only (3,10)
// maps it.
int TTableCmap::GetGlyphIndexFromUnicodeCharMapping(int32_t aCodePoint) const {
  return Lookup(3, aCodePoint > 0xFFFF ? 10 : 1, aCodePoint);
}

// Expects the code without its base, so 0x41 looks up 0xF041; a character already in that range
// would be shifted twice.
int TTableCmap::GetGlyphIndexFromSymbolCharMapping(int32_t aCode) const { return Lookup(3, 0, aCode + 0xF000); }

int TTableCmap::GetGlyphIndexFromAdobeStandardEncodingVector(int32_t aCode) const {
  const int32_t unicode = AdobeStandardEncodingToUnicode(aCode);
  if (unicode < 0) return -1;
  const int glyph = GetGlyphIndexFromUnicodeCharMapping(unicode);
  // Glyph 0 counts as found, so the Macintosh record is tried only when (3,1) has no mapping. Code
  // 0xE1 is first sought as U+00C6, then as Macintosh code 0xAE.
  if (glyph >= 0) return glyph;
  const int32_t mac = UnicodeToMacRomanCode(unicode);
  return mac < 0 ? -1 : GetGlyphIndexFromMacCharMapping(mac);
}

}  // namespace vf
