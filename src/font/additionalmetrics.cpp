// The font-wide heights and the master metrics derived from particular
// glyphs: average cap and x heights, sub- and superscript, strikeout and
// underline metrics, caret offsets of italic masters, and the reference
// heights a suffixed glyph is fitted to.
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/rounding.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

int32_t RoundMetric(double aValue) { return static_cast<int32_t>(Round(aValue)); }

// The ink box of a glyph's outline at aLayer; false (and a zero box) when
// the glyph has no outlines there.
bool InkBox(TGlyphContainer& aGlyph, const TBaseLayer* aLayer, TDoubleRect& aBox) {
  aBox = TDoubleRect();
  const std::shared_ptr<TOutlineBase> outline = aGlyph.OutlineAtLayer(aLayer);
  if (!outline || !outline->HasOutlines()) return false;
  aBox = outline->BoundingBoxInk();
  return true;
}

// Round(mean of the rounded ink tops) over the glyphs of the code points that
// have outlines at the layer; 0.7 of the em without one.
int32_t AverageInkTop(TFontContainer& aFont, const TBaseLayer* aLayer, char32_t aFirst, char32_t aLast,
                      std::u32string_view aSkipped) {
  double sum = 0;
  int32_t count = 0;
  for (char32_t c = aFirst; c <= aLast; ++c) {
    if (aSkipped.find(c) != std::u32string_view::npos) continue;
    TGlyphContainer* glyph = nullptr;
    TDoubleRect box;
    if (!aFont.GlyphByCodepoint(static_cast<int32_t>(c), glyph) || !InkBox(*glyph, aLayer, box)) continue;
    sum += RoundMetric(box.Bottom);
    ++count;
  }
  if (count == 0) return RoundMetric(aFont.GlobalMetrics().fUnitsPerEm * 0.7);
  return RoundMetric(sum / count);
}

}  // namespace

int32_t TFontContainer::CalcCapHeightAverage(const TBaseLayer* aLayer) {
  return AverageInkTop(*this, aLayer, U'A', U'Z', {});
}

int32_t TFontContainer::CalcxHeightAverage(const TBaseLayer* aLayer) {
  // The letters with ascenders do not reach the x-height.
  return AverageInkTop(*this, aLayer, U'a', U'z', U"bdfhijklt");
}

void TFontContainer::AutoCalcAdditionalMetrics() {
  const double upm = fGlobalMetrics->fUnitsPerEm;
  for (int m = 0; m < fFontMasters->Count(); ++m) {
    TFontMaster& master = (*fFontMasters)[m];
    if (!master.IsPrimary()) break;
    const double a = master.MetricsEx().fItalicAngle * std::numbers::pi / 180;
    // b and c: how far sub- and superscripts move down and up.
    int32_t b = 0, c = 0;
    double fx = 0.7, fy = 0.65;
    if (fIsSymbol) {
      b = c = RoundMetric(upm * 0.3857);
      fx = fy = 0.6006;
    } else {
      b = RoundMetric(upm * 0.15);
      c = RoundMetric(upm * 0.45);
      static constexpr int32_t kTriples[3][3] = {
          {0x30, 0x2070, 0x2080}, {0x31, 0xB9, 0x2081}, {0x32, 0xB2, 0x2082}};
      for (const auto& triple : kTriples) {
        const int32_t base = GlyphIndexByCodepoint(triple[0]), super = GlyphIndexByCodepoint(triple[1]),
                      sub = GlyphIndexByCodepoint(triple[2]);
        if (base < 1 || super < 1 || sub < 1) continue;
        TDoubleRect baseBox, superBox, subBox;
        InkBox(*Items(base), &master, baseBox);
        InkBox(*Items(super), &master, superBox);
        InkBox(*Items(sub), &master, subBox);
        if (subBox.Top - baseBox.Top < -0.05 * upm) b = RoundMetric(baseBox.Top - subBox.Top);
        if (superBox.Top - baseBox.Top > 0.15 * upm) c = RoundMetric(superBox.Top - baseBox.Top);
        const double t = 0.1 * upm;
        fx = superBox.Width() > t && baseBox.Width() > t ? superBox.Width() / baseBox.Width() : 0.7;
        fy = superBox.Height() > t && baseBox.Height() > t ? superBox.Height() / baseBox.Height() : 0.65;
        break;
      }
    }
    TVariationMetrics& metrics = master.Metrics();
    // A right-leaning italic (negative angle) moves what sits lower to the
    // left and what sits higher to the right.
    metrics.f_sbxs = RoundMetric(upm * fx);
    metrics.f_sbys = RoundMetric(upm * fy);
    metrics.f_sbxo = RoundMetric(fx * b * a);
    metrics.f_sbyo = b;
    metrics.f_spxs = RoundMetric(upm * fx);
    metrics.f_spys = RoundMetric(upm * fy);
    metrics.f_spxo = -RoundMetric(fx * a * c);
    metrics.f_spyo = c;

    metrics.f_strs = RoundMetric(upm * 0.05);
    metrics.f_stro = RoundMetric(metrics.f_xhgt / 2.0);
    metrics.f_unds = RoundMetric(upm * 0.025);
    metrics.f_undo = -RoundMetric(upm * 0.05);
    TGlyphContainer* glyph = nullptr;
    TDoubleRect box;
    if (GlyphByCodepoint(0x5F, glyph) && InkBox(*glyph, &master, box) && box.Bottom < 0) {
      metrics.f_unds = RoundMetric(box.Height());
      metrics.f_undo = RoundMetric(box.Bottom);
    }
    if (GlyphByCodepoint(0x2014, glyph) && InkBox(*glyph, &master, box)) {
      metrics.f_strs = RoundMetric(box.Height());
      metrics.f_stro = RoundMetric(box.Bottom);
    }
  }
}

void TFontContainer::CalcCaretOffset(TFontMaster& aMaster, TGlyphContainer& aGlyph) {
  if (!aMaster.IsPrimary() || std::abs(aMaster.MetricsEx().fItalicAngle) <= 1e-4) return;
  const std::unique_ptr<TLayerInstance> instance = aGlyph.Layers().InstanceNeededEx(&aMaster);
  if (!instance->Layer().Outline().HasOutlines()) return;
  const TOutlineMetrics& metrics = instance->Layer().Metrics();
  aMaster.Metrics().f_hcof = RoundMetric((metrics.ValueLSBSlanted() - metrics.ValueRSBSlanted()) / 2);
}

void TFontContainer::CalcCaretOffsets() {
  TGlyphContainer* glyph = nullptr;
  const TFontMaster* main = fFontMasters->DefaultMaster();
  if (!GlyphByCodepoint(0x49, glyph) || !main || main->Metrics().f_hcof != 0) return;
  for (int m = 0; m < fFontMasters->Count(); ++m) CalcCaretOffset((*fFontMasters)[m], *glyph);
}

TGlyphMetrics TFontContainer::GetMetricsByGlyphName(const TBaseGlyphLayer& aLayer) {
  TGlyphMetrics result;
  const TLayerGlyph* owner = aLayer.GetGlyph();
  if (!owner) return result;
  const std::string glyphName = const_cast<TLayerGlyph*>(owner)->LayerGlyphAccess()->GetGlyphName();
  // Without a dot the name has no suffixes (asked for every frame: parse no further).
  if (glyphName.find('.') == std::string::npos) return result;
  const TComplexGlyphName name(glyphName);
  if (name.SuffixList().empty()) return result;
  const std::string suffixes = name.Suffixes();
  result.Suffix = suffixes;
  const TBaseLayer* layer = aLayer.GetBaseLayer();
  const auto suffixed = [&](const char* aBase) {
    TGlyphContainer* glyph = nullptr;
    return GlyphByName(TComplexGlyphName::ToGlyphName(aBase, "", suffixes), glyph) ? glyph : nullptr;
  };
  const bool capForm = name.HasCapSuffix();
  TGlyphContainer* cap = suffixed("H");
  if (!cap && capForm) cap = suffixed("h");
  TDoubleRect box;
  if (cap) {
    InkBox(*cap, layer, box);
    result.SetCap(RoundMetric(box.Bottom));
    result.SetBase(RoundMetric(box.Top));
  }
  if (!capForm)
    if (TGlyphContainer* x = suffixed("x")) {
      InkBox(*x, layer, box);
      result.SetX(RoundMetric(box.Bottom));
      result.SetBase(RoundMetric(box.Top));
    }
  return result;
}

TGlyphMetrics TFontContainer::GetMetricsByGlyphNameEx(const TBaseGlyphLayer& aLayer) {
  TGlyphMetrics result = GetMetricsByGlyphName(aLayer);
  if (result.fMetricsOrigin.Contains(TMetricsOrigin::moSuffixCap) ||
      result.fMetricsOrigin.Contains(TMetricsOrigin::moSuffixX))
    return result;
  const TBaseLayer* layer = aLayer.GetBaseLayer();
  if (!layer) return result;
  const TMetricsInstance metrics(*fFontMasters, *layer);
  result.SetDefaultX(metrics.Metrics().xHeight());
  result.SetDefaultCap(metrics.Metrics().CapHeight());
  return result;
}

}  // namespace vf
