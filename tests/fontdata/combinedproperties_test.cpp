/*
 * Exercises accumulators that fold a run of added values into one state: nothing yet, one value,
 * agreeing values or a mix. The tests call Add in a fixed order and read the public state and
 * value fields between calls, because each result depends on what was added since the last Clear.
 * Simple types hold one state, while the pair, Panose, glyph and master types are built from
 * smaller accumulators that can differ from each other. Panose and the glyph OpenType type go
 * straight to cpSame on the first Add, without passing through cpSingle.
 */
#include "fontdata/combinedproperties.h"

#include <gtest/gtest.h>

#include "fontdata/namerecords.h"
#include "fontdata/tagsettings.h"

namespace vf {
namespace {

using enum TCombinedProperty;

TEST(CombinedProperties, CommonMerge) {
  TCombinedInteger i;
  // Equals depends on the state as well as the number: with nothing added, not even zero matches.
  EXPECT_FALSE(i.Equals(0));
  i.Add(5);
  EXPECT_EQ(i.fCombined, cpSingle);
  i.Add(5);
  EXPECT_EQ(i.fCombined, cpSame);
  EXPECT_EQ(i.fValue, 5);
  EXPECT_TRUE(i.Equals(5));
  i.Add(7);
  EXPECT_EQ(i.fCombined, cpMultiple);
  // On disagreement the value falls back to zero, so 5 and then 7 leaves neither. Read fCombined
  // before relying on fValue.
  EXPECT_EQ(i.fValue, 0);
  i.Add(0);  // a multiple state stays so
  EXPECT_EQ(i.fCombined, cpMultiple);
  EXPECT_FALSE(i.Equals(0));
  i.Clear();
  EXPECT_EQ(i.fCombined, cpNone);

  TCombinedBoolean b;
  b.Add(true);
  b.Add(false);
  EXPECT_EQ(b.fCombined, cpMultiple);
  // False is both the reset value and the last one added, so only the state reveals the mix.
  EXPECT_FALSE(b.fValue);

  TCombinedFixed f;
  // In 16.16 form 0x00018000 is 1.5. The next check differs by 1/65536 and already fails, so this
  // comparison has no tolerance.
  f.Add(0x00018000u);
  EXPECT_TRUE(f.Equals(0x00018000u));
  EXPECT_FALSE(f.Equals(0x00018001u));
  f.Add(0x00028000u);
  EXPECT_EQ(f.fCombined, cpMultiple);
  EXPECT_EQ(f.fValue, TFixedRec{});
}

TEST(CombinedProperties, DoublesMergeExactlyButCompareWithinTolerance) {
  TCombinedDouble d;
  // In binary, 0.1 + 0.2 is slightly more than 0.3. Equals accepts the difference, but the later
  // Add of 0.3 compares exactly and turns the state into cpMultiple.
  d.Add(0.1 + 0.2);
  EXPECT_TRUE(d.Equals(0.3));
  d.Add(0.3);
  EXPECT_EQ(d.fCombined, cpMultiple);
  EXPECT_EQ(d.fValue, 0.0);
}

TEST(CombinedProperties, StringsUnchangedAndSameAs) {
  TCombinedString s, t;
  s.Add("a");
  EXPECT_TRUE(s.IsUnchanged("a"));
  EXPECT_FALSE(s.IsUnchanged(""));
  t.Add("a");
  t.Add("a");
  EXPECT_FALSE(s.SameAs(t));  // cpSingle against cpSame
  s.Add("a");
  EXPECT_TRUE(s.SameAs(t));
  s.Add("b");
  // In a mixed state only the empty text counts as unchanged; "a" and "b" both count as changes
  // although each was added.
  EXPECT_TRUE(s.IsUnchanged(""));
  EXPECT_FALSE(s.IsUnchanged("a"));
  EXPECT_FALSE(s.IsUnchanged("b"));
}

// Builds a name list from language and text pairs in the given order. The ids used below are
// Windows language ids: 1033 is US English, 1036 French and 1031 German.
TSingleNameList Names(std::initializer_list<std::pair<int32_t, const char*>> aEntries) {
  TSingleNameList l;
  for (const auto& [language, text] : aEntries) l.AddName(language, text);
  return l;
}

// Two lists agree only if their whole content agrees. With Bold and Gras against Bold alone, the
// default names match but the extra French entry still gives cpMultiple, whichever list comes
// first.
TEST(CombinedProperties, Names) {
  struct {
    TSingleNameList first, second;
    TCombinedProperty state;
    const char* value;
  } cases[] = {
      {Names({{1033, "Bold"}}), Names({{1033, "Bold"}}), cpSame, "Bold"},
      {Names({{1033, "Bold"}}), Names({{1033, "Light"}}), cpMultiple, ""},
      {Names({{1033, "Bold"}, {1036, "Gras"}}), Names({{1033, "Bold"}}), cpMultiple, ""},
      {Names({{1033, "Bold"}}), Names({{1033, "Bold"}, {1036, "Gras"}}), cpMultiple, ""},
      {Names({{1033, ""}}), Names({}), cpMultiple, ""},  // a default entry against none
      {Names({}), Names({}), cpSame, ""},
  };
  for (auto& c : cases) {
    TCombinedName n;
    n.Add(c.first);
    // Holds for the last row too: adding an empty list counts as an addition and leaves cpNone
    // behind.
    EXPECT_EQ(n.fCombined, cpSingle);
    n.Add(c.second);
    EXPECT_EQ(n.fCombined, c.state) << c.first.GetDefaultName() << "/" << c.second.GetDefaultName();
    EXPECT_EQ(n.fValue, c.value);
  }
  TCombinedName n;
  n.Add(Names({{1033, "Bold"}, {1036, "Gras"}, {1031, "Fett"}}));
  EXPECT_TRUE(n.Equals("Bold"));
  // Bold is the default entry, so the French and German names make up the count of 2.
  EXPECT_EQ(n.fNonDefaultCount, 2);
  EXPECT_TRUE(n.fHasDefault);
  n.Add(Names({{1033, "X"}}));
  EXPECT_TRUE(n.IsUnchanged(""));
  // The second list has no non-default names, yet the count from the first list stays at 2 after
  // the mix.
  EXPECT_EQ(n.fNonDefaultCount, 2);
}

TEST(CombinedProperties, Tags) {
  TTagSettings tags;
  // The tag objects are given a pointer to tags, which is declared first so that it is destroyed
  // after them.
  TTagObject none(&tags), indexed(&tags), custom(&tags), sameColor(&tags);
  indexed.SetTagIndex(1);
  custom.SetTagColor(0xFF123456);
  sameColor.SetTagColor(0xFF123456);

  TCombinedTag t;
  EXPECT_EQ(t.fTagColor, 0xFF000000u);
  EXPECT_EQ(t.fTagIndex, -1);
  t.Add(indexed);
  EXPECT_EQ(t.fTag, cpSingle);
  EXPECT_EQ(t.fTagType, TTagType::ttIndex);
  // The test never sets this colour; it is what fresh tag settings supply for index 1.
  EXPECT_EQ(t.fTagColor, 0xFFFFC066u);
  EXPECT_EQ(t.fTagIndex, 1);
  t.Add(indexed);
  EXPECT_EQ(t.fTag, cpSame);
  t.Add(custom);
  EXPECT_EQ(t.fTag, cpMultiple);
  EXPECT_EQ(t.fTagType, TTagType::ttNone);
  EXPECT_EQ(t.fTagColor, 0xFFFFC066u);  // colour and index keep their first values
  EXPECT_EQ(t.fTagIndex, 1);

  TCombinedTag c;
  c.Add(custom);
  // A different object with an equal colour still gives cpSame, so tags are compared by content
  // and not by identity.
  c.Add(sameColor);
  EXPECT_EQ(c.fTag, cpSame);
  EXPECT_EQ(c.fTagIndex, -1);
  // An untagged object takes part in the merge like the others, so adding it to two equal colours
  // produces a mix.
  c.Add(none);
  EXPECT_EQ(c.fTag, cpMultiple);
}

TEST(CombinedProperties, PairsKeepTheirHalves) {
  TCombinedPair p;
  p.Add(8, 1);
  p.Add(8, 2);
  // One differing half is enough to make the pair mixed. The main values 8 and 8 remain cpSame and
  // readable, while the sub values 1 and 2 do not agree.
  EXPECT_EQ(p.fCombined, cpMultiple);
  EXPECT_EQ(p.fMain.fCombined, cpSame);
  EXPECT_EQ(p.fMain.fValue, 8);
  EXPECT_EQ(p.fSub.fCombined, cpMultiple);

  TCombinedPairStringInteger a, b;
  a.Add("=n", 40);
  a.Add("=n", 40);
  EXPECT_TRUE(a.Equals("=n", 40));
  EXPECT_FALSE(a.Equals("=n", 41));
  b.Add("=n", 40);
  b.Add("=n", 40);
  EXPECT_TRUE(a.SameAs(b));
  a.Add("=n", 50);
  EXPECT_EQ(a.fCombined, cpMultiple);
  // Only the integer changed, from 40 to 50, so the string half can still be matched alone after
  // the pair has become mixed.
  EXPECT_TRUE(a.StringEquals("=n"));
  EXPECT_FALSE(a.SameAs(b));
}

TEST(CombinedProperties, Panose) {
  TPanose p{2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
  TCombinedPanose c;
  EXPECT_FALSE(c.Equals(p));
  c.Add(p);
  EXPECT_EQ(c.fCombined, cpSame);
  EXPECT_TRUE(c.Equals(p));
  TPanose q = p;
  q.XHeight = 3;  // the last digit counts too
  EXPECT_FALSE(c.Equals(q));
  TCombinedPanose d;
  d.Add(p);
  EXPECT_TRUE(c.SameAs(d));
  c.Add(q);
  // The whole becomes mixed through a single digit; fWeight, equal in both additions, keeps its
  // own cpSame.
  EXPECT_EQ(c.fCombined, cpMultiple);
  EXPECT_EQ(c.fWeight.fCombined, cpSame);
  EXPECT_EQ(c.fXHeight.fCombined, cpMultiple);
  EXPECT_FALSE(c.SameAs(d));
}

TEST(CombinedProperties, GlyphOpenTypeType) {
  TCombinedGlyphProperties g;
  g.AddOTType(TGlyphOpenTypeType::gotMark);
  EXPECT_EQ(g.fCombinedOTType, cpSame);
  EXPECT_EQ(g.fOTType, TGlyphOpenTypeType::gotMark);
  g.AddOTType(TGlyphOpenTypeType::gotMark);
  EXPECT_EQ(g.fCombinedOTType, cpSame);
  g.AddOTType(TGlyphOpenTypeType::gotBase);
  EXPECT_EQ(g.fCombinedOTType, cpMultiple);
  EXPECT_EQ(g.fOTType, TGlyphOpenTypeType::gotUnassigned);
  g.Clear();
  EXPECT_EQ(g.fCombinedOTType, cpNone);
  // No tag was added here, so this shows that Clear leaves the nested tag accumulator at its
  // starting colour.
  EXPECT_EQ(g.fTagGlyph.fTagColor, 0xFF000000u);
}

TEST(CombinedProperties, AxisLocationsGrowOnDemand) {
  TCombinedMasterProperties m;
  // Clear takes the number of axis slots to keep ready, and also resets the other properties.
  m.Clear(2);
  EXPECT_EQ(m.fAxesLocation.size(), 2u);
  // Index 3 with two slots grows the list to four. Slot 2 is created on the way and stays cpNone,
  // because no value reached it.
  m.AddAxisLocation(3, 0.5);
  ASSERT_EQ(m.fAxesLocation.size(), 4u);
  EXPECT_EQ(m.fAxesLocation[2].fCombined, cpNone);
  EXPECT_EQ(m.fAxesLocation[3].fCombined, cpSingle);
  m.fTypoAscender.Add(800);
  m.Clear(1);
  EXPECT_EQ(m.fAxesLocation.size(), 1u);
  EXPECT_EQ(m.fAxesLocation[0].fCombined, cpNone);
  EXPECT_EQ(m.fTypoAscender.fCombined, cpNone);
  // Growth works upwards only: a negative index raises an exception.
  EXPECT_THROW(m.AddAxisLocation(-1, 0), EArgumentOutOfRangeException);

  TCombinedInstanceProperties i;
  i.Clear(0);
  i.AddAxisLocation(0, 1);
  i.AddAxisLocation(0, 1);
  EXPECT_EQ(i.fAxesLocation[0].fCombined, cpSame);
}

}  // namespace
}  // namespace vf
