// The control helpers: scroll-bar setup and its clamp, the screen-point test,
// text clipped to its rectangle, and paths shortened to a width.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "foundation/ui/controlhelpers.h"
#include "uitest.h"

namespace vf {
namespace {

// The highest position is Max - Page + 1, so that the last page ends on the maximum: 0 .. 100 with
// a page of 20 gives 81, where both 95 and 81 end up. The minimum wins over that limit: a page of
// 50 in 0 .. 10 would give -39, and the result is 0.
TEST(ScrollBarSetup, ClampKeepsAWholePageInTheRange) {
  const struct {
    int Min, Max, Page, Position, Expected;
  } cases[] = {
      {0, 100, 20, 95, 81}, {0, 100, 20, 81, 81}, {0, 100, 20, -5, 0},  {10, 100, 20, 0, 10},
      {0, 100, 1, 100, 100}, {0, 100, 0, 200, 100},  // a page of 0 never goes past the maximum
      {0, 10, 50, 5, 0},                           // a page wider than the range
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampScrollPosition(c.Min, c.Max, c.Page, c.Position), c.Expected)
        << c.Min << ".." << c.Max << " page " << c.Page << " at " << c.Position;
}

TEST(ScrollBarSetup, RangePageStepsAndPosition) {
  test::EnsureApplication();
  // The first six columns go into SetupScrollBar, the others are read back from the bar. BarMax
  // follows the clamp above: a page of 30 in 0 .. 10 is cut to 11, and 10 - 11 + 1 leaves 0. The
  // last row departs from it: the sum gives 1, yet the bar becomes 0 .. 0 and is disabled, while
  // other empty ranges stay enabled.
  const struct {
    int Before, Min, Max, Large, Small, Page;
    int BarMin, BarMax, BarPage, BarStep, Position;
    bool Enabled;
  } cases[] = {
      {95, 0, 100, 20, 1, 20, 0, 81, 20, 1, 81, true},
      {40, 0, 100, 20, 1, 20, 0, 81, 20, 1, 40, true},
      {95, 50, 10, 5, 1, 0, 50, 50, 5, 1, 50, true},  // maximum below the minimum: an empty range
      {95, 0, 100, 5, 8, 0, 0, 100, 8, 8, 95, true},  // without a page the larger change pages
      {5, 0, 10, 4, 1, 30, 0, 0, 11, 1, 0, true},     // the page is cut to the range
      {1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, false},       // 0 .. 1: nothing to scroll
  };
  for (const auto& c : cases) {
    QScrollBar bar(Qt::Horizontal);
    // setValue clamps to the current range, so a wide one comes first and Before reaches
    // SetupScrollBar unchanged.
    bar.setRange(0, 1000);
    bar.setValue(c.Before);
    SetupScrollBar(bar, c.Min, c.Max, c.Large, c.Small, c.Page);
    const std::string where = std::to_string(c.Min) + ".." + std::to_string(c.Max) + " page " + std::to_string(c.Page);
    EXPECT_EQ(bar.minimum(), c.BarMin) << where;
    EXPECT_EQ(bar.maximum(), c.BarMax) << where;
    EXPECT_EQ(bar.pageStep(), c.BarPage) << where;
    EXPECT_EQ(bar.singleStep(), c.BarStep) << where;
    EXPECT_EQ(bar.value(), c.Position) << where;
    EXPECT_EQ(bar.isEnabled(), c.Enabled) << where;
    // The bar's own maximum already has the page taken off, so this overload must not subtract it
    // again: the first row gives 81, not 62.
    EXPECT_EQ(ClampScrollPosition(bar, 5000), c.BarMax) << where;
  }
}

TEST(ControlHelpers, ScreenPointInControl) {
  test::EnsureApplication();
  QWidget window;
  window.resize(200, 100);
  QWidget control(&window);
  control.setGeometry(20, 10, 50, 30);
  window.show();
  QApplication::processEvents();
  // Taken from the control itself, so the test holds wherever the window is placed on the screen.
  const QPoint origin = control.mapToGlobal(QPoint(0, 0));
  EXPECT_TRUE(IsScreenPointInControl(control, origin));
  // The control is 50 by 30, so (49, 29) is its last pixel and x = 50 is already outside.
  EXPECT_TRUE(IsScreenPointInControl(control, origin + QPoint(49, 29)));
  EXPECT_FALSE(IsScreenPointInControl(control, origin + QPoint(50, 29)));
  EXPECT_FALSE(IsScreenPointInControl(control, origin + QPoint(-1, 0)));
  EXPECT_FALSE(IsScreenPointInControl(control, window.mapToGlobal(QPoint(100, 80))));
}

TEST(ControlHelpers, TextStaysInsideItsRectangle) {
  test::EnsureApplication();
  QImage image(120, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // Ten letters at 18 pixels need far more than 30 pixels of width, so unclipped text would run
  // out on the right.
  const QRect rect(10, 10, 30, 20);
  {
    // The painter has its own block: it must be gone before the pixels are read.
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    DrawTextInRect(painter, "MMMMMMMMMM", Qt::AlignLeft | Qt::AlignVCenter, rect);
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ++(rect.contains(x, y) ? inside : outside);
  // Without this check a helper that draws nothing would pass as well.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST(ControlHelpers, PathsLoseTheirFirstFoldersUntilTheyFit) {
  // One unit a character.
  const auto width = [](const std::string& aText) { return static_cast<int>(aText.size()); };
  const std::string path = "/home/ada/fonts/Sample-Regular.ttf";  // 34 characters
  // Folders go from the front. At 28 the form with fonts is one too long (29), so the next one, 23
  // long, is taken; at 22 the leading slash goes too. The file name is never cut, even at a width
  // of 3.
  const struct {
    int Width;
    const char* Expected;
  } cases[] = {
      {34, "/home/ada/fonts/Sample-Regular.ttf"}, {33, "/.../ada/fonts/Sample-Regular.ttf"},
      {29, "/.../fonts/Sample-Regular.ttf"},      {28, "/.../Sample-Regular.ttf"},
      {22, ".../Sample-Regular.ttf"},             {21, "Sample-Regular.ttf"},
      {3, "Sample-Regular.ttf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenPath(width, c.Width, path), c.Expected) << c.Width;
  EXPECT_EQ(ShortenPath(width, 5, "/a.ttf"), "a.ttf");
  EXPECT_EQ(ShortenPath(width, 5, "fonts/a.ttf"), "a.ttf");
  // The whole path has 13 characters and ".../a/b.ttf" 11; ".../b.ttf" fits the 9 exactly.
  EXPECT_EQ(ShortenPath(width, 9, "fonts/a/b.ttf"), ".../b.ttf");
  EXPECT_EQ(ShortenPath(width, 1, "b.ttf"), "b.ttf");

  test::EnsureApplication();
  const QFontMetrics metrics(QApplication::font());
  // The width is measured from the expected text, so the result does not depend on the font.
  const QString shortened = ShortenPath(metrics, metrics.horizontalAdvance("/.../fonts/Sample-Regular.ttf"),
                                        QString::fromStdString(path));
  EXPECT_EQ(shortened, "/.../fonts/Sample-Regular.ttf");
}

}  // namespace
}  // namespace vf
