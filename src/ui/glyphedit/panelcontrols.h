// Small controls the tool panels and dialogs share: combo boxes whose list
// can drop down wider than the box and that leave their text unselected when
// they take the focus, and a panel with a resize grip in its corner.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <cstdint>

class QSizeGrip;

namespace vf {

// The search box's combo: a DroppedWidth of at least 1 makes the list that
// wide plus a vertical scroll bar; 0 keeps the usual width.
class TComboBoxAdv : public QComboBox {
  Q_OBJECT
public:
  explicit TComboBoxAdv(QWidget* aParent = nullptr);
  int32_t DroppedWidth() const { return fDroppedWidth; }
  void SetDroppedWidth(int32_t aWidth) { fDroppedWidth = aWidth; }
  // The width the list drops down with (0: the usual one).
  int DropDownWidth() const;
  void showPopup() override;

protected:
  void focusInEvent(QFocusEvent* aEvent) override;

private:
  int32_t fDroppedWidth = 0;
};

// The toolbar combos (vendor, preview text, zoom): DroppedWidth is given at
// 96 PPI and scaled to the control's PPI, but the list is never narrower
// than the box.
class TSpTBXComboBoxEx : public QComboBox {
  Q_OBJECT
public:
  explicit TSpTBXComboBoxEx(QWidget* aParent = nullptr);
  int32_t DroppedWidth() const { return fDroppedWidth; }
  void SetDroppedWidth(int32_t aWidth) { fDroppedWidth = aWidth; }
  // The pixels per inch the control's form is laid out for.
  int CurrentPPI() const { return fPPI; }
  void SetCurrentPPI(int aPPI) { fPPI = aPPI > 0 ? aPPI : 96; }
  int DropDownWidth() const;
  void showPopup() override;

protected:
  void focusInEvent(QFocusEvent* aEvent) override;

private:
  int32_t fDroppedWidth = 0;
  int fPPI = 96;
};

// A panel with a grip in its bottom-right corner that resizes the window.
class TSizeGripPanel : public QWidget {
  Q_OBJECT
public:
  explicit TSizeGripPanel(QWidget* aParent = nullptr);
  QSizeGrip* Grip() const { return fGrip; }

protected:
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  QSizeGrip* fGrip;
};

}  // namespace vf
