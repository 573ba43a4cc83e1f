// The reverse chaining page on Linux Libertine with a reverse chaining
// lookup made for it (backtrack a, lookahead b, the single substitution
// x -> y): its three lists and their actions, the lookup picker that offers
// only single substitutions not yet referenced, the preview text, the shared
// context menu, and the rule in the exported font (ttx and HarfBuzz).
#include <QMenu>
#include <QTest>

#include "fontdata/opentypetags.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "ui/designer/activereversedata.h"
#include "ui/designer/designercontextmenu.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/designerreversepage.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

class ReversePageTest : public test::DesignerTest {
protected:
  // Libertine with the lookups of the test in its feature set, the designer
  // showing the reverse chaining lookup.
  void OpenReverse(TDesignerShellHooks aHooks = {}) {
    Load(test::cLibertine);
    TOpenTypeFeatureSet& set = Font().GetFeatureSet();
    auto single = [&](const char* aName, const char* aFrom, const char* aTo) {
      std::unique_ptr<TAbstractFeatureSetLookup> lookup = set.CreateLookup(TLookupKind::lkSingleSubstitution);
      lookup->fName = aName;
      auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->AddSubTable());
      TGSUBSimpleItem* item = sub->AddItem();
      item->fInput->Add(Single(set, aFrom));
      item->fOutput->Add(Single(set, aTo));
      return set.Lookups().Add(std::move(lookup));
    };
    TAbstractFeatureSetLookup* x = single("rev_x", "x", "y");
    single("rev_other", "o", "p");
    std::unique_ptr<TAbstractFeatureSetLookup> chain = set.CreateLookup(TLookupKind::lkReverseChainingContext);
    chain->fName = "rev_chain";
    auto* sub = static_cast<TGSUBRevChainingContextLookupSub*>(chain->AddSubTable());
    sub->fRule->fBackTrack.Add(Single(set, "a"));
    sub->fRule->fLookAhead.Add(Single(set, "b"));
    sub->fRule->fSubstTables.Add(x, 0);
    TAbstractFeatureSetLookup* added = set.Lookups().Add(std::move(chain));
    set.AddLookupToFeature(OTTag("latn"), OTTag("rclt"), added, false);
    set.UpdateReferenceCounters();
    Open(std::move(aHooks));
    fForm->Tree().SetActiveLookupInLookupsCategory(fForm->FeatureSet().Lookups().FindByName("rev_chain"));
    QApplication::processEvents();
    ASSERT_EQ(fForm->pcEditor->currentIndex(), TOpenTypeDesignerFrm::tsRevChainContext);
  }
  TGlyphClass* Single(TOpenTypeFeatureSet& aSet, const char* aGlyph) {
    TGlyphClass* group = nullptr;
    EXPECT_TRUE(aSet.GlyphClasses().ForceByGlyphName(aGlyph, group)) << aGlyph;
    return group;
  }
  TActiveGSUBReverseData& Data() {
    return static_cast<TActiveGSUBReverseData&>(fForm->Data(TOpenTypeDesignerFrm::tsRevChainContext));
  }
  TDesignerReversePage& Page() { return *fForm->findChild<TDesignerReversePage*>("tsRevChainContext"); }
  static std::vector<std::string> Names(const TGlyphListBox& aList) {
    std::vector<std::string> names;
    for (void* object : aList.Objects()) names.push_back(static_cast<TGlyphClass*>(object)->GetDisplayName());
    return names;
  }
  static std::vector<std::string> Rows(const QListWidget& aList) {
    std::vector<std::string> rows;
    for (int i = 0; i < aList.count(); ++i) rows.push_back(aList.item(i)->text().toStdString());
    return rows;
  }
  static std::vector<std::string> MenuEntries(TDesignerContextMenu& aMenu, QWidget* aList) {
    emit aList->customContextMenuRequested(QPoint(4, 4));
    std::vector<std::string> entries;
    for (QAction* action : aMenu.pmContext->actions()) entries.push_back(action->text().toStdString());
    aMenu.pmContext->hide();
    return entries;
  }
};

TEST_F(ReversePageTest, ListsPreviewAndTheirActions) {
  OpenReverse();
  TDesignerReversePage& page = Page();
  TActiveGSUBReverseData& data = Data();
  EXPECT_EQ(Names(*page.lbRevChainedBackTrack), std::vector<std::string>{"a"});
  EXPECT_EQ(Names(*page.lbRevChainedLookahead), std::vector<std::string>{"b"});
  EXPECT_EQ(Rows(*page.lbRevChainSubst), std::vector<std::string>{"rev_x"});
  EXPECT_EQ(page.lbRevChainedBackTrack->ItemIndex(), 0);
  EXPECT_EQ(page.lbRevChainSubst->currentRow(), 0);
  EXPECT_EQ(data.SelectionToPreviewText(), "/a/x/b");
  EXPECT_TRUE(page.acRevBackTrackDelete->isEnabled());
  EXPECT_FALSE(page.acRevBackTrackMoveUp->isEnabled());

  // A second backtrack class goes next to the input: shown last, selected.
  TGlyphClass* c = Single(fForm->FeatureSet(), "c");
  fForm->BeginUpdate();
  data.AddBackTrack(c);
  fForm->EndUpdate(true);
  EXPECT_EQ(Names(*page.lbRevChainedBackTrack), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(page.lbRevChainedBackTrack->ItemIndex(), 1);
  EXPECT_EQ(data.SelectionToPreviewText(), "/a/c/x/b");
  // Move Up on the entry shown last moves it towards the start.
  page.acRevBackTrackMoveUp->trigger();
  EXPECT_EQ(Names(*page.lbRevChainedBackTrack), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(page.lbRevChainedBackTrack->ItemIndex(), 0);
  EXPECT_EQ(data.fSelectedBackTrack, 1);
  EXPECT_FALSE(page.acRevBackTrackMoveUp->isEnabled());
  EXPECT_TRUE(page.acRevBackTrackMoveDown->isEnabled());
  Grab(*fForm, "designer_reverse_page");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_reverse_page_dark");
  fForm->setPalette(QPalette());
  // A click below the last row leaves no row selected and nothing to do.
  const QRect last = page.lbRevChainedBackTrack->ItemRect(1);
  QTest::mouseClick(page.lbRevChainedBackTrack->viewport(), Qt::LeftButton, {}, last.bottomLeft() + QPoint(4, 20));
  EXPECT_EQ(page.lbRevChainedBackTrack->ItemIndex(), -1);
  EXPECT_EQ(data.SelectedBackTrackReversed(), -1);
  EXPECT_FALSE(page.acRevBackTrackDelete->isEnabled());
  EXPECT_FALSE(page.acRevBackTrackMoveDown->isEnabled());
  // Deleting the last lookahead entry leaves none selected.
  page.acRevLookAheadDelete->trigger();
  EXPECT_TRUE(Names(*page.lbRevChainedLookahead).empty());
  EXPECT_EQ(data.SelectedLookAhead(), -1);
  EXPECT_FALSE(page.acRevLookAheadDelete->isEnabled());
  EXPECT_TRUE(fForm->HasEdits());

  // The menu: the reference list's six entries, none on the class lists.
  EXPECT_EQ(MenuEntries(*page.fContextMenu, page.lbRevChainSubst),
            (std::vector<std::string>{"Go to", "Open in Code Editor", "Add...", "Delete", "Move Up", "Move Down"}));
  EXPECT_TRUE(MenuEntries(*page.fContextMenu, page.lbRevChainedBackTrack).empty());
  EXPECT_TRUE(MenuEntries(*page.fContextMenu, page.lbRevChainedLookahead).empty());
  // "Go to" shows the referenced lookup.
  page.acRevSubstSelect->trigger();
  QApplication::processEvents();
  EXPECT_EQ(fForm->ActiveLookup(), fForm->FeatureSet().Lookups().FindByName("rev_x"));
  EXPECT_EQ(fForm->pcEditor->currentIndex(), TOpenTypeDesignerFrm::tsSimple);
}

TEST_F(ReversePageTest, ThePickerOffersUnreferencedSingleSubstitutionsAndTheExportHoldsTheRule) {
  std::vector<std::string> offered;
  TDesignerShellHooks hooks;
  hooks.fExecDialog = [&offered](QDialog& aDialog) {
    auto* picker = qobject_cast<TSelectLookupTableForm*>(&aDialog);
    if (!picker) return static_cast<int>(QDialog::Rejected);
    for (int i = 0; i < picker->lbLookupTables->count(); ++i) {
      QListWidgetItem* item = picker->lbLookupTables->item(i);
      offered.push_back(item->text().toStdString());
      // Two picked at once: the second and the first single substitution.
      if (i < 2) item->setSelected(true);
    }
    return static_cast<int>(QDialog::Accepted);
  };
  OpenReverse(hooks);
  TDesignerReversePage& page = Page();
  TOpenTypeFeatureSet& set = fForm->FeatureSet();
  page.acRevSubstAdd->trigger();
  QApplication::processEvents();
  // Every single substitution but the referenced one; nothing else.
  std::vector<std::string> expected;
  for (int i = 0; i < set.Lookups().Count(); ++i)
    if (set.Lookups()[i]->GetLookupKind() == TLookupKind::lkSingleSubstitution && set.Lookups()[i]->fName != "rev_x")
      expected.push_back(set.Lookups()[i]->DisplayName());
  EXPECT_EQ(offered, expected);
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(Rows(*page.lbRevChainSubst), (std::vector<std::string>{"rev_x", offered[0], offered[1]}));
  EXPECT_EQ(page.lbRevChainSubst->currentRow(), 2);
  // Back to the one reference, and the rule reaches the font.
  page.acRevSubstDelete->trigger();
  page.acRevSubstDelete->trigger();
  EXPECT_EQ(Rows(*page.lbRevChainSubst), std::vector<std::string>{"rev_x"});
  fForm->accept();
  const test::TScratch scratch("reverse-page-export");
  const std::string out = scratch.fPath + "/libertine.otf";
  ExportFont(out);
  const test::TProcessResult ttx = test::TtxTableDump(out, "GSUB");
  ASSERT_EQ(ttx.ExitCode, 0) << ttx.Errors;
  EXPECT_NE(ttx.Output.find("<ReverseChainSingleSubst"), std::string::npos);
  EXPECT_NE(ttx.Output.find("<Substitute index=\"0\" value=\"y\"/>"), std::string::npos);
  EXPECT_EQ(ShapedNames(out, "axb xb", "rclt"), (std::vector<std::string>{"a", "y", "b", "space", "x", "b"}));
}

}  // namespace
}  // namespace vf
