// Pair adjustment (GPOS lookup type 2), the kerning of the font: each pair
// adjusts a glyph of its first class followed by a glyph of its second class,
// with a value for each glyph kept per master. Glyph pairs (two single
// classes) are written as PairPos format 1, class pairs as format 2; the
// choice, the split of subtables that would outgrow 16-bit offsets and the
// font forms are below.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gposlookup.h"

namespace vf {

class TOpenTypeCoverageTable;

// The value set of one side of a pair, kept inside the pair: a kerning
// list costs one allocation a pair. It is used as the owning pointer it
// stands for (->, *, get), and like that pointer it gives a writable set
// from a const pair.
class TPairValueLayers {
public:
  explicit TPairValueLayers(IGPOSValueFont* aFont) : fLayers(aFont) {}
  TPairValueLayers(const TPairValueLayers&) = delete;
  TPairValueLayers& operator=(const TPairValueLayers&) = delete;

  TGPOSValueLayers* get() const { return &fLayers; }
  TGPOSValueLayers* operator->() const { return &fLayers; }
  TGPOSValueLayers& operator*() const { return fLayers; }
  explicit operator bool() const { return true; }

private:
  mutable TGPOSValueLayers fLayers;
};

class TGPOSPair : public TAbstractFeatureSetObject {
public:
  TGPOSPair(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aFirst, TGlyphClass* aSecond);

  TGlyphClass* fClassFirst;   // in the feature set's class list, not owned
  TGlyphClass* fClassSecond;  // the same
  // The position in its list after renumbering; -1 marks a duplicate.
  int32_t fItemIndex = 0;
  TPairValueLayers fLayersFirst;
  TPairValueLayers fLayersSecond;

  TValueFormats GetValueFormatsFirst() const { return fLayersFirst->GetValueFormats(); }
  TValueFormats GetValueFormatsSecond() const { return fLayersSecond->GetValueFormats(); }
  // Both classes and both value sets match.
  bool Matches(const TGPOSPair& aPair) const;
  bool AllEmpty() const { return fLayersFirst->AllEmpty() && fLayersSecond->AllEmpty(); }
  // A plain kerning value: no second value and, in every master, only an X
  // advance of the first glyph (right to left: an X placement equal to it).
  bool IsBasic(bool aRTL) const;
  TDeleteRange ContainsMasterMarkedForDeletion() const;
  // A class is missing or empty.
  bool IsInvalid() const;
  bool IsGlyphPair() const { return fClassFirst->IsSingleClass() && fClassSecond->IsSingleClass(); }

  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  // In place, what AssignVX14 of this pair into a fresh pair of aFeatureSet
  // would make: the classes of aFeatureSet at the same identifiers, the
  // values seen by its value font, no compiler data. The pair's list
  // moves it there.
  void Rehome(TOpenTypeFeatureSet* aFeatureSet);
  // The two classes' identifiers, then the two value sets.
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TGPOSPair>;
class TGPOSPairList : public TFeatureSetObjectList<TGPOSPair> {
public:
  using TFeatureSetObjectList<TGPOSPair>::TFeatureSetObjectList;

  bool FindPair(const TGlyphClass& aFirst, const TGlyphClass& aSecond, TGPOSPair*& aPair) const;
  TValueFormats GetValueFormatsLeft() const;
  TValueFormats GetValueFormatsRight() const;
  // Both in one pass over the pairs.
  void GetValueFormats(TValueFormats& aLeft, TValueFormats& aRight) const;
  void AssignVX14(const TGPOSPairList& aSource);
  // AssignVX14 by moving: aSource's pairs become this list's, each made what
  // a copy in this list's feature set would be (TGPOSPair::Rehome); aSource
  // is left empty. Lists that do not own their items are copied.
  void TakeFrom(TGPOSPairList& aSource);
  // Class 0 first in both lists, then the pairs' first (second) classes,
  // equal classes once.
  void CollectClasses(TGlyphClassReferenceList& aFirstClasses, TGlyphClassReferenceList& aSecondClasses) const;
  // The first glyphs of the pairs in pair order, each run of one glyph once.
  void BuildCoverageTable(TOpenTypeCoverageTable& aCoverage) const;
  void DeleteMarkedGlyphs();
  void RebuildIds() override;
  // By the primary glyphs of the first, then the second class; of several
  // pairs of the same glyphs all but the first added are marked -1.
  void SortByGlyphIndex();
  // Every pair's glyph indexes (the sort key above) come after the last
  // pair's, none equal; with aGlyphPairsOnly also no pair is a valid class
  // pair. Sorting and removing duplicates would change nothing then.
  bool InStrictOrder(bool aGlyphPairsOnly) const;
  void RemoveDuplicates();
  void RemoveInvalidItems();
  void ReferenceClasses(bool aIncludeSingle);
  // Some pair has a value format bit for its second glyph.
  bool HasSecondValues() const;
  // Moves every pair for which aPart answers 1, 2 or 3 to the end of that
  // target list (0 keeps it); every list keeps the pairs' order.
  template <class Part>
  void MoveParts(Part aPart, TGPOSPairList* const (&aTargets)[3]) {
    std::vector<std::unique_ptr<TGPOSPair>> kept;
    for (auto& p : fItems) {
      const int part = aPart(*p);
      if (part == 0)
        kept.push_back(std::move(p));
      else
        aTargets[part - 1]->fItems.push_back(std::move(p));
    }
    fItems = std::move(kept);
    ItemsRemoved();
  }
  // Moves all of aSource's pairs to the end of this list.
  void AppendFrom(TGPOSPairList& aSource);
  // A stamp that changes with every change of the list's pairs or their
  // order, unique in the process; a pair's classes or values replaced in
  // place call Changed.
  uint64_t ChangeCount() const { return fChangeCount; }
  void Changed() { fChangeCount = NewStamp(); }

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void SaveToProjectStream(TStream& aStream) override;

protected:
  void ItemAdded(TGPOSPair&) override { Changed(); }
  void ItemsRemoved() override { Changed(); }
  void ItemsReordered() override { Changed(); }

private:
  static uint64_t NewStamp();
  uint64_t fChangeCount = NewStamp();
};

// The pairs of a list by first glyph, for applying the pairs to text: for
// each glyph the pairs whose first class holds it, in list order. It knows
// the list state and the classes it was built from and answers whether they
// are still the same; once built it is never changed.
class TGPOSPairIndex {
public:
  explicit TGPOSPairIndex(const TGPOSPairList& aPairs);

  // The pairs for a first glyph; nullptr when there are none.
  const std::vector<TGPOSPair*>* PairsOf(const TGlyphContainer* aGlyph) const {
    const TGlyphEntry* entry = Find(aGlyph);
    return entry && entry->First ? &fFirstGlyphs[entry->First - 1].Pairs : nullptr;
  }
  // The first pair, in list order, whose first class holds aFirst and whose
  // second class holds aSecond; nullptr when there is none. Found through
  // the classes of each glyph, so the cost does not grow with the pairs.
  const TGPOSPair* Match(const TGlyphContainer* aFirst, const TGlyphContainer* aSecond) const;
  // Some pair with both classes is not a glyph pair.
  bool HasClassPairs() const { return fHasClassPairs; }
  // The list's HasSecondValues, asked once when the index was built.
  bool HasSecondValues() const { return fHasSecondValues; }
  // Built from this list as it is now.
  bool Indexes(const TGPOSPairList& aPairs) const {
    return &aPairs == fList && aPairs.ChangeCount() == fChangeCount;
  }
  // The classes of the pairs have their glyphs and sources still: none of
  // them changed since the index was built. A comparison of stamps, one per
  // class.
  bool ClassesCurrent() const;
  // TGlyphClass::Generation when the index was built.
  uint64_t ClassGeneration() const { return fClassGeneration; }
  // Every glyph of the pairs' first classes, once.
  const std::vector<const TGlyphContainer*>& FirstClassGlyphs() const { return fFirstClassGlyphs; }

private:
  struct TClassState {
    const TGlyphClass* Class;
    uint64_t Stamp;
  };
  struct TClassPairHash {
    size_t operator()(const std::pair<const TGlyphClass*, const TGlyphClass*>& aKey) const {
      return std::hash<const void*>()(aKey.first) * 31 + std::hash<const void*>()(aKey.second);
    }
  };
  // A class of the pairs with its number among the first (or second)
  // classes.
  struct TNumberedClass {
    const TGlyphClass* Class;
    uint32_t Number;
  };
  // A first glyph's pairs and the first classes that hold it.
  struct TFirstGlyph {
    std::vector<TGPOSPair*> Pairs;
    std::vector<TNumberedClass> Classes;
  };
  // A glyph's places in fFirstGlyphs and fSecondClasses, each plus 1 (0 for
  // none).
  struct TGlyphEntry {
    const TGlyphContainer* Glyph = nullptr;
    uint32_t First = 0;
    uint32_t Second = 0;
  };
  // The entry of a glyph; nullptr when the index does not know it. The
  // glyphs are found by their addresses in a table of open addressing.
  const TGlyphEntry* Find(const TGlyphContainer* aGlyph) const {
    if (!aGlyph) return fNullGlyph.First || fNullGlyph.Second ? &fNullGlyph : nullptr;
    if (fGlyphTable.empty()) return nullptr;
    const size_t mask = fGlyphTable.size() - 1;
    for (size_t i = Slot(aGlyph);; i = (i + 1) & mask) {
      const TGlyphEntry& entry = fGlyphTable[i];
      if (entry.Glyph == aGlyph) return &entry;
      if (!entry.Glyph) return nullptr;
    }
  }
  size_t Slot(const TGlyphContainer* aGlyph) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(aGlyph) * uint64_t{0x9E3779B97F4A7C15}) >> fGlyphShift);
  }
  std::vector<TFirstGlyph> fFirstGlyphs;
  // The second classes that hold a glyph.
  std::vector<std::vector<TNumberedClass>> fSecondClasses;
  // A power of two long and at most half full. A class may hold a null
  // glyph (one the font lacks), which has its own entry.
  std::vector<TGlyphEntry> fGlyphTable;
  int fGlyphShift = 63;
  TGlyphEntry fNullGlyph;
  // For each pair of classes its first pair and that pair's position in the
  // list: when a table by first and second class number is not much larger
  // than the pairs, the table holds 1 + the cell's place in fCellPairs
  // (cells in list order; 0 for none), else a map holds them.
  uint32_t fSecondCount = 0;
  std::vector<uint32_t> fCellTable;
  std::vector<const TGPOSPair*> fCellPairs;
  std::unordered_map<std::pair<const TGlyphClass*, const TGlyphClass*>, std::pair<size_t, const TGPOSPair*>,
                     TClassPairHash>
      fCells;
  bool fHasClassPairs = false;
  bool fHasSecondValues = false;
  const TGPOSPairList* fList;
  uint64_t fChangeCount;
  uint64_t fClassGeneration;
  std::vector<TClassState> fClasses;
  std::vector<const TGlyphContainer*> fFirstClassGlyphs;
};

extern template class TFeatureSetReferenceList<TGPOSPair>;
// Pairs collected elsewhere (the feature-code compilers); stored as their
// identifiers, and reading that form restores nothing.
class TGPOSPairReferenceList : public TFeatureSetReferenceList<TGPOSPair> {
public:
  using TFeatureSetReferenceList<TGPOSPair>::TFeatureSetReferenceList;
};

enum class TPairLookupSaveFormat : uint8_t { plsfUndefined, plsfSingle, plsfClasses };

struct TOverlappingClasses {
  bool IsOverlapping = false;
  std::string Info;
};

class TGPOSPairLookupSub : public TAbstractGPOSLookupSub {
public:
  TGPOSPairLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);

  std::unique_ptr<TGPOSPairList> fItems;
  // Format 1 (glyph pairs) forced by the user or the source code.
  bool fPairPosFormat1 = false;
  TPairLookupSaveFormat fSaveFormat = TPairLookupSaveFormat::plsfUndefined;
  // Made by spreading overlapping classes as a class subtable: it stays
  // format 2 when the format is chosen again (a copy being saved), even if
  // its classes all became single glyphs, so that its first glyphs still end
  // the search. Not part of the project.
  bool fSpreadClasses = false;

  TGPOSPairList& Items() const { return *fItems; }
  // A new pair of the classes with empty value sets.
  TGPOSPair* AddPair(TGlyphClass* aFirst, TGlyphClass* aSecond);

  bool GetEmpty() const override { return fItems->Count() == 0; }
  int GetItemCount() const override { return fItems->Count(); }
  int GetFullItemCount() const override;
  int GetContextInputCount() const override { return 2; }
  int GetMaxContext() const override { return 2; }
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override;
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  // A pair acts at a glyph of its first class.
  bool AddShapingGlyphs(TGlyphBits& aGlyphs) const override;
  bool GetInputClass(int aIndex, TGlyphClass& aClass) override;
  void AutoClass() override;
  void BreakClass(TGlyphClass* aClass) override;
  void RemoveClass(TGlyphClass* aClass) override;
  void ClearValues() override;
  void DeleteMarkedGlyphs() override { fItems->DeleteMarkedGlyphs(); }
  void ForceDefault(TFontMaster* aMaster) override;
  void ForceIntersections() override;
  void DeleteVarLayers() override;
  void Reinterpolate(TFontMaster* aMaster) override;
  void DeleteMaster(TFontMaster* aMaster) override;
  void ReferenceClasses(bool aIncludeSingle) override { fItems->ReferenceClasses(aIncludeSingle); }
  void RemoveInvalidItems() override { fItems->RemoveInvalidItems(); }
  void RemoveDuplicates() override { fItems->RemoveDuplicates(); }
  void SortItems() override;
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;
  void PrepareForSave() override;
  void PrepareForFontSave() override;
  void SaveInternalData(TStream& aStream) override;
  void Clear() override;
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  // Deleted glyphs: the position and project form of every pair whose first
  // or second class is marked for deletion.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  void SaveToUndoStreamMasters(TStream& aStream) override;
  void LoadFromUndoStreamMasters(TStream& aStream) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  // PairPos formats 1 and 2; other formats leave the subtable empty.
  void LoadFromFontStream(TStream& aStream) override;
  // Format 2 for plsfClasses, else format 1.
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;

  // Every class pair replaced in place by its glyph pairs, in class order.
  void BreakAllItems();
  // For each first glyph of this subtable, what the lookup's later
  // subtables give it (up to the first one with class pairs that holds it),
  // appended as glyph pairs for the second glyphs this one lacks.
  void TakeOverLaterPairs();
  bool PairExists(const TGlyphClass& aFirst, const TGlyphClass& aSecond) const;
  void RemoveDuplicatePairs();
  // The first values' formats; X advance for a subtable other than the
  // lookup's last whose pairs have no value bits at all.
  TValueFormats GetValueFormatsLeft() const;
  TValueFormats GetValueFormatsRight() const { return fItems->GetValueFormatsRight(); }
  // GetValueFormatsLeft and GetValueFormatsRight in one pass over the pairs.
  void GetValueFormats(TValueFormats& aLeft, TValueFormats& aRight) const;
  // Format 2 when format 1 is not forced and some class is not a single class.
  void DetermineFormat();
  // The choice before a font is written: format 1 for glyph pairs only,
  // format 2 for classes that do not overlap. Overlapping classes are spread
  // over this and new subtables after it (see SpreadOverlappingClasses);
  // answers how many were inserted.
  int CheckSaveFormat();
  void OverlappingClasses(TOverlappingClasses& aResult) const;
  // The size of the subtable's font form, measured with the optimizer in
  // dummy mode.
  int64_t MeasureFontSize();

private:
  void LoadFormat1(TStream& aStream, int64_t aStart);
  void LoadFormat2(TStream& aStream, int64_t aStart);
  // Class pairs broken into glyph pairs, sorted, duplicates removed: what
  // format 1 writes.
  void PrepareFormat1();
  void SaveFormat1(TStream& aStream, TTableOptimizer& aOptimizer);
  void SaveFormat2(TStream& aStream, TTableOptimizer& aOptimizer);
  // SortItems and RemoveDuplicates (with aGlyphPairsOnly, after
  // BreakAllItems) for a list in strict order: the pairs numbered again, in
  // one pass over them where the full steps take four or five. Answers
  // false, doing nothing, for a list that needs the steps.
  bool RenumberIfInOrder(bool aGlyphPairsOnly);
  // MeasureFontSize; aPrepared: the list is as PrepareFormat1 leaves it.
  int64_t MeasureFontSize(bool aPrepared);
  // One split into two by the halves of the first classes, so that no first
  // glyph has pairs in two subtables.
  void Split();
  // Overlapping classes written with the list's precedence (the first pair
  // in list order that holds both glyphs applies, and a first glyph with no
  // such pair ends the lookup's search). Glyph pairs that no earlier pair
  // hides come first, as format 1, where a shaper goes on to the next
  // subtable when the second glyph is not listed. Then the class pairs as
  // format 2: first glyphs that share a class stay in one subtable; such
  // groups share a subtable while their second classes do not overlap.
  // Within a subtable the classes are cut into the glyphs that the same
  // classes hold, each cell taking the first pair over it; the first glyphs
  // of glyph pairs alone get an empty row, so they still end the search.
  // Answers how many subtables were inserted after this one.
  int SpreadOverlappingClasses();
  // The index of the pairs, rebuilt when stale. While the list and the
  // classes of the process are as they were when it was last found current
  // the index is read without the lock; otherwise it is checked, and
  // rebuilt when stale, under the lock. A rebuild frees the old index: the
  // model is not changed while shaping workers read it, so no run that
  // started before the change still uses it.
  const TGPOSPairIndex& PairIndex();
  const TGPOSPairIndex& CheckPairIndex();

  std::mutex fPairIndexLock;
  std::unique_ptr<const TGPOSPairIndex> fPairIndex;  // replaced under the lock
  // What the index was last found current for, published after the index:
  // the list's change count and TGlyphClass::Generation (0: never).
  std::atomic<const TGPOSPairIndex*> fCurrentPairIndex{nullptr};
  std::atomic<uint64_t> fCurrentChangeCount{0};
  std::atomic<uint64_t> fCurrentGeneration{0};
};

class TGPOSPairLookup : public TAbstractGPOSLookup {
public:
  using TAbstractGPOSLookup::TAbstractGPOSLookup;
  TLookupKind GetLookupKind() const override { return TLookupKind::lkPairAdjustment; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGPOSPairLookupSub>(fFeatureSet, this);
  }
  void Optimize() override { RemoveInvalidItems(); }
  void PrepareForFontSave() override;
  // Copies the kerning of another font's pair lookup at aLayer into master
  // aMaster of this lookup, matching pairs by class names.
  void ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup* aSource, TBaseLayer* aLayer) override;
  TGPOSPair* FindPairByNames(const std::string& aFirst, const std::string& aSecond) const;
};

}  // namespace vf
