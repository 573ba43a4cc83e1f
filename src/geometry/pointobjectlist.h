// TPointObjectList<T>: the ordered list of point objects under a contour, with
// the contour's curve kind and indexing that wraps around (the point before the
// first is the last). The list does not own its items; owners override Notify.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"

namespace vf {

enum class TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// TPointRefs<T>: the item pointers of a point list. A list whose items are one
// run of consecutive objects (a contour read from a file keeps its points in
// one block) holds only the run's start and length; any other list holds a
// vector of pointers. Reading is the same for both and never changes the
// form, so readers on other threads may read while no one writes. A change
// turns a run into a vector first, with the same pointers: an item keeps its
// address either way.
template <class T>
class TPointRefs {
public:
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;
    const_iterator() = default;
    const_iterator(const TPointRefs* aRefs, difference_type aIndex) : fRefs(aRefs), fIndex(aIndex) {}
    T* operator*() const { return (*fRefs)[static_cast<size_t>(fIndex)]; }
    T* operator[](difference_type aOffset) const { return (*fRefs)[static_cast<size_t>(fIndex + aOffset)]; }
    const_iterator& operator++() { ++fIndex; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++fIndex; return old; }
    const_iterator& operator--() { --fIndex; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --fIndex; return old; }
    const_iterator& operator+=(difference_type aOffset) { fIndex += aOffset; return *this; }
    const_iterator& operator-=(difference_type aOffset) { fIndex -= aOffset; return *this; }
    friend const_iterator operator+(const_iterator aIt, difference_type aOffset) { return aIt += aOffset; }
    friend const_iterator operator+(difference_type aOffset, const_iterator aIt) { return aIt += aOffset; }
    friend const_iterator operator-(const_iterator aIt, difference_type aOffset) { return aIt -= aOffset; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.fIndex - b.fIndex; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.fIndex == b.fIndex; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.fIndex <=> b.fIndex; }

  private:
    const TPointRefs* fRefs = nullptr;
    difference_type fIndex = 0;
  };
  using iterator = const_iterator;

  TPointRefs() { fList = nullptr; }
  TPointRefs(const TPointRefs&) = delete;
  TPointRefs& operator=(const TPointRefs&) = delete;
  ~TPointRefs() { FreeList(); }

  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  size_t capacity() const { return IsRun() ? fSize : fCapacity; }
  T* operator[](size_t aIndex) const { return IsRun() ? fRun + aIndex : fList[aIndex]; }
  T* at(size_t aIndex) const {
    if (aIndex >= size()) throw std::out_of_range("TPointRefs::at");
    return (*this)[aIndex];
  }
  T* front() const { return (*this)[0]; }
  T* back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }
  // Whether the items are held as one run.
  bool IsRun() const { return fCapacity == kRun; }

  // The list becomes the aCount objects from aFirst on.
  void AssignRun(T* aFirst, size_t aCount) {
    FreeList();
    if (aCount == 0) return;
    if (aCount >= kRun) throw std::length_error("TPointRefs: too many items");
    fRun = aFirst;
    fSize = static_cast<uint32_t>(aCount);
    fCapacity = kRun;
  }
  // The pointers to change in place, size() of them (a run becomes a list).
  T** MutableData() {
    Materialize();
    return fList;
  }
  void push_back(T* aItem) {
    Materialize();
    if (fSize == fCapacity) Grow(std::max<size_t>(4, size_t(fCapacity) * 2));
    fList[fSize++] = aItem;
  }
  void insert(const_iterator aPos, T* aItem) { InsertAt(static_cast<size_t>(aPos - begin()), &aItem, 1); }
  void insert(const_iterator aPos, const_iterator aFirst, const_iterator aLast) {
    const std::vector<T*> items(aFirst, aLast);
    InsertAt(static_cast<size_t>(aPos - begin()), items.data(), items.size());
  }
  void erase(const_iterator aPos) {
    const size_t at = static_cast<size_t>(aPos - begin());
    Materialize();
    std::copy(fList + at + 1, fList + fSize, fList + at);
    --fSize;
  }
  void reserve(size_t aCount) {
    Materialize();
    if (aCount > fCapacity) Grow(aCount);
  }
  void shrink_to_fit() {
    if (IsRun() || fCapacity == fSize) return;
    if (fSize == 0) {
      FreeList();
      return;
    }
    Grow(fSize);
  }
  void clear() {
    if (IsRun()) {
      fList = nullptr;
      fCapacity = 0;
    }
    fSize = 0;
  }

private:
  static constexpr uint32_t kRun = UINT32_MAX;
  void FreeList() {
    if (!IsRun()) delete[] fList;
    fList = nullptr;
    fSize = 0;
    fCapacity = 0;
  }
  // Room for exactly aCapacity pointers (at least size()), the items kept.
  void Grow(size_t aCapacity) {
    if (aCapacity >= kRun) throw std::length_error("TPointRefs: too many items");
    T** list = new T*[aCapacity];
    std::copy(fList, fList + fSize, list);
    delete[] fList;
    fList = list;
    fCapacity = static_cast<uint32_t>(aCapacity);
  }
  void Materialize() {
    if (!IsRun()) return;
    T** list = new T*[fSize];
    for (uint32_t i = 0; i < fSize; ++i) list[i] = fRun + i;
    fList = list;
    fCapacity = fSize;
  }
  void InsertAt(size_t aAt, T* const* aItems, size_t aCount) {
    if (aCount == 0) return;
    Materialize();
    if (fSize + aCount > fCapacity) Grow(std::max<size_t>(fSize + aCount, size_t(fCapacity) * 2));
    std::copy_backward(fList + aAt, fList + fSize, fList + fSize + aCount);
    std::copy(aItems, aItems + aCount, fList + aAt);
    fSize += static_cast<uint32_t>(aCount);
  }

  // A run's first item, or the list of fCapacity pointers.
  union {
    T** fList;
    T* fRun;
  };
  uint32_t fSize = 0;
  uint32_t fCapacity = 0;
};

template <class T>
class TPointObjectList {
public:
  explicit TPointObjectList(TBezierCurve aBezierCurve) : fBezierCurve(aBezierCurve) {}
  TPointObjectList(const TPointObjectList&) = delete;
  TPointObjectList& operator=(const TPointObjectList&) = delete;
  virtual ~TPointObjectList() = default;

  TBezierCurve BezierCurve() const { return fBezierCurve; }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  T* operator[](int32_t aIndex) const { return fItems[CheckedIndex(aIndex)]; }
  T* Items(int32_t aIndex) const { return fItems[CheckedIndex(aIndex)]; }

  int32_t Add(T* aItem) {
    fItems.push_back(aItem);
    Notify(aItem, TListNotification::lnAdded);
    return Count() - 1;
  }
  void Insert(int32_t aIndex, T* aItem) {
    if (aIndex < 0 || aIndex > Count()) RaiseRange();
    fItems.insert(fItems.begin() + aIndex, aItem);
    Notify(aItem, TListNotification::lnAdded);
  }
  void Delete(int32_t aIndex) {
    T* item = fItems[CheckedIndex(aIndex)];
    fItems.erase(fItems.begin() + aIndex);
    Notify(item, TListNotification::lnDeleted);
  }
  // Removes the item without the deletion notification; the caller takes it.
  T* Extract(int32_t aIndex) {
    T* item = fItems[CheckedIndex(aIndex)];
    fItems.erase(fItems.begin() + aIndex);
    Notify(item, TListNotification::lnExtracted);
    return item;
  }
  void Move(int32_t aCurIndex, int32_t aNewIndex) {
    T* item = fItems[CheckedIndex(aCurIndex)];
    CheckedIndex(aNewIndex);
    fItems.erase(fItems.begin() + aCurIndex);
    fItems.insert(fItems.begin() + aNewIndex, item);
  }
  void Reverse() {
    T** items = fItems.MutableData();
    std::reverse(items, items + fItems.size());
  }
  int32_t IndexOf(const T* aItem) const {
    const auto it = std::find(fItems.begin(), fItems.end(), aItem);
    return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
  }
  void Clear() {
    while (!fItems.empty()) Delete(Count() - 1);
  }

  // Any integer mapped onto 0..Count-1 by wrapping; an empty list raises.
  int32_t RealIndex(int64_t aIndex) const {
    if (fItems.empty()) throw EListError("Division by zero");
    const int64_t n = Count();
    // An index within the list, or within one turn past its end (as a walk
    // over the segments asks for), is found without dividing.
    if (aIndex >= 0 && aIndex < n) return static_cast<int32_t>(aIndex);
    if (aIndex >= n && aIndex < 2 * n) return static_cast<int32_t>(aIndex - n);
    return static_cast<int32_t>((n + aIndex % n) % n);
  }
  T* RealPoint(int64_t aIndex) const { return fItems[RealIndex(aIndex)]; }
  int32_t PreviousIndex(int64_t aIndex) const { return RealIndex(aIndex - 1); }
  int32_t NextIndex(int64_t aIndex) const { return RealIndex(aIndex + 1); }
  bool ValidIndex(int64_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }

  // Rotates so that the item at aIndex becomes the first, keeping the cyclic order.
  void SetFirstPoint(int64_t aIndex) {
    if (fItems.empty() || aIndex <= 0) return;
    T** items = fItems.MutableData();
    std::rotate(items, items + (aIndex % Count()), items + fItems.size());
  }

protected:
  virtual void Notify(T*, TListNotification) {}
  TBezierCurve fBezierCurve;
  TPointRefs<T> fItems;

private:
  int32_t CheckedIndex(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) RaiseRange();
    return aIndex;
  }
  [[noreturn]] static void RaiseRange() { throw EArgumentOutOfRangeException("Argument out of range"); }
};

}  // namespace vf
