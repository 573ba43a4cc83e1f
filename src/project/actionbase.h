// TActionBase: one undoable edit of an open font. The font controller makes
// the action for an action type and a selection target, and its selection
// action runner prepares it, asks which glyphs and layers take part and lets
// it perform; while performing, the action writes the old state of all it
// changes into the runner's record. Undo and redo re-create the action from
// the record's header and let it read that state back while it writes the
// opposite record in the same layout, so a record replays any number of
// times.
//
// Shared bases: TActionOutlineBase (outline actions that may run per glyph
// over all layers, with a per-glyph layer table of offsets),
// TActionOutlineBaseEx (outline actions that keep the outline's horizontal
// placement across undo) and TActionGlyphBase (whole-glyph snapshots).
#pragma once

#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "project/actiontypes.h"

namespace vf {

class TBaseGlyphLayer;
class TBaseLayerInstance;
class TElementSelection;
class TFontContainer;
class TGlyphContainer;
class TPointSelection;
class TSelectedGlyphList;
class TStream;

class TActionBase : public TObjectEx {
public:
  TActionBase(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType);
  ~TActionBase() override;
  TActionBase(const TActionBase&) = delete;
  TActionBase& operator=(const TActionBase&) = delete;
  std::string ClassName() const override { return "TActionBase"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TFontContainer* FontContainer() const { return fFontContainer; }
  TActionType ActionType() const { return fActionType; }
  TSelectionTarget Target() const { return fTarget; }
  const std::string& Name() const { return fName; }
  void SetName(const std::string& aValue) { fName = aValue; }
  bool Aborted() const { return fAborted; }
  bool EditAcrossLayers() const { return fEditAcrossLayers; }
  void SetEditAcrossLayers(bool aValue) { fEditAcrossLayers = aValue; }
  bool AlwaysSelectAll() const { return fAlwaysSelectAll; }
  void SetAlwaysSelectAll(bool aValue) { fAlwaysSelectAll = aValue; }
  TSelectedGlyphList* SelectedGlyphList() const { return fSelectedGlyphList; }
  void SetSelectedGlyphList(TSelectedGlyphList* aValue) { fSelectedGlyphList = aValue; }
  TBaseLayerInstance* SelectedLayerInstance() const { return fSelectedLayerInstance; }
  void SetSelectedLayerInstance(TBaseLayerInstance* aValue) { fSelectedLayerInstance = aValue; }
  TElementSelection& ElementSelection() const { return *fElementSelection; }
  TPointSelection& PointSelection() const { return *fPointSelection; }

  // Takes the layer's selection, selecting all its elements first when it
  // has none and the action works on all then (or always, with
  // AlwaysSelectAll).
  void AssignSelections(TBaseGlyphLayer& aLayer);
  // PrepareLayer for every layer of the glyph, in layer order.
  void PrepareGlyphLayers(TGlyphContainer& aGlyph);
  void MarkRemoveHinting(TBaseGlyphLayer& aLayer);

  // The caption: Name when set, else the action type's pattern with the
  // target word, else the class name.
  virtual std::string GetName() const;
  virtual bool GetAutoSelectAll() const { return false; }
  virtual void LoadHeaderFromStream(TStream&) {}
  virtual void SaveHeaderToStream(TStream&) {}
  // Before anything is recorded: collect facts, mark the layers whose
  // outlines will change.
  virtual void Prepare() {}
  virtual void PrepareGlyph(TGlyphContainer&) {}
  virtual void PrepareLayer(TBaseGlyphLayer&) {}
  virtual bool IncludeGlyph(TGlyphContainer&) { return true; }
  virtual bool IncludeLayer(TBaseGlyphLayer&) { return true; }
  // False cancels the action: nothing is recorded, nothing changes.
  virtual bool Perform() { return true; }
  // Change the model and write what the undo counterpart needs.
  virtual void PerformFont(TStream&) {}
  // False stops the run: no later glyph is performed.
  virtual bool PerformGlyph(TGlyphContainer&, TStream&) { return false; }
  virtual void PerformLayer(TBaseGlyphLayer&, TStream&) {}
  // A layer that takes no part, for actions that walk a list in step.
  virtual void SkipLayer() {}
  // Read what the forward step wrote from aIn, write what the opposite step
  // needs to aOut, restore.
  virtual void UndoFont(TStream&, TStream&) {}
  virtual void RedoFont(TStream& aIn, TStream& aOut) { UndoFont(aIn, aOut); }
  virtual void UndoGlyph(TGlyphContainer&, TStream&, TStream&) {}
  virtual void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) { UndoGlyph(aGlyph, aIn, aOut); }
  virtual void UndoLayer(TBaseGlyphLayer&, TStream&, TStream&) {}
  virtual void RedoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) { UndoLayer(aLayer, aIn, aOut); }

protected:
  TFontContainer* fFontContainer;
  TActionType fActionType;
  TSelectionTarget fTarget;
  std::string fName;
  bool fAborted = false;
  TSelectedGlyphList* fSelectedGlyphList = nullptr;
  TBaseLayerInstance* fSelectedLayerInstance = nullptr;
  std::unique_ptr<TElementSelection> fElementSelection;
  std::unique_ptr<TPointSelection> fPointSelection;
  bool fEditAcrossLayers = false;
  bool fAlwaysSelectAll = false;
};

// The word a caption pattern's "%s" takes for a target.
std::string TargetWord(TSelectionTarget aTarget);

// Outline actions that may run per glyph over all layers. In glyph scope
// the glyph's data is a layer table (a 32-bit count and one 32-bit offset
// per layer from the table's start, 0 for a layer not performed) followed by
// each performed layer's data.
class TActionOutlineBase : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionOutlineBase"; }
  bool GetAutoSelectAll() const override { return true; }
  void PrepareGlyph(TGlyphContainer& aGlyph) override;
  void PrepareLayer(TBaseGlyphLayer& aLayer) override;
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

private:
  void RestoreGlyphLayers(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut, bool aUndo);
};

// Outline actions that keep the outline's horizontal placement: each
// layer's data starts with the outline's left edge before and after the
// action, and an undo first moves the outline back to the edge the action
// left it at (undoing moves made in between, such as linked side bearings),
// then restores the action's own data.
class TActionOutlineBaseEx : public TActionOutlineBase {
public:
  using TActionOutlineBase::TActionOutlineBase;
  std::string ClassName() const override { return "TActionOutlineBaseEx"; }
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override;
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  void RedoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override;
  virtual void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) = 0;
  virtual void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) = 0;
  virtual void RedoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) { UndoLayerEx(aLayer, aIn, aOut); }
};

// Actions that snapshot the whole glyph (its record and its anchors) before
// ChangeGlyph changes it.
class TActionGlyphBase : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphBase"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  virtual void ChangeGlyph(TGlyphContainer& aGlyph) = 0;
};

}  // namespace vf
