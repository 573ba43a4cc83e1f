// TFlatHashIndex<T>: objects found by a 64-bit key (a hash the caller
// makes), several per key, in one array of (key, pointer) slots with open
// addressing and linear probing, kept at most half full. The key is all the
// index keeps: callers check each candidate against what they look for. A
// removed entry leaves a mark that look-ups step over. Nothing is allocated
// per entry, so filling it with hundreds of thousands costs a few growths.
// One bit per slot tells whether any key has that slot as its first choice:
// looking up a key that is not there mostly reads that small bit array
// instead of the large slot array, and starts fetching the slot an add of
// the key would take.
//
// With a KeyOf (a function object answering an item's key), the slots hold
// the pointers alone and the keys are computed from the items where needed:
// half the memory, for an index of items that know their key cheaply.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vf {

template <class T, class KeyOf = void>
class TFlatHashIndex {
public:
  size_t Count() const { return fCount; }

  void Clear() {
    if (fCount == 0 && fRemoved == 0) return;
    std::fill(fSlots.begin(), fSlots.end(), TSlot{});
    std::fill(fHomes.begin(), fHomes.end(), uint64_t{0});
    fCount = fRemoved = 0;
  }
  // Room for aCount entries without growing.
  void Reserve(size_t aCount) {
    if ((aCount + fRemoved) * 2 > fSlots.size()) Grow(aCount);
  }
  void Add(uint64_t aKey, T* aItem) {
    if ((fCount + fRemoved + 1) * 2 > fSlots.size()) Grow(fCount + 1);
    Place(aKey, aItem);
    ++fCount;
  }
  void Remove(uint64_t aKey, const T* aItem) {
    if (fCount == 0) return;
    for (size_t i = Home(aKey);; i = (i + 1) & fMask) {
      TSlot& slot = fSlots[i];
      if (!slot.fItem) return;
      if (slot.fItem == aItem && KeyAt(slot) == aKey) {
        slot.fItem = RemovedMark();
        --fCount;
        ++fRemoved;
        return;
      }
    }
  }
  // Calls aVisit with every item added under aKey until it answers true;
  // answers that item, or nil.
  template <class Visit>
  T* Find(uint64_t aKey, Visit aVisit) const {
    if (fCount == 0) return nullptr;
    const size_t home = Home(aKey);
    if (!((fHomes[home >> 6] >> (home & 63)) & 1)) {
      // An add of the key usually follows: its slot is fetched meanwhile.
      __builtin_prefetch(&fSlots[home], 1);
      return nullptr;
    }
    for (size_t i = home;; i = (i + 1) & fMask) {
      const TSlot& slot = fSlots[i];
      if (!slot.fItem) return nullptr;
      if (slot.fItem != RemovedMark() && KeyAt(slot) == aKey && aVisit(slot.fItem)) return slot.fItem;
    }
  }

private:
  static constexpr bool kStoresKeys = std::is_void_v<KeyOf>;
  struct TKeyedSlot {
    uint64_t fKey = 0;
    T* fItem = nullptr;  // nil: never used
  };
  struct TItemSlot {
    T* fItem = nullptr;  // nil: never used
  };
  using TSlot = std::conditional_t<kStoresKeys, TKeyedSlot, TItemSlot>;
  // The key of a used slot.
  static uint64_t KeyAt(const TSlot& aSlot) {
    if constexpr (kStoresKeys) return aSlot.fKey;
    else return KeyOf()(*aSlot.fItem);
  }
  static TSlot MakeSlot([[maybe_unused]] uint64_t aKey, T* aItem) {
    if constexpr (kStoresKeys) return TSlot{aKey, aItem};
    else return TSlot{aItem};
  }
  static T* RemovedMark() {
    static char mark;
    return reinterpret_cast<T*>(&mark);
  }
  size_t Home(uint64_t aKey) const { return static_cast<size_t>((aKey * 0x9E3779B97F4A7C15ull) >> fShift) & fMask; }
  void Place(uint64_t aKey, T* aItem) {
    size_t i = Home(aKey);
    fHomes[i >> 6] |= uint64_t{1} << (i & 63);
    while (fSlots[i].fItem) i = (i + 1) & fMask;
    fSlots[i] = MakeSlot(aKey, aItem);
  }
  // Rebuilt for aCount entries at a quarter full.
  void Grow(size_t aCount) {
    size_t size = 64;  // one word of the bit array at least
    while (size < aCount * 4) size *= 2;
    std::vector<TSlot> old = std::move(fSlots);
    fSlots.assign(size, TSlot{});
    fHomes.assign(size / 64, 0);
    fMask = size - 1;
    fShift = 64 - static_cast<unsigned>(std::countr_zero(size));
    fRemoved = 0;
    for (const TSlot& slot : old)
      if (slot.fItem && slot.fItem != RemovedMark()) Place(KeyAt(slot), slot.fItem);
  }

  std::vector<TSlot> fSlots;
  std::vector<uint64_t> fHomes;  // per slot, whether it is some key's first choice
  size_t fMask = 0;
  unsigned fShift = 63;
  size_t fCount = 0, fRemoved = 0;
};

}  // namespace vf
