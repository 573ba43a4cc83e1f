/*
 * Checks how coverage tables and cardinal lists are read and written. Hand-made streams of
 * big-endian words come first: written bytes are compared exactly, sorted lists are read back, and
 * bad or oversized input has to throw or be cut. The last test takes real fonts through two Python
 * runs with the C++ code between them: the first dumps the tables, the class rewrites them, and
 * the second decodes original and result side by side. The steps meet in text files in a scratch
 * folder.
 */
#include "layout/opentypecoveragetable.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "layout/otlftablereader.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::vector<uint8_t> Bytes(TMemoryStream& aStream) {
  const auto* p = static_cast<const uint8_t*>(aStream.Memory());
  return {p, p + aStream.Size()};
}

// A stream of big-endian words, positioned at its start.
struct TWords : TMemoryStream {
  explicit TWords(const std::vector<uint16_t>& aWords) {
    for (uint16_t w : aWords) WriteBigEndianWord(*this, w);
    // Writing leaves the position at the end, and the loaders read from where the stream stands.
    SetPosition(0);
  }
};

TEST(CoverageTable, WritesTheSmallerFormat) {
  struct Case {
    std::vector<GlyphID> Glyphs;
    std::vector<uint16_t> Expected;
  };
  // Format 1 takes 4 bytes plus 2 per glyph, format 2 takes 4 plus 6 per range. Five glyphs in one
  // run cost 14 against 10, so ranges win; on a tie format 2 is taken. The third word of a range
  // is the number of glyphs before it: 6 for the lone glyph 2 after 5 to 10.
  const Case cases[] = {
      {{3, 4, 5, 6, 7}, {2, 1, 3, 7, 0}},                     // 10 bytes against 14
      {{3, 7}, {1, 2, 3, 7}},                                 // 8 against 16
      {{1, 2, 5}, {1, 3, 1, 2, 5}},                           // 10 against 16
      {{10, 11, 12, 5}, {1, 4, 10, 11, 12, 5}},               // 12 against 16
      {{1, 2, 3}, {2, 1, 1, 3, 0}},                           // equal size: format 2
      {{5, 6, 7, 8, 9, 10, 2}, {2, 2, 5, 10, 0, 2, 2, 6}},    // list order kept, start indexes counted
      {{}, {2, 0}},                                           // equal size again
  };
  for (const Case& c : cases) {
    TOpenTypeCoverageTable table;
    for (GlyphID g : c.Glyphs) table.Add(g);
    TMemoryStream out;
    table.SaveToStream(out);
    TWords expected(c.Expected);
    EXPECT_EQ(Bytes(out), Bytes(expected)) << c.Glyphs.size() << " glyphs";
    // Coverage lists are ascending in fonts; the reader cuts ranges that go
    // back, so only sorted lists come back whole.
    if (!std::is_sorted(c.Glyphs.begin(), c.Glyphs.end())) continue;
    out.SetPosition(0);
    TOpenTypeCoverageTable back;
    back.LoadFromStream(out);
    EXPECT_EQ(back.Items(), c.Glyphs);
  }
}

TEST(CoverageTable, ReadsBadInputWithClearErrors) {
  TOpenTypeCoverageTable table;
  TWords format3({3, 1, 5});
  // A plain try block, because the message text is checked as well as the type.
  try {
    table.LoadFromStream(format3);
    FAIL() << "format 3 taken";
  } catch (const EOTLFTableReaderException& e) {
    EXPECT_STREQ(e.what(), "Unsupported Coverage table format");
  }
  // Two ranges are announced and one is there, so reading the second runs off the end. The next
  // stream ends even before its count.
  TWords truncated({2, 2, 1, 5, 0});
  EXPECT_THROW(table.LoadFromStream(truncated), FontException);
  TWords header({1});
  EXPECT_THROW(table.LoadFromStream(header), FontException);

  // A range with its end below its start adds nothing.
  TWords backwards({2, 2, 9, 3, 0, 20, 21, 0});
  // The same table object is loaded again after the failures. The list must be exactly 20 and 21,
  // so whatever an earlier load left has to be gone.
  table.LoadFromStream(backwards);
  EXPECT_EQ(table.Items(), (std::vector<GlyphID>{20, 21}));

  // Ranges stop at the font's glyph count and never at more than 65,536
  // glyphs: repeated full ranges cannot multiply the work.
  TWords beyond({2, 1, 90, 200, 0});
  // Of 90 to 200 the glyphs 90 to 99 remain, which makes 10.
  table.LoadFromStream(beyond, 100);
  EXPECT_EQ(table.Count(), 10);
  TWords hostile({2, 3, 0, 0xFFFF, 0, 0, 0xFFFF, 0, 0, 0xFFFF, 0});
  // The limit passed here is far above 65,536, so the cut has to come from the table's own cap.
  // Three full ranges would otherwise give 196,608 glyphs.
  table.LoadFromStream(hostile, 1 << 20);
  EXPECT_EQ(table.Count(), 65536);
  EXPECT_EQ(table[65535], 0xFFFF);
}

TEST(CoverageTable, GlyphSequencesWithoutFormat) {
  struct Case {
    std::vector<uint16_t> Words;
    bool SecondGlyph;
    std::vector<GlyphID> Expected;
  };
  // The flag says that the count includes a first glyph that is not in the stream, so 3 means two
  // words to read. With a count of 0 the subtraction must not go below zero.
  const Case cases[] = {
      {{3, 7, 8}, true, {7, 8}},  // count 3: the first glyph is stored elsewhere
      {{2, 7, 8}, false, {7, 8}},
      {{0}, true, {}},
  };
  for (const Case& c : cases) {
    TOpenTypeCoverageTable table;
    TWords s(c.Words);
    table.LoadFromStreamFormat1(s, c.SecondGlyph);
    EXPECT_EQ(table.Items(), c.Expected);
  }
  TOpenTypeCoverageTable table;
  table.Add(1);
  TWords s({2, 5});
  // Two glyphs are promised and one is present. The count stays at 1, so the readable 5 is not
  // kept either.
  EXPECT_THROW(table.LoadFromStreamFormat1(s, false), FontException);
  EXPECT_EQ(table.Count(), 1);  // appended to, never emptied
}

TEST(CardinalList, CommaSeparatedText) {
  TCardinalList list;
  // Text that is no number becomes 0 and keeps its place, so later items do not shift. In the next
  // string a blank separates too, and a comma followed by a blank yields no empty item.
  list.FromCommaSeparated("1,x,3");
  EXPECT_EQ(list.fItems, (std::vector<uint32_t>{1, 0, 3}));
  list.FromCommaSeparated("4, 5 6");
  EXPECT_EQ(list.fItems, (std::vector<uint32_t>{4, 5, 6}));
  list.FromCommaSeparated("");
  EXPECT_TRUE(list.fItems.empty());
  list.fItems = {7, 8};
  EXPECT_EQ(list.ToCommaSeparated(), "7,8");
  list.AddUnique(7);
  list.AddUnique(9);
  EXPECT_EQ(list.ToCommaSeparated(), "7,8,9");

  list.fItems = {0, 1, 0xFFFFFFFF};
  const std::string stored = list.Serialize();
  TCardinalList back;
  EXPECT_TRUE(back.DeSerialize(stored));
  EXPECT_EQ(back.fItems, list.fItems);
  // Nothing at all, a piece of the start, and all but the last byte: each cut must be refused, not
  // read as a shorter list.
  for (size_t cut : {size_t{0}, size_t{3}, stored.size() - 1}) EXPECT_FALSE(back.DeSerialize(stored.data(), cut)) << cut;
  TCardinalList twoColumns;
  std::string changed = stored;
  changed[1] = 2;  // the column count's value
  EXPECT_FALSE(twoColumns.DeSerialize(changed));
}

// Every distinct coverage table of the GSUB and GPOS tables of real fonts,
// read and written again, decodes in fontTools to the glyphs of the original
// and is in the smaller format.
constexpr const char* cCoveragePeer = R"(
import sys
sys.path.insert(0, sys.argv[1])
from layoutsubtables import walk_layout, extent, u16
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.otBase import OTTableReader
mode, path, data = sys.argv[2:5]
font = TTFont(path)
if mode == "dump":
    seen, out = set(), []
    for tag in ("GSUB", "GPOS"):
        if tag not in font:
            continue
        table = font.getTableData(tag)
        found = []
        walk_layout(table, tag == "GPOS", found)
        for kind, off in found:
            size = extent(table, off, kind) if kind == "coverage" else None
            if size is None or table[off:off + size] in seen:
                continue
            seen.add(table[off:off + size])
            out.append(table[off:off + size].hex())
    open(data, "w").write("\n".join(out) + "\n")
else:
    gid = {n: i for i, n in enumerate(font.getGlyphOrder())}
    def decode(raw):
        t = otTables.Coverage()
        t.decompile(OTTableReader(raw), font)
        return [gid[g] for g in t.glyphs]
    checked = bad = 0
    for line in open(data):
        original, written = (bytes.fromhex(x) for x in line.split())
        glyphs = decode(original)
        runs = sum(1 for i, g in enumerate(glyphs) if i == 0 or g != glyphs[i - 1] + 1)
        smaller = 1 if 2 * len(glyphs) < 6 * runs else 2
        checked += 1
        if decode(written) != glyphs or u16(written, 0) != smaller:
            bad += 1
            print("mismatch", line.strip()[:80])
    print("checked", checked, "bad", bad)
)";

// One line of hex per distinct table goes out of Python, and one line with the original and the
// rewritten table goes back in.
TEST(CoverageTable, RealFontsRewrittenAgreeWithFontTools) {
  const std::string folder = test::MakeScratchFolder("coverage");
  int fonts = 0;
  for (const char* name : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf",
                           "truetype/noto/NotoNaskhArabic-Regular.ttf", "truetype/noto/NotoSansDevanagari-Regular.ttf"}) {
    const std::string path = test::SystemFont(name);
    // A font that is not installed is skipped; the count at the end still demands at least two.
    if (path.empty()) continue;
    SCOPED_TRACE(name);
    ++fonts;
    const std::string dump = folder + "/dump.txt", pairs = folder + "/pairs.txt";
    test::TProcessResult r = test::RunPython(cCoveragePeer, {VF_FIXTURES_DIR, "dump", path, dump});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    std::ifstream in(dump);
    std::ofstream out(pairs);
    std::string hex;
    int tables = 0;
    // Extraction skips white space, so the newline that ends the dump adds no empty table.
    while (in >> hex) {
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      TReadOnlyMemoryStream source(bytes.data(), static_cast<int64_t>(bytes.size()));
      TOpenTypeCoverageTable table;
      table.LoadFromStream(source);
      TMemoryStream written;
      table.SaveToStream(written);
      out << hex << ' ' << test::ToHex(Bytes(written)) << '\n';
      ++tables;
    }
    // The pairs must be flushed to disk before the second Python run opens the file.
    out.close();
    EXPECT_GT(tables, 10);
    r = test::RunPython(cCoveragePeer, {VF_FIXTURES_DIR, "check", path, pairs});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // Comparing the whole line also proves that the peer saw as many pairs as were written here.
    EXPECT_EQ(r.Output, "checked " + std::to_string(tables) + " bad 0\n");
  }
  EXPECT_GT(fonts, 1);
}

}  // namespace
}  // namespace vf
