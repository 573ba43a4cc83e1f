// The designer's preview on Linux Libertine: the ligature of "office", the
// glyphs of Latin, Cyrillic and Greek samples under each feature preset as
// hb-shape gives them on the exported font, a click on a glyph selecting the
// lookup that placed it, the presets and the "_shaper" tick, the script and
// language boxes, the scroll bar and the margins, and bad input (empty,
// huge and unmapped texts, a box of no size, exceptions while shaping and
// painting). Images go to VF_GRAB_DIR when it is set.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <chrono>
#include <stdexcept>

#include "designerharness.h"
#include "fontdata/previewsamples.h"
#include "foundation/exceptionhandler.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeature.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "ui/designer/designerpreview.h"
#include "ui/designer/designertarget.h"

namespace vf {
namespace {

class DesignerPreviewTest : public test::DesignerTest {
protected:
  void SetUp() override {
    test::DesignerTest::SetUp();
    fSavedTags.Assign(ActiveFeatureTags());
    fSavedLayoutMode = AppSettings().OpenTypeDesignerLayoutMode;
    Load(test::cLibertine);
  }
  void TearDown() override {
    ActiveFeatureTags().Assign(fSavedTags);
    AppSettings().OpenTypeDesignerLayoutMode = fSavedLayoutMode;
    test::DesignerTest::TearDown();
  }
  TDesignerPreview& Preview() { return fForm->Preview(); }
  void SetText(const std::string& aText) { Preview().SetPreviewText(aText); }
  void Hover(const QPoint& aPoint) {
    QWidget* box = Preview().pbPreview;
    QMouseEvent move(QEvent::MouseMove, aPoint, box->mapToGlobal(aPoint), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
  }
  std::string Output() { return Preview().edPreviewOutput->text().toStdString(); }
  // Ticks exactly the features of aTags in the check list.
  void Tick(const std::vector<std::string>& aTags) {
    QListWidget& list = *Preview().clbFeatures;
    for (int row = 1; row < list.count(); ++row) {
      const bool wanted = std::find(aTags.begin(), aTags.end(), list.item(row)->text().toStdString()) != aTags.end();
      list.item(row)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
  }
  std::vector<std::string> RunNames() {
    std::vector<std::string> names;
    for (TGlyphPositioning* g : Preview().GlyphRunComplete().Records()) names.push_back(g->GlyphName());
    return names;
  }
  // hb-shape's glyph names for aText with exactly the GSUB and GPOS features
  // of the font that the preview's list holds.
  std::vector<std::string> HarfBuzzNames(const std::string& aFontFile, const std::string& aText) {
    std::string features;
    std::vector<uint32_t> seen;
    TOpenTypeFeatureList& list = fForm->FeatureSet().Features();
    for (int i = 0; i < list.Count(); ++i) {
      const uint32_t tag = list[i]->fTag;
      if (std::find(seen.begin(), seen.end(), tag) != seen.end()) continue;
      seen.push_back(tag);
      const bool on = ActiveFeatureTags().IndexOf(TOpenTypeFeatureTagRec::FromSignature(tag)) >= 0;
      features += (features.empty() ? "" : ",") + std::string(on ? "+" : "-") + FeatureTagToTrimmedString(tag);
    }
    std::vector<std::string> names;
    for (const test::THbGlyph& g : test::HbShapeGlyphs(aFontFile, aText, {"--features=" + features}))
      names.push_back(Font().Items(g.Gid)->Name());
    return names;
  }

  TOpenTypeFeatureTagRecList fSavedTags;
  bool fSavedLayoutMode = true;
};

TEST_F(DesignerPreviewTest, OfficeWithLigaShowsTheLigatureAndItsNames) {
  TOpenTypeDesignerFrm& form = Open();
  Preview().ChooseFeaturePreset(TDesignerPreview::fpNone);
  SetText("office");
  EXPECT_EQ(Output(), "/o/f/f/i/c/e");
  Tick({"liga"});
  EXPECT_EQ(Preview().cbFeatures->currentIndex(), TDesignerPreview::fpCustom);
  EXPECT_EQ(ActiveFeatureTags().Count(), 1);
  EXPECT_EQ(Output(), "/o/f_f_i/c/e");
  EXPECT_EQ(RunNames(), (std::vector<std::string>{"o", "f_f_i", "c", "e"}));
  // Something is drawn in the text colour on the box's background.
  const QImage& image = Preview().PreviewImage();
  ASSERT_FALSE(image.isNull());
  const QRgb background = image.pixel(1, 1);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background;
  EXPECT_GT(ink, 200);
  Grab(form, "designer_preview_office");
  form.setPalette(test::FeatureTreeDarkPalette());
  Preview().UpdatePreview(true, true);
  Grab(form, "designer_preview_office_dark");
  Grab(*Preview().pnlPreviewPreview, "designer_preview_box_dark");
  form.setPalette(QPalette());
}

// Each preset's glyphs for Latin, Cyrillic and Greek samples equal hb-shape's
// with the same features on the exported font.
TEST_F(DesignerPreviewTest, SamplesPerPresetShapeAsHarfBuzzOnTheExportedFont) {
  const test::TScratch scratch("designer-preview-export");
  const std::string exported = scratch.fPath + "/libertine.otf";
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(Font(), options, nullptr).ExportToFile(exported);
  Open();
  const char* const samples[] = {"office affluent fjord 1/2 W\u1E83 \u00C5ngstr\u00F6m", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u0444\u0444\u0438",
                                 "\u0393\u03b1\u03b6\u03ad\u03b5\u03c2 \u03ba\u03b1\u1f76 \u03bc\u03c5\u03c1\u03c4\u03b9\u1f72\u03c2"};
  int compared = 0;
  for (int preset : {TDesignerPreview::fpDefault, TDesignerPreview::fpKerning, TDesignerPreview::fpNone,
                     TDesignerPreview::fpAllKnown}) {
    Preview().ChooseFeaturePreset(preset);
    for (const char* sample : samples) {
      SCOPED_TRACE(std::to_string(preset) + " " + sample);
      SetText(sample);
      const std::vector<std::string> hb = HarfBuzzNames(exported, sample);
      ASSERT_FALSE(hb.empty());
      EXPECT_EQ(RunNames(), hb);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 12);
  // A base and a combining mark: the shaping engine composes them as
  // HarfBuzz does (the basic layout keeps them apart).
  Preview().ChooseFeaturePreset(TDesignerPreview::fpDefault);
  SetText("Ww\u0301");
  EXPECT_EQ(RunNames(), HarfBuzzNames(exported, "Ww\u0301"));
}

TEST_F(DesignerPreviewTest, AClickOnAGlyphSelectsTheLookupThatPlacedIt) {
  TOpenTypeDesignerFrm& form = Open();
  Preview().ChooseFeaturePreset(TDesignerPreview::fpNone);
  Tick({"liga"});
  SetText("office");
  std::vector<TGlyphPositioning*> records = Preview().GlyphRunComplete().Records();
  ASSERT_EQ(records.size(), 4u);
  ASSERT_NE(records[1]->LastAction(), nullptr);
  TDesignerTarget target;
  target.FromDebugNode(records[1]->LastAction());
  ASSERT_NE(target.Lookup, nullptr);
  EXPECT_EQ(target.Lookup->GetLookupKind(), TLookupKind::lkLigature);
  // Another lookup first (which shapes the preview again), then the click on
  // the ligature's middle.
  form.Tree().SetActiveLookupInLookupsCategory(FirstOfKind(form.FeatureSet(), TLookupKind::lkPairAdjustment));
  ASSERT_NE(form.ActiveLookup(), target.Lookup);
  records = Preview().GlyphRunComplete().Records();
  ASSERT_EQ(records.size(), 4u);
  TGlyphPositioning& ligature = *records[1];
  const double ratio = std::max(1.0, Preview().pbPreview->devicePixelRatioF());
  const QPoint middle(static_cast<int>((ligature.fLeft + ligature.fRight) / 2 / ratio),
                      static_cast<int>((ligature.fBase - 4) / ratio));
  Hover(middle);
  EXPECT_EQ(Preview().pbPreview->toolTip().toStdString(), "f_f_i");
  EXPECT_EQ(Preview().pbPreview->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(Preview().pbPreview, Qt::LeftButton, {}, middle);
  EXPECT_EQ(form.ActiveLookup(), target.Lookup);
  // The plain "o" was placed by nothing: no jump, the arrow (the jump shaped
  // the run again).
  records = Preview().GlyphRunComplete().Records();
  const QPoint o(static_cast<int>((records[0]->fLeft + records[0]->fRight) / 2 / ratio),
                 static_cast<int>((records[0]->fBase - 4) / ratio));
  Hover(o);
  EXPECT_EQ(Preview().pbPreview->toolTip().toStdString(), "o");
  EXPECT_EQ(Preview().pbPreview->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DesignerPreviewTest, PresetsSetTheLayoutModeAndTheTicks) {
  Open();
  QListWidget& list = *Preview().clbFeatures;
  auto ticked = [&list] {
    std::vector<std::string> tags;
    for (int row = 0; row < list.count(); ++row)
      if (list.item(row)->checkState() == Qt::Checked) tags.push_back(list.item(row)->text().toStdString());
    return tags;
  };
  ASSERT_EQ(list.item(0)->text().toStdString(), "_shaper");
  Preview().cbFeatures->setCurrentIndex(TDesignerPreview::fpKerning);
  EXPECT_FALSE(AppSettings().OpenTypeDesignerLayoutMode);
  // Libertine has no palt: kern alone.
  EXPECT_EQ(ticked(), std::vector<std::string>{"kern"});
  Preview().cbFeatures->setCurrentIndex(TDesignerPreview::fpDefault);
  EXPECT_TRUE(AppSettings().OpenTypeDesignerLayoutMode);
  std::vector<std::string> defaults = ticked();
  EXPECT_EQ(defaults.front(), "_shaper");
  EXPECT_NE(std::find(defaults.begin(), defaults.end(), "liga"), defaults.end());
  EXPECT_EQ(std::find(defaults.begin(), defaults.end(), "smcp"), defaults.end());
  // "_shaper" alone: Custom, layout mode on, no features.
  Preview().cbFeatures->setCurrentIndex(TDesignerPreview::fpNone);
  EXPECT_FALSE(AppSettings().OpenTypeDesignerLayoutMode);
  list.item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(Preview().cbFeatures->currentIndex(), TDesignerPreview::fpCustom);
  EXPECT_TRUE(AppSettings().OpenTypeDesignerLayoutMode);
  EXPECT_EQ(ActiveFeatureTags().Count(), 0);
  // The layout menu sets the mode and the tick.
  Preview().miLayoutModeBasic->trigger();
  EXPECT_FALSE(AppSettings().OpenTypeDesignerLayoutMode);
  EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
  Preview().cbFeatures->setCurrentIndex(TDesignerPreview::fpAllKnown);
  EXPECT_EQ(static_cast<int>(ticked().size()), list.count() - 1);
}

TEST_F(DesignerPreviewTest, ScriptAutoShapesEachSegmentByItsScriptAndAStaleScriptFallsBack) {
  Open();
  TDesignerPreview& p = Preview();
  EXPECT_EQ(p.cbOTLFScripts->itemText(0).toStdString(), "Auto");
  EXPECT_EQ(p.cbOTLFScripts->count(), fForm->FeatureSet().Scripts().Count() + 1);
  ASSERT_EQ(p.cbOTLFLanguages->count(), 1);
  EXPECT_EQ(p.cbOTLFLanguages->itemText(0).toStdString(), "Auto");
  TScriptLanguageInfo info;
  p.GetPreviewScriptLanguage(info);
  EXPECT_EQ(info.Script, nullptr);
  // Latin with its languages; the choice is what the resolver gives.
  TOpenTypeFeatureScript* latin = nullptr;
  for (int i = 0; i < fForm->FeatureSet().Scripts().Count(); ++i)
    if (FeatureTagToString(fForm->FeatureSet().Scripts()[i]->fTag) == "latn") latin = fForm->FeatureSet().Scripts()[i];
  ASSERT_NE(latin, nullptr);
  const int index = p.cbOTLFScripts->findText(QString::fromStdString(latin->GetDisplayName()));
  ASSERT_GT(index, 0);
  p.cbOTLFScripts->setCurrentIndex(index);
  p.FillLanguageCombo({});
  EXPECT_EQ(p.cbOTLFLanguages->count(), latin->fLanguages.Count() + (latin->fDefaultLanguage ? 1 : 0));
  p.GetPreviewScriptLanguage(info);
  EXPECT_EQ(info.Script, latin);
  EXPECT_EQ(info.Language, latin->fDefaultLanguage.get());
  // The choice survives a tree rebuild; a stored script the copy lacks falls
  // back to "Auto".
  fForm->RebuildTree(true, false);
  EXPECT_EQ(p.cbOTLFScripts->currentIndex(), index);
  p.FillScriptCombo("No such script", "No such language");
  EXPECT_EQ(p.cbOTLFScripts->currentIndex(), 0);
  EXPECT_EQ(p.cbOTLFLanguages->currentText().toStdString(), "Auto");
}

TEST_F(DesignerPreviewTest, MarginsGrowWithTheSizeAndTheScrollBarRevealsTheLastLine) {
  Open();
  TDesignerPreview& p = Preview();
  SetText("Hamburgefonstiv");
  p.sePreviewSize->setValue(12);
  const int h12 = p.HorizontalMargin(), v12 = p.VerticalMargin();
  p.sePreviewSize->setValue(24);
  EXPECT_EQ(p.HorizontalMargin(), h12 + 2);
  EXPECT_EQ(p.VerticalMargin(), v12 + 2);
  EXPECT_FALSE(p.sbPreview->isEnabled());
  // More lines than fit: the full range shows the last one.
  p.sePreviewSize->setValue(30);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "Hamburgefonstiv ";
  SetText(text);
  TGlyphRun& run = p.GlyphRunComplete();
  ASSERT_GT(run.LineCount(), 2);
  EXPECT_TRUE(p.sbPreview->isEnabled());
  const double ratio = std::max(1.0, p.pbPreview->devicePixelRatioF());
  auto lowest = [&] {
    double base = 0;
    for (const TGlyphPositioning* g : p.GlyphRunComplete().Records()) base = std::max(base, g->fBase / ratio);
    return base;
  };
  EXPECT_GT(lowest(), p.pbPreview->height());
  p.sbPreview->setValue(p.sbPreview->maximum());
  EXPECT_LE(lowest(), p.pbPreview->height());
  EXPECT_GT(lowest(), 0);
  Grab(*fForm, "designer_preview_scrolled");
  // An empty text clears the names.
  SetText("");
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(p.sbPreview->isEnabled());
}

TEST_F(DesignerPreviewTest, BadInputNeverBreaksThePreview) {
  Open();
  TDesignerPreview& p = Preview();
  p.ChooseFeaturePreset(TDesignerPreview::fpDefault);
  // Unmapped characters become .notdef records and the run's missing list.
  SetText("A\u0E01\u4E00B");
  EXPECT_EQ(p.GlyphRunComplete().MissingChars().size(), 2u);
  // The largest size, and text far too long for the window.
  p.sePreviewSize->setValue(2000);
  EXPECT_EQ(p.sePreviewSize->value(), 2000);
  std::string longText;
  while (longText.size() < 100000) longText += "office affluent fjord ";
  longText.resize(100000);
  const auto start = std::chrono::steady_clock::now();
  SetText(longText);
  p.sePreviewSize->setValue(10);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Bounded by the 5 s shaping and 1 s drawing limits of each of the two
  // repaints (and the second run's shaping).
  EXPECT_LT(seconds, 30);
  // A box of no size paints nothing and keeps the last picture.
  const int painted = p.PaintCount();
  p.pbPreview->setFixedSize(0, 0);
  QApplication::processEvents();
  p.UpdatePreview(true, true);
  EXPECT_EQ(p.PaintCount(), painted);
  p.pbPreview->setMinimumSize(40, 24);
  p.pbPreview->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QApplication::processEvents();
  // An error while shaping leaves an empty run.
  SetText("office");
  ASSERT_FALSE(Output().empty());
  p.fShapingProbe = [] { throw std::runtime_error("shaping broke"); };
  p.UpdatePreview(true, true);
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(p.GlyphRunComplete().Count(), 0);
  p.fShapingProbe = nullptr;
  // An error while painting goes to the error report; the picture stays.
  p.UpdatePreview(true, true);
  const QImage before = p.PreviewImage();
  const uint32_t errors = TExceptionHandler::ErrorCount();
  p.fPaintingProbe = [] { throw std::runtime_error("painting broke"); };
  SetText("fjord");
  EXPECT_EQ(TExceptionHandler::ErrorCount(), errors + 1);
  EXPECT_EQ(p.PreviewImage(), before);
  p.fPaintingProbe = nullptr;
  SetText("fjord");
  EXPECT_EQ(Output(), "/f_j/o/r/d");
}

}  // namespace
}  // namespace vf
