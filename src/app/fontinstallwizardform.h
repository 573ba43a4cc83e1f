// TFontInstallWizardForm: the "Font Installation Wizard". It names the font
// (registry name and PostScript name from the project's export settings),
// says where the file will go, exports the font with the project's export
// settings into a private temporary folder without the progress dialog
// (progress on its own bar, through the application progress), and then
// installs the file into the user's fonts folder (TFontInstaller): an
// installed file of the same font goes to the trash first, a file of
// another font with the same name makes the new one "<name>_<n>", and
// fc-cache brings fontconfig up to date. Closing during the export cancels
// it first and closes once the worker has stopped.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/applicationprogress.h"
#include "foundation/consoleapprunner.h"
#include "foundation/progressthread.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;
class TTrueTypeFontExportThread;
class TVellumforgeProject;

enum class TInstallStep : uint8_t {
  isStart,
  isPreparing,
  isExporting,
  isAbortExport,
  isInstalling,
  isAborted,
  isFailed,
  isSuccess
};

class TFontInstallWizardForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int HelpContext = 182;
  enum TPage { pgStep1, pgReady, pgProgress, pgFinished };

  TFontInstallWizardForm(QWidget* aOwner, TVellumforgeProject& aProject);
  ~TFontInstallWizardForm() override;

  // Shows the first page with the names and the install location.
  void Initialize();
  void NextClick();
  void BackClick();

  TInstallStep Step() const { return fStep; }
  int ActivePage() const { return pcWizard->currentIndex(); }
  bool AlreadyInstalled() const { return fAlreadyInstalled; }
  bool IsCFFBased() const { return fIsCFFBased; }
  const std::string& FontRegistryName() const { return fFontRegistryName; }
  const std::string& FontPostScriptName() const { return fFontPostScriptName; }
  const std::string& CurrentFontLocation() const { return fCurrentFontLocation; }
  const std::string& InstallFontLocation() const { return fInstallFontLocation; }
  const std::string& ExportFontLocation() const { return fExportFontLocation; }
  TProgressThreadEx* ExportThread() const;

  // The question after an export whose hinting failed; a message box unless
  // tests replace it.
  std::function<TMsgDlgBtn(const std::string& aQuestion)> fAskHintingHelp;

  QStackedWidget* pcWizard;
  QLabel* lbStep1Text;
  QLabel* lbStep1Hint;
  QLabel* lbReadyText;
  QLabel* lbReadyHint;
  QLabel* lbProgressText;
  QLabel* lbProgressAction;
  QProgressBar* pbProgress;
  QLabel* lbError;
  QLabel* lbFinishedText;
  QLabel* lbEnjoy;
  QPushButton* btnHelp;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;

  // Cancel, Escape and the close box end here: during the export the
  // export is cancelled first.
  void reject() override;

private:
  class TProgressListener;
  void ShowPage(int aPage);
  void ComputeNames();
  void ComputeLocations();
  void FillStep1();
  // Whether the wizard may close now; during the export the export is
  // cancelled first.
  bool CanClose();
  void StartInstallation();
  void StartExport();
  void ExportFinished(TProgressThreadState aState, const std::string& aText);
  void RunInstall();
  void FontCacheFinished();
  void InstallSucceeded();
  void InstallFailed(const std::string& aMessage);
  void OperationFailed(const std::string& aMessage);
  void EndProgress();
  // The bar's colour for the progress state.
  void ShowBarState(TApplicationProgressState aState);

  TApplicationProgress& fApplicationProgress;
  std::shared_ptr<TProgressListener> fListener;
  bool fAlreadyInstalled = false;
  bool fIsCFFBased = false;
  std::string fFontRegistryName;
  std::string fFontPostScriptName;
  std::string fCurrentFontLocation;
  std::string fInstallFontLocation;
  std::string fExportFontLocation;
  std::string fExportFolder;
  TVellumforgeProject& fProject;
  TFontContainer& fFontContainer;
  std::unique_ptr<TTrueTypeFontExportThread> fExportThread;
  std::unique_ptr<TThreadedConsoleAppRunner> fFontCacheRunner;
  QTimer* fWatch;
  TInstallStep fStep = TInstallStep::isStart;
  bool fExportStarted = false;
  int fEnjoyFontId = -1;
};

}  // namespace vf
