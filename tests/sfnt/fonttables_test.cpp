// The table list: tag order, lookups, the preferred layout order, empty
// tables and the tag check of the table classes.
#include <gtest/gtest.h>

#include "sfnt/fonttables.h"
#include "sfnt/metrictables.h"
#include "sfnt/rawtables.h"
#include "sfnt/tablefactory.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// Builds small table lists by hand and checks how they sort, find, refuse and drop tables, then
// checks which tags the table classes and the factory accept. Tags and OrderTags flatten a list
// into strings, so that one comparison covers both content and order. The first reads the list's
// own order; the second reads the preferred layout order, a separate set of entries that refer
// back to the list and have to be built by InitialisePreferredTableOffsetOrder.
std::vector<std::string> Tags(const TFontTables& aList) {
  std::vector<std::string> tags;
  for (int i = 0; i < aList.Count(); ++i) tags.push_back(aList.Get(i)->TableTag().ToString());
  return tags;
}

// Each entry holds a table both as a pointer and as an index into the list. The two must lead to
// the same object, so this also catches indices that no longer fit the list.
std::vector<std::string> OrderTags(const TFontTables& aList) {
  std::vector<std::string> tags;
  const auto& order = aList.PreferredTableOffsetOrder();
  for (int i = 0; i < order.Count(); ++i) {
    EXPECT_EQ(aList.Get(order.Get(i).OffsetTableIndex), order.Get(i).FontTable);
    tags.push_back(order.Get(i).FontTable->TableTag().ToString());
  }
  return tags;
}

TEST(FontTables, KeptInBinaryTagOrder) {
  TFontTables list;
  list.Add(std::make_unique<TTableHead>());
  list.Add(std::make_unique<TTableGlyf>());
  list.Add(std::make_unique<TTableGSUB>());
  list.Add(std::make_unique<TTableFvar>());
  list.Add(std::make_unique<TTableCFF2>());
  // Tags compare by byte value, so capitals come before small letters: GSUB precedes fvar although
  // g follows f in the alphabet.
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"CFF2", "GSUB", "fvar", "glyf", "head"}));
  // Kept to show that the refused second head did not take the place of the first.
  TFontTable* head = list.TableByName(TTag("head"));
  EXPECT_EQ(test::ExceptionMessage([&] { list.Add(std::make_unique<TTableHead>()); }), "Table head already exists!");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.TableByName(TTag("head")), head);
  // The short tag is padded with a space and so must not match CFF2, which shares its first three
  // letters.
  EXPECT_EQ(list.TableByName(TTag("CFF")), nullptr);
  // The caller now owns the table and the list no longer finds it, while the object itself lives
  // on.
  auto glyf = list.ExtractTableByName(TTag("glyf"));
  ASSERT_NE(glyf, nullptr);
  EXPECT_EQ(list.TableByName(TTag("glyf")), nullptr);
  // Deleting a tag that is not in the list does nothing.
  list.DeleteTableByName(TTag("zzzz"));
  list.DeleteTableByName(TTag("CFF2"));
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"GSUB", "fvar", "head"}));
}

TEST(FontTables, ShortTagsArePadded) {
  TFontTables list;
  list.Add(std::make_unique<TTableGvar>());
  auto raw = std::make_unique<TTableStream>(TTag("cvt"));
  // The pointer is taken before the move, as the unique_ptr is empty afterwards.
  TFontTable* cvt = raw.get();
  list.Add(std::move(raw));
  EXPECT_EQ(list.TableByName(TTag("cvt ")), cvt);
  list.InitialisePreferredTableOffsetOrder({"cvt"});  // the order list names tags exactly
  EXPECT_EQ(OrderTags(list), (std::vector<std::string>{"cvt ", "gvar"}));
}

TEST(FontTables, PreferredOrder) {
  TFontTables list;
  list.Add(std::make_unique<TTableHhea>());
  list.Add(std::make_unique<TTableStream>(TTag("cmap")));
  list.Add(std::make_unique<TTableHead>());
  list.Add(std::make_unique<TTableMaxp>());
  // The second head and the unknown none are passed over, and MAXP does not match maxp because
  // case counts. Tables not named follow in tag order, which puts cmap before maxp; a match on
  // MAXP would have turned these two round.
  list.InitialisePreferredTableOffsetOrder({"head", "hhea", "head", "none", "MAXP"});
  EXPECT_EQ(OrderTags(list), (std::vector<std::string>{"head", "hhea", "cmap", "maxp"}));
  list.DeleteTableByName(TTag("maxp"));
  EXPECT_EQ(list.PreferredTableOffsetOrder().Count(), 0);  // it named a freed table
}

TEST(FontTables, RemoveEmptyTables) {
  TFontTables list;
  list.Add(std::make_unique<TTableGSUB>());
  list.Add(std::make_unique<TTableFvar>());
  auto gpos = std::make_unique<TTableGPOS>();
  const uint8_t byte = 1;
  // One byte is enough to keep GPOS. GSUB, with nothing written, is removed, while fvar stays
  // although the test gave it no data either.
  gpos->Stream().WriteBuffer(&byte, 1);
  list.Add(std::move(gpos));
  list.RemoveEmptyTables();
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"GPOS", "fvar"}));
}

TEST(FontTables, ClassesRefuseOtherTags) {
  EXPECT_EQ(test::ExceptionMessage([] { TTableGSUB t(TTag("GPOS")); }), "Creating Fonttable TTableGSUB with tag GPOS");
  EXPECT_EQ(test::ExceptionMessage([] { TTableHmtx t(TTag("vmtx")); }), "Creating Fonttable TTableHmtx with tag vmtx");
  // The matching tag raises nothing, for which the expected message is empty.
  EXPECT_EQ(test::ExceptionMessage([] { TTableGlyf t(TTag("glyf")); }), "");
}

TEST(FontTables, WhatImportMakesOfEachTag) {
  // Three-letter tags stand for their padded form. The pair cmap and CMAP shows that case matters:
  // the first is parsed, the second is unknown.
  const std::vector<std::pair<const char*, TTableDisposition>> cases = {
      {"cmap", TTableDisposition::tdParsed}, {"SVG", TTableDisposition::tdParsed},
      {"name", TTableDisposition::tdParsed}, {"CFF", TTableDisposition::tdParsed},
      {"glyf", TTableDisposition::tdRaw},    {"cvt", TTableDisposition::tdRaw},
      {"GSUB", TTableDisposition::tdRaw},    {"DSIG", TTableDisposition::tdDropped},
      {"TeX", TTableDisposition::tdDropped}, {"TSI\xA9", TTableDisposition::tdDropped},
      {"BASE", TTableDisposition::tdUnknown}, {"sbix", TTableDisposition::tdUnknown},
      {"zzzz", TTableDisposition::tdUnknown}, {"CMAP", TTableDisposition::tdUnknown}};
  for (const auto& [tag, disposition] : cases) EXPECT_EQ(TableDisposition(TTag(tag)), disposition) << tag;
  // Every object made carries its tag, so the tag check of its class passes.
  for (const char* tag : {"cmap", "head", "OS/2", "SVG ", "TSIV", "loca", "GPOS", "VVAR"}) {
    const auto table = CreateTableObject(TTag(tag));
    ASSERT_NE(table, nullptr) << tag;
    EXPECT_EQ(table->TableTag(), TTag(tag));
  }
  // No object is made for a dropped tag such as DSIG, so callers must expect null, whereas an
  // unknown tag such as BASE still gets a TTableUnknown.
  EXPECT_EQ(CreateTableObject(TTag("DSIG")), nullptr);
  EXPECT_NE(dynamic_cast<TTableUnknown*>(CreateTableObject(TTag("BASE")).get()), nullptr);
  EXPECT_NE(dynamic_cast<TTableHinting*>(CreateTableObject(TTag("cvt")).get()), nullptr);
  EXPECT_EQ(CreateTableObject(TTag("hdmx")), nullptr);
}

}  // namespace
}  // namespace vf
