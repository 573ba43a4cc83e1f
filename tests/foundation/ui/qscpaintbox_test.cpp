// The canvas control takes the keyboard (Tab, Return, Escape and the arrows
// reach its handlers and the focus stays), a click focuses it, and it never
// erases its background; the panel without PaintThePanel draws only its
// bevels and border. Set VF_GRAB_PANELS to a folder to keep the grabs.
#include "foundation/ui/qscpaintbox.h"
#include "foundation/ui/qscpanel.h"

#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "uitest.h"

namespace vf {
namespace {

void KeepPanelGrab(const QImage& aImage, const std::string& aName) {
  if (const char* folder = std::getenv("VF_GRAB_PANELS"))
    aImage.save(QString::fromStdString(std::string(folder) + "/" + aName + ".png"));
}

TEST(QscPaintBox, SpecialKeysReachItsHandlersAndTheFocusStays) {
  test::EnsureApplication();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* before = new QLineEdit(&dialog);
  auto* box = new TQscPaintBox(&dialog);
  auto* after = new QLineEdit(&dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setDefault(true);
  bool accepted = false;
  QObject::connect(ok, &QPushButton::clicked, [&] { accepted = true; });
  layout->addWidget(before);
  layout->addWidget(box);
  layout->addWidget(after);
  layout->addWidget(ok);
  box->setMinimumSize(200, 120);
  std::vector<int> down, up;
  // The Shift of Backtab comes as a key of its own; it is not counted.
  box->OnKeyDown = [&](TQscPaintBox&, QKeyEvent& aEvent) {
    if (aEvent.key() != Qt::Key_Shift) down.push_back(aEvent.key());
  };
  box->OnKeyUp = [&](TQscPaintBox&, QKeyEvent& aEvent) {
    if (aEvent.key() != Qt::Key_Shift) up.push_back(aEvent.key());
  };
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.activateWindow();

  int clicks = 0;
  box->OnMouseDown = [&](TQscPaintBox& aSender, QMouseEvent&) {
    ++clicks;
    EXPECT_TRUE(aSender.hasFocus());  // focused before the handler runs
  };
  before->setFocus();
  ASSERT_TRUE(before->hasFocus());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->hasFocus());

  const std::vector<int> keys = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Escape,
                                 Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down};
  for (int key : keys) {
    QTest::keyClick(box, static_cast<Qt::Key>(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_TRUE(box->hasFocus()) << key;
  }
  EXPECT_EQ(down, keys);
  EXPECT_EQ(up, keys);
  EXPECT_TRUE(dialog.isVisible());  // Escape did not close it
  EXPECT_FALSE(accepted);           // Return did not press the default button
}

TEST(QscPaintBox, ResizingShowsNoErasedBackground) {
  test::EnsureApplication();
  TQscPaintBox box;
  QPalette palette = box.palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0x00, 0xFF));
  box.setPalette(palette);
  int paints = 0;
  // The handler covers only the left half; the rest keeps what was there.
  box.OnPaint = [&](TQscPaintBox& aSender, QPainter& aPainter) {
    ++paints;
    aPainter.fillRect(QRect(0, 0, aSender.width() / 2, aSender.height()), QColor(0x20, 0x40, 0x80));
  };
  box.resize(80, 40);
  box.resize(160, 90);
  QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x00, 0xC0, 0x00));
  box.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(image.pixelColor(10, 45), QColor(0x20, 0x40, 0x80));
  EXPECT_EQ(image.pixelColor(150, 45), QColor(0x00, 0xC0, 0x00));  // not the window colour

  // A plain widget in its place would have erased it.
  QWidget plain;
  plain.setPalette(palette);
  plain.resize(160, 90);
  QImage erased(plain.size(), QImage::Format_ARGB32_Premultiplied);
  erased.fill(QColor(0x00, 0xC0, 0x00));
  plain.render(&erased, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  EXPECT_EQ(erased.pixelColor(150, 45), QColor(0xFF, 0x00, 0xFF));
}

TEST(QscPanel, WithoutPaintThePanelOnlyBevelsAndBorderShow) {
  test::EnsureApplication();
  TQscPanel panel;
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
  palette.setColor(QPalette::Dark, QColor(0x40, 0x40, 0x40));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  panel.setPalette(palette);
  panel.SetColor(QColor(0xC0, 0x60, 0x20));
  panel.SetCaption(QStringLiteral("WWWWWWWW"));
  panel.SetBevelOuter(TBevelCut::bvRaised);
  panel.SetBevelInner(TBevelCut::bvLowered);
  panel.SetBevelWidth(2);
  panel.SetBorderWidth(3);
  panel.resize(160, 60);
  ASSERT_EQ(panel.FrameWidth(), 7);

  struct TPanelCase {
    bool fPaint;
    const char* fName;
  };
  for (const TPanelCase c : {TPanelCase{false, "panel_unpainted"}, TPanelCase{true, "panel_painted"}}) {
    SCOPED_TRACE(c.fName);
    panel.SetPaintThePanel(c.fPaint);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x00, 0xC0, 0x00));  // what lies behind the panel
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    KeepPanelGrab(image, c.fName);
    // Outer bevel raised: light on top and left, dark on bottom and right.
    EXPECT_EQ(image.pixelColor(50, 0), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(image.pixelColor(0, 30), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(image.pixelColor(50, 59), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(image.pixelColor(159, 30), QColor(0x40, 0x40, 0x40));
    // Border in the panel colour, then the lowered inner bevel.
    EXPECT_EQ(image.pixelColor(50, 3), QColor(0xC0, 0x60, 0x20));
    EXPECT_EQ(image.pixelColor(50, 5), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(image.pixelColor(50, 54), QColor(0xFF, 0xFF, 0xFF));
    // Inside: untouched without PaintThePanel, else filled with a caption.
    int background = 0, fill = 0, text = 0;
    for (int y = 7; y < 53; ++y) {
      for (int x = 7; x < 153; ++x) {
        const QColor px = image.pixelColor(x, y);
        if (px == QColor(0x00, 0xC0, 0x00)) ++background;
        else if (px == QColor(0xC0, 0x60, 0x20)) ++fill;
        else ++text;
      }
    }
    if (c.fPaint) {
      EXPECT_EQ(background, 0);
      EXPECT_GT(fill, 0);
      EXPECT_GT(text, 20);
    } else {
      EXPECT_EQ(background, 146 * 46);
    }
  }
}

}  // namespace
}  // namespace vf
