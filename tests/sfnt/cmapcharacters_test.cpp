// The character map of installed fonts read from their cmap tables, judged by
// fontTools' best Unicode map; the cmap built back from it, judged by
// fontTools' reading of every written subtable.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cmappeer.h"
#include "tablebytes.h"
#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/sfnttables.h"
#include "sfnt/cmapcharacters.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The glyphs have to exist before characters are imported, since a mapping to an index the font
// lacks is dropped. BeginUpdate and EndUpdate must stay paired around the loop.
void AddGlyphs(TFontContainer& aFont, int aCount) {
  aFont.BeginUpdate();
  for (int i = 0; i < aCount; ++i) aFont.AddGlyph();
  aFont.EndUpdate(false);
}

// "c codepoint glyph" per character, glyph 0 left out, as the peer prints.
std::string DumpCharacters(TFontContainer& aFont, int32_t aHighest = 0x10FFFF) {
  std::ostringstream out;
  TCharacterList& list = aFont.Characters();
  int index = 0;
  // The result and the index are not used. The call is there for its sorting: without it the lines
  // could come in another order than the peer's and the text comparison would fail.
  list.Find(0, index);  // sorts
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->Codepoint() <= aHighest && list[i]->Glyph()->GlyphIndex() != 0)
      out << "c " << list[i]->Codepoint() << ' ' << list[i]->Glyph()->GlyphIndex() << '\n';
  return out.str();
}

// A failing peer is recorded but does not stop the test; whatever text the output file holds is
// returned, and that may be empty.
std::string PeerBestCmap(const std::string& aFont, const std::string& aScratch) {
  const std::string out = aScratch + "/best.txt";
  const auto peer = test::RunProcess({test::DebianPython(), test::FixturePath("cmap_peer.py"), "best", aFont, out});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::ifstream f(out);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

// The lines of a peer dump of one record, without its header and "end".
std::string RecordBody(const std::string& aDump, const std::string& aHeader) {
  // The line break belongs to the search, so a header is not found as the beginning of a longer
  // one.
  const size_t start = aDump.find(aHeader + "\n");
  // Returning this text and not an empty string keeps a missing record from passing as an empty
  // one.
  if (start == std::string::npos) return "missing " + aHeader;
  const size_t body = start + aHeader.size() + 1;
  // From "3 1 4\nc 65 1\nend\n" this takes "c 65 1\n", the form DumpCharacters gives.
  return aDump.substr(body, aDump.find("end\n", body) - body);
}

// The line where two dumps part, both ways.
std::string FirstDifference(const std::string& aOurs, const std::string& aPeer) {
  // The form with four iterators stops at the end of the shorter text, so dumps of different
  // length can be compared. A dump that ran out is shown as an empty line.
  const auto at = std::mismatch(aOurs.begin(), aOurs.end(), aPeer.begin(), aPeer.end());
  auto lineOf = [](const std::string& aText, std::string::const_iterator aAt) {
    // Goes back from the differing character to the line break in front of it. With "c 65 1\nc 66
    // 2\n" against "c 66 3" in the second line, the texts part at offset 12, the break is at 6 and
    // the line "c 66 2" starts at 7.
    const size_t start = aText.rfind('\n', static_cast<size_t>(aAt - aText.begin()));
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return aText.substr(from, aText.find('\n', from) - from);
  };
  return "ours \"" + lineOf(aOurs, at.first) + "\", peer \"" + lineOf(aPeer, at.second) + "\"";
}

class CmapCharactersFonts : public testing::TestWithParam<const char*> {};

TEST_P(CmapCharactersFonts, CharactersAgreeWithFontToolsBothWays) {
  const std::string path = test::SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is not installed";
  const std::string scratch = test::MakeScratchFolder("cmapcharacters");
  std::vector<uint8_t> cmapBytes, maxp;
  ASSERT_TRUE(test::ReadSfntTable(path, "cmap", cmapBytes));
  ASSERT_TRUE(test::ReadSfntTable(path, "maxp", maxp));
  ASSERT_GE(maxp.size(), 6u);
  // The glyph count is the big-endian 16 bit number after the four version bytes of maxp, so the
  // bytes 1 and 2 give 258. The size check above covers both reads.
  const int glyphCount = maxp[4] << 8 | maxp[5];

  TFontContainer font;
  AddGlyphs(font, glyphCount);
  TTableCmap cmap;
  cmap.InitializeNumGlyphs(glyphCount);
  test::Load(cmap, cmapBytes);
  EXPECT_FALSE(ImportCharacters(cmap, font));
  EXPECT_FALSE(font.IsSymbol());
  const std::string ours = DumpCharacters(font);
  // Two empty dumps would compare equal, so an import that found nothing has to fail here.
  ASSERT_FALSE(ours.empty());
  const std::string best = PeerBestCmap(path, scratch);
  // Compared inside EXPECT_TRUE so that a failure prints one differing line and not two dumps of
  // thousands of characters.
  EXPECT_TRUE(ours == best) << "the character map differs from fontTools' best cmap at: " << FirstDifference(ours, best);

  for (const bool excludeLegacy : {false, true}) {
    TTableCmap built;
    BuildCmap(font, built, excludeLegacy);
    const auto peer = test::PeerDumpCmaps({test::Saved(built)}, scratch);
    ASSERT_EQ(peer.size(), 1u);
    // DumpCharacters has sorted the list, so its last entry is the highest code point. One above
    // 0xFFFF decides whether the format 12 records are expected.
    const bool supplementary = font.Characters().Last()->Codepoint() > 0xFFFF;
    // The table keeps its records in platform and encoding order.
    std::string records = supplementary ? "0 3 4,0 4 12," : "0 3 4,";
    if (!excludeLegacy) records += "1 0 0,";
    records += supplementary ? "3 1 4,3 10 12," : "3 1 4,";
    // Collects the records in table order. A font with supplementary characters and the legacy
    // record gives "0 3 4,0 4 12,1 0 0,3 1 4,3 10 12,".
    std::string seen;
    for (int i = 0; i < built.NumberOfEncodingTables(); ++i) {
      const auto& r = *built.GetCmapEncodingTableEntry(i);
      seen += std::to_string(r.PlatFormID) + ' ' + std::to_string(r.PlatformSpecificEncodingID) + ' ' +
              std::to_string(r.CmapEncodingSubTable.SubTableFormat()) + ',';
    }
    EXPECT_EQ(seen, records);
    // Format 4 has 16 bit codes, so its records are held against the characters up to 0xFFFF,
    // while the format 12 records must match the full dump.
    const std::string bmp = DumpCharacters(font, 0xFFFF);
    EXPECT_TRUE(RecordBody(peer[0], "3 1 4") == bmp);
    EXPECT_TRUE(RecordBody(peer[0], "0 3 4") == bmp);
    if (supplementary) {
      EXPECT_TRUE(RecordBody(peer[0], "3 10 12") == ours);
      EXPECT_TRUE(RecordBody(peer[0], "0 4 12") == ours);
    }
    if (!excludeLegacy) {
      // Space has code 32 in Mac Roman as in Unicode, so it can be looked up in the Mac record
      // without converting the code.
      int space = -1;
      ASSERT_TRUE(font.Characters().Find(' ', space));
      const int glyph = font.Characters()[space]->Glyph()->GlyphIndex();
      EXPECT_NE(RecordBody(peer[0], "1 0 0").find("c 32 " + std::to_string(glyph) + "\n"), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, CmapCharactersFonts,
                         testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSerif-Bold.ttf",
                                         "opentype/noto/NotoSansCJK-Regular.ttc",
                                         "truetype/liberation2/LiberationMono-Regular.ttf",
                                         "truetype/noto/NotoSansMongolian-Regular.ttf"));

// Records built in memory: which record the font's characters come from when
// the Windows Unicode records are missing.
struct TFallbackCase {
  // Code is the code as stored in the record, Expected the code point the font should end up with.
  // Symbol and LastResort are the expected IsSymbol and the expected result of ImportCharacters.
  const char* Name;
  uint16_t Platform, Encoding, Format;
  int32_t Code;
  int32_t Expected;  // the code point the font then maps to glyph 3
  bool Symbol, LastResort;
};

class CmapCharactersFallback : public testing::TestWithParam<TFallbackCase> {};

TEST_P(CmapCharactersFallback, TakesTheRecordThatIsThere) {
  const auto& c = GetParam();
  TFontContainer font;
  // Glyphs 0 to 4, which makes glyph 9 below one that does not exist.
  AddGlyphs(font, 5);
  TTableCmap cmap;
  TCmapEncodingSubTable* sub = cmap.CmapMappingTable().AddNewPlatform(c.Platform, c.Encoding, c.Format);
  ASSERT_NE(sub, nullptr);
  sub->AddCharacterToGlyphIndexMappings(3, c.Code);
  sub->AddCharacterToGlyphIndexMappings(0, c.Code + 1);  // glyph 0 stays out
  sub->AddCharacterToGlyphIndexMappings(9, c.Code + 2);  // no such glyph
  EXPECT_EQ(ImportCharacters(cmap, font), c.LastResort);
  EXPECT_EQ(font.IsSymbol(), c.Symbol);
  // Three codes were mapped; only the one for glyph 3 may arrive.
  ASSERT_EQ(font.Characters().Count(), 1);
  EXPECT_EQ(font.Characters()[0]->Codepoint(), c.Expected);
  EXPECT_EQ(font.Characters()[0]->Glyph()->GlyphIndex(), 3);

  // Built back, the record the font is read from holds the character again.
  font.GlobalMetrics().SetLastResort(c.LastResort);
  TTableCmap built;
  BuildCmap(font, built, false);
  // The symbol lookup takes the code without its 0xF000 offset: 0xF041 is asked for as 0x41.
  int32_t lookedUp = c.Symbol ? built.GetGlyphIndexFromSymbolCharMapping(c.Expected - 0xF000)
                              : built.GetGlyphIndexFromUnicodeCharMapping(c.Expected);
  // For a last resort font the lookup goes straight to the 3, 10 record and replaces the result
  // from above. Such a font must also come out without the Mac record, as the last check says.
  if (c.LastResort) lookedUp = built.GetCmapEncodingSubTable(3, 10)->GetGlyphIndex(c.Expected);
  EXPECT_EQ(lookedUp, 3);
  EXPECT_EQ(built.GetCmapEncodingSubTable(1, 0) != nullptr, !c.LastResort);
}

// Only the Mac row changes its code on the way: 0xA5 in Mac Roman is the bullet, U+2022. The other
// rows keep theirs, also the one under encoding 4.
INSTANTIATE_TEST_SUITE_P(
    Records, CmapCharactersFallback,
    testing::Values(TFallbackCase{"Symbol", 3, 0, 4, 0xF041, 0xF041, true, false},
                    TFallbackCase{"MacRomanOnly", 1, 0, 0, 0xA5, 0x2022, false, false},
                    TFallbackCase{"UnicodePlatformOnly", 0, 3, 4, 0x0416, 0x0416, false, false},
                    TFallbackCase{"BigFiveRecord", 3, 4, 4, 0x4E00, 0x4E00, false, false},
                    TFallbackCase{"LastResort", 3, 10, 13, 0x1F600, 0x1F600, false, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CmapCharacters, FirstMappingWinsAndMacControlCodesJoinUnicode) {
  TFontContainer font;
  AddGlyphs(font, 5);
  TTableCmap cmap;
  // 0x41 is mapped here to glyph 1 and in the next record to glyph 2. The expected dump has "c 65
  // 1", so the 3, 1 record wins and the 3, 10 record adds only what is new, 0x1F600 (128512).
  cmap.CmapMappingTable().AddNewPlatform(3, 1)->AddCharacterToGlyphIndexMappings(1, 0x41);
  auto* full = cmap.CmapMappingTable().AddNewPlatform(3, 10);
  full->AddCharacterToGlyphIndexMappings(2, 0x41);
  full->AddCharacterToGlyphIndexMappings(2, 0x1F600);
  auto* mac = cmap.CmapMappingTable().AddNewPlatform(1, 0, 0);
  // Code 13 has no mapping in the Unicode records, so it is taken from the Mac record although
  // those exist.
  mac->AddCharacterToGlyphIndexMappings(4, 13);
  mac->AddCharacterToGlyphIndexMappings(4, 0xA5);  // Unicode records exist: not taken
  EXPECT_FALSE(ImportCharacters(cmap, font));
  EXPECT_EQ(DumpCharacters(font), "c 13 4\nc 65 1\nc 128512 2\n");
}

}  // namespace
}  // namespace vf
