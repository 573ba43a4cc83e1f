// The program's colour drop-down button: a tool button whose icon carries a
// bar in the current colour below its image; the drop-down offers the colour
// choices of whoever fills its menu.
#pragma once

#include <QColor>
#include <QIcon>
#include <QToolButton>

namespace vf {

class TSpTBXColorButton : public QToolButton {
  Q_OBJECT
public:
  explicit TSpTBXColorButton(QWidget* aParent = nullptr);

  // The current colour; an invalid colour shows no bar.
  void SetColorActive(const QColor& aColor);
  QColor ColorActive() const { return fColorActive; }
  // The image drawn above the colour bar.
  void SetBaseIcon(const QIcon& aIcon);

signals:
  void ColorActiveChanged(const QColor& aColor);

private:
  void RebuildIcon();

  QColor fColorActive;
  QIcon fBaseIcon;
};

}  // namespace vf
