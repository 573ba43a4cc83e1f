// The context menu that the lists of the designer's pages share: six items
// (go to the item, open it in the code editor, add, delete, move up, move
// down) that take, each time the menu opens, the actions of the list that
// opened it; an item the list has no action for is hidden, and a list
// without any actions opens no menu.
#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class QWidget;

namespace vf {

// The actions of one list for the six items (nil: the item is hidden).
struct TContextMenuActions {
  QAction* SelectItem = nullptr;
  QAction* CodeEditor = nullptr;
  QAction* AddItem = nullptr;
  QAction* DeleteItem = nullptr;
  QAction* MoveItemUp = nullptr;
  QAction* MoveItemDown = nullptr;
};

class TDesignerContextMenu : public QObject {
  Q_OBJECT
public:
  explicit TDesignerContextMenu(QWidget* aParent);

  QMenu* pmContext;
  // The menu's items take the list's actions; false when it has none.
  bool ContextPopup(const TContextMenuActions& aActions);
  // A right click on aList (at a point of aArea, the list or its viewport)
  // opens the menu with the list's actions.
  void Attach(QWidget* aList, QWidget* aArea, const TContextMenuActions& aActions);
};

}  // namespace vf
