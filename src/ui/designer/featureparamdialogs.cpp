/*
 * Builds the modal-style forms that collect feature names, label texts, feature pairs and axis
 * ranges, all on one base that supplies the grid and the buttons. A constructor only lays out
 * widgets; the forms with an Initialize method fill or adjust them there, from fields such as
 * Names, Features or VariationAxes, so those must be set before Initialize runs. OK ends in the
 * base's done, which asks the form's CloseCheck for a refusal text and closes only when that text
 * is empty. The two variation forms also copy the chosen values into their fields inside
 * CloseCheck, so a caller reads them after acceptance.
 */
#include "ui/designer/featureparamdialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "fontdata/fontreferencetables.h"
#include "fontdata/namerecords.h"
#include "fontdata/opentypetags.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/ui/guimetrics.h"
#include "layout/opentypefeature.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

QString DialogText(const std::string& aText) { return QString::fromStdString(aText); }

constexpr int cParamDialogHelpContext = 353;

// Appends a row: rowCount is one past the grid's last row, so calls stack downwards in the order
// they are made. The label takes the field's parent, so the field must already have one. The label
// is returned for forms that later rename or hide it.
QLabel* AddDialogRow(QGridLayout& aGrid, const char* aCaption, QWidget* aField) {
  const int row = aGrid.rowCount();
  auto* label = new QLabel(QString::fromUtf8(aCaption), aField->parentWidget());
  label->setBuddy(aField);
  aGrid.addWidget(label, row, 0);
  aGrid.addWidget(aField, row, 1);
  return label;
}

QLineEdit* NewDialogEdit(QWidget* aParent, const char* aName) {
  auto* edit = new QLineEdit(aParent);
  edit->setObjectName(QString::fromUtf8(aName));
  edit->setMinimumWidth(280);
  return edit;
}

}  // namespace

std::string AxisValueText(double aValue) { return FormatFloatUser(true, aValue); }

// --- base

TFeatureParamDialog::TFeatureParamDialog(QWidget* aOwner, const char* aCaption) : TQSBaseForm(aOwner) {
  setWindowTitle(QString::fromUtf8(aCaption));
  QFont font = this->font();
  AssignSystemMessageFont(font);
  setFont(font);
  fLayout = new QVBoxLayout(this);
  fGrid = new QGridLayout;
  // Column 1 holds the fields, so they take the extra width when the dialog grows while the
  // captions keep theirs.
  fGrid->setColumnStretch(1, 1);
  fLayout->addLayout(fGrid);
  // The stretch sits between grid and buttons and absorbs spare height; it has to be added before
  // the button box to keep the buttons at the bottom.
  fLayout->addStretch(1);
  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setProperty("helpContext", cParamDialogHelpContext);
  // QDialog::accept calls the virtual done with Accepted, which is how a click on OK arrives at
  // CloseCheck.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  fLayout->addWidget(buttons);
}

// Returning without calling the inherited done keeps the dialog open with the input intact, so the
// user can correct it after the message. Any result other than Accepted skips CloseCheck, so
// Cancel closes even with invalid input and copies nothing into the fields.
void TFeatureParamDialog::done(int aResult) {
  if (aResult == QDialog::Accepted) {
    const std::string refusal = CloseCheck();
    if (!refusal.empty()) {
      MessageDlgLocalized(refusal, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, 0, this);
      return;
    }
  }
  TQSBaseForm::done(aResult);
}

// --- the language list

TLanguageIDCombo::TLanguageIDCombo(QWidget* aParent) : QComboBox(aParent) {
  setObjectName(QStringLiteral("cbLanguageID"));
  // Editable so that a language missing from the list can be given as a number. NoInsert then
  // keeps typed text from becoming an item, which would carry no language id.
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(16);
  int preselected = -1;
  for (const TLocaleLanguageRecord& locale : LocaleLanguageRecords()) {
    // count() is read before addItem, so it is the index the new item is about to get.
    if (locale.LCID == DefaultNameLanguage) preselected = count();
    addItem(DialogText(LcidToLanguageName(locale.LCID)), locale.LCID);
  }
  // If the default language was not among the records this is -1, which clears the selection.
  setCurrentIndex(preselected);
}

// Works from the text, not the current index, because typed text need not belong to the selected
// item. An exact item name gives that item's id; otherwise the text is read as a decimal number,
// so "1033" gives 1033. Parsing in 64 bits lets a value above INT32_MAX, such as 4294967296, be
// recognised and turned into -1, as are negative numbers and words that match no item.
int32_t TLanguageIDCombo::LanguageID() const {
  const QString text = currentText();
  const int index = findText(text, Qt::MatchExactly);
  if (index >= 0) return itemData(index).toInt();
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

// --- size name

TAddFPSizeNameForm::TAddFPSizeNameForm(QWidget* aOwner) : TFeatureParamDialog(aOwner, "Add Subfamily Name") {
  setObjectName(QStringLiteral("AddFPSizeNameForm"));
  cbLanguageID = new TLanguageIDCombo(this);
  edContent = NewDialogEdit(this, "edContent");
  AddDialogRow(*fGrid, "Language ID", cbLanguageID);
  AddDialogRow(*fGrid, "Content", edContent);
}

std::string TAddFPSizeNameForm::CloseCheck() {
  const int32_t language = GetLanguageID();
  if (language < 0) return "Please provide a valid language id.";
  // The second key is fixed at 0 here, so one entry per language is the limit. Without Names the
  // duplicate check is skipped.
  if (Names && Names->Exists(language, 0)) return "This field already exists. Please provide a unique language id.";
  return {};
}

// --- stylistic set or variant name

TAddFPStylisticSetNameForm::TAddFPStylisticSetNameForm(QWidget* aOwner)
    : TFeatureParamDialog(aOwner, "Add Stylistic Set Description") {
  setObjectName(QStringLiteral("AddFPStylisticSetNameForm"));
  cbLanguageID = new TLanguageIDCombo(this);
  cbNamingID = new QComboBox(this);
  cbNamingID->setObjectName(QStringLiteral("cbNamingID"));
  edContent = NewDialogEdit(this, "edContent");
  AddDialogRow(*fGrid, "Language ID", cbLanguageID);
  lblNamingID = AddDialogRow(*fGrid, "Stylistic Set", cbNamingID);
  AddDialogRow(*fGrid, "Content", edContent);
}

// Fills the list with the ids that GetNameID later returns as item data. With neither variants nor
// Features the list stays empty, the index becomes -1 and CloseCheck refuses OK.
void TAddFPStylisticSetNameForm::Initialize() {
  cbNamingID->clear();
  if (FeatureParamType == TFeatureParamType::fptCharacterVariant) {
    setWindowTitle(QStringLiteral("Add Variant Description"));
    lblNamingID->setText(QStringLiteral("Variant"));
    // Variant ids are offset by 99: "Variant 1" carries 100 and "Variant 1000" carries 1099.
    for (int k = 1; k <= 1000; ++k) cbNamingID->addItem(QStringLiteral("Variant %1").arg(k), 99 + k);
  } else if (Features) {
    // The set sorts the numbers and drops repeats, so a stylistic set found on several features is
    // offered once.
    std::set<int> numbers;
    for (int i = 0; i < Features->Count(); ++i) {
      const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature((*Features)[i]->fTag);
      if (tag.GetParamsKind() == TFeatureParamGroup::fpgStylisticSet && tag.GetNumber() > 0)
        numbers.insert(tag.GetNumber());
    }
    for (int number : numbers) cbNamingID->addItem(QStringLiteral("Stylistic Set %1").arg(number), number);
  }
  cbNamingID->setCurrentIndex(cbNamingID->count() > 0 ? 0 : -1);
}

int32_t TAddFPStylisticSetNameForm::GetNameID() const {
  return cbNamingID->currentIndex() < 0 ? -1 : cbNamingID->currentData().toInt();
}

std::string TAddFPStylisticSetNameForm::CloseCheck() {
  const bool variant = FeatureParamType == TFeatureParamType::fptCharacterVariant;
  const int32_t language = GetLanguageID();
  if (language < 0) return "Please provide a valid language id.";
  const int32_t name = GetNameID();
  if (name < 0) return variant ? "Please provide a valid variant." : "Please provide a valid stylistic set.";
  // Uniqueness is on the pair, so the same set or variant may be described again in another
  // language.
  if (Names && Names->Exists(language, name))
    return variant ? "This field already exists. Please provide a unique combination of variant and language id."
                   : "This field already exists. Please provide a unique combination of stylistic set and language id.";
  return {};
}

// --- label, tooltip and sample

TAddFPCVLTSForm::TAddFPCVLTSForm(QWidget* aOwner) : TFeatureParamDialog(aOwner, "Add Label, Tooltip, and Sample") {
  setObjectName(QStringLiteral("AddFPCVLTSForm"));
  cbLanguageID = new TLanguageIDCombo(this);
  edLabel = NewDialogEdit(this, "edLabel");
  edTooltip = NewDialogEdit(this, "edTooltip");
  edSample = NewDialogEdit(this, "edSample");
  lblLanguageID = AddDialogRow(*fGrid, "Language ID", cbLanguageID);
  AddDialogRow(*fGrid, "Label", edLabel);
  AddDialogRow(*fGrid, "Tooltip", edTooltip);
  AddDialogRow(*fGrid, "Sample Text", edSample);
}

void TAddFPCVLTSForm::Initialize() {
  // Editing keeps the row's language.
  lblLanguageID->setVisible(!fEditMode);
  cbLanguageID->setVisible(!fEditMode);
}

std::string TAddFPCVLTSForm::CloseCheck() {
  // In edit mode the language is hidden and unchanged, and the row being edited could itself be
  // reported as a duplicate, so both language checks are skipped.
  if (!fEditMode) {
    const int32_t language = GetLanguageID();
    if (language < 0) return "Please provide a valid language id.";
    if (Names && Names->Exists(language, 1)) return "These fields already exists. Please provide a unique language id.";
  }
  // One filled field is enough. The texts are not trimmed, so a single space counts as filled.
  if (edLabel->text().isEmpty() && edTooltip->text().isEmpty() && edSample->text().isEmpty())
    return "Please make sure at least one field is provided.";
  return {};
}

// --- variation substitution

TAddVariationSubstitutionForm::TAddVariationSubstitutionForm(QWidget* aOwner)
    : TFeatureParamDialog(aOwner, "Add Variation Substitution") {
  setObjectName(QStringLiteral("AddVariationSubstitutionForm"));
  cbFeatureFrom = new QComboBox(this);
  cbFeatureFrom->setObjectName(QStringLiteral("cbFeatureFrom"));
  cbFeatureTo = new QComboBox(this);
  cbFeatureTo->setObjectName(QStringLiteral("cbFeatureTo"));
  cbFeatureFrom->setMinimumWidth(280);
  AddDialogRow(*fGrid, "Feature From", cbFeatureFrom);
  AddDialogRow(*fGrid, "Feature To", cbFeatureTo);
}

void TAddVariationSubstitutionForm::Initialize() {
  for (QComboBox* combo : {cbFeatureFrom, cbFeatureTo}) {
    combo->clear();
    const TOpenTypeFeature* given = combo == cbFeatureFrom ? fFeatureFrom : fFeatureTo;
    int selected = -1;
    for (int i = 0; Features && i < Features->Count(); ++i) {
      TOpenTypeFeature* feature = (*Features)[i];
      // Every feature gets an item, so the list index i is also the combo index.
      if (feature == given) selected = i;
      // The item holds a bare pointer, so the feature must outlive the open dialog.
      combo->addItem(DialogText(feature->GetDisplayName()), QVariant::fromValue<void*>(feature));
    }
    // With no given features both combos fall back to the first item, which CloseCheck refuses as
    // identical until one is changed.
    if (selected < 0 && combo->count() > 0) selected = 0;
    combo->setCurrentIndex(selected);
  }
}

std::string TAddVariationSubstitutionForm::CloseCheck() {
  auto chosen = [](QComboBox* aCombo) {
    return aCombo->currentIndex() < 0 ? nullptr : static_cast<TOpenTypeFeature*>(aCombo->currentData().value<void*>());
  };
  // Stored before the checks, so after a refusal the fields already hold the attempted choice;
  // they are meaningful only once the dialog has been accepted.
  fFeatureFrom = chosen(cbFeatureFrom);
  fFeatureTo = chosen(cbFeatureTo);
  if (!fFeatureFrom || !fFeatureTo) return "Please provide features.";
  if (fFeatureFrom == fFeatureTo) return "Feature From and Feature To can not be the same.";
  return {};
}

// --- variation condition

TAddVariationConditionForm::TAddVariationConditionForm(QWidget* aOwner)
    : TFeatureParamDialog(aOwner, "Add Variation Condition") {
  setObjectName(QStringLiteral("AddVariationConditionForm"));
  cbAxis = new QComboBox(this);
  cbAxis->setObjectName(QStringLiteral("cbAxis"));
  cbAxis->setMinimumWidth(280);
  auto number = [this](const char* aName) {
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QString::fromUtf8(aName));
    box->setAlignment(Qt::AlignRight);
    box->setDecimals(4);
    // A QDoubleSpinBox stops at 99.99 by default, which would clamp an axis value such as 400. The
    // decimals are set first because the range is rounded to them.
    box->setRange(-1e9, 1e9);
    box->setLocale(QLocale());
    return box;
  };
  edMinValue = number("edMinValue");
  edMaxValue = number("edMaxValue");
  AddDialogRow(*fGrid, "Axis", cbAxis);
  AddDialogRow(*fGrid, "Minimum Value", edMinValue);
  AddDialogRow(*fGrid, "Maximum Value", edMaxValue);
}

void TAddVariationConditionForm::Initialize() {
  cbAxis->clear();
  int selected = -1;
  for (int i = 0; VariationAxes && i < VariationAxes->Count(); ++i) {
    TVariationAxis& axis = (*VariationAxes)[i];
    if (!axis.axisUsed) continue;
    // Unused axes are skipped, so the combo index can differ from i: if axis 1 of three is unused,
    // axis 2 becomes item 1. Hence count() instead of i.
    if (&axis == fAxis) selected = cbAxis->count();
    cbAxis->addItem(DialogText(SafeFormat("%s (%s) range [%s, %s]", {Trim(axis.AxisTag.ToString()), axis.DisplayName(),
                                                                AxisValueText(axis.minValue),
                                                                AxisValueText(axis.maxValue)})),
                    QVariant::fromValue<void*>(&axis));
  }
  if (selected < 0 && cbAxis->count() > 0) selected = 0;
  cbAxis->setCurrentIndex(selected);
  edMinValue->setValue(fMinValue);
  edMaxValue->setValue(fMaxValue);
}

std::string TAddVariationConditionForm::CloseCheck() {
  if (cbAxis->currentIndex() < 0) return "Please provide a valid axis.";
  fAxis = static_cast<TVariationAxis*>(cbAxis->currentData().value<void*>());
  fMinValue = edMinValue->value();
  fMaxValue = edMaxValue->value();
  // A reversed range is not refused; the minimum is lowered to the maximum, so 700 to 400 is
  // stored as 400 to 400.
  if (fMinValue > fMaxValue) fMinValue = fMaxValue;
  return {};
}

}  // namespace vf
