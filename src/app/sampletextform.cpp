/*
 * Edits, reorders, loads and saves a list of text samples, working directly on the shared store
 * TheTextSamples rather than on a copy. Row i of the tree stands for sample i of the store, so
 * adding, deleting and moving change both. Selecting a row runs UpdateControls, which fills the
 * title and text fields; typing there writes back to the selected sample. The store also holds a
 * chosen index and a current text, which deletes and moves adjust along with the list. The
 * constructor leaves the list empty, so Initialize has to run before samples show.
 */
#include "app/sampletextform.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

#include "app/documentdialogs.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "foundation/ui/guimetrics.h"
#include "platform/files.h"

namespace vf {

namespace {

// Pairs of description and pattern separated by bars; DialogNameFilters turns them into the list
// form that Qt expects.
constexpr const char* kSampleTextFileFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr int kSampleTitleLength = 100;

// Returns false on cancel and leaves aFileName untouched; on success it holds an absolute path.
bool ChooseSampleTextFile(QWidget* aOwner, bool aSave, const std::string& aFilter, const std::string& aFolder,
                          std::string& aFileName) {
  QFileDialog dialog(aOwner, aSave ? "Save As" : "Open", QString::fromStdString(aFolder));
  dialog.setAcceptMode(aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(aSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(DialogNameFilters(aFilter));
  // A name typed without an extension gets one: "notes" becomes "notes.txt".
  if (aSave) dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  aFileName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
  return true;
}

}  // namespace

// Splitting keeps empty parts: "a\n" gives "a" and an empty line, and an empty text gives one
// empty line, not zero lines.
std::vector<std::string> TextSampleLines(const QString& aText) {
  std::vector<std::string> lines;
  for (const QString& line : aText.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

// Joins without a trailing line break, so splitting the result with TextSampleLines gives the same
// lines back, except that an empty vector returns as one empty line.
QString TextSampleQText(const std::vector<std::string>& aLines) {
  QStringList lines;
  for (const std::string& line : aLines) lines << QString::fromStdString(line);
  return lines.join(QLatin1Char('\n'));
}

// --- the list

TAdvancedVirtualStringTreeDD::TAdvancedVirtualStringTreeDD(QWidget* aParent) : QTreeWidget(aParent) {
  setColumnCount(1);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  // A drop takes over the row under the pointer instead of landing between two rows, so Qt's
  // insertion mark would mislead.
  setDropIndicatorShown(false);
  setAutoScroll(true);
}

// Goes by the selection, not by the current item, and gives -1 when nothing is selected.
int TAdvancedVirtualStringTreeDD::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void TAdvancedVirtualStringTreeDD::MoveUp() {
  const int index = SelectedIndex();
  if (index > 0) MoveSelectedTo(index - 1);
}

void TAdvancedVirtualStringTreeDD::MoveDown() {
  const int index = SelectedIndex();
  // The test for index >= 0 is needed because -1 + 1 would pass the second test on any non-empty
  // list.
  if (index >= 0 && index + 1 < topLevelItemCount()) MoveSelectedTo(index + 1);
}

// Shared by the buttons and by drag and drop. aTarget is the row's final index, counted after its
// removal: moving row 0 of A B C D to 2 gives B C A D.
void TAdvancedVirtualStringTreeDD::MoveSelectedTo(int aTarget) {
  const int source = SelectedIndex();
  if (source < 0 || aTarget < 0 || aTarget >= topLevelItemCount() || source == aTarget) return;
  // Taking the item hands its ownership to this code until the insertion gives it back to the
  // tree.
  QTreeWidgetItem* item = takeTopLevelItem(source);
  insertTopLevelItem(aTarget, item);
  setCurrentItem(item);
  item->setSelected(true);
  scrollToItem(item);
  // Emitted last, when the tree already has the new order; the form then repeats the move in the
  // store.
  emit SwapNodes(source, aTarget);
}

void TAdvancedVirtualStringTreeDD::dragEnterEvent(QDragEnterEvent* aEvent) {
  // The source is null for a drag from another application, so only rows of this list are taken.
  if (aEvent->source() == this)
    aEvent->acceptProposedAction();
  else
    aEvent->ignore();
}

void TAdvancedVirtualStringTreeDD::dragMoveEvent(QDragMoveEvent* aEvent) {
  if (aEvent->source() == this)
    aEvent->acceptProposedAction();
  else
    aEvent->ignore();
}

void TAdvancedVirtualStringTreeDD::dropEvent(QDropEvent* aEvent) {
  // The model is moved here, not by Qt: the dragged row takes the target
  // row's place.
  aEvent->setDropAction(Qt::IgnoreAction);
  // Because the drag does not end as a move, Qt's view leaves the source row alone instead of
  // removing it afterwards.
  aEvent->accept();
  if (aEvent->source() != this) return;
  QTreeWidgetItem* target = itemAt(aEvent->position().toPoint());
  // A drop on the empty area below the rows changes nothing.
  if (!target) return;
  MoveSelectedTo(indexOfTopLevelItem(target));
}

// --- the dialog

TSampleTextForm::TSampleTextForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("SampleTextForm");
  setWindowTitle("Text Samples");
  vtTextSamples = new TAdvancedVirtualStringTreeDD(this);
  vtTextSamples->setObjectName("vtTextSamples");
  vtTextSamples->setHeaderLabels({"Text Sample"});
  auto* samplesLabel = new QLabel("Sa&mples:", this);
  samplesLabel->setBuddy(vtTextSamples);
  edTextSampleTitle = new QLineEdit(this);
  edTextSampleTitle->setObjectName("edTextSampleTitle");
  // The limit also applies to setText, so a longer stored title is shown cut to 100 characters;
  // the sample itself changes only once the user edits the field.
  edTextSampleTitle->setMaxLength(kSampleTitleLength);
  auto* titleLabel = new QLabel("&Title:", this);
  titleLabel->setBuddy(edTextSampleTitle);
  mmTextSample = new QPlainTextEdit(this);
  mmTextSample->setObjectName("mmTextSample");
  auto* textLabel = new QLabel("Sampl&e text:", this);
  textLabel->setBuddy(mmTextSample);
  btnAdd = new QPushButton("&Add", this);
  btnDelete = new QPushButton("&Delete", this);
  btnLoad = new QPushButton("&Load...", this);
  btnSave = new QPushButton("&Save...", this);
  btnMoveUp = new QPushButton("Move &Up", this);
  btnMoveDown = new QPushButton("Move D&own", this);
  btnHelp = new QPushButton("&Help", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(btnAdd);
  listButtons->addWidget(btnDelete);
  listButtons->addStretch(1);
  listButtons->addWidget(btnMoveUp);
  listButtons->addWidget(btnMoveDown);
  auto* left = new QVBoxLayout;
  left->addWidget(samplesLabel);
  left->addWidget(vtTextSamples, 1);
  left->addLayout(listButtons);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addStretch(1);
  fileButtons->addWidget(btnLoad);
  fileButtons->addWidget(btnSave);
  auto* right = new QVBoxLayout;
  right->addWidget(titleLabel);
  right->addWidget(edTextSampleTitle);
  right->addWidget(textLabel);
  right->addWidget(mmTextSample, 1);
  right->addLayout(fileButtons);
  auto* lists = new QHBoxLayout;
  lists->addLayout(left, 2);
  lists->addLayout(right, 3);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnHelp);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(bottom);
  resize(720, 440);

  // The file choosers and the error display are held as replaceable callables; their users test
  // them for being empty before the call.
  fChooseOpenFile = [this](const std::string& aFilter, const std::string& aFolder, std::string& aFileName) {
    return ChooseSampleTextFile(this, false, aFilter, aFolder, aFileName);
  };
  fChooseSaveFile = [this](const std::string& aFilter, const std::string& aFolder, std::string& aFileName) {
    return ChooseSampleTextFile(this, true, aFilter, aFolder, aFileName);
  };
  fShowError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };

  connect(vtTextSamples, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  connect(vtTextSamples, &TAdvancedVirtualStringTreeDD::SwapNodes, this,
          [this](int aSource, int aTarget) { SwapNodes(aSource, aTarget); });
  // textEdited fires for user input only, not for setText, so filling the field does not come back
  // here.
  connect(edTextSampleTitle, &QLineEdit::textEdited, this, [this](const QString& aText) {
    TTextSample* sample = SelectedSample();
    if (!sample || fUpdating) return;
    sample->Title = aText.toStdString();
    if (QTreeWidgetItem* item = vtTextSamples->topLevelItem(vtTextSamples->SelectedIndex())) item->setText(0, aText);
  });
  // Unlike textEdited, textChanged also fires for setPlainText. That is how LoadText gets its text
  // into the sample, and why UpdateControls has to raise fUpdating.
  connect(mmTextSample, &QPlainTextEdit::textChanged, this, [this] {
    TTextSample* sample = SelectedSample();
    if (!sample || fUpdating) return;
    sample->Text = TextSampleLines(mmTextSample->toPlainText());
    // Editing the chosen sample updates the current text at once; edits to other samples leave it
    // alone.
    if (vtTextSamples->SelectedIndex() == TheTextSamples.ItemIndex()) TheTextSamples.SetCurrentText(sample->Text);
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddSample(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteSample(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { LoadText(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveText(); });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { vtTextSamples->MoveUp(); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { vtTextSamples->MoveDown(); });
  connect(btnOK, &QPushButton::clicked, this, &TSampleTextForm::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
  UpdateControls();
}

void TSampleTextForm::Initialize() {
  fUpdating = true;
  vtTextSamples->clear();
  // Rows are appended in store order, which sets up the match between row number and sample index.
  for (int32_t i = 0; i < TheTextSamples.Count(); ++i)
    new QTreeWidgetItem(vtTextSamples, {QString::fromStdString(TheTextSamples.GetTextSample(i).Title)});
  fUpdating = false;
  if (QTreeWidgetItem* first = vtTextSamples->topLevelItem(0)) {
    vtTextSamples->setCurrentItem(first);
    first->setSelected(true);
  }
  UpdateControls();
}

void TSampleTextForm::PrepareScreenshot() { btnOK->setFocus(); }

// The pointer refers into the store, so fetch it again after a change to the list. The upper bound
// matters while tree and store differ in length, as in DeleteSample between removing the sample
// and removing its row.
TTextSample* TSampleTextForm::SelectedSample() const {
  const int index = vtTextSamples->SelectedIndex();
  return index >= 0 && index < TheTextSamples.Count() ? &TheTextSamples.GetTextSample(index) : nullptr;
}

void TSampleTextForm::UpdateControls() {
  const int index = vtTextSamples->SelectedIndex();
  const TTextSample* sample = SelectedSample();
  // Without this flag, merely selecting the chosen sample would overwrite the current text, which
  // may differ from the sample as a free edit.
  fUpdating = true;
  edTextSampleTitle->setEnabled(sample);
  mmTextSample->setEnabled(sample);
  btnDelete->setEnabled(sample);
  edTextSampleTitle->setText(sample ? QString::fromStdString(sample->Title) : QString());
  mmTextSample->setPlainText(sample ? TextSampleQText(sample->Text) : QString());
  fUpdating = false;
  btnMoveUp->setEnabled(sample && index > 0);
  btnMoveDown->setEnabled(sample && index + 1 < vtTextSamples->topLevelItemCount());
}

void TSampleTextForm::AddSample() {
  auto sample = std::make_unique<TTextSample>();
  sample->Title = "New sample text";
  // The store grows before the tree, so the selection handler finds a sample behind the new row.
  TheTextSamples.Add(std::move(sample));
  auto* item = new QTreeWidgetItem(vtTextSamples, {"New sample text"});
  vtTextSamples->clearSelection();
  vtTextSamples->setCurrentItem(item);
  item->setSelected(true);
  vtTextSamples->setFocus();
}

void TSampleTextForm::DeleteSample() {
  const int index = vtTextSamples->SelectedIndex();
  if (index < 0 || index >= TheTextSamples.Count()) return;
  const TTextSample& sample = TheTextSamples.GetTextSample(index);
  if (index == TheTextSamples.ItemIndex()) {
    // The test window keeps the text as a free edit.
    TheTextSamples.SetItemIndex(-1);
    // The sample is still alive here: its title and text must be copied before Delete. "Intro"
    // becomes "Intro*".
    TheTextSamples.SetCurrentTitle(sample.Title + "*");
    TheTextSamples.SetCurrentText(sample.Text);
  } else if (index < TheTextSamples.ItemIndex()) {
    // Samples after the deleted one move down by one: with 4 chosen, deleting 1 makes the chosen
    // index 3.
    TheTextSamples.SetItemIndex(TheTextSamples.ItemIndex() - 1);
  }
  TheTextSamples.Delete(index);
  fUpdating = true;
  delete vtTextSamples->takeTopLevelItem(index);
  fUpdating = false;
  const int count = vtTextSamples->topLevelItemCount();
  if (count > 0) {
    // Selects the row that moved into the gap, or the new last one: after deleting row 3 of four,
    // min(3, 2) gives row 2.
    QTreeWidgetItem* next = vtTextSamples->topLevelItem(std::min(index, count - 1));
    vtTextSamples->clearSelection();
    vtTextSamples->setCurrentItem(next);
    next->setSelected(true);
  }
  UpdateControls();
}

void TSampleTextForm::LoadText() {
  std::string fileName;
  if (!fChooseOpenFile || !fChooseOpenFile(kSampleTextFileFilter, fFolder, fileName)) return;
  // A file that cannot be read is reported here: an error leaving a Qt
  // event handler would end the program.
  try {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    // The file is read completely before the editor changes, so a failed read leaves the old text
    // in place.
    mmTextSample->setPlainText(TextSampleQText(ReadTextLines(stream, TTextDefaultEncoding::tdeUtf8)));
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
    return;
  }
  // Remembered only after success, as the starting folder for the next load or save.
  fFolder = std::filesystem::path(fileName).parent_path().string();
}

void TSampleTextForm::SaveText() {
  std::string fileName;
  if (!fChooseSaveFile || !fChooseSaveFile(kSampleTextFileFilter, fFolder, fileName)) return;
  try {
    SaveTextLinesUtf16(fileName, TextSampleLines(mmTextSample->toPlainText()));
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
    return;
  }
  fFolder = std::filesystem::path(fileName).parent_path().string();
}

// Runs after the tree has moved its row. A move from 1 to 3 takes a chosen index of 2 to 1; a move
// from 3 to 1 takes 1 to 2. With nothing chosen, -1 matches no branch and stays.
void TSampleTextForm::SwapNodes(int aSource, int aTarget) {
  TheTextSamples.Move(aSource, aTarget);
  const int chosen = TheTextSamples.ItemIndex();
  // The chosen index follows its sample; the current text stays as it is.
  int moved = chosen;
  if (aSource == chosen)
    moved = aTarget;
  else if (aSource < chosen && chosen <= aTarget)
    moved = chosen - 1;
  else if (aTarget <= chosen && chosen < aSource)
    moved = chosen + 1;
  if (moved != chosen) {
    // Taken as copies before the index changes and written back afterwards, so a free edit
    // survives the reordering.
    const std::string title = TheTextSamples.CurrentTitle();
    const std::vector<std::string> text = TheTextSamples.CurrentText();
    TheTextSamples.SetItemIndex(moved);
    TheTextSamples.SetCurrentTitle(title);
    TheTextSamples.SetCurrentText(text);
  }
  // Selection signals during the row's move may have filled the fields from the store's old order,
  // so they are filled again here.
  UpdateControls();
}

void TSampleTextForm::accept() {
  // An empty result means the samples fit; otherwise the message is shown and the dialog stays
  // open.
  if (const std::string problem = TheTextSamples.CheckFitsFile(); !problem.empty()) {
    if (fShowError) fShowError(problem);
    return;
  }
  TQSBaseForm::accept();
}

void SaveTextLinesUtf16(const std::string& aFileName, const std::vector<std::string>& aLines) {
  // The byte order mark of little-endian UTF-16, followed by the low byte of each unit first: "A"
  // becomes 41 00. The last line also gets its CR LF, so an empty editor saves as six bytes.
  std::string bytes = "\xFF\xFE";
  for (const std::string& line : aLines)
    for (const char16_t unit : Utf8ToUtf16(line + "\r\n")) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
  // The content is complete before the file is touched, so a failing conversion leaves an existing
  // file as it was.
  WriteFileReplacing(aFileName, bytes);
}

}  // namespace vf
