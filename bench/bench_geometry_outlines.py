"""Writes the outlines of the first glyphs of a font as segment lines for
bench_geometry: one line per contour, segments as L (line, 4 numbers) or
Q (quadratic, 6 numbers); 'G' starts a glyph.

    /usr/bin/python3 bench_geometry_outlines.py FONT COUNT OUTPUT
"""
import sys
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont


class SegmentPen(BasePen):
    def __init__(self, glyphSet):
        super().__init__(glyphSet)
        self.contours = []

    def _moveTo(self, p):
        self.start = self.last = p
        self.contours.append([])

    def _lineTo(self, p):
        if p != self.last:
            self.contours[-1].append("L %r %r %r %r" % (*self.last, *p))
        self.last = p

    def _qCurveToOne(self, p1, p2):
        self.contours[-1].append("Q %r %r %r %r %r %r" % (*self.last, *p1, *p2))
        self.last = p2

    def _curveToOne(self, p1, p2, p3):
        self.contours[-1].append("C %r %r %r %r %r %r %r %r" % (*self.last, *p1, *p2, *p3))
        self.last = p3

    def _closePath(self):
        if self.last != self.start:
            self.contours[-1].append("L %r %r %r %r" % (*self.last, *self.start))
        self.last = self.start

    _endPath = _closePath


def main():
    font_path, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    font = TTFont(font_path)
    glyph_set = font.getGlyphSet()
    lines = []
    taken = 0
    for name in font.getGlyphOrder()[1:]:
        pen = SegmentPen(glyph_set)
        glyph_set[name].draw(pen)
        contours = [c for c in pen.contours if c]
        if not contours:
            continue
        lines.append("G " + name)
        lines += [" ".join(c) for c in contours]
        taken += 1
        if taken == count:
            break
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


main()
