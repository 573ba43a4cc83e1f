// A design space over the variation model's real masters and a font of
// glyphs with layer lists, enough to drive glyph layers in tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "outline/glyphaccess.h"
#include "outline/glyphlayerlist.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf::test {

// Counts the interpolators made, and fills layers with a fixed shift of the
// default master's outline, so tests see when a cached one was dropped.
class TCountingInterpolator : public TGlyphOutlineInterpolator {
public:
  // Counts constructions only; nothing lowers the count when an interpolator is destroyed. aMade
  // is a reference to the counter of the design space, so it outlasts this object.
  TCountingInterpolator(TGlyphLayers& aLayers, int& aMade) : fLayers(aLayers) { ++aMade; }
  // Without a default master the layer is left as it came.
  void Generate(TGlyphLayerNew& aLayer) override {
    if (TGlyphLayerMaster* main = fLayers.DefaultMaster()) aLayer.Outline().Assign(main->Outline());
  }
  TGlyphLayers& fLayers;
};

// Weight 100..400..900; a default master and, on request, a bold one.
class TTestDesignSpace : public TLayerDesignSpace {
public:
  // The axis is set up before the first master is added, because fMasters works on fAxes.
  TTestDesignSpace() {
    TVariationAxis& axis = fAxes.AddVariationAxis();
    axis.InitByTag(TTag("wght"));
    // In normalized coordinates 100 is -1, 400 is 0 and 900 is 1; a weight of 650 lies halfway
    // from default to maximum, at 0.5.
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    fMasters.AddDefault();
  }
  // The tuple is normalized, so 1.0 is the maximum of the one axis, weight 900.
  TFontMaster& AddBold() { return fMasters.AddMaster(TVarTuple{1.0}); }

  int32_t MasterCount() const override { return fMasters.Count(); }
  TFontMaster* MasterAt(int32_t aIndex) const override { return &fMasters[aIndex]; }
  // Masters are told apart by address, not by location: a different object at the same place in
  // the design space gives -1, and so does null.
  int32_t MasterIndex(const TFontMaster* aMaster) const override {
    for (int i = 0; i < fMasters.Count(); ++i)
      if (&fMasters[i] == aMaster) return i;
    return -1;
  }
  TFontMaster* DefaultMaster() const override { return fMasters.DefaultMaster(); }
  bool MarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->MarkedForDeletion(); }
  // A master is itself a base layer, so this is a plain upcast. AsMaster goes the other way.
  const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const override { return aMaster; }
  // Null and layers that are not masters both give null. The null test has to come first, as
  // IsMaster is called on the layer.
  TFontMaster* AsMaster(const TBaseLayer* aLayer) const override {
    return aLayer && aLayer->IsMaster() ? &aLayer->AsMaster() : nullptr;
  }
  bool LayerEnabled(const TBaseLayer* aLayer) const override { return aLayer->Enabled(); }
  // Compares locations, not identity, so an interpolated layer can match a master. Neither pointer
  // may be null.
  bool SameTuple(const TBaseLayer* a, const TBaseLayer* b) const override { return a->GetTuple().Equals(b->GetTuple()); }
  int CompareLayers(const TBaseLayer* a, const TBaseLayer* b) const override { return a->Compare(*b); }
  std::string LayerName(const TBaseLayer* aLayer) const override { return aLayer->GetName(); }
  // Null stands for the default location: the tuple {0.0} is weight 400. The result is always an
  // interpolated layer, even where a master sits at that location.
  std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) override {
    return std::make_shared<TLayerInterpolated>(aLayer ? aLayer->GetTuple() : TVarTuple{0.0});
  }
  // Writes the layer's place as a location built from the axes, the form that
  // ForceMasterByLocation reads back. The stream must stand at the start of such a record when it
  // is read.
  void SaveLocation(TStream& aStream, const TBaseLayer* aLayer) const override {
    TDSLocation location;
    fAxes.SetLocation(location, *aLayer);
    location.SaveToStream(aStream);
  }
  TFontMaster* ForceMasterByLocation(TStream& aStream) override {
    TDSLocation location;
    location.LoadFromStream(aStream);
    return &fMasters.ForceByLocation(location, false);
  }
  // Every call makes a new object and raises fInterpolatorsMade by one. If the count is unchanged
  // between two uses of a layer, the cached interpolator was used again.
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers& aLayers) override {
    return std::make_unique<TCountingInterpolator>(aLayers, fInterpolatorsMade);
  }
  // An empty std::function would throw when called, so without a factory the answer is null.
  std::unique_ptr<TGlyphAnchorInterpolator> CreateAnchorInterpolator(const TVarAnchorLayers& aLayers) override {
    return fAnchorInterpolator ? fAnchorInterpolator(aLayers) : nullptr;
  }
  // Made on request by anchor tests.
  std::function<std::unique_ptr<TGlyphAnchorInterpolator>(const TVarAnchorLayers&)> fAnchorInterpolator;

  TVariationAxes fAxes;
  // Takes a reference to fAxes in its initializer, so it must stay declared after it.
  TFontMasters fMasters{fAxes};
  int fInterpolatorsMade = 0;
};

class TLayerFont;

class TLayerTestGlyph : public TGlyphAccess, public TLayerGlyph {
public:
  // The layer list receives this glyph while it is being constructed. It is initialized last,
  // after the font, index and name.
  TLayerTestGlyph(TLayerFont* aFont, int32_t aIndex, std::string aName)
      : fFont(aFont), fIndex(aIndex), fName(std::move(aName)), fLayers(this) {}

  // TGlyphAccess
  int32_t GetGlyphIndex() const override { return fIndex; }
  std::string GetGlyphName() const override { return fName; }
  int32_t GetPreferredCodePoint() override { return -1; }
  TFontAccess* GetFontAccess() const override;
  TGlyphContainerStates GetStates() const override { return {}; }
  TOutlineBase* MainOutline() override { return fLayers.MainOutline(); }
  // Gives the main outline whatever layer is asked for. The pointer owns nothing, so it must not
  // be used after the glyph or that outline is gone.
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer*) override {
    return std::shared_ptr<TOutlineBase>(std::shared_ptr<TOutlineBase>(), fLayers.MainOutline());
  }
  bool UsesGlyph(int32_t aGlyphIndex) override { return fLayers.UsesGlyph(aGlyphIndex); }
  bool HasChangedDependancy() override { return false; }
  bool HasMemberChanges() override { return false; }
  // TLayerGlyph
  TGlyphAccess* LayerGlyphAccess() override { return this; }
  // Defined below the font class, since it reaches into the font. All glyphs of one font share its
  // design space, and with it the masters and the interpolator count.
  TLayerDesignSpace& DesignSpace() override;
  TLinkedMetricsGlyph* LinkedGlyph() override { return nullptr; }
  TLinkedMetricsFont* LinkedFont() override { return nullptr; }
  TTagSettings* TagSettings() override { return nullptr; }
  void TagPropertyChanged() override {}
  TGlyphDrawMode ModeNormalized(TGlyphDrawMode) override { return TGlyphDrawMode::gdmMonochrome; }
  TElementSelection* ColorGlyphSelection() override { return nullptr; }
  TAnchorSelection* AnchorSelection() override { return &fAnchorSelection; }
  int32_t ColorGlyphCount() override { return 0; }
  bool ColorGlyphInkBox(int32_t, const TBaseLayer*, TDoubleRect&) override { return false; }

  TLayerFont* fFont;
  int32_t fIndex;
  std::string fName;
  TAnchorSelection fAnchorSelection;
  TGlyphLayers fLayers;
};

class TLayerFont : public TFontAccess {
public:
  TLayerTestGlyph* Add(const std::string& aName) {
    // The count is taken before the push, so a glyph's index is its position in the list.
    fGlyphs.push_back(std::make_unique<TLayerTestGlyph>(this, GlyphCount(), aName));
    return fGlyphs.back().get();
  }
  int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
  TGlyphAccess* GlyphAt(int32_t aIndex) const override { return fGlyphs[aIndex].get(); }
  // The first match in index order wins; the comma expression sets aGlyph and then returns true. A
  // failed search sets it to null.
  bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const override {
    for (const auto& g : fGlyphs)
      if (g->fName == aName) return aGlyph = g.get(), true;
    aGlyph = nullptr;
    return false;
  }
  double ItalicAngle(const TBaseLayer*) const override { return 0; }

  // Must stay declared before fGlyphs: members are destroyed in reverse order, so the glyphs and
  // their layers go before the masters they refer to.
  TTestDesignSpace fDesign;
  // Owned through pointers, so a glyph keeps its address while more are added. Tests hold on to
  // what Add returned.
  std::vector<std::unique_ptr<TLayerTestGlyph>> fGlyphs;
};

inline TFontAccess* TLayerTestGlyph::GetFontAccess() const { return fFont; }
inline TLayerDesignSpace& TLayerTestGlyph::DesignSpace() { return fFont->fDesign; }

}  // namespace vf::test
