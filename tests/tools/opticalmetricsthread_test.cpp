// The optical metrics worker: its steps wired to their character sets and
// averages on pair values from a table, the digit choices, a font without
// lowercase, cancellation, progress, the clean-up rules on real rasters, and
// the whole run on its own thread over DejaVu Sans and Cantarell (cut by
// fontTools' subsetter to Basic Latin, four Latin-1 letters, the copyright
// and euro signs; the whole fonts with VF_FULL_SWEEP=1), twice alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/tableopticalmetrics.h"
#include "support/unicodedata.h"
#include "tools/opticalmetricsthread.h"

namespace vf {
namespace {

// The table engine, which also draws the rasters of the glyphs it is asked
// for (the clean-up reads them).
class TRasterTableMetrics : public test::TTableOpticalMetrics {
public:
  using TTableOpticalMetrics::TTableOpticalMetrics;
  std::function<void(int32_t, int32_t)> fOnAsked;
  TKernPair* KernValueOfChars(int32_t aLeft, int32_t aRight) override {
    if (fOnAsked) fOnAsked(aLeft, aRight);
    for (int32_t cp : {aLeft, aRight})
      if (TCharacterContainer* c = FontContainer().CharacterByCodepoint(cp); c && c->Glyph())
        BuildChar(c->Glyph()->GlyphIndex());
    return TTableOpticalMetrics::KernValueOfChars(aLeft, aRight);
  }
};

class OpticalMetricsThread : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::LoadUnicodeScriptData();
    InstallQtDrawing();
    TMainThreadQueue::SetMainThread();
  }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }

  OpticalMetricsThread() {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
  }
  // A glyph mapped to aCodePoint: a box aInk wide, or a right triangle
  // (asymmetric) of that width.
  TGlyphContainer* Add(int32_t aCodePoint, double aInk = 100, bool aTriangle = false) {
    TGlyphContainer* g = Font.AddGlyph();
    g->SetName("g" + std::to_string(Font.Count() - 1));
    TOutlineBase& outline = g->Layers().DefaultMaster()->Outline();
    TContour& c = outline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    std::vector<std::pair<double, double>> points{{0.0, 0.0}, {0.0, 500.0}, {aInk, 500.0}, {aInk, 0.0}};
    if (aTriangle) points = {{0.0, 0.0}, {0.0, 500.0}, {aInk, 0.0}};
    for (const auto& [x, y] : points) c.AddNewPointDouble(x, y, true);
    outline.Changed();
    g->Layers().DefaultMaster()->Metrics().InitSB(50, 50);
    Font.AddCharacter(aCodePoint, Font.Count() - 1);
    return g;
  }
  void AddRange(int32_t aFirst, int32_t aLast) {
    for (int32_t c = aFirst; c <= aLast; ++c) Add(c);
  }
  // Basic Latin letters, digits and the punctuation set; two other Latin
  // letters; a Greek capital and a Latin letter of another category, which
  // are left out.
  void AddLatinFont(bool aLowercase = true) {
    AddRange('A', 'Z');
    if (aLowercase) AddRange('a', 'z');
    AddRange('0', '9');
    for (int32_t c : TOpticalMetricsThread::PunctuationSet()) Add(c);
    Add(0xC0);                   // À
    if (aLowercase) Add(0xE0);   // à
    Add(0x391);                  // Greek Alpha
    Add(0xAA);                   // ª, Lo
  }
  static bool IsLower(int32_t c) { return (c >= 'a' && c <= 'z') || c == 0xE0; }
  static bool IsUpper(int32_t c) { return (c >= 'A' && c <= 'Z') || c == 0xC0; }
  static bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }
  // Pair values by kind: lowercase pairs 80, uppercase before letters 120,
  // letters before punctuation 70 and after it 90, digits 60, uppercase
  // before À 100, À before letters 130, letters before à 90, à before
  // lowercase 100.
  static std::optional<int32_t> KindValue(int32_t l, int32_t r) {
    const auto isPunct = [](int32_t c) {
      for (int32_t p : TOpticalMetricsThread::PunctuationSet())
        if (p == c) return true;
      return false;
    };
    const auto basic = [](int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (l == 0xC0 && basic(r)) return 130;
    if (r == 0xC0 && l >= 'A' && l <= 'Z') return 100;
    if (l == 0xE0 && r >= 'a' && r <= 'z') return 100;
    if (r == 0xE0 && basic(l)) return 90;
    if (basic(l) && isPunct(r)) return 70;
    if (isPunct(l) && basic(r)) return 90;
    if (l >= 'a' && l <= 'z' && r >= 'a' && r <= 'z') return 80;
    if (l >= 'A' && l <= 'Z' && basic(r)) return 120;
    if (IsDigit(l) && IsDigit(r)) return r == '1' ? 100 : 60;
    return std::nullopt;
  }
  void FillTable(test::TTableOpticalMetrics& aEngine) {
    std::vector<int32_t> chars;
    for (int32_t g = 0; g < Font.Count(); ++g) chars.push_back(Font.Items(g)->FirstCodePoint());
    for (int32_t l : chars)
      for (int32_t r : chars)
        if (const auto v = KindValue(l, r)) aEngine.Set(l, r, *v);
  }
  // Runs the job on this thread with the digit choice.
  TCharMetricsObjectList Run(TOpticalMetrics& aEngine, int32_t aFigures,
                             std::unique_ptr<TOpticalMetricsThread>* aKeep = nullptr) {
    aEngine.SetFigures(aFigures);
    TCharMetricsObjectList list;
    auto worker = TThreadEx::New<TOpticalMetricsThread>();
    worker->OpticalMetrics = &aEngine;
    worker->vCharMetricsList = &list;
    worker->ExecuteByPenmarrow();
    if (aKeep) *aKeep = std::move(worker);
    return list;
  }
  static std::pair<int32_t, int32_t> Bearings(const TCharMetricsObjectList& aList, int32_t aCodePoint) {
    const TCharMetrics* m = aList.CharMetricsByCodePoint(aCodePoint);
    return m ? std::pair{m->lsb, m->rsb} : std::pair{-999, -999};
  }
  TFontContainer Font;
};

using TBearings = std::pair<int32_t, int32_t>;

// Every step spaces its set from the average the step before it left.
TEST_F(OpticalMetricsThread, EachSetIsSpacedFromTheAverageBeforeIt) {
  AddLatinFont();
  test::TTableOpticalMetrics engine(Font, nullptr);
  FillTable(engine);
  const TCharMetricsObjectList list = Run(engine, 1);
  // Lowercase: 80 less half of 80 on both sides.
  EXPECT_EQ(Bearings(list, 'n'), TBearings(40, 40));
  // Uppercase: right from the uppercase and lowercase (120 less 60), left
  // from the uppercase less their average right bearing.
  EXPECT_EQ(Bearings(list, 'H'), TBearings(60, 60));
  // Digits: the pairs before '1' measure 100, the others 60, so half their
  // mean is 32: '1' gets 100 less 32 on its left, the others 60 less 32;
  // on the right the outlier 100 is left out of the mean.
  EXPECT_EQ(Bearings(list, '5'), TBearings(28, 28));
  EXPECT_EQ(Bearings(list, '1'), TBearings(68, 28));
  // Punctuation: left 70 less 35 (half the mean), right 90 less the
  // letters' mean left bearing (40 and 60: 50).
  for (int32_t p : TOpticalMetricsThread::PunctuationSet()) EXPECT_EQ(Bearings(list, p), TBearings(35, 40)) << p;
  // À: left 100 less the capitals' mean right bearing 60; right 130 less
  // the basic letters' mean left bearing 50.
  EXPECT_EQ(Bearings(list, 0xC0), TBearings(40, 80));
  // à: left 90 less the basic letters' mean right bearing 50; right 100
  // less the lowercase mean left bearing 40.
  EXPECT_EQ(Bearings(list, 0xE0), TBearings(40, 60));
  // Neither another script nor another category of letter.
  EXPECT_EQ(list.CharMetricsByCodePoint(0x391), nullptr);
  EXPECT_EQ(list.CharMetricsByCodePoint(0xAA), nullptr);
  EXPECT_EQ(list.Count(), 26 + 26 + 10 + TOpticalMetricsThread::PunctuationSet().Count() + 2);
}

TEST_F(OpticalMetricsThread, DigitChoicesAndAFontWithoutLowercase) {
  AddLatinFont(false);
  test::TTableOpticalMetrics engine(Font, nullptr);
  FillTable(engine);
  // Tabular: every digit's ink plus bearings is one advance, 0.9 of the
  // widest ('1': 196) as the mean (160) is below it.
  const TCharMetricsObjectList tabular = Run(engine, 0);
  for (int32_t d = '0'; d <= '9'; ++d) {
    const TCharMetrics& m = *tabular.CharMetricsByCodePoint(d);
    EXPECT_EQ(m.lsb + 100 + m.rsb, 176) << static_cast<char>(d);
  }
  // No change: no digit is spaced.
  const TCharMetricsObjectList none = Run(engine, 2);
  for (int32_t d = '0'; d <= '9'; ++d) EXPECT_EQ(none.CharMetricsByCodePoint(d), nullptr);
  // Without lowercase, the capitals and the punctuation are still spaced.
  for (const TCharMetricsObjectList* list : {&tabular, &none}) {
    EXPECT_EQ(Bearings(*list, 'H'), TBearings(60, 60));
    EXPECT_EQ(Bearings(*list, '!'), TBearings(35, 30));  // 90 less the capitals' mean left bearing
    EXPECT_EQ(Bearings(*list, 0xC0), TBearings(40, 70));
    for (int32_t c = 'a'; c <= 'z'; ++c) EXPECT_EQ(list->CharMetricsByCodePoint(c), nullptr);
  }
}

// Stopped while the other capitals' right bearings are measured: what the
// steps before computed stays, and nothing is cleaned up (the boxes are
// symmetric: the clean-up would give each of them equal bearings).
TEST_F(OpticalMetricsThread, CancelKeepsTheEarlierStepsAndSkipsTheCleanUp) {
  AddLatinFont();
  TRasterTableMetrics engine(Font, nullptr);
  FillTable(engine);
  std::unique_ptr<TOpticalMetricsThread> worker;
  TOpticalMetricsThread* running = nullptr;
  engine.fOnAsked = [&](int32_t aLeft, int32_t) {
    if (aLeft == 0xC0 && running) running->Terminate();
  };
  engine.SetFigures(1);
  TCharMetricsObjectList list;
  worker = TThreadEx::New<TOpticalMetricsThread>();
  worker->OpticalMetrics = &engine;
  worker->vCharMetricsList = &list;
  running = worker.get();
  worker->ExecuteByPenmarrow();
  EXPECT_EQ(Bearings(list, 0xC0), TBearings(40, 0));
  EXPECT_EQ(list.CharMetricsByCodePoint(0xE0), nullptr);
  EXPECT_EQ(Bearings(list, '1'), TBearings(68, 28));
  EXPECT_EQ(Bearings(list, '!'), TBearings(35, 40));

  // Not stopped, the same run ends with equal bearings on the boxes.
  running = nullptr;
  const TCharMetricsObjectList cleaned = Run(engine, 1);
  EXPECT_EQ(Bearings(cleaned, '1'), TBearings(48, 48));
  EXPECT_EQ(Bearings(cleaned, 0xC0), TBearings(60, 60));
}

TEST_F(OpticalMetricsThread, ProgressClimbsThroughTheSteps) {
  AddLatinFont();
  test::TTableOpticalMetrics engine(Font, nullptr);
  FillTable(engine);
  engine.SetFigures(0);
  TCharMetricsObjectList list;
  auto worker = TThreadEx::New<TOpticalMetricsThread>();
  worker->OpticalMetrics = &engine;
  worker->vCharMetricsList = &list;
  std::vector<std::pair<std::string, int>> reports;
  worker->SetOnProgress([&](TProgressThreadEx*, const std::string& aTitle, int aPercentage) {
    reports.emplace_back(aTitle, aPercentage);
  });
  worker->ExecuteByPenmarrow();
  ASSERT_GE(reports.size(), 10u);
  EXPECT_EQ(reports.front().first.rfind("Analyzing character: ", 0), 0u) << reports.front().first;
  EXPECT_LE(reports.front().second, 15);
  EXPECT_GE(reports.back().second, 90);
  EXPECT_LE(reports.back().second, 100);
  // Climbing, but for the two punctuation steps, which share 65 to 70.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].second, reports[i - 1].second - 5) << i;
}

TEST_F(OpticalMetricsThread, CleanUpRules) {
  const struct {
    int32_t CodePoint;
    bool Triangle;
    TBearings Computed, Expected;
  } cases[] = {
      {'o', false, {40, 60}, {50, 50}},      // symmetric: the mean on both sides
      {'p', false, {-3, 0}, {-1, -1}},       // the mean truncates toward zero
      {'b', true, {-50, -40}, {50, 50}},     // together beyond 0.75 of the ink
      {'d', true, {-80, 10}, {50, 10}},      // the left alone beyond it
      {'e', true, {10, -76}, {10, 50}},      // the right alone
      {'f', true, {-75, -1}, {50, 50}},      // -76 together
      {'g', true, {-74, 0}, {-74, 0}},       // within
      {'h', true, {30, 70}, {30, 70}},       // positive bearings stay
  };
  for (const auto& c : cases) Add(c.CodePoint, 100, c.Triangle);
  Add('q');  // no raster
  TOpticalMetrics engine(Font, nullptr);
  TCharMetricsObjectList list;
  for (const auto& c : cases) {
    engine.BuildChar(Font.CharacterByCodepoint(c.CodePoint)->Glyph()->GlyphIndex());
    list.Add({c.CodePoint, c.Computed.first, c.Computed.second});
  }
  list.Add({'q', -90, -90});
  list.Add({'z', -90, -90});  // no glyph
  auto worker = TThreadEx::New<TOpticalMetricsThread>();
  worker->OpticalMetrics = &engine;
  worker->vCharMetricsList = &list;
  worker->CleanUp();
  for (const auto& c : cases)
    EXPECT_EQ(Bearings(list, c.CodePoint), c.Expected) << static_cast<char>(c.CodePoint);
  EXPECT_EQ(Bearings(list, 'q'), TBearings(-90, -90));
  EXPECT_EQ(Bearings(list, 'z'), TBearings(-90, -90));
}

// The real engine on the worker's own thread, as the progress dialog runs
// it. A run over a cut font measures about 4,500 pairs, some 3 seconds: the
// run is repeated for DejaVu Sans only.
class OpticalMetricsThreadFonts : public OpticalMetricsThread, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpticalMetricsThreadFonts, LatinLettersDigitsAndPunctuationGetBearingsTwiceAlike) {
  const std::string source = test::SystemFont(GetParam());
  ASSERT_FALSE(source.empty()) << GetParam();
  test::TScratch scratch("opticalmetricsthread");
  std::string file = source;
  if (!test::FullSweep()) {
    file = scratch.fPath + "/cut.otf";
    const test::TProcessResult cut =
        test::SubsetFont(source, file, "U+0020-007E,U+00A9,U+20AC,U+00C0,U+00C5,U+00E0,U+00E5");
    ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
  }
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file);
  const auto run = [&font] {
    TOpticalMetrics engine(font, nullptr);
    engine.SetUpemPerc(0.25);
    engine.SetFaultFactor1(25);
    engine.SetFigures(0);
    TCharMetricsObjectList list;
    auto worker = TThreadEx::New<TOpticalMetricsThread>();
    worker->OpticalMetrics = &engine;
    worker->vCharMetricsList = &list;
    worker->Start();
    worker->WaitFor();
    EXPECT_EQ(worker->FinishedState(), TProgressThreadState::tfCompleted) << worker->FinishedText();
    return list;
  };
  const TCharMetricsObjectList first = run();
  const TCharMetricsObjectList second = std::string(GetParam()).find("DejaVu") != std::string::npos ? run() : first;
  const int32_t upem = font.GlobalMetrics().fUnitsPerEm;
  ASSERT_EQ(first.Count(), second.Count());
  for (int i = 0; i < first.Count(); ++i) {
    EXPECT_EQ(first[i].CodePoint, second[i].CodePoint);
    EXPECT_EQ(first[i].lsb, second[i].lsb) << first[i].CodePoint;
    EXPECT_EQ(first[i].rsb, second[i].rsb) << first[i].CodePoint;
  }
  std::vector<int32_t> expected;
  for (int32_t c = 'a'; c <= 'z'; ++c) expected.push_back(c);
  for (int32_t c = 'A'; c <= 'Z'; ++c) expected.push_back(c);
  for (int32_t c = '0'; c <= '9'; ++c) expected.push_back(c);
  for (int32_t c : TOpticalMetricsThread::PunctuationSet()) expected.push_back(c);
  for (int32_t c : {0xC0, 0xC5, 0xE0, 0xE5}) expected.push_back(c);
  for (int32_t c : expected) {
    if (!font.CharacterByCodepoint(c)) continue;
    const TCharMetrics* m = first.CharMetricsByCodePoint(c);
    ASSERT_NE(m, nullptr) << c;
    EXPECT_GT(m->lsb, -upem / 4) << c;
    EXPECT_LT(m->lsb, upem / 4) << c;
    EXPECT_GT(m->rsb, -upem / 4) << c;
    EXPECT_LT(m->rsb, upem / 4) << c;
  }
  // One advance for the digits (the symmetric clean-up may lose a unit).
  std::vector<int32_t> advances;
  for (int32_t d = '0'; d <= '9'; ++d) {
    TGlyphContainer* glyph = font.CharacterByCodepoint(d)->Glyph();
    const TDoubleRect ink = glyph->Layers().DefaultMaster()->Outline().BoundingBoxInk();
    const TCharMetrics& m = *first.CharMetricsByCodePoint(d);
    advances.push_back(static_cast<int32_t>(std::lround(ink.Right - ink.Left)) + m.lsb + m.rsb);
  }
  const auto [low, high] = std::minmax_element(advances.begin(), advances.end());
  EXPECT_LE(*high - *low, 2);
  // Round letters sit closer than straight ones.
  EXPECT_LT(first.CharMetricsByCodePoint('o')->lsb, first.CharMetricsByCodePoint('n')->lsb);
  EXPECT_LT(first.CharMetricsByCodePoint('O')->lsb, first.CharMetricsByCodePoint('H')->lsb);
}

INSTANTIATE_TEST_SUITE_P(Fonts, OpticalMetricsThreadFonts,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "opentype/cantarell/Cantarell-Regular.otf"),
                         [](const auto& aInfo) { return aInfo.index == 0 ? "DejaVuSans" : "Cantarell"; });

}  // namespace
}  // namespace vf
