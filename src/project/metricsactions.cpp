// Metrics actions.
#include "project/metricsactions.h"

#include <cmath>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "project/fontactions.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

using D = TExpressionDestination;

// The two group tests decide which metrics block is recorded. A property in neither group has no
// block, so saving, skipping and loading all do nothing for it and stay in step with each other.
bool IsHorizontal(TGlyphProperty aProperty) {
  return aProperty == TGlyphProperty::gpLSB || aProperty == TGlyphProperty::gpRSB || aProperty == TGlyphProperty::gpAW;
}

bool IsVertical(TGlyphProperty aProperty) {
  return aProperty == TGlyphProperty::gpTSB || aProperty == TGlyphProperty::gpBSB || aProperty == TGlyphProperty::gpAH;
}

// The metrics block of a layer for the group of aProperty.
void SaveMetricsBlock(const TOutlineMetrics& aMetrics, TGlyphProperty aProperty, TStream& aOut) {
  // Each entry is the target as an integer followed by the expression string. ReadTarget and
  // ReadUnicodeString must be called in the same order on the way back.
  auto entry = [&](D aDestination) {
    WriteInteger(aOut, static_cast<int32_t>(aMetrics.Target(aDestination)));
    WriteUnicodeString(aOut, aMetrics.Expression(aDestination));
  };
  // Only the first bearing and the advance are stored with a value. The second bearing has just a
  // target and an expression, because LoadMetricsBlock restores the position and the advance and
  // sets no number for it.
  if (IsHorizontal(aProperty)) {
    entry(D::edLSB);
    WriteDouble(aOut, aMetrics.ValueLSB());
    entry(D::edRSB);
    entry(D::edAW);
    WriteDouble(aOut, aMetrics.ValueAW());
  } else if (IsVertical(aProperty)) {
    entry(D::edTSB);
    WriteDouble(aOut, aMetrics.ValueTSB());
    entry(D::edBSB);
    entry(D::edAH);
    WriteDouble(aOut, aMetrics.ValueAH());
  }
}

// The range is checked before the cast, so a damaged record raises an exception instead of
// yielding an invalid enum. etReset is the upper bound: an enumerator added after it would be
// refused here until the test is changed.
TExpressionTarget ReadTarget(TStream& aIn) {
  const int32_t value = ReadInteger(aIn);
  if (value < 0 || value > static_cast<int32_t>(TExpressionTarget::etReset))
    throw FontException("The undo record holds an unknown metrics target");
  return static_cast<TExpressionTarget>(value);
}

// Reads past a metrics block of the group of aProperty.
void SkipMetricsBlock(TGlyphProperty aProperty, TStream& aIn) {
  // The reads mirror SaveMetricsBlock item by item. The strings vary in length, so the block
  // cannot be passed over by a fixed number of bytes, and a change to the saved layout must be
  // made here and in LoadMetricsBlock too.
  if (!IsHorizontal(aProperty) && !IsVertical(aProperty)) return;
  ReadTarget(aIn);
  ReadUnicodeString(aIn);
  ReadDouble(aIn);
  ReadTarget(aIn);
  ReadUnicodeString(aIn);
  ReadTarget(aIn);
  ReadUnicodeString(aIn);
  ReadDouble(aIn);
}

// The whole block is read into locals before the metrics are touched, so a read that throws part
// way leaves this layer as it was. One body serves both axes, since the two blocks have the same
// shape.
void LoadMetricsBlock(TOutlineMetrics& aMetrics, TGlyphProperty aProperty, TStream& aIn) {
  const bool horizontal = IsHorizontal(aProperty);
  if (!horizontal && !IsVertical(aProperty)) return;
  const D first = horizontal ? D::edLSB : D::edTSB;
  const D second = horizontal ? D::edRSB : D::edBSB;
  const D third = horizontal ? D::edAW : D::edAH;
  const TExpressionTarget t1 = ReadTarget(aIn);
  const std::string e1 = ReadUnicodeString(aIn);
  const double v1 = ReadDouble(aIn);
  const TExpressionTarget t2 = ReadTarget(aIn);
  const std::string e2 = ReadUnicodeString(aIn);
  const TExpressionTarget t3 = ReadTarget(aIn);
  const std::string e3 = ReadUnicodeString(aIn);
  const double v3 = ReadDouble(aIn);
  aMetrics.SetTarget(first, t1);
  aMetrics.SetTarget(second, t2);
  aMetrics.SetTarget(third, t3);
  aMetrics.SetExpression(first, e1);
  aMetrics.SetExpression(second, e2);
  aMetrics.SetExpression(third, e3);
  // The recorded values come back unrounded, as InitMetrics and
  // InitVerticalMetrics would set them: a master of a variable font has
  // fractional bearings and widths, and rounding them would shift its outline.
  if (horizontal) {
    // With a recorded bearing of 50.5, a current one of 40 and an offset of 0, the shift is 10.5.
    // The horizontal offset is set to the shift itself, and a zero shift skips the call; the
    // vertical branch instead adds the difference to the offset already there.
    const double shift = v1 - (aMetrics.ValueLSB() + aMetrics.HorizontalOffset());
    if (shift != 0) aMetrics.SetHorizontalOffset(shift);
    aMetrics.InitAW(v3);
  } else {
    aMetrics.SetVerticalOffset(aMetrics.VerticalOffset() + (v1 - aMetrics.ValueTSB()));
    aMetrics.InitAH(v3);
  }
}

// Tells whether something the glyph depends on has already had its turn in the current pass, in
// which case the glyph's own outline has to be told of the change.
bool ComponentChanged(TGlyphContainer& aGlyph) {
  return aGlyph.Layers().HasChangingDependancy().Contains(TGlyphContainerState::gsChanged);
}

// The cast gives null when the layer's glyph is not a TGlyphContainer, so callers must test the
// result.
TGlyphContainer* GlyphOfLayer(TBaseGlyphLayer& aLayer) { return dynamic_cast<TGlyphContainer*>(aLayer.GetGlyph()); }

}  // namespace

// --- the dependency-ordered pass

const TBaseLayer* TActionFontBaseMetrics::ShownLayer() const {
  // Without a selected layer instance, or with one that has no layer, the default master stands
  // in.
  if (fSelectedLayerInstance && fSelectedLayerInstance->Layer()) return fSelectedLayerInstance->Layer();
  return fFontContainer->DefaultMaster();
}

// Marks the same layers that PerformFont will alter: all of them, or just the shown one. A glyph
// without the shown layer is left alone.
void TActionFontBaseMetrics::PrepareGlyph(TGlyphContainer& aGlyph) {
  TGlyphLayers& layers = aGlyph.Layers();
  if (fEditAcrossLayers) {
    for (int32_t i = 0; i < layers.Count(); ++i) MarkRemoveHinting(layers[i]);
  } else if (TGlyphLayerMaster* layer = layers.FindByLayer(ShownLayer())) {
    MarkRemoveHinting(*layer);
  }
}

// The block is saved before anything else so that it holds the metrics from before this step.
// Changed() comes ahead of PerformLayerMetrics so that the new metrics are set on an outline that
// already knows its components moved.
void TActionFontBaseMetrics::LayerStep(TBaseGlyphLayer& aLayer, bool aComponentChanged, TStream& aOut) {
  SaveMetricsBlock(aLayer.Metrics(), RecordedProperty(), aOut);
  if (aComponentChanged) aLayer.Outline().Changed();
  PerformLayerMetrics(aLayer);
}

// Handles components before the composites that use them. Every selected glyph is marked as
// changing, then repeated sweeps take those with no dependency still changing. If glyph 5 uses
// glyph 7, the first sweep passes over 5 and does 7, and the second does 5 with componentChanged
// true. A sweep that handles nothing ends the loop, so glyphs that depend on each other in a
// circle cannot keep it running and get no entry.
void TActionFontBaseMetrics::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  WriteInteger(aStream, static_cast<int32_t>(RecordedProperty()));
  WriteBoolean(aStream, fEditAcrossLayers);
  const int64_t countAt = aStream.Position();
  // The number of entries is known only after the sweeps, so a zero holds its place. It is
  // overwritten at the end, and the stream position is then put back so that later writes append.
  WriteInteger(aStream, 0);
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  for (const int32_t index : indexes) font.Items(index)->MarkChanging();
  const TBaseLayer* shown = ShownLayer();
  int32_t entries = 0;
  bool processed = true;
  while (processed) {
    processed = false;
    for (const int32_t index : indexes) {
      TGlyphContainer& glyph = *font.Items(index);
      // MarkChanged at the end of a glyph's turn takes it out of this test, which gives each glyph
      // at most one entry and lets the loop finish.
      if (!glyph.States().Contains(TGlyphContainerState::gsChanging)) continue;
      const TGlyphContainerStates dependencies = glyph.Layers().HasChangingDependancy();
      if (dependencies.Contains(TGlyphContainerState::gsChanging)) continue;
      const bool componentChanged = dependencies.Contains(TGlyphContainerState::gsChanged);
      WriteInteger(aStream, index);
      TGlyphLayers& layers = glyph.Layers();
      if (fEditAcrossLayers) {
        for (int32_t l = 0; l < layers.Count(); ++l) LayerStep(layers[l], componentChanged, aStream);
      } else {
        const int32_t position = layers.IndexByLayer(shown);
        // The position is written even when it is negative, meaning the glyph lacks the shown
        // layer. No metrics block follows then, but the glyph is still marked as changed so that
        // composites waiting for it can go on.
        WriteInteger(aStream, position);
        if (position >= 0) LayerStep(layers[position], componentChanged, aStream);
      }
      glyph.MarkChanged();
      ++entries;
      processed = true;
    }
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(countAt);
  WriteInteger(aStream, entries);
  aStream.SetPosition(end);
}

void TActionFontBaseMetrics::RestoreLayer(TBaseGlyphLayer& aLayer, bool aComponentChanged, TGlyphProperty aProperty,
                                          TStream& aIn) {
  // LoadMetricsBlock works out its shift from the current bearing, so the outline has to take in
  // its restored components first.
  if (aComponentChanged) aLayer.Outline().Changed();
  LoadMetricsBlock(aLayer.Metrics(), aProperty, aIn);
}

// The record describes itself: property, layer mode and entry count come from the stream and
// replace the action's fields. The same header goes to aOut, so the record written here has the
// form of the one read and can be replayed in turn.
void TActionFontBaseMetrics::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  const int32_t property = ReadInteger(aIn);
  if (property < 0 || property > static_cast<int32_t>(TGlyphProperty::gpAH))
    throw FontException("The undo record holds an unknown glyph property");
  fGlyphProperty = static_cast<TGlyphProperty>(property);
  WriteInteger(aOut, property);
  fEditAcrossLayers = ReadBoolean(aIn);
  WriteBoolean(aOut, fEditAcrossLayers);
  const int32_t entries = ReadInteger(aIn);
  // Each entry starts with a four-byte index, so 1000 entries need at least 4000 bytes. The
  // product is taken in 64 bits because a large count from a damaged record would overflow 32.
  if (entries < 0 || static_cast<int64_t>(entries) * 4 > aIn.Remaining()) TStream::RaiseReadError();
  WriteInteger(aOut, entries);
  // The first pass writes every entry's metrics as they are, the second
  // restores them: a composite's metrics follow its components, so a
  // component restored before the composite's metrics were taken would have
  // them taken half-restored, and the replay of the record would place the
  // composite where the action did not.
  const int64_t entriesAt = aIn.Position();
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes read the same entries, so the input is rewound each time. Only the first pass
    // writes to aOut.
    aIn.SetPosition(entriesAt);
    const bool restore = pass == 1;
    if (restore) {
      // The marks are set afresh so that ComponentChanged reports what this restore pass has done
      // so far. The entries already lie in the order PerformFont handled them, components first,
      // so no repeated sweeps are needed.
      const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
      for (const int32_t index : indexes)
        if (font.ValidGlyphId(index)) font.Items(index)->MarkChanging();
    }
    for (int32_t e = 0; e < entries; ++e) {
      const int32_t index = ReadInteger(aIn);
      CheckFontListIndex(index, font.Count());
      if (!restore) WriteInteger(aOut, index);
      TGlyphContainer& glyph = *font.Items(index);
      const bool componentChanged = restore && ComponentChanged(glyph);
      TGlyphLayers& layers = glyph.Layers();
      const auto step = [&](TBaseGlyphLayer& aLayer) {
        if (restore) {
          RestoreLayer(aLayer, componentChanged, fGlyphProperty, aIn);
        } else {
          SaveMetricsBlock(aLayer.Metrics(), fGlyphProperty, aOut);
          // The old block is not used in this pass, but it must be read past to reach the next
          // layer or entry.
          SkipMetricsBlock(fGlyphProperty, aIn);
        }
      };
      if (fEditAcrossLayers) {
        // The record holds no layer count in this mode. The glyph must therefore have as many
        // layers, in the same order, as when the entry was written, or the reads fall out of step.
        for (int32_t l = 0; l < layers.Count(); ++l) step(layers[l]);
      } else {
        const int32_t position = ReadInteger(aIn);
        if (!restore) WriteInteger(aOut, position);
        // A negative position has no metrics block behind it, so nothing may be read for it.
        if (position >= 0) {
          CheckFontListIndex(position, layers.Count());
          step(layers[position]);
        }
      }
      if (restore) glyph.MarkChanged();
    }
  }
}

// --- one metric typed in

std::string TActionLayerPropertyChange::GetName() const {
  switch (fGlyphProperty) {
    case TGlyphProperty::gpLSB: return "Set Left Side-bearing";
    case TGlyphProperty::gpRSB: return "Set Right Side-bearing";
    case TGlyphProperty::gpAW: return "Set Advance Width";
    case TGlyphProperty::gpTSB: return "Set Top Side-bearing";
    case TGlyphProperty::gpBSB: return "Set Bottom Side-bearing";
    case TGlyphProperty::gpAH: return "Set Advance Height";
    default: return "Set Layer Property";
  }
}

// The typed text is sorted once, before the pass calls PerformLayerMetrics for each layer. "#"
// selects etReset, "50" selects etValue with fValueInt 50, and text that is not an integer, such
// as "n+10", is kept as an expression.
void TActionLayerPropertyChange::PerformFont(TStream& aStream) {
  fValueInt = 0;
  int32_t value = 0;
  if (fValueStr == "#") {
    fExpressionTarget = TExpressionTarget::etReset;
  } else if (TryStrToInt(fValueStr, value)) {
    fExpressionTarget = TExpressionTarget::etValue;
    fValueInt = value;
  } else {
    fExpressionTarget = TExpressionTarget::etLayer;
  }
  TActionFontBaseMetrics::PerformFont(aStream);
}

void TActionLayerPropertyChange::PerformLayerMetrics(TBaseGlyphLayer& aLayer) {
  TOutlineMetrics& m = aLayer.Metrics();
  const TExpressionTarget target = fExpressionTarget;
  // When both flags are false the target is etReset, and the cases below then set targets without
  // storing an expression or a number.
  const bool expression = target == TExpressionTarget::etLayer;
  const bool value = target == TExpressionTarget::etValue;
  switch (fGlyphProperty) {
    case TGlyphProperty::gpLSB:
      m.SetTarget(D::edLSB, target);
      if (expression) m.SetExpression(D::edLSB, fValueStr);
      if (value) m.SetLSBValueVX14(fValueInt);
      break;
    case TGlyphProperty::gpRSB:
      m.SetTarget(D::edRSB, target);
      // The right bearing and the advance both fix the right edge, so setting one returns the
      // other to a plain value. Otherwise an expression left on the advance could compete with the
      // new bearing; the advance case does the same in reverse.
      m.SetTarget(D::edAW, TExpressionTarget::etValue);
      if (expression) m.SetExpression(D::edRSB, fValueStr);
      if (value) m.SetRSBValueVX14(fValueInt);
      break;
    case TGlyphProperty::gpAW:
      m.SetTarget(D::edRSB, TExpressionTarget::etValue);
      m.SetTarget(D::edAW, target);
      if (expression) m.SetExpression(D::edAW, fValueStr);
      if (value) m.InitAW(fValueInt);
      break;
    case TGlyphProperty::gpTSB:
      m.SetTarget(D::edTSB, target);
      if (expression) m.SetExpression(D::edTSB, fValueStr);
      if (value) m.SetTSBValueVX14(fValueInt);
      break;
    case TGlyphProperty::gpBSB:
      m.SetTarget(D::edBSB, target);
      if (expression) m.SetExpression(D::edBSB, fValueStr);
      if (value) m.SetBSBValueVX14(fValueInt);
      break;
    case TGlyphProperty::gpAH:
      m.SetTarget(D::edAH, target);
      if (expression) m.SetExpression(D::edAH, fValueStr);
      if (value) m.InitAH(fValueInt);
      break;
    default: break;
  }
}

// --- automatic metrics

TActionFontAutoMetrics::TActionFontAutoMetrics(TFontContainer* aFontContainer, TSelectionTarget aTarget,
                                               TActionType aActionType)
    : TActionFontBaseMetrics(aFontContainer, aTarget, aActionType),
      fCharMetricsList(std::make_unique<TCharMetricsObjectList>()) {
  fGlyphProperty = TGlyphProperty::gpLSB;
}

TActionFontAutoMetrics::~TActionFontAutoMetrics() = default;

// The recorded group must match what PerformLayerMetrics alters: fixed height touches the vertical
// metrics, the other options the horizontal ones. A new option has to be placed here as well, or
// undo would restore the wrong block.
TGlyphProperty TActionFontAutoMetrics::RecordedProperty() const {
  return fAutoMetricsOption == TAutoMetricsOption::amoFixedHeight ? TGlyphProperty::gpTSB : TGlyphProperty::gpLSB;
}

namespace {

void SelectWholeFont(TSelectedGlyphList& aList, int32_t aCount) {
  aList.Clear();
  for (int32_t g = 0; g < aCount; ++g) aList.SetSelected(g, true);
}

}  // namespace

void TActionFontAutoMetrics::Prepare() {
  if (fWholeFont && fSelectedGlyphList) SelectWholeFont(*fSelectedGlyphList, fFontContainer->Count());
}

// Optical metrics are computed for the font before any layer is changed; the other options need no
// preparation. A factor of 80 gives UpemPerc 0.8 and FaultFactor1 80. The list is cleared first so
// that no entries of an earlier run remain, and a failed run makes Perform return false.
bool TActionFontAutoMetrics::Perform() {
  if (fAutoMetricsOption != TAutoMetricsOption::amoOpticalMetrics) return true;
  TOpticalMetricsOptions options;
  const int32_t factor = AppSettings().AutoMetricsOpticalFactor;
  options.UpemPerc = factor / 100.0;
  options.FaultFactor1 = factor;
  options.Figures = AppSettings().AutoMetricsOpticalFigures;
  fCharMetricsList->Clear();
  // Unlike ShownLayer, this passes null when no layer is selected instead of naming the default
  // master.
  const TBaseLayer* layer =
      fSelectedLayerInstance && fSelectedLayerInstance->Layer() ? fSelectedLayerInstance->Layer() : nullptr;
  return FontTools().RunOpticalMetrics(*fFontContainer, layer, options, *fCharMetricsList);
}

void TActionFontAutoMetrics::PerformFont(TStream& aStream) {
  fGlyphProperty = RecordedProperty();
  TActionFontBaseMetrics::PerformFont(aStream);
}

// Matches glyphs to results by preferred code point. A glyph without an entry, or a missing list,
// leaves the layer's metrics as they are. Expressions are cleared before the bearings are set, so
// none remains beside the computed numbers.
void ApplyOpticalMetrics(TBaseGlyphLayer& aLayer, const TCharMetricsObjectList* aList) {
  TGlyphContainer* glyph = GlyphOfLayer(aLayer);
  if (!glyph || !aList) return;
  const TCharMetrics* entry = aList->CharMetricsByCodePoint(glyph->PreferredCodePoint());
  if (!entry) return;
  aLayer.Metrics().ClearExpressions();
  aLayer.Metrics().InitSB(entry->lsb, entry->rsb);
}

void TActionFontAutoMetrics::PerformLayerMetrics(TBaseGlyphLayer& aLayer) {
  TOutlineMetrics& m = aLayer.Metrics();
  const TAutoMetricsData& d = fAutoMetricsData;
  switch (fAutoMetricsOption) {
    case TAutoMetricsOption::amoOpticalMetrics: ApplyOpticalMetrics(aLayer, fCharMetricsList.get()); break;
    case TAutoMetricsOption::amoFixedBearings:
      m.SetTarget(D::edLSB, TExpressionTarget::etValue);
      m.SetTarget(D::edRSB, TExpressionTarget::etValue);
      m.SetTarget(D::edAW, TExpressionTarget::etValue);
      m.InitSB(d.LeftSideBearing, d.RightSideBearing);
      break;
    case TAutoMetricsOption::amoFixedWidth: {
      // The old width and bearing are read before the targets change. Half the difference goes to
      // the left: from width 500 and bearing 50, a new width of 600 gives bearing 100. For a new
      // width of 497, -3 / 2 is -1, so the left side loses 1 and the right side 2.
      const int32_t width = m.IntValueAW();
      const int32_t left = m.IntValueLSB();
      m.SetTarget(D::edLSB, TExpressionTarget::etValue);
      m.SetTarget(D::edRSB, TExpressionTarget::etValue);
      m.SetTarget(D::edAW, TExpressionTarget::etValue);
      // Integer division truncates toward zero, as the ink stays centred.
      m.InitMetrics(left + (d.AdvanceWidth - width) / 2, d.AdvanceWidth, false);
      break;
    }
    case TAutoMetricsOption::amoFixedHeight:
      m.SetTarget(D::edTSB, TExpressionTarget::etValue);
      m.SetTarget(D::edBSB, TExpressionTarget::etValue);
      m.SetTarget(D::edAH, TExpressionTarget::etValue);
      m.InitVerticalMetricsOffset(d.VerticalOffset, d.AdvanceHeight);
      break;
  }
}

// --- optical metrics computed beforehand

void TActionFontOpticalMetrics::Prepare() {
  // This action covers the whole font regardless of the selection it was given.
  if (fSelectedGlyphList) SelectWholeFont(*fSelectedGlyphList, fFontContainer->Count());
}

void TActionFontOpticalMetrics::PerformFont(TStream& aStream) {
  fGlyphProperty = TGlyphProperty::gpLSB;
  TActionFontBaseMetrics::PerformFont(aStream);
}

void TActionFontOpticalMetrics::PerformLayerMetrics(TBaseGlyphLayer& aLayer) {
  ApplyOpticalMetrics(aLayer, fCharMetricsList);
}

// --- automatic side bearings per layer

// Layer record: the horizontal and the vertical metrics block, whose values
// come back unrounded: a fractional bearing rounded on the way back would
// leave the outline and its anchors shifted.
void TActionLayerAutoMetrics::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  // Both blocks are saved before ClearExpressions, which is called for the metrics as a whole and
  // not for one axis.
  TOutlineMetrics& m = aLayer.Metrics();
  SaveMetricsBlock(m, TGlyphProperty::gpLSB, aStream);
  SaveMetricsBlock(m, TGlyphProperty::gpTSB, aStream);
  m.ClearExpressions();
  // The unit is a two-hundredth of the em, rounded only above 5. An em of 1000 gives 5 and
  // bearings of 20; 2048 gives 10.24, rounded to 10, and bearings of 40; 500 keeps 2.5 and gives
  // bearings of 10.
  double unit = fFontContainer->GlobalMetrics().fUnitsPerEm / 200.0;
  if (unit > 5) unit = std::round(unit);
  TGlyphContainer* glyph = GlyphOfLayer(aLayer);
  // A mark gets no advance and its ink is placed left of the origin. With ink 300 wide and a unit
  // of 5 the left bearing is -350, so the ink ends at -50, ten units before the origin.
  if (glyph && glyph->OTTypeUsed() == TGlyphOpenTypeType::gotMark) {
    const TDoubleRect& ink = aLayer.Outline().BoundingBoxInk();
    const double width = ink.Right - ink.Left;
    m.InitMetrics(static_cast<int32_t>(std::lround(-width - 10 * unit)), 0, false);
  } else {
    const int32_t bearing = static_cast<int32_t>(std::lround(unit * 4));
    m.InitSB(bearing, bearing);
  }
}

// Both current blocks are written before either is loaded, since loading moves the outline. The
// horizontal block comes first in each direction, as in PerformLayer.
void TActionLayerAutoMetrics::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  TOutlineMetrics& m = aLayer.Metrics();
  SaveMetricsBlock(m, TGlyphProperty::gpLSB, aOut);
  SaveMetricsBlock(m, TGlyphProperty::gpTSB, aOut);
  LoadMetricsBlock(m, TGlyphProperty::gpLSB, aIn);
  LoadMetricsBlock(m, TGlyphProperty::gpTSB, aIn);
}

// --- registration

namespace {

// Registers a factory for T, which must have a constructor taking the font, the target and the
// action type. The lambda captures nothing, as all it needs arrives as arguments.
template <class T>
void RegisterMetricsAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

}  // namespace

// Ties each action type to the class built for it. The per-layer side bearings action is
// registered under atOutlineAutoMetrics, so a search by class name will not find its type.
void RegisterMetricsActionClasses() {
  RegisterMetricsAction<TActionLayerPropertyChange>(TActionType::atLayerPropertyChange);
  RegisterMetricsAction<TActionFontAutoMetrics>(TActionType::atFontAutoMetrics);
  RegisterMetricsAction<TActionFontOpticalMetrics>(TActionType::atFontOpticalMetrics);
  RegisterMetricsAction<TActionLayerAutoMetrics>(TActionType::atOutlineAutoMetrics);
}

}  // namespace vf
