// What glyph layers use of the design space and of the glyph that owns them.
// Masters (TFontMaster) and locations (TBaseLayer) belong to the variation
// model, which sits above this library: layers only hold pointers to them and
// ask these interfaces, which the font and the glyph container implement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TBaseLayer;
class TFontMaster;
class TStream;
class TTagSettings;
class TGlyphAccess;
class TGlyphLayers;
class TGlyphLayerNew;
class TLinkedMetricsGlyph;
class TLinkedMetricsFont;
class TElementSelection;
class TAnchorSelection;
class TVarAnchorLayers;
class TVarAnchorLayerMaster;
class TCanvas;
struct TOutlinePositionScaleTransformData;

// Fills a layer's outline and metrics for the layer's location from the
// glyph's master layers.
class TGlyphOutlineInterpolator {
public:
  virtual ~TGlyphOutlineInterpolator() = default;
  virtual void Generate(TGlyphLayerNew& aLayer) = 0;
};

// Fills an anchor layer for the layer's location from the master entries of
// an anchor set (those TVarAnchorLayers::InterpolationSources gives, measured
// against its DefaultMaster).
class TGlyphAnchorInterpolator {
public:
  virtual ~TGlyphAnchorInterpolator() = default;
  virtual void Generate(TVarAnchorLayerMaster& aLayer) = 0;
};

// The font's masters and locations.
class TLayerDesignSpace {
public:
  virtual ~TLayerDesignSpace() = default;
  virtual int32_t MasterCount() const = 0;
  // The master at a position of the font's master list; the caller checks the index.
  virtual TFontMaster* MasterAt(int32_t aIndex) const = 0;
  // The master's position in the font's master list, -1 when it is not there.
  virtual int32_t MasterIndex(const TFontMaster* aMaster) const = 0;
  virtual TFontMaster* DefaultMaster() const = 0;
  virtual bool MarkedForDeletion(const TFontMaster* aMaster) const = 0;
  virtual const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const = 0;
  // The master a location is, or nullptr when it is no master.
  virtual TFontMaster* AsMaster(const TBaseLayer* aLayer) const = 0;
  virtual bool LayerEnabled(const TBaseLayer* aLayer) const = 0;
  virtual bool SameTuple(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const = 0;
  // Negative, 0 or positive in the design space's logical order.
  virtual int CompareLayers(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const = 0;
  virtual std::string LayerName(const TBaseLayer* aLayer) const = 0;
  // A new interpolated location at aLayer's tuple.
  virtual std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) = 0;
  // Universal streams: the design-space location of a layer, and the master at
  // a location read back (found, or made when the font has none there).
  virtual void SaveLocation(TStream& aStream, const TBaseLayer* aLayer) const = 0;
  virtual TFontMaster* ForceMasterByLocation(TStream& aStream) = 0;
  // The glyph's outline interpolator; nullptr while none is available.
  virtual std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers& aLayers) = 0;
  // An anchor interpolator prepared over the entries aLayers holds now;
  // nullptr while none is available (computed anchor layers then stay empty).
  virtual std::unique_ptr<TGlyphAnchorInterpolator> CreateAnchorInterpolator(const TVarAnchorLayers& /*aLayers*/) {
    return nullptr;
  }
};

// The glyph that owns a layer list.
class TLayerGlyph {
public:
  virtual ~TLayerGlyph() = default;
  virtual TGlyphAccess* LayerGlyphAccess() = 0;
  virtual TLayerDesignSpace& DesignSpace() = 0;
  virtual TLinkedMetricsGlyph* LinkedGlyph() = 0;
  virtual TLinkedMetricsFont* LinkedFont() = 0;
  // The font's tag list, may be absent.
  virtual TTagSettings* TagSettings() = 0;
  virtual void TagPropertyChanged() = 0;
  virtual TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) = 0;
  // The glyph's colour-glyph and anchor selections (nullptr without).
  virtual TElementSelection* ColorGlyphSelection() = 0;
  virtual TAnchorSelection* AnchorSelection() = 0;
  virtual int32_t ColorGlyphCount() = 0;
  // The ink box of a colour layer at a location; false for an invalid index.
  virtual bool ColorGlyphInkBox(int32_t aIndex, const TBaseLayer* aLayer, TDoubleRect& aBox) = 0;
  // The main outline of the glyph's layer at aLayer was transformed: the
  // glyph's anchors stored for that layer follow it.
  virtual void AnchorsTransMatrix(const TBaseLayer* /*aLayer*/, const TCM& /*aMatrix*/) {}
  // Draws the glyph's colour layers with the options' palette when it is a
  // valid palette of the font (a glyph without colour layers draws nothing).
  virtual void DrawColorGlyphs(TCanvas& /*aCanvas*/, const TOutlineDrawOptions& /*aOptions*/,
                               const TOutlinePositionScaleTransformData& /*aTransform*/) {}
  // The glyph's SVG colour document and the font's units per em; false when it has none.
  virtual bool SvgDocument(std::string& /*aDocument*/, double& /*aUnitsPerEm*/) { return false; }
};

}  // namespace vf
