// glyf records of real fonts read and written again, judged by fontTools.
#include <gtest/gtest.h>

#include <fstream>

#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Reads our glyf and loca back with fontTools and compares each glyph with
// the font's own: points, on-curve flags, contour ends, instructions,
// component glyphs, flags and matrices, the header's bounding box; then the
// counts through components, the glyph type and the decomposed points.
const char* kCompareScript = R"PY(
import sys
from fontTools.ttLib import TTFont, newTable
font_path, glyf_path, loca_path, counts_path = sys.argv[1:5]
ref = TTFont(font_path)
order = ref.getGlyphOrder()
ref_glyf = ref['glyf']
ours = TTFont(font_path)
loca = newTable('loca')
loca.locations = [int(v) for v in open(loca_path).read().split()]
ours.tables['loca'] = loca
glyf = newTable('glyf')
glyf.decompile(open(glyf_path, 'rb').read(), ours)
bad = []
SEMANTIC = 0x0002 | 0x0004 | 0x0200 | 0x0400 | 0x0800 | 0x1000
def program(g):
    return g.program.getBytecode() if hasattr(g, 'program') else b''
for name in order:
    a, b = ref_glyf[name], glyf[name]
    a.expand(ref_glyf); b.expand(glyf)
    if a.numberOfContours != b.numberOfContours and not (a.numberOfContours == 0 and not hasattr(b, 'numberOfContours')):
        bad.append((name, 'contours', a.numberOfContours, b.numberOfContours)); continue
    if a.numberOfContours > 0:
        if list(a.coordinates) != list(b.coordinates): bad.append((name, 'coordinates'))
        if [f & 1 for f in a.flags] != [f & 1 for f in b.flags]: bad.append((name, 'flags'))
        if list(a.endPtsOfContours) != list(b.endPtsOfContours): bad.append((name, 'endPts'))
        if program(a) != program(b): bad.append((name, 'instructions'))
    elif a.isComposite():
        if len(a.components) != len(b.components): bad.append((name, 'components')); continue
        for ca, cb in zip(a.components, b.components):
            ta = getattr(ca, 'transform', None); tb = getattr(cb, 'transform', None)
            if (ca.glyphName != cb.glyphName or (ca.flags & SEMANTIC) != (cb.flags & SEMANTIC)
                    or getattr(ca, 'x', None) != getattr(cb, 'x', None) or getattr(ca, 'y', None) != getattr(cb, 'y', None)
                    or getattr(ca, 'firstPt', None) != getattr(cb, 'firstPt', None)
                    or getattr(ca, 'secondPt', None) != getattr(cb, 'secondPt', None)
                    or (ta is not None or tb is not None) and [list(r) for r in (ta or [[1,0],[0,1]])] != [list(r) for r in (tb or [[1,0],[0,1]])]):
                bad.append((name, 'component', ca.glyphName)); break
        if program(a) != program(b): bad.append((name, 'instructions'))
    if a.numberOfContours != 0:
        # fontTools computes the box (a font's own header may be a unit off);
        # scaled components round their points apart, so composites may differ by one
        box = lambda g: (g.xMin, g.yMin, g.xMax, g.yMax)
        stored = box(b)
        a.recalcBounds(ref_glyf)
        slack = 1 if a.isComposite() else 0
        if any(abs(p - q) > slack for p, q in zip(box(a), stored)): bad.append((name, 'bounds', box(a), stored))
for line in open(counts_path):
    gid, points, contours, kind, coords = line.rstrip('\n').split(' ', 4)
    name = order[int(gid)]
    g = ref_glyf[name]
    c, ends, _ = g.getCoordinates(ref_glyf)
    want_kind = 'composite' if g.isComposite() else ('simple' if g.numberOfContours > 0 else 'empty')
    if (int(points), int(contours), kind) != (len(c), len(ends), want_kind):
        bad.append((name, 'counts', points, contours, kind, len(c), len(ends), want_kind)); continue
    if coords != '-':
        mine = [tuple(map(float, p.split(','))) for p in coords.split(';')] if coords else []
        if len(mine) != len(c) or any(abs(x - p[0]) > 1 or abs(y - p[1]) > 1 for (x, y), p in zip(mine, c)):
            bad.append((name, 'decomposed'))
print('OK %d' % len(order) if not bad else 'BAD %d %r' % (len(bad), bad[:10]))
)PY";

// Writes glyphs out as glyf data and lets fontTools judge the bytes. The round trip loads an
// installed font, saves each glyph while noting its start offset, and hands the script the data,
// the offsets and a text file of counts and decomposed points. The names returned here go into
// that file and have to match the words the script derives for itself. The second test builds a
// small font by hand to cover components placed by point matching. In both, an offset is noted
// before each glyph and once more after the last, as a glyph's length is the distance to the next
// offset.
const char* GlyphTypeName(TGlyphType aType) {
  switch (aType) {
    case TGlyphType::gtSimple: return "simple";
    case TGlyphType::gtComposite: return "composite";
    default: return "empty";
  }
}

// Needs no state of its own; the parameter is a font path that SystemFont resolves, and a font not
// found skips its test.
class GlyfRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(GlyfRoundTrip, FontToolsReadsBackEveryGlyph) {
  const std::string path = SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const TGlyfData data = ReadGlyfData(path);
  TTestFont font;
  LoadGlyphs(font, data);

  const std::string dir = MakeScratchFolder("outline_glyf");
  TMemoryStream out, locaTable;
  std::ofstream loca(dir + "/loca.txt"), counts(dir + "/counts.txt");
  // Notes where the next glyph starts, in two forms: the byte offset as text for the script, and a
  // binary loca entry in the font's own format. The short format stores half the offset, so byte
  // 24 becomes 12, which works only for even offsets.
  const auto locaEntry = [&] {
    loca << out.Size() << ' ';
    if (data.LongLoca)
      WriteBigEndianCardinal(locaTable, static_cast<uint32_t>(out.Size()));
    else
      WriteBigEndianWord(locaTable, static_cast<uint16_t>(out.Size() / 2));
  };
  for (int32_t i = 0; i < font.GlyphCount(); ++i) {
    locaEntry();
    TOutlineBase& o = *font.Glyph(i)->fOutline;
    o.SaveToStreamTTF(out, false, true, false);
    // Runs before the next offset is noted, so each glyph starts on a multiple of four and halving
    // its offset loses nothing.
    PadStreamToAlignment(out, 4);
    // A dash tells the script that there are no points to compare. A composite clears it, so one
    // that decomposes to no points leaves an empty field, which the script reads as an empty list
    // and still checks.
    std::string coords = "-";
    if (o.GlyphType() == TGlyphType::gtComposite) {
      TOutlineContours contours;
      o.ConvertToSimple(contours);
      coords.clear();
      for (int32_t k = 0; k < contours.Count(); ++k) {
        const TContour* c = contours[k];
        for (int32_t p = 0; p < c->Count(); ++p)
          coords += (coords.empty() ? "" : ";") + std::to_string(c->Items(p)->Coordinate.X) + "," +
                    std::to_string(c->Items(p)->Coordinate.Y);
      }
    }
    // Own and composite counts are added, because the script compares them with totals taken
    // through the components.
    counts << i << ' ' << o.NumberOfPoints() + o.NumberOfCompositePoints() << ' '
           << o.NumberOfContours() + o.NumberOfCompositeContours() << ' ' << GlyphTypeName(o.GlyphType()) << ' '
           << coords << '\n';
  }
  // The closing entry marks the end of the last glyph, giving one entry more than there are
  // glyphs.
  locaEntry();
  loca << '\n';
  // Both text files are closed here so that their buffered content is on disk before the script
  // reads them.
  loca.close();
  counts.close();
  std::ofstream(dir + "/glyf.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.Memory()), static_cast<std::streamsize>(out.Size()));

  const TProcessResult r =
      RunPython(kCompareScript, {path, dir + "/glyf.bin", dir + "/loca.txt", dir + "/counts.txt"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // On a mismatch the script prints BAD, the number of differences and the first ten, so the
  // failure message names the glyphs.
  EXPECT_EQ(r.Output, "OK " + std::to_string(font.GlyphCount()) + "\n");
  // The script was given offsets as text; the binary loca table is put to use only here, together
  // with the same glyf bytes.
  const TProcessResult ots = SanitizeWithTables(path, {{"glyf", out.Bytes()}, {"loca", locaTable.Bytes()}}, dir);
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, GlyfRoundTrip,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf",
                                           "truetype/liberation2/LiberationSans-Regular.ttf"));

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

// Prints the point pair of the second component of pm, then the flattened points of pm and outer,
// one glyph per line. The font object starts empty, so the glyph order is set by hand and has to
// equal the order in which the test adds its glyphs.
const char* kPointMatchScript = R"PY(
import sys
from fontTools.ttLib import TTFont, newTable
f = TTFont()
f.setGlyphOrder(['.notdef', 'base', 'pm', 'outer'])
loca = newTable('loca')
loca.locations = [int(v) for v in sys.argv[2].split()]
f.tables['loca'] = loca
glyf = newTable('glyf')
glyf.decompile(open(sys.argv[1], 'rb').read(), f)
c = glyf['pm'].components[1]
print(c.firstPt, c.secondPt)
for name in ('pm', 'outer'):
    print(' '.join('%g,%g' % p for p in glyf[name].getCoordinates(glyf)[0]))
)PY";

// A member placed by matching its point 2 to point 1 of the outline built so
// far is written as a point match and decomposes where fontTools puts it,
// also as a scaled component of a glyph whose first component comes before
// it (the points it matches are numbered within its own glyph).
TEST(GlyfPointMatching, WrittenAndDecomposedAsFontToolsReadsIt) {
  TTestFont font;
  // Has no outline, but takes index 0 so that the later glyphs line up with the script's order.
  font.Add(".notdef");
  TTestGlyph* base = font.Add("base");
  TTestGlyph* pm = font.Add("pm");
  TContour& square = base->fOutline->Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (auto [x, y] : {std::pair{0, 0}, {0, 100}, {100, 100}, {100, 0}}) square.AddNewPoint(x, y, true);
  // A glyph of contours and components cannot be written, so the matched
  // point comes from a first member.
  TCompositeMember& first = pm->fOutline->Elements().AddComponent()->Component();
  first.SetGlyph(base);
  first.offsetX = 500;
  TCompositeMember& matched = pm->fOutline->Elements().AddComponent()->Component();
  matched.SetGlyph(base);
  // Switches the member from offsets to point matching. Its point 2 at (100, 100) has to land on
  // (500, 100), which shifts it by (400, 0).
  matched.AreXYValues = false;
  matched.Match1 = 1;  // (500, 100)
  matched.Match2 = 2;  // (100, 100) of the member
  TTestGlyph* outer = font.Add("outer");
  // Puts four points ahead of pm. If the match inside pm were numbered across all of outer, point
  // 1 would be (0, 1100) from this square instead of (500, 100).
  TCompositeMember& above = outer->fOutline->Elements().AddComponent()->Component();
  above.SetGlyph(base);
  above.offsetY = 1000;
  TCompositeMember& scaled = outer->fOutline->Elements().AddComponent()->Component();
  scaled.SetGlyph(pm);
  scaled.xScale = scaled.yScale = 1.5;
  scaled.offsetX = 30;

  TMemoryStream glyf;
  std::string loca;
  for (int32_t i = 0; i < font.GlyphCount(); ++i) {
    loca += std::to_string(glyf.Size()) + " ";
    font.Glyph(i)->fOutline->SaveToStreamTTF(glyf, false, true, false);
    PadStreamToAlignment(glyf, 4);
  }
  loca += std::to_string(glyf.Size());
  const std::string path = MakeScratchFolder("outline_pointmatch") + "/glyf.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(glyf.Memory()), static_cast<std::streamsize>(glyf.Size()));

  TOutlineContours contours;
  // The script's first line: the matched point numbers as read back from the written component.
  std::string ours = "1 2\n";
  for (TTestGlyph* glyph : {pm, outer}) {
    TOutlineContours decomposed;
    glyph->fOutline->ConvertToSimple(decomposed);
    for (int32_t k = 0; k < decomposed.Count(); ++k) {
      const TContour* c = decomposed[k];
      for (int32_t p = 0; p < c->Count(); ++p)
        ours += SafeFormat("%g,%g ", {c->Items(p)->Coordinate.X, c->Items(p)->Coordinate.Y});
    }
    // Each point was added with a trailing space; the last one becomes the line end that Python's
    // print writes. With no points this would merely replace the previous newline with another.
    ours.back() = '\n';
    // Keeps the contours of pm beyond the loop, for the check of the shifted square at the end.
    if (glyph == pm) contours.AddContours(decomposed);
  }

  const TProcessResult r = RunPython(kPointMatchScript, {path, loca});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, ours);
  // First point of the matched square: 0 plus the shift of 400. This pins the value itself, apart
  // from the agreement with fontTools.
  EXPECT_EQ(contours[1]->Items(0)->Coordinate.X, 400);
}

}  // namespace
}  // namespace vf::test
