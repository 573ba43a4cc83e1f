/*
 * Sizes icons, the message font and panes for the resolution a widget is shown at.
 * ReinitDPIAwareness turns that resolution into a percentage, fetches the menu and toolbar lists
 * for it and passes them to ApplyImageListsToForm, which walks the window and converts the list
 * sizes to logical units per control. The spin edit and splitter helpers stand apart from that
 * path.
 */
#include "app/dpiscaling.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QMainWindow>
#include <QTabBar>
#include <QToolBar>
#include <QWidgetAction>

#include <cmath>

#include "app/imagelists.h"
#include "foundation/colorhelpers.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

QSize LogicalSize(const TImageList& aList, const QWidget* aWidget) {
  // A 32-pixel list at a device pixel ratio of 2 gives 16 logical pixels.
  const int n = static_cast<int>(std::lround(aList.Size() / aWidget->devicePixelRatioF()));
  return {n, n};
}

bool ShowsIcon(const QTabBar* aTabs) {
  for (int k = 0; k < aTabs->count(); ++k)
    if (!aTabs->tabIcon(k).isNull()) return true;
  return false;
}

bool OnToolBar(const QWidget* aWidget) { return qobject_cast<const QToolBar*>(aWidget->parentWidget()) != nullptr; }

}  // namespace

int ScalePercent(int aPixelsPerInch) { return MulDiv(aPixelsPerInch, 100, 96); }

int ScalePercentOf(const QWidget* aControl) {
  // A logical 96 at a ratio of 1.5 is 144 device pixels per inch, hence 150 percent.
  const double ppi = aControl->logicalDpiX() * aControl->devicePixelRatioF();
  return ScalePercent(static_cast<int>(std::lround(ppi)));
}

void ApplyImageListsToForm(QWidget* aControl, const TImageList& aMenuList, const TImageList& aToolbarList) {
  QWidget* form = aControl ? aControl->window() : nullptr;
  if (!form) return;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (w->window() != form) continue;  // another window's controls
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
      const bool menuSized = bar->property("tag").toInt() == 1;
      bar->setIconSize(LogicalSize(menuSized ? aMenuList : aToolbarList, bar));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // Buttons placed directly on a toolbar are left alone: they follow the bar's icon size,
      // which may come from the other list.
      if (!button->icon().isNull() && !OnToolBar(button)) button->setIconSize(LogicalSize(aMenuList, button));
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      if (ShowsIcon(tabs)) tabs->setIconSize(LogicalSize(aMenuList, tabs));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      // An invalid size means none was set, and such a view keeps the style's default.
      if (view->iconSize().isValid()) view->setIconSize(LogicalSize(aMenuList, view));
    }
  }
}

void SetFormButtonImages(QWidget* aForm, const TImageList& aList) {
  if (!aForm) return;
  for (QAbstractButton* b : aForm->findChildren<QAbstractButton*>())
    if (b->window() == aForm->window() && !b->icon().isNull() && !OnToolBar(b)) b->setIconSize(LogicalSize(aList, b));
}

void ReinitDPIAwareness(QWidget* aControl, QFont& aFont) {
  if (!aControl) return;
  const int scale = ScalePercentOf(aControl);
  ApplyImageListsToForm(aControl, dm().GetScaledIcons(scale, true), dm().GetScaledIcons(scale, false));
  ApplySystemMessageFont(aFont, aControl->logicalDpiX());  // Qt applies the device pixel ratio itself
}

void EnableAllToolbarItems(QMainWindow* aMainWindow) {
  if (!aMainWindow) return;
  for (QToolBar* bar : aMainWindow->findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) a->setEnabled(true);
}

double GetSpinEditFloatValue(QDoubleSpinBox* aEdit) {
  if (!aEdit) return 0;
  bool ok = false;
  QString text = aEdit->text();  // with prefix and suffix
  if (!aEdit->prefix().isEmpty() && text.startsWith(aEdit->prefix())) text.remove(0, aEdit->prefix().size());
  if (!aEdit->suffix().isEmpty() && text.endsWith(aEdit->suffix())) text.chop(aEdit->suffix().size());
  double value = aEdit->locale().toDouble(text.trimmed(), &ok);
  if (!ok) value = aEdit->value();
  const double lo = aEdit->minimum(), hi = aEdit->maximum();
  // A limit of 0 counts as no limit. With a range of 0 to 100, -5 passes this test, setValue
  // bounds it to 0 and the caller still gets -5.
  if (!(hi != 0 && value > hi) && !(lo != 0 && value < lo)) aEdit->setValue(value);
  return value;
}

double GetSpinEditItemFloatValue(QWidgetAction* aItem) {
  auto* edit = aItem ? qobject_cast<QDoubleSpinBox*>(aItem->defaultWidget()) : nullptr;
  return edit ? GetSpinEditFloatValue(edit) : 0;
}

int ClampSplitterSize(int aPixelsPerInch, int aWanted, int aMinimum, int aMaximum) {
  const int minimum = MulDiv(aMinimum, aPixelsPerInch, 96);
  const int maximum = MulDiv(aMaximum, aPixelsPerInch, 96);
  // With limits of 100 and 300 at 144 pixels per inch the bounds are 150 and 450: a wanted 500
  // becomes 450, 80 becomes 150 and 70 becomes 0.
  int size = std::min(aWanted, maximum);
  if (size < minimum) return size < minimum / 2.0 ? 0 : minimum;
  return size;
}

}  // namespace vf
