// The editing state of the reverse chaining page. A reverse chaining
// subtable holds one rule: the page edits its backtrack and lookahead classes
// and its references to single substitution lookups (which bring the input
// glyphs and their substitutes). The backtrack is stored nearest to the input
// first and shown in reading order. Plain C++: the page rebuilds its lists
// from the flags.
#pragma once

#include <cstdint>
#include <string>

#include "ui/designer/activedata.h"

namespace vf {

class TContextSubstTableList;
class TGSUBRevChainingContextLookupSub;

enum class TRevChainedContextDataChange : uint8_t { rccdcRebuildListBoxes, rccdcUpdateRefCounters };
using TRevChainedContextDataChanges = TSet<TRevChainedContextDataChange>;

class TActiveGSUBReverseData : public TActiveData {
public:
  using TActiveData::TActiveData;
  std::string ClassName() const override { return "TActiveGSUBReverseData"; }
  // The first entry of each list is selected (the backtrack's next to the
  // input).
  void Init() override;
  void ClearChanges() override;
  bool HasChanges() const override { return TActiveData::HasChanges() || !fRequiredAdditionalUpdatesUI.Empty(); }
  // The backtrack's glyphs in reading order, one input glyph (of the first
  // referenced single substitution's first item) and the lookahead's glyphs,
  // each as "/" and the glyph name.
  std::string SelectionToPreviewText() override;

  TRevChainedContextDataChanges RequiredAdditionalUpdatesUI() const { return fRequiredAdditionalUpdatesUI; }
  TGSUBRevChainingContextLookupSub* SubTable() const;
  // The rule's lists (nil without a reverse chaining subtable).
  TGlyphClassReferenceList* BackTrack() const;
  TGlyphClassReferenceList* LookAhead() const;
  TContextSubstTableList* SubstTables() const;

  // The backtrack selection in reading order; -1 for none.
  int SelectedBackTrackReversed() const;
  void SetSelectedBackTrackReversed(int aValue);
  int SelectedLookAhead() const { return fSelectedLookAhead; }
  void SetSelectedLookAhead(int aValue) { fSelectedLookAhead = aValue; }
  int SelectedSubstTable() const { return fSelectedSubstTable; }
  void SetSelectedSubstTable(int aValue) { fSelectedSubstTable = aValue; }

  void ForceRebuildListBoxes() { fRequiredAdditionalUpdatesUI.Include(TRevChainedContextDataChange::rccdcRebuildListBoxes); }
  // Inserted next to the input (shown last) and selected.
  void AddBackTrack(TGlyphClass* aClass);
  void DeleteBackTrack();
  // One place in reading order; up is one place further from the input.
  void MoveSelectedBacktrack(bool aMoveUp);
  void AddLookAhead(TGlyphClass* aClass);
  void DeleteLookAhead();
  void MoveLookahead(int aIndex, bool aMoveUp);
  // A reference to the lookup at sequence index 0, appended and selected.
  void AddSubstTable(TAbstractFeatureSetLookup* aLookup);
  void DeleteSubstTable();
  void MoveSubst(int aIndex, bool aMoveUp);

  TRevChainedContextDataChanges fRequiredAdditionalUpdatesUI;
  // Positions in the stored lists; -1 for none.
  int fSelectedBackTrack = -1;
  int fSelectedLookAhead = -1;
  int fSelectedSubstTable = -1;
};

}  // namespace vf
