/*
 * Checks small font value types: fixed-point numbers and their text, glyph metrics, validation
 * captions and pen scaling. Each test builds its own object and compares exact results, mostly at
 * rounding limits.
 */
#include "fontdata/fontdatatypes.h"

#include <gtest/gtest.h>

#include "foundation/format.h"

namespace vf {
namespace {

TEST(FixedRec, VersionTextAndThousandths) {
  EXPECT_EQ((TFixedRec{0x0042, 2}).ToFontVersionString(), "2.001");
  // The fraction 65535/65536 would round up to 4.000, but the text must stay within major version
  // 3. Likewise 0x0042 is 66/65536, about 0.00101, and prints as .001.
  EXPECT_EQ((TFixedRec{0xFFFF, 3}).ToFontVersionString(), "3.999");
  EXPECT_EQ((TFixedRec{0x8000, 1}).ToFontVersionString(), "1.500");
  TFixedRec f{123, 1};
  f.SetFractionThousandths(1000);
  // 1000 thousandths would need 65536, one past the 16-bit range, and gives 0; 500 gives 500 *
  // 65536 / 1000 = 32768.
  EXPECT_EQ(f.Minor, 0);
  f.SetFractionThousandths(500);
  EXPECT_EQ(f.Minor, 32768);
  TFixedRec inf;
  inf.SetIsMax();
  EXPECT_EQ(inf.ToStringDec(), "INF");
  inf.SetIsMin();
  EXPECT_EQ(inf.ToStringDec(), "-INF");
  // The fraction is added to the signed major part: -1 + 0.25 = -0.75.
  EXPECT_EQ((TFixedRec{0x4000, -1}).ToStringDec(), "-0.75");
}

TEST(GlyphMetrics, BaseOnlyWhenSetBySuffix) {
  TGlyphMetrics m;
  m.BaseR = 77;
  m.SetDefaultCap(700);
  // Writing BaseR directly has no effect on Base() until SetBase has been called.
  EXPECT_EQ(m.Base(), 0);
  m.SetBase(5);
  EXPECT_EQ(m.Base(), 5);
}

TEST(ValidationDetails, CaptionsAndTargets) {
  TValidationDetails d;
  d.AddPoint({12.345, -3});
  EXPECT_EQ(d.Get(0)->TheCaption, "(12.3, -3.0)");
  EXPECT_TRUE(d.Get(0)->fDetailTypes.Contains(TValidationDetailType::dtCoordinate));
  d.AddPoint2(1, 4, {});
  EXPECT_EQ(d.Get(1)->TheCaption, "Contour index 1; point index 4");
  EXPECT_TRUE(d.Get(1)->fDetailTypes.Contains(TValidationDetailType::dtPoint));
  EXPECT_FALSE(d.Get(1)->fDetailTypes.Contains(TValidationDetailType::dtElement));
  EXPECT_EQ(d.AddComponent(2)->TheCaption, "Component index 2");
  EXPECT_EQ(d.Count(), 3);
}

TEST(DrawOptions, InitExScalesThePen) {
  TOutlineDrawOptions o;
  o.SlantAngle = 0.2;
  o.InitEx(192);
  EXPECT_FLOAT_EQ(o.PenWidth, 1.4f);
  EXPECT_EQ(o.SlantAngle, 0.2);
  // Going back to 96 restores width 1.0, so scaling does not accumulate over calls.
  o.InitEx(96);
  EXPECT_FLOAT_EQ(o.PenWidth, 1.0f);
}

}  // namespace
}  // namespace vf
