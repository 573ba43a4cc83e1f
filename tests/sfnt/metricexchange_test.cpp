// The metric tables of installed fonts moved into the font model and built
// back from it, judged by fontTools (the same values as the font's own
// tables) and the sanitizer; and the export rules a font's own values do not
// reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "fontdata/fontdatatypes.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/sfnttables.h"
#include "sfnt/metricexchange.h"
#include "sfnt/metrictables.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablebytes.h"
#include "tablepeer.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using namespace test;  // the table byte helpers

// What the exporter computes over the outlines, here taken from the font's
// own tables.
TCalculatedProperties PropertiesOf(const TTableHead& aHead, const TTableHhea& aHhea, const TTableVhea& aVhea,
                                   const TTableMaxp& aMaxp) {
  TCalculatedProperties p;
  // The box is given as left, top, right, bottom, so yMax comes before yMin.
  p.BoundingBoxInfo.BoundingBox = {double(aHead.xMin), double(aHead.yMax), double(aHead.xMax), double(aHead.yMin)};
  p.AdvanceWidthMax = aHhea.AdvanceWidthMax;
  p.MinLeftSideBearing = aHhea.MinLeftSideBearing;
  p.MinRightSideBearing = aHhea.MinRightSideBearing;
  p.MaxXExtent = aHhea.xMaxExtent;
  // For a font without a vhea table these four come from a default-constructed object; the font
  // test builds a vhea only when the font has one.
  p.AdvanceHeightMax = aVhea.advanceHeightMax;
  p.MinTopSideBearing = aVhea.minTopSideBearing;
  p.MinBottomSideBearing = aVhea.minBottomSideBearing;
  p.MaxYExtent = aVhea.yMaxExtent;
  p.MaxPoints = aMaxp.maxPoints;
  p.MaxContours = aMaxp.maxContours;
  p.MaxCompositePoints = aMaxp.maxCompositePoints;
  p.MaxCompositeContours = aMaxp.maxCompositeContours;
  p.MaxSizeOfInstructions = aMaxp.maxSizeOfInstructions;
  p.MaxComponentElements = aMaxp.maxComponentElements;
  p.MaxComponentDepth = aMaxp.maxComponentDepth;
  return p;
}

class MetricExchangeFonts : public testing::TestWithParam<const char*> {};

// Takes each table through the model and back: import into the metrics objects, export into new
// table objects, then a comparison of the saved bytes with the font's tables. Values the model
// does not supply are copied from the font's own tables on the way.
TEST_P(MetricExchangeFonts, TablesBuiltFromTheModelAgreeWithTheFont) {
  const std::string font = SystemFont(GetParam());
  ASSERT_FALSE(font.empty()) << GetParam() << " is not installed";
  TTableHead head;
  TTableHhea hhea;
  TTableMaxp maxp;
  TTableVhea vhea;
  ASSERT_TRUE(LoadFrom(font, "head", head) && LoadFrom(font, "hhea", hhea) && LoadFrom(font, "maxp", maxp));
  // A missing vhea is no failure; the result decides whether the vertical steps below are run.
  const bool vertical = LoadFrom(font, "vhea", vhea);
  TBytes os2, maxpBytes;
  ASSERT_TRUE(ReadSfntTable(font, "OS/2", os2) && ReadSfntTable(font, "maxp", maxpBytes));
  // A maxp of 6 bytes is version 0.5, which holds just the version and the glyph count and belongs
  // to CFF outlines.
  const bool cff = maxpBytes.size() == 6;

  TGlobalMetrics global;
  TVariationMetricsInterpolated metrics{TVarTuple()};
  TVariationMetricsExInterpolated extended{TVarTuple()};
  GlobalMetricsImport(head, global);
  GlobalMetricsImport(maxp, global);
  VariationMetricsImport(hhea, metrics, extended);
  if (vertical) VariationMetricsImport(vhea, metrics);
  TVarInstance instance;
  // Offset 62 of OS/2 is fsSelection, the style bits from which the head export derives MacStyle.
  instance.SetSelection(At16(os2, 62));
  const TCalculatedProperties props = PropertiesOf(head, hhea, vhea, maxp);

  TTableHead newHead;
  TTableHhea newHhea;
  TTableMaxp newMaxp;
  newHead.IndexToLocFormat = head.IndexToLocFormat;  // the writer's choice
  MetricsExport(newHead, global, instance, props);
  // The export raises smaller values to 7, so this is checked first and the font's own value is
  // then put back for the comparison.
  EXPECT_EQ(newHead.LowestRecPPEM, std::max<int>(7, head.LowestRecPPEM));
  newHead.LowestRecPPEM = head.LowestRecPPEM;  // some fonts go below the 7 we write
  // The number of long metrics is passed in from the font's hhea, since it depends on the hmtx
  // layout and not on the metrics.
  MetricsExport(newHhea, global, metrics, hhea.NumberOfHMetrics, props, extended);
  ExportData(newMaxp, global, props, maxp.fNumGlyphs, cff, !cff);
  TTableBytesList tables{{"head", Saved(newHead)}, {"hhea", Saved(newHhea)}, {"maxp", Saved(newMaxp)}};
  if (vertical) {
    TTableVhea newVhea;
    // The version and the metric count are set by hand, as the export call below is given neither.
    newVhea.FTableVersionNumber = vhea.FTableVersionNumber;
    newVhea.NumOfLongVerMetrics = vhea.NumOfLongVerMetrics;
    MetricsExport(newVhea, metrics, props);
    tables.emplace_back("vhea", Saved(newVhea));
  }
  ExpectTablesAgree(font, tables, MakeScratchFolder("metricexchange"), true);
}

INSTANTIATE_TEST_SUITE_P(Sample, MetricExchangeFonts,
                         testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSansMongolian-Regular.ttf",
                                         "opentype/noto/NotoSansCJK-Regular.ttc", "opentype/unifont/unifont.otf",
                                         "truetype/liberation2/LiberationSerif-BoldItalic.ttf"));

TEST(MetricExchange, ExportRulesBeyondTheFontsValues) {
  TGlobalMetrics global;
  // Below the floor of 7 that the head export applies.
  global.fLowestRecPPEM = 5;
  global.fMaxZones = 3;
  global.fMaxStorage = 40;
  TVarInstance instance;
  instance.SetSelection(0x01 | 0x02 | 0x08 | 0x20 | 0x40);  // italic, underscore, outlined, bold, regular
  TCalculatedProperties props;
  // Left and right lie outside the signed 16-bit range, while top and bottom have fractions that
  // show the rounding.
  props.BoundingBoxInfo.BoundingBox = {-40000.4, 120.6, 70000, -3.5};
  props.AdvanceWidthMax = 70000;
  props.MinLeftSideBearing = -40000;
  props.MaxSizeOfInstructions = 12;

  TTableHead head;
  MetricsExport(head, global, instance, props);
  EXPECT_EQ(head.LowestRecPPEM, 7);
  // The bits move to other places: bold 0x20 becomes 1, italic 0x01 becomes 2, underscore 0x02
  // becomes 4 and outlined 0x08 stays 8, together 0x0F. Regular has no bit in MacStyle.
  EXPECT_EQ(head.MacStyle, 0x0F);
  // Values out of range are clamped; cut to 16 bits, -40000 would turn into 25536.
  EXPECT_EQ(head.xMin, -32768);
  EXPECT_EQ(head.xMax, 32767);
  EXPECT_EQ(head.yMin, -4);  // rounded away from zero
  EXPECT_EQ(head.yMax, 121);

  TTableHhea hhea;
  MetricsExport(hhea, global, TVariationMetricsInterpolated(TVarTuple()), 3, props,
                TVariationMetricsExInterpolated(TVarTuple()));
  // The advance is an unsigned field, so 70000 stops at 65535, while the signed bearing below
  // stops at -32768.
  EXPECT_EQ(hhea.AdvanceWidthMax, 65535);
  EXPECT_EQ(hhea.MinLeftSideBearing, -32768);
  EXPECT_EQ(hhea.NumberOfHMetrics, 3);

  TTableMaxp maxp;
  ExportData(maxp, global, props, 10, false, true);
  EXPECT_EQ(maxp.maxZones, 1);  // 3 zones do not exist
  EXPECT_EQ(maxp.maxStorage, 40);
  EXPECT_EQ(maxp.maxSizeOfInstructions, 12);
  // The same object is exported again with the last flag false, so the 40 and 12 left by the call
  // before must be overwritten with 0.
  ExportData(maxp, global, props, 10, false, false);
  EXPECT_EQ(maxp.maxZones, 1);
  EXPECT_EQ(maxp.maxStorage, 0);
  EXPECT_EQ(maxp.maxSizeOfInstructions, 0);
  ExportData(maxp, global, props, 10, true, false);
  // The short form is version 0x00005000 and the glyph count 10; none of the limits set by the
  // earlier exports is written.
  EXPECT_EQ(Saved(maxp), (TBytes{0, 0, 0x50, 0, 0, 10}));
}

}  // namespace
}  // namespace vf
