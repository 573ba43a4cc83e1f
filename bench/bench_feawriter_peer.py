"""Times FontForge's feature-file export (python3-fontforge) of a font, as
bench_feawriter.cpp times our FEA writer: the font is opened first, only
generateFeatureFile is timed. A collection's first member is opened.
Writes one line: seconds, bytes written.

    /usr/bin/python3 bench_feawriter_peer.py FONT OUT.fea
"""
import os
import sys
import time

import fontforge


def main():
    path, out = sys.argv[1], sys.argv[2]
    names = fontforge.fontsInFile(path)
    font = fontforge.open(path if len(names) <= 1 else "%s(%s)" % (path, names[0]))
    start = time.perf_counter()
    font.generateFeatureFile(out)
    seconds = time.perf_counter() - start
    print(seconds, os.path.getsize(out))


if __name__ == "__main__":
    main()
