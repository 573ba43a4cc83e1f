/*
 * Checks anchor class lists through small lists built by hand. The tests look classes up by name
 * and id, copy and merge lists, save and load both project layouts, and feed in damaged streams.
 * Later ones sort classes by the score of their names and pick the classes of a mark from its
 * Unicode combining class. Lists that hold classes and reference lists that share the objects of
 * another list appear side by side, so several checks compare addresses and not just names.
 */
#include "outline/anchorclasses.h"

#include <gtest/gtest.h>

#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "foundation/unicodetestdata.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// Flattens a list to "name:id" pairs joined by commas, so one string comparison covers order,
// names and ids together.
std::string Names(const TAnchorClassList& aList) {
  std::string text;
  for (int i = 0; i < aList.Count(); ++i) text += (i ? "," : "") + aList[i].fName + ":" + std::to_string(aList[i].fId);
  return text;
}

TEST(AnchorClassList, CreatingFindingAndTheEntryExitClass) {
  TAnchorClassList list(true);
  // The cursive class answers to id -1 although the list is still empty: it is kept apart from the
  // counted classes.
  TAnchorClass* entryExit = list.FindClassByIndex(-1);
  ASSERT_NE(entryExit, nullptr);
  EXPECT_TRUE(entryExit->fIsCursive);
  EXPECT_EQ(entryExit->fId, -1);
  EXPECT_EQ(list.FindClassByIndex(0), nullptr);
  EXPECT_EQ(list.CreateUniqueClass().fName, "Anchor_1");

  TAnchorClassList other(true);
  other.CreateClass("Anchor_1");
  other.CreateClass("top");
  other.CreateClass("top");  // names may repeat; the first is found
  // "Anchor_1" is taken by hand above, so the generated name moves on to the next free number.
  EXPECT_EQ(other.CreateUniqueClass().fName, "Anchor_2");
  EXPECT_EQ(other.FindClass("top"), &other[1]);
  EXPECT_EQ(other.FindClass("Top"), nullptr);
  EXPECT_EQ(&other.ForceClass("top"), &other[1]);
  // Ids follow the order of creation: Anchor_1 is 0, the two "top" classes are 1 and 2, Anchor_2
  // is 3, and so bottom gets 4.
  EXPECT_EQ(other.ForceClass("bottom").fId, 4);
  EXPECT_EQ(other.FindClassByIndex(4), &other[4]);
  EXPECT_EQ(other.FindClassByIndex(5), nullptr);
  EXPECT_EQ(other.FindClassByIndex(-2), nullptr);
  // With five classes the last position is 4, so 5 is the first one that must raise.
  try {
    (void)other[5];
    ADD_FAILURE() << "no error";
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_STREQ(e.what(), "Anchor class index 5 is outside the 5 classes of the list");
  }
}

TEST(AnchorClassList, AssignMergeAndMatches) {
  TAnchorClassList source(true);
  source.CreateClass("top");
  // An id set by hand that differs from the position 1; the copy has to keep it, and RebuildIds
  // below has to change it.
  source.CreateClass("bottom").fId = 7;
  TAnchorClassList copy(true);
  copy.Assign(source);
  EXPECT_EQ(Names(copy), "top:0,bottom:7");
  EXPECT_FALSE(copy.Matches(source));  // equal names, other objects
  TAnchorClassReferenceList refs;
  refs.Assign(source);
  EXPECT_TRUE(refs.Matches(source));
  EXPECT_EQ(&refs[1], &source[1]);
  EXPECT_NE(refs.FindClassByIndex(-1), source.FindClassByIndex(-1));  // each list has its own

  copy.CreateClass("ogonek");
  // Merging goes by name: top and bottom are present already, so just ogonek is added. Merging the
  // list into itself must then add nothing.
  source.Merge(copy);
  source.Merge(source);
  EXPECT_EQ(Names(source), "top:0,bottom:7,ogonek:2");
  // Renumbers by position, which turns the 7 of bottom into 1.
  source.RebuildIds();
  EXPECT_EQ(Names(source), "top:0,bottom:1,ogonek:2");
  // The object is already held by source, so offering it to the other list has to raise.
  EXPECT_THROW(copy.Add(source[0]), FontException);
}

TEST(AnchorClassList, ProjectStreams) {
  TAnchorClassList list(true);
  list.CreateClass("top");
  list.CreateClass("\xC3\xA9");  // é
  TMemoryStream s;
  list.SaveToStreamVX14(s);
  // The count is a little-endian 32-bit integer. A name follows as a big-endian 16-bit length in
  // bytes and big-endian UTF-16 units: "top" has length 6, and é has length 2 and the unit 00E9.
  const TBytes expected{2, 0, 0, 0, 0, 6, 0, 't', 0, 'o', 0, 'p', 0, 2, 0, 0xE9};
  EXPECT_EQ(s.Bytes(), expected);
  s.SetPosition(0);
  TAnchorClassList back(true);
  // Loading has to replace this class, not append to it.
  back.CreateClass("old");
  back.LoadFromStreamVX14(s);
  EXPECT_EQ(Names(back), "top:0,\xC3\xA9:1");

  // The legacy form: the first entry is the old cursive class; an empty name
  // keeps the default one.
  TMemoryStream legacy;
  WriteInteger(legacy, 3);
  for (const std::u16string& name : {std::u16string(u"Cursive"), std::u16string(u"top"), std::u16string()}) {
    WriteInteger(legacy, static_cast<int32_t>(name.size()));
    for (char16_t c : name) WriteWord(legacy, c);
  }
  legacy.SetPosition(0);
  back.LoadFromStreamVX13(legacy);
  // Three entries give two classes, as the cursive entry goes to the separate class and takes no
  // place in the count.
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0].fName, "top");
  EXPECT_EQ(back[1].fId, 1);
  // The empty name got a generated one. A result of 0 from rfind means the name starts with the
  // prefix; the number after it is left open.
  EXPECT_EQ(back[1].fName.rfind("Anchor_", 0), 0u);
  TMemoryStream one;
  // One entry with an empty name is the cursive class alone, so the load leaves no counted classes
  // and drops the two from before.
  WriteInteger(one, 1);
  WriteInteger(one, 0);
  one.SetPosition(0);
  back.LoadFromStreamVX13(one);
  EXPECT_EQ(back.Count(), 0);
}

TEST(AnchorClassList, BadStreams) {
  TAnchorClassList list(true);
  list.CreateClass("top");
  list.CreateClass("bottom");
  TMemoryStream s;
  list.SaveToStreamVX14(s);
  const TBytes bytes = s.Bytes();
  // Cuts the valid stream at each length short of the full one, the empty stream included; no cut
  // may pass as a shorter list.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(n));
    TAnchorClassList back(true);
    EXPECT_ANY_THROW(back.LoadFromStreamVX14(in)) << n;
  }
  // Returns the text of the error that a load raises, or "no error". An exception of another type
  // is not caught here and fails the test.
  const auto message = [](const TBytes& aBytes, bool aLegacy) {
    TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    TAnchorClassList back(true);
    try {
      aLegacy ? back.LoadFromStreamVX13(in) : back.LoadFromStreamVX14(in);
    } catch (const FontException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // The count bytes read as 2147483647 while two bytes remain, so the load must refuse before it
  // tries to make that many classes.
  EXPECT_EQ(message({0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, false), "Anchor classes: 2147483647 classes cannot fit in the 2 bytes that remain");
  // Three bytes do remain here, but an odd length cannot hold whole 16-bit characters.
  EXPECT_EQ(message({1, 0, 0, 0, 0, 3, 0, 'a', 0}, false), "Anchor classes: a name of 3 bytes cannot be read from the 3 bytes that remain");
  // Four FF bytes are -1 as a signed integer: a negative count is refused too.
  EXPECT_EQ(message({0xFF, 0xFF, 0xFF, 0xFF}, true), "Anchor classes: -1 entries cannot fit in the 0 bytes that remain");
  EXPECT_EQ(message({1, 0, 0, 0, 9, 0, 0, 0}, true), "Anchor classes: a name of 9 characters cannot be read from the 0 bytes that remain");
}

TEST(AnchorClassRefs, ImportanceOrder) {
  const struct {
    const char* name;
    int score;
  } cases[] = {{"topright", 32768 + 4096}, {"top", 32768}, {"center", 0}, {"Top", 0},
               {"stacked_bottom", 1048576 + 16384}, {"hookabove", 256}, {"_overlay", 32}, {"caronring", 128 + 64}};
  // A score is the sum of the weights found in the name: topright gives 32768 + 4096 = 36864, so
  // it beats plain top. Case counts, as "Top" scores 0.
  for (const auto& c : cases) EXPECT_EQ(AnchorClassImportance(c.name), c.score) << c.name;

  TAnchorClassList list(true);
  // The reference list holds pointers to classes of the list above, which has to outlive it.
  TAnchorClassRefs refs;
  for (const char* name : {"center", "top", "middle", "topright", "stacked_bottom", "ogonek"})
    refs.Add(&list.CreateClass(name));
  // Highest score first: stacked_bottom is added fifth but leads, and center, with score 0, falls
  // from first place to behind ogonek.
  refs.SortByImportance();
  std::string order;
  for (int i = 0; i < refs.Count(); ++i) order += refs[i]->fName + " ";
  EXPECT_EQ(order, "stacked_bottom topright top ogonek center middle ");
}

TEST(AnchorClassList, MarkClassesFromTheCombiningClass) {
  const TUnicodeNames& names = test::DatabaseNames();
  TAnchorClassList list(true);
  for (const char* name : {"center", "cedilla", "ogonek", "bottom", "horn", "top", "topright"}) list.CreateClass(name);
  const struct {
    int32_t codePoint;
    // A null name means that no class is expected. Several marks have a class for their own side
    // and none for the base.
    const char* base;
    const char* mark;
  } cases[] = {
      {0x0301, "top", "top"},       {0x0323, "bottom", "bottom"}, {0x0327, "cedilla", "cedilla"},
      {0x0328, nullptr, "ogonek"},  {0x0321, nullptr, "bottom"},  {0x031B, nullptr, "horn"},
      {0x0334, nullptr, "center"},  {0x0315, nullptr, "topright"}, {0x0041, nullptr, nullptr},
      {0x05B0, nullptr, nullptr},   // a mark of another combining class
      {-5, nullptr, nullptr},
  };
  // Turns a missing class into "-", so that null and named results compare as strings.
  const auto name = [](const TAnchorClass* c) { return std::string(c ? c->fName : "-"); };
  for (const auto& c : cases) {
    const TMarkAnchorClasses m = list.GetMarkAnchorClasses(c.codePoint, names);
    EXPECT_EQ(name(m.AnchorClassBase), c.base ? c.base : "-") << std::hex << c.codePoint;
    EXPECT_EQ(name(m.AnchorClassMark), c.mark ? c.mark : "-") << std::hex << c.codePoint;
  }
  // Classes are found, never created.
  TAnchorClassList empty(true);
  // U+0301 would take "top" on both sides, but this list has no such class.
  const TMarkAnchorClasses none = empty.GetMarkAnchorClasses(0x0301, names);
  EXPECT_EQ(none.AnchorClassBase, nullptr);
  EXPECT_EQ(none.AnchorClassMark, nullptr);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace vf
