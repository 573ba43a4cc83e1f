// The feature-set explorer on a small hand-made feature set: the tree for a
// glyph, for a class and for texts that find nothing, the pruning, and the
// texts of the nodes that each subtable kind contributes.
#include <gtest/gtest.h>

#include "foundation/colorhelpers.h"
#include "gposvaluefont.h"
#include "layout/featuresetexplorer.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {
namespace {

// The tree as text: one line per node, indented by depth.
void Dump(const TOTLFExplorerBase& aNode, int aDepth, std::string& aText) {
  // The depth gives two spaces per level, so a lookup under the "Lookups" group starts at column 2
  // and its subtables at column 4.
  aText += std::string(static_cast<size_t>(2 * aDepth), ' ') + aNode.DisplayName() + "\n";
  if (const auto* group = dynamic_cast<const TOTLFExplorerGroup*>(&aNode))
    for (const auto& child : group->Items()) {
      // The parent link is checked on the way down, so each test that prints a tree also tests the
      // links below its top-level nodes.
      EXPECT_EQ(child->Parent(), &aNode);
      Dump(*child, aDepth + 1, aText);
    }
}

// The fixture adds four lookups in the order liga1, kern1, cpsp1, calt1, and the expected trees
// list them in that order. Tests that need another kind add it behind these, which leaves the
// indices of the four unchanged.
class FeatureSetExplorer : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
  }

  FeatureSetExplorer() : fs({".notdef", "f", "i", "l", "fi", "A", "V", "a", "b", "unused", "lonely"}) {
    TOpenTypeFeatureSet& set = fs.Set;
    // A class that only the class list knows, and one the kerning uses.
    Class({"lonely", "b"})->SetName("Idle");
    TGlyphClass* round = Class({"a", "b"});
    round->SetName("Round");

    TAbstractFeatureSetLookup* liga = set.AddLookup(TLookupKind::lkLigature);
    liga->SetName("liga1");
    auto& first = static_cast<TAbstractGSUBSimpleLookupSub&>(*liga->AddSubTable("fi"));
    // Both ligature subtables start with f but differ in the second glyph, so a search for i or l
    // must keep one subtable and prune the other.
    TGSUBSimpleItem* item = first.AddItem();
    item->Input().Add(Class({"f"}));
    item->Input().Add(Class({"i"}));
    item->Output().Add(Class({"fi"}));
    auto& second = static_cast<TAbstractGSUBSimpleLookupSub&>(*liga->AddSubTable("fl"));
    item = second.AddItem();
    item->Input().Add(Class({"f"}));
    item->Input().Add(Class({"l"}));
    item->Output().Add(Class({"fi"}));

    TAbstractFeatureSetLookup* kern = set.AddLookup(TLookupKind::lkPairAdjustment);
    kern->SetName("kern1");
    auto& pairs = static_cast<TGPOSPairLookupSub&>(*kern->AddSubTable());
    TGPOSPair* pair = pairs.AddPair(Class({"A"}), Class({"V"}));
    pair->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -80;
    // Round as second side covers V a and V b. With A V before it the subtable has two items for
    // three glyph pairs, which the tree shows as (2/3).
    pairs.AddPair(Class({"V"}), round)->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = -30;

    TAbstractFeatureSetLookup* single = set.AddLookup(TLookupKind::lkSingleAdjustment);
    single->SetName("cpsp1");
    auto& singles = static_cast<TGPOSSingleLookupSub&>(*single->AddSubTable());
    // This sets a placement, where the kerning sets an advance; the node texts tell them apart as
    // "xy (5, 0)" and "wh (-80, 0)".
    singles.AddItem(Class({"A"}))->Layers().ForceMaster(fs.Font.M(0), false).fValue.fXPlacement = 5;

    TAbstractFeatureSetLookup* context = set.AddLookup(TLookupKind::lkChainingContext);
    context->SetName("calt1");
    auto& rules = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
    TContextRule* rule = rules.fRules.Add(std::make_unique<TContextRule>(&set));
    rule->SetName("Rule 1");
    // The backtrack is stored from the glyph nearest the input outwards: a is added first, then V,
    // and the tree shows them in reading order as "V a".
    rule->fBackTrack.Add(Class({"a"}));
    rule->fBackTrack.Add(Class({"V"}));
    rule->fInput.Add(Class({"f"}));
    // The same class object as in the kerning goes in here, so a search for @Round finds both
    // uses.
    rule->fLookAhead.Add(round);
  }

  TGlyphClass* Class(const std::vector<std::string>& aNames) { return test::TestClass(fs.Set, fs.Font, aNames); }
  // Builds a new root for each search, so no result depends on an earlier one. The root itself is
  // not printed; its children start at depth 0.
  std::string Tree(const std::string& aSearch) {
    TOTLFExplorerRoot root(nullptr, &fs.Set);
    root.SetSearchString(aSearch);
    root.Update();
    std::string text;
    for (const auto& child : root.Items()) Dump(*child, 0, text);
    return text;
  }

  test::TGPOSTestFeatureSet fs;
};

// The items that use the class Round, which holds b.
const std::string cRoundUses =
    "  kern1\n"
    "    Subtable 1 (2/3)\n"
    "      V @Round - wh (-30, 0) no change\n"
    "  calt1\n"
    "    Subtable 1 (0)\n"
    "      Rule 1 -> Backtrack: V a Input: f Lookahead: @Round\n";

TEST_F(FeatureSetExplorer, GlyphShowsItsClassesAndEveryUse) {
  // The blanks around the name are trimmed. V is found as second glyph of one pair, as first glyph
  // of the other and in the backtrack, so both pairs stay and the tail of cRoundUses, from calt1
  // on, can be reused.
  EXPECT_EQ(Tree("  V "),
            "Lookups\n"
            "  kern1\n"
            "    Subtable 1 (2/3)\n"
            "      A V - wh (-80, 0) no change\n"
            "      V @Round - wh (-30, 0) no change\n" +
                cRoundUses.substr(cRoundUses.find("  calt1")));
  // b is named by no item directly; its uses all come through Round. Idle is listed as well,
  // although no lookup uses it, because it holds b.
  EXPECT_EQ(Tree("b"),
            "Glyph Classes\n"
            "  @Idle\n"
            "  @Round\n"
            "Lookups\n" +
                cRoundUses);
  // Only the subtable that uses the glyph stays under the lookup.
  EXPECT_EQ(Tree("i"),
            "Lookups\n"
            "  liga1\n"
            "    fi (1/1)\n"
            "      f i -> fi\n");
  // One of the two pairs is pruned here, yet the subtable still says (2/3): the counts describe
  // the whole subtable and not the nodes shown.
  EXPECT_EQ(Tree("A"),
            "Lookups\n"
            "  kern1\n"
            "    Subtable 1 (2/3)\n"
            "      A V - wh (-80, 0) no change\n"
            "  cpsp1\n"
            "    Subtable 1 (1/1)\n"
            "      A - xy (5, 0)\n");
}

TEST_F(FeatureSetExplorer, ClassSearchShowsTheItemsThatNameIt) {
  // A class search gives no "Glyph Classes" group, unlike a search for a glyph the class holds.
  EXPECT_EQ(Tree("@Round"),
            "Lookups\n" +
                cRoundUses);
}

TEST_F(FeatureSetExplorer, NothingFoundGivesOneInfoNode) {
  // A blank search gives an empty tree without an info node. For the others the text tells a name
  // that exists but is unused from one that does not exist. Being in a class is enough for a glyph
  // to count as found, which is why "lonely" gets no info node.
  struct {
    const char* Search;
    const char* Tree;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"unused", "Info: Glyph not used\n"},
      {"@Idle", "Info: Glyph class not used\n"},
      {"@Missing", "Info: Search string not found\n"},
      {"missing", "Info: Search string not found\n"},
      // Glyphs are found by their exact name.
      {"UNUSED", "Info: Search string not found\n"},
      {"lonely", "Glyph Classes\n  @Idle\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tree(c.Search), c.Tree) << '"' << c.Search << '"';
}

TEST_F(FeatureSetExplorer, UpdateReplacesTheTreeAndGroupsCarryTheirObjects) {
  TOTLFExplorerRoot root(nullptr, &fs.Set);
  root.SetSearchString(" f ");
  EXPECT_EQ(root.SearchString(), "f");
  root.Update();
  // The second update has to replace the nodes of the first; if it added to them, the root would
  // hold two groups instead of one.
  root.Update();
  ASSERT_EQ(root.Count(), 1);
  const auto& lookups = dynamic_cast<const TOTLFExplorerGroup&>(*root[0]);
  // f is used by liga1, in both subtables, and as the input of calt1.
  ASSERT_EQ(lookups.Count(), 2);
  const auto& liga = dynamic_cast<const TOTLFExplorerLookup&>(*lookups[0]);
  EXPECT_EQ(liga.fLookup, fs.Set.fLookups[0]);
  EXPECT_EQ(liga.GetIcon(), LookupTypeImageIndex(static_cast<int>(TLookupKind::lkLigature)));
  ASSERT_EQ(liga.Count(), 2);
  const auto& sub = dynamic_cast<const TOTLFExplorerLookupSub&>(*liga[1]);
  EXPECT_EQ(sub.fLookupSub, fs.Set.fLookups[0]->SubTables()[1]);
  EXPECT_EQ(sub.DisplayName(), "fl (1/1)");
  // The group node stands for no single lookup and has no icon, which is -1.
  EXPECT_EQ(root[0]->GetIcon(), -1);
  // Setting the text alone is not what empties the tree; the test reads the count after the
  // update.
  root.SetSearchString("");
  root.Update();
  EXPECT_EQ(root.Count(), 0);
}

TEST_F(FeatureSetExplorer, ReverseChainingRuleFoundThroughItsSubstitution) {
  TOpenTypeFeatureSet& set = fs.Set;
  // The substitution l to i lives in a lookup of its own. The reverse chaining rule reaches it
  // through fSubstTables, so l appears nowhere in the rule's own context.
  TAbstractFeatureSetLookup* single = set.AddLookup(TLookupKind::lkSingleSubstitution);
  TGSUBSimpleItem* item = static_cast<TAbstractGSUBSimpleLookupSub&>(*single->AddSubTable()).AddItem();
  item->Input().Add(Class({"l"}));
  item->Output().Add(Class({"i"}));
  TAbstractFeatureSetLookup* reverse = set.AddLookup(TLookupKind::lkReverseChainingContext);
  reverse->SetName("rclt1");
  auto& sub = static_cast<TGSUBRevChainingContextLookupSub&>(*reverse->AddSubTable());
  sub.fRule->SetName("Rule 1");
  sub.fRule->fLookAhead.Add(Class({"a"}));
  // Names the lookup and the index of the subtable in it, here the first and only one.
  sub.fRule->fSubstTables.Add(single, 0);
  // The context glyph and the substituted glyph find the rule; the class
  // search asks the context classes only.
  const std::string rule = "  rclt1\n    Subtable 1 (1)\n      Rule 1 -> Backtrack:  Input:  Lookahead: a\n";
  // Other lookups use a and l too, so the test looks for the rule's lines inside the tree and does
  // not compare the whole text.
  EXPECT_NE(Tree("a").find(rule), std::string::npos) << Tree("a");
  EXPECT_NE(Tree("l").find(rule), std::string::npos) << Tree("l");
  // Round holds a, but the rule names a class of its own for a. A class search goes by the class
  // and not by the glyphs it holds.
  EXPECT_EQ(Tree("@Round").find("rclt1"), std::string::npos);
}

TEST_F(FeatureSetExplorer, AttachmentNodesNameTheSideThatHoldsTheGlyph) {
  TAbstractFeatureSetLookup* mark = fs.Set.AddLookup(TLookupKind::lkMarkToBase);
  mark->SetName("mark1");
  auto& sub = static_cast<TGPOSXXXLookupSub&>(*mark->AddSubTable());
  // Takes the existing class by name, because a new class with the same glyphs would not answer a
  // search for @Round.
  sub.fBases->Add(fs.Set.fGlyphClasses.GetClassByName("Round"));
  sub.fMarks->Add(Class({"b"}));
  // b is a base through Round and a mark by itself; the class search finds
  // the base side only.
  EXPECT_NE(Tree("b").find("  mark1\n    Subtable 1 (2)\n      @Round - ...\n      ... - b\n"), std::string::npos)
      << Tree("b");
  // mark1 was added last, so its lines close the tree. The mark side is a separate class of b and
  // must not show up here.
  EXPECT_TRUE(Tree("@Round").ends_with("  mark1\n    Subtable 1 (2)\n      @Round - ...\n")) << Tree("@Round");
  // A node that was given neither classes nor a parent must return an empty text.
  TOTLFExplorerGPOSXXX node(nullptr);
  EXPECT_EQ(node.DisplayName(), "");
}

}  // namespace
}  // namespace vf
