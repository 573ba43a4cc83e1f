/*
 * Builds character map tables byte by byte and checks how TFontCharacterMappings chooses a
 * subtable, looks characters up and steps from one mapped character to the next. Format4 and
 * Format12 make subtables, Cmap joins them behind encoding records, and Load puts the result
 * straight into the mapping stream that the lookups read; Sfnt wraps tables into a font file for
 * the tests of GetFontDataMappingsFromStream. Damaged tables are made by overwriting bytes or
 * cutting the end off, so the offsets in the tests depend on the layouts of these builders.
 * Installed fonts are compared with fontTools.
 */
#include "foundation/charactermappings.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "support/fixtures.h"
#include "support/peers.h"
#include "unicodetestdata.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

void Put16(TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(TBytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
// Overwrites two bytes already written, for lengths and offsets known only later and for planting
// damage; at + 1 must lie inside the table.
void Set16(TBytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// One run of characters. Without Glyphs the glyph is the character plus Delta, modulo 65536; with
// them, entry character - Start is taken and Delta added unless the entry is 0.
struct TSegment {
  uint32_t Start, End;
  int32_t Delta;
  std::vector<uint16_t> Glyphs = {};  // non-empty: glyphs through idRangeOffset
};

// A format 4 subtable; the final 0xFFFF segment is added.
TBytes Format4(std::vector<TSegment> aSegments) {
  // Nothing is sorted here: callers pass segments in ascending order. The end segment maps 0xFFFF
  // to 0xFFFF + 1, which wraps to glyph 0.
  aSegments.push_back({0xFFFF, 0xFFFF, 1});
  const auto n = static_cast<uint32_t>(aSegments.size());
  TBytes b;
  Put16(b, 4);
  Put16(b, 0);  // length, set below
  Put16(b, 0);
  Put16(b, 2 * n);
  // The three search helper words stay 0, so lookups must not depend on them.
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  for (const auto& s : aSegments) Put16(b, s.End);
  Put16(b, 0);
  for (const auto& s : aSegments) Put16(b, s.Start);
  for (const auto& s : aSegments) Put16(b, static_cast<uint16_t>(s.Delta));
  uint32_t glyphArray = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const auto& s = aSegments[i];
    // The offset counts from its own word: over the n - i words left in this array, then over the
    // glyphs of earlier segments. For segment 0 of 2 with no glyphs before it, that is 4 bytes.
    Put16(b, s.Glyphs.empty() ? 0 : 2 * (n - i) + 2 * glyphArray);
    glyphArray += static_cast<uint32_t>(s.Glyphs.size());
  }
  for (const auto& s : aSegments)
    for (uint16_t g : s.Glyphs) Put16(b, g);
  Set16(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

struct TGroup {
  uint32_t Start, End, Glyph;
};

TBytes Format12(const std::vector<TGroup>& aGroups) {
  TBytes b;
  Put16(b, 12);
  Put16(b, 0);
  Put32(b, static_cast<uint32_t>(16 + 12 * aGroups.size()));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(aGroups.size()));
  for (const auto& g : aGroups) {
    Put32(b, g.Start);
    Put32(b, g.End);
    Put32(b, g.Glyph);
  }
  return b;
}

struct TRecord {
  uint32_t Platform, Encoding;
  TBytes Subtable;
};

TBytes Cmap(const std::vector<TRecord>& aRecords) {
  TBytes b;
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(aRecords.size()));
  // Offsets count from the start of the table: 4 bytes of header and 8 for each record. With one
  // record the subtable begins at 12, which is the leading 12 in the patch positions below.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(aRecords.size());
  for (const auto& r : aRecords) {
    Put16(b, r.Platform);
    Put16(b, r.Encoding);
    Put32(b, offset);
    offset += static_cast<uint32_t>(r.Subtable.size());
  }
  for (const auto& r : aRecords) b.insert(b.end(), r.Subtable.begin(), r.Subtable.end());
  return b;
}

void Load(TFontCharacterMappings& m, const TBytes& aCmap) {
  m.Clear();
  m.TheMappingStream().WriteBuffer(aCmap.data(), aCmap.size());
}

// A font file holding the given tables (tag, bytes).
TBytes Sfnt(const std::vector<std::pair<uint32_t, TBytes>>& aTables) {
  TBytes b;
  Put32(b, 0x00010000);
  Put16(b, static_cast<uint32_t>(aTables.size()));
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(aTables.size());
  for (const auto& [tag, data] : aTables) {
    Put32(b, tag);
    // Checksums stay 0 and the tables are not padded to four bytes; the reader has to accept both.
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, static_cast<uint32_t>(data.size()));
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& [tag, data] : aTables) b.insert(b.end(), data.begin(), data.end());
  return b;
}

constexpr uint32_t kCmapTag = 0x636D6170, kHeadTag = 0x68656164;

// Maps 95 characters to glyphs 3 to 97 and 96 characters to glyphs 97 to 192. 0x7E and 0xA0 share
// glyph 97, so tests of the gap between them compare the character as well.
const TBytes kLatin = Format4({{0x20, 0x7E, -29}, {0xA0, 0xFF, -63}});

TEST(FontCharacterMappings, PreferredSubtable) {
  using enum TPreferredMapping;
  TFontCharacterMappings m;
  EXPECT_EQ(m.GetPreferredMappingFromStream(), pmUndefined);
  EXPECT_EQ(m.PrefPlatformID(), -1);
  Load(m, Cmap({{3, 1, kLatin}, {3, 10, Format12({{0x20, 0x7E, 3}})}}));
  EXPECT_EQ(m.GetPreferredMappingFromStream(), pmMicrosoftFull);
  // A symbol record wins over the 3/1 record after it, and the 1/0 record does not replace it
  // either.
  Load(m, Cmap({{3, 0, kLatin}, {3, 1, kLatin}, {1, 0, TBytes(6)}}));
  EXPECT_EQ(m.GetPreferredMappingFromStream(), pmSymbol);
  EXPECT_EQ(m.PrefPlatformID(), 1);  // the last record examined
  EXPECT_EQ(m.PrefPlatformSpecificEncodingID(), 0);
  Load(m, Cmap({{0, 3, kLatin}, {3, 4, kLatin}}));
  EXPECT_EQ(m.GetPreferredMappingFromStream(), pmMicrosoftBig5);
}

TEST(FontCharacterMappings, Format4Lookups) {
  TFontCharacterMappings m;
  Load(m, Cmap({{3, 1, kLatin}}));
  struct TCase {
    int64_t Character;
    TCharacterMappingInfo Expected;
  };
  // Expected holds the glyph, the position among the mapped characters, and the mapped neighbours,
  // with -1 for none. 0x41 is 0x41 - 0x20 = 33 places in; 0xFF adds 95 places to the 95 characters
  // of the first segment. An unmapped character still gets its neighbours, and the closing 0xFFFF
  // is not offered as one, as 0x1F600 shows.
  for (const TCase& c : std::vector<TCase>{{0x41, {0x41 - 29, 33, 0x40, 0x42}},
                                           {0x20, {3, 0, -1, 0x21}},
                                           {0x7E, {0x7E - 29, 94, 0x7D, 0xA0}},
                                           {0x80, {-1, -1, 0x7E, 0xA0}},
                                           {0xFF, {0xFF - 63, 95 + 95, 0xFE, -1}},
                                           {0x10, {-1, -1, -1, 0x20}},
                                           {0x1F600, {-1, -1, 0xFF, -1}}}) {
    const TCharacterMappingInfo got = m.GetGlyphIndexFromStream(c.Character);
    EXPECT_EQ(std::make_tuple(got.GlyphIndex, got.UnicodeMappingIndex, got.PreviousCharacterValue, got.NextCharacterValue),
              std::make_tuple(c.Expected.GlyphIndex, c.Expected.UnicodeMappingIndex, c.Expected.PreviousCharacterValue,
                              c.Expected.NextCharacterValue))
        << std::hex << c.Character;
  }
  // Glyphs through idRangeOffset, with idDelta added to non-zero entries.
  Load(m, Cmap({{3, 1, Format4({{0x30, 0x32, 10, {5, 0, 7}}})}}));
  // 5 + 10 gives 15 and 7 + 10 gives 17, while the 0 entry stays 0 rather than becoming 10.
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x30).GlyphIndex, 15);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x31).GlyphIndex, 0);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x32).GlyphIndex, 17);
}

TEST(FontCharacterMappings, SymbolAndEmptyMaps) {
  TFontCharacterMappings m;
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).UnicodeMappingIndex, 0x41);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).GlyphIndex, -1);
  Load(m, Cmap({{3, 0, Format4({{0xF020, 0xF0FF, 1}})}}));
  // Under a symbol record 0xF000 is added before the search: 0x41 becomes 0xF041, and the delta 1
  // gives 0xF042. A character given as 0xF041 is therefore not found.
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).GlyphIndex, 0xF042);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0xF041).GlyphIndex, -1);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0xF041).UnicodeMappingIndex, -1);
  // Kinds without a lookup find nothing.
  Load(m, Cmap({{3, 3, kLatin}}));
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).GlyphIndex, -1);
}

TEST(FontCharacterMappings, Format12Lookups) {
  TFontCharacterMappings m;
  Load(m, Cmap({{3, 1, kLatin}, {3, 10, Format12({{0x41, 0x5A, 10}, {0x1F600, 0x1F64F, 100}})}}));
  const TCharacterMappingInfo emoji = m.GetGlyphIndexFromStream(0x1F601);
  EXPECT_EQ(emoji.GlyphIndex, 101);
  EXPECT_EQ(emoji.UnicodeMappingIndex, 26 + 1);
  EXPECT_EQ(emoji.PreviousCharacterValue, 0x1F600);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x60).NextCharacterValue, 0x1F600);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x60).PreviousCharacterValue, 0x5A);
}

// Counts, offsets and arrays that point past the table map nothing there.
TEST(FontCharacterMappings, CorruptMapsAreNeverReadPast) {
  TFontCharacterMappings m;
  // What damaged tables map to is left open; each call only has to return, and a plain lookup must
  // give a glyph of -1 or more. The characters lie in both segments, below them and above them.
  auto lookupAll = [&m] {
    for (int64_t c : {0x0, 0x20, 0x41, 0x7E, 0xA0, 0xFF, 0xF041, 0x1F600}) {
      const TCharacterMappingInfo info = m.GetGlyphIndexFromStream(c);
      EXPECT_GE(info.GlyphIndex, -1);
      static_cast<void>(m.GetGlyphIndexFromGridUnicodeBlock(c, 3));
    }
  };
  TBytes cmap = Cmap({{3, 1, kLatin}});
  // Segment arrays past the table: segCountX2 far too large.
  TBytes bigSegments = cmap;
  Set16(bigSegments, 12 + 6, 0xFFFE);
  Load(m, bigSegments);
  lookupAll();
  // A truncated subtable: only the first segment's entries survive in part.
  Load(m, TBytes(cmap.begin(), cmap.begin() + 12 + 20));
  lookupAll();
  // The 20 bytes left are 14 of header and the three end codes, so there is no start code to match
  // 0x41.
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).GlyphIndex, -1);
  // Subtable offset past the table, and more encoding records than bytes.
  TBytes farOffset = cmap;
  farOffset[8] = 0x7F;
  Load(m, farOffset);
  lookupAll();
  TBytes manyRecords = cmap;
  Set16(manyRecords, 2, 0xFFFF);
  Load(m, manyRecords);
  lookupAll();
  // idRangeOffset pointing past the glyph array.
  TBytes pastArray = Cmap({{3, 1, Format4({{0x30, 0x32, 10, {5, 0, 7}}})}});
  // The offset array follows 16 bytes of header and padding and three arrays of two words, 3 * 4;
  // this is the first segment's entry.
  Set16(pastArray, 12 + 16 + 3 * 4, 0x7FF0);
  Load(m, pastArray);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x30).GlyphIndex, -1);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x30).UnicodeMappingIndex, 0);
  // Format 12 group count past the table.
  TBytes groups = Cmap({{3, 10, Format12({{0x41, 0x5A, 10}})}});
  // Hits the upper half of the four-byte count, making 1 into 0xFFFF0001; the one real group must
  // still be found.
  Set16(groups, 12 + 12, 0xFFFF);
  Load(m, groups);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x42).GlyphIndex, 11);
  lookupAll();
  // Every length up to the whole table, and seeded random damage to a table
  // with formats 4 and 12.
  for (size_t n = 0; n <= cmap.size(); ++n) {
    Load(m, TBytes(cmap.begin(), cmap.begin() + static_cast<std::ptrdiff_t>(n)));
    lookupAll();
  }
  const TBytes both = Cmap({{3, 1, Format4({{0x30, 0x32, 10, {5, 0, 7}}, {0x41, 0x5A, 3}})},
                            {3, 10, Format12({{0x41, 0x5A, 10}, {0x1F600, 0x1F64F, 100}})}});
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    TBytes damaged = both;
    for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    Load(m, damaged);
    lookupAll();
  }
}

TEST(FontCharacterMappings, StepsThroughMappedCharacters) {
  TFontCharacterMappings m;
  Load(m, Cmap({{3, 1, kLatin}}));
  using TStep = std::pair<int64_t, int64_t>;  // code, glyph
  auto step = [&m](int64_t aStart, int32_t aOffset) {
    const TGlyphIndexAndCharMapping r = m.GetGlyphIndexFromGridUnicodeBlock(aStart, aOffset);
    return TStep(r.CharMapping, r.GlyphIndex);
  };
  EXPECT_EQ(step(0x41, 0), TStep(0x41, 0x41 - 29));
  EXPECT_EQ(step(0x7E, 1), TStep(0xA0, 0xA0 - 63));
  EXPECT_EQ(step(0x80, 0), TStep(0xA0, 0xA0 - 63));  // from a gap to the next segment
  // An unmapped start moves up to the next mapped character before counting: from 0x20, 94 steps
  // reach 0x7E and the 95th crosses the gap to 0xA0.
  EXPECT_EQ(step(0x00, 95), TStep(0xA0, 0xA0 - 63));
  // Running off the end gives -1 for the character and -2 for the glyph, unlike the -1 of a plain
  // lookup.
  EXPECT_EQ(step(0xFF, 1), TStep(-1, -2));
  Load(m, Cmap({{3, 10, Format12({{0x41, 0x42, 10}, {0x1F600, 0x1F64F, 100}})}}));
  EXPECT_EQ(step(0x42, 2), TStep(0x1F601, 101));
  // A byte table under a Big5 record: the code comes back as Unicode.
  TBytes format0;
  Put16(format0, 0);
  Put16(format0, 262);
  Put16(format0, 0);
  for (int i = 0; i < 256; ++i) format0.push_back(static_cast<uint8_t>(i / 2));
  Load(m, Cmap({{3, 4, format0}}));
  EXPECT_EQ(step(0x41, 1), TStep(0x42, 0x21));
  // One byte short, the subtable is refused as a whole, although the entry for 0x42 is still
  // there.
  format0.pop_back();
  Load(m, Cmap({{3, 4, format0}}));
  EXPECT_EQ(step(0x41, 1), TStep(-1, -2));
}

TEST(FontCharacterMappings, HighByteTables) {
  // Format 2 under a PRC record: single bytes 0x20..0x7F, and the pairs B0A1..B0A3.
  TBytes f;
  Put16(f, 2);
  Put16(f, 0);
  Put16(f, 0);
  // Each key is the subheader's number times 8: lead byte 0xB0 uses subheader 1, and the others
  // use 0 and stand for single bytes.
  for (int high = 0; high < 256; ++high) Put16(f, high == 0xB0 ? 8 : 0);
  const size_t headers = f.size();
  Put16(f, 0x20), Put16(f, 0x60), Put16(f, 0), Put16(f, 0);  // subheader 0
  Put16(f, 0xA1), Put16(f, 3), Put16(f, 0), Put16(f, 0);     // subheader 1
  const size_t glyphs0 = f.size();
  for (int i = 0; i < 0x60; ++i) Put16(f, static_cast<uint32_t>(i + 1));
  const size_t glyphs1 = f.size();
  for (int i = 0; i < 3; ++i) Put16(f, static_cast<uint32_t>(200 + i));
  // As in format 4, the range offset counts from its own word; the results are 10 and 194.
  Set16(f, headers + 6, static_cast<uint32_t>(glyphs0 - (headers + 6)));
  Set16(f, headers + 8 + 6, static_cast<uint32_t>(glyphs1 - (headers + 8 + 6)));
  TFontCharacterMappings m;
  Load(m, Cmap({{3, 3, f}}));
  const TGlyphIndexAndCharMapping a = m.GetGlyphIndexFromGridUnicodeBlock(0x41, 0);
  EXPECT_EQ(a.CharMapping, 0x41);
  EXPECT_EQ(a.GlyphIndex, 0x41 - 0x20 + 1);
  // Past 0x7F the next mapped codes are B0A1 and B0A2; the second has glyph 200 + 1, and its code
  // comes back converted to Unicode.
  const TGlyphIndexAndCharMapping pair = m.GetGlyphIndexFromGridUnicodeBlock(0x7F, 2);
  EXPECT_EQ(pair.GlyphIndex, 201);
  EXPECT_EQ(pair.CharMapping, 0x963F);  // GBK B0A2
}

TEST(FontCharacterMappings, ReadsTheCmapOfAFontFile) {
  TFontCharacterMappings m;
  const TBytes cmap = Cmap({{3, 1, kLatin}});
  auto load = [&m](const TBytes& aFont) {
    TReadOnlyMemoryStream s(aFont.data(), static_cast<int64_t>(aFont.size()));
    return m.GetFontDataMappingsFromStream(s);
  };
  EXPECT_EQ(load(Sfnt({{kHeadTag, TBytes(54)}, {kCmapTag, cmap}})), TFontCharacterMappings::kSucceeded);
  EXPECT_EQ(m.TheMappingStream().Bytes(), cmap);
  EXPECT_EQ(m.GetGlyphIndexFromStream(0x41).GlyphIndex, 0x41 - 29);
  EXPECT_EQ(load(Sfnt({{kHeadTag, TBytes(54)}})), TFontCharacterMappings::kNoCmap);
  EXPECT_EQ(m.TheMappingStream().Size(), 0);
  TBytes cut = Sfnt({{kCmapTag, cmap}});
  cut.resize(cut.size() - 1);
  EXPECT_EQ(load(cut), TFontCharacterMappings::kCmapReadFailed);
  EXPECT_EQ(m.TheMappingStream().Size(), 0);
  EXPECT_EQ(load({}), TFontCharacterMappings::kNoFontData);
  EXPECT_EQ(load(TBytes{'w', 'O', 'F', 'F', 0, 0, 0, 0}), TFontCharacterMappings::kNoFontData);
  TBytes directoryCut = Sfnt({{kCmapTag, cmap}});
  // 20 bytes end in the middle of the first directory entry, which runs from 12 to 28.
  directoryCut.resize(20);
  EXPECT_EQ(load(directoryCut), TFontCharacterMappings::kNoFontData);
  // A collection: its first font.
  const TBytes member = Sfnt({{kCmapTag, cmap}});
  TBytes ttc{'t', 't', 'c', 'f'};
  Put32(ttc, 0x00010000);
  Put32(ttc, 1);
  Put32(ttc, 16);
  TBytes shifted = member;
  // Offsets in a collection count from the start of the file: 16 bytes of collection header, then
  // 12 and 16 of the font's own. The low half of the entry's offset field is rewritten to 44.
  Set16(shifted, 12 + 8 + 2, 16 + 12 + 16);  // the table offset moves with the member
  ttc.insert(ttc.end(), shifted.begin(), shifted.end());
  EXPECT_EQ(load(ttc), TFontCharacterMappings::kSucceeded);
  EXPECT_EQ(m.TheMappingStream().Bytes(), cmap);
  EXPECT_EQ(m.GetFontDataMappingsFromFile("/nonexistent.ttf"), TFontCharacterMappings::kNoFontData);
}

// Every character of real fonts against fontTools' reading of the same cmap.
TEST(FontCharacterMappings, AgreesWithFontTools) {
  for (const char* name : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansArabic-Regular.ttf",
                           "truetype/liberation2/LiberationSans-Regular.ttf"}) {
    const std::string path = test::SystemFont(name);
    // A font that is not installed is passed over, so this test can finish without comparing
    // anything.
    if (path.empty()) continue;
    const auto py = test::RunPython(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
t = f['cmap'].getcmap(3, 10) or f['cmap'].getcmap(3, 1)
for c, g in sorted(t.cmap.items()):
    print(c, f.getGlyphID(g))
)", {path});
    ASSERT_EQ(py.ExitCode, 0) << py.Errors;
    std::map<int64_t, int32_t> expected;
    std::istringstream in(py.Output);
    for (int64_t c; in >> c;) in >> expected[c];
    ASSERT_GT(expected.size(), 100u);
    TFontCharacterMappings m;
    ASSERT_EQ(m.GetFontDataMappingsFromFile(path), TFontCharacterMappings::kSucceeded);
    int mismatches = 0;
    for (int64_t c = 0; c < 0x20000; ++c) {
      auto it = expected.find(c);
      const int32_t got = m.GetGlyphIndexFromStream(c).GlyphIndex;
      const bool ok = it != expected.end() ? got == it->second : got <= 0;
      if (!ok && ++mismatches <= 5) ADD_FAILURE() << name << " U+" << std::hex << c << ": " << std::dec << got;
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
}

TEST(UnusableCodePoints, ByBlockAndRecord) {
  const TUnicodeBlocks& blocks = test::DatabaseBlocks();
  const TUnicodeNames& names = test::DatabaseNames();
  EXPECT_FALSE(IsUnusableCodePoint(0x41, &blocks, names));
  EXPECT_TRUE(IsUnusableCodePoint(0x07, &blocks, names));     // a control
  EXPECT_TRUE(IsUnusableCodePoint(0x0378, &blocks, names));   // unassigned in Greek and Coptic
  EXPECT_FALSE(IsUnusableCodePoint(0xAC01, &blocks, names));  // inside a listed range
  EXPECT_FALSE(IsUnusableCodePoint(0xE123, &blocks, names));  // private use
  EXPECT_TRUE(IsUnusableCodePoint(0xD7A4, &blocks, names));   // after the last syllable
  EXPECT_TRUE(IsUnusableCodePoint(0x2FFFF, &blocks, names));  // in no block
  // A null block list leaves out the test by block, whereas a list without blocks makes even 0x41
  // unusable.
  EXPECT_FALSE(IsUnusableCodePoint(0x41, nullptr, names));
  const TUnicodeBlocks empty;
  for (int64_t c : {0x0, 0x41, 0x4E00}) EXPECT_TRUE(IsUnusableCodePoint(c, &empty, names));
}

}  // namespace
}  // namespace vf
