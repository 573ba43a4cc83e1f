/*
 * Tracks the selected single adjustment, the glyph that pictures it and two layer instances: the
 * glyph's outline and the adjustment's value at the current layer. A change of adjustment, glyph
 * or layer first rebuilds the instances and then takes a snapshot, because the snapshot copies the
 * value the rebuild has just provided. Value edits write into the current instance, and a reset
 * copies the snapshot back. Adding and deleting work on the subtable's item list, and the selected
 * pointer is dropped before an adjustment is freed.
 */
#include "ui/designer/activesingledata.h"

#include <algorithm>

#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpossinglelookup.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// A dynamic_cast of null gives null, so callers can pass an unset subtable.
TGPOSSingleLookupSub* SingleSubOf(TAbstractFeatureSetLookupSub* aSub) {
  return dynamic_cast<TGPOSSingleLookupSub*>(aSub);
}

}  // namespace

TActiveGPOSSingleData::TActiveGPOSSingleData(TBaseLayer* aLayer) : TActiveData(aLayer) {}
TActiveGPOSSingleData::~TActiveGPOSSingleData() = default;

void TActiveGPOSSingleData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

// The methods that add or delete adjustments go through here and so need a bound lookup too;
// ItemCount and Item look at the subtable alone.
TGPOSSingleLookupSub* TActiveGPOSSingleData::SubTable() const { return fLookup ? SingleSubOf(fLookupSub) : nullptr; }

int TActiveGPOSSingleData::ItemCount() const {
  TGPOSSingleLookupSub* sub = SingleSubOf(fLookupSub);
  return sub ? sub->Items().Count() : 0;
}

TGPOSSingle* TActiveGPOSSingleData::Item(int aIndex) const {
  TGPOSSingleLookupSub* sub = SingleSubOf(fLookupSub);
  return sub && sub->Items().ValidIndex(aIndex) ? sub->Items()[aIndex] : nullptr;
}

TGlyphClass* TActiveGPOSSingleData::GlyphClass() const { return fSingle ? fSingle->fGlyphClass : nullptr; }

void TActiveGPOSSingleData::Init() {
  TActiveData::Init();
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleListBox)
      .Include(TSingleDataChange::sdcRebuildSingleCombo)
      .Include(TSingleDataChange::sdcValue);
  fSingle = nullptr;
  fGlyph = nullptr;
  // With the glyph cleared this drops the instances of the former subtable. It cannot be left to
  // SetSingle, which returns at once when the new subtable has no items and Item(0) is null.
  RebuildInstances();
  SetSingle(Item(0));
}

void TActiveGPOSSingleData::SetFlags(uint16_t aValue) {
  TActiveData::SetFlags(aValue);
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleListBox)
      .Include(TSingleDataChange::sdcRebuildSingleCombo);
}

void TActiveGPOSSingleData::SetSingle(TGPOSSingle* aSingle) {
  if (aSingle == fSingle) return;
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleCombo);
  // Set before SetGlyph is called, since RebuildInstances reads fSingle to make the value
  // instance.
  fSingle = aSingle;
  TGlyphContainer* glyph = nullptr;
  if (aSingle && aSingle->fGlyphClass) aSingle->fGlyphClass->TryGetPrimaryGlyph(glyph);
  // SetGlyph ignores an unchanged glyph. If two adjustments both have A as their primary glyph,
  // going from one to the other must therefore rebuild the value here.
  if (glyph == fGlyph) {
    // The same glyph of another adjustment: that adjustment's value.
    fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcValue);
    RebuildInstances();
    ResetSnapshot();
  } else {
    SetGlyph(glyph);
  }
  ForceRepaint();
}

void TActiveGPOSSingleData::SetGlyph(TGlyphContainer* aGlyph) {
  if (aGlyph == fGlyph) return;
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcGlyph);
  fGlyph = aGlyph;
  RebuildInstances();
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSSingleData::RebuildInstances() {
  fLayerInstance.reset();
  fGPOSLayerInstance.reset();
  // Without a glyph there is no value instance either, even if an adjustment is selected, so
  // Value() is null.
  if (!fGlyph) return;
  fLayerInstance = ActiveOutlineInstance(fGlyph, Layer());
  if (fSingle) fGPOSLayerInstance = ActiveValueInstance(fSingle->fLayers.get(), Layer());
}

void TActiveGPOSSingleData::ResetSnapshot() {
  TOTGPOSValue* value = Value();
  // An older snapshot may stay behind here. ResetValues tests Value() as well, and a later rebuild
  // that brings a value is followed by a new snapshot.
  if (!value) return;
  if (!fReset) fReset = std::make_unique<TOTGPOSValue>();
  fReset->Assign(*value);
}

void TActiveGPOSSingleData::UpdateTuple(TBaseLayer* aLayer) {
  // The base class goes first because RebuildInstances asks Layer() for the layer to show.
  TActiveData::UpdateTuple(aLayer);
  RebuildInstances();
  ResetSnapshot();
}

TBaseGlyphLayer* TActiveGPOSSingleData::GlyphLayer() const { return fLayerInstance ? &fLayerInstance->Layer() : nullptr; }

TOTGPOSValue* TActiveGPOSSingleData::Value() const {
  return fGPOSLayerInstance && fGPOSLayerInstance->fLayer ? &fGPOSLayerInstance->fLayer->fValue : nullptr;
}

// An instance that owns its layer holds a value made for display, not a stored one, so a master
// without a value of its own gives false.
bool TActiveGPOSSingleData::IsMaster() const {
  TBaseLayer* layer = Layer();
  return fGPOSLayerInstance && fGPOSLayerInstance->fLayer && !fGPOSLayerInstance->fOwnsLayer && layer &&
         layer->IsMaster();
}

void TActiveGPOSSingleData::SetValueCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                                          int16_t aYPlacement) {
  // When nothing is stored the flags stay as they are and no repaint is asked for.
  if (!ActiveStoreValue(Value(), aXAdvance, aYAdvance, aXPlacement, aYPlacement)) return;
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcValue);
  ForceRepaint();
}

void TActiveGPOSSingleData::ClearValues() { SetValueCoord(0, 0, 0, 0); }

void TActiveGPOSSingleData::ResetValues() {
  TOTGPOSValue* value = Value();
  if (!value || !fReset) return;
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcValue);
  // The snapshot itself is kept, so a reset can be repeated after further edits. AddLayer and
  // DeleteLayer take a new one, so a reset does not reach back past them.
  value->Assign(*fReset);
  ForceRepaint();
}

void TActiveGPOSSingleData::AddSingle(std::unique_ptr<TGPOSSingle> aSingle) {
  TGPOSSingleLookupSub* sub = SubTable();
  if (!sub || !aSingle) return;
  // The pointer still identifies the adjustment after SortItems has changed its index.
  TGPOSSingle* added = sub->Items().Add(std::move(aSingle));
  sub->SortItems();
  SetSingle(added);
  ForceRebuildSingleListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSSingleData::DeleteSingle() {
  TGPOSSingleLookupSub* sub = SubTable();
  if (!sub || !fSingle) return;
  const int index = sub->Items().IndexOf(fSingle);
  if (index < 0) return;
  fSingle = nullptr;
  sub->Items().Delete(index);
  const int count = sub->Items().Count();
  // Deleting index 0 of three selects the new index 0; deleting index 2 gives min(2, 1), the new
  // last one. For an emptied list SetSingle returns at once, as fSingle is already null, and
  // leaves the old glyph in place.
  SetSingle(count == 0 ? nullptr : sub->Items()[std::min(index, count - 1)]);
  // No adjustment left: the glyph goes with it.
  if (!fSingle) SetGlyph(nullptr);
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleCombo);
  ForceRebuildSingleListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSSingleData::SelectionDelete() {
  TGPOSSingleLookupSub* sub = SubTable();
  if (!sub) return;
  // Dropped even if the selected adjustment is not among those deleted, so none is selected
  // afterwards.
  fSingle = nullptr;
  std::vector<const TAbstractFeatureSetObject*> doomed(fSelection.begin(), fSelection.end());
  sub->Items().DeleteIf([&](const TGPOSSingle& aSingle) {
    return std::find(doomed.begin(), doomed.end(), &aSingle) != doomed.end();
  });
  fSelection.clear();
  SetGlyph(nullptr);
  // SetGlyph returns early when no glyph was shown; this call drops the instances in that case
  // too.
  RebuildInstances();
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleCombo);
  ForceRebuildSingleListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

std::string TActiveGPOSSingleData::SelectionToPreviewText() { return fGlyph ? "/" + fGlyph->Name() : std::string(); }

bool TActiveGPOSSingleData::MasterHasData(int aColumn, const TFontMaster* aMaster) const {
  return aColumn == 0 && fSingle && aMaster && fSingle->fLayers->FindByLayer(aMaster) != nullptr;
}

void TActiveGPOSSingleData::AddLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcValue);
  // A new value of the master is interpolated from the stored ones.
  if (fSingle && aMaster) fSingle->fLayers->ForceDefault(aMaster);
  // If the master is the current layer, the instance must change from the interpolated value to
  // the stored one, or later edits would go into a value that is discarded.
  RebuildInstances();
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSSingleData::DeleteLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcValue);
  if (fSingle && aMaster) fSingle->fLayers->DeleteMaster(aMaster);
  // The value instance may refer to the layer just removed, so it is rebuilt before Value() is
  // read again.
  RebuildInstances();
  ResetSnapshot();
  ForceRepaint();
}

}  // namespace vf
