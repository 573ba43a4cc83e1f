// The glyph editor's text tool, headless over DejaVu Sans: the edited
// glyph's place in the run (hb-shape judges the advances), moving through
// the run and clicking its glyphs without the run moving on screen, unmapped
// characters, components opened next to their composite, leaving the tool
// without a glyph, and the caret's blink and restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "font/glyphcontainer.h"
#include "foundation/smarttext.h"
#include "layout/glyphrun.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "project/clipboardaccess.h"
#include "project/qscundoredorepeatstreamer.h"
#include "support/mapclipboard.h"
#include "tools/fonttools.h"
#include "ui/glyphedit/glyphkeyharness.h"

namespace vf {
namespace {

using M = TGlyphMode;

class GlyphTextToolTest : public test::GlyphKeyHarness {
protected:
  // The run "aText" after the edited glyph's own item, which stays current.
  void AppendText(const std::string& aText) {
    TSmartText& text = fController->SmartText();
    text.SetCurrent(text.Current() + 1);
    text.AddText(aText);
    text.SetCurrent(0);
  }
  // The run's glyphs on screen after a frame: pixel pen positions.
  std::vector<TPointF> ScreenPositions() {
    PaintFrame();
    std::vector<TPointF> positions;
    if (TGlyphRun* run = fPainter.GlyphRun())
      for (const TGlyphPositioning* r : run->Records())
        positions.push_back({static_cast<float>(r->fLeft), static_cast<float>(r->fBase)});
    return positions;
  }
  // The first aCount glyphs (all by default).
  static void ExpectSamePlaces(const std::vector<TPointF>& aBefore, const std::vector<TPointF>& aAfter,
                               size_t aCount = SIZE_MAX) {
    ASSERT_EQ(aBefore.size(), aAfter.size());
    // The view's origin is a whole pixel: one pixel of rounding at most.
    for (size_t i = 0; i < std::min(aCount, aBefore.size()); ++i) {
      EXPECT_NEAR(aAfter[i].X, aBefore[i].X, 1.0) << i;
      EXPECT_NEAR(aAfter[i].Y, aBefore[i].Y, 1.0) << i;
    }
  }
  // The centre of the run glyph of item aItem in the last frame.
  TIntPoint CentreOfItem(int aItem) {
    TGlyphRun* run = fPainter.GlyphRun();
    const TSmartChar* item = fController->SmartText().Items(aItem);
    for (TGlyphPositioning* r : run ? run->Records() : std::vector<TGlyphPositioning*>{})
      if (r->fSmartChar == item) {
        const TDoubleRect box = r->OutlineBoundingBox();
        const bool ink = box.Right > box.Left;
        return {static_cast<int32_t>(std::lround(ink ? (box.Left + box.Right) / 2 : (r->fLeft + r->fRight) / 2)),
                static_cast<int32_t>(std::lround(ink ? (box.Top + box.Bottom) / 2 : (r->fTop + r->fBottom) / 2))};
      }
    ADD_FAILURE() << "no glyph for item " << aItem;
    return {};
  }
};

TEST_F(GlyphTextToolTest, TheEditedGlyphSitsAtTheShapersPenPositionThroughTheRun) {
  const std::vector<test::THbGlyph> shaped = test::HbShapeGlyphs(fFontFile, "AVATAR");
  ASSERT_EQ(shaped.size(), 6u);
  TControllerGlyph& c = Open("A");
  AppendText("VATAR");
  ASSERT_EQ(c.SmartText().Text(), "AVATAR");
  const std::vector<TPointF> start = ScreenPositions();
  int pen = 0;
  for (size_t k = 0; k < shaped.size(); ++k) {
    SCOPED_TRACE(k);
    if (k > 0) {
      const std::vector<TPointF> before = ScreenPositions();
      EXPECT_EQ(Press(Qt::Key_BracketRight).fDown, 0);
      ExpectSamePlaces(before, ScreenPositions());
    }
    EXPECT_EQ(c.GlyphIndex(), shaped[k].Gid);
    EXPECT_DOUBLE_EQ(c.CurrentOffsetUnits().X, pen);
    EXPECT_DOUBLE_EQ(c.CurrentOffsetUnits().Y, 0);
    pen += shaped[k].XAdvance;
  }
  // Back to the start, nothing has moved on screen.
  for (int k = 0; k < 5; ++k) Press(Qt::Key_BracketLeft);
  EXPECT_EQ(c.GlyphIndex(), shaped[0].Gid);
  ExpectSamePlaces(start, ScreenPositions());
  EXPECT_EQ(c.SmartText().Text(), "AVATAR");
}

TEST_F(GlyphTextToolTest, AnUnmappedCharacterShowsTheFirstGlyph) {
  TControllerGlyph& c = Open("A");
  AppendText("\uE000");
  Press(Qt::Key_BracketRight);
  EXPECT_EQ(c.GlyphIndex(), 0);
  EXPECT_TRUE(c.ValidGlyph());
}

TEST_F(GlyphTextToolTest, ClickingAnotherGlyphOfTheRunEditsItWhereItStands) {
  TControllerGlyph& c = Open("A");
  AppendText("IA");
  TSmartText& text = c.SmartText();
  text.SetCurrent(text.Count());
  text.AddPlaceholder();
  text.SetCurrent(0);
  const std::vector<TPointF> before = ScreenPositions();
  const int32_t a = c.GlyphIndex();
  const TCoordinatePoint scroll = fHost.fScroll;

  // The edited glyph, a placeholder and empty canvas change nothing.
  for (const TIntPoint at : {CentreOfItem(0), CentreOfItem(3), TIntPoint{4, fHost.fHeight - 4}}) {
    SCOPED_TRACE(testing::Message() << at.X << "," << at.Y);
    EXPECT_FALSE(c.ClickRunGlyph(at.X, at.Y, false));
    EXPECT_FALSE(c.ClickRunGlyph(at.X, at.Y, true));
    EXPECT_EQ(c.GlyphIndex(), a);
    EXPECT_EQ(text.Current(), 0);
    EXPECT_EQ(fHost.fScroll.X, scroll.X);
    EXPECT_EQ(fHost.fScroll.Y, scroll.Y);
  }

  // The I (solid at its centre): hover says so, the click makes it the
  // edited glyph in place.
  const TIntPoint v = CentreOfItem(1);
  EXPECT_TRUE(c.ClickRunGlyph(v.X, v.Y, false));
  EXPECT_EQ(c.GlyphIndex(), a);
  EXPECT_TRUE(c.ClickRunGlyph(v.X, v.Y, true));
  EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), "I");
  EXPECT_EQ(text.Text(), "AIA/?");
  // The placeholder shows the edited glyph: it kerns differently now.
  ExpectSamePlaces(before, ScreenPositions(), 3);
}

TEST_F(GlyphTextToolTest, DoubleClickedComponentOpensNextToItsComposite) {
  const std::vector<test::THbGlyph> shaped = test::HbShapeGlyphs(fFontFile, "\u00C1");
  ASSERT_EQ(shaped.size(), 1u);
  TControllerGlyph& c = Open("Aacute");
  AppendText("BC");
  TBaseGlyphLayer& layer = *c.ActiveLayer();
  layer.SetSelectionMode(TElementSelectionMode::smElement);
  // Nothing or two selected elements open nothing.
  layer.Selection().Clear();
  EXPECT_FALSE(c.EditSelectedComponent());
  layer.Selection().SelectAllElements();
  EXPECT_FALSE(c.EditSelectedComponent());
  EXPECT_EQ(c.SmartText().Text(), "\u00C1BC");

  // DejaVu's Aacute is A and Acute.
  layer.Selection().Clear();
  layer.Selection().AddElementSelection(1);
  EXPECT_TRUE(c.EditSelectedComponent());
  ASSERT_NE(c.GlyphContainer(), nullptr);
  EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), "Acute");
  const TSmartText& text = c.SmartText();
  ASSERT_EQ(text.Count(), 2);
  EXPECT_EQ(text.Items(0)->CodePoint(), 0xC1);
  EXPECT_EQ(text.Current(), 1);
  EXPECT_DOUBLE_EQ(c.CurrentOffsetUnits().X, shaped[0].XAdvance);
}

TEST_F(GlyphTextToolTest, LeavingTheToolOnALineBreakOrPlaceholderLeavesNoEditedGlyph) {
  struct TLeaveCase {
    int fKey;
    TShiftState fShift;
  };
  for (const TLeaveCase& k : {TLeaveCase{Qt::Key_Return, {}}, TLeaveCase{Qt::Key_P, test::kKeyCtrl}}) {
    TControllerGlyph& c = Open("B");
    Press(Qt::Key_T);
    ASSERT_EQ(c.GlyphMode(), M::GM_TextToolStarted);
    Press(k.fKey, k.fShift);
    Press(Qt::Key_Left);
    EXPECT_NO_THROW(Press(Qt::Key_Escape));
    EXPECT_EQ(c.GlyphMode(), M::GM_None);
    EXPECT_EQ(c.GlyphContainer(), nullptr);
    EXPECT_FALSE(c.ValidGlyph());
    EXPECT_NO_THROW(PaintFrame());
    // The run goes on: the next item is edited again.
    Press(Qt::Key_BracketRight);
    ASSERT_NE(c.GlyphContainer(), nullptr);
    EXPECT_EQ(c.GlyphContainer()->GetGlyphName(), "B");
  }
}

TEST_F(GlyphTextToolTest, TheCaretBlinksAndRestartsOnTextChangesKeyUpsAndScrolls) {
  TControllerGlyph& c = Open("B");
  EXPECT_EQ(TControllerGlyph::kCaretBlinkInterval, 650);
  Press(Qt::Key_T);
  ASSERT_EQ(c.GlyphMode(), M::GM_TextToolStarted);
  EXPECT_TRUE(c.CaretTimerRunning());
  EXPECT_TRUE(c.CaretVisible());
  int starts = fHost.fCaretStarts;
  EXPECT_GE(starts, 1);
  // Each tick toggles the caret; the painter hides it in the off phase.
  c.BlinkCaret();
  EXPECT_FALSE(c.CaretVisible());
  PaintFrame();
  EXPECT_TRUE(fPainter.fCaretHide);
  c.BlinkCaret();
  EXPECT_TRUE(c.CaretVisible());
  PaintFrame();
  EXPECT_FALSE(fPainter.fCaretHide);

  // A typed character restarts it, and so does the key's release.
  c.BlinkCaret();
  Down(Qt::Key_X);
  EXPECT_FALSE(c.CaretVisible());
  c.FormKeyPress(U'x');
  EXPECT_TRUE(c.CaretVisible());
  EXPECT_EQ(fHost.fCaretStarts, ++starts);
  c.BlinkCaret();
  Up(Qt::Key_X);
  EXPECT_TRUE(c.CaretVisible());
  EXPECT_EQ(fHost.fCaretStarts, ++starts);
  // A scroll restarts it.
  c.BlinkCaret();
  c.Scrolled();
  EXPECT_TRUE(c.CaretVisible());
  EXPECT_EQ(fHost.fCaretStarts, ++starts);

  // Leaving the tool stops the timer; ticks and scrolls do nothing then.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(c.CaretTimerRunning());
  EXPECT_EQ(fHost.fCaretStops, 1);
  const bool visible = c.CaretVisible();
  c.BlinkCaret();
  c.Scrolled();
  EXPECT_EQ(c.CaretVisible(), visible);
  EXPECT_EQ(fHost.fCaretStarts, starts);
}

// The glyph picker, answering with fixed glyphs.
class TTextToolPicker final : public TFontTools {
public:
  std::vector<int32_t> fChosen;
  std::vector<TGlyphMemberFormStyle> fStyles;
  bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) override {
    fStyles.push_back(aRequest.Style);
    aChosen = fChosen;
    return true;
  }
};

TEST_F(GlyphTextToolTest, PickedGlyphsAndPlaceholdersGoInAtTheCaretAndShiftPHandsTheTextOn) {
  auto picker = std::make_unique<TTextToolPicker>();
  TTextToolPicker& tools = *picker;
  std::unique_ptr<TFontTools> saved = SetFontTools(std::move(picker));
  TControllerGlyph& c = Open("B");
  tools.fChosen = {Font().GlyphIndexByName("C"), Font().GlyphIndexByName("A")};
  Press(Qt::Key_T);
  EXPECT_EQ(Press(Qt::Key_Space, test::kKeyCtrl, U' ').fDown, 0);
  EXPECT_EQ(tools.fStyles, std::vector<TGlyphMemberFormStyle>{TGlyphMemberFormStyle::gmfsTextTool});
  Press(Qt::Key_P, test::kKeyCtrl, U'\x10');
  Press(Qt::Key_Return, {}, U'\r');
  const TSmartText& text = c.SmartText();
  ASSERT_EQ(text.Count(), 5);
  // In the order of the selected-glyph list: by glyph index.
  EXPECT_EQ(text.Items(0)->GlyphName(), "A");
  EXPECT_EQ(text.Items(1)->GlyphName(), "C");
  EXPECT_EQ(text.Items(2)->CharType(), TCharType::ctPlaceholder);
  EXPECT_EQ(text.Items(3)->CharType(), TCharType::ctNewline);
  EXPECT_EQ(text.Items(4)->CodePoint(), 'B');
  Press(Qt::Key_Escape);
  SetFontTools(std::move(saved));

  std::vector<std::pair<std::string, bool>> previews;
  c.OnSetPreviewText = [&](const std::string& aText, bool aAdd) { previews.emplace_back(aText, aAdd); };
  Press(Qt::Key_P, test::kKeyShift, U'P');
  EXPECT_EQ(previews, (std::vector<std::pair<std::string, bool>>{{text.Text(), true}}));
  EXPECT_EQ(c.GlyphMode(), M::GM_None);
}

TEST_F(GlyphTextToolTest, ClipboardCommandsInTheToolCutCopyAndPasteTheText) {
  test::TMapClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
  TControllerGlyph& c = Open("A");
  AppendText("V/B");
  const int undo = fManager.UndoRedoRepeat().UndoCount();
  Press(Qt::Key_T);
  EXPECT_FALSE(c.AllowCopyToClipboard());
  c.SelectAll();
  EXPECT_TRUE(c.AllowCutToClipboard());
  c.CopySelection();
  EXPECT_EQ(clipboard.fData[kMimeText], "AV/B");
  c.CutSelection();
  EXPECT_EQ(c.SmartText().Count(), 0);
  EXPECT_TRUE(c.AllowPasteOutlineFromClipboard());
  clipboard.fData[kMimeText] = "IA/V";
  c.PasteSelection();
  EXPECT_EQ(c.SmartText().Text(), "IA/V");
  // A locked clipboard copies nothing and the text stays.
  clipboard.fOpenable = false;
  c.SelectAll();
  c.CutSelection();
  EXPECT_EQ(clipboard.fData[kMimeText], "IA/V");
  EXPECT_EQ(c.SmartText().Text(), "IA/V");
  // The font is never touched.
  EXPECT_EQ(fManager.UndoRedoRepeat().UndoCount(), undo);
  TTrueTypeFontManager::SetClipboard(nullptr);
}

}  // namespace
}  // namespace vf
