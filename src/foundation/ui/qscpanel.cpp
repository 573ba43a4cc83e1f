/*
 * Paints a panel from the outside in: outer bevel, border, inner bevel, then the fill and a
 * one-line caption. Each frame step draws on the edges of one shared rectangle and shrinks it, so
 * the next step starts inside the last, and the order of calls fixes the look. The setters store a
 * value and schedule a repaint.
 */
#include "foundation/ui/qscpanel.h"

#include <QPainter>

#include <algorithm>

namespace vf {

namespace {

// A 3-D frame of aWidth pixels: aTopLeft on the top and left edges,
// aBottomRight on the others; aRect shrinks by the width.
void DrawPanelFrame3D(QPainter& aPainter, QRect& aRect, const QColor& aTopLeft, const QColor& aBottomRight,
                      int aWidth) {
  // One pixel ring per turn, stopping early once the rectangle is used up. The bottom and right
  // edges are drawn last and so own the corners they share with the top and left. A width of 2
  // turns 100 by 40 into 96 by 36.
  for (int i = 0; i < aWidth && aRect.width() > 0 && aRect.height() > 0; ++i) {
    aPainter.fillRect(QRect(aRect.left(), aRect.top(), aRect.width(), 1), aTopLeft);
    aPainter.fillRect(QRect(aRect.left(), aRect.top(), 1, aRect.height()), aTopLeft);
    aPainter.fillRect(QRect(aRect.left(), aRect.bottom(), aRect.width(), 1), aBottomRight);
    aPainter.fillRect(QRect(aRect.right(), aRect.top(), 1, aRect.height()), aBottomRight);
    aRect.adjust(1, 1, -1, -1);
  }
}

void DrawPanelBevel(QPainter& aPainter, QRect& aRect, TBevelCut aCut, int aWidth, const QPalette& aPalette,
                    const QColor& aPanelColor) {
  switch (aCut) {
    case TBevelCut::bvNone: return;
    case TBevelCut::bvRaised:
      DrawPanelFrame3D(aPainter, aRect, aPalette.color(QPalette::Light), aPalette.color(QPalette::Dark), aWidth);
      return;
    case TBevelCut::bvLowered:
      DrawPanelFrame3D(aPainter, aRect, aPalette.color(QPalette::Dark), aPalette.color(QPalette::Light), aWidth);
      return;
    case TBevelCut::bvSpace: DrawPanelFrame3D(aPainter, aRect, aPanelColor, aPanelColor, aWidth); return;
  }
}

}  // namespace

TQscPanel::TQscPanel(QWidget* aParent) : QWidget(aParent), fColor(palette().color(QPalette::Window)) {
  // The background is never erased; what shows is the panel's own painting.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TQscPanel::SetPaintThePanel(bool aValue) {
  FPaintThePanel = aValue;
  update();
}

void TQscPanel::SetBevelOuter(TBevelCut aValue) {
  fBevelOuter = aValue;
  update();
}

void TQscPanel::SetBevelInner(TBevelCut aValue) {
  fBevelInner = aValue;
  update();
}

void TQscPanel::SetBevelWidth(int aValue) {
  // At least 1: a bevel is switched off with bvNone, not with a zero width.
  fBevelWidth = std::max(aValue, 1);
  update();
}

void TQscPanel::SetBorderWidth(int aValue) {
  fBorderWidth = std::max(aValue, 0);
  update();
}

void TQscPanel::SetCaption(const QString& aValue) {
  fCaption = aValue;
  update();
}

void TQscPanel::SetAlignment(Qt::Alignment aValue) {
  fAlignment = aValue;
  update();
}

void TQscPanel::SetColor(const QColor& aValue) {
  fColor = aValue;
  update();
}

// Must match what paintEvent takes off each side. Border 3, bevel width 2, a raised outer and no
// inner bevel give 5; bvSpace counts like a visible bevel.
int TQscPanel::FrameWidth() const {
  int width = fBorderWidth;
  if (fBevelOuter != TBevelCut::bvNone) width += fBevelWidth;
  if (fBevelInner != TBevelCut::bvNone) width += fBevelWidth;
  return width;
}

void TQscPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect();
  DrawPanelBevel(painter, r, fBevelOuter, fBevelWidth, palette(), fColor);
  DrawPanelFrame3D(painter, r, fColor, fColor, fBorderWidth);
  DrawPanelBevel(painter, r, fBevelInner, fBevelWidth, palette(), fColor);
  // With painting off, the frames are still drawn but the inside is left untouched.
  if (!FPaintThePanel) return;
  painter.fillRect(r, fColor);
  if (fCaption.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  // Vertically centred on the height of "W", tabs expanded.
  const int textHeight = painter.fontMetrics().boundingRect(QStringLiteral("W")).height();
  // With 30 pixels of height inside the frames and a text height of 16, the line starts 7 pixels
  // down.
  const QRect line(r.left(), r.top() + (r.height() - textHeight) / 2, r.width(), textHeight);
  Qt::Alignment horizontal = fAlignment & Qt::AlignHorizontal_Mask;
  // Only the horizontal part of the alignment counts, and a value without one centres the caption.
  if (!horizontal) horizontal = Qt::AlignHCenter;
  painter.drawText(line, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextExpandTabs), fCaption);
}

}  // namespace vf
