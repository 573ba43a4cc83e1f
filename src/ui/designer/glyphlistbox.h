// TGlyphListBox: the designer's item list, a fixed-height list whose items
// carry only an object each (a pair, a class, a substitution item ...), never
// a text; a glyph painter (glyphpainters.h) draws every item from its
// owner's data. The model answers only counts, so a list of tens of
// thousands of items costs one pointer an item and paints its visible rows
// only.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <vector>

namespace vf {

class TGlyphListBoxModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& aParent = {}) const override;
  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;

  std::vector<void*> fObjects;
  void Reset(std::vector<void*> aObjects);
};

class TGlyphListBox : public QListView {
  Q_OBJECT
public:
  explicit TGlyphListBox(QWidget* aParent = nullptr);

  int Count() const { return static_cast<int>(fModel->fObjects.size()); }
  // The items: one object each (null objects for index-only lists).
  void SetObjects(std::vector<void*> aObjects);
  void SetCount(int aCount);
  void Clear() { SetObjects({}); }
  void* Object(int aIndex) const;
  const std::vector<void*>& Objects() const { return fModel->fObjects; }

  // The selected item, -1 for none; setting it fires no click.
  int ItemIndex() const;
  void SetItemIndex(int aIndex);
  // Several selected items (extended selection with Shift and Ctrl).
  void SetMultiSelect(bool aMulti);
  bool Selected(int aIndex) const;
  void SetSelected(int aIndex, bool aSelected);
  // The selected items in ascending order.
  std::vector<int> SelectedIndexes() const;
  int SelCount() const { return static_cast<int>(SelectedIndexes().size()); }
  // The item under a point of the viewport, -1 below the last one.
  int ItemAtPos(const QPoint& aPos) const;
  QRect ItemRect(int aIndex) const;

  int ItemHeight() const { return fItemHeight; }
  void SetItemHeight(int aHeight);
  // Hints of the items (the painter's) are shown while set.
  bool ShowHint() const { return fShowHint; }
  void SetShowHint(bool aValue) { fShowHint = aValue; }

  // Repaints the rows in view.
  void InvalidateItems() { viewport()->update(); }
  // The list's click event: a click or a keyboard move by the user, or a
  // painter's search that selected an item.
  void Click() { emit Clicked(); }

signals:
  void Clicked();

private:
  TGlyphListBoxModel* fModel;
  int fItemHeight = 36;
  bool fShowHint = true;
  bool fSettingIndex = false;
};

}  // namespace vf
