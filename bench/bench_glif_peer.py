"""ufoLib2's figure for bench_glif: opens a UFO with every layer, glyph
and file read at once (not lazily); prints the seconds that took and the
glyph count.

    /usr/bin/python3 bench_glif_peer.py UFO
"""
import sys
import time

import ufoLib2

start = time.perf_counter()
font = ufoLib2.Font.open(sys.argv[1], lazy=False)
print(time.perf_counter() - start, len(font))
