/*
 * Leads the user through installing the project's font on four stacked pages, while fStep tells
 * where the work stands. Finish starts a chain in which each stage starts the next: the fonts
 * folder is prepared, a worker exports into a temporary folder, the result is moved into place,
 * and a child process refreshes the font cache. The export reports through callbacks, the child
 * process is polled by a timer. A failure sets isFailed, from which Back allows another try.
 * Export progress goes to the shared application progress and comes back to the wizard's bar
 * through a listener.
 */
#include "app/fontinstallwizardform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/fontinstaller.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "foundation/format.h"
#include "foundation/garbagecollector.h"
#include "foundation/snippets.h"
#include "foundation/inifile.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "foundation/ui/mainthreadpump.h"
#include "platform/folders.h"
#include "project/testfolder.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/exportworkers.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr const char* kIntroText =
    "In order to use your font, you need to install it. Installing a font makes the font available to all "
    "applications (including but not limited to most word processing, spreadsheets, desktop publishing and graphic "
    "design programs like Microsoft Word, Adobe Illustrator, etc.) on your computer.\r\n\r\n";
constexpr const char* kReplaceText =
    "A font named '%s' is already installed and will be replaced with this font. After completing this wizard, the "
    "font file will be installed and located at:";
constexpr const char* kInstallText =
    "After completing this wizard, the font named '%s' will be installed and located at:";
constexpr const char* kReadyText =
    "The wizard is ready to install the font.\r\n\r\nIf you are trying to install a font that is already being used "
    "by another process or you encounter other problems related to installing a font, try one or more of these "
    "options:\r\n\r\n- Remove the previous version from your fonts folder\r\n- Close all applications that use the "
    "specific font file\r\n- Log out and log in again\r\n- Change the font name (see the user manual)";
constexpr const char* kFinishedText =
    "Your font is now ready for use! Please note that some applications might need to be restarted before they can "
    "\"see\" your font.";
constexpr const char* kInstallFailedText = "Could not complete font installation:\r\n";

QString Shown(const std::string& aText) {
  QString text = QString::fromStdString(aText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

QLabel* WrappedLabel(QWidget* aParent, const char* aName) {
  auto* label = new QLabel(aParent);
  label->setObjectName(aName);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

std::string OrUndefined(const std::string& aName) {
  const std::string name = Trim(aName);
  return name.empty() ? std::string("Undefined") : name;
}

}  // namespace

// The application's progress on the wizard's own bar.
class TFontInstallWizardForm::TProgressListener : public IApplicationProcessListener {
public:
  explicit TProgressListener(TFontInstallWizardForm& aForm) : fForm(aForm) {}
  void ProgressStarted(TApplicationProgress&) override {
    fForm.pbProgress->setValue(0);
    fForm.ShowBarState(TApplicationProgressState::apsNormal);
  }
  void ProgressEnded(TApplicationProgress&) override {}
  void ProgressChanged(TApplicationProgress&, const std::string& aAction, int32_t aPercentage) override {
    fForm.lbProgressAction->setText(QString::fromStdString(aAction));
    // A percentage outside the range is pulled to its nearer end, since QProgressBar ignores a
    // value out of range.
    fForm.pbProgress->setValue(std::clamp(aPercentage, 0, 100));
  }
  void ProgressStateChanged(TApplicationProgress&, TApplicationProgressState aState) override {
    fForm.ShowBarState(aState);
  }

private:
  TFontInstallWizardForm& fForm;
};

// The project must have a font container, as it is dereferenced here, and both must outlive the
// wizard, which keeps references to them.
TFontInstallWizardForm::TFontInstallWizardForm(QWidget* aOwner, TVellumforgeProject& aProject)
    : TQSBaseForm(aOwner),
      fApplicationProgress(TApplicationProgressManager::Instance()),
      fProject(aProject),
      fFontContainer(*aProject.FontContainer()) {
  InstallMainThreadPump();
  setObjectName("FontInstallWizardForm");
  setWindowTitle("Font Installation Wizard");
  pcWizard = new QStackedWidget(this);
  pcWizard->setObjectName("pcWizard");

  // Pages are found by index, so the calls below must follow the order of TPage: tsStep1 is 0,
  // tsReady 1, tsProgress 2 and tsFinished 3.
  auto page = [this](const char* aName) {
    auto* widget = new QWidget(pcWizard);
    widget->setObjectName(aName);
    auto* layout = new QVBoxLayout(widget);
    pcWizard->addWidget(widget);
    return layout;
  };
  QVBoxLayout* step1 = page("tsStep1");
  lbStep1Text = WrappedLabel(pcWizard, "lbStep1Text");
  lbStep1Hint = WrappedLabel(pcWizard, "lbStep1Hint");
  lbStep1Hint->setText("Click Next to continue, or click Cancel to exit.");
  step1->addWidget(lbStep1Text);
  step1->addStretch(1);
  step1->addWidget(lbStep1Hint);

  QVBoxLayout* ready = page("tsReady");
  lbReadyText = WrappedLabel(pcWizard, "lbReadyText");
  lbReadyText->setText(Shown(kReadyText));
  lbReadyHint = WrappedLabel(pcWizard, "lbReadyHint");
  lbReadyHint->setText("Click Finish to complete the installation, or click Back if you want to review any settings.");
  ready->addWidget(lbReadyText);
  ready->addStretch(1);
  ready->addWidget(lbReadyHint);

  QVBoxLayout* progress = page("tsProgress");
  lbProgressText = WrappedLabel(pcWizard, "lbProgressText");
  lbProgressText->setText("Please wait while the font is being installed.");
  lbProgressAction = WrappedLabel(pcWizard, "lbProgressAction");
  pbProgress = new QProgressBar(pcWizard);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  lbError = WrappedLabel(pcWizard, "lbError");
  progress->addWidget(lbProgressText);
  progress->addSpacing(12);
  progress->addWidget(lbProgressAction);
  progress->addWidget(pbProgress);
  progress->addSpacing(8);
  progress->addWidget(lbError);
  progress->addStretch(1);

  QVBoxLayout* finished = page("tsFinished");
  lbFinishedText = WrappedLabel(pcWizard, "lbFinishedText");
  lbFinishedText->setText(Shown(kFinishedText));
  lbEnjoy = new QLabel("Enjoy!", pcWizard);
  lbEnjoy->setObjectName("lbEnjoy");
  finished->addWidget(lbFinishedText);
  finished->addSpacing(16);
  finished->addWidget(lbEnjoy);
  finished->addStretch(1);

  btnHelp = new QPushButton("&Help", this);
  btnBack = new QPushButton("< &Back", this);
  btnNext = new QPushButton(QString::fromStdString(GetSnippetText(sGlobalTextNext)), this);
  btnNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  for (QPushButton* b : {btnHelp, btnBack, btnNext, btnCancel}) b->setAutoDefault(false);
  btnNext->setAutoDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addSpacing(8);
  buttons->addWidget(btnCancel);
  auto* header = new QLabel(this);
  header->setObjectName("imHeader");
  header->setPixmap(TdmMedia::WizardImage().pixmap(QSize(560, 90), devicePixelRatioF()));
  header->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(pcWizard, 1);
  layout->addLayout(buttons);
  connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

  // A worker stopped before its job began, and the font cache program, end
  // without a report on the main thread: the watch notices them.
  fWatch = new QTimer(this);
  fWatch->setInterval(50);
  connect(fWatch, &QTimer::timeout, this, [this] {
    if (fFontCacheRunner && fFontCacheRunner->Finished()) {
      FontCacheFinished();
      return;
    }
    // A worker that has finished while its state is still tfBusy gave no result of its own. It is
    // treated as cancelled, which closes the wizard; otherwise the progress page would stay up
    // with Back and Next disabled.
    if (fExportThread && fExportStarted && fExportThread->Finished() &&
        (fStep == TInstallStep::isExporting || fStep == TInstallStep::isAbortExport) &&
        fExportThread->FinishedState() == TProgressThreadState::tfBusy)
      ExportFinished(TProgressThreadState::tfAbortedByUser, {});
  });

  fAskHintingHelp = [this](const std::string& aQuestion) {
    return MessageDlgLocalized(aQuestion, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0, this);
  };

  fListener = std::make_shared<TProgressListener>(*this);
  fApplicationProgress.AddListener(fListener);
  ApplySystemFontToControl(this, 0);
  resize(600, 470);
}

// The timer stops first, so no tick meets members already released. The worker's callbacks capture
// this form and are therefore detached before the worker is aborted and handed to the collector. A
// progress still running is ended only if Initialize has moved the step on from isStart.
TFontInstallWizardForm::~TFontInstallWizardForm() {
  fWatch->stop();
  if (fExportThread) {
    fExportThread->SetOnFinished(nullptr);
    fExportThread->SetOnProgress(nullptr);
    fExportThread->Abort();
    fExportThread->Terminate();
    TGarbageCollector::Collect(std::move(fExportThread));
  }
  fFontCacheRunner.reset();
  if (fApplicationProgress.InProgress() && fStep != TInstallStep::isStart) EndProgress();
  fApplicationProgress.RemoveListener(fListener);
  if (!fExportFolder.empty()) RemoveTestFolder(fExportFolder);
  if (fEnjoyFontId >= 0) QFontDatabase::removeApplicationFont(fEnjoyFontId);
}

TProgressThreadEx* TFontInstallWizardForm::ExportThread() const { return fExportThread.get(); }

void TFontInstallWizardForm::Initialize() {
  fStep = TInstallStep::isPreparing;
  btnBack->setVisible(false);
  ShowPage(pgStep1);
}

// Sets the page together with the buttons it allows. Entering pgStep1 works out names and location
// afresh, while pgReady keeps what was found before. On pgProgress both Back and Next are off
// until a failure turns Back on; Cancel stays usable there.
void TFontInstallWizardForm::ShowPage(int aPage) {
  pcWizard->setCurrentIndex(aPage);
  switch (aPage) {
    case pgStep1:
      FillStep1();
      btnBack->setVisible(false);
      btnNext->setEnabled(true);
      btnNext->setText(QString::fromStdString(GetSnippetText(sGlobalTextNext)));
      break;
    case pgReady:
      btnBack->setVisible(true);
      btnBack->setEnabled(true);
      btnNext->setEnabled(true);
      btnNext->setText(QString::fromStdString(GetSnippetText(sGlobalTextFinish)));
      break;
    case pgProgress:
      btnBack->setEnabled(false);
      btnNext->setEnabled(false);
      break;
    case pgFinished:
      fStep = TInstallStep::isSuccess;
      btnBack->setEnabled(false);
      btnCancel->setEnabled(false);
      btnHelp->setEnabled(true);
      btnNext->setEnabled(true);
      btnNext->setText(QString::fromStdString(GetSnippetText(sGlobalMsgDlgClose)));
      break;
    default: break;
  }
}

// Chooses between names built from family and style and names stored in the default instance. With
// automatic naming, family Foo and style Bold give the registry name "Foo Bold", while a variable
// font gives just Foo. An empty style leaves a trailing blank that Trim removes. A result that is
// blank, as when there is no default instance to read, ends as Undefined.
void TFontInstallWizardForm::ComputeNames() {
  TFontContainer& font = fFontContainer;
  TVarInstance* instance = font.GetDefaultVarInstance();
  if (fProject.ExportSettings().ReadBool("options", "autocalcnaming", true)) {
    const std::string family = Trim(font.GlobalMetrics().fFontName.GetDefaultName());
    if (family.empty()) {
      // A style alone names no font.
      fFontRegistryName = fFontPostScriptName = "Undefined";
    } else if (font.IsVariable()) {
      fFontRegistryName = family;
      fFontPostScriptName = MakePostScriptName(family, "");
    } else {
      const std::string style = instance ? Trim(instance->StyleName().GetDefaultName()) : std::string();
      fFontRegistryName = Trim(family + " " + style);
      fFontPostScriptName = MakePostScriptName(family, style);
    }
  } else {
    fFontRegistryName = instance ? instance->NameFullFontName().GetDefaultName() : std::string();
    fFontPostScriptName = instance ? instance->NamePostScript().GetDefaultName() : std::string();
  }
  fFontRegistryName = OrUndefined(fFontRegistryName);
  fFontPostScriptName = OrUndefined(fFontPostScriptName);
}

// Needs the names from ComputeNames. The PostScript name Foo-Bold gives Foo-Bold.ttf, or
// Foo-Bold.otf when outlinefmt is 1, and a variable font named Foo gives Foo-VF.ttf.
void TFontInstallWizardForm::ComputeLocations() {
  fIsCFFBased = fProject.ExportSettings().ReadInteger("options.ttf", "outlinefmt", 0) == 1;
  std::string name = fFontPostScriptName;
  if (fFontContainer.IsVariable()) name += "-VF";
  name += fIsCFFBased ? ".otf" : ".ttf";
  // A base name inside the fonts folder, never a hidden one (fontconfig
  // passes over those).
  name = TSystemUtils::GetValidFileName(name);
  // A name that is nothing but its extension, .ttf, loses its dot here and becomes ttf, which the
  // next test turns into Undefined.ttf. A name of dots alone is erased whole, because
  // find_first_not_of then returns npos.
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty() || name == "ttf" || name == "otf") name = "Undefined" + std::string(fIsCFFBased ? ".otf" : ".ttf");
  // The old file is looked up by its face name, not its file name, so it may lie elsewhere than
  // the new one. Passing it on lets the new file take the same path; a file there that is not this
  // one leads to a numbered name instead.
  fCurrentFontLocation = TFontInstaller::FindInstalledFont(fFontRegistryName);
  fAlreadyInstalled = !fCurrentFontLocation.empty();
  fInstallFontLocation = TFontInstaller::InstallLocation(name, fCurrentFontLocation);
}

void TFontInstallWizardForm::FillStep1() {
  ComputeNames();
  ComputeLocations();
  std::string text = kIntroText;
  text += Format(fAlreadyInstalled ? kReplaceText : kInstallText, {fFontRegistryName});
  text += "\r\n" + fInstallFontLocation;
  lbStep1Text->setText(Shown(text));
}

void TFontInstallWizardForm::NextClick() {
  switch (ActivePage()) {
    case pgStep1: ShowPage(pgReady); break;
    case pgReady: StartInstallation(); break;
    case pgFinished: done(QDialog::Accepted); break;
    default: break;
  }
}

void TFontInstallWizardForm::BackClick() {
  switch (ActivePage()) {
    case pgReady: ShowPage(pgStep1); break;
    // Back leaves the progress page only after a failure, and goes to pgReady, so Finish retries
    // with the names and location already worked out. One more Back, to pgStep1, works them out
    // again.
    case pgProgress:
      if (fStep == TInstallStep::isFailed) {
        lbError->clear();
        ShowPage(pgReady);
      }
      break;
    default: break;
  }
}

void TFontInstallWizardForm::ShowBarState(TApplicationProgressState aState) {
  QPalette palette = pbProgress->palette();
  // The normal colour is read from the application's palette, not the bar's, whose highlight may
  // still be that of an earlier error or pause.
  palette.setColor(QPalette::Highlight, aState == TApplicationProgressState::apsError   ? QColor(0xC4, 0x2B, 0x1C)
                                        : aState == TApplicationProgressState::apsPause ? QColor(0xD8, 0xA0, 0x00)
                                                                                        : QApplication::palette().color(QPalette::Highlight));
  pbProgress->setPalette(palette);
  pbProgress->setProperty("progressState", static_cast<int>(aState));
}

// Writes to the labels directly, without the shared progress, because its callers fail before
// BeginProgress or after EndProgress. BackClick needs isFailed to leave the page, and the button
// is enabled again because ShowPage disabled it.
void TFontInstallWizardForm::OperationFailed(const std::string& aMessage) {
  ShowBarState(TApplicationProgressState::apsError);
  lbProgressAction->setText(QString::fromStdString(GetSnippetText(sGlobalTextOperationFailed)));
  lbError->setText(Shown(aMessage));
  fStep = TInstallStep::isFailed;
  btnBack->setEnabled(true);
}

void TFontInstallWizardForm::StartInstallation() {
  ShowPage(pgProgress);
  lbError->clear();
  pbProgress->setValue(0);
  ShowBarState(TApplicationProgressState::apsNormal);
  lbProgressAction->setText("Preparing font for installation...");
  // In place of the system's font installer: the user's fonts folder.
  std::string error;
  // Tested before the export, so a folder that cannot be made is reported without waiting for a
  // whole export.
  if (!TFontInstaller::PrepareFontsFolder(error)) {
    OperationFailed(error);
    return;
  }
  StartExport();
}

// Also runs on a retry, so a worker and a folder from the earlier attempt may still be here. The
// old worker loses its callbacks before it goes to the collector; otherwise a late report could be
// taken for one from the new export.
void TFontInstallWizardForm::StartExport() {
  if (fExportThread) {
    fExportThread->SetOnFinished(nullptr);
    fExportThread->SetOnProgress(nullptr);
    TGarbageCollector::Collect(std::move(fExportThread));
  }
  if (!fExportFolder.empty()) RemoveTestFolder(fExportFolder);
  fExportFolder.clear();
  try {
    fExportFolder = MakeTestFolder();
  } catch (const std::exception& e) {
    OperationFailed(e.what());
    return;
  }
  // Set before the worker starts, because ExportFinished drops a report unless the step is
  // isExporting or isAbortExport.
  fStep = TInstallStep::isExporting;
  if (!fApplicationProgress.InProgress()) fApplicationProgress.BeginProgress();
  fExportThread = TThreadEx::New<TTrueTypeFontExportThread>(fFontContainer, &fProject.ExportSettings());
  TAbstractTTFExportOptions& options = fExportThread->Options();
  // The temporary file already bears the final file name: for an install path ending in Foo_0.ttf
  // the export writes Foo_0.ttf in the temporary folder.
  fExportFontLocation = JoinPath(fExportFolder, std::filesystem::path(fInstallFontLocation).filename().string());
  options.FileName = fExportFontLocation;
  options.Folder.clear();
  options.ExistingFiles = TExistingFileAction::efaOverwrite;  // a folder of our own
  options.ExportVar = fFontContainer.IsVariable() ? TExportVar::evVariable : TExportVar::evSingleInstance;
  fExportThread->SetOnProgress([this](TProgressThreadEx*, const std::string& aTitle, int aPercentage) {
    if (fApplicationProgress.InProgress()) fApplicationProgress.SetProgress(aTitle, aPercentage);
  });
  fExportThread->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState aState, const std::string& aText) {
    ExportFinished(aState, aText);
  });
  // The options have to be complete before the worker starts, and the watch looks at the worker
  // only while fExportStarted is true.
  fExportThread->Init();
  fExportStarted = true;
  fWatch->start();
  fExportThread->Start();
}

// Can be called more than once for the same run: the test makes a later call do nothing, which the
// catch in InstallSucceeded relies on.
void TFontInstallWizardForm::EndProgress() {
  if (fApplicationProgress.InProgress()) fApplicationProgress.EndProgress();
}

void TFontInstallWizardForm::ExportFinished(TProgressThreadState aState, const std::string& aText) {
  // The end of a worker can be noticed by its callback and by the watch. Each outcome below moves
  // fStep out of these two values, so a second report stops here and nothing is installed twice.
  if (fStep != TInstallStep::isExporting && fStep != TInstallStep::isAbortExport) return;
  fExportStarted = false;
  switch (aState) {
    case TProgressThreadState::tfCompleted:
      // The user cancelled but the export got done first: the cancel still counts and nothing is
      // installed. The step changes before close(), as CanClose refuses while it is isAbortExport.
      // The temporary folder is left to the destructor.
      if (fStep == TInstallStep::isAbortExport) {
        fStep = TInstallStep::isAborted;
        EndProgress();
        close();
        return;
      }
      RunInstall();
      return;
    case TProgressThreadState::tfAbortedByUser:
      fStep = TInstallStep::isAborted;
      EndProgress();
      close();
      return;
    default:
      fStep = TInstallStep::isFailed;
      // Text and error state go out while the progress is still running, so they reach the bar
      // through the listener before EndProgress.
      if (fApplicationProgress.InProgress()) {
        fApplicationProgress.SetProgress(aText, 100);
        fApplicationProgress.SetProgressState(TApplicationProgressState::apsError);
      }
      lbError->setText(Shown(aText));
      btnBack->setEnabled(true);
      EndProgress();
      RemoveTestFolder(fExportFolder);
      fExportFolder.clear();
      return;
  }
}

// Runs after a completed export. The temporary folder is removed whether the move worked or not,
// so a retry has to export again. The cache refresh runs as a child process, and the method
// returns without waiting for it.
void TFontInstallWizardForm::RunInstall() {
  fStep = TInstallStep::isInstalling;
  if (!fApplicationProgress.InProgress()) fApplicationProgress.BeginProgress();
  fApplicationProgress.SetProgress("Installing Font...", 100);
  fApplicationProgress.SetProgressState(TApplicationProgressState::apsPause);
  std::string failure;
  try {
    // The installed file of the font, looked up again, goes to the trash
    // first (whether that worked is not asked: the new file replaces one at
    // the same place anyway).
    const std::string installed = TFontInstaller::FindInstalledFont(fFontRegistryName);
    if (!installed.empty()) TFontInstaller::RemoveInstalled(installed);
    TFontInstaller::Install(fExportFontLocation, fInstallFontLocation);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  RemoveTestFolder(fExportFolder);
  fExportFolder.clear();
  if (!failure.empty()) {
    InstallFailed(kInstallFailedText + failure);
    return;
  }
  // The runner is made paused and must be started. The watch then polls it every 50 ms and calls
  // FontCacheFinished once it has ended.
  fFontCacheRunner = TFontInstaller::NewFontCacheRunner();
  fFontCacheRunner->Start();
  fWatch->start();
}

// Taking the runner out of the member first keeps a further tick from handling it again. WaitFor
// comes before the exit code and the error output are read. A nonzero code counts as a failure
// even though the font file is already in place by then.
void TFontInstallWizardForm::FontCacheFinished() {
  std::unique_ptr<TThreadedConsoleAppRunner> runner = std::move(fFontCacheRunner);
  runner->WaitFor();
  fWatch->stop();
  if (runner->ExitCode() != 0) {
    std::string output = Trim(runner->LastError());
    if (output.empty()) output = "Font installation failed.";
    InstallFailed(kInstallFailedText + Format("%s: %s", {runner->FileName(), output}));
    return;
  }
  InstallSucceeded();
}

// The listener colours the bar only if a progress is running, so ShowBarState is called directly
// as well. The error state is set before EndProgress for the same reason.
void TFontInstallWizardForm::InstallFailed(const std::string& aMessage) {
  if (fApplicationProgress.InProgress()) fApplicationProgress.SetProgressState(TApplicationProgressState::apsError);
  ShowBarState(TApplicationProgressState::apsError);
  lbError->setText(Shown(aMessage));
  fStep = TInstallStep::isFailed;
  btnBack->setEnabled(true);
  EndProgress();
}

void TFontInstallWizardForm::InstallSucceeded() {
  try {
    fApplicationProgress.SetProgress("Font successfully installed", 100);
    fApplicationProgress.SetProgressState(TApplicationProgressState::apsNormal);
    EndProgress();
    // This may ask the hinting question in a message box, which runs its own event loop; by now
    // the runner is out of its member and the timer is stopped.
    if (fExportThread) fExportThread->CheckStatus(fAskHintingHelp, [](const std::string& aAddress) {
      TSystemUtils::LaunchFile(aAddress);
    });
    // "Enjoy!" in the installed font.
    if (fEnjoyFontId < 0) fEnjoyFontId = QFontDatabase::addApplicationFont(QString::fromStdString(fInstallFontLocation));
    QFont font = lbEnjoy->font();
    const QStringList families = fEnjoyFontId >= 0 ? QFontDatabase::applicationFontFamilies(fEnjoyFontId) : QStringList();
    font.setFamilies(families.isEmpty() ? QStringList{QString::fromStdString(fFontRegistryName)} : families);
    font.setPointSize(32);
    lbEnjoy->setFont(font);
    ShowPage(pgFinished);
  } catch (const std::exception& e) {
    EndProgress();
    OperationFailed(e.what());
  }
}

// During the export a close request only starts the cancel: it returns false, and ExportFinished
// closes the wizard when the worker reports its end. Further requests are refused meanwhile. While
// the cache is refreshed the font file is already in place, so just the cache program is
// terminated and the wizard may go.
bool TFontInstallWizardForm::CanClose() {
  switch (fStep) {
    case TInstallStep::isExporting:
      if (fExportThread) {
        fExportThread->Abort();
        // The finished callback stays, since it brings about the closing; only progress is cut
        // off, so late reports do not overwrite the cancelling text.
        fExportThread->SetOnProgress(nullptr);
        fExportThread->Terminate();
      }
      lbProgressAction->setText(QString::fromStdString(GetSnippetText(sGlobalTextCancelling)));
      fStep = TInstallStep::isAbortExport;
      return false;
    case TInstallStep::isAbortExport: return false;
    case TInstallStep::isInstalling:
      if (fFontCacheRunner) fFontCacheRunner->Terminate();
      return true;
    default: return true;
  }
}

// Leaving out the base call keeps the dialog open. The close() in ExportFinished comes through
// here again, by then with a step that CanClose accepts.
void TFontInstallWizardForm::reject() {
  if (CanClose()) TQSBaseForm::reject();
}

}  // namespace vf
