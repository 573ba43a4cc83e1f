// The optical metrics engine: rasterizes the glyphs of one layer at 200
// pixels per em, keeps each glyph's left and right side profiles (the first
// and last ink pixel of every raster row), and finds for a pair of glyphs by
// bisection the offset at which the white between the first glyph's right
// profile and the second glyph's left profile reaches the glyph spacing
// factor. Rasters are cached per glyph and pairs per glyph pair; neither
// follows changes of the font (Clear does).
//
// Over many pairs the engine turns optical distances into side bearings for
// whole character sets, equalizes the digits for tabular figures, and tells
// whether two glyphs behave alike on one side, which puts them into one
// kerning class.
//
// An engine serves one font and one layer, on one thread at a time; a
// drawing engine must be installed (platform/drawing.h). Callers that
// measure kerning get theirs from FontTools().NewOpticalMetrics; the pair
// lookups are virtual, so that a stand-in can answer them from a table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "platform/drawing.h"
#include "tools/fonttools.h"

namespace vf {

class TFontContainer;
class TBaseLayer;
class TBaseLayerInstance;
class TGlyphClass;
class TGlyphContainer;

// A font the engine cannot measure (units per em of 0, a raster too large).
class EOpticalMetricsError : public Exception { using Exception::Exception; };

using TProgressEvent = std::function<void(void* aSender, const std::string& aAction, double aProgress)>;
using TCheckTerminatedEvent = std::function<void(void* aSender, bool& aDoTerminate)>;

struct TRasterPoint {
  int32_t X = 0;  // column
  int32_t Y = 0;  // row, 0 at the top
};

struct TCloseByInfo {
  bool Found = false;
  TRasterPoint Coordinate;  // the nearest edge pixel of the other glyph
  double Distance = 0;      // pixels
  double Angle = 0;         // not filled
};

class TEdgeInfo {
public:
  TRasterPoint Coordinate;
  TCloseByInfo CloseBy;

  void Reset() { CloseBy.Found = false; }
  // Keeps aOther when nothing is kept yet or aDistance is strictly smaller.
  void ProcessMatch(const TEdgeInfo& aOther, double aDistance);
  bool FoundBetween(double aMinDist, double aMaxDist) const {
    return CloseBy.Found && aMinDist <= CloseBy.Distance && CloseBy.Distance < aMaxDist;
  }
};

using TSideCoordinateList = std::vector<TEdgeInfo>;

// The bounds of a run of consecutive profile edges, for skipping the run in
// a nearest-edge search.
struct TEdgeBlock {
  size_t First = 0, Last = 0;  // edge indexes, inclusive
  int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};
using TEdgeBlockList = std::vector<TEdgeBlock>;

struct TPairMetrics {
  bool Found = false;
  int32_t KernValue = 0;
  uint32_t Counter = 0;         // not filled
  uint32_t IterationCount = 0;  // not filled
};

// The profiles of one glyph.
class TCharacterRaster {
public:
  TCharacterRaster(int32_t aGlyphIndex, int32_t aUnitsPerEm);

  int32_t GlyphIndex() const { return fGlyphIndex; }
  int32_t UnitsPerEm() const { return fUnitsPerEm; }
  int32_t ActualHeight() const { return fActualHeight; }
  int32_t CharWidth() const { return fCharWidth; }
  double OutlineWidth() const { return fOutlineWidth; }
  double Symmetric() const { return fSymmetric; }
  const TSideCoordinateList& SideCoordinatesLeft() const { return fSideCoordinatesLeft; }
  const TSideCoordinateList& SideCoordinatesRight() const { return fSideCoordinatesRight; }

  void Clear();
  // Draws the glyph's layer at aLayer into aBitmap (aHeight rows, aScaleFactor
  // pixels per unit), then Build.
  void PrepareOutline(TFontContainer& aFontContainer, const TBaseLayer* aLayer, TBitmap& aBitmap, int32_t aHeight,
                      double aScaleFactor);
  // Takes the size, scans the profiles and scores the symmetry.
  void Build(const TBitmap& aBitmap);
  // Self is the left glyph, aChar the right one.
  TPairMetrics CalculateOpticalDistance(TCharacterRaster& aChar, double aScaleFactor, double aFaultFactor1);

private:
  struct TMeasure {
    bool Found = false;
    double Value = 0;
  };
  TMeasure MeasureAt(TCharacterRaster& aChar, double aScaleFactor, double aGap);

  int32_t fGlyphIndex;
  int32_t fUnitsPerEm;
  int32_t fActualHeight = 0;
  int32_t fCharWidth = 0;
  double fOutlineWidth = 0;
  double fSymmetric = 0;
  std::vector<int32_t> fExtremesLeft, fExtremesRight;
  TSideCoordinateList fSideCoordinatesLeft;
  TSideCoordinateList fSideCoordinatesRight;
  TEdgeBlockList fBlocksLeft, fBlocksRight;
};

struct TKernPair {
  bool Found = false;
  int32_t CodePointLeft = 0;
  int32_t CodePointRight = 0;
  int32_t GlyphIndexLeft = -1;
  int32_t GlyphIndexRight = -1;
  int32_t Value = 0;  // the optical distance in font units; 0 when not found
};

// Code points in the order they were added, repeats allowed.
class TCharList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  int32_t operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  void Add(int32_t aCodePoint) { fItems.push_back(aCodePoint); }
  void Clear() { fItems.clear(); }
  // Appends aStart to aEnd inclusive; nothing when aEnd < aStart.
  void AddRange(int32_t aStart, int32_t aEnd);
  // The list becomes aStart to aEnd.
  void NewRange(int32_t aStart, int32_t aEnd);
  std::vector<int32_t>::const_iterator begin() const { return fItems.begin(); }
  std::vector<int32_t>::const_iterator end() const { return fItems.end(); }

private:
  std::vector<int32_t> fItems;
};

class TOpticalMetrics {
public:
  static constexpr int32_t kRasterHeight = 400;

  // Raises EOpticalMetricsError for a font whose units per em are not positive.
  TOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer);
  virtual ~TOpticalMetrics();
  TOpticalMetrics(const TOpticalMetrics&) = delete;
  TOpticalMetrics& operator=(const TOpticalMetrics&) = delete;

  TFontContainer& FontContainer() const { return fFontContainer; }
  // The layer every raster and metrics lookup uses.
  const TBaseLayer* Layer() const;
  // Empties the raster and the pair caches.
  virtual void Clear();
  // Ensures a raster for the glyph; nothing for -1 or a cached one. An index
  // outside the font raises the glyph list's range error.
  void BuildChar(int32_t aGlyphIndex);
  // The cached raster of the glyph, or nullptr.
  TCharacterRaster* RasterOf(int32_t aGlyphIndex) const;
  // The cached or newly measured pair; never nullptr, owned by the engine.
  virtual TKernPair* KernValueOfGlyphIndexes(int32_t aGlyphIndex1, int32_t aGlyphIndex2, int32_t aUnicodeValue1,
                                             int32_t aUnicodeValue2);
  // nullptr when a code point has no glyph (or, with UseBaseGlyphMetrics, a
  // glyph has no layer for the engine's layer).
  virtual TKernPair* KernValueOfChars(int32_t aUnicodeValue1, int32_t aUnicodeValue2);

  // --- bearings over character sets. The lists are walked in order; before
  // each pair the progress event gets "Analyzing character: %s" (the
  // character whose bearing is computed) and a progress from aProgressStart
  // to aProgressEnd, and the check-terminated event may stop the operation
  // (the bearings set so far stay). Only found pairs count.
  // Half the mean distance over all pairs left by right, truncated; 0 when
  // none counts or the operation was stopped.
  int32_t CalcAvgRSBByKernMetrics(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                  const TCharList& aCharsRight, double aProgressStart, double aProgressEnd);
  // The left bearing of each character X of aCharsRight from the pairs (L, X)
  // over aCharsLeft: their mean without the outliers, less aAvgRSB; in whole
  // numbers, or (the Freq forms) in real numbers rounded at the end.
  void CalcLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft, const TCharList& aCharsRight,
               int32_t aAvgRSB, double aProgressStart, double aProgressEnd);
  void CalcFreqLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                   const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart, double aProgressEnd);
  // The mirror image: the right bearing of each X of aCharsLeft from the
  // pairs (X, R) over aCharsRight, less aAvgLSB.
  void CalcRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft, const TCharList& aCharsRight,
               int32_t aAvgLSB, double aProgressStart, double aProgressEnd);
  void CalcFreqRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                   const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart, double aProgressEnd);
  // The truncated mean bearing of the listed code points that have an
  // entry; 0 when none has.
  static int32_t CalcAvgLSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsRight);
  static int32_t CalcAvgRSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft);
  // Gives the digits 0 to 9 of the list one advance: their mean, or 0.9 of
  // the widest when the mean is not above that.
  void CalculateTabularFigures(TCharMetricsObjectList& aCharMetricsList);

  // --- similar glyphs, for kerning classes
  // Whether the two glyphs behave alike on their right side (as the left
  // glyph of a pair): both have a layer on the engine's layer (and, with
  // aRequireSameBearings, equal right bearings), their first code points
  // share a general category, and over the pairs (glyph, c) for c of
  // aChars found for both, no two values differ by more than 2.5 % of the
  // em and the differences spread less than 1 % of the em about their mean.
  bool IsSimilarGlyphLeft(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                          bool aRequireSameBearings);
  // The mirror image: the pairs (c, glyph), and equal left bearings.
  bool IsSimilarGlyphRight(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                           bool aRequireSameBearings);
  // The first class whose primary (first) glyph is similar to aGlyph, or
  // nullptr; also nullptr once the check-terminated event asks to stop,
  // which it is asked before each class.
  TGlyphClass* FindMatchingGlyphClassLeft(const std::vector<TGlyphClass*>& aGlyphClasses, TGlyphContainer* aGlyph,
                                          const TCharList& aChars, bool aRequireSameBearings);
  TGlyphClass* FindMatchingGlyphClassRight(const std::vector<TGlyphClass*>& aGlyphClasses, TGlyphContainer* aGlyph,
                                           const TCharList& aChars, bool aRequireSameBearings);

  int32_t RasterHeight() const { return fBitmapHeight; }
  // Always 400 rows at 200 pixels per em; the caches are kept.
  void SetRasterHeight(int32_t aValue);
  double ScaleFactor() const { return fScaleFactor; }
  double UpemPerc() const { return fUpemPerc; }
  void SetUpemPerc(double aValue);
  double MarginPerc() const { return fMarginPerc; }
  void SetMarginPerc(double aValue);
  double FaultFactor1() const { return fFaultFactor1; }
  void SetFaultFactor1(double aValue);
  double FaultFactor2() const { return fFaultFactor2; }
  void SetFaultFactor2(double aValue);
  int32_t Figures() const { return fFigures; }
  void SetFigures(int32_t aValue) { fFigures = aValue; }
  bool UseBaseGlyphMetrics() const { return fUseBaseGlyphMetrics; }
  void SetUseBaseGlyphMetrics(bool aValue) { fUseBaseGlyphMetrics = aValue; }
  bool ExcludeLowerUpper() const { return fExcludeLowerUpper; }
  void SetExcludeLowerUpper(bool aValue) { fExcludeLowerUpper = aValue; }
  bool ExcludeLowerLower() const { return fExcludeLowerLower; }
  void SetExcludeLowerLower(bool aValue) { fExcludeLowerLower = aValue; }
  int32_t TrimValue() const { return fTrimValue; }
  void SetTrimValue(int32_t aValue) { fTrimValue = aValue; }
  const TProgressEvent& ProgressEvent() const { return fProgressEvent; }
  void SetProgressEvent(TProgressEvent aValue) { fProgressEvent = std::move(aValue); }
  const TCheckTerminatedEvent& CheckTerminatedEvent() const { return fCheckTerminatedEvent; }
  void SetCheckTerminatedEvent(TCheckTerminatedEvent aValue) { fCheckTerminatedEvent = std::move(aValue); }
  int32_t PairCount() const { return static_cast<int32_t>(fKerningPairs.size()); }
  int32_t RasterCount() const { return static_cast<int32_t>(fCharacterRasterObjectList.size()); }

private:
  void ClearPairs();
  // Whether the check-terminated event asks the operation to stop.
  bool StopRequested() const;
  static uint64_t PairKey(int32_t aGlyphIndex1, int32_t aGlyphIndex2) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(aGlyphIndex1)) << 32) | static_cast<uint32_t>(aGlyphIndex2);
  }
  // Reports the pair about to be measured; false when the operation stops.
  bool ContinueWith(int32_t aCodePoint, double aProgress);
  // The counted values of the pairs (aOuter, inner) for aLeftOfPair, else
  // (inner, aOuter); false when the operation was stopped.
  bool PairValues(int32_t aOuter, const TCharList& aInner, bool aOuterIsLeft, int aOuterIndex, int aOuterCount,
                  double aProgressStart, double aProgressEnd, std::vector<int32_t>& aValues);
  template <class TMean>
  void CalcBearings(TCharMetricsObjectList& aCharMetricsList, const TCharList& aOuter, const TCharList& aInner,
                    bool aOuterIsLeft, int32_t aAverage, double aProgressStart, double aProgressEnd, TMean aMean);
  bool IsSimilarGlyph(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                      bool aRequireSameBearings, bool aLeft);
  TGlyphClass* FindMatchingGlyphClass(const std::vector<TGlyphClass*>& aGlyphClasses, TGlyphContainer* aGlyph,
                                      const TCharList& aChars, bool aRequireSameBearings, bool aLeft);
  TKernPair* CachedPair(int32_t aGlyphIndex1, int32_t aGlyphIndex2) const;

  TFontContainer& fFontContainer;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  std::vector<std::unique_ptr<TKernPair>> fKerningPairs;
  // The pairs and the rasters by glyph indexes.
  std::unordered_map<uint64_t, TKernPair*> fPairIndex;
  std::unordered_map<int32_t, TCharacterRaster*> fRasterIndex;
  int32_t fBitmapHeight = kRasterHeight;
  double fScaleFactor = 0;
  double fUpemPerc = 0.27;
  double fMarginPerc = 0.08;
  double fFaultFactor1 = 0.0;
  double fFaultFactor2 = 0.3;
  TProgressEvent fProgressEvent;
  TCheckTerminatedEvent fCheckTerminatedEvent;
  int32_t fFigures = 0;
  bool fUseBaseGlyphMetrics = false;
  bool fExcludeLowerUpper = false;
  int32_t fTrimValue = 0;
  bool fExcludeLowerLower = false;
  std::vector<std::unique_ptr<TCharacterRaster>> fCharacterRasterObjectList;
  TBitmap fBitmap;
};

}  // namespace vf
