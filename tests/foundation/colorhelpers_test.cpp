/*
 * Pins the colour arithmetic, contrast choices and scaling to worked values. Two layouts occur
 * side by side: plain colours with red in the lowest byte, and ARGB values with blue lowest and
 * alpha on top, so the hex literals show which one a function takes or returns. The system colour
 * test installs a resolver shared by the whole process and removes it at its end.
 */
#include "foundation/colorhelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vf {
namespace {

TEST(ColorHelpers, PackingAndChannels) {
  EXPECT_EQ(RGBToColor(0x11, 0x22, 0x33), 0x332211u);
  // Alpha is dropped by the swap, so two inputs that differ only there give the same colour.
  EXPECT_EQ(SwapRedBlue(0xFF112233u), 0x332211u);
  EXPECT_EQ(SwapRedBlue(0xFF112233u), SwapRedBlue(0x00112233u));
  EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x04010203u);
  // Alpha is limited to 0..255: 300 becomes FF and -1 becomes 00.
  EXPECT_EQ(ColorWithAlpha(0xAB123456u, 300), 0xFF123456u);
  EXPECT_EQ(ColorWithAlpha(0xAB123456u, -1), 0x00123456u);
  EXPECT_EQ(ColorWithAlpha(0x123456u, 0x80), 0x80123456u);
  EXPECT_EQ(RGBClamped(-5, 300, 7), RGBToColor(0, 255, 7));
  EXPECT_EQ(AddToRGB(RGBToColor(250, 10, 100), 10), RGBToColor(255, 20, 110));
  // Each channel is limited on its own and alpha stays: FA - 20 is E6, 0A - 20 stops at 00, and 64
  // - 20 is 50.
  EXPECT_EQ(AddToColorChannels(0x80FA0A64u, -20), 0x80E60050u);
  EXPECT_EQ(ColorToOpaqueARGB(RGBToColor(1, 2, 3)), 0xFF010203u);
}

TEST(ColorHelpers, ReadableTextColoursReachTheirContrast) {
  // WCAG's figures: black on white 21:1, the grey #767676 on white 4.54:1.
  EXPECT_NEAR(ARGBContrastRatio(0xFF000000u, 0xFFFFFFFFu), 21.0, 1e-9);
  EXPECT_NEAR(ARGBContrastRatio(0xFF767676u, 0xFFFFFFFFu), 4.54, 0.01);
  EXPECT_NEAR(ARGBContrastRatio(0xFFFFFFFFu, 0xFF767676u), 4.54, 0.01);
  // The pairs include a colour on itself, which starts at a contrast of 1, and a colour with zero
  // alpha, which must still come back opaque.
  struct TCase {
    uint32_t fColor, fBackground;
  } cases[] = {{0xFF696969u, 0xFFFFFFFFu}, {0xFF696969u, 0xFF1E1E20u}, {0xFF000080u, 0xFF1E1E20u},
               {0xFF808080u, 0xFFFFFFFFu}, {0xFF808080u, 0xFF808080u}, {0x00696969u, 0xFF202020u}};
  for (const TCase& c : cases) {
    const uint32_t readable = ARGBReadableOn(c.fColor, c.fBackground);
    // 4.5:1 is WCAG's AA minimum for text of normal size.
    EXPECT_GE(ARGBContrastRatio(readable, c.fBackground), 4.5) << std::hex << c.fColor << " on " << c.fBackground;
    EXPECT_EQ(readable >> 24, 0xFFu);
  }
  // A colour that reads already stays as it is; dark ones lighten on dark pages.
  EXPECT_EQ(ARGBReadableOn(0xFF696969u, 0xFFFFFFFFu), 0xFF696969u);
  EXPECT_GT(ARGBRelativeLuminance(ARGBReadableOn(0xFF000080u, 0xFF1E1E20u)), ARGBRelativeLuminance(0xFF000080u));
}

TEST(ColorHelpers, LuminanceContrastAndBlending) {
  // Transparent black shows the white behind it and gives 255, while opaque black gives 1, not 0.
  EXPECT_EQ(ARGBLuminanceOnWhite(0x00000000u), 255);
  EXPECT_EQ(ARGBLuminanceOnWhite(0xFF000000u), 1);
  // The last argument is the first colour's share in percent; half of 255 is 127.5, expected as
  // 0x80.
  EXPECT_EQ(BlendARGB(0xFFFFFFFFu, 0xFF000000u, 50), 0xFF808080u);
  EXPECT_EQ(BlendARGB(0xFF123456u, 0xFF000000u, 100), 0xFF123456u);
  EXPECT_EQ(ContrastColor(RGBToColor(0, 0, 255)), 0xFFFFFFu);
  EXPECT_EQ(ContrastColor(RGBToColor(255, 255, 0)), 0u);
  EXPECT_EQ(ColorBrightness(RGBToColor(0, 120, 255), 1), 103);
  EXPECT_EQ(ContrastColor(RGBToColor(0, 120, 255)), 0xFFFFFFu);
  // 40 is the mean of 10, 20 and 90; the 50 below is the midpoint of 10 and 90.
  EXPECT_EQ(ColorBrightness(RGBToColor(10, 20, 90), 0), 40);
  EXPECT_EQ(ColorBrightness(RGBToColor(10, 20, 90), 2), 50);
  // Both results equal the channel minus the amount: 0 - (-10) = 10 and 255 - 10 = 245.
  EXPECT_EQ(ShiftColorForContrast(RGBToColor(0, 0, 0), -10), RGBToColor(10, 10, 10));
  EXPECT_EQ(ShiftColorForContrast(RGBToColor(255, 255, 255), 10), RGBToColor(245, 245, 245));
  EXPECT_EQ(ARGBContrastColor(0xFFFFFF00u), 0xFF000000u);  // yellow
  EXPECT_EQ(ARGBBlackOrWhite(0xFF000000u), 0xFF000000u);
  EXPECT_EQ(ARGBBlackOrWhite(0x00000000u), 0xFFFFFFFFu);
  EXPECT_NEAR(ColorDistance(0, 0xFFFFFF), std::sqrt(3.0 * 255 * 255), 1e-9);
  // The alphas differ, yet the distance is that of black and white, so alpha does not count.
  EXPECT_NEAR(ARGBDistance(0xFF000000u, 0x00FFFFFFu), 441.67, 0.01);
}

TEST(ColorHelpers, SystemColoursResolveThroughTheResolver) {
  // Without a resolver a system colour resolves to black. The low byte, 0x0F, is the index 15
  // passed to the resolver below.
  EXPECT_EQ(ColorToRGBResolved(0xFF00000Fu), 0u);
  SetSystemColorResolver([](uint8_t aIndex) { return aIndex == 15 ? RGBToColor(240, 240, 240) : 0u; });
  EXPECT_EQ(ColorToRGBResolved(0xFF00000Fu), RGBToColor(240, 240, 240));
  EXPECT_EQ(ColorToARGB(0xFF00000Fu, 0x40), 0x40F0F0F0u);
  SetSystemColorResolver(nullptr);
}

TEST(ColorHelpers, ScalingAndLookupIcons) {
  // 96 PPI is the unscaled size: 10 * 144 / 96 = 15.
  EXPECT_EQ(ScaleValueForPPI(10, 144), 15);
  EXPECT_EQ(ScaleValueForPPI(-3, 144), -5);  // -4.5 rounds away from zero
  // The PPI comes first here, unlike in ScaleValueForPPI.
  EXPECT_DOUBLE_EQ(ScaleFloatForPPI(144, 1.5), 2.25);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(LookupTypeImageIndex(1), 184);
  // 183 is also the result for 0 and 255, while 1, 5 and 15 have icons of their own.
  EXPECT_EQ(LookupTypeImageIndex(8), 183);
  EXPECT_EQ(LookupTypeImageIndex(0), 183);
  EXPECT_EQ(LookupTypeImageIndex(5), 190);
  EXPECT_EQ(LookupTypeImageIndex(15), 195);
  EXPECT_EQ(LookupTypeImageIndex(255), 183);
}

}  // namespace
}  // namespace vf
