/*
 * Computes colours in two layouts that are both plain 32-bit integers, so the compiler does not
 * catch a mix-up. SwapRedBlue is the bridge between them, and system colours must pass
 * ColorToRGBResolved before their channels mean anything. Brightness and contrast build on these
 * conversions, and ARGBReadableOn combines contrast and blending into a search. The installed
 * system colour resolver is the only state.
 */
#include "foundation/colorhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/rounding.h"

namespace vf {

namespace {

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The function-local static is built on first use, so the resolver can be installed even during
// static initialisation. Calls through it are not locked, so replacing it must not overlap with a
// colour being resolved on another thread.
std::function<TColor(uint8_t)>& Resolver() {
  static std::function<TColor(uint8_t)> resolver;
  return resolver;
}

}  // namespace

void ZeroFillBuffer(void* aBuffer, size_t aSize) {
  if (aSize) std::memset(aBuffer, 0, aSize);
}

TColor RGBClamped(int aRed, int aGreen, int aBlue) {
  return RGBToColor(Clamp255(aRed), Clamp255(aGreen), Clamp255(aBlue));
}

// Each channel saturates by itself: 250 + 10 gives 255. Byte 3 is lost, so a system colour has to
// be resolved first.
TColor AddToRGB(TColor aColor, int aAmount) {
  return RGBClamped(RedOf(aColor) + aAmount, GreenOf(aColor) + aAmount, BlueOf(aColor) + aAmount);
}

// On the low 24 bits it is its own inverse, so it converts in both directions: 0x0000FF becomes
// 0xFF0000.
TColor SwapRedBlue(TColor aColor) {
  return ((aColor & 0xFF) << 16) | (aColor & 0xFF00) | ((aColor >> 16) & 0xFF);
}

void SplitRGB(uint32_t aRRGGBB, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue) {
  aRed = (aRRGGBB >> 16) & 0xFF;
  aGreen = (aRRGGBB >> 8) & 0xFF;
  aBlue = aRRGGBB & 0xFF;
}

void SplitARGB(TARGB aColor, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue, uint8_t& aAlpha) {
  SplitRGB(aColor, aRed, aGreen, aBlue);
  aAlpha = aColor >> 24;
}

uint32_t ColorWithAlpha(uint32_t aColor, int aAlpha) {
  uint32_t c = aColor & 0xFFFFFF;
  if (aAlpha < 0) return c;
  return c | (static_cast<uint32_t>(std::min(aAlpha, 255)) << 24);
}

TARGB AddToColorChannels(TARGB aColor, int aAmount) {
  uint8_t r, g, b, a;
  SplitARGB(aColor, r, g, b, a);
  // The alpha passes through unchanged; the amount applies to the three colour channels.
  return MakeARGB(Clamp255(r + aAmount), Clamp255(g + aAmount), Clamp255(b + aAmount), a);
}

void SetSystemColorResolver(std::function<TColor(uint8_t)> aResolver) { Resolver() = std::move(aResolver); }

TColor ColorToRGBResolved(TColor aColor) {
  // An opaque ARGB value also has 0xFF in byte 3 and would be taken for a system colour, so it
  // must be swapped before it comes here.
  if ((aColor >> 24) == 0xFF) {
    const auto& resolve = Resolver();
    return resolve ? resolve(aColor & 0xFF) & 0xFFFFFF : 0;
  }
  return aColor & 0xFFFFFF;
}

TARGB ColorToARGB(TColor aColor, uint8_t aAlpha) {
  // Resolving has to come first, since the swap clears the system colour mark in byte 3 and moves
  // the index out of byte 0.
  return SwapRedBlue(ColorToRGBResolved(aColor)) | (static_cast<TARGB>(aAlpha) << 24);
}

TARGB ColorToOpaqueARGB(TColor aColor) { return ColorToARGB(aColor, 255); }

uint8_t ColorBrightness(TColor aColor, int aMode) {
  const int r = RedOf(aColor), g = GreenOf(aColor), b = BlueOf(aColor);
  switch (aMode) {
    // The weights add up to 0.99, so white gives 252.45, rounded to 252, not 255.
    case 1: return Clamp255(static_cast<int>(Round(r * 0.21 + g * 0.71 + b * 0.07)));
    case 2: return static_cast<uint8_t>((std::max({r, g, b}) + std::min({r, g, b})) / 2);
    default: return static_cast<uint8_t>((r + g + b) / 3);
  }
}

uint8_t ARGBLuminanceOnWhite(TARGB aColor) {
  uint8_t r, g, b, a;
  SplitARGB(aColor, r, g, b, a);
  // The weights add up to 256, so white stays at 255. The next line then fades the darkness by the
  // alpha: full transparency gives 255, and opaque black gives 255 - 254 = 1.
  const int l = (r * 61 + g * 174 + b * 21) / 256;
  return static_cast<uint8_t>(255 - ((255 - l) * a) / 256);
}

TColor ContrastColor(TColor aColor) {
  return ColorBrightness(ColorToRGBResolved(aColor), 1) <= 128 ? 0xFFFFFF : 0;
}

// The sign of aAmount does not matter. Dark colours get lighter and light ones darker, with the
// same threshold as ContrastColor.
TColor ShiftColorForContrast(TColor aColor, int aAmount) {
  const int amount = std::abs(aAmount);
  TColor c = ColorToRGBResolved(aColor);
  return AddToRGB(c, ColorBrightness(c, 1) <= 128 ? amount : -amount);
}

// The swap also clears the alpha, without which an opaque colour would be resolved as a system
// colour.
TARGB ARGBContrastColor(TARGB aColor) { return ColorToOpaqueARGB(ContrastColor(SwapRedBlue(aColor))); }

TARGB ARGBBlackOrWhite(TARGB aColor) { return ARGBLuminanceOnWhite(aColor) <= 128 ? 0xFF000000u : 0xFFFFFFFFu; }

TARGB BlendARGB(TARGB aFirst, TARGB aSecond, int aPercentage) {
  TARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int f = (aFirst >> shift) & 0xFF, s = (aSecond >> shift) & 0xFF;
    // The 50 rounds to nearest: 25 percent of 200 over 100 is (5000 + 7500 + 50) / 100 = 125. The
    // alpha byte is blended in the same way, and percentages outside 0 to 100 are clamped per
    // byte.
    const int v = (aPercentage * f + (100 - aPercentage) * s + 50) / 100;
    out |= static_cast<TARGB>(Clamp255(v)) << shift;
  }
  return out;
}

double ARGBRelativeLuminance(TARGB aColor) {
  const auto channel = [aColor](int aShift) {
    const double c = ((aColor >> aShift) & 0xFF) / 255.0;
    // The sRGB curve is linear near black: bytes up to 10 take the first branch, 11 and above the
    // power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double ARGBContrastRatio(TARGB a, TARGB b) {
  const double la = ARGBRelativeLuminance(a), lb = ARGBRelativeLuminance(b);
  // The order of the arguments does not matter. The 0.05 keeps black from dividing by zero and
  // makes black on white 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TARGB ARGBReadableOn(TARGB aColor, TARGB aBackground, double aMinRatio) {
  const TARGB opaque = aColor | 0xFF000000u;
  if (ARGBContrastRatio(opaque, aBackground) >= aMinRatio) return opaque;
  const TARGB target = ARGBContrastRatio(0xFF000000u, aBackground) >= ARGBContrastRatio(0xFFFFFFFFu, aBackground)
                           ? 0xFF000000u
                           : 0xFFFFFFFFu;
  // Each step blends afresh from the original colour, so the result is the least blend in steps of
  // 5 percent.
  for (int percentage = 5; percentage < 100; percentage += 5) {
    const TARGB blended = BlendARGB(target, opaque, percentage) | 0xFF000000u;
    if (ARGBContrastRatio(blended, aBackground) >= aMinRatio) return blended;
  }
  // Reached when no step suffices; pure black or white is returned even if it misses aMinRatio
  // too.
  return target;
}

double ColorDistance(TColor a, TColor b) {
  const double dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

double ARGBDistance(TARGB a, TARGB b) { return ColorDistance(SwapRedBlue(a), SwapRedBlue(b)); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits so that it cannot overflow.
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = std::llabs(c) / 2;
  // Rounds the magnitudes and applies the sign last, which sends halves away from zero: 5 / 2
  // gives (5 + 1) / 2 = 3 and -5 / 2 gives -3.
  const int64_t q = ((p < 0) != (c < 0)) ? -((std::llabs(p) + half) / std::llabs(c)) : (std::llabs(p) + half) / std::llabs(c);
  return static_cast<int>(q);
}

// 96 PPI counts as full size: 16 at 144 PPI gives 24.
int ScaleValueForPPI(int aValue, int aPPI) { return MulDiv(aValue, aPPI, 96); }

double ScaleFloatForPPI(int aPPI, double aValue) { return aPPI * aValue / 96.0; }

// Types 5 to 7 map to icons 10, 8 and 9, so no plain offset can replace the table. Types without a
// case, such as 8, 16, 17 and 255, share icon 3, index 183.
int LookupTypeImageIndex(int aLookupType) {
  int icon;
  switch (aLookupType) {
    case 1: icon = 4; break;
    case 2: icon = 5; break;
    case 3: icon = 6; break;
    case 4: icon = 7; break;
    case 5: icon = 10; break;
    case 6: icon = 8; break;
    case 7: icon = 9; break;
    case 11: icon = 11; break;
    case 12: icon = 12; break;
    case 13: icon = 13; break;
    case 14: icon = 14; break;
    case 15: icon = 15; break;
    default: icon = 3; break;
  }
  return icon + 180;
}

}  // namespace vf
