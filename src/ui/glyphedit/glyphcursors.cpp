// The drawn cursors: black shapes with a white halo so that they read on
// the canvas in either theme, drawn in a 32 px logical square at the
// screen's pixel ratio.
#include "ui/glyphedit/glyphcursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <utility>

#include "ui/glyphedit/glypheditservices.h"

namespace vf {

namespace {

// Black ink over a white halo: filled shapes, or lines of aWidth.
void CursorInk(QPainter& p, const QPainterPath& aPath, bool aFilled, qreal aWidth = 1.5) {
  // No brush for the halo pass, or an open line would get its inside painted. The white pen is 2
  // wider than the ink: under a line of 1.5 it is 3.5 wide and shows 1 on either side.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, aWidth + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(aPath);
  if (aFilled) {
    // Without a pen the black fill keeps the exact outline, and the outer half of the white stroke
    // remains visible around it.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
  } else {
    p.setPen(QPen(Qt::black, aWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  p.drawPath(aPath);
}

// A white shape with a black edge (hollow marks).
void CursorHollow(QPainter& p, const QPainterPath& aPath) {
  // The pen and brush stay set afterwards, so callers that draw more detail choose their own.
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(aPath);
}

// The selection arrow, tip at the origin.
QPainterPath CursorArrowPath() {
  QPainterPath arrow;
  // Half a pixel in from the corner, so the white outline of width 1 is not cut off at the edge of
  // the square. The hot spot is (0, 0).
  arrow.moveTo(0.5, 0.5);
  arrow.lineTo(0.5, 16.5);
  arrow.lineTo(4.5, 12.5);
  arrow.lineTo(7.5, 19.0);
  arrow.lineTo(10.0, 18.0);
  arrow.lineTo(7.0, 11.5);
  arrow.lineTo(12.5, 11.5);
  arrow.closeSubpath();
  return arrow;
}

void CursorArrow(QPainter& p) {
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(Qt::black);
  p.drawPath(CursorArrowPath());
}

// A thin cross of the drawing tools, centred at (8, 8).
void CursorCrosshair(QPainter& p) {
  QPainterPath cross;
  // The arms meet at (8, 8), which has to agree with GlyphCursorHotSpot.
  cross.moveTo(8, 0.5);
  cross.lineTo(8, 15.5);
  cross.moveTo(0.5, 8);
  cross.lineTo(15.5, 8);
  CursorInk(p, cross, false, 1.0);
}

void CursorMagnifier(QPainter& p, bool aPlus) {
  QPainterPath lens;
  lens.addEllipse(QPointF(12, 12), 8, 8);
  CursorHollow(p, lens);
  p.setPen(QPen(Qt::white, 1));
  // The ring is a white halo just outside the black rim. It needs an empty brush, or it would
  // paint over that rim.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
  QPainterPath handle;
  handle.moveTo(18, 18);
  handle.lineTo(27, 27);
  CursorInk(p, handle, false, 4);
  QPainterPath sign;
  sign.moveTo(8, 12);
  sign.lineTo(16, 12);
  // The minus is drawn in both cases; the upright stroke turns it into a plus.
  if (aPlus) {
    sign.moveTo(12, 8);
    sign.lineTo(12, 16);
  }
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawPath(sign);
}

// Four arrows out of (16, 16).
void CursorMoveCross(QPainter& p) {
  QPainterPath cross;
  cross.moveTo(16, 4);
  cross.lineTo(16, 28);
  cross.moveTo(4, 16);
  cross.lineTo(28, 16);
  CursorInk(p, cross, false, 1.5);
  QPainterPath heads;
  const QPointF tips[4] = {{16, 1.5}, {16, 30.5}, {1.5, 16}, {30.5, 16}};
  for (int i = 0; i < 4; ++i) {
    const QPointF t = tips[i];
    // The first two tips point up and down, the last two left and right. One offset is the depth
    // of the head towards the centre, the other half its width: tip (16, 1.5) gets the base (12,
    // 6.5) to (20, 6.5), and tip (30.5, 16) the base (25.5, 12) to (25.5, 20).
    const qreal dx = i < 2 ? 4 : (i == 2 ? 5 : -5), dy = i < 2 ? (i == 0 ? 5 : -5) : 4;
    if (i < 2) {
      heads.moveTo(t);
      heads.lineTo(t.x() - dx, t.y() + dy);
      heads.lineTo(t.x() + dx, t.y() + dy);
    } else {
      heads.moveTo(t);
      heads.lineTo(t.x() + dx, t.y() - dy);
      heads.lineTo(t.x() + dx, t.y() + dy);
    }
    heads.closeSubpath();
  }
  CursorInk(p, heads, true);
}

// Draws aPaint in a frame whose origin is (aX, aY) and whose +y axis points
// down and right at 45 degrees: the tools held like a pen, tip at the origin.
template <class F>
void CursorPenFrame(QPainter& p, qreal aX, qreal aY, F aPaint) {
  p.save();
  // Moved first and rotated second, so the rotation turns about the tip. A point (0, 10) in the
  // frame lands about 7 right of and 7 below (aX, aY).
  p.translate(aX, aY);
  p.rotate(-45);
  aPaint();
  p.restore();
}

void CursorPlusBadge(QPainter& p, qreal aX, qreal aY) {
  QPainterPath plus;
  plus.moveTo(aX - 4, aY);
  plus.lineTo(aX + 4, aY);
  plus.moveTo(aX, aY - 4);
  plus.lineTo(aX, aY + 4);
  CursorInk(p, plus, false, 1.8);
}

// A code without a case draws nothing and leaves the pixmap transparent, so the cases have to
// cover what IsDrawnGlyphCursor accepts.
void PaintDrawnCursor(QPainter& p, int aCursor) {
  switch (aCursor) {
    case crQsZoomIn: CursorMagnifier(p, true); break;
    case crQsZoomOut: CursorMagnifier(p, false); break;
    case crQsSelectContour: {
      CursorArrow(p);
      QPainterPath blob;
      blob.moveTo(16, 27);
      blob.cubicTo(12, 20, 18, 13, 24, 16);
      blob.cubicTo(30, 19, 30, 28, 22, 28);
      blob.closeSubpath();
      CursorInk(p, blob, true);
      break;
    }
    case crQsSelectPoint: {
      CursorArrow(p);
      QPainterPath point;
      point.addRect(QRectF(17.5, 17.5, 8, 8));
      CursorHollow(p, point);
      break;
    }
    case crQsMoveContour: {
      CursorMoveCross(p);
      QPainterPath disc;
      // Drawn after the cross, so that it covers the place where the arms meet.
      disc.addEllipse(QPointF(16, 16), 4, 4);
      CursorInk(p, disc, true);
      break;
    }
    case crQsMovePoint: {
      CursorMoveCross(p);
      QPainterPath point;
      point.addRect(QRectF(12.5, 12.5, 7, 7));
      CursorHollow(p, point);
      break;
    }
    case crQsRotate: {
      QPainterPath arc;
      arc.arcMoveTo(QRectF(6, 6, 20, 20), 90);
      // Qt counts angles counter-clockwise from three o'clock. From the top, 270 degrees run over
      // the left and the bottom to (26, 16), where the arrowhead has its tip, and the upper right
      // quarter stays free for it.
      arc.arcTo(QRectF(6, 6, 20, 20), 90, 270);
      CursorInk(p, arc, false, 2);
      QPainterPath head;
      head.moveTo(26, 16);
      head.lineTo(21.5, 10);
      head.lineTo(30.5, 10);
      head.closeSubpath();
      CursorInk(p, head, true);
      QPainterPath centre;
      centre.moveTo(13, 16);
      centre.lineTo(19, 16);
      centre.moveTo(16, 13);
      centre.lineTo(16, 19);
      CursorInk(p, centre, false, 1);
      break;
    }
    case crQsAddContour: {
      CursorPenFrame(p, 2, 2, [&p] {
        QPainterPath nib;
        nib.moveTo(0, 0);
        nib.lineTo(-6, 11);
        nib.lineTo(-5, 16);
        nib.lineTo(5, 16);
        nib.lineTo(6, 11);
        nib.closeSubpath();
        nib.addRect(QRectF(-5, 18, 10, 6));
        CursorInk(p, nib, true);
        // The slit and the hole are white on the black nib, so they have to come after it.
        p.setPen(QPen(Qt::white, 1.2));
        p.drawLine(QPointF(0, 2), QPointF(0, 8));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 9.5), 1.5, 1.5);
      });
      // The pen frame has been restored by now, so the badge stands upright and its position is in
      // plain cursor coordinates.
      CursorPlusBadge(p, 25, 25);
      break;
    }
    case crQsGuidelineRotate: {
      QPainterPath line;
      line.moveTo(3, 29);
      line.lineTo(29, 3);
      // A solid white line lies under the dashed black one, so the gaps show white. The line
      // passes through (16, 16), the hot spot.
      p.setPen(QPen(Qt::white, 3));
      p.drawPath(line);
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawPath(line);
      QPainterPath arc;
      arc.arcMoveTo(QRectF(7, 7, 18, 18), 80);
      arc.arcTo(QRectF(7, 7, 18, 18), 80, 100);
      // The second arc lies opposite the first. Moving to its start keeps the path from joining
      // the two with a line.
      arc.arcMoveTo(QRectF(7, 7, 18, 18), 260);
      arc.arcTo(QRectF(7, 7, 18, 18), 260, 100);
      CursorInk(p, arc, false, 1.8);
      break;
    }
    case crQsDuplicate: {
      CursorArrow(p);
      QPainterPath box;
      box.addRect(QRectF(15.5, 17.5, 12, 12));
      CursorHollow(p, box);
      p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::FlatCap));
      // The plus is centred on (21.5, 23.5), the middle of the box.
      p.drawLine(QPointF(18, 23.5), QPointF(25, 23.5));
      p.drawLine(QPointF(21.5, 20), QPointF(21.5, 27));
      break;
    }
    case crQsFreehand: {
      CursorArrow(p);
      QPainterPath lasso;
      lasso.addEllipse(QRectF(13, 14, 17, 10));
      lasso.moveTo(17, 23);
      lasso.cubicTo(14, 27, 18, 30, 21, 29);
      CursorInk(p, lasso, false, 1.4);
      break;
    }
    case crQsMeasure: {
      CursorCrosshair(p);
      QPainterPath ruler;
      ruler.addRect(QRectF(13.5, 19.5, 17, 8));
      CursorHollow(p, ruler);
      p.setPen(QPen(Qt::black, 1));
      for (int i = 0; i < 5; ++i) {
        // Five ticks from 16 to 28.8 stay inside the ruler, which ends at 30.5. Those with an even
        // index are 5 long, the others 3.
        const qreal x = 16 + i * 3.2;
        p.drawLine(QPointF(x, 19.5), QPointF(x, i % 2 ? 22.5 : 24.5));
      }
      break;
    }
    case crQsKnife:
      CursorPenFrame(p, 2, 2, [&p] {
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(5, 6, 6, 12, 5, 17);
        blade.lineTo(-3, 17);
        blade.lineTo(-3, 5);
        blade.closeSubpath();
        CursorHollow(p, blade);
        QPainterPath handle;
        handle.addRoundedRect(QRectF(-4, 17, 10, 11), 2, 2);
        CursorInk(p, handle, true);
      });
      break;
    case crQsNewRectangle: {
      CursorCrosshair(p);
      QPainterPath rect;
      rect.addRect(QRectF(14.5, 16.5, 14, 11));
      CursorInk(p, rect, false, 1.4);
      break;
    }
    case crQsNewEllipse: {
      CursorCrosshair(p);
      QPainterPath ellipse;
      ellipse.addEllipse(QRectF(14.5, 16.5, 14, 11));
      CursorInk(p, ellipse, false, 1.4);
      break;
    }
    case crQsFreeDraw:
    case crQsFreeDrawBusy:
      CursorPenFrame(p, 2, 2, [&p] {
        QPainterPath tip;
        tip.moveTo(0, 0);
        tip.lineTo(-4, 8);
        tip.lineTo(4, 8);
        tip.closeSubpath();
        CursorInk(p, tip, true);
        QPainterPath body;
        body.addRect(QRectF(-4, 8, 8, 14));
        CursorHollow(p, body);
        QPainterPath end;
        end.addRect(QRectF(-4, 22, 8, 4));
        CursorInk(p, end, true);
      });
      // Both codes share the pencil; the busy one adds a wavy stroke beside it.
      if (aCursor == crQsFreeDrawBusy) {
        QPainterPath stroke;
        stroke.moveTo(14, 28);
        stroke.cubicTo(18, 22, 22, 32, 30, 24);
        CursorInk(p, stroke, false, 2.2);
      }
      break;
    case crQsPaintBucket: {
      // The bucket has its own angle and turning point, so it doesn't use CursorPenFrame. The
      // state is restored before the drop, which is drawn upright.
      p.save();
      p.translate(19, 14);
      p.rotate(-40);
      QPainterPath bucket;
      bucket.addRect(QRectF(-7, -6, 14, 13));
      CursorHollow(p, bucket);
      QPainterPath rim;
      rim.moveTo(-7, -6);
      rim.lineTo(7, -6);
      rim.moveTo(-5, -6);
      rim.cubicTo(-5, -14, 5, -14, 5, -6);
      CursorInk(p, rim, false, 1.4);
      p.restore();
      QPainterPath drop;
      drop.moveTo(6, 29);
      drop.cubicTo(2, 24, 3, 21, 6, 17);
      drop.cubicTo(9, 21, 10, 24, 6, 29);
      drop.closeSubpath();
      CursorInk(p, drop, true);
      break;
    }
    case crQsSegment: {
      CursorArrow(p);
      QPainterPath curve;
      curve.moveTo(13, 29);
      curve.cubicTo(15, 15, 25, 15, 30, 27);
      CursorInk(p, curve, false, 2);
      break;
    }
    default: break;
  }
}

// The glyph cursor: the arrow with a glyph box beside it.
void PaintGlyphBoxCursor(QPainter& p) {
  CursorArrow(p);
  const QRectF box(14.5, 14.5, 15, 15);
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::black, 1.0));
  p.drawRect(box);
  QPainterPath letter;
  letter.moveTo(17.5, 27.0);
  letter.lineTo(22.0, 17.0);
  letter.lineTo(26.5, 27.0);
  letter.moveTo(19.2, 23.5);
  letter.lineTo(24.8, 23.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.6));
  p.drawPath(letter);
}

}  // namespace

// A new drawn cursor outside this range has to be added here, or GlyphCursor answers with the
// plain arrow.
bool IsDrawnGlyphCursor(int aCursor) { return aCursor == crQsZoomIn || (aCursor >= 7 && aCursor <= 24); }

// The positions are in logical pixels and must follow the drawings above: lens centre, cross
// centre, pen tip or crosshair. The arrow cursors take the default corner.
QPoint GlyphCursorHotSpot(int aCursor) {
  switch (aCursor) {
    case crQsZoomIn:
    case crQsZoomOut: return {12, 12};
    case crQsMoveContour:
    case crQsMovePoint:
    case crQsRotate:
    case crQsGuidelineRotate: return {16, 16};
    case crQsAddContour:
    case crQsKnife:
    case crQsFreeDraw:
    case crQsFreeDrawBusy: return {2, 2};
    case crQsMeasure:
    case crQsNewRectangle:
    case crQsNewEllipse: return {8, 8};
    // One pixel above the lower tip of the drop at (6, 29).
    case crQsPaintBucket: return {6, 28};
    default: return {0, 0};
  }
}

QPixmap GlyphCursorPixmap(int aCursor, qreal aDevicePixelRatio) {
  if (!IsDrawnGlyphCursor(aCursor) && aCursor != crGlyph) return {};
  const qreal ratio = aDevicePixelRatio > 0 ? aDevicePixelRatio : 1;
  // Rounded up so that a fractional ratio loses no edge: 32 at 1.25 gives 40, at 1.1 it gives 36
  // instead of 35.2.
  const int side = static_cast<int>(std::ceil(kGlyphCursorSize * ratio));
  QPixmap pixmap(side, side);
  // Set before the painter is created, so the drawing code can keep to logical coordinates at any
  // ratio.
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, and the shapes cover just a part of it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (aCursor == crGlyph)
    PaintGlyphBoxCursor(painter);
  else
    PaintDrawnCursor(painter, aCursor);
  painter.end();
  return pixmap;
}

QCursor GlyphCursor(int aCursor, qreal aDevicePixelRatio) {
  // These negative codes map to system cursors and bypass the cache.
  switch (aCursor) {
    case -6: return QCursor(Qt::SizeBDiagCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -8: return QCursor(Qt::SizeFDiagCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -14: return QCursor(Qt::SplitHCursor);
    case -15: return QCursor(Qt::SplitVCursor);
    case -21: return QCursor(Qt::PointingHandCursor);
    case -22: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  if (!IsDrawnGlyphCursor(aCursor) && aCursor != crGlyph) return QCursor(Qt::ArrowCursor);
  // Resolved before the key is built, so a call without a ratio shares its entry with one that
  // names the same ratio.
  if (aDevicePixelRatio <= 0) aDevicePixelRatio = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
  // Drawn cursors are kept until the program ends. The map has no lock, so calls belong on the GUI
  // thread, as QPixmap itself requires.
  static std::map<std::pair<int, int>, QCursor> made;
  // The ratio is stored in whole hundredths, 1.25 as 125, so tiny floating-point differences don't
  // make a second copy.
  const std::pair<int, int> key{aCursor, static_cast<int>(std::lround(aDevicePixelRatio * 100))};
  auto found = made.find(key);
  if (found == made.end()) {
    const QPoint hot = GlyphCursorHotSpot(aCursor);
    found = made.emplace(key, QCursor(GlyphCursorPixmap(aCursor, aDevicePixelRatio), hot.x(), hot.y())).first;
  }
  return found->second;
}

}  // namespace vf
