/*
 * Exercises TTableName, the font table of names, on tables built in memory. MakeTableBytes puts a
 * binary table together from records and storage, Save writes a table out, WordAt reads single
 * fields of the result, and Dump turns a table into text for comparison. Many expectations are
 * exact offsets and sizes, so a change in how the writer sorts records or shares texts shows up
 * here. Further tests cover editing, the choice of a best name, and the exchange with
 * TSingleNameList and TGeneralFontInfoItem.
 */
#include "fontdata/namingtable.h"

#include <gtest/gtest.h>

#include "fontdata/fontinfo.h"
#include "fontdata/namerecords.h"
#include "fontdata/streamprimitives.h"

namespace vf {
namespace {

// The fields stand in the order in which a record lies in the table, and MakeTableBytes writes
// them in that order. Length and offset count bytes, and the offset starts at the storage, not at
// the table.
struct TRecord {
  uint16_t platform, encoding, language, nameID, length, offset;
};

// A name table from records and raw storage bytes.
std::vector<uint8_t> MakeTableBytes(uint16_t aFormat, const std::vector<TRecord>& aRecords,
                                    const std::vector<uint8_t>& aStorage) {
  TMemoryStream s;
  WriteBigEndianWord(s, aFormat);
  WriteBigEndianWord(s, static_cast<uint16_t>(aRecords.size()));
  // Storage begins right behind the header of 6 bytes and the records of 12 bytes each, at 30 for
  // two records. Lengths and offsets inside the records are written unchecked, which lets tests
  // point them past the end.
  WriteBigEndianWord(s, static_cast<uint16_t>(6 + 12 * aRecords.size()));
  for (const auto& r : aRecords)
    for (uint16_t v : {r.platform, r.encoding, r.language, r.nameID, r.length, r.offset}) WriteBigEndianWord(s, v);
  s.WriteBuffer(aStorage.data(), aStorage.size());
  return s.Bytes();
}

std::vector<uint8_t> Wide(std::u16string_view aText) {
  std::vector<uint8_t> b;
  for (char16_t c : aText) b.insert(b.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  return b;
}

std::vector<uint8_t> Save(const TTableName& aTable) {
  TMemoryStream s;
  aTable.SaveToStream(s);
  return s.Bytes();
}

// Every record as "platform/encoding/language/name=text", in table order.
std::string Dump(const TTableName& aTable) {
  std::string r;
  for (int p = 0; p < aTable.GetPlatformCount(); ++p) {
    const TNamePlatformList& pl = aTable.GetPlatforms(p);
    for (int l = 0; l < pl.GetCount(); ++l)
      for (const auto& f : pl.Get(l).NameLanguageList)
        r += std::to_string(pl.PlatformID) + "/" + std::to_string(pl.PlatformSpecificEncodingID) + "/" +
             std::to_string(pl.Get(l).LanguageID) + "/" + std::to_string(f->NameID) + "=" + f->NameString + "\n";
  }
  return r;
}

// Big-endian, like the numbers in the table; both at and at + 1 must lie inside b, which is not
// checked.
uint16_t WordAt(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

TEST(NamingTable, WrongTagIsRefused) {
  try {
    TTableName t(TTag('h', 'e', 'a', 'd'));
    FAIL();
  } catch (const FontException& e) {
    EXPECT_STREQ(e.what(), "Creating Fonttable TTableName with tag head");
  }
}

TEST(NamingTable, ReadsEveryPlatformsEncoding) {
  // Five units take the bytes 0 to 9, the Macintosh text 10 to 12 and the last one 13 and 14; the
  // records below point there. The records of platforms 3 and 0 share the first text.
  std::vector<uint8_t> storage = Wide(u"Wide\u00E4");
  const std::vector<uint8_t> mac = {'M', 0x8A, 'c'};  // 0x8A is a-dieresis in Mac OS Roman
  const std::vector<uint8_t> other = {'O', 0xE4};     // the system code page
  storage.insert(storage.end(), mac.begin(), mac.end());
  storage.insert(storage.end(), other.begin(), other.end());
  TMemoryStream s(MakeTableBytes(0, {{3, 1, 1033, 1, 10, 0}, {1, 0, 0, 1, 3, 10}, {2, 0, 0, 1, 2, 13},
                                  {0, 3, 0, 1, 10, 0}},
                              storage));
  TTableName t;
  t.LoadFromStream(s);
  std::string text;
  ASSERT_EQ(t.GetPlatformCount(), 4);
  EXPECT_TRUE(t.GetPlatform(3, 1)->GetNameStringEx(1033, 1, text));
  EXPECT_EQ(text, "Wide\xC3\xA4");
  EXPECT_TRUE(t.GetPlatform(1, 0)->GetNameStringEx(0, 1, text));
  EXPECT_EQ(text, "M\xC3\xA4" "c");
  EXPECT_TRUE(t.GetPlatform(2, 0)->GetNameStringEx(0, 1, text));
  EXPECT_EQ(text, "O\xC3\xA4");
  EXPECT_TRUE(t.GetPlatform(0, 3)->GetNameStringEx(0, 1, text));
  EXPECT_EQ(text, "Wide\xC3\xA4");

  // Written and read again, the records come back in the order of the format.
  TTableName back;
  TMemoryStream written(Save(t));
  back.LoadFromStream(written);
  EXPECT_EQ(Dump(back), "0/3/0/1=Wide\xC3\xA4\n1/0/0/1=M\xC3\xA4" "c\n2/0/0/1=O\xC3\xA4\n3/1/1033/1=Wide\xC3\xA4\n");
  EXPECT_EQ(written.Size(), 6 + 4 * 12 + 10 + 3 + 2);  // the two wide strings share their storage
}

TEST(NamingTable, WindowsCodePageEncodings) {
  // U+4E2D in code page 936 is D6 D0; in 950 it is A4 A4. Both the packed form
  // (one unit per pair) and the form with one byte per unit read.
  std::vector<uint8_t> storage = {0xD6, 0xD0, 0x00, 0xA4, 0x00, 0xA4};
  // The first record reads the single unit D6 D0; the second reads the units 00 A4 and 00 A4 from
  // offset 2, which must be joined into one character.
  TMemoryStream s(MakeTableBytes(0, {{3, 3, 2052, 1, 2, 0}, {3, 4, 1028, 1, 4, 2}}, storage));
  TTableName t;
  t.LoadFromStream(s);
  std::string text;
  EXPECT_TRUE(t.GetPlatform(3, 3)->GetNameStringEx(2052, 1, text));
  EXPECT_EQ(text, "\xE4\xB8\xAD");
  EXPECT_TRUE(t.GetPlatform(3, 4)->GetNameStringEx(1028, 1, text));
  EXPECT_EQ(text, "\xE4\xB8\xAD");
  // Written as the code page's bytes, one per unit.
  const std::vector<uint8_t> b = Save(t);
  const size_t storageAt = WordAt(b, 4);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(storageAt), b.end()),
            (std::vector<uint8_t>{0x00, 0xD6, 0x00, 0xD0, 0x00, 0xA4, 0x00, 0xA4}));
  TMemoryStream again(b);
  TTableName back;
  back.LoadFromStream(again);
  EXPECT_EQ(Dump(back), Dump(t));
}

TEST(NamingTable, LaterDuplicatesWinAndBadRecordsAreSkipped) {
  std::vector<uint8_t> storage = Wide(u"OneTwo");
  // The storage has 12 bytes. The second record takes bytes 6 to 11, "Two"; the third would need
  // 10 to 15 and is dropped.
  TMemoryStream s(MakeTableBytes(0, {{3, 1, 1033, 1, 6, 0}, {3, 1, 1033, 1, 6, 6}, {3, 1, 1033, 2, 6, 10}}, storage));
  TTableName t;
  t.LoadFromStream(s);
  std::string text;
  EXPECT_TRUE(t.GetPlatform(3, 1)->GetNameStringEx(1033, 1, text));
  EXPECT_EQ(text, "Two");
  EXPECT_FALSE(t.GetPlatform(3, 1)->GetNameStringEx(1033, 2, text));  // runs past the end
  EXPECT_EQ(WordAt(Save(t), 2), 1);  // one record written
}

TEST(NamingTable, FormatSelectorOneKeepsRecordsUntilGarbage) {
  std::vector<uint8_t> storage = Wide(u"Name");
  // The third record is valid in itself, yet reading stops at the second, so name 2 must not turn
  // up.
  TMemoryStream s(MakeTableBytes(1, {{3, 1, 1033, 1, 8, 0}, {9, 11, 0, 21, 8, 0}, {3, 1, 1033, 2, 8, 0}}, storage));
  TTableName t;
  t.LoadFromStream(s);
  ASSERT_EQ(t.GetPlatformCount(), 1);
  EXPECT_TRUE(t.GetPlatform(3, 1)->Get(0).ContainsNameId(1));
  EXPECT_FALSE(t.GetPlatform(3, 1)->Get(0).ContainsNameId(2));  // after the garbage record
}

TEST(NamingTable, TruncatedAndOversizedInput) {
  TTableName t;
  TMemoryStream empty(std::vector<uint8_t>{0, 0, 0});
  EXPECT_THROW(t.LoadFromStream(empty), FontException);
  // A record count beyond the bytes fails before any record is read.
  TMemoryStream s;
  // The storage offset fits the count, 6 + 12 * 5000 = 60006, so it is the lack of bytes that
  // makes the load fail.
  for (uint16_t v : {0, 5000, 60006}) WriteBigEndianWord(s, v);
  s.SetPosition(0);
  EXPECT_THROW(t.LoadFromStream(s), FontException);
  // Storage past 0xFFFF cannot be written.
  for (int id = 0; id < 3; ++id) t.SetNameString(3, 1, std::string(30000, static_cast<char>('a' + id)), 300 + id, 1033);
  // Each text takes 60000 bytes, which a 16-bit length can hold, but the third would start at
  // 120000, beyond a 16-bit offset. Different letters keep the texts from sharing storage.
  try {
    Save(t);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "One or more naming fields too large. Check fields in Font Properties dialog.");
  }
  TTableName one;
  one.SetNameString(3, 1, std::string(40000, 'x'), 256, 1033);
  EXPECT_THROW(Save(one), Exception);
}

TEST(NamingTable, StorageIsShared) {
  TTableName t;
  // SetNameString takes platform, encoding, text, name and language, in this order, while
  // GetNameStringEx wants the language before the name.
  t.SetNameString(3, 1, "Bold Regular", 4, 1033);
  t.SetNameString(3, 1, "Regular", 2, 1033);
  t.SetNameString(1, 0, "Regular", 2, 0);
  t.SetNameString(3, 1, "Regular", 2, 1031);
  t.SetNameString(3, 1, "", 3, 1033);
  const std::vector<uint8_t> b = Save(t);
  ASSERT_EQ(WordAt(b, 2), 5);
  const size_t storage = WordAt(b, 4);
  EXPECT_EQ(storage, 6u + 5 * 12);
  // Records in order: (1,0,0,2), (3,1,1031,2), (3,1,1033,2), (3,1,1033,3), (3,1,1033,4).
  const auto offsetOf = [&](int i) { return WordAt(b, 6 + 12 * i + 10); };
  const auto lengthOf = [&](int i) { return WordAt(b, 6 + 12 * i + 8); };
  EXPECT_EQ(lengthOf(0), 7);   // Macintosh: one byte per character, stored on its own
  EXPECT_EQ(offsetOf(0), 0);
  EXPECT_EQ(offsetOf(4), 7);   // the full name follows it
  // Records 1 and 2 point into the text of record 4, at 7 + 10 = 17, so the storage cannot simply
  // be filled in record order. Nothing pads the odd start at 7.
  EXPECT_EQ(offsetOf(2), 17);  // "Regular" lies 5 characters (10 bytes) into "Bold Regular"
  EXPECT_EQ(offsetOf(1), 17);
  EXPECT_EQ(lengthOf(3), 0);
  EXPECT_EQ(b.size(), storage + 7 + 24);
}

TEST(NamingTable, EmptyTableAndNul) {
  TTableName t;
  EXPECT_EQ(Save(t), (std::vector<uint8_t>{0, 0, 0, 0, 0, 6}));
  // The explicit length of 5 is needed, as a plain literal would end at the NUL before the table
  // ever saw it. The table must cut there itself, which leaves 2 characters or 4 bytes.
  t.SetNameString(3, 1, std::string("ab\0cd", 5), 1, 1033);
  std::string text;
  t.GetPlatform(3, 1)->GetNameStringEx(1033, 1, text);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(Save(t).size(), 6u + 12 + 4);
}

TEST(NamingTable, EditingRecords) {
  TTableName t;
  t.SetNameString(3, 1, "a", 1, 1033);
  t.SetNameString(3, 1, "b", 1, 1031);
  EXPECT_THROW(t.DeleteNameString(3, 1, 2, 1033), FontException);
  EXPECT_THROW(t.DeleteNameString(3, 1, 1, 1036), FontException);
  EXPECT_THROW(t.DeleteNameString(1, 0, 1, 0), FontException);
  t.DeleteNameString(3, 1, 1, 1031);
  // Deleting the last name of a language keeps its empty list, so the count drops only with
  // RemoveEmptyLanguageLists.
  EXPECT_EQ(t.GetPlatform(3, 1)->GetCount(), 2);
  t.RemoveEmptyLanguageLists();
  EXPECT_EQ(t.GetPlatform(3, 1)->GetCount(), 1);
  t.ChangePlatform(3, 1, 10);
  EXPECT_EQ(t.GetPlatform(3, 1), nullptr);
  EXPECT_NE(t.GetPlatform(3, 10), nullptr);
  EXPECT_EQ(t.GetPlatform(-1, 0), nullptr);
  t.AddPlatform(3, 10);
  EXPECT_EQ(t.GetPlatformCount(), 2);
  EXPECT_EQ(t.GetPlatform(3, 10), &t.GetPlatforms(1));  // the last one of a pair
  // AddPlatform has added a second list for the same pair, and two calls must leave none.
  t.DeletePlatform(3, 10);
  t.DeletePlatform(3, 10);
  EXPECT_EQ(t.GetPlatformCount(), 0);
}

TEST(NamingTable, BestNameString) {
  TTableName t;
  t.SetNameString(1, 0, "Mac typographic", 18, 0);
  EXPECT_EQ(t.GetBestNameString(false, 18), "Mac typographic");
  TTableName other;
  other.SetNameString(1, 0, "Deutsch", 18, 2);
  other.SetNameString(1, 0, "Familie", 1, 2);
  // For name 18 a Macintosh text in language 2 is not accepted, though the same language serves
  // for name 1. Once there is a Windows record it beats the Macintosh one, and 1033 beats 1031.
  EXPECT_EQ(other.GetBestNameString(false, 18), "");
  EXPECT_EQ(other.GetBestNameString(false, 1), "Familie");
  other.SetNameString(3, 0, "Symbol", 1, 1031);
  EXPECT_EQ(other.GetBestNameString(false, 1), "Symbol");
  other.SetNameString(3, 0, "Symbol US", 1, 1033);
  EXPECT_EQ(other.GetBestNameString(true, 1), "Symbol US");
}

TEST(NamingTable, SingleNameLists) {
  TTableName mac;
  mac.SetNameString(1, 0, "English", 1, 0);
  mac.SetNameString(1, 0, "Deutsch", 1, 2);
  TSingleNameList names;
  mac.FillSingleNameList(names, 1, false);
  ASSERT_EQ(names.Count(), 1);
  // Macintosh texts come in as one default entry whatever their language, and here the later one
  // is kept.
  EXPECT_EQ(names.GetDefaultName(), "Deutsch");

  TTableName win;
  win.SetNameString(3, 1, "Family", 1, 1033);
  win.SetNameString(3, 1, "Familie", 1, 1031);
  win.SetNameString(1, 0, "Mac", 1, 0);
  TSingleNameList fromWin;
  win.FillSingleNameList(fromWin, 1, false);
  EXPECT_EQ(fromWin.Count(), 2);
  EXPECT_EQ(fromWin.NameByLanguage(1031), "Familie");

  TSingleNameList localized;
  localized.AddName(1033, "Typo");
  localized.AddName(1036, "Typo fr");
  // Name 18 must stay off the Windows platform; its default text lands on the Macintosh platform
  // under language 0. Name 256 further down does reach the Windows platform, with its French text.
  win.FromSingleNameList(localized, 18);
  std::string text;
  EXPECT_FALSE(win.GetPlatform(3, 1)->ContainsNameId(18));
  EXPECT_TRUE(win.GetPlatform(1, 0)->GetNameStringEx(0, 18, text));
  EXPECT_EQ(text, "Typo");
  win.FromSingleNameList(localized, 256);
  EXPECT_TRUE(win.GetPlatform(3, 1)->GetNameStringEx(1036, 256, text));
  EXPECT_EQ(text, "Typo fr");
}

TEST(NamingTable, ForceNameString) {
  TTableName t;
  t.SetNameString(3, 1, "Family", 1, 1033);
  t.SetNameString(3, 1, "Bold", 2, 1033);
  t.SetNameString(3, 1, "Swash", 256, 1033);
  t.SetNameString(3, 1, "Schwung", 256, 1031);
  TSingleNameList swash;
  swash.AddName(1031, "Schwung");
  swash.AddName(1033, "Swash");
  // An existing name is reused only when its languages and texts all match; the order of adding
  // does not matter. 1031 and 1033 together fit name 256, but with the French text added nothing
  // fits, so a new name 257 is made.
  EXPECT_EQ(t.NameList.ForceNameString(swash, TValidNameIds::vniFontSpecific), 256);
  swash.AddName(1036, "Paraphe");
  EXPECT_EQ(t.NameList.ForceNameString(swash, TValidNameIds::vniFontSpecific), 257);
  EXPECT_EQ(t.NameList.GetNextAvailableFontSpecificNameId(), 258);

  TSingleNameList bold;
  bold.AddName(1033, "Bold");
  EXPECT_EQ(t.NameList.ForceNameString(bold, TValidNameIds::vniSubfamily), 2);
  // The text "Bold" exists as name 2, but that number is not accepted for vniPostScript, so the
  // next free one is taken. The query above returned 258 without using it up.
  EXPECT_EQ(t.NameList.ForceNameString(bold, TValidNameIds::vniPostScript), 258);
}

TEST(NamingTable, LightReadAndFontInfo) {
  TTableName full;
  full.SetNameString(3, 1, "Copyright", 0, 1033);
  full.SetNameString(3, 1, "Family", 1, 1033);
  full.SetNameString(3, 1, "Bold", 2, 1033);
  full.SetNameString(3, 1, "Family Bold", 4, 1033);
  full.SetNameString(3, 1, "Family-Bold", 6, 1033);
  full.SetNameString(3, 1, " Typo ", 16, 1033);
  full.SetNameString(3, 1, "Famille", 1, 1036);
  full.SetNameString(3, 1, "Gras", 17, 1036);
  TMemoryStream bytes(Save(full));
  TTableName light;
  light.LoadFromStreamLight(bytes);
  EXPECT_FALSE(light.GetPlatform(3, 1)->ContainsNameId(0));
  EXPECT_TRUE(light.GetPlatform(3, 1)->ContainsNameId(6));

  TGeneralFontInfoItem item;
  item.FVFontType = TFontDataType::fdtOpenTypeCFF;
  light.AddFontNameInfo(item, -1, -1);
  EXPECT_EQ(item.FullFontName(), "Family Bold");
  EXPECT_EQ(item.FontFamilyName(), "Family");
  EXPECT_EQ(item.FontStyle(), "Bold");
  // The blanks around " Typo " are trimmed on the way into the item, whereas
  // GetAdditionalFontNameInfoEx further down gives them unchanged.
  EXPECT_EQ(item.PreferredFontFamilyName(), "Typo");
  EXPECT_EQ(item.PreferredFontStyle(), "");  // all four found in 1033: no further languages
  // Names 4 and 6 both exist in 1033; for this item, typed as fdtOpenTypeCFF, name 6 is expected.
  EXPECT_EQ(item.FullFontNameKnownByWindows(), "Family-Bold");

  TTableName noFull;
  noFull.SetNameString(3, 1, "Family", 1, 1033);
  noFull.SetNameString(3, 1, "Italic", 2, 1033);
  noFull.SetNameString(3, 1, "Famiglia Corsivo", 4, 1040);
  noFull.SetNameString(1, 0, "Mac Typo", 17, 0);
  TGeneralFontInfoItem second;
  noFull.AddFontNameInfo(second, -1, -1);
  // No name 4 exists in 1033, so family and style are joined, while the Italian full name turns up
  // as the one known by Windows.
  EXPECT_EQ(second.FullFontName(), "Family Italic");
  EXPECT_EQ(second.FullFontNameKnownByWindows(), "Famiglia Corsivo");
  EXPECT_EQ(second.PreferredFontStyle(), "Mac Typo");

  const TAdditionalFontNameInfo info = full.GetAdditionalFontNameInfoEx(-1, -1);
  EXPECT_EQ(info.Copyright, "Copyright");
  EXPECT_EQ(info.PreferredFamily, " Typo ");
}

}  // namespace
}  // namespace vf
