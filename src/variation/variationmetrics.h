// The font-wide variation metrics of one layer (one value per MVAR value tag)
// and the extended metrics (ascender, descender, line gap, italic angle), each
// either for a master or for an interpolated location.
#pragma once

#include <cstdint>

#include "variation/baselayer.h"

namespace vf {

class TVariationMetrics : public TBaseLayer {
public:
  // All values 0 but the caret-slope rises, which are 1; not enabled.
  TVariationMetrics() { fEnabled = false; }

  int32_t f_hasc = 0, f_hdsc = 0, f_hlgp = 0, f_hcla = 0, f_hcld = 0, f_vasc = 0, f_vdsc = 0, f_vlgp = 0;
  int32_t f_hcrs = 1, f_hcrn = 0, f_hcof = 0, f_vcrs = 1, f_vcrn = 0, f_vcof = 0;
  int32_t f_xhgt = 0, f_cpht = 0, f_sbxs = 0, f_sbys = 0, f_sbxo = 0, f_sbyo = 0, f_spxs = 0, f_spys = 0,
          f_spxo = 0, f_spyo = 0, f_strs = 0, f_stro = 0, f_unds = 0, f_undo = 0;
  int32_t f_gsp0 = 0, f_gsp1 = 0, f_gsp2 = 0, f_gsp3 = 0, f_gsp4 = 0, f_gsp5 = 0, f_gsp6 = 0, f_gsp7 = 0,
          f_gsp8 = 0, f_gsp9 = 0;
};

class TMetricsExtended : public TBaseLayer {
public:
  int32_t fAscender = 0, fDescender = 0, fLineGap = 0;
  double fItalicAngle = 0;
};

// Metrics of one master, at the master's own location.
template <class TMetrics>
class TMasterMetricsLayer : public TMetrics {
public:
  explicit TMasterMetricsLayer(const TFontMaster* aMaster) : fMaster(aMaster) {}
  const TVarTuple& GetTuple() const override { return fMaster->GetTuple(); }
  TLayerType GetLayerType() const override { return TLayerType::ltPrimaryMaster; }

  const TFontMaster* fMaster;  // not owned
};

// Metrics at a location of their own (a copy of the tuple given).
template <class TMetrics>
class TInterpolatedMetricsLayer : public TMetrics {
public:
  explicit TInterpolatedMetricsLayer(const TVarTuple& aTuple) { fTuple.Assign(aTuple); }
  const TVarTuple& GetTuple() const override { return fTuple; }
  TLayerType GetLayerType() const override { return TLayerType::ltInterpolated; }

  TVarTuple fTuple;
};

using TVariationMetricsPrimary = TMasterMetricsLayer<TVariationMetrics>;
using TVariationMetricsInterpolated = TInterpolatedMetricsLayer<TVariationMetrics>;
using TVariationMetricsExPrimary = TMasterMetricsLayer<TMetricsExtended>;
using TVariationMetricsExInterpolated = TInterpolatedMetricsLayer<TMetricsExtended>;

}  // namespace vf
