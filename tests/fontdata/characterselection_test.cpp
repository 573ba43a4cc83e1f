/*
 * Checks a list of code points that is parsed from text such as "41-5A, 61", written back as
 * grouped runs, and loaded from an older binary form. Plain numbers are read in the current
 * code-point notation, which is shared state, so the tests that parse or write range text set it
 * through NotationScope. Results are mostly compared as decimal, comma-separated values in list
 * order. Text errors keep the items read before them, while a failed binary load leaves the list
 * empty.
 */
#include "fontdata/characterselection.h"

#include <gtest/gtest.h>

#include "foundation/codepointnotation.h"
#include "foundation/stream.h"

namespace vf {
namespace {

// Sets a code-point notation for one test and restores the previous one.
class NotationScope {
public:
  explicit NotationScope(uint8_t aNotation) : fOld(CurrentCodePointNotation()) {
    SetCurrentCodePointNotation(aNotation);
  }
  ~NotationScope() { SetCurrentCodePointNotation(fOld); }

private:
  uint8_t fOld;
};

// The result is decimal under each notation used here, so expected strings need no change when a
// test switches notation.
std::string Values(const TCharacterSelection& l) { return l.ToCommaSeparated(); }

TEST(CharacterSelection, ParsesAndWritesBack) {
  NotationScope bare(cpnBareHex);
  TCharacterSelection l;
  l.AssignCharactersEx("0041-005A, 0061");
  // The range 41-5A gives 26 values and 61 adds one.
  ASSERT_EQ(l.Count(), 27);
  EXPECT_EQ(l[0], 0x41);
  EXPECT_EQ(l[25], 0x5A);
  EXPECT_EQ(l[26], 0x61);
  EXPECT_EQ(l.ToStringEx(false), "41-5A, 61");
  TCharacterSelection back;
  back.AssignCharactersEx(l.ToStringEx(false));
  EXPECT_TRUE(back.Matches(l));
}

TEST(CharacterSelection, AcceptedSyntax) {
  // A $ or 0x prefix makes a number hex in any of these notations; without one the notation
  // decides. "0041" is thus 41 under cpnDollarHex, and would be 65 under cpnBareHex. Blanks, tabs
  // and commas all separate items.
  struct {
    uint8_t notation;
    const char* text;
    const char* values;
  } cases[] = {
      {cpnBareHex, "41 42", "65,66"},
      {cpnBareHex, "  41,\t42  ", "65,66"},
      {cpnBareHex, "41-43 61", "65,66,67,97"},
      {cpnBareHex, "41-42,43", "65,66,67"},
      {cpnBareHex, "0x41", "65"},
      {cpnBareHex, "", ""},
      {cpnDollarHex, "0041", "41"},
      {cpnDollarHex, "$0041", "65"},
      {cpnDecimal, "$41, 0x42, 67", "65,66,67"},
  };
  for (const auto& c : cases) {
    NotationScope n(c.notation);
    TCharacterSelection l;
    l.AssignCharactersEx(c.text);
    EXPECT_EQ(Values(l), c.values) << c.text;
  }
}

TEST(CharacterSelection, ErrorsNameTheirPlaceAndKeepEarlierValues) {
  // The item that fails adds nothing, not even its valid part: "41-" leaves the list empty and
  // "0044x" does not add 44. A stray character is reported ahead of a number that does not fit the
  // notation, as the last two cases show.
  struct {
    uint8_t notation;
    const char* text;
    const char* values;  // what the list holds after the error
    const char* message;
  } cases[] = {
      {cpnBareHex, "41,", "65", "Unexpected end of content [41,]."},
      {cpnBareHex, "41-42, ", "65,66", "Unexpected end of content [41-42,]."},
      {cpnBareHex, "5A-41", "", "Invalid end of range [5A-41]."},
      {cpnBareHex, "D800", "", "Invalid code-point [D800]."},
      {cpnBareHex, "110000", "", "Invalid code-point [110000]."},
      {cpnBareHex, "41 ; 42", "65", "Unexpected character [;] near [; 42]."},
      {cpnBareHex, "41 - 5A", "65", "Unexpected character [-] near [- 5A]."},
      {cpnBareHex, "41-", "", "Unexpected content [41-]."},
      {cpnBareHex, "41 é", "65", "Unexpected character [é] near [é]."},
      {cpnBareHex, "0041 0042 0043 0044x", "65,66,67", "Unexpected character [x] near [0044x]."},
      {cpnDecimal, "00A9", "", "Unexpected content [00A9]."},
      {cpnDecimal, "00A9;", "", "Unexpected character [;] near [00A9;]."},
  };
  for (const auto& c : cases) {
    NotationScope n(c.notation);
    TCharacterSelection l;
    try {
      l.AssignCharactersEx(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ECharacterSelectionException& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
    EXPECT_EQ(Values(l), c.values) << c.text;
    // Reports the same failure through its result instead of an exception.
    EXPECT_FALSE(l.TryAssignCharactersEx(c.text)) << c.text;
  }
}

TEST(CharacterSelection, ContextIsSixteenCharactersOfTheItem) {
  NotationScope bare(cpnBareHex);
  TCharacterSelection l;
  try {
    // The context starts at the beginning of the failing item and stops after 16 characters. The
    // item has 22 digits, so the semicolon itself falls outside it.
    l.AssignCharactersEx("41 4243444546474849505152;");
    FAIL();
  } catch (const ECharacterSelectionException& e) {
    EXPECT_EQ(std::string(e.what()), "Unexpected character [;] near [4243444546474849].");
  }
}

TEST(CharacterSelection, RangesLeaveTheSurrogatesOut) {
  NotationScope bare(cpnBareHex);
  TCharacterSelection l;
  // A range may span D800-DFFF and simply skips it, while a surrogate given on its own is an
  // error.
  l.AssignCharactersEx("D7FE-E001");
  EXPECT_EQ(Values(l), std::to_string(0xD7FE) + "," + std::to_string(0xD7FF) + "," + std::to_string(0xE000) + "," +
                           std::to_string(0xE001));
  EXPECT_EQ(l.ToStringEx(false), "D7FE-D7FF, E000-E001");
  l.AssignCharactersEx("0000-10FFFF");
  // All 0x110000 code points less the 0x800 surrogates, which also split the written form into two
  // runs.
  EXPECT_EQ(l.Count(), 0x110000 - 0x800);
  EXPECT_EQ(l.ToStringEx(false), "00-D7FF, E000-10FFFF");
}

TEST(CharacterSelection, TextFormGroupsRunsInListOrder) {
  NotationScope bare(cpnBareHex);
  TCharacterSelection l{0x41, 0x42, 0x43, 0x61};
  EXPECT_EQ(l.ToStringEx(false), "41-43, 61");
  TCharacterSelection pair{0x41, 0x42};
  EXPECT_EQ(pair.ToStringEx(false), "41-42");
  // Runs form only from neighbours that ascend by one in list order, so 43, 41 stays apart. Hex is
  // padded to an even number of digits, giving 01F600.
  TCharacterSelection unsorted{0x43, 0x41, 0x1F600};
  EXPECT_EQ(unsorted.ToStringEx(false), "43, 41, 01F600");
  EXPECT_EQ(unsorted.ToStringEx(true), "41, 43, 01F600");
  EXPECT_EQ(Values(unsorted), "65,67,128512");  // sorting is kept
  EXPECT_EQ(TCharacterSelection().ToStringEx(true), "");
  // Nested inside the first scope and destroyed before it, so the notations are restored in the
  // right order.
  NotationScope dollar(cpnDollarHex);
  EXPECT_EQ(l.ToStringEx(false), "$41-$43, $61");
}

TEST(CharacterSelection, DuplicateRemoval) {
  TCharacterSelection a{3, 1, 3, 2, 1};
  // Returns how many values were removed: five less the three distinct ones.
  EXPECT_EQ(a.SortAndRemoveDuplicates(), 2);
  EXPECT_EQ(Values(a), "1,2,3");
  TCharacterSelection b{3, 1, 3, 2, 1};
  // Keeps the first occurrence of each value in its place, hence 3,1,2 and not a sorted list.
  EXPECT_EQ(b.RemoveDuplicates(), 2);
  EXPECT_EQ(Values(b), "3,1,2");
  TCharacterSelection one{7};
  EXPECT_EQ(one.SortAndRemoveDuplicates(), 0);
  EXPECT_EQ(one.RemoveDuplicates(), 0);
}

TEST(CharacterSelection, MatchesExIgnoresOrder) {
  TCharacterSelection a{3, 1, 2}, b{2, 3, 1}, c{1, 2};
  EXPECT_TRUE(a.MatchesEx(b));
  // The comparison sorts its argument in place, so a caller that needs the original order has to
  // pass a copy.
  EXPECT_EQ(Values(b), "1,2,3");
  EXPECT_FALSE(a.MatchesEx(c));
}

TEST(CharacterSelection, AssignStringTakesTheCodePointsOfTheText) {
  TCharacterSelection l;
  // The blank and the tab are left out, and the character beyond the 16-bit range counts as one
  // value.
  l.AssignStringEx("A B\t\U0001F600");
  EXPECT_EQ(Values(l), "65,66,128512");
}

TEST(CharacterSelection, OlderStreamFormIsBigEndianAndChecked) {
  // The 9 must disappear, as loading replaces the content. The stream holds a 4-byte count and
  // then 4 bytes per value: 00 01 F6 00 is 128512.
  TCharacterSelection l{9};
  TMemoryStream s(std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 0x41, 0, 1, 0xF6, 0});
  l.LoadFromStreamVX13(s);
  EXPECT_EQ(Values(l), "65,128512");
  EXPECT_EQ(s.Remaining(), 0);

  // A count larger than the bytes that follow fails before allocating.
  TMemoryStream huge(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x41});
  EXPECT_THROW(l.LoadFromStreamVX13(huge), EReadError);
  // The two values loaded earlier are gone after the failure.
  EXPECT_TRUE(l.Empty());
  TMemoryStream cut(std::vector<uint8_t>{0, 0});
  EXPECT_THROW(l.LoadFromStreamVX13(cut), EReadError);
  // A count of zero is valid and yields an empty list.
  TMemoryStream empty(std::vector<uint8_t>{0, 0, 0, 0});
  l.LoadFromStreamVX13(empty);
  EXPECT_TRUE(l.Empty());
}

}  // namespace
}  // namespace vf
