// The anchors panel over DejaVu Sans and variable Inter: rows per ligature
// component, the names and refusals at an interpolated location, selection
// into the glyph, and an in-place X edit that becomes one controller step
// after the tree has finished editing, read back by fontTools from the
// exported GPOS.
#include "ui/glyphedit/anchormanagerframe.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/layerselection.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/undostep.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "panelgrab.h"

namespace vf {
namespace {

// Drives the anchors panel against a real font manager and overview panel, then compares its rows,
// action states and refusals with the anchors stored in the font. Load comes first and builds
// manager, overview and frame; Show then makes one glyph current in the manager, passes that
// selection to the overview and fills the frame. The frame does not follow changes made directly
// in the font or the glyph's selection, so a test calls Refresh after them. Edits run the other
// way: a row or toolbar action goes through the controller, and the result is read from the
// container, the undo list or an exported font.
class AnchorManagerFrameTest : public ::testing::Test {
protected:
  void Load(const std::string& aFont, const char* aPackage) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    if (!test::LoadPanelTestFont(*fManager, aFont)) GTEST_SKIP() << aPackage << " is needed";
    fPanel = std::make_unique<TDockPanelFont>();
    test::ShowPanelOverview(*fPanel, *fManager);
    // No Qt parent is given, so the unique_ptr is the sole owner of the frame.
    fFrame = std::make_unique<TAnchorManagerFrame>(nullptr);
    fFrame->resize(360, 300);
    fFrame->show();
  }
  // The order matters: the manager's selection is set first, the overview copies it, and the form
  // info is then activated on that overview frame before the panel is filled from it.
  void Show(TGlyphContainer& aGlyph) {
    fManager->SelectedGlyphList().SelectSingleGlyph(aGlyph.GlyphIndex());
    test::SelectControllerGlyphsInOverview(*fPanel->FrameFont());
    fInfo.Activate(fPanel->FrameFont());
    Refresh();
  }
  // Invalidating before SetData makes the panel work from form info marked stale, not from what an
  // earlier call left there. With aSelectionOnly the rows stay and the glyph's anchor selection is
  // shown again.
  void Refresh(bool aSelectionOnly = false) {
    fInfo.Invalidate();
    fFrame->SetData(fInfo, aSelectionOnly);
  }
  // The name must exist in the font. A fatal assertion needs a void function, so the check here is
  // an EXPECT and Items still runs with the index that was found.
  TGlyphContainer& GlyphNamed(const std::string& aName) {
    TFontContainer& font = fManager->FontContainer();
    const int32_t index = font.GlyphIndexByName(aName);
    EXPECT_GE(index, 0) << aName;
    return *font.Items(index);
  }
  int Rows() const { return fFrame->Tree()->topLevelItemCount(); }

  // Members are destroyed in reverse order of declaration: the frame goes before the form info it
  // was given, and the overview panel before the manager it shows.
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  std::unique_ptr<TAnchorManagerFrame> fFrame;
};

// The first base-side anchor of a glyph that a mark lookup of the font uses.
struct TUsedBaseAnchor {
  // Both pointers are set together or both stay null, so a test needs to check one of them. They
  // point into the font and are not owned.
  TGlyphContainer* Glyph = nullptr;
  TVarAnchorSet* Set = nullptr;
};

// Tries the glyphs in the listed order and returns the first set that is on the base side, is not
// cursive, has an anchor for component 0 in aMaster and is counted as referenced. Both pointers
// are null if none qualifies.
TUsedBaseAnchor FirstUsedBaseAnchor(TFontContainer& aFont, TFontMaster& aMaster) {
  // The counters are brought up to date first because the search below decides by fRefCount.
  aFont.GetFeatureSet().UpdateReferenceAnchorCounters();
  for (const char* name : {"a", "e", "o", "A"}) {
    TGlyphContainer* glyph = aFont.Items(aFont.GlyphIndexByName(name));
    TVarAnchorSetList* sets = nullptr;
    if (!glyph || !aFont.GlyphAnchors().FindByGlyph(glyph, sets) || !sets) continue;
    for (int32_t s = 0; s < sets->Count(); ++s) {
      TVarAnchorSet& set = (*sets)[s];
      const TOTGPOSAnchor* anchor = set.FindAnchor(0, &aMaster);
      // The order of the conditions guards the reads: the class is checked for null before
      // fIsCursive, and the anchor for existence before fRefCount.
      if (!set.Mark() && set.AnchorClass() && !set.AnchorClass()->fIsCursive && AnchorExists(anchor) &&
          anchor->fRefCount > 0)
        return {glyph, &set};
    }
  }
  return {};
}

// Follows one X edit from the typed text through the event queue into the undo list, the stored
// anchor and the exported font. Refused texts are tried first, so that the undo count taken before
// them also serves as the base for the real edit.
TEST_F(AnchorManagerFrameTest, AnInPlaceEditIsOneQueuedStepThatTheExportedGposCarries) {
  Load("truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core");
  TFontContainer& font = fManager->FontContainer();
  TFontMaster& master = *font.DefaultMaster();
  const TUsedBaseAnchor used = FirstUsedBaseAnchor(font, master);
  ASSERT_NE(used.Glyph, nullptr) << "DejaVu Sans has mark-to-base anchors on a, e, o or A";
  Show(*used.Glyph);
  ASSERT_GT(Rows(), 0);
  int node = -1;
  // The class name alone could also match a row of another type, so the type column must read Base
  // as well. The loop stops at the first hit.
  for (int i = 0; i < Rows() && node < 0; ++i)
    if (fFrame->NodeText(i, TAnchorManagerFrame::kColumnName) == used.Set->AnchorClass()->fName &&
        fFrame->NodeText(i, TAnchorManagerFrame::kColumnType) == "Base")
      node = i;
  ASSERT_GE(node, 0);
  EXPECT_EQ(fFrame->NodeImageIndex(node), 222) << "a manual anchor a lookup refers to";
  // Held by reference, not copied: the checks after the edit read the new X through it, so the
  // edit has to change this anchor object in place.
  const TOTGPOSAnchor& anchor = *used.Set->FindAnchor(0, &master);
  EXPECT_EQ(fFrame->NodeText(node, TAnchorManagerFrame::kColumnX), std::to_string(anchor.fXCoord));
  ASSERT_TRUE(fFrame->CanEditNode(node, TAnchorManagerFrame::kColumnX));
  EXPECT_FALSE(fFrame->CanEditNode(node, TAnchorManagerFrame::kColumnName));

  // Text that is no integer, and the current value, change nothing.
  const int undo = fManager->UndoRedoRepeat().UndoCount();
  EXPECT_FALSE(fFrame->NodeEdited(node, TAnchorManagerFrame::kColumnX, "12.5"));
  EXPECT_FALSE(fFrame->NodeEdited(node, TAnchorManagerFrame::kColumnX, "x"));
  EXPECT_FALSE(fFrame->NodeEdited(node, TAnchorManagerFrame::kColumnX, std::to_string(anchor.fXCoord)));
  // An accepted edit reaches the undo list through the queue. Without running the queue here, the
  // unchanged count would not show that the three texts were refused.
  QApplication::processEvents();
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undo);

  // The user types into the tree's editor; the change waits for the queue.
  const int y = anchor.fYCoord;
  // Any offset other than zero would do, since the current value is refused as no change. The old
  // Y is copied beforehand because anchor shows live values.
  const int x = anchor.fXCoord + 37;
  QTreeWidget& tree = *fFrame->Tree();
  tree.editItem(tree.topLevelItem(node), TAnchorManagerFrame::kColumnX);
  // editItem creates the line edit as a descendant of the tree, so it can be found by its type.
  auto* editor = tree.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::number(x));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key at once, without the queue. The undo count right after it therefore
  // shows that Return alone has not yet changed the font.
  QApplication::sendEvent(editor, &enter);
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undo);
  // The editor commits through the queue, and the panel's edit follows it.
  for (int turn = 0; turn < 2; ++turn) QApplication::processEvents();
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), undo + 1);
  EXPECT_TRUE(test::NewestUndoStep(*fManager).Caption.ends_with("Modify Anchor"))
      << test::NewestUndoStep(*fManager).Caption;
  EXPECT_EQ(anchor.fXCoord, x);
  EXPECT_EQ(anchor.fYCoord, y);

  // fontTools reads the new position from the exported mark-to-base subtables.
  test::TScratch scratch("anchorpanel");
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  const std::string out = scratch.fPath + "/moved.ttf";
  TOpenTypeExporter(font, options, nullptr).ExportToFile(out);
  const std::string dump = scratch.fPath + "/gpos";
  const test::TProcessResult peer =
      test::RunProcess({test::DebianPython(), test::FixturePath("gposmark_peer.py"), "dump", out, dump});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // The blanks around the numbers prevent partial matches: "b 6 " does not match a line for glyph
  // 68, and " 37,0" does not match one ending in 137,0.
  const std::string wanted = "b " + std::to_string(used.Glyph->GlyphIndex()) + " ";
  const std::string position = " " + std::to_string(x) + "," + std::to_string(y);
  bool found = false;
  // The dump is spread over numbered files. A number without a file is skipped instead of ending
  // the search, so gaps do no harm.
  for (int k = 0; k < 500 && !found; ++k) {
    std::ifstream in(dump + "." + std::to_string(k));
    if (!in) continue;
    for (std::string line; std::getline(in, line) && !found;)
      found = line.starts_with(wanted) && line.ends_with(position);
  }
  EXPECT_TRUE(found) << "no base anchor" << position << " for glyph " << used.Glyph->GlyphIndex();
}

// Puts two anchors of one class on the components of "fi" and checks their rows, then the
// selection in both directions: from the tree into the glyph, and from the glyph back into the
// tree.
TEST_F(AnchorManagerFrameTest, LigatureComponentsGetARowEachAndSelectionGoesToTheGlyph) {
  Load("truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core");
  TFontContainer& font = fManager->FontContainer();
  TFontMaster& master = *font.DefaultMaster();
  TGlyphContainer& ligature = GlyphNamed("fi");
  TAnchorClass& top = font.GetFeatureSet().AnchorClasses().CreateClass("ligtop");
  fManager->AddAnchor(ligature, master, top, false, 0, 150, 760);
  fManager->AddAnchor(ligature, master, top, false, 1, 420, 760);
  // Starting from an empty selection, Delete must be off below, and the later count of 2 can come
  // from the two selected rows alone.
  ligature.GetAnchorSelection().ClearItems();
  Show(ligature);
  int first = -1;
  // The comparison is exact, so it finds component 0, whose row has the bare class name. Component
  // 1 has the suffix " 1" and is expected in the row after it.
  for (int i = 0; i < Rows(); ++i)
    if (fFrame->NodeText(i, TAnchorManagerFrame::kColumnName) == "ligtop") first = i;
  ASSERT_GE(first, 0);
  ASSERT_LT(first + 1, Rows());
  EXPECT_EQ(fFrame->NodeText(first + 1, TAnchorManagerFrame::kColumnName), "ligtop 1");
  EXPECT_EQ(fFrame->NodeText(first + 1, TAnchorManagerFrame::kColumnX), "420");
  // The class was created by the test and no lookup was made for it, hence 221 here against 222
  // for the referenced anchor in the test above.
  EXPECT_EQ(fFrame->NodeImageIndex(first + 1), 221);
  EXPECT_TRUE(fFrame->acAddAnchor->isEnabled());
  EXPECT_FALSE(fFrame->acDeleteAnchor->isEnabled());

  // Two rows selected: both anchors in the glyph; edit wants exactly one.
  QTreeWidget& tree = *fFrame->Tree();
  // Qt signals the selection change during setSelected, so the actions and the glyph's selection
  // can be checked without running the event queue.
  tree.topLevelItem(first)->setSelected(true);
  EXPECT_TRUE(fFrame->acEdit->isEnabled());
  tree.topLevelItem(first + 1)->setSelected(true);
  const TAnchorSelection& selection = ligature.GetAnchorSelection();
  EXPECT_EQ(selection.Count(), 2);
  EXPECT_TRUE(selection.AnchorSelectionExists(top.fId, false, 0));
  EXPECT_TRUE(selection.AnchorSelectionExists(top.fId, false, 1));
  EXPECT_FALSE(fFrame->acEdit->isEnabled());
  EXPECT_TRUE(fFrame->acDeleteAnchor->isEnabled());

  // The glyph's selection comes back on a selection-only refill.
  ligature.GetAnchorSelection().ClearItems();
  // Written straight into the glyph's selection, past the panel. The tree still shows both rows
  // selected until the refill, which must drop component 0 and keep component 1.
  ligature.GetAnchorSelection().AddSelection(top.fId, false, 1);
  Refresh(true);
  EXPECT_FALSE(tree.topLevelItem(first)->isSelected());
  EXPECT_TRUE(tree.topLevelItem(first + 1)->isSelected());

  // An auto-attached anchor is not edited, in place or through the dialog.
  font.GlyphAnchors().FindAnchor(&ligature, &top, false, 1, &master)->fFlags |= TOTGPOSAnchor::cFlagAutoAttached;
  // The flag was set on the stored anchor behind the panel's back, so the new icon needs a full
  // refill.
  Refresh();
  EXPECT_EQ(fFrame->NodeImageIndex(first + 1), 223);
  EXPECT_FALSE(fFrame->CanEditNode(first + 1, TAnchorManagerFrame::kColumnY));

  // No glyph: everything off.
  fManager->SelectedGlyphList().Clear();
  // The overview has to copy the emptied list before the refill, as in Show, because the form info
  // was activated on the overview frame.
  test::SelectControllerGlyphsInOverview(*fPanel->FrameFont());
  Refresh();
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(fFrame->isEnabled());
  EXPECT_FALSE(fFrame->acAnchorManager->isEnabled());
}

// Replaces the controller's two anchor dialogs by lambdas and runs add, edit and delete through
// the toolbar actions, checking the stored anchor and the row count after them.
TEST_F(AnchorManagerFrameTest, TheToolbarAddsEditsAndDeletesThroughTheController) {
  Load("truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core");
  TFontContainer& font = fManager->FontContainer();
  TFontMaster& master = *font.DefaultMaster();
  TGlyphContainer& glyph = GlyphNamed("fi");
  TAnchorClass& top = font.GetFeatureSet().AnchorClasses().CreateClass("tooltop");
  Show(glyph);
  // The glyph may already have anchors of its own, so later counts are compared with this one: one
  // more after adding, the same again after deleting.
  const int rows = Rows();
  int dialogs = 0;
  // The dialogs are static to the manager class, and these lambdas capture locals by reference.
  // They are therefore taken out again at the end of the test.
  TTrueTypeFontManager::SetAnchorDialogs(
      [&](TTrueTypeFontManager&, TGlyphContainer&, TFontMaster&, TIntPoint aPos,
          TTrueTypeFontManager::TAddAnchorChoice& aChoice) {
        EXPECT_EQ(aPos.X, 0);
        EXPECT_EQ(aPos.Y, 0);
        aChoice.Class = &top;
        aChoice.X = 80;
        aChoice.Y = 640;
        return true;
      },
      [&](int32_t& aX, int32_t& aY) {
        ++dialogs;
        // Changes the anchor added at (80, 640), so the stored position must become 80 + 5 = 85
        // and 640 - 5 = 635.
        aX += 5;
        aY -= 5;
        return true;
      });
  fFrame->acAddAnchor->trigger();
  Refresh();
  ASSERT_EQ(Rows(), rows + 1);
  int node = -1;
  for (int i = 0; i < Rows(); ++i)
    if (fFrame->NodeText(i, TAnchorManagerFrame::kColumnName) == "tooltop") node = i;
  ASSERT_GE(node, 0);

  // Edit works on the focused row, through the controller's dialog.
  QTreeWidget& tree = *fFrame->Tree();
  // With the selection emptied first, the row made current next is the one that Edit has to work
  // on.
  glyph.GetAnchorSelection().ClearItems();
  Refresh(true);
  tree.setCurrentItem(tree.topLevelItem(node));
  ASSERT_TRUE(fFrame->acEdit->isEnabled());
  fFrame->acEdit->trigger();
  const TOTGPOSAnchor* anchor = font.GlyphAnchors().FindAnchor(&glyph, &top, false, 0, &master);
  ASSERT_TRUE(AnchorExists(anchor));
  EXPECT_EQ(anchor->fXCoord, 85);
  EXPECT_EQ(anchor->fYCoord, 635);
  // An auto-attached anchor is left alone.
  font.GlyphAnchors().FindAnchor(&glyph, &top, false, 0, &master)->fFlags |= TOTGPOSAnchor::cFlagAutoAttached;
  // Called directly and without a refill after setting the flag, so the refusal must come from the
  // anchor itself and not from a disabled action. The dialog count stays at the 1 from the edit
  // above.
  fFrame->EditAnchorOfFocusedNode();
  EXPECT_EQ(dialogs, 1);
  font.GlyphAnchors().FindAnchor(&glyph, &top, false, 0, &master)->fFlags &= ~TOTGPOSAnchor::cFlagAutoAttached;

  // Delete takes the selected anchors of the shown master.
  Refresh();
  tree.clearSelection();
  tree.topLevelItem(node)->setSelected(true);
  fFrame->acDeleteAnchor->trigger();
  // Existence is decided by AnchorExists, not by comparing the returned pointer with null.
  EXPECT_FALSE(AnchorExists(font.GlyphAnchors().FindAnchor(&glyph, &top, false, 0, &master)));
  Refresh();
  EXPECT_EQ(Rows(), rows);
  TTrueTypeFontManager::SetAnchorDialogs(nullptr, nullptr);
}

TEST_F(AnchorManagerFrameTest, AtAnInterpolatedLocationNamesAreMarkedAndNothingIsEdited) {
  Load("truetype/inter-vf/Inter-roman.var.ttf", "fonts-inter-variable");
  TFontContainer& font = fManager->FontContainer();
  TFontMasters& masters = font.FontMasters();
  ASSERT_GT(masters.Count(), 1);
  TGlyphContainer* found = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint('o', found));
  TGlyphContainer& glyph = *found;
  TAnchorClass& top = font.GetFeatureSet().AnchorClasses().CreateClass("vartop");
  // Gives the anchor to all masters, with X at 200, 240, 280 and so on, so that the class can be
  // listed at a location between them.
  for (int m = 0; m < masters.Count(); ++m) fManager->AddAnchor(glyph, masters.Get(m), top, false, 0, 200 + 40 * m, 600);
  Show(glyph);
  ASSERT_GT(Rows(), 0);
  for (int i = 0; i < Rows(); ++i)
    EXPECT_FALSE(fFrame->NodeText(i, TAnchorManagerFrame::kColumnName).ends_with(" (+)"));

  // Half way between the default master and another one.
  TFontMaster* other = nullptr;
  for (int m = 0; m < masters.Count() && !other; ++m)
    if (&masters.Get(m) != masters.DefaultMaster()) other = &masters.Get(m);
  TVarTuple tuple = other->GetTuple();
  // Halving the coordinates gives the midpoint provided the default master lies at zero on the
  // axes: 1 becomes 0.5, and an axis at 0 stays there.
  for (int a = 0; a < tuple.Count(); ++a) tuple[a] = tuple[a] / 2;
  TBaseLayerInstance between;
  between.SetInstance(tuple);
  fInfo.UpdateLayer(between);
  Refresh();
  ASSERT_GT(Rows(), 0);
  bool listed = false;
  for (int i = 0; i < Rows(); ++i) {
    const std::string name = fFrame->NodeText(i, TAnchorManagerFrame::kColumnName);
    EXPECT_TRUE(name.ends_with(" (+)")) << name;
    listed = listed || name == "vartop (+)";
    EXPECT_FALSE(fFrame->CanEditNode(i, TAnchorManagerFrame::kColumnX));
    // NodeEdited is called even though CanEditNode said no: a text that arrives anyway must be
    // refused too.
    EXPECT_FALSE(fFrame->NodeEdited(i, TAnchorManagerFrame::kColumnY, "5"));
  }
  EXPECT_TRUE(listed);
  // A row is selected so that Delete and Edit are off because of the location and not for lack of
  // a selection.
  fFrame->Tree()->topLevelItem(0)->setSelected(true);
  for (QAction* a : {fFrame->acAddAnchor, fFrame->acDeleteAnchor, fFrame->acEdit}) EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(fFrame->acAnchorManager->isEnabled());
}

TEST_F(AnchorManagerFrameTest, TheDockedPanelIsGrabbedWhenAsked) {
  if (!test::PanelGrabFolder()) GTEST_SKIP() << "set VF_GRAB_DIR to grab the panel";
  Load("truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core");
  TFontContainer& font = fManager->FontContainer();
  TGlyphContainer& ligature = GlyphNamed("fi");
  TAnchorClass& top = font.GetFeatureSet().AnchorClasses().CreateClass("ligtop");
  fManager->AddAnchor(ligature, *font.DefaultMaster(), top, false, 0, 150, 760);
  fManager->AddAnchor(ligature, *font.DefaultMaster(), top, false, 1, 420, 760);
  Show(GlyphNamed("a"));
  Show(ligature);
  test::GrabDockedPanel(
      "anchors",
      [](QWidget* aDock) {
        // The dock is the Qt parent and deletes this frame. It is separate from the fixture's
        // fFrame, which is why the fill step below repeats what Refresh does.
        auto* frame = new TAnchorManagerFrame(aDock);
        frame->SetImages(nullptr, [](int aIndex) {
          return QApplication::style()->standardIcon(aIndex == 222 ? QStyle::SP_DialogApplyButton
                                                                   : QStyle::SP_FileIcon);
        });
        return frame;
      },
      [this](QWidget& aPanel) {
        fInfo.Invalidate();
        static_cast<TAnchorManagerFrame&>(aPanel).SetData(fInfo, false);
        // Row 0 exists because two anchors were added to the shown glyph above.
        static_cast<TAnchorManagerFrame&>(aPanel).Tree()->topLevelItem(0)->setSelected(true);
      },
      560, 360);
}

}  // namespace
}  // namespace vf
