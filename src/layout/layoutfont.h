// ILayoutFont: the font as the layout model sees it. The layout library sits
// below the font container, so glyphs are opaque TGlyphContainer pointers here
// and everything the model reads of a glyph or of the font's glyph list goes
// through this interface, which the font model implements for the font behind
// a feature set (TOpenTypeFeatureSet::fLayoutFont).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TGlyphContainer;
class TGlyphAnchors;
class TGlyphLayers;
class TVariationAxes;
class TItemVariationStore;
class TFontMasters;
class TBaseLayer;

class ILayoutFont {
public:
  virtual ~ILayoutFont() = default;

  // The glyph list: a glyph's index is its position.
  virtual int GlyphCount() const = 0;
  // The glyph at the index; nullptr outside 0..GlyphCount()-1.
  virtual TGlyphContainer* Glyph(int aIndex) const = 0;
  bool ValidGlyphId(int aIndex) const { return aIndex >= 0 && aIndex < GlyphCount(); }
  // The glyph of exactly that name; false and nullptr when there is none.
  virtual bool GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph) const = 0;
  // Read-only fonts get placeholder names for generated classes.
  virtual bool IsReadOnly() const = 0;

  // What the model reads of one glyph.
  virtual std::string GlyphName(const TGlyphContainer* aGlyph) const = 0;
  virtual int GlyphIndex(const TGlyphContainer* aGlyph) const = 0;
  // The glyph's first code point; -1 without code points.
  virtual int32_t GlyphFirstCodePoint(const TGlyphContainer* aGlyph) const = 0;
  virtual bool GlyphHasCodePoint(const TGlyphContainer* aGlyph, int32_t aCodePoint) const = 0;
  // The glyph the character map gives the code point; nullptr when none.
  // Fonts with a character map answer from it; this form searches the glyphs.
  virtual TGlyphContainer* GlyphByCodePoint(int32_t aCodePoint) const {
    for (int i = 0; i < GlyphCount(); ++i)
      if (TGlyphContainer* glyph = Glyph(i); GlyphHasCodePoint(glyph, aCodePoint)) return glyph;
    return nullptr;
  }
  // The integer left and right side bearings of the glyph's default-master
  // layer; false (both 0) for a glyph without one.
  virtual bool GlyphDefaultSideBearings(const TGlyphContainer*, int32_t& aLSB, int32_t& aRSB) const {
    aLSB = aRSB = 0;
    return false;
  }
  // The glyph is about to be deleted (its deletion is pending).
  virtual bool GlyphDeleting(const TGlyphContainer* aGlyph) const = 0;
  // The glyph's script identifier; 4 when none can be derived.
  virtual uint32_t GlyphScriptEnum(const TGlyphContainer*) const { return 4; }
  // The font's variation axes; nullptr for a font without a design space.
  virtual TVariationAxes* VariationAxes() const { return nullptr; }
  // The font's item variation store (GDEF's is read into it); nullptr for a
  // font without one.
  virtual TItemVariationStore* ItemVariationStore() const { return nullptr; }

  // What the layout passes read and set of a glyph: its flags (set and
  // cleared through the glyph's flag change), whether it is used (reached
  // through GSUB, mapped, a composite or colour member) or accessible, its
  // OpenType glyph type as used and as computed, and its ligature
  // component count as used and as computed.
  virtual bool GlyphHasFlag(const TGlyphContainer*, TGlyphContainerFlag) const { return false; }
  virtual void GlyphFlagChange(TGlyphContainer*, TGlyphContainerFlags /*aSet*/, TGlyphContainerFlags /*aClear*/) {}
  virtual bool GlyphIsUsed(const TGlyphContainer*) const { return false; }
  virtual bool GlyphIsAccessible(const TGlyphContainer*) const { return false; }
  virtual TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer*) const { return TGlyphOpenTypeType::gotUnassigned; }
  virtual TGlyphOpenTypeType GlyphOTTypeCalc(const TGlyphContainer*) const { return TGlyphOpenTypeType::gotUnassigned; }
  virtual void GlyphSetOTTypeCalc(TGlyphContainer*, TGlyphOpenTypeType) {}
  // The OpenType glyph type as set (GDEF's glyph class of a font read).
  virtual void GlyphSetOTType(TGlyphContainer*, TGlyphOpenTypeType) {}
  // Every glyph's computed OpenType glyph type starts afresh (aRecalc: to
  // be computed again from the layout).
  virtual void InitOTTypeCalc(bool /*aRecalc*/) {}
  virtual int GlyphLigaCompCountUsed(const TGlyphContainer*) const { return 0; }
  virtual int GlyphLigaCompCountCalc(const TGlyphContainer*) const { return 0; }
  virtual void GlyphSetLigaCompCountCalc(TGlyphContainer*, int) {}
  // The glyph's code points; removing them all; mapping code points to the
  // glyph at an index.
  virtual std::vector<int32_t> GlyphCodePoints(const TGlyphContainer*) const { return {}; }
  virtual void GlyphClearCodePoints(TGlyphContainer*) {}
  virtual void AddCharacters(const std::vector<int32_t>& /*aCodePoints*/, int /*aGlyphIndex*/) {}
  // The font's glyph anchors and anchor classes (owned by the outline
  // model; a glyph there is the glyph of the same index); nullptr for a font
  // without them.
  virtual TGlyphAnchors* GlyphAnchors() const { return nullptr; }
  // The glyph's ligature component count as set (0 when none is set).
  virtual int32_t GlyphLigatureComponentCount(const TGlyphContainer*) const { return 0; }
  virtual void SetGlyphLigatureComponentCount(TGlyphContainer*, int32_t) {}

  // What a glyph run reads of the font and its glyphs: the symbol-font flag,
  // a glyph by its text definition (a name, uniXXXX, uXXXX(X) or $XXXX), the
  // layer the font shows now, the masters (for the font-wide metrics of a
  // layer), a glyph's layers and the code point that best stands for it, the
  // units per em, whether the font has vertical metrics, and a glyph's draw
  // mode as it can draw itself.
  virtual bool IsSymbolFont() const { return false; }
  virtual bool GlyphFromDefinition(const std::string& aText, TGlyphContainer*& aGlyph) const {
    return GlyphByName(aText, aGlyph);
  }
  virtual const TBaseLayer* CurrentLayer() const { return nullptr; }
  virtual TFontMasters* FontMasters() const { return nullptr; }
  virtual TGlyphLayers* GlyphLayers(const TGlyphContainer*) const { return nullptr; }
  virtual int32_t GlyphPreferredCodePoint(const TGlyphContainer* aGlyph) const { return GlyphFirstCodePoint(aGlyph); }
  virtual int32_t UnitsPerEm() const { return 1000; }
  virtual bool IncludesVertical() const { return false; }
  virtual TGlyphDrawMode GlyphDrawModeNormalized(const TGlyphContainer*, TGlyphDrawMode aMode) const { return aMode; }
};

}  // namespace vf
