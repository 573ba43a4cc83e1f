// The application object of the code editor's widget tests, with the Qt
// drawing back end installed.
#pragma once

#include <QApplication>
#include <QCoreApplication>

#include "platform/qt/qtdrawing.h"

namespace vf::test {

inline QApplication& CodeEditorApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_codeeditor";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  InstallQtDrawing();
  return *app;
}

}  // namespace vf::test
