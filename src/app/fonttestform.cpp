/*
 * Runs a modal window for trying out text in a given font, with its size, underline,
 * strike-through and reading order, a list of text samples, and printing. ShowFontTestWindow sets
 * the font name, calls Initialize to load settings and samples, and calls Finalize after the
 * window closes, however it was closed, to save them. Edits flow from the text box through
 * TextChanged into fTextSamples, while a chosen sample flows back through ShowCurrentText.
 * fUpdating marks changes made by the code itself, so that they do not count as user edits.
 */
#include "app/fonttestform.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/imagelists.h"
#include "app/sampletextform.h"
#include "app/shellprinting.h"
#include "foundation/appsettings.h"
#include "foundation/ui/guimetrics.h"
#include "ui/overview/formposition.h"

namespace vf {

namespace {

constexpr int kFontTestMinSize = 4;
constexpr int kFontTestMaxSize = 512;
constexpr int kFontTestSizeBoxWidth = 64;
constexpr int kFontTestTitleLength = 20;
constexpr const char* kFontTestPrintTitle = "Vellumforge -- Testing font";

void DeclareFontTestSnippets() {
  // The static initialiser runs on the first call only, so further forms skip the declarations.
  static const bool declared = [] {
    DeclareSnippet(sGlobalFontTestInfoBasic);
    DeclareSnippet(sGlobalFontTestInfoColor);
    return true;
  }();
  (void)declared;
}

// The selection stays visible when the box loses the focus.
void KeepSelectionVisible(QPlainTextEdit& aBox) {
  QPalette palette = aBox.palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  aBox.setPalette(palette);
}

}  // namespace

TFontTestForm::TFontTestForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  DeclareFontTestSnippets();
  setObjectName("FontTestForm");
  setWindowTitle("Test Font");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  fTextSamplesFileName = TextSamplesFileName();

  tbPrintPreview = new QToolBar(this);
  tbPrintPreview->setObjectName("tbPrintPreview");
  tbPrintPreview->setIconSize(QSize(24, 24));
  seFontSize = new QSpinBox(tbPrintPreview);
  seFontSize->setObjectName("seFontSize");
  seFontSize->setRange(kFontTestMinSize, kFontTestMaxSize);
  seFontSize->setValue(24);
  seFontSize->setMinimumWidth(kFontTestSizeBoxWidth);
  auto toolButton = [this](const char* aName, const QString& aHint, const char* aIcon, bool aCheckable) {
    auto* button = new QToolButton(tbPrintPreview);
    button->setObjectName(aName);
    button->setToolTip(aHint);
    button->setIcon(IconByName(aIcon));
    button->setCheckable(aCheckable);
    button->setAutoRaise(true);
    return button;
  };
  btnFontTestUnderline = toolButton("btnFontTestUnderline", "Underline", "Underline", true);
  btnFontTestStrikeThrough = toolButton("btnFontTestStrikeThrough", "Strike through", "Strikeout", true);
  cbTextSamples = new QComboBox(tbPrintPreview);
  cbTextSamples->setObjectName("cbTextSamples");
  cbTextSamples->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbTextSamples->setMinimumContentsLength(16);
  btnFontTestPrint = toolButton("btnFontTestPrint", "Print", "Print", false);
  btnFontTestClose = new QToolButton(tbPrintPreview);
  btnFontTestClose->setObjectName("btnFontTestClose");
  btnFontTestClose->setText("Close");
  btnFontTestClose->setAutoRaise(true);
  tbPrintPreview->addWidget(seFontSize);
  tbPrintPreview->addWidget(btnFontTestUnderline);
  tbPrintPreview->addWidget(btnFontTestStrikeThrough);
  tbPrintPreview->addSeparator();
  tbPrintPreview->addWidget(cbTextSamples);
  // The spacer keeps Print and Close at the right end.
  auto* spacer = new QWidget(tbPrintPreview);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbPrintPreview->addWidget(spacer);
  tbPrintPreview->addWidget(btnFontTestPrint);
  auto* blank = new QWidget(tbPrintPreview);
  blank->setFixedWidth(8);
  tbPrintPreview->addWidget(blank);
  tbPrintPreview->addWidget(btnFontTestClose);

  mmFontTest = new QPlainTextEdit(this);
  mmFontTest->setObjectName("mmFontTest");
  mmFontTest->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmFontTest->setContextMenuPolicy(Qt::CustomContextMenu);
  // Wheel events of a scroll area arrive at its viewport, so eventFilter has to watch that widget.
  mmFontTest->viewport()->installEventFilter(this);
  mmFontTest->installEventFilter(this);
  KeepSelectionVisible(*mmFontTest);

  sbStatus = new QStatusBar(this);
  sbStatus->setSizeGripEnabled(true);
  lblFontColorWarning = new QLabel(sbStatus);
  lblFontColorWarning->setObjectName("lblFontColorWarning");
  lblFontColorWarning->setWordWrap(true);
  sbStatus->addWidget(lblFontColorWarning, 1);

  pmMemo = new QMenu(this);
  miAddToTextSamples = pmMemo->addAction("&Add to Text Samples");
  pmMemo->addSeparator();
  miCut = pmMemo->addAction(IconByName("Cut"), "Cu&t");
  miCut->setShortcut(QKeySequence("Ctrl+X"));
  miCopy = pmMemo->addAction(IconByName("Copy"), "&Copy");
  miCopy->setShortcut(QKeySequence("Ctrl+C"));
  miPaste = pmMemo->addAction(IconByName("Paste"), "&Paste");
  miPaste->setShortcut(QKeySequence("Ctrl+V"));
  miPaste2 = pmMemo->addAction("&Paste");
  miPaste2->setShortcut(QKeySequence("Shift+Insert"));
  miPaste2->setVisible(false);
  pmMemo->addSeparator();
  miPrint = pmMemo->addAction(IconByName("Print"), "Print...");
  miDelete = pmMemo->addAction(IconByName("Delete"), "&Delete");
  miSelectAll = pmMemo->addAction("&Select All");
  miSelectAll->setShortcut(QKeySequence("Ctrl+A"));
  pmMemo->addSeparator();
  miRightToLeft = pmMemo->addAction("&Right to Left Reading Order");
  miRightToLeft->setCheckable(true);
  pmMemo->addSeparator();
  miEditTextSamples = pmMemo->addAction("&Edit Text Samples");
  for (QAction* action : {miCut, miCopy, miPaste, miPaste2, miSelectAll}) action->setShortcutVisibleInContextMenu(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbPrintPreview);
  layout->addWidget(mmFontTest, 1);
  layout->addWidget(sbStatus);
  resize(760, 480);

  // The three callbacks set here open the form's modal dialogs. They are members and can be
  // replaced; each use checks for an empty one first.
  fConfirmPrint = [this](QPrinter& aPrinter) {
    QPrintDialog dialog(&aPrinter, this);
    return dialog.exec() == QDialog::Accepted;
  };
  fShowError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };
  fEditTextSamples = [this](TTextSamples& aSamples) {
    TSampleTextForm form(this);
    form.TheTextSamples.Assign(aSamples);
    form.Initialize();
    if (form.exec() != QDialog::Accepted) return false;
    form.Finalize();
    aSamples.Assign(form.TheTextSamples);
    return true;
  };

  connect(seFontSize, &QSpinBox::valueChanged, this, [this](int aValue) { SetFontSize(aValue); });
  connect(btnFontTestUnderline, &QToolButton::toggled, this, [this] { ApplyFont(); });
  connect(btnFontTestStrikeThrough, &QToolButton::toggled, this, [this] { ApplyFont(); });
  // activated comes only from a choice by the user, unlike currentIndexChanged, so the
  // setCurrentIndex calls in this class do not load a sample.
  connect(cbTextSamples, &QComboBox::activated, this, [this](int aIndex) { SampleSelected(aIndex); });
  connect(btnFontTestPrint, &QToolButton::clicked, this, [this] { Print(); });
  connect(btnFontTestClose, &QToolButton::clicked, this, &QDialog::reject);
  connect(mmFontTest, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
  connect(mmFontTest, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    const bool selected = mmFontTest->textCursor().hasSelection();
    miCut->setEnabled(selected);
    miCopy->setEnabled(selected);
    miDelete->setEnabled(selected);
    pmMemo->popup(mmFontTest->mapToGlobal(aPos));
  });
  connect(miAddToTextSamples, &QAction::triggered, this, [this] { AddToTextSamples(); });
  connect(miCut, &QAction::triggered, mmFontTest, &QPlainTextEdit::cut);
  connect(miCopy, &QAction::triggered, mmFontTest, &QPlainTextEdit::copy);
  connect(miPaste, &QAction::triggered, mmFontTest, &QPlainTextEdit::paste);
  connect(miPaste2, &QAction::triggered, mmFontTest, &QPlainTextEdit::paste);
  connect(miPrint, &QAction::triggered, this, [this] { Print(); });
  connect(miDelete, &QAction::triggered, this, [this] { mmFontTest->textCursor().removeSelectedText(); });
  connect(miSelectAll, &QAction::triggered, mmFontTest, &QPlainTextEdit::selectAll);
  connect(miRightToLeft, &QAction::toggled, this, [this](bool aOn) { ApplyReadingOrder(aOn); });
  connect(miEditTextSamples, &QAction::triggered, this, [this] { EditTextSamples(); });
  ApplySystemFontToControl(this, 0);
}

void TFontTestForm::Initialize() {
  const TAppSettings& settings = AppSettings();
  // Mutes TextChanged and SampleSelected while the controls are set. The font handlers do not look
  // at it and may run meanwhile, so TheFontName has to be set before this call.
  fUpdating = true;
  if (ShowColorWarning) {
    lblFontColorWarning->setText(QString::fromStdString(GetSnippetText(sGlobalFontTestInfoColor)));
    lblFontColorWarning->setStyleSheet("color: red;");
  } else {
    lblFontColorWarning->setText(QString::fromStdString(FormatSnippet(sGlobalFontTestInfoBasic, {TheFontName})));
    lblFontColorWarning->setStyleSheet({});
  }
  // A stored size outside the range is pulled in: 0 becomes 4 and 600 becomes 512.
  seFontSize->setValue(std::clamp<int>(settings.PreviewFontSize, kFontTestMinSize, kFontTestMaxSize));
  miRightToLeft->setChecked(settings.FontTestRightToLeftReadingOrder);
  // setChecked emits toggled only on a change. With false stored and the item still unchecked
  // nothing would be applied, hence the direct call.
  ApplyReadingOrder(settings.FontTestRightToLeftReadingOrder);
  btnFontTestUnderline->setChecked(settings.FontTestUnderline);
  btnFontTestStrikeThrough->setChecked(settings.FontTestStrikeThrough);
  fTextSamples.Clear();
  fTextSamples.LoadFromFile(fTextSamplesFileName);
  // When loading leaves the list empty, a rebuilt set of samples takes its place.
  if (fTextSamples.Count() == 0) fTextSamples.RebuildTextSamples();
  // Lowered here because FillSampleList and ShowCurrentText raise and lower the flag themselves;
  // they leave it false instead of restoring it.
  fUpdating = false;
  FillSampleList();
  ShowCurrentText();
  ApplyFont();
}

void TFontTestForm::Finalize() {
  TAppSettings& settings = AppSettings();
  settings.PreviewFontSize = seFontSize->value();
  settings.FontTestUnderline = btnFontTestUnderline->isChecked();
  settings.FontTestStrikeThrough = btnFontTestStrikeThrough->isChecked();
  settings.FontTestRightToLeftReadingOrder = miRightToLeft->isChecked();
  if (fTextSamplesFileName.empty()) return;
  std::string error;
  if (!fTextSamples.SaveToFile(fTextSamplesFileName, error) && fShowError) fShowError(error);
}

void TFontTestForm::FillSampleList() {
  fUpdating = true;
  cbTextSamples->clear();
  for (int32_t i = 0; i < fTextSamples.Count(); ++i)
    cbTextSamples->addItem(QString::fromStdString(fTextSamples.GetTextSample(i).Title));
  // The placeholder shows only while no entry is selected (index -1). It keeps a title in view for
  // text that no longer matches its sample.
  cbTextSamples->setPlaceholderText(QString::fromStdString(fTextSamples.CurrentTitle()));
  cbTextSamples->setCurrentIndex(fTextSamples.ItemIndex());
  fUpdating = false;
}

void TFontTestForm::ShowCurrentText() {
  // setPlainText emits textChanged at once; without the flag TextChanged would take the sample for
  // a user edit.
  fUpdating = true;
  mmFontTest->setPlainText(TextSampleQText(fTextSamples.CurrentText()));
  mmFontTest->moveCursor(QTextCursor::Start);
  fUpdating = false;
}

void TFontTestForm::TextChanged() {
  if (fUpdating) return;
  const QString text = mmFontTest->toPlainText();
  const int selected = cbTextSamples->currentIndex();
  // No sample is chosen, so only the text is stored and the title stays as it was. Typing takes
  // this path from the second change on, once the first has detached the text from its sample.
  if (selected < 0 || selected >= fTextSamples.Count()) {
    fTextSamples.SetCurrentText(TextSampleLines(text));
    return;
  }
  const TTextSample& sample = fTextSamples.GetTextSample(selected);
  fUpdating = true;
  if (text != TextSampleQText(sample.Text)) {
    // A free edit: the list keeps showing the title, with no sample chosen.
    cbTextSamples->setPlaceholderText(QString::fromStdString(sample.Title));
    cbTextSamples->setCurrentIndex(-1);
    fTextSamples.SetItemIndex(-1);
  } else {
    fTextSamples.SetItemIndex(selected);
  }
  fUpdating = false;
  const QString listText = cbTextSamples->currentIndex() >= 0 ? cbTextSamples->currentText()
                                                               : cbTextSamples->placeholderText();
  // Title and text are written after SetItemIndex, the call SampleSelected relies on to change the
  // current text, so that what was typed is what remains stored.
  fTextSamples.SetCurrentTitle(listText.toStdString());
  fTextSamples.SetCurrentText(TextSampleLines(text));
}

void TFontTestForm::SampleSelected(int aIndex) {
  if (fUpdating) return;
  fTextSamples.SetItemIndex(aIndex);
  ShowCurrentText();
}

void TFontTestForm::AddToTextSamples() {
  const QString text = mmFontTest->toPlainText();
  auto sample = std::make_unique<TTextSample>();
  // Takes 20 characters and then trims, so a title can be shorter: "The quick brown fox jumps" is
  // cut after the blank behind "fox" and ends up with 19. Empty text gives an empty title.
  sample->Title = text.left(kFontTestTitleLength).trimmed().toStdString();
  sample->Text = TextSampleLines(text);
  // The sample is moved into the list, so only the returned index refers to it from here on.
  // FillSampleList reads that index to select the new entry; the text box already shows its text.
  const int32_t index = fTextSamples.Add(std::move(sample));
  fTextSamples.SetItemIndex(index);
  FillSampleList();
}

void TFontTestForm::EditTextSamples() {
  TTextSamples copy;
  copy.Assign(fTextSamples);
  if (!fEditTextSamples || !fEditTextSamples(copy)) return;
  fTextSamples.Assign(copy);
  FillSampleList();
  // The text of a selected sample may have been edited, so it is loaded again. With index -1 the
  // box holds free text, which is left alone.
  if (cbTextSamples->currentIndex() >= 0) {
    fTextSamples.SetItemIndex(cbTextSamples->currentIndex());
    ShowCurrentText();
  }
}

void TFontTestForm::SetFontSize(int aSize) {
  if (aSize < kFontTestMinSize || aSize > kFontTestMaxSize) return;
  // From 24, a call with 25 changes the spin box, whose valueChanged calls this method again with
  // 25; the values now agree and ApplyFont runs. The return keeps the outer call from applying it
  // a second time.
  if (seFontSize->value() != aSize) {
    seFontSize->setValue(aSize);  // applies it through valueChanged
    return;
  }
  ApplyFont();
}

void TFontTestForm::WheelSize(int aNotches) {
  // SetFontSize ignores a size out of range instead of limiting it, so the clamp is needed to
  // reach the ends: 510 plus 3 notches gives 512.
  SetFontSize(std::clamp(seFontSize->value() + aNotches, kFontTestMinSize, kFontTestMaxSize));
}

void TFontTestForm::ApplyFont() {
  // Built anew from the controls each time, so the order in which they change does not matter. Qt
  // uses another family if it does not know TheFontName.
  QFont font(QString::fromStdString(TheFontName));
  font.setPointSize(seFontSize->value());
  font.setUnderline(btnFontTestUnderline->isChecked());
  font.setStrikeOut(btnFontTestStrikeThrough->isChecked());
  mmFontTest->setFont(font);
}

void TFontTestForm::ApplyReadingOrder(bool aRightToLeft) {
  // defaultTextOption returns a copy, so the changed option has to be set again. It governs the
  // document and is reused by Print; the layout direction acts on the widget itself, scroll bar
  // included.
  QTextOption option = mmFontTest->document()->defaultTextOption();
  option.setTextDirection(aRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(aRightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  mmFontTest->document()->setDefaultTextOption(option);
  mmFontTest->setLayoutDirection(aRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void TFontTestForm::Print() {
  QPrinter& printer = ShellPrinter();
  if (!fConfirmPrint || !fConfirmPrint(printer)) return;
  // Prints from a separate document, which leaves the one on screen alone. Font and text option
  // are carried over, as the plain text brings neither.
  QTextDocument document;
  document.setDefaultFont(mmFontTest->font());
  document.setDefaultTextOption(mmFontTest->document()->defaultTextOption());
  document.setPlainText(mmFontTest->toPlainText());
  printer.setDocName(kFontTestPrintTitle);
  document.print(&printer);
  if (printer.printerState() == QPrinter::Error && fShowError) fShowError("The test text could not be printed.");
}

void TFontTestForm::showEvent(QShowEvent* aEvent) {
  // A spontaneous event comes from the window system, for example on restoring a minimised window.
  // The position is restored once, on the first show made by the program, and before the base
  // class handles the event.
  if (!aEvent->spontaneous() && !fPlaced) {
    fPlaced = true;
    RestoreFormPosition(*this, kFontTestPositionKey, true);
  }
  TQSBaseForm::showEvent(aEvent);
}

void TFontTestForm::done(int aResult) {
  // Stored before the base call, which hides the window. Both accept and reject end up here.
  if (isVisible()) StoreFormPosition(*this, kFontTestPositionKey, true);
  TQSBaseForm::done(aResult);
}

bool TFontTestForm::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aEvent->type() == QEvent::Wheel && aObject == mmFontTest->viewport()) {
    auto* wheel = static_cast<QWheelEvent*>(aEvent);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One wheel notch is 120 units, so 240 gives 2 and -120 gives -1. Returning true keeps the
      // box from scrolling, also when the result is 0.
      const int notches = wheel->angleDelta().y() / 120;
      if (notches != 0) WheelSize(notches);
      return true;
    }
  }
  return TQSBaseForm::eventFilter(aObject, aEvent);
}

void TFontTestForm::changeEvent(QEvent* aEvent) {
  TQSBaseForm::changeEvent(aEvent);
  // A new palette can bring its own inactive colours, so they are set again. The call changes only
  // the box's palette, so it does not send this form another PaletteChange.
  if (aEvent->type() == QEvent::PaletteChange) KeepSelectionVisible(*mmFontTest);
}

void ShowFontTestWindow(QWidget* aOwner, const std::string& aCaption, const std::string& aFontName,
                        bool aShowColorWarning) {
  TFontTestForm form(aOwner);
  // Initialize puts the font name into the status text and applies the font, so the name and the
  // warning flag are set before it.
  form.TheFontName = aFontName;
  form.setWindowTitle(QString::fromStdString(aCaption));
  form.ShowColorWarning = aShowColorWarning;
  form.Initialize();
  form.exec();
  form.Finalize();
  if (aOwner) {
    aOwner->window()->raise();
    aOwner->window()->activateWindow();
  }
}

}  // namespace vf
