/*
 * Holds, reads, writes and evaluates an item variation store: one shared list of regions plus
 * subtables whose rows carry one delta per region. Column c of a row belongs to the region at
 * position c of its subtable's RegionIndexes, so the two must change together. An item is
 * addressed by an outer index, which picks the subtable, and an inner index, which picks the row.
 * Loading checks sizes against the stream before it builds rows; saving lays out the region list
 * first, then the subtables, with equal ones written once. Evaluation weights each delta by its
 * region's scalar at a tuple and rounds only the sum.
 */
#include "variation/itemvariationstore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// The top bit of the stored wide column count selects 32/16-bit columns in place of 16/8-bit ones;
// the low 15 bits are the count itself.
constexpr uint16_t cLongWords = 0x8000;
constexpr uint16_t cWordCountMask = 0x7FFF;
// An item without variation carries this value as both its outer and its inner index.
constexpr int cNoVariationIndex = 0xFFFF;

bool FitsStoreInt8(int32_t v) { return v >= -128 && v <= 127; }
bool FitsStoreInt16(int32_t v) { return v >= -32768 && v <= 32767; }

// The lists own their items through unique_ptr, so a const list can still hand out a mutable item,
// and a reference stays valid while the vector grows.
template <class T>
T& CheckedItem(const std::vector<std::unique_ptr<T>>& aItems, int aIndex, const char* aWhat) {
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= aItems.size())
    throw EArgumentOutOfRangeException(
        SafeFormat("Argument out of range: %s index %d, count %d", {aWhat, aIndex, aItems.size()}));
  return *aItems[static_cast<size_t>(aIndex)];
}

// 1 + the highest column at which some row does not fit; 0 when all fit.
template <class Fits>
int LeadingColumnsOutside(const TDeltaSets& aRows, Fits aFits) {
  int result = 0;
  for (int r = 0; r < aRows.Count(); ++r) {
    const TDeltaSet& row = aRows[r];
    // Columns below result cannot raise it, so each later row is scanned only down to that point.
    // With the int8 test, rows {5, 300, 1} and {200, 0, 0} give 2 from the first row, and the
    // second row then looks at column 2 alone.
    for (int c = row.Count() - 1; c >= result; --c)
      if (!aFits(row[c])) {
        result = c + 1;
        break;
      }
  }
  return result;
}

}  // namespace

// --- TDeltaSet

int TDeltaSet::CalcShortDeltaCount() const {
  // Wide columns must form a leading block, so the last wide delta decides: {300, 5, -200, 7}
  // gives 3, and column 1 is stored wide although 5 would fit in a byte.
  for (int c = Count() - 1; c >= 0; --c)
    if (!FitsStoreInt8(Get(c))) return c + 1;
  return 0;
}

// --- TDeltaSets

TExceptionClass TDeltaSets::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TDeltaSet& TDeltaSets::operator[](int aIndex) const { return CheckedItem(fItems, aIndex, "delta set"); }

TDeltaSet& TDeltaSets::Add() {
  fItems.push_back(std::make_unique<TDeltaSet>());
  return *fItems.back();
}

// Appends deep copies behind any rows already present; a caller that wants a replacement clears
// first, as the subtable's Assign does.
void TDeltaSets::Assign(const TDeltaSets& aOther) {
  for (const auto& row : aOther.fItems) Add().Assign(*row);
}

// Adds a zero column to every row at aIndex. The owner has to insert the matching region index at
// the same place, or the deltas behind it would belong to the wrong regions.
void TDeltaSets::InsertZero(int aIndex) {
  for (const auto& row : fItems) row->Insert(aIndex, 0);
}

// True when there are no rows, since nothing then needs the wider form.
bool TDeltaSets::IndexFitsInINT8(int aIndex) const {
  return std::all_of(fItems.begin(), fItems.end(), [&](const auto& row) { return FitsStoreInt8(row->Get(aIndex)); });
}

int TDeltaSets::CalcShortDeltaCount() const { return LeadingColumnsOutside(*this, FitsStoreInt8); }

// Counts the wide columns wherever they stand, which is the short delta count that would result if
// they were all moved to the front. One row {1, 300} gives 1 here but 2 from CalcShortDeltaCount.
// The first row supplies the column count, so the rows must be equally long.
int TDeltaSets::CalcOptimizedShortDeltaCount() const {
  if (fItems.empty()) return 0;
  int result = 0;
  for (int c = 0; c < fItems.front()->Count(); ++c)
    if (!IndexFitsInINT8(c)) ++result;
  return result;
}

// Compares the new row with the first row only, so the answer speaks for the whole set only while
// all rows share the first one's pattern of wide and narrow columns. A narrow delta in a wide
// column is refused too: after {300, 5}, the row {2, 5} gives false.
bool TDeltaSets::AddDeltaSetMaintainsOptimizedShortDeltaCount(const TDeltaSet& aDeltaSet) const {
  if (fItems.empty()) return true;
  const TDeltaSet& first = *fItems.front();
  for (int c = 0; c < first.Count(); ++c)
    if (FitsStoreInt8(first[c]) != FitsStoreInt8(aDeltaSet.Get(c))) return false;
  return true;
}

// Row order counts: the same rows in another order do not match, because inner indexes refer to
// positions.
bool TDeltaSets::Matches(const TDeltaSets& aOther) const {
  if (Count() != aOther.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[static_cast<size_t>(i)]->Matches(aOther[i])) return false;
  return true;
}

// Moves ownership without copying the rows, so pointers to them stay valid, but their inner
// indexes shift by the number of rows already here. aOther must be a different object and ends up
// empty.
void TDeltaSets::TakeRows(TDeltaSets& aOther) {
  for (auto& row : aOther.fItems) fItems.push_back(std::move(row));
  aOther.fItems.clear();
}

bool TDeltaSets::AllZero() const {
  return std::all_of(fItems.begin(), fItems.end(), [](const auto& row) { return row->AllZero(); });
}

// --- TItemVariationDataSubtable

TExceptionClass TItemVariationDataSubtable::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TItemVariationDataSubtable::Clear() {
  RegionIndexes.Clear();
  DeltaSets.Clear();
}

void TItemVariationDataSubtable::Assign(const TItemVariationDataSubtable& aSource) {
  Clear();
  RegionIndexes.Assign(aSource.RegionIndexes);
  DeltaSets.Assign(aSource.DeltaSets);
}

// Returns the first equal row, which lets an item reuse its inner index, or -1 when there is none.
int TItemVariationDataSubtable::FindEqualSet(const TDeltaSet& aSet) const {
  for (int i = 0; i < DeltaSets.Count(); ++i)
    if (DeltaSets[i].Matches(aSet)) return i;
  return -1;
}

bool TItemVariationDataSubtable::Same(const TItemVariationDataSubtable& aOther) const {
  return RegionIndexes.Matches(aOther.RegionIndexes) && DeltaSets.Matches(aOther.DeltaSets);
}

void TItemVariationDataSubtable::LoadFromStream(TStream& aStream) {
  Clear();
  const int itemCount = ReadBigEndianWord(aStream);
  const uint16_t wordDeltaCount = ReadBigEndianWord(aStream);
  const int regionIndexCount = ReadBigEndianWord(aStream);
  const bool longWords = wordDeltaCount & cLongWords;
  const int wordCount = wordDeltaCount & cWordCountMask;
  // Without this check the narrow column count, regionIndexCount - wordCount, could turn negative
  // and spoil the row size below.
  if (wordCount > regionIndexCount)
    RaiseError("Item variation data: %d wide delta columns of %d columns", {wordCount, regionIndexCount});
  if (int64_t{regionIndexCount} * 2 > aStream.Remaining())
    RaiseError("Item variation data: %d region indexes cannot fit in the %d bytes that remain",
               {regionIndexCount, aStream.Remaining()});
  RegionIndexes.Reserve(regionIndexCount);
  for (int i = 0; i < regionIndexCount; ++i) RegionIndexes.Add(ReadBigEndianWord(aStream));
  // Wide columns come first in each row. With 2 wide columns of 5, a row takes 2 * 2 + 3 = 7
  // bytes, or 2 * 4 + 3 * 2 = 14 in the long form. The arithmetic is 64-bit because rows times row
  // size can exceed 32 bits.
  const int64_t rowSize = longWords ? int64_t{wordCount} * 4 + int64_t{regionIndexCount - wordCount} * 2
                                    : int64_t{wordCount} * 2 + (regionIndexCount - wordCount);
  if (rowSize * itemCount > aStream.Remaining())
    RaiseError("Item variation data: %d rows of %d bytes cannot fit in the %d bytes that remain",
               {itemCount, rowSize, aStream.Remaining()});
  for (int r = 0; r < itemCount; ++r) {
    TDeltaSet& row = AddDeltaSet();
    row.Reserve(regionIndexCount);
    for (int c = 0; c < regionIndexCount; ++c) {
      if (longWords)
        row.Add(c < wordCount ? ReadBigEndianInteger(aStream) : ReadBigEndianSmallInt(aStream));
      else
        row.Add(c < wordCount ? ReadBigEndianSmallInt(aStream) : ReadShortInt(aStream));
    }
  }
}

// All the checks run before the first write, so input that is refused here leaves no partial
// subtable in the stream.
void TItemVariationDataSubtable::SaveToStream(TStream& aStream) const {
  const int columns = RegionIndexes.Count();
  if (DeltaSets.Count() > 0xFFFF) RaiseError("Item variation data: too many rows (%d)", {DeltaSets.Count()});
  if (columns > 0xFFFF) RaiseError("Item variation data: too many region columns (%d)", {columns});
  for (int32_t region : RegionIndexes)
    if (region < 0 || region > 0xFFFF) RaiseError("Item variation data: region index %d cannot be stored", {region});
  for (int r = 0; r < DeltaSets.Count(); ++r)
    if (DeltaSets[r].Count() != columns)
      RaiseError("Item variation data: row %d has %d deltas for %d regions", {r, DeltaSets[r].Count(), columns});

  // Deltas beyond 16 bits need the long form: wide columns int32, the rest int16.
  const int longCount = LeadingColumnsOutside(DeltaSets, FitsStoreInt16);
  // One delta beyond 16 bits switches the whole subtable to the long form. The row {70000, 300, 4}
  // has longCount 1, stores 0x8001 as its word count and takes 4 + 2 + 2 = 8 bytes; {300, 4, 5}
  // stores 1 and takes 2 + 1 + 1 = 4.
  const bool longWords = longCount > 0;
  const int wordCount = longWords ? longCount : DeltaSets.CalcShortDeltaCount();
  WriteBigEndianWord(aStream, static_cast<uint16_t>(DeltaSets.Count()));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(wordCount | (longWords ? cLongWords : 0)));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(columns));
  for (int32_t region : RegionIndexes) WriteBigEndianWord(aStream, static_cast<uint16_t>(region));
  for (int r = 0; r < DeltaSets.Count(); ++r) {
    const TDeltaSet& row = DeltaSets[r];
    // The narrowing casts lose nothing: wordCount lies just behind the last column with a delta
    // too big for the narrow size, and without the long form no delta exceeds 16 bits.
    for (int c = 0; c < columns; ++c) {
      const int32_t v = row[c];
      if (longWords) {
        if (c < wordCount)
          WriteBigEndianInteger(aStream, v);
        else
          WriteBigEndianSmallInt(aStream, static_cast<int16_t>(v));
      } else if (c < wordCount) {
        WriteBigEndianSmallInt(aStream, static_cast<int16_t>(v));
      } else {
        WriteShortInt(aStream, static_cast<int8_t>(v));
      }
    }
  }
}

// --- TItemVariationDataSubtables

TExceptionClass TItemVariationDataSubtables::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TItemVariationDataSubtable& TItemVariationDataSubtables::operator[](int aIndex) const {
  return CheckedItem(fItems, aIndex, "item variation data");
}

TItemVariationDataSubtable& TItemVariationDataSubtables::Add() {
  fItems.push_back(std::make_unique<TItemVariationDataSubtable>());
  return *fItems.back();
}

// Order matters in this comparison, since the position of a region index decides which delta
// column it owns.
int TItemVariationDataSubtables::FindEqualRegion(const TIntegerList& aRegionIndexes) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->RegionIndexes.Matches(aRegionIndexes)) return i;
  return -1;
}

// Both bounds are inclusive and are clamped to the list, so a range that lies outside it finds
// nothing and gives -1.
int TItemVariationDataSubtables::FindEqualSubtable(const TItemVariationDataSubtable& aOther, int aIndexStart,
                                                   int aIndexEnd) const {
  for (int i = std::max(aIndexStart, 0); i <= std::min(aIndexEnd, Count() - 1); ++i)
    if (fItems[static_cast<size_t>(i)]->Same(aOther)) return i;
  return -1;
}

// --- TMVValueRecords

TMVValueRecord& TMVValueRecords::Add() {
  fItems.push_back(std::make_unique<TMVValueRecord>());
  return *fItems.back();
}

// Orders the records by the numeric value of their tags; records with equal tags keep the order in
// which they were added.
void TMVValueRecords::SortByTag() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return TagToCardinal(a->valueTag) < TagToCardinal(b->valueTag);
  });
}

// --- TDeltaSetIndexMap

TExceptionClass TDeltaSetIndexMap::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Trailing entries equal to the one before them are dropped from the map itself, not just from the
// output. This relies on the format's rule that an index past the end of the map uses the last
// entry, so equal entries in the middle must stay.
void TDeltaSetIndexMap::SaveToStream(TStream& aStream) {
  while (fItems.size() >= 2 && fItems.back()->EqualIndexes(*fItems[fItems.size() - 2])) fItems.pop_back();
  if (fItems.size() > 0xFFFF) RaiseError("Delta-set index map: too many entries (%d)", {fItems.size()});
  const auto bitsOf = [](uint32_t v) {
    int bits = 0;
    for (; v; v >>= 1) ++bits;
    return bits;
  };
  uint32_t maxOuter = 0, maxInner = 0;
  for (const TVarValueRecord* r : fItems) {
    maxOuter = std::max<uint32_t>(maxOuter, r->deltaSetOuterIndex);
    maxInner = std::max<uint32_t>(maxInner, r->deltaSetInnerIndex);
  }
  // The format byte stores the inner bit count minus one, so at least one bit is needed even when
  // every inner index is 0.
  const int innerBitCount = std::max(1, bitsOf(maxInner));
  const int outerBits = bitsOf(maxOuter);
  // Rounds the bits up to whole bytes. For a highest outer index of 2 and inner index of 300 that
  // is 2 + 9 bits, so 10 / 8 + 1 = 2 bytes, and the format byte becomes 0x18.
  const int entrySize = (outerBits + innerBitCount - 1) / 8 + 1;
  WriteByte(aStream, 0);
  WriteByte(aStream, static_cast<uint8_t>(((entrySize - 1) << 4) | (innerBitCount - 1)));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(fItems.size()));
  for (const TVarValueRecord* r : fItems) {
    // The outer index sits above the inner bits: with 9 inner bits, outer 2 and inner 300 give
    // 1024 + 300 = 1324, written as the bytes 05 2C.
    const uint32_t entry = (uint32_t{r->deltaSetOuterIndex} << innerBitCount) + r->deltaSetInnerIndex;
    for (int b = entrySize - 1; b >= 0; --b) WriteByte(aStream, static_cast<uint8_t>(entry >> (8 * b)));
  }
}

// --- TVarDataOptimizer

TVarDataOptimizerEntry::TVarDataOptimizerEntry(const TItemVariationDataSubtable& aItemVariationDataSubtable,
                                               int64_t aOffset)
    : fOffset(aOffset) {
  // Keeps the subtable in its serialized form, so that these same bytes can be written out later
  // without encoding it again.
  TMemoryStream s;
  aItemVariationDataSubtable.SaveToStream(s);
  fBytes = s.Bytes();
}

// Returns the subtable's offset from the start of the store and adds its bytes only if no earlier
// entry matches. With a base of 60, a first subtable of 20 bytes gets 60, a different one gets 80,
// and a repeat of the first gets 60 again.
int64_t TVarDataOptimizer::GetOffset(const TItemVariationDataSubtable& aItemVariationDataSubtable) {
  auto entry = std::make_unique<TVarDataOptimizerEntry>(aItemVariationDataSubtable, fStream.Size());
  for (const auto& e : fEntries)
    if (e->Matches(*entry)) return fOffset + e->fOffset;
  // The entry took the stream's size as its offset, so the bytes must be appended exactly at the
  // end.
  fStream.SetPosition(fStream.Size());
  fStream.WriteBuffer(entry->fBytes.data(), entry->fBytes.size());
  fEntries.push_back(std::move(entry));
  return fOffset + fEntries.back()->fOffset;
}

// --- TItemVariationStore

TExceptionClass TItemVariationStore::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TItemVariationStore::Clear() {
  fVariationRegionList.Clear();
  fItemVariationDataSubtables.Clear();
  ClearCollectedEntries();
}

namespace {

// What one store's subtables may decode to: a row costs one, each of its
// deltas one more.
constexpr int64_t cDecodeBudgetFloor = 0x10000;
constexpr int64_t cDecodeBudgetPerByte = 16;

}  // namespace

// The store is emptied first, and an unknown format leaves it empty with only a warning. An error
// raised later leaves whatever was loaded up to then.
void TItemVariationStore::LoadFromStream(TStream& aStream, int aAxesCount) {
  Clear();
  const int64_t start = aStream.Position();
  const int format = ReadBigEndianWord(aStream);
  if (format != 1) {
    LogWarning("Item variation store of format %d ignored", {format});
    return;
  }
  const uint32_t regionListOffset = ReadBigEndianCardinal(aStream);
  const int count = ReadBigEndianWord(aStream);
  if (int64_t{count} * 4 > aStream.Remaining())
    RaiseError("Item variation store: %d subtable offsets cannot fit in the %d bytes that remain",
               {count, aStream.Remaining()});
  std::vector<uint32_t> offsets(static_cast<size_t>(count));
  for (uint32_t& offset : offsets) offset = ReadBigEndianCardinal(aStream);
  const int64_t headerEnd = aStream.Position();

  // Offsets count from the start of the store, not of the stream. aMinSize covers the fixed header
  // that is read right after the jump.
  const auto seek = [&](uint32_t aOffset, int aMinSize, const char* aWhat) {
    if (start + aOffset + aMinSize > aStream.Size())
      RaiseError("Item variation store: the %s at offset %d lies outside the %d bytes of the stream",
                 {aWhat, aOffset, aStream.Size() - start});
    aStream.SetPosition(start + aOffset);
  };
  seek(regionListOffset, 4, "region list");
  ReadBigEndianWord(aStream);  // the axis count, checked by the region list
  const int regionCount = ReadBigEndianWord(aStream);
  // Goes back to the start of the list, because its loader reads the header again for itself.
  aStream.SetPosition(start + regionListOffset);
  fVariationRegionList.LoadFromStream(aStream, aAxesCount);

  // Several offsets may share one subtable, and rows of no regions take no
  // bytes: the rows and deltas decoded over the whole store are held to a
  // budget that grows with the store's bytes.
  const int64_t budget = cDecodeBudgetFloor + cDecodeBudgetPerByte * (aStream.Size() - start);
  // The running total spans all subtables. In a 100-byte store the budget is 65536 + 1600 = 67136,
  // and a subtable of 1000 rows and 3 regions uses 1000 * 4 = 4000 of it. The cost comes from the
  // header alone, so an excess is caught before the rows are built.
  int64_t decoded = 0;
  for (int i = 0; i < count; ++i) {
    TItemVariationDataSubtable& subtable = fItemVariationDataSubtables.Add();
    const uint32_t offset = offsets[static_cast<size_t>(i)];
    // A null offset still occupies a slot: the empty subtable added above keeps the outer indexes
    // of those behind it in step, and GetDelta answers 0 for it.
    if (offset == 0) continue;
    seek(offset, 6, "item variation data");
    const int64_t rows = ReadBigEndianWord(aStream);
    ReadBigEndianWord(aStream);  // the wide column count, checked by the subtable
    decoded += rows * (int64_t{ReadBigEndianWord(aStream)} + 1);
    if (decoded > budget)
      RaiseError("Item variation store: the item variation data decode to more than %d rows and deltas from %d bytes",
                 {budget, aStream.Size() - start});
    aStream.SetPosition(start + offset);
    subtable.LoadFromStream(aStream);
    // The indexes were read as unsigned words, so only the upper bound needs a test.
    for (int32_t region : subtable.RegionIndexes)
      if (region >= regionCount)
        RaiseError("Item variation data %d: region index %d is outside the %d regions of the store",
                   {i, region, regionCount});
  }
  // The stream is left behind the offset array, not behind the region list or the subtables.
  aStream.SetPosition(headerEnd);
}

// The result is the header, the subtable offsets, the region list and then the distinct subtables.
// An empty subtable is written as a 6-byte header, not as a null offset.
void TItemVariationStore::SaveToStream(TStream& aStream, const TVariationAxes& aVariationAxes) const {
  const int count = fItemVariationDataSubtables.Count();
  if (count > 0xFFFF) RaiseError("Item variation store: too many subtables (%d)", {count});
  // The fixed fields take 2 + 4 + 2 = 8 bytes and each offset 4, so with 3 subtables the region
  // list starts at 20.
  const uint32_t regionListOffset = 8 + 4 * static_cast<uint32_t>(count);
  TMemoryStream regions;
  fVariationRegionList.SaveToStream(regions, aVariationAxes);
  // The region list is serialized beforehand because its size decides where the first subtable
  // begins.
  TVarDataOptimizer optimizer(regionListOffset + regions.Size());
  std::vector<int64_t> offsets;
  for (int i = 0; i < count; ++i) offsets.push_back(optimizer.GetOffset(fItemVariationDataSubtables[i]));
  if (optimizer.fOffset + optimizer.fStream.Size() > std::numeric_limits<uint32_t>::max())
    RaiseError("Item variation store: the data exceeds 4 GB");

  WriteBigEndianWord(aStream, 1);
  WriteBigEndianCardinal(aStream, regionListOffset);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  for (int64_t offset : offsets) WriteBigEndianCardinal(aStream, static_cast<uint32_t>(offset));
  aStream.WriteBuffer(regions.Memory(), static_cast<size_t>(regions.Size()));
  aStream.WriteBuffer(optimizer.fStream.Memory(), static_cast<size_t>(optimizer.fStream.Size()));
}

// Adds up delta times region scalar over the columns that both the subtable and the row have.
// Regions missing from the list contribute nothing, and a zero delta saves the scalar calculation.
// The sum stays unrounded so that fractions add up: 0.4 + 0.4 makes 0.8, whereas rounding each
// part would lose both.
double TItemVariationStore::DeltaSum(const TVarTuple& aTuple, const TItemVariationDataSubtable& aSubtable,
                                     const TDeltaSet& aRow) const {
  double sum = 0;
  const int columns = std::min(aSubtable.RegionIndexes.Count(), aRow.Count());
  for (int c = 0; c < columns; ++c) {
    const int region = aSubtable.RegionIndexes[c];
    if (!fVariationRegionList.ValidIndex(region)) continue;
    const int32_t delta = aRow[c];
    if (delta) sum += delta * fVariationRegionList[region].CalcAxisScalar(aTuple, false);
  }
  return sum;
}

namespace {

// The clamp comes before the conversion, so a sum beyond the 32-bit range saturates at its limit.
int32_t RoundDelta(double aSum) {
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  return Round32(std::clamp(RoundHalfEven(aSum), lo, hi));
}

}  // namespace

// Indexes that lead to no subtable or no row mean "no change" and give 0 rather than an error.
int32_t TItemVariationStore::GetDelta(const TVarTuple& aTuple, int aDeltaOuter, int aDeltaInner) const {
  if (aDeltaOuter == cNoVariationIndex && aDeltaInner == cNoVariationIndex) return 0;
  if (!fItemVariationDataSubtables.ValidIndex(aDeltaOuter)) return 0;
  const TItemVariationDataSubtable& subtable = fItemVariationDataSubtables[aDeltaOuter];
  if (!subtable.DeltaSets.ValidIndex(aDeltaInner)) return 0;
  return RoundDelta(DeltaSum(aTuple, subtable, subtable.DeltaSets[aDeltaInner]));
}

// The caller supplies the deltas, and the subtable only says which regions they belong to. Unlike
// in GetDelta, an outer index out of range raises an exception here through the subtable list.
int32_t TItemVariationStore::GetCFF2Delta(const TVarTuple& aTuple, int aDeltaOuter,
                                          const TDeltaSet& aDeltaSet) const {
  return RoundDelta(DeltaSum(aTuple, fItemVariationDataSubtables[aDeltaOuter], aDeltaSet));
}

void TItemVariationStore::Apply(TFontMaster& aFontMaster, const TMVValueRecord& aValueRecord) const {
  const int32_t delta =
      GetDelta(aFontMaster.GetTuple(), aValueRecord.deltaSetOuterIndex, aValueRecord.deltaSetInnerIndex);
  if (delta) aFontMaster.Metrics().ProcessDelta(aValueRecord.valueTag, delta);
}

// Gathers the start, peak and end of every region in the store. The list is added to, not cleared,
// so calls for several stores can share one.
void TItemVariationStore::AllTuples(TVarTupleRefs& aVarTupleList) const {
  for (int r = 0; r < fVariationRegionList.Count(); ++r) {
    const TVariationRegion& region = fVariationRegionList[r];
    for (const TVarTuple* t : {&region.StartTuple(), &region.PeakTuple(), &region.EndTuple()})
      aVarTupleList.AddUnique(*t);
  }
}

// As AllTuples, but limited to the regions that one subtable uses; an unknown outer index adds
// nothing.
void TItemVariationStore::ApplicableTuples(int aDeltaOuter, TVarTupleRefs& aVarTupleList) const {
  if (!fItemVariationDataSubtables.ValidIndex(aDeltaOuter)) return;
  for (int32_t r : fItemVariationDataSubtables[aDeltaOuter].RegionIndexes) {
    if (!fVariationRegionList.ValidIndex(r)) continue;
    const TVariationRegion& region = fVariationRegionList[r];
    for (const TVarTuple* t : {&region.StartTuple(), &region.PeakTuple(), &region.EndTuple()})
      aVarTupleList.AddUnique(*t);
  }
}

// Returns the index of an equal region, or appends a copy and returns its index. Existing indexes
// stay as they are, so subtables that already refer to regions need no update, and the caller
// keeps its own region.
int TItemVariationStore::ForceRegion(const TVariationRegion& aVariationRegion) {
  const int index = fVariationRegionList.FindEqualRegion(aVariationRegion);
  if (index >= 0) return index;
  auto copy = std::make_unique<TVariationRegion>();
  copy->Assign(aVariationRegion);
  fVariationRegionList.Add(std::move(copy));
  return fVariationRegionList.Count() - 1;
}

}  // namespace vf
