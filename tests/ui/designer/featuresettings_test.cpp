// The automatic feature settings dialog and the designer's generate command:
// a first use shows the defaults, the enabling rule and "All", choices are
// stored in the settings on OK only; on Linux Libertine with its layout
// cleared, generating builds ligatures, small capitals and fractions that
// HarfBuzz applies in the exported font, reruns regenerate in place, an
// unticked standard ligature option takes the earlier ligatures away, and
// the font's own set stays as it was until OK or Apply. Images go to
// VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPalette>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "designerharness.h"
#include "support/unicodedata.h"
#include "featurecode/opentypefeaturebuilder.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "ui/designer/kerning/featuresettingsform.h"
#include "ui/designer/tree/featuresettree.h"

namespace vf {
namespace {

class FeatureSettings : public test::DesignerTest {
protected:
  // The builder reads the glyphs' scripts from the Unicode data (loaded once
  // for the whole program).
  static void SetUpTestSuite() { test::LoadUnicodeScriptData(); }
  void SetUp() override {
    DesignerTest::SetUp();
    // A first use: every choice at its default.
    AppSettings().LoadFromJsonText(TAppSettings().SaveToJsonText());
  }
  static QList<QCheckBox*> Boxes(TFeatureSettingsForm& aForm) {
    return aForm.pnlSettings->findChildren<QCheckBox*>();
  }
  // The designer on Libertine, its dialogs answered by fAnswer.
  TOpenTypeDesignerFrm& OpenLibertine() {
    Load(test::cLibertine);
    TDesignerShellHooks hooks;
    hooks.fExecDialog = [this](QDialog& aDialog) {
      auto* form = dynamic_cast<TFeatureSettingsForm*>(&aDialog);
      return form && fAnswer ? fAnswer(*form) : static_cast<int>(QDialog::Rejected);
    };
    return Open(hooks);
  }
  // The generate command, the dialog answered with OK after aChoose.
  bool Generate(const std::function<void(TFeatureSettingsForm&)>& aChoose = {}) {
    fAnswer = [aChoose](TFeatureSettingsForm& aForm) {
      if (aChoose) aChoose(aForm);
      return static_cast<int>(QDialog::Accepted);
    };
    return fForm->DoGenerateAndUpdate();
  }
  std::string ExportFont(const test::TScratch& aScratch, const std::string& aName) {
    EXPECT_TRUE(fManager->ApplyChangesOpenTypeDesigner(*fCopy));
    const std::string out = aScratch.fPath + "/" + aName;
    TCustomTTFExportOptions options;
    options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;
    TOpenTypeExporter(Font(), options, nullptr).ExportToFile(out);
    return out;
  }
  // The designer's Clear, answered No: the layout goes, the anchors stay.
  void ClearKeepingAnchors() {
    std::vector<std::string> texts;
    test::TModalAnswerer no(test::TModalAnswerer::Boxes(texts, QMessageBox::No));
    fForm->ClearClick();
  }
  std::function<int(TFeatureSettingsForm&)> fAnswer;
  // hb-shape's run with glyph names.
  static std::string ShapedNames(const std::string& aFont, const std::string& aText,
                                 const std::vector<std::string>& aOptions = {}) {
    std::vector<std::string> args{"hb-shape", "--shapers=ot", "--no-positions", "--no-clusters"};
    args.insert(args.end(), aOptions.begin(), aOptions.end());
    args.push_back("--text=" + aText);
    args.push_back(aFont);
    const test::TProcessResult shaped = test::RunProcess(args);
    EXPECT_EQ(shaped.ExitCode, 0) << shaped.Errors;
    return shaped.Output.substr(0, shaped.Output.find('\n'));
  }
};

TEST_F(FeatureSettings, FirstUseShowsTheDefaultsAndOnlyOKStoresTheChoices) {
  TFeatureSettingsForm form;
  form.Initialize();
  form.show();
  EXPECT_EQ(form.windowTitle(), "Generate and Update OpenType Features");
  const QList<QCheckBox*> boxes = Boxes(form);
  ASSERT_EQ(boxes.size(), 36);
  for (QCheckBox* box : boxes)
    EXPECT_EQ(box->isChecked(), box != form.cbIncludeFractionsAdv) << box->objectName().toStdString();
  EXPECT_EQ(form.cbCapitalSpacing->currentIndex(), 0);
  EXPECT_EQ(form.cbCapitalSpacing->currentText(), "Percentage of advance width");
  EXPECT_DOUBLE_EQ(form.seCapitalSpacing->value(), 5);
  EXPECT_EQ(form.seCapitalSpacing->suffix(), "%");
  EXPECT_TRUE(form.cbIncludeFractionsAdv->isEnabled());
  Grab(form, "feature_settings");
  form.setPalette(test::FeatureTreeDarkPalette());
  Grab(form, "feature_settings_dark");
  form.setPalette(QPalette());

  // Unticking disables the dependent options and keeps their ticks.
  form.cbIncludeFractions->click();
  form.cbIncludeOrdinals->click();
  form.cbIncludeCapitalSpacing->click();
  EXPECT_FALSE(form.cbIncludeFractionsAdv->isEnabled());
  EXPECT_FALSE(form.cbIncludeFractionsAdv->isChecked());
  EXPECT_FALSE(form.cbIncludeOrdinalsAdv->isEnabled());
  EXPECT_TRUE(form.cbIncludeOrdinalsAdv->isChecked());
  EXPECT_FALSE(form.seCapitalSpacing->isEnabled());
  EXPECT_FALSE(form.cbCapitalSpacing->isEnabled());
  // All ticks everything, the extended options too; unticked, nothing.
  form.cbAll->click();
  for (QCheckBox* box : boxes) EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_TRUE(form.cbIncludeFractionsAdv->isEnabled());
  EXPECT_TRUE(form.seCapitalSpacing->isEnabled());
  form.cbAll->click();
  for (QCheckBox* box : boxes) EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_FALSE(form.cbIncludeOrdinalsAdv->isEnabled());

  // Cancel stores nothing.
  form.cbIncludeLiga->setChecked(true);
  form.seCapitalSpacing->setValue(7.5);
  form.reject();
  EXPECT_TRUE(AppSettings().OpenTypeGeneratorIncludeDlig);
  EXPECT_DOUBLE_EQ(AppSettings().OpenTypeGeneratorCPSPPerc, 5);
  // OK stores every control; the settings file keeps them and the next
  // dialog shows them.
  form.cbCapitalSpacing->setCurrentIndex(1);
  form.Finalize();
  EXPECT_FALSE(AppSettings().OpenTypeGeneratorIncludeDlig);
  EXPECT_TRUE(AppSettings().OpenTypeGeneratorIncludeLiga);
  EXPECT_FALSE(AppSettings().OpenTypeGeneratorIncludeFractionsAdv);
  TAppSettings reread;
  reread.LoadFromJsonText(AppSettings().SaveToJsonText());
  EXPECT_EQ(reread.OpenTypeGeneratorCPSPKind, 1);
  EXPECT_DOUBLE_EQ(reread.OpenTypeGeneratorCPSPPerc, 7.5);
  EXPECT_FALSE(reread.OpenTypeGeneratorIncludeAalt);
  TFeatureSettingsForm again;
  again.Initialize();
  EXPECT_TRUE(again.cbIncludeLiga->isChecked());
  EXPECT_FALSE(again.cbIncludeSmallCapitals->isChecked());
  EXPECT_EQ(again.cbCapitalSpacing->currentIndex(), 1);
  EXPECT_FALSE(again.cbIncludeFractionsAdv->isEnabled());
  again.PrepareScreenshot();
  for (QCheckBox* box : Boxes(again)) EXPECT_TRUE(box->isChecked());
}

// The lookups' names in list order.
std::vector<std::string> LookupNames(TOpenTypeFeatureSet& aSet) {
  std::vector<std::string> names;
  for (int i = 0; i < aSet.Lookups().Count(); ++i) names.push_back(aSet.Lookups()[i]->fName);
  return names;
}

TEST_F(FeatureSettings, GeneratedLibertineShapesAndRerunsRegenerateInPlace) {
  OpenLibertine();
  std::unique_ptr<TOpenTypeFeatureSet> own = NewStagedFeatureSet(Font());
  own->AssignVX14(Font().GetFeatureSet());
  ClearKeepingAnchors();
  ASSERT_EQ(fCopy->Lookups().Count(), 0);
  std::unique_ptr<TOpenTypeFeatureSet> cleared = NewStagedFeatureSet(Font());
  cleared->AssignVX14(*fCopy);
  // Cancel: neither the copy nor the settings change.
  fAnswer = [](TFeatureSettingsForm& aForm) {
    aForm.cbIncludeLiga->setChecked(false);
    return static_cast<int>(QDialog::Rejected);
  };
  EXPECT_FALSE(fForm->DoGenerateAndUpdate());
  EXPECT_TRUE(fCopy->EqualContent(*cleared));
  EXPECT_TRUE(AppSettings().OpenTypeGeneratorIncludeLiga);

  ASSERT_TRUE(Generate());
  TFeatureSetLookupList& lookups = fCopy->Lookups();
  for (const char* name : {"latn_liga", "latn_smcp", "latn_c2sc", "latn_frac", "latn_mark_top", "aalt_alternates"})
    EXPECT_NE(lookups.FindByName(name), nullptr) << name;
  // The fraction lookups are rebuilt at the end of the list on every run;
  // everything else is regenerated in place, so from the second run on a
  // rerun gives the same set.
  std::vector<std::string> names = LookupNames(*fCopy);
  fForm->LookupChanged(nullptr, lookups.FindByName("latn_smcp"));
  ASSERT_TRUE(Generate());
  std::vector<std::string> again = LookupNames(*fCopy);
  EXPECT_EQ(again.back(), "latn_frac");
  std::sort(names.begin(), names.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, names);
  std::unique_ptr<TOpenTypeFeatureSet> second = NewStagedFeatureSet(Font());
  second->AssignVX14(*fCopy);
  ASSERT_TRUE(Generate());
  EXPECT_TRUE(fCopy->EqualContent(*second));
  // The lookup shown before a run is shown after it.
  ASSERT_NE(fForm->ActiveLookup(), nullptr);
  EXPECT_EQ(fForm->ActiveLookup()->fName, "latn_smcp");
  EXPECT_GE(lookups.IndexOf(fForm->ActiveLookup()), 0);
  // Unticked standard ligatures go; unticked small capitals stay.
  ASSERT_TRUE(Generate([](TFeatureSettingsForm& aForm) {
    aForm.cbIncludeLiga->setChecked(false);
    aForm.cbIncludeSmallCapitals->setChecked(false);
  }));
  EXPECT_EQ(lookups.FindByName("latn_liga"), nullptr);
  EXPECT_NE(lookups.FindByName("latn_smcp"), nullptr);
  ASSERT_TRUE(Generate([](TFeatureSettingsForm& aForm) { aForm.cbIncludeLiga->setChecked(true); }));
  EXPECT_NE(lookups.FindByName("latn_liga"), nullptr);
  // Nothing reached the font's own set before Apply.
  EXPECT_TRUE(Font().GetFeatureSet().EqualContent(*own));

  const test::TScratch scratch("featuresettings-libertine");
  const std::string font = ExportFont(scratch, "generated.otf");
  EXPECT_EQ(ShapedNames(font, "ffi"), "[f_f_i]");
  EXPECT_EQ(ShapedNames(font, "i", {"--features=smcp"}), "[i.sc]");
  // Libertine names its figure forms ".superior" and ".inferior", which
  // are none of the numerator and denominator families: its fractions are
  // the precomposed ones.
  EXPECT_EQ(ShapedNames(font, "1/2", {"--features=frac"}), "[onehalf]");
}

TEST_F(FeatureSettings, GeneratedFractionsOfCantarellAreNumeratorSlashDenominator) {
  Load(test::SystemFont("opentype/cantarell/Cantarell-Regular.otf"));
  TDesignerShellHooks hooks;
  hooks.fExecDialog = [this](QDialog& aDialog) {
    return fAnswer(dynamic_cast<TFeatureSettingsForm&>(aDialog));
  };
  Open(hooks);
  ClearKeepingAnchors();
  ASSERT_TRUE(Generate());
  const test::TScratch scratch("featuresettings-cantarell");
  const std::string font = ExportFont(scratch, "generated.otf");
  EXPECT_EQ(ShapedNames(font, "1/2", {"--features=frac"}), "[one.numr|fraction|two.dnom]");
  EXPECT_EQ(ShapedNames(font, "1/2"), "[one|slash|two]");
}

}  // namespace
}  // namespace vf
