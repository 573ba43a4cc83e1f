// What the shell tests share: the application object, a re-run of one test in
// a child process with its own environment (another platform plugin or scale
// factor needs a fresh process), and grabbing widgets for a look.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// Saves a grab of aWidget under $VF_SHELL_GRAB_DIR when that is set.
inline void GrabForLook(QWidget& aWidget, const QString& aName) {
  const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
  if (dir && *dir) aWidget.grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(dir), aName));
}

}  // namespace vf::test
