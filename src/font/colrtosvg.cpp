// A glyph's SVG colour document: drawn from its colour layers, and its
// stream form.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/outlinebase.h"

namespace vf {

namespace {

// The value goes in unescaped, so it must hold no quotes or markup characters.
std::string Attribute(const std::string& aName, const std::string& aValue) { return aName + "=\"" + aValue + "\""; }

// The colour of one layer as the attribute aName, with an opacity attribute
// when the colour is not opaque.
std::string ColorAttribute(const std::string& aName, int32_t aEntry, const TFontPalette& aPalette, bool aIncludeCPAL) {
  // The foreground entry is answered before the palette is asked, and it gets no opacity
  // attribute.
  if (aEntry == cForegroundPaletteEntry) return Attribute(aName, "currentColor");
  const TAlphaColor color = aPalette.GetColor(aEntry);
  // Alpha is the top byte: 0x80FF0000 gives "#FF0000" with opacity 128 / 255, written 0.50196078.
  const unsigned alpha = color >> 24, red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
  char buffer[64];
  // In the variable form the hexadecimal colour is the fallback for a viewer that defines no such
  // variable.
  if (aIncludeCPAL)
    std::snprintf(buffer, sizeof buffer, "var(--color%d, #%.2X%.2X%.2X)", aEntry, red, green, blue);
  else
    std::snprintf(buffer, sizeof buffer, "#%.2X%.2X%.2X", red, green, blue);
  std::string result = Attribute(aName, buffer);
  if (alpha != 255) {
    char opacity[32];
    // to_chars ignores the locale, so the decimal separator is a point, as SVG requires.
    const auto end = std::to_chars(opacity, opacity + sizeof opacity, alpha / 255.0, std::chars_format::fixed, 8).ptr;
    result += " " + Attribute(aName + "-opacity", std::string(opacity, end));
  }
  return result;
}

}  // namespace

void TGlyphContainer::ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine, int32_t aStrokeWidth,
                                       int32_t aColorPaletteIndex) {
  // Emptied first, so a glyph without colour layers does not keep an old drawing.
  if (TMemoryStream* document = fColorSVGDocument.Get()) document->Clear();
  if (ColorLayerCount() > 0) {
    const TColorGlyphs& colors = *fColorGlyphs.Get();
    // Used when there is no font container or no palette for the index, so that GetColor has an
    // object to work on.
    const TFontPalette none;
    const TFontPalette* chosen = fFontContainer ? fFontContainer->DrawingPalette(aColorPaletteIndex) : nullptr;
    const TFontPalette& palette = chosen ? *chosen : none;
    std::vector<std::string> lines;
    // Font outlines have y pointing up and SVG has it pointing down, hence the flip.
    lines.push_back("<svg " + Attribute("version", "1.1") + " " + Attribute("xmlns", "http://www.w3.org/2000/svg") +
                    "><g " + Attribute("transform", "scale(1,-1)") + ">");
    for (int32_t i = 0; i < colors.Count(); ++i) {
      const TColorGlyph& layer = colors.Items(i);
      std::string style;
      if (aSingleLine)
        style = Attribute("fill", "none") + " " + ColorAttribute("stroke", layer.fPaletteEntryIndex, palette, aIncludeCPAL) +
                " " + Attribute("stroke-width", std::to_string(aStrokeWidth)) + " " +
                Attribute("stroke-linecap", "round") + " " + Attribute("stroke-linejoin", "round");
      else
        style = ColorAttribute("fill", layer.fPaletteEntryIndex, palette, aIncludeCPAL);
      if (TOutlineBase* outline = layer.fGlyph->MainOutline()) lines.push_back(outline->ToPath(aSingleLine, style));
    }
    lines.push_back("</g></svg>");
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ColorSVGDocument().WriteBuffer(text.data(), text.size());
    // Rewound so that the next reader starts at the first byte.
    ColorSVGDocument().SetPosition(0);
  }
  TypePropertyChanged();
}

void TGlyphContainer::ColorSVGDocumentToStreamEx(TStream& aStream) const {
  const int64_t size = SvgDocumentSize();
  // The length comes first as four bytes: a document of 300 bytes starts 00 00 01 2C. An empty one
  // is the length alone.
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(size));
  if (size > 0) aStream.WriteBuffer(fColorSVGDocument.Get()->Memory(), static_cast<size_t>(size));
}

void TGlyphContainer::ColorSVGDocumentFromStreamEx(TStream& aStream) {
  const int64_t start = aStream.Position();
  const uint32_t size = ReadBigEndianCardinal(aStream);
  // Checked before the buffer is made, so a damaged length cannot ask for up to 4 GB. The position
  // goes back to the length field before the error is raised.
  if (size > aStream.Remaining()) {
    aStream.SetPosition(start);
    TStream::RaiseReadError();
  }
  // Read into a buffer first, so a failed read leaves the present document as it was.
  std::vector<uint8_t> bytes(size);
  if (size > 0) aStream.ReadBuffer(bytes.data(), size);
  // An empty document stays unmade.
  if (size > 0 || fColorSVGDocument.Get()) {
    TMemoryStream& document = ColorSVGDocument();
    document.Clear();
    if (size > 0) document.WriteBuffer(bytes.data(), bytes.size());
    document.SetPosition(0);
  }
  TypePropertyChanged();
}

}  // namespace vf
