// Drawing paths of outline elements, the painting steps of the direct
// drawing, the bitmap pool and composed glyph names, through a canvas that
// records what it is asked to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline/drawitdirect.h"
#include "outline/outlinebase.h"
#include "testfont.h"

namespace vf {
namespace {

using test::TTestFont;
using test::TTestGlyph;

struct TDrawCall {
  std::string Kind;  // clear, fill, stroke
  TPathData Path;
  TFillRule Rule = TFillRule::frNonZero;
  uint32_t Color = 0;
  float Thickness = 0;
  float Opacity = 1;
};

class TRecordingCanvas : public TCanvas {
public:
  TRecordingCanvas(int32_t aWidth, int32_t aHeight) : fWidth(aWidth), fHeight(aHeight) {}
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  bool BeginScene() override {
    ++Scenes;
    return true;
  }
  void EndScene() override { --Scenes; }
  void Clear(uint32_t aColor) override { Calls.push_back({"clear", {}, TFillRule::frNonZero, aColor}); }
  void FillPath(const TPathData& aPath, TFillRule aRule, uint32_t aColor, float aOpacity) override {
    Calls.push_back({"fill", aPath, aRule, aColor, 0, aOpacity});
  }
  void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity) override {
    Calls.push_back({"stroke", aPath, TFillRule::frNonZero, aColor, aStyle.Thickness, aOpacity});
  }
  void DrawBitmap(const TBitmap&, float, float, float, float, bool) override {}

  int Scenes = 0;
  std::vector<TDrawCall> Calls;

private:
  int32_t fWidth, fHeight;
};

TOutlineDrawOptions PlainOptions() {
  TOutlineDrawOptions o;
  o.FillOutline = true;
  o.DrawLine = false;
  return o;
}

TContour& AddContour(TOutlineBase& aOutline, TBezierCurve aCurve, std::vector<std::tuple<double, double, bool>> aPoints,
                     bool aClosed = true) {
  TContour& c = aOutline.Elements().AddPath(aCurve)->Contour();
  for (auto [x, y, on] : aPoints) c.AddNewPointDouble(x, y, on);
  c.SetClosed(aClosed);
  return c;
}

void Paths(const TOutlineBase& aOutline, TPathData& aClosed, TPathData& aOpen,
           TOpenContourMode aMode = TOpenContourMode::ocmOpen) {
  TOutlineDrawOptions o;
  o.OpenContourMode = aMode;
  aOutline.Elements().AddToPath(aClosed, aOpen, kIdentityCM, o);
}

TEST(DrawingPaths, AllOffCurveQuadraticStartsAtMidpointOfFirstAndLast) {
  TTestFont font;
  TTestGlyph* g = font.Add("o");
  AddContour(*g->fOutline, TBezierCurve::bcQuadraticTTF, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
  TPathData closed, open;
  Paths(*g->fOutline, closed, open);
  EXPECT_TRUE(open.IsEmpty());
  using V = TPathVerb;
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvQuadTo, V::pvQuadTo, V::pvQuadTo, V::pvQuadTo, V::pvClose}));
  const std::vector<TPathPoint>& p = closed.Points();
  EXPECT_EQ(p.front(), (TPathPoint{50, 0}));  // midpoint of first and last
  // Walking backwards: control (100,0), then (100,100) ... back to the start.
  EXPECT_EQ(p[1], (TPathPoint{100, 0}));
  EXPECT_EQ(p[2], (TPathPoint{100, 50}));
  EXPECT_EQ(p.back(), (TPathPoint{50, 0}));
}

TEST(DrawingPaths, QuadraticOnCurveEndsAreConsumed) {
  TTestFont font;
  TTestGlyph* g = font.Add("d");
  // Last point on-curve: the walk starts there and runs from the point before it.
  AddContour(*g->fOutline, TBezierCurve::bcQuadraticTTF, {{0, 0, true}, {50, 100, false}, {100, 0, true}});
  TPathData closed, open;
  Paths(*g->fOutline, closed, open);
  using V = TPathVerb;
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvQuadTo, V::pvClose}));
  EXPECT_EQ(closed.Points(), (std::vector<TPathPoint>{{100, 0}, {50, 100}, {0, 0}}));
}

TEST(DrawingPaths, CubicOnOffOffDrawsOneCurveBackToTheStart) {
  TTestFont font;
  TTestGlyph* g = font.Add("c");
  AddContour(*g->fOutline, TBezierCurve::bcCubicCFF, {{0, 0, true}, {0, 100, false}, {100, 100, false}});
  TPathData closed, open;
  Paths(*g->fOutline, closed, open);
  using V = TPathVerb;
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvCubicTo, V::pvClose}));
  EXPECT_EQ(closed.Points(), (std::vector<TPathPoint>{{0, 0}, {0, 100}, {100, 100}, {0, 0}}));
}

TEST(DrawingPaths, OpenContoursGoToTheOpenPathUnlessClosedByTheMode) {
  struct TCase {
    TOpenContourMode Mode;
    bool InOpen;
  };
  for (const TCase& c : {TCase{TOpenContourMode::ocmOpen, true}, TCase{TOpenContourMode::ocmExclude, true},
                         TCase{TOpenContourMode::ocmClose, false}}) {
    TTestFont font;
    TTestGlyph* g = font.Add("l");
    AddContour(*g->fOutline, TBezierCurve::bcCubicCFF, {{0, 0, true}, {10, 10, true}}, false);
    TPathData closed, open;
    Paths(*g->fOutline, closed, open, c.Mode);
    const TPathData& used = c.InOpen ? open : closed;
    EXPECT_TRUE((c.InOpen ? closed : open).IsEmpty());
    ASSERT_FALSE(used.IsEmpty());
    EXPECT_EQ(used.Verbs().back() == TPathVerb::pvClose, !c.InOpen);
  }
}

TEST(DrawingPaths, ComponentIsPlacedByItsMatrixAndReversedOnRequest) {
  TTestFont font;
  TTestGlyph* base = font.Add("base");
  test::Square(*base->fOutline, 0, 0, 10);
  TTestGlyph* composite = font.Add("composite");
  TCompositeMember& m = test::AddMember(*composite->fOutline, base, 100, 5);
  TPathData closed, open;
  Paths(*composite->fOutline, closed, open);
  TPathData direct, unused;
  Paths(*base->fOutline, direct, unused);
  ASSERT_EQ(closed.Points().size(), direct.Points().size());
  for (size_t i = 0; i < direct.Points().size(); ++i)
    EXPECT_EQ(closed.Points()[i], (TPathPoint{direct.Points()[i].X + 100, direct.Points()[i].Y + 5}));

  m.OppositeDirection = true;
  TPathData reversed;
  Paths(*composite->fOutline, reversed, open);
  EXPECT_NE(reversed.Points(), closed.Points());
  EXPECT_EQ(reversed.Points().size(), closed.Points().size());
}

TEST(DrawingTransform, FontUnitsMapToCanvasPixelsWithYDownwards) {
  TOutlinePositionScaleTransformData t;
  t.Origin = {10, 200};
  t.Scale = 0.5;
  const TPointF p = TransMatrixToPointF({100, 40}, t.Matrix());
  EXPECT_FLOAT_EQ(p.X, 60);
  EXPECT_FLOAT_EQ(p.Y, 180);
}

TEST(DirectDrawing, PenWidthFollowsTheScaleAndIsAtLeastOnePixel) {
  struct TCase {
    double Scale;
    float Pen;
    float Expected;
  };
  for (const TCase& c : {TCase{0.1, 2, 1}, TCase{0.5, 2, 2}, TCase{0.2, 5, 4}, TCase{1, 0.5f, 1}}) {
    TTestFont font;
    TTestGlyph* g = font.Add("a");
    test::Square(*g->fOutline, 0, 0, 100);
    TRecordingCanvas canvas(50, 50);
    TOutlineDrawOptions o;
    o.FillOutline = false;
    o.DrawLine = true;
    o.PenWidth = c.Pen;
    TOutlinePositionScaleTransformData t;
    t.Scale = c.Scale;
    g->fOutline->DrawOnBitmap(canvas, o, t);
    ASSERT_EQ(canvas.Calls.size(), 1u) << c.Scale;
    EXPECT_EQ(canvas.Calls[0].Kind, "stroke");
    EXPECT_FLOAT_EQ(canvas.Calls[0].Thickness, c.Expected) << c.Scale;
    EXPECT_EQ(canvas.Scenes, 0);
  }
}

TEST(DirectDrawing, FillRuleFollowsTheOutlineMode) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 100);
  for (auto [mode, rule] : {std::pair{TGlyphOutlineMode::gomFMX_Winding, TFillRule::frNonZero},
                            std::pair{TGlyphOutlineMode::gomFMX_Alternate, TFillRule::frEvenOdd}}) {
    TRecordingCanvas canvas(50, 50);
    TOutlineDrawOptions o = PlainOptions();
    o.GlyphOutlineMode = mode;
    g->fOutline->DrawOnBitmap(canvas, o, {});
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Rule, rule);
    EXPECT_EQ(canvas.Calls[0].Color, o.FillColor);
  }
  // Open-contour mode strokes the filled shapes instead.
  TRecordingCanvas canvas(50, 50);
  TOutlineDrawOptions o = PlainOptions();
  o.GlyphOutlineMode = TGlyphOutlineMode::gomFMX_OpenContours;
  o.StrokeWidth = 3;
  g->fOutline->DrawOnBitmap(canvas, o, {});
  ASSERT_FALSE(canvas.Calls.empty());
  EXPECT_EQ(canvas.Calls[0].Kind, "stroke");
  EXPECT_FLOAT_EQ(canvas.Calls[0].Thickness, 3);
}

TEST(DirectDrawing, UninitializedModeRaisesAndEmptyCanvasDrawsNothing) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 100);
  TRecordingCanvas canvas(10, 10);
  TOutlineDrawOptions o = PlainOptions();
  o.GlyphOutlineMode = TGlyphOutlineMode::gomNotInitialized;
  try {
    g->fOutline->DrawOnBitmap(canvas, o, {});
    FAIL() << "no exception";
  } catch (const EDirectDrawingError& e) {
    EXPECT_STREQ(e.what(), "Invalid GlyphOutlineMode");
  }
  TRecordingCanvas empty(0, 10);
  g->fOutline->DrawOnBitmap(empty, PlainOptions(), {});
  EXPECT_TRUE(empty.Calls.empty());
}

// The rectangle a fill call covers, as (left, right) of its points.
std::pair<float, float> XRange(const TDrawCall& aCall) {
  float lo = 1e9f, hi = -1e9f;
  for (const TPathPoint& p : aCall.Path.Points()) {
    lo = std::min(lo, p.X);
    hi = std::max(hi, p.X);
  }
  return {lo, hi};
}

TEST(DirectDrawing, TagColoursTintTheirHalves) {
  struct TCase {
    bool IncludeLayerTag;
    TAlphaColor Glyph, Layer;
    std::vector<std::pair<float, float>> Fills;
  };
  const std::vector<TCase> cases = {
      {true, 0, 0xFF00FF00, {{50, 100}}},                         // only the layer tag: the right half
      {true, 0xFFFF0000, 0xFF00FF00, {{0, 50}, {50, 100}}},       // both halves
      {false, 0xFFFF0000, 0xFF00FF00, {{0, 100}}},                // glyph tag over the whole canvas
      {false, 0, 0xFF00FF00, {}},                                 // the layer tag alone needs the option
  };
  for (const TCase& c : cases) {
    TRecordingCanvas canvas(100, 40);
    TOutlineDrawOptions o = PlainOptions();
    o.FillOutline = false;
    o.IncludeLayerTag = c.IncludeLayerTag;
    o.GlyphTagColor = c.Glyph;
    o.LayerTagColor = c.Layer;
    DrawBackgroundAndMetrics(canvas, {}, o);
    std::vector<std::pair<float, float>> fills;
    for (const TDrawCall& call : canvas.Calls) fills.push_back(XRange(call));
    EXPECT_EQ(fills, c.Fills);
  }
}

TEST(DirectDrawing, MetricsWithoutAdvanceTintTheCanvasAndOutlineTheLeftArea) {
  TRecordingCanvas canvas(100, 100);
  TOutlineDrawOptions o = PlainOptions();
  o.ShowMetrics = true;
  o.AdvanceWidth = 0;
  o.LineColor = 0xFF112233;
  TOutlinePositionScaleTransformData t;
  t.Origin = {20, 80};
  DrawBackgroundAndMetrics(canvas, t, o);
  ASSERT_EQ(canvas.Calls.size(), 3u);
  EXPECT_EQ(canvas.Calls[0].Kind, "fill");
  EXPECT_FLOAT_EQ(canvas.Calls[0].Opacity, 0.04f);
  EXPECT_EQ(XRange(canvas.Calls[0]), (std::pair<float, float>{0, 100}));
  EXPECT_EQ(canvas.Calls[1].Kind, "stroke");  // the left area up to the origin
  EXPECT_EQ(XRange(canvas.Calls[1]).second, 20);
  EXPECT_EQ(canvas.Calls[2].Kind, "stroke");  // the baseline
  EXPECT_EQ(canvas.Calls[2].Path.Points()[0].Y, 80);

  // With an advance: both sides shaded in the darkened background, and a slant leans them.
  TRecordingCanvas shaded(100, 100);
  o.AdvanceWidth = 50;
  o.BackgroundColor = 0xFF808080;
  o.SlantAngle = -45;
  DrawBackgroundAndMetrics(shaded, t, o);
  ASSERT_EQ(shaded.Calls.size(), 2u);
  EXPECT_EQ(shaded.Calls[0].Color, 0xFF626262u);
  EXPECT_FLOAT_EQ(shaded.Calls[0].Opacity, 0.4f);
  // The top right corner of the left area (y = 0, 80 pixels above the baseline) lies 80 to the right.
  EXPECT_EQ(shaded.Calls[0].Path.Points()[1], (TPathPoint{100, 0}));
}

TEST(DirectDrawing, UnderlineAndNodes) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  AddContour(*g->fOutline, TBezierCurve::bcQuadraticTTF, {{0, 0, true}, {50, 100, false}, {100, 0, true}});
  TRecordingCanvas canvas(200, 200);
  TOutlineDrawOptions o = PlainOptions();
  o.FillOutline = false;
  o.ShowUnderline = true;
  o.UnderlinePosition = -10;
  o.UnderlineThickness = 20;
  o.AdvanceWidth = 100;
  o.ShowNodes = true;
  o.NodeColor = 0xFF0000FF;
  TOutlinePositionScaleTransformData t;
  t.Origin = {0, 100};
  g->fOutline->DrawOnBitmap(canvas, o, t);
  ASSERT_EQ(canvas.Calls.size(), 2u);
  const std::vector<TPathPoint>& bar = canvas.Calls[0].Path.Points();
  EXPECT_EQ(bar[0], (TPathPoint{0, 110}));
  EXPECT_EQ(bar[2], (TPathPoint{100, 130}));
  EXPECT_EQ(canvas.Calls[1].Color, 0xFF0000FFu);
  // Three ellipses of six verbs each.
  EXPECT_EQ(canvas.Calls[1].Path.Verbs().size(), 18u);
}

TEST(DirectDrawing, SelectedElementsSkipIndexesOutsideTheList) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 10);
  test::Square(*g->fOutline, 20, 0, 10);
  test::TIndexes selection;
  selection.fItems = {1, 7, -1};
  TRecordingCanvas canvas(50, 50);
  DrawSelectedElements(canvas, g->fOutline->Elements(), selection, {}, PlainOptions());
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(XRange(canvas.Calls[0]), (std::pair<float, float>{20, 30}));
}

TEST(BitmapPool, ReusesBySizeAndKeepsFewIdleBitmaps) {
  TBitmapPool pool;
  std::vector<TBitmap*> locked;
  for (int i = 0; i < 5; ++i) locked.push_back(pool.LockBitmapBySize(8, 8));
  EXPECT_EQ(pool.Count(), 5);
  for (TBitmap* b : locked) pool.UnlockBitmap(b);
  EXPECT_EQ(pool.AvailableCount(), 5);
  // Another size: the pool is trimmed to three idle bitmaps, then one is made.
  TBitmap* other = pool.LockBitmapBySize(16, 4);
  EXPECT_EQ(pool.Count(), 4);
  EXPECT_EQ(other->Width(), 16);
  pool.UnlockBitmap(other);
  // An exact size comes back as the same bitmap.
  TBitmap* again = pool.LockBitmapBySize(16, 4);
  EXPECT_EQ(again, other);
  // With the pool full, an idle bitmap of another size is resized rather than a new one made.
  TBitmap* resized = pool.LockBitmapBySize(3, 3);
  EXPECT_EQ(pool.Count(), 4);
  EXPECT_EQ(resized->Width(), 3);
  // A bitmap from elsewhere is ignored.
  TBitmap foreign(3, 3);
  pool.UnlockBitmap(&foreign);
  EXPECT_EQ(pool.AvailableCount(), 2);
  EXPECT_THROW(pool.LockBitmapBySize(-1, 5), std::invalid_argument);
}

TEST(BitmapPool, PixelCopyTakesTheSourceSize) {
  TBitmap source(3, 2), target;
  source.Fill(0xFF102030);
  EXPECT_TRUE(CopyBitmapPixels(source, target, true));
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.Pixel(2, 1), 0xFF102030u);
  TBitmap empty;
  EXPECT_FALSE(CopyBitmapPixels(empty, target, true));
  EXPECT_EQ(target.Width(), 3);
}

class TNamingFont : public TTestFont {
public:
  std::string ComposedGlyphName(const std::vector<std::string>& aNames) const override {
    std::string result;
    for (const std::string& n : aNames) {
      if (n == "refused") return {};
      result += (result.empty() ? "" : "_") + n;
    }
    return result;
  }
};

TEST(GenerateGlyphName, ComposesTheComponentNames) {
  TNamingFont font;
  TTestGlyph* f = font.Add("f");
  TTestGlyph* i = font.Add("i");
  TTestGlyph* refused = font.Add("refused");
  TTestGlyph* lig = font.Add("lig");
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "");
  test::Square(*lig->fOutline, 0, 0, 10);
  test::AddMember(*lig->fOutline, f);
  test::AddMember(*lig->fOutline, i, 300);
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "f_i");
  test::AddMember(*lig->fOutline, refused, 600);
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "");
}

}  // namespace
}  // namespace vf
