// Drawing through the Qt engine: glyph outlines against FreeType's rendering
// of the same outlines, fill rules, and bitmaps without pixels.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "outline/drawitdirect.h"
#include "platform/qt/qtdrawing.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf {
namespace {

// Pixels are 0xAARRGGBB, so 0x80E03010 gives 0x80. With the opaque black of FillOnly on a bitmap
// that starts out clear, this alpha is the antialiased coverage, which can be compared directly
// with a grey rendering.
uint8_t Alpha(uint32_t aPixel) { return static_cast<uint8_t>(aPixel >> 24); }

// Opaque black without a stroked line, so that alpha holds nothing but the coverage of the fill.
// Tests that need another mode or a background change their own copy.
TOutlineDrawOptions FillOnly() {
  TOutlineDrawOptions o;
  o.FillOutline = true;
  o.DrawLine = false;
  o.FillColor = 0xFF000000;
  return o;
}

// Installs the Qt engine before each test body runs, because the bodies start by creating canvases
// and rely on Qt being what stands behind them.
class QtDrawing : public ::testing::Test {
protected:
  void SetUp() override { InstallQtDrawing(); }
};

// A Python script renders the characters with FreeType into a raw file, then the same glyphs are
// drawn here and compared pixel by pixel. This happens twice, first with the outlines as loaded
// and then with their curves raised to cubics, under the same limits.
TEST_F(QtDrawing, GlyphsMatchFreeTypeRendering) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The origin lies 8 pixels from the left and 62 from the top of an 80 by 80 cell, which leaves
  // 18 rows for descenders. The same numbers go to the script, so both renderings are placed
  // alike; changing them on one side only would shift every pixel.
  constexpr int kPpem = 64, kWidth = 80, kHeight = 80, kOriginX = 8, kOriginY = 62;
  const std::string chars = "ag@&\xC3\xA9\xC5\x93";  // a g @ & e-acute (a composite) oe
  const std::string scratch = test::MakeScratchFolder("qtdrawing");
  const std::string reference = scratch + "/freetype.raw";
  std::ifstream script(std::string(VF_SOURCE_DIR) + "/tests/platform/qt/freetype_render.py");
  const std::string code((std::istreambuf_iterator<char>(script)), {});
  const test::TProcessResult r = test::RunPython(
      code, {font, std::to_string(kPpem), std::to_string(kWidth), std::to_string(kHeight), std::to_string(kOriginX),
             std::to_string(kOriginY), reference, chars});
  // Only a missing FreeType module skips the test. Every other failure of the script is caught by
  // the assertion that follows, with its error text.
  if (r.ExitCode != 0 && r.Errors.find("No module named 'freetype'") != std::string::npos)
    GTEST_SKIP() << "python3-freetype is not installed";
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream info(r.Output);
  double unitsPerEm = 0;
  // The script prints the units per em first and then one glyph index for each character; the loop
  // below reads until nothing more parses as a number.
  info >> unitsPerEm;
  std::vector<int> gids;
  for (int gid; info >> gid;) gids.push_back(gid);
  const std::vector<uint8_t> expected = test::ReadFileBytes(reference);
  // The raw file holds one byte per pixel, cell after cell: six glyphs make 6 * 80 * 80 = 38400
  // bytes. The size is checked here because compare indexes the vector without a bounds check.
  ASSERT_EQ(expected.size(), gids.size() * kWidth * kHeight);

  test::TTestFont testFont;
  test::LoadGlyphs(testFont, test::ReadGlyfData(font));
  QImage sheet(kWidth * static_cast<int>(gids.size()), kHeight * 2, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  // Draws glyph k and compares it with FreeType's; the sheet shows ours above, FreeType's below.
  auto compare = [&](size_t k) {
    TBitmap bitmap(kWidth, kHeight);
    TOutlinePositionScaleTransformData t;
    t.Origin = {kOriginX, kOriginY};
    // Font units to pixels: at 2048 units per em this is 64 / 2048 = 0.03125. It must be a
    // floating division, which the double unitsPerEm ensures.
    t.Scale = kPpem / unitsPerEm;
    std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
    testFont.Glyph(gids[k])->fOutline->DrawOnBitmap(*canvas, FillOnly(), t);
    canvas.reset();
    int maxDiff = 0;
    double sumDiff = 0;
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int ours = Alpha(bitmap.Pixel(x, y));
        // Cells follow each other and rows run from the top, so pixel (5, 10) of glyph 2 is byte 2
        // * 6400 + 10 * 80 + 5 = 13605.
        const int theirs = expected[k * kWidth * kHeight + y * kWidth + x];
        maxDiff = std::max(maxDiff, std::abs(ours - theirs));
        sumDiff += std::abs(ours - theirs);
        // Counts the pixels FreeType inked, so that the mean below is taken over the glyph and not
        // thinned out by the blank part of the cell. Ink that only our side has still enters
        // sumDiff and raises the mean.
        inked += theirs > 0;
        sheet.setPixel(static_cast<int>(k) * kWidth + x, y, qRgb(255 - ours, 255 - ours, 255 - ours));
        sheet.setPixel(static_cast<int>(k) * kWidth + x, kHeight + y, qRgb(255 - theirs, 255 - theirs, 255 - theirs));
      }
    EXPECT_GT(inked, 100) << "glyph " << gids[k];
    // Two rasterizers round edge coverage differently, so a single pixel may be off by 48 of 255,
    // while the mean must stay under 2.5. A shifted or wrongly filled outline breaks the mean even
    // where no single pixel stands out. Without any ink the division is a floating one and does
    // not trap; the check above has failed by then.
    EXPECT_LE(maxDiff, 48) << "glyph " << gids[k] << ": mean " << sumDiff / inked;
    EXPECT_LT(sumDiff / inked, 2.5) << "glyph " << gids[k];
  };
  for (size_t k = 0; k < gids.size(); ++k) {
    // Glyph 0 is the missing glyph, so a zero here means that the font lacks one of the characters
    // and there is nothing useful to compare.
    ASSERT_GT(gids[k], 0);
    compare(k);
  }
  // Saved before the second pass, which writes its pixels into the same cells, so the picture
  // shows the outlines as they were loaded.
  sheet.save(QString::fromStdString(scratch + "/glyphs.png"));
  // Raised to cubic curves the contours keep their shapes.
  for (int32_t i = 0; i < testFont.GlyphCount(); ++i)
    testFont.Glyph(i)->fOutline->Elements().SetAllBezierCurves(TBezierCurve::bcCubicCFF, 1);
  // Without this check a conversion that did nothing would let the second pass repeat the first
  // and succeed. The loop above converts every glyph and not just the compared ones, since a
  // composite takes its contours from other glyphs.
  ASSERT_EQ(testFont.Glyph(gids[0])->fOutline->Elements().OutlineContours().front()->BezierCurve(),
            TBezierCurve::bcCubicCFF);
  // Adds the word to each failure message from here on, which tells the second pass from the
  // first.
  SCOPED_TRACE("cubic");
  for (size_t k = 0; k < gids.size(); ++k) compare(k);
}

// In the overlap the winding number is 2: not zero, so the winding mode fills it, but even, so the
// alternate mode leaves a hole.
TEST_F(QtDrawing, FillRulesDecideTheOverlap) {
  // Two squares of the same direction overlapping in the middle.
  test::TTestFont font;
  test::TTestGlyph* g = font.Add("overlap");
  // The squares span x 0 to 60 and 30 to 90. Font y grows upwards from the origin at row 65, so
  // both cover rows 5 to 65, and row 30 crosses them: column 15 meets the first only, 45 both and
  // 95 neither.
  test::Square(*g->fOutline, 0, 0, 60);
  test::Square(*g->fOutline, 30, 0, 60);
  struct TCase {
    TGlyphOutlineMode Mode;
    uint8_t Overlap;
  };
  for (const TCase& c : {TCase{TGlyphOutlineMode::gomFMX_Winding, 255}, TCase{TGlyphOutlineMode::gomFMX_Alternate, 0}}) {
    TBitmap bitmap(100, 70);
    TOutlineDrawOptions o = FillOnly();
    o.GlyphOutlineMode = c.Mode;
    TOutlinePositionScaleTransformData t;
    t.Origin = {0, 65};
    std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
    g->fOutline->DrawOnBitmap(*canvas, o, t);
    canvas.reset();
    EXPECT_EQ(Alpha(bitmap.Pixel(15, 30)), 255);      // only the first square
    EXPECT_EQ(Alpha(bitmap.Pixel(45, 30)), c.Overlap);  // both
    EXPECT_EQ(Alpha(bitmap.Pixel(95, 30)), 0);        // outside
  }
}

TEST_F(QtDrawing, BackgroundMetricsAndStretchedCopies) {
  TBitmap bitmap(40, 20);
  TOutlineDrawOptions o = FillOnly();
  o.FillBackground = true;
  o.BackgroundColor = 0xFFFFFFFF;
  o.ShowMetrics = true;
  o.AdvanceWidth = 20;
  TOutlinePositionScaleTransformData t;
  // With an advance of 20 from an origin at x 10 the glyph's own span is x 10 to 30. Column 20
  // lies inside it, columns 2 and 35 to the left and right of it.
  t.Origin = {10, 15};
  std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
  DrawBackgroundAndMetrics(*canvas, t, o);
  // Outside the advance the white background is shaded (0.4 of 225 over 255).
  EXPECT_EQ(bitmap.Pixel(20, 5), 0xFFFFFFFFu);
  // The shade is 0.4 * 225 + 0.6 * 255 = 90 + 153 = 243, give or take one for rounding.
  EXPECT_NEAR(static_cast<int>(bitmap.Pixel(2, 5) & 0xFF), 243, 1);
  EXPECT_NEAR(static_cast<int>(bitmap.Pixel(35, 5) & 0xFF), 243, 1);

  // One red and one blue pixel are stretched to four columns each. Scaling may mix the two around
  // the middle, so only the outermost columns are checked for colour, and with a lower bound
  // instead of an exact value.
  TBitmap small(2, 1);
  small.ScanLine(0)[0] = 0xFFFF0000;
  small.ScanLine(0)[1] = 0xFF0000FF;
  TBitmap target(8, 4);
  std::unique_ptr<TCanvas> targetCanvas = CreateCanvas(target);
  StretchDrawBitmap(*targetCanvas, {0, 0, 8, 4}, small);
  targetCanvas.reset();
  EXPECT_EQ(target.Pixel(0, 0) >> 24, 0xFFu);
  EXPECT_GT((target.Pixel(0, 2) >> 16) & 0xFF, 200u);  // red on the left
  EXPECT_GT(target.Pixel(7, 2) & 0xFF, 200u);          // blue on the right
}

TEST_F(QtDrawing, SvgColorGlyphsAreDrawnInFontUnits) {
  // A glyph half an em wide standing on the baseline (SVG y grows downwards).
  const std::string svg =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="-1000" width="500" height="1000" fill="#ff0000"/></svg>)svg";
  TBitmap bitmap(80, 80);
  TOutlinePositionScaleTransformData t;
  t.Origin = {10, 60};
  t.Scale = 0.05;
  std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
  EXPECT_TRUE(DrawSvgColorGlyph(*canvas, svg, 1000, t, FillOnly()));
  canvas.reset();
  // At 0.05 pixels per unit the rectangle is 25 by 50 pixels, from (10, 10) to (35, 60). The red
  // comes from the document itself and not from the black fill colour in the options.
  EXPECT_EQ(bitmap.Pixel(20, 30), 0xFFFF0000u);
  EXPECT_EQ(bitmap.Pixel(20, 65), 0u);  // below the baseline
  EXPECT_EQ(bitmap.Pixel(40, 30), 0u);  // past the half em
}

// Each refused document has to return false and leave the bitmap untouched. The document at the
// end, which uses the same head and is drawn, shows that the refusals come from the contents of
// the cases and not from the common setup.
TEST_F(QtDrawing, SvgDocumentsThatAreOversizedMalformedOrReferToOutsideAreNotDrawn) {
  // An image beside the test that a followed reference would show.
  const std::string scratch = test::MakeScratchFolder("qtsvg");
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(scratch + "/red.png")));
  // Leaves the svg element open, so that each case adds its own body and closing tag. The
  // malformed case is this head and a rectangle with the closing tag left out.
  const std::string head = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)svg";
  // At a scale of 0.04 this covers the whole 40 by 40 bitmap, so a document drawn in spite of its
  // fault would show at the centre pixel.
  const std::string rect = R"svg(<rect x="0" y="-1000" width="1000" height="1000" fill="#00ff00"/>)svg";
  // In the oversized case the comment's filling alone has the maximum size, so the markup around
  // it takes the document over the limit. In the document type case the fill colour comes from an
  // entity, so it has a valid colour only for a parser that expands the declaration.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"oversized", head + rect + "<!--" + std::string(TCanvas::kMaxSvgDocumentSize, 'x') + "-->" + "</svg>"},
      {"malformed", head + rect},
      {"document type",
       R"svg(<!DOCTYPE svg [<!ENTITY e "#00ff00">]>)svg" + head +
           R"svg(<rect x="0" y="-1000" width="1000" height="1000" fill="&e;"/></svg>)svg"},
      {"file image", head + R"svg(<image x="0" y="-1000" width="1000" height="1000" xlink:href="file://)svg" + scratch +
                         R"svg(/red.png"/></svg>)svg"},
      {"relative image", head + R"svg(<image x="0" y="-1000" width="1000" height="1000" href="red.png"/></svg>)svg"},
      {"remote use", head + R"svg(<use xlink:href="http://127.0.0.1:9/glyph.svg#g"/></svg>)svg"},
      {"style url", head + R"svg(<rect width="9" height="9" style="fill:url(http://127.0.0.1:9/p.svg#p)"/></svg>)svg"},
      {"style import", head + "<style>@import 'http://127.0.0.1:9/a.css';</style>" + rect + "</svg>"},
      // No GUI application runs here, and Qt aborts laying out text without one.
      {"text without a GUI application", head + R"svg(<text x="0" y="-100">A</text></svg>)svg"},
  };
  for (const auto& [name, svg] : cases) {
    TBitmap bitmap(40, 40);
    TOutlinePositionScaleTransformData t;
    t.Origin = {0, 40};
    t.Scale = 0.04;
    std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
    EXPECT_FALSE(DrawSvgColorGlyph(*canvas, svg, 1000, t, FillOnly())) << name;
    canvas.reset();
    // A refusal must come before painting starts: returning false after drawing a part would still
    // leave ink here.
    EXPECT_EQ(bitmap.Pixel(20, 20), 0u) << name;
  }
  // References to fragments of the document stay allowed.
  const std::string internal = head + R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#00f"/></linearGradient>)svg" +
                               R"svg(<rect id="r" x="0" y="-1000" width="1000" height="1000" fill="url(#g)"/></defs>)svg" +
                               R"svg(<use xlink:href="#r"/></svg>)svg";
  TBitmap bitmap(40, 40);
  std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
  TOutlinePositionScaleTransformData t;
  t.Origin = {0, 40};
  t.Scale = 0.04;
  EXPECT_TRUE(DrawSvgColorGlyph(*canvas, internal, 1000, t, FillOnly()));
  canvas.reset();
  // The use element brings in the rectangle from the defs, whose gradient has a single stop. That
  // makes the fill one solid blue, so the centre can be compared exactly.
  EXPECT_EQ(bitmap.Pixel(20, 20), 0xFF0000FFu);
}

// A width of 0 is enough to make a bitmap empty, whatever its height. A canvas can still be
// created for it, but its scene does not begin, and the drawing functions have to cope with that,
// as well as with an empty bitmap as the source of a stretched copy.
TEST_F(QtDrawing, ZeroSizeBitmapsDrawNothing) {
  test::TTestFont font;
  test::TTestGlyph* g = font.Add("a");
  test::Square(*g->fOutline, 0, 0, 60);
  TBitmap empty(0, 30);
  std::unique_ptr<TCanvas> canvas = CreateCanvas(empty);
  EXPECT_FALSE(canvas->BeginScene());
  g->fOutline->DrawOnBitmap(*canvas, FillOnly(), {});
  StretchDrawBitmap(*canvas, {0, 0, 10, 10}, empty);
  EXPECT_TRUE(empty.IsEmpty());
  // Gives no result to check; the test asks only that the call returns with the engine installed.
  WarmUpDirectDrawing();
}

// Large translucent fills are blended by the canvas itself: the result
// matches Qt's own source-over composition of the same path on a striped
// background, for both fill rules and with an opacity.
TEST_F(QtDrawing, LargeTranslucentFillsBlendAsSourceOver) {
  // The ellipse overlaps the curved contour, so the fill rule matters, and some control points lie
  // outside the bitmap, at y -40 and x 340. The Qt path below must be kept in step with this one,
  // segment by segment.
  TPathData path;
  path.MoveTo(20, 20);
  path.CurveTo(300, -40, 340, 260, 180, 280);
  path.QuadCurveTo(-20, 300, 20, 20);
  path.ClosePath();
  path.AddEllipse(60, 60, 260, 200);
  struct TCase {
    TFillRule fRule;
    uint32_t fColor;
    float fOpacity;
  };
  // The three cases are translucent in different ways: a faint alpha of 26 / 255, about one half,
  // and an opaque colour made translucent by the opacity alone.
  for (const TCase& c : {TCase{TFillRule::frNonZero, 0x1A203080, 1}, TCase{TFillRule::frEvenOdd, 0x80E03010, 1},
                         TCase{TFillRule::frNonZero, 0xFF102030, 0.4f}}) {
    TBitmap ours(320, 300);
    // Squares of 16 pixels alternate between white and blue, starting with blue at (0, 0). Both
    // are opaque, so their values are the same in premultiplied form.
    for (int y = 0; y < ours.Height(); ++y)
      for (int x = 0; x < ours.Width(); ++x) ours.ScanLine(y)[x] = ((x / 16 + y / 16) % 2) ? 0xFFFFFFFFu : 0xFF4080C0u;
    QImage reference(reinterpret_cast<const uchar*>(ours.ScanLine(0)), ours.Width(), ours.Height(), ours.BytesPerLine(),
                     QImage::Format_ARGB32_Premultiplied);
    // The image above only wraps the bitmap's own memory. The deep copy gives Qt separate pixels
    // and has to be taken before the canvas paints, or both sides would share one picture.
    reference = reference.copy();
    {
      std::unique_ptr<TCanvas> canvas = CreateCanvas(ours);
      // Declared after the canvas, so the scene ends before the canvas is destroyed, and both are
      // gone before the pixels are compared.
      TCanvasScene scene(*canvas);
      canvas->FillPath(path, c.fRule, c.fColor, c.fOpacity);
    }
    {
      QPainterPath qt;
      qt.setFillRule(c.fRule == TFillRule::frEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
      qt.moveTo(20, 20);
      qt.cubicTo(300, -40, 340, 260, 180, 280);
      qt.quadTo(-20, 300, 20, 20);
      qt.closeSubpath();
      // QRectF takes a width and a height where AddEllipse above takes the right and bottom edges:
      // 260 - 60 = 200 and 200 - 60 = 140.
      qt.addEllipse(QRectF(60, 60, 200, 140));
      QPainter painter(&reference);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setOpacity(c.fOpacity);
      // The colours are not premultiplied (0x80E03010 has more red than alpha), which is what
      // fromRgba expects. It also keeps the alpha, which a QColor made from a plain QRgb would
      // drop.
      painter.fillPath(qt, QColor::fromRgba(c.fColor));
    }
    int worst = 0, changed = 0;
    for (int y = 0; y < ours.Height(); ++y)
      for (int x = 0; x < ours.Width(); ++x) {
        const uint32_t a = ours.Pixel(x, y), b = reinterpret_cast<const uint32_t*>(reference.constScanLine(y))[x];
        // Compares with the background computed anew, since the bitmap no longer holds it.
        changed += a != (((x / 16 + y / 16) % 2) ? 0xFFFFFFFFu : 0xFF4080C0u);
        for (int shift : {24, 16, 8, 0})
          worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      }
    // Guards against both sides agreeing because nothing was drawn: more than 20000 of the 96000
    // pixels must have changed. The limit of 3 levels in any channel then leaves room for
    // different rounding only.
    EXPECT_GT(changed, 20000);
    EXPECT_LE(worst, 3) << std::hex << c.fColor;
  }
}

// A canvas kept across scenes follows its bitmap when the pixels move.
TEST_F(QtDrawing, AKeptCanvasFollowsItsResizedBitmap) {
  TBitmap bitmap(40, 40);
  std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
  TPathData square;
  square.AddRectangle(0, 0, 300, 300);
  for (int size : {40, 300, 40}) {
    // Resized between scenes, never inside one. The canvas was made for 40 by 40, so at 300 the
    // corner pixel (299, 299) is reached only if the new scene takes up the new size and pixels;
    // going back to 40 checks the way down.
    bitmap.SetSize(size, size);
    TCanvasScene scene(*canvas);
    canvas->FillPath(square, TFillRule::frNonZero, 0xFF00FF00);
    // Read while the scene is still open, so the fill must have reached the bitmap by the time
    // FillPath returns.
    EXPECT_EQ(bitmap.Pixel(size - 1, size - 1), 0xFF00FF00u) << size;
  }
}

// A canvas that keeps the paths it drew draws each new path as itself: a
// path moved by a fraction of a pixel or filled by the other rule after the
// first matches a fresh canvas, both in an opaque and a large translucent fill.
TEST_F(QtDrawing, AKeptCanvasDrawsEachPathAsItIs) {
  // Builds a new path on each call, so a repeated step passes equal contents in a different
  // object. The shift moves each x and no y; a quarter of a pixel alters little more than the
  // coverage along the edges. The contour crosses itself, which makes the two rules differ.
  const auto star = [](float aShift) {
    TPathData path;
    path.MoveTo(100 + aShift, 10);
    path.LineTo(160 + aShift, 190);
    path.CurveTo(60 + aShift, 40, 20 + aShift, 120, 190 + aShift, 70);
    path.LineTo(10 + aShift, 70);
    path.ClosePath();
    return path;
  };
  struct TStep {
    float fShift;
    TFillRule fRule;
  };
  // Step 2 changes only the shift, step 3 only the rule, step 4 both, back to the first path, and
  // step 5 only the rule again. A canvas that confused a path with an earlier one on either
  // account would differ from the fresh one.
  const TStep steps[] = {{0, TFillRule::frNonZero}, {0.25f, TFillRule::frNonZero}, {0.25f, TFillRule::frEvenOdd},
                         {0, TFillRule::frNonZero}, {0, TFillRule::frEvenOdd}};
  for (uint32_t color : {0xFF204080u, 0x60204080u}) {
    TBitmap kept(200, 200);
    std::unique_ptr<TCanvas> keptCanvas = CreateCanvas(kept);
    for (const TStep& step : steps) {
      {
        TCanvasScene scene(*keptCanvas);
        // Wipes the previous step from the kept bitmap, so that the only thing carried over is
        // what the canvas itself remembers.
        keptCanvas->Clear(0xFFFFFFFF);
        keptCanvas->FillPath(star(step.fShift), step.fRule, color);
      }
      TBitmap fresh(200, 200);
      {
        std::unique_ptr<TCanvas> canvas = CreateCanvas(fresh);
        TCanvasScene scene(*canvas);
        canvas->Clear(0xFFFFFFFF);
        canvas->FillPath(star(step.fShift), step.fRule, color);
      }
      int differing = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) differing += kept.Pixel(x, y) != fresh.Pixel(x, y);
      // No tolerance here, unlike the comparison with Qt: the same engine draws both sides, so
      // each pixel must be equal.
      EXPECT_EQ(differing, 0) << std::hex << color << std::dec << " shift " << step.fShift << " rule "
                              << static_cast<int>(step.fRule);
    }
  }
}

// Fills of bands over every row on a cleared canvas (the metrics shading of
// a glyph cell, tag halves) come out as the same fills on a canvas whose
// pixels were set without a clear, band after band, with a glyph-like fill
// between that makes the rows differ, on a small and a large canvas, opaque,
// translucent and at an opacity, by either rule.
TEST_F(QtDrawing, BandsOverEveryRowFillAsOnAnyCanvas) {
  // Two rectangles reaching far past the sides leave only the gap between aLeft and aRight
  // unpainted. With aLeft at 20.37 column 20 is covered by about 0.37, the same in each row.
  const auto bands = [](float aLeft, float aRight, float aHeight) {
    TPathData path;
    path.AddRectangle(aLeft - 50000, 0, aLeft, aHeight);
    path.AddRectangle(aRight, 0, aRight + 50000, aHeight);
    return path;
  };
  // The first rectangle reaches beyond the top and bottom, and the second is given with top and
  // bottom swapped. They overlap from x 25.5 to 40.6, where the rule matters; the right edge at
  // 260.25 lies inside the large canvas only.
  const auto overlapping = [](float aHeight) {
    TPathData path;
    path.AddRectangle(10.3f, -4, 40.6f, aHeight + 2);
    path.AddRectangle(25.5f, aHeight, 260.25f, -1);
    return path;
  };
  // A slanted band 17.5 wide whose edges move 8.75 to the right from top to bottom. It covers the
  // full height, yet its rows are not alike.
  const auto skewed = [](float aHeight) {
    TPathData path;
    path.MoveTo(12.5f, 0);
    path.LineTo(30, 0);
    path.LineTo(38.75f, aHeight);
    path.LineTo(21.25f, aHeight);
    path.ClosePath();
    return path;
  };
  // Touches only rows 5 to 66, so the bands drawn after it meet rows that are no longer equal.
  const auto triangle = [] {
    TPathData path;
    path.MoveTo(5, 5);
    path.LineTo(70.4f, 20.2f);
    path.LineTo(30.1f, 66.6f);
    path.ClosePath();
    return path;
  };
  struct TColor {
    uint32_t fColor;
    float fOpacity;
  };
  for (const QSize size : {QSize(87, 80), QSize(300, 200)})
    for (const TColor color : {TColor{0xFF204080u, 1}, TColor{0x80E03010u, 1}, TColor{0xFFC8C8C8u, 0.4f}})
      for (const TFillRule rule : {TFillRule::frNonZero, TFillRule::frEvenOdd}) {
        const float h = static_cast<float>(size.height());
        const TPathData steps[] = {bands(20.37f, 61.8f, h), overlapping(h), skewed(h), triangle(), bands(8.5f, 50.1f, h)};
        // Draws each leading part of the steps on new bitmaps, so the smallest failing count names
        // the step that brought in the difference.
        for (size_t last = 1; last <= std::size(steps); ++last) {
          TBitmap cleared(size.width(), size.height()), filled(size.width(), size.height());
          filled.Fill(0xFFF0F0F0u);
          for (TBitmap* bitmap : {&cleared, &filled}) {
            std::unique_ptr<TCanvas> canvas = CreateCanvas(*bitmap);
            TCanvasScene scene(*canvas);
            // Both bitmaps start with the same grey, but only this canvas is told so through
            // Clear; the other finds the pixels already set. The results must not depend on that.
            if (bitmap == &cleared) canvas->Clear(0xFFF0F0F0u);
            for (size_t i = 0; i < last; ++i) canvas->FillPath(steps[i], rule, color.fColor, color.fOpacity);
          }
          int differing = 0, changed = 0;
          for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
              differing += cleared.Pixel(x, y) != filled.Pixel(x, y);
              changed += filled.Pixel(x, y) != 0xFFF0F0F0u;
            }
          EXPECT_GT(changed, size.height() * 10);
          EXPECT_EQ(differing, 0) << size.width() << " " << std::hex << color.fColor << std::dec << " " << color.fOpacity
                                  << " rule " << static_cast<int>(rule) << " steps " << last;
        }
      }
}

}  // namespace
}  // namespace vf
