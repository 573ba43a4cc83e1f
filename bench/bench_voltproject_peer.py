"""fontTools' figure for bench_voltproject: fontTools.voltLib parsing the
benchmark's VOLT project file; prints the seconds the parse took.

    /usr/bin/python3 bench_voltproject_peer.py PROJECT.vtp
"""
import sys
import time

from fontTools.voltLib.parser import Parser

start = time.perf_counter()
doc = Parser(sys.argv[1]).parse()
for statement in doc.statements:  # groups flatten on first use
    if hasattr(statement, "glyphSet"):
        statement.glyphSet()
print(time.perf_counter() - start)
