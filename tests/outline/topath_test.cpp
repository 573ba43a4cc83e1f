// SVG path data of whole outlines, judged by fontTools on DejaVu Sans.
#include <gtest/gtest.h>

#include <fstream>

#include "support/fixtures.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Every glyph drawn by fontTools, quadratic curves raised to cubic ones, is
// compared with our path text as a multiset of segments (each one read in
// either direction, implicit closing lines included, rounded to whole units).
// The glyphs are drawn as the glyf table stores them, not shifted to the hmtx
// bearing as fontTools' glyph set does.
const char* kSvgScript = R"PY(
import re, sys
from collections import Counter
from fontTools.ttLib import TTFont
from fontTools.pens.basePen import BasePen
from fontTools.pens.transformPen import TransformPen
font = TTFont(sys.argv[1])
order = font.getGlyphOrder()
gs = font.getGlyphSet()
glyf = font['glyf']
def rnd(p): return (round(p[0]), round(p[1]))
def seg(pts):
    pts = tuple(pts)
    return min(pts, pts[::-1])
class Pen(BasePen):
    def __init__(self):
        super().__init__(gs); self.segs = Counter(); self.contours = 0
    def _moveTo(self, p): self.start = self.cur = rnd(p); self.contours += 1
    def _lineTo(self, p):
        p = rnd(p)
        if p != self.cur: self.segs[seg((self.cur, p))] += 1
        self.cur = p
    def _curveToOne(self, a, b, c):
        c = rnd(c); self.segs[seg((self.cur, rnd(a), rnd(b), c))] += 1; self.cur = c
    def _closePath(self): self._lineTo(self.start)
    def addComponent(self, name, t): glyf[name].draw(TransformPen(self, t), glyf)
def ours(d):
    segs = Counter(); contours = 0
    for part in re.findall(r'M[^M]*', d):
        contours += 1
        toks = re.findall(r'[lqcz]|-?\d+', part[1:])
        start = cur = (int(toks[0]), int(toks[1])); kind = None; buf = []
        for t in toks[2:]:
            if t in 'lqc': kind = t; buf = []; continue
            if t == 'z':
                if cur != start: segs[seg((cur, start))] += 1
                cur = start; continue
            buf.append(int(t))
            n = {'l': 2, 'q': 4, 'c': 6}[kind]
            if len(buf) == n:
                pts = [(cur[0] + buf[k], cur[1] + buf[k + 1]) for k in range(0, n, 2)]
                if kind == 'q': raise SystemExit('quadratic segment in ' + part)
                if pts[-1] != cur or kind == 'c': segs[seg([cur] + pts)] += 1
                cur = pts[-1]; buf = []
    return segs, contours
bad = []
for line in open(sys.argv[2]):
    gid, d = line.rstrip('\n').split('\t')
    name = order[int(gid)]
    pen = Pen(); glyf[name].draw(pen, glyf)  # as stored, no shift to the hmtx bearing
    m = re.fullmatch(r'<path d="(.*)" fill="black"/>', d)
    if not m: bad.append((name, 'form')); continue
    segs, contours = ours(m.group(1))
    if contours != pen.contours or segs != pen.segs: bad.append(name)
print('OK %d' % len(order) if not bad else 'BAD %d %r' % (len(bad), bad[:10]))
)PY";

TEST(OutlineToPath, DejaVuSansAgreesWithFontTools) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const TGlyfData data = ReadGlyfData(path);
  TTestFont font;
  LoadGlyphs(font, data);
  const std::string file = MakeScratchFolder("outline_topath") + "/paths.txt";
  std::ofstream out(file);
  for (int32_t i = 0; i < font.GlyphCount(); ++i)
    out << i << '\t' << font.Glyph(i)->fOutline->ToPath(true, "fill=\"black\"") << '\n';
  out.close();
  const TProcessResult r = RunPython(kSvgScript, {path, file});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "OK " + std::to_string(font.GlyphCount()) + "\n");
}

}  // namespace
}  // namespace vf::test
