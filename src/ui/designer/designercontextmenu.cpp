/*
 * Refills one shared menu with the actions of whichever list was right-clicked and pops it up
 * unless it stayed empty.
 */
#include "ui/designer/designercontextmenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace vf {

TDesignerContextMenu::TDesignerContextMenu(QWidget* aParent) : QObject(aParent), pmContext(new QMenu(aParent)) {
  pmContext->setObjectName("pmContext");
}

bool TDesignerContextMenu::ContextPopup(const TContextMenuActions& aActions) {
  // clear() deletes only actions that the menu itself owns, so the actions of a list survive it.
  pmContext->clear();
  for (QAction* action : {aActions.SelectItem, aActions.CodeEditor, aActions.AddItem, aActions.DeleteItem,
                          aActions.MoveItemUp, aActions.MoveItemDown})
    if (action) pmContext->addAction(action);
  return !pmContext->actions().isEmpty();
}

void TDesignerContextMenu::Attach(QWidget* aList, QWidget* aArea, const TContextMenuActions& aActions) {
  aList->setContextMenuPolicy(Qt::CustomContextMenu);
  // The handler keeps its own copy of aActions; aArea must outlive it.
  connect(aList, &QWidget::customContextMenuRequested, this, [this, aArea, aActions](const QPoint& aPos) {
    if (ContextPopup(aActions)) pmContext->popup(aArea->mapToGlobal(aPos));
  });
}

}  // namespace vf
