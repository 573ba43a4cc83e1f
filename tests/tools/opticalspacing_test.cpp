// Optical spacing and glyph similarity: the bearing arithmetic, tabular
// figures and the similarity tests on pair values from a table, and the side
// bearings of DejaVu Sans' lowercase from the real engine, run twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "geometry/contour.h"
#include "layout/glyphclass.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "support/tableopticalmetrics.h"
#include "support/unicodedata.h"
#include "tools/opticalmetrics.h"

namespace vf {
namespace {

class OpticalSpacing : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }

  OpticalSpacing() {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
  }
  // A glyph mapped to aCodePoint whose ink is a box aInk wide, with the
  // bearings given.
  TGlyphContainer* Add(int32_t aCodePoint, double aInk = 100, int32_t aLSB = 50, int32_t aRSB = 50) {
    TGlyphContainer* g = Font.AddGlyph();
    g->SetName("g" + std::to_string(Font.Count() - 1));
    TOutlineBase& outline = g->Layers().DefaultMaster()->Outline();
    TContour& c = outline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 500.0}, {aInk, 500.0}, {aInk, 0.0}})
      c.AddNewPointDouble(x, y, true);
    outline.Changed();
    g->Layers().DefaultMaster()->Metrics().InitSB(aLSB, aRSB);
    Font.AddCharacter(aCodePoint, Font.Count() - 1);
    return g;
  }
  TFontContainer Font;
};

TCharList Chars(const std::string& aText) {
  TCharList list;
  for (char c : aText) list.Add(static_cast<unsigned char>(c));
  return list;
}

TEST_F(OpticalSpacing, BearingsFromPairValues) {
  test::TTableOpticalMetrics engine(Font, nullptr);
  // X between eight left characters: seven pairs of 100 and one of 700.
  const TCharList left = Chars("abcdefgh"), x = Chars("X");
  for (char c : std::string("abcdefg")) engine.Set(c, 'X', 100);
  engine.Set('h', 'X', 700);
  TCharMetricsObjectList list;
  engine.CalcLSB(list, left, x, 0, 0, 100);
  ASSERT_NE(list.CharMetricsByCodePoint('X'), nullptr);
  EXPECT_EQ(list.CharMetricsByCodePoint('X')->lsb, 100);  // 175 without the outlier
  EXPECT_EQ(list.CharMetricsByCodePoint('X')->rsb, 0);

  // Every value equal: no value passes the strict outlier test, the mean stays.
  for (char c : std::string("abcdefgh")) engine.Set('Y', c, 81);
  engine.CalcRSB(list, Chars("Y"), left, 11, 0, 100);
  EXPECT_EQ(list.CharMetricsByCodePoint('Y')->rsb, 70);
  EXPECT_EQ(list.CharMetricsByCodePoint('Y')->lsb, 0);

  // Half the mean over pairs of 81 and 82, truncated: 163 div 4.
  engine.Set('p', 'q', 81);
  engine.Set('p', 'r', 82);
  engine.Set('p', 's', std::nullopt);  // not found: does not count
  EXPECT_EQ(engine.CalcAvgRSBByKernMetrics(list, Chars("p"), Chars("qrst"), 0, 100), 40);

  // The real-number forms round at the end: (100 + 101) / 2 = 100.5 to even.
  engine.Set('a', 'Z', 100);
  engine.Set('b', 'Z', 101);
  engine.CalcFreqLSB(list, Chars("ab"), Chars("Z"), 0, 0, 100);
  EXPECT_EQ(list.CharMetricsByCodePoint('Z')->lsb, 100);
  engine.CalcLSB(list, Chars("ab"), Chars("Z"), -3, 0, 100);  // 201 div 2 = 100, less -3
  EXPECT_EQ(list.CharMetricsByCodePoint('Z')->lsb, 103);
  // A character without a counting pair gets no bearing.
  engine.CalcLSB(list, Chars("ab"), Chars("W"), 0, 0, 100);
  EXPECT_EQ(list.CharMetricsByCodePoint('W'), nullptr);

  EXPECT_EQ(TOpticalMetrics::CalcAvgLSB(list, Chars("XZW")), (100 + 103) / 2);
  EXPECT_EQ(TOpticalMetrics::CalcAvgRSB(list, Chars("Y")), 70);
  EXPECT_EQ(TOpticalMetrics::CalcAvgRSB(list, Chars("W")), 0);
}

TEST_F(OpticalSpacing, ProgressAndCancellation) {
  test::TTableOpticalMetrics engine(Font, nullptr);
  for (char l : std::string("ab"))
    for (char r : std::string("xyz")) engine.Set(l, r, 60);
  std::vector<std::pair<std::string, double>> reports;
  engine.SetProgressEvent([&](void*, const std::string& aAction, double aProgress) {
    reports.emplace_back(aAction, aProgress);
  });
  TCharMetricsObjectList list;
  EXPECT_EQ(engine.CalcAvgRSBByKernMetrics(list, Chars("ab"), Chars("xyz"), 10, 70), 30);
  ASSERT_EQ(reports.size(), 6u);
  EXPECT_EQ(reports[0].first, "Analyzing character: a");
  EXPECT_DOUBLE_EQ(reports[0].second, 10);
  EXPECT_DOUBLE_EQ(reports[4].second, 10 + 60.0 * 4 / 6);
  EXPECT_EQ(reports[5].first, "Analyzing character: b");

  // Stopped at the fourth pair: no average; the bearings set so far stay.
  int asked = 0;
  engine.SetCheckTerminatedEvent([&](void*, bool& aDoTerminate) { aDoTerminate = ++asked > 3; });
  EXPECT_EQ(engine.CalcAvgRSBByKernMetrics(list, Chars("ab"), Chars("xyz"), 0, 100), 0);
  asked = 0;
  engine.CalcRSB(list, Chars("ab"), Chars("xyz"), 0, 0, 100);
  ASSERT_NE(list.CharMetricsByCodePoint('a'), nullptr);
  EXPECT_EQ(list.CharMetricsByCodePoint('a')->rsb, 60);
  EXPECT_EQ(list.CharMetricsByCodePoint('b'), nullptr);
}

TEST_F(OpticalSpacing, TabularFiguresShareOneAdvance) {
  // Inks of 100; bearings making 500, 520 and 600: the mean 540 is not above
  // 0.9 x 600, so every digit gets 540.
  for (char d : std::string("012")) Add(d, 100);
  test::TTableOpticalMetrics engine(Font, nullptr);
  TCharMetricsObjectList list;
  list.Add({'0', 200, 200});
  list.Add({'1', 210, 210});
  list.Add({'2', 250, 250});
  list.Add({'A', 7, 9});     // not a digit
  list.Add({'5', 10, 10});   // no glyph
  engine.CalculateTabularFigures(list);
  for (char d : std::string("012")) {
    SCOPED_TRACE(d);
    const TCharMetrics& m = *list.CharMetricsByCodePoint(d);
    EXPECT_EQ(m.lsb + 100 + m.rsb, 540);
  }
  EXPECT_EQ(list.CharMetricsByCodePoint('0')->lsb, 220);
  EXPECT_EQ(list.CharMetricsByCodePoint('2')->lsb, 220);
  EXPECT_EQ(list.CharMetricsByCodePoint('A')->lsb, 7);
  EXPECT_EQ(list.CharMetricsByCodePoint('5')->rsb, 10);

  // When the mean is above 0.9 of the widest, the mean it is.
  TCharMetricsObjectList close;
  close.Add({'0', 200, 200});
  close.Add({'1', 205, 205});
  engine.CalculateTabularFigures(close);
  EXPECT_EQ(close.CharMetricsByCodePoint('0')->lsb + 100 + close.CharMetricsByCodePoint('0')->rsb, 505);
}

TEST_F(OpticalSpacing, SimilarGlyphsAndMatchingClasses) {
  TGlyphContainer* a = Add('a');
  TGlyphContainer* b = Add('b');
  TGlyphContainer* c = Add('c', 100, 50, 70);  // another right bearing
  TGlyphContainer* upper = Add('A');           // another general category
  TGlyphContainer* noCodePoint = Font.AddGlyph();
  test::TTableOpticalMetrics engine(Font, nullptr);
  const TCharList refs = Chars("xyz");
  // a, b and c kern alike on their right side; d not (the differences
  // spread 1 % of the em or more), e not (one above 2.5 % of the em).
  const int32_t base[3] = {40, 60, 80};
  for (int i = 0; i < 3; ++i) {
    const int32_t r = "xyz"[i];
    engine.Set('a', r, base[i]);
    engine.Set('b', r, base[i] + 5);
    engine.Set('c', r, base[i] + 5);
    engine.Set('A', r, base[i]);
    engine.Set(r, 'a', base[i]);
    engine.Set(r, 'b', base[i] + (i == 1 ? 24 : -20));  // differences 20, -24, 20: spread about 20.7
  }
  TGlyphContainer* d = Add('d');
  TGlyphContainer* e = Add('e');
  engine.Set('d', 'x', 40);
  engine.Set('d', 'y', 60 + 25);  // differences 0 and -25 about -12: spread 12.5
  engine.Set('e', 'x', 40 + 26);  // 26 > 25
  engine.Set('e', 'y', 60);

  EXPECT_TRUE(engine.IsSimilarGlyphLeft(a, a, refs, true));
  EXPECT_TRUE(engine.IsSimilarGlyphLeft(a, b, refs, true));
  EXPECT_TRUE(engine.IsSimilarGlyphLeft(a, c, refs, false));
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, c, refs, true)) << "the right bearings differ";
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, upper, refs, false)) << "another general category";
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, noCodePoint, refs, false)) << "no Unicode data";
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, d, refs, false)) << "the differences spread too far";
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, e, refs, false)) << "a difference above 2.5 % of the em";
  EXPECT_FALSE(engine.IsSimilarGlyphLeft(a, b, Chars("qr"), false)) << "no pair found for both";
  // On the right side: the pairs (c, glyph).
  EXPECT_TRUE(engine.IsSimilarGlyphRight(a, a, refs, true));
  EXPECT_FALSE(engine.IsSimilarGlyphRight(a, b, refs, false));
  engine.Set('y', 'b', 60 + 4);  // differences 20, -4, 20 about 12: spread 11.3
  EXPECT_FALSE(engine.IsSimilarGlyphRight(a, b, refs, false));
  for (int i = 0; i < 3; ++i) engine.Set("xyz"[i], 'b', base[i] - 3);
  EXPECT_TRUE(engine.IsSimilarGlyphRight(a, b, refs, true));

  // Classes in list order, by their primary glyph; empty classes never match.
  TGlyphClass empty, ofUpper, ofA, ofB;
  ofUpper.AddGlyph(upper);
  ofA.AddGlyph(a);
  ofB.AddGlyph(b);
  EXPECT_EQ(engine.FindMatchingGlyphClassLeft({&empty, &empty}, a, refs, true), nullptr);
  EXPECT_EQ(engine.FindMatchingGlyphClassLeft({&empty, &ofUpper, &ofB, &ofA}, a, refs, true), &ofB);
  EXPECT_EQ(engine.FindMatchingGlyphClassLeft({&ofUpper}, c, refs, true), nullptr);
  EXPECT_EQ(engine.FindMatchingGlyphClassRight({&empty, &ofA, &ofB}, b, refs, true), &ofA);
  EXPECT_EQ(engine.FindMatchingGlyphClassRight({&ofUpper}, b, refs, true), nullptr);
}

// The real engine: the spacing operations in the auto-metrics order over
// DejaVu Sans' lowercase, twice with two engines, give the same bearings;
// round letters get less space than straight ones.
TEST_F(OpticalSpacing, DejaVuSansLowercaseBearingsAreRepeatable) {
  InstallQtDrawing();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TCharList lower;
  lower.NewRange('a', 'z');
  auto run = [&] {
    std::unique_ptr<TOpticalMetrics> engine = std::make_unique<TOpticalMetrics>(font, nullptr);
    engine->SetFaultFactor1(25);
    TCharMetricsObjectList list;
    const int32_t avg = engine->CalcAvgRSBByKernMetrics(list, lower, lower, 0, 25);
    engine->CalcLSB(list, lower, lower, avg, 25, 50);
    engine->CalcRSB(list, lower, lower, TOpticalMetrics::CalcAvgLSB(list, lower), 50, 75);
    return list;
  };
  const TCharMetricsObjectList first = run(), second = run();
  ASSERT_EQ(first.Count(), 26);
  ASSERT_EQ(second.Count(), 26);
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(static_cast<char>(first[i].CodePoint));
    EXPECT_EQ(first[i].CodePoint, second[i].CodePoint);
    EXPECT_EQ(first[i].lsb, second[i].lsb);
    EXPECT_EQ(first[i].rsb, second[i].rsb);
  }
  const TCharMetrics& o = *first.CharMetricsByCodePoint('o');
  const TCharMetrics& n = *first.CharMetricsByCodePoint('n');
  EXPECT_LT(o.lsb, n.lsb);
  EXPECT_GT(n.lsb, 0);
}

}  // namespace
}  // namespace vf
