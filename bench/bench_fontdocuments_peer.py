"""fontTools' figure for bench_fontdocuments: opens a member of a
collection, decompiles every table (the CFF charstrings included) and saves
it as a font of its own; prints the seconds the opening and the saving took.

    /usr/bin/python3 bench_fontdocuments_peer.py FONT MEMBER OUT
"""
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
opened = time.perf_counter()
font.save(sys.argv[3])
print(opened - start, time.perf_counter() - opened)
