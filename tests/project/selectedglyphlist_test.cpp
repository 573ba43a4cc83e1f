// The selected glyph list: a sorted set of glyph indexes.
#include <gtest/gtest.h>

#include <vector>

#include "fontdata/streamprimitives.h"
#include "project/selectedglyphlist.h"
#include "support/fixtures.h"

namespace vf::test {
namespace {

// Checks how the list behaves as a set through its public calls alone. The tests build lists by
// selecting glyphs or loading a stream, then compare the whole content, which ItemsOf copies out
// by position. After a load, GetSelected is called before the positions are read, because that
// lookup is what puts the loaded indexes in order.
std::vector<int32_t> ItemsOf(const TSelectedGlyphList& aList) {
  std::vector<int32_t> items;
  for (int i = 0; i < aList.Count(); ++i) items.push_back(aList.Items(i));
  return items;
}

TEST(SelectedGlyphList, SelectingKeepsOneSortedEntryPerGlyph) {
  TSelectedGlyphList list;
  list.SetSelected(7, true);
  list.SetSelected(7, true);
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{7}));
  list.SetSelected(7, false);
  EXPECT_EQ(list.Count(), 0);
  list.SetSelected(4, false);  // not selected: nothing changes
  EXPECT_EQ(list.Count(), 0);
  for (int32_t g : {9, 3, 5}) list.SetSelected(g, true);
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{3, 5, 9}));
  EXPECT_TRUE(list.GetSelected(5));
  EXPECT_FALSE(list.GetSelected(4));
  list.SelectSingleGlyph(11);
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{11}));
}

TEST(SelectedGlyphList, LoadedIndexesAreSortedAtTheNextLookup) {
  TMemoryStream s;
  WriteInteger(s, 3);
  // The stream is a count followed by that many indexes, here unsorted and with 8 twice.
  for (int32_t g : {8, 2, 8}) WriteInteger(s, g);
  s.SetPosition(0);
  TSelectedGlyphList list;
  list.LoadFromStream(s);
  EXPECT_TRUE(list.GetSelected(2));
  EXPECT_TRUE(list.GetSelected(8));
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{2, 8}));
  TMemoryStream out;
  list.SaveToStream(out);
  out.SetPosition(0);
  // The saved count is 2, not the 3 that was loaded: the second 8 is gone.
  EXPECT_EQ(ReadInteger(out), 2);
  EXPECT_EQ(ReadInteger(out), 2);
  EXPECT_EQ(ReadInteger(out), 8);
}

TEST(SelectedGlyphList, ATruncatedStreamLeavesTheSelection) {
  TMemoryStream s;
  WriteInteger(s, 5);
  // The count promises five indexes but one follows, so the load fails partway and must not have
  // touched the 4 selected earlier.
  WriteInteger(s, 1);
  s.SetPosition(0);
  TSelectedGlyphList list;
  list.SetSelected(4, true);
  EXPECT_THROW(list.LoadFromStream(s), Exception);
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{4}));
}

TEST(SelectedGlyphList, DeleteLastExcludeAssign) {
  TSelectedGlyphList list;
  for (int32_t g : {1, 2, 3}) list.SetSelected(g, true);
  TSelectedGlyphList copy;
  copy.Assign(list);
  list.DeleteLast(1);
  EXPECT_EQ(ItemsOf(list), (std::vector<int32_t>{1, 2}));
  // Asking for more entries than the two left empties the list instead of raising.
  list.DeleteLast(5);
  EXPECT_EQ(list.Count(), 0);
  TSelectedGlyphList some;
  some.SetSelected(2, true);
  // 40 is not in the copy, so excluding it has no effect. The copy still holds 3, although the
  // original lost it.
  some.SetSelected(40, true);
  copy.Exclude(some);
  EXPECT_EQ(ItemsOf(copy), (std::vector<int32_t>{1, 3}));
}

TEST(SelectedGlyphList, PositionsOutsideTheListRaise) {
  TSelectedGlyphList list;
  list.SetSelected(1, true);
  EXPECT_THROW(list.Items(1), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Items(-1), EArgumentOutOfRangeException);
}

}  // namespace
}  // namespace vf::test
