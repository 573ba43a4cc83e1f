// TTableCOLR and TTableCPAL: layered colour glyphs (the version 0 records)
// and colour palettes. A COLR of version 1 keeps its bytes as read, since its
// paint data is not modelled, and writes them back unchanged; a CPAL of
// version 1 is written in the version 0 form (its labels and palette types
// are not read).
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

struct TColrBaseGlyph {
  uint16_t GlyphIndex = 0, FirstLayerIndex = 0, NumLayers = 0;
};
struct TColrGlyphLayer {
  uint16_t GlyphIndex = 0, PaletteIndex = 0;  // 0xFFFF: the foreground colour
};

class TTableCOLR : public TFontTable {
public:
  explicit TTableCOLR(const TTag& aTableTag = TTag("COLR"));
  // A version above 1 raises FontException; records outside the table too.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  bool IsEmpty() const override { return BaseGlyphs.empty(); }
  // Removes the records and any version 1 bytes.
  void Clear();

  uint16_t FVersion = 0;
  std::vector<TColrBaseGlyph> BaseGlyphs;
  std::vector<TColrGlyphLayer> GlyphLayers;
  std::vector<uint8_t> fVersion1Data;  // the whole table as read, for version 1
};

struct TCPALPalette {
  uint16_t FirstColorIndex = 0;
};
struct TCPALColor {
  uint32_t Color = 0;  // 0xAARRGGBB: the stored blue, green, red, alpha bytes, little-endian
};

class TTableCPAL : public TFontTable {
public:
  explicit TTableCPAL(const TTag& aTableTag = TTag("CPAL"));
  // A version other than 0 and 1 raises FontException; records outside the
  // table too. A palette's colours are not checked against the records here.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  void Clear();

  uint16_t FVersion = 0;
  uint16_t NumPaletteEntries = 0;
  std::vector<TCPALPalette> Palettes;
  std::vector<TCPALColor> Colors;
};

}  // namespace vf
