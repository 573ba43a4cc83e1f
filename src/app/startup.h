// The program's entry sequence: the main block from process start to the
// message loop and the exit path, the media module's start-up questions and
// the splash window that creates the data modules, one per timer tick.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace vf {

class TdmMedia;

// The command-line switch that resets window and toolbar positions and the
// recent-file lists, as holding Ctrl at start offers to.
inline constexpr const char* kResetLayoutSwitch = "--reset-layout";
// The run state breadcrumb's name in the error-report information.
inline constexpr const char* kRunStateInfoName = "Vellumforge";
inline constexpr int kSplashMinimumMs = 1500;

// The process-wide data modules the splash creates, each owned by the
// application object; null until created.
class TResourceModule;
struct TStartupModules {
  static bool HasResourceModule();
  static bool HasReferenceData();
  static bool HasGlobalModule();
  static bool HasMainDataModule();
  static bool HasDrawingModule();
  // The global module once created, else null.
  static class TdmGlobal* GlobalModule();
  // The reference data module once created, else null.
  static class TdmGlobalNon* ReferenceData();
  static void CreateResourceModule();
  static void CreateReferenceData();
  static void CreateGlobalModule();
  static void CreateMainDataModule();
  static void CreateDrawingModule();
};

// The text styles of the rich-text views, set to the screen's message font.
class TResourceModule {
public:
  TResourceModule();
  const std::vector<std::string>& StyleFontNames() const { return fStyleFontNames; }

private:
  std::vector<std::string> fStyleFontNames;
};

class TSplashForm : public QDialog {
  Q_OBJECT
public:
  explicit TSplashForm(QWidget* aParent = nullptr, int aMinimumMs = kSplashMinimumMs);

  // Steps done so far (0 to 7) and what the window shows.
  int Step() const { return fStep; }
  bool DataLoaded() const { return fDataLoaded; }
  QString ProgressText() const;
  int ProgressPosition() const;
  // Entry of the logo collection shown for a scale percentage.
  static int LogoIndexForScale(int aScalePercent);
  int LogoIndex() const { return fLogoIndex; }
  // When the window was shown, or -1.
  qint64 ElapsedSinceShown() const { return fShown.isValid() ? fShown.elapsed() : -1; }

  // The update check the splash runs when one is due; none by default.
  static void SetUpdateCheck(std::function<void(QWidget* aParent)> aCheck);
  // Raises the error of a step that failed and closed the window.
  void RaiseStepError() const;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

private:
  void InitTimerTick();
  void PerformStep();
  void SetProgress(const QString& aText, int aPosition);
  void ChooseLogo();

  QElapsedTimer fShown;
  QTimer fInitTimer;
  QLabel* fHeader = nullptr;
  QStackedWidget* fPages = nullptr;
  QLabel* fInfoLabel = nullptr;
  QLabel* fProgressLabel = nullptr;
  QProgressBar* fProgressBar = nullptr;
  QLabel* fLogo = nullptr;
  QWidget* fBottomPanel = nullptr;
  QPushButton* fStartButton = nullptr;
  int fMinimumMs;
  int fStep = 0;
  int fLogoIndex = -1;
  bool fDataLoaded = false;
  bool fClosed = false;
  std::exception_ptr fError;
};

// Creates the media module: the reset question when asked for (Ctrl held or
// the switch), then the settings and theme unless they are reset, then the
// languages. aAskReset returns true for Yes.
struct TMediaStartup {
  bool fResetRequested = false;  // the switch: reset without asking
  bool fCtrlDown = false;        // Ctrl held: ask first
  std::function<bool()> fAskReset;
};
TdmMedia* CreateMediaModule(const TMediaStartup& aStartup);

// The folder the translations are loaded from: "Lang" in the program's own
// folder when it exists, else the per-user product data folder's "Lang".
std::string TranslationFolder();

// What the main block can be told by its caller; the defaults are the
// program's own behaviour.
struct TStartupOptions {
  std::vector<std::string> fArgs;  // the program arguments, without its name
  int fSplashMinimumMs = kSplashMinimumMs;
  // Each run-state breadcrumb as it is stored.
  std::function<void(const std::string&)> fOnBreadcrumb;
  // The splash window once it closed with OK, before it is freed.
  std::function<void(TSplashForm&)> fOnSplashClosed;
  // The main window once it is shown (the caller may close it).
  std::function<void(QMainWindow&)> fOnMainWindow;
  // The reset question; by default a warning box.
  std::function<bool()> fAskReset;
  // Whether Ctrl is held; by default what the platform reports.
  std::function<bool()> fCtrlDown;
};

// The main block; needs the application object. Returns the exit code.
int RunVellumforge(const TStartupOptions& aOptions);

}  // namespace vf
