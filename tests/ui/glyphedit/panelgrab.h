// The tool panel tests' application, and pictures of a tool panel docked beside a main window's centre, in the
// light or a dark palette, for looking at: written only when VF_GRAB_DIR
// names a folder. The file name ends in "-x2" under a device pixel ratio of 2.
#pragma once

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPalette>
#include <QStyle>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/fontpanels.h"

namespace vf::test {

// aPanel's overview, made and showing aManager's font.
inline TFrameFont& ShowPanelOverview(TDockPanelFont& aPanel, TTrueTypeFontManager& aManager) {
  TFrameFont& frame = aPanel.CreateFrameFont();
  aPanel.SetFontManager(&aManager);
  frame.Initialize();
  return frame;
}

// The controller's selected glyphs become the overview list's selection, as
// the panels read the list's.
inline void SelectControllerGlyphsInOverview(TFrameFont& aFrame) {
  if (TFontOverViewFrmSelectionHelper* helper = aFrame.SelectionHelper()) {
    helper->ReverseSync();
    helper->Restore();
  }
}

// The application the panel tests share.
inline QApplication& PanelTestApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_glyphedit";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

// The panel tests' start: the application, the main thread and Qt drawing,
// then aManager loads the system font at aRelativePath. False when the font
// is not installed (the caller skips); a font that does not load fails.
inline bool LoadPanelTestFont(TTrueTypeFontManager& aManager, const std::string& aRelativePath) {
  PanelTestApp();
  TMainThreadQueue::SetMainThread();
  InstallQtDrawing();
  const std::string path = SystemFont(aRelativePath);
  if (path.empty()) return false;
  TActionStatus status;
  aManager.LoadFontFromFileEx(path, status);
  EXPECT_TRUE(status.IsSuccessful()) << path << ": " << status.fInfo;
  return status.IsSuccessful();
}

inline const char* PanelGrabFolder() { return std::getenv("VF_GRAB_DIR"); }

inline void ApplyPanelGrabPalette(bool aDark) {
  QPalette palette = QApplication::style()->standardPalette();
  if (aDark) {
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::Button, QColor(60, 60, 64));
    palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
  }
  QApplication::setPalette(palette);
}

// Docks the panel aMake builds, lets aFill feed it, and saves the window as
// <folder>/<aName>-light.png and -dark.png.
inline void GrabDockedPanel(const std::string& aName, const std::function<QWidget*(QWidget* aDock)>& aMake,
                            const std::function<void(QWidget& aPanel)>& aFill, int aWidth = 700, int aHeight = 420) {
  const char* folder = PanelGrabFolder();
  if (!folder) return;
  for (bool dark : {false, true}) {
    ApplyPanelGrabPalette(dark);
    QMainWindow window;
    window.resize(aWidth, aHeight);
    auto* dock = new QDockWidget(QString::fromStdString(aName), &window);
    QWidget* panel = aMake(dock);
    dock->setWidget(panel);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.setCentralWidget(new QWidget(&window));
    window.show();
    aFill(*panel);
    QApplication::processEvents();
    const std::string file = std::string(folder) + "/" + aName + (dark ? "-dark" : "-light") +
                             (window.devicePixelRatioF() > 1.5 ? "-x2" : "") + ".png";
    window.grab().save(QString::fromStdString(file));
  }
  ApplyPanelGrabPalette(false);
}

}  // namespace vf::test
