// The masters and layers panel over one-master DejaVu Sans and variable
// Inter: the rows and their names, issue codes of a layer whose contour was
// given another start point, the wrapping layer change, and the eye, lock
// and colour cells, which change the master without selecting it and leave
// the project asking to be saved.
#include "ui/glyphedit/mastersframe.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "geometry/contour.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "variation/fontmasters.h"
#include "panelgrab.h"

namespace vf {
namespace {

using I = TLayerCompatibilityIssue;
using E = TLayerCompatibilityIssueExtended;

// The first contour of aLayer starts at a later point whose on- and
// off-curve pattern matches, so only the start point differs.
void RotateMastersContourStart(TGlyphLayerMaster& aLayer) {
  // The cast gives null when the first element is not a path, and then there is no contour to
  // turn.
  auto* path = dynamic_cast<TOutlinePath*>(aLayer.Outline().Elements().Items(0));
  ASSERT_NE(path, nullptr);
  TContour& contour = path->Contour();
  const int32_t n = contour.Count();
  // k starts at 1 because 0 would leave the contour as it is. With the pattern on, off, on, off, k
  // = 1 compares on with off and fails, while k = 2 matches at every point.
  for (int32_t k = 1; k < n; ++k) {
    bool same = true;
    // The modulo wraps the shifted index round the closed contour, and the loop stops at the first
    // point that differs. With a pattern that did not match, the layers would differ in their node
    // types too and the row could show more than the start point's code.
    for (int32_t i = 0; i < n && same; ++i) same = contour[i]->OnCurve == contour[(i + k) % n]->OnCurve;
    if (!same) continue;
    // The first match is enough, and returning here keeps the failure below for contours without
    // one.
    contour.SetFirstPoint(k);
    return;
  }
  FAIL() << "no start point with the same pattern";
}

// Codes from both issue sets are joined into one string.
TEST(MastersIssueCodes, LettersFollowTheirFixedOrder) {
  struct Case {
    TInterpolationIssues issues;
    TInterpolationIssuesExtended extended;
    const char* codes;
  };
  // The second case gives M for the contour mismatch, so the S of "MS" stands for the contour
  // start. A glyph mismatch together with a contour mismatch still gives a single M, and the two
  // kinds of swap give a single W. In the last case seven issues, four from one set and three from
  // the other, give seven letters.
  const Case cases[] = {
      {{}, {}, ""},
      {{I::lciOutlineContourMismatch}, {E::lciOutlineContourStart}, "MS"},
      {{I::lciOutlineGlyphMismatch, I::lciOutlineContourMismatch}, {}, "M"},
      {{}, {E::lciOutlineGlyphSwapped, E::lciOutlineContourSwapped}, "W"},
      {{I::lciOutlineGlyphMatrix, I::lciOutlineNodeType, I::lciOutlineContourFlavour, I::lciOutlines},
       {E::lciAnchors, E::lciOutlineAngles, E::lciOutlineContourDirection},
       "OFNTDCA"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompatibilityIssueCodes(c.issues, c.extended), c.codes);
}

// Load builds the chain that the panel reads from: the manager with the font, an overview showing
// it, the glyph "o" selected there, and fInfo made active on that overview. The frame under test
// is created last and filled by Refresh.
class MastersFrameTest : public ::testing::Test {
protected:
  void Load(const std::string& aFont, const char* aPackage) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    if (!test::LoadPanelTestFont(*fManager, aFont)) GTEST_SKIP() << aPackage << " is needed";
    // The tests read IsDirty to see whether a click changed the project, so the project has to
    // start out clean.
    fManager->Project().ClearDirtyAfterLoad();
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& frame = test::ShowPanelOverview(*fPanel, *fManager);
    TFontContainer& font = fManager->FontContainer();
    TGlyphContainer* glyph = nullptr;
    ASSERT_TRUE(font.GlyphByCodepoint('o', glyph));
    fGlyph = glyph;
    // The glyph is selected in the manager first and then carried over to the overview, which
    // fInfo is activated on afterwards.
    fManager->SelectedGlyphList().SelectSingleGlyph(glyph->GlyphIndex());
    test::SelectControllerGlyphsInOverview(frame);
    fInfo.Activate(&frame);
    fFrame = std::make_unique<TMastersFrameHost>();
    // The callback only notes which master the panel asked to show. A null fShown therefore means
    // that no such request has come.
    fFrame->frame->OnShowMaster = [this](TFontMaster& aMaster) { fShown = &aMaster; };
    fFrame->resize(360, 300);
    fFrame->show();
    Refresh();
  }
  // Tests call this after changing the model by hand. fInfo is invalidated before the frame gets
  // it, so that the rows are built from the present state, and processEvents then runs whatever
  // was posted meanwhile.
  void Refresh() {
    fInfo.Invalidate();
    fFrame->frame->SetData(fInfo, {TModelChange::mcAny});
    QApplication::processEvents();
  }
  TFrameMasters& Frame() { return *fFrame->frame; }
  // A left press and release in a cell of the tree, as the user clicks.
  void ClickCell(int aNode, int aColumn) {
    // The mouse events go to the viewport, because that is the widget in a tree view that receives
    // them. A cell that is not laid out has no valid rectangle and could not be hit.
    QTreeWidget& tree = *Frame().Tree();
    const QRect cell = tree.visualRect(tree.model()->index(aNode, aColumn));
    ASSERT_TRUE(cell.isValid());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // On release the list of held buttons is empty, since the left button is already up by then,
      // while the button that caused the event is still the left one.
      QMouseEvent event(type, QPointF(cell.center()), tree.viewport()->mapToGlobal(QPointF(cell.center())),
                        Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(tree.viewport(), &event);
    }
  }
  // The host has no layout, so it passes its own size on to the frame. The frame is its child and
  // is deleted with it.
  struct TMastersFrameHost : QWidget {
    TMastersFrameHost() : frame(new TFrameMasters(this)) { frame->resize(360, 300); }
    void resizeEvent(QResizeEvent*) override { frame->resize(size()); }
    TFrameMasters* frame;
  };

  // Members are destroyed from the last to the first, so the frame goes before fInfo, and fInfo
  // before the overview and the manager with the font.
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  TGlyphContainer* fGlyph = nullptr;
  std::unique_ptr<TMastersFrameHost> fFrame;
  TFontMaster* fShown = nullptr;
};

TEST_F(MastersFrameTest, OneMasterShowsNoDefaultMarkAndTheLayerChangeStaysOnIt) {
  Load("truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core");
  ASSERT_EQ(Frame().Tree()->topLevelItemCount(), 1);
  TFontMaster& master = fManager->FontContainer().FontMasters().Get(0);
  // With a single master the name stands alone, without the " (default)" that a variable font's
  // default master gets.
  EXPECT_EQ(Frame().NameText(*Frame().RowAt(0)), master.GetName());
  EXPECT_EQ(Frame().Tree()->topLevelItem(0)->text(TFrameMasters::kColumnName).toStdString(), master.GetName());
  // With one row the next master is the same one, whether the step starts from no selection or
  // wraps round.
  EXPECT_EQ(Frame().LayerChange(TLayerChange::lcNext), &master);
  // A font that is not variable: no interpolation, a second layer cannot be deleted.
  EXPECT_FALSE(Frame().acMasterInterpolate->isEnabled());
  EXPECT_FALSE(Frame().acMasterMakeCompatible->isEnabled());
  EXPECT_FALSE(Frame().acMasterDeleteLayer->isEnabled());
  EXPECT_FALSE(Frame().acMasterAddLayer->isEnabled());
}

// The rows are checked as loaded first, so that a code seen later can only come from the changed
// contour.
TEST_F(MastersFrameTest, AnotherStartPointIsCodedInItsMastersRowAndTheLayerChangeWraps) {
  Load("truetype/inter-vf/Inter-roman.var.ttf", "fonts-inter-variable");
  TFontMasters& masters = fManager->FontContainer().FontMasters();
  ASSERT_GT(masters.Count(), 1);
  QTreeWidget& tree = *Frame().Tree();
  const int count = tree.topLevelItemCount();
  ASSERT_EQ(count, masters.Count());
  int defaults = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = Frame().NameText(*Frame().RowAt(i));
    // The default is found by comparing masters, not by the text, so the suffix is tested against
    // the model in both directions.
    const bool isDefault = Frame().RowAt(i)->FontMaster == masters.DefaultMaster();
    EXPECT_EQ(name.ends_with(" (default)"), isDefault) << name;
    // The bool counts as 0 or 1, and the sum must show exactly one default row.
    defaults += isDefault;
    EXPECT_EQ(Frame().IssuesText(*Frame().RowAt(i)), "") << name;
  }
  EXPECT_EQ(defaults, 1);

  // The outer contour of "o" starts elsewhere in a non-default layer.
  TGlyphLayers& layers = fGlyph->Layers();
  TGlyphLayerMaster* changed = nullptr;
  // The search ends at the first layer whose master is not the default one.
  for (int32_t l = 0; l < layers.Count() && !changed; ++l)
    if (layers.Items(l).Master() != masters.DefaultMaster()) changed = &layers.Items(l);
  ASSERT_NE(changed, nullptr);
  RotateMastersContourStart(*changed);
  // The contour was edited directly, so the layer list is told of the change before the rows are
  // built again.
  layers.Changed();
  Refresh();
  for (int i = 0; i < count; ++i) {
    const TFontMasterEx& row = *Frame().RowAt(i);
    // The row is matched by its layer pointer, not by its index, as layers and masters need not be
    // in the same order. Every other row must stay without a code.
    EXPECT_EQ(Frame().IssuesText(row), row.OutlineLayer == changed ? "S" : "") << row.FontMaster->GetName();
  }

  // No selection: the first row; from the last row on to the first, and back.
  EXPECT_EQ(Frame().LayerChange(TLayerChange::lcNext), Frame().RowAt(0)->FontMaster);
  Frame().LayerChanged(nullptr);
  // The layer instance stands for the layer shown in the editor. Passing it to LayerChanged moves
  // the selection to the row of its master.
  TBaseLayerInstance last;
  last.SetLayer(Frame().RowAt(count - 1)->FontMaster);
  Frame().LayerChanged(&last);
  EXPECT_TRUE(tree.topLevelItem(count - 1)->isSelected());
  EXPECT_EQ(fShown, nullptr) << "following the shown layer sends nothing back";
  // One step on from row count - 1 would be row count, which wraps to row 0. The test then moves
  // there itself with LayerChanged before it asks for the previous one, which wraps back to count
  // - 1.
  EXPECT_EQ(Frame().LayerChange(1), Frame().RowAt(0)->FontMaster);
  TBaseLayerInstance first;
  first.SetLayer(Frame().RowAt(0)->FontMaster);
  Frame().LayerChanged(&first);
  EXPECT_EQ(Frame().LayerChange(TLayerChange::lcPrevious), Frame().RowAt(count - 1)->FontMaster);
  EXPECT_TRUE(Frame().acMasterInterpolate->isEnabled());
  EXPECT_TRUE(Frame().acMasterMakeCompatible->isEnabled());
}

// Row 1 is used throughout, and the selection must stay empty until the name cell is clicked at
// the end.
TEST_F(MastersFrameTest, TheCellsChangeTheMasterWithoutSelectingItAndTheProjectAsksToBeSaved) {
  Load("truetype/inter-vf/Inter-roman.var.ttf", "fonts-inter-variable");
  QTreeWidget& tree = *Frame().Tree();
  ASSERT_GT(tree.topLevelItemCount(), 1);
  TFontMaster& master = *Frame().RowAt(1)->FontMaster;
  ASSERT_FALSE(fManager->Project().IsDirty());

  // The old value is kept and only a difference is expected, so the test holds whichever state the
  // master is loaded in.
  const bool locked = master.Locked();
  ClickCell(1, TFrameMasters::kColumnLocked);
  EXPECT_NE(master.Locked(), locked);
  EXPECT_TRUE(tree.selectedItems().isEmpty());
  EXPECT_EQ(fShown, nullptr);
  EXPECT_TRUE(fManager->Project().IsDirty());

  // Clearing the flag again makes sure that the next check sees the change of this cell and not
  // the one before.
  fManager->Project().ClearDirtyAfterLoad();
  const bool visible = master.Visible();
  ClickCell(1, TFrameMasters::kColumnVisible);
  EXPECT_NE(master.Visible(), visible);
  EXPECT_TRUE(fManager->Project().IsDirty());

  // The colour dialog: cancelled changes nothing, OK stores an opaque colour.
  fManager->Project().ClearDirtyAfterLoad();
  const TAlphaColor before = master.Color();
  // The callback takes the place of the colour dialog, and returning false is its Cancel.
  Frame().OnPickColor = [](TAlphaColor&) { return false; };
  ClickCell(1, TFrameMasters::kColumnColor);
  EXPECT_EQ(master.Color(), before);
  EXPECT_FALSE(fManager->Project().IsDirty());
  Frame().OnPickColor = [](TAlphaColor& aColor) {
    aColor = 0x00123456;
    return true;
  };
  ClickCell(1, TFrameMasters::kColumnColor);
  // The callback gives 0x00123456, with alpha 0. The stored colour has its alpha set to FF and its
  // red, green and blue unchanged.
  EXPECT_EQ(master.Color(), 0xFF123456u);
  EXPECT_TRUE(fManager->Project().IsDirty());
  EXPECT_TRUE(tree.selectedItems().isEmpty());

  // The name cell selects the row and, once the click is over, shows its master.
  ClickCell(1, TFrameMasters::kColumnName);
  EXPECT_TRUE(tree.topLevelItem(1)->isSelected());
  // sendEvent delivers the press and release at once without running the event queue, so the
  // request to show the master is handled here.
  QApplication::processEvents();
  EXPECT_EQ(fShown, &master);
}

TEST_F(MastersFrameTest, AGlyphWindowListsAMasterWithoutLayerOnlyForItsAnchors) {
  Load("truetype/inter-vf/Inter-roman.var.ttf", "fonts-inter-variable");
  TFontMasters& masters = fManager->FontContainer().FontMasters();
  // The default master keeps its layer and two others lose theirs, which takes at least three
  // masters.
  ASSERT_GT(masters.Count(), 2) << "two masters without the glyph's layer are needed";
  TGlyphLayers& layers = fGlyph->Layers();
  std::vector<TFontMaster*> dropped;
  // The loop walks the font's masters and not the glyph's layers, so deleting a layer does not
  // shift the index.
  for (int m = 0; m < masters.Count() && dropped.size() < 2; ++m)
    if (&masters.Get(m) != masters.DefaultMaster() && layers.FindByMaster(&masters.Get(m))) {
      dropped.push_back(&masters.Get(m));
      layers.DeleteMaster(&masters.Get(m));
    }
  ASSERT_EQ(dropped.size(), 2u);
  // Anchors, but no outline, in the first of them (the font's own go).
  fManager->FontContainer().GlyphAnchors().DeleteByGlyph(fGlyph);
  // With the font's own anchors gone, only dropped[0] gets an anchor. dropped[1] is left with
  // neither outline nor anchors and must have no row.
  TAnchorClass& top = fManager->FontContainer().GetFeatureSet().AnchorClasses().CreateClass("mastertop");
  fManager->FontContainer().GlyphAnchors().ForceAnchors(fGlyph, &top, false, dropped[0]).ForceAnchor(0);
  // Adding the anchor must not have brought the layer back, or the row would be listed for its
  // outline.
  ASSERT_EQ(layers.FindByMaster(dropped[0]), nullptr);

  TFrameGlyph window(*fPanel->FrameFont(), nullptr);
  window.SelectGlyph(fGlyph->GlyphIndex());
  fInfo.Activate(&window);
  Refresh();
  // The checks inside the loop say nothing if the row is missing, so this flag proves that it was
  // found.
  bool anchorsOnly = false;
  for (int i = 0; i < Frame().Tree()->topLevelItemCount(); ++i) {
    const TFontMasterEx& row = *Frame().RowAt(i);
    EXPECT_NE(row.FontMaster, dropped[1]) << "neither layer nor anchors";
    if (row.FontMaster == dropped[0]) {
      anchorsOnly = true;
      EXPECT_TRUE(row.HasAnchors);
      EXPECT_EQ(Frame().IssuesText(row), "(+)");
    }
  }
  EXPECT_TRUE(anchorsOnly);
  // One row for each layer left plus the row with anchors only. With three masters that is one
  // layer and two rows.
  EXPECT_EQ(Frame().Tree()->topLevelItemCount(), layers.Count() + 1);
  // The window is a local object and fInfo outlives it, so fInfo has to let go of it before the
  // window is destroyed.
  fInfo.Closed(&window);
}

// This test makes a picture to look at and compares nothing, so it is skipped unless a folder is
// set.
TEST_F(MastersFrameTest, TheDockedPanelIsGrabbedWhenAsked) {
  if (!test::PanelGrabFolder()) GTEST_SKIP() << "set VF_GRAB_DIR to grab the panel";
  Load("truetype/inter-vf/Inter-roman.var.ttf", "fonts-inter-variable");
  TFontMasters& masters = fManager->FontContainer().FontMasters();
  masters.Get(0).SetLocked(true);
  masters.Get(1).SetVisible(true);
  TGlyphLayers& layers = fGlyph->Layers();
  // One layer with another start point is enough to put an issue code into the picture.
  for (int32_t l = 0; l < layers.Count(); ++l)
    if (layers.Items(l).Master() != masters.DefaultMaster()) {
      RotateMastersContourStart(layers.Items(l));
      break;
    }
  layers.Changed();
  test::GrabDockedPanel(
      "masters",
      [](QWidget* aDock) {
        // The dock is the frame's parent and so owns it.
        auto* frame = new TFrameMasters(aDock);
        // Stand-ins for the shared list's eye, warning and lock images.
        frame->SetImages(nullptr, [](int aIndex) {
          return QApplication::style()->standardIcon(aIndex == 226 ? QStyle::SP_MessageBoxWarning
                                                     : aIndex == 227 ? QStyle::SP_DialogApplyButton
                                                                     : QStyle::SP_FileDialogContentsView);
        });
        return frame;
      },
      [this](QWidget& aPanel) {
        // The masters and a contour were changed after Load filled fInfo, so it is invalidated
        // before this second frame reads it.
        fInfo.Invalidate();
        static_cast<TFrameMasters&>(aPanel).SetData(fInfo, {TModelChange::mcAny});
        TBaseLayerInstance shown;
        shown.SetLayer(fManager->FontContainer().FontMasters().DefaultMaster());
        static_cast<TFrameMasters&>(aPanel).LayerChanged(&shown);
      },
      560, 360);
}

}  // namespace
}  // namespace vf
