// TLazyPart<T>: an owned part of an object, made when it is first needed.
// Most glyphs of a large font never have colour layers, a tag or an SVG
// document; their parts stay unmade and cost one pointer each.
//
// Get answers the part or nullptr and never makes it. Need makes the part
// (through aMake) when there is none. Need may run on several threads at
// once (the overview paints glyphs on pool threads while nothing writes
// them): the first part published wins, a part made meanwhile by another
// thread is freed unused, so every caller sees the same part.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vf {

// The lock a part that must be made exactly once (a pending outline's
// elements, a glyph's layer list) is made under: one of 64, picked by the
// owner's address, so that threads making parts of different owners seldom
// wait. Nothing holds one of a family's locks while it takes another of the
// same family; a part made while one may be held (an element list's contour
// and component lists, asked for while a pending outline is built) takes its
// lock from a family of its own, named by TFamily.
template <class TFamily>
std::mutex& FamilyAddressLock(const void* aOwner) {
  static std::array<std::mutex, 64> locks;
  return locks[(reinterpret_cast<uintptr_t>(aOwner) >> 6) % locks.size()];
}

inline std::mutex& AddressLock(const void* aOwner) { return FamilyAddressLock<void>(aOwner); }

template <class T>
class TLazyPart {
public:
  TLazyPart() = default;
  TLazyPart(const TLazyPart&) = delete;
  TLazyPart& operator=(const TLazyPart&) = delete;
  ~TLazyPart() { delete fPart.load(std::memory_order_acquire); }

  T* Get() const { return fPart.load(std::memory_order_acquire); }

  template <class F>
  T& Need(F&& aMake) const {
    T* part = Get();
    if (part) return *part;
    std::unique_ptr<T> made = aMake();
    if (fPart.compare_exchange_strong(part, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return *made.release();
    return *part;
  }

private:
  mutable std::atomic<T*> fPart{nullptr};
};

// TLazyTexts<N>: N texts (metrics expressions and the like) that are all
// empty in most objects; they take one pointer until one of them is set.
// Reading never allocates, so readers on other threads see empty texts.
template <size_t N>
class TLazyTexts {
public:
  using TTexts = std::array<std::string, N>;
  TLazyTexts() = default;
  TLazyTexts(const TLazyTexts& aOther) { Assign(aOther.All()); }
  TLazyTexts& operator=(const TLazyTexts& aOther) {
    if (this != &aOther) Assign(aOther.All());
    return *this;
  }
  TLazyTexts& operator=(const TTexts& aTexts) {
    Assign(aTexts);
    return *this;
  }

  const std::string& operator[](size_t aIndex) const { return All()[aIndex]; }
  const TTexts& All() const { return fTexts ? *fTexts : Empty(); }
  typename TTexts::const_iterator begin() const { return All().begin(); }
  typename TTexts::const_iterator end() const { return All().end(); }

  void Set(size_t aIndex, std::string aText) {
    if (!fTexts) {
      if (aText.empty()) return;
      fTexts = std::make_unique<TTexts>();
    }
    (*fTexts)[aIndex] = std::move(aText);
  }
  void Clear() { fTexts.reset(); }

private:
  static const TTexts& Empty() {
    static const TTexts empty;
    return empty;
  }
  void Assign(const TTexts& aTexts) {
    if (std::all_of(aTexts.begin(), aTexts.end(), [](const std::string& t) { return t.empty(); })) {
      fTexts.reset();
      return;
    }
    if (!fTexts) fTexts = std::make_unique<TTexts>();
    if (&aTexts != fTexts.get()) *fTexts = aTexts;
  }

  std::unique_ptr<TTexts> fTexts;
};

}  // namespace vf
