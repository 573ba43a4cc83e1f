// The outline deltas of one glyph as the glyph interpolator builds them: per
// header one X/Y delta per delta position and one matrix delta record per
// component. Delta positions, in this order: every point of every contour of
// the default master layer (contour by contour, in element order), every
// component (its offset), then four phantom points carrying the horizontal
// offset (1st X), the advance width (2nd X), the vertical offset (3rd Y) and
// the advance height (4th Y).
//
// These headers are the interpolator's own working form and are kept apart
// from the glyph variation headers that are read from and written to gvar;
// once the interpolator builds those, this unit goes.
#pragma once

#include <array>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "variation/varheaderlist.h"

namespace vf {

class TBaseGlyphLayer;
class TGlyphLayers;

class TOutlineDeltaHeader : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  // xScale, yScale, scale01, scale10 of one component.
  using TMatrixDelta = std::array<double, 4>;

  // Every delta is below half a unit and no component matrix changes.
  bool Useless() const override;
  // Adds the weighted deltas to the layer; false for an incompatible header
  // that has weight at the layer's location.
  bool Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;

  std::vector<TCoordinatePoint> fDeltas;
  std::vector<TMatrixDelta> fTransform;
};

class TOutlineDeltaHeaders : public TObjectVarHeaderList<TOutlineDeltaHeader> {
public:
  explicit TOutlineDeltaHeaders(TGlyphLayers& aLayers);
  double DeltaDeviation(int b, int a, double s) const override;

  // The default master layer's outline and metrics plus every header's
  // deltas. When a header fails the layer keeps an empty outline and the
  // default metrics, and the answer is false.
  bool InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const;
  // Fills the header's deltas as aPeak - aBase; false when the two outlines
  // differ in structure (contours, points per contour or components).
  static bool BuildDeltas(TOutlineDeltaHeader& aHeader, TBaseGlyphLayer& aBase, TBaseGlyphLayer& aPeak);

private:
  TGlyphLayers& fLayers;
};

}  // namespace vf
