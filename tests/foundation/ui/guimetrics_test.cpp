/*
 * Checks scaling, centring, the system message font and system colour lookup. Expected values come
 * from the running screen and palette, so the test holds on displays of differing density.
 */
#include "foundation/ui/guimetrics.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "foundation/colorhelpers.h"
#include "uitest.h"

namespace vf::test {
namespace {

TEST(GuiMetrics, ScalingCentringAndSystemColours) {
  EnsureApplication();
  const int screen = ScreenPPI();
  EXPECT_GT(screen, 0);
  EXPECT_EQ(ScaleToScreenPPI(10, screen), 10);
  EXPECT_EQ(ScaleToScreenPPI(10, 2 * screen), 20);

  QWidget parent;
  QPushButton button(&parent);
  button.setGeometry(0, 7, 81, 20);
  CenterControlHorz(&button, 301);
  // In whole pixels 301 / 2 = 150 and 81 / 2 = 40, so the left edge lands at 110.
  EXPECT_EQ(button.x(), 150 - 40);
  EXPECT_EQ(button.y(), 7);

  QFont font;
  ApplySystemMessageFont(font, 2 * screen);
  QFont plain;
  AssignSystemMessageFont(plain);
  EXPECT_NEAR(font.pointSizeF(), 2 * plain.pointSizeF(), 0.01);

  InstallSystemColorResolver();
  const QColor face = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(ColorToRGBResolved(0xFF00000Fu), RGBToColor(face.red(), face.green(), face.blue()));
  // The resolver outlives this test unless it is taken out again.
  SetSystemColorResolver(nullptr);
}

}  // namespace
}  // namespace vf::test
