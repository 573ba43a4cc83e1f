// TAbstractFeatureSetLookupSub: the base of every subtable kind of a lookup;
// TFeatureSetLookupSubList: a lookup's owning list of subtables.
//
// The base gives every per-subtable operation that the lookup, the lookup
// list and the feature set run a neutral default, so that a subtable kind
// overrides only what it has data for.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/featuresetobject.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TFeatureSetLookupList;
class TLookupList;
class TGlyphClass;
class TFontMaster;
class TAnchorClass;
class TGlyphNameData;
class TScriptSegment;
class TGlyphBits;
class TOTLFExplorerGroup;
class TGlyphContainer;

// The glyphs being named, each with its naming data. A renaming run asks
// for tens of thousands of glyphs at once: the entries lie in one array in
// the order added, found through an open-addressed table of their places,
// with nothing allocated per entry. A place stays its entry's for the
// map's life, so that a reader can keep values of its own by place.
class TGlyphNameDataMap {
public:
  TGlyphNameDataMap() = default;
  // One glyph and its data.
  TGlyphNameDataMap(const TGlyphContainer* aGlyph, TGlyphNameData* aData) { emplace(aGlyph, aData); }

  size_t size() const { return fCount; }
  bool empty() const { return fCount == 0; }
  void Reserve(size_t aCount);
  // Adds aData for aGlyph; false (and nothing changes) when aGlyph has data.
  bool emplace(const TGlyphContainer* aGlyph, TGlyphNameData* aData);
  void erase(const TGlyphContainer* aGlyph);
  // The place of aGlyph's entry, or -1 when it has none.
  int Place(const TGlyphContainer* aGlyph) const;
  TGlyphNameData* Find(const TGlyphContainer* aGlyph) const {
    const int place = Place(aGlyph);
    return place < 0 ? nullptr : fDatas[static_cast<size_t>(place)];
  }
  TGlyphNameData* At(int aPlace) const { return fDatas[static_cast<size_t>(aPlace)]; }
  // One more than the last place taken.
  int PlaceCount() const { return static_cast<int>(fDatas.size()); }
  // aVisit(glyph, data) for every entry, in the order added.
  template <class F>
  void ForEach(F aVisit) const {
    for (size_t i = 0; i < fDatas.size(); ++i)
      if (fDatas[i]) aVisit(fGlyphs[i], fDatas[i]);
  }

private:
  size_t Home(const TGlyphContainer* aGlyph) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(aGlyph) * 0x9E3779B97F4A7C15ull) >> fShift);
  }
  // The slot of aGlyph, or the empty slot it would take.
  size_t Slot(const TGlyphContainer* aGlyph) const;
  void Grow(size_t aCount);

  std::vector<const TGlyphContainer*> fGlyphs;  // by place; erased entries keep theirs
  std::vector<TGlyphNameData*> fDatas;          // by place; nil once erased
  std::vector<uint32_t> fSlots;                 // place + 1, 0 for an empty slot
  unsigned fShift = 64;
  size_t fCount = 0;
};

// fInternalFlags bits.
inline constexpr uint16_t cSubTablePrivateData = 0x0001;
inline constexpr uint16_t cSubTableForceFormat1 = 0x0002;

class TAbstractFeatureSetLookupSub : public TAbstractFeatureSetObject {
public:
  TAbstractFeatureSetLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
      : TAbstractFeatureSetObject(aFeatureSet), fParent(aParent) {}

  // The lookup whose list holds this subtable (not owned).
  TAbstractFeatureSetLookup* fParent;
  uint16_t fInternalFlags = 0;

  bool IsGPOS() const;
  bool IsGSUB() const;

  // Master operations on per-master value layers.
  virtual void ForceDefault(TFontMaster*) {}
  virtual void ForceIntersections() {}
  virtual void DeleteVarLayers() {}
  virtual void DeleteMaster(TFontMaster*) {}
  virtual void Reinterpolate(TFontMaster*) {}
  // Every use of the class replaced by its single glyphs.
  virtual void BreakClass(TGlyphClass* aClass) = 0;
  // Every item that uses the class dropped.
  virtual void RemoveClass(TGlyphClass* aClass) = 0;
  virtual int GetContextInputCount() const { return 1; }
  virtual int GetItemCount() const { return 0; }
  // -1: the kind has no separate full count.
  virtual int GetFullItemCount() const { return -1; }
  // True when the subtable changed the run at the index.
  virtual bool ApplyToRunAt(TScriptSegment&, int /*aIndex*/, int /*aAlternateIndex*/) { return false; }
  // For the quick test of a shaping pass: adds (at least) every glyph at
  // whose run index ApplyToRunAt can change or record anything while no
  // trace is recorded. False when the kind cannot tell, so that the lookup
  // is tried at every glyph.
  virtual bool AddShapingGlyphs(TGlyphBits&) const { return false; }
  virtual int GetMaxContext() const { return 0; }
  virtual bool GetSuggestedGlyphNameInfo(TGlyphNameData&) const { return false; }
  // Appends every glyph GetSuggestedGlyphNameInfo can answer for (more is
  // allowed, never less).
  virtual void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>&) const {}
  // GetSuggestedGlyphNameInfo for many glyphs at once: appends each data
  // that received entries to aAnswered, once. The default asks glyph by
  // glyph; a kind with many items answers in one pass over them.
  virtual void GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                          std::vector<TGlyphNameData*>& aAnswered) const;
  virtual bool Matches(const TAbstractFeatureSetLookupSub&) const { return false; }
  virtual void AutoClass() {}
  virtual void CalculateDeletionFlags() {}
  virtual void ClearValues() {}
  virtual void DeleteMarkedGlyphs() {}
  // Adds the glyphs accepted at the input position; false when it cannot.
  virtual bool GetInputClass(int, TGlyphClass&) { return true; }
  virtual void CheckRanges() {}
  virtual void RemoveInvalidItems() {}
  virtual void ReferenceAnchors() {}
  virtual void ReferenceClasses(bool) {}
  virtual void ReferenceLookups(bool) {}
  virtual void RemoveDuplicates() {}
  virtual void RemoveAnchorClass(TAnchorClass*) {}
  virtual void ReplaceAnchorClass(TAnchorClass*, TAnchorClass*) {}
  // Each call of a lookup of the map calls its new one.
  virtual void ReplaceLookups(const TLookupReplacements&) {}
  // Stored lookup indexes turned into lookups after loading.
  virtual void ResolveReferences(const TLookupList*) {}
  virtual int MarkGlyphFlags() { return 0; }
  virtual void PrepareForSave() {}
  virtual void PrepareForFontSave() {}
  // The private data block of the project stream; sets the kind's bits.
  virtual void SaveInternalData(TStream&) { fInternalFlags = 0; }
  virtual void MoveCodepoints() {}
  virtual void LoadFromUndoStreamMasters(TStream&) {}
  virtual void SaveToUndoStreamMasters(TStream&) {}
  virtual void SortItems() {}
  // One explorer node per item that uses the glyph or the class (either may
  // be nil) added to the group; nothing for kinds without items.
  virtual void BuildExplorer(TOTLFExplorerGroup&, const TGlyphContainer* /*aGlyph*/, const TGlyphClass* /*aGlyphClass*/) {}

  // All class use of this subtable replaced by glyphs.
  void BreakReferencedClasses();

  std::string GetDisplayName() const override;
  bool GetEmpty() const override { return true; }
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TAbstractFeatureSetLookupSub>;
class TFeatureSetLookupSubList : public TFeatureSetObjectList<TAbstractFeatureSetLookupSub> {
public:
  TFeatureSetLookupSubList(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
      : TFeatureSetObjectList<TAbstractFeatureSetLookupSub>(aFeatureSet), fParent(aParent) {}

  TAbstractFeatureSetLookup* fParent;

  TAbstractFeatureSetLookupSub* FindByName(const std::string& aName) const;
  // New subtables of the parent's kind assigned from the source's.
  void Assign(const TFeatureSetLookupSubList& aSource);

  int GetItemCount() const;
  int GetFullItemCount() const;
  int GetMaxContext() const;
  bool GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const;
  void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const;
  // Each glyph takes its entries from the first subtable that has any.
  void GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked, std::vector<TGlyphNameData*>& aAnswered) const;
  bool GetInputClass(int aIndex, TGlyphClass& aClass);
  bool Matches(const TFeatureSetLookupSubList& aOther) const;
  int MarkGlyphFlags();
  void RemoveEmptySubTables();
  void PrepareForFontSave();
  // Subtables inserted behind the current one during the pass are visited.
  void PrepareForSave();
  // True at the first subtable that applies at the index.
  bool ApplyToRun(TScriptSegment& aSegment, int aIndex, int aAlternateIndex);
  // Every other pass: the operation on every subtable, first to last.
  template <class Op>
  void ForEach(Op aOp) {
    for (auto& sub : fItems) aOp(*sub);
  }

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void LoadFromUndoStream(TStream& aStream) override;
  void SaveToUndoStream(TStream& aStream) override;
};

}  // namespace vf
