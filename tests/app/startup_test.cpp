/*
 * Checks start-up from outside and from inside. The StartupSequence tests start a driver program
 * in processes of its own, with home and runtime folders set through the environment, and compare
 * the lines it prints. The SplashWindow tests run the splash window in the test process, where its
 * steps load modules that outlive the window, so the order of these tests matters. The remaining
 * tests call the logo choice, the translation folder lookup and the settings loader directly.
 * Several tests change process-wide state such as XDG_CONFIG_HOME, the canvas factory or the
 * update check.
 */
#include "app/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/themes.h"
#include "foundation/appsettings.h"
#include "foundation/systemutils.h"
#include "instancetest.h"
#include "platform/drawing.h"
#include "platform/folders.h"
#include "platform/qt/qtdrawing.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "ui/glyphedit/glypheditservices.h"

namespace vf {
namespace {

using test::TDriverProcess;

void WriteText(const std::string& aPath, const std::string& aText) {
  std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before a program is started on it. Binary mode keeps damaged bytes as they are.
  std::ofstream(aPath, std::ios::binary) << aText;
}

// Each started program gets its own settings home; the instances of one test
// share a private runtime folder.
class StartupSequence : public ::testing::Test {
protected:
  // A runtime folder is meant to be open to its owner only, so the scratch folder gets that mode
  // before any program uses it.
  void SetUp() override { chmod(fRuntime.fPath.c_str(), 0700); }
  QProcessEnvironment Environment(const std::string& aHome) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(fRuntime.fPath));
    environment.insert("HOME", QString::fromStdString(aHome));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(aHome + "/config"));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(aHome + "/data"));
    environment.insert("XDG_STATE_HOME", QString::fromStdString(aHome + "/state"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // These two could come in from the session that runs the tests and change how the windows are
    // activated or scaled.
    environment.remove("XDG_ACTIVATION_TOKEN");
    environment.remove("QT_SCALE_FACTOR");
    return environment;
  }
  std::unique_ptr<TDriverProcess> Start(const std::vector<std::string>& aArgs, const QProcessEnvironment& aEnvironment) {
    return std::make_unique<TDriverProcess>(aArgs, aEnvironment, QStringLiteral(VF_STARTUP_DRIVER));
  }
  // Has to agree with Environment, which sets XDG_CONFIG_HOME to the config folder below aHome.
  static std::string SettingsFile(const std::string& aHome) {
    return aHome + "/config/Quillstone/Vellumforge/15.0/settings.json";
  }

  test::TScratch fRuntime{"startup-runtime"};
  test::TScratch fHome{"startup-home"};
};

TEST_F(StartupSequence, AFirstStartRunsTheSplashASecondWithAFileOnlyForwardsIt) {
  auto first = Start({}, Environment(fHome.fPath));
  ASSERT_TRUE(first->WaitForLine("state Running", false, std::chrono::milliseconds(20000)));
  const auto splash = first->Lines("splash ");
  ASSERT_EQ(splash.size(), 1u);
  int position = 0;
  long shownMs = 0;
  char text[32] = {};
  // %31s leaves room for the closing zero in the 32 bytes of text. All three values must be read,
  // or the checks below would look at the initial ones.
  ASSERT_EQ(std::sscanf(splash[0].c_str(), "splash %31s %d %ld", text, &position, &shownMs), 3) << splash[0];
  EXPECT_STREQ(text, "Done");
  EXPECT_EQ(position, 100);
  EXPECT_GE(shownMs, kSplashMinimumMs);
  // The caption is the product name and its version.
  ASSERT_TRUE(first->WaitForLine("window Vellumforge ", true));
  // The application mutex: held (shared) by the running instance for others to test.
  const std::string mutexFile = fRuntime.fPath + "/Quillstone/Vellumforge/QSVellumforge";
  // Opened without O_CREAT, so this succeeds only if the running instance has made the file.
  const int probe = ::open(mutexFile.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  // An exclusive lock is refused as long as anyone holds a shared one, and LOCK_NB makes the call
  // return at once instead of waiting for the program to end.
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);

  // The test does not create this file; it follows only the path from the second instance to the
  // first.
  const std::string document = fHome.fPath + "/sample.ttf";
  auto second = Start({document}, Environment(fHome.fPath));
  EXPECT_EQ(second->Finish(), 0);
  // An empty prefix gives all lines, so this also shows that the second instance printed neither a
  // splash line nor "state Running".
  EXPECT_EQ(second->Lines(""), (std::vector<std::string>{"state Initialize", "state Done"}));
  EXPECT_TRUE(first->WaitForLine("document Other instance " + document));

  EXPECT_EQ(first->Close(), 0);
  EXPECT_EQ(first->Lines("state "), (std::vector<std::string>{"state Initialize", "state Running", "state Stopping",
                                                              "state Stopped", "state Done"}));
  // The system drops the lock when the process that held it is gone, so the same request now
  // succeeds.
  EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
}

// The reset question, the reset switch and a corrupt settings file, all with
// settings that ask for the dark theme; every case is its own process, run at
// the same time.
TEST_F(StartupSequence, ResettingKeepsTheDefaultLookAndACorruptSettingsFileGivesTheDefaults) {
  struct TCase {
    const char* fName;
    std::vector<std::string> fArgs;
    bool fCtrl;
    const char* fAnswer;
    bool fCorrupt;
    bool fAsked;
    const char* fState;  // factory defaults flag and theme mode as the main window sees them
    bool fDark;
  };
  // Resetting by the switch or by answering yes sets the factory defaults flag and leaves the
  // stored theme at 2, yet the window is not dark. The question is asked only with Ctrl held. The
  // corrupt file gives theme 0 without the flag.
  const TCase cases[] = {
      {"plain", {}, false, "no", false, false, "factorydefaults 0 theme 2", true},
      {"switch", {kResetLayoutSwitch}, false, "no", false, false, "factorydefaults 1 theme 2", false},
      {"ctrl-no", {}, true, "no", false, true, "factorydefaults 0 theme 2", true},
      {"ctrl-yes", {}, true, "yes", false, true, "factorydefaults 1 theme 2", false},
      {"corrupt", {}, false, "no", true, false, "factorydefaults 0 theme 0", false},
  };
  std::vector<std::unique_ptr<TDriverProcess>> drivers;
  for (const TCase& c : cases) {
    const std::string home = fHome.fPath + "/" + c.fName;
    // The damaged text still begins with a readable theme 2. As theme 0 is expected, values read
    // before the damage must not be kept.
    WriteText(SettingsFile(home), c.fCorrupt ? "{\"ThemeMode\": 2, \"Language\": \x01\xff" : "{\"ThemeMode\": 2}");
    QProcessEnvironment environment = Environment(home);
    environment.insert("VF_CTRL_DOWN", c.fCtrl ? "1" : "0");
    environment.insert("VF_RESET_ANSWER", c.fAnswer);
    // Light and dark are told apart without a desktop portal.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    // All programs are started before the first is waited for, so their start-up times overlap
    // instead of adding up.
    drivers.push_back(Start(c.fArgs, environment));
  }
  for (size_t i = 0; i < drivers.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.fName);
    ASSERT_TRUE(drivers[i]->WaitForLine("dark ", true, std::chrono::milliseconds(20000)));
    EXPECT_EQ(drivers[i]->Lines("ask reset").size(), c.fAsked ? 1u : 0u);
    EXPECT_EQ(drivers[i]->Lines("factorydefaults "), std::vector<std::string>{c.fState});
    EXPECT_EQ(drivers[i]->Lines("dark "), std::vector<std::string>{c.fDark ? "dark 1" : "dark 0"});
    EXPECT_EQ(drivers[i]->Close(), 0);
  }
}

// ---- In the test process ----

class SplashWindow : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    // EnsureShellApplication installs the drawing only when it creates the application, so it is
    // installed again here: the test of the failing step leaves no canvas factory behind.
    InstallQtDrawing();
  }
};

TEST_F(SplashWindow, AFailedStepClosesTheWindowAndItsErrorIsRaisedAfterwards) {
  SetCanvasFactory(nullptr);  // the drawing warm-up of step 4 fails
  TSplashForm splash(nullptr, kSplashMinimumMs);
  // The error does not leave exec(), which only returns Rejected. It is kept in the form until
  // RaiseStepError throws it.
  EXPECT_EQ(splash.exec(), QDialog::Rejected);
  EXPECT_EQ(splash.Step(), 4);
  EXPECT_FALSE(splash.DataLoaded());
  EXPECT_THROW(splash.RaiseStepError(), std::logic_error);
}

TEST_F(SplashWindow, OneModulePerTickThenItClosesOnceWithOkAfterTheMinimum) {
  // Modules stay loaded for the rest of the process, so this test must come before any that runs
  // the splash to its end. The failing test above stops before the drawing module is there.
  ASSERT_FALSE(TStartupModules::HasDrawingModule());
  TSplashForm splash(nullptr, kSplashMinimumMs);
  auto* bar = splash.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // Both spies are connected before exec(), which runs the steps and returns only after the window
  // has closed.
  QSignalSpy positions(bar, &QProgressBar::valueChanged);
  QSignalSpy finished(&splash, &QDialog::finished);
  EXPECT_EQ(splash.exec(), QDialog::Accepted);
  std::vector<int> seen;
  for (const auto& call : positions) seen.push_back(call.at(0).toInt());
  EXPECT_EQ(seen, (std::vector<int>{5, 20, 40, 60, 80, 100}));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(splash.Step(), 7);
  EXPECT_TRUE(splash.DataLoaded());
  EXPECT_GE(splash.ElapsedSinceShown(), kSplashMinimumMs);
  EXPECT_EQ(splash.ProgressText(), QStringLiteral("Done"));
  EXPECT_TRUE(TStartupModules::HasResourceModule() && TStartupModules::HasReferenceData() &&
              TStartupModules::HasGlobalModule() && TStartupModules::HasMainDataModule() &&
              TStartupModules::HasDrawingModule());
  EXPECT_EQ(TDMFMX::Instance()->parent(), QCoreApplication::instance());
  EXPECT_EQ(splash.size(), QSize(560, 480));

  // True in the child process started at the end of this test. The window size above is the same
  // there, because Qt measures widgets in device-independent pixels.
  const bool scaled = qgetenv("QT_SCALE_FACTOR") == "2";
  EXPECT_EQ(splash.LogoIndex(), scaled ? 3 : 0);
  TdmMedia media(QDBusConnection(QStringLiteral("none")));
  media.HandleThemes(1);
  QCoreApplication::processEvents();
  test::GrabForLook(splash, scaled ? "splash-scaled" : "splash-light");
  media.HandleThemes(2);
  QCoreApplication::processEvents();
  const QImage dark = splash.grab().toImage();
  test::GrabForLook(splash, scaled ? "splash-scaled-dark" : "splash-dark");
  // Samples the background 4 pixels in from the bottom right corner; lightness runs from 0 to 255,
  // so below 100 is dark.
  EXPECT_LT(dark.pixelColor(dark.width() - 4, dark.height() - 4).lightness(), 100);

  // Only the outer process starts a child, or each child would start another. The child runs just
  // this test, so its modules are unloaded at the start as well.
  if (!test::InChildRun()) {
    std::string output;
    EXPECT_EQ(test::RunTestInChild({"QT_SCALE_FACTOR=2"}, output), 0) << output;
  }
}

TEST_F(SplashWindow, ADueUpdateCheckRunsOnceBeforeItClosesAndANotDueOneDoesNot) {
  test::TScratch config("startup-config");
  // The time of the check is recorded in the settings, so they are pointed at a scratch folder
  // first.
  setenv("XDG_CONFIG_HOME", config.fPath.c_str(), 1);
  int checks = 0;
  TSplashForm::SetUpdateCheck([&checks](QWidget*) { ++checks; });
  AppSettings().UpdateCheckInterval = 7;
  AppSettings().LastUpdateCheck = 1;  // long ago
  {
    TSplashForm splash(nullptr, 100);
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
  }
  EXPECT_EQ(checks, 1);
  {
    TSplashForm splash(nullptr, 100);  // the check just made is recorded
    EXPECT_EQ(splash.exec(), QDialog::Accepted);
  }
  EXPECT_EQ(checks, 1);
  // The callback is static and refers to the local counter, so it has to be cleared before the
  // counter goes out of scope.
  TSplashForm::SetUpdateCheck({});
}

TEST_F(SplashWindow, ClosingItAnyOtherWayIsNoOk) {
  // With a minimum of a minute the window cannot close by itself before the timer rejects it after
  // 200 ms.
  TSplashForm splash(nullptr, 60000);
  QTimer::singleShot(200, &splash, &QDialog::reject);
  EXPECT_EQ(splash.exec(), QDialog::Rejected);
  EXPECT_FALSE(splash.DataLoaded());
}

TEST(SplashLogo, TheEntryFollowsTheScalePercentage) {
  // Each entry begins at its own percentage, 125, 150 and 200, and values between round down: 149
  // still gives entry 1, and 300 stays at the last entry.
  const std::pair<int, int> cases[] = {{100, 0}, {124, 0}, {125, 1}, {149, 1}, {150, 2}, {199, 2}, {200, 3}, {300, 3}};
  for (const auto& [scale, entry] : cases) EXPECT_EQ(TSplashForm::LogoIndexForScale(scale), entry) << scale;
}

TEST(Translations, AMissingFolderBesideTheProgramFallsBackToTheDefaultPlace) {
  test::TScratch config("startup-config");
  setenv("XDG_CONFIG_HOME", config.fPath.c_str(), 1);
  std::string beside;
  TSystemUtils::GetAppResourceFolder("Lang", beside);
  ASSERT_FALSE(std::filesystem::exists(beside));
  EXPECT_EQ(TranslationFolder(), JoinPath(TSystemUtils::GetProductDataFolder(), "Lang"));
  // The second lookup must find the new folder, so the answer cannot be remembered from the first.
  // The folder is removed again, or the next run would fail at the check that it does not exist.
  std::filesystem::create_directory(beside);
  EXPECT_EQ(TranslationFolder(), beside);
  std::filesystem::remove(beside);
}

TEST(Settings, ACorruptOrTruncatedFileGivesTheDefaults) {
  test::TScratch config("startup-config");
  setenv("XDG_CONFIG_HOME", config.fPath.c_str(), 1);
  TAppSettings changed;
  changed.ThemeMode = 2;
  changed.Language = "de";
  const std::string valid = changed.SaveToJsonText();
  const std::string defaults = TAppSettings().SaveToJsonText();
  // If the changed settings were written like the defaults, a loader that kept half of a damaged
  // file would go unnoticed.
  ASSERT_NE(valid, defaults);
  // Cut in half, cut just before the end, not text at all, an unclosed array, and empty. The
  // length of 4 is given because the bytes contain a zero, where the string would otherwise end.
  const std::vector<std::string> damaged = {valid.substr(0, valid.size() / 2), valid.substr(0, valid.size() - 2),
                                            std::string("\xff\xfe\x00{", 4), "[1, 2", ""};
  for (const std::string& text : damaged) {
    WriteText(TAppSettings::SettingsFileName(), text);
    TAppSettings settings;
    settings.LoadFromFile();
    EXPECT_EQ(settings.SaveToJsonText(), defaults) << text.size();
  }
}

}  // namespace
}  // namespace vf
