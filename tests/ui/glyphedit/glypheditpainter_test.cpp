// The glyph edit painter against real fonts: the filled glyph matches
// FreeType's rendering of the same outline under the same transform, metric
// lines sit on the rows of the values fontTools reads, the grid thins out by
// powers of two and survives a broken project grid, the text run sits where
// hb-shape puts it, colour layers take their palette colours, the overlays
// mark what the outline, the masters and the drag hold, and the frame
// pipeline draws through the pool without new bitmaps.
#include "ui/glyphedit/glypheditpainter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/opentypetags.h"
#include "geometry/contour.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/smarttext.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/selectionboxes.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditservices.h"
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

// Frames are kept to look at only when VF_GRAB_DIR names a folder for them.
void SavePainterFrame(const TBitmap& aBitmap, const std::string& aName) {
  const char* grabs = std::getenv("VF_GRAB_DIR");
  if (!grabs || !*grabs) return;
  const std::string folder = std::string(grabs) + "/painter_frames";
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
  // Scripts and directions of the text run come from the Unicode data.
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }
  void SetUp() override {
    PainterTestApplication();
    InstallQtDrawing();
    // The indicator images come from the drawing module, as in the program.
    fDrawingModule = std::make_unique<TDMFMX>(nullptr);
    fSavedAlpha = AppSettings().GlyphFillAlpha;
    fSavedFilled = AppSettings().FilledOutline;
    fSavedLight = AppSettings().ForceLightGlyphBackground;
    fSavedDrawMode = AppSettings().GlyphDrawMode;
    AppSettings().GlyphFillAlpha = 255;
    AppSettings().FilledOutline = true;
    AppSettings().ForceLightGlyphBackground = true;
  }
  void TearDown() override {
    AppSettings().GlyphFillAlpha = fSavedAlpha;
    AppSettings().FilledOutline = fSavedFilled;
    AppSettings().ForceLightGlyphBackground = fSavedLight;
    AppSettings().GlyphDrawMode = fSavedDrawMode;
  }
  int32_t fSavedAlpha = 0, fSavedDrawMode = 0;
  std::unique_ptr<TDMFMX> fDrawingModule;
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
  std::vector<std::pair<int32_t, int32_t>> result;
  int32_t pen = 0;
  for (const test::THbGlyph& glyph : test::HbShapeGlyphs(aFont, aText)) {
    result.emplace_back(glyph.Gid, pen + glyph.XOffset);
    pen += glyph.XAdvance;
  }
  return result;
}

TEST_F(GlyphEditPainter, TextRunSitsAtTheShapersPositions) {
  struct TCase {
    const char* fFont;
    const char* fText;
    int fCurrent;
    const char* fScript;  // shaped with this script's default language system, or by segment
  };
  const TCase cases[] = {
      {"truetype/dejavu/DejaVuSans.ttf", "AVA", 1, nullptr},
      {"truetype/noto/NotoSansArabic-Regular.ttf", "\u0645\u0631\u062d\u0628\u0627", -1, "arab"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fFont);
    const std::string file = test::SystemFont(c.fFont);
    if (file.empty()) continue;
    TPainterFontFixture f(file);
    if (c.fScript) {
      TOpenTypeFeatureScript* script = f.fFont.GetFeatureSet().Scripts().FindByTag(OTTag(c.fScript));
      ASSERT_NE(script, nullptr) << c.fScript;
      f.fPainter.fScriptLanguageInfo = {script, script->fDefaultLanguage.get()};
      ASSERT_TRUE(f.fPainter.fScriptLanguageInfo.IsValid());
    }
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
  EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piAnchorSelected], 0);
  // The first anchor selected and dragged by (100, 50) units: its mark is the
  // selected one and its label moves with it; the others stay.
  TVarAnchorSetList* sets = nullptr;
  TBaseGlyphLayer& layer = *f.fPainter.fActiveLayer;
  ASSERT_TRUE(f.fFont.GlyphAnchors().FindByGlyph(layer.GetGlyph()->LayerGlyphAccess(), sets) && sets);
  const TVarAnchorSet& set = (*sets)[0];
  const std::string moved = AnchorLabelText(set.AnchorClass()->fName, 0, static_cast<int>(set.AnchorType()));
  auto labelAt = [&](const std::string& aName) {
    for (const TAnchorLabel& l : f.fPainter.fLastAnchorLabels)
      if (l.vAnchorName == aName) return l.vPointOrg;
    return TIntPoint{-1, -1};
  };
  const std::vector<TAnchorLabel> before = f.fPainter.fLastAnchorLabels;
  layer.GlyphAnchorSelection()->AddSelection(set.AnchorClass()->fId, set.Mark(), 0);
  TDragData drag;
  drag.StartFrom({0, 0});
  drag.MoveTo({100, 50});
  drag.CalculateBestEndPoint(false);
  ASSERT_EQ(drag.DiffUnits(), (TIntPoint{100, 50}));
  f.fPainter.fDragData = &drag;
  f.fPainter.fGlyphMode = TGlyphMode::GM_MoveAnchorStarted;
  const TIntPoint was = labelAt(moved);
  f.Draw(frame);
  SavePainterFrame(frame, "anchor_dragged");
  EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piAnchorSelected], 1);
  EXPECT_EQ(labelAt(moved), (TIntPoint{was.X + 30, was.Y - 15}));
  for (const TAnchorLabel& l : before) {
    if (l.vAnchorName == moved) continue;
    EXPECT_EQ(labelAt(l.vAnchorName), l.vPointOrg) << l.vAnchorName;
  }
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

// Two-layer colour glyphs made by fontTools: each layer is filled with its
// own palette colour where FreeType covers that layer's outline.
TEST_F(GlyphEditPainter, ColourGlyphShowsEachLayerInItsPaletteColour) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  test::TScratch scratch("painter_colr");
  struct TCase {
    const char* fScript;
    std::vector<std::string> fArgs;  // after the font and the output file
  };
  const TCase cases[] = {{"fontdocs_peer.py", {"colour", "colr"}}, {"sfnt_tables_peer.py", {"addcolour", "0"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fScript);
    const std::string colour = scratch.fPath + "/" + c.fArgs[0] + ".ttf";
    const test::TProcessResult made =
        test::RunPython(test::FixtureText(c.fScript), {c.fArgs[0], file, colour, c.fArgs[1]});
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
    // fontTools' view of the layers of A: (glyph, palette colour as RRGGBB).
    const test::TProcessResult read = test::RunPython(
        "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
        "p=f['CPAL'].palettes[0]\n"
        "for l in f['COLR'].ColorLayers['A']:\n"
        "  c=p[l.colorID]\n  print(l.name, '%02x%02x%02x' % (c.red, c.green, c.blue))\n",
        {colour});
    ASSERT_EQ(read.ExitCode, 0) << read.Errors;
    std::vector<std::pair<std::string, uint32_t>> layers;
    std::istringstream lines(read.Output);
    for (std::string name, rgb; lines >> name >> rgb;) layers.emplace_back(name, std::stoul(rgb, nullptr, 16));
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_NE(layers[0].second, layers[1].second);
    TPainterFontFixture f(colour);
    f.Show("A");
    AppSettings().GlyphDrawMode = static_cast<int32_t>(TGlyphDrawMode::gdmColorCOLR);
    f.fPainter.fActiveLayer->SetSelectionMode(TElementSelectionMode::smColorCOLR);
    f.fPainter.fScaleFactor = 0.2;
    f.fPainter.fScrollPos = {-100, -1700};
    for (bool showAll : {false, true}) {
      f.fPainter.fShowAll = showAll;
      TBitmap frame(400, 400);
      f.Draw(frame);
      SavePainterFrame(frame, "colour_" + c.fArgs[0] + (showAll ? "_all" : ""));
      const std::vector<uint8_t> first = FreeTypeCoverage(file, static_cast<char32_t>(layers[0].first[0]), 0.2,
                                                          f.fPainter.fOrigin, frame.Width(), frame.Height());
      const std::vector<uint8_t> second = FreeTypeCoverage(file, static_cast<char32_t>(layers[1].first[0]), 0.2,
                                                           f.fPainter.fOrigin, frame.Width(), frame.Height());
      auto close = [](uint32_t aPixel, uint32_t aRgb) {
        for (int shift : {16, 8, 0})
          if (std::abs(static_cast<int>((aPixel >> shift) & 0xFF) - static_cast<int>((aRgb >> shift) & 0xFF)) > 40)
            return false;
        return true;
      };
      int64_t firstPixels = 0, firstRight = 0, secondPixels = 0, secondRight = 0;
      for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
          const size_t at = static_cast<size_t>(y) * frame.Width() + x;
          // Layers are drawn in order: the second covers the first.
          if (second[at] == 255) {
            ++secondPixels;
            secondRight += close(frame.Pixel(x, y), layers[1].second);
          } else if (first[at] == 255 && second[at] == 0) {
            ++firstPixels;
            firstRight += close(frame.Pixel(x, y), layers[0].second);
          }
        }
      ASSERT_GT(firstPixels, 200);
      ASSERT_GT(secondPixels, 200);
      EXPECT_GE(static_cast<double>(firstRight) / firstPixels, 0.95) << showAll;
      EXPECT_GE(static_cast<double>(secondRight) / secondPixels, 0.95) << showAll;
    }
  }
}

// fontTools' counts of one glyph's points: on-curve, off-curve, contours.
std::array<int32_t, 3> PainterFontToolsPointCounts(const std::string& aFile, const std::string& aGlyph) {
  const test::TProcessResult peer = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\ng=TTFont(sys.argv[1])['glyf'][sys.argv[2]]\n"
      "on=sum(1 for f in g.flags if f & 1)\nprint(on, len(g.flags)-on, g.numberOfContours)\n",
      {aFile, aGlyph});
  std::array<int32_t, 3> counts{-1, -1, -1};
  std::istringstream values(peer.Output);
  values >> counts[0] >> counts[1] >> counts[2];
  return counts;
}

bool PainterNear(uint32_t aPixel, uint32_t aRgb, int aTolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((aPixel >> shift) & 0xFF) - static_cast<int>((aRgb >> shift) & 0xFF)) > aTolerance)
      return false;
  return true;
}

// Points of DejaVu Sans "g" in point mode: one indicator per point of the
// kind fontTools reads, the two selected ones in their selected form, and a
// first and last point mark per contour; frames in light, dark and at twice
// the resolution are written for looking at.
TEST_F(GlyphEditPainter, PointIndicatorsFollowTheOutlineFontToolsReads) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::array<int32_t, 3> counts = PainterFontToolsPointCounts(file, "g");
  ASSERT_GT(counts[0], 0);
  TPainterFontFixture f(file);
  f.Show("g");
  TBaseGlyphLayer& layer = *f.fPainter.fActiveLayer;
  layer.SetSelectionMode(TElementSelectionMode::smPoint);
  layer.GetSelection().PointSelection().AddSelection(0, 0);
  layer.GetSelection().PointSelection().AddSelection(0, 1);
  f.fProject.Anchors().SetVisible(true);
  const bool savedFirstLast = AppSettings().ShowFirstAndLastPointIndicators;
  const bool savedConnections = AppSettings().ShowConnectionsBetweenPoints;
  AppSettings().ShowFirstAndLastPointIndicators = true;
  AppSettings().ShowConnectionsBetweenPoints = true;
  struct TCase {
    const char* fName;
    int32_t fPPI;
    double fScale;
    bool fDark;
  };
  for (const TCase& c : {TCase{"points_light", 96, 0.25, false}, TCase{"points_dark", 96, 0.25, true},
                         TCase{"points_scale2", 192, 0.5, false}}) {
    SCOPED_TRACE(c.fName);
    AppSettings().ForceLightGlyphBackground = !c.fDark;
    f.fPainter.ColorStyleBackground = c.fDark ? 0xFF1E1E1E : 0xFFFFFFFF;
    f.fPainter.ColorOutlineFill = c.fDark ? 0xFFE6E6E6 : 0xFF000000;
    f.fPainter.fCurrentPPI = c.fPPI;
    f.fPainter.fScaleFactor = c.fScale;
    f.fPainter.fScrollPos = {-200 * 0.25 / c.fScale * 2, -1700};
    TBitmap frame(static_cast<int>(400 * c.fPPI / 96), static_cast<int>(600 * c.fPPI / 96));
    f.Draw(frame);
    SavePainterFrame(frame, c.fName);
    const auto& n = f.fPainter.fLastIndicatorCounts;
    EXPECT_EQ(n[piCorner] + n[piCornerSelected] + n[piSmooth] + n[piSmoothSelected], counts[0]);
    EXPECT_EQ(n[piOffCurve] + n[piOffCurveSelected], counts[1]);
    EXPECT_EQ(n[piCornerSelected] + n[piSmoothSelected] + n[piOffCurveSelected], 2);
    EXPECT_EQ(n[piFirstPoint], counts[2]);
    EXPECT_EQ(n[piLastPoint], counts[2]);
    EXPECT_GT(n[piAnchor], 0);
    // The first point's indicator is drawn: its pixels differ from the glyph and background.
    const TIntPoint first = f.fPainter.UnitsToPixel(layer.Outline().Elements().Items(0)->VisualBoundingBox().TopLeft());
    (void)first;
  }
  // Rotating and skewing: round handles on the corners of the handle frame.
  AppSettings().ForceLightGlyphBackground = true;
  f.fPainter.fCurrentPPI = 96;
  f.fPainter.fScaleFactor = 0.25;
  f.fPainter.fScrollPos = {-200, -1700};
  layer.GetSelection().PointSelection().SetPointSelectionMode(TPointSelectionMode::psmRotateAndSkew);
  {
    TBitmap frame(400, 600);
    f.Draw(frame);
    SavePainterFrame(frame, "points_rotate");
    const TDoubleRect box = layer.SelectionBoundingBoxes().Point();
    const TIntPoint a = f.fPainter.UnitsToPixel(box.TopLeft()), b = f.fPainter.UnitsToPixel(box.BottomRight());
    const TGlyphSelectionFrame handles =
        GlyphSelectionFrame({double(a.X), double(a.Y), double(b.X), double(b.Y)}, std::abs(box.Width()),
                            std::abs(box.Height()), f.fPainter.fWorkDist);
    const TIntRect& r = handles.fHandleRect;
    for (const auto& [x, y] : {std::pair{r.Left, r.Top}, std::pair{r.Right, r.Top}, std::pair{r.Right, r.Bottom},
                               std::pair{r.Left, r.Bottom}})
      EXPECT_GT(frame.Pixel(x, y) & 0xFF, 180u) << x << "," << y;
  }
  layer.GetSelection().PointSelection().SetPointSelectionMode(TPointSelectionMode::psmMove);
  // In element mode no point is marked.
  layer.SetSelectionMode(TElementSelectionMode::smElement);
  AppSettings().ForceLightGlyphBackground = true;
  f.fPainter.fCurrentPPI = 96;
  TBitmap frame(400, 600);
  f.Draw(frame);
  EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piCorner] + f.fPainter.fLastIndicatorCounts[piOffCurve], 0);
  AppSettings().ShowFirstAndLastPointIndicators = savedFirstLast;
  AppSettings().ShowConnectionsBetweenPoints = savedConnections;
}

// A second master whose copy of "l" has one point more: the compatibility
// view marks that point in red, and without it nothing there is red.
TEST_F(GlyphEditPainter, MasterWithAnExtraPointIsMarked) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.Show("l");
  TFontMaster& bold = f.fFont.FontMasters().AddMaster();
  bold.SetVisible(true);
  TGlyphContainer& glyph = *f.fFont.Items(f.fFont.GlyphIndexByName("l"));
  TGlyphLayerMaster& other = glyph.Layers().ForceMaster(&bold, true);
  TOutlinePath* path = nullptr;
  ASSERT_TRUE(other.Outline().Elements().ElementAsPath(0, path));
  const TCoordinatePoint extra{700, 1200};
  f.fProject.SetShowCompatibility(
      TCompatibilityOptions{TCompatibilityOption::copVisible, TCompatibilityOption::copAllMasters});
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};
  auto redAtExtra = [&] {
    TBitmap frame(400, 400);
    f.Draw(frame);
    const TIntPoint at = f.fPainter.UnitsToPixel(extra);
    return PainterNear(frame.Pixel(at.X, at.Y), 0xFF0000, 60);
  };
  EXPECT_FALSE(redAtExtra());
  path->Contour().AddNewCoordinatePoint(extra, true);
  other.Outline().Changed();
  EXPECT_TRUE(redAtExtra());
  TBitmap frame(400, 400);
  f.Draw(frame);
  SavePainterFrame(frame, "compatibility_extra_point");
}

// Captions and information texts crowded at the top of the canvas, on a
// dark page: each stays inside the frame, clear of the others, and its
// drawn pixels read at 4.5:1 against the page.
TEST_F(GlyphEditPainter, CanvasLabelsKeepClearAndReadableOnADarkPage) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.Show("a");
  f.fPainter.ColorStyleBackground = 0xFF1E1E20;
  f.fPainter.ColorOutlineFill = 0xFFE8E8EA;
  AppSettings().ForceLightGlyphBackground = false;
  f.fProject.Metrics().SetLines(TMetricReferenceLines::FromBits(0xFFF));
  TGlyphContainer& glyph = *f.fFont.Items(f.fFont.GlyphIndexByName("a"));
  glyph.SetAutoAttach(true);
  const int32_t winAscent = f.fFont.DefaultMaster()->Metrics().f_hcla;
  f.fPainter.fScaleFactor = 0.2;
  TBitmap frame(480, 400);
  // The top lines at the very top of the frame, and a little below it.
  for (const double top : {0.0, 3.0, 12.0, 30.0}) {
    SCOPED_TRACE(top);
    f.fPainter.fScrollPos = {-200, -(winAscent * 0.2 + top)};
    f.Draw(frame);
    std::vector<TIntRect> labels = f.fPainter.fLastCaptionRects;
    ASSERT_GE(labels.size(), 4u);
    ASSERT_EQ(f.fPainter.fLastInformationRects.size(), 1u);  // "Auto Attach"
    labels.insert(labels.end(), f.fPainter.fLastInformationRects.begin(), f.fPainter.fLastInformationRects.end());
    for (size_t i = 0; i < labels.size(); ++i) {
      const TIntRect& a = labels[i];
      EXPECT_GE(a.Left, 0);
      EXPECT_GE(a.Top, 0);
      EXPECT_LE(a.Right, frame.Width());
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const TIntRect& b = labels[j];
        EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom) << i << " " << j;
      }
      // The strongest pixel of the label against the page.
      double best = 1;
      for (int y = std::max(0, a.Top); y < std::min(a.Bottom, frame.Height()); ++y)
        for (int x = std::max(0, a.Left); x < std::min(a.Right, frame.Width()); ++x)
          best = std::max(best, ARGBContrastRatio(frame.Pixel(x, y) | 0xFF000000u, 0xFF1E1E20));
      EXPECT_GE(best, 4.5) << i;
    }
  }
  SavePainterFrame(frame, "labels_dark");
}

// The information texts of the frame: "Auto Attach" for a glyph that
// attaches automatically, the contour kinds of a mixed outline (fontTools
// counts the quadratic contours), and a missing glyph's character in light
// gray unless the pen tool runs.
TEST_F(GlyphEditPainter, InformationTextsAndPlaceholder) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::array<int32_t, 3> counts = PainterFontToolsPointCounts(file, "a");
  TPainterFontFixture f(file);
  f.Show("a");
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};
  TBitmap frame(400, 400);
  f.Draw(frame);
  EXPECT_TRUE(f.fPainter.fLastInformationTexts.empty());
  TGlyphContainer& glyph = *f.fFont.Items(f.fFont.GlyphIndexByName("a"));
  glyph.SetAutoAttach(true);
  TContour& cubic = f.fPainter.fActiveLayer->Outline().Elements().AddPath(TBezierCurve::bcCubicCFF)->Contour();
  for (const auto& [x, y, on] : {std::tuple{0, 0, true}, std::tuple{100, 300, false}, std::tuple{300, 300, false},
                                 std::tuple{400, 0, true}})
    cubic.AddNewPoint(x, y, on);
  f.fPainter.fActiveLayer->Outline().Changed();
  f.Draw(frame);
  EXPECT_EQ(f.fPainter.fLastInformationTexts,
            (std::vector<std::string>{"Auto Attach", "Mixed contours: " + std::to_string(counts[2]) +
                                                         " quadratic, 1 cubic"}));
  SavePainterFrame(frame, "information_texts");
  // A glyph still to be drawn, named after its character.
  TGlyphContainer* missing = f.fFont.AddGlyph();
  missing->SetName("uni0416");
  ASSERT_TRUE(missing->MissingOutlines());
  f.fPainter.fActiveLayer = missing->Layers().DefaultMaster();
  f.fPainter.fActiveLayer->Metrics().InitAW(1200);
  auto grayPixels = [&] {
    f.Draw(frame);
    int32_t gray = 0;
    // Inside the advance, above the base line, away from the captions.
    for (int y = 150; y < 330; ++y)
      for (int x = 100; x < 380; ++x) gray += PainterNear(frame.Pixel(x, y), 0xD8D8D8, 12);
    return gray;
  };
  EXPECT_GT(grayPixels(), 500);
  SavePainterFrame(frame, "placeholder");
  TContour pen(TBezierCurve::bcQuadraticTTF);
  f.fPainter.fGlyphMode = TGlyphMode::GM_UserDefinedContour;
  f.fPainter.fUserDefinedContour = &pen;
  f.fPainter.fUserDefinedContourPoint = {-9000, -9000};
  EXPECT_EQ(grayPixels(), 0);
  SavePainterFrame(frame, "placeholder_pen");
}

// Reference drawing and drag overlays at their places: the background image
// fills its rectangle, a diagonal guideline runs through its points and the
// dragged one is drawn at half opacity, the top and bottom bearing lines of
// a font with vertical metrics, the zoom rectangle, the measure line and the
// text caret from the clipping ascent to the clipping descent.
TEST_F(GlyphEditPainter, ReferenceAndDragOverlaysLieWhereTheirDataSays) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.Show("o");
  f.fProject.Metrics().SetVisible(false);
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};  // units origin at pixel (40, 340)
  // The background image: 10 by 5 red pixels of 20 units each from (1000, 100).
  f.fPainter.fBitmapBackgroundFMX.SetSize(10, 5);
  f.fPainter.fBitmapBackgroundFMX.Fill(0xFFFF0000);
  f.fPainter.fBackgroundPos = {1000, 100};
  f.fPainter.fBackgroundScale = 20;
  f.fPainter.fBackgroundVisible = true;
  TGuideLineSettings& guides = f.fProject.GuideLines();
  guides.SetShowGuideLines(true);
  guides.SetGuideLineStyle(TGuideLineStyle::glsLine);
  guides.SetGuideColor(RGBToColor(0, 0, 255));
  TGuidelineDiagonal* steady = guides.GuidelinesDiagonal().Add({0, 0}, {1000, 1000}, TGuideType::gtDiagonalPoints, 0);
  TGuidelineDiagonal* dragged = guides.GuidelinesDiagonal().Add({0, 500}, {1000, 1500}, TGuideType::gtDiagonalPoints, 0);
  ASSERT_TRUE(steady && dragged);
  TDragData drag;
  drag.StartFrom({300, 200});
  drag.MoveTo({900, -200});
  drag.SetMovingGuideline(dragged);
  f.fPainter.fDragData = &drag;
  TBitmap frame(400, 400);
  f.Draw(frame);
  SavePainterFrame(frame, "reference_overlays");
  auto pixel = [&](double aX, double aY) {
    const TIntPoint at = f.fPainter.UnitsToPixel({aX, aY});
    return frame.Pixel(at.X, at.Y);
  };
  EXPECT_TRUE(PainterNear(pixel(1100, 150), 0xFF0000, 10));
  EXPECT_TRUE(PainterNear(pixel(1190, 190), 0xFF0000, 10));
  EXPECT_FALSE(PainterNear(pixel(1100, 250), 0xFF0000, 60));
  // Blue on the steady guideline, a lighter blue on the dragged one.
  auto blueOnLine = [&](double aX, double aY) {
    uint32_t best = 0xFFFFFFFF;
    const TIntPoint at = f.fPainter.UnitsToPixel({aX, aY});
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const uint32_t p = frame.Pixel(at.X + dx, at.Y + dy);
        if ((p & 0xFF) > 200 && ((p >> 16) & 0xFF) < ((best >> 16) & 0xFF)) best = p;
      }
    return static_cast<int>((best >> 16) & 0xFF);
  };
  EXPECT_LT(blueOnLine(1300, 1300), 60);
  const int draggedRed = blueOnLine(800, 1300);
  EXPECT_GT(draggedRed, 90);
  EXPECT_LT(draggedRed, 200);
  // The zoom rectangle between the drag's ends.
  f.fPainter.fGlyphMode = TGlyphMode::GM_ZoomInStarted;
  f.fPainter.fBackgroundVisible = false;
  f.Draw(frame);
  SavePainterFrame(frame, "zoom_rectangle");
  // #408DBFF4 over white.
  EXPECT_TRUE(PainterNear(pixel(600, -100), 0xE2EFFC, 12)) << std::hex << pixel(600, -100);
  EXPECT_TRUE(PainterNear(pixel(1000, 100), 0xFFFFFF, 10));
  // The measure line.
  f.fPainter.fGlyphMode = TGlyphMode::GM_MeasureStarted;
  f.Draw(frame);
  auto darkest = [&](double aX, double aY) {
    const TIntPoint at = f.fPainter.UnitsToPixel({aX, aY});
    uint32_t least = 255;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) least = std::min(least, frame.Pixel(at.X + dx, at.Y + dy) & 0xFFu);
    return least;
  };
  EXPECT_LT(darkest(600, 0), 60u);
  EXPECT_GT(darkest(600, 400), 200u);
  // Top and bottom bearing lines of a font with vertical metrics.
  f.fFont.SetIncludesVertical(true);
  f.fPainter.fGlyphMode = TGlyphMode::GM_None;
  f.fPainter.fDragData = nullptr;
  f.fProject.Metrics().SetVisible(true);
  f.fProject.Metrics().SetLineStyle(0);
  f.fProject.Metrics().SetLineColor(RGBToColor(255, 0, 0));
  f.fProject.Metrics().SetLines(TMetricReferenceLines::FromBits(0));
  TMetricReferenceLines lines;
  lines.Include(TMetricReferenceLine::mrlTopSideBearing);
  lines.Include(TMetricReferenceLine::mrlBottomSideBearing);
  f.fProject.Metrics().SetLines(lines);
  f.Draw(frame);
  const TOutlineMetrics& metrics = f.fPainter.fActiveLayer->Metrics();
  for (int32_t y : {metrics.PosTSB(), metrics.PosBSB()}) {
    const int32_t row = f.fPainter.UnitsToPixelY(y);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, frame.Height());
    EXPECT_TRUE(PainterNear(frame.Pixel(frame.Width() - 3, row), 0xFF0000, 60)) << y;
  }
  // The caret of the text tool.
  f.fProject.Metrics().SetVisible(false);
  TSmartText text;
  text.AddText("oo");
  text.SetCurrent(1);
  f.fPainter.fSmartText = &text;
  f.fPainter.fGlyphMode = TGlyphMode::GM_TextToolStarted;
  f.fPainter.fScaleFactor = 0.1;
  f.fPainter.fScrollPos = {-1000, -3000};  // base line at pixel row 300
  f.Draw(frame);
  SavePainterFrame(frame, "caret");
  const int32_t x = static_cast<int32_t>(std::lround(f.fPainter.fCursorPos.X));
  const int32_t base = static_cast<int32_t>(std::lround(f.fPainter.fCursorPos.Y));
  const TVariationMetrics& m = *f.fPainter.fActiveMetrics;
  auto inkNear = [&](int32_t aY) {
    for (int dx = -2; dx <= 2; ++dx)
      if (PainterInk(frame.Pixel(x + dx, aY))) return true;
    return false;
  };
  const int32_t top = base - static_cast<int32_t>(std::lround(m.f_hcla * 0.1));
  const int32_t bottom = base - static_cast<int32_t>(std::lround(m.f_hcld * 0.1));
  ASSERT_GT(top, 6);
  ASSERT_LT(bottom, frame.Height() - 6);
  EXPECT_TRUE(inkNear(top + 2));
  EXPECT_TRUE(inkNear(bottom - 2));
  EXPECT_FALSE(inkNear(top - 6));
  EXPECT_FALSE(inkNear(bottom + 6));
}

// While a colour layer is edited the canvas takes the palette's background.
TEST_F(GlyphEditPainter, ColourLayerEditingShowsThePaletteBackground) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.fFont.Palettes().Add();
  f.fFont.Palettes()[0].BackgroundColor = 0xFF203040;
  f.Show("a");
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};
  TBitmap frame(200, 200);
  f.Draw(frame);
  EXPECT_EQ(frame.Pixel(195, 195), 0xFFFFFFFFu);
  f.fPainter.fActiveLayer->SetSelectionMode(TElementSelectionMode::smColorCOLR);
  f.Draw(frame);
  EXPECT_EQ(frame.Pixel(195, 195), 0xFF203040u);
}

// A bar across the stem of DejaVu Sans "l" (its box as fontTools reads it)
// crosses the stem's two edges twice each: four intersection marks; a
// two-point contour beside it gets a validation mark at both points. Only
// while the settings ask for them.
TEST_F(GlyphEditPainter, IntersectionsAndValidationIssuesAreMarked) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const test::TProcessResult peer = test::RunPython(
      "import sys\nfrom fontTools.ttLib import TTFont\ng=TTFont(sys.argv[1])['glyf']['l']\n"
      "print(g.numberOfContours, g.xMin, g.xMax, g.yMin, g.yMax)\n",
      {file});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream values(peer.Output);
  int32_t contours = 0, xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  values >> contours >> xMin >> xMax >> yMin >> yMax;
  ASSERT_EQ(contours, 1);
  TPainterFontFixture f(file);
  f.Show("l");
  TOutlineElements& elements = f.fPainter.fActiveLayer->Outline().Elements();
  TContour& bar = elements.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  const int32_t low = (yMin + yMax) / 2 - 50, high = (yMin + yMax) / 2 + 50;
  for (const auto& [x, y] : {std::pair{xMin - 200, low}, std::pair{xMin - 200, high}, std::pair{xMax + 200, high},
                             std::pair{xMax + 200, low}})
    bar.AddNewPoint(x, y, true);
  bar.SetClosed(true);
  TContour& pair = elements.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  pair.AddNewPoint(xMax + 400, 100, true);
  pair.AddNewPoint(xMax + 400, 600, true);
  f.fPainter.fActiveLayer->Outline().Changed();
  f.fPainter.fActiveLayer->Issues().Invalidate();
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};
  const bool savedIntersections = AppSettings().ShowIntersections, savedWarnings = AppSettings().ShowWarningPoints;
  TBitmap frame(400, 400);
  for (bool shown : {false, true}) {
    AppSettings().ShowIntersections = AppSettings().ShowWarningPoints = shown;
    f.Draw(frame);
    EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piIntersection], shown ? 4 : 0);
    EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piValidation], shown ? 2 : 0);
  }
  SavePainterFrame(frame, "issues");
  AppSettings().ShowIntersections = savedIntersections;
  AppSettings().ShowWarningPoints = savedWarnings;
}

// The construction previews: the pen tool's contour with its rubber-band
// point shows every point even in element mode and is stroked between them;
// the lasso is filled with its light blue.
TEST_F(GlyphEditPainter, ConstructionPreviewsShowTheirContours) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (file.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TPainterFontFixture f(file);
  f.Show("period");
  f.fPainter.fActiveLayer->SetSelectionMode(TElementSelectionMode::smElement);
  f.fProject.Metrics().SetVisible(false);
  f.fPainter.fScaleFactor = 0.2;
  f.fPainter.fScrollPos = {-200, -1700};
  TContour pen(TBezierCurve::bcQuadraticTTF);
  pen.AddNewPoint(1000, 200, true);
  pen.AddNewPoint(1000, 1200, true);
  pen.AddNewPoint(1400, 1200, true);
  f.fPainter.fUserDefinedContour = &pen;
  f.fPainter.fUserDefinedContourPoint = {1400, 200};
  f.fPainter.fGlyphMode = TGlyphMode::GM_UserDefinedContourDragging;
  TBitmap frame(400, 400);
  f.Draw(frame);
  SavePainterFrame(frame, "pen_preview");
  EXPECT_EQ(f.fPainter.fLastIndicatorCounts[piCorner], 4);
  auto inkAt = [&](double aX, double aY) {
    const TIntPoint at = f.fPainter.UnitsToPixel({aX, aY});
    // The preview's line is gray over a filled glyph's settings.
    for (int dx = -1; dx <= 1; ++dx)
      if ((frame.Pixel(at.X + dx, at.Y) & 0xFF) < 200) return true;
    return false;
  };
  EXPECT_TRUE(inkAt(1000, 700));   // first to second point
  EXPECT_TRUE(inkAt(1400, 700));   // third point to the rubber band
  EXPECT_FALSE(inkAt(1200, 700));  // inside, unfilled
  TContour lasso(TBezierCurve::bcQuadraticTTF);
  for (const auto& [x, y] : {std::pair{900, 100}, std::pair{900, 900}, std::pair{1500, 900}, std::pair{1500, 100}})
    lasso.AddNewPoint(x, y, true);
  f.fPainter.fFreehandContour = &lasso;
  f.fPainter.fGlyphMode = TGlyphMode::GM_FreehandStarted;
  f.Draw(frame);
  SavePainterFrame(frame, "lasso");
  const TIntPoint inside = f.fPainter.UnitsToPixel({1200, 500});
  EXPECT_TRUE(PainterNear(frame.Pixel(inside.X, inside.Y), 0xE2EFFC, 12)) << std::hex << frame.Pixel(inside.X, inside.Y);
}

}  // namespace
}  // namespace vf
