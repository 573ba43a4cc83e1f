// TAbstractFeatureSetLookup: one GSUB or GPOS lookup of the feature set, the
// base of every lookup kind: its kind, LookupFlag word, optional mark
// filtering class and ordered subtables, which it owns and forwards nearly
// every maintenance pass to. TFeatureSetLookupList: the feature set's owning
// list of lookups; TLookupList: a plain list of lookups collected elsewhere.
//
// Applying a lookup to a run checks the run's time budget first and raises
// "Shaping engine out of time" before anything changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "layout/featuresetlookupsub.h"

namespace vf {

class TLookupList;
class TBaseLayer;

class TAbstractFeatureSetLookup : public TAbstractFeatureSetObject {
public:
  explicit TAbstractFeatureSetLookup(TOpenTypeFeatureSet* aFeatureSet);
  // The subtables go to the garbage collector.
  ~TAbstractFeatureSetLookup() override;

  uint16_t fFlags = 0;
  TGlyphClass* fFilterClass = nullptr;  // in the feature set's class list, not owned
  std::unique_ptr<TFeatureSetLookupSubList> fSubTables;

  uint16_t Flags() const { return fFlags; }
  void SetFlags(uint16_t aValue) { fFlags = aValue; }
  TGlyphClass* FilterClass() const { return fFilterClass; }
  // Sets UseMarkFilteringSet exactly when a class is given.
  void SetFilterClass(TGlyphClass* aValue);
  void UpdateFlags();
  TFeatureSetLookupSubList& SubTables() const { return *fSubTables; }

  virtual int GetItemCount() const { return fSubTables->GetItemCount(); }
  virtual void ImportMaster(TFontMaster*, const TAbstractFeatureSetLookup*, TBaseLayer*) {}
  virtual bool IsRunModeReverse() const { return false; }
  virtual int GetContextInputCount() const;
  virtual TLookupKind GetLookupKind() const { return TLookupKind::lkUnknown; }
  // A new subtable of the lookup's kind (not added); every kind answers its
  // own, the base none.
  virtual std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable();
  virtual void DeleteMarkedGlyphs();
  virtual void PrepareForFontSave() { fSubTables->PrepareForFontSave(); }
  virtual void BreakClass(TGlyphClass* aClass);
  virtual void RemoveLookup(TAbstractFeatureSetLookup*) {}
  virtual void Optimize() {}
  // Copies another lookup of the same kind through its project form.
  virtual void Clone(const TAbstractFeatureSetLookup& aLookup);
  virtual bool GetInputClass(int aIndex, TGlyphClass& aClass) { return fSubTables->GetInputClass(aIndex, aClass); }
  virtual bool IsGPOS() const { return IsGPOSLookupType(GetLookupKind()); }
  virtual bool IsGSUB() const { return IsGSUBLookupType(GetLookupKind()); }
  virtual void CreatePrettySubTableNames(bool aForce);
  virtual void GetUsedLookups(TLookupList&, int /*aDepth*/) {}

  TAbstractFeatureSetLookupSub* AddSubTable(const std::string& aName);
  TAbstractFeatureSetLookupSub* AddSubTable();
  void RemoveEmptySubTables() { fSubTables->RemoveEmptySubTables(); }
  int GetFullItemCount() const { return fSubTables->GetFullItemCount(); }
  int GetMaxContext() const { return fSubTables->GetMaxContext(); }
  bool GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const {
    return fSubTables->GetSuggestedGlyphNameInfo(aNameData);
  }
  void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
    fSubTables->AddSuggestedNameGlyphs(aGlyphs);
  }
  void GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked, std::vector<TGlyphNameData*>& aAnswered) const {
    fSubTables->GetSuggestedGlyphNameInfos(aAsked, aAnswered);
  }
  bool IsChainedContext() const { return IsContextLookupType(GetLookupKind()); }
  bool IsUnknown() const { return GetLookupKind() == TLookupKind::lkUnknown; }
  std::string LookupTypeDescription() const { return LookupTypeToString(GetLookupKind()); }
  bool Matches(const TAbstractFeatureSetLookup& aLookup) const;

  // Passes run on every subtable, first to last.
  void AutoClass() { ForSubTables([](auto& s) { s.AutoClass(); }); }
  void CalculateDeletionFlags() { ForSubTables([](auto& s) { s.CalculateDeletionFlags(); }); }
  void ClearValues() { ForSubTables([](auto& s) { s.ClearValues(); }); }
  void MoveCodepoints() { ForSubTables([](auto& s) { s.MoveCodepoints(); }); }
  void SortItems() { ForSubTables([](auto& s) { s.SortItems(); }); }
  void ReferenceAnchors() { ForSubTables([](auto& s) { s.ReferenceAnchors(); }); }
  void RemoveInvalidItems() { ForSubTables([](auto& s) { s.RemoveInvalidItems(); }); }
  void CheckRanges() { ForSubTables([](auto& s) { s.CheckRanges(); }); }
  void PrepareForSave() { fSubTables->PrepareForSave(); }
  void ForceDefault(TFontMaster* aMaster) { ForSubTables([&](auto& s) { s.ForceDefault(aMaster); }); }
  void ForceIntersections() { ForSubTables([](auto& s) { s.ForceIntersections(); }); }
  void DeleteVarLayers() { ForSubTables([](auto& s) { s.DeleteVarLayers(); }); }
  void DeleteMaster(TFontMaster* aMaster) { ForSubTables([&](auto& s) { s.DeleteMaster(aMaster); }); }
  void Reinterpolate(TFontMaster* aMaster) { ForSubTables([&](auto& s) { s.Reinterpolate(aMaster); }); }
  void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) {
    ForSubTables([&](auto& s) { s.ReplaceAnchorClass(aOld, aNew); });
  }
  void RemoveAnchorClass(TAnchorClass* aAnchorClass) {
    ForSubTables([&](auto& s) { s.RemoveAnchorClass(aAnchorClass); });
  }
  void ReplaceLookups(const TLookupReplacements& aMap) {
    ForSubTables([&](auto& s) { s.ReplaceLookups(aMap); });
  }
  void LoadFromUndoStreamMasters(TStream& aStream) { ForSubTables([&](auto& s) { s.LoadFromUndoStreamMasters(aStream); }); }
  void SaveToUndoStreamMasters(TStream& aStream) { ForSubTables([&](auto& s) { s.SaveToUndoStreamMasters(aStream); }); }
  void ReferenceClasses(bool aIncludeSingle);
  void ReferenceLookups(bool aIncludeRev);
  void RemoveClass(TGlyphClass* aClass);
  void ResolveReferences(const TLookupList* aLookups);
  void BreakReferencedClasses();
  // IgnoreMarks drops the filter class; the flag word stays.
  void NormalizeMarks();
  int MarkGlyphFlags() { return fSubTables->MarkGlyphFlags(); }
  // The subtables of aLookup move here, named after it.
  void MergeWith(TAbstractFeatureSetLookup& aLookup);

  // The lookup over the whole segment.
  void ApplyToRunFull(TScriptSegment& aSegment, int aAlternateIndex);
  // The lookup at one run index (nested lookups of context rules).
  bool ApplyToRun1255(TScriptSegment& aSegment, int aIndex, int aAlternateIndex);
  // The glyphs at which some subtable can act (every glyph when one cannot
  // tell), for the pass over aSegment.
  const TGlyphBits& ShapingGlyphs(const TScriptSegment& aSegment) const;

  std::string GetDisplayNameEx() const override;
  bool GetEmpty() const override { return fSubTables->Count() == 0; }
  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void DoAssignByRef(const TAbstractFeatureSetObject& aSource) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  void Clear() override;

protected:
  template <class Op>
  void ForSubTables(Op aOp) {
    fSubTables->ForEach(aOp);
  }
  // The two integers of the filter class in project and undo streams.
  void WriteFilterClass(TStream& aStream) const;
  void ReadFilterClass(TStream& aStream);
};

extern template class TFeatureSetObjectList<TAbstractFeatureSetLookup>;
class TFeatureSetLookupList : public TFeatureSetObjectList<TAbstractFeatureSetLookup> {
public:
  using TFeatureSetObjectList<TAbstractFeatureSetLookup>::TFeatureSetObjectList;

  void ForceUniqueName(TAbstractFeatureSetLookup& aLookup, bool aUseTypeDesc);
  void InitForFirstUse(TAbstractFeatureSetLookup& aLookup);
  void Assign(const TFeatureSetLookupList& aSource);
  void CreatePrettyNames(bool aForce);
  void ForceValidNames();
  uint16_t UsedLookupFlags() const;
  int GetMaxContext() const;
  int MarkGlyphFlags();
  void NeedIds() { RebuildIds(); }
  void ReferenceClasses(bool aIncludeSingle);
  void ReferenceLookups(bool aIncludeRev);
  void RemoveClass(TGlyphClass* aClass);
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
  // The last lookup takes the place of the one at aIndex, which leaves the
  // list and is handed back: as an exchange of the two, then the removal of
  // the last.
  std::unique_ptr<TAbstractFeatureSetLookup> ReplaceByLast(int aIndex);
  void ResolveReferences(const TLookupList* aLookups);
  void DeleteEmptySubTables();
  // Lookups without subtables, last to first, with every reference to them.
  void DeleteEmptyLookups();
  void PrepareForFontSave();
  template <class Op>
  void ForEach(Op aOp) {
    for (auto& lookup : fItems) aOp(*lookup);
  }

  // Per lookup its kind, then its project form.
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void SaveToProjectStream(TStream& aStream) override;
};

class TLookupList {
public:
  std::vector<TAbstractFeatureSetLookup*> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Contains(const TAbstractFeatureSetLookup* aLookup) const;
  void AddUnique(TAbstractFeatureSetLookup* aLookup);
  void AddUniqueRange(const TLookupList& aRange);
  void RemoveRange(const TLookupList& aRange);
};

}  // namespace vf
