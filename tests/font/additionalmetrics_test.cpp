// Heights and master metrics derived from particular glyphs: cap and
// x-height averages, sub- and superscript, strikeout and underline metrics,
// caret offsets and the reference heights of suffixed glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "glyphboxes.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using test::AddBox;
using test::AddPolygon;
using test::TBareFont;

TFontMaster& Master(TFontContainer& aFont) { return aFont.FontMasters()[0]; }

TEST(AdditionalMetrics, CapAndxHeightAverages) {
  TBareFont f;
  EXPECT_EQ(f.Font.CalcCapHeightAverage(nullptr), 700);  // no capitals: 0.7 of the em
  EXPECT_EQ(f.Font.CalcxHeightAverage(nullptr), 700);
  AddBox(f.Glyph("A", 600, 'A'), 0, 0, 600, 700);
  AddBox(f.Glyph("B", 600, 'B'), 0, 0, 600, 712.5);  // rounds to 712 first
  f.Glyph("C", 600, 'C');                               // no outlines: not counted
  AddBox(f.Glyph("x", 500, 'x'), 0, 0, 500, 480);
  AddBox(f.Glyph("o", 500, 'o'), 0, -10, 500, 491);
  AddBox(f.Glyph("d", 500, 'd'), 0, 0, 500, 720);  // an ascender: skipped
  EXPECT_EQ(f.Font.CalcCapHeightAverage(nullptr), 706);
  EXPECT_EQ(f.Font.CalcxHeightAverage(nullptr), 486);  // (480 + 491) / 2, halves to even
}

struct TAdditional {
  int32_t sbxs, sbys, sbxo, sbyo, spxs, spys, spxo, spyo, strs, stro, unds, undo;
  bool operator==(const TAdditional&) const = default;
};

TAdditional AdditionalOf(const TVariationMetrics& m) {
  return {m.f_sbxs, m.f_sbys, m.f_sbxo, m.f_sbyo, m.f_spxs, m.f_spys,
          m.f_spxo, m.f_spyo, m.f_strs, m.f_stro, m.f_unds, m.f_undo};
}

void PrintTo(const TAdditional& v, std::ostream* os) {
  *os << v.sbxs << " " << v.sbys << " " << v.sbxo << " " << v.sbyo << " | " << v.spxs << " " << v.spys << " "
      << v.spxo << " " << v.spyo << " | " << v.strs << " " << v.stro << " | " << v.unds << " " << v.undo;
}

TEST(AdditionalMetrics, WithoutDigitsTheDefaults) {
  TBareFont f;
  Master(f.Font).Metrics().f_xhgt = 480;
  f.Glyph("zero", 500, 0x30);  // no superscript or subscript digits
  f.Font.AutoCalcAdditionalMetrics();
  EXPECT_EQ(AdditionalOf(Master(f.Font).Metrics()), (TAdditional{700, 650, 0, 150, 700, 650, 0, 450, 50, 240, 25, -50}));
}

TEST(AdditionalMetrics, FromDigitsUnderscoreAndEmDashInAnItalic) {
  TBareFont f;
  Master(f.Font).MetricsEx().fItalicAngle = -10;
  f.Glyph(".notdef", 500);
  // 0 and superscript 0 without subscript 0: the triple of 1 serves.
  AddBox(f.Glyph("zero", 600, 0x30), 0, -300, 600, 1000);
  AddBox(f.Glyph("zerosuperior", 600, 0x2070), 0, 0, 100, 100);
  AddBox(f.Glyph("one", 600, 0x31), 100, 0, 600, 700);
  AddBox(f.Glyph("onesuperior", 400, 0xB9), 100, 400, 400, 820);
  AddBox(f.Glyph("oneinferior", 400, 0x2081), 100, -150, 400, 270);
  AddBox(f.Glyph("underscore", 500, 0x5F), 0, -175, 500, -75);
  AddBox(f.Glyph("emdash", 1000, 0x2014), 0, 230, 1000, 290);
  f.Font.AutoCalcAdditionalMetrics();
  // 0.6 of the em in both directions; subscripts 150 down and, leaning right
  // with the italic, 16 to the left; superscripts 400 up and 42 to the right.
  EXPECT_EQ(AdditionalOf(Master(f.Font).Metrics()),
            (TAdditional{600, 600, -16, 150, 600, 600, 42, 400, 60, 290, 100, -75}));
}

TEST(AdditionalMetrics, SymbolFontsAndSmallDifferencesKeepTheDefaults) {
  TBareFont f;
  f.Glyph(".notdef", 500);  // a digit at index 0 would not count
  // Subscripts only 40 lower and superscripts only 100 higher: the defaults.
  AddBox(f.Glyph("zero", 600, 0x30), 0, 0, 600, 700);
  AddBox(f.Glyph("zerosuperior", 600, 0x2070), 0, 100, 50, 700);  // too narrow for a scale
  AddBox(f.Glyph("zeroinferior", 600, 0x2080), 0, -40, 600, 400);
  AddBox(f.Glyph("underscore", 500, 0x5F), 0, 10, 500, 60);  // above the baseline: ignored
  f.Font.AutoCalcAdditionalMetrics();
  EXPECT_EQ(AdditionalOf(Master(f.Font).Metrics()), (TAdditional{700, 857, 0, 150, 700, 857, 0, 450, 50, 0, 25, -50}));

  TFontContainer symbol;
  symbol.Init(true, 8);
  symbol.GlobalMetrics().fUnitsPerEm = 1000;
  symbol.AutoCalcAdditionalMetrics();
  EXPECT_EQ(AdditionalOf(Master(symbol).Metrics()), (TAdditional{601, 601, 0, 386, 601, 601, 0, 386, 50, 0, 25, -50}));
}

TEST(AdditionalMetrics, CaretOffsetOfAnItalicFromTheSlantedBearings) {
  TBareFont f;
  const double t = std::tan(10 * std::numbers::pi / 180);
  TGlyphContainer& i = f.Glyph("I", 400, 'I');
  AddPolygon(i, {{100, 0}, {100 + 700 * t, 700}, {200 + 700 * t, 700}, {200, 0}});
  TFontMaster& master = Master(f.Font);
  f.Font.CalcCaretOffsets();  // upright: nothing to do
  EXPECT_EQ(master.Metrics().f_hcof, 0);
  master.MetricsEx().fItalicAngle = -10;
  f.Font.ItalicAngleChanged();
  f.Font.CalcCaretOffsets();
  EXPECT_EQ(master.Metrics().f_hcof, -50);  // slanted bearings 100 and 200
  master.Metrics().f_hcof = 7;  // set already: kept
  f.Font.CalcCaretOffsets();
  EXPECT_EQ(master.Metrics().f_hcof, 7);
}

TEST(AdditionalMetrics, ReferenceHeightsOfSuffixedGlyphs) {
  TBareFont f;
  AddBox(f.Glyph("H.alt", 600), 0, -10, 600, 690);
  AddBox(f.Glyph("x.alt", 500), 0, 0, 500, 480);
  AddBox(f.Glyph("h.sc", 500), 0, 0, 500, 520);
  TGlyphContainer& alt = f.Glyph("a.alt", 500);
  TGlyphContainer& smallCap = f.Glyph("a.sc", 500);
  TGlyphContainer& plain = f.Glyph("a", 500);
  Master(f.Font).Metrics().f_xhgt = 500, Master(f.Font).Metrics().f_cpht = 700;
  const auto layer = [](TGlyphContainer& g) -> const TBaseGlyphLayer& { return *g.Layers().DefaultMaster(); };

  TGlyphMetrics m = f.Font.GetMetricsByGlyphName(layer(alt));
  EXPECT_EQ(m.Suffix, "alt");
  EXPECT_EQ(m.CapHeight(), 690);
  EXPECT_EQ(m.xHeight(), 480);
  EXPECT_EQ(m.Base(), 0);  // from x, looked at last
  EXPECT_TRUE(m.fMetricsOrigin.Contains(TMetricsOrigin::moSuffixCap));

  m = f.Font.GetMetricsByGlyphNameEx(layer(smallCap));  // H.sc missing: h.sc
  EXPECT_EQ(m.CapHeight(), 520);
  EXPECT_EQ(m.xHeight(), 0);
  EXPECT_FALSE(m.fMetricsOrigin.Contains(TMetricsOrigin::moDefaultX));

  m = f.Font.GetMetricsByGlyphName(layer(plain));
  EXPECT_TRUE(m.fMetricsOrigin.Empty());
  m = f.Font.GetMetricsByGlyphNameEx(layer(plain));
  EXPECT_EQ(m.CapHeight(), 700);
  EXPECT_EQ(m.xHeight(), 500);
  EXPECT_TRUE(m.fMetricsOrigin.Contains(TMetricsOrigin::moDefaultCap));
}

}  // namespace
}  // namespace vf
