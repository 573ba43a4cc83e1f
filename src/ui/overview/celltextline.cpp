#include "ui/overview/celltextline.h"

#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace vf {

namespace {

// What drawText and eliding would handle apart: control characters (line
// breaks and tabs among them, which drawText turns into spaces or breaks
// at), the mark between length variants, the soft hyphen and the line and
// paragraph separators.
bool LaidOutAsItStands(const QString& aText) {
  for (const QChar c : aText) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xAD || u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
      return false;
  }
  return !aText.front().isSpace() && !aText.back().isSpace();
}

}  // namespace

bool DrawFittingTextLine(QPainter& aPainter, const QRect& aRect, Qt::Alignment aHorizontal, const QString& aText) {
  // Nothing to draw, elided or not.
  if (aText.isEmpty() || !aPainter.isActive() || aPainter.pen().style() == Qt::NoPen) return true;
  if (!LaidOutAsItStands(aText)) return false;
  // The layout drawText makes: the painter's font and direction, one line
  // as wide as any text, at the top left, its glyphs kept for drawing.
  QTextLayout layout(aText, aPainter.font());
  QTextOption option;
  option.setTextDirection(aPainter.layoutDirection());
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  if (!line.isValid() || line.textStart() != 0 || line.textLength() != aText.size()) return false;
  // Eliding keeps a text whose advances add up to no more than the width
  // (the line's natural width is that sum), and a text of one character.
  const qreal natural = line.naturalTextWidth();
  if (natural > std::max(0, aRect.width()) && aText.size() > 1) return false;

  // Placed as drawText places it: left and right swapped for a right to
  // left painter, centred vertically on the line's ascent and descent,
  // clipped to the rectangle when the text's box does not lie inside it.
  Qt::Alignment horizontal = aHorizontal & Qt::AlignHorizontal_Mask;
  if (aPainter.layoutDirection() == Qt::RightToLeft && !(horizontal & Qt::AlignAbsolute) &&
      (horizontal & (Qt::AlignLeft | Qt::AlignRight)))
    horizontal ^= Qt::AlignLeft | Qt::AlignRight;
  const QRectF r(aRect);
  const qreal height = line.ascent() + line.descent();
  const qreal top = (r.height() - height) / 2;
  const auto left = [&](qreal aWidth) {
    if (horizontal & Qt::AlignRight) return r.width() - aWidth;
    if (horizontal & Qt::AlignHCenter) return (r.width() - aWidth) / 2;
    return qreal(0);
  };
  const bool clip = !r.contains(QRectF(r.x() + left(natural), r.y() + top, natural, height));
  if (clip) {
    aPainter.save();
    aPainter.setClipRect(r, Qt::IntersectClip);
  }
  line.draw(&aPainter, QPointF(r.x() + left(line.horizontalAdvance()), r.y() + top));
  if (clip) aPainter.restore();
  return true;
}

}  // namespace vf
