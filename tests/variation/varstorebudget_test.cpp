// Item variation stores whose subtable offsets share one subtable of rows
// without regions: what they decode is held to a budget of the store's bytes,
// and the refusal asks for no large allocation on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// aOffsets subtable offsets all at one ItemVariationData of aItems rows and
// aRegions columns of one byte each; a region list of aRegions regions on one axis.
std::vector<uint8_t> SharedStore(int aOffsets, int aItems, int aRegions) {
  TMemoryStream s;
  const int regionList = 8 + 4 * aOffsets;
  const int data = regionList + 4 + 6 * aRegions;
  WriteBigEndianWord(s, 1);
  WriteBigEndianCardinal(s, static_cast<uint32_t>(regionList));
  WriteBigEndianWord(s, static_cast<uint16_t>(aOffsets));
  for (int i = 0; i < aOffsets; ++i) WriteBigEndianCardinal(s, static_cast<uint32_t>(data));
  for (int v : {1, aRegions}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  for (int r = 0; r < aRegions; ++r)
    for (int v : {0, 0x4000, 0x4000}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  for (int v : {aItems, 0, aRegions}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  for (int r = 0; r < aRegions; ++r) WriteBigEndianWord(s, static_cast<uint16_t>(r));
  for (int i = 0; i < aItems * aRegions; ++i) WriteByte(s, static_cast<uint8_t>(i));
  return s.Bytes();
}

TEST(VarStoreBudget, SharedSubtablesAreHeldToTheStoresBytes) {
  TVariationAxes axes;
  axes.AddVariationAxis();
  struct TCase {
    int fOffsets, fItems, fRegions;
    const char* fMessage;  // empty: the store reads
  };
  const TCase cases[] = {
      // 17 offsets at 65,535 rows of no regions: 86 bytes.
      {17, 65535, 0,
       "Item variation store: the item variation data decode to more than 66912 rows and deltas from 86 bytes"},
      {4096, 65535, 0,
       "Item variation store: the item variation data decode to more than 327968 rows and deltas from 16402 bytes"},
      // One table of 65,535 empty rows, and a few offsets sharing real rows.
      {1, 65535, 0, ""},
      {4, 1000, 2, ""},
  };
  for (const TCase& c : cases) {
    const std::vector<uint8_t> bytes = SharedStore(c.fOffsets, c.fItems, c.fRegions);
    TItemVariationStore store;
    std::string message;
    EXPECT_EQ(test::ReadGuarded(bytes, std::to_string(c.fOffsets),
                                [&](const std::vector<uint8_t>& aBytes) {
                                  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
                                  message = test::ExceptionMessage([&] { store.LoadFromStream(s, 1); });
                                  if (!message.empty()) throw Exception(message);
                                }),
              !*c.fMessage);
    EXPECT_EQ(message, c.fMessage);
    if (!*c.fMessage) {
      ASSERT_EQ(store.fItemVariationDataSubtables.Count(), c.fOffsets);
      EXPECT_EQ(store.fItemVariationDataSubtables[c.fOffsets - 1].DeltaSets.Count(), c.fItems);
    }
  }
}

}  // namespace
}  // namespace vf
