/*
 * Builds the dialog that collects which glyphs to insert and where, together with the text editor
 * with name completion that it uses. ShowInsertGlyphsDialog drives one run: it sets the font,
 * loads the settings through Initialize, runs the dialog and, only after it was accepted, calls
 * Finalize and copies the results into the caller's choice. The OK button goes through btnOKClick,
 * which keeps the dialog open when nothing new would be added or the glyph limit would be passed.
 * Validate and OK both count through CountNewNames, but only Validate lets the editor's text be
 * rewritten.
 */
#include "app/insertglyphform.h"

#include <QAbstractItemView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/imagelists.h"
#include "font/fontcontainer.h"
#include "font/glyphnameranges.h"
#include "fontdata/glyphnames.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "tools/fonttools.h"

namespace vf {

namespace {

constexpr const char* kAllNamesExist = "All of the glyph names already exist in the font. None will be added.";
constexpr int kCompletionLines = 16;
constexpr int kCompletionWidth = 360;
constexpr int kImageValidate = 162;

// Decides where the backward scan of TokenBeforeCursor stops. The full stop counts as an end, so
// with the caret after "a.al" only "al" is completed and replaced.
bool EndsGlyphNameToken(QChar aChar) {
  return aChar.isSpace() || aChar == u'(' || aChar == u')' || aChar == u'[' || aChar == u']' || aChar == u'.';
}

QComboBox* PositionBox(QWidget* aParent, const char* aName, std::initializer_list<const char*> aItems) {
  auto* box = new QComboBox(aParent);
  box->setObjectName(aName);
  for (const char* item : aItems) box->addItem(item);
  return box;
}

}  // namespace

// Both position boxes list their entries in the same order, so one mapping serves both pages.
// Index 1 and any other value, including the -1 of a box without a choice, give igtLast. A new
// entry in the boxes must keep these indexes in step.
TInsertGlyphTarget InsertGlyphTargetFromPosition(int aPosition) {
  switch (aPosition) {
    case 0: return TInsertGlyphTarget::igtFirst;
    case 2: return TInsertGlyphTarget::igtBefore;
    case 3: return TInsertGlyphTarget::igtAfter;
    default: return TInsertGlyphTarget::igtLast;
  }
}

// --- the glyph-name editor

TGlyphNameEdit::TGlyphNameEdit(QWidget* aParent) : QPlainTextEdit(aParent), fCompleter(new QCompleter(this)) {
  // A plain text editor has no completer support of its own. setWidget only ties the popup to this
  // editor; the prefix, the opening and the insertion are done by the methods below.
  fCompleter->setWidget(this);
  fCompleter->setCompletionMode(QCompleter::PopupCompletion);
  fCompleter->setCaseSensitivity(Qt::CaseSensitive);
  fCompleter->setFilterMode(Qt::MatchStartsWith);
  fCompleter->setMaxVisibleItems(kCompletionLines);
  // Covers choices made in the popup itself, such as a mouse click; Tab and Enter are taken in
  // keyPressEvent. The bare name is read from the user role because the visible text also carries
  // the code point.
  connect(fCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& aIndex) { InsertCompletion(aIndex.data(Qt::UserRole).toString()); });
}

void TGlyphNameEdit::FillCompletion() {
  // The completer is the model's parent, and QCompleter::setModel deletes a previous model that it
  // owns, so calling this again does not pile up models. Without a standard name list the model
  // stays empty and nothing is proposed.
  auto* model = new QStandardItemModel(fCompleter);
  if (const TGlyphNames* names = StandardGlyphNames()) {
    for (int i = 0; i < names->GetCount(); ++i) {
      const TGlyphName& entry = names->GetItem(i);
      const QString name = QString::fromStdString(entry.GlyphName);
      // The name must come first in the visible text, because the completer compares the typed
      // prefix with the start of that text.
      auto* item = new QStandardItem(
          QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(CodePointToStr(entry.Codepoint))));
      item->setData(name, Qt::UserRole);
      model->appendRow(item);
    }
  }
  fCompleter->setModel(model);
  fCompleter->popup()->setFont(font());
}

QString TGlyphNameEdit::TokenBeforeCursor() const {
  const QTextCursor cursor = textCursor();
  const QString line = cursor.block().text();
  // The scan stays within the caret's line. In "A B.sma" with the caret at the end it stops behind
  // the full stop and returns "sma"; at the start of a line, or right behind a separator, the
  // token is empty.
  int start = cursor.positionInBlock();
  while (start > 0 && !EndsGlyphNameToken(line[start - 1])) --start;
  return line.mid(start, cursor.positionInBlock() - start);
}

void TGlyphNameEdit::ShowCompletion() {
  // An empty token is allowed here and matches every name in the list.
  fCompleter->setCompletionPrefix(TokenBeforeCursor());
  QAbstractItemView* popup = fCompleter->popup();
  // Making the first match current lets Tab or Enter take it without an arrow key. When nothing
  // matches, the index is invalid and no row is current.
  popup->setCurrentIndex(fCompleter->completionModel()->index(0, 0));
  QRect rect = cursorRect();
  // The caret's rectangle is only as wide as the caret, and the completer takes the popup's width
  // from the rectangle it is given.
  rect.setWidth(kCompletionWidth);
  fCompleter->complete(rect);
}

void TGlyphNameEdit::InsertCompletion(const QString& aName) {
  if (aName.isEmpty()) return;
  QTextCursor cursor = textCursor();
  // The typed part is selected and then replaced as a whole: with "Aac" before the caret and
  // "Aacute" chosen, three characters are selected and overwritten. Text behind the caret stays.
  const int typed = static_cast<int>(TokenBeforeCursor().size());
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
  cursor.insertText(aName);
  // textCursor() returned a copy, so the editor takes over the new caret position only through
  // this call.
  setTextCursor(cursor);
}

void TGlyphNameEdit::keyPressEvent(QKeyEvent* aEvent) {
  QAbstractItemView* popup = fCompleter->popup();
  // While the popup is open these keys act on it and return before the base class sees them;
  // otherwise Enter would also break the line and Tab would insert a tab.
  if (popup->isVisible()) {
    switch (aEvent->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const QModelIndex current = popup->currentIndex();
        popup->hide();
        if (current.isValid()) InsertCompletion(current.data(Qt::UserRole).toString());
        return;
      }
      case Qt::Key_Escape:
        popup->hide();
        return;
      default: break;
    }
  }
  if (aEvent->key() == Qt::Key_Space && (aEvent->modifiers() & Qt::ControlModifier)) {
    ShowCompletion();
    return;
  }
  // The base class must handle the key first, so that the token read below already includes the
  // character just typed or deleted.
  QPlainTextEdit::keyPressEvent(aEvent);
  if (popup->isVisible()) {
    fCompleter->setCompletionPrefix(TokenBeforeCursor());
    // A new prefix filters the list anew, so the first match has to be made current again.
    popup->setCurrentIndex(fCompleter->completionModel()->index(0, 0));
  }
}

// --- the dialog

TFormInsertGlyphs::TFormInsertGlyphs(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FormInsertGlyphs");
  setWindowTitle("Insert Glyphs");
  pcInsert = new QTabWidget(this);
  pcInsert->setObjectName("pcInsert");

  auto* byName = new QWidget(pcInsert);
  cbInsertByName = PositionBox(byName, "cbInsertByName",
                               {"At top", "After last glyph", "Before selected glyph", "After selected glyph"});
  meGlyphNames = new TGlyphNameEdit(byName);
  meGlyphNames->setObjectName("meGlyphNames");
  meGlyphNames->setLineWrapMode(QPlainTextEdit::NoWrap);
  meGlyphNames->setMinimumSize(360, 180);
  cbRanges = new QCheckBox("Ranges", byName);
  cbRanges->setObjectName("cbRanges");
  btnValidate = new QToolButton(byName);
  btnValidate->setObjectName("btnValidate");
  btnValidate->setToolTip("Validate");
  btnValidate->setText("Validate");
  btnValidate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnValidate->setIcon(dm().ilIcons16.Icon(kImageValidate));
  lbCompletion = new QLabel("For glyph name completion, press CTRL + Space bar", byName);
  lbCompletion->setObjectName("lbCompletion");
  auto* nameInsert = new QFormLayout;
  nameInsert->addRow("&Insert", cbInsertByName);
  static_cast<QLabel*>(nameInsert->labelForField(cbInsertByName))->setBuddy(cbInsertByName);
  auto* nameTools = new QHBoxLayout;
  nameTools->addWidget(cbRanges);
  nameTools->addStretch(1);
  nameTools->addWidget(btnValidate);
  auto* nameLayout = new QVBoxLayout(byName);
  nameLayout->addLayout(nameInsert);
  nameLayout->addWidget(meGlyphNames, 1);
  nameLayout->addLayout(nameTools);
  nameLayout->addWidget(lbCompletion);
  pcInsert->addTab(byName, "By Name");

  auto* byNumber = new QWidget(pcInsert);
  cbInsertByNumber =
      PositionBox(byNumber, "cbInsertByNumber",
                  {"At top", "After last glyph", "Before each selected glyph", "After each selected glyph"});
  seNumberOfGlyphs = new QSpinBox(byNumber);
  seNumberOfGlyphs->setObjectName("seNumberOfGlyphs");
  // The minimum of 1 is why btnOKClick needs no check for zero on the number page.
  seNumberOfGlyphs->setRange(1, 65536);
  seNumberOfGlyphs->setValue(1);
  auto* numberLayout = new QFormLayout(byNumber);
  numberLayout->addRow("&Insert", cbInsertByNumber);
  numberLayout->addRow("Glyph(s)", seNumberOfGlyphs);
  pcInsert->addTab(byNumber, "By Number");

  btnOK = CreateDialogButton(this, "&OK", "btnOK", true);
  btnCancel = CreateDialogButton(this, "&Cancel", "btnCancel");
  btnHelp = CreateDialogButton(this, "&Help", "btnHelp");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcInsert, 1);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));

  connect(btnValidate, &QToolButton::clicked, this, [this] { btnValidateClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  fShowMessage = [this](const std::string& aMessage, TMsgDlgType aType) {
    MessageDlgLocalized(aMessage, aType, {TMsgDlgBtn::mbOK}, 0, this);
  };
  ApplySystemFontToControl(this, 0);
}

void TFormInsertGlyphs::Initialize() {
  const TAppSettings& s = AppSettings();
  // Stored values are not taken on trust: an unknown page opens the name page, and a position of 7
  // becomes 3, one of -1 becomes 0.
  pcInsert->setCurrentIndex(s.InsertGlyphsPage == pgByNumber ? pgByNumber : pgByName);
  cbInsertByName->setCurrentIndex(std::clamp(s.InsertGlyphsCB1, 0, cbInsertByName->count() - 1));
  cbInsertByNumber->setCurrentIndex(std::clamp(s.InsertGlyphsCB2, 0, cbInsertByNumber->count() - 1));
  cbRanges->setChecked(s.InsertGlyphsRanges);
  meGlyphNames->FillCompletion();
}

std::vector<std::string> TFormInsertGlyphs::EditorLines() const {
  std::vector<std::string> lines;
  // Empty lines are kept, so entry n is line n of the editor and joining the entries with line
  // breaks gives the same text back.
  for (const QString& line : meGlyphNames->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

int32_t TFormInsertGlyphs::CountNewNames(bool aUpdateInput) {
  if (!FontContainerList) return 0;
  std::vector<std::string> lines = EditorLines();
  // The check may rewrite the lines it gets. Comparing with this copy avoids a needless
  // setPlainText, which would move the caret and drop the undo history.
  const std::vector<std::string> before = lines;
  const int32_t count = FontContainerList->CheckGlyphDefinitions(lines, aUpdateInput, true, cbRanges->isChecked());
  if (aUpdateInput && lines != before) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    meGlyphNames->setPlainText(text.join(QLatin1Char('\n')));
  }
  return count;
}

void TFormInsertGlyphs::btnValidateClick() {
  const int32_t count = CountNewNames(true);
  if (count < 1)
    fShowMessage(kAllNamesExist, TMsgDlgType::mtInformation);
  else
    fShowMessage("The number of new glyph names is " + std::to_string(count), TMsgDlgType::mtInformation);
}

void TFormInsertGlyphs::btnOKClick() {
  const int32_t existing = FontContainerList ? FontContainerList->Count() : 0;
  int64_t added = 0;
  if (pcInsert->currentIndex() == pgByName) {
    added = CountNewNames(false);
    if (added == 0) {
      fShowMessage(kAllNamesExist, TMsgDlgType::mtError);
      return;
    }
  } else {
    added = GetNumberOfGlyphs();
  }
  // The sum is made in 64 bits, so it cannot overflow. Reaching the limit exactly is still
  // accepted.
  if (existing + added > kMaxFontGlyphCount) {
    fShowMessage(Format(kTooManyGlyphsMessage, {std::to_string(existing)}), TMsgDlgType::mtError);
    return;
  }
  accept();
}

void TFormInsertGlyphs::Finalize() {
  TAppSettings& s = AppSettings();
  s.InsertGlyphsPage = pcInsert->currentIndex();
  s.InsertGlyphsCB1 = cbInsertByName->currentIndex();
  s.InsertGlyphsCB2 = cbInsertByNumber->currentIndex();
  s.InsertGlyphsRanges = cbRanges->isChecked();
  // On the number page the list stays empty, so names from an earlier call cannot leak into the
  // result.
  GlyphNames.clear();
  if (pcInsert->currentIndex() == pgByName) {
    InsertGlyphOperation = TInsertGlyphOperation::igoByName;
    InsertGlyphTarget = InsertGlyphTargetFromPosition(cbInsertByName->currentIndex());
    ExpandGlyphNameList(EditorLines(), GlyphNames, cbRanges->isChecked());
  } else {
    InsertGlyphOperation = TInsertGlyphOperation::igoByNumber;
    InsertGlyphTarget = InsertGlyphTargetFromPosition(cbInsertByNumber->currentIndex());
  }
}

int64_t TFormInsertGlyphs::GetNumberOfGlyphs() const { return seNumberOfGlyphs->value(); }

bool ShowInsertGlyphsDialog(QWidget* aOwner, TFontContainer& aFontContainer, TInsertGlyphsChoice& aChoice) {
  TFormInsertGlyphs form(aOwner);
  form.FontContainerList = &aFontContainer;
  form.Initialize();
  // After Cancel neither the settings nor aChoice has been touched.
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aChoice.Operation = form.InsertGlyphOperation;
  aChoice.Target = form.InsertGlyphTarget;
  aChoice.GlyphNames = form.GlyphNames;
  // Filled on both pages, so the operation tells whether the number counts. The cast loses
  // nothing, as the spin box ends at 65536.
  aChoice.NumberOfGlyphs = static_cast<int32_t>(form.GetNumberOfGlyphs());
  return true;
}

}  // namespace vf
