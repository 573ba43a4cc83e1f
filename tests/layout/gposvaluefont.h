// A font for the positioning tests: the glyphs of TTestFont and, behind
// IGPOSValueFont, masters on the design space, an item variation store that
// value records are read from and written to, and a value interpolator.
//
// The interpolator gives every master other than the default a region from
// the default to the master on each axis (start 0, peak and end at the
// master for positive coordinates, the mirror for negative ones) and a delta
// of the master's value minus what the headers before it predict there. The
// store merge appends a row to the first subtable with the same regions.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/gposvalues.h"
#include "foundation/rounding.h"
#include "layouttestfont.h"
#include "variation/fontmasters.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf::test {

class TTestValueInterpolator : public IGPOSValueInterpolator {
public:
  struct THeader {
    std::unique_ptr<TVariationRegion> Region;
    int Deltas[4] = {};
  };
  TOTGPOSValue fDefault;
  std::vector<THeader> fHeaders;

  void Predict(const TVarTuple& aTuple, TOTGPOSValue& aValue, size_t aHeaders) const {
    double sums[4] = {};
    for (size_t h = 0; h < aHeaders; ++h) {
      const double s = fHeaders[h].Region->CalcAxisScalar(aTuple);
      for (int f = 0; f < 4; ++f) sums[f] += s * fHeaders[h].Deltas[f];
    }
    aValue.Assign(fDefault);
    for (int f = 0; f < 4; ++f) {
      const auto field = static_cast<TValueFormat>(f);
      aValue.SetValueByFormat(field, static_cast<int16_t>(aValue.ValueByFormat(field) + Round(sums[f])));
    }
  }
  void Generate(const TVarTuple& aTuple, TOTGPOSValue& aValue) override { Predict(aTuple, aValue, fHeaders.size()); }
  int HeaderCount() const override { return static_cast<int>(fHeaders.size()); }
  const TVariationRegion& HeaderRegion(int aIndex) const override { return *fHeaders.at(static_cast<size_t>(aIndex)).Region; }
  int GetSingleValue(int aIndex, TValueFormat aField) const override {
    const int f = static_cast<int>(aField) - 4;
    return f >= 0 && f < 4 ? fHeaders.at(static_cast<size_t>(aIndex)).Deltas[f] : 0;
  }
};

class TGPOSTestFont : public TTestFont, public IGPOSValueFont {
public:
  // Glyphs named by the list and the default master at the origin of
  // aAxisCount axes (no axis: a font without design space).
  explicit TGPOSTestFont(const std::vector<std::string>& aNames, int aAxisCount = 0)
      : TTestFont(aNames), fAxisCount(aAxisCount) {
    TVarTuple origin;
    for (int i = 0; i < aAxisCount; ++i) origin.Add(0);
    AddMaster(origin);
  }
  TFontMaster* AddMaster(const TVarTuple& aTuple) {
    fMasters.push_back(std::make_unique<TFontMaster>(nullptr));
    fTuples.push_back(aTuple);
    fMasters.back()->SetName("Master " + std::to_string(fMasters.size() - 1));
    return fMasters.back().get();
  }
  TFontMaster* M(int aIndex) const { return fMasters.at(static_cast<size_t>(aIndex)).get(); }

  bool GetIsVariable() const override { return fAxisCount > 0; }
  int MasterCount() const override { return static_cast<int>(fMasters.size()); }
  TFontMaster* Master(int aIndex) const override {
    if (aIndex < 0 || aIndex >= MasterCount()) throw EArgumentOutOfRangeException("Argument out of range");
    return M(aIndex);
  }
  TFontMaster* DefaultMaster() const override { return M(0); }
  TFontMaster* FindMasterByName(const std::string& aName) const override {
    for (const auto& m : fMasters)
      if (m->GetName() == aName) return m.get();
    return nullptr;
  }
  std::string MasterName(const TFontMaster* aMaster) const override { return aMaster->GetName(); }
  int MasterItemIndex(const TFontMaster* aMaster) const override {
    for (int i = 0; i < MasterCount(); ++i)
      if (M(i) == aMaster) return i;
    return -1;
  }
  bool MasterEnabled(const TFontMaster*) const override { return true; }
  bool MasterMarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->MarkedForDeletion(); }
  TVarTuple MasterTuple(const TFontMaster* aMaster) const override {
    return fTuples.at(static_cast<size_t>(MasterItemIndex(aMaster)));
  }
  TFontMaster* ForceMaster(const TVarTuple& aTuple, bool) override {
    for (size_t i = 0; i < fTuples.size(); ++i)
      if (fTuples[i].Equals(aTuple)) return M(static_cast<int>(i));
    return AddMaster(aTuple);
  }
  void ApplicableTuples(uint16_t aDeltaOuter, std::vector<TVarTuple>& aList) const override {
    if (!fStore.fItemVariationDataSubtables.ValidIndex(aDeltaOuter)) return;
    const TItemVariationDataSubtable& sub = fStore.fItemVariationDataSubtables[aDeltaOuter];
    for (int i = 0; i < sub.RegionIndexes.Count(); ++i)
      if (fStore.fVariationRegionList.ValidIndex(sub.RegionIndexes[i]))
        aList.push_back(fStore.fVariationRegionList[sub.RegionIndexes[i]].PeakTuple());
  }
  int32_t GetDelta(const TVarTuple& aTuple, uint16_t aDeltaOuter, uint16_t aDeltaInner) const override {
    return fStore.GetDelta(aTuple, aDeltaOuter, aDeltaInner);
  }
  std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) override {
    auto result = std::make_unique<TTestValueInterpolator>();
    if (const TGPOSValueLayerMasterPrimary* def = aLayers.DefaultMaster()) result->fDefault.Assign(def->fValue);
    // Masters on one axis first, then those on two and more, so that a
    // corner's delta is what the axes' headers leave over.
    std::vector<TFontMaster*> order;
    for (const auto& m : fMasters) order.push_back(m.get());
    const auto axes = [&](const TFontMaster* aMaster) {
      const TVarTuple tuple = MasterTuple(aMaster);
      int n = 0;
      for (int i = 0; i < tuple.Count(); ++i) n += tuple[i] != 0;
      return n;
    };
    std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return axes(a) < axes(b); });
    for (TFontMaster* m : order) {
      const TGPOSValueLayerMasterPrimary* layer = aLayers.FindByLayer(m);
      if (m == DefaultMaster() || !layer || layer->fIgnore) continue;
      const TVarTuple peak = MasterTuple(m);
      TVarTuple start, end;
      for (int i = 0; i < peak.Count(); ++i) {
        start.Add(peak[i] < 0 ? peak[i] : 0);
        end.Add(peak[i] > 0 ? peak[i] : 0);
      }
      TOTGPOSValue predicted;
      result->Predict(peak, predicted, result->fHeaders.size());
      TTestValueInterpolator::THeader header;
      header.Region = std::make_unique<TVariationRegion>(start, peak, end);
      bool useful = false;
      for (int f = 0; f < 4; ++f) {
        const auto field = static_cast<TValueFormat>(f);
        header.Deltas[f] = layer->fValue.ValueByFormat(field) - predicted.ValueByFormat(field);
        useful = useful || header.Deltas[f] != 0;
      }
      if (useful) result->fHeaders.push_back(std::move(header));
    }
    return result;
  }
  int ForceRegion(const TVariationRegion& aRegion) override { return fStore.ForceRegion(aRegion); }
  void MergeVariation(const TItemVariationDataSubtable& aSubtable, TVarValueRecord& aValueRecord) override {
    TItemVariationDataSubtables& subs = fStore.fItemVariationDataSubtables;
    int outer = subs.FindEqualRegion(aSubtable.RegionIndexes);
    if (outer < 0) {
      TItemVariationDataSubtable& created = subs.Add();
      created.RegionIndexes.Assign(aSubtable.RegionIndexes);
      outer = subs.Count() - 1;
    }
    TItemVariationDataSubtable& sub = subs[outer];
    int inner = sub.FindEqualSet(aSubtable.DeltaSets[0]);
    if (inner < 0) {
      sub.AddDeltaSet().Assign(aSubtable.DeltaSets[0]);
      inner = sub.DeltaSets.Count() - 1;
    }
    aValueRecord.deltaSetOuterIndex = static_cast<uint16_t>(outer);
    aValueRecord.deltaSetInnerIndex = static_cast<uint16_t>(inner);
  }

  int fAxisCount;
  // The masters and their locations (the masters' own tuples need the
  // master list of a font).
  std::vector<std::unique_ptr<TFontMaster>> fMasters;
  std::vector<TVarTuple> fTuples;
  TItemVariationStore fStore;
};

// A feature set over a positioning test font.
struct TGPOSTestFeatureSet {
  explicit TGPOSTestFeatureSet(const std::vector<std::string>& aNames, int aAxisCount = 0) : Font(aNames, aAxisCount) {
    Set.fLayoutFont = &Font;
    Set.fValueFont = &Font;
  }
  TGPOSTestFont Font;
  TOpenTypeFeatureSet Set;
};

}  // namespace vf::test
