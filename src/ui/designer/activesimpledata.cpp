/*
 * Keeps the selection of a simple substitution subtable and the flags that tell the page what to
 * rebuild; no control is touched here. Edits go into the subtable's item list, which is sorted
 * again after an addition or a change of classes, and then raise flags. Selecting an item puts the
 * primary glyphs of its first input and output classes in focus and marks the pair list stale, so
 * that the next SingleSubsList call builds it. The selected item belongs to the subtable, so the
 * delete methods drop the pointer before the item is freed.
 */
#include "ui/designer/activesimpledata.h"

#include <algorithm>

#include "font/glyphcontainer.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

TGlyphContainer* PrimaryGlyphOf(const TGlyphClass* aClass) {
  TGlyphContainer* glyph = nullptr;
  return aClass && aClass->TryGetPrimaryGlyph(glyph) ? glyph : nullptr;
}

namespace {

// The count is tested first because an empty list has no entry 0; a null entry is caught by
// PrimaryGlyphOf.
TGlyphContainer* FirstPrimaryGlyph(const TGlyphClassReferenceList& aList) {
  return aList.Count() > 0 ? PrimaryGlyphOf(aList.Items(0)) : nullptr;
}

}  // namespace

TActiveGSUBSimpleData::TActiveGSUBSimpleData(TBaseLayer* aLayer) : TActiveData(aLayer) {}
TActiveGSUBSimpleData::~TActiveGSUBSimpleData() = default;

// Gives null both without a lookup and for a subtable of another kind, so callers need one test
// for the two cases.
TAbstractGSUBSimpleLookupSub* TActiveGSUBSimpleData::SubTable() const {
  return fLookup ? dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fLookupSub) : nullptr;
}

int TActiveGSUBSimpleData::ItemCount() const {
  TAbstractGSUBSimpleLookupSub* sub = SubTable();
  return sub ? sub->Items().Count() : 0;
}

TGSUBSimpleItem* TActiveGSUBSimpleData::Item(int aIndex) const {
  TAbstractGSUBSimpleLookupSub* sub = SubTable();
  return sub && sub->Items().ValidIndex(aIndex) ? sub->Items()[aIndex] : nullptr;
}

// Any other lookup kind is folded into 0, so a caller can compare with one kind's number or test
// for 0.
int TActiveGSUBSimpleData::LookupType() const {
  if (!fLookup) return 0;
  const TLookupKind kind = fLookup->GetLookupKind();
  switch (kind) {
    case TLookupKind::lkSingleSubstitution:
    case TLookupKind::lkMultipleSubstitution:
    case TLookupKind::lkAlternate:
    case TLookupKind::lkLigature: return static_cast<int>(kind);
    default: return 0;
  }
}

void TActiveGSUBSimpleData::Init() {
  TActiveData::Init();
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcRebuildListBox)
      .Include(TSubSingleDataChange::dcRebuildPairCombos);
  fSingleSubsList.clear();
  fValidSingleSubsList = false;
  // Cleared before the selection below because SetSelectedItem returns at once for the item
  // already selected, and its glyphs and flags would then not be set. In an empty subtable all
  // three pointers stay null.
  fSelectedItem = nullptr;
  fGlyphInput = fGlyphOutput = nullptr;
  if (ItemCount() > 0) SetSelectedItem(Item(0));
}

void TActiveGSUBSimpleData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

void TActiveGSUBSimpleData::SetFlags(uint16_t aValue) {
  TActiveData::SetFlags(aValue);
  // No item is added or moved here, so the list box is flagged for a repaint and not for a
  // rebuild.
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcRepaintListBox)
      .Include(TSubSingleDataChange::dcRebuildPairCombos);
}

void TActiveGSUBSimpleData::SetSelectedItem(TGSUBSimpleItem* aItem) {
  // Selecting the same item again does nothing, so after a change to its classes InputChanged or
  // OutputChanged has to be called to renew the pairs.
  if (aItem == fSelectedItem) return;
  fSelectedItem = aItem;
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcSelectedItem)
      .Include(TSubSingleDataChange::dcRebuildPairCombos);
  InvalidateSingleSubsList();
  // An item must have both class lists; an empty one gives a null glyph.
  SetGlyphInput(aItem ? FirstPrimaryGlyph(*aItem->fInput) : nullptr);
  SetGlyphOutput(aItem ? FirstPrimaryGlyph(*aItem->fOutput) : nullptr);
}

// SetSelectedItem(nullptr) cannot replace this: the delete methods have already cleared
// fSelectedItem, so it would return early and leave the deleted item's glyphs in focus.
void TActiveGSUBSimpleData::SelectNoItem() {
  fSelectedItem = nullptr;
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcSelectedItem)
      .Include(TSubSingleDataChange::dcRebuildPairCombos);
  InvalidateSingleSubsList();
  SetGlyphInput(nullptr);
  SetGlyphOutput(nullptr);
}

void TActiveGSUBSimpleData::SetGlyphInput(TGlyphContainer* aGlyph) {
  fGlyphInput = aGlyph;
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcGlyphInput);
}

void TActiveGSUBSimpleData::SetGlyphOutput(TGlyphContainer* aGlyph) {
  fGlyphOutput = aGlyph;
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcGlyphOutput);
}

const std::vector<TFlatListItem>& TActiveGSUBSimpleData::SingleSubsList() {
  if (!fValidSingleSubsList) BuildSingleSubsList();
  return fSingleSubsList;
}

void TActiveGSUBSimpleData::BuildSingleSubsList() {
  // Set before the early returns, so that an empty result also counts as built and is not worked
  // out again at each call.
  fValidSingleSubsList = true;
  fSingleSubsList.clear();
  if (!fSelectedItem || fSelectedItem->fInput->Count() == 0 || fSelectedItem->fOutput->Count() == 0 ||
      LookupType() != static_cast<int>(TLookupKind::lkSingleSubstitution))
    return;
  const TGlyphClass* input = fSelectedItem->fInput->Items(0);
  const TGlyphClass* output = fSelectedItem->fOutput->Items(0);
  if (!input || !output) return;
  const int n = input->Count();
  const int m = output->Count();
  // Three input glyphs and one output glyph give three pairs, all with that output.
  if (n > 1 && m == 1) {
    for (int k = 0; k < n; ++k) fSingleSubsList.push_back({input->Glyph(k), output->Glyph(0)});
    return;
  }
  // Otherwise the shorter class sets the length: five inputs and three outputs give three pairs,
  // one input and three outputs give one.
  for (int k = 0; k < std::min(n, m); ++k) fSingleSubsList.push_back({input->Glyph(k), output->Glyph(k)});
}

void TActiveGSUBSimpleData::AddItem(std::unique_ptr<TGSUBSimpleItem> aItem) {
  TAbstractGSUBSimpleLookupSub* sub = SubTable();
  if (!sub || !aItem) return;
  // The pointer is kept rather than an index because SortItems can move the new item to another
  // place.
  TGSUBSimpleItem* added = sub->Items().Add(std::move(aItem));
  sub->SortItems();
  SetSelectedItem(added);
  ForceRebuildListBox();
  ForceInvalidateTree();
}

void TActiveGSUBSimpleData::DeleteSelectedItem() {
  TAbstractGSUBSimpleLookupSub* sub = SubTable();
  if (!sub || !fSelectedItem) return;
  const int index = sub->Items().IndexOf(fSelectedItem);
  if (index < 0) return;
  // The item goes: nothing may point at it once it is freed.
  fSelectedItem = nullptr;
  sub->Items().Delete(index);
  const int count = sub->Items().Count();
  // Deleting index 2 of five items selects the new index 2; deleting index 4 leaves four items,
  // and min(4, 3) selects the new last one.
  TGSUBSimpleItem* next = count == 0 ? nullptr : sub->Items()[std::min(index, count - 1)];
  if (next)
    SetSelectedItem(next);
  else
    SelectNoItem();
  ForceRebuildListBox();
  ForceInvalidateTree();
}

void TActiveGSUBSimpleData::SelectionDelete() {
  TAbstractGSUBSimpleLookupSub* sub = SubTable();
  if (!sub) return;
  // Used for comparison by address, so a selected object that is not an item of this subtable
  // matches nothing.
  std::vector<const TAbstractFeatureSetObject*> doomed(fSelection.begin(), fSelection.end());
  fSelectedItem = nullptr;
  sub->Items().DeleteIf([&](const TGSUBSimpleItem& aItem) {
    return std::find(doomed.begin(), doomed.end(), &aItem) != doomed.end();
  });
  // The selection may still point at items just freed, so it is emptied before the flags ask the
  // page to rebuild.
  fSelection.clear();
  SelectNoItem();
  ForceRebuildListBox();
  ForceInvalidateTree();
}

void TActiveGSUBSimpleData::InputChanged() {
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcGlyphInput);
  // The edit may have changed the item's place in the order. The selection is a pointer and needs
  // no correction after the sort.
  if (TAbstractGSUBSimpleLookupSub* sub = SubTable()) sub->SortItems();
  ForceRebuildSelectedItem();
}

void TActiveGSUBSimpleData::OutputChanged() {
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcGlyphOutput);
  if (TAbstractGSUBSimpleLookupSub* sub = SubTable()) sub->SortItems();
  ForceRebuildSelectedItem();
}

void TActiveGSUBSimpleData::ForceRebuildSelectedItem() {
  fRequiredAdditionalUpdatesUI.Include(TSubSingleDataChange::dcRebuildPairCombos);
  InvalidateSingleSubsList();
  ForceInvalidateTree();
  ForceRebuildListBox();
  ForceRepaint();
}

std::string TActiveGSUBSimpleData::SelectionToPreviewText() {
  if (!fSelectedItem) return {};
  const int type = LookupType();
  const TGlyphClassReferenceList& input = *fSelectedItem->fInput;
  std::string text;
  auto add = [&](const TGlyphClass* aClass) {
    if (TGlyphContainer* glyph = PrimaryGlyphOf(aClass)) text += "/" + glyph->Name();
  };
  // A ligature with the components f and i gives "/f/i"; a single substitution with a as its first
  // primary glyph gives "/a". Classes without a primary glyph add nothing.
  if (type == static_cast<int>(TLookupKind::lkLigature)) {
    for (int i = 0; i < input.Count(); ++i) add(input.Items(i));
  } else if (type != 0 && input.Count() > 0) {
    add(input.Items(0));
  }
  return text;
}

}  // namespace vf
