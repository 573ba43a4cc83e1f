// Name tables whose records cost more than their bytes: many records sharing
// one long string are refused beyond the decoding budget and leave the table
// as it was; many short records read at one look-up each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/textconv.h"
#include "foundation/stream.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// aCount records from aRecord(i) = {platform, encoding, language, nameID,
// length, offset}, then aStorage; with aFormat the storage starts at the
// table's first byte.
template <class Record>
std::vector<uint8_t> Table(int aCount, Record aRecord, const std::vector<uint8_t>& aStorage, int aFormat = 0) {
  TMemoryStream s;
  for (int v : {aFormat, aCount, aFormat ? 0 : 6 + 12 * aCount}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  for (int i = 0; i < aCount; ++i)
    for (int v : aRecord(i)) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  s.WriteBuffer(aStorage.data(), aStorage.size());
  return s.Bytes();
}

std::string Read(TTableName& aTable, const std::vector<uint8_t>& aBytes) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  return test::ExceptionMessage([&] { aTable.LoadFromStream(s); });
}

TEST(NamingTableBudget, RecordsSharingOneLongString) {
  const std::vector<uint8_t> storage(65534, 'x');
  const auto shared = [](int i) { return std::vector<int>{3, 1, 0x409, 256 + i, 65534, 0}; };
  struct TCase {
    int fRecords;
    const char* fMessage;  // empty: the table reads
  };
  for (const TCase& c : {TCase{8, ""},
                         TCase{200, "The naming table's records decode more than 3222656 bytes from a table of 67940 "
                                    "bytes"}}) {
    TTableName table;
    table.SetNameString(3, 1, "Before", 1, 0x409);
    EXPECT_EQ(Read(table, Table(c.fRecords, shared, storage)), c.fMessage) << c.fRecords;
    std::string text;
    if (*c.fMessage) {
      // The refused table leaves the names as they were.
      ASSERT_EQ(table.GetPlatformCount(), 1);
      EXPECT_TRUE(table.GetPlatform(3, 1)->GetNameStringEx(0x409, 1, text));
      EXPECT_EQ(text, "Before");
    } else {
      ASSERT_EQ(table.GetPlatformCount(), 1);
      ASSERT_EQ(table.GetPlatform(3, 1)->Get(0).GetCount(), c.fRecords);
      EXPECT_TRUE(table.GetPlatform(3, 1)->GetNameStringEx(0x409, 256 + c.fRecords - 1, text));
      EXPECT_EQ(text, Utf16ToUtf8(std::u16string(32767, u'\x7878')));
    }
  }
}

TEST(NamingTableBudget, SixtyFiveThousandOneCharacterRecords) {
  // 65,535 records leave no room for storage after them: each string is the
  // table's first two bytes, a format selector of "A". Every name ID of one
  // language, then each language of one name ID, then each encoding: the
  // lists hold the records in table order, a repeated record replacing the
  // earlier one.
  const auto read = [](TTableName& aTable, auto aRecord) {
    return Read(aTable, Table(65535, aRecord, {}, 'A'));
  };
  TTableName table;
  ASSERT_EQ(read(table, [](int i) { return std::vector<int>{3, 1, 0x409, i, 2, 0}; }), "");
  const TNameLanguageList& names = table.GetPlatform(3, 1)->Get(0);
  ASSERT_EQ(names.GetCount(), 65535);
  EXPECT_EQ(names.Get(0).NameID, 0);
  EXPECT_EQ(names.Get(65534).NameID, 65534);
  EXPECT_EQ(names.Get(65534).NameString, "A");

  ASSERT_EQ(read(table, [](int i) { return std::vector<int>{3, 1, i, 4, 2, 0}; }), "");
  ASSERT_EQ(table.GetPlatformCount(), 1);
  ASSERT_EQ(table.GetPlatform(3, 1)->GetCount(), 65535);
  EXPECT_EQ(table.GetPlatform(3, 1)->Get(65534).LanguageID, 65534);
  EXPECT_EQ(table.GetPlatform(3, 1)->Get(65534).Get(0).NameString, "A");

  ASSERT_EQ(read(table, [](int i) { return std::vector<int>{3, i % 300, 0x409, 1, 2, 0}; }),
            "");
  ASSERT_EQ(table.GetPlatformCount(), 300);
  EXPECT_EQ(table.GetPlatform(3, 299)->Get(0).GetCount(), 1);
}

}  // namespace
}  // namespace vf
