#include "layout/glyphpositioning.h"

// Only the glyph's declaration is used: the pointer conversion to the
// interface it implements, no code of the font library.
#include "font/glyphcontainer.h"

namespace vf {

std::vector<IGlyphPositioning*> TGlyphPositioning::GetSegmentGlyphs() const {
  if (!fScriptSegment) return {const_cast<TGlyphPositioning*>(this)};
  std::vector<IGlyphPositioning*> glyphs;
  for (int i = 0; i < fScriptSegment->Count(); ++i) glyphs.push_back(fScriptSegment->Items(i));
  return glyphs;
}

TGlyphPositioning* TScriptSegment::Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph) {
  auto glyph = std::make_unique<TGlyphPositioning>();
  glyph->fSmartChar = aSmartChar;
  glyph->fScriptSegment = this;
  glyph->fGlyph = aGlyph;
  fGlyphs.push_back(std::move(glyph));
  return fGlyphs.back().get();
}

ISmartTextGlyph* TGlyphPositioning::GetGlyph() const { return fGlyph; }

bool TScriptSegment::DoProcess(uint32_t, int) { return true; }

}  // namespace vf
