/*
 * Checks how a stored naming record is read into the name lists of a font's global metrics and of
 * one instance. Record writes a stream of a chosen version with the marker texts "t0", "t1" and so
 * on, and TTarget reads the default names back in the same order. The tests cover the layout of
 * several versions, name records that override the plain texts, truncated input and a very large
 * number of records.
 */
#include "font/fontnaming.h"

#include <gtest/gtest.h>

#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// The 25 stored texts in record order: "t0" .. "t24".
std::string Text(size_t aIndex) { return "t" + std::to_string(aIndex); }

// Versions above 2 put the name records before the texts, and versions above 3 add one byte
// between them. A wrong condition here would shift every text that follows.
std::vector<uint8_t> Record(int32_t aVersion, const TNameInfoList& aRecords, size_t aTexts) {
  TMemoryStream s;
  WriteInteger(s, aVersion);
  if (aVersion > 2) aRecords.SaveToStream(s);
  if (aVersion > 3) WriteByte(s, 0xAB);
  for (size_t i = 0; i < aTexts; ++i) WriteUnicodeString(s, Text(i));
  return s.Bytes();
}

struct TTarget {
  TGlobalMetrics Global;
  TVarInstance Instance;
  // The default-language texts of the record's lists, in record order.
  std::vector<std::string> Defaults() {
    // The order of this array is the order of the texts in the stream, so entry 3 must receive
    // "t3". Entries 22 to 24 are filled from version 7 on and stay empty for the earlier versions
    // tested.
    TVarInstance& v = Instance;
    TGlobalMetrics& g = Global;
    const TSingleNameList* lists[] = {
        &v.NameFullFontName(), &v.NameFontFamily(), &g.fNameCopyright, &v.NameFontSubfamily(), &g.fFontName,
        &v.StyleName(), &v.NameWWSFamily(), &v.NameWWSSubfamily(), &v.NameVersion(), &v.NameUniqueFontID(),
        &v.NamePostScript(), &v.NamePostScriptCIDFindfontName(), &v.NameCompatibleFull(), &g.fNameSample,
        &g.fNameTrademark, &g.fNameLicense, &g.fNameLicenseURL, &g.fNameVendor, &g.fNameVendorURL,
        &g.fNameDesigner, &g.fNameDesignerURL, &g.fNameDescription, &g.fNamePaletteBackgroundLight,
        &g.fNamePaletteBackgroundDark, &g.fNameVarPostScriptPrefix};
    std::vector<std::string> texts;
    for (const TSingleNameList* l : lists) texts.push_back(l->GetDefaultName());
    return texts;
  }
};

TEST(FontNaming, EachVersionFillsItsNames) {
  struct TCase {
    int32_t Version;
    size_t Texts;
  } const cases[] = {{0, 0}, {1, 3}, {2, 22}, {3, 22}, {5, 22}, {6, 22}, {7, 25}};
  for (const TCase& c : cases) {
    TTarget target;
    TMemoryStream s(Record(c.Version, TNameInfoList(), c.Texts));
    TFontNaming naming;
    naming.LoadFromStream(s, target.Global, target.Instance);
    // Nothing may be left over, so a reader that skips a trailing field fails even if the names
    // look right.
    EXPECT_EQ(s.Remaining(), 0) << c.Version;
    const std::vector<std::string> texts = target.Defaults();
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], i < c.Texts ? Text(i) : "") << c.Version << " " << i;
  }
}

TEST(FontNaming, RecordsOverrideByNameId) {
  TNameInfoList records;
  records.AddName(1031, 1, "Familie");
  records.AddName(1033, 4, "Record Full Name");
  records.AddName(1033, 15, "unused");
  records.AddName(1036, 25, "Préfixe");
  records.AddName(1033, 1, "<Font Family> Record");
  TTarget target;
  TMemoryStream s(Record(4, records, 22));
  TFontNaming naming;
  naming.LoadFromStream(s, target.Global, target.Instance);
  const TSingleNameList& family = target.Instance.NameFontFamily();
  EXPECT_EQ(family.Count(), 2);
  EXPECT_EQ(family.NameByLanguage(1031), "Familie");
  // Placeholders of records up to version 4 are rewritten.
  EXPECT_EQ(family.GetDefaultName(), "<Font Family Localized> Record");
  EXPECT_EQ(target.Instance.NameFullFontName().GetDefaultName(), "Record Full Name");
  // A version 4 record carries only 22 texts, so the prefix can come only from the record with ID
  // 25.
  EXPECT_EQ(target.Global.fNameVarPostScriptPrefix.NameByLanguage(1036), "Préfixe");
  EXPECT_EQ(naming.NameInfoList().Count(), 5);
  for (const TSingleNameList* l : target.Global.NameLists())
    for (int i = 0; i < l->Count(); ++i) EXPECT_NE(l->Get(i).Value, "unused");

  TSingleNameList custom;
  naming.FillFromCustom(custom, 1);
  EXPECT_EQ(custom.Count(), 2);
  EXPECT_EQ(custom.Get(0).Language, 1031);
}

TEST(FontNaming, TruncatedRecordsRaiseAndLeaveTheNames) {
  TNameInfoList records;
  records.AddName(1033, 2, "Record Style");
  const std::vector<uint8_t> bytes = Record(7, records, 25);
  // Each cut is shorter than the whole record, so each one must raise. The kept family and the
  // empty subfamily, for which a record with ID 2 exists, show that names are assigned only after
  // everything was read.
  for (size_t size = 0; size < bytes.size(); size += 7) {
    TTarget target;
    target.Instance.NameFontFamily().SetDefaultName("Kept");
    TMemoryStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    TFontNaming naming;
    EXPECT_THROW(naming.LoadFromStream(cut, target.Global, target.Instance), EReadError) << size;
    EXPECT_EQ(target.Instance.NameFontFamily().GetDefaultName(), "Kept");
    EXPECT_EQ(target.Instance.NameFontSubfamily().Count(), 0);
  }
}

// 65,535 records of one name ID, each of its own language but the last,
// which repeats the first: the repeat replaces the first record's text in
// its place, and every language reaches the name list once. Both steps look
// up records by language and name ID: with a scan per record this input
// costs minutes.
TEST(FontNaming, ManyRecordsCostInProportionToTheirCount) {
  constexpr int32_t cRecords = 65535;
  TMemoryStream s;
  WriteInteger(s, 3);
  WriteInteger(s, cRecords);
  for (int32_t i = 0; i < cRecords; ++i) {
    // Languages run from 0x10000 to 0x10000 + 65533 and the last record repeats 0x10000, which
    // makes 65534 distinct ones. They start above 1033, so none replaces the stored default, and
    // the family ends up with 65534 + 1 entries.
    WriteInteger(s, i + 1 == cRecords ? 0x10000 : 0x10000 + i);
    WriteInteger(s, 1);
    WriteUnicodeString(s, i + 1 == cRecords ? "last" : "");
  }
  for (size_t i = 0; i < 22; ++i) WriteUnicodeString(s, Text(i));
  // Writing leaves the position at the end, so the stream is rewound before loading.
  s.SetPosition(0);
  TTarget target;
  TFontNaming naming;
  naming.LoadFromStream(s, target.Global, target.Instance);
  ASSERT_EQ(naming.NameInfoList().Count(), cRecords - 1);
  EXPECT_EQ(naming.NameInfoList().Get(0).NameString, "last");
  const TSingleNameList& family = target.Instance.NameFontFamily();
  EXPECT_EQ(family.Count(), cRecords);  // the stored default and each language
  EXPECT_EQ(family.NameByLanguage(0x10000), "last");
  EXPECT_EQ(family.Get(family.Count() - 1).Language, 0x10000 + cRecords - 2);
  EXPECT_EQ(family.GetDefaultName(), Text(1));
}

}  // namespace
}  // namespace vf
