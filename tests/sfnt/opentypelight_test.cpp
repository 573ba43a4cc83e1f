/*
 * Checks the light readers for single fonts and font collections against fonts built byte by byte
 * in memory and against fonts installed on the system. The helpers build upwards: table builders
 * give bytes, Sfnt puts them behind a directory, and Collection puts several such fonts behind one
 * header. Tests then damage single bytes at computed positions or cut the data short, so the
 * layout the helpers write and the indexes the tests use must change together. Extraction tests
 * read a collection first, then set Selected on its list entries, then save. Two tests take their
 * expected results from fontTools, run as a separate process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "fontdata/namingtable.h"
#include "sfnt/installedfonts.h"
#include "sfnt/opentypelight.h"
#include "sfnt/os2table.h"
#include "sfnt/truetypecollection.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "support/peers.h"
#include "tablebytes.h"

namespace vf {
namespace {

using test::Put16;
using test::Put32;
using test::TBytes;

// Tag must be exactly four characters, as in "CFF " with its trailing space. Sfnt writes it
// character by character with no padding or check, so a shorter tag would shift all the directory
// fields after it.
struct TLightTable {
  std::string Tag;
  TBytes Bytes;
};

// A font of the given tables after the directory, each padded to 4 bytes,
// starting at aBase within the file it will be part of.
TBytes Sfnt(uint32_t aVersion, const std::vector<TLightTable>& aTables, uint32_t aBase = 0) {
  // Makes two passes over aTables: the first writes the directory with offsets worked out in
  // advance, the second appends the data. Both must use the same order and the same rounding, or
  // the offsets point at the wrong bytes. Tables stay in the order given, not sorted by tag.
  TBytes out;
  Put32(out, aVersion);
  Put16(out, static_cast<int>(aTables.size()));
  // The three binary search fields stay zero, so these fonts suit only a reader that walks the
  // directory without them.
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  // Table offsets count from the start of the whole file, hence aBase. With two tables and aBase 0
  // the first table starts at 12 + 16 * 2 = 44.
  uint32_t offset = aBase + 12 + 16 * static_cast<uint32_t>(aTables.size());
  for (const TLightTable& t : aTables) {
    for (char c : t.Tag) out.push_back(static_cast<uint8_t>(c));
    // The table checksum is left at zero and so does not match the data.
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, static_cast<uint32_t>(t.Bytes.size()));
    // Rounds up to a multiple of 4 for the next table, while the length written above stays
    // unpadded: 54 bytes of head take 56, and 5 bytes take 8.
    offset += (static_cast<uint32_t>(t.Bytes.size()) + 3) & ~3u;
  }
  // The header and directory are a multiple of 4 long, so padding by the size of out gives the
  // offsets computed above, provided aBase is a multiple of 4 too.
  for (const TLightTable& t : aTables) {
    out.insert(out.end(), t.Bytes.begin(), t.Bytes.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// Sets the family (name ID 1), the style (2) and the full name (4) for Windows, Unicode, US
// English. "Sample" and "Bold" give the full name "Sample Bold".
TBytes NameTable(const std::string& aFamily, const std::string& aStyle) {
  TTableName name;
  name.SetNameString(3, 1, aFamily, 1, 0x409);
  name.SetNameString(3, 1, aStyle, 2, 0x409);
  name.SetNameString(3, 1, aFamily + " " + aStyle, 4, 0x409);
  return test::Saved(name);
}

// aSelection goes into fsSelection unchanged: bit 0 is italic, bit 5 bold and bit 6 regular. 0x21
// is therefore bold italic, and 0x40 regular.
TBytes OS2Table(int aWeight, uint16_t aSelection) {
  TTableOS_2 os2;
  os2.usWeightClass = static_cast<uint16_t>(aWeight);
  os2.fsSelection = aSelection;
  return test::Saved(os2);
}

// Writes the 4-byte cmap header and 8 bytes per platform and encoding pair. The subtable offsets
// are zero and no subtables follow, so this serves only code that stops at the records.
TBytes CmapRecords(const std::vector<std::pair<int, int>>& aRecords) {
  TBytes out;
  Put16(out, 0);
  Put16(out, static_cast<int>(aRecords.size()));
  for (auto [platform, encoding] : aRecords) {
    Put16(out, platform);
    Put16(out, encoding);
    Put32(out, 0);
  }
  return out;
}

// The parentheses choose the constructor taking a count and a value; braces would mean a list of
// two bytes.
TBytes Zeros(size_t aCount) { return TBytes(aCount, 0); }

// The stream ends with this call, and callers often pass temporary bytes, so whatever a test asks
// of aReader afterwards must come from what it stored while reading.
void ReadLight(TOpenTypeLight& aReader, const TBytes& aBytes) {
  TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aReader.ExtractFontInfoFromStream(in);
}

TEST(OpenTypeLight, QuickValidityByExtensionAndHeadEntry) {
  const test::TScratch scratch("light_valid");
  // Five tables, the head entry inside the file, padded to 300 bytes.
  TBytes five = Sfnt(0x00010000, {{"OS/2", Zeros(8)}, {"cmap", Zeros(8)}, {"head", Zeros(54)}, {"hhea", Zeros(8)},
                                  {"name", Zeros(8)}});
  // The tables end at byte 180 (a 92-byte directory and 88 bytes of padded data); the rest is
  // filler. The 199-byte case below thus still holds every table whole, and only its total length
  // can make it fail.
  five.resize(300, 0);
  TBytes headPastEnd = five;
  // Skips the 12-byte header and two 16-byte entries (OS/2 and cmap), then 12 bytes into the head
  // entry to the top byte of its length: 54 becomes 0x10000036.
  headPastEnd[12 + 2 * 16 + 12] = 0x10;  // the head length grows past the end
  TBytes six = Sfnt(0x4F54544F, {{"CFF ", Zeros(8)}, {"OS/2", Zeros(8)}, {"cmap", Zeros(8)}, {"head", Zeros(54)},
                                 {"hhea", Zeros(8)}, {"name", Zeros(80)}});
  // 280 bytes in all, longer than the file cut to 199, so the missing head entry is what this case
  // tests.
  TBytes noHead = Sfnt(0x00010000, {{"name", Zeros(250)}});
  TBytes zeroTables = five;
  // Bytes 4 and 5 hold the table count; the entries themselves stay in place.
  zeroTables[4] = zeroTables[5] = 0;
  const struct {
    std::string Name;
    TBytes Bytes;
    bool Valid;
  } cases[] = {
      {"font.dat", five, false},        {"font.ttf", five, true},        {"font.OTF", five, true},
      {"font.ttf.gz", five, false},     {"big.ttf", headPastEnd, false}, {"font.dat", six, true},
      {"nohead.ttf", noHead, false},    {"empty.ttf", zeroTables, false},
      {"short.ttf", TBytes(five.begin(), five.begin() + 199), false},
  };
  for (const auto& c : cases) {
    const std::string path = scratch.fPath + "/" + c.Name;
    test::WriteFileBytes(path, c.Bytes);
    EXPECT_EQ(TOpenTypeLight::IsValidOpenTypeFont(path), c.Valid) << c.Name;
    std::remove(path.c_str());
  }
  EXPECT_FALSE(TOpenTypeLight::IsValidOpenTypeFont(scratch.fPath + "/missing.ttf"));
}

// The type follows from which tables are present, as their content is four zero bytes. GSUB or
// DSIG beside glyf turns fdtTrueType into fdtOpenTypeTT, and fvar wins over GPOS. The suffix of
// the registry name differs only between glyf and CFF fonts, not by these finer types.
TEST(OpenTypeLight, FontTypeAndRegistryName) {
  using enum TFontDataType;
  const TBytes name = NameTable("Sample", "Bold");
  const struct {
    uint32_t Version;
    std::vector<std::string> Tags;
    TFontDataType Type;
    const char* RegistryName;
  } cases[] = {
      {0x00010000, {"glyf", "GSUB"}, fdtOpenTypeTT, "Sample Bold (TrueType)"},
      {0x00010000, {"DSIG", "glyf"}, fdtOpenTypeTT, "Sample Bold (TrueType)"},
      {0x00010000, {"glyf"}, fdtTrueType, "Sample Bold (TrueType)"},
      {0x00010000, {"fvar", "glyf", "GPOS"}, fdtOpenTypeTTVar, "Sample Bold (TrueType)"},
      {0x4F54544F, {"CFF ", "fvar"}, fdtOpenTypeCFFVar, "Sample Bold (OpenType)"},
      {0x4F54544F, {"CFF ", "GSUB"}, fdtOpenTypeCFF, "Sample Bold (OpenType)"},
  };
  for (const auto& c : cases) {
    std::vector<TLightTable> tables;
    for (const std::string& tag : c.Tags) tables.push_back({tag, Zeros(4)});
    tables.push_back({"OS/2", OS2Table(700, 0x21)});
    tables.push_back({"name", name});
    TOpenTypeLight light;
    ReadLight(light, Sfnt(c.Version, tables));
    const TGeneralFontInfoItem& info = light.GeneralFontInfoItem();
    EXPECT_EQ(info.FVFontType, c.Type) << c.Tags[0];
    EXPECT_EQ(info.FontNameForRegistry(), c.RegistryName) << c.Tags[0];
    EXPECT_EQ(info.FontFamilyName(), "Sample");
    EXPECT_EQ(info.FontStyle(), "Bold");
    EXPECT_EQ(info.Weight, 700);
    EXPECT_EQ(info.Italic, 1);
    EXPECT_FALSE(info.IsRegular);
  }
}

// Record 3/1 is chosen wherever it stands, even after 3/0 or 3/10. Without it another platform 3
// record is taken, and with no platform 3 record both values are -1. These fonts have no name,
// OS/2 or head table, so reading must accept their absence.
TEST(OpenTypeLight, PreferredEncodingFromTheCmapRecords) {
  const struct {
    std::vector<std::pair<int, int>> Records;
    int Platform, Encoding;
  } cases[] = {
      {{{3, 0}, {3, 1}}, 3, 1}, {{{3, 10}, {3, 1}}, 3, 1}, {{{3, 10}}, 3, 10},
      {{{0, 3}, {1, 0}}, -1, -1}, {{{1, 0}, {3, 0}, {3, 10}}, 3, 0}, {{}, -1, -1},
  };
  for (const auto& c : cases) {
    TOpenTypeLight light;
    ReadLight(light, Sfnt(0x00010000, {{"cmap", CmapRecords(c.Records)}, {"glyf", Zeros(4)}}));
    EXPECT_EQ(light.PrefPlatformID(), c.Platform) << c.Records.size();
    EXPECT_EQ(light.PrefPlatformSpecificEncodingID(), c.Encoding) << c.Records.size();
  }
}

TEST(OpenTypeLight, DamagedDirectoryAndTablesRaise) {
  const TBytes good = Sfnt(0x00010000, {{"cmap", CmapRecords({{3, 1}})}, {"name", NameTable("A", "B")}});
  TBytes entryPastEnd = good;
  // The first directory entry starts at 12 and its length 12 bytes later, so the length becomes
  // 0x7F00000C, far past the end of the data.
  entryPastEnd[12 + 12] = 0x7F;  // the cmap length
  TBytes cmap = CmapRecords({{3, 1}, {3, 10}});
  cmap.resize(10);  // the second record cut short
  // The record count still says 2, which needs 4 + 2 * 8 = 20 bytes, but the directory gives the
  // table a length of 10. The directory itself is sound, so the error is the cmap one.
  const TBytes shortCmap = Sfnt(0x00010000, {{"cmap", cmap}});
  TBytes manyTables = good;
  // The count becomes 0x4002, or 16386 tables, whose directory alone would take more than 262000
  // bytes.
  manyTables[4] = 0x40;
  const struct {
    TBytes Bytes;
    std::string Message;
  } cases[] = {
      {entryPastEnd, "This is not a valid font file."},
      {manyTables, "This is not a valid font file."},
      {TBytes(good.begin(), good.begin() + 8), "This is not a valid font file."},
      {shortCmap, "The cmap table is cut short."},
  };
  for (const auto& c : cases) {
    TOpenTypeLight light;
    EXPECT_EQ(test::ExceptionMessage([&] { ReadLight(light, c.Bytes); }), c.Message);
  }
}

// A font counts as bitmap only when it has EBLC and no glyph after glyph 0 has an outline. Glyph 0
// may have one: loca {0, 8, 8, 8} gives it 8 bytes and leaves glyphs 1 and 2 empty. In {0, 4, 8,
// 8} glyph 1 has 4 bytes, which is enough to make the answer false. CFF outlines or the CBDT and
// CBLC pair also make it false, as does a missing EBLC.
TEST(OpenTypeLight, BitmapOnlyFonts) {
  // Takes byte offsets and stores their halves, as the short loca format does, so the offsets must
  // be even. A font of n glyphs needs n + 1 of them, and a glyph is empty when its offset equals
  // the next one.
  const auto loca = [](std::initializer_list<int> aOffsets) {
    TBytes out;
    for (int o : aOffsets) Put16(out, o / 2);
    return out;
  };
  const TBytes head = Zeros(54);  // short loca offsets
  const struct {
    std::vector<TLightTable> Tables;
    bool BitmapOnly;
  } cases[] = {
      {{{"EBLC", Zeros(8)}, {"glyf", Zeros(8)}, {"head", head}, {"loca", loca({0, 8, 8, 8})}}, true},
      {{{"EBLC", Zeros(8)}, {"glyf", Zeros(8)}, {"head", head}, {"loca", loca({0, 4, 8, 8})}}, false},
      {{{"EBLC", Zeros(8)}, {"glyf", Zeros(8)}, {"head", head}, {"loca", loca({0, 0, 8, 8})}}, false},
      {{{"EBLC", Zeros(8)}, {"head", head}}, true},
      {{{"CBDT", Zeros(8)}, {"CBLC", Zeros(8)}, {"EBLC", Zeros(8)}, {"head", head}}, false},
      {{{"CFF ", Zeros(8)}, {"EBLC", Zeros(8)}, {"head", head}}, false},
      {{{"glyf", Zeros(8)}, {"head", head}, {"loca", loca({0, 8, 8})}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TOpenTypeLight light;
    ReadLight(light, Sfnt(0x00010000, cases[i].Tables));
    EXPECT_EQ(light.BitmapOnly(), cases[i].BitmapOnly) << i;
  }
  for (auto [font, bitmapOnly] : {std::pair("truetype/unifont/unifont_sample.ttf", true),
                                  std::pair("truetype/dejavu/DejaVuSans.ttf", false)}) {
    TOpenTypeLight light;
    light.ExtractFontInfoFromFile(test::SystemFont(font));
    EXPECT_EQ(light.BitmapOnly(), bitmapOnly) << font;
  }
}

// A collection of the given members, each made with Sfnt at its place.
TBytes Collection(const std::vector<std::vector<TLightTable>>& aMembers, uint32_t aVersion = 0x00010000) {
  // The header is the tag "ttcf", the version, the member count and one offset per member. Because
  // the offsets come before the fonts, the fonts are built first into a list and appended at the
  // end.
  TBytes out;
  Put32(out, 0x74746366);
  Put32(out, aVersion);
  Put32(out, static_cast<uint32_t>(aMembers.size()));
  std::vector<TBytes> fonts;
  uint32_t offset = 12 + 4 * static_cast<uint32_t>(aMembers.size());
  for (const auto& tables : aMembers) {
    // The member's own place is passed as the base, since table offsets inside a collection count
    // from the start of the file. With two members the first font begins at 12 + 4 * 2 = 20.
    fonts.push_back(Sfnt(0x00010000, tables, offset));
    Put32(out, offset);
    offset += static_cast<uint32_t>(fonts.back().size());
  }
  for (const TBytes& f : fonts) out.insert(out.end(), f.begin(), f.end());
  return out;
}

TEST(TrueTypeCollection, MembersAndTheRegistryName) {
  const TBytes bytes = Collection({{{"glyf", Zeros(4)}, {"name", NameTable("A", "Regular")}, {"OS/2", OS2Table(400, 0x40)}},
                                   {{"CFF ", Zeros(4)}, {"name", NameTable("B", "Italic")}, {"OS/2", OS2Table(300, 0x01)}}});
  TTrueTypeCollection collection;
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  collection.ExtractFontInfoFromStream(in);
  ASSERT_EQ(collection.TheGeneralFontInfoList.Count(), 2);
  const TGeneralFontInfoItem& a = collection.TheGeneralFontInfoList.GetGeneralFontInfo(0);
  const TGeneralFontInfoItem& b = collection.TheGeneralFontInfoList.GetGeneralFontInfo(1);
  EXPECT_EQ(a.FVFontType, TFontDataType::fdtTrueTypeCollectionTT);
  EXPECT_EQ(b.FVFontType, TFontDataType::fdtTrueTypeCollectionCFF);
  EXPECT_EQ(a.FontFamilyName(), "A");
  EXPECT_EQ(b.FontStyle(), "Italic");
  EXPECT_TRUE(a.IsRegular);
  EXPECT_EQ(b.Italic, 1);
  EXPECT_EQ(b.Weight, 300);
  // Both members carry the same registry name, joined from all the full names, and it ends in
  // "(TrueType)" although the second member has CFF outlines.
  EXPECT_EQ(a.FontNameForRegistry(), "A Regular & B Italic (TrueType)");
  EXPECT_EQ(b.FontNameForRegistry(), "A Regular & B Italic (TrueType)");
  EXPECT_EQ(collection.FontDataSize(), static_cast<int64_t>(bytes.size()));

  // Another version lists nothing.
  const TBytes v3 = Collection({{{"glyf", Zeros(4)}}}, 0x00030000);
  TReadOnlyMemoryStream in3(v3.data(), static_cast<int64_t>(v3.size()));
  // The object that already lists two members is used again, so a count of 0 also shows that
  // reading drops the earlier list.
  collection.ExtractFontInfoFromStream(in3);
  EXPECT_EQ(collection.TheGeneralFontInfoList.Count(), 0);
}

TEST(TrueTypeCollection, QuickValidity) {
  const test::TScratch scratch("collection_valid");
  std::vector<std::vector<TLightTable>> three(3, {{"glyf", Zeros(100)}});
  TBytes good = Collection(three);
  TBytes thirdPastEnd = good;
  // The offsets start at byte 12, so 12 + 8 is the top byte of the third. The count of 3 is still
  // expected because it is reported even when a member offset fails the check.
  thirdPastEnd[12 + 8] = 0x7F;  // the third member offset
  TBytes version2 = Collection(three, 0x00020000);
  TBytes version3 = Collection(three, 0x00030000);
  TBytes short199 = good;
  short199.resize(199);
  const struct {
    TBytes Bytes;
    bool Valid;
    int Count;
  } cases[] = {{good, true, 3}, {thirdPastEnd, false, 3}, {version2, true, 3}, {version3, false, -1}, {short199, false, -1}};
  for (const auto& c : cases) {
    const std::string path = scratch.fPath + "/c.ttc";
    test::WriteFileBytes(path, c.Bytes);
    // Starts again at -1 for each case, so a count left from the case before cannot pass for a
    // result.
    int count = -1;
    EXPECT_EQ(TTrueTypeCollection::IsValidTrueTypeCollection(path, count), c.Valid);
    EXPECT_EQ(count, c.Count);
  }
}

// Reads big-endian values. at() throws past the end, so a file that came out too short fails the
// test instead of being read out of bounds.
uint32_t Get16(const TBytes& aBytes, size_t aAt) { return uint32_t{aBytes.at(aAt)} << 8 | aBytes.at(aAt + 1); }
uint32_t Get32(const TBytes& aBytes, size_t aAt) { return Get16(aBytes, aAt) << 16 | Get16(aBytes, aAt + 2); }

std::vector<std::string> ListFolder(const std::string& aFolder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) names.push_back(entry.path().filename());
  // The directory iterator gives no fixed order, and the comparisons need one. In this order
  // "Y1(1).ttf" comes before "Y1.ttf".
  std::sort(names.begin(), names.end());
  return names;
}

TBytes HeadTable() {
  TBytes head = Zeros(54);
  head[0] = 0, head[1] = 1;           // version 1.0
  head[12] = 0x5F, head[13] = 0x0F;   // magic 0x5F0F3CF5
  head[14] = 0x3C, head[15] = 0xF5;
  head[18] = 0x04;                    // unitsPerEm 1024
  // Extraction has to replace this value: if it were carried over, the sum over Y0.ttf at the end
  // of the extraction test would be wrong.
  head[8] = 0x12, head[11] = 0x34;    // a stale checkSumAdjustment
  return head;
}

// Three members; only the one at index 2 (a CFF member, named ".ttf" all the
// same) is taken.
TEST(TrueTypeCollection, ExtractsTheSelectedMembersAsTtfWhateverTheirOutlines) {
  const TBytes bytes = Collection({{{"glyf", Zeros(4)}, {"head", HeadTable()}, {"name", NameTable("A", "Regular")}},
                                   {{"glyf", Zeros(8)}, {"head", HeadTable()}, {"name", NameTable("B", "Bold")}},
                                   {{"CFF ", TBytes{1, 2, 3, 4, 5}}, {"name", NameTable("C", "Italic")}}});
  const test::TScratch scratch("collection_extract");
  TTrueTypeCollection collection;
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  collection.ExtractFontInfoFromStream(in);
  ASSERT_EQ(collection.TheGeneralFontInfoList.Count(), 3);
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(2).Selected = true;
  std::vector<std::pair<std::string, int>> reports;
  collection.OnProgress = [&](TObjectEx*, const std::string& aText, int aPercentage) {
    reports.emplace_back(aText, aPercentage);
  };
  // The stream is passed on as reading left it, and again for the second save, so saving must seek
  // to each table itself. The file name takes the member's index in the collection, here 2, not
  // its place among the selected ones.
  collection.SaveExtractedTrueTypeFontsToFileFromStream(in, scratch.fPath, "X");
  // Progress is shared among the selected members only. One member has the whole 100, with reports
  // at a third and two thirds of it.
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, int>>{{"Extract font C Italic", 33},
                                                               {"Saving font file X2.ttf", 66}}));
  EXPECT_EQ(ListFolder(scratch.fPath), (std::vector<std::string>{"X2.ttf"}));
  const TBytes cff = test::ReadFileBytes(scratch.fPath + "/X2.ttf");
  // A member without head: its directory and tables, no adjustment.
  ASSERT_GE(cff.size(), 12u + 32u);
  EXPECT_EQ(Get16(cff, 4), 2);
  EXPECT_EQ(std::string(cff.begin() + 12, cff.begin() + 16), "CFF ");
  EXPECT_EQ(Get32(cff, 12 + 12), 5u);  // the unpadded length
  EXPECT_EQ(Get32(cff, 12 + 8) % 4, 0u);

  // Both glyf members, the second written where the policy says.
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(2).Selected = false;
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(0).Selected = true;
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(1).Selected = true;
  // An existing file is kept: by default the new one takes a free name.
  test::WriteFileBytes(scratch.fPath + "/Y1.ttf", TBytes{1, 2, 3});
  // With this answer no file counts as an installed font.
  collection.IsInstalledFont = [](const std::string&) { return false; };
  reports.clear();
  // The folder ends in a slash here but not in the call above; both forms must work.
  collection.SaveExtractedTrueTypeFontsToFileFromStream(in, scratch.fPath + "/", "Y");
  EXPECT_EQ(reports.size(), 4u);
  // With two members each has a span of 50. The third report is the first one of the second
  // member, at 50 + 50 / 3, which is 66 in whole numbers.
  EXPECT_EQ(reports[2].second, 50 + 16);
  EXPECT_EQ(ListFolder(scratch.fPath), (std::vector<std::string>{"X2.ttf", "Y0.ttf", "Y1(1).ttf", "Y1.ttf"}));
  EXPECT_EQ(test::ReadFileBytes(scratch.fPath + "/Y1.ttf"), (TBytes{1, 2, 3}));
  const TBytes tt = test::ReadFileBytes(scratch.fPath + "/Y0.ttf");
  // Adds up the file as big-endian 32-bit words, wrapping on overflow. checkSumAdjustment is
  // defined so that a whole font sums to 0xB1B0AFBA, so one changed byte anywhere, padding
  // included, would show. The size must be a multiple of 4, or the loop would leave out the last
  // bytes.
  uint32_t sum = 0;
  for (size_t i = 0; i + 3 < tt.size(); i += 4) sum += Get32(tt, i);
  EXPECT_EQ(tt.size() % 4, 0u);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
}

// The members of the CJK collection, extracted, equal fontTools' split of the
// collection table for table and pass the sanitizer.
TEST(TrueTypeCollection, ExtractedCJKMembersEqualTheCollectionsTables) {
  const std::string font = test::SystemFont("opentype/noto/NotoSansCJK-Regular.ttc");
  if (font.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  const test::TScratch scratch("collection_cjk");
  TTrueTypeCollection collection;
  collection.ExtractFontInfoFromFile(font);
  ASSERT_GE(collection.TheGeneralFontInfoList.Count(), 2);
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(0).Selected = true;
  collection.TheGeneralFontInfoList.GetGeneralFontInfo(1).Selected = true;
  collection.SaveExtractedTrueTypeFontsToFileFromFile(font, scratch.fPath, "cjk");
  // The peer gets the same folder, prefix and indexes as the save, so these must stay in step with
  // the members selected above.
  const test::TProcessResult peer = test::CheckExtractedCollectionMembers(font, scratch.fPath, "cjk", {0, 1});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Output << peer.Errors;
}

// Every truncation and corruption of a font of the four tables the light
// reader reads, and of a collection of two such fonts, reads or refuses with
// the program's own error.
TEST(OpenTypeLight, MalformedFontsRefuseCleanly) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans-Bold.ttf");
  ASSERT_FALSE(font.empty());
  std::vector<TLightTable> tables;
  for (const char* tag : {"OS/2", "cmap", "head", "name"}) {
    TBytes bytes;
    ASSERT_TRUE(test::ReadSfntTable(font, tag, bytes)) << tag;
    // 64 bytes have room for the 4-byte header and seven whole records.
    if (std::string(tag) == "cmap") bytes.resize(std::min<size_t>(bytes.size(), 64));  // the records
    tables.push_back({tag, bytes});
  }
  tables.push_back({"glyf", Zeros(8)});
  const TBytes single = Sfnt(0x00010000, tables);
  // The callback catches nothing, so whatever the reader throws goes on to ReadMutations.
  const int read = test::ReadMutations(single, 136, [](const TBytes& aBytes) {
    TOpenTypeLight light;
    ReadLight(light, aBytes);
  });
  EXPECT_GT(read, 0);
  const TBytes collection = Collection({tables, tables});
  test::ReadMutations(collection, 137, [](const TBytes& aBytes) {
    TTrueTypeCollection c;
    TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    c.ExtractFontInfoFromStream(in);
  });
}

// Reads lines of path and index and prints eight tab-separated fields for each, in the order in
// which the test below writes its own. A negative index means a single font, which is opened as
// font number 0. The kind is settled by the index first, then glyf, then fvar, and only then by
// GPOS, GSUB or DSIG. Bits 0 and 6 of fsSelection give italic and regular.
const char* const kFacePeer = R"(
import sys
from fontTools.ttLib import TTFont
for line in open(sys.argv[1], encoding="utf-8"):
    path, index = line.rstrip("\n").split("\t")
    f = TTFont(path, lazy=True, fontNumber=max(0, int(index)))
    name, os2 = f["name"], f["OS/2"]
    if int(index) >= 0:
        kind = "TTC-TT" if "glyf" in f else "TTC-CFF"
    elif "glyf" not in f:
        kind = "CFF-VAR" if "fvar" in f else "CFF"
    elif "fvar" in f:
        kind = "TT-VAR"
    else:
        kind = "OT-TT" if any(t in f for t in ("GPOS", "GSUB", "DSIG")) else "TT"
    print("\t".join([path, index, name.getDebugName(1), name.getDebugName(2), str(os2.usWeightClass),
                     str(os2.fsSelection & 1), str((os2.fsSelection >> 6) & 1), kind]))
)";

// Gives the same words as the script above. Another type becomes "?", which the script does not
// print, so an unexpected type shows up as a difference.
std::string KindOf(TFontDataType aType) {
  using enum TFontDataType;
  const std::map<TFontDataType, std::string> kinds = {
      {fdtTrueTypeCollectionTT, "TTC-TT"}, {fdtTrueTypeCollectionCFF, "TTC-CFF"}, {fdtOpenTypeCFF, "CFF"},
      {fdtOpenTypeCFFVar, "CFF-VAR"},      {fdtOpenTypeTTVar, "TT-VAR"},          {fdtOpenTypeTT, "OT-TT"},
      {fdtTrueType, "TT"}};
  const auto k = kinds.find(aType);
  return k == kinds.end() ? "?" : k->second;
}

// The faces of a sample of installed fonts (single, CFF, variable and
// collection members) as fontTools finds them.
TEST(OpenTypeLight, FacesAgreeWithFontTools) {
  std::vector<std::string> files;
  for (const char* f : {"truetype/dejavu/DejaVuSans-BoldOblique.ttf", "truetype/liberation2/LiberationSerif-Italic.ttf",
                        "opentype/cantarell/Cantarell-Bold.otf", "truetype/inter-vf/Inter-italic.var.ttf",
                        "opentype/noto/NotoSerifCJK-Bold.ttc", "truetype/noto/NotoSansArabic-Regular.ttf"}) {
    const std::string path = test::SystemFont(f);
    ASSERT_FALSE(path.empty()) << f;
    files.push_back(path);
  }
  std::ostringstream ours;
  const test::TScratch scratch("light_faces");
  const std::string manifest = scratch.fPath + "/faces.txt";
  std::ostringstream list;
  for (const std::string& file : files) {
    TRegistryFontFileItem item(file);
    item.ProcessFiles();
    EXPECT_EQ(item.ErrorText(), "") << file;
    for (int i = 0; i < item.Count(); ++i) {
      const TRegistryFontInfoItem& face = item.Get(i);
      // The same loop writes the script's input and our own result, so both list the faces in one
      // order and can be compared as whole texts.
      list << file << '\t' << face.CollectionIndex << '\n';
      ours << file << '\t' << face.CollectionIndex << '\t' << face.FontFamilyName << '\t' << face.Style << '\t'
           << face.Weight << '\t' << face.Italic << '\t' << face.Regular << '\t' << KindOf(face.FVFontType) << '\n';
    }
  }
  const std::string text = list.str();
  test::WriteFileBytes(manifest, TBytes(text.begin(), text.end()));
  const auto peer = test::RunPython(kFacePeer, {manifest});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // Without this count, a face missed by ProcessFiles would go unseen, because the script looks
  // only at the faces listed for it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);  // five single fonts, five collection members
  EXPECT_EQ(ours.str(), peer.Output);
}

}  // namespace
}  // namespace vf
