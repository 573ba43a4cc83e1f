/*
 * Checks a list of integers and a two-dimensional integer array through their visible results. The
 * list tests follow its change flag, its binary and text forms and its comparisons. The array test
 * covers what happens to indexes outside the array, which depends on the switches set before the
 * access.
 */
#include "foundation/integerlist.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"

namespace vf {
namespace {

TEST(IntegerList, ChangedFlagFollowsEveryChange) {
  TIntegerList l;
  EXPECT_FALSE(l.Changed());
  // Clearing an empty list changes nothing, so the flag stays down.
  l.Clear();
  EXPECT_FALSE(l.Changed());
  l.Add(1);
  EXPECT_TRUE(l.Changed());
  l.ResetChanges();
  l.Add(2);
  l.ResetChanges();
  l.Swap(0, 1);
  EXPECT_TRUE(l.Changed());
  EXPECT_EQ(l.ToCommaSeparated(), "2,1");
  l.ResetChanges();
  // Index 2 equals the count. The swap throws before it touches the items or the flag.
  EXPECT_THROW(l.Swap(0, 2), EArgumentOutOfRangeException);
  EXPECT_FALSE(l.Changed());
  EXPECT_EQ(l.ToCommaSeparated(), "2,1");
}

TEST(IntegerList, StreamFormRoundTripsAndRejectsTruncation) {
  TIntegerList l{1, 2};
  TMemoryStream s;
  l.SaveToStream(s);
  // A 32-bit little-endian count comes first, then 4 bytes for each item.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
  s.SetPosition(0);
  TIntegerList back;
  back.LoadFromStream(s);
  EXPECT_TRUE(back.Matches(l));

  TMemoryStream empty;
  TIntegerList().SaveToStream(empty);
  EXPECT_EQ(empty.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

  // A count larger than the bytes that follow fails before allocating.
  TMemoryStream huge(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
  EXPECT_THROW(back.LoadFromStream(huge), EReadError);
  // Two bytes are too few even for the count.
  TMemoryStream cut(std::vector<uint8_t>{2, 0});
  EXPECT_THROW(back.LoadFromStream(cut), EReadError);
}

// Commas and blanks both separate items. An empty or unreadable item becomes 0 instead of being
// dropped, so "1, 2,,x" gives four items and "1," gives two.
TEST(IntegerList, TextForms) {
  struct {
    const char* text;
    const char* values;
  } cases[] = {
      {"", ""},        {"5", "5"},          {"1,2", "1,2"},        {"7 8", "7,8"},         {"1,", "1,0"},
      {"$10", "16"},   {"0x1F", "31"},      {"1, 2,,x", "1,2,0,0"}, {"-4 , 5", "-4,5"},      {"\"3\",4", "3,4"},
  };
  for (const auto& c : cases) {
    TIntegerList l;
    l.FromCommaSeparated(c.text);
    EXPECT_EQ(l.ToCommaSeparated(), c.values) << c.text;
  }
  TIntegerList l{1, 2};
  EXPECT_EQ(l.ToLogString(), "1 | 2 | ");
  EXPECT_EQ(TIntegerList().ToLogString(), "");
}

TEST(IntegerList, Queries) {
  // An empty list counts as all zero.
  EXPECT_TRUE(TIntegerList().AllZero());
  EXPECT_FALSE((TIntegerList{0, 0, 3}).AllZero());
  EXPECT_FALSE((TIntegerList{1, 2}).Matches(TIntegerList{2, 1}));
  TIntegerList l{4};
  l.AddUnique(4);
  l.AddUnique(5);
  EXPECT_EQ(l.ToCommaSeparated(), "4,5");
}

TEST(DynamicIntegerArray, ToleratedEdges) {
  TDynamicIntegerArray g(2, 3, 7);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.GetValue(r, c), 7);
  EXPECT_THROW(g.GetValue(-1, 0), EArgumentOutOfRangeException);  // never reads outside

  g.SetAllowOutOfBoundingBox(true);
  g.SetOutOfBoundingValue(255);
  EXPECT_EQ(g.GetValue(-5, 0), 255);
  // The array has rows 0 and 1, so this write is dropped without an error and must not land in the
  // last row.
  g.SetValue(2, 0, 1);
  EXPECT_EQ(g.GetValue(1, 0), 7);

  TDynamicIntegerArray b(2, 3, 0);
  b.SetAllowOneBorderAroundActualArray(true);
  b.SetOutOfBoundingValue(-9);
  // With the one-cell border, row -1 and column 3 give the outside value, while row -2 still
  // throws.
  EXPECT_EQ(b.GetValue(-1, 1), -9);
  EXPECT_EQ(b.GetValue(1, 3), -9);
  EXPECT_THROW(b.GetValue(-2, 1), EArgumentOutOfRangeException);
}

}  // namespace
}  // namespace vf
