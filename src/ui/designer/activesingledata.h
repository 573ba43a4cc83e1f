// The single adjustment page's state: the selected adjustment, the glyph of
// its class shown, and the outline and value of that glyph and adjustment at
// the page's layer (instances rebuilt with every change of adjustment, glyph
// or layer). The value belongs to the adjustment, the same for every glyph
// of its class; the glyph only chooses the picture.
//
// A value is written where it is shown: on a master with a stored value that
// is the master's own value; elsewhere it is the interpolated value of the
// instance, which the next rebuild discards. Unlike the pair page no master
// value is made by a write: a master gets one through AddLayer.
#pragma once

#include "ui/designer/activedata.h"

namespace vf {

class TGPOSSingleLookupSub;

// What the single page must rebuild beyond the common part.
enum class TSingleDataChange : uint8_t {
  sdcRebuildSingleListBox,
  sdcRebuildSingleCombo,
  sdcHideSettings,
  sdcGlyph,
  sdcValue,
};
using TSingleDataChanges = TSet<TSingleDataChange>;

class TActiveGPOSSingleData : public TActiveData {
public:
  explicit TActiveGPOSSingleData(TBaseLayer* aLayer);
  ~TActiveGPOSSingleData() override;
  std::string ClassName() const override { return "TActiveGPOSSingleData"; }
  void Init() override;
  void SetFlags(uint16_t aValue) override;
  void UpdateTuple(TBaseLayer* aLayer) override;
  bool MasterHasData(int aColumn, const TFontMaster* aMaster) const override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  void ClearChanges() override;
  // The selected adjustment gets (loses) values of its own for the master.
  void AddLayer(TFontMaster* aMaster) override;
  void DeleteLayer(TFontMaster* aMaster) override;
  std::string SelectionToPreviewText() override;
  // Removes every adjustment of the selection; none stays selected.
  void SelectionDelete() override;

  TSingleDataChanges fRequiredAdditionalUpdatesUI;

  // The edited single subtable (nil without one or without lookup).
  TGPOSSingleLookupSub* SubTable() const;
  // The subtable's single adjustments; none without a single subtable.
  int ItemCount() const;
  TGPOSSingle* Item(int aIndex) const;
  // Selects the adjustment and its class's primary glyph.
  void SetSingle(TGPOSSingle* aSingle);
  TGPOSSingle* Single() const { return fSingle; }
  TGlyphClass* GlyphClass() const;
  void SetGlyph(TGlyphContainer* aGlyph);
  TGlyphContainer* Glyph() const { return fGlyph; }
  // The glyph's outline and the adjustment's value at the layer (nil
  // without instance).
  TBaseGlyphLayer* GlyphLayer() const;
  TOTGPOSValue* Value() const;
  // The adjustment has a stored value for the layer, which is a master.
  bool IsMaster() const;
  bool ValidSingle() const { return fSingle && fGlyph; }
  // X advance, Y advance, X placement, Y placement into Value.
  void SetValueCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement, int16_t aYPlacement);
  // Zero in the four fields.
  void ClearValues();
  // Back to the value the adjustment had when its glyph or the layer was
  // last chosen.
  void ResetValues();
  // Appends the adjustment to the subtable, sorts it and selects it.
  void AddSingle(std::unique_ptr<TGPOSSingle> aSingle);
  // Deletes the selected adjustment; the one now at its place (or the new
  // last one) is selected.
  void DeleteSingle();
  void ForceHideSettingsFlag() { fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcHideSettings); }
  void ForceRebuildSingleListBox() { fRequiredAdditionalUpdatesUI.Include(TSingleDataChange::sdcRebuildSingleListBox); }

  TGPOSSingle* fSingle = nullptr;
  TGlyphContainer* fGlyph = nullptr;

private:
  void RebuildInstances();
  void ResetSnapshot();
  std::unique_ptr<TOTGPOSValue> fReset;
  std::unique_ptr<TLayerInstance> fLayerInstance;
  std::unique_ptr<TGPOSLayerInstance> fGPOSLayerInstance;
};

}  // namespace vf
