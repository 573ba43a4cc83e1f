/*
 * Holds a current layer that is either referred to or privately copied, and picks or interpolates
 * the metric sets of a layer. fLayer is what callers see; fOwned is set only for an interpolated
 * layer, and fLayer then points at it. Axis edits reach only that private copy.
 */
#include "variation/layerinstance.h"

#include "variation/fontmasters.h"

namespace vf {

void TBaseLayerInstance::SetLayer(TBaseLayer* aLayer) {
  if (aLayer && aLayer->GetLayerType() == TLayerType::ltInterpolated) {
    SetInstance(aLayer->GetTuple());
    return;
  }
  fOwned.reset();
  fLayer = aLayer;
}

void TBaseLayerInstance::SetInstance(const TVarTuple& aTuple) {
  // The new layer takes its copy before the assignment frees the old one, so aTuple may belong to
  // the layer held now.
  fOwned = std::make_unique<TLayerInterpolated>(aTuple);
  fLayer = fOwned.get();
}

void TBaseLayerInstance::Assign(const TBaseLayerInstance& aSource) {
  if (aSource.OwnsLayer())
    SetInstance(aSource.fLayer->GetTuple());
  else
    SetLayer(aSource.fLayer);
}

bool TBaseLayerInstance::Matches(const TBaseLayer* aLayer) const {
  if (aLayer && aLayer == fLayer) return true;
  // Interpolated layers are compared by location, others by identity; two null layers do not
  // match.
  if (!aLayer || !fLayer || aLayer->GetLayerType() != fLayer->GetLayerType()) return false;
  if (aLayer->GetLayerType() == TLayerType::ltInterpolated) return aLayer->GetTuple().Equals(fLayer->GetTuple());
  return aLayer == fLayer;
}

void TBaseLayerInstance::AddVariationAxis(int aIndex) {
  if (fOwned) fOwned->AddVariationAxis(aIndex);
}
void TBaseLayerInstance::DeleteVariationAxis(int aIndex) {
  if (fOwned) fOwned->DeleteVariationAxis(aIndex);
}
void TBaseLayerInstance::MoveVariationAxis(int aIndexFrom, int aIndexTo) {
  if (fOwned) fOwned->MoveVariationAxis(aIndexFrom, aIndexTo);
}

TMetricsInstance::TMetricsInstance(TFontMasters& aFontMasters, const TBaseLayer& aLayer) {
  TFontMaster* master = nullptr;
  // A master that is found but not primary gets interpolated sets too.
  if (aFontMasters.FindByLayer(&aLayer, master) && master->IsPrimary()) {
    fMetrics = &master->Metrics();
    fMetricsEx = &master->MetricsEx();
    return;
  }
  fOwnedMetrics = std::make_unique<TVariationMetricsInterpolated>(aLayer.GetTuple());
  fOwnedMetricsEx = std::make_unique<TVariationMetricsExInterpolated>(aLayer.GetTuple());
  fMetrics = fOwnedMetrics.get();
  fMetricsEx = fOwnedMetricsEx.get();
  aFontMasters.InterpolateMetrics(*fMetrics, *fMetricsEx);
}

}  // namespace vf
