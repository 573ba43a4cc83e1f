/*
 * Turns the difference between two masters into deltas and adds these back, scaled by a region's
 * weight at a location. Constructors of the fixed-size kinds fill their lists with zeros,
 * BuildDeltas overwrites them by index, and Apply asks the region for its scalar and accumulates.
 * Advance width goes straight into the layer's metrics; the other kinds add to sums the caller
 * holds, so those sums must start empty or zero for each new location.
 */
#include "variation/varheaderkinds.h"

#include <cmath>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "outline/glyphlayer.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

// aCount zero deltas.
template <class L>
void InitDeltas(L& aDeltas, int aCount) {
  // Clearing first leaves exactly aCount slots, which the BuildDeltas methods then fill by index.
  aDeltas.Clear();
  for (int i = 0; i < aCount; ++i) aDeltas.Add(0);
}

// s times every delta added to aSums, which grows to hold them.
template <class L>
void AddWeighted(const L& aDeltas, double s, TSingleList& aSums) {
  while (aSums.Count() < aDeltas.Count()) aSums.Add(0);
  // The product is narrowed to single precision before it is added, so the order of headers can
  // change the last bits of a sum. A delta of 10 at s = 0.5 adds 5; sums beyond the last delta
  // stay as they are.
  for (int i = 0; i < aDeltas.Count(); ++i)
    aSums[i] = static_cast<float>(aSums[i] + static_cast<float>(s * aDeltas[i]));
}

// The region's weighted deltas added to aSums.
template <class L>
void ApplyWeighted(const TVariationRegion& aRegion, const L& aDeltas, TSingleList& aSums, const TVarTuple& aTuple,
                   bool aAllowExtrapolation) {
  // A negligible weight returns before aSums grows, so a caller may find it shorter than the delta
  // list, even empty, when no region contributes.
  const double s = aRegion.CalcAxisScalar(aTuple, aAllowExtrapolation);
  if (varheaders::Contributes(s)) AddWeighted(aDeltas, s, aSums);
}

}  // namespace

void TTupleVariationHeaderAdvanceWidth::Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const {
  const TBaseLayer* location = aGlyphOutlineLayer.GetBaseLayer();
  // The layer's base layer supplies the location; without one there is no weight to compute and
  // the metrics stay unchanged.
  if (!location) return;
  const double s = CalcAxisScalar(location->GetTuple(), aAllowExtrapolation);
  if (varheaders::Contributes(s)) aGlyphOutlineLayer.Metrics().VFInc(0, s * fDeltaAdvanceWidth, 0, 0);
}

TFontMetricsHeader::TFontMetricsHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                       const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes)
    : TVarIntegerHeader(aStartTuple, aPeakTuple, aEndTuple, aVariationAxes) {
  InitDeltas(fDeltas, TVariationMetrics::kValueCount);
}

void TFontMetricsHeader::BuildDeltas(const TVariationMetrics& aMasterDefault, const TVariationMetrics& aMasterPeak) {
  const auto& tags = TVariationMetrics::Tags();
  // Slot i belongs to tag i, so whoever reads the deltas or sums must walk Tags() in the same
  // order. A value of 700 in the default and 760 in the peak gives 60.
  for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
    fDeltas.Put(i, aMasterPeak.Value(tags[static_cast<size_t>(i)]) - aMasterDefault.Value(tags[static_cast<size_t>(i)]));
}

void TFontMetricsHeader::Apply(TSingleList& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  ApplyWeighted(*this, fDeltas, aSums, aTuple, aAllowExtrapolation);
}

TFontMetricsExHeader::TFontMetricsExHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                           const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes)
    : TVarSingleHeader(aStartTuple, aPeakTuple, aEndTuple, aVariationAxes) {
  InitDeltas(fDeltas, kDeltaCount);
}

void TFontMetricsExHeader::BuildDeltas(const TMetricsExtended& aMasterDefault, const TMetricsExtended& aMasterPeak) {
  // The slot numbers fix the meaning of the sums that Apply fills: index 3 there is the angle,
  // which keeps its fraction.
  fDeltas[0] = static_cast<float>(aMasterPeak.fAscender - aMasterDefault.fAscender);
  fDeltas[1] = static_cast<float>(aMasterPeak.fDescender - aMasterDefault.fDescender);
  fDeltas[2] = static_cast<float>(aMasterPeak.fLineGap - aMasterDefault.fLineGap);
  fDeltas[3] = static_cast<float>(aMasterPeak.fItalicAngle - aMasterDefault.fItalicAngle);
}

void TFontMetricsExHeader::Apply(TSingleList& aSums, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  ApplyWeighted(*this, fDeltas, aSums, aTuple, aAllowExtrapolation);
}

TGPOSValueHeader::TGPOSValueHeader(const TVarTuple& aStartTuple, const TVarTuple& aPeakTuple,
                                   const TVarTuple& aEndTuple, const TVariationAxes* aVariationAxes)
    : TVarIntegerHeader(aStartTuple, aPeakTuple, aEndTuple, aVariationAxes) {
  InitDeltas(fDeltas, kDeltaCount);
}

int32_t TGPOSValueHeader::GetSingleValue(TValueFormat aValueFormat) const {
  // These slot numbers must match the order in which BuildDeltas stores the four fields.
  switch (aValueFormat) {
    case TValueFormat::vfXPlaDevice: return fDeltas[0];
    case TValueFormat::vfYPlaDevice: return fDeltas[1];
    case TValueFormat::vfXAdvDevice: return fDeltas[2];
    case TValueFormat::vfYAdvDevice: return fDeltas[3];
    default: return 0;
  }
}

void TGPOSValueHeader::BuildDeltas(const TOTGPOSValue& aMasterDefault, const TOTGPOSValue& aMasterPeak) {
  fDeltas.Put(0, aMasterPeak.fXPlacement - aMasterDefault.fXPlacement);
  fDeltas.Put(1, aMasterPeak.fYPlacement - aMasterDefault.fYPlacement);
  fDeltas.Put(2, aMasterPeak.fXAdvance - aMasterDefault.fXAdvance);
  fDeltas.Put(3, aMasterPeak.fYAdvance - aMasterDefault.fYAdvance);
}

void TGPOSValueHeader::Apply(TSingleList& aDoubleList, const TVarTuple& aTuple, bool aAllowExtrapolation) const {
  ApplyWeighted(*this, fDeltas, aDoubleList, aTuple, aAllowExtrapolation);
}

bool TAnchorVariationHeaderEx::Useless() const {
  // One axis reaching half a unit is enough to keep the header: (0.4, -0.4) is useless, (0, -0.5)
  // is not. An empty list is useless too.
  for (const TCoordinatePoint& d : fDeltas)
    if (std::fabs(d.X) >= 0.5 || std::fabs(d.Y) >= 0.5) return false;
  return true;
}

TCoordinatePoint TAnchorVariationHeaderEx::GetSingleDelta(int aComponentIndex) const {
  // The sign is tested before the cast, which would turn a negative index into a huge one; the
  // vector's operator[] checks nothing itself.
  if (aComponentIndex < 0 || aComponentIndex >= static_cast<int>(fDeltas.size()))
    throw EArgumentOutOfRangeException(
        SafeFormat("Anchor index %d out of range (%d anchor deltas)", {aComponentIndex, fDeltas.size()}));
  return fDeltas[static_cast<size_t>(aComponentIndex)];
}

void TAnchorVariationHeaderEx::BuildDeltas(const TOTGPOSAnchorList& aMasterDefault,
                                           const TOTGPOSAnchorList& aMasterPeak) {
  // The default's count sets the size, so extra anchors in the peak are ignored. Resetting to (0,
  // 0) also drops deltas of an earlier build, since skipped anchors are not written below.
  fDeltas.assign(static_cast<size_t>(aMasterDefault.Count()), TCoordinatePoint{0, 0});
  for (int i = 0; i < aMasterDefault.Count(); ++i) {
    TOTGPOSAnchor *base, *peak;
    if (!aMasterDefault.ValidAnchor(i, base) || !aMasterPeak.ValidAnchor(i, peak)) continue;
    const TIntPoint d = peak->Diff(*base);
    fDeltas[static_cast<size_t>(i)] = TCoordinatePoint{static_cast<double>(d.X), static_cast<double>(d.Y)};
  }
}

void TAnchorVariationHeaderEx::Apply(TCoordinatePointList& aCombinedDeltas, const TVarTuple& aTuple,
                                     bool aAllowExtrapolation) const {
  const double s = CalcAxisScalar(aTuple, aAllowExtrapolation);
  if (!varheaders::Contributes(s)) return;
  // Grows but never shrinks, so headers with different anchor counts can share one list; new
  // entries start at zero.
  if (aCombinedDeltas.size() < fDeltas.size()) aCombinedDeltas.resize(fDeltas.size(), TCoordinatePoint{0, 0});
  for (size_t i = 0; i < fDeltas.size(); ++i) {
    aCombinedDeltas[i].X += s * fDeltas[i].X;
    aCombinedDeltas[i].Y += s * fDeltas[i].Y;
  }
}

double TTupleVariationHeadersAdvanceWidth::DeltaDeviation(int b, int a, double s) const {
  // Zero means an exact scaled copy: b = 15 against a = 30 at s = 0.5.
  return std::fabs((*this)[b].DeltaAdvanceWidth() - s * (*this)[a].DeltaAdvanceWidth());
}

double TAnchorVariationHeadersEx::DeltaDeviation(int b, int a, double s) const {
  return varheaders::DeltaDeviationOf((*this)[b].fDeltas, (*this)[a].fDeltas, s);
}

}  // namespace vf
