"""Times python3-fontforge's autoKern on the Latin glyphs of a font, as
bench_autokern.cpp does with our new-lookup run: the glyphs whose first code
point is of the Latin script (digits not), the font's own GPOS lookups
removed first, every glyph of the set against every one into one new pair
subtable. Only autoKern is timed. Writes one line: seconds, glyph count and
the pairs made.

    /usr/bin/python3 bench_autokern_peer.py FONT [SEPARATION]
"""
import sys
import time

import fontforge
from fontTools import unicodedata


def main():
    font = fontforge.open(sys.argv[1])
    separation = int(sys.argv[2]) if len(sys.argv) > 2 else font.em // 10
    for lookup in font.gpos_lookups:
        font.removeLookup(lookup)
    names = [g.glyphname for g in font.glyphs()
             if g.unicode > 0 and not (0x30 <= g.unicode <= 0x39) and unicodedata.script(g.unicode) == "Latn"]
    font.addLookup("kern", "gpos_pair", (), (("kern", (("latn", ("dflt",)),)),))
    font.addLookupSubtable("kern", "kern-1")
    start = time.perf_counter()
    font.autoKern("kern-1", separation, names, names, minKern=5)
    seconds = time.perf_counter() - start
    pairs = sum(len(font[n].getPosSub("kern-1")) for n in names)
    print(seconds, len(names), pairs)


main()
