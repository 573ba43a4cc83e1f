// The item variation store: the deltas of variation data outside the glyphs
// (HVAR/VVAR advances, MVAR metrics, GDEF/GPOS device deltas, CFF2 blends).
// A list of regions and a list of data subtables; each subtable's rows (delta
// sets) hold one delta per region column. An item is addressed by an outer
// index (subtable) and an inner index (row).
//
// Font form (big-endian): ItemVariationStore format 1 with its region list
// and ItemVariationData subtables. A subtable's wordDeltaCount names how many
// leading columns are wide: with its LONG_WORDS bit (0x8000) wide columns are
// int32 and the others int16, without it int16 and int8. The writer chooses
// the narrowest form that holds every delta and stores byte-identical
// subtables once. Also the DeltaSetIndexMap writer and the MVAR value records.
//
// The reader checks every count and offset against the bytes that remain; a
// region index beyond the store's region list is an error. Subtables shared by
// several offsets are read once per offset, so the rows and deltas read over
// the whole store are held to 65,536 plus 16 per byte of the store. A store of a
// format other than 1 reads as empty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/tag.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "variation/layerinstance.h"
#include "variation/variationregion.h"

namespace vf {

class TFontMaster;
class TAnchorLayerInterpolator;
class TVariationAxes;

// One row: a delta per column of its subtable.
class TDeltaSet : public TIntegerList {
public:
  using TIntegerList::TIntegerList;
  // 1 + the index of the last value outside -128 .. 127; 0 when all fit.
  int CalcShortDeltaCount() const;
};

class TDeltaSets : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  // An index outside the list is an argument-out-of-range error.
  TDeltaSet& operator[](int aIndex) const;
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  TDeltaSet& Add();
  void Clear() { fItems.clear(); }

  // Appends deep copies of aOther's rows.
  void Assign(const TDeltaSets& aOther);
  // Inserts 0 at aIndex into every row.
  void InsertZero(int aIndex);
  // The aIndex-th value of every row lies within -128 .. 127 (true for no rows).
  bool IndexFitsInINT8(int aIndex) const;
  // 1 + the highest column at which some row is outside -128 .. 127; 0 when none.
  int CalcShortDeltaCount() const;
  // The number of columns in which some row is outside -128 .. 127.
  int CalcOptimizedShortDeltaCount() const;
  // True for no rows; otherwise every column of the first row and of aDeltaSet
  // fit in -128 .. 127 alike.
  bool AddDeltaSetMaintainsOptimizedShortDeltaCount(const TDeltaSet& aDeltaSet) const;
  bool Matches(const TDeltaSets& aOther) const;
  bool AllZero() const;
  // Moves every row of aOther, the same row objects, behind the rows of this list.
  void TakeRows(TDeltaSets& aOther);

private:
  std::vector<std::unique_ptr<TDeltaSet>> fItems;
};

class TItemVariationDataSubtable : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  TIntegerList RegionIndexes;  // the region of each column, in column order
  TDeltaSets DeltaSets;        // the rows

  void Clear();
  void Assign(const TItemVariationDataSubtable& aSource);
  // A new empty row, appended.
  TDeltaSet& AddDeltaSet() { return DeltaSets.Add(); }
  // The first row with equal values; -1 when none.
  int FindEqualSet(const TDeltaSet& aSet) const;
  // Equal region indexes and equal rows.
  bool Same(const TItemVariationDataSubtable& aOther) const;

  // ItemVariationData at the stream's position; clears first.
  void LoadFromStream(TStream& aStream);
  // Raises for counts beyond 16 bits, region indexes beyond 16 bits and rows
  // whose length is not the column count.
  void SaveToStream(TStream& aStream) const;

  // Appends aOther's rows when aOther's regions occur in this subtable's
  // column order and it has no others (its rows get 0 in the missing
  // columns); false leaves both unchanged.
  bool Merge(const TItemVariationDataSubtable& aOther);
  // Moves the columns whose deltas all fit in int8 behind the others; when
  // some column needs 32 bits, those columns come first.
  void Optimize();
  // The bytes of the subtable with its int8 columns packed last.
  int OptimizedSubtableSize() const;
};

class TItemVariationDataSubtables : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  // An index outside the list is an argument-out-of-range error.
  TItemVariationDataSubtable& operator[](int aIndex) const;
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  TItemVariationDataSubtable& Add();
  void Clear() { fItems.clear(); }
  // The first subtable with equal region indexes; -1 when none.
  int FindEqualRegion(const TIntegerList& aRegionIndexes) const;
  // The first index in aIndexStart .. aIndexEnd whose subtable is Same as
  // aOther; -1 for none or an empty or reversed range.
  int FindEqualSubtable(const TItemVariationDataSubtable& aOther, int aIndexStart, int aIndexEnd) const;
  // The first subtable with equal region indexes whose rows' wide-column
  // count, halved, equals aOther's; -1 when none.
  int FindOptimalOuterIndex(const TItemVariationDataSubtable& aOther) const;
  // The first subtable with the entry's region indexes whose rows keep their
  // int8 columns with the entry's deltas added; -1 when none.
  int FindByOuterIndexAndShortDeltaCount(const class TItemVariationOptimizeEntry& aEntry) const;
  // Removes and frees the subtable at aIndex.
  void Delete(int aIndex);

private:
  std::vector<std::unique_ptr<TItemVariationDataSubtable>> fItems;
};

// An MVAR value record: the tag of a font metric and its item.
class TMVValueRecord : public TVarValueRecord {
public:
  TTag valueTag;
};

class TMVValueRecords : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TMVValueRecord& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TMVValueRecord& Add();
  void Clear() { fItems.clear(); }
  // Ascending by the tag read as a big-endian 32-bit number.
  void SortByTag();

private:
  std::vector<std::unique_ptr<TMVValueRecord>> fItems;
};

// The item of every glyph in glyph order; the records belong to their producers.
class TDeltaSetIndexMap : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  void Add(const TVarValueRecord* aRecord) { fItems.push_back(aRecord); }
  // Format 0. A final run of equal entries is written once (readers repeat
  // the last entry); more than 65535 entries left is an error.
  void SaveToStream(TStream& aStream);

private:
  std::vector<const TVarValueRecord*> fItems;
};

// One serialized subtable and where it starts in the optimizer's stream.
class TVarDataOptimizerEntry : public TObjectEx {
public:
  TVarDataOptimizerEntry(const TItemVariationDataSubtable& aItemVariationDataSubtable, int64_t aOffset);
  bool Matches(const TVarDataOptimizerEntry& aEntry) const { return fBytes == aEntry.fBytes; }

  int64_t fOffset;
  std::vector<uint8_t> fBytes;
};

// The distinct serialized subtables of a store back to back; byte-identical
// subtables share one copy.
class TVarDataOptimizer : public TObjectEx {
public:
  // aOffset: where the optimizer's stream will start, from the start of the store.
  explicit TVarDataOptimizer(int64_t aOffset) : fOffset(aOffset) {}
  // The offset of the subtable's bytes from the start of the store.
  int64_t GetOffset(const TItemVariationDataSubtable& aItemVariationDataSubtable);

  int64_t fOffset;
  TMemoryStream fStream;

private:
  std::vector<std::unique_ptr<TVarDataOptimizerEntry>> fEntries;
};

class TItemVariationOptimizeEntry;
class TItemVariationOptimizeEntries;

class TItemVariationStore : public TObjectEx {
public:
  TItemVariationStore();
  ~TItemVariationStore() override;
  TItemVariationStore(const TItemVariationStore&) = delete;
  TItemVariationStore& operator=(const TItemVariationStore&) = delete;
  TExceptionClass ExceptionClass() const override;

  TVariationRegionList fVariationRegionList;
  TItemVariationDataSubtables fItemVariationDataSubtables;
  TItemVariationDataSubtables& ItemVariationDataSubtables() { return fItemVariationDataSubtables; }

  void Clear();
  bool IsEmpty() const { return fItemVariationDataSubtables.Count() == 0; }

  // Replaces the store by the one at the stream's position; a region list of
  // another axis count reads as no regions. The stream is left after the
  // store's header.
  void LoadFromStream(TStream& aStream, int aAxesCount);
  void SaveToStream(TStream& aStream, const TVariationAxes& aVariationAxes) const;

  // The rounded (halves to even) delta of an item at aTuple; 0 for the
  // no-variation pair (0xFFFF, 0xFFFF) and for indexes outside the store.
  // Columns whose region is outside the list count nothing.
  int32_t GetDelta(const TVarTuple& aTuple, int aDeltaOuter, int aDeltaInner) const;
  // The same sum with the caller's row over the regions of subtable
  // aDeltaOuter; an outer index outside the store is an argument-out-of-range error.
  int32_t GetCFF2Delta(const TVarTuple& aTuple, int aDeltaOuter, const TDeltaSet& aDeltaSet) const;
  // Adds the record's delta at the master's location to the master's metric
  // of the record's tag.
  void Apply(TFontMaster& aFontMaster, const TMVValueRecord& aValueRecord) const;
  // The start, peak and end tuples of every region.
  void AllTuples(TVarTupleRefs& aVarTupleList) const;
  // For a valid outer index, the start, peak and end tuples of the subtable's
  // valid regions.
  void ApplicableTuples(int aDeltaOuter, TVarTupleRefs& aVarTupleList) const;
  // The index of an equal region, or of a copy appended.
  int ForceRegion(const TVariationRegion& aVariationRegion);

  // Building (itemvariationbuild.cpp). MergeVariation stores the first row of
  // a one-row scratch subtable at once and fills aValueRecord; an all-zero
  // row gives the no-variation pair. CollectVariation queues an entry (the
  // store owns it until cleared); ProcessCollectedEntries builds the
  // subtables from the queue and fills every entry's value record.
  void MergeVariation(const TItemVariationDataSubtable& aItemVariationDataSubtable, TVarValueRecord& aValueRecord);
  TItemVariationOptimizeEntry& CollectVariation(std::unique_ptr<TItemVariationOptimizeEntry> aEntry);
  void ProcessCollectedEntries();
  // One value's deltas across variation headers (a region and its delta
  // each, in header order), rounded halves to even, stored at once as
  // MergeVariation does: the anchor coordinates of the layout writer. A new
  // record, or none when every rounded delta is 0.
  std::unique_ptr<TVarValueRecord> StoreRoundedDeltas(
      const std::vector<std::pair<const TVariationRegion*, double>>& aDeltas);
  // The X (aX) or Y deltas of one anchor index across the anchor
  // interpolator's headers, stored as StoreRoundedDeltas does; an index
  // beyond a header's deltas counts as no delta there.
  std::unique_ptr<TVarValueRecord> StoreAnchorVar(const TAnchorLayerInterpolator& aInterpolator,
                                                  int aComponentIndex, bool aX);
  TItemVariationOptimizeEntries& ItemVariationOptimizeEntries() const { return *fItemVariationOptimizeEntries; }

private:
  std::unique_ptr<TItemVariationOptimizeEntries> fItemVariationOptimizeEntries;
  void ClearCollectedEntries();
  double DeltaSum(const TVarTuple& aTuple, const TItemVariationDataSubtable& aSubtable,
                  const TDeltaSet& aRow) const;
};

}  // namespace vf
