"""Builds the four new-font templates in data/Templates from Debian's DejaVu
Sans faces: Basic Latin, Latin-1 and the common punctuation, without hinting,
renamed (as the DejaVu licence asks of changed fonts) and with the licence
texts kept in the name table.

Run with Debian's /usr/bin/python3 from the data folder; fonts-dejavu-core
must be installed."""
import os
from fontTools import subset
from fontTools.ttLib import TTFont

here = os.path.dirname(os.path.abspath(__file__))
sources = {
    "UnicodeRegular.ttf": ("DejaVuSans.ttf", "Regular"),
    "UnicodeItalic.ttf": ("DejaVuSans-Oblique.ttf", "Italic"),
    "UnicodeBold.ttf": ("DejaVuSans-Bold.ttf", "Bold"),
    "UnicodeBoldItalic.ttf": ("DejaVuSans-BoldOblique.ttf", "Bold Italic"),
}
unicodes = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [
    0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0x20AC]
family = "Untitled"

for target, (source, style) in sources.items():
    font = TTFont("/usr/share/fonts/truetype/dejavu/" + source)
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["kern", "liga"]
    options.name_IDs = [0, 13, 14]
    options.notdef_outline = True
    options.glyph_names = True
    sub = subset.Subsetter(options)
    sub.populate(unicodes=unicodes)
    sub.subset(font)
    name = font["name"]
    full = family if style == "Regular" else family + " " + style
    ps = (family + "-" + style.replace(" ", "")).replace(" ", "")
    for nid, text in [(1, family),
                      (2, style), (3, ps + " template"), (4, full), (5, "Version 1.000"), (6, ps)]:
        name.setName(text, nid, 3, 1, 0x409)
        name.setName(text, nid, 1, 0, 0)
    font["head"].fontRevision = 1.0
    font.save(os.path.join(here, "Templates", target))
