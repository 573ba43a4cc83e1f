/*
 * Connects the font document layer to the desktop shell by supplying the dialogs, progress
 * display, clipboard and test-font installation that it calls through replaceable hooks.
 * InstallFontDocumentServices registers these services and RemoveFontDocumentServices takes them
 * back. The TShellFontTools methods mostly forward to a dialog function, with the currently active
 * window as parent. Test fonts are the stateful part: adding one copies it to a folder of its own,
 * registers it with Qt and refreshes the font cache. fTestFonts remembers what a later removal or
 * the destructor must undo.
 */
#include "app/fontdocumentservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPointer>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/addcharactersform.h"
#include "app/autometricsform.h"
#include "app/documentdialogs.h"
#include "app/fontinstaller.h"
#include "app/fontpropertiesform.h"
#include "app/fonttestform.h"
#include "app/insertglyphform.h"
#include "app/selectcompositeglyphmemberform.h"
#include "app/tagsform.h"
#include "app/usedbyform.h"
#include "app/shellclipboard.h"
#include "app/transformationthread.h"
#include "app/transformform.h"
#include "app/fontinstallwizardform.h"
#include "app/validationwizardform.h"
#include "foundation/consoleapprunner.h"
#include "foundation/format.h"
#include "foundation/logging.h"
#include "foundation/systemutils.h"
#include "foundation/snippets.h"
#include "foundation/ui/baseform.h"
#include "foundation/ui/progressdialog.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "project/truetypefontmanager.h"
#include "tools/opticalmetrics.h"
#include "tools/opticalmetricsthread.h"

namespace vf {

namespace {

// The longest fc-cache may take over the user fonts folder.
constexpr uint32_t kFontCacheTimeoutMs = 60000;

// fc-cache over the user fonts folder (the installer's runner), so that the
// fonts put there or taken away are known to every program at once. The
// windows keep painting while it runs; false with aError set when it failed.
bool RefreshUserFontCache(std::string& aError) {
  // The loop alternates short waits with event processing, and leaving out user input keeps a
  // second command from starting halfway through an install or removal. Passing the time limit
  // does not leave the loop: Terminate is called, and the wait goes on until the runner reports
  // its end. Only then is the exit code read, and anything but 0 counts as failure.
  const std::unique_ptr<TThreadedConsoleAppRunner> runner = TFontInstaller::NewFontCacheRunner();
  runner->Start();
  QElapsedTimer clock;
  clock.start();
  while (!runner->WaitFor(20)) {
    // The destructor can get here too, so the application object may already be gone.
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (clock.elapsed() > kFontCacheTimeoutMs) runner->Terminate();
  }
  if (runner->ExitCode() == 0) return true;
  aError = runner->LastError();
  return false;
}

// The error_code overload reports file system failures without throwing, which matters because
// this runs inside a catch block and from the destructor. A folder that cannot be deleted is left
// behind silently.
void RemoveTestFontFolder(const std::string& aFolder) {
  std::error_code error;
  std::filesystem::remove_all(aFolder, error);
}

}  // namespace

// RemoveFontResource erases the entry it is given, so each pass shortens the map and the loop
// ends.
TShellFontTools::~TShellFontTools() {
  while (!fTestFonts.empty()) RemoveFontResource(fTestFonts.begin()->first);
}

// Installs a private copy of the font, or throws EFontToolNotAvailable with the reason. Adding the
// same file name again first removes the earlier copy, so a rebuilt font replaces its predecessor.
void TShellFontTools::AddFontResource(const std::string& aFileName) {
  RemoveFontResource(aFileName);
  auto fail = [&](const std::string& aReason) {
    return EFontToolNotAvailable(Format("The test font %s could not be installed: %s", {aFileName, aReason}));
  };
  std::string reason;
  if (!TFontInstaller::PrepareFontsFolder(reason)) throw fail(reason);
  // mkdtemp overwrites the six X characters in place with a unique suffix, so the string must be
  // writable. A fresh folder lets the copy keep its own name without clashing: "/work/My.ttf"
  // becomes something like "vellumforge-test-a1B2c3/My.ttf" below the fonts folder.
  std::string folder = JoinPath(TFontInstaller::FontsFolder(), "vellumforge-test-XXXXXX");
  if (!mkdtemp(folder.data())) throw fail(SystemErrorText(errno));
  TTestFontInstall install;
  install.Folder = folder;
  try {
    const std::string target = JoinPath(folder, std::filesystem::path(aFileName).filename().string());
    std::error_code error;
    if (!std::filesystem::copy_file(aFileName, target, error)) throw fail(error.message());
    // Qt returns -1 for a file it cannot load, and the negative id makes the catch block skip the
    // unregistering.
    install.FontId = QFontDatabase::addApplicationFont(QString::fromStdString(target));
    if (install.FontId < 0) throw fail("the font cannot be read");
    // A failed cache refresh is only logged, because the font is already registered in this
    // process.
    std::string cacheError;
    if (!RefreshUserFontCache(cacheError))
      TLogCollector::LogWarning("fc-cache failed for the test font: %s", {cacheError});
  } catch (...) {
    // No map entry exists yet, so a later removal would not find this font; everything done so far
    // must be undone here before rethrowing.
    if (install.FontId >= 0) QFontDatabase::removeApplicationFont(install.FontId);
    RemoveTestFontFolder(folder);
    throw;
  }
  // The key is the source path exactly as passed in, not the copy's path, so removal needs the
  // same string.
  fTestFonts[aFileName] = install;
}

// An unknown name is ignored, which lets AddFontResource call this unconditionally.
void TShellFontTools::RemoveFontResource(const std::string& aFileName) {
  const auto found = fTestFonts.find(aFileName);
  if (found == fTestFonts.end()) return;
  // The entry is copied before erasing because the steps below still need it. The destructor
  // passes the map's own key, so aFileName must not be used after the erase.
  const TTestFontInstall install = found->second;
  fTestFonts.erase(found);
  QFontDatabase::removeApplicationFont(install.FontId);
  RemoveTestFontFolder(install.Folder);
  std::string cacheError;
  // The refresh comes after the folder is deleted; run earlier, it would still find the font.
  if (!RefreshUserFontCache(cacheError))
    TLogCollector::LogWarning("fc-cache failed after the test font: %s", {cacheError});
}

void TShellFontTools::ShowFontTestForm(const std::string& aCaption, const std::string& aFontName,
                                       bool aShowColorWarning) {
  ShowFontTestWindow(QApplication::activeWindow(), aCaption, aFontName, aShowColorWarning);
}

bool TShellFontTools::ShowFormulaForm(std::string& aFormula) {
  return ShowFormulaDialog(QApplication::activeWindow(), aFormula);
}

bool TShellFontTools::ShowTagsForm(TFontContainer& aFontContainer, TTagSettings& aTags) {
  return ShowTagsDialog(QApplication::activeWindow(), aFontContainer, aTags);
}

bool TShellFontTools::ShowInsertGlyphsForm(TFontContainer& aFontContainer, TInsertGlyphsChoice& aChoice) {
  return ShowInsertGlyphsDialog(QApplication::activeWindow(), aFontContainer, aChoice);
}

bool TShellFontTools::ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                                         std::vector<int32_t>& aChosen) {
  return ShowSelectCompositeGlyphMemberDialog(QApplication::activeWindow(), aRequest, aChosen);
}

int32_t TShellFontTools::ShowUsedByForm(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList) {
  return ShowUsedByDialog(QApplication::activeWindow(), aFontContainer, aSelectedGlyphList);
}

bool TShellFontTools::ShowFontPropertiesForm(TFontContainer& aFontContainer, const std::string& aFileName,
                                             std::vector<TTag>& aDeletedTableTags, int32_t& aSelectGlyphIndex) {
  return ShowFontPropertiesDialog(QApplication::activeWindow(), aFontContainer, aFileName, aDeletedTableTags,
                                  aSelectGlyphIndex);
}

bool TShellFontTools::ShowAddCharactersForm(TFontContainer& aFontContainer, int32_t aStartCodepoint,
                                            std::vector<int32_t>& aCodepoints) {
  return ShowAddCharactersDialog(QApplication::activeWindow(), aFontContainer, aStartCodepoint, aCodepoints);
}

void TShellFontTools::ShowValidationWizard(TTrueTypeFontManager& aManager, const std::string& aFileName) {
  ShowValidationWizardForm(QApplication::activeWindow(), aManager, aFileName);
}

std::unique_ptr<TProgressThreadEx> TShellFontTools::NewTransformationThread(TTrueTypeFontManager& aManager,
                                                                            TTransformationJob& aJob) {
  return TThreadEx::New<TTransformationThread>(aManager, aJob);
}

std::unique_ptr<TOpticalMetrics> TShellFontTools::NewOpticalMetrics(TFontContainer& aFontContainer,
                                                                    const TBaseLayer* aLayer) {
  return std::make_unique<TOpticalMetrics>(aFontContainer, aLayer);
}

bool TShellFontTools::ShowTransformForm(TFontContainer& aFontContainer, int32_t aSelectedGlyphCount,
                                        TTransformationJob& aJob) {
  // The selection count and font container are set before Initialize. Finalize runs only after
  // acceptance and before the results are read, so Cancel leaves aJob untouched.
  TTransformForm form(QApplication::activeWindow());
  form.SelectedGlyphListCount = aSelectedGlyphCount;
  form.fFontContainer = &aFontContainer;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aJob.TransformProgram = form.TransformProgram().SaveToText();
  aJob.UseRangeSelection = form.UseRangeSelection();
  aJob.Target = form.GetTarget();
  return true;
}

void TShellFontTools::ShowFontInstallWizard(TVellumforgeProject* aProject) {
  if (!aProject) return;
  TFontInstallWizardForm wizard(QApplication::activeWindow(), *aProject);
  wizard.Initialize();
  wizard.exec();
}

bool TShellFontTools::RunOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer,
                                        const TOpticalMetricsOptions& aOptions, TCharMetricsObjectList& aList) {
  // The worker keeps raw pointers to the engine and to aList. Declaring the engine first means it
  // is destroyed after the worker.
  std::unique_ptr<TOpticalMetrics> engine = NewOpticalMetrics(aFontContainer, aLayer);
  engine->SetUpemPerc(aOptions.UpemPerc);
  engine->SetFaultFactor1(aOptions.FaultFactor1);
  engine->SetFigures(aOptions.Figures);
  std::unique_ptr<TOpticalMetricsThread> worker = TThreadEx::New<TOpticalMetricsThread>();
  worker->OpticalMetrics = engine.get();
  worker->vCharMetricsList = &aList;
  TActionStatus status;
  TTrueTypeFontManager::RunProgressWorker(*worker, GetSnippetText(sMetricsGeneratingKerning), status);
  return status.IsSuccessful();
}

void InstallFontDocumentServices(QWidget* aMainWindow) {
  // The hooks may outlive the main window. QPointer turns null when the window is destroyed, so
  // later dialogs simply have no parent.
  QPointer<QWidget> owner(aMainWindow);
  TTrueTypeFontManager::SetProgressWorkerRunner(
      [owner](TProgressThreadEx& aWorker, const std::string& aCaption, TActionStatus& aStatus) {
        ShowProgressDialog(owner.data(), aWorker, aCaption, aStatus);
      });
  TFontDocumentHooks hooks;
  hooks.fAskYesNo = [owner](const std::string& aQuestion) {
    // Any answer other than Yes, including closing the box, counts as no.
    return MessageDlgLocalized(aQuestion, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                               owner.data()) == TMsgDlgBtn::mbYes;
  };
  hooks.fShowError = [owner](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, owner.data());
  };
  hooks.fOpenAddress = [](const std::string& aAddress) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(aAddress)));
  };
  hooks.fChooseOpenFile = [owner](const std::string& aTitle, const std::string& aFilter, int aFilterIndex,
                                  const std::string& aInitialDir, std::string& aFileName) {
    QFileDialog dialog(owner.data(), QString::fromStdString(aTitle), QString::fromStdString(aInitialDir));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = DialogNameFilters(aFilter);
    dialog.setNameFilters(filters);
    // aFilterIndex counts from 1: with three filters, 2 selects filters[1], while 0 or 4 leaves
    // the dialog's default selection.
    if (aFilterIndex >= 1 && aFilterIndex <= filters.size()) dialog.selectNameFilter(filters[aFilterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    aFileName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return true;
  };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  InstallDocumentDialogs(aMainWindow);
  InstallAutoMetricsWizard(aMainWindow);
  SetFontTools(std::make_unique<TShellFontTools>());
  // SetClipboard receives a plain pointer, so the object is static: it outlives this call, and
  // repeated installs reuse it.
  static TShellClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
}

// Clears what InstallFontDocumentServices registered, so that the document layer no longer calls
// into the shell.
void RemoveFontDocumentServices() {
  RemoveDocumentDialogs();
  RemoveAutoMetricsWizard();
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  TTrueTypeFontManager::SetFontDocumentHooks({});
  TTrueTypeFontManager::SetClipboard(nullptr);
  // Destroying the tools object uninstalls test fonts still present, which can wait on fc-cache
  // for each of them.
  SetFontTools(nullptr);
}

}  // namespace vf
