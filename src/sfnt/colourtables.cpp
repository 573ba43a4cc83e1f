/*
 * Parses and writes the binary form of the COLR and CPAL tables. Both loaders note the stream
 * position at entry, as the offsets in the header count from the table's start, and fill a
 * temporary table that replaces the object's contents only at the end. The writers place the
 * arrays directly behind the header and compute the offsets anew, except for COLR version 1, which
 * goes out as the bytes that came in.
 */
#include "sfnt/colourtables.h"

#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {
// Raises a read error unless aCount records of aSize bytes lie at aOffset.
void CheckRecords(TStream& s, int64_t aStart, int64_t aOffset, int64_t aCount, int aSize) {
  // With 64-bit operands, a 32-bit offset plus the size of the records cannot wrap. A count of
  // zero with offset 0 passes, so an absent array is accepted.
  if (aOffset < 0 || aStart + aOffset + aCount * aSize > s.Size()) TStream::RaiseReadError();
}
}  // namespace

// --- COLR

TTableCOLR::TTableCOLR(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("COLR")); }

void TTableCOLR::Clear() {
  BaseGlyphs.clear();
  GlyphLayers.clear();
  fVersion1Data.clear();
}

void TTableCOLR::LoadFromStream(TStream& aStream) {
  // Work goes into a copy, so an exception that leaves ReadTableData keeps this table as it was.
  TTableCOLR t(*this);
  t.Clear();
  const int64_t start = aStream.Position();
  ReadTableData(fTableTag, [&] {
    t.FVersion = ReadBigEndianWord(aStream);
    if (t.FVersion > 1) RaiseFontExceptionFmt("Unknown COLR table version (%d)", {t.FVersion});
    const int bases = ReadBigEndianWord(aStream);
    const int64_t baseOffset = ReadBigEndianCardinal(aStream), layerOffset = ReadBigEndianCardinal(aStream);
    const int layers = ReadBigEndianWord(aStream);
    CheckRecords(aStream, start, baseOffset, bases, 6);
    CheckRecords(aStream, start, layerOffset, layers, 4);
    aStream.SetPosition(start + baseOffset);
    t.BaseGlyphs.resize(static_cast<size_t>(bases));
    for (auto& b : t.BaseGlyphs) {
      b.GlyphIndex = ReadBigEndianWord(aStream);
      b.FirstLayerIndex = ReadBigEndianWord(aStream);
      b.NumLayers = ReadBigEndianWord(aStream);
    }
    aStream.SetPosition(start + layerOffset);
    t.GlyphLayers.resize(static_cast<size_t>(layers));
    for (auto& l : t.GlyphLayers) {
      l.GlyphIndex = ReadBigEndianWord(aStream);
      l.PaletteIndex = ReadBigEndianWord(aStream);
    }
    if (t.FVersion == 1) {
      ReportFontWarningFmt("COLR version 1: its paint data is kept as raw bytes", {});
      // The version 0 records have been read by now, so the position goes back to the start to
      // take the table whole. Everything up to the stream's end is kept, so the stream must end
      // where the table does.
      aStream.SetPosition(start);
      t.fVersion1Data.resize(static_cast<size_t>(aStream.Remaining()));
      aStream.ReadBuffer(t.fVersion1Data.data(), t.fVersion1Data.size());
    }
  });
  *this = t;
}

void TTableCOLR::SaveToStream(TStream& aStream) const {
  // Only the raw bytes count here: changes made to BaseGlyphs or GlyphLayers of a version 1 table
  // are not written.
  if (FVersion == 1) {
    aStream.WriteBuffer(fVersion1Data.data(), fVersion1Data.size());
    return;
  }
  if (FVersion != 0) return;
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(BaseGlyphs.size()));
  WriteBigEndianCardinal(aStream, 14);
  // The header takes 14 bytes and each base record 6, so with 2 base glyphs the layers start at
  // 26.
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(14 + 6 * BaseGlyphs.size()));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(GlyphLayers.size()));
  for (const auto& b : BaseGlyphs) {
    WriteBigEndianWord(aStream, b.GlyphIndex);
    WriteBigEndianWord(aStream, b.FirstLayerIndex);
    WriteBigEndianWord(aStream, b.NumLayers);
  }
  for (const auto& l : GlyphLayers) {
    WriteBigEndianWord(aStream, l.GlyphIndex);
    WriteBigEndianWord(aStream, l.PaletteIndex);
  }
}

// --- CPAL

TTableCPAL::TTableCPAL(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("CPAL")); }

void TTableCPAL::Clear() {
  Palettes.clear();
  Colors.clear();
}

void TTableCPAL::LoadFromStream(TStream& aStream) {
  TTableCPAL t(*this);
  t.Clear();
  const int64_t start = aStream.Position();
  ReadTableData(fTableTag, [&] {
    t.FVersion = ReadBigEndianWord(aStream);
    if (t.FVersion > 1) RaiseFontExceptionFmt("Unknown CPAL table version (%d)", {t.FVersion});
    t.NumPaletteEntries = ReadBigEndianWord(aStream);
    const int palettes = ReadBigEndianWord(aStream), colors = ReadBigEndianWord(aStream);
    const int64_t colorOffset = ReadBigEndianCardinal(aStream);
    // This leaves only the lambda: the assignment below still runs, and the table ends up with its
    // version and entry count but no palettes or colours.
    if (t.NumPaletteEntries == 0 || palettes == 0 || colors == 0) return;
    CheckRecords(aStream, start, 12, palettes, 2);
    CheckRecords(aStream, start, colorOffset, colors, 4);
    t.Palettes.resize(static_cast<size_t>(palettes));
    // No seek is needed, as the start indexes follow the 12 header bytes just read.
    for (auto& p : t.Palettes) p.FirstColorIndex = ReadBigEndianWord(aStream);
    aStream.SetPosition(start + colorOffset);
    t.Colors.resize(static_cast<size_t>(colors));
    // The bytes 10 20 30 FF (blue, green, red, alpha) become 0xFF302010.
    for (auto& c : t.Colors) c.Color = ReadCardinal(aStream);  // the four bytes, little-endian
  });
  *this = t;
}

void TTableCPAL::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, 0);
  WriteBigEndianWord(aStream, NumPaletteEntries);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Palettes.size()));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Colors.size()));
  // The colours follow the 2-byte start indexes: with 2 palettes they begin at 12 + 4 = 16.
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(12 + 2 * Palettes.size()));
  for (const auto& p : Palettes) WriteBigEndianWord(aStream, p.FirstColorIndex);
  for (const auto& c : Colors) WriteCardinal(aStream, c.Color);
}

}  // namespace vf
