/*
 * Checks how TGlobalMetrics reads and writes its stream layouts. The current form goes through
 * SaveToStream and back through LoadFromStream, while the older layouts are written field by field
 * with the stream primitives. WriteHead and WriteRangesAndVendor hold the parts those older
 * layouts share. After a load the tests expect Remaining to be 0, which shows that the loader
 * consumed exactly the bytes of that layout.
 */
#include "fontdata/globalmetrics.h"

#include <gtest/gtest.h>

#include <array>

#include "fontdata/streamprimitives.h"

namespace vf {
namespace {

TEST(GlobalMetrics, DefaultsAndLastResort) {
  TGlobalMetrics m;
  EXPECT_TRUE(m.fUseTypoMetrics);
  EXPECT_EQ(m.fFontEmbedding, 8);
  EXPECT_EQ(m.fLowestRecPPEM, 7);
  // 0x400B is 0x4000 plus 0x000B, so clearing the last-resort bit must leave the low flags
  // untouched.
  m.fFlags = 0x400B;
  m.SetLastResort(false);
  EXPECT_EQ(m.fFlags, 0x000B);
  m.fFlags = 0;
  m.SetLastResort(true);
  EXPECT_EQ(m.fFlags, 0x4000);
  EXPECT_TRUE(m.LastResort());
}

TEST(GlobalMetrics, CurrentFormRoundTrips) {
  TGlobalMetrics m;
  m.fFontRevision = TFixedRec::FromRaw(0x00028000);
  m.fUnitsPerEm = 2048;
  m.fCreated = 3600000000LL;
  m.fFlags = 0x0B;
  m.fDataDlng = "Latn,Cyrl";
  m.fMaxStackElements = 512;
  m.fUnicodeRange4 = 0x80000000u;
  m.fVendID = TTag('Q', 'S', 'T', 'N');
  // Set against its default of true, so that a loader which skipped the field would fail the
  // comparison below.
  m.fUseTypoMetrics = false;
  m.fUpperOpticalPointSize = 72;
  m.fFontName.AddName(1033, "Family");
  m.fNameVarPostScriptPrefix.AddName(1031, "Prefix");
  TMemoryStream s;
  m.SaveToStream(s);
  s.SetPosition(0);
  TGlobalMetrics back;
  back.LoadFromStream(s, 15);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_TRUE(back.Equals(m));
  TGlobalMetrics copy;
  copy.Assign(m);
  EXPECT_TRUE(copy.Equals(m));
  // One extra name is enough to break equality, so Equals has to look into the name lists and not
  // just at the numbers.
  copy.fNameSample.AddName(1033, "x");
  EXPECT_FALSE(copy.Equals(m));
  // A cut stream fails instead of making values up.
  std::vector<uint8_t> bytes = s.Bytes();
  bytes.resize(bytes.size() - 5);
  TMemoryStream cut(bytes);
  EXPECT_THROW(back.LoadFromStream(cut, 15), EReadError);
}

// The head of every layout: revision, units, dates, ppem and flags.
void WriteHead(TStream& s, int32_t aSubVersion) {
  // A negative sub-version selects the older head, which has no sub-version field and stores the
  // revision as a double. Both branches write 1.5, as 0x00018000 in fixed form.
  if (aSubVersion >= 0) {
    WriteInteger(s, aSubVersion);
    WriteBigEndianFixed(s, TFixedRec::FromRaw(0x00018000));
  } else {
    WriteDouble(s, 1.5);
  }
  WriteInteger(s, 1000);
  WriteBigEndianInt64(s, 1);
  WriteBigEndianInt64(s, 2);
  WriteInteger(s, 9);
  WriteInteger(s, 3);
}

void WriteRangesAndVendor(TStream& s) {
  for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u}) WriteCardinal(s, v);
  WriteTag(s, TTag('A', 'B', 'C', 'D'));
}

TEST(GlobalMetrics, BlockVersion14HasNoSubVersion) {
  TMemoryStream s;
  WriteHead(s, -1);
  // The 0xEE bytes stand where the loader has to skip. Their number is part of the layout: one
  // more or less would shift the fields after them.
  for (int i = 0; i < 12; ++i) WriteByte(s, 0xEE);
  WriteBigEndianUnicodeString(s, "dflt");
  WriteBigEndianUnicodeString(s, "");
  for (int i = 0; i < 22; ++i) WriteByte(s, 0xEE);
  WriteInteger(s, 4);  // embedding
  for (int i = 0; i < 4; ++i) WriteByte(s, 0xEE);
  WriteRangesAndVendor(s);
  WriteInteger(s, 6);
  WriteInteger(s, 12);
  s.SetPosition(0);
  TGlobalMetrics m;
  // Set before the load to show that a layout without name lists leaves the existing ones alone.
  m.fFontName.AddName(1033, "kept");
  // 7 is none of the expected defaults, so the check below passes only if the load itself sets the
  // seven fields.
  for (int32_t* v : {&m.fMaxZones, &m.fMaxTwilightPoints, &m.fMaxStorage, &m.fMaxFunctionDefs, &m.fMaxInstructionDefs,
                     &m.fMaxStackElements, &m.fMaxSizeOfInstructions})
    *v = 7;
  m.LoadFromStream(s, 14);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(m.fFontRevision.Major, 1);
  EXPECT_EQ(m.fFontRevision.Minor, 0x8000);
  // An old project carries no maxp fields: the seven take fixed defaults.
  EXPECT_EQ((std::array{m.fMaxZones, m.fMaxTwilightPoints, m.fMaxStorage, m.fMaxFunctionDefs, m.fMaxInstructionDefs,
                        m.fMaxStackElements, m.fMaxSizeOfInstructions}),
            (std::array{2, 500, 1000, 300, 0, 10000, 30000}));
  EXPECT_EQ(m.fDataDlng, "dflt");
  EXPECT_EQ(m.fFontEmbedding, 4);
  EXPECT_EQ(m.fUnicodeRange4, 6u);
  EXPECT_EQ(m.fVendID, TTag('A', 'B', 'C', 'D'));
  EXPECT_EQ(m.fUpperOpticalPointSize, 12);
  EXPECT_EQ(m.fFontName.GetDefaultName(), "kept");  // no name lists in this layout
}

TEST(GlobalMetrics, SubVersionsThreeAndFour) {
  for (int32_t sub : {3, 4}) {
    TMemoryStream s;
    WriteHead(s, sub);
    WriteBigEndianUnicodeString(s, "");
    WriteBigEndianUnicodeString(s, "");
    WriteInteger(s, 2);
    WriteRangesAndVendor(s);
    // Sub-version 4 adds this one boolean. Sub-version 3 lacks it, so the field keeps its default
    // of true.
    if (sub == 4) WriteBoolean(s, false);
    WriteInteger(s, 0);
    WriteInteger(s, 0);
    TSingleNameList names;
    names.AddName(1033, "N");
    for (int i = 0; i < 14; ++i) names.SaveToStream(s);
    s.SetPosition(0);
    TGlobalMetrics m;
    m.LoadFromStream(s, 15);
    EXPECT_EQ(s.Remaining(), 0) << sub;
    EXPECT_EQ(m.fMaxStorage, 1000) << sub;
    EXPECT_EQ(m.fUseTypoMetrics, sub == 3) << sub;
    EXPECT_EQ(m.fNameVarPostScriptPrefix.GetDefaultName(), "N") << sub;
  }
}

}  // namespace
}  // namespace vf
