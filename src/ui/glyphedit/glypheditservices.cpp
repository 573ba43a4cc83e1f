#include "ui/glyphedit/glypheditservices.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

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

QCursor ProgramCursor(int aCursor) {
  if (aCursor != crGlyph) return QCursor(Qt::ArrowCursor);
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(0.5, 0.5);
  arrow.lineTo(0.5, 16.5);
  arrow.lineTo(4.5, 12.5);
  arrow.lineTo(7.5, 19.0);
  arrow.lineTo(10.0, 18.0);
  arrow.lineTo(7.0, 11.5);
  arrow.lineTo(12.5, 11.5);
  arrow.closeSubpath();
  painter.setPen(QPen(Qt::white, 1.0));
  painter.setBrush(Qt::black);
  painter.drawPath(arrow);
  // The glyph box: a cell with a small letter shape inside.
  const QRectF box(14.5, 14.5, 15, 15);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::black, 1.0));
  painter.drawRect(box);
  QPainterPath letter;
  letter.moveTo(17.5, 27.0);
  letter.lineTo(22.0, 17.0);
  letter.lineTo(26.5, 27.0);
  letter.moveTo(19.2, 23.5);
  letter.lineTo(24.8, 23.5);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1.6));
  painter.drawPath(letter);
  painter.end();
  return QCursor(pixmap, 0, 0);
}

TDMFMX::TDMFMX(QObject* aOwner) : QObject(aOwner) {
  // The start-up creates it only while there is none.
  if (!gDMFMX) gDMFMX = this;
}

TDMFMX::~TDMFMX() {
  if (gDMFMX == this) gDMFMX = nullptr;
}

TDMFMX* TDMFMX::Instance() { return gDMFMX; }

}  // namespace vf
