# Cuts seed inputs for the fuzz targets out of the installed Debian fonts:
# one folder per target under the given folder, each input laid out as the
# target reads it (leading parameter bytes, then the table bytes).
#   cut_seeds.py OUT
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from fontTools.ttLib import TTFont, newTable

FONTS = '/usr/share/fonts/truetype/'
LAYOUT_FONTS = ['dejavu/DejaVuSans.ttf', 'noto/NotoSans-Regular.ttf', 'noto/NotoSansArabic-Regular.ttf',
                'noto/NotoSansDevanagari-Regular.ttf', 'scheherazade/Scheherazade-Regular.ttf']
VARIABLE_FONTS = ['inter-vf/Inter.var.ttf', 'inter-vf/InterDisplay-italic.var.ttf']
MAX_SEED = 16384  # bytes of table after a subtable's start
PER_KIND = 6      # subtables kept per table and lookup type
MAX_LAYOUT_GLYPHS = 4096  # as fuzz/layouttable.h
MAX_SFNT_GLYPHS = 512     # as fuzz_sfnttables.cpp

out = sys.argv[1]
counts = {}


def word(data, at):
    return struct.unpack_from('>H', data, at)[0] if at + 2 <= len(data) else 0


def long(data, at):
    return struct.unpack_from('>L', data, at)[0] if at + 4 <= len(data) else 0


def seed(target, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    n = counts.get(target, 0)
    counts[target] = n + 1
    with open(os.path.join(folder, '%04d' % n), 'wb') as f:
        f.write(data)


def table(font, tag):
    return font.reader[tag] if tag in font.reader else None


def subtables(data):
    """(type, offset) of every subtable, extensions resolved to what they wrap."""
    lookups = word(data, 8)
    for l in range(word(data, lookups)):
        lookup = lookups + word(data, lookups + 2 + 2 * l)
        kind = word(data, lookup)
        for s in range(word(data, lookup + 4)):
            at = lookup + word(data, lookup + 6 + 2 * s)
            yield kind, at
            if word(data, at) == 1 and kind in (7, 9):
                yield word(data, at + 2), at + long(data, at + 4)


def cut_layout(font, glyphs):
    prefix = struct.pack('>H', glyphs)
    for index, tag in enumerate(['GSUB', 'GPOS']):
        data = table(font, tag)
        if not data:
            continue
        kept = {}
        for kind, at in subtables(data):
            if at >= len(data) or kept.get(kind, 0) >= PER_KIND:
                continue
            kept[kind] = kept.get(kind, 0) + 1
            body = data[at:at + MAX_SEED]
            seed('layoutsubtable', bytes([index, kind]) + body)
            if tag == 'GPOS' and kind == 2:
                seed('pairpos', body)
                if word(body, 0) == 2:
                    for field in (8, 10):
                        if word(body, field):
                            seed('classdef', prefix + body[word(body, field):])
            if tag == 'GPOS' and kind in (4, 5, 6):
                seed('markattachment', bytes([kind - 4]) + body)
            if word(body, 2) and kind not in (7, 9):
                seed('coverage', prefix + body[word(body, 2):])
    gdef = table(font, 'GDEF')
    if gdef:
        for field in (4, 10):
            if word(gdef, field):
                seed('classdef', prefix + gdef[word(gdef, field):])


def cut_variation(font):
    fvar = table(font, 'fvar')
    axes_at, axis_count, axis_size = word(fvar, 4), word(fvar, 8), word(fvar, 10)
    instance_count, instance_size = word(fvar, 12), word(fvar, 14)
    instances_at = axes_at + axis_count * axis_size
    seed('fvar', struct.pack('>BHH', axis_count - 1, instance_count, instance_size) + fvar[instances_at:])
    stat = table(font, 'STAT')
    if stat:
        seed('stat', bytes([axis_count - 1]) + stat)
    for tag in ('HVAR', 'VVAR'):
        data = table(font, tag)
        if data and long(data, 4):
            seed('itemvariationstore', bytes([axis_count]) + data[long(data, 4):])
    gvar = table(font, 'gvar')
    glyf, loca = table(font, 'glyf'), font['loca']
    shared_count, shared_at = word(gvar, 6), long(gvar, 8)
    shared = gvar[shared_at:shared_at + 2 * shared_count * axis_count]
    flags, data_at = word(gvar, 14), long(gvar, 16)
    offset = (lambda i: long(gvar, 20 + 4 * i)) if flags & 1 else (lambda i: 2 * word(gvar, 20 + 2 * i))
    kept = 0
    for gid in range(min(len(loca) - 1, 400)):
        start, end = offset(gid), offset(gid + 1)
        record = glyf[loca[gid]:loca[gid + 1]]
        if end <= start or not record or kept >= 12:
            continue
        kept += 1
        seed('gvar', bytes([axis_count - 1]) + struct.pack('>H', shared_count) + shared +
             struct.pack('>H', len(record)) + record + gvar[data_at + start:data_at + end])


def cut_glyf(font):
    glyf, loca = table(font, 'glyf'), font['loca']
    simple = composite = 0
    for gid in range(1, len(loca) - 1):
        record = glyf[loca[gid]:loca[gid + 1]]
        if len(record) < 12:
            continue
        is_composite = struct.unpack_from('>h', record, 0)[0] < 0
        if (composite if is_composite else simple) >= 8:
            continue
        if is_composite:
            composite += 1
        else:
            simple += 1
        seed('glyf', record)


for path in LAYOUT_FONTS:
    if not os.path.exists(FONTS + path):
        continue
    font = TTFont(FONTS + path, lazy=True)
    cut_layout(font, font['maxp'].numGlyphs)
    seed('namingtable', table(font, 'name'))
    if 'glyf' in font.reader:
        cut_glyf(font)
for path in VARIABLE_FONTS:
    if os.path.exists(FONTS + path):
        font = TTFont(FONTS + path, lazy=True)
        cut_variation(font)
        seed('namingtable', table(font, 'name'))

# Whole cmap and CFF tables.
for path in ['truetype/dejavu/DejaVuSans.ttf', 'truetype/noto/NotoSans-Regular.ttf', 'opentype/cantarell/Cantarell-Regular.otf',
             'opentype/unifont/unifont.otf']:
    full = '/usr/share/fonts/' + path
    if os.path.exists(full):
        font = TTFont(full, lazy=True)
        seed('cmap', table(font, 'cmap'))
        if 'CFF ' in font.reader:
            seed('cff', table(font, 'CFF '))
        if 'kern' in font.reader:
            seed('kern', table(font, 'kern'))

# Whole GDEF, GSUB and GPOS tables: glyph count, axis count, then the table.
def cut_layout_tables(font):
    glyphs = min(font['maxp'].numGlyphs, MAX_LAYOUT_GLYPHS) - 1
    axes = len(font['fvar'].axes) if 'fvar' in font.reader else 0
    prefix = struct.pack('>HB', glyphs, axes)
    if 'GDEF' in font.reader:
        seed('gdef', prefix + table(font, 'GDEF'))
    for index, tag in enumerate(['GSUB', 'GPOS']):
        if tag in font.reader:
            seed('layouttable', bytes([index]) + prefix + table(font, tag))


for path in LAYOUT_FONTS + VARIABLE_FONTS[:1]:
    if os.path.exists(FONTS + path):
        cut_layout_tables(TTFont(FONTS + path, lazy=True))


# The metric, info and colour tables: tag, glyph count, long metrics count,
# loca format, then the table (hmtx, vmtx and loca cut to the glyphs kept).
def sfnt_seed(tag, data, glyphs=0, long_metrics=0, loca_format=0):
    seed('sfnttables', tag.encode('latin-1') + struct.pack('>HHB', glyphs, long_metrics, loca_format) + data)


def cut_sfnt_tables(font):
    glyphs = min(font['maxp'].numGlyphs, MAX_SFNT_GLYPHS)
    for tag in ('head', 'hhea', 'maxp', 'OS/2', 'post', 'gasp', 'vhea', 'DSIG', 'meta'):
        if tag in font.reader:
            sfnt_seed(tag, table(font, tag), glyphs)
    for tag, header in (('hmtx', 'hhea'), ('vmtx', 'vhea')):
        if tag in font.reader:
            long_metrics = word(table(font, header), 34)
            size = 4 * min(long_metrics, glyphs) + 2 * max(0, glyphs - long_metrics)
            sfnt_seed(tag, table(font, tag)[:size], glyphs, long_metrics)
    if 'loca' in font.reader:
        loca_format = word(table(font, 'head'), 50)
        sfnt_seed('loca', table(font, 'loca')[:(glyphs + 1) * (4 if loca_format else 2)], glyphs, 0, loca_format)


for path in ['truetype/dejavu/DejaVuSans.ttf', 'truetype/noto/NotoSans-Regular.ttf',
             'truetype/noto/NotoSansMongolian-Regular.ttf', 'opentype/cantarell/Cantarell-Regular.otf']:
    if os.path.exists('/usr/share/fonts/' + path):
        cut_sfnt_tables(TTFont('/usr/share/fonts/' + path, lazy=True))

# No Debian font has meta, COLR, CPAL, SVG or TSIV: the table tests' builder
# adds the first four (COLR of versions 0 and 1) to DejaVu Sans; TSIV is text.
peer = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'sfnt_tables_peer.py')
base = FONTS + 'dejavu/DejaVuSans.ttf'
if os.path.exists(base):
    with tempfile.TemporaryDirectory() as scratch:
        built = os.path.join(scratch, 'built.ttf')
        for args in (['addmeta'], ['addcolour', '0'], ['addcolour', '1']):
            command = [sys.executable, peer, args[0], base, built] + args[1:]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            font = TTFont(built, lazy=True)
            glyphs = min(font['maxp'].numGlyphs, MAX_SFNT_GLYPHS)
            for tag in ('meta', 'COLR', 'CPAL', 'SVG '):
                if tag in font.reader and (tag != 'CPAL' or args[-1] == '0'):
                    sfnt_seed(tag, table(font, tag), glyphs)
for text in ('DEF_GLYPH "a" ID 1 TYPE BASE END_GLYPH\r\nEND\r\n'.encode('cp1252'),
             b'\xef\xbb\xbf' + 'DEF_SCRIPT NAME "Latin" TAG "latn"\r\nEND_SCRIPT\r\n'.encode('utf-8'),
             b'\xff\xfe' + 'DEF_GLYPH "\u00e9" ID 2\r\n'.encode('utf-16-le')):
    sfnt_seed('TSIV', text)


# Unicode variation sequences over g0..g63: the text file and the stream form.
seed('univarsequences', b'\0# Unicode Variation Sequences\n# Base Selector GlyphName\n'
     b'0x2A6B2 0xE0100 g3\n$845B 65024 g7\r\n0x1 0x2  g9\n#0x30 0xFE00 g1\n0x30 0xFE00 g63 more\n')
seed('univarsequences', b'\1' + struct.pack('>L', 3) + struct.pack('>LLL', 0x845B, 0xE0100, 5) +
     struct.pack('>LLL', 0x30, 0xFE00, 63) + struct.pack('>LLL', 0x31, 0xFE00, 64))
# Byte-order marks (UTF-8, UTF-16 both ways) and values past U+10FFFF and 32 bits.
uvs_lines = '0x845B 0xE0100 g3\r\n0x110000 0xFE00 g4\r\n4294967296 0xFE00 g5\r\n0x10FFFF 0xE01EF g6\r\n'
seed('univarsequences', b'\0\xef\xbb\xbf' + uvs_lines.encode('utf-8'))
seed('univarsequences', b'\0\xff\xfe' + uvs_lines.encode('utf-16-le'))
seed('univarsequences', b'\0\xfe\xff' + uvs_lines.encode('utf-16-be'))
seed('univarsequences', b'\1' + struct.pack('>L', 2) + struct.pack('>LLL', 0xFFFFFFFF, 0x110000, 1) +
     struct.pack('>LLL', 0x41, 0xFE00, 0xFFFFFFFF))

# Palette files: version 1 (big-endian, system colours) and 2 (ARGB).
colours = [0xFF0000FF, 0x80FF0000, 0x00000000]
seed('palettes', b'\0' + struct.pack('>H', 2) +
     b''.join(struct.pack('>HLL', len(colours), 0, 0x00FFFFFF) + b''.join(struct.pack('>L', c) for c in colours)
              for _ in range(2)))
seed('palettes', b'\1' + struct.pack('>H', 2) +
     b''.join(struct.pack('<lLL', len(colours), 0xFF000000, 0xFFFFFFFF) + b''.join(struct.pack('<L', c) for c in colours)
              for _ in range(2)))


# Inline resource groups: the name to look up, the signature, the size and
# the zlib stream of the directory and blobs.
def resource_group(entries):
    directory = 2 + sum(4 + len(n) + len(s) + 8 for n, s, _ in entries)
    data, blobs, offset = struct.pack('<H', len(entries)), b'', directory
    for name, source, blob in entries:
        data += struct.pack('<H', len(name)) + name + struct.pack('<H', len(source)) + source
        data += struct.pack('<LL', offset, len(blob))
        offset += len(blob)
        blobs += blob
    plain = data + blobs
    signature = b'TqscResourceGroupInline 1.0 Quillstone'.ljust(63)
    return bytes([63]) + signature + struct.pack('<L', len(plain)) + zlib.compress(plain, 1)


entries = [(b'Preview', b'/tmp/preview.png', b'\x89PNG\r\n' + bytes(range(40))), (b'notes', b'', b'text'), (b'empty', b'x', b'')]
for name in (b'preview', b'NOTES', b'missing'):
    seed('resourcegroup', bytes([len(name)]) + name + resource_group(entries))
seed('resourcegroup', bytes([1]) + b'a' + bytes([63]) + b'TqscResourceGroupInline 1.0 Quillstone'.ljust(63))


# Naming records of old project files, versions 2, 4 and 7.
def unicode_string(text):
    units = text.encode('utf-16-le')
    return struct.pack('<l', len(units) // 2) + units


def naming(version, records, texts):
    data = struct.pack('<l', version)
    if version > 2:
        data += struct.pack('<l', len(records))
        data += b''.join(struct.pack('<ll', lang, nid) + unicode_string(t) for lang, nid, t in records)
    if version > 3:
        data += b'\0'
    return data + b''.join(unicode_string(t) for t in texts)


records = [(0x409, 1, '<Font Family> Pro'), (0x407, 4, 'Schrift <font subfamily>'), (0x409, 25, 'Var')]
names = ['Full Name', 'Family', '\u00a9 2024'] + ['name %d' % i for i in range(19)] + ['Light', 'Dark', 'Pfx']
seed('fontnaming', naming(2, [], names[:22]))
seed('fontnaming', naming(4, records, names[:22]))
seed('fontnaming', naming(7, records, names))

# No Debian font carries avar: the segment maps of the small font that the
# axis-map test fixture builds.
fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'variation_axis_maps.py')
with tempfile.TemporaryDirectory() as scratch:
    built = os.path.join(scratch, 'maps.ttf')
    subprocess.run([sys.executable, fixture, '--build', built], check=True, stdout=subprocess.DEVNULL)
    font = TTFont(built)
    avar = font.reader['avar']
    seed('avar', bytes([word(avar, 6) - 1]) + avar[8:])

# Whole fonts for the importer: the smallest files of the packages, and
# Inter cut to a few glyphs by the subsetter (a small variable font).
whole = []
for folder in ['truetype/dejavu', 'truetype/noto', 'truetype/liberation2', 'opentype/cantarell']:
    full = '/usr/share/fonts/' + folder
    if os.path.isdir(full):
        whole += [os.path.join(full, n) for n in os.listdir(full) if n.endswith(('.ttf', '.otf'))]
for path in sorted(whole, key=lambda p: (os.path.getsize(p), p))[:8]:
    with open(path, 'rb') as f:
        seed('importer', f.read())
# Inter (a variable font) and Cantarell (CFF outlines) cut to a few glyphs
# by the subsetter.
from fontTools import subset
for path in ['/usr/share/fonts/truetype/inter-vf/Inter.var.ttf', '/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf']:
    if not os.path.exists(path):
        continue
    options = subset.Options(layout_features=['*'], glyph_names=True, notdef_outline=True)
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text='AVfié')
    subsetter.subset(font)
    with tempfile.TemporaryDirectory() as scratch:
        cut = os.path.join(scratch, 'cut.font')
        font.save(cut)
        with open(cut, 'rb') as f:
            data = f.read()
        seed('importer', data)
        # The TrueType one also for the web-font writer's glyf transform.
        if 'glyf' in font:
            seed('woffexport', data)
# Damaged files as users open them: a font cut short and a text that is none.
with open('/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf', 'rb') as f:
    cut_short = f.read()[:3000]
seed('importer', cut_short)
seed('woffexport', cut_short)
seed('importer', b'This is a text file, not a font.\n')
# The same small fonts for the light reader of the installed-font scan (a
# leading 0: a single font), as WOFF and WOFF2 that fontTools writes, and a
# collection of two of them (a leading 1).
from fontTools.ttLib import TTCollection, TTFont
smallest = sorted(whole, key=lambda p: (os.path.getsize(p), p))[:4]
for path in smallest:
    with open(path, 'rb') as f:
        seed('opentypelight', b'\0' + f.read())
    for flavor in ['woff', 'woff2']:
        font = TTFont(path)
        font.flavor = flavor
        with tempfile.TemporaryDirectory() as scratch:
            web = os.path.join(scratch, 'font.' + flavor)
            font.save(web)
            with open(web, 'rb') as f:
                seed('woff', f.read())
if len(smallest) >= 2:
    collection = TTCollection()
    collection.fonts = [TTFont(p) for p in smallest[:2]]
    with tempfile.TemporaryDirectory() as scratch:
        ttc = os.path.join(scratch, 'fonts.ttc')
        collection.save(ttc)
        with open(ttc, 'rb') as f:
            data = f.read()
        seed('opentypelight', b'\1' + data)
        seed('collectionextract', data)
# Kerning class files (a leading byte: 1 strict, 0 lenient).
classes = '\ufeffA_left;left;A,\u00c0,O\nB_right;right;B,C,comma\n"quoted; name";left;@A_left,eacute\n'
for strict in [0, 1]:
    seed('kerningclasses', bytes([strict]) + classes.encode('utf-8'))
# Small kern tables that fontTools builds: one and two subtables, a format 2
# header before a format 0 subtable.
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures')
with tempfile.TemporaryDirectory() as scratch:
    subprocess.run([sys.executable, os.path.join(fixtures, 'kern_peer.py'), 'seeds', scratch], check=True)
    for name in sorted(os.listdir(scratch)):
        with open(os.path.join(scratch, name), 'rb') as f:
            seed('kern', f.read())
# A variable CFF2 font that varLib builds from three masters.
with tempfile.TemporaryDirectory() as scratch:
    subprocess.run([sys.executable, os.path.join(fixtures, 'cff2_peer.py'), 'seeds', scratch], check=True)
    for name in sorted(os.listdir(scratch)):
        with open(os.path.join(scratch, name), 'rb') as f:
            seed('cff2', f.read())

# Feature-code texts: a steering byte, then OTLFD or VOLT project source.
OTLFD_SEEDS = [
    b'script latn {\r\n  language dflt { feature liga; }\r\n}\r\n'
    b'feature liga liga { lookup ligs; }\r\n'
    b'class @caps [A B C];\r\n'
    b'lookup ligs sub {\r\n  f i -> fi;\r\n  f l -> fl;\r\n}\r\n',
    b'# kerning\nlookup kern pos {\n  @caps V -80;\n  T o <-40 0 -40 0>;\n}\n'
    b'// marks\nlookup marks mark { anchor top 250 700; }\n',
    b'feature "Stylistic Set 1" ss01 params "set one" { name "Alt ""a"""; }\n'
    b'lookup alt sub { a -> [a.alt a.sc]; } ignore context ( backtrack [x] input [a] );',
    b'\xef\xbb\xbfscript arab { language URD { feature init; } }\rlookup r reverse { \xd8\xa7 -> \xd8\xa8; }',
    b'lookup open "unterminated',
    b'script latn { feature liga; language TRK { feature liga; } }\nfeature liga liga { lookup L; }\n'
    b'class @d [zero - nine];\nlookup L { lookupflags IgnoreMarks UseMarkFilteringSet @d; sub f i -> fi; }',
    b'lookup P { option PairPosFormat1; pos a b <0 0 -50 0> <10>; subtable { pos @d b <-5>; } }',
    b'lookup C { context (a) b (f); sub 0 S; ignore context a; }\nlookup S { sub b -> [f i]; }\n'
    b'lookup R { reverse context (a) (b); sub S; }',
]
OTLFD_SEEDS.append(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures',
                                     'otlfd_dejavu.otlfd'), 'rb').read())
VOLT_SEEDS = [
    b'DEF_GLYPH ".notdef" ID 0 TYPE BASE END_GLYPH\r\n'
    b'DEF_GLYPH "a" ID 1 UNICODE 97 TYPE BASE END_GLYPH\r\n'
    b'DEF_GLYPH "acutecomb" ID 2 UNICODE 769 TYPE MARK END_GLYPH\r\n'
    b'DEF_SCRIPT NAME "Latin" TAG "latn"\r\nDEF_LANGSYS NAME "Default" TAG "dflt"\r\n'
    b'DEF_FEATURE NAME "Ligatures" TAG "liga"\r\nLOOKUP "lig"\r\nEND_FEATURE\r\nEND_LANGSYS\r\nEND_SCRIPT\r\n',
    b'DEF_GROUP "caps"\r\nENUM GLYPH "A" GLYPH "B" RANGE "C" TO "F" END_ENUM\r\nEND_GROUP\r\n'
    b'DEF_LOOKUP "lig" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\r\nIN_CONTEXT\r\nEND_CONTEXT\r\n'
    b'AS_SUBSTITUTION\r\nSUB GLYPH "f" GLYPH "i"\r\nWITH GLYPH "fi"\r\nEND_SUB\r\nEND_SUBSTITUTION\r\n'
    b'DEF_LOOKUP "kern" PROCESS_BASE\r\nAS_POSITION\r\nADJUST_PAIR\r\n FIRST GLYPH "T"\r\n SECOND GLYPH "o"\r\n'
    b' 1 1 BY POS ADV -50 END_POS\r\nEND_ADJUST\r\nEND_POSITION\r\nEND\r\n',
]
for n, text in enumerate(OTLFD_SEEDS + VOLT_SEEDS):
    seed('featuretext', bytes([n * 37 % 256]) + text)
# FEA texts: a byte of options, then the text; the case files and the FEA
# twins of the compiler tests, and small texts of the statements and rule
# forms.
FEA_SEEDS = [
    b'languagesystem DFLT dflt;\nlanguagesystem latn TRK;\n@L = [a - c];\ninclude(x.fea);\n',
    b'@x = [a-b a -b zero - three uni0041 - uni0042 g01 - g03];\r\n@y = [@x \\sub .null];\r@x = [@x @"y"];',
    b'anon X {\n  feature a { } b;\n} X;\n@c = [c - a];\n@class0 = [a];\n',
    b'markClass [acute] <anchor 0 500> @TOP;\n@e = [];\n@f = [a zz];\n"open',
    b'\xef\xbb\xbf#ifdef X\nlanguagesystem latn dflt; language TRK exclude_dflt required;\n#endif\n',
    b'locationDef wght=700u @bold;\nlocationDef wght=300.5u+, wdth=100d- @light;\nanchorDef 300 400 A;\n'
    b'valueRecordDef <10 20 (30 @bold:45 wght=600u:50) 40> V;\nvalueRecordDef (30 @bold:<1 2 3 4>) W;\n'
    b'markClass [acute] <anchor (0 @bold:10) (500 @light:<1 2>)> @TOP;\n'
    b'markClass a <anchor 120 -20 contourpoint 5> @TOP;\nmarkClass b <anchor A> @BOT;\n',
    b'anchorDef 1 2 <device 11 -1> A;\nvalueRecordDef <NULL> N;\nmarkClass a <anchor 120 - 20> @T;\n'
    b'valueRecordDef 70000 X;\nvalueRecordDef $x Y;\nlocationDef wght=700 @z;\n',
    b'languagesystem DFLT dflt;\nlanguagesystem latn TRK;\n@M = [acute];\n'
    b'lookup L useExtension { lookupflag IgnoreMarks MarkAttachmentType @M; subtable; } L;\n'
    b'lookup E { } E;\nfeature aalt { feature salt; feature aalt; } aalt;\n'
    b'feature salt { lookupflag UseMarkFilteringSet [acute] 1; script latn; language TRK exclude_dflt;'
    b' lookup L; lookup E; lookup L; } salt\n'
    b'feature liga useExtension { lookup L useExtension; parameters 1; } ligx;\n',
    # the rule forms
    b'languagesystem DFLT dflt;\n@A = [a b];\nlookup S { sub a by b; sub f i by fi; } S;\n'
    b'feature liga { sub a by b; sub c by d e; sub f i by fi; sub a from [b c]; sub a by NULL; sub a b by c d; } liga;\n'
    b'feature calt { sub a b\' c\' d by e; sub a\' lookup S NULL\' lookup S b; ignore sub a b\', c\' d;'
    b' sub a\' lookup S by b; } calt;\nfeature rclt { rsub a b\' c by d; rsub a b\' c by d; rsub a\' lookup S; } rclt;\n',
    b'markClass [acute] <anchor 0 500> @TOP;\nlookup P { pos a 10; } P;\n'
    b'feature kern { pos a b -50; pos a -50 b; pos a <0 0 -50 0> b <0 0 10 0>; pos @A @A 20; enum pos a [b c] 10;'
    b' pos [a b] 10; pos T\' -30 o; pos x a\' 10 b\' 20 c; pos a\' lookup P NULL\' lookup P b; pos a b c 10; } kern;\n'
    b'feature mark { pos cursive [a b] <anchor 0 0> <anchor NULL>; pos base [a e] <anchor 250 450> mark @TOP;'
    b' pos ligature fi <anchor 1 2> mark @TOP ligComponent <anchor NULL>; pos mark acute <anchor 0 700> mark @TOP; } mark;\n'
    b'lookup K { sub a by b; pos a 10; } K;\nfeature liga { sub @A @A @A by a; enum pos @A @A 10; sub a by b } liga;\n',
    # parameters, condition sets and variations, with their bad forms
    b'feature size { parameters 10.0 0 80 139; sizemenuname 3 1 0x409 "T"; } size;\nfeature size { parameters 100 1; } size;\n'
    b'feature cv01 { cvParameters { ParamUILabelNameID { name "\\0000"; }; Character 0x41 66 } cv01;\n'
    b'conditionset C { wght 1000 -5; wght - 5 7; wdth 1 2; } C;\nconditionset C { } C;\n'
    b'variation rvrn C { sub a by b; } rvrn\nfeature ss01 { featureNames { name "x"; name 1 "m"; } } ss01;\n'
    b'variation rvrn D { } rvrn;\nfeature cv02 { cvParameters { FeatUILabelNameID { name "L"; ',
    # table blocks, with their bad forms
    b'table name { nameid 9 "d"; nameid 0x0100 "x"; nameid 0400 "y"; nameid 5 "v"; nameid 70000 "x"; } name;\n'
    b'table OS/2 { winDescent 480; UnicodeRange 0 31 32 127 128; Vendor "TOOLONG"; Panose 1 2 3 4 5 6 7 8 9; } OS/2;\n'
    b'table vmtx { VertOriginY a 10; } vmtx;\ntable BASE { } BASE;\ntable zzzz { } zzzz;\ntable hhea { Ascender 1',
    b'table GDEF { GlyphClassDef [a b], [fi], [acute a],; LigatureCaretByPos fi 300 (600 @bold:640); Attach a 1; } GDEF;\n'
    b'table STAT { ElidedFallbackNameID 9; ElidedFallbackName { name "R"; } DesignAxis ital 1 { name "I"; } '
    b'AxisValue { location ital 0 1 2; location wght 400 300; flag X OlderSiblingFontAttribute; name "U"; }; } STAT;\n'
    b'table head { FontRevision 1.5; } head;\ntable vhea { VertTypoAscender 1 } vhea;\n',
]
for name in ['fea_classes.fea', 'otlfd_dejavu.fea', 'otlfd_arabic.fea', 'otlfd_devanagari.fea', 'volt_dejavu.fea',
             'fea_tables_dejavu.fea', 'fea_tables_inter.fea']:
    with open(os.path.join(fixtures, name), 'rb') as f:
        FEA_SEEDS.append(f.read())
for n, text in enumerate(FEA_SEEDS):
    for steer in (0, 1, 6, 12):
        seed('fea', bytes([steer ^ (n << 4 & 0xF0)]) + text)
# VOLT projects: a byte of options, then the project; the DejaVu project
# under each way of finding glyphs and of copying their names.
VOLT_SEEDS.append(open(os.path.join(fixtures, 'volt_dejavu.vtp'), 'rb').read())
for n, text in enumerate(VOLT_SEEDS):
    for steer in (0, 3, 12):
        seed('voltproject', bytes([steer ^ n]) + text)
# Font configuration files: the system's own and small handwritten ones with
# each kind of folder, include, reset and font selection.
for path in ['/etc/fonts/fonts.conf', '/etc/fonts/conf.d/50-user.conf', '/etc/fonts/conf.d/70-no-bitmaps.conf']:
    if os.path.exists(path):
        with open(path, 'rb') as f:
            seed('fontsconf', f.read())
seed('fontsconf', b'<?xml version="1.0"?>\n<fontconfig>\n<dir>/usr/share/fonts</dir>\n'
     b'<dir prefix="xdg">fonts</dir>\n<dir prefix="relative">more</dir>\n<dir>~/.fonts</dir>\n<dir>rel/dir</dir>\n'
     b'<include ignore_missing="yes">conf.d</include>\n<include prefix="xdg">fontconfig/fonts.conf</include>\n'
     b'<reset-dirs/>\n<dir>/opt/fonts</dir>\n</fontconfig>\n')
seed('fontsconf', b'<fontconfig><selectfont><rejectfont><glob>/usr/share/fonts/*.ttc</glob>'
     b'<pattern><patelt name="scalable"><bool>false</bool></patelt></pattern></rejectfont>'
     b'<acceptfont><glob>*/Noto*</glob></acceptfont></selectfont></fontconfig>')
# INI texts: a settings file and a translation file's form, with comments,
# lines before the first section, each line end and typed values.
seed('inifile', b'; settings\r\n[General]\r\nLanguage=en\r\nScale=2\r\nDark=true\r\n[Recent]\r\nFile0=/tmp/a.ttf\r\n')
seed('inifile', b'loose=line\n[Strings]\nOpen=\xc3\x96ffnen\n# comment\nCount=$1F\nHex=0x10\nNeg=-5\n'
     b'no equals\n[strings]\nopen = again \rlast=1')
# Composite recipe files: the program's own, whole and its first recipes.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'Composites', 'CompositeData.xml'),
          'rb') as f:
    recipes = f.read()
seed('compositedata', recipes)
seed('compositedata', recipes[:recipes.index(b'</Composite>', 2000)] + b'</Composite></Composites></Data>')


def ufo_import_part(data):
    """A file of a fuzz_ufoimport input: its length plus one, then its bytes; None is an absent file."""
    return b'\x00\x00' if data is None else struct.pack('>H', len(data) + 1) + data


def ufo_import_seed(ufo, pair, lib_keys, features=None, background=False):
    """The files of a UFO cut to two glyphs, as fuzz_ufoimport reads them: the
    glyphs as a.glif and b.glif, the groups and kerning cut to what names
    them, the glyph order reversed, the font info's name records cut to three
    and its licence text to a line, without the TrueType instructions;
    lib_keys adds the other library keys, background makes the default layer
    the background layer too and gives the glyphs a mark anchor pair."""
    def read(name):
        path = os.path.join(ufo, name)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as f:
            return f.read()

    def plist(name):
        data = read(name)
        return None if data is None else plistlib.loads(data)

    contents = plist('glyphs/contents.plist')
    groups = {k: [g for g in v if g in pair] for k, v in (plist('groups.plist') or {}).items()
              if set(v) & set(pair)}
    sides = set(pair) | set(groups)
    kerning = {k: {r: v for r, v in rights.items() if r in sides}
               for k, rights in (plist('kerning.plist') or {}).items() if k in sides}
    kerning = {k: v for k, v in kerning.items() if v}
    lib = plist('lib.plist') or {}
    lib.pop('public.truetype.instructions', None)
    lib['public.glyphOrder'] = [g for g in lib.get('public.glyphOrder', []) if g in pair][::-1]
    if lib_keys:
        lib['public.openTypeCategories'] = {pair[0]: 'base', pair[1]: 'mark'}
        lib['public.skipExportGlyphs'] = [pair[1]]
        lib['public.unicodeVariationSequences'] = {'FE00': {'0041': pair[1]}}
        lib['public.openTypeMeta'] = {'dlng': ['Latn'], 'slng': ['Latn', 'Grek']}
    info = plist('fontinfo.plist')
    if 'openTypeNameRecords' in info:
        info['openTypeNameRecords'] = info['openTypeNameRecords'][:3]
    if 'openTypeNameLicense' in info:
        info['openTypeNameLicense'] = info['openTypeNameLicense'][:80]
    layers = plist('layercontents.plist')
    glifs = [read('glyphs/' + contents[name]) for name in pair]
    if background:
        layers.append(['public.background', 'glyphs'])
        for n, anchor in enumerate([b'<anchor x="600" y="1500" name="top"/>', b'<anchor x="0" y="0" name="_top"/>']):
            glifs[n] = glifs[n].replace(b'<outline>', anchor + b'<outline>', 1)
    dump = lambda value: None if not value else plistlib.dumps(value)
    seed('ufoimport', b''.join(ufo_import_part(data) for data in [
        read('metainfo.plist'), plistlib.dumps(layers),
        plistlib.dumps({pair[0]: 'a.glif', pair[1]: 'b.glif'}), glifs[0], glifs[1],
        plistlib.dumps(info), dump(groups), dump(kerning), plistlib.dumps(lib), features]))


# UFO files: DejaVu Sans (quadratic, with components) and Cantarell (cubic),
# each cut to Latin-1 by the subsetter (the whole of DejaVu Sans takes the
# UFO judge seconds), extracted into UFOs by the UFO judge; their property
# lists for the value readers and the glyph mapping, their font info, and a
# spread of GLIF files.
with tempfile.TemporaryDirectory() as scratch:
    for source in ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
                   '/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf']:
        options = subset.Options(glyph_names=True, notdef_outline=True, name_IDs=['*'], name_languages=['*'])
        options.drop_tables += ['FFTM']
        cut = subset.load_font(source, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=range(0x20, 0x100))
        subsetter.subset(cut)
        font = os.path.join(scratch, os.path.basename(source))
        cut.save(font)
        ufo = font + '.ufo'
        subprocess.run([sys.executable, os.path.join(fixtures, 'ufo_peer.py'), 'make', font, ufo], check=True)
        for name in ['metainfo.plist', 'fontinfo.plist', 'lib.plist', 'layercontents.plist']:
            path = os.path.join(ufo, name)
            if os.path.exists(path):
                with open(path, 'rb') as f:
                    data = f.read()
                seed('plist', b'\x00' + data)
                if name == 'fontinfo.plist':
                    seed('fontinfo', data)
        with open(os.path.join(ufo, 'glyphs', 'contents.plist'), 'rb') as f:
            contents = f.read()
        cut = contents.find(b'</key>', 4000)
        seed('plist', b'\x01' + (contents[:contents.find(b'</string>', cut) + 9] + b'</dict></plist>'
                                 if cut > 0 else contents))
        glifs = sorted(os.listdir(os.path.join(ufo, 'glyphs')))
        for n, name in enumerate(glifs[::max(1, len(glifs) // 24)]):
            if name.endswith('.glif'):
                with open(os.path.join(ufo, 'glyphs', name), 'rb') as f:
                    seed('glif', bytes([n % 2]) + f.read())
        for pair in [('A', 'Aacute'), ('A', 'V')]:
            ufo_import_seed(ufo, pair, os.path.basename(source).startswith('Cantarell'))
        if os.path.basename(source).startswith('DejaVu'):
            for features in [b'languagesystem DFLT dflt;\nfeature liga { sub A V by Aacute; } liga;\n',
                             b'@A = [A Aacute];\nfeature kern { pos A @A -40; } kern;\n',
                             b'feature liga { sub A by missing; } liga;\n']:
                ufo_import_seed(ufo, ('A', 'Aacute'), False, features)
            ufo_import_seed(ufo, ('A', 'Aacute'), True, background=True)
seed('glif', b'\x00<glyph name="a" format="1"><outline><contour><point x="250" y="700" type="move" name="top"/>'
     b'</contour><component base="b" xScale="0.5" yOffset="10"/></outline></glyph>')
seed('glif', b'\x00<glyph name="a" format="2"><unicode hex="0041"/><anchor x="1" y="2" name="top_ligComponent_2"/>'
     b'<anchor name="_top"/><lib><dict><key>public.markColor</key><string>1,0,0,1</string>'
     b'<key>public.verticalOrigin</key><real>880.5</real></dict></lib><outline><contour><point x="0" y="0"/>'
     b'<point x="1" y="1" type="qcurve" smooth="yes"/></contour><component base="a"/></outline></glyph>')


# DejaVu Sans cut to a few Latin letters: a small font of a common script.
def latin_subset():
    options = subset.Options(notdef_outline=True)
    options.drop_tables += ['FFTM']
    font = subset.load_font(FONTS + 'dejavu/DejaVuSans.ttf', options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text='Hamburgefonstiv')
    subsetter.subset(font)
    with tempfile.TemporaryDirectory() as scratch:
        cut = os.path.join(scratch, 'latin.ttf')
        font.save(cut)
        with open(cut, 'rb') as f:
            return f.read()


LATIN = latin_subset()

# Backups of old versions: a header whose second word is the font data's
# offset, then the Latin cut and the smallest fonts of the packages.
seed('legacybackup', b'VXBK' + struct.pack('<LL', 12, 0) + LATIN)
for path in smallest[:2]:
    with open(path, 'rb') as f:
        seed('legacybackup', b'VXBK' + struct.pack('<LL', 12, 0) + f.read())
seed('legacybackup', b'VXBK' + struct.pack('<L', 8))

# Translation files in the form the translation tools write: UTF-8 with and
# without a byte-order mark, and UTF-16 (little-endian) with one.
TRANSLATION = ('_meta.for = "Vellumforge";\r\n_meta.author = "A. Translator";\r\n'
               '_meta.language = "Deutsch";\r\n_meta.locale = "de";\r\n_meta.pluralforms = "form2a";\r\n'
               '; a comment\r\nForms.TfrmMain.Caption = "Vellumforge \\"Test\\"";\r\n'
               'Forms.TfrmMain.btnOk.Hint = "Drücken";\r\nForms.TfrmMain.lstKinds.Items[0] = "Glyphe";\r\n'
               'Forms.TfrmMain.lvGlyphs.Columns[1] = "Name";\r\nSnippets.sOpenFont = "Schrift öffnen\\nzweite Zeile";\r\n'
               'NumberSnippets.sGlyphs.Forms[0] = "%d Glyphe";\r\nNumberSnippets.sGlyphs.Forms[1] = "%d Glyphen";\r\n'
               'Forms.TfrmMain.edtName.TextPrompt = "Name";\r\nbroken line\r\n')
seed('translation', b'\xef\xbb\xbf' + TRANSLATION.encode('utf-8'))
seed('translation', TRANSLATION.replace('\r\n', '\n').encode('utf-8'))
seed('translation', b'\xff\xfe' + TRANSLATION.encode('utf-16-le'))

# The reference data files as the program finds them at start-up (a leading
# byte choosing the file): the Unicode character database of Debian's
# unicode-data, cut to its first lines, and the program's own data files.
REFERENCE_FILES = ['preview.txt', 'Scripts.txt', 'ArabicShaping.txt', 'UnicodeData.txt', 'Blocks.txt',
                   'vendor.dat', 'glyphlist.dat', 'glyphnameslegacy.dat', 'glyphnamesnew.dat']
data = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
seed('referencedata', bytes([0]) + 'The quick brown fox\nÄrger über Öl\n\u0627\u0644\u0639\u0631\u0628\u064a\u0629\n'.encode('utf-8'))
for name in ['Scripts.txt', 'ArabicShaping.txt', 'UnicodeData.txt', 'Blocks.txt']:
    path = '/usr/share/unicode/' + name
    if os.path.exists(path):
        with open(path, 'rb') as f:
            seed('referencedata', bytes([REFERENCE_FILES.index(name)]) + b''.join(f.readlines()[:600]))
for name, kept in [('glyphlist.dat', 400), ('glyphnameslegacy.dat', 400), ('glyphlist.dat', 60)]:
    with open(os.path.join(data, name), 'rb') as f:
        lines = f.readlines()
    target = name if kept > 60 else 'glyphnamesnew.dat'
    seed('referencedata', bytes([REFERENCE_FILES.index(target)]) + b''.join(lines[:kept]))
seed('referencedata', bytes([REFERENCE_FILES.index('vendor.dat')]) +
     b'ADBE\tAdobe\thttps://www.adobe.com/\r\nQSTN\tQuillstone\t\r\nMS  \tMicrosoft\r\n')

# What ttfautohint writes while it hints a small font: its real output, read
# in the chunks the pipe delivers, after an options line and an exit code.
if shutil.which('ttfautohint') and smallest:
    with tempfile.TemporaryDirectory() as scratch:
        # The Latin cut; the smallest font has no letter the hinter knows.
        latin = os.path.join(scratch, 'latin.ttf')
        with open(latin, 'wb') as f:
            f.write(LATIN)
        hinted = os.path.join(scratch, 'hinted.ttf')
        for source, options in [(latin, ['--verbose']), (latin, ['--verbose', '--hinting-limit=100', '--stem-width-mode=nnn']),
                                (smallest[0], ['--verbose'])]:
            run = subprocess.Popen(['ttfautohint'] + options + [source, hinted], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
            chunks = []
            while True:
                chunk = os.read(run.stdout.fileno(), 2048)
                if not chunk:
                    break
                chunks.append(chunk)
            code = run.wait()
            seed('autohintoutput', ' '.join(options[1:]).encode() + b'\n' + bytes([code & 0xFF]) + b'\0'.join(chunks))
    # Output that is no font's: an error message and a failed run.
    seed('autohintoutput', b'--symbol "--fallback-script=latn" ""\n\x01' +
         b'\0'.join([b' 10%', b'\n', b'33%', b'\r\n', b' 50% 60%', b'An error with code 0x17 occurred']))

# Glyphs sources: the test fixtures that glyphsLib wrote (formats 2 and 3),
# and small texts with escapes, comments, data and nesting.
GLYPHS_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures')
for name in sorted(os.listdir(GLYPHS_FIXTURES)):
    if name.startswith('glyphs_') and name.endswith('.glyphs'):
        with open(os.path.join(GLYPHS_FIXTURES, name), 'rb') as f:
            source = f.read()
        for target in ('glyphsparser', 'glyphsimport'):
            seed(target, source)
        seed('glyphstokenizer', bytes([len(source) % 256]) + source[:8192])
GLYPHS_TEXTS = [b'{key = value; "quoted key" = "A \\"B\\" \\012 \\U00E9";}',
                b'{a = (1, 2,); b = ({x = 1;}{y = 2;}); c = <ab>; d = ((1,2),(3)); e = ();}',
                b'{a = 1; # comment\n}', b'{\"open', b'"\\0', b"{a = '[@]:';}",
                b'{.formatVersion = 3; familyName = F; unitsPerEm = 1000; versionMajor = 1; versionMinor = 5; '
                b'glyphs = ({glyphname = A; layers = ({layerId = m; width = 500;});}); '
                b'axes = ({name = Weight; tag = wght; hidden = 1;}); '
                b'customParameters = ({name = "Axis Mappings"; value = {wght = {100 = 20; 900 = 200;};};}, '
                b'{name = codePageRanges; value = (1252, "bit 29");}, {name = winDescent; value = 250;}, '
                b'{name = "Color Palettes"; value = (((255,0,0,255),(128,255)));}); '
                b'fontMaster = ({id = m; axesValues = (20); metricValues = ({pos = 750;});}); '
                b'metrics = ({type = ascender;}); instances = ({name = Bold; weightClass = Bold; '
                b'widthClass = SemiExpanded; properties = ({key = familyNames; value = "F Condensed";});}); '
                b'properties = ({key = familyNames; values = ({language = dflt; value = F;}, '
                b'{language = DEU; value = G;});});}']
for text in GLYPHS_TEXTS:
    seed('glyphstokenizer', b'\x02' + text)
    seed('glyphsparser', text)
    seed('glyphsimport', text)
# Designspace documents over the fuzz target's two UFOs, a.ufo and b.ufo:
# axes with maps and labels, global labels, instances, sources at the
# default and beside it, the library keys, rules and variable fonts, and a
# document of the older format with conditions straight in a rule.
DESIGNSPACE_AXES = (b'<axes elidedfallbackname="Regular"><axis tag="wght" name="Weight" minimum="100" maximum="900" '
                    b'default="400"><labelname xml:lang="fr">Graisse</labelname><map input="100" output="20"/>'
                    b'<map input="400" output="80"/><map input="900" output="200"/><labels ordering="0">'
                    b'<label uservalue="400" name="Regular" elidable="true" linkeduservalue="700"/>'
                    b'<label uservalue="500" userminimum="450" usermaximum="550" name="Medium"/></labels></axis>'
                    b'<axis tag="ital" name="Italic" values="0 1" default="0" hidden="1"/></axes>')
DESIGNSPACE_SOURCES = (b'<sources><source filename="a.ufo" name="A" stylename="Regular"><location>'
                       b'<dimension name="Weight" xvalue="80"/></location></source>'
                       b'<source filename="b.ufo" name="B" stylename="Black"><location>'
                       b'<dimension name="Weight" xvalue="200"/></location></source></sources>')
seed('designspace', b'<?xml version="1.0" encoding="UTF-8"?><designspace format="5.0">' + DESIGNSPACE_AXES +
     b'<labels><label name="Book"><location><dimension name="Weight" uservalue="350"/></location></label></labels>'
     b'<instances><instance familyname="F" stylename="Bold"><location><dimension name="Weight" uservalue="700"/>'
     b'</location></instance><instance stylename="Light"><location><dimension name="Weight" xvalue="40"/>'
     b'</location></instance></instances>' + DESIGNSPACE_SOURCES +
     b'<lib><dict><key>public.skipExportGlyphs</key><array><string>B</string></array>'
     b'<key>com.github.fonttools.varLib.featureVarsFeatureTag</key><string>calt</string>'
     b'<key>org.statmake.additionalLocations</key><dict><key>Italic</key><integer>1</integer></dict></dict></lib>'
     b'<rules processing="last"><rule name="r"><conditionset><condition name="Weight" minimum="140"/>'
     b'</conditionset><sub name="A" with="B"/></rule></rules>'
     b'<variable-fonts><variable-font name="V" filename="V.ttf"><axis-subsets><axis-subset name="Weight" '
     b'userminimum="100" usermaximum="700"/><axis-subset name="Italic" uservalue="0"/></axis-subsets>'
     b'</variable-font></variable-fonts></designspace>')
seed('designspace', b'<?xml version="1.0"?><designspace format="3"><axes><axis tag="wght" name="weight" '
     b'minimum="0" maximum="1000" default="0"/></axes><rules><rule name="r"><condition name="weight" '
     b'minimum="500"/><sub name="B" with="A"/></rule></rules><sources><source filename="b.ufo"/>'
     b'<source filename="a.ufo"><location><dimension name="weight" xvalue="1000"/></location></source>'
     b'</sources></designspace>')
# The PDF, Illustrator and EPS files of the vector readers' tests (but
# Ghostscript's rewritten EPS, whose prolog alone is 160 KB).
vector = os.path.join(fixtures, 'vector')
for name in sorted(os.listdir(vector)):
    target = 'pdf' if name.endswith(('.pdf', '.ai')) else 'eps' if name.endswith('.eps') else None
    if target and name != 'ghostscript.eps':
        with open(os.path.join(vector, name), 'rb') as f:
            seed(target, f.read())
seed('eps', b'%!PS-Adobe-3.0\n%AI12_CompressedData' + zlib.compress(
    b'%!PS-Adobe-3.0\n%%BoundingBox: 0 0 9 9\n%%EndSetup\n0 0 m 9 0 L 9 9 4 9 0 0 C f\n%%EOF\n'))

# SVG documents: the hand-made drawings of the SVG import's tests, and glyphs
# of DejaVu Sans written by fontTools' SVGPathPen in the three placements.
for name in sorted(os.listdir(os.path.join(fixtures, 'svgimport'))):
    with open(os.path.join(fixtures, 'svgimport', name), 'rb') as f:
        seed('svgconverter', f.read())
from fontTools.pens.svgPathPen import SVGPathPen
DEJAVU = TTFont(FONTS + 'dejavu/DejaVuSans.ttf')
for name, root in [('a', 'viewBox="0 -400 1400 2000"'), ('ampersand', 'height="2000"'),
                   ('Aring', 'width="1400"><inkscape:clipboard min="0,0" max="1400,1600"/')]:
    pen = SVGPathPen(DEJAVU.getGlyphSet())
    DEJAVU.getGlyphSet()[name].draw(pen)
    seed('svgconverter', ('<svg xmlns="http://www.w3.org/2000/svg" %s><g transform="translate(10 20) scale(1 -1)">'
                          '<path d="%s"/></g></svg>' % (root, pen.getCommands())).encode())

# Images to trace: width, height, threshold, a byte of modes and resize, the
# amount to grow or shrink the ink, the reference point, then one grey byte
# a pixel (see fuzz_bitmaptracer.cpp): a square, and DejaVu Sans letters
# rendered by FreeType with their grey edges.
seed('bitmaptracer', bytes([20, 20, 128, 0, 0, 6]) + b''.join(
    bytes(0 if 5 <= x < 15 and 5 <= y < 15 else 255 for x in range(20)) for y in range(20)))
import freetype
FACE = freetype.Face(FONTS + 'dejavu/DejaVuSans.ttf')
FACE.set_pixel_sizes(0, 40)
for letter, modes, erode in [('a', 0x00, 0), ('g', 0x05, 1), ('B', 0x1A, 0xFF), ('at', 0x84, 0)]:
    FACE.load_glyph(DEJAVU.getGlyphID(letter), freetype.FT_LOAD_RENDER)
    bitmap = FACE.glyph.bitmap
    pixels = bytes(255 - bitmap.buffer[y * bitmap.pitch + x] for y in range(bitmap.rows) for x in range(bitmap.width))
    seed('bitmaptracer', bytes([bitmap.width, bitmap.rows, 192, modes, erode, 6]) + pixels)

# Image files for the same target (they go through the image loader first):
# a PNG and a BMP of a grey square with a transparent frame.
import struct
import zlib


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b''.join(b'\x00' + b''.join(bytes([60, 60, 60, 255]) if 6 <= x < 18 and 6 <= y < 18 else bytes(4)
                                   for x in range(24)) for y in range(24))
seed('bitmaptracer', b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 24, 24, 8, 6, 0, 0, 0)) +
     png_chunk(b'IDAT', zlib.compress(rows)) + png_chunk(b'IEND', b''))
pixels = b''.join(b''.join(b'\x3c\x3c\x3c' if 6 <= x < 18 and 6 <= y < 18 else b'\xff\xff\xff' for x in range(24))
                  for y in range(24))
seed('bitmaptracer', b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54) +
     struct.pack('<IiiHHIIiiII', 40, 24, 24, 1, 24, 0, len(pixels), 2835, 2835, 0, 0) + pixels)

# Glyphs packages: the files of fuzz_glyphspackage (fontinfo.plist,
# order.plist, a.glyph, b.glyph, A_.glyph), each after its length plus one
# as a big-endian word.
def package_seed(files):
    data = b''
    for part in files:
        data += b'\0\0' if part is None else struct.pack('>H', len(part) + 1) + part
    seed('glyphspackage', data)


PACKAGE_INFO = (b'{.formatVersion = 3; familyName = P; unitsPerEm = 1000; versionMajor = 1; versionMinor = 0; '
                b'axes = ({name = Weight; tag = wght;}); fontMaster = ({id = m1; axesValues = (100);}, '
                b'{id = m2; axesValues = (700);}); classes = ({name = C; code = "a b";}); '
                b'features = ({tag = liga; code = "sub a b by A;";}); '
                b'kerningLTR = {m1 = {"@MMK_L_a" = {b = -20;}; a = {"@MMK_R_b" = 5;};};}; '
                b'customParameters = ({name = "Color Palettes"; value = (((255,0,0,255)));});}')
PACKAGE_GLYPHS = [
    b'{glyphname = a; kernRight = a; unicode = 97; layers = ({layerId = m1; width = 500; anchors = ({name = top; '
    b'pos = (250,500);}); shapes = ({closed = 1; nodes = ((0,0,l),(100,0,o),(200,100,o),(200,200,cs));});}, '
    b'{layerId = m2; width = 520; shapes = ({ref = b; pos = (10,0); angle = 15; scale = (1,-1);});}, '
    b'{associatedMasterId = m2; layerId = x; attr = {axisRules = ({min = 400;});}; width = 9;});}',
    b'{glyphname = b; kernLeft = b; unicode = (98, 99); layers = ({layerId = m1; width = 400; anchors = '
    b'({name = _top; pos = (100,400);}, {name = "#exit"; pos = (0,0);}); shapes = ({nodes = ((0,0,l),(1,1,q),'
    b'(2,2,o));});}, {associatedMasterId = m1; layerId = c; attr = {colorPalette = 0;}; width = 400;}, '
    b'{associatedMasterId = m1; layerId = i; attr = {coordinates = (400);}; width = 450;});}',
    b'{glyphname = A; unicode = 65; layers = ({layerId = m1; width = 600; shapes = ({ref = a;}, {ref = b;});}, '
    b'{layerId = m2; width = 640; background = {shapes = ({ref = a;});};});}']
package_seed([PACKAGE_INFO, b'(a, b, "A")'] + PACKAGE_GLYPHS)
package_seed([PACKAGE_INFO, b'(a, b, A, "../x")'] + PACKAGE_GLYPHS[:2] + [None])
package_seed([PACKAGE_INFO.replace(b'.formatVersion = 3; ', b''), b'(a)',
              b'{glyphname = a; layers = ({layerId = m1; paths = ({nodes = ("0 0 LINE", "1 1 QCURVE");});});}',
              None, None])

for target in sorted(counts):
    print('%s: %d seeds' % (target, counts[target]))
