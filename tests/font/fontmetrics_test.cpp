/*
 * Checks the metrics a font container derives: line metrics from glyph ink, cap and x heights,
 * safe line sizes, slant, gasp ranges, panose values and the metrics link of composite glyphs. The
 * tests set up glyphs and fields, call an update or query method and read the results from the
 * method, the first master, the instances or the glyphs. TMetricsFont lets a test choose the basic
 * box and the all-glyphs box separately. Several tests store odd values beforehand, so that a
 * field which must be kept, or must be overwritten, shows it.
 */
#include <gtest/gtest.h>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "font/gaspranges.h"
#include "glyphboxes.h"
#include "outline/compositemember.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::AddBox;
using test::TBareFont;

// A new font at 1000 units per em with glyph "A" for U+0041 spanning the
// basic box and glyph "big", mapped to no character, the all-glyphs box.
struct TMetricsFont {
  // Init leaves 2048 units per em, as the cap height test relies on, so the em is set to 1000
  // after it.
  TMetricsFont(double aBasicBottom, double aBasicTop, double aAllBottom, double aAllTop) {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
    Font.BeginUpdate();
    TGlyphContainer* a = Font.AddGlyph();
    a->SetName("A");
    Font.AddCharacter(0x41, a->GetGlyphIndex());
    AddBox(*a, 10, aBasicBottom, 500, aBasicTop);
    TGlyphContainer* big = Font.AddGlyph();
    big->SetName("big");
    AddBox(*big, 0, aAllBottom, 600, aAllTop);
    Font.EndUpdate(false);
  }
  TVariationMetrics& Metrics() { return Font.FontMasters()[0].Metrics(); }
  TMetricsExtended& MetricsEx() { return Font.FontMasters()[0].MetricsEx(); }
  TFontContainer Font;
};

TEST(FontMetrics, HorizontalMetricsGrowToTheEmAndLimitTheLineGap) {
  struct TCase {
    double BasicBottom, BasicTop, AllBottom, AllTop;
    int32_t Ascender, Descender, LineGap, WinAscent, WinDescent;
  };
  // In the first row the basic box is 900 high, so 700 and -200 are scaled by 1000/900 to 778 and
  // -222; the all-glyphs box is 1150 high, and the 150 beyond the em become the line gap. In the
  // second row 1550.5 - 1000 lies far above the limit of 200. In the third, 900.2 rounds outward
  // to 901. In the last, the basic box of height 50 is passed over and the all-glyphs box gives
  // 900 and -251.
  const TCase cases[] = {
      {-200, 700, -250, 900, 778, -222, 150, 900, -250},     // e = 1000/900
      {-200, 700, -450, 1100.5, 778, -222, 200, 1101, -450},  // gap limited to 200
      {-300, 900.2, -300, 900.2, 901, -300, 0, 901, -300},   // taller than the em: kept
      {0, 50, -250.5, 900, 900, -251, 0, 900, -251},       // basic box below a tenth of the em
  };
  for (const TCase& c : cases) {
    TMetricsFont f(c.BasicBottom, c.BasicTop, c.AllBottom, c.AllTop);
    f.Font.PerformMetricsHorizontal();
    const TVariationMetrics& m = f.Metrics();
    EXPECT_EQ(m.f_hasc, c.Ascender) << c.BasicTop;
    EXPECT_EQ(m.f_hdsc, c.Descender) << c.BasicTop;
    EXPECT_EQ(m.f_hlgp, c.LineGap) << c.BasicTop;
    EXPECT_EQ(m.f_hcla, c.WinAscent) << c.BasicTop;
    EXPECT_EQ(m.f_hcld, c.WinDescent) << c.BasicTop;
    EXPECT_EQ(f.MetricsEx().fAscender, c.WinAscent);
    EXPECT_EQ(f.MetricsEx().fDescender, c.WinDescent);
    EXPECT_EQ(f.MetricsEx().fLineGap, 0);
  }
}

TEST(FontMetrics, AFontWithoutInkKeepsItsMetrics) {
  TFontContainer font;
  font.Init(false, 8);  // .notdef has ink, space none
  TVariationMetrics& m = font.FontMasters()[0].Metrics();
  m.f_hasc = 1638, m.f_hdsc = -410, m.f_hlgp = 7, m.f_hcla = 1900, m.f_hcld = -500;
  font.FontMasters()[0].MetricsEx().fAscender = 1800;
  font.PerformMetricsHorizontal();
  EXPECT_EQ(m.f_hasc, 1638);
  EXPECT_EQ(m.f_hdsc, -410);
  EXPECT_EQ(m.f_hlgp, 7);
  EXPECT_EQ(m.f_hcla, 1900);
  EXPECT_EQ(m.f_hcld, -500);
  EXPECT_EQ(font.FontMasters()[0].MetricsEx().fAscender, 1800);
  // The ink of .notdef does not count: the all-glyphs box has no height, and so the call above had
  // nothing to calculate from.
  EXPECT_EQ(font.CalculateMetricsBoundingBoxAll(nullptr).Height(), 0);
}

TEST(FontMetrics, CapAndxHeightFromHAndx) {
  TMetricsFont f(-200, 700, -250, 900);
  f.Font.BeginUpdate();
  TGlyphContainer* h = f.Font.AddGlyph();
  h->SetName("H");
  f.Font.AddCharacter(0x48, h->GetGlyphIndex());
  // The top at 712.5 lies halfway between two integers and goes to the even 712. The x without ink
  // falls back to half the em, 500 here and 1024 for the 2048 unit font below.
  AddBox(*h, 0, 0, 500, 712.5);
  TGlyphContainer* x = f.Font.AddGlyph();  // no ink: the default
  x->SetName("x");
  f.Font.AddCharacter(0x78, x->GetGlyphIndex());
  f.Font.EndUpdate(false);
  f.Font.PerformMetricsCapx();
  EXPECT_EQ(f.Metrics().f_cpht, 712);  // halves to even
  EXPECT_EQ(f.Metrics().f_xhgt, 500);
  TFontContainer empty;
  empty.Init(false, 8);
  EXPECT_EQ(empty.SuggestedAdditionalMetricsxHeight(nullptr), 1024);
  EXPECT_EQ(empty.SuggestedAdditionalMetricsCapHeight(nullptr), 1434);  // 0.7 of 2048, rounded
}

TEST(FontMetrics, SafeLineSizesFallBackToTheEm) {
  TMetricsFont f(-200, 700, -250, 900);
  TVariationMetrics& m = f.Metrics();
  // The height is 900 + 250 = 1150; the width is 1.2 times 500 + 505, so 1206. The second set of
  // values adds up to 99 and 0, too small to use, and the results become the em of 1000 and 1.2
  // times the em.
  m.f_hcla = 900, m.f_hcld = -250, m.f_vasc = 500, m.f_vdsc = -505;
  EXPECT_EQ(f.Font.GetSafeLineHeight(m), 1150);
  EXPECT_EQ(f.Font.GetSafeLineWidth(m), 1206);
  m.f_hcla = 50, m.f_hcld = -49, m.f_vasc = 0, m.f_vdsc = 0;
  EXPECT_EQ(f.Font.GetSafeLineHeight(m), 1000);
  EXPECT_EQ(f.Font.GetSafeLineWidth(m), 1200);
}

TEST(FontMetrics, SlantDataFromTheMasterOrTheSlantAxisWithinSixtyDegrees) {
  TBareFont f;
  TFontMaster& main = f.Font.FontMasters()[0];
  main.Metrics().f_hcof = -35;
  // The angle of -75 is cut to -60, and a null layer reads the main master.
  main.MetricsEx().fItalicAngle = -75;
  EXPECT_EQ(f.Font.SlantData(nullptr).SlantOffset, -35);
  EXPECT_EQ(f.Font.SlantData(nullptr).SlantAngle, -60);
  EXPECT_EQ(f.Font.ItalicAngle(&main), -60);
  main.MetricsEx().fItalicAngle = -12.5;
  EXPECT_EQ(f.Font.SlantData(&main).SlantAngle, -12.5);

  TVariationAxis& slnt = f.Font.VariationAxes().AddVariationAxis();
  slnt.InitByTag(TTag("slnt"));
  slnt.minValue = -20, slnt.defaultValue = 0, slnt.maxValue = 0;
  // The masters get a coordinate for the new axis before one is added at -1. Once the slant axis
  // exists it decides the angle: -1 gives the axis minimum of -20, -0.5 gives -10, and the main
  // master gives 0 in spite of its stored -12.5.
  f.Font.FontMasters().AddVariationAxis(0);
  f.Font.VariationAxes().RebuildIds();
  // The reference to the main master is used again after this call, so masters must keep their
  // addresses while the list grows.
  TFontMaster& slanted = f.Font.FontMasters().AddMaster(TVarTuple{-1});
  EXPECT_EQ(f.Font.SlantData(&slanted).SlantAngle, -20);
  EXPECT_EQ(f.Font.SlantData(&main).SlantAngle, 0);
  const TLayerInterpolated between(TVarTuple{-0.5});
  EXPECT_EQ(f.Font.SlantData(&between).SlantAngle, -10);
}

TEST(FontMetrics, GaspRangesAreGeneratedOnlyWhenThereAreNone) {
  TBareFont f;
  TVariationMetrics& m = f.Font.FontMasters()[0].Metrics();
  // Only three ranges are generated, so this fourth value must survive the update.
  m.f_gsp3 = 12;
  f.Font.UpdateGasp();
  ASSERT_EQ(f.Font.GaspRanges().Count(), 3);
  EXPECT_EQ((std::vector<int32_t>{m.f_gsp0, m.f_gsp1, m.f_gsp2, m.f_gsp3}), (std::vector<int32_t>{8, 17, 0xFFFF, 12}));
  // With ranges present the second call leaves both sides alone: the edited 11 stays, and it is
  // not copied to f_gsp0 either.
  f.Font.GaspRanges()[0].RangeMaxPPEM = 11;
  m.f_gsp0 = 99;
  f.Font.UpdateGasp();
  EXPECT_EQ(f.Font.GaspRanges()[0].RangeMaxPPEM, 11);
  EXPECT_EQ(m.f_gsp0, 99);
}

TEST(FontMetrics, SymbolAndUnicodePanoseOfEveryInstance) {
  TBareFont f;
  f.Glyph("A", 600, 'A');
  f.Font.VarInstances().AddInstance();
  // A junk value, so that the comparison below proves SetSymbolPanose stored the recalculated
  // range.
  f.Font.GlobalMetrics().fUnicodeRange1 = 0xDEADBEEF;
  f.Font.SetSymbolPanose();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.Font.VarInstances()[i].Panose(), (TPanose{5, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.Font.VarInstances()[i].FamilyClass(), 0x0C00);
  }
  EXPECT_EQ(f.Font.GlobalMetrics().fUnicodeRange1, f.Font.CalculatedUnicodeRanges().Range1);
  f.Font.SetUnicodePanose();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.Font.VarInstances()[i].Panose(), (TPanose{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.Font.VarInstances()[i].FamilyClass(), 0);
  }
}

TEST(FontMetrics, UseMyMetricsAndTheBaseExpressions) {
  TBareFont f;
  TGlyphContainer& a = f.Glyph("A", 600);
  AddBox(a, 10, 0, 590, 700);
  TGlyphContainer& acute = f.Glyph("acute", 300);
  AddBox(acute, 50, 750, 250, 900);
  // (component glyphs, scale of the first, own width, the component expected to carry the flag)
  struct TCase {
    std::vector<TGlyphContainer*> Members;
    double FirstScale;
    int32_t Width;
    int Flagged;
  };
  const TCase cases[] = {
      {{&acute, &a}, 1, 600, 1},   // the first of the same width
      {{&a, &a}, 0.5, 600, 1},     // a scaled component does not count
      {{&a, &acute}, 1, 650, -1},  // no component of the glyph's width
  };
  for (const TCase& c : cases) {
    TGlyphContainer& g = f.Glyph("composite", c.Width);
    TOutlineBase& outline = g.Layers().DefaultMaster()->Outline();
    for (TGlyphContainer* member : c.Members) outline.AddGlyphMember(member);
    const TOutlineComponents& members = outline.Elements().OutlineComponents();
    members[0]->xScale = c.FirstScale;
    // Every flag starts out set, so the update has to clear the wrong ones as well as keep the
    // right one.
    for (int i = 0; i < members.Count(); ++i) members[i]->UseMetrics = true;
    f.Font.UpdateUseMyMetrics();
    for (int i = 0; i < members.Count(); ++i) EXPECT_EQ(members[i]->UseMetrics, i == c.Flagged) << c.Width << " " << i;

    f.Font.SetUseMetricsExpressions();
    // Metrics are linked only when the flag sits on component 0. No row flags that one, so the
    // expressions stay empty here and the target stays a value; the Aacute glyph below covers the
    // linked case.
    const bool linked = c.Flagged == 0;
    EXPECT_EQ(g.Expression(TExpressionDestination::edLSB), linked ? "base()" : "");
    EXPECT_EQ(g.Expression(TExpressionDestination::edAW), linked ? "base()" : "");
    EXPECT_EQ(g.DefaultMetrics()->Target(TExpressionDestination::edAW),
              linked ? TExpressionTarget::etGlyph : TExpressionTarget::etValue);
  }
  // The flag on the first component of the glyph's width links the metrics.
  TGlyphContainer& aacute = f.Glyph("Aacute", 600);
  aacute.Layers().DefaultMaster()->Outline().AddGlyphMember(&a);
  aacute.Layers().DefaultMaster()->Outline().AddGlyphMember(&acute);
  f.Font.UpdateUseMyMetrics();
  f.Font.SetUseMetricsExpressions();
  EXPECT_EQ(aacute.Expression(TExpressionDestination::edLSB), "base()");
  EXPECT_EQ(aacute.DefaultMetrics()->Target(TExpressionDestination::edLSB), TExpressionTarget::etGlyph);
}

}  // namespace
}  // namespace vf
