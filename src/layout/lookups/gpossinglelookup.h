// Single adjustment (GPOS lookup type 1): each item adjusts the placement
// and advance of the glyphs of one class by a value kept per master. Written
// in format 1 (one value record) when every item has the same values in
// every master, else in format 2 (one record per glyph).
#pragma once

#include <memory>
#include <string>

#include "layout/glyphclass.h"
#include "layout/lookups/gposlookup.h"

namespace vf {

class TOpenTypeCoverageTable;

class TGPOSSingle : public TAbstractFeatureSetObject {
public:
  TGPOSSingle(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aGlyph);

  TGlyphClass* fGlyphClass;  // in the feature set's class list, not owned
  // The position in its list after RebuildIds; -1 marks a duplicate.
  int32_t fItemIndex = 0;
  std::unique_ptr<TGPOSValueLayers> fLayers;

  TGlyphClass* GlyphClass() const { return fGlyphClass; }
  int32_t ItemIndex() const { return fItemIndex; }
  TGPOSValueLayers& Layers() const { return *fLayers; }
  // The value of the first layer (not necessarily the default master's).
  TOTGPOSValue ValueNoMoreUse() const;
  TValueFormats GetValueFormats() const { return fLayers->GetValueFormats(); }
  // The classes match and the values match in every master.
  bool Matches(const TGPOSSingle& aSingle) const;
  bool IsInvalid() const { return !fGlyphClass || fGlyphClass->Count() == 0; }

  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  // The class's identifier, then the value layers.
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TGPOSSingle>;
class TGPOSSingleList : public TFeatureSetObjectList<TGPOSSingle> {
public:
  using TFeatureSetObjectList<TGPOSSingle>::TFeatureSetObjectList;

  void AssignVX14(const TGPOSSingleList& aSource);
  bool FindSingle(const TGlyphClass& aGlyphClass, TGPOSSingle*& aSingle) const;
  // fItemIndex := position.
  void RebuildIds() override;
  // By the primary glyph index of the classes; of several items for one
  // glyph all but the first added (lowest fItemIndex) are marked -1.
  void SortByGlyphIndex();
  // Every item has the first item's values in every master.
  bool SameValues() const;
  TValueFormats CombinedValueFormats() const;
  // Every glyph of every item's class, item by item, in class order.
  void FillCoverage(TOpenTypeCoverageTable& aCoverage) const;
  void RemoveClass(const TGlyphClass* aClass);
  void RemoveDuplicates();
  void RemoveInvalidItems();
  void DeleteMarkedClasses();
  void ReferenceClasses(bool aIncludeSingle);
  // Moves the items from aFromIndex on, in order, to the end of aOther.
  void MoveItemsTo(TGPOSSingleList& aOther, int aFromIndex);

  // A count, then the items.
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void SaveToProjectStream(TStream& aStream) override;
};

class TGPOSSingleLookupSub : public TAbstractGPOSLookupSub {
public:
  TGPOSSingleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

  std::unique_ptr<TGPOSSingleList> fItems;

  TGPOSSingleList& Items() const { return *fItems; }
  // A new item of the class with a zero value for the default master.
  TGPOSSingle* AddItem(TGlyphClass* aClass);

  bool GetEmpty() const override { return fItems->Count() == 0; }
  void Clear() override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  void ForceDefault(TFontMaster* aMaster) override;
  void ForceIntersections() override;
  void DeleteVarLayers() override;
  void Reinterpolate(TFontMaster* aMaster) override;
  void ClearValues() override;
  void DeleteMaster(TFontMaster* aMaster) override;
  void BreakClass(TGlyphClass* aClass) override;
  void RemoveClass(TGlyphClass* aClass) override { fItems->RemoveClass(aClass); }
  int GetItemCount() const override { return fItems->Count(); }
  int GetFullItemCount() const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  // An item acts at a glyph of its class.
  bool AddShapingGlyphs(TGlyphBits& aGlyphs) const override;
  int GetMaxContext() const override { return 1; }
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  void AutoClass() override;
  void DeleteMarkedGlyphs() override;
  bool GetInputClass(int aIndex, TGlyphClass& aClass) override;
  void RemoveInvalidItems() override { fItems->RemoveInvalidItems(); }
  void ReferenceClasses(bool aIncludeSingle) override { fItems->ReferenceClasses(aIncludeSingle); }
  void RemoveDuplicates() override { fItems->RemoveDuplicates(); }
  void PrepareForSave() override;
  void PrepareForFontSave() override;
  void SortItems() override;
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;
  // Deleted classes: the index and project form of every item whose class
  // is marked for deletion.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  // Master deletion: per affected item whether it goes entirely, its index
  // and its project form.
  void SaveToUndoStreamMasters(TStream& aStream) override;
  void LoadFromUndoStreamMasters(TStream& aStream) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  // Formats 1 and 2; other formats leave the subtable empty.
  void LoadFromFontStream(TStream& aStream) override;
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;

  TValueFormats GetValueFormats() const { return fItems->CombinedValueFormats(); }
  bool ItemExists(const TGlyphClass& aGlyph) const;
  TGPOSSingle* FindSingleByClassName(const std::string& aName) const;
  void MoveItemsTo(TGPOSSingleLookupSub& aOther, int aFromIndex) { fItems->MoveItemsTo(*aOther.fItems, aFromIndex); }
};

class TGPOSSingleLookup : public TAbstractGPOSLookup {
public:
  using TAbstractGPOSLookup::TAbstractGPOSLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkSingleAdjustment; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSSingleLookupSub>(fFeatureSet, this);
  }
  void Optimize() override { RemoveInvalidItems(); }
  // Copies the values of another font's single lookup at aLayer into
  // master aMaster of this lookup, matching items by class name.
  void ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup* aSource, TBaseLayer* aLayer) override;
  TGPOSSingle* FindSingleByClassName(const std::string& aName) const;
};

}  // namespace vf
