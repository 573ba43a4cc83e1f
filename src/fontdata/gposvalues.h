// GPOS positioning values, one per master.
//
// TOTGPOSValue is one plain placement and advance adjustment. TGPOSValueLayers
// holds the values of one positioning item (a single adjustment or one side
// of a kerning pair) per master of the font: it reads an OpenType ValueRecord
// with its variation-index tables into per-master values, reports the value
// format needed to write them back, moves values between fonts and fills
// missing masters by interpolation.
//
// The masters, the item variation store and the interpolation engine belong
// to the variable-font model, which comes later in the library order: a value
// list sees them only through IGPOSValueFont, which the font model implements
// for the font behind a feature set. Masters are opaque TFontMaster pointers
// here; the value list never owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/lookuptypes.h"
#include "fontdata/numericlists.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TFontMaster;
class TGPOSValueLayers;
class TVariationRegion;
class TItemVariationDataSubtable;
class TVarValueRecord;

class TOTGPOSValue : public TObjectEx {
public:
  int16_t fXPlacement = 0;
  int16_t fYPlacement = 0;
  int16_t fXAdvance = 0;
  int16_t fYAdvance = 0;

  void Clear() { fXPlacement = fYPlacement = fXAdvance = fYAdvance = 0; }
  bool Empty() const { return !fXPlacement && !fYPlacement && !fXAdvance && !fYAdvance; }
  void Assign(const TOTGPOSValue& aValue);
  // aValue is given and all four fields are equal.
  bool Matches(const TOTGPOSValue* aValue) const;
  // Every field differs by at most aMaxDiff.
  bool HasEqualValues(const TOTGPOSValue& aValue, int aMaxDiff) const;
  // The field of vfXPlacement .. vfYAdvance; other members read 0, write nothing.
  int16_t ValueByFormat(TValueFormat aValueFormat) const;
  void SetValueByFormat(TValueFormat aValueFormat, int16_t aValue);
  // The fields that are not zero (bits 0 to 3).
  TValueFormats ValueFormats() const;
  // "no change", or "xy (x, y)" and/or "wh (x, y)".
  std::string ToInfoString() const;
  // The four fields as native 16-bit values.
  void LoadFromStreamVX14(TStream& aStream);
  void SaveToStreamVX14(TStream& aStream) const;
};

// Values at design-space locations computed from the prepared value layers.
class IGPOSValueInterpolator {
public:
  virtual ~IGPOSValueInterpolator() = default;
  // The value (placements and advances) at aTuple.
  virtual void Generate(const TVarTuple& aTuple, TOTGPOSValue& aValue) = 0;

  // The variation headers built when the interpolator was prepared, one per
  // region, as the writers of variation data read them: the header's region
  // and its delta for a device member (vfXPlaDevice .. vfYAdvDevice; 0 for
  // any other member). Without headers the value does not vary.
  virtual int HeaderCount() const { return 0; }
  virtual const TVariationRegion& HeaderRegion(int aIndex) const;
  virtual int GetSingleValue(int aIndex, TValueFormat aField) const;
};

// What GPOS value layers use of the font behind their feature set.
class IGPOSValueFont {
public:
  virtual ~IGPOSValueFont() = default;

  // At least one variation axis is in use.
  virtual bool GetIsVariable() const = 0;

  // The masters in list order; Master raises EArgumentOutOfRangeException
  // for an index outside the list.
  virtual int MasterCount() const = 0;
  virtual TFontMaster* Master(int aIndex) const = 0;
  virtual TFontMaster* DefaultMaster() const = 0;
  virtual TFontMaster* FindMasterByName(const std::string& aName) const = 0;
  virtual std::string MasterName(const TFontMaster* aMaster) const = 0;
  virtual int MasterItemIndex(const TFontMaster* aMaster) const = 0;
  virtual bool MasterEnabled(const TFontMaster* aMaster) const = 0;
  virtual bool MasterMarkedForDeletion(const TFontMaster* aMaster) const = 0;
  virtual TVarTuple MasterTuple(const TFontMaster* aMaster) const = 0;
  // The master at the tuple (neutralized by the axes first when asked),
  // created when there is none.
  virtual TFontMaster* ForceMaster(const TVarTuple& aTuple, bool aNeutralize) = 0;

  // Item variation store: the peak tuple of every region that the data of an
  // outer index uses (each once), and the rounded delta of an index pair at
  // a location.
  virtual void ApplicableTuples(uint16_t aDeltaOuter, std::vector<TVarTuple>& aList) const = 0;
  virtual int32_t GetDelta(const TVarTuple& aTuple, uint16_t aDeltaOuter, uint16_t aDeltaInner) const = 0;

  // An interpolator over the layers of aLayers whose master is enabled and
  // that are not ignored, on the font's axes; prepared, so layers added
  // afterwards take no part.
  virtual std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) = 0;

  // Writing variation data into the font's item variation store: the index
  // of the store's region equal to aRegion (a copy appended when there is
  // none), and the first row of a one-row scratch subtable (its region
  // indexes and deltas) merged into the store, with the outer and inner
  // index it got (0xFFFF twice when every delta is zero). A font without a
  // store raises.
  virtual int ForceRegion(const TVariationRegion& aRegion);
  virtual void MergeVariation(const TItemVariationDataSubtable& aSubtable, TVarValueRecord& aValueRecord);
};

// One value at one location.
class TGPOSValueLayerMaster : public TObjectEx {
public:
  TOTGPOSValue fValue;
  // The location the value belongs to.
  virtual TVarTuple GetTuple(const IGPOSValueFont& aFont) const = 0;
};

// The value of one master.
class TGPOSValueLayerMasterPrimary : public TGPOSValueLayerMaster {
public:
  explicit TGPOSValueLayerMasterPrimary(TFontMaster* aMaster) : fMaster(aMaster) {}
  TVarTuple GetTuple(const IGPOSValueFont& aFont) const override { return aFont.MasterTuple(fMaster); }

  TFontMaster* fMaster;  // not owned
  // While true the layer takes no part in interpolation.
  bool fIgnore = false;
};

// A value at a location that is not a master.
class TGPOSValueLayerIntermediate : public TGPOSValueLayerMaster {
public:
  explicit TGPOSValueLayerIntermediate(const TVarTuple& aTuple) { fTuple.Assign(aTuple); }
  TVarTuple GetTuple(const IGPOSValueFont&) const override { return fTuple; }

  TVarTuple fTuple;
};

// An interpolated instance.
class TGPOSValueLayerInterpolated : public TGPOSValueLayerIntermediate {
public:
  using TGPOSValueLayerIntermediate::TGPOSValueLayerIntermediate;
};

// The value of a value list at one layer: the master's own layer when the
// master is enabled and has one, otherwise a value interpolated there.
class TGPOSLayerInstance : public TObjectEx {
public:
  // At a master of the font.
  TGPOSLayerInstance(const TGPOSValueLayers& aLayers, TFontMaster* aLayer);
  // At a location that is not a master.
  TGPOSLayerInstance(const TGPOSValueLayers& aLayers, const TVarTuple& aTuple);

  bool fOwnsLayer = false;
  TGPOSValueLayerMaster* fLayer = nullptr;

private:
  void Interpolate(const TGPOSValueLayers& aLayers, const TVarTuple& aTuple);
  std::unique_ptr<TGPOSValueLayerMaster> fOwned;
};

// A reference into the item variation store, with the field its deltas
// apply to.
struct TVarValValueRecord {
  uint16_t deltaSetOuterIndex = 0;
  uint16_t deltaSetInnerIndex = 0;
  TValueFormat ValueFormat = TValueFormat::vfXPlaDevice;
};
using TVarValValueRecordList = std::vector<TVarValValueRecord>;

// The layers of a value list in order: the first kept in place (the one
// layer of a font without variations, so the kerning of such a font costs
// no allocation per value), the others on the heap. Adding a layer moves
// none; removing one may move the layers after it.
class TGPOSValueLayerStore {
public:
  TGPOSValueLayerStore() = default;
  TGPOSValueLayerStore(const TGPOSValueLayerStore&) = delete;
  TGPOSValueLayerStore& operator=(const TGPOSValueLayerStore&) = delete;

  size_t size() const { return fHasFirst ? 1 + (fMore ? fMore->size() : 0) : 0; }
  bool empty() const { return !fHasFirst; }
  TGPOSValueLayerMasterPrimary& operator[](size_t aIndex) const {
    return aIndex == 0 ? const_cast<TGPOSValueLayerMasterPrimary&>(fFirst) : *(*fMore)[aIndex - 1];
  }
  TGPOSValueLayerMasterPrimary& push_back(TFontMaster* aMaster);
  void clear();
  void swap(TGPOSValueLayerStore& aOther) noexcept {
    std::swap(fFirst, aOther.fFirst);
    fMore.swap(aOther.fMore);
    std::swap(fHasFirst, aOther.fHasFirst);
  }
  // Removes every layer for which aWhich answers true; the others keep
  // their order.
  template <class Which>
  void erase_if(Which aWhich) {
    size_t kept = 0;
    const size_t count = size();
    for (size_t i = 0; i < count; ++i) {
      TGPOSValueLayerMasterPrimary& layer = (*this)[i];
      if (aWhich(layer)) continue;
      if (kept != i) (*this)[kept] = layer;
      ++kept;
    }
    Truncate(kept);
  }

private:
  void Truncate(size_t aCount);
  TGPOSValueLayerMasterPrimary fFirst{nullptr};
  std::unique_ptr<std::vector<std::unique_ptr<TGPOSValueLayerMasterPrimary>>> fMore;
  bool fHasFirst = false;
};

class TGPOSValueLayers : public TObjectEx {
public:
  explicit TGPOSValueLayers(IGPOSValueFont* aFeatureSet) : fFeatureSet(aFeatureSet) {}

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  int Count() const { return static_cast<int>(fItems.size()); }
  TGPOSValueLayerMasterPrimary& operator[](int aIndex) const;
  void Clear() { fItems.clear(); }

  // A new zero layer, appended without looking for an existing one.
  TGPOSValueLayerMasterPrimary& AddMaster(TFontMaster* aMaster);
  TGPOSValueLayerMasterPrimary* FindByLayer(const TFontMaster* aLayer) const;
  // The layer of the default master, else the first; nullptr when empty.
  TGPOSValueLayerMasterPrimary* DefaultMaster() const;
  // The master's layer, or a new one appended: interpolated when asked and
  // the list was not empty, zero otherwise.
  TGPOSValueLayerMasterPrimary& ForceMaster(TFontMaster* aMaster, bool aInterpolate);
  // A master without a layer gets one interpolated from the others.
  void ForceDefault(TFontMaster* aMaster);
  // Every master without a layer gets one interpolated from the layers that
  // were there before, in master order.
  void ForceIntersections();
  // The master's value computed anew from the other layers.
  TGPOSValueLayerMasterPrimary& Reinterpolate(TFontMaster* aFontMaster);
  std::unique_ptr<TGPOSLayerInstance> InstanceNeededEx(TFontMaster* aLayer) const;
  std::unique_ptr<TGPOSLayerInstance> InstanceNeededEx(const TVarTuple& aTuple) const;

  void DeleteMaster(const TFontMaster* aFontMaster);
  // Keeps only the layer of the default master.
  void DeleteVarLayers();
  // One zero layer for the default master.
  void SetEmpty();
  void ClearValues();
  // Every layer takes the default layer's value.
  void LayersToDefault();
  bool AllEmpty() const;
  TDeleteRange ContainsMasterMarkedForDeletion() const;
  // The default layer's non-zero fields plus the device bit of every field
  // that some layer holds differently.
  TValueFormats GetValueFormats() const;
  bool Matches(const TGPOSValueLayers& aOther) const;
  void Assign(const TGPOSValueLayers& aSource);
  // aSource's layers as they are, moved here in place of this list's own;
  // aSource is left empty. Both belong to the same font.
  void TakeLayers(TGPOSValueLayers& aSource);
  // Whether Assign into a list of a font would keep these layers as they
  // are: every layer at a master of the font (aIsMaster tells), each master
  // once, none ignored (a copy takes part in interpolation).
  template <class F>
  bool KeptByAssign(F aIsMaster) const {
    for (int k = 0; k < Count(); ++k) {
      const TGPOSValueLayerMasterPrimary& layer = (*this)[k];
      if (layer.fIgnore || !aIsMaster(layer.fMaster)) return false;
      for (int j = 0; j < k; ++j)
        if ((*this)[j].fMaster == layer.fMaster) return false;
    }
    return true;
  }

  // A ValueRecord of format aFields at the stream's position; device offsets
  // count from aParentTableStartPos. In a variable font the variation-index
  // tables they point to add masters and their deltas.
  void ReadValueRecord(TStream& aStream, int64_t aParentTableStartPos, TValueFormats aFields);
  void LoadFromStreamVX13(TStream& aStream);
  void LoadFromStreamVX14(TStream& aStream);
  void SaveToStreamVX14(TStream& aStream) const;

  IGPOSValueFont* fFeatureSet;  // not owned

private:
  // The value of the layer's master computed from the other layers; with
  // aAlways also for an enabled master that has its own layer.
  void FillInterpolated(TGPOSValueLayerMasterPrimary& aLayer, bool aAlways = false);
  void ProcessVarValValue(TStream& aStream, int64_t aParentTableStartPos, uint16_t aOffset, TValueFormat aField,
                          TVarValValueRecordList& aRecords);
  TGPOSValueLayerStore fItems;
};

}  // namespace vf
