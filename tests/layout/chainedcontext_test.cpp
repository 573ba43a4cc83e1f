/*
 * Tests how chaining context subtables choose their format, are written and are read back, and how
 * bad data is refused. Rules are either built from short class strings or given as raw 16-bit
 * words laid out like font data. Round trips go through a memory stream that has to be rewound
 * between writing and reading. The fixture's class list is shared by the subtables of a test,
 * which lets classes be compared after reading.
 */
#include "layout/lookups/chainedcontextlookup.h"

#include <gtest/gtest.h>

#include "foundation/stream.h"
#include "layouttestfont.h"

namespace vf {
namespace {

struct ChainedContextTest : ::testing::Test {
  // The position in this list is the glyph id: a is 1, b 2, c 3, d 4 and x 5. The words written by
  // hand in the tests below rely on it. The two members after it refer to this one, so it has to
  // come first.
  test::TTestFeatureSet fs{{".notdef", "a", "b", "c", "d", "x"}};
  TGlyphClassList& classes = fs.Set.fGlyphClasses;
  TGSUBChainedContextLookup chained{&fs.Set};

  // "*" is class 0; "ab" a class of a and b; "a" a single glyph.
  TGlyphClass* C(const std::string& aGlyphs) {
    if (aGlyphs == "*") return classes.Class0();
    if (aGlyphs.size() == 1) return classes.ForceByGlyph(fs.Font[aGlyphs]);
    auto created = std::make_unique<TGlyphClass>(&fs.Set, TGlyphClassSource::gcsUser);
    for (char g : aGlyphs) created->AddGlyphByID(fs.Font.GlyphIndex(fs.Font[std::string(1, g)]));
    TGlyphClass* registered = nullptr;
    // The class is moved into the call, so from here on the pointer handed back in registered is
    // the one to use.
    classes.ForceByClass(std::move(created), registered);
    return registered;
  }
  void Fill(TGlyphClassReferenceList& aList, const std::vector<std::string>& aClasses) {
    for (const std::string& c : aClasses) aList.Add(C(c));
  }
  TAbstractContextBaseLookupSub& NewSub(TAbstractContextBaseLookup& aLookup) {
    return static_cast<TAbstractContextBaseLookupSub&>(*aLookup.AddSubTable());
  }
  TContextRule* AddRule(TAbstractContextBaseLookupSub& aSub, const std::vector<std::string>& aBackTrack,
                        const std::vector<std::string>& aInput, const std::vector<std::string>& aLookAhead) {
    TContextRule* rule = aSub.fRules.Add(std::make_unique<TContextRule>(&fs.Set));
    Fill(rule->fBackTrack, aBackTrack);
    Fill(rule->fInput, aInput);
    Fill(rule->fLookAhead, aLookAhead);
    return rule;
  }
  // Builds font data from big-endian words and rewinds it, so that a reader starts at the first
  // word.
  static std::unique_ptr<TMemoryStream> Words(const std::vector<uint16_t>& aWords) {
    auto data = std::make_unique<TMemoryStream>();
    for (uint16_t w : aWords) WriteBigEndianWord(*data, w);
    data->SetPosition(0);
    return data;
  }
};

TEST_F(ChainedContextTest, FormatFollowsTheRules) {
  struct Rule {
    std::vector<std::string> b, i, l;
  };
  struct Case {
    std::vector<Rule> rules;
    int format;
  };
  // A lone rule of single glyphs takes format 3, but with a backtrack glyph it takes 1, as do two
  // rules of single glyphs. A class of several glyphs beside another rule needs 2, while alone it
  // fits 3. Class 0 needs 2, since glyph ids and coverage tables have no such class.
  const Case cases[] = {
      {{{{}, {"a", "b"}, {"c"}}}, 3},
      {{{{"x"}, {"a", "b"}, {"c"}}}, 1},
      {{{{}, {"a"}, {}}, {{}, {"b"}, {}}}, 1},
      {{{{}, {"a"}, {}}, {{}, {"bc"}, {}}}, 2},
      {{{{}, {"bc"}, {}}}, 3},
      {{{{"*"}, {"a"}, {}}}, 2},
  };
  for (const Case& c : cases) {
    TAbstractContextBaseLookupSub& sub = NewSub(chained);
    for (const Rule& r : c.rules) AddRule(sub, r.b, r.i, r.l);
    EXPECT_EQ(ChooseChainedContextFormat(sub), c.format);
    // Whatever the format, the chaining reader reads the same rules back.
    TMemoryStream out;
    sub.SaveToFontStream(out, nullptr);
    // Writing leaves the stream at its end. The first word is the format, and after looking at it
    // the stream is rewound again for the full read.
    out.SetPosition(0);
    EXPECT_EQ(ReadBigEndianWord(out), c.format);
    out.SetPosition(0);
    auto again = chained.CreateSubTable();
    again->LoadFromFontStream(out);
    auto& read = static_cast<TAbstractContextBaseLookupSub&>(*again);
    // Asserted, because the loop indexes both lists. Rules are compared pairwise, so their order
    // has to survive as well.
    ASSERT_EQ(read.fRules.Count(), sub.fRules.Count());
    for (int i = 0; i < sub.fRules.Count(); ++i) {
      EXPECT_TRUE(read.fRules[i]->fInput.Matches(sub.fRules[i]->fInput));
      EXPECT_TRUE(read.fRules[i]->fBackTrack.Matches(sub.fRules[i]->fBackTrack));
      EXPECT_TRUE(read.fRules[i]->fLookAhead.Matches(sub.fRules[i]->fLookAhead));
    }
  }
}

// A plain context lookup has no backtrack or lookahead, and its subtable is still written so that
// the chaining reader understands it, with the lookup record kept.
TEST_F(ChainedContextTest, ContextSubtableIsWrittenInTheChainingForm) {
  TGSUBContextLookup context(&fs.Set);
  TAbstractContextBaseLookupSub& sub = NewSub(context);
  // The record refers to lookup 7 by number and applies it at sequence 1, the position of "bc".
  AddRule(sub, {}, {"a", "bc"}, {})->fSubstTables.Add(7u, 1);
  TMemoryStream out;
  sub.SaveToFontStream(out, nullptr);
  ASSERT_GT(out.Size(), 0);
  out.SetPosition(0);
  auto again = chained.CreateSubTable();
  again->LoadFromFontStream(out);
  auto& read = static_cast<TAbstractContextBaseLookupSub&>(*again);
  ASSERT_EQ(read.fRules.Count(), 1);
  EXPECT_TRUE(read.fRules[0]->fInput.Matches(sub.fRules[0]->fInput));
  ASSERT_EQ(read.fRules[0]->fSubstTables.Count(), 1);
  EXPECT_EQ(read.fRules[0]->fSubstTables[0]->fIndex, 7u);
  EXPECT_EQ(read.fRules[0]->fSubstTables[0]->fSequence, 1);
}

TEST_F(ChainedContextTest, UnusedInputClassesBecomeExclusions) {
  // Format 2, input classes a=1, b=2, c=3; rule sets for classes 1 and 3.
  auto data = Words({2, 20, 0, 28, 0, 4, 0, 40, 0, 52,
                              /*coverage*/ 1, 2, 1, 3,
                              /*class def*/ 1, 1, 3, 1, 2, 3,
                              /*set 1*/ 1, 4, 0, 1, 0, 0,
                              /*set 3*/ 1, 4, 0, 1, 0, 0});
  TAbstractContextBaseLookupSub& sub = NewSub(chained);
  // The ten header words take 20 bytes, so the coverage is at 20, the class definition at 28 and
  // the rule sets at 40 and 52. The set offset for class 2 is 0, so no rule uses b, and b must
  // become an exclusion or it would pass for class 0.
  sub.LoadFromFontStream(*data);
  ASSERT_EQ(sub.fRules.Count(), 2);
  ASSERT_EQ(sub.fInputExcl.Count(), 1);
  EXPECT_TRUE(sub.fInputExcl[0]->Matches(*C("b")));
  EXPECT_EQ(sub.fBackTrackExcl.Count(), 0);
  // Without class 0 the exclusions go before writing.
  sub.PrepareForFontSave();
  EXPECT_EQ(sub.fInputExcl.Count(), 0);
}

TEST_F(ChainedContextTest, OverlappingClassesSplitTheSubtable) {
  TAbstractContextBaseLookupSub& overlapping = NewSub(chained);
  AddRule(overlapping, {}, {"ab"}, {});
  AddRule(overlapping, {}, {"bc"}, {});
  AddRule(overlapping, {}, {"d"}, {});
  // Glyph b is in both "ab" and "bc", but a class definition gives a glyph just one class, so the
  // two rules cannot share a subtable. "d" clashes with neither, which fits the expected counts of
  // 1 and 2.
  overlapping.PrepareForSave();
  ASSERT_EQ(chained.SubTables().Count(), 2);
  EXPECT_EQ(chained.ContextSubTable(0).fRules.Count(), 1);
  EXPECT_EQ(chained.ContextSubTable(1).fRules.Count(), 2);

  TGSUBChainedContextLookup other(&fs.Set);
  TAbstractContextBaseLookupSub& disjoint = NewSub(other);
  AddRule(disjoint, {}, {"ab"}, {});
  // No glyph is shared between "ab" and "cd", so one subtable is enough.
  AddRule(disjoint, {}, {"cd"}, {});
  disjoint.PrepareForSave();
  EXPECT_EQ(other.SubTables().Count(), 1);
}

TEST_F(ChainedContextTest, BadFontDataRaisesClearErrors) {
  TGSUBContextLookup context(&fs.Set);
  struct Case {
    TAbstractContextBaseLookup* lookup;
    std::vector<uint16_t> words;
    const char* message;
  };
  // The messages follow from the words. In the fourth case six words are read and nothing is left
  // for 500 offsets. In the last, three words make 6 bytes, so an offset of 40 points outside. An
  // input class definition offset of 0 is refused in the plain context form.
  const Case cases[] = {
      {&chained, {4}, "Unknown (chaining) context format (4): not supported"},
      {&context, {4}, "Unknown (chaining) context format (4): not supported"},
      {&context, {2, 8, 0, 0}, "ClassDef table offset is 0 ?"},
      {&chained, {2, 0, 0, 0, 0, 500}, "Class rule set count 500 does not fit the 0 bytes that remain"},
      {&chained, {3, 1, 40}, "Offset to 40 lies outside the 6 bytes of the table"},
  };
  for (const Case& c : cases) {
    auto data = Words(c.words);
    auto sub = c.lookup->CreateSubTable();
    try {
      sub->LoadFromFontStream(*data);
      // Reached when loading did not throw. The message names the case, since the loop itself does
      // not.
      ADD_FAILURE() << c.message;
    } catch (const EFeatureSetException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vf
