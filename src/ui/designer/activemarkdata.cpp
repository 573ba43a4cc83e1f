/*
 * Keeps the selection behind an editor page for mark and cursive attachment and applies its edits
 * to classes, pairings and anchors. A choice runs downward: a class setter picks the primary
 * glyph, the glyph setter rebuilds that side, and the rebuild fetches an outline and an anchor
 * instance at the page's layer. The anchor class follows from the right-hand class, so choosing
 * that class rebuilds both sides. The value pointers refer into the anchor instances, so a side is
 * rebuilt after its stored anchors or layers are replaced. Changes gather in
 * fRequiredAdditionalUpdatesUI until ClearChanges empties it.
 */
#include "ui/designer/activemarkdata.h"

#include <algorithm>

#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The position of the glyph in the class's own glyph list (-1: not there).
int OwnIndex(const TGlyphClass* aClass, const TGlyphContainer* aGlyph) {
  // A null class or glyph counts as not found, so the stepping code can treat it like a glyph
  // outside the list.
  if (!aClass || !aGlyph) return -1;
  for (int i = 0; i < aClass->Count(); ++i)
    if (aClass->Glyph(i) == aGlyph) return i;
  return -1;
}

TGlyphContainer* LastGlyph(const TGlyphClass* aClass) {
  return aClass && aClass->Count() > 0 ? aClass->Glyph(aClass->Count() - 1) : nullptr;
}

TGlyphContainer* PrimaryGlyph(const TGlyphClass* aClass) {
  TGlyphContainer* glyph = nullptr;
  if (aClass) aClass->TryGetPrimaryGlyph(glyph);
  return glyph;
}

}  // namespace

TActiveGPOSMarkData::TActiveGPOSMarkData(TBaseLayer* aLayer) : TActiveData(aLayer) {}
TActiveGPOSMarkData::~TActiveGPOSMarkData() = default;

void TActiveGPOSMarkData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

// The cast gives null for a subtable of another kind as well as for none, so one null check is
// enough before fBases or fMarks is used.
TGPOSXXXLookupSub* TActiveGPOSMarkData::SubTable() const {
  return fLookup ? dynamic_cast<TGPOSXXXLookupSub*>(fLookupSub) : nullptr;
}

TGlyphClassReferenceList* TActiveGPOSMarkData::FirstClasses() const {
  TGPOSXXXLookupSub* sub = SubTable();
  return sub ? sub->fBases.get() : nullptr;
}

TGlyphClassReferenceList* TActiveGPOSMarkData::SecondClasses() const {
  TGPOSXXXLookupSub* sub = SubTable();
  return sub ? sub->fMarks.get() : nullptr;
}

bool TActiveGPOSMarkData::IsLigature() const {
  return fLookup && fLookup->GetLookupKind() == TLookupKind::lkMarkToLigature;
}

// Follows lookup, feature set and layout font; a missing link gives null, on which the callers
// leave the anchors alone.
TGlyphAnchors* TActiveGPOSMarkData::Anchors() const {
  TOpenTypeFeatureSet* set = fLookup ? fLookup->fFeatureSet : nullptr;
  return set && set->fLayoutFont ? set->fLayoutFont->GlyphAnchors() : nullptr;
}

bool TActiveGPOSMarkData::IsMasterLayer() const {
  TBaseLayer* layer = Layer();
  return layer && layer->IsMaster();
}

// An instance that owns its layer holds a computed one, and an edit there would be lost at the
// next rebuild.
bool TActiveGPOSMarkData::IsOwnLayerLeft() const { return fInstanceAnchorLeft && !fInstanceAnchorLeft->OwnsLayer(); }
bool TActiveGPOSMarkData::IsOwnLayerRight() const {
  return fInstanceAnchorRight && !fInstanceAnchorRight->OwnsLayer();
}

TBaseGlyphLayer* TActiveGPOSMarkData::LayerLeft() const {
  return fInstanceOutlineLeft ? &fInstanceOutlineLeft->Layer() : nullptr;
}

TBaseGlyphLayer* TActiveGPOSMarkData::LayerRight() const {
  return fInstanceOutlineRight ? &fInstanceOutlineRight->Layer() : nullptr;
}

// Starts the page over for the current subtable. The old selection is emptied before the first
// classes are chosen, because the glyph setters return early on an equal glyph and would leave its
// anchors unbuilt.
void TActiveGPOSMarkData::Init() {
  TActiveData::Init();
  using C = TMarkDataChange;
  // The group and glyph flags are not in this set; the setters called below raise them when they
  // select something.
  fRequiredAdditionalUpdatesUI.Include(C::mdcRebuildMarkListBox)
      .Include(C::mdcRebuildAnchorCombo)
      .Include(C::mdcAnchor)
      .Include(C::mdcRebuildMarkComboLeft)
      .Include(C::mdcRebuildMarkComboRight)
      .Include(C::mdcRebuildComponentIndex)
      .Include(C::mdcValueLeft)
      .Include(C::mdcValueRight);
  if (!fAnchorClasses && fLookup && fLookup->fFeatureSet) fAnchorClasses = &fLookup->fFeatureSet->AnchorClasses();
  TGPOSXXXLookupSub* sub = SubTable();
  fAnchorClass = nullptr;
  fPairs = nullptr;
  fIsCursive = false;
  // Mark subtables bring their own pairings; another TGPOSXXXLookupSub is taken as cursive and
  // works with the single entry/exit class.
  if (auto* mark = dynamic_cast<TGPOSMarkToXXXLookupSub*>(sub)) {
    fPairs = mark->fPairs.get();
  } else if (sub) {
    fIsCursive = true;
    if (fAnchorClasses) fAnchorClass = &fAnchorClasses->EntryExitClass();
  }
  fGlyphLeft = fGlyphRight = nullptr;
  fGroupLeft = fGroupRight = nullptr;
  // Cleared along with the instances below, since the values point into them.
  fValueLeft = fValueRight = nullptr;
  fInstanceAnchorLeft.reset();
  fInstanceAnchorRight.reset();
  fInstanceOutlineLeft.reset();
  fInstanceOutlineRight.reset();
  fComponentCount = 0;
  fComponentIndex = 0;
  if (!sub) return;
  // In a mark subtable the anchor class is still null here, so the left side gets a glyph but no
  // anchor yet. SetGroupRight then finds the anchor class and rebuilds the left side as well.
  if (sub->fBases->Count() > 0) SetGroupLeft(sub->fBases->Items(0));
  if (sub->fMarks->Count() > 0) SetGroupRight(sub->fMarks->Items(0));
}

// Both sides are rebuilt because the anchor class decides which anchor each of them shows. No
// snapshot is taken here; SetGroupRight and ChangeAnchor see to that after the call.
void TActiveGPOSMarkData::SetAnchorClass(TAnchorClass* aClass) {
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcAnchor);
  fAnchorClass = aClass;
  RebuildLeft();
  RebuildRight();
  ForceRepaint();
}

void TActiveGPOSMarkData::SetGlyphLeft(TGlyphContainer* aGlyph) {
  if (aGlyph == fGlyphLeft) return;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcGlyphLeft).Include(TMarkDataChange::mdcRebuildComponentIndex);
  fGlyphLeft = aGlyph;
  // The old index belonged to the previous glyph. It must be reset before RebuildLeft, which looks
  // the anchor up by it.
  fComponentIndex = 0;
  RebuildLeft();
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSMarkData::SetGlyphRight(TGlyphContainer* aGlyph) {
  if (aGlyph == fGlyphRight) return;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcGlyphRight);
  fGlyphRight = aGlyph;
  RebuildRight();
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSMarkData::SetGroupLeft(TGlyphClass* aClass) {
  if (aClass != fGroupLeft) {
    fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcGroupLeft).Include(TMarkDataChange::mdcRebuildMarkComboLeft);
    fGroupLeft = aClass;
  }
  // Runs for an unchanged class too, so choosing the class again brings back its primary glyph.
  SetGlyphLeft(PrimaryGlyph(aClass));
}

void TActiveGPOSMarkData::SetGroupRight(TGlyphClass* aClass) {
  if (aClass != fGroupRight) {
    fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcGroupRight)
        .Include(TMarkDataChange::mdcRebuildMarkComboRight);
    fGroupRight = aClass;
  }
  if (TGlyphContainer* primary = PrimaryGlyph(aClass)) {
    // With the old glyph forgotten, SetAnchorClass skips the right side, and SetGlyphRight cannot
    // return early when the new class has the same primary glyph.
    fGlyphRight = nullptr;
    TAnchorClass* anchor = nullptr;
    if (fIsCursive)
      anchor = fAnchorClasses ? &fAnchorClasses->EntryExitClass() : nullptr;
    else if (fPairs)
      anchor = fPairs->FindAnchor(aClass);
    SetAnchorClass(anchor);
    SetGlyphRight(primary);
  } else {
    // Without a right glyph there is no anchor class, so the left side loses its shown anchor too.
    SetAnchorClass(nullptr);
    SetGlyphRight(nullptr);
  }
}

void TActiveGPOSMarkData::SetComponentIndex(int aIndex) {
  if (aIndex == fComponentIndex) return;
  fComponentIndex = std::max(0, aIndex);
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueLeft);
  RebuildLeft();
  ResetSnapshot();
  ForceRepaint();
}

// The old instances and value go before the checks, so a missing glyph, anchor class or store
// leaves the side empty instead of showing the previous anchor.
void TActiveGPOSMarkData::RebuildLeft() {
  fInstanceOutlineLeft.reset();
  fInstanceAnchorLeft.reset();
  fValueLeft = nullptr;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueLeft);
  TGlyphAnchors* anchors = Anchors();
  if (!fGlyphLeft || !fAnchorClass || !anchors) return;
  fComponentCount = 1;
  // Only a ligature glyph in a mark to ligature lookup can have more than one component: a count
  // of 3 gives 3, while a count of 0 still gives 1.
  if (IsLigature() && anchors->Font().UsedOpenTypeType(*fGlyphLeft) == TGlyphOpenTypeType::gotLigature)
    fComponentCount = std::max(1, anchors->Font().LigatureComponentCountUsed(*fGlyphLeft));
  fInstanceOutlineLeft = ActiveOutlineInstance(fGlyphLeft, Layer());
  // False asks for the base or exit anchor; RebuildRight passes true for the mark or entry anchor.
  fInstanceAnchorLeft = anchors->InstanceNeededEx(fGlyphLeft, fAnchorClass, false, Layer());
  if (fInstanceAnchorLeft) fValueLeft = fInstanceAnchorLeft->Anchors().FindAnchor(fComponentIndex);
}

void TActiveGPOSMarkData::RebuildRight() {
  fInstanceOutlineRight.reset();
  fInstanceAnchorRight.reset();
  fValueRight = nullptr;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueRight);
  TGlyphAnchors* anchors = Anchors();
  if (!fGlyphRight || !fAnchorClass || !anchors) return;
  fInstanceOutlineRight = ActiveOutlineInstance(fGlyphRight, Layer());
  fInstanceAnchorRight = anchors->InstanceNeededEx(fGlyphRight, fAnchorClass, true, Layer());
  // The second glyph has no components, so its anchor is at index 0.
  if (fInstanceAnchorRight) fValueRight = fInstanceAnchorRight->Anchors().FindAnchor(0);
}

// Copies both anchors so that ResetValues can bring them back. SetValueCoord does not call this,
// so a reset undoes a whole run of coordinate edits and not just the last one.
void TActiveGPOSMarkData::ResetSnapshot() {
  if (!fValueLeft || !fValueRight) return;
  if (!fResetLeft) fResetLeft = std::make_unique<TOTGPOSAnchor>();
  if (!fResetRight) fResetRight = std::make_unique<TOTGPOSAnchor>();
  fResetLeft->Assign(*fValueLeft);
  fResetRight->Assign(*fValueRight);
}

void TActiveGPOSMarkData::ResetValues() {
  if (!fValueLeft || !fValueRight || !fResetLeft || !fResetRight) return;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueLeft).Include(TMarkDataChange::mdcValueRight);
  fValueLeft->Assign(*fResetLeft);
  fValueRight->Assign(*fResetRight);
  ForceRepaint();
}

// The base call comes first because the rebuilds read Layer(). Classes, glyphs and component stay
// selected; when both anchors exist, the snapshot is replaced by their coordinates at the new
// layer.
void TActiveGPOSMarkData::UpdateTuple(TBaseLayer* aLayer) {
  TActiveData::UpdateTuple(aLayer);
  RebuildLeft();
  RebuildRight();
  ResetSnapshot();
}

// Writes to the master's stored anchor and does not touch fValueLeft or fValueRight, so callers
// rebuild the side afterwards. Off a master it does nothing.
void TActiveGPOSMarkData::ForceAnchorAt(bool aLeft, TGlyphContainer* aGlyph, int16_t aX, int16_t aY) {
  TGlyphAnchors* anchors = Anchors();
  if (!anchors || !aGlyph || !fAnchorClass || !IsMasterLayer()) return;
  TOTGPOSAnchor& anchor = anchors->ForceAnchor(aGlyph, fAnchorClass, !aLeft, aLeft ? fComponentIndex : 0,
                                               &Layer()->AsMaster());
  anchor.fIsNULL = false;
  anchor.fXCoord = aX;
  anchor.fYCoord = aY;
}

// An anchor in a stored layer is changed in place and its value pointer stays good. Otherwise the
// master's anchor is forced, and the rebuild makes the value pointer refer to it.
void TActiveGPOSMarkData::SetValueCoord(bool aLeft, int16_t aX, int16_t aY) {
  if (!(aLeft ? fInstanceAnchorLeft : fInstanceAnchorRight)) return;
  TOTGPOSAnchor* value = aLeft ? fValueLeft : fValueRight;
  const TMarkDataChange change = aLeft ? TMarkDataChange::mdcValueLeft : TMarkDataChange::mdcValueRight;
  if (value && (aLeft ? IsOwnLayerLeft() : IsOwnLayerRight())) {
    // Equal coordinates return before a flag is raised, so HasChanges stays as it was.
    if (value->SameCoord(aX, aY)) return;
    value->fIsNULL = false;
    value->fXCoord = aX;
    value->fYCoord = aY;
  } else {
    // No anchor yet, or an interpolated one: the master gets its own.
    if (!IsMasterLayer()) return;
    ForceAnchorAt(aLeft, aLeft ? fGlyphLeft : fGlyphRight, aX, aY);
    aLeft ? RebuildLeft() : RebuildRight();
  }
  fRequiredAdditionalUpdatesUI.Include(change);
  ForceRepaint();
}

void TActiveGPOSMarkData::SetValueLeftCoord(int16_t aX, int16_t aY) { SetValueCoord(true, aX, aY); }
void TActiveGPOSMarkData::SetValueRightCoord(int16_t aX, int16_t aY) { SetValueCoord(false, aX, aY); }

// Moves both anchors to 0, 0 by the usual way of writing, so off a master an interpolated anchor
// stays as it is. AnchorAsNull sets the null flag instead.
void TActiveGPOSMarkData::ClearValues() {
  SetValueLeftCoord(0, 0);
  SetValueRightCoord(0, 0);
}

// Works only on an anchor in a stored layer. The coordinates stay in the anchor, and a later write
// of different ones clears the flag again.
void TActiveGPOSMarkData::AnchorAsNull(bool aLeft) {
  TOTGPOSAnchor* value = aLeft ? fValueLeft : fValueRight;
  if (!value || !(aLeft ? IsOwnLayerLeft() : IsOwnLayerRight())) return;
  value->fIsNULL = true;
  aLeft ? RebuildLeft() : RebuildRight();
  fRequiredAdditionalUpdatesUI.Include(aLeft ? TMarkDataChange::mdcValueLeft : TMarkDataChange::mdcValueRight);
  ForceRepaint();
}

void TActiveGPOSMarkData::AnchorFirstAsNull() { AnchorAsNull(true); }
void TActiveGPOSMarkData::AnchorSecondAsNull() { AnchorAsNull(false); }

// On the left only the chosen component is written: with component index 1, the anchors at index 0
// stay as they are. The shown anchor may be interpolated; the glyphs still get anchors stored at
// the master.
void TActiveGPOSMarkData::Same(bool aLeft) {
  TOTGPOSAnchor* value = aLeft ? fValueLeft : fValueRight;
  TGlyphClass* group = aLeft ? fGroupLeft : fGroupRight;
  if (!IsMasterLayer() || !value || !value->Exists() || !group) return;
  // Taken by value before the loop, which writes to the store that the value may point into.
  const int16_t x = value->fXCoord, y = value->fYCoord;
  for (int i = 0; i < group->Count(); ++i) ForceAnchorAt(aLeft, group->Glyph(i), x, y);
  aLeft ? RebuildLeft() : RebuildRight();
  ResetSnapshot();
  fRequiredAdditionalUpdatesUI.Include(aLeft ? TMarkDataChange::mdcValueLeft : TMarkDataChange::mdcValueRight);
  ForceRepaint();
}

void TActiveGPOSMarkData::SameFirst() { Same(true); }
void TActiveGPOSMarkData::SameSecond() { Same(false); }

// The pairing is stored before the page switches to the class, so that selecting the mark class
// again later finds the same anchor class. Cursive subtables have a fixed one, hence the early
// return.
void TActiveGPOSMarkData::ChangeAnchor(TAnchorClass* aClass) {
  if (fIsCursive) return;
  if (fPairs && fGroupRight && !fPairs->UpdateAnchor(fGroupRight, aClass)) fPairs->ForceAnchor(fGroupRight, aClass);
  SetAnchorClass(aClass);
  ResetSnapshot();
  ForceInvalidateTree();
}

// Goes back to the anchor class stored in the pairing, without writing to the pairs.
void TActiveGPOSMarkData::ReinitAnchor() {
  if (fIsCursive || !fPairs || !fGroupRight) return;
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildAnchorCombo);
  SetAnchorClass(fPairs->FindAnchor(fGroupRight));
}

// --- stepping

void TActiveGPOSMarkData::SelectNext() {
  // With first classes {a, b} and second classes {m, n} and {o}, the steps run a-m, a-n, a-o, b-m,
  // b-n, b-o, provided the primary glyph of each class is its first.
  TGlyphClassReferenceList* first = FirstClasses();
  TGlyphClassReferenceList* second = SecondClasses();
  if (!first || !second || !fGroupLeft || !fGroupRight) return;
  const int left = first->IndexOf(fGroupLeft), right = second->IndexOf(fGroupRight);
  if (left < 0 || right < 0) return;
  // A glyph outside the class's own list gives -1, so the next step goes to place 0.
  const int glyphRight = OwnIndex(fGroupRight, fGlyphRight);
  if (glyphRight + 1 < fGroupRight->Count()) {
    SetGlyphRight(fGroupRight->Glyph(glyphRight + 1));
  } else if (right + 1 < second->Count()) {
    SetGroupRight(second->Items(right + 1));
  } else {
    const int glyphLeft = OwnIndex(fGroupLeft, fGlyphLeft);
    if (glyphLeft + 1 < fGroupLeft->Count()) {
      SetGlyphLeft(fGroupLeft->Glyph(glyphLeft + 1));
      // This also works when there is just one second class, as SetGroupRight selects the primary
      // glyph anew even for an unchanged class.
      SetGroupRight(second->Items(0));
    } else if (left + 1 < first->Count()) {
      SetGroupLeft(first->Items(left + 1));
      SetGroupRight(second->Items(0));
    }
  }
}

void TActiveGPOSMarkData::SelectPrevious() {
  TGlyphClassReferenceList* first = FirstClasses();
  TGlyphClassReferenceList* second = SecondClasses();
  if (!first || !second || !fGroupLeft || !fGroupRight) return;
  const int left = first->IndexOf(fGroupLeft), right = second->IndexOf(fGroupRight);
  if (left < 0 || right < 0) return;
  // The list cannot be empty here, since fGroupRight was found in it.
  TGlyphClass* lastRight = second->Items(second->Count() - 1);
  const int glyphRight = OwnIndex(fGroupRight, fGlyphRight);
  if (glyphRight > 0) {
    SetGlyphRight(fGroupRight->Glyph(glyphRight - 1));
  } else if (right > 0) {
    TGlyphClass* previous = second->Items(right - 1);
    SetGroupRight(previous);
    // Must follow SetGroupRight, which selects the primary glyph; stepping back has to land on the
    // last one.
    SetGlyphRight(LastGlyph(previous));
  } else {
    const int glyphLeft = OwnIndex(fGroupLeft, fGlyphLeft);
    if (glyphLeft > 0) {
      SetGlyphLeft(fGroupLeft->Glyph(glyphLeft - 1));
    } else if (left > 0) {
      TGlyphClass* previous = first->Items(left - 1);
      SetGroupLeft(previous);
      SetGlyphLeft(LastGlyph(previous));
    } else {
      // At the very first combination this return keeps the right side from jumping to its last
      // glyph.
      return;
    }
    SetGroupRight(lastRight);
    SetGlyphRight(LastGlyph(lastRight));
  }
}

// --- the lists

void TActiveGPOSMarkData::AddBase(TGlyphClass* aClass) {
  TGlyphClassReferenceList* first = FirstClasses();
  if (!first || !aClass) return;
  first->Add(aClass);
  SetGroupLeft(aClass);
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkListBox);
  ForceInvalidateTree();
}

void TActiveGPOSMarkData::AddMark(TGlyphClass* aClass) {
  TGlyphClassReferenceList* second = SecondClasses();
  if (!second || !aClass) return;
  if (!fAnchorClass && fAnchorClasses) {
    // A mark needs an anchor class: the first there is, else a new one.
    TAnchorClass* anchor = nullptr;
    if (fAnchorClasses->Count() > 0) {
      anchor = &(*fAnchorClasses)[0];
    } else {
      anchor = &fAnchorClasses->CreateUniqueClass();
      fAnchorClasses->RebuildIds();
    }
    fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildAnchorCombo).Include(TMarkDataChange::mdcAnchor);
    fComponentIndex = 0;
    // Set without a rebuild, as SetGroupRight below rebuilds both sides anyway.
    fAnchorClass = anchor;
  }
  second->Add(aClass);
  // The pairing must exist before SetGroupRight, which looks it up to find the anchor class;
  // otherwise the new mark would come up without one.
  if (fPairs) fPairs->ForceAnchor(aClass, fAnchorClass);
  SetGroupRight(aClass);
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkListBox);
  ForceInvalidateTree();
}

void TActiveGPOSMarkData::RemoveClasses(bool aFirst, const std::vector<const TGlyphClass*>& aClasses) {
  TGlyphClassReferenceList* list = aFirst ? FirstClasses() : SecondClasses();
  if (!list) return;
  for (const TGlyphClass* c : aClasses) {
    // One entry goes for each time a class is named, so a mark class listed twice and named once
    // keeps its other entry and its pairing.
    const int index = list->IndexOf(c);
    if (index < 0) continue;
    list->Delete(index);
    // The pairing goes with the last use of the mark class, wherever the
    // pair list keeps it: pairs appended later need not follow the order
    // of the marks.
    if (!aFirst && fPairs && !list->Contains(c))
      fPairs->DeleteIf([c](const TMarkBaseSetAnchorPair& aPair) { return aPair.fMarkClass == c; });
  }
}

void TActiveGPOSMarkData::DeleteBase() {
  TGlyphClassReferenceList* first = FirstClasses();
  if (!first || !fGroupLeft) return;
  const int index = first->IndexOf(fGroupLeft);
  if (index < 0) return;
  RemoveClasses(true, {fGroupLeft});
  // Cleared so that SetGroupLeft sees a change and raises its flags even if the next entry is the
  // same class.
  fGroupLeft = nullptr;
  const int count = first->Count();
  // The selection stays at its place or moves to the new last entry: deleting index 2 of three
  // leaves two, and min(2, 1) selects index 1.
  SetGroupLeft(count == 0 ? nullptr : first->Items(std::min(index, count - 1)));
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkListBox)
      .Include(TMarkDataChange::mdcRebuildMarkComboLeft);
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSMarkData::DeleteMark() {
  TGlyphClassReferenceList* second = SecondClasses();
  if (!second || !fGroupRight) return;
  const int index = second->IndexOf(fGroupRight);
  if (index < 0) return;
  RemoveClasses(false, {fGroupRight});
  fGroupRight = nullptr;
  const int count = second->Count();
  // The neighbour may be paired with another anchor class, so the left anchor can change along
  // with the mark.
  SetGroupRight(count == 0 ? nullptr : second->Items(std::min(index, count - 1)));
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkListBox)
      .Include(TMarkDataChange::mdcRebuildMarkComboRight);
  ForceInvalidateTree();
  ForceRepaint();
}

void TActiveGPOSMarkData::SelectionDelete() {
  if (fSelectionPart == TSelectionPart::spNone || !SubTable()) return;
  std::vector<const TGlyphClass*> classes;
  // Selected objects that are not glyph classes are passed over.
  for (TAbstractFeatureSetObject* item : fSelection)
    if (auto* c = dynamic_cast<TGlyphClass*>(item)) classes.push_back(c);
  const bool first = fSelectionPart == TSelectionPart::spBase;
  RemoveClasses(first, classes);
  fSelection.clear();
  if (first) {
    // As the class is already null, the SetGroupLeft call only empties the glyph side and raises
    // no group flag; the combo flag is therefore raised separately.
    fGroupLeft = nullptr;
    SetGroupLeft(nullptr);
    fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkComboLeft);
  } else {
    fGroupRight = nullptr;
    // This clears the anchor class too, so the left anchor is not shown again until an anchor
    // class is set.
    SetGroupRight(nullptr);
    fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkComboRight);
  }
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcRebuildMarkListBox);
  ForceInvalidateTree();
  ForceRepaint();
}

// --- layers

void TActiveGPOSMarkData::AddLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueLeft).Include(TMarkDataChange::mdcValueRight);
  TGlyphAnchors* anchors = Anchors();
  if (anchors && aMaster && fAnchorClass) {
    // Anchor sets are looked up and not made: a glyph without one for this anchor class gets no
    // layer.
    if (TVarAnchorSet* set = fGlyphLeft ? anchors->FindAnchorSet(fGlyphLeft, fAnchorClass, false) : nullptr)
      set->Layers().ForceMaster(aMaster, true).Anchors().ForceAnchor(fComponentIndex);
    if (TVarAnchorSet* set = fGlyphRight ? anchors->FindAnchorSet(fGlyphRight, fAnchorClass, true) : nullptr)
      set->Layers().ForceMaster(aMaster, true).Anchors().ForceAnchor(0);
  }
  RebuildLeft();
  RebuildRight();
  ResetSnapshot();
  ForceRepaint();
}

void TActiveGPOSMarkData::DeleteLayer(TFontMaster* aMaster) {
  fRequiredAdditionalUpdatesUI.Include(TMarkDataChange::mdcValueLeft).Include(TMarkDataChange::mdcValueRight);
  TGlyphAnchors* anchors = Anchors();
  if (anchors && aMaster && fAnchorClass) {
    if (TVarAnchorSet* set = fGlyphLeft ? anchors->FindAnchorSet(fGlyphLeft, fAnchorClass, false) : nullptr)
      set->Layers().DeleteMaster(aMaster);
    if (TVarAnchorSet* set = fGlyphRight ? anchors->FindAnchorSet(fGlyphRight, fAnchorClass, true) : nullptr)
      set->Layers().DeleteMaster(aMaster);
  }
  // Has to follow the deletion, because the instances and values may still refer to the deleted
  // layer.
  RebuildLeft();
  RebuildRight();
  ResetSnapshot();
  ForceRepaint();
}

// Column 0 stands for the left glyph and column 1 for the right one; other columns give false.
bool TActiveGPOSMarkData::MasterHasData(int aColumn, const TFontMaster* aMaster) const {
  TGlyphAnchors* anchors = Anchors();
  TGlyphContainer* glyph = aColumn == 0 ? fGlyphLeft : aColumn == 1 ? fGlyphRight : nullptr;
  if (!anchors || !glyph || !fAnchorClass || !aMaster) return false;
  TVarAnchorSet* set = anchors->FindAnchorSet(glyph, fAnchorClass, aColumn == 1);
  TVarAnchorLayerPrimary* layer = set ? set->Layers().FindByMaster(aMaster) : nullptr;
  // A layer alone is not enough: it must also contain an existing anchor.
  return layer && layer->Anchors().ContainsExistingAnchors();
}

// Glyphs named A and acute give "/A/acute"; with either one missing the text is empty.
std::string TActiveGPOSMarkData::SelectionToPreviewText() {
  return fGlyphLeft && fGlyphRight ? "/" + fGlyphLeft->Name() + "/" + fGlyphRight->Name() : std::string();
}

}  // namespace vf
