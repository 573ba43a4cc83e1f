"""The peers' figures for bench_exporter: the same font written again.

    /usr/bin/python3 bench_exporter_peer.py fonttools FONT MEMBER OUT
        fontTools opens the member, decompiles every table and saves it (as
        WOFF2 when OUT ends in .woff2); prints the seconds that took.
    fontforge -lang=py -script bench_exporter_peer.py fontforge FONT MEMBER OUT
        FontForge opens the member and generates OUT (TrueType outlines for
        a .ttf, a web font for .woff2); prints the seconds that took.
"""
import sys
import time


def fonttools(path, member, out):
    from fontTools.ttLib import TTFont
    start = time.perf_counter()
    font = TTFont(path, fontNumber=member, lazy=False)
    font.ensureDecompiled()
    if out.endswith(".woff2"):
        font.flavor = "woff2"
    font.save(out)
    return time.perf_counter() - start


def fontforge_(path, member, out):
    import fontforge
    start = time.perf_counter()
    if path.endswith((".ttc", ".otc")):
        names = fontforge.fontsInFile(path)
        font = fontforge.open("%s(%s)" % (path, names[member]))
    else:
        font = fontforge.open(path)
    font.generate(out)
    return time.perf_counter() - start


if __name__ == "__main__":
    peer, path, member, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    print({"fonttools": fonttools, "fontforge": fontforge_}[peer](path, member, out))
