// The contextual, extension and placeholder lookups of GPOS: nested pair
// adjustment applied in context, and extension subtables read into their
// inner lookup.
#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gpospairlookup.h"

namespace vf {
namespace {

class GPOSContext : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }

  // The order of the names gives the glyph ids: A is 1 and V is 2. The hand-written PairPos words
  // further down name both by number, so a glyph put in front of them would break that table.
  test::TGPOSTestFeatureSet fs{{".notdef", "A", "V", "T", "o"}};
};

TEST_F(GPOSContext, ChainingRulesApplyNestedKerningOnlyInContext) {
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  auto* kern = static_cast<TGPOSPairLookup*>(fs.Set.AddLookup(TLookupKind::lkPairAdjustment));
  auto& pairs = static_cast<TGPOSPairLookupSub&>(*kern->AddSubTable());
  TGPOSPair* av = pairs.AddPair(classes.ForceByGlyph(fs.Font["A"]), classes.ForceByGlyph(fs.Font["V"]));
  av->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -80;
  av->fLayersSecond->AddMaster(fs.Font.M(0));

  // A V kerned only after T.
  TAbstractFeatureSetLookup* chained = fs.Set.AddLookup(TLookupKind::lkChainedContextPositioning);
  EXPECT_EQ(chained->GetLookupKind(), TLookupKind::lkChainedContextPositioning);
  auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*chained->AddSubTable());
  TContextRule* rule = sub.fRules.Add(std::make_unique<TContextRule>(&fs.Set));
  rule->fBackTrack.Add(classes.ForceByGlyph(fs.Font["T"]));
  rule->fInput.Add(classes.ForceByGlyph(fs.Font["A"]));
  rule->fInput.Add(classes.ForceByGlyph(fs.Font["V"]));
  // The 0 counts from the first input glyph and not from the backtrack. In T A V the input starts
  // at run index 1, so the kerning lands on A there.
  rule->fSubstTables.Add(kern, 0);

  // A fresh segment per call keeps one run's adjustments out of the next. The text holds the
  // adjustments in glyph order, not the glyph widths.
  const auto run = [&](const std::vector<std::string>& aGlyphs) {
    TScriptSegment segment;
    for (const std::string& g : aGlyphs) segment.Add(nullptr, fs.Font[g]);
    chained->ApplyToRunFull(segment, 0);
    std::string advances;
    for (int i = 0; i < segment.Count(); ++i) advances += (i ? " " : "") + std::to_string(segment.Items(i)->fXAdvance);
    return advances;
  };
  EXPECT_EQ(run({"T", "A", "V"}), "0 -80 0");
  EXPECT_EQ(run({"o", "A", "V"}), "0 0 0");

  // Written as chaining context positioning and read back.
  TMemoryStream stream;
  // The saved record refers to the kerning lookup by number, so the ids have to be settled before
  // the save; the last check compares the number read with kern's.
  fs.Set.RebuildIds();
  sub.SaveToFontStream(stream, nullptr);
  stream.SetPosition(0);
  auto& again = static_cast<TAbstractContextBaseLookupSub&>(*chained->AddSubTable());
  again.LoadFromFontStream(stream);
  ASSERT_EQ(again.fRules.Count(), 1);
  // The records stay unresolved until the reader resolves them.
  EXPECT_TRUE(again.fRules[0]->fInput.Matches(rule->fInput));
  EXPECT_TRUE(again.fRules[0]->fBackTrack.Matches(rule->fBackTrack));
  ASSERT_EQ(again.fRules[0]->fSubstTables.Count(), 1);
  EXPECT_EQ(again.fRules[0]->fSubstTables[0]->fIndex, static_cast<uint32_t>(kern->fId234));
}

TEST_F(GPOSContext, ExtensionSubtablesFeedOneInnerLookupOrAPlaceholder) {
  TGPOSExtensionLookup extension(&fs.Set);
  extension.fFlags = cLookupFlagIgnoreMarks;
  // An extension subtable naming type 2 with a PairPos format 1 subtable
  // (A V, X advance -50) at offset 8.
  TMemoryStream data;
  // The extension takes bytes 0 to 7: format 1, type 2 and a 32-bit offset of 8. Offsets in the
  // pair subtable count from its own start: six header words make 12 bytes, where the coverage of
  // glyph 1 begins, and its three words lead to the pair set at 18. Value format 4 means one X
  // advance per pair.
  for (uint16_t w : std::initializer_list<uint16_t>{1, 2, 0, 8, /*pair*/ 1, 12, 4, 0, 1, 18, /*coverage*/ 1, 1, 1,
                                                   /*pair set*/ 1, 2, static_cast<uint16_t>(-50)})
    WriteBigEndianWord(data, w);
  data.SetPosition(0);
  extension.AddSubTable()->LoadFromFontStream(data);
  ASSERT_NE(extension.fTable, nullptr);
  EXPECT_EQ(extension.fTable->GetLookupKind(), TLookupKind::lkPairAdjustment);
  ASSERT_EQ(extension.fTable->SubTables().Count(), 1);
  auto& pair = static_cast<TGPOSPairLookupSub&>(*extension.fTable->SubTables()[0]);
  ASSERT_EQ(pair.Items().Count(), 1);
  EXPECT_EQ((*pair.Items()[0]->fLayersFirst)[0].fValue.fXAdvance, -50);
  // The flags were set on the extension lookup, so the inner one can have them only by their being
  // handed on.
  EXPECT_EQ(extension.TakeTable()->fFlags, cLookupFlagIgnoreMarks);

  TGPOSExtensionLookup unknown(&fs.Set);
  TMemoryStream other;
  // Type 12 is no GPOS lookup type, and 400 lies far past the 8 bytes written, so a reader that
  // followed the offset would run out of data.
  for (uint16_t w : {1, 12, 0, 400}) WriteBigEndianWord(other, w);  // the offset is never followed
  other.SetPosition(0);
  unknown.AddSubTable()->LoadFromFontStream(other);
  ASSERT_NE(unknown.fTable, nullptr);
  EXPECT_TRUE(unknown.fTable->IsUnknown());
  EXPECT_EQ(unknown.fTable->SubTables().Count(), 0);
}

TEST_F(GPOSContext, ExtensionTypesMakeTheLookupOfTheirKind) {
  const std::vector<std::pair<uint16_t, TLookupKind>> cases = {
      {1, TLookupKind::lkSingleAdjustment}, {2, TLookupKind::lkPairAdjustment},
      {3, TLookupKind::lkCursiveAttachment}, {4, TLookupKind::lkMarkToBase},
      {5, TLookupKind::lkMarkToLigature},    {6, TLookupKind::lkMarkToMark},
      {7, TLookupKind::lkChainedContextPositioning}, {8, TLookupKind::lkChainedContextPositioning}};  // kept as chaining
  for (const auto& [type, kind] : cases) EXPECT_EQ(CreateGPOSLookupForType(&fs.Set, type)->GetLookupKind(), kind) << type;
  // Type 9 is the extension type itself, which an extension may not wrap; 0 and 10 lie outside the
  // types OpenType defines for GPOS.
  for (uint16_t type : {0, 9, 10}) EXPECT_TRUE(CreateGPOSLookupForType(&fs.Set, type)->IsUnknown()) << type;
}

}  // namespace
}  // namespace vf
