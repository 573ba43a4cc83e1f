/*
 * Shows a localized name list as tree rows and edits the one selected entry in place. Initialize
 * fills the languages and rows and selects an entry; SelectionChanged then points fSingleName at
 * it and copies it into the edits, and LanguageEdited and ContentEdited write user changes back
 * through that pointer and refresh the row. Tree row i stands for list entry i, so adding and
 * deleting rebuild the rows and look the pointer up again. While fUpdateUICount is above zero
 * these three handlers ignore signals. Edits reach the list at once, so they are already in it
 * when the dialog is cancelled.
 */
#include "ui/overview/localizededitform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "fontdata/fontreferencetables.h"
#include "fontdata/namerecords.h"

namespace vf {

namespace {

// Checked against the reported size and again against the bytes really read.
constexpr qint64 kLocalizedFileLimit = 1024 * 1024;
const char* const kLocalizedFileFilter = "Text Files (*.txt);;All Files (*)";

// Ids below 1 mean no language and give an empty text. An id without a known name keeps its number
// visible: 9999 would show as "Unknown [9999]".
QString LocalizedLanguageText(int32_t aLanguage) {
  if (aLanguage < 1) return {};
  const std::string name = LcidToLanguageName(aLanguage);
  if (name.empty()) return QStringLiteral("Unknown [%1]").arg(aLanguage);
  return QString::fromStdString(name);
}

// Everything is reduced to a bare LF first. Replacing LF directly would turn an existing CR LF
// into CR CR LF.
QString WithCrLf(const QString& aText) {
  QString text = aText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

}  // namespace

std::function<void(QWidget*, const QString&)> TLocalizedEditForm::ShowMessage = [](QWidget* aParent,
                                                                                   const QString& aText) {
  QMessageBox::warning(aParent, QStringLiteral("Edit Localized Name Values"), aText);
};

// The list exists from the start, so SingleNameList() can be filled before Initialize. fSingleName
// stays null until a row is selected, which makes the edit handlers return early.
TLocalizedEditForm::TLocalizedEditForm(QWidget* aOwner) : QDialog(aOwner), fSingleNameList(std::make_unique<TSingleNameList>()) {
  setWindowTitle(QStringLiteral("Edit Localized Name Values"));
  auto* layout = new QVBoxLayout(this);
  auto* toolbar = new QToolBar(this);
  btnAdd = new QToolButton(toolbar);
  btnAdd->setText(QStringLiteral("Add Localized Value"));
  btnDelete = new QToolButton(toolbar);
  btnDelete->setText(QStringLiteral("Delete Localized Values"));
  toolbar->addWidget(btnAdd);
  toolbar->addWidget(btnDelete);
  layout->addWidget(toolbar);
  vstLocalizedNames = new QTreeWidget(this);
  vstLocalizedNames->setObjectName(QStringLiteral("vstLocalizedNames"));
  vstLocalizedNames->setHeaderLabels({QStringLiteral("Language"), QStringLiteral("Content")});
  vstLocalizedNames->setColumnWidth(0, 160);
  vstLocalizedNames->setRootIsDecorated(false);
  vstLocalizedNames->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(vstLocalizedNames, 1);

  auto* grid = new QHBoxLayout;
  auto* fields = new QVBoxLayout;
  fields->addWidget(new QLabel(QStringLiteral("Language"), this));
  cbLanguageID = new QComboBox(this);
  cbLanguageID->setEditable(true);
  // Without NoInsert, Enter would add the typed text as an item that carries no LCID, and
  // LanguageEdited would then find it and read its id as 0.
  cbLanguageID->setInsertPolicy(QComboBox::NoInsert);
  fields->addWidget(cbLanguageID);
  fields->addWidget(new QLabel(QStringLiteral("Content"), this));
  edContent = new QLineEdit(this);
  mmContent = new QPlainTextEdit(this);
  fields->addWidget(edContent);
  fields->addWidget(mmContent);
  grid->addLayout(fields, 1);
  auto* buttons = new QVBoxLayout;
  btnFixLineBreaks = new QPushButton(QStringLiteral("Fix Line Breaks"), this);
  btnLoad = new QPushButton(QStringLiteral("&Load..."), this);
  btnSave = new QPushButton(QStringLiteral("&Save..."), this);
  buttons->addWidget(btnFixLineBreaks);
  buttons->addWidget(btnLoad);
  buttons->addWidget(btnSave);
  buttons->addStretch(1);
  grid->addLayout(buttons);
  layout->addLayout(grid);
  auto* footer = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(footer);
  resize(600, 440);

  connect(footer, &QDialogButtonBox::accepted, this, &TLocalizedEditForm::accept);
  connect(footer, &QDialogButtonBox::rejected, this, &TLocalizedEditForm::reject);
  connect(btnAdd, &QToolButton::clicked, this, &TLocalizedEditForm::AddEntry);
  connect(btnDelete, &QToolButton::clicked, this, &TLocalizedEditForm::DeleteSelected);
  connect(vstLocalizedNames, &QTreeWidget::itemSelectionChanged, this, &TLocalizedEditForm::SelectionChanged);
  connect(cbLanguageID, &QComboBox::currentTextChanged, this, &TLocalizedEditForm::LanguageEdited);
  connect(edContent, &QLineEdit::textChanged, this, &TLocalizedEditForm::ContentEdited);
  connect(mmContent, &QPlainTextEdit::textChanged, this, &TLocalizedEditForm::ContentEdited);
  connect(btnFixLineBreaks, &QPushButton::clicked, this, [this] { mmContent->setPlainText(WithCrLf(mmContent->toPlainText())); });
  // Cancelling the file dialog gives an empty name, which ends the action without a message.
  connect(btnLoad, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromLatin1(kLocalizedFileFilter));
    QString error;
    if (!file.isEmpty() && !LoadContentFromFile(file, error)) ShowMessage(this, error);
  });
  // A dialog object is used because the static save function has no default suffix: here "names"
  // typed without an extension becomes "names.txt".
  connect(btnSave, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QString::fromLatin1(kLocalizedFileFilter));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    QString error;
    if (dialog.exec() == QDialog::Accepted && !SaveContentToFile(dialog.selectedFiles().value(0), error))
      ShowMessage(this, error);
  });
}

// Defined here, where TSingleNameList is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TLocalizedEditForm::~TLocalizedEditForm() = default;

void TLocalizedEditForm::Initialize() {
  // Filling the combo box and the rows emits change signals that must not be taken for user edits.
  ++fUpdateUICount;
  cbLanguageID->clear();
  for (const TLocaleLanguageRecord& record : LocaleLanguageRecords()) {
    const QString name = LocalizedLanguageText(record.LCID);
    // An empty name is left out, so the empty text of an entry without a language matches no item.
    if (!name.isEmpty()) cbLanguageID->addItem(name, record.LCID);
  }
  FillRows();
  edContent->setVisible(SingleLine);
  mmContent->setVisible(!SingleLine);
  btnFixLineBreaks->setVisible(!SingleLine);
  btnLoad->setVisible(!SingleLine);
  btnSave->setVisible(!SingleLine);
  int row = -1;
  // There is no break, so with several default entries the last one is selected; with none, row 0
  // is.
  for (int i = 0; i < fSingleNameList->Count(); ++i)
    if (fSingleNameList->Get(i).IsDefault()) row = i;
  --fUpdateUICount;
  SelectRow(row >= 0 ? row : 0);
  // Selecting a row normally triggers this already, but an empty list emits no signal, and the
  // edits must still be cleared and disabled.
  SelectionChanged();
}

void TLocalizedEditForm::FillRows() {
  vstLocalizedNames->clear();
  for (int i = 0; i < fSingleNameList->Count(); ++i) {
    new QTreeWidgetItem(vstLocalizedNames);
    UpdateRow(i);
  }
}

void TLocalizedEditForm::UpdateRow(int aRow) {
  QTreeWidgetItem* item = vstLocalizedNames->topLevelItem(aRow);
  // A row of -1, or one past the end, has no item; leaving here also keeps it from reaching Get().
  if (!item) return;
  const TSingleName& entry = fSingleNameList->Get(aRow);
  item->setText(0, LocalizedLanguageText(entry.Language));
  // Line breaks become spaces in the tree only, so a long text stays on one row; the entry keeps
  // them.
  item->setText(1, QString::fromStdString(entry.Value).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TLocalizedEditForm::SelectRow(int aRow) {
  vstLocalizedNames->clearSelection();
  if (QTreeWidgetItem* item = vstLocalizedNames->topLevelItem(aRow)) {
    item->setSelected(true);
    vstLocalizedNames->setCurrentItem(item);
  }
}

// Exactly one selected row makes an entry current. With none or several, fSingleName is null, the
// edits go empty and UpdateControls disables them.
void TLocalizedEditForm::SelectionChanged() {
  if (fUpdateUICount > 0) return;
  // The guard protects the entry from its own display: the text of an unnamed id would otherwise
  // come back through LanguageEdited, fail to parse as a number and be stored as -1.
  ++fUpdateUICount;
  const QList<QTreeWidgetItem*> selected = vstLocalizedNames->selectedItems();
  fSingleName = nullptr;
  if (selected.size() == 1) fSingleName = &fSingleNameList->Get(vstLocalizedNames->indexOfTopLevelItem(selected.front()));
  const QString language = fSingleName ? LocalizedLanguageText(fSingleName->Language) : QString();
  const int item = cbLanguageID->findText(language);
  cbLanguageID->setCurrentIndex(item);
  // Set after the index, because an id missing from the list gives index -1 and its text would not
  // show.
  cbLanguageID->setEditText(language);
  const QString text = fSingleName ? QString::fromStdString(fSingleName->Value) : QString();
  edContent->setText(text);
  edContent->setCursorPosition(0);
  mmContent->setPlainText(text);
  --fUpdateUICount;
  UpdateControls();
}

// A text that matches a list item takes that item's LCID. Otherwise a plain number is taken as the
// id, so "1031" works without a list entry, and any other text stores -1, which accept() refuses.
void TLocalizedEditForm::LanguageEdited() {
  if (fUpdateUICount > 0 || !fSingleName) return;
  const int item = cbLanguageID->findText(cbLanguageID->currentText());
  if (item >= 0) {
    fSingleName->Language = cbLanguageID->itemData(item).toInt();
  } else {
    bool ok = false;
    const int value = cbLanguageID->currentText().trimmed().toInt(&ok);
    fSingleName->Language = ok ? value : -1;
  }
  UpdateRow(vstLocalizedNames->indexOfTopLevelItem(vstLocalizedNames->selectedItems().value(0)));
}

// Serves both edits; SingleLine decides which one is read. The value is stored as UTF-8.
void TLocalizedEditForm::ContentEdited() {
  if (fUpdateUICount > 0 || !fSingleName) return;
  fSingleName->Value = (SingleLine ? edContent->text() : mmContent->toPlainText()).toStdString();
  UpdateRow(vstLocalizedNames->indexOfTopLevelItem(vstLocalizedNames->selectedItems().value(0)));
  UpdateControls();
}

void TLocalizedEditForm::UpdateControls() {
  const bool current = fSingleName != nullptr;
  // Deleting works on any number of rows, while the edits, Load and Save need a single current
  // entry.
  btnDelete->setEnabled(!vstLocalizedNames->selectedItems().isEmpty());
  for (QWidget* control : {static_cast<QWidget*>(cbLanguageID), static_cast<QWidget*>(edContent),
                           static_cast<QWidget*>(mmContent), static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(btnSave)})
    control->setEnabled(current);
  const QString memo = mmContent->toPlainText();
  btnFixLineBreaks->setEnabled(current && memo != WithCrLf(memo));
}

void TLocalizedEditForm::AddEntry() {
  // Language 0 counts as none, so the new row's language cell is empty and OK is refused until one
  // is chosen.
  fSingleNameList->AddName(0, std::string());
  ++fUpdateUICount;
  FillRows();
  --fUpdateUICount;
  // fSingleName is not used between the change of the list and this selection, which looks it up
  // again.
  SelectRow(fSingleNameList->Count() - 1);
  SelectionChanged();
}

void TLocalizedEditForm::DeleteSelected() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : vstLocalizedNames->selectedItems()) rows.push_back(vstLocalizedNames->indexOfTopLevelItem(item));
  std::sort(rows.rbegin(), rows.rend());
  // The remaining entries are copied in their old order into a new list, which then replaces the
  // old one.
  auto copy = std::make_unique<TSingleNameList>();
  for (int i = 0; i < fSingleNameList->Count(); ++i)
    if (std::find(rows.begin(), rows.end(), i) == rows.end())
      copy->AddName(fSingleNameList->Get(i).Language, fSingleNameList->Get(i).Value);
  // Cleared first, because it points into the list that the next line destroys.
  fSingleName = nullptr;
  fSingleNameList = std::move(copy);
  ++fUpdateUICount;
  FillRows();
  --fUpdateUICount;
  SelectRow(0);
  SelectionChanged();
}

int TLocalizedEditForm::FirstRowWithoutLanguage() const {
  // Below 1 covers both the 0 of a new entry and the -1 of an unreadable language text.
  for (int i = 0; i < fSingleNameList->Count(); ++i)
    if (fSingleNameList->Get(i).Language < 1) return i;
  return -1;
}

// Returning without QDialog::accept keeps the dialog open, with the offending row selected. The
// message counts from 1, so index 0 is reported as row 1.
void TLocalizedEditForm::accept() {
  const int row = FirstRowWithoutLanguage();
  if (row >= 0) {
    ShowMessage(this, QStringLiteral("Row %1 has no language. Choose a language or delete the row.").arg(row + 1));
    SelectRow(row);
    return;
  }
  QDialog::accept();
}

bool TLocalizedEditForm::LoadContentFromFile(const QString& aFileName, QString& aError) {
  QFile file(aFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    aError = QStringLiteral("The file \"%1\" cannot be read.").arg(aFileName);
    return false;
  }
  if (file.size() > kLocalizedFileLimit) {
    aError = QStringLiteral("The file \"%1\" is larger than 1 MB.").arg(aFileName);
    return false;
  }
  // One byte more than the limit is requested: a file that yields 1048577 bytes is too large even
  // if its reported size was smaller.
  const QByteArray bytes = file.read(kLocalizedFileLimit + 1);
  if (bytes.size() > kLocalizedFileLimit) {
    aError = QStringLiteral("The file \"%1\" is larger than 1 MB.").arg(aFileName);
    return false;
  }
  // Stateless makes a multi-byte sequence cut off at the end of the file an error instead of
  // keeping it for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Assigning to a QString runs the conversion, so hasError() has an answer only after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    aError = QStringLiteral("The file \"%1\" is not UTF-8 text.").arg(aFileName);
    return false;
  }
  // A byte order mark still in the text would become an invisible first character of the name.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // Reached only after all checks. The memo's change signal runs ContentEdited, which stores the
  // text in the current entry when SingleLine is off.
  mmContent->setPlainText(text);
  return true;
}

bool TLocalizedEditForm::SaveContentToFile(const QString& aFileName, QString& aError) {
  QFile file(aFileName);
  const QByteArray bytes = mmContent->toPlainText().toUtf8();
  // The write runs only if the open succeeded, and a short count is reported like a failed open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    aError = QStringLiteral("The file \"%1\" cannot be written.").arg(aFileName);
    return false;
  }
  return true;
}

}  // namespace vf
