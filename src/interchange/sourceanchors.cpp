#include "interchange/sourceanchors.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"

namespace vf {

std::optional<std::vector<TSourceAnchor>> SourceAnchors(TFontContainer& aFont, TGlyphContainer& aGlyph,
                                                        const TBaseLayer* aLayer,
                                                        const std::string& aLigatureSeparator) {
  TVarAnchorSetList* sets = nullptr;
  if (!aFont.GlyphAnchors().FindByGlyph(&aGlyph, sets) || !sets) return std::nullopt;
  std::vector<TSourceAnchor> out;
  const bool ligature = aGlyph.OTTypeUsed() == TGlyphOpenTypeType::gotLigature;
  for (int32_t s = 0; s < sets->Count(); ++s) {
    TVarAnchorSet& set = (*sets)[s];
    const std::unique_ptr<TVarAnchorLayerInstance> instance = set.Layers().InstanceNeededEx(aLayer);
    const TAnchorClass& anchorClass = *set.AnchorClass();
    const int32_t count = set.UsedAnchorCount();
    for (int32_t i = 0; i < count; ++i) {
      TOTGPOSAnchor* anchor = nullptr;
      if (!instance->Anchors().ValidAnchor(i, anchor) || !anchor) continue;
      std::string name;
      if (anchorClass.fIsCursive)
        name = set.Mark() ? "entry" : "exit";
      else if (set.Mark())
        name = "_" + anchorClass.fName;
      else if (ligature)
        name = anchorClass.fName + aLigatureSeparator + std::to_string(i + 1);
      else
        name = anchorClass.fName;
      out.push_back({std::move(name), anchor->fXCoord, anchor->fYCoord});
    }
  }
  return out;
}

bool EndsInComponentNumber(const std::string& aClassName) {
  const size_t last = aClassName.find_last_not_of("0123456789");
  return last != std::string::npos && last > 0 && last + 1 < aClassName.size() && aClassName[last] == '_';
}

}  // namespace vf
