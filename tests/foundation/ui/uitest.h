// The application object the widget tests share.
#pragma once

#include <QApplication>
#include <QPalette>

#include <fstream>
#include <string>

namespace vf::test {

// Creates the application on the first call and returns the same one afterwards. QApplication
// keeps a reference to argc and needs argv for its whole life, hence the statics. The object is
// never deleted.
inline QApplication& EnsureApplication() {
  static int argc = 1;
  static char name[] = "test_foundation_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A dark palette for screenshots in the dark theme's colours.
inline QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x2D, 0x2D, 0x30), base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5A));
  p.setColor(QPalette::Highlight, QColor(0x26, 0x4F, 0x78));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

// Binary mode writes line ends exactly as given. The temporary stream closes at the end of the
// statement, so the file can be read as soon as this returns.
inline void WriteTextFile(const std::string& aPath, const std::string& aText) {
  std::ofstream(aPath, std::ios::binary) << aText;
}

}  // namespace vf::test
