// The colour drop-down button's current colour and the glyph cursor.
#include "ui/glyphedit/colorbutton.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "ui/glyphedit/glypheditservices.h"

namespace vf {
namespace {

// Checks the colour button's stored colour, change signal and icon, and the glyph cursor. Both
// tests first call ColorButtonApp, which reuses a running QApplication or creates one. Its argc
// and argv are static because Qt keeps referring to them.
QApplication& ColorButtonApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_glyphedit";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

TEST(ColorButton, TheActiveColourIsKeptReportedOnceAndShownAsTheBarBelowTheImage) {
  ColorButtonApp();
  TSpTBXColorButton button;
  int changes = 0;
  QObject::connect(&button, &TSpTBXColorButton::ColorActiveChanged, [&changes] { ++changes; });
  EXPECT_FALSE(button.ColorActive().isValid());
  button.SetColorActive(QColor(200, 30, 40));
  // The same colour again must not signal, so changes stays at 1.
  button.SetColorActive(QColor(200, 30, 40));
  EXPECT_EQ(button.ColorActive(), QColor(200, 30, 40));
  EXPECT_EQ(changes, 1);
  const QImage icon = button.icon().pixmap(button.iconSize()).toImage();
  // Samples the middle column: two pixels from the bottom lies in the bar, while the third row
  // from the top is still transparent.
  EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() - 2), QColor(200, 30, 40));
  EXPECT_EQ(icon.pixelColor(icon.width() / 2, 2).alpha(), 0);  // no image above it yet
}

TEST(ColorButton, TheGlyphCursorIsTheProgramsOwnWithItsHotSpotAtTheTip) {
  ColorButtonApp();
  const QCursor glyph = ProgramCursor(crGlyph);
  EXPECT_EQ(glyph.shape(), Qt::BitmapCursor);
  EXPECT_EQ(glyph.hotSpot(), QPoint(0, 0));
  EXPECT_FALSE(glyph.pixmap().isNull());
  // Another id falls back to the arrow.
  EXPECT_EQ(ProgramCursor(crGlyph + 1).shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vf
