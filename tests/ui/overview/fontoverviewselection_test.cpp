// The overview's selection and position helpers on DejaVu Sans: the list
// selection reaching the font controller, selection commands in one
// notification, the selection and the scroll position kept around a rebuild
// of the list, and glyph commands through the controller.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "overviewharness.h"
#include "project/selectedglyphlist.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/fontoverviewposition.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

// Works on the list and its helpers without the dock panel around them, so each store, refill and
// restore is called by the test itself and their order can be checked step by step.
class OverviewSelection : public ::testing::Test {
protected:
  OverviewSelection() {
    AppSettings().OverviewColCat = "";
    const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    EXPECT_FALSE(font.empty());
    fOverview.Open(font);
    fOverview.fList->resize(600, 400);
    fOverview.fList->show();
    // Connected after the font is opened, so fNotified counts only what the tests do.
    fOverview.fList->OnSelectionChanged = [this](TGlyphListView&) { ++fNotified; };
  }
  TGlyphListView& List() { return *fOverview.fList; }
  TFontOverViewFrmSelectionHelper& Helper() { return *fOverview.fHelper; }
  // Takes glyph indexes and looks up their rows. The rows are selected one at a time, so tests
  // counting notifications use the helper's commands instead.
  void SelectGlyphs(std::initializer_list<int32_t> aIndexes) {
    List().ClearSelection();
    for (int32_t index : aIndexes) List().SetSelected(fOverview.ItemOfGlyph(index), true);
  }
  // A rebuild: the same glyphs in new rows.
  void RefillList() {
    // The new set is filled before it is handed over, and the list owns it afterwards. Row objects
    // from the earlier set must not be used after this.
    auto set = std::make_unique<TResultSet>();
    fOverview.fFrame->GetGlyphsCategory()->Execute(*set, fOverview.Font());
    List().SetResultSet(std::move(set));
  }

  test::TOverviewHarness fOverview;
  int fNotified = 0;
};

TEST_F(OverviewSelection, TheListSelectionReachesTheControllerWithTheFontsLayer) {
  SelectGlyphs({40, 12, 33});
  // A leftover entry that is not selected in the list. The sync has to replace the manager's
  // selection and not add to it, and it also has to fill in the layer cleared on the next line.
  fOverview.fManager.SelectedGlyphList().SetSelected(2, true);
  fOverview.fManager.SelectedLayerInstance().SetLayer(nullptr);
  Helper().SyncNeeded();
  // Selected as 40, 12, 33, but the manager holds the indexes in ascending order.
  EXPECT_EQ(fOverview.fManager.SelectedGlyphList().Indexes(), (std::vector<int32_t>{12, 33, 40}));
  EXPECT_EQ(fOverview.fManager.SelectedLayerInstance().Layer(), fOverview.Font().LayerInstance().Layer());
  EXPECT_EQ(Helper().Count(), 3);

  // Tags through the controller on exactly the selected glyphs; toggling
  // takes the tag off again.
  Helper().Tag(2, false, TSelectionTarget::stGlyphs);
  for (int32_t index : {12, 33, 40}) EXPECT_TRUE(fOverview.Font()[index]->HasTag(2)) << index;
  // Glyph 13 lies next to a selected one and must stay without the tag.
  EXPECT_FALSE(fOverview.Font()[13]->HasTag(2));
  Helper().Tag(2, true, TSelectionTarget::stGlyphs);
  EXPECT_FALSE(fOverview.Font()[12]->HasTag(2));
}

TEST_F(OverviewSelection, SelectionCommandsNotifyOnceAndPickWhatTheySay) {
  Helper().SelectAll();
  EXPECT_EQ(List().SelectedCount(), List().ItemCount());
  // All rows change but the listener is called once; a call for each row would make it handle
  // thousands of half-finished selections.
  EXPECT_EQ(fNotified, 1);
  fNotified = 0;
  Helper().SelectComposites();
  EXPECT_EQ(fNotified, 1);
  int composites = 0;
  for (int i = 0; i < List().ItemCount(); ++i) {
    const bool composite = List().GetRowData(i)->MasterOutlineType() == TGlyphType::gtComposite;
    composites += composite;
    EXPECT_EQ(List().Selected(i), composite) << i;
  }
  // Makes sure the loop really met composites; with none in the font, every comparison above would
  // hold for an empty selection.
  EXPECT_GT(composites, 100);
  Helper().Invert();
  EXPECT_EQ(List().SelectedCount(), List().ItemCount() - composites);
  Helper().DeselectSelection();
  EXPECT_EQ(List().SelectedCount(), 0);

  SelectGlyphs({20, 21});
  Helper().Tag(0, false, TSelectionTarget::stGlyphs);
  Helper().SelectTaggedGlyphs(0);
  EXPECT_EQ(fOverview.SelectedGlyphIndexes(), (std::vector<int32_t>{20, 21}));
}

TEST_F(OverviewSelection, SelectGlyphShowsAllGlyphsFirstAndScrollsToIt) {
  fOverview.fFrame->FocusCategory(*fOverview.CategoryNamed("Unmapped"));
  // Shows that the list is filtered, so the command below has to change the category and not just
  // the selection.
  ASSERT_LT(List().ItemCount(), fOverview.Font().Count());
  TGlyphContainer& glyph = *fOverview.Font()[3000];
  Helper().SelectGlyph(glyph);
  EXPECT_EQ(fOverview.fFrame->GetSelectedCategory(), fOverview.fFrame->GetGlyphsCategory());
  EXPECT_EQ(List().ItemCount(), fOverview.Font().Count());
  EXPECT_EQ(fOverview.SelectedGlyphIndexes(), std::vector<int32_t>{3000});
  EXPECT_EQ(List().FocusedItem(), fOverview.ItemOfGlyph(3000));
  EXPECT_TRUE(List().IsItemInView(List().FocusedItem(), false));
}

TEST_F(OverviewSelection, ARebuildKeepsTheSelectedGlyphsTheFocusAndTheScrollAnchor) {
  TFontOverViewFrmPositionHelper position(List());
  // Seven pixels past the top of a row, so that a restore which merely lines up with a row would
  // be noticed.
  List().SetVerticalOffset(List().GetItemRect(fOverview.ItemOfGlyph(500)).top() + 7);
  // Every item from the view's top-left to a few rows on is selected: the
  // anchor is the first unselected item after them.
  const int top = List().GetItemNear(0, 0);
  ASSERT_GE(top, 0);
  List().ClearSelection();
  for (int i = top; i < top + 3 * List().ColumnCount(); ++i) List().SetSelected(i, true);
  // A selected glyph far outside the view, which has to survive the rebuild without drawing the
  // scroll position towards it.
  List().SetSelected(fOverview.ItemOfGlyph(4000), true);
  List().SetFocusedItem(top + 1);
  // Set once more, so the offset is the intended one whatever the selection and focus calls did to
  // the view.
  List().SetVerticalOffset(List().GetItemRect(fOverview.ItemOfGlyph(500)).top() + 7);
  const int offset = List().VerticalOffset();
  const std::vector<int32_t> selected = fOverview.SelectedGlyphIndexes();
  TGlyphContainer* anchor = List().GetRowData(top + 3 * List().ColumnCount())->GlyphContainer();

  Helper().Store(true);
  Helper().Store(false);  // the first store wins
  position.Store(false);
  EXPECT_EQ(position.StoredGlyph(), anchor);
  // The distance from the anchor's top edge to the view's top, negative when the anchor lies
  // lower. With an offset of 607 and the anchor at 780 it would be -173, and adding it to the
  // anchor's new top gives the offset again.
  EXPECT_EQ(position.StoredOffset(), offset - List().GetItemRect(top + 3 * List().ColumnCount()).top());
  RefillList();
  // Moves the view away, so the final check can pass only if Restore puts the offset back.
  List().SetVerticalOffset(0);
  Helper().Restore();
  position.Restore();
  EXPECT_EQ(fOverview.SelectedGlyphIndexes(), selected);
  EXPECT_EQ(List().FocusedItem(), top + 1);
  EXPECT_EQ(List().AnchorItem(), top + 1);
  EXPECT_EQ(List().VerticalOffset(), offset);
  // Restoring uses up what was stored, so the next Store starts afresh.
  EXPECT_FALSE(Helper().IsStored());
}

TEST_F(OverviewSelection, InsertedGlyphsEndSelectedAndAnEmptyStoreClears) {
  SelectGlyphs({5});
  TGlyphContainer* added = fOverview.Font().AddGlyph();
  added->SetName("inserted.one");
  TGlyphContainer* second = fOverview.Font().AddGlyph();
  second->SetName("inserted.two");
  // Stores the new glyphs in place of the current selection. They have no rows yet, so Restore can
  // find them only after the list is refilled; glyph 5 is dropped.
  Helper().Store(std::vector<TGlyphContainer*>{added, second});
  RefillList();
  Helper().Restore();
  EXPECT_EQ(fOverview.SelectedGlyphIndexes(), (std::vector<int32_t>{added->GlyphIndex(), second->GlyphIndex()}));
  EXPECT_EQ(List().FocusedItem(), fOverview.ItemOfGlyph(added->GlyphIndex()));

  Helper().StoreEmpty();
  RefillList();
  Helper().Restore();
  EXPECT_EQ(List().SelectedCount(), 0);

  // The controller's own selection comes back into the list.
  fOverview.fManager.SelectedGlyphList().Clear();
  fOverview.fManager.SelectedGlyphList().SetSelected(77, true);
  // Takes the manager's selection as the stored one; the list itself changes at the Restore that
  // follows.
  Helper().ReverseSync();
  Helper().Restore();
  EXPECT_EQ(fOverview.SelectedGlyphIndexes(), std::vector<int32_t>{77});
}

TEST_F(OverviewSelection, CharacterDeleteTakesTheCharactersAndKeepsTheGlyph) {
  TGlyphContainer* a = nullptr;
  ASSERT_TRUE(fOverview.Font().GlyphByCodepoint(0x61, a));
  // Noted now, because the glyph can no longer be found by its code point after the deletion.
  const int32_t index = a->GlyphIndex();
  const int glyphs = fOverview.Font().Count();
  SelectGlyphs({index});
  Helper().CharacterDelete();
  TGlyphContainer* none = nullptr;
  EXPECT_FALSE(fOverview.Font().GlyphByCodepoint(0x61, none));
  EXPECT_EQ(fOverview.Font().Count(), glyphs);
  EXPECT_EQ(fOverview.Font()[index]->Name(), "a");
}

}  // namespace
}  // namespace vf
