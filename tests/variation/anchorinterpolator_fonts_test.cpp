// Mark anchors of a variable font, judged by fontTools: fontTools builds
// four masters on two axes (one at a corner the axis masters do not
// predict) whose mark feature places a base and a mark anchor differently in
// each, merges them into a variable font with varLib and instantiates it at
// random locations; our anchor interpolator, given the masters' anchors,
// must place both anchors there within one unit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "interpolatorspace.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

// Output lines: M (wght and wdth normalized, base x y, mark x y) per master,
// the default first; L (wght and wdth normalized, base x y, mark x y) per
// instance.
constexpr const char* kBuildScript = R"(
import sys, random
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.designspaceLib import DesignSpaceDocument, AxisDescriptor, SourceDescriptor
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont
from fontTools import varLib
from fontTools.varLib import instancer
folder = sys.argv[1]; random.seed(int(sys.argv[2])); out = open(folder + '/dump.txt', 'w')
names = ['.notdef', 'A', 'acutecomb']
masters = [('Regular', 0, 0), ('Bold', 1, 0), ('Condensed', 0, -1), ('BoldCondensed', 1, -1)]
def user(w, d): return 400 + (500 * w if w > 0 else 300 * w), 100 + 25 * d
def anchors(w, d):   # base top, mark top: the corner adds its own part
    return (300 + 71 * w + 37 * d + 13 * w * d, 700 + 40 * w - 25 * d), (120 + 33 * w - 17 * d, 510 + 9 * w + 21 * w * d)
doc = DesignSpaceDocument()
for tag, name, lo, df, hi in (('wght', 'Weight', 100, 400, 900), ('wdth', 'Width', 75, 100, 100)):
    a = AxisDescriptor(); a.tag, a.name, a.minimum, a.default, a.maximum = tag, name, lo, df, hi; doc.addAxis(a)
for style, w, d in masters:
    fb = FontBuilder(1000, isTTF=True); fb.setupGlyphOrder(names); fb.setupCharacterMap({0x41: 'A', 0x301: 'acutecomb'})
    glyphs = {}
    for n in names:
        pen = TTGlyphPen(None)
        if n != '.notdef':
            pen.moveTo((50, 0)); pen.lineTo((50, 600)); pen.lineTo((500, 600)); pen.lineTo((500, 0)); pen.closePath()
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs); fb.setupHorizontalMetrics({n: (600, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200); fb.setupNameTable({'familyName': 'Anch', 'styleName': style})
    fb.setupOS2(); fb.setupPost()
    (bx, by), (mx, my) = anchors(w, d)
    addOpenTypeFeaturesFromString(fb.font, '''
      @BASE = [A]; @MARK = [acutecomb];
      table GDEF { GlyphClassDef @BASE, , @MARK, ; } GDEF;
      markClass acutecomb <anchor %d %d> @TOP;
      feature mark { pos base A <anchor %d %d> mark @TOP; } mark;''' % (mx, my, bx, by))
    path = '%s/%s.ttf' % (folder, style); fb.save(path)
    s = SourceDescriptor(); s.path, s.name = path, style; uw, ud = user(w, d); s.location = {'Weight': uw, 'Width': ud}; doc.addSource(s)
    out.write('M\t%r\t%r\t%d\t%d\t%d\t%d\n' % (float(w), float(d), bx, by, mx, my))
vf = varLib.build(doc)[0]
gdef = vf['GDEF'].table
if not hasattr(gdef, 'MarkGlyphSetsDef'): gdef.MarkGlyphSetsDef = None  # this fontTools' instancer asks for it
for li in range(20):
    w = round(random.uniform(-1, 1) * 16384) / 16384; d = round(random.uniform(-1, 0) * 16384) / 16384
    uw, ud = user(w, d)
    inst = instancer.instantiateVariableFont(vf, {'wght': uw, 'wdth': ud})
    sub = inst['GPOS'].table.LookupList.Lookup[0].SubTable[0]
    base = sub.BaseArray.BaseRecord[0].BaseAnchor[0]; mark = sub.MarkArray.MarkRecord[0].MarkAnchor
    out.write('L\t%r\t%r\t%d\t%d\t%d\t%d\n' % (w, d, base.XCoordinate, base.YCoordinate, mark.XCoordinate, mark.YCoordinate))
)";

void SetAnchor(TVarAnchorLayers& aLayers, TFontMaster* aMaster, int aX, int aY) {
  TOTGPOSAnchor& a = aLayers.ForceMaster(aMaster, false).Anchors().ForceAnchor(0);
  a.fXCoord = static_cast<int16_t>(aX);
  a.fYCoord = static_cast<int16_t>(aY);
}

TEST(AnchorInterpolatorFonts, MarkAnchorsMatchFontToolsInstances) {
  const std::string folder = test::MakeScratchFolder("anchor_interpolator_fonts");
  const auto peer = test::RunPython(kBuildScript, {folder, "15"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  test::TInterpolationSpace space;
  space.AddAxis("wght", 100, 400, 900);
  space.AddAxis("wdth", 75, 100, 100);
  TVarAnchorLayers base(space), mark(space);
  int masters = 0, instances = 0;
  std::ifstream in(folder + "/dump.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string kind;
    double w, d;
    int bx, by, mx, my;
    f >> kind >> w >> d >> bx >> by >> mx >> my;
    const TVarTuple tuple{w, d};
    if (kind == "M") {
      TFontMaster* m = masters++ == 0 ? &space.fMasters.AddDefault() : &space.fMasters.AddMaster(tuple);
      ASSERT_TRUE(m->GetTuple().Equals(tuple));
      SetAnchor(base, m, bx, by);
      SetAnchor(mark, m, mx, my);
      continue;
    }
    ASSERT_EQ(kind, "L");
    ++instances;
    const TLayerInterpolated location(tuple);
    const TVarAnchorLayerInstance b(base, &location), k(mark, &location);
    ASSERT_TRUE(b.Anchors().ValidAnchor(0) && k.Anchors().ValidAnchor(0));
    const std::string where = tuple.ToLogString();
    EXPECT_NEAR(b.Anchors().FindAnchor(0)->fXCoord, bx, 1) << where;
    EXPECT_NEAR(b.Anchors().FindAnchor(0)->fYCoord, by, 1) << where;
    EXPECT_NEAR(k.Anchors().FindAnchor(0)->fXCoord, mx, 1) << where;
    EXPECT_NEAR(k.Anchors().FindAnchor(0)->fYCoord, my, 1) << where;
  }
  EXPECT_EQ(masters, 4);
  EXPECT_EQ(instances, 20);
}

}  // namespace
}  // namespace vf
