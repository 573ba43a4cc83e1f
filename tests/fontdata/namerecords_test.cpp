/*
 * Checks two containers of font names: TNameInfoList, whose entries are keyed by language and name
 * number together, and TSingleNameList, which holds the texts of one name by language. The tests
 * fill a list through its own calls and then look at counts, indexes and lookups, so an
 * expectation depends on the edits above it. The stream tests write into a TMemoryStream, rewind
 * it and load it again, or build bytes by hand to make a load fail.
 */
#include "fontdata/namerecords.h"

#include <gtest/gtest.h>

#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"

namespace vf {
namespace {

// The second text for 1033/256 replaces the first, so four calls leave three entries. A lookup
// that finds nothing gives an empty text rather than an error, whereas an index past the end
// throws.
TEST(NameInfoList, PairsAreHeldOnceAndSort) {
  TNameInfoList l;
  l.AddName(1033, 256, "first");
  l.AddName(1031, 256, "de");
  l.AddName(1033, 256, "second");
  l.SetDefaultName(1, "Family");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.DefaultName(256), "second");
  EXPECT_EQ(l.DefaultName(7), "");
  EXPECT_TRUE(l.Exists(1031, 256));
  // Sorting goes by name number first. Within 256, language 1031 must come ahead of 1033, although
  // 1033 was added earlier.
  l.SortByNameId();
  EXPECT_EQ(l.Get(0).NameID, 1);
  EXPECT_EQ(l.Get(1).LanguageID, 1031);
  l.DeleteByLanguageName(1031, 256);
  EXPECT_FALSE(l.Exists(1031, 256));
  EXPECT_THROW(l.Get(5), EListError);
}

TEST(NameInfoList, AddNonDefaultSkipsTheDefaultLanguage) {
  TSingleNameList only;
  only.AddName(1033, "x");
  TNameInfoList l;
  l.AddNonDefault(only, 300);
  EXPECT_EQ(l.Count(), 0);
  only.AddName(1036, "fr");
  l.AddNonDefault(only, 300);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Get(0).NameString, "fr");
}

TEST(NameInfoList, PlaceholdersOfOldProjects) {
  TNameInfoList l;
  l.AddName(1033, 1, "<Font Family> <Font Subfamily>");
  // Matching ignores case. The text produced here is the very text that gets replaced in the first
  // name, so one rule's output must not be fed to the other, or this name would end up localized
  // as well.
  l.AddName(1033, 2, "<font family not localized>|<FONT SUBFAMILY NOT LOCALIZED>");
  l.UpdateTagsToV5();
  EXPECT_EQ(l.Get(0).NameString, "<Font Family Localized> <Localized>");
  EXPECT_EQ(l.Get(1).NameString, "<Font Family>|<Font Subfamily>");
}

TEST(NameInfoList, StreamRoundTripAndBadCounts) {
  TNameInfoList l;
  l.AddName(1033, 256, "Swash \xC3\xA4");
  l.AddName(1049, 257, "");
  TMemoryStream s;
  l.SaveToStream(s);
  s.SetPosition(0);
  TNameInfoList back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Get(0).NameString, "Swash \xC3\xA4");
  EXPECT_EQ(back.Get(1).NameID, 257);
  EXPECT_EQ(s.Remaining(), 0);

  // A count far beyond the bytes fails before anything is allocated.
  TMemoryStream huge;
  WriteInteger(huge, 0x7FFFFFFF);
  huge.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(huge), EReadError);
  TMemoryStream negative;
  WriteInteger(negative, -1);
  negative.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(negative), EReadError);
  // A truncated text fails too.
  std::vector<uint8_t> bytes = s.Bytes();
  // The last record in s has an empty text, so the cut damages that record while the first can
  // still be read in full; the failing load must drop it again.
  bytes.resize(bytes.size() - 3);
  TMemoryStream cut(bytes);
  EXPECT_THROW(back.LoadFromStream(cut), EReadError);
  EXPECT_EQ(back.Count(), 0);  // nothing half read
}

TEST(SingleNameList, AddKeepsDuplicatesForceDoesNot) {
  TSingleNameList l;
  l.AddName(1031, "a");
  l.AddName(1031, "b");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.NameByLanguage(1031), "a");
  EXPECT_EQ(l.FindName(1031)->Value, "a");
  // ForceName overwrites the first entry of the language and leaves the second, "b", in place.
  l.ForceName(1031, "c");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Get(0).Value, "c");
  EXPECT_FALSE(l.GetContainsDefault());
  l.SetDefaultName("Default");
  EXPECT_EQ(l.GetDefaultName(), "Default");
  EXPECT_TRUE(l.Get(2).IsDefault());
  EXPECT_EQ(l.GetNonDefaultCount(), 2);
  TIntegerList languages;
  l.CollectLanguages(languages);
  EXPECT_EQ(languages.ToCommaSeparated(), "1031,1033");
  l.ForceName(1036, "");
  l.ClearEmpty();
  EXPECT_EQ(l.Count(), 3);
  // Both 1031 entries go, which takes the count from three to one.
  l.DeleteName(1031);
  EXPECT_EQ(l.Count(), 1);
  l.AddName(1036, "fr");
  l.ClearNonDefault();
  EXPECT_EQ(l.Count(), 1);
}

TEST(SingleNameList, SameSortsAndCompares) {
  TSingleNameList a, b;
  a.AddName(1036, "fr");
  a.AddName(1033, "en");
  b.AddName(1033, "en");
  b.AddName(1036, "fr");
  EXPECT_TRUE(a.Same(b));
  EXPECT_EQ(a.Get(0).Language, 1033);  // sorted in place
  // Get hands out the entry itself, so the assignment edits b. The texts then differ in case
  // alone, which is enough for Same to fail.
  b.Get(1).Value = "FR";
  EXPECT_FALSE(a.Same(b));

  TSingleNameList emptyDefault, none;
  emptyDefault.AddName(1033, "");
  EXPECT_FALSE(emptyDefault.Same(none));
}

TEST(SingleNameList, StreamForms) {
  TSingleNameList l;
  l.AddName(1033, "Name");
  l.AddName(1041, "\xE5\x90\x8D");
  TMemoryStream s;
  l.SaveToStream(s);
  s.SetPosition(0);
  TSingleNameList back;
  back.LoadFromStream(s);
  EXPECT_TRUE(back.Same(l));

  // The early layout carries four bytes between language and text.
  TMemoryStream early;
  WriteInteger(early, 1);
  WriteInteger(early, 1036);
  WriteInteger(early, 0x12345678);
  WriteUnicodeString(early, "Nom");
  early.SetPosition(0);
  back.LoadFromStream(early, true);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.NameByLanguage(1036), "Nom");

  TMemoryStream huge;
  // The count promises 1000 entries but a single language number follows. The entry loaded before
  // must be gone after the failure.
  WriteInteger(huge, 1000);
  WriteInteger(huge, 1033);
  huge.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(huge), EReadError);
  EXPECT_EQ(back.Count(), 0);
}

}  // namespace
}  // namespace vf
