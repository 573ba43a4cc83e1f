// The layer of a glyph that the tool panels show: the master layer at the
// controller's shown location, or one interpolated for a location without a
// master layer (kept in aInstance for as long as the panel shows it).
#pragma once

#include <memory>

namespace vf {

class TGlyphContainer;
class TGlyphLayerNew;
class TLayerInstance;
class TTrueTypeFontManager;

TGlyphLayerNew* ShownGlyphLayer(TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph,
                                std::unique_ptr<TLayerInstance>& aInstance);

}  // namespace vf
