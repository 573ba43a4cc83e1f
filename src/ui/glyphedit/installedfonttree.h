// Shared helpers of the trees that list installed fonts: what a column shows,
// how two entries compare, the header-click sort rules, sorting the tree by
// its current sort column, and the font-type icon of an entry.
#pragma once

#include <QTreeWidgetItem>

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QIcon;
class QTreeWidget;

namespace vf {

class TFontItem;

enum class TInstalledFontColumn : uint8_t { ifcFamily, ifcStyle, ifcTypeName, ifcSize, ifcFileName, ifcFolder };

// The text of aItem in a column of kind aKind.
std::string InstalledFontColumnText(const TFontItem& aItem, TInstalledFontColumn aKind);
// Negative, zero or positive as aLeft sorts before, with or after aRight in
// a column of kind aKind; equal keys fall back to the entry order: family,
// weight, upright before italic, type name, file name.
int CompareInstalledFonts(const TFontItem& aLeft, const TFontItem& aRight, TInstalledFontColumn aKind);

struct TInstalledFontSort {
  int Column = -1;  // -1: not sorted yet
  bool Ascending = true;
};
// The sort after a header click: a single left click on a new column sorts
// it ascending, on the current column reverses it; anything else keeps aSort.
TInstalledFontSort InstalledFontHeaderClickSort(TInstalledFontSort aSort, int aColumn, Qt::MouseButton aButton,
                                                bool aDoubleClick);

// The index of aType's icon among the tree's state images: 0 TrueType
// outlines, 1 CFF outlines, 2 PostScript Type 1, 3 bitmap or vector
// fonts; -1 for none.
int InstalledFontTypeImageIndex(TFontDataType aType);

// A tree row of one installed font; rows compare by the column kinds of the
// tree (SetInstalledFontColumns) at the tree's sort column.
class TInstalledFontTreeItem : public QTreeWidgetItem {
public:
  TInstalledFontTreeItem(QTreeWidget* aTree, const TFontItem& aFont);
  const TFontItem& Font() const { return fFont; }
  // Refills the texts from the font and sets the type icon of column aIconColumn
  // from aStateImages.
  void UpdateTexts(const std::vector<QIcon>& aStateImages, int aIconColumn = 0);
  bool operator<(const QTreeWidgetItem& aOther) const override;

private:
  const TFontItem& fFont;
};

// Gives aTree one column per kind (with the kinds' captions) and connects the
// header-click rules; sorting is done by the helpers, not by the header.
void SetInstalledFontColumns(QTreeWidget& aTree, const std::vector<TInstalledFontColumn>& aKinds);
std::vector<TInstalledFontColumn> InstalledFontColumns(const QTreeWidget& aTree);
// Applies a header click to aTree's sort and sorts it.
void InstalledFontHeaderClick(QTreeWidget& aTree, int aColumn, Qt::MouseButton aButton, bool aDoubleClick);
// Sorts aTree again by its current sort column and order.
void SortInstalledFontTree(QTreeWidget& aTree);

}  // namespace vf
