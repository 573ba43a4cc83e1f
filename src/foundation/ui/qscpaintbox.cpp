/*
 * Turns a widget's Qt events into calls of optional handler functions. Keys pass through event()
 * first, which claims the special ones before shortcuts and focus navigation can use them, and
 * then reach keyPressEvent. An event without a handler is dropped, except that wheel turns and
 * unclaimed key presses go on to QWidget.
 */
#include "foundation/ui/qscpaintbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace vf {

TQscPaintBox::TQscPaintBox(QWidget* aParent) : QWidget(aParent), fColor(palette().color(QPalette::Window)) {
  setFocusPolicy(Qt::StrongFocus);
  // The painter covers every pixel: nothing is erased before it paints.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  // Moves are reported even with no button held.
  setMouseTracking(true);
}

bool TQscPaintBox::WantsSpecialKey(int aKey) {
  switch (aKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
  }
}

bool TQscPaintBox::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::ShortcutOverride) {
    // Claimed before any shortcut or default button sees the key.
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (WantsSpecialKey(key->key())) {
      // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which then
      // reaches keyPressEvent.
      key->accept();
      return true;
    }
  } else if (aEvent->type() == QEvent::KeyPress) {
    // Tab would otherwise move the focus before the key handler sees it.
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(aEvent);
}

void TQscPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  // Only prepares the painter; without an OnPaint handler nothing is drawn.
  painter.setBrush(fColor);
  if (OnPaint) OnPaint(*this, painter);
}

void TQscPaintBox::keyPressEvent(QKeyEvent* aEvent) {
  if (OnKeyDown) OnKeyDown(*this, *aEvent);
  // Printable text only: "a" reaches both handlers, while Return, whose text is a control
  // character, reaches OnKeyDown alone.
  if (OnKeyPress && !aEvent->text().isEmpty() && aEvent->text().at(0).isPrint()) OnKeyPress(*this, aEvent->text());
  // The claimed keys stop here, so no dialog acts on them.
  if (WantsSpecialKey(aEvent->key()) || OnKeyDown || OnKeyPress)
    aEvent->accept();
  else
    QWidget::keyPressEvent(aEvent);
}

void TQscPaintBox::keyReleaseEvent(QKeyEvent* aEvent) {
  if (OnKeyUp) OnKeyUp(*this, *aEvent);
  aEvent->accept();
}

void TQscPaintBox::mousePressEvent(QMouseEvent* aEvent) {
  // Focus is requested before OnMouseDown runs, so the handler can count on it for the keys that
  // follow.
  if (!hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
  if (OnMouseDown) OnMouseDown(*this, *aEvent);
}

void TQscPaintBox::mouseMoveEvent(QMouseEvent* aEvent) {
  if (OnMouseMove) OnMouseMove(*this, *aEvent);
}

void TQscPaintBox::mouseReleaseEvent(QMouseEvent* aEvent) {
  if (OnMouseUp) OnMouseUp(*this, *aEvent);
}

void TQscPaintBox::mouseDoubleClickEvent(QMouseEvent* aEvent) {
  if (OnDblClick) OnDblClick(*this, *aEvent);
}

void TQscPaintBox::wheelEvent(QWheelEvent* aEvent) {
  // Unhandled turns go to the base class, so a scrolling parent can still use them.
  if (OnMouseWheel)
    OnMouseWheel(*this, *aEvent);
  else
    QWidget::wheelEvent(aEvent);
}

void TQscPaintBox::focusInEvent(QFocusEvent* aEvent) {
  QWidget::focusInEvent(aEvent);
  if (OnEnter) OnEnter(*this);
}

void TQscPaintBox::focusOutEvent(QFocusEvent* aEvent) {
  QWidget::focusOutEvent(aEvent);
  if (OnExit) OnExit(*this);
}

}  // namespace vf
