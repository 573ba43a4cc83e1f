// The application object the widget tests share.
#pragma once

#include <QApplication>

#include <fstream>
#include <string>

namespace vf::test {

inline QApplication& EnsureApplication() {
  static int argc = 1;
  static char name[] = "test_foundation_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline void WriteTextFile(const std::string& aPath, const std::string& aText) {
  std::ofstream(aPath, std::ios::binary) << aText;
}

}  // namespace vf::test
