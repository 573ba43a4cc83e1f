/*
 * Small dialogs that edit or pick items of an OpenType feature set: rename, tag change, delete
 * choice, lookup picker, two list managers and a one-line prompt. The rename and tag dialogs write
 * to the model from their OK handler, which closes them only if the change was accepted. The
 * delete and picker dialogs change nothing and hand the choice back to the caller. The managers
 * share TItemManagerForm, which drives the list and reaches the model through virtual methods, so
 * their edits take effect at once. Dialogs with an Initialize() need their target fields set
 * before it is called.
 */
#include "ui/designer/tree/featuresetitemdialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fontdata/opentypetags.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

QString ItemDialogText(const std::string& aText) { return QString::fromStdString(aText); }

void PrepareItemDialog(QDialog& aDialog, const char* aCaption) {
  aDialog.setWindowTitle(QString::fromUtf8(aCaption));
  QFont font = aDialog.font();
  AssignSystemMessageFont(font);
  aDialog.setFont(font);
}

// OK and Cancel under the dialog's content; OK runs aAccept and closes on true.
QDialogButtonBox* AddItemDialogButtons(QDialog& aDialog, QVBoxLayout& aLayout, QPushButton*& aOK,
                                       QPushButton*& aCancel) {
  auto* buttons = new QDialogButtonBox(&aDialog);
  // Only Cancel is connected here. Each dialog wires OK itself, since some have to check the input
  // first and stay open when it fails.
  aOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  aOK->setObjectName(QStringLiteral("btnOK"));
  aOK->setDefault(true);
  aCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  aCancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(aCancel, &QPushButton::clicked, &aDialog, &QDialog::reject);
  aLayout.addWidget(buttons);
  return buttons;
}

void ShowItemDialogError(QWidget* aParent, const std::string& aMessage) {
  MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, aParent);
}

bool ConfirmItemDelete(QWidget* aParent, const char* aMessage) {
  return MessageDlgLocalized(aMessage, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                             aParent) == TMsgDlgBtn::mbYes;
}

// The registry row as a list item: "description (tag)".
QString TagItemText(const std::string& aDescription, const std::string& aTrimmedTag) {
  return ItemDialogText(aDescription + " (" + aTrimmedTag + ")");
}

}  // namespace

// --- rename

TOTLFRenameForm::TOTLFRenameForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  PrepareItemDialog(*this, "Change Name");
  auto* layout = new QVBoxLayout(this);
  gbName = new QGroupBox(QStringLiteral(" &Change Name"), this);
  auto* inner = new QVBoxLayout(gbName);
  edCustom = new QLineEdit(gbName);
  edCustom->setObjectName(QStringLiteral("edCustom"));
  edCustom->setMinimumWidth(280);
  inner->addWidget(edCustom);
  layout->addWidget(gbName);
  AddItemDialogButtons(*this, *layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (AcceptName()) accept();
  });
}

// A lookup takes precedence when both targets are set, as in AcceptName(). That method writes the
// new name into the item before testing it, so fOriginalName is needed to go back.
void TOTLFRenameForm::Initialize() {
  if (fLookup)
    fOriginalName = fLookup->fName;
  else if (fFeature)
    fOriginalName = fFeature->fName;
  edCustom->setText(ItemDialogText(fOriginalName));
  edCustom->selectAll();
}

// HasUniqueName() takes the item and not a text, so the trimmed name is stored first, then tested
// and put back on a clash. Without a feature set the method gives up silently and the dialog stays
// open.
bool TOTLFRenameForm::AcceptName() {
  if (!fFeatureSet) return false;
  const std::string name = Trim(edCustom->text().toStdString());
  bool accepted = false;
  if (fLookup) {
    fLookup->fName = name;
    accepted = fFeatureSet->fLookups.HasUniqueName(*fLookup);
    if (!accepted) fLookup->fName = fOriginalName;
  } else if (fFeature) {
    fFeature->fName = name;
    accepted = fFeatureSet->fFeatures.HasUniqueName(*fFeature);
    // Features are sorted by name again, so a rename may change their indexes. Lookups stay where
    // they are: in OpenType their order decides the order of application.
    if (accepted)
      fFeatureSet->fFeatures.SortByNaturalName();
    else
      fFeature->fName = fOriginalName;
  }
  if (!accepted) ShowItemDialogError(this, "Please provide a unique name.");
  return accepted;
}

// --- change tag

TChangeTagForm::TChangeTagForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  PrepareItemDialog(*this, "Change Tag");
  auto* layout = new QVBoxLayout(this);
  gbTag = new QGroupBox(QStringLiteral(" &Change Tag"), this);
  auto* grid = new QGridLayout(gbTag);
  rbDefault = new QRadioButton(QStringLiteral("Default (DFLT)"), gbTag);
  rbDefault->setObjectName(QStringLiteral("rbDefault"));
  rbDefault->setChecked(true);
  rbPredefined = new QRadioButton(QStringLiteral("Predefined"), gbTag);
  rbPredefined->setObjectName(QStringLiteral("rbPredefined"));
  lbPredefined = new QComboBox(gbTag);
  lbPredefined->setObjectName(QStringLiteral("lbPredefined"));
  lbPredefined->setMaxVisibleItems(20);
  lbPredefined->setMinimumWidth(280);
  rbCustom = new QRadioButton(QStringLiteral("Custom"), gbTag);
  rbCustom->setObjectName(QStringLiteral("rbCustom"));
  edCustom = new QLineEdit(gbTag);
  edCustom->setObjectName(QStringLiteral("edCustom"));
  edCustom->setMaxLength(4);
  grid->addWidget(rbDefault, 0, 0, 1, 2);
  grid->addWidget(rbPredefined, 1, 0);
  grid->addWidget(lbPredefined, 1, 1);
  grid->addWidget(rbCustom, 2, 0);
  grid->addWidget(edCustom, 2, 1);
  layout->addWidget(gbTag);
  AddItemDialogButtons(*this, *layout, btnOK, btnCancel);
  // The signals activated and textEdited fire for user input only, so values that Initialize()
  // sets by code do not switch the radio buttons.
  connect(lbPredefined, &QComboBox::activated, this, [this] { rbPredefined->setChecked(true); });
  connect(edCustom, &QLineEdit::textEdited, this, [this] { rbCustom->setChecked(true); });
  edCustom->installEventFilter(this);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (AcceptTag()) accept();
  });
}

void TChangeTagForm::Initialize() {
  lbPredefined->clear();
  int selected = -1;
  // Picks the radio button for the current tag: default, else predefined if a matching row was
  // found, else custom with the tag as text. It reads selected by reference, so it has to be
  // called after the list is filled.
  auto selectOr = [&](uint32_t aCurrent, bool aDefault, bool aKnown, const std::string& aTrimmed) {
    if (aDefault) {
      rbDefault->setChecked(true);
    } else if (aKnown && selected >= 0) {
      rbPredefined->setChecked(true);
    } else {
      rbCustom->setChecked(true);
      edCustom->setText(ItemDialogText(aTrimmed));
    }
    (void)aCurrent;
  };
  if (fFeature) {
    // A feature has no default tag. The constructor checked the button hidden here, but selectOr()
    // gets false for aDefault and so moves the check to one of the other two.
    rbDefault->hide();
    for (const auto& row : OpenTypeFeatures()) {
      // The count before the row is added is the index the row will get: a match on the third row
      // is seen with two rows present and gives 2. The tag goes along as item data, from which
      // AcceptTag() reads it back.
      if (row.Feature == fFeature->fTag) selected = lbPredefined->count();
      lbPredefined->addItem(TagItemText(row.Description, FeatureTagToTrimmedString(row.Feature)), row.Feature);
    }
    selectOr(fFeature->fTag, false, true, FeatureTagToTrimmedString(fFeature->fTag));
  } else if (fLanguage) {
    // Tested before fScript, because a script can be set along with the language;
    // AcceptLanguageTag() then takes it as the owner.
    rbDefault->setText(QStringLiteral("Default"));
    for (const auto& row : OpenTypeLanguages()) {
      if (row.Language == fLanguage->fTag) selected = lbPredefined->count();
      lbPredefined->addItem(TagItemText(row.Description, LanguageTagToTrimmedString(row.Language)), row.Language);
    }
    selectOr(fLanguage->fTag, fLanguage->IsDefault(), true, LanguageTagToTrimmedString(fLanguage->fTag));
  } else if (fScript) {
    const uint32_t dflt = OTTag("DFLT");
    for (const auto& row : OpenTypeScripts()) {
      // DFLT has its own radio button and is left out of the list.
      if (row.Script == dflt) continue;
      if (row.Script == fScript->fTag) selected = lbPredefined->count();
      lbPredefined->addItem(TagItemText(row.Description, ScriptTagToTrimmedString(row.Script)), row.Script);
    }
    selectOr(fScript->fTag, fScript->fTag == dflt, true, ScriptTagToTrimmedString(fScript->fTag));
  }
  // With no match the first row is shown, so that a later click on Predefined finds a valid tag.
  // An empty list gives -1, which AcceptTag() rejects.
  lbPredefined->setCurrentIndex(selected >= 0 ? selected : (lbPredefined->count() > 0 ? 0 : -1));
}

// A click into the field is enough to choose Custom, before anything is typed. The event is not
// swallowed here but goes on to the base class.
bool TChangeTagForm::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aObject == edCustom && aEvent->type() == QEvent::MouseButtonPress) rbCustom->setChecked(true);
  return TQSBaseForm::eventFilter(aObject, aEvent);
}

void TChangeTagForm::Refuse(const std::string& aMessage) { ShowItemDialogError(this, aMessage); }

// Turns the checked radio button into a tag and hands it to the Accept method for the kind of item
// being edited. True means the model was changed and the dialog may close; false keeps it open,
// without a message if the item already has this tag.
bool TChangeTagForm::AcceptTag() {
  const bool languageMode = fLanguage != nullptr;
  const bool featureMode = !languageMode && fFeature != nullptr;
  const bool scriptMode = !languageMode && !featureMode && fScript != nullptr;
  if (!fFeatureSet || (!languageMode && !featureMode && !scriptMode)) return false;
  uint32_t tag = 0;
  if (rbDefault->isChecked() && !featureMode) {
    tag = scriptMode ? OTTag("DFLT") : DefaultLanguageSystemTag;
  } else if (rbPredefined->isChecked()) {
    if (lbPredefined->currentIndex() < 0) return false;
    tag = lbPredefined->currentData().toUInt();
  } else {
    TTag custom;
    if (!TryStrToTag(edCustom->text().toStdString(), custom)) {
      Refuse("The tag in invalid. Please provide a unique tag.");
      return false;
    }
    // Brings the typed tag into the uint32_t form that the list rows and the model use.
    tag = TagToOTTag(custom);
  }
  if (featureMode) return AcceptFeatureTag(tag);
  if (languageMode) return AcceptLanguageTag(tag);
  return AcceptScriptTag(tag);
}

// All checks come before the first write, so a refusal leaves the script untouched. The tag has to
// be unique among the scripts, which are sorted again after the change.
bool TChangeTagForm::AcceptScriptTag(uint32_t aTag) {
  if (aTag == fScript->fTag) return false;
  if (fFeatureSet->fScripts.FindFirst([&](const TOpenTypeFeatureScript& s) { return &s != fScript && s.fTag == aTag; })) {
    Refuse("A script with this tag already exist. Please provide a unique tag.");
    return false;
  }
  // DFLT needs a script with a default language and an empty fLanguages. One with a default
  // language plus a single further language is refused.
  if (aTag == OTTag("DFLT") && !(fScript->fDefaultLanguage && fScript->fLanguages.Count() == 0)) {
    Refuse(
        "The default script is only allowed in combination with a default language. No other languages are allowed, "
        "so please first ensure the language requirement is fixed.");
    return false;
  }
  fScript->fTag = aTag;
  fFeatureSet->fScripts.SortByName();
  return true;
}

// A script holds its default language in fDefaultLanguage and the others in fLanguages. Changing
// between the default tag and another one therefore moves ownership from one place to the other;
// the object itself lives on, so fLanguage stays valid.
bool TChangeTagForm::AcceptLanguageTag(uint32_t aTag) {
  if (aTag == fLanguage->fTag) return false;
  TOpenTypeFeatureScript* script = fScript;
  if (!script && fLanguage->fParent) script = fLanguage->fParent->fParent;
  if (!script) return false;
  const bool taken = aTag == DefaultLanguageSystemTag ? script->fDefaultLanguage != nullptr
                                                      : script->fLanguages.FindByTag(aTag) != nullptr;
  if (taken) {
    Refuse("A language with this tag already exist. Please provide a unique tag.");
    return false;
  }
  if (aTag == DefaultLanguageSystemTag) {
    // The index is looked up before the tag is changed, so a language missing from the list leaves
    // everything as it was. The default slot is empty at this point, or the check above would have
    // refused, so the move overwrites nothing.
    const int index = script->fLanguages.IndexOf(fLanguage);
    if (index < 0) return false;
    fLanguage->fTag = aTag;
    script->fDefaultLanguage = script->fLanguages.Extract(index);
    return true;
  }
  // Reached for non-default tags only. Giving the default language of DFLT a tag of its own would
  // break the rule that AcceptScriptTag() enforces.
  if (script->fTag == OTTag("DFLT")) {
    Refuse("The default script is only allowed in combination with a default language.");
    return false;
  }
  fLanguage->fTag = aTag;
  // A former default language leaves its slot and joins the list before the sort. One that was in
  // the list already only changes its tag.
  if (script->fDefaultLanguage.get() == fLanguage) script->fLanguages.Add(std::move(script->fDefaultLanguage));
  script->fLanguages.SortByName();
  return true;
}

bool TChangeTagForm::AcceptFeatureTag(uint32_t aTag) {
  if (aTag == fFeature->fTag) return false;
  if (fFeatureSet->fFeatures.FindFirst(
          [&](const TOpenTypeFeature& f) { return &f != fFeature && f.fTag == aTag; })) {
    Refuse("A feature with this tag already exists. Please provide a unique tag.");
    return false;
  }
  fFeature->fTag = aTag;
  // For a known tag the old name is dropped and the list is asked for a unique one, after which
  // the name order has to be restored. With an unknown tag the name, and with it the position,
  // stays as it is.
  if (IsKnownFeatureTag(aTag)) {
    fFeature->fName.clear();
    fFeatureSet->fFeatures.ForceUniqueName(*fFeature);
    fFeatureSet->fFeatures.SortByNaturalName();
  }
  return true;
}

// --- delete

TDeleteFeatureLookupForm::TDeleteFeatureLookupForm(TDeleteConfirmationType aKind, bool aOptions, QWidget* aOwner)
    : TQSBaseForm(aOwner), fFirstLeftOut(aOptions) {
  const bool lookup = aKind == TDeleteConfirmationType::dctLookup;
  const char* question = lookup ? "How to delete lookup?" : "How to delete feature?";
  PrepareItemDialog(*this, question);
  auto* layout = new QVBoxLayout(this);
  rgOptions = new QGroupBox(QString::fromUtf8(question), this);
  rgOptions->setObjectName(QStringLiteral("rgOptions"));
  auto* inner = new QVBoxLayout(rgOptions);
  std::vector<const char*> options =
      lookup ? std::vector<const char*>{"Delete reference from feature",
                                        "Delete reference from all features and lookups (Note: this will also remove "
                                        "all Chained Context subtables referencing this lookup!)",
                                        "Delete lookup (Note: this will also remove all Chained Context subtables "
                                        "referencing this lookup!)"}
             : std::vector<const char*>{"Delete reference from language", "Delete reference from all languages",
                                        "Delete feature"};
  // Without a single language or feature to detach from, the first option has no meaning and is
  // removed. The preselected button is then the last one, the full delete; otherwise it is the
  // first and mildest.
  if (fFirstLeftOut) options.erase(options.begin());
  for (const char* option : options) {
    auto* button = new QRadioButton(QString::fromUtf8(option), rgOptions);
    inner->addWidget(button);
    fOptionButtons.push_back(button);
  }
  (fFirstLeftOut ? fOptionButtons.back() : fOptionButtons.front())->setChecked(true);
  layout->addWidget(rgOptions);
  AddItemDialogButtons(*this, *layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the option's number in the full list, or -1 on cancel. With the first option left out,
// two buttons remain at positions 0 and 1 and one is added, so the full delete is 2 in both cases.
int TDeleteFeatureLookupForm::Ask() {
  if (exec() != QDialog::Accepted) return -1;
  for (size_t i = 0; i < fOptionButtons.size(); ++i)
    if (fOptionButtons[i]->isChecked()) return static_cast<int>(i) + (fFirstLeftOut ? 1 : 0);
  return -1;
}

// 0 stands for the reference from one language, 1 for those from all languages, 2 for the feature
// itself and -1 for cancel. With aNoLanguage the result is never 0.
int AskDeleteFeature(QWidget* aParent, bool aNoLanguage) {
  TDeleteFeatureLookupForm form(TDeleteConfirmationType::dctFeature, aNoLanguage, aParent);
  return form.Ask();
}

// Numbered like the feature question: 0 for one feature, 1 for all features and lookups, 2 for the
// lookup itself, -1 for cancel.
int AskDeleteLookup(QWidget* aParent, bool aNoFeature) {
  TDeleteFeatureLookupForm form(TDeleteConfirmationType::dctLookup, aNoFeature, aParent);
  return form.Ask();
}

bool ConfirmDeleteScript(QWidget* aParent) {
  return ConfirmItemDelete(aParent, "Are you sure you want to delete this script?");
}
bool ConfirmDeleteLanguage(QWidget* aParent) {
  return ConfirmItemDelete(aParent, "Are you sure you want to delete this language?");
}
bool ConfirmDeleteVariation(QWidget* aParent) {
  return ConfirmItemDelete(aParent, "Are you sure you want to delete this variation?");
}

// --- lookup picker

TSelectLookupTableForm::TSelectLookupTableForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet)
    : TQSBaseForm(aOwner), fFeatureSet(&aFeatureSet) {
  PrepareItemDialog(*this, "Select lookup table");
  auto* layout = new QVBoxLayout(this);
  lblLookupTables = new QLabel(QStringLiteral("&Lookup Table:"), this);
  lbLookupTables = new QListWidget(this);
  lbLookupTables->setObjectName(QStringLiteral("lbLookupTables"));
  lbLookupTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbLookupTables->setMinimumSize(320, 260);
  lblLookupTables->setBuddy(lbLookupTables);
  layout->addWidget(lblLookupTables);
  layout->addWidget(lbLookupTables);
  AddItemDialogButtons(*this, *layout, btnOK, btnCancel);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(lbLookupTables, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// fExcludeList is read here, so a later change to it has no effect until the next call. Chained
// context positioning lookups are left out whatever that list holds. Rows keep raw pointers, so
// the lookups must stay alive while the dialog is in use.
void TSelectLookupTableForm::Initialize() {
  lbLookupTables->clear();
  for (const auto& lookup : fFeatureSet->fLookups.Items()) {
    if (fExcludeList.Contains(lookup.get())) continue;
    if (lookup->GetLookupKind() == TLookupKind::lkChainedContextPositioning) continue;
    auto* item = new QListWidgetItem(ItemDialogText(lookup->DisplayName()), lbLookupTables);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(lookup.get())));
  }
}

// Goes through the rows from top to bottom, so the result follows the list order and not the order
// of clicking. No selection gives an empty vector.
std::vector<TAbstractFeatureSetLookup*> TSelectLookupTableForm::SelectedLookups() const {
  std::vector<TAbstractFeatureSetLookup*> lookups;
  for (int i = 0; i < lbLookupTables->count(); ++i) {
    QListWidgetItem* item = lbLookupTables->item(i);
    if (item->isSelected())
      lookups.push_back(static_cast<TAbstractFeatureSetLookup*>(item->data(Qt::UserRole).value<void*>()));
  }
  return lookups;
}

// --- subtable and rule managers

TItemManagerForm::TItemManagerForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  auto* layout = new QHBoxLayout(this);
  fList = new QListWidget(this);
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fList->setMinimumSize(260, 240);
  layout->addWidget(fList, 1);
  auto* column = new QVBoxLayout;
  // Each command is an action with a button beside it. The click triggers the action and the
  // button copies its enabled state, so UpdateActions() deals with the actions alone. Adding the
  // action to the form makes its shortcut work there.
  auto makeAction = [&](const char* aName, const char* aCaption, QKeySequence aKey) {
    auto* action = new QAction(QString::fromUtf8(aCaption), this);
    action->setObjectName(QString::fromUtf8(aName));
    if (!aKey.isEmpty()) action->setShortcut(aKey);
    this->addAction(action);
    auto* button = new QPushButton(QString::fromUtf8(aCaption), this);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    column->addWidget(button);
    return action;
  };
  acNewLookup = makeAction("acNewLookup", "Add...", {});
  acDelete = makeAction("acDelete", "Delete", {});
  acRename = makeAction("acRename", "Rename", QKeySequence(Qt::Key_F2));
  acMoveUp = makeAction("acMoveUp", "Move &Up", {});
  acMovedown = makeAction("acMovedown", "Move &Down", {});
  acEditSelectAll = makeAction("acEditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
  column->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(btnClose);
  layout->addLayout(column);
  connect(acNewLookup, &QAction::triggered, this, [this] { Add(); });
  connect(acDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(acRename, &QAction::triggered, this, [this] { Rename(); });
  connect(acMoveUp, &QAction::triggered, this, [this] { Move(-1); });
  connect(acMovedown, &QAction::triggered, this, [this] { Move(1); });
  connect(acEditSelectAll, &QAction::triggered, fList, &QListWidget::selectAll);
  // Both signals are needed, because the current row and the selection can change without each
  // other.
  connect(fList, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
  connect(fList, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Needs nothing but the list and the actions. FillList() cannot run here, since the derived
  // class's virtual methods are not available during the base constructor; it has to be called
  // once the object is complete.
  UpdateActions();
}

// Clearing drops the current row and the selection, so callers that want to keep a position set
// the row again afterwards.
void TItemManagerForm::FillList() {
  fList->clear();
  for (int i = 0; i < ItemCount(); ++i) fList->addItem(ItemDialogText(ItemName(i)));
  UpdateActions();
}

// Rename and the moves act on the current row and so require exactly one selected item. With three
// items, row 0 can only go down (0 < 2) and row 2 only up.
void TItemManagerForm::UpdateActions() {
  const int current = fList->currentRow();
  const int selected = static_cast<int>(fList->selectedItems().size());
  acDelete->setEnabled(current >= 0);
  acRename->setEnabled(current >= 0 && selected == 1);
  acMoveUp->setEnabled(current > 0 && selected == 1);
  acMovedown->setEnabled(current >= 0 && current < fList->count() - 1 && selected == 1);
}

// Proposes a name numbered one above the item count, so 3 with two items present. Names are
// renewed before the list is refilled, so that it shows the final ones. Cancel leaves the model
// alone.
void TItemManagerForm::Add() {
  std::string name = SafeFormat(DefaultName(), {ItemCount() + 1});
  if (!InputQueryText(AddCaption(), AddLabel(), name, this)) return;
  AddItem(name);
  RenewNames();
  FillList();
  fList->setCurrentRow(fList->count() - 1);
}

// Runs from the bottom up, because a deletion shifts the items behind it. With rows 1 and 3
// selected, 3 goes first and 1 still fits; the other way round the old 3 would have become 2. The
// list widget keeps its rows until FillList(), so the selection can be read throughout.
void TItemManagerForm::DeleteSelected() {
  for (int i = fList->count() - 1; i >= 0; --i)
    if (fList->item(i)->isSelected()) DeleteItem(i);
  FillList();
}

void TItemManagerForm::Rename() {
  const int current = fList->currentRow();
  if (current < 0) return;
  std::string name = ItemName(current);
  if (!InputQueryText("Enter new name", "New name", name, this)) return;
  SetItemName(current, name);
  RenewNames();
  FillList();
  fList->setCurrentRow(current);
}

// The neighbour has to lie within the list: moving row 0 up gives -1 and nothing happens. The
// focus follows the moved item, so repeated moves carry it on.
void TItemManagerForm::Move(int aDirection) {
  const int current = fList->currentRow();
  const int other = current + aDirection;
  if (current < 0 || other < 0 || other >= ItemCount()) return;
  SwapItems(current, other);
  FillList();
  fList->setCurrentRow(other);
}

TSubLookupMgr::TSubLookupMgr(QWidget* aOwner, TAbstractFeatureSetLookup& aLookup)
    : TItemManagerForm(aOwner), fLookup(&aLookup) {
  PrepareItemDialog(*this, "Subtable Manager");
  fList->setObjectName(QStringLiteral("lbLookups"));
}
int TSubLookupMgr::ItemCount() const { return fLookup->SubTables().Count(); }
std::string TSubLookupMgr::ItemName(int aIndex) const { return fLookup->SubTables()[aIndex]->DisplayName(); }
void TSubLookupMgr::SetItemName(int aIndex, const std::string& aName) { fLookup->SubTables()[aIndex]->fName = aName; }
void TSubLookupMgr::AddItem(const std::string& aName) { fLookup->AddSubTable(aName); }
void TSubLookupMgr::DeleteItem(int aIndex) { fLookup->SubTables().Delete(aIndex); }
// The form's Move() passes neighbouring rows only, where moving one item past the other amounts to
// a swap.
void TSubLookupMgr::SwapItems(int aIndex, int aOther) { fLookup->SubTables().Move(aIndex, aOther); }
void TSubLookupMgr::RenewNames() { fLookup->CreatePrettySubTableNames(false); }

TRuleMgr::TRuleMgr(QWidget* aOwner, TAbstractContextBaseLookupSub& aLookupSub)
    : TItemManagerForm(aOwner), fLookupSub(&aLookupSub) {
  PrepareItemDialog(*this, "Rule Manager");
  fList->setObjectName(QStringLiteral("lbRules"));
}
int TRuleMgr::ItemCount() const { return fLookupSub->fRules.Count(); }
std::string TRuleMgr::ItemName(int aIndex) const { return fLookupSub->fRules[aIndex]->DisplayName(); }
void TRuleMgr::SetItemName(int aIndex, const std::string& aName) { fLookupSub->fRules[aIndex]->fName = aName; }
void TRuleMgr::AddItem(const std::string& aName) {
  // The rule gets the feature set of its subtable. Its name is set before the list takes over
  // ownership, since rule is null after the move.
  auto rule = std::make_unique<TContextRule>(fLookupSub->fFeatureSet);
  rule->fName = aName;
  fLookupSub->fRules.Add(std::move(rule));
}
void TRuleMgr::DeleteItem(int aIndex) { fLookupSub->fRules.Delete(aIndex); }
void TRuleMgr::SwapItems(int aIndex, int aOther) { fLookupSub->fRules.Move(aIndex, aOther); }
void TRuleMgr::RenewNames() { fLookupSub->CreatePrettyRuleNames(false); }

// --- one-line editor

TBasicEditForm::TBasicEditForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  PrepareItemDialog(*this, "Edit Naming Field");
  auto* layout = new QVBoxLayout(this);
  lblContent = new QLabel(QStringLiteral("Content"), this);
  edContent = new QLineEdit(this);
  edContent->setObjectName(QStringLiteral("edContent"));
  edContent->setMinimumWidth(320);
  lblContent->setBuddy(edContent);
  layout->addWidget(lblContent);
  layout->addWidget(edContent);
  QDialogButtonBox* buttons = AddItemDialogButtons(*this, *layout, btnOK, btnCancel);
  btnHelp = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

bool EditBasicText(const std::string& aCaption, std::string& aText, QWidget* aParent) {
  TBasicEditForm form(aParent);
  form.setWindowTitle(ItemDialogText(aCaption));
  form.edContent->setText(ItemDialogText(aText));
  if (form.exec() != QDialog::Accepted) return false;
  aText = form.edContent->text().toStdString();
  return true;
}

// Borrows the one-line editor as a plain prompt: Help is hidden and the text is preselected, so
// typing replaces it. aValue changes on OK only and is taken as typed, without trimming or a check
// for empty text.
bool InputQueryText(const std::string& aCaption, const std::string& aLabel, std::string& aValue, QWidget* aParent) {
  TBasicEditForm form(aParent);
  form.setWindowTitle(ItemDialogText(aCaption));
  form.lblContent->setText(ItemDialogText(aLabel));
  form.btnHelp->hide();
  form.edContent->setText(ItemDialogText(aValue));
  form.edContent->selectAll();
  if (form.exec() != QDialog::Accepted) return false;
  aValue = form.edContent->text().toStdString();
  return true;
}

}  // namespace vf
