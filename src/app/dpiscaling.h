// Handing the right image lists to the controls of a window for its
// resolution, and small helpers for resolution-dependent sizes and spin edits.
//
// A window's scale percentage is its resolution in device pixels per inch
// × 100 / 96 (logical resolution × device pixel ratio). Image lists are in
// device pixels: a control shows a list of n pixels at the logical icon size
// n / device pixel ratio. Menus draw at the style's small icon size, which at
// every ratio is the menu list's size in device pixels.
#pragma once

class QDoubleSpinBox;
class QFont;
class QMainWindow;
class QWidget;
class QWidgetAction;

namespace vf {

class TImageList;

int ScalePercent(int aPixelsPerInch);
int ScalePercentOf(const QWidget* aControl);

// Gives the controls of aControl's window that show icons the list sizes:
// buttons, tab bars and item views the menu list; toolbars the toolbar list,
// or the menu list when their "tag" property is 1.
void ApplyImageListsToForm(QWidget* aControl, const TImageList& aMenuList, const TImageList& aToolbarList);
// The window's buttons that show icons take aList's size.
void SetFormButtonImages(QWidget* aForm, const TImageList& aList);
// The lists for aControl's resolution, and the message font at it.
void ReinitDPIAwareness(QWidget* aControl, QFont& aFont);
// Enables every action shown directly on the window's toolbars.
void EnableAllToolbarItems(QMainWindow* aMainWindow);

// The edit's text as a number in the user's locale (its value when the text
// is none); assigned to the edit unless above a non-zero maximum or below a
// non-zero minimum. Returns the number read in any case.
double GetSpinEditFloatValue(QDoubleSpinBox* aEdit);
// The same for a spin edit placed on a toolbar; 0 when the item holds none.
double GetSpinEditItemFloatValue(QWidgetAction* aItem);

// A splitter pane's size for the wanted one: at most the maximum, and below
// the minimum 0 (under half the minimum) or the minimum. Minimum and maximum
// are at 96 pixels per inch and scale with aPixelsPerInch.
int ClampSplitterSize(int aPixelsPerInch, int aWanted, int aMinimum, int aMaximum);

}  // namespace vf
