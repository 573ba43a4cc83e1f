// The chained context page: the rules of a context lookup of either table.
// Tab "Rules" shows the rule chooser, the selected rule's backtrack (in
// reading order), input and lookahead classes and its lookup references with
// their sequence index; tab "Includes" the subtable's three include lists.
// Every list has a toolbar of its actions, and the designer's shared list
// menu shows the actions of the list it opened on. Edits run in the
// designer's update bracket; the page's refresh rebuilds what the data
// object flagged.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>

#include <array>
#include <functional>
#include <vector>

#include "ui/designer/designerpages.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TDesignerContextMenu;
class TActiveChainedContextData;
class TGlyphClass;
class TOpenTypeDesignerFrm;

class TDesignerChainPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerChainPage(TActiveChainedContextData& aData, QWidget* aParent);
  // The page's calls into the designer window.
  void ConnectDesigner(TOpenTypeDesignerFrm& aDesigner);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;

  // Fills the shared list menu with the actions of aList (any list of the
  // page) and returns it; none when the list has no actions.
  QMenu* PrepareContextMenu(QWidget* aList);

  // --- the designer's side (set by ConnectDesigner)
  // aEdit inside the update bracket, closed as changed.
  std::function<void(const std::function<void()>& aEdit)> fEdit;
  // The glyph-or-class picker preselected with aClass; true with the pick.
  std::function<bool(TGlyphClass*& aClass, bool aAllowClass0)> fPickClass;
  std::function<void(TGlyphClass* aClass)> fEditClass;
  std::function<bool(const TGlyphClass* aClass)> fCanEditClass;
  // The lookups chosen in the lookup picker, in list order (none on Cancel).
  std::function<std::vector<TAbstractFeatureSetLookup*>()> fPickLookups;
  std::function<void(TAbstractFeatureSetLookup* aLookup)> fGoToLookup;
  std::function<void(TAbstractFeatureSetLookup* aLookup)> fOpenInCodeEditor;
  std::function<void()> fManageRules;
  // The copy's reference counts again, and the tree repainted.
  std::function<void()> fUpdateReferenceCounters;
  // The lookup table of the bound lookup: 0 GPOS, 1 GSUB, -1 none.
  std::function<int()> fLookupTable;

  // The list actions as the buttons and menus run them.
  void AddClick(int aList);
  void DeleteClick(int aList);
  void MoveClick(int aList, bool aMoveUp);
  void EditClassClick(int aList);
  void AddSubstClick();
  void GoToSubstClick();
  void CodeEditorSubstClick();
  void ManageRulesClick();

  // The six class lists by number.
  enum TChainList { clBack, clInput, clAhead, clBackExcl, clInputExcl, clAheadExcl };

  QTabWidget* pcChainedContext;
  QWidget* tsChainedContextRules;
  QWidget* tsChainedContextIncludes;
  QLabel* lblRules;
  QComboBox* cbChainRules;
  QPushButton* spbManageChainRules;
  TGlyphListBox* lbChainBack;
  TGlyphListBox* lbChainInput;
  TGlyphListBox* lbChainAhead;
  TGlyphListBox* lbChainBackExcl;
  TGlyphListBox* lbChainInputExcl;
  TGlyphListBox* lbChainAheadExcl;
  QLabel* lblChainTables;
  QListWidget* lbChainSubst;
  QLabel* lblSequenceIndex;
  QSpinBox* seSequenceIndex;
  // Per class list: add, delete, move up, move down, edit class (the
  // include lists have add and delete only).
  struct TListActions {
    QAction* Add = nullptr;
    QAction* Delete = nullptr;
    QAction* MoveUp = nullptr;
    QAction* MoveDown = nullptr;
    QAction* EditClass = nullptr;
  };
  std::array<TListActions, 6> fActions;
  std::array<TGlyphListBox*, 6> fClassLists{};
  QAction* acSubstAdd;
  QAction* acSubstDelete;
  QAction* acSubstMoveUp;
  QAction* acSubstMoveDown;
  QAction* acSubstSelect;
  QAction* acSubstCodeEditor;
  TDesignerContextMenu* fContextMenu;

private:
  void RebuildChainLists();
  void UpdateControls();
  // The class list's selected entry in its list (the backtrack's stored one).
  TGlyphClass* SelectedClass(int aList) const;
  TAbstractFeatureSetLookup* SelectedLookup() const;
  void Edit(const std::function<void()>& aEdit);

  TActiveChainedContextData& fChain;
  // Set while the page fills its controls: their signals change nothing.
  bool fFilling = false;
};

}  // namespace vf
