// Small actions that turn glyph material into components: switching a
// glyph's automatic mark attachment, adding glyphs as components to the
// layers of the selected glyphs, and replacing a colour glyph's outlines by
// components of its colour layer glyphs.
//
// Records: the automatic attachment is a whole-glyph snapshot (glyph base);
// adding components is the add-elements record (u8 added, always 1, and the
// element selection of the new components); the colour conversion stores the
// glyph's layers before (TGlyphLayers project form) and undo exchanges them.
#pragma once

#include <string>

#include "project/elementactions.h"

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

class TActionGlyphCOLRtoMono : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphCOLRtoMono"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
