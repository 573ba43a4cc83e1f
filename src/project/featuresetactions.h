// TActionAssignFeatureSet: a compiled feature set (feature code, VOLT
// source) becomes the font's in one undoable change. The forward step records
// the font's whole layout state (a Boolean saying whether it holds names, its
// feature set in project form, which holds the anchor classes and the
// glyphs' anchors, then every glyph's OpenType type, ligature component count
// and name, if held) and the present values of the
// font-wide fields the compilation staged, and applies the compiled set with
// what it staged (ApplyStagedFeatureSet), the masters its locations made
// among it. Undo and redo write the state they are about to overwrite and
// read the recorded one back, so the record replays any number of times.
//
// Records:
//   undo: the positions of the masters the step added (an index list), the
//         layout state, the font-wide values
//   redo: a Boolean (masters were added), then the master delete routine's
//         record, the layout state, the font-wide values
// Undo brings the earlier layout state back before the added masters go, so
// that the delete routine's record holds what redo finds.
#pragma once

#include <memory>
#include <string>

#include "project/masteractions.h"

namespace vf {

class TOpenTypeFeatureSet;
class TTrueTypeFontManager;

class TActionAssignFeatureSet : public TActionFontMastersGeneric {
public:
  using TActionFontMastersGeneric::TActionFontMastersGeneric;
  ~TActionAssignFeatureSet() override;
  std::string ClassName() const override { return "TActionAssignFeatureSet"; }
  // The set the forward step applies; an action without one records nothing.
  // aWholeSet: the set is a copy of the font's whole set (the designer's),
  // which replaces the font's anchor classes and anchors instead of merging
  // into them; the glyph names are then left out of the records, as the
  // designer's are a passing state of the font.
  void SetCompiled(std::unique_ptr<TOpenTypeFeatureSet> aCompiled, bool aWholeSet = false);
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

private:
  void SaveState(TStream& aStream, bool aNames);
  void LoadState(TStream& aStream);
  // Whether the layout state about to be read from aStream holds names.
  static bool RecordsNames(TStream& aStream);
  std::unique_ptr<TOpenTypeFeatureSet> fCompiled;
  bool fReplace = false;
  bool fRecordNames = true;
};

void RegisterFeatureSetActionClasses();

// Makes aCompiled (a set over the manager's font, as the compilers hand it
// back) the font's feature set as one undo step named aCaption; false when
// there is nothing to apply. aWholeSet as for SetCompiled.
bool AssignCompiledFeatureSet(TTrueTypeFontManager& aManager, std::unique_ptr<TOpenTypeFeatureSet> aCompiled,
                              const std::string& aCaption = {}, bool aWholeSet = false);

}  // namespace vf
