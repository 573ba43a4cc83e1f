// Small helpers of the windows and dialogs: text drawn into a rectangle for
// owner-drawn cells, whether a screen point lies on a control (for sending
// the mouse wheel to the control under the cursor), scroll-bar setup with its
// position clamp, paths shortened to fit a width, and the tabs of a page
// control shown or hidden together (wizards hide them), and the buttons at
// the foot of a dialog.
#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>

class QFontMetrics;
class QHBoxLayout;
class QPainter;
class QPoint;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace vf {

// Draws aText into aRect with the Qt::AlignmentFlag and Qt::TextFlag bits of
// aFlags, clipped to the rectangle.
void DrawTextInRect(QPainter& aPainter, const QString& aText, int aFlags, const QRect& aRect);

// Whether the screen point lies inside the control's client rectangle.
bool IsScreenPointInControl(const QWidget& aControl, const QPoint& aScreenPoint);

// A position limited to aMin .. aMax - aPageSize + 1: the positions from which
// a page of aPageSize still fits the range (a page size below 1 counts as 1;
// a page larger than the range leaves aMin).
int ClampScrollPosition(int aMin, int aMax, int aPageSize, int aPosition);
// The same with the bar's own range and page.
int ClampScrollPosition(const QScrollBar& aBar, int aPosition);

// Sets up a scroll bar whose range is aMin .. aMax with a page of aPageSize
// positions (0: no page): a maximum below the minimum becomes the minimum, the
// page is limited to the range, the small change becomes the bar's single
// step and the page (or, without a page, the larger of the two changes) its
// page step, and the bar's position is clamped to the new range. The range
// 0 .. 1 shows the bar disabled with nothing to scroll and position 0.
void SetupScrollBar(QScrollBar& aBar, int aMin, int aMax, int aLargeChange, int aSmallChange, int aPageSize);

// Shows or hides the tab of every page and the tab bar with them; the
// current page stays current, and hidden pages can still be made current in
// code.
void SetAllTabsVisible(QTabWidget& aPageControl, bool aVisible);

// aPath with its first folders replaced by ".../" until the text is at most
// aWidth wide as aTextWidth measures it; at the end just the file name,
// however wide it is.
std::string ShortenPath(const std::function<int(const std::string&)>& aTextWidth, int aWidth,
                        const std::string& aPath);
// Measured in the font of aMetrics.
QString ShortenPath(const QFontMetrics& aMetrics, int aWidth, const QString& aPath);

// A dialog button named aName (its object name); the default button with
// aDefault.
QPushButton* CreateDialogButton(QWidget* aParent, const QString& aCaption, const char* aName, bool aDefault = false);
// The row of buttons at the foot of a dialog, to the right.
QHBoxLayout* DialogButtonRow(std::initializer_list<QPushButton*> aButtons);

}  // namespace vf
