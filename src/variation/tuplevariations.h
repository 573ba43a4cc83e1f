// Glyph tuple variations: the outline variations of one glyph as a list of
// tuple variation headers, each a region with one X/Y delta per delta
// position of the glyph. Delta positions, in this order: every point of every
// contour of the default master's outline, then every component, then four
// phantom points (1st X: horizontal offset, 2nd X: advance width, 3rd Y:
// vertical offset, 4th Y: advance height).
//
// Font form (GlyphVariationData, big-endian, coordinates F2Dot14):
//   tupleVariationCount  uint16  bit 15: shared point numbers; bits 0-11: tuples
//   dataOffset           uint16  from the start of the record to the data
//   per tuple            variationDataSize uint16, tupleIndex uint16 (bit 15:
//                        embedded peak, bit 14: intermediate region, bit 13:
//                        private points, bits 0-11: shared tuple index), then
//                        the peak and the intermediate start and end tuples
//   data                 shared point numbers (bit 15), then each tuple's data
//                        (private points, packed X deltas, packed Y deltas)
//
// Reading trusts nothing: counts are checked against the bytes that remain,
// every tuple's data is read inside its declared size and the next one starts
// at that boundary, and point numbers or shared-tuple indexes beyond their
// lists are argument-out-of-range errors. Writing refuses what the 16-bit
// fields and 12-bit counts cannot carry instead of wrapping it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/numericlists.h"
#include "variation/packeddeltas.h"
#include "variation/varheaderlist.h"

namespace vf {

class TBaseGlyphLayer;
class TContour;
class TFontMaster;
class TGlyphLayers;
class TOutlineBase;
class TStream;
class TVarTuples;
class TVariationAxes;

// One delta position's delta: known (explicit or inferred) or not.
struct TVarDelta {
  bool available = false;
  TCoordinatePoint delta;

  // Adds to the delta.
  void ProcessDelta(double aDiffX, double aDiffY) {
    delta.X += aDiffX;
    delta.Y += aDiffY;
    available = true;
  }
  void ProcessInferredDelta(double aDiffX, double aDiffY) {
    delta = {aDiffX, aDiffY};
    available = true;
  }
  bool Active() const { return delta.X != 0 || delta.Y != 0; }
  void DumpToLog() const {}
};

class TDeltaList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TVarDelta& operator[](int aIndex) { return fItems.at(static_cast<size_t>(aIndex)); }
  const TVarDelta& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }
  // aCount new deltas, none available.
  void Init(int aCount) { fItems.assign(static_cast<size_t>(aCount), TVarDelta{}); }
  void AddDelta(double aX, double aY) { fItems.push_back({true, {aX, aY}}); }
  // The active deltas among positions aIndex .. aIndex + aCount - 1.
  int Active(int aIndex, int aCount) const;
  // Every delta of the range equals the first one.
  bool Same(int aIndex, int aCount) const;
  bool Same(const TDeltaList& aOther) const;
  // The deltas as points, unavailable ones as (0, 0).
  TCoordinatePointList Points() const;
  void DumpToLog() const {}

private:
  std::vector<TVarDelta> fItems;
};

// The deltas of a component's xScale, yScale, scale01 and scale10.
struct TVarCompMatrix {
  double xScale = 0, yScale = 0, scale01 = 0, scale10 = 0;
};
using TVarCompMatrixList = std::vector<TVarCompMatrix>;

class TTupleVariationHeader : public TVarBaseHeader {
public:
  explicit TTupleVariationHeader(TGlyphLayers* aLayers);
  TTupleVariationHeader(TGlyphLayers* aLayers, const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                        const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes);
  std::string ClassName() const override { return "TTupleVariationHeader"; }
  TExceptionClass ExceptionClass() const override;

  // Every delta rounds to nothing.
  bool Useless() const override;
  bool Empty() const { return fEmpty; }
  TGlyphLayers* Layers() const { return fLayers; }

  // One TupleVariationHeader; the peak is embedded or one of aSharedTuples.
  void LoadFromStream(TStream& aStream, int aAxisCount, const TVarTuples& aSharedTuples);
  // This tuple's serialized data, exactly fVariationDataSize bytes of
  // aStream; aSharedPointNumbers serve when it has no points of its own.
  void LoadVariationData(TStream& aStream, const TPackedPointNumbers& aSharedPointNumbers);
  // The header into aStreamHeaders and the data into aStreamData; the peak
  // joins aSharedTuples.
  void SaveToStreams(TStream& aStreamHeaders, TStream& aStreamData, TVarTuples& aSharedTuples,
                     const TPackedPointNumbers& aSharedPointNumbers);
  // Adds the deltas, weighted at the layer's location, to its outline and
  // metrics; false for an incompatible header.
  bool Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;
  // Chooses the point numbers to write; may make the header empty.
  void PrepareForSave();
  // Infers the deltas of the untouched points of every contour from the
  // touched ones around them.
  void InferUntouchedDeltas();

  bool fHasPrivatePointNumbers = false;
  TPackedPointNumbers fPrivatePointNumbers;
  uint16_t fVariationDataSize = 0;  // as read, or as last written
  TDeltaList fDeltas;
  TVarCompMatrixList fTransform;  // component matrix deltas, one per component
  bool fEmpty = false;
  // Save-time point-number candidates and their sizes.
  TPackedPointNumbers fPPN0, fPPN1, fPPN2;
  int fVarSize0 = 0, fVarSize1 = 0, fVarSize2 = 0;
  int fTotalSize0 = 0, fTotalSize1 = 0, fTotalSize2 = 0, fTotalSizeMin = 0;

private:
  void ReadDeltas(TStream& aStream, const TPackedPointNumbers& aPoints);
  TGlyphLayers* fLayers;  // not owned
};

// The tuple variations of one glyph.
class TTupleVariationHeaders : public TObjectVarHeaderList<TTupleVariationHeader> {
public:
  explicit TTupleVariationHeaders(TGlyphLayers* aLayers);
  std::string ClassName() const override { return "TTupleVariationHeaders"; }
  TExceptionClass ExceptionClass() const override;

  // The largest difference over header b's positions, available or not.
  double DeltaDeviation(int b, int a, double s) const override;

  // One glyph's GlyphVariationData of a font with aAxisCount axes.
  void LoadFromStream(TStream& aStream, const TVarTuples& aSharedTuples, int aAxisCount);
  // Writes nothing when a header is incompatible or none needs writing.
  void SaveToStream(TStream& aStream, TVarTuples& aSharedTuples);

  // The default master's outline and metrics with every header applied;
  // false (outline cleared, default metrics) at the first incompatible one.
  bool InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;
  // Adds the master's layer when the glyph has none and fills it.
  void GenerateLayer(TFontMaster* aMaster);
  bool FullyCompatible() const;
  void TestInterpolator(const TVariationAxes&) const {}
  TGlyphLayers* Layers() const { return fLayers; }

private:
  int GlyphIndex() const;
  TGlyphLayers* fLayers;  // not owned
};

// One glyph's tuple variations per glyph of a font.
class TGlyphVariations {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TTupleVariationHeaders& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TTupleVariationHeaders& Add(std::unique_ptr<TTupleVariationHeaders> aItem) {
    fItems.push_back(std::move(aItem));
    return *fItems.back();
  }
  void Clear() { fItems.clear(); }

private:
  std::vector<std::unique_ptr<TTupleVariationHeaders>> fItems;
};

// The delta positions of a glyph whose default master has aOutline: its
// point count plus 4, or for a composite glyph its component count plus 4.
int TupleDeltaPositionCount(TOutlineBase& aOutline);

}  // namespace vf
