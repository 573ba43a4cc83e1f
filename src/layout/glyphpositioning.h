// TGlyphPositioning and TScriptSegment: the glyphs of a shaped text run as the
// shaping engine hands them out. This holds what smart text reads of them so
// far: the item each glyph was produced from, its script segment and its font
// glyph.
#pragma once

#include <memory>
#include <vector>

#include "foundation/smarttext.h"

namespace vf {

class TGlyphContainer;
class TScriptSegment;

class TGlyphPositioning : public IGlyphPositioning {
public:
  TSmartChar* fSmartChar = nullptr;          // not owned
  TScriptSegment* fScriptSegment = nullptr;  // the segment that holds this glyph
  TGlyphContainer* fGlyph = nullptr;         // not owned: the font owns its glyphs

  TSmartChar* GetSmartChar() const override { return fSmartChar; }
  std::vector<IGlyphPositioning*> GetSegmentGlyphs() const override;
  ISmartTextGlyph* GetGlyph() const override;
};

// One script run of a shaped text: its glyphs in glyph order (owned).
class TScriptSegment {
public:
  int Count() const { return static_cast<int>(fGlyphs.size()); }
  TGlyphPositioning* Items(int aIndex) const { return fGlyphs.at(static_cast<size_t>(aIndex)).get(); }
  // Appends a glyph that belongs to this segment from now on.
  TGlyphPositioning* Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph);

private:
  std::vector<std::unique_ptr<TGlyphPositioning>> fGlyphs;
};

}  // namespace vf
