// What the outline model reads of the glyphs and the font that own it. The
// glyph container and the font container sit above this library, so outlines
// reach them only through these abstract classes, which those containers
// implement; the glyph layer implements TOutlineOwner.
//
// A design-space layer (TBaseLayer) and a list of masters are only passed on,
// never looked into, so they are declared and not included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TBaseLayer;
class TFontMasterReferenceList;
class TOutlineBase;
class TFontAccess;

// One glyph as the outline model sees it.
class TGlyphAccess {
public:
  virtual ~TGlyphAccess() = default;
  // The glyph's current position in the font's glyph list.
  virtual int32_t GetGlyphIndex() const = 0;
  virtual std::string GetGlyphName() const = 0;
  virtual int32_t GetPreferredCodePoint() = 0;
  // The font that owns the glyph, or nullptr for a free-standing glyph.
  virtual TFontAccess* GetFontAccess() const = 0;
  virtual TGlyphContainerStates GetStates() const = 0;
  // The default master layer's outline, or nullptr.
  virtual TOutlineBase* MainOutline() = 0;
  // The glyph's outline at a design-space layer: the stored layer's outline or
  // one interpolated for the occasion; nullptr when the glyph has no layers.
  // The caller holds the result only as long as it uses it.
  virtual std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer* aBaseLayer) = 0;
  // True when the glyph uses the glyph of that index, directly or through
  // components.
  virtual bool UsesGlyph(int32_t aGlyphIndex) = 0;
  virtual bool HasChangedDependancy() = 0;
  virtual bool HasMemberChanges() = 0;
  // Adds the masters of the glyph's layers, each once. A glyph with no
  // layers of masters adds none.
  virtual void CollectMasters(TFontMasterReferenceList& /*aFontMasters*/) {}
};

// The font's glyph list as the outline model sees it.
class TFontAccess {
public:
  virtual ~TFontAccess() = default;
  virtual int32_t GlyphCount() const = 0;
  // The glyph at an index; the caller checks ValidGlyphId first.
  virtual TGlyphAccess* GlyphAt(int32_t aGlyphIndex) const = 0;
  bool ValidGlyphId(int32_t aGlyphIndex) const { return aGlyphIndex >= 0 && aGlyphIndex < GlyphCount(); }
  // True and the glyph when the font has a glyph of exactly that name.
  virtual bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const = 0;
  // The italic angle in degrees at a design-space layer.
  virtual double ItalicAngle(const TBaseLayer* aBaseLayer) const = 0;
  // The glyph name the font's naming rules compose from these names, in
  // order; empty when one of them cannot be added (or the font composes none).
  virtual std::string ComposedGlyphName(const std::vector<std::string>& /*aNames*/) const { return {}; }
};

// The glyph layer that owns an outline.
class TOutlineOwner {
public:
  virtual ~TOutlineOwner() = default;
  virtual TGlyphAccess* GetGlyph() const = 0;
  // The layer's design-space location (a master or an interpolated location).
  virtual const TBaseLayer* BaseLayer() const = 0;
  // The outline was transformed as a whole by aMatrix.
  virtual void OutlineTransformed(const TCM& /*aMatrix*/) {}
};

}  // namespace vf
