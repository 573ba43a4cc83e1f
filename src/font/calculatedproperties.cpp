// The font-wide values computed from all glyphs that fill maxp, hhea, vhea
// and OS/2 (TCalculatedProperties), and the font bounding box of head.
// Every glyph is measured at one layer through one temporary layer instance,
// freed before the next glyph.
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr int32_t kProportionMonospaced = 9;

// The glyph's layer at aLayer, or at its default master for nullptr; none
// for a glyph without layers asked for its default.
std::unique_ptr<TLayerInstance> LayerAt(TGlyphContainer& aGlyph, const TBaseLayer* aLayer) {
  if (!aLayer) {
    const TGlyphLayerMaster* main = aGlyph.Layers().DefaultMaster();
    if (!main) return nullptr;
    aLayer = main->GetBaseLayer();
  }
  return aGlyph.Layers().InstanceNeededEx(aLayer);
}

// The bounding boxes of the stored layers at aLayer that hold paths alone,
// worked out on all cores ahead of the walks below, which then find them
// ready. A composite's boxes read its components' and are left to the walk;
// so is a layer interpolated for the occasion. Each outline's boxes are its
// own, so glyphs of paths alone do not meet.
void PrepareBoundingBoxes(TFontContainer& aFont, const TBaseLayer* aLayer) {
  ParallelFor(static_cast<size_t>(aFont.Count()), [&](size_t i) {
    TGlyphLayers& layers = aFont.Items(static_cast<int>(i))->Layers();
    const TBaseLayer* layer = aLayer;
    if (!layer) {
      const TGlyphLayerMaster* main = layers.DefaultMaster();
      if (!main) return;
      layer = main->GetBaseLayer();
    }
    // A box measures the slant of its layer's metrics; a layer other than a
    // primary master's interpolates them through the masters' shared
    // interpolator, and is left to the walk.
    TFontMaster* master = nullptr;
    if (!aFont.FontMasters().FindByLayer(layer, master) || !master->IsPrimary()) return;
    TGlyphLayerMaster* stored = layers.FindByLayer(layer);
    if (!stored || stored->Outline().HasComposites()) return;
    stored->Outline().BoundingBox();
  }, kGlyphsPerThread);
}

int32_t RoundToInt32(double aValue) { return static_cast<int32_t>(Round(aValue)); }

// Replaces a maximum and its glyph when the value is strictly greater.
void Maximum(int32_t aValue, int32_t aGlyph, int32_t& aMax, int32_t& aMaxIndex) {
  if (aValue > aMax) aMax = aValue, aMaxIndex = aGlyph;
}

// Replaces a value that is still unset (index -1) or that the new one beats.
void Unset(int32_t aValue, int32_t aGlyph, bool aSmaller, int32_t& aField, int32_t& aFieldIndex) {
  if (aFieldIndex < 0 || (aSmaller ? aValue < aField : aValue > aField)) aField = aValue, aFieldIndex = aGlyph;
}

}  // namespace

TBoundingBoxInfo TFontContainer::CalculateFontBoundingBox(const TBaseLayer* aLayer) {
  TBoundingBoxInfo info;
  TDoubleRect& box = info.BoundingBox;
  bool first = true;
  for (int i = 0; i < Count(); ++i) {
    const std::unique_ptr<TLayerInstance> instance = LayerAt(*Items(i), aLayer);
    if (!instance) continue;
    TOutlineBase& outline = instance->Layer().Outline();
    if (!outline.HasOutlines()) continue;
    const TDoubleRect glyph = outline.BoundingBox();
    if (first) {
      box = glyph;
      info.xMinIndex = info.xMaxIndex = info.yMinIndex = info.yMaxIndex = i;
      first = false;
      continue;
    }
    if (glyph.Left < box.Left) box.Left = glyph.Left, info.xMinIndex = i;
    if (glyph.Right > box.Right) box.Right = glyph.Right, info.xMaxIndex = i;
    if (glyph.Top < box.Top) box.Top = glyph.Top, info.yMinIndex = i;
    if (glyph.Bottom > box.Bottom) box.Bottom = glyph.Bottom, info.yMaxIndex = i;
  }
  return info;
}

TCalculatedProperties TFontContainer::CalcCalculatedProperties(const TBaseLayer* aLayer) {
  TCalculatedProperties p;
  // The maxima start at 0 with glyph 0; the bearings and extents unset.
  p.MaxPointsIndex = p.MaxContoursIndex = p.MaxCompositePointsIndex = p.MaxCompositeContoursIndex = 0;
  p.MaxComponentElementsIndex = p.MaxComponentDepthIndex = p.MaxSizeOfInstructionsIndex = 0;
  p.AdvanceWidthMaxIndex = p.AdvanceHeightMaxIndex = 0;
  int64_t widthSum = 0;
  int32_t widthCount = 0;
  PrepareBoundingBoxes(*this, aLayer);
  for (int i = 0; i < Count(); ++i) {
    const std::unique_ptr<TLayerInstance> instance = LayerAt(*Items(i), aLayer);
    if (!instance) continue;
    TOutlineBase& outline = instance->Layer().Outline();
    const TOutlineMetrics& metrics = instance->Layer().Metrics();

    const int32_t points = outline.NumberOfPoints();
    p.TotalPoints += points;
    Maximum(points, i, p.MaxPoints, p.MaxPointsIndex);
    Maximum(outline.NumberOfContours(), i, p.MaxContours, p.MaxContoursIndex);
    Maximum(outline.NumberOfCompositePoints(), i, p.MaxCompositePoints, p.MaxCompositePointsIndex);
    Maximum(outline.NumberOfCompositeContours(), i, p.MaxCompositeContours, p.MaxCompositeContoursIndex);
    Maximum(outline.NumberOfComponentsElements(), i, p.MaxComponentElements, p.MaxComponentElementsIndex);
    Maximum(outline.NumberOfComponentDepth(), i, p.MaxComponentDepth, p.MaxComponentDepthIndex);
    Maximum(outline.SizeOfInstructions(), i, p.MaxSizeOfInstructions, p.MaxSizeOfInstructionsIndex);

    const int32_t aw = metrics.IntValueAW();
    if (aw > 0) widthSum += aw, ++widthCount;
    Maximum(aw, i, p.AdvanceWidthMax, p.AdvanceWidthMaxIndex);
    Maximum(metrics.IntValueAH(), i, p.AdvanceHeightMax, p.AdvanceHeightMaxIndex);
    if (!outline.HasOutlines()) continue;

    // The bearings a font's metrics tables store, on the point box.
    const TDoubleRect& box = outline.BoundingBox();
    const int32_t lsb = metrics.IntValueHmxtLSB(), rsb = metrics.IntValueHmxtRSB();
    Unset(lsb, i, true, p.MinLeftSideBearing, p.MinLeftSideBearingIndex);
    Unset(rsb, i, true, p.MinRightSideBearing, p.MinRightSideBearingIndex);
    Unset(lsb + RoundToInt32(box.Width()), i, false, p.MaxXExtent, p.MaxXExtentIndex);
    const int32_t tsb = metrics.IntValueHmxtTSB(), bsb = metrics.IntValueHmxtBSB();
    Unset(tsb, i, true, p.MinTopSideBearing, p.MinTopSideBearingIndex);
    Unset(bsb, i, true, p.MinBottomSideBearing, p.MinBottomSideBearingIndex);
    Unset(tsb + RoundToInt32(box.Height()), i, false, p.MaxYExtent, p.MaxYExtentIndex);
  }

  GetMinMaxIndexValues(p.FirstCharacter, p.LastCharacter, p.FirstCharacterIndex, p.LastCharacterIndex);
  const int32_t breakChar = fIsSymbol ? 0xF020 : 0x20;
  p.BreakChar = GlyphIndexByCodepoint(breakChar) >= 0 ? breakChar : 0;
  p.AvgCharWidth = widthCount > 0 ? static_cast<int32_t>(widthSum / widthCount) : 0;

  // A monospaced font's average is the width of "a" when that is clearly narrower.
  const TVarInstance* instance = DefaultNamedInstance();
  TGlyphContainer* a = nullptr;
  if (instance && instance->Panose().Proportion == kProportionMonospaced && GlyphByCodepoint(0x61, a))
    if (const TOutlineMetrics* metrics = a->DefaultMetrics())
      if (p.AvgCharWidth * 0.7 > metrics->IntValueAW()) p.AvgCharWidth = metrics->IntValueAW();

  p.BoundingBoxInfo = CalculateFontBoundingBox(aLayer);
  return p;
}

int32_t TFontContainer::CalculateAvgCharWidth() {
  return CalcCalculatedProperties(fFontMasters->DefaultMaster()).AvgCharWidth;
}

TVarInstance* TFontContainer::DefaultNamedInstance() const {
  TVarCoordinates coordinates;
  fVariationAxes->DefaultCoordinates(coordinates);
  TVarInstance* instance = nullptr;
  return fVarInstances->FindByCoordinates(coordinates, instance) ? instance : nullptr;
}

}  // namespace vf
