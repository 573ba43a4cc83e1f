/*
 * Supplies fonts, scaled sizes and colours from the running Qt application. Scaling is relative to
 * the primary screen's logical resolution, and fonts are adjusted only when another resolution is
 * asked for. System colours are looked up through a resolver that has to be installed once before
 * colour constants can use it.
 */
#include "foundation/ui/guimetrics.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include "foundation/colorhelpers.h"

namespace vf {

void AssignSystemMessageFont(QFont& aFont) {
  aFont = QApplication::font("QMessageBox");
  if (aFont.family().isEmpty()) aFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

int ScreenPPI() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Adding 0.5 before the cast rounds to the nearest whole number: 143.9 gives 144.
  return screen ? static_cast<int>(screen->logicalDotsPerInch() + 0.5) : 96;
}

void ApplySystemMessageFont(QFont& aFont, int aPPI) {
  AssignSystemMessageFont(aFont);
  const int screen = ScreenPPI();
  if (aPPI > 0 && aPPI != screen) {
    // A font has either a pixel size or a point size; pixelSize is -1 when it was set in points.
    // For 144 on a 96 screen, 12 pixels become 18 and 9 points become 13.5.
    if (aFont.pixelSize() > 0)
      aFont.setPixelSize(MulDiv(aFont.pixelSize(), aPPI, screen));
    else
      aFont.setPointSizeF(aFont.pointSizeF() * aPPI / screen);
  }
}

void ApplySystemFontToControl(QWidget* aControl, int aPPI) {
  if (!aControl) return;
  QFont font;
  ApplySystemMessageFont(font, aPPI == 0 ? aControl->logicalDpiX() : aPPI);
  aControl->setFont(font);
  QPalette palette = aControl->palette();
  // Both colours come from the application's palette, not the control's, so applying this again
  // does not build on an earlier change. The control's other colours stay.
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
  aControl->setPalette(palette);
}

int ScaleToScreenPPI(int aValue, int aPPI) { return MulDiv(aValue, aPPI, ScreenPPI()); }

void CenterControlHorz(QWidget* aControl, int aWidth) {
  // Both halves are rounded down separately: a width of 101 and a control of 50 give 50 - 25 = 25.
  // A control wider than aWidth gets a negative position; the vertical one is kept.
  if (aControl) aControl->move(aWidth / 2 - aControl->width() / 2, aControl->y());
}

void InstallSystemColorResolver() {
  // The palette is read at each lookup, so a changed application palette shows in the next
  // resolved colour.
  SetSystemColorResolver([](uint8_t aIndex) -> TColor {
    // The indexes of the Windows system colours the program's colours name.
    QPalette::ColorRole role;
    switch (aIndex) {
      case 5: role = QPalette::Base; break;              // window
      case 8: role = QPalette::Text; break;              // window text
      case 13: role = QPalette::Highlight; break;        // highlight
      case 14: role = QPalette::HighlightedText; break;  // highlight text
      case 15: role = QPalette::Button; break;           // button face
      case 18: role = QPalette::ButtonText; break;       // button text
      default: role = QPalette::Window; break;
    }
    const QColor c = QApplication::palette().color(role);
    return RGBToColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
  });
}

}  // namespace vf
