/*
 * Shows a list of bare object pointers, with the drawing left to whatever delegate is installed on
 * it. The model holds the pointers and reports only their number; the list view replaces them
 * wholesale, answers for selection and geometry, and reports the user's moves through its signal.
 * Code that changes items or selection raises a shared flag first, which the handler of
 * current-item changes reads to stay silent.
 */
#include "ui/designer/glyphlistbox.h"

#include <algorithm>

namespace vf {

int TGlyphListBoxModel::rowCount(const QModelIndex& aParent) const {
  return aParent.isValid() ? 0 : static_cast<int>(fObjects.size());
}

QVariant TGlyphListBoxModel::data(const QModelIndex&, int) const { return {}; }

void TGlyphListBoxModel::Reset(std::vector<void*> aObjects) {
  beginResetModel();
  fObjects = std::move(aObjects);
  endResetModel();
}

TGlyphListBox::TGlyphListBox(QWidget* aParent) : QListView(aParent), fModel(new TGlyphListBoxModel(this)) {
  setModel(fModel);
  // One item's size hint then serves for all rows, so layout need not ask the delegate about each
  // one.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Base));
  setPalette(p);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& aCurrent) {
    // A reset or a cleared selection can also report an invalid current item, which is no click.
    if (fSettingIndex || !aCurrent.isValid()) return;
    emit Clicked();
  });
}

void TGlyphListBox::SetObjects(std::vector<void*> aObjects) {
  // The old flag is restored rather than cleared, so a call made while another setter is running
  // leaves that one guarded.
  const bool was = fSettingIndex;
  fSettingIndex = true;
  fModel->Reset(std::move(aObjects));
  fSettingIndex = was;
}

// The items are null pointers; a negative count gives an empty list.
void TGlyphListBox::SetCount(int aCount) { SetObjects(std::vector<void*>(static_cast<size_t>(std::max(0, aCount)))); }

void* TGlyphListBox::Object(int aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? fModel->fObjects[static_cast<size_t>(aIndex)] : nullptr;
}

int TGlyphListBox::ItemIndex() const {
  const QModelIndex current = currentIndex();
  // With extended selection the current row may be deselected, for instance by a Ctrl-click; that
  // counts as no item.
  return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void TGlyphListBox::SetItemIndex(int aIndex) {
  const bool was = fSettingIndex;
  fSettingIndex = true;
  if (aIndex >= 0 && aIndex < Count()) {
    const QModelIndex index = fModel->index(aIndex);
    setCurrentIndex(index);
    scrollTo(index);
  } else {
    // Drops the current index as well as the selection.
    selectionModel()->clear();
  }
  fSettingIndex = was;
}

void TGlyphListBox::SetMultiSelect(bool aMulti) {
  setSelectionMode(aMulti ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TGlyphListBox::Selected(int aIndex) const {
  return aIndex >= 0 && aIndex < Count() && selectionModel()->isSelected(fModel->index(aIndex));
}

void TGlyphListBox::SetSelected(int aIndex, bool aSelected) {
  if (aIndex < 0 || aIndex >= Count()) return;
  const bool was = fSettingIndex;
  fSettingIndex = true;
  selectionModel()->select(fModel->index(aIndex),
                           aSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  fSettingIndex = was;
  viewport()->update();
}

std::vector<int> TGlyphListBox::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model promises no row order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int TGlyphListBox::ItemAtPos(const QPoint& aPos) const {
  const QModelIndex index = indexAt(aPos);
  return index.isValid() ? index.row() : -1;
}

QRect TGlyphListBox::ItemRect(int aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? visualRect(fModel->index(aIndex)) : QRect();
}

void TGlyphListBox::SetItemHeight(int aHeight) {
  fItemHeight = std::max(8, aHeight);
  // Row positions are laid out from the old height until the layout is redone.
  doItemsLayout();
  viewport()->update();
}

}  // namespace vf
