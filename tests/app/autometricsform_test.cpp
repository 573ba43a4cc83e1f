// The automatic metrics wizard under the offscreen platform: its pages,
// captions and panels, the refusals of symbol fonts and of fixed heights
// without vertical metrics, the settings stored on OK only, the preview's
// two lines, the controller's hook, and the Tools menu command running the
// optical worker under the progress dialog into the font's bearings; every
// page and the preview grabbed in the light and dark looks and at scale 2.
#include "app/autometricsform.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/fonttoolscommands.h"
#include "app/mainwindow.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "tools/opticalmetricsthread.h"
#include "ui/overview/formposition.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {
namespace {

// The settings, the wizard hook and the script data belong to the whole process, so the fixture
// puts back what it changes. Some tests work on a font manager alone, others on the main window
// with its own manager; the unused pointer stays null, and TearDown copes with that.
class AutoMetricsForm : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptData(); }
  void SetUp() override {
    test::UseShellHome(fHome.fPath);
    // The settings are kept as JSON text and loaded back in TearDown, so the choices one test
    // stores do not reach the next.
    fSavedSettings = AppSettings().SaveToJsonText();
    // DejaVu Sans cut to a few letters, digits and punctuation: an optical
    // run over it takes a moment.
    fFontFile = fHome.fPath + "/cut.ttf";
    // The cut must hold the glyphs the tests read: A and H, a, n and o, the figures 0 and 1 and
    // the exclamation mark. U+00C0 and U+00E0 add accented letters whose bases A and a are in it
    // too.
    const test::TProcessResult cut = test::SubsetFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), fFontFile,
                                                      "U+0020,U+0021,U+002C,U+0030-0032,U+0041-0048,U+0061-0068,"
                                                      "U+006E-0070,U+00C0,U+00E0");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // font file.
    ASSERT_EQ(cut.ExitCode, 0) << cut.Errors;
  }
  void TearDown() override {
    fWindow.reset();
    fManager.reset();
    RemoveAutoMetricsWizard();
    // The settings come back last, after the window and manager are gone, so whatever these may
    // write while closing is overwritten.
    AppSettings().LoadFromJsonText(fSavedSettings);
  }
  // An empty name opens the cut font. A second call destroys the earlier manager, and references
  // taken from it with it. A failed load is recorded as a test failure, yet the manager is still
  // returned.
  TTrueTypeFontManager& Open(const std::string& aFile = {}) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(aFile.empty() ? fFontFile : aFile, status);
    EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
    return *fManager;
  }
  // The arguments are the choices that differ between tests; 30, 40 and 900 are fixed here and
  // come back in the expectations. Must run before the form is built and initialized, since the
  // form starts from these settings.
  static void StoreChoices(int aOption, int aFactor, int aFigures, const std::string& aPreview) {
    TAppSettings& s = AppSettings();
    s.AutoMetricsOptionIndex = aOption;
    s.AutoMetricsOpticalFactor = aFactor;
    s.AutoMetricsOpticalFigures = aFigures;
    s.AutoMetricsOpticalPreview = aPreview;
    s.AutoMetricsWhiteSpaceBefore = 30;
    s.AutoMetricsWhiteSpaceAfter = 40;
    s.AutoMetricsFixedAW = 900;
  }
  // Answers the next modal wizard with aAnswer.
  static void AnswerWizard(std::function<void(TAutoMetricsForm&)> aAnswer) {
    // The zero timer fires once an event loop turns, which is the wizard's own modal loop. So this
    // has to be called before the call that opens the wizard, which would otherwise block with
    // nobody to answer it.
    QTimer::singleShot(0, [aAnswer] {
      auto* form = qobject_cast<TAutoMetricsForm*>(QApplication::activeModalWidget());
      // In a lambda the assertion leaves just the lambda; the test is still marked as failed.
      ASSERT_NE(form, nullptr);
      aAnswer(*form);
    });
  }
  // Gives a reference into the font's default master layer, so calling it again after a change
  // reads the new bearings.
  static TOutlineMetrics& MetricsOf(TFontContainer& aFont, int32_t aCodePoint) {
    return aFont.CharacterByCodepoint(aCodePoint)->Glyph()->Layers().DefaultMaster()->Metrics();
  }

  test::TScratch fHome{"autometricsform-home"};
  std::string fSavedSettings, fFontFile;
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TMainFormVellumforge> fWindow;
};

TEST_F(AutoMetricsForm, PagesCaptionsPanelsAndTheChoice) {
  TTrueTypeFontManager& manager = Open();
  StoreChoices(0, 20, 1, "Hamburg");
  TAutoMetricsForm form(nullptr, manager);
  std::vector<int> help;
  form.OnHelp = [&help](int aContext) { help.push_back(aContext); };
  form.Initialize();
  EXPECT_EQ(form.windowTitle(), "Automatic Metrics Wizard");
  EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageParameters);
  EXPECT_EQ(form.lblPageTitle->text(), "Parameters");
  EXPECT_TRUE(form.btnBack->isHidden());
  EXPECT_EQ(form.btnNext->text(), "&Next");
  EXPECT_TRUE(form.rbOpticalMetrics->isChecked());
  EXPECT_EQ(form.seGlyphSpacing->value(), 20);
  EXPECT_EQ(form.cmbFigures->currentText(), "Proportional figures");
  EXPECT_EQ(form.edPreview->text(), "Hamburg");
  EXPECT_EQ(form.seSpaceBefore->value(), 30);
  EXPECT_EQ(form.seSpaceAfter->value(), 40);
  EXPECT_EQ(form.seAdvanceWidth->value(), 900);
  const TMetricsExtended& master = manager.FontContainer().FontMasters().DefaultMaster()->MetricsEx();
  EXPECT_EQ(form.seVerticalOffset->value(), master.fAscender);
  // The vertical values come from the default master and not from the settings. The descender is
  // subtracted, so a negative one adds to the height: an ascender of 1900 and a descender of -480
  // would give 2380.
  EXPECT_EQ(form.seAdvanceHeight->value(), master.fAscender - master.fDescender);
  EXPECT_EQ(form.lblCurrentAW->text().toStdString(),
            "Current Average: " + std::to_string(manager.FontContainer().CalculateAvgCharWidth()));
  // Just the chosen method's controls are enabled; choosing another method below swaps them.
  EXPECT_TRUE(form.pnlOpticalMetrics->isEnabled());
  EXPECT_FALSE(form.seSpaceBefore->isEnabled());
  EXPECT_EQ(form.seGlyphSpacing->maximum(), 50);
  // -32768 and 65535 are the ends of the signed and the unsigned 16-bit range: a bearing may be
  // negative, an advance may not.
  EXPECT_EQ(form.seSpaceBefore->minimum(), -32768);
  EXPECT_EQ(form.seAdvanceHeight->maximum(), 65535);
  EXPECT_EQ(form.cmbGlyphRange->currentText(), "Selected");
  form.btnHelp->click();

  // The optical method goes to the preview.
  form.btnNext->click();
  EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageOpticalMetrics);
  EXPECT_EQ(form.lblPageTitle->text(), "Optical Metrics");
  EXPECT_EQ(form.btnNext->text(), "&Finish");
  EXPECT_FALSE(form.btnBack->isHidden());
  // The caption repeats the spacing factor of the first page, 20 from the stored choices.
  EXPECT_EQ(form.lblExplanation->text(), "Preview based on glyph spacing factor: 20");
  form.btnHelp->click();
  form.btnBack->click();
  EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageParameters);
  EXPECT_EQ(form.btnNext->text(), "&Next");
  EXPECT_TRUE(form.btnBack->isHidden());

  // A fixed method goes to the glyph range, and Finish closes with OK.
  form.rbFixedBearings->setChecked(true);
  EXPECT_FALSE(form.pnlOpticalMetrics->isEnabled());
  EXPECT_TRUE(form.seSpaceBefore->isEnabled());
  form.seSpaceBefore->setValue(-12);
  form.btnNext->click();
  EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageSelectGlyphList);
  EXPECT_EQ(form.lblPageTitle->text(), "Select Glyph List");
  form.btnHelp->click();
  // One help context for each page in the order visited: parameters, optical preview, glyph list.
  EXPECT_EQ(help, (std::vector<int>{212, 0, 181}));
  form.btnNext->click();
  // The form is never run modally here, so Finish leaves its outcome in result() for the test to
  // read.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.AutoMetricsOption(), TAutoMetricsOption::amoFixedBearings);
  EXPECT_EQ(form.AutoMetricsData().LeftSideBearing, -12);
  // The right bearing and the advance width were not touched, so they still hold the stored 40 and
  // 900.
  EXPECT_EQ(form.AutoMetricsData().RightSideBearing, 40);
  EXPECT_EQ(form.AutoMetricsData().AdvanceWidth, 900);
  EXPECT_EQ(form.GetTarget(), TSelectionTarget::stActiveLayer);
  EXPECT_FALSE(form.AllGlyphs());
  // The settings change only in Finalize.
  EXPECT_EQ(AppSettings().AutoMetricsOptionIndex, 0);
  EXPECT_EQ(AppSettings().AutoMetricsWhiteSpaceBefore, 30);
  form.Finalize();
  // Finalize writes the fixed bearings method as index 1 and the edited -12; the optical choices
  // go back as they were read.
  EXPECT_EQ(AppSettings().AutoMetricsOptionIndex, 1);
  EXPECT_EQ(AppSettings().AutoMetricsWhiteSpaceBefore, -12);
  EXPECT_EQ(AppSettings().AutoMetricsOpticalFactor, 20);
  EXPECT_EQ(AppSettings().AutoMetricsOpticalFigures, 1);
  EXPECT_EQ(AppSettings().AutoMetricsOpticalPreview, "Hamburg");
}

TEST_F(AutoMetricsForm, SymbolFontsAndFixedHeightWithoutVerticalMetricsAreRefused) {
  TTrueTypeFontManager& manager = Open();
  StoreChoices(0, 20, 0, "");
  TFontContainer& font = manager.FontContainer();
  std::vector<std::string> errors;
  // Both forms report into one list, so the sizes below run on: one message after the first
  // refusal, two after the second.
  const auto make = [&](TAutoMetricsForm& aForm) {
    aForm.OnError = [&errors](const std::string& aMessage) { errors.push_back(aMessage); };
    aForm.Initialize();
  };
  font.SetIsSymbol(true);
  {
    TAutoMetricsForm form(nullptr, manager);
    make(form);
    form.btnNext->click();
    EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageParameters);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Optical metrics is not suitable for symbol fonts");
    // The fixed methods are open to symbol fonts.
    form.rbFixedWidth->setChecked(true);
    form.btnNext->click();
    EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageSelectGlyphList);
  }
  font.SetIsSymbol(false);
  // The refusal below depends on the font starting without vertical metrics.
  ASSERT_FALSE(font.IncludesVertical());
  {
    TAutoMetricsForm form(nullptr, manager);
    make(form);
    form.rbFixedHeight->setChecked(true);
    form.btnNext->click();
    EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageParameters);
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 can match at the start alone, so this compares the beginning of the
    // message and leaves the rest free.
    EXPECT_EQ(errors[1].rfind("Fixed Height is only useful for fonts that are used for vertical writing.", 0), 0u);
    // The flag changes while the form is open and the same click then passes, which shows that the
    // font is asked at each Next and not once when the form is built.
    font.SetIncludesVertical(true);
    form.btnNext->click();
    EXPECT_EQ(form.CurrentPage(), TAutoMetricsForm::kPageSelectGlyphList);
  }
  EXPECT_EQ(errors.size(), 2u);
}

// The preview's second line sets each pair at its optical distance; an
// empty text previews "Preview Text".
TEST_F(AutoMetricsForm, PreviewShowsTheTextTwiceTheSecondOpticallySpaced) {
  TTrueTypeFontManager& manager = Open();
  StoreChoices(0, 40, 0, "HH AA");
  TAutoMetricsForm form(nullptr, manager);
  form.Initialize();
  // The form is never shown, so the test asks for the drawing itself.
  form.RenderPreview();
  const QImage image = form.PreviewImage();
  const QRgb background = form.palette().color(QPalette::Window).rgb();
  // The ink's rows and, per line, its columns.
  std::vector<int> rows;
  // Collects each row that holds ink once, in rising order, since the scan leaves a row at its
  // first inked pixel. The top four rows are not looked at.
  for (int y = 4; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        rows.push_back(y);
        break;
      }
  ASSERT_FALSE(rows.empty());
  // The index in rows of the first row below a blank band. With ink in rows 10 to 30 and 50 to 70,
  // rows[20] is 30 and rows[21] is 50, so gapAt becomes 21. Capital H and A have no separate parts
  // above each other, so the band lies between the two lines.
  int gapAt = -1;
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i] > rows[i - 1] + 1) gapAt = static_cast<int>(i);
  ASSERT_GE(gapAt, 0) << "one line of ink only";
  // The distance from the leftmost to the rightmost inked column. Without ink the start values
  // remain and the result is negative, at width 200 it is -201, which the checks for more than 0
  // catch.
  const auto extent = [&](int aTop, int aBottom) {
    int left = image.width(), right = -1;
    for (int y = aTop; y <= aBottom; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != background) left = std::min(left, x), right = std::max(right, x);
    return right - left;
  };
  const int first = extent(rows.front(), rows[gapAt - 1]), second = extent(rows[gapAt], rows.back());
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  // Both lines hold the same text, so a different width has to come from the spacing.
  EXPECT_NE(first, second) << "the second line is spaced as the font is";

  // Blanks alone count as an empty text. The comparison shows just that the picture changed, not
  // which words it holds.
  form.edPreview->setText("   ");
  form.RenderPreview();
  EXPECT_NE(form.PreviewImage(), image);
}

// The hook at start-up: Cancel changes neither the font nor the settings;
// OK with fixed bearings files one step.
TEST_F(AutoMetricsForm, TheControllersHookStoresOnOkOnly) {
  TTrueTypeFontManager& manager = Open();
  StoreChoices(1, 20, 0, "");
  // Puts the wizard behind ShowAutoMetrics; TearDown takes it out again.
  InstallAutoMetricsWizard(nullptr);
  TFontContainer& font = manager.FontContainer();
  const int32_t lsb = MetricsOf(font, 'A').IntValueLSB();
  // Cancel comes after Next, so the test also shows that leaving the first page stores nothing.
  AnswerWizard([](TAutoMetricsForm& aForm) {
    aForm.seSpaceBefore->setValue(77);
    aForm.btnNext->click();
    aForm.btnCancel->click();
  });
  EXPECT_FALSE(manager.ShowAutoMetrics());
  EXPECT_EQ(AppSettings().AutoMetricsWhiteSpaceBefore, 30);
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 0);
  EXPECT_EQ(MetricsOf(font, 'A').IntValueLSB(), lsb);

  AnswerWizard([](TAutoMetricsForm& aForm) {
    aForm.seSpaceBefore->setValue(77);
    aForm.btnNext->click();
    // The range is set explicitly, since the test selects no glyph and still expects A to change.
    aForm.cmbGlyphRange->setCurrentIndex(0);
    aForm.btnNext->click();
  });
  EXPECT_TRUE(manager.ShowAutoMetrics());
  EXPECT_EQ(AppSettings().AutoMetricsWhiteSpaceBefore, 77);
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(MetricsOf(font, 'A').IntValueLSB(), 77);
  // The right bearing is the 40 from StoreChoices, which the answer left alone.
  EXPECT_EQ(MetricsOf(font, 'A').IntValueRSB(), 40);
}

// The Tools menu's command: the wizard the main window put in place, the
// optical method, and the worker run by the shell under the progress
// dialog; the bearings it computes land in the glyphs.
TEST_F(AutoMetricsForm, TheToolsCommandRunsTheOpticalWorkerIntoTheFont) {
  StoreChoices(0, 25, 0, "");
  // No font may be reopened at start-up, as the test counts on exactly one font panel.
  AppSettings().OnStartupOpenFonts = false;
  AppSettings().FilesFromLastTime2.clear();
  // The routines are shared by the process, so a copy is kept and put back at the end.
  const TMainFormPositionRoutines saved = MainFormPositionRoutines();
  MainFormPositionRoutines().RestoreMainFormPosition = [](QWidget&) { return false; };
  MainFormPositionRoutines().SetDefaultMainFormBounds = [](QWidget& aForm) { aForm.setGeometry(40, 40, 1000, 700); };
  TMainFormHooks hooks;
  // Messages are answered with No and never shown, so no message box can stand where the wizard is
  // expected.
  hooks.fMessage = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return TMsgDlgBtn::mbNo; };
  TMainFormVellumforge::SetHooks(hooks);
  fWindow = std::make_unique<TMainFormVellumforge>();
  fWindow->show();
  fWindow->OpenFontFile(fFontFile, -1);
  ASSERT_EQ(fWindow->FontPanels().Count(), 1);
  // Makes the opened font the active one, which ActiveFontManager gives and the Tools command
  // works on.
  fWindow->ActiveFormInfo().Activate(fWindow->FontPanels().Items(0)->FrameFont());
  TTrueTypeFontManager& manager = *fWindow->ActiveFontManager();
  TFontContainer& font = manager.FontContainer();

  // What the worker computes for the font, beforehand.
  TCharMetricsObjectList expected;
  {
    TOpticalMetrics engine(font, nullptr);
    engine.SetUpemPerc(0.25);
    // The factor 25 and the figures choice 0 repeat what StoreChoices stored, so this run can be
    // compared with the command's value by value.
    engine.SetFaultFactor1(25);
    engine.SetFigures(0);
    auto worker = TThreadEx::New<TOpticalMetricsThread>();
    // The worker holds plain pointers to the engine and the list. Declared after both, it is
    // destroyed before them.
    worker->OpticalMetrics = &engine;
    worker->vCharMetricsList = &expected;
    worker->ExecuteByPenmarrow();
  }
  // Without this an empty list could pass for a finished run.
  ASSERT_NE(expected.CharMetricsByCodePoint('H'), nullptr);

  bool shown = false;
  AnswerWizard([&shown](TAutoMetricsForm& aForm) {
    shown = true;
    // The optical method has two pages: the first click goes to the preview, the second is Finish.
    aForm.btnNext->click();
    aForm.btnNext->click();
  });
  // The trigger returns after the wizard and the worker are done, so the checks below can read the
  // bearings at once.
  fWindow->FontToolsCommands().Action(QStringLiteral("miToolsAutoMetrics"))->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 1);
  // (The accented letters are composites that keep their base letter's metrics.)
  for (int32_t c : std::vector<int32_t>{'H', 'a', 'n', 'o', '0', '1', '!'}) {
    const TCharMetrics* m = expected.CharMetricsByCodePoint(c);
    ASSERT_NE(m, nullptr) << c;
    EXPECT_EQ(MetricsOf(font, c).IntValueLSB(), m->lsb) << c;
    EXPECT_EQ(MetricsOf(font, c).IntValueRSB(), m->rsb) << c;
  }
  // The window goes first, while the hooks and routines it was built with are still in place.
  fWindow.reset();
  TMainFormVellumforge::SetHooks({});
  MainFormPositionRoutines() = saved;
}

TEST_F(AutoMetricsForm, GrabsOfEveryPageAndThePreview) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the wizard";
  const std::string look = test::RunForEveryLook();
  // An empty look means this process has nothing to draw.
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  // The whole font is opened because "Hamburg AVA" needs m, u, r and V, which the cut font lacks.
  TTrueTypeFontManager& manager = Open(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  StoreChoices(0, 30, 0, "Hamburg AVA");
  TAutoMetricsForm form(nullptr, manager);
  form.Initialize();
  test::GrabShownForLook(form, "autometrics-parameters", look);
  form.btnNext->click();
  form.show();
  QTest::qWait(50);
  form.RenderPreview();
  test::GrabForLook(*form.imgPreview, QString::fromStdString("autometrics-preview-" + look));
  test::GrabShownForLook(form, "autometrics-optical", look);
  form.btnBack->click();
  form.rbFixedHeight->setChecked(true);
  // Without vertical metrics Next would refuse the fixed height and the grab would show the first
  // page again.
  manager.FontContainer().SetIncludesVertical(true);
  form.btnNext->click();
  test::GrabShownForLook(form, "autometrics-glyphlist", look);
}

}  // namespace
}  // namespace vf
