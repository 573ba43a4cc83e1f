/*
 * Tests bounded most-recent-first file lists and their binary form. Force puts an entry at the
 * front and drops the last one when the list is over its maximum, whereas loading appends in
 * stream order. Streams that are cut short or carry impossible lengths must end in EReadError.
 */
#include "foundation/recentfiles.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(RecentFiles, ForcingMovesToTheFrontAndTrims) {
  TRecentFileList fonts(26);
  fonts.Force("/f/Family.ttc", 0);
  // An entry is identified by file name and font index together, so the same file with another
  // index is a second entry.
  fonts.Force("/f/Family.ttc", 1);
  ASSERT_EQ(fonts.Count(), 2u);
  EXPECT_EQ(fonts[0].FontIndex, 1);
  fonts.Force("/f/Family.ttc", 0);
  EXPECT_EQ(fonts[0].FontIndex, 0);
  EXPECT_EQ(fonts.Count(), 2u);
  // Two entries plus 25 new ones make 27, one over the maximum of 26, so index 1, which had moved
  // to the back, falls out.
  for (int i = 0; i < 25; ++i) fonts.Force("/f/" + std::to_string(i) + ".ttf", 0);
  EXPECT_EQ(fonts.Count(), 26u);
  EXPECT_EQ(fonts[25].FileName, "/f/Family.ttc");  // the oldest entry was dropped
  EXPECT_EQ(fonts[25].FontIndex, 0);
  fonts.Remove("/f/24.ttf", 0);
  EXPECT_EQ(fonts[0].FileName, "/f/23.ttf");
  fonts.SetMax(3);
  EXPECT_EQ(fonts.Count(), 3u);
}

TEST(RecentFiles, TheBinaryFormCountsBytesAndAppendsOnLoading) {
  TRecentFiles recents;
  recents.Fonts().Force("/\xC3\xA9.otf", 2);
  TMemoryStream out;
  recents.SaveToStream(out);
  // Eight zero bytes are the count of an empty list that precedes the fonts. Then come the font
  // count as 64 bits, the name's length in UTF-8 bytes (1 + 2 + 4 = 7), the name, and the index as
  // 32 bits, low byte first.
  EXPECT_EQ(out.Bytes(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, '/', 0xC3, 0xA9, '.', 'o', 't', 'f',
                                2, 0, 0, 0}));
  TRecentFiles loaded;
  loaded.Fonts().Force("/kept.ttf", 0);
  out.SetPosition(0);
  loaded.LoadFromStream(out);
  ASSERT_EQ(loaded.Fonts().Count(), 2u);
  EXPECT_EQ(loaded.Fonts()[0].FileName, "/kept.ttf");
  EXPECT_EQ(loaded.Fonts()[1].FileName, "/\xC3\xA9.otf");
  EXPECT_EQ(loaded.Fonts()[1].FontIndex, 2);
}

TEST(RecentFiles, LoadingTwelveProjectsKeepsTheFirstTen) {
  TRecentFileList many;
  for (int i = 12; i >= 1; --i) many.Force("p" + std::to_string(i), 0);  // p1 first
  TMemoryStream s;
  many.SaveToStream(s);
  s.SetPosition(0);
  TRecentFileList projects(10);
  projects.LoadFromStream(s);
  ASSERT_EQ(projects.Count(), 10u);
  EXPECT_EQ(projects[0].FileName, "p1");
  EXPECT_EQ(projects[9].FileName, "p10");
  // A long name needs more than one length byte.
  TRecentFileList longName;
  longName.Force(std::string(300, 'x'), 0);
  TMemoryStream l;
  longName.SaveToStream(l);
  // Lengths are stored seven bits at a time, low bits first, with the top bit meaning that more
  // follows. 300 is 2 * 128 + 44, which gives 0x2C + 0x80 = 0xAC and then 2. Offset 8 is just past
  // the count.
  EXPECT_EQ(l.Bytes()[8], 0xAC);
  EXPECT_EQ(l.Bytes()[9], 0x02);
}

TEST(RecentFiles, BadStreamsAreClearErrors) {
  struct TCase {
    Bytes bytes;
    const char* message;
  };
  // In turn: a length that decodes to 0xFFFFFFFF, or -1 as a signed number; a length of 80 with
  // far fewer bytes left; a huge count followed by a single entry; and a count cut off after three
  // bytes.
  const TCase cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}, "Invalid string length"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0x50, 'a', 'b', 0, 0, 0, 0}, "Attempt to read past end of stream"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 'a', 0, 0, 0, 0}, "Attempt to read past end of stream"},
      {{1, 0, 0}, "Attempt to read past end of stream"},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    TRecentFileList list;
    try {
      list.LoadFromStream(s);
      ADD_FAILURE() << c.message;
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vf
