/*
 * Glyph classes are edited here on a staged copy of a feature set, which the first showEvent fills
 * from the original and Finalize copies back. The tree lists the classes of the copy and reports
 * its selection through fOnGroupChange; the form keeps the result in fWorkingGroup, and the member
 * list draws its rows from that class. An edit changes the staged classes first and then refreshes
 * the tree, the members and the enabled actions. Tree nodes hold plain pointers to classes, so
 * after a removal the tree must be rebuilt before a node's class is read again.
 */
#include "ui/designer/kerning/classmanagerform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetnaming.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

constexpr int cHelpClassManager = 336;
// At this height the painter puts the baseline at round(40 * 0.7) = 28 and makes captions round(40
// * 0.275) = 11 pixels high.
constexpr int cMemberRowHeight = 40;
constexpr int cHintMembers = 5;

QString ManagerText(const std::string& aText) { return QString::fromStdString(aText); }

// Any answer other than Yes counts as a refusal.
bool ManagerConfirm(QWidget* aOwner, const std::string& aMessage, TMsgDlgType aType) {
  return MessageDlgLocalized(aMessage, aType, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, aOwner) == TMsgDlgBtn::mbYes;
}

}  // namespace

std::string ClassSourceHintText(const TGlyphClass& aClass) {
  switch (aClass.fSource) {
    case TGlyphClassSource::gcsAuto: return "Auto";
    case TGlyphClassSource::gcsFont: return "Font";
    case TGlyphClassSource::gcsUser: return "User";
    case TGlyphClassSource::gcsSingle: return "Single";
    default: return "Unknown";
  }
}

// The info panel shows a gcsGDEF class as "Font", while the tooltip text has no case for it and
// falls through to "Unknown".
std::string ClassSourceInfoText(const TGlyphClass& aClass) {
  return aClass.fSource == TGlyphClassSource::gcsGDEF ? "Font" : ClassSourceHintText(aClass);
}

// --- the class tree

TKerningSetGroupTree::TKerningSetGroupTree(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet)
    : QTreeWidget(aOwner), fFeatureSet(aFeatureSet) {
  setObjectName("tvGroups");
  setFrameShape(QFrame::NoFrame);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  // Several classes can be selected so that they can be deleted together; the commands that need
  // one class work on fActiveGroup, which is null then.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
}

// A class named Caps with 26 glyphs reads "Caps (26)", or "Caps (26) <- not used!" at a reference
// count of 0. The count is taken as it stands, so the references must be counted before the text
// is made.
std::string TKerningSetGroupTree::NodeText(const TGlyphClass& aClass) {
  return Format(aClass.fRefCount == 0 ? "%s (%d) <- not used!" : "%s (%d)",
                {aClass.fName, aClass.Count()});
}

// Lists at most the first five members: a class of 8 shows five names and "And 3 more glyph(s)". A
// null entry among the five is left out without a later member taking its place.
std::string TKerningSetGroupTree::NodeHint(const TGlyphClass& aClass) {
  std::string hint = "Source: " + ClassSourceHintText(aClass);
  for (int i = 0; i < aClass.Count() && i < cHintMembers; ++i)
    if (aClass.Glyph(i)) hint += "\n" + aClass.Glyph(i)->Name();
  if (aClass.Count() > cHintMembers)
    hint += "\nAnd " + std::to_string(aClass.Count() - cHintMembers) + " more glyph(s)";
  return hint;
}

// The node keeps the class as a plain pointer and does not own it. A null node gives null, so
// currentItem() can be passed without a test.
TGlyphClass* TKerningSetGroupTree::GetNodeData(const QTreeWidgetItem* aNode) const {
  return aNode ? static_cast<TGlyphClass*>(aNode->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Null when the class has no row, because it is a single class or the filter hides it. A null
// class finds nothing either, since Rebuild gives each node a class.
QTreeWidgetItem* TKerningSetGroupTree::NodeOf(const TGlyphClass* aClass) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (GetNodeData(topLevelItem(i)) == aClass) return topLevelItem(i);
  return nullptr;
}

// Appends from top to bottom without clearing the vector, so callers pass an empty one.
void TKerningSetGroupTree::GetSelection(std::vector<TGlyphClass*>& aSelection) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) aSelection.push_back(GetNodeData(topLevelItem(i)));
}

// Switching the order off needs the rebuild too: the nodes are made anew in the order of the class
// list, which sorting the tree never changes.
void TKerningSetGroupTree::SetKeepSortedByName(bool aValue) {
  if (aValue == fKeepSortedByName) return;
  fKeepSortedByName = aValue;
  Rebuild(true, nullptr);
}

// Rewrites captions and tooltips in place after a rename or a change of members, so the selection
// stays and no group change is reported. The filter is not applied again here; that takes a
// Rebuild. A new name can change a node's place, hence the sort at the end.
void TKerningSetGroupTree::RefreshTexts() {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = topLevelItem(i);
    if (TGlyphClass* c = GetNodeData(node)) {
      node->setText(0, ManagerText(NodeText(*c)));
      node->setToolTip(0, ManagerText(NodeHint(*c)));
    }
  }
  if (fKeepSortedByName) SortByName();
}

void TKerningSetGroupTree::SortByName() {
  // Taking the nodes out drops their selection: it is put back after.
  const bool rebuilding = fRebuilding;
  // The old value is put back at the end and not simply false: Rebuild calls this with the flag
  // set, and clearing it would let SelectionChanged report from the middle of the rebuild.
  fRebuilding = true;
  std::vector<TGlyphClass*> selected;
  GetSelection(selected);
  TGlyphClass* focused = GetNodeData(currentItem());
  std::vector<QTreeWidgetItem*> nodes;
  while (topLevelItemCount() > 0) nodes.push_back(takeTopLevelItem(0));
  // The sort is stable, so nodes whose names compare equal stay in their present order.
  std::stable_sort(nodes.begin(), nodes.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return NaturalCompareStr(GetNodeData(a)->fName, GetNodeData(b)->fName) < 0;
  });
  for (QTreeWidgetItem* node : nodes) addTopLevelItem(node);
  // NoUpdate moves the focus alone. The plain call would also select the focused node, which need
  // not be part of the selection.
  if (QTreeWidgetItem* node = NodeOf(focused)) setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
  for (TGlyphClass* c : selected)
    if (QTreeWidgetItem* node = NodeOf(c)) node->setSelected(true);
  fRebuilding = rebuilding;
}

// Works in one of two ways. With aKeepSelection the selected classes are selected again, and if
// none of them has a row any more the first row is taken. Otherwise the row with the name of
// aGlyphClass is selected, or none if it is null or not listed. Selection signals are muted
// throughout, and a single SelectionChanged at the end reports the outcome.
void TKerningSetGroupTree::Rebuild(bool aKeepSelection, const TGlyphClass* aGlyphClass) {
  fRebuilding = true;
  const std::string filter = Trim(fFilter);
  TGlyphContainer* glyph = nullptr;
  std::vector<TGlyphClass*> remembered;
  TGlyphClass* focused = nullptr;
  if (aKeepSelection) {
    // Read before clear() destroys the nodes. From here on these pointers are only compared with
    // those of the new nodes, never followed, so a class removed before the call just finds no
    // row.
    GetSelection(remembered);
    focused = GetNodeData(currentItem());
  }
  clear();
  TGlyphClassList& classes = fFeatureSet.GlyphClasses();
  // A filter names a glyph: the classes that hold it; a filter that names
  // none leaves the tree empty.
  const bool glyphFilter = !filter.empty();
  if (glyphFilter && fFeatureSet.fLayoutFont) fFeatureSet.fLayoutFont->GlyphByName(filter, glyph);
  if (!glyphFilter || glyph) {
    for (int i = 0; i < classes.Count(); ++i) {
      TGlyphClass* c = classes[i];
      // Single classes get no row, which matches the count ShowMembers puts in the title.
      if (c->IsSingleClass()) continue;
      if (glyph && !c->ContainsGlyph(glyph)) continue;
      auto* node = new QTreeWidgetItem(this);
      node->setData(0, Qt::UserRole, QVariant::fromValue<void*>(c));
      node->setText(0, ManagerText(NodeText(*c)));
      node->setToolTip(0, ManagerText(NodeHint(*c)));
    }
  }
  bool restored = false;
  if (aKeepSelection) {
    for (TGlyphClass* c : remembered)
      if (QTreeWidgetItem* node = NodeOf(c)) {
        node->setSelected(true);
        restored = true;
      }
    if (QTreeWidgetItem* node = NodeOf(focused)) setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
  } else if (aGlyphClass) {
    // The match is by name, not by address, so a class object from another feature set finds its
    // namesake here. The first match ends the search.
    for (int i = 0; i < topLevelItemCount(); ++i)
      if (GetNodeData(topLevelItem(i))->fName == aGlyphClass->fName) {
        setCurrentItem(topLevelItem(i));
        topLevelItem(i)->setSelected(true);
        break;
      }
  }
  if (fKeepSortedByName) SortByName();
  // Comes after the sort, so that the first row is the first one displayed. If nothing was
  // selected before, nothing is selected now.
  if (aKeepSelection && !remembered.empty() && !restored && topLevelItemCount() > 0) {
    topLevelItem(0)->setSelected(true);
    if (!currentItem()) setCurrentItem(topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  }
  if (currentItem()) scrollToItem(currentItem());
  // Must be cleared before the call below, which would return at once otherwise.
  fRebuilding = false;
  SelectionChanged();
}

// The active group is set for exactly one selected class and is null for none or several. The
// handler is called even if the group is the same as before, so members and actions are refreshed
// after each Rebuild.
void TKerningSetGroupTree::SelectionChanged() {
  if (fRebuilding) return;
  std::vector<TGlyphClass*> selection;
  GetSelection(selection);
  fActiveGroup = selection.size() == 1 ? selection.front() : nullptr;
  if (fOnGroupChange) fOnGroupChange(*this, fActiveGroup);
}

// --- the delete question

TDeleteKernGroupForm::TDeleteKernGroupForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("DeleteKernGroupForm");
  setWindowTitle("How to delete the selected class?");
  auto* layout = new QVBoxLayout(this);
  rgOptions = new QGroupBox(" Select delete option ", this);
  rgOptions->setObjectName("rgOptions");
  auto* options = new QVBoxLayout(rgOptions);
  rbDelete = new QRadioButton("Delete associated kerning pairs and mark positionings", rgOptions);
  rbDelete->setObjectName("rbDelete");
  rbBreak = new QRadioButton("Break up associated kerning pairs and mark positionings into separate entries", rgOptions);
  rbBreak->setObjectName("rbBreak");
  // Deleting is preset. DeleteClasses reads the choice through Option() and breaks the entries up
  // only on 1.
  rbDelete->setChecked(true);
  options->addWidget(rbDelete);
  options->addWidget(rbBreak);
  layout->addWidget(rgOptions);
  AddKernDialogButtons(*this, *layout, btnOk, btnCancel, nullptr, "&OK", "&Cancel");
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// --- the class manager

TClassManagerForm::TClassManagerForm(TTrueTypeFontManager& aFontManager, TOpenTypeFeatureSet& aFeatureSet,
                                     QWidget* aOwner)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fOriginalSet(aFeatureSet),
      fFeatureSet(NewStagedFeatureSet(aFontManager.FontContainer())) {
  setObjectName("ClassManagerForm");
  setWindowTitle("Class Manager");
  setSizeGripEnabled(true);
  resize(760, 560);
  // Belongs to the staged set and so is made after it, but it is never added to that set's class
  // list. It only carries one member at a time to the painter. CreateControls comes last because
  // the tree takes the staged set.
  fTempGroup = std::make_unique<TGlyphClass>(fFeatureSet.get(), TGlyphClassSource::gcsSingle);
  CreateControls();
}

// The painter goes first, while the list box it is attached to and the temporary class its
// callback fills still exist.
TClassManagerForm::~TClassManagerForm() { fPainter.reset(); }

// Wraps aRun so that the enabled states are brought up to date after each command. Code that calls
// a command method directly, such as the key handling, must call UpdateActions itself.
QAction* TClassManagerForm::NewAction(const char* aName, const char* aCaption, const char* aHint,
                                      const std::function<void()>& aRun) {
  auto* action = new QAction(aCaption, this);
  action->setObjectName(aName);
  action->setToolTip(aHint);
  action->setStatusTip(aHint);
  connect(action, &QAction::triggered, this, [this, aRun] {
    aRun();
    UpdateActions();
  });
  return action;
}

void TClassManagerForm::CreateControls() {
  acAddClass = NewAction("acAddClass", "Add Class", "Add a class", [this] { AddClass(); });
  acDuplicateClass = NewAction("acDuplicateClass", "Duplicate Class", "Duplicate a class", [this] { DuplicateClass(); });
  acDelClass = NewAction("acDelClass", "Delete Class", "Delete the selected class", [this] { DeleteClasses(); });
  acRename = NewAction("acRename", "Rename", "Rename the selected class", [this] { RenameClass(); });
  acCleanup = NewAction("acCleanup", "Cleanup", "Remove all unused classes", [this] { Cleanup(); });
  // A checkable action changes its state before triggered is emitted, so isChecked() is already
  // the new choice. It goes to the settings at once and does not wait for OK.
  acGroupsSort = NewAction("acGroupsSort", "Keep sorted by name", "Keep classes sorted by name", [this] {
    fTree->SetKeepSortedByName(acGroupsSort->isChecked());
    AppSettings().GroupManagerSorted = acGroupsSort->isChecked();
  });
  acGroupsSort->setCheckable(true);
  acGroupMoveUp = NewAction("acGroupMoveUp", "Move &Up", "Move the selected class up", [this] { MoveClass(-1); });
  acGroupMoveDown = NewAction("acGroupMoveDown", "Move &Down", "Move the selected class down", [this] { MoveClass(1); });
  acAddMembers = NewAction("acAddMembers", "Add...", "Add members", [this] { AddMembers(); });
  acDeleteMembers = NewAction("acDeleteMembers", "Delete", "Delete the selected members", [this] { DeleteMembers(); });
  acMemberMoveUp = NewAction("acMemberMoveUp", "Move &Up", "Move the selected member up", [this] { MoveMember(-1); });
  acMemberMoveDown =
      NewAction("acMemberMoveDown", "Move &Down", "Move the selected member down", [this] { MoveMember(1); });
  acSort = NewAction("acSort", "&Sort", "Sort members", [this] { SortMembers(); });
  acEditSelectAll = NewAction("acEditSelectAll", "Select &All", "Select all", [this] { SelectAll(); });
  acEditSelectAll->setShortcut(QKeySequence::SelectAll);
  acEditSelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // This action is on no toolbar and in no menu, so it must be added to the form for its shortcut
  // to work.
  addAction(acEditSelectAll);

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  gbClasses = new QGroupBox(" Classes ", this);
  gbClasses->setObjectName("gbClasses");
  auto* classes = new QVBoxLayout(gbClasses);
  edFilter = new QLineEdit(gbClasses);
  edFilter->setObjectName("edFilter");
  edFilter->setPlaceholderText("Glyph name");
  tbClasses = new QToolBar(gbClasses);
  tbClasses->setObjectName("tbClasses");
  tbClasses->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Duplicate is offered in the context menu only, and Cleanup on this toolbar only.
  for (QAction* a : {acAddClass, acDelClass, acGroupsSort, acGroupMoveUp, acGroupMoveDown, acRename, acCleanup})
    tbClasses->addAction(a);
  fTree = new TKerningSetGroupTree(gbClasses, *fFeatureSet);
  classes->addWidget(tbClasses);
  classes->addWidget(edFilter);
  classes->addSpacing(8);
  classes->addWidget(fTree, 1);
  columns->addWidget(gbClasses, 1);

  auto* right = new QVBoxLayout;
  gbClassInfo = new QGroupBox(" Class Info ", this);
  gbClassInfo->setObjectName("gbClassInfo");
  auto* info = new QGridLayout(gbClassInfo);
  info->addWidget(new QLabel("Name", gbClassInfo), 0, 0);
  lblName = new QLabel("-", gbClassInfo);
  lblName->setObjectName("lblName");
  info->addWidget(lblName, 0, 1);
  info->addWidget(new QLabel("Source", gbClassInfo), 1, 0);
  lblSource = new QLabel("-", gbClassInfo);
  lblSource->setObjectName("lblSource");
  info->addWidget(lblSource, 1, 1);
  info->setColumnStretch(1, 1);
  right->addWidget(gbClassInfo);
  gbMembers = new QGroupBox(" Class Members ", this);
  gbMembers->setObjectName("gbMembers");
  auto* members = new QVBoxLayout(gbMembers);
  tbMembers = new QToolBar(gbMembers);
  tbMembers->setObjectName("tbMembers");
  tbMembers->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {acAddMembers, acDeleteMembers, acMemberMoveUp, acMemberMoveDown}) tbMembers->addAction(a);
  lbGlyphsMembers = new TGlyphListBox(gbMembers);
  lbGlyphsMembers->setObjectName("lbGlyphsMembers");
  lbGlyphsMembers->SetItemHeight(cMemberRowHeight);
  lbGlyphsMembers->SetMultiSelect(true);
  lbGlyphsMembers->setContextMenuPolicy(Qt::CustomContextMenu);
  members->addWidget(tbMembers);
  members->addWidget(lbGlyphsMembers, 1);
  right->addWidget(gbMembers, 1);
  columns->addLayout(right, 1);
  layout->addLayout(columns, 1);

  AddKernDialogButtons(*this, *layout, btnOk, btnCancel, &btnHelp, "&OK", "&Cancel");
  btnOk->setDefault(false);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(cHelpClassManager);
  });

  // The members are drawn at the default master, whichever layer is being edited elsewhere.
  fPainter = std::make_unique<TListBoxGlyphPainterSingleGroup>(lbGlyphsMembers, &fFontManager.FontContainer(),
                                                               fFontManager.FontContainer().FontMasters().DefaultMaster());
  // Shows row i as a class of one glyph: for members A, B, C row 1 puts B alone into fTempGroup.
  // That object is refilled at each call, so the pointer handed out holds the item only until the
  // next one is fetched. For a row outside the class the callback returns without setting aFound.
  fPainter->OnGetSingleGroup = [this](TListBoxGlyphPainterSingleGroup&, int aIndex, TGlyphClass*& aGroup,
                                      bool& aFound) {
    if (!fWorkingGroup || aIndex < 0 || aIndex >= fWorkingGroup->Count()) return;
    fTempGroup->fGlyphs.assign(1, fWorkingGroup->Glyph(aIndex));
    // Each direct write to fGlyphs in this form is followed by Changed(), and new code that edits
    // the vector must do the same.
    fTempGroup->Changed();
    aGroup = fTempGroup.get();
    aFound = true;
  };
  // The link from tree to members: it runs on each change of selection and at the end of each
  // Rebuild, which keeps fWorkingGroup equal to the tree's active group.
  fTree->fOnGroupChange = [this](TKerningSetGroupTree&, TGlyphClass* aClass) {
    fWorkingGroup = aClass;
    ShowMembers(false);
    UpdateActions();
  };
  // Runs at each keystroke. While the text names no glyph the tree is empty, and the selection
  // lost with its rows does not return when rows appear again.
  connect(edFilter, &QLineEdit::textChanged, this, [this] {
    fTree->SetFilter(edFilter->text().toStdString());
    fTree->Rebuild(true, nullptr);
  });
  connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this] {
    RenameClass();
    UpdateActions();
  });
  connect(lbGlyphsMembers, &TGlyphListBox::Clicked, this, [this] { UpdateActions(); });
  connect(lbGlyphsMembers->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  // For a scroll area the requested position is in viewport coordinates, hence the mapping through
  // the viewport. The actions belong to the form and outlive the local menu.
  connect(fTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    QMenu menu(this);
    for (QAction* a : {acAddClass, acDuplicateClass, acDelClass, acGroupsSort, acGroupMoveUp, acGroupMoveDown, acRename})
      menu.addAction(a);
    menu.exec(fTree->viewport()->mapToGlobal(aPos));
  });
  connect(lbGlyphsMembers, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    QMenu menu(this);
    for (QAction* a : {acAddMembers, acDeleteMembers, acMemberMoveUp, acMemberMoveDown, acSort}) menu.addAction(a);
    menu.exec(lbGlyphsMembers->viewport()->mapToGlobal(aPos));
  });
  fTree->installEventFilter(this);
  lbGlyphsMembers->installEventFilter(this);
}

void TClassManagerForm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  // A dialog can be shown more than once; copying the original again would throw away the edits
  // made so far.
  if (fPrepared) return;
  fPrepared = true;
  {
    const QSignalBlocker block(acGroupsSort);
    acGroupsSort->setChecked(AppSettings().GroupManagerSorted);
  }
  fTree->SetKeepSortedByName(AppSettings().GroupManagerSorted);
  fFeatureSet->AssignVX14(fOriginalSet);
  // The reference counts tell the unused classes.
  fFeatureSet->ClearReferences();
  // The counts start from the cleared state and must be complete before the Rebuild below, whose
  // captions mark the classes with count 0.
  fFeatureSet->Lookups().ReferenceClasses(true);
  fTree->Rebuild(false, fActiveGroup);
  fWorkingGroup = fTree->ActiveGroup();
  ShowMembers(false);
  UpdateActions();
}

// The only way back to the original set. If the caller leaves it out, as after Cancel, the
// original keeps its classes.
void TClassManagerForm::Finalize() { fOriginalSet.AssignVX14(*fFeatureSet); }

// Fills the right side from fWorkingGroup, which the caller must have set first; null empties the
// list and puts "-" in both labels. The title counts the classes of the whole set, not only the
// rows a filter leaves. A kept selection is kept by row number, not by glyph.
void TClassManagerForm::ShowMembers(bool aKeepSelection) {
  gbClasses->setTitle(ManagerText(Format(" Classes (%d) ", {fFeatureSet->GlyphClasses().CountNonSingleClasses()})));
  const std::vector<int> selected = aKeepSelection ? lbGlyphsMembers->SelectedIndexes() : std::vector<int>{};
  const int current = lbGlyphsMembers->ItemIndex();
  lbGlyphsMembers->SetCount(fWorkingGroup ? fWorkingGroup->Count() : 0);
  if (aKeepSelection) {
    for (int index : selected) lbGlyphsMembers->SetSelected(index, true);
    // The current row is put back only if at most one row is selected, so a multiple selection
    // stays as it was restored above.
    if (current >= 0 && current < lbGlyphsMembers->Count() && selected.size() <= 1) lbGlyphsMembers->SetItemIndex(current);
  }
  lbGlyphsMembers->InvalidateItems();
  lblName->setText(fWorkingGroup ? ManagerText(fWorkingGroup->fName) : QStringLiteral("-"));
  lblSource->setText(fWorkingGroup ? ManagerText(ClassSourceInfoText(*fWorkingGroup)) : QStringLiteral("-"));
}

// Derives each state from the present selection, so it can be called at any time and in any order
// with other refreshes. Several commands need exactly one selected class, deleting classes needs
// at least one.
void TClassManagerForm::UpdateActions() {
  std::vector<TGlyphClass*> selection;
  fTree->GetSelection(selection);
  const bool one = selection.size() == 1;
  const bool sorted = fTree->KeepSortedByName();
  // The position is -1 unless exactly one class is selected, which turns both moves off. With 4
  // rows, row 3 fails node < 3 and cannot move down.
  const int node = one ? fTree->indexOfTopLevelItem(fTree->NodeOf(selection.front())) : -1;
  acDuplicateClass->setEnabled(one);
  acDelClass->setEnabled(!selection.empty());
  acRename->setEnabled(one);
  // A sorted tree fixes the order of the rows by name, so moving a class would have no visible
  // place to go.
  acGroupMoveUp->setEnabled(!sorted && one && node > 0);
  acGroupMoveDown->setEnabled(!sorted && one && node >= 0 && node < fTree->topLevelItemCount() - 1);
  const std::vector<int> members = lbGlyphsMembers->SelectedIndexes();
  acAddMembers->setEnabled(one);
  acDeleteMembers->setEnabled(one && !members.empty());
  acMemberMoveUp->setEnabled(members.size() == 1 && members.front() > 0);
  acMemberMoveDown->setEnabled(members.size() == 1 && members.front() < lbGlyphsMembers->Count() - 1);
  acSort->setEnabled(lbGlyphsMembers->Count() > 0);
}

// Asks until the name is acceptable or the user cancels; false means cancelled. aName goes in as
// the proposal and keeps what was typed, so a refused name can be corrected. aSelf is the class
// being renamed: Caps may stay Caps, while a new class, with a null aSelf, is refused that name.
bool TClassManagerForm::AskClassName(const std::string& aCaption, const std::string& aLabel, std::string& aName,
                                     const TGlyphClass* aSelf) {
  for (;;) {
    if (!InputQueryText(aCaption, aLabel, aName, this)) return false;
    // Feature code names classes by these names: an empty or taken name
    // would be written out as a broken or ambiguous definition.
    std::string refusal;
    if (Trim(aName).empty()) {
      refusal = "The class name must not be empty.";
    } else {
      const TGlyphClass* other = fFeatureSet->GlyphClasses().GetClassByName(aName);
      if (other && other != aSelf) refusal = Format("A class named \"%s\" already exists.", {aName});
    }
    if (refusal.empty()) return true;
    MessageDlgLocalized(refusal, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  }
}

// Passes the glyphs of fWorkingGroup to the picker as the existing members, or null without a
// group. Cancelling and picking nothing both give false, so callers need one test only. Results
// are appended to aGlyphs.
bool TClassManagerForm::PickGlyphs(std::vector<int32_t>& aGlyphs) {
  TSelectedGlyphList picked, existing;
  if (fWorkingGroup)
    for (TGlyphContainer* g : fWorkingGroup->fGlyphs)
      if (g) existing.SetSelected(g->GlyphIndex(), true);
  if (!fFontManager.SelectCompositeGlyphMembers(fFontManager.SelectedLayerInstance(), picked,
                                                TGlyphMemberFormStyle::gmfsKerningGroup, -1,
                                                fWorkingGroup ? &existing : nullptr))
    return false;
  for (int i = 0; i < picked.Count(); ++i) aGlyphs.push_back(picked.Items(i));
  return !aGlyphs.empty();
}

// Glyphs are picked first and the name is asked second; leaving either dialog keeps the staged set
// unchanged. The working group is restored on both paths before the method goes on.
void TClassManagerForm::AddClass() {
  std::vector<int32_t> glyphs;
  fWorkingGroup = nullptr;  // the picker offers every glyph
  if (!PickGlyphs(glyphs)) {
    fWorkingGroup = fTree->ActiveGroup();
    return;
  }
  fWorkingGroup = fTree->ActiveGroup();
  std::string name;
  if (!AskClassName("Enter class name", "Class name", name, nullptr)) return;
  // The new class is still owned by this method and is filled before Add moves it into the list.
  // After that only the returned pointer may be used.
  std::unique_ptr<TGlyphClass> group = fFeatureSet->GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsUser, name);
  for (int32_t glyph : glyphs) group->AddGlyphByID(glyph);
  TGlyphClass* added = fFeatureSet->GlyphClasses().Add(std::move(group));
  // Selects the new class by name. If the filter hides it, no row is selected.
  fTree->Rebuild(false, added);
}

// Proposes Caps(2) for Caps; if that name is taken, AskClassName asks again. The copy is a user
// class whatever the source was, and it has the same glyphs in the same order.
void TClassManagerForm::DuplicateClass() {
  TGlyphClass* source = fTree->ActiveGroup();
  if (!source) return;
  std::string name = source->fName + "(2)";
  if (!AskClassName("Enter class name", "Class name", name, nullptr)) return;
  std::unique_ptr<TGlyphClass> group = fFeatureSet->GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsUser, name);
  group->fGlyphs = source->fGlyphs;
  group->Changed();
  TGlyphClass* added = fFeatureSet->GlyphClasses().Add(std::move(group));
  fTree->Rebuild(false, added);
}

void TClassManagerForm::RenameClass() {
  TGlyphClass* group = fTree->ActiveGroup();
  if (!group) return;
  std::string name = group->fName;
  if (!AskClassName("Enter new name", "New name", name, group)) return;
  group->SetName(name);
  // The classes are also looked up by name, so an index made with the old name must be dropped
  // before the next GetClassByName.
  fFeatureSet->GlyphClasses().InvalidateIndex();
  fTree->RefreshTexts();
  // The selection does not change here, so nothing else would bring the label up to date.
  lblName->setText(ManagerText(group->fName));
}

void TClassManagerForm::DeleteClasses() {
  std::vector<TGlyphClass*> selection;
  fTree->GetSelection(selection);
  if (selection.empty()) return;
  TDeleteKernGroupForm form(this);
  if (form.exec() != QDialog::Accepted) return;
  const bool breakUp = form.Option() == 1;
  for (TGlyphClass* group : selection) {
    // Breaking up must come first, because it works from the class that the next line removes.
    if (breakUp) fFeatureSet->BreakClass(group);
    fFeatureSet->RemoveClass(group);
  }
  // The painter's callback reads this pointer, which may now name a removed class; it stays null
  // until the Rebuild has settled on a new selection.
  fWorkingGroup = nullptr;
  fTree->Rebuild(true, nullptr);
  fWorkingGroup = fTree->ActiveGroup();
  ShowMembers(false);
}

void TClassManagerForm::Cleanup() {
  if (!ManagerConfirm(this, "Are you sure you want to delete all unused classes?", TMsgDlgType::mtConfirmation)) return;
  // The active class may be among those removed, so its name is remembered and looked up again
  // afterwards. The lookup gives null if the class is gone.
  const std::string active = fWorkingGroup ? fWorkingGroup->fName : std::string();
  fFeatureSet->GlyphClasses().CleanClasses({});
  fWorkingGroup = active.empty() ? nullptr : fFeatureSet->GlyphClasses().GetClassByName(active);
  fTree->Rebuild(true, nullptr);
  fWorkingGroup = fTree->ActiveGroup();
  ShowMembers(false);
}

// Exchanges the class with the one shown in the next row, which can be further away in the class
// list, since single and filtered classes have no row. Classes in between keep their places.
void TClassManagerForm::MoveClass(int aDirection) {
  TGlyphClass* group = fTree->ActiveGroup();
  QTreeWidgetItem* node = fTree->NodeOf(group);
  if (!group || !node || fTree->KeepSortedByName()) return;
  const int at = fTree->indexOfTopLevelItem(node);
  const int to = at + aDirection;
  if (to < 0 || to >= fTree->topLevelItemCount()) return;
  TGlyphClass* neighbour = fTree->GetNodeData(fTree->topLevelItem(to));
  TGlyphClassList& classes = fFeatureSet->GlyphClasses();
  const int a = classes.IndexOf(group), b = classes.IndexOf(neighbour);
  if (a < 0 || b < 0) return;
  // The two classes trade places in the list.
  classes.Move(a, b);
  // The first move shifts the neighbour by one, and this one takes it to the free place. With a =
  // 0 and b = 3 in A, s, t, B the first move gives s, t, B, A, and Move(2, 0) then gives B, s, t,
  // A. For direct neighbours the second move changes nothing.
  classes.Move(a < b ? b - 1 : b + 1, a);
  // Taking the node out would drop its selection and report a group change, which would reload the
  // members. The same class is selected again below, so the active group stays right.
  const QSignalBlocker block(fTree);
  fTree->takeTopLevelItem(at);
  fTree->insertTopLevelItem(to, node);
  fTree->setCurrentItem(node);
  node->setSelected(true);
  fTree->scrollToItem(node);
}

// The sort by glyph id replaces an order made by hand or by name. The class keeps its node, so
// refreshing the texts is enough to show the new count.
void TClassManagerForm::AddMembers() {
  TGlyphClass* group = fTree->ActiveGroup();
  if (!group) return;
  std::vector<int32_t> glyphs;
  if (!PickGlyphs(glyphs)) return;
  for (int32_t glyph : glyphs) group->AddGlyphByID(glyph);
  group->SortByGlyphId();
  fTree->RefreshTexts();
  ShowMembers(true);
}

void TClassManagerForm::DeleteMembers() {
  TGlyphClass* group = fTree->ActiveGroup();
  const std::vector<int> selected = lbGlyphsMembers->SelectedIndexes();
  if (!group || selected.empty()) return;
  // No empty class is left behind: removing all the members removes the class, after a question
  // that also warns about lookups if the class is referenced.
  if (static_cast<int>(selected.size()) == group->Count()) {
    const bool used = group->fRefCount > 0;
    const std::string question =
        used ? "Removing all members from a group will also delete the group itself. All lookups using this group "
               "will be affected as well. Are you sure you want to continue?"
             : "Removing all members from a group will also delete the group itself. Are you sure you want to "
               "continue?";
    if (!ManagerConfirm(this, question, TMsgDlgType::mtWarning)) return;
    fFeatureSet->RemoveClass(group);
    fWorkingGroup = nullptr;
    fTree->Rebuild(true, nullptr);
    fWorkingGroup = fTree->ActiveGroup();
    ShowMembers(false);
    return;
  }
  // Goes from the last row to the first, because erasing shifts what follows: with rows 1 and 3
  // selected, erasing 1 first would move the glyph of row 3 to row 2. This relies on the indexes
  // being in ascending order.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    group->fGlyphs.erase(group->fGlyphs.begin() + *it);
  group->Changed();
  fTree->RefreshTexts();
  ShowMembers(false);
  // Selects the glyph that moved into the first deleted place, or the last one. After rows 3 and 4
  // of 5 are deleted this is min(3, 2) = 2. At least one member remains here, and ShowMembers must
  // have set the new count before.
  const int next = std::min(selected.front(), lbGlyphsMembers->Count() - 1);
  lbGlyphsMembers->SetItemIndex(next);
}

// Swaps one member with its neighbour; the ends of the list stop it. The number of rows stays the
// same, so it is enough to select the new row and repaint.
void TClassManagerForm::MoveMember(int aDirection) {
  TGlyphClass* group = fTree->ActiveGroup();
  const std::vector<int> selected = lbGlyphsMembers->SelectedIndexes();
  if (!group || selected.size() != 1) return;
  const int at = selected.front(), to = at + aDirection;
  if (to < 0 || to >= group->Count()) return;
  std::swap(group->fGlyphs[static_cast<size_t>(at)], group->fGlyphs[static_cast<size_t>(to)]);
  group->Changed();
  lbGlyphsMembers->SetItemIndex(to);
  lbGlyphsMembers->InvalidateItems();
}

void TClassManagerForm::SortMembers() {
  TGlyphClass* group = fTree->ActiveGroup();
  if (!group) return;
  // Names are compared character by character, so a10 comes before a2.
  std::stable_sort(group->fGlyphs.begin(), group->fGlyphs.end(),
                   [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->Name() < b->Name(); });
  group->Changed();
  ShowMembers(false);
}

// Works on whichever list has the focus. Selecting several classes leaves no active group, which
// empties the member list.
void TClassManagerForm::SelectAll() {
  if (lbGlyphsMembers->hasFocus()) {
    lbGlyphsMembers->selectAll();
  } else if (fTree->hasFocus()) {
    fTree->selectAll();
  }
  UpdateActions();
}

// Handles Delete, Insert and F2 for the tree and the member list. Only keys without a modifier
// count, so Shift+Delete and the keypad's keys, which carry a modifier of their own, go on to the
// base class.
bool TClassManagerForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    const bool plain = key->modifiers() == Qt::NoModifier;
    if (aWatched == fTree && plain) {
      // The key bypasses the action and its enabled state, so the called methods test for a
      // selection themselves, and UpdateActions is called here. Returning true keeps the key from
      // the watched widget.
      if (key->key() == Qt::Key_Delete) return DeleteClasses(), UpdateActions(), true;
      if (key->key() == Qt::Key_Insert) return AddClass(), UpdateActions(), true;
      if (key->key() == Qt::Key_F2) return RenameClass(), UpdateActions(), true;
    }
    if (aWatched == lbGlyphsMembers && plain) {
      if (key->key() == Qt::Key_Delete) return DeleteMembers(), UpdateActions(), true;
      if (key->key() == Qt::Key_Insert) return AddMembers(), UpdateActions(), true;
    }
  }
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

}  // namespace vf
