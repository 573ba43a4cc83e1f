"""The peers' figures for bench_fearules: writes a kerning file of glyph
pairs over DejaVu Sans' glyph names (with SPLIT, in an extension lookup with
a subtable break every SPLIT pairs) or of class pairs (write-classes: COUNT
first classes by COUNT second classes of two glyphs each, every pair
kerned, in one subtable), or builds one into the font with feaLib
(build) or with afdko's makeotf (makeotf) and prints the seconds the build
took (CPU time; makeotf: its processes') and the peak memory in KB; -1 when
makeotf did not build the file.

    /usr/bin/python3 bench_fearules_peer.py write FONT OUT.fea COUNT [SPLIT]
    /usr/bin/python3 bench_fearules_peer.py write-classes FONT OUT.fea COUNT
    /usr/bin/python3 bench_fearules_peer.py build FONT FILE.fea OUT.ttf
    /usr/bin/python3 bench_fearules_peer.py makeotf FONT FILE.fea OUT.ttf
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

from fontTools.feaLib.builder import addOpenTypeFeatures
from fontTools.ttLib import TTFont


def write(font_path, out, count, split):
    names = [n for n in TTFont(font_path).getGlyphOrder() if not n.startswith('.')][:1200]
    lines = ["languagesystem DFLT dflt;", "feature kern {"]
    if split:
        lines.append("lookup KERN useExtension {")
    n = 0
    for i, first in enumerate(names):
        start = (i * 7) % 900
        for second in names[start:start + 250]:
            if n == count:
                break
            if split and n and n % split == 0:
                lines.append("subtable;")
            lines.append("pos %s %s %d;" % (first, second, -(n % 97) - 1))
            n += 1
    if split:
        lines.append("} KERN;")
    lines.append("} kern;")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(n)


def write_classes(font_path, out, count):
    names = [n for n in TTFont(font_path).getGlyphOrder() if not n.startswith('.')][:4 * count]
    lines = ["languagesystem DFLT dflt;"]
    for i in range(count):
        lines.append("@L%d = [%s %s];" % (i, names[2 * i], names[2 * i + 1]))
        lines.append("@R%d = [%s %s];" % (i, names[2 * count + 2 * i], names[2 * count + 2 * i + 1]))
    lines.append("feature kern {")
    n = 0
    for i in range(count):
        for j in range(count):
            lines.append("pos @L%d @R%d %d;" % (i, j, -(n % 97) - 1))
            n += 1
    lines.append("} kern;")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(n)


def build(font_path, fea, out):
    # CPU time, as ours and makeotf's are counted: a loaded machine does not
    # stretch it.
    start = time.process_time()
    font = TTFont(font_path)
    for tag in ("GSUB", "GPOS", "GDEF"):
        if tag in font:
            del font[tag]
    addOpenTypeFeatures(font, fea)
    font.save(out)
    elapsed = time.process_time() - start
    print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


def makeotf(font_path, fea, out):
    # makeotf reads the font from a folder of its own and leaves files there.
    with tempfile.TemporaryDirectory() as folder:
        font = os.path.join(folder, os.path.basename(font_path))
        shutil.copy(font_path, font)
        run = subprocess.run(["afdko", "makeotf", "-f", font, "-ff", os.path.abspath(fea), "-o", os.path.abspath(out)],
                             cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    if run.returncode != 0 or not os.path.exists(out):
        print(-1, usage.ru_maxrss)
        return
    print(usage.ru_utime + usage.ru_stime, usage.ru_maxrss)


if sys.argv[1] == "write-classes":
    write_classes(sys.argv[2], sys.argv[3], int(sys.argv[4]))
elif sys.argv[1] == "write":
    write(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 0)
elif sys.argv[1] == "makeotf":
    makeotf(sys.argv[2], sys.argv[3], sys.argv[4])
else:
    build(sys.argv[2], sys.argv[3], sys.argv[4])
