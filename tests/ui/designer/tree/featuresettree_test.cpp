// The feature-set tree control on real and hand-made sets: the categories of
// DejaVu Sans against fontTools, the Qt model under the model tester through
// every structural command, the delete options, duplicate, move, clean-up,
// drag and drop of lookups, and the states a rebuild keeps in the view.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <set>

#include "featuretreeharness.h"
#include "foundation/appsettings.h"
#include "layout/featuresetnaming.h"
#include "support/peers.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {
namespace {

// The distinct script tags of both tables' ScriptLists and the lookups of
// both LookupLists, as fontTools reads them.
struct TTtxLayoutCounts {
  // A set, because a script listed in both tables is one script in the tree, while lookups add up.
  // With latn in both tables, three GSUB lookups and two GPOS lookups, the result is one script
  // and five lookups.
  std::set<std::string> fScripts;
  int fLookups = 0;
};

// Dumps each table with ttx and counts by searching the XML text, so the expected numbers do not
// come from the code under test.
TTtxLayoutCounts TtxLayoutCountsOf(const std::string& aFont) {
  TTtxLayoutCounts counts;
  for (const char* table : {"GSUB", "GPOS"}) {
    const test::TProcessResult dump = test::TtxTableDump(aFont, table);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
    // Exactly four characters are captured, so a tag padded with spaces keeps its full length.
    static const QRegularExpression scriptTag(QStringLiteral("<ScriptTag value=\"(....)\"/>"));
    static const QRegularExpression lookup(QStringLiteral("<Lookup index=\"\\d+\">"));
    const QString text = QString::fromStdString(dump.Output);
    for (auto it = scriptTag.globalMatch(text); it.hasNext();) counts.fScripts.insert(it.next().captured(1).toStdString());
    // The body does not read the match, so the iterator has to be advanced in the loop header. The
    // script loop above advances it in its body instead.
    for (auto it = lookup.globalMatch(text); it.hasNext(); it.next()) ++counts.fLookups;
  }
  return counts;
}

// Holds one tree with a model tester attached and records what the tree reports through its
// callbacks. A test rebuilds the tree from a set, selects a node, arranges the answer to any
// dialog and then calls the command. Commands rebuild the nodes, so node pointers have to be
// fetched again afterwards.
class FeatureSetTree : public ::testing::Test {
protected:
  void SetUp() override {
    test::FeatureTreeApplication();
    fTree = std::make_unique<TVirtualKerningFeatureTree>();
    fTree->resize(420, 600);
    // Attached before the first Rebuild so that every later model change is checked. In Fatal mode
    // an inconsistent signal or index aborts the run at the point where it happens.
    fTester = std::make_unique<QAbstractItemModelTester>(&fTree->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fTree->fOnOpenTypeDataChange = [this](TVirtualKerningFeatureTree&) { ++fDataChanges; };
    fTree->fOnLookupChange = [this](TVirtualKerningFeatureTree&, TAbstractFeatureSetLookup* aLookup) {
      fLookupChanges.push_back(aLookup);
    };
  }
  void TearDown() override {
    // The tester watches the tree's model, so it is released before the tree.
    fTester.reset();
    fTree.reset();
  }
  // The same feature label appears under several languages and again in the Features category;
  // aUnder limits the search to one branch when that matters.
  TFeatureTreeNode* Named(const std::string& aText, const TFeatureTreeNode* aUnder = nullptr) {
    return test::FeatureTreeNodeNamed(fTree->Nodes(), aText, aUnder);
  }
  // The order of the top nodes is fixed: 0 Scripts, 1 Features, 2 Lookups, 3 Variations.
  TFeatureTreeNode* Category(int aIndex) { return fTree->Nodes().Root().Child(aIndex); }
  // Goes through the view's current index, as a click would, so the tree updates its active
  // script, language, feature and lookup. A failed ASSERT leaves only this helper, not the calling
  // test.
  void Select(TFeatureTreeNode* aNode) {
    ASSERT_NE(aNode, nullptr);
    fTree->setCurrentIndex(fTree->Model().IndexOf(aNode));
    ASSERT_EQ(fTree->SelectedNode(), aNode);
  }
  // Answers the delete question with option aOption (-1: Cancel), recording
  // how many options it offered and which one was preselected.
  void AnswerDelete(int aOption) {
    // Kept in a member because the dialog opens only later, inside DoDelete. Call this first; the
    // answer stays in force until another one replaces it or fAnswerer is reset.
    fAnswerer = std::make_unique<test::TModalAnswerer>([this, aOption](QWidget& aWidget) {
      auto* form = qobject_cast<TDeleteFeatureLookupForm*>(&aWidget);
      if (!form) return false;
      // The count and the preselection are read here, before the queued part below checks another
      // button and overwrites the original state.
      fOffered = static_cast<int>(form->fOptionButtons.size());
      for (int i = 0; i < fOffered; ++i)
        if (form->fOptionButtons[static_cast<size_t>(i)]->isChecked()) fPreselected = i;
      QMetaObject::invokeMethod(form, [form, aOption] {
        if (aOption < 0) {
          form->btnCancel->click();
          return;
        }
        // aOption indexes the buttons shown, not a fixed meaning: where the first option is left
        // out, 1 is the last of two buttons.
        form->fOptionButtons[static_cast<size_t>(aOption)]->setChecked(true);
        form->btnOK->click();
      }, Qt::QueuedConnection);
      return true;
    });
  }
  void AnswerBoxes(QMessageBox::StandardButton aButton) {
    fAnswerer = std::make_unique<test::TModalAnswerer>(test::TModalAnswerer::Boxes(fBoxTexts, aButton));
  }
  static bool SameSet(TOpenTypeFeatureSet& a, TOpenTypeFeatureSet& b) { return a.EqualContent(b); }

  std::unique_ptr<TVirtualKerningFeatureTree> fTree;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  std::unique_ptr<test::TModalAnswerer> fAnswerer;
  // Texts pile up over several boxes, so a test clears this before it checks the next question.
  std::vector<std::string> fBoxTexts;
  std::vector<TAbstractFeatureSetLookup*> fLookupChanges;
  int fDataChanges = 0;
  // -1 means that no delete question has been seen yet.
  int fOffered = -1;
  int fPreselected = -1;
};

TEST_F(FeatureSetTree, DejaVuSansCategoriesCountWhatFontToolsReads) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  test::TFeatureTreeFont dejavu(font);
  const TTtxLayoutCounts expected = TtxLayoutCountsOf(font);
  // Without this, a failed dump that yields nothing could pass against a tree that is just as
  // empty.
  ASSERT_GT(expected.fLookups, 0);
  fTree->Rebuild(&dejavu.Set(), true, false);
  EXPECT_EQ(NodeDisplayText(*Category(0)), "Scripts (" + std::to_string(expected.fScripts.size()) + ")");
  EXPECT_EQ(NodeDisplayText(*Category(2)), "Lookups (" + std::to_string(expected.fLookups) + ")");
  EXPECT_EQ(NodeDisplayText(*Category(1)),
            "Features (" + std::to_string(dejavu.Set().fFeatures.Count()) + ")");
  EXPECT_EQ(NodeDisplayText(*Category(3)), "Variations (0)");
  // Compares the tags themselves, since equal counts alone could hide one script standing in for
  // another.
  std::set<std::string> shown;
  for (int i = 0; i < Category(0)->ChildCount(); ++i) {
    auto* data = NodeDataAs<TScriptNodeData>(Category(0)->Child(i));
    ASSERT_NE(data, nullptr);
    shown.insert(ScriptTagToString(data->fScript->fTag));
  }
  EXPECT_EQ(shown, expected.fScripts);
  // Feature labels under every language are in natural order.
  fTree->Nodes().Walk([&](TFeatureTreeNode& aNode) {
    // Each feature node is compared with the sibling before it; a first child has none and is
    // skipped. The walk covers the whole tree, so the Features category is checked as well as the
    // languages.
    if (NodeDataAs<TFeatureNodeData>(&aNode) && aNode.PrevSibling()) {
      EXPECT_LE(NaturalCompareStr(NodeDisplayText(*aNode.PrevSibling()), NodeDisplayText(aNode)), 0);
    }
    return true;
  });
  // The model shows the store: texts and icons by index.
  const QModelIndex scripts = fTree->Model().index(0, 0);
  EXPECT_EQ(fTree->Model().data(scripts).toString().toStdString(), NodeDisplayText(*Category(0)));
  EXPECT_EQ(fTree->Model().rowCount(scripts), Category(0)->ChildCount());
}

TEST_F(FeatureSetTree, RebuildKeepsTheViewsExpandedCollapsedAndFocusedNodes) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  TFeatureTreeNode* latin = Named("Latin (latn)");
  // Child 0 of the script is its default language and child 1 is TRK. Both hold kern, which lets
  // the test treat the two occurrences differently.
  TFeatureTreeNode* kern = Named(s.fKern->DisplayNameEx(), latin->Child(0));
  EXPECT_TRUE(fTree->isExpanded(fTree->Model().IndexOf(kern)));
  // Two changes against the initial state, one collapse and one expand in different categories, so
  // a rebuild that merely applied its defaults would be noticed.
  fTree->collapse(fTree->Model().IndexOf(kern));
  fTree->expand(fTree->Model().IndexOf(Named(s.fLiga->DisplayNameEx(), Category(1))));
  // The second lookup of kern is fPair2. Selecting it must also set the feature, language and
  // script from the nodes above it.
  Select(kern->Child(1));
  EXPECT_EQ(fTree->fActiveLookup, s.fPair2);
  EXPECT_EQ(fTree->GetActiveFeature(), s.fKern);
  EXPECT_EQ(fTree->GetActiveLanguage(), s.fLatnDefault);
  EXPECT_EQ(fTree->GetActiveScript(), s.fLatn);

  // Selecting the node may have reported a lookup change; only reports made by the rebuild count
  // below.
  fLookupChanges.clear();
  fTree->Rebuild(&s.fSet, true, false);
  // The rebuild creates the nodes anew, so the pointers from before are looked up again.
  latin = Named("Latin (latn)");
  kern = Named(s.fKern->DisplayNameEx(), latin->Child(0));
  EXPECT_FALSE(fTree->isExpanded(fTree->Model().IndexOf(kern)));
  // The state belongs to the place in the tree and not to the feature: kern is collapsed under the
  // default language but still expanded under TRK.
  EXPECT_TRUE(fTree->isExpanded(fTree->Model().IndexOf(Named(s.fKern->DisplayNameEx(), latin->Child(1)))));
  EXPECT_TRUE(fTree->isExpanded(fTree->Model().IndexOf(Named(s.fLiga->DisplayNameEx(), Category(1)))));
  EXPECT_EQ(fTree->currentIndex(), fTree->Model().IndexOf(kern->Child(1)));
  EXPECT_EQ(fTree->SelectedNode(), kern->Child(1));
  EXPECT_EQ(fTree->fActiveLookup, s.fPair2);
  EXPECT_TRUE(fLookupChanges.empty());  // the same lookup stays active
}

TEST_F(FeatureSetTree, CollapsedCategoriesPersistInTheSettings) {
  test::TSmallFeatureSet s;
  // Both settings start from a known value, so only the collapse below can turn one of them on.
  AppSettings().OpenTypeDesignerCollapsedFeatures = false;
  AppSettings().OpenTypeDesignerCollapsedLookups = false;
  fTree->Rebuild(&s.fSet, true, false);
  fTree->collapse(fTree->Model().IndexOf(Category(2)));
  fTester.reset();
  // The settings are checked after the tree is destroyed, and a second tree then has to pick them
  // up. The tester has to go first because it watches this tree's model.
  fTree.reset();
  EXPECT_TRUE(AppSettings().OpenTypeDesignerCollapsedLookups);
  EXPECT_FALSE(AppSettings().OpenTypeDesignerCollapsedFeatures);
  TVirtualKerningFeatureTree again;
  again.Rebuild(&s.fSet, true, false);
  EXPECT_FALSE(again.isExpanded(again.Model().IndexOf(again.Nodes().Root().Child(2))));
  EXPECT_TRUE(again.isExpanded(again.Model().IndexOf(again.Nodes().Root().Child(1))));
  // The settings outlive the test, so the changed one is put back for the tests that follow.
  AppSettings().OpenTypeDesignerCollapsedLookups = false;
}

// fOption counts the buttons the dialog offers in that view. The Lookups view has no single
// feature to unlink from, so it offers two, and option 1 there means what option 2 means under a
// feature.
struct TDeleteLookupCase {
  const char* fName;
  bool fInLookupsView;
  int fOption;  // -1 Cancel
  int fOffered;
  int fPreselected;
};

TEST_F(FeatureSetTree, DeletingALookupFollowsTheChosenOption) {
  const TDeleteLookupCase cases[] = {
      {"from the feature", false, 0, 3, 0}, {"from all features", false, 1, 3, 0}, {"the lookup", false, 2, 3, 0},
      {"cancelled", false, -1, 3, 0},       {"Lookups view", true, 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fName);
    // Every case needs an untouched set because a deletion changes it; the tree itself is reused
    // and rebuilt on the new one.
    test::TSmallFeatureSet s;
    TOpenTypeFeatureSet before;
    before.AssignVX14(s.fSet);
    fTree->Rebuild(&s.fSet, true, false);
    TFeatureTreeNode* latin = Named("Latin (latn)");
    // Both paths lead to fPair2: it is the second row of the Lookups category and the second child
    // of kern. The checks below can therefore be shared.
    TFeatureTreeNode* node = c.fInLookupsView ? Category(2)->Child(1)
                                              : Named(s.fKern->DisplayNameEx(), latin->Child(0))->Child(1);
    Select(node);
    fDataChanges = 0;
    AnswerDelete(c.fOption);
    fTree->DoDelete();
    fAnswerer.reset();
    EXPECT_EQ(fOffered, c.fOffered);
    EXPECT_EQ(fPreselected, c.fPreselected);
    // Found by pointer comparison alone. When the lookup itself was deleted, fPair2 must not be
    // dereferenced; only the case that keeps the lookup reads its reference count.
    const bool inKern = s.fKern->fLookups.Contains(s.fPair2);
    const bool exists = s.fSet.fLookups.IndexOf(s.fPair2) >= 0;
    // Brings both views to one numbering: option 1 of the shorter dialog becomes 2, delete the
    // lookup.
    const int option = c.fInLookupsView ? 2 : c.fOption;  // the picked button of two: delete lookup
    switch (option) {
      case 0:
        // A feature shared by two language systems is one feature: the
        // reference goes for both.
        EXPECT_FALSE(inKern);
        EXPECT_TRUE(exists);
        break;
      case 1:
        EXPECT_FALSE(inKern);
        EXPECT_TRUE(exists);
        // The lookup stays in the set, but nothing refers to it any more.
        EXPECT_EQ(s.fPair2->fRefCount, 0);
        break;
      case 2: EXPECT_FALSE(exists); break;
      default:
        // After Cancel the set must equal the snapshot and no change may be reported. The continue
        // skips the checks below, which hold only after a deletion.
        EXPECT_TRUE(SameSet(s.fSet, before));
        EXPECT_EQ(fDataChanges, 0);
        continue;
    }
    EXPECT_EQ(fDataChanges, 1);
    // The focus moved to the neighbour (the other kern lookup).
    ASSERT_NE(fTree->FocusedNode(), nullptr);
    EXPECT_EQ(fTree->fActiveLookup, s.fPair1);
  }
}

// The steps build on each other: each deletes from the set that the previous one left.
TEST_F(FeatureSetTree, DeletingScriptsLanguagesFeaturesAndVariationsAsksFirst) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  // No on the confirmation changes nothing.
  Select(Named("Arabic (arab)"));
  AnswerBoxes(QMessageBox::No);
  fTree->DoDelete();
  EXPECT_EQ(fBoxTexts, (std::vector<std::string>{"Are you sure you want to delete this script?"}));
  EXPECT_NE(s.fSet.fScripts.FindByTag(OTTag("arab")), nullptr);
  AnswerBoxes(QMessageBox::Yes);
  // No new selection is needed, because after the refusal the Arabic script is still the selected
  // node.
  fTree->DoDelete();
  EXPECT_EQ(s.fSet.fScripts.FindByTag(OTTag("arab")), nullptr);
  EXPECT_EQ(NodeDisplayText(*Category(0)), "Scripts (1)");

  Select(Named("Turkish (TRK)"));
  fBoxTexts.clear();
  AnswerBoxes(QMessageBox::Yes);
  fTree->DoDelete();
  EXPECT_EQ(fBoxTexts, (std::vector<std::string>{"Are you sure you want to delete this language?"}));
  EXPECT_EQ(s.fLatn->fLanguages.Count(), 0);

  // A feature under a language: option 0 drops the language's reference only.
  Select(Named(s.fLiga->DisplayNameEx(), Named("Latin (latn)")));
  AnswerDelete(0);
  fTree->DoDelete();
  EXPECT_EQ(fOffered, 3);
  // Only the link from the language is gone; the feature itself must still be found in the set's
  // list.
  EXPECT_FALSE(s.fLatnDefault->fFeatures.Contains(s.fLiga));
  EXPECT_GE(s.fSet.fFeatures.IndexOf(s.fLiga), 0);
  // In the Features view the first option is left out.
  Select(Named(s.fLiga->DisplayNameEx(), Category(1)));
  AnswerDelete(1);
  fTree->DoDelete();
  EXPECT_EQ(fOffered, 2);
  EXPECT_EQ(fPreselected, 1);
  // IndexOf gives a negative value for a feature that is no longer in the list.
  EXPECT_LT(s.fSet.fFeatures.IndexOf(s.fLiga), 0);

  s.fSet.fVariations.AddVariation();
  // The variation was added directly to the set, behind the tree's back, so the tree shows it only
  // after a rebuild.
  fTree->Rebuild(&s.fSet, true, false);
  Select(Category(3)->Child(0));
  fBoxTexts.clear();
  AnswerBoxes(QMessageBox::Yes);
  fTree->DoDelete();
  EXPECT_EQ(fBoxTexts, (std::vector<std::string>{"Are you sure you want to delete this variation?"}));
  EXPECT_EQ(s.fSet.fVariations.Count(), 0);
}

TEST_F(FeatureSetTree, DeletingTheOnlyLookupOfAFeatureFocusesTheFeature) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  TFeatureTreeNode* liga = Named(s.fLiga->DisplayNameEx(), Named("Latin (latn)"));
  Select(liga->Child(0));
  AnswerDelete(0);
  fTree->DoDelete();
  // With its one lookup gone, liga has no sibling left to take the focus, so the focus goes up to
  // the feature node.
  EXPECT_EQ(fTree->fActiveFeature, s.fLiga);
  EXPECT_EQ(NodeDataAs<TFeatureNodeData>(fTree->FocusedNode())->fFeature, s.fLiga);
}

TEST_F(FeatureSetTree, DuplicateMoveAndCleanUpChangeTheSetAsTheyShould) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  // Duplicate under a feature: the copy joins the feature and gets the focus
  // under the same language.
  TFeatureTreeNode* kern = Named(s.fKern->DisplayNameEx(), Named("Latin (latn)")->Child(1));
  Select(kern->Child(0));
  fTree->DoDuplicateLookup();
  // Five lookups become six. The copy is inserted right behind its source, so the copy of lookup 0
  // is lookup 1.
  ASSERT_EQ(s.fSet.fLookups.Count(), 6);
  TAbstractFeatureSetLookup* copy = s.fSet.fLookups[1];
  EXPECT_NE(copy, s.fPair1);
  EXPECT_TRUE(s.fKern->fLookups.Contains(copy));
  EXPECT_EQ(fTree->fActiveLookup, copy);
  EXPECT_EQ(fTree->GetActiveLanguage(), s.fTrk);
  // In the Lookups view the copy is focused there.
  Select(Category(2)->Child(0));
  fTree->DoDuplicateLookup();
  EXPECT_EQ(fTree->FocusedNode()->Parent(), Category(2));
  EXPECT_EQ(s.fSet.fLookups.Count(), 7);

  // Move down in the Lookups view: one place in the lookup list.
  TAbstractFeatureSetLookup* first = s.fSet.fLookups[0];
  Select(Category(2)->Child(0));
  // The top row has nowhere to go up to, while moving down is possible.
  EXPECT_FALSE(fTree->CanMoveUp());
  EXPECT_TRUE(fTree->CanMoveDown());
  fTree->DoMoveDown();
  EXPECT_EQ(s.fSet.fLookups[1], first);
  // Under a feature: to the place of the sibling's lookup; the feature
  // follows the lookup list.
  kern = Named(s.fKern->DisplayNameEx(), Named("Latin (latn)")->Child(0));
  Select(kern->Child(kern->ChildCount() - 1));
  TAbstractFeatureSetLookup* last = fTree->fActiveLookup;
  fTree->DoMoveUp();
  const auto& refs = s.fKern->fLookups;
  // The moved lookup was the last of n references, at n - 1, and must now be at n - 2.
  EXPECT_EQ(refs[refs.Count() - 2], last);
  // A variation moves in the variation list.
  TOpenTypeFeatureVariation* v1 = s.fSet.fVariations.AddVariation();
  TOpenTypeFeatureVariation* v2 = s.fSet.fVariations.AddVariation();
  fTree->Rebuild(&s.fSet, true, false);
  Select(Category(3)->Child(1));
  fTree->DoMoveUp();
  // The list was v1, v2; moving the second entry up gives v2, v1.
  EXPECT_EQ(s.fSet.fVariations[0], v2);
  EXPECT_EQ(s.fSet.fVariations[1], v1);
}

TEST_F(FeatureSetTree, CleanUpRemovesTheFocusedUnusedLookupAndFocusesItsNeighbour) {
  test::TFeatureTreeFont dejavu(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TOpenTypeFeatureSet& set = dejavu.Set();
  // Taken before the new lookup is added, so this is the neighbour that should receive the focus
  // once the unused one is gone.
  TAbstractFeatureSetLookup* last = set.fLookups.Last();
  TAbstractFeatureSetLookup* unused = set.AddLookup(TLookupKind::lkSingleSubstitution);
  set.fLookups.InitForFirstUse(*unused);
  // The lookup was added straight to the set and no feature refers to it, so the reference
  // counters are brought up to date before the tree is built.
  set.UpdateReferenceCounters();
  const int lookups = set.fLookups.Count();
  fTree->Rebuild(&set, true, false);
  // The count already includes the new lookup, so the last row is the unused one.
  Select(Category(2)->Child(lookups - 1));
  EXPECT_EQ(fTree->fActiveLookup, unused);
  fTree->DoCleanup();
  EXPECT_LT(set.fLookups.IndexOf(unused), 0);
  // Exactly one lookup disappears; the font's own lookups are all kept.
  EXPECT_EQ(set.fLookups.Count(), lookups - 1);
  ASSERT_NE(fTree->FocusedNode(), nullptr);
  EXPECT_EQ(fTree->fActiveLookup, last);
  // The whole clean-up is reported as a single change.
  EXPECT_EQ(fDataChanges, 1);
}

TEST_F(FeatureSetTree, DraggedLookupsAreCopiedOrMoved) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  TFeatureTreeNode* latinDefault = Named("Latin (latn)")->Child(0);
  // Copy onto a feature that already holds it: nothing but the rebuild.
  TOpenTypeFeatureSet before;
  before.AssignVX14(s.fSet);
  Select(Named(s.fKern->DisplayNameEx(), latinDefault)->Child(0));
  // The selected lookup is what is being dragged, and the node passed in is the drop target.
  fTree->DropLookup(Named(s.fKern->DisplayNameEx(), latinDefault), Qt::CopyAction);
  EXPECT_TRUE(SameSet(s.fSet, before));
  // Move onto the other lookup of the same feature: only the order changes.
  latinDefault = Named("Latin (latn)")->Child(0);
  TFeatureTreeNode* kern = Named(s.fKern->DisplayNameEx(), latinDefault);
  Select(kern->Child(1));
  // fPair2 is dropped on fPair1, so the set's order changes from fPair1, fPair2 to fPair2, fPair1.
  // The references of kern follow that order and stay at two.
  fTree->DropLookup(kern->Child(0), Qt::MoveAction);
  EXPECT_EQ(s.fSet.fLookups[0], s.fPair2);
  EXPECT_EQ(s.fSet.fLookups[1], s.fPair1);
  EXPECT_EQ(s.fKern->fLookups.Count(), 2);
  EXPECT_EQ(s.fKern->fLookups[0], s.fPair2);
  // Copy onto another feature adds it there and keeps it in kern.
  latinDefault = Named("Latin (latn)")->Child(0);
  // After the move above, the first child of kern is fPair2, and that is the lookup copied here.
  Select(Named(s.fKern->DisplayNameEx(), latinDefault)->Child(0));
  fTree->DropLookup(Named(s.fLiga->DisplayNameEx(), latinDefault), Qt::CopyAction);
  EXPECT_TRUE(s.fLiga->fLookups.Contains(s.fPair2));
  EXPECT_TRUE(s.fKern->fLookups.Contains(s.fPair2));
  // Move from the Lookups view onto a feature's lookup: joins the feature
  // at that lookup's place.
  Select(Category(2)->Child(s.fSet.fLookups.IndexOf(s.fUnused)));
  latinDefault = Named("Latin (latn)")->Child(0);
  TFeatureTreeNode* ssTen = Named(s.fSs10->DisplayNameEx(), latinDefault);
  fTree->DropLookup(ssTen->Child(0), Qt::MoveAction);
  EXPECT_TRUE(s.fSs10->fLookups.Contains(s.fUnused));
  // The dropped lookup lands directly before the target. From fPair2, fPair1, fLigature,
  // fAlternate, fUnused, it moves to place 3 and fAlternate slips to 4.
  EXPECT_EQ(s.fSet.fLookups.IndexOf(s.fUnused), s.fSet.fLookups.IndexOf(s.fAlternate) - 1);
  // Other effects change nothing.
  before.AssignVX14(s.fSet);
  Select(Category(2)->Child(0));
  fTree->DropLookup(Named(s.fLiga->DisplayNameEx(), Named("Latin (latn)")->Child(0)), Qt::LinkAction);
  EXPECT_TRUE(SameSet(s.fSet, before));
}

TEST_F(FeatureSetTree, ADropIsMarkedAboveOrBelowTheNodeNeverOntoIt) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  // The rows need their real positions in the view, so the tree is shown before visualRect is
  // read.
  fTree->show();
  using TMark = TVirtualKerningFeatureTree::TDropMark;
  const QRect row = fTree->visualRect(fTree->Model().IndexOf(Category(0)));
  // The points tested below are only one pixel away from an edge or the centre, so a lower row
  // could not keep them apart.
  ASSERT_GT(row.height(), 4);
  EXPECT_EQ(fTree->DropMarkAt({row.center().x(), row.top() + 1}), TMark::dmAbove);
  // The centre line divides the row. For a row from 0 to 19 the centre is 9, so 8 still means
  // above and 10 already means below.
  EXPECT_EQ(fTree->DropMarkAt({row.center().x(), row.center().y() - 1}), TMark::dmAbove);
  EXPECT_EQ(fTree->DropMarkAt({row.center().x(), row.center().y() + 1}), TMark::dmBelow);
  EXPECT_EQ(fTree->DropMarkAt({row.center().x(), row.bottom()}), TMark::dmBelow);
  // Below the last row lies no node.
  EXPECT_EQ(fTree->DropMarkAt({10, fTree->viewport()->height() - 2}), TMark::dmNowhere);
}

TEST_F(FeatureSetTree, OnlyLookupNodesAreDraggedAndTheDragNamesItsTree) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  auto flags = [&](TFeatureTreeNode* aNode) { return fTree->Model().flags(fTree->Model().IndexOf(aNode)); };
  TFeatureTreeNode* kern = Named(s.fKern->DisplayNameEx(), Named("Latin (latn)"));
  EXPECT_TRUE(flags(kern->Child(0)) & Qt::ItemIsDragEnabled);
  EXPECT_TRUE(flags(Category(2)->Child(0)) & Qt::ItemIsDragEnabled);
  // Nodes that are not lookups cannot be dragged themselves, but they still accept a drop.
  for (TFeatureTreeNode* node : {kern, Named("Latin (latn)"), Category(0)}) {
    EXPECT_FALSE(flags(node) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(flags(node) & Qt::ItemIsDropEnabled);
  }
  TVirtualKerningFeatureTree other;
  // An empty index list is enough here, since the payload identifies the tree and not the dragged
  // rows. The caller owns the returned object.
  std::unique_ptr<QMimeData> own(fTree->Model().mimeData({}));
  std::unique_ptr<QMimeData> foreign(other.Model().mimeData({}));
  const QString type = QString::fromLatin1(TFeatureSetTreeModel::kMimeType);
  EXPECT_TRUE(own->hasFormat(type));
  // Both trees use the same format with different content, which lets a drop distinguish a drag
  // from its own tree from one that began in another tree.
  EXPECT_NE(own->data(type), foreign->data(type));
}

TEST_F(FeatureSetTree, EnablingFollowsTheSelectedNode) {
  test::TSmallFeatureSet s;
  TOpenTypeFeature* cpsp = s.AddFeature("cpsp");
  TAbstractFeatureSetLookup* single = s.AddLookup(TLookupKind::lkSingleAdjustment);
  // The feature gets lookups of two kinds so that the commands can be seen to depend on the lookup
  // and not just on the feature around it.
  cpsp->fLookups.Add(s.fPair1);
  cpsp->fLookups.Add(single);
  s.fLatnDefault->fFeatures.Add(cpsp);
  s.fSet.UpdateReferenceCounters();
  fTree->Rebuild(&s.fSet, true, false);
  TFeatureTreeNode* cpspNode = Named(cpsp->DisplayNameEx(), Named("Latin (latn)")->Child(0));
  ASSERT_EQ(cpspNode->ChildCount(), 2);
  Select(cpspNode->Child(0));
  EXPECT_EQ(fTree->fActiveLookup, s.fPair1);
  // Under cpsp the pair lookup offers auto kerning but no rebuild; the single adjustment below it
  // is the exact reverse.
  EXPECT_FALSE(fTree->CanRebuildLookup());
  EXPECT_TRUE(fTree->CanAutoKern());
  EXPECT_FALSE(fTree->CanAddItem());
  EXPECT_TRUE(fTree->CanOpenInCodeEditor());
  Select(cpspNode->Child(1));
  EXPECT_TRUE(fTree->CanRebuildLookup());
  EXPECT_FALSE(fTree->CanAutoKern());
  Select(Category(1));
  // A category is only a heading: new features can be added from it, but it cannot be deleted or
  // renamed.
  EXPECT_TRUE(fTree->CanAddUnlinkedFeature());
  EXPECT_FALSE(fTree->CanDelete());
  EXPECT_FALSE(fTree->CanRename());
  Select(Named("Latin (latn)"));
  EXPECT_TRUE(fTree->CanChangeTag());
  EXPECT_TRUE(fTree->CanDelete());
  // The path joins the labels from the category downwards and puts the separator after each one,
  // the last included. The category label contains its count, so the path changes when an item is
  // added or removed.
  EXPECT_EQ(fTree->PathByNode(fTree->SelectedNode()), "Scripts (2) -#- Latin (latn) -#- ");
}

TEST_F(FeatureSetTree, NodeSearchesStateAndForcedSelection) {
  test::TSmallFeatureSet s;
  fTree->Rebuild(&s.fSet, true, false);
  // Returns true when the node was found. The language tag matters, since the same kern and fPair2
  // also exist under the default language.
  EXPECT_TRUE(fTree->SetActiveLookup(OTTag("latn"), OTTag("TRK"), s.fKern, s.fPair2));
  EXPECT_EQ(fTree->GetActiveLanguage(), s.fTrk);
  EXPECT_EQ(fTree->fActiveLookup, s.fPair2);
  // A lookup without a feature is found in the Lookups category.
  fTree->SetActiveLookup(OTTag("latn"), DefaultLanguageSystemTag, nullptr, s.fUnused);
  EXPECT_EQ(fTree->FocusedNode()->Parent(), Category(2));
  fTree->SetActiveLanguage(OTTag("arab"), DefaultLanguageSystemTag);
  EXPECT_EQ(fTree->GetActiveLanguage(), s.fArabDefault);
  fTree->SetActiveFeature(OTTag("latn"), DefaultLanguageSystemTag, s.fLiga);
  EXPECT_EQ(fTree->fActiveFeature, s.fLiga);
  // StoreState / RestoreState find the node by its path; a count change of
  // the category makes the path miss.
  fTree->StoreState();
  // Moves the selection away from liga, so that RestoreState has something to bring back.
  fTree->SelectFirstLookup();
  EXPECT_NE(fTree->fActiveLookup, nullptr);
  fTree->RestoreState();
  EXPECT_EQ(fTree->fActiveFeature, s.fLiga);
  fTree->ForceSelection(1);
  EXPECT_EQ(fTree->fActiveLookup, s.fPair1);
  // Puts fPair2 in the place of the active lookup fPair1, so the active lookup follows the
  // replacement.
  fTree->ReplaceLookup(s.fPair1, s.fPair2);
  EXPECT_EQ(fTree->fActiveLookup, s.fPair2);

  // With nothing in the set there is no lookup to force the selection to, and no node may end up
  // selected.
  TOpenTypeFeatureSet empty;
  fTree->Rebuild(&empty, true, false);
  fTree->ForceSelection(1);
  EXPECT_EQ(fTree->SelectedNode(), nullptr);
}

}  // namespace
}  // namespace vf
