// GLIF lines of outline elements, read back by ufoLib's GLIF reader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fixtures.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Exports outlines as GLIF lines and compares what an independent reader makes of them. ReadBack
// wraps the exported lines in a minimal glyph document, saves it and runs this script, which
// prints one line per recorded pen call. The tests compare that text exactly, so point order,
// segment types and rounding all count.
const char* kReadGlif = R"PY(
import sys
from fontTools.ufoLib.glifLib import readGlyphFromString
from fontTools.pens.recordingPen import RecordingPointPen
class G: pass
pen = RecordingPointPen()
readGlyphFromString(open(sys.argv[1]).read(), G(), pen)
for method, args, kwargs in pen.value:
    if method == 'addPoint':
        print('point', args[0][0], args[0][1], args[1])
    elif method == 'addComponent':
        print('component', args[0], ' '.join('%g' % v for v in args[1]))
    else:
        print(method)
)PY";

std::string ReadBack(const TOutlineBase& aOutline) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"t\" format=\"2\">\n  <outline>\n";
  for (const std::string& line : aOutline.Elements().ExportToUFO()) text += "  " + line + "\n";
  text += "  </outline>\n</glyph>\n";
  const std::string path = MakeScratchFolder("outline_glif") + "/t.glif";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(path) << text;
  const TProcessResult r = RunPython(kReadGlif, {path});
  // A fatal assertion needs a void function, so this one only records the failure, with the GLIF
  // text to look at.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors << text;
  return r.Output;
}

TEST(Glif, ContoursOpenClosedQuadraticAndCubic) {
  TTestFont font;
  TOutlineBase& o = *font.Add("t")->fOutline;
  // A closed quadratic contour ending off-curve: its first point is a qcurve.
  TContour& q = o.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  q.AddNewPointDouble(0, 0, true);
  q.AddNewPointDouble(100, 0, true);
  // Coordinates are rounded to the nearest unit on export: 100.4 and 99.6 both come back as 100.
  q.AddNewPointDouble(100.4, 99.6, false);
  // An open cubic contour starts with a move.
  TContour& c = o.Elements().AddPath(TBezierCurve::bcCubicCFF)->Contour();
  c.SetClosed(false);
  c.AddNewPointDouble(10, 10, true);
  c.AddNewPointDouble(20, 30, false);
  c.AddNewPointDouble(40, 30, false);
  c.AddNewPointDouble(50, 10, true);
  EXPECT_EQ(ReadBack(o),
            "beginPath\npoint 0 0 qcurve\npoint 100 0 line\npoint 100 100 None\nendPath\n"
            "beginPath\npoint 10 10 move\npoint 20 30 None\npoint 40 30 None\npoint 50 10 curve\nendPath\n");
}

TEST(Glif, ComponentsWithNeutralValuesLeftOut) {
  TTestFont font;
  TTestGlyph* base = font.Add("a&b");
  TOutlineBase& o = *font.Add("t")->fOutline;
  TCompositeMember& plain = o.Elements().AddComponent()->Component();
  plain.SetGlyph(base);
  // Rounds to 0, the neutral offset, so no offset attribute is expected on the first line.
  plain.offsetX = 0.4;
  TCompositeMember& full = o.Elements().AddComponent()->Component();
  full.SetGlyph(base);
  // Row by row, with the offsets third in each row: x' = 0.5x - 0.25y + 120 and y' = 0.125x +
  // 0.75y - 30. The reader lists the same values by column.
  full.SetMatrix({0.5, -0.25, 120, 0.125, 0.75, -30, 0, 0, 1});
  const std::vector<std::string> lines = o.Elements().ExportToUFO();
  EXPECT_EQ(lines[0], "  <component base=\"a&amp;b\"/>");
  // fontTools' transformation order: xScale, xyScale, yxScale, yScale, xOffset, yOffset.
  EXPECT_EQ(ReadBack(o), "component a&b 1 0 0 1 0 0\ncomponent a&b 0.5 0.125 -0.25 0.75 120 -30\n");
}

}  // namespace
}  // namespace vf::test
