// The rows of a vendor-id drop-down: the four-character id, and the
// vendor's name (the item's Qt::UserRole data) 60 pixels at 96 dpi to its
// right.
#pragma once

#include <QStyledItemDelegate>

namespace vf {

class TVendorItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override;
};

}  // namespace vf
