// Where the glyph composer puts anchors: base anchors on base letters (one
// per kind of mark they carry), mark anchors on marks and base-kind anchors on
// marks for stacking a further mark. Positions come from the layer's skewed
// ink box, its outline crossings and the x-height and cap height that apply
// to the glyph, with rules for common Latin shapes; on a slanted master a
// position found at one height is carried along the slant to the height of
// the anchor. Sizes are in units of a 2048-unit em scaled to the font.
#include <cmath>
#include <numbers>
#include <optional>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/rounding.h"
#include "foundation/unicodedata.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "project/glyphcomposer.h"
#include "variation/fontmasters.h"

namespace vf {

// The layer's values the rules read (y grows upward).
struct TGlyphComposerManager::TLayerFacts {
  TOutlineBase* Outline = nullptr;
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  double xHeight = 0, CapHeight = 0;
  double CX() const { return (Left + Right) / 2; }
  double CY() const { return (Bottom + Top) / 2; }
  double W() const { return Right - Left; }
};

namespace {

struct TComposerBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  double CX() const { return (Left + Right) / 2; }
  double CY() const { return (Bottom + Top) / 2; }
  double W() const { return Right - Left; }
};

TComposerBox ComposerBoxOf(const TDoubleRect& aRect) {
  // TDoubleRect keeps the lower edge in Top and the upper edge in Bottom.
  return {aRect.Left, aRect.Top, aRect.Right, aRect.Bottom};
}

int32_t ComposerCombiningClass(int32_t aCodePoint) {
  const TUnicodeMapping* info = aCodePoint >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(aCodePoint) : nullptr;
  return info ? info->CanonicalCombiningClass : -1;
}

bool ComposerCharIn(int32_t c, std::u32string_view aSet) { return aSet.find(static_cast<char32_t>(c)) != aSet.npos; }

bool ComposerUpperLetter(int32_t aCodePoint) {
  const TUnicodeMapping* info = aCodePoint >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(aCodePoint) : nullptr;
  return info && info->GeneralCategory == TGeneralCategory::gcUppercaseLetter;
}

bool ComposerLowerLetter(int32_t aCodePoint) {
  const TUnicodeMapping* info = aCodePoint >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(aCodePoint) : nullptr;
  return info && info->GeneralCategory == TGeneralCategory::gcLowercaseLetter;
}

}  // namespace

// Fills aFacts but also sets fItalicAngle and fItalicVector, which the callers copy into their
// slant helpers. It therefore has to run first for a layer, or positions would follow the slant of
// the layer handled before.
void TGlyphComposerManager::PrepareLayer(TGlyphLayerMaster& aLayer, TLayerFacts& aFacts) {
  const double angle = aLayer.Master() ? aLayer.Master()->MetricsEx().fItalicAngle : 0;
  // Angles up to a thousandth of a degree count as upright, and those beyond 80 degrees are
  // ignored because the tangent grows without bound towards 90; at 80 it is already about 5.7.
  if (std::abs(angle) > 0.001 && std::abs(angle) <= 80) {
    fItalicAngle = angle * std::numbers::pi / 180;
    fItalicVector = std::tan(fItalicAngle);
  } else {
    fItalicAngle = 0;
    fItalicVector = 0;
  }
  aFacts.Outline = &aLayer.Outline();
  const TComposerBox box = ComposerBoxOf(aLayer.Outline().VisualBoundingBoxSkewed(fItalicAngle));
  aFacts.Left = box.Left, aFacts.Bottom = box.Bottom, aFacts.Right = box.Right, aFacts.Top = box.Top;
  const TGlyphMetrics metrics = fFontContainer->GetMetricsByGlyphNameEx(aLayer);
  aFacts.xHeight = metrics.xHeight();
  aFacts.CapHeight = metrics.CapHeight();
}

// Leaves an existing anchor alone unless aOverride is set, and treats one flagged as null as if it
// were not there. AnchorsChanged is reached only when coordinates were really written, since an
// unchanged position returns early.
void TGlyphComposerManager::SetAnchor(TGlyphLayerMaster& aLayer, TAnchorClass* aClass, double aX, double aY,
                                      bool aOverride, bool aMark) {
  auto* glyph = dynamic_cast<TGlyphContainer*>(aLayer.GetGlyph());
  if (!glyph || !aClass) return;
  TGlyphAnchors& anchors = fFontContainer->GlyphAnchors();
  // Coordinates are rounded before the comparison because the anchor stores whole units; 100.4
  // against a stored 100 has to count as no change.
  const int16_t x = static_cast<int16_t>(Round32(aX));
  const int16_t y = static_cast<int16_t>(Round32(aY));
  TOTGPOSAnchor* existing = anchors.FindAnchor(glyph, aClass, aMark, 0, aLayer.Master());
  if (existing && !existing->fIsNULL) {
    if (!aOverride || (existing->fXCoord == x && existing->fYCoord == y)) return;
    existing->fXCoord = x;
    existing->fYCoord = y;
  } else {
    TOTGPOSAnchor& anchor = anchors.ForceAnchor(aLayer, aClass, aMark, 0);
    anchor.fXCoord = x;
    anchor.fYCoord = y;
  }
  glyph->AnchorsChanged();
}

// Places the top and bottom anchors first and then one for the kind of aMark. A pattern repeats: a
// position from the ink box serves as the fallback, and an outline crossing near the wanted height
// replaces it when there is one. Later blocks reuse x and y, so the order of the blocks matters.
void TGlyphComposerManager::PlaceBaseAnchors(TGlyphLayerMaster& aLayer, int32_t aBaseCodePoint, int32_t aMark,
                                             bool aSmallCap) {
  TLayerFacts f;
  PrepareLayer(aLayer, f);
  TOutlineBase& outline = *f.Outline;
  const double s16 = fSize16, s100 = fSize100, s140 = fSize140;
  const double iv = fItalicVector;
  auto slant = [iv](double x, double y, double y0) { return Slant(x, y, y0, iv); };
  auto leftAt = [&outline](double y) -> std::optional<double> {
    TCoordinatePoint p{};
    if (!outline.HasPointOnOutlineMostLeft(y, p)) return std::nullopt;
    return p.X;
  };
  auto rightAt = [&outline](double y) -> std::optional<double> {
    TCoordinatePoint p{};
    if (!outline.HasPointOnOutlineMostRight(y, p)) return std::nullopt;
    return p.X;
  };
  auto centerLeftAt = [&outline](double y) -> std::optional<double> {
    TCoordinatePoint p{};
    if (!outline.HasPointOnCenterLeftStem(y, p)) return std::nullopt;
    return p.X;
  };
  // Halfway between the outermost crossings at height y, with no value if either is missing.
  // Halves round to even: crossings at 101 and 200 give 150.5 and so 150.
  auto mid = [&](double y) -> std::optional<double> {
    const auto l = leftAt(y), r = rightAt(y);
    if (!l || !r) return std::nullopt;
    return RoundHalfEven((*l + *r) / 2);
  };
  int32_t c = aBaseCodePoint;
  // Dotless i and j share the rules of i and j. This comes before the small capital step so that a
  // dotless i in small capitals goes on to become I.
  if (c == 0x131) c = 'i';
  if (c == 0x237) c = 'j';
  if (aSmallCap && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  const bool upper = ComposerUpperLetter(c), lower = ComposerLowerLetter(c);
  const bool overrideFlag = fOverrideAnchors;

  // "top"
  double y = (aSmallCap || upper) ? f.CapHeight : lower ? f.xHeight : 0;
  // The nominal height wins while the ink top is within fSize100 of it, which evens out overshoot.
  // With fSize100 at 100 and a cap height of 1400, a top of 1420 gives 1400 but a top of 1700
  // gives 1700.
  if (std::abs(y - f.Top) > s100) y = f.Top;
  double x = slant(f.CX(), y, f.CY());
  if (ComposerCharIn(c, U"ACJLOQacefhijklt")) {
    // These letters are measured just below their top, where the midpoint finds the stroke or apex
    // that reaches it; for h that is the ascender, not the middle of the box.
    const double h = f.Top - s16;
    if (const auto m = mid(h)) x = slant(*m, y, h);
  } else if (c == 'b') {
    y = f.xHeight;
    // Halfway between x-height and cap height the line meets the ascender above the bowl. The
    // anchor goes between the ascender's right side and the right edge of the ink: 300 and 900
    // give 600. The letter d mirrors this.
    const double h = (f.xHeight + f.CapHeight) / 2;
    if (const auto r = rightAt(h)) x = slant(RoundHalfEven((*r + f.Right) / 2), y, h);
  } else if (c == 'd') {
    y = f.xHeight;
    const double h = (f.xHeight + f.CapHeight) / 2;
    if (const auto l = leftAt(h)) x = slant(RoundHalfEven((*l + f.Left) / 2), y, h);
  } else if (ComposerCharIn(c, U"BDR")) {
    bool first = true;
    // Three heights are tried and the rightmost midpoint is kept. The flag lets the first crossing
    // replace the box centre even when it lies further left.
    for (const double h : {f.Top - s16, f.Top - s100, f.Top - 3 * s100})
      if (const auto m = mid(h)) {
        const double v = slant(*m, y, h);
        if (first || v > x) x = v;
        first = false;
      }
  } else if (c == 0xC6) {
    const double h = f.Top - s16;
    const auto l = leftAt(h), r = rightAt(h);
    if (l && r) x = slant(RoundHalfEven(*l + (*r - *l) * 0.3), y, h);
  }
  SetAnchor(aLayer, AnchorClass(fAnchorClassTop, "top"), x, y, overrideFlag, false);

  // "bottom"
  y = 0;
  if (std::abs(f.Bottom) > s100) y = f.Bottom;
  x = slant(f.CX(), y, f.CY());
  if (ComposerCharIn(c, U"fgjlrt")) {
    const double h = f.Bottom + s16;
    if (const auto m = mid(h)) x = *m;
    x = slant(x, y, h);
  } else if (ComposerCharIn(c, U"BD")) {
    bool first = true;
    for (const double h : {f.Bottom + s16, f.Bottom + s100, f.Bottom + 3 * s100})
      if (const auto m = mid(h)) {
        const double v = slant(*m, y, h);
        if (first || v > x) x = v;
        first = false;
      }
  } else if (c == 'y') {
    if (const auto r = rightAt(0)) x = slant(RoundHalfEven((*r + f.Right) / 2), y, 0);
  }
  SetAnchor(aLayer, AnchorClass(fAnchorClassBottom, "bottom"), x, y, overrideFlag, false);

  // The anchor of the mark's own kind.
  switch (ComposerCombiningClass(aMark)) {
    case 1: {
      x = f.CX();
      y = f.CY();
      // Letter rules exist for U+0335 alone; other overlay marks go to the centre of the ink box.
      // Several of the rules measure the outline at a chosen height and step fSize140 inwards from
      // it.
      if (aMark == 0x335) {
        if (ComposerCharIn(c, U"BDR")) {
          y = f.CY();
          if (const auto l = leftAt(y)) x = *l + s140;
        } else if (c == 'G') {
          y = f.CapHeight / 4;
          if (const auto r = rightAt(y)) x = *r - s140;
        } else if (ComposerCharIn(c, U"HY")) {
          y = f.xHeight + (f.CapHeight - f.xHeight) * 0.25;
          x = slant(f.CX(), y, f.CY());
        } else if (c == 'd') {
          y = (f.xHeight + f.CapHeight) / 2;
          if (const auto r = rightAt(y)) x = *r - s140;
        } else if (ComposerCharIn(c, U"bh")) {
          y = (f.xHeight + f.CapHeight) / 2;
          if (const auto l = leftAt(y)) x = *l + s140;
        } else if (ComposerCharIn(c, U"Jjr")) {
          if (const auto cl = centerLeftAt(y)) x = *cl;
        } else if (ComposerCharIn(c, U"gy")) {
          y = -4 * s16;
          x = slant(x, y, f.CY());
        }
      }
      SetAnchor(aLayer, AnchorClass(fAnchorClassOverlay, "center"), x, y, overrideFlag, false);
      break;
    }
    case 202:
      if (aMark == 0x327) {
        y = std::abs(f.Bottom) > s100 ? f.Bottom : 0;
        x = slant(x, y, f.CY());
        const double h = y + s16;
        if (const auto m = mid(h)) x = slant(*m, y, h);
        // H and h stand on two stems, and the midpoint would fall into the gap between them, so
        // the left stem's centre is taken.
        if (ComposerCharIn(c, U"Hh"))
          if (const auto cl = centerLeftAt(h)) x = slant(*cl, y, h);
        SetAnchor(aLayer, AnchorClass(fAnchorClassCedilla, "cedilla"), x, y, overrideFlag, false);
      } else if (aMark == 0x328) {
        x = f.Right - s16;
        y = std::abs(f.Bottom) > s100 ? f.Bottom : 0;
        x = slant(x, y, f.CY());
        const double h = y + s16;
        if (const auto r = rightAt(h)) x = slant(RoundHalfEven(*r), y, h);
        SetAnchor(aLayer, AnchorClass(fAnchorClassOgonek, "ogonek"), x, y, overrideFlag, false);
      }
      break;
    case 216:
      x = f.Right - s16;
      y = f.Top - s100;
      x = slant(x, y, f.CY());
      if (const auto r = rightAt(y)) x = RoundHalfEven(*r);
      SetAnchor(aLayer, AnchorClass(fAnchorClassHorn, "horn"), x, y, overrideFlag, false);
      break;
    case 232:
      x = f.Right - s16;
      y = c == 't' ? f.Top + 2 * s100 : f.Top;
      if (const auto r = rightAt(y)) x = RoundHalfEven(*r);
      if (aMark == 0x315) {
        const double h = f.Top - s100;
        // The anchor lies three tenths of the way from the crossing to the right edge, plus a gap
        // of 1.2 times fSize100: with 600, 700 and 100 that is 600 + 30 + 120 = 750.
        if (const auto r = rightAt(h)) x = slant(RoundHalfEven(*r + (f.Right - *r) * 0.3 + 1.2 * s100), y, h);
      }
      SetAnchor(aLayer, AnchorClass(fAnchorClassTopRight, "topright"), x, y, overrideFlag, false);
      break;
    default: break;
  }
}

void TGlyphComposerManager::PlaceMarkAnchors(TGlyphLayerMaster& aLayer, int32_t aMark, bool aStacked,
                                             int32_t aFirstMarkContours) {
  TLayerFacts f;
  PrepareLayer(aLayer, f);
  TOutlineBase& outline = *f.Outline;
  // s is the box the mark's own attachment is measured on, while f stays the box of the whole
  // layer. They can differ only for a stacked glyph, where a further mark must attach at the outer
  // end of the stack.
  TComposerBox s{f.Left, f.Bottom, f.Right, f.Top};
  if (aStacked) {
    // The part drawn by the first mark.
    if (outline.HasComposites()) {
      s = ComposerBoxOf(outline.GetSkewedBoundingBox(0, fItalicAngle));
    } else {
      TDoubleRect range;
      // The count is clamped to the contours present. With none, or without a box for the range, s
      // keeps the whole layer's box.
      const int32_t n = std::min(aFirstMarkContours, outline.NumberOfContours());
      if (n > 0 && outline.VisualBoundingBoxRangeSkewed(range, 0, n, fItalicAngle)) s = ComposerBoxOf(range);
    }
  }
  const double s16 = fSize16, s100 = fSize100;
  const double iv = fItalicVector;
  auto slant = [iv](double x, double y, double y0) { return Slant(x, y, y0, iv); };
  const bool overrideFlag = aStacked || fOverrideAnchors;
  const TUnicodeMapping* info = aMark >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(aMark) : nullptr;
  if (info && info->GeneralCategory == TGeneralCategory::gcNonspacingMark && aLayer.Metrics().IntValueAW() != 0)
    aLayer.Metrics().InitAW(0);
  auto rightAt = [&outline](double y) -> std::optional<double> {
    TCoordinatePoint p{};
    if (!outline.HasPointOnOutlineMostRight(y, p)) return std::nullopt;
    return p.X;
  };
  // base and mark can use the same class and differ in the last flag: a mark anchor joins this
  // glyph to the one it sits on, a base anchor receives the next mark.
  auto base = [&](TAnchorClass*& aField, const char* aName, double x, double y) {
    SetAnchor(aLayer, AnchorClass(aField, aName), x, y, overrideFlag, false);
  };
  auto mark = [&](TAnchorClass*& aField, const char* aName, double x, double y) {
    SetAnchor(aLayer, AnchorClass(aField, aName), x, y, overrideFlag, true);
  };
  switch (info ? info->CanonicalCombiningClass : -1) {
    case 1: mark(fAnchorClassOverlay, "center", s.CX(), s.CY()); break;
    case 202:
      if (aMark == 0x327) {
        if (!aStacked) {
          base(fAnchorClassBottom, "bottom", slant(s.CX(), s.Bottom - s100, s.CY()), s.Bottom - s100);
          base(fAnchorClassOgonek, "ogonek", slant(s.Left + 0.4 * s.W(), s.Bottom, s.CY()), s.Bottom);
        }
        const double ky = f.Bottom + s16;
        base(fAnchorClassCedilla, "cedilla", slant(slant(s.CX(), 0, s.CY()), ky, 0), ky);
        TCoordinatePoint p{};
        const double mx = outline.HasPointOnCenterLeftStem(0, p) ? p.X : slant(s.CX(), 0, s.CY());
        mark(fAnchorClassCedilla, "cedilla", mx, 0);
      } else if (aMark == 0x328) {
        if (!aStacked) {
          const double ky = f.Bottom - s16;
          const auto r = rightAt(s.Bottom - s16);
          base(fAnchorClassOgonek, "ogonek", r ? RoundHalfEven(*r) : f.Left + 0.8 * s.W(), ky);
        }
        const auto r = rightAt(s.Top - s16);
        mark(fAnchorClassOgonek, "ogonek", r ? RoundHalfEven(*r) : s.Left + 0.2 * s.W(), 0);
      } else {
        mark(fAnchorClassBottom, "bottom", slant(s.CX(), 0, s.CY()), 0);
      }
      break;
    case 216: {
      double x = s.Left + s16;
      double y = f.xHeight;
      if (aMark == 0x31B) {
        x = slant(s.Left + s16, f.xHeight, s.CY());
        TCoordinatePoint p{};
        if (outline.HasPointOnOutlineVertTopBot(x, p)) y = p.Y;
      }
      mark(fAnchorClassHorn, "horn", x, y);
      break;
    }
    case 220: {
      // The base anchor is taken from the lowest ink of the whole layer so that the next mark
      // joins the end of the stack, while the mark anchor is centred on the first mark and lies at
      // height 0.
      const double ky = f.Bottom + s16;
      base(fAnchorClassBottom, "bottom", slant(f.CX(), ky, f.CY()), ky);
      mark(fAnchorClassBottom, "bottom", slant(s.CX(), 0, s.CY()), 0);
      break;
    }
    case 230: {
      // A mark whose ink lies wholly above the cap height counts as drawn for capitals. With a cap
      // height of 1400, a bottom of 1500 attaches at 1400; a bottom of 1100 attaches at the
      // x-height.
      const double y = f.Bottom > f.CapHeight ? f.CapHeight : f.xHeight;
      double x0 = s.CX();
      // Grave shapes attach at two thirds of their width and acute ones at one third, near the end
      // that points at the letter: left 100 and width 300 give 300 and 200.
      if (aMark == 0x300 || aMark == 0x30F) x0 = s.Left + s.W() * 2 / 3;
      if (aMark == 0x301 || aMark == 0x30B) x0 = s.Left + s.W() * 1 / 3;
      const double ky = f.Top - s16;
      base(fAnchorClassTop, "top", slant(x0, ky, s.CY()), ky);
      mark(fAnchorClassTop, "top", slant(x0, y, s.CY()), y);
      break;
    }
    case 232:
      // U+0315 attaches by the top left corner of its box; other marks of this class attach just
      // inside their left edge at the x-height.
      if (aMark == 0x315)
        mark(fAnchorClassTopRight, "topright", s.Left, s.Top);
      else
        mark(fAnchorClassTopRight, "topright", slant(s.Left + s16, f.xHeight, s.CY()), f.xHeight);
      break;
    default: break;
  }
}

}  // namespace vf
