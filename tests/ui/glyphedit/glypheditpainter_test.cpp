// The glyph edit painter against real fonts: the filled glyph matches
// FreeType's rendering of the same outline under the same transform, metric
// lines sit on the rows of the values fontTools reads, the grid thins out by
// powers of two and survives a broken project grid, and the frame pipeline
// draws through the pool without new bitmaps.
#include "ui/glyphedit/glypheditpainter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/smarttext.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/metricssettings.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "ui/glyphedit/freetypeglyphraster.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

QApplication& PainterTestApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "glypheditpainter_test";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

bool PainterInk(uint32_t aPixel) {
  // Opaque frames: dark pixels are ink.
  const int r = (aPixel >> 16) & 0xFF, g = (aPixel >> 8) & 0xFF, b = aPixel & 0xFF;
  return (r + g + b) / 3 < 128;
}

void SavePainterFrame(const TBitmap& aBitmap, const std::string& aName) {
  const std::string folder = "painter_frames";
  std::filesystem::create_directories(folder);
  QImage image(reinterpret_cast<const uchar*>(aBitmap.ScanLine(0)), aBitmap.Width(), aBitmap.Height(),
               aBitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  image.save(QString::fromStdString(folder + "/" + aName + ".png"));
}

// One imported font with the painter pointed at a glyph of it.
struct TPainterFontFixture {
  explicit TPainterFontFixture(const std::string& aFile) {
    TOpenTypeImporter(fFont).ImportFromFile(aFile);
    fPainter.fFontContainer = &fFont;
    fPainter.fVellumforgeProject = &fProject;
    fPainter.fLayer = fFont.DefaultMaster();
    fPainter.fActiveMetrics = &fFont.DefaultMaster()->Metrics();
  }
  void Show(const std::string& aGlyphName) {
    const int32_t index = fFont.GlyphIndexByName(aGlyphName);
    ASSERT_GE(index, 0) << aGlyphName;
    fPainter.fActiveLayer = fFont.Items(index)->Layers().DefaultMaster();
  }
  void Draw(TBitmap& aBitmap) {
    std::unique_ptr<TCanvas> canvas = CreateCanvas(aBitmap);
    fPainter.PaintOnCanvas(*canvas);
  }
  TFontContainer fFont;
  TVellumforgeProject fProject{&fFont};
  TGlyphEditPainterBase fPainter;
};

// FreeType's coverage of the glyph's unscaled outline under the painter's
// transform (x = origin.X + X * scale, y = origin.Y - Y * scale), filled and
// stroked one pixel wide as the editor outlines a filled glyph.
std::vector<uint8_t> FreeTypeCoverage(const std::string& aFile, char32_t aChar, double aScale, TPointF aOrigin,
                                      int aWidth, int aHeight) {
  return test::FreeTypeCharCoverage(aFile, aChar, aScale, aOrigin.X, aOrigin.Y, aWidth, aHeight, true);
}

class GlyphEditPainter : public ::testing::Test {
protected:
  void SetUp() override {
    PainterTestApplication();
    InstallQtDrawing();
    fSavedAlpha = AppSettings().GlyphFillAlpha;
    fSavedFilled = AppSettings().FilledOutline;
    fSavedLight = AppSettings().ForceLightGlyphBackground;
    AppSettings().GlyphFillAlpha = 255;
    AppSettings().FilledOutline = true;
    AppSettings().ForceLightGlyphBackground = true;
  }
  void TearDown() override {
    AppSettings().GlyphFillAlpha = fSavedAlpha;
    AppSettings().FilledOutline = fSavedFilled;
    AppSettings().ForceLightGlyphBackground = fSavedLight;
  }
  int32_t fSavedAlpha = 0;
  bool fSavedFilled = true, fSavedLight = false;
};

TEST_F(GlyphEditPainter, FilledGlyphMatchesFreeTypeAtZoomsAndScrollPositions) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  // The reference drawing off: only the glyph is compared.
  f.fPainter.fShowAll = false;
  struct TCase {
    char32_t fChar;
    const char* fName;
    double fScale;
    TCoordinatePoint fScroll;
  };
  const TCase cases[] = {
      {U'a', "a", 0.25, {-100, -1700}}, {U'a', "a", 0.11, {-300, -1900}}, {U'a', "a", 0.5, {200, -1300}},
      {U'g', "g", 0.25, {-100, -1700}}, {U'g', "g", 0.11, {-300, -1900}}, {U'g', "g", 0.5, {200, -1300}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.fName) + " at " + std::to_string(c.fScale));
    f.Show(c.fName);
    f.fPainter.fScaleFactor = c.fScale;
    f.fPainter.fScrollPos = c.fScroll;
    TBitmap frame(480, 640);
    f.Draw(frame);
    SavePainterFrame(frame, std::string("glyph_") + c.fName + "_" + std::to_string(static_cast<int>(c.fScale * 100)));
    const std::vector<uint8_t> reference =
        FreeTypeCoverage(file, c.fChar, c.fScale, f.fPainter.fOrigin, frame.Width(), frame.Height());
    int64_t both = 0, either = 0;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const bool ours = PainterInk(frame.Pixel(x, y));
        const bool theirs = reference[static_cast<size_t>(y) * frame.Width() + x] >= 128;
        both += ours && theirs;
        either += ours || theirs;
      }
    ASSERT_GT(either, 100);
    EXPECT_GE(static_cast<double>(both) / either, 0.98);
  }
}

TEST_F(GlyphEditPainter, MetricLinesLieOnTheRowsOfTheFontsValues) {
  const std::string file = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-noto-core is not installed";
  const test::TProcessResult peer = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1]);o=f['OS/2']\n"
      "print(o.sTypoAscender,o.sTypoDescender,o.usWinAscent,-o.usWinDescent,getattr(o,'sxHeight',0),getattr(o,'sCapHeight',0))\n",
      {file});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream values(peer.Output);
  int32_t typoAscender, typoDescender, winAscent, winDescent, xHeight, capHeight;
  values >> typoAscender >> typoDescender >> winAscent >> winDescent >> xHeight >> capHeight;
  TPainterFontFixture f(file);
  f.Show("H");
  f.fProject.Metrics().SetLineColor(RGBToColor(255, 0, 0));
  f.fProject.Metrics().SetLineStyle(0);
  f.fProject.Metrics().SetLines(TMetricReferenceLines::FromBits(0xFFF));
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -2100};
  TBitmap frame(640, 640);
  f.Draw(frame);
  SavePainterFrame(frame, "metrics_light");
  const std::map<std::string, int32_t> expected = {
      {"TypoAscender", typoAscender}, {"TypoDescender", typoDescender}, {"WinAscent", winAscent},
      {"WinDescent", winDescent},     {"x-Height", xHeight},           {"CapHeight", capHeight},
      {"Baseline", 0}};
  std::map<std::string, int32_t> found;
  for (const TLineCaption& c : f.fPainter.fLastCaptions.Items()) {
    std::string caption = c.vCaption;
    for (size_t at; (at = caption.find(" & ")) != std::string::npos;) {
      found[caption.substr(0, at)] = c.vYOrg;
      caption.erase(0, at + 3);
    }
    found[caption] = c.vYOrg;
    EXPECT_EQ(c.vYCanvas, f.fPainter.UnitsToPixelY(c.vYOrg));
    // The line itself: red at the right edge of the frame, beyond the glyph.
    const uint32_t pixel = frame.Pixel(frame.Width() - 3, c.vYCanvas);
    EXPECT_GT((pixel >> 16) & 0xFF, 200u) << c.vCaption;
    EXPECT_LT((pixel >> 8) & 0xFF, 100u) << c.vCaption;
  }
  EXPECT_EQ(found, expected);
  // Drawn top line first.
  const auto& items = f.fPainter.fLastCaptions.Items();
  for (size_t i = 1; i < items.size(); ++i) EXPECT_GT(items[i - 1].vYOrg, items[i].vYOrg);
  // At twice the resolution the lines stay on their rows and the pixel metrics double.
  f.fPainter.fCurrentPPI = 192;
  f.fPainter.fScaleFactor = 0.4;
  f.fPainter.fScrollPos = {-100, -2000};
  TBitmap doubled(800, 1000);
  f.Draw(doubled);
  SavePainterFrame(doubled, "metrics_scale2");
  EXPECT_EQ(f.fPainter.DPIValue10, 20);
  EXPECT_EQ(f.fPainter.fWorkingPointHalfSize, 8);
  for (const TLineCaption& c : f.fPainter.fLastCaptions.Items())
    EXPECT_GT((doubled.Pixel(doubled.Width() - 3, c.vYCanvas) >> 16) & 0xFF, 200u) << c.vCaption;
}

TEST(GlyphEditPainterCaptions, CaptionsOfOneLineMergeAndSortTopFirst) {
  TLineCaptions captions;
  captions.AddCaption(0, 500, "Baseline");
  captions.AddCaption(1556, 100, "TypoAscender");
  captions.AddCaption(1556, 100, "WinAscent");
  captions.AddCaption(-492, 600, "TypoDescender");
  captions.SortM();
  ASSERT_EQ(captions.Items().size(), 3u);
  EXPECT_EQ(captions.Items()[0].vCaption, "TypoAscender & WinAscent");
  EXPECT_EQ(captions.Items()[1].vCaption, "Baseline");
  EXPECT_EQ(captions.Items()[2].vYOrg, -492);
  EXPECT_EQ(captions.ByY(7), nullptr);
}

TEST(GlyphEditPainterGrid, StepDoublesUntilItReachesTheMinimumPixelDistance) {
  struct TCase {
    int32_t fUnits;
    double fScale;
    int32_t fMinPixel;
    double fStep;
  };
  const TCase cases[] = {
      {100, 1.0, 16, 100},  {100, 0.1, 16, 200}, {100, 0.05, 16, 400}, {10, 0.01, 16, 2560},
      // A broken project grid: the step starts at one unit.
      {0, 1.0, 16, 16},     {-5, 1.0, 16, 16},   {0, 0.5, 0, 1},       {-2147483647, 1e-9, 16, 1 << 24},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GlyphGridStep(c.fUnits, c.fScale, c.fMinPixel), c.fStep)
        << c.fUnits << " units at " << c.fScale << ", " << c.fMinPixel << " px";
}

TEST_F(GlyphEditPainter, GridOfABrokenProjectIsPaintedWithBoundedLines) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.Show("a");
  f.fProject.Grid().SetVisible(true);
  f.fProject.Grid().SetMinGridPixel(0);
  for (int32_t units : {0, -100}) {
    f.fProject.Grid().SetMinGridUnits(units);
    f.fPainter.fScaleFactor = 0.2;
    f.fPainter.fScrollPos = {-200, -2100};
    TBitmap frame(300, 300);
    f.Draw(frame);
    EXPECT_GT(f.fPainter.fGridLinesVertical, 10);
    EXPECT_LE(f.fPainter.fGridLinesVertical, 2 * kMaxGridLinesPerSide);
    EXPECT_LE(f.fPainter.fGridLinesHorizontal, 2 * kMaxGridLinesPerSide);
  }
}

TEST_F(GlyphEditPainter, SlantedGridLeansByTheItalicAngle) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans-Oblique.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const test::TProcessResult peer =
      test::RunPython("import sys\nfrom fontTools.ttLib import TTFont\nprint(TTFont(sys.argv[1])['post'].italicAngle)\n",
                      {file});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  const double angle = std::stod(peer.Output);
  ASSERT_LT(angle, -1);
  TPainterFontFixture f(file);
  EXPECT_NEAR(f.fFont.ItalicAngle(f.fPainter.fLayer), angle, 1e-3);
  f.fProject.Grid().SetVisible(true);
  f.fProject.Grid().SetSlanted(true);
  f.fProject.Grid().SetLineColor(RGBToColor(0, 0, 255));
  f.fProject.Grid().SetMinGridUnits(1000);
  f.fProject.Metrics().SetVisible(false);
  f.fPainter.fScaleFactor = 0.1;
  f.fPainter.fScrollPos = {-1500, -1500};  // units origin at pixel (150, 150)
  TBitmap frame(300, 300);
  f.Draw(frame);
  SavePainterFrame(frame, "grid_slanted");
  auto blue = [&](int x, int y) {
    const uint32_t p = frame.Pixel(x, y);
    return (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 100;
  };
  // The grid line through the origin: at the origin's row and 100 pixels
  // (1000 units) higher, shifted right by 100 * tan(-angle).
  const int shift = static_cast<int>(std::lround(100 * std::tan(-angle * M_PI / 180)));
  EXPECT_TRUE(blue(150, 150) || blue(151, 150));
  EXPECT_TRUE(blue(150 + shift, 50) || blue(151 + shift, 50));
  // Half way up, away from the horizontal lines, the line has left the origin's column.
  ASSERT_GT(shift, 10);
  EXPECT_TRUE(blue(150 + shift / 2, 100) || blue(151 + shift / 2, 100) || blue(149 + shift / 2, 100));
  EXPECT_FALSE(blue(150, 100) || blue(151, 100));
  // Horizontal lines stay level.
  for (int x : {5, 100, 290}) EXPECT_TRUE(blue(x, 50) || blue(x, 51)) << x;
}

TEST_F(GlyphEditPainter, PaintBoxFramesUseThePoolAndHonourTheLightBackground) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TQscPaintBox box;
  QPalette dark = box.palette();
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  box.setPalette(dark);
  TGlyphEditPainter painter(&box);
  TPainterFontFixture f(file);
  f.Show("a");
  painter.fFontContainer = &f.fFont;
  painter.fVellumforgeProject = &f.fProject;
  painter.fLayer = f.fPainter.fLayer;
  painter.fActiveMetrics = f.fPainter.fActiveMetrics;
  painter.fActiveLayer = f.fPainter.fActiveLayer;
  painter.fScaleFactor = 0.2;
  painter.fScrollPos = {-100, -1900};
  QImage target(400, 400, QImage::Format_ARGB32_Premultiplied);
  // An empty paint box and a zoom of 0 paint nothing.
  box.resize(0, 0);
  target.fill(Qt::green);
  {
    QPainter p(&target);
    painter.Paint(p);
  }
  EXPECT_EQ(target.pixel(10, 10), QColor(Qt::green).rgba());
  box.resize(400, 400);
  painter.fScaleFactor = 0;
  {
    QPainter p(&target);
    painter.Paint(p);
  }
  EXPECT_EQ(target.pixel(10, 10), QColor(Qt::green).rgba());
  painter.fScaleFactor = 0.2;
  for (bool forceLight : {true, false}) {
    AppSettings().ForceLightGlyphBackground = forceLight;
    QPainter p(&target);
    painter.Paint(p);
    const int32_t pooled = BitmapPool().Count();
    painter.Paint(p);
    EXPECT_EQ(BitmapPool().Count(), pooled);
    SavePainterFrame(painter.BitmapVCL(), forceLight ? "box_forced_light" : "box_dark");
    const uint32_t background = painter.BitmapVCL().Pixel(395, 395);
    // The bowl of the a, filled in the outline colour.
    const TIntPoint inside = painter.UnitsToPixel({1000, 100});
    const uint32_t ink = painter.BitmapVCL().Pixel(inside.X, inside.Y);
    if (forceLight) {
      EXPECT_EQ(background, 0xFFFFFFFFu);
      EXPECT_EQ(ink & 0xFFFFFF, 0u);
    } else {
      EXPECT_EQ(background, 0xFF1E1E1Eu);
      EXPECT_GT(ink & 0xFF, 200u);
    }
  }
}

// hb-shape's run as (glyph id, x in font units) in visual order.
std::vector<std::pair<int32_t, int32_t>> PainterHbPositions(const std::string& aFont, const std::string& aText) {
  const test::TProcessResult shaped = test::HbShape(aFont, aText);
  std::vector<std::pair<int32_t, int32_t>> result;
  std::string run = shaped.Output.substr(0, shaped.Output.find('\n'));
  if (run.size() < 2) return result;
  run = run.substr(1, run.size() - 2);
  int32_t pen = 0;
  std::istringstream items(run);
  for (std::string item; std::getline(items, item, '|');) {
    const int32_t gid = std::stoi(item);
    int32_t dx = 0;
    if (const size_t at = item.find('@'); at != std::string::npos) dx = std::stoi(item.substr(at + 1));
    result.emplace_back(gid, pen + dx);
    pen += std::stoi(item.substr(item.find('+') + 1));
  }
  return result;
}

TEST_F(GlyphEditPainter, TextRunSitsAtTheShapersPositions) {
  struct TCase {
    const char* fFont;
    const char* fText;
    int fCurrent;
  };
  const TCase cases[] = {
      {"truetype/dejavu/DejaVuSans.ttf", "AVA", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fFont);
    const std::string file = test::SystemFont(c.fFont);
    if (file.empty()) continue;
    TPainterFontFixture f(file);
    TSmartText text;
    text.AddText(c.fText);
    if (c.fCurrent >= 0)
      text.SetCurrent(c.fCurrent);
    else
      text.ClearCurrentChar();
    f.fPainter.fSmartText = &text;
    f.fPainter.fScaleFactor = 0.1;
    f.fPainter.fScrollPos = {-1000, -1500};
    TBitmap frame(800, 300);
    f.Draw(frame);
    SavePainterFrame(frame, std::string("run_") + (c.fCurrent > 0 ? "latin" : "arabic"));
    ASSERT_NE(f.fPainter.GlyphRun(), nullptr);
    std::vector<TGlyphPositioning*> records = f.fPainter.GlyphRun()->Records();
    std::sort(records.begin(), records.end(),
              [](const TGlyphPositioning* a, const TGlyphPositioning* b) { return a->fLeft < b->fLeft; });
    const auto expected = PainterHbPositions(file, c.fText);
    ASSERT_EQ(records.size(), expected.size());
    // The edited glyph sits at the units origin; the others at the shaper's
    // offsets from the first glyph.
    if (c.fCurrent >= 0) {
      const TGlyphPositioning* current = f.fPainter.GlyphRun()->GetCurrent();
      ASSERT_NE(current, nullptr);
      EXPECT_NEAR(current->fLeft, f.fPainter.fOrigin.X, 1);
    }
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i]->fGlyph->GetGlyphIndex(), expected[i].first) << i;
      EXPECT_NEAR(records[i]->fLeft - records[0]->fLeft, (expected[i].second - expected[0].second) * 0.1, 1.0) << i;
    }
  }
}

TEST(GlyphEditPainterSelection, HandlesFollowTheShapeOfTheSelection) {
  using W = TWorkingPoint;
  auto bits = [](std::initializer_list<W> aPoints) {
    uint32_t b = 0;
    for (W p : aPoints) b |= 1u << static_cast<int>(p);
    return b;
  };
  const uint32_t all = bits({W::wpLeftTop, W::wpTop, W::wpRightTop, W::wpRight, W::wpRightBottom, W::wpBottom,
                             W::wpLeftBottom, W::wpLeft});
  struct TCase {
    const char* fName;
    TDoubleRect fPixels;
    double fWidth, fHeight;
    uint32_t fHandles;
    TIntRect fFrame, fHandleRect;
  };
  const TCase cases[] = {
      {"box", {10, 10, 110, 60}, 500, 250, all, {10, 10, 110, 60}, {10, 10, 110, 60}},
      {"one horizontal line", {10, 40, 110, 40}, 500, 0.05, bits({W::wpLeft, W::wpRight}), {10, 40, 110, 40},
       {10, 30, 110, 50}},
      {"one vertical line", {50, 60, 50, 10}, 0, 250, bits({W::wpTop, W::wpBottom}), {50, 10, 50, 60}, {40, 10, 60, 60}},
      {"a point", {50, 50, 50, 50}, 0, 0, 0, {50, 50, 50, 50}, {40, 40, 60, 60}},
      {"narrow box", {50, 10, 56, 60}, 30, 250, all, {50, 10, 56, 60}, {43, 10, 63, 60}},
  };
  for (const TCase& c : cases) {
    const TGlyphSelectionFrame frame = GlyphSelectionFrame(c.fPixels, c.fWidth, c.fHeight, 20);
    EXPECT_EQ(frame.fHandles, c.fHandles) << c.fName;
    EXPECT_EQ(frame.fFrame, c.fFrame) << c.fName;
    EXPECT_EQ(frame.fHandleRect, c.fHandleRect) << c.fName;
  }
}

TEST(GlyphEditPainterAnchors, LabelsNameTheAnchorAndMoveOffTheirNeighbours) {
  EXPECT_EQ(AnchorLabelText("top", 0, 2), "top");
  EXPECT_EQ(AnchorLabelText("top", 1, 2), "top 1");
  EXPECT_EQ(AnchorLabelText("top", 0, 3), "top [M]");
  EXPECT_EQ(AnchorLabelText("cursive", 0, 0), "cursive [Entry]");
  EXPECT_EQ(AnchorLabelText("cursive", 2, 1), "cursive 2 [Exit]");
  // Three labels at one height: the middle one overlaps the first and moves
  // down; the third, far to the right, stays.
  std::vector<TAnchorLabel> labels = {
      {{40, 100}, {}, "top 1", 50}, {{10, 100}, {}, "top", 40}, {{300, 101}, {}, "bottom", 60}};
  RepositionAnchorLabels(labels, 12);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].vAnchorName, "top");
  EXPECT_EQ(labels[0].vPointUse, (TIntPoint{10, 100}));
  EXPECT_EQ(labels[1].vPointUse, (TIntPoint{40, 115}));
  EXPECT_EQ(labels[2].vPointUse, (TIntPoint{300, 101}));
}

TEST_F(GlyphEditPainter, AnchorsOfAFontAreMarkedAndLabelled) {
  const std::string file = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-noto-core is not installed";
  TPainterFontFixture f(file);
  f.Show("a");
  f.fProject.Anchors().SetVisible(true);
  f.fPainter.fScaleFactor = 0.3;
  f.fPainter.fScrollPos = {-200, -1100};
  TBitmap frame(400, 500);
  f.Draw(frame);
  SavePainterFrame(frame, "anchors");
  ASSERT_FALSE(f.fPainter.fLastAnchorLabels.empty());
  for (const TAnchorLabel& l : f.fPainter.fLastAnchorLabels) EXPECT_FALSE(l.vAnchorName.empty());
}

// A painter whose shaping raises.
class TFailingShapePainter : public TGlyphEditPainterBase {
protected:
  void ShapeRun(TGlyphRun&) override { throw std::runtime_error("no shaping today"); }
};

TEST_F(GlyphEditPainter, AShapingFailureEmptiesTheRunAndTheFrameIsPainted) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(file);
  TVellumforgeProject project(&font);
  TFailingShapePainter painter;
  painter.fFontContainer = &font;
  painter.fVellumforgeProject = &project;
  painter.fLayer = font.DefaultMaster();
  painter.fActiveLayer = font.Items(font.GlyphIndexByName("V"))->Layers().DefaultMaster();
  TSmartText text;
  text.AddText("AVA");
  text.SetCurrent(1);
  painter.fSmartText = &text;
  painter.fScaleFactor = 0.1;
  painter.fScrollPos = {-100, -1500};
  TBitmap frame(300, 300);
  std::unique_ptr<TCanvas> canvas = CreateCanvas(frame);
  EXPECT_NO_THROW(painter.PaintOnCanvas(*canvas));
  ASSERT_NE(painter.GlyphRun(), nullptr);
  EXPECT_EQ(painter.GlyphRun()->Count(), 0);
  // The edited V is drawn all the same: ink at its crossing point.
  const TIntPoint inside = painter.UnitsToPixel({684, 50});
  EXPECT_TRUE(PainterInk(frame.Pixel(inside.X, inside.Y)));
}

}  // namespace
}  // namespace vf
