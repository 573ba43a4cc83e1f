// The designer's feature parameter pages and variations page with their
// dialogs: the size boxes' tenths and limits, the names lists, a character
// variant's characters cleaned against the font's mapping, the dialogs'
// close checks, conditions and substitutions of a variation on Inter's
// variable font; the font exported with the edits carries them (ttx, and
// hb-shape applies the variation). Images go to VF_GRAB_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPalette>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/namerecords.h"
#include "fontdata/opentypetags.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "layout/featureparams.h"
#include "fontdata/namerecords.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/designerparampages.h"
#include "ui/designer/featureparamdialogs.h"
#include "ui/designer/opentypedesignerform.h"
#include "ui/designer/tree/featuresetitemdialogs.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// Each test drives the real form over a staged copy of a system font's feature set: it clicks
// widgets, answers the dialogs that open, and then reads the copy. Only Export carries the copy
// into the font itself, so until then the loaded font keeps its own features.
class FeatureParamPages : public ::testing::Test {
protected:
  // The application object has to exist before a widget is made. The overwriting setenv points the
  // configuration folder into the test's scratch folder, so settings are not looked up in the
  // user's own one.
  void SetUp() override {
    test::FeatureTreeApplication();
    TMainThreadQueue::SetMainThread();
    setenv("XDG_CONFIG_HOME", (fHome.fPath + "/config").c_str(), 1);
  }
  // Call it once per test: the form holds references to the copy and the manager, and a second
  // call would replace the manager while the old form still refers to it. A failed ASSERT leaves
  // only this function, so the caller would go on with a null fCopy and fForm.
  void Load(const std::string& aFont) {
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont(aFont), status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    fCopy = NewStagedFeatureSet(fManager->FontContainer());
    fCopy->AssignVX14(fManager->FontContainer().GetFeatureSet());
    fForm = std::make_unique<TOpenTypeDesignerFrm>(nullptr, *fCopy, *fManager);
    fForm->Initialize();
    fForm->show();
  }
  // The form goes first because it was built on references to the other two. The copy goes before
  // the manager whose font container it was made from.
  void TearDown() override {
    fForm.reset();
    fCopy.reset();
    fManager.reset();
  }
  // Shows the page of a feature with that tag, added to the copy when missing.
  void SelectFeature(const char* aTag) {
    const uint32_t tag = OTTag(aTag);
    TOpenTypeFeature* feature = fCopy->Features().FindByTag(tag);
    // A feature is reached through a script's language, so a new one is also listed in the default
    // language of each script that has one. The size test relies on this when it looks for "DFLT
    // dflt size" and "latn dflt size" in the export.
    if (!feature) {
      feature = fCopy->Features().Add(std::make_unique<TOpenTypeFeature>(fCopy.get(), tag));
      for (int i = 0; i < fCopy->Scripts().Count(); ++i)
        if (TOpenTypeFeatureLanguage* language = fCopy->Scripts()[i]->fDefaultLanguage.get())
          language->fFeatures.Add(feature);
    }
    fForm->FeatureChanged(nullptr, feature);
  }
  // Runs aClick; the dialog that opens gets aFill, then OK; message boxes
  // are answered with OK and their texts kept.
  void WithDialog(const std::function<void()>& aClick, const std::function<void(QWidget&)>& aFill) {
    // One answerer serves the dialog and the message boxes it raises. When aFill presses OK and a
    // check fails, the box is answered here too, so the Ok call returns to aFill with the dialog
    // still open and the input can be corrected.
    test::TModalAnswerer answerer([&](QWidget& aWidget) {
      if (auto* box = qobject_cast<QMessageBox*>(&aWidget)) {
        fMessages.push_back(box->text().toStdString());
        QAbstractButton* button = box->buttons().value(0);
        // Queued, so the click comes from the event loop and not from inside this callback.
        QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
        return false;
      }
      // A dialog the filling left open (a failed check) is cancelled.
      QMetaObject::invokeMethod(
          &aWidget,
          [&aWidget, aFill] {
            // The queued call keeps its own copy of aFill and is tied to the dialog, so it is
            // dropped if the dialog is destroyed first.
            aFill(aWidget);
            // A dialog that accepted its input is hidden by now and is left alone. Without the
            // reject, one that stayed open, after a failed check or an ASSERT that left aFill
            // early, would block the test in its modal loop.
            if (auto* dialog = qobject_cast<QDialog*>(&aWidget); dialog && dialog->isVisible()) dialog->reject();
          },
          Qt::QueuedConnection);
      return false;
    });
    aClick();
  }
  // The cast is unchecked, so pass only dialogs derived from TFeatureParamDialog. The subfamily
  // name editor is a TBasicEditForm and has its button pressed directly.
  static void Ok(QWidget& aDialog) { static_cast<TFeatureParamDialog&>(aDialog).btnOK->click(); }
  // Takes a light and a dark picture. Pending events are handled before each so that layout and
  // palette changes have arrived, and the default palette is put back for whatever the test does
  // next.
  static void Grab(QWidget& aWidget, const std::string& aName) {
    QApplication::processEvents();
    test::GrabFeatureTreeWidget(aWidget, aName);
    aWidget.setPalette(test::FeatureTreeDarkPalette());
    QApplication::processEvents();
    test::GrabFeatureTreeWidget(aWidget, aName + "_dark");
    aWidget.setPalette(QPalette());
  }
  std::string Export(const test::TScratch& aScratch) {
    // The exporter reads the font container and not the staged copy, so the edits have to be
    // applied first. Without this step the file would hold the font as it was loaded.
    fManager->ApplyChangesOpenTypeDesigner(*fCopy);
    const std::string out = aScratch.fPath + "/edited.ttf";
    TCustomTTFExportOptions options;
    TOpenTypeExporter(fManager->FontContainer(), options, nullptr).ExportToFile(out);
    return out;
  }

  // Declared first and so destroyed last: the folder outlives the manager and the form.
  test::TScratch fHome{"featureparampages-home"};
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::unique_ptr<TOpenTypeFeatureSet> fCopy;
  std::unique_ptr<TOpenTypeDesignerFrm> fForm;
  // Collects the texts of all boxes in a test, oldest first. Most checks look at the last one; a
  // check on the whole list also proves that no further box appeared.
  std::vector<std::string> fMessages;
};

TEST(FeatureParamSizeBoxes, TenthsRoundHalfToEvenAndKeepTheirLimits) {
  struct TCase {
    double fValue;
    // The upper limit counts in tenths, not in points: 6553.5 gives 65535 tenths, which a limit of
    // 0xFFFE cuts to 65534. Negative input ends at 0.
    int fMax;
    uint16_t fTenths;
  } const cases[] = {{9, 0xFFFF, 90},        {6553.5, 0xFFFE, 65534}, {7000, 0xFFFE, 65534},
                     {6553.6, 0xFFFF, 65535}, {-3, 0xFFFF, 0},        {0.25, 0xFFFF, 2},
                     {0.35, 0xFFFF, 4},       {12.05, 0xFFFF, 120}};
  // Halves go to the even neighbour: 0.25 is 2.5 tenths and gives 2, 0.35 is 3.5 and gives 4,
  // 12.05 is 120.5 and gives 120.
  for (const TCase& c : cases) EXPECT_EQ(SizeBoxToTenths(c.fValue, c.fMax), c.fTenths) << c.fValue;
}

TEST_F(FeatureParamPages, SizePageStoresTenthsAndItsNames) {
  Load("truetype/dejavu/DejaVuSans.ttf");
  TFeatureParamOpticalSize& size = fCopy->FeatureParams().fOTLFFeatureParamOpticalSize;
  // Set before the page is shown, because showing it fills the boxes from these fields. They hold
  // tenths of a point, so 120 appears as 12.
  size.fDesignSize = 120;
  size.fRangeEndAt = 240;
  SelectFeature("size");
  ASSERT_EQ(fForm->pcMain->currentIndex(), TOpenTypeDesignerFrm::tsFPSZ);
  TFeatureParamSizePage& page = *fForm->fSizePage;
  // Filling wrote nothing back.
  EXPECT_DOUBLE_EQ(page.seDesignSize->value(), 12);
  // A box that reported its change while being filled could overwrite fields not yet shown; the
  // end of the range must still be 240.
  EXPECT_EQ(size.fRangeEndAt, 240);
  page.seDesignSize->setValue(9);
  EXPECT_EQ(size.fDesignSize, 90);
  // 7000 would be 70000 tenths, more than 16 bits hold. The start of the range stops at 65534.
  page.seRangeStartAfter->setValue(7000);
  EXPECT_EQ(size.fRangeStartAfter, 65534);
  page.seRangeEndAt->setValue(-1);
  EXPECT_EQ(size.fRangeEndAt, 0);
  // These values, with the design size of 9 from above, are the ones looked for in the exported
  // font further down.
  page.seRangeEndAt->setValue(24);
  page.seRangeStartAfter->setValue(8);
  page.seSubfamilyValue->setValue(2);
  // No names: Modify and Delete are off.
  EXPECT_EQ(page.lvFPSizeNamingFields->topLevelItemCount(), 0);
  EXPECT_FALSE(page.fButtons.fModify->isEnabled());
  // A typed language that is no number is refused, a typed number taken.
  WithDialog([&] { page.fButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPSizeNameForm&>(aDialog);
    form.cbLanguageID->setEditText("German");
    form.edContent->setText("Text");
    Ok(form);
    // Still visible means the check kept the dialog open, so the same dialog can take the
    // corrected language.
    ASSERT_TRUE(form.isVisible());
    form.cbLanguageID->setEditText("1031");
    Ok(form);
  });
  // Comparing the whole list shows that the second OK, with 1031, raised no message.
  ASSERT_EQ(fMessages, std::vector<std::string>{"Please provide a valid language id."});
  WithDialog([&] { page.fButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPSizeNameForm&>(aDialog);
    // A new dialog starts at 1033, the Windows language id of US English; 1031 is German.
    EXPECT_EQ(form.GetLanguageID(), 1033);
    form.edContent->setText("Regular");
    Ok(form);
  });
  ASSERT_EQ(size.fNames.Count(), 2);
  EXPECT_EQ(size.fNames.FindByLangName(1031, 0)->NameString, "Text");
  // Sorted by the language's name; the added row is selected.
  ASSERT_EQ(page.lvFPSizeNamingFields->topLevelItemCount(), 2);
  // English sorts before German by name, so the row added last stands first. Ordered by id, 1031
  // would come before 1033.
  EXPECT_EQ(page.lvFPSizeNamingFields->topLevelItem(0)->text(1), "Regular");
  EXPECT_EQ(page.lvFPSizeNamingFields->SelectedIndex(), 0);
  EXPECT_TRUE(page.fButtons.fModify->isEnabled());
  // The same language twice is refused.
  WithDialog([&] { page.fButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPSizeNameForm&>(aDialog);
    // The dialog opens on 1033 again, which now has a name, so pressing OK without any input
    // already runs into the check for duplicates.
    Ok(form);
    EXPECT_TRUE(form.isVisible());
    form.btnCancel->click();
  });
  EXPECT_EQ(fMessages.back(), "This field already exists. Please provide a unique language id.");
  // Modify acts on the selected row, which is the English one, so the German name stays as it was.
  WithDialog([&] { page.fButtons.fModify->click(); }, [&](QWidget& aDialog) {
    EXPECT_EQ(aDialog.windowTitle(), "Optical Size - Edit Subfamily Name");
    auto* edit = aDialog.findChild<QLineEdit*>("edContent");
    edit->setText("Book");
    static_cast<TBasicEditForm&>(aDialog).btnOK->click();
  });
  EXPECT_EQ(size.fNames.FindByLangName(1033, 0)->NameString, "Book");
  EXPECT_EQ(page.lvFPSizeNamingFields->topLevelItem(0)->text(1), "Book");
  Grab(*fForm, "designer_size_page");
  // The font had no size feature: the exported GPOS holds the one added
  // here with its parameters, in the DFLT script's feature list too, and
  // the subfamily names reach the name table.
  {
    const test::TScratch scratch("featureparampages-size");
    const std::string font = Export(scratch);
    const test::TProcessResult gpos = test::RunProcess({test::DebianPython(), test::FixturePath("feature_params_dump.py"), font, "GPOS"});
    ASSERT_EQ(gpos.ExitCode, 0) << gpos.Errors;
    EXPECT_NE(gpos.Output.find("DFLT dflt size"), std::string::npos) << gpos.Output;
    EXPECT_NE(gpos.Output.find("latn dflt size"), std::string::npos) << gpos.Output;
    // The dump gives points again: 90 tenths read as 9.0, 80 as 8.0 and 240 as 24.0. The subfamily
    // is the edited English name.
    EXPECT_NE(gpos.Output.find("size DesignSize=9.0 SubfamilyID=2 RangeStart=8.0 RangeEnd=24.0 Subfamily=Book"),
              std::string::npos)
        << gpos.Output;
  }

  // Deleting the rows one by one leaves the buttons off.
  page.fButtons.fDelete->click();
  // After the first deletion the remaining row is selected, so the second click has a target
  // without a new selection.
  EXPECT_EQ(page.lvFPSizeNamingFields->SelectedIndex(), 0);
  page.fButtons.fDelete->click();
  EXPECT_EQ(size.fNames.Count(), 0);
  EXPECT_FALSE(page.fButtons.fDelete->isEnabled());
}

TEST_F(FeatureParamPages, StylisticSetAndVariantNamesAndCharacters) {
  Load("opentype/inter/Inter-Regular.otf");
  // A set without stylistic-set features has nothing to choose.
  {
    TAddFPStylisticSetNameForm form;
    TOpenTypeFeatureList none(nullptr);
    // The list has no owner and must not delete items; it only stands in for a feature set without
    // matching features.
    none.SetOwnsItems(false);
    form.Features = &none;
    form.Initialize();
    EXPECT_EQ(form.cbNamingID->count(), 0);
    // CloseCheck returns the message instead of showing it, so this dialog needs neither a modal
    // loop nor an answerer.
    EXPECT_EQ(form.CloseCheck(), "Please provide a valid stylistic set.");
  }
  SelectFeature("ss10");
  SelectFeature("ss03");
  // Two ss03 features make one item.
  fCopy->Features().Add(std::make_unique<TOpenTypeFeature>(fCopy.get(), OTTag("ss03")));
  ASSERT_EQ(fForm->pcMain->currentIndex(), TOpenTypeDesignerFrm::tsFPSS);
  TFeatureParamStylisticSetPage& page = *fForm->fStylisticSetPage;
  // The items are ss01, ss02, ss03, ss04 and ss10, counted from 0, so 4 picks set 10 and 2 picks
  // set 3.
  for (int choice : {4, 2}) {
    WithDialog([&] { page.fButtons.fAdd->click(); }, [&](QWidget& aDialog) {
      auto& form = static_cast<TAddFPStylisticSetNameForm&>(aDialog);
      // ss01 to ss04 of the font, ss10 added, the second ss03 not again.
      ASSERT_EQ(form.cbNamingID->count(), 5);
      EXPECT_EQ(form.cbNamingID->itemText(4), "Stylistic Set 10");
      form.cbNamingID->setCurrentIndex(choice);
      // The font names its ss03 in English already.
      if (choice == 2) form.cbLanguageID->setEditText("1031");
      form.edContent->setText(choice == 4 ? "Ten" : "Three");
      Ok(form);
    });
  }
  TNameInfoList& setNames = fCopy->FeatureParams().fOTLFFeatureParamStylisticSets.fNames;
  // For stylistic sets the name number is the number of the set, so 10 finds the name given to
  // ss10.
  ASSERT_NE(setNames.FindByLangName(1033, 10), nullptr);
  EXPECT_EQ(setNames.FindByLangName(1033, 10)->NameString, "Ten");
  ASSERT_NE(setNames.FindByLangName(1031, 3), nullptr);
  // Beside the font's own names; in number-aware order.
  const int rows = page.lvFPSSNamingFields->topLevelItemCount();
  ASSERT_EQ(rows, setNames.Count());
  // Compared as plain text, a 10 would sort before a 2; here set 10 has to come last.
  EXPECT_EQ(page.lvFPSSNamingFields->topLevelItem(rows - 1)->text(0), "Stylistic Set 10");
  EXPECT_EQ(page.lvFPSSNamingFields->topLevelItem(rows - 1)->text(2), "Ten");
  WithDialog([&] { page.fButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPStylisticSetNameForm&>(aDialog);
    // The preset choice already has a name, so OK is refused without any input.
    Ok(form);
    form.btnCancel->click();
  });
  EXPECT_EQ(fMessages.back(),
            "This field already exists. Please provide a unique combination of stylistic set and language id.");
  Grab(*fForm, "designer_stylistic_sets_page");

  SelectFeature("cv20");
  ASSERT_EQ(fForm->pcMain->currentIndex(), TOpenTypeDesignerFrm::tsFPCV);
  TFeatureParamCharacterVariantPage& cv = *fForm->fCharacterVariantPage;
  // The variants are indexed from 0 and their tags start at cv01, so cv20 is item 19.
  TCharacterVariant& variant = fCopy->FeatureParams().fOTLFFeatureParamCharacterVariants.Items(19);
  EXPECT_EQ(cv.ActiveVariant(), &variant);
  WithDialog([&] { cv.fLTSButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPCVLTSForm&>(aDialog);
    // All three fields are still empty, so this OK is refused. The second one passes with the
    // sample left empty.
    Ok(form);
    form.edLabel->setText("Alternate a");
    form.edTooltip->setText("A single-storey a");
    Ok(form);
  });
  EXPECT_EQ(fMessages.back(), "Please make sure at least one field is provided.");
  EXPECT_EQ(variant.fNames.FindByLangName(1033, cCVNameLabel)->NameString, "Alternate a");
  // An empty field stores no name at all, rather than an empty one.
  EXPECT_EQ(variant.fNames.FindByLangName(1033, cCVNameSampleText), nullptr);
  // Editing skips the language check; clearing the label keeps the tooltip.
  WithDialog([&] { cv.fLTSButtons.fModify->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPCVLTSForm&>(aDialog);
    EXPECT_FALSE(form.cbLanguageID->isVisible());
    EXPECT_EQ(form.edLabel->text(), "Alternate a");
    form.edLabel->clear();
    Ok(form);
  });
  EXPECT_EQ(variant.fNames.FindByLangName(1033, cCVNameLabel), nullptr);
  EXPECT_NE(variant.fNames.FindByLangName(1033, cCVNameTooltip), nullptr);
  // Label, tooltip and sample of one language share a row, so the row stays as long as one of them
  // has a name.
  ASSERT_EQ(cv.lvFPCVNamingFieldsLabelTooltipSample->topLevelItemCount(), 1);
  EXPECT_EQ(cv.lvFPCVNamingFieldsLabelTooltipSample->topLevelItem(0)->text(2), "A single-storey a");
  // Variant 3 is name number 102.
  WithDialog([&] { cv.fVarButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddFPStylisticSetNameForm&>(aDialog);
    EXPECT_EQ(form.windowTitle(), "Add Variant Description");
    EXPECT_EQ(form.cbNamingID->count(), 1000);
    // The items count from 0 and their name numbers from 100: index 2 is shown as Variant 3 and
    // stored as 102.
    form.cbNamingID->setCurrentIndex(2);
    form.edContent->setText("Hooked");
    Ok(form);
  });
  EXPECT_EQ(variant.fNames.FindByLangName(1033, 102)->NameString, "Hooked");
  EXPECT_EQ(cv.lvFPCVNamingFieldsVariants->topLevelItem(0)->text(0), "Variant 3");
  // Duplicates and what the font does not map go; a bad text changes nothing.
  // Texts in the program's notation.
  cv.edFPCVCodepoints->setText(QString::fromStdString(CodePointRangeToStr(0x41, 0x43) + ", " + CodePointToStr(0x41) +
                                                      ", " + CodePointToStr(0x378)));
  // Called directly in place of moving the focus out of the field. The range gives 0x41 to 0x43,
  // the second 0x41 is a duplicate and 0x378 is not mapped, so three characters remain in their
  // order.
  cv.edFPCVCodepointsExit();
  ASSERT_EQ(variant.fCharacters.Count(), 3) << cv.edFPCVCodepoints->text().toStdString();
  EXPECT_EQ(variant.fCharacters[0], 0x41);
  EXPECT_EQ(variant.fCharacters[2], 0x43);
  const QString shown = cv.edFPCVCodepoints->text();
  cv.edFPCVCodepoints->setText(QString::fromStdString(CodePointToStr(0x41) + "-zz"));
  cv.edFPCVCodepointsExit();
  EXPECT_EQ(variant.fCharacters.Count(), 3);
  // The rejected text is replaced by the last accepted one, so the field and the stored characters
  // agree again.
  EXPECT_EQ(cv.edFPCVCodepoints->text(), shown);
  cv.edFPCVCodepoints->setText(
      QString::fromStdString(CodePointToStr(0x61) + ", " + CodePointToStr(0x61) + ", " + CodePointToStr(0x378)));
  // The button opens nothing but a message box, which the answerer handles itself, so there is
  // nothing to fill in.
  WithDialog([&] { cv.btnValidateCodepoints->click(); }, [](QWidget&) {});
  EXPECT_EQ(fMessages.back(), "Number of characters after validating and clean-up: 1");
  ASSERT_EQ(variant.fCharacters.Count(), 1);
  Grab(*fForm, "designer_character_variant_page");

  TCharacterVariant& first = fCopy->FeatureParams().fOTLFFeatureParamCharacterVariants.Items(0);
  // Cleared first, so that the dumped line depends only on what is added here and can be compared
  // as a whole, with a dash for the tooltip and the sample.
  first.fNames.Clear();
  first.fNames.AddName(1033, cCVNameLabel, "Flat-topped one");
  first.fNames.AddName(1033, cCVNameFirstParameter, "Hooked");
  first.fCharacters.Clear();
  first.fCharacters.AddUnique(0x31);

  // The exported font names the font's own set with the new name.
  const test::TScratch scratch("featureparampages-names");
  const std::string font = Export(scratch);
  const test::TProcessResult gsub = test::TtxTableDump(font, "GSUB");
  ASSERT_EQ(gsub.ExitCode, 0) << gsub.Errors;
  EXPECT_NE(gsub.Output.find("FeatureParamsStylisticSet"), std::string::npos);
  const test::TProcessResult names = test::TtxTableDump(font, "name");
  // "Three" is the German name given to ss03 through the dialog above.
  EXPECT_NE(names.Output.find("Three"), std::string::npos);
  // New names and characters of a character variant with lookups reach its
  // FeatureParams, the names the name table.
  const test::TProcessResult params = test::RunProcess({test::DebianPython(), test::FixturePath("feature_params_dump.py"), font, "GSUB"});
  ASSERT_EQ(params.ExitCode, 0) << params.Errors;
  EXPECT_NE(params.Output.find("cv01 Label=Flat-topped one Tooltip=- Sample=- Parameters=[Hooked] Characters=[0x31]"),
            std::string::npos)
      << params.Output;
}

TEST_F(FeatureParamPages, VariationConditionsAndSubstitutionsOnInter) {
  Load("truetype/inter-vf/Inter.var.ttf");
  TFormatSettings saved = UserFormatSettings();
  // The settings are shared by the program. A comma shows that the table formats numbers with the
  // user's separator, so 700.25 must read "700,25"; the old settings return once the rows are
  // checked.
  UserFormatSettings().DecimalSeparator = ',';
  TOpenTypeFeatureVariation* variation = fCopy->Variations().AddVariation();
  fForm->VariationChanged(nullptr, variation);
  ASSERT_EQ(fForm->pcMain->currentIndex(), TOpenTypeDesignerFrm::tsVariations);
  TFeatureVariationPage& page = *fForm->fVariationPage;
  EXPECT_EQ(page.lvVariationConditions->topLevelItemCount(), 0);
  EXPECT_FALSE(page.fConditionButtons.fModify->isEnabled());
  TVariationAxes& axes = fManager->FontContainer().VariationAxes();
  TVariationAxis* weight = axes.FindByTag(TTag("wght"));
  ASSERT_NE(weight, nullptr);
  // A minimum above the maximum becomes the maximum.
  WithDialog([&] { page.fConditionButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddVariationConditionForm&>(aDialog);
    EXPECT_EQ(form.cbAxis->count(), axes.Used());
    // Matched by its beginning, because the item text goes on with the axis's display name after
    // the tag.
    form.cbAxis->setCurrentIndex(form.cbAxis->findText("wght", Qt::MatchStartsWith));
    form.edMinValue->setValue(800);
    form.edMaxValue->setValue(700.25);
    Ok(form);
  });
  ASSERT_EQ(variation->fConditions.Count(), 1);
  TVarCondition* condition = variation->fConditions[0];
  // Compared by address: the condition refers to the font's own axis object, not to a copy of it.
  EXPECT_EQ(condition->fAxis, weight);
  EXPECT_DOUBLE_EQ(condition->fMin, 700.25);
  ASSERT_EQ(page.lvVariationConditions->topLevelItemCount(), 1);
  EXPECT_EQ(page.lvVariationConditions->topLevelItem(0)->text(0).toStdString(),
            "wght (" + weight->DisplayName() + ")");
  EXPECT_EQ(page.lvVariationConditions->topLevelItem(0)->text(1), "700,25");
  // Modify preselects the condition's own axis.
  WithDialog([&] { page.fConditionButtons.fModify->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddVariationConditionForm&>(aDialog);
    EXPECT_TRUE(form.cbAxis->currentText().startsWith("wght"));
    form.edMinValue->setValue(600);
    form.edMaxValue->setValue(900);
    Ok(form);
  });
  EXPECT_EQ(page.lvVariationConditions->topLevelItem(0)->text(2), "900");
  UserFormatSettings() = saved;

  // A substitution: the same feature twice is refused.
  TOpenTypeFeature* from = fCopy->Features().FindByTag(OTTag("ss02"));
  TOpenTypeFeature* to = fCopy->Features().FindByTag(OTTag("ss01"));
  ASSERT_TRUE(from && to);
  WithDialog([&] { page.fSubstitutionButtons.fAdd->click(); }, [&](QWidget& aDialog) {
    auto& form = static_cast<TAddVariationSubstitutionForm&>(aDialog);
    // The items carry the feature's pointer as data, so the choice does not depend on how a
    // feature is labelled.
    form.cbFeatureFrom->setCurrentIndex(form.cbFeatureFrom->findData(QVariant::fromValue<void*>(from)));
    form.cbFeatureTo->setCurrentIndex(form.cbFeatureTo->findData(QVariant::fromValue<void*>(from)));
    // Both boxes name ss02, so this OK is refused and the dialog stays open. With ss01 as the
    // target the next one is accepted, which leaves exactly one substitution.
    Ok(form);
    form.cbFeatureTo->setCurrentIndex(form.cbFeatureTo->findData(QVariant::fromValue<void*>(to)));
    Ok(form);
  });
  EXPECT_EQ(fMessages.back(), "Feature From and Feature To can not be the same.");
  ASSERT_EQ(variation->fSubstitutions.Count(), 1);
  EXPECT_EQ(variation->fSubstitutions[0]->fFeatureFrom, from);
  EXPECT_EQ(variation->fSubstitutions[0]->fFeatureTo, to);
  EXPECT_TRUE(page.fSubstitutionButtons.fDelete->isEnabled());
  Grab(*fForm, "designer_variations_page");

  // Exported: ttx reads the variation, and hb-shape applies it at weight 700
  // (the substitute's lookups) but not at 400.
  const test::TScratch scratch("featureparampages-variations");
  const std::string font = Export(scratch);
  const test::TProcessResult gsub = test::TtxTableDump(font, "GSUB");
  ASSERT_EQ(gsub.ExitCode, 0) << gsub.Errors;
  EXPECT_NE(gsub.Output.find("<FeatureVariations>"), std::string::npos);
  // The font stores the limits normalized between the axis's default and its maximum. With a
  // default of 400 and a maximum of 900, the minimum of 600 becomes 200 / 500 = 0.4.
  EXPECT_NE(gsub.Output.find("<FilterRangeMinValue value=\"0.4"), std::string::npos);
  // ss01 gives the six its alternate, ss02 does not: with ss02 substituted
  // by ss01 from weight 600, ss02 shapes like ss01 at 700 only.
  const std::vector<test::THbGlyph> heavy =
      test::HbShapeGlyphs(font, "6", {"--features=ss02", "--variations=wght=700"});
  const std::vector<test::THbGlyph> regular =
      test::HbShapeGlyphs(font, "6", {"--features=ss02", "--variations=wght=400"});
  const std::vector<test::THbGlyph> second =
      test::HbShapeGlyphs(font, "6", {"--features=ss01", "--variations=wght=700"});
  const std::vector<test::THbGlyph> first = test::HbShapeGlyphs(font, "6", {"--variations=wght=400"});
  ASSERT_FALSE(heavy.empty());
  // Guards the two comparisons below: if ss01 left the six unchanged, they would hold even without
  // the variation. Glyph ids may be compared across weights, since a weight changes the outline
  // and not the id.
  ASSERT_NE(second.front().Gid, first.front().Gid);
  EXPECT_EQ(heavy.front().Gid, second.front().Gid);
  EXPECT_EQ(regular.front().Gid, first.front().Gid);

  // Deleting the last substitution turns its buttons off.
  page.fSubstitutionButtons.fDelete->click();
  EXPECT_EQ(variation->fSubstitutions.Count(), 0);
  EXPECT_FALSE(page.fSubstitutionButtons.fDelete->isEnabled());
}

TEST_F(FeatureParamPages, ExportWritesTheLanguageOfTheExtensionAndClearAsks) {
  Load("opentype/linux-libertine/LinLibertine_R.otf");
  const test::TScratch scratch("featureparampages-export");
  // A second copy of the same state, compared after the exports to show that writing the files
  // changes nothing in the set.
  std::unique_ptr<TOpenTypeFeatureSet> before = NewStagedFeatureSet(fManager->FontContainer());
  before->AssignVX14(*fCopy);
  // The writers' warnings are answered with OK.
  auto answerer = std::make_unique<test::TModalAnswerer>(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Ok));
  // FEA for an unknown extension: feaLib builds it, and the ligature and
  // small capitals shape as in the font.
  ASSERT_TRUE(fForm->ExportToFile(scratch.fPath + "/features.txt"));
  const std::string fea = test::ReadFileText(scratch.fPath + "/features.txt");
  EXPECT_NE(fea.find("\r\n"), std::string::npos);
  // rfind with position 0 tests only the start of the text, so a result other than 0 means no
  // byte-order mark.
  EXPECT_NE(fea.rfind("\xEF\xBB\xBF", 0), 0u);
  const std::string base = test::SystemFont("opentype/linux-libertine/LinLibertine_R.otf");
  const std::string twin = scratch.fPath + "/twin.otf";
  const test::TProcessResult built =
      test::RunProcess({test::DebianPython(), test::FixturePath("otlfd_twin_peer.py"), base,
                        scratch.fPath + "/features.txt", twin});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  for (const char* options : {"", "--features=smcp"}) {
    // An empty option becomes an empty list, so hb-shape is not given a blank argument.
    const std::vector<std::string> args = *options ? std::vector<std::string>{options} : std::vector<std::string>{};
    const test::TProcessResult ours = test::HbShape(twin, "ffi office", args);
    const test::TProcessResult theirs = test::HbShape(base, "ffi office", args);
    EXPECT_EQ(ours.Output.substr(0, ours.Output.find('\n')), theirs.Output.substr(0, theirs.Output.find('\n')))
        << options;
  }
  // OTLFD with a byte-order mark; VOLT in ASCII, whatever the case of the
  // extension.
  ASSERT_TRUE(fForm->ExportToFile(scratch.fPath + "/features.otlfd"));
  EXPECT_EQ(test::ReadFileText(scratch.fPath + "/features.otlfd").rfind("\xEF\xBB\xBF", 0), 0u);
  ASSERT_TRUE(fForm->ExportToFile(scratch.fPath + "/features.VTP"));
  // Emptied so that the message checked below can only come from the failed write. The target is
  // the folder itself, which cannot be opened as a file.
  fMessages.clear();
  EXPECT_FALSE(fForm->ExportToFile(scratch.fPath));
  // Removed before the Clear steps, which each bring an answerer with a different button.
  answerer.reset();
  const std::string volt = test::ReadFileText(scratch.fPath + "/features.VTP");
  EXPECT_NE(volt.find("DEF_LOOKUP"), std::string::npos);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
  // comparison.
  EXPECT_TRUE(std::all_of(volt.begin(), volt.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // A target that cannot be written: an error, the folder stays.
  ASSERT_FALSE(fMessages.empty());
  EXPECT_EQ(fMessages.back().rfind("Cannot write", 0), 0u) << fMessages.back();
  EXPECT_TRUE(fCopy->EqualContent(*before));

  // Clear: Cancel changes nothing, No keeps the anchors.
  ASSERT_TRUE((fCopy->AnchorClasses().Count() > 0));
  {
    test::TModalAnswerer cancel(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Cancel));
    fForm->btnClear->click();
  }
  EXPECT_GT(fCopy->Lookups().Count(), 0);
  {
    test::TModalAnswerer no(test::TModalAnswerer::Boxes(fMessages, QMessageBox::No));
    fForm->btnClear->click();
  }
  EXPECT_EQ(fCopy->Lookups().Count(), 0);
  EXPECT_EQ(fCopy->Scripts().Count(), 0);
  EXPECT_TRUE((fCopy->AnchorClasses().Count() > 0));
  // The lookups are gone, so the form must not keep pointing to one of them.
  EXPECT_EQ(fForm->ActiveLookup(), nullptr);
  {
    test::TModalAnswerer yes(test::TModalAnswerer::Boxes(fMessages, QMessageBox::Yes));
    fForm->btnClear->click();
  }
  // Yes takes the anchor classes too, which No had left in place.
  EXPECT_FALSE((fCopy->AnchorClasses().Count() > 0));
  // The font's own set is untouched until OK or Apply.
  EXPECT_FALSE(fManager->FontContainer().GetFeatureSet().IsEmpty());
}

TEST_F(FeatureParamPages, DialogsAtDoubleSizeAndDark) {
  Load("truetype/inter-vf/Inter.var.ttf");
  TAddVariationConditionForm condition;
  // The axes, like the feature lists of the dialogs below, have to be set before Initialize, which
  // fills the boxes from them. The dialogs are opened with show, so no modal loop runs and no
  // answerer is needed.
  condition.VariationAxes = &fManager->FontContainer().VariationAxes();
  condition.Initialize();
  condition.show();
  Grab(condition, "dialog_variation_condition");
  TAddFPCVLTSForm lts;
  lts.Initialize();
  lts.show();
  Grab(lts, "dialog_label_tooltip_sample");
  TAddFPStylisticSetNameForm names;
  names.Features = &fCopy->Features();
  names.Initialize();
  names.show();
  Grab(names, "dialog_stylistic_set_name");
  EXPECT_GT(names.cbNamingID->count(), 0);
  TAddVariationSubstitutionForm substitution;
  substitution.Features = &fCopy->Features();
  substitution.Initialize();
  substitution.show();
  Grab(substitution, "dialog_variation_substitution");
  // Filling selects the first feature, so the box does not start without a choice.
  EXPECT_EQ(substitution.cbFeatureFrom->currentIndex(), 0);
}

}  // namespace
}  // namespace vf
