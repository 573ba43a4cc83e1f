// TBaseLayer: the base of every layer of the variable-font model, something at
// a location of the design space; TFontMaster: one master of a font.
//
// Only what the font-wide metrics layers need is here so far: the enabled
// flag, the location and the layer kind.
#pragma once

#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "foundation/objectex.h"

namespace vf {

class TBaseLayer : public TObjectEx {
public:
  TBaseLayer() = default;
  // The layer's location in the design space.
  virtual const TVarTuple& GetTuple() const = 0;
  virtual TLayerType GetLayerType() const = 0;

  bool fEnabled = true;
};

class TFontMaster : public TBaseLayer {
public:
  TFontMaster() = default;
  explicit TFontMaster(const TVarTuple& aTuple) { fTuple.Assign(aTuple); }

  const TVarTuple& GetTuple() const override { return fTuple; }
  // A master on an axis is a primary one, any other an intermediate one.
  TLayerType GetLayerType() const override {
    return fTuple.OnAxis() ? TLayerType::ltPrimaryMaster : TLayerType::ltIntermediateMaster;
  }

protected:
  TVarTuple fTuple;
};

}  // namespace vf
