// The FONT block of imported fonts: what the importer made of a Debian font
// is saved, loaded and saved again to the same bytes. A sample by default,
// every font of the packages (the CJK collection's members among them,
// which take seconds each) under VF_FULL_SWEEP=1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/fontfiles.h"
#include "support/peers.h"

namespace vf {
namespace {

// Imports a font, saves it as a block, loads the block into a second container and saves that
// again, then compares the two blocks and the glyph names. Both suites go through
// ExpectBlockRoundTrip: one with a few named fonts, the other with the full list split over this
// many tests. When the bytes differ, SectionAt turns the first differing position into a section
// name for the message.
constexpr int kSweepShards = 6;

// The section of a block that holds byte aAt: the header field that gives
// the nearest section offset at or below aAt.
std::string SectionAt(const std::vector<uint8_t>& aBlock, size_t aAt) {
  // The order is that of the offset fields in the header, four bytes each from byte 12. The 17
  // names end at 12 + 4 * 17 = 80, the header size tested below, so a new name must match a new
  // field.
  static const char* const kSections[] = {"axes",     "masters",          "instances", "style attributes",
                                          "metrics",  "font names",       "palettes",  "tag settings",
                                          "glyphs",   "characters",       "features",  "variation sequences",
                                          "gasp",     "raw tables",       "hinting",   "default-master note",
                                          "subsets"};
  if (aAt < 80) return "header";
  std::string section = "?";
  int32_t best = 0;
  for (size_t i = 0; i < std::size(kSections); ++i) {
    int32_t offset = 0;
    std::memcpy(&offset, aBlock.data() + 12 + 4 * i, 4);
    // Offsets of zero or less are skipped. When two fields hold the same offset the later one
    // wins: with 80, 200 and 200, byte 250 belongs to the third.
    if (offset > 0 && offset >= best && static_cast<size_t>(offset) <= aAt) {
      best = offset;
      section = kSections[i];
    }
  }
  return section + " section (at " + std::to_string(best) + ")";
}

void ExpectBlockRoundTrip(const std::string& aPath, int aMember) {
  ASSERT_FALSE(aPath.empty()) << "the font is not installed";
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.FixGlyphNames = TFixGlyphNames::fgnAuto;
  importer.ImportFromFile(aPath, aMember);
  const std::vector<uint8_t> first = test::FontBlockBytes(font);
  TFontContainer back;
  test::LoadFontBlock(back, first);
  const std::vector<uint8_t> second = test::FontBlockBytes(back);
  // Checked first and fatally, since the name loop indexes the second container with the first
  // one's count.
  ASSERT_EQ(back.Count(), font.Count());
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  // Both ends must be reached: blocks of 100 and 104 bytes that agree up to byte 100 still differ.
  EXPECT_TRUE(at == first.size() && at == second.size())
      << "sizes " << first.size() << " / " << second.size() << ", first difference at " << at << " in the "
      << SectionAt(first, at);
  for (int i = 0; i < font.Count(); ++i) ASSERT_EQ(back[i]->Name(), font[i]->Name()) << i;
}

struct TSampleFont {
  const char* Path;
  int Member;
};

class ImportedFontBlocks : public ::testing::TestWithParam<TSampleFont> {};

TEST_P(ImportedFontBlocks, SaveLoadSaveIsByteIdentical) {
  ExpectBlockRoundTrip(test::SystemFont(GetParam().Path), GetParam().Member);
}

INSTANTIATE_TEST_SUITE_P(Debian, ImportedFontBlocks,
                         ::testing::Values(TSampleFont{"truetype/dejavu/DejaVuSans.ttf", 0},
                                           TSampleFont{"truetype/noto/NotoSans-Regular.ttf", 0},
                                           TSampleFont{"truetype/inter-vf/Inter.var.ttf", 0}),
                         [](const auto& aInfo) {
                           std::string n = aInfo.param.Path;
                           // Keeps the part after the last slash; TestNameOf then makes it a test
                           // name, as GoogleTest accepts only letters, digits and underscores
                           // there.
                           n = n.substr(n.rfind('/') + 1);
                           return test::TestNameOf(n);
                         });

class ImportedFontBlocksSweep : public ::testing::TestWithParam<int> {};

TEST_P(ImportedFontBlocksSweep, EveryFontOfThePackages) {
  if (!test::FullSweep()) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to read every font";
  for (const test::TFontFileMember& f : test::Shard(test::ImporterSweepFonts(), GetParam(), kSweepShards)) {
    // Names the font in each failure, as the checks themselves sit in the shared helper.
    SCOPED_TRACE(f.Path + "#" + std::to_string(f.Member));
    ExpectBlockRoundTrip(f.Path, f.Member);
  }
}

// Gives the indices 0 to 5. The range and the Shard call must use the same count, or some fonts
// would be read by no test.
INSTANTIATE_TEST_SUITE_P(Shards, ImportedFontBlocksSweep, ::testing::Range(0, kSweepShards));

}  // namespace
}  // namespace vf
