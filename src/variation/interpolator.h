// Interpolators turn the per-master values of one variable item into
// variation headers and then interpolate the item at any location: a glyph's
// outline with its metrics, a glyph's advance width, the font-wide metrics,
// the extended metrics, a GPOS value and a glyph's anchors of one anchor set.
//
// All kinds share one build (Prepare): collect the masters taking part, then
// for every master but the default, nearest to the default first, find the
// region spanned by two other masters and add a header whose deltas are the
// master's values minus what the headers built before it predict at its
// location (interpolated without extrapolation); finally combine headers
// that are scaled copies of each other. Generate interpolates with
// extrapolation beyond the axis ends. An interpolator reads the masters'
// values once, when it is prepared: its owner drops it when masters or their
// values change, and makes a new one on demand.
#pragma once

#include <memory>

#include "fontdata/anchors.h"
#include "fontdata/gposvalues.h"
#include "foundation/objectex.h"
#include "outline/anchorlayers.h"
#include "outline/layerdesignspace.h"
#include "variation/fontmasters.h"
#include "variation/tuplevariations.h"
#include "variation/varheaderkinds.h"
#include "variation/variablefonts.h"

namespace vf {

class TVariationAxes;
class TGlyphLayers;
class TGlyphLayerNew;

class EInterpolatorError : public Exception {
  using Exception::Exception;
};

// Each header list's values at a location: the default's values plus the
// deltas of the headers whose weight there exceeds 0.0001, summed per delta
// index in single precision and rounded once at the end (halves to even;
// the italic angle stays unrounded). Interpolators pass aAllowExtrapolation
// when they generate instances, never while they build headers.
void InterpolateFromDeltas(const TFontMetricsHeaders& aHeaders, TVariationMetrics& aInstance,
                           bool aAllowExtrapolation);
void InterpolateFromDeltas(const TFontMetricsExHeaders& aHeaders, TMetricsExtended& aInstance,
                           bool aAllowExtrapolation);
// Each field kept within its 16-bit range.
void InterpolateFromDeltas(const TGPOSValueHeaders& aHeaders, const TVarTuple& aTuple, TOTGPOSValue& aValue,
                           bool aAllowExtrapolation);
// The anchors at aTuple: a copy of the default anchor layer's, each anchor
// moved by its summed deltas (an unlocked anchor to the rounded result, a
// locked one not at all). Without a default the anchors stay as they are.
void InterpolateFromDeltas(const TAnchorVariationHeadersEx& aHeaders, const TVarTuple& aTuple,
                           TOTGPOSAnchorList& aAnchors, bool aAllowExtrapolation);
// The advance width alone: the instance's outline is cleared, its metrics
// become the default master layer's and the headers move its advance width.
void InterpolateFromDeltas(const TTupleVariationHeadersAdvanceWidth& aHeaders, const TGlyphLayers& aLayers,
                           TBaseGlyphLayer& aInstance, bool aAllowExtrapolation);

class TGlyphLayerInterpolatorBase : public TObjectEx {
public:
  explicit TGlyphLayerInterpolatorBase(const TVariationAxes& aVariationAxes) : fVariationAxes(aVariationAxes) {}
  ~TGlyphLayerInterpolatorBase() override = default;
  TGlyphLayerInterpolatorBase(const TGlyphLayerInterpolatorBase&) = delete;
  TGlyphLayerInterpolatorBase& operator=(const TGlyphLayerInterpolatorBase&) = delete;
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EInterpolatorError>(); }

  // Builds the headers; called once after construction.
  void Prepare();
  // The masters taking part (filled by Prepare).
  const TFontMasterReferenceList& Masters() const { return fMasters; }

  // The region (aStart, aMaster's tuple, aEnd) of a master's header, spanned
  // by two masters of Masters(); false when no pair of masters qualifies.
  bool FindMasterRegion(const TFontMaster& aMaster, TVarTuple& aStart, TVarTuple& aEnd) const;

protected:
  virtual TFontMaster* GetDefaultMaster() const = 0;
  virtual void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) = 0;
  virtual void CollectInterpolationMasters() = 0;
  virtual void CombineHeaders() {}

  const TVariationAxes& fVariationAxes;
  TFontMasterReferenceList fMasters;

private:
  void BuildHeaders();
};

// Over a glyph's master layers: the masters of the layers that are not
// ignored and whose master is enabled; the default is the default master
// layer's master.
class TGlyphLayerInterpolatorEx : public TGlyphLayerInterpolatorBase {
public:
  TGlyphLayerInterpolatorEx(const TVariationAxes& aVariationAxes, TGlyphLayers& aLayers)
      : TGlyphLayerInterpolatorBase(aVariationAxes), fLayers(aLayers) {}

protected:
  TFontMaster* GetDefaultMaster() const override;
  void CollectInterpolationMasters() override;

  TGlyphLayers& fLayers;
};

// Fills whole glyph layers; the layer is marked interpolating meanwhile, so
// that its change handler keeps the interpolator.
class TGlyphLayerInterpolatorGen : public TGlyphLayerInterpolatorEx, public TGlyphOutlineInterpolator {
public:
  using TGlyphLayerInterpolatorEx::TGlyphLayerInterpolatorEx;
  void Generate(TGlyphLayerNew& aInstance) override;

protected:
  virtual void DoGenerate(TBaseGlyphLayer& aInstance) = 0;
};

// A glyph's outline and metrics. An incompatible master (its outline differs
// in structure from the default master layer's) gets an incompatible
// header: instances within its reach get an empty outline and the default
// metrics.
class TGlyphLayerInterpolator : public TGlyphLayerInterpolatorGen {
public:
  TGlyphLayerInterpolator(const TVariationAxes& aVariationAxes, TGlyphLayers& aLayers)
      : TGlyphLayerInterpolatorGen(aVariationAxes, aLayers), fTupleVariationHeaders(&aLayers) {}
  std::string ClassName() const override { return "TGlyphLayerInterpolator"; }
  const TTupleVariationHeaders& TupleVariationHeaders() const { return fTupleVariationHeaders; }
  // Writing the headers as gvar data prepares their point numbers.
  TTupleVariationHeaders& TupleVariationHeaders() { return fTupleVariationHeaders; }

protected:
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fTupleVariationHeaders.DoCombineEx(); }
  void DoGenerate(TBaseGlyphLayer& aInstance) override;

private:
  TTupleVariationHeaders fTupleVariationHeaders;
};

// A glyph's advance width alone: instances get an empty outline and the
// default master layer's metrics with the interpolated advance width.
class TGlyphLayerInterpolatorAdvanceWidth : public TGlyphLayerInterpolatorEx {
public:
  TGlyphLayerInterpolatorAdvanceWidth(const TVariationAxes& aVariationAxes, TGlyphLayers& aLayers);
  std::string ClassName() const override { return "TGlyphLayerInterpolatorAdvanceWidth"; }
  const TTupleVariationHeadersAdvanceWidth& TupleVariationHeaders() const { return fTupleVariationHeaders; }
  void Generate(TBaseGlyphLayer& aInstance) const {
    InterpolateFromDeltas(fTupleVariationHeaders, fLayers, aInstance, true);
  }

protected:
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fTupleVariationHeaders.DoCombineEx(); }

private:
  TTupleVariationHeadersAdvanceWidth fTupleVariationHeaders;
};

// Over the font's enabled primary masters; the default is the list's.
class TFontMetricsInterpolatorBase : public TGlyphLayerInterpolatorBase {
public:
  TFontMetricsInterpolatorBase(const TVariationAxes& aVariationAxes, TFontMasters& aMasters)
      : TGlyphLayerInterpolatorBase(aVariationAxes), fFontMasters(aMasters) {}

protected:
  TFontMaster* GetDefaultMaster() const override { return fFontMasters.DefaultMaster(); }
  void CollectInterpolationMasters() override;

  TFontMasters& fFontMasters;
};

class TFontMetricsInterpolator : public TFontMetricsInterpolatorBase {
public:
  TFontMetricsInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters);
  std::string ClassName() const override { return "TFontMetricsInterpolator"; }
  const TFontMetricsHeaders& FontMetricsHeaders() const { return fFontMetricsHeaders; }
  // Fills the metric set at its own location.
  void Generate(TVariationMetrics& aInstance) const { InterpolateFromDeltas(fFontMetricsHeaders, aInstance, true); }
  // Some font-wide metric differs between the masters.
  bool HasVariableMetrics() const { return !fFontMetricsHeaders.Useless(); }

protected:
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fFontMetricsHeaders.DoCombineEx(); }

private:
  TFontMetricsHeaders fFontMetricsHeaders;
};

class TFontMetricsExInterpolator : public TFontMetricsInterpolatorBase {
public:
  TFontMetricsExInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters);
  std::string ClassName() const override { return "TFontMetricsExInterpolator"; }
  const TFontMetricsExHeaders& FontMetricsExHeaders() const { return fFontMetricsExHeaders; }
  void Generate(TMetricsExtended& aInstance) const { InterpolateFromDeltas(fFontMetricsExHeaders, aInstance, true); }

protected:
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fFontMetricsExHeaders.DoCombineEx(); }

private:
  TFontMetricsExHeaders fFontMetricsExHeaders;
};

// A GPOS value over the primary value layers that are not ignored and whose
// master is enabled; the default is the default value layer's master.
class TGPOSValueInterpolator : public TGlyphLayerInterpolatorBase, public IGPOSValueInterpolator {
public:
  TGPOSValueInterpolator(const TVariationAxes& aVariationAxes, const TGPOSValueLayers& aLayers);
  std::string ClassName() const override { return "TGPOSValueInterpolator"; }
  const TGPOSValueHeaders& GPOSValueHeaders() const { return fGPOSValueHeaders; }
  void Generate(const TVarTuple& aTuple, TOTGPOSValue& aValue) override {
    InterpolateFromDeltas(fGPOSValueHeaders, aTuple, aValue, true);
  }
  // The headers as the writers of variation data read them.
  int HeaderCount() const override { return fGPOSValueHeaders.Count(); }
  const TVariationRegion& HeaderRegion(int aIndex) const override { return fGPOSValueHeaders[aIndex]; }
  int GetSingleValue(int aIndex, TValueFormat aField) const override {
    return fGPOSValueHeaders[aIndex].GetSingleValue(aField);
  }

protected:
  TFontMaster* GetDefaultMaster() const override;
  void CollectInterpolationMasters() override;
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fGPOSValueHeaders.DoCombineEx(); }

private:
  const TGPOSValueLayers& fLayers;
  TGPOSValueHeaders fGPOSValueHeaders;
};

// The value interpolator the font hands to a GPOS value list, prepared.
std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TVariationAxes& aVariationAxes,
                                                                    const TGPOSValueLayers& aLayers);

// The anchors of one anchor set over the entries TVarAnchorLayers names as
// its interpolation sources (master enabled, not ignored, with an existing
// anchor); the default is the default anchor layer's master. A header's
// deltas hold one X/Y pair per anchor index of the default layer: the
// master's anchor minus the prediction where both exist, else (0, 0).
class TAnchorLayerInterpolator : public TGlyphLayerInterpolatorBase, public TGlyphAnchorInterpolator {
public:
  TAnchorLayerInterpolator(const TVariationAxes& aVariationAxes, const TVarAnchorLayers& aLayers)
      : TGlyphLayerInterpolatorBase(aVariationAxes), fLayers(aLayers), fAnchorVariationHeaders(aLayers.DefaultMaster()) {}
  std::string ClassName() const override { return "TAnchorLayerInterpolator"; }
  const TAnchorVariationHeadersEx& AnchorVariationHeaders() const { return fAnchorVariationHeaders; }
  // Fills the layer's anchors at its own location (the default's without one).
  void Generate(TVarAnchorLayerMaster& aInstance) override;

protected:
  TFontMaster* GetDefaultMaster() const override;
  void CollectInterpolationMasters() override;
  void AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple, const TVarTuple& aEndTuple) override;
  void CombineHeaders() override { fAnchorVariationHeaders.DoCombineEx(); }

private:
  const TVarAnchorLayers& fLayers;
  TAnchorVariationHeadersEx fAnchorVariationHeaders;
};

// The anchor interpolator the design space hands to an anchor set, prepared.
std::unique_ptr<TAnchorLayerInterpolator> CreateAnchorLayerInterpolator(const TVariationAxes& aVariationAxes,
                                                                        const TVarAnchorLayers& aLayers);

// The glyph outline interpolator the design space hands to a glyph's layer
// list, prepared.
std::unique_ptr<TGlyphOutlineInterpolator> CreateGlyphLayerInterpolator(const TVariationAxes& aVariationAxes,
                                                                        TGlyphLayers& aLayers);

}  // namespace vf
