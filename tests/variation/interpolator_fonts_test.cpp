// Glyph instances of a small variable TrueType font, judged by fontTools:
// fontTools builds four masters on two axes (one of them off the axes, at a
// corner, with a shape the axis masters do not predict; the glyphs simple
// and composite) and the variable
// font from them, and instantiates it at random locations; we read the
// masters' glyph records into glyph layers and interpolate at the same
// locations.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/stream.h"
#include "interpolatorspace.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Output lines: M (master name, wght and wdth normalized), G (master, glyph,
// advance width, glyph record as hex), L (location index, wght and wdth
// normalized), P (location index, glyph, advance width, x y of every point,
// or of every component's offset).
constexpr const char* kBuildScript = R"(
import sys, random
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.designspaceLib import DesignSpaceDocument, AxisDescriptor, SourceDescriptor
from fontTools.ttLib import TTFont
from fontTools import varLib
from fontTools.varLib import instancer
folder = sys.argv[1]; random.seed(int(sys.argv[2])); out = open(folder + '/dump.txt', 'w')
names = ['.notdef', 'H', 'O', 'HO']
masters = [('Regular', 0, 0), ('Bold', 1, 0), ('Condensed', 0, -1), ('BoldCondensed', 1, -1)]
def user(w, d): return 400 + (500 * w if w > 0 else 300 * w), 100 + 25 * d
def draw(name, w, d):
    pen = TTGlyphPen(dict.fromkeys(names))
    stem = 80 + 120 * w + 40 * d + (35 * w * d)   # the corner adds its own part
    width = 600 + 160 * w + 140 * d
    if name == 'H':
        for x in (50, 50 + width - stem):
            pen.moveTo((x, 0)); pen.lineTo((x, 700)); pen.lineTo((x + stem, 700)); pen.lineTo((x + stem, 0)); pen.closePath()
        pen.moveTo((50 + stem, 320)); pen.lineTo((50 + stem, 320 + stem * 0.8)); pen.lineTo((50 + width - stem, 320 + stem * 0.8)); pen.lineTo((50 + width - stem, 320)); pen.closePath()
    elif name == 'HO':
        pen.addComponent('H', (1, 0, 0, 1, 0, 0)); pen.addComponent('O', (1, 0, 0, 1, width + 100 + 15 * w * d, 10 * d))
        return pen.glyph(), 2 * (width + 100)
    elif name == 'O':
        cx, r = 50 + width / 2, width / 2
        pen.moveTo((cx, 0)); pen.qCurveTo((cx + r, 0), (cx + r, 350 + 30 * w)); pen.qCurveTo((cx + r, 700), (cx, 700))
        pen.qCurveTo((cx - r, 700), (cx - r, 350)); pen.qCurveTo((cx - r, 0), (cx, 0)); pen.closePath()
        pen.moveTo((cx, stem)); pen.qCurveTo((cx - r + stem, stem), (cx - r + stem, 350)); pen.qCurveTo((cx - r + stem, 700 - stem), (cx, 700 - stem))
        pen.qCurveTo((cx + r - stem, 700 - stem), (cx + r - stem, 350)); pen.qCurveTo((cx + r - stem, stem), (cx, stem)); pen.closePath()
    return pen.glyph(), width + 100
doc = DesignSpaceDocument()
for tag, name, lo, df, hi in (('wght', 'Weight', 100, 400, 900), ('wdth', 'Width', 75, 100, 100)):
    a = AxisDescriptor(); a.tag, a.name, a.minimum, a.default, a.maximum = tag, name, lo, df, hi; doc.addAxis(a)
for style, w, d in masters:
    fb = FontBuilder(1000, isTTF=True); fb.setupGlyphOrder(names); fb.setupCharacterMap({0x48: 'H', 0x4F: 'O'})
    drawn = {n: draw(n, w, d) for n in names}
    fb.setupGlyf({n: g for n, (g, aw) in drawn.items()})
    glyf = fb.font['glyf']
    fb.setupHorizontalMetrics({n: (aw, getattr(glyf[n], 'xMin', 0)) for n, (g, aw) in drawn.items()})
    fb.setupHorizontalHeader(ascent=800, descent=-200); fb.setupNameTable({'familyName': 'Interp', 'styleName': style})
    fb.setupOS2(); fb.setupPost(); path = '%s/%s.ttf' % (folder, style); fb.save(path)
    s = SourceDescriptor(); s.path, s.name = path, style; uw, ud = user(w, d); s.location = {'Weight': uw, 'Width': ud}; doc.addSource(s)
    out.write('M\t%s\t%r\t%r\n' % (style, float(w), float(d)))
    master = TTFont(path); raw = master.reader['glyf']; loca = master['loca']
    for i, n in enumerate(names):
        out.write('G\t%s\t%s\t%d\t%s\n' % (style, n, master['hmtx'][n][0], raw[loca[i]:loca[i + 1]].hex()))
vf = varLib.build(doc)[0]
for li in range(20):
    w = round(random.uniform(-1, 1) * 16384) / 16384; d = round(random.uniform(-1, 0) * 16384) / 16384
    out.write('L\t%d\t%r\t%r\n' % (li, w, d))
    uw, ud = user(w, d)
    inst = instancer.instantiateVariableFont(vf, {'wght': uw, 'wdth': ud})
    for n in names:
        g = inst['glyf'][n]
        coords = [(c.x, c.y) for c in g.components] if g.isComposite() else g.getCoordinates(inst['glyf'])[0] if g.numberOfContours else []
        out.write('P\t%d\t%s\t%d\t%s\n' % (li, n, inst['hmtx'][n][0], ' '.join('%d %d' % tuple(c) for c in coords)))
)";

std::vector<uint8_t> FromHex(const std::string& aHex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < aHex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct TExpected {
  TVarTuple Location;
  std::map<std::string, std::pair<int, std::vector<double>>> Glyphs;  // advance width, x y of the points
};

TEST(InterpolatorFonts, InstancesMatchFontTools) {
  const std::string folder = test::MakeScratchFolder("interpolator_fonts");
  const auto peer = test::RunPython(kBuildScript, {folder, "15"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  test::TInterpolationSpace space;
  space.AddAxis("wght", 100, 400, 900);
  space.AddAxis("wdth", 75, 100, 100);
  std::map<std::string, TFontMaster*> masters;
  std::map<std::string, std::unique_ptr<test::TInterpolationGlyph>> glyphs;
  std::vector<TExpected> expected;
  std::ifstream in(folder + "/dump.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind, name, glyph, hex;
    f >> kind;
    if (kind == "M") {
      double w, d;
      f >> name >> w >> d;
      masters[name] = masters.empty() ? &space.fMasters.AddDefault() : &space.fMasters.AddMaster(TVarTuple{w, d});
      ASSERT_TRUE(masters[name]->GetTuple().Equals(TVarTuple{w, d}));
    } else if (kind == "G") {
      int aw;
      f >> name >> glyph >> aw >> hex;
      auto& g = glyphs[glyph];
      if (!g) g = std::make_unique<test::TInterpolationGlyph>(space);
      TGlyphLayerMaster& layer = g->fLayers.AddMaster(masters.at(name));
      const std::vector<uint8_t> bytes = FromHex(hex);
      if (!bytes.empty()) {
        TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        layer.Outline().LoadFromGlyfStream(s, 0, 0, static_cast<int64_t>(bytes.size()));
      }
      layer.Metrics().InitAW(aw);
    } else if (kind == "L") {
      int index;
      double w, d;
      f >> index >> w >> d;
      expected.push_back({TVarTuple{w, d}, {}});
    } else if (kind == "P") {
      int index, aw;
      f >> index >> glyph >> aw;
      auto& e = expected.at(static_cast<size_t>(index)).Glyphs[glyph];
      e.first = aw;
      for (double v; f >> v;) e.second.push_back(v);
    }
  }
  ASSERT_EQ(masters.size(), 4u);
  ASSERT_EQ(expected.size(), 20u);

  for (const TExpected& e : expected)
    for (const auto& [name, want] : e.Glyphs) {
      const auto instance = test::InterpolateAt(glyphs.at(name)->fLayers, e.Location);
      const std::string where = name + " at " + e.Location.ToLogString();
      EXPECT_NEAR(instance->Metrics().ValueAW(), want.first, 1.0) << where;
      std::vector<double> got;
      const TOutlineElements& elements = instance->Outline().Elements();
      for (int32_t i = 0; i < elements.Count(); ++i) {
        if (const TOutlineComponent* component = elements[i]->AsComponent()) {
          got.push_back(component->Component().offsetX);
          got.push_back(component->Component().offsetY);
          continue;
        }
        const TContour& c = elements[i]->AsPath()->Contour();
        for (int32_t k = 0; k < c.Count(); ++k) {
          got.push_back(c.Items(k)->Coordinate.X);
          got.push_back(c.Items(k)->Coordinate.Y);
        }
      }
      ASSERT_EQ(got.size(), want.second.size()) << where;
      for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want.second[k], 1.0) << where << " value " << k;
    }
  // one interpolator per glyph served all locations
  EXPECT_EQ(space.fInterpolatorsMade, static_cast<int>(glyphs.size()));
}

}  // namespace
}  // namespace vf
