// TPointObjectList<T>: the ordered list of point objects under a contour, with
// the contour's curve kind and indexing that wraps around (the point before the
// first is the last). The list does not own its items; owners override Notify.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"

namespace vf {

enum class TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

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
  void Reverse() { std::reverse(fItems.begin(), fItems.end()); }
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
    std::rotate(fItems.begin(), fItems.begin() + (aIndex % Count()), fItems.end());
  }

protected:
  virtual void Notify(T*, TListNotification) {}
  TBezierCurve fBezierCurve;
  std::vector<T*> fItems;

private:
  int32_t CheckedIndex(int32_t aIndex) const {
    if (aIndex < 0 || aIndex >= Count()) RaiseRange();
    return aIndex;
  }
  [[noreturn]] static void RaiseRange() { throw EArgumentOutOfRangeException("Argument out of range"); }
};

}  // namespace vf
