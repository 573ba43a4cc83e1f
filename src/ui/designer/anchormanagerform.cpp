/*
 * Builds the dialog that lists the anchor classes of a feature set and lets the user add, rename
 * and delete them. List row i stands for class i, so each change to the classes is followed by
 * FillList, which also brings the buttons up to date. Initialize binds the feature set and has to
 * come before the dialog is shown. The click handlers ask the user and pass the answer to
 * AddClass, RenameSelected or DeleteSelected, which make their own checks and apply the change at
 * once. Cursive classes are listed but can be neither renamed nor deleted.
 */
#include "ui/designer/anchormanagerform.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {

namespace {

constexpr const char* cAnchorExists = "This anchor name already exists.";
constexpr const char* cAnchorEmpty = "Please enter a name for the anchor.";
constexpr const char* cDeleteQuestion =
    "This will also remove all references from mark to base, mark to mark, and mark to ligature lookups. Do you "
    "want to continue? ";

}  // namespace

TAnchorManagerFrm::TAnchorManagerFrm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("AnchorManagerForm");
  setWindowTitle("Anchor Manager");
  QFont font = this->font();
  AssignSystemMessageFont(font);
  setFont(font);
  auto* layout = new QHBoxLayout(this);
  lbClasses = new QListWidget(this);
  lbClasses->setObjectName("lbClasses");
  lbClasses->setMinimumSize(220, 260);
  layout->addWidget(lbClasses, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [this, buttons](const char* aName, const char* aText) {
    auto* b = new QPushButton(aText, this);
    b->setObjectName(aName);
    // Push buttons in a Qt dialog are auto-default, and a focused one would take the Enter key
    // from btnClose, the default button.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAdd = button("btnAdd", "Add...");
  btnDelete = button("btnDelete", "&Delete");
  btnRename = button("btnRename", "Rename");
  // The stretch takes up the spare height, so btnClose, added after it, sits at the bottom.
  buttons->addStretch(1);
  btnClose = button("btnClose", "&Close");
  btnClose->setDefault(true);
  layout->addLayout(buttons);
  auto* rename = new QShortcut(QKeySequence(Qt::Key_F2), this);
  connect(rename, &QShortcut::activated, this, [this] {
    // The shortcut fires whatever the button's state, so F2 has to be stopped here for a cursive
    // class or an empty list.
    if (btnRename->isEnabled()) RenameClick();
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(btnRename, &QPushButton::clicked, this, [this] { RenameClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
  connect(lbClasses, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  // Clicking the current row again sends no currentRowChanged, so clicks are handled as well.
  connect(lbClasses, &QListWidget::itemClicked, this, [this] { UpdateActions(); });
  // The click handlers take a false return as a cancelled prompt and change nothing.
  fInputQuery = [this](const std::string& aCaption, const std::string& aLabel, std::string& aValue) {
    return InputQueryText(aCaption, aLabel, aValue, this);
  };
}

void TAnchorManagerFrm::Initialize(TOpenTypeFeatureSet& aFeatureSet) {
  // Only the address is kept, so the feature set must live as long as the form uses it.
  fFeatureSet = &aFeatureSet;
  // Makes FillList select the first row instead of keeping a row number from an earlier feature
  // set.
  fFilled = false;
  FillList();
}

// Tells how the dialog was closed, not whether anything changed: Close gives true and Escape
// false, and edits already made stay in both cases.
bool TAnchorManagerFrm::ShowModal() { return exec() == QDialog::Accepted; }

void TAnchorManagerFrm::FillList() {
  // Read before clear(), which loses the current row. Signals are blocked during the refill, so
  // UpdateActions is called directly at the end.
  const int selected = lbClasses->currentRow();
  const QSignalBlocker block(lbClasses);
  lbClasses->clear();
  if (fFeatureSet) {
    TAnchorClassList& classes = fFeatureSet->AnchorClasses();
    for (int i = 0; i < classes.Count(); ++i) lbClasses->addItem(QString::fromStdString(classes[i].fName));
  }
  // The row number is kept, not the class. Deleting row 3 of four leaves three rows, and min(3, 2)
  // selects the new last one.
  int row = fFilled ? std::min(selected, lbClasses->count() - 1) : 0;
  if (lbClasses->count() == 0) row = -1;
  lbClasses->setCurrentRow(row);
  fFilled = true;
  UpdateActions();
}

// The pointer leads into the feature set's own list, so it should be fetched again after a class
// is created or deleted.
TAnchorClass* TAnchorManagerFrm::SelectedClass() const {
  const int row = lbClasses->currentRow();
  if (!fFeatureSet || row < 0 || row >= fFeatureSet->AnchorClasses().Count()) return nullptr;
  return &fFeatureSet->AnchorClasses()[row];
}

void TAnchorManagerFrm::UpdateActions() {
  TAnchorClass* selected = SelectedClass();
  const bool editable = selected && !selected->fIsCursive;
  btnRename->setEnabled(editable);
  btnDelete->setEnabled(editable);
  btnAdd->setEnabled(fFeatureSet != nullptr);
}

// Returns the message to show, or an empty string for a usable name. aOwn is left out of the
// comparison by address, so a class does not clash with itself. Names are compared exactly: "Top"
// and "top" can both exist. The feature set must be bound, which both callers check first.
std::string TAnchorManagerFrm::NameProblem(const std::string& aName, const TAnchorClass* aOwn) const {
  if (aName.empty()) return cAnchorEmpty;
  TAnchorClassList& classes = fFeatureSet->AnchorClasses();
  for (int i = 0; i < classes.Count(); ++i)
    if (&classes[i] != aOwn && classes[i].fName == aName) return cAnchorExists;
  return {};
}

bool TAnchorManagerFrm::AddClass(const std::string& aName) {
  if (!fFeatureSet) return false;
  // Trimmed before the check, so a name made of blanks counts as empty.
  const std::string name = Trim(aName);
  const std::string problem = NameProblem(name, nullptr);
  if (!problem.empty()) {
    MessageDlgLocalized(problem, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  fFeatureSet->AnchorClasses().CreateClass(name);
  FillList();
  return true;
}

bool TAnchorManagerFrm::RenameSelected(const std::string& aName) {
  TAnchorClass* selected = SelectedClass();
  if (!selected || selected->fIsCursive) return false;
  const std::string name = Trim(aName);
  // An unchanged name counts as success and needs no refill.
  if (name == selected->fName) return true;
  const std::string problem = NameProblem(name, selected);
  if (!problem.empty()) {
    MessageDlgLocalized(problem, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  selected->SetName(name);
  FillList();
  return true;
}

void TAnchorManagerFrm::DeleteSelected() {
  TAnchorClass* selected = SelectedClass();
  if (!selected || selected->fIsCursive) return;
  // Deletion goes through the feature set and not the class list, because references from lookups
  // have to go too. The selected pointer must not be used after this.
  fFeatureSet->DeleteAnchorClass(selected);
  FillList();
}

void TAnchorManagerFrm::AddClick() {
  std::string name;
  if (!fInputQuery("Enter anchor name", "Anchor name", name)) return;
  // A rejected name ends the action after its message; the prompt is not opened again.
  AddClass(name);
}

void TAnchorManagerFrm::RenameClick() {
  TAnchorClass* selected = SelectedClass();
  if (!selected || selected->fIsCursive) return;
  // The prompt edits a copy, so cancelling leaves the class as it was.
  std::string name = selected->fName;
  if (!fInputQuery("Enter new name", "New name", name)) return;
  RenameSelected(name);
}

void TAnchorManagerFrm::DeleteClick() {
  TAnchorClass* selected = SelectedClass();
  if (!selected || selected->fIsCursive) return;
  // Any answer other than Yes keeps the class.
  if (MessageDlgLocalized(cDeleteQuestion, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                          this) != TMsgDlgBtn::mbYes)
    return;
  DeleteSelected();
}

}  // namespace vf
