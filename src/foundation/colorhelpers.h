// Colour packing, luminance, contrast and blending in the two colour layouts
// of the program: RGB colours (red in the lowest byte) and 32-bit ARGB (alpha,
// red, green, blue from the highest byte down); the resolution scaling of
// sizes; and the icon of a lookup type in the shared image list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vf {

using TColor = uint32_t;  // RGB, red in byte 0; 0xFF in byte 3 marks a system colour (index in byte 0)
using TARGB = uint32_t;

void ZeroFillBuffer(void* aBuffer, size_t aSize);

constexpr TColor RGBToColor(uint8_t aRed, uint8_t aGreen, uint8_t aBlue) {
  return static_cast<TColor>(aRed) | (static_cast<TColor>(aGreen) << 8) | (static_cast<TColor>(aBlue) << 16);
}
constexpr uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }
TColor RGBClamped(int aRed, int aGreen, int aBlue);
TColor AddToRGB(TColor aColor, int aAmount);
// Exchanges byte 0 and byte 2 and clears byte 3.
TColor SwapRedBlue(TColor aColor);

constexpr uint8_t ARGBAlpha(TARGB c) { return c >> 24; }
constexpr TARGB MakeARGB(uint8_t aRed, uint8_t aGreen, uint8_t aBlue, uint8_t aAlpha) {
  return (static_cast<TARGB>(aAlpha) << 24) | (static_cast<TARGB>(aRed) << 16) | (static_cast<TARGB>(aGreen) << 8) |
         aBlue;
}
void SplitRGB(uint32_t aRRGGBB, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue);
void SplitARGB(TARGB aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue, uint8_t& aAlpha);
// The low 24 bits, and for a non-negative alpha that alpha (at most 255) in byte 3.
uint32_t ColorWithAlpha(uint32_t aColor, int aAlpha);
TARGB AddToColorChannels(TARGB aColor, int aAmount);

// Resolves system colour constants to real colours (through the resolver the
// UI installs; black without one). Other colours keep their 24 bits.
TColor ColorToRGBResolved(TColor aColor);
void SetSystemColorResolver(std::function<TColor(uint8_t aIndex)> aResolver);
TARGB ColorToARGB(TColor aColor, uint8_t aAlpha);
TARGB ColorToOpaqueARGB(TColor aColor);

// Mode 0: mean of the channels; 1: 0.21 R + 0.71 G + 0.07 B, rounded;
// 2: mean of the largest and smallest channel; others as 0.
uint8_t ColorBrightness(TColor aColor, int aMode);
uint8_t ARGBLuminanceOnWhite(TARGB aColor);
// White for dark colours (brightness at most 128), else black.
TColor ContrastColor(TColor aColor);
TColor ShiftColorForContrast(TColor aColor, int aAmount);
TARGB ARGBContrastColor(TARGB aColor);
TARGB ARGBBlackOrWhite(TARGB aColor);
// Each byte: (p * first + (100 - p) * second + 50) / 100.
TARGB BlendARGB(TARGB aFirst, TARGB aSecond, int aPercentage);
// The relative luminance of an ARGB colour's red, green and blue (0 to 1,
// sRGB decoded; alpha ignored), and the contrast ratio of two colours by it:
// (lighter + 0.05) / (darker + 0.05), 1 to 21.
double ARGBRelativeLuminance(TARGB aColor);
double ARGBContrastRatio(TARGB a, TARGB b);
// aColor when it reaches aMinRatio against aBackground; otherwise the least
// blend of it towards black or white (the one that contrasts more with the
// background) that does, opaque. Text colours meant for light pages stay
// readable on dark ones this way.
TARGB ARGBReadableOn(TARGB aColor, TARGB aBackground, double aMinRatio = 4.5);
double ColorDistance(TColor a, TColor b);
double ARGBDistance(TARGB a, TARGB b);

// a * b / c rounded to the nearest integer (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);
int ScaleValueForPPI(int aValue, int aPPI);
double ScaleFloatForPPI(int aPPI, double aValue);

// The image-list index of the icon of an internal lookup type (GPOS 1..8,
// GSUB 11..17, 255 extension).
int LookupTypeImageIndex(int aLookupType);

}  // namespace vf
