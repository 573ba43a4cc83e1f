"""Makes a TrueType font of 65,000 glyphs for bench_outline: DejaVu Sans'
glyphs repeated, composites keeping their components in the first copy.

    /usr/bin/python3 bench_outline_font.py OUTPUT
"""
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.ttLib import TTFont

COUNT = 65000
src = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
order = src.getGlyphOrder()
glyf = src['glyf']
names = ['.notdef'] + ['g%05d' % i for i in range(1, COUNT)]
rename = {order[i]: names[i] for i in range(len(order))}
glyphs, metrics = {}, {}
for i, name in enumerate(names):
    base = order[i % len(order)]
    g = glyf[base]
    g.expand(glyf)
    if g.isComposite():
        for c in g.components:
            c.glyphName = rename[c.glyphName] if not c.glyphName.startswith('g') or c.glyphName in rename else c.glyphName
    glyphs[name] = g
    metrics[name] = src['hmtx'][base]
fb = FontBuilder(2048, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({})
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics(metrics)
fb.setupHorizontalHeader(ascent=1900, descent=-500)
fb.setupMaxp()
fb.setupPost()
fb.save(sys.argv[1])
