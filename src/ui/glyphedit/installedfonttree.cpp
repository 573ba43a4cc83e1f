/*
 * Fills and sorts a tree of installed fonts whose columns are chosen at run time. The state lives
 * on the tree itself: each column's kind sits in the header item under a data role, and the sort
 * in a dynamic property. A header click reads the stored sort, derives the next one, stores it and
 * sorts; Qt then calls the rows' operator<, which looks up the kind of the sort column and
 * compares the two fonts. The columns have to be set before rows are created, because a row fills
 * its texts from the columns it finds.
 */
#include "ui/glyphedit/installedfonttree.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "sfnt/installedfonts.h"

namespace vf {

namespace {

constexpr int kInstalledFontKindRole = Qt::UserRole + 41;
constexpr const char* kInstalledFontSortProperty = "vfInstalledFontSort";

// Compares byte by byte after tolower; the cast to unsigned char is needed because tolower is
// undefined for negative values. When one name is the start of the other, the shorter sorts first:
// "Arial" before "Arial Black".
int CompareFontNamesNoCase(const std::string& aLeft, const std::string& aRight) {
  const size_t n = std::min(aLeft.size(), aRight.size());
  for (size_t i = 0; i < n; ++i) {
    const int l = std::tolower(static_cast<unsigned char>(aLeft[i]));
    const int r = std::tolower(static_cast<unsigned char>(aRight[i]));
    if (l != r) return l < r ? -1 : 1;
  }
  if (aLeft.size() == aRight.size()) return 0;
  return aLeft.size() < aRight.size() ? -1 : 1;
}

// Needs nothing but operator< and avoids a subtraction that could overflow or wrap. For bool,
// false is less than true, which puts upright before italic.
template <typename T>
int CompareFontValues(const T& aLeft, const T& aRight) {
  return aLeft < aRight ? -1 : (aRight < aLeft ? 1 : 0);
}

std::string FontFileBaseName(const std::string& aFileName) {
  return std::filesystem::path(aFileName).filename().string();
}

std::string FontFileFolder(const std::string& aFileName) {
  return std::filesystem::path(aFileName).parent_path().string();
}

// Family, weight, upright before italic, type name, file name.
int CompareInstalledFontEntryOrder(const TFontItem& aLeft, const TFontItem& aRight) {
  // Each further key is reached only when the ones before it are equal.
  if (int c = CompareFontNamesNoCase(aLeft.FontFamilyName, aRight.FontFamilyName)) return c;
  if (int c = CompareFontValues(aLeft.Weight, aRight.Weight)) return c;
  if (int c = CompareFontValues(aLeft.Italic, aRight.Italic)) return c;
  if (int c = CompareFontNamesNoCase(aLeft.FontTypeToSortString(), aRight.FontTypeToSortString())) return c;
  // The folder is left out, so two copies of a font in different folders can compare as equal.
  return CompareFontNamesNoCase(FontFileBaseName(aLeft.FileName), FontFileBaseName(aRight.FileName));
}

const char* InstalledFontColumnCaption(TInstalledFontColumn aKind) {
  switch (aKind) {
    case TInstalledFontColumn::ifcFamily: return "Family";
    case TInstalledFontColumn::ifcStyle: return "Style";
    case TInstalledFontColumn::ifcTypeName: return "Type";
    case TInstalledFontColumn::ifcSize: return "Size";
    case TInstalledFontColumn::ifcFileName: return "File Name";
    case TInstalledFontColumn::ifcFolder: return "Folder";
  }
  return "";
}

// Undoes the packing of SetInstalledFontTreeSort: 5 gives column 2 descending, 4 gives column 2
// ascending. A tree whose property was never set yields the default, unsorted.
TInstalledFontSort InstalledFontTreeSort(const QTreeWidget& aTree) {
  TInstalledFontSort sort;
  const QVariant stored = aTree.property(kInstalledFontSortProperty);
  if (stored.isValid()) {
    const int value = stored.toInt();
    sort.Column = value >= 0 ? value >> 1 : -1;
    sort.Ascending = value < 0 || (value & 1) == 0;
  }
  return sort;
}

void SetInstalledFontTreeSort(QTreeWidget& aTree, TInstalledFontSort aSort) {
  // Column and direction share one integer, with the lowest bit set for descending: column 2
  // descending is (2 << 1) | 1 = 5. An unsorted state is stored as -1 and reads back as ascending.
  aTree.setProperty(kInstalledFontSortProperty, aSort.Column < 0 ? -1 : (aSort.Column << 1) | (aSort.Ascending ? 0 : 1));
}

}  // namespace

std::string InstalledFontColumnText(const TFontItem& aItem, TInstalledFontColumn aKind) {
  switch (aKind) {
    case TInstalledFontColumn::ifcFamily: return aItem.FontFamilyName;
    case TInstalledFontColumn::ifcStyle: return aItem.Style;
    case TInstalledFontColumn::ifcTypeName: return aItem.FontTypeToString();
    // Rounds up to whole kilobytes: 1 byte shows 1 KB, 1024 show 1 KB and 1025 show 2 KB.
    case TInstalledFontColumn::ifcSize: return std::to_string((aItem.FileSize + 1023) / 1024) + " KB";
    case TInstalledFontColumn::ifcFileName: return FontFileBaseName(aItem.FileName);
    case TInstalledFontColumn::ifcFolder: return FontFileFolder(aItem.FileName);
  }
  return {};
}

int CompareInstalledFonts(const TFontItem& aLeft, const TFontItem& aRight, TInstalledFontColumn aKind) {
  int c = 0;
  switch (aKind) {
    case TInstalledFontColumn::ifcFamily: break;  // the entry order starts with it
    case TInstalledFontColumn::ifcStyle: c = CompareFontNamesNoCase(aLeft.Style, aRight.Style); break;
    case TInstalledFontColumn::ifcTypeName:
      // The order uses the sort string, not the text that the column shows.
      c = CompareFontNamesNoCase(aLeft.FontTypeToSortString(), aRight.FontTypeToSortString());
      break;
    // Compares bytes, so two fonts that both show 2 KB still sort by their real size.
    case TInstalledFontColumn::ifcSize: c = CompareFontValues(aLeft.FileSize, aRight.FileSize); break;
    case TInstalledFontColumn::ifcFileName:
      c = CompareFontNamesNoCase(FontFileBaseName(aLeft.FileName), FontFileBaseName(aRight.FileName));
      break;
    case TInstalledFontColumn::ifcFolder:
      c = CompareFontNamesNoCase(FontFileFolder(aLeft.FileName), FontFileFolder(aRight.FileName));
      break;
  }
  return c != 0 ? c : CompareInstalledFontEntryOrder(aLeft, aRight);
}

TInstalledFontSort InstalledFontHeaderClickSort(TInstalledFontSort aSort, int aColumn, Qt::MouseButton aButton,
                                                bool aDoubleClick) {
  // An ignored click returns the sort unchanged, which InstalledFontHeaderClick takes as the sign
  // to do nothing.
  if (aButton != Qt::LeftButton || aDoubleClick || aColumn < 0) return aSort;
  if (aSort.Column == aColumn) {
    aSort.Ascending = !aSort.Ascending;
  } else {
    aSort.Column = aColumn;
    aSort.Ascending = true;
  }
  return aSort;
}

int InstalledFontTypeImageIndex(TFontDataType aType) {
  using enum TFontDataType;
  // Variable fonts and collections are grouped by their outline kind, not by their container.
  switch (aType) {
    case fdtTrueType:
    case fdtOpenTypeTT:
    case fdtOpenTypeTTVar:
    case fdtTrueTypeCollectionTT: return 0;
    case fdtOpenTypeCFF:
    case fdtOpenTypeCFFVar:
    case fdtTrueTypeCollectionCFF: return 1;
    case fdtPostScript:
    case fdtPostScriptMM: return 2;
    case fdtRaster:
    case fdtVector: return 3;
    case fdtUnknown:
    case fdtError: return -1;
  }
  return -1;
}

// The row keeps a reference to aFont, so the font item must outlive the row and stay at its
// address. Passing the tree to the base class inserts the row at once, which is why UpdateTexts
// can already find the columns.
TInstalledFontTreeItem::TInstalledFontTreeItem(QTreeWidget* aTree, const TFontItem& aFont)
    : QTreeWidgetItem(aTree, QTreeWidgetItem::UserType + 1), fFont(aFont) {
  UpdateTexts({});
}

void TInstalledFontTreeItem::UpdateTexts(const std::vector<QIcon>& aStateImages, int aIconColumn) {
  const QTreeWidget* tree = treeWidget();
  // A row that has been taken out of its tree has no columns to follow and keeps its texts.
  if (!tree) return;
  const std::vector<TInstalledFontColumn> kinds = InstalledFontColumns(*tree);
  for (size_t i = 0; i < kinds.size(); ++i)
    setText(static_cast<int>(i), QString::fromStdString(InstalledFontColumnText(fFont, kinds[i])));
  const int image = InstalledFontTypeImageIndex(fFont.FVFontType);
  // An index outside the image list sets an empty icon, which also removes an earlier one. The
  // constructor passes no images, so icons appear with a later call.
  if (aIconColumn >= 0 && aIconColumn < static_cast<int>(kinds.size()))
    setIcon(aIconColumn, image >= 0 && image < static_cast<int>(aStateImages.size()) ? aStateImages[image] : QIcon());
}

bool TInstalledFontTreeItem::operator<(const QTreeWidgetItem& aOther) const {
  const auto* other = dynamic_cast<const TInstalledFontTreeItem*>(&aOther);
  const QTreeWidget* tree = treeWidget();
  // A row of another class, or one outside a tree, falls back to Qt's own comparison.
  if (!other || !tree) return QTreeWidgetItem::operator<(aOther);
  const std::vector<TInstalledFontColumn> kinds = InstalledFontColumns(*tree);
  const int column = tree->sortColumn();
  const TInstalledFontColumn kind = column >= 0 && column < static_cast<int>(kinds.size())
                                        ? kinds[static_cast<size_t>(column)]
                                        : TInstalledFontColumn::ifcFamily;
  // Equal fonts give false in both directions, as sorting requires.
  return CompareInstalledFonts(fFont, other->fFont, kind) < 0;
}

void SetInstalledFontColumns(QTreeWidget& aTree, const std::vector<TInstalledFontColumn>& aKinds) {
  aTree.setColumnCount(static_cast<int>(aKinds.size()));
  QTreeWidgetItem* header = aTree.headerItem();
  for (size_t i = 0; i < aKinds.size(); ++i) {
    header->setText(static_cast<int>(i), QString::fromLatin1(InstalledFontColumnCaption(aKinds[i])));
    header->setData(static_cast<int>(i), kInstalledFontKindRole, static_cast<int>(aKinds[i]));
  }
  // With sorting enabled Qt would sort by itself on header clicks and past the stored sort.
  aTree.setSortingEnabled(false);
  aTree.header()->setSectionsClickable(true);
  aTree.header()->setSortIndicatorShown(true);
  // Each call adds a connection, so call this once per tree; with two, one click would reverse the
  // order twice. The tree as context object ends the connection together with the tree the lambda
  // refers to.
  QObject::connect(aTree.header(), &QHeaderView::sectionClicked, &aTree, [&aTree](int aColumn) {
    InstalledFontHeaderClick(aTree, aColumn, Qt::LeftButton, false);
  });
}

std::vector<TInstalledFontColumn> InstalledFontColumns(const QTreeWidget& aTree) {
  std::vector<TInstalledFontColumn> kinds;
  const QTreeWidgetItem* header = aTree.headerItem();
  for (int i = 0; i < aTree.columnCount(); ++i) {
    const QVariant kind = header->data(i, kInstalledFontKindRole);
    // A column without a stored kind counts as a family column.
    kinds.push_back(kind.isValid() ? static_cast<TInstalledFontColumn>(kind.toInt()) : TInstalledFontColumn::ifcFamily);
  }
  return kinds;
}

void InstalledFontHeaderClick(QTreeWidget& aTree, int aColumn, Qt::MouseButton aButton, bool aDoubleClick) {
  const TInstalledFontSort before = InstalledFontTreeSort(aTree);
  const TInstalledFontSort after = InstalledFontHeaderClickSort(before, aColumn, aButton, aDoubleClick);
  if (after.Column == before.Column && after.Ascending == before.Ascending) return;
  SetInstalledFontTreeSort(aTree, after);
  SortInstalledFontTree(aTree);
}

void SortInstalledFontTree(QTreeWidget& aTree) {
  const TInstalledFontSort sort = InstalledFontTreeSort(aTree);
  // Before the first header click the rows keep the order in which they were added.
  if (sort.Column < 0) return;
  const Qt::SortOrder order = sort.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
  aTree.sortItems(sort.Column, order);
  aTree.header()->setSortIndicator(sort.Column, order);
}

}  // namespace vf
