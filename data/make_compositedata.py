#!/usr/bin/python3
"""Writes Composites/CompositeData.xml, the program's composite recipes.

Every Latin or Cyrillic character below U+2000 whose canonical decomposition
is a base letter followed by combining marks (decompositions expanded all the
way down) becomes a recipe: the base with its metrics, then each mark placed
automatically over the base (by its code point, else its "comb" glyph name,
whose spacing form stands in when the font has no combining one). A further
mark of the same side is stacked on the one before it. A few hand-made
recipes follow for letters that are not decompositions (the dotted l, the ij
digraphs, the vertical caron forms).

    make_compositedata.py [UnicodeData.txt] > Composites/CompositeData.xml
"""
import sys
import unicodedata as ud

ABOVE, BELOW = 230, 220
STACK_GAP = 40  # units of a 2048-unit em between stacked marks


def script_ok(cp):
    name = ud.name(chr(cp), "")
    return name.startswith("LATIN") or name.startswith("CYRILLIC")


def full_decomposition(cp, table):
    entry = table.get(cp)
    if not entry:
        return [cp]
    return full_decomposition(entry[0], table) + entry[1:]


def mark_name(cp):
    name = ud.name(chr(cp)).replace("COMBINING ", "").lower()
    words = [w for w in name.replace("-", " ").split() if w not in ("accent", "mark")]
    return "".join(words) + "comb"


def read_decompositions(path):
    table = {}
    with open(path, encoding="utf-8") as source:
        for line in source:
            fields = line.split(";")
            if len(fields) < 6 or not fields[5] or fields[5].startswith("<"):
                continue
            parts = [int(p, 16) for p in fields[5].split()]
            table[int(fields[0], 16)] = parts
    return table


def member(lines, ident, cps=(), names=(), extra=()):
    lines.append('      <Member id="%s">' % ident)
    for cp in cps:
        lines.append("        <GlyphMapping>%d</GlyphMapping>" % cp)
    for n in names:
        lines.append("        <GlyphName>%s</GlyphName>" % n)
    for key, value in extra:
        lines.append("        <%s>%s</%s>" % (key, value, key))
    lines.append("      </Member>")


def align(lines, kind, source, dest):
    lines.append("      <%s>" % kind)
    for tag, side in (("Source", source), ("Dest", dest)):
        lines.append("        <%s>" % tag)
        for key, value in side:
            lines.append("          <%s>%s</%s>" % (key, value, key))
        lines.append("        </%s>" % tag)
    lines.append("      </%s>" % kind)


def decomposed_recipes(table, lines):
    for cp in sorted(table):
        if cp >= 0x2000 or not script_ok(cp):
            continue
        parts = full_decomposition(cp, table)
        if len(parts) < 2 or not all(0x300 <= m <= 0x36F for m in parts[1:]):
            continue
        lines.append("    <Composite>")
        lines.append("      <GlyphMapping>%d</GlyphMapping>" % cp)
        member(lines, "base", [parts[0]], [], [("UseMetrics", "TRUE")])
        last_on_side = {}
        for i, mark in enumerate(parts[1:], 1):
            ident = "mark%d" % i
            member(lines, ident, [mark], [mark_name(mark)], [("Pos", "Auto"), ("Base", "base")])
            side = ud.combining(chr(mark))
            if side in (ABOVE, BELOW) and side in last_on_side:
                previous = last_on_side[side]
                if side == ABOVE:
                    align(lines, "AlignVertical",
                          [("Member", previous), ("Position", "Top"), ("Offset", STACK_GAP)],
                          [("Member", ident), ("Position", "Bottom")])
                else:
                    align(lines, "AlignVertical",
                          [("Member", previous), ("Position", "Bottom"), ("Offset", -STACK_GAP)],
                          [("Member", ident), ("Position", "Top")])
            last_on_side[side] = ident
        lines.append("    </Composite>")


def handmade_recipes(lines):
    # The dotted l: the middle dot follows the l at half the x-height.
    for cp, base in ((0x140, 0x6C), (0x13F, 0x4C)):
        lines.append("    <Composite>")
        lines.append("      <GlyphMapping>%d</GlyphMapping>" % cp)
        member(lines, "base", [base], [], [("UseMetrics", "TRUE")])
        member(lines, "dot", [0xB7], ["periodcentered"], [("Pos", "Next")])
        align(lines, "AlignVertical",
              [("Position", "xHeight"), ("Offset", "-50%")],
              [("Member", "dot"), ("Position", "Middle")])
        lines.append("    </Composite>")
    # The ij digraphs: the two letters side by side.
    for cp, first, second in ((0x133, 0x69, 0x6A), (0x132, 0x49, 0x4A)):
        lines.append("    <Composite>")
        lines.append("      <GlyphMapping>%d</GlyphMapping>" % cp)
        member(lines, "first", [first], [], [("UseMetrics", "TRUE")])
        member(lines, "second", [second], [], [("Pos", "Next")])
        lines.append("    </Composite>")
    # Carons of the tall letters: the vertical form right of the stem.
    for cp, base in ((0x10F, 0x64), (0x13E, 0x6C), (0x13D, 0x4C), (0x165, 0x74)):
        lines.append("    <Composite>")
        lines.append("      <GlyphMapping>%d</GlyphMapping>" % cp)
        member(lines, "base", [base], [], [("UseMetrics", "TRUE")])
        member(lines, "caron", [0x315], ["commaaboverightcomb", "quoteright"])
        align(lines, "AlignHorizontal",
              [("Member", "base"), ("Position", "Right"), ("Offset", 40)],
              [("Member", "caron"), ("Position", "Left")])
        align(lines, "AlignVertical",
              [("Member", "base"), ("Position", "Top")],
              [("Member", "caron"), ("Position", "Top")])
        lines.append("      <RSB>80</RSB>")
        lines.append("    </Composite>")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Composite recipes of Vellumforge, made by make_compositedata.py. -->",
             "<Data>", "  <Composites>"]
    decomposed_recipes(read_decompositions(path), lines)
    handmade_recipes(lines)
    lines += ["  </Composites>", "</Data>"]
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
