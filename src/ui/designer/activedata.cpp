/*
 * Holds the editing state behind the lookup pages and records in change sets what a page has to
 * redraw. Choosing a lookup or subtable ends in the virtual Init, which for pairs selects the
 * first one: SetPair finds the primary glyphs, SetGlyphs stores them, RebuildSide builds the
 * outline and value of a side, and ResetSnapshot copies the values for a later reset. That order
 * matters, since the snapshot reads what RebuildSide made. Pair data is stored as first and
 * second; the left and right methods translate by the lookup's right-to-left flag. Value writes
 * reach the font data through pointers in the built instances, so a change to the layers has to be
 * followed by a rebuild.
 */
#include "ui/designer/activedata.h"

#include <algorithm>

#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "outline/glyphlayerlist.h"
#include "variation/layerinstance.h"

namespace vf {

// A kind without a case here falls to 0, so a new kind gets an editor page only once it is listed.
int EditorPageOfLookupKind(TLookupKind aKind) {
  switch (aKind) {
    case TLookupKind::lkSingleAdjustment: return 1;
    case TLookupKind::lkPairAdjustment: return 2;
    case TLookupKind::lkMarkToBase:
    case TLookupKind::lkMarkToMark:
    case TLookupKind::lkMarkToLigature:
    case TLookupKind::lkCursiveAttachment: return 3;
    case TLookupKind::lkChainedContextPositioning:
    case TLookupKind::lkChainingContext: return 4;
    case TLookupKind::lkSingleSubstitution:
    case TLookupKind::lkMultipleSubstitution:
    case TLookupKind::lkAlternate:
    case TLookupKind::lkLigature: return 5;
    case TLookupKind::lkReverseChainingContext: return 6;
    default: return 0;
  }
}

// Example: aFlags 0x0113 with aBoxes 0x0008 first loses its low five bits, giving 0x0100, then
// takes the box bit, giving 0x0108. With a filter class the result is 0x0118. The high byte passes
// through untouched.
uint16_t ApplyLookupFlagBoxes(uint16_t aFlags, uint16_t aBoxes, bool aHasFilterClass) {
  constexpr uint16_t boxes = cLookupFlagRightToLeft | cLookupFlagIgnoreBaseGlyphs | cLookupFlagIgnoreLigatures |
                             cLookupFlagIgnoreMarks;
  // The operands are promoted to int, so the result is cast back to 16 bits. Masking aBoxes keeps
  // a stray higher bit from getting into the flag word.
  uint16_t flags = static_cast<uint16_t>((aFlags & ~(boxes | cLookupFlagUseMarkFilteringSet)) | (aBoxes & boxes));
  if (aHasFilterClass) flags |= cLookupFlagUseMarkFilteringSet;
  return flags;
}

// --- TActiveData

TActiveData::TActiveData(TBaseLayer* aLayer) : fBaseLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  // Init is not run here, so there is no lookup and no selection until one of the setters is
  // called.
  fBaseLayerInstance->SetLayer(aLayer);
}

// Defaulted here and not in the header, because the unique_ptr member needs the complete
// TBaseLayerInstance type to destroy it.
TActiveData::~TActiveData() = default;

TBaseLayer* TActiveData::Layer() const { return fBaseLayerInstance->Layer(); }

uint16_t TActiveData::Flags() const { return fLookup ? fLookup->Flags() : 0; }

// An unchanged value returns before any flag is recorded, so setting the same flags again causes
// no refresh.
void TActiveData::SetFlags(uint16_t aValue) {
  if (!fLookup || aValue == fLookup->Flags()) return;
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcRepaintEditArea).Include(TCommonDataChange::cdcFlags);
  fLookup->SetFlags(aValue);
}

TGlyphClass* TActiveData::FilterClass() const { return fLookup ? fLookup->FilterClass() : nullptr; }

void TActiveData::SetFilterClass(TGlyphClass* aClass) {
  if (!fLookup || aClass == fLookup->FilterClass()) return;
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcFilterClass);
  fLookup->SetFilterClass(aClass);
}

// Replaces the lookup and lets Invalidate choose the subtable, so a subtable of the previous
// lookup is not kept.
void TActiveData::SetLookup(TAbstractFeatureSetLookup* aLookup) {
  fLookup = aLookup;
  Invalidate();
}

void TActiveData::Invalidate() {
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcRebuildSubTableList);
  // A null lookup or one without subtables leaves fLookupSub null; Init still has to run to drop
  // the old selection.
  fLookupSub = fLookup && fLookup->SubTables().Count() > 0 ? fLookup->SubTables().First() : nullptr;
  Init();
}

// Takes the pair as given: nothing checks that aSub belongs to aLookup, so the caller must pass
// matching ones. Unlike Invalidate it does not ask for the subtable list to be rebuilt.
void TActiveData::SetSubTable(TAbstractFeatureSetLookup* aLookup, TAbstractFeatureSetLookupSub* aSub) {
  fLookup = aLookup;
  fLookupSub = aSub;
  Init();
}

void TActiveData::SetLookupSub(TAbstractFeatureSetLookupSub* aSub) {
  fLookupSub = aSub;
  Init();
}

// Empties the subtable but keeps it selected. Init has to follow the Clear, since the selection
// may still point at items that were in it.
void TActiveData::ClearLookupSub() {
  if (fLookupSub) fLookupSub->Clear();
  Init();
}

void TActiveData::Init() {
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcRepaintEditArea)
      .Include(TCommonDataChange::cdcInvalidateTree)
      .Include(TCommonDataChange::cdcFlags)
      .Include(TCommonDataChange::cdcRebuildFilterClass);
  // The entries are unowned pointers into the subtable edited before, so they must not outlive the
  // switch.
  fSelection.clear();
}

void TActiveData::UpdateTuple(TBaseLayer* aLayer) { fBaseLayerInstance->SetLayer(aLayer); }

// --- shared by the positioning pages

std::unique_ptr<TGPOSLayerInstance> ActiveValueInstance(const TGPOSValueLayers* aLayers, TBaseLayer* aLayer) {
  // An empty value list yields null just as a missing one does, so callers need a single null
  // check. A master is looked up as itself, another layer by its tuple; AsMaster is called only
  // after IsMaster has confirmed the type.
  if (!aLayers || !aLayer || aLayers->Count() == 0) return nullptr;
  return aLayer->IsMaster() ? aLayers->InstanceNeededEx(&aLayer->AsMaster()) : aLayers->InstanceNeededEx(aLayer->GetTuple());
}

bool ActiveStoreValue(TOTGPOSValue* aValue, int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                      int16_t aYPlacement) {
  // Returning false for equal fields lets the caller skip its change flags and the list's
  // notification, so retyping the same number triggers nothing.
  if (!aValue || (aValue->fXAdvance == aXAdvance && aValue->fYAdvance == aYAdvance &&
                  aValue->fXPlacement == aXPlacement && aValue->fYPlacement == aYPlacement))
    return false;
  aValue->fXAdvance = aXAdvance;
  aValue->fYAdvance = aYAdvance;
  aValue->fXPlacement = aXPlacement;
  aValue->fYPlacement = aYPlacement;
  return true;
}

std::unique_ptr<TLayerInstance> ActiveOutlineInstance(TGlyphContainer* aGlyph, TBaseLayer* aLayer) {
  return aGlyph && aLayer ? aGlyph->Layers().InstanceNeededEx(aLayer) : nullptr;
}

namespace {

// Gives null both for a null subtable and for one of another type, so callers test the result and
// not the lookup kind.
TGPOSPairLookupSub* ActivePairSub(TAbstractFeatureSetLookupSub* aSub) {
  return dynamic_cast<TGPOSPairLookupSub*>(aSub);
}

// The master's own layer of a value list (a master without one shows none).
bool ActiveValuesHaveMaster(const TGPOSValueLayers* aLayers, const TFontMaster* aMaster) {
  return aLayers && aMaster && aLayers->FindByLayer(aMaster) != nullptr;
}

}  // namespace

// --- pair adjustment

TActiveGPOSPairData::TActiveGPOSPairData(TBaseLayer* aLayer) : TActiveData(aLayer) {}
TActiveGPOSPairData::~TActiveGPOSPairData() = default;

void TActiveGPOSPairData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

TGPOSPairLookupSub* TActiveGPOSPairData::SubTable() const { return fLookup ? ActivePairSub(fLookupSub) : nullptr; }

int TActiveGPOSPairData::ItemCount() const {
  TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub);
  return sub ? sub->fItems->Count() : 0;
}

TGPOSPair* TActiveGPOSPairData::Item(int aIndex) const {
  TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub);
  // An index out of range gives null, which is what lets Init ask for Item(0) on an empty
  // subtable.
  return sub && sub->fItems->ValidIndex(aIndex) ? (*sub->fItems)[aIndex] : nullptr;
}

void TActiveGPOSPairData::Init() {
  TActiveData::Init();
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairListBox)
      .Include(TPairDataChange::pdcRebuildPairCombos)
      .Include(TPairDataChange::pdcValueLeft)
      .Include(TPairDataChange::pdcValueRight);
  // Cleared before SetPair, which returns early when the pair is unchanged. Without this, a new
  // first pair at the address of a deleted one would be taken for the old selection.
  fPair = nullptr;
  fGlyphFirst = fGlyphSecond = nullptr;
  SetPair(Item(0));
  // With no first pair SetPair has returned at once, and these two calls are what drops the
  // outlines and values of the previous subtable.
  RebuildSide(true);
  RebuildSide(false);
  fRecalcIsBasic = true;
}

void TActiveGPOSPairData::SetFlags(uint16_t aValue) {
  // The base method ignores an unchanged value or a missing lookup without reporting it, so the
  // old word is kept to tell whether anything happened.
  const uint16_t old = Flags();
  TActiveData::SetFlags(aValue);
  if (!Valid() || Flags() == old) return;
  RebuildSide(true);
  RebuildSide(false);
  ResetSnapshot();
  // Whether a pair counts as basic depends on the direction, so a changed flag word makes the
  // cached answer stale.
  fRecalcIsBasic = true;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairListBox)
      .Include(TPairDataChange::pdcRebuildPairCombos);
}

bool TActiveGPOSPairData::RightToLeft() const { return (Flags() & cLookupFlagRightToLeft) != 0; }

// The class on the left of the picture: the first one, or the second when the lookup runs right to
// left. GroupRight mirrors it.
TGlyphClass* TActiveGPOSPairData::GroupLeft() const {
  if (!fPair) return nullptr;
  return RightToLeft() ? fPair->fClassSecond : fPair->fClassFirst;
}

TGlyphClass* TActiveGPOSPairData::GroupRight() const {
  if (!fPair) return nullptr;
  return RightToLeft() ? fPair->fClassFirst : fPair->fClassSecond;
}

void TActiveGPOSPairData::SetPair(TGPOSPair* aPair) {
  // Selecting the current pair again does nothing, so a caller that deletes the selected pair must
  // null fPair first.
  if (aPair == fPair) return;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairCombos);
  fPair = aPair;
  TGlyphContainer* first = nullptr;
  TGlyphContainer* second = nullptr;
  // Both classes must supply a primary glyph. If either fails, both glyphs are cleared, so a
  // half-filled pair is not shown.
  if (aPair && aPair->fClassFirst && aPair->fClassSecond && aPair->fClassFirst->TryGetPrimaryGlyph(first) &&
      aPair->fClassSecond->TryGetPrimaryGlyph(second))
    SetGlyphs(first, second);
  else
    SetGlyphs(nullptr, nullptr);
  ForceRepaint();
}

void TActiveGPOSPairData::SetGlyphs(TGlyphContainer* aFirst, TGlyphContainer* aSecond) {
  // Two pairs can share their primary glyphs while their values differ. The glyph flags are then
  // left alone, but the values, snapshot and basic state are still refreshed.
  if (aFirst == fGlyphFirst && aSecond == fGlyphSecond) {
    // The same glyphs of another pair: that pair's values.
    RebuildSide(true);
    RebuildSide(false);
    ResetSnapshot();
    fRecalcIsBasic = true;
    return;
  }
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcGlyphLeft).Include(TPairDataChange::pdcGlyphRight);
  fGlyphFirst = aFirst;
  fGlyphSecond = aSecond;
  RebuildSide(true);
  RebuildSide(false);
  ResetSnapshot();
  fRecalcIsBasic = true;
  ForceRepaint();
}

// Replaces only the displayed glyph; the pair and its values stay, so the basic state needs no
// recalculation.
void TActiveGPOSPairData::SetGlyphLeft(TGlyphContainer* aGlyph) {
  if (aGlyph == GlyphLeft()) return;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcGlyphLeft);
  // Left to right the left glyph is the first one, right to left the second. The same choice
  // selects the side to rebuild.
  const bool first = !RightToLeft();
  (first ? fGlyphFirst : fGlyphSecond) = aGlyph;
  RebuildSide(first);
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSPairData::SetGlyphRight(TGlyphContainer* aGlyph) {
  if (aGlyph == GlyphRight()) return;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcGlyphRight);
  // The mirror of SetGlyphLeft: the right glyph is the first one only when the lookup runs right
  // to left.
  const bool first = RightToLeft();
  (first ? fGlyphFirst : fGlyphSecond) = aGlyph;
  RebuildSide(first);
  ResetSnapshot();
  ForceRepaint();
}

// Rebuilds the outline and value of one stored side; aFirst means first or second in the pair, not
// left or right. The old instances go first, so an early return leaves the side empty and not
// stale.
void TActiveGPOSPairData::RebuildSide(bool aFirst) {
  std::unique_ptr<TLayerInstance>& outline = aFirst ? fLayerInstanceFirst : fLayerInstanceSecond;
  std::unique_ptr<TGPOSLayerInstance>& value = aFirst ? fGPOSLayerInstanceFirst : fGPOSLayerInstanceSecond;
  outline.reset();
  value.reset();
  // Either glyph missing empties the side, even if its own glyph is set.
  if (!fGlyphFirst || !fGlyphSecond) return;
  outline = ActiveOutlineInstance(aFirst ? fGlyphFirst : fGlyphSecond, Layer());
  // A value instance exists only while a pair is selected; SetValueCoord relies on this when it
  // uses fPair unchecked.
  if (fPair) value = ActiveValueInstance(aFirst ? fPair->fLayersFirst.get() : fPair->fLayersSecond.get(), Layer());
}

void TActiveGPOSPairData::ResetSnapshot() {
  auto value = [](const std::unique_ptr<TGPOSLayerInstance>& aInstance) {
    return aInstance && aInstance->fLayer ? &aInstance->fLayer->fValue : nullptr;
  };
  TOTGPOSValue* first = value(fGPOSLayerInstanceFirst);
  TOTGPOSValue* second = value(fGPOSLayerInstanceSecond);
  // A snapshot is taken only from two existing values, so the two copies come from the same
  // moment.
  if (!first || !second) return;
  if (!fResetFirst) fResetFirst = std::make_unique<TOTGPOSValue>();
  if (!fResetSecond) fResetSecond = std::make_unique<TOTGPOSValue>();
  fResetFirst->Assign(*first);
  fResetSecond->Assign(*second);
}

// The base call must come first, because RebuildSide reads the new layer through Layer(). The
// snapshot is then retaken, so a reset goes back to the values found at this layer.
void TActiveGPOSPairData::UpdateTuple(TBaseLayer* aLayer) {
  TActiveData::UpdateTuple(aLayer);
  RebuildSide(true);
  RebuildSide(false);
  ResetSnapshot();
}

TBaseGlyphLayer* TActiveGPOSPairData::LayerLeft() const {
  const auto& instance = RightToLeft() ? fLayerInstanceSecond : fLayerInstanceFirst;
  return instance ? &instance->Layer() : nullptr;
}

TBaseGlyphLayer* TActiveGPOSPairData::LayerRight() const {
  const auto& instance = RightToLeft() ? fLayerInstanceFirst : fLayerInstanceSecond;
  return instance ? &instance->Layer() : nullptr;
}

// Null when the side has no instance or the instance has no layer. The pointer leads into the
// instance, so a later RebuildSide makes it invalid; fetch it again after a change.
TOTGPOSValue* TActiveGPOSPairData::ValueLeft() const {
  const auto& instance = RightToLeft() ? fGPOSLayerInstanceSecond : fGPOSLayerInstanceFirst;
  return instance && instance->fLayer ? &instance->fLayer->fValue : nullptr;
}

TOTGPOSValue* TActiveGPOSPairData::ValueRight() const {
  const auto& instance = RightToLeft() ? fGPOSLayerInstanceFirst : fGPOSLayerInstanceSecond;
  return instance && instance->fLayer ? &instance->fLayer->fValue : nullptr;
}

bool TActiveGPOSPairData::IsMasterLeft() const {
  TBaseLayer* layer = Layer();
  return layer && layer->IsMaster();
}

// Recomputes only when marked stale. The loop stops at the first pair that is not basic, and an
// empty subtable counts as basic.
bool TActiveGPOSPairData::IsBasic() {
  if (fRecalcIsBasic) {
    fRecalcIsBasic = false;
    fIsBasic = true;
    const bool rtl = RightToLeft();
    for (int i = 0; i < ItemCount() && fIsBasic; ++i) fIsBasic = Item(i)->IsBasic(rtl);
  }
  return fIsBasic;
}

void TActiveGPOSPairData::ForceMaster(bool aFirst) {
  TBaseLayer* layer = Layer();
  if (!fPair || !layer || !layer->IsMaster()) return;
  TGPOSValueLayers& layers = aFirst ? *fPair->fLayersFirst : *fPair->fLayersSecond;
  // A master that already has its own value is left as it is, which avoids a needless rebuild.
  if (layers.FindByLayer(&layer->AsMaster())) return;
  layers.ForceMaster(&layer->AsMaster(), true);
  // The instance was built before the master had its own entry; rebuilding makes the following
  // write go to the new one.
  RebuildSide(aFirst);
}

void TActiveGPOSPairData::SetValueCoord(bool aFirst, int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                                        int16_t aYPlacement) {
  // The master gets its own value even when the numbers stay.
  ForceMaster(aFirst);
  // Bound only after ForceMaster, which may have replaced the instance.
  const auto& instance = aFirst ? fGPOSLayerInstanceFirst : fGPOSLayerInstanceSecond;
  if (!ActiveStoreValue(instance && instance->fLayer ? &instance->fLayer->fValue : nullptr, aXAdvance, aYAdvance,
                  aXPlacement, aYPlacement))
    return;
  // A basic subtable stays basic while the selected pair does; a write to a
  // subtable that was not may have made it one.
  if (!fRecalcIsBasic) {
    if (fIsBasic)
      fIsBasic = fPair->IsBasic(RightToLeft());
    else
      fRecalcIsBasic = true;
  }
  // Translates the stored side to the displayed one. The first side left to right gives true !=
  // false, so the left value; right to left it gives true != true, so the right value.
  fRequiredAdditionalUpdatesUI.Include(aFirst != RightToLeft() ? TPairDataChange::pdcValueLeft
                                                               : TPairDataChange::pdcValueRight);
  // The value was written through a pointer, past the pair list, so the list has to be told of the
  // change.
  if (TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub)) sub->fItems->Changed();
  ForceRepaint();
}

void TActiveGPOSPairData::SetValueLeftCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                                            int16_t aYPlacement) {
  SetValueCoord(!RightToLeft(), aXAdvance, aYAdvance, aXPlacement, aYPlacement);
}

void TActiveGPOSPairData::SetValueRightCoord(int16_t aXAdvance, int16_t aYAdvance, int16_t aXPlacement,
                                             int16_t aYPlacement) {
  SetValueCoord(RightToLeft(), aXAdvance, aYAdvance, aXPlacement, aYPlacement);
}

// Uses the ordinary setters, so a master gets its own zero values and the usual flags are recorded
// for both sides.
void TActiveGPOSPairData::ClearValues() {
  SetValueLeftCoord(0, 0, 0, 0);
  SetValueRightCoord(0, 0, 0, 0);
}

void TActiveGPOSPairData::ResetValues() {
  TOTGPOSValue* left = ValueLeft();
  TOTGPOSValue* right = ValueRight();
  // Needs both live values and both copies; with one missing, neither side is touched.
  if (!left || !right || !fResetFirst || !fResetSecond) return;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcValueLeft).Include(TPairDataChange::pdcValueRight);
  // The snapshot is stored by first and second, so the displayed sides are mapped back before
  // copying. Right to left, the right value is the first.
  TOTGPOSValue* first = RightToLeft() ? right : left;
  TOTGPOSValue* second = RightToLeft() ? left : right;
  first->Assign(*fResetFirst);
  second->Assign(*fResetSecond);
  fRecalcIsBasic = true;
  if (TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub)) sub->fItems->Changed();
  ForceRepaint();
}

void TActiveGPOSPairData::AddPair(std::unique_ptr<TGPOSPair> aPair) {
  TGPOSPairLookupSub* sub = SubTable();
  if (!sub || !aPair) return;
  TGPOSPair* added = sub->fItems->Add(std::move(aPair));
  sub->SortItems();
  // The pair is selected by pointer, since sorting may have moved it to another index. SetPair
  // also leads to the basic state being marked for recalculation.
  SetPair(added);
  ForceRebuildPairListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSPairData::DeletePair() {
  TGPOSPairLookupSub* sub = SubTable();
  if (!sub || !fPair) return;
  const int index = sub->fItems->IndexOf(fPair);
  // A selected pair that is not in this subtable is left alone, and nothing is flagged.
  if (index < 0) return;
  // Cleared before the deletion, so no pointer to the deleted pair remains and SetPair accepts the
  // replacement even if it equals null's predecessor in address.
  fPair = nullptr;
  sub->fItems->Delete(index);
  const int count = sub->fItems->Count();
  // The same index now holds the following pair. Deleting index 0 of 3 selects the new index 0;
  // deleting index 2 of 3 leaves 2 pairs, so min(2, 1) selects index 1.
  SetPair(count == 0 ? nullptr : (*sub->fItems)[std::min(index, count - 1)]);
  // With the subtable empty, SetPair(nullptr) returned early because fPair was already null, so
  // the glyphs must be cleared here.
  if (!fPair) SetGlyphs(nullptr, nullptr);
  fRecalcIsBasic = true;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairCombos);
  ForceRebuildPairListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSPairData::SelectionDelete() {
  TGPOSPairLookupSub* sub = SubTable();
  if (!sub) return;
  // Dropped up front, whether or not the selected pair is among those being deleted.
  fPair = nullptr;
  // Copied as const base pointers, so the address of each pair can be compared with them directly.
  std::vector<const TAbstractFeatureSetObject*> doomed(fSelection.begin(), fSelection.end());
  sub->fItems->DeleteIf([&](const TGPOSPair& aPair) {
    return std::find(doomed.begin(), doomed.end(), &aPair) != doomed.end();
  });
  // The deleted pairs are gone, so their pointers must leave the selection as well.
  fSelection.clear();
  SetPair(nullptr);
  // SetPair(nullptr) does nothing while fPair is null; this call is what clears the glyphs and
  // their instances.
  SetGlyphs(nullptr, nullptr);
  fRecalcIsBasic = true;
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcRebuildPairCombos);
  ForceRebuildPairListBox();
  ForceInvalidateTree();
  ForceRepaint();
}

// Example: glyphs named A and V give "/A/V". The order is the stored one, first then second,
// whatever the direction.
std::string TActiveGPOSPairData::SelectionToPreviewText() {
  return fGlyphFirst && fGlyphSecond ? "/" + fGlyphFirst->Name() + "/" + fGlyphSecond->Name() : std::string();
}

bool TActiveGPOSPairData::MasterHasData(int aColumn, const TFontMaster* aMaster) const {
  if (!fPair || aColumn < 0 || aColumn > 1) return false;
  // Right to left shows the second glyph first.
  const bool rtl = (Flags() & cLookupFlagRightToLeft) != 0;
  // Column 0 is the left side. Left to right it gives true != false, so the first values; right to
  // left it gives true != true, so the second.
  const bool first = (aColumn == 0) != rtl;
  return ActiveValuesHaveMaster(first ? fPair->fLayersFirst.get() : fPair->fLayersSecond.get(), aMaster);
}

// Both sides are handled together, and the instances are rebuilt even without a pair or master.
// The reset snapshot is not retaken.
void TActiveGPOSPairData::AddLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcValueLeft).Include(TPairDataChange::pdcValueRight);
  if (fPair && aMaster) {
    fPair->fLayersFirst->ForceMaster(aMaster, true);
    fPair->fLayersSecond->ForceMaster(aMaster, true);
  }
  RebuildSide(true);
  RebuildSide(false);
  ForceRepaint();
}

void TActiveGPOSPairData::DeleteLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TPairDataChange::pdcValueLeft).Include(TPairDataChange::pdcValueRight);
  if (fPair && aMaster) {
    fPair->fLayersFirst->DeleteMaster(aMaster);
    fPair->fLayersSecond->DeleteMaster(aMaster);
  }
  // The old instances may refer to the values just removed, so both sides are rebuilt before
  // anything reads them.
  RebuildSide(true);
  RebuildSide(false);
  ForceRepaint();
}

}  // namespace vf
