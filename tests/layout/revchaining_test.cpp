/*
 * Exercises the reverse chaining single substitution lookup from font bytes through application to
 * a glyph run and on to project and undo streams. A rule is either read from bytes or put together
 * by hand from one-glyph classes and single substitution lookups. The results are compared as a
 * compact rule text or as the glyph names left in a segment. For the byte format a Python script
 * using fontTools acts as the independent peer, so both sides must agree on the glyph order. A
 * separate test at the end covers the parsing of tags.
 */
#include "layout/lookups/gsubrevchaininglookup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The same names in the same order as the fixture's font. Font bytes carry glyph indices, with a
// as 1 and C as 8, so a change in one list must be made in the other.
constexpr const char* cNames = ".notdef,a,b,c,x,y,A,B,C";

std::string RevChainingPeerScript() {
  return test::FixtureText("revchaining_peer.py");
}

// Drops a carriage return before each line feed and keeps blank lines. Text after the last line
// feed becomes a line of its own, but a final line feed adds no empty one. The argument is taken
// by value because the loop eats it from the front.
std::vector<std::string> RevChainingLines(std::string aText) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = aText.find('\n')) != std::string::npos) {
    std::string line = aText.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    aText.erase(0, at + 1);
  }
  if (!aText.empty()) lines.push_back(aText);
  return lines;
}

struct RevChainingTest : ::testing::Test {
  test::TTestFeatureSet fs{{".notdef", "a", "b", "c", "x", "y", "A", "B", "C"}};
  // Refers into fs.Set, so it has to be declared after fs.
  TGlyphClassList& classes = fs.Set.fGlyphClasses;

  // Asking again for the same glyph gives the class the rules already use; the deletion test
  // depends on this when it flags G("b") and expects the rule to notice.
  TGlyphClass* G(const std::string& aName) { return classes.ForceByGlyph(fs.Font[aName]); }
  // The feature set's list owns the lookup and the returned pointer only borrows it. One subtable
  // is already there, so callers can go straight to RevSubTable(0).
  TGSUBRevChainingContextLookup* AddRev() {
    auto* lookup = static_cast<TGSUBRevChainingContextLookup*>(
        fs.Set.fLookups.Add(std::make_unique<TGSUBRevChainingContextLookup>(&fs.Set)));
    lookup->AddSubTable();
    return lookup;
  }
  // Each pair becomes an item of its own with one input and one output class, all in a single
  // subtable.
  TGSUBSingleLookup* AddSingle(const std::vector<std::pair<std::string, std::string>>& aPairs) {
    auto* lookup = static_cast<TGSUBSingleLookup*>(fs.Set.fLookups.Add(std::make_unique<TGSUBSingleLookup>(&fs.Set)));
    auto& sub = static_cast<TGSUBSingleLookupSub&>(*lookup->AddSubTable());
    for (auto& [from, to] : aPairs) {
      TGSUBSimpleItem* item = sub.AddItem();
      item->fInput->Add(G(from));
      item->fOutput->Add(G(to));
    }
    return lookup;
  }
  // Glyphs are sorted by index so that the text does not depend on the order in which a class
  // stores them. Classes are separated by a bar and glyphs by a space: a class of a and b followed
  // by one of c gives "a b|c".
  std::string ClassText(const TGlyphClassReferenceList& aList) {
    std::string text;
    for (int k = 0; k < aList.Count(); ++k) {
      std::vector<TGlyphContainer*> glyphs(aList[k]->fGlyphs.begin(), aList[k]->fGlyphs.end());
      std::sort(glyphs.begin(), glyphs.end(),
                [](auto* a, auto* b) { return a->GetGlyphIndex() < b->GetGlyphIndex(); });
      text += k ? "|" : "";
      for (size_t i = 0; i < glyphs.size(); ++i) text += (i ? " " : "") + glyphs[i]->fName;
    }
    return text;
  }
  // The peer's rule text of a subtable; builds the flat list.
  std::string RuleText(TGSUBRevChainingContextLookupSub& aSub) {
    // The list of pairs is derived from the rule's substitution lookups and has to be built before
    // fList is read. A rule with a before, b after and x replaced by A reads "B=a;L=b;M=x>A".
    aSub.BuildFlatList();
    std::string pairs;
    for (int i = 0; i < aSub.fList->Count(); ++i)
      pairs += (i ? "," : "") + aSub.fList->fItems[static_cast<size_t>(i)].Left->fName + ">" +
               aSub.fList->fItems[static_cast<size_t>(i)].Right->fName;
    return "B=" + ClassText(aSub.fRule->fBackTrack) + ";L=" + ClassText(aSub.fRule->fLookAhead) + ";M=" + pairs;
  }
  void Run(TScriptSegment& aSegment, const std::vector<std::string>& aNames) {
    for (const std::string& n : aNames) aSegment.Add(nullptr, fs.Font[n]);
  }
  // Names are joined without a separator, which stays readable because the runs here use
  // one-letter glyphs.
  std::string Text(const TScriptSegment& aSegment) {
    std::string text;
    for (int i = 0; i < aSegment.Count(); ++i) text += fs.Font.GlyphName(aSegment.Items(i)->fGlyph);
    return text;
  }
};

// fontTools builds the subtable from feature code; we read its bytes to the
// same rule, write it again, and fontTools decodes our bytes to that rule.
TEST_F(RevChainingTest, SubtablesRoundTripThroughFontTools) {
  const char* cases[] = {
      "feature rclt { rsub [a b] c x' [y c] b by A; } rclt;",
      "feature rclt { rsub [x y]' a by [B C]; } rclt;",
      "feature rclt { rsub a [x y c]' by A; } rclt;",
      "feature rclt { rsub [a b c] b a x' by C; } rclt;",
  };
  for (const char* fea : cases) {
    test::TProcessResult r = test::RunPython(RevChainingPeerScript(), {"make", cNames, fea});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // The peer prints two lines: the subtable as hex and the rule text that both directions are
    // measured against.
    const std::vector<std::string> lines = RevChainingLines(r.Output);
    ASSERT_EQ(lines.size(), 2u) << r.Output;
    const std::vector<uint8_t> bytes = test::HexBytes(lines[0]);
    TGSUBRevChainingContextLookup* lookup = AddRev();
    auto& sub = lookup->RevSubTable(0);
    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    sub.LoadFromFontStream(in);
    // The font format holds the substitutes inside the subtable; reading turns them into one
    // single substitution lookup that the rule refers to.
    ASSERT_EQ(sub.fRule->fSubstTables.Count(), 1);
    EXPECT_EQ(RuleText(sub), lines[1]) << fea;

    // Must precede SaveToFontStream. It empties the rule's substitution records, yet the bytes
    // written next still hold the mapping, as the peer confirms.
    lookup->SaveToInternalStream();
    EXPECT_EQ(sub.fRule->fSubstTables.Count(), 0);
    TMemoryStream out;
    sub.SaveToFontStream(out, nullptr);
    const std::vector<uint8_t> written = out.Bytes();
    r = test::RunPython(RevChainingPeerScript(), {"decode", cNames, test::ToHex(written)});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // Compares the decoded rule and not the bytes, so a different but equivalent layout of the
    // subtable passes.
    EXPECT_EQ(RevChainingLines(r.Output).at(0), lines[1]) << fea;
  }
}

TEST_F(RevChainingTest, SubstitutesWalkingTheContextOnly) {
  TGSUBRevChainingContextLookup* lookup = AddRev();
  auto& sub = lookup->RevSubTable(0);
  sub.fRule->fBackTrack.Add(G("a"));
  sub.fRule->fLookAhead.Add(G("b"));
  sub.fRule->fSubstTables.Add(AddSingle({{"x", "A"}, {"y", "B"}}), 0);
  struct Case {
    std::vector<std::string> run;
    int index;
    bool matched;
    const char* result;
  };
  const Case cases[] = {
      {{"a", "x", "b"}, 1, true, "aAb"},
      {{"a", "y", "b"}, 1, true, "aBb"},
      {{"c", "x", "b"}, 1, false, "cxb"},  // backtrack fails
      {{"a", "x", "c"}, 1, false, "axc"},  // lookahead fails
      {{"a", "c", "b"}, 1, false, "acb"},  // not covered
      {{"x", "b"}, 0, false, "xb"},        // backtrack longer than what precedes
      {{"a", "x"}, 1, false, "ax"},        // no room for the lookahead
  };
  for (const Case& c : cases) {
    TScriptSegment seg;
    Run(seg, c.run);
    // The result tells whether coverage and context matched; a run that does not match must keep
    // its glyphs. Every case gets a fresh segment, so no substitution leaks into the next.
    EXPECT_EQ(sub.ApplyToRunAt(seg, c.index, 0), c.matched) << c.result;
    EXPECT_EQ(Text(seg), c.result);
  }
  // At the nesting limit the context matches, nothing is substituted and no
  // warning is stored.
  TScriptSegment deep;
  Run(deep, {"a", "x", "b"});
  deep.fDepth = cContextMaxDepth - 1;
  EXPECT_TRUE(sub.ApplyToRunAt(deep, 1, 0));
  EXPECT_EQ(Text(deep), "axb");
  EXPECT_TRUE(deep.fWarnings.empty());
  // The depth has to be the same after the call as before it, or later lookups on this segment
  // would hit the limit too early.
  EXPECT_EQ(deep.fDepth, cContextMaxDepth - 1);
}

TEST_F(RevChainingTest, RecordsOfOtherKindsAreSkippedWithAnError) {
  TGSUBRevChainingContextLookup* lookup = AddRev();
  auto& sub = lookup->RevSubTable(0);
  sub.fRule->fBackTrack.Add(G("a"));
  auto* multiple = fs.Set.fLookups.Add(std::make_unique<TGSUBMultipleLookup>(&fs.Set));
  multiple->fName = "M";
  // The unsupported lookup is put first on purpose of order: x still becoming C shows that the
  // loop goes on to the next record after storing the error.
  sub.fRule->fSubstTables.Add(multiple, 0);
  sub.fRule->fSubstTables.Add(AddSingle({{"x", "C"}}), 0);
  TScriptSegment seg;
  Run(seg, {"a", "x"});
  EXPECT_TRUE(sub.ApplyToRunAt(seg, 1, 0));
  EXPECT_EQ(Text(seg), "aC");
  ASSERT_EQ(seg.fErrors.size(), 1u);
  EXPECT_EQ(seg.fErrors[0], "Invalid substitution table M as only single substitution tables are supported here");
  sub.BuildFlatList();  // the other kind is passed over
  EXPECT_EQ(RuleText(sub), "B=a;L=;M=x>C");
}

TEST_F(RevChainingTest, BadFontDataRaisesClearErrors) {
  struct Case {
    std::vector<uint16_t> words;
    const char* message;
  };
  // The words are format, coverage offset, backtrack count, lookahead count, substitute count and
  // substitutes. In the second case seven words put the coverage at byte 14, and it lists 3 glyphs
  // against 2 substitutes. In the fourth, 900 substitutes would need 1800 bytes, but only 4 of the
  // 14 follow the count. In the last, the backtrack count ends at byte 6 of 10, which also leaves
  // 4.
  const Case cases[] = {
      {{2, 0}, "Unsupported ReverseChainSingleSubstFormat"},
      // Coverage of 3 glyphs (a b c) with 2 substitutes.
      {{1, 14, 0, 0, 2, 6, 7, /*coverage*/ 1, 3, 1, 2, 3}, "ReverseChainingContext: Coverage(3) and substition(2) counts do not match!"},
      {{1, 14, 0, 0, 900}, "Offset to 14 lies outside the 10 bytes of the table"},
      {{1, 10, 0, 0, 900, /*coverage*/ 1, 0}, "Substitute count 900 does not fit the 4 bytes that remain"},
      {{1, 6, 900, /*coverage*/ 1, 0}, "Coverage count 900 does not fit the 4 bytes that remain"},
  };
  for (const Case& c : cases) {
    TGSUBRevChainingContextLookup* lookup = AddRev();
    TMemoryStream data;
    for (uint16_t w : c.words) WriteBigEndianWord(data, w);
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    data.SetPosition(0);
    try {
      lookup->RevSubTable(0).LoadFromFontStream(data);
      // Reached only when the load did not throw, which would otherwise let a bad case pass
      // unnoticed.
      ADD_FAILURE() << c.message;
    } catch (const EFeatureSetException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(RevChainingTest, ContextlessSubtableIsDroppedAfterExportPreparation) {
  TGSUBRevChainingContextLookup* lookup = AddRev();
  auto& sub = lookup->RevSubTable(0);
  sub.fRule->fSubstTables.Add(AddSingle({{"x", "A"}}), 0);
  EXPECT_FALSE(sub.GetEmpty());
  // With neither backtrack nor lookahead the subtable still counts as filled while it has a
  // substitution record. Only this step makes it empty, and RemoveEmptySubTables then drops it, so
  // sub must not be used after that.
  lookup->SaveToInternalStream();
  EXPECT_TRUE(sub.GetEmpty());
  lookup->RemoveEmptySubTables();
  EXPECT_EQ(lookup->SubTables().Count(), 0);
}

TEST_F(RevChainingTest, ProjectFormUndoAndLookupRemoval) {
  TGSUBRevChainingContextLookup* lookup = AddRev();
  auto* single = AddSingle({{"x", "A"}});
  auto& sub = lookup->RevSubTable(0);
  sub.fRule->fBackTrack.Add(G("a"));
  sub.fRule->fLookAhead.Add(G("b"));
  sub.fRule->fSubstTables.Add(single, 0);
  // Ids are brought up to date before the save, and the copy has its references resolved before
  // its rule is read.
  fs.Set.RebuildIds();
  TMemoryStream stream;
  sub.SaveToProjectStreamVX14(stream);
  stream.SetPosition(0);
  TGSUBRevChainingContextLookupSub copy(&fs.Set, lookup);
  copy.LoadFromProjectStreamVX13(stream, cFeatureSetStreamVersion);
  copy.ResolveReferences(nullptr);
  EXPECT_EQ(RuleText(copy), "B=a;L=b;M=x>A");
  // The loader must consume exactly what was written; leftover bytes would shift whatever follows
  // in a project stream.
  EXPECT_EQ(stream.Position(), stream.Size());

  // A deleted context glyph clears the rule; undo brings the subtable back.
  G("b")->fFlags.Include(TGlyphClassFlag::kgfMarkedForDeletion);
  lookup->CalculateDeletionFlags();
  ASSERT_TRUE(sub.fFlags.Contains(TContextFlag::ccfDelete));
  TMemoryStream undo;
  // Saved after the flags are set but before the deletion, while the subtable still exists. The
  // deletion destroys it, so the restored one is fetched anew and sub is not used again.
  lookup->SaveToUndoStream(undo);
  lookup->DeleteMarkedGlyphs();
  EXPECT_EQ(lookup->SubTables().Count(), 0);
  undo.SetPosition(0);
  lookup->LoadFromUndoStream(undo);
  ASSERT_EQ(lookup->SubTables().Count(), 1);
  EXPECT_EQ(RuleText(lookup->RevSubTable(0)), "B=a;L=b;M=x>A");

  // Without its only substitution lookup the rule has nothing left to do, so the subtable goes
  // with it.
  lookup->RemoveLookup(single);
  EXPECT_EQ(lookup->SubTables().Count(), 0);
}

TEST(TagText, ValidTextsBecomePaddedTags) {
  TTag tag('q', 'q', 'q', 'q');
  EXPECT_TRUE(TryStrToTag("ab", tag));
  EXPECT_EQ(tag, TTag('a', 'b', ' ', ' '));
  for (const char* bad : {"", "   ", "abcde", "a\tb"}) {
    // Starts from a recognisable value to show that a refused text leaves the output alone.
    // Refused are empty text, spaces only, five characters and a control character.
    TTag unchanged('q', 'q', 'q', 'q');
    EXPECT_FALSE(TryStrToTag(bad, unchanged)) << bad;
    EXPECT_EQ(unchanged, TTag('q', 'q', 'q', 'q'));
  }
  // A placeholder starts with z and ends in digits: z12a fails on its last character and a123 on
  // its first.
  EXPECT_TRUE(IsPlaceholderTag(TTag("z123")));
  EXPECT_TRUE(IsPlaceholderTag(TTag("zz12")));
  EXPECT_FALSE(IsPlaceholderTag(TTag("z12a")));
  EXPECT_FALSE(IsPlaceholderTag(TTag("a123")));
}

}  // namespace
}  // namespace vf
