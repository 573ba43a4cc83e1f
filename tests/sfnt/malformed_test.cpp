// Truncated and corrupted real tables: every table object either reads the
// bytes or raises an exception, never asks for more memory than the guard
// allows, and writes again whatever it read.
#include <gtest/gtest.h>

#include <functional>

#include "fontdata/sfnttables.h"
#include "sfnt/cmaptable.h"
#include "sfnt/gasptable.h"
#include "sfnt/kerntable.h"
#include "sfnt/metrictables.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "support/allocationguard.inc"
#include "support/mutation.h"
#include "support/peers.h"
#include "tablebytes.h"

namespace vf {
namespace {

using TMaker = std::function<std::unique_ptr<TFontTable>()>;

// Reads every mutation of the table aTag of aFont into a fresh object from
// aMake and writes it back.
void ExpectTableSurvives(const char* aFont, const char* aTag, const TMaker& aMake, uint32_t aSeed) {
  const std::string font = test::SystemFont(aFont);
  ASSERT_FALSE(font.empty()) << aFont;
  test::TBytes bytes;
  ASSERT_TRUE(test::ReadSfntTable(font, aTag, bytes)) << aTag;
  const int read = test::ReadMutations(bytes, aSeed, [&](const test::TBytes& aBytes) {
    const auto table = aMake();
    test::Load(*table, aBytes);
    test::Saved(*table);
  });
  EXPECT_GT(read, 0) << aTag;
}

TEST(MalformedTables, CmapOfDejaVu) {
  ExpectTableSurvives("truetype/dejavu/DejaVuSans.ttf", "cmap", [] {
    auto cmap = std::make_unique<TTableCmap>();
    cmap->InitializeNumGlyphs(6253);
    return cmap;
  }, 1);
}

TEST(MalformedTables, MetricAndInfoTables) {
  const char* const font = "truetype/noto/NotoSansMongolian-Regular.ttf";
  ExpectTableSurvives(font, "head", [] { return std::make_unique<TTableHead>(); }, 2);
  ExpectTableSurvives(font, "maxp", [] { return std::make_unique<TTableMaxp>(); }, 3);
  ExpectTableSurvives(font, "OS/2", [] { return std::make_unique<TTableOS_2>(); }, 4);
  ExpectTableSurvives(font, "post", [] { return std::make_unique<TTablePost>(); }, 5);
  ExpectTableSurvives(font, "gasp", [] { return std::make_unique<TTableGasp>(); }, 6);
  ExpectTableSurvives(font, "hmtx", [] {
    auto hmtx = std::make_unique<TTableHmtx>();
    hmtx->InitializeNumGlyphs(100);
    hmtx->SetNumberOfHMetrics(60);
    return hmtx;
  }, 7);
}

TEST(MalformedTables, KernOfDejaVu) {
  ExpectTableSurvives("truetype/dejavu/DejaVuSans.ttf", "kern", [] { return std::make_unique<TTableKern>(); }, 8);
}

}  // namespace
}  // namespace vf
