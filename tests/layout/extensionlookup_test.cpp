/*
 * Feeds hand-made extension subtables to a GSUB extension lookup and looks at the inner lookup it
 * builds from them. The type named in the data decides the inner class, later subtables join the
 * same inner lookup, and the caller can take it over at the end.
 */
#include "layout/lookups/extensionlookup.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layouttestfont.h"

namespace vf {
namespace {

TEST(ExtensionLookup, InnerLookupTakesTheFirstNamedTypeAndItsSubtables) {
  test::TTestFeatureSet fs{{".notdef", "a", "b", "c", "d", "x"}};
  TGSUBExtensionLookup extension(&fs.Set);
  extension.fFlags = 8;
  // An extension subtable naming type 4 with a ligature subtable (a b -> x)
  // at offset 8.
  TMemoryStream data;
  // Counted from byte 8, the coverage is at 8 and lists glyph 1 (a); the ligature set is at 14,
  // and its one ligature gives glyph 5 (x) for two components, the second being glyph 2 (b).
  for (uint16_t w : {1, 4, 0, 8, /*ligature*/ 1, 8, 1, 14, 1, 1, 1, 1, 4, 5, 2, 2}) WriteBigEndianWord(data, w);
  for (int i = 0; i < 2; ++i) {  // the second subtable feeds the same inner lookup
    data.SetPosition(0);
    extension.AddSubTable()->LoadFromFontStream(data);
  }
  ASSERT_NE(extension.fTable, nullptr);
  EXPECT_EQ(extension.fTable->GetLookupKind(), TLookupKind::lkLigature);
  ASSERT_EQ(extension.fTable->SubTables().Count(), 2);
  auto& lig = static_cast<TGSUBLigatureLookupSub&>(*extension.fTable->SubTables()[0]);
  ASSERT_EQ(lig.Items().Count(), 1);
  EXPECT_GT(extension.fInfoOrgStreamSize, 0);
  // Ownership moves to the caller, so the extension's own pointer must be null afterwards.
  std::unique_ptr<TAbstractFeatureSetLookup> inner = extension.TakeTable();
  EXPECT_EQ(inner->fFlags, 8);
  EXPECT_EQ(extension.fTable, nullptr);
}

TEST(ExtensionLookup, UnknownTypeGivesAPlaceholderThatReadsNothing) {
  test::TTestFeatureSet fs{{".notdef", "a"}};
  TGSUBExtensionLookup extension(&fs.Set);
  TMemoryStream data;
  for (uint16_t w : {1, 9, 0, 400}) WriteBigEndianWord(data, w);  // the offset is never followed
  data.SetPosition(0);
  extension.AddSubTable()->LoadFromFontStream(data);
  ASSERT_NE(extension.fTable, nullptr);
  EXPECT_TRUE(extension.fTable->IsUnknown());
  EXPECT_EQ(extension.fTable->SubTables().Count(), 0);
  TMemoryStream out;
  extension.SubTables()[0]->SaveToFontStream(out, nullptr);
  EXPECT_EQ(out.Size(), 0);
}

}  // namespace
}  // namespace vf
