/*
 * Paints the document tabs itself once colours are set: the palette gives the text colour and
 * three gradient starts, each stop is derived from its start, and the paint event picks one pair
 * per tab. Until SetColours is called the style's own painting is used. The tag frames are a
 * second pass over either result, driven by the fTabFrameColour callback.
 */
#include "app/documenttabs.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace vf {

QColor DocumentTabGradientStop(const QColor& aStart) {
  const QColor rgb = aStart.toRgb();
  // Integer weights that sum to 1000, so the result stays within 0 to 255. A grey of 128 brightens
  // to 136, one of 129 darkens to 121.
  const int luminance = (rgb.red() * 299 + rgb.green() * 587 + rgb.blue() * 114) / 1000;
  const int step = luminance <= 128 ? 8 : -8;
  auto channel = [step](int aValue) { return std::clamp(aValue + step, 0, 255); };
  return QColor(channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()), rgb.alpha());
}

TDocumentTabColours DocumentTabColoursFromPalette(const QPalette& aPalette) {
  TDocumentTabColours colours;
  colours.fFont = aPalette.color(QPalette::ButtonText);
  colours.fStart[0] = aPalette.color(QPalette::Mid);
  colours.fStart[1] = aPalette.color(QPalette::Button);
  colours.fStart[2] = aPalette.color(QPalette::Light);
  for (int i = 0; i < 3; ++i) colours.fStop[i] = DocumentTabGradientStop(colours.fStart[i]);
  return colours;
}

TDocumentTabBar::TDocumentTabBar(QWidget* aParent) : QTabBar(aParent) {
  setObjectName(QStringLiteral("DocumentTabBar"));
  setMouseTracking(true);
}

void TDocumentTabBar::SetColours(const TDocumentTabColours& aColours) {
  fColours = aColours;
  fHasColours = true;
  update();
}

void TDocumentTabBar::paintEvent(QPaintEvent* aEvent) {
  if (!fHasColours) {
    QTabBar::paintEvent(aEvent);
  } else {
    QStylePainter painter(this);
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab option;
      initStyleOption(&option, i);
      const QRect rect = tabRect(i);
      if (!rect.intersects(aEvent->rect())) continue;
      // The active tab keeps style 1 even under the mouse.
      const int style = i == currentIndex() ? 1 : (underMouse() && rect.contains(mouse) ? 2 : 0);
      QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
      gradient.setColorAt(0, fColours.fStart[style]);
      gradient.setColorAt(1, fColours.fStop[style]);
      painter.fillRect(rect.adjusted(0, 0, -1, 0), gradient);
      option.palette.setColor(QPalette::WindowText, fColours.fFont);
      option.palette.setColor(QPalette::ButtonText, fColours.fFont);
      painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
  }
  if (!fTabFrameColour) return;
  // The style painter ended with its block above; a widget allows only one active painter at a
  // time.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal width = 2.0 * logicalDpiX() / 96.0;
  for (int i = 0; i < count(); ++i) {
    QColor colour = fTabFrameColour(i);
    if (!colour.isValid()) continue;
    colour.setAlpha(160);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide at 96 dpi and 3 at 144; moving in by half of it keeps the stroke inside
    // the tab's rectangle.
    const qreal inset = width / 2;
    painter.drawRect(QRectF(tabRect(i)).adjusted(inset, inset, -inset, -inset));
  }
}

TDocumentTabs::TDocumentTabs(QWidget* aParent) : QTabWidget(aParent), fTabBar(new TDocumentTabBar(this)) {
  setTabBar(fTabBar);
}

}  // namespace vf
