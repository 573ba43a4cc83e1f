// head, hhea, vhea, hmtx, vmtx, loca and maxp of installed fonts, read and
// written back, judged by fontTools (the same values) and the sanitizer. The
// default run takes a sample; every font of fonts-dejavu-core,
// fonts-noto-core and fonts-liberation2 runs when VF_FULL_SWEEP is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>

#include "fontdata/sfnttables.h"
#include "sfnt/metrictables.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablepeer.h"

namespace vf {
namespace {

std::vector<uint8_t> Saved(const TFontTable& aTable) {
  TMemoryStream out;
  aTable.SaveToStream(out);
  return out.Bytes();
}

void Load(TFontTable& aTable, const std::vector<uint8_t>& aBytes) {
  TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aTable.LoadFromStream(in);
}

// Our rewritten metric tables of aFont.
test::TTableBytes RewriteMetricTables(const std::string& aFont) {
  test::TTableBytes out;
  std::vector<uint8_t> bytes;
  TTableHead head;
  TTableHhea hhea;
  TTableMaxp maxp;
  EXPECT_TRUE(test::ReadSfntTable(aFont, "head", bytes));
  Load(head, bytes);
  EXPECT_TRUE(test::ReadSfntTable(aFont, "hhea", bytes));
  Load(hhea, bytes);
  EXPECT_TRUE(test::ReadSfntTable(aFont, "maxp", bytes));
  const bool cff = bytes.size() == 6;
  Load(maxp, bytes);
  TTableHmtx hmtx;
  hmtx.InitializeNumGlyphs(maxp.fNumGlyphs);
  hmtx.SetNumberOfHMetrics(hhea.NumberOfHMetrics);
  EXPECT_TRUE(test::ReadSfntTable(aFont, "hmtx", bytes));
  Load(hmtx, bytes);
  out.emplace_back("hmtx", Saved(hmtx));
  hhea.NumberOfHMetrics = static_cast<uint16_t>(hmtx.numberOfHMetrics());
  out.emplace_back("hhea", Saved(hhea));
  if (cff) maxp.fVersion = 0x00005000;  // as the exporter writes CFF fonts
  out.emplace_back("maxp", Saved(maxp));
  out.emplace_back("head", Saved(head));
  if (test::ReadSfntTable(aFont, "vhea", bytes)) {
    TTableVhea vhea;
    Load(vhea, bytes);
    TTableVmtx vmtx;
    vmtx.InitializeNumGlyphs(maxp.fNumGlyphs);
    vmtx.SetNumOfLongVerMetrics(vhea.NumOfLongVerMetrics);
    EXPECT_TRUE(test::ReadSfntTable(aFont, "vmtx", bytes));
    Load(vmtx, bytes);
    out.emplace_back("vmtx", Saved(vmtx));
    vhea.NumOfLongVerMetrics = static_cast<uint16_t>(vmtx.NumOfLongVerMetrics());
    out.emplace_back("vhea", Saved(vhea));
  }
  if (test::ReadSfntTable(aFont, "loca", bytes)) {
    TTableLoca loca;
    loca.indexToLocFormat = head.IndexToLocFormat;
    loca.NumGlyphs = maxp.fNumGlyphs;
    Load(loca, bytes);
    out.emplace_back("loca", Saved(loca));
  }
  return out;
}

std::vector<std::string> FontsIn(const std::string& aFolder) {
  std::vector<std::string> fonts;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(aFolder, ec))
    if (e.path().extension() == ".ttf" || e.path().extension() == ".otf") fonts.push_back(e.path().string());
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

TEST(MetricTablesFonts, SampleAgreesWithFontToolsAndTheSanitizer) {
  const test::TScratch scratch("metric_sample");
  for (const char* name : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansMongolian-Regular.ttf",
                           "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/unifont/unifont.otf",
                           "truetype/liberation2/LiberationSerif-Italic.ttf"}) {
    const std::string font = test::SystemFont(name);
    ASSERT_FALSE(font.empty()) << name << " is not installed";
    const auto tables = RewriteMetricTables(font);
    test::ExpectTablesAgree(font, tables, scratch.fPath, true);
  }
}

TEST(MetricTablesFonts, EveryDejaVuNotoAndLiberationFont) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to check every font";
  const test::TScratch scratch("metric_all");
  for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto",
                             "/usr/share/fonts/truetype/liberation2"})
    for (const auto& font : FontsIn(folder)) test::ExpectTablesAgree(font, RewriteMetricTables(font), scratch.fPath, false);
}

}  // namespace
}  // namespace vf
