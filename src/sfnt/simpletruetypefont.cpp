/*
 * Reads an sfnt directory, copies the bytes of each table into its own memory stream, and writes
 * the list back as a font with new offsets. Loading fills local objects first and moves them into
 * the font at the end. Between loading and saving, callers edit or sort the table list, whose
 * order decides the layout of the output. Saving also updates the stored offsets, lengths and
 * search fields, so it changes the object.
 */
#include "sfnt/simpletruetypefont.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "fontdata/streamprimitives.h"
#include "platform/files.h"

namespace vf {

// --- TTrueTypeTableInfoList

TTrueTypeTableInfo& TTrueTypeTableInfoList::Add() {
  // The list owns its items through pointers, so a reference returned here stays valid while the
  // list grows or is sorted, until Clear or the list's end.
  fItems.push_back(std::make_unique<TTrueTypeTableInfo>(++fLastId));
  return *fItems.back();
}

void TTrueTypeTableInfoList::Clear() {
  fItems.clear();
  // Numbering restarts, so the next table added gets number 1 again.
  fLastId = 0;
}

TTrueTypeTableInfo* TTrueTypeTableInfoList::GetTableByTag(const TTag& aTag) const {
  const uint32_t tag = aTag.ToCardinal();
  for (const auto& t : fItems)
    if (t->Entry.Tag == tag) return t.get();
  return nullptr;
}

// Brings back the order of creation after another sort, which for a loaded font is the order of
// its directory.
void TTrueTypeTableInfoList::SortByIndex() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->fId < b->fId; });
}

void TTrueTypeTableInfoList::SortByOffset() {
  // Stable, so tables that share an offset, such as empty ones, keep their relative order.
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->Entry.Offset < b->Entry.Offset; });
}

void TTrueTypeTableInfoList::SortByWOFF2Order() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->Entry.Tag < b->Entry.Tag; });
}

// --- TSimpleTrueTypeFont

uint32_t TSimpleTrueTypeFont::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "SimpleTrueTypeFont");
}

bool TSimpleTrueTypeFont::LoadFromStream(TStream& aStream) {
  const int64_t size = aStream.Size();
  if (size < 12) RaiseError("Not a valid TrueTypeFont");
  aStream.SetPosition(0);
  TTrueTypeFontHeader header;
  header.SFNTVersion = ReadBigEndianCardinal(aStream);
  header.numTables = ReadBigEndianWord(aStream);
  header.searchRange = ReadBigEndianWord(aStream);
  header.entrySelector = ReadBigEndianWord(aStream);
  header.rangeShift = ReadBigEndianWord(aStream);
  // Checked before any record is read: 10 tables need 12 + 160 = 172 bytes. The sum is 64-bit, as
  // is the one for each table below.
  if (12 + 16 * int64_t{header.numTables} > size) RaiseError("The font's table directory is cut short.");
  TTrueTypeTableInfoList tables;
  for (int i = 0; i < header.numTables; ++i) {
    TTrueTypeTableInfo& t = tables.Add();
    t.Entry.Tag = ReadBigEndianCardinal(aStream);
    t.Entry.CheckSum = ReadBigEndianCardinal(aStream);
    t.Entry.Offset = ReadBigEndianCardinal(aStream);
    t.Entry.Length = ReadBigEndianCardinal(aStream);
    if (int64_t{t.Entry.Offset} + t.Entry.Length > size)
      RaiseError("The table %s lies outside the font.", {t.TableTag().ToString()});
  }
  // A second pass, because copying table data moves the stream away from the directory.
  for (int i = 0; i < tables.Count(); ++i) {
    TTrueTypeTableInfo& t = tables[i];
    if (t.Entry.Length == 0) continue;
    aStream.SetPosition(t.Entry.Offset);
    t.fStream.CopyFrom(aStream, t.Entry.Length);  // in blocks of up to 1 MiB
    // Rewound so that the next reader starts at the table's first byte.
    t.fStream.SetPosition(0);
  }
  // Reached only when everything was read; a load that raises leaves the previous font in place.
  fTables = std::move(tables);
  fHeader = header;
  fSize = size;
  return true;
}

bool TSimpleTrueTypeFont::LoadFromFile(const std::string& aFileName) {
  TMemoryStream bytes;
  bytes.LoadFromFile(aFileName);
  return LoadFromStream(bytes);
}

// Saving writes this count as it stands and does not take it from the list, so set it again after
// adding tables.
void TSimpleTrueTypeFont::SetHeaderFields(uint32_t aSFNTVersion, uint16_t aNumTables) {
  fHeader.SFNTVersion = aSFNTVersion;
  fHeader.numTables = aNumTables;
}

void TSimpleTrueTypeFont::SaveToStream(TStream& aStream) {
  const int count = fTables.Count();
  if (count > 0xFFFF) RaiseError("Too many tables for one font: %d", {count});
  // For 10 tables the largest power of two is 8, giving a search range of 128, a selector of 3 and
  // a shift of 32.
  CalcBinarySearchHeader(count, 16, fHeader.searchRange, fHeader.entrySelector, fHeader.rangeShift);
  aStream.SetPosition(0);
  WriteBigEndianCardinal(aStream, fHeader.SFNTVersion);
  WriteBigEndianWord(aStream, fHeader.numTables);
  WriteBigEndianWord(aStream, fHeader.searchRange);
  WriteBigEndianWord(aStream, fHeader.entrySelector);
  WriteBigEndianWord(aStream, fHeader.rangeShift);
  // Reserves room for the directory, whose offsets are known only once the tables are written.
  const std::vector<uint8_t> records(16 * static_cast<size_t>(count), 0);
  if (!records.empty()) aStream.WriteBuffer(records.data(), records.size());
  for (int i = 0; i < count; ++i) {
    TTrueTypeTableInfo& t = fTables[i];
    const int64_t offset = aStream.Position();
    const int64_t length = t.fStream.Size();
    // Must come before the casts below, which would cut a larger value to 32 bits.
    if (offset + length > 0xFFFFFFFFLL) RaiseError("The font is too large for the sfnt format.");
    if (length > 0) aStream.CopyFrom(t.fStream, 0);
    t.fStream.SetPosition(0);
    PadStreamToAlignment(aStream, 4);
    t.Entry.Offset = static_cast<uint32_t>(offset);
    // The length leaves out the padding: a 10-byte table at 44 is recorded as 10, and the next one
    // starts at 56.
    t.Entry.Length = static_cast<uint32_t>(length);
  }
  const int64_t end = aStream.Position();
  // Back to the first record, just after the 12 header bytes, to overwrite the zeros.
  aStream.SetPosition(12);
  for (int i = 0; i < count; ++i) {
    const TTrueTypeTableEntry& e = fTables[i].Entry;
    WriteBigEndianCardinal(aStream, e.Tag);
    WriteBigEndianCardinal(aStream, e.CheckSum);
    WriteBigEndianCardinal(aStream, e.Offset);
    WriteBigEndianCardinal(aStream, e.Length);
  }
  aStream.SetPosition(end);
  // A target that was longer before is cut, so no old bytes follow the font.
  if (aStream.Size() > end) aStream.SetSize(end);
}

void TSimpleTrueTypeFont::SaveToFile(const std::string& aFileName) {
  // The font is complete in memory before the file is touched, so an error while building it
  // leaves the old file alone.
  TMemoryStream bytes;
  SaveToStream(bytes);
  WriteFileReplacing(aFileName,
                     std::string_view(reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size())));
}

}  // namespace vf
