// The metric tables on small hand-made data: defaults the writers force, the
// long-metrics count, the loca format choice and damaged input.
#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "sfnt/metrictables.h"
#include "support/fixtures.h"
#include "tablebytes.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

TBytes Words(std::initializer_list<int> aWords) {
  TBytes b;
  for (int w : aWords) {
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w));
  }
  return b;
}

TEST(MetricTables, HeadKeepsWhatItReadsButWritesTheMagicNumber) {
  TTableHead head;
  head.fMagicNumber = 0x12345678;
  head.fUnitsPerEm = 1000;
  head.fFontDirectionHint = -1;
  TBytes bytes = Saved(head);
  ASSERT_EQ(bytes.size(), 54u);
  EXPECT_EQ(TBytes(bytes.begin() + 12, bytes.begin() + 16), (TBytes{0x5F, 0x0F, 0x3C, 0xF5}));
  bytes[12] = 0xAB;  // a wrong magic number loads unchanged
  TTableHead back;
  Load(back, bytes);
  EXPECT_EQ(back.fMagicNumber, 0xAB0F3CF5u);
  EXPECT_EQ(back.fUnitsPerEm, 1000);
  EXPECT_EQ(back.fFontDirectionHint, 2);
  EXPECT_EQ(back.Created, head.Created);
  EXPECT_EQ(Saved(back)[12], 0x5F);
}

TEST(MetricTables, CutShortTablesFailAndKeepTheirFields) {
  TTableHead head;
  head.fUnitsPerEm = 1000;
  const TBytes whole = Saved(head);
  TTableHead target;
  target.fUnitsPerEm = 512;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(target, TBytes(whole.begin(), whole.begin() + 53)); }),
            "The head table is cut short.");
  EXPECT_EQ(target.fUnitsPerEm, 512);
  TTableHhea hhea;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(hhea, TBytes(20)); }), "The hhea table is cut short.");
  EXPECT_EQ(hhea.Ascender, 1854);
  TTableMaxp maxp;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(maxp, Words({1, 0, 5, 1})); }), "The maxp table is cut short.");
}

TEST(MetricTables, MaxpVersions) {
  TTableMaxp maxp;
  maxp.maxPoints = 9;
  Load(maxp, Words({0, 0x5000, 12}));
  EXPECT_EQ(maxp.fVersion, 0x00010000u);
  EXPECT_EQ(maxp.fNumGlyphs, 12);
  EXPECT_EQ(maxp.maxPoints, 0);
  EXPECT_EQ(Saved(maxp).size(), 32u);
  maxp.fVersion = 0x00005000;
  EXPECT_EQ(Saved(maxp), Words({0, 0x5000, 12}));
  maxp.fVersion = 0x00020000;
  EXPECT_EQ(test::ExceptionMessage([&] { Saved(maxp); }), "Unknown maxp table version (2,0)");
}

TEST(MetricTables, HmtxRepeatsTheLastLongAdvance) {
  TTableHmtx hmtx;
  hmtx.InitializeNumGlyphs(4);
  hmtx.SetNumberOfHMetrics(2);
  Load(hmtx, Words({500, 10, 600, 20, 30, 40}));
  ASSERT_EQ(hmtx.Count(), 4);
  EXPECT_EQ(hmtx.GetHorizontalMetricsWidth(3), 600);
  EXPECT_EQ(hmtx.GetHorizontalMetricsLeftSide(2), 30);
  EXPECT_EQ(hmtx.GetHorizontalMetricsLeftSide(3), 40);
  EXPECT_EQ(Saved(hmtx), Words({500, 10, 600, 20, 30, 40}));
  // Values past the end read as zeros.
  TTableHmtx cut;
  cut.InitializeNumGlyphs(3);
  cut.SetNumberOfHMetrics(3);
  Load(cut, Words({500, 10, 600}));
  EXPECT_EQ(cut.GetHorizontalMetricsWidth(2), 0);
  EXPECT_EQ(cut.GetHorizontalMetricsLeftSide(1), 0);
  EXPECT_EQ(test::ExceptionMessage([&] { cut.GetHorizontalMetricsWidth(3); }), "GetHorizontalMetricsWidth");
}

TEST(MetricTables, LongMetricsCount) {
  const std::vector<std::pair<std::vector<int>, int>> cases = {
      {{}, 0}, {{700}, 1}, {{500, 600, 600, 600}, 2}, {{600, 600, 600}, 2}, {{500, 600, 700}, 3},
      {{500, 600, 600, 700, 700}, 4}};
  for (const auto& [advances, count] : cases) {
    TTableHmtx hmtx;
    TTableVmtx vmtx;
    for (int a : advances) {
      hmtx.AddHorizontalMetrics(1, a);
      vmtx.AddVerticalMetrics(1, a);
    }
    hmtx.UpdateNumberOfHMetrics();
    vmtx.UpdateNumberOfVMetrics();
    EXPECT_EQ(hmtx.numberOfHMetrics(), count);
    EXPECT_EQ(vmtx.NumOfLongVerMetrics(), count);
    EXPECT_EQ(Saved(hmtx).size(), 2 * advances.size() + 2 * static_cast<size_t>(count));
  }
}

TEST(MetricTables, AverageWidthsAndNegativeAdvances) {
  TTableHmtx hmtx;
  for (int a : {0, 300, 600, 0}) hmtx.AddHorizontalMetrics(0, a);
  hmtx.SetHorizontalMetricsWidth(0, -5);
  EXPECT_EQ(hmtx.GetHorizontalMetricsWidth(0), 0);
  EXPECT_EQ(hmtx.CalculatedAvgCharWidthVersion012(), 225);
  EXPECT_EQ(hmtx.CalculatedAvgCharWidthVersion3(), 450);
  EXPECT_EQ(TTableHmtx().CalculatedAvgCharWidthVersion3(), 0);
}

TEST(MetricTables, NoLongMetricsForGlyphsFails) {
  TTableHmtx hmtx;
  hmtx.InitializeNumGlyphs(3);
  EXPECT_EQ(test::ExceptionMessage([&] { Load(hmtx, Words({1, 2})); }),
            "hmtx numberOfHMetrics is zero while numGlyphs>0 !!");
  TTableVmtx vmtx;
  vmtx.InitializeNumGlyphs(3);
  EXPECT_EQ(test::ExceptionMessage([&] { Load(vmtx, Words({1, 2})); }),
            "vmtx numOfLongVerMetrics is zero while numGlyphs>0 !!");
}

TEST(MetricTables, LocaFormats) {
  TTableLoca loca;
  for (uint32_t o : {0u, 100u, 0x1FFFEu}) loca.AddOffset(o);
  loca.UpdateIndexToLocFormat();
  EXPECT_EQ(loca.indexToLocFormat, 0);
  loca.NumGlyphs = 2;
  EXPECT_EQ(Saved(loca), Words({0, 50, 0xFFFF}));
  loca.AddOffset(0x20000);
  loca.UpdateIndexToLocFormat();
  EXPECT_EQ(loca.indexToLocFormat, 1);
  TTableLoca odd;
  for (uint32_t o : {0u, 101u}) odd.AddOffset(o);
  odd.UpdateIndexToLocFormat();
  EXPECT_EQ(odd.indexToLocFormat, 1);
  odd.indexToLocFormat = 0;  // an odd offset never becomes a wrong short one
  odd.NumGlyphs = 1;
  EXPECT_EQ(test::ExceptionMessage([&] { Saved(odd); }), "The loca offset 101 does not fit the short format");

  TTableLoca read;
  read.NumGlyphs = 3;
  read.indexToLocFormat = 1;
  Load(read, Words({0, 0, 0, 40, 0, 80}));  // cut short: the last offset reads 0
  ASSERT_EQ(read.Count(), 4);
  EXPECT_EQ(read.Get(2).Offset, 80u);
  EXPECT_EQ(read.Get(3).Offset, 0u);
  read.indexToLocFormat = 2;
  EXPECT_EQ(test::ExceptionMessage([&] { Load(read, Words({0})); }), "Wrong indexToLocFormat value 2");
  TTableLoca none;
  EXPECT_EQ(test::ExceptionMessage([&] { Saved(none); }), "Can't save loca table to stream when numglyphs is zero!");
}

}  // namespace
}  // namespace vf
