// Building blocks the pages of the font properties frame share: the list
// page layout, toolbars, list rows and the selection sync between a list
// and the model's selected flags.
#pragma once

#include <QStringList>
#include <QTreeWidget>

#include <functional>

#include "fontdata/fontdatatypes.h"
#include "ui/overview/fontpropertiesframe.h"

class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace vf {

class TFontContainer;
class TStatAxisValue;

// A localized name of the selected axes, axis value or instances.
struct TFontPropertiesFrame::TItemNameField {
  TUniversalFontProperty Property;
  QLineEdit* Edit;
  QToolButton* Button;
};

// A page with a list panel (toolbar and list) above a splitter and a scroll
// box below; the scroll box's column of sections is aColumn.
QScrollArea* NewListPage(QWidget* aOwner, QTabWidget* aTabs, const QString& aCaption, const QString& aListName,
                         QWidget*& aListPanel, QVBoxLayout*& aColumn);
QToolBar* NewFrameToolBar(QWidget* aParent, const QString& aName);
// A tool button on aBar that pops up aMenu, captioned as the menu.
void AddMenuButton(QToolBar* aBar, QMenu* aMenu);
// The caption label of a section made by the frame.
QLabel* SectionCaption(QWidget* aSection);
// A list row; bold rows stand for used axes, primary masters, exported
// instances.
QTreeWidgetItem* NewBoldableRow(const QStringList& aTexts, bool aBold);
// Selection mode 2 selects the rows from the model's flags, mode 1 sets the
// flags from the rows, mode 0 leaves both.
void SyncListSelection(QTreeWidget* aList, int aSelectionMode, int aCount, const std::function<bool(int)>& aSelected,
                       const std::function<void(int, bool)>& aSetSelected);
// The one selected STAT axis value (none for zero or several, or an unknown
// format).
TStatAxisValue* SingleSelectedAxisValue(TFontContainer* aFont);

}  // namespace vf
