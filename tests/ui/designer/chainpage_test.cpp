// The chained context page on Scheherazade's contextual forms of the Arabic
// number signs: the backtrack shown and edited in reading order, the edited
// rule exported (fontTools' dump holds the backtrack nearest first, HarfBuzz
// applies the rule), the lookup references with the lookup picker and the
// sequence index, the include lists, two rules, and the context menu.
#include <QTest>

#include <algorithm>
#include <regex>
#include <sstream>

#include "foundation/inifile.h"
#include "project/vellumforgeproject.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "ui/designer/activechaineddata.h"
#include "ui/designer/designerchainpage.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

const char* const cScheherazade = "truetype/scheherazade/Scheherazade-Regular.ttf";

class ChainPageTest : public test::DesignerTest {
protected:
  // The designer on the subtable of the number-sign lookup whose rule has
  // four digits of backtrack.
  void OpenSigns() {
    Load(test::SystemFont(cScheherazade));
    TOpenTypeDesignerFrm& form = Open();
    for (int i = 0; i < form.FeatureSet().Lookups().Count() && !fSub; ++i) {
      TAbstractFeatureSetLookup* lookup = form.FeatureSet().Lookups()[i];
      if (lookup->GetLookupKind() != TLookupKind::lkChainingContext) continue;
      for (int s = 0; s < lookup->SubTables().Count(); ++s) {
        auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(lookup->SubTables()[s]);
        if (!sub || sub->fRules.Count() != 1) continue;
        TContextRule* rule = sub->fRules[0];
        if (rule->fBackTrack.Count() == 4 && rule->fInput.Count() == 1 &&
            rule->fInput[0]->ContainsGlyph(Glyph("uni0601"))) {
          fLookup = lookup;
          fSub = sub;
          break;
        }
      }
    }
    ASSERT_NE(fSub, nullptr);
    form.Tree().SetActiveLookupInLookupsCategory(fLookup);
    QApplication::processEvents();
    form.LookupSubChanged(fLookup, fSub);
    QApplication::processEvents();
    ASSERT_EQ(Data().SubTable(), fSub);
  }
  TActiveChainedContextData& Data() {
    return static_cast<TActiveChainedContextData&>(fForm->Data(TOpenTypeDesignerFrm::tsChainedContext));
  }
  TDesignerChainPage& Page() { return *fForm->findChild<TDesignerChainPage*>("tsChainedContext"); }
  TGlyphContainer* Glyph(const std::string& aName) {
    TGlyphContainer* glyph = nullptr;
    Font().GlyphByName(aName, glyph);
    return glyph;
  }
  TGlyphClass* ClassOf(const std::string& aGlyph) {
    return fForm->FeatureSet().GlyphClasses().ForceByGlyph(Glyph(aGlyph));
  }
  // The primary glyph names of a list's rows.
  static std::string Rows(const TGlyphListBox& aList) {
    std::string out;
    for (void* object : aList.Objects()) {
      TGlyphContainer* glyph = nullptr;
      static_cast<TGlyphClass*>(object)->TryGetPrimaryGlyph(glyph);
      out += (glyph ? glyph->Name() : "?") + " ";
    }
    return out;
  }
  // The page's picker answers with aClasses in turn.
  void PickInTurn(std::vector<TGlyphClass*> aClasses) {
    auto queue = std::make_shared<std::vector<TGlyphClass*>>(std::move(aClasses));
    Page().fPickClass = [queue](TGlyphClass*& aClass, bool) {
      if (queue->empty()) return false;
      aClass = queue->front();
      queue->erase(queue->begin());
      return true;
    };
  }
  TAbstractFeatureSetLookup* fLookup = nullptr;
  TAbstractContextBaseLookupSub* fSub = nullptr;
};

TEST_F(ChainPageTest, BacktrackInReadingOrderExportedNearestFirstAndShaped) {
  OpenSigns();
  TDesignerChainPage& page = Page();
  TActiveChainedContextData& data = Data();
  EXPECT_TRUE(page.isVisible());
  EXPECT_EQ(page.lblRules->text().toStdString(), "1 rules");
  EXPECT_EQ(page.lblChainTables->text().toStdString(), "Substitution Tables");
  ASSERT_EQ(page.lbChainBack->Count(), 4);
  // Stored nearest first, shown from the last stored entry; the first
  // stored (nearest) entry is selected, on the last row.
  EXPECT_EQ(page.lbChainBack->Object(0), fSub->fRules[0]->fBackTrack[3]);
  EXPECT_EQ(data.SelectedBackTrack(), 0);
  EXPECT_EQ(page.lbChainBack->ItemIndex(), 3);
  EXPECT_EQ(page.lbChainSubst->count(), 1);
  EXPECT_EQ(page.lbChainSubst->currentRow(), 0);
  EXPECT_TRUE(page.seSequenceIndex->isEnabled());
  Grab(*fForm, "designer_chain_page");

  // The backtrack emptied from the first row in reading order.
  for (int i = 0; i < 4; ++i) {
    page.lbChainBack->SetItemIndex(0);
    page.lbChainBack->Click();
    page.fActions[TDesignerChainPage::clBack].Delete->trigger();
  }
  EXPECT_EQ(page.lbChainBack->Count(), 0);
  EXPECT_EQ(data.SelectedBackTrack(), -1);
  EXPECT_FALSE(page.fActions[TDesignerChainPage::clBack].Delete->isEnabled());
  // "one", then "two": each joins next to the input and is selected.
  PickInTurn({ClassOf("one"), ClassOf("two")});
  page.AddClick(TDesignerChainPage::clBack);
  page.AddClick(TDesignerChainPage::clBack);
  EXPECT_EQ(Rows(*page.lbChainBack), "one two ");
  EXPECT_EQ(page.lbChainBack->ItemIndex(), 1);
  EXPECT_EQ(fSub->fRules[0]->fBackTrack[0], ClassOf("two"));
  EXPECT_FALSE(page.fActions[TDesignerChainPage::clBack].MoveDown->isEnabled());
  page.fActions[TDesignerChainPage::clBack].MoveUp->trigger();
  EXPECT_EQ(Rows(*page.lbChainBack), "two one ");
  EXPECT_EQ(page.lbChainBack->ItemIndex(), 0);
  page.fActions[TDesignerChainPage::clBack].MoveDown->trigger();
  EXPECT_EQ(Rows(*page.lbChainBack), "one two ");
  EXPECT_EQ(data.SelectionToPreviewText().rfind("/one/two/", 0), 0u) << data.SelectionToPreviewText();
  // A single-glyph class is no class to edit.
  EXPECT_FALSE(page.fActions[TDesignerChainPage::clBack].EditClass->isEnabled());
  EXPECT_TRUE(fForm->HasEdits());
  Grab(*fForm, "designer_chain_page_edited");
  fForm->setPalette(test::FeatureTreeDarkPalette());
  Grab(*fForm, "designer_chain_page_dark");

  // Into the font and out to a file.
  ASSERT_TRUE(fManager->ApplyChangesOpenTypeDesigner(*fCopy));
  test::TScratch scratch("chainexport");
  fManager->Project().ExportSettings().WriteString("options.ttf", "path", scratch.fPath);
  ASSERT_TRUE(fManager->ExportFontDesktop());
  const std::string ttf = fManager->LastExportedFiles().front();
  // The exported font's own names and glyph ids (the export writes
  // production names and its own glyph order).
  auto fontFacts = [](const std::string& aFont) {
    const test::TProcessResult facts = test::RunPython(
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "cmap = f.getBestCmap()\n"
        "print(cmap[0x31], cmap[0x32], f.getGlyphID('uni0601.2'), f.getGlyphID('uni0601.4'))\n",
        {aFont});
    EXPECT_EQ(facts.ExitCode, 0) << facts.Errors;
    std::istringstream in(facts.Output);
    std::vector<std::string> values(4);
    for (std::string& v : values) in >> v;
    return values;
  };
  const std::vector<std::string> exported = fontFacts(ttf);
  const test::TProcessResult dump = test::TtxTableDump(ttf, "GSUB");
  ASSERT_EQ(dump.ExitCode, 0) << dump.Errors;
  const std::string text = std::regex_replace(dump.Output, std::regex("\\s+"), "");
  EXPECT_NE(text.find("<!--BacktrackGlyphCount=2--><BacktrackCoverageindex=\"0\"><Glyphvalue=\"" + exported[1] +
                      "\"/></BacktrackCoverage><BacktrackCoverageindex=\"1\"><Glyphvalue=\"" + exported[0] +
                      "\"/></BacktrackCoverage>"),
            std::string::npos);
  // "1 2" then the sign takes the four-digit form now; "2 1" still the
  // two-digit one (hb-shape's run starts with the sign, right to left).
  auto signOf = [&](const std::string& aFont, const std::string& aText) {
    const test::TProcessResult shaped = test::HbShape(aFont, aText);
    EXPECT_EQ(shaped.ExitCode, 0) << shaped.Errors;
    const std::string run = shaped.Output.substr(0, shaped.Output.find('\n'));
    return run.substr(1, run.find('=') - 1);
  };
  const std::string original = test::SystemFont(cScheherazade);
  const std::vector<std::string> source = fontFacts(original);
  EXPECT_EQ(signOf(original, "12\u0601"), source[2]);
  EXPECT_EQ(signOf(ttf, "12\u0601"), exported[3]);
  EXPECT_EQ(signOf(ttf, "21\u0601"), exported[2]);
}

TEST_F(ChainPageTest, LookupReferencesThroughThePickerAndTheSequenceIndex) {
  OpenSigns();
  TDesignerChainPage& page = Page();
  TActiveChainedContextData& data = Data();
  TContextSubstTableList& refs = fSub->fRules[0]->fSubstTables;
  TAbstractFeatureSetLookup* referenced = refs[0]->fTable;
  ASSERT_NE(referenced, nullptr);
  // The sequence index follows the spin box.
  page.seSequenceIndex->setValue(2);
  EXPECT_EQ(refs[0]->fSequence, 2);
  page.seSequenceIndex->setValue(0);
  // The last reference deleted: none selected, the index off and 0.
  page.acSubstDelete->trigger();
  EXPECT_EQ(refs.Count(), 0);
  EXPECT_EQ(data.fSelectedSubstTable, -1);
  EXPECT_FALSE(page.seSequenceIndex->isEnabled());
  EXPECT_EQ(page.seSequenceIndex->value(), 0);
  EXPECT_FALSE(page.acSubstDelete->isEnabled());
  // The picker offers no GPOS lookup and not the lookup itself; the same
  // lookup may be added twice.
  std::vector<std::string> offered;
  bool ownOffered = false, gposOffered = false;
  test::TModalAnswerer answerer([&](QWidget& aWidget) {
    auto* picker = qobject_cast<TSelectLookupTableForm*>(&aWidget);
    if (!picker) return false;
    for (int i = 0; i < picker->lbLookupTables->count(); ++i) {
      auto* lookup = static_cast<TAbstractFeatureSetLookup*>(
          picker->lbLookupTables->item(i)->data(Qt::UserRole).value<void*>());
      ownOffered |= lookup == fLookup;
      gposOffered |= lookup->IsGPOS();
      if (lookup == referenced) picker->lbLookupTables->item(i)->setSelected(true);
    }
    offered.push_back("shown");
    QMetaObject::invokeMethod(picker, "accept", Qt::QueuedConnection);
    return false;
  });
  page.acSubstAdd->trigger();
  page.acSubstAdd->trigger();
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_FALSE(ownOffered);
  EXPECT_FALSE(gposOffered);
  ASSERT_EQ(refs.Count(), 2);
  EXPECT_EQ(refs[0]->fTable, referenced);
  EXPECT_EQ(refs[1]->fTable, referenced);
  EXPECT_EQ(refs[1]->fSequence, 0);
  EXPECT_EQ(page.lbChainSubst->currentRow(), 1);
  EXPECT_TRUE(page.seSequenceIndex->isEnabled());
  EXPECT_TRUE(page.acSubstMoveUp->isEnabled());
  EXPECT_FALSE(page.acSubstMoveDown->isEnabled());
  page.seSequenceIndex->setValue(1);
  page.acSubstMoveUp->trigger();
  EXPECT_EQ(refs[0]->fSequence, 1);
  EXPECT_EQ(page.lbChainSubst->currentRow(), 0);
  // Go to switches the designer to the referenced lookup.
  page.acSubstSelect->trigger();
  EXPECT_EQ(fForm->ActiveLookup(), referenced);
}

TEST_F(ChainPageTest, DataOperationsAsTheRulesAsk) {
  OpenSigns();
  TActiveChainedContextData& data = Data();
  TDesignerChainPage& page = Page();
  auto edit = [&](const std::function<void()>& aEdit) { page.fEdit(aEdit); };
  TContextRule& rule = *fSub->fRules[0];
  // a b c in reading order is stored c b a; d joins next to the input.
  edit([&] {
    rule.fBackTrack.Clear();
    for (const char* name : {"three", "two", "one"}) rule.fBackTrack.Add(ClassOf(name));
    data.SetSelectedRuleIndex(0);
  });
  EXPECT_EQ(Rows(*page.lbChainBack), "one two three ");
  edit([&] { data.AddBackTrack(ClassOf("four")); });
  EXPECT_EQ(Rows(*page.lbChainBack), "one two three four ");
  EXPECT_EQ(data.SelectedBackTrackReversed(), 3);
  edit([&] { data.MoveSelectedBacktrack(true); });
  EXPECT_EQ(Rows(*page.lbChainBack), "one two four three ");
  EXPECT_EQ(page.lbChainBack->ItemIndex(), 2);

  // A second rule: choosing it selects the first entry of each of its lists.
  edit([&] {
    auto second = std::make_unique<TContextRule>(&fForm->FeatureSet());
    second->fBackTrack.Add(ClassOf("five"));
    second->fBackTrack.Add(ClassOf("six"));
    second->fInput.Add(ClassOf("uni0601"));
    second->fLookAhead.Add(ClassOf("seven"));
    second->fSubstTables.Add(rule.fSubstTables[0]->fTable, 0);
    fSub->fRules.Add(std::move(second));
    data.ForceRebuildListBoxes();
  });
  EXPECT_EQ(page.lblRules->text().toStdString(), "2 rules");
  ASSERT_EQ(page.cbChainRules->count(), 2);
  page.cbChainRules->setCurrentIndex(1);
  emit page.cbChainRules->activated(1);
  EXPECT_EQ(data.SelectedRuleIndex(), 1);
  EXPECT_EQ(data.SelectedBackTrack(), 0);
  EXPECT_EQ(Rows(*page.lbChainBack), "six five ");
  EXPECT_EQ(page.lbChainBack->ItemIndex(), 1);
  EXPECT_EQ(data.fSelectedInput, 0);
  EXPECT_EQ(data.fSelectedLookAhead, 0);
  EXPECT_EQ(data.fSelectedSubstTable, 0);
  EXPECT_EQ(Rows(*page.lbChainAhead), "seven ");

  // No rule: the include lists stay editable, the rule lists empty and off.
  edit([&] { data.SetSelectedRuleIndex(-1); });
  EXPECT_EQ(page.lbChainBack->Count(), 0);
  EXPECT_FALSE(page.fActions[TDesignerChainPage::clInput].Add->isEnabled());
  EXPECT_FALSE(page.acSubstAdd->isEnabled());
  EXPECT_TRUE(page.fActions[TDesignerChainPage::clInputExcl].Add->isEnabled());
  PickInTurn({ClassOf("eight")});
  page.AddClick(TDesignerChainPage::clInputExcl);
  EXPECT_EQ(Rows(*page.lbChainInputExcl), "eight ");
  EXPECT_EQ(page.lbChainInputExcl->ItemIndex(), 0);
  EXPECT_TRUE(page.fActions[TDesignerChainPage::clInputExcl].Delete->isEnabled());
  page.pcChainedContext->setCurrentIndex(1);
  Grab(*fForm, "designer_chain_page_includes");
  page.fActions[TDesignerChainPage::clInputExcl].Delete->trigger();
  EXPECT_EQ(fSub->fInputExcl.Count(), 0);
  EXPECT_EQ(data.fSelectedInputExcl, -1);
  // Cancelling the picker changes nothing.
  PickInTurn({});
  page.AddClick(TDesignerChainPage::clInputExcl);
  EXPECT_EQ(fSub->fInputExcl.Count(), 0);
}

TEST_F(ChainPageTest, ContextMenuShowsTheListsActions) {
  OpenSigns();
  TDesignerChainPage& page = Page();
  auto shown = [](QMenu* aMenu) {
    std::string out;
    for (QAction* item : aMenu->actions())
      if (item->isVisible()) out += item->text().toStdString() + "; ";
    return out;
  };
  EXPECT_EQ(shown(page.PrepareContextMenu(page.lbChainBack)), "Edit Class; Add...; Delete; Move Up; Move Down; ");
  EXPECT_EQ(shown(page.PrepareContextMenu(page.lbChainAheadExcl)), "Add...; Delete; ");
  EXPECT_EQ(shown(page.PrepareContextMenu(page.lbChainSubst)),
            "Go to; Open in Code Editor; Add...; Delete; Move Up; Move Down; ");
  // An item runs its list's action.
  QMenu* menu = page.PrepareContextMenu(page.lbChainBack);
  const int count = page.lbChainBack->Count();
  QAction* deleteItem = nullptr;
  for (QAction* item : menu->actions())
    if (item->text() == "Delete") deleteItem = item;
  ASSERT_NE(deleteItem, nullptr);
  deleteItem->trigger();
  EXPECT_EQ(page.lbChainBack->Count(), count - 1);

  // The rule manager, however it closes, leaves the designer on the
  // lookup's first subtable.
  bool managed = false;
  test::TModalAnswerer answerer([&](QWidget& aWidget) {
    auto* manager = qobject_cast<TRuleMgr*>(&aWidget);
    if (!manager) return false;
    managed = manager->fList->count() == 1;
    QMetaObject::invokeMethod(manager, "reject", Qt::QueuedConnection);
    return true;
  });
  page.spbManageChainRules->click();
  EXPECT_TRUE(managed);
  EXPECT_EQ(fForm->ActiveLookupSub(), fLookup->SubTables()[0]);
  EXPECT_EQ(Data().SubTable(), fLookup->SubTables()[0]);
}

}  // namespace
}  // namespace vf
