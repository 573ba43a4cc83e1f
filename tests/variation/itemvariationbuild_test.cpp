/*
 * Builds item variation stores from queued deltas and checks that the deltas survive the packing.
 * A test hands the fixture (region, delta) pairs, runs ProcessCollectedEntries, and then uses the
 * record it got for an item to find that item's row. The indexes in a record mean something after
 * processing, not before, so tests hold references to records and read them late. Other tests
 * drive the subtable operations beneath this, Optimize and Merge, and the direct routes
 * MergeVariation and StoreRoundedDeltas, which need no processing step. Several tests save the
 * store, load it into a second one and look rows up there with the first store's records.
 */
#include "variation/itemvariationbuild.h"

#include <gtest/gtest.h>

#include <random>

#include "fontdata/fontdatatypes.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;
using TPairs = std::vector<std::pair<int, int32_t>>;  // region, delta

// A store over one axis with aCount distinct regions.
struct TStoreFixture {
  // Region i ends up with index i because each peak differs: a count of 3 gives peaks 1/3, 2/3 and
  // 1. A count of 0 leaves the region list empty, which suits a store that is about to be loaded
  // from a stream.
  explicit TStoreFixture(int aCount) {
    TVariationAxis& axis = fAxes.AddVariationAxis();
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    for (int i = 0; i < aCount; ++i) {
      // The division must be in floating point. Integer division would give a peak of 0 for each
      // region but the last, and the regions would no longer be distinct.
      const double peak = (i + 1) / double(aCount);
      fStore.ForceRegion(TVariationRegion({0}, {peak}, {1}));
    }
  }

  // The reference has to stay valid while further items are queued and processed, since tests read
  // the indexes through it afterwards.
  TVarValueRecord& Collect(const TPairs& aPairs) {
    auto entry = std::make_unique<TItemVariationOptimizeEntry>();
    for (const auto& [region, delta] : aPairs) entry->AddDelta(region, delta);
    return fStore.CollectVariation(std::move(entry)).ValueRecord();
  }

  TBytes Saved() const {
    TMemoryStream s;
    fStore.SaveToStream(s, fAxes);
    return s.Bytes();
  }

  // The delta of every region in the row an entry's record names.
  TPairs Row(const TVarValueRecord& aRecord) const {
    // The outer index picks the subtable and the inner index the row within it. A record still at
    // 0xFFFF names no row and must not be passed here.
    const TItemVariationDataSubtable& s = fStore.fItemVariationDataSubtables[aRecord.deltaSetOuterIndex];
    const TDeltaSet& row = s.DeltaSets[aRecord.deltaSetInnerIndex];
    TPairs pairs;
    for (int c = 0; c < s.RegionIndexes.Count(); ++c)
      if (row[c] != 0) pairs.emplace_back(s.RegionIndexes[c], row[c]);
    // Columns may have been reordered by width, so the pairs are sorted by region to make the
    // result independent of column order.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }

  TVariationAxes fAxes;
  TItemVariationStore fStore;
};

// Brings expected pairs into the form Row returns: zero deltas dropped, the rest sorted by region.
// {{2, 5}, {0, -3}} becomes {{0, -3}, {2, 5}}.
TPairs NonZeroSorted(TPairs aPairs) {
  std::erase_if(aPairs, [](const auto& p) { return p.second == 0; });
  std::sort(aPairs.begin(), aPairs.end());
  return aPairs;
}

TEST(ItemVariationBuild, EqualItemsShareOneRow) {
  TStoreFixture f(3);
  // The first two items hold the same deltas in opposite order, so sharing a row shows that the
  // order of AddDelta calls does not matter.
  const TVarValueRecord& a = f.Collect({{2, 5}, {0, -3}});
  const TVarValueRecord& b = f.Collect({{0, -3}, {2, 5}});
  const TVarValueRecord& c = f.Collect({{0, 4}});
  f.fStore.ProcessCollectedEntries();
  EXPECT_TRUE(a.EqualIndexes(b));
  EXPECT_FALSE(a.EqualIndexes(c));
  EXPECT_EQ(f.Row(a), NonZeroSorted({{0, -3}, {2, 5}}));
  EXPECT_EQ(f.Row(c), NonZeroSorted({{0, 4}}));
}

TEST(ItemVariationBuild, ItemsWithoutDeltasGetARealRow) {
  TStoreFixture f(1);
  const TVarValueRecord& a = f.Collect({});
  const TVarValueRecord& b = f.Collect({});
  f.fStore.ProcessCollectedEntries();
  // Two items without deltas still produce one subtable with one row, and both records name it as
  // (0, 0).
  ASSERT_EQ(f.fStore.fItemVariationDataSubtables.Count(), 1);
  EXPECT_EQ(f.fStore.fItemVariationDataSubtables[0].DeltaSets.Count(), 1);
  EXPECT_EQ(a.deltaSetOuterIndex, 0);
  EXPECT_EQ(a.deltaSetInnerIndex, 0);
  EXPECT_TRUE(a.EqualIndexes(b));

  // Joined to another subtable, the empty row gets 0 in every column.
  TStoreFixture g(2);
  const TVarValueRecord& none = g.Collect({});
  const TVarValueRecord& some = g.Collect({{0, 3}, {1, 4}});
  g.fStore.ProcessCollectedEntries();
  ASSERT_EQ(g.fStore.fItemVariationDataSubtables.Count(), 1);
  // 0xFFFF is the index that stands for no variation data, so an item that went through the queue
  // must not keep it, even when its deltas are all zero.
  EXPECT_NE(none.deltaSetInnerIndex, 0xFFFF);
  EXPECT_TRUE(g.Row(none).empty());
  EXPECT_EQ(g.Row(some), NonZeroSorted({{0, 3}, {1, 4}}));
}

TEST(ItemVariationBuild, WideColumnsLeadAndInt8ColumnsFollow) {
  TStoreFixture f(5);
  // Region 3 takes the deltas 300 to 303, which need 16 bits, while regions 1 and 4 fit in 8. The
  // four rows differ, so none are shared.
  for (int i = 0; i < 4; ++i) f.Collect({{1, 1 + i}, {3, 300 + i}, {4, -2}});
  f.fStore.ProcessCollectedEntries();
  ASSERT_EQ(f.fStore.fItemVariationDataSubtables.Count(), 1);
  const TItemVariationDataSubtable& s = f.fStore.fItemVariationDataSubtables[0];
  EXPECT_EQ(s.RegionIndexes[0], 3);
  const TBytes bytes = f.Saved();
  TItemVariationStore back;
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  back.LoadFromStream(in, 1);
  EXPECT_TRUE(back.fItemVariationDataSubtables[0].Same(s));
  // wordDeltaCount of the one subtable.
  const uint32_t offset = (bytes[8] << 24) | (bytes[9] << 16) | (bytes[10] << 8) | bytes[11];
  // The subtable begins with a 2-byte row count, so the word count is at offset + 2. It is 1
  // because region 3 alone is wide.
  EXPECT_EQ((bytes[offset + 2] << 8) | bytes[offset + 3], 1);
}

TEST(ItemVariationBuild, SubtablesWhoseRegionsNestAreJoined) {
  TStoreFixture f(3);
  const TVarValueRecord& full = f.Collect({{0, 1}, {1, 2}, {2, 3}});
  const TVarValueRecord& part = f.Collect({{0, 4}, {2, 5}});
  f.fStore.ProcessCollectedEntries();
  ASSERT_EQ(f.fStore.fItemVariationDataSubtables.Count(), 1);
  const TItemVariationDataSubtable& s = f.fStore.fItemVariationDataSubtables[0];
  EXPECT_EQ(s.RegionIndexes.Count(), 3);
  // The item never mentioned region 1, so joining the wider subtable fills that column with 0.
  EXPECT_EQ(s.DeltaSets[part.deltaSetInnerIndex][s.RegionIndexes.IndexOf(1)], 0);
  EXPECT_EQ(f.Row(full), NonZeroSorted({{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(f.Row(part), NonZeroSorted({{0, 4}, {2, 5}}));
}

TEST(ItemVariationBuild, OptimizeMovesTheOnlyWideColumnToTheFront) {
  TItemVariationDataSubtable s;
  for (int r : {7, 8, 9}) s.RegionIndexes.Add(r);
  // The loop's init statement adds the row once, and the loop then appends the values to it.
  for (TDeltaSet& row = s.AddDeltaSet(); int v : {1, 2, 1000}) row.Add(v);
  for (TDeltaSet& row = s.AddDeltaSet(); int v : {3, -4, 5}) row.Add(v);
  // 20 bytes: a 6-byte header, three 2-byte region indexes, one wide column of 2 bytes in two
  // rows, and two narrow columns of 1 byte in two rows.
  EXPECT_EQ(s.OptimizedSubtableSize(), 6 + 2 * 3 + 2 * 1 * 2 + 2 * 2);
  s.Optimize();
  // Regions 7 and 8 keep their relative order behind the wide column. The rows are permuted in the
  // same way, otherwise deltas would belong to the wrong regions.
  EXPECT_EQ(s.RegionIndexes.Items(), (std::vector<int32_t>{9, 7, 8}));
  EXPECT_EQ(s.DeltaSets[0].Items(), (std::vector<int32_t>{1000, 1, 2}));
  EXPECT_EQ(s.DeltaSets[1].Items(), (std::vector<int32_t>{5, 3, -4}));
}

TEST(ItemVariationBuild, MergeNeedsTheOtherRegionsInOrder) {
  TItemVariationDataSubtable a, b, c;
  for (int r : {0, 1, 2}) a.RegionIndexes.Add(r);
  for (int r : {0, 2}) b.RegionIndexes.Add(r);
  for (int r : {2, 0}) c.RegionIndexes.Add(r);
  for (TDeltaSet& row = b.AddDeltaSet(); int v : {6, 7}) row.Add(v);
  for (TDeltaSet& row = c.AddDeltaSet(); int v : {6, 7}) row.Add(v);
  // Regions {2, 0} run against the order of {0, 1, 2}, so the merge is refused and the target
  // gains no rows.
  EXPECT_FALSE(a.Merge(c));
  EXPECT_EQ(a.DeltaSets.Count(), 0);
  EXPECT_TRUE(a.Merge(b));
  // Region 1 is absent from the merged subtable, so {6, 7} becomes {6, 0, 7}.
  EXPECT_EQ(a.DeltaSets[0].Items(), (std::vector<int32_t>{6, 0, 7}));
  // The reverse merge fails because regions {0, 2} offer no column for region 1.
  EXPECT_FALSE(b.Merge(a));
}

TEST(ItemVariationBuild, DeltasBeyondSixteenBitsKeepTheirValue) {
  TStoreFixture f(3);
  const TVarValueRecord& big = f.Collect({{0, 5}, {1, 70000}, {2, -300}});
  const TVarValueRecord& small = f.Collect({{0, 5}, {1, -2}, {2, 1}});
  f.fStore.ProcessCollectedEntries();
  const TBytes bytes = f.Saved();
  TStoreFixture back(0);
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  back.fStore.LoadFromStream(in, 1);
  // The records come from the store that was saved, so this also requires loading to keep
  // subtables and rows at the same indexes.
  EXPECT_EQ(back.Row(big), NonZeroSorted({{0, 5}, {1, 70000}, {2, -300}}));
  EXPECT_EQ(back.Row(small), NonZeroSorted({{0, 5}, {1, -2}, {2, 1}}));
}

TEST(ItemVariationBuild, MoreRowsThanOneSubtableHoldsGoToAnother) {
  TStoreFixture f(1);
  std::vector<const TVarValueRecord*> records;
  // The deltas 200 + i are all different, so no two items can share a row and 65546 rows are
  // needed. A subtable's row count is a 16-bit field, which holds at most 65535.
  for (int i = 0; i < 0x10000 + 10; ++i) records.push_back(&f.Collect({{0, 200 + i}}));
  f.fStore.ProcessCollectedEntries();
  EXPECT_EQ(f.fStore.fItemVariationDataSubtables.Count(), 2);
  // The samples are the first item, two around the 65535-row limit, and the last.
  for (int i : {0, 0xFFFE, 0xFFFF, 0x10000 + 9}) EXPECT_EQ(f.Row(*records[i]), NonZeroSorted({{0, 200 + i}}));
  EXPECT_NO_THROW(f.Saved());
}

TEST(ItemVariationBuild, MergeVariationStoresOneRowAtATime) {
  TStoreFixture f(2);
  TItemVariationDataSubtable scratch;
  for (int r : {0, 1}) scratch.RegionIndexes.Add(r);
  for (TDeltaSet& row = scratch.AddDeltaSet(); int v : {0, 0}) row.Add(v);
  TVarValueRecord none;
  // A row of zeros is not stored: the record gets 0xFFFF for both indexes. The store counts as
  // empty although its region list already has two regions.
  f.fStore.MergeVariation(scratch, none);
  EXPECT_EQ(none.deltaSetOuterIndex, 0xFFFF);
  EXPECT_EQ(none.deltaSetInnerIndex, 0xFFFF);
  EXPECT_TRUE(f.fStore.IsEmpty());

  scratch.DeltaSets[0].Put(1, 9);
  TVarValueRecord a, b, c;
  f.fStore.MergeVariation(scratch, a);
  f.fStore.MergeVariation(scratch, b);
  scratch.DeltaSets[0].Put(0, 500);
  f.fStore.MergeVariation(scratch, c);
  EXPECT_TRUE(a.EqualIndexes(b));
  EXPECT_EQ(a.deltaSetOuterIndex, c.deltaSetOuterIndex);
  // The first record took row 0 and the second found that same row, so {500, 9} becomes row 1.
  EXPECT_EQ(c.deltaSetInnerIndex, 1);
  EXPECT_EQ(f.Row(c), NonZeroSorted({{0, 500}, {1, 9}}));
}

TEST(ItemVariationBuild, RoundedDeltasOfAValueThatMovesOnlySlightlyStoreNothing) {
  TStoreFixture f(0);
  const TVariationRegion light({-1}, {-1}, {0}), bold({0}, {1}, {1});
  // Both values round to 0, with 0.5 going to the even neighbour, so there is nothing to store and
  // the result is null.
  EXPECT_EQ(f.fStore.StoreRoundedDeltas({{&light, 0.5}, {&bold, -0.4}}), nullptr);
  EXPECT_TRUE(f.fStore.IsEmpty());
  const auto record = f.fStore.StoreRoundedDeltas({{&light, 2.5}, {&bold, -1.5}});
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(f.fStore.fVariationRegionList.Count(), 2);
  // Halves go to the even neighbour: 2.5 becomes 2 and -1.5 becomes -2.
  EXPECT_EQ(f.Row(*record), NonZeroSorted({{0, 2}, {1, -2}}));
  // Only the regions with a delta take a column.
  const auto one = f.fStore.StoreRoundedDeltas({{&light, 0.2}, {&bold, 7}});
  EXPECT_EQ(f.fStore.fItemVariationDataSubtables[one->deltaSetOuterIndex].RegionIndexes.Count(), 1);
}

TEST(ItemVariationBuild, ClearingTheStoreDropsTheQueue) {
  TStoreFixture f(1);
  f.Collect({{0, 1}});
  f.fStore.Clear();
  EXPECT_EQ(f.fStore.ItemVariationOptimizeEntries().Count(), 0);
  auto entry = std::make_unique<TItemVariationOptimizeEntry>();
  // The entry gets a region index but no delta to go with it, and collecting it must raise an
  // error with a message.
  entry->RegionIndexes().Add(0);
  EXPECT_NE(test::ExceptionMessage([&] { f.fStore.CollectVariation(std::move(entry)); }), "");
}

// Random items: every record names a row with the item's deltas.
TEST(ItemVariationBuild, RandomItemsKeepTheirDeltas) {
  std::mt19937 random(19);
  TStoreFixture f(8);
  std::vector<std::pair<const TVarValueRecord*, TPairs>> items;
  for (int i = 0; i < 3000; ++i) {
    TPairs pairs;
    for (int r = 0; r < 8; ++r)
      if (random() % 3 == 0) {
        // One item delta in five is drawn from a range beyond 16 bits, a quarter of the rest from
        // a 16-bit range, and the others fit in 8 bits, so the widths are mixed within a store.
        // The remainder is taken before the cast, giving values from -magnitude to magnitude - 1.
        const int magnitude = random() % 5 == 0 ? 40000 : random() % 4 == 0 ? 2000 : 100;
        pairs.emplace_back(r, static_cast<int32_t>(random() % (2 * magnitude)) - magnitude);
      }
    // Shuffling makes the result depend on the regions and not on the order in which they were
    // added.
    std::shuffle(pairs.begin(), pairs.end(), random);
    items.emplace_back(&f.Collect(pairs), NonZeroSorted(pairs));
  }
  f.fStore.ProcessCollectedEntries();
  const TBytes bytes = f.Saved();
  TStoreFixture back(0);
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  back.fStore.LoadFromStream(in, 1);
  for (const auto& [record, pairs] : items) ASSERT_EQ(back.Row(*record), pairs);
}

}  // namespace
}  // namespace vf
