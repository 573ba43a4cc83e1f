/*
 * Reads and writes the big-endian bytes of the metric tables. Tables with a fixed layout load into
 * a copy of themselves and are assigned back after the last field, so an exception on the way
 * leaves the object as it was. hmtx, vmtx and loca take the bytes the stream still has and read
 * the rest as zeros; they need counts or formats from other tables, set before loading. Saving
 * hmtx or vmtx recounts the long entries first, so the count stored in hhea or vhea has to agree
 * with that recount.
 */
#include "sfnt/metrictables.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {

// The fold over the comma operator runs from left to right, so the order of the arguments is the
// order in the file. The cast to the field's own type gives signed fields their sign: 0xFFFE
// becomes -2 in an int16_t.
template <class... T>
void ReadWords(TStream& s, T&... aFields) {
  ((aFields = static_cast<T>(ReadBigEndianWord(s))), ...);
}
// The counterpart of ReadWords, with the same rule on argument order. Negative values go out in
// two's complement: a descender of -434 is written as 0xFE4E.
template <class... T>
void WriteWords(TStream& s, const T&... aFields) {
  (WriteBigEndianWord(s, static_cast<uint16_t>(aFields)), ...);
}

// The bytes a metrics reader may use, at most aWanted of them; missing
// values read as zeros.
std::vector<uint8_t> TakeBytes(TStream& s, int64_t aWanted) {
  // The buffer is sized by what the stream holds, not by what the counts of a table claim, and a
  // negative size becomes an empty buffer.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, std::min(s.Remaining(), aWanted))));
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}
// Both bytes have to lie in the buffer: with 5 bytes, offset 4 reads as 0 rather than as half a
// word.
uint16_t WordAt(const std::vector<uint8_t>& b, int64_t aOffset) {
  return aOffset + 2 <= static_cast<int64_t>(b.size())
             ? static_cast<uint16_t>((b[static_cast<size_t>(aOffset)] << 8) | b[static_cast<size_t>(aOffset + 1)])
             : 0;
}

// hmtx and vmtx: aLong entries of advance and bearing, then bearings alone.
template <class TMetrics, class TAdvance, class TBearing>
std::vector<TMetrics> ReadLongMetrics(TStream& s, int aCount, int aLong, TAdvance aAdvance, TBearing aBearing) {
  // With 5 glyphs and 3 long entries this asks for 4 * 3 + 2 * 2 = 16 bytes. The 64-bit products
  // keep large counts from overflowing an int.
  const auto b = TakeBytes(s, 4 * static_cast<int64_t>(aLong) + 2 * static_cast<int64_t>(std::max(0, aCount - aLong)));
  std::vector<TMetrics> list(static_cast<size_t>(std::max(aCount, 0)));
  // Declared outside the loop because it outlives the long entries: the glyphs behind them repeat
  // the last advance read.
  uint16_t advance = 0;
  for (int i = 0; i < aCount; ++i) {
    TMetrics& m = list[static_cast<size_t>(i)];
    if (i < aLong) {
      advance = WordAt(b, 4 * i);
      m.*aBearing = static_cast<int16_t>(WordAt(b, 4 * i + 2));
    } else {
      // The bare bearings start right behind the long entries: with 3 of those, glyph 4 reads at
      // 12 + 2 * 1 = 14.
      m.*aBearing = static_cast<int16_t>(WordAt(b, 4 * static_cast<int64_t>(aLong) + 2 * (i - aLong)));
    }
    m.*aAdvance = advance;
  }
  return list;
}

// Drops the advances from entry aLong on, so these have to equal the advance of entry aLong - 1 or
// they are lost. Callers ensure this by recounting with LongMetricsCount just before.
template <class TMetrics, class TAdvance, class TBearing>
void WriteLongMetrics(TStream& s, const std::vector<TMetrics>& aList, int aLong, TAdvance aAdvance, TBearing aBearing) {
  // Gathered, then written in one piece.
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * aList.size());
  const auto word = [&](uint16_t aValue) {
    bytes.push_back(static_cast<uint8_t>(aValue >> 8));
    bytes.push_back(static_cast<uint8_t>(aValue & 0xFF));
  };
  for (size_t i = 0; i < aList.size(); ++i) {
    // The first aLong entries take four bytes, advance before bearing; the later ones take two.
    if (static_cast<int>(i) < aLong) word(static_cast<uint16_t>(aList[i].*aAdvance));
    word(static_cast<uint16_t>(static_cast<int16_t>(aList[i].*aBearing)));
  }
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
}

// The long entries needed: the trailing run of equal advances collapses, but
// never below two entries.
template <class TMetrics, class TAdvance>
int LongMetricsCount(const std::vector<TMetrics>& aList, TAdvance aAdvance) {
  const int n = static_cast<int>(aList.size());
  // With no entry or one there is nothing to collapse, so the count is the list's own size.
  if (n < 2) return n;
  // Walks back to the first entry of the trailing run. That entry must stay long because it
  // supplies the advance for the rest, hence the + 1 below: 500, 600, 600, 600 gives runStart 1
  // and a count of 2, while three equal advances give runStart 0 and are raised to 2.
  int runStart = n - 1;
  while (runStart > 0 && aList[static_cast<size_t>(runStart - 1)].*aAdvance == aList.back().*aAdvance) --runStart;
  return std::max(2, runStart + 1);
}

// aWhat becomes the text of the exception; the callers pass their own method name.
void CheckIndex(int aIndex, int aCount, const char* aWhat) {
  if (aIndex < 0 || aIndex >= aCount) RaiseFontException(aWhat);
}

}  // namespace

// --- head

TTableHead::TTableHead(const TTag& aTableTag) : TFontTable(aTableTag) {
  CheckTableTag(*this, TTag("head"));
  // A new table carries the current UTC time in both dates until loading or the importer's
  // counterpart sets others.
  Created = Modified = DateTimeToLongDateTime(NowUtcDateTime());
}

void TTableHead::LoadFromStream(TStream& aStream) {
  // Starting from a copy, not from a fresh table, keeps whatever the closure doesn't read, such as
  // the table tag.
  TTableHead t(*this);
  ReadTableData(fTableTag, [&] {
    t.fVersion = ReadBigEndianCardinal(aStream);
    t.fFontRevision = ReadBigEndianCardinal(aStream);
    t.fCheckSumAdjustment = ReadBigEndianCardinal(aStream);
    t.fMagicNumber = ReadBigEndianCardinal(aStream);
    ReadWords(aStream, t.fFlags, t.fUnitsPerEm);
    t.Created = ReadBigEndianInt64(aStream);
    t.Modified = ReadBigEndianInt64(aStream);
    ReadWords(aStream, t.xMin, t.yMin, t.xMax, t.yMax, t.MacStyle, t.LowestRecPPEM, t.fFontDirectionHint,
              t.IndexToLocFormat, t.fGlyphDataFormat);
  });
  *this = t;
}

void TTableHead::SaveToStream(TStream& aStream) const {
  // The constants here replace what was loaded, so a table read with another version or magic
  // number goes out in the standard form. The checksum adjustment is written as held; it depends
  // on the whole file and is settled after all tables are written.
  WriteBigEndianCardinal(aStream, 0x00010000);
  WriteBigEndianCardinal(aStream, fFontRevision);
  WriteBigEndianCardinal(aStream, fCheckSumAdjustment);
  WriteBigEndianCardinal(aStream, 0x5F0F3CF5);
  WriteWords(aStream, fFlags, fUnitsPerEm);
  WriteBigEndianInt64(aStream, Created);
  WriteBigEndianInt64(aStream, Modified);
  WriteWords(aStream, xMin, yMin, xMax, yMax, MacStyle, LowestRecPPEM, int16_t{2}, IndexToLocFormat, int16_t{0});
}

// --- hhea and vhea

TTableHhea::TTableHhea(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("hhea")); }

// The version, the reserved words and the data format are kept as read, without a check, and
// SaveToStream writes them back unchanged.
void TTableHhea::LoadFromStream(TStream& aStream) {
  TTableHhea t(*this);
  ReadTableData(fTableTag, [&] {
    t.fVersion = ReadBigEndianCardinal(aStream);
    ReadWords(aStream, t.Ascender, t.Descender, t.LineGap, t.AdvanceWidthMax, t.MinLeftSideBearing,
              t.MinRightSideBearing, t.xMaxExtent, t.CaretSlopeRise, t.CaretSlopeRun, t.CaretOffset, t.FReserved1,
              t.FReserved2, t.FReserved3, t.FReserved4, t.FMetricDataFormat, t.NumberOfHMetrics);
  });
  *this = t;
}

// NumberOfHMetrics has to match the count that TTableHmtx::SaveToStream arrives at; otherwise a
// reader splits hmtx at the wrong entry.
void TTableHhea::SaveToStream(TStream& aStream) const {
  WriteBigEndianCardinal(aStream, fVersion);
  WriteWords(aStream, Ascender, Descender, LineGap, AdvanceWidthMax, MinLeftSideBearing, MinRightSideBearing,
             xMaxExtent, CaretSlopeRise, CaretSlopeRun, CaretOffset, FReserved1, FReserved2, FReserved3, FReserved4,
             FMetricDataFormat, NumberOfHMetrics);
}

TTableVhea::TTableVhea(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("vhea")); }

void TTableVhea::LoadFromStream(TStream& aStream) {
  TTableVhea t(*this);
  ReadTableData(fTableTag, [&] {
    // Kept as stored and written back, so a version 1.0 table is not raised to the 1.1 that new
    // tables start with.
    t.FTableVersionNumber = ReadBigEndianCardinal(aStream);
    ReadWords(aStream, t.VertTypoAscender, t.VertTypoDescender, t.VertTypoLineGap, t.advanceHeightMax,
              t.minTopSideBearing, t.minBottomSideBearing, t.yMaxExtent, t.CaretSlopeRise, t.CaretSlopeRun,
              t.CaretOffset, t.FReserved1, t.FReserved2, t.FReserved3, t.FReserved4, t.FMetricDataFormat,
              t.NumOfLongVerMetrics);
  });
  *this = t;
}

void TTableVhea::SaveToStream(TStream& aStream) const {
  WriteBigEndianCardinal(aStream, FTableVersionNumber);
  WriteWords(aStream, VertTypoAscender, VertTypoDescender, VertTypoLineGap, advanceHeightMax, minTopSideBearing,
             minBottomSideBearing, yMaxExtent, CaretSlopeRise, CaretSlopeRun, CaretOffset, FReserved1, FReserved2,
             FReserved3, FReserved4, FMetricDataFormat, NumOfLongVerMetrics);
}

// --- hmtx

TTableHmtx::TTableHmtx(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("hmtx")); }

void TTableHmtx::LoadFromStream(TStream& aStream) {
  // Without a long entry there would be no advance to repeat. The check comes before the list is
  // replaced, so the old entries survive the exception.
  if (FnumberOfHMetrics == 0 && fNumGlyphs > 0) RaiseFontException("hmtx numberOfHMetrics is zero while numGlyphs>0 !!");
  // A count in hhea above the glyph count is cut to it; the surplus entries are not read. The list
  // gets one entry per glyph even when the stream is short.
  HmtxMetricsList = ReadLongMetrics<THmtxMetrics>(aStream, fNumGlyphs, std::min(FnumberOfHMetrics, fNumGlyphs),
                                                  &THmtxMetrics::advanceWidth, &THmtxMetrics::leftSideBearing);
}

void TTableHmtx::SaveToStream(TStream& aStream) const {
  // The recount changes FnumberOfHMetrics although saving is const, so numberOfHMetrics() can
  // return another value after a save than before it.
  const_cast<TTableHmtx*>(this)->UpdateNumberOfHMetrics();
  WriteLongMetrics(aStream, HmtxMetricsList, FnumberOfHMetrics, &THmtxMetrics::advanceWidth,
                   &THmtxMetrics::leftSideBearing);
}

void TTableHmtx::UpdateNumberOfHMetrics() {
  FnumberOfHMetrics = LongMetricsCount(HmtxMetricsList, &THmtxMetrics::advanceWidth);
}

// Takes the bearing first, while the entry holds the advance first. Values out of range are
// clamped, not wrapped: a width of -5 becomes 0 and 70000 becomes 65535.
void TTableHmtx::AddHorizontalMetrics(int aLeftSideBearing, int aAdvanceWidth) {
  HmtxMetricsList.push_back({static_cast<uint16_t>(std::clamp(aAdvanceWidth, 0, 0xFFFF)),
                             static_cast<int16_t>(ClampToSmallInt(aLeftSideBearing))});
}

// An index outside the list is moved to the nearer end, so a large one appends. The glyph count
// follows, which keeps a later load in step; the long count waits for the next recount.
void TTableHmtx::Insert(int aGlyphIndex) {
  HmtxMetricsList.insert(HmtxMetricsList.begin() + std::clamp(aGlyphIndex, 0, Count()), THmtxMetrics{});
  ++fNumGlyphs;
}

// Unlike Insert this raises on an index outside the list, since there is no nearest entry that
// could be meant.
void TTableHmtx::Delete(int aGlyphIndex) {
  CheckIndex(aGlyphIndex, Count(), "Delete");
  HmtxMetricsList.erase(HmtxMetricsList.begin() + aGlyphIndex);
  --fNumGlyphs;
}

void TTableHmtx::Swap(int aIndex1, int aIndex2) {
  CheckIndex(aIndex1, Count(), "Swap");
  CheckIndex(aIndex2, Count(), "Swap");
  std::swap(HmtxMetricsList[static_cast<size_t>(aIndex1)], HmtxMetricsList[static_cast<size_t>(aIndex2)]);
}

int TTableHmtx::GetHorizontalMetricsLeftSide(int aIndex) const {
  CheckIndex(aIndex, Count(), "GetHorizontalMetricsLeftSide");
  return HmtxMetricsList[static_cast<size_t>(aIndex)].leftSideBearing;
}

void TTableHmtx::SetHorizontalMetricsLeftSide(int aIndex, int aValue) {
  CheckIndex(aIndex, Count(), "SetHorizontalMetricsLeftSide");
  HmtxMetricsList[static_cast<size_t>(aIndex)].leftSideBearing = static_cast<int16_t>(ClampToSmallInt(aValue));
}

int TTableHmtx::GetHorizontalMetricsWidth(int aIndex) const {
  CheckIndex(aIndex, Count(), "GetHorizontalMetricsWidth");
  return HmtxMetricsList[static_cast<size_t>(aIndex)].advanceWidth;
}

void TTableHmtx::SetHorizontalMetricsWidth(int aIndex, int aValue) {
  CheckIndex(aIndex, Count(), "SetHorizontalMetricsWidth");
  HmtxMetricsList[static_cast<size_t>(aIndex)].advanceWidth = static_cast<uint16_t>(std::clamp(aValue, 0, 0xFFFF));
}

// Averages over all entries, those of zero width included, and drops the fraction: 500, 0 and 601
// give 1101 / 3 = 367.
int TTableHmtx::CalculatedAvgCharWidthVersion012() const {
  if (HmtxMetricsList.empty()) return 0;
  int64_t sum = 0;
  for (const auto& m : HmtxMetricsList) sum += m.advanceWidth;
  return static_cast<int>(sum / static_cast<int64_t>(HmtxMetricsList.size()));
}

// Leaves zero widths out of both the sum and the count: 500, 0 and 601 give 1101 / 2 = 550. A list
// without any width gives 0 instead of a division by zero.
int TTableHmtx::CalculatedAvgCharWidthVersion3() const {
  int64_t sum = 0, count = 0;
  for (const auto& m : HmtxMetricsList)
    if (m.advanceWidth != 0) {
      sum += m.advanceWidth;
      ++count;
    }
  return count == 0 ? 0 : static_cast<int>(sum / count);
}

// --- vmtx

TTableVmtx::TTableVmtx(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("vmtx")); }

void TTableVmtx::LoadFromStream(TStream& aStream) {
  // The rule of hmtx: the advance heights need at least one long entry to repeat.
  if (fNumOfLongVerMetrics == 0 && fNumGlyphs > 0)
    RaiseFontException("vmtx numOfLongVerMetrics is zero while numGlyphs>0 !!");
  VmtxMetricsList = ReadLongMetrics<TVmtxMetrics>(aStream, fNumGlyphs, std::min(fNumOfLongVerMetrics, fNumGlyphs),
                                                  &TVmtxMetrics::advanceHeight, &TVmtxMetrics::topSideBearing);
}

void TTableVmtx::SaveToStream(TStream& aStream) const {
  // As in hmtx, a const save updates the stored count, which vhea's NumOfLongVerMetrics has to
  // match.
  const_cast<TTableVmtx*>(this)->UpdateNumberOfVMetrics();
  WriteLongMetrics(aStream, VmtxMetricsList, fNumOfLongVerMetrics, &TVmtxMetrics::advanceHeight,
                   &TVmtxMetrics::topSideBearing);
}

void TTableVmtx::UpdateNumberOfVMetrics() {
  fNumOfLongVerMetrics = LongMetricsCount(VmtxMetricsList, &TVmtxMetrics::advanceHeight);
}

void TTableVmtx::AddVerticalMetrics(int aTopSideBearing, int aAdvanceHeight) {
  VmtxMetricsList.push_back({static_cast<uint16_t>(std::clamp(aAdvanceHeight, 0, 0xFFFF)),
                             static_cast<int16_t>(ClampToSmallInt(aTopSideBearing))});
}

int TTableVmtx::GetVerticalMetricsTopSide(int aIndex) const {
  CheckIndex(aIndex, Count(), "GetVerticalMetricsTopSide");
  return VmtxMetricsList[static_cast<size_t>(aIndex)].topSideBearing;
}

void TTableVmtx::SetVerticalMetricsTopSide(int aIndex, int aValue) {
  CheckIndex(aIndex, Count(), "SetVerticalMetricsTopSide");
  VmtxMetricsList[static_cast<size_t>(aIndex)].topSideBearing = static_cast<int16_t>(ClampToSmallInt(aValue));
}

int TTableVmtx::GetVerticalMetricsHeight(int aIndex) const {
  CheckIndex(aIndex, Count(), "GetVerticalMetricsHeight");
  return VmtxMetricsList[static_cast<size_t>(aIndex)].advanceHeight;
}

void TTableVmtx::SetVerticalMetricsHeight(int aIndex, int aValue) {
  CheckIndex(aIndex, Count(), "SetVerticalMetricsHeight");
  VmtxMetricsList[static_cast<size_t>(aIndex)].advanceHeight = static_cast<uint16_t>(std::clamp(aValue, 0, 0xFFFF));
}

// --- loca

TTableLoca::TTableLoca(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("loca")); }

void TTableLoca::LoadFromStream(TStream& aStream) {
  // Checked before the list is cleared, so a wrong format leaves the old offsets in place.
  if (indexToLocFormat != 0 && indexToLocFormat != 1)
    RaiseFontExceptionFmt("Wrong indexToLocFormat value %d", {indexToLocFormat});
  IndexToLocationList.clear();
  if (NumGlyphs == 0) return;
  // One offset more than there are glyphs: the length of glyph i is offset i + 1 minus offset i,
  // and the last glyph needs an end too.
  const int64_t entries = int64_t{NumGlyphs} + 1;
  const bool wide = indexToLocFormat == 1;
  const auto b = TakeBytes(aStream, entries * (wide ? 4 : 2));
  IndexToLocationList.resize(static_cast<size_t>(entries));
  // Short values are stored halved, so 0x0123 stands for offset 0x0246; long values are joined
  // from two words, high word first.
  for (int64_t i = 0; i < entries; ++i)
    IndexToLocationList[static_cast<size_t>(i)].Offset =
        wide ? (static_cast<uint32_t>(WordAt(b, 4 * i)) << 16) | WordAt(b, 4 * i + 2) : 2u * WordAt(b, 2 * i);
}

void TTableLoca::SaveToStream(TStream& aStream) const {
  if (NumGlyphs == 0) RaiseFontException("Can't save loca table to stream when numglyphs is zero!");
  if (indexToLocFormat != 0 && indexToLocFormat != 1)
    RaiseFontExceptionFmt("Wrong indexToLocFormat value %d", {indexToLocFormat});
  // Entries the list lacks repeat its last offset: empty glyphs.
  const uint32_t last = IndexToLocationList.empty() ? 0 : IndexToLocationList.back().Offset;
  // Writes NumGlyphs + 1 offsets whatever the list holds; surplus entries are left out. With 3
  // glyphs and the list 0, 10, 24 the output is 0, 10, 24, 24, which makes glyph 2 empty.
  for (size_t i = 0; i <= NumGlyphs; ++i) {
    const uint32_t offset = i < IndexToLocationList.size() ? IndexToLocationList[i].Offset : last;
    if (indexToLocFormat == 1) {
      WriteBigEndianCardinal(aStream, offset);
    } else {
      // Halving would lose the low bit of an odd offset, and 0x20000 / 2 no longer fits 16 bits;
      // the largest short offset is 0x1FFFE. UpdateIndexToLocFormat applies the same test, so
      // calling it first avoids this exception.
      if (offset % 2 != 0 || offset >= 0x20000)
        RaiseFontExceptionFmt("The loca offset %d does not fit the short format", {static_cast<int64_t>(offset)});
      WriteBigEndianWord(aStream, static_cast<uint16_t>(offset / 2));
    }
  }
}

// An empty list counts as short. The head table has its own IndexToLocFormat field, which must be
// given the same value for the file to be readable.
void TTableLoca::UpdateIndexToLocFormat() {
  const bool fitsShort = std::all_of(IndexToLocationList.begin(), IndexToLocationList.end(),
                                     [](const TIndexToLocation& l) { return l.Offset % 2 == 0 && l.Offset < 0x20000; });
  indexToLocFormat = fitsShort ? 0 : 1;
}

// --- maxp

TTableMaxp::TTableMaxp(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("maxp")); }

void TTableMaxp::LoadFromStream(TStream& aStream) {
  TTableMaxp t(*this);
  ReadTableData(fTableTag, [&] {
    t.fVersion = ReadBigEndianCardinal(aStream);
    t.fNumGlyphs = ReadBigEndianWord(aStream);
    if ((t.fVersion >> 16) == 0) {
      // Assigning a default table clears limits left by an earlier load, but would also reset the
      // glyph count, so that is carried across.
      const uint16_t glyphs = t.fNumGlyphs;
      t.AssignFields(TTableMaxp());
      t.fNumGlyphs = glyphs;
    } else if ((t.fVersion >> 16) == 1) {
      ReadWords(aStream, t.maxPoints, t.maxContours, t.maxCompositePoints, t.maxCompositeContours, t.maxZones,
                t.maxTwilightPoints, t.maxStorage, t.maxFunctionDefs, t.maxInstructionDefs, t.maxStackElements,
                t.maxSizeOfInstructions, t.maxComponentElements, t.maxComponentDepth);
    }
  });
  // The limits are now in version 1.0 form, so the version says so too. A table loaded as 0.5 is
  // therefore saved as 1.0 unless fVersion is set again.
  t.fVersion = 0x00010000;
  *this = t;
}

void TTableMaxp::SaveToStream(TStream& aStream) const {
  // Refused before the first byte is written. Version 0.5 ends after the glyph count, at 6 bytes;
  // version 1.0 adds thirteen limits and takes 32.
  if (fVersion != 0x00005000 && fVersion != 0x00010000)
    RaiseFontExceptionFmt("Unknown maxp table version (%d,%d)", {fVersion >> 16, fVersion & 0xFFFF});
  WriteBigEndianCardinal(aStream, fVersion);
  WriteBigEndianWord(aStream, fNumGlyphs);
  if (fVersion == 0x00005000) return;
  WriteWords(aStream, maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones, maxTwilightPoints,
             maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements, maxSizeOfInstructions,
             maxComponentElements, maxComponentDepth);
}

void TTableMaxp::AssignFields(const TTableMaxp& aTable) { *this = aTable; }  // one tag, maxp

}  // namespace vf
