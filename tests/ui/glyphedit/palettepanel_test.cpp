// The palette panel over a real colour font: the entry editor, the hex field,
// "Apply" as one undoable command that reaches the exported CPAL, the
// enabling rules and the framing of the entries a colour glyph uses.
#include "ui/glyphedit/palettepanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include "font/colorglyphs.h"
#include "font/palettes.h"
#include "outline/layerselection.h"
#include "project/fontactionrunner.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

#include "panelharness.h"

namespace vf {
namespace {

// A controller over DejaVu Sans with fontTools-built colour tables.
struct TPaletteFontFixture {
  // Members are built before this body runs, so the scratch folder exists when the font is written
  // into it. A constructor cannot use the fatal ASSERT macros, which is why a missing path is
  // reported by EXPECT and the import is then passed over.
  TPaletteFontFixture() : Runner("") {
    test::PanelTestApplication();
    Path = test::MakeColourFont(Scratch.fPath, 0);
    EXPECT_FALSE(Path.empty());
    if (!Path.empty()) TOpenTypeImporter(Runner.Font()).ImportFromFile(Path);
  }
  // Declared first, the scratch folder is destroyed last, after the runner that holds the font.
  test::TScratch Scratch{"palette_panel"};
  test::TFontActionRunner Runner;
  std::string Path;
};

TEST(PalettePanel, HexTextsWithAnyPrefixAndCaseGiveTheColourAndAnythingElseNothing) {
  struct Case {
    const char* Text;
    bool Valid;
  };
  // One prefix is allowed, and exactly six hex digits must follow it. In "##1A2B3C" the second
  // sign is taken as a digit and fails, and "0x" leaves no digits at all.
  const Case cases[] = {{"1A2B3C", true},  {"#1a2b3c", true},  {"$1A2b3C", true}, {"0x1A2B3C", true},
                        {"0X1a2b3c", true}, {"1A2B3", false},   {"#1A2B3C4", false}, {"1A2G3C", false},
                        {"", false},        {"##1A2B3C", false}, {"0x", false}};
  for (const Case& c : cases) {
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_EQ(ParseHexColorText(c.Text, r, g, b), c.Valid) << c.Text;
    if (c.Valid) {
      // 1A is 26, 2B is 43 and 3C is 60, whatever the prefix or letter case.
      EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{26, 43, 60})) << c.Text;
    }
  }
}

TEST(PalettePanel, TheEditorChangesOnlyTheWorkingColourUntilApplyMakesOneUndoStepSeenInTheExportedCpal) {
  TPaletteFontFixture f;
  TFramePalette panel(nullptr);
  panel.Bind(&f.Runner.Manager(), nullptr);
  ASSERT_EQ(panel.cmbPalettes->count(), 2);
  panel.cmbPalettes->setCurrentIndex(1);
  panel.ColorGrid()->SelectItem(0);
  ASSERT_EQ(panel.SelectedIndex(), 0);
  // The colour is stored as alpha, red, green, blue. 0.1 of 255 is 25.5 and becomes 26 or 1A, 0.2
  // gives 51 or 33, and 0.3 gives 76.5, which becomes 76 or 4C.
  EXPECT_EQ(panel.WorkingColor(), 0xFF1A334Cu);  // 0.1, 0.2, 0.3 as fontTools stores them
  EXPECT_EQ(panel.edHexColor->text().toStdString(), "#1A334C");

  panel.trbAlpha->setValue(128);
  EXPECT_EQ(panel.seAlpha->value(), 128);
  for (const char* text : {"0xff8000", "#1A2B3"}) panel.edHexColor->setText(text);  // the second is ignored
  // The hex text carries no alpha, so the 128 set by the slider stays as 80 in front of the new
  // FF8000.
  EXPECT_EQ(panel.WorkingColor(), 0x80FF8000u);
  EXPECT_EQ((std::vector<int>{panel.seRed->value(), panel.trbGreen->value(), panel.seBlue->value()}),
            (std::vector<int>{255, 128, 0}));
  // The font still has the old colour, since only the panel's working colour has changed so far.
  EXPECT_EQ(f.Runner.Font().Palettes()[1].Items(0).Color, 0xFF1A334Cu);

  const int undo = f.Runner.UndoCount();
  panel.btnApply->click();
  // The alpha and the hex text were edited separately, yet Apply adds a single step.
  EXPECT_EQ(f.Runner.UndoCount(), undo + 1);
  EXPECT_EQ(f.Runner.Font().Palettes()[1].Items(0).Color, 0x80FF8000u);
  // The same entry in the other palette must not change with it.
  EXPECT_EQ(f.Runner.Font().Palettes()[0].Items(0).Color, 0xFFFF0000u);

  TCustomTTFExportOptions options;
  options.ColorFormat = TColorFormat::cfBoth;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  const std::string out = f.Scratch.fPath + "/applied.ttf";
  TOpenTypeExporter(f.Runner.Font(), options, nullptr).ExportToFile(out);
  const test::TProcessResult ttx = test::TtxTableDump(out, "CPAL");
  ASSERT_EQ(ttx.ExitCode, 0) << ttx.Errors;
  const size_t second = ttx.Output.find("<palette index=\"1\"");
  ASSERT_NE(second, std::string::npos) << ttx.Output;
  // The dump writes alpha last, so 0x80FF8000 reads #FF800080. The search starts at the second
  // palette, so the first palette's entry 0 cannot match in its place.
  EXPECT_NE(ttx.Output.find("<color index=\"0\" value=\"#FF800080\"/>", second), std::string::npos) << ttx.Output;
  EXPECT_NE(ttx.Output.find("<color index=\"0\" value=\"#FF0000FF\"/>"), std::string::npos) << ttx.Output;

  f.Runner.Undo();
  EXPECT_EQ(f.Runner.Font().Palettes()[1].Items(0).Color, 0xFF1A334Cu);
}

TEST(PalettePanel, EnablingFollowsFontPaletteCountAndTheForegroundEntry) {
  TPaletteFontFixture f;
  TFramePalette panel(nullptr);
  panel.resize(220, 480);
  // Without a font the panel must be empty and disabled rather than keep old values.
  panel.Bind(nullptr, nullptr);
  EXPECT_FALSE(panel.gbColor->isEnabled() || panel.gbPaletteEntries->isEnabled() || panel.cmbPalettes->isEnabled());
  EXPECT_EQ(panel.SelectedIndex(), -1);
  EXPECT_EQ(panel.seRed->value() + panel.seAlpha->value() + panel.trbBlue->value(), 0);
  EXPECT_TRUE(panel.edHexColor->text().isEmpty());
  test::GrabPanel(panel, "palettepanel-nofont");

  panel.Bind(&f.Runner.Manager(), nullptr);
  panel.ColorGrid()->SelectItem(2);
  EXPECT_TRUE(panel.btnDeletePalette->isEnabled());
  EXPECT_TRUE(panel.btnApply->isEnabled() && panel.btnDeleteColor->isEnabled());
  // The palette is deleted in the font directly, so the panel has to be bound again to notice.
  // With one palette left it may not be deleted.
  f.Runner.Font().Palettes().Delete(1);
  panel.Bind(&f.Runner.Manager(), nullptr);
  EXPECT_FALSE(panel.btnDeletePalette->isEnabled());
  EXPECT_EQ(panel.SelectedIndex(), 2);  // kept by the font across the rebuild

  std::vector<int32_t> reported;
  // The callback is set only now, so the list holds none of the selections made above.
  panel.OnPaletteColorIndexChanged = [&](int32_t aIndex) { reported.push_back(aIndex); };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(panel.pnlForeground, &press);
  EXPECT_EQ(panel.SelectedIndex(), kForegroundPaletteEntry);
  EXPECT_FALSE(panel.btnApply->isEnabled() || panel.btnDeleteColor->isEnabled());
  // isHidden reads the widget's own flag, whereas isVisible would also depend on the window being
  // on screen.
  EXPECT_TRUE(panel.Panel1->isHidden());
  EXPECT_FALSE(panel.Panel2->isHidden());
  panel.ColorGrid()->ClearSelection();  // keeps the foreground entry
  EXPECT_EQ(panel.SelectedIndex(), kForegroundPaletteEntry);
  panel.ColorGrid()->SelectItem(1);
  // Clearing the grid's selection reports nothing, so only the click on the foreground and the new
  // entry are listed.
  EXPECT_EQ(reported, (std::vector<int32_t>{kForegroundPaletteEntry, 1}));
  EXPECT_FALSE(panel.Panel1->isHidden());
}

TEST(PalettePanel, TheEntriesOfTheColourGlyphsLayersAreFramedAndASelectedLayersEntryIsSelected) {
  TPaletteFontFixture f;
  TFramePalette panel(nullptr);
  panel.resize(220, 480);
  panel.show();
  TGlyphContainer& glyph = *f.Runner.Font().Items(f.Runner.Glyph("A"));  // layers of entries 0 and 1
  panel.Bind(&f.Runner.Manager(), &glyph);
  // No layer of the glyph is selected yet, so the entries of all its layers are framed.
  EXPECT_EQ(panel.ColorGrid()->Highlights(), (std::vector<int32_t>{0, 1}));
  const QImage grid = panel.ColorGrid()->viewport()->grab().toImage();
  const QRect framed = panel.ColorGrid()->CellRect(1), plain = panel.ColorGrid()->CellRect(2);
  // The grabbed image is in device pixels while CellRect is in logical ones, so both coordinates
  // are multiplied by the ratio.
  const auto at = [&grid](int aX, int aY) {  // logical pixels, at any scale
    const qreal scale = grid.devicePixelRatio();
    return grid.pixelColor(static_cast<int>(aX * scale), static_cast<int>(aY * scale));
  };
  // Two pixels below the top edge a framed cell shows the white frame, while a plain cell already
  // shows its own blue. The centre keeps the entry's colour in the framed cell too.
  EXPECT_EQ(at(framed.center().x(), framed.top() + 2), QColor(Qt::white));
  EXPECT_EQ(at(framed.center().x(), framed.center().y()).green(), 128);
  EXPECT_EQ(at(plain.center().x(), plain.top() + 2), QColor(0, 0, 255));
  test::GrabPanel(panel, "palettepanel");

  // Selecting a layer narrows the frames from entries 0 and 1 to that layer's entry 1, which also
  // becomes the selected one once the panel is bound again.
  glyph.ColorGlyphs().ColorGlyphSelection().AddSelection(1);
  panel.Bind(&f.Runner.Manager(), &glyph);
  EXPECT_EQ(panel.ColorGrid()->Highlights(), (std::vector<int32_t>{1}));
  EXPECT_EQ(panel.SelectedIndex(), 1);
  EXPECT_EQ(panel.ColorGrid()->SelectedItem(), 1);
}

}  // namespace
}  // namespace vf
