/*
 * Checks glyph classes, the list that owns them and the reference lists that point into that list,
 * all against a small font built from a fixed list of names. Test classes are first built outside
 * the list and join it when they are moved into Add or ForceByClass, after which the tests hold
 * plain pointers to them. Naming, look-ups, content comparison and glyph deletion are driven
 * through the feature set's own list. The storage tests write to a memory stream, rewind it and
 * read it back, so the order of writes there mirrors the order of reads.
 */
#include "layout/glyphclass.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/opentypecoveragetable.h"
#include "layouttestfont.h"

namespace vf {
namespace {

using test::TTestFeatureSet;

// Positions in this vector are the glyph ids the tests use as bare numbers: a is 1, b 2, c 3, d 4
// and A 5. Put new names at the end, or those numbers shift. With 18 names the last valid id is
// 17, which is why 99, 500 and 999 serve as invalid ids.
const std::vector<std::string> cClassGlyphs = {".notdef", "a", "b", "c", "d", "A", "0", "1", "2", "3",
                                          "4",       "5", "6", "7", "8", "9", "acute", "grave"};

// Keeps class order and repeated glyphs, so a comparison with the result checks both.
std::vector<std::string> ClassGlyphNames(const TTestFeatureSet& aFs, const TGlyphClass& aClass) {
  std::vector<std::string> names;
  for (const TGlyphContainer* g : aClass.fGlyphs) names.push_back(aFs.Font.GlyphName(g));
  return names;
}

// The class knows its feature set but is not in the set's list. The caller owns it until it is
// moved into Add or ForceByClass.
std::unique_ptr<TGlyphClass> MakeClass(TTestFeatureSet& aFs, const std::vector<std::string>& aNames,
                                       TGlyphClassSource aSource = TGlyphClassSource::gcsFont) {
  auto c = std::make_unique<TGlyphClass>(&aFs.Set, aSource);
  for (const std::string& n : aNames) c->AddGlyph(aFs.Font[n]);
  return c;
}

TEST(GlyphClass, UniqueNamesOfGeneratedClasses) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;

  // A single class is named after its glyph, numbered when a named class
  // already has that name.
  EXPECT_EQ(classes.ForceByGlyph(fs.Font["b"])->fName, "_b");
  classes.ForceByName("_a");
  TGlyphClass* a = classes.ForceByGlyph(fs.Font["a"]);
  EXPECT_EQ(a->fName, "_a1");
  // The display name shows neither the underscore nor the number that made the internal name
  // unique.
  EXPECT_EQ(a->GetDisplayName(), "a");
  // A second request must find the class just made; otherwise a further numbered class for the
  // same glyph would appear.
  EXPECT_EQ(classes.ForceByGlyph(fs.Font["a"]), a);

  // The ten digits in order are figures; in another order they take the prefix.
  auto digits = MakeClass(fs, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  classes.CreateUniqueAutoClassName(*digits, "Auto");
  // Compares the first four characters only, so a number after FIGS would pass too.
  EXPECT_EQ(digits->fName.substr(0, 4), "FIGS");
  auto shuffled = MakeClass(fs, {"1", "0", "2", "3", "4", "5", "6", "7", "8", "9"});
  classes.CreateUniqueAutoClassName(*shuffled, "Auto");
  EXPECT_EQ(shuffled->fName, "Auto1");
  auto letters = MakeClass(fs, {"c", "d"});
  classes.CreateUniqueContextClassName(*letters);
  // The name carries c, the first glyph of the class; d leaves no trace in it.
  EXPECT_EQ(letters->fName, "CG__c");

  // Mark-to-base base classes without a letter suffix: the running number
  // moves on only once a named class is in the list.
  auto first = MakeClass(fs, {"acute", "grave"});
  auto second = MakeClass(fs, {"grave", "acute"});
  auto third = MakeClass(fs, {"acute", "grave", "0"});
  classes.CreateUniqueM2XClassName(*first, true, true);
  // Ownership moves into the list and first is empty from here on, so the test goes on with the
  // returned pointer.
  TGlyphClass* added = classes.Add(std::move(first));
  classes.CreateUniqueM2XClassName(*second, true, true);
  EXPECT_EQ(added->fName, "M2B_B_1");
  EXPECT_EQ(second->fName, "M2B_B_2");
  EXPECT_EQ(classes.fM2BBCounter, 2);
  classes.CreateUniqueM2XClassName(*third, true, true);
  EXPECT_EQ(third->fName, "M2B_B_2");  // tries 2 first; the second class was never added

  // ClassGlyphNames given after a class joined the list count, removed classes do not.
  TGlyphClass* late = classes.Add(MakeClass(fs, {"c", "d"}));
  late->SetName("_d");
  EXPECT_EQ(classes.ForceByGlyph(fs.Font["d"])->fName, "_d1");
  classes.Remove(late);
  // ForceByGlyph finds the class named _d1 here and makes no new one. With it and the class named
  // _d both gone, the next call can use the plain name again.
  classes.Remove(classes.ForceByGlyph(fs.Font["d"]));
  EXPECT_EQ(classes.ForceByGlyph(fs.Font["d"])->fName, "_d");

  fs.Font.fReadOnly = true;
  classes.CreateUniqueM2XClassName(*third, false, false);
  // With a read-only font the fixed text RO replaces the earlier name M2B_B_2, and no number is
  // searched for.
  EXPECT_EQ(third->fName, "RO");
}

TEST(GlyphClass, LookupsByGlyphNameAndContent) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TGlyphClass* named = classes.Add(MakeClass(fs, {"a", "b"}));
  named->fName = "Lower";
  TGlyphClass* found = nullptr;
  EXPECT_EQ(classes.GetClassByName("class0"), classes.Class0());
  EXPECT_EQ(classes.GetClassByName("Lower"), named);
  EXPECT_EQ(classes.GetClassByFullName("@Lower"), named);
  EXPECT_EQ(classes.GetClassByNameCI("LOWER"), named);
  // Index -1 stands for class 0, which is not one of the counted members of the list.
  EXPECT_EQ(classes.GetItem(-1), classes.Class0());

  // An equal class replaces a new one; a new content is appended.
  EXPECT_FALSE(classes.ForceByClass(MakeClass(fs, {"a", "b"}), found));
  // The caller gets the listed class and not the one it passed in; the false result tells that the
  // list did not grow.
  EXPECT_EQ(found, named);
  // Ids 2 and 1 are b and a. The class named Lower holds the same glyphs as a, b, so this being
  // new shows that glyph order is part of a class's content.
  EXPECT_TRUE(classes.ForceByGlyphIds(TGlyphIdList{2, 1}, found));
  EXPECT_EQ(ClassGlyphNames(fs, *found), (std::vector<std::string>{"b", "a"}));

  EXPECT_TRUE(classes.ForceByGlyphName("c", found));
  // Made through the glyph name, the class is called c, without the underscore that ForceByGlyph
  // puts in front.
  EXPECT_EQ(found->fName, "c");
  EXPECT_TRUE(found->IsSingleClass());
  EXPECT_FALSE(classes.ForceByGlyphName("nosuchglyph", found));
  EXPECT_TRUE(classes.ForceFullByName("@Lower", found));
  EXPECT_EQ(found, named);
  // Both Lower and the class b, a hold this glyph; the one earlier in the list is expected.
  EXPECT_EQ(classes.FindClassByGlyph(fs.Font["b"]), named);
  // Id 3 is c, whose single class was made above, so a search that creates nothing succeeds.
  EXPECT_TRUE(classes.FindByGlyphId(3, found));
  EXPECT_EQ(classes.ForceByGlyphId(999), classes.ForceByGlyphId(0));  // an invalid index is glyph 0

  // Without glyphs there is no glyph 0 to stand in: the class is refused,
  // as a coverage of glyphs the font lacks is.
  TTestFeatureSet empty(std::vector<std::string>{});
  EXPECT_THROW(empty.Set.fGlyphClasses.ForceByGlyphId(3), Exception);
  // The refusal must not leave a half-made class behind in the list.
  EXPECT_EQ(empty.Set.fGlyphClasses.Count(), 0);
}

TEST(GlyphClass, FastGlyphIdBracketFindsAndCreatesSingles) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  // Made before the bracket opens, to show that classes already in the list are known inside it.
  // Glyph d has id 4.
  TGlyphClass* before = classes.ForceByGlyph(fs.Font["d"]);
  classes.BeginFastGlyphId();
  // Brackets nest: after two Begin calls the first End leaves the fast mode on, and only the
  // second one ends it.
  classes.BeginFastGlyphId();
  EXPECT_TRUE(classes.IsInFastGlyphId());
  EXPECT_EQ(classes.ForceByGlyphId(4), before);
  TGlyphClass* made = classes.ForceByGlyphId(5);
  EXPECT_EQ(classes.ForceByGlyphId(5), made);
  classes.EndFastGlyphId();
  EXPECT_TRUE(classes.IsInFastGlyphId());
  classes.EndFastGlyphId();
  EXPECT_FALSE(classes.IsInFastGlyphId());
  EXPECT_EQ(classes.ForceByGlyphId(5), made);  // found by scanning again
  // The two are d and A. A second class for id 5, made inside or after the bracket, would give
  // three.
  EXPECT_EQ(classes.Count(), 2);
}

TEST(GlyphClass, ContentTests) {
  TTestFeatureSet fs(cClassGlyphs);
  auto dupes = MakeClass(fs, {"a", "b", "a", "c", "b"});
  std::string info;
  EXPECT_FALSE(dupes->GetIsUnique(info));
  // Names the first glyph met again: in a, b, a, c, b the second a comes before the second b.
  EXPECT_EQ(info, "a");
  dupes->RemoveDupes();
  // The first occurrence stays in its place and later ones go. The Contains checks below rely on
  // this shortened content a, b, c.
  EXPECT_EQ(ClassGlyphNames(fs, *dupes), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(dupes->GetIsUnique(info));

  auto ab = MakeClass(fs, {"a", "b"});
  auto twiceD = MakeClass(fs, {"d", "d"});
  EXPECT_TRUE(dupes->Contains(*ab));
  EXPECT_FALSE(ab->Contains(*dupes));
  EXPECT_FALSE(dupes->Contains(*twiceD));  // a glyph listed twice is still missing
  EXPECT_TRUE(ab->OverlapsWith(*dupes));
  EXPECT_FALSE(ab->OverlapsWith(*twiceD));

  auto unsorted = MakeClass(fs, {"c", "a", "c"});
  TOpenTypeCoverageTable coverage;
  unsorted->BuildCoverageTable(coverage);
  // The coverage is sorted by glyph id but keeps repeats: c, a, c is 3, 1, 3 and becomes 1, 3, 3.
  EXPECT_EQ(coverage.Items(), (std::vector<GlyphID>{1, 3, 3}));
  // Reading ids back keeps their order, and 99, which the font lacks, turns into glyph 0: 4, 99, 2
  // gives d, .notdef, b.
  TGlyphIdList ids{4, 99, 2};
  unsorted->BuildFromCoverageTable(ids);
  EXPECT_EQ(ClassGlyphNames(fs, *unsorted), (std::vector<std::string>{"d", ".notdef", "b"}));
}

TEST(GlyphClass, ProjectFormRoundTripsWithSubClasses) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TGlyphClass* single = classes.ForceByGlyph(fs.Font["c"]);
  TGlyphClass* group = classes.Add(MakeClass(fs, {"b", "a"}, TGlyphClassSource::gcsUser));
  group->fName = "Group";
  group->fComment = "note";
  group->fSubClasses->Add(single);
  group->fSubClasses->Add(classes.Class0());
  // Comes after the last change to the list and before saving; keep that order.
  classes.RebuildIds();
  TMemoryStream s;
  classes.SaveToProjectStream(s);

  TTestFeatureSet other(cClassGlyphs);
  s.SetPosition(0);
  other.Set.fGlyphClasses.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  // The reader must consume exactly what the writer produced, or data stored behind the list would
  // be read from the wrong place.
  EXPECT_EQ(s.Position(), s.Size());
  const TGlyphClassList& back = other.Set.fGlyphClasses;
  ASSERT_EQ(back.Count(), 2);
  EXPECT_TRUE(back[0]->IsSingleClass());
  EXPECT_EQ(back[1]->fName, "Group");
  EXPECT_EQ(back[1]->fComment, "note");
  EXPECT_EQ(back[1]->fSource, TGlyphClassSource::gcsUser);
  EXPECT_EQ(ClassGlyphNames(other, *back[1]), (std::vector<std::string>{"b", "a"}));
  ASSERT_EQ(back[1]->fSubClasses->Count(), 2);
  // References are resolved inside the list that was loaded: they point to its own first item and
  // its own class 0, not to objects of the saved set.
  EXPECT_EQ((*back[1]->fSubClasses)[0], back[0]);
  EXPECT_EQ((*back[1]->fSubClasses)[1], back.Class0());

  // Before block version 5 one-glyph classes of generated sources became singles.
  TTestFeatureSet old(cClassGlyphs);
  auto autoOne = MakeClass(old, {"a"}, TGlyphClassSource::gcsAuto);
  auto userOne = MakeClass(old, {"b"}, TGlyphClassSource::gcsUser);
  TMemoryStream v4;
  // The stream is put together by hand and starts with the number of class records that follow.
  WriteInteger(v4, 2);
  autoOne->SaveToProjectStreamVX14(v4);
  userOne->SaveToProjectStreamVX14(v4);
  WriteInteger(v4, 0);
  WriteInteger(v4, 0);
  v4.SetPosition(0);
  old.Set.fGlyphClasses.LoadFromProjectStream(v4, 4);
  // Both classes hold one glyph; the source decides. The generated one is turned into a single
  // class, while the user's class stays as it was.
  EXPECT_TRUE(old.Set.fGlyphClasses[0]->IsSingleClass());
  EXPECT_FALSE(old.Set.fGlyphClasses[1]->IsSingleClass());

  // A stored glyph index outside the font is refused.
  TMemoryStream bad;
  WriteInteger(bad, 1);
  auto far = MakeClass(old, {"a"});
  far->SaveToProjectStreamVX14(bad);
  // The record ends with its glyph index in four bytes. Overwriting them changes the 1 of glyph a
  // to 500, and the rest of the record stays valid.
  bad.SetPosition(bad.Size() - 4);
  WriteInteger(bad, 500);
  bad.SetPosition(0);
  EXPECT_THROW(old.Set.fGlyphClasses.LoadFromProjectStream(bad, cFeatureSetStreamVersion), EArgumentOutOfRangeException);
}

TEST(GlyphClass, GlyphDeletionAndItsUndo) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  classes.Add(MakeClass(fs, {"a", "b", "c"}))->fName = "Keep";
  classes.Add(MakeClass(fs, {"b"}, TGlyphClassSource::gcsSingle))->fName = "_b";
  classes.Add(MakeClass(fs, {"d", "b"}))->fName = "Gone";
  // Keep loses one of its three glyphs and survives; the other two classes lose all of theirs and
  // are marked for deletion.
  fs.Font.fDeleting = {fs.Font["b"], fs.Font["d"]};

  classes.CalculateClassDeletionFlags();
  EXPECT_TRUE(classes[0]->fFlags.Contains(TGlyphClassFlag::kgfHasGlyphsDeleting));
  EXPECT_FALSE(classes[0]->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion));
  EXPECT_TRUE(classes[2]->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion));
  TMemoryStream undo;
  // Saved after the flags are calculated and before the cleaning, while the classes and glyphs
  // about to go are still there.
  classes.SaveToUndoStream(undo);
  classes.CleanClasses({TGlyphClassCleanFlag::gcfDeleteMarked});
  ASSERT_EQ(classes.Count(), 1);
  EXPECT_EQ(ClassGlyphNames(fs, *classes[0]), (std::vector<std::string>{"a", "c"}));

  // The glyphs count as present again before the undo puts them back into the classes.
  fs.Font.fDeleting.clear();
  undo.SetPosition(0);
  classes.LoadFromUndoStream(undo);
  ASSERT_EQ(classes.Count(), 3);
  EXPECT_EQ(ClassGlyphNames(fs, *classes[0]), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(classes[1]->fName, "_b");
  EXPECT_TRUE(classes[1]->IsSingleClass());
  EXPECT_EQ(classes[2]->fName, "Gone");
  EXPECT_EQ(ClassGlyphNames(fs, *classes[2]), (std::vector<std::string>{"d", "b"}));

  // Damaged undo records stop with the class index or position named.
  struct Case {
    std::vector<int32_t> Record;  // kind in the first value's low byte
    std::string Message;
  };
  // The list has classes 0 to 2 at this point, so class index 4 fails. The second record names
  // position 9 in class 0, which has three glyphs, and the third names glyph 99 of a font that
  // ends at 17.
  const Case cases[] = {
      {{1, 2, 4}, "Undo/Redo data corrupted: Invalid class index 4"},
      {{1, 2, 0, 1, 9, 1}, "Undo/Redo data corrupted: Invalid glyphlist index"},
      {{1, 2, 0, 1, 0, 99}, "Undo/Redo data corrupted: Invalid glyph index"},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    WriteInteger(s, c.Record[0]);
    // This value takes one byte in the record, the others four.
    WriteByte(s, static_cast<uint8_t>(c.Record[1]));
    for (size_t i = 2; i < c.Record.size(); ++i) WriteInteger(s, c.Record[i]);
    s.SetPosition(0);
    try {
      classes.LoadFromUndoStream(s);
      // Reached only when nothing was thrown. It records the failure without leaving the test, so
      // the remaining records are still tried.
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(GlyphClassReferenceList, MergesEqualClassesAndAnswersFlags) {
  TTestFeatureSet fs(cClassGlyphs);
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TGlyphClass* ab = classes.Add(MakeClass(fs, {"a", "b"}));
  TGlyphClass* abAgain = classes.Add(MakeClass(fs, {"a", "b"}));
  TGlyphClass* cd = classes.Add(MakeClass(fs, {"c", "d"}));
  TGlyphClassReferenceList list(&fs.Set), includes(&fs.Set);
  EXPECT_EQ(list.AddUnique(ab), 0);
  // Compares content and not pointers: the equal class is not added, and the index of the first
  // one comes back.
  EXPECT_EQ(list.AddUnique(abAgain), 0);
  list.Add(classes.Class0());
  EXPECT_EQ(list.Count(), 2);
  includes.Add(cd);
  // Entry 1 is class 0, which holds whatever no other class covers. Glyph A is in neither list, c
  // is in the included class, and a is in entry 0 of the same list.
  EXPECT_TRUE(list.ClassContainsGlyph(1, &includes, fs.Font["A"]));
  EXPECT_FALSE(list.ClassContainsGlyph(1, &includes, fs.Font["c"]));  // only in an included class
  EXPECT_FALSE(list.ClassContainsGlyph(1, &includes, fs.Font["a"]));

  TGlyphClassReferenceList both(&fs.Set);
  both.Add(ab);
  both.Add(cd);
  ab->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  EXPECT_FALSE(both.GetFlags().Contains(TGlyphClassFlag::kgfMarkedForDeletionFull));
  cd->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  EXPECT_TRUE(both.GetFlags().Contains(TGlyphClassFlag::kgfMarkedForDeletionFull));
  // An empty list counts as fully marked, since it has no class without the mark.
  EXPECT_TRUE(TGlyphClassReferenceList(&fs.Set).GetFlags().Contains(TGlyphClassFlag::kgfMarkedForDeletionFull));

  TMemoryStream undo;
  classes.RebuildIds();
  both.SaveToUndoStream(undo);
  both.DeleteMarkedGlyphs();
  EXPECT_EQ(both.Count(), 0);
  undo.SetPosition(0);
  both.LoadFromUndoStream(undo);
  // The classes themselves stayed in the class list, so the undo restores the same pointers in the
  // same order.
  EXPECT_EQ(both.Items(), (std::vector<TGlyphClass*>{ab, cd}));

  TMemoryStream bad;
  WriteInteger(bad, 1);
  WriteInteger(bad, 5);
  WriteInteger(bad, 0);
  bad.SetPosition(0);
  EXPECT_THROW(both.LoadFromUndoStream(bad), EFeatureSetException);
}

}  // namespace
}  // namespace vf
