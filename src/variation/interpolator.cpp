#include "variation/interpolator.h"

#include <type_traits>

#include "foundation/performancemanager.h"
#include "outline/glyphlayerlist.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Coordinates compare within this tolerance when regions are searched.
constexpr double kRegionEpsilon = 1e-7;

bool Same(double a, double b) { return std::fabs(a - b) <= kRegionEpsilon; }
bool Below(double a, double b) { return a < b - kRegionEpsilon; }

// The score and squared distance of the master pair (p, q) as the region
// around m, or false when the pair does not span a region around m.
bool ScorePair(const TVarTuple& m, const TVarTuple& p, const TVarTuple& q, int& aScore, double& aDistance) {
  aScore = 0;
  aDistance = 0;
  if (p.Count() < m.Count() || q.Count() < m.Count()) return false;
  for (int i = 0; i < m.Count(); ++i) {
    const double mi = m[i], pi = p[i], qi = q[i];
    if (Same(mi, 0)) {
      if (!Same(pi, 0) || !Same(qi, 0)) return false;
      continue;
    }
    // a pair straddling the default
    if ((Below(pi, 0) && Below(0, qi)) || (Below(0, pi) && Below(qi, 0))) return false;
    if (Same(pi, mi)) {
      if (Same(qi, mi)) return false;
      aScore += 2;
    } else {
      aScore += Same(qi, mi) ? 2 : 3;
      // both on the same side of m
      if ((Below(mi, pi) && Below(mi, qi)) || (Below(pi, mi) && Below(qi, mi))) return false;
    }
    aDistance += (mi - pi) * (mi - pi) + (mi - qi) * (mi - qi);
  }
  return true;
}

// Appends the header of a master's metric set: its values minus what the
// headers so far predict at its location.
template <class TPrediction, class THeaders, class TValues>
void AddMetricsHeader(THeaders& aHeaders, const TValues& aValues, const TFontMaster& aMaster,
                      const TVarTuple& aStartTuple, const TVarTuple& aEndTuple, const TVariationAxes& aAxes) {
  TPrediction prediction(aMaster.GetTuple());
  aHeaders.InterpolateFromDeltas(prediction, false);
  using THeader = std::remove_reference_t<decltype(aHeaders[0])>;
  auto header = std::make_unique<THeader>(aStartTuple, aMaster.GetTuple(), aEndTuple, &aAxes);
  header->BuildDeltas(prediction, aValues);
  if (!header->Useless()) aHeaders.Add(std::move(header));
}

}  // namespace

// --- TGlyphLayerInterpolatorBase

void TGlyphLayerInterpolatorBase::Prepare() {
  fMasters.clear();
  CollectInterpolationMasters();
  BuildHeaders();
  CombineHeaders();
}

void TGlyphLayerInterpolatorBase::BuildHeaders() {
  if (fMasters.empty()) return;
  TFontMaster* def = GetDefaultMaster();
  if (!def) return;
  TFontMasterReferenceList others;
  for (TFontMaster* m : fMasters)
    if (m != def) others.push_back(m);
  others.SortByOrigin(*def);
  TVarTuple start, end;
  for (TFontMaster* m : others)
    if (FindMasterRegion(*m, start, end)) AddMasterHeader(*m, start, end);
}

bool TGlyphLayerInterpolatorBase::FindMasterRegion(const TFontMaster& aMaster, TVarTuple& aStart,
                                                   TVarTuple& aEnd) const {
  const TVarTuple& m = aMaster.GetTuple();
  aStart.Assign(m);
  aEnd.Assign(m);
  int bestScore = -1;
  double bestDistance = 123456789012345.0;
  bool found = false;
  for (const TFontMaster* p : fMasters)
    for (const TFontMaster* q : fMasters) {
      int score;
      double distance;
      if (!ScorePair(m, p->GetTuple(), q->GetTuple(), score, distance)) continue;
      if (score > bestScore || (score == bestScore && distance <= bestDistance)) {
        aStart.Assign(p->GetTuple());
        aEnd.Assign(q->GetTuple());
        bestScore = score;
        bestDistance = distance;
        found = true;
      }
    }
  for (int i = 0; i < m.Count(); ++i)
    if (aStart[i] > aEnd[i]) std::swap(aStart[i], aEnd[i]);
  return found;
}

// --- glyph layers

TFontMaster* TGlyphLayerInterpolatorEx::GetDefaultMaster() const {
  TGlyphLayerMaster* def = fLayers.DefaultMaster();
  return def ? def->Master() : nullptr;
}

void TGlyphLayerInterpolatorEx::CollectInterpolationMasters() {
  const TLayerDesignSpace& space = fLayers.DesignSpace();
  for (int32_t i = 0; i < fLayers.Count(); ++i) {
    const TGlyphLayerMaster& layer = fLayers[i];
    TFontMaster* master = layer.Master();
    if (layer.Ignore() || !master || !space.LayerEnabled(space.MasterLayer(master))) continue;
    fMasters.AddUnique(master);
  }
}

void TGlyphLayerInterpolatorGen::Generate(TGlyphLayerNew& aInstance) {
  const bool wasInterpolating = aInstance.States().Contains(TLayerState::lsInterpolating);
  aInstance.DoStateChange({TLayerState::lsInterpolating}, {});
  try {
    DoGenerate(aInstance);
  } catch (...) {
    if (!wasInterpolating) aInstance.DoStateChange({}, {TLayerState::lsInterpolating});
    throw;
  }
  if (!wasInterpolating) aInstance.DoStateChange({}, {TLayerState::lsInterpolating});
}

void TGlyphLayerInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                              const TVarTuple& aEndTuple) {
  TGlyphLayerMaster* layer = fLayers.FindByMaster(&aMaster);
  if (!layer || layer->Ignore()) return;
  TGlyphLayerTemp prediction(&fLayers, fLayers.DesignSpace().MasterLayer(&aMaster));
  const bool predicted = fTupleVariationHeaders.InterpolateFromDeltas(prediction, false);
  auto header = std::make_unique<TOutlineDeltaHeader>(aStartTuple, aMaster.GetTuple(), aEndTuple, &fVariationAxes);
  const bool incompatible = layer->CompatibilityIssues().Contains(TLayerCompatibilityIssue::lciOutlines) ||
                            !predicted || !TOutlineDeltaHeaders::BuildDeltas(*header, prediction, *layer);
  if (incompatible) {
    header->fDeltas.clear();
    header->fTransform.clear();
    header->SetIncompatible(true);
  } else if (header->Useless()) {
    return;
  }
  fTupleVariationHeaders.Add(std::move(header));
}

void TGlyphLayerInterpolator::DoGenerate(TBaseGlyphLayer& aInstance) {
  TPerformanceManager::StartTimer("fMasters.Interpolateoutlines");
  fTupleVariationHeaders.InterpolateFromDeltas(aInstance, true);
  TPerformanceManager::PauseTimer("fMasters.Interpolateoutlines");
}

void TGlyphLayerInterpolatorAdvanceWidth::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                                          const TVarTuple& aEndTuple) {
  TGlyphLayerMaster* layer = fLayers.FindByMaster(&aMaster);
  if (!layer) return;
  TGlyphLayerTemp prediction(&fLayers, fLayers.DesignSpace().MasterLayer(&aMaster));
  fTupleVariationHeaders.InterpolateFromDeltas(prediction, false);
  auto header = std::make_unique<TTupleVariationHeaderAdvanceWidth>(aStartTuple, aMaster.GetTuple(), aEndTuple,
                                                                    &fVariationAxes);
  header->fDeltaAdvanceWidth = layer->Metrics().IntValueAW() - prediction.Metrics().IntValueAW();
  if (!header->Useless()) fTupleVariationHeaders.Add(std::move(header));
}

std::unique_ptr<TGlyphOutlineInterpolator> CreateGlyphLayerInterpolator(const TVariationAxes& aVariationAxes,
                                                                        TGlyphLayers& aLayers) {
  auto result = std::make_unique<TGlyphLayerInterpolator>(aVariationAxes, aLayers);
  result->Prepare();
  return result;
}

// --- font metrics

void TFontMetricsInterpolatorBase::CollectInterpolationMasters() {
  for (int i = 0; i < fFontMasters.Count(); ++i) {
    TFontMaster& m = fFontMasters[i];
    if (m.Enabled() && m.IsPrimary()) fMasters.AddUnique(&m);
  }
}

TFontMetricsInterpolator::TFontMetricsInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters)
    : TFontMetricsInterpolatorBase(aVariationAxes, aMasters),
      fFontMetricsHeaders(aMasters.DefaultMaster() ? &aMasters.DefaultMaster()->Metrics() : nullptr) {}

void TFontMetricsInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                               const TVarTuple& aEndTuple) {
  AddMetricsHeader<TVariationMetricsInterpolated>(fFontMetricsHeaders, aMaster.Metrics(), aMaster, aStartTuple,
                                                  aEndTuple, fVariationAxes);
}

TFontMetricsExInterpolator::TFontMetricsExInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters)
    : TFontMetricsInterpolatorBase(aVariationAxes, aMasters),
      fFontMetricsExHeaders(aMasters.DefaultMaster() ? &aMasters.DefaultMaster()->MetricsEx() : nullptr) {}

void TFontMetricsExInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                                 const TVarTuple& aEndTuple) {
  AddMetricsHeader<TVariationMetricsExInterpolated>(fFontMetricsExHeaders, aMaster.MetricsEx(), aMaster,
                                                    aStartTuple, aEndTuple, fVariationAxes);
}

// --- GPOS values

TGPOSValueInterpolator::TGPOSValueInterpolator(const TVariationAxes& aVariationAxes, const TGPOSValueLayers& aLayers)
    : TGlyphLayerInterpolatorBase(aVariationAxes), fLayers(aLayers), fGPOSValueHeaders(aLayers.DefaultMaster()) {}

TFontMaster* TGPOSValueInterpolator::GetDefaultMaster() const {
  const TGPOSValueLayerMasterPrimary* def = fLayers.DefaultMaster();
  return def ? def->fMaster : nullptr;
}

void TGPOSValueInterpolator::CollectInterpolationMasters() {
  for (int i = 0; i < fLayers.Count(); ++i) {
    const TGPOSValueLayerMasterPrimary& layer = fLayers[i];
    if (!layer.fIgnore && layer.fMaster && fLayers.fFeatureSet->MasterEnabled(layer.fMaster))
      fMasters.AddUnique(layer.fMaster);
  }
}

void TGPOSValueInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                             const TVarTuple& aEndTuple) {
  const TGPOSValueLayerMasterPrimary* layer = fLayers.FindByLayer(&aMaster);
  if (!layer) return;
  TOTGPOSValue prediction;
  fGPOSValueHeaders.InterpolateFromDeltas(aMaster.GetTuple(), prediction, false);
  auto header = std::make_unique<TGPOSValueHeader>(aStartTuple, aMaster.GetTuple(), aEndTuple, &fVariationAxes);
  header->BuildDeltas(prediction, layer->fValue);
  if (!header->Useless()) fGPOSValueHeaders.Add(std::move(header));
}

std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TVariationAxes& aVariationAxes,
                                                                    const TGPOSValueLayers& aLayers) {
  auto result = std::make_unique<TGPOSValueInterpolator>(aVariationAxes, aLayers);
  result->Prepare();
  return result;
}

}  // namespace vf
