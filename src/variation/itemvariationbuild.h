// Filling an item variation store. An exporter either stores one row at a
// time (MergeVariation: font metrics, device deltas) or queues every item
// first (CollectVariation, then ProcessCollectedEntries: advance widths and
// the layout deltas), which lets the store order each item's regions so that
// the columns needing 16-bit deltas come first, group the items into
// subtables, join subtables where that saves bytes and finally move the
// int8 columns behind the wide ones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"

namespace vf {

// One queued item: the store regions it varies in, its delta per region in
// the same order, and the record that receives its outer and inner index.
class TItemVariationOptimizeEntry : public TObjectEx {
public:
  TIntegerList& RegionIndexes() { return fRegionIndexes; }
  const TIntegerList& RegionIndexes() const { return fRegionIndexes; }
  TDeltaSet& DeltaSet() { return fDeltaSet; }
  const TDeltaSet& DeltaSet() const { return fDeltaSet; }
  TVarValueRecord& ValueRecord() { return fValueRecord; }
  const TVarValueRecord& ValueRecord() const { return fValueRecord; }

  // Appends a region column with its delta.
  void AddDelta(int aRegionIndex, int32_t aDelta) {
    fRegionIndexes.Add(aRegionIndex);
    fDeltaSet.Add(aDelta);
  }

  // The store row that holds the item's deltas, once the queue is processed.
  const TDeltaSet* fConnectedDeltaSet = nullptr;

private:
  TIntegerList fRegionIndexes;
  TDeltaSet fDeltaSet;
  TVarValueRecord fValueRecord;
};

class TItemVariationOptimizeEntries : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TItemVariationOptimizeEntry& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TItemVariationOptimizeEntry& Add(std::unique_ptr<TItemVariationOptimizeEntry> aEntry);
  void Clear() { fItems.clear(); }

private:
  std::vector<std::unique_ptr<TItemVariationOptimizeEntry>> fItems;
};

}  // namespace vf
