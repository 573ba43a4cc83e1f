// The variation header kinds beside the glyph outline's (tuplevariations.h)
// and their lists: a glyph's advance width, the font-wide metrics, the
// extended metrics, a GPOS value record and a glyph's anchors. Each header is
// a region with the deltas that apply in it; Apply adds the deltas, weighted
// by the region's scalar at a location, to running sums, which the
// interpolators then add to the default's values.
#pragma once

#include <cstdint>

#include "fontdata/anchors.h"
#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "fontdata/numericlists.h"
#include "variation/varheaderlist.h"

namespace vf {

class TBaseGlyphLayer;
class TMetricsExtended;
class TVariationMetrics;

namespace varheaders {

// A weight this small leaves every value as it is.
inline bool Contributes(double aScalar) { return std::fabs(aScalar) > 0.0001; }

}  // namespace varheaders

// The delta of a glyph's advance width.
class TTupleVariationHeaderAdvanceWidth : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  std::string ClassName() const override { return "TTupleVariationHeaderAdvanceWidth"; }
  bool Useless() const override { return fDeltaAdvanceWidth == 0; }
  int32_t DeltaAdvanceWidth() const { return fDeltaAdvanceWidth; }
  void SetDeltaAdvanceWidth(int32_t aValue) { fDeltaAdvanceWidth = aValue; }
  // Adds the weighted delta to the layer's advance width.
  void Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;

private:
  int32_t fDeltaAdvanceWidth = 0;
};

// One delta per MVAR value tag, in the order of TVariationMetrics::Tags().
class TFontMetricsHeader : public TVarIntegerHeader {
public:
  TFontMetricsHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                     const TVariationAxes* aVariationAxes);
  std::string ClassName() const override { return "TFontMetricsHeader"; }
  int32_t Delta(int aIndex) const { return fDeltas[aIndex]; }
  // aMasterPeak's values minus aMasterDefault's.
  void BuildDeltas(const TVariationMetrics& aMasterDefault, const TVariationMetrics& aMasterPeak);
  // Adds the weighted deltas (single precision) to aSums, one per tag.
  void Apply(TSingleList& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

// Ascender, descender, line gap and italic angle.
class TFontMetricsExHeader : public TVarSingleHeader {
public:
  static constexpr int kDeltaCount = 4;
  TFontMetricsExHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                       const TVariationAxes* aVariationAxes);
  std::string ClassName() const override { return "TFontMetricsExHeader"; }
  // aMasterPeak minus aMasterDefault: the three integers as singles, then the angle.
  void BuildDeltas(const TMetricsExtended& aMasterDefault, const TMetricsExtended& aMasterPeak);
  void Apply(TSingleList& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

// X placement, Y placement, X advance, Y advance.
class TGPOSValueHeader : public TVarIntegerHeader {
public:
  static constexpr int kDeltaCount = 4;
  TGPOSValueHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple, const TVarTuple& aEndTuple,
                   const TVariationAxes* aVariationAxes);
  std::string ClassName() const override { return "TGPOSValueHeader"; }
  // The delta of a device field (X/Y placement, X/Y advance); 0 for any other.
  int32_t GetSingleValue(TValueFormat aValueFormat) const;
  // aMasterPeak's four fields minus aMasterDefault's.
  void BuildDeltas(const TOTGPOSValue& aMasterDefault, const TOTGPOSValue& aMasterPeak);
  void Apply(TSingleList& aDoubleList, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

// One X/Y delta per anchor index of the default anchor layer.
class TAnchorVariationHeaderEx : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  std::string ClassName() const override { return "TAnchorVariationHeaderEx"; }
  bool Useless() const override;
  // The delta of one anchor index; an index beyond the deltas raises.
  TCoordinatePoint GetSingleDelta(int aComponentIndex) const;
  // One delta per anchor index of aMasterDefault: where both lists hold an
  // existing anchor, aMasterPeak's minus aMasterDefault's; (0, 0) elsewhere.
  void BuildDeltas(const TOTGPOSAnchorList& aMasterDefault, const TOTGPOSAnchorList& aMasterPeak);
  // Adds the weighted deltas to aCombinedDeltas, which grows to hold them.
  void Apply(TCoordinatePointList& aCombinedDeltas, const TVarTuple& aTuple, bool aAllowExtrapolation) const;

  TCoordinatePointList fDeltas;
};

class TTupleVariationHeadersAdvanceWidth : public TObjectVarHeaderList<TTupleVariationHeaderAdvanceWidth> {
public:
  using TObjectVarHeaderList::TObjectVarHeaderList;
  std::string ClassName() const override { return "TTupleVariationHeadersAdvanceWidth"; }
  double DeltaDeviation(int b, int a, double s) const override;
};

class TFontMetricsHeaders : public TObjectVarIntegerHeaderList<TFontMetricsHeader> {
public:
  using TObjectVarIntegerHeaderList::TObjectVarIntegerHeaderList;
  std::string ClassName() const override { return "TFontMetricsHeaders"; }
};

class TFontMetricsExHeaders : public TObjectVarSingleHeaderList<TFontMetricsExHeader> {
public:
  using TObjectVarSingleHeaderList::TObjectVarSingleHeaderList;
  std::string ClassName() const override { return "TFontMetricsExHeaders"; }
};

class TGPOSValueHeaders : public TObjectVarIntegerHeaderList<TGPOSValueHeader> {
public:
  using TObjectVarIntegerHeaderList::TObjectVarIntegerHeaderList;
  std::string ClassName() const override { return "TGPOSValueHeaders"; }
};

class TAnchorVariationHeadersEx : public TObjectVarHeaderList<TAnchorVariationHeaderEx> {
public:
  using TObjectVarHeaderList::TObjectVarHeaderList;
  std::string ClassName() const override { return "TAnchorVariationHeadersEx"; }
  // Every anchor: the larger of the X and Y differences.
  double DeltaDeviation(int b, int a, double s) const override;
};

}  // namespace vf
