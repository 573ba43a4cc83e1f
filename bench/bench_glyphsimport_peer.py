"""The Glyphs source for bench_glyphsimport and glyphsLib's figure for it.

    /usr/bin/python3 bench_glyphsimport_peer.py make FILE
        writes a format 3 source of 3,000 glyphs over 5 masters (two axes,
        axis mappings, instances, custom parameters and properties; per glyph
        and master a layer of two closed paths of 75 nodes each, an anchor and,
        for every tenth glyph, a component), some 30 MB
    /usr/bin/python3 bench_glyphsimport_peer.py open FILE
        loads it into glyphsLib's GSFont; prints the seconds that took, the
        glyph count, the process's peak resident size in KB and the CPU
        seconds the loading took
    /usr/bin/python3 bench_glyphsimport_peer.py glyphs2ufo FILE
        loads it and converts it to one UFO per master (glyphsLib's
        glyphs2ufo, in memory); the same four figures
"""
import resource
import sys
import time

cmd, path = sys.argv[1], sys.argv[2]
if cmd == "make":
    masters = ["m%d" % i for i in range(5)]
    out = ['{\n.appVersion = "3151";\n.formatVersion = 3;\n',
           'axes = (\n{\nname = Weight;\ntag = wght;\n},\n{\nname = Width;\ntag = wdth;\n}\n);\n',
           'customParameters = (\n{\nname = "Axis Mappings";\nvalue = {\nwght = {\n100 = 20;\n900 = 200;\n};\n};\n},\n'
           '{\nname = "Variable Font Origin";\nvalue = m2;\n},\n{\nname = fsType;\nvalue = (\n);\n},\n'
           '{\nname = vendorID;\nvalue = SYNT;\n}\n);\n',
           'date = "2024-01-02 03:04:05 +0000";\nfamilyName = Synthetic;\n',
           'fontMaster = (\n']
    for i, m in enumerate(masters):
        out.append('{\naxesValues = (\n%d,\n%d\n);\nid = %s;\nmetricValues = (\n{\npos = 750;\n},\n{\npos = 700;\n},\n'
                   '{\npos = 500;\n},\n{\n},\n{\npos = -250;\n}\n);\nname = "Master %d";\n}%s\n'
                   % (20 + 45 * i, 100 if i < 3 else 75, m, i, ',' if i < 4 else ''))
    out.append(');\nglyphs = (\n')
    for g in range(3000):
        out.append('{\nglyphname = g%04d;\nkernLeft = L%d;\nkernRight = R%d;\nlayers = (\n' % (g, g % 50, g % 40))
        for k, m in enumerate(masters):
            out.append('{\nanchors = (\n{\nname = top;\npos = (%d,%d);\n}\n);\nlayerId = %s;\nshapes = (\n' % (250 + k, 700, m))
            for p in range(2):
                out.append('{\nclosed = 1;\nnodes = (\n')
                for n in range(75):
                    x = 50 + p * 100 + (n * 7 + g + k) % 400
                    y = (n * 13 + g * 3) % 700
                    out.append('(%d,%d,%s),\n' % (x, y, 'o' if n % 3 else 'c'))
                out.append(');\n}%s\n' % (',' if p == 0 or g % 10 == 0 else ''))
            if g % 10 == 0 and g > 0:
                out.append('{\npos = (10,0);\nref = g%04d;\n}\n' % (g - 1))
            out.append(');\nwidth = %d;\n}%s\n' % (500 + g % 100, ',' if k < 4 else ''))
        out.append(');\nunicode = %d;\n}%s\n' % (0xE000 + g, ',' if g < 2999 else ''))
    out.append(');\ninstances = (\n')
    for i, (name, w) in enumerate((("Light", 40), ("Regular", 80), ("Bold", 150))):
        out.append('{\naxesValues = (\n%d,\n100\n);\nname = %s;\nweightClass = %d;\n}%s\n'
                   % (w, name, 300 + 200 * i, ',' if i < 2 else ''))
    out.append(');\nmetrics = (\n{\ntype = ascender;\n},\n{\ntype = "cap height";\n},\n{\ntype = "x-height";\n},\n'
               '{\ntype = baseline;\n},\n{\ntype = descender;\n}\n);\n'
               'properties = (\n{\nkey = designers;\nvalue = "Some One";\n}\n);\n'
               'unitsPerEm = 1000;\nversionMajor = 1;\nversionMinor = 5;\n}\n')
    with open(path, "w") as f:
        f.write(''.join(out))
elif cmd == "glyphs2ufo":
    import glyphsLib
    start, cpu = time.perf_counter(), time.process_time()
    font = glyphsLib.GSFont(path)
    ufos = glyphsLib.to_ufos(font)
    elapsed, cpu = time.perf_counter() - start, time.process_time() - cpu
    print(elapsed, len(ufos[0]), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cpu)
elif cmd == "open":
    import glyphsLib
    start, cpu = time.perf_counter(), time.process_time()
    font = glyphsLib.GSFont(path)
    elapsed, cpu = time.perf_counter() - start, time.process_time() - cpu
    print(elapsed, len(font.glyphs), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, cpu)
