/*
 * Builds the pieces that make up a list page and carries the selection between a list and the
 * model. NewListPage returns a panel with a layout, NewFrameToolBar adds a bar to that layout, and
 * AddMenuButton puts pop-up buttons on the bar. Rows may store a model index in column 0, which
 * SyncListSelection uses to match a sorted row to its item. No state is kept here: widgets belong
 * to their Qt parents and selected flags to the model.
 */
#include "ui/overview/fontpropertiesframeparts.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "variation/styleattributes.h"

namespace vf {

QScrollArea* NewListPage(QWidget* aOwner, QTabWidget* aTabs, const QString& aCaption, const QString& aListName,
                         QWidget*& aListPanel, QVBoxLayout*& aColumn) {
  auto* splitter = new QSplitter(Qt::Vertical, aTabs);
  splitter->setChildrenCollapsible(false);
  aListPanel = new QWidget(splitter);
  aListPanel->setObjectName(aListName);
  auto* listLayout = new QVBoxLayout(aListPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  auto* scroll = new QScrollArea(splitter);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  aColumn = new QVBoxLayout(page);
  scroll->setWidget(page);
  // Fixes the order as panel 0 and scroll box 1, the indexes that the stretch factors and sizes
  // below refer to.
  splitter->addWidget(aListPanel);
  splitter->addWidget(scroll);
  // The list keeps about a fifth of the page; the sections get the rest.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({180, 720});
  aTabs->addTab(splitter, aCaption);
  (void)aOwner;
  return scroll;
}

QToolBar* NewFrameToolBar(QWidget* aParent, const QString& aName) {
  auto* bar = new QToolBar(aParent);
  bar->setObjectName(aName);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->setIconSize(QSize(16, 16));
  // A parent without a layout gets the bar as a plain child, unplaced, so its layout must be set
  // beforehand.
  if (aParent->layout()) aParent->layout()->addWidget(bar);
  return bar;
}

void AddMenuButton(QToolBar* aBar, QMenu* aMenu) {
  auto* button = new QToolButton(aBar);
  button->setText(aMenu->title());
  button->setMenu(aMenu);
  button->setPopupMode(QToolButton::InstantPopup);
  // A click leaves the keyboard focus where it was, so opening the menu does not take it from an
  // edit field.
  button->setFocusPolicy(Qt::NoFocus);
  QAction* action = aBar->addWidget(button);
  // The button follows the menu's enabled state.
  QObject::connect(aMenu->menuAction(), &QAction::changed, button,
                   [button, aMenu] { button->setEnabled(aMenu->isEnabled()); });
  (void)action;
}

QLabel* SectionCaption(QWidget* aSection) {
  // The search is recursive and follows creation order, so the caption has to be the first label
  // created inside the section.
  const QList<QLabel*> labels = aSection->findChildren<QLabel*>();
  return labels.isEmpty() ? nullptr : labels.first();
}

// The row belongs to no list yet; the caller has to insert it, which hands over ownership.
QTreeWidgetItem* NewBoldableRow(const QStringList& aTexts, bool aBold) {
  auto* row = new QTreeWidgetItem(aTexts);
  if (aBold) {
    QFont font = row->font(0);
    font.setBold(true);
    for (int i = 0; i < aTexts.size(); ++i) row->setFont(i, font);
  }
  return row;
}

namespace {

// The model index a row stands for: its stored index when the list is sorted
// apart from the model, else its position.
int FrameRowModelIndex(const QTreeWidgetItem* aRow, int aPosition) {
  const QVariant stored = aRow->data(0, Qt::UserRole);
  return stored.isValid() ? stored.toInt() : aPosition;
}

}  // namespace

void SyncListSelection(QTreeWidget* aList, int aSelectionMode, int aCount, const std::function<bool(int)>& aSelected,
                       const std::function<void(int, bool)>& aSetSelected) {
  const int rows = std::min(aCount, aList->topLevelItemCount());
  if (aSelectionMode == 2) {
    // Selecting rows here must not look like a user's selection to whoever listens to the list.
    const QSignalBlocker blocker(aList);
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < rows; ++i) {
      QTreeWidgetItem* row = aList->topLevelItem(i);
      const int index = FrameRowModelIndex(row, i);
      // A stored index can be out of range for the model; with aCount 5, a row storing 7 is
      // skipped, while a first row storing 3 uses flag 3.
      if (index < 0 || index >= aCount) continue;
      const bool selected = aSelected(index);
      row->setSelected(selected);
      if (selected && !current) current = row;
    }
    // NoUpdate moves the current row without touching the selection just set; the default would
    // reduce a multiple selection.
    if (current) aList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  } else if (aSelectionMode == 1) {
    for (int i = 0; i < rows; ++i) {
      const QTreeWidgetItem* row = aList->topLevelItem(i);
      const int index = FrameRowModelIndex(row, i);
      if (index >= 0 && index < aCount) aSetSelected(index, row->isSelected());
    }
  }
}

TStatAxisValue* SingleSelectedAxisValue(TFontContainer* aFont) {
  if (!aFont) return nullptr;
  TStatAxisValues& values = aFont->StyleAttributes().StatAxisValues;
  TStatAxisValue* single = nullptr;
  for (int i = 0; i < values.Count(); ++i) {
    if (!values[i].Selected()) continue;
    // A second selected value settles the answer, so the scan stops here.
    if (single) return nullptr;
    single = &values[i];
  }
  return single && single->format >= 1 && single->format <= 4 ? single : nullptr;
}

}  // namespace vf
