// Concrete layers of the design space: an interpolated location, the holder of
// the current layer (a master or an owned interpolated layer), the metric sets
// of any layer, and the index pair of an item variation store delta set.
#pragma once

#include <cstdint>
#include <memory>

#include "variation/baselayer.h"
#include "variation/variationmetrics.h"

namespace vf {

class TFontMasters;

class TLayerInterpolated : public TBaseLayer {
public:
  explicit TLayerInterpolated(const TVarTuple& aTuple) { fTuple.Assign(aTuple); }
  const TVarTuple& GetTuple() const override { return fTuple; }
  TLayerType GetLayerType() const override { return TLayerType::ltInterpolated; }

protected:
  TVarTuple* OwnTuple() override { return &fTuple; }

private:
  TVarTuple fTuple;
};

class TBaseLayerInstance : public TObjectEx {
public:
  TBaseLayer* Layer() const { return fLayer; }
  bool OwnsLayer() const { return fOwned != nullptr; }

  // An interpolated layer is copied; any other is referred to.
  void SetLayer(TBaseLayer* aLayer);
  void SetInstance(const TVarTuple& aTuple);
  void Assign(const TBaseLayerInstance& aSource);
  bool Matches(const TBaseLayer* aLayer) const;

  void AddVariationAxis(int aIndex);
  void DeleteVariationAxis(int aIndex);
  void MoveVariationAxis(int aIndexFrom, int aIndexTo);

private:
  std::unique_ptr<TLayerInterpolated> fOwned;
  TBaseLayer* fLayer = nullptr;
};

// The font-wide metric sets of a layer: a primary master's own, else
// interpolated ones owned by the instance.
class TMetricsInstance : public TObjectEx {
public:
  TMetricsInstance(TFontMasters& aFontMasters, const TBaseLayer& aLayer);

  bool OwnsLayer() const { return fOwnedMetrics != nullptr; }
  TVariationMetrics& Metrics() const { return *fMetrics; }
  TMetricsExtended& MetricsEx() const { return *fMetricsEx; }

private:
  std::unique_ptr<TVariationMetricsInterpolated> fOwnedMetrics;
  std::unique_ptr<TVariationMetricsExInterpolated> fOwnedMetricsEx;
  TVariationMetrics* fMetrics = nullptr;
  TMetricsExtended* fMetricsEx = nullptr;
};

class TVarValueRecord : public TObjectEx {
public:
  void Assign(const TVarValueRecord& aSource) {
    deltaSetOuterIndex = aSource.deltaSetOuterIndex;
    deltaSetInnerIndex = aSource.deltaSetInnerIndex;
  }
  bool EqualIndexes(const TVarValueRecord& aOther) const {
    return deltaSetOuterIndex == aOther.deltaSetOuterIndex && deltaSetInnerIndex == aOther.deltaSetInnerIndex;
  }

  uint16_t deltaSetOuterIndex = 0;
  uint16_t deltaSetInnerIndex = 0;
};

}  // namespace vf
