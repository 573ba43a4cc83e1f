/*
 * Tracks what is selected in a contextual lookup's sub-table and turns editing commands into
 * changes of its lists. Each access starts at SubTable; the rule's own lists are then reached
 * through SelectedRule, and a null on the way makes a command do nothing. Selections are plain
 * indexes with -1 for none, so each command that changes a list also corrects its index, then asks
 * for the list boxes, and where needed the tree, to be refreshed. The backtrack is stored from the
 * input outwards, the reverse of reading order, and has its own conversions for that.
 */
#include "ui/designer/activechaineddata.h"

#include "font/glyphcontainer.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"

namespace vf {

namespace {

// The entry at aIndex one place towards the front (aMoveUp) or the back;
// the new place, or -1 when it cannot move.
template <class TList>
int MoveChainEntry(TList& aList, int aIndex, bool aMoveUp) {
  const int target = aMoveUp ? aIndex - 1 : aIndex + 1;
  // Both places are checked before anything is removed, so moving the first entry up (target -1)
  // or the last one down leaves the list untouched.
  if (!aList.ValidIndex(aIndex) || !aList.ValidIndex(target)) return -1;
  // The same pointer goes back in, so this suits only lists whose Delete leaves the entry itself
  // alive. Moving index 0 of A, B, C down: Delete gives B, C, and Insert at 1 gives B, A, C.
  auto* item = aList[aIndex];
  aList.Delete(aIndex);
  aList.Insert(target, item);
  return target;
}

int FirstIndexOf(int aCount) { return aCount > 0 ? 0 : -1; }

}  // namespace

// Null when no lookup is set, and also when the sub-table is of a kind without context rules,
// which the cast finds out.
TAbstractContextBaseLookupSub* TActiveChainedContextData::SubTable() const {
  return fLookup ? dynamic_cast<TAbstractContextBaseLookupSub*>(fLookupSub) : nullptr;
}

int TActiveChainedContextData::RuleCount() const {
  TAbstractContextBaseLookupSub* sub = SubTable();
  return sub ? sub->fRules.Count() : 0;
}

// The index is checked against the list on each call, so one that lies past the end after rules
// were removed gives null.
TContextRule* TActiveChainedContextData::SelectedRule() const {
  TAbstractContextBaseLookupSub* sub = SubTable();
  return sub && fSelectedRuleIndex >= 0 && sub->fRules.ValidIndex(fSelectedRuleIndex) ? sub->fRules[fSelectedRuleIndex]
                                                                                      : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::BackTrack() const {
  TContextRule* rule = SelectedRule();
  return rule ? &rule->fBackTrack : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::Input() const {
  TContextRule* rule = SelectedRule();
  return rule ? &rule->fInput : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::LookAhead() const {
  TContextRule* rule = SelectedRule();
  return rule ? &rule->fLookAhead : nullptr;
}

TContextSubstTableList* TActiveChainedContextData::SubstTables() const {
  TContextRule* rule = SelectedRule();
  return rule ? &rule->fSubstTables : nullptr;
}

// The three exclusion lists belong to the sub-table, not to a rule: all its rules share them, and
// they can be reached with no rule selected.
TGlyphClassReferenceList* TActiveChainedContextData::BackTrackExcl() const {
  TAbstractContextBaseLookupSub* sub = SubTable();
  return sub ? &sub->fBackTrackExcl : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::InputExcl() const {
  TAbstractContextBaseLookupSub* sub = SubTable();
  return sub ? &sub->fInputExcl : nullptr;
}

TGlyphClassReferenceList* TActiveChainedContextData::LookAheadExcl() const {
  TAbstractContextBaseLookupSub* sub = SubTable();
  return sub ? &sub->fLookAheadExcl : nullptr;
}

void TActiveChainedContextData::Init() {
  TActiveData::Init();
  ForceRebuildListBoxes();
  fSelectedSubstTable = -1;
  // Comes last because it resets the selections and then sets them from the lists of the first
  // rule.
  SetSelectedRuleIndex(RuleCount() > 0 ? 0 : -1);
}

void TActiveChainedContextData::ClearChanges() {
  TActiveData::ClearChanges();
  fRequiredAdditionalUpdatesUI.Clear();
}

void TActiveChainedContextData::ClearSelections() {
  fSelectedBackTrack = fSelectedBackTrackExcl = fSelectedInput = fSelectedInputExcl = -1;
  fSelectedLookAhead = fSelectedLookAheadExcl = fSelectedSubstTable = -1;
}

// Selects a rule and the first entry of each list, or -1 where a list is empty or absent. The
// index is stored first, since BackTrack, Input and the others find their rule through it. A
// negative index clears all selections, those of the exclusion lists too.
void TActiveChainedContextData::SetSelectedRuleIndex(int aIndex) {
  fSelectedRuleIndex = aIndex;
  ClearSelections();
  ForceRebuildListBoxes();
  if (aIndex < 0) return;
  auto count = [](const auto* aList) { return aList ? aList->Count() : 0; };
  fSelectedBackTrack = FirstIndexOf(count(BackTrack()));
  fSelectedBackTrackExcl = FirstIndexOf(count(BackTrackExcl()));
  fSelectedInput = FirstIndexOf(count(Input()));
  fSelectedInputExcl = FirstIndexOf(count(InputExcl()));
  fSelectedLookAhead = FirstIndexOf(count(LookAhead()));
  fSelectedLookAheadExcl = FirstIndexOf(count(LookAheadExcl()));
  fSelectedSubstTable = FirstIndexOf(count(SubstTables()));
}

// Converts the stored index to the row in reading order: with three classes, index 0, the one next
// to the input, is row 2.
int TActiveChainedContextData::SelectedBackTrackReversed() const {
  TGlyphClassReferenceList* list = BackTrack();
  if (!list || fSelectedBackTrack < 0) return -1;
  return list->Count() - fSelectedBackTrack - 1;
}

void TActiveChainedContextData::SetSelectedBackTrackReversed(int aRow) {
  TGlyphClassReferenceList* list = BackTrack();
  // The same formula undoes itself: row 2 of three gives index 0. A row equal to the count gives
  // -1, no selection.
  fSelectedBackTrack = !list || aRow < 0 ? -1 : list->Count() - aRow - 1;
}

// The position stored with the selected lookup reference, or -1 when none is selected.
int TActiveChainedContextData::Sequence() const {
  TContextSubstTableList* refs = SubstTables();
  return refs && refs->ValidIndex(fSelectedSubstTable) ? (*refs)[fSelectedSubstTable]->fSequence : -1;
}

void TActiveChainedContextData::SetSequence(int aSequence) {
  TContextSubstTableList* refs = SubstTables();
  if (!refs || !refs->ValidIndex(fSelectedSubstTable)) return;
  (*refs)[fSelectedSubstTable]->fSequence = aSequence;
}

// Builds a sample text from one glyph per class; a class without a primary glyph is left out, and
// the exclusion lists play no part.
std::string TActiveChainedContextData::SelectionToPreviewText() {
  TContextRule* rule = SelectedRule();
  if (!rule) return {};
  std::string text;
  auto add = [&text](TGlyphClass* aClass) {
    TGlyphContainer* glyph = nullptr;
    if (aClass && aClass->TryGetPrimaryGlyph(glyph) && glyph) text += "/" + glyph->Name();
  };
  // Runs backwards to get reading order: a stored backtrack of b, a with input c and look-ahead d
  // gives "/a/b/c/d".
  for (int i = rule->fBackTrack.Count() - 1; i >= 0; --i) add(rule->fBackTrack[i]);
  for (TGlyphClass* c : rule->fInput) add(c);
  for (TGlyphClass* c : rule->fLookAhead) add(c);
  return text;
}

// --- the class lists

void TActiveChainedContextData::AddClass(TGlyphClassReferenceList* aList, TGlyphClass* aClass, int& aSelected) {
  if (!aList || !aClass) return;
  aSelected = aList->Add(aClass);
  ForceRebuildListBoxes();
}

// aSelected refers to the caller's selection field, which is both the entry to delete and the
// value to correct.
void TActiveChainedContextData::DeleteClass(TGlyphClassReferenceList* aList, int& aSelected) {
  if (!aList || !aList->ValidIndex(aSelected)) return;
  aList->Delete(aSelected);
  // Deleting the last of three entries moves the selection from 2 to 1; deleting the only entry
  // leaves -1.
  if (aSelected >= aList->Count()) aSelected = aList->Count() - 1;
  ForceRebuildListBoxes();
  ForceInvalidateTree();
}

// aIndex need not be the selected entry. After a successful move the selection goes to the moved
// entry; after a refused one it stays.
void TActiveChainedContextData::MoveClass(TGlyphClassReferenceList* aList, int aIndex, bool aMoveUp, int& aSelected) {
  if (!aList) return;
  const int moved = MoveChainEntry(*aList, aIndex, aMoveUp);
  if (moved >= 0) aSelected = moved;
  ForceRebuildListBoxes();
}

void TActiveChainedContextData::AddBackTrack(TGlyphClass* aClass) {
  TGlyphClassReferenceList* list = BackTrack();
  if (!list || !aClass) return;
  // Next to the input: stored first, shown last.
  list->Insert(0, aClass);
  fSelectedBackTrack = 0;
  ForceRebuildListBoxes();
}

void TActiveChainedContextData::DeleteBackTrack() { DeleteClass(BackTrack(), fSelectedBackTrack); }

void TActiveChainedContextData::MoveSelectedBacktrack(bool aMoveUp) {
  // Up in reading order is one stored place further from the input.
  MoveClass(BackTrack(), fSelectedBackTrack, !aMoveUp, fSelectedBackTrack);
}

// Input and look-ahead are stored in reading order, so a new class goes to the end and the
// direction of a move is passed on unchanged, unlike for the backtrack.
void TActiveChainedContextData::AddInput(TGlyphClass* aClass) { AddClass(Input(), aClass, fSelectedInput); }
void TActiveChainedContextData::DeleteInput() { DeleteClass(Input(), fSelectedInput); }
void TActiveChainedContextData::MoveInput(int aIndex, bool aMoveUp) {
  MoveClass(Input(), aIndex, aMoveUp, fSelectedInput);
}

void TActiveChainedContextData::AddLookAhead(TGlyphClass* aClass) {
  AddClass(LookAhead(), aClass, fSelectedLookAhead);
}
void TActiveChainedContextData::DeleteLookAhead() { DeleteClass(LookAhead(), fSelectedLookAhead); }
void TActiveChainedContextData::MoveLookahead(int aIndex, bool aMoveUp) {
  MoveClass(LookAhead(), aIndex, aMoveUp, fSelectedLookAhead);
}

// Appended like the other exclusions, not put at the front as AddBackTrack does.
void TActiveChainedContextData::AddBackTrackExcl(TGlyphClass* aClass) {
  AddClass(BackTrackExcl(), aClass, fSelectedBackTrackExcl);
}
void TActiveChainedContextData::DeleteBackTrackExcl() { DeleteClass(BackTrackExcl(), fSelectedBackTrackExcl); }
void TActiveChainedContextData::AddInputExcl(TGlyphClass* aClass) {
  AddClass(InputExcl(), aClass, fSelectedInputExcl);
}
void TActiveChainedContextData::DeleteInputExcl() { DeleteClass(InputExcl(), fSelectedInputExcl); }
void TActiveChainedContextData::AddLookAheadExcl(TGlyphClass* aClass) {
  AddClass(LookAheadExcl(), aClass, fSelectedLookAheadExcl);
}
void TActiveChainedContextData::DeleteLookAheadExcl() { DeleteClass(LookAheadExcl(), fSelectedLookAheadExcl); }

// --- the lookup references

void TActiveChainedContextData::AddSubstTable(TAbstractFeatureSetLookup* aLookup) {
  TContextSubstTableList* refs = SubstTables();
  if (!refs || !aLookup) return;
  refs->Add(aLookup, 0);
  fSelectedSubstTable = refs->Count() - 1;
  // A reference added or removed changes how often a lookup is used, so this extra update is
  // requested here and in DeleteSubstTable; MoveSubst only reorders and does without it.
  fRequiredAdditionalUpdatesUI.Include(TChainedContextDataChange::ccdcUpdateRefCounters);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveChainedContextData::DeleteSubstTable() {
  TContextSubstTableList* refs = SubstTables();
  if (!refs || !refs->ValidIndex(fSelectedSubstTable)) return;
  refs->Delete(fSelectedSubstTable);
  if (fSelectedSubstTable >= refs->Count()) fSelectedSubstTable = refs->Count() - 1;
  fRequiredAdditionalUpdatesUI.Include(TChainedContextDataChange::ccdcUpdateRefCounters);
  ForceInvalidateTree();
  ForceRebuildListBoxes();
}

void TActiveChainedContextData::MoveSubst(int aIndex, bool aMoveUp) {
  TContextSubstTableList* refs = SubstTables();
  if (!refs) return;
  const int target = aMoveUp ? aIndex - 1 : aIndex + 1;
  if (refs->ValidIndex(aIndex) && refs->ValidIndex(target)) {
    // The list's own Move is used instead of MoveChainEntry, which takes the entry out with Delete
    // and relies on it surviving.
    refs->Move(aIndex, target);
    fSelectedSubstTable = target;
  }
  ForceRebuildListBoxes();
}

}  // namespace vf
