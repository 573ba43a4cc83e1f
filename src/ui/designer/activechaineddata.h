// The chained context page's state: the selected rule of the bound context
// subtable and the selected entry of each of its seven lists (the rule's
// backtrack, input, lookahead and lookup references, the subtable's three
// include lists). Every index is -1 for "none". A rule keeps its backtrack
// nearest to the input first, the reverse of reading order: the backtrack
// selection is a stored position, SelectedBackTrackReversed the row the page
// shows it at. Each operation changes the subtable in place and records what
// the page must rebuild. Plain C++ (no widgets).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enumset.h"
#include "ui/designer/activedata.h"

namespace vf {

class TAbstractContextBaseLookupSub;
class TContextSubstTableList;

enum class TChainedContextDataChange : uint8_t { ccdcUpdateRefCounters, ccdcRebuildListBoxes };
using TChainedContextDataChanges = TSet<TChainedContextDataChange>;

class TActiveChainedContextData : public TActiveData {
public:
  using TActiveData::TActiveData;
  std::string ClassName() const override { return "TActiveChainedContextData"; }
  void Init() override;
  void ClearChanges() override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  // "/" and the primary glyph's name of each class of the selected rule, the
  // backtrack in reading order, then the input and the lookahead.
  std::string SelectionToPreviewText() override;

  TChainedContextDataChanges fRequiredAdditionalUpdatesUI;
  int fSelectedRuleIndex = -1;
  int fSelectedBackTrack = -1;
  int fSelectedBackTrackExcl = -1;
  int fSelectedInput = -1;
  int fSelectedInputExcl = -1;
  int fSelectedLookAhead = -1;
  int fSelectedLookAheadExcl = -1;
  int fSelectedSubstTable = -1;

  TChainedContextDataChanges RequiredAdditionalUpdatesUI() const { return fRequiredAdditionalUpdatesUI; }
  // The bound context subtable (nil without one).
  TAbstractContextBaseLookupSub* SubTable() const;
  int RuleCount() const;
  TContextRule* SelectedRule() const;
  int SelectedRuleIndex() const { return fSelectedRuleIndex; }
  // The selected rule's lists (nil without a rule).
  TGlyphClassReferenceList* BackTrack() const;
  TGlyphClassReferenceList* Input() const;
  TGlyphClassReferenceList* LookAhead() const;
  TContextSubstTableList* SubstTables() const;
  // The subtable's include lists (nil without a subtable).
  TGlyphClassReferenceList* BackTrackExcl() const;
  TGlyphClassReferenceList* InputExcl() const;
  TGlyphClassReferenceList* LookAheadExcl() const;

  // Selects the rule and the first entry of each non-empty list.
  void SetSelectedRuleIndex(int aIndex);
  int SelectedBackTrack() const { return fSelectedBackTrack; }
  // The selected backtrack entry as a row in reading order (-1: none).
  int SelectedBackTrackReversed() const;
  void SetSelectedBackTrackReversed(int aRow);
  // The selected reference's sequence index (-1 without one).
  int Sequence() const;
  void SetSequence(int aSequence);
  void ForceRebuildListBoxes() { fRequiredAdditionalUpdatesUI.Include(TChainedContextDataChange::ccdcRebuildListBoxes); }

  // The list operations. An Add selects what it added; a Delete removes the
  // selected entry; a Move moves the entry one place and selects it there.
  void AddBackTrack(TGlyphClass* aClass);
  void DeleteBackTrack();
  // One place in reading order: up is one stored place further from the input.
  void MoveSelectedBacktrack(bool aMoveUp);
  void AddInput(TGlyphClass* aClass);
  void DeleteInput();
  void MoveInput(int aIndex, bool aMoveUp);
  void AddLookAhead(TGlyphClass* aClass);
  void DeleteLookAhead();
  void MoveLookahead(int aIndex, bool aMoveUp);
  void AddBackTrackExcl(TGlyphClass* aClass);
  void DeleteBackTrackExcl();
  void AddInputExcl(TGlyphClass* aClass);
  void DeleteInputExcl();
  void AddLookAheadExcl(TGlyphClass* aClass);
  void DeleteLookAheadExcl();
  // A reference with sequence index 0.
  void AddSubstTable(TAbstractFeatureSetLookup* aLookup);
  void DeleteSubstTable();
  void MoveSubst(int aIndex, bool aMoveUp);

private:
  void ClearSelections();
  void AddClass(TGlyphClassReferenceList* aList, TGlyphClass* aClass, int& aSelected);
  void DeleteClass(TGlyphClassReferenceList* aList, int& aSelected);
  void MoveClass(TGlyphClassReferenceList* aList, int aIndex, bool aMoveUp, int& aSelected);
};

}  // namespace vf
