// The optical metrics engine: raster sizes, property clamps, symmetry
// scores and pair caching on small glyphs, and the side profiles of DejaVu
// Sans against FreeType's rendering (python3-freetype) of the same outlines
// at the same scale and origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/opticalmetrics.h"

namespace vf {
namespace {

// Tests the optical metrics engine on hand-made polygons, where raster sizes follow from the
// scale, and on DejaVu Sans, where two engines are compared with each other and the rasters with
// FreeType's. The engine works over a font the test owns: BuildChar draws a glyph's raster,
// RasterOf reads it, and the kern calls give pairs that stay cached until a setting such as
// FaultFactor1 changes. The fixture installs Qt drawing before each test body, so tests that build
// rasters belong to it.
class OpticalMetrics : public ::testing::Test {
protected:
  void SetUp() override { InstallQtDrawing(); }
};

// Appends one path with the points in the given order. They go straight into the contour, so
// Changed() follows once the last one is in.
void AddPolygon(TOutlineBase& aOutline, std::initializer_list<std::pair<double, double>> aPoints) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (const auto& [x, y] : aPoints) c.AddNewPointDouble(x, y, true);
  aOutline.Changed();
}

// A font of 1000 units per em; each glyph mapped to a code point from 'a' on.
struct TShapes {
  TShapes() {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
  }
  // Returns the glyph index, which is independent of the code point: fNext alone picks the letter,
  // so the first call maps 'a' and the second 'b'. An empty list makes a glyph without contour.
  // The index is right only while AddGlyph appends at the end.
  int32_t Add(std::initializer_list<std::pair<double, double>> aPoints) {
    TGlyphContainer* g = Font.AddGlyph();
    if (aPoints.size()) AddPolygon(g->Layers().DefaultMaster()->Outline(), aPoints);
    const int32_t index = Font.Count() - 1;
    g->SetName("g" + std::to_string(index));
    Font.AddCharacter(static_cast<int32_t>('a' + fNext++), index);
    return index;
  }
  TFontContainer Font;
  int fNext = 0;
};

TEST_F(OpticalMetrics, RasterWidthsPropertiesAndSymmetry) {
  TShapes f;
  // At 0.2 pixels per unit this is a tenth of a pixel wide and the next shape 4000 pixels, so they
  // probe both ends of the raster width: 4 and 2001 columns. The box, 80 pixels wide, gets 83.
  const int32_t thin = f.Add({{0, 0}, {0, 700}, {0.5, 700}, {0.5, 0}});
  const int32_t wide = f.Add({{0, 0}, {0, 700}, {20000, 700}, {20000, 0}});
  const int32_t box = f.Add({{100, 0}, {100, 700}, {500, 700}, {500, 0}});
  const int32_t ell = f.Add({{100, 0}, {100, 700}, {200, 700}, {200, 100}, {500, 100}, {500, 0}});
  TOpticalMetrics engine(f.Font, nullptr);
  EXPECT_DOUBLE_EQ(engine.ScaleFactor(), 0.2);
  for (int32_t g : {thin, wide, box, ell}) engine.BuildChar(g);
  EXPECT_EQ(engine.RasterOf(thin)->CharWidth(), 4);
  EXPECT_EQ(engine.RasterOf(wide)->CharWidth(), 2001);
  EXPECT_EQ(engine.RasterOf(box)->CharWidth(), 83);
  EXPECT_EQ(engine.RasterOf(box)->ActualHeight(), 400);
  // The box's ink starts at column 1 and reaches 0.7 em above row 300.
  const TSideCoordinateList& left = engine.RasterOf(box)->SideCoordinatesLeft();
  // 700 units at 0.2 give 140 rows, 160 to 299, so row 300 is the first one below the ink.
  ASSERT_EQ(left.size(), 140u);
  EXPECT_EQ(left.front().Coordinate.Y, 160);
  EXPECT_EQ(left.back().Coordinate.Y, 299);
  EXPECT_EQ(left.front().Coordinate.X, 1);
  // 400 units are 80 columns, counted from column 1, so the last one is 80.
  EXPECT_EQ(engine.RasterOf(box)->SideCoordinatesRight().front().Coordinate.X, 80);
  EXPECT_DOUBLE_EQ(engine.RasterOf(box)->Symmetric(), 1);
  EXPECT_DOUBLE_EQ(engine.RasterOf(ell)->Symmetric(), 0);

  EXPECT_EQ(engine.RasterCount(), 4);
  // 100 is raised to 400, the height already in use, and the four rasters survive. The setters
  // below clamp too: 0.6 falls to 0.5, 0.01 rises to 0.05 and a margin of 0 to 0.03.
  engine.SetRasterHeight(100);
  EXPECT_EQ(engine.RasterHeight(), 400);
  EXPECT_EQ(engine.RasterCount(), 4);
  engine.SetUpemPerc(0.6);
  EXPECT_DOUBLE_EQ(engine.UpemPerc(), 0.5);
  engine.SetUpemPerc(0.01);
  EXPECT_DOUBLE_EQ(engine.UpemPerc(), 0.05);
  engine.SetMarginPerc(0);
  EXPECT_DOUBLE_EQ(engine.MarginPerc(), 0.03);
  engine.KernValueOfGlyphIndexes(box, ell, 0, 0);
  // Setting the value already held keeps the cached pair; a different one drops the pairs but not
  // the rasters.
  engine.SetFaultFactor1(engine.FaultFactor1());
  EXPECT_EQ(engine.PairCount(), 1);
  engine.SetFaultFactor1(25);
  EXPECT_EQ(engine.PairCount(), 0);
  EXPECT_EQ(engine.RasterCount(), 4);
  EXPECT_THROW(engine.BuildChar(f.Font.Count()), Exception);
}

TEST_F(OpticalMetrics, EmptyGlyphsMissingCodePointsAndBadFonts) {
  TShapes f;
  const int32_t box = f.Add({{100, 0}, {100, 700}, {500, 700}, {500, 0}});
  const int32_t empty = f.Add({});
  TOpticalMetrics engine(f.Font, nullptr);
  engine.SetFaultFactor1(25);
  // An empty glyph still yields a pair object, with Found false and value 0, and glyph index -1
  // below yields one that is not found. Null is the answer for a code point without glyph, which
  // also leaves the pair count as it was.
  const TKernPair* pair = engine.KernValueOfGlyphIndexes(box, empty, 'a', 'b');
  EXPECT_FALSE(pair->Found);
  EXPECT_EQ(pair->Value, 0);
  EXPECT_TRUE(engine.RasterOf(empty)->SideCoordinatesLeft().empty());
  const TKernPair* missing = engine.KernValueOfGlyphIndexes(box, -1, 'a', 0);
  EXPECT_FALSE(missing->Found);
  const int32_t pairs = engine.PairCount();
  EXPECT_EQ(engine.KernValueOfChars('a', 0x10FFFF), nullptr);
  EXPECT_EQ(engine.PairCount(), pairs);

  TFontContainer zero;
  zero.Init(false, 8);
  zero.GlobalMetrics().fUnitsPerEm = 0;
  // Zero units per em give no usable scale, so the constructor itself throws, before any raster is
  // asked for.
  EXPECT_EQ(test::ExceptionMessage([&] { TOpticalMetrics bad(zero, nullptr); }),
            "The font's units per em (0) cannot be measured optically.");
}

// Null when the font is not installed, so callers assert before they dereference it.
std::unique_ptr<TFontContainer> DejaVuSans() {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) return nullptr;
  auto font = std::make_unique<TFontContainer>();
  TOpenTypeImporter(*font).ImportFromFile(path);
  return font;
}

TEST_F(OpticalMetrics, PairsAreRepeatableWhateverTheOrderOfRequests) {
  const std::unique_ptr<TFontContainer> font = DejaVuSans();
  ASSERT_TRUE(font) << "fonts-dejavu-core is needed";
  const std::string text = "AVTovaLYnoHx";
  std::map<std::pair<char, char>, int32_t> forward;
  TOpticalMetrics a(*font, nullptr), b(*font, nullptr);
  a.SetFaultFactor1(25);
  b.SetFaultFactor1(25);
  // The text has 12 letters but o twice, so the 144 pairs asked for are 121 different ones.
  for (char l : text)
    for (char r : text) {
      const TKernPair* p = a.KernValueOfChars(l, r);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->Found) << l << r;
      forward[{l, r}] = p->Value;
      EXPECT_EQ(a.KernValueOfChars(l, r), p);  // from the cache
    }
  // The second engine has its own cache and meets the pairs in reverse, so a value that depended
  // on earlier requests would differ.
  for (auto l = text.rbegin(); l != text.rend(); ++l)
    for (auto r = text.rbegin(); r != text.rend(); ++r)
      EXPECT_EQ(b.KernValueOfChars(*l, *r)->Value, (forward[{*l, *r}])) << *l << *r;
  // Round letters want less space than straight ones; a pair needs some.
  const int32_t oo = forward[{'o', 'o'}], hh = forward[{'H', 'H'}];
  EXPECT_LT(oo, hh);
  EXPECT_GT(hh, 0);
}

// FreeType renders each glyph unhinted at 200 pixels per em, anti-aliased
// with the non-zero rule, placed at our origin; a pixel is ink when its grey
// composited over white is below 200. One line per glyph: the name, then
// "row:first:last" for each row with ink.
const char* kFreeTypeScript = R"PY(
import sys, freetype
face = freetype.Face(sys.argv[1])
face.set_char_size(0, 200 * 64 * 72 // 72, 72, 72)
upem = face.units_per_EM; s = 200.0 / upem
flags = freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP | freetype.FT_LOAD_NO_AUTOHINT
for line in open(sys.argv[2]):
    name, xmin = line.split(); xmin = float(xmin)
    face.load_glyph(face.get_name_index(name.encode()), flags)
    face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
    bm = face.glyph.bitmap; left = face.glyph.bitmap_left; top = face.glyph.bitmap_top
    buf = bm.buffer
    ox = 1 - round(xmin * s)
    rows = []
    for j in range(bm.rows):
        ink = [i for i in range(bm.width) if 255 - (buf[j * bm.pitch + i] * 255 // 256) < 200]
        if ink: rows.append('%d:%d:%d' % (300 - top + j, ox + left + ink[0], ox + left + ink[-1]))
    print(name, ' '.join(rows))
)PY";

TEST_F(OpticalMetrics, DejaVuSansProfilesMatchFreeType) {
  const std::unique_ptr<TFontContainer> font = DejaVuSans();
  ASSERT_TRUE(font) << "fonts-dejavu-core is needed";
  TOpticalMetrics engine(*font, nullptr);
  test::TScratch scratch("opticalmetrics");
  const std::string listing = scratch.fPath + "/glyphs.txt";
  std::ostringstream names;
  // The script multiplies this left edge by the scale and rounds it to place the glyph; the
  // default six digits could lose part of it.
  names.precision(12);
  // Points into the engine's rasters, so the engine must keep them until the comparison ends. The
  // key is the glyph name, as in the script's output.
  std::map<std::string, const TCharacterRaster*> rasters;
  for (int32_t cp = 0x21; cp < 0x7F; ++cp) {
    TCharacterContainer* c = font->CharacterByCodepoint(cp);
    if (!c || !c->Glyph()) continue;
    TGlyphContainer* g = c->Glyph();
    engine.BuildChar(g->GlyphIndex());
    rasters[g->GetGlyphName()] = engine.RasterOf(g->GlyphIndex());
    names << g->GetGlyphName() << ' ' << g->Layers().DefaultMaster()->Outline().BoundingBoxInk().Left << '\n';
  }
  test::WriteFileText(listing, names.str());
  const test::TProcessResult r =
      test::RunPython(kFreeTypeScript, {test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), listing});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  int glyphs = 0, rowsCompared = 0;
  std::string off;
  std::istringstream in(r.Output);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, cell;
    fields >> name;
    const TCharacterRaster* raster = rasters.at(name);
    std::map<int, std::pair<int, int>> ours, peer;
    // The two side lists run in parallel: entry i of both belongs to the same row, whose number is
    // taken from the left one.
    for (size_t i = 0; i < raster->SideCoordinatesLeft().size(); ++i)
      ours[raster->SideCoordinatesLeft()[i].Coordinate.Y] = {raster->SideCoordinatesLeft()[i].Coordinate.X,
                                                            raster->SideCoordinatesRight()[i].Coordinate.X};
    while (fields >> cell) {
      int row, first, last;
      ASSERT_EQ(std::sscanf(cell.c_str(), "%d:%d:%d", &row, &first, &last), 3) << cell;
      peer[row] = {first, last};
    }
    ++glyphs;
    int unmatched = 0;
    for (const auto& [row, sides] : peer) {
      const auto it = ours.find(row);
      if (it == ours.end()) {
        ++unmatched;
        continue;
      }
      ++rowsCompared;
      // One pixel of difference is allowed on each side. Deviations are gathered in one string, so
      // that a failure names them all.
      if (std::abs(it->second.first - sides.first) > 1 || std::abs(it->second.second - sides.second) > 1)
        off += " " + name + "@" + std::to_string(row);
    }
    unmatched += static_cast<int>(std::count_if(ours.begin(), ours.end(), [&](const auto& o) { return !peer.count(o.first); }));
    // Only a row at the top or the bottom of a curve may be ink on one side alone.
    if (unmatched > 2) off += " " + name + " (" + std::to_string(unmatched) + " rows on one side only)";
  }
  EXPECT_EQ(glyphs, static_cast<int>(rasters.size()));
  // An empty list of deviations means something only if many rows were really compared.
  EXPECT_GT(rowsCompared, 10000);
  EXPECT_TRUE(off.empty()) << off;
}

}  // namespace
}  // namespace vf
