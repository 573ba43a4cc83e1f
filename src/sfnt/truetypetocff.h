// TTrueTypeToCFFConverter: fills an empty "CFF " table from the font model for
// an export with CFF outlines. One font entry takes the default instance's
// names, the font revision, the glyph names in glyph order, the Private and
// Top DICT values of the exported layer's metrics and the calculated font
// properties; its charstrings are written later, when the table is saved,
// from the glyph layers at the exported master or instance. The converter
// writes no bytes itself.
//
// The glyph layers must hold cubic contours and no components by then (the
// export preparation converts and decomposes them); the table's writer
// refuses anything else rather than drop it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "sfnt/charstring.h"
#include "variation/layerinstance.h"

namespace vf {

class TBaseLayer;
class TFontContainer;
class TOutlineBase;
class TTableCFF;

// The glyphs of a font at one master or instance, as the charstring writer
// takes them. The outline GlyphOutline returns stays valid until its next call.
class TFontLayerGlyphSource : public ICFFGlyphSource {
public:
  // aShownNames: the glyphs' names before the export renamed them, by glyph
  // index, or empty when they kept their names.
  TFontLayerGlyphSource(TFontContainer& aFontContainer, TBaseLayer* aLayer, std::vector<std::string> aShownNames = {});
  ~TFontLayerGlyphSource() override;

  int32_t GlyphCount() const override;
  std::string GlyphName(int32_t aIndex) const override;
  std::string ShownName(int32_t aIndex) const override;
  double AdvanceWidth(int32_t aIndex) const override;
  // An outline that still holds components raises FontException.
  const TOutlineElements* GlyphOutline(int32_t aIndex) const override;
  // When the source's layer is a primary master and every glyph has a stored
  // layer there: nothing is interpolated, each glyph's outline and metrics
  // are its own.
  bool ConcurrentGlyphs() const override;
  const TOutlineElements* GlyphOutline(int32_t aIndex, std::shared_ptr<const void>& aKeep) const override;

private:
  TFontContainer& fFontContainer;
  TBaseLayerInstance fLayerInstance;
  std::vector<std::string> fShownNames;
  mutable std::shared_ptr<TOutlineBase> fCurrentOutline;
};

class TTrueTypeToCFFConverter : public TObjectEx {
public:
  // Sets the CFF font's glyphs to the font's layers at aLayer (a master or an
  // instance) and takes the metrics of aLayer. aShownNames as for
  // TFontLayerGlyphSource.
  TTrueTypeToCFFConverter(TFontContainer& aFontContainer, TTableCFF& aCFFTable,
                          const TCalculatedProperties& aCalculatedProperties, TBaseLayer* aLayer,
                          std::vector<std::string> aShownNames = {});
  ~TTrueTypeToCFFConverter() override;
  std::string ClassName() const override { return "TTrueTypeToCFFConverter"; }

  // Adds the font entry to the table's CFF font and fills it.
  void Convert();

private:
  TFontContainer& fFontContainer;
  TCalculatedProperties fCalculatedProperties;
  TTableCFF& fCFFTable;
  std::unique_ptr<TMetricsInstance> fMetricsInstance;
};

}  // namespace vf
