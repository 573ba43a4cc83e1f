/*
 * Moves colour data between the parsed CPAL, COLR and SVG tables and the font model, in both
 * directions. Palettes have to be imported before colour layers, because a layer is kept only if
 * its entry is valid in the font's palettes at that moment. The SVG import depends on neither and
 * writes into each glyph's own document stream. On export, the palettes' colours and the glyphs'
 * layers are each joined into one shared array, and the records point into it by start index.
 */
#include "sfnt/colourexchange.h"

#include <algorithm>
#include <string>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/fontinfo.h"
#include "foundation/exceptions.h"
#include "foundation/xmldocument.h"
#include "sfnt/colourtables.h"
#include "sfnt/svgtable.h"

namespace vf {

void ImportPalettes(const TTableCPAL& aCPAL, TFontContainer& aFont) {
  const size_t colorCount = aCPAL.Colors.size();
  // Every palette is checked before the first is added, so a bad one cannot leave part of the set
  // in the font. With 4 entries per palette and 8 colour records, a start index of 4 ends at 8 and
  // passes, while 5 raises.
  for (const TCPALPalette& p : aCPAL.Palettes)
    if (static_cast<size_t>(p.FirstColorIndex) + aCPAL.NumPaletteEntries > colorCount)
      throw EArgumentOutOfRangeException("CPAL palette colours " + std::to_string(p.FirstColorIndex) + " to " +
                                         std::to_string(p.FirstColorIndex + aCPAL.NumPaletteEntries) +
                                         " lie past the " + std::to_string(colorCount) + " colour records");
  for (const TCPALPalette& p : aCPAL.Palettes) {
    TFontPalette& palette = aFont.Palettes().Add();
    for (int i = 0; i < aCPAL.NumPaletteEntries; ++i) palette.Add(aCPAL.Colors[p.FirstColorIndex + i].Color);
  }
}

void ImportColorLayers(const TTableCOLR& aCOLR, TFontContainer& aFont) {
  const TPalettesList& palettes = aFont.Palettes();
  for (const TColrBaseGlyph& base : aCOLR.BaseGlyphs) {
    if (!aFont.ValidGlyphId(base.GlyphIndex)) continue;
    TColorGlyphs& layers = aFont[base.GlyphIndex]->ColorGlyphs();
    for (int i = base.FirstLayerIndex; i < base.FirstLayerIndex + base.NumLayers; ++i) {
      // Indexes only rise from here, so the first one past the layer records ends this glyph; the
      // layers added before it stay.
      if (i >= static_cast<int>(aCOLR.GlyphLayers.size())) break;
      const TColrGlyphLayer& layer = aCOLR.GlyphLayers[static_cast<size_t>(i)];
      if (!aFont.ValidGlyphId(layer.GlyphIndex)) continue;
      // The foreground marker is no palette entry, so it is let through without a lookup.
      if (layer.PaletteIndex != cForegroundPaletteEntry && !palettes.ValidEntryIndex(layer.PaletteIndex)) continue;
      layers.Add(aFont[layer.GlyphIndex], layer.PaletteIndex);
    }
  }
}

void ImportSVGDocuments(const TTableSVG& aSVG, TFontContainer& aFont) {
  // A document serves every glyph of its range, each with a copy of its
  // own; the copies are bounded so that wide ranges over large documents
  // cannot multiply the table's bytes without limit.
  int64_t budget = int64_t{64} << 20;
  // One document of 1 MiB gives 64 + 16 = 80 MiB, enough for 80 full copies; one more takes the
  // budget below zero.
  for (const TSVGDocument& doc : aSVG.SVGDocuments) budget += 16 * static_cast<int64_t>(doc.Document.size());
  for (const TSVGDocument& doc : aSVG.SVGDocuments) {
    if (doc.EndGlyphID < doc.StartGlyphID || !aFont.ValidGlyphId(doc.StartGlyphID)) continue;
    // The root's id names one glyph of the range, which stores the document
    // without it; the others keep it.
    std::string stripped = doc.Document;
    std::string rootId;
    try {
      pugi::xml_document xml;
      LoadXmlDocument(xml, doc.Document, "SVG document", ExceptionClassOf<FontException>());
      pugi::xml_node root = xml.document_element();
      if (const pugi::xml_attribute id = root.attribute("id")) {
        // The id is copied out before the attribute is removed, since value() points into the XML
        // document's own memory.
        rootId = id.value();
        root.remove_attribute(id);
        stripped = XmlDocumentText(xml);
      }
    } catch (const FontException&) {
      // not XML: kept as it came
    }
    // A range may run past the last glyph: in a font of 100 glyphs, 90 to 200 is served as 90 to
    // 99.
    const int last = std::min<int>(doc.EndGlyphID, aFont.Count() - 1);
    for (int glyph = doc.StartGlyphID; glyph <= last; ++glyph) {
      const std::string& text = rootId == "glyph" + std::to_string(glyph) ? stripped : doc.Document;
      budget -= static_cast<int64_t>(text.size());
      // Running out ends the whole import, later documents included; the copies already stored
      // stay in their glyphs.
      if (budget < 0) {
        TWarningCollector::Add("SVG documents cover more glyphs than they can be copied to");
        return;
      }
      TMemoryStream& stream = aFont[glyph]->ColorSVGDocument();
      stream.Clear();
      stream.Write(text.data(), static_cast<int64_t>(text.size()));
    }
  }
}

void ExportPalettes(const TFontContainer& aFont, TTableCPAL& aCPAL) {
  aCPAL.Clear();
  const TPalettesList& palettes = aFont.Palettes();
  if (palettes.Count() == 0) return;
  aCPAL.NumPaletteEntries = static_cast<uint16_t>(palettes[0].Count());
  for (int p = 0; p < palettes.Count(); ++p) {
    // The start index is the colour count before this palette's own colours go in: two palettes of
    // 3 entries start at 0 and 3.
    aCPAL.Palettes.push_back({static_cast<uint16_t>(aCPAL.Colors.size())});
    const TFontPalette& palette = palettes[p];
    for (int i = 0; i < palette.Count(); ++i) aCPAL.Colors.push_back({palette.GetColor(i)});
  }
}

void ExportColorGlyphs(const TFontContainer& aFont, TTableCOLR& aCOLR, TTableSVG& aSVG) {
  aCOLR.Clear();
  aSVG.Clear();
  for (int g = 0; g < aFont.Count(); ++g) {
    const TGlyphContainer& glyph = *aFont[g];
    // Most glyphs have neither: their colour parts are not made for asking.
    if (!glyph.HasColor()) continue;
    const TColorGlyphs& layers = glyph.ColorGlyphs();
    if (layers.Count() > 0) {
      // The record has to go in ahead of its layers, because its start index is the number of
      // layers stored so far: two glyphs with 2 and 3 layers start at 0 and 2. Walking the glyphs
      // by index also keeps the base records in ascending glyph order, which COLR readers rely on
      // to search them.
      aCOLR.BaseGlyphs.push_back({static_cast<uint16_t>(g), static_cast<uint16_t>(aCOLR.GlyphLayers.size()),
                                  static_cast<uint16_t>(layers.Count())});
      for (int i = 0; i < layers.Count(); ++i)
        aCOLR.GlyphLayers.push_back({static_cast<uint16_t>(layers.Items(i).fGlyph->GlyphIndex()),
                                     static_cast<uint16_t>(layers.Items(i).fPaletteEntryIndex)});
    }
    const std::vector<uint8_t> svg = glyph.ColorSVGDocument().Bytes();
    if (!svg.empty()) aSVG.AddDocument(g, std::string(svg.begin(), svg.end()));
  }
}

}  // namespace vf
