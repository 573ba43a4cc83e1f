// TGapBuffer<T>: a sequence in one array with a movable gap, for lists that
// are edited while a cursor walks over them. Inserting and erasing at the
// gap cost constant time; moving the gap costs the distance it moves. A pass
// that edits at a cursor moving one way (a shaping lookup walking its glyph
// records) therefore costs time linear in the list, where a vector would move
// the whole tail at each edit. Indexing stays constant time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vf {

template <class T>
class TGapBuffer {
public:
  template <class TBuffer, class TValue>
  class TIterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = TValue*;
    using reference = TValue&;

    TIterator() = default;
    TIterator(TBuffer* aBuffer, size_t aIndex) : fBuffer(aBuffer), fIndex(aIndex) {}
    reference operator*() const { return (*fBuffer)[fIndex]; }
    pointer operator->() const { return &(*fBuffer)[fIndex]; }
    reference operator[](difference_type aOffset) const { return (*fBuffer)[fIndex + aOffset]; }
    TIterator& operator++() {
      ++fIndex;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++fIndex;
      return before;
    }
    TIterator& operator--() {
      --fIndex;
      return *this;
    }
    TIterator operator--(int) {
      TIterator before = *this;
      --fIndex;
      return before;
    }
    TIterator& operator+=(difference_type aOffset) {
      fIndex += aOffset;
      return *this;
    }
    TIterator& operator-=(difference_type aOffset) {
      fIndex -= aOffset;
      return *this;
    }
    TIterator operator+(difference_type aOffset) const { return {fBuffer, fIndex + aOffset}; }
    TIterator operator-(difference_type aOffset) const { return {fBuffer, fIndex - aOffset}; }
    friend TIterator operator+(difference_type aOffset, const TIterator& aIt) { return aIt + aOffset; }
    difference_type operator-(const TIterator& aOther) const {
      return static_cast<difference_type>(fIndex) - static_cast<difference_type>(aOther.fIndex);
    }
    bool operator==(const TIterator& aOther) const { return fIndex == aOther.fIndex; }
    auto operator<=>(const TIterator& aOther) const { return fIndex <=> aOther.fIndex; }
    size_t Index() const { return fIndex; }

  private:
    TBuffer* fBuffer = nullptr;
    size_t fIndex = 0;
  };
  using iterator = TIterator<TGapBuffer, T>;
  using const_iterator = TIterator<const TGapBuffer, const T>;

  size_t size() const { return fItems.size() - (fGapEnd - fGapBegin); }
  bool empty() const { return size() == 0; }

  T& operator[](size_t aIndex) { return fItems[Physical(aIndex)]; }
  const T& operator[](size_t aIndex) const { return fItems[Physical(aIndex)]; }
  T& at(size_t aIndex) {
    if (aIndex >= size()) throw std::out_of_range("TGapBuffer: index out of range");
    return (*this)[aIndex];
  }
  const T& at(size_t aIndex) const {
    if (aIndex >= size()) throw std::out_of_range("TGapBuffer: index out of range");
    return (*this)[aIndex];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size() - 1]; }
  const T& back() const { return (*this)[size() - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void clear() {
    fItems.clear();
    fGapBegin = fGapEnd = 0;
  }

  void push_back(T aValue) { insert(size(), std::move(aValue)); }
  // Room for aCount items in all, so that filling it up to that does not
  // grow it step by step.
  void reserve(size_t aCount) {
    if (fItems.size() < aCount) Grow(aCount - fItems.size());
  }

  // The first index from aFrom on whose item satisfies aTest(item) (or
  // aTest(item, index) for FindIndexedFrom); size() for none. Walks the
  // array in place, part by part around the gap.
  template <class TTest>
  size_t FindFrom(size_t aFrom, TTest aTest) const {
    return FindIndexedFrom(aFrom, [&aTest](const T& aItem, size_t) { return aTest(aItem); });
  }
  template <class TTest>
  size_t FindIndexedFrom(size_t aFrom, TTest aTest) const {
    const T* items = fItems.data();
    size_t i = aFrom;
    for (; i < fGapBegin; ++i)
      if (aTest(items[i], i)) return i;
    const size_t n = size();
    const T* after = items + (fGapEnd - fGapBegin);
    for (; i < n; ++i)
      if (aTest(after[i], i)) return i;
    return n;
  }
  // The last index at or below aFrom (below size()) whose item satisfies
  // aTest(item) (or aTest(item, index)); -1 for none.
  template <class TTest>
  std::ptrdiff_t FindBackFrom(size_t aFrom, TTest aTest) const {
    return FindIndexedBackFrom(aFrom, [&aTest](const T& aItem, size_t) { return aTest(aItem); });
  }
  template <class TTest>
  std::ptrdiff_t FindIndexedBackFrom(size_t aFrom, TTest aTest) const {
    const T* items = fItems.data();
    const T* after = items + (fGapEnd - fGapBegin);
    auto i = static_cast<std::ptrdiff_t>(aFrom);
    const auto gap = static_cast<std::ptrdiff_t>(fGapBegin);
    for (; i >= gap; --i)
      if (aTest(after[i], static_cast<size_t>(i))) return i;
    for (; i >= 0; --i)
      if (aTest(items[i], static_cast<size_t>(i))) return i;
    return -1;
  }

  // aValue before the item at aIndex (at the end for size()).
  void insert(size_t aIndex, T aValue) {
    if (aIndex != fGapBegin) MoveGap(aIndex);
    if (fGapBegin == fGapEnd) Grow(1);
    fItems[fGapBegin++] = std::move(aValue);
  }

  // The values of [aFirst, aLast) moved in before the item at aIndex.
  template <class TInput>
  void insert_moved(size_t aIndex, TInput aFirst, TInput aLast) {
    const auto count = static_cast<size_t>(std::distance(aFirst, aLast));
    MoveGap(aIndex);
    if (fGapEnd - fGapBegin < count) Grow(count);
    for (; aFirst != aLast; ++aFirst) fItems[fGapBegin++] = std::move(*aFirst);
  }

  void erase(size_t aIndex) { erase(aIndex, aIndex + 1); }
  // The items [aFirst, aLast).
  void erase(size_t aFirst, size_t aLast) {
    if (aLast <= aFirst) return;
    MoveGap(aFirst);
    for (size_t i = fGapEnd; i < fGapEnd + (aLast - aFirst); ++i) fItems[i] = T();
    fGapEnd += aLast - aFirst;
  }

private:
  size_t Physical(size_t aIndex) const { return aIndex < fGapBegin ? aIndex : aIndex + (fGapEnd - fGapBegin); }

  // The gap to logical position aIndex (clamped to the size).
  void MoveGap(size_t aIndex) {
    aIndex = std::min(aIndex, size());
    if (aIndex < fGapBegin) {
      const size_t n = fGapBegin - aIndex;
      std::move_backward(fItems.begin() + static_cast<std::ptrdiff_t>(aIndex),
                         fItems.begin() + static_cast<std::ptrdiff_t>(fGapBegin),
                         fItems.begin() + static_cast<std::ptrdiff_t>(fGapEnd));
      fGapBegin -= n;
      fGapEnd -= n;
    } else if (aIndex > fGapBegin) {
      const size_t n = aIndex - fGapBegin;
      std::move(fItems.begin() + static_cast<std::ptrdiff_t>(fGapEnd),
                fItems.begin() + static_cast<std::ptrdiff_t>(fGapEnd + n),
                fItems.begin() + static_cast<std::ptrdiff_t>(fGapBegin));
      fGapBegin += n;
      fGapEnd += n;
    }
  }

  // Room for at least aCount more items in the gap.
  void Grow(size_t aCount) {
    const size_t tail = fItems.size() - fGapEnd;
    const size_t gap = std::max({aCount, fItems.size(), size_t{8}});
    fItems.resize(fItems.size() + gap);
    std::move_backward(fItems.end() - static_cast<std::ptrdiff_t>(gap + tail),
                       fItems.end() - static_cast<std::ptrdiff_t>(gap), fItems.end());
    fGapEnd += gap;
  }

  std::vector<T> fItems;
  size_t fGapBegin = 0;
  size_t fGapEnd = 0;
};

}  // namespace vf
