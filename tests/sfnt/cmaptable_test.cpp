// The cmap table around its subtables: record order and repeats, shared
// subtables, the code-page records, routing characters, and the format 12
// record that takes what format 4 cannot hold.
#include <gtest/gtest.h>

#include <sstream>

#include "cmappeer.h"
#include "tablebytes.h"
#include "foundation/codepages.h"
#include "support/fixtures.h"

namespace vf {
namespace {

std::vector<std::pair<uint16_t, uint16_t>> Pairs(const TTableCmap& aTable) {
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  for (int i = 0; i < aTable.NumberOfEncodingTables(); ++i)
    pairs.emplace_back(aTable.GetEncodingEntry(i).PlatformID, aTable.GetEncodingEntry(i).PlatformSpecificEncodingID);
  return pairs;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t o) {
  return (uint32_t{b[o]} << 24) | (uint32_t{b[o + 1]} << 16) | (uint32_t{b[o + 2]} << 8) | b[o + 3];
}

TEST(CmapTable, RecordsRepeatsAndSharing) {
  TTableCmap cmap;
  ASSERT_NE(cmap.AddNewPlatform(3, 1), nullptr);
  EXPECT_EQ(cmap.AddNewPlatform(3, 1), nullptr);  // a repeat outside platform 1: refused
  ASSERT_NE(cmap.AddNewPlatform(1, 0), nullptr);
  ASSERT_NE(cmap.AddNewPlatform(1, 0), nullptr);  // platform 1 may repeat
  ASSERT_NE(cmap.AddNewPlatform(0, 3), nullptr);
  cmap.Add(7, 7, 5, 0x41);  // a missing pair goes to the end, out of order
  EXPECT_EQ(Pairs(cmap), (std::vector<std::pair<uint16_t, uint16_t>>{{0, 3}, {1, 0}, {1, 0}, {3, 1}, {7, 7}}));
  EXPECT_EQ(cmap.GetCmapEncodingSubTable(7, 7)->SubTableFormat(), 4);
  cmap.DeletePlatform(7, 7);
  cmap.DeletePlatform(1, 0);
  for (int32_t c : {0x41, 0x42, 0x1F600}) cmap.AddCharacterEx(static_cast<uint16_t>(c & 0xFF), c, true);
  const auto bytes = test::Saved(cmap);
  ASSERT_EQ(bytes[3], 2);
  EXPECT_EQ(Be32(bytes, 8), Be32(bytes, 16));  // (0,3) and (3,1) share one subtable
  TTableCmap back;
  test::Load(back, bytes);
  EXPECT_EQ(back.GetGlyphIndexFromUnicodeCharMapping(0x42), 0x42);
  EXPECT_EQ(back.GetGlyphIndexFromUnicodeCharMapping(0x1F600), -1);  // no (3,10) record
  // A second (3,1) record in the file is skipped.
  auto twice = bytes;
  twice[5] = 3;
  twice[7] = 1;
  test::Load(back, twice);
  EXPECT_EQ(Pairs(back), (std::vector<std::pair<uint16_t, uint16_t>>{{3, 1}}));
}

TEST(CmapTable, RoutingAndLookups) {
  TTableCmap cmap;
  cmap.AddNewPlatform(1, 0);
  cmap.AddNewPlatform(3, 1);
  cmap.AddNewPlatform(3, 10);
  cmap.AddCharacterEx(9, 0x1F600, true);
  cmap.AddCharacterEx(10, 0xC4, true);  // Mac Roman 0x80
  cmap.AddCharacterEx(11, 0x2013, true);
  EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 1)->GetGlyphIndex(0x1F600), -1);
  EXPECT_EQ(cmap.GetGlyphIndexFromUnicodeCharMapping(0x1F600), 9);
  EXPECT_EQ(cmap.GetGlyphIndexFromMacCharMapping(0x80), 10);
  EXPECT_EQ(cmap.GetGlyphIndexFromMacCharMapping(0xD0), 11);  // en dash
  EXPECT_EQ(cmap.GetGlyphIndexFromAdobeStandardEncodingVector(0xB1), 11);
  EXPECT_EQ(cmap.CmapMappingTable().GetFirstUnicodeCharMappingFromGlyphIndex(10), 0xC4);
  int32_t first, last, firstGlyph, lastGlyph;
  cmap.CmapMappingTable().GetMinMaxIndexValues(first, last, firstGlyph, lastGlyph);
  EXPECT_EQ(std::vector<int>({first, last, firstGlyph, lastGlyph}), std::vector<int>({0xC4, 0x1F600, 10, 9}));
  TMemoryStream saved;
  cmap.CmapMappingTable().SaveGlyphMappingsToStream(saved, 10);
  saved.SetPosition(0);
  TTableCmap other;
  other.AddNewPlatform(1, 0);
  other.AddNewPlatform(3, 1);
  other.AddNewPlatform(3, 10);
  other.CmapMappingTable().LoadGlyphMappingsFromStream(saved, 4);
  EXPECT_EQ(other.GetGlyphIndexFromMacCharMapping(0x80), 4);
  EXPECT_EQ(other.GetGlyphIndexFromUnicodeCharMapping(0xC4), 4);
}

TEST(CmapTable, LanguagesAndCodePages) {
  TTableCmap cmap;
  cmap.AddNewPlatform(1, 0)->SetSubTableLanguage(5);
  cmap.AddNewPlatform(1, 1)->SetSubTableLanguage(5);
  cmap.AddNewPlatform(3, 3);  // stored in code page 936
  for (auto* pair : {cmap.GetCmapEncodingSubTable(1, 0), cmap.GetCmapEncodingSubTable(1, 1)})
    pair->AddCharacterToGlyphIndexMappings(3, 0x41);
  const int32_t han = 0x4E2D;  // in code page 936
  ASSERT_GT(UnicodeToCodePageChar(han, 936), 0xFF);
  cmap.GetCmapEncodingSubTable(3, 3)->AddCharacterToGlyphIndexMappings(7, han);
  cmap.GetCmapEncodingSubTable(3, 3)->AddCharacterToGlyphIndexMappings(8, 0x0E01);  // Thai: not in 936
  TTableCmap back;
  test::Load(back, test::Saved(cmap));
  EXPECT_EQ(back.GetCmapEncodingSubTable(1, 0)->SubTableLanguage(), 0u);
  EXPECT_EQ(back.GetCmapEncodingSubTable(1, 1)->SubTableLanguage(), 5u);
  EXPECT_EQ(back.GetCmapEncodingSubTable(3, 3)->GetGlyphIndex(han), 7);
  EXPECT_EQ(back.GetCmapEncodingSubTable(3, 3)->GetGlyphIndex(0x0E01), -1);
  EXPECT_EQ(cmap.GetCmapEncodingSubTable(3, 3)->GetGlyphIndex(0x0E01), 8);  // only the written copy lost it
}

TEST(CmapTable, EmptyRecordsAndDamage) {
  TTableCmap cmap;
  cmap.AddNewPlatform(3, 1);
  cmap.AddNewPlatform(1, 0);
  cmap.AddNewPlatform(1, 0)->AddCharacterToGlyphIndexMappings(1, 0x41);
  EXPECT_TRUE(cmap.IsEmpty());  // the empty (1,0) takes its non-empty twin along
  cmap.AddNewPlatform(3, 1)->AddCharacterToGlyphIndexMappings(1, 0x41);
  EXPECT_FALSE(cmap.IsEmpty());
  const auto bytes = test::Saved(cmap);
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string message = test::ExceptionMessage([&] { test::Load(cmap, cut); });
    EXPECT_TRUE(message.ends_with(" is cut short.")) << message;
    EXPECT_EQ(cmap.NumberOfEncodingTables(), 1);
  }
  EXPECT_EQ(test::ExceptionMessage([] { TTableCmap t(TTag("CMAP")); }), "Creating Fonttable TTableCmap with tag CMAP");
}

// The mappings of a (3,1) format 4 record need more than 65,535 bytes: the
// written table keeps what fits there and adds (3,10) format 12 with all.
TEST(CmapTable, Format4OverflowAddsAFormat12Record) {
  TTableCmap cmap;
  TCmapEncodingSubTable* bmp = cmap.AddNewPlatform(3, 1);
  for (int c = 0; c < 0xFFF0; c += 2) bmp->AddCharacterToGlyphIndexMappings(static_cast<uint16_t>((c * 31) % 4000 + 1), c);
  const auto bytes = test::Saved(cmap);
  const test::TScratch scratch("cmap_overflow");
  const auto peer = test::PeerDumpCmaps({bytes}, scratch.fPath);
  ASSERT_EQ(peer.size(), 1u);
  std::istringstream lines(peer[0]);
  std::string line, header;
  std::vector<int> counts;
  while (std::getline(lines, line)) {
    if (line.rfind("c ", 0) == 0) {
      ++counts.back();
    } else if (line != "end") {
      header += line + ";";
      counts.push_back(0);
    }
  }
  EXPECT_EQ(header, "3 1 4;3 10 12;");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1], 0xFFF0 / 2);
  EXPECT_GT(counts[0], 8000);
  EXPECT_LT(counts[0], counts[1]);
}

}  // namespace
}  // namespace vf
