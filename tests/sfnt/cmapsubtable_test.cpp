// The cmap subtable formats on small hand-made data: the segment, group and
// range choices of the writers, and damaged input.
#include <gtest/gtest.h>

#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "sfnt/cmapsubtable.h"
#include "support/fixtures.h"
#include "tablebytes.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

TCmapEncodingSubTable LoadSubTable(const TBytes& aBytes, int aNumGlyphs = 0) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  TCmapEncodingSubTable t;
  t.LoadFromStream(s, aNumGlyphs);
  return t;
}

TBytes Save(TCmapEncodingSubTable& t) {
  TMemoryStream s;
  t.SaveToStream(s);
  return s.Bytes();
}

TCmapEncodingSubTable Make(int aFormat, const std::vector<std::pair<int32_t, int>>& aMappings) {
  TCmapEncodingSubTable t;
  t.SetSubTableFormat(static_cast<uint16_t>(aFormat));
  for (auto [c, g] : aMappings) t.AddCharacterToGlyphIndexMappings(static_cast<uint16_t>(g), c);
  return t;
}

std::vector<std::pair<int32_t, int>> Mappings(const TCmapEncodingSubTable& t) {
  std::vector<std::pair<int32_t, int>> out;
  for (const auto& m : t.CharacterToGlyphIndexMappings().Items()) out.emplace_back(m.Character, m.GlyphIndex);
  return out;
}

// A format 4 subtable from its segments {start, end, idDelta, idRangeOffset}.
TBytes Format4(const std::vector<std::array<int, 4>>& aSegments, const std::vector<int>& aGlyphs = {}) {
  TBytes b;
  const int n = static_cast<int>(aSegments.size());
  uint16_t range, selector, shift;
  CalcBinarySearchHeader(n, 2, range, selector, shift);
  for (int v : {4, 16 + 8 * n + 2 * static_cast<int>(aGlyphs.size()), 0, 2 * n, int{range}, int{selector}, int{shift}})
    Put16(b, v);
  for (const auto& s : aSegments) Put16(b, s[1]);
  Put16(b, 0);
  for (const auto& s : aSegments) Put16(b, s[0]);
  for (const auto& s : aSegments) Put16(b, s[2]);
  for (const auto& s : aSegments) Put16(b, s[3]);
  for (int g : aGlyphs) Put16(b, g);
  return b;
}

// The segments of a written format 4 subtable as {start, end, idDelta, idRangeOffset}.
std::vector<std::array<int, 4>> Segments(const TBytes& b) {
  const int n = At16(b, 6) / 2;
  std::vector<std::array<int, 4>> segs;
  for (int i = 0; i < n; ++i)
    segs.push_back({At16(b, 16 + 2 * n + 2 * i), At16(b, 14 + 2 * i), At16(b, 16 + 4 * n + 2 * i), At16(b, 16 + 6 * n + 2 * i)});
  return segs;
}

TEST(CmapSubtable, Format0LengthCases) {
  TBytes empty;
  for (int v : {0, 6, 0}) Put16(empty, v);
  EXPECT_EQ(LoadSubTable(empty).CharacterToGlyphIndexMappings().Count(), 0);
  TBytes longer;
  for (int v : {0, 300, 0}) Put16(longer, v);
  for (int c = 0; c < 256; ++c) longer.push_back(static_cast<uint8_t>(c ^ 0x55));
  const auto t = LoadSubTable(longer);
  ASSERT_EQ(t.CharacterToGlyphIndexMappings().Count(), 256);
  EXPECT_EQ(t.GetGlyphIndex(0x41), 0x41 ^ 0x55);
}

TEST(CmapSubtable, Format4LastSegmentIsNeverRead) {
  // The final segment here is 0x30-0x31, not 0xFFFF: its mappings are lost.
  const auto t = LoadSubTable(Format4({{0x20, 0x22, 10, 0}, {0x30, 0x31, 20, 0}}));
  EXPECT_EQ(Mappings(t), (std::vector<std::pair<int32_t, int>>{{0x20, 0x2A}, {0x21, 0x2B}, {0x22, 0x2C}}));
}

TEST(CmapSubtable, Format4ReadsGlyphArraysAndChecksGlyphs) {
  // Segment 0 reads the glyph array (idRangeOffset 4 from its own field), 0 there stays glyph 0.
  const auto t = LoadSubTable(Format4({{0x41, 0x43, 2, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {7, 0, 40}), 30);
  EXPECT_EQ(Mappings(t), (std::vector<std::pair<int32_t, int>>{{0x41, 9}, {0x42, 0}}));  // 42 >= 30 skipped
}

TEST(CmapSubtable, Format4WriterSegments) {
  struct TCase {
    std::vector<std::pair<int32_t, int>> Mappings;
    std::vector<std::array<int, 4>> Segments;
  };
  const std::vector<TCase> cases = {
      // glyphs without a common step: one array segment
      {{{65, 5}, {66, 9}, {67, 13}}, {{65, 67, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}},
      // a run of four: a delta segment, idDelta (5 - 65) mod 65536
      {{{65, 5}, {66, 6}, {67, 7}, {68, 8}}, {{65, 68, 65476, 0}, {0xFFFF, 0xFFFF, 1, 0}}},
      // U+FFFF is not written; the final segment maps it to glyph 0
      {{{0xFFFE, 3}, {0xFFFF, 4}}, {{0xFFFE, 0xFFFE, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}},
      // repeated characters: the first mapping is kept
      {{{65, 5}, {65, 9}}, {{65, 65, 65476, 0}, {0xFFFF, 0xFFFF, 1, 0}}},
      // characters above U+FFFF are left to format 12
      {{{65, 5}, {0x1F600, 9}}, {{65, 65, 65476, 0}, {0xFFFF, 0xFFFF, 1, 0}}},
  };
  for (const auto& c : cases) {
    auto t = Make(4, c.Mappings);
    const TBytes b = Save(t);
    EXPECT_EQ(At16(b, 2), static_cast<int>(b.size()));
    EXPECT_EQ(Segments(b), c.Segments);
  }
}

TEST(CmapSubtable, Format4EmbeddedDeltaRunSplitsAnArray) {
  std::vector<std::pair<int32_t, int>> m;
  for (int i = 0; i < 30; ++i) m.emplace_back(0x100 + i, i >= 9 && i < 21 ? 500 + i : 3 * i * i % 97 + 1);
  auto t = Make(4, m);
  const auto segs = Segments(Save(t));
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(segs[0][0], 0x100);
  EXPECT_EQ(segs[0][1], 0x108);
  EXPECT_NE(segs[0][3], 0);
  EXPECT_EQ(segs[1], (std::array<int, 4>{0x109, 0x114, (500 - 0x100) & 0xFFFF, 0}));
  EXPECT_EQ(segs[2][0], 0x115);
  EXPECT_EQ(segs[2][1], 0x11D);
  const auto back = LoadSubTable(Save(t));
  EXPECT_EQ(Mappings(back), m);
}

// Mappings that need more than 65,535 bytes of format 4: the subtable keeps
// what fits and says so; format 12 carries them all.
TEST(CmapSubtable, Format4OverflowKeepsWhatFitsAndFormat12HoldsAll) {
  std::vector<std::pair<int32_t, int>> m;
  for (int c = 0; c < 0xFFF0; c += 2) m.emplace_back(c, (c * 31) % 4000 + 1);  // no runs: a segment each
  auto t4 = Make(4, m);
  EXPECT_TRUE(t4.Format4Overflows());
  const TBytes b = Save(t4);
  EXPECT_LE(b.size(), 0xFFFFu);
  const auto segs = Segments(b);
  EXPECT_EQ(segs.back(), (std::array<int, 4>{0xFFFF, 0xFFFF, 1, 0}));
  const auto back = Mappings(LoadSubTable(b));
  ASSERT_GT(back.size(), 8000u);
  ASSERT_LT(back.size(), m.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), m.begin()));  // a prefix, nothing changed
  auto t12 = Make(12, m);
  EXPECT_EQ(Mappings(LoadSubTable(Save(t12))), m);
  EXPECT_FALSE(Make(4, {{65, 5}}).Format4Overflows());
}

TEST(CmapSubtable, Format4WithoutSegmentsFails) {
  const TBytes b = Format4({});
  TReadOnlyMemoryStream s(b.data(), static_cast<int64_t>(b.size()));
  auto t = Make(12, {{65, 5}});
  EXPECT_EQ(test::ExceptionMessage([&] { t.LoadFromStream(s); }), "Cmap Format 4 NumberOfSegments=0 !");
  EXPECT_EQ(t.SubTableFormat(), 12);  // unchanged
  EXPECT_EQ(t.GetGlyphIndex(65), 5);
}

TEST(CmapSubtable, Format2SharesGlyphArraysAndReadsBack) {
  std::vector<std::pair<int32_t, int>> m;
  for (int c = 0x20; c < 0x7F; ++c) m.emplace_back(c, c - 0x1F);
  for (int lo = 0x40; lo < 0x50; ++lo) m.emplace_back(0x8100 + lo, 200 + lo * 3);
  for (int lo = 0x40; lo < 0x50; ++lo) m.emplace_back(0x8200 + lo, 200 + lo * 3 + 1000);  // 0x81's plus 1000
  // 0x83 equals 0x81 plus a constant except that its first glyph is set where 0x81's window has none.
  m.emplace_back(0x8340, 77);
  for (int lo = 0x42; lo < 0x50; ++lo) m.emplace_back(0x8300 + lo, 200 + lo * 3 + 7);
  auto t = Make(2, m);
  const TBytes b = Save(t);
  // Sub-headers: 0, 0x81, 0x82, 0x83; arrays of 0, 0x81 and 0x83 (0x82 shares 0x81's).
  EXPECT_EQ(b.size(), 6u + 512 + 4 * 8 + 2 * (0x5F + 16 + 16));
  EXPECT_EQ(At16(b, 6 + 2 * 0x82), 16);
  EXPECT_EQ(At16(b, 518 + 16 + 4), 1000);  // idDelta of 0x82
  auto back = LoadSubTable(b);
  back.CharacterToGlyphIndexMappings().SortTheMappings();
  auto sorted = m;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Mappings(back), sorted);
}

TEST(CmapSubtable, Format6AndFormat12And13Writers) {
  auto only255 = Make(6, {{255, 9}});
  const TBytes b6 = Save(only255);
  EXPECT_EQ(b6, (TBytes{0, 6, 0, 12, 0, 0, 0, 255, 0, 1, 0, 9}));
  auto none = Make(6, {{0x300, 9}});
  EXPECT_EQ(Save(none), (TBytes{0, 6, 0, 12, 0, 0, 0, 0, 0, 1, 0, 0}));
  auto runs = Make(13, {{0x10, 4}, {0x11, 4}, {0x12, 5}, {0x1F600, 5}});
  const TBytes b13 = Save(runs);
  EXPECT_EQ(At16(b13, 14), 3);  // groups 0x10-0x11, 0x12, 0x1F600
  EXPECT_EQ(Mappings(LoadSubTable(b13)), Mappings(runs));
  auto rising = Make(12, {{0x10, 4}, {0x11, 5}, {0x12, 6}, {0x14, 7}});
  EXPECT_EQ(At16(Save(rising), 14), 2);
}

TEST(CmapSubtable, Format14DefaultRangesHoldAt256) {
  TCmapEncodingSubTable t;
  t.SetSubTableFormat(14);
  for (int base = 0x4E00; base < 0x4E00 + 300; ++base) t.UnicodeVariationSequences().AddSequence(base, 0xFE00, -base);
  t.UnicodeVariationSequences().AddSequence(0x4E00, 0xE0100, 17);
  const TBytes b = Save(t);
  // Records: FE00 (default table), E0100 (non-default table).
  ASSERT_EQ(At16(b, 8), 2);
  const size_t defaults = (At16(b, 13) << 16) | At16(b, 15);
  EXPECT_EQ(At16(b, defaults + 2), 2);  // two ranges
  EXPECT_EQ(b[defaults + 7], 255);      // 256 code points
  EXPECT_EQ(b[defaults + 11], 43);      // and 44
  const auto back = LoadSubTable(b);
  ASSERT_EQ(back.UnicodeVariationSequences().Count(), 301);
  EXPECT_EQ(back.UnicodeVariationSequences().Get(299).GlyphIndex, -(0x4E00 + 299));
  EXPECT_EQ(back.UnicodeVariationSequences().Get(300).GlyphIndex, 17);
}

TEST(CmapSubtable, CountsBeyondTheDataStopAtItsEnd) {
  TBytes b12;
  for (int v : {12, 0}) Put16(b12, v);
  Put32(b12, 40);
  Put32(b12, 0);
  Put32(b12, 0x7FFFFFFF);  // groups
  for (uint32_t v : {0x41u, 0x43u, 5u, 0x10FFFFu, 0x20u, 1u}) Put32(b12, v);  // one good group, one backwards
  const auto t = LoadSubTable(b12);
  EXPECT_EQ(Mappings(t), (std::vector<std::pair<int32_t, int>>{{0x41, 5}, {0x42, 6}, {0x43, 7}}));

  TBytes b14;
  Put16(b14, 14);
  Put32(b14, 100);
  Put32(b14, 5000);  // records
  EXPECT_EQ(LoadSubTable(b14).UnicodeVariationSequences().Count(), 0);
}

TEST(CmapSubtable, HugeOverlappingRangesStayWithinBudget) {
  TBytes b;
  for (int v : {13, 0}) Put16(b, v);
  const int groups = 200;
  Put32(b, 16 + 12 * groups);
  Put32(b, 0);
  Put32(b, groups);
  for (int i = 0; i < groups; ++i)
    for (uint32_t v : {0u, 0x10FFFFu, 3u}) Put32(b, v);
  EXPECT_EQ(LoadSubTable(b).CharacterToGlyphIndexMappings().Count(), 0x110000);
}

// Every prefix of a valid subtable of each format gives mappings or a clear
// FontException, never a read beyond the bytes.
TEST(CmapSubtable, TruncatedSubtablesFailCleanly) {
  std::vector<TBytes> whole;
  for (int f : {0, 2, 4, 6, 12, 13}) {
    auto t = Make(f, {{0x20, 3}, {0x21, 4}, {0x41, 9}, {0x8141, 12}});
    whole.push_back(Save(t));
  }
  TCmapEncodingSubTable uvs;
  uvs.SetSubTableFormat(14);
  uvs.UnicodeVariationSequences().AddSequence(0x4E00, 0xFE00, -0x4E00);
  uvs.UnicodeVariationSequences().AddSequence(0x4E01, 0xFE00, 8);
  whole.push_back(Save(uvs));
  for (const auto& bytes : whole)
    for (size_t n = 0; n < bytes.size(); ++n) {
      const TBytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      const std::string message = test::ExceptionMessage([&] { LoadSubTable(cut); });
      EXPECT_TRUE(message.empty() || message.find("cut short") != std::string::npos || message.find("NumberOfSegments") != std::string::npos)
          << message;
    }
}

TEST(CmapSubtable, UnsupportedFormats) {
  const auto t = LoadSubTable({0, 8, 0, 0});
  EXPECT_EQ(t.SubTableFormat(), 4);
  EXPECT_TRUE(t.IsEmpty());
  auto bad = Make(7, {{65, 5}});
  EXPECT_EQ(test::ExceptionMessage([&] { Save(bad); }), "Unsupported cmap encoding format: Format 7 Version 0");
}

TEST(CmapSubtable, MaintenanceOperations) {
  auto t = Make(4, {{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x44, 4}});
  t.DeleteGlyphMappings(4);
  EXPECT_EQ(Mappings(t), (std::vector<std::pair<int32_t, int>>{{0x41, 3}, {0x43, 4}}));
  t.InsertGlyphMappings(4);
  t.Swap(3, 5);
  EXPECT_EQ(Mappings(t), (std::vector<std::pair<int32_t, int>>{{0x41, 5}, {0x43, 3}}));
  EXPECT_TRUE(t.RemoveInvalidMappings(4));
  EXPECT_EQ(t.GlyphsFirstMapping(3), 0x43);
  EXPECT_EQ(t.GlyphsFirstMapping(5), -1);
  auto mac = Make(0, {{0x80, 7}, {0x41, 0}, {0x20, 2}});
  mac.ConvertFromMacToMicrosoftUnicodeBMPOnly();
  EXPECT_EQ(Mappings(mac), (std::vector<std::pair<int32_t, int>>{{0xC4, 7}, {0x20, 2}}));
  int32_t first = 0, last = 0, firstGlyph = -1, lastGlyph = -1;
  Make(12, {{0x30, 0}, {0x41, 2}, {0x1F600, 9}}).GetMinMaxIndexValues(first, last, lastGlyph, firstGlyph);
  EXPECT_EQ(std::vector<int>({first, firstGlyph, last, lastGlyph}), std::vector<int>({0x41, 2, 0x1F600, 9}));
}

TEST(CmapSubtable, SortTheMappings) {
  TCharacterToGlyphIndexMappings list;
  for (int32_t c : {0x41, 0x20, 0x1F600}) list.Add({c, 1});
  list.SortTheMappings();
  EXPECT_EQ(list.Get(0).Character, 0x20);
  EXPECT_EQ(list.Get(1).Character, 0x41);
  EXPECT_EQ(list.Get(2).Character, 0x1F600);
}

}  // namespace
}  // namespace vf
