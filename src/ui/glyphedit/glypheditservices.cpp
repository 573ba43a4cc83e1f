#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/glyphcursors.h"

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace vf {

namespace {
TDMFMX* gDMFMX = nullptr;
}

void EnableControlTree(QWidget* aControl, bool aEnabled) {
  if (!aControl) return;
  aControl->setEnabled(aEnabled);
  // A child that was disabled on its own stays disabled while its parent is;
  // switching every child as well makes the whole tree follow.
  for (QWidget* child : aControl->findChildren<QWidget*>()) child->setEnabled(aEnabled);
}

void SetCheckBoxesCheckedRecursive(QWidget* aControl, bool aChecked) {
  if (!aControl) return;
  if (auto* box = qobject_cast<QCheckBox*>(aControl)) box->setChecked(aChecked);
  for (QCheckBox* box : aControl->findChildren<QCheckBox*>()) box->setChecked(aChecked);
}

QCursor ProgramCursor(int aCursor) { return GlyphCursor(aCursor); }

void PaintIndicator(QPainter& aPainter, const QRect& r, int aIndex) {
  QPainter* p = &aPainter;
  p->setRenderHint(QPainter::Antialiasing);
  const qreal s = r.width();
  const QPointF c = QRectF(r).center();
  const qreal h = s * 0.3;  // half the mark
  const QColor ink(0x20, 0x50, 0x90), selected(0xe0, 0x60, 0x10);
  p->setPen(QPen(ink, std::max(1.0, s / 12.0)));
  p->setBrush(Qt::white);
  const bool sel = aIndex == 1 || aIndex == 7 || aIndex == 9 || aIndex == 11;
  if (sel) p->setBrush(selected);
  switch (aIndex) {
    case 0:
    case 1: {  // anchor: a diamond
      QPolygonF d({c + QPointF(0, -h), c + QPointF(h, 0), c + QPointF(0, h), c + QPointF(-h, 0)});
      p->drawPolygon(d);
      break;
    }
    case 2:
    case 3:  // a point with a problem: a ring
      p->setPen(QPen(aIndex == 2 ? QColor(0xd0, 0x30, 0x30) : QColor(0xe0, 0xa0, 0x20), std::max(1.0, s / 8.0)));
      p->setBrush(Qt::NoBrush);
      p->drawEllipse(c, h * 1.3, h * 1.3);
      break;
    case 4:
    case 5: {  // first and last point: a triangle pointing along the contour
      const qreal d = aIndex == 4 ? 1 : -1;
      QPolygonF t({c + QPointF(-h * d, -h), c + QPointF(h * d, 0), c + QPointF(-h * d, h)});
      p->drawPolygon(t);
      break;
    }
    case 6:
    case 7:  // on-curve point: a square
      p->drawRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h));
      break;
    case 8:
    case 9:  // off-curve point: a small circle
      p->drawEllipse(c, h * 0.8, h * 0.8);
      break;
    case 10:
    case 11:  // smooth point: a circle
      p->drawEllipse(c, h, h);
      break;
    case 15:
    case 16: {  // a movable metrics line: a double arrow
      const bool horizontal = aIndex == 15;
      const QPointF a = horizontal ? c + QPointF(-1.4 * h, 0) : c + QPointF(0, -1.4 * h);
      const QPointF b = horizontal ? c + QPointF(1.4 * h, 0) : c + QPointF(0, 1.4 * h);
      p->drawLine(a, b);
      const QPointF n = horizontal ? QPointF(0, h * 0.6) : QPointF(h * 0.6, 0);
      const QPointF t = horizontal ? QPointF(h * 0.6, 0) : QPointF(0, h * 0.6);
      p->drawLine(a, a + t + n);
      p->drawLine(a, a + t - n);
      p->drawLine(b, b - t + n);
      p->drawLine(b, b - t - n);
      break;
    }
    case 17: {  // locked: a padlock
      p->setBrush(ink);
      p->drawRect(QRectF(c.x() - h, c.y() - h * 0.1, 2 * h, h * 1.2));
      p->setBrush(Qt::NoBrush);
      p->drawArc(QRectF(c.x() - h * 0.65, c.y() - h * 1.2, 1.3 * h, 1.6 * h), 0, 180 * 16);
      break;
    }
    case 18:  // linked: two rings
      p->setBrush(Qt::NoBrush);
      p->drawEllipse(c + QPointF(-h * 0.5, 0), h * 0.7, h * 0.45);
      p->drawEllipse(c + QPointF(h * 0.5, 0), h * 0.7, h * 0.45);
      break;
    default:
      break;
  }
}

TDMFMX::TDMFMX(QObject* aOwner) : QObject(aOwner) {
  ilIndicators.reserve(kIndicatorImageCount);
  for (int k = 0; k < kIndicatorImageCount; ++k) {
    QImage image(kIndicatorImageSize, kIndicatorImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintIndicator(painter, image.rect(), k);
    painter.end();
    ilIndicators.push_back(std::move(image));
  }
  // The start-up creates it only while there is none.
  if (!gDMFMX) gDMFMX = this;
}

TDMFMX::~TDMFMX() {
  if (gDMFMX == this) gDMFMX = nullptr;
}

TDMFMX* TDMFMX::Instance() { return gDMFMX; }

}  // namespace vf
