// The OS/2, post and gasp tables of installed fonts moved into the font model
// and built back from it, judged by fontTools (the same values as the font's
// own tables) and the sanitizer; meta, which no installed font has, and the
// rules a font's own values do not reach, on small cases.
#include <gtest/gtest.h>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fontinfo.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/sfnttables.h"
#include "sfnt/gasptable.h"
#include "sfnt/infoexchange.h"
#include "sfnt/metatable.h"
#include "sfnt/os2table.h"
#include "sfnt/posttable.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablebytes.h"
#include "tablepeer.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

class InfoExchangeFonts : public testing::TestWithParam<const char*> {};

// Each table goes from the font's bytes into the model objects, out into a new table and back to
// bytes, which the peer compares with the font's own. A font that is not installed fails here
// instead of being skipped.
TEST_P(InfoExchangeFonts, TablesBuiltFromTheModelAgreeWithTheFont) {
  const std::string font = SystemFont(GetParam());
  ASSERT_FALSE(font.empty()) << GetParam() << " is not installed";
  TTableOS_2 os2;
  TTablePost post;
  ASSERT_TRUE(LoadFrom(font, "OS/2", os2) && LoadFrom(font, "post", post));
  TTableGasp gasp;
  // gasp is optional: without it the import, the rebuild and the comparison of that table are all
  // left out.
  const bool hasGasp = LoadFrom(font, "gasp", gasp);

  TGlobalMetrics global;
  TVariationMetricsInterpolated metrics{TVarTuple()};
  TVariationMetricsExInterpolated extended{TVarTuple()};
  TVarInstance instance;
  GlobalMetricsImport(os2, global);
  VariationMetricsImport(os2, metrics);
  VarInstanceImport(os2, instance);
  GlobalMetricsImport(post, extended);
  VariationMetricsImport(post, metrics);
  if (hasGasp) VariationMetricsImport(gasp, metrics);
  // What the exporter computes over the glyphs, here the font's own values.
  TCalculatedProperties props;
  props.AvgCharWidth = os2.xAvgCharWidth;
  props.BreakChar = os2.usBreakChar;
  props.FirstCharacter = os2.usFirstCharIndex;
  props.LastCharacter = os2.usLastCharIndex;

  TTableOS_2 newOS2;
  ExportData(newOS2, global, metrics, false, props, instance);
  newOS2.usDefaultChar = os2.usDefaultChar;  // set by later export passes
  newOS2.usMaxContext = os2.usMaxContext;
  TTablePost newPost;
  // Glyph names are not among the arguments of the export below, so they are copied over; a post
  // table without names is written as format 3.0 and would not agree.
  newPost.PostScriptNameEntries = post.PostScriptNameEntries;
  ExportData(newPost, metrics, extended, instance);
  TTableBytesList tables{{"OS/2", Saved(newOS2)}, {"post", Saved(newPost)}};
  if (hasGasp) {
    TTableGasp newGasp;  // the ranges as the font keeps them, sizes from the metrics
    // The fields before the behaviour start at 0, so a range agrees only if MetricsExport fills in
    // its size.
    for (const auto& range : gasp.FList) newGasp.FList.push_back({0, 0, range.RangeGaspBehavior});
    MetricsExport(newGasp, metrics);
    tables.emplace_back("gasp", Saved(newGasp));
  }
  ExpectTablesAgree(font, tables, MakeScratchFolder("infoexchange"), true);

  TGeneralFontInfoItem item;
  AddGeneralFontInfo(os2, item);
  EXPECT_EQ(item.Weight, os2.usWeightClass);
  EXPECT_EQ(item.IsRegular, (os2.fsSelection & 0x40) != 0);
  EXPECT_FALSE(item.IsSymbol);
}

INSTANTIATE_TEST_SUITE_P(Sample, InfoExchangeFonts,
                         testing::Values("truetype/dejavu/DejaVuSansMono.ttf", "truetype/noto/NotoSans-Regular.ttf",
                                         "truetype/noto/NotoSansMongolian-Regular.ttf",
                                         "opentype/noto/NotoSansCJK-Regular.ttc",
                                         "truetype/liberation2/LiberationMono-Regular.ttf",
                                         "truetype/liberation2/LiberationSerif-BoldItalic.ttf"));

TEST(InfoExchange, ExportRulesBeyondTheFontsValues) {
  TGlobalMetrics global;
  global.fUseTypoMetrics = false;
  global.fVendID = TTag('V', 'F', 'R', 'G');
  global.fDataDlng = "Latn,Cyrl";
  global.fDataSlng = "Latn";
  TVariationMetricsInterpolated metrics{TVarTuple()};
  // usWinDescent is an unsigned 16-bit field: the sign is turned, and 70000 is held at 65535
  // instead of wrapping to 4464.
  metrics.f_hcld = -70000;
  // Above the signed 16-bit limit, so the thickness ends at 32767; a plain cast would give -25536.
  metrics.f_unds = 40000;
  TVariationMetricsExInterpolated extended{TVarTuple()};
  extended.fItalicAngle = -12.5;
  TVarInstance instance;
  // Bit 7 (use typographic metrics) contradicts fUseTypoMetrics above and loses, while bit 0
  // (italic) passes through to fsSelection and later to item.Italic.
  instance.SetSelection(0x80 | 0x01);
  TPanose panose;
  // Family type 2 with proportion 9 is PANOSE's monospaced Latin text, from which the post export
  // sets fIsFixedPitch.
  panose.FamilyType = 2;
  panose.Proportion = 9;
  instance.SetPanose(panose);
  TCalculatedProperties props;
  // A code point beyond the 16-bit field; it is written as 0xFFFF, the largest value the field
  // holds.
  props.LastCharacter = 0x1F600;

  TTableOS_2 os2;
  ExportData(os2, global, metrics, true, props, instance);
  EXPECT_EQ(os2.Version, 1);
  EXPECT_EQ(os2.fsSelection, 0x01);  // bit 7 follows the font's flag
  EXPECT_EQ(os2.usWinDescent, 65535);
  EXPECT_EQ(os2.usLastCharIndex, 0xFFFF);
  EXPECT_EQ(std::string(os2.achVendID.begin(), os2.achVendID.end()), "VFRG");
  TGlobalMetrics back;
  GlobalMetricsImport(os2, back);
  EXPECT_EQ(back.fVendID, global.fVendID);
  EXPECT_FALSE(back.fUseTypoMetrics);

  TTablePost post;
  ExportData(post, metrics, extended, instance);
  // -12.5 * 65536 is -819200, which as an unsigned 32-bit number is 0xFFF38000; the import below
  // has to restore the sign.
  EXPECT_EQ(post.fItalicAngle, 0xFFF38000u);  // -12.5 in 16.16
  EXPECT_EQ(post.fIsFixedPitch, 1u);
  EXPECT_EQ(post.fUnderlineThickness, 32767);
  TVariationMetricsExInterpolated angle{TVarTuple()};
  GlobalMetricsImport(post, angle);
  EXPECT_EQ(angle.fItalicAngle, -12.5);

  TTableMeta meta;
  GlobalMetricsExport(meta, global);
  TTableMeta read;
  Load(read, Saved(meta));
  TGlobalMetrics languages;
  GlobalMetricsImport(read, languages);
  EXPECT_EQ(languages.fDataDlng, "Latn,Cyrl");
  EXPECT_EQ(languages.fDataSlng, "Latn");

  TTableGasp gasp;  // eleven ranges: the eleventh keeps its size
  // Sizes 8 to 18. The metrics take the first ten, indexes 0 to 9, so GetGasp(9) is 8 + 9 = 17 and
  // the export has no new size for index 10.
  for (int i = 0; i < 11; ++i) gasp.AddRange(8 + i, 2);
  TVariationMetricsInterpolated sizes{TVarTuple()};
  VariationMetricsImport(gasp, sizes);
  EXPECT_EQ(sizes.GetGasp(9), 17);
  for (int i = 0; i < 10; ++i) sizes.SetGasp(i, 100 + i);
  MetricsExport(gasp, sizes);
  EXPECT_EQ(gasp.Get(9).RangeMaxPPEM, 109);
  EXPECT_EQ(gasp.Get(10).RangeMaxPPEM, 18);

  TGeneralFontInfoItem item;
  // Bit 31 of the first code page range marks a symbol font.
  os2.ulCodePageRange1 = 0x80000000u;
  AddGeneralFontInfo(os2, item);
  EXPECT_TRUE(item.IsSymbol);
  EXPECT_EQ(item.Italic, 1);
}

}  // namespace
}  // namespace vf
