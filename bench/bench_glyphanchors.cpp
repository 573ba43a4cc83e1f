// Finding and forcing the anchors of 20,000 glyphs: every glyph gets a base
// anchor of class "top" and a mark anchor of class "bottom" in the default
// master, then every anchor is looked up again.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 20000;

class TBenchGlyph : public TGlyphAccess {
public:
  TBenchGlyph(int32_t aIndex) : fIndex(aIndex) {}
  int32_t GetGlyphIndex() const override { return fIndex; }
  std::string GetGlyphName() const override { return "g" + std::to_string(fIndex); }
  int32_t GetPreferredCodePoint() override { return -1; }
  TFontAccess* GetFontAccess() const override { return nullptr; }
  TGlyphContainerStates GetStates() const override { return {}; }
  TOutlineBase* MainOutline() override { return nullptr; }
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer*) override { return nullptr; }
  bool UsesGlyph(int32_t) override { return false; }
  bool HasChangedDependancy() override { return false; }
  bool HasMemberChanges() override { return false; }
  int32_t fIndex;
};

class TBenchFont : public TFontAccess, public TLayerDesignSpace, public TAnchorFont {
public:
  TBenchFont() {
    fMasters.AddDefault();
    for (int i = 0; i < kGlyphs; ++i) fGlyphs.push_back(std::make_unique<TBenchGlyph>(i));
    fTop = &fClasses.CreateClass("top");
    fBottom = &fClasses.CreateClass("bottom");
  }
  // TFontAccess
  int32_t GlyphCount() const override { return kGlyphs; }
  TGlyphAccess* GlyphAt(int32_t aIndex) const override { return fGlyphs[aIndex].get(); }
  bool GlyphByName(const std::string&, TGlyphAccess*&) const override { return false; }
  double ItalicAngle(const TBaseLayer*) const override { return 0; }
  // TLayerDesignSpace
  int32_t MasterCount() const override { return fMasters.Count(); }
  TFontMaster* MasterAt(int32_t aIndex) const override { return &fMasters[aIndex]; }
  int32_t MasterIndex(const TFontMaster* aMaster) const override {
    for (int i = 0; i < fMasters.Count(); ++i)
      if (&fMasters[i] == aMaster) return i;
    return -1;
  }
  TFontMaster* DefaultMaster() const override { return fMasters.DefaultMaster(); }
  bool MarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->MarkedForDeletion(); }
  const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const override { return aMaster; }
  TFontMaster* AsMaster(const TBaseLayer* aLayer) const override {
    return aLayer && aLayer->IsMaster() ? &aLayer->AsMaster() : nullptr;
  }
  bool LayerEnabled(const TBaseLayer* aLayer) const override { return aLayer->Enabled(); }
  bool SameTuple(const TBaseLayer* a, const TBaseLayer* b) const override { return a->GetTuple().Equals(b->GetTuple()); }
  int CompareLayers(const TBaseLayer* a, const TBaseLayer* b) const override { return a->Compare(*b); }
  std::string LayerName(const TBaseLayer*) const override { return {}; }
  std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) override {
    return std::make_shared<TLayerInterpolated>(aLayer->GetTuple());
  }
  void SaveLocation(TStream&, const TBaseLayer*) const override {}
  TFontMaster* ForceMasterByLocation(TStream&) override { return DefaultMaster(); }
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers&) override { return nullptr; }
  // TAnchorFont
  TAnchorClassList& AnchorClasses() override { return fClasses; }
  TFontAccess& Glyphs() override { return *this; }
  TLayerDesignSpace& DesignSpace() override { return *this; }
  TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess&) override { return TGlyphOpenTypeType::gotBase; }
  int32_t LigatureComponentCountUsed(TGlyphAccess&) override { return 1; }
  void AnchorsChanged(TGlyphAccess&) override {}
  TGlyphLayers* GlyphLayers(TGlyphAccess&) override { return nullptr; }

  TVariationAxes fAxes;
  TFontMasters fMasters{fAxes};
  TAnchorClassList fClasses{true};
  TAnchorClass* fTop;
  TAnchorClass* fBottom;
  std::vector<std::unique_ptr<TBenchGlyph>> fGlyphs;
};

void ForceAll(TBenchFont& aFont, TGlyphAnchors& aAnchors) {
  TFontMaster* master = aFont.DefaultMaster();
  for (int i = 0; i < kGlyphs; ++i) {
    TGlyphAccess* g = aFont.GlyphAt(i);
    aAnchors.ForceAnchor(g, aFont.fTop, false, 0, master).fXCoord = static_cast<int16_t>(i);
    aAnchors.ForceAnchor(g, aFont.fBottom, true, 0, master).fYCoord = static_cast<int16_t>(i);
  }
}

void BM_ForceAnchors(benchmark::State& state) {
  TBenchFont font;
  for (auto _ : state) {
    TGlyphAnchors anchors(font);
    ForceAll(font, anchors);
    benchmark::DoNotOptimize(anchors.Count());
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 2);
}
BENCHMARK(BM_ForceAnchors)->Unit(benchmark::kMillisecond);

void BM_FindAnchors(benchmark::State& state) {
  TBenchFont font;
  TGlyphAnchors anchors(font);
  ForceAll(font, anchors);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kGlyphs; ++i) {
      const TGlyphAccess* g = font.GlyphAt(i);
      sum += anchors.FindAnchor(g, font.fTop, false, 0)->fXCoord;
      sum += anchors.FindAnchor(g, font.fBottom, true, 0)->fYCoord;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 2);
}
BENCHMARK(BM_FindAnchors)->Unit(benchmark::kMillisecond);

// The same look-ups through the instance handle that the shaper and the
// drawing code use.
void BM_InstanceAnchors(benchmark::State& state) {
  TBenchFont font;
  TGlyphAnchors anchors(font);
  ForceAll(font, anchors);
  const TBaseLayer* layer = font.DefaultMaster();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kGlyphs; ++i)
      sum += anchors.InstanceNeededEx(font.GlyphAt(i), font.fTop, false, layer)->Anchors().FindAnchor(0)->fXCoord;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_InstanceAnchors)->Unit(benchmark::kMillisecond);

}  // namespace
