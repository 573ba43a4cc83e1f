/*
 * Tests the Unicode block list, the planes derived from it and the tables that name the OS/2 range
 * and code page bits. Small block lists are parsed from strings through LoadBlocks, which makes
 * their gaps, order and malformed lines visible in the test itself. The character counts need real
 * data and use the shared database from the test support. Blocks loaded from text alone have
 * ranges and names but a size of 0, which the gap test relies on.
 */
#include "foundation/unicodeblocks.h"

#include <gtest/gtest.h>

#include "foundation/characterranges.h"
#include "foundation/stream.h"
#include "unicodetestdata.h"

namespace vf {
namespace {

void LoadBlocks(TUnicodeBlocks& aBlocks, const std::string& aText) {
  TReadOnlyMemoryStream s(aText.data(), static_cast<int64_t>(aText.size()));
  aBlocks.LoadFromStream(s);
}

TEST(UnicodeBlocks, ParsesBlockLines) {
  TUnicodeBlocks blocks;
  LoadBlocks(blocks,
             "# Blocks\n\n0000..007F; Basic Latin\n0080..00FF;Latin-1 Supplement  \n"
             "10000..1007F; Linear B Syllabary\nXYZ..12; Odd\n0370\n");
  // The comment and the blank line give no block. The two malformed lines still do, so the count
  // is five.
  ASSERT_EQ(blocks.Count(), 5);
  EXPECT_EQ(blocks.Items(0)->StartCode, 0);
  EXPECT_EQ(blocks.Items(0)->EndCode, 0x7F);
  EXPECT_EQ(blocks.Items(0)->BlockName, "Basic Latin");
  // Its line has no space after the semicolon and two at the end; neither affects the name.
  EXPECT_EQ(blocks.Items(1)->BlockName, "Latin-1 Supplement");
  EXPECT_EQ(blocks.Items(2)->StartCode, 0x10000);
  // Unreadable numbers become 0.
  EXPECT_EQ(blocks.Items(3)->StartCode, 0);
  EXPECT_EQ(blocks.Items(3)->EndCode, 0x12);
  EXPECT_EQ(blocks.Items(4)->StartCode, 0x370);
  EXPECT_EQ(blocks.Items(4)->EndCode, 0);
  // The end, 0, lies below the start, 0x370, yet the size is 1 and not negative.
  EXPECT_EQ(blocks.Items(4)->BlockSize(), 1);
  EXPECT_EQ(blocks.GetUnicodeBlock(0x41), blocks.Items(0));
  EXPECT_EQ(blocks.GetUnicodeBlock(0x1FFFF), nullptr);

  // A load that fails also drops the five blocks read before.
  blocks.LoadFromFile("/nonexistent/Blocks.txt");
  EXPECT_EQ(blocks.Count(), 0);
}

TEST(UnicodeBlocks, SymbolPseudoBlocks) {
  TUnicodeBlocks blocks;
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0xF041, nullptr, true)->BlockName, "Symbol");
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0xF041, nullptr, true)->Size, 224);
  // With true as the last argument a code falls below, inside or above the symbol range: 0x41 is
  // before it, 0xF041 in it and 0xF100 after it. Code 0 and codes beyond 0xFFFF belong to none of
  // the three and give null.
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0x41, nullptr, true), &blocks.SymbolUnicodeBlockBefore());
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0xF100, nullptr, true), &blocks.SymbolUnicodeBlockAfter());
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0, nullptr, true), nullptr);
  EXPECT_EQ(blocks.GetUnicodeBlockByValue(0x10000, nullptr, true), nullptr);
  EXPECT_EQ(blocks.PRCBlock().Size, 24068);
  EXPECT_EQ(blocks.AdobeWestern2UnicodeBlock().EndCode, 244);
}

TEST(UnicodeBlocks, BlockSizesFromTheCharacterData) {
  const TUnicodeBlocks& blocks = test::DatabaseBlocks();
  ASSERT_GT(blocks.Count(), 300);
  const TUnicodeBlock* latin = blocks.GetUnicodeBlock(0x41);
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->BlockName, "Basic Latin");
  // Counts SPACE to TILDE, 0x7E - 0x20 + 1 = 95. The control codes of the block are left out.
  EXPECT_EQ(latin->Size, 95);
  EXPECT_EQ(latin->CharCount, 95);
  EXPECT_EQ(latin->CharNameFirst, "SPACE");
  EXPECT_EQ(latin->CharNameLast, "TILDE");
  EXPECT_TRUE(latin->HasKnownUnicodeNames);
  // Given only as a first/last pair: counted up to the last listed code point.
  const TUnicodeBlock* hangul = blocks.GetUnicodeBlock(0xAC00);
  EXPECT_EQ(hangul->BlockName, "Hangul Syllables");
  EXPECT_FALSE(hangul->HasKnownUnicodeNames);
  EXPECT_EQ(hangul->LastChar, 0xD7A3);
  // Gives 11172. The count stops at the last listed character and not at the end of the block.
  EXPECT_EQ(hangul->CharCount, 0xD7A3 - 0xAC00 + 1);
  const TUnicodeBlock* pua = blocks.GetUnicodeBlock(0xE000);
  EXPECT_FALSE(pua->HasKnownUnicodeNames);
  EXPECT_EQ(pua->CharCount, 0xF8FF - 0xE000 + 1);
  // 0x42 lies in the block passed in, so the very same object must come back and not merely an
  // equal one.
  const TUnicodeBlock& same = *blocks.GetUnicodeBlockByValue(0x42, latin, false);
  EXPECT_EQ(&same, latin);
}

TEST(UnicodeBlocks, ExtendFillsGaps) {
  TUnicodeBlocks source, extended;
  LoadBlocks(source, "0010..001F; A\n0020..002F; B\n0040..004F; C\n");
  extended.Extend(source);
  ASSERT_EQ(extended.Count(), 5);
  // Gaps are filled before the first block and between B and C, each 0xF + 1 = 16 codes long. A
  // and B adjoin, so nothing goes between them, and nothing follows C. The copied blocks keep
  // their size of 0.
  const std::vector<std::tuple<int32_t, int32_t, std::string, int32_t>> expected = {
      {0, 0xF, "Reserved", 16}, {0x10, 0x1F, "A", 0}, {0x20, 0x2F, "B", 0}, {0x30, 0x3F, "Reserved", 16},
      {0x40, 0x4F, "C", 0}};
  for (int i = 0; i < extended.Count(); ++i) {
    const TUnicodeBlock& b = *extended.Items(i);
    EXPECT_EQ(std::make_tuple(b.StartCode, b.EndCode, b.BlockName, b.Size), expected[static_cast<size_t>(i)]);
  }
}

TEST(UnicodePlanes, FromBlocks) {
  TUnicodeBlocks blocks;
  // Latin-1 comes after a block of plane 1 on purpose: plane 0 must still grow to 0xFF instead of
  // starting a second entry. The plane is the code shifted right by 16, so 0x10000 and 0x1F600
  // both give 1.
  LoadBlocks(blocks, "0000..007F; Basic Latin\n10000..1007F; Linear B\n0080..00FF; Latin-1\n1F600..1F64F; Emoticons\n");
  TUnicodePlanes planes;
  planes.FromBlocks(blocks);
  ASSERT_EQ(planes.Count(), 2);
  EXPECT_EQ(planes.MinPlane(), 0);
  EXPECT_EQ(planes.MaxPlane(), 1);
  EXPECT_EQ(planes.Items(0)->EndCode, 0xFF);
  EXPECT_EQ(planes.Items(1)->StartCode, 0x10000);
  // A plane ends where its last block ends, not at 0x1FFFF.
  EXPECT_EQ(planes.Items(1)->EndCode, 0x1F64F);
  EXPECT_EQ(planes.Items(1)->PlaneName, "Supplementary Multilingual Plane");
  EXPECT_EQ(planes.GetPlaneIndex(1), 1);
  EXPECT_FALSE(planes.PlaneExists(2));
  EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x1F600), "Supplementary Multilingual Plane");
  EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x30000), "Plane 3");
  EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x10FFFF), "Supplementary Private Use Area-B Plane");
  // 0x110000 is one past the last Unicode code point. Its name is still built from the number,
  // 0x110000 >> 16 = 17.
  EXPECT_EQ(TUnicodePlanes::GetPlaneName(0x110000), "Plane 17");
  // An empty list clears the planes of the earlier call.
  planes.FromBlocks(TUnicodeBlocks());
  EXPECT_EQ(planes.Count(), 0);
}

TEST(CharacterRanges, TablesPerOS2Version) {
  struct TCase {
    int Version;
    size_t Rows;
    int LastBit;
  };
  // Rows and last bit differ because some bits have no row. Version 1 ends at bit 69, which would
  // make 70 rows, but has 68; version 4 has all 128. Version 5 gives the same figures as version
  // 4.
  for (const TCase& c : {TCase{1, 68, 69}, TCase{2, 79, 83}, TCase{3, 87, 92}, TCase{4, 128, 127}, TCase{5, 128, 127}}) {
    const auto rows = UnicodeRangesForOS2Version(c.Version);
    EXPECT_EQ(rows.size(), c.Rows) << c.Version;
    EXPECT_EQ(rows.back().Bit, c.LastBit) << c.Version;
    // Strictly rising bits also mean that no bit occurs twice, so the lookup below can stop at its
    // first match.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].Bit, rows[i].Bit);
  }
  auto text = [](int aVersion, int aBit) {
    for (const auto& r : UnicodeRangesForOS2Version(aVersion))
      if (r.Bit == aBit) return r.Description;
    return std::string("(none)");
  };
  EXPECT_EQ(text(1, 56), "Hangul");
  EXPECT_EQ(text(1, 57), "(none)");
  EXPECT_EQ(text(1, 69), "Specials");
  EXPECT_EQ(text(2, 7), "Greek");
  EXPECT_EQ(text(2, 8), "(none)");
  // Only the start of this long description is compared, 13 characters with the dash and the space
  // after it.
  EXPECT_EQ(text(2, 57).substr(0, 13), "Surrogates - ");
  EXPECT_EQ(text(2, 70), "Tibetan");
  EXPECT_EQ(text(3, 53), "(none)");
  EXPECT_EQ(text(3, 7), "Greek and Coptic");
  EXPECT_EQ(text(3, 57).substr(0, 14), "Non-Plane 0 - ");
  EXPECT_EQ(text(3, 91), "Variation Selectors");
  EXPECT_EQ(text(4, 38), "Mathematical Operators, Supplemental Mathematical Operators, Miscellaneous Mathematical "
                         "Symbols-A, Miscellaneous Mathematical Symbols-B");
  EXPECT_EQ(text(4, 60), "Private Use Area (plane 0)");
  // The tab after the second comma is part of the table's text.
  EXPECT_EQ(text(4, 75), "Ethiopic, Ethiopic Supplement,\tEthiopic Extended");
  EXPECT_EQ(text(4, 122), "Domino Tiles, Mahjong Tiles");
  EXPECT_EQ(text(4, 127), "Reserved for process-internal usage");

  const auto pages = CodePageRangeBitNames();
  // The index is the bit number across two 32-bit words, so 63 is the top bit of the second.
  ASSERT_EQ(pages.size(), 64u);
  EXPECT_STREQ(pages[0], "Latin 1 (1252)");
  EXPECT_STREQ(pages[9], "Reserved for Alternate ANSI");
  EXPECT_STREQ(pages[22], "Reserved for Alternate ANSI & OEM");
  EXPECT_STREQ(pages[29], "Macintosh Character Set (US Roman)");
  EXPECT_STREQ(pages[47], "Reserved for OEM");
  EXPECT_STREQ(pages[63], "US (437)");
}

}  // namespace
}  // namespace vf
