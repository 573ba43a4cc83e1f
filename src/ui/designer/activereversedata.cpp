/*
 * Edits the rule of a reverse chaining substitution subtable: its backtrack classes, its lookahead
 * classes and its substitution lookups. Each list has a selected index, with -1 for none, which
 * the add, delete and move methods keep on the entry concerned. They check list and index first,
 * change the list, then move the selection and ask for the list boxes to be rebuilt. Backtrack
 * classes are stored from the input outwards, so their display order is the reverse of the stored
 * one.
 */
#include "ui/designer/activereversedata.h"

#include "font/glyphcontainer.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "ui/designer/activesimpledata.h"

namespace vf {

namespace {

// Deletes the selected entry of a list; the selection stays at its place,
// or moves to the new last entry when the last one went (-1 when empty).
template <class List>
void DeleteSelectedEntry(List& aList, int& aSelected) {
  if (!aList.ValidIndex(aSelected)) return;
  aList.Delete(aSelected);
  // With three entries and index 2 selected, two remain and the selection becomes 1; deleting a
  // sole entry gives 0 - 1 = -1.
  if (aSelected >= aList.Count()) aSelected = aList.Count() - 1;
}

// Moves entry aFrom of a class list to aTo.
void MoveClass(TGlyphClassReferenceList& aList, int aFrom, int aTo) {
  // Fetched before the deletion, after which the index means another entry. aTo counts in the
  // shortened list: moving 0 to 1 in a, b, c leaves b, c and then gives b, a, c.
  TGlyphClass* moved = aList.Items(aFrom);
  aList.Delete(aFrom);
  aList.Insert(aTo, moved);
}

}  // namespace

TGSUBRevChainingContextLookupSub* TActiveGSUBReverseData::SubTable() const {
  return fLookup ? dynamic_cast<TGSUBRevChainingContextLookupSub*>(fLookupSub) : nullptr;
}

TGlyphClassReferenceList* TActiveGSUBReverseData::BackTrack() const {
  TGSUBRevChainingContextLookupSub* sub = SubTable();
  return sub && sub->fRule ? &sub->fRule->fBackTrack : nullptr;
}

TGlyphClassReferenceList* TActiveGSUBReverseData::LookAhead() const {
  TGSUBRevChainingContextLookupSub* sub = SubTable();
  return sub && sub->fRule ? &sub->fRule->fLookAhead : nullptr;
}

TContextSubstTableList* TActiveGSUBReverseData::SubstTables() const {
  TGSUBRevChainingContextLookupSub* sub = SubTable();
  return sub && sub->fRule ? &sub->fRule->fSubstTables : nullptr;
}

void TActiveGSUBReverseData::Init() {
  TActiveData::Init();
  ForceRebuildListBoxes();
  // Cleared before the subtable check, so without a subtable no index from an earlier one remains.
  fSelectedBackTrack = fSelectedLookAhead = fSelectedSubstTable = -1;
  if (!SubTable()) return;
  if (BackTrack()->Count() > 0) fSelectedBackTrack = 0;
  if (LookAhead()->Count() > 0) fSelectedLookAhead = 0;
  if (SubstTables()->Count() > 0) fSelectedSubstTable = 0;
}

void TActiveGSUBReverseData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

int TActiveGSUBReverseData::SelectedBackTrackReversed() const {
  TGlyphClassReferenceList* list = BackTrack();
  if (fSelectedBackTrack < 0 || !list) return -1;
  // The same formula turns a stored index into a displayed one and back: of four entries, stored 0
  // is displayed as 3, and 3 becomes 0 again.
  return list->Count() - fSelectedBackTrack - 1;
}

void TActiveGSUBReverseData::SetSelectedBackTrackReversed(int aValue) {
  TGlyphClassReferenceList* list = BackTrack();
  fSelectedBackTrack = aValue < 0 || !list ? -1 : list->Count() - aValue - 1;
}

void TActiveGSUBReverseData::AddBackTrack(TGlyphClass* aClass) {
  TGlyphClassReferenceList* list = BackTrack();
  if (!list || !aClass) return;
  // Stored place 0 is next to the input, so the new class becomes the last of the backtrack in
  // reading order.
  list->Insert(0, aClass);
  fSelectedBackTrack = 0;
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::DeleteBackTrack() {
  TGlyphClassReferenceList* list = BackTrack();
  // Checked here as well as in DeleteSelectedEntry, so that no update is requested when nothing is
  // deleted.
  if (!list || !list->ValidIndex(fSelectedBackTrack)) return;
  DeleteSelectedEntry(*list, fSelectedBackTrack);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::MoveSelectedBacktrack(bool aMoveUp) {
  TGlyphClassReferenceList* list = BackTrack();
  if (!list || !list->ValidIndex(fSelectedBackTrack)) return;
  // Up in reading order is further from the input: a higher stored place.
  const int to = fSelectedBackTrack + (aMoveUp ? 1 : -1);
  // In a list of three, moving up from stored index 0 gives 1, which is displayed one place
  // higher, at 1 instead of 2. From stored index 2 there is no place further up, and nothing
  // happens.
  if (!list->ValidIndex(to)) return;
  MoveClass(*list, fSelectedBackTrack, to);
  fSelectedBackTrack = to;
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::AddLookAhead(TGlyphClass* aClass) {
  TGlyphClassReferenceList* list = LookAhead();
  if (!list || !aClass) return;
  // Lookahead is stored in reading order, so a class added at the end is the furthest from the
  // input.
  fSelectedLookAhead = list->Add(aClass);
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::DeleteLookAhead() {
  TGlyphClassReferenceList* list = LookAhead();
  if (!list || !list->ValidIndex(fSelectedLookAhead)) return;
  DeleteSelectedEntry(*list, fSelectedLookAhead);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::MoveLookahead(int aIndex, bool aMoveUp) {
  TGlyphClassReferenceList* list = LookAhead();
  const int to = aIndex + (aMoveUp ? -1 : 1);
  // Moving the first entry up gives -1 and moving the last one down gives Count(); both are
  // refused here.
  if (!list || !list->ValidIndex(aIndex) || !list->ValidIndex(to)) return;
  MoveClass(*list, aIndex, to);
  fSelectedLookAhead = to;
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::AddSubstTable(TAbstractFeatureSetLookup* aLookup) {
  TContextSubstTableList* list = SubstTables();
  if (!list || !aLookup) return;
  list->Add(aLookup, 0);
  fSelectedSubstTable = list->Count() - 1;
  // Adding or deleting an entry changes which lookups the rule refers to, so the counters need an
  // update; MoveSubst only reorders them and does not ask for it.
  fRequiredAdditionalUpdatesUI.Include(TRevChainedContextDataChange::rccdcUpdateRefCounters);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::DeleteSubstTable() {
  TContextSubstTableList* list = SubstTables();
  if (!list || !list->ValidIndex(fSelectedSubstTable)) return;
  DeleteSelectedEntry(*list, fSelectedSubstTable);
  fRequiredAdditionalUpdatesUI.Include(TRevChainedContextDataChange::rccdcUpdateRefCounters);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveGSUBReverseData::MoveSubst(int aIndex, bool aMoveUp) {
  TContextSubstTableList* list = SubstTables();
  const int to = aIndex + (aMoveUp ? -1 : 1);
  if (!list || !list->ValidIndex(aIndex) || !list->ValidIndex(to)) return;
  list->Move(aIndex, to);
  fSelectedSubstTable = to;
  ForceRebuildListBoxes();
}

// Builds a sample text in reading order from one glyph per class. Stored backtrack b, a with input
// c and lookahead d gives "/a/b/c/d". A class without a primary glyph adds nothing.
std::string TActiveGSUBReverseData::SelectionToPreviewText() {
  TGSUBRevChainingContextLookupSub* sub = SubTable();
  if (!sub || !sub->fRule) return {};
  const TContextRule& rule = *sub->fRule;
  std::string text;
  auto add = [&](const TGlyphClass* aClass) {
    if (TGlyphContainer* glyph = PrimaryGlyphOf(aClass)) text += "/" + glyph->Name();
  };
  // Runs backwards because the class furthest from the input is stored last but read first.
  for (int i = rule.fBackTrack.Count() - 1; i >= 0; --i) add(rule.fBackTrack.Items(i));
  if (rule.fSubstTables.Count() > 0) {
    TAbstractFeatureSetLookup* lookup = rule.fSubstTables[0]->fTable;
    // The input glyph comes from the first item of the first substitution lookup. If that is not a
    // single substitution or has no items, the text holds the context glyphs alone.
    if (lookup && lookup->GetLookupKind() == TLookupKind::lkSingleSubstitution && lookup->SubTables().Count() > 0) {
      auto* single = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().First());
      if (single && single->Items().Count() > 0 && single->Items()[0]->fInput->Count() > 0)
        add(single->Items()[0]->fInput->Items(0));
    }
  }
  for (int i = 0; i < rule.fLookAhead.Count(); ++i) add(rule.fLookAhead.Items(i));
  return text;
}

}  // namespace vf
