// The font-wide values computed from all glyphs that fill maxp, hhea, vhea
// and OS/2 (TCalculatedProperties), and the font bounding box of head.
// Every glyph is measured once at one layer: at its stored layer, or through
// a temporary layer instance freed before the next glyph.
#include <memory>
#include <vector>

#include "font/componentorder.h"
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

// What one glyph adds to the font-wide values, measured at one layer.
struct TGlyphFigures {
  bool Measured = false;  // the glyph has a layer there
  bool HasOutlines = false;
  int32_t Points = 0, Contours = 0, CompositePoints = 0, CompositeContours = 0, ComponentElements = 0,
          ComponentDepth = 0, Instructions = 0;
  int32_t AW = 0, AH = 0, LSB = 0, RSB = 0, TSB = 0, BSB = 0;
  TDoubleRect Box;  // the point box, with outlines only
};

TGlyphFigures FiguresOf(TGlyphLayerNew& aLayer) {
  TGlyphFigures f;
  f.Measured = true;
  TOutlineBase& outline = aLayer.Outline();
  const TOutlineMetrics& metrics = aLayer.Metrics();
  f.Points = outline.NumberOfPoints();
  f.Contours = outline.NumberOfContours();
  f.CompositePoints = outline.NumberOfCompositePoints();
  f.CompositeContours = outline.NumberOfCompositeContours();
  f.ComponentElements = outline.NumberOfComponentsElements();
  f.ComponentDepth = outline.NumberOfComponentDepth();
  f.Instructions = outline.SizeOfInstructions();
  f.AW = metrics.IntValueAW();
  f.AH = metrics.IntValueAH();
  f.HasOutlines = outline.HasOutlines();
  if (!f.HasOutlines) return f;
  f.Box = outline.BoundingBox();
  f.LSB = metrics.IntValueHmxtLSB();
  f.RSB = metrics.IntValueHmxtRSB();
  f.TSB = metrics.IntValueHmxtTSB();
  f.BSB = metrics.IntValueHmxtBSB();
  return f;
}

// The figures of every glyph at aLayer. The glyphs whose layer there is a
// stored layer of paths alone are measured on all cores first: each reads
// its own outline only. A composite reads its components' outlines, and a
// layer interpolated for the occasion the masters' shared interpolator: those
// are measured on the calling thread after, components first
// (componentorder.h), so that the walks through components keep each
// component's figures before a glyph that uses it asks for them.
std::vector<TGlyphFigures> FiguresAt(TFontContainer& aFont, const TBaseLayer* aLayer) {
  std::vector<TGlyphFigures> figures(static_cast<size_t>(aFont.Count()));
  ParallelFor(figures.size(), [&](size_t i) {
    TGlyphLayers& layers = aFont.Items(static_cast<int>(i))->Layers();
    const TBaseLayer* layer = aLayer;
    if (!layer) {
      const TGlyphLayerMaster* main = layers.DefaultMaster();
      if (!main) return;
      layer = main->GetBaseLayer();
    }
    // A box measures the slant of its layer's metrics; a layer other than a
    // primary master's interpolates them through the masters' shared
    // interpolator.
    TFontMaster* master = nullptr;
    if (!aFont.FontMasters().FindByLayer(layer, master) || !master->IsPrimary()) return;
    if (!layers.DesignSpace().LayerEnabled(layer)) return;
    TGlyphLayerMaster* stored = layers.FindByLayer(layer);
    if (!stored || stored->Outline().HasComposites()) return;
    figures[i] = FiguresOf(*stored);
  }, kOutlineGlyphsPerThread);
  // Nothing changes while the glyphs are measured: the walks through
  // components keep what they find for each component.
  const TComponentWalkMemo memo;
  // A composite's point box comes from its members' boxes where that is
  // exact: a font whose composites share components would otherwise be
  // decomposed into every copy of every component.
  const TComponentBoxMemo boxes;
  for (const int32_t i : ComponentsFirstOrder(aFont)) {
    TGlyphFigures& f = figures[static_cast<size_t>(i)];
    if (f.Measured) continue;
    if (const std::unique_ptr<TLayerInstance> instance = LayerAt(*aFont.Items(i), aLayer))
      f = FiguresOf(instance->Layer());
  }
  return figures;
}

// Widens aInfo by the box of glyph aGlyph.
void AddToFontBox(TBoundingBoxInfo& aInfo, const TDoubleRect& aGlyph, int32_t aIndex, bool& aFirst) {
  TDoubleRect& box = aInfo.BoundingBox;
  if (aFirst) {
    box = aGlyph;
    aInfo.xMinIndex = aInfo.xMaxIndex = aInfo.yMinIndex = aInfo.yMaxIndex = aIndex;
    aFirst = false;
    return;
  }
  if (aGlyph.Left < box.Left) box.Left = aGlyph.Left, aInfo.xMinIndex = aIndex;
  if (aGlyph.Right > box.Right) box.Right = aGlyph.Right, aInfo.xMaxIndex = aIndex;
  if (aGlyph.Top < box.Top) box.Top = aGlyph.Top, aInfo.yMinIndex = aIndex;
  if (aGlyph.Bottom > box.Bottom) box.Bottom = aGlyph.Bottom, aInfo.yMaxIndex = aIndex;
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
  bool first = true;
  const TComponentWalkMemo memo;
  for (int i = 0; i < Count(); ++i) {
    const std::unique_ptr<TLayerInstance> instance = LayerAt(*Items(i), aLayer);
    if (!instance) continue;
    TOutlineBase& outline = instance->Layer().Outline();
    if (outline.HasOutlines()) AddToFontBox(info, outline.BoundingBox(), i, first);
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
  // Every glyph is measured once, its figures then taken in glyph order.
  const std::vector<TGlyphFigures> figures = FiguresAt(*this, aLayer);
  bool firstBox = true;
  for (int i = 0; i < Count(); ++i) {
    const TGlyphFigures& f = figures[static_cast<size_t>(i)];
    if (!f.Measured) continue;
    p.TotalPoints += f.Points;
    Maximum(f.Points, i, p.MaxPoints, p.MaxPointsIndex);
    Maximum(f.Contours, i, p.MaxContours, p.MaxContoursIndex);
    Maximum(f.CompositePoints, i, p.MaxCompositePoints, p.MaxCompositePointsIndex);
    Maximum(f.CompositeContours, i, p.MaxCompositeContours, p.MaxCompositeContoursIndex);
    Maximum(f.ComponentElements, i, p.MaxComponentElements, p.MaxComponentElementsIndex);
    Maximum(f.ComponentDepth, i, p.MaxComponentDepth, p.MaxComponentDepthIndex);
    Maximum(f.Instructions, i, p.MaxSizeOfInstructions, p.MaxSizeOfInstructionsIndex);

    if (f.AW > 0) widthSum += f.AW, ++widthCount;
    Maximum(f.AW, i, p.AdvanceWidthMax, p.AdvanceWidthMaxIndex);
    Maximum(f.AH, i, p.AdvanceHeightMax, p.AdvanceHeightMaxIndex);
    if (!f.HasOutlines) continue;

    // The bearings a font's metrics tables store, on the point box.
    Unset(f.LSB, i, true, p.MinLeftSideBearing, p.MinLeftSideBearingIndex);
    Unset(f.RSB, i, true, p.MinRightSideBearing, p.MinRightSideBearingIndex);
    Unset(f.LSB + RoundToInt32(f.Box.Width()), i, false, p.MaxXExtent, p.MaxXExtentIndex);
    Unset(f.TSB, i, true, p.MinTopSideBearing, p.MinTopSideBearingIndex);
    Unset(f.BSB, i, true, p.MinBottomSideBearing, p.MinBottomSideBearingIndex);
    Unset(f.TSB + RoundToInt32(f.Box.Height()), i, false, p.MaxYExtent, p.MaxYExtentIndex);
    // The font box of head: the union of the same point boxes.
    AddToFontBox(p.BoundingBoxInfo, f.Box, i, firstBox);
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
