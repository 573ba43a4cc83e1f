// OS/2, post, meta, gasp, TSIV and DSIG on small hand-made data: version
// upgrades, the post name indexes, ignored data and damaged input.
#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "sfnt/gasptable.h"
#include "sfnt/metatable.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "sfnt/signaturetables.h"
#include "support/fixtures.h"
#include "tablebytes.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

TEST(InfoTables, Os2Version0IsWrittenAsVersion4) {
  TTableOS_2 os2;
  os2.Version = 0;
  // Outside the valid weights 1 to 1000, so loading replaces it with 400; the 0 set further down
  // meets the same rule.
  os2.usWeightClass = 1200;
  os2.ulCodePageRange1 = 7;
  const TBytes v0 = Saved(os2);
  ASSERT_EQ(v0.size(), 78u);
  TTableOS_2 back;
  Load(back, v0);
  EXPECT_EQ(back.Version, 4);
  EXPECT_EQ(back.usWeightClass, 400);
  EXPECT_EQ(back.ulCodePageRange1, 0u);
  EXPECT_EQ(back.usUpperPointSize, 0xFFFF);
  // The 78 bytes of version 0 plus two 4-byte code page ranges and five 2-byte fields make the 96
  // bytes of version 4.
  EXPECT_EQ(Saved(back).size(), 96u);
  back.usWeightClass = 0;
  // Version 5 adds the optical point sizes, so the version has to be raised for usLowerPointSize
  // to reach the bytes.
  back.Version = 5;
  back.usLowerPointSize = 9;
  TTableOS_2 v5;
  Load(v5, Saved(back));
  EXPECT_EQ(v5.usWeightClass, 400);
  EXPECT_EQ(v5.usLowerPointSize, 9);
  EXPECT_EQ(test::ExceptionMessage([&] { Load(v5, TBytes(v0.begin(), v0.end() - 1)); }), "The OS/2 table is cut short.");
  EXPECT_EQ(v5.usLowerPointSize, 9);
}

// Takes the 32 bytes of a post table without names and overwrites the big-endian format number in
// front: 0x00025000 becomes 0, 2, 0x50, 0. No name data follows, whatever the format promises.
TBytes PostHeader(uint32_t aFormat) {
  TTablePost post;
  TBytes b = Saved(post);
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(aFormat >> (24 - 8 * i));
  return b;
}

TEST(InfoTables, PostFormats) {
  TTablePost post;
  EXPECT_EQ(Saved(post).size(), 32u);  // no names: format 3.0
  EXPECT_EQ(At16(Saved(post), 0), 3);
  Load(post, PostHeader(0x00010000));
  // Format 1.0 implies the 258 standard Macintosh names, with A at index 36. Saving turns them
  // into format 2.0, one 2-byte index per glyph and no strings.
  ASSERT_EQ(post.NumberOfEntries(), 258);
  EXPECT_EQ(post.GetPostScriptName(36), "A");
  const TBytes two = Saved(post);
  EXPECT_EQ(At16(two, 0), 2);
  EXPECT_EQ(At16(two, 32), 258);
  EXPECT_EQ(two.size(), 34u + 2 * 258);  // standard names only
  for (uint32_t format : {0x00025000u, 0x00040000u, 0x00021000u, 0x00070000u}) {
    Load(post, PostHeader(format));
    EXPECT_EQ(post.NumberOfEntries(), 0) << std::hex << format;
    EXPECT_EQ(post.fFormatType, 0x00020000u);
  }
}

TEST(InfoTables, PostCustomNamesAreNotShared) {
  TTablePost post;
  // Indexes from 258 up point to the strings after the index array. The repeated name gets 258 and
  // 259, each with its own length byte and 11 characters: 40 + 2 * 12 bytes.
  for (const char* name : {"A", "uni0410.alt", "uni0410.alt"}) post.AddPostScriptName(name);
  const TBytes b = Saved(post);
  EXPECT_EQ(At16(b, 32), 3);
  EXPECT_EQ(At16(b, 34), 36);
  EXPECT_EQ(At16(b, 36), 258);
  EXPECT_EQ(At16(b, 38), 259);
  EXPECT_EQ(b.size(), 40u + 2 * 12);
  TTablePost back;
  Load(back, b);
  EXPECT_EQ(back.PostScriptNameEntries, post.PostScriptNameEntries);
  EXPECT_EQ(test::ExceptionMessage([&] { back.SetPostScriptName(3, "x"); }),
            "SetPostScriptName Index 3, Value x, while count is 3");
}

TEST(InfoTables, PostDamagedNames) {
  TBytes b = PostHeader(0x00020000);
  // The words are the glyph count and two name indexes: 36 is the standard A, and 300 - 258 = 42
  // is a custom name. The missing name becomes an empty text, not an error.
  for (int w : {2, 36, 300}) {  // glyph 1 names custom name 42, which is missing
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w));
  }
  TTablePost post;
  Load(post, b);
  EXPECT_EQ(post.PostScriptNameEntries, (std::vector<std::string>{"A", ""}));
  TBytes cutString = b;
  cutString[cutString.size() - 1] = 2;  // glyph 1 names custom name 0 (index 258) ...
  cutString.push_back(5);               // ... whose five bytes are missing
  cutString.push_back('x');
  EXPECT_EQ(test::ExceptionMessage([&] { Load(post, cutString); }), "The post table is cut short.");
  EXPECT_EQ(post.NumberOfEntries(), 2);
  b[33] = 200;  // 200 glyphs, two indexes
  EXPECT_EQ(test::ExceptionMessage([&] { Load(post, b); }), "The post table is cut short.");
}

TEST(InfoTables, MetaKeepsTheLanguageTexts) {
  TTableMeta meta;
  EXPECT_TRUE(meta.IsEmpty());
  meta.fDataSlng = "Latn,Cyrl";
  const TBytes one = Saved(meta);
  // 16 bytes of header, one 12-byte map and 9 bytes of text; the map begins with its tag at 16 and
  // its data offset at 20.
  ASSERT_EQ(one.size(), 28u + 9);
  EXPECT_EQ(TBytes(one.begin() + 16, one.begin() + 20), (TBytes{'s', 'l', 'n', 'g'}));
  meta.fDataDlng = std::string(20000, 'a');
  TTableMeta back;
  Load(back, Saved(meta));
  EXPECT_EQ(back.fDataDlng, "");  // over 10,000 bytes: ignored
  EXPECT_EQ(back.fDataSlng, "Latn,Cyrl");
  TBytes far = one;
  far[23] = 0xF0;  // the data offset points past the table
  EXPECT_EQ(test::ExceptionMessage([&] { Load(back, far); }), "The meta table is cut short.");
  TBytes many = one;
  // Byte 14 belongs to the map count; that many 12-byte maps cannot fit into 37 bytes, and the
  // load fails with the earlier texts intact.
  many[14] = 0x10;  // 4,096 maps
  EXPECT_EQ(test::ExceptionMessage([&] { Load(back, many); }), "The meta table is cut short.");
  EXPECT_EQ(back.fDataSlng, "Latn,Cyrl");
}

TEST(InfoTables, GaspRangesStaySorted) {
  TTableGasp gasp;
  for (int ppem : {20, 8, 0xFFFF}) gasp.AddRange(ppem, 2);
  ASSERT_EQ(gasp.Count(), 3);
  EXPECT_EQ(gasp.Get(0).RangeMaxPPEM, 8);
  EXPECT_EQ(gasp.Get(1).RangeMaxPPEM, 20);
  EXPECT_EQ(At16(Saved(gasp), 0), 0);
  // Behaviours up to 3 fit version 0; 15 also sets the two bits above them, which needs version 1.
  gasp.AddRange(30, 15);
  EXPECT_EQ(At16(Saved(gasp), 0), 1);
  TTableGasp back;
  Load(back, Saved(gasp));
  EXPECT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Get(2).RangeGaspBehavior, 15);
  gasp.SetSingleGrayRange();
  EXPECT_EQ(Saved(gasp), (TBytes{0, 1, 0, 1, 0xFF, 0xFF, 0, 10}));
  Load(back, {0, 2, 0, 1, 0, 8, 0, 1});  // unknown version: no ranges
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(test::ExceptionMessage([&] { Load(back, {0, 1, 0, 9, 0, 8}); }), "The gasp table is cut short.");
}

TEST(InfoTables, DsigHeaderAndTsivText) {
  TTableDSIG dsig;
  Load(dsig, {0, 0, 0, 1, 0, 2, 0, 1, 0xAA, 0xBB});  // signature records follow
  EXPECT_EQ(dsig.FNumSigs, 2);
  EXPECT_EQ(Saved(dsig), (TBytes{0, 0, 0, 1, 0, 2, 0, 1}));
  TTableTSIV tsiv;
  // 0xFF 0xFE marks UTF-16 little-endian. CR LF and a lone LF both end a line, and 0xE9 comes out
  // as UTF-8.
  Load(tsiv, {0xFF, 0xFE, 'D', 0, 'E', 0, 'F', 0, '\r', 0, '\n', 0, 0xE9, 0, '\n', 0});
  EXPECT_EQ(tsiv.fData, (std::vector<std::string>{"DEF", "\xC3\xA9"}));
  // Without the mark each byte is one character, so 0xE9 gives the same letter, and the last line
  // needs no line end.
  Load(tsiv, {'a', '\n', 0xE9});
  EXPECT_EQ(tsiv.fData, (std::vector<std::string>{"a", "\xC3\xA9"}));
  EXPECT_TRUE(Saved(tsiv).empty());
}

}  // namespace
}  // namespace vf
