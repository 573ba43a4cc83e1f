"""feaLib's figure for bench_fea: its parser reads the generated FEA file
with the font's glyph names; prints the seconds parsing took, the number of
glyph class definitions and the peak memory parsing added in KB (VmHWM after
minus VmRSS before, the high-water mark reset first).

    /usr/bin/python3 bench_fea_peer.py NAMES.txt FILE.fea
"""
import sys
import time

from fontTools.feaLib import ast
from fontTools.feaLib.parser import Parser


def status_kb(field):
    with open('/proc/self/status') as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


with open(sys.argv[1], encoding='utf-8') as f:
    names = [line.rstrip('\n') for line in f if line.rstrip('\n')]
with open('/proc/self/clear_refs', 'w') as f:
    f.write('5')
before = status_kb('VmRSS:')
start = time.perf_counter()
doc = Parser(sys.argv[2], glyphNames=names, followIncludes=False).parse()
elapsed = time.perf_counter() - start
peak = status_kb('VmHWM:') - before
classes = sum(1 for s in doc.statements if isinstance(s, ast.GlyphClassDefinition))
print(elapsed, classes, peak)
