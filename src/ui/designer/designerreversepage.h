// The reverse chaining page of the designer: the one rule's backtrack (shown
// in reading order) and lookahead classes, and its references to single
// substitution lookups, each list with Add, Delete, Move Up and Move Down;
// the reference list's context menu also goes to the referenced lookup or
// opens it in the code editor.
#pragma once

#include <QListWidget>

#include "ui/designer/designerpages.h"

namespace vf {

class TDesignerContextMenu;
class TOpenTypeDesignerFrm;

class TDesignerReversePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerReversePage(TActiveGSUBReverseData& aData, TOpenTypeDesignerFrm& aDesigner, QWidget* aParent);
  void RefreshPage() override;

  // The picker's Add of a class (aBacktrack, else the lookahead).
  void AddClass(bool aBacktrack);
  // The lookup picker: single substitutions the rule does not reference.
  void AddSubstTables();
  void GoToSubstTable();
  void EditSubstTableInCodeEditor();

  QToolBar* tbRevBackTrack;
  QAction* acRevBackTrackAdd;
  QAction* acRevBackTrackDelete;
  QAction* acRevBackTrackMoveUp;
  QAction* acRevBackTrackMoveDown;
  TGlyphListBox* lbRevChainedBackTrack;
  QToolBar* tbRevLookAhead;
  QAction* acRevLookAheadAdd;
  QAction* acRevLookAheadDelete;
  QAction* acRevLookAheadMoveUp;
  QAction* acRevLookAheadMoveDown;
  TGlyphListBox* lbRevChainedLookahead;
  QToolBar* tbRevSubst;
  QAction* acRevSubstAdd;
  QAction* acRevSubstDelete;
  QAction* acRevSubstMoveUp;
  QAction* acRevSubstMoveDown;
  QAction* acRevSubstSelect;
  QAction* acRevCodeEditor;
  QListWidget* lbRevChainSubst;
  TDesignerContextMenu* fContextMenu;

private:
  void RebuildReverseLists();
  void UpdateActions();
  // A list's selected row became the data's selection.
  void ListClicked(QWidget* aList);
  // aEdit inside the designer's update bracket (closed as changed unless
  // aChanged is false).
  void Edit(const std::function<void()>& aEdit, bool aChanged = true);

  TActiveGSUBReverseData& fReverse;
  TOpenTypeDesignerFrm& fDesigner;
  bool fFilling = false;
};

}  // namespace vf
