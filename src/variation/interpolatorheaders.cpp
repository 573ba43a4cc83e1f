/*
 * Interpolates glyph advance widths, font metrics and GPOS values from stored differences between
 * a peak and the default. Except for the advance width, BuildDeltas fills a header with peak minus
 * default in a fixed order, Apply adds those deltas times the header's weight to shared sums, and
 * InterpolateFromDeltas adds the sums to a copy of the default. The delta index is the only link
 * between these steps, so a change of order in one must be made in the others.
 */
#include "variation/interpolatorheaders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/rounding.h"
#include "outline/glyphlayerlist.h"

namespace vf {

namespace {

// The header's weight at aTuple, 0 when it does not take part.
double WeightAt(const TVariationRegion& aHeader, const TVarTuple& aTuple, bool aAllowExtrapolation) {
  const double s = aHeader.CalcAxisScalar(aTuple, aAllowExtrapolation);
  // The magnitude is compared, so a negative weight takes part too. A weight of exactly the
  // threshold becomes 0, which lets callers test for 0 without a tolerance.
  return std::fabs(s) > varheaders::kScalarThreshold ? s : 0;
}

// Adds the header's weighted deltas to aSums, one sum per delta index.
template <class TDeltas>
void AddWeightedDeltas(const TVariationRegion& aHeader, const TDeltas& aDeltas, std::vector<float>& aSums,
                       const TVarTuple& aTuple, bool aAllowExtrapolation) {
  const double s = WeightAt(aHeader, aTuple, aAllowExtrapolation);
  if (s == 0) return;
  // The shorter side bounds the loop, so a header with fewer deltas leaves the remaining sums as
  // they are.
  const int n = std::min(aDeltas.Count(), static_cast<int>(aSums.size()));
  for (int i = 0; i < n; ++i) aSums[static_cast<size_t>(i)] += static_cast<float>(s * aDeltas[i]);
}

// The weighted deltas of all headers summed per delta index.
template <class THeaders>
std::vector<float> SumOfDeltas(const THeaders& aHeaders, size_t aCount, const TVarTuple& aTuple,
                               bool aAllowExtrapolation) {
  // Starting from zero makes an empty header list yield the plain default values.
  std::vector<float> sums(aCount, 0.0f);
  for (const auto& h : aHeaders) h->Apply(sums, aTuple, aAllowExtrapolation);
  return sums;
}

}  // namespace

// --- advance width

void TTupleVariationHeaderAdvanceWidth::Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const {
  const double s = WeightAt(*this, aGlyphOutlineLayer.GetBaseLayer()->GetTuple(), aAllowExtrapolation);
  // The second argument of VFInc is the advance width; the weighted delta goes in unrounded.
  if (s != 0) aGlyphOutlineLayer.Metrics().VFInc(0, s * fDeltaAdvanceWidth, 0, 0);
}

// The base is built before fLayers, hence the use of the parameter. Without a default master the
// list gets a null default.
TTupleVariationHeadersAdvanceWidth::TTupleVariationHeadersAdvanceWidth(TGlyphLayers& aLayers)
    : TObjectVarHeaderList(aLayers.DefaultMaster() ? aLayers.DefaultMaster()->GetBaseLayer() : nullptr),
      fLayers(aLayers) {}

double TTupleVariationHeadersAdvanceWidth::DeltaDeviation(int b, int a, double s) const {
  // How far header b is from being header a scaled by s: deltas 30 for b and 50 for a with s = 0.5
  // give |30 - 25| = 5.
  return std::fabs((*this)[b].fDeltaAdvanceWidth - s * (*this)[a].fDeltaAdvanceWidth);
}

void TTupleVariationHeadersAdvanceWidth::InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer,
                                                               bool aAllowExtrapolation) const {
  aGlyphOutlineLayer.Outline().Clear();
  // Without a default master the layer's own metrics remain the starting point for the deltas.
  if (TGlyphLayerMaster* def = fLayers.DefaultMaster(); def && def != &aGlyphOutlineLayer)
    aGlyphOutlineLayer.Metrics().Assign(def->Metrics());
  for (const auto& h : fItems) h->Apply(aGlyphOutlineLayer, aAllowExtrapolation);
}

// --- font metrics

void TFontMetricsHeader::BuildDeltas(const TVariationMetrics& aDefault, const TVariationMetrics& aPeak) {
  fDeltas.Clear();
  for (const TTag& tag : TVariationMetrics::Tags()) fDeltas.Add(aPeak.Value(tag) - aDefault.Value(tag));
}

void TFontMetricsHeader::Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  AddWeightedDeltas(*this, fDeltas, aSums, aTuple, aAllowExtrapolation);
}

void TFontMetricsHeaders::InterpolateFromDeltas(TVariationMetrics& aInstance, bool aAllowExtrapolation) const {
  // The sums are taken before the default is assigned, so the location read is the instance's own
  // whatever Assign copies.
  const auto sums = SumOfDeltas(fItems, TVariationMetrics::kValueCount, aInstance.GetTuple(), aAllowExtrapolation);
  if (const TVariationMetrics* def = DefaultMetrics(); def && def != &aInstance) aInstance.Assign(*def);
  const auto& tags = TVariationMetrics::Tags();
  // Rounding waits until the headers are summed: two contributions of 0.4 give 0.8 and so 1, while
  // rounding each first would give 0.
  for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
    aInstance.ProcessDelta(tags[static_cast<size_t>(i)], Round32(sums[static_cast<size_t>(i)]));
}

// --- extended metrics

void TFontMetricsExHeader::BuildDeltas(const TMetricsExtended& aDefault, const TMetricsExtended& aPeak) {
  fDeltas.Clear();
  // InterpolateFromDeltas reads the sums by these positions, 0 to 3, and kDeltaCount has to match
  // the number added here.
  fDeltas.Add(static_cast<float>(aPeak.fAscender - aDefault.fAscender));
  fDeltas.Add(static_cast<float>(aPeak.fDescender - aDefault.fDescender));
  fDeltas.Add(static_cast<float>(aPeak.fLineGap - aDefault.fLineGap));
  fDeltas.Add(static_cast<float>(aPeak.fItalicAngle - aDefault.fItalicAngle));
}

void TFontMetricsExHeader::Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  AddWeightedDeltas(*this, fDeltas, aSums, aTuple, aAllowExtrapolation);
}

void TFontMetricsExHeaders::InterpolateFromDeltas(TMetricsExtended& aInstance, bool aAllowExtrapolation) const {
  const auto sums = SumOfDeltas(fItems, TFontMetricsExHeader::kDeltaCount, aInstance.GetTuple(), aAllowExtrapolation);
  if (const TMetricsExtended* def = DefaultMetrics(); def && def != &aInstance) aInstance.Assign(*def);
  aInstance.fAscender += Round32(sums[0]);
  aInstance.fDescender += Round32(sums[1]);
  aInstance.fLineGap += Round32(sums[2]);
  aInstance.fItalicAngle += sums[3];
}

// --- GPOS values

int32_t TGPOSValueHeader::GetSingleValue(TValueFormat aValueFormat) const {
  // The positions are those in which BuildDeltas adds the fields, so the header must have been
  // filled before.
  switch (aValueFormat) {
    case TValueFormat::vfXPlaDevice: return fDeltas[0];
    case TValueFormat::vfYPlaDevice: return fDeltas[1];
    case TValueFormat::vfXAdvDevice: return fDeltas[2];
    case TValueFormat::vfYAdvDevice: return fDeltas[3];
    default: return 0;
  }
}

void TGPOSValueHeader::BuildDeltas(const TOTGPOSValue& aDefault, const TOTGPOSValue& aPeak) {
  fDeltas.Clear();
  fDeltas.Add(aPeak.fXPlacement - aDefault.fXPlacement);
  fDeltas.Add(aPeak.fYPlacement - aDefault.fYPlacement);
  fDeltas.Add(aPeak.fXAdvance - aDefault.fXAdvance);
  fDeltas.Add(aPeak.fYAdvance - aDefault.fYAdvance);
}

void TGPOSValueHeader::Apply(std::vector<float>& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  AddWeightedDeltas(*this, fDeltas, aSums, aTuple, aAllowExtrapolation);
}

void TGPOSValueHeaders::InterpolateFromDeltas(const TVarTuple& aTuple, TOTGPOSValue& aValue,
                                              bool aAllowExtrapolation) const {
  const auto sums = SumOfDeltas(fItems, 4, aTuple, aAllowExtrapolation);
  // The address of the value inside the layer is compared, since callers pass a value and not a
  // layer.
  if (const TGPOSValueLayerMaster* def = DefaultLayer(); def && &def->fValue != &aValue) aValue.Assign(def->fValue);
  auto add = [&](int16_t& aField, float aSum) {
    // The sum is formed in 64 bits so that it can be clamped before narrowing: 32760 plus 20
    // becomes 32767 instead of wrapping to a negative number.
    const int64_t v = int64_t{aField} + Round(aSum);
    aField = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
  };
  add(aValue.fXPlacement, sums[0]);
  add(aValue.fYPlacement, sums[1]);
  add(aValue.fXAdvance, sums[2]);
  add(aValue.fYAdvance, sums[3]);
}

}  // namespace vf
