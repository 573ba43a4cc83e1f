/*
 * Writes a font in three steps that must keep their order: the offset table with empty records,
 * then each table with its record, then the checksum adjustment over the finished bytes. The
 * running offset passes from one WriteSfntTable call to the next, and aHeadAdjustPos carries the
 * place of the head field to the last step, with 0 meaning none. Checksums are taken from the
 * stream itself, so it must be readable as well as writable.
 */
#include "sfnt/sfntwriter.h"

#include <vector>

#include "fontdata/streamprimitives.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "sfnt/fonttables.h"
#include "sfnt/metrictables.h"

namespace vf {

void WriteSfntOffsetTable(TStream& aStream, int64_t aFontStart, uint32_t aVersion, int aNumTables) {
  uint16_t searchRange = 0, entrySelector = 0, rangeShift = 0;
  // For 10 tables of 16 bytes each the values are 128, 3 and 32: 8 is the largest power of two
  // that fits, and 160 - 128 remains.
  CalcBinarySearchHeader(aNumTables, 16, searchRange, entrySelector, rangeShift);
  aStream.SetPosition(aFontStart);
  WriteBigEndianCardinal(aStream, aVersion);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(aNumTables));
  WriteBigEndianWord(aStream, searchRange);
  WriteBigEndianWord(aStream, entrySelector);
  WriteBigEndianWord(aStream, rangeShift);
  // Reserves the record area, so table data can follow before offsets and checksums are known.
  const std::vector<uint8_t> records(16 * static_cast<size_t>(aNumTables), 0);
  if (!records.empty()) aStream.WriteBuffer(records.data(), records.size());
}

int64_t WriteSfntTable(TStream& aStream, int64_t aFontStart, const TPreferredTableOffsetOrderItem& aItem,
                       int64_t aOffset, int64_t& aHeadAdjustPos, uint32_t* aChecksum) {
  TFontTable& table = *aItem.FontTable;
  aStream.SetPosition(aOffset);
  if (table.TableTag() == TTag("head")) {
    // The adjustment is summed as 0 and patched in at the end.
    if (auto* head = dynamic_cast<TTableHead*>(&table)) head->fCheckSumAdjustment = 0;
    aHeadAdjustPos = aOffset + 8;
  }
  table.SaveToStream(aStream);
  const int64_t length = aStream.Position() - aOffset;
  // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
  const int64_t padded = (length + 3) & ~int64_t{3};
  if (length > 0xFFFFFFFFll || aOffset + padded - aFontStart > 0xFFFFFFFFll)
    throw FontException("The table " + table.TableTag().ToString() + " is too large for a font file.");
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  if (padded > length) aStream.WriteBuffer(kZeros, static_cast<size_t>(padded - length));
  if (table.TableTag() == TTag("head") && length < 12) {
    // A raw head too short to hold the field gets no adjustment.
    aHeadAdjustPos = 0;
  }
  const uint32_t checksum = CalcTableChecksum(aStream, aOffset, padded);
  if (aChecksum) *aChecksum = checksum;
  // Records go by OffsetTableIndex and not by writing order, so the directory stays in tag order.
  // Index 3 lands 60 bytes after the font start.
  aStream.SetPosition(aFontStart + 12 + 16 * int64_t{aItem.OffsetTableIndex});
  WriteTag(aStream, table.TableTag());
  WriteBigEndianCardinal(aStream, checksum);
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(aOffset - aFontStart));
  // The record holds the length without padding, although the checksum covers the padding.
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(length));
  return aOffset + padded;
}

uint32_t WriteSfntChecksumAdjustment(TStream& aStream, TFontTables& aTables, int64_t aFontStart, int64_t aFontEnd,
                                     int64_t aHeadAdjustPos) {
  // Needs the records complete and the head field still 0, as both are part of the sum.
  const uint32_t sum = CalcTableChecksum(aStream, aFontStart, aFontEnd - aFontStart);
  // Unsigned arithmetic wraps as intended: a sum of 0xC0000000 gives 0xF1B0AFBA.
  const uint32_t adjustment = kSfntChecksumMagic - sum;
  if (auto* head = dynamic_cast<TTableHead*>(aTables.TableByName(TTag("head")))) head->fCheckSumAdjustment = adjustment;
  aStream.SetPosition(aHeadAdjustPos);
  WriteBigEndianCardinal(aStream, adjustment);
  aStream.SetPosition(aFontEnd);
  return adjustment;
}

void WriteSfntFont(TStream& aStream, TFontTables& aTables, uint32_t aVersion) {
  const int64_t start = aStream.Position();
  const int count = aTables.Count();
  WriteSfntOffsetTable(aStream, start, aVersion, count);
  int64_t offset = start + 12 + 16 * int64_t{count};
  int64_t headAdjustPos = 0;
  const TPreferredTableOffsetOrder& order = aTables.PreferredTableOffsetOrder();
  for (int k = 0; k < order.Count(); ++k) offset = WriteSfntTable(aStream, start, order.Get(k), offset, headAdjustPos);
  if (headAdjustPos != 0 && count > 0) WriteSfntChecksumAdjustment(aStream, aTables, start, offset, headAdjustPos);
  // WriteSfntTable leaves the stream inside the directory, so the end position is set here even
  // when no adjustment was written.
  aStream.SetPosition(offset);
}

}  // namespace vf
