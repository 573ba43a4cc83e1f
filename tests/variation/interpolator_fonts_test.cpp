// Glyph instances of a small variable TrueType font, judged by fontTools:
// fontTools builds four masters on two axes (one of them off the axes, at a
// corner, with a shape the axis masters do not predict; the glyphs simple
// and composite) and the variable
// font from them, and instantiates it at random locations; we read the
// masters' glyph records into glyph layers and interpolate at the same
// locations. And Inter, and a font whose masters move the origin: master
// layers generated from their gvar data, interpolated again by our
// interpolators, against fontTools' instances and FreeType's outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "fontdata/sfnttables.h"
#include "fonttablebytes.h"
#include "foundation/stream.h"
#include "interpolatorspace.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "variation/tuplevariations.h"

namespace vf {
namespace {

using test::Be;

// Output lines: M (master name, wght and wdth normalized), G (master, glyph,
// advance width, glyph record as hex), L (location index, wght and wdth
// normalized), P (location index, glyph, advance width, x y of every point,
// or of every component's offset).
constexpr const char* kInterpolatorBuildScript = R"(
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

// Inter subset to a few glyphs (small.ttf), then as for the built font: L and
// P lines, glyphs named by their index in small.ttf.
constexpr const char* kInterScript = R"(
import sys, random
from fontTools.ttLib import TTFont
from fontTools import subset
from fontTools.varLib import instancer
from fontTools.misc.roundTools import otRound
font = TTFont(sys.argv[1]); folder = sys.argv[2]; random.seed(int(sys.argv[3]))
options = subset.Options(); options.layout_features = []; options.notdef_outline = True
subsetter = subset.Subsetter(options); subsetter.populate(unicodes=[ord(c) for c in 'AOagR&\u00c1']); subsetter.subset(font)
font.save(folder + '/small.ttf'); font = TTFont(folder + '/small.ttf'); out = open(folder + '/dump.txt', 'w')
axes = {a.axisTag: a for a in font['fvar'].axes}
def user(tag, n):
    a = axes[tag]; return a.defaultValue + n * ((a.maxValue - a.defaultValue) if n > 0 else (a.defaultValue - a.minValue))
for li in range(20):
    w = round(random.uniform(-1, 1) * 16384) / 16384; s = round(random.uniform(-1, 0) * 16384) / 16384
    out.write('L\t%d\t%r\t%r\n' % (li, w, s))
    inst = instancer.instantiateVariableFont(font, {'wght': user('wght', w), 'slnt': user('slnt', s)})
    for gid, n in enumerate(font.getGlyphOrder()):
        g = inst['glyf'][n]; aw, lsb = inst['hmtx'][n]
        origin = g.xMin - lsb if g.numberOfContours else 0   # where the instance puts its origin
        coords = [(c.x, c.y) for c in g.components] if g.isComposite() else g.getCoordinates(inst['glyf'])[0] if g.numberOfContours else []
        out.write('P\t%d\t%d\t%d\t%s\n' % (li, gid, aw, ' '.join('%d %d' % (otRound(x) - origin, otRound(y)) for x, y in coords)))
)";

// FreeType's glyphs of a font (argv 1) at the same locations, into argv 2:
// L and P lines as above, the points of the simple glyphs only (FreeType
// hands out a composite's points composed), loaded unscaled and unhinted.
constexpr const char* kFreeTypeScript = R"(
import sys, random, freetype
from fontTools.ttLib import TTFont
path = sys.argv[1]; out = open(sys.argv[2], 'w'); random.seed(int(sys.argv[3]))
font = TTFont(path); axes = {a.axisTag: a for a in font['fvar'].axes}
def user(tag, n):
    a = axes[tag]; return a.defaultValue + n * ((a.maxValue - a.defaultValue) if n > 0 else (a.defaultValue - a.minValue))
face = freetype.Face(path)
order = [a.axisTag for a in font['fvar'].axes]
for li in range(20):
    w = round(random.uniform(-1, 1) * 16384) / 16384; s = round(random.uniform(-1, 0) * 16384) / 16384
    out.write('L\t%d\t%r\t%r\n' % (li, w, s))
    face.set_var_design_coords([user(order[0], w), user(order[1], s)])
    for gid, n in enumerate(font.getGlyphOrder()):
        if font['glyf'][n].isComposite(): continue   # FreeType hands out the composed points
        face.load_glyph(gid, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
        points = face.glyph.outline.points
        out.write('P\t%d\t%d\t%d\t%s\n' % (li, gid, face.glyph.advance.x, ' '.join('%d %d' % p for p in points)))
)";

// A variable font whose masters put the left side bearing (and so the
// origin) elsewhere than the box, by another amount in each master: its gvar
// moves the first phantom point. Glyphs I and V on the axes of the built
// font above, whose top lines and advance heights differ too; var.ttf and L
// and P lines as for Inter, the points relative to the instance's origin,
// and V lines (location index, glyph, advance height, top side bearing).
constexpr const char* kBearingsScript = R"(
import sys, random
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.designspaceLib import DesignSpaceDocument, AxisDescriptor, SourceDescriptor
from fontTools.ttLib import TTFont
from fontTools import varLib
from fontTools.varLib import instancer
from fontTools.misc.roundTools import otRound
folder = sys.argv[1]; random.seed(int(sys.argv[2])); out = open(folder + '/dump.txt', 'w')
names = ['.notdef', 'I', 'V']
masters = [('Regular', 0, 0, 0), ('Bold', 1, 0, 37), ('Condensed', 0, -1, -23), ('BoldCondensed', 1, -1, 61)]
def user(w, d): return 400 + (500 * w if w > 0 else 300 * w), 100 + 25 * d
doc = DesignSpaceDocument()
for tag, name, lo, df, hi in (('wght', 'Weight', 100, 400, 900), ('wdth', 'Width', 75, 100, 100)):
    a = AxisDescriptor(); a.tag, a.name, a.minimum, a.default, a.maximum = tag, name, lo, df, hi; doc.addAxis(a)
for style, w, d, shift in masters:
    fb = FontBuilder(1000, isTTF=True); fb.setupGlyphOrder(names); fb.setupCharacterMap({0x49: 'I', 0x56: 'V'})
    stem = 80 + 120 * w + 40 * d; glyphs = {}
    for n in names:
        pen = TTGlyphPen(None)
        if n == 'I':
            pen.moveTo((60, 0)); pen.lineTo((60, 700)); pen.lineTo((60 + stem, 700)); pen.lineTo((60 + stem, 0)); pen.closePath()
        elif n == 'V':
            pen.moveTo((20, 700)); pen.lineTo((20 + stem, 700)); pen.lineTo((300, 90 + 2 * stem)); pen.lineTo((580 - stem, 700))
            pen.lineTo((580, 700)); pen.lineTo((300 + stem / 2, 0)); pen.lineTo((300 - stem / 2, 0)); pen.closePath()
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs); glyf = fb.font['glyf']
    # the left side bearings differ from the boxes, by another amount per master
    fb.setupHorizontalMetrics({n: (int(200 + stem + 400 * (n == 'V') + 30 * d), getattr(glyf[n], 'xMin', 0) + shift) for n in names})
    # and the top lines and advance heights differ too
    fb.setupVerticalMetrics({n: (int(1000 + 60 * w - 40 * d), int(100 + 25 * w + 15 * d)) for n in names})
    fb.setupVerticalHeader(ascent=500, descent=-500)
    fb.setupHorizontalHeader(ascent=800, descent=-200); fb.setupNameTable({'familyName': 'Bearings', 'styleName': style})
    fb.setupOS2(); fb.setupPost(); path = '%s/%s.ttf' % (folder, style); fb.save(path)
    s = SourceDescriptor(); s.path, s.name = path, style; uw, ud = user(w, d); s.location = {'Weight': uw, 'Width': ud}; doc.addSource(s)
varLib.build(doc)[0].save(folder + '/var.ttf'); vf = TTFont(folder + '/var.ttf')
for li in range(20):
    w = round(random.uniform(-1, 1) * 16384) / 16384; d = round(random.uniform(-1, 0) * 16384) / 16384
    out.write('L\t%d\t%r\t%r\n' % (li, w, d))
    uw, ud = user(w, d)
    inst = instancer.instantiateVariableFont(vf, {'wght': uw, 'wdth': ud})
    for gid, n in enumerate(vf.getGlyphOrder()):
        g = inst['glyf'][n]; aw, lsb = inst['hmtx'][n]
        origin = g.xMin - lsb if g.numberOfContours else 0   # where the instance puts its origin
        coords = g.getCoordinates(inst['glyf'])[0] if g.numberOfContours else []
        out.write('P\t%d\t%d\t%d\t%s\n' % (li, gid, aw, ' '.join('%d %d' % (otRound(x) - origin, otRound(y)) for x, y in coords)))
        if g.numberOfContours: out.write('V\t%d\t%d\t%d\t%d\n' % ((li, gid) + tuple(inst['vmtx'][n])))
)";

// fontTools' instances: per location its tuple and per glyph the advance
// width and the values (x y of every point, or of every component offset).
struct TExpected {
  TVarTuple Location;
  std::map<std::string, std::pair<int, std::vector<double>>> Glyphs;
};

// Takes an L or a P line; false for any other kind.
bool ReadExpected(const std::string& aKind, std::istringstream& f, std::vector<TExpected>& aExpected) {
  if (aKind == "L") {
    int index;
    double a, b;
    f >> index >> a >> b;
    aExpected.push_back({TVarTuple{a, b}, {}});
    return true;
  }
  if (aKind != "P") return false;
  int index, aw;
  std::string glyph;
  f >> index >> glyph >> aw;
  auto& e = aExpected.at(static_cast<size_t>(index)).Glyphs[glyph];
  e.first = aw;
  for (double v; f >> v;) e.second.push_back(v);
  return true;
}

// The instance's values in the order fontTools lists them.
std::vector<double> InstanceValues(TBaseGlyphLayer& aLayer) {
  std::vector<double> values;
  const TOutlineElements& elements = aLayer.Outline().Elements();
  for (int32_t i = 0; i < elements.Count(); ++i) {
    if (const TOutlineComponent* component = elements[i]->AsComponent()) {
      values.push_back(component->Component().offsetX);
      values.push_back(component->Component().offsetY);
      continue;
    }
    const TContour& c = elements[i]->AsPath()->Contour();
    for (int32_t k = 0; k < c.Count(); ++k) {
      values.push_back(c.Items(k)->Coordinate.X);
      values.push_back(c.Items(k)->Coordinate.Y);
    }
  }
  return values;
}

// Every glyph listed at every location within one unit of the peer's; the
// advance widths too unless aAdvances is false.
void ExpectInstancesMatch(const std::vector<TExpected>& aExpected,
                          const std::map<std::string, std::unique_ptr<test::TInterpolationGlyph>>& aGlyphs,
                          bool aAdvances = true) {
  for (const TExpected& e : aExpected)
    for (const auto& [name, want] : e.Glyphs) {
      const auto instance = test::InterpolateAt(aGlyphs.at(name)->fLayers, e.Location);
      const std::string where = name + " at " + e.Location.ToLogString();
      if (aAdvances) {
        EXPECT_NEAR(instance->Metrics().ValueAW(), want.first, 1.0) << where;
      }
      const std::vector<double> got = InstanceValues(*instance);
      ASSERT_EQ(got.size(), want.second.size()) << where;
      for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want.second[k], 1.0) << where << " value " << k;
    }
}

TEST(InterpolatorFonts, InstancesMatchFontTools) {
  const std::string folder = test::MakeScratchFolder("interpolator_fonts");
  const auto peer = test::RunPython(kInterpolatorBuildScript, {folder, "15"});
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
    if (ReadExpected(kind, f, expected)) continue;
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
      const std::vector<uint8_t> bytes = test::HexBytes(hex);
      if (!bytes.empty()) {
        TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        layer.Outline().LoadFromGlyfStream(s, 0, 0, static_cast<int64_t>(bytes.size()));
      }
      layer.Metrics().InitAW(aw);
    }
  }
  ASSERT_EQ(masters.size(), 4u);
  ASSERT_EQ(expected.size(), 20u);
  ExpectInstancesMatch(expected, glyphs);
  // one interpolator per glyph served all locations
  EXPECT_EQ(space.fInterpolatorsMade, static_cast<int>(glyphs.size()));
}

using TGlyphMap = std::map<std::string, std::unique_ptr<test::TInterpolationGlyph>>;

// The glyphs of a variable TrueType font as master layers, named by glyph
// index: the default master's from glyf, hmtx and vmtx, each outline placed
// at its origin, and a master at every peak the gvar tuples name, generated from
// the gvar data and then the only source of the instances. The space holds
// the font's axes and no master.
void LoadGvarMasters(const std::string& aFont, test::TInterpolationSpace& aSpace, TGlyphMap& aGlyphs) {
  aSpace.fMasters.AddDefault();
  const test::TGlyfData glyf = test::ReadGlyfData(aFont);
  const std::vector<test::THorizontalMetric> horizontal = test::ReadHorizontalMetrics(aFont);
  const std::vector<test::THorizontalMetric> vertical = test::ReadVerticalMetrics(aFont);
  std::vector<uint8_t> gvar;
  ASSERT_TRUE(test::ReadSfntTable(aFont, "gvar", gvar));
  TReadOnlyMemoryStream glyfStream(glyf.Font.data() + glyf.GlyfOffset, static_cast<int64_t>(glyf.GlyfLength));
  std::vector<TGlyphLayers*> byIndex;
  for (size_t gid = 0; gid + 1 < glyf.Loca.size(); ++gid) {
    auto& g = aGlyphs[std::to_string(gid)] = std::make_unique<test::TInterpolationGlyph>(aSpace);
    byIndex.push_back(&g->fLayers);
    TGlyphLayerMaster& layer = g->fLayers.AddMaster(aSpace.fMasters.DefaultMaster());
    if (glyf.Loca[gid + 1] > glyf.Loca[gid])
      layer.Outline().LoadFromGlyfStream(glyfStream, static_cast<int32_t>(gid), glyf.Loca[gid], glyf.Loca[gid + 1]);
    layer.Metrics().InitHmtxMetrics(horizontal.at(gid).LeftSideBearing, horizontal.at(gid).AdvanceWidth);
    if (gid < vertical.size())
      layer.Metrics().InitVerticalMetrics(vertical[gid].LeftSideBearing, vertical[gid].AdvanceWidth);
    // (a composite's box needs its components' glyphs, which these glyphs lack)
    if (layer.Outline().GlyphType() == TGlyphType::gtSimple) layer.ProcessHorDiff();
  }
  // the variations, and a master at every peak they name
  const int axisCount = static_cast<int>(Be(gvar, 4, 2));
  TVarTuples shared;
  TReadOnlyMemoryStream table(gvar.data(), static_cast<int64_t>(gvar.size()));
  table.SetPosition(Be(gvar, 8, 4));
  shared.LoadFromStream(table, static_cast<int>(Be(gvar, 6, 2)), axisCount);
  const uint32_t flags = Be(gvar, 14, 2), dataOffset = Be(gvar, 16, 4);
  const auto offset = [&](size_t i) { return flags & 1 ? Be(gvar, 20 + 4 * i, 4) : 2 * Be(gvar, 20 + 2 * i, 2); };
  TGlyphVariations variations;
  for (size_t gid = 0; gid < byIndex.size(); ++gid) {
    auto& headers = variations.Add(std::make_unique<TTupleVariationHeaders>(byIndex[gid]));
    const uint32_t start = offset(gid), end = offset(gid + 1);
    if (end <= start) continue;
    TReadOnlyMemoryStream data(gvar.data() + dataOffset + start, end - start);
    headers.LoadFromStream(data, shared, axisCount);
    for (int h = 0; h < headers.Count(); ++h) {
      TFontMaster* master = nullptr;
      if (!aSpace.fMasters.FindByTuple(headers[h].PeakTuple(), master)) aSpace.fMasters.AddMaster(headers[h].PeakTuple());
    }
  }
  for (int gid = 0; gid < variations.Count(); ++gid)
    for (int m = 0; m < aSpace.fMasters.Count(); ++m) variations[gid].GenerateLayer(&aSpace.fMasters[m]);
}

// The L and P lines of a peer's dump.
std::vector<TExpected> ReadDump(const std::string& aPath) {
  std::vector<TExpected> expected;
  std::ifstream in(aPath);
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    ReadExpected(kind, f, expected);
  }
  return expected;
}

// Inter subset by fontTools (small.ttf in aFolder, and fontTools' instances
// in dump.txt), with the space on its axes; empty when Inter is missing.
std::string PrepareInter(const std::string& aFolder, test::TInterpolationSpace& aSpace) {
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (inter.empty()) return "";
  const auto peer = test::RunPython(kInterScript, {inter, aFolder, "15"});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  aSpace.AddAxis("wght", 100, 400, 900);
  aSpace.AddAxis("slnt", -10, 0, 0);
  return aFolder + "/small.ttf";
}

TEST(InterpolatorFonts, InterMastersFromGvarInterpolateAsFontToolsInstantiates) {
  const std::string folder = test::MakeScratchFolder("interpolator_inter");
  test::TInterpolationSpace space;
  const std::string small = PrepareInter(folder, space);
  if (small.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TGlyphMap glyphs;
  LoadGvarMasters(small, space, glyphs);
  ASSERT_EQ(space.fMasters.Count(), 6);  // a grid of wght -1, 0, 1 by slnt -1, 0
  const std::vector<TExpected> expected = ReadDump(folder + "/dump.txt");
  ASSERT_EQ(expected.size(), 20u);
  ExpectInstancesMatch(expected, glyphs);
}

TEST(InterpolatorFonts, InterMastersFromGvarInterpolateAsFreeTypeLoads) {
  const std::string folder = test::MakeScratchFolder("interpolator_inter_freetype");
  test::TInterpolationSpace space;
  const std::string small = PrepareInter(folder, space);
  if (small.empty()) GTEST_SKIP() << "Inter variable font not installed";
  const auto peer = test::RunPython(kFreeTypeScript, {small, folder + "/freetype.txt", "15"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  TGlyphMap glyphs;
  LoadGvarMasters(small, space, glyphs);
  const std::vector<TExpected> expected = ReadDump(folder + "/freetype.txt");
  ASSERT_EQ(expected.size(), 20u);
  ASSERT_GE(expected[0].Glyphs.size(), 5u);  // the simple glyphs
  ExpectInstancesMatch(expected, glyphs);
}

// A gvar delta on the first phantom point moves the origin: the outline
// keeps its place, so it shifts the other way from the origin. Each advance
// is the distance between its two phantom points, the third phantom point
// being the top line.
TEST(InterpolatorFonts, MovingPhantomPointsMoveTheOriginAndTheAdvances) {
  const std::string folder = test::MakeScratchFolder("interpolator_bearings");
  const auto peer = test::RunPython(kBearingsScript, {folder, "15"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  const std::string font = folder + "/var.ttf";
  const auto freetype = test::RunPython(kFreeTypeScript, {font, folder + "/freetype.txt", "15"});
  ASSERT_EQ(freetype.ExitCode, 0) << freetype.Errors;
  test::TInterpolationSpace space;
  space.AddAxis("wght", 100, 400, 900);
  space.AddAxis("wdth", 75, 100, 100);
  TGlyphMap glyphs;
  LoadGvarMasters(font, space, glyphs);
  ASSERT_EQ(space.fMasters.Count(), 4);
  // the masters as their sources drew them: I's stem at 60 + the master's shift
  const TGlyphLayerMaster* bold = glyphs.at("1")->fLayers.FindByMaster(&space.fMasters[1]);
  ASSERT_NE(bold, nullptr);
  EXPECT_NEAR(bold->Outline().BoundingBox().Left, 97, 0.5);
  EXPECT_NEAR(bold->Metrics().ValueAW(), 400, 0.5);
  const std::vector<TExpected> expected = ReadDump(folder + "/dump.txt");
  ASSERT_EQ(expected.size(), 20u);
  ExpectInstancesMatch(expected, glyphs);
  // the vertical metrics as fontTools gives them
  std::ifstream in(folder + "/dump.txt");
  int verticals = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind;
    int index, glyph, advance, bearing;
    if (!(f >> kind) || kind != "V") continue;
    f >> index >> glyph >> advance >> bearing;
    ++verticals;
    const auto instance = test::InterpolateAt(glyphs.at(std::to_string(glyph))->fLayers, expected.at(index).Location);
    const std::string where = std::to_string(glyph) + " at " + expected.at(index).Location.ToLogString();
    EXPECT_NEAR(instance->Metrics().IntValueAH(), advance, 1) << where;
    EXPECT_NEAR(instance->Metrics().IntValueHmxtTSB(), bearing, 1) << where;
  }
  EXPECT_EQ(verticals, 40);
  // FreeType places the outlines alike; its advance widths differ from the
  // masters' where the origin moves (Bold: 437 for 400), so only its points
  // are compared
  ExpectInstancesMatch(ReadDump(folder + "/freetype.txt"), glyphs, false);
}

}  // namespace
}  // namespace vf
