// Writing the sfnt container: the offset table with its binary-search values,
// the table records in the list's tag order, the table data in the list's
// preferred order, each table on a multiple of 4 with zero padding, the
// record checksums over the padded data, and head.checkSumAdjustment, which
// makes the whole font sum to 0xB1B0AFBA. Positions are relative to the
// stream position where the font starts.
#pragma once

#include <cstdint>

namespace vf {

class TFontTables;
class TStream;
struct TPreferredTableOffsetOrderItem;

inline constexpr uint32_t kSfntChecksumMagic = 0xB1B0AFBA;

// Writes the 12-byte offset table at aFontStart followed by zeroed room for
// aNumTables records.
void WriteSfntOffsetTable(TStream& aStream, int64_t aFontStart, uint32_t aVersion, int aNumTables);

// Writes the table of aItem at aOffset, pads it and fills in its record;
// gives the offset after the padding, and the record's checksum in
// aChecksum when asked. For head, the adjustment field is written as 0 and
// its position kept in aHeadAdjustPos. Raises when the table or the font
// outgrows the 32-bit fields.
int64_t WriteSfntTable(TStream& aStream, int64_t aFontStart, const TPreferredTableOffsetOrderItem& aItem,
                       int64_t aOffset, int64_t& aHeadAdjustPos, uint32_t* aChecksum = nullptr);

// Sums the font from aFontStart to aFontEnd and writes the adjustment at
// aHeadAdjustPos (also into the head table object of aTables, when there is
// one); gives the adjustment.
uint32_t WriteSfntChecksumAdjustment(TStream& aStream, TFontTables& aTables, int64_t aFontStart, int64_t aFontEnd,
                                     int64_t aHeadAdjustPos);

// The whole font in the tables' current preferred order; the stream is left
// after the last table. Without a head table there is no adjustment.
void WriteSfntFont(TStream& aStream, TFontTables& aTables, uint32_t aVersion);

}  // namespace vf
