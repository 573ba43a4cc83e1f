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

// A cmap whose records each have a subtable of groups over the whole code
// space: formats 13 and 12 at their own offsets, and further records sharing
// them. All records together stay within the table's budget (65,536 mappings,
// 256 a byte and 8 a glyph of 65,535 at most, here 2,321,400): the first two
// subtables are read whole (format 12 keeps the glyph indexes up to 0xFFFF),
// the first (1,0) record gets the rest.
TEST(CmapTable, MappingsOfAllSubtablesAreBoundedByTheTableSize) {
  struct TRecord {
    uint16_t Platform, Encoding;
    int Subtable;
  };
  const std::vector<TRecord> records = {{0, 4, 0}, {0, 6, 1}, {1, 0, 2}, {1, 1, 3}, {3, 3, 4}, {3, 4, 2},
                                        {3, 5, 3}, {3, 10, 0}, {1, 0, 1}, {1, 0, 1}};
  const int subtables = 5, groups = 110;
  test::TBytes b;
  test::Put16(b, 0);
  test::Put16(b, static_cast<int>(records.size()));
  const uint32_t first = 4 + 8 * static_cast<uint32_t>(records.size()), size = 16 + 12 * groups;
  for (const TRecord& r : records) {
    test::Put16(b, r.Platform);
    test::Put16(b, r.Encoding);
    test::Put32(b, first + size * static_cast<uint32_t>(r.Subtable));
  }
  for (int t = 0; t < subtables; ++t) {
    test::Put16(b, t % 2 ? 12 : 13);
    test::Put16(b, 0);
    for (uint32_t v : {size, 0u, static_cast<uint32_t>(groups)}) test::Put32(b, v);
    for (int g = 0; g < groups; ++g)
      for (uint32_t v : {0u, 0x10FFFFu, 0u}) test::Put32(b, v);
  }
  TTableCmap cmap;
  test::Load(cmap, b);
  int64_t total = 0;
  for (int i = 0; i < cmap.NumberOfEncodingTables(); ++i)
    total += cmap.GetCmapEncodingTableEntry(i)->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Count();
  EXPECT_LE(total, 0x10000 + 8 * 0xFFFF + 256 * static_cast<int64_t>(b.size()));
  const auto count = [&](uint16_t aPlatform, uint16_t aEncoding) {
    return cmap.GetCmapEncodingSubTable(aPlatform, aEncoding)->CharacterToGlyphIndexMappings().Count();
  };
  EXPECT_EQ(count(0, 4), 0x110000);
  EXPECT_EQ(count(0, 6), 0x10000);
  // The first (1,0) record gets the rest of the budget.
  EXPECT_GT(cmap.GetCmapEncodingTableEntry(2)->CmapEncodingSubTable.CharacterToGlyphIndexMappings().Count(), 0);
  EXPECT_EQ(count(3, 10), 0);  // shares (0,4)'s subtable, past the budget
}

TEST(CmapTable, RecordsSharingAnOffsetGetTheSameMappings) {
  TTableCmap cmap;
  cmap.AddNewPlatform(3, 1);
  cmap.AddNewPlatform(0, 3);
  for (int32_t c : {0x41, 0x42, 0x20AC}) cmap.AddCharacterEx(static_cast<uint16_t>(c % 50 + 1), c, true);
  cmap.AddNewPlatform(3, 4);  // Big5 in the file: the euro sign is 0xA3E1 there
  cmap.GetCmapEncodingSubTable(3, 4)->AddCharacterToGlyphIndexMappings(9, 0x20AC);
  auto bytes = test::Saved(cmap);
  // Point (3,4) at the subtable of the other two: its codes are read as Big5.
  ASSERT_EQ(bytes[3], 3);
  for (int k = 0; k < 4; ++k) bytes[4 + 8 * 2 + 4 + k] = bytes[4 + 8 * 0 + 4 + k];
  TTableCmap back;
  test::Load(back, bytes);
  const auto mappings = [&](uint16_t aPlatform, uint16_t aEncoding) {
    std::vector<std::pair<int32_t, int>> out;
    for (const auto& m : back.GetCmapEncodingSubTable(aPlatform, aEncoding)->CharacterToGlyphIndexMappings().Items())
      out.emplace_back(m.Character, m.GlyphIndex);
    return out;
  };
  EXPECT_EQ(mappings(0, 3), mappings(3, 1));
  EXPECT_EQ(mappings(3, 1), (std::vector<std::pair<int32_t, int>>{{0x41, 16}, {0x42, 17}, {0x20AC, 15}}));
  // Big5 codes 0x41 and 0x42 are ASCII; 0x20AC is no Big5 character.
  EXPECT_EQ(mappings(3, 4), (std::vector<std::pair<int32_t, int>>{{0x41, 16}, {0x42, 17}}));
}

}  // namespace
}  // namespace vf
