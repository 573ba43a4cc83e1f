/*
 * Checks how an item variation store is written, read and evaluated, mostly with stores small
 * enough to follow byte by byte. The helpers build a store from regions and rows, save it for a
 * single axis and load it back, and the tests compare the bytes, the rows and the deltas at chosen
 * locations. Regions must be added before anything is evaluated, because a subtable's columns
 * refer to them by index. The 32-bit form is also checked against fontTools in both directions.
 * Further tests cover applying a delta to a master's metric, malformed input, column widths and
 * the delta set index map.
 */
#include "variation/itemvariationstore.h"

#include <gtest/gtest.h>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

std::string ToHex(const TBytes& aBytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : aBytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

// One axis, used, 100 .. 400 .. 900.
struct TOneAxis {
  TOneAxis() {
    TVariationAxis& axis = fAxes.AddVariationAxis();
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  }
  TVariationAxes fAxes;
};

// Regions are numbered in the order they are added. Adding one equal to an earlier region creates
// no new number, as the GetDelta test shows.
void AddRegion(TItemVariationStore& aStore, double s, double p, double e) {
  aStore.ForceRegion(TVariationRegion({s}, {p}, {e}));
}

// Neither the region indexes nor the row lengths are checked here. Tests rely on this to build a
// column for a region that does not exist and a row shorter than its columns.
TItemVariationDataSubtable& AddSubtable(TItemVariationStore& aStore, std::initializer_list<int32_t> aRegions,
                                        std::initializer_list<std::initializer_list<int32_t>> aRows) {
  TItemVariationDataSubtable& s = aStore.ItemVariationDataSubtables().Add();
  for (int32_t r : aRegions) s.RegionIndexes.Add(r);
  // The init statement of the inner loop adds the row, so an empty list still yields a row without
  // values.
  for (const auto& row : aRows)
    for (TDeltaSet& d = s.AddDeltaSet(); int32_t v : row) d.Add(v);
  return s;
}

// Writes for one axis, so the regions of the store must have one coordinate each.
TBytes Saved(const TItemVariationStore& aStore) {
  TOneAxis a;
  TMemoryStream s;
  aStore.SaveToStream(s, a.fAxes);
  return s.Bytes();
}

// An axis count that differs from the one in the stream makes the regions read as none.
void Load(TItemVariationStore& aStore, const TBytes& aBytes, int aAxes = 1) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aStore.LoadFromStream(s, aAxes);
}

// Each byte is widened before the shift, since a byte promoted to int and shifted by 24 could
// reach the sign bit. The bytes 00 00 01 2c give 300. The caller ensures that p + 3 is within the
// vector.
uint32_t Be32(const TBytes& b, size_t p) {
  return (uint32_t{b[p]} << 24) | (uint32_t{b[p + 1]} << 16) | (uint32_t{b[p + 2]} << 8) | b[p + 3];
}

TEST(ItemVariationStore, IdenticalSubtablesAreStoredOnce) {
  TItemVariationStore store;
  AddRegion(store, 0, 1, 1);
  AddSubtable(store, {0}, {{5}, {-7}});
  AddSubtable(store, {0}, {{9}});
  AddSubtable(store, {0}, {{5}, {-7}});
  const TBytes bytes = Saved(store);
  // The subtable offsets start at byte 8 and take 4 bytes each, so bytes 8, 12 and 16 belong to
  // subtables 0, 1 and 2. The first and the last point at the same data.
  EXPECT_EQ(Be32(bytes, 8), Be32(bytes, 16));
  EXPECT_NE(Be32(bytes, 8), Be32(bytes, 12));
  // Header 20, region list 4 + 6, subtables 6 + 2 + 2 and 6 + 2 + 1.
  EXPECT_EQ(bytes.size(), 20u + 10 + 10 + 9);
  TItemVariationStore back;
  Load(back, bytes);
  // Sharing exists just in the bytes: reading gives three subtables again, so outer indexes keep
  // their meaning.
  ASSERT_EQ(back.ItemVariationDataSubtables().Count(), 3);
  EXPECT_TRUE(back.ItemVariationDataSubtables()[2].Same(store.ItemVariationDataSubtables()[0]));
}

// The wide columns of each subtable as written: (wordDeltaCount field, bytes of one row).
TEST(ItemVariationStore, DeltaWidthsFollowTheValues) {
  // The wide columns are a leading run, so one wide value widens the columns before it too. In {1,
  // 2, 300} the last column needs 16 bits, which makes three words and 6 bytes. The bit 0x8000
  // doubles both widths: {70000, 2, 3} takes 4 + 2 + 2 = 8 bytes. The smallest int32 is written as
  // a subtraction because 2147483648 does not fit in an int literal.
  const struct {
    std::initializer_list<int32_t> row;
    uint16_t wordDeltaCount;
    int rowSize;
  } cases[] = {
      {{1, -128, 127}, 0, 3},
      {{1, 2, 300}, 3, 6},               // columns are not reordered
      {{-129, 2, 3}, 1, 4},
      {{70000, 2, 3}, 0x8001, 8},        // beyond 16 bits: int32 then int16
      {{1, -40000, 3}, 0x8002, 10},
      {{1, 2, -2147483647 - 1}, 0x8003, 12},
  };
  for (const auto& c : cases) {
    TItemVariationStore store;
    AddRegion(store, 0, 1, 1);
    // The three columns may share region 0 because this test looks at widths and not at evaluated
    // deltas.
    AddSubtable(store, {0, 0, 0}, {c.row});
    const TBytes bytes = Saved(store);
    const size_t data = Be32(bytes, 8);
    EXPECT_EQ((bytes[data + 2] << 8) | bytes[data + 3], c.wordDeltaCount) << ToHex(bytes);
    // The subtable is the last thing in the stream, so what follows its offset is its 6-byte
    // header, three 2-byte region indexes and one row.
    EXPECT_EQ(bytes.size() - data, 6u + 6 + static_cast<size_t>(c.rowSize));
    TItemVariationStore back;
    Load(back, bytes);
    EXPECT_TRUE(back.ItemVariationDataSubtables()[0].Same(store.ItemVariationDataSubtables()[0])) << ToHex(bytes);
  }
}

// A store written by fontTools with 32-bit deltas (its LONG_WORDS form), and
// ours judged by fontTools.
TEST(ItemVariationStore, LongDeltasAsFontToolsReadsThem) {
  const TBytes peerBytes = test::HexBytes(
      "00010000000c00010000001c00010002000040004000c000c0000000000280020002000000010001117000000005fffffffd00009c40");
  TItemVariationStore store;
  Load(store, peerBytes);
  const TDeltaSets& rows = store.ItemVariationDataSubtables()[0].DeltaSets;
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows[0].ToCommaSeparated(), "70000,5");
  EXPECT_EQ(rows[1].ToCommaSeparated(), "-3,40000");
  // At 1 the first region counts in full and the second not at all. At -0.5 it is the other way
  // round with half weight, so 40000 gives 20000 and -3 adds nothing.
  EXPECT_EQ(store.GetDelta({1}, 0, 0), 70000);
  EXPECT_EQ(store.GetDelta({-0.5}, 0, 1), 20000);

  // The columns name the regions in reverse order and one value needs 32 bits, so the peer must
  // see both the column order and the long form intact.
  AddSubtable(store, {1, 0}, {{-100000, 1}, {2, 3}});
  const auto peer = test::RunPython(R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import OTTableReader
from fontTools.ttLib.tables import otTables as ot
vs = ot.VarStore(); vs.decompile(OTTableReader(bytes.fromhex(sys.argv[1])), TTFont())
print(';'.join('%s:%s' % (d.VarRegionIndex, d.Item) for d in vs.VarData))
)",
                                    {ToHex(Saved(store))});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  EXPECT_EQ(peer.Output, "[0, 1]:[[70000, 5], [-3, 40000]];[1, 0]:[[-100000, 1], [2, 3]]\n");
}

TEST(ItemVariationStore, GetDelta) {
  TItemVariationStore store;
  AddRegion(store, 0, 1, 1);
  AddRegion(store, 0, 0.5, 1);
  AddSubtable(store, {0, 1}, {{5, 0}, {7, 0}, {4, 3}});
  AddSubtable(store, {0, 7}, {{10, 1000}});  // region 7 does not exist: it counts nothing
  // The index pair 0xFFFF, 0xFFFF stands for no variation and gives 0.
  EXPECT_EQ(store.GetDelta({0.5}, 0xFFFF, 0xFFFF), 0);
  EXPECT_EQ(store.GetDelta({0.5}, 0, 0), 2);  // 2.5: halves to even
  EXPECT_EQ(store.GetDelta({0.5}, 0, 1), 4);  // 3.5
  EXPECT_EQ(store.GetDelta({0.5}, 0, 2), 5);  // 2 + 3
  // At 0.75 the first region weighs 0.75 and the second, falling from its peak at 0.5 to 1, weighs
  // 0.5. The sum 4 * 0.75 + 3 * 0.5 = 4.5 is rounded once, to the even 4.
  EXPECT_EQ(store.GetDelta({0.75}, 0, 2), 4);  // 3 + 1.5
  EXPECT_EQ(store.GetDelta({-0.5}, 0, 2), 0);
  EXPECT_EQ(store.GetDelta({1}, 1, 0), 10);
  // Indexes past the end or below zero give 0 and do not throw: subtable 0 has rows 0 to 2, and
  // the store has subtables 0 and 1.
  for (const auto& [outer, inner] : std::vector<std::pair<int, int>>{{0, 3}, {2, 0}, {-1, 0}, {0, -1}})
    EXPECT_EQ(store.GetDelta({1}, outer, inner), 0) << outer << ' ' << inner;

  TDeltaSet blend{8, 2};
  // The deltas come from the caller and the regions from subtable 0: 8 * 0.25 + 2 * 0.5 = 3.
  // Unlike GetDelta, a subtable index out of range throws.
  EXPECT_EQ(store.GetCFF2Delta({0.25}, 0, blend), 3);
  EXPECT_THROW(store.GetCFF2Delta({0.25}, 2, blend), EArgumentOutOfRangeException);

  TVarTupleRefs tuples;
  store.ApplicableTuples(1, tuples);
  EXPECT_EQ(tuples.Count(), 2);  // (0) and (1)
  // Asking for a subtable that does not exist leaves two tuples in the list.
  store.ApplicableTuples(5, tuples);
  EXPECT_EQ(tuples.Count(), 2);
  store.AllTuples(tuples);
  EXPECT_EQ(tuples.Count(), 3);  // and (0.5)
  // An equal region is already in the list, so its index is returned.
  EXPECT_EQ(store.ForceRegion(TVariationRegion({0}, {0.5}, {1})), 1);
}

TEST(ItemVariationStore, ApplyAddsToTheMastersMetric) {
  TVariationAxes axes;
  TVariationAxis& axis = axes.AddVariationAxis();
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  TFontMasters masters(axes);
  TFontMaster& bold = masters.AddMaster(TVarTuple{1});
  bold.Metrics().f_xhgt = 500;
  TItemVariationStore store;
  AddRegion(store, 0, 1, 1);
  AddSubtable(store, {0}, {{12}});
  TMVValueRecord record;
  record.valueTag = TTag("xhgt");
  // The record has just its tag set, and its default indexes name row 0 of subtable 0. The master
  // sits at the region's peak, so the full 12 is added to 500.
  store.Apply(bold, record);
  EXPECT_EQ(bold.Metrics().f_xhgt, 512);
  record.deltaSetOuterIndex = 1;  // no such item: nothing changes
  store.Apply(bold, record);
  EXPECT_EQ(bold.Metrics().f_xhgt, 512);

  TMVValueRecords records;
  records.Add().valueTag = TTag("xhgt");
  records.Add().valueTag = TTag("hasc");
  records.SortByTag();
  EXPECT_EQ(records[0].valueTag, TTag("hasc"));
}

TEST(ItemVariationStore, BadInput) {
  TItemVariationStore good;
  AddRegion(good, 0, 1, 1);
  // The value 300 makes the column wide, so each row takes 2 bytes. The stream is then 34 bytes: a
  // header of 12, a region list of 10 and a subtable of 12, on which the numbers in the messages
  // below depend.
  AddSubtable(good, {0}, {{300}, {-2}});
  const TBytes bytes = Saved(good);

  // Every truncation is a clear error.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TItemVariationStore store;
    EXPECT_ANY_THROW(Load(store, TBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)))) << n;
  }

  // Overwrites bytes in a copy and keeps the length, so each case starts from the good stream with
  // a single field changed.
  const auto patched = [&](size_t aAt, std::initializer_list<uint8_t> aValue) {
    TBytes b = bytes;
    std::copy(aValue.begin(), aValue.end(), b.begin() + static_cast<ptrdiff_t>(aAt));
    return b;
  };
  // Catches FontException alone, so an error of another type escapes and fails the test.
  const auto message = [](const TBytes& aBytes) {
    try {
      TItemVariationStore store;
      Load(store, aBytes);
    } catch (const FontException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const size_t data = Be32(bytes, 8);
  // Byte 6 holds the subtable count, and 0x4000 is 16384. After the first 8 of 34 bytes, 26
  // remain.
  EXPECT_EQ(message(patched(6, {0x40, 0})), "Item variation store: 16384 subtable offsets cannot fit in the 26 bytes that remain");
  EXPECT_EQ(message(patched(8, {0, 0, 1, 0})), "Item variation store: the item variation data at offset 256 lies outside the 34 bytes of the stream");
  // Within the subtable, the row count is at 0, the word count at 2, the number of region indexes
  // at 4 and the first index at 6. 4096 rows need 8192 bytes, but just 4 follow the region index.
  EXPECT_EQ(message(patched(data, {0x10, 0})), "Item variation data: 4096 rows of 2 bytes cannot fit in the 4 bytes that remain");
  EXPECT_EQ(message(patched(data + 4, {0x10, 0})), "Item variation data: 4096 region indexes cannot fit in the 6 bytes that remain");
  EXPECT_EQ(message(patched(data + 2, {0, 2})), "Item variation data: 2 wide delta columns of 1 columns");
  EXPECT_EQ(message(patched(data + 6, {0, 1})), "Item variation data 0: region index 1 is outside the 1 regions of the store");

  // Another format reads as an empty store, also over a store read before.
  TItemVariationStore store;
  // The good stream is loaded first so that the empty result below shows that loading discards
  // earlier content.
  Load(store, bytes);
  Load(store, patched(0, {0, 2}));
  EXPECT_TRUE(store.IsEmpty());
  EXPECT_EQ(store.fVariationRegionList.Count(), 0);
  // Regions of another axis count read as none; the deltas then count nothing.
  Load(store, bytes, 2);
  EXPECT_EQ(store.fVariationRegionList.Count(), 0);
  EXPECT_EQ(store.GetDelta({1, 1}, 0, 0), 0);
  // A zero offset keeps its subtable's place, empty.
  Load(store, patched(8, {0, 0, 0, 0}));
  // Were the subtable dropped, the outer indexes of those after it would shift.
  ASSERT_EQ(store.ItemVariationDataSubtables().Count(), 1);
  EXPECT_EQ(store.ItemVariationDataSubtables()[0].DeltaSets.Count(), 0);

  // Rows that do not match their columns are not written.
  AddSubtable(good, {0, 0}, {{1}});
  EXPECT_THROW(Saved(good), FontException);
}

TEST(DeltaSets, ColumnWidths) {
  TDeltaSets rows;
  EXPECT_EQ(rows.CalcShortDeltaCount(), 0);
  // Without rows there is no value that could be too wide, so a column index fits whatever it is.
  EXPECT_TRUE(rows.IndexFitsInINT8(3));
  for (const auto& values : {std::initializer_list<int32_t>{1, 200, 3, 4}, {1, 2, 3, -300}})
    for (TDeltaSet& d = rows.Add(); int32_t v : values) d.Add(v);
  // In the first row 200 is in column 1, so the leading run is 2 columns. Over both rows -300 in
  // column 3 extends it to 4. With wide columns moved to the front just columns 1 and 3 count,
  // which gives 2.
  EXPECT_EQ(rows[0].CalcShortDeltaCount(), 2);
  EXPECT_EQ(rows.CalcShortDeltaCount(), 4);
  EXPECT_EQ(rows.CalcOptimizedShortDeltaCount(), 2);
  EXPECT_FALSE(rows.IndexFitsInINT8(1));
  // The value 128 falls in column 1, which 200 has already made wide. The row of zeros is answered
  // with false although it would widen no column.
  EXPECT_TRUE(rows.AddDeltaSetMaintainsOptimizedShortDeltaCount(TDeltaSet{0, 128, 0, 0}));
  EXPECT_FALSE(rows.AddDeltaSetMaintainsOptimizedShortDeltaCount(TDeltaSet{0, 0, 0, 0}));
  // Inserts a zero column at index 1 in the rows, so {1, 2, 3, -300} becomes {1, 0, 2, 3, -300}.
  rows.InsertZero(1);
  EXPECT_EQ(rows[1].ToCommaSeparated(), "1,0,2,3,-300");
  TDeltaSets copy;
  copy.Assign(rows);
  EXPECT_TRUE(copy.Matches(rows));
  EXPECT_FALSE(copy.AllZero());
}

// The second byte of the map gives the entry size less one in bits 4 and 5 and the number of inner
// index bits less one in the low four. For (2, 300) the inner index needs 9 bits, so the entry is
// 2 * 512 + 300 = 0x052c in two bytes and the format is 0x18. In the first case the repeats of the
// last entry are left out, because a lookup past the end uses the last entry.
TEST(DeltaSetIndexMap, EntryFormats) {
  const struct {
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    std::string bytes;
  } cases[] = {
      {{{0, 0}, {0, 1}, {0, 1}, {0, 1}}, "0000" "0002" "00" "01"},
      {{{2, 300}, {0, 0}}, "0018" "0002" "052c" "0000"},
      {{{3, 0}}, "0000" "0001" "06"},
      {{}, "0000" "0000"},
  };
  for (const auto& c : cases) {
    // The vector has its full size from the start because the map is given the addresses of its
    // elements, and growing it could move them.
    std::vector<TVarValueRecord> records(c.entries.size());
    TDeltaSetIndexMap map;
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].deltaSetOuterIndex = c.entries[i].first;
      records[i].deltaSetInnerIndex = c.entries[i].second;
      map.Add(&records[i]);
    }
    TMemoryStream s;
    map.SaveToStream(s);
    EXPECT_EQ(ToHex(s.Bytes()), c.bytes);
  }
}

}  // namespace
}  // namespace vf
