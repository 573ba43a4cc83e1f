// Multiple substitution (GSUB lookup type 2): each glyph of an item's input
// class is replaced by one glyph per output class (none deletes it); and
// alternate substitution (type 3): each output class is one alternative.
// Both are written from a flat list that is unique by glyph: when a glyph
// is in the input of several items, the first item wins, in the font as in
// the preview.
#pragma once

#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

class TGSUBMultipleLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;
  int GetFullItemCount() const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  void BreakItem(int aIndex) override;
  // The first glyph of every output class of an item whose input is used.
  int MarkGlyphFlags() override;
  void GetFlatList(TFlatItemListMultiple& aList) const;
};

class TGSUBAlternateLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;
  int GetFullItemCount() const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  // Every glyph of every output class of an item whose input is used.
  int MarkGlyphFlags() override;
  void GetFlatList(TFlatItemListAlternate& aList) const;
};

class TGSUBMultipleLookup : public TAbstractGSUBSimpleLookup {
public:
  using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkMultipleSubstitution; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBMultipleLookupSub>(fFeatureSet, this);
  }
};

class TGSUBAlternateLookup : public TAbstractGSUBSimpleLookup {
public:
  using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkAlternate; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBAlternateLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf
