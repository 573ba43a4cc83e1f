// Drawing paths of outline elements, the painting steps of the direct
// drawing, the bitmap pool and composed glyph names, through a canvas that
// records what it is asked to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "testfont.h"
#include "testlayers.h"

namespace vf {
namespace {

using test::TTestFont;
using test::TTestGlyph;

// One canvas call as the recorder saw it. The recorder fills it by position in braces, so the
// order of the fields matters; a call that lacks a trailing value, such as a clear, keeps the
// defaults.
struct TDrawCall {
  std::string Kind;  // clear, fill, stroke
  TPathData Path;
  TFillRule Rule = TFillRule::frNonZero;
  uint32_t Color = 0;
  // Set by strokes only; a clear or a fill leaves it at 0.
  float Thickness = 0;
  float Opacity = 1;
};

// Paints nothing and appends each clear, fill and stroke to Calls in the order they arrive, so a
// test can check sequence as well as content. DrawBitmap leaves no record, so the size of Calls
// doesn't count bitmaps.
class TRecordingCanvas : public TCanvas {
public:
  TRecordingCanvas(int32_t aWidth, int32_t aHeight) : fWidth(aWidth), fHeight(aHeight) {}
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  // Reports success, so drawing code that checks the result goes on to paint.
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

  // Scenes begun minus scenes ended: 0 after a drawing means that the two were balanced.
  int Scenes = 0;
  std::vector<TDrawCall> Calls;

private:
  int32_t fWidth, fHeight;
};

// Fill without a line, so that one shape gives one call and the tests can count calls exactly.
// What a test wants beyond that it switches on itself.
TOutlineDrawOptions PlainOptions() {
  TOutlineDrawOptions o;
  o.FillOutline = true;
  o.DrawLine = false;
  return o;
}

// Points are given as x, y and whether they lie on the curve, in contour order. The result refers
// to the contour inside the outline, so later changes through it change the outline.
TContour& AddContour(TOutlineBase& aOutline, TBezierCurve aCurve, std::vector<std::tuple<double, double, bool>> aPoints,
                     bool aClosed = true) {
  TContour& c = aOutline.Elements().AddPath(aCurve)->Contour();
  for (auto [x, y, on] : aPoints) c.AddNewPointDouble(x, y, on);
  c.SetClosed(aClosed);
  return c;
}

// Collects the outline under the identity matrix, so the points come back in font units with Y
// upwards, free of the flip that the canvas transform brings. Only the open contour mode differs
// from the default options.
void Paths(const TOutlineBase& aOutline, TPathData& aClosed, TPathData& aOpen,
           TOpenContourMode aMode = TOpenContourMode::ocmOpen) {
  TOutlineDrawOptions o;
  o.OpenContourMode = aMode;
  aOutline.Elements().AddToPath(aClosed, aOpen, kIdentityCM, o);
}

TEST(DrawingPaths, AllOffCurveQuadraticStartsAtMidpointOfFirstAndLast) {
  TTestFont font;
  TTestGlyph* g = font.Add("o");
  // No point lies on the curve, so each end point has to be made up as the midpoint of two
  // neighbouring controls. Four controls give four curves.
  AddContour(*g->fOutline, TBezierCurve::bcQuadraticTTF, {{0, 0, false}, {0, 100, false}, {100, 100, false}, {100, 0, false}});
  TPathData closed, open;
  Paths(*g->fOutline, closed, open);
  EXPECT_TRUE(open.IsEmpty());
  using V = TPathVerb;
  // One move and four curves of two points each make nine points in the path.
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvQuadTo, V::pvQuadTo, V::pvQuadTo, V::pvQuadTo, V::pvClose}));
  const std::vector<TPathPoint>& p = closed.Points();
  EXPECT_EQ(p.front(), (TPathPoint{50, 0}));  // midpoint of first and last
  // Walking backwards: control (100,0), then (100,100) ... back to the start.
  EXPECT_EQ(p[1], (TPathPoint{100, 0}));
  // The midpoint of (100,0) and (100,100), the controls on either side of it.
  EXPECT_EQ(p[2], (TPathPoint{100, 50}));
  // The last curve, with control (0,0), ends where the path started, so the closing verb adds no
  // visible edge.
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
  // No line verb: the bottom edge from (0,0) back to (100,0) is left to the closing verb.
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvQuadTo, V::pvClose}));
  // The stored order is turned round: the last point is the move, the middle one the control and
  // the first one the end of the curve.
  EXPECT_EQ(closed.Points(), (std::vector<TPathPoint>{{100, 0}, {50, 100}, {0, 0}}));
}

TEST(DrawingPaths, CubicOnOffOffDrawsOneCurveBackToTheStart) {
  TTestFont font;
  TTestGlyph* g = font.Add("c");
  // One on-curve point and two controls: the curve needs a fourth point, which is found by
  // wrapping round to the first.
  AddContour(*g->fOutline, TBezierCurve::bcCubicCFF, {{0, 0, true}, {0, 100, false}, {100, 100, false}});
  TPathData closed, open;
  Paths(*g->fOutline, closed, open);
  using V = TPathVerb;
  EXPECT_EQ(closed.Verbs(), (std::vector<V>{V::pvMoveTo, V::pvCubicTo, V::pvClose}));
  // Unlike the quadratic walk this one runs forwards, so the controls keep their stored order.
  // (0,0) appears twice, as the move and as the end of the curve.
  EXPECT_EQ(closed.Points(), (std::vector<TPathPoint>{{0, 0}, {0, 100}, {100, 100}, {0, 0}}));
}

// ocmExclude still delivers the contour in the open path, so leaving it out of the picture is up
// to whoever draws that path. ocmClose is the one mode here that moves it to the closed path.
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
    // The other path has to stay empty, or the contour would be drawn twice.
    EXPECT_TRUE((c.InOpen ? closed : open).IsEmpty());
    ASSERT_FALSE(used.IsEmpty());
    // Equality of two conditions: the closing verb must be there for ocmClose and must be missing
    // for the other two modes.
    EXPECT_EQ(used.Verbs().back() == TPathVerb::pvClose, !c.InOpen);
  }
}

TEST(DrawingPaths, ComponentIsPlacedByItsMatrixAndReversedOnRequest) {
  TTestFont font;
  TTestGlyph* base = font.Add("base");
  test::Square(*base->fOutline, 0, 0, 10);
  TTestGlyph* composite = font.Add("composite");
  // The member is held by reference because its direction is switched further down, after the
  // first drawing.
  TCompositeMember& m = test::AddMember(*composite->fOutline, base, 100, 5);
  TPathData closed, open;
  Paths(*composite->fOutline, closed, open);
  TPathData direct, unused;
  // The base glyph drawn by itself is the reference. Comparing point by point with the offset
  // (100, 5) also checks that placing a component keeps the order of its points.
  Paths(*base->fOutline, direct, unused);
  ASSERT_EQ(closed.Points().size(), direct.Points().size());
  for (size_t i = 0; i < direct.Points().size(); ++i)
    EXPECT_EQ(closed.Points()[i], (TPathPoint{direct.Points()[i].X + 100, direct.Points()[i].Y + 5}));

  // Set between two drawings of the same outline: the second one must pick it up and not repeat
  // the path of the first.
  m.OppositeDirection = true;
  TPathData reversed;
  Paths(*composite->fOutline, reversed, open);
  // Reversing changes the order of the points but neither adds nor drops one.
  EXPECT_NE(reversed.Points(), closed.Points());
  EXPECT_EQ(reversed.Points().size(), closed.Points().size());
}

TEST(DrawingTransform, FontUnitsMapToCanvasPixelsWithYDownwards) {
  TOutlinePositionScaleTransformData t;
  t.Origin = {10, 200};
  t.Scale = 0.5;
  // x = 10 + 100 * 0.5 = 60 and y = 200 - 40 * 0.5 = 180: the origin is where the baseline starts
  // on the canvas, and heights are subtracted from it.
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
  // The rows agree with pen * min(1, 4 * scale), raised to at least 1: 2 * 0.4 = 0.8 becomes 1, at
  // scale 0.5 the pen keeps its 2, 5 * 0.8 gives 4, and a pen of 0.5 at full scale becomes 1.
  for (const TCase& c : {TCase{0.1, 2, 1}, TCase{0.5, 2, 2}, TCase{0.2, 5, 4}, TCase{1, 0.5f, 1}}) {
    TTestFont font;
    TTestGlyph* g = font.Add("a");
    test::Square(*g->fOutline, 0, 0, 100);
    TRecordingCanvas canvas(50, 50);
    TOutlineDrawOptions o;
    // With the fill off and the line on, the stroke is the only call left to look at.
    o.FillOutline = false;
    o.DrawLine = true;
    o.PenWidth = c.Pen;
    TOutlinePositionScaleTransformData t;
    t.Scale = c.Scale;
    g->fOutline->DrawOnBitmap(canvas, o, t);
    ASSERT_EQ(canvas.Calls.size(), 1u) << c.Scale;
    EXPECT_EQ(canvas.Calls[0].Kind, "stroke");
    EXPECT_FLOAT_EQ(canvas.Calls[0].Thickness, c.Expected) << c.Scale;
    // The scene opened for the drawing has been ended again.
    EXPECT_EQ(canvas.Scenes, 0);
  }
}

TEST(DirectDrawing, FillRuleFollowsTheOutlineMode) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 100);
  // The same square is drawn under both modes, so the rule passed to the canvas is all that can
  // differ.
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
  // This mode takes its thickness from StrokeWidth, not from the PenWidth of the outline line. The
  // default transform leaves the 3 as it is.
  o.StrokeWidth = 3;
  g->fOutline->DrawOnBitmap(canvas, o, {});
  ASSERT_FALSE(canvas.Calls.empty());
  EXPECT_EQ(canvas.Calls[0].Kind, "stroke");
  EXPECT_FLOAT_EQ(canvas.Calls[0].Thickness, 3);
}

// The mode is checked when drawing, not when the options are filled in. The exception is caught by
// hand because its text is compared too.
TEST(DirectDrawing, UninitializedModeRaisesAndEmptyCanvasDrawsNothing) {
  TTestFont font;
  TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 100);
  TRecordingCanvas canvas(10, 10);
  TOutlineDrawOptions o = PlainOptions();
  o.GlyphOutlineMode = TGlyphOutlineMode::gomNotInitialized;
  try {
    g->fOutline->DrawOnBitmap(canvas, o, {});
    // Reached only if the drawing returned normally; an exception of another type would pass the
    // handler below and fail the test as well.
    FAIL() << "no exception";
  } catch (const EDirectDrawingError& e) {
    EXPECT_STREQ(e.what(), "Invalid GlyphOutlineMode");
  }
  // One side of zero is enough to make a canvas empty, even with a height of 10.
  TRecordingCanvas empty(0, 10);
  g->fOutline->DrawOnBitmap(empty, PlainOptions(), {});
  EXPECT_TRUE(empty.Calls.empty());
  // A canvas that draws no SVG reports the colour glyph as not drawn.
  EXPECT_FALSE(DrawSvgColorGlyph(canvas, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 1000, {}, PlainOptions()));
}

// The rectangle a fill call covers, as (left, right) of its points.
std::pair<float, float> XRange(const TDrawCall& aCall) {
  // Starts from limits beyond any canvas coordinate used here, so the first point replaces both. A
  // path without points gives (1e9, -1e9), which matches no expected range.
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
    // Expected ranges in drawing order, the left half before the right one.
    std::vector<std::pair<float, float>> Fills;
  };
  // A tag colour of 0 means no tag. The halves meet at x = 50 on the canvas of 100, and the glyph
  // tag keeps to the left one only when the layer tag is included.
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
    // Calls are taken whatever their kind, so a stray clear or stroke shows up as a range too
    // many.
    for (const TDrawCall& call : canvas.Calls) fills.push_back(XRange(call));
    EXPECT_EQ(fills, c.Fills);
  }
}

TEST(DirectDrawing, MetricsWithoutAdvanceTintTheCanvasAndOutlineTheLeftArea) {
  TRecordingCanvas canvas(100, 100);
  TOutlineDrawOptions o = PlainOptions();
  o.ShowMetrics = true;
  // Without an advance there is no right edge to shade up to, which selects the branch with a tint
  // over the whole canvas and strokes for the left area and the baseline.
  o.AdvanceWidth = 0;
  o.LineColor = 0xFF112233;
  TOutlinePositionScaleTransformData t;
  t.Origin = {20, 80};
  DrawBackgroundAndMetrics(canvas, t, o);
  ASSERT_EQ(canvas.Calls.size(), 3u);
  EXPECT_EQ(canvas.Calls[0].Kind, "fill");
  // A faint tint, unlike the 0.4 used for the side areas further down.
  EXPECT_FLOAT_EQ(canvas.Calls[0].Opacity, 0.04f);
  EXPECT_EQ(XRange(canvas.Calls[0]), (std::pair<float, float>{0, 100}));
  EXPECT_EQ(canvas.Calls[1].Kind, "stroke");  // the left area up to the origin
  EXPECT_EQ(XRange(canvas.Calls[1]).second, 20);
  EXPECT_EQ(canvas.Calls[2].Kind, "stroke");  // the baseline
  EXPECT_EQ(canvas.Calls[2].Path.Points()[0].Y, 80);

  // With an advance: both sides shaded in the darkened background, and a slant leans them.
  TRecordingCanvas shaded(100, 100);
  // The options and the transform carry over from the first half, so the metrics are still on and
  // the origin is still (20, 80).
  o.AdvanceWidth = 50;
  o.BackgroundColor = 0xFF808080;
  // A negative angle leans to the right. At 45 degrees a point moves one pixel sideways per pixel
  // of height, so the edge at x = 20 reaches 20 + 80 = 100 at the top.
  o.SlantAngle = -45;
  DrawBackgroundAndMetrics(shaded, t, o);
  ASSERT_EQ(shaded.Calls.size(), 2u);
  // Each colour channel goes from 0x80 to 0x62, that is from 128 to 98, while the alpha stays at
  // 0xFF.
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
  // The position is the top edge of the bar, measured upwards from the baseline: y = 100 + 10 =
  // 110. The thickness extends it downwards to 130, and the advance sets its right end at x = 100.
  o.UnderlinePosition = -10;
  o.UnderlineThickness = 20;
  o.AdvanceWidth = 100;
  o.ShowNodes = true;
  o.NodeColor = 0xFF0000FF;
  TOutlinePositionScaleTransformData t;
  t.Origin = {0, 100};
  g->fOutline->DrawOnBitmap(canvas, o, t);
  // The underline comes first and the nodes after it. All nodes share one path and one fill call,
  // the off-curve point included.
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
  // Of two elements only index 1 exists here; 7 lies past the end and -1 before the start. Neither
  // may raise or stop the drawing of the valid one.
  selection.fItems = {1, 7, -1};
  TRecordingCanvas canvas(50, 50);
  DrawSelectedElements(canvas, g->fOutline->Elements(), selection, {}, PlainOptions());
  ASSERT_EQ(canvas.Calls.size(), 1u);
  // Elements 0 and 1 cover 0 to 10 and 20 to 30, so the range tells which of them was drawn.
  EXPECT_EQ(XRange(canvas.Calls[0]), (std::pair<float, float>{20, 30}));
}

TEST(BitmapPool, ReusesBySizeAndKeepsFewIdleBitmaps) {
  TBitmapPool pool;
  // Borrowed pointers: the pool goes on owning the bitmaps, so nothing here deletes them.
  std::vector<TBitmap*> locked;
  // None is given back in between, so the pool cannot reuse one and has to make five.
  for (int i = 0; i < 5; ++i) locked.push_back(pool.LockBitmapBySize(8, 8));
  EXPECT_EQ(pool.Count(), 5);
  for (TBitmap* b : locked) pool.UnlockBitmap(b);
  // Giving bitmaps back does not trim the pool; that waits until a lock finds no bitmap of the
  // right size.
  EXPECT_EQ(pool.AvailableCount(), 5);
  // Another size: the pool is trimmed to three idle bitmaps, then one is made.
  TBitmap* other = pool.LockBitmapBySize(16, 4);
  // Three idle bitmaps kept and one made for 16 by 4.
  EXPECT_EQ(pool.Count(), 4);
  EXPECT_EQ(other->Width(), 16);
  // Must be idle again, or the exact match below could not find it.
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
  // Four bitmaps in all, two of them locked as again and resized, leave two idle. A third would
  // mean that the foreign one had been taken in.
  EXPECT_EQ(pool.AvailableCount(), 2);
  EXPECT_THROW(pool.LockBitmapBySize(-1, 5), std::invalid_argument);
}

TEST(BitmapPool, PixelCopyTakesTheSourceSize) {
  TBitmap source(3, 2), target;
  source.Fill(0xFF102030);
  EXPECT_TRUE(CopyBitmapPixels(source, target, true));
  EXPECT_EQ(target.Width(), 3);
  // The last pixel of a 3 by 2 bitmap, so the copy reached the end of the last row.
  EXPECT_EQ(target.Pixel(2, 1), 0xFF102030u);
  TBitmap empty;
  // An empty source is refused, and the target keeps both its size and its earlier content.
  EXPECT_FALSE(CopyBitmapPixels(empty, target, true));
  EXPECT_EQ(target.Width(), 3);
}

// Joins the names with underscores but gives an empty name as soon as one of them is "refused",
// which lets the test see how a failed composition is passed on.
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
  // Nothing in the glyph yet, so there is nothing to compose.
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "");
  // A plain path adds no name: the result below comes from the two components alone, in element
  // order.
  test::Square(*lig->fOutline, 0, 0, 10);
  test::AddMember(*lig->fOutline, f);
  test::AddMember(*lig->fOutline, i, 300);
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "f_i");
  test::AddMember(*lig->fOutline, refused, 600);
  // One refused component empties the whole name; there is no partial "f_i".
  EXPECT_EQ(lig->fOutline->Elements().GenerateGlyphName(), "");
}

// A run of one segment whose glyphs all draw the same layer (or none).
class TFakeRun : public TDrawGlyphRun {
public:
  bool Underline() const override { return fUnderline; }
  bool StrikeThrough() const override { return false; }
  int32_t SegmentCount() const override { return 1; }
  const TBaseLayer* SegmentLayer(int32_t) const override { return nullptr; }
  // The -100 places the underline: at the scale of 0.1 used below, its top edge lies 10 pixels
  // under the baseline.
  TDrawRunSegmentMetrics SegmentMetrics(int32_t) const override { return {50, -100, 0, 0}; }
  int32_t GlyphCount(int32_t) const override { return static_cast<int32_t>(fGlyphs.size()); }
  // The index is not checked, so it has to stay below GlyphCount.
  TDrawRunGlyph Glyph(int32_t, int32_t aIndex) const override { return fGlyphs[aIndex]; }

  bool fUnderline = false;
  std::vector<TDrawRunGlyph> fGlyphs;
};

// Canvases made by CreateCanvas record into one shared list while the guard lives.
class TRecordingFactory {
public:
  TRecordingFactory() {
    // The installed function keeps a pointer to this object, so the guard has to stay where it was
    // built and outlive the drawing calls that create canvases.
    SetCanvasFactory([this](TBitmap& aBitmap) {
      auto canvas = std::make_unique<TForwardingCanvas>(aBitmap, fCalls);
      return std::unique_ptr<TCanvas>(std::move(canvas));
    });
  }
  // Takes the function out again before the object it points to goes away; later tests then don't
  // record into a dead list.
  ~TRecordingFactory() { SetCanvasFactory(nullptr); }
  // Outlives the canvases, which the drawing code destroys before the test can look at them.
  std::vector<TDrawCall> fCalls;

private:
  class TForwardingCanvas : public TRecordingCanvas {
  public:
    // Takes its size from the bitmap, so code that asks for the canvas size gets the real one.
    TForwardingCanvas(TBitmap& aBitmap, std::vector<TDrawCall>& aTarget)
        : TRecordingCanvas(aBitmap.Width(), aBitmap.Height()), fTarget(aTarget) {}
    // The calls reach the shared list only here. The recorded calls belong to the base class and
    // still exist while this body runs.
    ~TForwardingCanvas() override { fTarget.insert(fTarget.end(), Calls.begin(), Calls.end()); }

  private:
    std::vector<TDrawCall>& fTarget;
  };
};

TEST(GlyphRun, GlyphsAreColouredByHighlightAndMarkAndBackgroundIsDrawnOnce) {
  test::TLayerFont font;
  test::TLayerTestGlyph* glyph = font.Add("a");
  TGlyphLayerMaster& layer = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster());
  test::Square(layer.Outline(), 0, 0, 100);
  // Positionings are only told apart by their addresses here.
  const char tokens[4] = {};
  // Turns one byte of the array into a distinct address. It is compared and not dereferenced, as
  // no positioning object lies there.
  auto id = [&](int k) { return reinterpret_cast<const TGlyphPositioning*>(&tokens[k]); };
  TFakeRun run;
  // Per glyph: its identity, an advance, whether it is a mark, its draw position, its layer and
  // whether it is a line break.
  run.fGlyphs = {{id(0), 500, false, {0, 50}, &layer, false},
                 {id(1), 500, true, {10, 50}, &layer, false},
                 {id(2), 500, false, {20, 50}, &layer, true},  // a line break draws nothing
                 {id(3), 500, false, {30, 50}, &layer, false}};
  // Highlighting goes by identity, so only the fourth glyph is affected although all share one
  // layer.
  const TGlyphPositioningList highlight = {id(3)};
  TGlyphRunColors colors;
  colors.DistinguishMarks = true;
  colors.BaseColor = 0xFF000001;
  colors.MarkColor = 0xFF000002;
  colors.HighlightColor = 0xFF000003;
  TOutlineDrawOptions o = PlainOptions();
  o.FillBackground = true;
  o.BackgroundColor = 0xFFFFFFFF;
  TRecordingFactory factory;
  TBitmap bitmap(64, 64);
  // The returned count includes the line break, which is processed but not drawn.
  EXPECT_EQ(DrawGlyphRunOnBitmap(bitmap, run, &highlight, colors, o, 0.1), 4);
  std::vector<std::string> kinds;
  std::vector<uint32_t> fills;
  for (const TDrawCall& c : factory.fCalls) {
    kinds.push_back(c.Kind);
    if (c.Kind == "fill") fills.push_back(c.Color);
  }
  // A single clear before the first glyph: one per glyph would wipe out the glyphs already drawn.
  EXPECT_EQ(kinds, (std::vector<std::string>{"clear", "fill", "fill", "fill"}));
  // In run order: the plain glyph, the mark and the highlighted glyph.
  EXPECT_EQ(fills, (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000003}));
  // Each glyph sits at its own draw position: the third drawn one at x = 30
  // starts at its square's corner 10 pixels to the right.
  EXPECT_FLOAT_EQ(factory.fCalls[3].Path.Points()[0].X, 40);

  // The run's underline comes from the segment metrics: a bar per glyph under the baseline.
  factory.fCalls.clear();
  run.fUnderline = true;
  colors.UseOptionsColor = true;
  // A null highlight list is accepted and means that no glyph is highlighted.
  EXPECT_EQ(DrawGlyphRunOnBitmap(bitmap, run, nullptr, colors, o, 0.1), 4);
  int bars = 0;
  // The bars are picked out by colour and by height: the baseline is at y = 50, and 100 units at
  // scale 0.1 add 10. The glyph fills are skipped.
  for (const TDrawCall& c : factory.fCalls)
    if (c.Kind == "fill" && c.Color == o.LineColor && c.Path.Points()[0].Y == 60) ++bars;
  EXPECT_EQ(bars, 3);
  TBitmap empty;
  // A bitmap without pixels ends the drawing before the first glyph, hence 0 and not 4.
  EXPECT_EQ(DrawGlyphRunOnBitmap(empty, run, nullptr, colors, o, 0.1), 0);
}

TEST(GlyphRun, LongRunsStopAfterTheTimeBudgetShortOnesComplete) {
  TFakeRun run;
  run.fGlyphs.resize(150);
  TRecordingCanvas canvas(10, 10);
  // A budget of zero is spent at once, so the counts don't depend on the speed of the machine. 150
  // glyphs still finish, while the run of 5000 stops at 201.
  EXPECT_EQ(RenderGlyphRun(canvas, run, nullptr, {}, PlainOptions(), 1, std::chrono::milliseconds(0)), 150);
  run.fGlyphs.resize(5000);
  EXPECT_EQ(RenderGlyphRun(canvas, run, nullptr, {}, PlainOptions(), 1, std::chrono::milliseconds(0)), 201);
  // Without the last argument the default budget applies, and the whole run is drawn.
  EXPECT_EQ(RenderGlyphRun(canvas, run, nullptr, {}, PlainOptions(), 1), 5000);
}

TEST(GlyphLayerDrawing, LayerDrawsThroughAPooledBitmapOverTheExistingPixels) {
  test::TLayerFont font;
  test::TLayerTestGlyph* glyph = font.Add("a");
  TGlyphLayerMaster& layer = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster());
  test::Square(layer.Outline(), 0, 0, 100);
  // Ten times smaller than the layer's square, so a point's coordinates tell whether the outline
  // or the mask was drawn.
  test::Square(layer.Mask().Outline(), 0, 0, 10);
  TRecordingFactory factory;
  TBitmap bitmap(16, 16);
  DrawLayerOnVclBitmap(bitmap, layer, PlainOptions(), {});
  // One call only: the mask is not drawn along with its layer.
  ASSERT_EQ(factory.fCalls.size(), 1u);
  // The default origin is (0,0) and Y points down, so the corner 100 units up lies at -100.
  EXPECT_EQ(factory.fCalls[0].Path.Points()[2], (TPathPoint{0, -100}));
  TBitmap empty(0, 0);
  DrawLayerOnVclBitmap(empty, layer, PlainOptions(), {});
  // The count is still the one from before, as nothing was drawn for the empty bitmap.
  EXPECT_EQ(factory.fCalls.size(), 1u);

  // Into a part of a bitmap: the transform keeps its meaning, the pixels outside stay.
  factory.fCalls.clear();
  bitmap.Fill(0xFF00FF00);
  layer.DrawCanvas(bitmap, {4, 4, 12, 12}, PlainOptions(), {});
  ASSERT_EQ(factory.fCalls.size(), 1u);
  // The part has a canvas of its own whose corner is (4, 4) of the bitmap, so the point (100, 0)
  // has to be moved by -4 both ways to end up in the same place.
  EXPECT_EQ(factory.fCalls[0].Path.Points()[0], (TPathPoint{96, -4}));
  // This pixel lies inside the part. The recording canvas paints nothing, so the green shows that
  // the existing pixels survive the way through the pooled bitmap.
  EXPECT_EQ(bitmap.Pixel(6, 6), 0xFF00FF00u);

  // The mask draws its own outline, and only in monochrome.
  factory.fCalls.clear();
  glyph->fKeepModes = true;
  for (TGlyphDrawMode mode : {TGlyphDrawMode::gdmMonochrome, TGlyphDrawMode::gdmColorCOLR, TGlyphDrawMode::gdmColorDev,
                              TGlyphDrawMode::gdmColorSVG, TGlyphDrawMode::gdmColorSBIX}) {
    // A new canvas per mode keeps calls from one mode out of the check of the next.
    TRecordingCanvas canvas(8, 8);
    TOutlineDrawOptions o = PlainOptions();
    o.GlyphDrawMode = mode;
    layer.DrawMaskOnBitmap(canvas, o, {});
    if (mode != TGlyphDrawMode::gdmMonochrome) {
      EXPECT_TRUE(canvas.Calls.empty()) << static_cast<int>(mode);
      continue;
    }
    ASSERT_EQ(canvas.Calls.size(), 1u);
    // At -10 and not -100, so this is the mask's square and not the layer's.
    EXPECT_EQ(canvas.Calls[0].Path.Points()[2], (TPathPoint{0, -10}));
  }
}

}  // namespace
}  // namespace vf
