// Single substitution (GSUB lookup type 1): each item maps one input class
// to one output class, glyph k to glyph k when both have the same number of
// glyphs, otherwise every input glyph to the first output glyph. Written in
// format 1 when every mapping has the same glyph delta, else format 2.
#pragma once

#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

class TGSUBSingleLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;
  int GetFullItemCount() const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  void CompactItems() override;
  // Flags the outputs reached from accessible inputs and passes base and
  // ligature types on; answers how many glyphs were newly flagged.
  int MarkGlyphFlags() override;
  // Where the named glyph is glyph k of an item's output, glyph k of its
  // input (when there is one) is recorded as a source; true when any was.
  bool GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const override;
  void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const override;
  void GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                  std::vector<TGlyphNameData*>& aAnswered) const override;
  // Every input glyph's code points move to its output glyph.
  void MoveCodepoints() override;

  // Glyph pairs in glyph order; the first mapping given for a glyph wins.
  void GetFlatList(TFlatItemList& aList) const;
  bool IncludesGlyph(const TGlyphContainer* aGlyph) const;
  bool HasConstantDelta() const;

private:
  // The item of one class pair for the run of items from aFirst to aLast;
  // the list is left as it is.
  std::unique_ptr<TGSUBSimpleItem> MergeRun(int aFirst, int aLast);
};

class TGSUBSingleLookup : public TAbstractGSUBSimpleLookup {
public:
  using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkSingleSubstitution; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBSingleLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf
