"""Renders glyphs of a font with FreeType (unhinted, anti-aliased) into
canvases of one size, the glyph origin at a given pixel, as the reference the
drawing tests compare with.

    python3 freetype_render.py FONT PPEM WIDTH HEIGHT ORIGIN_X ORIGIN_Y OUTPUT CHARS

PPEM and the origin may be fractional.

Writes WIDTH*HEIGHT coverage bytes per character to OUTPUT and prints the units
per em and the glyph index of each character.
"""
import sys
import freetype

font, ppem, width, height, ox, oy, output, chars = sys.argv[1:9]
ppem, width, height, ox, oy = float(ppem), int(width), int(height), float(ox), float(oy)
face = freetype.Face(font)
face.set_char_size(int(round(ppem * 64)), 0, 72, 72)
# A fractional origin moves the outline by the fraction (FreeType's y is up).
fx, fy = ox - int(ox // 1), oy - int(oy // 1)
ox, oy = int(ox // 1), int(oy // 1)
if fx or fy:
    face.set_transform(freetype.Matrix(0x10000, 0, 0, 0x10000),
                       freetype.Vector(int(round(fx * 64)), int(round(-fy * 64))))
gids = []
with open(output, 'wb') as out:
    for ch in chars:
        gid = face.get_char_index(ord(ch))
        gids.append(gid)
        face.load_glyph(gid, freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_NO_BITMAP)
        face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
        bm = face.glyph.bitmap
        buffer, pitch = bm.buffer, bm.pitch  # each read of buffer copies it
        canvas = bytearray(width * height)
        for r in range(bm.rows):
            for c in range(bm.width):
                x, y = ox + face.glyph.bitmap_left + c, oy - face.glyph.bitmap_top + r
                if 0 <= x < width and 0 <= y < height:
                    canvas[y * width + x] = buffer[r * pitch + c]
        out.write(canvas)
print(face.units_per_EM, *gids)
