// The node data, node states and views of the feature-set tree without a
// screen: what each view builds, and which nodes a rebuild keeps expanded,
// collapsed and focused.
#include <gtest/gtest.h>

#include "featuretreeharness.h"
#include "ui/designer/tree/featuresettreeviews.h"

namespace vf {
namespace {

// Rebuilds the tree nodes of small in-memory feature sets through four views that share one node
// container, then checks texts, images, expansion and focus. The categories are reached by their
// index under the root, which follows the order the views were added in. A test changes state on
// the nodes themselves, by setting fExpanded or calling FocusAndSelect, and then rebuilds to see
// what was carried over. Nodes are looked up again after a rebuild instead of being reached
// through pointers taken before it.
struct TViewsUnderTest {
  TViewsUnderTest() {
    auto scripts = std::make_unique<TScriptLangFeatLookView>();
    auto features = std::make_unique<TFeatureView>();
    auto lookups = std::make_unique<TLookupView>();
    auto variations = std::make_unique<TVariationsView>();
    // The raw pointers have to be taken before the moves below, because a moved-from unique_ptr is
    // null. The list owns the views from then on.
    fScripts = scripts.get();
    fFeatures = features.get();
    fLookups = lookups.get();
    fVariations = variations.get();
    // This order fixes the category indexes the tests use: 0 Scripts, 1 Features, 2 Lookups, 3
    // Variations.
    fViews.Add(std::move(scripts));
    fViews.Add(std::move(features));
    fViews.Add(std::move(lookups));
    fViews.Add(std::move(variations));
    fNodes.fOnFocusChanged = [this](TFeatureTreeNode* aNode) { fFocusChanges.push_back(aNode); };
  }
  // Members are destroyed in reverse order, so fFocusChanges is gone before fNodes. Clearing the
  // hook first keeps a focus change during the teardown of the nodes from writing into a destroyed
  // vector.
  ~TViewsUnderTest() { fNodes.fOnFocusChanged = nullptr; }
  void Rebuild(TOpenTypeFeatureSet& aSet, bool aStoreStates = true) { fViews.RebuildNodes(fNodes, &aSet, aStoreStates); }
  TFeatureTreeNode* Named(const std::string& aText, const TFeatureTreeNode* aUnder = nullptr) {
    return test::FeatureTreeNodeNamed(fNodes, aText, aUnder);
  }
  // Lists direct children only, in tree order, so an expected list checks sorting as well as
  // content. aNode must not be null.
  std::vector<std::string> ChildTexts(const TFeatureTreeNode* aNode) {
    std::vector<std::string> texts;
    for (int i = 0; i < aNode->ChildCount(); ++i) texts.push_back(NodeDisplayText(*aNode->Child(i)));
    return texts;
  }

  TFeatureTreeNodes fNodes;
  TFeatureSetTreeViewList fViews;
  TScriptLangFeatLookView* fScripts;
  TFeatureView* fFeatures;
  TLookupView* fLookups;
  TVariationsView* fVariations;
  // Nodes passed to the focus hook, oldest first. A rebuild may replace nodes, so entries are only
  // compared, never followed.
  std::vector<TFeatureTreeNode*> fFocusChanges;
};

TEST(FeatureSetTreeViews, AnEmptySetShowsFourEmptyCategories) {
  // The other tests get the application from the constructor of TSmallFeatureSet; this one uses a
  // bare set and has to ask for it.
  test::FeatureTreeApplication();
  TOpenTypeFeatureSet set;
  TViewsUnderTest t;
  t.Rebuild(set);
  EXPECT_EQ(t.ChildTexts(&t.fNodes.Root()),
            (std::vector<std::string>{"Scripts (0)", "Features (0)", "Lookups (0)", "Variations (0)"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.fNodes.Root().Child(i)->ChildCount(), 0);
  EXPECT_EQ(t.fNodes.FocusedNode(), nullptr);
}

TEST(FeatureSetTreeViews, NodesLabelsAndImagesFollowTheSet) {
  test::TSmallFeatureSet s;
  // A script without any language. Its label sorts between Arabic and Latin, which puts it at
  // index 1 although it was added last.
  TOpenTypeFeatureScript* lonely = s.fSet.AddScript(OTTag("grek"));
  TViewsUnderTest t;
  t.Rebuild(s.fSet);
  TFeatureTreeNode* scripts = t.fNodes.Root().Child(0);
  // Scripts by tag; a script without languages has no children; the default
  // language comes first.
  EXPECT_EQ(t.ChildTexts(scripts), (std::vector<std::string>{"Arabic (arab)", "Greek (grek)", "Latin (latn)"}));
  EXPECT_EQ(scripts->Child(1)->ChildCount(), 0);
  EXPECT_EQ(NodeDataAs<TScriptNodeData>(scripts->Child(1))->fScript, lonely);
  TFeatureTreeNode* latin = scripts->Child(2);
  EXPECT_EQ(t.ChildTexts(latin), (std::vector<std::string>{"Default", "Turkish (TRK)"}));
  // Feature labels in natural order (2 before 10) under each language.
  const std::string kern = s.fKern->DisplayNameEx();
  // The default language of latn has kern, liga, ss10 and ss02, linked in that order. Finding ss02
  // at 2 and ss10 at 3 therefore shows sorting, not insertion order.
  const std::vector<std::string> defaultFeatures = t.ChildTexts(latin->Child(0));
  ASSERT_EQ(defaultFeatures.size(), 4u);
  EXPECT_EQ(defaultFeatures[2], s.fSs02->DisplayNameEx());
  EXPECT_EQ(defaultFeatures[3], s.fSs10->DisplayNameEx());
  // A feature of two languages is listed under both, its lookups under it.
  TFeatureTreeNode* kernDefault = t.Named(kern, latin->Child(0));
  // The search is limited to one language node because the same label occurs in several places,
  // and an unlimited search would return the first of them in display order.
  TFeatureTreeNode* kernTurkish = t.Named(kern, latin->Child(1));
  ASSERT_TRUE(kernDefault && kernTurkish);
  EXPECT_EQ(kernDefault->ChildCount(), 2);
  EXPECT_EQ(kernTurkish->ChildCount(), 2);
  EXPECT_EQ(NodeDataAs<TFeatureNodeData>(kernTurkish)->fLanguage, s.fTrk);

  TFeatureTreeNode* features = t.fNodes.Root().Child(1);
  TFeatureTreeNode* lookups = t.fNodes.Root().Child(2);
  EXPECT_EQ(NodeDisplayText(*features), "Features (4)");
  // Five lookups although the features hold them in six places: kern is linked to two, liga to
  // one, and ss02 and ss10 share fAlternate, which is counted once here.
  EXPECT_EQ(NodeDisplayText(*lookups), "Lookups (5)");
  EXPECT_EQ(NodeDisplayText(*t.fNodes.Root().Child(3)), "Variations (0)");
  // Under the Features category a feature has no language above it, so its node data carries null,
  // unlike the kern node under TRK checked before.
  EXPECT_EQ(NodeDataAs<TFeatureNodeData>(features->Child(0))->fLanguage, nullptr);
  EXPECT_EQ(NodeDataAs<TLookupNodeData>(lookups->Child(0))->fFeatureSet, &s.fSet);
  EXPECT_EQ(NodeDataAs<TLookupNodeData>(lookups->Child(0))->fFeature, nullptr);
  // fUnused was added last, hence index 4. No feature refers to it, which gives both the zeros and
  // the suffix.
  EXPECT_EQ(NodeDisplayText(*lookups->Child(4)), s.fUnused->fName + " (0/0) <- not used!");

  // Images: the category has none; script 180, language 181, feature 182,
  // lookups by kind.
  EXPECT_EQ(scripts->Data()->GetIcon(), -1);
  EXPECT_EQ(latin->Data()->GetIcon(), 180);
  EXPECT_EQ(latin->Child(0)->Data()->GetIcon(), 181);
  EXPECT_EQ(kernDefault->Data()->GetIcon(), 182);
  EXPECT_EQ(kernDefault->Child(0)->Data()->GetIcon(), 185);
  const std::vector<std::pair<TLookupKind, int>> images = {
      {TLookupKind::lkSingleAdjustment, 184}, {TLookupKind::lkPairAdjustment, 185},
      {TLookupKind::lkMarkToBase, 186}, {TLookupKind::lkMarkToMark, 187},
      {TLookupKind::lkMarkToLigature, 188}, {TLookupKind::lkCursiveAttachment, 189},
      {TLookupKind::lkChainedContextPositioning, 190}, {TLookupKind::lkSingleSubstitution, 191},
      {TLookupKind::lkMultipleSubstitution, 192}, {TLookupKind::lkAlternate, 193},
      {TLookupKind::lkLigature, 194}, {TLookupKind::lkChainingContext, 195},
      {TLookupKind::lkReverseChainingContext, 183}, {TLookupKind::lkExtension, 183},
      {TLookupKind::lkUnknown, 183}};
  // The kind is printed as a number on failure, since the loop would otherwise not tell which pair
  // was wrong.
  for (const auto& [kind, image] : images) EXPECT_EQ(LookupKindImageIndex(kind), image) << static_cast<int>(kind);
}

TEST(FeatureSetTreeViews, RebuildKeepsCollapsedExpandedAndFocusedNodes) {
  test::TSmallFeatureSet s;
  TViewsUnderTest t;
  t.Rebuild(s.fSet);
  const std::string kern = s.fKern->DisplayNameEx();
  TFeatureTreeNode* latin = t.Named("Latin (latn)");
  // In the Scripts view everything starts expanded; in the Features view
  // the features start collapsed.
  EXPECT_TRUE(t.Named(kern, latin->Child(0))->fExpanded);
  TFeatureTreeNode* featuresCategory = t.fNodes.Root().Child(1);
  for (int i = 0; i < featuresCategory->ChildCount(); ++i) EXPECT_FALSE(featuresCategory->Child(i)->fExpanded);

  // Collapse kern under the default language only, expand liga in the
  // Features view, collapse the Lookups category, focus a lookup under TRK.
  t.Named(kern, latin->Child(0))->fExpanded = false;
  t.Named(s.fLiga->DisplayNameEx(), featuresCategory)->fExpanded = true;
  t.fNodes.Root().Child(2)->fExpanded = false;
  // The second lookup of kern also appears under the default language, so restoring this focus
  // needs the language as well as the feature and the lookup.
  TFeatureTreeNode* focused = t.Named(kern, latin->Child(1))->Child(1);
  t.fNodes.FocusAndSelect(focused);
  // Drops the entry made by focusing by hand, so what is recorded from here on comes from the
  // rebuild.
  t.fFocusChanges.clear();

  t.Rebuild(s.fSet);
  latin = t.Named("Latin (latn)");
  featuresCategory = t.fNodes.Root().Child(1);
  EXPECT_FALSE(t.Named(kern, latin->Child(0))->fExpanded);
  // kern was collapsed under the default language only. Its node under TRK has to stay open, so
  // the state belongs to the whole path and not to the feature.
  EXPECT_TRUE(t.Named(kern, latin->Child(1))->fExpanded);
  EXPECT_TRUE(t.Named(s.fLiga->DisplayNameEx(), featuresCategory)->fExpanded);
  EXPECT_FALSE(t.Named(kern, featuresCategory)->fExpanded);
  EXPECT_FALSE(t.fNodes.Root().Child(2)->fExpanded);
  EXPECT_TRUE(t.fNodes.Root().Child(0)->fExpanded);
  TFeatureTreeNode* refocused = t.Named(kern, latin->Child(1))->Child(1);
  EXPECT_EQ(t.fNodes.FocusedNode(), refocused);
  EXPECT_EQ(t.fNodes.SelectedNode(), refocused);
  // The focus went through the focus-change hook.
  ASSERT_FALSE(t.fFocusChanges.empty());
  EXPECT_EQ(t.fFocusChanges.back(), refocused);

  // Without stored states everything is built afresh; the categories keep
  // their collapsed flags.
  t.Rebuild(s.fSet, false);
  latin = t.Named("Latin (latn)");
  // This node was still collapsed after the rebuild before, so being open now shows that its state
  // was dropped.
  EXPECT_TRUE(t.Named(kern, latin->Child(0))->fExpanded);
  EXPECT_FALSE(t.fNodes.Root().Child(2)->fExpanded);
}

TEST(FeatureSetTreeViews, ADeletedItemMatchesNoStateAndLeavesTheOthers) {
  test::TSmallFeatureSet s;
  TViewsUnderTest t;
  t.Rebuild(s.fSet);
  TFeatureTreeNode* latin = t.Named("Latin (latn)");
  // Sets up a state for the path latn, TRK, kern, whose language is deleted below.
  t.Named(s.fKern->DisplayNameEx(), latin->Child(1))->fExpanded = false;  // kern under TRK
  t.Named("Arabic (arab)")->fExpanded = false;
  t.fNodes.FocusAndSelect(t.Named(s.fLiga->DisplayNameEx(), latin->Child(0)));
  // s.fTrk and s.fLiga are not used after these deletions. kern itself stays, still linked to the
  // default languages of latn and arab.
  s.fSet.DeleteLanguage(s.fTrk);
  s.fSet.DeleteFeature(s.fLiga);
  s.fSet.UpdateReferenceCounters();
  t.Rebuild(s.fSet);
  latin = t.Named("Latin (latn)");
  EXPECT_EQ(t.ChildTexts(latin), (std::vector<std::string>{"Default"}));
  EXPECT_FALSE(t.Named("Arabic (arab)")->fExpanded);
  // The collapsed state of kern under the deleted TRK must not pass to the kern node under the
  // default language.
  EXPECT_TRUE(t.Named(s.fKern->DisplayNameEx(), latin->Child(0))->fExpanded);
  // The focused liga node no longer exists, and the views do not move the focus to a neighbour or
  // a parent.
  EXPECT_EQ(t.fNodes.FocusedNode(), nullptr);
}

TEST(FeatureSetTreeViews, ASuggestedFocusWinsOverTheFocusBefore) {
  test::TSmallFeatureSet s;
  TViewsUnderTest t;
  t.Rebuild(s.fSet);
  t.fNodes.FocusAndSelect(t.Named("Latin (latn)"));
  // Each view is told to force the focus, but only the lookup view gets an item to suggest, so the
  // focus can be expected there.
  for (int i = 0; i < t.fViews.Count(); ++i) t.fViews[i]->ForceFocus();
  t.fLookups->SuggestFocus(s.fUnused);
  t.Rebuild(s.fSet);
  TFeatureTreeNode* focused = t.fNodes.FocusedNode();
  ASSERT_NE(focused, nullptr);
  // No feature refers to fUnused, so the Lookups category is the only place where its node can be.
  EXPECT_EQ(focused->Parent(), t.fNodes.Root().Child(2));
  EXPECT_EQ(NodeDataAs<TLookupNodeData>(focused)->fLookup, s.fUnused);
  // The suggestion is used once: the next rebuild keeps the node that has
  // the focus then.
  EXPECT_FALSE(t.fLookups->fForceFocus);
  t.Rebuild(s.fSet);
  EXPECT_EQ(NodeDataAs<TLookupNodeData>(t.fNodes.FocusedNode())->fLookup, s.fUnused);
}

TEST(FeatureSetTreeViews, TheLookupsCategoryRefocusesItselfTheScriptsCategoryDoesNot) {
  test::TSmallFeatureSet s;
  TViewsUnderTest t;
  t.Rebuild(s.fSet);
  t.fNodes.FocusAndSelect(t.fNodes.Root().Child(2));
  t.Rebuild(s.fSet);
  EXPECT_EQ(t.fNodes.FocusedNode(), t.fNodes.Root().Child(2));
  t.fNodes.FocusAndSelect(t.fNodes.Root().Child(0));
  t.Rebuild(s.fSet);
  // Same steps as for Lookups, yet the focus ends up null. Code that needs a selection after a
  // rebuild cannot count on the views to provide one.
  EXPECT_EQ(t.fNodes.FocusedNode(), nullptr);
}

TEST(FeatureSetTreeViews, NodeStateListMatchesByIdentity) {
  test::TSmallFeatureSet s;
  TNodeStateList list;
  list.Add(s.fLatn, s.fTrk, s.fKern);
  EXPECT_TRUE(list.Exists(s.fLatn, s.fTrk, s.fKern));
  // Differs from the added entry in the language alone, which is enough to fail the match.
  EXPECT_FALSE(list.Exists(s.fLatn, s.fLatnDefault, s.fKern));
  // Null is compared like any other value and does not act as a wildcard for the feature.
  EXPECT_FALSE(list.Exists(s.fLatn, s.fTrk, nullptr));
  list.SetFocused(s.fLatn, s.fTrk, s.fKern, s.fPair2);
  EXPECT_TRUE(list.IsFocused(s.fLatn, s.fTrk, s.fKern, s.fPair2));
  EXPECT_FALSE(list.IsFocused(s.fLatn, s.fTrk, s.fKern, s.fPair1));
  list.Clear();
  EXPECT_FALSE(list.Exists(s.fLatn, s.fTrk, s.fKern));
  // Clear removes the entries but keeps the focused path. Resetting the list therefore does not
  // forget the focus.
  EXPECT_TRUE(list.IsFocused(s.fLatn, s.fTrk, s.fKern, s.fPair2));
}

}  // namespace
}  // namespace vf
