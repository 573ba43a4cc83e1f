// The designer's search window ("OpenType Explorer") on Linux Libertine:
// shown and hidden by the features frame's button, a glyph's classes and
// users, a class nobody uses, a text that names nothing, the three filters,
// the jump to an item, the refresh after an edit, and its stored place.
#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "font/charactercontainer.h"
#include "layout/featuresetexplorer.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/opentypedesignersearchform.h"
#include "ui/designer/tree/featuresframe.h"
#include "ui/overview/formposition.h"

namespace vf {
namespace {

class SearchFormTest : public test::DesignerTest {
protected:
  TOpenTypeDesignerSearchForm& ShowSearch() {
    Load(test::cLibertine);
    Open();
    TOpenTypeDesignerSearchForm& search = fForm->SearchForm();
    EXPECT_FALSE(search.isVisible());
    fForm->FeaturesFrame1->acExplorer->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(search.isVisible());
    EXPECT_EQ(search.windowTitle().toStdString(), "OpenType Explorer");
    return search;
  }
  static void Search(TOpenTypeDesignerSearchForm& aSearch, const char* aText) {
    aSearch.edSearch->setEditText(aText);
    QApplication::processEvents();
  }
  static std::vector<std::string> TopTexts(const QTreeWidget& aTree) {
    std::vector<std::string> texts;
    for (int i = 0; i < aTree.topLevelItemCount(); ++i) texts.push_back(aTree.topLevelItem(i)->text(0).toStdString());
    return texts;
  }
  // The visible lookup nodes: lookups of each table, contextual ones apart.
  struct TCounts {
    int GSUB = 0, GPOS = 0, Context = 0, Hidden = 0;
  };
  static TCounts Lookups(const QTreeWidget& aTree) {
    TCounts counts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&aTree)); *it; ++it) {
      const auto* node = dynamic_cast<const TOTLFExplorerLookup*>(TOpenTypeDesignerSearchForm::ExplorerNodeOf(*it));
      if (!node) continue;
      if ((*it)->isHidden()) {
        ++counts.Hidden;
        continue;
      }
      if (node->fLookup->IsChainedContext()) ++counts.Context;
      if (node->fLookup->IsGSUB()) ++counts.GSUB;
      if (node->fLookup->IsGPOS()) ++counts.GPOS;
    }
    return counts;
  }
};

TEST_F(SearchFormTest, AGlyphListsItsClassesAndUsersAndOtherTextsSayWhy) {
  TOpenTypeDesignerSearchForm& search = ShowSearch();
  EXPECT_EQ(search.vstExplorer->topLevelItemCount(), 0);
  Search(search, "  f  ");
  EXPECT_EQ(TopTexts(*search.vstExplorer), (std::vector<std::string>{"Glyph Classes", "Lookups"}));
  QTreeWidgetItem* lookups = search.vstExplorer->topLevelItem(1);
  ASSERT_GT(lookups->childCount(), 1);
  EXPECT_TRUE(lookups->isExpanded());
  const TCounts all = Lookups(*search.vstExplorer);
  EXPECT_GT(all.GSUB, 0);
  EXPECT_GT(all.GPOS, 0);
  EXPECT_GT(all.Context, 0);
  QApplication::processEvents();
  test::GrabFeatureTreeWidget(search, "designer_search_window");
  search.setPalette(test::FeatureTreeDarkPalette());
  QApplication::processEvents();
  test::GrabFeatureTreeWidget(search, "designer_search_window_dark");
  search.setPalette(QPalette());

  // Filter Context hides the contextual lookups of both tables; the classes
  // stay whatever is filtered.
  search.acFilterContext->trigger();
  TCounts filtered = Lookups(*search.vstExplorer);
  EXPECT_EQ(filtered.Context, 0);
  EXPECT_EQ(filtered.Hidden, all.Context);
  EXPECT_EQ(filtered.GSUB + filtered.GPOS + filtered.Hidden, all.GSUB + all.GPOS);
  search.acFilterGSUB->trigger();
  search.acFilterGPOS->trigger();
  filtered = Lookups(*search.vstExplorer);
  EXPECT_EQ(filtered.GSUB + filtered.GPOS, 0);
  EXPECT_FALSE(search.vstExplorer->topLevelItem(0)->isHidden());
  for (QAction* a : {search.acFilterContext, search.acFilterGSUB, search.acFilterGPOS}) a->trigger();
  EXPECT_EQ(Lookups(*search.vstExplorer).Hidden, 0);

  // A class no lookup uses, and a text that is neither glyph nor class.
  auto group = std::make_unique<TGlyphClass>(&fForm->FeatureSet(), TGlyphClassSource::gcsUser);
  group->fName = "unused";
  group->AddGlyph(Font().CharacterByCodepoint('q')->Glyph());
  fForm->FeatureSet().GlyphClasses().Add(std::move(group));
  Search(search, "@unused");
  EXPECT_EQ(TopTexts(*search.vstExplorer), std::vector<std::string>{"Info: Glyph class not used"});
  Search(search, "no such thing");
  EXPECT_EQ(TopTexts(*search.vstExplorer), std::vector<std::string>{"Info: Search string not found"});
  // Hidden, the window keeps nothing; shown again, it catches up.
  fForm->FeaturesFrame1->acExplorer->trigger();
  EXPECT_FALSE(search.isVisible());
  Search(search, "f");
  EXPECT_EQ(search.vstExplorer->topLevelItemCount(), 0);
  fForm->FeaturesFrame1->acExplorer->trigger();
  EXPECT_EQ(TopTexts(*search.vstExplorer), (std::vector<std::string>{"Glyph Classes", "Lookups"}));
  fForm->accept();
  EXPECT_FALSE(search.isVisible());
}

TEST_F(SearchFormTest, ChoosingAnItemShowsItAndEditsRefreshTheResult) {
  TOpenTypeDesignerSearchForm& search = ShowSearch();
  Search(search, "f_i");
  // The first substitution item node under the lookups.
  QTreeWidgetItem* itemNode = nullptr;
  const TGSUBSimpleItem* item = nullptr;
  for (QTreeWidgetItemIterator it(search.vstExplorer); *it && !itemNode; ++it)
    if (const auto* node = dynamic_cast<const TOTLFExplorerGSUBSimple*>(TOpenTypeDesignerSearchForm::ExplorerNodeOf(*it))) {
      itemNode = *it;
      item = node->fGSUBSimple;
    }
  ASSERT_NE(itemNode, nullptr);
  search.vstExplorer->setCurrentItem(itemNode);
  QApplication::processEvents();
  EXPECT_EQ(fForm->pcEditor->currentIndex(), TOpenTypeDesignerFrm::tsSimple);
  auto& data = static_cast<TActiveGSUBSimpleData&>(fForm->Data(TOpenTypeDesignerFrm::tsSimple));
  EXPECT_EQ(data.SelectedItem(), item);
  // The item leaves the lookup: the next preview shows the glyph unused
  // there.
  auto items = [&search] {
    int count = 0;
    for (QTreeWidgetItemIterator it(search.vstExplorer); *it; ++it)
      count += dynamic_cast<const TOTLFExplorerGSUBSimple*>(TOpenTypeDesignerSearchForm::ExplorerNodeOf(*it)) != nullptr;
    return count;
  };
  const int before = items();
  fForm->BeginUpdate();
  data.DeleteSelectedItem();
  fForm->EndUpdate(true);
  QApplication::processEvents();
  EXPECT_EQ(items(), before - 1);
}

TEST_F(SearchFormTest, ThePlaceIsStoredUnderItsKey) {
  TOpenTypeDesignerSearchForm& search = ShowSearch();
  search.resize(377, 433);
  fForm.reset();
  std::string text;
  ASSERT_TRUE(ReadUserRegistryString(std::string(kPositionKeyBase) + "OTLE", "Position", text));
  EXPECT_NE(text.find("377,433"), std::string::npos) << text;
}

}  // namespace
}  // namespace vf
