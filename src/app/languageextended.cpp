/*
 * Reads and writes the translatable texts of three kinds of Qt widgets. AddProperties lists the
 * texts a component has now, and SetProperties puts translated ones in their place. Each method
 * first casts the component to its handler's kind and returns false for anything else, so true
 * means the component was taken, even when it had nothing to list or change. Writing touches just
 * the properties the item carries. The handlers take part once
 * RegisterExtendedLocalizationHandlers has run.
 */
#include "app/languageextended.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace vf {

namespace {

using P = TItemPropertyType;

std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The button's direct parent must be a QToolBar; a tool button on a panel gives null and is not
// claimed.
QToolButton* ToolbarItem(QObject* aComponent) {
  auto* b = qobject_cast<QToolButton*>(aComponent);
  return b && qobject_cast<QToolBar*>(b->parentWidget()) ? b : nullptr;
}

QHeaderView* ColumnHeader(QObject* aComponent) {
  if (auto* t = qobject_cast<QTreeView*>(aComponent)) return t->header();
  if (auto* t = qobject_cast<QTableView*>(aComponent)) return t->horizontalHeader();
  return nullptr;
}

}  // namespace

bool TControlHandlerTB2K::AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) {
  QToolButton* b = ToolbarItem(aComponent);
  if (!b) return false;
  // The action's own text is not listed here, and the hint is listed where the button's differs
  // from the action's.
  if (QAction* action = b->defaultAction()) {
    if (b->toolTip() != action->toolTip()) aProperties.AddHint(S(b->toolTip()));
    return true;
  }
  // A dash is taken but lists nothing, so it never becomes a text to translate.
  if (b->text() == "-") return true;
  aProperties.AddText(S(b->text()));
  aProperties.AddHint(S(b->toolTip()));
  return true;
}

bool TControlHandlerTB2K::SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) {
  QToolButton* b = ToolbarItem(aComponent);
  if (!b) return false;
  if (aItem.Has(P::Text)) b->setText(Q(aItem.fText));
  if (aItem.Has(P::Hint)) b->setToolTip(Q(aItem.fHint));
  return true;
}

bool TControlHandlerDockPanel::AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) {
  auto* d = qobject_cast<QDockWidget*>(aComponent);
  if (!d) return false;
  aProperties.AddText(S(d->windowTitle()));
  aProperties.AddHint(S(d->toolTip()));
  return true;
}

bool TControlHandlerDockPanel::SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) {
  auto* d = qobject_cast<QDockWidget*>(aComponent);
  if (!d) return false;
  if (aItem.Has(P::Text)) d->setWindowTitle(Q(aItem.fText));
  if (aItem.Has(P::Hint)) d->setToolTip(Q(aItem.fHint));
  return true;
}

bool TControlHandlerVirtualTree::AddProperties(QObject* aComponent, TLocalizationProperties& aProperties) {
  QHeaderView* header = ColumnHeader(aComponent);
  if (!header) return false;
  // The cast holds because ColumnHeader answers for tree and table views alone, and both derive
  // from QAbstractItemView.
  auto* view = static_cast<QAbstractItemView*>(aComponent);
  aProperties.AddHint(S(view->toolTip()));
  if (!header->isHidden() && header->model())
    for (int k = 0; k < header->count(); ++k)
      aProperties.AddColumn(S(header->model()->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString()));
  return true;
}

bool TControlHandlerVirtualTree::SetProperties(QObject* aComponent, const TDetailedTranslationItem& aItem) {
  QHeaderView* header = ColumnHeader(aComponent);
  if (!header) return false;
  auto* view = static_cast<QAbstractItemView*>(aComponent);
  if (aItem.Has(P::Hint)) view->setToolTip(Q(aItem.fHint));
  QAbstractItemModel* model = header->model();
  // More texts than columns sets none of them; fewer sets the leading ones, so 3 texts on 5
  // columns change columns 0 to 2.
  if (aItem.Has(P::Columns) && !header->isHidden() && model &&
      header->count() >= static_cast<int>(aItem.fColumns.size()))
    for (int k = 0; k < static_cast<int>(aItem.fColumns.size()); ++k)
      model->setHeaderData(k, Qt::Horizontal, Q(aItem.fColumns[k]), Qt::DisplayRole);
  return true;
}

void RegisterExtendedLocalizationHandlers() {
  // The static initializer runs on the first call only, so later calls add no second set of
  // handlers.
  static const bool registered = [] {
    TLocalizationHandlers::AddHandler<TControlHandlerTB2K>(kExtendedHandlerPriority);
    TLocalizationHandlers::AddHandler<TControlHandlerDockPanel>(kExtendedHandlerPriority);
    TLocalizationHandlers::AddHandler<TControlHandlerVirtualTree>(kExtendedHandlerPriority);
    return true;
  }();
  (void)registered;
}

}  // namespace vf
