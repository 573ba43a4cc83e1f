// Single adjustment: format choice (over every master's values), variation
// data written through the font's store, the save passes, splitting, the
// font stream's bad input, the run and the undo streams.
#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpossinglelookup.h"
#include "support/fixtures.h"

namespace vf {
namespace {

using Names = std::vector<std::string>;

// Builds a value with nothing but the X advance set. The cast narrows to 16 bits, so test values
// have to stay between -32768 and 32767.
TOTGPOSValue XAdvance(int aValue) {
  TOTGPOSValue v;
  v.fXAdvance = static_cast<int16_t>(aValue);
  return v;
}

// Every test works on a font with one axis and two masters: M(0) at the origin, which is the
// default, and M(1) at 1.0. Glyph ids follow the name list, so .notdef is 0, "a" is 1 and "acute"
// is 6; the expected bytes below depend on that order.
class GPOSSingle : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }

  GPOSSingle() : fs({".notdef", "a", "b", "c", "d", "e", "acute"}, 1) { fs.Font.AddMaster({1.0}); }

  TGlyphClass* Class(const Names& aNames) { return test::TestClass(fs.Set, fs.Font, aNames); }
  // Each call makes a lookup of its own in the shared feature set, so two subtables of one test
  // never sit in the same lookup. The set keeps the subtable; callers hold a plain reference.
  TGPOSSingleLookupSub& NewSub() {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkSingleAdjustment);
    return static_cast<TGPOSSingleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  }
  // An item with X advance aDefault in the default master and aBold in the
  // master at 1.
  TGPOSSingle* Add(TGPOSSingleLookupSub& aSub, const Names& aNames, int aDefault, int aBold) {
    TGPOSSingle* item = aSub.AddItem(Class(aNames));
    item->fLayers->AddMaster(fs.Font.M(0)).fValue.Assign(XAdvance(aDefault));
    item->fLayers->AddMaster(fs.Font.M(1)).fValue.Assign(XAdvance(aBold));
    return item;
  }
  // Besides returning the bytes, saving varying values fills fs.Font.fStore: the bytes carry
  // indexes into that store, not the deltas themselves.
  std::vector<uint8_t> Write(TGPOSSingleLookupSub& aSub) {
    TMemoryStream stream;
    aSub.SaveToFontStream(stream, nullptr);
    return stream.Bytes();
  }
  // Reads a big-endian 16-bit word, so bytes 0x00 0x44 give 0x0044. The checked at() turns a
  // subtable that is too short into an exception instead of a stray read.
  static int Word(const std::vector<uint8_t>& aBytes, size_t aAt) { return aBytes.at(aAt) << 8 | aBytes.at(aAt + 1); }
  // "glyph:x-advance@default/x-advance@bold" per item.
  std::string Describe(const TGPOSSingleLookupSub& aSub) {
    std::string text;
    for (const auto& item : aSub.Items().Items()) {
      const auto at = [&](int m) {
        // A master without a layer prints "-", which keeps a missing layer apart from a layer
        // whose value is 0.
        const TGPOSValueLayerMasterPrimary* l = item->fLayers->FindByLayer(fs.Font.M(m));
        return l ? std::to_string(l->fValue.fXAdvance) : std::string("-");
      };
      text += (text.empty() ? "" : " ") + item->fGlyphClass->DisplayName() + ":" + at(0) + "/" + at(1);
    }
    return text;
  }

  test::TGPOSTestFeatureSet fs;
};

TEST_F(GPOSSingle, EqualValuesInEveryMasterWriteFormat1) {
  TGPOSSingleLookupSub& sub = NewSub();
  for (const char* g : {"a", "b", "c"}) Add(sub, {g}, 10, 10);
  std::vector<uint8_t> bytes = Write(sub);
  EXPECT_EQ(Word(bytes, 0), 1);
  EXPECT_EQ(Word(bytes, 4), 0x0004);  // X advance only: the value does not vary
  EXPECT_EQ(Word(bytes, 6), 10);
  // The coverage: one range of glyphs 1 to 3.
  const std::vector<uint8_t> coverage(bytes.begin() + Word(bytes, 2), bytes.end());
  // Coverage format 2 with one range: start glyph 1, end glyph 3, first coverage index 0. The
  // vector runs to the end of the bytes, so this also checks that nothing follows the coverage.
  EXPECT_EQ(coverage, (std::vector<uint8_t>{0, 2, 0, 1, 0, 1, 0, 3, 0, 0}));

  // Both masters of the middle item change together, so its value still does not vary. The format
  // has to switch because the items now differ from one another, while the value format stays at X
  // advance alone.
  for (int m = 0; m < 2; ++m) (*sub.Items()[1]->fLayers)[m].fValue.fXAdvance = 12;
  bytes = Write(sub);
  EXPECT_EQ(Word(bytes, 0), 2);
  EXPECT_EQ(Word(bytes, 4), 0x0004);
  EXPECT_EQ(Word(bytes, 6), 3);
  // The format 2 header takes 8 bytes, and each record is a single word because there is no
  // variation column.
  EXPECT_EQ(std::vector<int>({Word(bytes, 8), Word(bytes, 10), Word(bytes, 12)}), std::vector<int>({10, 12, 10}));
}

// Values equal in the default master but not in the bold one used to be
// taken as equal: format 1 with the first item's variation for all.
TEST_F(GPOSSingle, ValuesDifferingOnlyInAnotherMasterKeepTheirVariations) {
  TGPOSSingleLookupSub& sub = NewSub();
  // Measured from the default master, the bold deltas are 20 - 10 = 10, 30 - 10 = 20 and 10 - 10 =
  // 0.
  Add(sub, {"a"}, 10, 20);
  Add(sub, {"b"}, 10, 30);
  Add(sub, {"c"}, 10, 10);
  const std::vector<uint8_t> bytes = Write(sub);
  ASSERT_EQ(Word(bytes, 0), 2);
  EXPECT_EQ(Word(bytes, 4), 0x0044);  // X advance and its variation index
  ASSERT_EQ(Word(bytes, 6), 3);
  // Per record the default value and the offset of its VariationIndex table.
  std::vector<int> deltas;
  // A record is two words, value and offset, so record i starts at 8 + 4 * i and its offset word
  // is at 10 + 4 * i.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Word(bytes, 8 + 4 * i), 10);
    const int offset = Word(bytes, 10 + 4 * i);
    // A null offset means the value has no variation, as for "c", which is 10 in both masters.
    if (offset == 0) {
      deltas.push_back(0);
      continue;
    }
    // In a VariationIndex table the outer and inner index come first, and the third word, 0x8000,
    // tells it from an ordinary device table.
    EXPECT_EQ(Word(bytes, offset + 4), 0x8000);
    // The delta is taken at the bold master's own location, the peak of its region, where the
    // whole difference applies.
    deltas.push_back(fs.Font.fStore.GetDelta({1.0}, Word(bytes, offset), Word(bytes, offset + 2)));
  }
  EXPECT_EQ(deltas, (std::vector<int>{10, 20, 0}));
  EXPECT_FALSE(sub.Matches(sub));
}

TEST_F(GPOSSingle, FontSaveBreaksClassesAndKeepsTheFirstItemOfAGlyph) {
  TGPOSSingleLookupSub& sub = NewSub();
  Add(sub, {"d", "b"}, 5, 5);
  Add(sub, {"a"}, 7, 7);
  Add(sub, {"b"}, 9, 9);
  // Counts glyphs, not items: two for the class of "d" and "b", plus one each for the other two.
  EXPECT_EQ(sub.GetFullItemCount(), 4);
  sub.PrepareForFontSave();
  // Preparing leaves one glyph per item in glyph order. "b" occurs in the first and the third item
  // and keeps the 5 of the first; the 9 is dropped.
  EXPECT_EQ(Describe(sub), "a:7/7 b:5/5 d:5/5");
  const std::vector<uint8_t> bytes = Write(sub);
  EXPECT_EQ(Word(bytes, 0), 2);
  EXPECT_EQ(Word(bytes, 6), 3);
}

TEST_F(GPOSSingle, OversizedSubtablesSplitAfterTheLastRecordThatFits) {
  // One item past the limit and exactly at it. With 4-byte records after the 8-byte header, 16378
  // items end at 8 + 4 * 16378 = 65520, close to the reach of a 16-bit offset.
  for (const auto& [count, parts] : std::vector<std::pair<int, int>>{{16379, 2}, {16378, 1}}) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("g" + std::to_string(i));
    test::TGPOSTestFeatureSet big(names, 1);
    big.Font.AddMaster({1.0});
    TAbstractFeatureSetLookup* lookup = big.Set.AddLookup(TLookupKind::lkSingleAdjustment);
    auto& sub = static_cast<TGPOSSingleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
    big.Set.fGlyphClasses.BeginFastGlyphId();
    for (int i = 0; i < count; ++i) {
      TGPOSSingle* item = sub.AddItem(big.Set.fGlyphClasses.ForceByGlyphId(i));
      // Neighbouring items differ, which rules out format 1, and each grows by 1 in the second
      // master, which adds the variation column to the record.
      item->fLayers->AddMaster(big.Font.M(0)).fValue.Assign(XAdvance(i % 100));
      item->fLayers->AddMaster(big.Font.M(1)).fValue.Assign(XAdvance(i % 100 + 1));
    }
    big.Set.fGlyphClasses.EndFastGlyphId();
    // The item limit holds for 4-byte records, so a different record size must stop the test here.
    ASSERT_EQ(ValueFormatSize(sub.GetValueFormats()), 4);
    lookup->PrepareForSave();
    ASSERT_EQ(lookup->SubTables().Count(), parts) << count;
    EXPECT_EQ(lookup->SubTables()[0]->GetItemCount(), std::min(count, 16378));
    EXPECT_EQ(lookup->GetItemCount(), count);
  }
}

TEST_F(GPOSSingle, FontStreamFormatsAndBadInput) {
  // Format 2: coverage a b c d e, valueFormat X advance, three values.
  const std::vector<uint8_t> format2 = {0, 2, 0, 14, 0, 4, 0, 3, 0, 1, 0, 2, 0, 3,
                                        0, 1, 0, 5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
  TGPOSSingleLookupSub& sub = NewSub();
  TReadOnlyMemoryStream stream(format2.data(), static_cast<int64_t>(format2.size()));
  sub.LoadFromFontStream(stream);
  // The coverage names five glyphs but there are three values, so "d" and "e" get no item. Without
  // variation data just the default master receives a layer.
  EXPECT_EQ(Describe(sub), "a:1/- b:2/- c:3/-");

  const std::vector<uint8_t> format3 = {0, 3, 0, 0, 0, 0};
  TGPOSSingleLookupSub& other = NewSub();
  TReadOnlyMemoryStream stream3(format3.data(), static_cast<int64_t>(format3.size()));
  other.LoadFromFontStream(stream3);
  // An unknown format is no error: the subtable simply stays empty, unlike the truncated data
  // below.
  EXPECT_TRUE(other.GetEmpty());

  // The cuts fall inside the coverage offset, inside the first value, and after the coverage's
  // format word but before its glyph count.
  for (size_t cut : {size_t{3}, size_t{9}, size_t{16}}) {
    TGPOSSingleLookupSub& bad = NewSub();
    TReadOnlyMemoryStream truncated(format2.data(), static_cast<int64_t>(cut));
    EXPECT_THROW(bad.LoadFromFontStream(truncated), Exception) << cut;
  }
}

TEST_F(GPOSSingle, ReadsWhatItWritesWithVariations) {
  TGPOSSingleLookupSub& sub = NewSub();
  Add(sub, {"a"}, 10, 20);
  Add(sub, {"b"}, -4, 6);
  const std::vector<uint8_t> bytes = Write(sub);
  TGPOSSingleLookupSub& again = NewSub();
  // Reading back works with the same font because the deltas are in its store, which Write filled.
  TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  again.LoadFromFontStream(stream);
  EXPECT_EQ(Describe(again), "a:10/20 b:-4/6");
}

TEST_F(GPOSSingle, RunTakesTheValueOfTheSegmentsMasterAndSkipsIgnoredGlyphs) {
  TGPOSSingleLookupSub& sub = NewSub();
  Add(sub, {"a", "acute"}, 10, 20);
  TScriptSegment segment;
  segment.Add(nullptr, fs.Font["a"]);
  // "acute" is covered by the item, so its 0 below comes from the mark being ignored; "b" gets 0
  // because no item covers it.
  segment.Add(nullptr, fs.Font["acute"])->fOTType = TGlyphOpenTypeType::gotMark;
  segment.Add(nullptr, fs.Font["b"]);
  // Selects the bold master, hence 20 and not the default's 10.
  segment.fLayerInstance = fs.Font.M(1);
  sub.fParent->fFlags = cLookupFlagIgnoreMarks;
  sub.fParent->ApplyToRunFull(segment, 0);
  EXPECT_EQ(segment.Items(0)->fXAdvance, 20);
  EXPECT_EQ(segment.Items(1)->fXAdvance, 0);
  EXPECT_EQ(segment.Items(2)->fXAdvance, 0);
}

TEST_F(GPOSSingle, ProjectAndUndoStreamsRestoreTheItems) {
  TGPOSSingleLookupSub& sub = NewSub();
  Add(sub, {"a"}, 1, 2);
  Add(sub, {"b"}, 3, 4);
  Add(sub, {"c"}, 5, 6);
  fs.Set.RebuildIds();
  TMemoryStream project;
  sub.SaveToProjectStreamVX14(project);
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  project.SetPosition(0);
  TGPOSSingleLookupSub& copy = NewSub();
  copy.LoadFromProjectStreamVX13(project, cFeatureSetStreamVersion);
  EXPECT_EQ(Describe(copy), "a:1/2 b:3/4 c:5/6");
  EXPECT_TRUE(copy.Matches(sub));

  Class({"b"})->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  TMemoryStream undo;
  // The undo data has to be saved while the marked item still exists; loading it later puts "b"
  // back between "a" and "c".
  sub.SaveToUndoStream(undo);
  sub.DeleteMarkedGlyphs();
  EXPECT_EQ(Describe(sub), "a:1/2 c:5/6");
  undo.SetPosition(0);
  sub.LoadFromUndoStream(undo);
  EXPECT_EQ(Describe(sub), "a:1/2 b:3/4 c:5/6");

  // An index beyond the list is refused.
  TMemoryStream bad;
  WriteInteger(bad, 1);
  // The list holds three items at this point, so index 9 is out of range, and the message must
  // quote it.
  WriteInteger(bad, 9);
  WriteInteger(bad, -1);
  WriteInteger(bad, 0);
  bad.SetPosition(0);
  EXPECT_EQ(test::ExceptionMessage([&] { sub.LoadFromUndoStream(bad); }),
            "Undo/Redo stream error: Single index out of bounds (9)");

  // Master deletion: an item left without layers goes, and comes back.
  TGPOSSingle* boldOnly = sub.AddItem(Class({"e"}));
  // This item has no default layer, so deleting the bold master leaves it empty and it is removed,
  // while the other items just lose their bold value.
  boldOnly->fLayers->AddMaster(fs.Font.M(1)).fValue.Assign(XAdvance(8));
  fs.Set.RebuildIds();
  // The master is marked first, then the undo data is written, and after that the layers are
  // deleted.
  fs.Font.M(1)->MarkForDeletion();
  TMemoryStream masters;
  sub.SaveToUndoStreamMasters(masters);
  sub.DeleteMaster(fs.Font.M(1));
  EXPECT_EQ(Describe(sub), "a:1/- b:3/- c:5/-");
  masters.SetPosition(0);
  sub.LoadFromUndoStreamMasters(masters);
  EXPECT_EQ(Describe(sub), "a:1/2 b:3/4 c:5/6 e:-/8");
}

TEST_F(GPOSSingle, ImportMasterTakesTheOtherFontsValuesByNames) {
  test::TGPOSTestFeatureSet source({".notdef", "a", "Q"});
  auto* from = static_cast<TGPOSSingleLookup*>(source.Set.AddLookup(TLookupKind::lkSingleAdjustment));
  auto& fromSub = static_cast<TGPOSSingleLookupSub&>(*from->AddSubTable());
  for (const auto& [glyph, value] : std::vector<std::pair<std::string, int>>{{"a", 30}, {"Q", 50}})
    fromSub.AddItem(test::TestClass(source.Set, source.Font, {glyph}))->fLayers->AddMaster(source.Font.M(0)).fValue.Assign(
        XAdvance(value));
  auto* into = static_cast<TGPOSSingleLookup*>(fs.Set.AddLookup(TLookupKind::lkSingleAdjustment));
  TGPOSSingleLookupSub& sub = static_cast<TGPOSSingleLookupSub&>(*into->AddSubTable());
  into->ImportMaster(fs.Font.M(1), from, source.Font.M(0));
  // The imported 30 lands in the bold master, and the new item also gets a default layer with the
  // value 0.
  EXPECT_EQ(Describe(sub), "a:0/30");  // Q is not a glyph of this font
}

}  // namespace
}  // namespace vf
