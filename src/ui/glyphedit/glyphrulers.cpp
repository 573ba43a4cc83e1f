/*
 * Paints the rulers along the edges of a glyph canvas and turns a drag that starts on one of them
 * into a new guideline. Marks works out label and tick positions from the canvas's zoom and
 * visible range through RulerSpacing, and paintEvent draws them with the advance band and the
 * mouse marker. Press, move and release take fDragState from dsNone through dsStart to dsStarted,
 * and FinishDrag offers the outline's points for snapping before the canvas receives the
 * guideline. Zoom and range are read from the canvas at each paint, so a change of view shows once
 * the ruler is repainted.
 */
#include "ui/glyphedit/glyphrulers.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ui/glyphedit/glypheditcommon.h"

namespace vf {

namespace {

int RulerRound(double aValue) { return static_cast<int>(std::lrint(aValue)); }  // half to even

}  // namespace

// Divides the wanted step, aBase / aZoom, by ten until it is below s(10), gathers the powers of
// ten in v, then raises the rest to the next round value. At 96 PPI a base of 40 at zoom 1 gives
// 40, reduced to 4 with v = 10; 4 is above 2.5, so the result is 5 * 10 = 50. aZoom must not be
// zero: an infinite step would never leave the loop.
double RulerSpacing(double aBase, double aZoom, int aPPI) {
  // Whole numbers in and out, truncated: at 120 PPI s(5) is 6. The 2.5 step cannot go through it
  // and is worked out in floating point below.
  const auto s = [aPPI](int aValue) { return aValue * aPPI / 96; };
  double step = aBase / aZoom;
  double v = 1;
  while (s(10) <= step) {
    step /= 10;
    v *= 10;
  }
  double base;
  // Needs a PPI above 96: at 192 the loop stops below s(10) = 20, so a step of 15 can be left
  // here.
  if (step > 10)
    base = s(20);
  else if (step > 5)
    base = s(10);
  else if (step > 2.5)
    base = s(5);
  else if (step > 2)
    base = aPPI * 2.5 / 96;
  else if (step > 1)
    base = s(2);
  else
    base = s(1);
  return std::max(10.0, v * base);
}

TGlyphRuler::TGlyphRuler(bool aHorizontal, IGlyphRulerCanvas& aCanvas, QWidget* aParent)
    : QWidget(aParent), fHorizontal(aHorizontal), fCanvas(aCanvas), fDragData(std::make_unique<TDragData>()) {
  setObjectName(aHorizontal ? QStringLiteral("ImageGridWidth") : QStringLiteral("ImageGridHeight"));
  if (aHorizontal)
    setFixedHeight(kThickness);
  else
    setFixedWidth(kThickness);
  // Without tracking, Qt sends move events only while a button is held.
  setMouseTracking(false);
}

// Defined here because the header only forward-declares TDragData, and deleting it through the
// unique_ptr needs the full type.
TGlyphRuler::~TGlyphRuler() = default;

TRulerMarks TGlyphRuler::Marks() const {
  TRulerMarks marks;
  const double zoom = fCanvas.Zoom();
  // Written as a negation so that a NaN zoom is turned away as well as zero and negative ones.
  if (!(zoom > 0)) return marks;
  marks.Spacing = RulerSpacing(fHorizontal ? kHorizontalBase : kVerticalBase, zoom, fPPI);
  const QSize canvas = fCanvas.CanvasSize();
  // Tenths of a unit, so that the divisions below are done in integers. They truncate towards
  // zero, and the extra steps at both ends make up for that: with a spacing of 50, an edge at -120
  // gives -1200 / 500 = -2, widened to -4.
  const int64_t unit = std::llround(marks.Spacing * 10);
  const auto position = [this](double aUnits) {
    return RulerRound(fHorizontal ? fCanvas.UnitsToCanvasX(aUnits) : fCanvas.UnitsToCanvasY(aUnits));
  };
  int64_t first, last;
  if (fHorizontal) {
    first = std::llround(fCanvas.CanvasToUnitsX(30) * 10) / unit - 2;
    last = std::llround(fCanvas.CanvasToUnitsX(canvas.width() - 30) * 10) / unit + 1;
  } else {
    // Canvas y runs against font y, so the lowest value is found at the bottom edge.
    first = std::llround(fCanvas.CanvasToUnitsY(canvas.height() - 30) * 10) / unit - 2;
    last = std::llround(fCanvas.CanvasToUnitsY(30) * 10) / unit + 1;
  }
  for (int64_t k = first; k <= last; ++k) {
    const int p = position(k * marks.Spacing);
    // The neighbour further along in pixels: the next higher value on the top ruler, the next
    // lower one on the left ruler.
    const int p2 = position((fHorizontal ? k + 1 : k - 1) * marks.Spacing);
    const bool labelled = fHorizontal ? Scaled(30) < p && p < canvas.width() - Scaled(50)
                                      : Scaled(30) < p && p < canvas.height() - Scaled(30);
    if (labelled) marks.Labels.push_back({p, std::to_string(std::llround(k * marks.Spacing))});
    // The first of each ten ticks falls on the label position, and paintEvent relies on this
    // grouping. Each tick is rounded from p by itself, so errors do not add up: 45 pixels give
    // offsets 0, 4, 9, 14.
    for (int r = 0; r < 10; ++r) marks.Ticks.push_back(p + RulerRound(r * (p2 - p) / 10.0));
  }
  return marks;
}

void TGlyphRuler::UpdateRulerMarker(const QPoint& aCanvasPoint) {
  fMarker = aCanvasPoint;
  update();
}

void TGlyphRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Button));
  double left = 0, right = 0;
  if (fHorizontal && fCanvas.AdvanceBand(left, right)) {
    const int x1 = RulerRound(fCanvas.UnitsToCanvasX(left)), x2 = RulerRound(fCanvas.UnitsToCanvasX(right));
    // The face tinted towards the highlight keeps the labels readable in
    // light and dark looks.
    const QColor face = colours.color(QPalette::Button), tint = colours.color(QPalette::Highlight);
    const QColor band((face.red() * 3 + tint.red()) / 4, (face.green() * 3 + tint.green()) / 4,
                      (face.blue() * 3 + tint.blue()) / 4);
    // The corner form of QRect includes both corners, hence the - 1 on x2 and on the height.
    painter.fillRect(QRect(QPoint(x1, 0), QPoint(x2 - 1, height() - 1)), band);
  }
  const QColor text = colours.color(QPalette::ButtonText);
  painter.setPen(text);
  const int w = width(), h = height();
  if (fHorizontal)
    painter.drawLine(0, h - 1, w, h - 1);
  else
    painter.drawLine(w - 1, 0, w - 1, h - 1);
  QFont font = this->font();
  font.setPixelSize(Scaled(9));
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const TRulerMarks marks = Marks();
  for (const TRulerLabel& label : marks.Labels) {
    const QString caption = QString::fromStdString(label.Text);
    if (fHorizontal) {
      painter.drawText(QRect(QPoint(label.Position - metrics.horizontalAdvance(caption) / 2, 0),
                             QPoint(w, h - Scaled(7))),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    } else {
      const int n = static_cast<int>(caption.size());
      for (int i = 0; i < n; ++i) {
        const QString c = caption.mid(i, 1);
        // Stacks the digits around the label position at 0.8 of the line height: three digits with
        // a height of 10 start at offsets -12, -4 and 4, plus 1. The ascent is added when drawing
        // because drawText takes a baseline.
        const int y = RulerRound(metrics.height() * (i - n / 2.0) * 0.8 + label.Position + 1);
        painter.drawText(Scaled(6) - metrics.horizontalAdvance(c) / 2, y + metrics.ascent(), c);
      }
    }
  }
  for (size_t i = 0; i < marks.Ticks.size(); ++i) {
    const int r = static_cast<int>(i % 10);
    const int length = r == 0 ? Scaled(7) : r == 5 ? Scaled(6) : Scaled(4);
    const int p = marks.Ticks[i];
    painter.setPen(text);
    if (fHorizontal)
      painter.drawLine(p, h, p, h - length);
    else
      painter.drawLine(w, p, w - length, p);
    painter.setPen(QColor(192, 192, 192));
    if (fHorizontal)
      painter.drawLine(p + 1, h + 1, p + 1, h - length);
    else
      painter.drawLine(w + 1, p + 1, w - length + 1, p + 1);
  }
  if (fHorizontal) {
    painter.setPen(text);
    painter.drawText(w - 10 - metrics.horizontalAdvance(QStringLiteral("units")), metrics.ascent(),
                     QStringLiteral("units"));
  }
  const QSize canvas = fCanvas.CanvasSize();
  painter.setPen(QPen(colours.color(QPalette::WindowText), 1, Qt::DotLine));
  if (fHorizontal && fMarker.x() >= 0 && fMarker.x() <= canvas.width())
    painter.drawLine(fMarker.x(), 0, fMarker.x(), h);
  if (!fHorizontal && fMarker.y() >= 0 && fMarker.y() <= canvas.height())
    painter.drawLine(0, fMarker.y(), w, fMarker.y());
}

TCoordinatePoint TGlyphRuler::CanvasToUnits(const QPoint& aCanvasPoint) const {
  return {fCanvas.CanvasToUnitsX(aCanvasPoint.x()), fCanvas.CanvasToUnitsY(aCanvasPoint.y())};
}

void TGlyphRuler::mousePressEvent(QMouseEvent* aEvent) {
  if (aEvent->button() != Qt::LeftButton || !fCanvas.GuidelinesShown()) return;
  fDragState = TDragState::dsStart;
  fFirstPoint = fLastPoint = fCanvas.RulerToCanvas(*this, aEvent->position().toPoint());
  fDragData->StartFrom(CanvasToUnits(fFirstPoint));
}

void TGlyphRuler::mouseMoveEvent(QMouseEvent* aEvent) {
  if (fDragState == TDragState::dsNone) return;
  fLastPoint = fCanvas.RulerToCanvas(*this, aEvent->position().toPoint());
  fDragData->MoveTo(CanvasToUnits(fLastPoint));
  const QPoint d = fLastPoint - fFirstPoint;
  const int threshold = Scaled(3);
  // Squared lengths avoid a root: at 96 PPI a move of (2, 2) gives 8 < 9 and is still a click, (3,
  // 0) starts the drag. Moving back does not undo it.
  if (fDragState == TDragState::dsStart && d.x() * d.x() + d.y() * d.y() >= threshold * threshold)
    fDragState = TDragState::dsStarted;
  if (fDragState == TDragState::dsStarted) fCanvas.RepaintCanvas();
}

void TGlyphRuler::mouseReleaseEvent(QMouseEvent* aEvent) {
  if (fDragState == TDragState::dsStarted) {
    fLastPoint = fCanvas.RulerToCanvas(*this, aEvent->position().toPoint());
    FinishDrag(fLastPoint, aEvent->modifiers().testFlag(Qt::ShiftModifier));
  }
  fDragState = TDragState::dsNone;
}

void TGlyphRuler::FinishDrag(const QPoint& aCanvasPoint, bool aShift) {
  const TCoordinatePoint end = CanvasToUnits(aCanvasPoint);
  fDragData->MoveTo(end);
  const QSize canvas = fCanvas.CanvasSize();
  // Only the axis across the ruler counts; a drag let go back on the ruler adds no guideline.
  const bool overCanvas = fHorizontal ? aCanvasPoint.y() >= 0 && aCanvasPoint.y() <= canvas.height() - 1
                                      : aCanvasPoint.x() >= 0 && aCanvasPoint.x() <= canvas.width() - 1;
  if (!overCanvas) return;
  const TCoordinatePoint rounded(std::round(end.X), std::round(end.Y));
  fDragData->MoveTo(rounded);
  fDragData->InitSnapDistance(fCanvas.SnapDistance());
  const double zoom = fCanvas.Zoom();
  for (const TCoordinatePoint& p : fCanvas.OnCurvePoints()) {
    // Each on-curve point is offered as a candidate that changes only the guideline's own
    // coordinate. The distance is multiplied by the zoom because the snap threshold is in pixels:
    // 4 units at zoom 0.5 count as 2 pixels.
    if (fHorizontal)
      fDragData->SnapPoint({rounded.X, std::round(p.Y)}, std::abs(rounded.Y - std::round(p.Y)) * zoom, p);
    else
      fDragData->SnapPoint({std::round(p.X), rounded.Y}, std::abs(rounded.X - std::round(p.X)) * zoom, p);
  }
  fDragData->CalculateBestEndPoint(aShift);
  const TCoordinatePoint& result = fDragData->PointEndUnits();
  fCanvas.AddGuideline(fHorizontal, fHorizontal ? result.Y : result.X);
  fCanvas.RepaintCanvas();
}

}  // namespace vf
