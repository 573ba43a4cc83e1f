/*
 * An existing master layer is returned as it is; only a shown location without one costs an
 * interpolated instance.
 */
#include "ui/glyphedit/panellayer.h"

#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/truetypefontmanager.h"

namespace vf {

TGlyphLayerNew* ShownGlyphLayer(TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph,
                                std::unique_ptr<TLayerInstance>& aInstance) {
  // From here on, a layer pointer taken from the previous instance must no longer be used.
  aInstance.reset();
  const TBaseLayer* shown = aManager.ShownLayer();
  TGlyphLayers& layers = aGlyph.Layers();
  if (TGlyphLayerMaster* master = shown ? layers.FindByLayer(shown) : layers.DefaultMaster()) return master;
  if (!shown) return nullptr;
  aInstance = layers.InstanceNeededEx(shown);
  return aInstance ? &aInstance->Layer() : nullptr;
}

}  // namespace vf
