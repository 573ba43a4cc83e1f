// The glyph actions: properties of the selected glyphs (tag colour,
// OpenType type, note, name, ligature component count), their colour data
// (colour layers and SVG documents), rebuilding a glyph from a formula, and
// adding and deleting glyphs.
//
// Insertion record: i32 n and the n new glyph indexes in insertion order;
// its undo writes i32 n and per glyph its index, glyph record and layers,
// which the redo reads to re-create them at the same indexes.
// Deletion record (offsets from the block start): four i32 offsets of the
// selection, the glyph data, the users and the references; the selection;
// each deleted glyph in project form; i32 m and per glyph whose components
// used a deleted one its index and layers in universal form; then the
// character mappings, layout data and variation sequences of the deleted
// glyphs. Its undo writes only the selection, which the redo deletes again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

class TIntegerList;
class TMemoryStream;
class TTagObject;

void RegisterGlyphActionClasses();

class TActionTagChange : public TActionBase {
public:
  TActionTagChange(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType);
  ~TActionTagChange() override;
  std::string ClassName() const override { return "TActionTagChange"; }
  void Prepare() override;
  void PrepareGlyph(TGlyphContainer& aGlyph) override;
  void PrepareLayer(TBaseGlyphLayer& aLayer) override;
  bool Perform() override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;

  std::unique_ptr<TTagObject> fTagObject;  // the new tag
  bool fAllSame = false;
  bool fToggle = false;
};

class TActionGlyphTypeChange : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphTypeChange"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

  TGlyphOpenTypeType fOpenTypeType = TGlyphOpenTypeType::gotUnassigned;
};

class TActionGlyphPropertyChange : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphPropertyChange"; }
  std::string GetName() const override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

  TGlyphProperty fGlyphProperty = TGlyphProperty::gpUndefined;
  std::string fValueStr;
  int32_t fValueInt = 0;
};

// Colorize, decolorize: the colour layers and the SVG document go into the
// record, and come back from it.
class TActionGlyphColorize : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphColorize"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
};

class TActionGlyphDecolorize : public TActionGlyphColorize {
public:
  using TActionGlyphColorize::TActionGlyphColorize;
  std::string ClassName() const override { return "TActionGlyphDecolorize"; }
  bool IncludeGlyph(TGlyphContainer& aGlyph) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
};

// Both exchange the glyph's SVG document with the record.
class TActionGlyphCOLRtoSVG : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphCOLRtoSVG"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

  bool fSingleLine = false;
};

class TActionGlyphColorSVGFromStream : public TActionGlyphCOLRtoSVG {
public:
  using TActionGlyphCOLRtoSVG::TActionGlyphCOLRtoSVG;
  std::string ClassName() const override { return "TActionGlyphColorSVGFromStream"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;

  TMemoryStream* fStream = nullptr;  // owned by the caller
};

class TActionGlyphCustomFormula : public TActionGlyphBase {
public:
  using TActionGlyphBase::TActionGlyphBase;
  std::string ClassName() const override { return "TActionGlyphCustomFormula"; }
  void ChangeGlyph(TGlyphContainer& aGlyph) override;

  std::string fFormula;
};

// The undo and redo that the insertion actions share.
class TActionFontAddGlyphs : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAddGlyphs"; }
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;
};

class TActionFontAddCharacters : public TActionFontAddGlyphs {
public:
  using TActionFontAddGlyphs::TActionFontAddGlyphs;
  std::string ClassName() const override { return "TActionFontAddCharacters"; }
  void PerformFont(TStream& aStream) override;

  const TIntegerList* fCodePoints = nullptr;  // owned by the caller
};

class TActionFontGlyphNew : public TActionFontAddGlyphs {
public:
  using TActionFontAddGlyphs::TActionFontAddGlyphs;
  std::string ClassName() const override { return "TActionFontGlyphNew"; }
  void PerformFont(TStream& aStream) override;

  TInsertGlyphTarget fInsertGlyphTarget = TInsertGlyphTarget::igtLast;
  int32_t fCount = 1;
};

class TActionFontFormulaNew : public TActionFontAddGlyphs {
public:
  using TActionFontAddGlyphs::TActionFontAddGlyphs;
  std::string ClassName() const override { return "TActionFontFormulaNew"; }
  void PerformFont(TStream& aStream) override;

  int32_t fStartIndex = 0;
  const std::vector<std::string>* fFormulas = nullptr;  // owned by the caller
};

// Refuses (no record) with nothing selected.
class TActionFontDeleteGlyphs : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontDeleteGlyphs"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
