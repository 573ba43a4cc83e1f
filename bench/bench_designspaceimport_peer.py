"""The designspace for bench_designspaceimport and ufoLib2's figure for it.

    /usr/bin/python3 bench_designspaceimport_peer.py make FOLDER MASTERS GLYPHS
        writes FOLDER/Synthetic.designspace (designspaceLib, a weight axis)
        over MASTERS UFO 3 sources of GLYPHS compatible glyphs each (two
        contours, an advance and a code point), with kerning groups
    /usr/bin/python3 bench_designspaceimport_peer.py open DESIGNSPACE
        reads the document and opens every source with ufoLib2, every glyph
        read (not lazily); prints the seconds that took, the glyphs read and
        the process's peak resident size in KB
"""
import os
import resource
import sys
import time

import ufoLib2
from fontTools.designspaceLib import AxisDescriptor, DesignSpaceDocument, SourceDescriptor

cmd = sys.argv[1]
if cmd == "make":
    folder, masters, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(folder, exist_ok=True)
    doc = DesignSpaceDocument()
    axis = AxisDescriptor()
    axis.name, axis.tag = "Weight", "wght"
    axis.minimum, axis.default, axis.maximum = 100, 100, 100 + 100 * (masters - 1)
    doc.addAxis(axis)
    names = ["g%05d" % i for i in range(count)]
    for m in range(masters):
        font = ufoLib2.Font()
        font.info.unitsPerEm = 1000
        font.info.familyName = "Synthetic"
        font.info.styleName = "W%d" % m
        stem = 10 * m
        for i, name in enumerate(names):
            glyph = font.newGlyph(name)
            glyph.width = 500 + i % 100 + stem
            glyph.unicodes = [0xE000 + i]
            pen = glyph.getPointPen()
            for (x0, y0, x1, y1) in ((50, 0, 450 + stem, 700), (150 + stem, 100, 350, 600)):
                pen.beginPath()
                for pt in ((x0, y0), (x0, y1), (x1, y1), (x1, y0)):
                    pen.addPoint(pt, "line")
                pen.endPath()
        font.glyphOrder = names
        for g in range(10):
            font.groups["public.kern1.L%d" % g] = names[g * 100:(g + 1) * 100]
            font.groups["public.kern2.R%d" % g] = names[g * 100 + 50:(g + 1) * 100 + 50]
            for h in range(10):
                font.kerning[("public.kern1.L%d" % g, "public.kern2.R%d" % h)] = -(g + h + m) % 90 - 5
        path = os.path.join(folder, "Synthetic-W%d.ufo" % m)
        font.save(path, overwrite=True)
        source = SourceDescriptor()
        source.filename = os.path.basename(path)
        source.name = "W%d" % m
        source.location = {"Weight": 100 + 100 * m}
        doc.addSource(source)
    doc.write(os.path.join(folder, "Synthetic.designspace"))
elif cmd == "open":
    start = time.perf_counter()
    doc = DesignSpaceDocument.fromfile(sys.argv[2])
    fonts = doc.loadSourceFonts(lambda path: ufoLib2.Font.open(path, lazy=False))
    elapsed = time.perf_counter() - start
    print(elapsed, sum(len(f) for f in fonts), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
