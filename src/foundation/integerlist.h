// TIntegerList, the ordered list of 32-bit integers that carries glyph indices,
// code points, offsets and deltas, with a changed flag and stream and text
// forms; TDynamicIntegerArray, a fixed-size grid with tolerant edges.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;

class TIntegerList : public TObjectEx {
public:
  TIntegerList() = default;
  TIntegerList(std::initializer_list<int32_t> aValues) : fItems(aValues) {}

  int Count() const { return static_cast<int>(fItems.size()); }
  bool Empty() const { return fItems.empty(); }
  int32_t operator[](int aIndex) const { return fItems[CheckIndex(aIndex)]; }
  int32_t Get(int aIndex) const { return fItems[CheckIndex(aIndex)]; }
  void Put(int aIndex, int32_t aValue);
  int32_t First() const { return Get(0); }
  int32_t Last() const { return Get(Count() - 1); }

  int Add(int32_t aValue);
  void Insert(int aIndex, int32_t aValue);
  void Delete(int aIndex);
  void Clear();
  int IndexOf(int32_t aValue) const;
  bool Contains(int32_t aValue) const { return IndexOf(aValue) >= 0; }
  void Sort();
  void Reserve(int aCount) { fItems.reserve(static_cast<size_t>(aCount)); }
  // Removes the values aRemove answers true for in one pass; the others keep
  // their order. Allocates nothing.
  template <class Predicate>
  void RemoveIf(Predicate aRemove) {
    const auto kept = std::remove_if(fItems.begin(), fItems.end(), aRemove);
    if (kept == fItems.end()) return;
    fItems.erase(kept, fItems.end());
    Notify();
  }

  void Assign(const TIntegerList& aList);
  void Swap(int aIndex1, int aIndex2);
  void AddUnique(int32_t aValue);
  bool Matches(const TIntegerList& aList) const { return fItems == aList.fItems; }
  bool AllZero() const;

  // Native little-endian: an int32 count, then the values.
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;

  std::string ToCommaSeparated() const;
  void FromCommaSeparated(std::string_view aText);
  std::string ToLogString() const;

  bool Changed() const { return fChanged; }
  void ResetChanges() { fChanged = false; }

  const std::vector<int32_t>& Items() const { return fItems; }
  std::vector<int32_t>::const_iterator begin() const { return fItems.begin(); }
  std::vector<int32_t>::const_iterator end() const { return fItems.end(); }

protected:
  size_t CheckIndex(int aIndex) const;
  // Every change of a value passes through here.
  virtual void Notify() { fChanged = true; }
  std::vector<int32_t> fItems;

private:
  bool fChanged = false;
};

class TDynamicIntegerArray {
public:
  TDynamicIntegerArray(int aRows, int aColumns, int32_t aInitialValue);

  // Cells inside the grid are answered inline; the rest go through the
  // edge rules below.
  int32_t GetValue(int aRow, int aColumn) const {
    if (Inside(aRow, aColumn)) return fMatrix[static_cast<size_t>(aRow) * fColumns + aColumn];
    return GetOutside(aRow, aColumn);
  }
  void SetValue(int aRow, int aColumn, int32_t aValue) {
    if (Inside(aRow, aColumn))
      fMatrix[static_cast<size_t>(aRow) * fColumns + aColumn] = aValue;
    else
      SetOutside(aRow, aColumn, aValue);
  }

  int Rows() const { return fRows; }
  int Columns() const { return fColumns; }
  bool AllowOneBorderAroundActualArray() const { return fAllowOneBorderAroundActualArray; }
  void SetAllowOneBorderAroundActualArray(bool aValue) { fAllowOneBorderAroundActualArray = aValue; }
  bool AllowOutOfBoundingBox() const { return fAllowOutOfBoundingBox; }
  void SetAllowOutOfBoundingBox(bool aValue) { fAllowOutOfBoundingBox = aValue; }
  int32_t OutOfBoundingValue() const { return fOutOfBoundingValue; }
  void SetOutOfBoundingValue(int32_t aValue) { fOutOfBoundingValue = aValue; }

private:
  bool Inside(int aRow, int aColumn) const {
    return static_cast<unsigned>(aRow) < static_cast<unsigned>(fRows) &&
           static_cast<unsigned>(aColumn) < static_cast<unsigned>(fColumns);
  }
  int32_t GetOutside(int aRow, int aColumn) const;
  void SetOutside(int aRow, int aColumn, int32_t aValue);
  // 1: a tolerated outside cell, 0: inside; raises for any other outside cell.
  bool Tolerated(int aRow, int aColumn) const;
  std::vector<int32_t> fMatrix;
  int fRows;
  int fColumns;
  bool fAllowOneBorderAroundActualArray = false;
  bool fAllowOutOfBoundingBox = false;
  int32_t fOutOfBoundingValue = 0;
};

// The platform's integer parser: optional sign, decimal, or hexadecimal after
// "$", "0x" or "0X". Returns false for anything else or a value out of range.
bool TryStrToInt(std::string_view aText, int32_t& aValue);
bool TryStrToInt64(std::string_view aText, int64_t& aValue);
int32_t StrToIntDef(std::string_view aText, int32_t aDefault);

}  // namespace vf
