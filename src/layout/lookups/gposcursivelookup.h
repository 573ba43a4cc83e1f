// Cursive attachment (GPOS lookup type 3): the exit point of one glyph meets
// the entry point of the next, as in connected scripts. fBases holds the
// classes of glyphs with an exit anchor, fMarks those with an entry anchor;
// the anchors are the glyph anchors of the cursive entry/exit class (entry
// with the mark flag set, exit without), at component 0, per master.
#pragma once

#include "layout/lookups/gposmarklookup.h"

namespace vf {

class TGPOSCursiveLookupSub : public TGPOSXXXLookupSub {
public:
  using TGPOSXXXLookupSub::TGPOSXXXLookupSub;

  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  void BreakClass(TGlyphClass* aClass) override;
  void RemoveClass(TGlyphClass* aClass) override;
  void DeleteMarkedGlyphs() override;
  void ReferenceAnchors() override;
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  // CursivePosFormat1; other formats leave the subtable empty.
  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;
};

class TGPOSCursiveLookup : public TAbstractGPOSLookup {
public:
  using TAbstractGPOSLookup::TAbstractGPOSLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkCursiveAttachment; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSCursiveLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf
