/*
 * Draws a list row in two passes: the style paints the item without text, then the id and name are
 * drawn over it as two columns. The name's offset is fixed, so names line up whatever the width of
 * the id.
 */
#include "foundation/ui/vendoritemdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace vf {

void TVendorItemDelegate::paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const {
  QStyleOptionViewItem option = aOption;
  initStyleOption(&option, aIndex);
  const QString id = option.text;
  const QString name = aIndex.data(Qt::UserRole).toString();
  // The id is saved first; with the text emptied the style still paints background and selection
  // but does not draw the id a second time.
  option.text.clear();
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, option.widget);
  aPainter->save();
  const bool enabled = option.state.testFlag(QStyle::State_Enabled);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  aPainter->setPen(option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                        selected ? QPalette::HighlightedText : QPalette::Text));
  const int dpi = option.widget ? option.widget->logicalDpiX() : 96;
  // At 96 dpi this gives 4 and 60 pixels, at 144 dpi 5 and 90.
  const int left = 2 + 2 * dpi / 96;
  const int nameOffset = 60 * dpi / 96;
  aPainter->drawText(option.rect.adjusted(left, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, id);
  aPainter->drawText(option.rect.adjusted(left + nameOffset, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     name);
  aPainter->restore();
}

}  // namespace vf
