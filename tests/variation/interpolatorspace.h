// A design space whose glyphs and anchors interpolate with the interpolators,
// and a glyph that owns nothing but its layers, for the interpolator tests
// and benchmark.
#pragma once

#include <memory>

#include "../outline/testlayers.h"
#include "variation/interpolator.h"

namespace vf::test {

class TInterpolationSpace : public TMasterDesignSpace {
public:
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers& aLayers) override {
    ++fInterpolatorsMade;
    return CreateGlyphLayerInterpolator(fAxes, aLayers);
  }
  std::unique_ptr<TGlyphAnchorInterpolator> CreateAnchorInterpolator(const TVarAnchorLayers& aLayers) override {
    return CreateAnchorLayerInterpolator(fAxes, aLayers);
  }
};

class TInterpolationGlyph : public TPlainLayerGlyph {
public:
  explicit TInterpolationGlyph(TInterpolationSpace& aSpace) : fSpace(aSpace), fLayers(this) {}
  TGlyphAccess* LayerGlyphAccess() override { return nullptr; }
  TLayerDesignSpace& DesignSpace() override { return fSpace; }
  TAnchorSelection* AnchorSelection() override { return nullptr; }

  TInterpolationSpace& fSpace;
  TGlyphLayers fLayers;
};

// The glyph's layer at a location, filled by its interpolator.
inline std::unique_ptr<TGlyphLayerTemp> InterpolateAt(TGlyphLayers& aLayers, const TVarTuple& aTuple) {
  const TLayerInterpolated location(aTuple);
  auto layer = std::make_unique<TGlyphLayerTemp>(&aLayers, &location);
  aLayers.InterpolateLayer(*layer);
  return layer;
}

}  // namespace vf::test
