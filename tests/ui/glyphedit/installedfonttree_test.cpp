// The installed-font tree helpers: the entry order behind every column, the
// header-click rules, and a tree of real installed faces sorted by clicks.
#include "ui/glyphedit/installedfonttree.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sfnt/installedfonts.h"
#include "support/peers.h"

namespace vf {
namespace {

// Checks the ordering rules twice, first as plain function calls and then through a real tree
// widget. Hand-made entries go straight to CompareInstalledFonts and click states to
// InstalledFontHeaderClickSort, which need no window. The last test reads real font files into
// entries, builds one row for each and drives the same rules by clicks on the header. That test
// needs a QApplication before its first widget, so it calls InstalledTreeApp first, which reuses a
// running application or makes one that is kept until the process ends.
QApplication& InstalledTreeApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // QApplication keeps referring to argc and argv for its whole life, so they are static. The name
  // is a writable array because argv holds plain char pointers.
  static int argc = 1;
  static char name[] = "test_glyphedit";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

// Two entries that leave out the size and style get equal ones, so neither can decide a comparison
// by accident. The equal-sizes case below relies on both entries having 1000.
TFontItem InstalledEntry(const char* aFamily, int32_t aWeight, bool aItalic, TFontDataType aType, const char* aFile,
                         int64_t aSize = 1000, const char* aStyle = "Regular") {
  TFontItem item;
  item.FontFamilyName = aFamily;
  item.Style = aStyle;
  item.Weight = aWeight;
  item.Italic = aItalic;
  item.FVFontType = aType;
  item.FileName = aFile;
  item.FileSize = aSize;
  return item;
}

// In the cases that test a later key, the keys after it are set against the expected order, so
// only the named key can give the result. For example, weight 400 in z.ttf must come before weight
// 700 in a.ttf, although the file name says otherwise.
TEST(InstalledFontTree, EntriesCompareByTheColumnThenFamilyWeightSlopeTypeAndFile) {
  using enum TInstalledFontColumn;
  using enum TFontDataType;
  struct TCase {
    const char* fWhat;
    TInstalledFontColumn fKind;
    TFontItem fLeft, fRight;  // fLeft sorts first
  };
  // The first case needs a comparison that ignores letter case: by character code "Beta" would
  // come first, since B is 66 and a is 97.
  const TCase cases[] = {
      {"family, any letter case", ifcFamily, InstalledEntry("alpha", 700, true, fdtTrueType, "/b/z.ttf"),
       InstalledEntry("Beta", 400, false, fdtOpenTypeTT, "/a/a.ttf")},
      {"lighter weight first", ifcFamily, InstalledEntry("Sans", 400, false, fdtTrueType, "/a/z.ttf"),
       InstalledEntry("Sans", 700, false, fdtTrueType, "/a/a.ttf")},
      {"upright before italic", ifcFamily, InstalledEntry("Sans", 400, false, fdtTrueType, "/a/z.ttf"),
       InstalledEntry("Sans", 400, true, fdtTrueType, "/a/a.ttf")},
      {"OpenType TrueType before TrueType", ifcFamily, InstalledEntry("Sans", 400, false, fdtOpenTypeTT, "/a/z.ttf"),
       InstalledEntry("Sans", 400, false, fdtTrueType, "/a/a.ttf")},
      {"then the file name, not the folder", ifcFamily, InstalledEntry("Sans", 400, false, fdtTrueType, "/z/a.ttf"),
       InstalledEntry("Sans", 400, false, fdtTrueType, "/a/b.ttf")},
      {"size column: smaller file first", ifcSize, InstalledEntry("Zeta", 400, false, fdtTrueType, "/a/a.ttf", 10),
       InstalledEntry("Alpha", 400, false, fdtTrueType, "/a/b.ttf", 2000)},
      {"equal sizes fall back to the family", ifcSize, InstalledEntry("Alpha", 400, false, fdtTrueType, "/a/z.ttf"),
       InstalledEntry("Zeta", 400, false, fdtTrueType, "/a/a.ttf")},
      {"style column", ifcStyle, InstalledEntry("Zeta", 700, false, fdtTrueType, "/a/a.ttf", 1, "Bold"),
       InstalledEntry("Alpha", 400, false, fdtTrueType, "/a/a.ttf", 1, "Regular")},
      {"type column: CFF before collections", ifcTypeName, InstalledEntry("Zeta", 400, false, fdtOpenTypeCFF, "/a.otf"),
       InstalledEntry("Alpha", 400, false, fdtTrueTypeCollectionTT, "/a.ttc")},
      {"folder column", ifcFolder, InstalledEntry("Zeta", 400, false, fdtTrueType, "/a/z.ttf"),
       InstalledEntry("Alpha", 400, false, fdtTrueType, "/b/a.ttf")},
      {"file name column", ifcFileName, InstalledEntry("Zeta", 400, false, fdtTrueType, "/z/a.ttf"),
       InstalledEntry("Alpha", 400, false, fdtTrueType, "/a/b.ttf")},
  };
  // Both directions and an entry against itself are checked, because a sort needs a comparer whose
  // sign flips with its arguments and which gives 0 for equal entries.
  for (const TCase& c : cases) {
    EXPECT_LT(CompareInstalledFonts(c.fLeft, c.fRight, c.fKind), 0) << c.fWhat;
    EXPECT_GT(CompareInstalledFonts(c.fRight, c.fLeft, c.fKind), 0) << c.fWhat;
    EXPECT_EQ(CompareInstalledFonts(c.fLeft, c.fLeft, c.fKind), 0) << c.fWhat;
  }
  // 1025 bytes is one more than 1 KB, so the expected "2 KB" shows that sizes are rounded up,
  // where rounding to the nearest would give 1 KB.
  const TFontItem entry = InstalledEntry("Sans", 400, false, fdtOpenTypeTT, "/usr/fonts/Sans.ttf", 1025, "Book");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcFamily), "Sans");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcStyle), "Book");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcTypeName), "OpenType TT");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcSize), "2 KB");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcFileName), "Sans.ttf");
  EXPECT_EQ(InstalledFontColumnText(entry, ifcFolder), "/usr/fonts");
}

// The click rule is a function from the old sort state and the click to the new state, so it can
// be tested without a tree. Column -1 means that nothing is sorted yet.
TEST(InstalledFontTree, OnlyASingleLeftClickSortsANewColumnUpAndTheSameColumnTheOtherWay) {
  struct TCase {
    TInstalledFontSort fBefore;
    int fColumn;
    Qt::MouseButton fButton;
    bool fDouble;
    TInstalledFontSort fAfter;
  };
  // Two cases together fix the direction of a new column. From {-1, true} a plain toggle would
  // give descending, and from {2, false} a kept direction would do so, yet both must give
  // ascending.
  const TCase cases[] = {
      {{-1, true}, 2, Qt::LeftButton, false, {2, true}},   // first click
      {{2, true}, 2, Qt::LeftButton, false, {2, false}},   // same column reverses
      {{2, false}, 2, Qt::LeftButton, false, {2, true}},   // and back
      {{2, false}, 0, Qt::LeftButton, false, {0, true}},   // new column starts ascending
      {{2, false}, 0, Qt::RightButton, false, {2, false}}, // other buttons do nothing
      {{2, true}, 2, Qt::LeftButton, true, {2, true}},     // nor does a double click
  };
  for (const TCase& c : cases) {
    const TInstalledFontSort after = InstalledFontHeaderClickSort(c.fBefore, c.fColumn, c.fButton, c.fDouble);
    EXPECT_EQ(after.Column, c.fAfter.Column) << c.fColumn;
    EXPECT_EQ(after.Ascending, c.fAfter.Ascending) << c.fColumn;
  }
  using enum TFontDataType;
  // The index picks the icon in the image list, and -1 means that the type has none.
  EXPECT_EQ(InstalledFontTypeImageIndex(fdtOpenTypeTTVar), 0);
  EXPECT_EQ(InstalledFontTypeImageIndex(fdtTrueTypeCollectionCFF), 1);
  EXPECT_EQ(InstalledFontTypeImageIndex(fdtPostScript), 2);
  EXPECT_EQ(InstalledFontTypeImageIndex(fdtError), -1);
}

TEST(InstalledFontTree, ATreeOfInstalledFacesSortsByHeaderClicks) {
  InstalledTreeApp();
  std::vector<std::unique_ptr<TFontItem>> items;
  // The files are listed out of family order, so the first click has rows to move.
  for (const char* name : {"truetype/dejavu/DejaVuSans-Bold.ttf", "truetype/dejavu/DejaVuSerif.ttf",
                           "truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSansMono.ttf"}) {
    const std::string file = test::SystemFont(name);
    if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
    TRegistryFontFileItem reader(file);
    reader.ProcessFiles();
    // Only face 0 is taken below, so a file must hold exactly one.
    ASSERT_EQ(reader.Count(), 1) << file << reader.ErrorText();
    auto item = std::make_unique<TFontItem>();
    item->Assign(reader.Get(0));
    // The reader ends with each pass, so the face goes into an entry that outlives it. Path and
    // size are set after Assign so that nothing it copies can replace them.
    item->FileName = file;
    item->FileSize = reader.FileSize();
    items.push_back(std::move(item));
  }
  // The tree is declared after the entries and so is destroyed before them.
  QTreeWidget tree;
  // This list sets the column numbers used by the clicks below: 0 is the family, 1 the style and 2
  // the size.
  SetInstalledFontColumns(tree, {TInstalledFontColumn::ifcFamily, TInstalledFontColumn::ifcStyle,
                                 TInstalledFontColumn::ifcSize});
  const std::vector<QIcon> images{QIcon(QPixmap(16, 16)), QIcon(QPixmap(16, 16))};
  // Each row is created with the tree as its parent, and the tree deletes it.
  for (const auto& item : items) (new TInstalledFontTreeItem(&tree, *item))->UpdateTexts(images);
  // Rows are told apart by file name, since the regular and bold faces share one family text. The
  // cast holds because every row was created as a TInstalledFontTreeItem.
  auto order = [&tree] {
    std::vector<std::string> names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
      const auto* row = static_cast<TInstalledFontTreeItem*>(tree.topLevelItem(i));
      names.push_back(std::filesystem::path(row->Font().FileName).filename().string());
    }
    return names;
  };
  InstalledFontHeaderClick(tree, 0, Qt::LeftButton, false);
  // Family, then the regular weight before the bold one.
  EXPECT_EQ(order(), (std::vector<std::string>{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                               "DejaVuSerif.ttf"}));
  EXPECT_FALSE(tree.topLevelItem(0)->icon(0).isNull());
  InstalledFontHeaderClick(tree, 0, Qt::LeftButton, false);
  // The second click on the same column reverses it, so the family that was last comes first.
  EXPECT_EQ(order().front(), "DejaVuSerif.ttf");
  // Sorting by size follows the files' sizes.
  tree.header()->sectionClicked(2);
  // The click above came as the header's own signal, so it also tests that the header is connected
  // to the sorting.
  const std::vector<std::string> bySize = order();
  for (size_t i = 1; i < bySize.size(); ++i) {
    const auto* a = static_cast<TInstalledFontTreeItem*>(tree.topLevelItem(static_cast<int>(i - 1)));
    const auto* b = static_cast<TInstalledFontTreeItem*>(tree.topLevelItem(static_cast<int>(i)));
    // Neighbours may be equal, since files of the same size fall back to the family order.
    EXPECT_LE(a->Font().FileSize, b->Font().FileSize);
  }
  EXPECT_EQ(tree.header()->sortIndicatorSection(), 2);
}

}  // namespace
}  // namespace vf
