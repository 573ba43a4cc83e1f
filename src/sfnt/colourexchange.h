// The exchange between the colour tables (CPAL, COLR, SVG) and the font's
// palettes, colour layers and per-glyph SVG documents. Imports skip what
// refers to glyphs or palette entries the font lacks; exports write the
// records in glyph order.
#pragma once

namespace vf {

class TFontContainer;
class TTableCOLR;
class TTableCPAL;
class TTableSVG;

// Appends one font palette per CPAL palette with the palette's entries; a
// palette whose entries run past the colour records raises
// EArgumentOutOfRangeException and leaves the font's palettes as they were.
void ImportPalettes(const TTableCPAL& aCPAL, TFontContainer& aFont);
// The layers of every base glyph record whose glyph, layer glyphs and
// palette entries exist.
void ImportColorLayers(const TTableCOLR& aCOLR, TFontContainer& aFont);
// Each document goes to every glyph of its range; a glyph named by the
// document root's "glyph<N>" id stores it without that id.
void ImportSVGDocuments(const TTableSVG& aSVG, TFontContainer& aFont);

// Clears aCPAL and writes the font's palettes, each after the colours of
// the ones before; the entry count is that of the first palette.
void ExportPalettes(const TFontContainer& aFont, TTableCPAL& aCPAL);
// Clears the tables and adds, in glyph order, the colour layers of every
// glyph that has them and the SVG document of every glyph with one.
void ExportColorGlyphs(const TFontContainer& aFont, TTableCOLR& aCOLR, TTableSVG& aSVG);

}  // namespace vf
