// The features frame: its toolbar and context menu, the commands that open
// the wizard and the rename and change-tag dialogs, and the selection after
// a rebuild; images of the frame on DejaVu Sans in the light and the dark
// palette.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "featuretreeharness.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresframe.h"
#include "ui/designer/tree/opentypeitemaddform.h"

namespace vf {
namespace {

// Drives a whole features frame on a fresh small feature set: a test selects a node, triggers an
// action and checks the set, the active item and the number of data-change notifications. Modal
// dialogs block inside the trigger, so Run installs a timer-based answerer beforehand and the
// answer is given from within the dialog's own event loop. A model tester watches the tree's model
// throughout each test. TearDown releases the tester before the frame whose model it watches.
class FeaturesFrame : public ::testing::Test {
protected:
  void SetUp() override {
    test::FeatureTreeApplication();
    fFrame = std::make_unique<TFeaturesFrame>();
    fFrame->resize(380, 640);
    fFrame->fTree->fOnOpenTypeDataChange = [this](TVirtualKerningFeatureTree&) { ++fDataChanges; };
    // In Fatal mode the first inconsistency in the model ends the test program, so a broken
    // rebuild shows up even in tests that check something else.
    fTester = std::make_unique<QAbstractItemModelTester>(&fFrame->fTree->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    fTester.reset();
    fFrame.reset();
  }
  TVirtualKerningFeatureTree& Tree() { return *fFrame->fTree; }
  TFeatureTreeNode* Named(const std::string& aText, const TFeatureTreeNode* aUnder = nullptr) {
    return test::FeatureTreeNodeNamed(Tree().Nodes(), aText, aUnder);
  }
  TFeatureTreeNode* Category(int aIndex) { return Tree().Nodes().Root().Child(aIndex); }
  void Select(TFeatureTreeNode* aNode) {
    // A failed ASSERT leaves only this helper. The calling test carries on with whatever was
    // selected before.
    ASSERT_NE(aNode, nullptr);
    Tree().setCurrentIndex(Tree().Model().IndexOf(aNode));
  }
  // Runs the frame's action with the next dialog of type T handled by aAnswer.
  template <class T>
  void Run(QAction* aAction, std::function<void(T&)> aAnswer) {
    // The answerer has to exist before the trigger below, which does not return while a dialog is
    // open. Its timer fires inside the dialog's event loop.
    test::TModalAnswerer answerer([aAnswer](QWidget& aWidget) {
      auto* dialog = qobject_cast<T*>(&aWidget);
      // False leaves the timer running, so a dialog of another type is passed over and the wait
      // for a T goes on.
      if (!dialog) return false;
      // Queued so that the timer callback returns before the answer closes the dialog. The inner
      // lambda holds its own copy of aAnswer.
      QMetaObject::invokeMethod(dialog, [dialog, aAnswer] { aAnswer(*dialog); }, Qt::QueuedConnection);
      return true;
    });
    aAction->trigger();
  }

  test::TSmallFeatureSet s;
  std::unique_ptr<TFeaturesFrame> fFrame;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  int fDataChanges = 0;
};

TEST_F(FeaturesFrame, DejaVuSansImages) {
  test::TFeatureTreeFont dejavu(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  fFrame->show();
  fFrame->Rebuild(&dejavu.Set(), true, false);
  Tree().collapse(Tree().Model().IndexOf(Category(0)->Child(0)));
  Tree().SelectFirstLookup();
  EXPECT_NE(Tree().fActiveLookup, nullptr);
  test::GrabFeatureTreeWidget(*fFrame, "designer_features_dejavu");
  const QPalette light = QApplication::palette();
  // The palette belongs to the whole application, so it is put back at the end of the test;
  // otherwise later tests would run in dark colours.
  QApplication::setPalette(test::FeatureTreeDarkPalette());
  // Lets the pending events of the palette change reach the widgets before the colour is read and
  // the image is taken.
  QApplication::processEvents();
  EXPECT_EQ(Tree().palette().color(QPalette::Base), QColor(30, 30, 30));
  test::GrabFeatureTreeWidget(*fFrame, "designer_features_dejavu_dark");
  QApplication::setPalette(light);
  QApplication::processEvents();
  EXPECT_EQ(fFrame->ToolBar().actions().contains(fFrame->acNewItem), true);
}

TEST_F(FeaturesFrame, ContextMenuNarrowsNewItemAndShowsWhatApplies) {
  fFrame->Rebuild(&s.fSet, true, false);
  // The search under Latin finds kern below the default language first, so its child 0 is a pair
  // adjustment lookup.
  Select(Named(s.fKern->DisplayNameEx(), Named("Latin (latn)"))->Child(0));
  // Brings the menu's actions up to date without opening the menu, which would block the test.
  fFrame->PreparePopup();
  EXPECT_FALSE(fFrame->fMenuNewItem->isEnabled());
  // The menu has its own New Item action: it is off on a lookup while the frame's general action
  // stays on.
  EXPECT_TRUE(fFrame->acNewItem->isEnabled());
  EXPECT_TRUE(fFrame->fMenuAutoKern->isVisible());
  EXPECT_TRUE(fFrame->acTrim->isVisible());
  EXPECT_TRUE(fFrame->fMenuRename->isVisible());
  EXPECT_FALSE(fFrame->fMenuChangeTag->isVisible());
  EXPECT_TRUE(fFrame->acDuplicateLookup->isEnabled());
  Select(Named("Latin (latn)"));
  fFrame->PreparePopup();
  EXPECT_TRUE(fFrame->fMenuNewItem->isEnabled());
  EXPECT_FALSE(fFrame->fMenuAutoKern->isVisible());
  EXPECT_FALSE(fFrame->fMenuRename->isVisible());
  EXPECT_TRUE(fFrame->fMenuChangeTag->isVisible());
  EXPECT_FALSE(fFrame->acDuplicateLookup->isEnabled());
  EXPECT_FALSE(fFrame->acMoveUp->isEnabled());
}

TEST_F(FeaturesFrame, NewItemOnVariationsAddsAVariationWithoutADialog) {
  fFrame->Rebuild(&s.fSet, true, false);
  Select(Category(3));
  // No answerer is installed here, so a dialog opened by mistake would leave the test hanging.
  fFrame->acNewItem->trigger();
  ASSERT_EQ(s.fSet.fVariations.Count(), 1);
  EXPECT_EQ(Tree().fActiveVariation, s.fSet.fVariations[0]);
  EXPECT_EQ(NodeDisplayText(*Category(3)), "Variations (1)");
  EXPECT_EQ(fDataChanges, 1);
}

TEST_F(FeaturesFrame, NewItemRunsTheWizardAndFocusesWhatItAdded) {
  fFrame->Rebuild(&s.fSet, true, false);
  // Lookups category: an unlinked lookup, focused there.
  Select(Category(2));
  Run<TOpenTypeItemAddFrm>(fFrame->acNewItem, [](TOpenTypeItemAddFrm& aWizard) {
    aWizard.LookupTypeButton("Multiple substitution (decompose)")->click();
    aWizard.Next();
  });
  // The small set starts with five lookups, so six means exactly one was added.
  ASSERT_EQ(s.fSet.fLookups.Count(), 6);
  EXPECT_EQ(Tree().fActiveLookup, s.fSet.fLookups.Last());
  EXPECT_EQ(Tree().FocusedNode()->Parent(), Category(2));
  EXPECT_EQ(fDataChanges, 1);
  // A language node: the new feature is focused under it.
  Select(Named("Turkish (TRK)"));
  Run<TOpenTypeItemAddFrm>(fFrame->acNewItem, [](TOpenTypeItemAddFrm& aWizard) {
    aWizard.rbMarkBasePosFeature->click();
    aWizard.Next();
  });
  ASSERT_NE(Tree().fActiveFeature, nullptr);
  EXPECT_EQ(Tree().fActiveFeature->fTag, OTTag("mark"));
  EXPECT_EQ(Tree().GetActiveLanguage(), s.fTrk);
  // A cancelled wizard changes nothing and rebuilds nothing.
  TOpenTypeFeatureSet before;
  before.AssignVX14(s.fSet);
  // The count so far is remembered instead of written out, so the check after the cancel does not
  // depend on how many notifications the steps above caused.
  const int changes = fDataChanges;
  Run<TOpenTypeItemAddFrm>(fFrame->acNewItem, [](TOpenTypeItemAddFrm& aWizard) { aWizard.btnCancel->click(); });
  EXPECT_TRUE(s.fSet.EqualContent(before));
  EXPECT_EQ(fDataChanges, changes);
}

TEST_F(FeaturesFrame, RenameAndChangeTagApplyOnOkOnly) {
  fFrame->Rebuild(&s.fSet, true, false);
  // Limited to the Features category because liga is also listed under the default language of
  // latn.
  Select(Named(s.fLiga->DisplayNameEx(), Category(1)));
  Run<TOTLFRenameForm>(fFrame->acRename, [](TOTLFRenameForm& aForm) {
    aForm.edCustom->setText(QStringLiteral("Changed"));
    aForm.btnCancel->click();
  });
  EXPECT_NE(s.fLiga->fName, "Changed");
  EXPECT_EQ(fDataChanges, 0);
  Run<TOTLFRenameForm>(fFrame->acRename, [](TOTLFRenameForm& aForm) {
    aForm.edCustom->setText(QStringLiteral("Changed"));
    aForm.btnOK->click();
  });
  EXPECT_EQ(s.fLiga->fName, "Changed");
  EXPECT_EQ(fDataChanges, 1);
  EXPECT_EQ(Tree().fActiveFeature, s.fLiga);  // still focused after the rebuild

  Select(Named("Arabic (arab)"));
  Run<TChangeTagForm>(fFrame->acChangeTag, [](TChangeTagForm& aForm) {
    aForm.rbCustom->setChecked(true);
    aForm.edCustom->setText(QStringLiteral("syrc"));
    aForm.btnOK->click();
  });
  EXPECT_EQ(s.fArab->fTag, OTTag("syrc"));
  // The label follows the new tag, so the renamed script is found under another text while s.fArab
  // is still the same object.
  EXPECT_NE(Named("Syriac (syrc)"), nullptr);
}

TEST_F(FeaturesFrame, NothingSelectedAfterARebuildSelectsTheScriptsCategory) {
  TOpenTypeFeatureSet single;
  TOpenTypeFeatureScript* script = single.AddScript(OTTag("latn"));
  fFrame->Rebuild(&single, true, false);
  Select(Named("Latin (latn)"));
  // After this the set is empty and no node is left that could match the stored selection. The
  // frame then falls back to the Scripts category, where the views alone would leave nothing
  // focused.
  single.DeleteScript(script);
  fFrame->Rebuild(&single, true, false);
  EXPECT_EQ(Tree().SelectedNode(), Category(0));
}

TEST_F(FeaturesFrame, CleanupAsksFirst) {
  fFrame->Rebuild(&s.fSet, true, false);
  // Filled by reference from the answerer, so it has to outlive the block below.
  std::vector<std::string> texts;
  {
    test::TModalAnswerer answerer(test::TModalAnswerer::Boxes(texts, QMessageBox::No));
    fFrame->acCleanup->trigger();
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Are you sure you want to delete all unused lookups, features, languages and scripts?"}));
  // The unused lookup is still among the five, so answering No deleted nothing.
  EXPECT_EQ(s.fSet.fLookups.Count(), 5);
  EXPECT_EQ(fDataChanges, 0);
}

}  // namespace
}  // namespace vf
