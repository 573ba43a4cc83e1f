/*
 * Builds the designer pages that edit feature parameters: optical-size numbers and names,
 * stylistic-set names, character-variant names and characters, and the conditions and
 * substitutions of a feature variation. A page fills its lists with sorted rows that carry a raw
 * reference back to the edited data. The handlers read that reference, run a modal dialog if
 * needed, write straight into the data object and then refill the list or patch the row. A list
 * must therefore be refilled when its records are replaced from elsewhere. Selection drives the
 * Modify and Delete buttons, and the context's update bracket keeps the value handlers quiet while
 * a page loads.
 */
#include "ui/designer/designerparampages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <set>

#include "fontdata/characterselection.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/namerecords.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "foundation/ui/baseform.h"
#include "font/fontcontainer.h"
#include "layout/featureparams.h"
#include "layout/featuresetnaming.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/featureparamdialogs.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

QString PageText(const std::string& aText) { return QString::fromStdString(aText); }
QString PageLanguageText(int32_t aLanguage) { return PageText(LcidToLanguageName(aLanguage)); }

// Orders rows by the text of the first column. Plain order would put "Stylistic Set 10" before
// "Stylistic Set 2", so the lists with numbered labels pass aNatural. The sort is stable: rows
// with the same first text, such as two languages of one set, keep the order of the data object.
void SortParamRows(std::vector<TParamListView::TRow>& aRows, bool aNatural) {
  std::stable_sort(aRows.begin(), aRows.end(), [aNatural](const auto& a, const auto& b) {
    const std::string left = a.fTexts.value(0).toStdString(), right = b.fTexts.value(0).toStdString();
    return aNatural ? NaturalCompareStr(left, right) < 0 : left < right;
  });
}

// One decimal, because the values behind these boxes are kept in tenths. The range is wider than a
// 16-bit field can hold; SizeBoxToTenths brings the number into range when it is stored. The
// locale decides the decimal separator.
QDoubleSpinBox* NewSizeBox(QWidget* aParent, const char* aName) {
  auto* box = new QDoubleSpinBox(aParent);
  box->setObjectName(QString::fromUtf8(aName));
  box->setDecimals(1);
  box->setRange(-100000, 100000);
  box->setSingleStep(0.1);
  box->setLocale(QLocale());
  box->setAlignment(Qt::AlignRight);
  return box;
}

void ShowPageInfo(QWidget* aParent, const std::string& aMessage) {
  MessageDlgLocalized(aMessage, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, aParent);
}

// The record of that pair, for the page's lists that refer to records.
void DeleteNameRecord(TNameInfoList& aNames, const TNameInfo* aRecord) {
  // The delete goes by language and name ID, not by address, but the record is read for both, so
  // it must still exist here. A null record changes nothing.
  if (aRecord) aNames.DeleteByLanguageName(aRecord->LanguageID, aRecord->NameID);
}

}  // namespace

// Turns a box value into stored tenths within 0..aMax: 12.3 gives 123, -5 gives 0, and 7000 gives
// 70000, which an aMax of 0xFFFF cuts to 65535. NaN and infinity give 0. The clamp is done on the
// double, before the cast, because casting an out-of-range double to an integer is undefined.
uint16_t SizeBoxToTenths(double aValue, int aMax) {
  if (!std::isfinite(aValue)) return 0;
  // nearbyint follows the current rounding mode, so nearest is set for this one call and the
  // caller's mode is put back. Truncating instead could lose a tenth when the product falls just
  // below a whole number. A tie goes to the even tenth: 0.25 gives 2.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double tenths = std::nearbyint(aValue * 10);
  std::fesetround(saved);
  return static_cast<uint16_t>(std::clamp(tenths, 0.0, static_cast<double>(aMax)));
}

// --- the list view

TParamListView::TParamListView(QWidget* aParent, const char* aName, const QStringList& aColumns)
    : QTreeWidget(aParent) {
  setObjectName(QString::fromUtf8(aName));
  setColumnCount(static_cast<int>(aColumns.size()));
  setHeaderLabels(aColumns);
  setRootIsDecorated(false);
  // SelectedRef and SelectedIndex look at the first selected item alone, so they count on single
  // selection.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(true);
  // The last column stretches over the remaining width, so the loop stops one short: with three
  // columns, columns 0 and 1 get 150 pixels.
  for (int i = 0; i + 1 < aColumns.size(); ++i) setColumnWidth(i, 150);
}

// Replaces the rows and selects the one whose reference is aSelect, or the first row when aSelect
// is null or not found, so a list with rows ends up with a selection. Rows appear in the order
// given; callers sort beforehand.
void TParamListView::Fill(std::vector<TRow> aRows, const void* aSelect) {
  // Signals stay blocked while rows are cleared and added, so listeners do not run against a
  // half-built list. The block must end before the emit at the bottom, which would otherwise be
  // swallowed. That explicit signal updates the buttons even when the new list is empty.
  QSignalBlocker blocker(this);
  clear();
  QTreeWidgetItem* selected = nullptr;
  for (TRow& row : aRows) {
    auto* item = new QTreeWidgetItem(this, row.fTexts);
    // The item holds a bare pointer value and does not own what it refers to. It may also be a
    // number cast to a pointer, as in the label list of the character-variant page.
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(row.fRef));
    if (aSelect && row.fRef == aSelect) selected = item;
  }
  if (!selected && topLevelItemCount() > 0) selected = topLevelItem(0);
  if (selected) setCurrentItem(selected);
  blocker.unblock();
  emit itemSelectionChanged();
}

// Null means no selection, but a row can hold a null reference too: a language ID of 0 is stored
// that way. The handlers of the label list therefore test SelectedIndex instead.
void* TParamListView::SelectedRef() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : items.first()->data(0, Qt::UserRole).value<void*>();
}

int TParamListView::SelectedIndex() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

// To be called once the row is out of the tree, with its former position. Selects the row above:
// after deleting row 2 it picks row 1, and after deleting row 0 the index -1 is clamped to 0, the
// row that moved up. With no rows left there is nothing to select, so the signal is sent by hand
// to get Modify and Delete disabled.
void TParamListView::SelectAfterDelete(int aDeletedIndex) {
  if (topLevelItemCount() == 0) {
    emit itemSelectionChanged();
    return;
  }
  const int index = std::clamp(aDeletedIndex - 1, 0, topLevelItemCount() - 1);
  setCurrentItem(topLevelItem(index));
}

// --- the common part

TParamPageBase::TParamPageBase(QWidget* aParent, const char* aName, TParamPageContext aContext)
    : QWidget(aParent), fContext(std::move(aContext)) {
  setObjectName(QString::fromUtf8(aName));
}

// Installs a new layout on aGroup, which must not have one yet. Where the group box already has
// its own layout, as on the size and character-variant pages, the caller passes an inner widget
// instead. The prefix forms the object names: "btnFPSize" gives btnFPSizeAdd, btnFPSizeModify and
// btnFPSizeDelete.
TParamListButtons TParamPageBase::AddListWithButtons(QWidget* aGroup, TParamListView* aList, const char* aPrefix) {
  auto* layout = new QVBoxLayout(aGroup);
  layout->addWidget(aList, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  TParamListButtons buttons{new QPushButton(QStringLiteral("&Add..."), aGroup),
                            new QPushButton(QStringLiteral("&Modify..."), aGroup),
                            new QPushButton(QStringLiteral("&Delete"), aGroup)};
  const QString prefix = QString::fromUtf8(aPrefix);
  buttons.fAdd->setObjectName(prefix + "Add");
  buttons.fModify->setObjectName(prefix + "Modify");
  buttons.fDelete->setObjectName(prefix + "Delete");
  for (QPushButton* button : {buttons.fAdd, buttons.fModify, buttons.fDelete}) row->addWidget(button);
  layout->addLayout(row);
  return buttons;
}

// Registers the list with its buttons and connects the handlers; a double click on a row runs the
// same handler as Modify. The closing call sets the starting state, in which a list without a
// selection has Modify and Delete disabled.
void TParamPageBase::Bind(TParamListView* aList, const TParamListButtons& aButtons, std::function<void()> aAdd,
                          std::function<void()> aModify, std::function<void()> aDelete) {
  fLists.emplace_back(aList, aButtons);
  connect(aList, &QTreeWidget::itemSelectionChanged, this, &TParamPageBase::UpdateParamButtons);
  connect(aList, &QTreeWidget::itemDoubleClicked, this, [aModify] { aModify(); });
  connect(aButtons.fAdd, &QPushButton::clicked, this, [aAdd] { aAdd(); });
  connect(aButtons.fModify, &QPushButton::clicked, this, [aModify] { aModify(); });
  connect(aButtons.fDelete, &QPushButton::clicked, this, [aDelete] { aDelete(); });
  UpdateParamButtons();
}

// Goes over the page's bound lists, not just the one that signalled, so it serves as the slot for
// several lists and can be called directly, as VariationEdited does. Add is left alone because it
// needs no selection.
void TParamPageBase::UpdateParamButtons() {
  for (auto& [list, buttons] : fLists) {
    const bool selected = !list->selectedItems().isEmpty();
    buttons.fModify->setEnabled(selected);
    buttons.fDelete->setEnabled(selected);
  }
}

// --- the size page

TFeatureParamSizePage::TFeatureParamSizePage(QWidget* aParent, TParamPageContext aContext)
    : TParamPageBase(aParent, "tsFPSZ", std::move(aContext)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(QStringLiteral(" Feature Parameters - Optical Size - Size Information "), this);
  layout->addWidget(group);
  auto* box = new QVBoxLayout(group);
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  seDesignSize = NewSizeBox(group, "seDesignSize");
  seSubfamilyValue = new QSpinBox(group);
  seSubfamilyValue->setObjectName(QStringLiteral("seSubfamilyValue"));
  seSubfamilyValue->setRange(0, 65535);
  seSubfamilyValue->setAlignment(Qt::AlignRight);
  seRangeStartAfter = NewSizeBox(group, "seRangeStartAfter");
  seRangeEndAt = NewSizeBox(group, "seRangeEndAt");
  form->addRow(QStringLiteral("Design Size"), seDesignSize);
  form->addRow(QStringLiteral("Subfamily Value"), seSubfamilyValue);
  form->addRow(QStringLiteral("Range Start After"), seRangeStartAfter);
  form->addRow(QStringLiteral("Range End At"), seRangeEndAt);
  box->addLayout(form);
  auto* names = new QWidget(group);
  box->addWidget(names, 1);
  lvFPSizeNamingFields = new TParamListView(names, "lvFPSizeNamingFields", {"Language ID", "Content"});
  fButtons = AddListWithButtons(names, lvFPSizeNamingFields, "btnFPSize");
  Bind(lvFPSizeNamingFields, fButtons, [this] { btnFPSizeAddClick(); }, [this] { btnFPSizeModifyClick(); },
       [this] { btnFPSizeDeleteClick(); });
  // The four boxes share one handler that stores their numbers together. They are connected after
  // being set up, so building the page does not write to the data object.
  for (QDoubleSpinBox* size : {seDesignSize, seRangeStartAfter, seRangeEndAt})
    connect(size, &QDoubleSpinBox::valueChanged, this, [this] { seFPSizeChange(); });
  connect(seSubfamilyValue, &QSpinBox::valueChanged, this, [this] { seFPSizeChange(); });
}

void TFeatureParamSizePage::ShowPage() {
  const TFeatureParamOpticalSize& size = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamOpticalSize;
  // The bracket makes seFPSizeChange return early. Without it the first setValue would fire that
  // handler, which writes the four boxes back together, and the old contents of the other three
  // would overwrite the record before they are read from it.
  fContext.fBeginUpdateFeature();
  seDesignSize->setValue(size.fDesignSize / 10.0);
  seSubfamilyValue->setValue(size.fSubfamilyValue);
  seRangeStartAfter->setValue(size.fRangeStartAfter / 10.0);
  seRangeEndAt->setValue(size.fRangeEndAt / 10.0);
  fContext.fEndUpdateFeature();
  FillSizeNames();
}

void TFeatureParamSizePage::seFPSizeChange() {
  if (fContext.fIsUpdatingFeature()) return;
  TFeatureParamOpticalSize& size = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamOpticalSize;
  size.fDesignSize = SizeBoxToTenths(seDesignSize->value(), 0xFFFF);
  size.fSubfamilyValue = static_cast<uint16_t>(seSubfamilyValue->value());
  // The start has a ceiling one tenth below that of the other two sizes: typing 7000 stores 65534
  // here but 65535 in the end field.
  size.fRangeStartAfter = SizeBoxToTenths(seRangeStartAfter->value(), 0xFFFE);
  size.fRangeEndAt = SizeBoxToTenths(seRangeEndAt->value(), 0xFFFF);
}

// The row references are addresses of records in the name list, and aSelect is compared with them.
// Rows are sorted by language name.
void TFeatureParamSizePage::FillSizeNames(const void* aSelect) {
  const TNameInfoList& names = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamOpticalSize.fNames;
  std::vector<TParamListView::TRow> rows;
  for (int i = 0; i < names.Count(); ++i) {
    TNameInfo& name = names.Get(i);
    rows.push_back({&name, {PageLanguageText(name.LanguageID), PageText(name.NameString)}});
  }
  SortParamRows(rows, false);
  lvFPSizeNamingFields->Fill(std::move(rows), aSelect);
}

void TFeatureParamSizePage::btnFPSizeAddClick() {
  TNameInfoList& names = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamOpticalSize.fNames;
  TAddFPSizeNameForm form(window());
  form.Names = &names;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // Size names are stored under name ID 0, so the language alone tells them apart. AddName returns
  // the stored record, whose address lets the refill select the new row at its sorted place.
  TNameInfo& added = names.AddName(form.GetLanguageID(), 0, form.GetContent());
  FillSizeNames(&added);
}

void TFeatureParamSizePage::btnFPSizeModifyClick() {
  auto* name = static_cast<TNameInfo*>(lvFPSizeNamingFields->SelectedRef());
  if (!name) return;
  // The dialog works on a copy, so cancelling leaves the record as it was. Patching the row is
  // enough afterwards, since the content column is not the sort key.
  std::string text = name->NameString;
  if (!EditBasicText("Optical Size - Edit Subfamily Name", text, window())) return;
  name->NameString = text;
  lvFPSizeNamingFields->selectedItems().first()->setText(1, PageText(text));
}

void TFeatureParamSizePage::btnFPSizeDeleteClick() {
  const int index = lvFPSizeNamingFields->SelectedIndex();
  if (index < 0) return;
  // The record goes first, while the row still carries its reference. takeTopLevelItem then hands
  // the row over to the caller, which has to delete it. The index was read at the top because
  // SelectAfterDelete needs the former position.
  DeleteNameRecord(fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamOpticalSize.fNames,
               static_cast<TNameInfo*>(lvFPSizeNamingFields->SelectedRef()));
  delete lvFPSizeNamingFields->takeTopLevelItem(index);
  lvFPSizeNamingFields->SelectAfterDelete(index);
}

// --- the stylistic-set page

TFeatureParamStylisticSetPage::TFeatureParamStylisticSetPage(QWidget* aParent, TParamPageContext aContext)
    : TParamPageBase(aParent, "tsFPSS", std::move(aContext)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(QStringLiteral(" Feature Parameters - Stylistic Sets - Descriptive Names "), this);
  layout->addWidget(group);
  lvFPSSNamingFields =
      new TParamListView(group, "lvFPSSNamingFields", {"Stylistic Set", "Language ID", "Content"});
  fButtons = AddListWithButtons(group, lvFPSSNamingFields, "btnFPSS");
  Bind(lvFPSSNamingFields, fButtons, [this] { btnFPSSAddClick(); }, [this] { btnFPSSModifyClick(); },
       [this] { btnFPSSDeleteClick(); });
}

// The name ID is the set number: ID 3 shows as "Stylistic Set 3". These numbered labels need the
// natural sort.
void TFeatureParamStylisticSetPage::FillStylisticSetNames(const void* aSelect) {
  const TNameInfoList& names = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamStylisticSets.fNames;
  std::vector<TParamListView::TRow> rows;
  for (int i = 0; i < names.Count(); ++i) {
    TNameInfo& name = names.Get(i);
    rows.push_back({&name,
                    {QStringLiteral("Stylistic Set %1").arg(name.NameID), PageLanguageText(name.LanguageID),
                     PageText(name.NameString)}});
  }
  SortParamRows(rows, true);
  lvFPSSNamingFields->Fill(std::move(rows), aSelect);
}

void TFeatureParamStylisticSetPage::btnFPSSAddClick() {
  TNameInfoList& names = fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamStylisticSets.fNames;
  TAddFPStylisticSetNameForm form(window());
  form.Names = &names;
  form.Features = &fContext.fFeatureSet->Features();
  // The same form also adds variant labels on the character-variant page; this type tells it which
  // kind of name is wanted, and is set before Initialize like the other inputs.
  form.FeatureParamType = TAddFPStylisticSetNameForm::TFeatureParamType::fptStylisticSet;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  TNameInfo& added = names.AddName(form.GetLanguageID(), form.GetNameID(), form.GetContent());
  FillStylisticSetNames(&added);
}

void TFeatureParamStylisticSetPage::btnFPSSModifyClick() {
  auto* name = static_cast<TNameInfo*>(lvFPSSNamingFields->SelectedRef());
  if (!name) return;
  std::string text = name->NameString;
  if (!EditBasicText(SafeFormat("Stylistic Set %d - Edit Description", {name->NameID}), text, window())) return;
  name->NameString = text;
  lvFPSSNamingFields->selectedItems().first()->setText(2, PageText(text));
}

void TFeatureParamStylisticSetPage::btnFPSSDeleteClick() {
  const int index = lvFPSSNamingFields->SelectedIndex();
  if (index < 0) return;
  // Same order as on the size page: record, row, then the new selection.
  DeleteNameRecord(fContext.fFeatureSet->FeatureParams().fOTLFFeatureParamStylisticSets.fNames,
               static_cast<TNameInfo*>(lvFPSSNamingFields->SelectedRef()));
  delete lvFPSSNamingFields->takeTopLevelItem(index);
  lvFPSSNamingFields->SelectAfterDelete(index);
}

// --- the character-variant page

TFeatureParamCharacterVariantPage::TFeatureParamCharacterVariantPage(QWidget* aParent, TParamPageContext aContext)
    : TParamPageBase(aParent, "tsFPCV", std::move(aContext)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* group = new QGroupBox(
      QStringLiteral(" Feature Parameters - Character Variant - Descriptive Names and Code-points "), this);
  layout->addWidget(group);
  auto* box = new QVBoxLayout(group);
  auto* lts = new QWidget(group);
  lvFPCVNamingFieldsLabelTooltipSample =
      new TParamListView(lts, "lvFPCVNamingFieldsLabelTooltipSample",
                         {"Language ID", "Descriptive Label", "Tooltip", "Sample Text"});
  fLTSButtons = AddListWithButtons(lts, lvFPCVNamingFieldsLabelTooltipSample, "btnFPCVLTS");
  box->addWidget(lts, 1);
  auto* variants = new QWidget(group);
  lvFPCVNamingFieldsVariants =
      new TParamListView(variants, "lvFPCVNamingFieldsVariants", {"Variant", "Language ID", "Variant Label"});
  fVarButtons = AddListWithButtons(variants, lvFPCVNamingFieldsVariants, "btnFPCVVar");
  box->addWidget(variants, 1);
  auto* codepoints = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Code-points"), group);
  edFPCVCodepoints = new QLineEdit(group);
  edFPCVCodepoints->setObjectName(QStringLiteral("edFPCVCodepoints"));
  label->setBuddy(edFPCVCodepoints);
  btnValidateCodepoints = new QPushButton(QStringLiteral("Validate and clean-up code-points"), group);
  btnValidateCodepoints->setObjectName(QStringLiteral("btnValidateCodepoints"));
  codepoints->addWidget(label);
  codepoints->addWidget(edFPCVCodepoints, 1);
  codepoints->addWidget(btnValidateCodepoints);
  box->addLayout(codepoints);
  Bind(lvFPCVNamingFieldsLabelTooltipSample, fLTSButtons, [this] { btnFPCVLTSAddClick(); },
       [this] { btnFPCVLTSModifyClick(); }, [this] { btnFPCVLTSDeleteClick(); });
  Bind(lvFPCVNamingFieldsVariants, fVarButtons, [this] { btnFPCVVarAddClick(); }, [this] { btnFPCVVarModifyClick(); },
       [this] { btnFPCVVarDeleteClick(); });
  // editingFinished comes on Enter or when the edit loses focus, so typing alone does not change
  // the variant's characters.
  connect(edFPCVCodepoints, &QLineEdit::editingFinished, this, [this] { edFPCVCodepointsExit(); });
  connect(btnValidateCodepoints, &QPushButton::clicked, this, [this] { btnValidateCodepointsClick(); });
}

// A null variant is allowed: the edit and both lists become empty and the handlers return without
// effect. The page keeps the bare pointer, so it has to be called again before the variant goes
// away.
void TFeatureParamCharacterVariantPage::ShowPage(TCharacterVariant* aVariant) {
  fVariant = aVariant;
  ShowCodepoints();
  FillCharacterVariantNames();
}

// Also used after an edit, to replace the typed text with what was really stored. CleanCodepoints
// later parses this same text, so the format written here must stay readable to
// AssignCharactersEx.
void TFeatureParamCharacterVariantPage::ShowCodepoints() {
  fContext.fBeginUpdateFeature();
  {
    const QSignalBlocker blocker(edFPCVCodepoints);
    edFPCVCodepoints->setText(fVariant ? PageText(fVariant->fCharacters.ToStringEx(false)) : QString());
  }
  fContext.fEndUpdateFeature();
}

void TFeatureParamCharacterVariantPage::FillCharacterVariantNames() {
  FillLabelTooltipSample();
  FillVariantNames();
}

// Gathers up to three records per language into one row. A label (ID 1) and a sample text (ID 3)
// in language 1033 give a single row with an empty tooltip cell. The row stands for several
// records, so its reference holds the language ID cast to a pointer, not an address, and must not
// be dereferenced.
void TFeatureParamCharacterVariantPage::FillLabelTooltipSample(int32_t aSelectLanguage) {
  std::vector<TParamListView::TRow> rows;
  if (fVariant) {
    for (int i = 0; i < fVariant->fNames.Count(); ++i) {
      const TNameInfo& name = fVariant->fNames.Get(i);
      if (name.NameID < cCVNameLabel || name.NameID > cCVNameSampleText) continue;
      auto row = std::find_if(rows.begin(), rows.end(), [&](const TParamListView::TRow& aRow) {
        return reinterpret_cast<intptr_t>(aRow.fRef) == name.LanguageID;
      });
      if (row == rows.end()) {
        rows.push_back({reinterpret_cast<void*>(static_cast<intptr_t>(name.LanguageID)),
                        {PageLanguageText(name.LanguageID), QString(), QString(), QString()}});
        // push_back may move the rows in memory, so the iterator is taken anew.
        row = rows.end() - 1;
      }
      // The name ID doubles as the column number: label 1, tooltip 2, sample text 3, with the
      // language in column 0. The order of the columns and the IDs must stay in step.
      row->fTexts[name.NameID] = PageText(name.NameString);
    }
  }
  SortParamRows(rows, false);
  // A language of 0 becomes a null pointer, which Fill takes as no request, so the first row is
  // selected.
  lvFPCVNamingFieldsLabelTooltipSample->Fill(std::move(rows),
                                             reinterpret_cast<void*>(static_cast<intptr_t>(aSelectLanguage)));
}

// Shows the records that the label list skips. Labels count from ID 100, so ID 100 is "Variant 1"
// and ID 102 is "Variant 3". Unlike in the label list, the reference here is the address of the
// record.
void TFeatureParamCharacterVariantPage::FillVariantNames(const void* aSelect) {
  std::vector<TParamListView::TRow> rows;
  for (int i = 0; fVariant && i < fVariant->fNames.Count(); ++i) {
    TNameInfo& name = fVariant->fNames.Get(i);
    if (name.NameID < cCVNameFirstParameter) continue;
    rows.push_back({&name,
                    {QStringLiteral("Variant %1").arg(name.NameID - 99), PageLanguageText(name.LanguageID),
                     PageText(name.NameString)}});
  }
  SortParamRows(rows, true);
  lvFPCVNamingFieldsVariants->Fill(std::move(rows), aSelect);
}

void TFeatureParamCharacterVariantPage::btnFPCVLTSAddClick() {
  if (!fVariant) return;
  TAddFPCVLTSForm form(window());
  form.Names = &fVariant->fNames;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  const int32_t language = form.GetLanguageID();
  const std::string texts[] = {form.edLabel->text().toStdString(), form.edTooltip->text().toStdString(),
                               form.edSample->text().toStdString()};
  // An empty field adds no record; if the three fields are empty, nothing is stored. The IDs start
  // at 1 and the array at 0, hence id - 1.
  for (int32_t id = cCVNameLabel; id <= cCVNameSampleText; ++id)
    if (!texts[id - 1].empty()) fVariant->fNames.AddName(language, id, texts[id - 1]);
  FillLabelTooltipSample(language);
}

void TFeatureParamCharacterVariantPage::btnFPCVLTSModifyClick() {
  if (!fVariant || lvFPCVNamingFieldsLabelTooltipSample->SelectedIndex() < 0) return;
  const auto language =
      static_cast<int32_t>(reinterpret_cast<intptr_t>(lvFPCVNamingFieldsLabelTooltipSample->SelectedRef()));
  TAddFPCVLTSForm form(window());
  form.Names = &fVariant->fNames;
  form.fEditMode = true;
  QLineEdit* edits[] = {form.edLabel, form.edTooltip, form.edSample};
  // Loads the stored texts of the row's language; a field without a record stays empty. As with
  // the other dialogs, the inputs are set before Initialize.
  for (int32_t id = cCVNameLabel; id <= cCVNameSampleText; ++id)
    if (const TNameInfo* name = fVariant->fNames.FindByLangName(language, id))
      edits[id - 1]->setText(PageText(name->NameString));
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  QTreeWidgetItem* row = lvFPCVNamingFieldsLabelTooltipSample->selectedItems().first();
  // Emptying a field removes its record instead of storing an empty text. The ID is again the
  // column to patch, and the row keeps its place because the language, its sort key, does not
  // change here.
  for (int32_t id = cCVNameLabel; id <= cCVNameSampleText; ++id) {
    const std::string text = edits[id - 1]->text().toStdString();
    row->setText(id, PageText(text));
    if (!text.empty())
      fVariant->fNames.AddName(language, id, text);
    else
      fVariant->fNames.DeleteByLanguageName(language, id);
  }
}

void TFeatureParamCharacterVariantPage::btnFPCVLTSDeleteClick() {
  const int index = lvFPCVNamingFieldsLabelTooltipSample->SelectedIndex();
  if (!fVariant || index < 0) return;
  const auto language =
      static_cast<int32_t>(reinterpret_cast<intptr_t>(lvFPCVNamingFieldsLabelTooltipSample->SelectedRef()));
  // The row stands for up to three records, so they are removed by language and ID. Variant labels
  // in the same language have higher IDs and stay.
  for (int32_t id = cCVNameLabel; id <= cCVNameSampleText; ++id) fVariant->fNames.DeleteByLanguageName(language, id);
  delete lvFPCVNamingFieldsLabelTooltipSample->takeTopLevelItem(index);
  lvFPCVNamingFieldsLabelTooltipSample->SelectAfterDelete(index);
}

void TFeatureParamCharacterVariantPage::btnFPCVVarAddClick() {
  if (!fVariant) return;
  TAddFPStylisticSetNameForm form(window());
  form.Names = &fVariant->fNames;
  form.FeatureParamType = TAddFPStylisticSetNameForm::TFeatureParamType::fptCharacterVariant;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // The form's name ID is stored as it is, so it has to be the raw ID, 100 for "Variant 1", not
  // the number shown in the list.
  TNameInfo& added = fVariant->fNames.AddName(form.GetLanguageID(), form.GetNameID(), form.GetContent());
  FillVariantNames(&added);
}

void TFeatureParamCharacterVariantPage::btnFPCVVarModifyClick() {
  auto* name = static_cast<TNameInfo*>(lvFPCVNamingFieldsVariants->SelectedRef());
  // This also covers a null variant, for which FillVariantNames leaves the list empty.
  if (!name) return;
  std::string text = name->NameString;
  if (!EditBasicText(SafeFormat("Variant %d - Edit Description", {name->NameID - 99}), text, window())) return;
  name->NameString = text;
  lvFPCVNamingFieldsVariants->selectedItems().first()->setText(2, PageText(text));
}

void TFeatureParamCharacterVariantPage::btnFPCVVarDeleteClick() {
  const int index = lvFPCVNamingFieldsVariants->SelectedIndex();
  if (!fVariant || index < 0) return;
  DeleteNameRecord(fVariant->fNames, static_cast<TNameInfo*>(lvFPCVNamingFieldsVariants->SelectedRef()));
  delete lvFPCVNamingFieldsVariants->takeTopLevelItem(index);
  lvFPCVNamingFieldsVariants->SelectAfterDelete(index);
}

// Parses the text, drops duplicates and drops characters for which the font has no glyph. It
// changes neither the variant nor the edit, so the callers decide what to do with the result. When
// parsing throws, it returns false with the message in aError and leaves aCodepoints untouched.
bool TFeatureParamCharacterVariantPage::CleanCodepoints(const std::string& aText, std::vector<int32_t>& aCodepoints,
                                                        std::string& aError) const {
  TCharacterSelection parsed;
  try {
    parsed.AssignCharactersEx(aText);
  } catch (const std::exception& e) {
    aError = e.what();
    return false;
  }
  parsed.RemoveDuplicates();
  // Runs from the end so that a deletion does not shift the entries still to be checked.
  for (int i = parsed.Count() - 1; i >= 0; --i) {
    TGlyphContainer* glyph = nullptr;
    if (!fContext.fFontContainer->GlyphByCodepoint(parsed[i], glyph) || !glyph) parsed.Delete(i);
  }
  aCodepoints.clear();
  for (int i = 0; i < parsed.Count(); ++i) aCodepoints.push_back(parsed[i]);
  return true;
}

// Replaces the variant's characters with the cleaned ones. If the text cannot be parsed, they stay
// as they are, and the closing ShowCodepoints puts the stored text back in the edit.
void TFeatureParamCharacterVariantPage::ApplyCodepoints() {
  if (!fVariant) return;
  std::vector<int32_t> codepoints;
  std::string error;
  if (CleanCodepoints(edFPCVCodepoints->text().toStdString(), codepoints, error)) {
    fVariant->fCharacters.Clear();
    for (int32_t codepoint : codepoints) fVariant->fCharacters.Add(codepoint);
  }
  ShowCodepoints();
}

void TFeatureParamCharacterVariantPage::edFPCVCodepointsExit() {
  // Skips the commit while a feature is being loaded, when the edit may not yet belong to the
  // variant shown.
  if (fContext.fIsUpdatingFeature()) return;
  ApplyCodepoints();
}

// Unlike leaving the edit, this reports a parse error and the number of characters that remain. On
// an error it returns before changing the edit or the variant.
void TFeatureParamCharacterVariantPage::btnValidateCodepointsClick() {
  if (!fVariant) return;
  std::vector<int32_t> codepoints;
  std::string error;
  if (!CleanCodepoints(edFPCVCodepoints->text().toStdString(), codepoints, error)) {
    MessageDlgLocalized(error, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, window());
    return;
  }
  TCharacterSelection cleaned;
  for (int32_t codepoint : codepoints) cleaned.Add(codepoint);
  {
    // The cleaned text goes into the edit before the message, so it is already visible there.
    // ApplyCodepoints then reads it back from the edit to store it.
    const QSignalBlocker blocker(edFPCVCodepoints);
    edFPCVCodepoints->setText(PageText(cleaned.ToStringEx(false)));
  }
  ShowPageInfo(window(), "Number of characters after validating and clean-up: " + std::to_string(codepoints.size()));
  ApplyCodepoints();
}

// --- the feature variations page

TFeatureVariationPage::TFeatureVariationPage(QWidget* aParent, TParamPageContext aContext)
    : TParamPageBase(aParent, "tsVariations", std::move(aContext)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* conditions = new QGroupBox(QStringLiteral(" Variation Conditions "), this);
  auto* substitutions = new QGroupBox(QStringLiteral(" Variation Feature Substitutions  "), this);
  layout->addWidget(conditions, 1);
  layout->addWidget(substitutions, 1);
  lvVariationConditions =
      new TParamListView(conditions, "lvVariationConditions", {"Axis", "Min Value", "Max Value"});
  fConditionButtons = AddListWithButtons(conditions, lvVariationConditions, "btnVarConditions");
  lvVariationSubstitutions =
      new TParamListView(substitutions, "lvVariationSubstitutions", {"Feature From", "Feature To"});
  fSubstitutionButtons = AddListWithButtons(substitutions, lvVariationSubstitutions, "btnVarSubstitutions");
  // Shares the width evenly among the columns, which replaces the fixed 150 pixels set by the
  // list's constructor.
  for (QTreeWidget* list : {static_cast<QTreeWidget*>(lvVariationConditions), static_cast<QTreeWidget*>(lvVariationSubstitutions)})
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
  Bind(lvVariationConditions, fConditionButtons, [this] { btnVarConditionsAddClick(); },
       [this] { btnVarConditionsModifyClick(); }, [this] { btnVarConditionsDeleteClick(); });
  Bind(lvVariationSubstitutions, fSubstitutionButtons, [this] { btnVarSubstitutionsAddClick(); },
       [this] { btnVarSubstitutionsModifyClick(); }, [this] { btnVarSubstitutionsDeleteClick(); });
}

// Null is allowed and empties both lists. The pointer is kept for the handlers, so the page must
// be given another one, or null, before the variation goes away.
void TFeatureVariationPage::FillVariation(TOpenTypeFeatureVariation* aVariation) {
  fVariation = aVariation;
  FillConditions();
  FillSubstitutions();
}

void TFeatureVariationPage::FillConditions(const void* aSelect) {
  std::vector<TParamListView::TRow> rows;
  for (int i = 0; fVariation && i < fVariation->fConditions.Count(); ++i) {
    TVarCondition* condition = fVariation->fConditions[i];
    // Shows an axis as "wght (Weight)", with the padding spaces of a short tag trimmed. A
    // condition without an axis gets an empty text and so sorts to the top.
    const std::string axis = condition->fAxis ? SafeFormat("%s (%s)", {Trim(condition->fAxis->AxisTag.ToString()),
                                                                       condition->fAxis->DisplayName()})
                                              : std::string();
    rows.push_back({condition, {PageText(axis), PageText(AxisValueText(condition->fMin)), PageText(AxisValueText(condition->fMax))}});
  }
  SortParamRows(rows, false);
  lvVariationConditions->Fill(std::move(rows), aSelect);
}

void TFeatureVariationPage::FillSubstitutions(const void* aSelect) {
  std::vector<TParamListView::TRow> rows;
  for (int i = 0; fVariation && i < fVariation->fSubstitutions.Count(); ++i) {
    TVarFeatureSubstitution* substitution = fVariation->fSubstitutions[i];
    // A substitution may lack either feature; its cell then stays empty.
    auto name = [](const TOpenTypeFeature* aFeature) {
      return aFeature ? PageText(aFeature->GetDisplayName()) : QString();
    };
    rows.push_back({substitution, {name(substitution->fFeatureFrom), name(substitution->fFeatureTo)}});
  }
  SortParamRows(rows, false);
  lvVariationSubstitutions->Fill(std::move(rows), aSelect);
}

// The common end of the handlers that change a condition or substitution. It runs after the data
// and the list are up to date, since it refreshes the buttons from the selection and recounts
// references from the changed data. The callback comes last and may be unset.
void TFeatureVariationPage::VariationEdited() {
  UpdateParamButtons();
  fContext.fFeatureSet->UpdateReferenceCounters();
  if (fContext.fVariationEdited) fContext.fVariationEdited();
}

void TFeatureVariationPage::btnVarConditionsAddClick() {
  if (!fVariation) return;
  TAddVariationConditionForm form(window());
  form.VariationAxes = &fContext.fFontContainer->VariationAxes();
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // The address of the new condition lets the refill select its row wherever the sort by axis puts
  // it.
  TVarCondition* added = fVariation->fConditions.AddConditionUser(form.fAxis, form.fMinValue, form.fMaxValue);
  FillConditions(added);
  VariationEdited();
}

void TFeatureVariationPage::btnVarConditionsModifyClick() {
  auto* condition = static_cast<TVarCondition*>(lvVariationConditions->SelectedRef());
  if (!fVariation || !condition) return;
  TAddVariationConditionForm form(window());
  form.VariationAxes = &fContext.fFontContainer->VariationAxes();
  form.fAxis = condition->fAxis;
  form.fMinValue = condition->fMin;
  form.fMaxValue = condition->fMax;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // Writes into the same object, so its address still identifies the row after the refill. A
  // refill is needed rather than a patch because the axis text is the sort key.
  condition->fAxis = form.fAxis;
  condition->fMin = form.fMinValue;
  condition->fMax = form.fMaxValue;
  FillConditions(condition);
  VariationEdited();
}

void TFeatureVariationPage::btnVarConditionsDeleteClick() {
  const int index = lvVariationConditions->SelectedIndex();
  auto* condition = static_cast<TVarCondition*>(lvVariationConditions->SelectedRef());
  // Condition rows carry non-null references, so a non-null condition also means that index is a
  // valid row. Both were read before the removal, which may leave the row's reference pointing at
  // nothing.
  if (!fVariation || !condition) return;
  fVariation->fConditions.Remove(condition);
  delete lvVariationConditions->takeTopLevelItem(index);
  lvVariationConditions->SelectAfterDelete(index);
  VariationEdited();
}

void TFeatureVariationPage::btnVarSubstitutionsAddClick() {
  if (!fVariation) return;
  TAddVariationSubstitutionForm form(window());
  form.Features = &fContext.fFeatureSet->Features();
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // The form's two features are linked by pointer, so the substitution refers to features of the
  // feature set and does not copy them.
  TVarFeatureSubstitution* added = fVariation->fSubstitutions.AddSubstitution(form.fFeatureFrom, form.fFeatureTo);
  FillSubstitutions(added);
  VariationEdited();
}

void TFeatureVariationPage::btnVarSubstitutionsModifyClick() {
  auto* substitution = static_cast<TVarFeatureSubstitution*>(lvVariationSubstitutions->SelectedRef());
  if (!fVariation || !substitution) return;
  TAddVariationSubstitutionForm form(window());
  form.Features = &fContext.fFeatureSet->Features();
  form.fFeatureFrom = substitution->fFeatureFrom;
  form.fFeatureTo = substitution->fFeatureTo;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  // As with conditions, the object is changed in place and the list refilled, because the source
  // feature's name is the sort key.
  substitution->fFeatureFrom = form.fFeatureFrom;
  substitution->fFeatureTo = form.fFeatureTo;
  FillSubstitutions(substitution);
  VariationEdited();
}

void TFeatureVariationPage::btnVarSubstitutionsDeleteClick() {
  const int index = lvVariationSubstitutions->SelectedIndex();
  auto* substitution = static_cast<TVarFeatureSubstitution*>(lvVariationSubstitutions->SelectedRef());
  if (!fVariation || !substitution) return;
  // The substitution leaves the variation first, then its row goes, and VariationEdited runs last
  // so that the reference counters no longer see the removed link.
  fVariation->fSubstitutions.Remove(substitution);
  delete lvVariationSubstitutions->takeTopLevelItem(index);
  lvVariationSubstitutions->SelectAfterDelete(index);
  VariationEdited();
}

}  // namespace vf
