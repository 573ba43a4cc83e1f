/*
 * Checks tables that hold their content as a raw byte stream: copying, comparing, loading and
 * saving, plain or with a length prefix. Stream positions matter throughout, since some calls read
 * from the current position and others take the whole source.
 */
#include "fontdata/fonttable.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

TEST(StreamTable, AssignCopiesBytesAndEquals) {
  TTableStream a(TTag('g', 'l', 'y', 'f')), b(TTag('g', 'v', 'a', 'r'));
  TMemoryStream src(std::vector<uint8_t>{1, 2, 3, 4, 5});
  a.LoadFromStream(src);
  EXPECT_FALSE(a.Equals(&b));
  b.Assign(a);
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_EQ(b.Stream().Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // Assign copies the bytes but not the tag, and Equals above was true in spite of the different
  // tags.
  EXPECT_EQ(b.TableTag(), TTag('g', 'v', 'a', 'r'));
  b.Stream().SetSize(4);
  EXPECT_FALSE(a.Equals(&b));
}

TEST(StreamTable, EqualsOfOtherObjectsIsIdentity) {
  TTableStream a(TTag('S', 'T', 'A', 'T'));
  TObjectEx other;
  // An object that is not a stream table never matches, even though this table is empty.
  EXPECT_FALSE(a.Equals(&other));
  EXPECT_TRUE(a.Equals(&a));
  EXPECT_FALSE(a.Equals(nullptr));
}

TEST(StreamTable, LoadTakesTheWholeStreamAndCopyFromChecksTheCount) {
  TTableStream t(TTag('a', 'v', 'a', 'r'));
  TMemoryStream src(std::vector<uint8_t>{9, 8, 7});
  // The source stands at its end, yet LoadFromStream still takes all three bytes.
  src.SetPosition(3);
  t.LoadFromStream(src);
  EXPECT_EQ(t.Stream().Bytes(), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_FALSE(t.IsEmpty());
  t.Clear();
  EXPECT_FALSE(t.IsEmpty());  // only derived tables decide they have nothing to write

  src.SetPosition(1);
  // With a count, copying starts at the current position: from 1, two bytes give 8 and 7. Asking
  // for 5 there raises EReadError.
  t.CopyFrom(src, 2);
  EXPECT_EQ(t.Stream().Bytes(), (std::vector<uint8_t>{8, 7}));
  src.SetPosition(1);
  EXPECT_THROW(t.CopyFrom(src, 5), EReadError);

  TMemoryStream out;
  out.WriteBuffer("x", 1);
  // A count of zero means the whole source from its beginning, not an empty copy.
  t.CopyFrom(src, 0);
  t.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{'x', 9, 8, 7}));
}

TEST(TableStream, LengthPrefixedFormRoundTripsAndRefusesBadCounts) {
  TTableUnknown empty(TTag("TSI1"));
  TMemoryStream plain, prefixed;
  empty.SaveToStream(plain);
  empty.SaveToStreamEx(prefixed);
  EXPECT_EQ(plain.Size(), 0);
  EXPECT_EQ(prefixed.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));

  TTableHinting hinting(TTag("prep"));
  hinting.Stream().WriteBuffer("\xB0\x01\x2C", 3);
  hinting.SaveToStreamEx(prefixed);
  prefixed.WriteBuffer("tail", 4);
  prefixed.SetPosition(0);
  TTableStream read(TTag("prep"));
  read.Stream().WriteBuffer("old", 3);
  read.LoadFromStreamEx(prefixed);
  // The first record has length zero, so loading it replaces "old" with nothing.
  EXPECT_EQ(read.Stream().Size(), 0);
  read.LoadFromStreamEx(prefixed);
  EXPECT_TRUE(read.Equals(&hinting));
  // Two records take 4 + (4 + 3) = 11 bytes; the trailing "tail" must stay unread.
  EXPECT_EQ(prefixed.Position(), 11);

  // A count past the end or below zero keeps the bytes already held.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{4, 0, 0, 0, 1, 2, 3},
                                          std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1}, std::vector<uint8_t>{1, 0}}) {
    // The inputs announce 4 bytes but hold 3, announce -1, and end inside the four-byte count
    // itself.
    TMemoryStream s(bad);
    EXPECT_THROW(read.LoadFromStreamEx(s), EReadError);
    EXPECT_TRUE(read.Equals(&hinting));
  }
}

}  // namespace
}  // namespace vf
