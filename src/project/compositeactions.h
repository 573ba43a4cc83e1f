// Completing composites: the selected glyphs are built from glyphs the font
// already has, as one undoable step, by the glyph composer (marks placed on
// bases through anchors), by the recipes of CompositeData.xml (members with
// offsets, scales, placement rules, alignments and side-bearing rules), or by
// the composer first and the recipes for what it left.
//
// Record (after the runner's header): u32 glyph count, per glyph its index
// and its whole project form; the anchor class counts before and after; the
// font's glyph anchors before. Undo writes the same layout with the counts
// exchanged and, when the perform created anchor classes, their names, so
// that redo creates them again.
//
// The recipe catalogue is shared and read-only: the resolution of a recipe's
// members to glyphs lives in the action, per call.
#pragma once

#include <cstdint>
#include <string>

#include "project/actionbase.h"

namespace vf {

class TCommonComposite;


// Binds the composite and component action classes to their action types.
void RegisterCompositeActionClasses();

class TActionFontCompleteComposites : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontCompleteComposites"; }
  std::string GetName() const override;
  void LoadHeaderFromStream(TStream& aStream) override;
  void SaveHeaderToStream(TStream& aStream) override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  // The whole change, without recording.
  void PerformCompleteCompositesNew();

  TCompleteCompositesAction fAction = TCompleteCompositesAction::ccAuto;
  int32_t fTypoAscender = 0, fTypoDescender = 0, fWinAscent = 0, fWinDescent = 0, fxHeight = 0, fCapHeight = 0;

private:
  struct TResolution;
  bool ResolveAndBuild(int32_t aGlyphIndex, const TCommonComposite& aRecipe, bool aBuild);
};

}  // namespace vf
