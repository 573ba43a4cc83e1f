"""Times the overlap removal of python3-fontforge on the glyphs of an outline
file of geometry_glyphpoints.py, each united with a copy of itself moved by
(DX, DY), as bench_boolean.cpp does with ours. Only removeOverlap is timed.
Writes one line: glyph count, total seconds, slowest glyph in milliseconds.

    /usr/bin/python3 bench_boolean_peer.py OUTLINES DX DY [MAXGLYPHS]
"""
import sys
import time

import fontforge


def glyphs(path, limit):
    cubic, name, contours = False, None, []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("K "):
                cubic = line == "K cubic"
            elif line.startswith("G "):
                if name is not None:
                    yield cubic, contours
                    limit -= 1
                    if limit == 0:
                        return
                name, contours = line[2:], []
            elif line and not line.startswith("#") and name is not None:
                items = line.split()
                contours.append([(float(x), float(y.rstrip("o")), not y.endswith("o"))
                                 for x, y in zip(items[0::2], items[1::2])])
    if name is not None:
        yield cubic, contours


def layer(cubic, contours, dx, dy):
    result = fontforge.layer()
    result.is_quadratic = not cubic
    for shift in ((0, 0), (dx, dy)):
        for points in contours:
            c = fontforge.contour()
            c.is_quadratic = not cubic
            for x, y, on in points:
                c += fontforge.point(x + shift[0], y + shift[1], on)
            c.closed = True
            result += c
    return result


def main():
    path, dx, dy = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    limit = int(sys.argv[4]) if len(sys.argv) > 4 else -1
    count, total, slowest = 0, 0.0, 0.0
    for cubic, contours in glyphs(path, limit):
        work = layer(cubic, contours, dx, dy)
        start = time.perf_counter()
        work.removeOverlap()
        spent = time.perf_counter() - start
        count += 1
        total += spent
        slowest = max(slowest, spent)
    sys.stdout.write("%d %.6f %.3f\n" % (count, total, slowest * 1000))


main()
