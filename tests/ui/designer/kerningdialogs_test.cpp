// The kerning-class dialogs on DejaVu Sans (its kerning classes): the list
// view's kinds and filters, the new pair dialog refusing a pair the subtable
// has and labelling right-to-left lookups, the single dialog's refusals, and
// the class manager editing a working copy (OK applies it, Cancel leaves the
// designer's set as it was), filling new classes from the controller's glyph
// picker and refusing empty and repeated class names. Images go to
// VF_GRAB_DIR when it is set.
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "designerharness.h"
#include "layout/featuresetnaming.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "ui/designer/activedata.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/kerning/classmanagerform.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/kerning/kernlistboxview.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {
namespace {

class KerningDialogsTest : public test::DesignerTest {
protected:
  void SetUp() override {
    test::DesignerTest::SetUp();
    Load(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  }
  TOpenTypeFeatureSet& Set() { return Font().GetFeatureSet(); }
  TGlyphClass* NamedClass(TOpenTypeFeatureSet& aSet, const std::string& aName) {
    return aSet.GlyphClasses().GetClassByName(aName);
  }
  std::vector<std::string> Names(const TKernListBoxView& aView) {
    std::vector<std::string> names;
    for (int i = 0; i < aView.Count(); ++i) names.push_back(aView.Items(i)->GetName());
    return names;
  }
  int32_t Glyph(const std::string& aName) { return Font().GlyphIndexByName(aName); }
  // Answers modal widgets: message boxes with Yes/OK (texts kept), the name
  // prompt with the next of fNames (Cancel when none is left), the delete
  // question with fBreakUp.
  test::TModalAnswerer Answerer() {
    return test::TModalAnswerer([this](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        fMessages.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button) button = box->buttons().value(0);
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      } else if (auto* edit = qobject_cast<TBasicEditForm*>(&aWidget)) {
        if (fNames.empty()) {
          QMetaObject::invokeMethod(edit, [edit] { edit->reject(); }, Qt::QueuedConnection);
        } else {
          edit->edContent->setText(QString::fromStdString(fNames.front()));
          fNames.erase(fNames.begin());
          QMetaObject::invokeMethod(edit, [edit] { edit->accept(); }, Qt::QueuedConnection);
        }
      } else if (auto* question = qobject_cast<TDeleteKernGroupForm*>(&aWidget)) {
        (fBreakUp ? question->rbBreak : question->rbDelete)->setChecked(true);
        QMetaObject::invokeMethod(question, [question] { question->accept(); }, Qt::QueuedConnection);
      }
      return false;
    });
  }
  std::vector<std::string> fMessages, fNames;
  bool fBreakUp = false;
};

TEST_F(KerningDialogsTest, TheListViewsKindsAndFiltersAsTheyAreSpecified) {
  TOpenTypeFeatureSet& set = Set();
  // A one-glyph class of "a" and a class "Kern_First_a" with a.sc-like names.
  TGlyphClass* single = set.GlyphClasses().ForceByGlyphId(Glyph("a"));
  ASSERT_TRUE(single->IsSingleClass());
  std::unique_ptr<TGlyphClass> named = set.GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsUser, "Kern_First_a");
  named->AddGlyphByID(Glyph("a"));
  named->AddGlyphByID(Glyph("aacute"));
  TGlyphClass* kern = set.GlyphClasses().Add(std::move(named));
  TKernListBoxView view;
  // Glyphs: "a" is a glyph; Classes and Glyphs: its single class once, as a
  // class; Classes: neither.
  view.BuildFromKerningSet(Font(), set, false, TFilterClassGlyph::fcgGlyphs, TFilterGlyphType::fgtAll, "");
  EXPECT_EQ(view.Count(), Font().Count());
  const int glyphA = view.IndexOfClass(single);
  ASSERT_GE(glyphA, 0);
  EXPECT_EQ(view.Items(glyphA)->fGlyph, Font().Items(Glyph("a")));
  view.BuildFromKerningSet(Font(), set, false, TFilterClassGlyph::fcgBoth, TFilterGlyphType::fgtAll, "");
  EXPECT_NE(view.ItemByClass(single), nullptr);
  int aItems = 0;
  for (int i = 0; i < view.Count(); ++i) aItems += view.Items(i)->GetName() == "a";
  EXPECT_EQ(aItems, 1);
  EXPECT_LT(view.IndexOfClass(kern), view.IndexOfClass(single) + 1000000);
  view.BuildFromKerningSet(Font(), set, false, TFilterClassGlyph::fcgClasses, TFilterGlyphType::fgtAll, "");
  EXPECT_EQ(view.ItemByClass(single), nullptr);
  EXPECT_NE(view.ItemByClass(kern), nullptr);
  for (int i = 0; i < view.Count(); ++i) EXPECT_NE(view.Items(i)->fClass, nullptr);
  // The filter "a" is case-sensitive and matches parts of names.
  view.BuildFromKerningSet(Font(), set, false, TFilterClassGlyph::fcgBoth, TFilterGlyphType::fgtAll, "a");
  const std::vector<std::string> names = Names(view);
  EXPECT_NE(std::find(names.begin(), names.end(), "@Kern_First_a"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "aacute"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "A"), names.end());
  // Classes come first, then glyphs by index; class 0 only when allowed.
  bool glyphs = false;
  for (int i = 0; i < view.Count(); ++i) {
    if (!view.Items(i)->fClass) glyphs = true;
    EXPECT_FALSE(glyphs && view.Items(i)->fClass) << i;
  }
  view.BuildFromKerningSet(Font(), set, true, TFilterClassGlyph::fcgClasses, TFilterGlyphType::fgtAll, "");
  ASSERT_GT(view.Count(), 0);
  EXPECT_EQ(view.Items(0)->fClass, set.GlyphClasses().Class0());
  view.BuildFromKerningSet(Font(), set, true, TFilterClassGlyph::fcgClasses, TFilterGlyphType::fgtMark, "");
  EXPECT_EQ(view.ItemByClass(set.GlyphClasses().Class0()), nullptr);
}

TEST_F(KerningDialogsTest, TheNewPairDialogRefusesAPairTheSubtableHas) {
  TOpenTypeDesignerFrm& form = Open();
  TAbstractFeatureSetLookup* pairs = FirstOfKind(form.FeatureSet(), TLookupKind::lkPairAdjustment);
  ASSERT_NE(pairs, nullptr);
  auto* sub = static_cast<TGPOSPairLookupSub*>(pairs->SubTables()[0]);
  TGPOSPair* existing = (*sub->fItems)[0];
  auto& data = static_cast<TActiveGPOSPairData&>(form.Data(TOpenTypeDesignerFrm::tsPair));
  form.Tree().SetActiveLookupInLookupsCategory(pairs);
  ASSERT_EQ(data.fPair, existing);
  TKerningNewPairForm dialog(&form, Font(), form.FeatureSet(), sub);
  dialog.fActiveGPOSPairData = &data;
  dialog.Initialize();
  // Preselected with the page's pair, which exists.
  ASSERT_NE(dialog.GetLeftSelected(), nullptr);
  EXPECT_EQ(dialog.GetLeftSelected()->ClassOf(form.FeatureSet()), existing->fClassFirst);
  EXPECT_EQ(dialog.GetRightSelected()->ClassOf(form.FeatureSet()), existing->fClassSecond);
  EXPECT_FALSE(dialog.btnOk->isEnabled());
  EXPECT_EQ(dialog.lblInformation->text().toStdString(), "The current selection already exists.");
  dialog.show();
  Grab(dialog, "designer_new_pair");
  // Two glyphs without classes: OK.
  dialog.fLeft.cbKind->setCurrentIndex(2);
  dialog.fRight.cbKind->setCurrentIndex(2);
  dialog.fLeft.edFilter->setText("uni2300");
  dialog.fRight.edFilter->setText("uni2301");
  ASSERT_EQ(dialog.fLeft.fView.Count(), 1);
  ASSERT_EQ(dialog.fRight.fView.Count(), 1);
  EXPECT_TRUE(dialog.btnOk->isEnabled());
  EXPECT_TRUE(dialog.lblInformation->text().isEmpty());
  EXPECT_EQ(dialog.edLeftName->text().toStdString(), "uni2300");
  dialog.Finalize();
  EXPECT_EQ(AppSettings().OpenTypeDesignerPairFilterFirst, "uni2300");
  // Right to left: the right list is the first glyph.
  TKerningNewPairForm rtl(&form, Font(), form.FeatureSet(), sub);
  rtl.fTextDirection = TTextDirection::tdRightToLeft;
  rtl.Initialize();
  EXPECT_EQ(rtl.lbLeftGlyph->text().toStdString(), "&Second:");
  EXPECT_EQ(rtl.lbRightGlyph->text().toStdString(), "&First:");
  EXPECT_EQ(rtl.GetLeftSelected(), rtl.fRight.fView.Items(rtl.fRight.lbGlyphs->ItemIndex()));
}

TEST_F(KerningDialogsTest, TheSingleDialogRefusesWhatTheSubtableHolds) {
  TOpenTypeDesignerFrm& form = Open();
  TAbstractFeatureSetLookup* marks = FirstOfKind(form.FeatureSet(), TLookupKind::lkMarkToBase);
  ASSERT_NE(marks, nullptr);
  auto* sub = static_cast<TGPOSXXXLookupSub*>(marks->SubTables()[0]);
  TKerningNewSingleForm dialog(&form, Font(), form.FeatureSet());
  dialog.fSubMark = sub;
  dialog.SetGlyphType(TFilterGlyphType::fgtAll);
  dialog.Initialize(TKerningNewSingleFormStyle::knsfItemSelect, false, false);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Select Glyph or Class");
  dialog.SetSelected(sub->fMarks->Items(0));
  {
    auto answerer = Answerer();
    EXPECT_FALSE(dialog.CheckSelection());
  }
  EXPECT_EQ(fMessages, std::vector<std::string>{"This mark glyph/group already exists."});
  dialog.edFilter->setText("no glyph has this name");
  fMessages.clear();
  {
    auto answerer = Answerer();
    EXPECT_FALSE(dialog.CheckSelection());
  }
  EXPECT_EQ(fMessages, std::vector<std::string>{"No item selected."});
  dialog.edFilter->setText("uni2300");
  EXPECT_TRUE(dialog.CheckSelection());
  // The designer's picker gives a picked glyph its one-glyph class.
  TGlyphClass* picked = nullptr;
  bool ok = false;
  {
    test::TModalAnswerer answerer([](QWidget& aWidget) {
      if (auto* single = qobject_cast<TKerningNewSingleForm*>(&aWidget)) {
        single->edFilter->setText("uni2300");
        QMetaObject::invokeMethod(single, [single] { single->btnOk->click(); }, Qt::QueuedConnection);
      }
      return false;
    });
    ok = form.PickGlyphOrClass(picked, false);
  }
  ASSERT_TRUE(ok);
  ASSERT_NE(picked, nullptr);
  EXPECT_TRUE(picked->IsSingleClass());
  EXPECT_EQ(picked->fGlyphs.front(), Font().Items(Glyph("uni2300")));
}

TEST_F(KerningDialogsTest, TheClassManagerEditsAWorkingCopyAndRefusesBadNames) {
  TOpenTypeDesignerFrm& form = Open();
  TOpenTypeFeatureSet& copy = form.FeatureSet();
  std::unique_ptr<TOpenTypeFeatureSet> before = NewStagedFeatureSet(Font());
  before->AssignVX14(copy);
  const int classes = copy.GlyphClasses().CountNonSingleClasses();
  ASSERT_GT(classes, 10);
  {
    TClassManagerForm manager(*fManager, copy, &form);
    manager.fActiveGroup = NamedClass(copy, "KernClass_A");
    manager.show();
    QApplication::processEvents();
    EXPECT_EQ(manager.gbClasses->title().toStdString(), " Classes (" + std::to_string(classes) + ") ");
    ASSERT_NE(manager.Tree().ActiveGroup(), nullptr);
    EXPECT_EQ(manager.Tree().ActiveGroup()->fName, "KernClass_A");
    EXPECT_EQ(manager.lblName->text().toStdString(), "KernClass_A");
    EXPECT_GT(manager.lbGlyphsMembers->Count(), 1);
    Grab(manager, "designer_class_manager");
    // The tree's filter names a glyph: the classes that hold it.
    manager.edFilter->setText("T");
    EXPECT_GT(manager.Tree().topLevelItemCount(), 0);
    for (int i = 0; i < manager.Tree().topLevelItemCount(); ++i)
      EXPECT_TRUE(manager.Tree().GetNodeData(manager.Tree().topLevelItem(i))->ContainsGlyph(Font().Items(Glyph("T"))));
    manager.edFilter->setText("Tx");
    EXPECT_EQ(manager.Tree().topLevelItemCount(), 0);
    manager.edFilter->clear();
    // Add: the glyph picker fills the class; an empty name and a taken name
    // are refused, then a new name is taken.
    fPicker->fChosen = {Glyph("B"), Glyph("C")};
    fNames = {"", "KernClass_A", "Kern_New"};
    {
      auto answerer = Answerer();
      manager.acAddClass->trigger();
    }
    ASSERT_EQ(fPicker->fRequests.size(), 1u);
    EXPECT_EQ(fPicker->fRequests.front().Style, TGlyphMemberFormStyle::gmfsKerningGroup);
    EXPECT_EQ(fMessages, (std::vector<std::string>{"The class name must not be empty.",
                                                   "A class named \"KernClass_A\" already exists."}));
    TGlyphClass* added = NamedClass(manager.WorkingCopy(), "Kern_New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->fSource, TGlyphClassSource::gcsUser);
    EXPECT_EQ(added->Count(), 2);
    EXPECT_EQ(manager.Tree().ActiveGroup(), added);
    EXPECT_EQ(manager.lblSource->text().toStdString(), "User");
    // Renaming to a taken name is refused too; the working copy only.
    fMessages.clear();
    fNames = {"KernClass_A"};
    {
      auto answerer = Answerer();
      manager.acRename->trigger();
    }
    EXPECT_EQ(fMessages, std::vector<std::string>{"A class named \"KernClass_A\" already exists."});
    EXPECT_EQ(added->fName, "Kern_New");
    EXPECT_EQ(NamedClass(copy, "Kern_New"), nullptr);
    manager.reject();
  }
  // Cancel left the designer's set as it was.
  EXPECT_TRUE(copy.EqualContent(*before));

  // Through the designer: removing every member of a used class deletes it
  // from every lookup of the copy on OK.
  TGlyphClass* used = NamedClass(copy, "KernClass_A");
  ASSERT_NE(used, nullptr);
  bool accepted = false;
  {
    test::TModalAnswerer answerer([this](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        fMessages.push_back(box->text().toStdString());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        QMetaObject::invokeMethod(yes, [yes] { yes->click(); }, Qt::QueuedConnection);
      } else if (auto* manager = qobject_cast<TClassManagerForm*>(&aWidget)) {
        QMetaObject::invokeMethod(manager, [manager] {
          manager->lbGlyphsMembers->selectAll();
          manager->acDeleteMembers->trigger();
          manager->btnOk->click();
        }, Qt::QueuedConnection);
      }
      return false;
    });
    fMessages.clear();
    accepted = form.ShowClassManager(used);
  }
  ASSERT_TRUE(accepted);
  ASSERT_EQ(fMessages.size(), 1u);
  EXPECT_NE(fMessages.front().find("All lookups using this group will be affected"), std::string::npos);
  EXPECT_EQ(NamedClass(copy, "KernClass_A"), nullptr);
  EXPECT_EQ(copy.GlyphClasses().CountNonSingleClasses(), classes - 1);
  EXPECT_FALSE(copy.EqualContent(*before));
  // The designer still shows a lookup of the new copy.
  if (form.ActiveLookup()) {
    EXPECT_GE(copy.Lookups().IndexOf(form.ActiveLookup()), 0);
  }
}

TEST_F(KerningDialogsTest, TheClassTreeTellsUnusedClassesAndSourcesAndSortsByName) {
  TOpenTypeFeatureSet& set = Set();
  std::unique_ptr<TGlyphClass> lonely = set.GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsGDEF, "Lonely10");
  for (const char* g : {"A", "B", "C", "D", "E", "F", "G"}) lonely->AddGlyphByID(Glyph(g));
  TGlyphClass* added = set.GlyphClasses().Add(std::move(lonely));
  set.ClearReferences();
  set.Lookups().ReferenceClasses(true);
  EXPECT_EQ(TKerningSetGroupTree::NodeText(*added), "Lonely10 (7) <- not used!");
  EXPECT_EQ(TKerningSetGroupTree::NodeHint(*added), "Source: Unknown\nA\nB\nC\nD\nE\nAnd 2 more glyph(s)");
  EXPECT_EQ(ClassSourceInfoText(*added), "Font");
  TKerningSetGroupTree tree(nullptr, set);
  tree.SetKeepSortedByName(true);
  tree.Rebuild(false, added);
  ASSERT_GT(tree.topLevelItemCount(), 2);
  for (int i = 1; i < tree.topLevelItemCount(); ++i)
    EXPECT_LE(NaturalCompareStr(tree.GetNodeData(tree.topLevelItem(i - 1))->fName,
                                tree.GetNodeData(tree.topLevelItem(i))->fName), 0);
  EXPECT_EQ(tree.ActiveGroup(), added);
  for (int i = 0; i < tree.topLevelItemCount(); ++i) EXPECT_FALSE(tree.GetNodeData(tree.topLevelItem(i))->IsSingleClass());
}

}  // namespace
}  // namespace vf
