// The metric tables head, hhea, vhea, hmtx, vmtx, loca and maxp: their fields
// in file order, their defaults and their big-endian byte forms. Tables that
// are cut short raise FontException and keep their fields, except hmtx, vmtx
// and loca, whose missing values read as zeros. The exchange with the font
// model lives with the importer and exporter.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fonttable.h"

namespace vf {

class TTableHead : public TFontTable {
public:
  explicit TTableHead(const TTag& aTableTag = TTag("head"));
  // Every field as stored; the version and magic number are not checked.
  void LoadFromStream(TStream& aStream) override;
  // Writes version 1.0, the magic number, direction hint 2 and glyph data
  // format 0 whatever the fields hold.
  void SaveToStream(TStream& aStream) const override;

  uint32_t fVersion = 0x00010000;       // 16.16
  uint32_t fFontRevision = 0x00010000;  // 16.16
  uint32_t fCheckSumAdjustment = 0;
  uint32_t fMagicNumber = 0x5F0F3CF5;
  uint16_t fFlags = 3;
  uint16_t fUnitsPerEm = 2048;
  int64_t Created = 0, Modified = 0;  // seconds since 1904-01-01
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t MacStyle = 0;
  uint16_t LowestRecPPEM = 7;
  int16_t fFontDirectionHint = 2;
  int16_t IndexToLocFormat = 0;
  int16_t fGlyphDataFormat = 0;
};

// hhea and vhea share one layout: a version, three line metrics, the largest
// advance, the extreme bearings and extent, the caret, four reserved words,
// the metric data format and the long-metrics count.
class TTableHhea : public TFontTable {
public:
  explicit TTableHhea(const TTag& aTableTag = TTag("hhea"));
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  uint32_t fVersion = 0x00010000;
  int16_t Ascender = 1854, Descender = -434, LineGap = 67;
  uint16_t AdvanceWidthMax = 0;
  int16_t MinLeftSideBearing = 0, MinRightSideBearing = 0, xMaxExtent = 0;
  int16_t CaretSlopeRise = 1, CaretSlopeRun = 0, CaretOffset = 0;
  int16_t FReserved1 = 0, FReserved2 = 0, FReserved3 = 0, FReserved4 = 0;
  int16_t FMetricDataFormat = 0;
  uint16_t NumberOfHMetrics = 0;
};

class TTableVhea : public TFontTable {
public:
  explicit TTableVhea(const TTag& aTableTag = TTag("vhea"));
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  uint32_t FTableVersionNumber = 0x00011000;
  int16_t VertTypoAscender = 1854, VertTypoDescender = -434, VertTypoLineGap = 67;
  uint16_t advanceHeightMax = 0;
  int16_t minTopSideBearing = 0, minBottomSideBearing = 0, yMaxExtent = 0;
  int16_t CaretSlopeRise = 1, CaretSlopeRun = 0, CaretOffset = 0;
  int16_t FReserved1 = 0, FReserved2 = 0, FReserved3 = 0, FReserved4 = 0;
  int16_t FMetricDataFormat = 0;
  uint16_t NumOfLongVerMetrics = 0;
};

// One entry per glyph; the first numberOfHMetrics entries are stored whole,
// the others as side bearings that repeat the last stored advance.
class TTableHmtx : public TFontTable {
public:
  explicit TTableHmtx(const TTag& aTableTag = TTag("hmtx"));
  // Needs the glyph count (maxp) and numberOfHMetrics (hhea) set first.
  void LoadFromStream(TStream& aStream) override;
  // Writes after recounting the long entries.
  void SaveToStream(TStream& aStream) const override;

  void InitializeNumGlyphs(int aValue) { fNumGlyphs = aValue; }
  int numberOfHMetrics() const { return FnumberOfHMetrics; }
  void SetNumberOfHMetrics(int aValue) { FnumberOfHMetrics = aValue; }
  bool AllowRepeatLastWidth() const { return fAllowRepeatLastWidth; }
  void SetAllowRepeatLastWidth(bool aValue) { fAllowRepeatLastWidth = aValue; }

  void Add(const THmtxMetrics& aMetrics) { HmtxMetricsList.push_back(aMetrics); }
  void AddHorizontalMetrics(int aLeftSideBearing, int aAdvanceWidth);
  void Insert(int aGlyphIndex);
  void Delete(int aGlyphIndex);
  void Swap(int aIndex1, int aIndex2);
  void Clear() { HmtxMetricsList.clear(); }
  int Count() const { return static_cast<int>(HmtxMetricsList.size()); }
  int GetHorizontalMetricsLeftSide(int aIndex) const;
  void SetHorizontalMetricsLeftSide(int aIndex, int aValue);
  int GetHorizontalMetricsWidth(int aIndex) const;
  void SetHorizontalMetricsWidth(int aIndex, int aValue);  // negative widths become 0
  void UpdateNumberOfHMetrics();
  int CalculatedAvgCharWidthVersion012() const;
  int CalculatedAvgCharWidthVersion3() const;

  std::vector<THmtxMetrics> HmtxMetricsList;

private:
  int FnumberOfHMetrics = 0;
  int fNumGlyphs = 0;
  bool fAllowRepeatLastWidth = true;
};

class TTableVmtx : public TFontTable {
public:
  explicit TTableVmtx(const TTag& aTableTag = TTag("vmtx"));
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  void InitializeNumGlyphs(int aValue) { fNumGlyphs = aValue; }
  int NumOfLongVerMetrics() const { return fNumOfLongVerMetrics; }
  void SetNumOfLongVerMetrics(int aValue) { fNumOfLongVerMetrics = aValue; }

  void AddVerticalMetrics(int aTopSideBearing, int aAdvanceHeight);
  void Clear() { VmtxMetricsList.clear(); }
  int Count() const { return static_cast<int>(VmtxMetricsList.size()); }
  int GetVerticalMetricsTopSide(int aIndex) const;
  void SetVerticalMetricsTopSide(int aIndex, int aValue);
  int GetVerticalMetricsHeight(int aIndex) const;
  void SetVerticalMetricsHeight(int aIndex, int aValue);  // negative heights become 0
  void UpdateNumberOfVMetrics();

  std::vector<TVmtxMetrics> VmtxMetricsList;

private:
  int fNumOfLongVerMetrics = 0;
  int fNumGlyphs = 0;
};

// Glyph count + 1 offsets into glyf, short (0: halved 16-bit values) or long (1).
class TTableLoca : public TFontTable {
public:
  explicit TTableLoca(const TTag& aTableTag = TTag("loca"));
  // Needs indexToLocFormat (head) and NumGlyphs set first; offsets past the
  // end of the data read as 0.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  void AddOffset(uint32_t aOffset) { IndexToLocationList.push_back({aOffset}); }
  const TIndexToLocation& Get(int aIndex) const { return IndexToLocationList.at(static_cast<size_t>(aIndex)); }
  int Count() const { return static_cast<int>(IndexToLocationList.size()); }
  void Clear() { IndexToLocationList.clear(); }
  // Short when every offset is even and below 0x20000, else long.
  void UpdateIndexToLocFormat();

  std::vector<TIndexToLocation> IndexToLocationList;
  int16_t indexToLocFormat = 0;
  uint16_t NumGlyphs = 0;
};

class TTableMaxp : public TFontTable {
public:
  explicit TTableMaxp(const TTag& aTableTag = TTag("maxp"));
  // Version 0.5 reads as version 1.0 with zero limits.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  // Copies the version and the fourteen 16-bit fields.
  void AssignFields(const TTableMaxp& aTable);

  uint32_t fVersion = 0x00010000;
  uint16_t fNumGlyphs = 0;
  uint16_t maxPoints = 0, maxContours = 0, maxCompositePoints = 0, maxCompositeContours = 0, maxZones = 0,
           maxTwilightPoints = 0, maxStorage = 0, maxFunctionDefs = 0, maxInstructionDefs = 0, maxStackElements = 0,
           maxSizeOfInstructions = 0, maxComponentElements = 0, maxComponentDepth = 0;
};

}  // namespace vf
