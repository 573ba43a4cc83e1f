"""fontTools' figure for bench_cff: reads the CFF table of a font (a member of a
collection) and draws every glyph's charstring into a recording pen; prints
the seconds that took.

    /usr/bin/python3 bench_cff_peer.py FONT MEMBER
"""
import sys
import time

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

start = time.perf_counter()
font = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True)
top = font["CFF "].cff.topDictIndex[0]
charStrings = top.CharStrings
for name in top.charset:
    charStrings[name].draw(RecordingPen())
print(time.perf_counter() - start)
