#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/flathashindex.h"

namespace vf {
namespace {

// Every item under its key, the rest not; keys that share a first slot,
// removed entries and growth included.
TEST(FlatHashIndex, FindsEveryItemOfAKeyThroughRemovalsAndGrowth) {
  constexpr int cItems = 5000;
  std::vector<int> items(cItems);
  TFlatHashIndex<int> index;
  auto key = [](int i) { return static_cast<uint64_t>(i % 700); };  // several items per key
  for (int i = 0; i < cItems; ++i) index.Add(key(i), &items[static_cast<size_t>(i)]);
  for (int i = 0; i < cItems; i += 3) index.Remove(key(i), &items[static_cast<size_t>(i)]);
  for (int i = 0; i < 2000; ++i) index.Add(100000 + static_cast<uint64_t>(i), &items[0]);  // grows past the removals
  EXPECT_EQ(index.Count(), static_cast<size_t>(cItems - (cItems + 2) / 3 + 2000));
  for (int i = 0; i < cItems; ++i) {
    const int* item = &items[static_cast<size_t>(i)];
    const int* found = index.Find(key(i), [&](const int* aItem) { return aItem == item; });
    EXPECT_EQ(found, i % 3 == 0 ? nullptr : item) << i;
  }
  int visited = 0;
  index.Find(key(1), [&](const int*) { return ++visited, false; });
  EXPECT_EQ(visited, 6);  // 1, 701, 2101, 2801, 4201, 4901: 1401 and 3501 are removed
  EXPECT_EQ(index.Find(99999, [](const int*) { return true; }), nullptr);
  index.Clear();
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.Find(key(1), [](const int*) { return true; }), nullptr);
  index.Add(key(1), &items[1]);
  EXPECT_EQ(index.Find(key(1), [](const int*) { return true; }), &items[1]);
}

struct TKeyedItem {
  uint64_t fKey = 0;
};
struct TKeyOfItem {
  uint64_t operator()(const TKeyedItem& aItem) const { return aItem.fKey; }
};

// Slots of the items alone: the keys come from the items, through growth
// and removals, and items of other keys in a slot chain are never visited.
TEST(FlatHashIndex, ItemsThatKnowTheirKeysAreFoundWithoutStoredKeys) {
  constexpr int cItems = 5000;
  std::vector<TKeyedItem> items(cItems);
  for (int i = 0; i < cItems; ++i) items[static_cast<size_t>(i)].fKey = static_cast<uint64_t>(i % 700);
  TFlatHashIndex<TKeyedItem, TKeyOfItem> index;
  for (TKeyedItem& item : items) index.Add(item.fKey, &item);
  for (int i = 0; i < cItems; i += 3) index.Remove(items[static_cast<size_t>(i)].fKey, &items[static_cast<size_t>(i)]);
  EXPECT_EQ(index.Count(), static_cast<size_t>(cItems - (cItems + 2) / 3));
  for (int i = 0; i < cItems; ++i) {
    const TKeyedItem* item = &items[static_cast<size_t>(i)];
    EXPECT_EQ(index.Find(item->fKey, [&](const TKeyedItem* aItem) { return aItem == item; }),
              i % 3 == 0 ? nullptr : item)
        << i;
  }
  int visited = 0;
  index.Find(1, [&](const TKeyedItem* aItem) {
    EXPECT_EQ(aItem->fKey, 1u);
    ++visited;
    return false;
  });
  EXPECT_EQ(visited, 6);
  EXPECT_EQ(index.Find(99999, [](const TKeyedItem*) { return true; }), nullptr);
}

}  // namespace
}  // namespace vf
