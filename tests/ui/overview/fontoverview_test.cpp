// The font overview window on DejaVu Sans: the tree beside the list, the
// changes of one dispatch applied once at its end (inserted glyphs end
// selected, an outline-selection change leaves the list alone, changed
// outlines redraw their cells in place, or rebuild the list keeping the
// selection when the shown category gains or loses them, the counts those
// of a full recalculation), and glyph selection by index.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QSplitter>

#include <filesystem>
#include <fstream>
#include <functional>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphlists.h"
#include "foundation/appsettings.h"
#include "overviewharness.h"
#include "project/selectedglyphlist.h"
#include "project/vellumforgeproject.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/glyphpopupmenu.h"
#include "ui/overview/resultset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "support/undostep.h"
#include "tools/fonttools.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"

namespace vf {
namespace {

// Each test gets a fresh fixture from gtest, so every test opens its own panel on its own font
// manager and the counters start from zero. The three callbacks only record what the frame
// reports; the tests read those records after a dispatch has returned.
class FontOverview : public ::testing::Test {
protected:
  FontOverview() {
    // Has to come before the panel is created, because Qt cannot construct a widget without an
    // application object.
    test::OverviewHarnessApplication();
    AppSettings().OverviewColCat = "";
    const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and does not
    // compile in a constructor. Construction therefore goes on after a failure here.
    EXPECT_FALSE(font.empty());
    // The font is read before the manager is handed to the panel, so the list has its glyphs when
    // Initialize runs.
    TOpenTypeImporter(fManager.FontContainer()).ImportFromFile(font);
    fPanel = std::make_unique<TDockPanelFont>();
    fPanel->SetFontManager(&fManager);
    fFrame = fPanel->FrameFont();
    // Connected before Initialize, so anything reported while the window opens is recorded too. A
    // test that wants an exact number resets the counter first.
    fFrame->OnGlyphSelectionChanged = [this](TFrameFont&) { ++fGlyphSelections; };
    fFrame->OnElementSelectionChanged = [this](TFrameFont&) { ++fElementSelections; };
    fFrame->OnFontChanged = [this](TFrameFont&, TModelChanges aChanges) { fChanges.push_back(aChanges); };
    fPanel->resize(900, 600);
    fFrame->Initialize();
    fPanel->show();
    // Showing a window only posts its layout and paint events. They are run here so that the list
    // has its real size before a test reads scroll offsets or asks whether a cell is in view.
    QApplication::processEvents();
  }
  TGlyphListView& List() { return fFrame->GlyphListView(); }
  // Translates selected rows into glyph indexes. A row number equals a glyph index only while all
  // glyphs are shown in order, so tests compare these and not the items. The order is that of
  // SelectedItems.
  std::vector<int32_t> SelectedIndexes() {
    std::vector<int32_t> indexes;
    for (int item : List().SelectedItems()) indexes.push_back(List().Row(item)->GlyphIndex());
    return indexes;
  }

  // The list's screen as the window paints it.
  QImage RenderList() {
    // Size and format are the same on each call while the window keeps its size, so two results
    // can be compared pixel by pixel with ==.
    QImage image(List().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    List().viewport()->render(&image);
    return image;
  }
  void FocusAllGlyphs() { fFrame->FrameCategory().FocusCategory(*fFrame->FrameCategory().GetGlyphsCategory()); }

  // Walks the rows, since a filtered category shows glyphs at rows unrelated to their index.
  // Returns -1 when the shown category does not hold the glyph, which tests use to check that a
  // glyph has left the list.
  int ItemShowingGlyph(int32_t aGlyphIndex) {
    for (int item = 0; item < List().ItemCount(); ++item)
      if (List().Row(item)->GlyphIndex() == aGlyphIndex) return item;
    return -1;
  }

  // Declared before the panel on purpose: members are destroyed in reverse order, so the panel
  // goes first and never outlives the manager it points to.
  TTrueTypeFontManager fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  // Not owned; it belongs to fPanel and must not be used after fPanel is reset.
  TFrameFont* fFrame = nullptr;
  int fGlyphSelections = 0, fElementSelections = 0;
  // One entry for each OnFontChanged call, so the size tells how many times a dispatch was
  // reported and not just that it was.
  std::vector<TModelChanges> fChanges;
};

TEST_F(FontOverview, OpensOnAllGlyphsAndSelectsAGlyphByIndex) {
  EXPECT_EQ(fFrame->FrameCategory().GetSelectedCategory(), fFrame->FrameCategory().GetGlyphsCategory());
  EXPECT_EQ(List().ItemCount(), fManager.FontContainer().Count());
  test::GrabOverviewImage(fPanel->grab().toImage(), "fontoverview");
  // From another category, selecting by index shows all glyphs again.
  TAbstractCategory& unmapped = fFrame->FrameCategory().GetGlyphsCategory()->SubCategories()[3];
  // The category is fetched by its position among the subcategories. The name check stops the test
  // if the order of the tree changes, before it goes on with the wrong category.
  ASSERT_EQ(unmapped.Name(), "Unmapped");
  fFrame->FrameCategory().FocusCategory(unmapped);
  ASSERT_NE(fFrame->FrameCategory().GetSelectedCategory(), fFrame->FrameCategory().GetGlyphsCategory());
  // The glyph need not be among the unmapped ones: the frame goes back to the category of all
  // glyphs first, and only then is there sure to be a row to select.
  fFrame->SelectGlyph(1234);
  EXPECT_EQ(fFrame->FrameCategory().GetSelectedCategory(), fFrame->FrameCategory().GetGlyphsCategory());
  EXPECT_EQ(SelectedIndexes(), std::vector<int32_t>{1234});
  EXPECT_EQ(fFrame->GetBestSelectedGlyph(), fManager.FontContainer()[1234]);
  EXPECT_EQ(fFrame->GetSingleSelectedGlyph(), fManager.FontContainer()[1234]);
  EXPECT_TRUE(List().IsItemInView(List().FocusedItem(), false));
  // Only a lower bound, because the counter has been running since the fixture connected it and
  // includes the earlier category changes.
  EXPECT_GT(fGlyphSelections, 0);
}

TEST_F(FontOverview, InsertedGlyphsEndSelectedAfterTheDispatch) {
  // Gives the list a selection that the insertion has to replace; glyph 10 must not be among the
  // selected ones at the end.
  fFrame->SelectGlyph(10);
  // Also the index of the first new glyph. With n glyphs before and two appended at the end, the
  // new ones are n and n + 1, which is what the selection is compared with.
  const int before = fManager.FontContainer().Count();
  fChanges.clear();
  ASSERT_TRUE(fManager.ActionFontGlyphNew(TInsertGlyphTarget::igtLast, 2));
  ASSERT_EQ(fManager.FontContainer().Count(), before + 2);
  // The dispatch opened by the action is closed when the call returns, so the list, the selection
  // and the category count read below are already the updated ones.
  EXPECT_FALSE(fFrame->InDispatch());
  EXPECT_EQ(List().ItemCount(), before + 2);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int32_t>{before, before + 1}));
  EXPECT_EQ(fFrame->FrameCategory().GetGlyphsCategory()->Count(), before + 2);
}

TEST_F(FontOverview, AnOutlineSelectionChangeLeavesTheListAndChangedOutlinesKeepItsRows) {
  fFrame->SelectGlyph(40);
  // Kept only to compare addresses. A rebuild gives the list another result set, so the same
  // pointer afterwards means that the rows were not replaced.
  TResultSet* shown = List().ResultSet();
  const int offset = List().VerticalOffset();
  TGlyphContainerList glyphs{fManager.FontContainer()[40]};
  fElementSelections = 0;
  fManager.FontContainer().Events().DispatchGlyphOutlineSelectionChanged(glyphs);
  EXPECT_EQ(fElementSelections, 1);
  EXPECT_EQ(List().ResultSet(), shown);
  // The vector was not cleared in this test, so this also says that opening the window and
  // selecting a glyph report no font change.
  EXPECT_TRUE(fChanges.empty());

  fManager.FontContainer().Events().DispatchGlyphsChanged(glyphs);
  // All glyphs still show every glyph: the list keeps its rows, selection
  // and place.
  EXPECT_EQ(List().ResultSet(), shown);
  EXPECT_EQ(SelectedIndexes(), std::vector<int32_t>{40});
  EXPECT_EQ(List().VerticalOffset(), offset);
  // One dispatch gives one report, whose set names the glyph change and leaves the font properties
  // out.
  ASSERT_EQ(fChanges.size(), 1u);
  EXPECT_TRUE(fChanges[0].Contains(TModelChange::mcGlyph));
  EXPECT_FALSE(fChanges[0].Contains(TModelChange::mcFontProperties));
}

TEST_F(FontOverview, TheControllersSelectionComesBackThroughASyncDispatch) {
  // The selection is written straight into the manager, behind the list's back. The list takes it
  // over only when the sync dispatch below is sent.
  fManager.SelectedGlyphList().Clear();
  for (int32_t index : {7, 9}) fManager.SelectedGlyphList().SetSelected(index, true);
  fGlyphSelections = 0;
  fManager.FontContainer().Events().DispatchGlyphSyncSelection();
  EXPECT_EQ(SelectedIndexes(), (std::vector<int32_t>{7, 9}));
  EXPECT_GE(fGlyphSelections, 1);
}

TEST_F(FontOverview, CompletingAnIncompleteBlockFromThePopupAddsItsCharacters) {
  TUnicodeBlockCategory* incomplete = nullptr;
  // A std::function and not auto, because the lambda calls itself and needs a name with a known
  // type to capture. The search goes depth first; once a block is found the loops of the remaining
  // calls end at their condition.
  std::function<void(TAbstractCategory&)> find = [&](TAbstractCategory& aParent) {
    for (int i = 0; i < aParent.SubCategories().Count() && !incomplete; ++i) {
      auto* block = dynamic_cast<TUnicodeBlockCategory*>(&aParent.SubCategories()[i]);
      // Takes a visible block with characters still missing. The size limit keeps the completion
      // small: fewer than 200 characters can be added.
      if (block && block->Visible() && !block->Complete() && block->UnicodeBlock().Size < 200) incomplete = block;
      find(aParent.SubCategories()[i]);
    }
  };
  find(fFrame->FrameCategory().CategoryManager().RootItem());
  // Fatal, since the pointer is dereferenced on the next line.
  ASSERT_NE(incomplete, nullptr);
  fFrame->FrameCategory().FocusCategory(*incomplete);
  QMenu& popup = fFrame->FrameCategory().CategoryPopup();
  // The popup is never really opened here, so the signal that refreshes its items is sent by hand.
  // It is sent again after the completion, as the enabled state would otherwise still be the one
  // from before.
  emit popup.aboutToShow();
  // Guards the access to the second action in the lines below.
  ASSERT_EQ(popup.actions().size(), 2);
  EXPECT_TRUE(popup.actions()[1]->isEnabled());
  const int glyphs = fManager.FontContainer().Count();
  popup.actions()[1]->trigger();
  EXPECT_TRUE(incomplete->Complete()) << incomplete->Name();
  // The number added depends on the block that was found, so only growth is checked.
  EXPECT_GT(fManager.FontContainer().Count(), glyphs);
  // A complete block offers nothing.
  emit popup.aboutToShow();
  EXPECT_FALSE(popup.actions()[1]->isEnabled());
}

TEST_F(FontOverview, TheGlyphPopupActsOnTheSelectedGlyphs) {
  TGlyphPopupMenu& popup = fFrame->GlyphPopup();
  List().ClearSelection();
  // Called directly because the menu is not opened in this test. Item states are those of the last
  // update, so each change of the selection needs another call before they are read.
  popup.UpdateItems();
  EXPECT_FALSE(popup.Item("miGlyphCut")->isEnabled());
  EXPECT_FALSE(popup.Item("miGlyphImportImage")->isEnabled());
  // Selecting everything needs no selection to start from, unlike the items checked above.
  EXPECT_TRUE(popup.Item("miGlyphSelectAll")->isEnabled());

  fFrame->SelectGlyph(10);
  // SelectGlyph leaves the focus on its glyph. All glyphs are shown, so the next row is glyph 11
  // and the checks below can use the indexes 10 and 11.
  List().SetSelected(List().FocusedItem() + 1, true);
  popup.UpdateItems();
  // A menu that was never shown has not been laid out; it gets its size here so that the grabbed
  // picture holds all of it.
  popup.adjustSize();
  test::GrabOverviewImage(popup.grab().toImage(), "glyphpopup");
  EXPECT_TRUE(popup.Item("miGlyphCut")->isEnabled());
  // Disabled with two glyphs selected as it was with none, while Cut is enabled now.
  EXPECT_FALSE(popup.Item("miGlyphImportImage")->isEnabled());
  // The tag items carry the font's tag names; a click toggles the tag.
  EXPECT_EQ(popup.Item("miTag1")->text().toStdString(), fManager.FontContainer().Tags().Items(1).TagDescription());
  // Neither glyph has the tag yet, so the first click sets it on both, and the second click
  // further down takes it off again.
  popup.Item("miTag1")->trigger();
  EXPECT_TRUE(fManager.FontContainer()[10]->HasTag(1));
  EXPECT_TRUE(fManager.FontContainer()[11]->HasTag(1));
  popup.Item("miTag1")->trigger();
  EXPECT_FALSE(fManager.FontContainer()[10]->HasTag(1));
  // Exports, then the captions setting.
  popup.Item("miIncludeInExports1")->trigger();
  EXPECT_TRUE(fManager.FontContainer()[11]->ExportOptions().Contains(TGlyphExportOption::eoNone));
  // Glyph 12 is the neighbour that is not selected; it shows that the command stops at the
  // selection.
  EXPECT_FALSE(fManager.FontContainer()[12]->ExportOptions().Contains(TGlyphExportOption::eoNone));
  popup.Item("miCaptionGlyphIndex")->trigger();
  // Choosing a caption by hand also turns the automatic choice off, otherwise the chosen type
  // would not be the one in force.
  EXPECT_FALSE(AppSettings().GlyphCaptionAuto);
  EXPECT_EQ(AppSettings().GlyphCaptionType, static_cast<int32_t>(TGlyphCaptionType::gctGlyphIndex));
  popup.UpdateItems();
  EXPECT_TRUE(popup.Item("miCaptionGlyphIndex")->isChecked());
  EXPECT_FALSE(popup.Item("miCaptionGlyphName")->isChecked());
  AppSettings().GlyphCaptionType = static_cast<int32_t>(TGlyphCaptionType::gctGlyphName);
  popup.Item("miGlyphSelectAll")->trigger();
  EXPECT_EQ(List().SelectedCount(), List().ItemCount());
}

TEST_F(FontOverview, EachDispatchRebuildsOnceAndChangedGlyphsRepaintTheGlyphWindows) {
  TDockPanelGlyph glyphPage(*fFrame);
  // Constructing the page on the frame is enough to enter its glyph window in the frame's list; no
  // further call registers it.
  EXPECT_EQ(fFrame->GlyphWindows(), std::vector<TFrameGlyph*>{&glyphPage.FrameGlyph()});
  fFrame->SelectGlyph(300);
  List().SetSelected(List().FocusedItem() + 1, true);
  const int offset = List().VerticalOffset();
  // The counts are running totals. Each part below takes a copy before it acts and checks the
  // difference, so earlier parts of the test do not matter.
  TOverviewDispatchCounts before = fFrame->DispatchCounts();

  // Changed outlines in the list of all glyphs: the list keeps its rows (no
  // rebuild), only the outline categories are recalculated, the glyph
  // windows repainted; selection and place kept.
  const TResultSet* rows = List().ResultSet();
  TGlyphContainerList glyphs{fManager.FontContainer()[300], fManager.FontContainer()[301]};
  fManager.FontContainer().Events().DispatchGlyphsChanged(glyphs);
  TOverviewDispatchCounts after = fFrame->DispatchCounts();
  EXPECT_EQ(after.fRebuilds, before.fRebuilds);
  EXPECT_EQ(after.fInPlaceUpdates, before.fInPlaceUpdates + 1);
  EXPECT_EQ(List().ResultSet(), rows);
  EXPECT_EQ(after.fOutlineRecalculations, before.fOutlineRecalculations + 1);
  // Changed outlines alone cannot alter the categories that depend on names or characters, so the
  // cheaper recalculation has to be enough here.
  EXPECT_EQ(after.fFullRecalculations, before.fFullRecalculations);
  EXPECT_EQ(after.fGlyphWindowRepaints, before.fGlyphWindowRepaints + 1);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int32_t>{300, 301}));
  EXPECT_EQ(List().VerticalOffset(), offset);

  // Several changes inside one bracket still rebuild once.
  before = after;
  TFontContainerEventManager& events = fManager.FontContainer().Events();
  // Dispatches sent between BeginDispatch and EndDispatch are gathered and applied when the
  // bracket closes. Three dispatches here give one rebuild, where three separate ones would each
  // be handled by themselves.
  events.BeginDispatch();
  events.DispatchGlyphsChanged(glyphs);
  events.DispatchGlyphPropertiesChanged(glyphs);
  events.DispatchGlyphOutlineSelectionChanged(glyphs);
  events.EndDispatch();
  after = fFrame->DispatchCounts();
  EXPECT_EQ(after.fRebuilds, before.fRebuilds + 1);
  // The property change asks for the full recalculation. That one covers the outline categories as
  // well, so the separate outline count has to stay where it was.
  EXPECT_EQ(after.fFullRecalculations, before.fFullRecalculations + 1);
  EXPECT_EQ(after.fOutlineRecalculations, before.fOutlineRecalculations);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int32_t>{300, 301}));

  // A selection-only dispatch leaves the list alone.
  before = after;
  fElementSelections = 0;
  TResultSet* shown = List().ResultSet();
  events.DispatchGlyphOutlineSelectionChanged(glyphs);
  EXPECT_EQ(fElementSelections, 1);
  EXPECT_EQ(List().ResultSet(), shown);
  EXPECT_EQ(fFrame->DispatchCounts().fRebuilds, before.fRebuilds);
  // Selecting points in an outline changes nothing that the other glyph windows draw, so they are
  // not repainted either.
  EXPECT_EQ(fFrame->DispatchCounts().fGlyphWindowRepaints, before.fGlyphWindowRepaints);

  // Deleting glyphs through the controller repaints the glyph windows too
  // (the deletion comes with other changes) and rebuilds once.
  before = fFrame->DispatchCounts();
  const int count = fManager.FontContainer().Count();
  // Deleting works on the manager's own selection and not on the rows of the list, so the glyph is
  // chosen there. The last glyph is taken, so no other glyph changes its index.
  fManager.SelectedGlyphList().SelectSingleGlyph(count - 1);
  ASSERT_TRUE(fManager.DeleteSelectedGlyphs());
  ASSERT_EQ(fManager.FontContainer().Count(), count - 1);
  after = fFrame->DispatchCounts();
  EXPECT_EQ(after.fRebuilds, before.fRebuilds + 1);
  EXPECT_EQ(after.fGlyphWindowRepaints, before.fGlyphWindowRepaints + 1);
  EXPECT_EQ(List().ItemCount(), count - 1);
}

// Every executable category of the tree with its count.
void CollectCounts(const TAbstractCategory& aCategory, std::vector<std::pair<std::string, int32_t>>& aCounts) {
  // Categories that cannot be executed are passed over, but their children are still visited
  // below. The entries keep the order of the walk and any repeated captions, so two walks of the
  // same tree can be compared entry by entry.
  if (aCategory.HasFlag(cfExecutable)) aCounts.emplace_back(aCategory.CaptionKey(), aCategory.Count());
  for (int i = 0; i < aCategory.SubCategories().Count(); ++i) CollectCounts(aCategory.SubCategories()[i], aCounts);
}

// Searches depth first, testing the start category itself before its children, and returns the
// first match or nullptr. The result points into the tree and is not owned by the caller.
TAbstractCategory* FindCategory(TAbstractCategory& aCategory, const std::function<bool(TAbstractCategory&)>& aWhich) {
  if (aWhich(aCategory)) return &aCategory;
  for (int i = 0; i < aCategory.SubCategories().Count(); ++i)
    if (TAbstractCategory* found = FindCategory(aCategory.SubCategories()[i], aWhich)) return found;
  return nullptr;
}

TEST_F(FontOverview, OutlineChangesKeepTheCountsOfAFullRecalculationAndRebuildWhenTheShownCategoryChanges) {
  TFontContainer& font = fManager.FontContainer();
  TCategoryManager& categories = fFrame->FrameCategory().CategoryManager();
  auto* simple = dynamic_cast<TGlyphTypeCategory*>(FindCategory(categories.RootItem(), [](TAbstractCategory& c) {
    auto* type = dynamic_cast<TGlyphTypeCategory*>(&c);
    return type && type->GlyphType() == TGlyphType::gtSimple;
  }));
  ASSERT_NE(simple, nullptr);
  // The list has to show a category that depends on outlines. In the list of all glyphs, losing an
  // outline would not remove a row and no rebuild would follow.
  fFrame->FrameCategory().FocusCategory(*simple);
  const int shown = List().ItemCount();
  // "B" loses its outline (then no longer simple, its character incomplete);
  // "A" stays simple; "Aacute" draws "A" as a component.
  const int32_t b = font.GlyphIndexByName("B"), a = font.GlyphIndexByName("A");
  ASSERT_GE(b, 0);
  ASSERT_GE(a, 0);
  // "B" must be in the list to begin with, or its absence after the change would prove nothing.
  ASSERT_GE(ItemShowingGlyph(b), 0);
  // Changes the outline data directly; the overview is told by the dispatch below. The counts are
  // read after this line, so they measure that dispatch alone.
  font[b]->Layers().DefaultMaster()->Outline().Clear();
  TOverviewDispatchCounts before = fFrame->DispatchCounts();
  // "A" is reported as changed although its outline is untouched. It still belongs to the shown
  // category, so the list must lose exactly one row, that of "B".
  font.Events().DispatchGlyphsChanged(TGlyphContainerList{font[b], font[a]});
  TOverviewDispatchCounts after = fFrame->DispatchCounts();
  EXPECT_EQ(after.fRebuilds, before.fRebuilds + 1);
  EXPECT_EQ(after.fInPlaceUpdates, before.fInPlaceUpdates);
  EXPECT_EQ(List().ItemCount(), shown - 1);
  EXPECT_LT(ItemShowingGlyph(b), 0);

  // A change that keeps the shown glyphs redraws in place.
  font.Events().DispatchGlyphsChanged(TGlyphContainerList{font[a]});
  // Still compared with the counts taken after the first dispatch: one more update in place, no
  // more rebuilds.
  EXPECT_EQ(fFrame->DispatchCounts().fInPlaceUpdates, after.fInPlaceUpdates + 1);
  EXPECT_EQ(fFrame->DispatchCounts().fRebuilds, after.fRebuilds);

  // Drawn in place, the list shows what drawing every cell afresh shows:
  // "Aacute", which draws "A" as a component, loses it with "A".
  FocusAllGlyphs();
  const int32_t aacute = font.GlyphIndexByName("Aacute");
  ASSERT_GE(aacute, 0);
  fFrame->SelectGlyph(aacute);
  // Only the visible part is rendered. With the cell out of view the pictures would be equal
  // whatever was drawn, and the comparison below would fail for the wrong reason.
  ASSERT_TRUE(List().IsItemInView(ItemShowingGlyph(aacute), false));
  const QImage unchanged = RenderList();
  font[a]->Layers().DefaultMaster()->Outline().Clear();
  const int inPlace = fFrame->DispatchCounts().fInPlaceUpdates;
  // Only "A" is named in the dispatch. The cell of "Aacute" has to be found through its use of "A"
  // and redrawn as well.
  font.Events().DispatchGlyphsChanged(TGlyphContainerList{font[a]});
  EXPECT_EQ(fFrame->DispatchCounts().fInPlaceUpdates, inPlace + 1);
  const QImage drawnInPlace = RenderList();
  // Makes sure that something changed on screen; without it, the comparison with the full redraw
  // would also hold if neither picture had been updated.
  EXPECT_FALSE(drawnInPlace == unchanged);
  test::GrabOverviewImage(drawnInPlace, "outlinechangeinplace");
  List().Repaint();
  EXPECT_TRUE(drawnInPlace == RenderList());

  // The counts followed the changed glyphs as a full walk finds them.
  std::vector<std::pair<std::string, int32_t>> kept, full;
  // Must be read before the recalculation, which overwrites the counts in the same category
  // objects.
  CollectCounts(categories.RootItem(), kept);
  categories.RecalculateCategories(font, true);
  CollectCounts(categories.RootItem(), full);
  EXPECT_EQ(kept, full);
}

TEST_F(FontOverview, ClosingTheOverviewClosesItsGlyphWindows) {
  // Created with plain new because closing the overview destroys the window that is still open. A
  // smart pointer here would delete it a second time.
  auto* first = new TDockPanelGlyph(*fFrame);
  auto* second = new TDockPanelGlyph(*fFrame);
  // A QPointer turns null when its object is destroyed, so it can be asked after the deletion
  // without touching freed memory.
  QPointer<TDockPanelGlyph> firstAlive(first), secondAlive(second);
  ASSERT_EQ(fFrame->GlyphWindows().size(), 2u);
  delete first;
  EXPECT_EQ(fFrame->GlyphWindows(), std::vector<TFrameGlyph*>{&second->FrameGlyph()});
  // Destroys the frame as well; fFrame dangles from here on and only the QPointer may be read.
  fPanel.reset();
  EXPECT_TRUE(secondAlive.isNull());
}

TEST_F(FontOverview, DeletingAGlyphClosesItsGlyphWindowsAndNoOther) {
  // Glyph windows on B (37), C (38) and B again, each with a real controller.
  std::vector<QPointer<TDockPanelGlyph>> pages;
  // Pages 0 and 2 show the glyph that is deleted and page 1 shows its neighbour, so both windows
  // of one glyph have to go while one in between stays.
  for (int32_t index : {37, 38, 37}) {
    auto* page = new TDockPanelGlyph(*fFrame);
    TFrameGlyph& window = page->FrameGlyph();
    window.SelectGlyph(index);
    auto controller = std::make_unique<TControllerGlyph>(nullptr, nullptr, &fManager);
    controller->SetGlyphContainer(fManager.FontContainer()[index]);
    // The window takes ownership of the controller, which therefore lives no longer than its
    // window.
    window.SetController(std::move(controller));
    pages.emplace_back(page);
  }
  fManager.SelectedGlyphList().SelectSingleGlyph(37);
  ASSERT_TRUE(fManager.DeleteSelectedGlyphs());
  // Both windows of B leave the list at once and go in the event loop.
  EXPECT_EQ(fFrame->GlyphWindows(), std::vector<TFrameGlyph*>{&pages[1]->FrameGlyph()});
  // Objects given to deleteLater are destroyed only when their deferred-delete event is delivered.
  // No event loop runs in the test, so those events are delivered here by name.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(pages[0].isNull());
  EXPECT_FALSE(pages[1].isNull());
  EXPECT_TRUE(pages[2].isNull());
  delete pages[1].data();
}

// Records the images it is asked to import instead of importing them.
class TDropRecordingSelection : public TFontOverViewFrmSelectionHelper {
public:
  using TFontOverViewFrmSelectionHelper::TFontOverViewFrmSelectionHelper;
  // Reports success, so the drop goes on as if the images had been imported. Entry i of the glyph
  // indexes belongs to entry i of the file names.
  bool ImportFromFiles(const std::vector<int32_t>& aGlyphIndexes, const std::vector<std::string>& aFileNames) override {
    fImports.emplace_back(aGlyphIndexes, aFileNames);
    return true;
  }
  // One entry per call, so the size also shows whether a drop asked for one import or for several.
  std::vector<std::pair<std::vector<int32_t>, std::vector<std::string>>> fImports;
};

TEST_F(FontOverview, DroppedImagesGoIntoCellsOnlyWhenAllFitAndCanBeRead) {
  auto recording = std::make_unique<TDropRecordingSelection>(&fFrame->FrameCategory(), &fManager, &List());
  // Taken before the move, as the unique_ptr is empty afterwards. The reference stays good while
  // the frame keeps this helper.
  TDropRecordingSelection& selection = *recording;
  fFrame->SetSelectionHelper(std::move(recording));
  std::vector<std::string> errors, fonts;
  TFontPanelHooks hooks = TDockPanelFont::Hooks();
  // The hooks belong to the class and not to one panel. The old ones are put back at the end,
  // because the new one refers to a local vector of this test.
  TFontPanelHooks saved = hooks;
  hooks.fError = [&errors](const std::string& aText) { errors.push_back(aText); };
  TDockPanelFont::SetHooks(hooks);
  fFrame->fDragFontFiles = [&fonts](const std::vector<std::string>& aFiles) { fonts = aFiles; };

  const std::string folder = ::testing::TempDir() + "overviewdrop";
  std::filesystem::create_directories(folder);
  std::vector<std::string> images;
  for (const char* name : {"a.svg", "b.svg", "c.svg"}) {
    images.push_back(folder + "/" + name);
    // The stream is a temporary, so the file is written and closed at the end of this statement
    // and can be read when it is dropped.
    std::ofstream(images.back()) << "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0H10V10z\"/></svg>";
  }
  const int last = List().ItemCount() - 1;
  const int32_t count = fManager.FontContainer().Count();

  // Three images on the last-but-one cell: two cells selected, nothing imported.
  EXPECT_FALSE(fFrame->DropFiles(images, last - 1));
  ASSERT_EQ(errors, std::vector<std::string>{"The number of images exceeds the number of available cells."});
  // The cells that were available stay selected even though the drop failed.
  EXPECT_EQ(List().SelectedItems(), (std::vector<int>{last - 1, last}));
  EXPECT_TRUE(selection.fImports.empty());

  // Off the cells, a folder, a missing file: a message each, nothing imported.
  errors.clear();
  EXPECT_FALSE(fFrame->DropFiles(images, -1));
  // The first file is a good image, but one entry that cannot be read refuses the whole drop.
  EXPECT_FALSE(fFrame->DropFiles({images[0], folder}, 3));
  EXPECT_FALSE(fFrame->DropFiles({folder + "/missing.png"}, 3));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "You have to drop the image into a cell in order to import it.");
  EXPECT_NE(errors[1].find(folder), std::string::npos);
  EXPECT_NE(errors[2].find("missing.png"), std::string::npos);
  EXPECT_TRUE(selection.fImports.empty());
  EXPECT_TRUE(fonts.empty());
  EXPECT_EQ(fManager.FontContainer().Count(), count);

  // Two images on the cells from 5: both glyphs, in the list's order; a font
  // file dropped with them is not opened.
  errors.clear();
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSerif.ttf");
  // The font stands between the two images and is taken out before cells are given away. The
  // second image therefore goes to cell 6 and not to cell 7.
  EXPECT_TRUE(fFrame->DropFiles({images[0], font, images[1]}, 5));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(selection.fImports.size(), 1u);
  EXPECT_EQ(selection.fImports[0].first, (std::vector<int32_t>{List().Row(5)->GlyphIndex(), List().Row(6)->GlyphIndex()}));
  EXPECT_EQ(selection.fImports[0].second, (std::vector<std::string>{images[0], images[1]}));
  EXPECT_TRUE(fonts.empty());
  // Fonts alone go to the main window.
  EXPECT_FALSE(fFrame->DropFiles({font}, -1));
  EXPECT_EQ(fonts, std::vector<std::string>{font});
  EXPECT_TRUE(errors.empty());
  TDockPanelFont::SetHooks(saved);
  std::filesystem::remove_all(folder);
}

TEST_F(FontOverview, ListKeysOpenDeleteAndPreviewTheSelectedGlyphs) {
  std::vector<std::pair<int32_t, int>> opened;
  fFrame->OnOpenGlyphWindow = [&opened](TFrameFont&, int32_t aGlyph, int aPosition) {
    opened.emplace_back(aGlyph, aPosition);
  };
  std::vector<std::pair<bool, std::string>> previews;
  fFrame->OnSetPreviewText = [&previews](TFrameFont&, bool aAppend, const std::string& aText) {
    previews.emplace_back(aAppend, aText);
  };
  // Twelve selected with three glyph windows open: seven open.
  std::vector<std::unique_ptr<TDockPanelGlyph>> open;
  // These windows count towards the number that may be open: three here and the seven opened by
  // the key make ten, so five of the twelve selected glyphs are left out.
  for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<TDockPanelGlyph>(*fFrame));
  fFrame->SelectGlyph(36);
  // Adds the eleven rows after the focused one. The focus stays on glyph 36 while they are added,
  // which the comparison in the loop below relies on as well.
  for (int i = 1; i < 12; ++i) List().SetSelected(List().FocusedItem() + i, true);
  List().setFocus();
  QTest::keyClick(&List(), Qt::Key_Return);
  ASSERT_EQ(opened.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    // The position passed along is a running number from 0 for the windows of this one key press,
    // not a row of the list.
    EXPECT_EQ(opened[static_cast<size_t>(i)].second, i);
    EXPECT_EQ(opened[static_cast<size_t>(i)].first, List().Row(List().FocusedItem() + i)->GlyphIndex());
  }
  // With a modifier Return opens nothing.
  opened.clear();
  QTest::keyClick(&List(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(opened.empty());

  // P sets the preview text, Shift+P appends it.
  fFrame->SelectGlyph(36);
  QTest::keyClick(&List(), Qt::Key_P);
  QTest::keyClick(&List(), Qt::Key_P, Qt::ShiftModifier);
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_FALSE(previews[0].first);
  EXPECT_TRUE(previews[1].first);
  // The text is built by the manager from its own selection, so this also shows that the list's
  // selection had reached the manager before the key was handled.
  EXPECT_EQ(previews[0].second, fManager.SelectedGlyphsPreviewText());
  EXPECT_FALSE(previews[0].second.empty());

  // Delete removes the selected glyph.
  const int count = fManager.FontContainer().Count();
  // Taking the last glyph leaves the indexes of all others as they were.
  fFrame->SelectGlyph(count - 1);
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(fManager.FontContainer().Count(), count - 1);
  EXPECT_EQ(List().ItemCount(), count - 1);
}

TEST_F(FontOverview, ADirtyProjectAsksBeforeClosingAndCancelKeepsTheWindow) {
  TFontPanelHooks saved = TDockPanelFont::Hooks();
  std::vector<TMsgDlgButtons> asked;
  // Captured by reference, like saveResult, so each row of the table below can change the reply
  // without new hooks being set.
  TMsgDlgBtn answer = TMsgDlgBtn::mbCancel;
  int saves = 0;
  bool saveResult = false;
  // Starts from empty hooks, not from a copy of the saved ones, so only the two functions set here
  // can be called.
  TFontPanelHooks hooks;
  hooks.fAsk = [&](const std::string& aText, TMsgDlgButtons aButtons) {
    EXPECT_NE(aText.find("Do you want to save changes you made to project"), std::string::npos);
    asked.push_back(aButtons);
    return answer;
  };
  hooks.fSaveToProject = [&](TFrameFont&, bool) {
    ++saves;
    return saveResult;
  };
  TDockPanelFont::SetHooks(hooks);
  // A clean project closes without a question.
  EXPECT_TRUE(fPanel->CanClose(false));
  EXPECT_TRUE(asked.empty());
  // Marks the project as changed without editing a glyph; that is all the question depends on.
  fManager.Project().FontDirtyChanged(true);
  ASSERT_TRUE(fManager.Project().IsDirty());
  const TMsgDlgButtons three{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
  const TMsgDlgButtons two{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
  // Each row gives whether closing is forced, the button pressed, what saving returns and whether
  // the window closes. Yes with a failed save keeps the window open, as in the second row, but a
  // forced close goes through even then, as in the fifth.
  const struct {
    bool fForce;
    TMsgDlgBtn fAnswer;
    bool fSaved;
    bool fCloses;
  } cases[] = {
      {false, TMsgDlgBtn::mbCancel, false, false}, {false, TMsgDlgBtn::mbYes, false, false},
      {false, TMsgDlgBtn::mbYes, true, true},      {false, TMsgDlgBtn::mbNo, false, true},
      {true, TMsgDlgBtn::mbYes, false, true},      {true, TMsgDlgBtn::mbNo, false, true},
  };
  for (const auto& c : cases) {
    asked.clear();
    answer = c.fAnswer;
    saveResult = c.fSaved;
    fFrame->Initialize();  // available again
    EXPECT_EQ(fPanel->CanClose(c.fForce), c.fCloses) << c.fForce << static_cast<int>(c.fAnswer) << c.fSaved;
    ASSERT_EQ(asked.size(), 1u);
    // A forced close cannot be called off, so its question has no Cancel button.
    EXPECT_EQ(asked[0], c.fForce ? two : three);
    // Agreeing to close makes the frame unavailable, which is why every round begins with
    // Initialize. A refusal leaves it available.
    EXPECT_EQ(fFrame->Available(), !c.fCloses);
  }
  // Saving is tried for Yes only, and three of the six rows answer Yes, the one with the failed
  // save and the forced one included.
  EXPECT_EQ(saves, 3);
  TDockPanelFont::SetHooks(saved);
}

// The used-by dialog, answering with a glyph to show.
class TUsedByAnsweringTools : public TFontTools {
public:
  // Notes which glyphs it was asked about, then returns the prepared answer: a glyph index to
  // show, or -1 for none.
  int32_t ShowUsedByForm(TFontContainer&, const TSelectedGlyphList& aSelectedGlyphList) override {
    for (int i = 0; i < aSelectedGlyphList.Count(); ++i) fAskedFor.push_back(aSelectedGlyphList.Items(i));
    return fAnswer;
  }
  std::vector<int32_t> fAskedFor;
  int32_t fAnswer = -1;
};

TEST_F(FontOverview, UsedByIsOfferedForComponentsOnlyAndEditAndGlyphPropertiesReachTheirWindows) {
  TGlyphPopupMenu& popup = fFrame->GlyphPopup();
  // DejaVu Sans: A (36) is a component of Aacute and others; Aacute (131) of none.
  fFrame->SelectGlyph(131);
  popup.UpdateItems();
  EXPECT_FALSE(popup.Item("miGlyphUsedBy")->isEnabled());
  fFrame->SelectGlyph(36);
  popup.UpdateItems();
  EXPECT_TRUE(popup.Item("miGlyphUsedBy")->isEnabled());
  List().ClearSelection();
  popup.UpdateItems();
  EXPECT_FALSE(popup.Item("miGlyphUsedBy")->isEnabled());
  EXPECT_FALSE(popup.Item("miGlyphEdit")->isEnabled());

  // The dialog's answer becomes the selection; no answer leaves it.
  auto tools = std::make_unique<TUsedByAnsweringTools>();
  TUsedByAnsweringTools& usedBy = *tools;
  // The tools are shared by the whole process. The call hands back the previous ones, which are
  // set again below; the replaced object is destroyed then, and usedBy must not be used after
  // that.
  std::unique_ptr<TFontTools> saved = SetFontTools(std::move(tools));
  fFrame->SelectGlyph(36);
  popup.UpdateItems();
  usedBy.fAnswer = 131;
  popup.Item("miGlyphUsedBy")->trigger();
  EXPECT_EQ(usedBy.fAskedFor, std::vector<int32_t>{36});
  EXPECT_EQ(SelectedIndexes(), std::vector<int32_t>{131});
  usedBy.fAnswer = -1;
  fFrame->SelectGlyph(36);
  // The item is still enabled from the update above. Triggering a disabled action does nothing, so
  // that state matters here.
  popup.Item("miGlyphUsedBy")->trigger();
  EXPECT_EQ(SelectedIndexes(), std::vector<int32_t>{36});
  SetFontTools(std::move(saved));

  // Edit opens the selected glyph; Glyph Properties follows the panel.
  std::vector<int32_t> opened;
  fFrame->OnOpenGlyphWindow = [&opened](TFrameFont&, int32_t aIndex, int) { opened.push_back(aIndex); };
  popup.UpdateItems();
  // Fatal because a disabled action ignores the trigger, and the check after it would fail without
  // showing the cause.
  ASSERT_TRUE(popup.Item("miGlyphEdit")->isEnabled());
  popup.Item("miGlyphEdit")->trigger();
  EXPECT_EQ(opened, std::vector<int32_t>{36});
  bool propertiesShown = false;
  // The frame keeps no state of its own for the panel: it asks this function for the check mark
  // and calls the toggle when the item is clicked. The menu shows the new state after the next
  // update.
  fFrame->fGlyphPropertiesVisible = [&propertiesShown](const TFrameFont&) { return propertiesShown; };
  fFrame->OnToggleGlyphProperties = [&propertiesShown](TFrameFont&) { propertiesShown = !propertiesShown; };
  popup.UpdateItems();
  EXPECT_FALSE(popup.Item("miGlyphProperties")->isChecked());
  popup.Item("miGlyphProperties")->trigger();
  popup.UpdateItems();
  EXPECT_TRUE(propertiesShown);
  EXPECT_TRUE(popup.Item("miGlyphProperties")->isChecked());
  fFrame->OnOpenGlyphWindow = nullptr;
}

TEST_F(FontOverview, NextAndPreviousGlyphFollowTheListAndBeepAtItsEnds) {
  int beeps = 0;
  fFrame->OnBeep = [&beeps](const TFrameFont&) { ++beeps; };
  auto glyphAt = [this](int aItem) { return List().Row(aItem)->GlyphIndex(); };
  const int last = List().ItemCount() - 1;
  EXPECT_EQ(fFrame->NextGlyph(glyphAt(1)), glyphAt(2));
  EXPECT_EQ(fFrame->PreviousGlyph(glyphAt(2)), glyphAt(1));
  EXPECT_EQ(beeps, 0);
  // At either end the same glyph comes back together with a beep, so a caller always gets a glyph
  // it can show.
  EXPECT_EQ(fFrame->NextGlyph(glyphAt(last)), glyphAt(last));
  EXPECT_EQ(fFrame->PreviousGlyph(glyphAt(0)), glyphAt(0));
  EXPECT_EQ(beeps, 2);
  // The unmapped glyphs do not show A (36): one on in glyph order, no beep.
  TAbstractCategory& unmapped = fFrame->FrameCategory().GetGlyphsCategory()->SubCategories()[3];
  ASSERT_EQ(unmapped.Name(), "Unmapped");
  fFrame->FrameCategory().FocusCategory(unmapped);
  // With no row to start from, the step goes by glyph index, 36 to 37 and 36 to 35, and the beep
  // count stays at two.
  EXPECT_EQ(fFrame->NextGlyph(36), 37);
  EXPECT_EQ(fFrame->PreviousGlyph(36), 35);
  EXPECT_EQ(beeps, 2);
}

TEST_F(FontOverview, TheTabImageMarksAModifiedProject) {
  // A clean project has no image, which is reported as -1.
  EXPECT_EQ(fFrame->TabImageIndex(), -1);
  fManager.Project().FontDirtyChanged(true);
  EXPECT_EQ(fFrame->TabImageIndex(), TFrameFont::kModifiedFontImageIndex);
}

TEST_F(FontOverview, ASampleGlyphDroppedOnACellGivesItsOutlineAsOneUndoStep) {
  const std::string sampleFile = test::SystemFont("truetype/liberation2/LiberationSerif-Regular.ttf");
  if (sampleFile.empty()) GTEST_SKIP() << "fonts-liberation2 is needed";
  TSampleGlyphListView samples;
  samples.LoadTrueTypeFontFromFile(sampleFile);
  TGlyphContainer* sample = nullptr;
  ASSERT_TRUE(samples.OwnFontContainer().GlyphByName("Q", sample));
  // Refers into the font held by the sample list, so that list has to stay alive for as long as
  // the sample is used.
  TGlyphLayerMaster& from = *sample->Layers().DefaultMaster();

  TGlyphContainer& target = *fManager.FontContainer()[37];  // B
  TGlyphLayerMaster& to = *target.Layers().DefaultMaster();
  const int32_t elementsBefore = to.Outline().Elements().Count();
  const double widthBefore = to.Metrics().ValueAW();
  // The two widths must differ at the start, or finding them equal after the drop would not show
  // that the width was copied.
  ASSERT_NE(from.Metrics().ValueAW(), widthBefore);
  // Off the cells nothing happens.
  EXPECT_FALSE(fFrame->DropSampleGlyph(*sample, -1));
  ASSERT_TRUE(fFrame->DropSampleGlyph(*sample, ItemShowingGlyph(37)));
  EXPECT_EQ(to.Outline().Elements().Count(), from.Outline().Elements().Count());
  EXPECT_EQ(to.Metrics().ValueAW(), from.Metrics().ValueAW());
  EXPECT_NE(test::NewestUndoStep(fManager).Caption.find("Drag Sample"), std::string::npos);
  // A single step has to bring back both the outline and the advance width. Had they been recorded
  // separately, one of the two checks below would fail.
  fManager.PerformUndo(1);
  EXPECT_EQ(to.Outline().Elements().Count(), elementsBefore);
  EXPECT_EQ(to.Metrics().ValueAW(), widthBefore);
}

TEST(FontOverviewSplitter, TheTreeWidthStaysBetweenItsBoundsOrFoldsAway) {
  const struct {
    // The bounds are 100 and 300 at 96 PPI and grow with the resolution, to 200 and 600 at 192.
    // Below half the lower bound the tree folds to 0: 49 gives 0 but 50 gives 100, and at 192 PPI
    // 99 gives 0 while 150 gives 200.
    int fWidth, fFrame, fPPI, fLimited;
  } cases[] = {
      {250, 900, 96, 250}, {400, 900, 96, 300}, {80, 900, 96, 100}, {49, 900, 96, 0},
      {50, 900, 96, 100},  {150, 900, 192, 200}, {99, 900, 192, 0}, {700, 900, 192, 600},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFrameFont::LimitTreeWidth(c.fWidth, c.fFrame, c.fPPI), c.fLimited) << c.fWidth << " " << c.fPPI;
}

}  // namespace
}  // namespace vf
