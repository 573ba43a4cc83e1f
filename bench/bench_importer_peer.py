"""fontTools' figure for bench_importer: opens a font (a member of a
collection) and decompiles every table, the CFF charstrings included;
prints the seconds that took, the peak resident size in KB and the glyph
count of the font it read.

    /usr/bin/python3 bench_importer_peer.py FONT MEMBER
"""
import resource
import sys
import time

from fontTools.ttLib import TTFont

start = time.perf_counter()
font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=False)
font.ensureDecompiled()
if 'CFF ' in font:
    top = font['CFF '].cff.topDictIndex[0]
    for name in top.charset:
        top.CharStrings[name].decompile()
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(seconds, peak, len(font.getGlyphOrder()))
