/*
 * Edits a text while keeping its line break style apart from its content: the memo works with
 * plain line feeds, and fCRLF records whether they go out as CR LF. SetText determines the style
 * and Text puts it back. Loading and saving go through the same two methods, so a file is treated
 * like text handed in by the caller. The file dialogs share a filter, which a helper converts from
 * pipe-separated pairs to Qt's form.
 */
#include "app/advancededitform.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// Every CR LF and lone CR as LF.
QString WithLineFeeds(QString aText) {
  // The pairs must go first: replacing lone CRs before them would turn each CR LF into two line
  // feeds.
  aText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  aText.replace(u'\r', u'\n');
  return aText;
}

// The text is read as its byte order mark says, else as UTF-8 when it is
// valid UTF-8, else as the system code page.
QString DecodeTextFile(const QByteArray& aBytes) {
  if (auto bom = QStringConverter::encodingForData(aBytes)) {
    QStringDecoder decoder(*bom);
    QString text = decoder(aBytes);
    // Removes the byte order mark if the decoder left it in, since it would otherwise become an
    // invisible first character of the text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  // Stateless makes a sequence cut off at the end of the data count as an error instead of waiting
  // for more input, so such a file goes to the code page fallback. An empty file passes as valid
  // UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(aBytes);
  if (!utf8.hasError()) return text;
  return QString::fromStdString(AnsiToUtf8(std::string_view(aBytes.constData(), static_cast<size_t>(aBytes.size()))));
}

}  // namespace

// Parts are taken in pairs of name and pattern, and a last part without a partner is ignored.
// "Fonts|*.ttf;*.otf" becomes "Fonts (*.ttf *.otf)", since Qt separates patterns with spaces. A
// name that already has a parenthesis is kept as it is, and its pattern part is not used.
QString QtFileDialogFilter(const QString& aFilter) {
  const QStringList parts = aFilter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    if (!name.contains(u'(')) name += " (" + QString(parts[i + 1]).replace(u';', u' ') + ")";
    filters << name;
  }
  return filters.join(QStringLiteral(";;"));
}

TAdvancedEditForm::TAdvancedEditForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("AdvancedEditForm");
  setWindowTitle("Edit Naming Field");
  resize(620, 400);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  btnLoad = new QPushButton("&Load...", this);
  btnSave = new QPushButton("&Save...", this);
  btnFixLineBreaks = new QPushButton("Fix Line Breaks", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  // Push buttons in a dialog are auto-default, so Enter would press whichever has the focus. With
  // this off for the others, Enter on them goes to OK.
  for (QPushButton* b : {btnLoad, btnSave, btnFixLineBreaks, btnOK, btnCancel, btnHelp}) b->setAutoDefault(false);
  btnOK->setAutoDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLoad);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnFixLineBreaks);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { UpdateFixLineBreaks(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnFixLineBreaks, &QPushButton::clicked, this, [this] { FixLineBreaks(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
  UpdateFixLineBreaks();
}

// With the CR LF pairs taken out, any CR or LF left is a different break. "a\r\nb" leaves "ab" and
// sets fCRLF; "a\r\nb\nc" leaves "ab\nc" and clears it, so Text() then writes both breaks as LF. A
// text without breaks counts as CR LF.
void TAdvancedEditForm::SetText(const std::string& aText) {
  const QString text = QString::fromStdString(aText);
  // CR LF unless some break is not one.
  fCRLF = !WithLineFeeds(QString(text).replace(QStringLiteral("\r\n"), QString())).contains(u'\n');
  // fCRLF must be set by now, because setPlainText sends textChanged and the handler reads it.
  Memo1->setPlainText(WithLineFeeds(text));
  UpdateFixLineBreaks();
}

std::string TAdvancedEditForm::Text() const {
  QString text = Memo1->toPlainText();
  if (fCRLF) text.replace(u'\n', QStringLiteral("\r\n"));
  return text.toStdString();
}

// Changes only the flag; the memo's content stays the same and the new breaks appear in Text().
// Undo in the memo does not bring the old style back.
void TAdvancedEditForm::FixLineBreaks() {
  fCRLF = true;
  UpdateFixLineBreaks();
}

// Depends on the flag and on the memo's content, so it has to run after a change to either. A text
// of one line leaves the button disabled, as there is no break to fix.
void TAdvancedEditForm::UpdateFixLineBreaks() {
  btnFixLineBreaks->setEnabled(!fCRLF && Memo1->toPlainText().contains(u'\n'));
}

// If the file cannot be opened, the memo and its break style stay as they were.
bool TAdvancedEditForm::LoadFromFile(const QString& aFileName) {
  QFile file(aFileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  SetText(DecodeTextFile(file.readAll()).toStdString());
  return true;
}

bool TAdvancedEditForm::SaveToFile(const QString& aFileName) const {
  QFile file(aFileName);
  // Opened without the Text flag, because Text() already supplies the breaks; on Windows the flag
  // would turn CR LF into CR CR LF. Truncating drops the old content as soon as the file opens.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const std::string text = Text();
  return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void TAdvancedEditForm::btnLoadClick() {
  const QString start = QString::fromStdString(AppSettings().OpenDialogInitialDirNamingField);
  QFileDialog dialog(this, QString(), start, QtFileDialogFilter(Filter));
  dialog.setDefaultSuffix(DefaultExtension);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString fileName = dialog.selectedFiles().first();
  // Stored before loading, so the folder is remembered even if the file turns out to be
  // unreadable. Saving starts from this folder but does not change it.
  AppSettings().OpenDialogInitialDirNamingField = QFileInfo(fileName).absolutePath().toStdString();
  if (!LoadFromFile(fileName))
    MessageDlgLocalized("The file could not be read.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
}

void TAdvancedEditForm::btnSaveClick() {
  QFileDialog dialog(this, QString(), QString::fromStdString(AppSettings().OpenDialogInitialDirNamingField),
                     QtFileDialogFilter(Filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(DefaultExtension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!SaveToFile(dialog.selectedFiles().first()))
    MessageDlgLocalized("The file could not be written.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
}

}  // namespace vf
