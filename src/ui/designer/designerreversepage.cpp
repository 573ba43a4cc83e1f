/*
 * Builds the designer's page for a reverse chaining substitution: three columns with the backtrack
 * classes, the lookahead classes and the substitution tables. The data object holds the lists and
 * their selected rows, and the widgets only mirror them. A click or an action passes its change
 * through Edit to the designer, and RefreshPage then reads from the data which parts must be
 * redrawn. While the lists are refilled, fFilling keeps their selection signals from being taken
 * for user clicks.
 */
#include "ui/designer/designerreversepage.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/activereversedata.h"
#include "ui/designer/designercontextmenu.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/opentypedesignerform.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {

namespace {

// A column of the page: caption, toolbar with the four list actions, list.
QToolBar* ReverseColumn(QWidget* aParent, QBoxLayout* aRow, const char* aCaption, const char* aBarName,
                        QWidget* aList, QAction** aActions, const char* const* aNames) {
  auto* column = new QWidget(aParent);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(aCaption, column);
  // The buddy gives the list the keyboard focus when a shortcut in the caption is used; the
  // captions passed here contain none.
  caption->setBuddy(aList);
  auto* bar = new QToolBar(column);
  bar->setObjectName(aBarName);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The order is a contract with the constructor: aNames must hold four names and aActions have
  // room for four actions, both as add, delete, up, down.
  const char* captions[] = {"Add...", "Delete", "Move Up", "Move Down"};
  for (int i = 0; i < 4; ++i) {
    aActions[i] = bar->addAction(captions[i]);
    aActions[i]->setObjectName(aNames[i]);
  }
  // The list was created as a child of the panel. From here the column is its parent, so Qt
  // deletes it together with the column.
  aList->setParent(column);
  box->addWidget(caption);
  box->addWidget(bar);
  box->addWidget(aList, 1);
  aRow->addWidget(column, 1);
  return bar;
}

}  // namespace

// The order of the steps matters: the lists must exist before the columns take them in, and the
// columns create the actions that the context menu and the connections at the end use. aData and
// aDesigner are kept for later calls, so both must outlive the page's use of them.
TDesignerReversePage::TDesignerReversePage(TActiveGSUBReverseData& aData, TOpenTypeDesignerFrm& aDesigner,
                                           QWidget* aParent)
    : TDesignerEditorPage(aData, "tsRevChainContext", aParent), fReverse(aData), fDesigner(aDesigner) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fListPanel = new QWidget(this);
  fListPanel->setObjectName("pnlRevChainLists");
  auto* row = new QHBoxLayout(fListPanel);
  row->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fListPanel, 1);

  lbRevChainedBackTrack = new TGlyphListBox(fListPanel);
  lbRevChainedBackTrack->setObjectName("lbRevChainedBackTrack");
  lbRevChainedLookahead = new TGlyphListBox(fListPanel);
  lbRevChainedLookahead->setObjectName("lbRevChainedLookahead");
  // The lambdas capture the list pointer by value, because they run long after the loop variable
  // is gone.
  for (TGlyphListBox* list : {lbRevChainedBackTrack, lbRevChainedLookahead}) {
    list->SetItemHeight(40);
    fLists.push_back(list);
    // A click below the last row leaves no row selected: the selection
    // model tells both.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] { ListClicked(list); });
    connect(list, &TGlyphListBox::Clicked, this, [this, list] { ListClicked(list); });
  }
  lbRevChainSubst = new QListWidget(fListPanel);
  lbRevChainSubst->setObjectName("lbRevChainSubst");
  connect(lbRevChainSubst, &QListWidget::itemSelectionChanged, this, [this] { ListClicked(lbRevChainSubst); });

  // These arrays only carry the actions out of ReverseColumn; the toolbars own the actions, and
  // the members set below keep the pointers.
  QAction* back[4];
  QAction* ahead[4];
  QAction* subst[4];
  const char* const backNames[] = {"acRevBackTrackAdd", "acRevBackTrackDelete", "acRevBackTrackMoveUp",
                                   "acRevBackTrackMoveDown"};
  const char* const aheadNames[] = {"acRevLookAheadAdd", "acRevLookAheadDelete", "acRevLookAheadMoveUp",
                                    "acRevLookAheadMoveDown"};
  const char* const substNames[] = {"acRevSubstAdd", "acRevSubstDelete", "acRevSubstMoveUp", "acRevSubstMoveDown"};
  tbRevBackTrack = ReverseColumn(fListPanel, row, "Backtrack", "tbRevBackTrack", lbRevChainedBackTrack, back, backNames);
  tbRevLookAhead =
      ReverseColumn(fListPanel, row, "Lookahead", "tbRevLookAhead", lbRevChainedLookahead, ahead, aheadNames);
  tbRevSubst = ReverseColumn(fListPanel, row, "Substitution Tables", "tbRevSubst", lbRevChainSubst, subst, substNames);
  acRevBackTrackAdd = back[0], acRevBackTrackDelete = back[1], acRevBackTrackMoveUp = back[2],
  acRevBackTrackMoveDown = back[3];
  acRevLookAheadAdd = ahead[0], acRevLookAheadDelete = ahead[1], acRevLookAheadMoveUp = ahead[2],
  acRevLookAheadMoveDown = ahead[3];
  acRevSubstAdd = subst[0], acRevSubstDelete = subst[1], acRevSubstMoveUp = subst[2], acRevSubstMoveDown = subst[3];
  // This action and the next get no toolbar button. They belong to the page and are reached
  // through the context menu of the substitution list.
  acRevSubstSelect = new QAction("Go to", this);
  acRevSubstSelect->setObjectName("acRevSubstSelect");
  acRevCodeEditor = new QAction("Open in Code Editor", this);
  acRevCodeEditor->setObjectName("acRevCodeEditor");

  fContextMenu = new TDesignerContextMenu(this);
  fContextMenu->Attach(lbRevChainSubst, lbRevChainSubst->viewport(),
                       {acRevSubstSelect, acRevCodeEditor, acRevSubstAdd, acRevSubstDelete, acRevSubstMoveUp,
                        acRevSubstMoveDown});
  // The class lists have no entries in the menu: it does not open there.
  fContextMenu->Attach(lbRevChainedBackTrack, lbRevChainedBackTrack->viewport(), {});
  fContextMenu->Attach(lbRevChainedLookahead, lbRevChainedLookahead->viewport(), {});

  connect(acRevBackTrackAdd, &QAction::triggered, this, [this] { AddClass(true); });
  connect(acRevLookAheadAdd, &QAction::triggered, this, [this] { AddClass(false); });
  connect(acRevBackTrackDelete, &QAction::triggered, this, [this] { Edit([this] { fReverse.DeleteBackTrack(); }); });
  connect(acRevLookAheadDelete, &QAction::triggered, this, [this] { Edit([this] { fReverse.DeleteLookAhead(); }); });
  connect(acRevSubstDelete, &QAction::triggered, this, [this] { Edit([this] { fReverse.DeleteSubstTable(); }); });
  // The backtrack moves pass no row, unlike the moves below: the list shows the classes in reverse
  // of the stored order, so the data object works from its own selection.
  connect(acRevBackTrackMoveUp, &QAction::triggered, this,
          [this] { Edit([this] { fReverse.MoveSelectedBacktrack(true); }); });
  connect(acRevBackTrackMoveDown, &QAction::triggered, this,
          [this] { Edit([this] { fReverse.MoveSelectedBacktrack(false); }); });
  // aLookahead chooses both the cast and the data method, so it must be true exactly when aList is
  // a glyph list; a wrong pair would cast to the wrong class. The inner lambda copies its captures
  // because it runs after the constructor has returned.
  auto move = [this](QAction* aAction, QWidget* aList, bool aUp, bool aLookahead) {
    connect(aAction, &QAction::triggered, this, [this, aList, aUp, aLookahead] {
      // The row is taken before Edit starts, so a refill of the list during the edit cannot alter
      // it.
      const int row = aLookahead ? static_cast<TGlyphListBox*>(aList)->ItemIndex()
                                 : static_cast<QListWidget*>(aList)->currentRow();
      Edit([&] { aLookahead ? fReverse.MoveLookahead(row, aUp) : fReverse.MoveSubst(row, aUp); });
    });
  };
  move(acRevLookAheadMoveUp, lbRevChainedLookahead, true, true);
  move(acRevLookAheadMoveDown, lbRevChainedLookahead, false, true);
  move(acRevSubstMoveUp, lbRevChainSubst, true, false);
  move(acRevSubstMoveDown, lbRevChainSubst, false, false);
  connect(acRevSubstAdd, &QAction::triggered, this, [this] { AddSubstTables(); });
  connect(acRevSubstSelect, &QAction::triggered, this, [this] { GoToSubstTable(); });
  connect(acRevCodeEditor, &QAction::triggered, this, [this] { EditSubstTableInCodeEditor(); });
}

// The single way from this page to a change of the data. aChanged is false for calls that only
// move a selection or navigate.
void TDesignerReversePage::Edit(const std::function<void()>& aEdit, bool aChanged) {
  fDesigner.PageEdit(aEdit, aChanged);
}

void TDesignerReversePage::ListClicked(QWidget* aList) {
  // Refilling a list changes its selection too. Without this check, the passing states would
  // overwrite the selection that the refill is about to restore.
  if (fFilling) return;
  int row = -1;
  // Qt can keep a current row that is no longer selected, so an empty selection is turned into -1
  // here.
  if (aList == lbRevChainSubst)
    row = lbRevChainSubst->selectedItems().isEmpty() ? -1 : lbRevChainSubst->currentRow();
  else
    row = static_cast<TGlyphListBox*>(aList)->ItemIndex();
  // The backtrack selection is compared in its reversed form, since that is the row the list
  // shows.
  const int now = aList == lbRevChainedBackTrack   ? fReverse.SelectedBackTrackReversed()
                  : aList == lbRevChainedLookahead ? fReverse.SelectedLookAhead()
                                                   : fReverse.SelectedSubstTable();
  // One click on a glyph list can arrive through both connected signals. A row that the data
  // already holds needs no edit.
  if (row == now) return;
  Edit(
      [&] {
        if (aList == lbRevChainedBackTrack)
          fReverse.SetSelectedBackTrackReversed(row);
        else if (aList == lbRevChainedLookahead)
          fReverse.SetSelectedLookAhead(row);
        else
          fReverse.SetSelectedSubstTable(row);
      },
      false);
}

// --- refresh

void TDesignerReversePage::RebuildReverseLists() {
  fFilling = true;
  // Only this local copy is reversed, the stored order stays. With the classes A, B, C stored, the
  // list shows C, B, A, so row 0 stands for stored index 2; hence the reversed selection is used
  // below.
  std::vector<void*> backtrack = ClassObjects(fReverse.BackTrack());
  std::reverse(backtrack.begin(), backtrack.end());
  lbRevChainedBackTrack->SetObjects(std::move(backtrack));
  lbRevChainedBackTrack->SetItemIndex(fReverse.SelectedBackTrackReversed());
  lbRevChainedLookahead->SetObjects(ClassObjects(fReverse.LookAhead()));
  lbRevChainedLookahead->SetItemIndex(fReverse.SelectedLookAhead());
  {
    const QSignalBlocker block(lbRevChainSubst);
    lbRevChainSubst->clear();
    if (TContextSubstTableList* tables = fReverse.SubstTables())
      for (int i = 0; i < tables->Count(); ++i) {
        TAbstractFeatureSetLookup* lookup = (*tables)[i]->fTable;
        // Passing the list as parent appends the item to it. An entry without a lookup still gets
        // a row, with empty text, so that row numbers stay equal to table indices.
        auto* row = new QListWidgetItem(lookup ? QString::fromStdString(lookup->DisplayName()) : QString(),
                                        lbRevChainSubst);
        row->setData(Qt::UserRole, QVariant::fromValue<void*>(lookup));
      }
    // An index outside the new rows, such as -1 for none, leaves the list without a selection set
    // here.
    if (fReverse.SelectedSubstTable() >= 0 && fReverse.SelectedSubstTable() < lbRevChainSubst->count())
      lbRevChainSubst->setCurrentRow(fReverse.SelectedSubstTable());
  }
  lbRevChainedBackTrack->InvalidateItems();
  lbRevChainedLookahead->InvalidateItems();
  fFilling = false;
}

void TDesignerReversePage::UpdateActions() {
  auto state = [](int aRow, int aCount, QAction* aDelete, QAction* aUp, QAction* aDown) {
    // With three rows, row 0 allows delete and down, row 1 all three, and row 2 delete and up. A
    // single row can only be deleted, and without a selected row all three are off.
    const bool selected = aRow >= 0 && aRow < aCount;
    aDelete->setEnabled(selected);
    aUp->setEnabled(selected && aRow > 0);
    aDown->setEnabled(selected && aRow < aCount - 1);
  };
  state(lbRevChainedBackTrack->ItemIndex(), lbRevChainedBackTrack->Count(), acRevBackTrackDelete,
        acRevBackTrackMoveUp, acRevBackTrackMoveDown);
  state(lbRevChainedLookahead->ItemIndex(), lbRevChainedLookahead->Count(), acRevLookAheadDelete,
        acRevLookAheadMoveUp, acRevLookAheadMoveDown);
  const int subst = lbRevChainSubst->selectedItems().isEmpty() ? -1 : lbRevChainSubst->currentRow();
  state(subst, lbRevChainSubst->count(), acRevSubstDelete, acRevSubstMoveUp, acRevSubstMoveDown);
  acRevSubstSelect->setEnabled(subst >= 0);
  acRevCodeEditor->setEnabled(subst >= 0);
}

void TDesignerReversePage::RefreshPage() {
  const TRevChainedContextDataChanges changes = fReverse.RequiredAdditionalUpdatesUI();
  // The rebuild comes before UpdateActions, which reads rows and counts from the widgets and would
  // otherwise judge the old lists.
  if (changes.Contains(TRevChainedContextDataChange::rccdcRebuildListBoxes)) RebuildReverseLists();
  if (changes.Contains(TRevChainedContextDataChange::rccdcUpdateRefCounters)) {
    fDesigner.FeatureSet().UpdateReferenceCounters();
    // Repainting the viewport lets the tree draw the new counters without being rebuilt.
    fDesigner.Tree().viewport()->update();
  }
  UpdateActions();
}

// --- the actions that ask

void TDesignerReversePage::AddClass(bool aBacktrack) {
  if (!fReverse.SubTable()) return;
  TGlyphClassReferenceList* list = aBacktrack ? fReverse.BackTrack() : fReverse.LookAhead();
  // The list is in stored order, so the backtrack side needs the stored index here and not the
  // reversed row that the widget shows.
  const int stored = aBacktrack ? fReverse.fSelectedBackTrack : fReverse.SelectedLookAhead();
  // The selected class is the starting value for the dialog; with no valid selection it starts
  // from null.
  TGlyphClass* group = list && list->ValidIndex(stored) ? list->Items(stored) : nullptr;
  // Both a cancelled dialog and an accepted one without a class end here, before any edit begins.
  if (!fDesigner.PickGlyphOrClass(group, false) || !group) return;
  Edit([&] { aBacktrack ? fReverse.AddBackTrack(group) : fReverse.AddLookAhead(group); });
}

void TDesignerReversePage::AddSubstTables() {
  TContextSubstTableList* tables = fReverse.SubstTables();
  if (!tables) return;
  TOpenTypeFeatureSet& set = fDesigner.FeatureSet();
  TSelectLookupTableForm form(&fDesigner, set);
  for (int i = 0; i < set.Lookups().Count(); ++i) {
    TAbstractFeatureSetLookup* lookup = set.Lookups()[i];
    // Left out of the choice are lookups of any kind but single substitution, and those this
    // subtable already uses, so a table cannot be picked twice.
    if (lookup->GetLookupKind() != TLookupKind::lkSingleSubstitution || fReverse.SubTable()->UsesLookup(lookup))
      form.fExcludeList.AddUnique(lookup);
  }
  form.Initialize();
  if (fDesigner.ExecDialog(form) != QDialog::Accepted) return;
  form.Finalize();
  const std::vector<TAbstractFeatureSetLookup*> chosen = form.SelectedLookups();
  if (chosen.empty()) return;
  // All chosen lookups are added within one Edit, so the designer handles them as one change.
  Edit([&] {
    for (TAbstractFeatureSetLookup* lookup : chosen) fReverse.AddSubstTable(lookup);
  });
}

void TDesignerReversePage::GoToSubstTable() {
  TContextSubstTableList* tables = fReverse.SubstTables();
  const int row = fReverse.SelectedSubstTable();
  // A row may exist without a lookup, and its actions are still enabled, so the null check is
  // needed besides the index check.
  if (!tables || !tables->ValidIndex(row) || !(*tables)[row]->fTable) return;
  TAbstractFeatureSetLookup* lookup = (*tables)[row]->fTable;
  // The tree's active lookup is set first, then the designer is told of the change. The data
  // itself is untouched, hence the false below.
  Edit(
      [&] {
        fDesigner.Tree().SetActiveLookupInLookupsCategory(lookup);
        fDesigner.LookupChanged(nullptr, lookup);
      },
      false);
}

void TDesignerReversePage::EditSubstTableInCodeEditor() {
  TContextSubstTableList* tables = fReverse.SubstTables();
  const int row = fReverse.SelectedSubstTable();
  if (!tables || !tables->ValidIndex(row) || !(*tables)[row]->fTable) return;
  fDesigner.EditLookupInCodeEditor((*tables)[row]->fTable, false);
  // The rows hold names copied at the last rebuild, so a rebuild is requested after the editor
  // call to read them again.
  Edit([this] { fReverse.ForceRebuildListBoxes(); });
}

}  // namespace vf
