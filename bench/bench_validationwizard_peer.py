"""fontTools' figure for bench_validationwizard: walks every outline of
member 0 of the collection and checks what it can the way the report pass
does (a contour running the wrong way by its signed area, counter-clockwise
outer contours being wrong for cubic outlines; a contour doubled; a contour
of one or two points); prints the seconds that took and the number of
glyphs with a finding.

    /usr/bin/python3 bench_validationwizard_peer.py COLLECTION
"""
import sys
import time

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTFont

start = time.perf_counter()
font = TTFont(sys.argv[1], fontNumber=0, lazy=True)
glyphs = font.getGlyphSet()
reported = 0
for name in font.getGlyphOrder():
    pen = DecomposingRecordingPen(glyphs)
    glyphs[name].draw(pen)
    contours, current = [], []
    for op, args in pen.value:
        current.append((op, args))
        if op in ("closePath", "endPath"):
            contours.append(current)
            current = []
    finding = False
    seen = set()
    areas = []
    for contour in contours:
        points = [p for _, args in contour for p in args]
        key = tuple(points)
        if key in seen:
            finding = True
        seen.add(key)
        if len(points) <= 2:
            finding = True
        area = AreaPen()
        for op, args in contour:
            getattr(area, op)(*args)
        areas.append(area.value)
    # The outermost (largest) contour of a cubic outline runs counter-clockwise
    # (a positive area); clockwise is a finding.
    if areas and max(areas, key=abs) < 0:
        finding = True
    reported += finding
print(time.perf_counter() - start, reported)
