/*
 * Checks the fixed tables behind lookup kinds, lookup flags and value formats. The program's own
 * kind numbers cover GSUB and GPOS together, whereas font files number lookup types separately in
 * each table, so the main test runs every row through the conversion in both directions. The other
 * tests cover the extension types, the context groups and the names and sizes derived from single
 * bits.
 */
#include "fontdata/lookuptypes.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

using K = TLookupKind;
using T = TLookupTable;

TEST(LookupKinds, NamesTablesAndOpenTypeTypes) {
  struct Row {
    int Kind;
    const char* Name;
    T Table;
    uint16_t Type;
  };
  // Kinds 9, 10 and 18 are gaps: they have an empty name and fall back to GSUB with type 0, as
  // Unknown does. Type 0 thus means that a kind has no number in the file.
  const Row rows[] = {
      {0, "Unknown", T::ltGSUB, 0},           {1, "SingleAdjustment", T::ltGPOS, 1},
      {2, "PairAdjustment", T::ltGPOS, 2},    {3, "MarkToBase", T::ltGPOS, 4},
      {4, "MarkToMark", T::ltGPOS, 6},        {5, "ChainedContextPositioning", T::ltGPOS, 8},
      {6, "MarkToLigature", T::ltGPOS, 5},    {7, "CursiveAttachment", T::ltGPOS, 3},
      {8, "ContextPositioning", T::ltGPOS, 7}, {9, "", T::ltGSUB, 0},
      {10, "", T::ltGSUB, 0},                 {11, "SingleSubstitution", T::ltGSUB, 1},
      {12, "MultipleSubstitution", T::ltGSUB, 2}, {13, "Alternate", T::ltGSUB, 3},
      {14, "Ligature", T::ltGSUB, 4},         {15, "ChainingContext", T::ltGSUB, 6},
      {16, "Context", T::ltGSUB, 5},          {17, "ReverseChainingContext", T::ltGSUB, 8},
      {18, "", T::ltGSUB, 0},                 {255, "Extension", T::ltGSUB, 0},
  };
  for (const Row& r : rows) {
    const K kind = static_cast<K>(r.Kind);
    // Adds the kind to failure messages, as the checks are the same for each row.
    SCOPED_TRACE(r.Kind);
    EXPECT_EQ(LookupTypeToString(kind), r.Name);
    const TLookupTableAndType tt = LookupTypeToTableAndType(kind);
    EXPECT_EQ(tt.Table, r.Table);
    EXPECT_EQ(tt.OpenTypeType, r.Type);
    EXPECT_EQ(LookupTypeToOpenTypeType(kind), r.Type);
    EXPECT_EQ(IsGPOSLookupType(kind), r.Kind >= 1 && r.Kind <= 8);
    EXPECT_EQ(IsGSUBLookupType(kind), r.Kind >= 11 && r.Kind <= 17);
    EXPECT_EQ(IsUnknownLookupType(kind), r.Kind == 0);
    // Every named table kind survives the round trip through the file numbering.
    if (r.Type != 0) {
      EXPECT_EQ(LookupTypeFromTableAndType(r.Table, r.Type), kind);
    }
  }
}

TEST(LookupKinds, ContextKindsAndExtensionTypes) {
  for (int k : {5, 8, 15, 16}) {
    EXPECT_TRUE(IsContextLookupType(static_cast<K>(k)));
    EXPECT_TRUE(IsForwardContextLookupType(static_cast<K>(k)));
  }
  EXPECT_TRUE(IsContextLookupType(K::lkReverseChainingContext));
  EXPECT_FALSE(IsForwardContextLookupType(K::lkReverseChainingContext));
  EXPECT_FALSE(IsContextLookupType(K::lkPairAdjustment));
  // Extension has a different number in each table, 9 in GPOS and 7 in GSUB. Both give the same
  // kind, so the table cannot be recovered from it, and the way back yields type 0.
  EXPECT_EQ(LookupTypeFromTableAndType(T::ltGPOS, 9), K::lkExtension);
  EXPECT_EQ(LookupTypeFromTableAndType(T::ltGSUB, 7), K::lkExtension);
  EXPECT_EQ(LookupTypeFromTableAndType(T::ltGSUB, 9), K::lkUnknown);
  EXPECT_EQ(LookupTypeFromTableAndType(T::ltGPOS, 0), K::lkUnknown);
}

TEST(LookupFlags, BitNames) {
  EXPECT_EQ(LookupFlagName(0), "RightToLeft");
  EXPECT_EQ(LookupFlagName(3), "IgnoreMarks");
  EXPECT_EQ(LookupFlagName(4), "UseMarkFilteringSet");
  // Bits 5 to 14 are probed at both ends; 15 is already outside the named range and gives an empty
  // string.
  EXPECT_EQ(LookupFlagName(5), "Reserved");
  EXPECT_EQ(LookupFlagName(14), "Reserved");
  EXPECT_EQ(LookupFlagName(15), "");
}

TEST(ValueFormats, TextSizeAndBits) {
  EXPECT_EQ(ValueFormatToString(0x0005), "[XPlacement,XAdvance]");
  EXPECT_EQ(ValueFormatToString(0), "[]");
  // Bits above the low eight name no field, so they add neither text nor size.
  EXPECT_EQ(ValueFormatToString(0xFF00), "[]");
  EXPECT_EQ(ValueFormatToString(0x00F0), "[XPlaDevice,YPlaDevice,XAdvDevice,YAdvDevice]");
  // Two bytes per set bit: eight bits make 16.
  EXPECT_EQ(ValueFormatSize(0x00FF), 16);
  EXPECT_EQ(ValueFormatSize(0x0100), 0);
  const TValueFormats f{TValueFormat::vfXAdvance, TValueFormat::vfXAdvDevice};
  // XAdvance is bit 2 and its device offset bit 6, so 0x04 + 0x40 = 0x44.
  EXPECT_EQ(ValueFormatsToWord(f), 0x0044);
  EXPECT_TRUE(ValueFormatsFromWord(0x0044) == f);
  EXPECT_EQ(ValueFormatSize(f), 4);
  EXPECT_EQ(OpenTypeIconImageIndex(-3), 177);
}

}  // namespace
}  // namespace vf
