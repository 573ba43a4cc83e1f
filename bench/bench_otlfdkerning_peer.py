"""fontTools' figure for bench_otlfdkerning: a font of the same 1,000 glyphs,
and feaLib parsing and building the same 200,000 glyph pairs and 2,000 class
pairs from feature-file text; prints the seconds parsing and building took.

    /usr/bin/python3 bench_otlfdkerning_peer.py
"""
import time

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def name(i):
    return 'g%04d' % i


def feature_text():
    lines = ['languagesystem latn dflt;']
    for c in range(50):
        lines.append('@L%d = [%s];' % (c, ' '.join(name(c * 10 + k) for k in range(10))))
    for c in range(40):
        lines.append('@R%d = [%s];' % (c, ' '.join(name(500 + c * 10 + k) for k in range(10))))
    lines.append('lookup Glyphs {')
    for i in range(200000):
        lines.append('  pos %s %s -%d;' % (name(i // 200), name(i % 200), 1 + i % 97))
    lines.append('} Glyphs;')
    lines.append('lookup Classes {')
    for i in range(2000):
        lines.append('  pos @L%d @R%d -%d;' % (i // 40, i % 40, 1 + i % 89))
    lines.append('} Classes;')
    lines.append('feature kern { lookup Glyphs; lookup Classes; } kern;')
    return '\n'.join(lines)


order = ['.notdef'] + [name(i) for i in range(1000)]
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
