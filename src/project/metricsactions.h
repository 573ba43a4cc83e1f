// The metrics actions: one metric typed for the selected glyphs (a value,
// an expression or a reset), automatic metrics (fixed bearings, width or
// height, or optical bearings), optical metrics computed beforehand, and
// automatic side bearings per layer.
//
// The font-level ones process the selected glyphs in dependency order: a
// glyph waits until every glyph it uses as a component is done, so a
// composite's bearings follow its components. A glyph caught in a component
// cycle is never processed; the passes end when one processes nothing.
//
// Record: i32 property, u8 edit across layers, i32 number of glyph entries,
// then per processed glyph i32 glyph index and either every layer's metrics
// block (across layers) or i32 layer position (-1: none) and that layer's
// block. A block for the horizontal group: i32 LSB target, LSB expression,
// f64 LSB, i32 RSB target, RSB expression, i32 AW target, AW expression,
// f64 AW; the vertical group likewise with TSB, BSB and AH. The entry count
// lets a replay read exactly the entries written, whatever the selection
// holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

class TBaseLayer;
class TCharMetricsObjectList;
class TOutlineMetrics;

void RegisterMetricsActionClasses();

class TActionFontBaseMetrics : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontBaseMetrics"; }
  void PrepareGlyph(TGlyphContainer& aGlyph) override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  // Sets the metrics of one layer; the pass has written its old ones.
  virtual void PerformLayerMetrics(TBaseGlyphLayer& aLayer) = 0;

  TGlyphProperty fGlyphProperty = TGlyphProperty::gpUndefined;

protected:
  // The group the record holds: the horizontal one unless overridden.
  virtual TGlyphProperty RecordedProperty() const { return fGlyphProperty; }

private:
  void LayerStep(TBaseGlyphLayer& aLayer, bool aComponentChanged, TStream& aOut);
  void RestoreLayer(TBaseGlyphLayer& aLayer, bool aComponentChanged, TGlyphProperty aProperty, TStream& aIn);
  const TBaseLayer* ShownLayer() const;
};

class TActionLayerPropertyChange : public TActionFontBaseMetrics {
public:
  using TActionFontBaseMetrics::TActionFontBaseMetrics;
  std::string ClassName() const override { return "TActionLayerPropertyChange"; }
  std::string GetName() const override;
  void PerformFont(TStream& aStream) override;
  void PerformLayerMetrics(TBaseGlyphLayer& aLayer) override;

  std::string fValueStr;
  TExpressionTarget fExpressionTarget = TExpressionTarget::etValue;
  int32_t fValueInt = 0;
};

class TActionFontAutoMetrics : public TActionFontBaseMetrics {
public:
  TActionFontAutoMetrics(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType);
  ~TActionFontAutoMetrics() override;
  std::string ClassName() const override { return "TActionFontAutoMetrics"; }
  std::string GetName() const override { return "Auto Metrics"; }
  void Prepare() override;
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void PerformLayerMetrics(TBaseGlyphLayer& aLayer) override;

  TSelectionTarget fApplyTo = TSelectionTarget::stFontGlyphs;
  TAutoMetricsOption fAutoMetricsOption = TAutoMetricsOption::amoFixedBearings;
  TAutoMetricsData fAutoMetricsData;
  bool fWholeFont = false;
  std::unique_ptr<TCharMetricsObjectList> fCharMetricsList;  // owned

protected:
  TGlyphProperty RecordedProperty() const override;
};

class TActionFontOpticalMetrics : public TActionFontBaseMetrics {
public:
  using TActionFontBaseMetrics::TActionFontBaseMetrics;
  std::string ClassName() const override { return "TActionFontOpticalMetrics"; }
  void Prepare() override;
  void PerformFont(TStream& aStream) override;
  void PerformLayerMetrics(TBaseGlyphLayer& aLayer) override;

  const TCharMetricsObjectList* fCharMetricsList = nullptr;  // owned by the caller
};

// The optical step shared by the two: the bearings of the glyph's preferred
// code point, when the list has them.
void ApplyOpticalMetrics(TBaseGlyphLayer& aLayer, const TCharMetricsObjectList* aList);

class TActionLayerAutoMetrics : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionLayerAutoMetrics"; }
  bool GetAutoSelectAll() const override { return false; }
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
