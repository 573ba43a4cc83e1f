/*
 * Builds the page that edits a context lookup's rules and include lists, and keeps it in step with
 * the data object fChain. User actions reach fChain through Edit, which runs the change inside the
 * designer's update bracket. RefreshPage goes the other way: it fills the widgets from fChain
 * while fFilling is set, so that their signals do not come back as edits, and then enables the
 * actions that fit the selection. ConnectDesigner must supply the callbacks first; until then the
 * picking, navigation and rule managing actions do nothing.
 */
#include "ui/designer/designerchainpage.h"

#include "ui/designer/designercontextmenu.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/activechaineddata.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/opentypedesignerform.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {

namespace {

// One row of the table behind the constructor's loop: the list's object name, its caption and the
// object names of its actions. The loop tests only MoveUp before it uses MoveDown and EditClass
// too, so these three are set together or null together. Class0 is handed to the class picker as
// its aAllowClass0.
struct TClassListSpec {
  const char* List;
  const char* Caption;
  const char* Add;
  const char* Delete;
  const char* MoveUp;
  const char* MoveDown;
  const char* EditClass;
  bool Class0;
};

// In the order of TDesignerChainPage::TChainList.
constexpr TClassListSpec cClassLists[6] = {
    {"lbChainBack", "Backtrack", "acBacktrackAdd", "acBacktrackDelete", "acBacktrackMoveUp", "acBacktrackMoveDown",
     "acBacktrackClassEdit", true},
    {"lbChainInput", "Input", "acInputAdd", "acInputDelete", "acInputMoveUp", "acInputMoveDown", "acInputClassEdit",
     true},
    {"lbChainAhead", "Lookahead", "acLookaheadAdd", "acLookaheadDelete", "acLookaheadMoveUp", "acLookaheadMoveDown",
     "acLookaheadClassEdit", true},
    {"lbChainBackExcl", "Backtrack", "acBackTrackExclAdd", "acBackTrackExclDel", nullptr, nullptr, nullptr, false},
    {"lbChainInputExcl", "Input", "acInputExclAdd", "acInputExclDel", nullptr, nullptr, nullptr, false},
    {"lbChainAheadExcl", "Lookahead", "acLookaheadExclAdd", "acLookaheadExclDel", nullptr, nullptr, nullptr, false},
};

// The action belongs to aParent, so the page can keep plain pointers to it and never deletes it.
QAction* ChainAction(QObject* aParent, const char* aName, const char* aCaption) {
  auto* action = new QAction(aCaption, aParent);
  action->setObjectName(aName);
  // Toolbar buttons show the caption as it stands, "..." included.
  action->setIconText(aCaption);
  return action;
}

// A column of the page: caption, toolbar and list.
QVBoxLayout* ChainColumn(QWidget* aParent, QLabel* aCaption, QToolBar*& aToolBar, const char* aToolBarName) {
  // The layout starts without a parent and gets one when the caller adds it to another layout.
  // Caption and toolbar take positions 0 and 1; the constructor counts on this when it inserts a
  // second toolbar at 2.
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(aCaption);
  aToolBar = new QToolBar(aParent);
  aToolBar->setObjectName(aToolBarName);
  aToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  column->addWidget(aToolBar);
  return column;
}

// Collects the row pointers in display order. With aReversed and three items, row 0 holds item 2,
// row 1 item 1 and row 2 item 0. A null list gives no rows.
std::vector<void*> ChainRowObjects(const TGlyphClassReferenceList* aList, bool aReversed) {
  std::vector<void*> objects;
  if (!aList) return objects;
  objects.reserve(static_cast<size_t>(aList->Count()));
  for (int i = 0; i < aList->Count(); ++i) objects.push_back(aList->Items(aReversed ? aList->Count() - 1 - i : i));
  return objects;
}

// The list shows aObjects (kept when they are the same) with row aRow chosen.
void ShowChainRows(TGlyphListBox& aList, std::vector<void*> aObjects, int aRow) {
  // Only the pointers are compared, so a class whose contents changed in place still counts as the
  // same row; the InvalidateItems call at the end is made in either case for that reason.
  if (aObjects != aList.Objects()) aList.SetObjects(std::move(aObjects));
  // A stored row past the end means no selection: with three rows, 3 becomes -1. A -1 passes
  // through unchanged.
  if (aRow >= aList.Count()) aRow = -1;
  if (aRow != aList.ItemIndex()) aList.SetItemIndex(aRow);
  aList.InvalidateItems();
}

}  // namespace

// Creates the tabs, the rule chooser, the six class lists and the reference list, and connects the
// signals of the chooser and the reference list only once those widgets exist. The first
// UpdateControls comes last because it reads nearly all of them.
TDesignerChainPage::TDesignerChainPage(TActiveChainedContextData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsChainedContext", aParent), fChain(aData) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcChainedContext = new QTabWidget(this);
  pcChainedContext->setObjectName("pcChainedContext");
  layout->addWidget(pcChainedContext);
  tsChainedContextRules = new QWidget(pcChainedContext);
  tsChainedContextRules->setObjectName("tsChainedContextRules");
  tsChainedContextIncludes = new QWidget(pcChainedContext);
  tsChainedContextIncludes->setObjectName("tsChainedContextIncludes");
  pcChainedContext->addTab(tsChainedContextRules, "Rules");
  pcChainedContext->addTab(tsChainedContextIncludes, "Includes");
  fListPanel = tsChainedContextRules;

  // Rules: the chooser, then backtrack, input, lookahead and references.
  auto* rules = new QVBoxLayout(tsChainedContextRules);
  rules->setContentsMargins(4, 4, 4, 4);
  auto* chooser = new QHBoxLayout;
  lblRules = new QLabel("0 rules", tsChainedContextRules);
  lblRules->setObjectName("lblRules");
  cbChainRules = new QComboBox(tsChainedContextRules);
  cbChainRules->setObjectName("cbChainRules");
  // The width follows this fixed length instead of the longest rule name, so a long name cannot
  // widen the page.
  cbChainRules->setMinimumContentsLength(20);
  cbChainRules->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblRules->setBuddy(cbChainRules);
  spbManageChainRules = new QPushButton("...", tsChainedContextRules);
  spbManageChainRules->setObjectName("spbManageChainRules");
  spbManageChainRules->setToolTip("Manage Rules");
  // Inside a dialog a push button is auto-default, and Enter could then press it by accident.
  spbManageChainRules->setAutoDefault(false);
  chooser->addWidget(lblRules);
  chooser->addWidget(cbChainRules, 1);
  chooser->addWidget(spbManageChainRules);
  rules->addLayout(chooser);
  auto* ruleLists = new QHBoxLayout;
  // Stretch 3 here against 2 for the references below: the class lists get three fifths of the
  // spare height.
  rules->addLayout(ruleLists, 3);
  auto* includes = new QHBoxLayout(tsChainedContextIncludes);
  includes->setContentsMargins(4, 4, 4, 4);

  // The index is also the TChainList number: 0 to 2 go to the Rules tab, 3 to 5 to the Includes
  // tab. The handlers capture it by value because they run long after the loop has ended.
  for (int i = 0; i < 6; ++i) {
    const TClassListSpec& spec = cClassLists[i];
    QWidget* tab = i < 3 ? tsChainedContextRules : tsChainedContextIncludes;
    auto* caption = new QLabel(spec.Caption, tab);
    QToolBar* bar = nullptr;
    // Skips the "lb" of the list name, so lbChainBack gets the toolbar tbChainBack. The temporary
    // string lives until the call returns, and the name has been copied into the toolbar by then.
    QVBoxLayout* column = ChainColumn(tab, caption, bar, (std::string("tb") + (spec.List + 2)).c_str());
    auto* list = new TGlyphListBox(tab);
    list->setObjectName(spec.List);
    list->SetItemHeight(40);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    caption->setBuddy(list);
    column->addWidget(list, 1);
    (i < 3 ? ruleLists : includes)->addLayout(column, 1);
    connect(list, &TGlyphListBox::Clicked, this, [this, list] { ItemClicked(*list, list->ItemIndex()); });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& aAt) {
      if (QMenu* menu = PrepareContextMenu(list)) menu->popup(list->mapToGlobal(aAt));
    });
    // The same widget is recorded twice: in the inherited fLists, and by number in fClassLists,
    // which the handlers index with the list number.
    fLists.push_back(list);
    fClassLists[static_cast<size_t>(i)] = list;
    TListActions& actions = fActions[static_cast<size_t>(i)];
    actions.Add = ChainAction(this, spec.Add, "Add...");
    actions.Delete = ChainAction(this, spec.Delete, "Delete");
    bar->addAction(actions.Add);
    bar->addAction(actions.Delete);
    connect(actions.Add, &QAction::triggered, this, [this, i] { AddClick(i); });
    connect(actions.Delete, &QAction::triggered, this, [this, i] { DeleteClick(i); });
    // The include lists have no such names. Their move and edit pointers stay null, so code that
    // handles all six lists must not touch those for 3 to 5.
    if (spec.MoveUp) {
      // The second row of the toolbar, so that every action stays in view.
      auto* moves = new QToolBar(tab);
      moves->setObjectName((std::string("tb") + (spec.List + 2) + "Moves").c_str());
      moves->setToolButtonStyle(Qt::ToolButtonTextOnly);
      // Position 2 lies after the caption and the first toolbar and pushes the list, added
      // earlier, down to 3.
      column->insertWidget(2, moves);
      actions.MoveUp = ChainAction(this, spec.MoveUp, "Move Up");
      actions.MoveDown = ChainAction(this, spec.MoveDown, "Move Down");
      actions.EditClass = ChainAction(this, spec.EditClass, "Edit Class");
      moves->addAction(actions.MoveUp);
      moves->addAction(actions.MoveDown);
      moves->addAction(actions.EditClass);
      connect(actions.MoveUp, &QAction::triggered, this, [this, i] { MoveClick(i, true); });
      connect(actions.MoveDown, &QAction::triggered, this, [this, i] { MoveClick(i, false); });
      connect(actions.EditClass, &QAction::triggered, this, [this, i] { EditClassClick(i); });
    }
  }
  // Named aliases of the widgets in fClassLists, not further lists; ItemClicked tells the lists
  // apart by these addresses.
  lbChainBack = fClassLists[clBack];
  lbChainInput = fClassLists[clInput];
  lbChainAhead = fClassLists[clAhead];
  lbChainBackExcl = fClassLists[clBackExcl];
  lbChainInputExcl = fClassLists[clInputExcl];
  lbChainAheadExcl = fClassLists[clAheadExcl];

  // The lookup references.
  lblChainTables = new QLabel("Tables", tsChainedContextRules);
  lblChainTables->setObjectName("lblChainTables");
  QToolBar* substBar = nullptr;
  QVBoxLayout* substColumn = ChainColumn(tsChainedContextRules, lblChainTables, substBar, "tbChainSubst");
  acSubstAdd = ChainAction(this, "acSubstAdd", "Add...");
  acSubstDelete = ChainAction(this, "acSubstDelete", "Delete");
  acSubstMoveUp = ChainAction(this, "acSubstMoveUp", "Move Up");
  acSubstMoveDown = ChainAction(this, "acSubstMoveDown", "Move Down");
  acSubstSelect = ChainAction(this, "acSubstSelect", "Go to");
  acSubstCodeEditor = ChainAction(this, "acSubstCodeEditor", "Open in Code Editor");
  for (QAction* a : {acSubstAdd, acSubstDelete, acSubstMoveUp, acSubstMoveDown, acSubstSelect, acSubstCodeEditor})
    substBar->addAction(a);
  lbChainSubst = new QListWidget(tsChainedContextRules);
  lbChainSubst->setObjectName("lbChainSubst");
  lbChainSubst->setContextMenuPolicy(Qt::CustomContextMenu);
  lblChainTables->setBuddy(lbChainSubst);
  substColumn->addWidget(lbChainSubst, 1);
  auto* sequence = new QHBoxLayout;
  lblSequenceIndex = new QLabel("Sequence Index", tsChainedContextRules);
  lblSequenceIndex->setObjectName("lblSequenceIndex");
  seSequenceIndex = new QSpinBox(tsChainedContextRules);
  seSequenceIndex->setObjectName("seSequenceIndex");
  // A sequence index is an unsigned 16-bit number in OpenType. The box cannot hold a negative
  // value, so UpdateControls shows "no reference" as a disabled 0.
  seSequenceIndex->setRange(0, 65535);
  lblSequenceIndex->setBuddy(seSequenceIndex);
  sequence->addWidget(lblSequenceIndex);
  sequence->addWidget(seSequenceIndex);
  sequence->addStretch(1);
  substColumn->addLayout(sequence);
  // The references below the three class lists, across the page.
  rules->addLayout(substColumn, 2);

  // The context menu the designer's lists share.
  fContextMenu = new TDesignerContextMenu(this);

  // QComboBox sends activated only when the user chooses, even if it is the same entry again;
  // setting the index from code does not send it.
  connect(cbChainRules, &QComboBox::activated, this, [this](int aIndex) {
    if (!fFilling) Edit([&] { fChain.SetSelectedRuleIndex(aIndex); });
  });
  // Unlike activated, this signal also comes when code moves the current row, hence the fFilling
  // test.
  connect(lbChainSubst, &QListWidget::currentRowChanged, this, [this](int aRow) {
    if (!fFilling) Edit([&] { fChain.fSelectedSubstTable = aRow; });
  });
  // For a scrolling view Qt gives this position relative to the viewport, so the viewport must do
  // the mapping.
  connect(lbChainSubst, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
    if (QMenu* menu = PrepareContextMenu(lbChainSubst)) menu->popup(lbChainSubst->viewport()->mapToGlobal(aAt));
  });
  connect(lbChainSubst, &QListWidget::itemDoubleClicked, this, [this] { GoToSubstClick(); });
  connect(seSequenceIndex, &QSpinBox::valueChanged, this, [this](int aValue) {
    if (!fFilling) Edit([&] { fChain.SetSequence(aValue); });
  });
  connect(acSubstAdd, &QAction::triggered, this, [this] { AddSubstClick(); });
  connect(acSubstDelete, &QAction::triggered, this, [this] {
    Edit([this] { fChain.DeleteSubstTable(); });
  });
  // The row is read before the bracket opens, so the move applies to the row the user saw even if
  // the list is refilled during the update.
  connect(acSubstMoveUp, &QAction::triggered, this, [this] {
    const int row = lbChainSubst->currentRow();
    Edit([&] { fChain.MoveSubst(row, true); });
  });
  connect(acSubstMoveDown, &QAction::triggered, this, [this] {
    const int row = lbChainSubst->currentRow();
    Edit([&] { fChain.MoveSubst(row, false); });
  });
  connect(acSubstSelect, &QAction::triggered, this, [this] { GoToSubstClick(); });
  connect(acSubstCodeEditor, &QAction::triggered, this, [this] { CodeEditorSubstClick(); });
  connect(spbManageChainRules, &QPushButton::clicked, this, [this] { ManageRulesClick(); });
  // No callback is set yet, so Edit Class starts out disabled whatever the lists hold.
  UpdateControls();
}

// Fills the page's callbacks with calls into the designer. They keep a plain pointer to it, so the
// designer must live as long as any of them can be called.
void TDesignerChainPage::ConnectDesigner(TOpenTypeDesignerFrm& aDesigner) {
  TOpenTypeDesignerFrm* d = &aDesigner;
  // EndUpdate runs on both paths, so a throwing edit cannot leave the designer's update bracket
  // open; the exception then goes on to the caller.
  fEdit = [d](const std::function<void()>& aEdit) {
    d->BeginUpdate();
    try {
      aEdit();
    } catch (...) {
      d->EndUpdate(true);
      throw;
    }
    d->EndUpdate(true);
  };
  fPickClass = [d](TGlyphClass*& aClass, bool aAllowClass0) { return d->PickGlyphOrClass(aClass, aAllowClass0); };
  fEditClass = [d](TGlyphClass* aClass) { d->ShowClassManager(aClass); };
  fCanEditClass = [d](const TGlyphClass* aClass) { return d->CanEditClass(aClass); };
  fLookupTable = [d]() -> int {
    TAbstractFeatureSetLookup* lookup = d->ActiveLookup();
    if (!lookup) return -1;
    return lookup->IsGSUB() ? 1 : lookup->IsGPOS() ? 0 : -1;
  };
  // No active lookup and Cancel both give an empty result, which AddSubstClick takes as nothing to
  // do.
  fPickLookups = [d]() -> std::vector<TAbstractFeatureSetLookup*> {
    TAbstractFeatureSetLookup* own = d->ActiveLookup();
    if (!own) return {};
    TSelectLookupTableForm picker(d, d->FeatureSet());
    // A context lookup references lookups of its own table, never itself.
    picker.fExcludeList.AddUnique(own);
    for (const auto& lookup : d->FeatureSet().Lookups().Items()) {
      // For a GSUB lookup every GPOS lookup is left out, and the reverse; a kind that belongs to
      // neither table is left out in both cases.
      const TLookupKind kind = lookup->GetLookupKind();
      const bool known = IsGSUBLookupType(kind) || IsGPOSLookupType(kind);
      if (!known || (own->IsGSUB() && lookup->IsGPOS()) || (own->IsGPOS() && lookup->IsGSUB()))
        picker.fExcludeList.AddUnique(lookup.get());
    }
    // The exclusions are complete before the picker is initialized. Finalize runs only after OK,
    // and before the choice is read.
    picker.Initialize();
    if (picker.exec() != QDialog::Accepted) return {};
    picker.Finalize();
    return picker.SelectedLookups();
  };
  // Going to a lookup changes no data, so this bracket is closed with false, unlike the one for
  // edits.
  fGoToLookup = [d](TAbstractFeatureSetLookup* aLookup) {
    d->BeginUpdate();
    try {
      d->Tree().SetActiveLookupInLookupsCategory(aLookup);
      d->LookupChanged(nullptr, aLookup);
    } catch (...) {
      d->EndUpdate(false);
      throw;
    }
    d->EndUpdate(false);
  };
  fOpenInCodeEditor = [d](TAbstractFeatureSetLookup* aLookup) { d->EditLookupInCodeEditor(aLookup, false); };
  fUpdateReferenceCounters = [d] {
    d->FeatureSet().UpdateReferenceCounters();
    d->Tree().viewport()->update();
  };
  // Asks fChain for the subtable at the time of the click, since the bound lookup may have changed
  // after the page was connected.
  fManageRules = [d, this] {
    auto* sub = fChain.SubTable();
    if (!sub) return;
    {
      // The inner block destroys the dialog before the designer is refreshed. The result of exec
      // is not looked at, so the refresh below follows however the dialog was closed.
      TRuleMgr manager(d, *sub);
      manager.Initialize();
      manager.exec();
      manager.Finalize();
    }
    d->BeginUpdate();
    try {
      // The subtable chooser again, bound to the lookup's first subtable.
      d->LookupChanged(nullptr, d->ActiveLookup());
      d->FeatureSet().UpdateReferenceCounters();
      d->RebuildTree(true, false);
    } catch (...) {
      d->EndUpdate(true);
      throw;
    }
    d->EndUpdate(true);
  };
}

// The one way for the page's handlers to change fChain. The edit is dropped while the page fills
// its controls; otherwise it goes to fEdit, or to the inherited fUpdate when fEdit is not set.
// With neither, aEdit is not run at all.
void TDesignerChainPage::Edit(const std::function<void()>& aEdit) {
  if (fFilling) return;
  if (fEdit) fEdit(aEdit);
  else if (fUpdate) fUpdate(aEdit);
}

// --- the refresh

void TDesignerChainPage::RefreshPage() {
  // The flags are read once, before anything is rebuilt. Here they decide only about the reference
  // counters; the lists are gone through on every refresh.
  const TChainedContextDataChanges changes = fChain.RequiredAdditionalUpdatesUI();
  // Must be cleared on an exception too: if it stayed set, Edit would silently drop every later
  // change.
  fFilling = true;
  try {
    RebuildChainLists();
    if (changes.Contains(TChainedContextDataChange::ccdcUpdateRefCounters) && fUpdateReferenceCounters)
      fUpdateReferenceCounters();
    // After the rebuild, because it works from the rows and counts the widgets now show.
    UpdateControls();
  } catch (...) {
    fFilling = false;
    throw;
  }
  fFilling = false;
}

// Fills the chooser, the six class lists and the reference list from fChain and restores the
// stored selections. Without a subtable the heading reads "0 rules" and the chooser is empty.
void TDesignerChainPage::RebuildChainLists() {
  TAbstractContextBaseLookupSub* sub = fChain.SubTable();
  const int rules = sub ? sub->fRules.Count() : 0;
  lblRules->setText(QString::number(rules) + " rules");
  {
    const QSignalBlocker block(cbChainRules);
    cbChainRules->clear();
    for (int i = 0; i < rules; ++i)
      cbChainRules->addItem(QString::fromStdString(sub->fRules[i]->DisplayName()),
                            QVariant::fromValue<void*>(sub->fRules[i]));
    // A stored index that no longer fits selects nothing: with two rules left, index 2 becomes -1.
    cbChainRules->setCurrentIndex(fChain.SelectedRuleIndex() < rules ? fChain.SelectedRuleIndex() : -1);
  }
  // OpenType stores the backtrack classes starting next to the input and going away from it, so
  // the rows are turned round to read in text order. The selection must come from the matching
  // reversed getter. The backtrack list of the includes is shown as stored.
  ShowChainRows(*lbChainBack, ChainRowObjects(fChain.BackTrack(), true), fChain.SelectedBackTrackReversed());
  ShowChainRows(*lbChainInput, ChainRowObjects(fChain.Input(), false), fChain.fSelectedInput);
  ShowChainRows(*lbChainAhead, ChainRowObjects(fChain.LookAhead(), false), fChain.fSelectedLookAhead);
  ShowChainRows(*lbChainBackExcl, ChainRowObjects(fChain.BackTrackExcl(), false), fChain.fSelectedBackTrackExcl);
  ShowChainRows(*lbChainInputExcl, ChainRowObjects(fChain.InputExcl(), false), fChain.fSelectedInputExcl);
  ShowChainRows(*lbChainAheadExcl, ChainRowObjects(fChain.LookAheadExcl(), false), fChain.fSelectedLookAheadExcl);
  // Without the callback the table is unknown and the neutral caption "Tables" is used.
  const int table = fLookupTable ? fLookupTable() : -1;
  lblChainTables->setText(table == 1 ? "Substitution Tables" : table == 0 ? "Positioning Tables" : "Tables");
  // Holds to the end of the function: both clear and setCurrentRow move the current row, and that
  // must not overwrite the stored selection.
  const QSignalBlocker block(lbChainSubst);
  lbChainSubst->clear();
  if (TContextSubstTableList* refs = fChain.SubstTables()) {
    for (int i = 0; i < refs->Count(); ++i) {
      // A reference without a lookup still gets a row, with empty text, so that row numbers stay
      // equal to positions in the reference list.
      TAbstractFeatureSetLookup* lookup = (*refs)[i]->fTable;
      auto* item = new QListWidgetItem(lookup ? QString::fromStdString(lookup->DisplayName()) : QString(),
                                       lbChainSubst);
      // Stored as void*, and SelectedLookup must read it back as exactly that type; asking the
      // QVariant for another pointer type could give null.
      item->setData(Qt::UserRole, QVariant::fromValue<void*>(lookup));
    }
    if (refs->ValidIndex(fChain.fSelectedSubstTable)) lbChainSubst->setCurrentRow(fChain.fSelectedSubstTable);
  }
}

// Sets what can be used from the current rows and from fChain. It changes no data, so it can be
// called at any time after the widgets exist.
void TDesignerChainPage::UpdateControls() {
  // A negative sequence means there is no reference to number; 0 is a valid index and keeps the
  // box enabled.
  const bool reference = fChain.Sequence() >= 0;
  lblSequenceIndex->setEnabled(reference);
  seSequenceIndex->setEnabled(reference);
  {
    // The constructor calls this function without fFilling set, so the blocker is what keeps the
    // new value from being taken as user input.
    const QSignalBlocker block(seSequenceIndex);
    seSequenceIndex->setValue(reference ? fChain.Sequence() : 0);
  }
  const bool rule = fChain.SelectedRule() != nullptr;
  for (int i = 0; i < 6; ++i) {
    TListActions& actions = fActions[static_cast<size_t>(i)];
    TGlyphListBox* list = fClassLists[static_cast<size_t>(i)];
    const int row = list->ItemIndex();
    const bool selected = row >= 0 && row < list->Count();
    // The first three lists belong to a rule and need one selected before a class can be added.
    // The include lists belong to the subtable and work without any rule.
    if (i < 3) {
      actions.Add->setEnabled(rule);
      // With three rows, row 0 can only move down, row 2 only up and row 1 both ways; a single row
      // cannot move.
      actions.MoveUp->setEnabled(selected && row > 0);
      actions.MoveDown->setEnabled(selected && row < list->Count() - 1);
      // The order of the tests matters: the class is looked up only for a valid row and when the
      // designer can be asked about it.
      actions.EditClass->setEnabled(selected && fCanEditClass && fCanEditClass(SelectedClass(i)));
    } else {
      actions.Add->setEnabled(fChain.SubTable() != nullptr);
    }
    actions.Delete->setEnabled(selected);
  }
  const int row = lbChainSubst->currentRow();
  const bool selected = row >= 0 && row < lbChainSubst->count();
  acSubstAdd->setEnabled(rule);
  acSubstDelete->setEnabled(selected);
  acSubstMoveUp->setEnabled(selected && row > 0);
  acSubstMoveDown->setEnabled(selected && row < lbChainSubst->count() - 1);
  acSubstSelect->setEnabled(selected);
  acSubstCodeEditor->setEnabled(selected);
  spbManageChainRules->setEnabled(fChain.SubTable() != nullptr);
  cbChainRules->setEnabled(fChain.SubTable() != nullptr);
}

// --- the lists

TGlyphClass* TDesignerChainPage::SelectedClass(int aList) const {
  TGlyphListBox* list = fClassLists[static_cast<size_t>(aList)];
  // The row carries the class pointer itself, so the reversed backtrack list needs no index
  // conversion here.
  return static_cast<TGlyphClass*>(list->Object(list->ItemIndex()));
}

// Null stands both for no current row and for a row whose reference has no lookup; the callers do
// nothing in either case.
TAbstractFeatureSetLookup* TDesignerChainPage::SelectedLookup() const {
  QListWidgetItem* item = lbChainSubst->currentItem();
  return item ? static_cast<TAbstractFeatureSetLookup*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Stores the clicked row as the selection of the list it came from. Backtrack goes through the
// reversed setter because aIndex counts displayed rows; the other five lists show their stored
// order and take the index as it is.
void TDesignerChainPage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  Edit([&] {
    if (&aList == lbChainBack) fChain.SetSelectedBackTrackReversed(aIndex);
    else if (&aList == lbChainInput) fChain.fSelectedInput = aIndex;
    else if (&aList == lbChainAhead) fChain.fSelectedLookAhead = aIndex;
    else if (&aList == lbChainBackExcl) fChain.fSelectedBackTrackExcl = aIndex;
    else if (&aList == lbChainInputExcl) fChain.fSelectedInputExcl = aIndex;
    else if (&aList == lbChainAheadExcl) fChain.fSelectedLookAheadExcl = aIndex;
    fChain.ForceRepaint();
  });
}

// Tests the action's state again because this method is public and can be called without the
// button.
void TDesignerChainPage::AddClick(int aList) {
  if (!fPickClass || !fActions[static_cast<size_t>(aList)].Add->isEnabled()) return;
  // The selected class is only the picker's starting point; a cancelled or empty pick adds
  // nothing. The picker runs before Edit, so the update bracket is not held open while the dialog
  // waits.
  TGlyphClass* picked = SelectedClass(aList);
  if (!fPickClass(picked, cClassLists[aList].Class0) || !picked) return;
  Edit([&] {
    switch (aList) {
      case clBack: fChain.AddBackTrack(picked); break;
      case clInput: fChain.AddInput(picked); break;
      case clAhead: fChain.AddLookAhead(picked); break;
      case clBackExcl: fChain.AddBackTrackExcl(picked); break;
      case clInputExcl: fChain.AddInputExcl(picked); break;
      case clAheadExcl: fChain.AddLookAheadExcl(picked); break;
      default: break;
    }
  });
}

// No row is passed: fChain deletes by the selection it holds itself, which ItemClicked has stored.
void TDesignerChainPage::DeleteClick(int aList) {
  Edit([&] {
    switch (aList) {
      case clBack: fChain.DeleteBackTrack(); break;
      case clInput: fChain.DeleteInput(); break;
      case clAhead: fChain.DeleteLookAhead(); break;
      case clBackExcl: fChain.DeleteBackTrackExcl(); break;
      case clInputExcl: fChain.DeleteInputExcl(); break;
      case clAheadExcl: fChain.DeleteLookAheadExcl(); break;
      default: break;
    }
  });
}

// Input and lookahead rows equal the stored positions and are passed on. A backtrack row does not
// (row 0 of three is stored item 2), so fChain gets only the direction and uses its own selection.
// The include lists have no order to change and fall to default.
void TDesignerChainPage::MoveClick(int aList, bool aMoveUp) {
  const int row = fClassLists[static_cast<size_t>(aList)]->ItemIndex();
  Edit([&] {
    switch (aList) {
      case clBack: fChain.MoveSelectedBacktrack(aMoveUp); break;
      case clInput: fChain.MoveInput(row, aMoveUp); break;
      case clAhead: fChain.MoveLookahead(row, aMoveUp); break;
      default: break;
    }
  });
}

void TDesignerChainPage::EditClassClick(int aList) {
  TGlyphClass* selected = SelectedClass(aList);
  // A missing fCanEditClass does not stop the call here; only its answer false does.
  if (!selected || !fEditClass || (fCanEditClass && !fCanEditClass(selected))) return;
  fEditClass(selected);
}

// Picks first and edits afterwards. All chosen lookups are added in one bracket, in the order the
// picker returned them.
void TDesignerChainPage::AddSubstClick() {
  if (!fPickLookups || !fChain.SelectedRule()) return;
  const std::vector<TAbstractFeatureSetLookup*> picked = fPickLookups();
  if (picked.empty()) return;
  Edit([&] {
    for (TAbstractFeatureSetLookup* lookup : picked) fChain.AddSubstTable(lookup);
  });
}

// Not wrapped in Edit, because fGoToLookup opens a bracket of its own and closes it as unchanged.
void TDesignerChainPage::GoToSubstClick() {
  TAbstractFeatureSetLookup* lookup = SelectedLookup();
  if (lookup && fGoToLookup) fGoToLookup(lookup);
}

void TDesignerChainPage::CodeEditorSubstClick() {
  TAbstractFeatureSetLookup* lookup = SelectedLookup();
  if (!lookup || !fOpenInCodeEditor) return;
  fOpenInCodeEditor(lookup);
  // The lookup may have been changed in the code editor, for example its name, so the lists are
  // flagged for a rebuild even though the page itself altered nothing.
  Edit([this] { fChain.ForceRebuildListBoxes(); });
}

void TDesignerChainPage::ManageRulesClick() {
  if (fManageRules) fManageRules();
}

// Finds the actions by comparing aList with the page's lists. The returned menu is the one shared
// object, so its contents hold only until the next call.
QMenu* TDesignerChainPage::PrepareContextMenu(QWidget* aList) {
  TContextMenuActions actions;
  for (size_t i = 0; i < fClassLists.size(); ++i)
    if (aList == fClassLists[i]) {
      const TListActions& a = fActions[i];
      // The order is edit or go to, code editor, add, delete, up, down, as in the reference list's
      // set below. A class list has no code editor entry, and an include list passes null for edit
      // and both moves as well.
      actions = {a.EditClass, nullptr, a.Add, a.Delete, a.MoveUp, a.MoveDown};
    }
  if (aList == lbChainSubst)
    actions = {acSubstSelect, acSubstCodeEditor, acSubstAdd, acSubstDelete, acSubstMoveUp, acSubstMoveDown};
  return fContextMenu->ContextPopup(actions) ? fContextMenu->pmContext : nullptr;
}

}  // namespace vf
