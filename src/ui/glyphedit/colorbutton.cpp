/*
 * Paints a fresh icon from the base image and the current colour. The constructor and both setters
 * end in the same rebuild, and a colour change is signalled only after the icon shows it.
 */
#include "ui/glyphedit/colorbutton.h"

#include <QPainter>
#include <QPixmap>

namespace vf {

TSpTBXColorButton::TSpTBXColorButton(QWidget* aParent) : QToolButton(aParent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setIconSize(QSize(24, 24));
  RebuildIcon();
}

void TSpTBXColorButton::SetColorActive(const QColor& aColor) {
  if (aColor == fColorActive) return;
  fColorActive = aColor;
  RebuildIcon();
  emit ColorActiveChanged(fColorActive);
}

void TSpTBXColorButton::SetBaseIcon(const QIcon& aIcon) {
  fBaseIcon = aIcon;
  RebuildIcon();
}

void TSpTBXColorButton::RebuildIcon() {
  const QSize size = iconSize();
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // With the 24 pixel icon the bar is max(3, 24 / 5) = 4 high, leaving 20 for the image; the floor
  // of 3 keeps it visible on small icons.
  const int bar = qMax(3, size.height() / 5);
  if (!fBaseIcon.isNull()) fBaseIcon.paint(&painter, QRect(0, 0, size.width(), size.height() - bar));
  if (fColorActive.isValid()) {
    painter.fillRect(QRect(0, size.height() - bar, size.width(), bar), fColorActive);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(QRectF(0.5, size.height() - bar + 0.5, size.width() - 1, bar - 1));
  }
  painter.end();
  setIcon(QIcon(pixmap));
}

}  // namespace vf
