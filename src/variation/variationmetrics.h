// The font-wide variation metrics of one layer (one value per MVAR value tag)
// and the extended metrics (ascender, descender, line gap, italic angle), each
// either for a master or for an interpolated location.
#pragma once

#include <array>
#include <cstdint>

#include "fontdata/tag.h"
#include "variation/baselayer.h"

namespace vf {

class TStream;

class TVariationMetrics : public TBaseLayer {
public:
  static constexpr int kValueCount = 38;
  // The MVAR value tags in the order of the fields.
  static const std::array<TTag, kValueCount>& Tags();

  // All values 0 but the caret-slope rises, which are 1; not enabled.
  TVariationMetrics() { fEnabled = false; }

  void Clear();  // every value 0, the caret rises too
  void Assign(const TVariationMetrics& aFontMetrics);
  // The value of the field named by the tag; 0 for any other tag.
  int32_t Value(const TTag& aTag) const;
  // Adds to the field named by the tag; other tags are ignored.
  void ProcessDelta(const TTag& aTag, int32_t aDelta);
  int32_t GetGasp(int aIndex) const;
  void SetGasp(int aIndex, int32_t aValue);

  void SaveToProjectStream(TStream& aStream) const;
  // Clears first; unknown tags are skipped, repeated ones accumulate.
  void LoadFromProjectStream(TStream& aStream);

  int32_t f_hasc = 0, f_hdsc = 0, f_hlgp = 0, f_hcla = 0, f_hcld = 0, f_vasc = 0, f_vdsc = 0, f_vlgp = 0;
  int32_t f_hcrs = 1, f_hcrn = 0, f_hcof = 0, f_vcrs = 1, f_vcrn = 0, f_vcof = 0;
  int32_t f_xhgt = 0, f_cpht = 0, f_sbxs = 0, f_sbys = 0, f_sbxo = 0, f_sbyo = 0, f_spxs = 0, f_spys = 0,
          f_spxo = 0, f_spyo = 0, f_strs = 0, f_stro = 0, f_unds = 0, f_undo = 0;
  int32_t f_gsp0 = 0, f_gsp1 = 0, f_gsp2 = 0, f_gsp3 = 0, f_gsp4 = 0, f_gsp5 = 0, f_gsp6 = 0, f_gsp7 = 0,
          f_gsp8 = 0, f_gsp9 = 0;

  int32_t TypoAscender() const { return f_hasc; }
  int32_t TypoDescender() const { return f_hdsc; }
  int32_t TypoLineGap() const { return f_hlgp; }
  int32_t CaretSlopeRise() const { return f_hcrs; }
  int32_t CaretSlopeRun() const { return f_hcrn; }
  int32_t CaretOffset() const { return f_hcof; }
  int32_t xHeight() const { return f_xhgt; }
  int32_t CapHeight() const { return f_cpht; }

private:
  int32_t* Field(const TTag& aTag);
  std::array<int32_t*, kValueCount> Fields();
};

class TMetricsExtended : public TBaseLayer {
public:
  void Assign(const TMetricsExtended& aMetricsEx);
  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);

  int32_t fAscender = 0, fDescender = 0, fLineGap = 0;
  double fItalicAngle = 0;
};

// Metrics of one master, at the master's own location.
template <class TMetrics>
class TMasterMetricsLayer : public TMetrics {
public:
  explicit TMasterMetricsLayer(const TBaseLayer* aMaster) : fMaster(aMaster) {}
  const TVarTuple& GetTuple() const override { return fMaster->GetTuple(); }
  TLayerType GetLayerType() const override { return TLayerType::ltPrimaryMaster; }

  const TBaseLayer* fMaster;  // not owned
};

// Metrics at a location of their own (a copy of the tuple given).
template <class TMetrics>
class TInterpolatedMetricsLayer : public TMetrics {
public:
  explicit TInterpolatedMetricsLayer(const TVarTuple& aTuple) { fTuple.Assign(aTuple); }
  const TVarTuple& GetTuple() const override { return fTuple; }
  TLayerType GetLayerType() const override { return TLayerType::ltInterpolated; }

  TVarTuple fTuple;

protected:
  TVarTuple* OwnTuple() override { return &fTuple; }
};

using TVariationMetricsPrimary = TMasterMetricsLayer<TVariationMetrics>;
using TVariationMetricsInterpolated = TInterpolatedMetricsLayer<TVariationMetrics>;
using TVariationMetricsExPrimary = TMasterMetricsLayer<TMetricsExtended>;
using TVariationMetricsExInterpolated = TInterpolatedMetricsLayer<TMetricsExtended>;

}  // namespace vf
