// A double click on a validation finding shows what it refers to in the
// glyph window: a duplicated contour of DejaVu Sans "o" is selected and
// centred through the window's controller; a point or a coordinate zooms to 5
// first.
#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlineelements.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "ui/glyphedit/problemreport.h"
#include "ui/glyphedit/validationframe.h"
#include "ui/overview/fontpanels.h"
#include "fakeglyphhost.h"
#include "panelgrab.h"

namespace vf {
namespace {

// Members are destroyed from the last to the first, so their order matters: the controller is
// handed raw pointers to fManager, fHost and fHelper, and fWindow, which comes to own it, is
// declared after all three. fHost records the zooms and centres asked of it, and the tests read
// those records instead of a real view.
class ValidationNavigationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the skip below, because googletest runs TearDown even when SetUp skips or
    // fails, and TearDown writes this value back.
    fSavedRealTime = AppSettings().EnableGlyphProblemDetection;
    AppSettings().EnableGlyphProblemDetection = true;
    if (!test::LoadPanelTestFont(fManager, "truetype/dejavu/DejaVuSans.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is needed";
    TFontContainer& font = fManager.FontContainer();
    fGlyphIndex = font.GlyphIndexByName("o");
    ASSERT_GE(fGlyphIndex, 0);
    // The outer contour once more: a duplicate the report points at.
    fLayer = font.Items(fGlyphIndex)->Layers().DefaultMaster();
    TOutlineElements& elements = fLayer->Outline().Elements();
    elements.AddElement(*elements.Items(0));
    // The contour went straight into the element list, so the issues are invalidated to make the
    // report cover the changed outline.
    fLayer->Issues().Invalidate();

    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& overview = test::ShowPanelOverview(*fPanel, fManager);
    fManager.SelectedGlyphList().SelectSingleGlyph(fGlyphIndex);
    test::SelectControllerGlyphsInOverview(overview);
    fWindow = std::make_unique<TFrameGlyph>(overview, nullptr);
    fWindow->SelectGlyph(fGlyphIndex);
    fHelper = std::make_unique<TGlyphSelectionHelper>(fManager, nullptr);
    auto controller = std::make_unique<TControllerGlyph>(nullptr, &fHost, &fManager, fHelper.get(), nullptr);
    // The host gets the raw pointer while the controller is still held here. It stays valid after
    // the move below, which hands over ownership and leaves the object where it is.
    fHost.fController = controller.get();
    ASSERT_TRUE(controller->JumpToGlyph(fGlyphIndex));
    fWindow->SetController(std::move(controller));
    fInfo.Activate(fWindow.get());
    fFrame = std::make_unique<TFrameValidation>(nullptr);
    // Whichever glyph window the frame asks about, it gets fHost, so its navigation ends up in
    // fZooms and fCentres.
    fFrame->OnGlyphWindowHost = [this](TFrameGlyph&) { return &fHost; };
    fInfo.Invalidate();
    fFrame->SetData(fInfo);
  }
  void TearDown() override { AppSettings().EnableGlyphProblemDetection = fSavedRealTime; }

  bool fSavedRealTime = true;
  TTrueTypeFontManager fManager;
  int32_t fGlyphIndex = -1;
  TGlyphLayerMaster* fLayer = nullptr;
  std::unique_ptr<TDockPanelFont> fPanel;
  test::TFakeGlyphHost fHost;
  std::unique_ptr<TGlyphSelectionHelper> fHelper;
  std::unique_ptr<TFrameGlyph> fWindow;
  TActiveFormInfo fInfo;
  std::unique_ptr<TFrameValidation> fFrame;
};

// The first node below aItem (or aItem) whose entry names an element.
QTreeWidgetItem* FirstElementNode(QTreeWidgetItem* aItem) {
  // The tree keeps the report entry as a void pointer under Qt::UserRole + 1. A node without one
  // gives null here, and the search goes on with its children.
  auto* entry = static_cast<const TRecurReportList*>(aItem->data(0, Qt::UserRole + 1).value<void*>());
  if (entry && entry->HasValidData == TValidationDetailType::dtElement) return aItem;
  for (int i = 0; i < aItem->childCount(); ++i)
    if (QTreeWidgetItem* found = FirstElementNode(aItem->child(i))) return found;
  return nullptr;
}

TEST_F(ValidationNavigationTest, DoubleClickingADuplicateContourSelectsAndCentresIt) {
  QTreeWidget& tree = *fFrame->Tree();
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  QTreeWidgetItem* node = FirstElementNode(tree.topLevelItem(0));
  ASSERT_NE(node, nullptr) << "the duplicate names its contour";
  const auto* entry = static_cast<const TRecurReportList*>(node->data(0, Qt::UserRole + 1).value<void*>());
  // Setting up the window may already have centred something, so only growth beyond this number
  // counts.
  const size_t centres = fHost.fCentres.size();
  // The signal is emitted by hand and no mouse event selects the row, so the test first makes the
  // node the only selected one.
  tree.clearSelection();
  node->setSelected(true);
  emit tree.itemDoubleClicked(node, 0);
  TGlyphLayerSelection& selection = fWindow->Controller()->ActiveLayer()->Selection();
  ASSERT_EQ(selection.ElementSelection().Count(), 1);
  EXPECT_EQ(selection.ElementSelection().Item(0).ElementIndex, entry->ElementIndex);
  EXPECT_GT(fHost.fCentres.size(), centres);
}

TEST_F(ValidationNavigationTest, APointAndACoordinateZoomToFiveFirst) {
  // These entries never enter the tree; they go straight to ShowEntryInGlyphWindow. The references
  // are used after later Add calls, so entries have to stay in place while the report grows.
  TRecurReportList report;
  const TRecurReportList& point = *report.Add(fGlyphIndex, "point", 3, 1, TValidationReportType::vrtRedundantPoints);
  const TRecurReportList& place =
      *report.Add(fGlyphIndex, "place", TCoordinatePoint{250.25, -12.5}, TValidationReportType::vrtIntersecting);
  const TRecurReportList& none = *report.Add(fGlyphIndex, "none", TValidationReportType::vrtIntersecting);

  fHost.fZooms.clear();
  fFrame->ShowEntryInGlyphWindow(point);
  ASSERT_FALSE(fHost.fZooms.empty());
  // Only the first zoom is checked: 5 has to come before whatever else showing the point does.
  EXPECT_EQ(fHost.fZooms.front(), std::make_pair(5.0, true));
  TGlyphLayerSelection& selection = fWindow->Controller()->ActiveLayer()->Selection();
  ASSERT_EQ(selection.PointSelection().Count(), 1);
  EXPECT_EQ(selection.PointSelection().Item(0).ElementIndex, 1);
  EXPECT_EQ(selection.PointSelection().Item(0).PointIndex, 3);

  fHost.fZooms.clear();
  fHost.fCentres.clear();
  fFrame->ShowEntryInGlyphWindow(place);
  // A coordinate is stricter than a point: exactly one zoom and one centre. The fractions 250.25
  // and -12.5 would expose rounding to whole units.
  EXPECT_EQ(fHost.fZooms, (std::vector<std::pair<double, bool>>{{5.0, true}}));
  ASSERT_EQ(fHost.fCentres.size(), 1u);
  EXPECT_DOUBLE_EQ(fHost.fCentres[0].X, 250.25);
  EXPECT_DOUBLE_EQ(fHost.fCentres[0].Y, -12.5);

  fHost.fZooms.clear();
  fHost.fCentres.clear();
  // An entry with neither element, point nor coordinate leaves the view alone, so both records
  // stay empty.
  fFrame->ShowEntryInGlyphWindow(none);
  EXPECT_TRUE(fHost.fZooms.empty());
  EXPECT_TRUE(fHost.fCentres.empty());
}

}  // namespace
}  // namespace vf
