// The cmap subtables of installed fonts and of fixtures fontTools builds at
// test time, judged by fontTools: our reading of every subtable gives the
// mappings and variation sequences fontTools reads, and so does fontTools'
// reading of what we write. The default run takes a sample of fonts; every
// font of fonts-dejavu-core, fonts-noto-core and fonts-liberation2 runs when
// VF_FULL_SWEEP is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <set>

#include "cmappeer.h"
#include "tablebytes.h"
#include "fontdata/sfnttables.h"
#include "foundation/charactermappings.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablepeer.h"

namespace vf {
namespace {

// Checks the cmap tables of aFonts in one peer run; aFormats collects the
// subtable formats met.
void CheckCmaps(const std::vector<std::string>& aFonts, const std::string& aScratch, std::set<int>* aFormats = nullptr) {
  ASSERT_FALSE(aFonts.empty());
  std::vector<std::vector<uint8_t>> tables;
  std::vector<std::string> ours;
  for (const auto& font : aFonts) {
    std::vector<uint8_t> cmap;
    ASSERT_TRUE(test::ReadSfntTable(font, "cmap", cmap)) << font;
    TTableCmap table;
    test::Load(table, cmap);
    ours.push_back(test::DumpCmap(table));
    for (int i = 0; i < table.NumberOfEncodingTables() && aFormats; ++i)
      aFormats->insert(table.GetCmapEncodingTableEntry(i)->CmapEncodingSubTable.SubTableFormat());
    tables.push_back(cmap);
    tables.push_back(test::Saved(table));
  }
  const auto peer = test::PeerDumpCmaps(tables, aScratch);
  ASSERT_EQ(peer.size(), tables.size());
  for (size_t i = 0; i < aFonts.size(); ++i) {
    EXPECT_FALSE(peer[2 * i].empty()) << aFonts[i];
    EXPECT_TRUE(ours[i] == peer[2 * i]) << "our reading differs: " << aFonts[i];
    EXPECT_TRUE(peer[2 * i + 1] == peer[2 * i]) << "what we wrote reads differently: " << aFonts[i];
  }
}

std::vector<std::string> Installed(std::initializer_list<const char*> aNames) {
  std::vector<std::string> fonts;
  for (const char* name : aNames) {
    const std::string path = test::SystemFont(name);
    EXPECT_FALSE(path.empty()) << name << " is not installed";
    if (!path.empty()) fonts.push_back(path);
  }
  return fonts;
}

TEST(CmapSubtableFonts, SampleAgreesWithFontTools) {
  std::set<int> formats;
  CheckCmaps(Installed({"truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSerif-Bold.ttf",
                        "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/unifont/unifont.otf",
                        "truetype/noto/NotoSansMongolian-Regular.ttf", "truetype/liberation2/LiberationMono-Regular.ttf",
                        "truetype/noto/NotoSansSymbols2-Regular.ttf"}),
             test::MakeScratchFolder("cmap_sample"), &formats);
  EXPECT_EQ(formats, (std::set<int>{4, 6, 12, 14}));
}

TEST(CmapSubtableFonts, EveryDejaVuNotoAndLiberationFont) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to check every font";
  CheckCmaps(test::SweepFonts(), test::MakeScratchFolder("cmap_all"));
}

// Formats 0, 2 and 13 appear in no installed font: fontTools builds them.
TEST(CmapSubtableFonts, BuiltFormats0And2And13AgreeWithFontTools) {
  const std::string scratch = test::MakeScratchFolder("cmap_built");
  const auto built =
      test::RunProcess({test::DebianPython(), test::FixturePath("cmap_peer.py"), "build", scratch + "/built.bin"});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  const auto cmap = test::ReadFileBytes(scratch + "/built.bin");
  TTableCmap table;
  test::Load(table, cmap);
  ASSERT_EQ(table.NumberOfEncodingTables(), 3);
  EXPECT_EQ(table.GetCmapEncodingSubTable(1, 0)->SubTableFormat(), 0);
  EXPECT_EQ(table.GetCmapEncodingSubTable(3, 2)->SubTableFormat(), 2);
  EXPECT_EQ(table.GetCmapEncodingSubTable(3, 10)->SubTableFormat(), 13);
  const std::string ours = test::DumpCmap(table);
  const auto peer = test::PeerDumpCmaps({cmap, test::Saved(table)}, scratch);
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_GT(peer[0].size(), 100000u);
  EXPECT_TRUE(ours == peer[0]);
  EXPECT_TRUE(peer[1] == peer[0]);
}

// The sample-font character map of the foundation reads the same glyphs, at
// every 7th code point; in the CJK font, whose lookups are slow, at every 89th
// unless VF_FULL_SWEEP is set.
TEST(CmapSubtableFonts, FoundationCharacterMapAgrees) {
  const int cjkStep = std::getenv("VF_FULL_SWEEP") ? 7 : 89;
  for (const auto& [name, step] : {std::pair{"truetype/dejavu/DejaVuSans.ttf", 7},
                                   std::pair{"opentype/noto/NotoSansCJK-Regular.ttc", cjkStep}}) {
    const std::string font = test::SystemFont(name);
    ASSERT_FALSE(font.empty()) << name << " is not installed";
    std::vector<uint8_t> cmap;
    ASSERT_TRUE(test::ReadSfntTable(font, "cmap", cmap));
    TTableCmap table;
    test::Load(table, cmap);
    const TCmapEncodingSubTable* full = table.GetCmapEncodingSubTable(3, 10);
    ASSERT_NE(full, nullptr);
    TFontCharacterMappings sample;
    ASSERT_EQ(sample.GetFontDataMappingsFromFile(font), TFontCharacterMappings::kSucceeded);
    int compared = 0;
    for (int64_t c = 0; c < 0x30000; c += step) {
      const int ours = full->GetGlyphIndex(static_cast<int32_t>(c));
      const int theirs = sample.GetGlyphIndexFromStream(c).GlyphIndex;
      EXPECT_EQ(std::max(ours, 0), std::max(theirs, 0)) << font << " U+" << std::hex << c;
      compared += ours > 0;
    }
    EXPECT_GT(compared, 300) << font;
  }
}

}  // namespace
}  // namespace vf
