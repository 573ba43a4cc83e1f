/*
 * Takes the process from its first initialization to its exit code. RunVellumforge registers the
 * modules, hands its arguments to an instance that already runs or goes on alone, loads settings
 * and languages, and runs the splash window modally. The splash's timer creates the data modules
 * in a fixed order, and file-level pointers record which ones exist. Only when the splash is
 * accepted does the main window open and the message loop run; shutdown then undoes things in a
 * set order. The application object must exist throughout, because it owns the modules.
 */
#include "app/startup.h"
#include "vfpaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "app/commandlineargs.h"
#include "app/imagelists.h"
#include "app/languageextended.h"
#include "app/mainwindow.h"
#include "app/multiinstance.h"
#include "app/sysinfomodules.h"
#include "app/taskbar.h"
#include "app/themes.h"
#include "app/threadmanager.h"
#include "app/timermanager.h"
#include "featurecode/voltcompiler.h"
#include "fontdata/referencedata.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/languagemanager.h"
#include "foundation/progressthread.h"
#include "foundation/systemutils.h"
#include "foundation/ui/baseform.h"
#include "foundation/unitinitializer.h"
#include "app/shellinterchangeformats.h"
#include "layout/unicodescripts.h"
#include "outline/drawitdirect.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "ui/glyphedit/glypheditservices.h"

namespace vf {

namespace {

constexpr const char* kApplicationMutexName = "QSVellumforge";
constexpr const char* kInstanceId = "TMainFormVellumforge";
constexpr const char* kApplicationTitle = "Quillstone Vellumforge";
// The pause between two ticks lets the event loop repaint the splash between the loading steps.
constexpr int kInitTimerMs = 10;

constexpr const char* kResetQuestion =
    "Holding down the CTRL key on starting Vellumforge allows you to reset several settings like window and tool "
    "bar positions and recent file lists.\r\n\r\nDo you want to reset these settings?";

// A module owned by the application object: it goes when the application
// object goes, or earlier when freed for the next run in the same process.
template <class T>
class TOwnedModule : public QObject {
public:
  // Registers itself in the global pointer, so creating the object is enough to make the module
  // known.
  TOwnedModule(QObject* aOwner, std::unique_ptr<T> aModule, TOwnedModule** aGlobal)
      : QObject(aOwner), fModule(std::move(aModule)), fGlobal(aGlobal) {
    *fGlobal = this;
  }
  ~TOwnedModule() override {
    // Clears the pointer only while it still refers to this object. If a newer module has taken
    // the place, destroying the older one must not make the newer one look missing.
    if (*fGlobal == this) *fGlobal = nullptr;
  }
  T& Module() { return *fModule; }

private:
  std::unique_ptr<T> fModule;
  TOwnedModule** fGlobal;
};

TOwnedModule<TResourceModule>* gResourceModule = nullptr;
TOwnedModule<TdmGlobalNon>* gReferenceData = nullptr;
TOwnedModule<TdmGlobal>* gGlobalModule = nullptr;
// A flag rather than a pointer, because dm() is process-wide and not owned by the application
// object. Nothing sets it back to false, so a second run in the same process skips that step and
// its progress goes from 60 straight to 100.
bool gMainDataModule = false;
std::function<void(QWidget*)> gUpdateCheck;

QObject* ApplicationOwner() { return QCoreApplication::instance(); }

std::string Snippet(const TSnippetRec& aSnippet) { return LanguageManager().GetSnippet(aSnippet); }

// The system mutex other programs test to see whether the program runs: a
// file in the instance folder that every running instance holds a shared lock
// on. Nobody waits on it; whether it could be made is not examined.
class TApplicationMutex {
public:
  // Without an instance folder there is no lock, and the program runs on. Shared locks coexist, so
  // several instances can hold the file at once, while another program's attempt at an exclusive
  // lock fails as long as one of them runs. O_CLOEXEC keeps started child programs from inheriting
  // the descriptor and holding the lock after this process has ended.
  TApplicationMutex() {
    const std::string folder = TMultiInstanceHandler::InstanceFolder();
    if (folder.empty()) return;
    fHandle = ::open(JoinPath(folder, kApplicationMutexName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fHandle >= 0) (void)::flock(fHandle, LOCK_SH | LOCK_NB);
  }
  ~TApplicationMutex() { Close(); }
  TApplicationMutex(const TApplicationMutex&) = delete;
  TApplicationMutex& operator=(const TApplicationMutex&) = delete;
  // Closing the descriptor also gives up the lock. Setting it to -1 makes a second call harmless,
  // which matters because the main block closes explicitly and the destructor closes again.
  void Close() {
    if (fHandle >= 0) ::close(fHandle);
    fHandle = -1;
  }

private:
  int fHandle = -1;
};

}  // namespace

// ---- Data modules ----

TResourceModule::TResourceModule() {
  const std::string family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
  // The rich-text views' styles: normal text, heading, link, hint.
  fStyleFontNames.assign(4, family);
}

bool TStartupModules::HasResourceModule() { return gResourceModule != nullptr; }
bool TStartupModules::HasReferenceData() { return gReferenceData != nullptr; }
bool TStartupModules::HasGlobalModule() { return gGlobalModule != nullptr; }
bool TStartupModules::HasMainDataModule() { return gMainDataModule; }
// The drawing module keeps its own instance pointer, so this asks the class and not a global of
// this file.
bool TStartupModules::HasDrawingModule() { return TDMFMX::Instance() != nullptr; }
TdmGlobal* TStartupModules::GlobalModule() { return gGlobalModule ? &gGlobalModule->Module() : nullptr; }
TdmGlobalNon* TStartupModules::ReferenceData() { return gReferenceData ? &gReferenceData->Module() : nullptr; }

void TStartupModules::CreateResourceModule() {
  // The result of new is not kept: the application object deletes it as its child, and the
  // constructor has stored it in the global.
  new TOwnedModule<TResourceModule>(ApplicationOwner(), std::make_unique<TResourceModule>(), &gResourceModule);
}

void TStartupModules::CreateReferenceData() {
  auto* module = new TOwnedModule<TdmGlobalNon>(
      ApplicationOwner(), std::make_unique<TdmGlobalNon>(MutableUnicodeScripts()), &gReferenceData);
  // The module is registered before its data is loaded, so ReferenceData() already returns it
  // while InitFontData runs.
  module->Module().InitFontData();
}

void TStartupModules::CreateGlobalModule() {
  new TOwnedModule<TdmGlobal>(ApplicationOwner(), std::make_unique<TdmGlobal>(), &gGlobalModule);
  WarmUpDirectDrawing();
}

void TStartupModules::CreateMainDataModule() {
  dm();  // the process-wide image lists, made on first use
  gMainDataModule = true;
}

void TStartupModules::CreateDrawingModule() { new TDMFMX(ApplicationOwner()); }

// ---- Splash window ----

TSplashForm::TSplashForm(QWidget* aParent, int aMinimumMs) : QDialog(aParent), fMinimumMs(aMinimumMs) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(QStringLiteral("Vellumforge"));
  // CustomizeWindowHint switches off the default title bar buttons, which leaves a title without a
  // close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(560, 480);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  fHeader = new QLabel(this);
  fHeader->setFixedSize(560, 120);
  fHeader->setScaledContents(true);
  fHeader->setPixmap(TdmMedia::WizardImage().pixmap(QSize(560, 120), devicePixelRatio()));
  layout->addWidget(fHeader);

  fPages = new QStackedWidget(this);
  auto* init = new QWidget(fPages);
  init->setObjectName(QStringLiteral("Init"));
  auto* initLayout = new QVBoxLayout(init);
  initLayout->setContentsMargins(70, 24, 70, 24);
  fInfoLabel = new QLabel(init);
  fInfoLabel->setWordWrap(true);
  initLayout->addWidget(fInfoLabel);
  initLayout->addStretch(1);
  fProgressLabel = new QLabel(init);
  initLayout->addWidget(fProgressLabel);
  fProgressBar = new QProgressBar(init);
  fProgressBar->setFixedWidth(420);
  // The positions passed to SetProgress are percentages of this range.
  fProgressBar->setRange(0, 100);
  fProgressBar->setValue(0);
  fProgressBar->setTextVisible(false);
  initLayout->addWidget(fProgressBar, 0, Qt::AlignHCenter);
  initLayout->addStretch(1);
  fLogo = new QLabel(init);
  fLogo->setFixedSize(200, 42);
  fLogo->setScaledContents(true);
  initLayout->addWidget(fLogo, 0, Qt::AlignHCenter);
  fPages->addWidget(init);
  layout->addWidget(fPages, 1);

  fBottomPanel = new QWidget(this);
  auto* bottom = new QHBoxLayout(fBottomPanel);
  bottom->addStretch(1);
  fStartButton = new QPushButton(fBottomPanel);
  connect(fStartButton, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(fStartButton);
  fBottomPanel->hide();
  layout->addWidget(fBottomPanel);

  fInitTimer.setInterval(kInitTimerMs);
  connect(&fInitTimer, &QTimer::timeout, this, &TSplashForm::InitTimerTick);
  // Started here, but no tick arrives before an event loop runs, which for the main block is the
  // splash's exec().
  fInitTimer.start();
}

void TSplashForm::SetUpdateCheck(std::function<void(QWidget*)> aCheck) { gUpdateCheck = std::move(aCheck); }

QString TSplashForm::ProgressText() const { return fProgressLabel->text(); }
int TSplashForm::ProgressPosition() const { return fProgressBar->value(); }

// The thresholds are lower bounds: 100 gives 0, 125 and 149 give 1, 150 gives 2, and 200 or more
// gives 3.
int TSplashForm::LogoIndexForScale(int aScalePercent) {
  if (aScalePercent >= 200) return 3;
  if (aScalePercent >= 150) return 2;
  if (aScalePercent < 125) return 0;
  return 1;
}

// Logical DPI times the pixel ratio gives the real scale. At 96 DPI and a ratio of 1.5 that is
// 144, or 150 percent, so logo 2 is taken. Without a screen, 96 DPI counts as 100 percent and
// gives logo 0.
void TSplashForm::ChooseLogo() {
  const QScreen* screen = this->screen();
  const double dpi = screen ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 96.0;
  fLogoIndex = LogoIndexForScale(static_cast<int>(dpi * 100 / 96));
  fLogo->setPixmap(TdmMedia::Logo(fLogoIndex));
}

void TSplashForm::showEvent(QShowEvent* aEvent) {
  QDialog::showEvent(aEvent);
  // Spontaneous show events come from the window system, for instance when the window is restored,
  // and change nothing here.
  if (aEvent->spontaneous()) return;
  // The clock starts at the first show only, so showing the window again does not lengthen the
  // minimum time.
  if (!fShown.isValid()) fShown.start();
  ChooseLogo();
}

void TSplashForm::changeEvent(QEvent* aEvent) {
  QDialog::changeEvent(aEvent);
  // A move to another screen can change the scale. Until the first show fLogoIndex is -1, and the
  // choice is left to showEvent.
  if (aEvent->type() == QEvent::ScreenChangeInternal && fLogoIndex >= 0) ChooseLogo();
}

void TSplashForm::SetProgress(const QString& aText, int aPosition) {
  fProgressLabel->setText(aText);
  fProgressBar->setValue(aPosition);
}

void TSplashForm::InitTimerTick() {
  // Nothing may leave an event handler: a failed step closes the window and
  // the start-up raises it again once the modal loop has ended.
  try {
    PerformStep();
  } catch (...) {
    fInitTimer.stop();
    fError = std::current_exception();
    // Makes PerformStep return at once should another tick still come.
    fClosed = true;
    done(QDialog::Rejected);
  }
}

// Does nothing when no step failed. It is meant for after exec() has returned, when no Qt event
// handler is left on the stack.
void TSplashForm::RaiseStepError() const {
  if (fError) std::rethrow_exception(fError);
}

// Does one step per tick. Each tick creates the first module that is still missing, so modules
// left from an earlier run are passed over and fStep may jump. The position is set after the
// module is made, so the bar shows finished work. If a step throws, InitTimerTick keeps the error.
void TSplashForm::PerformStep() {
  if (fDataLoaded || fClosed) return;
  const QString loading = QString::fromStdString(Snippet(sGlobalTextLoadingData));
  if (fStep == 0) {
    // The first tick only shows the text, so the window can paint before the loading blocks the
    // thread.
    fStep = 1;
    SetProgress(loading, 5);
  } else if (!TStartupModules::HasResourceModule()) {
    fStep = 2;
    TStartupModules::CreateResourceModule();
    SetProgress(loading, 20);
  } else if (!TStartupModules::HasReferenceData()) {
    fStep = 3;
    TStartupModules::CreateReferenceData();
    SetProgress(loading, 40);
  } else if (!TStartupModules::HasGlobalModule()) {
    fStep = 4;
    TStartupModules::CreateGlobalModule();
    SetProgress(loading, 60);
  } else if (!TStartupModules::HasMainDataModule()) {
    fStep = 5;
    TStartupModules::CreateMainDataModule();
    SetProgress(loading, 80);
  } else if (!TStartupModules::HasDrawingModule()) {
    fStep = 6;
    TStartupModules::CreateDrawingModule();
    SetProgress(QString::fromStdString(Snippet(sGlobalTextDone)), 100);
  } else {
    // Every module exists: wait out the minimum time, then close once.
    fStep = 7;
    // The timer keeps ticking while this returns. With a minimum of 1500 ms and loading done after
    // 900, the ticks of the next 600 ms end here.
    if (!fShown.isValid() || fShown.elapsed() < fMinimumMs) return;
    // The timer stops and fDataLoaded is set before the update check, so a check that runs its own
    // event loop cannot bring a second tick into this branch.
    fInitTimer.stop();
    fDataLoaded = true;
    // Only a check that is really made is recorded as done.
    if (gUpdateCheck && AppSettings().NeedsUpdateCheck()) gUpdateCheck(this);
    fClosed = true;
    done(QDialog::Accepted);
  }
}

// ---- Media module ----

std::string TranslationFolder() {
  std::string folder;
  if (TSystemUtils::GetAppResourceFolder("Lang", folder)) return folder;
  const std::string data = TSystemUtils::GetProductDataFolder();
  // An empty result means that neither folder could be determined.
  return data.empty() ? std::string() : JoinPath(data, "Lang");
}

// The reset switch wins over Ctrl, so the question is not asked when both are given. The returned
// module belongs to the application object and must not be deleted by the caller.
TdmMedia* CreateMediaModule(const TMediaStartup& aStartup) {
  auto* media = new TdmMedia(QDBusConnection::sessionBus(), ApplicationOwner());
  if (aStartup.fResetRequested) {
    AppSettings().FactoryDefaults = true;
  } else if (aStartup.fCtrlDown) {
    // The caller's question replaces the message box. Answering No leaves FactoryDefaults as it
    // was.
    const bool yes = aStartup.fAskReset ? aStartup.fAskReset()
                                        : MessageDlgLocalized(kResetQuestion, TMsgDlgType::mtWarning,
                                                              {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == TMsgDlgBtn::mbYes;
    if (yes) AppSettings().FactoryDefaults = true;
  }
  // Tested apart from the branches above, so a flag that was set before this call also skips the
  // loading and the themes.
  if (!AppSettings().FactoryDefaults) {
    AppSettings().LoadFromFile();
    media->HandleThemes();
  }
  // The translators' tooling collects texts from the source and build trees.
  LanguageManager().InitCollect(JoinPath(VF_SOURCE_DIR, "translations"), JoinPath(VF_SOURCE_DIR, "build"));
  // The translations are loaded before a language is chosen, and the choice needs the settings
  // read above. Both come before the splash, which takes its texts from the language manager.
  LanguageManager().Load(TranslationFolder());
  LanguageManager().TrySetLang(AppSettings().Language, false);
  return media;
}

// ---- Main block ----

namespace {

void StoreRunState(const TStartupOptions& aOptions, const std::string& aState) {
  TExceptionHandler::StoreInfo(kRunStateInfoName, aState);
  if (aOptions.fOnBreadcrumb) aOptions.fOnBreadcrumb(aState);
}

void RunModuleInitializations() {
  // The static runs the registrations once per process, however often RunVellumforge is called.
  // RegisterDone comes last, after everything has been registered.
  static const bool done = [] {
    ThreadManagerInitializer(TInitializerEvent::ieRegister);
    TimerManagerInitializer(TInitializerEvent::ieRegister);
    RegisterSystemInfoModules();
    RegisterExtendedLocalizationHandlers();
    RegisterVOLTImport();  // fonts with VOLT source open with its lookups
    UseShellInterchangeFormats();  // the UFO, GLIF and other formats this build reads, with the shell's own
    InstallQtDrawing();
    TUnitInitializer::RegisterDone();
    return true;
  }();
  (void)done;
}

bool PlatformCtrlDown() {
  // Asks the window system for the current key state. The modifiers Qt remembers from events would
  // not do, as none may have arrived this early.
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

// The run variable steers the whole sequence. It turns false when another instance took the
// arguments, when the splash did not end with OK, or when an error struck while the main window
// existed; the end of the function then finalizes the units itself.
int RunVellumforge(const TStartupOptions& aOptions) {
  // Module initializations and the main-thread checks come first.
  RunModuleInitializations();
  TMainThreadQueue::SetMainThread();
  StoreRunState(aOptions, "Initialize");
  // A later call in the same process finds the state already past this point and does not
  // initialize again.
  if (TUnitInitializer::State() < TInitializerState::isInitializing) TUnitInitializer::Initialize();

  // The reset switch is taken out of the list. A start with nothing but that switch therefore has
  // empty arguments, sends nothing to a running instance and opens normally.
  std::vector<std::string> args;
  bool resetRequested = false;
  for (const std::string& arg : aOptions.fArgs) {
    if (arg == kResetLayoutSwitch)
      resetRequested = true;
    else
      args.push_back(arg);
  }

  bool run = true;
  int exitCode = 0;
  std::unique_ptr<TSplashForm> splash;
  std::unique_ptr<TMultiInstanceHandler> handler;
  std::unique_ptr<TMainFormVellumforge> mainWindow;
  auto mutex = std::make_unique<TApplicationMutex>();
  try {
    // No pending update is ever installed: updates come from the package manager.
    handler = std::make_unique<TMultiInstanceHandler>(kInstanceId);
    // Only a start with arguments is handed over; without them a second instance opens its own
    // window. If sending fails, run stays true and this instance handles the arguments itself.
    if (!args.empty() && !handler->PrimaryInstance()) run = !handler->SendArgsToPrimaryInstance(args);
    if (run) {
      QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
      QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
      AppSettings().LoadFromFile();
      TMediaStartup media;
      media.fResetRequested = resetRequested;
      media.fCtrlDown = aOptions.fCtrlDown ? aOptions.fCtrlDown() : PlatformCtrlDown();
      media.fAskReset = aOptions.fAskReset;
      CreateMediaModule(media);

      splash = std::make_unique<TSplashForm>(nullptr, aOptions.fSplashMinimumMs);
      // The result is stored before RaiseStepError may throw, so a failed step also leaves run
      // false and the units are finalized at the end.
      run = splash->exec() == QDialog::Accepted;
      splash->RaiseStepError();
      if (run && aOptions.fOnSplashClosed) aOptions.fOnSplashClosed(*splash);
      splash.reset();

      if (run) {
        mainWindow = std::make_unique<TMainFormVellumforge>();
        TMainFormVellumforge* window = mainWindow.get();
        StoreRunState(aOptions, "Running");
        // The callback holds a plain pointer to the window, so the handler has to be destroyed
        // before the window, here and on the error path.
        handler->SetMainWindow([window](const std::string&) {
          window->showNormal();
          window->raise();
          window->activateWindow();
        });
        // The window hands the arguments to the command-line handler at its
        // first idle pass.
        window->SetStartupArguments(args);
        window->show();
        if (aOptions.fOnMainWindow) aOptions.fOnMainWindow(*window);
        // The callback above may have closed the window. Entering the message loop then could wait
        // for a close that has already happened, so control goes straight to the shutdown.
        if (window->isVisible()) {
          QApplication::setQuitOnLastWindowClosed(true);
          exitCode = QApplication::exec();
        }
        StoreRunState(aOptions, "Stopping");
        TCommandLineArgsProcessor::SetCommandLineHandler({});
        // The handler goes first because its callback uses the window. The settings are written
        // after the window is gone, so changes made during its destruction are still saved, and
        // the units are finalized last.
        handler.reset();
        mainWindow.reset();
        AppSettings().SaveToFile();
        TUnitInitializer::Finalize();
        StoreRunState(aOptions, "Stopped");
      }
    }
  } catch (...) {
    TExceptionHandler::HandleApplicationException(std::current_exception());
    exitCode = 1;
    if (mainWindow) run = false;  // the main window did not finish its shutdown
  }
  // After a normal shutdown these pointers are already empty and the resets do nothing. After an
  // error they free what is left, in the same order.
  splash.reset();
  handler.reset();
  mainWindow.reset();
  mutex->Close();
  // The state check keeps the units from being finalized twice, for example when the error came
  // out of Finalize itself.
  if (!run && TUnitInitializer::State() < TInitializerState::isFinalizing) TUnitInitializer::Finalize();
  StoreRunState(aOptions, "Done");
  return exitCode;
}

}  // namespace vf
