// The metric and effect steps on a one-glyph font: width and bearing
// arithmetic, centring, the italic slant about half the cap height, the
// inverse box, random point movement; the summaries and the defaults of
// steps read without their properties.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "tools/transformmetrics.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// A font of one glyph whose ink is a box 100 units wide from x = 0, with
// the bearings asked for; cap height 700, clipping 900 over -250.
struct TMetricFont {
  // The defaults give an advance of 200: 40 left, 100 of ink, 60 right. Half the cap height, 350,
  // is the pivot of the italic test, and 900 and -250 are the edges the inverse test expects.
  explicit TMetricFont(int32_t aLSB = 40, int32_t aRSB = 60) {
    Font.Init(false, 8);
    TFontMaster& master = *Font.FontMasters().DefaultMaster();
    master.Metrics().f_cpht = 700;
    master.Metrics().f_hcla = 900;
    master.Metrics().f_hcld = -250;
    Glyph = Font.AddGlyph();
    Index = Font.Count() - 1;
    TContour& c = Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    // Only the first element names std::pair; the type deduced from it lets the others be bare
    // braces.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}, {100.0, 0.0}})
      c.AddNewPointDouble(x, y, true);
    Outline().Changed();
    // Setting the bearings also moves the ink: after InitSB(40, 60) the box starts at x = 40,
    // which is why the italic test expects its first point at 40 less the slant.
    Metrics().InitSB(aLSB, aRSB);
  }
  TGlyphLayerMaster& Layer() { return *Glyph->Layers().DefaultMaster(); }
  TOutlineBase& Outline() { return Layer().Outline(); }
  TOutlineMetrics& Metrics() { return Layer().Metrics(); }
  // Copies the coordinates, contour after contour in point order, so the result outlives the font
  // and a contour added after the box starts at index 4.
  std::vector<TCoordinatePoint> Points() {
    std::vector<TCoordinatePoint> points;
    for (TContour* c : Outline().Elements().OutlineContours())
      for (int32_t i = 0; i < c->Count(); ++i) points.push_back((*c)[i]->Coordinate);
    return points;
  }
  void Run(TBaseTransformFeature& aStep) { aStep.Perform(Font, Index); }
  TFontContainer Font;
  TGlyphContainer* Glyph = nullptr;
  int32_t Index = 0;
};

// Turns a setter into a factory for the case table. No step is built until the factory is called,
// and each call makes a new one, so no case sees properties left by another.
template <class T>
std::function<std::unique_ptr<TBaseTransformFeature>()> Make(std::function<void(T&)> aSet) {
  return [aSet] {
    auto step = std::make_unique<T>();
    aSet(*step);
    return step;
  };
}

// The types as the cases show them: 0 sets the width, 1 adds to it, 2 takes away, 3 is a
// percentage of the old width. aAdjust says which bearing takes the difference: 0 both, 1 the
// left, 2 the right.
std::function<std::unique_ptr<TBaseTransformFeature>()> Width(int32_t aType, double aWidth, int32_t aAdjust) {
  return Make<TTransformFeatureMetricsWidth>([=](auto& s) {
    s.SetWidthType(aType);
    s.SetWidth(aWidth);
    s.SetAdjust(aAdjust);
  });
}

// For each side, 0 sets the value, 1 adds it, 2 subtracts it, 3 leaves the bearing and 4 reads the
// value as a percentage. The advance follows as both bearings plus the ink.
std::function<std::unique_ptr<TBaseTransformFeature>()> Bearings(int32_t aLeftType, int32_t aLeft, int32_t aRightType,
                                                                 int32_t aRight) {
  return Make<TTransformFeatureMetricsBearings>([=](auto& s) {
    s.SetLeftSideType(aLeftType);
    s.SetLeftSideValue(aLeft);
    s.SetRightSideType(aRightType);
    s.SetRightSideValue(aRight);
  });
}

TEST(TransformMetrics, WidthBearingsAndCentringArithmetic) {
  // Halves round up here: 50 % of 503 is 251.5 and gives 252, 150 % of 41 is 61.5 and gives 62.
  // Centring halves the sum of the bearings towards zero and leaves the rest to the right: 41
  // becomes 20 and 21, -5 becomes -2 and -3, with the advance unchanged.
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<TBaseTransformFeature>()> Step;
    int32_t LSB, RSB;                     // before (ink 100 wide)
    int32_t WantLSB, WantRSB, WantAW;     // -9999: not checked
  } const cases[] = {
      {"fixed 600 both sides", Width(0, 600, 0), 40, 360, 90, 410, 600},
      {"fixed 600 left side", Width(0, 600, 1), 40, 360, 140, 360, 600},
      {"fixed 600 right side", Width(0, 600, 2), 40, 360, 40, 460, 600},
      {"increase by 20.4", Width(1, 20.4, 2), 40, 360, 40, 380, 520},
      {"decrease by 700 stops at 0", Width(2, 700, 0), 40, 360, -9999, -9999, 0},
      {"percentage 50 of 503", Width(3, 50, 2), 40, 363, 40, -9999, 252},
      {"an unknown width type", Width(7, 50, 0), 40, 360, 40, 360, 500},
      {"bearings: do nothing twice", Bearings(3, 77, 3, 88), 41, 59, 41, 59, 200},
      {"bearings: percentage 150 of 41", Bearings(4, 150, 0, 10), 41, 59, 62, 10, 172},
      {"bearings: increase and decrease", Bearings(1, 5, 2, 9), 41, 59, 46, 50, 196},
      {"bearings: an unknown type", Bearings(9, 5, 1, 1), 41, 59, 41, 60, 201},
      {"centre 10 and 31", [] { return std::make_unique<TTransformFeatureMetricsCenterGlyph>(); }, 10, 31, 20, 21,
       141},
      {"centre -5 and 0", [] { return std::make_unique<TTransformFeatureMetricsCenterGlyph>(); }, -5, 0, -2, -3, 95},
      {"left side bearing does nothing",
       [] { return std::make_unique<TTransformFeatureMetricsLeftSideBearing>(); }, 13, 17, 13, 17, 130},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMetricFont f(c.LSB, c.RSB);
    std::unique_ptr<TBaseTransformFeature> step = c.Step();
    f.Run(*step);
    // An advance of 0 around 100 units of ink needs bearings that sum to -100; the table leaves
    // open how they are split.
    if (c.WantLSB != -9999) { EXPECT_EQ(f.Metrics().IntValueLSB(), c.WantLSB); }
    if (c.WantRSB != -9999) { EXPECT_EQ(f.Metrics().IntValueRSB(), c.WantRSB); }
    EXPECT_EQ(f.Metrics().IntValueAW(), c.WantAW);
    // These steps may move the ink but not stretch it.
    EXPECT_DOUBLE_EQ(f.Outline().BoundingBoxInk().Right - f.Outline().BoundingBoxInk().Left, 100);
  }
}

TEST(TransformMetrics, ItalicSlantsAboutHalfTheCapHeight) {
  TMetricFont f;
  // One point at h = 350, one at h + 100.
  TContour& c = f.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(10, 350, true);
  c.AddNewPointDouble(10, 450, true);
  c.AddNewPointDouble(20, 450, true);
  f.Outline().Changed();
  TTransformFeatureEffectsItalic italic;
  f.Run(italic);
  const std::vector<TCoordinatePoint> p = f.Points();
  // Four points of the box come first, then the three added here: p[4] lies at the pivot height
  // and p[5] 100 units above it.
  ASSERT_EQ(p.size(), 7u);
  EXPECT_NEAR(p[4].X, 10, 1e-9);
  EXPECT_NEAR(p[4].Y, 350, 1e-9);
  // The literal pins the default angle without the formula: tan 12 degrees is 0.212557, so 100
  // units up move 21.2557 to the right. The next line checks the same shift more tightly.
  EXPECT_NEAR(p[5].X - 10, 21.2557, 1e-3);
  EXPECT_NEAR(p[5].X - 10, 100 * std::tan(12 * std::numbers::pi / 180), 1e-9);
  EXPECT_NEAR(p[5].Y, 450, 1e-9);
  EXPECT_NEAR(p[0].X, 40 - 350 * std::tan(12 * std::numbers::pi / 180), 1e-9);  // below h: to the left

  // Preserving the bearings puts the ink back between the old bearings.
  TMetricFont g;
  TTransformFeatureEffectsItalic preserving;
  preserving.SetPreserveBearings(true);
  g.Run(preserving);
  // The slanted box is about 121.26 wide instead of 100, so with both bearings kept the advance
  // has to take up the difference.
  EXPECT_EQ(g.Metrics().IntValueLSB(), 40);
  EXPECT_EQ(g.Metrics().IntValueRSB(), 60);
}

TEST(TransformMetrics, ThicknessHollowAndInverse) {
  {
    // Each effect gets its own font, so none works on an outline that another has changed.
    TMetricFont f;
    TTransformFeatureEffectsBold bold;
    bold.SetPreserveBearings(true);
    f.Run(bold);
    const TDoubleRect ink = f.Outline().BoundingBoxInk();
    EXPECT_GT(ink.Right - ink.Left, 100);
    EXPECT_EQ(f.Metrics().IntValueLSB(), 40);
    EXPECT_EQ(f.Metrics().IntValueRSB(), 60);
  }
  {
    TMetricFont f;
    TTransformFeatureEffectsThin thin;
    f.Run(thin);
    const TDoubleRect ink = f.Outline().BoundingBoxInk();
    EXPECT_LT(ink.Right - ink.Left, 100);
  }
  {
    TMetricFont f;
    TTransformFeatureEffectsHollow hollow;
    f.Run(hollow);
    EXPECT_EQ(f.Outline().Elements().OutlineContours().size(), 2u);
  }
  // On an empty layer: one box 4 units wider than the advance, from the
  // clipping descent to the clipping ascent.
  TMetricFont f;
  f.Outline().Elements().ClearPaths();
  f.Outline().Changed();
  // With the paths gone there is no ink to measure bearings from, so the advance is set directly.
  f.Metrics().InitAW(500);
  TTransformFeatureEffectsInverse inverse;
  f.Run(inverse);
  ASSERT_EQ(f.Outline().Elements().OutlineContours().size(), 1u);
  TContour& box = *f.Outline().Elements().OutlineContours()[0];
  EXPECT_EQ(box.BezierCurve(), TBezierCurve::bcQuadraticTTF);
  const double x0 = f.Metrics().HorizontalOffset();
  // The comparison goes index by index, so the order counts too: top left first, then clockwise.
  // With an advance of 500 the box is 504 wide.
  std::vector<TCoordinatePoint> want = {{x0 - 2, 900}, {x0 + 502, 900}, {x0 + 502, -250}, {x0 - 2, -250}};
  const std::vector<TCoordinatePoint> got = f.Points();
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(got[i].X, want[i].X) << i;
    EXPECT_DOUBLE_EQ(got[i].Y, want[i].Y) << i;
    EXPECT_TRUE(box[static_cast<int32_t>(i)]->OnCurve);
  }
}

TEST(TransformMetrics, RandomMovementIsRepeatableWithASeedAndStillAtMaximaOne) {
  const std::vector<TCoordinatePoint> box = TMetricFont().Points();
  // Each run has a new font and a new step, so the result depends on the arguments alone.
  auto run = [](int32_t aMaxH, int32_t aMaxV, uint32_t aSeed, int32_t aMoveType = 0) {
    TMetricFont f;
    TTransformFeatureEffectsRandomMovePoints random;
    random.SetMaxHorizontal(aMaxH);
    random.SetMaxVertical(aMaxV);
    random.SetMoveType(aMoveType);
    random.SetRandomSeed(aSeed);
    f.Run(random);
    return f.Points();
  };
  // Compares exactly, without a tolerance: the same seed must give the very same coordinates.
  auto same = [](const std::vector<TCoordinatePoint>& a, const std::vector<TCoordinatePoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
    return true;
  };
  EXPECT_TRUE(same(run(1, 1, 7), box));
  EXPECT_TRUE(same(run(0, 0, 7), box));
  const std::vector<TCoordinatePoint> moved = run(100, 100, 42);
  EXPECT_FALSE(same(moved, box));
  EXPECT_TRUE(same(run(100, 100, 42), moved));
  EXPECT_FALSE(same(run(100, 100, 43), moved));
  for (size_t i = 0; i < moved.size(); ++i) {
    // The maximum is the whole span of the movement, not the distance to each side: 100 gives
    // shifts from -50 up to, but not including, 50.
    EXPECT_GE(moved[i].X - box[i].X, -50);
    EXPECT_LT(moved[i].X - box[i].X, 50);
  }
  // Only the off-curve points move: the box has none.
  EXPECT_TRUE(same(run(100, 100, 42, 2), box));
}

TEST(TransformMetrics, SummariesAndDefaults) {
  TTransformFeatureMetricsWidth width;
  width.SetWidth(600);
  TTransformFeatureMetricsBearings bearings;
  bearings.SetLeftSideType(4);
  bearings.SetLeftSideValue(150);
  // Type 3 leaves the right bearing alone, so the summary does not mention that side.
  bearings.SetRightSideType(3);
  TTransformFeatureEffectsItalic italic;
  italic.SetUpdateMetrics(true);
  italic.SetPreserveBearings(true);
  TTransformFeatureEffectsBold bold;
  bold.SetUpdateMetrics(true);
  TTransformFeatureEffectsHollow hollow;
  hollow.SetPreserveBearings(true);
  TTransformFeatureEffectsRandomMovePoints random;
  random.SetMoveType(1);
  TTransformFeatureGlyphOverrideRangeByCodepoints range;
  range.SetCharacters("0041-005A");
  TTransformFeatureOtherComments comments;
  // The summary drops the leading spaces, shows CR LF as one space and stops after 40 characters:
  // 37 of the first line, the space and "an".
  comments.SetContent("  First line of a comment, thirty chars\r\nand a second line of twenty  ");
  TTransformFeatureGlyphCompleteComposites complete;
  struct TCase {
    // Held by reference, so the steps must be named variables that outlive the table.
    const TBaseTransformFeature& Step;
    const char* Want;
  } const cases[] = {
      {width, "Width (fixed 600) Both Sides"},
      {bearings, "Bearings LS perc:150"},
      {italic, "Italic 12.00 deg. update and preserve"},
      {bold, "Bold (25, 20) update"},
      {hollow, "Hollow (30, 30) preserve bearings"},
      {random, "Random Point Movement on curve (100, 100)"},
      {range, "Override Range by Codepoints 0041-005A"},
      {comments, "Comments - First line of a comment, thirty chars an"},
      {complete, "Complete Composites - Composite Data"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Step.ToFullString(), c.Want);

  TTransformProgram program;
  program.LoadFromText("<DATA><TransformScript><GlyphCompleteComposites/><EffectsThin/><EffectsItalic/>"
                       "<OtherComments/><GlyphInsertGlyphs/></TransformScript></DATA>",
                       "defaults");
  // Fatal, because the casts below rely on the number and order of the elements and static_cast
  // does not check the type.
  ASSERT_EQ(program.Count(), 5);
  EXPECT_EQ(static_cast<TTransformFeatureGlyphCompleteComposites*>(program.Items(0))->Mechanism(),
            TCompleteCompositesAction::ccCompositeData);
  EXPECT_EQ(program.Items(1)->ToFullString(), "Thin (10, 10)");
  EXPECT_EQ(static_cast<TTransformFeatureEffectsItalic*>(program.Items(2))->Angle(), 12.0);
  EXPECT_EQ(static_cast<TTransformFeatureOtherComments*>(program.Items(3))->Content(),
            TTransformFeatureOtherComments::kDefaultContent);
  EXPECT_TRUE(static_cast<TTransformFeatureGlyphInsertGlyphs*>(program.Items(4))->Ranges());
}

// A step leaves no selection on the glyph, also where compatible masters
// share the default master's.
TEST(TransformMetrics, AStepClearsTheSelectionTheLayersShow) {
  TMetricFont f;
  TFontMaster& bold = f.Font.FontMasters().AddMaster();
  TGlyphLayerMaster& boldLayer = f.Glyph->Layers().ForceMaster(&bold, false);
  TContour& c = boldLayer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 120.0}, {130.0, 120.0}, {130.0, 0.0}})
    c.AddNewPointDouble(x, y, true);
  boldLayer.Outline().Changed();
  // The casts give both layers one pointer type, which the braced list needs.
  for (TBaseGlyphLayer* layer : {static_cast<TBaseGlyphLayer*>(&f.Layer()), static_cast<TBaseGlyphLayer*>(&boldLayer)}) {
    layer->Selection().SelectAllElements();
    layer->OwnSelection().SelectAllElements();
  }
  // Without this the checks below would also pass on a selection that was empty from the start.
  ASSERT_GT(boldLayer.Selection().ElementSelection().Count(), 0);
  TTransformFeatureEffectsItalic italic;
  // The target names the bold master's layer alone, yet the default master's layer must end up
  // without a selection as well.
  italic.Perform(f.Font, f.Index, TSelectionTarget::stActiveLayer, &bold);
  EXPECT_EQ(boldLayer.Selection().ElementSelection().Count(), 0);
  EXPECT_EQ(boldLayer.OwnSelection().ElementSelection().Count(), 0);
  EXPECT_EQ(f.Layer().Selection().ElementSelection().Count(), 0);
}

// Texts with line breaks and the characters the file encodes or escapes
// come back as they were, each line break as CR LF.
TEST(TransformMetrics, TextPropertiesReadBackAsWritten) {
  TTransformProgram program;
  auto names = std::make_unique<TTransformFeatureGlyphInsertGlyphs>();
  // "%xy;" looks like an encoded character. Because the percent sign is itself written as %pc;, it
  // still reads back as plain text.
  names->SetGlyphNames("a&b <c> 5%\r\nd.sc-f.sc\r\n%xy;");
  program.Add(std::move(names));
  auto comments = std::make_unique<TTransformFeatureOtherComments>();
  comments->SetContent("Two \"lines\" & <more>\r\nit's 100% done");
  program.Add(std::move(comments));
  const std::string text = program.SaveToText();
  // Glyph names use sequences that start with a percent sign, with CR as %#xD; and LF left raw;
  // the comment text below uses the usual XML entities and keeps its percent sign.
  EXPECT_NE(text.find("<GlyphNames>a%amp;b %lt;c%gt; 5%pc;%#xD;\nd.sc-f.sc%#xD;\n%pc;xy;</GlyphNames>"),
            std::string::npos)
      << text;
  // The line break stands raw in the text. An XML parser hands CR LF over as a single LF, so
  // reading has to put the CR back for the last check to hold.
  EXPECT_NE(text.find("<Content>Two &quot;lines&quot; &amp; &lt;more&gt;\r\nit&apos;s 100% done</Content>"),
            std::string::npos)
      << text;
  TTransformProgram read;
  read.LoadFromText(text, "texts");
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(static_cast<TTransformFeatureGlyphInsertGlyphs*>(read.Items(0))->GlyphNames(),
            "a&b <c> 5%\r\nd.sc-f.sc\r\n%xy;");
  EXPECT_EQ(static_cast<TTransformFeatureOtherComments*>(read.Items(1))->Content(),
            "Two \"lines\" & <more>\r\nit's 100% done");
}

}  // namespace
}  // namespace vf
