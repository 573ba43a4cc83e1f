// The Preview panel on Debian's Noto fonts: the glyphs it shows for a text
// are the glyphs HarfBuzz picks on the same file with the same features, on
// and off; the feature presets and the check list, the margins, the scroll
// bar, a shaping failure, the feature hints, and a click selecting a glyph.
#include "app/previewpanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <algorithm>
#include <sstream>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "foundation/unicodereferencedata.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "platform/qt/qtdrawing.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "foundation/ui/qscpaintbox.h"
#include "shelltest.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/designer/designerforms.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/fontpanels.h"

namespace vf {
namespace {

// The glyph ids HarfBuzz gives, in logical order.
std::vector<int> PreviewPeerGlyphIds(const std::string& aFont, const std::string& aText,
                                     const std::vector<std::string>& aOptions, bool aRightToLeft) {
  // Without positions and clusters each item of the output is a bare glyph, which leaves only ids
  // between the bars.
  std::vector<std::string> options{"--no-positions", "--no-clusters"};
  options.insert(options.end(), aOptions.begin(), aOptions.end());
  const test::TProcessResult hb = test::HbShape(aFont, aText, options);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one. After a failure the ids usually stay empty and the caller's
  // comparison fails too.
  EXPECT_EQ(hb.ExitCode, 0) << hb.Errors;
  // If there is no line break, find gives npos and substr takes the whole output.
  std::string line = hb.Output.substr(0, hb.Output.find('\n'));
  std::vector<int> ids;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    std::stringstream in(line.substr(1, line.size() - 2));
    // "[82|70|3]" loses its brackets and gives 82, 70, 3. stoi throws on an item that does not
    // begin with a number, so glyph names would end the test here. "[]" gives no ids.
    for (std::string item; std::getline(in, item, '|');) ids.push_back(std::stoi(item));
  }
  // HarfBuzz puts out a right-to-left run in visual order, the last letter first. Reversed, it can
  // be compared with the panel, which lists glyphs in the order of the text.
  if (aRightToLeft) std::reverse(ids.begin(), ids.end());
  return ids;
}

// Holds one font, its overview and a preview of that overview. A test calls Open, changes the
// controls and reads the result back from the widgets. The shaping data is loaded once for the
// suite, while the features and the layout mode are set anew for each test.
class PreviewPanel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    InstallQtDrawing();
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    LoadUnicodeReferenceData(folder);
    MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
    MutableUnicodeOMPL().LoadFromFile(folder + "/BidiMirroring.txt");
  }
  static void TearDownTestSuite() {
    // The reference data is loaded again through a reader that provides no file, and the two other
    // tables are cleared, so this suite's data does not carry over to suites that run later in the
    // process.
    LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
    MutableUnicodeScripts().Clear();
    MutableUnicodeOMPL().Clear();
  }
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    // The user's data folder is moved into the scratch folder, so that the tests do not depend on
    // the files of whoever runs them.
    setenv("XDG_DATA_HOME", (fHome.fPath + "/data").c_str(), 1);
    // Layout mode and active tags are global and the tests change them, for example by choosing
    // the preset without features. Each test therefore starts with the mode on and the default
    // tags.
    AppSettings().OpenTypeDesignerLayoutMode = true;
    ActiveFeatureTags().Clear();
    ActiveFeatureTags().AddDefaultFeatures();
  }

  // Opens the font and makes its overview the active window of a preview.
  bool Open(const std::string& aPath) {
    // False means only that there is no path, and the callers mostly turn it into a skip. A font
    // that is there but fails to load is a test failure instead, and Open still returns true.
    if (aPath.empty()) return false;
    // An overview listens to its font: it goes before the font it shows.
    fPreview.reset();
    // The form info was told of this frame by Activate, so it must hear of the closing while the
    // frame still exists.
    if (fPanel) fInfo.Closed(fPanel->FrameFont());
    fPanel.reset();
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(aPath, status);
    EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
    fPanel = std::make_unique<TDockPanelFont>();
    TFrameFont& frame = fPanel->CreateFrameFont();
    fPanel->SetFontManager(fManager.get());
    frame.Initialize();
    fInfo.Activate(&frame);
    fPreview = std::make_unique<TPreviewFrame>(fInfo, nullptr);
    fPreview->resize(900, 260);
    fPreview->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fPreview.get()));
    // Asks for a full update directly, so the widgets are filled when Open returns.
    fPreview->SetData(TModelChanges{TModelChange::mcAny});
    return true;
  }
  // The same order as in Open: preview, form info, panel. It cannot be left to the destructors,
  // because fInfo is declared after fPanel and would be gone before the panel. The manager can
  // stay, as it is destroyed after the panel's pointer.
  void TearDown() override {
    fPreview.reset();
    if (fPanel) fInfo.Closed(fPanel->FrameFont());
    fPanel.reset();
  }

  std::string Shown(const std::string& aText) {
    // The output is read right after the edit, with no event loop in between, so the panel has to
    // shape within the signal of the text change. A delayed update would return the previous
    // text's glyphs.
    fPreview->edPreviewText->setEditText(QString::fromStdString(aText));
    return fPreview->edPreviewOutput->text().toStdString();
  }
  std::string Names(const std::vector<int>& aIds) {
    std::string text;
    // Builds the notation of the output field, such as "/o/f_f_i/c/e". The id HarfBuzz reports is
    // used as an index, so this holds only while the container keeps the glyph order of the file.
    for (int id : aIds) text += "/" + fManager->FontContainer().Items(id)->Name();
    return text;
  }
  QListWidgetItem* FeatureRow(const char* aTag) {
    // The row's text must equal the tag exactly. The result is null when the font's list has no
    // such row, so a feature that a font may lack has to be checked before use.
    const auto rows = fPreview->clbFeatures->findItems(QString::fromLatin1(aTag), Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.front();
  }

  // Members are destroyed from the last to the first, so the preview goes before the form info it
  // refers to, and the scratch folder goes last.
  test::TScratch fHome{"preview-home"};
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TDockPanelFont> fPanel;
  TActiveFormInfo fInfo;
  std::unique_ptr<TPreviewFrame> fPreview;
};

// Two shapers see the same file and text, and only glyph names are compared, so the expected
// values follow whichever version of the font is installed.
TEST_F(PreviewPanel, ShowsTheGlyphsHarfBuzzPicksWithTheSameFeaturesOnAndOff) {
  // Devanagari without pre-base matras and reph: the engine does not reorder
  // Indic syllables.
  const struct {
    const char* Font;
    const char* Text;
    bool RightToLeft;
  } cases[] = {
      {"truetype/noto/NotoSans-Regular.ttf", "office fluffy AVA", false},
      {"truetype/noto/NotoSansArabic-Regular.ttf", "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0643\u062A\u0627\u0628", true},
      {"truetype/noto/NotoSansDevanagari-Regular.ttf", "\u0928\u092E\u0938\u094D\u0924\u0947 \u092D\u093E\u0930\u0924",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Font);
    const std::string path = test::SystemFont(c.Font);
    if (!Open(path)) GTEST_SKIP() << "fonts-noto-core is needed";
    // No features are passed, so HarfBuzz applies its defaults; they have to match the default
    // tags and the layout mode set in SetUp.
    EXPECT_EQ(Shown(c.Text), Names(PreviewPeerGlyphIds(path, c.Text, {}, c.RightToLeft)));
  }
  // Off: without the shaper's stages only the checked features apply, so
  // unchecking liga leaves the ligatures out as HarfBuzz does without liga.
  const std::string sans = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_TRUE(Open(sans));
  const std::string with = Shown("office");
  EXPECT_EQ(with, "/o/f_f_i/c/e");
  FeatureRow("_shaper")->setCheckState(Qt::Unchecked);
  FeatureRow("liga")->setCheckState(Qt::Unchecked);
  // A manual change of a check box moves the preset to Custom, and unchecking the shaper row also
  // turns the layout mode off.
  EXPECT_EQ(fPreview->cbFeatures->currentIndex(), TPreviewFrame::fpCustom);
  EXPECT_FALSE(AppSettings().OpenTypeDesignerLayoutMode);
  for (const char* text : {"office", "office fluffy AVA"})
    EXPECT_EQ(Shown(text), Names(PreviewPeerGlyphIds(sans, text, {"--features=-liga"}, false))) << text;
  // The shaper row stays unchecked: liga alone is enough to bring the ligature back in "office".
  FeatureRow("liga")->setCheckState(Qt::Checked);
  EXPECT_EQ(Shown("office"), Names(PreviewPeerGlyphIds(sans, "office", {}, false)));
}

TEST_F(PreviewPanel, PresetsAndTheCheckListSetTheTagsAndTheLayoutMode) {
  if (!Open(test::SystemFont("truetype/noto/NotoSans-Regular.ttf"))) GTEST_SKIP() << "fonts-noto-core is needed";
  fPreview->ChooseFeaturePreset(TPreviewFrame::fpNone);
  EXPECT_EQ(ActiveFeatureTags().Count(), 0);
  EXPECT_FALSE(AppSettings().OpenTypeDesignerLayoutMode);
  EXPECT_EQ(FeatureRow("_shaper")->checkState(), Qt::Unchecked);
  fPreview->ChooseFeaturePreset(TPreviewFrame::fpDefault);
  EXPECT_TRUE(AppSettings().OpenTypeDesignerLayoutMode);
  // IndexOf gives a negative number for a tag that is not in the list, so 0 or more means present.
  EXPECT_GE(ActiveFeatureTags().IndexOf(TOpenTypeFeatureTagRec::FromSignature(OTTag("liga"))), 0);
  EXPECT_EQ(FeatureRow("liga")->checkState(), Qt::Checked);
  fPreview->ChooseFeaturePreset(TPreviewFrame::fpKerning);
  EXPECT_GE(ActiveFeatureTags().IndexOf(TOpenTypeFeatureTagRec::FromSignature(OTTag("kern"))), 0);
  EXPECT_LT(ActiveFeatureTags().IndexOf(TOpenTypeFeatureTagRec::FromSignature(OTTag("liga"))), 0);
  // Checking only the shaper: Custom, no tags, layout mode on.
  for (int row = 0; row < fPreview->clbFeatures->count(); ++row)
    fPreview->clbFeatures->item(row)->setCheckState(Qt::Unchecked);
  FeatureRow("_shaper")->setCheckState(Qt::Checked);
  EXPECT_EQ(fPreview->cbFeatures->currentIndex(), TPreviewFrame::fpCustom);
  // The shaper row is no feature: checking it switches the layout mode and adds nothing to the
  // tags, so the count stays 0.
  EXPECT_EQ(ActiveFeatureTags().Count(), 0);
  EXPECT_TRUE(AppSettings().OpenTypeDesignerLayoutMode);
  // Custom tags survive a restart through the settings.
  FeatureRow("smcp") ? FeatureRow("smcp")->setCheckState(Qt::Checked) : FeatureRow("liga")->setCheckState(Qt::Checked);
  fPreview->SaveSettings();
  const std::string saved = AppSettings().PreviewFeatureTags;
  EXPECT_FALSE(saved.empty());
  // Emptied so that the tags found below can only come from the settings, through a second frame
  // that has not seen the first one's choices.
  ActiveFeatureTags().Clear();
  TPreviewFrame again(fInfo, nullptr);
  again.LoadSettings();
  EXPECT_EQ(ActiveFeatureTags().SaveToString(), saved);
}

TEST_F(PreviewPanel, ScriptsAndLanguagesComeFromTheFontAndAFontWithoutScriptsOffersAuto) {
  if (!Open(test::SystemFont("truetype/noto/NotoSansArabic-Regular.ttf"))) GTEST_SKIP() << "fonts-noto-core is needed";
  // Auto takes the first place, so a font with at least one script gives two entries or more.
  ASSERT_GE(fPreview->cbOTLFScripts->count(), 2);
  EXPECT_EQ(fPreview->cbOTLFScripts->itemText(0), "Auto");
  const int arabic = fPreview->cbOTLFScripts->findText(QStringLiteral("Arabic (arab)"));
  ASSERT_GE(arabic, 1);
  fPreview->cbOTLFScripts->setCurrentIndex(arabic);
  // Selecting by code does not emit activated, so the signal that stands for the user's choice is
  // sent by hand.
  emit fPreview->cbOTLFScripts->activated(arabic);
  EXPECT_EQ(fPreview->cbOTLFLanguages->itemText(0), "Default");
  TScriptLanguageInfo info;
  fPreview->GetScriptLanguageInfo(fManager->FontContainer().GetFeatureSet(), info);
  ASSERT_TRUE(info.IsValid());
  EXPECT_EQ(info.Script->fTag, OTTag("arab"));
  // The pointers are compared, not the contents: "Default" has to lead to the script's own default
  // language object.
  EXPECT_EQ(info.Language, info.Script->fDefaultLanguage.get());
  // With the script chosen the run shapes as with Auto.
  const std::string text = "\u0643\u062A\u0627\u0628";
  const std::string path = test::SystemFont("truetype/noto/NotoSansArabic-Regular.ttf");
  EXPECT_EQ(Shown(text), Names(PreviewPeerGlyphIds(path, text, {"--script=arab"}, true)));

  // A font without layout tables: Auto is the only script and language.
  if (!Open(test::SystemFont("truetype/dejavu/DejaVuSansMono.ttf"))) GTEST_SKIP();
  // Clearing the scripts of the loaded font gives the case whatever layout tables the installed
  // file has. The panel is then told of changed font properties, which has to rebuild both combo
  // boxes.
  fManager->FontContainer().GetFeatureSet().Scripts().Clear();
  fPreview->SetData(TModelChanges{TModelChange::mcFontProperties});
  ASSERT_EQ(fPreview->cbOTLFScripts->count(), 1);
  EXPECT_EQ(fPreview->cbOTLFScripts->itemText(0), "Auto");
  ASSERT_EQ(fPreview->cbOTLFLanguages->count(), 1);
  EXPECT_EQ(fPreview->cbOTLFLanguages->itemText(0), "Auto");
}

TEST_F(PreviewPanel, MarginsGrowWithTheSizeAndTheScrollBarFollowsTheLines) {
  if (!Open(test::SystemFont("truetype/noto/NotoSans-Regular.ttf"))) GTEST_SKIP() << "fonts-noto-core is needed";
  // The margins below are pixels and hold at this resolution only.
  ASSERT_EQ(fPreview->logicalDpiX(), 96);
  fPreview->sePreviewSize->setValue(12);
  Shown("Hamburgefonstiv");
  EXPECT_EQ(fPreview->HorizontalMargin(), 4);
  EXPECT_EQ(fPreview->VerticalMargin(), 3);
  fPreview->sePreviewSize->setValue(36);
  // Three times the size adds 3 pixels to each margin, 4 to 7 and 3 to 6, so the margins grow more
  // slowly than the text.
  EXPECT_EQ(fPreview->HorizontalMargin(), 7);
  EXPECT_EQ(fPreview->VerticalMargin(), 6);
  // Fits: no range; many lines: a usable bar.
  EXPECT_EQ(fPreview->sbPreview->maximum(), 0);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Hamburgefonstiv /newline";
  Shown(text);
  EXPECT_GT(fPreview->GlyphRun()->LineCount(), 2);
  EXPECT_GT(fPreview->sbPreview->maximum(), 0);
  // A page step equals the height of the paint box, so paging moves by one full view.
  EXPECT_EQ(fPreview->sbPreview->pageStep(), fPreview->pbPreview->height());
  Shown("Short");
  // The range has to shrink again as well, or a short text could be scrolled out of sight.
  EXPECT_EQ(fPreview->sbPreview->maximum(), 0);
}

TEST_F(PreviewPanel, AShapingFailureSaysSoAndShowsNoGlyphs) {
  if (!Open(test::SystemFont("truetype/noto/NotoSans-Regular.ttf"))) GTEST_SKIP() << "fonts-noto-core is needed";
  // The probe throws during shaping, and the panel has to catch it: the message takes the place of
  // the glyph names and no records of an earlier text stay behind.
  fPreview->fShapingProbe = [] { throw std::runtime_error("broken lookup"); };
  EXPECT_EQ(Shown("office"), "Shaping engine failed.");
  EXPECT_EQ(fPreview->GlyphRun()->Records().size(), 0u);
  fPreview->fShapingProbe = nullptr;
  // The text has not changed, so an update is asked for. The same "office" now shapes, which shows
  // that a failure leaves no lasting state.
  fPreview->UpdatePreview(TModelChanges{TModelChange::mcAny});
  EXPECT_EQ(fPreview->edPreviewOutput->text(), "/o/f_f_i/c/e");
}

TEST_F(PreviewPanel, AStylisticSetEntryNamesTheSetInItsHint) {
  const std::string path = test::SystemFont("opentype/inter/Inter-Regular.otf");
  if (!Open(path)) GTEST_SKIP() << "fonts-inter is needed";
  const QListWidgetItem* ss03 = FeatureRow("ss03");
  ASSERT_NE(ss03, nullptr);
  // The peer reads the set's name from the font's own tables.
  const test::TProcessResult name =
      test::RunProcess({test::DebianPython(), std::string(VF_FIXTURES_DIR) + "/feature_ui_name.py", path, "ss03"});
  ASSERT_EQ(name.ExitCode, 0) << name.Errors;
  // Only the first line counts; it is empty when the font gives the set no name, and then the hint
  // is the general feature name without the arrow.
  const std::string expected = name.Output.substr(0, name.Output.find('\n'));
  const std::string hint = fPreview->FeatureHint(fPreview->clbFeatures->row(ss03));
  if (expected.empty())
    EXPECT_EQ(hint, FeatureTagToName(OTTag("ss03")));
  else
    EXPECT_EQ(hint, FeatureTagToName(OTTag("ss03")) + " -> " + expected);
}

TEST_F(PreviewPanel, AClickOnAGlyphSelectsItAndTheGrabShowsTheRun) {
  if (!Open(test::SystemFont("truetype/noto/NotoSans-Regular.ttf"))) GTEST_SKIP() << "fonts-noto-core is needed";
  TGlyphContainer* clicked = nullptr;
  fPreview->OnSelectGlyphLayer = [&](TGlyphContainer& aGlyph, const TBaseLayer*) { clicked = &aGlyph; };
  Shown("Vellum office");
  const std::vector<TGlyphPositioning*> records = fPreview->GlyphRun()->Records();
  ASSERT_GE(records.size(), 3u);
  // The records follow the text, so index 1 is the "e" of "Vellum".
  const TGlyphPositioning& second = *records[1];
  // Halfway between the glyph's sides and halfway from its top to the baseline, in pixels of the
  // paint box. The view is not scrolled, so no offset has to be added.
  const QPoint at(static_cast<int>((second.fLeft + second.fRight) / 2), static_cast<int>((second.fTop + second.fBase) / 2));
  QTest::mouseClick(fPreview->pbPreview, Qt::LeftButton, {}, at);
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(clicked->Name(), "e");
  // Something was drawn: the image holds foreground pixels.
  const QImage& image = fPreview->PreviewImage();
  ASSERT_FALSE(image.isNull());
  // This corner pixel lies in the margin, so it has the background's colour under a light or a
  // dark theme alike.
  const QRgb background = image.pixel(1, 1);
  int ink = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) ink += image.pixel(x, y) != background ? 1 : 0;
  EXPECT_GT(ink, 50);
  test::GrabForLook(*fPreview, QStringLiteral("preview-panel"));
}

TEST_F(PreviewPanel, AnEditReshapesOnlyTheRunItChangedAndScrollingNone) {
  // DejaVu Sans shapes Latin and Arabic; every line and every change of
  // script is a run of its own.
  if (!Open(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"))) GTEST_SKIP() << "fonts-dejavu-core is needed";
  // A small window, so that the twelve lines are higher than the view and the scroll bar has a
  // range for the last part.
  fPreview->resize(400, 120);
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i)
    lines.push_back("office " + std::to_string(i) + " \u0628\u0633\u0645 \u0627\u0644\u0644\u0647 AVA");
  const auto text = [&] {
    std::string t;
    for (const std::string& line : lines) t += line + " /newline ";
    return t;
  };
  Shown(text());
  TGlyphRun& run = *fPreview->GlyphRun();
  int runs = 0;
  // Runs without glyphs are left out, because the panel does not count them as shaped.
  for (int i = 0; i < run.Count(); ++i) runs += run.Items(i)->Count() > 0 ? 1 : 0;
  // Each of the twelve lines has at least one Latin and one Arabic run, which makes 24 the lower
  // limit.
  ASSERT_GE(runs, 24);
  EXPECT_EQ(fPreview->ShapedSegmentCount(), runs);
  // The shaping and the drawing equal those of a full shaping of the text.
  const auto expectAsFresh = [&](const char* aStep) {
    // Text and image of the partial shaping are kept before SetData shapes everything again. The
    // two must be equal, or a reused run was out of date. The full shaping is also the starting
    // point for the next edit.
    const std::string shaped = fPreview->GlyphRun()->ToHarfBuzzText();
    const QImage drawn = fPreview->PreviewImage();
    fPreview->SetData(TModelChanges{TModelChange::mcAny});
    EXPECT_EQ(fPreview->ShapedSegmentCount(), runs) << aStep;
    EXPECT_EQ(shaped, fPreview->GlyphRun()->ToHarfBuzzText()) << aStep;
    EXPECT_TRUE(drawn == fPreview->PreviewImage()) << aStep;
  };

  // A word added to the last line: its last Latin run alone is shaped again.
  lines.back() += " fluffy";
  Shown(text());
  EXPECT_EQ(fPreview->ShapedSegmentCount(), 1);
  expectAsFresh("a word at the end");
  // A letter more in the third line's Arabic: that run is shaped again; the
  // runs after it keep their shaping, their text positions moved on.
  lines[2].insert(lines[2].find("\u0633"), "\u0628");
  Shown(text());
  EXPECT_EQ(fPreview->ShapedSegmentCount(), 1);
  expectAsFresh("a letter in the middle");
  // Scrolling shapes nothing; other features shape everything again.
  ASSERT_GT(fPreview->sbPreview->maximum(), 0);
  fPreview->sbPreview->setValue(fPreview->sbPreview->maximum());
  // The counter describes the last update and is no running total, so scrolling sets it to 0.
  EXPECT_EQ(fPreview->ShapedSegmentCount(), 0);
  fPreview->ChooseFeaturePreset(TPreviewFrame::fpKerning);
  // The features are part of every run's shaping, so no earlier result can be reused.
  EXPECT_EQ(fPreview->ShapedSegmentCount(), runs);
}

}  // namespace
}  // namespace vf
