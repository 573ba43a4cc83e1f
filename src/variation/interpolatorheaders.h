// The variation headers that the interpolators build for the values of a
// master other than outline points: a glyph's advance width, the font-wide
// metrics (one integer per MVAR value tag) and the extended metrics
// (ascender, descender, line gap, italic angle) and a GPOS value (X and Y
// placement, X and Y advance). Each list interpolates its
// item at any location from the default object and the headers' deltas.
//
// Interpolated values are summed per delta index in single precision, from
// headers whose weight at the location exceeds 0.0001, and rounded once at
// the end (halves to even), except the italic angle, which stays unrounded.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/gposvalues.h"
#include "variation/varheaderlist.h"
#include "variation/variationmetrics.h"

namespace vf {

class TBaseGlyphLayer;
class TGlyphLayers;

namespace varheaders {

// A header takes part at a location when its weight there exceeds this.
constexpr double kScalarThreshold = 0.0001;

}  // namespace varheaders

class TTupleVariationHeaderAdvanceWidth : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  int32_t DeltaAdvanceWidth() const { return fDeltaAdvanceWidth; }
  bool Useless() const override { return fDeltaAdvanceWidth == 0; }
  // Adds the weighted delta to the layer's advance width.
  void Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;

  int32_t fDeltaAdvanceWidth = 0;
};

// The default is the default master layer of the glyph's layers.
class TTupleVariationHeadersAdvanceWidth : public TObjectVarHeaderList<TTupleVariationHeaderAdvanceWidth> {
public:
  explicit TTupleVariationHeadersAdvanceWidth(TGlyphLayers& aLayers);
  double DeltaDeviation(int b, int a, double s) const override;
  // The layer's outline is cleared and its metrics become the default
  // master layer's, whose advance width the headers then change.
  void InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;

private:
  TGlyphLayers& fLayers;
};

// One delta per MVAR value tag, in the order of TVariationMetrics::Tags.
class TFontMetricsHeader : public TVarIntegerHeader {
public:
  using TVarIntegerHeader::TVarIntegerHeader;
  int32_t Delta(int aIndex) const { return fDeltas[aIndex]; }
  // Fills the deltas as aPeak - aDefault.
  void BuildDeltas(const TVariationMetrics& aDefault, const TVariationMetrics& aPeak);
  // Adds the weighted deltas to aSums (one per tag).
  void Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

class TFontMetricsHeaders : public TObjectVarIntegerHeaderList<TFontMetricsHeader> {
public:
  explicit TFontMetricsHeaders(const TVariationMetrics* aDefault) : TObjectVarIntegerHeaderList(aDefault) {}
  const TVariationMetrics* DefaultMetrics() const { return static_cast<const TVariationMetrics*>(fDefault); }
  // The default's values plus the weighted deltas, at the instance's location.
  void InterpolateFromDeltas(TVariationMetrics& aInstance, bool aAllowExtrapolation) const;
};

// Ascender, descender, line gap (whole numbers) and italic angle.
class TFontMetricsExHeader : public TVarSingleHeader {
public:
  using TVarSingleHeader::TVarSingleHeader;
  static constexpr int kDeltaCount = 4;
  void BuildDeltas(const TMetricsExtended& aDefault, const TMetricsExtended& aPeak);
  void Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

class TFontMetricsExHeaders : public TObjectVarSingleHeaderList<TFontMetricsExHeader> {
public:
  explicit TFontMetricsExHeaders(const TMetricsExtended* aDefault) : TObjectVarSingleHeaderList(aDefault) {}
  const TMetricsExtended* DefaultMetrics() const { return static_cast<const TMetricsExtended*>(fDefault); }
  void InterpolateFromDeltas(TMetricsExtended& aInstance, bool aAllowExtrapolation) const;
};

// X placement, Y placement, X advance, Y advance.
class TGPOSValueHeader : public TVarIntegerHeader {
public:
  using TVarIntegerHeader::TVarIntegerHeader;
  // The delta of the field a device bit stands for (vfXPlaDevice ..
  // vfYAdvDevice); 0 for any other format.
  int32_t GetSingleValue(TValueFormat aValueFormat) const;
  void BuildDeltas(const TOTGPOSValue& aDefault, const TOTGPOSValue& aPeak);
  void Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
};

// The default is the default value layer.
class TGPOSValueHeaders : public TObjectVarIntegerHeaderList<TGPOSValueHeader> {
public:
  explicit TGPOSValueHeaders(const TGPOSValueLayerMaster* aDefault) : TObjectVarIntegerHeaderList(aDefault) {}
  const TGPOSValueLayerMaster* DefaultLayer() const { return static_cast<const TGPOSValueLayerMaster*>(fDefault); }
  // The default value plus the weighted deltas at aTuple (each field kept
  // within its 16-bit range).
  void InterpolateFromDeltas(const TVarTuple& aTuple, TOTGPOSValue& aValue, bool aAllowExtrapolation) const;
};

}  // namespace vf
