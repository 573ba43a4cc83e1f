// What the tool panel tests share: the application object and the grab of a
// widget to PNG in the light and dark look.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace vf::test {

inline QApplication& PanelTestApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_glyphedit";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

// Saves aWidget as <VF_GRAB_DIR>/<aName>-light.png and -dark.png when the
// variable is set; the widget keeps its palette.
inline void GrabPanel(QWidget& aWidget, const std::string& aName) {
  const char* folder = std::getenv("VF_GRAB_DIR");
  if (!folder || !*folder) return;
  const QPalette kept = aWidget.palette();
  aWidget.grab().toImage().save(QString::fromStdString(std::string(folder) + "/" + aName + "-light.png"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Button, QColor(55, 55, 55));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  aWidget.setPalette(dark);
  aWidget.grab().toImage().save(QString::fromStdString(std::string(folder) + "/" + aName + "-dark.png"));
  aWidget.setPalette(kept);
}

}  // namespace vf::test
