// Ligature substitution (GSUB lookup type 4): an item's input classes are
// the components in order and its first output class holds the ligature
// glyph(s): one per combination of input glyphs (the first position most
// significant), or a single glyph for all of them. Written from a flat list
// of glyph sequences grouped by first glyph, longer ligatures first.
#pragma once

#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

// One glyph sequence of the writing list; Item is private to the entry.
struct TFlatListItemLigature {
  TGlyphContainer* Left = nullptr;
  int32_t Index = 0;
  std::unique_ptr<TGSUBSimpleItem> Item;
};

class TFlatItemListLigature {
public:
  explicit TFlatItemListLigature(const ILayoutFont& aFont) : fFont(aFont) {}
  std::vector<TFlatListItemLigature> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  // By first glyph, then by position before sorting.
  void SortByGlyphId();
  int LeftIndex(int aIndex) const { return fFont.GlyphIndex(fItems[static_cast<size_t>(aIndex)].Left); }

private:
  const ILayoutFont& fFont;
};

class TGSUBLigatureLookupSub : public TAbstractGSUBSimpleLookupSub {
public:
  using TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub;

  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;
  int GetFullItemCount() const override;
  int GetMaxContext() const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  void PrepareForFontSave() override;
  void BreakItem(int aIndex) override;
  // The ligature glyph flagged when all its components are used; its
  // computed type follows the first component and the component count.
  int MarkGlyphFlags() override;
  // Every ligature whose glyph is the named glyph is recorded with its
  // components; true when any was.
  bool GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const override;
  void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const override;
  void GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                  std::vector<TGlyphNameData*>& aAnswered) const override;

  void GetFlatList(TFlatItemListLigature& aList) const;
  // The first glyphs of the list's entries, each once.
  static void BuildCoverage(const TFlatItemListLigature& aList, TOpenTypeCoverageTable& aCoverage);
};

class TGSUBLigatureLookup : public TAbstractGSUBSimpleLookup {
public:
  using TAbstractGSUBSimpleLookup::TAbstractGSUBSimpleLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkLigature; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBLigatureLookupSub>(fFeatureSet, this);
  }
};

}  // namespace vf
