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

  size_t size() const { return fRun ? fRunCount : fList.size(); }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return fRun ? fRunCount : fList.capacity(); }
  T* operator[](size_t aIndex) const { return fRun ? fRun + aIndex : fList[aIndex]; }
  T* at(size_t aIndex) const {
    if (aIndex >= size()) throw std::out_of_range("TPointRefs::at");
    return (*this)[aIndex];
  }
  T* front() const { return (*this)[0]; }
  T* back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }
  // Whether the items are held as one run.
  bool IsRun() const { return fRun != nullptr; }

  // The list becomes the aCount objects from aFirst on.
  void AssignRun(T* aFirst, size_t aCount) {
    fList = {};
    fRun = aCount > 0 ? aFirst : nullptr;
    fRunCount = aCount > 0 ? aCount : 0;
  }
  // The pointers as a vector to change in place (a run becomes one).
  std::vector<T*>& Mutable() {
    if (fRun) {
      std::vector<T*> list;
      list.reserve(fRunCount);
      for (size_t i = 0; i < fRunCount; ++i) list.push_back(fRun + i);
      fList = std::move(list);
      fRun = nullptr;
      fRunCount = 0;
    }
    return fList;
  }
  void push_back(T* aItem) { Mutable().push_back(aItem); }
  void insert(const_iterator aPos, T* aItem) {
    const std::ptrdiff_t at = aPos - begin();
    std::vector<T*>& list = Mutable();
    list.insert(list.begin() + at, aItem);
  }
  void insert(const_iterator aPos, const_iterator aFirst, const_iterator aLast) {
    const std::ptrdiff_t at = aPos - begin();
    std::vector<T*> items(aFirst, aLast);
    std::vector<T*>& list = Mutable();
    list.insert(list.begin() + at, items.begin(), items.end());
  }
  void erase(const_iterator aPos) {
    const std::ptrdiff_t at = aPos - begin();
    std::vector<T*>& list = Mutable();
    list.erase(list.begin() + at);
  }
  void reserve(size_t aCount) { Mutable().reserve(aCount); }
  void shrink_to_fit() {
    if (!fRun) fList.shrink_to_fit();
  }
  void clear() {
    fRun = nullptr;
    fRunCount = 0;
    fList.clear();
  }

private:
  std::vector<T*> fList;
  T* fRun = nullptr;
  size_t fRunCount = 0;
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
    std::vector<T*>& items = fItems.Mutable();
    std::reverse(items.begin(), items.end());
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
    return static_cast<int32_t>((n + aIndex % n) % n);
  }
  T* RealPoint(int64_t aIndex) const { return fItems[RealIndex(aIndex)]; }
  int32_t PreviousIndex(int64_t aIndex) const { return RealIndex(aIndex - 1); }
  int32_t NextIndex(int64_t aIndex) const { return RealIndex(aIndex + 1); }
  bool ValidIndex(int64_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }

  // Rotates so that the item at aIndex becomes the first, keeping the cyclic order.
  void SetFirstPoint(int64_t aIndex) {
    if (fItems.empty() || aIndex <= 0) return;
    std::vector<T*>& items = fItems.Mutable();
    std::rotate(items.begin(), items.begin() + (aIndex % Count()), items.end());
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
