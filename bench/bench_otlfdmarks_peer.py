"""fontTools' figure for bench_otlfdmarks: a font of the same 2,100 glyphs,
and feaLib parsing and building the same mark-to-base lookup (10 mark
classes of 10 marks over 2,000 bases) and cursive lookup from feature-file
text; prints the seconds parsing and building took.

    /usr/bin/python3 bench_otlfdmarks_peer.py
"""
import time

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

BASES, ANCHORS, MARKS = 2000, 10, 10


def base(i):
    return 'b%04d' % i


def mark(i):
    return 'm%03d' % i


def feature_text():
    lines = ['languagesystem latn dflt;']
    for a in range(ANCHORS):
        for m in range(MARKS):
            lines.append('markClass %s <anchor %d %d> @A%d;' % (mark(a * MARKS + m), m * 10, 500 + a, a))
    lines.append('lookup Marks {')
    for b in range(BASES):
        lines.append('  pos base %s %s;' % (base(b), ' '.join(
            '<anchor %d %d> mark @A%d' % (b % 600, 700 + a * 10, a) for a in range(ANCHORS))))
    lines.append('} Marks;')
    lines.append('lookup Joining {')
    for b in range(BASES):
        lines.append('  pos cursive %s <anchor %d 0> <anchor 0 %d>;' % (base(b), 500 + b % 100, b % 50))
    lines.append('} Joining;')
    lines.append('feature mark { lookup Marks; } mark;')
    lines.append('feature curs { lookup Joining; } curs;')
    return '\n'.join(lines)


order = ['.notdef'] + [base(i) for i in range(BASES)] + [mark(i) for i in range(ANCHORS * MARKS)]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
pen = TTGlyphPen(None)
fb.setupGlyf({g: pen.glyph() for g in order})
fb.setupHorizontalMetrics({g: (500, 0) for g in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
text = feature_text()
start = time.perf_counter()
addOpenTypeFeaturesFromString(fb.font, text)
print(time.perf_counter() - start)
