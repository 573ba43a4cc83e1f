// What the shell tests share: the application object, a re-run of one test in
// a child process with its own environment (another platform plugin or scale
// factor needs a fresh process), and grabbing widgets for a look.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/appsettings.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"

namespace vf::test {

// With the drawing engine start-up installs (the overview's glyph list draws
// through it).
inline QApplication& EnsureShellApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  InstallQtDrawing();
  return *app;
}

// Home, settings and data folders of the shell under aPath, so that a test
// never touches the user's own.
inline void UseScratchShellHome(const std::string& aPath) {
  setenv("HOME", aPath.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (aPath + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (aPath + "/data").c_str(), 1);
}

// The application object on the main thread, with the home, settings and
// data folders inside aHome.
inline void UseShellHome(const std::string& aHome) {
  EnsureShellApplication();
  TMainThreadQueue::SetMainThread();
  UseScratchShellHome(aHome);
}

// UseShellHome, and a main window that opens no fonts of its own at start:
// no factory defaults, no fonts from last time.
inline void UseQuietShellHome(const std::string& aHome) {
  UseShellHome(aHome);
  TAppSettings& settings = AppSettings();
  settings.FactoryDefaults = false;
  settings.OnStartupOpenFonts = false;
  settings.FilesFromLastTime2.clear();
}

// Set in the child process that RunTestInChild starts.
inline bool InChildRun() { return std::getenv("VF_SHELL_CHILD") != nullptr; }

// Runs the current test again in a child process with aEnvironment added,
// optionally under a wrapper program (xvfb-run), and gives its exit code and
// output.
inline int RunTestInChild(const QStringList& aEnvironment, std::string& aOutput, const QStringList& aWrapper = {}) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VF_SHELL_CHILD", "1");
  for (const QString& pair : aEnvironment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
  QStringList args = aWrapper;
  args << QCoreApplication::applicationFilePath()
       << QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString program = args.takeFirst();
  child.start(program, args);
  if (!child.waitForFinished(60000)) {
    child.kill();
    child.waitForFinished();
    aOutput = "child timed out";
    return -1;
  }
  aOutput = child.readAll().toStdString();
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// The look of a grab run. In the test's own process: empty, after the test
// was run again in a child process per look (light, dark, and light at scale
// 2), or with aSkip set when $VF_SHELL_GRAB_DIR is not set. In such a child:
// "light", "dark" or "scale2".
inline std::string GrabLookOrRunChildren(bool& aSkip) {
  aSkip = false;
  if (InChildRun()) return std::getenv("VF_GRAB_LOOK") ? std::getenv("VF_GRAB_LOOK") : "light";
  const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
  if (!dir || !*dir) {
    aSkip = true;
    return {};
  }
  for (const char* look : {"light", "dark", "scale2"}) {
    std::string output;
    QStringList environment{QStringLiteral("VF_GRAB_LOOK=%1").arg(look)};
    if (std::string(look) == "scale2") environment << QStringLiteral("QT_SCALE_FACTOR=2");
    EXPECT_EQ(RunTestInChild(environment, output), 0) << output;
  }
  return {};
}

// Saves a grab of aWidget under $VF_SHELL_GRAB_DIR when that is set.
inline void GrabForLook(QWidget& aWidget, const QString& aName) {
  const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
  if (dir && *dir) aWidget.grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), aName));
}

// Shows aForm, grabs it as "<aName>-<aLook>" and hides it again.
inline void GrabShownForLook(QWidget& aForm, const std::string& aName, const std::string& aLook) {
  aForm.show();
  QTest::qWait(50);
  GrabForLook(aForm, QString::fromStdString(aName + "-" + aLook));
  aForm.hide();
}

// Whether grabs are wanted ($VF_SHELL_GRAB_DIR set).
inline bool GrabsWanted() {
  const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
  return dir && *dir;
}

// The look a grab test draws in. Outside the child process it runs the
// current test again once per look (light, dark, scale 2), each in a fresh
// process, and gives ""; in the child it gives the look asked for.
inline std::string RunForEveryLook() {
  if (!InChildRun()) {
    for (const char* look : {"light", "dark", "scale2"}) {
      std::string output;
      QStringList environment{QStringLiteral("VF_GRAB_LOOK=%1").arg(look)};
      if (std::string(look) == "scale2") environment << QStringLiteral("QT_SCALE_FACTOR=2");
      EXPECT_EQ(RunTestInChild(environment, output), 0) << output;
    }
    return {};
  }
  const char* look = std::getenv("VF_GRAB_LOOK");
  return look && *look ? look : "light";
}

}  // namespace vf::test
