// A cell's line of text drawn from one layout against Qt's own drawing of
// the text elided to the rectangle's width: the same pixels, left to right
// and right to left, at one and two device pixels a pixel, for texts that
// fit, that just fit and that elide, in rectangles lower than the line (the
// caption strip's) and higher.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

#include "overviewharness.h"
#include "ui/overview/celltextline.h"

namespace vf {
namespace {

// What the list drew before: the text elided with the metrics of the font,
// then drawn by Qt.
void DrawElidedTextLine(QPainter& aPainter, const QFont& aFont, const QRect& aRect, Qt::Alignment aHorizontal,
                        const QString& aText) {
  const QString elided = QFontMetrics(aFont).elidedText(aText, Qt::ElideRight, std::max(0, aRect.width()));
  aPainter.drawText(aRect, static_cast<int>(aHorizontal | Qt::AlignVCenter | Qt::TextSingleLine), elided);
}

TEST(CellTextLine, DrawsWhatQtDrawsOfTheTextElidedToItsWidth) {
  test::OverviewHarnessApplication();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  if (!QFontInfo(font).family().startsWith(QStringLiteral("DejaVu Sans"))) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct TCase {
    const char16_t* Text;
    bool OneLine;  // laid out as it stands: drawn here when it fits
  };
  const TCase cases[] = {
      {u"cid12345", true},
      {u"(w) (d) A", true},
      {u"uni0041.missing", true},
      {u"AVATAR Wavy To", true},       // kerned pairs
      {u"office affine", true},        // ligatures
      {u"e\u0301te\u0301", true},      // combining marks
      {u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", true},
      {u"abc \u05E9\u05DC\u05D5\u05DD (1)", true},  // both directions, mirrored brackets
      {u"x", true},
      {u"two\nlines", false},
      {u"tab\there", false},
      {u" leading", false},
      {u"trailing ", false},
  };
  const QRect image(0, 0, 220, 40);
  int fitting = 0, elided = 0;
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    const int n = static_cast<int>(std::floor(natural));
    const std::set<int> widths{0, 5, n - 1, n, n + 1, n + 2, 3 * n + 1};
    for (const int width : widths)
      for (const int height : {12, 30})
        for (const Qt::Alignment horizontal : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight})
          for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const int ratio : {1, 2}) {
              const QRect rect(3, 2, width, height);
              const auto draw = [&](bool aOneLayout, bool* aDrawn) {
                QImage out(image.size() * ratio, QImage::Format_RGB32);
                out.setDevicePixelRatio(ratio);
                out.fill(Qt::white);
                QPainter painter(&out);
                // As a cell is painted: moved to its place, clipped to it.
                painter.translate(4, 3);
                painter.setClipRect(QRect(-2, -1, 210, 34));
                painter.setLayoutDirection(direction);
                painter.setFont(font);
                painter.setPen(QColor(20, 30, 200));
                const bool drawn = aOneLayout && DrawFittingTextLine(painter, rect, horizontal, text);
                if (aDrawn) *aDrawn = drawn;
                if (!drawn) DrawElidedTextLine(painter, font, rect, horizontal, text);
                return out;
              };
              bool drawn = false;
              const QImage ours = draw(true, &drawn);
              const bool fits = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width)) == text;
              SCOPED_TRACE(testing::Message() << text.toStdString() << " width " << width << " height " << height
                                              << " alignment " << horizontal << " direction " << direction
                                              << " ratio " << ratio);
              EXPECT_EQ(drawn, c.OneLine && fits);
              EXPECT_TRUE(ours == draw(false, nullptr));
              (drawn ? fitting : elided) += 1;
            }
  }
  // Both ways were taken, often.
  EXPECT_GT(fitting, 300);
  EXPECT_GT(elided, 300);
}

}  // namespace
}  // namespace vf
