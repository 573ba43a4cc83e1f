// The automatic kerning from the designer: the wizard's pages and live
// preview, a new-lookup run that leaves one "latn_kern" in latn/kern with its
// Kern_First and Kern_Second classes (twice: the second replaces the first),
// the recompute command on that lookup, and Cancel. The runs measure with a
// table engine over DejaVu Sans cut to the ASCII letters and digits; the
// preview with the real one.
#include <QTest>

#include <cctype>

#include "font/charactercontainer.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeature.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "support/tableopticalmetrics.h"
#include "support/unicodedata.h"
#include "ui/designer/designerharness.h"
#include "ui/designer/kerning/autokernform.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

// The kerning each pair of letters gets: T and V before lower case -120,
// lower case pairs 10, everything else 0 (found, but trimmed by any trim).
int Kerning(int32_t aLeft, int32_t aRight) {
  // std::islower is defined for unsigned char values and EOF only; the callers here pass ASCII
  // letters and digits.
  if ((aLeft == 'T' || aLeft == 'V') && std::islower(aRight)) return -120;
  if (std::islower(aLeft) && std::islower(aRight)) return 10;
  return 0;
}

class AutoKern : public test::DesignerTest {
protected:
  // The script data is loaded once for the whole suite and cleared after its last test.
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  static void TearDownTestSuite() { test::ClearUnicodeScriptDataKeepingReferenceData(); }
  void SetUp() override {
    DesignerTest::SetUp();
    const std::string cut = fHome.fPath + "/cut.ttf";
    const test::TProcessResult result =
        test::SubsetFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), cut, "U+0030-0039,U+0041-005A,U+0061-007A");
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // font.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    Load(cut);
  }
  // The distances that give Kerning after the glyphs' bearings.
  void UseTableEngine() {
    // Replaces the factory the kerning run gets its engine from. It must be set before the run
    // starts; the preview test leaves it alone and so measures for real.
    fPicker->fNewEngine = [](TFontContainer& aFont, const TBaseLayer* aLayer) -> std::unique_ptr<TOpticalMetrics> {
      auto engine = std::make_unique<test::TTableOpticalMetrics>(aFont, aLayer);
      auto bearing = [&aFont](int32_t aCodePoint, bool aRight) {
        TGlyphLayerMaster* layer = aFont.CharacterByCodepoint(aCodePoint)->Glyph()->Layers().DefaultMaster();
        return aRight ? layer->Metrics().IntValueRSB() : layer->Metrics().IntValueLSB();
      };
      // The range from '0' to 'z' also spans punctuation, which the cut font lacks; isalnum
      // filters it out before bearing looks up a glyph. With a right bearing of 5, a left bearing
      // of 7 and a kerning of -120, the distance stored is -108.
      for (int32_t l = '0'; l <= 'z'; ++l)
        for (int32_t r = '0'; r <= 'z'; ++r)
          if (std::isalnum(l) && std::isalnum(r))
            engine->Set(l, r, bearing(l, true) + bearing(r, false) + Kerning(l, r));
      return engine;
    };
  }
  // The wizard as the user goes through it: factor 25, trim aTrim, Finish.
  TDesignerShellHooks Wizard(int aTrim, std::vector<std::string>* aNextCaptions = nullptr) {
    TDesignerShellHooks hooks;
    // Runs in place of the dialog's modal loop and returns its result code. The cast holds because
    // the wizard is the dialog these tests open through the hook. The captions pointer is kept, so
    // the vector must outlive the form.
    hooks.fExecDialog = [this, aTrim, aNextCaptions](QDialog& aDialog) {
      auto& wizard = static_cast<TAutoKernExForm&>(aDialog);
      wizard.show();
      QApplication::processEvents();
      // The flag is read when the wizard opens, not when the hook is built. Cancel comes before
      // any field is touched.
      if (fCancelWizard) return static_cast<int>(QDialog::Rejected);
      wizard.seOpticalFactor->setValue(25);
      if (aNextCaptions) aNextCaptions->push_back(wizard.btnNext->text().toStdString());
      QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
      // In a recompute the first click already accepts the wizard; in a new-lookup run it leads to
      // the parameters page, which needs a second click.
      if (wizard.result() != QDialog::Accepted) {
        EXPECT_EQ(wizard.CurrentPage(), TAutoKernExForm::tsKernParams);
        if (aNextCaptions) aNextCaptions->push_back(wizard.btnNext->text().toStdString());
        wizard.seTrimValue->setValue(aTrim);
        Grab(wizard, "autokern_wizard_params");
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
      }
      return wizard.result();
    };
    return hooks;
  }
  // Returns each match, not just the first, so a lookup left over from an earlier run shows in the
  // size.
  std::vector<TAbstractFeatureSetLookup*> Named(const std::string& aName) {
    std::vector<TAbstractFeatureSetLookup*> found;
    for (int i = 0; i < fCopy->Lookups().Count(); ++i)
      if (fCopy->Lookups()[i]->fName == aName) found.push_back(fCopy->Lookups()[i]);
    return found;
  }
  // Matches the start of the name only, so "Kern_" finds both the first and the second classes.
  std::vector<TGlyphClass*> Classes(const std::string& aPrefix) {
    std::vector<TGlyphClass*> found;
    TGlyphClassList& list = fCopy->GlyphClasses();
    for (int i = 0; i < list.Count(); ++i)
      if (list[i]->fName.rfind(aPrefix, 0) == 0) found.push_back(list[i]);
    return found;
  }
  // The cast is unchecked: the lookup must be a pair lookup with at least one subtable.
  TGPOSPairList& Pairs(TAbstractFeatureSetLookup* aLookup) {
    return *static_cast<TGPOSPairLookupSub*>(aLookup->SubTables()[0])->fItems;
  }
  // The first glyph's value of the pair whose classes hold the two glyphs
  // (0 when there is none).
  int Value(TAbstractFeatureSetLookup* aLookup, char aFirst, char aSecond) {
    TGlyphContainer* first = Font().CharacterByCodepoint(aFirst)->Glyph();
    TGlyphContainer* second = Font().CharacterByCodepoint(aSecond)->Glyph();
    TGPOSPairList& pairs = Pairs(aLookup);
    for (int i = 0; i < pairs.Count(); ++i)
      if (pairs[i]->fClassFirst->ContainsGlyph(first) && pairs[i]->fClassSecond->ContainsGlyph(second))
        return pairs[i]->fLayersFirst->DefaultMaster()->fValue.fXAdvance;
    // A pair stored with 0 would look the same as no pair.
    return 0;
  }
  bool fCancelWizard = false;
};

TEST_F(AutoKern, NewLookupRunLeavesOneLatnKernInLatnKernWithItsClasses) {
  UseTableEngine();
  TOpenTypeDesignerFrm& form = Open(Wizard(5));
  // Counted after Open, which is what makes fCopy available.
  const size_t lookupsBefore = static_cast<size_t>(fCopy->Lookups().Count());
  // The second turn expects the same total as the first, one above the start, which shows that the
  // old lookup was replaced and not joined by another.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(form.DoAutoKern(nullptr)) << run;
    const std::vector<TAbstractFeatureSetLookup*> kern = Named("latn_kern");
    ASSERT_EQ(kern.size(), 1u) << run;
    EXPECT_EQ(static_cast<size_t>(fCopy->Lookups().Count()), lookupsBefore + 1);
    TOpenTypeFeature* feature = fCopy->FindFeature(OTTag("latn"), DefaultLanguageSystemTag, OTTag("kern"));
    ASSERT_NE(feature, nullptr);
    EXPECT_TRUE(feature->fLookups.Contains(kern[0]));
    // Trim 5: the lower-case pairs (10) and T, V before them (-120) only.
    EXPECT_EQ(Value(kern[0], 'T', 'o'), -120);
    EXPECT_EQ(Value(kern[0], 'o', 'n'), 10);
    // The table gives A before V a kerning of 0, which is below the trim of 5, so no pair is kept.
    EXPECT_EQ(Value(kern[0], 'A', 'V'), 0);
    ASSERT_FALSE(Classes("Kern_First").empty());
    ASSERT_FALSE(Classes("Kern_Second").empty());
    for (TGlyphClass* c : Classes("Kern_")) {
      // Digits kern with nothing in the table, so none may turn up in a class.
      for (int g = 0; g < c->Count(); ++g) EXPECT_FALSE(std::isdigit(c->Glyph(g)->FirstCodePoint())) << c->fName;
    }
    // The body runs only if such a class exists, and then fails with its name.
    for (TGlyphClass* c : Classes("FIGS")) ADD_FAILURE() << c->fName;
    // The designer shows the new lookup on its pair page.
    EXPECT_EQ(form.Tree().GetActiveLookup(), kern[0]);
    EXPECT_EQ(form.Data(TOpenTypeDesignerFrm::tsPair).Lookup(), kern[0]);
  }
  Grab(form, "autokern_designer_result");
  // The copy changed, the font not yet.
  EXPECT_TRUE(form.HasEdits());
}

TEST_F(AutoKern, RecomputeFinishesFromTheFirstPageAndMeasuresThePairsAgain) {
  UseTableEngine();
  std::vector<std::string> captions;
  TOpenTypeDesignerFrm& form = Open(Wizard(5, &captions));
  ASSERT_TRUE(form.DoAutoKern(nullptr));
  TAbstractFeatureSetLookup* kern = Named("latn_kern").at(0);
  const int pairs = Pairs(kern).Count();
  // Edits by hand, then the tree's command.
  Pairs(kern)[0]->fLayersFirst->DefaultMaster()->fValue.fXAdvance = 999;
  // The letters are noted before the recompute, so the check at the end does not rely on the old
  // pair and class objects still being there.
  const char first = static_cast<char>(Pairs(kern)[0]->fClassFirst->Glyph(0)->FirstCodePoint());
  const char second = static_cast<char>(Pairs(kern)[0]->fClassSecond->Glyph(0)->FirstCodePoint());
  captions.clear();
  ASSERT_TRUE(form.Tree().fOnDoAutokern);
  form.Tree().fOnDoAutokern(kern);
  // The hook notes a caption before each click, so a single entry means that one click finished
  // the wizard.
  ASSERT_EQ(captions.size(), 1u);  // the parameters page never showed
  EXPECT_EQ(captions[0], "&Finish");
  // The same pointer as before: the recompute refills the lookup in place.
  EXPECT_EQ(Named("latn_kern").at(0), kern);
  EXPECT_EQ(Pairs(kern).Count(), pairs);
  // The 999 is gone and the table's value is back, for instance -120 if the letters are T and o.
  EXPECT_EQ(Value(kern, first, second), Kerning(first, second));
}

TEST_F(AutoKern, CancelInTheWizardChangesNothing) {
  UseTableEngine();
  fCancelWizard = true;
  TOpenTypeDesignerFrm& form = Open(Wizard(0));
  const int classes = fCopy->GlyphClasses().Count();
  EXPECT_FALSE(form.DoAutoKern(nullptr));
  EXPECT_TRUE(Named("latn_kern").empty());
  // Besides the lookup, no kerning class may be left behind in the copy.
  EXPECT_EQ(fCopy->GlyphClasses().Count(), classes);
  EXPECT_FALSE(form.HasEdits());
}

TEST_F(AutoKern, WizardPreviewsLiveAndKeepsItsSettings) {
  // The settings are written before Initialize, which reads them: the factor appears in the
  // explanation, 7 in the trim box, and the empty preview text is replaced by a default.
  AppSettings().AutoMetricsOpticalFactor = 10;
  AppSettings().AutoMetricsOpticalPreview = "";
  AppSettings().AutoKerningMinAbsKernValue = 7;
  TAutoKernExForm wizard(nullptr, *fManager);
  wizard.Initialize();
  wizard.show();
  QApplication::processEvents();
  EXPECT_EQ(wizard.windowTitle().toStdString(), "Automatic Kerning Wizard");
  EXPECT_EQ(wizard.edPreview->text().toStdString(), "Preview Text");
  EXPECT_EQ(wizard.seTrimValue->value(), 7);
  EXPECT_FALSE(wizard.btnBack->isVisible());
  EXPECT_EQ(wizard.lblPreviewExplanation->text().toStdString(), "Preview based on glyph spacing factor: 10");
  const QImage tight = wizard.PreviewImage();
  const int drawn = wizard.PreviewCount();
  wizard.seOpticalFactor->setValue(40);
  // Changing the value alone redraws the preview, without a click or a turn of the event loop.
  EXPECT_GT(wizard.PreviewCount(), drawn);
  EXPECT_EQ(wizard.lblPreviewExplanation->text().toStdString(), "Preview based on glyph spacing factor: 40");
  EXPECT_NE(wizard.PreviewImage(), tight);
  // A blank text previews "Preview Text".
  const QImage loose = wizard.PreviewImage();
  wizard.edPreview->setText("   ");
  EXPECT_EQ(wizard.PreviewImage(), loose);
  wizard.edPreview->setText("To");
  EXPECT_NE(wizard.PreviewImage(), loose);
  wizard.edPreview->setText(QString(40, 'x'));
  // The field cuts the forty characters to its limit of 32.
  EXPECT_EQ(wizard.edPreview->text().size(), 32);
  // Finalize stores the text that is in the field, so the value checked at the end is set here.
  wizard.edPreview->setText("Preview Text");
  Grab(wizard, "autokern_wizard");
  wizard.setPalette(test::FeatureTreeDarkPalette());
  Grab(wizard, "autokern_wizard_dark");
  // Next, Back.
  QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
  EXPECT_EQ(wizard.CurrentPage(), TAutoKernExForm::tsKernParams);
  EXPECT_EQ(wizard.btnNext->text().toStdString(), "&Finish");
  EXPECT_EQ(wizard.HelpContext(), 180);
  QTest::mouseClick(wizard.btnBack, Qt::LeftButton);
  EXPECT_EQ(wizard.CurrentPage(), TAutoKernExForm::tsOpticalKerning);
  EXPECT_EQ(wizard.HelpContext(), 223);
  wizard.Finalize();
  // The factor set on the first page has survived going to the second page and back.
  EXPECT_EQ(AppSettings().AutoMetricsOpticalFactor, 40);
  EXPECT_EQ(AppSettings().AutoMetricsOpticalPreview, "Preview Text");
}

}  // namespace
}  // namespace vf
