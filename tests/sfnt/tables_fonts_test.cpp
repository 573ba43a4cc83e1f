// The parsed tables of installed fonts (head, hhea, vhea, hmtx, vmtx, loca,
// maxp, OS/2, post, gasp), read and written back, judged by fontTools (the
// same values) and the sanitizer. The default run takes a sample; every font
// of fonts-dejavu-core, fonts-noto-core and fonts-liberation2 runs when
// VF_FULL_SWEEP is set. meta, which no installed font has, is added to a font
// by fontTools first.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>

#include "fontdata/sfnttables.h"
#include "sfnt/gasptable.h"
#include "sfnt/metatable.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "support/fixtures.h"
#include "tablebytes.h"
#include "support/peers.h"
#include "tablepeer.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

// Loads the table aTag of aFont, when it has one, and adds what it writes.
template <class TTable>
void Rewrite(const std::string& aFont, const char* aTag, test::TTableBytesList& aOut) {
  std::vector<uint8_t> bytes;
  if (!test::ReadSfntTable(aFont, aTag, bytes)) return;
  TTable table;
  Load(table, bytes);
  aOut.emplace_back(aTag, Saved(table));
}

// Our rewritten tables of aFont.
test::TTableBytesList RewriteTables(const std::string& aFont) {
  test::TTableBytesList out;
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
  Rewrite<TTableOS_2>(aFont, "OS/2", out);
  Rewrite<TTablePost>(aFont, "post", out);
  Rewrite<TTableGasp>(aFont, "gasp", out);
  Rewrite<TTableMeta>(aFont, "meta", out);
  return out;
}

TEST(SfntTablesFonts, SampleAgreesWithFontToolsAndTheSanitizer) {
  const test::TScratch scratch("metric_sample");
  for (const char* name : {"truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansMongolian-Regular.ttf",
                           "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/unifont/unifont.otf",
                           "truetype/liberation2/LiberationSerif-Italic.ttf", "truetype/noto/NotoSansTamil-Regular.ttf"}) {
    const std::string font = test::SystemFont(name);
    ASSERT_FALSE(font.empty()) << name << " is not installed";
    const auto tables = RewriteTables(font);
    test::ExpectTablesAgree(font, tables, scratch.fPath, true);
  }
}

TEST(SfntTablesFonts, EveryDejaVuNotoAndLiberationFont) {
  if (!std::getenv("VF_FULL_SWEEP")) GTEST_SKIP() << "set VF_FULL_SWEEP=1 to check every font";
  const test::TScratch scratch("metric_all");
  for (const auto& font : test::SweepFonts()) test::ExpectTablesAgree(font, RewriteTables(font), scratch.fPath, false);
}

TEST(SfntTablesFonts, MetaAddedByFontToolsAgrees) {
  const test::TScratch scratch("meta_font");
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), withMeta = scratch.fPath + "/meta.ttf";
  ASSERT_FALSE(font.empty());
  const auto built = test::RunProcess({test::DebianPython(), test::FixturePath("sfnt_tables_peer.py"), "addmeta", font, withMeta});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(test::ReadSfntTable(withMeta, "meta", bytes));
  TTableMeta meta;
  Load(meta, bytes);
  EXPECT_EQ(meta.fDataDlng, "Latn,Cyrl");
  EXPECT_EQ(meta.fDataSlng, "Latn,Cyrl,Grek,Zyyy");
  test::ExpectTablesAgree(withMeta, {{"meta", Saved(meta)}}, scratch.fPath, true);
}

}  // namespace
}  // namespace vf
