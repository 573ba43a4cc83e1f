"""Writes the outlines of the first glyphs of a TrueType font for the
geometry benchmarks; 'G' starts a glyph, then one line per contour:
- segments (default): L (line, 4 numbers) or Q (quadratic, 6 numbers);
- points: "x y" for an on-curve and "x yo" for an off-curve point;
- allpoints: the same with composite glyphs flattened into their contours.

    /usr/bin/python3 bench_geometry_outlines.py FONT COUNT OUTPUT [points]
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


def points(font, count, composites=False):
    glyf = font["glyf"]
    lines = []
    for name in font.getGlyphOrder()[1:count + 1]:
        glyph = glyf[name]
        if glyph.numberOfContours == 0 or (glyph.numberOfContours < 0 and not composites):
            continue
        coords, ends, flags = glyph.getCoordinates(glyf)
        lines.append("G " + name)
        start = 0
        for end in ends:
            lines.append(" ".join("%d %d%s" % (coords[i][0], coords[i][1], "" if flags[i] & 1 else "o")
                                  for i in range(start, end + 1)))
            start = end + 1
    return lines


def main():
    font_path, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    font = TTFont(font_path)
    if len(sys.argv) > 4 and sys.argv[4] in ("points", "allpoints"):
        with open(output, "w") as f:
            f.write("\n".join(points(font, count, sys.argv[4] == "allpoints")) + "\n")
        return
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
