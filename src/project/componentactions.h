// Small actions that turn glyph material into components: switching a
// glyph's automatic mark attachment, adding glyphs as components to the
// layers of the selected glyphs, moving the selected elements of a glyph
// into a new glyph that the source then uses as a component, and replacing a
// colour glyph's outlines by components of its colour layer glyphs.
//
// Records: the automatic attachment is a whole-glyph snapshot (glyph base);
// adding components is the add-elements record (u8 added, always 1, and the
// element selection of the new components); the colour conversion stores the
// glyph's layers before (TGlyphLayers project form) and undo exchanges them.
// Turning elements into a component writes the insertion record of the new
// glyph (1 and its index), then the source glyph's index and its layers
// before; undo removes the new glyph and exchanges the source's layers.
#pragma once

#include <string>

#include "project/elementactions.h"
#include "project/glyphactions.h"

namespace vf {

class TActionGlyphAutoAttach : public TActionGlyphBase {
public:
  using TActionGlyphBase::TActionGlyphBase;
  std::string ClassName() const override { return "TActionGlyphAutoAttach"; }
  void LoadHeaderFromStream(TStream& aStream) override;
  void SaveHeaderToStream(TStream& aStream) override;
  void ChangeGlyph(TGlyphContainer& aGlyph) override;

  bool fAutoAttach = false;
};

class TActionOutlineAddComponents : public TActionOutlineAddElementsBase {
public:
  using TActionOutlineAddElementsBase::TActionOutlineAddElementsBase;
  std::string ClassName() const override { return "TActionOutlineAddComponents"; }
  bool GetAutoSelectAll() const override { return false; }
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override;

  TSelectedGlyphList* fGlyphList = nullptr;  // the glyphs to add, in order; not owned
};

class TActionFontTurnElementsIntoComponent : public TActionFontAddGlyphs {
public:
  using TActionFontAddGlyphs::TActionFontAddGlyphs;
  std::string ClassName() const override { return "TActionFontTurnElementsIntoComponent"; }
  void LoadHeaderFromStream(TStream& aStream) override;
  void SaveHeaderToStream(TStream& aStream) override;
  bool Perform() override { return true; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  std::string fGlyphName;  // the wished name of the new glyph

private:
  void ExchangeSourceLayers(TStream& aIn, TStream& aOut, TMemoryStream* aCurrent);
};

class TActionGlyphCOLRtoMono : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphCOLRtoMono"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
