// Moving around the grouped glyph list: the active group, the item near a
// point on a group header, scrolling an item into view with its group's
// header, and forcing an item to the top (other positions refused).
#include <gtest/gtest.h>

#include "foundation/appsettings.h"
#include <QScrollBar>
#include "overviewharness.h"
#include "support/fixtures.h"
#include "ui/overview/glyphlistsorter.h"

namespace vf {
namespace {

class GlyphListNavigation : public ::testing::Test {
protected:
  GlyphListNavigation() {
    AppSettings().OverviewColCat = "";
    const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    EXPECT_FALSE(font.empty());
    fOverview.Open(font);
    // All glyphs, grouped by advance width.
    List().Sorter().SetGroupColumn(TGroupColumn::gcAdvanceWidth);
    List().Rebuild();
    List().resize(640, 420);
    List().show();
    QApplication::processEvents();
    List().OnSelectionChanged = [this](TGlyphListView&) { ++fNotified; };
  }
  TGlyphListView& List() { return *fOverview.fList; }
  int FirstOfGroup(int aGroup) {
    for (int i = 0; i < List().ItemCount(); ++i)
      if (List().GroupOfItem(i) == aGroup) return i;
    return -1;
  }

  test::TOverviewHarness fOverview;
  int fNotified = 0;
};

TEST_F(GlyphListNavigation, TheActiveGroupScrollsToItsHeaderAndSelectsItsFirstItem) {
  ASSERT_GT(List().GroupCount(), 5);
  const int group = 4;
  const int first = FirstOfGroup(group);
  ASSERT_GE(first, 0);
  List().SetActiveGroupIndex(group);
  EXPECT_EQ(List().ActiveGroupIndex(), group);
  EXPECT_EQ(List().VerticalOffset(), std::min(List().GroupHeaderRect(group).top(), List().verticalScrollBar()->maximum()));
  EXPECT_EQ(List().SelectedItems(), std::vector<int>{first});
  EXPECT_EQ(List().FocusedItem(), first);
  EXPECT_EQ(List().AnchorItem(), first);
  EXPECT_EQ(fNotified, 1);
  // Outside the groups nothing changes.
  for (int outside : {-1, List().GroupCount()}) {
    List().SetActiveGroupIndex(outside);
    EXPECT_EQ(List().ActiveGroupIndex(), group);
    EXPECT_EQ(List().FocusedItem(), first);
  }
}

TEST_F(GlyphListNavigation, APointOnAGroupHeaderFindsTheItemBelowIt) {
  const int group = 2;
  List().SetVerticalOffset(List().GroupHeaderRect(group).top());
  const QRect header = List().GroupHeaderRect(group);
  const int y = header.top() + header.height() / 2 - List().VerticalOffset();
  EXPECT_EQ(List().GetItemAt(5, y), -1);
  EXPECT_EQ(List().GetItemNear(5, y), FirstOfGroup(group));
  // Beside the cells (right of the last column) nothing is near.
  EXPECT_EQ(List().GetItemNear(List().ColumnCount() * List().CellSize().width() + 1, y), -1);
}

TEST_F(GlyphListNavigation, ScrollingAFirstRowItemIntoViewKeepsItsHeaderVisible) {
  const int group = 3;
  const int first = FirstOfGroup(group);
  const QRect header = List().GroupHeaderRect(group);
  // Just below the header: the first row's item brings the header back.
  List().SetVerticalOffset(header.top() + header.height() + 4);
  List().ScrollNodeIntoView(first);
  EXPECT_EQ(List().VerticalOffset(), header.top());
  // An item far below comes into view fully.
  const int far = List().ItemCount() - 1;
  List().ScrollNodeIntoView(far);
  EXPECT_TRUE(List().IsItemInView(far, false));
  // Without an item the focused one is meant; none focused does nothing.
  List().SetFocusedItem(-1);
  const int offset = List().VerticalOffset();
  List().ScrollNodeIntoView();
  EXPECT_EQ(List().VerticalOffset(), offset);
}

TEST_F(GlyphListNavigation, OnlyTheTopPositionIsForcedAndOthersAreRefusedUntouched) {
  const int item = FirstOfGroup(6) + 1;
  List().ForceNodeIntoViewByPosition(item, 0, -5);
  EXPECT_EQ(List().VerticalOffset(), List().GetItemRect(item).top() - 5);
  const int offset = List().VerticalOffset();
  for (int position : {1, 2, -1}) {
    const std::string message = test::ExceptionMessage([&] { List().ForceNodeIntoViewByPosition(item + 40, position, 0); });
    EXPECT_EQ(message, "ForceNodeIntoViewByPosition: Only \"top\" is supported for now");
    EXPECT_EQ(List().VerticalOffset(), offset);
  }
}

TEST_F(GlyphListNavigation, TheTopItemKeepsItsPlaceWhenAResizeChangesTheColumns) {
  // The first item of a row below the group's first one.
  const int item = FirstOfGroup(5) + List().ColumnCount();
  List().ForceNodeIntoViewByPosition(item, 0, 6);
  ASSERT_EQ(List().GetItemNear(0, 0), item);
  const int columns = List().ColumnCount();
  List().resize(List().width() / 2, List().height());
  QApplication::processEvents();
  ASSERT_NE(List().ColumnCount(), columns);
  EXPECT_EQ(List().VerticalOffset(), List().GetItemRect(item).top() + 6);
  EXPECT_TRUE(List().IsItemInView(item, true));
}

}  // namespace
}  // namespace vf
