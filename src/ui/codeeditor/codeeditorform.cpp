/*
 * Lets the user edit feature code in one of three languages, check or compile it, and hand the
 * result to the caller. The text comes from a file, one lookup or the whole feature set, and
 * Initialize loads it, so the source must be chosen before that call. RunJob gives the current
 * text to a compiler thread, lists its messages and keeps a successful result until a Take method
 * moves it out or a cancel drops it. The search dialogs work on one process-wide state, so search
 * text, options and history outlast the window.
 */
#include "ui/codeeditor/codeeditorform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "featurecode/compileroutput.h"
#include "featurecode/opentypecompilerthread.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/colorhelpers.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/ui/progressdialog.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"
#include "project/truetypefontmanager.h"
#include "ui/codeeditor/opentypedesignersettingsform.h"
#include "ui/overview/formposition.h"

namespace vf {

namespace {

constexpr const char* kPositionKey = "OTLCE";
// Output rows that can be jumped to carry their source line and column under these roles; a row
// without them has no place in the text.
constexpr int kLineRole = Qt::UserRole, kColRole = Qt::UserRole + 1;
// These limits apply to zooming with the wheel in WheelZoom; a step that would leave the range is
// ignored.
constexpr int kMinTextSize = 5, kMaxTextSize = 63;
constexpr int kCompletionListId = 1;

QString Q(const std::string& aText) { return QString::fromStdString(aText); }
QColor ToQColor(TColor aColor) { return QColor(RedOf(aColor), GreenOf(aColor), BlueOf(aColor)); }

// The index is the row in cbCompilerSyntax, filled as OTLFD, FEA, VOLT. An index other than 0 and
// 2 gives FEA.
TOpenTypeCompilerType TypeOfIndex(int aIndex) {
  switch (aIndex) {
    case 0: return TOpenTypeCompilerType::octOTLFD;
    case 2: return TOpenTypeCompilerType::octVOLT;
    default: return TOpenTypeCompilerType::octFEA;
  }
}
// The inverse of TypeOfIndex, by a plain cast: it holds only while the enum values follow the
// order of the combo box rows. The stored setting uses the same numbers, so reordering the enum
// would also change what a saved value means.
int IndexOfType(TOpenTypeCompilerType aType) { return static_cast<int>(aType); }

const char* LanguageSuffix(TOpenTypeCompilerType aType) {
  switch (aType) {
    case TOpenTypeCompilerType::octOTLFD: return " - OTLFD";
    case TOpenTypeCompilerType::octVOLT: return " - VOLT";
    default: return " - FEA";
  }
}

// The file as UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 ones
// are converted; a file holding NUL bytes is no text.
std::string ReadFeatureFile(const std::string& aFileName) {
  // Binary mode keeps the bytes as they are on disk, so the size measured below matches what is
  // read and the byte-order marks can be compared byte by byte.
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) throw EReadError(Format("Cannot open file \"%s\". %s", {aFileName, std::string("No such file or it cannot be read.")}));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the position cannot be determined, so this test must come before the size
  // is cast to an unsigned type for the buffer.
  if (size < 0) throw EReadError(Format("Cannot read file \"%s\".", {aFileName}));
  // The limit is tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxCodeEditorFileSize)
    throw EReadError(Format("The file \"%s\" is too large to edit (%d MB at most).",
                            {aFileName, int32_t(kMaxCodeEditorFileSize / (1024 * 1024))}));
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  // An empty file skips the read and comes back as an empty string, not as an error.
  if (size > 0 && !in.read(bytes.data(), size)) throw EReadError(Format("Cannot read file \"%s\".", {aFileName}));
  // Skips the two bytes of the mark and decodes the rest with the byte order that the mark named.
  auto decode16 = [&](QStringConverter::Encoding aEncoding) {
    QStringDecoder decoder(aEncoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(bytes.data() + 2, qsizetype(bytes.size() - 2)));
    return text.toStdString();
  };
  // The UTF-16 marks have to be tested before the search for NUL bytes: in UTF-16 plain Latin text
  // is full of them, for example "A" is 41 00 in little-endian order, and would be refused as no
  // text.
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) return decode16(QStringConverter::Utf16LE);
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) return decode16(QStringConverter::Utf16BE);
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (bytes.find('\0') != std::string::npos) throw EReadError(Format("The file \"%s\" is not a text file.", {aFileName}));
  return bytes;
}

}  // namespace

// One state for all editor windows, made at the first call and kept until the program ends. A
// dialog accepted in one window therefore changes what Find Next looks for in another.
TCodeSearchState& CodeSearchState() {
  static TCodeSearchState state;
  return state;
}

// Puts the text first, drops its older copy and blank lines, and stops at ten entries. With the
// history "a, b, c", one per line, and the text "b" the result is "b, a, c". An empty text adds no
// line, because the separator is written only once the result holds something.
std::string AddToSearchHistory(const std::string& aHistory, const std::string& aText) {
  std::vector<std::string> entries{aText};
  std::istringstream lines(aHistory);
  for (std::string line; std::getline(lines, line);)
    if (line != aText && !line.empty() && entries.size() < 10) entries.push_back(line);
  std::string result;
  for (const std::string& entry : entries) {
    if (!result.empty()) result += '\n';
    result += entry;
  }
  return result;
}

// --- the search dialogs

TTextSearchDialog::TTextSearchDialog(QWidget* aOwner, bool aReplace) : TQSBaseForm(aOwner) {
  setWindowTitle(aReplace ? "Replace text" : "Search Text");
  setObjectName(aReplace ? "TextReplaceDialog" : "TextSearchDialog");
  auto* layout = new QVBoxLayout(this);
  // Builds one caption and edit row. NoInsert stops Qt from adding typed text to the list itself;
  // the entries come from the stored history alone, which AddToSearchHistory keeps ordered and
  // free of duplicates.
  auto combo = [this, layout](const char* aCaption, const char* aName) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(aCaption, this);
    auto* box = new QComboBox(this);
    box->setObjectName(aName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(30);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    layout->addLayout(row);
    return box;
  };
  cbSearchText = combo("&Search for:", "cbSearchText");
  // The plain search dialog has no replace box, which is why LoadFrom and StoreTo test this
  // pointer before using it.
  if (aReplace) cbReplaceText = combo("&Replace with:", "cbReplaceText");
  auto* options = new QHBoxLayout;
  auto* checks = new QGroupBox("Options", this);
  auto* checkLayout = new QVBoxLayout(checks);
  auto check = [this, checkLayout](const char* aCaption) {
    auto* box = new QCheckBox(aCaption, this);
    checkLayout->addWidget(box);
    return box;
  };
  cbSearchCaseSensitive = check("C&ase sensitivity");
  cbSearchWholeWords = check("&Whole words only");
  cbSearchFromCursor = check("Search from &caret");
  cbSearchSelectedOnly = check("&Selected text only");
  cbRegularExpression = check("&Regular expression");
  auto* direction = new QGroupBox("Direction", this);
  auto* directionLayout = new QVBoxLayout(direction);
  // Both radio buttons have the group box as parent, which makes them exclude each other; checking
  // one is enough to clear the other.
  rbForward = new QRadioButton("&Forward", direction);
  rbBackward = new QRadioButton("&Backward", direction);
  rbForward->setChecked(true);
  directionLayout->addWidget(rbForward);
  directionLayout->addWidget(rbBackward);
  directionLayout->addStretch();
  options->addWidget(checks);
  options->addWidget(direction);
  layout->addLayout(options);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  btnOK->setDefault(true);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The search text is passed apart from the state because ShowSearch may offer the selection or the
// word at the caret instead of the last text searched for.
void TTextSearchDialog::LoadFrom(const TCodeSearchState& aState, const std::string& aSearchText) {
  auto fill = [](QComboBox* aBox, const std::string& aHistory, const std::string& aText) {
    if (!aBox) return;
    aBox->clear();
    std::istringstream lines(aHistory);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) aBox->addItem(Q(line));
    // The edit text is set after the items, since adding the first item to an empty combo box
    // makes it current and would overwrite the text.
    aBox->setEditText(Q(aText));
  };
  fill(cbSearchText, aState.SearchTextHistory, aSearchText);
  fill(cbReplaceText, aState.ReplaceTextHistory, aState.ReplaceText);
  cbSearchCaseSensitive->setChecked(aState.CaseSensitive);
  cbSearchWholeWords->setChecked(aState.WholeWords);
  cbSearchFromCursor->setChecked(aState.FromCaret);
  cbSearchSelectedOnly->setChecked(aState.SelectedOnly);
  cbRegularExpression->setChecked(aState.RegularExpression);
  (aState.Backwards ? rbBackward : rbForward)->setChecked(true);
}

// Writes the dialog back to the shared state. ShowSearch calls it only after OK, so a cancelled
// dialog leaves text, options and histories as they were.
void TTextSearchDialog::StoreTo(TCodeSearchState& aState) const {
  aState.SearchText = cbSearchText->currentText().toStdString();
  aState.SearchTextHistory = AddToSearchHistory(aState.SearchTextHistory, aState.SearchText);
  // Without a replace box the stored replace text and its history stay untouched, ready for the
  // next replace dialog.
  if (cbReplaceText) {
    aState.ReplaceText = cbReplaceText->currentText().toStdString();
    aState.ReplaceTextHistory = AddToSearchHistory(aState.ReplaceTextHistory, aState.ReplaceText);
  }
  aState.CaseSensitive = cbSearchCaseSensitive->isChecked();
  aState.WholeWords = cbSearchWholeWords->isChecked();
  aState.FromCaret = cbSearchFromCursor->isChecked();
  aState.SelectedOnly = cbSearchSelectedOnly->isChecked();
  aState.RegularExpression = cbRegularExpression->isChecked();
  aState.Backwards = rbBackward->isChecked();
}

// --- the editor window

TCodeEditorForm::TCodeEditorForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet, TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner),
      fFeatureSet(aFeatureSet),
      fFontManager(aFontManager),
      fCodeSettings(std::make_unique<TOpenTypeFeatureEditorSettings>()),
      fOTLFDSyn(std::make_unique<TSynOTLFDSyn>()),
      fFEASyn(std::make_unique<TSynFEASyn>()),
      fVOLTSyn(std::make_unique<TSynVoltSyn>()) {
  setObjectName("CodeEditorForm");
  BuildWindow();
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  resize(900, 640);
  // Comes after the default size is set, so that a stored position can override it. The destructor
  // stores under the same key.
  RestoreFormPosition(*this, std::string(kPositionKeyBase) + kPositionKey);
}

TCodeEditorForm::~TCodeEditorForm() {
  StoreFormPosition(*this, std::string(kPositionKeyBase) + kPositionKey);
  // The next window starts in this language, also when the language came from the suffix of an
  // opened file and not from the combo box.
  AppSettings().OpenTypeCompilerType = IndexOfType(fCompilerType);
  // The lexers are members of the form and are destroyed before the child widgets, which the
  // QWidget base destroys last. Detaching first keeps the editor from holding a lexer that is
  // already gone.
  mmoSource->setLexer(nullptr);
}

void TCodeEditorForm::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  tbMain = new QToolBar(this);
  tbMain->setObjectName("tbMain");
  layout->addWidget(tbMain);
  cbCompilerSyntax = new QComboBox(this);
  cbCompilerSyntax->setObjectName("cbCompilerSyntax");
  cbCompilerSyntax->addItems({"OTLFD", "FEA", "VOLT"});
  tbMain->addWidget(cbCompilerSyntax);
  // The hint has two parts split at "|": "Find|Finds the specified text" gives the tool tip "Find"
  // and the longer status tip. A hint without "|" sets the tool tip alone, and an empty one sets
  // neither.
  auto action = [this](const char* aName, const char* aCaption, const char* aHint) {
    auto* a = new QAction(aCaption, this);
    a->setObjectName(aName);
    if (*aHint) a->setToolTip(QString(aHint).section('|', 0, 0));
    if (QString(aHint).contains('|')) a->setStatusTip(QString(aHint).section('|', 1));
    return a;
  };
  acCodeCut = action("acCodeCut", "Cu&t", "");
  acCodeCopy = action("acCodeCopy", "&Copy", "");
  acCodePaste = action("acCodePaste", "&Paste", "");
  acCodeDelete = action("acCodeDelete", "&Delete", "");
  acCodeUndo = action("acCodeUndo", "&Undo", "");
  acCodeSyntaxCheck = action("acCodeSyntaxCheck", "&Syntax Check", "Syntax Check");
  acCodeCompile = action("acCodeCompile", "&Compile", "Compile");
  acCodeSearch = action("acCodeSearch", "&Find...", "Find|Finds the specified text");
  acCodeSearchNext = action("acCodeSearchNext", "Find &Next", "Find next");
  acCodeSearchPrev = action("acCodeSearchPrev", "Find &Previous", "Find previous");
  acCodeSearchReplace = action("acCodeSearchReplace", "&Replace...", "Replace text with other text");
  acCodeIgnoreUnknownGlyphs = action("acCodeIgnoreUnknownGlyphs", "Ignore Unknown Glyphs", "");
  acCodeCaseSensitive = action("acCodeCaseSensitive", "Case Sensitive", "Treat groups in VOLT case sensitive");
  acSettings = action("acSettings", "&Settings", "Settings");
  acCodeIgnoreUnknownGlyphs->setCheckable(true);
  acCodeCaseSensitive->setCheckable(true);
  acCodeSearch->setShortcut(QKeySequence::Find);
  acCodeSearchNext->setShortcut(QKeySequence::FindNext);
  acCodeSearchPrev->setShortcut(QKeySequence::FindPrevious);
  acCodeSearchReplace->setShortcut(QKeySequence::Replace);
  for (QAction* a : {acCodeCut, acCodeCopy, acCodePaste, acCodeDelete, acCodeUndo}) tbMain->addAction(a);
  tbMain->addSeparator();
  for (QAction* a : {acCodeSyntaxCheck, acCodeCompile}) tbMain->addAction(a);
  tbMain->addSeparator();
  for (QAction* a : {acCodeSearch, acCodeSearchReplace}) tbMain->addAction(a);
  tbMain->addSeparator();
  for (QAction* a : {acCodeIgnoreUnknownGlyphs, acCodeCaseSensitive}) tbMain->addAction(a);
  cbVOLTUseGlyphIDs = new QCheckBox("Debug: VOLT.UseGlyphIds", this);
  cbVOLTUseGlyphIDs->setObjectName("cbVOLTUseGlyphIDs");
  tbMain->addWidget(cbVOLTUseGlyphIDs);
  // The stretching empty widget takes up the free width and so pushes the settings button to the
  // right end of the toolbar.
  auto* spacer = new QWidget(this);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbMain->addWidget(spacer);
  tbMain->addAction(acSettings);
  // These two have no toolbar button. Adding them to the form itself keeps their shortcuts working
  // while the window is active.
  for (QAction* a : {acCodeSearchNext, acCodeSearchPrev}) addAction(a);

  mmoSource = new QsciScintilla(this);
  mmoSource->setObjectName("mmoSource");
  mmoSource->setUtf8(true);
  mmoSource->setEolMode(QsciScintilla::EolUnix);
  mmoSource->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both filters are needed: wheel events arrive at the viewport of the scroll area, while key
  // presses arrive at the editor widget, which is what eventFilter compares with.
  mmoSource->viewport()->installEventFilter(this);
  mmoSource->installEventFilter(this);
  layout->addWidget(mmoSource, 3);

  auto* outputBox = new QGroupBox(" Output ", this);
  auto* outputLayout = new QVBoxLayout(outputBox);
  lbOutput = new QListWidget(outputBox);
  lbOutput->setObjectName("lbOutput");
  // One line per message: rows of one height keep a run of thousands of
  // warnings from laying out the whole list again on every message.
  lbOutput->setUniformItemSizes(true);
  lbOutput->setContextMenuPolicy(Qt::CustomContextMenu);
  outputLayout->addWidget(lbOutput);
  layout->addWidget(outputBox, 1);

  auto* bottom = new QHBoxLayout;
  sbp1 = new QLabel(this);
  sbp1->setObjectName("sbp1");
  sbp1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  bottom->addWidget(sbp1);
  bottom->addStretch();
  btnOK = new QPushButton("&OK", this);
  btnCancel = new QPushButton("&Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  for (QPushButton* b : {btnOK, btnCancel, btnHelp}) bottom->addWidget(b);
  layout->addLayout(bottom);

  // Polls the caret ten times a second, so that every way of moving it is covered without
  // connecting to each one.
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { UpdateCaretDisplay(); });
  Timer1->start();

  connect(acCodeCut, &QAction::triggered, mmoSource, &QsciScintilla::cut);
  connect(acCodeCopy, &QAction::triggered, mmoSource, &QsciScintilla::copy);
  connect(acCodePaste, &QAction::triggered, mmoSource, &QsciScintilla::paste);
  connect(acCodeDelete, &QAction::triggered, mmoSource, &QsciScintilla::removeSelectedText);
  connect(acCodeUndo, &QAction::triggered, mmoSource, &QsciScintilla::undo);
  connect(acCodeSyntaxCheck, &QAction::triggered, this, [this] { RunJob(true); });
  connect(acCodeCompile, &QAction::triggered, this, [this] { RunJob(false); });
  connect(acCodeSearch, &QAction::triggered, this, [this] { ShowSearch(false); });
  connect(acCodeSearchReplace, &QAction::triggered, this, [this] { ShowSearch(true); });
  connect(acCodeSearchNext, &QAction::triggered, this, [this] { SearchAgain(false); });
  connect(acCodeSearchPrev, &QAction::triggered, this, [this] { SearchAgain(true); });
  connect(acSettings, &QAction::triggered, this, [this] { ShowSettings(); });
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so
  // Initialize and the reset in SyntaxChanged can set the index without starting another switch.
  connect(cbCompilerSyntax, &QComboBox::activated, this, [this](int aIndex) { SyntaxChanged(aIndex); });
  connect(lbOutput, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* aItem) { JumpToOutputLine(lbOutput->row(aItem)); });
  connect(lbOutput, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
    QMenu menu(this);
    menu.addAction("&Copy output to clipboard", this, [this] {
      QStringList lines;
      for (int i = 0; i < lbOutput->count(); ++i) lines << lbOutput->item(i)->text();
      QApplication::clipboard()->setText(lines.join('\n'));
    });
    menu.exec(lbOutput->viewport()->mapToGlobal(aAt));
  });
  connect(mmoSource, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
    QMenu menu(this);
    for (QAction* a : {acCodeCut, acCodeCopy, acCodePaste}) menu.addAction(a);
    menu.addSeparator();
    for (QAction* a : {acCodeSearch, acCodeSearchNext, acCodeSearchPrev, acCodeSearchReplace}) menu.addAction(a);
    menu.exec(mmoSource->mapToGlobal(aAt));
  });
  // Scintilla only reports which entry of a user list was picked; putting it into the text is done
  // here. The id tells this list from others.
  connect(mmoSource, &QsciScintilla::userListActivated, this, [this](int aId, const QString& aText) {
    if (aId != kCompletionListId) return;
    // A glyph entry puts in its name, a class entry "@" and the class name.
    QString insert = aText.section(' ', 0, 0);
    // Scintilla positions count bytes of the UTF-8 text, not characters, so the walk back to the
    // start of the typed word runs over the UTF-8 bytes. QString indices would go wrong after the
    // first non-ASCII character.
    int line = 0, index = 0;
    mmoSource->getCursorPosition(&line, &index);
    const long pos = mmoSource->positionFromLineIndex(line, index);
    long start = pos;
    const QByteArray bytes = mmoSource->text().toUtf8();
    // The word to replace begins after the nearest of these characters. With "sub [Aac" and the
    // caret at the end, the walk stops after "[" and "Aac" is replaced by the chosen name. "@" is
    // not among them, so a typed "@Up" is replaced whole by a class entry, which brings its own
    // "@".
    const std::string ends = "()[]. \t\r\n";
    while (start > 0 && ends.find(bytes[qsizetype(start - 1)]) == std::string::npos) --start;
    // Selects from the start of the word to the caret, so the replacement takes the place of what
    // was typed. With nothing typed the selection is empty and the entry is simply inserted.
    mmoSource->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONSTART, static_cast<unsigned long>(start));
    mmoSource->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONEND, static_cast<unsigned long>(pos));
    mmoSource->replaceSelectedText(insert);
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(0);
  });
  // Find Next and Find Previous need a text to look for. The shared search state sends no signal
  // when it changes, so this also runs on the timer, which picks up a text set from another
  // window.
  auto searchEnabled = [this] {
    const bool any = !CodeSearchState().SearchText.empty();
    acCodeSearchNext->setEnabled(any);
    acCodeSearchPrev->setEnabled(any);
  };
  searchEnabled();
  connect(acCodeSearch, &QAction::changed, this, searchEnabled);
  connect(Timer1, &QTimer::timeout, this, searchEnabled);
}

// Sets up mode, language, text and completion. The file name or lookup must be set before, and the
// language must be settled before FillEditor, which uses it to generate the code. An unreadable
// file throws EReadError out of this call.
void TCodeEditorForm::Initialize() {
  // The clamp brings a stored number outside the three rows back into range, so the combo box
  // always gets a valid index.
  const int stored = std::clamp(AppSettings().OpenTypeCompilerType, 0, 2);
  fCompilerType = TypeOfIndex(stored);
  cbCompilerSyntax->setCurrentIndex(stored);
  // Turns on, for each newly opened window, the offer of the selection or word at the caret as
  // search text; ShowSearch reads it.
  CodeSearchState().TextAtCaret = true;
  if (!fFilename.empty()) {
    fActiveScript = ReadFeatureFile(fFilename);
    // The suffix outranks the stored language; a file with an unknown suffix keeps the stored one.
    // The comparison is in lower case, so "A.FEA" counts as fea.
    const QString suffix = QFileInfo(Q(fFilename)).suffix().toLower();
    if (suffix == "vtp") fCompilerType = TOpenTypeCompilerType::octVOLT;
    else if (suffix == "fea") fCompilerType = TOpenTypeCompilerType::octFEA;
    // The designer exports OTLFD as .otlfd: such a file reads back as OTLFD
    // whatever language the editor was last used in.
    else if (suffix == "otlfd") fCompilerType = TOpenTypeCompilerType::octOTLFD;
    cbCompilerSyntax->setCurrentIndex(IndexOfType(fCompilerType));
    // The choice of language is taken away for a file: switching regenerates code from the feature
    // set, whereas the text of a file can't be regenerated that way.
    cbCompilerSyntax->setVisible(false);
    // A widget on a toolbar is shown through its action, so the action has to be hidden as well as
    // the combo box.
    for (QAction* a : tbMain->actions())
      if (tbMain->widgetForAction(a) == cbCompilerSyntax) a->setVisible(false);
  }
  fCodeSettings->LoadFromSettings();
  ApplyCodeSettings();
  FillEditor();
  BuildCompletion();
}

// Colours and fonts are kept in the lexer, so a newly attached one must get the settings again;
// hence the call to ApplyCodeSettings at the end.
void TCodeEditorForm::SetLanguage(TOpenTypeCompilerType aType) {
  fCompilerType = aType;
  setWindowTitle(QString("OpenType Layout Feature Code Editor") + LanguageSuffix(aType));
  TSynCustomHighlighter* lexer = aType == TOpenTypeCompilerType::octOTLFD  ? static_cast<TSynCustomHighlighter*>(fOTLFDSyn.get())
                                 : aType == TOpenTypeCompilerType::octVOLT ? static_cast<TSynCustomHighlighter*>(fVOLTSyn.get())
                                                                           : fFEASyn.get();
  mmoSource->setLexer(lexer);
  ApplyCodeSettings();
}

// Fills the editor for the current mode: a file comes before a lookup, a lookup before the whole
// feature set. In the last two cases the text is generated from the layout data in the current
// language, and earlier edits are lost.
void TCodeEditorForm::FillEditor() {
  std::string text;
  if (!fFilename.empty()) {
    text = fActiveScript;
  } else if (fActiveLookup) {
    if (!fActiveLookup->GetEmpty()) text = TOpenTypeDecompiler::DecompileLookup(fCompilerType, *fActiveLookup);
  } else {
    TFontContainer& font = fFontManager.FontContainer();
    text = TOpenTypeDecompiler::DecompileFeatureSet(fCompilerType, fFeatureSet, font.GetDisplayName(),
                                                    font.GlobalMetrics().fNameCopyright.GetDefaultName());
    // A feature set without any code starts with an empty latn script block to type into.
    if (text.empty()) text = "script latn {\n}";
  }
  fFilling = true;
  // Wrapping is settled before the text comes, so it is laid out once.
  fLongText = std::count(text.begin(), text.end(), '\n') >= kMaxCodeEditorWrappedLines;
  SetLanguage(fCompilerType);
  mmoSource->setText(Q(text));
  // Setting the text counts as a change, so the flag is cleared here. SyntaxChanged relies on it
  // to ask its question only after real edits by the user.
  mmoSource->setModified(false);
  fFilling = false;
}

// Switching the language throws the text away and generates it anew from the layout data; the
// edited code is not translated. Choosing the current language again does nothing, so it can't
// discard edits.
void TCodeEditorForm::SyntaxChanged(int aIndex) {
  const TOpenTypeCompilerType wanted = TypeOfIndex(aIndex);
  if (wanted == fCompilerType) return;
  if (mmoSource->isModified() &&
      MessageDlgLocalized("When you switch to another syntax, that code will be regenerated from the visual OpenType "
                          "layout features. Any changes in the code editor will be lost. Do you want to continue?",
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                          this) != TMsgDlgBtn::mbYes) {
    // The combo box already shows the new choice at this point and must be put back to match the
    // language still in use.
    cbCompilerSyntax->setCurrentIndex(IndexOfType(fCompilerType));
    return;
  }
  fCompilerType = wanted;
  FillEditor();
}

// Brings the colours, fonts, margin and wrapping of the settings to the editor, its lexer and the
// output list. It must run again after a change of settings, of lexer or of fLongText.
void TCodeEditorForm::ApplyCodeSettings() {
  const TOpenTypeFeatureEditorSettings& settings = *fCodeSettings;
  const QColor fore = ToQColor(settings.fEditorForeColor), back = ToQColor(settings.fEditorBackColor);
  const QFont font = EditorQFont(settings.EditorFont());
  mmoSource->setFont(font);
  // Before the first SetLanguage there is no lexer; the cast then gives null and the editor's own
  // colours alone are set.
  if (auto* lexer = qobject_cast<TSynCustomHighlighter*>(mmoSource->lexer())) {
    lexer->setDefaultPaper(back);
    lexer->setPaper(back, -1);
    lexer->setDefaultColor(fore);
    // The text colour goes to identifiers, while the other styles keep the colours of their lexer,
    // so the highlighting survives a change of settings.
    lexer->setColor(fore, TSynCustomHighlighter::atIdentifier);
    // Each style takes face and size from the settings but bold and italic from the defaults of
    // the lexer; setting one font for all styles would wipe out those differences.
    for (int style = 0; style < TSynCustomHighlighter::atCount; ++style) {
      QFont styled = font;
      styled.setBold(lexer->defaultFont(style).bold());
      styled.setItalic(lexer->defaultFont(style).italic());
      lexer->setFont(styled, style);
    }
  }
  mmoSource->setPaper(back);
  mmoSource->setColor(fore);
  mmoSource->setCaretForegroundColor(fore);
  mmoSource->setMarginLineNumbers(0, settings.fShowLineNumbers);
  // The margin is made as wide as six digits in its font; the empty string gives it no width,
  // which hides it.
  mmoSource->setMarginWidth(0, settings.fShowLineNumbers ? QString("000000") : QString());
  mmoSource->setMarginsFont(font);
  mmoSource->setMarginsForegroundColor(ToQColor(settings.fLineForeColor));
  mmoSource->setMarginsBackgroundColor(ToQColor(settings.fLineBackColor));
  mmoSource->setWrapMode(settings.fUseLineWrapping && !fLongText ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  QPalette palette = lbOutput->palette();
  palette.setColor(QPalette::Base, back);
  palette.setColor(QPalette::Text, fore);
  lbOutput->setPalette(palette);
  lbOutput->setFont(font);
}

void TCodeEditorForm::ShowSettings() {
  TFormOpenTypeDesignerSettings settings(this);
  settings.Initialize(1);
  // A cancelled dialog leaves before anything is copied, so the editor keeps its present settings.
  if (settings.exec() != QDialog::Accepted) return;
  settings.Finalize();
  fCodeSettings->Assign(settings.CodeSettings());
  ApplyCodeSettings();
}

// Changes the font size by one per wheel event and saves it at once, so the next editor window
// opens with it. At size 63 a step up would give 64 and is ignored.
void TCodeEditorForm::WheelZoom(bool aUp) {
  TEditorFont font = fCodeSettings->EditorFont();
  const int size = font.Size + (aUp ? 1 : -1);
  if (size == font.Size || size < kMinTextSize || size > kMaxTextSize) return;
  font.Size = size;
  fCodeSettings->SetEditorFont(font);
  fCodeSettings->SaveToSettings();
  ApplyCodeSettings();
}

// Handles zooming and completion before the widgets see the events; returning true ends an event
// here, anything else goes on to the base class.
bool TCodeEditorForm::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aEvent->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(aEvent);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const int delta = wheel->angleDelta().y();
      // A wheel event with Ctrl can have no vertical movement, which must not count as a step
      // down. It is still swallowed, so the editor doesn't handle Ctrl with the wheel as well.
      if (delta != 0) WheelZoom(delta > 0);
      return true;
    }
  } else if (aEvent->type() == QEvent::KeyPress && aObject == mmoSource) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
      ShowCompletion();
      return true;
    }
  }
  return TQSBaseForm::eventFilter(aObject, aEvent);
}

void TCodeEditorForm::UpdateCaretDisplay() {
  int line = 0, index = 0;
  mmoSource->getCursorPosition(&line, &index);
  // The editor counts lines and columns from 0, the display from 1, as compiler messages do: the
  // start of the text shows as 1:1.
  sbp1->setText(Q(Format(" %6d:%3d ", {line + 1, index + 1})));
}

// --- jobs

void TCodeEditorForm::AddOutput(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                int32_t aCol) {
  auto* item = new QListWidgetItem(Q(FormatCompilerMessage(aLevel, aMessage, aLine, aCol)));
  // Only a message with both a line and a column gets a place to jump to; general messages pass 0
  // for both and do nothing on a double click.
  if (aLine > 0 && aCol > 0) {
    item->setData(kLineRole, aLine);
    item->setData(kColRole, aCol);
  }
  lbOutput->addItem(item);
  lbOutput->scrollToBottom();
  // The first error with a place moves the caret, and clearing the flag keeps later errors from
  // moving it on. RunJob sets the flag again for each run; warnings never move the caret.
  if (aLevel == TCompilerMessageLevel::cmlError && aLine > 0 && aCol > 0 && fAutoJumpToFirstError) {
    fAutoJumpToFirstError = false;
    MoveCaretTo(aLine, aCol);
  }
}

void TCodeEditorForm::MoveCaretTo(int32_t aLine, int32_t aCol) {
  mmoSource->setFocus();
  mmoSource->setCursorPosition(aLine - 1, aCol - 1);
  mmoSource->ensureLineVisible(aLine - 1);
  mmoSource->ensureCursorVisible();
}

bool TCodeEditorForm::JumpToOutputLine(int aRow) {
  QListWidgetItem* item = lbOutput->item(aRow);
  // A row outside the list gives a null item; that and a message without a place both return false
  // and leave the caret alone.
  if (!item || !item->data(kLineRole).isValid()) return false;
  MoveCaretTo(item->data(kLineRole).toInt(), item->data(kColRole).toInt());
  return true;
}

// The compiled lookup lives in the feature set and this form only points to it, so it is removed
// there. Pointer and staged data are cleared together, as they belong to the same compile; calling
// this with nothing held is harmless.
void TCodeEditorForm::DropLookupOutput() {
  if (fLookupOutput) fFeatureSet.DeleteLookup(fLookupOutput);
  fLookupOutput = nullptr;
  fLookupStaging.reset();
}

// Checks or compiles the current text, in lookup mode when a lookup is being edited and otherwise
// as a script, and returns whether the compiler succeeded. A check leaves earlier results in
// place; a compile that succeeds replaces them.
bool TCodeEditorForm::RunJob(bool aCheckOnly) {
  lbOutput->clear();
  fAutoJumpToFirstError = true;
  const bool lookupMode = fActiveLookup != nullptr;
  // The earlier feature set is dropped before a script compile, so a failed run can't leave an
  // outdated result to be taken. An earlier lookup stays until a new one has been made.
  if (!aCheckOnly && !lookupMode) fFeatureSetOutput.reset();
  auto thread = TThreadEx::New<TOpenTypeCompilerThread>(&fFeatureSet, &fFontManager.FontContainer());
  thread->fCompilerAction = lookupMode ? (aCheckOnly ? TCompilerAction::caSyntaxCheckLookup : TCompilerAction::caCompileLookup)
                                       : (aCheckOnly ? TCompilerAction::caSyntaxCheckScript : TCompilerAction::caCompileScript);
  thread->fCompilerType = fCompilerType;
  if (!fFilename.empty()) {
    // The thread gets the folder of the file with a closing slash, for example "/fonts/" for
    // "/fonts/a.fea". The test on the last character avoids a double slash when the file lies in
    // the root folder.
    std::string folder = QFileInfo(Q(fFilename)).absolutePath().toStdString();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    thread->fFEAPath = folder;
  }
  thread->fScript = mmoSource->text().toStdString();
  thread->fOnMessage = [this](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
    AddOutput(aLevel, aMessage, aLine, aCol);
  };
  thread->fUseGlyphIds = cbVOLTUseGlyphIDs->isChecked();
  thread->fIgnoreUnknownGlyphs = acCodeIgnoreUnknownGlyphs->isChecked();
  thread->fCaseSensitive = acCodeCaseSensitive->isChecked();
  // Null in script mode, where the action chosen above doesn't concern a lookup.
  thread->fLookupInput = fActiveLookup;
  thread->fKeepLookupStaging = true;
  const char* caption = lookupMode ? (aCheckOnly ? "Syntax check lookup" : "Compiling lookup")
                                   : (aCheckOnly ? "Syntax check script" : "Compiling script");
  TActionStatus status;
  // The lines below read the results of the thread, so they have to stay after this call.
  ShowProgressDialog(this, *thread, caption, status);
  // A job that ends in an error without having listed a message would leave the output empty, so
  // its closing text is shown instead, with no place to jump to.
  if (thread->FinishedState() == TProgressThreadState::tfError && lbOutput->count() == 0)
    AddOutput(TCompilerMessageLevel::cmlError, thread->FinishedText(), 0, 0);
  const bool succeeded = thread->CompilerStatus() == TCompileStatus::csSucceeded;
  if (succeeded && !aCheckOnly) {
    if (lookupMode) {
      // Only the newest compiled lookup stays in the set.
      TAbstractFeatureSetLookup* made = thread->LookupOutput();
      // The thread may return the same lookup as the previous run; dropping it then would delete
      // the result just made, so only a different one is removed. The staged data is then replaced
      // in either case.
      if (made != fLookupOutput) DropLookupOutput();
      fLookupOutput = made;
      fLookupStaging = thread->TakeLookupStaging();
    } else {
      fFeatureSetOutput = thread->TakeFeatureSetOutput();
    }
  }
  return succeeded;
}

// Moves the compiled feature set to the caller; a second call, or one without a successful script
// compile, returns null.
std::unique_ptr<TOpenTypeFeatureSet> TCodeEditorForm::TakeFeatureSetOutput() { return std::move(fFeatureSetOutput); }

// Hands over the staged data of the last compiled lookup in the same way. The lookup itself stays
// in the feature set.
std::unique_ptr<TStagedLayoutData> TCodeEditorForm::TakeLookupStaging() { return std::move(fLookupStaging); }

// Both OK and Cancel end here, since accept and reject call done. OK always compiles again, even
// straight after a Compile, so the result matches the text as it stands now.
void TCodeEditorForm::done(int aResult) {
  if (aResult == QDialog::Accepted) {
    if (!RunJob(false)) {
      MessageDlgLocalized("Failed to compile the code. See the output for more information.", TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbOK}, 0, this);
      // Returning without calling the base class keeps the window open, with the text and the
      // messages still there to correct.
      return;
    }
  } else {
    // Nothing of a cancelled window stays in the set.
    DropLookupOutput();
    fFeatureSetOutput.reset();
  }
  TQSBaseForm::done(aResult);
}

// --- completion

void TCodeEditorForm::BuildCompletion() {
  // Collects the completion entries once, when the window is set up; glyphs or classes added later
  // don't show up until it runs again. The insert handler cuts an entry at its first space, so the
  // name has to come first.
  fCompletion.clear();
  TFontContainer& font = fFontManager.FontContainer();
  for (int i = 0; i < font.Count(); ++i) {
    TGlyphContainer* glyph = font[i];
    if (!glyph) continue;
    std::string entry = glyph->Name();
    const int32_t codePoint = glyph->PreferredCodePoint();
    // A negative code point means the glyph has none, and the entry is then the bare name.
    // Otherwise the code point follows in brackets for display and is not inserted.
    if (codePoint >= 0) entry += " (" + CodePointToStr(codePoint) + ")";
    fCompletion.push_back(std::move(entry));
  }
  const TGlyphClassList& classes = fFeatureSet.fGlyphClasses;
  for (int i = 0; i < classes.Count(); ++i) {
    const TGlyphClass& glyphClass = *classes[i];
    // Single classes are left out; the others are listed with their members shortened to ranges,
    // which help in choosing and are cut off on insertion.
    if (glyphClass.IsSingleClass()) continue;
    std::vector<std::string> names;
    names.reserve(glyphClass.fGlyphs.size());
    for (const TGlyphContainer* glyph : glyphClass.fGlyphs)
      if (glyph) names.push_back(glyph->Name());
    std::string members;
    GlyphNamesToRangeText(names, members);
    fCompletion.push_back("@" + glyphClass.Name() + " [" + members + "]");
  }
}

void TCodeEditorForm::ShowCompletion() {
  QStringList entries;
  entries.reserve(qsizetype(fCompletion.size()));
  for (const std::string& entry : fCompletion) entries << Q(entry);
  mmoSource->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>('\n'));
  mmoSource->showUserList(kCompletionListId, entries);
}

// --- search and replace

void TCodeEditorForm::ShowSearch(bool aReplace) {
  TCodeSearchState& state = CodeSearchState();
  std::string text;
  // A selection within one line is offered as search text. Without one, or with a selection over
  // several lines, the word at the caret is used, and if there is no word either, the last text
  // searched for.
  if (state.TextAtCaret) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    mmoSource->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (mmoSource->hasSelectedText() && lineFrom == lineTo) text = mmoSource->selectedText().toStdString();
    else {
      int line = 0, index = 0;
      mmoSource->getCursorPosition(&line, &index);
      text = mmoSource->wordAtLineIndex(line, index).toStdString();
    }
  }
  if (text.empty()) text = state.SearchText;
  std::unique_ptr<TTextSearchDialog> dialog =
      aReplace ? std::make_unique<TTextReplaceDialog>(this) : std::make_unique<TTextSearchDialog>(this);
  dialog->LoadFrom(state, text);
  if (dialog->exec() != QDialog::Accepted) return;
  dialog->StoreTo(state);
  fSearchFromCaret = state.FromCaret;
  if (!state.SearchText.empty()) {
    // In the replace dialog both flags are set, so the run goes on from match to match and asks at
    // each one; in the search dialog both are off and it stops at the first match.
    RunSearch(aReplace, aReplace, state.Backwards);
    fSearchFromCaret = true;
  }
}

// Repeats the last search with its stored options, but takes the direction from the command and
// not from the dialog. It must start at the caret, or it would find the first match of the text
// again and again.
void TCodeEditorForm::SearchAgain(bool aBackwards) {
  if (CodeSearchState().SearchText.empty()) return;
  fSearchFromCaret = true;
  RunSearch(false, false, aBackwards);
}

void TCodeEditorForm::RunSearch(bool aReplace, bool aReplaceAll, bool aBackwards) {
  const TCodeSearchState& state = CodeSearchState();
  const QString expression = Q(state.SearchText);
  // Compiling the expression here serves only to catch a bad pattern and show its message. The
  // last argument of the find calls makes Scintilla use C++11 regular expressions too, so the
  // check and the search follow the same rules.
  if (state.RegularExpression) {
    try {
      std::regex check(state.SearchText, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      MessageDlgLocalized(Format("Invalid regular expression '%s': %s", {state.SearchText, std::string(e.what())}),
                          TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
      return;
    }
  }
  const bool re = state.RegularExpression, cs = state.CaseSensitive, wo = state.WholeWords;
  int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
  // The selection is noted before the search, because a match replaces it with its own.
  mmoSource->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
  const bool hadSelection = mmoSource->hasSelectedText();
  auto findFirst = [&]() {
    if (state.SelectedOnly && hadSelection)
      return mmoSource->findFirstInSelection(expression, re, cs, wo, !aBackwards, true, false, true);
    // A negative line and index tell findFirst to begin at the caret; the branches below override
    // this where another start is needed.
    int line = -1, index = -1;
    if (!fSearchFromCaret) {
      if (aBackwards) {
        line = std::max(0, mmoSource->lines() - 1);
        index = mmoSource->lineLength(line);
      } else {
        line = 0;
        index = 0;
      }
    } else if (aBackwards && hadSelection) {
      // Starts before the selection, not at the caret, which normally stands behind a match just
      // found. With a match selected in columns 4 to 7, going back from 7 would find it again,
      // while going back from 4 finds the one before.
      line = lineFrom;
      index = indexFrom;
    }
    // Wrapping is off, so a search ends at the end or start of the text and reports that nothing
    // was found.
    return mmoSource->findFirst(expression, re, cs, wo, false, !aBackwards, line, index, true, false, true);
  };
  bool found = findFirst();
  if (found && aReplace) {
    bool all = false;
    // Each round handles the match now selected. No skips it, Yes to All replaces it and stops the
    // questions, and Cancel ends the run but keeps the replacements already made.
    do {
      TMsgDlgBtn answer = TMsgDlgBtn::mbYes;
      if (!all)
        answer = MessageDlgLocalized(Format("Replace this occurrence of '%s'?", {state.SearchText}),
                                     TMsgDlgType::mtConfirmation,
                                     {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbCancel}, 0,
                                     this);
      if (answer == TMsgDlgBtn::mbCancel) return;
      if (answer == TMsgDlgBtn::mbYesToAll) all = true;
      // In a forward search findNext continues behind the inserted text, so replacing "a" with
      // "aa" doesn't match its own result and run forever.
      if (answer != TMsgDlgBtn::mbNo) mmoSource->replace(Q(state.ReplaceText));
    } while (aReplaceAll && mmoSource->findNext());
    return;
  }
  if (!found) {
    MessageDlgLocalized(Format("Search string '%s' not found.", {state.SearchText}), TMsgDlgType::mtInformation,
                        {TMsgDlgBtn::mbOK}, 0, this);
    if (aBackwards) mmoSource->setCursorPosition(lineFrom, indexFrom);
    else mmoSource->setCursorPosition(lineTo, indexTo);
  }
}

}  // namespace vf
