/*
 * Checks a list of coloured tags and the object that either points into such a list or carries a
 * colour of its own. The list starts with five default tags and can be switched to a set of
 * twelve, extended by colour, copied and streamed. A tag object looks its colour up in the
 * settings it was built with, so an index has a meaning only together with that list. Both types
 * report changes through fOnChange, and the tests count those calls.
 */
#include "fontdata/tagsettings.h"

#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf {
namespace {

TEST(TagSettings, NewSettingsHoldTheDefaultTags) {
  TTagSettings t;
  ASSERT_EQ(t.Count(), 5);
  EXPECT_EQ(t.Items(0).TagColor(), 0xFFFF6666u);
  EXPECT_EQ(t.Items(0).TagDescription(), "Important");
  EXPECT_EQ(t.Items(4).TagDescription(), "Workspace");
  EXPECT_EQ(t.Items(3).DefaultIndex(), 3);
  // Indexes on either side of the list give colour 0 instead of an error.
  EXPECT_EQ(t.TagColor(5), 0u);
  EXPECT_EQ(t.TagColor(-1), 0u);
  t.InitGlyphs();
  ASSERT_EQ(t.Count(), 12);
  EXPECT_EQ(t.Items(11).TagDescription(), "Dark Gray");
  // Tags of the larger set are not default tags, which -1 expresses.
  EXPECT_EQ(t.Items(0).DefaultIndex(), -1);
  t.Reset();
  EXPECT_EQ(t.Count(), 5);
}

TEST(TagSettings, ForceColorFindsOrNamesANewTag) {
  struct {
    TAlphaColor color;
    int index;
    const char* description;
  } cases[] = {
      {0xFFFF6666, 0, "Important"},  // an existing tag: nothing added
      {0xFFFF9999, 5, "Red"},        // exactly a named colour
      {0x00FF9999, 5, "Red"},        // alpha plays no part in the name
      {0xFFFF99CD, 5, "Rose"},       // near Orchid and Rose: the later row wins
      {0xFF99E6FF, 5, "Cyan"},       // between both Cyan rows
      {0xFF0000FF, 5, "Tag 5"},      // no named colour is near
  };
  for (const auto& c : cases) {
    // Fresh settings for each case keep the first free index at 5.
    TTagSettings t;
    EXPECT_EQ(t.ForceColor(c.color), c.index) << std::hex << c.color;
    // A colour found at index 0 leaves the five tags alone; one added at index 5 makes six.
    EXPECT_EQ(t.Count(), std::max(5, c.index + 1));
    EXPECT_EQ(t.Items(c.index).TagDescription(), c.description) << std::hex << c.color;
    EXPECT_EQ(t.ForceColor(c.color), c.index);  // found again, not added twice
  }
}

TEST(TagSettings, NearestColorNameUsesADistanceOf32) {
  // Each channel is off by 18 here and by 19 below, and the distance is that step times the square
  // root of 3, so the limit of 32 falls between them.
  EXPECT_EQ(NearestColorName(0xFF404040 + 0x120000 + 0x1200 + 0x12), "Dark Gray");  // distance 31.2
  EXPECT_EQ(NearestColorName(0xFF404040 + 0x130000 + 0x1300 + 0x13), "");           // distance 32.9
  int index = 0;
  EXPECT_TRUE(FindGlyphsColorIndex(0xFF335CE6, index));
  EXPECT_EQ(index, 7);
  // This lookup takes exact colours only: a difference of one in blue fails and sets the index to
  // -1.
  EXPECT_FALSE(FindGlyphsColorIndex(0xFF335CE7, index));
  EXPECT_EQ(index, -1);
}

TEST(TagSettings, AssignCopiesAndNotifies) {
  TTagSettings a, b;
  b.InitGlyphs();
  int notified = 0;
  a.fOnChange = [&](TTagSettings& s) {
    EXPECT_EQ(&s, &a);
    ++notified;
  };
  a.Assign(b);
  EXPECT_EQ(notified, 1);
  ASSERT_EQ(a.Count(), 12);
  EXPECT_EQ(a.Items(6).TagDescription(), "Cyan");
  // Assign leaves the copied items without positions, so RebuildIds has to run before ItemIndex is
  // used.
  EXPECT_EQ(a.Items(6).ItemIndex(), -1);
  a.RebuildIds();
  EXPECT_EQ(a.Items(6).ItemIndex(), 6);
}

TEST(TagSettings, StreamRoundTripAndVersions) {
  TTagSettings t;
  t.ForceColor(0xFF123456);
  TMemoryStream s;
  t.SaveToStream(s);
  s.SetPosition(0);
  TTagSettings back;
  // Emptied first, so that the six tags can only come from the stream.
  back.Clear();
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 6);
  EXPECT_EQ(back.Items(5).TagColor(), 0xFF123456u);
  EXPECT_EQ(back.Items(5).TagDescription(), "Tag 5");
  EXPECT_EQ(s.Remaining(), 0);

  TMemoryStream v2;
  WriteInteger(v2, 2);
  WriteInteger(v2, 1);
  v2.SetPosition(0);
  back.LoadFromStream(v2);
  EXPECT_EQ(back.Count(), 0);
  // For version 2 only the version number is consumed; the count after it stays unread and the
  // list ends up empty.
  EXPECT_EQ(v2.Position(), 4);

  // A count the bytes cannot hold fails before allocating; a cut text fails too.
  for (int32_t count : {0x7FFFFFFF, -1}) {
    TMemoryStream bad;
    WriteInteger(bad, 1);
    WriteInteger(bad, count);
    WriteCardinal(bad, 0);
    WriteInteger(bad, 0);
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(bad), EReadError) << count;
  }
  std::vector<uint8_t> bytes = s.Bytes();
  bytes.resize(bytes.size() - 2);
  TMemoryStream cut(bytes);
  EXPECT_THROW(back.LoadFromStream(cut), EReadError);
}

TEST(TagObject, KindsOfTag) {
  TTagSettings tags;
  TTagObject o(&tags);
  int notified = 0;
  o.fOnChange = [&](TTagObject&) { ++notified; };
  // A new object has no tag, which reads as colour 0 and index -1.
  EXPECT_EQ(o.GetTagColor(), 0u);
  EXPECT_EQ(o.GetTagIndex(), -1);
  EXPECT_FALSE(o.GetAvailable());

  o.SetTagIndex(2);
  EXPECT_EQ(notified, 2);  // type and data
  EXPECT_EQ(o.GetTagColor(), 0xFF99FF9Au);
  EXPECT_EQ(o.GetTagIndex(), 2);
  EXPECT_TRUE(o.GetAvailable());
  o.SetTagIndex(2);
  // Setting the same index again changes nothing and so notifies nobody.
  EXPECT_EQ(notified, 2);

  o.SetTagIndex(-1);
  EXPECT_EQ(o.GetTagType(), TTagType::ttNone);
  EXPECT_EQ(o.GetTagIndex(), -1);
  // Removing the tag changes only the type; the old index stays in the data, so the type must be
  // checked before the data is used.
  EXPECT_EQ(o.GetTagData(), 2u);

  o.SetTagIndex(9);  // an index the list does not hold has no colour
  EXPECT_EQ(o.GetTagColor(), 0u);
  EXPECT_FALSE(o.GetAvailable());

  o.SetTagColor(0xFF010203);
  EXPECT_EQ(o.GetTagType(), TTagType::ttCustom);
  EXPECT_EQ(o.GetTagColor(), 0xFF010203u);
  EXPECT_EQ(o.GetTagIndex(), -1);
}

TEST(TagObject, EqualityAndAssign) {
  TTagSettings tags;
  TTagObject a(&tags), b(&tags);
  EXPECT_TRUE(a.EqualsEx(b));
  a.SetTagColor(0xFF112233);
  b.SetTagColor(0xFF112233);
  // Two custom colours do not count as equal even when the values match, while equal indexes do.
  EXPECT_FALSE(a.EqualsEx(b));
  a.SetTagIndex(1);
  b.SetTagIndex(1);
  EXPECT_TRUE(a.EqualsEx(b));
  b.SetTagIndex(3);
  EXPECT_FALSE(a.EqualsEx(b));

  int notified = 0;
  a.fOnChange = [&](TTagObject&) { ++notified; };
  a.Assign(b);
  // Both objects hold an index, so only the data changes, from 1 to 3, and one call follows;
  // assigning equal content again causes none.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(a.GetTagIndex(), 3);
  a.Assign(b);
  EXPECT_EQ(notified, 1);
}

TEST(TagObject, StreamForm) {
  TTagSettings tags;
  TTagObject o(&tags);
  o.SetTagIndex(4);
  TMemoryStream s;
  o.SaveToStream(s);
  // The type takes two bytes and the index four, each with the low byte first.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{2, 0, 4, 0, 0, 0}));
  s.SetPosition(0);
  TTagObject back(&tags);
  back.LoadFromStream(s);
  EXPECT_TRUE(back.EqualsEx(o));

  TMemoryStream unknown(std::vector<uint8_t>{3, 0, 0, 0, 0, 0});
  EXPECT_THROW(back.LoadFromStream(unknown), FontException);
  // The type is complete but the value has only two of its four bytes, so the reader may store
  // nothing until both are read.
  TMemoryStream cut(std::vector<uint8_t>{1, 0, 4, 0});
  EXPECT_THROW(back.LoadFromStream(cut), EReadError);
  EXPECT_EQ(back.GetTagIndex(), 4);  // untouched by the failed reads
}

}  // namespace
}  // namespace vf
