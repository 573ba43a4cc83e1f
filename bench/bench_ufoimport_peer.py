"""The UFO for bench_ufoimport and ufoLib2's figure for it.

    /usr/bin/python3 bench_ufoimport_peer.py make UFO COUNT
        writes a UFO 3 of COUNT glyphs (a two-contour outline, an advance and a
        code point each), groups and kerning between them
    /usr/bin/python3 bench_ufoimport_peer.py open UFO
        opens it with every glyph read (not lazily); prints the seconds that
        took, the glyph count and the process's peak resident size in KB
    /usr/bin/python3 bench_ufoimport_peer.py save UFO OUT
        opens it as open does, removes OUT, then saves it as OUT; prints the
        seconds the save took, the glyph count and the peak resident size
"""
import resource
import sys
import time

import ufoLib2

cmd, ufo = sys.argv[1], sys.argv[2]
if cmd == "make":
    count = int(sys.argv[3])
    font = ufoLib2.Font()
    font.info.unitsPerEm = 1000
    font.info.familyName = "Synthetic"
    names = []
    for i in range(count):
        name = "g%05d" % i
        names.append(name)
        glyph = font.newGlyph(name)
        glyph.width = 500 + i % 100
        glyph.unicodes = [0xE000 + i] if i < 6400 else []
        pen = glyph.getPointPen()
        for (x0, y0, x1, y1) in ((50, 0, 450, 700), (150, 100, 350, 600)):
            pen.beginPath()
            for pt in ((x0, y0), (x0, y1), (x1, y1), (x1, y0)):
                pen.addPoint(pt, "line")
            pen.endPath()
    font.glyphOrder = names
    for g in range(100):
        font.groups["public.kern1.L%d" % g] = names[g * 100:(g + 1) * 100]
        font.groups["public.kern2.R%d" % g] = names[g * 100 + 50:(g + 1) * 100 + 50]
    for g in range(100):
        for h in range(0, 100, 10):
            font.kerning[("public.kern1.L%d" % g, "public.kern2.R%d" % h)] = -(g + h) % 90 - 5
    font.save(ufo, overwrite=True)
elif cmd == "save":
    import shutil
    font = ufoLib2.Font.open(ufo, lazy=False)
    shutil.rmtree(sys.argv[3], ignore_errors=True)
    start = time.perf_counter()
    font.save(sys.argv[3], overwrite=True)
    elapsed = time.perf_counter() - start
    print(elapsed, len(font), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
elif cmd == "open":
    start = time.perf_counter()
    font = ufoLib2.Font.open(ufo, lazy=False)
    elapsed = time.perf_counter() - start
    print(elapsed, len(font), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
