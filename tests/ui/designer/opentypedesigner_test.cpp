// The OpenType designer window: opened by the font controller on a copy of
// DejaVu Sans' feature set, its tree driving the editor page by lookup kind,
// OK and Apply handing the copy back as one undo step (also across a project
// save and reload), Cancel asking while edits are unapplied, the flag boxes
// keeping the rest of the flag word, one refresh per update bracket, the
// zoom box, the window's place, and the painters silent while a lookup
// change is open. Images of the window go to VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/vellumforgeproject.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "tree/featuretreeharness.h"
#include "ui/codeeditor/codeeditorform.h"
#include "ui/designer/activedata.h"
#include "ui/designer/designerpages.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "ui/designer/opentypedesignerform.h"
#include "ui/designer/opentypedesignerproofingform.h"
#include "ui/designer/tree/featuresframe.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/overview/formposition.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

// Drives the OpenType designer form against a real font, in two ways. RunDesigner goes through the
// manager's modal call, so a script acts on the designer's own copy and the outcome shows in the
// font's set and undo history. Open builds the form directly on a copy the test holds, which
// allows looking at pages, painters and counters between steps. Hooks installed in SetUp turn
// confirmations and errors into strings, and a modal answerer does the same for message boxes, so
// a test does not wait for a user. Settings, designer forms and document hooks are shared by the
// whole process: SetUp saves them and TearDown puts them back.
class OpenTypeDesigner : public ::testing::Test {
protected:
  void SetUp() override {
    test::FeatureTreeApplication();
    TMainThreadQueue::SetMainThread();
    // The 1 overwrites a value already in the environment, so configuration written by a test
    // lands in the scratch directory and not in the user's own.
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
    // Must be taken before the two assignments below, or TearDown would restore the test's values
    // instead of the earlier ones.
    fSavedSettings = AppSettings().SaveToJsonText();
    // Starts switched on because the confirmation tests count questions; one of them ends with the
    // setting switched off.
    AppSettings().WarnBeforeCloseOpenTypeDesigner = true;
    AppSettings().OpenTypeDesignerZoomFactor = 0;
    TDesignerShellHooks hooks;
    // The answer comes from fConfirmYes as it stands when the question is asked, so a script can
    // change it between two closes. aShowAgain is the inverse of the tick: fTickDontShowAgain =
    // true hands back false, which is what the designer is expected to store in its warning
    // setting.
    hooks.fConfirm = [this](QWidget*, const std::string& aCaption, const std::string& aMessage, bool& aShowAgain) {
      fConfirms.push_back(aCaption + ": " + aMessage);
      aShowAgain = !fTickDontShowAgain;
      return fConfirmYes;
    };
    // The call returns the forms installed before. Owning them here keeps them alive until
    // TearDown hands them back.
    fSavedForms = SetDesignerForms(std::make_unique<TOpenTypeDesignerForms>(nullptr, hooks));
    fSavedHooks = TTrueTypeFontManager::FontDocumentHooks();
    // A fresh object replaces the whole set of hooks, so those other than fShowError have their
    // default values during a test.
    TFontDocumentHooks documentHooks;
    documentHooks.fShowError = [this](const std::string& aMessage) { fErrors.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(documentHooks);
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), status);
    // A fatal failure here makes gtest skip the test body, while TearDown still runs and restores
    // the shared state.
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  }
  void TearDown() override {
    // The manager goes first, while the forms and hooks it worked with are still installed.
    fManager.reset();
    SetDesignerForms(std::move(fSavedForms));
    TTrueTypeFontManager::SetFontDocumentHooks(fSavedHooks);
    AppSettings().LoadFromJsonText(fSavedSettings);
  }

  // Reads through fManager on every call, so it follows when a test replaces the manager with one
  // holding another font. A reference kept from before would dangle.
  TOpenTypeFeatureSet& FontSet() { return fManager->FontContainer().GetFeatureSet(); }
  int UndoCount() { return fManager->UndoRedoRepeat().UndoCount(); }
  // The caller owns the copy, and a form opened on it works on it by reference. The tests
  // therefore declare the copy before the form, so that it is destroyed after it.
  std::unique_ptr<TOpenTypeFeatureSet> Copy() {
    std::unique_ptr<TOpenTypeFeatureSet> copy = NewStagedFeatureSet(fManager->FontContainer());
    copy->AssignVX14(FontSet());
    return copy;
  }
  // A designer made and filled as the controller does, shown but not modal.
  std::unique_ptr<TOpenTypeDesignerFrm> Open(TOpenTypeFeatureSet& aCopy) {
    // The form gets no parent, so the returned pointer is its only owner. Destroying it is also
    // what ends the window in the tests that open it twice.
    auto form = std::make_unique<TOpenTypeDesignerFrm>(nullptr, aCopy, *fManager);
    form->Initialize();
    form->show();
    return form;
  }
  // Runs ShowOpenTypeDesigner with aScript run on the shown designer;
  // message boxes are answered with their first button (their texts kept).
  bool RunDesigner(std::function<void(TOpenTypeDesignerFrm&)> aScript) {
    // The answerer is a local so that it is in place for the whole modal call below and gone
    // afterwards. Widgets that are neither a message box nor the designer are left alone.
    test::TModalAnswerer answerer([this, aScript](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        fMessages.push_back(box->text().toStdString());
        QAbstractButton* button = box->buttons().value(0);
        // Queued, so the click is delivered by the event loop after this callback has returned,
        // not from inside it.
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
      } else if (auto* form = qobject_cast<TOpenTypeDesignerFrm*>(&aWidget)) {
        // The script is copied into the queued call and runs inside the designer's modal loop.
        // When it raises a box, as Apply does, that box runs a nested loop in which its own queued
        // click arrives, and the script then goes on. A script has to close the form itself, or
        // the modal call does not return.
        QMetaObject::invokeMethod(form, [form, aScript] { aScript(*form); }, Qt::QueuedConnection);
      }
      return false;
    });
    // True means that OK handed over changes. The tests expect false after Cancel, after OK
    // without edits, and also after Apply followed by a close, although Apply has then recorded an
    // undo step.
    return fManager->ShowOpenTypeDesigner(false);
  }
  // Returns the first match in lookup order, or null when the set has none. The pointer belongs to
  // the set passed in: scripts must search the form's copy, since selecting a lookup of the font's
  // set would not address what the designer edits.
  static TAbstractFeatureSetLookup* FirstOfKind(TOpenTypeFeatureSet& aSet, TLookupKind aKind) {
    for (int i = 0; i < aSet.Lookups().Count(); ++i)
      if (aSet.Lookups()[i]->GetLookupKind() == aKind) return aSet.Lookups()[i];
    return nullptr;
  }
  static void Grab(QWidget& aWidget, const std::string& aName) {
    QApplication::processEvents();  // the layouts follow the texts just set
    test::GrabFeatureTreeWidget(aWidget, aName);
  }

  test::TScratch fHome{"designer-home"};
  std::unique_ptr<TTrueTypeFontManager> fManager;
  // fMessages and fConfirms keep their order and grow over several RunDesigner calls, so tests
  // that compare exact contents clear them in between. An entry of fConfirms is the caption, a
  // colon with a space, and the message.
  std::vector<std::string> fErrors, fMessages, fConfirms;
  bool fConfirmYes = true;
  bool fTickDontShowAgain = false;

private:
  std::string fSavedSettings;
  std::unique_ptr<TDesignerForms> fSavedForms;
  TFontDocumentHooks fSavedHooks;
};

TEST_F(OpenTypeDesigner, OpensOnACopyAndPicksThePageByLookupKind) {
  // Counts the lookups visited, so that an empty set cannot let the loop pass without checking
  // anything.
  int checked = 0;
  const bool applied = RunDesigner([&](TOpenTypeDesignerFrm& aForm) {
    EXPECT_TRUE(aForm.FeatureSet().EqualContent(FontSet()));
    // Equal content is not enough: were it the same object, edits would reach the font before OK.
    EXPECT_NE(&aForm.FeatureSet(), &FontSet());
    // The first lookup is selected when the window shows.
    ASSERT_NE(aForm.ActiveLookup(), nullptr);
    EXPECT_EQ(aForm.pcMain->currentIndex(), TOpenTypeDesignerFrm::tsDesign);
    // DejaVu Sans is not variable: no masters list, no sliders.
    EXPECT_FALSE(aForm.pnlVariations->isVisible());
    TOpenTypeFeatureSet& set = aForm.FeatureSet();
    for (int i = 0; i < set.Lookups().Count(); ++i) {
      TAbstractFeatureSetLookup* lookup = set.Lookups()[i];
      aForm.Tree().SetActiveLookupInLookupsCategory(lookup);
      SCOPED_TRACE(lookup->GetDisplayName());
      EXPECT_EQ(aForm.ActiveLookup(), lookup);
      // The kind decides the page only when there is a subtable to edit; without one, page 0 is
      // expected whatever the kind.
      const int page = lookup->SubTables().Count() > 0 ? EditorPageOfLookupKind(lookup->GetLookupKind()) : 0;
      EXPECT_EQ(aForm.pcEditor->currentIndex(), page);
      EXPECT_EQ(aForm.cmbSubTable->count(), lookup->SubTables().Count());
      EXPECT_NE(aForm.windowTitle().toStdString().find(lookup->GetDisplayName()), std::string::npos);
      ++checked;
    }
    TAbstractFeatureSetLookup* pairs = FirstOfKind(set, TLookupKind::lkPairAdjustment);
    ASSERT_NE(pairs, nullptr);
    aForm.Tree().SetActiveLookupInLookupsCategory(pairs);
    // Page returns the common base, so the cast is right only while tsPair is the index of the
    // pair page.
    auto& page = static_cast<TDesignerPairPage&>(aForm.Page(TOpenTypeDesignerFrm::tsPair));
    EXPECT_GT(page.lbKerningPairs->Count(), 100);
    EXPECT_EQ(page.lbKerningPairs->ItemIndex(), 0);
    Grab(aForm, "designer_dejavu_pairs");
    TAbstractFeatureSetLookup* ligatures = FirstOfKind(set, TLookupKind::lkLigature);
    ASSERT_NE(ligatures, nullptr);
    aForm.Tree().SetActiveLookupInLookupsCategory(ligatures);
    Grab(aForm, "designer_dejavu_ligatures");
    aForm.setPalette(test::FeatureTreeDarkPalette());
    aForm.Tree().SetActiveLookupInLookupsCategory(pairs);
    Grab(aForm, "designer_dejavu_pairs_dark");
    // A default palette takes the dark override away again.
    aForm.setPalette(QPalette());
    // Selecting lookups and changing the palette are not edits, so this close is expected to ask
    // nothing.
    aForm.reject();
  });
  EXPECT_FALSE(applied);
  EXPECT_GT(checked, 10);
  EXPECT_TRUE(fConfirms.empty());
  EXPECT_EQ(UndoCount(), 0);
}

// The tree shows scripts, languages and each feature's lookups in its own
// order, which rearranges the copy of fonts like Noto Sans: that is no edit.
// Closing asks nothing, OK and Apply record nothing, an edit is one step.
TEST_F(OpenTypeDesigner, TheTreesOrderIsNoEditOnRealFonts) {
  for (const char* file : {"truetype/noto/NotoSans-Regular.ttf", "truetype/inter-vf/Inter.var.ttf",
                           "truetype/scheherazade/Scheherazade-Regular.ttf"}) {
    SCOPED_TRACE(file);
    // A new manager for each font brings an empty undo history, which the count of 0 below relies
    // on.
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont(file), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    // Nothing is touched here, so a question could only come from the rearranging done while the
    // tree was filled.
    EXPECT_FALSE(RunDesigner([](TOpenTypeDesignerFrm& aForm) { aForm.reject(); }));
    EXPECT_TRUE(fConfirms.empty());
    fMessages.clear();
    EXPECT_FALSE(RunDesigner([](TOpenTypeDesignerFrm& aForm) {
      aForm.btnApply->click();
      aForm.accept();
    }));
    // Two actions but one message: Apply reports that nothing changed, while OK without edits
    // closes silently.
    EXPECT_EQ(fMessages, std::vector<std::string>{"No changes have been found."});
    EXPECT_EQ(UndoCount(), 0);
    // The script makes a real edit and then discards it, so the call is expected to return false.
    // This shows that ignoring the tree's order does not also hide a changed flag.
    EXPECT_TRUE(RunDesigner([](TOpenTypeDesignerFrm& aForm) {
      aForm.Tree().SetActiveLookupInLookupsCategory(aForm.FeatureSet().Lookups()[0]);
      aForm.cbIgnoreLigatures->click();
      aForm.reject();  // asks; answered Yes
      EXPECT_FALSE(aForm.isVisible());
    }) == false);
    EXPECT_EQ(fConfirms.size(), 1u);
    // The next font begins by expecting no confirmations at all.
    fConfirms.clear();
  }
}

TEST_F(OpenTypeDesigner, OKAfterAnEditIsOneStepThatUndoesAlsoAcrossAProjectSave) {
  // A snapshot taken before any designer has run; the undo below is measured against it, in memory
  // and in the reloaded project.
  std::unique_ptr<TOpenTypeFeatureSet> original = Copy();
  // OK without edits adds nothing.
  EXPECT_FALSE(RunDesigner([](TOpenTypeDesignerFrm& aForm) { aForm.accept(); }));
  EXPECT_EQ(UndoCount(), 0);
  const uint16_t before = FirstOfKind(FontSet(), TLookupKind::lkPairAdjustment)->Flags();
  uint16_t flags = 0;
  EXPECT_TRUE(RunDesigner([&](TOpenTypeDesignerFrm& aForm) {
    TAbstractFeatureSetLookup* pairs = FirstOfKind(aForm.FeatureSet(), TLookupKind::lkPairAdjustment);
    aForm.Tree().SetActiveLookupInLookupsCategory(pairs);
    aForm.cbIgnoreMarks->click();
    // Kept by value, because the lookup belongs to the designer's copy and must not be reached
    // through its pointer after the call.
    flags = pairs->Flags();
    aForm.accept();
  }));
  // The exclusive or leaves just the bits that differ, so the check holds only if the click
  // changed this one bit and nothing else in the word.
  EXPECT_EQ(flags ^ before, cLookupFlagIgnoreMarks);
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "OpenType Designer Changes");
  EXPECT_FALSE(FontSet().EqualContent(*original));
  EXPECT_EQ(FirstOfKind(FontSet(), TLookupKind::lkPairAdjustment)->Flags(), flags);

  // The edited set is what the project keeps.
  const std::string project = fHome.fPath + "/edited.vfp";
  fManager->Project().SetFileName(project);
  ASSERT_TRUE(fManager->SaveFontToProject(false));
  {
    // The scope ends this second manager before the project file is written again below.
    TTrueTypeFontManager reloaded;
    TActionStatus status;
    reloaded.LoadFontFromFileEx(project, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    EXPECT_TRUE(reloaded.FontContainer().GetFeatureSet().EqualContent(FontSet()));
  }
  // The step has to survive the save: undo brings back the original set, and saving again replaces
  // the edited set in the same file.
  fManager->PerformUndo();
  EXPECT_TRUE(FontSet().EqualContent(*original));
  ASSERT_TRUE(fManager->SaveFontToProject(false));
  TTrueTypeFontManager reloaded;
  TActionStatus status;
  reloaded.LoadFontFromFileEx(project, status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  EXPECT_TRUE(reloaded.FontContainer().GetFeatureSet().EqualContent(*original));
}

TEST_F(OpenTypeDesigner, CancelAndCloseAskWhileEditsAreUnapplied) {
  // closedAfterNo starts as true, the value the check below rejects, so a script that did not run
  // cannot pass.
  bool closedAfterNo = true, closedAfterApply = true;
  EXPECT_FALSE(RunDesigner([&](TOpenTypeDesignerFrm& aForm) {
    TAbstractFeatureSetLookup* pairs = FirstOfKind(aForm.FeatureSet(), TLookupKind::lkPairAdjustment);
    aForm.Tree().SetActiveLookupInLookupsCategory(pairs);
    aForm.cbRightToLeft->click();
    // From here confirmations are answered No, so Cancel must ask once and leave the window open
    // with the edit intact.
    fConfirmYes = false;
    aForm.btnCancel->click();
    closedAfterNo = !aForm.isVisible();
    EXPECT_EQ(fConfirms.size(), 1u);
    // Apply hands the copy over and says so; closing then asks nothing.
    aForm.btnApply->click();
    // The first Apply records one step. The second finds copy and font equal, so the count stays
    // at 1 and the other message appears.
    EXPECT_EQ(UndoCount(), 1);
    aForm.btnApply->click();
    EXPECT_EQ(UndoCount(), 1);
    // Goes through the window's close rather than the Cancel button, so both ways out are covered.
    aForm.close();
    closedAfterApply = !aForm.isVisible();
  }));
  EXPECT_FALSE(closedAfterNo);
  EXPECT_TRUE(closedAfterApply);
  EXPECT_EQ(fMessages, (std::vector<std::string>{"The changes have been applied.", "No changes have been found."}));
  // Still one, from the Cancel answered No: the close after Apply added none. Asserted, because
  // the next line reads the first entry.
  ASSERT_EQ(fConfirms.size(), 1u);
  EXPECT_EQ(fConfirms[0], "Confirm close: Are you sure you want to close this dialog without saving changes?");

  // Yes with "Don't show this warning again" ticked closes and stops asking.
  fConfirms.clear();
  fConfirmYes = true;
  fTickDontShowAgain = true;
  EXPECT_FALSE(RunDesigner([](TOpenTypeDesignerFrm& aForm) {
    aForm.Tree().SetActiveLookupInLookupsCategory(FirstOfKind(aForm.FeatureSet(), TLookupKind::lkPairAdjustment));
    aForm.cbIgnoreBase->click();
    aForm.reject();
  }));
  EXPECT_EQ(fConfirms.size(), 1u);
  // The tick reached the setting itself, so it also holds for designers opened later.
  EXPECT_FALSE(AppSettings().WarnBeforeCloseOpenTypeDesigner);
  EXPECT_FALSE(RunDesigner([](TOpenTypeDesignerFrm& aForm) {
    aForm.Tree().SetActiveLookupInLookupsCategory(FirstOfKind(aForm.FeatureSet(), TLookupKind::lkPairAdjustment));
    aForm.cbIgnoreBase->click();
    aForm.reject();
  }));
  // The third run had an unapplied edit too, yet the count stays at 1 because the warning is now
  // off.
  EXPECT_EQ(fConfirms.size(), 1u);
  // The one step is the earlier Apply; both edits made since were thrown away.
  EXPECT_EQ(UndoCount(), 1);
}

// The fault mended: a box wrote the flag word as the four boxes alone.
TEST_F(OpenTypeDesigner, FlagBoxesKeepMarkAttachmentTypeAndFilteringSet) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  TAbstractFeatureSetLookup* marks = FirstOfKind(*copy, TLookupKind::lkMarkToBase);
  ASSERT_NE(marks, nullptr);
  TGlyphClass* filter = copy->GlyphClasses().ForceByName("filter");
  // The high byte 0x03 is the mark attachment type, and 0x02 is the bit for ignoring base glyphs.
  marks->SetFlags(0x0302);
  // Setting a class also sets the filtering bit 0x0010, so 0x0302 becomes 0x0312 without a
  // separate call.
  marks->SetFilterClass(filter);
  ASSERT_EQ(marks->Flags(), 0x0312);
  auto form = Open(*copy);
  form->Tree().SetActiveLookupInLookupsCategory(marks);
  EXPECT_TRUE(form->cbIgnoreBase->isChecked());
  EXPECT_EQ(form->cbMarkFilter->currentData().value<void*>(), filter);
  // An entry without a class, such as "None", carries a null pointer and is skipped. Classes whose
  // source is a single glyph must not be offered as filters.
  for (int i = 0; i < form->cbMarkFilter->count(); ++i) {
    if (auto* c = static_cast<TGlyphClass*>(form->cbMarkFilter->itemData(i).value<void*>())) {
      EXPECT_NE(c->fSource, TGlyphClassSource::gcsSingle) << c->GetDisplayName();
    }
  }
  // Adds 0x0008: 0x0312 becomes 0x031A, with the type in the high byte and the filtering bit kept.
  form->cbIgnoreMarks->click();
  EXPECT_EQ(marks->Flags(), 0x031A);
  EXPECT_EQ(marks->FilterClass(), filter);
  // Takes 0x0002 away: 0x031A becomes 0x0318.
  form->cbIgnoreBase->click();
  EXPECT_EQ(marks->Flags(), 0x0318);
  // "None" takes the class and its bit away, the rest stays.
  form->cbMarkFilter->setCurrentIndex(0);
  // Setting the index from code does not send the signal that a user's choice sends, so the flags
  // are applied by hand. 0x0318 loses 0x0010 and becomes 0x0308.
  form->ApplyLookupFlags();
  EXPECT_EQ(marks->FilterClass(), nullptr);
  EXPECT_EQ(marks->Flags(), 0x0308);
  // Right to left swaps the pair page's glyph labels.
  form->Tree().SetActiveLookupInLookupsCategory(FirstOfKind(*copy, TLookupKind::lkPairAdjustment));
  auto& pair = static_cast<TDesignerPairPage&>(form->Page(TOpenTypeDesignerFrm::tsPair));
  EXPECT_EQ(pair.lblFirstGlyph->text(), "&First:");
  // One click swaps the labels only because the lookup starts without the right-to-left bit, which
  // the check before it confirms.
  form->cbRightToLeft->click();
  EXPECT_EQ(pair.lblFirstGlyph->text(), "&Second:");
  EXPECT_EQ(pair.lblSecondGlyph->text(), "&First:");
}

TEST_F(OpenTypeDesigner, LookupsWithoutSubtablesAndUnknownKindsShowNoEditor) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  // No subtable is added to this one, unlike the two below, so it tests the missing subtable while
  // its kind does have an editor page.
  TAbstractFeatureSetLookup* empty = copy->AddLookup(TLookupKind::lkPairAdjustment);
  empty->fName = "no subtables";
  // Added straight to the list, which takes ownership; the returned pointer stays usable as long
  // as the copy lives.
  TAbstractFeatureSetLookup* unknown = copy->fLookups.Add(std::make_unique<TGSUBUnknownLookup>(copy.get()));
  unknown->fName = "unknown kind";
  unknown->AddSubTable();
  TAbstractFeatureSetLookup* extension = copy->fLookups.Add(std::make_unique<TGSUBExtensionLookup>(copy.get()));
  extension->fName = "extension";
  extension->AddSubTable();
  // Without these kinds, the checks on page 0 further down would say nothing about unknown and
  // extension lookups.
  ASSERT_EQ(unknown->GetLookupKind(), TLookupKind::lkUnknown);
  ASSERT_EQ(extension->GetLookupKind(), TLookupKind::lkExtension);
  copy->UpdateReferenceCounters();
  auto form = Open(*copy);
  form->Tree().SetActiveLookupInLookupsCategory(empty);
  // The lookup is active even though there is nothing to edit; what goes is the subtable choice
  // and the controls that need one.
  EXPECT_EQ(form->ActiveLookup(), empty);
  EXPECT_EQ(form->pcEditor->currentIndex(), 0);
  EXPECT_EQ(form->cmbSubTable->count(), 0);
  EXPECT_EQ(form->cmbSubTable->currentIndex(), -1);
  EXPECT_FALSE(form->cmbSubTable->isEnabled());
  EXPECT_FALSE(form->btnClearSubtable->isEnabled());
  EXPECT_FALSE(form->acCodeEditor->isEnabled());
  EXPECT_FALSE(form->cbIgnoreMarks->isEnabled());
  EXPECT_EQ(form->lblSubtables->text(), "0 subtables");
  // Every editor page's data must move to the new lookup, not just the page in front. A page
  // keeping its former subtable would go on pointing into another lookup.
  for (int page = TOpenTypeDesignerFrm::tsSingle; page <= TOpenTypeDesignerFrm::tsRevChainContext; ++page) {
    EXPECT_EQ(form->Data(page).Lookup(), empty);
    EXPECT_EQ(form->Data(page).LookupSub(), nullptr);
  }
  // Here a subtable exists, so clearing it is possible even though no editor can show it.
  for (TAbstractFeatureSetLookup* lookup : {unknown, extension}) {
    form->Tree().SetActiveLookupInLookupsCategory(lookup);
    EXPECT_EQ(form->ActiveLookup(), lookup);
    EXPECT_EQ(form->pcEditor->currentIndex(), 0);
    EXPECT_EQ(form->lblSubtables->text(), "1 subtables");
    EXPECT_TRUE(form->btnClearSubtable->isEnabled());
  }
  // Parameter features have their own pages, others the visual designer.
  const std::pair<const char*, int> features[] = {
      {"size", TOpenTypeDesignerFrm::tsFPSZ}, {"ss21", TOpenTypeDesignerFrm::tsFPSS},
      {"cv03", TOpenTypeDesignerFrm::tsFPCV}, {"cv00", TOpenTypeDesignerFrm::tsDesign},
      {"liga", TOpenTypeDesignerFrm::tsDesign}};
  for (const auto& [tag, page] : features) {
    TOpenTypeFeature feature(copy.get(), OTTag(tag));
    // The handler is called directly, so the features need not be part of the set. ss21 still gets
    // the stylistic set page, whereas cv00 lies below the first character variant and gets the
    // visual designer.
    form->FeatureChanged(nullptr, &feature);
    EXPECT_EQ(form->pcMain->currentIndex(), page) << tag;
    if (page == TOpenTypeDesignerFrm::tsFPCV) {
      // The parameters are stored from index 0, so cv03 is found at 3 - 1 = 2.
      EXPECT_EQ(form->ActiveCharacterVariant(), &copy->FeatureParams().fOTLFFeatureParamCharacterVariants.Items(2));
    }
  }
}

TEST_F(OpenTypeDesigner, OneRefreshPerBracketAndSilentPaintersWhileLookupsChange) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  auto form = Open(*copy);
  TAbstractFeatureSetLookup* pairs = FirstOfKind(*copy, TLookupKind::lkPairAdjustment);
  form->Tree().SetActiveLookupInLookupsCategory(pairs);
  // The counters run from the form's creation on, so the checks compare differences and not
  // absolute values.
  int refreshes = form->RefreshCount();
  form->BeginUpdate();
  form->BeginUpdate();
  form->Data(TOpenTypeDesignerFrm::tsPair).ForceRepaint();
  // Closes only the inner bracket. The repaint asked for inside it must wait, as must the one
  // asked for in the next line.
  form->EndUpdate(false);
  form->ForceRepaintAll(true);
  EXPECT_EQ(form->RefreshCount(), refreshes);
  const int previews = form->PreviewRebuildCount();
  // The outermost end does the work once. It passes false, but the true given to ForceRepaintAll
  // inside the bracket is remembered, so the preview is rebuilt as well.
  form->EndUpdate(false);
  EXPECT_EQ(form->RefreshCount(), refreshes + 1);
  EXPECT_EQ(form->PreviewRebuildCount(), previews + 1);  // an inner change counts for the bracket
  // The refresh has to clear the page's mark, or the next bracket would find old changes pending.
  EXPECT_FALSE(form->Data(TOpenTypeDesignerFrm::tsPair).HasChanges());
  // Selecting another lookup through the tree is one refresh, however many
  // brackets open inside.
  refreshes = form->RefreshCount();
  form->Tree().SetActiveLookupInLookupsCategory(FirstOfKind(*copy, TLookupKind::lkMarkToBase));
  EXPECT_EQ(form->RefreshCount(), refreshes + 1);
  form->Tree().SetActiveLookupInLookupsCategory(pairs);

  // While a lookup change is open the lists are answered nothing.
  auto& page = static_cast<TDesignerPairPage&>(form->Page(TOpenTypeDesignerFrm::tsPair));
  ASSERT_GT(page.lbKerningPairs->Count(), 0);
  // Shows that the painter does answer normally, so that the empty answer below can only come from
  // the open change.
  EXPECT_FALSE(form->PairPainter().ItemHint(0).empty());
  refreshes = form->RefreshCount();
  form->BeginLookupChange();
  form->BeginUpdate();
  // A complete update bracket inside a lookup change, even one reporting a change, must not
  // refresh: the painters could then read a lookup that is half replaced.
  form->EndUpdate(true);
  EXPECT_TRUE(form->PairPainter().ItemHint(0).empty());
  EXPECT_EQ(form->RefreshCount(), refreshes);
  // The refresh held back above is made up for here, once, and the painters answer again.
  form->EndLookupChange();
  EXPECT_EQ(form->RefreshCount(), refreshes + 1);
  EXPECT_FALSE(form->PairPainter().ItemHint(0).empty());
}

TEST_F(OpenTypeDesigner, ZoomBoxReadsPercentagesAndKeepsItsLimits) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  auto form = Open(*copy);
  // Stands in for a user who types into the box and confirms, without depending on keyboard focus.
  const auto type = [&](const char* aText) {
    form->edZoomFactor->setEditText(aText);
    form->ZoomTextEntered();
  };
  // A bare number is read as a percentage: 250 / 100 = 2.5, and the box is rewritten in its own
  // format.
  type("250");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 2.5);
  EXPECT_EQ(form->edZoomFactor->currentText(), "250.00%");
  // Moves the factor away from 2.5, so that the next check cannot pass on the earlier value.
  form->SetZoomFactor(1);
  type(" 250% ");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 2.5);
  // Text that is no number leaves the factor alone and puts the former text back in the box.
  type("abc");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 2.5);
  EXPECT_EQ(form->edZoomFactor->currentText(), "250.00%");
  // A negative number is refused outright, not raised to the lower limit.
  type("-40");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 2.5);
  // 0.05% is 0.0005, below the lower limit, so the factor becomes 0.001.
  type("0.05");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 0.001);
  // 5000% is 50, above the upper limit, so the factor becomes 10 and the box says 1000%.
  type("5000");
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 10);
  EXPECT_EQ(form->edZoomFactor->currentText(), "1000%");
  form->edZoomFactor->activated(4);  // "25%"
  EXPECT_DOUBLE_EQ(form->ZoomFactor(), 0.25);
  // Decimals depend on the size: 9.99 is shown as 999%, while 2.5 above keeps two places as
  // 250.00%.
  EXPECT_EQ(ZoomFactorText(9.99), "999%");
  EXPECT_EQ(ZoomFactorText(0.5), "50.00%");
  double value = 0;
  EXPECT_FALSE(ZoomFactorFromText("", value));
  // The parser accepts 0 and returns it unchanged, so the lower limit is not its business. An
  // empty text is the case it refuses.
  EXPECT_TRUE(ZoomFactorFromText("0", value));
  EXPECT_EQ(value, 0);
}

TEST_F(OpenTypeDesigner, ThePlaceIsKeptAndAPlaceOffEveryScreenIsNotUsed) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  // Offset from the screen's own usable area, so the place is valid wherever that area begins.
  const QRect placed(area.left() + 40, area.top() + 30, 1000, 700);
  {
    // The place is written by the time this scope has destroyed the form; the stored value is read
    // right after it.
    auto form = Open(*copy);
    form->setGeometry(placed);
  }
  std::string stored;
  ASSERT_TRUE(ReadUserRegistryString(std::string(kPositionKeyBase) + "OTLD", "Position", stored));
  {
    auto form = Open(*copy);
    EXPECT_EQ(form->geometry(), placed);
  }
  // The last four numbers are left, top, width and height: the usual size at a position no screen
  // covers.
  ASSERT_TRUE(WriteUserRegistryString(std::string(kPositionKeyBase) + "OTLD", "Position",
                                      "1,0,-30000,-30000,1000,700"));
  auto form = Open(*copy);
  // Only the centre is checked, since the test does not settle where the form goes instead, just
  // that it can be seen.
  EXPECT_TRUE(area.contains(form->geometry().center())) << form->geometry().x() << "," << form->geometry().y();
}

TEST_F(OpenTypeDesigner, OnlyFeatureCodeFilesAreTakenFromADrop) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  auto form = Open(*copy);
  // Neither dropped file is created on disk, so the decision rests on the name alone.
  form->DropFile(fHome.fPath + "/DejaVuSans.ttf");
  EXPECT_TRUE(form->FileToBeOpened().empty());
  EXPECT_FALSE(form->tmrOpenFiles->isActive());
  // The upper-case ending shows that the comparison ignores case.
  for (const char* name : {"features.fea", "layout.OTLFD", "project.vtp"})
    EXPECT_TRUE(TOpenTypeDesignerFrm::IsFeatureCodeFile(name)) << name;
  // A bare "fea" has no dot and so no extension; the empty name must be refused as well.
  for (const char* name : {"font.ttf", "fea", "notes.txt", ""})
    EXPECT_FALSE(TOpenTypeDesignerFrm::IsFeatureCodeFile(name)) << name;
  form->DropFile(fHome.fPath + "/features.fea");
  EXPECT_EQ(form->FileToBeOpened(), fHome.fPath + "/features.fea");
  // A drop only notes the name and starts the timer; the file is not opened within the drop
  // itself.
  EXPECT_TRUE(form->tmrOpenFiles->isActive());
}

TEST_F(OpenTypeDesigner, VariableFontsShowTheirMastersAndTheSlidersMoveTheLayer) {
  TActionStatus status;
  // Replaces the font loaded by SetUp. This has to come before Copy, which takes its set from the
  // current manager.
  fManager = std::make_unique<TTrueTypeFontManager>();
  fManager->LoadFontFromFileEx(test::SystemFont("truetype/inter-vf/Inter.var.ttf"), status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  auto form = Open(*copy);
  EXPECT_TRUE(form->pnlVariations->isVisible());
  TFontMasters& masters = fManager->FontContainer().FontMasters();
  // Index 1 is used throughout the rest, so there must be a second master.
  ASSERT_GT(masters.Count(), 1);
  EXPECT_EQ(form->vstMasters->topLevelItemCount(), masters.Count());
  form->Tree().SetActiveLookupInLookupsCategory(FirstOfKind(*copy, TLookupKind::lkPairAdjustment));
  Grab(*form, "designer_inter_variable");
  form->vstMasters->setCurrentItem(form->vstMasters->topLevelItem(1));
  // Picking a row must reach the shared layer instance, the page's data and the painter alike, or
  // the lists would show one master's values while edits went to another.
  EXPECT_EQ(form->LayerInstance().Layer(), &masters[1]);
  EXPECT_EQ(form->Data(TOpenTypeDesignerFrm::tsPair).Layer(), &masters[1]);
  EXPECT_EQ(form->PairPainter().Layer(), &masters[1]);
  // The selected pair gets values of its own for master 1, and loses them.
  auto& pairs = static_cast<TActiveGPOSPairData&>(form->Data(TOpenTypeDesignerFrm::tsPair));
  ASSERT_NE(pairs.fPair, nullptr);
  // Clears values the font may already have for this master, so that adding starts from nothing.
  // This goes round the form, so the repaint below is needed before the rows are read.
  pairs.fPair->fLayersFirst->DeleteMaster(&masters[1]);
  pairs.fPair->fLayersSecond->DeleteMaster(&masters[1]);
  form->ForceRepaintAll(false);
  EXPECT_EQ(form->vstMasters->topLevelItem(1)->text(0), "");
  // One action serves both glyphs of the pair, which is why two columns are expected to show the
  // mark.
  form->acLayerAdd->trigger();
  EXPECT_NE(pairs.fPair->fLayersFirst->FindByLayer(&masters[1]), nullptr);
  EXPECT_EQ(form->vstMasters->topLevelItem(1)->text(0), "V");
  EXPECT_EQ(form->vstMasters->topLevelItem(1)->text(1), "V");
  form->acLayerDelete->trigger();
  EXPECT_EQ(pairs.fPair->fLayersFirst->FindByLayer(&masters[1]), nullptr);
  EXPECT_EQ(form->vstMasters->topLevelItem(1)->text(0), "");
  // Delete refuses the default master.
  for (int i = 0; i < masters.Count(); ++i)
    if (&masters[i] == masters.DefaultMaster()) form->vstMasters->setCurrentItem(form->vstMasters->topLevelItem(i));
  // Taken with the default master selected; the refused delete must leave both this count and the
  // selection as they were.
  const int defaultLayers = pairs.fPair->fLayersFirst->Count();
  form->acLayerDelete->trigger();
  EXPECT_EQ(form->LayerInstance().Layer(), masters.DefaultMaster());
  EXPECT_EQ(pairs.fPair->fLayersFirst->Count(), defaultLayers);
}

TEST_F(OpenTypeDesigner, TheProofingButtonShowsAndHidesTheProofingWindow) {
  std::unique_ptr<TOpenTypeFeatureSet> copy = Copy();
  auto form = Open(*copy);
  // The proofing form exists before it is first shown, and the reference stays usable while the
  // designer lives, even after it has closed.
  TOpenTypeDesignerProofingForm& proofing = form->ProofingForm();
  EXPECT_FALSE(proofing.isVisible());
  EXPECT_EQ(proofing.windowTitle().toStdString(),
            "OpenType Layout Feature Proofing - " + fManager->Project().Name());
  form->FeaturesFrame1->acProofing->trigger();
  EXPECT_TRUE(proofing.isVisible());
  EXPECT_TRUE(fMessages.empty());
  // The same action toggles, so the second trigger hides what the first one showed.
  form->FeaturesFrame1->acProofing->trigger();
  EXPECT_FALSE(proofing.isVisible());
  // Closing the designer takes the window with it.
  form->FeaturesFrame1->acProofing->trigger();
  // No edit was made, so OK closes the designer without recording anything; what matters is that
  // the separate window is hidden too.
  form->accept();
  EXPECT_FALSE(proofing.isVisible());
}


// The fault mended: the designer took a code editor's set by its lists
// alone, so the table values its compilation staged never reached the font.
TEST_F(OpenTypeDesigner, TableValuesCompiledInTheCodeEditorReachTheFontWithOK) {
  AppSettings().OpenTypeCompilerType = 1;
  TFontContainer& font = fManager->FontContainer();
  const std::string vendor = font.GlobalMetrics().fVendID.ToString();
  // If the font already had this vendor, the later checks would pass without any value being
  // carried over.
  ASSERT_NE(vendor, "VFGE");
  // Two glyphs of one name: the designer works with unique names, which the
  // font must not keep, also after undo and redo.
  font.Items(2)->SetName(font.Items(1)->Name());
  const std::string sharedName = font.Items(1)->Name();
  std::vector<std::string> output;
  EXPECT_TRUE(RunDesigner([&](TOpenTypeDesignerFrm& aForm) {
    // Built on the designer's copy, not on the font's set, so the compilation stays within what OK
    // or Cancel decides about.
    TCodeEditorForm editor(&aForm, aForm.FeatureSet(), *fManager);
    editor.Initialize();
    editor.mmoSource->append("\ntable OS/2 { Vendor \"VFGE\"; winAscent 2100; } OS/2;\n"
                             "table hhea { Ascender 1999; } hhea;\n");
    const bool compiled = editor.RunJob(false);
    // Collected so that a failed check prints what the compiler said; the list goes away with the
    // editor.
    for (int i = 0; i < editor.lbOutput->count(); ++i) output.push_back(editor.lbOutput->item(i)->text().toStdString());
    // Ownership moves to the script, and the result may be null. It is passed on only when the job
    // also succeeded.
    std::unique_ptr<TOpenTypeFeatureSet> set = editor.TakeFeatureSetOutput();
    if (compiled && set) aForm.TakeCodeEditorSet(*set, false);
    // The font waits for the designer's OK.
    EXPECT_EQ(font.GlobalMetrics().fVendID.ToString(), vendor);
    // The staged table values must count as an edit, or OK would close without handing them over.
    EXPECT_TRUE(aForm.HasEdits());
    aForm.accept();
  })) << testing::PrintToString(output);
  EXPECT_EQ(font.GlobalMetrics().fVendID.ToString(), "VFGE");
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "OpenType Designer Changes");
  // The unique names used while designing must not have come along with the feature set.
  EXPECT_EQ(font.Items(2)->Name(), sharedName);

  // The export carries the values.
  const std::string exported = fHome.fPath + "/tables.ttf";
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;
  TOpenTypeExporter(font, options, font.FontMasters().DefaultMaster()).ExportToFile(exported);
  // The exported file is read back with a separate tool, so the check does not depend on the
  // program's own reader. The exit code is asserted first, since a failed dump has no text worth
  // searching.
  const test::TProcessResult os2 = test::TtxTableDump(exported, "OS/2");
  ASSERT_EQ(os2.ExitCode, 0) << os2.Errors;
  EXPECT_NE(os2.Output.find("<achVendID value=\"VFGE\"/>"), std::string::npos) << os2.Output;
  EXPECT_NE(os2.Output.find("<usWinAscent value=\"2100\"/>"), std::string::npos) << os2.Output;
  const test::TProcessResult hhea = test::TtxTableDump(exported, "hhea");
  ASSERT_EQ(hhea.ExitCode, 0) << hhea.Errors;
  EXPECT_NE(hhea.Output.find("<ascent value=\"1999\"/>"), std::string::npos) << hhea.Output;

  // The second pass shows that a redone step can be undone again: a step that gave its stored
  // values away on first use would pass once and fail here. Names are checked in both directions,
  // because either could bring the unique ones back.
  for (int pass = 0; pass < 2; ++pass) {
    fManager->PerformUndo();
    EXPECT_EQ(font.GlobalMetrics().fVendID.ToString(), vendor);
    EXPECT_EQ(font.Items(2)->Name(), sharedName);
    fManager->PerformRedo();
    EXPECT_EQ(font.GlobalMetrics().fVendID.ToString(), "VFGE");
    EXPECT_EQ(font.Items(2)->Name(), sharedName);
  }
}

}  // namespace
}  // namespace vf
