// The glyph properties panel's generate and select-character buttons as the
// main window binds them, on DejaVu Sans: each a single controller step on
// the selected glyph; a symbol font refuses name generation.
#include "app/glyphpropertiesbuttons.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/codepointnotation.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/glyphpropertiesframe.h"
#include "ui/glyphedit/panelgrab.h"
#include "ui/overview/fontpanels.h"

namespace vf {
namespace {

// Wires a real font manager, overview panel and properties frame together, with the error message
// and the character dialog replaced by callbacks that the fixture records or answers. Each test
// changes the glyph or the frame's fields, clicks a button, then compares the glyph and the number
// of undo steps with the values before the click. After a change made through the manager, Refresh
// has to run before the frame shows it.
class GlyphPropertiesButtonsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto names = std::make_unique<TGlyphNames>();
    names->LoadFromText(BuiltInStandardGlyphList);
    SetSuggestedGlyphNames(std::move(names));
    // The skip leaves SetUp early with fPanel, fGlyph and fFrame still null; GoogleTest then
    // passes over the test body but still runs TearDown, which touches none of them.
    if (!test::LoadPanelTestFont(fManager, "truetype/dejavu/DejaVuSans.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is needed";
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& overview = test::ShowPanelOverview(*fPanel, fManager);
    fGlyph = fManager.FontContainer().Items(fManager.FontContainer().GlyphIndexByName("A"));
    fManager.SelectedGlyphList().SelectSingleGlyph(fGlyph->GlyphIndex());
    test::SelectControllerGlyphsInOverview(overview);
    fInfo.Activate(&overview);
    fFrame = std::make_unique<TGlyphPropertiesFrame>(nullptr);
    BindGlyphPropertiesButtons(
        *fFrame, fInfo, [this](const std::string& aMessage) { fErrors.push_back(aMessage); },
        [this](TFontContainer&, int32_t aPreselected) {
          fPreselected = aPreselected;
          return fChosen;
        });
    Refresh();
  }
  void TearDown() override { SetSuggestedGlyphNames(nullptr); }
  // Invalidates first, so that SetData reads the glyph's present state into the fields the buttons
  // work from.
  void Refresh() {
    fInfo.Invalidate();
    fFrame->SetData(fInfo);
  }
  // Tests compare differences of this count, as their own preparations add undo steps too.
  int Steps() const { return fManager.UndoRedoRepeat().UndoCount(); }

  TTrueTypeFontManager fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  TGlyphContainer* fGlyph = nullptr;
  std::unique_ptr<TGlyphPropertiesFrame> fFrame;
  std::vector<std::string> fErrors;
  // -2 is no code point, so a value left at -2 shows that the dialog callback did not run.
  int32_t fPreselected = -2;
  int32_t fChosen = -1;
};

TEST_F(GlyphPropertiesButtonsTest, NameAndCodePointsAreGeneratedFromEachOtherInOneStepEach) {
  fInfo.SyncSelectedGlyph();
  fManager.ActionGlyphPropertyChange(TGlyphProperty::gpName, "renamed");
  Refresh();
  ASSERT_EQ(fFrame->edName->text().toStdString(), "renamed");
  // Counted after the rename, which is a step of its own; the click must add exactly one more.
  int steps = Steps();
  fFrame->btnGenerateName->click();
  EXPECT_EQ(fGlyph->Name(), "A");
  EXPECT_EQ(Steps(), steps + 1);

  // With the code points emptied, the name "A" is the source left for getting 0x41 back.
  fManager.ActionGlyphCodepointsChange("");
  Refresh();
  ASSERT_TRUE(fGlyph->CodePoints().Empty());
  steps = Steps();
  fFrame->btnGenerateCodePoint->click();
  EXPECT_EQ(fGlyph->CodePoints().Items(), std::vector<int32_t>{0x41});
  EXPECT_EQ(Steps(), steps + 1);

  // A name that stands for no code point leaves the glyph alone.
  fFrame->edName->setText("notacharactername");
  steps = Steps();
  fFrame->btnGenerateCodePoint->click();
  EXPECT_EQ(Steps(), steps);
  EXPECT_TRUE(fErrors.empty());
}

TEST_F(GlyphPropertiesButtonsTest, TheCharacterDialogStartsAtTheTypedCodePointAndItsChoiceIsCommitted) {
  Refresh();
  fChosen = -1;
  int steps = Steps();
  fFrame->btnSelectCodepoint->click();
  EXPECT_EQ(fPreselected, 0x41);
  EXPECT_EQ(Steps(), steps) << "Cancel commits nothing";
  fChosen = 0x263A;
  fFrame->btnSelectCodepoint->click();
  EXPECT_EQ(fGlyph->CodePoints().Items(), std::vector<int32_t>{0x263A});
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(GlyphPropertiesButtonsTest, GlyphZeroAndSymbolFonts) {
  TFontContainer& font = fManager.FontContainer();
  TGlyphContainer& notdef = *font.Items(0);
  EXPECT_EQ(GeneratedGlyphName(font, notdef, ""), ".notdef");
  // Starts non-empty to show that the call overwrites it: for .notdef, success means an empty list
  // of code points.
  std::string codePoints = "x";
  EXPECT_TRUE(GeneratedCodePoints(notdef, ".notdef", codePoints));
  EXPECT_EQ(codePoints, "");
  // The name passed in decides, not the glyph's own: fGlyph is A, yet uni0042 gives 0x42.
  EXPECT_TRUE(GeneratedCodePoints(*fGlyph, "uni0042", codePoints));
  EXPECT_EQ(codePoints, CodePointToStr(0x42));
  EXPECT_EQ(GeneratedGlyphName(font, *fGlyph, CodePointToStr(0xE9)), "eacute");

  font.BeginUpdate();
  font.SetIsSymbol(true);
  font.EndUpdate();
  Refresh();
  const int steps = Steps();
  fFrame->btnGenerateName->click();
  fFrame->btnGenerateCodePoint->click();
  // Two clicks but one error: the code point button reports nothing on a symbol font.
  EXPECT_EQ(fErrors, std::vector<std::string>{kGenerateNameSymbolError});
  EXPECT_EQ(Steps(), steps);
}

}  // namespace
}  // namespace vf
