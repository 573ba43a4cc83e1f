/*
 * Runs the lookup base class and the lookup list on small test subtables that replace one glyph by
 * another, so the results depend on the shared machinery and not on a real lookup kind. The tests
 * apply lookups to a run of glyphs and record what was tried, then check counting, naming, merging
 * and cloning. Others write lookups to a project stream and read them back into a second feature
 * set, where the classes must be loaded before the lookups that refer to them. The last test
 * stands apart and checks the map from glyphs to their renaming data.
 */
#include "layout/featuresetlookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "fontdata/opentypetags.h"
#include "foundation/garbagecollector.h"
#include "layouttestfont.h"
#include "testglyphnamedata.h"
#include "testlookup.h"

namespace vf {
namespace {

using test::TTestFeatureSet;
using test::TTestLookupSub;

// The position in this list is the glyph index that the hand-written stream below relies on: a is
// 1 and b is 2.
const std::vector<std::string> cLookupGlyphs = {".notdef", "a", "b", "c", "d", "acute"};

class LookupTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::RegisterTestLookups(); }
  TTestFeatureSet fs{cLookupGlyphs};
  TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind = TLookupKind::lkSingleSubstitution) {
    return fs.Set.AddLookup(aKind);
  }
  // Adds a subtable with one replacement per pair of names; an empty list gives an empty subtable.
  // The lookup owns the subtable, so the returned reference ends with the lookup or when the
  // subtable is removed.
  TTestLookupSub& AddSub(TAbstractFeatureSetLookup& aLookup, std::vector<std::pair<std::string, std::string>> aPairs) {
    auto& sub = static_cast<TTestLookupSub&>(*aLookup.AddSubTable());
    for (auto& [from, to] : aPairs) sub.fPairs.emplace_back(fs.Font[from], fs.Font[to]);
    return sub;
  }
};

// A segment that records the subtables the lookup debugger is shown.
class TLookupRecordingSegment : public TScriptSegment {
public:
  std::vector<const TAbstractFeatureSetLookupSub*> fStored;
  int fAligned = 0;
  // Keeps the bare address, which is enough for counting and leaves the ownership with the lookup.
  void StoreLookupSub(const TAbstractFeatureSetLookupSub& aSub) override { fStored.push_back(&aSub); }
  void AlignCursive() override { ++fAligned; }
};

std::vector<std::string> RunNames(const TScriptSegment& aSegment) {
  std::vector<std::string> names;
  for (int i = 0; i < aSegment.Count(); ++i) names.push_back(aSegment.Items(i)->fGlyph->fName);
  return names;
}

TEST_F(LookupTest, AppliesOrderedSubtablesAlongTheRun) {
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  TTestLookupSub& first = AddSub(lookup, {{"a", "b"}});
  // Both subtables could replace a, by b or by d, so the result shows which of them was used. If
  // the second also ran after the first, a would become b and then c.
  TTestLookupSub& second = AddSub(lookup, {{"a", "d"}, {"b", "c"}});
  EXPECT_EQ(first.fName, "Subtable 1");
  EXPECT_EQ(second.fName, "Subtable 2");
  EXPECT_EQ(first.fParent, &lookup);

  TLookupRecordingSegment run;
  for (const char* g : {"a", "b", "c", "a"}) run.Add(nullptr, fs.Font[g]);
  lookup.ApplyToRunFull(run, 3);
  // The first subtable that applies at an index wins; the others are not tried.
  EXPECT_EQ(RunNames(run), (std::vector<std::string>{"b", "c", "c", "b"}));
  // The first subtable is shown at all four positions but matches the two a glyphs only, and the
  // alternate number 3 is recorded for those two.
  EXPECT_EQ(first.fAlternates, (std::vector<int>{3, 3}));
  EXPECT_EQ(run.fStored.size(), 6u);  // a: 1; b: 1, 2; c: 1, 2; a: 1
  EXPECT_EQ(run.fAligned, 0);

  // Under the 'rand' feature the alternate is chosen at random.
  run.fLastFeatureTag = OTTag("rand");
  // The record still holds the 3 from the first run. The run now reads b, c, c, b, so the second
  // subtable is the one that replaces, at both b glyphs, and each time it gets -1 in place of the
  // 3 passed in.
  second.fAlternates.clear();
  lookup.ApplyToRunFull(run, 3);
  EXPECT_EQ(second.fAlternates, (std::vector<int>{-1, -1}));
}

TEST_F(LookupTest, ExhaustedBudgetStopsBeforeAnyChange) {
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  AddSub(lookup, {{"a", "b"}});
  TLookupRecordingSegment run;
  run.Add(nullptr, fs.Font["a"]);
  // A deadline already past makes the test independent of the speed of the machine. The glyph a
  // would become b if the lookup tried its subtable before looking at the clock.
  run.SetDeadline(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
  try {
    lookup.ApplyToRunFull(run, 0);
    FAIL() << "applied after the budget";
  } catch (const EFeatureSetException& e) {
    EXPECT_STREQ(e.what(), "Shaping engine out of time");
  }
  EXPECT_EQ(RunNames(run), (std::vector<std::string>{"a"}));
}

TEST_F(LookupTest, CursiveRightToLeftAlignsTheChain) {
  // The lookup has no subtables, so the alignment depends on the kind and the flag alone and not
  // on whether anything was attached.
  for (uint16_t flags : {uint16_t{0}, cLookupFlagRightToLeft}) {
    TAbstractFeatureSetLookup& lookup = *AddLookup(TLookupKind::lkCursiveAttachment);
    lookup.SetFlags(flags);
    TLookupRecordingSegment run;
    run.Add(nullptr, fs.Font["a"]);
    lookup.ApplyToRunFull(run, 0);
    EXPECT_EQ(run.fAligned, flags ? 1 : 0);
  }
}

TEST_F(LookupTest, CountsNamesAndDisplayText) {
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  lookup.fName = "L";
  EXPECT_TRUE(lookup.GetEmpty());
  EXPECT_EQ(lookup.GetItemCount(), 0);
  // -1 means that the full count is not known, and the display text then shows the item count
  // alone, as in "L (0)".
  EXPECT_EQ(lookup.GetFullItemCount(), -1);
  EXPECT_EQ(lookup.GetContextInputCount(), 1);
  EXPECT_EQ(lookup.GetDisplayNameEx(), "L (0) <- not used!");
  // One reference is enough to take the "not used" remark out of the display text.
  lookup.Reference();
  EXPECT_EQ(lookup.GetDisplayNameEx(), "L (0)");

  struct Case {
    std::vector<int> Full;
    int Expected;
  };
  // The sum ends at the first subtable with an unknown count: 5 and 3 give 8, while 5, -1, 3 gives
  // 5 because the last 3 is no longer added. If the first count is unknown, so is the whole.
  for (const Case& c : {Case{{5, 3}, 8}, Case{{5, -1, 3}, 5}, Case{{-1, 5}, -1}}) {
    TAbstractFeatureSetLookup& counted = *AddLookup();
    for (int full : c.Full) {
      TTestLookupSub& sub = AddSub(counted, {{"a", "b"}});
      sub.fFullCount = full;
    }
    EXPECT_EQ(counted.GetFullItemCount(), c.Expected);
  }
  TTestLookupSub& sub = AddSub(lookup, {});
  // Zero is a known full count, so it is shown behind the slash, unlike -1.
  sub.fFullCount = 0;
  EXPECT_EQ(sub.GetDisplayName(), "Subtable 1 (0/0)");

  // Empty subtables go, the others keep their order.
  TAbstractFeatureSetLookup& mixed = *AddLookup();
  AddSub(mixed, {});
  TTestLookupSub& full = AddSub(mixed, {{"a", "b"}});
  AddSub(mixed, {});
  mixed.RemoveEmptySubTables();
  ASSERT_EQ(mixed.SubTables().Count(), 1);
  // Compares addresses: the subtable that stays is the same object and not a copy.
  EXPECT_EQ(mixed.SubTables()[0], &full);

  TFeatureSetLookupList& lookups = fs.Set.fLookups;
  TAbstractFeatureSetLookup& kern = *AddLookup();
  TAbstractFeatureSetLookup& other = *AddLookup();
  kern.fName = "kern";
  other.fName = "KERN";
  // Names are compared without regard to case, so "kern" clashes with "KERN" and gets a number.
  lookups.ForceUniqueName(kern, false);
  EXPECT_EQ(kern.fName, "kern_1");
  kern.fName = "kern";
  // With true the old name is not extended but replaced by the name of the lookup kind and a
  // number.
  lookups.ForceUniqueName(kern, true);
  EXPECT_EQ(kern.fName, "SingleSubstitution1");
}

TEST_F(LookupTest, MergeMovesSubtablesUnderTheLookupsName) {
  TAbstractFeatureSetLookup& target = *AddLookup();
  TAbstractFeatureSetLookup& one = *AddLookup();
  TAbstractFeatureSetLookup& three = *AddLookup();
  one.fName = "A";
  three.fName = "B";
  AddSub(one, {{"a", "b"}});
  for (int i = 0; i < 3; ++i) AddSub(three, {{"c", "d"}});
  // A single subtable takes the plain name of the lookup it came from; several are numbered. After
  // both merges the target holds A and then the three of B, so index 3 is B_3.
  target.MergeWith(one);
  target.MergeWith(three);
  ASSERT_EQ(target.SubTables().Count(), 4);
  EXPECT_EQ(target.SubTables()[0]->fName, "A");
  EXPECT_EQ(target.SubTables()[3]->fName, "B_3");
  // The subtables change their owner, so the parent link must follow; the source is left empty.
  EXPECT_EQ(target.SubTables()[3]->fParent, &target);
  EXPECT_EQ(three.SubTables().Count(), 0);

  TAbstractFeatureSetLookup& cursive = *AddLookup(TLookupKind::lkCursiveAttachment);
  // The try block is used so that the message can be checked along with the type of the exception.
  try {
    cursive.Clone(target);
    FAIL();
  } catch (const EFeatureSetException& e) {
    EXPECT_STREQ(e.what(), "Lookup type mismatch");
  }
  TAbstractFeatureSetLookup& copy = *AddLookup();
  copy.Clone(target);
  EXPECT_TRUE(copy.Matches(target));
}

TEST_F(LookupTest, FilterClassFlagAndProjectForm) {
  TGlyphClass* marks = fs.Set.fGlyphClasses.ForceByGlyph(fs.Font["acute"]);
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  // Setting the filter class also sets its flag bit, and setting null clears it again, so the two
  // stay in step as long as SetFlags is not called directly.
  lookup.SetFilterClass(marks);
  EXPECT_EQ(lookup.Flags(), cLookupFlagUseMarkFilteringSet);
  lookup.SetFilterClass(nullptr);
  EXPECT_EQ(lookup.Flags(), 0);
  lookup.SetFilterClass(marks);
  // Now both bits are set, although ignoring all marks leaves nothing for the filter class to
  // choose.
  lookup.SetFlags(lookup.Flags() | cLookupFlagIgnoreMarks);
  AddSub(lookup, {{"a", "b"}, {"c", "d"}});
  fs.Set.RebuildIds();
  TMemoryStream s;
  // The classes are written first and read first, since a loaded lookup finds its filter class
  // among the classes of its own feature set.
  fs.Set.fGlyphClasses.SaveToProjectStream(s);
  fs.Set.fLookups.SaveToProjectStream(s);

  // The second set has the same glyph list, so the stored glyph indices mean the same glyphs
  // there.
  TTestFeatureSet other(cLookupGlyphs);
  s.SetPosition(0);
  other.Set.fGlyphClasses.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  other.Set.fLookups.LoadFromProjectStream(s, cFeatureSetStreamVersion);
  // The loaders must consume exactly what was written; a byte too few or too many would shift
  // whatever follows in a project stream.
  EXPECT_EQ(s.Position(), s.Size());
  ASSERT_EQ(other.Set.fLookups.Count(), 1);
  TAbstractFeatureSetLookup& back = *other.Set.fLookups[0];
  // IgnoreMarks drops the filter class; the flag bit stays until re-derived.
  EXPECT_EQ(back.FilterClass(), nullptr);
  EXPECT_EQ(back.Flags(), cLookupFlagUseMarkFilteringSet | cLookupFlagIgnoreMarks);
  back.UpdateFlags();
  EXPECT_EQ(back.Flags(), cLookupFlagIgnoreMarks);
  ASSERT_EQ(back.SubTables().Count(), 1);
  EXPECT_EQ(static_cast<TTestLookupSub&>(*back.SubTables()[0]).fPairs.size(), 2u);

  // Without IgnoreMarks the filter class comes back.
  lookup.SetFlags(cLookupFlagUseMarkFilteringSet);
  // The classes in the other set are still loaded, so a stream with the lookups alone is enough
  // this time.
  TMemoryStream again;
  fs.Set.fLookups.SaveToProjectStream(again);
  again.SetPosition(0);
  other.Set.fLookups.LoadFromProjectStream(again, cFeatureSetStreamVersion);
  EXPECT_EQ(other.Set.fLookups[0]->FilterClass(), other.Set.fGlyphClasses[0]);

  // An unknown stored kind is refused.
  TMemoryStream unknown;
  // A lookup list starts with its count, followed by the kind of the first lookup; 42 is no kind,
  // so the load must throw before it needs more data.
  WriteInteger(unknown, 1);
  WriteInteger(unknown, 42);
  unknown.SetPosition(0);
  EXPECT_THROW(other.Set.fLookups.LoadFromProjectStream(unknown, cFeatureSetStreamVersion), EFeatureSetException);
}

TEST_F(LookupTest, SubtablePrivateBlockAndOldVersions) {
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  // Writes a subtable by hand in the stored layout: two strings, then the flag word if the version
  // has one, then the private block with its length in front, and last the data of the test
  // subtable.
  auto write = [&](TMemoryStream& s, int aBlock, bool aFlags) {
    WriteUnicodeString(s, "S");
    WriteUnicodeString(s, "");
    if (aFlags) {
      WriteWord(s, aBlock ? cSubTablePrivateData : 0);
      if (aBlock) {
        WriteInteger(s, aBlock);
        // The filler differs from the pair data that follows, so a loader that did not skip the
        // block by its length would misread the pairs.
        for (int i = 0; i < aBlock; ++i) WriteByte(s, 0xEE);
      }
    }
    WriteInteger(s, 1);  // one pair: a -> b
    WriteInteger(s, 1);
    WriteInteger(s, 2);
  };
  struct Case {
    int Version, Block;
    bool Flags;
  };
  // Version 9 has no flag word, version 10 is tried with a private block of 12 bytes, and version
  // 12 with a flag word but no block. All three must end at the end of the stream with the same
  // pair a to b.
  for (const Case& c : {Case{9, 0, false}, Case{10, 12, true}, Case{12, 0, true}}) {
    TMemoryStream s;
    write(s, c.Block, c.Flags);
    s.SetPosition(0);
    // The subtable is created by the lookup but not added to it, so it belongs to this pointer and
    // goes away after each case.
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = lookup.CreateSubTable();
    sub->LoadFromProjectStreamVX13(s, c.Version);
    EXPECT_EQ(s.Position(), s.Size()) << c.Version;
    EXPECT_EQ(sub->fName, "S");
    EXPECT_EQ(static_cast<TTestLookupSub&>(*sub).fPairs.front().second, fs.Font["b"]);
  }
}

TEST_F(LookupTest, DestroyedLookupsHandTheirSubtablesToTheCollector) {
  // The collector is shared by the whole process and may have counted objects from other tests, so
  // the test compares the difference and not the total.
  const uint64_t before = TGarbageCollector::Instance().Total();
  TAbstractFeatureSetLookup& lookup = *AddLookup();
  AddSub(lookup, {{"a", "b"}});
  // Ends the life of the lookup, so the reference above must not be used after this line. Its one
  // subtable raises the total by one.
  fs.Set.fLookups.Delete(0);
  EXPECT_EQ(TGarbageCollector::Instance().Total(), before + 1);
}

// The glyphs a renaming run asks about: found by glyph through growth, a
// glyph added twice keeps its first data, an erased glyph is gone until it
// is added again at its old place, and the entries are visited in the order
// added.
TEST(GlyphNameDataMap, FindsEraseAndPlacesStayThroughGrowth) {
  constexpr int cGlyphs = 1000;
  std::vector<int> glyphs(cGlyphs);  // stand-ins: only the addresses count
  std::vector<test::TTestGlyphNameData> datas(cGlyphs);
  // The addresses are keys and are not read through. As the integers lie next to each other, the
  // visitor below can turn an address back into its index by subtraction.
  const auto glyph = [&](int i) { return reinterpret_cast<const TGlyphContainer*>(&glyphs[static_cast<size_t>(i)]); };
  TGlyphNameDataMap map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.Find(glyph(0)), nullptr);
  for (int i = 0; i < cGlyphs; ++i) ASSERT_TRUE(map.emplace(glyph(i), &datas[static_cast<size_t>(i)]));
  test::TTestGlyphNameData other;
  // A second add for the same glyph is refused; the loop below confirms that glyph 7 still has its
  // first data.
  EXPECT_FALSE(map.emplace(glyph(7), &other));
  EXPECT_EQ(map.size(), static_cast<size_t>(cGlyphs));
  for (int i = 0; i < cGlyphs; ++i) {
    ASSERT_EQ(map.Place(glyph(i)), i);
    ASSERT_EQ(map.Find(glyph(i)), &datas[static_cast<size_t>(i)]);
  }
  map.erase(glyph(7));
  // Erasing a glyph that is already gone must change nothing: the size drops by one and not by
  // two.
  map.erase(glyph(7));
  EXPECT_EQ(map.size(), static_cast<size_t>(cGlyphs - 1));
  EXPECT_EQ(map.Find(glyph(7)), nullptr);
  EXPECT_EQ(map.Place(glyph(7)), -1);
  std::vector<int> visited;
  map.ForEach([&](const TGlyphContainer* aGlyph, TGlyphNameData* aData) {
    visited.push_back(static_cast<int>(reinterpret_cast<const int*>(aGlyph) - glyphs.data()));
    EXPECT_EQ(aData, &datas[static_cast<size_t>(visited.back())]);
  });
  ASSERT_EQ(visited.size(), static_cast<size_t>(cGlyphs - 1));
  // The glyphs were added with rising indices, so visiting them in the order added gives a sorted
  // list, with 7 left out.
  EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
  EXPECT_EQ(std::count(visited.begin(), visited.end(), 7), 0);
  EXPECT_TRUE(map.emplace(glyph(7), &other));
  // The erased glyph gets its old place 7 back and not a new one at 1000, so the number of places
  // stays 1000 throughout.
  EXPECT_EQ(map.Place(glyph(7)), 7);
  EXPECT_EQ(map.Find(glyph(7)), &other);
  EXPECT_EQ(map.PlaceCount(), cGlyphs);
  // The constructor with a glyph and its data makes a map with that one entry.
  const TGlyphNameDataMap one(glyph(3), &other);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.Find(glyph(3)), &other);
  EXPECT_EQ(one.Find(glyph(4)), nullptr);
}

}  // namespace
}  // namespace vf
