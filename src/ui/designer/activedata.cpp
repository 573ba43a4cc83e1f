#include "ui/designer/activedata.h"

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
#include "variation/layerinstance.h"

namespace vf {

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

uint16_t ApplyLookupFlagBoxes(uint16_t aFlags, uint16_t aBoxes, bool aHasFilterClass) {
  constexpr uint16_t boxes = cLookupFlagRightToLeft | cLookupFlagIgnoreBaseGlyphs | cLookupFlagIgnoreLigatures |
                             cLookupFlagIgnoreMarks;
  uint16_t flags = static_cast<uint16_t>((aFlags & ~(boxes | cLookupFlagUseMarkFilteringSet)) | (aBoxes & boxes));
  if (aHasFilterClass) flags |= cLookupFlagUseMarkFilteringSet;
  return flags;
}

// --- TActiveData

TActiveData::TActiveData(TBaseLayer* aLayer) : fBaseLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  fBaseLayerInstance->SetLayer(aLayer);
}

TActiveData::~TActiveData() = default;

TBaseLayer* TActiveData::Layer() const { return fBaseLayerInstance->Layer(); }

uint16_t TActiveData::Flags() const { return fLookup ? fLookup->Flags() : 0; }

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

void TActiveData::SetLookup(TAbstractFeatureSetLookup* aLookup) {
  fLookup = aLookup;
  Invalidate();
}

void TActiveData::Invalidate() {
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcRebuildSubTableList);
  fLookupSub = fLookup && fLookup->SubTables().Count() > 0 ? fLookup->SubTables().First() : nullptr;
  Init();
}

void TActiveData::SetSubTable(TAbstractFeatureSetLookup* aLookup, TAbstractFeatureSetLookupSub* aSub) {
  fLookup = aLookup;
  fLookupSub = aSub;
  Init();
}

void TActiveData::SetLookupSub(TAbstractFeatureSetLookupSub* aSub) {
  fLookupSub = aSub;
  Init();
}

void TActiveData::ClearLookupSub() {
  if (fLookupSub) fLookupSub->Clear();
  Init();
}

void TActiveData::Init() {
  fRequiredUpdatesUI.Include(TCommonDataChange::cdcRepaintEditArea)
      .Include(TCommonDataChange::cdcInvalidateTree)
      .Include(TCommonDataChange::cdcFlags)
      .Include(TCommonDataChange::cdcRebuildFilterClass);
  fSelection.clear();
}

void TActiveData::UpdateTuple(TBaseLayer* aLayer) { fBaseLayerInstance->SetLayer(aLayer); }

// --- single adjustment

namespace {

TGPOSSingleLookupSub* ActiveSingleSub(TAbstractFeatureSetLookupSub* aSub) {
  return dynamic_cast<TGPOSSingleLookupSub*>(aSub);
}
TGPOSPairLookupSub* ActivePairSub(TAbstractFeatureSetLookupSub* aSub) {
  return dynamic_cast<TGPOSPairLookupSub*>(aSub);
}

// The master's own layer of a value list (a master without one shows none).
bool ActiveValuesHaveMaster(const TGPOSValueLayers* aLayers, const TFontMaster* aMaster) {
  return aLayers && aMaster && aLayers->FindByLayer(aMaster) != nullptr;
}

}  // namespace

int TActiveGPOSSingleData::ItemCount() const {
  TGPOSSingleLookupSub* sub = ActiveSingleSub(fLookupSub);
  return sub ? sub->Items().Count() : 0;
}

TGPOSSingle* TActiveGPOSSingleData::Item(int aIndex) const {
  TGPOSSingleLookupSub* sub = ActiveSingleSub(fLookupSub);
  return sub && sub->Items().ValidIndex(aIndex) ? sub->Items()[aIndex] : nullptr;
}

void TActiveGPOSSingleData::Init() {
  TActiveData::Init();
  fSingle = Item(0);
}

bool TActiveGPOSSingleData::MasterHasData(int aColumn, const TFontMaster* aMaster) const {
  return aColumn == 0 && fSingle && ActiveValuesHaveMaster(fSingle->fLayers.get(), aMaster);
}

void TActiveGPOSSingleData::AddLayer(TFontMaster* aMaster) {
  if (!fSingle || !aMaster) return;
  fSingle->fLayers->ForceMaster(aMaster, true);
  ForceRepaint();
}

void TActiveGPOSSingleData::DeleteLayer(TFontMaster* aMaster) {
  if (!fSingle || !aMaster) return;
  fSingle->fLayers->DeleteMaster(aMaster);
  ForceRepaint();
}

// --- pair adjustment

int TActiveGPOSPairData::ItemCount() const {
  TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub);
  return sub ? sub->fItems->Count() : 0;
}

TGPOSPair* TActiveGPOSPairData::Item(int aIndex) const {
  TGPOSPairLookupSub* sub = ActivePairSub(fLookupSub);
  return sub && sub->fItems->ValidIndex(aIndex) ? (*sub->fItems)[aIndex] : nullptr;
}

void TActiveGPOSPairData::Init() {
  TActiveData::Init();
  fPair = Item(0);
}

bool TActiveGPOSPairData::MasterHasData(int aColumn, const TFontMaster* aMaster) const {
  if (!fPair || aColumn < 0 || aColumn > 1) return false;
  // Right to left shows the second glyph first.
  const bool rtl = (Flags() & cLookupFlagRightToLeft) != 0;
  const bool first = (aColumn == 0) != rtl;
  return ActiveValuesHaveMaster(first ? fPair->fLayersFirst.get() : fPair->fLayersSecond.get(), aMaster);
}

void TActiveGPOSPairData::AddLayer(TFontMaster* aMaster) {
  if (!fPair || !aMaster) return;
  fPair->fLayersFirst->ForceMaster(aMaster, true);
  fPair->fLayersSecond->ForceMaster(aMaster, true);
  ForceRepaint();
}

void TActiveGPOSPairData::DeleteLayer(TFontMaster* aMaster) {
  if (!fPair || !aMaster) return;
  fPair->fLayersFirst->DeleteMaster(aMaster);
  fPair->fLayersSecond->DeleteMaster(aMaster);
  ForceRepaint();
}

// --- mark and cursive attachment

TGlyphClassReferenceList* TActiveGPOSMarkData::FirstClasses() const {
  auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(fLookupSub);
  return sub ? sub->fBases.get() : nullptr;
}

TGlyphClassReferenceList* TActiveGPOSMarkData::SecondClasses() const {
  auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(fLookupSub);
  return sub ? sub->fMarks.get() : nullptr;
}

void TActiveGPOSMarkData::Init() {
  TActiveData::Init();
  TGlyphClassReferenceList* first = FirstClasses();
  TGlyphClassReferenceList* second = SecondClasses();
  fFirstClass = first && first->Count() > 0 ? first->Items(0) : nullptr;
  fSecondClass = second && second->Count() > 0 ? second->Items(0) : nullptr;
}

// --- chained context

int TActiveChainedContextData::RuleCount() const {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(fLookupSub);
  return sub ? sub->fRules.Count() : 0;
}

TContextRule* TActiveChainedContextData::Rule() const {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(fLookupSub);
  return sub && sub->fRules.ValidIndex(fRuleIndex) ? sub->fRules[fRuleIndex] : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::List(TContextList aList) const {
  auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(fLookupSub);
  if (!sub) return nullptr;
  TContextRule* rule = Rule();
  switch (aList) {
    case TContextList::clBacktrack: return rule ? &rule->fBackTrack : nullptr;
    case TContextList::clInput: return rule ? &rule->fInput : nullptr;
    case TContextList::clLookahead: return rule ? &rule->fLookAhead : nullptr;
    case TContextList::clBacktrackExcl: return &sub->fBackTrackExcl;
    case TContextList::clInputExcl: return &sub->fInputExcl;
    case TContextList::clLookaheadExcl: return &sub->fLookAheadExcl;
  }
  return nullptr;
}

void TActiveChainedContextData::Init() {
  TActiveData::Init();
  fRuleIndex = RuleCount() > 0 ? 0 : -1;
}

// --- simple substitution

int TActiveGSUBSimpleData::ItemCount() const {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fLookupSub);
  return sub ? sub->Items().Count() : 0;
}

TGSUBSimpleItem* TActiveGSUBSimpleData::Item(int aIndex) const {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fLookupSub);
  return sub && sub->Items().ValidIndex(aIndex) ? sub->Items()[aIndex] : nullptr;
}

void TActiveGSUBSimpleData::Init() {
  TActiveData::Init();
  fItem = Item(0);
}

// --- reverse chaining

TGlyphClassReferenceList* TActiveGSUBReverseData::Backtrack() const {
  auto* sub = dynamic_cast<TGSUBRevChainingContextLookupSub*>(fLookupSub);
  return sub && sub->fRule ? &sub->fRule->fBackTrack : nullptr;
}

TGlyphClassReferenceList* TActiveGSUBReverseData::Lookahead() const {
  auto* sub = dynamic_cast<TGSUBRevChainingContextLookupSub*>(fLookupSub);
  return sub && sub->fRule ? &sub->fRule->fLookAhead : nullptr;
}

}  // namespace vf
