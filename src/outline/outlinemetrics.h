// The horizontal and vertical metrics of one glyph layer: advance width and
// height, the vertical offset (the top metric line) and the horizontal
// offset, from which the side bearings follow by measuring the layer's
// outline. Each of the six metrics can follow a formula: the glyph's own,
// shared by all its layers, or the layer's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "foundation/bulkmemory.h"
#include "foundation/lazypart.h"
#include "foundation/objectex.h"
#include "outline/metricsexpression.h"

namespace vf {

class TStream;
class TBaseLayer;
class TOutlineBase;
class TOutlineMetrics;

// A glyph as its linked metrics see it (the glyph container implements it).
class TLinkedMetricsGlyph {
public:
  virtual ~TLinkedMetricsGlyph() = default;
  virtual TGlyphContainerStates LinkedStates() const = 0;
  // The glyph's shared formula of a metric.
  virtual std::string GlyphExpression(TExpressionDestination aDestination) const = 0;
  // Brings the glyph's linked metrics up to date, at most once per update pass.
  virtual void UpdateLinkedMetrics() = 0;
  // The glyph's layer metrics at a design-space layer (stored or interpolated
  // for the occasion), held while used; nullptr when it has no layers.
  virtual std::shared_ptr<TOutlineMetrics> MetricsAtLayer(const TBaseLayer* aBaseLayer) = 0;
};

// The font as linked metrics see it (the font container implements it).
class TLinkedMetricsFont {
public:
  virtual ~TLinkedMetricsFont() = default;
  virtual TLinkedMetricsGlyph* LinkedGlyphByName(const std::string& aName) const = 0;
  virtual TLinkedMetricsGlyph* LinkedGlyphAt(int32_t aGlyphIndex) const = 0;
  // The master of exactly that name, or nullptr.
  virtual const TBaseLayer* FindMasterByName(const std::string& aName) const = 0;
  // A font-wide metric (an MVAR value tag such as xhgt) at a design-space layer.
  virtual double MetricValue(const TBaseLayer* aBaseLayer, const TTag& aTag) const = 0;
  virtual double ItalicAngle(const TBaseLayer* aBaseLayer) const = 0;
  // Moves every component that refers to the glyph by aOffset horizontally.
  virtual void MoveCompositeMembers(const TLinkedMetricsGlyph* aGlyph, double aOffset) = 0;
};

// The glyph layer that owns the metrics and the outline they measure.
class TMetricsLayer {
public:
  virtual ~TMetricsLayer() = default;
  virtual TOutlineBase& LayerOutline() = 0;
  virtual TLinkedMetricsGlyph* LinkedGlyph() const = 0;
  virtual TLinkedMetricsFont* LinkedFont() const = 0;
  virtual const TBaseLayer* LayerBase() const = 0;
};

class TOutlineMetrics : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  static constexpr int kMetricCount = 6;  // LSB, RSB, AW, TSB, BSB, AH

  explicit TOutlineMetrics(TMetricsLayer* aParent) : fParent(aParent) {}
  ~TOutlineMetrics() override { fOnChange = nullptr; }
  TOutlineMetrics(const TOutlineMetrics&) = delete;
  TOutlineMetrics& operator=(const TOutlineMetrics&) = delete;

  std::function<void()> fOnChange;

  void Clear();
  void Assign(const TOutlineMetrics& aSource);
  void Changed() {
    if (fOnChange) fOnChange();
  }
  void ClearExpressions();

  double HorizontalOffset() const { return fHorizontalOffset; }
  double HorDiff() const { return fHorDiff; }
  double VerticalOffset() const { return fVerticalOffset; }
  double ValueAW() const { return fAdvanceWidth; }
  double ValueAH() const { return fAdvanceHeight; }
  double ValueLSB() const;
  double ValueRSB() const;
  double ValueLSBSlanted() const;
  double ValueRSBSlanted() const;
  double ValueTSB() const;
  double ValueBSB() const;
  int32_t IntValueLSB() const;
  int32_t IntValueRSB() const;
  int32_t IntValueLSBSlanted() const;
  int32_t IntValueRSBSlanted() const;
  int32_t IntValueTSB() const;
  int32_t IntValueBSB() const;
  int32_t IntValueAW() const;
  int32_t IntValueAH() const;
  // The bearings on the point box (off-curve points included): what a
  // font's metrics tables store.
  int32_t IntValueHmxtLSB() const;
  int32_t IntValueHmxtRSB() const;
  int32_t IntValueHmxtTSB() const;
  int32_t IntValueHmxtBSB() const;
  // The metric lines.
  int32_t PosLSB() const;
  int32_t PosRSB() const;
  int32_t PosTSB() const;
  int32_t PosBSB() const;

  TExpressionTarget Target(TExpressionDestination aMetric) const { return fTargets[Index(aMetric)]; }
  // etReset is stored as etValue; an unchanged target fires no event.
  void SetTarget(TExpressionDestination aMetric, TExpressionTarget aValue);
  const std::string& Expression(TExpressionDestination aMetric) const { return fExpressions[Index(aMetric)]; }
  // Stored trimmed; an unchanged text fires no event.
  void SetExpression(TExpressionDestination aMetric, const std::string& aText);
  bool ExpressionValid(TExpressionDestination aMetric) const { return fValid[Index(aMetric)]; }

  void InitAW(double aAW);
  void InitAH(double aAH);
  void SetVerticalOffset(double aValue);
  // Moves the outline instead of writing the offset.
  void SetHorizontalOffset(double x);
  void SetLSBValueVX14(double aLSB);
  void SetRSBValueVX14(int32_t aRSB);
  void SetTSBValueVX14(int32_t aTSB);
  void SetBSBValueVX14(int32_t aBSB);
  void InitMetrics(int32_t aLSB, int32_t aAW, bool aPropagate);
  void InitSB(int32_t aLSB, int32_t aRSB);
  // The oldest project form's bearing, applied later by FixLSB.
  void InitMetricsVX13(double aLSB, double aAW);
  void FixLSB();
  // Keeps the shift between a font's hmtx bearing and the outline for the layer.
  void InitHmtxMetrics(int32_t aLSB, int32_t aAW);
  void InitVerticalMetrics(int32_t aTSB, int32_t aAH);
  void InitVerticalMetricsOffset(int32_t aOffset, int32_t aAH);
  void VFInc(double aDeltaHorOffset, double aDeltaHorAdvWth, double aDeltaVerOffset, double aDeltaVerAdvHgt);
  bool EqualHorizontal(const TOutlineMetrics& aOther) const;
  bool EqualHorizontalSlanted(const TOutlineMetrics& aOther) const;

  // Evaluates the formulas and applies the valid results.
  void UpdateLinkedMetrics();
  void ClearInvalidExpressions();
  bool UseBaseLeft() const;
  bool UseBaseRight() const;
  bool UseBaseWidth() const;
  void ExpressionCallback(TBasicExpression& aSender, TExpressionDestination aDestination,
                          const std::string& aFunction, const std::vector<std::string>& aParams, bool& aValid,
                          double& aValue);

  void SaveExpressionsToStream(TStream& aStream) const;
  void LoadExpressionsFromStream(TStream& aStream);
  void SaveToStreamVX14(TStream& aStream) const;
  void LoadFromStreamVX14(TStream& aStream, int aVersion);
  void SaveToUniversalStream(TStream& aStream) const;
  void LoadFromUniversalStream(TStream& aStream, double aScale, TGlyphPropertyFlags aGlyphPropertyFlags,
                               TMetricsPropertyFlags aMetricsPropertyFlags);

private:
  static int Index(TExpressionDestination d) { return static_cast<int>(d); }
  // Reads the whole block before anything is replaced.
  static void ReadExpressionBlock(TStream& aStream, std::array<std::string, kMetricCount>& aExpressions,
                                  std::array<TExpressionTarget, kMetricCount>& aTargets);
  std::string FormulaOf(TExpressionDestination aMetric) const;
  TOutlineBase& Outline() const { return fParent->LayerOutline(); }
  bool ResolveGlyphFunction(TExpressionDestination aDestination, const std::string& aFunction,
                            const std::vector<std::string>& aParams, const TBaseLayer* aBaseLayer, double& aValue);

  TMetricsLayer* fParent;
  double fHorizontalOffset = 0;
  double fAdvanceWidth = 0;
  double fVerticalOffset = 0;
  double fAdvanceHeight = 0;
  std::array<TExpressionTarget, kMetricCount> fTargets{TExpressionTarget::etValue, TExpressionTarget::etValue,
                                                       TExpressionTarget::etValue, TExpressionTarget::etValue,
                                                       TExpressionTarget::etValue, TExpressionTarget::etValue};
  TLazyTexts<kMetricCount> fExpressions;
  std::array<bool, kMetricCount> fValid{true, true, true, true, true, true};
  double fLegacyVX13LSB = 0;
  double fHorDiff = 0;
};

}  // namespace vf
