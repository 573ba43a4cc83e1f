/*
 * Combo boxes whose popup gets its minimum width once Qt has opened it, and a panel that keeps a
 * size grip in its corner. Both combos run the base class handler first and then share the two
 * helpers below, so they differ only in how DropDownWidth computes the width.
 */
#include "ui/glyphedit/panelcontrols.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace vf {

namespace {

// After the default focus handling selected the text, the selection is
// taken away again once the focus change is through.
void DeselectComboTextLater(QComboBox& aCombo) {
  if (!aCombo.isEditable()) return;
  // The zero timer fires when control is back in the event loop; with the combo as context object,
  // the call is dropped if the combo is destroyed before that.
  QTimer::singleShot(0, &aCombo, [&aCombo] {
    if (QLineEdit* edit = aCombo.lineEdit()) {
      edit->deselect();
      edit->setCursorPosition(0);
    }
  });
}

void WidenComboPopup(QComboBox& aCombo, int aWidth) {
  if (aWidth > 0) aCombo.view()->window()->setMinimumWidth(aWidth);
}

}  // namespace

TComboBoxAdv::TComboBoxAdv(QWidget* aParent) : QComboBox(aParent) {}

int TComboBoxAdv::DropDownWidth() const {
  if (fDroppedWidth < 1) return 0;
  return fDroppedWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TComboBoxAdv::showPopup() {
  QComboBox::showPopup();
  WidenComboPopup(*this, DropDownWidth());
}

void TComboBoxAdv::focusInEvent(QFocusEvent* aEvent) {
  QComboBox::focusInEvent(aEvent);
  DeselectComboTextLater(*this);
}

TSpTBXComboBoxEx::TSpTBXComboBoxEx(QWidget* aParent) : QComboBox(aParent) {}

// A dropped width of 200 at 144 PPI gives 200 * 144 / 96 = 300 pixels; a box 320 wide still gets
// 320.
int TSpTBXComboBoxEx::DropDownWidth() const { return std::max(fDroppedWidth * fPPI / 96, width()); }

void TSpTBXComboBoxEx::showPopup() {
  QComboBox::showPopup();
  WidenComboPopup(*this, DropDownWidth());
}

void TSpTBXComboBoxEx::focusInEvent(QFocusEvent* aEvent) {
  QComboBox::focusInEvent(aEvent);
  DeselectComboTextLater(*this);
}

TSizeGripPanel::TSizeGripPanel(QWidget* aParent) : QWidget(aParent), fGrip(new QSizeGrip(this)) {
  fGrip->resize(fGrip->sizeHint());
}

void TSizeGripPanel::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  fGrip->move(width() - fGrip->width(), height() - fGrip->height());
  fGrip->raise();
  update();
}

}  // namespace vf
