"""feaLib's figure for bench_fearules: writes a kerning file of glyph pairs
over DejaVu Sans' glyph names, or builds one into the font with feaLib and
prints the seconds the build took and the peak memory of the process in KB.

    /usr/bin/python3 bench_fearules_peer.py write FONT OUT.fea COUNT
    /usr/bin/python3 bench_fearules_peer.py build FONT FILE.fea OUT.ttf
"""
import resource
import sys
import time

from fontTools.feaLib.builder import addOpenTypeFeatures
from fontTools.ttLib import TTFont


def write(font_path, out, count):
    names = [n for n in TTFont(font_path).getGlyphOrder() if not n.startswith('.')][:1200]
    lines = ["languagesystem DFLT dflt;", "feature kern {"]
    n = 0
    for i, first in enumerate(names):
        start = (i * 7) % 900
        for second in names[start:start + 250]:
            if n == count:
                break
            lines.append("pos %s %s %d;" % (first, second, -(n % 97) - 1))
            n += 1
    lines.append("} kern;")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(n)


def build(font_path, fea, out):
    start = time.perf_counter()
    font = TTFont(font_path)
    for tag in ("GSUB", "GPOS", "GDEF"):
        if tag in font:
            del font[tag]
    addOpenTypeFeatures(font, fea)
    font.save(out)
    elapsed = time.perf_counter() - start
    print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


if sys.argv[1] == "write":
    write(sys.argv[2], sys.argv[3], int(sys.argv[4]))
else:
    build(sys.argv[2], sys.argv[3], sys.argv[4])
