// The glyph members panel over a DejaVu Sans glyph given three colour
// layers: order, selection both ways, the buttons, and a refill that leaves
// the glyph's own selection alone.
#include "ui/glyphedit/glyphmembersframe.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/progressthread.h"
#include "outline/layerselection.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "ui/overview/resultset.h"
#include "panelgrab.h"

namespace vf {
namespace {

// Returns the selected layer indexes in the order the selection holds them, unsorted, so a test
// can check the order of selecting as well as the membership: rows for layer 2 and then layer 0
// give {2, 0}.
std::vector<int32_t> MemberSelection(TGlyphContainer& aGlyph) {
  std::vector<int32_t> indexes;
  for (const auto& item : aGlyph.ColorGlyphs().ColorGlyphSelection().Items()) indexes.push_back(item.ElementIndex);
  return indexes;
}

// A glyph reaches the panel through a chain: the manager's selected glyph list, the overview,
// fInfo, then SetData on the frame. Members are destroyed in reverse order of declaration, so the
// frame goes first and the manager, which the others lead back to, goes last.
class GlyphMembersFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    fManager = std::make_unique<TTrueTypeFontManager>();
    // A skip here returns before fGlyph and fFrame are set; GoogleTest then leaves out the test
    // body, so nothing dereferences them.
    if (!test::LoadPanelTestFont(*fManager, "truetype/dejavu/DejaVuSans.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is needed";
    TFontContainer& font = fManager->FontContainer();
    fGlyph = font.Items(font.GlyphIndexByName("O"));
    // The order of adding fixes the layer indexes: A is 0, B is 1 and C is 2. The panel lists them
    // from the top down, so row r shows layer 2 - r.
    for (const char* member : {"A", "B", "C"}) fGlyph->ColorGlyphs().Add(font.Items(font.GlyphIndexByName(member)), 1);
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& frame = test::ShowPanelOverview(*fPanel, *fManager);
    fManager->SelectedGlyphList().SelectSingleGlyph(fGlyph->GlyphIndex());
    test::SelectControllerGlyphsInOverview(frame);
    fInfo.Activate(&frame);
    fFrame = std::make_unique<TFrameGlyphMembers>(nullptr);
  }
  // Pushes a changed glyph selection through the whole chain. The overview has to be updated
  // before fInfo is invalidated and read, or the frame would be filled from the previous glyph.
  void Refresh() {
    test::SelectControllerGlyphsInOverview(*fPanel->FrameFont());
    fInfo.Invalidate();
    fFrame->SetData(fInfo);
  }
  std::unique_ptr<TTrueTypeFontManager> fManager;
  TGlyphContainer* fGlyph = nullptr;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  std::unique_ptr<TFrameGlyphMembers> fFrame;
};

TEST_F(GlyphMembersFrameTest, ThreeColourLayersAreListedTopMostFirstAndSelectionGoesBothWays) {
  Refresh();
  TGlyphMemberListView& list = fFrame->ListView();
  ASSERT_EQ(list.ItemCount(), 3);
  const std::vector<std::string> expected = {"C", "B", "A"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<TRowGlyphData*>(list.GetRowData(i))->GlyphContainer()->Name(), expected[i]);
  EXPECT_TRUE(fFrame->acAddMember->isEnabled());
  EXPECT_FALSE(fFrame->acDeleteMember->isEnabled());

  // The first item is colour layer 2, the top-most: it cannot move up.
  list.SetSelected(0, true);
  EXPECT_EQ(MemberSelection(*fGlyph), (std::vector<int32_t>{2}));
  EXPECT_TRUE(fFrame->acDeleteMember->isEnabled());
  EXPECT_FALSE(fFrame->acMoveUp->isEnabled());
  EXPECT_TRUE(fFrame->acMoveDown->isEnabled());

  // Two selected, the focused one last; no move then.
  list.SetFocusedItem(2);
  list.SetSelected(2, true);
  EXPECT_EQ(MemberSelection(*fGlyph), (std::vector<int32_t>{2, 0}));
  EXPECT_FALSE(fFrame->acMoveUp->isEnabled());
  EXPECT_FALSE(fFrame->acMoveDown->isEnabled());

  // A refill shows the glyph's selection and writes nothing back.
  fGlyph->ColorGlyphs().ColorGlyphSelection().Clear();
  fGlyph->ColorGlyphs().ColorGlyphSelection().AddSelection(1);
  // The glyph's selection was changed behind the panel's back, while its rows 0 and 2 were still
  // selected. A refill that wrote those rows back would give {2, 0} instead of {1}.
  Refresh();
  EXPECT_EQ(MemberSelection(*fGlyph), (std::vector<int32_t>{1}));
  EXPECT_TRUE(list.Selected(1));
  EXPECT_EQ(list.SelectedCount(), 1);
  EXPECT_EQ(list.FocusedItem(), 1);

  // Moving the middle layer up is one controller step.
  fFrame->acMoveUp->trigger();
  // B changes places with C, which turns the order A, B, C into A, C, B.
  EXPECT_EQ(fGlyph->ColorGlyphs().Items(2).fGlyph->Name(), "B");
}

TEST_F(GlyphMembersFrameTest, AGlyphWithoutColourLayersOffersOnlyAddAndNoGlyphDisablesThePanel) {
  // "A" is a layer of "O" in this fixture but has no layers of its own, so the list has to be
  // empty.
  fManager->SelectedGlyphList().SelectSingleGlyph(fManager->FontContainer().GlyphIndexByName("A"));
  Refresh();
  EXPECT_EQ(fFrame->ListView().ItemCount(), 0);
  EXPECT_TRUE(fFrame->acAddMember->isEnabled());
  for (QAction* a : {fFrame->acDeleteMember, fFrame->acMoveUp, fFrame->acMoveDown}) EXPECT_FALSE(a->isEnabled());
  fManager->SelectedGlyphList().Clear();
  Refresh();
  EXPECT_FALSE(fFrame->isEnabled());
  EXPECT_FALSE(fFrame->acAddMember->isEnabled());
}

TEST_F(GlyphMembersFrameTest, TheDockedPanelIsGrabbedWhenAsked) {
  if (!test::PanelGrabFolder()) GTEST_SKIP() << "set VF_GRAB_DIR to grab the panel";
  test::GrabDockedPanel(
      "glyphmembers", [](QWidget* aDock) { return new TFrameGlyphMembers(aDock); },
      [this](QWidget& aPanel) {
        fInfo.Invalidate();
        static_cast<TFrameGlyphMembers&>(aPanel).SetData(fInfo);
        // SetData has to fill the list before a row can be selected. Row 1 is the middle layer, B.
        static_cast<TFrameGlyphMembers&>(aPanel).ListView().SetSelected(1, true);
      },
      520, 360);
}

}  // namespace
}  // namespace vf
