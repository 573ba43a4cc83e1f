// TQscPaintBox: a focusable canvas that takes the keyboard, holds child
// controls, never erases its background and leaves all drawing to its OnPaint
// handler (the glyph editor's painter covers every pixel). Tab, Return,
// Escape and the arrow keys reach its key handlers instead of moving the
// focus or closing a dialog; a click focuses it first.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

namespace vf {

class TQscPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TQscPaintBox(QWidget* aParent = nullptr);

  QColor Color() const { return fColor; }
  void SetColor(const QColor& aColor) { fColor = aColor; }
  // The keys the control claims from focus navigation and dialogs.
  static bool WantsSpecialKey(int aKey);

  // The painter's font is the control's and its brush the control's colour.
  std::function<void(TQscPaintBox& aSender, QPainter& aPainter)> OnPaint;
  std::function<void(TQscPaintBox& aSender, QKeyEvent& aEvent)> OnKeyDown;
  std::function<void(TQscPaintBox& aSender, QKeyEvent& aEvent)> OnKeyUp;
  // The character text of a key press, when it has one.
  std::function<void(TQscPaintBox& aSender, const QString& aText)> OnKeyPress;
  std::function<void(TQscPaintBox& aSender, QMouseEvent& aEvent)> OnMouseDown;
  std::function<void(TQscPaintBox& aSender, QMouseEvent& aEvent)> OnMouseMove;
  std::function<void(TQscPaintBox& aSender, QMouseEvent& aEvent)> OnMouseUp;
  std::function<void(TQscPaintBox& aSender, QMouseEvent& aEvent)> OnDblClick;
  std::function<void(TQscPaintBox& aSender, QWheelEvent& aEvent)> OnMouseWheel;
  std::function<void(TQscPaintBox& aSender)> OnEnter;
  std::function<void(TQscPaintBox& aSender)> OnExit;

protected:
  bool event(QEvent* aEvent) override;
  void paintEvent(QPaintEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;
  void keyReleaseEvent(QKeyEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  void wheelEvent(QWheelEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;
  void focusOutEvent(QFocusEvent* aEvent) override;

private:
  QColor fColor;
};

}  // namespace vf
