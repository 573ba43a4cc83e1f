// The editing state of the visual designer's lookup pages. Every page keeps
// its state in an active data object (a TActiveData): the lookup and subtable
// being edited, the item selected in it, the layer whose values are shown,
// and change flags. A user action changes the data object only; the object
// records in its flags what the page must rebuild, and the designer's one
// refresh pass at the outer end of its update bracket hands the flags of the
// visible page to that page, which rebuilds the flagged controls and clears
// the flags. Plain C++ (no widgets): the flag logic is tested on its own.
//
// An object is in one of three states: no lookup (not Valid), a lookup
// without subtable, a lookup with a subtable. SetLookup, SetSubTable,
// SetLookupSub, Invalidate and ClearLookupSub move between them and always
// end in Init, which resets the selection to the first item of the subtable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "foundation/enumset.h"
#include "foundation/objectex.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TAbstractFeatureSetObject;
class TBaseLayer;
class TBaseLayerInstance;
class TContextRule;
class TFontMaster;
class TGlyphClass;
class TGlyphClassReferenceList;
class TBaseGlyphLayer;
class TGlyphContainer;
class TGPOSLayerInstance;
class TGPOSPair;
class TGPOSPairLookupSub;
class TGPOSSingle;
class TGPOSValueLayers;
class TGSUBSimpleItem;
class TLayerInstance;
class TOTGPOSValue;

enum class TCommonDataChange : uint8_t {
  cdcRepaintEditArea,
  cdcRebuildSubTableList,
  cdcInvalidateTree,
  cdcFlags,
  cdcFilterClass,
  cdcRebuildFilterClass,
};
using TCommonDataChanges = TSet<TCommonDataChange>;

// The editor page of a lookup kind: 1 single, 2 pair, 3 mark and cursive, 4
// chained context, 5 simple substitution, 6 reverse chaining, 0 every other
// kind (unknown, extension, the plain context kinds).
int EditorPageOfLookupKind(TLookupKind aKind);

// The flag word after the four flag boxes (aBoxes, bits 0 to 3) were
// applied to aFlags: bits 0 to 3 from the boxes, UseMarkFilteringSet exactly
// when a filter class is set, every other bit (the mark attachment type,
// reserved bits) as it was.
uint16_t ApplyLookupFlagBoxes(uint16_t aFlags, uint16_t aBoxes, bool aHasFilterClass);

// The glyph's outline at the layer (nil without glyph or layer).
std::unique_ptr<TLayerInstance> ActiveOutlineInstance(TGlyphContainer* aGlyph, TBaseLayer* aLayer);
// The value list's value at the layer (nil without a layer or values).
std::unique_ptr<TGPOSLayerInstance> ActiveValueInstance(const TGPOSValueLayers* aLayers, TBaseLayer* aLayer);
// The four fields into the value; false for no value or equal fields.
bool ActiveStoreValue(TOTGPOSValue* aValue, int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                      int16_t aYPlacement);

class TActiveData : public TObjectEx {
public:
  explicit TActiveData(TBaseLayer* aLayer);
  ~TActiveData() override;
  std::string ClassName() const override { return "TActiveData"; }

  TCommonDataChanges fRequiredUpdatesUI;
  TAbstractFeatureSetLookup* fLookup = nullptr;
  TAbstractFeatureSetLookupSub* fLookupSub = nullptr;
  std::unique_ptr<TBaseLayerInstance> fBaseLayerInstance;
  // Items chosen for a group operation (not owned).
  std::vector<TAbstractFeatureSetObject*> fSelection;

  bool Valid() const { return fLookup != nullptr; }
  TCommonDataChanges RequiredUpdatesUI() const { return fRequiredUpdatesUI; }
  TAbstractFeatureSetLookup* Lookup() const { return fLookup; }
  TAbstractFeatureSetLookupSub* LookupSub() const { return fLookupSub; }
  TBaseLayer* Layer() const;
  // The lookup's flag word (0 without a lookup).
  uint16_t Flags() const;
  virtual void SetFlags(uint16_t aValue);
  TGlyphClass* FilterClass() const;
  void SetFilterClass(TGlyphClass* aClass);
  // Pending changes, the common ones or a page's own.
  virtual bool HasChanges() const { return !fRequiredUpdatesUI.Empty(); }

  void SetLookup(TAbstractFeatureSetLookup* aLookup);
  void Invalidate();
  void SetSubTable(TAbstractFeatureSetLookup* aLookup, TAbstractFeatureSetLookupSub* aSub);
  void SetLookupSub(TAbstractFeatureSetLookupSub* aSub);
  void ClearLookupSub();
  void ForceInvalidateTree() { fRequiredUpdatesUI.Include(TCommonDataChange::cdcInvalidateTree); }
  void ForceRepaint() { fRequiredUpdatesUI.Include(TCommonDataChange::cdcRepaintEditArea); }

  virtual void ClearChanges() { fRequiredUpdatesUI.Clear(); }
  virtual void Init();
  virtual void UpdateTuple(TBaseLayer* aLayer);
  virtual void AddLayer(TFontMaster*) {}
  virtual void DeleteLayer(TFontMaster*) {}
  virtual std::string SelectionToPreviewText() { return {}; }
  virtual void SelectionDelete() {}

  // The masters list's marks: the selected item has values of its own for
  // the master in column 0 or 1 (none in the base).
  virtual bool MasterHasData(int /*aColumn*/, const TFontMaster* /*aMaster*/) const { return false; }
};

// What the pair page must rebuild beyond the common part.
enum class TPairDataChange : uint8_t {
  pdcRebuildPairListBox,
  pdcRebuildPairCombos,
  pdcHideSettings,
  pdcGlyphLeft,
  pdcGlyphRight,
  pdcValueLeft,
  pdcValueRight,
};
using TPairDataChanges = TSet<TPairDataChange>;

// The pair page's state: the selected pair, one glyph of each class, and the
// glyphs' outlines and the pair's two values at the page's layer. The
// picture and the controls run left to right: left is the first glyph, or
// the second when the lookup runs right to left. Writing a value on a master
// first gives that side a value of its own for the master (interpolated from
// the others). "Reset" returns the values to what they were when the pair, a
// glyph, the layer or the lookup flags were last chosen.
class TActiveGPOSPairData : public TActiveData {
public:
  explicit TActiveGPOSPairData(TBaseLayer* aLayer);
  ~TActiveGPOSPairData() override;
  std::string ClassName() const override { return "TActiveGPOSPairData"; }
  void Init() override;
  void SetFlags(uint16_t aValue) override;
  void UpdateTuple(TBaseLayer* aLayer) override;
  bool MasterHasData(int aColumn, const TFontMaster* aMaster) const override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  void ClearChanges() override;
  // Both glyphs of the selected pair get (lose) values of their own for the
  // master.
  void AddLayer(TFontMaster* aMaster) override;
  void DeleteLayer(TFontMaster* aMaster) override;
  std::string SelectionToPreviewText() override;
  // Removes every pair of the selection from the subtable; no pair stays
  // selected.
  void SelectionDelete() override;

  TPairDataChanges fRequiredAdditionalUpdatesUI;

  // The edited pair subtable (nil without one or without lookup).
  TGPOSPairLookupSub* SubTable() const;
  int ItemCount() const;
  TGPOSPair* Item(int aIndex) const;
  // Selects the pair and its classes' primary glyphs.
  void SetPair(TGPOSPair* aPair);
  void SetGlyphs(TGlyphContainer* aFirst, TGlyphContainer* aSecond);
  // The glyph shown on the left (right) side: the first (second) glyph, or
  // right to left the second (first).
  void SetGlyphLeft(TGlyphContainer* aGlyph);
  void SetGlyphRight(TGlyphContainer* aGlyph);
  bool RightToLeft() const;
  TGlyphContainer* GlyphLeft() const { return RightToLeft() ? fGlyphSecond : fGlyphFirst; }
  TGlyphContainer* GlyphRight() const { return RightToLeft() ? fGlyphFirst : fGlyphSecond; }
  TGlyphClass* GroupLeft() const;
  TGlyphClass* GroupRight() const;
  TBaseGlyphLayer* LayerLeft() const;
  TBaseGlyphLayer* LayerRight() const;
  TOTGPOSValue* ValueLeft() const;
  TOTGPOSValue* ValueRight() const;
  // The page's layer is a master (values are edited only there).
  bool IsMasterLeft() const;
  bool IsMasterRight() const { return IsMasterLeft(); }
  bool ValidPair() const { return fPair && fGlyphFirst && fGlyphSecond; }
  // Every pair of the subtable is a plain kerning value (cached).
  bool IsBasic();
  // X advance, Y advance, X placement, Y placement of the left (right) value.
  void SetValueLeftCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement, int16_t aYPlacement);
  void SetValueRightCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement, int16_t aYPlacement);
  // Zero on both sides.
  void ClearValues();
  // Back to the reset snapshot (only when both values exist).
  void ResetValues();
  // Appends the pair to the subtable, sorts it and selects the pair.
  void AddPair(std::unique_ptr<TGPOSPair> aPair);
  // Deletes the selected pair; the pair now at its place (or the new last
  // one) is selected.
  void DeletePair();
  void ForceRebuildPairListBox() { fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairListBox); }
  void ForceHideSettingsFlag() { fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcHideSettings); }

  TGPOSPair* fPair = nullptr;
  TGlyphContainer* fGlyphFirst = nullptr;
  TGlyphContainer* fGlyphSecond = nullptr;

private:
  void RebuildSide(bool aFirst);
  void ResetSnapshot();
  // The value side shown left (right) is made a master's own.
  void ForceMaster(bool aFirst);
  void SetValueCoord(bool aFirst, int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement, int16_t aYPlacement);
  std::unique_ptr<TLayerInstance> fLayerInstanceFirst, fLayerInstanceSecond;
  std::unique_ptr<TGPOSLayerInstance> fGPOSLayerInstanceFirst, fGPOSLayerInstanceSecond;
  std::unique_ptr<TOTGPOSValue> fResetFirst, fResetSecond;
  bool fIsBasic = true;
  bool fRecalcIsBasic = true;
};

}  // namespace vf
