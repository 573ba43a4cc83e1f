// Subtables whose counts cost nothing in bytes: pair classes of empty value
// records, mark classes with no marks or bases, and a class definition that
// names a class far beyond its glyphs. Each is refused, or read at a cost set
// by the font's glyphs, and a refusal leaves the feature set as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anchortestfont.h"
#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "support/fixtures.h"

namespace vf {
namespace {

std::vector<uint8_t> WordBytes(const std::vector<int>& aWords) {
  std::vector<uint8_t> bytes;
  for (int w : aWords) bytes.insert(bytes.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
  return bytes;
}

std::vector<std::string> GlyphNames(int aCount) {
  std::vector<std::string> names{".notdef"};
  for (int i = 1; i < aCount; ++i) names.push_back("g" + std::to_string(i));
  return names;
}

// The message of reading aBytes into a new subtable of aKind; empty when it reads.
std::string ReadMessage(TOpenTypeFeatureSet& aSet, TLookupKind aKind, const std::vector<uint8_t>& aBytes,
                        TAbstractFeatureSetLookupSub** aSub = nullptr) {
  TAbstractFeatureSetLookup* lookup = aSet.AddLookup(aKind);
  TAbstractFeatureSetLookupSub* sub = lookup->SubTables().Add(lookup->CreateSubTable());
  if (aSub) *aSub = sub;
  TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  return test::ExceptionMessage([&] { sub->LoadFromFontStream(stream); });
}

TEST(PairClassBudget, EmptyRecordsHoldTheClassCountsToTheGlyphs) {
  RegisterGPOSLookups();
  struct TCase {
    const char* fWhat;
    std::vector<uint8_t> fBytes;
    const char* fMessage;  // empty: the subtable reads
  };
  const TCase cases[] = {
      // Both value formats 0 and 65,535 x 65,535 classes: 4.3e9 records of no bytes.
      {"65535 x 65535", test::HexBytes("000200100000000000140014ffffffff00010000000100000000"),
       "Pair positioning format 2: 65535 x 65535 classes of empty records for a font of 8 glyphs"},
      {"65535 x 1", test::HexBytes("000200100000000000140014ffff000100010000000100000000"),
       "Pair positioning format 2: 65535 x 1 classes of empty records for a font of 8 glyphs"},
      // As many classes as the glyphs can fill still read: there is nothing to adjust.
      {"9 x 9", test::HexBytes("0002001000000000001400140009000900010000000100000000"), ""},
  };
  for (const TCase& c : cases) {
    test::TGPOSTestFeatureSet fs({".notdef", "A", "V", "W", "T", "o", "e", "acute"});
    TAbstractFeatureSetLookupSub* sub = nullptr;
    EXPECT_EQ(ReadMessage(fs.Set, TLookupKind::lkPairAdjustment, c.fBytes, &sub), c.fMessage) << c.fWhat;
    EXPECT_EQ(sub->GetItemCount(), 0) << c.fWhat;
    EXPECT_EQ(fs.Set.fGlyphClasses.Count(), 0) << c.fWhat;
  }
}

// Class 0 of the first classes is every covered glyph that no class lists,
// however high the one listed class is numbered.
TEST(PairClassBudget, ClassZeroOfAHighClassNumber) {
  RegisterGPOSLookups();
  constexpr int cGlyphs = 300;
  test::TGPOSTestFeatureSet fs(GlyphNames(cGlyphs));
  // Coverage of every glyph; ClassDef1 puts glyph 5 alone into class 298 of
  // 299, ClassDef2 glyph 7 into class 1 of 2; XAdvance values of the first glyph.
  std::vector<int> words = {2, 0, 4, 0, 0, 0, 299, 2};
  for (int c1 = 0; c1 < 299; ++c1) words.insert(words.end(), {0, c1 == 0 ? -40 : c1 == 298 ? -70 : 0});
  words[1] = static_cast<int>(words.size()) * 2;
  words.insert(words.end(), {2, 1, 0, cGlyphs - 1, 0});
  words[4] = static_cast<int>(words.size()) * 2;
  words.insert(words.end(), {1, 5, 1, 298});
  words[5] = static_cast<int>(words.size()) * 2;
  words.insert(words.end(), {1, 7, 1, 1});
  TAbstractFeatureSetLookupSub* read = nullptr;
  ASSERT_EQ(ReadMessage(fs.Set, TLookupKind::lkPairAdjustment, WordBytes(words), &read), "");
  const auto& pairs = static_cast<TGPOSPairLookupSub*>(read)->Items().Items();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0]->fClassFirst->Count(), cGlyphs - 1);
  EXPECT_FALSE(pairs[0]->fClassFirst->ContainsGlyph(fs.Font.Glyph(5)));
  EXPECT_EQ(pairs[1]->fClassFirst->Count(), 1);
  EXPECT_EQ(pairs[1]->fClassFirst->PrimaryGlyphIndex(), 5);
}

TEST(MarkClassBudget, MoreMarkClassesThanGlyphsAreRefused) {
  RegisterGPOSLookups();
  // markClassCount 65,535 with no marks and no bases.
  const std::vector<uint8_t> bytes = test::HexBytes("0001000c000cffff001000120001000000000000");
  for (TLookupKind kind : {TLookupKind::lkMarkToBase, TLookupKind::lkMarkToLigature, TLookupKind::lkMarkToMark}) {
    test::TAnchorTestFeatureSet fs({".notdef", "a", "b", "c", "acute", "grave", "dotbelow", "f_i"});
    fs.Font.fClasses.CreateClass("top");
    EXPECT_EQ(ReadMessage(fs.Set, kind, bytes), "Invalid GPOS table: 65535 mark classes for a font of 8 glyphs");
    EXPECT_EQ(fs.Font.fClasses.Count(), 1);
    EXPECT_EQ(fs.Set.fGlyphClasses.Count(), 0);
  }
  // As many classes as glyphs read, one new anchor class each.
  test::TAnchorTestFeatureSet fs({".notdef", "a", "b", "c", "acute", "grave", "dotbelow", "f_i"});
  EXPECT_EQ(ReadMessage(fs.Set, TLookupKind::lkMarkToBase, test::HexBytes("0001000c000c0008001000120001000000000000")), "");
  EXPECT_EQ(fs.Font.fClasses.Count(), 8);
}

}  // namespace
}  // namespace vf
