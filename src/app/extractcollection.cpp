/*
 * Drives a wizard that lists the fonts of a font collection and extracts the ones the user leaves
 * checked. NextClick reads the source file into fCollection and fills the list; FinishClick writes
 * the check marks back into the same collection and accepts. ExtractFromCollection then gives that
 * collection, the prefix and the folder to a worker thread, so the form has to live until the
 * worker is gone. Row i of the list and entry i of TheGeneralFontInfoList stand for the same font,
 * and both methods rely on that.
 */
#include "app/extractcollection.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "app/advancededitform.h"
#include "app/exportfromttcthread.h"
#include "app/settingsforms.h"
#include "foundation/ui/controlhelpers.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/languagemanager.h"
#include "foundation/progressthread.h"
#include "foundation/systemutils.h"
#include "foundation/ui/guimetrics.h"
#include "foundation/ui/progressdialog.h"
#include "platform/folders.h"
#include "sfnt/truetypecollection.h"

namespace vf {

namespace {

// Captions and patterns alternate, split by "|". QtFileDialogFilter has to convert the string
// before a Qt dialog can use it.
constexpr const char* kCollectionFilter =
    "All Font Collections (*.ttc;*.otc)|*.ttc;*.otc|OpenType Font Collections (*.otc)|*.otc|"
    "TrueType Collections (*.ttc)|*.ttc";

// Runs on each change of the source edit, so the test for an empty name comes first and spares a
// look at the disk. The count is required by the call but not used.
bool ExtractSourceIsCollection(const QString& aFileName) {
  int count = 0;
  return !aFileName.isEmpty() && TTrueTypeCollection::IsValidTrueTypeCollection(aFileName.toStdString(), count);
}

}  // namespace

TExtractFromTTCForm::TExtractFromTTCForm(QWidget* aOwner)
    : TQSBaseForm(aOwner), fCollection(std::make_unique<TTrueTypeCollection>()) {
  setObjectName("ExtractFromTTCForm");
  setWindowTitle("Extract Fonts from OpenType Font Collection Wizard");
  // Set before any signal is connected, so the handlers can call it without testing for an empty
  // function.
  fInformation = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, this);
  };
  auto* layout = new QVBoxLayout(this);
  pcWizard = new QTabWidget(this);
  pcWizard->setObjectName("pcWizard");

  auto* page1 = new QWidget(pcWizard);
  auto* grid = new QGridLayout(page1);
  edSourceFile = new QLineEdit(page1);
  edSourceFile->setObjectName("edSourceFile");
  btnSourceFile = new QToolButton(page1);
  btnSourceFile->setText("...");
  edDestinationFolder = new QLineEdit(page1);
  edDestinationFolder->setObjectName("edDestinationFolder");
  btnDestinationFolder = new QToolButton(page1);
  btnDestinationFolder->setText("...");
  edDestinationFilePrefix = new QLineEdit(page1);
  edDestinationFilePrefix->setObjectName("edDestinationFilePrefix");
  // The buddy gives the letter after "&" its effect: the shortcut of "&Source file:" moves the
  // focus to edSourceFile.
  auto label = [page1](const char* aText, QWidget* aBuddy) {
    auto* l = new QLabel(QString::fromLatin1(aText), page1);
    l->setBuddy(aBuddy);
    return l;
  };
  grid->addWidget(label("&Source file:", edSourceFile), 0, 0, 1, 2);
  grid->addWidget(edSourceFile, 1, 0);
  grid->addWidget(btnSourceFile, 1, 1);
  grid->addWidget(label("&Destination folder:", edDestinationFolder), 2, 0, 1, 2);
  grid->addWidget(edDestinationFolder, 3, 0);
  grid->addWidget(btnDestinationFolder, 3, 1);
  grid->addWidget(label("Destination &file prefix:", edDestinationFilePrefix), 4, 0, 1, 2);
  grid->addWidget(edDestinationFilePrefix, 5, 0);
  // The empty row 6 takes the spare height and keeps the fields together at the top.
  grid->setRowStretch(6, 1);
  pcWizard->addTab(page1, "TrueType Collection");

  auto* page2 = new QWidget(pcWizard);
  auto* listLayout = new QVBoxLayout(page2);
  listLayout->addWidget(new QLabel("Fonts:", page2));
  lvTrueTypeFonts = new QTreeWidget(page2);
  lvTrueTypeFonts->setObjectName("lvTrueTypeFonts");
  lvTrueTypeFonts->setRootIsDecorated(false);
  lvTrueTypeFonts->setHeaderLabels({"Font Name", "Filename"});
  listLayout->addWidget(lvTrueTypeFonts, 1);
  pcWizard->addTab(page2, "TrueType Fonts");
  layout->addWidget(pcWizard, 1);

  btnBack = new QPushButton("< &Back", this);
  btnBack->setObjectName("btnBack");
  btnNext = new QPushButton(this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(edSourceFile, &QLineEdit::textChanged, this, [this] {
    btnNext->setEnabled(ExtractSourceIsCollection(edSourceFile->text()));
  });
  // textChanged also fires for setText, so a folder set by SetFilename or DestinationChosen
  // updates the button just as a typed one does.
  connect(edDestinationFolder, &QLineEdit::textChanged, this, &TExtractFromTTCForm::UpdateNextEnabled);
  // One button serves both pages: on page 0 it is Next, on page 1 Finish. NextClick and BackClick
  // change its caption to match.
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (ActivePage() == 0) NextClick();
    else FinishClick();
  });
  connect(btnBack, &QPushButton::clicked, this, &TExtractFromTTCForm::BackClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSourceFile, &QToolButton::clicked, this, [this] {
    QFileDialog dialog(this, QString(), QString::fromStdString(AppSettings().OpenDialogInitialDirExtractFromTTC),
                       QtFileDialogFilter(kCollectionFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      SourceChosen(dialog.selectedFiles().first());
  });
  connect(btnDestinationFolder, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), edDestinationFolder->text());
    if (!folder.isEmpty()) DestinationChosen(folder);
  });
  ApplySystemFontToControl(this, 0);
  resize(520, 360);
  btnNext->setText(QString::fromStdString(LanguageManager().GetSnippet(sGlobalTextNext)) + " >");
}

// Defined here because the header only forward-declares TTrueTypeCollection, and the unique_ptr
// needs the complete type to delete it.
TExtractFromTTCForm::~TExtractFromTTCForm() = default;

int TExtractFromTTCForm::ActivePage() const { return pcWizard->currentIndex(); }

// An empty name clears the source edit but leaves folder and prefix as they are. The button is
// updated last, when the edits hold their final values.
void TExtractFromTTCForm::SetFilename(const std::string& aFilename) {
  FFilename = aFilename;
  edSourceFile->setText(QString::fromStdString(aFilename));
  if (!aFilename.empty()) {
    const QFileInfo info(QString::fromStdString(aFilename));
    QString folder = info.absolutePath();
    if (TSystemUtils::IsFontsFolder(folder.toStdString())) folder = QString::fromStdString(DocumentsFolder());
    edDestinationFolder->setText(folder);
    // Only the last extension is cut: "Serif.Pro.ttc" proposes the prefix "Serif.Pro_".
    edDestinationFilePrefix->setText(info.completeBaseName() + "_");
  }
  UpdateNextEnabled();
}

// The folder is remembered in the settings, where the browse button takes its start folder from
// the next time.
void TExtractFromTTCForm::SourceChosen(const QString& aFileName) {
  AppSettings().OpenDialogInitialDirExtractFromTTC = QFileInfo(aFileName).absolutePath().toStdString();
  SetFilename(aFileName.toStdString());
}

// A refused folder leaves the edit unchanged. A missing folder typed by hand is treated
// differently: FinishClick creates it.
void TExtractFromTTCForm::DestinationChosen(const QString& aFolder) {
  if (!QFileInfo(aFolder).isDir()) {
    fInformation("The selected folder is not valid. Please try again.");
    return;
  }
  edDestinationFolder->setText(aFolder);
}

// With the tabs hidden, the pages change only through the buttons, so page 2 is not reached
// without NextClick reading the collection. Each call takes another 20 off the height, so call it
// once per form.
void TExtractFromTTCForm::Initialize() {
  SetAllTabsVisible(*pcWizard, false);
  resize(width(), height() - 20);
  pcWizard->setCurrentIndex(0);
  btnBack->hide();
}

void TExtractFromTTCForm::UpdateNextEnabled() {
  // On page 2 the button means Finish and NextClick has set its state from the number of rows, so
  // the conditions of page 1 must not touch it.
  if (ActivePage() != 0) return;
  btnNext->setEnabled(!edSourceFile->text().isEmpty() && ExtractSourceIsCollection(edSourceFile->text()) &&
                      !edDestinationFolder->text().isEmpty());
}

void TExtractFromTTCForm::NextClick() {
  pcWizard->setCurrentIndex(1);
  btnNext->setText(QString::fromStdString(LanguageManager().GetSnippet(sGlobalTextFinish)));
  btnBack->show();
  // The user may have typed another path since SetFilename, and Filename() later hands this value
  // to the worker.
  FFilename = edSourceFile->text().toStdString();
  lvTrueTypeFonts->clear();
  try {
    fCollection->ExtractFontInfoFromFile(FFilename);
  } catch (const FontException& e) {
    // The members read before the damage are listed; the damage is told,
    // with the file it lies in.
    fInformation(Format("Cannot open file %s. %s", {FFilename, std::string(e.what())}));
  } catch (const std::exception& e) {
    fInformation(e.what());
  }
  const QString prefix = edDestinationFilePrefix->text();
  // The number is the font's index in the collection. With the prefix "Serif_" and three fonts the
  // rows read "Serif_0.ttf", "Serif_1.ttf" and "Serif_2.ttf"; unchecking one does not renumber the
  // others.
  for (int i = 0; i < fCollection->TheGeneralFontInfoList.Count(); ++i) {
    auto* row = new QTreeWidgetItem(lvTrueTypeFonts);
    row->setText(0, QString::fromStdString(fCollection->TheGeneralFontInfoList.GetGeneralFontInfo(i).FullFontName()));
    row->setText(1, prefix + QString::number(i) + ".ttf");
    row->setCheckState(0, Qt::Checked);
  }
  lvTrueTypeFonts->setColumnWidth(0, 151);
  // When nothing could be read there is nothing to finish, and only Back, Cancel and Help remain.
  btnNext->setEnabled(lvTrueTypeFonts->topLevelItemCount() > 0);
}

// The page has to change before UpdateNextEnabled runs, as that returns at once while page 2 is
// shown.
void TExtractFromTTCForm::BackClick() {
  pcWizard->setCurrentIndex(0);
  btnNext->setText(QString::fromStdString(LanguageManager().GetSnippet(sGlobalTextNext)) + " >");
  btnBack->hide();
  UpdateNextEnabled();
}

void TExtractFromTTCForm::FinishClick() {
  bool any = false;
  for (int i = 0; i < lvTrueTypeFonts->topLevelItemCount(); ++i) {
    const bool checked = lvTrueTypeFonts->topLevelItem(i)->checkState(0) == Qt::Checked;
    // Written for unchecked fonts too, so an earlier Finish that ended in a message leaves no old
    // selection behind.
    fCollection->TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected = checked;
    any = any || checked;
  }
  if (!any) {
    fInformation("No fonts selected.");
    return;
  }
  const std::filesystem::path folder(edDestinationFolder->text().toStdString());
  // The overloads with an error code report failure without throwing. Success is judged by asking
  // is_directory again, because create_directories also returns false when the folder already
  // exists.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
      fInformation("The destination folder is invalid.");
      return;
    }
  }
  accept();
}

// The empty file name makes the wizard start with Next disabled. Initialize has to run before
// exec, since it hides the tabs and the Back button.
void ExtractFromCollection(QWidget* aOwner) {
  TExtractFromTTCForm form(aOwner);
  form.SetFilename(std::string());
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return;
  auto worker = TThreadEx::New<TExportFromTTCThread>(form.TheTrueTypeCollection(),
                                                     form.edDestinationFilePrefix->text().toStdString(),
                                                     form.edDestinationFolder->text().toStdString(), form.Filename());
  TActionStatus status;
  ShowProgressDialog(aOwner, *worker, "Extracting fonts", status);
  // The worker is released while the form, and with it the collection it reads, still exists.
  worker.reset();
}

}  // namespace vf
