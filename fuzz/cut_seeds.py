# Cuts seed inputs for the fuzz targets out of the installed Debian fonts:
# one folder per target under the given folder, each input laid out as the
# target reads it (leading parameter bytes, then the table bytes).
#   cut_seeds.py OUT
import os
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

FONTS = '/usr/share/fonts/truetype/'
LAYOUT_FONTS = ['dejavu/DejaVuSans.ttf', 'noto/NotoSans-Regular.ttf', 'noto/NotoSansArabic-Regular.ttf',
                'noto/NotoSansDevanagari-Regular.ttf', 'scheherazade/Scheherazade-Regular.ttf']
VARIABLE_FONTS = ['inter-vf/Inter.var.ttf', 'inter-vf/InterDisplay-italic.var.ttf']
MAX_SEED = 16384  # bytes of table after a subtable's start
PER_KIND = 6      # subtables kept per table and lookup type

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

# No Debian font carries avar: the segment maps of the small font that the
# axis-map test fixture builds.
fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'variation_axis_maps.py')
with tempfile.TemporaryDirectory() as scratch:
    built = os.path.join(scratch, 'maps.ttf')
    subprocess.run([sys.executable, fixture, '--build', built], check=True, stdout=subprocess.DEVNULL)
    font = TTFont(built)
    avar = font.reader['avar']
    seed('avar', bytes([word(avar, 6) - 1]) + avar[8:])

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

for target in sorted(counts):
    print('%s: %d seeds' % (target, counts[target]))
